// The wizard's page framework: templates in the UI language, the common procedure's buttons,
// titles and version menu, the message boxes' kind filter and the quit question.
#include "wizard_fixture.h"

#include "wizard/controls.h"

namespace {

using WizardFrameworkTest = WizardTest;

TEST_F(WizardFrameworkTest, KindFilterByUiMode) {
  // Kind 0 always shows, kind 1 (errors, the quit question) all but the very silent mode,
  // kind 2 (questions, notices) the wizard only; a dropped box answers 0.
  const bool shown[3][4] = {{true, true, true, true}, {true, true, true, false}, {true, false, false, false}};
  for (int nKind = 0; nKind < 3; ++nKind) {
    for (int nMode = 0; nMode < 4; ++nMode) {
      g_Setup.m_nUiMode = nMode;
      size_t nBefore = TranscriptLines("msgbox").size();
      std::string strText = "kind " + std::to_string(nKind) + " mode " + std::to_string(nMode);
      int nAnswer = dlgMessageBox(strText.c_str(), "Caption", MB_YESNO | MB_ICONQUESTION, nKind, nullptr);
      bool bShown = TranscriptLines("msgbox").size() > nBefore;
      EXPECT_EQ(bShown, shown[nKind][nMode]) << strText;
      EXPECT_EQ(nAnswer, shown[nKind][nMode] ? IDYES : 0) << strText;
    }
  }
}

TEST_F(WizardFrameworkTest, OnlyTheStopIconGoesToTheErrorDialog) {
  // An exclamation mark (0x30) holds the stop icon's bit (0x10): it stays a plain box, with its
  // line breaks made CR LF and no details added.
  dlgMessageBox("Cannot connect.\nTry again.", "Proxy", MB_OK | MB_ICONEXCLAMATION, MSGBOX_QUESTION, "details");
  EXPECT_TRUE(TranscriptHas("msgbox", {"text=\"Cannot connect.\\r\\nTry again.\"", "MB_ICONWARNING"}));
  // The stop icon shows the heading and the details in the error dialog.
  dlgMessageBox("Failed.\nReally.", "Error", MB_OK | MB_ICONHAND, MSGBOX_ERROR, "line 1\nline 2");
  bool bErrorDialog = !TranscriptLines("dialog").empty() && TranscriptHas("dialog", {"template=271"});
  bool bStandIn = TranscriptHas("msgbox", {"Failed.\\r\\nReally.", "line 1\\r\\nline 2", "MB_ICONERROR"});
  EXPECT_TRUE(bErrorDialog || bStandIn);
}

TEST_F(WizardFrameworkTest, MissingTemplateIsAnErrorNotNext) {
  TestPage page;
  EXPECT_EQ(RunTestPage(4242, page), -1);
  EXPECT_TRUE(TranscriptLines("dialog").empty());
  EXPECT_TRUE(SetupLogHas("dialog 4242 missing in language 0409 (1814)"));
  // A template of another language only: not taken for the UI language.
  EXPECT_EQ(RunTestPage(IDD_TEST_GERMAN_ONLY, page), -1);
  // A page runner counts a page it cannot show as cancelled.
  int nResult = IDC_NEXT;
  dlgRunPage(4242, TestPageProc, &nResult);
  EXPECT_EQ(nResult, IDCANCEL);
  // The neutral German template serves German (Germany).
  page.turn = [](HWND hwnd) { W32UiRun(hwnd, "click 5052"); };
  EXPECT_EQ(RunTestPage(IDD_TEST_GERMAN_ONLY, page, MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN)), IDC_NEXT);
}

TEST_F(WizardFrameworkTest, CommonInitialisation) {
  TestPage page;
  std::string strTitle, strNext, strCancel, strCaption;
  page.turn = [&](HWND hwnd) {
    strCaption = w32ui::Text(hwnd);
    strTitle = w32ui::Text(GetDlgItem(hwnd, IDC_PAGE_TITLE));
    strNext = w32ui::Text(GetDlgItem(hwnd, IDC_NEXT));
    strCancel = w32ui::Text(GetDlgItem(hwnd, IDCANCEL));
    EXPECT_NE(SendMessageA(hwnd, WM_GETICON, ICON_BIG, 0), 0);
    RECT rc;
    GetWindowRect(GetDlgItem(hwnd, IDC_BANNER), &rc);
    EXPECT_EQ(rc.right - rc.left, 84);  // the tall banner, 80 pixels and its border
    W32UiRun(hwnd, "click 5052");
  };
  EXPECT_EQ(RunTestPage(IDD_TEST_PAGE, page), IDC_NEXT);
  EXPECT_EQ(strCaption, "tovak! Antivirus Setup");
  EXPECT_EQ(strTitle, "Template title");
  EXPECT_EQ(strNext, "&Next >");
  EXPECT_EQ(strCancel, "&Cancel");

  // A next-page title replaces the title of the next page once.
  dlgSetPageTitle("tovak! Antivirus");
  EXPECT_EQ(RunTestPage(IDD_TEST_PAGE, page), IDC_NEXT);
  EXPECT_EQ(strTitle, "tovak! Antivirus");
  EXPECT_EQ(RunTestPage(IDD_TEST_PAGE, page), IDC_NEXT);
  EXPECT_EQ(strTitle, "Template title");
}

TEST_F(WizardFrameworkTest, OnlyClicksEndAPageOrAskToQuit) {
  TestPage page;
  page.turn = [](HWND hwnd) {
    // Focus and double-click notifications of the buttons change nothing.
    for (int nId : {IDC_NEXT, IDC_BACK, IDCANCEL, IDC_CLOSE_BUTTON})
      for (WORD wCode : {(WORD)BN_SETFOCUS, (WORD)BN_KILLFOCUS, (WORD)BN_DOUBLECLICKED})
        SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(nId, wCode), (LPARAM)GetDlgItem(hwnd, nId));
    EXPECT_TRUE(IsWindow(hwnd));
    W32UiRun(hwnd, "click 5051");
  };
  EXPECT_EQ(RunTestPage(IDD_TEST_PAGE, page), IDC_BACK);
  EXPECT_TRUE(TranscriptLines("msgbox").empty());
  EXPECT_EQ(g_Setup.m_dwStatus, 0u);
}

TEST_F(WizardFrameworkTest, CancelAsksAndNoKeepsThePage) {
  g_Setup.m_nOperation = INST_OP_INSTALL;
  Script("msgbox IDNO\nmsgbox IDYES\n");
  TestPage page;
  bool bOpenAfterNo = false;
  page.turn = [&](HWND hwnd) {
    W32UiRun(hwnd, "click IDCANCEL");
    bOpenAfterNo = IsWindow(hwnd) && g_Setup.m_dwStatus == 0;
    W32UiRun(hwnd, "click IDCANCEL");
  };
  EXPECT_EQ(RunTestPage(IDD_TEST_PAGE, page), IDCANCEL);
  EXPECT_TRUE(bOpenAfterNo);
  EXPECT_EQ(g_Setup.m_dwStatus, 1223u);
  EXPECT_FALSE(g_Setup.m_bCancelRequested);  // no progress window
  EXPECT_TRUE(TranscriptHas("msgbox", {"text=\"Do you really want to quit the installation?\"", "caption=\"Question\"",
                                       "MB_YESNO|MB_ICONQUESTION", "answer=IDNO"}));
}

TEST_F(WizardFrameworkTest, CancelAndCloseWithoutTheQuestion) {
  g_Setup.m_bConfirmQuit = false;
  TestPage page;
  page.turn = [](HWND hwnd) { W32UiRun(hwnd, "key escape"); };
  EXPECT_EQ(RunTestPage(IDD_TEST_PAGE, page), IDCANCEL);
  EXPECT_EQ(g_Setup.m_dwStatus, 1223u);
  EXPECT_FALSE(g_Setup.m_bCancelRequested);
  // The close box is Cancel as well.
  g_Setup.m_dwStatus = 0;
  page.turn = [](HWND hwnd) { W32UiRun(hwnd, "close"); };
  EXPECT_EQ(RunTestPage(IDD_TEST_PAGE, page), IDCANCEL);
  EXPECT_EQ(g_Setup.m_dwStatus, 1223u);
  // While the progress window is open, the Cancel of a page is also the run's cancel request.
  prgStart();
  EXPECT_EQ(RunTestPage(IDD_TEST_PAGE, page), IDCANCEL);
  EXPECT_EQ(prgCallback(PRG_EV_TEXT1, 0, nullptr), -1);
  prgEnd(true);

  // Close ends with 2 as well and leaves the exit status alone.
  g_Setup.m_dwStatus = 0;
  g_Setup.m_bConfirmQuit = true;
  Script("msgbox IDYES\n");
  page.turn = [](HWND hwnd) { W32UiRun(hwnd, "click 8"); };
  EXPECT_EQ(RunTestPage(IDD_TEST_PAGE, page), IDCANCEL);
  EXPECT_EQ(g_Setup.m_dwStatus, 0u);
  EXPECT_EQ(TranscriptLines("msgbox").size(), 1u);
}

TEST_F(WizardFrameworkTest, VersionMenuOverTheBannerOnly) {
  Script("menu none\nmenu none\n");
  TestPage page;
  page.turn = [](HWND hwnd) {
    RECT rc;
    GetWindowRect(GetDlgItem(hwnd, IDC_NEXT), &rc);
    W32UiSetCursor(rc.left + 2, rc.top + 2);
    SendMessageA(hwnd, WM_RBUTTONUP, 0, 0);
    GetWindowRect(GetDlgItem(hwnd, IDC_BANNER), &rc);
    W32UiSetCursor(rc.left + 10, rc.top + 10);
    W32UiRun(hwnd, "rclick 5000");
    W32UiRun(hwnd, "click 5052");
  };
  g_Setup.SetDldSrc(DLDSRC_INET);
  EXPECT_EQ(RunTestPage(IDD_TEST_PAGE, page), IDC_NEXT);
  std::vector<std::string> menus = TranscriptLines("menu");
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_NE(menus[0].find("items=\"inet|Latest version: 4.1.342|Installed version: <unknown>\""), std::string::npos)
      << menus[0];
}

TEST_F(WizardFrameworkTest, WindowsFreeTheirGdiObjectsOnce) {
  TestPage page;
  page.turn = [](HWND hwnd) {
    // The picture paints the banner, the title and the buttons.
    W32UiRun(hwnd, "png page.png");
    W32UiRun(hwnd, "click 5052");
  };
  setenv("W32_UI_PNG_DIR", m_strMachine.c_str(), 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(RunTestPage(IDD_TEST_PAGE, page), IDC_NEXT);
  unsetenv("W32_UI_PNG_DIR");
  EXPECT_EQ(LiveGdiObjects(), 0u);
  EXPECT_EQ(BadFrees(), 0u);
}

TEST_F(WizardFrameworkTest, CentringByTheClientSize) {
  TestPage page;
  page.turn = [](HWND hwnd) {
    dlgCenterWindow(hwnd);
    RECT rcClient, rcWindow;
    GetClientRect(hwnd, &rcClient);
    GetWindowRect(hwnd, &rcWindow);
    EXPECT_EQ(rcWindow.left, GetSystemMetrics(SM_CXSCREEN) / 2 - rcClient.right / 2);
    EXPECT_EQ(rcWindow.top, GetSystemMetrics(SM_CYSCREEN) / 2 - rcClient.bottom / 2);
    W32UiRun(hwnd, "click 5052");
  };
  EXPECT_EQ(RunTestPage(IDD_TEST_PAGE, page), IDC_NEXT);
}

}  // namespace
