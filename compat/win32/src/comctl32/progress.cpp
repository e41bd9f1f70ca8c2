// The progress bar control ("msctls_progress32"): a range, a position and a step, drawn as
// blocks in the highlight colour (a smooth bar with PBS_SMOOTH) in a sunken frame.
#include "comctl.h"

#include "user32/controls.h"
#include "user32/draw.h"

#include <algorithm>

namespace w32::cc {

using namespace w32::ws;

namespace {

// Keeps a position clamped to a range and repaints when either changes. ProgressProc creates the
// state on WM_NCCREATE, finds it again for later messages and changes it from the PBM_ messages;
// Paint reads it and works out its sizes afresh from the client rectangle. Set, delta and step
// share one lambda, so they clamp and return the old position alike. Marquee mode ignores the
// position and runs on timer 1.
struct ProgressState : ControlBase {
  int nMin = 0, nMax = 100, nPos = 0, nStep = 10;
  COLORREF crBar = CLR_DEFAULT, crBk = CLR_DEFAULT;
  bool bMarquee = false;
  int nMarquee = 0;
};

int Clamp(const ProgressState *p, int n) { return std::max(p->nMin, std::min(p->nMax, n)); }

void Paint(HWND hwnd, HDC hdc, ProgressState *p) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  FillSolid(hdc, rc, p->crBk == CLR_DEFAULT ? GetSysColor(COLOR_BTNFACE) : p->crBk);
  RECT r = rc;
  DrawEdge(hdc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  InflateRect(&r, -1, -1);
  COLORREF crBar = p->crBar == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : p->crBar;
  int nWidth = r.right - r.left, nHeight = r.bottom - r.top;
  if (nWidth <= 0 || nHeight <= 0) return;
  if (p->bMarquee) {
    // The block is a fifth of the width and travels nWidth + nBlock pixels before it wraps, so it
    // slides in from beyond the left edge and out past the right. With a width of 100 it is 20
    // wide and x runs from r.left - 20 to r.left + 99; the next line clips it to the frame.
    int nBlock = nWidth / 5, x = r.left + (p->nMarquee % (nWidth + nBlock)) - nBlock;
    RECT b{std::max(r.left, LONG(x)), r.top, std::min(r.right, LONG(x + nBlock)), r.bottom};
    FillSolid(hdc, b, crBar);
    return;
  }
  int nRange = p->nMax - p->nMin;
  // The product is 64-bit because a large range times the width can overflow an int. Position 30
  // of 0 to 100 in 200 pixels fills 60; an empty range fills nothing.
  int nFill = nRange > 0 ? int(int64_t(p->nPos - p->nMin) * nWidth / nRange) : 0;
  if (StyleOf(hwnd) & PBS_SMOOTH) {
    FillSolid(hdc, {r.left, r.top, r.left + nFill, r.bottom}, crBar);
    return;
  }
  int nBlock = std::max(2, nHeight * 2 / 3), nGap = 2;
  for (int x = r.left; x < r.left + nFill; x += nBlock + nGap)
    FillSolid(hdc, {x, r.top, std::min(LONG(x + nBlock), r.right), r.bottom}, crBar);
}

}  // namespace

LRESULT CALLBACK ProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ProgressState *p = msg == WM_NCCREATE ? MakeState<ProgressState>(hwnd) : StateOf<ProgressState>(hwnd);
  // Messages that arrive before WM_NCCREATE find no state and get the default handling.
  if (!p) return DefWindowProcA(hwnd, msg, wParam, lParam);
  auto setPos = [&](int n) {
    int nOld = p->nPos;
    p->nPos = Clamp(p, n);
    if (p->nPos != nOld) Redraw(hwnd);
    return LRESULT(nOld);
  };
  switch (msg) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintControl(hwnd, p, Paint);
    case WM_TIMER:
      if (wParam == 1 && p->bMarquee) {
        p->nMarquee += 5;
        Redraw(hwnd);
      }
      return 0;
    case PBM_SETRANGE: {
      LRESULT old = MAKELRESULT(WORD(p->nMin), WORD(p->nMax));
      p->nMin = LOWORD(lParam);
      p->nMax = HIWORD(lParam);
      // Must follow the new limits, since Clamp reads them: position 80 becomes 50 when the range
      // shrinks to 0 to 50.
      p->nPos = Clamp(p, p->nPos);
      Redraw(hwnd);
      return old;
    }
    case PBM_SETRANGE32: {
      LRESULT old = MAKELRESULT(WORD(p->nMin), WORD(p->nMax));
      p->nMin = int(wParam);
      p->nMax = int(lParam);
      p->nPos = Clamp(p, p->nPos);
      Redraw(hwnd);
      return old;
    }
    case PBM_GETRANGE:
      if (lParam) {
        auto *r = reinterpret_cast<PBRANGE *>(lParam);
        r->iLow = p->nMin;
        r->iHigh = p->nMax;
      }
      return wParam ? p->nMin : p->nMax;
    case PBM_SETPOS: return setPos(int(wParam));
    case PBM_DELTAPOS: return setPos(p->nPos + int(wParam));
    case PBM_STEPIT: {
      int n = p->nPos + p->nStep;
      if (n > p->nMax) n = p->nMin + (n - p->nMax);  // steps wrap round, as on Windows
      return setPos(n);
    }
    case PBM_SETSTEP: {
      int nOld = p->nStep;
      p->nStep = int(wParam);
      return nOld;
    }
    case PBM_GETPOS: return p->nPos;
    case PBM_SETBARCOLOR: {
      COLORREF old = p->crBar;
      p->crBar = COLORREF(lParam);
      Redraw(hwnd);
      return LRESULT(old);
    }
    case PBM_SETBKCOLOR: {
      COLORREF old = p->crBk;
      p->crBk = COLORREF(lParam);
      Redraw(hwnd);
      return LRESULT(old);
    }
    case PBM_SETMARQUEE:
      p->bMarquee = wParam != 0;
      if (p->bMarquee) SetTimer(hwnd, 1, lParam ? UINT(lParam) : 30, nullptr);
      else KillTimer(hwnd, 1);
      Redraw(hwnd);
      return TRUE;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

}  // namespace w32::cc
