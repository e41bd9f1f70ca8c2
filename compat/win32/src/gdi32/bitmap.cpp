// Bitmaps, device-independent bitmaps and palettes, and PNG output.
//
// A device-dependent bitmap has 32 bits per pixel (the display's depth), or 1 when it is made
// compatible with a memory device context that holds its first, monochrome bitmap, as on
// Windows.  DIBs of 1, 4, 8, 16, 24 and 32 bits (BI_RGB, BI_BITFIELDS, BI_RLE8 and BI_RLE4)
// are read; a DIB section keeps the caller's bits and is brought up to date with its pixels
// whenever it is drawn on or from.
#include "gdi.h"

#include "kernel32/errors.h"

#include <string.h>

#include <algorithm>

namespace w32::gdi {

namespace {

// One description for the header forms that ReadLayout accepts, so the pixel loops in DibToSurface
// and SurfaceToDib need not look at the header again. The sign of nHeight is kept because it alone
// tells which scan line comes first; code that needs a size takes its absolute value.
struct DibLayout {
  int nWidth = 0, nHeight = 0;  // nHeight > 0 bottom-up
  WORD wBits = 0;
  DWORD dwCompression = BI_RGB;
  DWORD dwMasks[3] = {0, 0, 0};
  std::vector<uint32_t> colors;  // the colour table as pixels
  size_t nHeader = 0;            // header and colour table
  // Rows are padded to 32 bits. A row of 5 pixels at 24 bits has 120 bits, (120 + 31) / 32 = 4
  // DWORDs, so 16 bytes.
  size_t Stride() const { return size_t((nWidth * wBits + 31) / 32) * 4; }
};

// Assembled from single bytes, so p needs no alignment.
uint32_t ReadLE32(const BYTE *p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

// The position of the lowest set bit, or 0 for an empty mask: the test of dwMask ends the loop
// that would otherwise shift zero forever.
int MaskShift(DWORD dwMask) {
  int n = 0;
  while (dwMask && !(dwMask & 1)) {
    dwMask >>= 1;
    ++n;
  }
  return n;
}

// Counts the run of ones that starts at the lowest set bit; 0x03E0 has shift 5 and 5 bits. An
// empty mask gives 0.
int MaskBits(DWORD dwMask) {
  int n = 0;
  for (dwMask >>= MaskShift(dwMask); dwMask & 1; dwMask >>= 1) ++n;
  return n;
}

// Takes one channel out of a pixel and scales it to 8 bits. A wide channel loses its low bits; a
// narrow one is moved up and its top bits are repeated below. With 5 bits, 0x1F becomes 0xF8 |
// 0x07 = 0xFF and 0x10 becomes 0x80 | 0x04 = 0x84, so full intensity stays full. A plain shift
// would turn white into 0xF8.
uint32_t FromMask(uint32_t v, DWORD dwMask) {
  if (!dwMask) return 0;
  uint32_t x = (v & dwMask) >> MaskShift(dwMask);
  int n = MaskBits(dwMask);
  if (n >= 8) return x >> (n - 8);
  return n ? (x << (8 - n)) | (x >> (2 * n - 8 > 0 ? 2 * n - 8 : 0)) : 0;
}

// Fills out from a core or an info header and tells whether the DIB can be used. The header's
// first DWORD is its size and decides how the rest is read. out must be freshly made, since
// colours are appended and fields that a header form lacks keep their defaults.
bool ReadLayout(const BITMAPINFO *pbmi, UINT uUsage, const DC *pDc, DibLayout &out) {
  if (!pbmi) return false;
  const BYTE *p = reinterpret_cast<const BYTE *>(pbmi);
  DWORD dwSize = ReadLE32(p);
  size_t nColors = 0;
  size_t nEntry = 4;
  if (dwSize == sizeof(BITMAPCOREHEADER)) {
    const auto *core = reinterpret_cast<const BITMAPCOREHEADER *>(pbmi);
    out.nWidth = core->bcWidth;
    out.nHeight = core->bcHeight;
    out.wBits = core->bcBitCount;
    // A core header is followed by 3-byte colour entries; the later headers have 4-byte ones.
    nEntry = 3;
    if (out.wBits <= 8) nColors = size_t(1) << out.wBits;
  } else if (dwSize >= sizeof(BITMAPINFOHEADER)) {
    const BITMAPINFOHEADER &h = pbmi->bmiHeader;
    out.nWidth = h.biWidth;
    out.nHeight = h.biHeight;
    out.wBits = h.biBitCount;
    out.dwCompression = h.biCompression;
    // A biClrUsed of zero means the full table, 16 entries for 4 bits and 256 for 8.
    if (out.wBits <= 8) nColors = h.biClrUsed ? h.biClrUsed : (size_t(1) << out.wBits);
    if (out.dwCompression == BI_BITFIELDS) {
      // The masks follow the header (inside it for the V4 and V5 headers).
      const BYTE *pm = p + (dwSize == sizeof(BITMAPINFOHEADER) ? dwSize : 40);
      for (int i = 0; i < 3; ++i) out.dwMasks[i] = ReadLE32(pm + 4 * i);
      // With the plain header the three masks lie between header and colour table, so the table
      // and nHeader start 12 bytes later. CreateDIBSection relies on this: the header bytes it
      // keeps must include the masks to be readable again.
      if (dwSize == sizeof(BITMAPINFOHEADER)) dwSize += 12;
    } else if (out.wBits == 16) {
      // Without masks of their own, 16-bit pixels are 5-5-5 with red on top, and 32-bit pixels
      // have red in the third byte.
      out.dwMasks[0] = 0x7C00;
      out.dwMasks[1] = 0x03E0;
      out.dwMasks[2] = 0x001F;
    } else if (out.wBits == 32) {
      out.dwMasks[0] = 0xFF0000;
      out.dwMasks[1] = 0xFF00;
      out.dwMasks[2] = 0xFF;
    }
  } else {
    return false;
  }
  // Zero sizes and negative widths are refused, while a negative height is valid and means
  // top-down. The limit of 32768 also keeps the bit count of a row, at most 32768 * 32, well
  // inside an int.
  if (out.nWidth <= 0 || out.nHeight == 0 || out.nWidth > 32768 || std::abs(out.nHeight) > 32768) return false;
  if (out.wBits != 1 && out.wBits != 4 && out.wBits != 8 && out.wBits != 16 && out.wBits != 24 && out.wBits != 32)
    return false;
  const BYTE *pTable = p + dwSize;
  const Palette *pal = nullptr;
  // With DIB_PAL_COLORS the table holds 16-bit indexes into the device context's palette, not
  // colours. They are resolved here once; without a palette, or with an index past its end, the
  // entry becomes black.
  if (uUsage == DIB_PAL_COLORS && pDc) pal = FindAs<Palette>(pDc->hPalette, OBJ_PAL);
  for (size_t i = 0; i < nColors && i < 256; ++i) {
    if (uUsage == DIB_PAL_COLORS) {
      WORD w;
      memcpy(&w, pTable + 2 * i, 2);
      const PALETTEENTRY *e = pal && w < pal->entries.size() ? &pal->entries[w] : nullptr;
      out.colors.push_back(e ? (uint32_t(e->peRed) << 16) | (uint32_t(e->peGreen) << 8) | e->peBlue : 0);
    } else {
      const BYTE *e = pTable + nEntry * i;
      out.colors.push_back((uint32_t(e[2]) << 16) | (uint32_t(e[1]) << 8) | e[0]);
    }
  }
  // Where the colour table ends, counted from the start of the header. A 40-byte header at 8 bits
  // with a full table gives 40 + 256 * 4 = 1064, or 40 + 256 * 2 = 552 with palette indexes.
  out.nHeader = dwSize + nColors * (uUsage == DIB_PAL_COLORS ? 2 : nEntry);
  return true;
}

// Pixel rows of an RLE-compressed DIB, decoded into 8 bits per pixel indexes.
std::vector<BYTE> DecodeRle(const BYTE *p, size_t cb, const DibLayout &l) {
  int h = std::abs(l.nHeight);
  std::vector<BYTE> out(size_t(l.nWidth) * h, 0);
  int x = 0, y = 0;
  bool b4 = l.dwCompression == BI_RLE4;
  // Pixels outside the picture are dropped, but x still advances, so a run that is too long
  // neither writes past the row nor wraps into the next one.
  auto put = [&](BYTE v) {
    if (x < l.nWidth && y < h) out[size_t(y) * l.nWidth + x] = v;
    ++x;
  };
  size_t i = 0;
  while (i + 1 < cb) {
    BYTE n = p[i], v = p[i + 1];
    i += 2;
    if (n) {
      // An encoded run: n pixels from one byte. In RLE4 the two halves alternate, high half first,
      // so the bytes 05 12 give the indexes 1 2 1 2 1.
      for (int k = 0; k < n; ++k) put(b4 ? ((k & 1) ? v & 0xF : v >> 4) : v);
      continue;
    }
    // A zero count is an escape: 0 ends the line, 1 ends the picture, 2 moves the position by the
    // two bytes that follow, and 3 or more is the length of a literal run. Pixels skipped by a
    // move or an early end keep index 0.
    if (v == 0) {
      x = 0;
      ++y;
    } else if (v == 1) {
      break;
    } else if (v == 2) {
      if (i + 1 >= cb) break;
      x += p[i];
      y += p[i + 1];
      i += 2;
    } else {
      size_t nBytes = b4 ? (v + 1) / 2 : v;
      for (int k = 0; k < v && i + size_t(b4 ? k / 2 : k) < cb; ++k)
        put(b4 ? ((k & 1) ? p[i + k / 2] & 0xF : p[i + k / 2] >> 4) : p[i + k]);
      // Literal runs are padded to an even number of bytes. Five RLE4 pixels take 3 bytes and
      // advance by 4; without the rounding the next pair would be read out of step. The loop above
      // stops at the end of the data by itself.
      i += (nBytes + 1) & ~size_t(1);
    }
  }
  return out;
}

// Converts the bits of a DIB into a surface's rows (lines from nStart, nLines of them).
void DibToSurface(const DibLayout &l, const BYTE *pBits, size_t cbBits, Surface &s, int nStart, int nLines) {
  // Cairo may still hold drawing back, so it is flushed before the rows are written directly.
  cairo_surface_flush(s.p);
  int h = std::abs(l.nHeight);
  std::vector<BYTE> rle;
  bool bRle = l.dwCompression == BI_RLE8 || l.dwCompression == BI_RLE4;
  if (bRle) rle = DecodeRle(pBits, cbBits, l);
  size_t nStride = l.Stride();
  for (int line = nStart; line < nStart + nLines && line < h; ++line) {
    // Scan line 'line' counts from the bottom for a bottom-up DIB.
    int yDst = l.nHeight > 0 ? h - 1 - line : line;
    if (yDst < 0 || yDst >= s.nHeight) continue;
    uint32_t *row = s.Row(yDst);
    const BYTE *src = bRle ? nullptr : pBits + size_t(line - nStart) * nStride;
    if (!bRle && size_t(line - nStart + 1) * nStride > cbBits) break;
    for (int x = 0; x < l.nWidth && x < s.nWidth; ++x) {
      uint32_t px = 0;
      if (bRle) {
        BYTE i = rle[size_t(l.nHeight > 0 ? line : line) * l.nWidth + x];
        px = i < l.colors.size() ? l.colors[i] : 0;
      } else {
        switch (l.wBits) {
          case 1: case 4: case 8: {
            unsigned nBit = unsigned(x) * l.wBits;
            // Pixels are packed from the high end of each byte. At 4 bits, x = 3 gives nBit 12, so
            // byte 1 with shift 8 - 4 - 4 = 0, the low half. An index beyond the colour table is
            // drawn black.
            unsigned i = (src[nBit / 8] >> (8 - l.wBits - nBit % 8)) & ((1u << l.wBits) - 1);
            px = i < l.colors.size() ? l.colors[i] : 0;
            break;
          }
          case 16: {
            uint32_t v = src[2 * x] | (uint32_t(src[2 * x + 1]) << 8);
            px = (FromMask(v, l.dwMasks[0]) << 16) | (FromMask(v, l.dwMasks[1]) << 8) | FromMask(v, l.dwMasks[2]);
            break;
          }
          case 24: px = (uint32_t(src[3 * x + 2]) << 16) | (uint32_t(src[3 * x + 1]) << 8) | src[3 * x]; break;
          case 32: {
            uint32_t v = ReadLE32(src + 4 * x);
            px = (FromMask(v, l.dwMasks[0]) << 16) | (FromMask(v, l.dwMasks[1]) << 8) | FromMask(v, l.dwMasks[2]);
            break;
          }
        }
      }
      row[x] = px;
    }
  }
  s.Dirty();
}

// Writes a surface's rows as DIB bits (24 or 32 bits, or the nearest colour-table entry).
void SurfaceToDib(Surface &s, const DibLayout &l, BYTE *pBits, size_t cbBits, int nStart, int nLines) {
  cairo_surface_flush(s.p);
  int h = std::abs(l.nHeight);
  size_t nStride = l.Stride();
  // The table entry with the smallest squared distance in red, green and blue. The strict
  // comparison keeps the first of equal entries, and an empty table gives index 0.
  auto nearest = [&](uint32_t px) {
    unsigned nBest = 0;
    long lBest = -1;
    for (size_t i = 0; i < l.colors.size(); ++i) {
      long dr = long((px >> 16) & 0xFF) - long((l.colors[i] >> 16) & 0xFF);
      long dg = long((px >> 8) & 0xFF) - long((l.colors[i] >> 8) & 0xFF);
      long db = long(px & 0xFF) - long(l.colors[i] & 0xFF);
      long d = dr * dr + dg * dg + db * db;
      if (lBest < 0 || d < lBest) {
        lBest = d;
        nBest = unsigned(i);
      }
    }
    return nBest;
  };
  // The counterpart of DibToSurface with the same line numbering: line nStart goes to the start of
  // pBits. Lines for which the surface has no row are left untouched in the buffer, and writing
  // stops before a line that would pass cbBits.
  for (int line = nStart; line < nStart + nLines && line < h; ++line) {
    if (size_t(line - nStart + 1) * nStride > cbBits) break;
    int ySrc = l.nHeight > 0 ? h - 1 - line : line;
    if (ySrc < 0 || ySrc >= s.nHeight) continue;
    const uint32_t *row = s.Row(ySrc);
    BYTE *dst = pBits + size_t(line - nStart) * nStride;
    for (int x = 0; x < l.nWidth && x < s.nWidth; ++x) {
      uint32_t px = row[x] & 0xFFFFFF;
      switch (l.wBits) {
        case 24: dst[3 * x] = BYTE(px); dst[3 * x + 1] = BYTE(px >> 8); dst[3 * x + 2] = BYTE(px >> 16); break;
        case 32: dst[4 * x] = BYTE(px); dst[4 * x + 1] = BYTE(px >> 8); dst[4 * x + 2] = BYTE(px >> 16); dst[4 * x + 3] = 0; break;
        case 16: {
          // Keeps the top 5 bits of each channel in 5-5-5 order; white, 0xFFFFFF, becomes 0x7FFF.
          uint16_t v = uint16_t(((px >> 19) & 0x1F) << 10 | ((px >> 11) & 0x1F) << 5 | ((px >> 3) & 0x1F));
          dst[2 * x] = BYTE(v);
          dst[2 * x + 1] = BYTE(v >> 8);
          break;
        }
        default: {
          unsigned i = nearest(px);
          unsigned nBit = unsigned(x) * l.wBits;
          unsigned nShift = 8 - l.wBits - nBit % 8;
          BYTE mask = BYTE(((1u << l.wBits) - 1) << nShift);
          // Several pixels share a byte, so only this pixel's bits are replaced. At 1 bit, x = 9
          // is in byte 1 with shift 6 and mask 0x40.
          dst[nBit / 8] = BYTE((dst[nBit / 8] & ~mask) | ((i << nShift) & mask));
        }
      }
    }
  }
}

// Looks up a device context for the entry points that must have one and sets the last error on
// failure, so they need only return their own failure value.
DC *TheDC(HDC hdc) {
  DC *p = FindDC(hdc);
  if (!p) SetLastError(ERROR_INVALID_HANDLE);
  return p;
}

// Makes a black bitmap and hands its ownership to the object table; the handle is what remains to
// the caller. Any depth other than 1 becomes 32. A monochrome bitmap gets the same kind of surface
// and differs only in bMono and wBitsPixel.
HBITMAP NewBitmap(int cx, int cy, WORD wBits) {
  auto p = std::make_unique<Bitmap>();
  p->dwType = OBJ_BITMAP;
  p->nWidth = cx;
  p->nHeight = cy;
  p->wBitsPixel = wBits == 1 ? 1 : 32;
  p->bMono = wBits == 1;
  p->pSurface = std::make_shared<Surface>(cx, cy);
  cairo_t *cr = cairo_create(p->pSurface->p);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  return (HBITMAP)Insert(std::move(p));
}

// Is a device context's bitmap monochrome (a fresh memory device context)?
bool MonoDC(const DC &dc) {
  if (!dc.bMemory) return false;
  const Bitmap *bm = FindAs<Bitmap>(dc.hBitmap, OBJ_BITMAP);
  return bm && bm->bMono;
}

}  // namespace

// Reloads the surface from the bits of a DIB section, which the application may change at any time
// through the pointer it got from CreateDIBSection. Call it before pixels are read or partly
// changed. It overwrites the surface, so drawing that SyncToDib has not yet stored is lost. Other
// bitmaps have no dibInfo and are left alone.
void Bitmap::SyncFromDib() {
  if (dibInfo.empty()) return;
  DibLayout l;
  if (!ReadLayout(reinterpret_cast<const BITMAPINFO *>(dibInfo.data()), DIB_RGB_COLORS, nullptr, l)) return;
  DibToSurface(l, dibBits.data(), dibBits.size(), *pSurface, 0, std::abs(l.nHeight));
}

// Stores the surface back into the application's bits, to be called after the surface has changed.
// With a colour table, each pixel becomes its nearest entry, so a following SyncFromDib may show
// slightly different colours.
void Bitmap::SyncToDib() {
  if (dibInfo.empty()) return;
  DibLayout l;
  if (!ReadLayout(reinterpret_cast<const BITMAPINFO *>(dibInfo.data()), DIB_RGB_COLORS, nullptr, l)) return;
  SurfaceToDib(*pSurface, l, dibBits.data(), dibBits.size(), 0, std::abs(l.nHeight));
}

// Gives a new surface with the DIB's pixels, or null if the header is not usable. The sizes
// returned are positive even for a top-down DIB, so a caller that needs the direction must look at
// the header.
std::shared_ptr<Surface> SurfaceFromDib(const BITMAPINFO *pbmi, const void *pBits, UINT uUsage, const DC *pDc,
                                        int *pcx, int *pcy, WORD *pwBits) {
  DibLayout l;
  if (!ReadLayout(pbmi, uUsage, pDc, l)) return nullptr;
  auto s = std::make_shared<Surface>(l.nWidth, std::abs(l.nHeight));
  if (pBits) {
    // The size test comes first because a core header has no biSizeImage field. Without a stated
    // size, the length follows from stride and height.
    size_t cb = pbmi->bmiHeader.biSize >= sizeof(BITMAPINFOHEADER) && pbmi->bmiHeader.biSizeImage
                    ? pbmi->bmiHeader.biSizeImage
                    : l.Stride() * size_t(std::abs(l.nHeight));
    // The length of compressed data cannot be worked out from the dimensions, so the header's
    // value is used as it stands; with zero, nothing is decoded and every pixel gets index 0.
    if (l.dwCompression == BI_RLE8 || l.dwCompression == BI_RLE4) cb = pbmi->bmiHeader.biSizeImage;
    DibToSurface(l, static_cast<const BYTE *>(pBits), cb, *s, 0, std::abs(l.nHeight));
  }
  if (pcx) *pcx = l.nWidth;
  if (pcy) *pcy = std::abs(l.nHeight);
  if (pwBits) *pwBits = l.wBits;
  return s;
}

bool WritePng(const Surface &surface, const std::string &strPath, int x, int y, int cx, int cy) {
  cairo_surface_flush(surface.p);
  if (cx <= 0 || cy <= 0) return false;
  cairo_surface_t *out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, cx, cy);
  cairo_t *cr = cairo_create(out);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  // The negative offset moves the point (x, y) of the surface to the corner of the picture. Where
  // the rectangle reaches beyond the surface, the white painted before shows.
  cairo_set_source_surface(cr, surface.p, -x, -y);
  cairo_paint(cr);
  cairo_destroy(cr);
  bool bOk = cairo_surface_write_to_png(out, strPath.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(out);
  return bOk;
}

}  // namespace w32::gdi

using namespace w32;
using namespace w32::gdi;

W32API_FN HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void *lpBits) {
  if (nWidth < 0 || nHeight < 0 || nWidth > 32768 || nHeight > 32768) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // An empty size gives a 1 by 1 monochrome bitmap instead of a failure.
  if (nWidth == 0 || nHeight == 0) return CreateBitmap(1, 1, 1, 1, nullptr);
  WORD wBits = WORD(nPlanes * nBitCount);
  Guard lock(Lock());
  HBITMAP h = NewBitmap(nWidth, nHeight, wBits == 1 ? 1 : 32);
  if (lpBits) {
    // Device-dependent bits: rows word-aligned, top-down.
    Bitmap *bm = FindAs<Bitmap>(h, OBJ_BITMAP);
    Surface &s = *bm->pSurface;
    cairo_surface_flush(s.p);
    const BYTE *p = static_cast<const BYTE *>(lpBits);
    // Rows here are aligned to 16 bits, unlike the 32 bits of a DIB. A monochrome row of 17 pixels
    // takes (17 + 15) / 16 = 2 words, so 4 bytes.
    size_t nStride = size_t((nWidth * wBits + 15) / 16) * 2;
    for (int y = 0; y < nHeight; ++y) {
      const BYTE *row = p + nStride * y;
      for (int x = 0; x < nWidth; ++x) {
        uint32_t px = 0;
        switch (wBits) {
          case 1: px = (row[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFF : 0; break;
          case 24: px = (uint32_t(row[3 * x + 2]) << 16) | (uint32_t(row[3 * x + 1]) << 8) | row[3 * x]; break;
          case 32: px = ReadLE32(row + 4 * x) & 0xFFFFFF; break;
          default: break;
        }
        s.Row(y)[x] = px;
      }
    }
    s.Dirty();
  }
  return h;
}

W32API_FN HBITMAP WINAPI CreateBitmapIndirect(const BITMAP *pbm) {
  if (!pbm) return nullptr;
  return CreateBitmap(pbm->bmWidth, pbm->bmHeight, pbm->bmPlanes, pbm->bmBitsPixel, pbm->bmBits);
}

W32API_FN HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  if (!p) return nullptr;
  // CreateBitmap takes the lock again while it is held here, so the lock has to be re-entrant.
  if (cx <= 0 || cy <= 0) return CreateBitmap(1, 1, 1, 1, nullptr);
  return NewBitmap(cx, cy, MonoDC(*p) ? 1 : 32);
}

// pbmih gives the size of the new bitmap, while pbmi describes the bits that fill it. A null hdc
// is accepted and gives a 32-bit bitmap; a handle that is not null must be valid.
W32API_FN HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER *pbmih, DWORD flInit, const void *pjBits,
                                        const BITMAPINFO *pbmi, UINT iUsage) {
  Guard lock(Lock());
  DC *p = hdc ? TheDC(hdc) : nullptr;
  if (hdc && !p) return nullptr;
  if (!pbmih) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int cx = pbmih->biWidth, cy = std::abs(pbmih->biHeight);
  if (pbmih->biSize == sizeof(BITMAPCOREHEADER)) {
    const auto *core = reinterpret_cast<const BITMAPCOREHEADER *>(pbmih);
    cx = core->bcWidth;
    cy = core->bcHeight;
  }
  bool bMono = p && MonoDC(*p);
  HBITMAP h = NewBitmap(cx, cy, bMono ? 1 : 32);
  if ((flInit & CBM_INIT) && pjBits && pbmi) {
    std::shared_ptr<Surface> s = SurfaceFromDib(pbmi, pjBits, iUsage, p, nullptr, nullptr, nullptr);
    if (!s) {
      // The bitmap is already in the object table, so it is taken out again before the call fails.
      Remove(h);
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    Bitmap *bm = FindAs<Bitmap>(h, OBJ_BITMAP);
    // Painting at the origin lets the two sizes differ: surplus pixels are cut off, and what the
    // DIB does not cover stays black.
    cairo_t *cr = cairo_create(bm->pSurface->p);
    cairo_set_source_surface(cr, s->p, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(bm->pSurface->p);
  }
  return h;
}

W32API_FN HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO *pbmi, UINT usage, void **ppvBits,
                                          HANDLE hSection, DWORD offset) {
  Guard lock(Lock());
  DC *p = hdc ? FindDC(hdc) : nullptr;
  DibLayout l;
  if (!ReadLayout(pbmi, usage, p, l) || l.dwCompression == BI_RLE8 || l.dwCompression == BI_RLE4) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto bm = std::make_unique<Bitmap>();
  bm->dwType = OBJ_BITMAP;
  bm->nWidth = l.nWidth;
  bm->nHeight = std::abs(l.nHeight);
  bm->wBitsPixel = l.wBits;
  bm->bMono = l.wBits == 1;
  bm->pSurface = std::make_shared<Surface>(bm->nWidth, bm->nHeight);
  // The bitmap owns these bits and the application gets their address below, so the vector must
  // not be resized while the bitmap lives.
  bm->dibBits.assign(l.Stride() * size_t(bm->nHeight), 0);
  // The header with the colour table in RGB form, so that the bits can be read back later.
  bm->dibInfo.assign(reinterpret_cast<const BYTE *>(pbmi), reinterpret_cast<const BYTE *>(pbmi) + l.nHeader);
  // SyncFromDib has no device context to look palette indexes up in, so the resolved colours
  // replace them. With a 40-byte header at 8 bits, nHeader is 552, nFixed is 552 - 512 = 40, and
  // the stored header grows to 1064 bytes. Later changes to the palette do not reach the section.
  if (usage == DIB_PAL_COLORS && l.wBits <= 8) {
    size_t nFixed = l.nHeader - 2 * l.colors.size();
    bm->dibInfo.resize(nFixed);
    for (uint32_t c : l.colors) {
      BYTE e[4] = {BYTE(c), BYTE(c >> 8), BYTE(c >> 16), 0};
      bm->dibInfo.insert(bm->dibInfo.end(), e, e + 4);
    }
  }
  if (ppvBits) *ppvBits = bm->dibBits.data();
  bm->SyncFromDib();
  return (HBITMAP)Insert(std::move(bm));
}

W32API_FN int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi,
                               UINT usage) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  Bitmap *bm = FindAs<Bitmap>(hbm, OBJ_BITMAP);
  if (!p || !bm || !lpbmi) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  bm->SyncFromDib();
  BITMAPINFOHEADER &h = lpbmi->bmiHeader;
  if (h.biBitCount == 0) {
    // Only the format is asked for.
    h.biWidth = bm->nWidth;
    h.biHeight = bm->nHeight;
    h.biPlanes = 1;
    h.biBitCount = bm->wBitsPixel;
    h.biCompression = BI_RGB;
    h.biSizeImage = DWORD(((bm->nWidth * bm->wBitsPixel + 31) / 32) * 4 * bm->nHeight);
    return bm->nHeight;
  }
  // The table goes into the caller's lpbmi, which must have room for it, and is written even when
  // lpvBits is null. At 4 bits the greys are 17 apart, from 0 to 255. SurfaceToDib then matches
  // pixels against this table, so it must be filled before ReadLayout.
  if (h.biBitCount <= 8) {
    // A grey or black-and-white colour table.
    unsigned n = 1u << h.biBitCount;
    for (unsigned i = 0; i < n; ++i) {
      BYTE v = BYTE(n > 1 ? i * 255 / (n - 1) : 0);
      lpbmi->bmiColors[i] = {v, v, v, 0};
    }
  }
  if (!lpvBits) return int(cLines);
  DibLayout l;
  if (!ReadLayout(lpbmi, DIB_RGB_COLORS, nullptr, l)) return 0;
  SurfaceToDib(*bm->pSurface, l, static_cast<BYTE *>(lpvBits), l.Stride() * cLines, int(start), int(cLines));
  // Counts only lines the bitmap has: at height 100, start 90 and 20 lines give 10, and a start
  // past the end gives 0.
  int nAvailable = bm->nHeight - int(start);
  return int(cLines) < nAvailable ? int(cLines) : std::max(nAvailable, 0);
}

W32API_FN int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void *lpBits,
                               const BITMAPINFO *lpbmi, UINT ColorUse) {
  Guard lock(Lock());
  Bitmap *bm = FindAs<Bitmap>(hbm, OBJ_BITMAP);
  DibLayout l;
  if (!bm || !lpBits || !ReadLayout(lpbmi, ColorUse, hdc ? FindDC(hdc) : nullptr, l)) return 0;
  // SyncToDib below rewrites all of the section's bits. Loading them first keeps what the
  // application wrote directly into lines this call does not replace.
  bm->SyncFromDib();
  DibToSurface(l, static_cast<const BYTE *>(lpBits), l.Stride() * cLines, *bm->pSurface, int(start), int(cLines));
  bm->SyncToDib();
  return int(cLines);
}

W32API_FN int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc,
                                   int ySrc, int SrcWidth, int SrcHeight, const void *lpBits,
                                   const BITMAPINFO *lpbmi, UINT iUsage, DWORD rop) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  if (!p) return 0;
  int cx, cy;
  std::shared_ptr<Surface> s = SurfaceFromDib(lpbmi, lpBits, iUsage, p, &cx, &cy, nullptr);
  if (!s) return 0;
  // Through a memory device context holding the DIB's pixels.
  HDC hMem = CreateCompatibleDC(hdc);
  HBITMAP hTemp = NewBitmap(cx, cy, 32);
  // The temporary bitmap takes over the decoded surface, so the pixels are not copied a second
  // time.
  FindAs<Bitmap>(hTemp, OBJ_BITMAP)->pSurface = s;
  HGDIOBJ hOld = SelectObject(hMem, hTemp);
  // Source rows count from the bottom of a bottom-up DIB.
  int ySrcTop = lpbmi->bmiHeader.biHeight > 0 ? cy - ySrc - SrcHeight : ySrc;
  Blit(*p, xDest, yDest, DestWidth, DestHeight, FindDC(hMem), xSrc, ySrcTop, SrcWidth, SrcHeight, rop);
  // The old bitmap is selected back first, because GDI does not delete a bitmap that is still
  // selected into a device context.
  SelectObject(hMem, hOld);
  DeleteObject(hTemp);
  DeleteDC(hMem);
  return SrcHeight;
}

W32API_FN int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
                                       UINT StartScan, UINT cLines, const void *lpvBits, const BITMAPINFO *lpbmi,
                                       UINT ColorUse) {
  int n = StretchDIBits(hdc, xDest, yDest, int(w), int(h), xSrc, ySrc, int(w), int(h), lpvBits, lpbmi, ColorUse,
                        SRCCOPY);
  return n ? int(cLines) : 0;
}

W32API_FN LONG WINAPI GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID lpvBits) {
  Guard lock(Lock());
  Bitmap *bm = FindAs<Bitmap>(hbit, OBJ_BITMAP);
  if (!bm) return 0;
  bm->SyncFromDib();
  size_t nStride = size_t((bm->nWidth * bm->wBitsPixel + 15) / 16) * 2;
  LONG nNeed = LONG(nStride * bm->nHeight);
  // A null buffer asks for the size needed.
  if (!lpvBits) return nNeed;
  cairo_surface_flush(bm->pSurface->p);
  BYTE *out = static_cast<BYTE *>(lpvBits);
  LONG nDone = 0;
  // Only whole rows are copied; a buffer smaller than one row receives nothing and the result is
  // 0.
  for (int y = 0; y < bm->nHeight && nDone + LONG(nStride) <= cb; ++y) {
    BYTE *row = out + nStride * y;
    // Clears the padding and lets the monochrome case set just the bits of pixels that are not
    // black.
    memset(row, 0, nStride);
    for (int x = 0; x < bm->nWidth; ++x) {
      uint32_t px = bm->pSurface->Row(y)[x] & 0xFFFFFF;
      if (bm->wBitsPixel == 1) {
        if (px) row[x / 8] |= BYTE(0x80 >> (x % 8));
      } else {
        row[4 * x] = BYTE(px);
        row[4 * x + 1] = BYTE(px >> 8);
        row[4 * x + 2] = BYTE(px >> 16);
      }
    }
    nDone += LONG(nStride);
  }
  return nDone;
}

W32API_FN BOOL WINAPI GetBitmapDimensionEx(HBITMAP hbit, LPSIZE lpsize) {
  if (!lpsize || !FindAs<Bitmap>(hbit, OBJ_BITMAP)) return FALSE;
  *lpsize = {0, 0};
  return TRUE;
}

// ---- Palettes ----

W32API_FN HPALETTE WINAPI CreatePalette(const LOGPALETTE *plpal) {
  if (!plpal || plpal->palNumEntries == 0 || plpal->palNumEntries > 1024 || plpal->palVersion != 0x300) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_unique<Palette>();
  p->dwType = OBJ_PAL;
  // The entries are copied, so the caller may free its LOGPALETTE afterwards.
  p->entries.assign(plpal->palPalEntry, plpal->palPalEntry + plpal->palNumEntries);
  return (HPALETTE)Insert(std::move(p));
}

W32API_FN HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  Palette *pal = FindAs<Palette>(hPal, OBJ_PAL);
  if (!p || !pal) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HPALETTE hOld = (HPALETTE)p->hPalette;
  // Selecting the same palette again must not change its count of selections.
  if (hOld == hPal) return hOld;
  // nSelected goes up for the new palette and down for the old one, so the two steps belong
  // together with the change of hPalette.
  ++pal->nSelected;
  if (Palette *old = FindAs<Palette>(hOld, OBJ_PAL); old && old->nSelected > 0) --old->nSelected;
  p->hPalette = hPal;
  return hOld;
}

W32API_FN UINT WINAPI RealizePalette(HDC hdc) {
  Guard lock(Lock());
  if (!TheDC(hdc)) return GDI_ERROR;
  return 0;  // a 32-bit display has no palette to map into
}

W32API_FN UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries) {
  Guard lock(Lock());
  Palette *p = FindAs<Palette>(hpal, OBJ_PAL);
  if (!p) return 0;
  if (!pPalEntries) return UINT(p->entries.size());
  UINT n = 0;
  // Stops at the end of the palette, so fewer entries than asked for may be returned, or none if
  // iStart lies beyond it.
  for (; n < cEntries && iStart + n < p->entries.size(); ++n) pPalEntries[n] = p->entries[iStart + n];
  return n;
}

W32API_FN UINT WINAPI SetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, const PALETTEENTRY *pPalEntries) {
  Guard lock(Lock());
  Palette *p = FindAs<Palette>(hpal, OBJ_PAL);
  // Stock palettes are shared and cannot be changed.
  if (!p || !pPalEntries || p->bStock) return 0;
  UINT n = 0;
  for (; n < cEntries && iStart + n < p->entries.size(); ++n) p->entries[iStart + n] = pPalEntries[n];
  return n;
}

W32API_FN UINT WINAPI GetNearestPaletteIndex(HPALETTE h, COLORREF color) {
  Guard lock(Lock());
  Palette *p = FindAs<Palette>(h, OBJ_PAL);
  if (!p) return CLR_INVALID;
  UINT nBest = 0;
  long lBest = -1;
  for (size_t i = 0; i < p->entries.size(); ++i) {
    long dr = long(GetRValue(color)) - p->entries[i].peRed, dg = long(GetGValue(color)) - p->entries[i].peGreen,
         db = long(GetBValue(color)) - p->entries[i].peBlue;
    long d = dr * dr + dg * dg + db * db;
    // Equal distances keep the lowest index, and the negative start value makes the first entry
    // count as best.
    if (lBest < 0 || d < lBest) {
      lBest = d;
      nBest = UINT(i);
    }
  }
  return nBest;
}

W32API_FN UINT WINAPI GetSystemPaletteEntries(HDC hdc, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries) {
  return 0;  // no system palette on a 32-bit display
}

namespace {

// The colour table of the DIB section selected into a memory DC (up to 8 bits a pixel).
RGBQUAD *DibColorTable(HDC hdc, Bitmap **ppBitmap, UINT *pnColors) {
  DC *p = FindDC(hdc);
  if (!p || !p->bMemory) return nullptr;
  Bitmap *bm = FindAs<Bitmap>(p->hBitmap, OBJ_BITMAP);
  if (!bm || bm->dibInfo.size() < sizeof(BITMAPINFOHEADER)) return nullptr;
  auto *h = reinterpret_cast<BITMAPINFOHEADER *>(bm->dibInfo.data());
  if (h->biBitCount > 8) return nullptr;
  UINT n = h->biClrUsed ? h->biClrUsed : 1u << h->biBitCount;
  // The stored header must hold the whole table before a pointer into it is given out. That
  // pointer is valid only while dibInfo is not resized, which is why CopyColorTable uses it under
  // the lock.
  if (bm->dibInfo.size() < h->biSize + n * sizeof(RGBQUAD)) return nullptr;
  *ppBitmap = bm;
  *pnColors = n;
  return reinterpret_cast<RGBQUAD *>(bm->dibInfo.data() + h->biSize);
}


// Copies entries of the colour table of a DC's DIB section out (bSet false) or in.
UINT CopyColorTable(HDC hdc, UINT iStart, UINT cEntries, RGBQUAD *prgbq, bool bSet) {
  Guard lock(Lock());
  Bitmap *bm;
  UINT n;
  RGBQUAD *table = DibColorTable(hdc, &bm, &n);
  // Refusing a start at or past n also keeps n - iStart from wrapping. With 256 colours, start 250
  // and 10 entries, 6 are copied.
  if (!table || !prgbq || iStart >= n) return 0;
  UINT c = std::min(cEntries, n - iStart);
  if (bSet) {
    memcpy(table + iStart, prgbq, c * sizeof(RGBQUAD));
    bm->SyncFromDib();  // the pixels in the new colours
  } else {
    memcpy(prgbq, table + iStart, c * sizeof(RGBQUAD));
  }
  return c;
}

}  // namespace

W32API_FN UINT WINAPI GetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, RGBQUAD *prgbq) {
  return CopyColorTable(hdc, iStart, cEntries, prgbq, false);
}

W32API_FN UINT WINAPI SetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, const RGBQUAD *prgbq) {
  // The cast is sound because the entries are only read when bSet is true.
  return CopyColorTable(hdc, iStart, cEntries, const_cast<RGBQUAD *>(prgbq), true);
}
