// Device contexts: memory, display and window device contexts, their selected objects, their
// attributes, coordinates and clipping.
#include "gdi.h"

#include "kernel32/errors.h"
#include "machine/machine.h"

#include <string.h>
#include <strings.h>

namespace w32::gdi {

struct SavedState {
  HGDIOBJ hPen, hBrush, hFont, hBitmap, hPalette;
  COLORREF crText, crBk, crDcBrush, crDcPen;
  int nBkMode, nRop2, nPolyFill, nStretch, nMapMode, nCharExtra;
  UINT uTextAlign;
  POINT ptViewportOrg, ptWindowOrg, ptCurrent;
  cairo_region_t *pClip;
};

namespace {

// The 1 by 1 monochrome bitmap a new memory device context holds.
HGDIOBJ DefaultBitmap() {
  static HGDIOBJ s_h = [] {
    auto p = std::make_unique<Bitmap>();
    p->dwType = OBJ_BITMAP;
    p->bStock = true;
    p->nWidth = p->nHeight = 1;
    p->wBitsPixel = 1;
    p->bMono = true;
    p->pSurface = std::make_shared<Surface>(1, 1);
    return Insert(std::move(p));
  }();
  return s_h;
}

void Hold(HGDIOBJ h) {
  if (Object *p = Find(h)) ++p->nSelected;
}

void Release(HGDIOBJ h) {
  if (Object *p = Find(h); p && p->nSelected > 0) --p->nSelected;
}

void InitDefaults(DC &dc) {
  dc.hPen = StockObject(BLACK_PEN);
  dc.hBrush = StockObject(WHITE_BRUSH);
  dc.hFont = StockObject(SYSTEM_FONT);
  dc.hPalette = StockObject(DEFAULT_PALETTE);
  for (HGDIOBJ h : {dc.hPen, dc.hBrush, dc.hFont, dc.hPalette}) Hold(h);
}

HDC NewDC(std::unique_ptr<DC> p) {
  InitDefaults(*p);
  return (HDC)Insert(std::move(p));
}

cairo_region_t *SurfaceRegion(const Surface &s) {
  cairo_rectangle_int_t r{0, 0, s.nWidth, s.nHeight};
  return cairo_region_create_rectangle(&r);
}

int RegionKind(cairo_region_t *p) {
  if (!p || cairo_region_is_empty(p)) return NULLREGION;
  return cairo_region_num_rectangles(p) == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// A rectangle of logical coordinates in device coordinates (not yet on the target).
cairo_rectangle_int_t DeviceRect(const DC &dc, int l, int t, int r, int b) {
  POINT a = ToDevice(dc, l, t), z = ToDevice(dc, r, b);
  a.x -= dc.ptOrigin.x;
  a.y -= dc.ptOrigin.y;
  z.x -= dc.ptOrigin.x;
  z.y -= dc.ptOrigin.y;
  if (z.x < a.x) std::swap(a.x, z.x);
  if (z.y < a.y) std::swap(a.y, z.y);
  return {int(a.x), int(a.y), int(z.x - a.x), int(z.y - a.y)};
}

// The device context's whole drawing area in device coordinates.
cairo_region_t *DeviceArea(const DC &dc) {
  cairo_region_t *p = dc.pVisible ? cairo_region_copy(dc.pVisible)
                                  : (dc.pTarget ? SurfaceRegion(*dc.pTarget) : cairo_region_create());
  cairo_region_translate(p, -dc.ptOrigin.x, -dc.ptOrigin.y);
  return p;
}

}  // namespace

DC::~DC() {
  if (pVisible) cairo_region_destroy(pVisible);
  if (pClip) cairo_region_destroy(pClip);
  for (auto &s : saved)
    if (s->pClip) cairo_region_destroy(s->pClip);
}

HDC CreateWindowDC(HWND hwnd, std::shared_ptr<Surface> pSurface, POINT ptOrigin, cairo_region_t *pVisible,
                   const std::string &strName) {
  auto p = std::make_unique<DC>();
  p->dwType = OBJ_DC;
  p->hwnd = hwnd;
  p->strWindowName = strName;
  p->bCacheDC = true;
  p->pTarget = std::move(pSurface);
  p->ptOrigin = ptOrigin;
  p->pVisible = pVisible;
  Guard lock(Lock());
  return NewDC(std::move(p));
}

void UpdateWindowDC(HDC hdc, std::shared_ptr<Surface> pSurface, POINT ptOrigin, cairo_region_t *pVisible) {
  Guard lock(Lock());
  DC *p = FindDC(hdc);
  if (!p) {
    if (pVisible) cairo_region_destroy(pVisible);
    return;
  }
  p->pTarget = std::move(pSurface);
  p->ptOrigin = ptOrigin;
  if (p->pVisible) cairo_region_destroy(p->pVisible);
  p->pVisible = pVisible;
}

bool ReleaseWindowDC(HDC hdc) {
  Guard lock(Lock());
  DC *p = FindDC(hdc);
  if (!p || !p->hwnd) return false;
  for (HGDIOBJ h : {p->hPen, p->hBrush, p->hFont, p->hBitmap, p->hPalette}) Release(h);
  for (auto &s : p->saved)
    for (HGDIOBJ h : {s->hPen, s->hBrush, s->hFont, s->hBitmap, s->hPalette}) Release(h);
  return Remove(hdc);
}

POINT ToDevice(const DC &dc, int x, int y) {
  return {LONG(x - dc.ptWindowOrg.x + dc.ptViewportOrg.x + dc.ptOrigin.x),
          LONG(y - dc.ptWindowOrg.y + dc.ptViewportOrg.y + dc.ptOrigin.y)};
}

cairo_region_t *EffectiveClip(const DC &dc) {
  if (!dc.pTarget) return cairo_region_create();
  cairo_region_t *p = dc.pVisible ? cairo_region_copy(dc.pVisible) : SurfaceRegion(*dc.pTarget);
  cairo_region_t *pSurface = SurfaceRegion(*dc.pTarget);
  cairo_region_intersect(p, pSurface);
  cairo_region_destroy(pSurface);
  if (dc.pClip) {
    cairo_region_t *pClip = cairo_region_copy(dc.pClip);
    cairo_region_translate(pClip, dc.ptOrigin.x, dc.ptOrigin.y);
    cairo_region_intersect(p, pClip);
    cairo_region_destroy(pClip);
  }
  return p;
}

cairo_t *BeginDraw(DC &dc) {
  if (!dc.pTarget) return nullptr;
  if (Bitmap *bm = dc.hBitmap ? FindAs<Bitmap>(dc.hBitmap, OBJ_BITMAP) : nullptr) bm->SyncFromDib();
  cairo_t *cr = cairo_create(dc.pTarget->p);
  cairo_region_t *pClip = EffectiveClip(dc);
  int n = cairo_region_num_rectangles(pClip);
  for (int i = 0; i < n; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(pClip, i, &r);
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  }
  cairo_region_destroy(pClip);
  cairo_clip(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  return cr;
}

void EndDraw(DC &dc, cairo_t *cr) {
  if (!cr) return;
  cairo_destroy(cr);
  cairo_surface_flush(dc.pTarget->p);
  if (Bitmap *bm = dc.hBitmap ? FindAs<Bitmap>(dc.hBitmap, OBJ_BITMAP) : nullptr) bm->SyncToDib();
}

}  // namespace w32::gdi

using namespace w32;
using namespace w32::gdi;

namespace {

DC *TheDC(HDC hdc) {
  DC *p = FindDC(hdc);
  if (!p) SetLastError(ERROR_INVALID_HANDLE);
  return p;
}

}  // namespace

W32API_FN HDC WINAPI CreateCompatibleDC(HDC hdc) {
  Guard lock(Lock());
  if (hdc && !FindDC(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto p = std::make_unique<DC>();
  p->dwType = OBJ_MEMDC;
  p->bMemory = true;
  HDC h = NewDC(std::move(p));
  DC *pDC = FindDC(h);
  pDC->hBitmap = DefaultBitmap();
  Hold(pDC->hBitmap);
  pDC->pTarget = FindAs<Bitmap>(pDC->hBitmap, OBJ_BITMAP)->pSurface;
  return h;
}

W32API_FN HDC WINAPI CreateDCA(LPCSTR pwszDriver, LPCSTR pwszDevice, LPCSTR pszPort, const void *pdm) {
  if (!pwszDriver || (strcasecmp(pwszDriver, "DISPLAY") != 0 && strcasecmp(pwszDriver, "\\\\.\\DISPLAY1") != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_unique<DC>();
  p->dwType = OBJ_DC;
  p->bDisplay = true;
  p->pTarget = std::make_shared<Surface>(1, 1);
  Guard lock(Lock());
  return NewDC(std::move(p));
}

W32API_FN BOOL WINAPI DeleteDC(HDC hdc) {
  Guard lock(Lock());
  DC *p = FindDC(hdc);
  if (!p) {
    CountBadFree();
    return WinFail(ERROR_INVALID_HANDLE);
  }
  if (p->bCacheDC) return FALSE;  // ReleaseDC frees a window's device context
  for (HGDIOBJ h : {p->hPen, p->hBrush, p->hFont, p->hBitmap, p->hPalette}) Release(h);
  for (auto &s : p->saved)
    for (HGDIOBJ h : {s->hPen, s->hBrush, s->hFont, s->hBitmap, s->hPalette}) Release(h);
  return Remove(hdc);
}

W32API_FN int WINAPI GetDeviceCaps(HDC hdc, int index) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  if (!p) return 0;
  const W32Profile &profile = CurrentProfile();
  Bitmap *bm = p->bMemory ? FindAs<Bitmap>(p->hBitmap, OBJ_BITMAP) : nullptr;
  switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZSIZE: return profile.nScreenWidth * 254 / 960;
    case VERTSIZE: return profile.nScreenHeight * 254 / 960;
    case HORZRES: case DESKTOPHORZRES: return bm ? bm->nWidth : profile.nScreenWidth;
    case VERTRES: case DESKTOPVERTRES: return bm ? bm->nHeight : profile.nScreenHeight;
    case BITSPIXEL: return bm ? bm->wBitsPixel : 32;
    case PLANES: return 1;
    case NUMBRUSHES: case NUMPENS: case NUMCOLORS: return -1;
    case NUMFONTS: return 0;
    case RASTERCAPS: return RC_BITBLT | RC_DI_BITMAP | RC_STRETCHBLT;
    case ASPECTX: case ASPECTY: return 36;
    case ASPECTXY: return 51;
    case LOGPIXELSX: case LOGPIXELSY: return 96;
    case SIZEPALETTE: case NUMRESERVED: return 0;
    case COLORRES: return 24;
    case VREFRESH: return 60;
    default: return 0;
  }
}

W32API_FN HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  Object *pObject = Find(h);
  if (!p || !pObject) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HGDIOBJ *pSlot = nullptr;
  switch (pObject->dwType) {
    case OBJ_PEN: case OBJ_EXTPEN: pSlot = &p->hPen; break;
    case OBJ_BRUSH: pSlot = &p->hBrush; break;
    case OBJ_FONT: pSlot = &p->hFont; break;
    case OBJ_REGION: {
      int n = SelectClipRgn(hdc, (HRGN)h);
      return (HGDIOBJ)(intptr_t)n;
    }
    case OBJ_BITMAP: {
      auto *bm = static_cast<Bitmap *>(pObject);
      if (!p->bMemory) return nullptr;
      if (bm->nSelected > 0 && !bm->bStock && p->hBitmap != h) return nullptr;  // in another device context
      pSlot = &p->hBitmap;
      p->pTarget = bm->pSurface;
      break;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
  HGDIOBJ hOld = *pSlot;
  if (hOld == h) return hOld;
  Hold(h);
  Release(hOld);
  *pSlot = h;
  return hOld;
}

W32API_FN HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  if (!p) return nullptr;
  switch (type) {
    case OBJ_PEN: return p->hPen;
    case OBJ_BRUSH: return p->hBrush;
    case OBJ_FONT: return p->hFont;
    case OBJ_BITMAP: return p->hBitmap;
    case OBJ_PAL: return p->hPalette;
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

W32API_FN int WINAPI SaveDC(HDC hdc) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  if (!p) return 0;
  auto s = std::make_shared<SavedState>(SavedState{p->hPen, p->hBrush, p->hFont, p->hBitmap, p->hPalette,
                                                   p->crText, p->crBk, p->crDcBrush, p->crDcPen, p->nBkMode,
                                                   p->nRop2, p->nPolyFill, p->nStretch, p->nMapMode,
                                                   p->nCharExtra, p->uTextAlign, p->ptViewportOrg,
                                                   p->ptWindowOrg, p->ptCurrent,
                                                   p->pClip ? cairo_region_copy(p->pClip) : nullptr});
  for (HGDIOBJ h : {s->hPen, s->hBrush, s->hFont, s->hBitmap, s->hPalette}) Hold(h);
  p->saved.push_back(s);
  return int(p->saved.size());
}

W32API_FN BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  if (!p) return FALSE;
  int n = int(p->saved.size());
  int nTarget = nSavedDC < 0 ? n + nSavedDC + 1 : nSavedDC;
  if (nTarget < 1 || nTarget > n) return FALSE;
  while (int(p->saved.size()) > nTarget) {
    auto &s = p->saved.back();
    for (HGDIOBJ h : {s->hPen, s->hBrush, s->hFont, s->hBitmap, s->hPalette}) Release(h);
    if (s->pClip) cairo_region_destroy(s->pClip);
    p->saved.pop_back();
  }
  std::shared_ptr<SavedState> s = p->saved.back();
  p->saved.pop_back();
  for (HGDIOBJ h : {p->hPen, p->hBrush, p->hFont, p->hBitmap, p->hPalette}) Release(h);
  p->hPen = s->hPen;
  p->hBrush = s->hBrush;
  p->hFont = s->hFont;
  p->hBitmap = s->hBitmap;
  p->hPalette = s->hPalette;
  if (p->bMemory)
    if (Bitmap *bm = FindAs<Bitmap>(p->hBitmap, OBJ_BITMAP)) p->pTarget = bm->pSurface;
  p->crText = s->crText;
  p->crBk = s->crBk;
  p->crDcBrush = s->crDcBrush;
  p->crDcPen = s->crDcPen;
  p->nBkMode = s->nBkMode;
  p->nRop2 = s->nRop2;
  p->nPolyFill = s->nPolyFill;
  p->nStretch = s->nStretch;
  p->nMapMode = s->nMapMode;
  p->nCharExtra = s->nCharExtra;
  p->uTextAlign = s->uTextAlign;
  p->ptViewportOrg = s->ptViewportOrg;
  p->ptWindowOrg = s->ptWindowOrg;
  p->ptCurrent = s->ptCurrent;
  if (p->pClip) cairo_region_destroy(p->pClip);
  p->pClip = s->pClip;
  return TRUE;
}

// ---- Attributes ----

#define DC_ATTRIBUTE(type, name, field, fail)              \
  W32API_FN type WINAPI Set##name(HDC hdc, type value) {   \
    Guard lock(Lock());                                    \
    DC *p = TheDC(hdc);                                    \
    if (!p) return fail;                                   \
    type old = type(p->field);                             \
    p->field = value;                                      \
    return old;                                            \
  }                                                        \
  W32API_FN type WINAPI Get##name(HDC hdc) {               \
    Guard lock(Lock());                                    \
    DC *p = TheDC(hdc);                                    \
    return p ? type(p->field) : fail;                      \
  }

DC_ATTRIBUTE(COLORREF, TextColor, crText, CLR_INVALID)
DC_ATTRIBUTE(COLORREF, BkColor, crBk, CLR_INVALID)
DC_ATTRIBUTE(UINT, TextAlign, uTextAlign, GDI_ERROR)
DC_ATTRIBUTE(COLORREF, DCBrushColor, crDcBrush, CLR_INVALID)
DC_ATTRIBUTE(COLORREF, DCPenColor, crDcPen, CLR_INVALID)

#define DC_MODE(name, field, lo, hi)                        \
  W32API_FN int WINAPI Set##name(HDC hdc, int value) {      \
    Guard lock(Lock());                                     \
    DC *p = TheDC(hdc);                                     \
    if (!p || value < (lo) || value > (hi)) return 0;       \
    int old = p->field;                                     \
    p->field = value;                                       \
    return old;                                             \
  }                                                         \
  W32API_FN int WINAPI Get##name(HDC hdc) {                 \
    Guard lock(Lock());                                     \
    DC *p = TheDC(hdc);                                     \
    return p ? p->field : 0;                                \
  }

DC_MODE(BkMode, nBkMode, TRANSPARENT, OPAQUE)
DC_MODE(ROP2, nRop2, R2_BLACK, R2_WHITE)
DC_MODE(PolyFillMode, nPolyFill, ALTERNATE, WINDING)
DC_MODE(StretchBltMode, nStretch, BLACKONWHITE, HALFTONE)
DC_MODE(MapMode, nMapMode, MM_TEXT, MM_ANISOTROPIC)

W32API_FN int WINAPI SetTextCharacterExtra(HDC hdc, int extra) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  if (!p) return int(0x80000000);
  int old = p->nCharExtra;
  p->nCharExtra = extra;
  return old;
}

// ---- Coordinates ----

namespace {

BOOL MoveOrigin(HDC hdc, POINT DC::*field, int x, int y, bool bOffset, LPPOINT lppt) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  if (!p) return FALSE;
  if (lppt) *lppt = p->*field;
  if (bOffset) {
    (p->*field).x += x;
    (p->*field).y += y;
  } else {
    p->*field = {x, y};
  }
  return TRUE;
}

}  // namespace

W32API_FN BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return MoveOrigin(hdc, &DC::ptViewportOrg, x, y, false, lppt);
}
W32API_FN BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return MoveOrigin(hdc, &DC::ptViewportOrg, x, y, true, lppt);
}
W32API_FN BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return MoveOrigin(hdc, &DC::ptWindowOrg, x, y, false, lppt);
}
W32API_FN BOOL WINAPI OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return MoveOrigin(hdc, &DC::ptWindowOrg, x, y, true, lppt);
}
W32API_FN BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppoint) {
  return MoveOrigin(hdc, &DC::ptViewportOrg, 0, 0, true, lppoint);
}
W32API_FN BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT lppoint) {
  return MoveOrigin(hdc, &DC::ptWindowOrg, 0, 0, true, lppoint);
}

W32API_FN BOOL WINAPI LPtoDP(HDC hdc, LPPOINT lppt, int c) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  if (!p) return FALSE;
  for (int i = 0; i < c; ++i) {
    lppt[i].x += p->ptViewportOrg.x - p->ptWindowOrg.x;
    lppt[i].y += p->ptViewportOrg.y - p->ptWindowOrg.y;
  }
  return TRUE;
}

W32API_FN BOOL WINAPI DPtoLP(HDC hdc, LPPOINT lppt, int c) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  if (!p) return FALSE;
  for (int i = 0; i < c; ++i) {
    lppt[i].x -= p->ptViewportOrg.x - p->ptWindowOrg.x;
    lppt[i].y -= p->ptViewportOrg.y - p->ptWindowOrg.y;
  }
  return TRUE;
}

// ---- Clipping ----

W32API_FN int WINAPI ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  if (!p) return ERROR;
  Region *pRgn = hrgn ? FindAs<Region>(hrgn, OBJ_REGION) : nullptr;
  if (hrgn && !pRgn) return ERROR;
  if (!pRgn) {
    if (mode != RGN_COPY) return ERROR;
    if (p->pClip) cairo_region_destroy(p->pClip);
    p->pClip = nullptr;
    cairo_region_t *pArea = DeviceArea(*p);
    int n = RegionKind(pArea);
    cairo_region_destroy(pArea);
    return n;
  }
  cairo_region_t *pNew = cairo_region_copy(pRgn->p);
  if (mode != RGN_COPY) {
    cairo_region_t *pOld = p->pClip ? cairo_region_copy(p->pClip) : DeviceArea(*p);
    switch (mode) {
      case RGN_AND: cairo_region_intersect(pOld, pNew); break;
      case RGN_OR: cairo_region_union(pOld, pNew); break;
      case RGN_XOR: cairo_region_xor(pOld, pNew); break;
      case RGN_DIFF: cairo_region_subtract(pOld, pNew); break;
      default: break;
    }
    cairo_region_destroy(pNew);
    pNew = pOld;
  }
  if (p->pClip) cairo_region_destroy(p->pClip);
  p->pClip = pNew;
  cairo_region_t *pEffective = EffectiveClip(*p);
  int n = RegionKind(pEffective);
  cairo_region_destroy(pEffective);
  return n;
}

W32API_FN int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn) { return ExtSelectClipRgn(hdc, hrgn, RGN_COPY); }

namespace {

int ClipRect(HDC hdc, int left, int top, int right, int bottom, bool bExclude) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  if (!p) return ERROR;
  cairo_rectangle_int_t r = DeviceRect(*p, left, top, right, bottom);
  cairo_region_t *pOld = p->pClip ? p->pClip : DeviceArea(*p);
  if (bExclude) {
    cairo_region_subtract_rectangle(pOld, &r);
  } else {
    cairo_region_intersect_rectangle(pOld, &r);
  }
  p->pClip = pOld;
  cairo_region_t *pEffective = EffectiveClip(*p);
  int n = RegionKind(pEffective);
  cairo_region_destroy(pEffective);
  return n;
}

}  // namespace

W32API_FN int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  return ClipRect(hdc, left, top, right, bottom, false);
}

W32API_FN int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  return ClipRect(hdc, left, top, right, bottom, true);
}

W32API_FN int WINAPI GetClipBox(HDC hdc, LPRECT lprect) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  if (!p || !lprect) return ERROR;
  cairo_region_t *pClip = EffectiveClip(*p);
  cairo_rectangle_int_t r;
  cairo_region_get_extents(pClip, &r);
  int n = RegionKind(pClip);
  cairo_region_destroy(pClip);
  // Back to logical coordinates.
  LONG dx = p->ptOrigin.x + p->ptViewportOrg.x - p->ptWindowOrg.x;
  LONG dy = p->ptOrigin.y + p->ptViewportOrg.y - p->ptWindowOrg.y;
  *lprect = {LONG(r.x) - dx, LONG(r.y) - dy, LONG(r.x + r.width) - dx, LONG(r.y + r.height) - dy};
  if (n == NULLREGION) *lprect = {0, 0, 0, 0};
  return n;
}

W32API_FN int WINAPI GetClipRgn(HDC hdc, HRGN hrgn) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  Region *pRgn = FindAs<Region>(hrgn, OBJ_REGION);
  if (!p || !pRgn) return -1;
  if (!p->pClip) return 0;
  cairo_region_destroy(pRgn->p);
  pRgn->p = cairo_region_copy(p->pClip);
  return 1;
}

W32API_FN BOOL WINAPI PtVisible(HDC hdc, int x, int y) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  if (!p) return FALSE;
  cairo_region_t *pClip = EffectiveClip(*p);
  POINT pt = ToDevice(*p, x, y);
  BOOL b = cairo_region_contains_point(pClip, pt.x, pt.y);
  cairo_region_destroy(pClip);
  return b;
}

W32API_FN BOOL WINAPI RectVisible(HDC hdc, const RECT *lprect) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  if (!p || !lprect) return FALSE;
  cairo_region_t *pClip = EffectiveClip(*p);
  POINT a = ToDevice(*p, lprect->left, lprect->top), z = ToDevice(*p, lprect->right, lprect->bottom);
  cairo_rectangle_int_t r{int(a.x), int(a.y), int(z.x - a.x), int(z.y - a.y)};
  BOOL b = cairo_region_contains_rectangle(pClip, &r) != CAIRO_REGION_OVERLAP_OUT;
  cairo_region_destroy(pClip);
  return b;
}
