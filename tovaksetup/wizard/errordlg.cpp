// The error dialog: every error message of the setup program, with a bold heading, the reasons
// below it and a button that opens the setup log (through the common procedure, owned by this
// dialog, which stays disabled while the viewer is open).  The dialog grows with its texts.
#include <windows.h>

#include <string>

#include "../foundation/context.h"
#include "../foundation/setuplog.h"
#include "../res/ids_core.h"
#include "../res/ids_maint.h"
#include "dialogs.h"

namespace {

const int kHeadingExtraWidth = 5;  // pixels the heading gets beyond its text
const int kDetailsGap = 5;         // pixels between the heading and the details
const int kButtonsGap = 10;        // pixels between the details and the buttons

struct ErrorDialog {
  const char *pszCaption = "";
  const char *pszHeading = "";
  const char *pszDetails = "";
  HFONT hBoldFont = nullptr;
};
ErrorDialog s_error;

RECT ChildRect(HWND hDlg, HWND hChild) {
  RECT rc;
  GetWindowRect(hChild, &rc);
  dlgScreenToClientRect(hDlg, &rc);
  return rc;
}

// The size of a text in a control's font, broken into lines at a width (0: the control's).
SIZE MeasureText(HWND hControl, HFONT hFont, const char *pszText, UINT uFormat, int nWidth = 0) {
  RECT rc;
  GetClientRect(hControl, &rc);
  if (nWidth > 0) rc.right = rc.left + nWidth;
  HDC hdc = GetDC(hControl);
  HGDIOBJ hOld = SelectObject(hdc, hFont);
  DrawTextA(hdc, pszText, -1, &rc, DT_CALCRECT | uFormat);
  SelectObject(hdc, hOld);
  ReleaseDC(hControl, hdc);
  return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

// The size an edit control needs to show a text whole.  The control breaks its lines within its
// formatting rectangle, which its margins make narrower than the control: the text is measured
// at that width and the control gets its margins back, so that it breaks where the measure did
// (sized to the bare measure, it would break a line more and hide the last one).
SIZE MeasureEditText(HWND hEdit, const char *pszText) {
  RECT rcClient, rcFormat;
  GetClientRect(hEdit, &rcClient);
  rcFormat = rcClient;
  SendMessageA(hEdit, EM_GETRECT, 0, (LPARAM)&rcFormat);
  int nFormatWidth = rcFormat.right - rcFormat.left;
  int nMargins = (rcClient.right - rcClient.left) - nFormatWidth;
  if (nFormatWidth <= 0 || nMargins < 0) nFormatWidth = nMargins = 0;
  SIZE size = MeasureText(hEdit, (HFONT)SendMessageA(hEdit, WM_GETFONT, 0, 0), pszText, DT_WORDBREAK | DT_EDITCONTROL,
                          nFormatWidth);
  size.cx += nMargins;
  return size;
}

HFONT BoldVersion(HFONT hFont) {
  LOGFONTA lf;
  if (!hFont) hFont = (HFONT)GetStockObject(DEFAULT_GUI_FONT);
  if (!GetObjectA(hFont, sizeof(lf), &lf)) return nullptr;
  lf.lfWeight = FW_BOLD;
  return CreateFontIndirectA(&lf);
}

void MoveButtonTo(HWND hDlg, int nId, int nTop) {
  HWND hButton = GetDlgItem(hDlg, nId);
  if (!hButton) return;
  RECT rc = ChildRect(hDlg, hButton);
  SetWindowPos(hButton, nullptr, rc.left, nTop, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void InitErrorDialog(HWND hDlg) {
  HWND hHeading = GetDlgItem(hDlg, IDC_ERROR_HEADING);
  HWND hDetails = GetDlgItem(hDlg, IDC_ERROR_DETAILS);
  HWND hOk = GetDlgItem(hDlg, IDOK);
  if (!hHeading || !hDetails || !hOk) return;

  s_error.hBoldFont = BoldVersion((HFONT)SendMessageA(hHeading, WM_GETFONT, 0, 0));
  if (s_error.hBoldFont) SendMessageA(hHeading, WM_SETFONT, (WPARAM)s_error.hBoldFont, FALSE);
  SetWindowTextA(hHeading, s_error.pszHeading);
  RECT rcHeading = ChildRect(hDlg, hHeading);
  SIZE sizeHeading = MeasureText(hHeading, (HFONT)SendMessageA(hHeading, WM_GETFONT, 0, 0), s_error.pszHeading,
                                 DT_WORDBREAK | DT_WORD_ELLIPSIS | DT_END_ELLIPSIS);
  SetWindowPos(hHeading, nullptr, 0, 0, sizeHeading.cx + kHeadingExtraWidth, sizeHeading.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  SetWindowTextA(hDetails, s_error.pszDetails);
  RECT rcDetails = ChildRect(hDlg, hDetails);
  SIZE sizeDetails = MeasureEditText(hDetails, s_error.pszDetails);
  int nDetailsTop = rcHeading.top + sizeHeading.cy + kDetailsGap;
  SetWindowPos(hDetails, nullptr, rcDetails.left, nDetailsTop, sizeDetails.cx, sizeDetails.cy,
               SWP_NOZORDER | SWP_NOACTIVATE);

  EnableWindow(GetDlgItem(hDlg, IDC_VIEW_LOG), g_SetupLog.GetCount() > 0);

  // The buttons go below the details; the space below them stays as the template has it.
  RECT rcOk = ChildRect(hDlg, hOk);
  int nButtonsTop = nDetailsTop + sizeDetails.cy + kButtonsGap;
  MoveButtonTo(hDlg, IDC_VIEW_LOG, nButtonsTop);
  MoveButtonTo(hDlg, IDOK, nButtonsTop);
  RECT rcWindow;
  GetWindowRect(hDlg, &rcWindow);
  int nWidth = rcWindow.right - rcWindow.left;
  int nHeight = rcWindow.bottom - rcWindow.top + (nButtonsTop - rcOk.top);
  SetWindowPos(hDlg, nullptr, 0, 0, nWidth, nHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  g_SetupLog.Printf(LOG_VRB, LOGCAT_GENERAL, "errordlg: %d,%d", nWidth, nHeight);
  dlgCenterWindow(hDlg);
  ShowWindow(hDlg, SW_SHOW);
}

INT_PTR CALLBACK ErrorDialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
  case WM_INITDIALOG: {
    InitErrorDialog(hDlg);
    INT_PTR nResult = dlgBaseProc(hDlg, uMsg, wParam, lParam);
    SetWindowTextA(hDlg, s_error.pszCaption);
    return nResult;
  }
  case WM_DESTROY:
    if (s_error.hBoldFont) {
      SendDlgItemMessageA(hDlg, IDC_ERROR_HEADING, WM_SETFONT, 0, FALSE);
      DeleteObject(s_error.hBoldFont);
      s_error.hBoldFont = nullptr;
    }
    break;
  case WM_COMMAND:
    if (HIWORD(wParam) != BN_CLICKED) break;
    switch (LOWORD(wParam)) {
    case IDOK:
      EndDialog(hDlg, IDOK);
      return TRUE;
    case IDCANCEL:
      // The dialog only tells what went wrong: closing it cancels nothing.
      EndDialog(hDlg, IDCANCEL);
      return TRUE;
    }
    break;
  }
  return dlgBaseProc(hDlg, uMsg, wParam, lParam);
}

}  // namespace

void dlgError(int *pnResult, const char *pszCaption, const char *pszHeading, const char *pszDetails) {
  SGW32P &sg = g_Setup;
  s_error.pszCaption = pszCaption ? pszCaption : "";
  s_error.pszHeading = pszHeading ? pszHeading : "";
  s_error.pszDetails = pszDetails ? pszDetails : "";
  bool bConfirmQuit = sg.m_bConfirmQuit;
  sg.m_bConfirmQuit = false;
  int nResult = dlgRun(IDD_ERROR, nullptr, ErrorDialogProc, 0);
  sg.m_bConfirmQuit = bConfirmQuit;
  if (pnResult) *pnResult = nResult;
}
