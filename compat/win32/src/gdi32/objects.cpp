// The GDI object table, stock objects, and the functions that work on any object.
#include "gdi.h"

#include "kernel32/errors.h"
#include "machine/machine.h"

#include <string.h>

#include <map>

namespace w32::gdi {

namespace {

// Owns each object through its unique_ptr, so erasing an entry destroys the object. The stock
// array has one slot per stock index up to DC_PEN; a slot stays null until StockObject first needs
// it. Code that touches the members holds Lock().
struct Table {
  std::map<HGDIOBJ, std::unique_ptr<Object>> objects;
  uint64_t nNext = 1;
  DWORD dwBadFrees = 0;
  HGDIOBJ stock[DC_PEN + 1] = {};
};

// Outlives the static destructors of programs, which may still free objects.
Table &TheTable() {
  static Table *s_p = new Table;
  return *s_p;
}

// Handles carry their type in the low bits and are never given out twice.
HGDIOBJ NewHandle(DWORD dwType) {
  // Takes no lock itself, since Insert already holds it while the counter moves. The counter sits
  // above the four type bits: the first handle, if it is a pen (type 1), is 0x40000000 | 1 << 4 |
  // 1 = 0x40000011.
  Table &t = TheTable();
  return (HGDIOBJ)(uintptr_t)(0x40000000u | ((t.nNext++ & 0x3FFFFFF) << 4) | (dwType & 0xF));
}

LOGFONTA MakeLogFont(int nHeight, int nWeight, const char *pszFace, BYTE bPitch) {
  LOGFONTA lf{};
  lf.lfHeight = nHeight;
  lf.lfWeight = nWeight;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfPitchAndFamily = bPitch;
  // Cuts a face name that is too long for the field and still ends it with a NUL.
  snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", pszFace);
  return lf;
}

// Builds the object without entering it in the table; StockObject marks and inserts it. An index
// that names no stock object, such as 9, gives null.
std::unique_ptr<Object> MakeStock(int i) {
  bool b9x = CurrentProfile().dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
  switch (i) {
    case WHITE_BRUSH: case LTGRAY_BRUSH: case GRAY_BRUSH: case DKGRAY_BRUSH: case BLACK_BRUSH: case NULL_BRUSH:
    case DC_BRUSH: {
      static const COLORREF kColors[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000, 0};
      auto p = std::make_unique<Brush>();
      p->dwType = OBJ_BRUSH;
      p->uStyle = i == NULL_BRUSH ? BS_NULL : BS_SOLID;
      // The colour table is indexed by the stock number itself, which works because WHITE_BRUSH to
      // NULL_BRUSH are 0 to 5. DC_BRUSH lies far beyond it and must be caught first.
      p->cr = i == DC_BRUSH ? 0xFFFFFF : kColors[i];
      p->bDcBrush = i == DC_BRUSH;
      return p;
    }
    case WHITE_PEN: case BLACK_PEN: case NULL_PEN: case DC_PEN: {
      auto p = std::make_unique<Pen>();
      p->dwType = OBJ_PEN;
      p->uStyle = i == NULL_PEN ? PS_NULL : PS_SOLID;
      p->cr = i == WHITE_PEN ? 0xFFFFFF : 0;
      p->bDcPen = i == DC_PEN;
      return p;
    }
    case DEFAULT_PALETTE: {
      auto p = std::make_unique<Palette>();
      p->dwType = OBJ_PAL;
      static const BYTE kVga[20][3] = {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},
                                       {0, 0, 128},     {128, 0, 128},   {0, 128, 128},   {192, 192, 192},
                                       {192, 220, 192}, {166, 202, 240}, {255, 251, 240}, {160, 160, 164},
                                       {128, 128, 128}, {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
                                       {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
      for (const auto &c : kVga) p->entries.push_back({c[0], c[1], c[2], 0});
      return p;
    }
    case OEM_FIXED_FONT: case ANSI_FIXED_FONT: case ANSI_VAR_FONT: case SYSTEM_FONT: case DEVICE_DEFAULT_FONT:
    case SYSTEM_FIXED_FONT: case DEFAULT_GUI_FONT: {
      auto p = std::make_unique<Font>();
      p->dwType = OBJ_FONT;
      switch (i) {
        case OEM_FIXED_FONT: p->lf = MakeLogFont(12, FW_NORMAL, "Terminal", FIXED_PITCH | FF_MODERN); break;
        case ANSI_FIXED_FONT: p->lf = MakeLogFont(12, FW_NORMAL, "Courier", FIXED_PITCH | FF_MODERN); break;
        case ANSI_VAR_FONT: p->lf = MakeLogFont(12, FW_NORMAL, "MS Sans Serif", VARIABLE_PITCH | FF_SWISS); break;
        case SYSTEM_FIXED_FONT: p->lf = MakeLogFont(16, FW_NORMAL, "Fixedsys", FIXED_PITCH | FF_MODERN); break;
        case DEFAULT_GUI_FONT:
          // A negative height asks for the em size, a positive one, as in the other fonts here,
          // for the cell height.
          p->lf = MakeLogFont(-11, FW_NORMAL, b9x ? "MS Sans Serif" : "MS Shell Dlg", VARIABLE_PITCH | FF_SWISS);
          break;
        default: p->lf = MakeLogFont(16, FW_BOLD, "System", VARIABLE_PITCH | FF_SWISS); break;
      }
      // Replaces the DEFAULT_CHARSET that MakeLogFont put in.
      p->lf.lfCharSet = i == OEM_FIXED_FONT ? OEM_CHARSET : ANSI_CHARSET;
      return p;
    }
    default: return nullptr;
  }
}

}  // namespace

std::recursive_mutex &Lock() {
  // Allocated once and never destroyed, so objects freed during static destruction can still lock
  // it. It has to be recursive: DeleteObject holds it while calling Find and Remove, which lock
  // again.
  static std::recursive_mutex *s_p = new std::recursive_mutex;
  return *s_p;
}

HGDIOBJ Insert(std::unique_ptr<Object> p) {
  Guard lock(Lock());
  HGDIOBJ h = NewHandle(p->dwType);
  p->hHandle = h;
  // The type and the handle must be read and set before this move, which leaves p empty.
  TheTable().objects[h] = std::move(p);
  return h;
}

Object *Find(HGDIOBJ h, DWORD dwType) {
  Guard lock(Lock());
  auto &objects = TheTable().objects;
  auto it = objects.find(h);
  if (it == objects.end()) return nullptr;
  Object *p = it->second.get();
  // Asking for OBJ_DC also accepts a memory device context, which FindDC relies on; asking for
  // OBJ_MEMDC does not accept an OBJ_DC. The pointer returned still belongs to the table and dies
  // with Remove.
  if (dwType && p->dwType != dwType && !(dwType == OBJ_DC && p->dwType == OBJ_MEMDC)) return nullptr;
  return p;
}

DC *FindDC(HDC h) { return static_cast<DC *>(Find(h, OBJ_DC)); }

bool Remove(HGDIOBJ h) {
  // Declared outside the locked block so that the object's destructor runs after this function's
  // guard is released. A caller such as DeleteObject that holds the lock itself still holds it
  // then.
  std::unique_ptr<Object> p;
  {
    Guard lock(Lock());
    auto &objects = TheTable().objects;
    auto it = objects.find(h);
    if (it == objects.end() || it->second->nSelected > 0) return false;
    p = std::move(it->second);
    objects.erase(it);
  }
  return true;
}

void CountBadFree() {
  Guard lock(Lock());
  ++TheTable().dwBadFrees;
}

DWORD BadFrees() {
  Guard lock(Lock());
  return TheTable().dwBadFrees;
}

DWORD LiveCount(DWORD dwType) {
  Guard lock(Lock());
  DWORD n = 0;
  for (const auto &entry : TheTable().objects) {
    const Object &o = *entry.second;
    if (o.bStock) continue;
    // The match is exact, unlike in Find: counting OBJ_DC leaves memory device contexts out.
    if (dwType == 0 || o.dwType == dwType) ++n;
  }
  return n;
}

HGDIOBJ StockObject(int i) {
  if (i < 0 || i > DC_PEN) return nullptr;
  Guard lock(Lock());
  Table &t = TheTable();
  if (!t.stock[i]) {
    std::unique_ptr<Object> p = MakeStock(i);
    if (!p) return nullptr;
    // Set before Insert, so the object is never in the table without its mark. DeleteObject leaves
    // marked objects alone, which keeps the cached handle valid.
    p->bStock = true;
    t.stock[i] = Insert(std::move(p));
  }
  return t.stock[i];
}

COLORREF Resolve(const DC &dc, COLORREF cr) {
  if ((cr >> 24) == 0x01) {  // PALETTEINDEX
    const Palette *p = FindAs<Palette>(dc.hPalette ? dc.hPalette : StockObject(DEFAULT_PALETTE), OBJ_PAL);
    // The low word is the palette index: 0x01000007 with the default palette gives entry 7,
    // RGB(192, 192, 192). An index past the end gives black.
    WORD i = LOWORD(cr);
    if (p && i < p->entries.size()) return RGB(p->entries[i].peRed, p->entries[i].peGreen, p->entries[i].peBlue);
    return 0;
  }
  // Other forms lose their high byte and keep the plain RGB value.
  return cr & 0xFFFFFF;
}

void SetSource(cairo_t *cr, COLORREF color) { cairo_set_source_rgb(cr, Red(color), Green(color), Blue(color)); }

Region::~Region() {
  if (p) cairo_region_destroy(p);
}

// Sizes of zero or less become 1, so nWidth and nHeight can differ from what was asked for.
Surface::Surface(int cx, int cy) : nWidth(cx > 0 ? cx : 1), nHeight(cy > 0 ? cy : 1) {
  p = cairo_image_surface_create(CAIRO_FORMAT_RGB24, nWidth, nHeight);
}

Surface::~Surface() { cairo_surface_destroy(p); }

uint32_t *Surface::Row(int y) {
  // The stride is in bytes, so it is added before the cast to pixels. The row is not checked: y
  // must lie in 0 to nHeight - 1.
  return reinterpret_cast<uint32_t *>(cairo_image_surface_get_data(p) + size_t(y) * cairo_image_surface_get_stride(p));
}

}  // namespace w32::gdi

using namespace w32;
using namespace w32::gdi;

W32API_FN HGDIOBJ WINAPI GetStockObject(int i) { return StockObject(i); }

W32API_FN DWORD WINAPI GetObjectType(HGDIOBJ h) {
  Object *p = Find(h);
  if (!p) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return p->dwType;
}

W32API_FN BOOL WINAPI DeleteObject(HGDIOBJ ho) {
  // Held across the whole call, so no other thread can select or free the object between the
  // checks and Remove.
  Guard lock(Lock());
  Object *p = Find(ho);
  if (!p) {
    CountBadFree();
    return WinFail(ERROR_INVALID_HANDLE);
  }
  // Comes before the selection test, so deleting a stock object reports success even while it is
  // selected, and frees nothing.
  if (p->bStock) return TRUE;
  if (p->dwType == OBJ_DC || p->dwType == OBJ_MEMDC) return FALSE;
  if (p->nSelected > 0) return FALSE;  // still selected into a device context
  return Remove(ho);
}

W32API_FN int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv) {
  Guard lock(Lock());
  Object *p = Find(h);
  if (!p) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  auto give = [&](const void *pData, int cb) {
    // With no buffer the answer is the size needed; otherwise at most c bytes are copied and their
    // number returned, so a short buffer gets a truncated structure.
    if (!pv) return cb;
    int n = c < cb ? c : cb;
    if (n <= 0) return 0;
    memcpy(pv, pData, size_t(n));
    return n;
  };
  switch (p->dwType) {
    case OBJ_PEN: {
      auto *pen = static_cast<Pen *>(p);
      LOGPEN lp{pen->uStyle, {pen->nWidth, 0}, pen->cr};
      return give(&lp, sizeof lp);
    }
    case OBJ_BRUSH: {
      auto *brush = static_cast<Brush *>(p);
      LOGBRUSH lb{brush->uStyle, brush->cr, ULONG_PTR(brush->nHatch)};
      return give(&lb, sizeof lb);
    }
    case OBJ_FONT: return give(&static_cast<Font *>(p)->lf, sizeof(LOGFONTA));
    case OBJ_PAL: {
      WORD n = WORD(static_cast<Palette *>(p)->entries.size());
      return give(&n, sizeof n);
    }
    case OBJ_BITMAP: {
      auto *bm = static_cast<Bitmap *>(p);
      // A DIB section gives the longer structure only when c has room for it; a size query with c
      // = 0 therefore gets the size of a BITMAP.
      if (!bm->dibInfo.empty() && c >= int(sizeof(DIBSECTION))) {
        DIBSECTION ds{};
        // Rows are rounded up to 32 bits: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
        // words, 12 bytes. The bits pointer refers to the bitmap's own storage and ends with it.
        ds.dsBm = {0, bm->nWidth, bm->nHeight, ((bm->nWidth * bm->wBitsPixel + 31) / 32) * 4, 1, bm->wBitsPixel,
                   bm->dibBits.data()};
        memcpy(&ds.dsBmih, bm->dibInfo.data(), sizeof ds.dsBmih);
        return give(&ds, sizeof ds);
      }
      // Here rows are rounded up to 16 bits: 10 pixels of 1 bit take 2 bytes.
      BITMAP b{0, bm->nWidth, bm->nHeight, ((bm->nWidth * bm->wBitsPixel + 15) / 16) * 2, bm->wPlanes, bm->wBitsPixel,
               bm->dibInfo.empty() ? nullptr : bm->dibBits.data()};
      return give(&b, sizeof b);
    }
    default: SetLastError(ERROR_INVALID_HANDLE); return 0;
  }
}

W32API_FN BOOL WINAPI GdiFlush(void) { return TRUE; }
