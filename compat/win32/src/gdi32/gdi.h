// GDI for the layer's own code: the object table, device contexts and the drawing backend.
//
// Every GDI object lives in one table of the process, keyed by its handle; handles are never
// given out twice, so a handle used after DeleteObject is no object and fails.  Drawing goes to
// cairo image surfaces (32 bits per pixel, no alpha for bitmaps and windows); text is laid out
// with pango over fontconfig, with Debian's metric-compatible fonts standing in for the Windows
// faces (fonts.cpp).  One lock guards the table and all drawing: GDI calls of the threads of a
// process take turns.  The window system's lock may be held when this one is taken, never the
// other way round.
#ifndef W32_SRC_GDI_H
#define W32_SRC_GDI_H

#include <windows.h>

#include <cairo.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace w32::gdi {

std::recursive_mutex &Lock();
using Guard = std::lock_guard<std::recursive_mutex>;

// A drawing surface shared by the device contexts that draw on it (a bitmap, a top-level
// window).
struct Surface {
  cairo_surface_t *p = nullptr;
  int nWidth = 0, nHeight = 0;
  Surface(int cx, int cy);
  ~Surface();
  Surface(const Surface &) = delete;
  Surface &operator=(const Surface &) = delete;
  // Pixels as 0x00RRGGBB words, nStride bytes apart (after a cairo_surface_flush).
  uint32_t *Row(int y);
  void Dirty() { cairo_surface_mark_dirty(p); }
};

struct Object {
  DWORD dwType = 0;  // OBJ_*
  HGDIOBJ hHandle = nullptr;
  bool bStock = false;
  int nSelected = 0;  // device contexts that have it selected
  virtual ~Object() = default;
};

struct Pen : Object {
  UINT uStyle = PS_SOLID;
  int nWidth = 0;
  COLORREF cr = 0;
  bool bDcPen = false;
};

struct Brush : Object {
  UINT uStyle = BS_SOLID;
  COLORREF cr = 0;
  int nHatch = 0;
  std::shared_ptr<Surface> pPattern;
  bool bDcBrush = false;
};

struct FontMetrics {
  int nAscent = 0, nDescent = 0, nInternalLeading = 0, nExternalLeading = 0;
  int nAveCharWidth = 0, nMaxCharWidth = 0;
  double dPixelSize = 0;  // the em size pango lays out with
};

struct Font : Object {
  LOGFONTA lf{};
  std::string strFamily;  // the pango family list that stands in for lf.lfFaceName
  FontMetrics metrics;
};

struct Bitmap : Object {
  std::shared_ptr<Surface> pSurface;
  int nWidth = 0, nHeight = 0;
  WORD wBitsPixel = 32;
  WORD wPlanes = 1;
  bool bMono = false;  // 1 bit per pixel: black and white only
  // A DIB section: the caller's bits, in DIB form, and the header that describes them.
  std::vector<BYTE> dibBits;
  std::vector<BYTE> dibInfo;
  void SyncFromDib();
  void SyncToDib();
};

struct Palette : Object {
  std::vector<PALETTEENTRY> entries;
};

struct Region : Object {
  cairo_region_t *p = nullptr;
  ~Region() override;
};

struct SavedState;

struct DC : Object {
  // What it draws on: the selected bitmap's surface (memory DC) or the window's surface.
  std::shared_ptr<Surface> pTarget;
  HWND hwnd = nullptr;
  std::string strWindowName;  // in the drawing record
  bool bMemory = false;
  bool bDisplay = false;  // the screen: GetDC(NULL), CreateDC("DISPLAY")
  bool bCacheDC = false;  // from GetDC/BeginPaint: ReleaseDC frees it
  POINT ptOrigin{};       // device point of the window's origin on the target
  cairo_region_t *pVisible = nullptr;  // what the window may draw on, target coordinates
  cairo_region_t *pClip = nullptr;     // the application's clip region, device coordinates (null: none)
  HGDIOBJ hPen = nullptr, hBrush = nullptr, hFont = nullptr, hBitmap = nullptr, hPalette = nullptr;
  COLORREF crText = 0, crBk = 0xFFFFFF, crDcBrush = 0xFFFFFF, crDcPen = 0;
  int nBkMode = OPAQUE, nRop2 = R2_COPYPEN, nPolyFill = ALTERNATE, nStretch = BLACKONWHITE;
  int nMapMode = MM_TEXT, nCharExtra = 0;
  UINT uTextAlign = 0;
  POINT ptViewportOrg{}, ptWindowOrg{}, ptCurrent{};
  std::vector<std::shared_ptr<SavedState>> saved;
  ~DC() override;
};

// ---- The object table (objects.cpp) ----
HGDIOBJ Insert(std::unique_ptr<Object> p);
Object *Find(HGDIOBJ h, DWORD dwType = 0);  // null when it is none (or of another type)
template <class T>
T *FindAs(HGDIOBJ h, DWORD dwType) {
  return static_cast<T *>(Find(h, dwType));
}
DC *FindDC(HDC h);  // memory and window device contexts
// Frees an object that no device context holds; false when it is none or is selected.
bool Remove(HGDIOBJ h);
// Counts a free of a handle that was no live object (a double delete).
void CountBadFree();
DWORD BadFrees();
// Live objects of a type (OBJ_*; 0 for all), stock objects left out.
DWORD LiveCount(DWORD dwType);

// ---- Device contexts (dc.cpp) ----
// A device context on a window's surface: the window's origin on it and the region it may draw
// on (taken over), for GetDC and BeginPaint.
// strName is the window's name in the drawing record (a control's id, else its class).
HDC CreateWindowDC(HWND hwnd, std::shared_ptr<Surface> pSurface, POINT ptOrigin, cairo_region_t *pVisible,
                   const std::string &strName);
// Frees one (ReleaseDC, EndPaint); false when it is no window device context.
bool ReleaseWindowDC(HDC hdc);
// Moves a window device context after its window moved.
void UpdateWindowDC(HDC hdc, std::shared_ptr<Surface> pSurface, POINT ptOrigin, cairo_region_t *pVisible);
// A logical point of a device context on its target.
POINT ToDevice(const DC &dc, int x, int y);
// A cairo context on the target, clipped to the window and the application's clip; null when
// the device context has nothing to draw on.
cairo_t *BeginDraw(DC &dc);
void EndDraw(DC &dc, cairo_t *cr);
// The clip of a device context on its target (the visible part and the application's clip).
cairo_region_t *EffectiveClip(const DC &dc);
HGDIOBJ StockObject(int i);

// ---- Colours ----
inline double Red(COLORREF cr) { return (cr & 0xFF) / 255.0; }
inline double Green(COLORREF cr) { return ((cr >> 8) & 0xFF) / 255.0; }
inline double Blue(COLORREF cr) { return ((cr >> 16) & 0xFF) / 255.0; }
// A COLORREF with the palette forms resolved against the selected palette.
COLORREF Resolve(const DC &dc, COLORREF cr);
inline uint32_t ToPixel(COLORREF cr) { return ((cr & 0xFF) << 16) | (cr & 0xFF00) | ((cr >> 16) & 0xFF); }
inline COLORREF FromPixel(uint32_t px) { return ((px >> 16) & 0xFF) | (px & 0xFF00) | ((px & 0xFF) << 16); }
void SetSource(cairo_t *cr, COLORREF color);

// ---- Raster operations (raster.cpp) ----
// Fills a region of the target with a brush through a binary raster operation (R2_*).
void FillWithRop2(DC &dc, cairo_region_t *pArea, const Brush *pBrush, COLORREF crSolid, int nRop2);
// Paints a cairo path of the device context (already set on cr) with the brush and rop2 in
// effect: cairo's own fill for R2_COPYPEN, a per-pixel operation otherwise.
void FillPath(DC &dc, cairo_t *cr, const Brush *pBrush, COLORREF crSolid, int nRop2, bool bStroke);
// A brush's pattern as a cairo source, aligned to the target's origin.
void SetBrushSource(DC &dc, cairo_t *cr, const Brush &brush);
// Combines source, pattern and destination with a ternary raster operation (BitBlt's rop).
bool Blit(DC &dst, int xDst, int yDst, int cx, int cy, DC *pSrc, int xSrc, int ySrc, int cxSrc, int cySrc,
          DWORD dwRop);

// ---- Fonts and text (fonts.cpp, text.cpp) ----
const Font &SelectedFont(const DC &dc);
void EnsureMetrics(Font &font);
// The code page of a font's character set: CP_OEMCP for OEM_CHARSET, CP_ACP (0) for
// DEFAULT_CHARSET and the sets without one.
UINT CodePageOfCharset(BYTE bCharset);
// Text of the A functions in UTF-16: the code page of the font's character set, else the
// machine's ANSI code page.
std::u16string TextToWide(const Font &font, const char *psz, int nLen);
// Width of a UTF-16 text in the font (with the device context's character extra).
int TextWidth(const DC &dc, const std::u16string &text);
std::vector<int> PrefixWidths(const DC &dc, const std::u16string &text);
// Draws a UTF-16 text with the top left of its cell at a device point.
void DrawTextRun(DC &dc, cairo_t *cr, int xDevice, int yTopDevice, const std::u16string &text);
// ExtTextOut of a UTF-16 text.
BOOL TextOutWide(HDC hdc, int x, int y, UINT uOptions, const RECT *prc, const std::u16string &text, const INT *pDx);
// The width of a UTF-16 text in a device context's font; its cell height.
int TextWidthDC(HDC hdc, const std::u16string &text);
int CellHeightDC(HDC hdc);
// The width of every prefix of a UTF-16 text (n + 1 values, the first 0), from one layout.
std::vector<int> PrefixWidthsDC(HDC hdc, const std::u16string &text);
// A text of the A functions in UTF-16, by the device context's font.
std::u16string TextToWideDC(HDC hdc, const char *psz, int nLen);
// The families the simulated Windows has, with their character sets.
struct FamilyInfo {
  const char *pszFace;
  const char *pszPango;
  BYTE bPitchAndFamily;
  bool bJapanese;
};
const std::vector<FamilyInfo> &Families();

// ---- The drawing record (record.cpp) ----
bool Recording();
// Appends one line: "<op> dc=<window id|mem|screen> <fields>".
void Record(const DC &dc, const std::string &strLine);
std::string RecordDcName(const DC &dc);
std::string RecordColor(COLORREF cr);
std::string RecordQuote(const std::u16string &text);
// How the record names a window's device context (set by the window system: the control id).
// UTF-16 as UTF-8, NUL characters as blanks (pango's text, the record's).
std::string WideToUtf8Text(std::u16string text);

// ---- Bitmaps (bitmap.cpp) ----
// A bitmap's pixels made from a packed DIB (header, colour table, bits), as CreateDIBitmap does.
std::shared_ptr<Surface> SurfaceFromDib(const BITMAPINFO *pbmi, const void *pBits, UINT uUsage, const DC *pDc,
                                        int *pcx, int *pcy, WORD *pwBits);
// Writes a surface as a PNG file; false when it cannot be written.
bool WritePng(const Surface &surface, const std::string &strPath, int x, int y, int cx, int cy);

}  // namespace w32::gdi

#endif
