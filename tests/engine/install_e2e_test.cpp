// The product's installation, repair, change, update and uninstallation end to end, each on a
// fresh machine: the setup program of this build run as the self-extracting installer runs it
// from the release builder's self-extracting folder, or as the installed product's setup-interface
// library runs it, and the machine looked at with the layer's machine tool ("w32machine") as a
// person would.  The uninstallation must leave the machine's files, registry and services as
// they were before the installation, except for what is kept on purpose.
#include "install_e2e_fixture.h"

namespace {

using namespace install_e2e;

class SilentInstallOn : public InstallE2ETest, public ::testing::WithParamInterface<const char *> {};

// A silent installation from the self-extracting folder, the restart it asks for, and the
// uninstallation, on the systems where the product's Windows entries differ.
TEST_P(SilentInstallOn, InstallsRegistersStartsAndUninstallsCleanly) {
  const std::string strProfile = GetParam();
  const bool bNT = strProfile != "98";
  FreshMachine(strProfile.c_str(), Sfx(SETUP_BUILD, TOVAKSETUP_342, "http://127.0.0.1:9/srv"));
  ASSERT_EQ(InstallFromSfx(), RES_SOMETHING_DONE) << InstallLog();

  // The program files, the uninstall entry, the shortcuts, the file types.
  EXPECT_TRUE(ExistsWin(std::string(kProgramFolder) + "\\wupTovak.exe"));
  EXPECT_TRUE(ExistsWin(std::string(kProgramFolder) + "\\Setup\\setup.ovr"));
  EXPECT_TRUE(RegistryHas(std::string("[") + kUninstallKey + "] \"DisplayName\"=\"tovak! Antivirus\""));
  EXPECT_TRUE(RegistryHas("[HKEY_CLASSES_ROOT\\.qtxs] @=\"qtxsfile\"") ||
              RegistryHas("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\.qtxs] @=\"qtxsfile\""));
  std::string strPrograms = bNT ? "C:\\Documents and Settings\\All Users\\Start Menu\\Programs"
                                : "C:\\WINDOWS\\Start Menu\\Programs";
  EXPECT_TRUE(ExistsWin(strPrograms + "\\tovak! Antivirus\\tovak! Antivirus.lnk")) << strPrograms;
  EXPECT_TRUE(ExistsWin(strPrograms + "\\tovak! Antivirus\\tovak! Web Site.url"));

  // The services are made, not started: they start with Windows after the restart the
  // installation asks for.  Windows 98 runs the main service from "RunServices".
  if (bNT) {
    EXPECT_NE(Services().find("tovak! Antivirus"), std::string::npos);
    Restart();
    std::string strServices = Services();
    EXPECT_TRUE(HasLine(strServices, "tovak! Antivirus service running auto LocalSystem"))
        << strServices;
    EXPECT_TRUE(HasLine(strServices, "qtxUpdSv service running auto LocalSystem"))
        << strServices;
    EXPECT_TRUE(HasLine(strServices, strProfile == "2000" ? "qtxMon" : "qtxMon2"))
        << strServices;
  } else {
    EXPECT_TRUE(RegistryHas("RunServices] \"tovak!\"="));
  }

  ASSERT_EQ(RunInstalled("/uninstall /silent"), RES_SOMETHING_DONE);
  Restart();  // what was in use goes at the restart
  ExpectAsBefore();
}

INSTANTIATE_TEST_SUITE_P(Systems, SilentInstallOn, ::testing::Values("XP", "2000", "98", "XP64"),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

TEST_F(InstallE2ETest, ARepairPutsBackWhatWasDeletedAndKeepsTheSettings) {
  FreshMachine("XP", Sfx(SETUP_BUILD, TOVAKSETUP_342, "http://127.0.0.1:9/srv"));
  ASSERT_EQ(InstallFromSfx(), RES_SOMETHING_DONE) << InstallLog();
  std::string strIni = std::string(kProgramFolder) + "\\DATA\\tovak4.ini";
  WritePrivateProfileStringA("UserInterface", "EnableSkins", "1", strIni.c_str());
  std::string strProgram = std::string(kProgramFolder) + "\\wupQuar.exe";
  std::string strHelp = std::string(kProgramFolder) + "\\ENGLISH\\HELP\\help.chm";
  std::string strOriginal = ReadWin(strProgram);
  std::string strHelpText = ReadWin(strHelp);
  ASSERT_TRUE(DeleteFileA(strProgram.c_str()));
  ASSERT_TRUE(DeleteFileA(strHelp.c_str()));
  std::string strShortcut =
      "C:\\Documents and Settings\\All Users\\Start Menu\\Programs\\tovak! Antivirus\\Mail Protection Wizard.lnk";
  ASSERT_TRUE(ExistsWin(strShortcut));
  EXPECT_EQ(RunInstalled("/sfx /sfxstorage C:\\sfx /repair /silent"), RES_SOMETHING_DONE);
  Restart();  // a repair puts its files in place at the restart
  EXPECT_TRUE(ReadWin(strProgram) == strOriginal);
  EXPECT_TRUE(ReadWin(strHelp) == strHelpText && !strHelpText.empty());
  EXPECT_TRUE(ExistsWin(strShortcut));  // the mail wizard's shortcut survives the repair
  char sz[16];
  GetPrivateProfileStringA("UserInterface", "EnableSkins", "", sz, sizeof sz, strIni.c_str());
  EXPECT_STREQ(sz, "1");
}

TEST_F(InstallE2ETest, AChangeAddsAComponent) {
  FreshMachine("XP", Sfx(SETUP_BUILD, TOVAKSETUP_342, "http://127.0.0.1:9/srv"));
  // The Bat! is there; its plugin is a Custom component, not in the Typical installation.
  PutTheBat();
  ASSERT_EQ(InstallFromSfx(), RES_SOMETHING_DONE) << InstallLog();
  EXPECT_FALSE(ExistsWin(std::string(kProgramFolder) + "\\KvBatPlg.tbp"));
  // The change's page outside the wizard keeps the selection it is given: the product's
  // component list in setup.ini with the plugin added.
  std::string strSetupIni = std::string(kProgramFolder) + "\\Setup\\setup.ini";
  for (int n = 1;; ++n) {
    std::string strKey = "Group" + std::to_string(n);
    char szGroup[64] = "";
    GetPrivateProfileStringA("Groups", strKey.c_str(), "", szGroup, sizeof szGroup, strSetupIni.c_str());
    if (szGroup[0]) continue;
    WritePrivateProfileStringA("Groups", strKey.c_str(), "kv_res_bat", strSetupIni.c_str());
    break;
  }
  EXPECT_EQ(RunInstalled("/sfx /sfxstorage C:\\sfx /change /silent"), RES_SOMETHING_DONE);
  Restart();
  EXPECT_TRUE(ExistsWin(std::string(kProgramFolder) + "\\KvBatPlg.tbp"));
  char sz[512];
  GetPrivateProfileStringA("Plugins", "Plugin #1", "", sz, sizeof sz, "C:\\TheBat\\TBPlugin.INI");
  EXPECT_EQ(std::string(sz), std::string(kProgramFolder) + "\\KvBatPlg.tbp");
  EXPECT_EQ(RunInstalled("/uninstall /silent"), RES_SOMETHING_DONE);
  GetPrivateProfileStringA("Plugins", "Count", "", sz, sizeof sz, "C:\\TheBat\\TBPlugin.INI");
  EXPECT_STREQ(sz, "0");
}

// The pre-installation tests refuse with their codes.
TEST_F(InstallE2ETest, TheTestsBeforeTheInstallationRefuse) {
  const std::string strSfx = Sfx(SETUP_BUILD, TOVAKSETUP_342, "http://127.0.0.1:9/srv");
  // A user without administrator rights.
  FreshMachine("XP", strSfx);
  ASSERT_TRUE(W32SetUserAccount("limited", FALSE));
  EXPECT_EQ(InstallFromSfx("/silent", "limited"), RES_NO_RIGHTS);
  EXPECT_FALSE(ExistsWin(kProgramFolder));
  // A server edition of Windows.
  FreshMachine("Server", strSfx);
  EXPECT_EQ(InstallFromSfx(), RES_OS_UNSUPPORTED);
  // The predecessor, outside the wizard: its uninstaller is not run.
  FreshMachine("XP", strSfx);
  SetRegString("Software\\Brenn Software\\Tovak32", "Version", "3.2");
  EXPECT_EQ(InstallFromSfx(), RES_CANNOT_UPDATE);
  // Another anti-virus program, and the user who says No in the wizard.
  FreshMachine("XP", strSfx);
  SetRegDword("SYSTEM\\CurrentControlSet\\Services\\OstrogMon", "Start", 2);
  WriteHost(m_strRoot + "/script.txt", "msgbox match=\"another antivirus\" IDNO\n");
  setenv("W32_UI_SCRIPT", (m_strRoot + "/script.txt").c_str(), 1);
  EXPECT_EQ(InstallFromSfx(""), RES_USER_CANCEL);
  EXPECT_FALSE(ExistsWin(kProgramFolder));
}

TEST_F(InternetE2ETest, InstallsFromTheServersAndUninstallsCleanly) {
  Serve("inet342", SETUP_BUILD, "", TOVAKSETUP_342);
  // The internet installer: the setup program with the server list in the folder it names.
  FreshMachine("XP", Sfx(SETUP_BUILD, TOVAKSETUP_342, ServerUrl("inet342")));
  std::filesystem::create_directories(DriveC("netinst"));
  std::filesystem::copy_file(DriveC("sfx/servers.def"), DriveC("netinst/servers.def"));
  std::filesystem::copy_file(DriveC("sfx/setup.exe"), DriveC("netinst/setup.exe"));
  m_before = Look();
  EXPECT_EQ(Run("netinst/setup.exe", "setup.exe /sfxstorage C:\\netinst /silent /savelog C:\\install.log"),
            RES_SOMETHING_DONE)
      << InstallLog();
  EXPECT_TRUE(ExistsWin(std::string(kProgramFolder) + "\\wupTovak.exe"));
  EXPECT_EQ(RunInstalled("/uninstall /silent"), RES_SOMETHING_DONE);
  Restart();
  ExpectAsBefore();
}

TEST_F(InternetE2ETest, AnUpdateToALaterReleaseAndTheUninstallation) {
  Serve("upd", SETUP_BUILD, "", TOVAKSETUP_342);
  const std::string strSfx = Sfx(SETUP_BUILD, TOVAKSETUP_342, ServerUrl("upd"));
  FreshMachine("XP", strSfx);
  ASSERT_EQ(InstallFromSfx(), RES_SOMETHING_DONE) << InstallLog();
  Restart();
  std::string strServer = ReadWin(std::string(kProgramFolder) + "\\wupServ.exe");
  // The later release takes the place of the first on the server.
  ServeNext("upd");
  EXPECT_EQ(RunInstalled("/update /silent /savelog C:\\update.log"), RES_SOMETHING_DONE)
      << ReadWin("C:\\update.log");
  DeleteFileA("C:\\update.log");
  Restart();  // the update's files are put in place at the restart
  EXPECT_FALSE(ReadWin(std::string(kProgramFolder) + "\\wupServ.exe") == strServer);
  HKEY hKey;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_READ, &hKey), ERROR_SUCCESS);
  DWORD dwVersion = 0, cb = sizeof dwVersion;
  RegQueryValueExA(hKey, "SetupVersion", nullptr, nullptr, (BYTE *)&dwVersion, &cb);
  RegCloseKey(hKey);
  EXPECT_EQ(dwVersion, 344u);
  // The services are still there after the update, and run.
  EXPECT_TRUE(HasLine(Services(), "tovak! Antivirus service running")) << Services();
  ASSERT_EQ(RunInstalled("/uninstall /silent"), RES_SOMETHING_DONE);
  Restart();
  ExpectAsBefore();
}

// The wizard: a person walks the pages of an installation from the self-extracting folder,
// goes back from the information page and from the component page, changes the components and
// the folder, and finishes; in English and in Japanese (a double-byte code page).
class WizardInstallTest : public InstallE2ETest, public ::testing::WithParamInterface<const char *> {
protected:
  static std::string ReadWinHost(const std::string &strPath) {
    std::ifstream in(strPath, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

TEST_P(WizardInstallTest, FromWelcomeToFinishWithTheComponentsChanged) {
  const bool bJapanese = std::string(GetParam()) == "jap";
  FreshMachine("XP", Sfx(SETUP_BUILD, TOVAKSETUP_342, "http://127.0.0.1:9/srv"), bJapanese ? 1041 : 0,
               bJapanese ? 932 : 0);
  // The tree's rows by place: User interface/Skins, User interface/German language/German
  // language extension (the same in every language).
  WriteHost(m_strRoot + "/script.txt",
            "dialog template=273 click IDOK\n"
            "dialog template=251 click 5052\n"
            "dialog template=259 expect 5051 enabled=0; click 5052\n"
            "dialog template=258 expect 5052 enabled=0; check 5021; click 5051\n"
            "dialog template=259 click 5052\n"
            "dialog template=258 expect 5021 checked=1; click 5052\n"
            "dialog template=252 type 5002 \"C:\\\\Tovak\"; click 5052\n"
            "dialog template=255 expect 5010 count=3 sel=0; pick 5010 #1; click 5051\n"
            "dialog template=252 expect 5002 text=\"C:\\\\Tovak\"; click 5052\n"
            "dialog template=255 expect 5010 sel=1; pick 5010 #2; click 5052\n"
            "dialog template=253 click 5051\n"
            "dialog template=255 expect 5010 sel=2; toggle 5011 \"#1/#0\"; toggle 5011 \"#1/#7/#0\"; click 5052\n"
            "dialog template=253 click 5052\n"
            "dialog template=254 click 5053\n");
  setenv("W32_UI_SCRIPT", (m_strRoot + "/script.txt").c_str(), 1);
  ASSERT_EQ(InstallFromSfx(std::string("/lang ") + GetParam()), RES_SOMETHING_DONE) << InstallLog();

  // Every page in its order (the progress window between the information and the finish page),
  // each in the language asked for, and no step left over or failed.
  std::string strTranscript = ReadWinHost(m_strTranscript);
  std::string strLang = bJapanese ? "lang=0x0411" : "lang=0x0409";
  std::vector<std::string> pages;
  std::istringstream in(strTranscript);
  for (std::string strLine; std::getline(in, strLine);) {
    if (strLine.rfind("dialog ", 0) != 0 || strLine.find("result=") == std::string::npos) continue;
    size_t n = strLine.find("template=");
    pages.push_back(strLine.substr(n + 9, 3));
    EXPECT_NE(strLine.find(strLang), std::string::npos) << strLine;
  }
  // 273: the language choice, with the language asked for preselected; 256: the progress window.
  EXPECT_EQ(Joined(pages), Joined({"273", "251", "259", "258", "259", "258", "252", "255", "252", "255", "253",
                                   "255", "253", "256", "254"}));
  EXPECT_EQ(strTranscript.find("error="), std::string::npos) << strTranscript;
  EXPECT_EQ(ReadWinHost(m_strRoot + "/script.txt").find("\ndialog"), std::string::npos) << "every line taken";

  // Installed in the folder chosen, with Custom less the skins and with the German extension.
  EXPECT_TRUE(ExistsWin("C:\\Tovak\\wupTovak.exe"));
  EXPECT_FALSE(ExistsWin(std::string(kProgramFolder) + "\\wupTovak.exe"));
  std::set<std::string> groups;
  for (const std::string &strLine : Lines(ReadWin("C:\\Tovak\\Setup\\setup.ini")))
    if (strLine.rfind("Group", 0) == 0 && strLine.find('=') != std::string::npos)
      groups.insert(strLine.substr(strLine.find('=') + 1));
  EXPECT_EQ(groups.count("wq_lum_skins"), 0u);
  EXPECT_EQ(groups.count("wq_lum_dll_ger"), 1u);
  EXPECT_EQ(groups.count("kv_res_bat"), 1u) << "a component of Custom only";
}

INSTANTIATE_TEST_SUITE_P(Languages, WizardInstallTest, ::testing::Values("eng", "jap"));

}  // namespace
