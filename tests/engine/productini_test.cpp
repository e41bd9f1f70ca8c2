// The product's configuration file: its defaults at installation and update, and the
// administrator's sections copied into it and into setup.ini.
#include <filesystem>

#include "setupprocess.h"
#include "steps_fixture.h"

namespace {

class ProductIniTest : public StepsTest {
protected:
  void SetUp() override {
    StepsTest::SetUp();
    if (IsSkipped()) return;
    std::filesystem::create_directories(ProgramHost("DATA"));
    std::filesystem::create_directories(ProgramHost("Setup/admin"));
    g_Setup.m_wLanguage = 1033;
  }
  void WriteAdminIni(const std::string &strText) { WriteHost(ProgramHost("Setup/admin/admin.ini"), strText); }
  void WriteProductIni(const std::string &strText) { WriteHost(ProgramHost("DATA/tovak4.ini"), strText); }
  static std::string ProductKey(const char *pszSection, const char *pszKey) {
    return Profile(ProgramPath("DATA\\tovak4.ini"), pszSection, pszKey);
  }
  static std::string SetupKey(const char *pszKey) { return Profile(ProgramPath("Setup\\setup.ini"), "Common", pszKey); }

  SetupProcessPro m_process;
};

TEST_F(ProductIniTest, InstallationWritesTheDefaultsInOrder) {
  g_Setup.m_nOperation = INST_OP_INSTALL;
  g_Setup.m_strRegisteredOwner = "Jan Novak";
  EXPECT_EQ(m_process.WriteProductIni(), 0u);
  std::string strText = ReadHost(ProgramHost("DATA/tovak4.ini"));
  EXPECT_EQ(strText.find("[Languages]\r\n0405=Czech\r\n0407=German\r\n"), 0u) << strText;
  EXPECT_EQ(ProductKey("Languages", "Engine"), "1033");
  EXPECT_EQ(ProductKey("Common", "ApprovedPerson"), "Jan Novak");
  EXPECT_EQ(ProductKey("Server", "ManageEngines30"), "<none>");  // written by updates only
  EXPECT_EQ(ProductKey("UserInterface", "SplashTestMemory"), "1");
  EXPECT_EQ(ProductKey("UserInterface", "UpdateLink"), "/i_idt_112.html");
  // The per-language keys follow the splash key, Czech first with addresses of its own.
  size_t nSplash = strText.find("SplashTestMemory"), nCzech = strText.find("HomePage0405");
  size_t nEnglish = strText.find("HomePage0409"), nLast = strText.find("Support0411");
  EXPECT_LT(nSplash, nCzech);
  EXPECT_LT(nCzech, nEnglish);
  EXPECT_LT(nLast, strText.find("UpdateLink"));
  EXPECT_NE(ProductKey("UserInterface", "HomePage0405"), ProductKey("UserInterface", "HomePage0409"));
  EXPECT_EQ(ProductKey("UserInterface", "HomePage0407"), ProductKey("UserInterface", "HomePage0409"));
}

TEST_F(ProductIniTest, DefaultsReplaceTheFileOnlyWithoutAdministrator) {
  struct Case {
    bool bAdminIni;
    int nOperation;
    const char *pszExpected;
  } cases[] = {
      {false, INST_OP_INSTALL, "0"},  // the installation's defaults replace the user's setting
      {true, INST_OP_INSTALL, "1"},   // the administrator's setting stays
      {false, INST_OP_REPAIR, "1"},   // a repair keeps the user's settings
  };
  for (const Case &c : cases) {
    std::filesystem::remove(ProgramHost("Setup/admin/admin.ini"));
    if (c.bAdminIni) WriteAdminIni("[UserInterface.ini]\r\nEnableSkins=1\r\n");
    WriteProductIni("[UserInterface]\r\nEnableSkins=1\r\n");
    g_Setup.m_nOperation = c.nOperation;
    m_process.SetupProcessWin32::ApplyAdminIni();
    m_process.WriteProductIni();
    EXPECT_EQ(ProductKey("UserInterface", "EnableSkins"), c.pszExpected) << c.bAdminIni << " " << c.nOperation;
  }
}

TEST_F(ProductIniTest, UpdateMovesTheSplashSettingAndKeepsTheUsersSettings) {
  WriteProductIni("[Common]\r\nEnterprise=1\r\nApprovedPerson=Someone\r\n[Languages]\r\nEngine=1029\r\n"
                  "[Communication]\r\nProblemEmail=old@example\r\n[UserInterface]\r\nShowSplash=0\r\n");
  g_Setup.m_nOperation = INST_OP_UPDATE_INSTALL_PACKAGES;
  EXPECT_EQ(m_process.UpdateProductIni(), 0u);
  EXPECT_EQ(ProductKey("UserInterface", "SplashTestMemory"), "0");
  EXPECT_EQ(ProductKey("UserInterface", "ShowSplash"), "<none>");
  EXPECT_EQ(ProductKey("Common", "Enterprise"), "1");
  EXPECT_EQ(ProductKey("Common", "ApprovedPerson"), "Someone");  // not written by updates
  EXPECT_EQ(ProductKey("Languages", "Engine"), "1033");           // always the run's language
  EXPECT_NE(ProductKey("Communication", "ProblemEmail"), "old@example");
  EXPECT_EQ(ProductKey("Server", "ManageEngines30"), "1");

  // A splash key already present stays; "ShowSplash" goes in any case.
  WriteProductIni("[UserInterface]\r\nShowSplash=0\r\nSplashTestMemory=1\r\n");
  m_process.UpdateProductIni();
  EXPECT_EQ(ProductKey("UserInterface", "SplashTestMemory"), "1");
  EXPECT_EQ(ProductKey("UserInterface", "ShowSplash"), "<none>");
}

TEST_F(ProductIniTest, AdministratorsSectionsGoWhereTheirNamesSay) {
  WriteAdminIni(
      "[Admin]\r\nPath=X\r\n"
      "[Languages.ini]\r\nEngine=1031\r\nExtra=1\r\n"
      "[UserInterface.ini]\r\nBitmaps=mine\r\n"
      "[Common.setupini]\r\nSpeed=64\r\nNetPwd=b?c2VjcmV0\r\n"
      "[Proxy.setupini]\r\nNetIP=1.2.3.4\r\n"
      "[Server.ini.upd]\r\nStoreEvents=7\r\n");
  struct Case {
    bool bInstalled;
    const char *pszExtra, *pszBitmaps, *pszSpeed, *pszStoreEvents;
  } cases[] = {
      // A first installation takes "X.ini" and also "X.ini.upd" (its name holds ".ini").
      {false, "1", "mine", "64", "7"},
      // An installed product takes only the sections meant for an update.
      {true, "<none>", "<none>", "<none>", "7"},
  };
  for (const Case &c : cases) {
    std::filesystem::remove(ProgramHost("DATA/tovak4.ini"));
    std::filesystem::remove(ProgramHost("Setup/setup.ini"));
    g_Setup.m_bAlreadyInstalled = c.bInstalled;
    EXPECT_EQ(m_process.SetupProcessWin32::ApplyAdminIni(), 0u);
    EXPECT_EQ(ProductKey("Languages", "Extra"), c.pszExtra) << c.bInstalled;
    EXPECT_EQ(ProductKey("UserInterface", "Bitmaps"), c.pszBitmaps);
    EXPECT_EQ(ProductKey("Server", "StoreEvents"), c.pszStoreEvents);
    EXPECT_EQ(SetupKey("Speed"), c.pszSpeed);
    EXPECT_EQ(ProductKey("Admin", "Path"), "<none>");
    EXPECT_EQ(SetupKey("NetIP"), "<none>");  // only "Common" goes to setup.ini
    // The proxy password never reaches setup.ini in the administrator's form.
    EXPECT_EQ(ReadHost(ProgramHost("Setup/setup.ini")).find("c2VjcmV0"), std::string::npos);
  }
  // "Engine" ends up as the run's language whatever the administrator copied.
  g_Setup.m_bAlreadyInstalled = false;
  m_process.SetupProcessWin32::ApplyAdminIni();
  m_process.WriteProductIni();
  EXPECT_EQ(ProductKey("Languages", "Engine"), "1033");
}

TEST_F(ProductIniTest, NothingWithoutAdministratorsFile) {
  EXPECT_EQ(m_process.SetupProcessWin32::ApplyAdminIni(), 0u);
  EXPECT_FALSE(std::filesystem::exists(ProgramHost("DATA/tovak4.ini")));
}

}  // namespace
