// The drawing functions of user32: rectangles, edges, frame controls, focus rectangles and
// DrawText.
//
// DrawText breaks lines at blanks (DT_WORDBREAK), at any character of a word wider than the
// line with DT_EDITCONTROL, and between two East Asian characters; DT_VCENTER and DT_BOTTOM
// count only with DT_SINGLELINE, as on Windows.
#include "draw.h"

#include "gdi32/gdi.h"
#include "kernel32/codepage.h"
#include "kernel32/errors.h"

#include <string.h>

#include <algorithm>
#include <vector>

namespace w32::ws {

namespace {

COLORREF Sys(int n) { return GetSysColor(n); }

// A 1-pixel line of a colour from (x0, y0) to (x1, y1), both ends included.
void Line(HDC hdc, int x0, int y0, int x1, int y1, COLORREF cr) {
  // RECTs leave out their right and bottom edges, so adding 1 makes the far end inclusive: (3, 3)
  // to (3, 3) fills one pixel. The ends may come in either order. Only horizontal and vertical
  // lines make sense here, as a slanted pair would fill its whole bounding box.
  RECT r{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1) + 1, std::max(y0, y1) + 1};
  FillSolid(hdc, r, cr);
}

// One output line after wrapping. The underline index counts within this line's text, not within
// the paragraph it came from, and -1 means no underline.
struct TextLine {
  std::u16string text;
  int nPrefix = -1;  // index of the character to underline
};

// Removes the prefix characters: "&x" underlines x, "&&" is "&".
std::u16string StripPrefix(const std::u16string &in, int *pnUnderline) {
  std::u16string out;
  *pnUnderline = -1;
  // The index is taken before the character is appended, so it points into the stripped text:
  // "A&&B&C" gives "A&BC" with index 3. With several prefixes the last one wins, and a lone "&" at
  // the very end is kept as text.
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == u'&' && i + 1 < in.size()) {
      ++i;
      if (in[i] != u'&') *pnUnderline = int(out.size());
    }
    out += in[i];
  }
  return out;
}

// Turns tabs into blanks so that the later wrapping and measuring steps deal with plain characters
// only. The tab width is nTabChars times the width of "x" in the DC's font.
std::u16string ExpandTabs(HDC hdc, const std::u16string &in, int nTabChars) {
  if (in.find(u'\t') == std::u16string::npos) return in;
  // Blanks up to the next multiple of the tab width: close enough for the layer's uses.
  int nBlank = std::max(1, TextWidthWide(hdc, u" "));
  int nTab = nTabChars * std::max(1, TextWidthWide(hdc, u"x"));
  std::u16string out;
  for (char16_t c : in) {
    if (c != u'\t') {
      out += c;
      continue;
    }
    int w = TextWidthWide(hdc, out);
    // Goes to the next stop strictly after the text so far: with a 56-pixel tab, text 60 wide goes
    // on to 112, and text exactly 56 wide does too. Blanks are then added, at least one, until the
    // width is within half a blank of the stop.
    int nNext = (w / nTab + 1) * nTab;
    do out += u' ';
    while (TextWidthWide(hdc, out) + nBlank / 2 < nNext);
  }
  return out;
}

// Cuts a text to a width with "..." at its end (or, for a path, in its middle).
std::u16string Ellipsize(HDC hdc, const std::u16string &text, int nWidth, UINT uFormat) {
  // Text that fits comes back unchanged, and the caller compares the result with its input to
  // learn whether anything was cut.
  if (TextWidthWide(hdc, text) <= nWidth) return text;
  const std::u16string dots = u"...";
  if (uFormat & DT_PATH_ELLIPSIS) {
    // The tail starts at the last slash and is kept whole while the head loses characters from its
    // right: "C:\docs\file.txt" tries "C:\docs...\file.txt", then "C:\doc...\file.txt", and so on.
    // If no head fits, the dots and the tail are returned even when they are too wide.
    size_t nSlash = text.find_last_of(u"\\/");
    std::u16string tail = nSlash == std::u16string::npos ? text : text.substr(nSlash);
    for (size_t n = nSlash == std::u16string::npos ? 0 : nSlash; n > 0; --n) {
      std::u16string s = text.substr(0, n) + dots + tail;
      if (TextWidthWide(hdc, s) <= nWidth) return s;
    }
    return dots + tail;
  }
  std::u16string s = text;
  if (uFormat & DT_WORD_ELLIPSIS) {
    while (!s.empty() && TextWidthWide(hdc, s + dots) > nWidth) {
      size_t nSpace = s.find_last_of(u' ');
      // Cuts back to the last blank, dropping the blank too: "one two three" becomes "one two",
      // then "one". Without a usable blank it drops a single character instead, so each turn
      // shortens the text and the loop ends.
      s = nSpace == std::u16string::npos || nSpace == 0 ? s.substr(0, s.size() - 1) : s.substr(0, nSpace);
    }
    return s + dots;
  }
  while (!s.empty() && TextWidthWide(hdc, s + dots) > nWidth) s.pop_back();
  // When not even one character fits beside the dots, the dots are returned alone, possibly wider
  // than nWidth.
  return s + dots;
}

// Breaks a paragraph into lines of at most nWidth.
void WrapParagraph(HDC hdc, const std::u16string &para, int nWidth, bool bBreakWords, std::vector<std::u16string> &out) {
  // Entry n is the width of the first n characters, so the width of a stretch is one subtraction
  // and the text need not be measured again for each candidate break.
  std::vector<int> widths = gdi::PrefixWidthsDC(hdc, para);
  // The width of para[a, b) without the blanks it ends with.
  auto width = [&](size_t a, size_t b) {
    while (b > a && para[b - 1] == u' ') --b;
    return widths[b] - widths[a];
  };
  size_t nStart = 0;
  // Each turn takes one line off the front. All branches below leave nEnd beyond nStart, which is
  // what makes the loop end.
  while (nStart < para.size()) {
    size_t nLast = std::u16string::npos;  // the last place the line may end
    size_t i = nStart;
    size_t nFit = nStart;
    // Scans until the text no longer fits, noting break places on the way. With 10 pixels per
    // character and a width of 70, "aaa bbb ccc" fails at the first "c" (90 pixels); the last
    // break noted is 8, giving "aaa bbb" and then "ccc". The first character is accepted even when
    // it alone is too wide.
    for (; i < para.size(); ++i) {
      // Trailing blanks do not count against the width.
      if (width(nStart, i + 1) > nWidth && i > nStart) break;
      nFit = i + 1;
      if (para[i] == u' ' || (i + 1 < para.size() && IsEastAsianBreak(para[i], para[i + 1]))) nLast = i + 1;
    }
    size_t nEnd;
    // The rest of the paragraph fits, so it is the last line and no break place is needed.
    if (i >= para.size()) {
      nEnd = para.size();
    } else if (nLast != std::u16string::npos && nLast > nStart) {
      nEnd = nLast;
    } else if (bBreakWords) {
      nEnd = std::max(nFit, nStart + 1);
    } else {
      // A word wider than the line stays whole.
      nEnd = para.find(u' ', nStart);
      if (nEnd == std::u16string::npos) nEnd = para.size();
      else ++nEnd;
    }
    std::u16string line = para.substr(nStart, nEnd - nStart);
    while (!line.empty() && line.back() == u' ') line.pop_back();
    out.push_back(line);
    // Further blanks at the break are skipped, otherwise the next line would look indented.
    nStart = nEnd;
    while (nStart < para.size() && para[nStart] == u' ' && nEnd != para.size()) ++nStart;
  }
  // An empty paragraph still gives one empty line, so blank lines in the text keep their height.
  if (para.empty()) out.push_back(std::u16string());
}

}  // namespace

// Win32 lets callers pass a system colour index plus 1 in place of a brush handle. COLOR_WINDOW is
// 5, so the value 6 becomes the brush of colour 5. The 1 is added so that colour 0 differs from a
// null handle; null and larger values pass through unchanged.
HBRUSH ResolveBrush(HBRUSH hbr) {
  uintptr_t n = (uintptr_t)hbr;
  if (n > 0 && n <= COLOR_GRADIENTINACTIVECAPTION + 1) return GetSysColorBrush(int(n - 1));
  return hbr;
}

void FillSolid(HDC hdc, const RECT &rc, COLORREF cr) {
  // Callers count on this: edges and underlines may shrink to nothing, and an empty or inverted
  // rectangle must draw nothing.
  if (rc.right <= rc.left || rc.bottom <= rc.top) return;
  // The lock is held from the lookup to the end of the fill, because p is used throughout.
  gdi::Guard lock(gdi::Lock());
  gdi::DC *p = gdi::FindDC(hdc);
  if (!p || !p->pTarget) return;
  // Both corners are mapped to device pixels before the clip is applied, so rc is in the DC's
  // logical coordinates.
  POINT a = gdi::ToDevice(*p, rc.left, rc.top), z = gdi::ToDevice(*p, rc.right, rc.bottom);
  cairo_rectangle_int_t r{int(a.x), int(a.y), int(z.x - a.x), int(z.y - a.y)};
  cairo_region_t *pArea = gdi::EffectiveClip(*p);
  cairo_region_intersect_rectangle(pArea, &r);
  // The raster operation is passed explicitly as a plain copy, so the colour replaces what is
  // underneath.
  gdi::FillWithRop2(*p, pArea, nullptr, cr, R2_COPYPEN);
  cairo_region_destroy(pArea);
}

int LineHeight(HDC hdc) { return gdi::CellHeightDC(hdc); }

int TextWidthWide(HDC hdc, const std::u16string &text) { return gdi::TextWidthDC(hdc, text); }

void TextOutWide(HDC hdc, int x, int y, const std::u16string &text) { gdi::TextOutWide(hdc, x, y, 0, nullptr, text, nullptr); }

// Works in stages: split into paragraphs, strip prefixes, expand tabs, wrap, apply the ellipsis,
// then either measure or draw. The text is measured in the DC's current font, so the font has to
// be selected before the call. A null rectangle returns 0.
int DrawTextWide(HDC hdc, std::u16string text, RECT *prc, UINT uFormat) {
  if (!prc) return 0;
  TEXTMETRICA tm;
  GetTextMetricsA(hdc, &tm);
  int nLine = tm.tmHeight + ((uFormat & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
  int nWidth = prc->right - prc->left;
  // With DT_TABSTOP, bits 8 to 15 hold the tab length and not flags. They are cleared before the
  // tests below: a tab length of 4 is 0x400, which would otherwise read as DT_CALCRECT and turn
  // drawing into measuring.
  int nTabChars = (uFormat & DT_TABSTOP) ? int((uFormat >> 8) & 0xFF) : 8;
  if (uFormat & DT_TABSTOP) uFormat &= ~0xFF00u;
  bool bSingle = (uFormat & DT_SINGLELINE) != 0;
  bool bPrefix = !(uFormat & DT_NOPREFIX);

  // Paragraphs, then lines.
  std::vector<std::u16string> paras;
  if (bSingle) {
    // Line breaks are not looked for in single-line mode; they stay in the text as ordinary
    // characters.
    paras.push_back(text);
  } else {
    size_t nStart = 0;
    // The loop runs one past the end so that the last paragraph is stored without a terminator.
    // "a\r\nb" gives "a" and "b", since CR LF counts as one break; text ending in a line feed
    // gives a final empty paragraph.
    for (size_t i = 0; i <= text.size(); ++i) {
      if (i == text.size() || text[i] == u'\r' || text[i] == u'\n') {
        paras.push_back(text.substr(nStart, i - nStart));
        if (i < text.size() && text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        nStart = i + 1;
      }
    }
  }
  std::vector<TextLine> lines;
  for (std::u16string &para : paras) {
    int nUnderline = -1;
    // Prefixes go before anything is measured, so the "&" characters take no part in line widths
    // or break places.
    std::u16string clean = bPrefix ? StripPrefix(para, &nUnderline) : para;
    if (uFormat & DT_EXPANDTABS) clean = ExpandTabs(hdc, clean, nTabChars);
    std::vector<std::u16string> wrapped;
    if ((uFormat & DT_WORDBREAK) && !bSingle) WrapParagraph(hdc, clean, nWidth, (uFormat & DT_EDITCONTROL) != 0, wrapped);
    else wrapped.push_back(clean);
    int nOffset = 0;
    for (std::u16string &w : wrapped) {
      TextLine line;
      line.text = w;
      if (nUnderline >= nOffset && nUnderline < nOffset + int(w.size())) line.nPrefix = nUnderline - nOffset;
      nOffset += int(w.size()) + 1;
      lines.push_back(line);
    }
  }
  if (uFormat & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) {
    // The last line that fits the rectangle (or the only one) gets the ellipsis.  Measuring
    // (DT_CALCRECT) gives the height of every line, as the rectangle's height is what it asks.
    size_t nVisible = bSingle ? 1 : std::max<size_t>(1, size_t(std::max(1, (prc->bottom - prc->top) / std::max(1, nLine))));
    if ((uFormat & DT_WORDBREAK) && !(uFormat & DT_CALCRECT) && lines.size() > nVisible) {
      std::u16string rest;
      for (size_t i = nVisible - 1; i < lines.size(); ++i) rest += (rest.empty() ? u"" : u" ") + lines[i].text;
      lines.resize(nVisible);
      lines.back().text = rest;
    }
    for (TextLine &l : lines) {
      std::u16string cut = Ellipsize(hdc, l.text, nWidth, uFormat);
      // After a cut the index could point at the dots or past the end, so the underline is given
      // up.
      if (cut != l.text) l.nPrefix = -1;
      l.text = cut;
    }
  }
  int nMaxWidth = 0;
  for (const TextLine &l : lines) nMaxWidth = std::max(nMaxWidth, TextWidthWide(hdc, l.text));
  int nHeight = int(lines.size()) * nLine;
  if (uFormat & DT_CALCRECT) {
    if (bSingle || !(uFormat & DT_WORDBREAK)) {
      prc->right = prc->left + nMaxWidth;
    } else {
      prc->right = prc->left + std::max(nMaxWidth, 0);
    }
    // Measuring changes only the right and bottom edges, and returns before the DC's state is
    // touched or anything is drawn.
    prc->bottom = prc->top + nHeight;
    return nHeight;
  }
  int y = prc->top;
  // Centres one line: in a rectangle 30 high, a line of 16 starts 7 below the top. A line taller
  // than the rectangle starts above the top, and clipping cuts it unless DT_NOCLIP is set.
  if (bSingle && (uFormat & DT_VCENTER)) y = prc->top + (prc->bottom - prc->top - nLine) / 2;
  else if (bSingle && (uFormat & DT_BOTTOM)) y = prc->bottom - nLine;
  // For centred or bottom-aligned text the result is the distance from the rectangle's top to the
  // text's bottom, 7 + 16 = 23 in a rectangle 30 high with a line of 16. Otherwise it is the
  // height of the lines.
  int nReturn = bSingle && (uFormat & (DT_VCENTER | DT_BOTTOM)) ? y - prc->top + nLine : nHeight;
  // Saves the state so that the narrower clip and the text alignment set below end with this call.
  int nSaved = SaveDC(hdc);
  if (!(uFormat & DT_NOCLIP)) IntersectClipRect(hdc, prc->left, prc->top, prc->right, prc->bottom);
  // The positions below are top left corners, so an alignment chosen by the caller must not apply
  // while the lines are drawn.
  SetTextAlign(hdc, TA_LEFT | TA_TOP);
  for (const TextLine &l : lines) {
    int w = TextWidthWide(hdc, l.text);
    int x = prc->left;
    if (uFormat & DT_CENTER) x = prc->left + (nWidth - w) / 2;
    else if (uFormat & DT_RIGHT) x = prc->right - w;
    if (!(uFormat & DT_PREFIXONLY)) gdi::TextOutWide(hdc, x, y, 0, nullptr, l.text, nullptr);
    if (l.nPrefix >= 0 && !(uFormat & DT_HIDEPREFIX)) {
      // Measures the text up to the character and then through it, instead of the character alone,
      // so the underline sits where the text layout puts the character.
      int x0 = x + TextWidthWide(hdc, l.text.substr(0, size_t(l.nPrefix)));
      int x1 = x + TextWidthWide(hdc, l.text.substr(0, size_t(l.nPrefix) + 1));
      // tmAscent is the distance from the top of the line to the baseline; the underline is one
      // unit high and leaves one unit free below the baseline.
      RECT u{x0, y + tm.tmAscent + 1, x1, y + tm.tmAscent + 2};
      FillSolid(hdc, u, GetTextColor(hdc));
    }
    y += nLine;
  }
  RestoreDC(hdc, nSaved);
  return nReturn;
}

// Places the shape around the centre of rc. The close cross and the arrows grow with rc, while the
// check, radio, minimize and maximize marks have a fixed size and may reach outside a small
// rectangle.
void DrawGlyph(HDC hdc, const RECT &rc, Glyph glyph, COLORREF cr) {
  int cx = (rc.left + rc.right) / 2, cy = (rc.top + rc.bottom) / 2;
  switch (glyph) {
    case Glyph::Check: {
      // A 7 by 7 check mark, 3 pixels thick.
      int x = cx - 3, y = cy - 3;
      static const POINT kPoints[] = {{0, 2}, {0, 3}, {0, 4}, {1, 3}, {1, 4}, {1, 5}, {2, 4}, {2, 5}, {2, 6},
                                      {3, 3}, {3, 4}, {3, 5}, {4, 2}, {4, 3}, {4, 4}, {5, 1}, {5, 2}, {5, 3},
                                      {6, 0}, {6, 1}, {6, 2}};
      for (const POINT &p : kPoints) Line(hdc, x + p.x, y + p.y, x + p.x, y + p.y, cr);
      break;
    }
    case Glyph::Radio: {
      RECT r{cx - 2, cy - 1, cx + 2, cy + 3};
      FillSolid(hdc, {r.left + 1, r.top - 1, r.right - 1, r.bottom + 1}, cr);
      FillSolid(hdc, {r.left, r.top, r.right, r.bottom - 1}, cr);
      break;
    }
    case Glyph::Close: {
      // For a 16 by 14 rectangle n is 5 and i runs from -3 to 2, giving two strokes of six rows,
      // each row 2 pixels wide. The extra -1 in the rising stroke makes it cover the same rows as
      // the falling one, cy - 3 to cy + 2.
      int n = std::max(3, std::min(rc.right - rc.left, rc.bottom - rc.top) / 2 - 2);
      for (int i = -n / 2 - 1; i <= n / 2; ++i) {
        Line(hdc, cx + i, cy + i, cx + i + 1, cy + i, cr);
        Line(hdc, cx + i, cy - i - 1, cx + i + 1, cy - i - 1, cr);
      }
      break;
    }
    case Glyph::Minimize: FillSolid(hdc, {cx - 3, cy + 2, cx + 3, cy + 4}, cr); break;
    case Glyph::Maximize: {
      RECT r{cx - 4, cy - 4, cx + 5, cy + 4};
      FillSolid(hdc, {r.left, r.top, r.right, r.top + 2}, cr);
      Line(hdc, r.left, r.top, r.left, r.bottom - 1, cr);
      Line(hdc, r.right - 1, r.top, r.right - 1, r.bottom - 1, cr);
      Line(hdc, r.left, r.bottom - 1, r.right - 1, r.bottom - 1, cr);
      break;
    }
    // Moving only the left and top edges by 2 shifts the centre by 1, so the maximize box is drawn
    // one pixel further right and down.
    case Glyph::Restore: DrawGlyph(hdc, {rc.left + 2, rc.top + 2, rc.right, rc.bottom}, Glyph::Maximize, cr); break;
    case Glyph::Help: {
      RECT r = rc;
      SetBkMode(hdc, TRANSPARENT);
      COLORREF old = SetTextColor(hdc, cr);
      DrawTextWide(hdc, u"?", &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      SetTextColor(hdc, old);
      break;
    }
    case Glyph::ArrowUp: case Glyph::ArrowDown: case Glyph::ArrowLeft: case Glyph::ArrowRight: {
      // n is both the number of rows (or columns) and the size of the arrow: a 16 by 16 rectangle
      // gives 4, so a down arrow has rows 7, 5, 3 and 1 pixels wide.
      int n = std::max(2, std::min(rc.right - rc.left, rc.bottom - rc.top) / 4);
      for (int i = 0; i < n; ++i) {
        switch (glyph) {
          case Glyph::ArrowDown: Line(hdc, cx - (n - 1 - i), cy - n / 2 + i, cx + (n - 1 - i), cy - n / 2 + i, cr); break;
          case Glyph::ArrowUp: Line(hdc, cx - i, cy - n / 2 + i, cx + i, cy - n / 2 + i, cr); break;
          case Glyph::ArrowRight: Line(hdc, cx - n / 2 + i, cy - (n - 1 - i), cx - n / 2 + i, cy + (n - 1 - i), cr); break;
          default: Line(hdc, cx - n / 2 + i, cy - i, cx - n / 2 + i, cy + i, cr); break;
        }
      }
      break;
    }
  }
}

// Covers the CJK symbols, kana and ideographs, the compatibility ideographs, and the full-width
// and half-width forms. Hangul syllables lie outside these ranges, so Korean text wraps at blanks.
bool IsEastAsian(char16_t c) {
  return (c >= 0x3000 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

// One East Asian side is enough: a line may end between a Latin letter and a kana. The two lists
// then veto single cases, such as a break before U+3002 or after U+300C.
bool IsEastAsianBreak(char16_t cBefore, char16_t cAfter) {
  if (!IsEastAsian(cBefore) && !IsEastAsian(cAfter)) return false;
  // Closing marks, small kana and the prolonged sound mark never start a line; opening
  // brackets never end one.
  static const char16_t kNoStart[] = u"\u3001\u3002\uFF0C\uFF0E\u30FB\uFF1A\uFF1B\uFF1F\uFF01\u30FC\uFF09"
                                     u"\u300D\u300F\u3011\u3015\uFF3D\uFF5D\u3041\u3043\u3045\u3047\u3049"
                                     u"\u3063\u3083\u3085\u3087\u30A1\u30A3\u30A5\u30A7\u30A9\u30C3\u30E3"
                                     u"\u30E5\u30E7\u309B\u309C\u309D\u309E\u30FD\u30FE\u3005)]},.?!:;";
  static const char16_t kNoEnd[] = u"\uFF08\u300C\u300E\u3010\u3014\uFF3B\uFF5B([{";
  // The two lists are tested against opposite sides: the first against the character that would
  // start the new line, the second against the one that would end the old line.
  for (const char16_t *p = kNoStart; *p; ++p)
    if (*p == cAfter) return false;
  for (const char16_t *p = kNoEnd; *p; ++p)
    if (*p == cBefore) return false;
  return true;
}

}  // namespace w32::ws

using namespace w32;
using namespace w32::ws;

// Accepts a brush handle or a system colour index plus 1. Returns 0 for a null rectangle or when
// the DC or the brush is not found.
W32API_FN int WINAPI FillRect(HDC hDC, const RECT *lprc, HBRUSH hbr) {
  if (!lprc) return 0;
  hbr = ResolveBrush(hbr);
  gdi::Guard lock(gdi::Lock());
  gdi::DC *p = gdi::FindDC(hDC);
  gdi::Brush *brush = gdi::FindAs<gdi::Brush>(hbr, OBJ_BRUSH);
  if (!p || !brush) return 0;
  // Recorded before the test for an empty rectangle, so a call that paints nothing still shows up
  // in the record.
  if (gdi::Recording())
    gdi::Record(*p, "fillrect rect=" + std::to_string(lprc->left) + "," + std::to_string(lprc->top) + "," +
                        std::to_string(lprc->right) + "," + std::to_string(lprc->bottom) +
                        " brush=" + gdi::RecordColor(gdi::Resolve(*p, brush->cr)));
  // An empty rectangle or a DC without a target counts as success, unlike an unknown handle.
  if (lprc->right <= lprc->left || lprc->bottom <= lprc->top || !p->pTarget) return 1;
  POINT a = gdi::ToDevice(*p, lprc->left, lprc->top), z = gdi::ToDevice(*p, lprc->right, lprc->bottom);
  cairo_rectangle_int_t r{int(a.x), int(a.y), int(z.x - a.x), int(z.y - a.y)};
  cairo_region_t *pArea = gdi::EffectiveClip(*p);
  cairo_region_intersect_rectangle(pArea, &r);
  gdi::FillWithRop2(*p, pArea, brush, 0, R2_COPYPEN);
  cairo_region_destroy(pArea);
  return 1;
}

W32API_FN int WINAPI FrameRect(HDC hDC, const RECT *lprc, HBRUSH hbr) {
  if (!lprc || lprc->right <= lprc->left || lprc->bottom <= lprc->top) return 0;
  const RECT &r = *lprc;
  // Four strips one logical unit thick, all inside the rectangle. The corners are painted twice,
  // which does no harm because FillRect copies the brush. While recording, each strip appears as a
  // fillrect of its own.
  const RECT sides[] = {{r.left, r.top, r.right, r.top + 1},
                        {r.left, r.bottom - 1, r.right, r.bottom},
                        {r.left, r.top, r.left + 1, r.bottom},
                        {r.right - 1, r.top, r.right, r.bottom}};
  for (const RECT &side : sides) FillRect(hDC, &side, hbr);
  return 1;
}

W32API_FN BOOL WINAPI InvertRect(HDC hDC, const RECT *lprc) {
  if (!lprc) return FALSE;
  gdi::Guard lock(gdi::Lock());
  gdi::DC *p = gdi::FindDC(hDC);
  if (!p || !p->pTarget) return FALSE;
  POINT a = gdi::ToDevice(*p, lprc->left, lprc->top), z = gdi::ToDevice(*p, lprc->right, lprc->bottom);
  cairo_rectangle_int_t r{int(a.x), int(a.y), int(z.x - a.x), int(z.y - a.y)};
  cairo_region_t *pArea = gdi::EffectiveClip(*p);
  cairo_region_intersect_rectangle(pArea, &r);
  // R2_NOT inverts the pixels already there, so a second call with the same rectangle and clip
  // restores them.
  gdi::FillWithRop2(*p, pArea, nullptr, 0, R2_NOT);
  cairo_region_destroy(pArea);
  return TRUE;
}

W32API_FN BOOL WINAPI DrawFocusRect(HDC hDC, const RECT *lprc) {
  if (!lprc) return FALSE;
  gdi::Guard lock(gdi::Lock());
  gdi::DC *p = gdi::FindDC(hDC);
  if (!p || !p->pTarget) return FALSE;
  // Every other pixel of the frame, inverted (a second call takes it away again).
  POINT a = gdi::ToDevice(*p, lprc->left, lprc->top), z = gdi::ToDevice(*p, lprc->right, lprc->bottom);
  cairo_region_t *pDots = cairo_region_create();
  auto dot = [&](int x, int y) {
    // Keeps pixels whose device coordinates add up to an even number: (10, 10) and (12, 10) but
    // not (11, 10). The pattern depends on the position on the device alone, so a repeated call
    // hits the same pixels.
    if (((x + y) & 1) != 0) return;
    cairo_rectangle_int_t r{x, y, 1, 1};
    cairo_region_union_rectangle(pDots, &r);
  };
  // The dots are gathered in a region before inverting. In a frame one pixel high the top and
  // bottom rows are the same, and inverting them one after the other would cancel out; the region
  // counts each pixel once.
  for (int x = a.x; x < z.x; ++x) {
    dot(x, a.y);
    dot(x, z.y - 1);
  }
  for (int y = a.y + 1; y < z.y - 1; ++y) {
    dot(a.x, y);
    dot(z.x - 1, y);
  }
  cairo_region_t *pClip = gdi::EffectiveClip(*p);
  cairo_region_intersect(pDots, pClip);
  cairo_region_destroy(pClip);
  gdi::FillWithRop2(*p, pDots, nullptr, 0, R2_NOT);
  cairo_region_destroy(pDots);
  return TRUE;
}

W32API_FN BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags) {
  if (!qrc) return FALSE;
  RECT r = *qrc;
  if (gdi::Recording()) {
    gdi::Guard lock(gdi::Lock());
    if (gdi::DC *p = gdi::FindDC(hdc))
      gdi::Record(*p, "edge rect=" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                          std::to_string(r.right) + "," + std::to_string(r.bottom) + " edge=" + std::to_string(edge) +
                          " flags=" + std::to_string(grfFlags));
  }
  // Colours of the outer and inner edge: top-left, bottom-right.
  COLORREF outerTL, outerBR, innerTL, innerBR;
  bool bSoft = (grfFlags & BF_SOFT) != 0;
  // Without the raised bit the sunken colours are prepared; whether the ring is drawn at all is
  // decided later by bOuter and bInner.
  if (edge & BDR_RAISEDOUTER) {
    outerTL = bSoft ? Sys(COLOR_BTNHIGHLIGHT) : Sys(COLOR_3DLIGHT);
    outerBR = Sys(COLOR_3DDKSHADOW);
  } else {
    outerTL = bSoft ? Sys(COLOR_3DDKSHADOW) : Sys(COLOR_BTNSHADOW);
    outerBR = Sys(COLOR_BTNHIGHLIGHT);
  }
  if (edge & BDR_RAISEDINNER) {
    innerTL = bSoft ? Sys(COLOR_3DLIGHT) : Sys(COLOR_BTNHIGHLIGHT);
    innerBR = Sys(COLOR_BTNSHADOW);
  } else {
    innerTL = bSoft ? Sys(COLOR_BTNSHADOW) : Sys(COLOR_3DDKSHADOW);
    innerBR = Sys(COLOR_3DLIGHT);
  }
  if (grfFlags & BF_MONO) outerTL = outerBR = innerTL = innerBR = Sys(COLOR_WINDOWFRAME);
  // Tested after BF_MONO, so the flat colour wins when both flags are given.
  if (grfFlags & BF_FLAT) outerTL = outerBR = innerTL = innerBR = Sys(COLOR_BTNSHADOW);
  bool bOuter = (edge & BDR_OUTER) != 0, bInner = (edge & BDR_INNER) != 0;
  // Draws the chosen sides and then shrinks r by those sides only, so the next ring or the middle
  // fill starts just inside. Bottom and right are drawn last and therefore own the corner pixels
  // they share with top and left.
  auto ring = [&](COLORREF tl, COLORREF br) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    if (grfFlags & BF_TOP) FillSolid(hdc, {r.left, r.top, r.right, r.top + 1}, tl);
    if (grfFlags & BF_LEFT) FillSolid(hdc, {r.left, r.top, r.left + 1, r.bottom}, tl);
    if (grfFlags & BF_BOTTOM) FillSolid(hdc, {r.left, r.bottom - 1, r.right, r.bottom}, br);
    if (grfFlags & BF_RIGHT) FillSolid(hdc, {r.right - 1, r.top, r.right, r.bottom}, br);
    if (grfFlags & BF_LEFT) ++r.left;
    if (grfFlags & BF_TOP) ++r.top;
    if (grfFlags & BF_RIGHT) --r.right;
    if (grfFlags & BF_BOTTOM) --r.bottom;
  };
  if (!(grfFlags & BF_DIAGONAL)) {
    if (bOuter) ring(outerTL, outerBR);
    // Flat and mono edges have one ring, so BF_ADJUST then takes off one unit per side instead of
    // two.
    if (bInner && !(grfFlags & (BF_FLAT | BF_MONO))) ring(innerTL, innerBR);
    if (grfFlags & BF_MIDDLE) FillSolid(hdc, r, Sys(COLOR_BTNFACE));
  }
  // Hands back the area inside the edges: (0, 0, 20, 20) with EDGE_SUNKEN and BF_RECT becomes (2,
  // 2, 18, 18).
  if (grfFlags & BF_ADJUST) *qrc = r;
  return TRUE;
}

W32API_FN BOOL WINAPI DrawFrameControl(HDC hdc, LPRECT lprc, UINT uType, UINT uState) {
  if (!lprc) return FALSE;
  RECT r = *lprc;
  bool bPushed = (uState & DFCS_PUSHED) != 0, bInactive = (uState & DFCS_INACTIVE) != 0;
  COLORREF crGlyph = bInactive ? Sys(COLOR_GRAYTEXT) : Sys(COLOR_BTNTEXT);
  switch (uType) {
    case DFC_BUTTON: {
      // The low byte says which control to draw; the state flags such as pushed, inactive and
      // checked lie above it.
      UINT kind = uState & 0xFF;
      if (kind == DFCS_BUTTONPUSH) {
        DrawEdge(hdc, &r, bPushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_SOFT);
        return TRUE;
      }
      // The mark is a square of at most 13, at the left edge and centred vertically: in a
      // rectangle 21 high it starts 4 below the top.
      int n = std::min(std::min(r.right - r.left, r.bottom - r.top), 13);
      RECT box{r.left, r.top + (r.bottom - r.top - n) / 2, r.left + n, r.top + (r.bottom - r.top - n) / 2 + n};
      COLORREF crInside = (bPushed || bInactive) ? Sys(COLOR_BTNFACE) : Sys(COLOR_WINDOW);
      if (kind & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE)) {
        // A circle of 12 pixels: shadow above, light below, filled with the window colour.
        int x = box.left, y = box.top;
        static const char *kRows[] = {"....SSSS....", "..SSDDDDSS..", ".SDDWWWWDDH.", ".SDWWWWWWLH.",
                                      "SDWWWWWWWWLH", "SDWWWWWWWWLH", "SDWWWWWWWWLH", "SDWWWWWWWWLH",
                                      ".SDWWWWWWLH.", ".SLLWWWWLLH.", "..HHLLLLHH..", "....HHHH...."};
        for (int j = 0; j < 12; ++j)
          for (int i = 0; i < 12; ++i) {
            // S is the shadow, D the dark shadow, W the inside, L the light and H the highlight
            // colour. A dot maps to CLR_INVALID and is skipped, so the background stays visible
            // around the circle.
            char c = kRows[j][i];
            COLORREF cr = c == 'S' ? Sys(COLOR_BTNSHADOW) : c == 'D' ? Sys(COLOR_3DDKSHADOW)
                          : c == 'W' ? crInside : c == 'L' ? Sys(COLOR_3DLIGHT) : c == 'H' ? Sys(COLOR_BTNHIGHLIGHT)
                                                                                            : CLR_INVALID;
            if (cr != CLR_INVALID) FillSolid(hdc, {x + i, y + j, x + i + 1, y + j + 1}, cr);
          }
        if (uState & DFCS_CHECKED) DrawGlyph(hdc, {x, y, x + 12, y + 12}, Glyph::Radio, crGlyph);
      } else {
        RECT b = box;
        // The edge takes 2 from each side, so a box of 13 leaves 9 by 9 inside, enough for the 7
        // by 7 check with a margin of one pixel.
        DrawEdge(hdc, &b, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        // A checked three-state box stands for the undetermined state: its inside and its check
        // mark are drawn in greyer colours than those of an ordinary checked box.
        FillSolid(hdc, b, (uState & DFCS_BUTTON3STATE) && (uState & DFCS_CHECKED) ? Sys(COLOR_3DLIGHT) : crInside);
        if (uState & DFCS_CHECKED)
          DrawGlyph(hdc, b, Glyph::Check, (uState & DFCS_BUTTON3STATE) ? Sys(COLOR_BTNSHADOW) : crGlyph);
      }
      return TRUE;
    }
    case DFC_CAPTION: case DFC_SCROLL: {
      DrawEdge(hdc, &r, bPushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE | ((uState & DFCS_FLAT) ? BF_FLAT : 0));
      Glyph g = Glyph::Close;
      UINT kind = uState & 0xFF;
      if (uType == DFC_CAPTION) {
        g = kind == DFCS_CAPTIONMIN ? Glyph::Minimize : kind == DFCS_CAPTIONMAX ? Glyph::Maximize
            : kind == DFCS_CAPTIONRESTORE ? Glyph::Restore : kind == DFCS_CAPTIONHELP ? Glyph::Help : Glyph::Close;
      } else {
        // Kinds not named here, among them the combo box button, get the down arrow; in a caption
        // the fallback is the close cross.
        g = kind == DFCS_SCROLLUP ? Glyph::ArrowUp : kind == DFCS_SCROLLLEFT ? Glyph::ArrowLeft
            : kind == DFCS_SCROLLRIGHT ? Glyph::ArrowRight : Glyph::ArrowDown;
      }
      // Moved after the edge is drawn, so just the glyph shifts when the button is pressed.
      if (bPushed) OffsetRect(&r, 1, 1);
      // The highlight copy goes first, one pixel down and right, and the grey glyph is drawn over
      // it, which gives the engraved look of a disabled button.
      if (bInactive) DrawGlyph(hdc, {r.left + 1, r.top + 1, r.right + 1, r.bottom + 1}, g, Sys(COLOR_BTNHIGHLIGHT));
      DrawGlyph(hdc, r, g, crGlyph);
      return TRUE;
    }
    case DFC_MENU: {
      UINT kind = uState & 0xFF;
      // Draws the mark alone, without a background; kinds other than arrow and bullet get the
      // check mark.
      DrawGlyph(hdc, r, kind == DFCS_MENUARROW ? Glyph::ArrowRight : kind == DFCS_MENUBULLET ? Glyph::Radio : Glyph::Check,
                Sys(COLOR_MENUTEXT));
      return TRUE;
    }
    default: return FALSE;
  }
}

W32API_FN int WINAPI DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format) {
  if (!lpchText || !lprc) return 0;
  // A negative count means the text ends at its zero byte.
  if (cchText < 0) cchText = int(strlen(lpchText));
  return DrawTextWide(hdc, gdi::TextToWideDC(hdc, lpchText, cchText), lprc, format);
}

W32API_FN int WINAPI DrawTextExA(HDC hdc, LPSTR lpchText, int cchText, LPRECT lprc, UINT format, LPDRAWTEXTPARAMS lpdtp) {
  if (!lprc) return 0;
  // Works on a copy reduced by the margins, so the caller's rectangle stays unchanged unless the
  // call measures.
  RECT r = *lprc;
  if (lpdtp) {
    r.left += lpdtp->iLeftMargin;
    r.right -= lpdtp->iRightMargin;
    if (lpdtp->iTabLength) format |= DT_TABSTOP | (UINT(lpdtp->iTabLength & 0xFF) << 8);
  }
  int n = DrawTextA(hdc, lpchText, cchText, &r, format);
  if (format & DT_CALCRECT) {
    // Adds the right margin back to the measured edge: from left 10 with margins of 5 and text 100
    // wide, the result is 10 + 5 + 100 + 5 = 120.
    lprc->right = r.right + (lpdtp ? lpdtp->iRightMargin : 0);
    lprc->bottom = r.bottom;
  }
  if (lpdtp) lpdtp->uiLengthDrawn = UINT(cchText < 0 && lpchText ? strlen(lpchText) : size_t(std::max(cchText, 0)));
  return n;
}

W32API_FN LONG WINAPI TabbedTextOutA(HDC hdc, int x, int y, LPCSTR lpString, int chCount, int nTabPositions,
                                     const INT *lpnTabStopPositions, int nTabOrigin) {
  if (!lpString) return 0;
  if (chCount < 0) chCount = int(strlen(lpString));
  std::u16string text = gdi::TextToWideDC(hdc, lpString, chCount);
  int nTab = nTabPositions > 0 && lpnTabStopPositions ? lpnTabStopPositions[0] : 8 * TextWidthWide(hdc, u"x");
  int xi = x;
  size_t nStart = 0;
  // Runs one past the end so that the piece after the last tab is drawn too; empty pieces between
  // neighbouring tabs add no width.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != u'\t') continue;
    std::u16string part = text.substr(nStart, i - nStart);
    TextOutWide(hdc, xi, y, part);
    xi += TextWidthWide(hdc, part);
    // Stops are counted from nTabOrigin and not from x. With origin 0 and a spacing of 56, text
    // ending at 60 goes on at 112. The lower limit of 1 prevents a division by zero.
    if (i < text.size()) xi = nTabOrigin + ((xi - nTabOrigin) / std::max(1, nTab) + 1) * std::max(1, nTab);
    nStart = i + 1;
  }
  // The width is in the low word and the line height in the high word.
  return MAKELONG(xi - x, LineHeight(hdc));
}

W32API_FN DWORD WINAPI GetTabbedTextExtentA(HDC hdc, LPCSTR lpString, int chCount, int nTabPositions,
                                            const INT *lpnTabStopPositions) {
  if (!lpString) return 0;
  if (chCount < 0) chCount = int(strlen(lpString));
  std::u16string text = gdi::TextToWideDC(hdc, lpString, chCount);
  int nTab = nTabPositions > 0 && lpnTabStopPositions ? lpnTabStopPositions[0] : 8 * TextWidthWide(hdc, u"x");
  int w = 0;
  size_t nStart = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != u'\t') continue;
    w += TextWidthWide(hdc, text.substr(nStart, i - nStart));
    // Stops are counted from the start of the text, so the width agrees with TabbedTextOutA when
    // its tab origin equals x.
    if (i < text.size()) w = (w / std::max(1, nTab) + 1) * std::max(1, nTab);
    nStart = i + 1;
  }
  return MAKELONG(w, LineHeight(hdc));
}

W32API_FN BOOL WINAPI GrayStringA(HDC hDC, HBRUSH hBrush, GRAYSTRINGPROC lpOutputFunc, LPARAM lpData, int nCount,
                                  int X, int Y, int nWidth, int nHeight) {
  // The grey is set on the DC before either path runs, so an output callback that draws with the
  // current text colour comes out grey as well. The old colour is put back afterwards.
  COLORREF old = SetTextColor(hDC, GetSysColor(COLOR_GRAYTEXT));
  BOOL b = TRUE;
  if (lpOutputFunc) {
    b = lpOutputFunc(hDC, lpData, nCount);
  } else {
    const char *psz = reinterpret_cast<const char *>(lpData);
    // A count of 0 means the text is zero-terminated.
    b = TextOutA(hDC, X, Y, psz, nCount ? nCount : int(strlen(psz)));
  }
  SetTextColor(hDC, old);
  return b;
}

W32API_FN BOOL WINAPI DrawStateA(HDC hdc, HBRUSH hbrFore, DRAWSTATEPROC qfnCallBack, LPARAM lData, WPARAM wData, int x,
                                 int y, int cx, int cy, UINT uFlags) {
  UINT kind = uFlags & 0xF;
  bool bDisabled = (uFlags & DSS_DISABLED) != 0;
  // Draws the item once, shifted by dx and dy; the disabled look is made of two such passes.
  auto draw = [&](int dx, int dy, COLORREF cr) {
    switch (kind) {
      case DST_TEXT: case DST_PREFIXTEXT: {
        const char *psz = reinterpret_cast<const char *>(lData);
        int n = wData ? int(wData) : int(strlen(psz));
        // Without a size the rectangle is made very large, because the text is clipped to it.
        RECT r{x + dx, y + dy, x + dx + (cx ? cx : 10000), y + dy + (cy ? cy : 10000)};
        // The background has to be transparent, or the second pass of disabled text would paint
        // over the highlight left by the first.
        int nBk = SetBkMode(hdc, TRANSPARENT);
        COLORREF old = SetTextColor(hdc, cr);
        DrawTextA(hdc, psz, n, &r, DT_LEFT | DT_TOP | DT_SINGLELINE | (kind == DST_TEXT ? DT_NOPREFIX : 0));
        SetTextColor(hdc, old);
        SetBkMode(hdc, nBk);
        break;
      }
      case DST_ICON: DrawIconEx(hdc, x + dx, y + dy, (HICON)lData, cx, cy, 0, nullptr, DI_NORMAL); break;
      case DST_COMPLEX:
        if (qfnCallBack) qfnCallBack(hdc, lData, wData, cx, cy);
        break;
      default: break;
    }
  };
  if (bDisabled) {
    // The order matters: the shadow text has to lie on top, leaving the highlight visible at its
    // lower right.
    draw(1, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    draw(0, 0, GetSysColor(COLOR_BTNSHADOW));
  } else {
    draw(0, 0, GetTextColor(hdc));
  }
  return TRUE;
}
