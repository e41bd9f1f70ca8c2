// The operation dispatch: the install and uninstall templates, the update, change and
// install-packages operations over steps that answer as a test tells them, and the final
// error of the modes without the wizard.
#include <map>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "foundation/context.h"
#include "foundation/results.h"
#include "foundation/setuplog.h"
#include "setupprocess.h"
#include "update/packagemanager.h"

namespace {

// A setup process whose steps record their calls and return what the test set (0 otherwise).
class ScriptedProcess : public SetupProcessPro {
public:
  std::vector<std::string> m_calls;
  std::map<std::string, DWORD> m_results;

  DWORD Step(const std::string &strName) {
    m_calls.push_back(strName);
    auto it = m_results.find(strName);
    return it == m_results.end() ? 0 : it->second;
  }
  DWORD AskInstall(int) override { return Step("AskInstall"); }
  DWORD DoInstall(int) override { return Step("DoInstall"); }
  DWORD AfterInstall(int) override { return Step("AfterInstall"); }
  // The finish page shows the run's result from the context's exit status.
  DWORD m_dwStatusAtFinish = 0;
  DWORD FinishInstall(int) override {
    m_dwStatusAtFinish = g_Setup.m_dwStatus;
    return Step("FinishInstall");
  }
  DWORD CleanupInstall(int) override { return Step("CleanupInstall"); }
  DWORD AskUninstall(int) override { return Step("AskUninstall"); }
  DWORD DoUninstall(int) override { return Step("DoUninstall"); }
  DWORD AfterUninstall(int) override { return Step("AfterUninstall"); }
  DWORD FinishUninstall(int) override {
    m_dwStatusAtFinish = g_Setup.m_dwStatus;
    return Step("FinishUninstall");
  }
  DWORD CleanupUninstall(int) override { return Step("CleanupUninstall"); }
  DWORD InstallPackages() override { return Step("InstallPackages"); }
  // The download step of an update, and what it leaves behind.
  bool m_bDownloadDoesSomething = false;
  DWORD Do(int nOperation) override {
    if (nOperation == INST_OP_UPDATE_GET_PACKAGES) {
      DWORD dw = Step("Do(7)");
      if (m_bDownloadDoesSomething) g_Setup.m_bSomethingDone = true;
      return dw;
    }
    return SetupProcessPro::Do(nOperation);
  }
};

using Calls = std::vector<std::string>;

class DispatchTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_SetupLog.Release();
    g_SetupLog.Start();
    g_Setup.m_nUiMode = UI_WIZARD;
    g_Setup.m_bSomethingDone = false;
    g_Setup.m_dwStatus = 0;
    g_PackageManager.m_PartSet.SetAll();
  }
  void TearDown() override {
    SetUp();
    g_SetupLog.Release();
  }
  static int ErrorsShown() {
    int n = 0;
    for (size_t i = 0; i < g_SetupLog.GetCount(); ++i) n += g_SetupLog.GetEntry(i).m_strText.rfind("Err:", 0) == 0;
    return n;
  }
};

TEST_F(DispatchTest, TheInstallTemplateStopsAtTheFirstErrorButAlwaysFinishes) {
  const struct {
    std::map<std::string, DWORD> results;
    DWORD dwExpected;
    Calls calls;
  } cases[] = {
      {{}, 0, {"AskInstall", "DoInstall", "AfterInstall", "FinishInstall", "CleanupInstall"}},
      {{{"AskInstall", RES_USER_CANCEL}}, RES_USER_CANCEL, {"AskInstall", "FinishInstall", "CleanupInstall"}},
      {{{"DoInstall", RES_BROKEN_PACKAGE}, {"FinishInstall", 5}},
       RES_BROKEN_PACKAGE,
       {"AskInstall", "DoInstall", "FinishInstall", "CleanupInstall"}},
      {{{"AfterInstall", 87}}, 87, {"AskInstall", "DoInstall", "AfterInstall", "FinishInstall", "CleanupInstall"}},
      // A setup program that replaced itself keeps that result: the new one must run next.
      {{{"DoInstall", RES_NEW_SETUP}}, RES_NEW_SETUP, {"AskInstall", "DoInstall", "FinishInstall", "CleanupInstall"}},
      // A result that is no error goes on.
      {{{"AskInstall", RES_DIR_NOT_EMPTY}}, 0,
       {"AskInstall", "DoInstall", "AfterInstall", "FinishInstall", "CleanupInstall"}},
  };
  for (const auto &c : cases) {
    ScriptedProcess process;
    process.m_results = c.results;
    g_Setup.m_dwStatus = 0;
    EXPECT_EQ(process.Do(INST_OP_INSTALL), c.dwExpected);
    EXPECT_EQ(process.m_calls, c.calls);
    // A failure is the exit status when the finish page shows, never a success.
    EXPECT_EQ(process.m_dwStatusAtFinish, IsError(c.dwExpected) ? c.dwExpected : 0u) << c.dwExpected;
  }
}

TEST_F(DispatchTest, TheUninstallTemplate) {
  ScriptedProcess process;
  process.m_results = {{"DoUninstall", RES_FILES_LOCKED}};
  EXPECT_EQ(process.Do(INST_OP_UNINSTALL), RES_FILES_LOCKED);
  EXPECT_EQ(process.m_calls, (Calls{"AskUninstall", "DoUninstall", "FinishUninstall", "CleanupUninstall"}));
  EXPECT_EQ(process.m_dwStatusAtFinish, (DWORD)RES_FILES_LOCKED);
  EXPECT_TRUE(g_Setup.m_bSomethingDone);

  g_Setup.m_bSomethingDone = false;
  ScriptedProcess declined;
  declined.m_results = {{"AskUninstall", RES_USER_CANCEL}};
  EXPECT_EQ(declined.Do(INST_OP_UNINSTALL), RES_USER_CANCEL);
  EXPECT_EQ(declined.m_calls, (Calls{"AskUninstall", "FinishUninstall", "CleanupUninstall"}));
  EXPECT_FALSE(g_Setup.m_bSomethingDone);
}

TEST_F(DispatchTest, RepairIsTheInstallationSequenceAlone) {
  ScriptedProcess process;
  EXPECT_EQ(process.Do(INST_OP_REPAIR), 0u);
  EXPECT_EQ(process.m_calls, Calls{"DoInstall"});
}

TEST_F(DispatchTest, UpdateDownloadsThenInstalls) {
  const struct {
    int nUiMode;
    DWORD dwDownload;
    bool bDoesSomething;
    DWORD dwInstall;
    DWORD dwExpected;
    Calls calls;
    int nErrorsShown;
    const char *pszLogged;  // a line the run must log, or null
  } cases[] = {
      // After a download that did something the packages are installed: that needs the product
      // information, which the storage folder of these runs does not hold, so nothing is
      // installed and the error is shown once, at the end.
      {UI_SILENT, 0, true, 0, RES_BROKEN_PACKAGE, {"Do(7)"}, 1, "Error processing packages. 0x20000011"},
      {UI_PROGRESS, 0, true, RES_FILES_LOCKED, RES_BROKEN_PACKAGE, {"Do(7)"}, 1,
       "Error processing packages. 0x20000011"},
      {UI_SILENT, 0, false, 0, 0, {"Do(7)"}, 0, nullptr},
      {UI_SILENT, RES_NEW_SETUP, false, 0, RES_NEW_SETUP, {"Do(7)"}, 0, nullptr},
      // A failed download is the final error outside the wizard, and is shown there once.
      {UI_SILENT, RES_SERVER_DOWN, false, 0, RES_SERVER_DOWN, {"Do(7)"}, 1, nullptr},
      {UI_WIZARD, RES_SERVER_DOWN, false, 0, RES_SERVER_DOWN, {"Do(7)"}, 0, nullptr},
  };
  for (const auto &c : cases) {
    SetUp();
    g_Setup.m_nUiMode = c.nUiMode;
    ScriptedProcess process;
    process.m_results = {{"Do(7)", c.dwDownload}, {"InstallPackages", c.dwInstall}};
    process.m_bDownloadDoesSomething = c.bDoesSomething;
    SCOPED_TRACE(testing::Message() << "download " << c.dwDownload << ", did something " << c.bDoesSomething
                                    << ", mode " << c.nUiMode);
    EXPECT_EQ(process.Do(INST_OP_UPDATE), c.dwExpected);
    EXPECT_EQ(process.m_calls, c.calls);
    EXPECT_EQ(ErrorsShown(), c.nErrorsShown);
    if (c.pszLogged) {
      EXPECT_TRUE(SetupLogHas(c.pszLogged));
    }
  }
}

TEST_F(DispatchTest, InstallingPackagesTakesEveryPartWhenNoneIsSet) {
  g_PackageManager.m_PartSet.ClearAll();
  ScriptedProcess process;
  EXPECT_EQ(process.Do(INST_OP_UPDATE_INSTALL_PACKAGES), RES_BROKEN_PACKAGE);
  for (int i = 0; i < PART_COUNT; ++i) EXPECT_FALSE(g_PackageManager.m_PartSet.IsBitClear(i)) << i;
  EXPECT_TRUE(SetupLogHas("Entering:UpdateInstallPackages"));
  EXPECT_TRUE(process.m_calls.empty());  // nothing installed without the information
}

TEST_F(DispatchTest, StepsThatAreNotBuiltEndWithAnErrorNeverWithSuccess) {
  SetupProcessPro process;
  // (The uninstallation is built; its sequence always ends with 0.)
  for (int nOperation : {INST_OP_INSTALL, INST_OP_REPAIR, INST_OP_CHANGE,
                         INST_OP_UPDATE_GET_PACKAGES, INST_OP_UPDATE, INST_OP_CHECK_UPDATE}) {
    g_Setup.m_bSomethingDone = false;
    DWORD dwResult = process.Do(nOperation);
    EXPECT_TRUE(IsError(dwResult)) << GetOperationName(nOperation) << " " << dwResult;
  }
  EXPECT_EQ(process.Do(INST_OP_PROXYDLG), RES_BAD_OPERATION);
}

TEST_F(DispatchTest, WhichRunsSaveTheirSettings) {
  const struct {
    int nOperation;
    DWORD dwResult;
    bool bSaves;
  } cases[] = {
      {INST_OP_UPDATE_GET_PACKAGES, 0, true},
      // The download run that updated the setup program keeps its settings for the rerun.
      {INST_OP_UPDATE_GET_PACKAGES, RES_NEW_SETUP, true},
      {INST_OP_UPDATE, RES_NEW_SETUP, true},
      // An installation that only updated the setup program installed nothing.
      {INST_OP_INSTALL, RES_NEW_SETUP, false},
      {INST_OP_INSTALL, 0, true},
      {INST_OP_INSTALL, RES_RESTART_PENDING, false},
      {INST_OP_UPDATE_INSTALL_PACKAGES, RES_BROKEN_PACKAGE, false},
      {INST_OP_UNINSTALL, 0, false},
      {INST_OP_STOP_STAT, 0, false},
      {INST_OP_PROXYDLG, 0, true},
  };
  for (const auto &c : cases)
    EXPECT_EQ(SavesSettingsAtEnd(c.nOperation, c.dwResult), c.bSaves) << GetOperationName(c.nOperation) << " " << c.dwResult;
}

}  // namespace
