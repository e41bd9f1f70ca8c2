// Text output and text extents of the A functions.
#include "gdi.h"

#include "kernel32/codepage.h"
#include "kernel32/errors.h"

#include <pango/pangocairo.h>
#include <string.h>

namespace w32::gdi {

namespace {

// Draws and measures text on a device context, for the A functions and for helpers that take
// UTF-16. Byte strings are first converted with the selected font; drawing then goes through
// OutputText, which measures, aligns, records and paints. UnitsPerByte links the caller's byte
// positions to UTF-16 units wherever advances or widths are counted per byte. The GDI lock is held
// while a DC pointer is in use and is taken again further down (by Recording, for one), so it has
// to be recursive.
DC *TheDC(HDC hdc) {
  DC *p = FindDC(hdc);
  if (!p) SetLastError(ERROR_INVALID_HANDLE);
  return p;
}

int CellHeight(const Font &font) { return font.metrics.nAscent + font.metrics.nDescent; }

// Where the text's cell starts for the alignment of the device context, in logical units.
POINT AlignedOrigin(const DC &dc, int x, int y, int nWidth) {
  const Font &font = SelectedFont(dc);
  UINT a = dc.uTextAlign;
  // TA_CENTER contains the bit of TA_RIGHT, so it has to be compared whole and first. At x = 100 a
  // text 50 wide starts at 75 when centred and at 50 when right-aligned.
  if ((a & TA_CENTER) == TA_CENTER) x -= nWidth / 2;
  else if (a & TA_RIGHT) x -= nWidth;
  // The same holds for TA_BASELINE, which contains the bit of TA_BOTTOM.
  if ((a & TA_BASELINE) == TA_BASELINE) y -= font.metrics.nAscent;
  else if (a & TA_BOTTOM) y -= CellHeight(font);
  return {x, y};
}

void RecordText(const DC &dc, int x, int y, const std::u16string &text, const RECT *prcOpaque) {
  if (!Recording()) return;
  const Font &font = SelectedFont(dc);
  std::string str = "text x=" + std::to_string(x) + " y=" + std::to_string(y) + " color=" +
                    RecordColor(Resolve(dc, dc.crText));
  // The background colour is logged only when the call asks for a background.
  if (dc.nBkMode == OPAQUE || prcOpaque) str += " bk=" + RecordColor(Resolve(dc, dc.crBk));
  str += " font=\"" + std::string(font.lf.lfFaceName) + "\" height=" + std::to_string(font.lf.lfHeight) +
         " weight=" + std::to_string(font.lf.lfWeight ? font.lf.lfWeight : FW_NORMAL) + " " + RecordQuote(text);
  Record(dc, str);
}

// pDx, when given, must hold one advance for each UTF-16 unit of the text, not for each byte.
BOOL OutputText(DC &dc, int x, int y, UINT uOptions, const RECT *prc, const std::u16string &text, const INT *pDx) {
  const Font &font = SelectedFont(dc);
  int nWidth = 0;
  if (pDx) {
    for (size_t i = 0; i < text.size(); ++i) nWidth += pDx[i];
  } else {
    nWidth = TextWidth(dc, text);
  }
  // With TA_UPDATECP the current position replaces the caller's x and y.
  if (dc.uTextAlign & TA_UPDATECP) {
    x = dc.ptCurrent.x;
    y = dc.ptCurrent.y;
  }
  POINT o = AlignedOrigin(dc, x, y, nWidth);
  // Recorded before drawing starts, so the call is logged even when BeginDraw returns nothing to
  // draw on.
  RecordText(dc, o.x, o.y, text, (uOptions & ETO_OPAQUE) ? prc : nullptr);
  cairo_t *cr = BeginDraw(dc);
  if (cr) {
    // The clip is set first so that it also limits the backgrounds, not just the glyphs.
    if ((uOptions & ETO_CLIPPED) && prc) {
      POINT a = ToDevice(dc, prc->left, prc->top), z = ToDevice(dc, prc->right, prc->bottom);
      cairo_rectangle(cr, a.x, a.y, z.x - a.x, z.y - a.y);
      cairo_clip(cr);
    }
    if ((uOptions & ETO_OPAQUE) && prc) {
      POINT a = ToDevice(dc, prc->left, prc->top), z = ToDevice(dc, prc->right, prc->bottom);
      SetSource(cr, Resolve(dc, dc.crBk));
      cairo_rectangle(cr, a.x, a.y, z.x - a.x, z.y - a.y);
      cairo_fill(cr);
    }
    POINT d = ToDevice(dc, o.x, o.y);
    // ETO_OPAQUE leaves the background to the caller's rectangle; otherwise opaque mode fills the
    // text's own cell.
    if (dc.nBkMode == OPAQUE && !(uOptions & ETO_OPAQUE)) {
      SetSource(cr, Resolve(dc, dc.crBk));
      cairo_rectangle(cr, d.x, d.y, nWidth, CellHeight(font));
      cairo_fill(cr);
    }
    if (pDx) {
      // Each unit is drawn on its own at the sum of the advances before it: advances 7, 9, 8 from
      // 10 put the units at 10, 17 and 26.
      int xi = d.x;
      for (size_t i = 0; i < text.size(); ++i) {
        DrawTextRun(dc, cr, xi, d.y, text.substr(i, 1));
        xi += pDx[i];
      }
    } else {
      DrawTextRun(dc, cr, d.x, d.y, text);
    }
    EndDraw(dc, cr);
  }
  // The position moves by the text's width even when nothing was drawn; y stays.
  if (dc.uTextAlign & TA_UPDATECP) dc.ptCurrent.x = x + nWidth;
  return TRUE;
}

// The UTF-16 units of each byte-counted character of an A text: the index of the unit that
// ends at or after each byte.
std::vector<size_t> UnitsPerByte(const Font &font, const char *psz, int nLen) {
  // The numbers count from 1, and both bytes of a double-byte character get the same one: a
  // single, a double and a single give 1, 2, 2, 3.
  std::vector<size_t> out(size_t(nLen), 0);
  size_t nUnits = 0;
  for (int i = 0; i < nLen;) {
    int nChar = 1;
    std::u16string w = TextToWide(font, psz + i, 1);
    if (i + 1 < nLen) {
      // Two bytes that convert to one unit together are taken as one character. The last byte has
      // no partner and stands alone.
      std::u16string w2 = TextToWide(font, psz + i, 2);
      if (w2.size() == 1) nChar = 2;  // a double-byte character
    }
    nUnits += 1;
    for (int k = 0; k < nChar && i + k < nLen; ++k) out[size_t(i + k)] = nUnits;
    i += nChar;
  }
  return out;
}

}  // namespace

BOOL TextOutWide(HDC hdc, int x, int y, UINT uOptions, const RECT *prc, const std::u16string &text, const INT *pDx) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  return p ? OutputText(*p, x, y, uOptions, prc, text, pDx) : FALSE;
}

int TextWidthDC(HDC hdc, const std::u16string &text) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  return p ? TextWidth(*p, text) : 0;
}

std::vector<int> PrefixWidthsDC(HDC hdc, const std::u16string &text) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  // The result has one entry more than the text even for a bad handle, so callers can index it
  // without checking.
  return p ? PrefixWidths(*p, text) : std::vector<int>(text.size() + 1, 0);
}

int CellHeightDC(HDC hdc) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  return p ? CellHeight(SelectedFont(*p)) : 0;
}

std::u16string TextToWideDC(HDC hdc, const char *psz, int nLen) {
  Guard lock(Lock());
  DC *p = FindDC(hdc);
  // An unknown context is no error here: the text is converted with the ANSI code page, and the
  // last error is not set by the lookup.
  if (!p) return CodePageToWide(psz ? psz : "", nLen, CP_ACP);
  return TextToWide(SelectedFont(*p), psz, nLen);
}

}  // namespace w32::gdi

using namespace w32;
using namespace w32::gdi;

W32API_FN BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  if (!p || (!lpString && c > 0)) return FALSE;
  return OutputText(*p, x, y, 0, nullptr, TextToWide(SelectedFont(*p), lpString, c), nullptr);
}

W32API_FN BOOL WINAPI ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT *lprect, LPCSTR lpString, UINT c,
                                  const INT *lpDx) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  if (!p) return FALSE;
  std::u16string text = lpString ? TextToWide(SelectedFont(*p), lpString, int(c)) : std::u16string();
  // Advances are per byte in the A form: those of a double-byte character's bytes add up.
  std::vector<INT> dx;
  if (lpDx && lpString) {
    // With units 1, 2, 2, 3, byte advances 5, 3, 4, 6 become unit advances 5, 7, 6. The range
    // check below skips bytes whose unit lies beyond the converted text.
    std::vector<size_t> units = UnitsPerByte(SelectedFont(*p), lpString, int(c));
    dx.assign(text.size(), 0);
    for (UINT i = 0; i < c; ++i)
      if (units[i] > 0 && units[i] <= dx.size()) dx[units[i] - 1] += lpDx[i];
  }
  // Without advances a null pointer makes OutputText use the font's own widths.
  return OutputText(*p, x, y, options, lprect, text, dx.empty() ? nullptr : dx.data());
}

W32API_FN BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  if (!p || !psizl || c < 0 || (!lpString && c > 0)) return WinFail(ERROR_INVALID_PARAMETER);
  const Font &font = SelectedFont(*p);
  psizl->cx = TextWidth(*p, TextToWide(font, lpString, c));
  psizl->cy = font.metrics.nAscent + font.metrics.nDescent;
  return TRUE;
}

W32API_FN BOOL WINAPI GetTextExtentPointA(HDC hdc, LPCSTR lpString, int c, LPSIZE lpsz) {
  return GetTextExtentPoint32A(hdc, lpString, c, lpsz);
}

W32API_FN BOOL WINAPI GetTextExtentExPointA(HDC hdc, LPCSTR lpszString, int cchString, int nMaxExtent, LPINT lpnFit,
                                            LPINT lpnDx, LPSIZE lpSize) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  if (!p || cchString < 0 || (!lpszString && cchString > 0)) return WinFail(ERROR_INVALID_PARAMETER);
  const Font &font = SelectedFont(*p);
  std::u16string text = TextToWide(font, lpszString, cchString);
  std::vector<size_t> units = UnitsPerByte(font, lpszString, cchString);
  // The extent of each prefix of units.
  std::vector<int> prefix(text.size() + 1, 0);
  // Each prefix is measured as a whole rather than summed from single characters, so effects
  // between neighbours count; the work grows with the square of the length.
  for (size_t i = 1; i <= text.size(); ++i) prefix[i] = TextWidth(*p, text.substr(0, i));
  int nFit = 0;
  for (int i = 0; i < cchString; ++i) {
    // Both bytes of a double-byte character get the width up to the end of that character.
    int w = prefix[units[size_t(i)]];
    if (lpnDx) lpnDx[i] = w;
    // The fit is counted in bytes: widths 10, 20, 30 with a limit of 25 give 2. The limit has no
    // effect on lpnDx, which is filled for the whole string.
    if (lpnFit && w <= nMaxExtent) nFit = i + 1;
  }
  if (lpnFit) *lpnFit = nFit;
  if (lpSize) {
    lpSize->cx = prefix.back();
    lpSize->cy = font.metrics.nAscent + font.metrics.nDescent;
  }
  return TRUE;
}

W32API_FN BOOL WINAPI GetCharWidth32A(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer) {
  Guard lock(Lock());
  DC *p = TheDC(hdc);
  if (!p || !lpBuffer || iLast < iFirst) return FALSE;
  const Font &font = SelectedFont(*p);
  // The range includes iLast, so the buffer needs iLast - iFirst + 1 entries.
  for (UINT i = iFirst; i <= iLast; ++i) {
    char sz[2] = {char(i & 0xFF), char(i >> 8)};
    int n = i > 0xFF ? 2 : 1;
    // Codes above 0xFF are double-byte characters with the lead byte on top, and the lead byte has
    // to come first in the string: 0x8140 becomes 0x81, 0x40.
    if (i > 0xFF) std::swap(sz[0], sz[1]);
    lpBuffer[i - iFirst] = TextWidth(*p, TextToWide(font, sz, n));
  }
  return TRUE;
}

W32API_FN BOOL WINAPI GetCharWidthA(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer) {
  return GetCharWidth32A(hdc, iFirst, iLast, lpBuffer);
}
