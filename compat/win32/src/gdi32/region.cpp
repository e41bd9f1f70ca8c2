// Regions: sets of pixels made of rectangles (ellipses and rounded rectangles are made of one
// rectangle per scan line).
#include "gdi.h"

#include "kernel32/errors.h"

#include <math.h>

#include <algorithm>

namespace w32::gdi {

namespace {

// Keeps regions as GDI objects that each own a cairo region. The creating functions build the
// cairo region and give it to NewRegion, which wraps it and returns a handle. The others look the
// object up with TheRegion and hold the GDI lock for as long as they use the pointer; a failed
// lookup sets ERROR_INVALID_HANDLE. Corners may come in either order, as Normal sorts them.
HRGN NewRegion(cairo_region_t *p) {
  auto r = std::make_unique<Region>();
  r->dwType = OBJ_REGION;
  r->p = p;
  return (HRGN)Insert(std::move(r));
}

// The right and bottom edges are exclusive: (10, 5)-(2, 9) becomes x = 2, y = 5, width 8, height
// 4.
cairo_rectangle_int_t Normal(int x1, int y1, int x2, int y2) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  return {x1, y1, x2 - x1, y2 - y1};
}

int Kind(cairo_region_t *p) {
  if (cairo_region_is_empty(p)) return NULLREGION;
  return cairo_region_num_rectangles(p) == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Scan lines of an ellipse with corners of radius rx, ry inside (x1, y1)-(x2, y2); rx, ry of
// half the size make an ellipse.
cairo_region_t *Rounded(int x1, int y1, int x2, int y2, double rx, double ry) {
  cairo_rectangle_int_t box = Normal(x1, y1, x2, y2);
  cairo_region_t *p = cairo_region_create();
  // Without a radius there is no corner to cut, and the division by ry below would fail.
  if (rx <= 0 || ry <= 0) {
    cairo_region_union_rectangle(p, &box);
    return p;
  }
  for (int y = 0; y < box.height; ++y) {
    // How far the middle of the scan line reaches into a corner band, measured from the corner's
    // centre; it stays 0 between the bands.
    double dy = 0;
    if (y + 0.5 < ry) dy = ry - (y + 0.5);
    else if (y + 0.5 > box.height - ry) dy = (y + 0.5) - (box.height - ry);
    double dx = dy > 0 ? rx - rx * sqrt(std::max(0.0, 1 - (dy / ry) * (dy / ry))) : 0;
    int nInset = int(lround(dx));
    cairo_rectangle_int_t r{box.x + nInset, box.y + y, box.width - 2 * nInset, 1};
    // A line whose two insets use up the width adds nothing.
    if (r.width > 0) cairo_region_union_rectangle(p, &r);
  }
  return p;
}

Region *TheRegion(HRGN h) {
  Region *p = FindAs<Region>(h, OBJ_REGION);
  if (!p) SetLastError(ERROR_INVALID_HANDLE);
  return p;
}

}  // namespace

}  // namespace w32::gdi

using namespace w32;
using namespace w32::gdi;

W32API_FN HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2) {
  cairo_rectangle_int_t r = Normal(x1, y1, x2, y2);
  return NewRegion(cairo_region_create_rectangle(&r));
}

W32API_FN HRGN WINAPI CreateRectRgnIndirect(const RECT *lprect) {
  if (!lprect) return nullptr;
  return CreateRectRgn(lprect->left, lprect->top, lprect->right, lprect->bottom);
}

W32API_FN HRGN WINAPI CreateEllipticRgn(int x1, int y1, int x2, int y2) {
  // Dividing by 2.0 keeps the half pixel of odd sizes.
  return NewRegion(Rounded(x1, y1, x2, y2, std::abs(x2 - x1) / 2.0, std::abs(y2 - y1) / 2.0));
}

W32API_FN HRGN WINAPI CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h) {
  return NewRegion(Rounded(x1, y1, x2, y2, w / 2.0, h / 2.0));
}

W32API_FN int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode) {
  Guard lock(Lock());
  Region *d = TheRegion(hrgnDst), *a = TheRegion(hrgnSrc1);
  // RGN_COPY ignores the second source, so its handle may be null or stale without an error.
  Region *b = iMode == RGN_COPY ? nullptr : TheRegion(hrgnSrc2);
  if (!d || !a || (iMode != RGN_COPY && !b)) return ERROR;
  // The result is built in a copy, so the destination may also be one of the sources, and an
  // unknown mode leaves it unchanged.
  cairo_region_t *p = cairo_region_copy(a->p);
  switch (iMode) {
    case RGN_AND: cairo_region_intersect(p, b->p); break;
    case RGN_OR: cairo_region_union(p, b->p); break;
    case RGN_XOR: cairo_region_xor(p, b->p); break;
    case RGN_DIFF: cairo_region_subtract(p, b->p); break;
    case RGN_COPY: break;
    default: cairo_region_destroy(p); return ERROR;
  }
  cairo_region_destroy(d->p);
  d->p = p;
  return Kind(p);
}

W32API_FN BOOL WINAPI SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom) {
  Guard lock(Lock());
  Region *p = TheRegion(hrgn);
  if (!p) return FALSE;
  // Only the contents are replaced; the handle stays valid.
  cairo_region_destroy(p->p);
  cairo_rectangle_int_t r = Normal(left, top, right, bottom);
  p->p = cairo_region_create_rectangle(&r);
  return TRUE;
}

W32API_FN int WINAPI OffsetRgn(HRGN hrgn, int x, int y) {
  Guard lock(Lock());
  Region *p = TheRegion(hrgn);
  if (!p) return ERROR;
  cairo_region_translate(p->p, x, y);
  return Kind(p->p);
}

W32API_FN int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc) {
  Guard lock(Lock());
  Region *p = TheRegion(hrgn);
  if (!p || !lprc) return ERROR;
  cairo_rectangle_int_t r;
  cairo_region_get_extents(p->p, &r);
  *lprc = {r.x, r.y, r.x + r.width, r.y + r.height};
  return Kind(p->p);
}

W32API_FN BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y) {
  Guard lock(Lock());
  Region *p = TheRegion(hrgn);
  return p && cairo_region_contains_point(p->p, x, y);
}

W32API_FN BOOL WINAPI RectInRegion(HRGN hrgn, const RECT *lprect) {
  Guard lock(Lock());
  Region *p = TheRegion(hrgn);
  if (!p || !lprect) return FALSE;
  cairo_rectangle_int_t r = Normal(lprect->left, lprect->top, lprect->right, lprect->bottom);
  // A partial overlap counts as well as full containment.
  return cairo_region_contains_rectangle(p->p, &r) != CAIRO_REGION_OVERLAP_OUT;
}

W32API_FN BOOL WINAPI EqualRgn(HRGN hrgn1, HRGN hrgn2) {
  Guard lock(Lock());
  Region *a = TheRegion(hrgn1), *b = TheRegion(hrgn2);
  return a && b && cairo_region_equal(a->p, b->p);
}
