// Raster operations: binary ones (SetROP2) for pens and brushes, ternary ones (BitBlt,
// StretchBlt, PatBlt) over pattern, source and destination, and monochrome bitmaps' colours.
//
// R2_COPYPEN and SRCCOPY go through cairo; every other operation works on the pixels: an
// operation code is a truth table over its inputs (bit k of the table is the result for the
// input bits that make k), applied to all 24 colour bits at once.
#include "gdi.h"

#include <algorithm>

namespace w32::gdi {

namespace {

// Paints areas of a device context's target, either through cairo when the brush simply replaces
// what is there, or pixel by pixel when inputs have to be combined. Fills meet in FillWithRop2:
// FillPath turns a path into a region and passes it on, unless cairo can draw the path directly.
// Blit samples its source into a buffer first, then walks the clipped destination with the ternary
// table. Both pixel routes run through ForEachPixel, and colours travel as 24-bit values with the
// top byte clear.
uint32_t Rop2Pixel(int nRop2, uint32_t p, uint32_t d) {
  // The R2 codes count from 1, so code minus one is the table: R2_COPYPEN is 13, table 1100 in
  // binary, true for k = 2 and 3, which is p whatever d holds.
  unsigned table = unsigned(nRop2 - 1) & 0xF;
  uint32_t r = 0;
  for (int k = 0; k < 4; ++k) {
    if (!((table >> k) & 1)) continue;
    r |= ((k & 2) ? p : ~p) & ((k & 1) ? d : ~d);
  }
  // The complements above set the top byte, so it is cut off here.
  return r & 0xFFFFFF;
}

// The pattern weighs 4, the source 2 and the destination 1 in k. PATINVERT's table 0x5A has bits
// 1, 3, 4 and 6 set, which adds up to p xor d with s cancelled out.
uint32_t Rop3Pixel(unsigned table, uint32_t p, uint32_t s, uint32_t d) {
  uint32_t r = 0;
  for (int k = 0; k < 8; ++k) {
    if (!((table >> k) & 1)) continue;
    r |= ((k & 4) ? p : ~p) & ((k & 2) ? s : ~s) & ((k & 1) ? d : ~d);
  }
  return r & 0xFFFFFF;
}

// Does the operation read the source (or the pattern)?  It does when flipping that input
// changes the table.
bool UsesSource(unsigned table) { return ((table >> 2) & 0x33) != (table & 0x33); }
// The upper half of the table is the result with the pattern bit set, the lower half with it
// clear. 0xCC has equal halves and ignores the pattern; 0x5A does not.
bool UsesPattern(unsigned table) { return ((table >> 4) & 0x0F) != (table & 0x0F); }

// The pattern's pixel at a target point (brush origin at the device origin of the target).
uint32_t PatternPixel(const Brush *pBrush, COLORREF crSolid, int x, int y) {
  if (!pBrush || !pBrush->pPattern) return ToPixel(crSolid);
  Surface &s = *pBrush->pPattern;
  // The remainder of a negative number is negative in C++, hence the second step: x = -1 with a
  // width of 8 gives -1, then 7, the last column.
  int px = ((x % s.nWidth) + s.nWidth) % s.nWidth, py = ((y % s.nHeight) + s.nHeight) % s.nHeight;
  return s.Row(py)[px] & 0xFFFFFF;
}

// The hatch of a hatched brush as a pattern: lines of the brush's colour over the background.
bool HatchPixel(int nHatch, int x, int y) {
  // The hatch repeats every 8 pixels in target coordinates, so neighbouring fills line up; the
  // mask also works for negative values (-1 becomes 7).
  x &= 7;
  y &= 7;
  switch (nHatch) {
    case HS_HORIZONTAL: return y == 4;
    case HS_VERTICAL: return x == 4;
    case HS_FDIAGONAL: return x == y;
    case HS_BDIAGONAL: return x == 7 - y;
    case HS_CROSS: return x == 4 || y == 4;
    case HS_DIAGCROSS: return x == y || x == 7 - y;
    default: return false;
  }
}

// Replaces each pixel of the area by f(x, y, old pixel). The flush must come before the first
// access, so that cairo's pending drawing is in memory, and Dirty after the last write.
template <class F>
void ForEachPixel(Surface &s, cairo_region_t *pArea, F f) {
  cairo_surface_flush(s.p);
  int n = cairo_region_num_rectangles(pArea);
  for (int i = 0; i < n; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(pArea, i, &r);
    // The area may reach beyond the surface. A rectangle that lies wholly outside ends with x1 <=
    // x0 or y1 <= y0, and its loops do not run.
    int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    int x1 = std::min(r.x + r.width, s.nWidth), y1 = std::min(r.y + r.height, s.nHeight);
    for (int y = y0; y < y1; ++y) {
      uint32_t *row = s.Row(y);
      for (int x = x0; x < x1; ++x) row[x] = (f(x, y, row[x] & 0xFFFFFF)) & 0xFFFFFF;
    }
  }
  s.Dirty();
}

bool TargetIsMono(const DC &dc) {
  if (!dc.bMemory) return false;
  const Bitmap *bm = FindAs<Bitmap>(dc.hBitmap, OBJ_BITMAP);
  return bm && bm->bMono;
}

uint32_t ToMono(uint32_t px) {
  // The weights add up to 100, so the sum runs from 0 to 25500 and the threshold is its middle.
  // Pure green gives 255 * 59 = 15045 and turns white, pure red gives 7650 and turns black.
  int nLight = int((px >> 16) & 0xFF) * 30 + int((px >> 8) & 0xFF) * 59 + int(px & 0xFF) * 11;
  return nLight >= 12750 ? 0xFFFFFF : 0;
}

}  // namespace

void SetBrushSource(DC &dc, cairo_t *cr, const Brush &brush) {
  if (brush.pPattern) {
    cairo_pattern_t *pat = cairo_pattern_create_for_surface(brush.pPattern->p);
    cairo_pattern_set_extend(pat, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pat, CAIRO_FILTER_NEAREST);
    cairo_set_source(cr, pat);
    // The context holds its own reference to the pattern, so this one can go.
    cairo_pattern_destroy(pat);
    return;
  }
  SetSource(cr, Resolve(dc, brush.bDcBrush ? dc.crDcBrush : brush.cr));
}

void FillWithRop2(DC &dc, cairo_region_t *pArea, const Brush *pBrush, COLORREF crSolid, int nRop2) {
  // A null pBrush means "use crSolid", while a BS_NULL brush means "paint nothing".
  if (!dc.pTarget || (pBrush && pBrush->uStyle == BS_NULL)) return;
  COLORREF crBrush = pBrush ? Resolve(dc, pBrush->bDcBrush ? dc.crDcBrush : pBrush->cr) : crSolid;
  bool bMono = TargetIsMono(dc);
  // Hatches need a decision per pixel and monochrome targets need ToMono, so both take the pixel
  // loop even for a plain copy.
  if (nRop2 == R2_COPYPEN && !(pBrush && pBrush->uStyle == BS_HATCHED) && !bMono) {
    cairo_t *cr = cairo_create(dc.pTarget->p);
    int n = cairo_region_num_rectangles(pArea);
    for (int i = 0; i < n; ++i) {
      cairo_rectangle_int_t r;
      cairo_region_get_rectangle(pArea, i, &r);
      cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    }
    if (pBrush) SetBrushSource(dc, cr, *pBrush);
    else SetSource(cr, crSolid);
    // SOURCE replaces the target's pixels instead of blending over them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(dc.pTarget->p);
    return;
  }
  bool bHatch = pBrush && pBrush->uStyle == BS_HATCHED;
  ForEachPixel(*dc.pTarget, pArea, [&](int x, int y, uint32_t d) {
    // In transparent mode the gaps of a hatch use the target's own pixel as the pattern, so that
    // R2_COPYPEN leaves them as they were.
    uint32_t p = bHatch ? (HatchPixel(pBrush->nHatch, x, y) ? ToPixel(crBrush)
                                                            : (dc.nBkMode == OPAQUE ? ToPixel(dc.crBk) : d))
                        : PatternPixel(pBrush, crBrush, x, y);
    uint32_t r = Rop2Pixel(nRop2, p, d);
    return bMono ? ToMono(r) : r;
  });
}

// Fills or strokes the current path of cr. The path is still there afterwards on both routes, so a
// caller can fill and then stroke it.
void FillPath(DC &dc, cairo_t *cr, const Brush *pBrush, COLORREF crSolid, int nRop2, bool bStroke) {
  if (nRop2 == R2_COPYPEN && !TargetIsMono(dc) && !(pBrush && pBrush->uStyle == BS_HATCHED)) {
    if (pBrush) SetBrushSource(dc, cr, *pBrush);
    else SetSource(cr, crSolid);
    if (bStroke) cairo_stroke_preserve(cr);
    else cairo_fill_preserve(cr);
    return;
  }
  // The covered pixels as a region: the path rasterised into a mask.
  Surface &s = *dc.pTarget;
  cairo_surface_t *mask = cairo_image_surface_create(CAIRO_FORMAT_A8, s.nWidth, s.nHeight);
  cairo_t *mcr = cairo_create(mask);
  cairo_path_t *path = cairo_copy_path(cr);
  cairo_append_path(mcr, path);
  cairo_path_destroy(path);
  // Without antialiasing a pixel is either covered or not; partly covered edge pixels would have
  // no meaning for a raster operation.
  cairo_set_antialias(mcr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(mcr, cairo_get_line_width(cr));
  cairo_set_fill_rule(mcr, cairo_get_fill_rule(cr));
  cairo_set_source_rgba(mcr, 0, 0, 0, 1);
  if (bStroke) cairo_stroke(mcr);
  else cairo_fill(mcr);
  cairo_destroy(mcr);
  cairo_surface_flush(mask);
  // Only where the clip lets the device context draw.
  cairo_region_t *pClip = EffectiveClip(dc);
  cairo_region_t *pCovered = cairo_region_create();
  const unsigned char *pMask = cairo_image_surface_get_data(mask);
  int nStride = cairo_image_surface_get_stride(mask);
  for (int y = 0; y < s.nHeight; ++y) {
    for (int x = 0; x < s.nWidth;) {
      if (pMask[y * nStride + x] < 128) {
        ++x;
        continue;
      }
      // Each run of covered pixels becomes a rectangle one line high: columns 3 to 6 give x = 3
      // and width 4.
      int x0 = x;
      while (x < s.nWidth && pMask[y * nStride + x] >= 128) ++x;
      cairo_rectangle_int_t r{x0, y, x - x0, 1};
      cairo_region_union_rectangle(pCovered, &r);
    }
  }
  cairo_surface_destroy(mask);
  cairo_region_intersect(pCovered, pClip);
  cairo_region_destroy(pClip);
  FillWithRop2(dc, pCovered, pBrush, crSolid, nRop2);
  cairo_region_destroy(pCovered);
}

bool Blit(DC &dst, int xDst, int yDst, int cx, int cy, DC *pSrc, int xSrc, int ySrc, int cxSrc, int cySrc,
          DWORD dwRop) {
  // The table sits in bits 16 to 23 of the code: SRCCOPY, 0x00CC0020, gives 0xCC.
  unsigned table = (dwRop >> 16) & 0xFF;
  if (UsesSource(table) && (!pSrc || !pSrc->pTarget)) return false;
  if (!dst.pTarget || cx == 0 || cy == 0) return true;
  // Both bitmaps are synchronised before a surface pixel is read; the destination's SyncToDib
  // follows the last write.
  if (Bitmap *bm = dst.hBitmap ? FindAs<Bitmap>(dst.hBitmap, OBJ_BITMAP) : nullptr) bm->SyncFromDib();
  if (pSrc)
    if (Bitmap *bm = pSrc->hBitmap ? FindAs<Bitmap>(pSrc->hBitmap, OBJ_BITMAP) : nullptr) bm->SyncFromDib();
  POINT a = ToDevice(dst, xDst, yDst);
  // Mirrored blits (negative sizes) are drawn unmirrored.
  int w = cx < 0 ? -cx : cx, h = cy < 0 ? -cy : cy;
  // A negative size extends to the left: x = 50 with cx = -10 covers columns 40 to 49.
  if (cx < 0) a.x -= w;
  if (cy < 0) a.y -= h;
  cairo_rectangle_int_t rDst{int(a.x), int(a.y), w, h};
  cairo_region_t *pArea = EffectiveClip(dst);
  cairo_region_intersect_rectangle(pArea, &rDst);

  POINT s{0, 0};
  int sw = cxSrc < 0 ? -cxSrc : cxSrc, sh = cySrc < 0 ? -cySrc : cySrc;
  bool bSrcMono = false;
  COLORREF crSrcBk = 0xFFFFFF;
  if (pSrc && UsesSource(table)) {
    s = ToDevice(*pSrc, xSrc, ySrc);
    bSrcMono = TargetIsMono(*pSrc);
    crSrcBk = pSrc->crBk;
  }
  bool bDstMono = TargetIsMono(dst);
  const Brush *pBrush = UsesPattern(table) ? FindAs<Brush>(dst.hBrush, OBJ_BRUSH) : nullptr;
  COLORREF crBrush = pBrush ? Resolve(dst, pBrush->bDcBrush ? dst.crDcBrush : pBrush->cr) : 0;
  if (pBrush && pBrush->uStyle == BS_NULL) pBrush = nullptr;

  // The source pixels, copied first: source and destination may be the same surface.
  std::vector<uint32_t> src;
  if (pSrc && UsesSource(table)) {
    Surface &ss = *pSrc->pTarget;
    cairo_surface_flush(ss.p);
    // The buffer covers the whole unclipped rectangle, so the loop below can index it relative to
    // rDst.
    src.resize(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
      int sy = int(s.y) + (sh == h ? y : int(int64_t(y) * sh / h));
      for (int x = 0; x < w; ++x) {
        int sx = int(s.x) + (sw == w ? x : int(int64_t(x) * sw / w));
        uint32_t px = (sx >= 0 && sy >= 0 && sx < ss.nWidth && sy < ss.nHeight) ? ss.Row(sy)[sx] & 0xFFFFFF : 0;
        // From monochrome to colour, set pixels take the destination's background colour and clear
        // ones its text colour. The other way, pixels in the source's background colour become
        // white and the rest black.
        if (bSrcMono && !bDstMono) px = px ? ToPixel(dst.crBk) : ToPixel(dst.crText);
        else if (!bSrcMono && bDstMono) px = (px == ToPixel(crSrcBk)) ? 0xFFFFFF : 0;
        src[size_t(y) * w + x] = px;
      }
    }
  }
  ForEachPixel(*dst.pTarget, pArea, [&](int x, int y, uint32_t d) {
    // The buffer is empty when the operation ignores the source; the 0 then has no effect on the
    // result.
    uint32_t sp = src.empty() ? 0 : src[size_t(y - rDst.y) * w + (x - rDst.x)];
    uint32_t pp = pBrush ? PatternPixel(pBrush, crBrush, x, y) : ToPixel(crBrush);
    uint32_t r = table == 0xCC ? sp : Rop3Pixel(table, pp, sp, d);
    return bDstMono ? ToMono(r) : r;
  });
  cairo_region_destroy(pArea);
  if (Bitmap *bm = dst.hBitmap ? FindAs<Bitmap>(dst.hBitmap, OBJ_BITMAP) : nullptr) bm->SyncToDib();
  return true;
}

}  // namespace w32::gdi
