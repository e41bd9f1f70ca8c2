// Scroll bars: those of windows (WS_VSCROLL, WS_HSCROLL, drawn by the default window
// procedure) and the scroll bar control.
#include "controls.h"

#include "kernel32/errors.h"

#include <algorithm>

namespace w32::ws {

namespace {

// Lives in the window's pControl, where BarOf finds it again by its dynamic type.
struct ScrollBarControl : ControlBase {
  ScrollBarState s;
};

// The state of a bar: the window's own, or the control's (SB_CTL).
ScrollBarState *BarOf(Window *w, int nBar) {
  // Asking for SB_CTL on a window that is no scroll bar control gives null, which the callers
  // treat as failure.
  if (nBar == SB_CTL) {
    auto *p = dynamic_cast<ScrollBarControl *>(w->pControl.get());
    return p ? &p->s : nullptr;
  }
  if (nBar == SB_HORZ || nBar == SB_VERT) return &w->scroll[nBar];
  return nullptr;
}

// The last position leaves a full page in view: range 0 to 100 with page 11 ends at 90, while page
// 0 or 1 ends at 100. nPage is cast before the subtraction so that a page of 0 cannot wrap around.
// If the page exceeds the range, nMin wins: range 0 to 5 with page 20 gives 0.
int Clamp(const ScrollBarState &s, int nPos) {
  int nMax = s.nMax - std::max<int>(int(s.nPage) - 1, 0);
  return std::max(s.nMin, std::min(nPos, std::max(s.nMin, nMax)));
}

}  // namespace

LRESULT CALLBACK ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The state is made at WM_NCCREATE; a message that finds no state goes to the default procedure.
  ScrollBarControl *p = msg == WM_NCCREATE ? MakeState<ScrollBarControl>(hwnd) : StateOf<ScrollBarControl>(hwnd);
  if (!p) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect(hdc, &rc, GetSysColorBrush(COLOR_SCROLLBAR));
      DrawEdge(hdc, &rc, EDGE_RAISED, BF_RECT);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case SBM_SETPOS: {
      int nOld = p->s.nPos;
      p->s.nPos = Clamp(p->s, int(wParam));
      if (lParam) Redraw(hwnd);
      return nOld;
    }
    case SBM_GETPOS: return p->s.nPos;
    case SBM_SETRANGE: case SBM_SETRANGEREDRAW:
      p->s.nMin = int(wParam);
      p->s.nMax = int(lParam);
      // The old position may lie outside the new range, so it is clamped again with the page size
      // unchanged.
      p->s.nPos = Clamp(p->s, p->s.nPos);
      if (msg == SBM_SETRANGEREDRAW) Redraw(hwnd);
      return 0;
    case SBM_GETRANGE:
      if (wParam) *reinterpret_cast<int *>(wParam) = p->s.nMin;
      if (lParam) *reinterpret_cast<int *>(lParam) = p->s.nMax;
      return 0;
    // Goes through the public function, which reaches this same state through BarOf, so message
    // and API follow one set of rules.
    case SBM_SETSCROLLINFO: return SetScrollInfo(hwnd, SB_CTL, reinterpret_cast<LPCSCROLLINFO>(lParam), BOOL(wParam));
    case SBM_GETSCROLLINFO: return GetScrollInfo(hwnd, SB_CTL, reinterpret_cast<LPSCROLLINFO>(lParam));
    case SBM_ENABLE_ARROWS: p->s.bDisabled = wParam == ESB_DISABLE_BOTH; Redraw(hwnd); return TRUE;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

}  // namespace w32::ws

using namespace w32;
using namespace w32::ws;

// Returns the position after clamping, which may differ from the one asked for, or 0 when there is
// no such window or bar.
W32API_FN int WINAPI SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw) {
  if (!lpsi) return 0;
  bool bShowChange = false;
  int nPos;
  {
    Guard g;
    Window *w = Find(hwnd);
    if (!w) return 0;
    ScrollBarState *s = BarOf(w, nBar);
    if (!s) return 0;
    if (lpsi->fMask & SIF_RANGE) {
      s->nMin = lpsi->nMin;
      s->nMax = lpsi->nMax;
    }
    if (lpsi->fMask & SIF_PAGE) s->nPage = lpsi->nPage;
    if (lpsi->fMask & SIF_POS) s->nPos = lpsi->nPos;
    // Range and page must be stored first, as they set the limits. The clamp runs even when only
    // the range changed: position 90 with page 11 drops to 40 when the range becomes 0 to 50.
    s->nPos = Clamp(*s, s->nPos);
    nPos = s->nPos;
    // For example, range 0 to 9 with page 10 shows everything at once, since 10 exceeds 9 - 0, and
    // the bar goes; page 9 keeps it.
    if (nBar != SB_CTL) {
      // A bar that has nothing to scroll goes away, unless SIF_DISABLENOSCROLL keeps it disabled.
      bool bNeeded = s->nMax > s->nMin && (s->nPage == 0 || int(s->nPage) <= s->nMax - s->nMin);
      DWORD bit = nBar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
      bool bVisible = bNeeded || (lpsi->fMask & SIF_DISABLENOSCROLL);
      s->bDisabled = !bNeeded;
      if (bool(w->style & bit) != bVisible) {
        w->style = bVisible ? w->style | bit : w->style & ~bit;
        bShowChange = true;
      }
      // Window bars belong to the frame, so a change is shown through the next frame paint,
      // whatever redraw says.
      w->bNcPaint = true;
      if (w->pThread) Wake(*w->pThread);
    }
  }
  // Done after the Guard is released, because SetWindowPos may call back into the window.
  // SWP_FRAMECHANGED has the client area worked out anew with or without the bar.
  if (bShowChange) SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  else if (redraw && nBar == SB_CTL) InvalidateRect(hwnd, nullptr, TRUE);
  return nPos;
}

W32API_FN BOOL WINAPI GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi) {
  Guard g;
  Window *w = Find(hwnd);
  if (!w || !lpsi) return FALSE;
  ScrollBarState *s = BarOf(w, nBar);
  if (!s) return FALSE;
  if (lpsi->fMask & SIF_RANGE) {
    lpsi->nMin = s->nMin;
    lpsi->nMax = s->nMax;
  }
  if (lpsi->fMask & SIF_PAGE) lpsi->nPage = s->nPage;
  if (lpsi->fMask & SIF_POS) lpsi->nPos = s->nPos;
  // No separate thumb position is kept while dragging, so the tracking position equals the current
  // one.
  if (lpsi->fMask & SIF_TRACKPOS) lpsi->nTrackPos = s->nPos;
  return TRUE;
}

W32API_FN int WINAPI SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw) {
  // Read beforehand, because SetScrollInfo returns the new position and this function must return
  // the old one.
  int nOld = GetScrollPos(hWnd, nBar);
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, nPos, 0};
  SetScrollInfo(hWnd, nBar, &si, bRedraw);
  return nOld;
}

W32API_FN int WINAPI GetScrollPos(HWND hWnd, int nBar) {
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
  // A result of 0 can mean position 0 as well as failure.
  return GetScrollInfo(hWnd, nBar, &si) ? si.nPos : 0;
}

W32API_FN BOOL WINAPI SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
  SCROLLINFO si{sizeof si, SIF_RANGE, nMinPos, nMaxPos, 0, 0, 0};
  SetScrollInfo(hWnd, nBar, &si, bRedraw);
  return TRUE;
}

W32API_FN BOOL WINAPI GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos) {
  SCROLLINFO si{sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
  if (!GetScrollInfo(hWnd, nBar, &si)) return FALSE;
  // Either pointer may be null; on failure neither target is written.
  if (lpMinPos) *lpMinPos = si.nMin;
  if (lpMaxPos) *lpMaxPos = si.nMax;
  return TRUE;
}

W32API_FN BOOL WINAPI ShowScrollBar(HWND hWnd, int wBar, BOOL bShow) {
  {
    Guard g;
    Window *w = Find(hWnd);
    if (!w) return FALSE;
    DWORD bits = wBar == SB_BOTH ? WS_VSCROLL | WS_HSCROLL : wBar == SB_VERT ? WS_VSCROLL : wBar == SB_HORZ ? WS_HSCROLL : 0;
    if (wBar == SB_CTL) {
      // The lock must go before ShowWindow, which sends messages.
      g.unlock();
      return ShowWindow(hWnd, bShow ? SW_SHOW : SW_HIDE), TRUE;
    }
    // Only the style bits change here; the next SetScrollInfo on the bar decides its visibility
    // again from range and page.
    w->style = bShow ? w->style | bits : w->style & ~bits;
  }
  SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}

W32API_FN BOOL WINAPI EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows) {
  Guard g;
  Window *w = Find(hWnd);
  if (!w) return FALSE;
  for (int nBar : {SB_HORZ, SB_VERT, SB_CTL}) {
    if (!(wSBflags == SB_BOTH || int(wSBflags) == nBar)) continue;
    // Only ESB_DISABLE_BOTH disables; any other value, including one that names a single arrow,
    // enables the bar. A bar the window lacks is skipped.
    if (ScrollBarState *s = BarOf(w, nBar)) s->bDisabled = wArrows == ESB_DISABLE_BOTH;
  }
  w->bNcPaint = true;
  return TRUE;
}
