// Pens, brushes and what they draw: lines, rectangles, ellipses, polygons, pixels and blits.
//
// Shapes follow GDI's rules: a rectangle covers its left and top edges but not its right and
// bottom ones; its frame is drawn with the pen and its inside filled with the brush, and with
// the null pen the filled part is one pixel narrower and lower than the frame would have been.
// A line leaves out its end point.
#include "gdi.h"

#include "kernel32/errors.h"

#include <math.h>

#include <algorithm>

namespace w32::gdi {

namespace {

// Looks the handle up and sets ERROR_INVALID_HANDLE when it is unknown, so callers only have to
// return their failure value. They take Lock() first and hold it for as long as they use the
// pointer.
DC *TheDC(HDC hdc) {
  DC *p = FindDC(hdc);
  if (!p) SetLastError(ERROR_INVALID_HANDLE);
  return p;
}

// Returns null both for a missing pen and for a PS_NULL pen, so one null test tells a caller that
// there is no frame to draw. The whole uStyle is compared, so a null pen must be stored with no
// other style bits.
const Pen *SelectedPen(const DC &dc) {
  const Pen *p = FindAs<Pen>(dc.hPen, OBJ_PEN);
  return p && p->uStyle != PS_NULL ? p : nullptr;
}

// The brush counterpart of SelectedPen: null means the inside is left alone, whether the handle
// finds no brush or the brush is BS_NULL.
const Brush *SelectedBrush(const DC &dc) {
  const Brush *p = FindAs<Brush>(dc.hBrush, OBJ_BRUSH);
  return p && p->uStyle != BS_NULL ? p : nullptr;
}

// A pen with bDcPen set takes its colour from the device context at the moment of drawing, so a
// change of crDcPen shows in the next shape without a new pen being selected.
COLORREF PenColor(const DC &dc, const Pen &pen) { return Resolve(dc, pen.bDcPen ? dc.crDcPen : pen.cr); }

// Widths 0 and 1 both give a one-pixel line with butt caps, which lets DrawLine place the ends
// exactly by moving them half a pixel. Wider pens get round caps that reach past the ends.
void ApplyPen(cairo_t *cr, const Pen &pen) {
  double w = pen.nWidth <= 1 ? 1.0 : pen.nWidth;
  cairo_set_line_width(cr, w);
  cairo_set_line_cap(cr, pen.nWidth <= 1 ? CAIRO_LINE_CAP_BUTT : CAIRO_LINE_CAP_ROUND);
  static const double kDash[] = {6, 2}, kDot[] = {1, 1}, kDashDot[] = {6, 2, 1, 2}, kDashDotDot[] = {6, 2, 1, 2, 1, 2};
  // Dash lengths are in cairo user units and do not grow with the pen width: PS_DASH is 6 on and 2
  // off at any width. Styles without a case, such as PS_INSIDEFRAME, come out solid, and the
  // default clears any dash pattern left on the context.
  switch (pen.uStyle & PS_STYLE_MASK) {
    case PS_DASH: cairo_set_dash(cr, kDash, 2, 0); break;
    case PS_DOT: case PS_ALTERNATE: cairo_set_dash(cr, kDot, 2, 0); break;
    case PS_DASHDOT: cairo_set_dash(cr, kDashDot, 4, 0); break;
    case PS_DASHDOTDOT: cairo_set_dash(cr, kDashDotDot, 6, 0); break;
    default: cairo_set_dash(cr, nullptr, 0, 0); break;
  }
}

// Strokes the current path with the pen through the device context's rop2.
void StrokePath(DC &dc, cairo_t *cr, const Pen &pen) {
  // The line settings must be on the context before FillPath strokes. The path is cleared
  // afterwards so that the next shape does not start from it.
  ApplyPen(cr, pen);
  FillPath(dc, cr, nullptr, PenColor(dc, pen), dc.nRop2, true);
  cairo_new_path(cr);
}

// RoundRect, Ellipse, ArcShape and Polygon stroke the same path right after this fill, so the path
// has to survive it. A caller that wants a different path for the frame, as Rectangle does, clears
// it itself.
void FillCurrentPath(DC &dc, cairo_t *cr, const Brush &brush) {
  FillPath(dc, cr, &brush, 0, dc.nRop2, false);
}

// Builds one line of the drawing record, for example "rectangle rect=0,0,10,10" followed by the
// brush and pen colours. A null brush or pen is left out, and rop2 is written only when it differs
// from R2_COPYPEN. The coordinates are written as passed, which for Rectangle means logical ones.
void Record(const DC &dc, const char *pszOp, int l, int t, int r, int b, const Brush *pBrush, const Pen *pPen) {
  if (!Recording()) return;
  std::string str = std::string(pszOp) + " rect=" + std::to_string(l) + "," + std::to_string(t) + "," +
                    std::to_string(r) + "," + std::to_string(b);
  if (pBrush) str += " brush=" + RecordColor(Resolve(dc, pBrush->bDcBrush ? dc.crDcBrush : pBrush->cr));
  if (pPen) str += " pen=" + RecordColor(PenColor(dc, *pPen));
  if (dc.nRop2 != R2_COPYPEN) str += " rop2=" + std::to_string(dc.nRop2);
  Record(dc, str);
}

BOOL DrawLine(DC &dc, int x0, int y0, int x1, int y1) {
  const Pen *pen = SelectedPen(dc);
  // With no visible pen there is nothing to draw, and that counts as success; LineTo still moves
  // the current position.
  if (!pen) return TRUE;
  cairo_t *cr = BeginDraw(dc);
  if (!cr) return FALSE;
  POINT a = ToDevice(dc, x0, y0), b = ToDevice(dc, x1, y1);
  // Pixel centres lie at half coordinates, so half a pixel is added to make a one-pixel stroke
  // cover whole pixels instead of straddling two rows.
  double ax = a.x + 0.5, ay = a.y + 0.5, bx = b.x + 0.5, by = b.y + 0.5;
  // The end point is left out.
  double dx = bx - ax, dy = by - ay, len = sqrt(dx * dx + dy * dy);
  // Both ends move back by half a pixel along the line. From (0,0) to (10,0) the centres 0.5 and
  // 10.5 become 0 and 10, which covers pixels 0 to 9 and leaves out pixel 10. The length test
  // avoids dividing by zero when both points are the same.
  if (len > 0 && pen->nWidth <= 1) {
    bx -= dx / len * 0.5;
    by -= dy / len * 0.5;
    ax -= dx / len * 0.5;
    ay -= dy / len * 0.5;
  }
  cairo_move_to(cr, ax, ay);
  cairo_line_to(cr, bx, by);
  StrokePath(dc, cr, *pen);
  EndDraw(dc, cr);
  return TRUE;
}

// Adds a unit circle stretched to the box. The scaling is undone before the caller strokes,
// because cairo would otherwise stretch the pen along with the shape. A box without width or
// height adds no path, which also keeps a zero scale away from cairo.
void EllipsePath(cairo_t *cr, double l, double t, double r, double b) {
  double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
  if (rx <= 0 || ry <= 0) return;
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
}

}  // namespace

}  // namespace w32::gdi

using namespace w32;
using namespace w32::gdi;

// ---- Pens and brushes ----

W32API_FN HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) {
  // A negative width is stored as 0, which ApplyPen draws one pixel wide. The style is stored as
  // given, and Insert takes over the object and returns its handle.
  auto p = std::make_unique<Pen>();
  p->dwType = OBJ_PEN;
  p->uStyle = UINT(iStyle);
  p->nWidth = cWidth < 0 ? 0 : cWidth;
  p->cr = color;
  return (HPEN)Insert(std::move(p));
}

W32API_FN HPEN WINAPI CreatePenIndirect(const LOGPEN *plpen) {
  if (!plpen) return nullptr;
  // Only the x member of lopnWidth is the pen width; LOGPEN leaves y without meaning.
  return CreatePen(int(plpen->lopnStyle), plpen->lopnWidth.x, plpen->lopnColor);
}

W32API_FN HPEN WINAPI ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH *plbrush, DWORD cStyle,
                                   const DWORD *pstyle) {
  if (!plbrush) return nullptr;
  // The mask strips the type, cap and join bits. SelectedPen compares the stored style with
  // PS_NULL as a whole, so a geometric null pen would otherwise be taken for a visible one.
  HPEN h = CreatePen(int(iPenStyle & PS_STYLE_MASK), int(cWidth), plbrush->lbColor);
  return h;
}

W32API_FN HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  auto p = std::make_unique<Brush>();
  p->dwType = OBJ_BRUSH;
  p->cr = color;
  return (HBRUSH)Insert(std::move(p));
}

W32API_FN HBRUSH WINAPI CreateHatchBrush(int iHatch, COLORREF color) {
  auto p = std::make_unique<Brush>();
  p->dwType = OBJ_BRUSH;
  p->uStyle = BS_HATCHED;
  p->nHatch = iHatch;
  p->cr = color;
  return (HBRUSH)Insert(std::move(p));
}

W32API_FN HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm) {
  // The lock covers both the lookup and the copy of the pixels, so the bitmap cannot be deleted by
  // another thread that takes the same lock in between.
  Guard lock(Lock());
  Bitmap *bm = FindAs<Bitmap>(hbm, OBJ_BITMAP);
  if (!bm) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Done before the copy below, so that the brush is made from the bitmap's current pixels.
  bm->SyncFromDib();
  auto p = std::make_unique<Brush>();
  p->dwType = OBJ_BRUSH;
  p->uStyle = BS_PATTERN;
  // The brush keeps a copy: the bitmap may be deleted while the brush lives.
  p->pPattern = std::make_shared<Surface>(bm->nWidth, bm->nHeight);
  cairo_t *cr = cairo_create(p->pPattern->p);
  cairo_set_source_surface(cr, bm->pSurface->p, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  return (HBRUSH)Insert(std::move(p));
}

// Sends each style to the function that builds it. For BS_PATTERN lbHatch carries a bitmap handle,
// while for BS_HATCHED it is the hatch index. A style without a case fails with
// ERROR_INVALID_PARAMETER.
W32API_FN HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH *plbrush) {
  if (!plbrush) return nullptr;
  switch (plbrush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(plbrush->lbColor);
    case BS_HATCHED: return CreateHatchBrush(int(plbrush->lbHatch), plbrush->lbColor);
    case BS_PATTERN: return CreatePatternBrush((HBITMAP)plbrush->lbHatch);
    case BS_NULL: {
      auto p = std::make_unique<Brush>();
      p->dwType = OBJ_BRUSH;
      p->uStyle = BS_NULL;
      return (HBRUSH)Insert(std::move(p));
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

// ---- Lines ----

W32API_FN BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  if (!p) return FALSE;
  // The old position is handed out before it is overwritten; lppt may be null when the caller does
  // not want it.
  if (lppt) *lppt = p->ptCurrent;
  p->ptCurrent = {x, y};
  return TRUE;
}

W32API_FN BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT lppt) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  if (!p || !lppt) return FALSE;
  *lppt = p->ptCurrent;
  return TRUE;
}

W32API_FN BOOL WINAPI LineTo(HDC hdc, int x, int y) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  if (!p) return FALSE;
  // The current position is kept in logical coordinates and converted by DrawLine. It moves to the
  // new point even when drawing fails, so a following LineTo starts where the caller expects.
  BOOL b = DrawLine(*p, p->ptCurrent.x, p->ptCurrent.y, x, y);
  p->ptCurrent = {x, y};
  return b;
}

W32API_FN BOOL WINAPI Polyline(HDC hdc, const POINT *apt, int cpt) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  if (!p || !apt || cpt < 2) return FALSE;
  // Each segment leaves out its own end point, and the next segment begins on that pixel, so with
  // a thin pen only the last point of the whole line stays undrawn. The current position is
  // neither used nor changed, unlike in PolylineTo.
  for (int i = 1; i < cpt; ++i) DrawLine(*p, apt[i - 1].x, apt[i - 1].y, apt[i].x, apt[i].y);
  return TRUE;
}

W32API_FN BOOL WINAPI PolylineTo(HDC hdc, const POINT *apt, DWORD cpt) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  if (!p || !apt) return FALSE;
  // Starts at the current position and carries it along, so a count of 0 draws nothing, changes
  // nothing and succeeds.
  for (DWORD i = 0; i < cpt; ++i) {
    DrawLine(*p, p->ptCurrent.x, p->ptCurrent.y, apt[i].x, apt[i].y);
    p->ptCurrent = apt[i];
  }
  return TRUE;
}

// ---- Shapes ----

W32API_FN BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  if (!p) return FALSE;
  // Corners given in reverse are put in order first, since the inset arithmetic below and the
  // recorded rectangle both count on left <= right and top <= bottom.
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  const Pen *pen = SelectedPen(*p);
  const Brush *brush = SelectedBrush(*p);
  Record(*p, "rectangle", left, top, right, bottom, brush, pen);
  cairo_t *cr = BeginDraw(*p);
  if (!cr) return FALSE;
  POINT a = ToDevice(*p, left, top), z = ToDevice(*p, right, bottom);
  // The inset of the inside: the pen width as it is drawn, or 0 with no pen. Widths 0 and 1 both
  // count as one pixel, matching ApplyPen.
  int w = pen ? (pen->nWidth <= 1 ? 1 : pen->nWidth) : 0;
  if (brush) {
    // Inside the frame; with the null pen one pixel less on the right and at the bottom.
    int l = a.x + w, t = a.y + w, r = z.x - (w ? w : 1), b = z.y - (w ? w : 1);
    // For (0,0)-(10,10) a one-pixel pen gives 1 to 9, so pixels 1 to 8 are filled; the null pen
    // gives 0 to 9, so pixels 0 to 8. A rectangle two pixels wide with a one-pixel pen has no
    // inside, and the fill is skipped.
    if (r > l && b > t) {
      cairo_rectangle(cr, l, t, r - l, b - t);
      FillCurrentPath(*p, cr, *brush);
      cairo_new_path(cr);
    }
  }
  if (pen && z.x > a.x && z.y > a.y) {
    // Cairo centres a stroke on its path, so the path is inset by half the pen width to keep the
    // frame within the rectangle. With width 3 on 0 to 10 the path runs from 1.5 to 8.5 and the
    // stroke covers 0 to 10 exactly.
    double h = w / 2.0;
    cairo_rectangle(cr, a.x + h, a.y + h, z.x - a.x - w, z.y - a.y - w);
    StrokePath(*p, cr, *pen);
  }
  EndDraw(*p, cr);
  return TRUE;
}

W32API_FN BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  if (!p) return FALSE;
  cairo_t *cr = BeginDraw(*p);
  if (!cr) return FALSE;
  POINT a = ToDevice(*p, left, top), z = ToDevice(*p, right, bottom);
  // The width and height arguments span the whole corner ellipse, so they are halved into radii: a
  // width of 8 gives rx 4. The half-pixel inset puts the outline on the centres of the outermost
  // pixels.
  double rx = width / 2.0, ry = height / 2.0, l = a.x + 0.5, t = a.y + 0.5, r = z.x - 0.5, b = z.y - 0.5;
  cairo_new_path(cr);
  cairo_save(cr);
  // Adds a quarter of an ellipse around the given centre. Each call undoes its own scaling, so the
  // next corner and the pen are not affected by it.
  auto corner = [&](double cx, double cy, double a0, double a1) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    // A scale of zero would put the cairo context into an error state, so a radius of zero or less
    // is scaled by 1 instead.
    cairo_scale(cr, rx > 0 ? rx : 1, ry > 0 ? ry : 1);
    cairo_arc(cr, 0, 0, 1, a0, a1);
    cairo_restore(cr);
  };
  // The corners go clockwise from the top right. cairo_arc joins each arc to the end of the one
  // before with a straight line, which makes the right, bottom and left sides; closing the path
  // adds the top. Another order would cross the shape.
  corner(r - rx, t + ry, -M_PI / 2, 0);
  corner(r - rx, b - ry, 0, M_PI / 2);
  corner(l + rx, b - ry, M_PI / 2, M_PI);
  corner(l + rx, t + ry, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  cairo_restore(cr);
  if (const Brush *brush = SelectedBrush(*p)) FillCurrentPath(*p, cr, *brush);
  if (const Pen *pen = SelectedPen(*p)) StrokePath(*p, cr, *pen);
  cairo_new_path(cr);
  EndDraw(*p, cr);
  return TRUE;
}

W32API_FN BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  if (!p) return FALSE;
  cairo_t *cr = BeginDraw(*p);
  if (!cr) return FALSE;
  POINT a = ToDevice(*p, left, top), z = ToDevice(*p, right, bottom);
  // The box is drawn in by half a pixel on each side, so (0,0)-(10,10) becomes 0.5 to 9.5 and a
  // one-pixel outline stays within pixels 0 to 9.
  EllipsePath(cr, a.x + 0.5, a.y + 0.5, z.x - 0.5, z.y - 0.5);
  if (const Brush *brush = SelectedBrush(*p)) FillCurrentPath(*p, cr, *brush);
  if (const Pen *pen = SelectedPen(*p)) StrokePath(*p, cr, *pen);
  cairo_new_path(cr);
  EndDraw(*p, cr);
  return TRUE;
}

namespace {

// Shared by Pie and Arc. The two extra points need not lie on the ellipse: only their direction
// from its centre counts. With bPie the arc is joined to the centre and filled, otherwise only the
// curve is stroked.
BOOL ArcShape(HDC hdc, int l, int t, int r, int b, int x1, int y1, int x2, int y2, bool bPie) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  if (!p) return FALSE;
  cairo_t *cr = BeginDraw(*p);
  if (!cr) return FALSE;
  POINT a = ToDevice(*p, l, t), z = ToDevice(*p, r, b), s = ToDevice(*p, x1, y1), e = ToDevice(*p, x2, y2);
  double cx = (a.x + z.x) / 2.0, cy = (a.y + z.y) / 2.0, rx = (z.x - a.x) / 2.0, ry = (z.y - a.y) / 2.0;
  // An empty or reversed box draws nothing and still succeeds. EndDraw is called on this path too,
  // because BeginDraw has already been.
  if (rx <= 0 || ry <= 0) {
    EndDraw(*p, cr);
    return TRUE;
  }
  // Counter-clockwise from the start radial to the end radial, as GDI draws arcs.
  double a0 = atan2((s.y - cy) / ry, (s.x - cx) / rx), a1 = atan2((e.y - cy) / ry, (e.x - cx) / rx);
  // Dividing by the radii above put the angles on the unit circle that is scaled here. In the box
  // (0,0)-(20,10), a start at (20,5) gives 0 and an end at (10,0) gives -pi/2, so the upper right
  // quarter is drawn. Cairo's angles grow clockwise on a y-down surface, hence the negative arc.
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  // Starting at the centre makes cairo add the first radius as a line to the start of the arc;
  // closing the path adds the second.
  if (bPie) cairo_move_to(cr, 0, 0);
  cairo_arc_negative(cr, 0, 0, 1, a0, a1);
  if (bPie) cairo_close_path(cr);
  cairo_restore(cr);
  if (bPie)
    if (const Brush *brush = SelectedBrush(*p)) FillCurrentPath(*p, cr, *brush);
  if (const Pen *pen = SelectedPen(*p)) StrokePath(*p, cr, *pen);
  cairo_new_path(cr);
  EndDraw(*p, cr);
  return TRUE;
}

}  // namespace

W32API_FN BOOL WINAPI Pie(HDC hdc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2, int yr2) {
  return ArcShape(hdc, left, top, right, bottom, xr1, yr1, xr2, yr2, true);
}

W32API_FN BOOL WINAPI Arc(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  return ArcShape(hdc, x1, y1, x2, y2, x3, y3, x4, y4, false);
}

W32API_FN BOOL WINAPI Polygon(HDC hdc, const POINT *apt, int cpt) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  if (!p || !apt || cpt < 2) return FALSE;
  cairo_t *cr = BeginDraw(*p);
  if (!cr) return FALSE;
  for (int i = 0; i < cpt; ++i) {
    POINT d = ToDevice(*p, apt[i].x, apt[i].y);
    if (i == 0) cairo_move_to(cr, d.x + 0.5, d.y + 0.5);
    else cairo_line_to(cr, d.x + 0.5, d.y + 0.5);
  }
  cairo_close_path(cr);
  // The polygon fill mode decides which overlapping parts count as inside, so it must be set
  // before the fill. In a five-pointed star the middle is filled with WINDING and left open
  // otherwise.
  cairo_set_fill_rule(cr, p->nPolyFill == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  if (const Brush *brush = SelectedBrush(*p)) FillCurrentPath(*p, cr, *brush);
  if (const Pen *pen = SelectedPen(*p)) StrokePath(*p, cr, *pen);
  cairo_new_path(cr);
  EndDraw(*p, cr);
  return TRUE;
}

// ---- Pixels ----

W32API_FN COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  if (!p || !p->pTarget) return CLR_INVALID;
  POINT d = ToDevice(*p, x, y);
  // The clip test comes before the pixel is touched: a point outside the region gets CLR_INVALID
  // and nothing is written. The region is the caller's to destroy, so that is done before either
  // way out.
  cairo_region_t *pClip = EffectiveClip(*p);
  bool bIn = cairo_region_contains_point(pClip, d.x, d.y);
  cairo_region_destroy(pClip);
  if (!bIn) return CLR_INVALID;
  // The pixel is written directly into the surface memory, so the order matters: take in the
  // bitmap's DIB state, flush cairo, write, mark the surface dirty, then pass the change back to
  // the DIB.
  if (Bitmap *bm = p->hBitmap ? FindAs<Bitmap>(p->hBitmap, OBJ_BITMAP) : nullptr) bm->SyncFromDib();
  cairo_surface_flush(p->pTarget->p);
  COLORREF cr = Resolve(*p, color);
  p->pTarget->Row(d.y)[d.x] = ToPixel(cr);
  p->pTarget->Dirty();
  if (Bitmap *bm = p->hBitmap ? FindAs<Bitmap>(p->hBitmap, OBJ_BITMAP) : nullptr) bm->SyncToDib();
  // The resolved colour is returned, not the argument, so the two can differ for a colour that
  // Resolve maps.
  return cr;
}

W32API_FN BOOL WINAPI SetPixelV(HDC hdc, int x, int y, COLORREF color) {
  return SetPixel(hdc, x, y, color) != CLR_INVALID;
}

W32API_FN COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  if (!p || !p->pTarget) return CLR_INVALID;
  POINT d = ToDevice(*p, x, y);
  // The bounds are checked against the surface because Row is indexed directly below. The clip
  // plays no part here, so a pixel outside it can be read but not set.
  if (d.x < 0 || d.y < 0 || d.x >= p->pTarget->nWidth || d.y >= p->pTarget->nHeight) return CLR_INVALID;
  if (Bitmap *bm = p->hBitmap ? FindAs<Bitmap>(p->hBitmap, OBJ_BITMAP) : nullptr) bm->SyncFromDib();
  cairo_surface_flush(p->pTarget->p);
  return FromPixel(p->pTarget->Row(d.y)[d.x]);
}

W32API_FN COLORREF WINAPI GetNearestColor(HDC hdc, COLORREF color) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  if (!p) return CLR_INVALID;
  return Resolve(*p, color);  // a 32-bit display shows every colour
}

// ---- Blits ----

W32API_FN BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  if (!p) return FALSE;
  if (Recording()) {
    const Brush *brush = FindAs<Brush>(p->hBrush, OBJ_BRUSH);
    // Bits 16 to 23 of the raster operation identify it, and only they are recorded: PATCOPY,
    // 0x00F00021, is written as 240.
    Record(*p, "patblt rect=" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(x + w) + "," +
                   std::to_string(y + h) + (brush ? " brush=" + RecordColor(Resolve(*p, brush->cr)) : "") +
                   " rop=" + std::to_string((rop >> 16) & 0xFF));
  }
  return Blit(*p, x, y, w, h, nullptr, 0, 0, w, h, rop);
}

W32API_FN BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  if (!p) return FALSE;
  DC *pSrc = hdcSrc ? FindDC(hdcSrc) : nullptr;
  // A null source is allowed, for operations that need none, but a handle that names no device
  // context is an error. The two cases must be told apart before Blit, which gets a null pointer
  // for "no source".
  if (hdcSrc && !pSrc) return WinFail(ERROR_INVALID_HANDLE);
  if (Recording())
    Record(*p, "bitblt rect=" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(x + cx) + "," +
                   std::to_string(y + cy) + " from=" + (pSrc ? RecordDcName(*pSrc) : std::string("none")) +
                   " rop=" + std::to_string((rop >> 16) & 0xFF));
  return Blit(*p, x, y, cx, cy, pSrc, x1, y1, cx, cy, rop) ? TRUE : WinFail(ERROR_INVALID_PARAMETER);
}

W32API_FN BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                                 int ySrc, int wSrc, int hSrc, DWORD rop) {
  Guard lock(Lock());
  DC *p = TheDC(hdcDest);
  if (!p) return FALSE;
  DC *pSrc = hdcSrc ? FindDC(hdcSrc) : nullptr;
  return Blit(*p, xDest, yDest, wDest, hDest, pSrc, xSrc, ySrc, wSrc, hSrc, rop);
}

W32API_FN BOOL WINAPI MaskBlt(HDC hdcDest, int xDest, int yDest, int width, int height, HDC hdcSrc, int xSrc,
                              int ySrc, HBITMAP hbmMask, int xMask, int yMask, DWORD rop) {
  // Without a mask the foreground operation applies everywhere, so the top byte, which holds the
  // background operation, is cut off. The lock is taken after this line, as BitBlt takes its own.
  if (!hbmMask) return BitBlt(hdcDest, xDest, yDest, width, height, hdcSrc, xSrc, ySrc, rop & 0xFFFFFF);
  // Foreground where the mask is set, background where it is clear.
  Guard lock(Lock());
  DC *p = TheDC(hdcDest);
  DC *pSrc = hdcSrc ? FindDC(hdcSrc) : nullptr;
  Bitmap *mask = FindAs<Bitmap>(hbmMask, OBJ_BITMAP);
  if (!p || !mask) return FALSE;
  // The top byte of rop moves down to bits 16 to 23 to form the background operation, with the low
  // word shared. For 0xAACC0020 the foreground is 0x00CC0020 and the background 0x00AA0020, which
  // leaves the destination as it is.
  DWORD dwFore = rop & 0x00FFFFFF, dwBack = ((rop >> 8) & 0x00FF0000) | (rop & 0xFFFF);
  // Draw both, then keep the foreground where the mask is white.
  HDC hTemp = CreateCompatibleDC(hdcDest);
  HBITMAP hTempBm = CreateCompatibleBitmap(hdcDest, width, height);
  HGDIOBJ hOld = SelectObject(hTemp, hTempBm);
  DC *t = FindDC(hTemp);
  // The background operation may use the brush, so the temporary device context borrows the
  // destination's.
  t->hBrush = p->hBrush;
  // The destination is copied before the foreground is drawn over it, since the background
  // operation may combine with the old pixels. Drawing the foreground first would lose them.
  BitBlt(hTemp, 0, 0, width, height, hdcDest, xDest, yDest, SRCCOPY);
  Blit(*t, 0, 0, width, height, pSrc, xSrc, ySrc, width, height, dwBack);
  Blit(*p, xDest, yDest, width, height, pSrc, xSrc, ySrc, width, height, dwFore);
  cairo_surface_flush(mask->pSurface->p);
  cairo_surface_flush(t->pTarget->p);
  cairo_surface_flush(p->pTarget->p);
  for (int y = 0; y < height; ++y) {
    POINT d = ToDevice(*p, xDest, yDest + y);
    // Rows outside the target or below the end of the mask are skipped, and so keep the foreground
    // result already drawn there.
    if (d.y < 0 || d.y >= p->pTarget->nHeight || yMask + y >= mask->nHeight) continue;
    for (int x = 0; x < width; ++x) {
      if (d.x + x < 0 || d.x + x >= p->pTarget->nWidth || xMask + x >= mask->nWidth) continue;
      bool bFore = (mask->pSurface->Row(yMask + y)[xMask + x] & 0xFFFFFF) != 0;
      if (!bFore) p->pTarget->Row(d.y)[d.x + x] = t->pTarget->Row(y)[x];
    }
  }
  p->pTarget->Dirty();
  // The bitmap is taken out of the temporary device context before it is deleted, because GDI
  // objects must not be deleted while selected.
  SelectObject(hTemp, hOld);
  DeleteObject(hTempBm);
  DeleteDC(hTemp);
  return TRUE;
}

W32API_FN BOOL WINAPI TransparentBlt(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest,
                                     HDC hdcSrc, int xoriginSrc, int yoriginSrc, int wSrc, int hSrc,
                                     UINT crTransparent) {
  Guard lock(Lock());
  DC *p = TheDC(hdcDest);
  DC *pSrc = FindDC(hdcSrc);
  if (!p || !pSrc || !p->pTarget || !pSrc->pTarget) return FALSE;
  cairo_surface_flush(pSrc->pTarget->p);
  cairo_surface_flush(p->pTarget->p);
  cairo_region_t *pClip = EffectiveClip(*p);
  uint32_t key = ToPixel(crTransparent);
  for (int y = 0; y < hDest; ++y) {
    for (int x = 0; x < wDest; ++x) {
      // Picks the nearest source pixel by integer scaling, multiplying before dividing: a source 2
      // wide drawn 4 wide reads columns 0, 0, 1, 1. The division cannot meet a zero size, as the
      // loops do not run then.
      POINT s = ToDevice(*pSrc, xoriginSrc + x * wSrc / wDest, yoriginSrc + y * hSrc / hDest);
      POINT d = ToDevice(*p, xoriginDest + x, yoriginDest + y);
      if (s.x < 0 || s.y < 0 || s.x >= pSrc->pTarget->nWidth || s.y >= pSrc->pTarget->nHeight) continue;
      if (!cairo_region_contains_point(pClip, d.x, d.y)) continue;
      // The top byte is dropped so that only the colour is compared with the key. A matching pixel
      // leaves the destination untouched.
      uint32_t px = pSrc->pTarget->Row(s.y)[s.x] & 0xFFFFFF;
      if (px != key) p->pTarget->Row(d.y)[d.x] = px;
    }
  }
  cairo_region_destroy(pClip);
  p->pTarget->Dirty();
  return TRUE;
}

// ---- Regions drawn ----

namespace w32::gdi {

// Fills a region of logical coordinates (taken over) with a brush, within the clip.
void FillLogicalRegion(DC &dc, cairo_region_t *pArea, const Brush *brush) {
  // The device position of the logical origin serves as the offset for the whole region, so
  // logical and device units must be of the same size.
  POINT o = ToDevice(dc, 0, 0);
  cairo_region_translate(pArea, o.x, o.y);
  cairo_region_t *pClip = EffectiveClip(dc);
  cairo_region_intersect(pArea, pClip);
  cairo_region_destroy(pClip);
  // The copy mode is fixed, so region fills ignore the device context's rop2, unlike the shapes
  // above.
  FillWithRop2(dc, pArea, brush, 0, R2_COPYPEN);
  cairo_region_destroy(pArea);
}

}  // namespace w32::gdi

W32API_FN BOOL WINAPI FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  Region *rgn = FindAs<Region>(hrgn, OBJ_REGION);
  Brush *brush = FindAs<Brush>(hbr, OBJ_BRUSH);
  if (!p || !rgn || !brush) return FALSE;
  // FillLogicalRegion moves, clips and destroys what it is given, so it gets a copy and the
  // caller's region stays as it was.
  FillLogicalRegion(*p, cairo_region_copy(rgn->p), brush);
  return TRUE;
}

W32API_FN BOOL WINAPI PaintRgn(HDC hdc, HRGN hrgn) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  if (!p) return FALSE;
  // FillRgn takes the lock again while it is held here, so Lock() must be recursive; MaskBlt
  // relies on the same when it calls BitBlt.
  return FillRgn(hdc, hrgn, (HBRUSH)p->hBrush);
}

W32API_FN BOOL WINAPI FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  Region *rgn = FindAs<Region>(hrgn, OBJ_REGION);
  Brush *brush = FindAs<Brush>(hbr, OBJ_BRUSH);
  if (!p || !rgn || !brush) return FALSE;
  // The region less itself moved inwards by w and h.
  cairo_region_t *pInner = cairo_region_copy(rgn->p);
  // A point stays inside only if the region also covers the points w to its left and right, and
  // then h above and below. For a 10 by 10 square with w 2 and h 1 the inner part is 2 to 8 across
  // and 1 to 9 down, which leaves a frame of those thicknesses.
  for (int dx : {-w, w}) {
    cairo_region_t *q = cairo_region_copy(rgn->p);
    cairo_region_translate(q, dx, 0);
    cairo_region_intersect(pInner, q);
    cairo_region_destroy(q);
  }
  for (int dy : {-h, h}) {
    cairo_region_t *q = cairo_region_copy(rgn->p);
    cairo_region_translate(q, 0, dy);
    cairo_region_intersect(pInner, q);
    cairo_region_destroy(q);
  }
  cairo_region_t *pFrame = cairo_region_copy(rgn->p);
  cairo_region_subtract(pFrame, pInner);
  cairo_region_destroy(pInner);
  // pFrame is handed over and destroyed there, so it is not released here.
  FillLogicalRegion(*p, pFrame, brush);
  return TRUE;
}
