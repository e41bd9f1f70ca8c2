// The tests before an installation: rights, the predecessor, other firms' editions and other
// anti-virus programs, the system's edition, ODBC.
#include <filesystem>

#include "foundation/results.h"
#include "setupprocess.h"
#include "steps_fixture.h"

namespace {

const char kProductKey[] = "Software\\Brenn Software\\Tovak\\4.0";

class PreTestsTest : public StepsTest {
protected:
  void TearDown() override {
    W32SetProcessIdentity(nullptr, 0);
    StepsTest::TearDown();
  }
  void Script(const std::string &strText) {
    WriteHost(m_strMachine + "/ui/script.txt", strText);
  }
  std::string Transcript() const { return ReadHost(m_strMachine + "/ui/transcript.txt"); }
  // Nothing of the tests stays behind.
  static void ExpectNoTestObjects() {
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\BRENN Software"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\TestService"));
  }

  SetupProcessPro m_process;
};

TEST_F(PreTestsTest, AFreshMachinePasses) {
  g_Setup.m_nUiMode = UI_SILENT;
  EXPECT_EQ(m_process.PreInstallTest(), 0u);
  ExpectNoTestObjects();
}

TEST_F(PreTestsTest, ALimitedUserIsRefused) {
  ASSERT_TRUE(W32SetUserAccount("limited", FALSE));
  W32SetProcessIdentity("limited", 1);
  g_Setup.m_nUiMode = UI_SILENT;
  EXPECT_EQ(m_process.PreInstallTest(), RES_NO_RIGHTS);
  EXPECT_TRUE(SetupLogHas(
      "ERROR!:Cannot access registry HKLM\\Software\\BRENN Software\\TestSetup, error code: 0x00000005"));
  W32SetProcessIdentity(nullptr, 0);
  ExpectNoTestObjects();
}

TEST_F(PreTestsTest, KeysThatWereThereStay) {
  ASSERT_EQ(SetRegDword("SYSTEM\\CurrentControlSet\\Services\\TestService", "Start", 3), ERROR_SUCCESS);
  ASSERT_EQ(SetRegDword("Software\\BRENN Software\\TestSetup", "Mine", 1), ERROR_SUCCESS);
  EXPECT_EQ(m_process.PreInstallTest(), 0u);
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\TestService", "Start"), "3");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, "Software\\BRENN Software\\TestSetup", "Mine"), "1");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, "Software\\BRENN Software\\TestSetup", "regTest"), "<none>");
}

TEST_F(PreTestsTest, InstalledProductTestsItsFolders) {
  g_Setup.m_bAlreadyInstalled = true;
  g_Setup.m_nOperation = INST_OP_UNKNOWN;
  std::filesystem::create_directories(ProgramHost("DATA"));
  // The program folder is tested only when the program part is to be installed.
  g_PackageManager.m_PartSet.ClearAll();
  g_PackageManager.m_PartSet.SetBit(PART_RZB, true);
  EXPECT_EQ(m_process.PreInstallTest(), 0u);
  EXPECT_FALSE(std::filesystem::exists(ProgramHost("DATA/setuptest.tmp")));
  g_PackageManager.m_PartSet.SetAll();
  std::filesystem::remove_all(ProgramHost("DATA"));
  EXPECT_EQ(m_process.PreInstallTest(), RES_NO_RIGHTS);
  EXPECT_TRUE(SetupLogHas("ERROR!:Cannot write " + ProgramPath("DATA\\setuptest.tmp")));
}

TEST_F(PreTestsTest, PredecessorOutsideTheWizardEndsTheRun) {
  ASSERT_EQ(SetRegString("Software\\Brenn Software\\Tovak32", "Version", "3.2"), ERROR_SUCCESS);
  SetRegString("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tovak32", "UninstallString",
               "C:\\tovak32\\uninst.exe");
  g_Setup.m_nUiMode = UI_SILENT;
  EXPECT_EQ(m_process.PreInstallTest(), RES_CANNOT_UPDATE);
  EXPECT_TRUE(SetupLogHas("ERROR!:Old tovak! version installed"));
  EXPECT_FALSE(SetupLogHas("Executing:C:\\tovak32\\uninst.exe"));
}

TEST_F(PreTestsTest, AnotherFirmsEditionIsRefusedEvenWithoutOdbc) {
  ASSERT_EQ(SetRegString(kProductKey, "Product", "tovakpartneredition"), ERROR_SUCCESS);
  ASSERT_TRUE(W32SetModuleExport("odbc32.dll", nullptr, FALSE));
  g_Setup.m_nUiMode = UI_WIZARD;
  EXPECT_EQ(m_process.PreInstallTest(), RES_CANNOT_UPDATE);
  EXPECT_TRUE(SetupLogHas("WARNING!:ODBC32.dll not found"));
  std::string strTranscript = Transcript();
  EXPECT_NE(strTranscript.find("You don't have ODBC drivers installed"), std::string::npos);
  EXPECT_NE(strTranscript.find("made for another company"), std::string::npos);
}

TEST_F(PreTestsTest, OdbcWithoutItsFunctionsIsReported) {
  ASSERT_TRUE(W32SetModuleExport("odbc32.dll", "SQLAllocConnect", FALSE));
  EXPECT_EQ(m_process.PreInstallTest(), 0u);
  EXPECT_TRUE(SetupLogHas("WARNING!:ODBC functions failed"));
}

TEST_F(PreTestsTest, ServerEditionsAreRefused) {
  UseStepsMachine("Server");
  g_Setup.m_nUiMode = UI_SILENT;
  EXPECT_EQ(m_process.PreInstallTest(), RES_OS_UNSUPPORTED);
  ExpectNoTestObjects();
}

TEST_F(PreTestsTest, OtherAntivirusProgramsAreNamedInOneQuestion) {
  SetRegString("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{5A2F9D71-0C4B-4B86-9E15-7D3A61C2F048}",
               "UninstallString", "x");
  ASSERT_EQ(SetRegDword("SYSTEM\\CurrentControlSet\\Services\\BlGuard", "Start", 2), ERROR_SUCCESS);
  g_Setup.m_nUiMode = UI_WIZARD;
  struct Case {
    const char *pszScript;
    DWORD dwResult;
  } cases[] = {
      {"msgbox IDYES\nmsgbox IDYES\n", 0},
      {"msgbox IDNO\n", RES_USER_CANCEL},
      {"msgbox IDYES\nmsgbox IDNO\n", RES_USER_CANCEL},
  };
  for (const Case &c : cases) {
    std::filesystem::remove(m_strMachine + "/ui/transcript.txt");
    Script(c.pszScript);
    EXPECT_EQ(m_process.PreInstallTest(), c.dwResult) << c.pszScript;
    EXPECT_NE(Transcript().find("following programs:\\r\\nVirex Shield 7\\r\\nBrightline Resident Guard\\r\\n\\r\\n"
                                "Do you wish to continue?"),
              std::string::npos)
        << Transcript();
  }
  // Outside the wizard the questions are dropped and the run goes on.
  g_Setup.m_nUiMode = UI_SILENT;
  EXPECT_EQ(m_process.PreInstallTest(), 0u);
}

}  // namespace
