// Painting: what waits to be painted, device contexts of windows, and the rendering of a window
// into a PNG image.
//
// Each top-level window paints into a surface of its own size; its children paint into the same
// surface where they lie.  A window's device context never draws on its visible children (as
// with WS_CLIPCHILDREN), so windows may paint in any order and a parent never has to repaint its
// children.  A window is painted when its thread's loop has nothing else to do, as on Windows.
#include "wndsys.h"

#include "gdi32/gdi.h"
#include "kernel32/errors.h"

#include <string.h>
#include <unistd.h>

#include <algorithm>

namespace w32::ws {

namespace {

// Cairo wants a size where RECT has exclusive edges: {10, 20, 110, 70} becomes x 10, y 20, width
// 100, height 50.
cairo_rectangle_int_t ToCairo(const RECT &r) {
  return {int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top)};
}

// The top-level window's surface, made at first use.
std::shared_ptr<gdi::Surface> RootSurface(Window *root) {
  // The size is read from rcWindow only when the surface is made; later calls return that same
  // surface whatever rcWindow holds by then.
  if (!root->pSurface) {
    root->pSurface = std::make_shared<gdi::Surface>(root->rcWindow.right - root->rcWindow.left,
                                                    root->rcWindow.bottom - root->rcWindow.top);
    // Callers already hold the window Guard here, and GetDCEx nests the two locks in the same
    // order. Keep it: window lock first, GDI lock second.
    gdi::Guard lock(gdi::Lock());
    cairo_t *cr = cairo_create(root->pSurface->p);
    COLORREF c = GetSysColor(COLOR_BTNFACE);
    gdi::SetSource(cr, c);
    cairo_paint(cr);
    cairo_destroy(cr);
  }
  return root->pSurface;
}

// What a window may draw on, in its top-level window's surface coordinates: its client area
// (or, bWindow, its whole window) inside every parent's client area, less its visible children
// and, with WS_CLIPSIBLINGS, the siblings above it.
cairo_region_t *VisibleRegion(Window *w, bool bWindow) {
  // The caller owns the returned region. A hidden window yields an empty region, not null, so
  // callers can intersect and destroy it without a check.
  if (!ReallyVisible(w)) return cairo_region_create();
  Window *root = Root(w);
  cairo_rectangle_int_t r = ToCairo(bWindow ? ScreenWindowRect(w) : ScreenClientRect(w));
  cairo_region_t *p = cairo_region_create_rectangle(&r);
  for (Window *a = Parent(w); a; a = Parent(a)) {
    cairo_rectangle_int_t c = ToCairo(ScreenClientRect(a));
    cairo_region_intersect_rectangle(p, &c);
  }
  for (HWND h : w->children) {
    Window *c = FindQuiet(h);
    if (!c || !(c->style & WS_VISIBLE)) continue;
    cairo_rectangle_int_t cr = ToCairo(ScreenWindowRect(c));
    cairo_region_subtract_rectangle(p, &cr);
  }
  // The children list runs from the top of the Z order down. With children A, B, C, the region of
  // B loses A's rectangle and keeps what C covers.
  if ((w->style & WS_CLIPSIBLINGS) && Parent(w)) {
    for (HWND h : Parent(w)->children) {
      if (h == w->hwnd) break;  // the rest lie below it
      Window *s = FindQuiet(h);
      if (!s || !(s->style & WS_VISIBLE)) continue;
      cairo_rectangle_int_t sr = ToCairo(ScreenWindowRect(s));
      cairo_region_subtract_rectangle(p, &sr);
    }
  }
  // All the arithmetic above is in screen coordinates; only the result moves. With the root at
  // (100, 50), screen point (130, 90) becomes surface point (30, 40).
  cairo_region_translate(p, -root->rcWindow.left, -root->rcWindow.top);
  return p;
}

// Where a window's client (or window) origin lies on its top-level window's surface.
POINT SurfaceOrigin(Window *w, bool bWindow) {
  Window *root = Root(w);
  RECT r = bWindow ? ScreenWindowRect(w) : ScreenClientRect(w);
  return {r.left - root->rcWindow.left, r.top - root->rcWindow.top};
}

// Makes or refreshes a device context clipped to the visible region. pLimit is in surface
// coordinates and stays the caller's to destroy; pVisible is handed on to the gdi call. The caller
// holds the Guard.
HDC MakeDC(Window *w, bool bWindow, cairo_region_t *pLimit) {
  Window *root = Root(w);
  cairo_region_t *pVisible = VisibleRegion(w, bWindow);
  if (pLimit) cairo_region_intersect(pVisible, pLimit);
  // Only client contexts are kept per window. Once hOwnDC is set, the same handle comes back each
  // time with its surface, origin and clipping refreshed; ReleaseDC relies on hOwnDC to leave it
  // alone.
  bool bOwn = (w->pClass->style & (CS_OWNDC | CS_CLASSDC)) && !bWindow;
  if (bOwn && w->hOwnDC) {
    gdi::UpdateWindowDC(w->hOwnDC, RootSurface(root), SurfaceOrigin(w, bWindow), pVisible);
    return w->hOwnDC;
  }
  // The drawing record names a control by its id, another window by its class.
  std::string strName = (w->style & WS_CHILD) ? std::to_string(int(w->id)) : ClassName(w);
  HDC hdc = gdi::CreateWindowDC(w->hwnd, RootSurface(root), SurfaceOrigin(w, bWindow), pVisible, strName);
  if (bOwn) w->hOwnDC = hdc;
  return hdc;
}

// Drops all pending work of the client area. A pending frame (bNcPaint) is left, so callers that
// want it gone clear it themselves.
void Validate(Window *w) {
  if (w->pInvalid) cairo_region_destroy(w->pInvalid);
  w->pInvalid = nullptr;
  w->bErase = false;
  w->bInternalPaint = false;
}

// A null region and an empty one both mean that no client area waits. A hidden window keeps its
// flags and region, and so becomes due once it is really visible.
bool WaitsForPaint(Window *w) {
  return (w->bNcPaint || w->bInternalPaint || (w->pInvalid && !cairo_region_is_empty(w->pInvalid))) &&
         ReallyVisible(w);
}

// The windows of a tree, each before its children, the children bottom of the Z order first.
void CollectTree(Window *w, std::vector<HWND> &out) {
  out.push_back(w->hwnd);
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
    if (Window *c = FindQuiet(*it)) CollectTree(c, out);
}

}  // namespace

// Needs the Guard held. pRect is in client coordinates, null meaning the whole client area; it is
// trimmed to that area, so in a 200 by 100 window {150, 50, 300, 300} adds {150, 50, 200, 100}.
void InvalidateLocked(Window *w, const RECT *pRect, bool bErase, bool bChildren) {
  RECT rc{0, 0, w->rcClient.right - w->rcClient.left, w->rcClient.bottom - w->rcClient.top};
  if (pRect) IntersectRect(&rc, &rc, pRect);
  // With bRedraw off this window gathers nothing itself, but the walk into its children below
  // still takes place.
  if (!IsRectEmpty(&rc) && w->bRedraw) {
    if (!w->pInvalid) w->pInvalid = cairo_region_create();
    cairo_rectangle_int_t r = ToCairo(rc);
    cairo_region_union_rectangle(w->pInvalid, &r);
    if (bErase) w->bErase = true;
    if (w->pThread) Wake(*w->pThread);
  }
  if (!bChildren) return;
  for (HWND h : w->children) {
    Window *c = FindQuiet(h);
    if (!c || !(c->style & WS_VISIBLE)) continue;
    // The part of rc the child covers, in the child's client coordinates.
    RECT cw = c->rcWindow, inter;
    if (!IntersectRect(&inter, &rc, &cw)) continue;
    c->bNcPaint = true;
    // Both child rectangles are relative to the parent's client area. If a child's window is {20,
    // 20, 80, 80} and its client area starts at (22, 22), a full overlap becomes {-2, -2, 58, 58},
    // and the recursive call trims off the frame part.
    OffsetRect(&inter, -c->rcClient.left, -c->rcClient.top);
    InvalidateLocked(c, &inter, bErase, true);
  }
}

// Collects handles rather than pointers, because a paint handler may destroy windows; each handle
// is looked up again before and after its message. The Guard is never held across Send, since the
// handler takes it too.
void PaintPending(HWND hwndRoot) {
  std::vector<HWND> tree;
  {
    Guard g;
    Window *w = FindQuiet(hwndRoot);
    if (!w) return;
    CollectTree(w, tree);
  }
  for (HWND h : tree) {
    bool bNeeds;
    {
      Guard g;
      Window *w = FindQuiet(h);
      bNeeds = w && WaitsForPaint(w);
      // Reset before WM_PAINT and set by BeginPaint, so afterwards it tells whether the handler
      // really began to paint.
      if (w) w->bPainted = false;
    }
    if (!bNeeds) continue;
    Send(h, WM_PAINT, 0, 0);
    Guard g;
    // A handler that never called BeginPaint has cleared nothing. Without this step the window
    // would stay due and be sent WM_PAINT again and again. After a BeginPaint, whatever is invalid
    // now was added later and must stay.
    if (Window *w = FindQuiet(h); w && !w->bPainted) {
      Validate(w);
      w->bNcPaint = false;
    }
  }
}

bool RenderToPng(HWND hwnd, const std::string &strPath) {
  HWND hRoot;
  {
    Guard g;
    Window *w = FindQuiet(hwnd);
    if (!w) return false;
    hRoot = Root(w)->hwnd;
  }
  // Invalidating the whole tree first makes the picture show a complete repaint instead of what
  // earlier paints left on the surface.
  RedrawWindow(hRoot, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  PaintPending(hRoot);
  Guard g;
  // Painting ran window procedures, which may have destroyed the window, so it is looked up
  // afresh.
  Window *w = FindQuiet(hwnd);
  if (!w) return false;
  Window *root = Root(w);
  std::shared_ptr<gdi::Surface> s = RootSurface(root);
  RECT r = ScreenWindowRect(w);
  OffsetRect(&r, -root->rcWindow.left, -root->rcWindow.top);
  // The shared pointer keeps the surface alive after the window lock is released, so writing the
  // file does not hold up other users of the window state.
  g.unlock();
  gdi::Guard lock(gdi::Lock());
  return gdi::WritePng(*s, strPath, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

}  // namespace w32::ws

using namespace w32;
using namespace w32::ws;

W32API_FN HDC WINAPI GetDCEx(HWND hWnd, HRGN hrgnClip, DWORD flags) {
  if (!hWnd || hWnd == kDesktop) {
    // The desktop gets a valid context with an empty clip region on a surface of its own, so
    // drawing there touches no window.
    return gdi::CreateWindowDC(kDesktop, std::make_shared<gdi::Surface>(1, 1), {0, 0}, cairo_region_create(), "desktop");
  }
  Guard g;
  Window *w = Find(hWnd);
  if (!w) return nullptr;
  cairo_region_t *pLimit = nullptr;
  // The region counts only together with one of these two flags. It is copied before being moved
  // to surface coordinates, so the caller's region stays as it was.
  if (hrgnClip && (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN))) {
    gdi::Guard lock(gdi::Lock());
    if (gdi::Region *r = gdi::FindAs<gdi::Region>(hrgnClip, OBJ_REGION)) {
      POINT o = SurfaceOrigin(w, (flags & DCX_WINDOW) != 0);
      pLimit = cairo_region_copy(r->p);
      cairo_region_translate(pLimit, o.x, o.y);
      // Exclusion is turned into a limit (everything visible less the region), which leaves MakeDC
      // with intersection as its one case.
      if (flags & DCX_EXCLUDERGN) {
        cairo_region_t *all = VisibleRegion(w, (flags & DCX_WINDOW) != 0);
        cairo_region_subtract(all, pLimit);
        cairo_region_destroy(pLimit);
        pLimit = all;
      }
    }
  }
  HDC hdc = MakeDC(w, (flags & DCX_WINDOW) != 0, pLimit);
  if (pLimit) cairo_region_destroy(pLimit);
  return hdc;
}

W32API_FN HDC WINAPI GetDC(HWND hWnd) { return GetDCEx(hWnd, nullptr, DCX_CACHE); }

W32API_FN HDC WINAPI GetWindowDC(HWND hWnd) { return GetDCEx(hWnd, nullptr, DCX_WINDOW | DCX_CACHE); }

W32API_FN int WINAPI ReleaseDC(HWND hWnd, HDC hDC) {
  {
    Guard g;
    Window *w = FindQuiet(hWnd);
    if (w && w->hOwnDC == hDC) return 1;  // a window's own device context stays
  }
  return gdi::ReleaseWindowDC(hDC) ? 1 : 0;
}

W32API_FN HWND WINAPI WindowFromDC(HDC hDC) {
  gdi::Guard lock(gdi::Lock());
  gdi::DC *p = gdi::FindDC(hDC);
  return p ? p->hwnd : nullptr;
}

W32API_FN HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
  if (!lpPaint) return nullptr;
  bool bNc;
  {
    Guard g;
    Window *w = Find(hWnd);
    if (!w) return nullptr;
    // The flag is cleared before WM_NCPAINT goes out, so a frame invalidated during that message
    // stays pending for the next paint.
    bNc = w->bNcPaint;
    w->bNcPaint = false;
  }
  if (bNc) Send(hWnd, WM_NCPAINT, 1, 0);
  HDC hdc;
  bool bErase;
  {
    Guard g;
    Window *w = Find(hWnd);
    if (!w) return nullptr;
    w->bPainted = true;
    // The region passes from the window to this function, which destroys it below. Since the flags
    // are cleared here too, anything the erase handler invalidates counts towards the next paint.
    cairo_region_t *pInvalid = w->pInvalid ? w->pInvalid : cairo_region_create();
    w->pInvalid = nullptr;
    bErase = w->bErase;
    w->bErase = false;
    w->bInternalPaint = false;
    cairo_rectangle_int_t ext;
    cairo_region_get_extents(pInvalid, &ext);
    memset(lpPaint, 0, sizeof *lpPaint);
    // rcPaint is the bounding box in client coordinates, so it must be taken before the region
    // moves to the surface's coordinates. With nothing invalid it is all zeros and the context is
    // clipped to nothing.
    lpPaint->rcPaint = {ext.x, ext.y, ext.x + ext.width, ext.y + ext.height};
    POINT o = SurfaceOrigin(w, false);
    cairo_region_translate(pInvalid, o.x, o.y);
    hdc = MakeDC(w, false, pInvalid);
    cairo_region_destroy(pInvalid);
  }
  lpPaint->hdc = hdc;
  lpPaint->fErase = TRUE;
  if (bErase) lpPaint->fErase = Send(hWnd, WM_ERASEBKGND, (WPARAM)hdc, 0) ? FALSE : TRUE;
  return hdc;
}

// BeginPaint has already taken the invalid region, so only the device context is left to give
// back.
W32API_FN BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT *lpPaint) {
  if (!lpPaint) return FALSE;
  ReleaseDC(hWnd, lpPaint->hdc);
  return TRUE;
}

W32API_FN BOOL WINAPI InvalidateRect(HWND hWnd, const RECT *lpRect, BOOL bErase) {
  Guard g;
  if (!hWnd || hWnd == kDesktop) {
    // Every listed window is marked in its own right, so the call need not spread to children.
    for (Window *w : AllWindows()) {
      w->bNcPaint = true;
      InvalidateLocked(w, nullptr, true, false);
    }
    return TRUE;
  }
  Window *w = Find(hWnd);
  if (!w) return FALSE;
  InvalidateLocked(w, lpRect, bErase != FALSE, false);  // children are never painted over
  return TRUE;
}

W32API_FN BOOL WINAPI InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase) {
  RECT rc;
  if (!hRgn) return InvalidateRect(hWnd, nullptr, bErase);
  // Only the bounding box is used: an L-shaped region also invalidates the corner it leaves out.
  GetRgnBox(hRgn, &rc);
  return InvalidateRect(hWnd, &rc, bErase);
}

W32API_FN BOOL WINAPI ValidateRect(HWND hWnd, const RECT *lpRect) {
  Guard g;
  Window *w = Find(hWnd);
  if (!w) return FALSE;
  if (!lpRect) {
    Validate(w);
    return TRUE;
  }
  // A partial validation only shrinks the region; pending erase, frame and internal paint flags
  // remain. A region emptied this way no longer makes the window due.
  if (w->pInvalid) {
    cairo_rectangle_int_t r = ToCairo(*lpRect);
    cairo_region_subtract_rectangle(w->pInvalid, &r);
  }
  return TRUE;
}

W32API_FN BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase) {
  Guard g;
  Window *w = Find(hWnd);
  if (!w) return FALSE;
  bool bAny = w->pInvalid && !cairo_region_is_empty(w->pInvalid);
  if (lpRect) {
    *lpRect = {0, 0, 0, 0};
    if (bAny) {
      cairo_rectangle_int_t e;
      cairo_region_get_extents(w->pInvalid, &e);
      *lpRect = {e.x, e.y, e.x + e.width, e.y + e.height};
    }
  }
  return bAny;
}

W32API_FN BOOL WINAPI UpdateWindow(HWND hWnd) {
  {
    Guard g;
    if (!Find(hWnd)) return FALSE;
  }
  // Runs after the Guard is released and paints the children as well, before returning to the
  // caller.
  PaintPending(hWnd);
  return TRUE;
}

W32API_FN BOOL WINAPI RedrawWindow(HWND hWnd, const RECT *lprcUpdate, HRGN hrgnUpdate, UINT flags) {
  RECT rcRgn;
  // A usable region takes precedence over lprcUpdate and is reduced to its bounding box.
  if (hrgnUpdate && GetRgnBox(hrgnUpdate, &rcRgn) != ERROR) lprcUpdate = &rcRgn;
  {
    Guard g;
    if (!hWnd) hWnd = kDesktop;
    std::vector<Window *> targets;
    if (hWnd == kDesktop) {
      targets = TopLevelWindows();
    } else {
      Window *w = Find(hWnd);
      if (!w) return FALSE;
      targets.push_back(w);
    }
    for (Window *w : targets) {
      // RDW_ALLCHILDREN wins over everything; otherwise children are included unless
      // RDW_NOCHILDREN or the window's WS_CLIPCHILDREN keeps them out.
      bool bChildren = (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(w->style & WS_CLIPCHILDREN));
      if (flags & RDW_INVALIDATE) {
        InvalidateLocked(w, lprcUpdate, (flags & RDW_ERASE) != 0, bChildren);
        if (flags & RDW_FRAME) w->bNcPaint = true;
      }
      if (flags & RDW_INTERNALPAINT) {
        // Makes the window due even when its invalid region is empty.
        w->bInternalPaint = true;
        if (w->pThread) Wake(*w->pThread);
      }
      if (flags & RDW_VALIDATE) {
        if (!lprcUpdate) {
          Validate(w);
        } else if (w->pInvalid) {
          cairo_rectangle_int_t r = ToCairo(*lprcUpdate);
          cairo_region_subtract_rectangle(w->pInvalid, &r);
        }
        if (flags & RDW_NOFRAME) w->bNcPaint = false;
      }
    }
  }
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
    if (hWnd == kDesktop) {
      // The handles are gathered under the lock and painted without it, as painting sends
      // messages.
      std::vector<HWND> top;
      {
        Guard g;
        for (Window *w : TopLevelWindows()) top.push_back(w->hwnd);
      }
      for (HWND h : top) PaintPending(h);
    } else {
      PaintPending(hWnd);
    }
  }
  return TRUE;
}

W32API_FN BOOL WINAPI LockWindowUpdate(HWND hWndLock) { return TRUE; }

W32API_FN BOOL WINAPI ScrollWindow(HWND hWnd, int XAmount, int YAmount, const RECT *lpRect, const RECT *lpClipRect) {
  // No pixels are moved: the clip rectangle, else the scrolled one, else the whole client area is
  // invalidated for the program to repaint.
  return InvalidateRect(hWnd, lpClipRect ? lpClipRect : lpRect, TRUE);
}
