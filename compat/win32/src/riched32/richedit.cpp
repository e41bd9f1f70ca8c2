// The rich edit control: "RICHEDIT" (version 1.0, RICHED32.DLL) and "RichEdit20A" (RICHED20.DLL).
//
// The text keeps a character format per character.  Version 1.0 keeps a paragraph end as CR LF
// (so WM_GETTEXT, WM_GETTEXTLENGTH and the selection count two characters for it), version 2.0
// as CR.  The text limit (32767 characters; EM_EXLIMITTEXT with 0 sets 65536) holds for what is
// typed and for EM_STREAMIN, which cuts what is beyond it; WM_SETTEXT is not limited.  EN_CHANGE
// goes to the parent only with ENM_CHANGE in the event mask, as on Windows.
#include "riched.h"
#include "rtf.h"

#include "user32/controls.h"
#include "user32/draw.h"

#include "gdi32/gdi.h"

#include "kernel32/codepage.h"

#include <commctrl.h>
#include <richedit.h>
#include <windowsx.h>
#include <string.h>
#include <strings.h>

#include <algorithm>
#include <map>

namespace w32::re {

using namespace w32::ws;

namespace {

// Implements the rich edit window as one message procedure over a per-window state that holds the
// text, a parallel list of formats, the selection and the scroll position. Typed, pasted and
// streamed text is brought to the version's paragraph ends, cut to the limit, spliced in by
// Replace and then announced by Changed, which lays out, sets the scroll bar, redraws and notifies
// the parent. Wrapped lines are not stored: Layout works them out again for painting, scrolling
// and line queries, so they follow the current text, fonts and width. Both window classes share
// the procedure and differ in the version flag set at creation.
constexpr size_t kDefaultLimit = 32767;

// One displayed line, which may be a whole paragraph or a wrapped piece of one. nStart is an index
// into the document's text; the height and ascent are the largest among the fonts measured for the
// line, so mixed sizes can share a baseline.
struct Line {
  size_t nStart = 0, nLen = 0;  // the characters of the line, without its paragraph end
  int nHeight = 0, nAscent = 0;
};

// The state of one control, made at WM_NCCREATE. doc.text and doc.formats are indexed with the
// same positions throughout, so they must stay equally long.
struct RichState : ControlBase {
  bool bVersion1 = true;
  RichText doc;
  CharFormat defaults;
  // The selection lies between these two positions, and either may be the larger. The anchor stays
  // put while Shift and a movement key move the caret; equal values mean an empty selection.
  size_t nAnchor = 0, nCaret = 0;
  size_t nLimit = kDefaultLimit;
  bool bModified = false;
  bool bFocus = false;
  DWORD dwEventMask = 0;
  DWORD dwOptions = 0;
  // CLR_NONE stands for the system colour, which Paint then looks up at each painting.
  COLORREF crBk = CLR_NONE;
  // Counts wrapped lines, not paragraphs, so the same number can point at other text after the
  // width changes.
  size_t nFirstLine = 0;
  // One alignment for the whole control; paragraphs have none of their own.
  WORD wAlign = PFA_LEFT;
  std::map<std::string, HFONT> fonts;  // a font per face, size and weight in use
  // The state owns the fonts FontOf has made, so none may remain selected in a device context once
  // the state goes. The font from WM_SETFONT is not in the map and is left alone.
  ~RichState() override {
    for (auto &e : fonts) DeleteObject(e.second);
  }
};

const std::u16string &Break(const RichState *p) {
  static const std::u16string s_crlf = u"\r\n", s_cr = u"\r";
  return p->bVersion1 ? s_crlf : s_cr;
}

// Paragraph ends as the version keeps them.
RichText Normalize(const RichState *p, const RichText &in) {
  // Takes CR LF, a lone CR or a lone LF as one paragraph end. With "a\r\nb\nc", the CR writes a
  // break, the LF after it is skipped and the later lone LF writes another, giving "a\rb\rc" in
  // version 2.0. Each break keeps the format of the character it came from, and text already in
  // the version's form comes out unchanged.
  RichText out;
  for (size_t i = 0; i < in.text.size(); ++i) {
    char16_t c = in.text[i];
    if (c == u'\n' && i > 0 && in.text[i - 1] == u'\r') continue;
    if (c == u'\r' || c == u'\n') out.Append(Break(p), in.formats[i]);
    else out.Append(std::u16string(1, c), in.formats[i]);
  }
  return out;
}

// Gives the characters the control's default format, not that of their neighbours, so typed text
// and plain pasted text look like the defaults wherever they are inserted.
RichText PlainText(const RichState *p, const std::u16string &s) {
  RichText t;
  t.Append(s, p->defaults);
  return Normalize(p, t);
}

// With no font, or one that cannot be read, the result is a default CharFormat.
CharFormat FormatFromFont(HFONT hFont) {
  CharFormat f;
  LOGFONTA lf;
  if (hFont && GetObjectA(hFont, sizeof lf, &lf)) {
    f.strFace = lf.lfFaceName;
    // Formats hold heights in twips, 1440 to the inch, and the screen is taken as 96 pixels to the
    // inch: a font height of -16 becomes 16 * 1440 / 96 = 240. The sign is dropped, so cell
    // heights and character heights are treated alike.
    f.yHeight = LONG(std::abs(lf.lfHeight) * 1440 / 96);
    f.bBold = lf.lfWeight >= FW_BOLD;
    f.bItalic = lf.lfItalic != 0;
    f.bCharset = lf.lfCharSet;
  }
  return f;
}

// Finds or makes the font for a format. The returned handle stays owned by the state's map, so
// callers select it and must not delete it. Colour is left out of the key because it is set on the
// device context: bold Arial of 240 twips with charset 0 has the key "Arial/240/b0".
HFONT FontOf(RichState *p, const CharFormat &f) {
  std::string key = f.strFace + "/" + std::to_string(f.yHeight) + "/" + (f.bBold ? "b" : "") + (f.bItalic ? "i" : "") +
                    (f.bUnderline ? "u" : "") + (f.bStrike ? "s" : "") + std::to_string(f.bCharset);
  auto it = p->fonts.find(key);
  if (it != p->fonts.end()) return it->second;
  LOGFONTA lf{};
  // The reverse of FormatFromFont, rounding toward zero: 240 twips give 16 pixels, 200 give 13.
  // The minus sign asks for a character height rather than a cell height.
  lf.lfHeight = -LONG(f.yHeight * 96 / 1440);
  lf.lfWeight = f.bBold ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = f.bItalic;
  lf.lfUnderline = f.bUnderline;
  lf.lfStrikeOut = f.bStrike;
  lf.lfCharSet = f.bCharset;
  // A face name too long for the fixed field is cut and still ends in a zero.
  snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", f.strFace.c_str());
  HFONT h = CreateFontIndirectA(&lf);
  p->fonts[key] = h;
  return h;
}

size_t SelMin(const RichState *p) { return std::min(p->nAnchor, p->nCaret); }
size_t SelMax(const RichState *p) { return std::max(p->nAnchor, p->nCaret); }

// Tests for the CR alone, which begins a paragraph end in both versions. The bounds check lets
// callers pass the end of the text.
bool IsBreakAt(const RichState *p, size_t i) { return i < p->doc.text.size() && p->doc.text[i] == u'\r'; }
size_t BreakLength(const RichState *p) { return Break(p).size(); }

// The lines of the text at the control's width: paragraphs, wrapped at blanks.
std::vector<Line> Layout(HWND hwnd, RichState *p) {
  std::vector<Line> lines;
  RECT rc;
  GetClientRect(hwnd, &rc);
  // Two pixels are kept free on each side, matching where Paint starts left-aligned lines and ends
  // right-aligned ones. The lower bound keeps the width positive in a very narrow window.
  int nWidth = std::max(1, int(rc.right) - 4);
  // A control that can scroll sideways keeps each paragraph on one line.
  bool bWrap = !(StyleOf(hwnd) & (WS_HSCROLL | ES_AUTOHSCROLL));
  HDC hdc = GetDC(hwnd);
  const std::u16string &text = p->doc.text;
  size_t nPara = 0;
  for (;;) {
    size_t nEnd = text.find(u'\r', nPara);
    if (nEnd == std::u16string::npos) nEnd = text.size();
    // One paragraph: measured run by run.
    size_t nStart = nPara;
    // The body runs once even for an empty paragraph, which still needs a line of its own.
    do {
      int x = 0, nHeight = 0, nAscent = 0;
      // nBreak is the position after the last blank seen on this line. It outlives the run, so a
      // line can break at a blank that lies in an earlier run with another format.
      size_t i = nStart, nBreak = 0;
      while (i < nEnd) {
        const CharFormat &f = p->doc.formats[i];
        size_t j = i;
        while (j < nEnd && p->doc.formats[j] == f) ++j;
        HGDIOBJ hOld = SelectObject(hdc, FontOf(p, f));
        TEXTMETRICA tm;
        GetTextMetricsA(hdc, &tm);
        nHeight = std::max(nHeight, int(tm.tmHeight));
        nAscent = std::max(nAscent, int(tm.tmAscent));
        std::u16string run = text.substr(i, j - i);
        std::vector<int> widths = gdi::PrefixWidthsDC(hdc, run);
        SelectObject(hdc, hOld);
        size_t k = 0;
        for (; k < run.size(); ++k) {
          // widths[k + 1] is the width up to and including character k. The test against nStart
          // lets the first character of a line through even when it is too wide; without it the
          // line would be empty and the loop would not advance.
          if (bWrap && x + widths[k + 1] > nWidth && (i + k > nStart)) break;
          if (run[k] == u' ') nBreak = i + k + 1;
        }
        if (k < run.size()) {
          // Breaks after the last blank if the line has one, otherwise in the middle of the word.
          // For "one two" with room for six characters, the last "o" does not fit and nBreak is 4,
          // so the line is "one " and the next starts at "two".
          i = nBreak > nStart ? nBreak : i + k;
          break;
        }
        x += widths.back();
        i = j;
      }
      // Nothing was measured, so the paragraph is empty. Its height comes from the format of its
      // paragraph end, or from the defaults at the end of the text.
      if (nHeight == 0) {
        HGDIOBJ hOld = SelectObject(hdc, FontOf(p, nStart < p->doc.formats.size() ? p->doc.formats[nStart] : p->defaults));
        TEXTMETRICA tm;
        GetTextMetricsA(hdc, &tm);
        nHeight = tm.tmHeight;
        nAscent = tm.tmAscent;
        SelectObject(hdc, hOld);
      }
      size_t nLineEnd = i < nEnd ? i : nEnd;
      lines.push_back({nStart, nLineEnd - nStart, nHeight, nAscent});
      nStart = nLineEnd;
    } while (nStart < nEnd);
    if (nEnd >= text.size()) break;
    // Steps over the whole paragraph end, two characters in version 1.0, so an LF does not begin
    // the next line.
    nPara = nEnd + BreakLength(p);
    if (nPara >= text.size()) {
      // Text ending in a paragraph end has one more, empty line where the caret can stand. "ab\r"
      // in version 2.0 gives lines at 0 and 3; the second borrows the height of the first.
      lines.push_back({nPara, 0, lines.back().nHeight, lines.back().nAscent});
      break;
    }
  }
  ReleaseDC(hwnd, hdc);
  return lines;
}

size_t LineOf(const std::vector<Line> &lines, size_t nPos) {
  for (size_t i = 0; i + 1 < lines.size(); ++i)
    if (nPos < lines[i + 1].nStart) return i;
  return lines.empty() ? 0 : lines.size() - 1;
}

// Sets the scroll bar in units of lines. The page is an estimate that takes each line to be as
// high as the first: a client area 130 pixels high with a first line of 13 gives a page of 10.
void UpdateScroll(HWND hwnd, RichState *p, const std::vector<Line> &lines) {
  if (!(StyleOf(hwnd) & WS_VSCROLL)) return;
  RECT rc;
  GetClientRect(hwnd, &rc);
  int h = lines.empty() ? 13 : std::max(1, lines.front().nHeight);
  UINT nPage = UINT(std::max(1, int(rc.bottom) / h));
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | ((StyleOf(hwnd) & ES_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0u),
                0, int(lines.size()) - 1, nPage, int(p->nFirstLine), 0};
  SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
}

// The common last step after the text has changed. The modified flag is set before the parent
// hears of it, so a handler that asks sees it set; callers that load text rather than edit it
// clear the flag after this returns.
void Changed(HWND hwnd, RichState *p) {
  p->bModified = true;
  std::vector<Line> lines = Layout(hwnd, p);
  UpdateScroll(hwnd, p, lines);
  Redraw(hwnd);
  if (p->dwEventMask & ENM_UPDATE) NotifyParent(hwnd, EN_UPDATE);
  if (p->dwEventMask & ENM_CHANGE) NotifyParent(hwnd, EN_CHANGE);
}

// Replaces the characters from a up to b and leaves an empty selection behind the new text.
// Out-of-range positions are clamped. Replacing 1 to 4 of "hello" with "ipp" gives "hippo" and the
// caret at 4. It neither checks the limit nor redraws, which is left to the caller.
void Replace(RichState *p, size_t a, size_t b, const RichText &t) {
  a = std::min(a, p->doc.text.size());
  b = std::min(std::max(a, b), p->doc.text.size());
  p->doc.text.replace(a, b - a, t.text);
  // The formats get the same cut and insertion as the text, which keeps the two equally long.
  p->doc.formats.erase(p->doc.formats.begin() + long(a), p->doc.formats.begin() + long(b));
  p->doc.formats.insert(p->doc.formats.begin() + long(a), t.formats.begin(), t.formats.end());
  p->nAnchor = p->nCaret = a + t.text.size();
}

// Cuts what comes in to the room the text limit leaves.
RichText Limited(const RichState *p, RichText t, size_t nReplaced) {
  size_t nKept = p->doc.text.size() - nReplaced;
  size_t nRoom = nKept < p->nLimit ? p->nLimit - nKept : 0;
  if (t.text.size() > nRoom) {
    t.text.resize(nRoom);
    t.formats.resize(nRoom);
  }
  return t;
}

// Gathers the whole stream before converting it, since RTF and multi-byte characters may be split
// between two calls of the callback. Returns the number of characters stored after the cut to the
// limit.
LRESULT StreamIn(HWND hwnd, RichState *p, WPARAM wFormat, EDITSTREAM *es) {
  if (!es || !es->pfnCallback) return 0;
  std::string data;
  BYTE buf[4096];
  for (;;) {
    LONG cb = 0;
    DWORD dwError = es->pfnCallback(es->dwCookie, buf, LONG(sizeof buf), &cb);
    // An error ends the reading and is passed back in the structure, but what arrived before it is
    // still put into the control.
    if (dwError) {
      es->dwError = dwError;
      break;
    }
    if (cb <= 0) break;
    data.append(reinterpret_cast<char *>(buf), size_t(cb));
  }
  RichText t;
  // The low two bits are compared as a number, because SF_TEXT is 1, SF_RTF 2 and SF_RTFNOOBJS 3;
  // testing single bits would confuse them.
  if ((wFormat & 3) == SF_RTF || (wFormat & 3) == SF_RTFNOOBJS) {
    t = Normalize(p, ParseRtf(data, p->defaults));
  } else if (wFormat & SF_UNICODE) {
    // The byte count is halved, so an odd last byte is dropped.
    t = PlainText(p, std::u16string(reinterpret_cast<const char16_t *>(data.data()), data.size() / 2));
  } else {
    t = PlainText(p, CodePageToWide(data.data(), ptrdiff_t(data.size()), CP_ACP));
  }
  bool bSelection = (wFormat & SFF_SELECTION) != 0;
  size_t a = bSelection ? SelMin(p) : 0, b = bSelection ? SelMax(p) : p->doc.text.size();
  t = Limited(p, t, b - a);
  Replace(p, a, b, t);
  if (!bSelection) p->nAnchor = p->nCaret = 0;
  p->nFirstLine = 0;
  Changed(hwnd, p);
  // Loading a whole document leaves the control unmodified, while streaming into the selection
  // counts as an edit. This must follow Changed, which sets the flag.
  if (!bSelection) p->bModified = false;
  return LRESULT(t.text.size());
}

// Copies a piece of the document with its formats. The ends are clamped, and an end before the
// start gives an empty result.
RichText Range(const RichState *p, size_t a, size_t b) {
  a = std::min(a, p->doc.text.size());
  b = std::min(std::max(a, b), p->doc.text.size());
  RichText t;
  t.text = p->doc.text.substr(a, b - a);
  t.formats.assign(p->doc.formats.begin() + long(a), p->doc.formats.begin() + long(b));
  return t;
}

std::string AnsiOf(const std::u16string &s) { return WideToAnsi(s.data(), ptrdiff_t(s.size())); }

// Writes the document or the selection through the callback and returns the number of bytes it
// took, not characters.
LRESULT StreamOut(RichState *p, WPARAM wFormat, EDITSTREAM *es) {
  if (!es || !es->pfnCallback) return 0;
  RichText t = (wFormat & SFF_SELECTION) ? Range(p, SelMin(p), SelMax(p)) : p->doc;
  std::string data;
  if ((wFormat & 3) == SF_RTF || (wFormat & 3) == SF_RTFNOOBJS) {
    data = WriteRtf(t);
  } else {
    std::u16string s;
    for (size_t i = 0; i < t.text.size(); ++i) {
      // Plain text leaves with CR LF in both versions. A CR already followed by LF is copied as it
      // is, so version 1.0 text does not get a second LF.
      if (t.text[i] == u'\r' && !(i + 1 < t.text.size() && t.text[i + 1] == u'\n')) s += u"\r\n";
      else s += t.text[i];
    }
    data = (wFormat & SF_UNICODE) ? std::string(reinterpret_cast<const char *>(s.data()), s.size() * 2) : AnsiOf(s);
  }
  size_t nDone = 0;
  while (nDone < data.size()) {
    // Offers at most 4096 bytes at a time and moves on by what the callback reports as written, so
    // after a partial write the rest is offered again. A report of zero ends the loop, which could
    // otherwise run forever.
    LONG cb = LONG(std::min<size_t>(4096, data.size() - nDone)), cbWritten = 0;
    DWORD dwError = es->pfnCallback(es->dwCookie, reinterpret_cast<BYTE *>(&data[nDone]), cb, &cbWritten);
    if (dwError) {
      es->dwError = dwError;
      break;
    }
    if (cbWritten <= 0) break;
    nDone += size_t(cbWritten);
  }
  return LRESULT(nDone);
}

// Puts the selection on the clipboard as plain text and as RTF. With an empty selection it returns
// before opening the clipboard, so the earlier contents survive.
void Copy(HWND hwnd, RichState *p) {
  if (SelMin(p) == SelMax(p)) return;
  RichText t = Range(p, SelMin(p), SelMax(p));
  std::string text = AnsiOf(t.text), rtf = WriteRtf(t);
  if (!OpenClipboard(hwnd)) return;
  EmptyClipboard();
  for (int i = 0; i < 2; ++i) {
    const std::string &s = i == 0 ? text : rtf;
    HANDLE h = GlobalAlloc(GMEM_MOVEABLE, s.size() + 1);
    if (!h) continue;
    memcpy(GlobalLock(h), s.c_str(), s.size() + 1);
    GlobalUnlock(h);
    // The memory belongs to the clipboard once it is handed over, so it is not freed here.
    SetClipboardData(i == 0 ? CF_TEXT : RegisterClipboardFormatA("Rich Text Format"), h);
  }
  CloseClipboard();
}

// Prefers RTF to plain text when the clipboard has both. If there is nothing to paste, the
// selected text is left in place.
void Paste(HWND hwnd, RichState *p) {
  if ((StyleOf(hwnd) & ES_READONLY) || !OpenClipboard(hwnd)) return;
  UINT uRtf = RegisterClipboardFormatA("Rich Text Format");
  HANDLE h = GetClipboardData(uRtf);
  bool bRtf = h != nullptr;
  if (!h) h = GetClipboardData(CF_TEXT);
  // Copied while the clipboard is still open, because the handle belongs to the clipboard and may
  // not be used after closing. The data is read up to its terminating zero.
  std::string s = h ? std::string(static_cast<const char *>(GlobalLock(h))) : std::string();
  if (h) GlobalUnlock(h);
  CloseClipboard();
  if (s.empty()) return;
  RichText t = bRtf ? Normalize(p, ParseRtf(s, p->defaults)) : PlainText(p, CodePageToWide(s.data(), ptrdiff_t(s.size()), CP_ACP));
  Replace(p, SelMin(p), SelMax(p), Limited(p, t, SelMax(p) - SelMin(p)));
  Changed(hwnd, p);
}

// Fills the background and draws from the first visible line downward until a line would start
// below the client area.
void Paint(HWND hwnd, HDC hdc, RichState *p) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  bool bEnabled = EnabledNow(hwnd);
  COLORREF crBk = p->crBk != CLR_NONE ? p->crBk : GetSysColor(bEnabled ? COLOR_WINDOW : COLOR_BTNFACE);
  FillSolid(hdc, rc, crBk);
  std::vector<Line> lines = Layout(hwnd, p);
  // Without focus the selection is hidden unless ECO_NOHIDESEL is set.
  bool bShowSel = (p->bFocus || (p->dwOptions & ECO_NOHIDESEL)) && SelMin(p) != SelMax(p);
  int y = 1;
  SetBkMode(hdc, TRANSPARENT);
  for (size_t n = p->nFirstLine; n < lines.size() && y < rc.bottom; ++n) {
    const Line &l = lines[n];
    int x = 2;
    int nLineWidth = 0;
    // Centred and right-aligned lines need their full width before the first run can be placed, so
    // their runs are measured once beforehand.
    if (p->wAlign != PFA_LEFT) {
      for (size_t i = l.nStart; i < l.nStart + l.nLen;) {
        const CharFormat &f = p->doc.formats[i];
        size_t j = i;
        while (j < l.nStart + l.nLen && p->doc.formats[j] == f) ++j;
        HGDIOBJ hOld = SelectObject(hdc, FontOf(p, f));
        nLineWidth += TextWidthWide(hdc, p->doc.text.substr(i, j - i));
        SelectObject(hdc, hOld);
        i = j;
      }
      x = p->wAlign == PFA_CENTER ? (int(rc.right) - nLineWidth) / 2 : int(rc.right) - 2 - nLineWidth;
    }
    for (size_t i = l.nStart; i < l.nStart + l.nLen;) {
      const CharFormat &f = p->doc.formats[i];
      size_t j = i;
      // A run also ends at either edge of the selection, so that one run is wholly inside or
      // outside it: "abcdef" in one format with 2 to 4 selected is drawn as "ab", "cd", "ef". The
      // test j != i lets a run that begins on an edge advance.
      while (j < l.nStart + l.nLen && p->doc.formats[j] == f && !(bShowSel && (j == SelMin(p) || j == SelMax(p)) && j != i))
        ++j;
      std::u16string run = p->doc.text.substr(i, j - i);
      for (char16_t &c : run)
        if (c == u'\t') c = u' ';
      HGDIOBJ hOld = SelectObject(hdc, FontOf(p, f));
      TEXTMETRICA tm;
      GetTextMetricsA(hdc, &tm);
      int w = TextWidthWide(hdc, run);
      bool bSel = bShowSel && i >= SelMin(p) && i < SelMax(p);
      if (bSel) FillSolid(hdc, {x, y, x + w, y + l.nHeight}, GetSysColor(COLOR_HIGHLIGHT));
      // Selection colours win over the grey of a disabled control, which wins over the character's
      // own colour.
      SetTextColor(hdc, bSel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : !bEnabled ? GetSysColor(COLOR_GRAYTEXT)
                        : f.bAutoColor ? GetSysColor(COLOR_WINDOWTEXT) : f.cr);
      // Moves smaller fonts down so all runs share the line's baseline: with a line ascent of 20,
      // a font with ascent 12 is drawn 8 pixels lower.
      TextOutWide(hdc, x, y + l.nAscent - tm.tmAscent, run);
      SelectObject(hdc, hOld);
      x += w;
      i = j;
    }
    y += l.nHeight;
  }
}

// Answers the messages that depend on wrapped lines, from a layout made for this one call. Several
// take -1 to mean the line holding the caret.
LRESULT LineMessage(HWND hwnd, RichState *p, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::vector<Line> lines = Layout(hwnd, p);
  switch (msg) {
    case EM_GETLINECOUNT: return LRESULT(lines.size());
    case EM_LINEINDEX: {
      size_t n = wParam == WPARAM(-1) ? LineOf(lines, p->nCaret) : size_t(wParam);
      return n < lines.size() ? LRESULT(lines[n].nStart) : -1;
    }
    case EM_LINELENGTH: return LRESULT(lines[LineOf(lines, wParam == WPARAM(-1) ? p->nCaret : size_t(wParam))].nLen);
    case EM_LINEFROMCHAR: case EM_EXLINEFROMCHAR:
      // The older message carries the position in wParam, the extended one in lParam.
      return LRESULT(LineOf(lines, (msg == EM_LINEFROMCHAR ? wParam : WPARAM(lParam)) == WPARAM(-1) ? p->nCaret
                                   : size_t(msg == EM_LINEFROMCHAR ? wParam : WPARAM(lParam))));
    case EM_GETFIRSTVISIBLELINE: return LRESULT(p->nFirstLine);
    case EM_LINESCROLL: {
      long n = long(p->nFirstLine) + long(lParam);
      // Clamped to the last line, so that line may be scrolled up to the top; EM_SCROLL below
      // stops earlier, once the last page is full.
      p->nFirstLine = size_t(std::max(0L, std::min(n, long(lines.size()) - 1)));
      UpdateScroll(hwnd, p, lines);
      Redraw(hwnd);
      return TRUE;
    }
    case EM_SCROLL: case WM_VSCROLL: {
      RECT rc;
      GetClientRect(hwnd, &rc);
      long nPage = std::max(1L, long(rc.bottom) / std::max(1, lines.empty() ? 13 : lines.front().nHeight));
      long d = 0;
      switch (LOWORD(wParam)) {
        case SB_LINEDOWN: d = 1; break;
        case SB_LINEUP: d = -1; break;
        case SB_PAGEDOWN: d = nPage; break;
        case SB_PAGEUP: d = -nPage; break;
        // The thumb's absolute position is turned into a distance so it passes through the same
        // clamp as the other moves.
        case SB_THUMBPOSITION: case SB_THUMBTRACK: d = long(HIWORD(wParam)) - long(p->nFirstLine); break;
        default: return 0;
      }
      size_t nOld = p->nFirstLine;
      long nMax = std::max(0L, long(lines.size()) - nPage);
      p->nFirstLine = size_t(std::max(0L, std::min(long(p->nFirstLine) + d, nMax)));
      UpdateScroll(hwnd, p, lines);
      Redraw(hwnd);
      return MAKELRESULT(WORD(long(p->nFirstLine) - long(nOld)), TRUE);
    }
    case EM_SCROLLCARET: {
      RECT rc;
      GetClientRect(hwnd, &rc);
      size_t nLine = LineOf(lines, p->nCaret);
      size_t nPage = size_t(std::max(1L, long(rc.bottom) / std::max(1, lines.empty() ? 13 : lines.front().nHeight)));
      if (nLine < p->nFirstLine) p->nFirstLine = nLine;
      else if (nLine >= p->nFirstLine + nPage) p->nFirstLine = nLine - nPage + 1;
      UpdateScroll(hwnd, p, lines);
      Redraw(hwnd);
      return 0;
    }
    default: return 0;
  }
}

// Changes the attributes named in dwMask and leaves the others. SCF_ALL changes the defaults as
// well as the existing text, so later input matches; with no scope flag the defaults alone change.
void SetFormat(RichState *p, WPARAM wFlags, const CHARFORMATA *cf) {
  if (!cf) return;
  auto apply = [&](CharFormat &f) {
    if (cf->dwMask & CFM_BOLD) f.bBold = (cf->dwEffects & CFE_BOLD) != 0;
    if (cf->dwMask & CFM_ITALIC) f.bItalic = (cf->dwEffects & CFE_ITALIC) != 0;
    if (cf->dwMask & CFM_UNDERLINE) f.bUnderline = (cf->dwEffects & CFE_UNDERLINE) != 0;
    if (cf->dwMask & CFM_STRIKEOUT) f.bStrike = (cf->dwEffects & CFE_STRIKEOUT) != 0;
    if (cf->dwMask & CFM_SIZE) f.yHeight = cf->yHeight;
    if (cf->dwMask & CFM_COLOR) {
      f.bAutoColor = (cf->dwEffects & CFE_AUTOCOLOR) != 0;
      f.cr = cf->crTextColor;
    }
    if (cf->dwMask & CFM_FACE) f.strFace = cf->szFaceName;
    if (cf->dwMask & CFM_CHARSET) f.bCharset = cf->bCharSet;
  };
  if (wFlags & SCF_ALL) {
    apply(p->defaults);
    for (CharFormat &f : p->doc.formats) apply(f);
  } else if (wFlags & (SCF_SELECTION | SCF_WORD)) {
    for (size_t i = SelMin(p); i < SelMax(p) && i < p->doc.formats.size(); ++i) apply(p->doc.formats[i]);
  } else {
    apply(p->defaults);
  }
}

void GetFormat(RichState *p, WPARAM wFlags, CHARFORMATA *cf) {
  if (!cf) return;
  // A selection is described by its first character. At the end of the text there is none, so the
  // defaults are reported.
  const CharFormat &f = (wFlags & SCF_SELECTION) && SelMin(p) < p->doc.formats.size() ? p->doc.formats[SelMin(p)] : p->defaults;
  cf->dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_SIZE | CFM_COLOR | CFM_FACE | CFM_CHARSET;
  cf->dwEffects = (f.bBold ? CFE_BOLD : 0) | (f.bItalic ? CFE_ITALIC : 0) | (f.bUnderline ? CFE_UNDERLINE : 0) |
                  (f.bStrike ? CFE_STRIKEOUT : 0) | (f.bAutoColor ? CFE_AUTOCOLOR : 0);
  cf->yHeight = f.yHeight;
  cf->crTextColor = f.cr;
  cf->bCharSet = f.bCharset;
  snprintf(cf->szFaceName, sizeof cf->szFaceName, "%s", f.strFace.c_str());
}

// Version 1.0 text already holds CR LF, so counting two for a CR is needed just for version 2.0,
// where "a\rb" gives 4. Otherwise the result is the length in bytes of the text's ANSI form.
LRESULT TextLength(const RichState *p, bool bCrlf) {
  std::u16string s = p->doc.text;
  if (bCrlf && !p->bVersion1) {
    size_t n = 0;
    for (char16_t c : s) n += c == u'\r' ? 2 : 1;
    return LRESULT(n);
  }
  return LRESULT(AnsiOf(s).size());
}

}  // namespace

LRESULT CALLBACK RichEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool bVersion1) {
  // The state exists from WM_NCCREATE on; messages that find no state go to the default procedure.
  RichState *p = msg == WM_NCCREATE ? MakeState<RichState>(hwnd) : StateOf<RichState>(hwnd);
  if (!p) return DefWindowProcA(hwnd, msg, wParam, lParam);
  DWORD style = StyleOf(hwnd);
  switch (msg) {
    case WM_NCCREATE: {
      p->bVersion1 = bVersion1;
      const auto *cs = reinterpret_cast<const CREATESTRUCTA *>(lParam);
      p->defaults = FormatFromFont(nullptr);
      // A first byte of 0xFF marks a resource number in a dialog template, not text. Initial text
      // goes straight into the document, without notifications and without setting the modified
      // flag.
      if (cs && cs->lpszName && *cs->lpszName && (BYTE)cs->lpszName[0] != 0xFF) {
        std::string s = cs->lpszName;
        p->doc = IsRtf(s) ? Normalize(p, ParseRtf(s, p->defaults)) : PlainText(p, CodePageToWide(s.data(), ptrdiff_t(s.size()), CP_ACP));
      }
      SetTextOf(hwnd, u"");
      return TRUE;
    }
    case WM_SETFONT:
      p->hFont = (HFONT)wParam;
      p->defaults = FormatFromFont(p->hFont);
      // A new font overrides the format of each existing character, including what came from RTF.
      for (CharFormat &f : p->doc.formats) f = p->defaults;
      if (LOWORD(lParam)) Redraw(hwnd);
      return 0;
    case WM_GETFONT: return (LRESULT)p->hFont;
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      const MSG *m = reinterpret_cast<const MSG *>(lParam);
      // Claims Enter from the dialog manager, which would otherwise press the default button.
      if ((style & ES_MULTILINE) && m && m->message == WM_KEYDOWN && m->wParam == VK_RETURN && (style & ES_WANTRETURN))
        code |= DLGC_WANTALLKEYS;
      return code;
    }
    // Paint fills the whole client area itself, so erasing first would just add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintControl(hwnd, p, Paint);
    case WM_SIZE: {
      std::vector<Line> lines = Layout(hwnd, p);
      UpdateScroll(hwnd, p, lines);
      Redraw(hwnd);
      return 0;
    }
    case WM_SETTEXT: {
      std::string s = lParam ? reinterpret_cast<const char *>(lParam) : "";
      p->doc = IsRtf(s) ? Normalize(p, ParseRtf(s, p->defaults)) : PlainText(p, CodePageToWide(s.data(), ptrdiff_t(s.size()), CP_ACP));
      p->nAnchor = p->nCaret = 0;
      p->nFirstLine = 0;
      Changed(hwnd, p);
      p->bModified = false;
      return TRUE;
    }
    case WM_GETTEXT: return GetTextMessage(p->doc.text, wParam, lParam);
    case WM_GETTEXTLENGTH: return TextLength(p, false);
    case EM_GETTEXTLENGTHEX: {
      const auto *g = reinterpret_cast<const GETTEXTLENGTHEX *>(wParam);
      bool bCrlf = g && (g->flags & GTL_USECRLF);
      if (g && (g->flags & GTL_NUMCHARS)) return LRESULT(p->doc.text.size());
      return TextLength(p, bCrlf);
    }
    case EM_GETTEXTEX: {
      const auto *g = reinterpret_cast<const GETTEXTEX *>(wParam);
      if (!g || !lParam) return 0;
      std::u16string s;
      for (char16_t c : p->doc.text) {
        if (c == u'\r' && (g->flags & GT_USECRLF) && !p->bVersion1) s += u"\r\n";
        else s += c;
      }
      return GetTextMessage(s, WPARAM(g->cb), lParam);
    }
    case EM_STREAMIN: return StreamIn(hwnd, p, wParam, reinterpret_cast<EDITSTREAM *>(lParam));
    case EM_STREAMOUT: return StreamOut(p, wParam, reinterpret_cast<EDITSTREAM *>(lParam));
    case EM_EXLIMITTEXT: p->nLimit = lParam ? size_t(lParam) : 65536; return 0;
    case EM_LIMITTEXT: p->nLimit = wParam ? size_t(wParam) : 65536; return 0;
    case EM_GETLIMITTEXT: return LRESULT(p->nLimit);
    case EM_SETREADONLY:
      // The editing code tests the window style, while EM_GETOPTIONS reports the option bits, so
      // both are changed together.
      SetWindowLongA(hwnd, GWL_STYLE, LONG(wParam ? style | ES_READONLY : style & ~ES_READONLY));
      if (wParam) p->dwOptions |= ECO_READONLY;
      else p->dwOptions &= ~ECO_READONLY;
      return TRUE;
    case EM_SETOPTIONS: {
      switch (wParam) {
        case ECOOP_SET: p->dwOptions = DWORD(lParam); break;
        case ECOOP_OR: p->dwOptions |= DWORD(lParam); break;
        case ECOOP_AND: p->dwOptions &= DWORD(lParam); break;
        case ECOOP_XOR: p->dwOptions ^= DWORD(lParam); break;
        default: break;
      }
      bool bReadOnly = (p->dwOptions & ECO_READONLY) != 0;
      // The read-only option may have been switched by any of the operations above, so the style
      // is brought into line with the result.
      SetWindowLongA(hwnd, GWL_STYLE, LONG(bReadOnly ? style | ES_READONLY : style & ~ES_READONLY));
      return LRESULT(p->dwOptions);
    }
    case EM_GETOPTIONS: return LRESULT(p->dwOptions | ((style & ES_READONLY) ? ECO_READONLY : 0));
    case EM_SETEVENTMASK: {
      DWORD old = p->dwEventMask;
      p->dwEventMask = DWORD(lParam);
      return LRESULT(old);
    }
    case EM_GETEVENTMASK: return LRESULT(p->dwEventMask);
    case EM_SETBKGNDCOLOR: {
      // The old colour is returned as a real colour, even when the system one was in use.
      COLORREF old = p->crBk == CLR_NONE ? GetSysColor(COLOR_WINDOW) : p->crBk;
      p->crBk = wParam ? CLR_NONE : COLORREF(lParam);
      Redraw(hwnd);
      return LRESULT(old);
    }
    case EM_EXSETSEL: case EM_SETSEL: {
      LONG a, b;
      if (msg == EM_EXSETSEL) {
        const auto *cr = reinterpret_cast<const CHARRANGE *>(lParam);
        if (!cr) return 0;
        a = cr->cpMin;
        b = cr->cpMax;
      } else {
        a = LONG(int(wParam));
        b = LONG(int(lParam));
      }
      size_t n = p->doc.text.size();
      // A negative start collapses the selection at the caret, and a negative or too large end
      // means the end of the text, so 0 and -1 select everything.
      if (a < 0) {
        p->nAnchor = p->nCaret;
      } else {
        if (b < 0 || size_t(b) > n) b = LONG(n);
        p->nAnchor = std::min(size_t(a), n);
        p->nCaret = size_t(b);
      }
      Redraw(hwnd);
      return LRESULT(SelMax(p));
    }
    case EM_EXGETSEL: {
      auto *cr = reinterpret_cast<CHARRANGE *>(lParam);
      if (cr) *cr = {LONG(SelMin(p)), LONG(SelMax(p))};
      return 0;
    }
    case EM_GETSEL: {
      if (wParam) *reinterpret_cast<DWORD *>(wParam) = DWORD(SelMin(p));
      if (lParam) *reinterpret_cast<DWORD *>(lParam) = DWORD(SelMax(p));
      // The packed result has 16 bits for each position; the pointers receive the full values.
      return MAKELRESULT(WORD(SelMin(p)), WORD(SelMax(p)));
    }
    case EM_GETTEXTRANGE: {
      auto *tr = reinterpret_cast<TEXTRANGEA *>(lParam);
      if (!tr || !tr->lpstrText) return 0;
      size_t a = size_t(std::max(0L, long(tr->chrg.cpMin)));
      size_t b = tr->chrg.cpMax < 0 ? p->doc.text.size() : size_t(tr->chrg.cpMax);
      std::string s = AnsiOf(Range(p, a, b).text);
      // The message carries no buffer size, so the caller must provide room for the range and the
      // terminating zero.
      memcpy(tr->lpstrText, s.c_str(), s.size() + 1);
      return LRESULT(s.size());
    }
    case EM_GETSELTEXT: {
      std::string s = AnsiOf(Range(p, SelMin(p), SelMax(p)).text);
      if (lParam) memcpy(reinterpret_cast<char *>(lParam), s.c_str(), s.size() + 1);
      return LRESULT(s.size());
    }
    case EM_SELECTIONTYPE: return SelMin(p) == SelMax(p) ? SEL_EMPTY : SEL_TEXT;
    case EM_REPLACESEL: {
      std::string s = lParam ? reinterpret_cast<const char *>(lParam) : "";
      Replace(p, SelMin(p), SelMax(p), PlainText(p, CodePageToWide(s.data(), ptrdiff_t(s.size()), CP_ACP)));
      Changed(hwnd, p);
      return 0;
    }
    case EM_SETCHARFORMAT: SetFormat(p, wParam, reinterpret_cast<const CHARFORMATA *>(lParam)); Redraw(hwnd); return TRUE;
    case EM_GETCHARFORMAT: GetFormat(p, wParam, reinterpret_cast<CHARFORMATA *>(lParam)); return lParam ? reinterpret_cast<CHARFORMATA *>(lParam)->dwMask : 0;
    case EM_SETPARAFORMAT: {
      const auto *pf = reinterpret_cast<const PARAFORMAT *>(lParam);
      if (pf && (pf->dwMask & PFM_ALIGNMENT)) p->wAlign = pf->wAlignment;
      Redraw(hwnd);
      return TRUE;
    }
    case EM_GETPARAFORMAT: {
      auto *pf = reinterpret_cast<PARAFORMAT *>(lParam);
      if (pf) {
        pf->dwMask = PFM_ALIGNMENT;
        pf->wAlignment = p->wAlign;
      }
      return PFM_ALIGNMENT;
    }
    case EM_GETMODIFY: return p->bModified;
    case EM_SETMODIFY: p->bModified = wParam != 0; return 0;
    case EM_CANPASTE: return IsClipboardFormatAvailable(CF_TEXT);
    case EM_CANUNDO: case EM_CANREDO: return FALSE;
    case EM_HIDESELECTION: case EM_SETTARGETDEVICE: case EM_REQUESTRESIZE: case EM_SETUNDOLIMIT: return 0;
    case EM_GETLINECOUNT: case EM_LINEINDEX: case EM_LINELENGTH: case EM_LINEFROMCHAR: case EM_EXLINEFROMCHAR:
    case EM_GETFIRSTVISIBLELINE: case EM_LINESCROLL: case EM_SCROLL: case EM_SCROLLCARET: case WM_VSCROLL:
      return LineMessage(hwnd, p, msg, wParam, lParam);
    case WM_COPY: Copy(hwnd, p); return 0;
    case WM_CUT:
      Copy(hwnd, p);
      // In a read-only control, cutting still copies but removes nothing.
      if (!(style & ES_READONLY)) {
        Replace(p, SelMin(p), SelMax(p), RichText());
        Changed(hwnd, p);
      }
      return 0;
    case WM_PASTE: Paste(hwnd, p); return 0;
    case WM_CHAR: {
      BYTE c = BYTE(wParam);
      // Ctrl+A, Ctrl+C and Ctrl+V arrive as characters 1, 3 and 22. They are handled before the
      // read-only test because selecting and copying stay allowed there, and Paste makes that test
      // itself.
      if (c == 1) return RichEditProc(hwnd, EM_SETSEL, 0, -1, bVersion1);
      if (c == 3) return RichEditProc(hwnd, WM_COPY, 0, 0, bVersion1);
      if (c == 22) return RichEditProc(hwnd, WM_PASTE, 0, 0, bVersion1);
      if (style & ES_READONLY) {
        MessageBeep(0);
        return 0;
      }
      if (c == 8) {
        // Backspace without a selection first selects what precedes the caret, then deletes it
        // like any selection. In version 1.0 a CR LF goes as a whole: in "ab\r\n" with the caret
        // at 4, position 2 holds the CR, so the anchor becomes 2.
        if (SelMin(p) == SelMax(p) && p->nCaret > 0) p->nAnchor = p->nCaret - (p->bVersion1 && p->nCaret >= 2 && IsBreakAt(p, p->nCaret - 2) ? 2 : 1);
        Replace(p, SelMin(p), SelMax(p), RichText());
        Changed(hwnd, p);
        return 0;
      }
      if (c == '\r' && !(style & ES_MULTILINE)) return 0;
      if (c < 0x20 && c != '\r' && c != '\t') return 0;
      char sz[1] = {char(c)};
      RichText t = c == '\r' ? PlainText(p, u"\r") : PlainText(p, CodePageToWide(sz, 1, CP_ACP));
      t = Limited(p, t, SelMax(p) - SelMin(p));
      // An empty result means the limit left no room; the selection is kept, and the parent is
      // told.
      if (t.text.empty()) {
        MessageBeep(0);
        NotifyParent(hwnd, EN_MAXTEXT);
        return 0;
      }
      Replace(p, SelMin(p), SelMax(p), t);
      Changed(hwnd, p);
      return 0;
    }
    case WM_KEYDOWN: {
      bool bShift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
      size_t n = p->doc.text.size(), c = p->nCaret;
      switch (wParam) {
        case VK_LEFT: c = c > 0 ? c - 1 : 0; break;
        case VK_RIGHT: c = std::min(n, c + 1); break;
        case VK_HOME: c = 0; break;
        case VK_END: c = n; break;
        case VK_DELETE:
          if (!(style & ES_READONLY)) {
            // Delete without a selection selects the next character first; at the end of the text
            // the selection stays empty.
            if (SelMin(p) == SelMax(p)) p->nAnchor = std::min(n, c + 1);
            Replace(p, SelMin(p), SelMax(p), RichText());
            Changed(hwnd, p);
          }
          return 0;
        default: return 0;
      }
      p->nCaret = c;
      // Without Shift the anchor follows the caret, which drops the selection.
      if (!bShift) p->nAnchor = c;
      Redraw(hwnd);
      return 0;
    }
    case WM_LBUTTONDOWN:
      if (!HasFocusNow(hwnd)) SetFocus(hwnd);
      return 0;
    case WM_SETFOCUS: p->bFocus = true; Redraw(hwnd); NotifyParent(hwnd, EN_SETFOCUS); return 0;
    case WM_KILLFOCUS: p->bFocus = false; Redraw(hwnd); NotifyParent(hwnd, EN_KILLFOCUS); return 0;
    case WM_ENABLE: Redraw(hwnd); return 0;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

namespace {

// A window procedure has no parameter for the version, so each class gets a small procedure of its
// own that supplies it.
LRESULT CALLBACK RichEdit10Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return RichEditProc(hwnd, msg, wParam, lParam, true);
}

LRESULT CALLBACK RichEdit20Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return RichEditProc(hwnd, msg, wParam, lParam, false);
}

}  // namespace

// The system classes are set up before this one is added. The version chosen here selects the
// procedure, and through it the paragraph ends that windows of the class keep.
void RegisterClasses(bool bVersion1) {
  EnsureSystemClasses();
  Guard g;
  if (bVersion1) RegisterSystemClass(RICHEDIT_CLASS10A, CS_DBLCLKS, RichEdit10Proc, 0, nullptr, nullptr);
  else RegisterSystemClass(RICHEDIT_CLASSA, CS_DBLCLKS, RichEdit20Proc, 0, nullptr, nullptr);
}

}  // namespace w32::re
