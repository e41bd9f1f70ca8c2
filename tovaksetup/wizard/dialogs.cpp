/*
 * Runs the setup program's modal dialogs and message boxes and gives them a common look and common
 * button handling. dlgRun loads a template and blocks until the dialog ends; a dialog procedure
 * passes its messages on to dlgBaseProc, which dresses the window at WM_INITDIALOG and turns
 * clicks into the dialog's result. A page title set beforehand waits in a static buffer until a
 * window uses or drops it. Cancel and Close go through dlgConfirmQuit, which may open a message
 * box of its own. dlgInit and dlgInitTitle belong before the first window, dlgDone after the last.
 */
#include "dialogs.h"

#include <commctrl.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "../foundation/context.h"
#include "../foundation/setuplog.h"
#include "../foundation/textutil.h"
#include "../update/tables.h"
#include "controls.h"
#include "progress.h"

namespace {

const char kProductName[] = "tovak! Antivirus";
const UINT IDS_BUTTON_TEXTS = 2100;  // Back, Next, Finish, Cancel: 2100 to 2103
const UINT IDS_WINDOW_TITLE = 2150;  // "%s Setup"
const UINT IDS_QUESTION = 2200;
const UINT IDS_QUIT = 2201;
const UINT IDS_QUIT_UPDATE = 2206;
const UINT IDS_QUIT_UNINSTALL = 2207;
const UINT IDS_QUIT_INSTALL = 2209;
const int kMaxStringBytes = 32768;

// The next window's title.  Only the main thread's windows take it (the progress window has a
// title of its own and would take the one meant for the page that follows).
char s_szNextPageTitle[256];
// Held from dlgInit to dlgDone, because the rich-edit window class exists only while its library
// is loaded; null when loading failed.
HMODULE s_hRichEdit;

// A string of the UI language, or the empty text when there is none.
std::string LoadUiString(UINT nId) {
  // The buffer starts zeroed, so a lookup that writes nothing yields an empty string.
  std::vector<char> vText(kMaxStringBytes, '\0');
  g_Setup.GetString(nId, vText.data(), (int)vText.size(), 0);
  return vText.data();
}

// Line breaks and message variables of a text that a box shows.  A text without variables is
// not expanded: the quit question runs on the progress thread, and the variables' sources
// belong to the main thread.
std::string PrepareBoxText(const char *pszText) {
  std::string strText = pszText ? pszText : "";
  ReplaceAll(strText, "\n", "\r\n");
  if (strText.find('%') != std::string::npos) g_Setup.ExpandMessageVars(strText, strText.c_str());
  return strText;
}

// The flag is read atomically because the quit question can also run on the progress thread.
// dlgError and dlgSetupLog clear it while their dialog is open and then restore the old value.
bool ConfirmQuitEnabled() { return __atomic_load_n(&g_Setup.m_bConfirmQuit, __ATOMIC_ACQUIRE); }

UINT QuitQuestion() {
  switch (g_Setup.m_nOperation) {
    case INST_OP_INSTALL: return IDS_QUIT_INSTALL;
    case INST_OP_UNINSTALL: return IDS_QUIT_UNINSTALL;
    case INST_OP_UPDATE:
    case INST_OP_UPDATE_GET_PACKAGES:
    case INST_OP_UPDATE_INSTALL_PACKAGES: return IDS_QUIT_UPDATE;
    default: return IDS_QUIT;
  }
}

// Returning TRUE keeps EnumChildWindows going to the next control.
BOOL CALLBACK SetGuiFont(HWND hChild, LPARAM) {
  SendMessageA(hChild, WM_SETFONT, (WPARAM)GetStockObject(DEFAULT_GUI_FONT), FALSE);
  return TRUE;
}

void SetButtonTexts(HWND hwnd) {
  // The order must match the string ids: index 2 is Finish and takes string 2102. Windows that
  // lack one of the buttons skip it.
  const int ids[] = {IDC_BACK, IDC_NEXT, IDC_FINISH, IDCANCEL};
  for (int i = 0; i < 4; ++i) {
    HWND hButton = GetDlgItem(hwnd, ids[i]);
    if (!hButton) continue;
    char szText[100] = "";
    g_Setup.GetString(IDS_BUTTON_TEXTS + i, szText, sizeof(szText), 0);
    SetWindowTextA(hButton, szText);
  }
}

void InitWindow(HWND hwnd) {
  HICON hIcon = LoadIconA(dlgInstance(), MAKEINTRESOURCE(IDI_SETUP));
  if (hIcon) {
    SendMessageA(hwnd, WM_SETICON, ICON_BIG, (LPARAM)hIcon);
    SendMessageA(hwnd, WM_SETICON, ICON_SMALL, (LPARAM)hIcon);
  }
  SetWindowTextA(hwnd, g_Setup.m_strWindowTitle.c_str());
  SetButtonTexts(hwnd);
  if (HWND hTitle = GetDlgItem(hwnd, IDC_PAGE_TITLE)) {
    // A waiting title is used up by the first main-thread window that has a title control. With
    // none waiting, the control keeps its template text.
    if (!prgOnProgressThread() && s_szNextPageTitle[0]) {
      SetWindowTextA(hTitle, s_szNextPageTitle);
      s_szNextPageTitle[0] = '\0';
    }
    dlgSubclassTitle(hTitle, g_Setup.m_wLanguage);
  }
  dlgShowBitmap(hwnd, IDC_BANNER, g_Setup.m_nBannerBitmap[0], g_Setup.m_nBannerBitmap[1]);
  if (g_Setup.CheckOs(OS_WIN9X) && GetSystemMetrics(SM_DBCSENABLED)) EnumChildWindows(hwnd, SetGuiFont, 0);
  SetForegroundWindow(hwnd);
}

// The version menu over the banner: the run's package source, the latest and the installed
// version.  Choosing an item does nothing.
void ShowVersionMenu(HWND hwnd) {
  POINT pt;
  RECT rc;
  HWND hBanner = GetDlgItem(hwnd, IDC_BANNER);
  // The cursor position and the banner's rectangle are both in screen coordinates, so they compare
  // without conversion.
  if (!hBanner || !GetCursorPos(&pt) || !GetWindowRect(hBanner, &rc) || !PtInRect(&rc, pt)) return;
  char szVersion[64], szLatest[100], szInstalled[100];
  FormatPartVersion(PART_PROGRAM, SETUP_BUILD, szVersion, sizeof(szVersion));
  _snprintf(szLatest, sizeof(szLatest) - 1, "Latest version: %s", szVersion);
  // _snprintf writes no terminator when the text fills the space it was given, so the last byte is
  // set by hand.
  szLatest[sizeof(szLatest) - 1] = '\0';
  // szVersion is reused here; the latest version has already been copied into szLatest.
  FormatPartVersion(PART_PROGRAM, g_Setup.m_nOldSetupVersion, szVersion, sizeof(szVersion));
  _snprintf(szInstalled, sizeof(szInstalled) - 1, "Installed version: %s", szVersion);
  szInstalled[sizeof(szInstalled) - 1] = '\0';
  HMENU hMenu = CreatePopupMenu();
  if (!hMenu) return;
  AppendMenuA(hMenu, MF_STRING, 1, GetDldSrcName(g_Setup.m_nDldSrc));
  AppendMenuA(hMenu, MF_STRING, 2, szLatest);
  AppendMenuA(hMenu, MF_STRING, 3, szInstalled);
  TrackPopupMenu(hMenu, TPM_RIGHTBUTTON, pt.x, pt.y, 0, hwnd, nullptr);
  DestroyMenu(hMenu);
}

// Draw-item and measure-item requests go to the control they name.
INT_PTR ForwardOwnerDraw(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  UINT nType, nId;
  if (msg == WM_DRAWITEM) {
    nType = ((DRAWITEMSTRUCT *)lParam)->CtlType;
    nId = ((DRAWITEMSTRUCT *)lParam)->CtlID;
  } else {
    nType = ((MEASUREITEMSTRUCT *)lParam)->CtlType;
    nId = ((MEASUREITEMSTRUCT *)lParam)->CtlID;
  }
  // A menu item is not a child window, so its CtlID must not be looked up among the controls.
  if (nType == ODT_MENU) return 0;
  HWND hChild = GetDlgItem(hwnd, (int)nId);
  if (!hChild) return 0;
  SendMessageA(hChild, msg, wParam, lParam);
  return 1;
}

INT_PTR OnCommand(HWND hwnd, WPARAM wParam) {
  // Only a click ends a page: a button that notifies focus changes or double clicks sends the
  // same ids with other codes.
  if (HIWORD(wParam) != BN_CLICKED) return 0;
  switch (LOWORD(wParam)) {
    case IDCANCEL:
    case IDC_CLOSE_BUTTON:
      // When the user declines, the click is dropped and the window stays open.
      if (!dlgConfirmQuit()) return 0;
      // Both buttons end the dialog with IDCANCEL, but Close leaves the run's status alone.
      if (LOWORD(wParam) == IDCANCEL) prgSetCancelledStatus();
      EndDialog(hwnd, IDCANCEL);
      return 1;
    case IDC_BACK:
    // BN_CLICKED is 0, so the high word is empty and wParam equals the bare button id, for example
    // 5052 for Next.
    case IDC_NEXT: EndDialog(hwnd, (INT_PTR)wParam); return 1;
    case IDC_VIEW_LOG: dlgSetupLog(); return 1;
    default: return 0;
  }
}

}  // namespace

int dlgInit() {
  InitCommonControls();
  ProgressCtl::RegisterClass(dlgInstance());
  s_hRichEdit = LoadLibraryA("RICHED32.DLL");
  return 0;
}

int dlgDone() {
  if (s_hRichEdit) {
    FreeLibrary(s_hRichEdit);
    s_hRichEdit = nullptr;
  }
  return 0;
}

void dlgInitTitle() {
  std::string strFormat = LoadUiString(IDS_WINDOW_TITLE);
  char szTitle[200];
  int n = _snprintf(szTitle, sizeof(szTitle) - 1, strFormat.c_str(), kProductName);
  // A cut text gives a negative count or one of at least the buffer size, depending on the
  // runtime; both put the terminator at index 199. "%s Setup" gives 22 characters, so it goes to
  // index 22.
  szTitle[(n < 0 || n >= (int)sizeof(szTitle)) ? sizeof(szTitle) - 1 : (size_t)n] = '\0';
  g_Setup.m_strWindowTitle = szTitle;
}

void dlgSetPageTitleId(UINT nId) {
  char szTitle[256] = "";
  g_Setup.GetString(nId, szTitle, sizeof(szTitle), 0);
  CopyTextCut(s_szNextPageTitle, sizeof(s_szNextPageTitle), szTitle);
}

void dlgSetPageTitle(const char *pszText) { CopyTextCut(s_szNextPageTitle, sizeof(s_szNextPageTitle), pszText); }

// Points into the live buffer, which a window empties when it takes the title; copy the text to
// keep it.
const char *dlgGetNextPageTitle() { return s_szNextPageTitle; }

int dlgRun(UINT nTemplate, HWND hParent, DLGPROC pfnProc, WORD wLanguage) {
  if (wLanguage == 0) wLanguage = g_Setup.m_wLanguage;
  HINSTANCE hInst = dlgInstance();
  HRSRC hRes = FindResourceExA(hInst, RT_DIALOG, MAKEINTRESOURCE(nTemplate), wLanguage);
  HGLOBAL hData = hRes ? LoadResource(hInst, hRes) : nullptr;
  void *pTemplate = hData ? LockResource(hData) : nullptr;
  if (!pTemplate) {
    // A page that cannot be shown is never taken for a page the user passed.
    DWORD dwError = GetLastError();
    // The error code is saved before this call, which could change it. On the progress thread
    // nothing is logged and the -1 alone reports the failure.
    if (!prgOnProgressThread())
      g_SetupLog.Printf(LOG_MIN, LOGCAT_GENERAL, "dialog %u missing in language %04X (%lu)", nTemplate, wLanguage,
                        dwError);
    return -1;
  }
  INT_PTR nResult = DialogBoxIndirectParamA(hInst, (LPCDLGTEMPLATEA)pTemplate, hParent, pfnProc, 0);
  FreeResource(hData);
  return (int)nResult;
}

int dlgRunPage(UINT nTemplate, DLGPROC pfnProc, int *pnResult) {
  if (g_Setup.m_nUiMode != UI_WIZARD) return 0;
  int nResult = dlgRun(nTemplate, nullptr, pfnProc);
  *pnResult = nResult == -1 ? IDCANCEL : nResult;
  return 0;
}

INT_PTR CALLBACK dlgBaseProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: InitWindow(hwnd); return 1;
    case WM_DESTROY:
      // Drops a title that the closing window did not use. A title for the next page must
      // therefore be set after the previous window has closed, since one set earlier is lost here.
      if (!prgOnProgressThread()) s_szNextPageTitle[0] = '\0';
      return 0;
    case WM_COMMAND: return OnCommand(hwnd, wParam);
    case WM_RBUTTONUP: ShowVersionMenu(hwnd); return 0;
    case WM_DRAWITEM:
    case WM_MEASUREITEM: return ForwardOwnerDraw(hwnd, msg, wParam, lParam);
    default: return 0;
  }
}

bool dlgConfirmQuit() {
  // Any answer but Yes keeps the window open. That includes the 0 of a dropped box: in the very
  // silent mode with the flag set, the result is false. With the flag clear nothing is asked.
  if (ConfirmQuitEnabled() &&
      dlgMessageBoxId(QuitQuestion(), IDS_QUESTION, MB_YESNO | MB_ICONQUESTION, MSGBOX_ERROR, 0) != IDYES)
    return false;
  if (prgGetWindow()) prgRequestCancel();
  return true;
}

void dlgCenterWindow(HWND hwnd) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  int w = rc.right - rc.left, h = rc.bottom - rc.top;
  int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  // On a 1024 by 768 screen a 500 by 300 client area lands at 262, 234. One 1100 wide would start
  // at -38 and is moved to 0, which keeps the left edge visible.
  int x = cx / 2 - w / 2, y = cy / 2 - h / 2;
  if (x < 0) x = 0;
  else if (x + w > cx) x = cx - w;
  if (y < 0) y = 0;
  else if (y + h > cy) y = cy - h;
  SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL dlgScreenToClientRect(HWND hwnd, RECT *pRect) {
  // Treats the RECT as two adjacent POINTs, left/top and right/bottom.
  return ScreenToClient(hwnd, (POINT *)&pRect->left) && ScreenToClient(hwnd, (POINT *)&pRect->right);
}

bool dlgIsBoxShown(int nKind) {
  switch (nKind) {
  case MSGBOX_ALWAYS: return true;
  case MSGBOX_ERROR: return g_Setup.m_nUiMode != UI_VERYSILENT;
  default: return g_Setup.m_nUiMode == UI_WIZARD;
  }
}

int dlgMessageBox(const char *pszText, const char *pszCaption, UINT uStyle, int nKind, const char *pszDetails) {
  // 0 is no button id, so callers can tell a dropped box from an answer.
  if (!dlgIsBoxShown(nKind)) return 0;
  std::string strText = PrepareBoxText(pszText);
  std::string strDetails = (pszDetails && *pszDetails) ? PrepareBoxText(pszDetails) : std::string();
  // The icon is a field of the style: an exclamation mark (0x30) shares a bit with the stop icon.
  if ((uStyle & MB_ICONMASK) == MB_ICONHAND) {
    int nResult = IDOK;
    // dlgError keeps bare pointers to these texts; the local strings outlive them in use because
    // the call returns after the dialog has closed. The button flags in uStyle have no effect on
    // this path.
    dlgError(&nResult, pszCaption, strText.c_str(), strDetails.c_str());
    return nResult;
  }
  // The system box has no place for details, so they appear in the error dialog only.
  return MessageBoxA(nullptr, strText.c_str(), pszCaption, uStyle);
}

int dlgMessageBoxId(UINT nTextId, UINT nCaptionId, UINT uStyle, int nKind, UINT nDetailsId) {
  std::string strText = LoadUiString(nTextId);
  std::string strCaption = LoadUiString(nCaptionId);
  std::string strDetails = nDetailsId ? LoadUiString(nDetailsId) : std::string();
  return dlgMessageBox(strText.c_str(), strCaption.c_str(), uStyle, nKind, strDetails.c_str());
}
