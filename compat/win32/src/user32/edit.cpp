// The edit control: single-line and multi-line text, selection, the text limit, read-only and
// password edits, undo, the clipboard and the notifications.
//
// The text is the window's text (UTF-16); positions (EM_SETSEL, EM_LINEINDEX ...) count its
// UTF-16 units.  The text limit (32767 unless EM_LIMITTEXT says otherwise; 0 is the largest
// one) holds for what is typed and pasted, not for WM_SETTEXT.  A single-line edit sends
// EN_UPDATE and EN_CHANGE for WM_SETTEXT too, a multi-line one does not.  A multi-line edit
// without ES_AUTOHSCROLL or WS_HSCROLL wraps its lines at blanks and, as DrawText does, before
// and after an East Asian character.
#include "controls.h"
#include "draw.h"

#include "gdi32/gdi.h"
#include "kernel32/codepage.h"

#include <windowsx.h>
#include <string.h>

#include <algorithm>
#include <vector>

namespace w32::ws {

namespace {

constexpr size_t kDefaultLimit = 32767;

// The selection runs between nAnchor, the end that stays put, and nCaret, the end that moves.
// Either may be the larger one, so code that needs a range goes through SelMin and SelMax. Equal
// values mean that nothing is selected.
struct EditState : ControlBase {
  size_t nAnchor = 0, nCaret = 0;
  size_t nLimit = kDefaultLimit;
  bool bModified = false;
  // Zero shows the text as it is. Any other value is drawn in place of each UTF-16 unit and also
  // keeps CopyToClipboard from copying.
  char16_t cPassword = 0;
  // An index into the lines Layout returns, wrapped lines included, and used by multi-line edits.
  // nScrollX is the single-line counterpart, in pixels.
  size_t nFirstLine = 0;
  int nScrollX = 0;
  int nLeftMargin = 1, nRightMargin = 1;
  bool bFocus = false;
  // One level of undo: the whole text and selection as they were before the last saved change. It
  // counts only while bCanUndo is set.
  std::u16string undoText;
  size_t nUndoAnchor = 0, nUndoCaret = 0;
  bool bCanUndo = false;
  // Holds a rectangle from EM_SETRECT or EM_SETRECTNP and is read only while bFormatSet is true.
  RECT rcFormat{};
  bool bFormatSet = false;
};

// A line as laid out, in positions of the whole text. nLen leaves out the line break characters,
// so after a hard break the next nStart is larger than nStart + nLen, while after a wrap the two
// are equal.
struct Line {
  size_t nStart = 0, nLen = 0;
};

size_t SelMin(const EditState *p) { return std::min(p->nAnchor, p->nCaret); }
size_t SelMax(const EditState *p) { return std::max(p->nAnchor, p->nCaret); }

bool Multi(DWORD style) { return (style & ES_MULTILINE) != 0; }
bool Wraps(DWORD style) { return Multi(style) && !(style & (ES_AUTOHSCROLL | WS_HSCROLL)); }

// A rectangle that was set is used as given, without the margins. Otherwise the margins narrow the
// client area, and the clamp turns a negative width into zero when they are wider than the window.
RECT FormatRect(HWND hwnd, EditState *p) {
  if (p->bFormatSet) return p->rcFormat;
  RECT rc;
  GetClientRect(hwnd, &rc);
  rc.left += p->nLeftMargin;
  rc.right -= p->nRightMargin;
  if (rc.right < rc.left) rc.right = rc.left;
  return rc;
}

// A device context of the edit with its font, for measuring.
struct EditDC {
  HWND hwnd;
  HDC hdc;
  HGDIOBJ hOld;
  // Members are initialised in the order of their declaration, so hdc must stay declared before
  // hOld, whose initialiser uses it.
  EditDC(HWND h, EditState *p) : hwnd(h), hdc(GetDC(h)), hOld(SelectControlFont(hdc, p->hFont)) {}
  ~EditDC() {
    // The old font goes back in before the release, so that the control's font does not stay
    // selected in a device context the edit no longer holds.
    SelectObject(hdc, hOld);
    ReleaseDC(hwnd, hdc);
  }
};

// The masked text has as many units as the real one, so positions from Layout and the selection
// fit both.
std::u16string Shown(EditState *p, const std::u16string &text) {
  return p->cPassword ? std::u16string(text.size(), p->cPassword) : text;
}

// Splits the text into lines from scratch on each call, so a result is stale once the text, the
// style, the font or the format rectangle changes. The control's font must already be selected in
// hdc. At least one line comes back, even for empty text, and callers index the result relying on
// that.
std::vector<Line> Layout(HWND hwnd, EditState *p, HDC hdc) {
  std::u16string text = TextOf(hwnd);
  DWORD style = StyleOf(hwnd);
  std::vector<Line> lines;
  if (!Multi(style)) {
    lines.push_back({0, text.size()});
    return lines;
  }
  RECT rc = FormatRect(hwnd, p);
  int nWidth = rc.right - rc.left;
  bool bWrap = Wraps(style);
  size_t nPara = 0;
  // Runs one step past the last character, so that the end of the text closes the last paragraph
  // as a line break would.
  for (size_t i = 0; i <= text.size(); ++i) {
    bool bEnd = i == text.size();
    if (!bEnd && text[i] != u'\r' && text[i] != u'\n') continue;
    // One paragraph from nPara to i.
    size_t nStart = nPara;
    // An empty paragraph takes this path too: the wrapping loop below would add no line for it.
    if (!bWrap || i == nPara) {
      lines.push_back({nPara, i - nPara});
    } else {
      // Prefix widths of the paragraph, measured once.
      std::vector<int> widths = gdi::PrefixWidthsDC(hdc, text.substr(nPara, i - nPara));
      // Width of the characters from a up to but not including b, as the difference of two prefix
      // widths. Both are positions in the whole text, hence the shift by nPara.
      auto width = [&](size_t a, size_t b) { return widths[b - nPara] - widths[a - nPara]; };
      while (nStart < i) {
        // nEnd is the exclusive end being tried, nBreak the last place where the line may end.
        // With characters 10 wide and nWidth 35, "ab cd" notes nBreak = 3 after the blank and
        // stops at nEnd = 4, where the width is 40. The lines are "ab " and "cd".
        size_t nEnd = nStart + 1, nBreak = 0;
        while (nEnd <= i) {
          // A blank may hang past the edge, as in DrawText: it ends the line without
          // counting against its width.
          if (text[nEnd - 1] != u' ' && width(nStart, nEnd) > nWidth && nEnd - nStart > 1) break;
          // The test nEnd < i keeps the look at the following character inside the paragraph.
          if (text[nEnd - 1] == u' ' || (nEnd < i && IsEastAsianBreak(text[nEnd - 1], text[nEnd]))) nBreak = nEnd;
          ++nEnd;
        }
        if (nEnd > i) {
          lines.push_back({nStart, i - nStart});
          break;
        }
        // Without a break place the line is cut before the character that did not fit: "abcdef" at
        // the widths above gives "abc" and "def". The loop above lets at least one character
        // through however narrow the edit is, so nCut moves past nStart and the loop ends.
        size_t nCut = nBreak > nStart ? nBreak : nEnd - 1;
        lines.push_back({nStart, nCut - nStart});
        nStart = nCut;
      }
    }
    if (bEnd) break;
    // CR LF is one line break; a CR or an LF alone also ends a line.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    nPara = i + 1;
    // Text that ends in a line break has an empty line after it, where the caret can stand:
    // "ab\r\n" gives {0, 2} and {4, 0}.
    if (nPara == text.size()) {
      lines.push_back({nPara, 0});
      break;
    }
  }
  if (lines.empty()) lines.push_back({0, 0});
  return lines;
}

size_t LineOf(const std::vector<Line> &lines, size_t nPos) {
  for (size_t i = 0; i < lines.size(); ++i) {
    size_t nNext = i + 1 < lines.size() ? lines[i + 1].nStart : SIZE_MAX;
    if (nPos < nNext) return i;
  }
  return lines.size() - 1;
}

// Counts whole lines only: 50 pixels at a line height of 16 give 3. The result is at least 1,
// which keeps paging and scrolling moving in a very low edit.
int VisibleLines(HWND hwnd, EditState *p, HDC hdc) {
  RECT rc = FormatRect(hwnd, p);
  int h = std::max(1, LineHeight(hdc));
  return std::max(1, int(rc.bottom - rc.top) / h);
}

void UpdateScrollBar(HWND hwnd, EditState *p, HDC hdc, const std::vector<Line> &lines) {
  if (!(StyleOf(hwnd) & WS_VSCROLL)) return;
  // With the page size set, the largest scroll position is the maximum less the page plus one. For
  // 10 lines of which 4 are visible that is 9 - 4 + 1 = 6, the first line that just shows the end.
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, int(lines.size()) - 1, UINT(VisibleLines(hwnd, p, hdc)),
                int(p->nFirstLine), 0};
  SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
}

// Moves the view no further than needed for the caret's line and asks for a redraw even when
// nothing moved. Callers rely on that redraw after they change the text or the caret.
void ScrollToCaret(HWND hwnd, EditState *p) {
  EditDC dc(hwnd, p);
  std::vector<Line> lines = Layout(hwnd, p, dc.hdc);
  DWORD style = StyleOf(hwnd);
  if (Multi(style)) {
    size_t nLine = LineOf(lines, p->nCaret);
    size_t nVisible = size_t(VisibleLines(hwnd, p, dc.hdc));
    if (nLine < p->nFirstLine) p->nFirstLine = nLine;
    else if (nLine >= p->nFirstLine + nVisible) p->nFirstLine = nLine - nVisible + 1;
    // After a deletion the view may reach past the last line; it is pulled back so that text fills
    // it again when there are enough lines.
    if (p->nFirstLine + nVisible > lines.size() && lines.size() > nVisible) p->nFirstLine = lines.size() - nVisible;
    UpdateScrollBar(hwnd, p, dc.hdc, lines);
  } else {
    std::u16string text = Shown(p, TextOf(hwnd));
    RECT rc = FormatRect(hwnd, p);
    int x = TextWidthWide(dc.hdc, text.substr(0, p->nCaret));
    int w = rc.right - rc.left;
    // Scrolls a quarter of the width further than needed, so that the next few characters do not
    // scroll again. With w = 100, a caret at x = 250 gives nScrollX = 175 and is shown at 75.
    if (x - p->nScrollX > w) p->nScrollX = x - w + w / 4;
    if (x < p->nScrollX) p->nScrollX = std::max(0, x - w / 4);
  }
  Redraw(hwnd);
}

void Notify(HWND hwnd, WORD wCode) { NotifyParent(hwnd, wCode); }

// To be called after the text and the selection are in place. The parent hears EN_UPDATE before
// the view is adjusted and EN_CHANGE after it.
void Changed(HWND hwnd, EditState *p) {
  p->bModified = true;
  Notify(hwnd, EN_UPDATE);
  ScrollToCaret(hwnd, p);
  Notify(hwnd, EN_CHANGE);
}

// Must run before the text or the selection is replaced, as it copies both from their current
// state.
void SaveUndo(HWND hwnd, EditState *p) {
  p->undoText = TextOf(hwnd);
  p->nUndoAnchor = p->nAnchor;
  p->nUndoCaret = p->nCaret;
  p->bCanUndo = true;
}

// Replaces the selection by a text; with bLimit what is typed or pasted is cut to the limit.
// Returns false when nothing could be put in.
bool ReplaceSelection(HWND hwnd, EditState *p, std::u16string insert, bool bLimit, bool bUndo) {
  std::u16string text = TextOf(hwnd);
  // The clamp keeps the range inside the text; replace() below throws when its start lies past the
  // end.
  size_t a = std::min(SelMin(p), text.size()), b = std::min(SelMax(p), text.size());
  DWORD style = StyleOf(hwnd);
  if (!Multi(style)) {
    // A single-line edit keeps only the first line of what is put in.
    size_t n = insert.find_first_of(u"\r\n");
    if (n != std::u16string::npos) insert.resize(n);
  }
  if (style & ES_UPPERCASE)
    for (char16_t &c : insert) c = UpperWide(c);
  if (style & ES_LOWERCASE)
    for (char16_t &c : insert) c = LowerWide(c);
  // The selection is about to go, so its length counts as room: a limit of 10, a text of 9 and a
  // selection of 3 leave 4. The comparison comes first because WM_SETTEXT may have put in more
  // than the limit, and the unsigned subtraction would then wrap.
  size_t nRoom = text.size() - (b - a) < p->nLimit ? p->nLimit - (text.size() - (b - a)) : 0;
  bool bCut = false;
  if (bLimit && insert.size() > nRoom) {
    insert.resize(nRoom);
    bCut = true;
  }
  // Nothing fits and nothing is selected, so the text stays as it is and the undo state is kept.
  // With a selection the code goes on, since removing it is still a change.
  if (bCut && insert.empty() && a == b) {
    Notify(hwnd, EN_MAXTEXT);
    MessageBeep(0);
    return false;
  }
  if (bUndo) SaveUndo(hwnd, p);
  text.replace(a, b - a, insert);
  SetTextOf(hwnd, text);
  p->nAnchor = p->nCaret = a + insert.size();
  if (bCut) Notify(hwnd, EN_MAXTEXT);
  return true;
}

void TypeChar(HWND hwnd, EditState *p, char16_t c) {
  DWORD style = StyleOf(hwnd);
  if (style & ES_READONLY) {
    MessageBeep(0);
    return;
  }
  if ((style & ES_NUMBER) && (c < u'0' || c > u'9')) {
    MessageBeep(0);
    return;
  }
  std::u16string s(1, c);
  // Enter is stored as CR LF, the form DeleteRange removes as one piece.
  if (c == u'\r') s = u"\r\n";
  if (ReplaceSelection(hwnd, p, s, true, true)) Changed(hwnd, p);
}

// With nothing selected, the anchor is moved to select the neighbouring character and
// ReplaceSelection then removes it. Callers that want only a selection removed must check first
// that there is one.
void DeleteRange(HWND hwnd, EditState *p, bool bForward) {
  if (StyleOf(hwnd) & ES_READONLY) return;
  std::u16string text = TextOf(hwnd);
  if (SelMin(p) == SelMax(p)) {
    if (bForward) {
      if (p->nCaret >= text.size()) return;
      p->nAnchor = p->nCaret + ((text[p->nCaret] == u'\r' && p->nCaret + 1 < text.size() && text[p->nCaret + 1] == u'\n') ? 2 : 1);
    } else {
      if (p->nCaret == 0) return;
      // A CR LF pair goes as a whole. In "ab\r\ncd" with the caret at 4, the anchor becomes 2 and
      // "abcd" remains.
      p->nAnchor = p->nCaret - ((p->nCaret >= 2 && text[p->nCaret - 1] == u'\n' && text[p->nCaret - 2] == u'\r') ? 2 : 1);
    }
  }
  ReplaceSelection(hwnd, p, std::u16string(), false, true);
  Changed(hwnd, p);
}

void CopyToClipboard(HWND hwnd, EditState *p) {
  // These cases return before the clipboard is opened, so its previous contents survive.
  if (p->cPassword || SelMin(p) == SelMax(p)) return;
  std::u16string text = TextOf(hwnd).substr(SelMin(p), SelMax(p) - SelMin(p));
  std::string ansi = WideToAnsi(text.data(), ptrdiff_t(text.size()));
  if (!OpenClipboard(hwnd)) return;
  EmptyClipboard();
  HANDLE h = GlobalAlloc(GMEM_MOVEABLE, ansi.size() + 1);
  if (h) {
    memcpy(GlobalLock(h), ansi.c_str(), ansi.size() + 1);
    GlobalUnlock(h);
    // Once SetClipboardData succeeds the memory belongs to the system, so it must not be freed
    // here.
    SetClipboardData(CF_TEXT, h);
  }
  CloseClipboard();
}

void Paste(HWND hwnd, EditState *p) {
  if ((StyleOf(hwnd) & ES_READONLY) || !OpenClipboard(hwnd)) return;
  HANDLE h = GetClipboardData(CF_TEXT);
  // The handle stays the clipboard's property, so the text is copied out before the clipboard is
  // closed. The copy ends at the first zero byte.
  std::string ansi = h ? std::string(static_cast<const char *>(GlobalLock(h))) : std::string();
  if (h) GlobalUnlock(h);
  CloseClipboard();
  if (ansi.empty()) return;
  if (ReplaceSelection(hwnd, p, CodePageToWide(ansi.data(), ptrdiff_t(ansi.size()), CP_ACP), true, true)) Changed(hwnd, p);
}

// The character at a client point.
size_t CharAt(HWND hwnd, EditState *p, POINT pt) {
  EditDC dc(hwnd, p);
  std::vector<Line> lines = Layout(hwnd, p, dc.hdc);
  RECT rc = FormatRect(hwnd, p);
  size_t nLine = 0;
  if (Multi(StyleOf(hwnd))) {
    int h = std::max(1, LineHeight(dc.hdc));
    int n = pt.y < rc.top ? 0 : (pt.y - rc.top) / h;
    // A point below the text counts as on the last line, one above the format rectangle as on the
    // first visible line.
    nLine = std::min(lines.size() - 1, p->nFirstLine + size_t(n));
  }
  std::u16string text = Shown(p, TextOf(hwnd));
  const Line &l = lines[nLine];
  int x = pt.x - rc.left + (Multi(StyleOf(hwnd)) ? 0 : p->nScrollX);
  for (size_t i = 0; i < l.nLen; ++i) {
    int w0 = TextWidthWide(dc.hdc, text.substr(l.nStart, i));
    int w1 = TextWidthWide(dc.hdc, text.substr(l.nStart, i + 1));
    // The nearer edge of the character wins: for one that spans 10 to 20, x = 14 gives the
    // position before it and x = 15 the one after it.
    if (x < (w0 + w1) / 2) return l.nStart + i;
  }
  return l.nStart + l.nLen;
}

void Paint(HWND hwnd, HDC hdc, EditState *p) {
  DWORD style = StyleOf(hwnd);
  bool bEnabled = EnabledNow(hwnd);
  HBRUSH hbr = ParentColors(hwnd, hdc, (style & ES_READONLY) || !bEnabled ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  RECT rcClient;
  GetClientRect(hwnd, &rcClient);
  FillRect(hdc, &rcClient, hbr);
  HGDIOBJ hOld = SelectControlFont(hdc, p->hFont);
  // Comes after ParentColors, so that the grey of a disabled edit overrides a text colour the
  // parent has set.
  if (!bEnabled) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
  SetBkMode(hdc, TRANSPARENT);
  std::vector<Line> lines = Layout(hwnd, p, hdc);
  std::u16string text = Shown(p, TextOf(hwnd));
  RECT rc = FormatRect(hwnd, p);
  int h = LineHeight(hdc);
  bool bMulti = Multi(style);
  // A single line is centred vertically: a height of 20 and a line of 16 start it 2 pixels down. A
  // line taller than the rectangle starts at its top.
  int y = bMulti ? rc.top : rc.top + std::max(0, int(rc.bottom - rc.top - h) / 2);
  bool bShowSel = (p->bFocus || (style & ES_NOHIDESEL)) && SelMin(p) != SelMax(p);
  COLORREF crText = GetTextColor(hdc);
  int nSaved = SaveDC(hdc);
  IntersectClipRect(hdc, rc.left, rc.top, rc.right, rc.bottom);
  // A last line that fits only in part is drawn too; the clip region cuts it off.
  for (size_t i = bMulti ? p->nFirstLine : 0; i < lines.size() && y < rc.bottom; ++i, y += h) {
    const Line &l = lines[i];
    std::u16string s = text.substr(l.nStart, l.nLen);
    int w = TextWidthWide(hdc, s);
    int x = rc.left - (bMulti ? 0 : p->nScrollX);
    if (style & ES_CENTER) x = rc.left + (rc.right - rc.left - w) / 2;
    else if (style & ES_RIGHT) x = rc.right - w;
    TextOutWide(hdc, x, y, s);
    if (bShowSel) {
      // The part of the selection on this line. Selection 3 to 8 on a line that covers 5 to 15
      // gives 5 to 8; a line outside the selection gives a >= b and is skipped.
      size_t a = std::max(SelMin(p), l.nStart), b = std::min(SelMax(p), l.nStart + l.nLen);
      if (a < b) {
        int xa = x + TextWidthWide(hdc, text.substr(l.nStart, a - l.nStart));
        int xb = x + TextWidthWide(hdc, text.substr(l.nStart, b - l.nStart));
        FillSolid(hdc, {xa, y, xb, y + h}, GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        TextOutWide(hdc, xa, y, text.substr(a, b - a));
        SetTextColor(hdc, crText);
      }
    }
  }
  // RestoreDC brings back the font that was selected at SaveDC, the control's own, so the old font
  // must be selected after it.
  RestoreDC(hdc, nSaved);
  SelectObject(hdc, hOld);
}

LRESULT LineMessage(HWND hwnd, EditState *p, UINT msg, WPARAM wParam, LPARAM lParam) {
  EditDC dc(hwnd, p);
  std::vector<Line> lines = Layout(hwnd, p, dc.hdc);
  switch (msg) {
    case EM_GETLINECOUNT: return LRESULT(lines.size());
    case EM_LINEINDEX: {
      size_t n = wParam == WPARAM(-1) ? LineOf(lines, p->nCaret) : size_t(wParam);
      return n < lines.size() ? LRESULT(lines[n].nStart) : -1;
    }
    case EM_LINELENGTH: {
      if (wParam == WPARAM(-1)) {
        if (SelMin(p) == SelMax(p)) return LRESULT(lines[LineOf(lines, p->nCaret)].nLen);
        size_t a = LineOf(lines, SelMin(p)), b = LineOf(lines, SelMax(p));
        // With a selection the answer is the number of unselected characters on the lines it
        // touches. For "abcde\r\nfghij" with 3 to 8 selected, that is 3 before and 4 after, so 7.
        return LRESULT(SelMin(p) - lines[a].nStart + (lines[b].nStart + lines[b].nLen - SelMax(p)));
      }
      // Here wParam is a character position, not a line number.
      return LRESULT(lines[LineOf(lines, size_t(wParam))].nLen);
    }
    case EM_LINEFROMCHAR: return LRESULT(LineOf(lines, wParam == WPARAM(-1) ? p->nCaret : size_t(wParam)));
    case EM_GETLINE: {
      size_t n = size_t(wParam);
      char *psz = reinterpret_cast<char *>(lParam);
      if (!psz || n >= lines.size()) return 0;
      WORD wMax;
      // The caller passes the buffer's size in its first two bytes, so it must be read before the
      // text overwrites it. The copied text gets no terminating zero; the return value is its
      // length in bytes.
      memcpy(&wMax, psz, 2);
      std::u16string text = TextOf(hwnd);
      std::u16string s = text.substr(lines[n].nStart, lines[n].nLen);
      std::string ansi = WideToAnsi(s.data(), ptrdiff_t(s.size()));
      size_t nCopy = std::min(ansi.size(), size_t(wMax));
      memcpy(psz, ansi.data(), nCopy);
      return LRESULT(nCopy);
    }
    case EM_GETFIRSTVISIBLELINE: return Multi(StyleOf(hwnd)) ? LRESULT(p->nFirstLine) : 0;
    case EM_LINESCROLL: {
      long nLine = long(p->nFirstLine) + long(lParam);
      // The last line may be scrolled up to the top here, while EM_SCROLL stops as soon as the end
      // is visible: with 10 lines and 4 visible, the limits are 9 and 6.
      p->nFirstLine = size_t(std::max(0L, std::min(nLine, long(lines.size()) - 1)));
      UpdateScrollBar(hwnd, p, dc.hdc, lines);
      Redraw(hwnd);
      return TRUE;
    }
    case EM_SCROLL: {
      long nVisible = VisibleLines(hwnd, p, dc.hdc), n = 0;
      switch (wParam) {
        case SB_LINEDOWN: n = 1; break;
        case SB_LINEUP: n = -1; break;
        case SB_PAGEDOWN: n = nVisible; break;
        case SB_PAGEUP: n = -nVisible; break;
        default: return 0;
      }
      size_t nOld = p->nFirstLine;
      long nLine = long(p->nFirstLine) + n;
      long nMax = std::max(0L, long(lines.size()) - nVisible);
      p->nFirstLine = size_t(std::max(0L, std::min(nLine, nMax)));
      UpdateScrollBar(hwnd, p, dc.hdc, lines);
      Redraw(hwnd);
      // Reports the lines really moved, which may be fewer than asked for at either end.
      return MAKELRESULT(WORD(long(p->nFirstLine) - long(nOld)), TRUE);
    }
    case EM_POSFROMCHAR: {
      size_t nPos = size_t(wParam), nLine = LineOf(lines, nPos);
      std::u16string text = Shown(p, TextOf(hwnd));
      RECT rc = FormatRect(hwnd, p);
      int x = rc.left + TextWidthWide(dc.hdc, text.substr(lines[nLine].nStart, nPos - lines[nLine].nStart));
      int y = rc.top + int(long(nLine) - long(p->nFirstLine)) * LineHeight(dc.hdc);
      return MAKELRESULT(WORD(x), WORD(y));
    }
    default: return 0;
  }
}

}  // namespace

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The state is created with WM_NCCREATE and looked up for later messages. When there is none,
  // the message goes to the default procedure below.
  EditState *p = msg == WM_NCCREATE ? MakeState<EditState>(hwnd) : StateOf<EditState>(hwnd);
  LRESULT r;
  if (FontMessage(hwnd, p, msg, wParam, lParam, &r)) {
    // Another font changes widths and line heights, and with them the wrapping and the visible
    // lines.
    if (msg == WM_SETFONT && p) ScrollToCaret(hwnd, p);
    return r;
  }
  if (!p) return DefWindowProcA(hwnd, msg, wParam, lParam);
  DWORD style = StyleOf(hwnd);
  switch (msg) {
    case WM_NCCREATE:
      if (style & ES_PASSWORD) p->cPassword = u'*';
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      const MSG *m = reinterpret_cast<const MSG *>(lParam);
      // Enter is claimed only with ES_WANTRETURN; otherwise the dialog keeps it for its default
      // button.
      if (Multi(style) && m && m->message == WM_KEYDOWN && m->wParam == VK_RETURN && (style & ES_WANTRETURN))
        code |= DLGC_WANTALLKEYS;
      return code;
    }
    // Paint fills the whole client area itself, so a separate erase would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintControl(hwnd, p, Paint);
    case WM_SETTEXT: {
      std::u16string text = lParam ? CodePageToWide(reinterpret_cast<const char *>(lParam), -1, CP_ACP) : u"";
      SetTextOf(hwnd, text);
      // The old positions and undo text belong to the replaced text, so they are dropped. Changed
      // is not used here because it would mark the edit as modified.
      p->nAnchor = p->nCaret = 0;
      p->nFirstLine = 0;
      p->nScrollX = 0;
      p->bModified = false;
      p->bCanUndo = false;
      if (!Multi(style)) {
        Notify(hwnd, EN_UPDATE);
        Redraw(hwnd);
        Notify(hwnd, EN_CHANGE);
      } else {
        ScrollToCaret(hwnd, p);
      }
      return TRUE;
    }
    case WM_GETTEXT: return GetTextMessage(TextOf(hwnd), wParam, lParam);
    case WM_GETTEXTLENGTH: {
      std::u16string text = TextOf(hwnd);
      // Counts the bytes of the ANSI form, not the UTF-16 units: a double-byte character counts as
      // two.
      return LRESULT(WideToAnsi(text.data(), ptrdiff_t(text.size())).size());
    }
    case WM_CHAR: {
      BYTE c = BYTE(wParam);
      // Ctrl with a letter arrives as the letter's place in the alphabet, so 1 is Ctrl+A and 26 is
      // Ctrl+Z. Backspace is 8.
      if (c == 1) return Send(hwnd, EM_SETSEL, 0, -1);
      if (c == 3) return Send(hwnd, WM_COPY, 0, 0);
      if (c == 22) return Send(hwnd, WM_PASTE, 0, 0);
      if (c == 24) return Send(hwnd, WM_CUT, 0, 0);
      if (c == 26) return Send(hwnd, WM_UNDO, 0, 0);
      if (c == 8) {
        DeleteRange(hwnd, p, false);
        return 0;
      }
      if (c == '\r' && !Multi(style)) return 0;
      if (c == '\t' || c == 27 || (c < 0x20 && c != '\r')) return 0;
      // A double-byte character comes as its lead byte and then its trail byte.
      static thread_local BYTE t_bLead = 0;
      // A lead byte kept from the previous WM_CHAR is joined with this one. In code page 932, 0x82
      // is kept and 0xA0 then completes U+3042.
      if (t_bLead) {
        char sz[2] = {char(t_bLead), char(c)};
        t_bLead = 0;
        std::u16string w = CodePageToWide(sz, 2, CP_ACP);
        if (!w.empty()) TypeChar(hwnd, p, w[0]);
        return 0;
      }
      if (IsDBCSLeadByte(c)) {
        t_bLead = c;
        return 0;
      }
      char sz[1] = {char(c)};
      std::u16string w = CodePageToWide(sz, 1, CP_ACP);
      if (!w.empty()) TypeChar(hwnd, p, w[0]);
      return 0;
    }
    case WM_KEYDOWN: {
      std::u16string text = TextOf(hwnd);
      bool bShift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
      size_t nCaret = p->nCaret;
      switch (wParam) {
        case VK_LEFT: nCaret = nCaret > 0 ? nCaret - 1 : 0; break;
        case VK_RIGHT: nCaret = std::min(text.size(), nCaret + 1); break;
        case VK_HOME: nCaret = 0; break;
        case VK_END: nCaret = text.size(); break;
        case VK_DELETE: DeleteRange(hwnd, p, true); return 0;
        case VK_UP: case VK_DOWN: {
          if (!Multi(style)) return 0;
          EditDC dc(hwnd, p);
          std::vector<Line> lines = Layout(hwnd, p, dc.hdc);
          size_t nLine = LineOf(lines, nCaret), nCol = nCaret - lines[nLine].nStart;
          if (wParam == VK_UP && nLine > 0) --nLine;
          else if (wParam == VK_DOWN && nLine + 1 < lines.size()) ++nLine;
          // The column is cut to the length of the new line: from column 8 to a line of 3
          // characters the caret lands at its end. The earlier column is not remembered for the
          // next move.
          nCaret = lines[nLine].nStart + std::min(nCol, lines[nLine].nLen);
          break;
        }
        default: return 0;
      }
      p->nCaret = nCaret;
      // With Shift held the anchor stays, which extends the selection; without it the selection
      // collapses to the caret.
      if (!bShift) p->nAnchor = nCaret;
      ScrollToCaret(hwnd, p);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      if (!HasFocusNow(hwnd)) SetFocus(hwnd);
      p->nAnchor = p->nCaret = CharAt(hwnd, p, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      Redraw(hwnd);
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      std::u16string text = TextOf(hwnd);
      size_t n = CharAt(hwnd, p, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      // Grows from the clicked position in both directions up to a blank or a line break. In "ab
      // cd ef" a click at 4 selects 3 to 5.
      size_t a = n, b = n;
      while (a > 0 && text[a - 1] != u' ' && text[a - 1] != u'\n') --a;
      while (b < text.size() && text[b] != u' ' && text[b] != u'\r') ++b;
      p->nAnchor = a;
      p->nCaret = b;
      Redraw(hwnd);
      return 0;
    }
    case WM_SETFOCUS:
      p->bFocus = true;
      CreateCaret(hwnd, nullptr, 1, 13);
      ShowCaret(hwnd);
      Redraw(hwnd);
      Notify(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      p->bFocus = false;
      // A message queue has only one caret, so it is given up together with the focus.
      DestroyCaret();
      Redraw(hwnd);
      Notify(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_ENABLE: Redraw(hwnd); return 0;
    case WM_SIZE: ScrollToCaret(hwnd, p); return 0;
    case WM_VSCROLL: return LineMessage(hwnd, p, EM_SCROLL, LOWORD(wParam), 0), 0;
    case WM_MOUSEWHEEL: {
      short nDelta = short(HIWORD(wParam));
      // Three lines for each wheel message, whatever the size of the delta; a positive one scrolls
      // up.
      LineMessage(hwnd, p, EM_LINESCROLL, 0, nDelta > 0 ? -3 : 3);
      return 0;
    }
    case EM_GETSEL: {
      DWORD a = DWORD(SelMin(p)), b = DWORD(SelMax(p));
      if (wParam) *reinterpret_cast<DWORD *>(wParam) = a;
      if (lParam) *reinterpret_cast<DWORD *>(lParam) = b;
      // The return value has 16 bits for each end and stops at 0xFFFF; the pointers receive the
      // full positions.
      return MAKELRESULT(WORD(std::min<DWORD>(a, 0xFFFF)), WORD(std::min<DWORD>(b, 0xFFFF)));
    }
    case EM_SETSEL: {
      size_t n = TextOf(hwnd).size();
      // The casts through int keep -1 recognisable where WPARAM and LPARAM are 64 bits wide.
      long a = long(int(wParam)), b = long(int(lParam));
      if (a == -1) {
        p->nAnchor = p->nCaret;
      } else {
        // An end of -1 or past the text means the end of the text, so 0 and -1 select everything.
        // The order is kept: a start above the end leaves the caret at the lower position.
        if (b == -1 || size_t(b) > n) b = long(n);
        if (a < 0 || size_t(a) > n) a = long(n);
        p->nAnchor = size_t(a);
        p->nCaret = size_t(b);
      }
      Redraw(hwnd);
      return 0;
    }
    case EM_REPLACESEL: {
      std::u16string text = lParam ? CodePageToWide(reinterpret_cast<const char *>(lParam), -1, CP_ACP) : u"";
      ReplaceSelection(hwnd, p, text, false, wParam != 0);
      Changed(hwnd, p);
      return 0;
    }
    case EM_SCROLLCARET: ScrollToCaret(hwnd, p); return TRUE;
    case EM_LIMITTEXT: p->nLimit = wParam ? size_t(wParam) : 0x7FFFFFFE; return 0;
    case EM_GETLIMITTEXT: return LRESULT(p->nLimit);
    case EM_GETMODIFY: return p->bModified;
    case EM_SETMODIFY: p->bModified = wParam != 0; return 0;
    case EM_CANUNDO: return p->bCanUndo;
    case EM_UNDO: case WM_UNDO: {
      if (!p->bCanUndo) return FALSE;
      std::u16string text = TextOf(hwnd);
      size_t a = p->nAnchor, c = p->nCaret;
      SetTextOf(hwnd, p->undoText);
      p->nAnchor = p->nUndoAnchor;
      p->nCaret = p->nUndoCaret;
      // The replaced text and selection become the new undo state, so a second undo brings the
      // change back.
      p->undoText = text;
      p->nUndoAnchor = a;
      p->nUndoCaret = c;
      Changed(hwnd, p);
      return TRUE;
    }
    case EM_EMPTYUNDOBUFFER: p->bCanUndo = false; return 0;
    case EM_SETPASSWORDCHAR: p->cPassword = wParam ? CodePageToWide(std::string(1, char(wParam)).c_str(), 1, CP_ACP)[0] : 0; Redraw(hwnd); return 0;
    case EM_GETPASSWORDCHAR: return p->cPassword ? LRESULT(BYTE(WideToAnsiChar(p->cPassword))) : 0;
    case EM_SETREADONLY:
      // The style bit itself is the read-only state; typing, deleting and pasting read it afresh.
      SetWindowLongA(hwnd, GWL_STYLE, LONG(wParam ? style | ES_READONLY : style & ~ES_READONLY));
      Redraw(hwnd);
      return TRUE;
    case EM_SETMARGINS:
      if (wParam & EC_LEFTMARGIN) p->nLeftMargin = LOWORD(lParam) == EC_USEFONTINFO ? 1 : short(LOWORD(lParam));
      if (wParam & EC_RIGHTMARGIN) p->nRightMargin = HIWORD(lParam) == EC_USEFONTINFO ? 1 : short(HIWORD(lParam));
      Redraw(hwnd);
      return 0;
    case EM_GETMARGINS: return MAKELRESULT(WORD(p->nLeftMargin), WORD(p->nRightMargin));
    case EM_GETRECT:
      if (lParam) *reinterpret_cast<RECT *>(lParam) = FormatRect(hwnd, p);
      return 0;
    case EM_SETRECT: case EM_SETRECTNP:
      if (lParam) {
        p->rcFormat = *reinterpret_cast<const RECT *>(lParam);
        p->bFormatSet = true;
      } else {
        p->bFormatSet = false;
      }
      if (msg == EM_SETRECT) Redraw(hwnd);
      return 0;
    case EM_CHARFROMPOS: {
      size_t n = CharAt(hwnd, p, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      EditDC dc(hwnd, p);
      return MAKELRESULT(WORD(n), WORD(LineOf(Layout(hwnd, p, dc.hdc), n)));
    }
    case EM_GETLINECOUNT: case EM_LINEINDEX: case EM_LINELENGTH: case EM_LINEFROMCHAR: case EM_GETLINE:
    case EM_GETFIRSTVISIBLELINE: case EM_LINESCROLL: case EM_SCROLL: case EM_POSFROMCHAR:
      return LineMessage(hwnd, p, msg, wParam, lParam);
    case EM_SETTABSTOPS: return TRUE;
    case EM_FMTLINES: return wParam;
    case WM_COPY: CopyToClipboard(hwnd, p); return 0;
    case WM_CUT:
      CopyToClipboard(hwnd, p);
      // The check for a selection is needed because DeleteRange would otherwise remove the
      // character after the caret. WM_CLEAR checks for the same reason.
      if (!(style & ES_READONLY) && SelMin(p) != SelMax(p)) DeleteRange(hwnd, p, true);
      return 0;
    case WM_CLEAR:
      if (!(style & ES_READONLY) && SelMin(p) != SelMax(p)) DeleteRange(hwnd, p, true);
      return 0;
    case WM_PASTE: Paste(hwnd, p); return 0;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

}  // namespace w32::ws
