// The product's registry entries: the Add/Remove Programs entry, file types, App Paths, the event
// source and the labels, written and taken away again.
#include <filesystem>

#include "setupprocess.h"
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
