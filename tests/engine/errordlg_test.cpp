// The error dialog: an error with its reasons, the layout that grows with the heading, the
// viewer opened from it, and closing it with Escape while the progress window is open.
#include "errorhooks.h"
#include "foundation/errorsink.h"
#include "foundation/results.h"
#include "maint_fixture.h"
#include "res/ids_core.h"
#include "res/ids_maint.h"

namespace {

// Drives the program's real error dialog. Each test registers a handler for a dialog template with
// On before it makes the call that opens the dialog; the handler reads the controls into locals
// captured by reference and must also close the dialog, since the opening call waits for that. The
// expectations follow that call, when the dialog is gone and only the captured values remain.
class ErrorDialogTest : public MaintTest {
protected:
  // Errors reach the wizard's message box, as in the program.
  void SetUp() override {
    MaintTest::SetUp();
    // Taken after the base SetUp and before the install, so TearDown can put back exactly the
    // hooks the base fixture left.
    m_savedHooks = GetErrorSinkHooks();
    InstallErrorHooks();
  }
  void TearDown() override {
    SetErrorSinkHooks(&m_savedHooks);
    MaintTest::TearDown();
  }
  ErrorSinkHooks m_savedHooks;

  static RECT ClientRectOf(HWND hDlg, int nId) {
    RECT rc;
    GetWindowRect(GetDlgItem(hDlg, nId), &rc);
    // A RECT is passed as two points, from screen to client coordinates, so that controls of two
    // dialogs compare wherever each window stands.
    MapWindowPoints(nullptr, hDlg, (POINT *)&rc, 2);
    return rc;
  }
  struct Layout {
    RECT heading, details, ok, log;
    // Size of the whole window, frame included, while the rectangles are in client coordinates:
    // compare differences, not absolute values.
    int nWidth = 0, nHeight = 0;
  };
  static Layout LayoutOf(HWND hDlg) {
    Layout l;
    l.heading = ClientRectOf(hDlg, IDC_ERROR_HEADING);
    l.details = ClientRectOf(hDlg, IDC_ERROR_DETAILS);
    l.ok = ClientRectOf(hDlg, IDOK);
    l.log = ClientRectOf(hDlg, IDC_VIEW_LOG);
    RECT rc;
    GetWindowRect(hDlg, &rc);
    l.nWidth = rc.right - rc.left;
    l.nHeight = rc.bottom - rc.top;
    return l;
  }
};

TEST_F(ErrorDialogTest, AnErrorShowsItsReasonsAndTheLogOwnedByTheDialog) {
  std::string strCaption, strHeading, strDetails;
  bool bLogEnabled = false, bErrorDisabledUnderViewer = false;
  On(IDD_ERROR, [&](HWND hDlg) {
    strCaption = w32ui::Text(hDlg);
    strHeading = ItemText(hDlg, IDC_ERROR_HEADING);
    strDetails = ItemText(hDlg, IDC_ERROR_DETAILS);
    bLogEnabled = Enabled(hDlg, IDC_VIEW_LOG);
    // Registered before the click that opens the viewer. hDlg is captured by value because it is a
    // parameter of the outer handler.
    On(IDD_SETUP_LOG, [&, hDlg](HWND hViewer) {
      bErrorDisabledUnderViewer = !IsWindowEnabled(hDlg) && GetWindow(hViewer, GW_OWNER) == hDlg;
      Do(hViewer, "key escape");
    });
    Do(hDlg, "click 5112; click IDOK");
  });
  ShowError(0x20000004, false);  // the server is down, with its reasons
  EXPECT_EQ(strCaption, "Error (20000004)");
  EXPECT_EQ(strHeading.compare(0, 7, "Server "), 0) << strHeading;
  EXPECT_NE(strDetails.find("your HTTP proxy settings are incorrect"), std::string::npos) << strDetails;
  EXPECT_NE(strDetails.find("\r\n"), std::string::npos) << "line breaks as the edit control shows them";
  EXPECT_TRUE(bLogEnabled);
  EXPECT_TRUE(bErrorDisabledUnderViewer);
}

TEST_F(ErrorDialogTest, ALongHeadingMovesTheDetailsTheButtonsAndTheBottomDown) {
  Layout shortOne, longOne;
  // Starts true so that the check for a disabled button fails if the handler never runs.
  bool bLogEnabled = true;
  g_SetupLog.Release();  // an empty log: nothing to view
  On(IDD_ERROR, [&](HWND hDlg) {
    shortOne = LayoutOf(hDlg);
    bLogEnabled = Enabled(hDlg, IDC_VIEW_LOG);
    Do(hDlg, "click IDOK");
  });
  int nResult = 0;
  dlgError(&nResult, "Error", "Short", "Details");
  EXPECT_EQ(nResult, IDOK);
  EXPECT_FALSE(bLogEnabled);

  std::string strLong;
  for (int i = 0; i < 12; ++i) strLong += "A heading that needs several lines of the dialog's width. ";
  On(IDD_ERROR, [&](HWND hDlg) {
    longOne = LayoutOf(hDlg);
    Do(hDlg, "click IDOK");
  });
  dlgError(&nResult, "Error", strLong.c_str(), "Details");
  int nGrowth = (longOne.heading.bottom - longOne.heading.top) - (shortOne.heading.bottom - shortOne.heading.top);
  EXPECT_GT(nGrowth, 0);
  // The controls are stacked: a heading ending at 60 puts the details at 65, and details ending at
  // 100 put both buttons at 110.
  EXPECT_EQ(longOne.details.top, longOne.heading.bottom + 5);
  EXPECT_EQ(longOne.ok.top, longOne.details.bottom + 10);
  EXPECT_EQ(longOne.log.top, longOne.ok.top);
  EXPECT_EQ(longOne.ok.left, shortOne.ok.left);
  EXPECT_EQ(longOne.nHeight - shortOne.nHeight, longOne.ok.top - shortOne.ok.top);
  EXPECT_TRUE(SetupLogHas("errordlg: " + std::to_string(longOne.nWidth) + "," + std::to_string(longOne.nHeight)));
}

// The details control is sized so that it shows every line of its text: it breaks its lines
// within its margins, where the text was measured, for texts whose longest line nearly fills
// the width as for others.
TEST_F(ErrorDialogTest, TheDetailsShowEveryLine) {
  std::string strDetails;
  for (int nWords = 1; nWords <= 40; ++nWords) {
    // Every seventh pass ends a line, so 40 passes give five breaks and a last line of five words.
    strDetails += nWords % 7 ? "word " : "reasons\n";
    // The -1 makes the test fail if the handler never runs; 0 lines in 0 visible would pass.
    int nLines = 0, nVisible = 0, nFirst = -1;
    On(IDD_ERROR, [&](HWND hDlg) {
      HWND hDetails = GetDlgItem(hDlg, IDC_ERROR_DETAILS);
      nLines = int(SendMessageA(hDetails, EM_GETLINECOUNT, 0, 0));
      nFirst = int(SendMessageA(hDetails, EM_GETFIRSTVISIBLELINE, 0, 0));
      RECT rc;
      SendMessageA(hDetails, EM_GETRECT, 0, (LPARAM)&rc);
      HDC hdc = GetDC(hDetails);
      // A fresh device context holds the system font, so the control's own font is selected before
      // measuring.
      HGDIOBJ hOld = SelectObject(hdc, (HFONT)SendMessageA(hDetails, WM_GETFONT, 0, 0));
      TEXTMETRICA tm;
      GetTextMetricsA(hdc, &tm);
      SelectObject(hdc, hOld);
      ReleaseDC(hDetails, hdc);
      // Division drops a partly visible line: 50 pixels at 16 each count as 3.
      nVisible = (rc.bottom - rc.top) / tm.tmHeight;
      Do(hDlg, "click IDOK");
    });
    int nResult = 0;
    dlgError(&nResult, "Error", "Heading", strDetails.c_str());
    EXPECT_EQ(nFirst, 0) << nWords;
    EXPECT_LE(nLines, nVisible) << nWords << " words: " << strDetails;
  }
}

TEST_F(ErrorDialogTest, EscapeClosesItWithoutCancellingTheRun) {
  prgStart();
  ASSERT_NE(prgGetWindow(), nullptr);
  On(IDD_ERROR, [&](HWND hDlg) { Do(hDlg, "key escape"); });
  g_Setup.m_dwStatus = 0;
  int nResult = dlgMessageBox("Cannot copy", "Error", MB_OK | MB_ICONHAND, MSGBOX_ERROR, "the disk is full");
  // Escape gives IDCANCEL even with only an OK button; the checks below prove that this is not
  // taken for cancelling the run.
  EXPECT_EQ(nResult, IDCANCEL);
  EXPECT_EQ(prgCallback(PRG_EV_TEXT1, 0, "next step"), 0) << "the run goes on";
  EXPECT_EQ(g_Setup.m_dwStatus, 0u);
  EXPECT_FALSE(g_Setup.m_bCancelRequested);
  EXPECT_TRUE(g_Setup.m_bConfirmQuit);
  prgEnd(true);
  // The message is evaluated only on failure, when the list has a first element.
  EXPECT_TRUE(m_boxes.empty()) << "no quit question: " << m_boxes.front();
}

}  // namespace
