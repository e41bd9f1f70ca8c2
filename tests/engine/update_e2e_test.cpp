// Updates end to end: an installed release 342 of the product updated to release 344 from
// releases of the release builder that nginx serves, with the setup program's own update first
// and the runs the setup-interface library makes (download, rerun, install, statistics stop).
// Release 344 carries the setup program of build 344, which installs its own program files.
#include <stdlib.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "../compat/file_holder.h"
#include "../compat/net_fixture.h"
#include "foundation/results.h"
#include "foundation/textutil.h"
#include "md5.h"
#include "package.h"
#include "product_fixture.h"

namespace {

const char kProductKey[] = "Software\\Brenn Software\\Tovak\\4.0";
const char kGuid[] = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";

std::string ReadHostFile(const std::string &strPath) {
  std::ifstream in(strPath, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class UpdateE2ETest : public ProductTest {
protected:
  void SetUp() override {
    NetServers &servers = NetServers::Get();
    ASSERT_TRUE(servers.Started()) << servers.Error();
    if (servers.IsMissing("nginx")) GTEST_SKIP() << "nginx is not installed (scripts/setup.sh installs it)";
    setenv("W32_UI_SCRIPT", "", 1);
  }
  void TearDown() override {
    unsetenv("W32_UI_SCRIPT");
    unsetenv("W32_UI_TRANSCRIPT");
    unsetenv("W32CHILD_OUT");
    ProductTest::TearDown();
  }

  static NetServers &Servers() { return NetServers::Get(); }
  static std::string ServerUrl(const std::string &strFolder) {
    return "http://127.0.0.1:" + std::to_string(Servers().Port("HTTP_PORT")) + "/" + strFolder;
  }
  static std::string StatsUrl() { return "http://127.0.0.1:" + std::to_string(Servers().Port("FAULT_PORT")) + "/echo"; }

  // A release served (or only made) under a folder name: the server lists name that folder on
  // nginx, and the statistics go to the fault server.
  static std::string MakeRelease(const std::string &strFolder, uint32_t dwVersion, const std::string &strPrevious,
                                 const char *pszSetupProgram, bool bServed) {
    static int s_nReleases = 0;
    toolkit::ReleaseOptions opt;
    opt.outDir = bServed ? Servers().DocRoot() + "/" + strFolder
                         : Servers().State() + "/made-" + std::to_string(++s_nReleases);
    opt.version = dwVersion;
    opt.previousDir = strPrevious;
    opt.serverUrls = {ServerUrl(strFolder)};
    opt.statsUrl = StatsUrl();
    if (pszSetupProgram) opt.setupProgramFile = pszSetupProgram;
    toolkit::ReleaseReport report;
    std::string err;
    EXPECT_TRUE(toolkit::BuildRelease(Manifest(), opt, Key(), &report, &err)) << err;
    return opt.outDir;
  }

  // The product, installed from release 342 as an installation leaves it: the registry key,
  // setup.ini and the setup folder's files (the server list of the release to come), then the
  // setup program's own package installation and the restart that completes it.
  void InstallProduct(const char *pszProfile, const std::string &strRelease342, const std::string &strServed) {
    UseMachine(pszProfile);
    ResetProgramState();
    g_Setup.m_strProgramPath = kProgramFolder;  // where the tables' paths lie
    m_strTranscript = m_strRoot + "/transcript-" + std::to_string(++m_nRuns) + ".txt";
    setenv("W32_UI_TRANSCRIPT", m_strTranscript.c_str(), 1);
    ASSERT_EQ(SetRegDword(kProductKey, "SetupVersion", SETUP_BUILD), ERROR_SUCCESS);
    ASSERT_EQ(SetRegString(kProductKey, "Tovak4ProgramFolder", kProgramFolder), ERROR_SUCCESS);
    std::filesystem::create_directories(Host("Setup"));
    std::filesystem::create_directories(Host("DATA"));
    // What the setup folder of an installed product holds: the product information, the part
    // files and the newest full package of every package (never the difference packages).
    const toolkit::Manifest &m = Manifest();
    for (const auto &e : std::filesystem::directory_iterator(strRelease342)) {
      const std::string strName = e.path().filename().string();
      bool bKeep = strName == "prod-wq_lum.rzk" || (strName.rfind("part-", 0) == 0 && strName.find(".stamp") == std::string::npos);
      for (size_t p = 0; p < m.packages.size() && !bKeep; ++p)
        bKeep = strName == toolkit::FullPackageFileName(m.packages[p].name, toolkit::PackageVersionIn(m, p, 342));
      if (bKeep) std::filesystem::copy_file(e.path(), Host("Setup/" + strName));
    }
    std::filesystem::copy_file(strServed + "/servers.def", Host("Setup/servers.def"));
    std::filesystem::copy_file(TOVAKSETUP_342, Host("Setup/setup.ovr"));
    WriteHost(Host("wupTovak.exe"), "MZ");  // the installation check's file, replaced by the package
    WriteHost(Host("Setup/setup.ini"),
              "[Groups]\r\nGroup1=wq_lum_core\r\nGroup2=wq_lum_dll_eng\r\nGroup3=wq_lum_hlp_eng\r\nGroup4=\r\n"
              "[Parts]\r\npart.program=prg_wq_lum-156\r\npart.rzb=rzb_wq_lum-156\r\npart.news=news_wq_lum-156\r\n"
              "part.setup=setup_wq_lum-156\r\n"
              "[Common]\r\nGUID=" + std::string(kGuid) + "\r\n");
    EXPECT_EQ(RunSetup("/refresh /verysilent"), RES_SOMETHING_DONE);
    EXPECT_TRUE(Restart());
    // The program files of release 342 are in place.
    for (int f = 0; f < PROGRAM_FILE_COUNT; ++f) {
      std::string strContent = ReadWin(FilePath(f));
      if (strContent.empty() || (ProgramFileTable[f].m_dwFlags & PFFLAG_VERSION_RULE)) continue;
      BYTE abDigest[16];
      Md5Buffer(abDigest, strContent.data(), (DWORD)strContent.size());
      EXPECT_EQ(memcmp(abDigest, ProgramFileTable[f].m_Digest, 16), 0) << ProgramFileTable[f].m_pszName;
    }
    EXPECT_EQ(ReadWin(FilePath(0)).size(), ProgramFileTable[0].m_dwSize);
  }

  // Runs the newest setup program as the setup-interface library does: a copy of "setup.ovr"
  // under another name, so that the run can replace "setup.ovr".  The run's own log goes to
  // m_strLastLog (a Windows path).  Returns the exit code.
  DWORD RunSetup(const std::string &strArgs) {
    const std::string strCopy = std::string(kProgramFolder) + "\\Setup\\tovak.setup";
    EXPECT_TRUE(CopyFileA((std::string(kProgramFolder) + "\\Setup\\setup.ovr").c_str(), strCopy.c_str(), FALSE));
    // A program of the machine takes Windows paths only: the log lies on drive C:.
    CreateDirectoryA("C:\\runlogs", nullptr);
    m_strLastLog = "C:\\runlogs\\run-" + std::to_string(++m_nRuns) + ".log";
    std::string strLine = "tovak.setup " + strArgs + " /savelog " + m_strLastLog;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    if (!CreateProcessA(strCopy.c_str(), &strLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
      ADD_FAILURE() << "cannot start the setup program: " << GetLastError();
      return 0xFFFFFFFF;
    }
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 300000), WAIT_OBJECT_0);
    DWORD dwCode = 0xFFFFFFFF;
    GetExitCodeProcess(pi.hProcess, &dwCode);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    DeleteFileA(strCopy.c_str());
    return dwCode;
  }
  std::string LastLog() const { return ReadWin(m_strLastLog); }
  bool LastLogHas(const std::string &strText) const { return LastLog().find(strText) != std::string::npos; }
  // A number the last run logged after a text ("Transferred files: " ...).
  long LastLogNumber(const std::string &strText) const {
    std::string strLog = LastLog();
    size_t n = strLog.rfind(strText);
    return n == std::string::npos ? -1 : atol(strLog.c_str() + n + strText.size());
  }
  static std::string TextAfter(const std::string &strLog, const std::string &strText) {
    size_t n = strLog.rfind(strText);
    if (n == std::string::npos) return std::string();
    n += strText.size();
    std::string strValue = strLog.substr(n, strLog.find('\n', n) - n);
    if (!strValue.empty() && strValue.back() == '\r') strValue.pop_back();
    return strValue;
  }

  // The simulated restart, through the machine tool as an administrator would run it.
  bool Restart() {
    std::string strOut;
    int nExit = RunMachineTool("restart '" + m_strMachine + "'", &strOut);
    EXPECT_EQ(nExit, 0) << strOut;
    EXPECT_EQ(strOut.find("failed"), std::string::npos) << strOut;
    W32ReloadMachine();
    return nExit == 0;
  }

  // The start of an update as the setup-interface library records it.
  void StartStatistics() {
    const std::string strIni = std::string(kProgramFolder) + "\\Setup\\setup.ini";
    WritePrivateProfileStringA("UpdateSummary", nullptr, nullptr, strIni.c_str());
    for (const char *pszKey : {"SetupOld", "PrgOld", "RZBOld"})
      WritePrivateProfileStringA("UpdateSummary", pszKey, "342", strIni.c_str());
  }

  // The bytes a program file has in release 344.
  static std::string ContentIn344(int nFile) {
    const toolkit::Manifest &m = Manifest();
    toolkit::Bytes b = toolkit::ProgramFileContent(m, nFile, toolkit::PackageVersionIn(m, m.files[nFile].package, 344));
    return std::string(b.begin(), b.end());
  }

  // The update a product's module asks for: the download with the setup program's own update
  // first and its rerun, then the installation of the packages.
  void UpdateTo344(const char *pszHeld) {
    StartStatistics();
    EXPECT_EQ(RunSetup("/downloadpkgs /verysilent"), RES_NEW_SETUP);
    EXPECT_TRUE(LastLogHas("setup: updated")) << LastLog();
    EXPECT_TRUE(LastLogHas("inlk: updated")) << LastLog();
    m_dwSelfUpdateFiles = (DWORD)LastLogNumber("Transferred files: ");
    m_strSelfUpdateLog = LastLog();
    EXPECT_TRUE(ReadHostFile(Host("Setup/setup.ovr")) == ReadHostFile(TOVAKSETUP_344));
    // The setup-interface library runs the new setup program again.
    EXPECT_EQ(RunSetup("/downloadpkgs /verysilent"), RES_SOMETHING_DONE);
    EXPECT_TRUE(LastLogHas("Running tovaksetup-158 (344)")) << LastLog();
    m_dwDownloadFiles = (DWORD)LastLogNumber("Transferred files: ");
    {
      std::unique_ptr<FileHolder> holder(pszHeld ? new FileHolder(pszHeld) : nullptr);
      EXPECT_EQ(RunSetup("/refresh /verysilent"), RES_SOMETHING_DONE) << LastLog();
    }
    EXPECT_TRUE(LastLogHas("NeedReboot=true")) << LastLog();
  }

  std::string m_strTranscript, m_strLastLog, m_strSelfUpdateLog;
  int m_nRuns = 0;
  DWORD m_dwSelfUpdateFiles = 0, m_dwDownloadFiles = 0;
};

// Release 342 and the chain 342 -> 343 -> 344 on XP: the update goes by difference packages,
// the setup program replaces itself and runs again, a program file in use is replaced at the
// restart, the new database is announced once, the summary and the statistics read back.
TEST_F(UpdateE2ETest, ByDifferenceChainsOnXp) {
  const std::string strBase = MakeRelease("chain", 342, "", TOVAKSETUP_342, false);
  const std::string strMiddle = MakeRelease("chain", 343, strBase, nullptr, false);
  const std::string strServed = MakeRelease("chain", 344, strMiddle, TOVAKSETUP_344, true);
  InstallProduct("XP", strBase, strServed);
  const size_t nRequestsBefore = Servers().Requests().size();

  const int nHeld = [] {
    for (int f = 0; f < PROGRAM_FILE_COUNT; ++f)
      if (strcmp(ProgramFileTable[f].m_pszName, "wupTovak.lng") == 0 && strstr(ProgramFileTable[f].m_pszFolder, "ENGLISH"))
        return f;
    return 0;
  }();
  setenv("W32CHILD_OUT", (m_strRoot + "/pulses.out").c_str(), 1);
  HANDLE hReady = CreateEventA(nullptr, TRUE, FALSE, "ModuleReady");
  HANDLE hQuit = CreateEventA(nullptr, TRUE, FALSE, "ModuleQuit");
  std::string strModule = "\"" W32_TEST_CHILD "\" pulses Global\\rzbNew.sig ModuleReady ModuleQuit";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION module;
  ASSERT_TRUE(CreateProcessA(W32_TEST_CHILD, &strModule[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &module));
  ASSERT_EQ(WaitForSingleObject(hReady, 20000), WAIT_OBJECT_0);

  UpdateTo344(FilePath(nHeld).c_str());
  EXPECT_TRUE(LastLogHas("rzb: updated")) << LastLog();
  EXPECT_TRUE(LastLogHas("Error direct moving file: " + FilePath(nHeld))) << LastLog();
  // Until the restart the file in use stays as it was.
  EXPECT_TRUE(ReadWin(FilePath(nHeld)) != ContentIn344(nHeld));
  // The downloads went by the chain: difference packages only, each applied.
  EXPECT_NE(m_strSelfUpdateLog.find("Diff ok, created: "), std::string::npos) << m_strSelfUpdateLog;
  EXPECT_EQ(m_strSelfUpdateLog.find("-158.rzk, returned"), std::string::npos) << m_strSelfUpdateLog;

  // A second installation of the same packages: the database stays, nothing is announced.
  EXPECT_EQ(RunSetup("/refresh /verysilent"), RES_SOMETHING_DONE);
  EXPECT_TRUE(std::regex_search(LastLog(), std::regex("rzb: same as previous \\[[0-9A-F]{6}\\]"))) << LastLog();
  usleep(300 * 1000);
  SetEvent(hQuit);
  EXPECT_EQ(WaitForSingleObject(module.hProcess, 20000), WAIT_OBJECT_0);
  CloseHandle(module.hThread);
  CloseHandle(module.hProcess);
  CloseHandle(hReady);
  CloseHandle(hQuit);
  EXPECT_EQ(ReadHostFile(m_strRoot + "/pulses.out"), "1\n");

  // After the restart release 344's files are in place (but those the product never
  // overwrites, and the system's newer libraries).
  EXPECT_TRUE(Restart());
  const toolkit::Manifest &m = Manifest();
  for (int f = 0; f < PROGRAM_FILE_COUNT; ++f) {
    std::string strContent = ReadWin(FilePath(f));
    if (strContent.empty() || (m.files[f].flags & (PFFLAG_VERSION_RULE | PFFLAG_NEVER_OVERWRITE))) continue;
    EXPECT_TRUE(strContent == ContentIn344(f)) << m.files[f].name;
  }
  toolkit::Bytes news;
  std::string err;
  char szName[FULL_PACKAGE_NAME_SIZE];
  FullPackageName(szName, "news409", 2);
  ASSERT_TRUE(toolkit::ReadPackage(strServed + "/" + szName, &news, &err)) << err;
  EXPECT_TRUE(ReadWin(std::string(kProgramFolder) + "\\DATA\\uBrief.htm") == std::string(news.begin(), news.end()));
  EXPECT_FALSE(std::filesystem::exists(Host("Setup/reboot.txt")));

  // The statistics stop: the summary text of the whole update.
  EXPECT_EQ(RunSetup("/stopstat /verysilent"), RES_NOTHING_DONE);
  const std::string strIni = std::string(kProgramFolder) + "\\Setup\\setup.ini";
  char szValue[256];
  GetPrivateProfileStringA("UpdateSummary", "PartsWanted", "", szValue, sizeof szValue, strIni.c_str());
  EXPECT_STREQ(szValue, "0F000000");
  EXPECT_EQ(GetPrivateProfileIntA("UpdateSummary", "DldFiles", -1, strIni.c_str()), (UINT)m_dwDownloadFiles);
  const std::string strPort = std::to_string(Servers().Port("HTTP_PORT"));
  GetPrivateProfileStringA("UpdateSummary", "IP", "", szValue, sizeof szValue, strIni.c_str());
  EXPECT_EQ(std::string(szValue), "127.0.0.1:" + strPort);
  const LONG nBytes = (LONG)GetPrivateProfileIntA("UpdateSummary", "DldBytes", 0, strIni.c_str());
  const LONG nTime = (LONG)GetPrivateProfileIntA("UpdateSummary", "DldTime", 0, strIni.c_str());
  char szKilobytes[64], szDuration[64];
  FormatNumberDouble(LOCALE_USER_DEFAULT, 0, nBytes / 1024.0, nullptr, szKilobytes, sizeof szKilobytes, 2);
  FormatDuration(szDuration, sizeof szDuration, (DWORD)(nTime + 1000) / 1000);
  char szOld[64], szNew[64], szRzbOld[64], szRzbNew[64];
  FormatPartVersion(PART_PROGRAM, 342, szOld, sizeof szOld);
  FormatPartVersion(PART_PROGRAM, 344, szNew, sizeof szNew);
  FormatPartVersion(PART_RZB, 342, szRzbOld, sizeof szRzbOld);
  FormatPartVersion(PART_RZB, 344, szRzbNew, sizeof szRzbNew);
  const std::string strVersions = std::string("  (previous version: ") + szOld + ", updated version: " + szNew + ")\r\n";
  EXPECT_EQ(ReadHostFile(Host("Setup/summary.txt")),
            "Information about current update:\r\n"
            "- Program: Updated\r\n" + strVersions +
            "- Rzb: Updated\r\n  (previous version: " + szRzbOld + ", updated version: " + szRzbNew + ")\r\n" +
            "- Setup: Updated\r\n" + strVersions +
            "\r\nServer: 127.0.0.1:" + strPort + " (127.0.0.1:" + strPort + ")\r\n" +
            "Downloaded files: " + std::to_string(m_dwDownloadFiles) + " (" + szKilobytes + " KB)\r\n" +
            "Download time: " + szDuration + "\r\n");

  // The runs that fetched files posted their records, byte for byte as the setup program built
  // them: the self-update's first.
  std::vector<std::string> posts;
  std::vector<std::string> requests = Servers().Requests();
  for (size_t i = nRequestsBefore; i < requests.size(); ++i)
    if (requests[i].rfind("POST /echo HTTP/1.0\r\n", 0) == 0) posts.push_back(requests[i]);
  ASSERT_EQ(posts.size(), 2u);
  const std::string strBody = posts[0].substr(posts[0].find("\r\n\r\n") + 4);
  std::string strExpected = "statver=2.00\nlan_addr=" + TextAfter(m_strSelfUpdateLog, "Computer DnsName: ") +
                            "\nlan_ip=" + TextAfter(m_strSelfUpdateLog, "Computer Ip Addr: ") +
                            "\nproduct=wq_lum\nversion=342\npart.program=342,344\npart.setup=342,344\n"
                            "part.news=342,344\npart.rzb=342,344\nguid=" + std::string(kGuid) +
                            "\nos=win,5,1,2,2600,512\nlang=0409\nserver=main1\nfiles=" +
                            std::to_string(m_dwSelfUpdateFiles) + "\nbytes=" +
                            TextAfter(m_strSelfUpdateLog, "Transferred bytes: ") + "\ntspan=" +
                            std::to_string(atol(TextAfter(m_strSelfUpdateLog, "Transfer time: ").c_str()) / 1000) +
                            "\nstatus=20000010\n";
  EXPECT_EQ(strBody, strExpected);
  EXPECT_NE(posts[0].find("Content-Type: okrv4/stats\r\n"), std::string::npos) << posts[0];
  EXPECT_NE(m_strSelfUpdateLog.find("Sending stats '" + StatsUrl() + "': 00000000 200"), std::string::npos);
}

// Release 344 without difference packages on Windows 98: the packages come whole, the held file
// is replaced at the restart through WININIT.INI.
TEST_F(UpdateE2ETest, ByFullPackagesOn98) {
  const std::string strBase = MakeRelease("full", 342, "", TOVAKSETUP_342, false);
  const std::string strServed = MakeRelease("full", 344, "", TOVAKSETUP_344, true);
  InstallProduct("98", strBase, strServed);
  const int nHeld = [] {
    for (int f = 0; f < PROGRAM_FILE_COUNT; ++f)
      if (strcmp(ProgramFileTable[f].m_pszName, "wupTovak.lng") == 0 && strstr(ProgramFileTable[f].m_pszFolder, "ENGLISH"))
        return f;
    return 0;
  }();
  UpdateTo344(FilePath(nHeld).c_str());
  EXPECT_EQ(m_strSelfUpdateLog.find("Diff ok"), std::string::npos);
  EXPECT_NE(m_strSelfUpdateLog.find("tovaksetup-158.rzk, returned 0x00000000"), std::string::npos) << m_strSelfUpdateLog;
  EXPECT_TRUE(std::filesystem::exists(DriveC("WINDOWS/WININIT.INI")));
  EXPECT_TRUE(ReadWin(FilePath(nHeld)) != ContentIn344(nHeld));
  EXPECT_TRUE(Restart());
  EXPECT_TRUE(ReadWin(FilePath(nHeld)) == ContentIn344(nHeld));
  EXPECT_TRUE(ReadWin(FilePath(0)) == ContentIn344(0));
  EXPECT_TRUE(std::filesystem::exists(DriveC("WINDOWS/WININIT.BAK")));
}

}  // namespace
