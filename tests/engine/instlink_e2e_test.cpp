// The setup-interface library and the virus-database update program on a machine where the
// setup program of this build has installed the product silently from the self-extracting
// folder: the product's modules (their stand-in, which loads the installed "instlink.dll" by
// name) check for updates, keep the statistics and update from nginx, on the direct road and,
// for a user without administrator rights, through the update service; they set the proxy and
// change the components; the uninstall entry runs through rundll32; the self-extracting
// wrapper's stand-in starts dbpatch on a release's folder, and the installed setup program puts
// the database in place.
#include "install_e2e_fixture.h"

#include "foundation/svcutil.h"

namespace {

using namespace install_e2e;

// What one call of the module stand-in printed: its "name=value" lines and the exit code.
struct InstlinkCall {
  DWORD dwExitCode = 0xFFFFFFFF;
  std::map<std::string, std::string> values;
  std::string strOutput;

  std::string Value(const std::string &strName) const {
    auto it = values.find(strName);
    return it == values.end() ? "<missing>" : it->second;
  }
};

// A call and what it must give back; an empty status is not looked at.
struct Step {
  const char *pszCall;
  DWORD dwResult;
  const char *pszStatus;
};

class InstlinkE2ETest : public InternetE2ETest {
protected:
  void TearDown() override {
    W32ShutdownServices();  // the machine's services end with the test
    InternetE2ETest::TearDown();
  }

  static std::string Instlink() { return BinaryDir() + "/instlink/instlink.dll"; }
  static std::string SetupFolder() { return std::string(kProgramFolder) + "\\Setup"; }

  // The product installed from the release served in the folder, with this build's update
  // service in place of the release builder's stand-in (until a run of the setup program puts
  // the release's back), and the restart the installation asks for, which starts the services.
  void InstallServed(const std::string &strFolder) {
    Serve(strFolder, SETUP_BUILD, "", TOVAKSETUP_342, Instlink().c_str());
    FreshMachine("XP", Sfx(SETUP_BUILD, TOVAKSETUP_342, ServerUrl(strFolder), Instlink().c_str()));
    ASSERT_EQ(InstallFromSfx(), RES_SOMETHING_DONE) << InstallLog();
    std::filesystem::copy_file(BinaryDir() + "/qtxUpdSv/qtxUpdSv", Host("qtxUpdSv.exe"),
                               std::filesystem::copy_options::overwrite_existing);
    Restart();
    ASSERT_TRUE(svcIsRunning("qtxUpdSv")) << Services();
  }
  // One export through the module stand-in, which loads the installed library by name.
  InstlinkCall Call(const std::string &strExportAndArgs, const char *pszUser = nullptr) const {
    InstlinkCall call;
    call.strOutput = RunHost(BinaryDir() + "/tests/standins/instlinkhost",
                             "instlinkhost \"" + SetupFolder() + "\\instlink.dll\" " + strExportAndArgs, pszUser);
    call.dwExitCode = ExitCode(call.strOutput);
    std::istringstream in(call.strOutput);
    std::string strLine;
    while (std::getline(in, strLine)) {
      size_t nEq = strLine.find('=');
      if (nEq != std::string::npos) call.values[strLine.substr(0, nEq)] = strLine.substr(nEq + 1);
    }
    return call;
  }
  void ExpectSteps(std::initializer_list<Step> steps, const char *pszUser = nullptr) {
    for (const Step &step : steps) {
      InstlinkCall call = Call(step.pszCall, pszUser);
      EXPECT_EQ(call.dwExitCode, step.dwResult) << step.pszCall << "\n" << call.strOutput << SetupLogTail();
      if (*step.pszStatus) {
        EXPECT_EQ(call.Value("status"), step.pszStatus) << step.pszCall;
      }
    }
  }

  // The runs of the setup program that its log records after the installation's, one
  // "program|user|command line|return code" line each.
  std::vector<std::string> SetupRuns() const {
    std::vector<std::string> runs;
    std::istringstream in(ReadWin(SetupFolder() + "\\setup.log"));
    std::string strLine, strRun;
    auto after = [&strLine](const char *pszLabel) {
      size_t n = strLine.find(pszLabel);
      return n == std::string::npos ? std::string() : strLine.substr(n + strlen(pszLabel));
    };
    while (std::getline(in, strLine)) {
      if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
      std::string str;
      if (!(str = after("min/gen  Running ")).empty()) strRun = str;
      else if (!(str = after("Windows Net User: ")).empty()) strRun += "|" + str.substr(str.find('\\') + 1);
      else if (!(str = after("Cmdline: ")).empty()) strRun += "|" + str;
      else if (!(str = after("Return code: ")).empty()) runs.push_back(strRun + "|" + str.substr(0, 10));
    }
    if (!runs.empty()) runs.erase(runs.begin());
    return runs;
  }

  // What the wrapper of a database package unpacks into a folder of the user's temporary
  // folder: a release's folder, and dbpatch; dbpatch's exit code.
  static std::string UnpackFolder(const std::string &strName) {
    return "C:\\Documents and Settings\\User\\Local Settings\\Temp\\" + strName;
  }
  DWORD RunDbPatch(uint32_t dwRelease, const std::string &strName) {
    std::string strTarget = DriveC("Documents and Settings/User/Local Settings/Temp/" + strName);
    std::error_code ec;
    std::filesystem::remove_all(strTarget, ec);
    std::filesystem::create_directories(strTarget);
    std::filesystem::copy(DatabaseRelease(dwRelease), strTarget, std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(BinaryDir() + "/dbpatch/dbpatch", strTarget + "/dbpatch.exe");
    const std::string strFolder = UnpackFolder(strName);
    return ExitCode(RunHost(BinaryDir() + "/tests/standins/sfxstandin",
                            "sfxstandin \"" + strFolder + "\\dbpatch.exe\" \"" + strFolder + "\""));
  }
  // A release with this build's setup programs, made once per process and version.
  static std::string DatabaseRelease(uint32_t dwVersion) {
    static std::map<uint32_t, std::string> s_made;
    auto it = s_made.find(dwVersion);
    if (it != s_made.end()) return it->second;
    toolkit::ReleaseOptions opt;
    opt.outDir = ScratchFolder() + "/db-release-" + std::to_string(dwVersion);
    opt.version = dwVersion;
    opt.serverUrls = {"http://127.0.0.1:9/srv"};
    opt.setupProgramFile = dwVersion == SETUP_BUILD ? TOVAKSETUP_342 : TOVAKSETUP_344;
    opt.instlinkFile = Instlink();
    toolkit::ReleaseReport report;
    std::string err;
    EXPECT_TRUE(toolkit::BuildRelease(Manifest(), opt, Key(), &report, &err)) << err;
    return s_made[dwVersion] = opt.outDir;
  }
  // The last message box of the machine's transcript.
  std::string LastBox() const {
    std::string strText;
    std::ifstream in(m_strTranscript);
    std::string strLine;
    while (std::getline(in, strLine))
      if (strLine.find("caption=") != std::string::npos) strText = strLine;
    return strText;
  }

  std::string SetupIni() const { return ReadWin(SetupFolder() + "\\setup.ini"); }
  std::string SetupLogTail() const {
    std::string strLog = ReadWin(SetupFolder() + "\\setup.log");
    return strLog.substr(strLog.size() > 3000 ? strLog.size() - 3000 : 0);
  }
  // The numbered copies of the setup program left in the setup folder.
  std::vector<std::string> Copies() const {
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(Host("Setup"))) {
      std::string strName = e.path().filename().string();
      if (strName.size() > 6 && Lower(strName.substr(strName.size() - 6)) == ".setup") names.push_back(strName);
    }
    return names;
  }
  static DWORD SetupVersion() {
    HKEY hKey;
    DWORD dwVersion = 0, cb = sizeof dwVersion;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS) return 0;
    RegQueryValueExA(hKey, "SetupVersion", nullptr, nullptr, (BYTE *)&dwVersion, &cb);
    RegCloseKey(hKey);
    return dwVersion;
  }
  // The update brought release 344: its setup program is registered and its program files
  // are in place once the restart has put them there.
  void ExpectUpdated(const std::string &strServerBefore) {
    EXPECT_EQ(Call("IsRebootNeeded NULL").dwExitCode, 1u);
    Restart();
    EXPECT_EQ(SetupVersion(), 344u);
    EXPECT_FALSE(ReadWin(std::string(kProgramFolder) + "\\wupServ.exe") == strServerBefore);
    InstlinkCall call = Call("GetPartVersions NULL 3");
    EXPECT_EQ(call.Value("installed"), "344") << call.strOutput;
    EXPECT_EQ(call.Value("latest"), "344");
    EXPECT_TRUE(Copies().empty()) << Joined(Copies());
  }
};

// The product's update module on the direct road (the update service is not running): a check
// that finds nothing, then the next release on the server, the statistics started, the
// download with the rerun after the setup program's self-update, the installation, the
// statistics stopped (a run that keeps no log).
TEST_F(InstlinkE2ETest, UpdateOnTheDirectRoad) {
  InstallServed("ildirect");
  ASSERT_EQ(svcStop("qtxUpdSv"), 0u);
  const std::string strServer = ReadWin(std::string(kProgramFolder) + "\\wupServ.exe");
  ExpectSteps({{"CheckUpdate NULL NULL", 0, "0x20000001"}});
  ServeNext("ildirect", Instlink().c_str());
  ExpectSteps({{"CheckUpdate NULL NULL", 0, "0x20000000"},
               {"StartStat NULL", 0, ""},
               {"UpdatePackages NULL NULL 0 2", 0, "0x20000000"},
               {"UpdateFiles NULL NULL 2", 0, "0x20000000"},
               {"StopStatNoSummary NULL 0", 0, ""}});
  EXPECT_EQ(Joined(SetupRuns()), Joined({"tovaksetup-156 (342)|User|/checkupdate /verysilent|0x20000001",
                                         "tovaksetup-156 (342)|User|/checkupdate /verysilent|0x20000000",
                                         "tovaksetup-156 (342)|User|/downloadpkgs /noreboot /verysilent|0x20000010",
                                         "tovaksetup-158 (344)|User|/downloadpkgs /noreboot /verysilent|0x20000000",
                                         "tovaksetup-158 (344)|User|/refresh /noreboot /verysilent|0x20000000"}));
  std::string strIni = SetupIni();
  EXPECT_TRUE(HasLine(strIni, "SetupOld=342")) << strIni;
  EXPECT_TRUE(HasLine(strIni, "LastError=0")) << strIni;
  // The statistics' stop has written the update's summary from what the start recorded.
  std::string strSummary = ReadWin(SetupFolder() + "\\summary.txt");
  EXPECT_NE(strSummary.find("- Program: Updated\r\n  (previous version: 4.1.342, updated version: 4.1.344)"),
            std::string::npos) << strSummary;
  EXPECT_NE(strSummary.find("- Rzb: Updated\r\n  (previous version: 0001-56, updated version: 0001-58)"),
            std::string::npos) << strSummary;
  ExpectUpdated(strServer);
}

// A user without administrator rights: the same update through the running update service,
// which runs the setup program with its own rights.
TEST_F(InstlinkE2ETest, ALimitedUserUpdatesThroughTheUpdateService) {
  InstallServed("ilservice");
  ASSERT_TRUE(W32SetUserAccount("limited", FALSE));
  const std::string strServer = ReadWin(std::string(kProgramFolder) + "\\wupServ.exe");
  ServeNext("ilservice", Instlink().c_str());
  // The check takes the direct road: her own run, which the setup program's test of the rights
  // to the machine's keys refuses, and the library hands that on.
  ExpectSteps({{"CheckUpdate NULL NULL", 5, "0x20000008"},
               {"UpdatePackages NULL NULL 0 2", 0, "0x20000000"},
               {"UpdateFiles NULL NULL 2", 0, "0x20000000"}},
              "limited");
  EXPECT_EQ(Joined(SetupRuns()), Joined({"tovaksetup-156 (342)|limited|/checkupdate /verysilent|0x20000008",
                                         "tovaksetup-156 (342)|SYSTEM|/downloadpkgs /noreboot /verysilent|0x20000010",
                                         "tovaksetup-158 (344)|SYSTEM|/downloadpkgs /noreboot /verysilent|0x20000000",
                                         "tovaksetup-158 (344)|SYSTEM|/refresh /noreboot /verysilent|0x20000000"}));
  ExpectUpdated(strServer);
}

// The modules change the product's components: a group added to the setup folder's list, and
// the change run that installs it (The Bat!'s plugin, for The Bat! found on the machine).  On
// the direct road: the service would run the change with its own rights, for which The Bat! is
// not installed.  Removing the group again closes the list's gap behind it.  (A change outside
// the wizard only adds: the components whose files are present stay selected.)
TEST_F(InstlinkE2ETest, AComponentGroupAddedAndRemoved) {
  InstallServed("ilchange");
  ASSERT_EQ(svcStop("qtxUpdSv"), 0u);
  PutTheBat();
  const std::string strPlugin = std::string(kProgramFolder) + "\\KvBatPlg.tbp";
  ExpectSteps({{"UpdateSetupIni NULL 0 kv_res_bat", 0, ""}, {"ChangePackages NULL NULL 2", 0, "0x20000000"}});
  Restart();
  EXPECT_TRUE(ExistsWin(strPlugin));
  char sz[512];
  GetPrivateProfileStringA("Plugins", "Plugin #1", "", sz, sizeof sz, "C:\\TheBat\\TBPlugin.INI");
  EXPECT_EQ(std::string(sz), strPlugin);
  EXPECT_TRUE(Copies().empty()) << Joined(Copies());

  // The change has sorted the list: the group is the 15th of 18.
  ExpectSteps({{"UpdateSetupIni NULL 1 KV_RES_BAT", 0, ""}});
  std::vector<std::string> groups;
  for (int n = 1; n <= 19; ++n) {
    GetPrivateProfileStringA("Groups", ("Group" + std::to_string(n)).c_str(), "", sz, sizeof sz,
                             (SetupFolder() + "\\setup.ini").c_str());
    groups.push_back(sz);
  }
  EXPECT_EQ(groups[13], "wq_lum_sysx");
  EXPECT_EQ(groups[14], "kvscan");
  EXPECT_EQ(groups[16], "winsysgui");
  EXPECT_EQ(groups[17], "");
}

// The uninstall entry as Windows' control panel runs it: rundll32 with the library's short path
// and its RunSetup, which runs a copy of the installed setup program with the maintenance
// wizard (what the wizard does is its own).
TEST_F(InstlinkE2ETest, TheUninstallEntryRunsTheMaintenanceWizard) {
  InstallServed("iluninst");
  char szCommand[512] = "";
  HKEY hKey;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\tovak!", 0,
                          KEY_READ, &hKey),
            ERROR_SUCCESS);
  DWORD cb = sizeof szCommand;
  RegQueryValueExA(hKey, "UninstallString", nullptr, nullptr, (BYTE *)szCommand, &cb);
  RegCloseKey(hKey);
  STARTUPINFOA si;
  memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  ASSERT_TRUE(CreateProcessA(nullptr, szCommand, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
      << szCommand << ": " << GetLastError();
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 60000), (DWORD)WAIT_OBJECT_0);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  std::vector<std::string> runs = SetupRuns();
  ASSERT_EQ(runs.size(), 1u) << Joined(runs);
  EXPECT_EQ(runs[0].substr(0, runs[0].rfind('|')), "tovaksetup-156 (342)|User|/uninstwiz ");
  std::ifstream transcript(m_strTranscript);
  std::string strTranscript((std::istreambuf_iterator<char>(transcript)), std::istreambuf_iterator<char>());
  EXPECT_EQ(strTranscript.find("instlink error"), std::string::npos) << strTranscript;
  EXPECT_TRUE(Copies().empty()) << Joined(Copies());
}

// The proxy settings that the modules write are the ones the setup program uses: its check
// for updates goes through the test servers' proxy with the user and the password (stored
// protected) that the library wrote; a wrong password the proxy refuses (tinyproxy with its
// 401, an HTTP error to the setup program).
TEST_F(InstlinkE2ETest, TheSetupProgramUsesTheProxyTheModulesSet) {
  if (NetServers::Get().IsMissing("tinyproxy")) GTEST_SKIP() << "tinyproxy is not installed (scripts/setup.sh installs it)";
  InstallServed("ilproxy");
  const NetServers &servers = NetServers::Get();
  const std::string strProxy = "2 127.0.0.1 " + std::to_string(servers.Port("PROXY_PORT")) + " " +
                               servers.Value("PROXY_USER") + " ";
  const struct {
    std::string strPassword;
    const char *pszStatus;
  } kCases[] = {{"not" + servers.Value("PROXY_PASSWORD"), "0x20000006"}, {servers.Value("PROXY_PASSWORD"), "0x20000001"}};
  for (const auto &c : kCases) {
    ExpectSteps({{("SetProxy NULL " + strProxy + "\"" + c.strPassword + "\"").c_str(), 0, ""}});
    InstlinkCall call = Call("GetProxy NULL");
    EXPECT_EQ(call.Value("password"), c.strPassword) << call.strOutput;
    char szStored[1024];
    GetPrivateProfileStringA("Common", "NetPwd", "", szStored, sizeof szStored, (SetupFolder() + "\\setup.ini").c_str());
    EXPECT_EQ(std::string(szStored).substr(0, 2), "p?");
    call = Call("CheckUpdate NULL NULL");
    EXPECT_EQ(call.Value("status"), c.pszStatus) << SetupLogTail();
  }
}

// dbpatch as the self-extracting wrapper of a database package starts it on the folder it
// unpacked (with blanks in its name, and one whose name makes the request to the update
// service longer than the setup program's own 260 bytes): the installed library, checked, runs
// the installed setup program through the update service, which takes the database from there.
TEST_F(InstlinkE2ETest, DbPatchPutsANewerDatabaseInPlace) {
  InstallServed("ildb");
  const std::string strRzb = ReadWin(std::string(kProgramFolder) + "\\DATA\\400.rzb");
  ASSERT_FALSE(strRzb.empty());
  const std::string strLong = "tovak! virus database update of the 17th of January 2004";
  const struct {
    uint32_t dwRelease;
    std::string strFolder;
    DWORD dwCode;
    const char *pszText;
  } kCases[] = {
      {SETUP_BUILD, "rzb update", 8, "This RZB database is older then currently installed."},
      {344, strLong, 0, "Database updated from 0001-56 to 0001-58."},
      {344, "rzb update", 8, "This RZB database is older then currently installed."},  // now installed
  };
  for (const auto &c : kCases) {
    DWORD dwCode = RunDbPatch(c.dwRelease, c.strFolder);
    EXPECT_EQ(dwCode, c.dwCode) << c.dwRelease << "\n" << LastBox() << SetupLogTail();
    EXPECT_NE(LastBox().find(c.pszText), std::string::npos) << c.dwRelease << "\n" << LastBox();
  }
  EXPECT_EQ(Joined(SetupRuns()),
            Joined({"tovaksetup-156 (342)|SYSTEM|/downloadpkgs /noreboot /updaterzb /verysilent /sfx /sfxstorage \"" +
                        UnpackFolder(strLong) + "\" |0x20000000",
                    "tovaksetup-156 (342)|SYSTEM|/refresh /noreboot /updaterzb /verysilent /sfx |0x20000000"}));
  InstlinkCall call = Call("GetPartVersions NULL 1");
  EXPECT_EQ(call.Value("installed"), "344") << call.strOutput;
  Restart();
  EXPECT_FALSE(ReadWin(std::string(kProgramFolder) + "\\DATA\\400.rzb") == strRzb);
  EXPECT_EQ(SetupVersion(), 342u);  // the setup program stays
}

}  // namespace
