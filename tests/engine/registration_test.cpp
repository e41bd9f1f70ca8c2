// The product's registry entries: the Add/Remove Programs entry, file types, App Paths, the event
// source and the labels, written and taken away again.
#include <filesystem>

#include "engine/product.h"
#include "foundation/filutil.h"
#include "foundation/rebootops.h"
#include "foundation/regutil.h"
#include "setupprocess.h"
#include "update/tables.h"
#include "steps_fixture.h"

namespace {

const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\tovak!";
const char kEventLog[] = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Antivirus";

class RegistrationTest : public StepsTest {
protected:
  void SetUp() override {
    StepsTest::SetUp();
    if (IsSkipped()) return;
    std::filesystem::create_directories(ProgramHost("Setup"));
    WriteHost(ProgramHost("Setup/instlink.dll"), "x");
    g_Setup.m_wLanguage = 1033;
    g_Setup.m_nOperation = INST_OP_INSTALL;
  }
  SetupProcessPro m_process;
};

int Component(const char *pszName) {
  for (int c = 0; c < COMPONENT_COUNT; ++c)
    if (strcmp(ComponentTable[c].m_pszName, pszName) == 0) return c;
  ADD_FAILURE() << pszName;
  return 0;
}

// The COM servers and shared libraries of the selection: registered once however often the
// product is repaired; a change takes off Windows exactly the files of the components it
// deselected that exist; the uninstallation the rest.
TEST_F(RegistrationTest, FilesComeOffWindowsWithTheirComponents) {
  const char kScriptBlockerClass[] = "TovakStandIn.kvascr\\CLSID", kSkinClass[] = "TovakStandIn.actskin4\\CLSID";
  const std::string strSkin = PlaceProgramFile("%SYS%\\", "actskin4.ocx");  // COM server and shared
  const std::string strPsapi = "C:\\WINDOWS\\system32\\psapi.dll";        // shared
  PlaceProgramFile("%ROPATH%\\", "KvAScr.dll");                            // COM server
  auto count = [](const std::string &strFile) {
    return RegText(HKEY_LOCAL_MACHINE, REG_SHARED_DLLS_KEY, strFile.c_str());
  };
  for (const char *pszName : {"wq_lum_res_scr", "winsysgui", "wq_lum_corewnt"}) Select(Component(pszName));
  EXPECT_EQ(m_process.RegisterFiles(), 0u);
  EXPECT_EQ(m_process.RegisterFiles(), 0u);  // a repair
  EXPECT_NE(RegText(HKEY_CLASSES_ROOT, kScriptBlockerClass, nullptr), "<no key>");
  EXPECT_NE(RegText(HKEY_CLASSES_ROOT, kSkinClass, nullptr), "<no key>");
  EXPECT_EQ(count(strSkin), "1");
  EXPECT_EQ(count(strPsapi), "1");

  g_Setup.m_nOperation = INST_OP_UPDATE_INSTALL_PACKAGES;
  Select(COMP_RES_SCR, false);
  Select(Component("wq_lum_corewnt"), false);
  DeleteFileA(strPsapi.c_str());  // gone meanwhile
  EXPECT_EQ(m_process.UnregisterFiles(), 0u);
  EXPECT_EQ(RegText(HKEY_CLASSES_ROOT, kScriptBlockerClass, nullptr), "<no key>");
  EXPECT_EQ(count(strPsapi), "1");  // no file, nothing released
  EXPECT_NE(RegText(HKEY_CLASSES_ROOT, kSkinClass, nullptr), "<no key>");
  EXPECT_EQ(count(strSkin), "1");

  g_Setup.m_nOperation = INST_OP_UNINSTALL;
  EXPECT_EQ(m_process.UnregisterFiles(), 0u);
  EXPECT_EQ(RegText(HKEY_CLASSES_ROOT, kSkinClass, nullptr), "<no key>");
  EXPECT_EQ(count(strSkin), "<none>");
}

// A COM server that this run replaces only at the restart registers at the next logon.
TEST_F(RegistrationTest, AServerReplacedAtTheRestartRegistersAtTheNextLogon) {
  const std::string strServer = PlaceProgramFile("%ROPATH%\\", "KvAScr.dll");
  filScheduleOnReboot((strServer + ".new").c_str(), strServer.c_str());
  Select(COMP_RES_SCR);
  EXPECT_EQ(m_process.RegisterFiles(), 0u);
  g_RebootRenames.clear();
  EXPECT_EQ(RegText(HKEY_CLASSES_ROOT, "TovakStandIn.kvascr\\CLSID", nullptr), "<no key>");
  EXPECT_NE(RegText(HKEY_LOCAL_MACHINE, REG_RUNONCE_KEY, "qtxKvAScr.dll").find("KvAScr.dll"), std::string::npos);
}

TEST_F(RegistrationTest, UninstallEntryNamesTheEdition) {
  struct Case {
    const char *pszOem;
    std::string strTail;
  } cases[] = {{"", ",RunSetup"}, {"acme", ",RunSetup acme"}};
  for (const Case &c : cases) {
    g_Setup.SetOemId(c.pszOem);
    EXPECT_EQ(m_process.WriteUninstallEntry(), 0u);
    std::string strCommand = RegText(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString");
    EXPECT_EQ(strCommand, "rundll32 C:\\PROGRA~1\\BRENNS~1\\Tovak4\\Setup\\instlink.dll" + c.strTail);
  }
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName"), "tovak! Antivirus");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUninstallKey, "VersionMajor"), "4");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUninstallKey, "VersionMinor"), "1");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayIcon"), ProgramPath("wupTovak.exe"));
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUninstallKey, "HelpLink"),
            RegText(HKEY_LOCAL_MACHINE, kUninstallKey, "UrlInfoAbout"));
}

TEST_F(RegistrationTest, FileTypesOpenWithTheSkinProgram) {
  EXPECT_EQ(m_process.RegisterFileTypes(), 0u);
  std::string strCommand = "\"" + ProgramPath("wupSimpl.exe") + "\" \"%1\"";
  EXPECT_EQ(RegText(HKEY_CLASSES_ROOT, "qtxsfile\\shell\\open\\command", nullptr), strCommand);
  EXPECT_EQ(RegText(HKEY_CLASSES_ROOT, "qtxcsfile\\shell\\open\\command", nullptr), strCommand);
  EXPECT_EQ(RegText(HKEY_CLASSES_ROOT, "qtxcsfile", nullptr), "tovak! Compressed Skin");
  EXPECT_EQ(RegText(HKEY_CLASSES_ROOT, "qtxsfile", "EditFlags"), "65536");
  EXPECT_EQ(RegText(HKEY_CLASSES_ROOT, ".csk", "Content Type"), "application/zerezazo-csk");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\wupTovak.exe", "Path"),
            ProgramPath());
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, (std::string(kEventLog) + "\\tovak!").c_str(), "CategoryCount"), "7");
}

TEST_F(RegistrationTest, UnregisteringLeavesWhatOthersOwn) {
  // Another program's source in the same log, and the maker's key of another product.
  ASSERT_EQ(SetRegString((std::string(kEventLog) + "\\OtherAV").c_str(), "EventMessageFile", "x.dll"), ERROR_SUCCESS);
  m_process.RegisterFileTypes();
  m_process.WriteProductLabels();
  m_process.WriteUninstallEntry();
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, g_Setup.m_strProductKey.c_str(), "Label"), "Jan2004");
  EXPECT_EQ(m_process.UnregisterProduct(), 0u);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ".qtxs"));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "qtxcsfile"));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\wupTovak.exe"));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, (std::string(kEventLog) + "\\tovak!").c_str()));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, (std::string(kEventLog) + "\\OtherAV").c_str()));
  // The maker's keys above the product's go once they are empty.
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Brenn Software"));

  // The log goes with the product's source when no other source is left.
  m_process.RegisterFileTypes();
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(kEventLog) + "\\OtherAV").c_str());
  m_process.UnregisterProduct();
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kEventLog));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\EventLog"));
}

TEST_F(RegistrationTest, AnAppPathOfAnotherFolderStays) {
  m_process.RegisterFileTypes();
  g_Setup.m_strProgramPath = "C:\\Elsewhere";
  m_process.UnregisterProduct();
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\wupTovak.exe"));
}

}  // namespace
