#include "progress.h"

#include <stdio.h>

#include <atomic>
#include <string>
#include <vector>

#include "../foundation/context.h"
#include "../foundation/setuplog.h"
#include "../foundation/textutil.h"
#include "controls.h"
#include "dialogs.h"

namespace {

const UINT IDS_TIME = 2690;             // elapsed and remaining time
const UINT IDS_TIME_UNKNOWN = 2691;     // elapsed time, remaining unknown
const UINT IDS_SPEED = 2692;
const UINT IDS_SPEED_UNKNOWN = 2693;
const UINT IDS_BYTES = 2694;            // "%s out of %s bytes complete."
const DWORD kStartWaitMs = 5000;
const DWORD kEndWaitMs = 3000;
const DWORD kQuitWaitMs = 10000;
const DWORD kCancelledStatus = 1223;

// Shared by the two threads: the window (null when none; set and cleared by the progress
// thread), the event that tells the main thread it is ready (made before the thread starts).
std::atomic<HWND> s_hWnd{nullptr};
HANDLE s_hReady;
std::atomic<DWORD> s_dwThreadId{0};     // the progress thread's id while it runs
std::atomic<bool> s_bCancelStatus{false};  // a Cancel on the progress thread: status to set

// The progress thread's own: the bars.
ProgressCtl *s_pBar1, *s_pBar2;

// The main thread's own: the thread, the nesting and the figures of the callback.
HANDLE s_hThread;
DWORD s_dwThreadIdMain;               // the thread's id as CreateThread gave it
int s_nNesting;
DWORD s_dwBar1Total, s_dwBar1Shown;
DWORD s_dwTotal, s_dwDone, s_dwDoneShown, s_dwRemembered;
DWORD s_dwStart;
std::string s_strBytes, s_strTime, s_strTimeUnknown, s_strSpeed, s_strSpeedUnknown;

std::string UiText(UINT nId, int cbMax = 1024) {
  std::vector<char> v(cbMax, '\0');
  g_Setup.GetString(nId, v.data(), cbMax, 0);
  return v.data();
}

HWND Window() { return s_hWnd; }

bool Shown() { return g_Setup.m_nUiMode == UI_WIZARD || g_Setup.m_nUiMode == UI_PROGRESS; }

// Moves of less than one percent of the total forwards are not shown; any move backwards is.
bool MovedEnough(DWORD dwValue, DWORD dwShown, DWORD dwTotal) {
  return (ULONGLONG)(DWORD)(dwValue - dwShown) * 100 / dwTotal != 0;
}

int PercentOf(DWORD dwValue, DWORD dwTotal) { return (int)((ULONGLONG)dwValue * 100 / dwTotal); }

void SetBar(HWND hwnd, int nId, int nPos) {
  SendDlgItemMessageA(hwnd, nId, PRG_SETPOS, (WPARAM)nPos, 0);
  ShowWindow(GetDlgItem(hwnd, nId), SW_SHOW);
}

void FinishBar(HWND hwnd, int nId) {
  LRESULT nRange = SendDlgItemMessageA(hwnd, nId, PRG_GETRANGE, 0, 0);
  SendDlgItemMessageA(hwnd, nId, PRG_SETPOS, (WPARAM)nRange, 0);
  ShowWindow(GetDlgItem(hwnd, nId), SW_HIDE);
}

void ResetBar(HWND hwnd, int nId) {
  SendDlgItemMessageA(hwnd, nId, PRG_SETRANGE, 0, MAKELPARAM(0, 100));
  SendDlgItemMessageA(hwnd, nId, PRG_SETPOS, 0, 0);
}

std::string Number(ULONGLONG ullValue) {
  char sz[64];
  FormatNumberInt64(LOCALE_USER_DEFAULT, 0, ullValue, nullptr, sz, sizeof(sz));
  return sz;
}

// The bytes line: bytes done out of the total.
void SetBytesLine(HWND hwnd) {
  if (!hwnd) return;
  char sz[1100];
  int n = _snprintf(sz, sizeof(sz) - 1, s_strBytes.c_str(), Number(s_dwDone).c_str(), Number(s_dwTotal).c_str());
  sz[(n < 0 || n >= (int)sizeof(sz)) ? sizeof(sz) - 1 : (size_t)n] = '\0';
  SetDlgItemTextA(hwnd, IDC_PRG_BYTES, sz);
}

// The time line and the speed line from the bytes done, the total and the start time.
void UpdateTimes(HWND hwnd) {
  if (!hwnd || s_dwStart == 0) return;
  DWORD dwElapsed = (GetTickCount() - s_dwStart) / 1000;
  DWORD dwSpeed = dwElapsed ? s_dwDone / dwElapsed : 0;
  DWORD dwEstimate = dwSpeed ? s_dwTotal / dwSpeed : 0;
  bool bKnown = dwEstimate >= dwElapsed;
  DWORD dwRemaining = dwEstimate - dwElapsed;
  char sz[1100];
  int n;
  if (bKnown && dwRemaining / 60 < 720)
    n = _snprintf(sz, sizeof(sz) - 1, s_strTime.c_str(), dwElapsed / 3600, dwElapsed % 3600 / 60, dwElapsed % 60,
                  dwRemaining / 3600, dwRemaining % 3600 / 60, dwRemaining % 60);
  else
    n = _snprintf(sz, sizeof(sz) - 1, s_strTimeUnknown.c_str(), dwElapsed / 3600, dwElapsed % 3600 / 60,
                  dwElapsed % 60);
  sz[(n < 0 || n >= (int)sizeof(sz)) ? sizeof(sz) - 1 : (size_t)n] = '\0';
  SetDlgItemTextA(hwnd, IDC_PRG_TIME, sz);
  if (bKnown && dwRemaining / 60 < 60) {
    char szSpeed[64];
    FormatNumberDouble(LOCALE_USER_DEFAULT, 0, dwSpeed / 1024.0, nullptr, szSpeed, sizeof(szSpeed), 2);
    n = _snprintf(sz, sizeof(sz) - 1, s_strSpeed.c_str(), szSpeed);
    sz[(n < 0 || n >= (int)sizeof(sz)) ? sizeof(sz) - 1 : (size_t)n] = '\0';
    SetDlgItemTextA(hwnd, IDC_PRG_SPEED, sz);
  } else {
    SetDlgItemTextA(hwnd, IDC_PRG_SPEED, s_strSpeedUnknown.c_str());
  }
}

void Bar1Position(HWND hwnd, DWORD dwValue) {
  if (!hwnd || s_dwBar1Total == 0 || !MovedEnough(dwValue, s_dwBar1Shown, s_dwBar1Total)) return;
  s_dwBar1Shown = dwValue;
  SetBar(hwnd, IDC_PRG_BAR1, PercentOf(dwValue, s_dwBar1Total));
}

void Bar2Position(HWND hwnd, DWORD dwValue) {
  s_dwDone = dwValue;
  if (hwnd) SetBar(hwnd, IDC_PRG_BAR2, (int)dwValue);
  UpdateTimes(hwnd);
}

void BytesAdded(HWND hwnd, DWORD dwValue) {
  if (s_dwTotal == 0) return;
  s_dwDone += dwValue;
  if (s_dwDone != s_dwTotal && !MovedEnough(s_dwDone, s_dwDoneShown, s_dwTotal)) return;
  s_dwDoneShown = s_dwDone;
  if (hwnd) {
    SendDlgItemMessageA(hwnd, IDC_PRG_BAR2, PRG_SETPOS, (WPARAM)PercentOf(s_dwDone, s_dwTotal), 0);
    SetBytesLine(hwnd);
    ShowWindow(GetDlgItem(hwnd, IDC_PRG_BAR2), SW_SHOW);
  }
  UpdateTimes(hwnd);
}

void HandleEvent(HWND hwnd, int nEvent, DWORD dwValue, const char *pszText) {
  switch (nEvent) {
    case PRG_EV_BAR1_TOTAL:
      s_dwBar1Total = dwValue;
      if (hwnd) ResetBar(hwnd, IDC_PRG_BAR1);
      break;
    case PRG_EV_BAR1_POS: Bar1Position(hwnd, dwValue); break;
    case PRG_EV_BAR1_DONE:
      if (hwnd) FinishBar(hwnd, IDC_PRG_BAR1);
      break;
    case PRG_EV_TEXT1:
      // Callers that mean "no position" pass 0 or -1.
      if (hwnd) SetDlgItemTextA(hwnd, IDC_PRG_TEXT, pszText ? pszText : "");
      if ((int)dwValue > 0) Bar1Position(hwnd, dwValue);
      break;
    case PRG_EV_TEXT2:
      if (hwnd) SetDlgItemTextA(hwnd, IDC_PRG_BYTES, pszText ? pszText : "");
      if ((int)dwValue > 0) Bar2Position(hwnd, dwValue);
      break;
    case PRG_EV_TOTAL_BYTES:
      s_dwTotal = dwValue;
      s_dwDone = 0;
      if (s_dwTotal != 0) {
        if (hwnd) ResetBar(hwnd, IDC_PRG_BAR2);
        SetBytesLine(hwnd);
        UpdateTimes(hwnd);
      }
      break;
    case PRG_EV_BYTES_ADDED: BytesAdded(hwnd, dwValue); break;
    case PRG_EV_BAR2_POS: Bar2Position(hwnd, dwValue); break;
    case PRG_EV_BAR2_DONE:
      if (hwnd) FinishBar(hwnd, IDC_PRG_BAR2);
      UpdateTimes(hwnd);
      break;
    case PRG_EV_REMEMBER_BYTES: s_dwRemembered = dwValue; break;
    case PRG_EV_SHOW_REMEMBERED:
      s_dwDone = s_dwRemembered;
      SetBytesLine(hwnd);
      if (hwnd) SetBar(hwnd, IDC_PRG_BAR2, (int)dwValue);
      UpdateTimes(hwnd);
      break;
    case PRG_EV_TIMING_ON:
      s_dwStart = GetTickCount();
      if (hwnd) ShowWindow(GetDlgItem(hwnd, IDC_PRG_BYTES), SW_SHOW);
      break;
    case PRG_EV_TIMING_OFF:
      prgShow(PRG_SHOW_BYTES | PRG_SHOW_TIME | PRG_SHOW_SPEED);
      break;
    case PRG_EV_SHOW: prgShow(dwValue); break;
    case PRG_EV_BAR2_MARQUEE_ON: prgSetBarMarquee(2, true); break;
    case PRG_EV_BAR2_MARQUEE_OFF: prgSetBarMarquee(2, false); break;
    case PRG_EV_BAR1_MARQUEE_ON: prgSetBarMarquee(1, true); break;
    case PRG_EV_BAR1_MARQUEE_OFF: prgSetBarMarquee(1, false); break;
    default: break;
  }
}

// ---- The progress thread ----

INT_PTR CALLBACK ProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      s_pBar1 = new ProgressCtl(hwnd, IDC_PRG_BAR1);
      s_pBar2 = new ProgressCtl(hwnd, IDC_PRG_BAR2);
      s_hWnd = hwnd;
      SetEvent(s_hReady);
      break;
    }
    case WM_DESTROY: {
      // From here on the main thread's messages find no window.
      s_hWnd = nullptr;
      ResetEvent(s_hReady);
      delete s_pBar1;
      delete s_pBar2;
      s_pBar1 = s_pBar2 = nullptr;
      break;
    }
    default: break;
  }
  return dlgBaseProc(hwnd, msg, wParam, lParam);
}

DWORD WINAPI ProgressThread(LPVOID) {
  s_dwThreadId = GetCurrentThreadId();
  dlgRun(g_Setup.m_nUiMode == UI_PROGRESS ? IDD_PROGRESS_SMALL : IDD_PROGRESS, nullptr, ProgressProc, 0);
  DWORD dwError = GetLastError();
  s_dwThreadId = 0;
  return dwError;
}

// Waits for the window to be ready, at most 5 seconds, and less when the thread ends first (a
// missing template, or a Cancel).
void WaitUntilReady() {
  HANDLE handles[2] = {s_hReady, s_hThread};
  WaitForMultipleObjects(2, handles, FALSE, kStartWaitMs);
}

bool ThreadEnded() { return WaitForSingleObject(s_hThread, 0) == WAIT_OBJECT_0; }

void ReleaseThread() {
  CloseHandle(s_hThread);
  CloseHandle(s_hReady);
  s_hThread = s_hReady = nullptr;
}

// A Cancel on the progress thread becomes the run's exit status here, on the main thread.
void TakeCancelStatus() {
  if (s_bCancelStatus.exchange(false)) g_Setup.m_dwStatus = kCancelledStatus;
}

void LoadTexts() {
  s_strBytes = UiText(IDS_BYTES);
  s_strTime = UiText(IDS_TIME);
  s_strTimeUnknown = UiText(IDS_TIME_UNKNOWN);
  s_strSpeed = UiText(IDS_SPEED);
  s_strSpeedUnknown = UiText(IDS_SPEED_UNKNOWN);
}

}  // namespace

void prgStart() {
  if (!Shown()) return;
  // A window closed by Cancel leaves its thread ending: a new level opens a new window.
  if (s_hThread && !Window()) {
    WaitForSingleObject(s_hThread, kEndWaitMs);
    if (ThreadEnded()) ReleaseThread();
  }
  if (!s_hThread) {
    LoadTexts();
    s_hReady = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    s_hThread = CreateThread(nullptr, 0, ProgressThread, nullptr, 0, &s_dwThreadIdMain);
    if (!s_hThread) {
      CloseHandle(s_hReady);
      s_hReady = nullptr;
    }
    g_SetupLog.Printf(LOG_DBG, LOGCAT_GENERAL, "progress thread start");
  }
  if (s_hThread) WaitUntilReady();
  if (!Window()) g_SetupLog.Printf(LOG_MIN, LOGCAT_GENERAL, "progress window not available");
  ++s_nNesting;
  g_SetupLog.Printf(LOG_DBG, LOGCAT_GENERAL, "progress start - %d", s_nNesting);
}

void prgEnd(bool bForce) {
  if (!Shown()) return;
  if (bForce) {
    s_nNesting = 0;
    g_SetupLog.Printf(LOG_DBG, LOGCAT_GENERAL, "progress end - forced");
  } else {
    --s_nNesting;
    g_SetupLog.Printf(LOG_DBG, LOGCAT_GENERAL, "progress end - %d", s_nNesting);
  }
  if (s_nNesting >= 1) return;
  g_SetupLog.Printf(LOG_DBG, LOGCAT_GENERAL, "progress thread end");
  s_nNesting = 0;
  if (HWND hwnd = Window()) EndDialog(hwnd, 0);
  if (s_hThread) {
    if (WaitForSingleObject(s_hThread, kEndWaitMs) == WAIT_TIMEOUT) {
      // Still inside a box of its own (the quit question): its loops end on WM_QUIT.
      g_SetupLog.Printf(LOG_MIN, LOGCAT_GENERAL, "progress thread still running, asked to quit");
      PostThreadMessageA(s_dwThreadIdMain, WM_QUIT, 0, 0);
      WaitForSingleObject(s_hThread, kQuitWaitMs);
    }
    if (ThreadEnded()) ReleaseThread();  // else the next prgStart or prgEnd waits for it again
  }
  TakeCancelStatus();
}

HWND prgGetWindow() { return Window(); }

void prgSetTitle(const char *pszText) {
  if (HWND hwnd = Window()) SetDlgItemTextA(hwnd, IDC_PAGE_TITLE, pszText ? pszText : "");
}

void prgSetTitleId(UINT nId) { prgSetTitle(UiText(nId, 32768).c_str()); }

void prgShow(DWORD dwFlags) {
  HWND hwnd = Window();
  if (!hwnd) return;
  const struct {
    DWORD dwFlag;
    int nId;
  } controls[] = {{PRG_SHOW_BYTES, IDC_PRG_BYTES}, {PRG_SHOW_TIME, IDC_PRG_TIME}, {PRG_SHOW_SPEED, IDC_PRG_SPEED},
                  {PRG_SHOW_BAR2, IDC_PRG_BAR2},   {PRG_SHOW_BAR1, IDC_PRG_BAR1}};
  int nShow = (dwFlags & PRG_SHOW_ON) ? SW_SHOW : SW_HIDE;
  for (const auto &c : controls)
    if (dwFlags & c.dwFlag) ShowWindow(GetDlgItem(hwnd, c.nId), nShow);
}

void prgSetBarMarquee(int nBar, bool bOn) {
  if (HWND hwnd = Window())
    SendDlgItemMessageA(hwnd, nBar == 1 ? IDC_PRG_BAR1 : IDC_PRG_BAR2, PRG_SETMARQUEE, bOn ? 1 : 0, 0);
}

bool prgEnableCancel(bool bEnable) {
  HWND hwnd = Window();
  HWND hCancel = hwnd ? GetDlgItem(hwnd, IDCANCEL) : nullptr;
  if (!hCancel) return false;
  bool bWas = IsWindowEnabled(hCancel) != FALSE;
  EnableWindow(hCancel, bEnable);
  return bWas;
}

void prgShowWindow(bool bShow) {
  if (HWND hwnd = Window()) ShowWindow(hwnd, bShow ? SW_SHOW : SW_HIDE);
}

bool prgOnProgressThread() {
  DWORD dwId = s_dwThreadId;
  return dwId != 0 && dwId == GetCurrentThreadId();
}

void prgRequestCancel() { __atomic_store_n(&g_Setup.m_bCancelRequested, true, __ATOMIC_RELEASE); }

void prgSetCancelledStatus() {
  if (prgOnProgressThread()) s_bCancelStatus = true;
  else g_Setup.m_dwStatus = kCancelledStatus;
}

bool prgCancelRequested() {
  TakeCancelStatus();
  return __atomic_load_n(&g_Setup.m_bCancelRequested, __ATOMIC_ACQUIRE);
}

int prgCallback(int nEvent, int nValue, const char *pszText) {
  if (Shown()) HandleEvent(Window(), nEvent, (DWORD)nValue, pszText);
  return prgCancelRequested() ? -1 : 0;
}
