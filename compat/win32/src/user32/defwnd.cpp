// The default window procedure: texts, the frame and caption (drawn in the classic look),
// scroll bars, hit testing, closing, activation and the default colours of controls.
#include "wndsys.h"
#include <windowsx.h>
#include "draw.h"

#include "gdi32/gdi.h"
#include "kernel32/codepage.h"
#include "machine/machine.h"

#include <string.h>

#include <algorithm>

namespace w32::ws {

namespace {

COLORREF Sys(int n) { return GetSysColor(n); }

// The rectangles are in window coordinates, so they suit a window DC without further shifting. A
// caption or scroll bar the window does not have stays an empty rectangle, which the drawing and
// hit testing code relies on.
struct Frame {
  RECT rcWindow;  // window coordinates (0, 0 at the top left)
  RECT rcClient;
  RECT rcCaption{};
  RECT rcVScroll{}, rcHScroll{};
  DWORD style, exStyle;
  bool bCaption;
};

// Works out the frame for both PaintNonClient and HitTest, so what is drawn and what is hit stay
// in step. Both callers hold the Guard here; the result holds plain values and can be used after
// the lock is gone.
Frame Measure(Window *w) {
  Frame f;
  f.style = w->style;
  f.exStyle = w->exStyle;
  RECT sw = ScreenWindowRect(w), sc = ScreenClientRect(w);
  f.rcWindow = {0, 0, sw.right - sw.left, sw.bottom - sw.top};
  f.rcClient = sc;
  OffsetRect(&f.rcClient, -sw.left, -sw.top);
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so both must be set. A test for nonzero
  // would take a merely bordered window for one with a caption.
  f.bCaption = (w->style & WS_CAPTION) == WS_CAPTION;
  if (f.bCaption) {
    // The client and static edges are masked out because they lie below the caption, around the
    // client area; only the outer frame moves the caption inwards.
    RECT in = NonClientInsets(w->style & ~WS_CAPTION, w->exStyle & ~(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE), false);
    int h = (w->exStyle & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
    // The last row of the caption height is left out of the rectangle. With a height of 19 the
    // caption gets 18 rows, and PaintNonClient fills the nineteenth with the face colour.
    f.rcCaption = {in.left, in.top, f.rcWindow.right - in.right, in.top + h - 1};
  }
  int sb = GetSystemMetrics(SM_CXVSCROLL);
  // The bars lie just outside the client rectangle, in the space WM_NCCALCSIZE took away from it.
  // With both styles the corner where they meet belongs to neither bar.
  if (w->style & WS_VSCROLL) f.rcVScroll = {f.rcClient.right, f.rcClient.top, f.rcClient.right + sb, f.rcClient.bottom};
  if (w->style & WS_HSCROLL) f.rcHScroll = {f.rcClient.left, f.rcClient.bottom, f.rcClient.right, f.rcClient.bottom + sb};
  return f;
}

void DrawScrollBar(HDC hdc, const RECT &rc, const ScrollBarState &s, bool bVertical) {
  if (IsRectEmpty(&rc)) return;
  // The thickness of the bar is also the length of each arrow button, which makes the buttons
  // square.
  int n = bVertical ? rc.right - rc.left : rc.bottom - rc.top;
  RECT a = rc, b = rc;
  if (bVertical) {
    a.bottom = a.top + n;
    b.top = b.bottom - n;
  } else {
    a.right = a.left + n;
    b.left = b.right - n;
  }
  UINT uInactive = s.bDisabled ? DFCS_INACTIVE : 0;
  DrawFrameControl(hdc, &a, DFC_SCROLL, (bVertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | uInactive);
  DrawFrameControl(hdc, &b, DFC_SCROLL, (bVertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | uInactive);
  RECT track = rc;
  if (bVertical) {
    track.top = a.bottom;
    track.bottom = b.top;
  } else {
    track.left = a.right;
    track.right = b.left;
  }
  // The track: the checker of face and highlight, seen from afar.
  COLORREF a1 = Sys(COLOR_BTNFACE), a2 = Sys(COLOR_BTNHIGHLIGHT);
  FillSolid(hdc, track, RGB((GetRValue(a1) + GetRValue(a2)) / 2, (GetGValue(a1) + GetGValue(a2)) / 2,
                            (GetBValue(a1) + GetBValue(a2)) / 2));
  // The range includes both ends: 0 to 99 is 100 positions.
  int nRange = s.nMax - s.nMin + 1;
  int nTrack = bVertical ? track.bottom - track.top : track.right - track.left;
  // No thumb is drawn for a disabled bar, an empty range, a track shorter than one button, or a
  // page that covers the whole range.
  if (s.bDisabled || nRange <= 0 || nTrack < n || (s.nPage && int(s.nPage) >= nRange)) return;
  // The thumb takes the page's share of the track but at least half a button. A track of 200, a
  // range of 100 and a page of 10 give 20. The product is made in 64 bits because large ranges
  // would overflow an int.
  int nThumb = s.nPage ? std::max(n / 2, int(int64_t(nTrack) * s.nPage / nRange)) : n;
  nThumb = std::min(nThumb, nTrack);
  // The last position that still shows a full page: a maximum of 99 with a page of 10 gives 90.
  // Pages of 0 and 1 both leave the maximum itself.
  int nMaxPos = s.nMax - std::max<int>(int(s.nPage) - 1, 0);
  int nPos = std::max(s.nMin, std::min(s.nPos, nMaxPos));
  // The thumb travels only the track less its own length. With a track of 200, a thumb of 20 and
  // position 45 of 0 to 90 the offset is 180 * 45 / 90 = 90. The test keeps a single possible
  // position from dividing by zero.
  int nOffset = nMaxPos > s.nMin ? int(int64_t(nTrack - nThumb) * (nPos - s.nMin) / (nMaxPos - s.nMin)) : 0;
  RECT thumb = track;
  if (bVertical) {
    thumb.top += nOffset;
    thumb.bottom = thumb.top + nThumb;
  } else {
    thumb.left += nOffset;
    thumb.right = thumb.left + nThumb;
  }
  DrawEdge(hdc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
}

// Lays out the caption from both ends: the icon moves x to the right, the buttons move bx to the
// left, and the text gets what remains between them. It reads the caller's copy of the window, so
// it needs no lock.
void DrawCaption(HDC hdc, Window *w, const Frame &f, bool bActive) {
  RECT r = f.rcCaption;
  COLORREF c1 = Sys(bActive ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
  COLORREF c2 = Sys(bActive ? COLOR_GRADIENTACTIVECAPTION : COLOR_GRADIENTINACTIVECAPTION);
  int cx = r.right - r.left;
  for (int i = 0; i < cx; ++i) {
    // t runs from 0 to 256, so the first column is exactly c1 and the last exactly c2. In a
    // caption 101 wide, column 50 gives 50 * 256 / 100 = 128, an even mix. A width of one would
    // divide by zero.
    int t = cx > 1 ? i * 256 / (cx - 1) : 0;
    COLORREF c = RGB((GetRValue(c1) * (256 - t) + GetRValue(c2) * t) / 256, (GetGValue(c1) * (256 - t) + GetGValue(c2) * t) / 256,
                     (GetBValue(c1) * (256 - t) + GetBValue(c2) * t) / 256);
    FillSolid(hdc, {r.left + i, r.top, r.left + i + 1, r.bottom}, c);
  }
  int h = r.bottom - r.top;
  int x = r.left + 2;
  // The small icon of a window with a system menu that is no dialog frame.
  HICON hIcon = w->hIconSmall ? w->hIconSmall : w->hIconBig;
  if (!hIcon && w->pClass) hIcon = w->pClass->hIconSm ? w->pClass->hIconSm : w->pClass->hIcon;
  if ((w->style & WS_SYSMENU) && !(w->exStyle & WS_EX_DLGMODALFRAME) && hIcon) {
    DrawIconEx(hdc, x, r.top + (h - 16) / 2, hIcon, 16, 16, 0, nullptr, DI_NORMAL);
    x += 18;
  }
  // Buttons from the right: close, then maximise and minimise, or help.
  int bw = h - 2, bh = h - 4;
  // A caption 18 high gives buttons 16 wide and 14 high, the first starting 18 pixels from the
  // right. HitTest repeats this sum for HTCLOSE, so the two must change together.
  int bx = r.right - 2 - bw;
  if (w->style & WS_SYSMENU) {
    RECT b{bx, r.top + 2, bx + bw, r.top + 2 + bh};
    DrawFrameControl(hdc, &b, DFC_CAPTION, DFCS_CAPTIONCLOSE);
    bx -= bw + 2;
    // Either of the two styles brings both buttons; the one whose style is absent is drawn
    // inactive.
    if (w->style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) {
      RECT m{bx, r.top + 2, bx + bw, r.top + 2 + bh};
      DrawFrameControl(hdc, &m, DFC_CAPTION, (w->style & WS_MAXIMIZE ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX) |
                                                 ((w->style & WS_MAXIMIZEBOX) ? 0 : DFCS_INACTIVE));
      bx -= bw;
      RECT n{bx, r.top + 2, bx + bw, r.top + 2 + bh};
      DrawFrameControl(hdc, &n, DFC_CAPTION, DFCS_CAPTIONMIN | ((w->style & WS_MINIMIZEBOX) ? 0 : DFCS_INACTIVE));
      bx -= 2;
    } else if (w->exStyle & WS_EX_CONTEXTHELP) {
      RECT q{bx, r.top + 2, bx + bw, r.top + 2 + bh};
      DrawFrameControl(hdc, &q, DFC_CAPTION, DFCS_CAPTIONHELP);
      bx -= 2;
    }
  }
  NONCLIENTMETRICSA ncm{};
  ncm.cbSize = sizeof ncm;
  SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
  HFONT hFont = CreateFontIndirectA(&ncm.lfCaptionFont);
  HGDIOBJ hOld = SelectObject(hdc, hFont);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, Sys(bActive ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
  RECT t{x, r.top, bx, r.bottom};
  DrawTextWide(hdc, w->text, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  // The font must leave the DC before it is deleted, as GDI does not allow deleting a selected
  // object.
  SelectObject(hdc, hOld);
  DeleteObject(hFont);
}

// Copies what it needs under the Guard and draws after releasing it, so the GDI calls run without
// the lock. Even the early exit unlocks before it gives back the DC.
void PaintNonClient(HWND hwnd) {
  HDC hdc = GetWindowDC(hwnd);
  Frame f;
  ScrollBarState sv, sh;
  bool bActive;
  Window copy;
  {
    Guard g;
    Window *w = FindQuiet(hwnd);
    if (!w) {
      g.unlock();
      ReleaseDC(hwnd, hdc);
      return;
    }
    f = Measure(w);
    sv = w->scroll[SB_VERT];
    sh = w->scroll[SB_HORZ];
    // The comparison is with the root window, so a captioned child looks active whenever its
    // top-level window is.
    bActive = w->pThread && w->pThread->hActive == Root(w)->hwnd;
    // Only the fields DrawCaption reads are copied. If it comes to read another one, that field
    // must be added here, or it will see a default value.
    copy.style = w->style;
    copy.exStyle = w->exStyle;
    copy.text = w->text;
    copy.hIconBig = w->hIconBig;
    copy.hIconSmall = w->hIconSmall;
    copy.pClass = w->pClass;
  }
  // Nothing of the client area is drawn here.
  ExcludeClipRect(hdc, f.rcClient.left, f.rcClient.top, f.rcClient.right, f.rcClient.bottom);
  RECT r = f.rcWindow;
  // Each layer drawn shrinks r, so the next one falls inside it: a thick frame on a window 100
  // wide goes from 0..100 to 2..98, 3..97 and 4..96. A caption without WS_THICKFRAME takes this
  // first branch, as WS_CAPTION contains WS_DLGFRAME.
  if ((f.exStyle & WS_EX_DLGMODALFRAME) || ((f.style & WS_DLGFRAME) && !(f.style & WS_THICKFRAME))) {
    DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    FrameRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
    InflateRect(&r, -1, -1);
  } else if (f.style & WS_THICKFRAME) {
    DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    FrameRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
    InflateRect(&r, -1, -1);
    FrameRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
    InflateRect(&r, -1, -1);
  } else if (f.style & WS_BORDER) {
    FrameRect(hdc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  if (f.bCaption) {
    DrawCaption(hdc, &copy, f, bActive);
    FillSolid(hdc, {f.rcCaption.left, f.rcCaption.bottom, f.rcCaption.right, f.rcCaption.bottom + 1}, Sys(COLOR_BTNFACE));
    // From here r starts below the caption, so that the edges enclose the client area and scroll
    // bars only.
    r.top = f.rcCaption.bottom + 1;
  }
  if (f.exStyle & WS_EX_CLIENTEDGE) DrawEdge(hdc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  if (f.exStyle & WS_EX_STATICEDGE) DrawEdge(hdc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  DrawScrollBar(hdc, f.rcVScroll, sv, true);
  DrawScrollBar(hdc, f.rcHScroll, sh, false);
  if (!IsRectEmpty(&f.rcVScroll) && !IsRectEmpty(&f.rcHScroll))
    FillSolid(hdc, {f.rcVScroll.left, f.rcHScroll.top, f.rcVScroll.right, f.rcHScroll.bottom}, Sys(COLOR_BTNFACE));
  ReleaseDC(hwnd, hdc);
}

// Tests from the inside outwards in the coordinates each rectangle uses: window and client in
// screen coordinates, the rest relative to the window's corner. A vanished window and a point
// outside both give HTNOWHERE.
LRESULT HitTest(HWND hwnd, POINT pt) {
  Guard g;
  Window *w = FindQuiet(hwnd);
  if (!w) return HTNOWHERE;
  RECT sw = ScreenWindowRect(w);
  if (!PtInRect(&sw, pt)) return HTNOWHERE;
  RECT sc = ScreenClientRect(w);
  if (PtInRect(&sc, pt)) return HTCLIENT;
  Frame f = Measure(w);
  POINT p{pt.x - sw.left, pt.y - sw.top};
  if (PtInRect(&f.rcVScroll, p)) return HTVSCROLL;
  if (PtInRect(&f.rcHScroll, p)) return HTHSCROLL;
  if (f.bCaption && PtInRect(&f.rcCaption, p)) {
    int h = f.rcCaption.bottom - f.rcCaption.top;
    if ((w->style & WS_SYSMENU) && p.x >= f.rcCaption.right - 2 - (h - 2)) return HTCLOSE;
    // The 18 pixels end where the small icon ends: DrawCaption puts it 2 from the left and makes
    // it 16 wide.
    if ((w->style & WS_SYSMENU) && p.x < f.rcCaption.left + 18) return HTSYSMENU;
    return HTCAPTION;
  }
  // What is left is the frame, the edges and the corner between two scroll bars.
  return HTBORDER;
}

// The class brush of a window: a brush or a COLOR_ value plus one.
HBRUSH ClassBrush(HWND hwnd) {
  Guard g;
  Window *w = FindQuiet(hwnd);
  return w && w->pClass ? ResolveBrush(w->pClass->hbrBackground) : nullptr;
}

HWND ParentOf(HWND hwnd) {
  // Gives null for windows without WS_CHILD, which is where messages handed up from child to
  // parent stop. The lock is released on return, so callers can Send to the parent without holding
  // it.
  Guard g;
  Window *w = FindQuiet(hwnd);
  return w && (w->style & WS_CHILD) ? w->hParent : nullptr;
}

// Copies a window's ANSI text into a buffer of n bytes, never cutting a double-byte character.
LRESULT CopyText(HWND hwnd, char *psz, size_t n) {
  std::string str;
  {
    Guard g;
    Window *w = FindQuiet(hwnd);
    // A size of 0 must leave here, since n - 1 below would wrap round to a huge number.
    if (!w || !psz || n == 0) return 0;
    str = AnsiText(w);
  }
  size_t nCopy = 0;
  while (nCopy < str.size()) {
    size_t nLen = IsDBCSLeadByte(BYTE(str[nCopy])) && nCopy + 1 < str.size() ? 2 : 1;
    // One byte is kept for the terminator. With a buffer of 4 and a text of two letters and a
    // double-byte character, 2 + 2 exceeds 3, so only the two letters are copied.
    if (nCopy + nLen > n - 1) break;
    nCopy += nLen;
  }
  memcpy(psz, str.data(), nCopy);
  psz[nCopy] = 0;
  return LRESULT(nCopy);
}

}  // namespace

}  // namespace w32::ws

using namespace w32;
using namespace w32::ws;

// Cases that touch the window's state hold the Guard; those that Send to a window do so without
// it, because the receiving procedure may run any code and take the lock itself.
W32API_FN LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  switch (Msg) {
    case WM_NCCREATE: {
      Guard g;
      if (Window *w = FindQuiet(hWnd)) {
        w->scroll[SB_VERT].bVisible = (w->style & WS_VSCROLL) != 0;
        w->scroll[SB_HORZ].bVisible = (w->style & WS_HSCROLL) != 0;
      }
      // FALSE would make the creation of the window fail.
      return TRUE;
    }
    case WM_NCCALCSIZE: {
      auto *p = reinterpret_cast<RECT *>(lParam);  // rgrc[0] of NCCALCSIZE_PARAMS is the first member
      Guard g;
      Window *w = FindQuiet(hWnd);
      if (!w || !p) return 0;
      // A child's id is its control number, so it must not count here; only a window without
      // WS_CHILD passes it on.
      RECT in = NonClientInsets(w->style, w->exStyle, !(w->style & WS_CHILD) && w->id);
      p->left += in.left;
      p->top += in.top;
      p->right -= in.right;
      p->bottom -= in.bottom;
      if (w->style & WS_VSCROLL) p->right -= GetSystemMetrics(SM_CXVSCROLL);
      if (w->style & WS_HSCROLL) p->bottom -= GetSystemMetrics(SM_CYHSCROLL);
      // A window smaller than its frame gets an empty client area, not an inverted one. At 10 wide
      // with insets of 4 and a bar of 16, left is 4 and right would be -10; it becomes 4.
      if (p->right < p->left) p->right = p->left;
      if (p->bottom < p->top) p->bottom = p->top;
      return 0;
    }
    case WM_NCPAINT: PaintNonClient(hWnd); return 0;
    case WM_NCACTIVATE: {
      Guard g;
      if (Window *w = FindQuiet(hWnd)) {
        // Nothing is painted at once: the frame is marked and the window's thread woken.
        w->bNcPaint = true;
        if (w->pThread) Wake(*w->pThread);
      }
      return TRUE;
    }
    case WM_NCHITTEST: return HitTest(hWnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The pair is needed even though nothing is drawn: BeginPaint validates the update region,
      // and without that WM_PAINT would keep coming.
      BeginPaint(hWnd, &ps);
      EndPaint(hWnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH hbr = ClassBrush(hWnd);
      if (!hbr) return 0;
      RECT rc;
      GetClientRect(hWnd, &rc);
      FillRect((HDC)wParam, &rc, hbr);
      return 1;
    }
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLORBTN: case WM_CTLCOLORDLG: case WM_CTLCOLORSTATIC: case WM_CTLCOLORSCROLLBAR:
      SetBkColor((HDC)wParam, GetSysColor(COLOR_BTNFACE));
      SetTextColor((HDC)wParam, GetSysColor(COLOR_WINDOWTEXT));
      return (LRESULT)GetSysColorBrush(COLOR_BTNFACE);
    case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX:
      SetBkColor((HDC)wParam, GetSysColor(COLOR_WINDOW));
      SetTextColor((HDC)wParam, GetSysColor(COLOR_WINDOWTEXT));
      return (LRESULT)GetSysColorBrush(COLOR_WINDOW);
    case WM_SETTEXT: {
      Guard g;
      Window *w = FindQuiet(hWnd);
      if (!w) return FALSE;
      w->text = lParam ? CodePageToWide(reinterpret_cast<const char *>(lParam), -1, CP_ACP) : std::u16string();
      // Only a window with a caption shows its text in the frame, so others need no frame repaint.
      if ((w->style & WS_CAPTION) == WS_CAPTION) {
        w->bNcPaint = true;
        if (w->pThread) Wake(*w->pThread);
      }
      return TRUE;
    }
    case WM_GETTEXT: return CopyText(hWnd, reinterpret_cast<char *>(lParam), size_t(wParam));
    case WM_GETTEXTLENGTH: {
      Guard g;
      Window *w = FindQuiet(hWnd);
      // Counts ANSI bytes, not the UTF-16 units stored, so a double-byte character counts two.
      // That matches what CopyText delivers.
      return w ? LRESULT(AnsiText(w).size()) : 0;
    }
    case WM_CLOSE: DestroyWindow(hWnd); return 0;
    case WM_SYSCOMMAND:
      // The low four bits of a system command are for the system's own use and must be masked off:
      // 0xF063 is still SC_CLOSE, 0xF060.
      switch (wParam & 0xFFF0) {
        case SC_CLOSE: Send(hWnd, WM_CLOSE, 0, 0); return 0;
        case SC_MINIMIZE: ShowWindow(hWnd, SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(hWnd, SW_MAXIMIZE); return 0;
        case SC_RESTORE: ShowWindow(hWnd, SW_RESTORE); return 0;
        default: return 0;
      }
    case WM_SYSKEYDOWN:
      // Alt+F4 may reach a child with the focus, so the command goes to the root window.
      if (wParam == VK_F4) PostMessageA(GetAncestor(hWnd, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_SYSCHAR: MessageBeep(0); return 0;
    case WM_WINDOWPOSCHANGED: {
      auto *wp = reinterpret_cast<const WINDOWPOS *>(lParam);
      RECT rc;
      {
        Guard g;
        Window *w = FindQuiet(hWnd);
        if (!w) return 0;
        rc = w->rcClient;
      }
      // The flags are negative: a clear SWP_NOMOVE means the window moved. A window procedure that
      // keeps WM_WINDOWPOSCHANGED to itself does not get WM_MOVE and WM_SIZE from here.
      if (!(wp->flags & SWP_NOMOVE)) Send(hWnd, WM_MOVE, 0, MAKELPARAM(rc.left, rc.top));
      // A changed frame can alter the client area while the window keeps its size, so it counts as
      // a size change too.
      if (!(wp->flags & SWP_NOSIZE) || (wp->flags & SWP_FRAMECHANGED))
        Send(hWnd, WM_SIZE, IsIconic(hWnd) ? SIZE_MINIMIZED : IsZoomed(hWnd) ? SIZE_MAXIMIZED : SIZE_RESTORED,
             MAKELPARAM(rc.right - rc.left, rc.bottom - rc.top));
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(hWnd)) {
        HWND hFocus = GetFocus();
        // A focus already inside the window is left alone.
        if (!hFocus || (hFocus != hWnd && !IsChild(hWnd, hFocus))) SetFocus(hWnd);
      }
      return 0;
    case WM_MOUSEACTIVATE: {
      HWND hParent = ParentOf(hWnd);
      if (hParent) {
        // The parent is asked first and any nonzero answer stands.
        LRESULT r = Send(hParent, WM_MOUSEACTIVATE, wParam, lParam);
        if (r) return r;
      }
      return MA_ACTIVATE;
    }
    case WM_SETCURSOR: {
      HWND hParent = ParentOf(hWnd);
      if (hParent && Send(hParent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      return TRUE;
    }
    case WM_RBUTTONUP: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // The button message carries client coordinates, WM_CONTEXTMENU screen coordinates.
      ClientToScreen(hWnd, &pt);
      Send(hWnd, WM_CONTEXTMENU, (WPARAM)hWnd, MAKELPARAM(pt.x, pt.y));
      return 0;
    }
    case WM_CONTEXTMENU: case WM_HELP: case WM_MOUSEWHEEL: {
      HWND hParent = ParentOf(hWnd);
      if (hParent) return Send(hParent, Msg, wParam, lParam);
      return 0;
    }
    case WM_SETICON: {
      Guard g;
      Window *w = FindQuiet(hWnd);
      if (!w) return 0;
      // Anything but ICON_BIG lands in the small slot. The previous icon is returned, not
      // destroyed here.
      HICON &slot = wParam == ICON_BIG ? w->hIconBig : w->hIconSmall;
      HICON old = slot;
      slot = (HICON)lParam;
      w->bNcPaint = true;
      return (LRESULT)old;
    }
    case WM_GETICON: {
      Guard g;
      Window *w = FindQuiet(hWnd);
      if (!w) return 0;
      if (wParam == ICON_BIG) return (LRESULT)w->hIconBig;
      // ICON_SMALL2 falls back on the big icon; ICON_SMALL reports only what was set.
      if (wParam == ICON_SMALL2) return (LRESULT)(w->hIconSmall ? w->hIconSmall : w->hIconBig);
      return (LRESULT)w->hIconSmall;
    }
    case WM_SETREDRAW: {
      Guard g;
      Window *w = FindQuiet(hWnd);
      if (!w) return 0;
      w->bRedraw = wParam != 0;
      if (w->bRedraw) InvalidateLocked(w, nullptr, true, true);
      return 0;
    }
    case WM_QUERYENDSESSION: case WM_QUERYOPEN: return TRUE;
    case WM_NOTIFYFORMAT: return 1;  // NFR_ANSI
    case WM_VKEYTOITEM: case WM_CHARTOITEM: return -1;
    case WM_PRINT: case WM_PRINTCLIENT: return 0;
    default: return 0;
  }
}
