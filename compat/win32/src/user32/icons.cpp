// Icons, cursors and images from resources and files.
//
// An icon keeps its pixels with their transparency (from the image's alpha channel, else its AND
// mask).  Icons and cursors that LoadIconA, LoadCursorA and LoadImageA with LR_SHARED give are
// shared and live as long as the process; the others belong to the caller, who destroys them
// (W32LiveUserObjects counts them).  The system's icons (IDI_*) are drawn by the layer.
#include "userobj.h"

#include "gdi32/gdi.h"
#include "kernel32/codepage.h"
#include "kernel32/errors.h"
#include "machine/paths.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace w32::ws {

namespace {

struct Icon {
  cairo_surface_t *p = nullptr;  // ARGB32
  int cx = 0, cy = 0;
  bool bCursor = false;
  bool bShared = false;
  POINT ptHotspot{};
  ~Icon() {
    if (p) cairo_surface_destroy(p);
  }
};

struct IconTable {
  std::mutex lock;
  std::map<HICON, std::unique_ptr<Icon>> icons;
  std::map<std::string, HICON> shared;  // key of a shared icon -> its handle
  uint64_t nNext = 1;
};

IconTable &Table() {
  static IconTable *s_p = new IconTable;
  return *s_p;
}

HICON InsertIcon(std::unique_ptr<Icon> p) {
  IconTable &t = Table();
  std::lock_guard<std::mutex> lock(t.lock);
  HICON h = (HICON)(uintptr_t)(0x20000000u | ((t.nNext++ & 0x3FFFFFF) << 2));
  t.icons[h] = std::move(p);
  return h;
}

// Runs f on an icon under the table's lock; false when the handle is none.
template <class F>
bool WithIcon(HICON h, F f) {
  IconTable &t = Table();
  std::lock_guard<std::mutex> lock(t.lock);
  auto it = t.icons.find(h);
  if (it == t.icons.end()) return false;
  f(*it->second);
  return true;
}

std::string ResourceKey(HINSTANCE hInst, LPCSTR name, int cx, int cy, bool bCursor) {
  char sz[64];
  snprintf(sz, sizeof sz, "%p/%d/%d/%d/", (void *)hInst, cx, cy, bCursor ? 1 : 0);
  return std::string(sz) + (IS_INTRESOURCE(name) ? "#" + std::to_string(LOWORD(name)) : std::string(name));
}

// ---- Decoding ----

cairo_status_t ReadFromBuffer(void *closure, unsigned char *data, unsigned int length) {
  auto *p = static_cast<std::pair<const BYTE *, size_t> *>(closure);
  if (length > p->second) return CAIRO_STATUS_READ_ERROR;
  memcpy(data, p->first, length);
  p->first += length;
  p->second -= length;
  return CAIRO_STATUS_SUCCESS;
}

// An icon image of an RT_ICON resource or an .ico file: a PNG, or a DIB with its AND mask.
std::unique_ptr<Icon> DecodeIconImage(const BYTE *p, size_t cb) {
  auto icon = std::make_unique<Icon>();
  if (cb >= 8 && memcmp(p, "\x89PNG", 4) == 0) {
    std::pair<const BYTE *, size_t> reader{p, cb};
    icon->p = cairo_image_surface_create_from_png_stream(ReadFromBuffer, &reader);
    if (cairo_surface_status(icon->p) != CAIRO_STATUS_SUCCESS) return nullptr;
    icon->cx = cairo_image_surface_get_width(icon->p);
    icon->cy = cairo_image_surface_get_height(icon->p);
    return icon;
  }
  if (cb < sizeof(BITMAPINFOHEADER)) return nullptr;
  BITMAPINFOHEADER h;
  memcpy(&h, p, sizeof h);
  if (h.biSize < sizeof h || h.biWidth <= 0 || h.biHeight <= 0) return nullptr;
  int cx = h.biWidth, cy = h.biHeight / 2;
  // The colour part: the DIB with half its height.
  std::vector<BYTE> header(p, p + std::min(cb, size_t(h.biSize) + 256 * 4));
  reinterpret_cast<BITMAPINFOHEADER *>(header.data())->biHeight = cy;
  reinterpret_cast<BITMAPINFOHEADER *>(header.data())->biSizeImage = 0;
  size_t nColors = h.biBitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : (size_t(1) << h.biBitCount)) : 0;
  size_t nBits = h.biSize + nColors * 4;
  size_t nStride = size_t((cx * h.biBitCount + 31) / 32) * 4;
  size_t nMaskStride = size_t((cx + 31) / 32) * 4;
  if (nBits + nStride * cy > cb) return nullptr;
  std::shared_ptr<gdi::Surface> color;
  {
    gdi::Guard lock(gdi::Lock());
    color = gdi::SurfaceFromDib(reinterpret_cast<const BITMAPINFO *>(header.data()), p + nBits, DIB_RGB_COLORS,
                                nullptr, nullptr, nullptr, nullptr);
  }
  if (!color) return nullptr;
  const BYTE *pMask = p + nBits + nStride * cy;
  bool bMask = pMask + nMaskStride * cy <= p + cb;
  // An alpha channel counts when any pixel has one.
  bool bAlpha = false;
  if (h.biBitCount == 32)
    for (int y = 0; y < cy && !bAlpha; ++y)
      for (int x = 0; x < cx && !bAlpha; ++x) bAlpha = p[nBits + nStride * y + 4 * x + 3] != 0;
  icon->cx = cx;
  icon->cy = cy;
  icon->p = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cx, cy);
  cairo_surface_flush(icon->p);
  cairo_surface_flush(color->p);
  unsigned char *out = cairo_image_surface_get_data(icon->p);
  int nOutStride = cairo_image_surface_get_stride(icon->p);
  for (int y = 0; y < cy; ++y) {
    int yDib = cy - 1 - y;  // DIB rows go up
    for (int x = 0; x < cx; ++x) {
      uint32_t px = color->Row(y)[x] & 0xFFFFFF;
      unsigned a = 255;
      if (bAlpha) a = p[nBits + nStride * yDib + 4 * x + 3];
      else if (bMask && ((pMask[nMaskStride * yDib + x / 8] >> (7 - x % 8)) & 1)) a = 0;
      uint32_t r = ((px >> 16) & 0xFF) * a / 255, g = ((px >> 8) & 0xFF) * a / 255, b = (px & 0xFF) * a / 255;
      reinterpret_cast<uint32_t *>(out + nOutStride * y)[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  cairo_surface_mark_dirty(icon->p);
  return icon;
}

WORD ReadWord(const BYTE *p) { return WORD(p[0] | (p[1] << 8)); }
DWORD ReadDword(const BYTE *p) { return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24); }

// The entry of an icon directory that suits a size best: the exact size with the most colours,
// else the nearest larger one, else the largest.
int BestEntry(int nCount, int cx, int cy, const std::function<void(int, int *, int *, int *)> &entry) {
  int nBest = 0;
  long lBest = -1;
  for (int i = 0; i < nCount; ++i) {
    int w, h, bits;
    entry(i, &w, &h, &bits);
    long d = long(std::abs(w - cx)) + std::abs(h - cy);
    long score = d * 1000 + (w < cx ? 500 : 0) - bits;
    if (lBest < 0 || score < lBest) {
      lBest = score;
      nBest = i;
    }
  }
  return nBest;
}

std::unique_ptr<Icon> LoadResourceIcon(HINSTANCE hInst, LPCSTR name, int cx, int cy, bool bCursor) {
  HRSRC hGroup = FindResourceA(hInst, name, bCursor ? RT_GROUP_CURSOR : RT_GROUP_ICON);
  if (!hGroup) return nullptr;
  const BYTE *p = static_cast<const BYTE *>(LockResource(LoadResource(hInst, hGroup)));
  DWORD cb = SizeofResource(hInst, hGroup);
  if (!p || cb < 6) return nullptr;
  int nCount = ReadWord(p + 4);
  if (cb < 6 + 14u * nCount || nCount == 0) return nullptr;
  int nBest = BestEntry(nCount, cx, cy, [&](int i, int *w, int *h, int *bits) {
    const BYTE *e = p + 6 + 14 * i;
    *w = e[0] ? e[0] : 256;
    *h = bCursor ? (ReadWord(e + 2) ? ReadWord(e + 2) / 2 : *w) : (e[1] ? e[1] : 256);
    if (bCursor) *w = ReadWord(e);
    *bits = ReadWord(e + 6);
  });
  WORD nId = ReadWord(p + 6 + 14 * nBest + 12);
  HRSRC hImage = FindResourceA(hInst, MAKEINTRESOURCE(nId), bCursor ? RT_CURSOR : RT_ICON);
  if (!hImage) return nullptr;
  const BYTE *pi = static_cast<const BYTE *>(LockResource(LoadResource(hInst, hImage)));
  DWORD cbi = SizeofResource(hInst, hImage);
  if (!pi) return nullptr;
  POINT hot{0, 0};
  if (bCursor) {
    if (cbi < 4) return nullptr;
    hot = {ReadWord(pi), ReadWord(pi + 2)};
    pi += 4;
    cbi -= 4;
  }
  std::unique_ptr<Icon> icon = DecodeIconImage(pi, cbi);
  if (icon) {
    icon->bCursor = bCursor;
    icon->ptHotspot = hot;
  }
  return icon;
}

std::unique_ptr<Icon> LoadIconFile(const char *pszPath, int cx, int cy) {
  MappedPath m;
  if (MapPath(pszPath, &m) != ERROR_SUCCESS) return nullptr;
  FILE *f = fopen(m.host.c_str(), "rb");
  if (!f) return nullptr;
  std::vector<BYTE> data;
  BYTE buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) data.insert(data.end(), buf, buf + n);
  fclose(f);
  if (data.size() < 6 || ReadWord(data.data() + 2) < 1) return nullptr;
  int nCount = ReadWord(data.data() + 4);
  if (data.size() < 6 + 16u * nCount || nCount == 0) return nullptr;
  int nBest = BestEntry(nCount, cx, cy, [&](int i, int *w, int *h, int *bits) {
    const BYTE *e = data.data() + 6 + 16 * i;
    *w = e[0] ? e[0] : 256;
    *h = e[1] ? e[1] : 256;
    *bits = ReadWord(e + 6);
  });
  const BYTE *e = data.data() + 6 + 16 * nBest;
  DWORD cb = ReadDword(e + 8), off = ReadDword(e + 12);
  if (off > data.size() || cb > data.size() - off) return nullptr;
  return DecodeIconImage(data.data() + off, cb);
}

// ---- The system's icons and cursors ----

void Circle(cairo_t *cr, double cx, double cy, double r, double red, double green, double blue) {
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  cairo_set_source_rgb(cr, red, green, blue);
  cairo_fill(cr);
}

void Glyph(cairo_t *cr, const char *psz, double x, double y, double size, double r, double g, double b) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, psz, &ext);
  cairo_move_to(cr, x - ext.width / 2 - ext.x_bearing, y - ext.height / 2 - ext.y_bearing);
  cairo_set_source_rgb(cr, r, g, b);
  cairo_show_text(cr, psz);
}

// An icon or cursor of a size, transparent.
std::unique_ptr<Icon> BlankIcon(int cx, int cy, bool bCursor) {
  auto icon = std::make_unique<Icon>();
  icon->cx = cx;
  icon->cy = cy;
  icon->bCursor = bCursor;
  icon->p = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cx, cy);
  return icon;
}

// Fills the current path in a colour and outlines it one unit wide.
void FillOutlined(cairo_t *cr, double r, double g, double b, double rLine, double gLine, double bLine) {
  cairo_set_source_rgb(cr, r, g, b);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, rLine, gLine, bLine);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

std::unique_ptr<Icon> SystemIcon(WORD wId, int cx, int cy) {
  // Only the predefined icons (IDI_APPLICATION .. IDI_WINLOGO) have no module.
  if (wId < 32512 || wId > 32517) return nullptr;
  auto icon = BlankIcon(cx, cy, false);
  cairo_t *cr = cairo_create(icon->p);
  cairo_scale(cr, cx / 32.0, cy / 32.0);
  switch (wId) {
    case 32513:  // IDI_HAND
      Circle(cr, 16, 16, 14.5, 0.55, 0, 0);
      Circle(cr, 16, 16, 13.5, 1, 0, 0);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_set_line_width(cr, 3.5);
      cairo_move_to(cr, 10, 10);
      cairo_line_to(cr, 22, 22);
      cairo_move_to(cr, 22, 10);
      cairo_line_to(cr, 10, 22);
      cairo_stroke(cr);
      break;
    case 32514:  // IDI_QUESTION
      Circle(cr, 16, 16, 14.5, 0.2, 0.2, 0.6);
      Circle(cr, 16, 16, 13.5, 1, 1, 1);
      Glyph(cr, "?", 16, 16, 22, 0, 0, 0.8);
      break;
    case 32515: {  // IDI_EXCLAMATION
      cairo_move_to(cr, 16, 1.5);
      cairo_line_to(cr, 31, 29);
      cairo_line_to(cr, 1, 29);
      cairo_close_path(cr);
      FillOutlined(cr, 1, 0.9, 0, 0.3, 0.3, 0);
      Glyph(cr, "!", 16, 19, 20, 0, 0, 0);
      break;
    }
    case 32516:  // IDI_ASTERISK
      Circle(cr, 16, 16, 14.5, 0.2, 0.2, 0.6);
      Circle(cr, 16, 16, 13.5, 1, 1, 1);
      Glyph(cr, "i", 16, 16, 22, 0, 0, 0.8);
      break;
    default:  // IDI_APPLICATION and IDI_WINLOGO: a window
      cairo_rectangle(cr, 3.5, 5.5, 25, 21);
      FillOutlined(cr, 1, 1, 1, 0, 0, 0);
      cairo_rectangle(cr, 4, 6, 24, 4);
      cairo_set_source_rgb(cr, 0.04, 0.14, 0.42);
      cairo_fill(cr);
      break;
  }
  cairo_destroy(cr);
  cairo_surface_flush(icon->p);
  return icon;
}

std::unique_ptr<Icon> SystemCursor(int cx, int cy) {
  auto icon = BlankIcon(cx, cy, true);
  cairo_t *cr = cairo_create(icon->p);
  cairo_move_to(cr, 1, 1);
  cairo_line_to(cr, 1, 17);
  cairo_line_to(cr, 5, 13);
  cairo_line_to(cr, 8, 19);
  cairo_line_to(cr, 10, 18);
  cairo_line_to(cr, 7, 12);
  cairo_line_to(cr, 12, 12);
  cairo_close_path(cr);
  FillOutlined(cr, 1, 1, 1, 0, 0, 0);
  cairo_destroy(cr);
  return icon;
}

// A shared icon: made once per key, then the same handle.
HICON Shared(const std::string &key, const std::function<std::unique_ptr<Icon>()> &make) {
  {
    IconTable &t = Table();
    std::lock_guard<std::mutex> lock(t.lock);
    auto it = t.shared.find(key);
    if (it != t.shared.end() && t.icons.count(it->second)) return it->second;
  }
  std::unique_ptr<Icon> icon = make();
  if (!icon) return nullptr;
  icon->bShared = true;
  HICON h = InsertIcon(std::move(icon));
  IconTable &t = Table();
  std::lock_guard<std::mutex> lock(t.lock);
  t.shared[key] = h;
  return h;
}

HANDLE LoadIconOrCursor(HINSTANCE hInst, LPCSTR name, int cx, int cy, UINT fuLoad, bool bCursor) {
  if (cx == 0 && (fuLoad & LR_DEFAULTSIZE)) cx = GetSystemMetrics(bCursor ? SM_CXCURSOR : SM_CXICON);
  if (cy == 0 && (fuLoad & LR_DEFAULTSIZE)) cy = GetSystemMetrics(bCursor ? SM_CYCURSOR : SM_CYICON);
  if (cx == 0) cx = 32;
  if (cy == 0) cy = 32;
  auto make = [&]() -> std::unique_ptr<Icon> {
    if (fuLoad & LR_LOADFROMFILE) return name && !IS_INTRESOURCE(name) ? LoadIconFile(name, cx, cy) : nullptr;
    if (!hInst && IS_INTRESOURCE(name)) return bCursor ? SystemCursor(cx, cy) : SystemIcon(LOWORD(name), cx, cy);
    return LoadResourceIcon(hInst, name, cx, cy, bCursor);
  };
  if (fuLoad & LR_SHARED) return Shared(ResourceKey(hInst, name, cx, cy, bCursor), make);
  std::unique_ptr<Icon> icon = make();
  if (!icon) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return InsertIcon(std::move(icon));
}

HBITMAP LoadBitmapImage(HINSTANCE hInst, LPCSTR name, int cx, int cy, UINT fuLoad) {
  std::vector<BYTE> file;
  const BITMAPINFO *pbmi = nullptr;
  const BYTE *pBits = nullptr;
  if (fuLoad & LR_LOADFROMFILE) {
    if (!name || IS_INTRESOURCE(name)) return nullptr;
    MappedPath m;
    if (MapPath(name, &m) != ERROR_SUCCESS) return nullptr;
    FILE *f = fopen(m.host.c_str(), "rb");
    if (!f) return nullptr;
    BYTE buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) file.insert(file.end(), buf, buf + n);
    fclose(f);
    if (file.size() < 14 + sizeof(BITMAPINFOHEADER) || file[0] != 'B' || file[1] != 'M') return nullptr;
    pbmi = reinterpret_cast<const BITMAPINFO *>(file.data() + 14);
    DWORD off = ReadDword(file.data() + 10);
    if (off >= file.size()) return nullptr;
    pBits = file.data() + off;
  } else {
    HRSRC hRes = FindResourceA(hInst, name, RT_BITMAP);
    if (!hRes) return nullptr;
    const BYTE *p = static_cast<const BYTE *>(LockResource(LoadResource(hInst, hRes)));
    if (!p) return nullptr;
    pbmi = reinterpret_cast<const BITMAPINFO *>(p);
    DWORD nHeader = ReadDword(p);
    WORD wBits = nHeader == sizeof(BITMAPCOREHEADER) ? ReadWord(p + 10) : pbmi->bmiHeader.biBitCount;
    size_t nColors = 0;
    if (wBits <= 8) nColors = nHeader >= sizeof(BITMAPINFOHEADER) && pbmi->bmiHeader.biClrUsed ? pbmi->bmiHeader.biClrUsed : (size_t(1) << wBits);
    size_t nEntry = nHeader == sizeof(BITMAPCOREHEADER) ? 3 : 4;
    size_t nMasks = nHeader == sizeof(BITMAPINFOHEADER) && pbmi->bmiHeader.biCompression == BI_BITFIELDS ? 12 : 0;
    pBits = p + nHeader + nMasks + nColors * nEntry;
  }
  // LR_LOADTRANSPARENT and LR_LOADMAP3DCOLORS change colour-table entries: a copy of the header.
  std::vector<BYTE> header;
  if ((fuLoad & (LR_LOADTRANSPARENT | LR_LOADMAP3DCOLORS)) && pbmi->bmiHeader.biSize >= sizeof(BITMAPINFOHEADER) &&
      pbmi->bmiHeader.biBitCount <= 8) {
    size_t n = pbmi->bmiHeader.biClrUsed ? pbmi->bmiHeader.biClrUsed : (size_t(1) << pbmi->bmiHeader.biBitCount);
    header.assign(reinterpret_cast<const BYTE *>(pbmi), reinterpret_cast<const BYTE *>(pbmi) + pbmi->bmiHeader.biSize + 4 * n);
    auto *table = reinterpret_cast<RGBQUAD *>(header.data() + pbmi->bmiHeader.biSize);
    auto set = [](RGBQUAD &q, COLORREF c) { q = {GetBValue(c), GetGValue(c), GetRValue(c), 0}; };
    if (fuLoad & LR_LOADMAP3DCOLORS) {
      for (size_t i = 0; i < n; ++i) {
        RGBQUAD &q = table[i];
        if (q.rgbRed == 128 && q.rgbGreen == 128 && q.rgbBlue == 128) set(q, GetSysColor(COLOR_3DSHADOW));
        else if (q.rgbRed == 192 && q.rgbGreen == 192 && q.rgbBlue == 192) set(q, GetSysColor(COLOR_3DFACE));
        else if (q.rgbRed == 223 && q.rgbGreen == 223 && q.rgbBlue == 223) set(q, GetSysColor(COLOR_3DLIGHT));
      }
    }
    if (fuLoad & LR_LOADTRANSPARENT) {
      // The colour of the first pixel becomes the window colour.
      unsigned nFirst = 0;
      int nBit = pbmi->bmiHeader.biBitCount;
      int h = pbmi->bmiHeader.biHeight;
      size_t nStride = size_t((pbmi->bmiHeader.biWidth * nBit + 31) / 32) * 4;
      const BYTE *row = h > 0 ? pBits + nStride * size_t(h - 1) : pBits;
      nFirst = row[0] >> (8 - nBit);
      if (nFirst < n) set(table[nFirst], GetSysColor(COLOR_WINDOW));
    }
    pbmi = reinterpret_cast<const BITMAPINFO *>(header.data());
  }
  HDC hdc = GetDC(nullptr);
  HBITMAP hbm;
  if (fuLoad & LR_CREATEDIBSECTION) {
    void *pDst = nullptr;
    hbm = CreateDIBSection(hdc, pbmi, DIB_RGB_COLORS, &pDst, nullptr, 0);
    if (hbm) SetDIBits(hdc, hbm, 0, UINT(std::abs(pbmi->bmiHeader.biHeight)), pBits, pbmi, DIB_RGB_COLORS);
  } else {
    hbm = CreateDIBitmap(hdc, &pbmi->bmiHeader, CBM_INIT, pBits, pbmi, DIB_RGB_COLORS);
  }
  ReleaseDC(nullptr, hdc);
  if (hbm && cx > 0 && cy > 0) {
    BITMAP bm;
    GetObjectA(hbm, sizeof bm, &bm);
    if (bm.bmWidth != cx || bm.bmHeight != cy) {
      HDC hScreen = GetDC(nullptr);
      HBITMAP hScaled = CreateCompatibleBitmap(hScreen, cx, cy);
      HDC a = CreateCompatibleDC(hScreen), b = CreateCompatibleDC(hScreen);
      HGDIOBJ oa = SelectObject(a, hbm), ob = SelectObject(b, hScaled);
      StretchBlt(b, 0, 0, cx, cy, a, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
      SelectObject(a, oa);
      SelectObject(b, ob);
      DeleteDC(a);
      DeleteDC(b);
      ReleaseDC(nullptr, hScreen);
      DeleteObject(hbm);
      hbm = hScaled;
    }
  }
  return hbm;
}

}  // namespace

cairo_surface_t *IconPixels(HICON hIcon, int cx, int cy) {
  cairo_surface_t *out = nullptr;
  WithIcon(hIcon, [&](Icon &i) {
    out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cx, cy);
    cairo_t *cr = cairo_create(out);
    cairo_scale(cr, double(cx) / i.cx, double(cy) / i.cy);
    cairo_set_source_surface(cr, i.p, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(out);
  });
  return out;
}

HICON IconFromPixels(cairo_surface_t *p) {
  auto icon = std::make_unique<Icon>();
  icon->cx = cairo_image_surface_get_width(p);
  icon->cy = cairo_image_surface_get_height(p);
  icon->p = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, icon->cx, icon->cy);
  cairo_t *cr = cairo_create(icon->p);
  cairo_set_source_surface(cr, p, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  return InsertIcon(std::move(icon));
}

DWORD LiveIcons(bool bCursors) {
  IconTable &t = Table();
  std::lock_guard<std::mutex> lock(t.lock);
  DWORD n = 0;
  for (auto &e : t.icons)
    if (!e.second->bShared && e.second->bCursor == bCursors) ++n;
  return n;
}

}  // namespace w32::ws

using namespace w32;
using namespace w32::ws;

W32API_FN HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) {
  return (HICON)LoadIconOrCursor(hInstance, lpIconName, 0, 0, LR_SHARED | LR_DEFAULTSIZE, false);
}

W32API_FN HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName) {
  return (HCURSOR)LoadIconOrCursor(hInstance, lpCursorName, 0, 0, LR_SHARED | LR_DEFAULTSIZE, true);
}

W32API_FN HANDLE WINAPI LoadImageA(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad) {
  switch (type) {
    case IMAGE_ICON: return LoadIconOrCursor(hInst, name, cx, cy, fuLoad, false);
    case IMAGE_CURSOR: return LoadIconOrCursor(hInst, name, cx, cy, fuLoad, true);
    case IMAGE_BITMAP: return LoadBitmapImage(hInst, name, cx, cy, fuLoad);
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

W32API_FN HBITMAP WINAPI LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName) {
  return (HBITMAP)LoadImageA(hInstance, lpBitmapName, IMAGE_BITMAP, 0, 0, 0);
}

W32API_FN HANDLE WINAPI CopyImage(HANDLE h, UINT type, int cx, int cy, UINT flags) {
  if (type == IMAGE_ICON || type == IMAGE_CURSOR) return CopyIcon((HICON)h);
  if (type != IMAGE_BITMAP) return nullptr;
  BITMAP bm;
  if (!GetObjectA(h, sizeof bm, &bm)) return nullptr;
  int w = cx ? cx : bm.bmWidth, hh = cy ? cy : bm.bmHeight;
  HDC hScreen = GetDC(nullptr);
  HBITMAP hCopy = CreateCompatibleBitmap(hScreen, w, hh);
  HDC a = CreateCompatibleDC(hScreen), b = CreateCompatibleDC(hScreen);
  HGDIOBJ oa = SelectObject(a, h), ob = SelectObject(b, hCopy);
  StretchBlt(b, 0, 0, w, hh, a, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
  SelectObject(a, oa);
  SelectObject(b, ob);
  DeleteDC(a);
  DeleteDC(b);
  ReleaseDC(nullptr, hScreen);
  if (flags & LR_COPYDELETEORG) DeleteObject(h);
  return hCopy;
}

W32API_FN BOOL WINAPI DestroyIcon(HICON hIcon) {
  IconTable &t = Table();
  std::unique_ptr<Icon> p;
  {
    std::lock_guard<std::mutex> lock(t.lock);
    auto it = t.icons.find(hIcon);
    if (it == t.icons.end()) {
      CountBadUserFree();
      return WinFail(ERROR_INVALID_CURSOR_HANDLE);
    }
    if (it->second->bShared) return TRUE;  // shared icons stay
    p = std::move(it->second);
    t.icons.erase(it);
  }
  return TRUE;
}

W32API_FN BOOL WINAPI DestroyCursor(HCURSOR hCursor) { return DestroyIcon(hCursor); }

W32API_FN HICON WINAPI CopyIcon(HICON hIcon) {
  std::unique_ptr<Icon> copy;
  if (!WithIcon(hIcon, [&](Icon &i) {
        copy = BlankIcon(i.cx, i.cy, i.bCursor);
        copy->ptHotspot = i.ptHotspot;
        cairo_t *cr = cairo_create(copy->p);
        cairo_set_source_surface(cr, i.p, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
      }))
    return nullptr;
  return InsertIcon(std::move(copy));
}

W32API_FN HICON WINAPI CreateIconIndirect(PICONINFO piconinfo) {
  if (!piconinfo || !piconinfo->hbmMask) return nullptr;
  BITMAP bm;
  HBITMAP hColor = piconinfo->hbmColor;
  if (!GetObjectA(hColor ? hColor : piconinfo->hbmMask, sizeof bm, &bm)) return nullptr;
  int cx = bm.bmWidth, cy = hColor ? bm.bmHeight : bm.bmHeight / 2;
  auto icon = BlankIcon(cx, cy, !piconinfo->fIcon);
  icon->ptHotspot = {LONG(piconinfo->xHotspot), LONG(piconinfo->yHotspot)};
  HDC hdc = CreateCompatibleDC(nullptr);
  HDC hMask = CreateCompatibleDC(nullptr);
  HGDIOBJ o1 = hColor ? SelectObject(hdc, hColor) : nullptr;
  HGDIOBJ o2 = SelectObject(hMask, piconinfo->hbmMask);
  cairo_surface_flush(icon->p);
  unsigned char *out = cairo_image_surface_get_data(icon->p);
  int nStride = cairo_image_surface_get_stride(icon->p);
  for (int y = 0; y < cy; ++y)
    for (int x = 0; x < cx; ++x) {
      COLORREF c = hColor ? GetPixel(hdc, x, y) : GetPixel(hMask, x, y + cy);
      bool bTransparent = GetPixel(hMask, x, y) != 0;
      uint32_t a = bTransparent ? 0 : 255;
      uint32_t px = bTransparent ? 0 : (a << 24) | (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
      reinterpret_cast<uint32_t *>(out + nStride * y)[x] = px;
    }
  cairo_surface_mark_dirty(icon->p);
  if (o1) SelectObject(hdc, o1);
  SelectObject(hMask, o2);
  DeleteDC(hdc);
  DeleteDC(hMask);
  return InsertIcon(std::move(icon));
}

W32API_FN BOOL WINAPI GetIconInfo(HICON hIcon, PICONINFO piconinfo) {
  if (!piconinfo) return FALSE;
  int cx = 0, cy = 0;
  std::vector<uint32_t> pixels;
  bool bCursor = false;
  POINT hot{};
  if (!WithIcon(hIcon, [&](Icon &i) {
        cx = i.cx;
        cy = i.cy;
        bCursor = i.bCursor;
        hot = i.ptHotspot;
        cairo_surface_flush(i.p);
        const unsigned char *data = cairo_image_surface_get_data(i.p);
        int nStride = cairo_image_surface_get_stride(i.p);
        for (int y = 0; y < cy; ++y)
          for (int x = 0; x < cx; ++x) pixels.push_back(reinterpret_cast<const uint32_t *>(data + nStride * y)[x]);
      }))
    return WinFail(ERROR_INVALID_CURSOR_HANDLE);
  HDC hScreen = GetDC(nullptr);
  piconinfo->fIcon = !bCursor;
  piconinfo->xHotspot = bCursor ? DWORD(hot.x) : DWORD(cx / 2);
  piconinfo->yHotspot = bCursor ? DWORD(hot.y) : DWORD(cy / 2);
  piconinfo->hbmColor = CreateCompatibleBitmap(hScreen, cx, cy);
  piconinfo->hbmMask = CreateBitmap(cx, cy, 1, 1, nullptr);
  HDC a = CreateCompatibleDC(hScreen), b = CreateCompatibleDC(hScreen);
  HGDIOBJ oa = SelectObject(a, piconinfo->hbmColor), ob = SelectObject(b, piconinfo->hbmMask);
  for (int y = 0; y < cy; ++y)
    for (int x = 0; x < cx; ++x) {
      uint32_t px = pixels[size_t(y) * cx + x];
      bool bTransparent = (px >> 24) < 128;
      SetPixel(a, x, y, bTransparent ? 0 : RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF));
      SetPixel(b, x, y, bTransparent ? RGB(255, 255, 255) : 0);
    }
  SelectObject(a, oa);
  SelectObject(b, ob);
  DeleteDC(a);
  DeleteDC(b);
  ReleaseDC(nullptr, hScreen);
  return TRUE;
}

W32API_FN BOOL WINAPI DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth,
                                 UINT istepIfAniCur, HBRUSH hbrFlickerFreeDraw, UINT diFlags) {
  cairo_surface_t *s = nullptr;
  int cx = 0, cy = 0;
  if (!WithIcon(hIcon, [&](Icon &i) {
        s = cairo_surface_reference(i.p);
        cx = i.cx;
        cy = i.cy;
      }))
    return WinFail(ERROR_INVALID_CURSOR_HANDLE);
  if (cxWidth == 0) cxWidth = (diFlags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CXICON) : cx;
  if (cyWidth == 0) cyWidth = (diFlags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CYICON) : cy;
  {
    gdi::Guard lock(gdi::Lock());
    gdi::DC *p = gdi::FindDC(hdc);
    if (!p) {
      cairo_surface_destroy(s);
      return FALSE;
    }
    if (gdi::Recording())
      gdi::Record(*p, "icon x=" + std::to_string(xLeft) + " y=" + std::to_string(yTop) + " size=" + std::to_string(cxWidth) +
                          "x" + std::to_string(cyWidth));
    if (hbrFlickerFreeDraw) {
      RECT r{xLeft, yTop, xLeft + cxWidth, yTop + cyWidth};
      FillRect(hdc, &r, hbrFlickerFreeDraw);
    }
    cairo_t *cr = gdi::BeginDraw(*p);
    if (cr) {
      POINT d = gdi::ToDevice(*p, xLeft, yTop);
      cairo_translate(cr, d.x, d.y);
      cairo_scale(cr, double(cxWidth) / cx, double(cyWidth) / cy);
      cairo_set_source_surface(cr, s, 0, 0);
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
      cairo_paint(cr);
      gdi::EndDraw(*p, cr);
    }
  }
  cairo_surface_destroy(s);
  return TRUE;
}

W32API_FN BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon) {
  return DrawIconEx(hDC, X, Y, hIcon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}
