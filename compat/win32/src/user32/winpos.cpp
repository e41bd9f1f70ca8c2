// Where windows are and whether they show: positions and sizes, showing and hiding, the Z
// order, enabling, coordinates, focus and activation, and rectangles.
//
// Activation never waits for another thread: activating a window of another thread posts it
// a request that its own loop carries out, so a thread that works without pumping messages is
// never held up by another thread's SetForegroundWindow.
#include "wndsys.h"
#include "hook.h"

#include "gdi32/gdi.h"
#include "kernel32/errors.h"
#include "machine/machine.h"

#include <string.h>
#include <unistd.h>

#include <algorithm>

namespace w32::ws {

namespace {

HWND g_hForeground = nullptr;

bool OnThisThread(const Window *w) { return w->tid == DWORD(gettid()); }

int Width(const RECT &r) { return r.right - r.left; }
int Height(const RECT &r) { return r.bottom - r.top; }

// Invalidates what a window covered in its parent (or, for a top-level window, nothing: each
// top-level window has a surface of its own).
void InvalidateUnder(Window *w, const RECT &rcOld) {
  if (Window *p = Parent(w)) {
    RECT r = rcOld;
    InvalidateLocked(p, &r, true, false);
  }
}

}  // namespace

RECT NonClientInsets(DWORD style, DWORD exStyle, bool bMenu) {
  RECT r{0, 0, 0, 0};
  int n = 0;
  if ((exStyle & WS_EX_DLGMODALFRAME) || ((style & WS_DLGFRAME) && !(style & WS_THICKFRAME))) {
    n = GetSystemMetrics(SM_CXDLGFRAME);
  } else if (style & WS_THICKFRAME) {
    n = GetSystemMetrics(SM_CXFRAME);
  } else if (style & WS_BORDER) {
    n = GetSystemMetrics(SM_CXBORDER);
  }
  if (exStyle & WS_EX_CLIENTEDGE) n += GetSystemMetrics(SM_CXEDGE);
  if (exStyle & WS_EX_STATICEDGE) n += GetSystemMetrics(SM_CXBORDER);
  r.left = r.top = r.right = r.bottom = n;
  if ((style & WS_CAPTION) == WS_CAPTION)
    r.top += (exStyle & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
  if (bMenu) r.top += GetSystemMetrics(SM_CYMENU);
  return r;
}

void ResizeSurface(Window *w) {
  if (!IsTopLevel(w) || !w->pSurface) return;
  int cx = Width(w->rcWindow), cy = Height(w->rcWindow);
  if (cx == w->pSurface->nWidth && cy == w->pSurface->nHeight) return;
  auto p = std::make_shared<gdi::Surface>(cx, cy);
  gdi::Guard lock(gdi::Lock());
  cairo_t *cr = cairo_create(p->p);
  cairo_set_source_surface(cr, w->pSurface->p, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  w->pSurface = p;
}

HWND ChangeFocus(HWND hwnd) {
  std::shared_ptr<ThreadState> t = CurrentThread();
  HWND hOld, hRoot = nullptr;
  bool bActivate = false;
  {
    Guard g;
    hOld = t->hFocus;
    if (hOld == hwnd) return hOld;
    if (hwnd) {
      Window *w = Find(hwnd);
      if (!w || !OnThisThread(w)) return nullptr;
      hRoot = Root(w)->hwnd;
      bActivate = t->hActive != hRoot && !(Root(w)->style & WS_CHILD);
    }
  }
  if (hook::Active(WH_CBT) && hook::Run(WH_CBT, HCBT_SETFOCUS, (WPARAM)hwnd, (LPARAM)hOld)) return nullptr;
  if (bActivate) {
    Activate(hRoot, true);
    Guard g;
    if (t->hFocus == hwnd) return hOld;  // the activation gave it the focus already
    hOld = t->hFocus;
  }
  {
    Guard g;
    t->hFocus = hwnd;
  }
  if (hOld && IsWindow(hOld)) Send(hOld, WM_KILLFOCUS, (WPARAM)hwnd, 0);
  bool bStill;
  {
    Guard g;
    bStill = t->hFocus == hwnd;
  }
  if (hwnd && bStill) Send(hwnd, WM_SETFOCUS, (WPARAM)hOld, 0);
  return hOld;
}

void Activate(HWND hwnd, bool bActive) {
  std::shared_ptr<ThreadState> t = CurrentThread();
  HWND hOld = nullptr, hOtherForeground = nullptr;
  {
    Guard g;
    Window *w = FindQuiet(hwnd);
    if (!w) return;
    if (!OnThisThread(w)) {
      Post(w, WM_W32_ACTIVATE, bActive, 0);
      return;
    }
    w = Root(w);
    hwnd = w->hwnd;
    if (!bActive) {
      if (t->hActive != hwnd) return;
      t->hActive = nullptr;
      if (g_hForeground == hwnd) g_hForeground = nullptr;
    } else {
      hOld = t->hActive;
      if (hOld == hwnd) {
        g_hForeground = hwnd;
        return;
      }
      Window *pFore = FindQuiet(g_hForeground);
      if (pFore && !OnThisThread(pFore)) hOtherForeground = g_hForeground;
    }
  }
  if (!bActive) {
    Send(hwnd, WM_NCACTIVATE, FALSE, 0);
    Send(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
    return;
  }
  if (hook::Active(WH_CBT)) {
    CBTACTIVATESTRUCT cas{FALSE, hOld};
    if (hook::Run(WH_CBT, HCBT_ACTIVATE, (WPARAM)hwnd, (LPARAM)&cas)) return;
  }
  {
    Guard g;
    t->hActive = hwnd;
    g_hForeground = hwnd;
    if (Window *w = FindQuiet(hwnd)) w->nZ = NextZ();
    if (Window *o = FindQuiet(hOtherForeground)) Post(o, WM_W32_ACTIVATE, FALSE, 0);
  }
  if (hOld && IsWindow(hOld)) {
    Send(hOld, WM_NCACTIVATE, FALSE, 0);
    Send(hOld, WM_ACTIVATE, WA_INACTIVE, (LPARAM)hwnd);
  }
  Send(hwnd, WM_NCACTIVATE, TRUE, 0);
  Send(hwnd, WM_ACTIVATE, WA_ACTIVE, (LPARAM)hOld);
}

}  // namespace w32::ws

using namespace w32;
using namespace w32::ws;

// ---- Position and size ----

W32API_FN BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
  WINDOWPOS wp{hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags};
  {
    Guard g;
    Window *w = Find(hWnd);
    if (!w) return FALSE;
    if (uFlags & SWP_NOMOVE) {
      wp.x = w->rcWindow.left;
      wp.y = w->rcWindow.top;
    }
    if (uFlags & SWP_NOSIZE) {
      wp.cx = Width(w->rcWindow);
      wp.cy = Height(w->rcWindow);
    }
    if (((uFlags & SWP_SHOWWINDOW) && (w->style & WS_VISIBLE)) || ((uFlags & SWP_HIDEWINDOW) && !(w->style & WS_VISIBLE)))
      wp.flags &= ~(SWP_SHOWWINDOW | SWP_HIDEWINDOW);
  }
  if (!(uFlags & SWP_NOSENDCHANGING)) Send(hWnd, WM_WINDOWPOSCHANGING, 0, (LPARAM)&wp);
  if (wp.cx < 0) wp.cx = 0;
  if (wp.cy < 0) wp.cy = 0;
  bool bSized, bMoved, bShown, bHidden, bActivate = false, bFrame = (wp.flags & SWP_FRAMECHANGED) != 0;
  RECT rcNewWindow;
  {
    Guard g;
    Window *w = Find(hWnd);
    if (!w) return FALSE;
    RECT rcOld = w->rcWindow;
    rcNewWindow = {wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
    bSized = Width(rcOld) != wp.cx || Height(rcOld) != wp.cy;
    bMoved = rcOld.left != wp.x || rcOld.top != wp.y;
    bShown = (wp.flags & SWP_SHOWWINDOW) != 0;
    bHidden = (wp.flags & SWP_HIDEWINDOW) != 0;
    if (!(wp.flags & SWP_NOZORDER)) {
      if (Window *p = Parent(w)) {
        auto &v = p->children;
        v.erase(std::remove(v.begin(), v.end(), hWnd), v.end());
        if (wp.hwndInsertAfter == HWND_BOTTOM) {
          v.push_back(hWnd);
        } else if (wp.hwndInsertAfter == HWND_TOP || wp.hwndInsertAfter == HWND_TOPMOST ||
                   wp.hwndInsertAfter == HWND_NOTOPMOST) {
          v.insert(v.begin(), hWnd);
        } else {
          auto it = std::find(v.begin(), v.end(), wp.hwndInsertAfter);
          v.insert(it == v.end() ? v.end() : it + 1, hWnd);
        }
      } else if (wp.hwndInsertAfter != HWND_BOTTOM) {
        w->nZ = NextZ();
      }
      if (wp.hwndInsertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
      if (wp.hwndInsertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
    }
    if (bSized || bMoved || bHidden) {
      if (w->style & WS_VISIBLE) InvalidateUnder(w, rcOld);
    }
    if (bShown) w->style |= WS_VISIBLE;
    if (bHidden) w->style &= ~WS_VISIBLE;
    w->rcWindow = rcNewWindow;
    bActivate = !(wp.flags & SWP_NOACTIVATE) && IsTopLevel(w) && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED);
  }
  if (bSized || bMoved || bFrame) {
    NCCALCSIZE_PARAMS ncp{};
    ncp.rgrc[0] = rcNewWindow;
    ncp.lppos = &wp;
    Send(hWnd, WM_NCCALCSIZE, TRUE, (LPARAM)&ncp);
    Guard g;
    if (Window *w = FindQuiet(hWnd)) {
      w->rcClient = ncp.rgrc[0];
      ResizeSurface(w);
    }
  }
  {
    Guard g;
    if (Window *w = FindQuiet(hWnd)) {
      if ((w->style & WS_VISIBLE) && !(wp.flags & SWP_NOREDRAW) && (bSized || bMoved || bShown || bFrame)) {
        w->bNcPaint = true;
        InvalidateLocked(w, nullptr, true, true);
      }
    }
  }
  Send(hWnd, WM_WINDOWPOSCHANGED, 0, (LPARAM)&wp);
  if (bActivate) Activate(hWnd, true);
  return TRUE;
}

W32API_FN BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
  return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight,
                      SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}

W32API_FN BOOL WINAPI BringWindowToTop(HWND hWnd) {
  return SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

W32API_FN BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
  bool bWasVisible, bChild, bActive;
  HWND hOwner;
  {
    Guard g;
    Window *w = Find(hWnd);
    if (!w) return FALSE;
    bWasVisible = (w->style & WS_VISIBLE) != 0;
    bChild = !IsTopLevel(w);
    bActive = w->pThread && w->pThread->hActive == hWnd;
    hOwner = w->hOwner;
    if (nCmdShow == SW_MINIMIZE || nCmdShow == SW_SHOWMINIMIZED || nCmdShow == SW_SHOWMINNOACTIVE ||
        nCmdShow == SW_FORCEMINIMIZE) {
      w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
    } else if (nCmdShow == SW_MAXIMIZE) {
      w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
    } else if (nCmdShow != SW_HIDE && nCmdShow != SW_SHOWNA && nCmdShow != SW_SHOW) {
      w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
    }
  }
  if (nCmdShow == SW_HIDE) {
    if (!bWasVisible) return FALSE;
    Send(hWnd, WM_SHOWWINDOW, FALSE, 0);
    SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (bActive) {
      Activate(hWnd, false);
      if (hOwner && IsWindowVisible(hOwner)) Activate(hOwner, true);
    }
    return TRUE;
  }
  bool bNoActivate = bChild || nCmdShow == SW_SHOWNA || nCmdShow == SW_SHOWNOACTIVATE ||
                     nCmdShow == SW_SHOWMINNOACTIVE || nCmdShow == SW_MINIMIZE || nCmdShow == SW_FORCEMINIMIZE;
  if (!bWasVisible) Send(hWnd, WM_SHOWWINDOW, TRUE, 0);
  SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
               SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | (bNoActivate ? SWP_NOACTIVATE : 0));
  return bWasVisible ? TRUE : FALSE;
}

W32API_FN BOOL WINAPI ShowWindowAsync(HWND hWnd, int nCmdShow) {
  Guard g;
  Window *w = Find(hWnd);
  return w && Post(w, WM_W32_SHOW, WPARAM(nCmdShow), 0);
}

W32API_FN BOOL WINAPI IsWindowVisible(HWND hWnd) {
  Guard g;
  Window *w = FindQuiet(hWnd);
  return w && ReallyVisible(w);
}

W32API_FN BOOL WINAPI IsIconic(HWND hWnd) {
  Guard g;
  Window *w = FindQuiet(hWnd);
  return w && (w->style & WS_MINIMIZE);
}

W32API_FN BOOL WINAPI IsZoomed(HWND hWnd) {
  Guard g;
  Window *w = FindQuiet(hWnd);
  return w && (w->style & WS_MAXIMIZE);
}

W32API_FN BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable) {
  bool bWasDisabled, bFocusInside = false;
  {
    Guard g;
    Window *w = Find(hWnd);
    if (!w) return FALSE;
    bWasDisabled = (w->style & WS_DISABLED) != 0;
    if (bWasDisabled == !bEnable) return bWasDisabled;
    if (bEnable) {
      w->style &= ~WS_DISABLED;
    } else {
      w->style |= WS_DISABLED;
      if (w->pThread)
        for (Window *f = FindQuiet(w->pThread->hFocus); f; f = Parent(f))
          if (f == w) bFocusInside = true;
    }
    InvalidateLocked(w, nullptr, true, true);
    w->bNcPaint = true;
  }
  if (!bEnable) Send(hWnd, WM_CANCELMODE, 0, 0);
  if (bFocusInside) {
    Guard g;
    Window *w = FindQuiet(hWnd);
    bool bSameThread = w && OnThisThread(w);
    g.unlock();
    if (bSameThread) ChangeFocus(nullptr);
  }
  Send(hWnd, WM_ENABLE, bEnable, 0);
  return bWasDisabled;
}

W32API_FN BOOL WINAPI IsWindowEnabled(HWND hWnd) {
  Guard g;
  Window *w = FindQuiet(hWnd);
  return w && !(w->style & WS_DISABLED);
}

W32API_FN BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
  if (!lpRect) return FALSE;
  if (hWnd == kDesktop) {
    *lpRect = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return TRUE;
  }
  Guard g;
  Window *w = Find(hWnd);
  if (!w) return FALSE;
  *lpRect = ScreenWindowRect(w);
  return TRUE;
}

W32API_FN BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
  if (!lpRect) return FALSE;
  if (hWnd == kDesktop) return GetWindowRect(hWnd, lpRect);
  Guard g;
  Window *w = Find(hWnd);
  if (!w) return FALSE;
  *lpRect = {0, 0, Width(w->rcClient), Height(w->rcClient)};
  return TRUE;
}

W32API_FN BOOL WINAPI AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle) {
  if (!lpRect) return FALSE;
  if (!(dwStyle & (WS_CHILD | WS_POPUP))) dwStyle |= WS_CAPTION;
  RECT r = NonClientInsets(dwStyle, dwExStyle, bMenu != FALSE);
  lpRect->left -= r.left;
  lpRect->top -= r.top;
  lpRect->right += r.right;
  lpRect->bottom += r.bottom;
  return TRUE;
}

W32API_FN BOOL WINAPI AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu) {
  return AdjustWindowRectEx(lpRect, dwStyle, bMenu, 0);
}

namespace {

bool Origin(HWND hwnd, POINT *pt) {
  if (!hwnd || hwnd == kDesktop) {
    *pt = {0, 0};
    return true;
  }
  Window *w = Find(hwnd);
  if (!w) return false;
  *pt = ClientOrigin(w);
  return true;
}

}  // namespace

W32API_FN BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
  Guard g;
  POINT o;
  if (!lpPoint || !hWnd || !Origin(hWnd, &o)) return FALSE;
  lpPoint->x -= o.x;
  lpPoint->y -= o.y;
  return TRUE;
}

W32API_FN BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
  Guard g;
  POINT o;
  if (!lpPoint || !hWnd || !Origin(hWnd, &o)) return FALSE;
  lpPoint->x += o.x;
  lpPoint->y += o.y;
  return TRUE;
}

W32API_FN int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints) {
  Guard g;
  POINT a, b;
  if (!Origin(hWndFrom, &a) || !Origin(hWndTo, &b)) return 0;
  LONG dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; i < cPoints; ++i) {
    lpPoints[i].x += dx;
    lpPoints[i].y += dy;
  }
  SetLastError(ERROR_SUCCESS);
  return MAKELONG(WORD(dx), WORD(dy));
}

namespace {

bool Contains(const RECT &r, POINT pt) { return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom; }

// The deepest visible, enabled child under a point, asking each window whether it is
// transparent there (WM_NCHITTEST): a static without SS_NOTIFY lets the point through.
HWND HitChild(HWND hwnd, POINT pt) {
  std::vector<HWND> children;
  {
    Guard g;
    Window *w = FindQuiet(hwnd);
    if (!w) return nullptr;
    children = w->children;
  }
  for (HWND h : children) {
    {
      Guard g;
      Window *c = FindQuiet(h);
      if (!c || !(c->style & WS_VISIBLE) || !Contains(ScreenWindowRect(c), pt)) continue;
      if (c->style & WS_DISABLED) return hwnd;  // a disabled window takes no input: its parent does
    }
    if (Send(h, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y)) == HTTRANSPARENT) continue;
    HWND hDeeper = HitChild(h, pt);
    return hDeeper ? hDeeper : h;
  }
  return nullptr;
}

}  // namespace

W32API_FN HWND WINAPI WindowFromPoint(POINT Point) {
  std::vector<HWND> top;
  {
    Guard g;
    for (Window *w : TopLevelWindows())
      if ((w->style & WS_VISIBLE) && Contains(ScreenWindowRect(w), Point)) top.push_back(w->hwnd);
  }
  for (HWND h : top) {
    if (Send(h, WM_NCHITTEST, 0, MAKELPARAM(Point.x, Point.y)) == HTTRANSPARENT) continue;
    HWND hChild = HitChild(h, Point);
    return hChild ? hChild : h;
  }
  return nullptr;
}

W32API_FN HWND WINAPI ChildWindowFromPointEx(HWND hwnd, POINT pt, UINT flags) {
  Guard g;
  Window *w = Find(hwnd);
  if (!w) return nullptr;
  POINT o = ClientOrigin(w);
  POINT s{pt.x + o.x, pt.y + o.y};
  if (!Contains(ScreenWindowRect(w), s)) return nullptr;
  for (HWND h : w->children) {
    Window *c = FindQuiet(h);
    if (!c || !Contains(ScreenWindowRect(c), s)) continue;
    if ((flags & CWP_SKIPINVISIBLE) && !(c->style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (c->exStyle & WS_EX_TRANSPARENT)) continue;
    return h;
  }
  return hwnd;
}

W32API_FN HWND WINAPI ChildWindowFromPoint(HWND hWndParent, POINT Point) {
  return ChildWindowFromPointEx(hWndParent, Point, CWP_ALL);
}

W32API_FN BOOL WINAPI GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT *lpwndpl) {
  Guard g;
  Window *w = Find(hWnd);
  if (!w || !lpwndpl) return FALSE;
  lpwndpl->flags = 0;
  lpwndpl->showCmd = !(w->style & WS_VISIBLE) ? SW_HIDE
                     : (w->style & WS_MINIMIZE) ? SW_SHOWMINIMIZED
                     : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                                : SW_SHOWNORMAL;
  lpwndpl->ptMinPosition = {-1, -1};
  lpwndpl->ptMaxPosition = {-1, -1};
  lpwndpl->rcNormalPosition = w->rcWindow;
  return TRUE;
}

// ---- Focus and activation ----

W32API_FN HWND WINAPI SetFocus(HWND hWnd) {
  if (hWnd) {
    Guard g;
    Window *w = Find(hWnd);
    if (!w) return nullptr;
    if (w->tid != DWORD(gettid())) return nullptr;  // a window of another thread's input
  }
  return ChangeFocus(hWnd);
}

W32API_FN HWND WINAPI GetFocus(void) {
  std::shared_ptr<ThreadState> t = CurrentThread();
  Guard g;
  return FindQuiet(t->hFocus) ? t->hFocus : nullptr;
}

W32API_FN HWND WINAPI SetActiveWindow(HWND hWnd) {
  std::shared_ptr<ThreadState> t = CurrentThread();
  HWND hOld;
  {
    Guard g;
    hOld = t->hActive;
    Window *w = Find(hWnd);
    if (!w || w->tid != DWORD(gettid())) return nullptr;
  }
  Activate(hWnd, true);
  return hOld;
}

W32API_FN HWND WINAPI GetActiveWindow(void) {
  std::shared_ptr<ThreadState> t = CurrentThread();
  Guard g;
  return FindQuiet(t->hActive) ? t->hActive : nullptr;
}

W32API_FN BOOL WINAPI SetForegroundWindow(HWND hWnd) {
  {
    Guard g;
    if (!Find(hWnd)) return FALSE;
  }
  Activate(hWnd, true);  // another thread's window: posted, never waited for
  return TRUE;
}

W32API_FN HWND WINAPI GetForegroundWindow(void) {
  Guard g;
  return FindQuiet(g_hForeground) ? g_hForeground : nullptr;
}

W32API_FN BOOL WINAPI AllowSetForegroundWindow(DWORD dwProcessId) { return TRUE; }
W32API_FN BOOL WINAPI LockSetForegroundWindow(UINT uLockCode) { return TRUE; }

W32API_FN HWND WINAPI SetCapture(HWND hWnd) {
  std::shared_ptr<ThreadState> t = CurrentThread();
  Guard g;
  HWND hOld = t->hCapture;
  t->hCapture = FindQuiet(hWnd) ? hWnd : nullptr;
  return hOld;
}

W32API_FN HWND WINAPI GetCapture(void) {
  std::shared_ptr<ThreadState> t = CurrentThread();
  Guard g;
  return FindQuiet(t->hCapture) ? t->hCapture : nullptr;
}

W32API_FN BOOL WINAPI ReleaseCapture(void) {
  std::shared_ptr<ThreadState> t = CurrentThread();
  HWND hOld;
  {
    Guard g;
    hOld = t->hCapture;
    t->hCapture = nullptr;
  }
  if (hOld && IsWindow(hOld)) Send(hOld, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

W32API_FN BOOL WINAPI FlashWindow(HWND hWnd, BOOL bInvert) { return IsWindow(hWnd) && GetActiveWindow() == hWnd; }

// ---- Monitors ----

W32API_FN HMONITOR WINAPI MonitorFromWindow(HWND hwnd, DWORD dwFlags) { return (HMONITOR)(uintptr_t)0x00010001; }
W32API_FN HMONITOR WINAPI MonitorFromPoint(POINT pt, DWORD dwFlags) { return (HMONITOR)(uintptr_t)0x00010001; }

W32API_FN BOOL WINAPI GetMonitorInfoA(HMONITOR hMonitor, LPMONITORINFO lpmi) {
  if (!lpmi || lpmi->cbSize < sizeof(MONITORINFO)) return FALSE;
  int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  lpmi->rcMonitor = {0, 0, cx, cy};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &lpmi->rcWork, 0);
  lpmi->dwFlags = MONITORINFOF_PRIMARY;
  return TRUE;
}

// ---- Rectangles ----

W32API_FN BOOL WINAPI SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom) {
  if (!lprc) return FALSE;
  *lprc = {xLeft, yTop, xRight, yBottom};
  return TRUE;
}

W32API_FN BOOL WINAPI SetRectEmpty(LPRECT lprc) { return SetRect(lprc, 0, 0, 0, 0); }

W32API_FN BOOL WINAPI CopyRect(LPRECT lprcDst, const RECT *lprcSrc) {
  if (!lprcDst || !lprcSrc) return FALSE;
  *lprcDst = *lprcSrc;
  return TRUE;
}

W32API_FN BOOL WINAPI InflateRect(LPRECT lprc, int dx, int dy) {
  if (!lprc) return FALSE;
  lprc->left -= dx;
  lprc->right += dx;
  lprc->top -= dy;
  lprc->bottom += dy;
  return TRUE;
}

W32API_FN BOOL WINAPI OffsetRect(LPRECT lprc, int dx, int dy) {
  if (!lprc) return FALSE;
  lprc->left += dx;
  lprc->right += dx;
  lprc->top += dy;
  lprc->bottom += dy;
  return TRUE;
}

W32API_FN BOOL WINAPI IsRectEmpty(const RECT *lprc) {
  return !lprc || lprc->right <= lprc->left || lprc->bottom <= lprc->top;
}

W32API_FN BOOL WINAPI EqualRect(const RECT *a, const RECT *b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

W32API_FN BOOL WINAPI IntersectRect(LPRECT lprcDst, const RECT *a, const RECT *b) {
  if (!lprcDst || !a || !b) return FALSE;
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    SetRectEmpty(lprcDst);
    return FALSE;
  }
  *lprcDst = r;
  return TRUE;
}

W32API_FN BOOL WINAPI UnionRect(LPRECT lprcDst, const RECT *a, const RECT *b) {
  if (!lprcDst || !a || !b) return FALSE;
  if (IsRectEmpty(a)) {
    if (IsRectEmpty(b)) {
      SetRectEmpty(lprcDst);
      return FALSE;
    }
    *lprcDst = *b;
    return TRUE;
  }
  if (IsRectEmpty(b)) {
    *lprcDst = *a;
    return TRUE;
  }
  *lprcDst = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
              std::max(a->bottom, b->bottom)};
  return TRUE;
}

W32API_FN BOOL WINAPI SubtractRect(LPRECT lprcDst, const RECT *a, const RECT *b) {
  if (!lprcDst || !a || !b) return FALSE;
  RECT r = *a, i;
  if (IntersectRect(&i, a, b)) {
    // Only a part that leaves a rectangle is taken away.
    if (i.left == r.left && i.right == r.right) {
      if (i.top == r.top) r.top = i.bottom;
      else if (i.bottom == r.bottom) r.bottom = i.top;
    } else if (i.top == r.top && i.bottom == r.bottom) {
      if (i.left == r.left) r.left = i.right;
      else if (i.right == r.right) r.right = i.left;
    }
  }
  *lprcDst = r;
  return !IsRectEmpty(&r);
}

W32API_FN BOOL WINAPI PtInRect(const RECT *lprc, POINT pt) { return lprc && Contains(*lprc, pt); }
