// The maintenance page (its first choice, the Update item's text, its buttons), the
// maintenance loop choosing each operation, and the language choice.
#include "maint_fixture.h"
#include "res/ids_core.h"
#include "res/ids_maint.h"
#include "setupprocess.h"
#include "update/downloadmanager.h"
#include "update/partrecord.h"
#include "update/tables.h"
#include "wizard/pages.h"
#include "wizard/pagestate.h"

namespace {

class MaintenanceTest : public MaintTest {
protected:
  void SetUp() override {
    MaintTest::SetUp();
    g_nMaintenancePreselected = -1;
    g_Setup.m_MaintenanceOps.ClearAll();
    for (int nOp : {INST_OP_UNINSTALL, INST_OP_UPDATE, INST_OP_REPAIR, INST_OP_CHANGE})
      g_Setup.m_MaintenanceOps.SetBit(nOp, true);
    g_Setup.m_nOperation = INST_OP_UNKNOWN;
    g_Setup.m_nDldSrc = DLDSRC_INET;
  }
  void TearDown() override {
    ResetServerList();
    MaintTest::TearDown();
  }
  static std::string Selected(HWND hDlg) {
    HWND hList = GetDlgItem(hDlg, IDC_MAINT_LIST);
    LRESULT n = SendMessageA(hList, LB_GETCURSEL, 0, 0);
    if (n < 0) return "<none>";
    return ((const IconListItem *)SendMessageA(hList, LB_GETITEMDATA, (WPARAM)n, 0))->szCaption;
  }
  static std::string Version(int nType, int nVersion) {
    char sz[64];
    FormatPartVersion(nType, nVersion, sz, sizeof sz);
    return sz;
  }
  SetupProcessPro m_process;
};

TEST_F(MaintenanceTest, TheFirstChoiceFollowsTheInstalledBuild) {
  struct Case {
    int nInstalled;
    bool bUninstallOnly;
    const char *pszFirst;
  } cases[] = {
      {SETUP_BUILD, false, "Change"},
      {SETUP_BUILD - 1, false, "Update"},
      {SETUP_BUILD + 1, true, "Uninstall"},
  };
  for (const Case &c : cases) {
    g_nMaintenancePreselected = -1;
    g_Setup.m_nOldSetupVersion = c.nInstalled;
    if (c.bUninstallOnly) g_Setup.m_MaintenanceOps.ClearAll();  // none offered: Uninstall alone
    std::string strFirst, strItems;
    On(IDD_MAINTENANCE, [&](HWND hDlg) {
      strFirst = Selected(hDlg);
      strItems = std::to_string(SendDlgItemMessageA(hDlg, IDC_MAINT_LIST, LB_GETCOUNT, 0, 0));
      Do(hDlg, "click 5052");
    });
    int nPage = PAGE_NEXT;
    dlgMaintenance(&nPage);
    EXPECT_EQ(nPage, PAGE_NEXT);
    EXPECT_EQ(strFirst, c.pszFirst) << c.nInstalled;
    EXPECT_EQ(strItems, c.bUninstallOnly ? "1" : "4");
  }
}

TEST_F(MaintenanceTest, TheUpdateItemTellsTheVersionsAndOnlyItOffersTheCheck) {
  g_Setup.m_nOldSetupVersion = SETUP_BUILD - 1;
  g_PartRzb.m_nInstalledVersion = 7;
  g_PartNews.m_nInstalledVersion = 3;
  g_PartNews.m_nLatestVersion = -1;
  g_PartProgram.m_nLatestVersion = -1;  // the product information's date is then not known
  std::string strText;
  bool bCheckWithUpdate = false, bCheckWithRepair = true, bProxy = false;
  On(IDD_MAINTENANCE, [&](HWND hDlg) {
    strText = ItemText(hDlg, IDC_MAINT_INFO);
    bCheckWithUpdate = Visible(hDlg, IDC_MAINT_CHECK);
    bProxy = Visible(hDlg, IDC_MAINT_PROXY);
    Do(hDlg, "pick 5115 #3");  // Repair
    bCheckWithRepair = Visible(hDlg, IDC_MAINT_CHECK);
    EXPECT_EQ(ItemText(hDlg, IDC_MAINT_INFO), "Repair all installed components");
    Do(hDlg, "click 5052");
  });
  int nPage = PAGE_NEXT;
  dlgMaintenance(&nPage);
  EXPECT_EQ(g_Setup.m_nOperation, INST_OP_REPAIR);
  std::string strExpected = "Installed versions:\r\n - program: " + Version(PART_PROGRAM, SETUP_BUILD - 1) +
                            "\r\n - rzb: " + Version(PART_RZB, 7) + "\r\n - news: " + Version(PART_NEWS, 3) +
                            "\r\n - setup: " + Version(PART_SETUP, SETUP_BUILD - 1) + "\r\n\r\nLatest versions:\r\n" +
                            " - program: <unknown>\r\n - rzb: " + Version(PART_RZB, g_PartRzb.m_nLatestVersion) +
                            "\r\n - news: <unknown>\r\n - setup: " +
                            Version(PART_SETUP, g_PartSetup.m_nLatestVersion) + "\r\n\r\nPublished: <unknown>";
  EXPECT_EQ(strText, strExpected);
  EXPECT_TRUE(bCheckWithUpdate);
  EXPECT_FALSE(bCheckWithRepair);
  EXPECT_TRUE(bProxy);
  // The page opens again on the user's last choice.
  std::string strFirst;
  On(IDD_MAINTENANCE, [&](HWND hDlg) {
    strFirst = Selected(hDlg);
    Do(hDlg, "click 5052");
  });
  dlgMaintenance(&nPage);
  EXPECT_EQ(strFirst, "Repair");

  // From a self-extracting folder the proxy settings are not offered, and the page tells the
  // folder's latest versions.
  UseFolderSource(Release(SETUP_BUILD));
  g_PartRzb.m_nLatestVersion = -1;
  On(IDD_MAINTENANCE, [&](HWND hDlg) {
    bProxy = Visible(hDlg, IDC_MAINT_PROXY);
    Do(hDlg, "pick 5115 #2");  // Update
    strText = ItemText(hDlg, IDC_MAINT_INFO);
    Do(hDlg, "click 5052");
  });
  EXPECT_TRUE(m_process.RunMaintenanceDialog());
  EXPECT_FALSE(bProxy);
  EXPECT_NE(g_PartRzb.m_nLatestVersion, -1);
  EXPECT_NE(strText.find(" - rzb: " + Version(PART_RZB, g_PartRzb.m_nLatestVersion)), std::string::npos) << strText;
}

TEST_F(MaintenanceTest, TheLoopRunsTheChosenOperationAfterTheProxyPageAndTheCheck) {
  // The entries in their order: Change, Uninstall, Update, Repair.
  const int kOperations[] = {INST_OP_CHANGE, INST_OP_UNINSTALL, INST_OP_UPDATE, INST_OP_REPAIR};
  for (int i = 0; i < 4; ++i) {
    On(IDD_MAINTENANCE, [&](HWND hDlg) { Do(hDlg, "pick 5115 #" + std::to_string(i) + "; click 5052"); });
    EXPECT_TRUE(m_process.RunMaintenanceDialog()) << i;
    EXPECT_EQ(g_Setup.m_nOperation, kOperations[i]) << i;
  }

  // The proxy settings (their button reads "OK") and the check for updates lead back to the
  // page; Cancel, answered Yes, ends the loop without an operation.
  m_shown.clear();
  std::string strConfirm;
  On(IDD_MAINTENANCE, [&](HWND hDlg) { Do(hDlg, "pick 5115 #2; click 5098"); });  // Update
  On(IDD_PROXY, [&](HWND hDlg) {
    strConfirm = ItemText(hDlg, IDC_NEXT);
    Do(hDlg, "check 5029; click 5052");
  });
  On(IDD_MAINTENANCE, [&](HWND hDlg) { Do(hDlg, "click 5099"); });
  std::string strSecond;
  On(IDD_MAINTENANCE, [&](HWND hDlg) {
    strSecond = Selected(hDlg);
    Do(hDlg, "click 2");
  });
  EXPECT_FALSE(m_process.RunMaintenanceDialog());
  EXPECT_EQ(g_Setup.m_nOperation, INST_OP_UNKNOWN);
  EXPECT_EQ(strConfirm, "OK");
  EXPECT_EQ(strSecond, "Update");
  std::vector<UINT> dialogs;
  for (const auto &shown : m_shown)
    if (shown.first == IDD_MAINTENANCE || shown.first == IDD_PROXY) dialogs.push_back(shown.first);
  EXPECT_EQ(dialogs, (std::vector<UINT>{IDD_MAINTENANCE, IDD_PROXY, IDD_MAINTENANCE, IDD_MAINTENANCE}));
  int nKind = -2;
  g_DownloadManager.m_Client.GetProxy(&nKind, nullptr, nullptr);
  EXPECT_EQ(nKind, NETACC_DIRECT);
  EXPECT_TRUE(g_Setup.m_bConfirmQuit) << "the quit question is back after the proxy page";
}

class LanguageTest : public MaintTest {};

TEST_F(LanguageTest, TheChosenLanguageIsTheNextPagesLanguage) {
  LANGID wLanguage = 1031;
  std::string strFirst;
  On(IDD_LANGUAGE, [&](HWND hDlg) {
    LRESULT n = SendDlgItemMessageA(hDlg, IDC_LANGUAGE_LIST, LB_GETCURSEL, 0, 0);
    char sz[64] = "";
    SendDlgItemMessageA(hDlg, IDC_LANGUAGE_LIST, LB_GETTEXT, (WPARAM)n, (LPARAM)sz);
    strFirst = sz;
    EXPECT_EQ(SendDlgItemMessageA(hDlg, IDC_LANGUAGE_LIST, LB_GETCOUNT, 0, 0), 10);
    Do(hDlg, "pick 2020 Japanese; click IDOK");
  });
  int nResult = 0;
  dlgChooseLanguage(&nResult, &wLanguage);
  EXPECT_EQ(nResult, IDOK);
  EXPECT_EQ(strFirst, "German");
  EXPECT_EQ(wLanguage, 1041);

  // The language page of an installation changes the run's language: the next window is
  // Japanese.
  g_Setup.m_wLanguage = 1033;
  On(IDD_LANGUAGE, [&](HWND hDlg) { Do(hDlg, "pick 2020 Japanese; click IDOK"); });
  On(IDD_PROXY, [&](HWND hDlg) { Do(hDlg, "click 2"); });
  dlgLanguage(&nResult);
  EXPECT_EQ(g_Setup.m_wLanguage, 1041);
  int nPage = PAGE_NEXT;
  g_Setup.m_nOperation = INST_OP_PROXYDLG;
  dlgProxySettings(&nPage, 1);
  ASSERT_FALSE(m_shown.empty());
  EXPECT_EQ(m_shown.back(), std::make_pair((UINT)IDD_PROXY, (LANGID)0x0411));
}

TEST_F(LanguageTest, WithOnlyEnglishToInstallTheChoiceClosesByItself) {
  g_Setup.SetDldSrc(DLDSRC_SFX);
  for (int i = 0; i < COMPONENT_COUNT; ++i)
    g_PackageManager.m_SfxMissing.SetBit(i, ComponentTable[i].m_wLanguage != 1033);
  LANGID wLanguage = 1031;
  int nResult = 0;
  dlgChooseLanguage(&nResult, &wLanguage);
  EXPECT_EQ(nResult, IDOK);
  EXPECT_EQ(wLanguage, 1033);
}

}  // namespace
