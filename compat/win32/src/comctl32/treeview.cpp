// The tree view control ("SysTreeView32").
//
// Rows are one item height apart (the font's height plus 3, or an image's height when that is
// taller).  Each row has, from the left: one indent per level (and one for the roots with
// TVS_LINESATROOT), the expand button in the last indent, the state image (where a state image
// list is set; index 0 draws nothing), the normal image, and the label.  A click selects the item
// on the way down (TVN_SELCHANGING, TVN_SELCHANGED) and sends NM_CLICK when the button goes up,
// so the parent can ask TVM_HITTEST where the pointer (GetCursorPos) is.  Every key goes to the
// parent as TVN_KEYDOWN first.
#include "comctl.h"

#include "user32/controls.h"
#include "user32/draw.h"

#include "kernel32/codepage.h"

#include <windowsx.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace w32::cc {

using namespace w32::ws;

namespace {

// Holds a tree of items and turns mouse, keyboard and TVM_ messages into changes of it, telling
// the parent of selection, expansion and deletion through WM_NOTIFY. TreeViewProc looks a handle
// up with ItemOf and hands the item to the function that does the work. Positions come from one
// flattened list of the showing items: a row number is an index into it, nTop is the first row
// drawn, and Layout turns a row into the rectangles that Paint, HitTest and the rectangle messages
// share. Insert, Expand and TVM_DELETEITEM call UpdateScroll afterwards because the number of rows
// may have changed.
struct TreeItem {
  HTREEITEM h = nullptr;
  TreeItem *pParent = nullptr;
  std::vector<TreeItem *> children;
  std::u16string text;
  bool bCallbackText = false;
  int nImage = 0, nSelImage = 0;
  UINT uState = 0;
  int nChildren = -1;  // -1: from the children there are
  LPARAM lParam = 0;
};

// The map owns the items; roots and the children lists hold plain pointers to them, so an item
// must leave its sibling list before it leaves the map. The items sit behind unique_ptr, so those
// pointers stay good while the map grows. hCaret and hDrop are handles, not pointers, and Delete
// clears them.
struct TreeState : ControlBase {
  std::map<HTREEITEM, std::unique_ptr<TreeItem>> items;
  std::vector<TreeItem *> roots;
  HTREEITEM hCaret = nullptr, hDrop = nullptr;
  HIMAGELIST hNormal = nullptr, hStateList = nullptr;
  int nIndent = 19;
  int nItemHeight = 0;  // 0: from the font
  int nTop = 0;         // first visible row
  COLORREF crBk = CLR_NONE, crText = CLR_NONE;
  bool bFocus = false;
  bool bDown = false;
  uintptr_t nNext = 1;
  // The control's own bold copy of hFont. Paint makes it, a font message drops it so that the next
  // Paint makes one from the current font, and the destructor deletes what is left.
  HFONT hBold = nullptr;
  ~TreeState() override {
    if (hBold) DeleteObject(hBold);
  }
};

// A handle is a key, not an address, so a stale, null or made-up one gives nullptr without being
// dereferenced. TVI_ROOT is not in the map either and also comes back as nullptr.
TreeItem *ItemOf(TreeState *p, HTREEITEM h) {
  auto it = p->items.find(h);
  return it == p->items.end() ? nullptr : it->second.get();
}

std::vector<TreeItem *> &Siblings(TreeState *p, TreeItem *i) { return i->pParent ? i->pParent->children : p->roots; }

// A count given by the program wins over the real children, so an item can show a button before it
// has any; the parent can insert them on TVN_ITEMEXPANDING.
bool HasChildren(const TreeItem *i) { return i->nChildren >= 0 ? i->nChildren != 0 : !i->children.empty(); }

int Depth(const TreeItem *i) {
  int n = 0;
  for (const TreeItem *p = i->pParent; p; p = p->pParent) ++n;
  return n;
}

// The items that show, top to bottom (the children of expanded items).
void Visible(const std::vector<TreeItem *> &level, std::vector<TreeItem *> &out) {
  for (TreeItem *i : level) {
    out.push_back(i);
    // An item's children follow it directly, before its next sibling. With A open over A1 and A2,
    // and B after A, the list is A, A1, A2, B.
    if ((i->uState & TVIS_EXPANDED) && !i->children.empty()) Visible(i->children, out);
  }
}

std::vector<TreeItem *> VisibleItems(TreeState *p) {
  std::vector<TreeItem *> out;
  Visible(p->roots, out);
  return out;
}

// A height set with TVM_SETITEMHEIGHT wins, even over a taller font or image. Otherwise a font
// height of 15 gives 18; a 16 pixel image needs 17 and changes nothing, while a 32 pixel one makes
// the row 33.
int ItemHeight(HWND hwnd, TreeState *p) {
  if (p->nItemHeight > 0) return p->nItemHeight;
  int h = FontLineHeight(hwnd, p->hFont) + 3;
  int cx, cy;
  if (p->hNormal && ImageListSize(p->hNormal, &cx, &cy)) h = std::max(h, cy + 1);
  if (p->hStateList && ImageListSize(p->hStateList, &cx, &cy)) h = std::max(h, cy + 1);
  return h;
}

// Fills the three NMHDR fields, so callers can pass an uninitialised header. For a larger
// notification structure the header must be its first member, as the parent gets this address as
// lParam. With no parent the result is 0, which callers read as consent.
void Notify(HWND hwnd, NMHDR *pHeader, UINT uCode, LRESULT *pResult = nullptr) {
  pHeader->hwndFrom = hwnd;
  pHeader->idFrom = IdOf(hwnd);
  pHeader->code = uCode;
  HWND hParent = ParentOfControl(hwnd);
  LRESULT r = hParent ? Send(hParent, WM_NOTIFY, pHeader->idFrom, (LPARAM)pHeader) : 0;
  if (pResult) *pResult = r;
}

std::string AnsiOf(const std::u16string &s) { return WideToAnsi(s.data(), ptrdiff_t(s.size())); }

void FillItem(TreeItem *i, TVITEMA &item) {
  item.hItem = i->h;
  item.state = i->uState;
  item.iImage = i->nImage;
  item.iSelectedImage = i->nSelImage;
  item.cChildren = HasChildren(i) ? 1 : 0;
  item.lParam = i->lParam;
}

std::u16string TextOfItem(HWND hwnd, TreeItem *i) {
  if (!i->bCallbackText) return i->text;
  char sz[260] = "";
  NMTVDISPINFOA di{};
  di.item.mask = TVIF_TEXT;
  FillItem(i, di.item);
  // The parent may write into sz or point pszText at a string of its own; either is converted
  // before this function returns. Without an answer sz stays empty, and so does the label.
  di.item.pszText = sz;
  di.item.cchTextMax = sizeof sz;
  Notify(hwnd, &di.hdr, TVN_GETDISPINFOA);
  return CodePageToWide(di.item.pszText ? di.item.pszText : "", -1, CP_ACP);
}

// What a row consists of, in client coordinates.
struct RowLayout {
  RECT rcRow{}, rcButton{}, rcState{}, rcImage{}, rcLabel{};
};

// nRow counts from the top of the whole list, not of the window, so nTop is taken off: row 7 with
// nTop 5 and a height of 18 starts at y 36, and rows scrolled off the top get negative
// coordinates. Parts the row does not have keep their empty rectangles, which Paint and HitTest
// test for. For a callback item this sends TVN_GETDISPINFO to measure the label.
RowLayout Layout(HWND hwnd, TreeState *p, TreeItem *i, int nRow) {
  RowLayout l;
  DWORD style = StyleOf(hwnd);
  int h = ItemHeight(hwnd, p);
  RECT rc;
  GetClientRect(hwnd, &rc);
  int y = (nRow - p->nTop) * h;
  l.rcRow = {0, y, rc.right, y + h};
  int nLevels = Depth(i) + ((style & TVS_LINESATROOT) ? 1 : 0);
  int x = nLevels * p->nIndent;
  if (nLevels > 0 && HasChildren(i) && (style & TVS_HASBUTTONS)) {
    // Centres a 9 pixel box in the last indent. With an indent of 19 and two levels, x is 38, cx
    // is 29 and the box covers 25 to 33; Paint puts the connecting lines on the same centre.
    int cx = x - p->nIndent / 2;
    l.rcButton = {cx - 4, y + h / 2 - 4, cx + 5, y + h / 2 + 5};
  }
  int cx, cy;
  if (p->hStateList && ImageListSize(p->hStateList, &cx, &cy)) {
    l.rcState = {x, y + (h - cy) / 2, x + cx, y + (h - cy) / 2 + cy};
    x += cx;
  }
  if (p->hNormal && ImageListSize(p->hNormal, &cx, &cy)) {
    l.rcImage = {x, y + (h - cy) / 2, x + cx, y + (h - cy) / 2 + cy};
    x += cx + 3;
  }
  HDC hdc = GetDC(hwnd);
  HGDIOBJ hOld = SelectControlFont(hdc, (i->uState & TVIS_BOLD) && p->hBold ? p->hBold : p->hFont);
  int w = TextWidthWide(hdc, TextOfItem(hwnd, i));
  SelectObject(hdc, hOld);
  ReleaseDC(hwnd, hdc);
  l.rcLabel = {x, y, x + w + 4, y + h};
  return l;
}

int RowOf(TreeState *p, TreeItem *i) {
  std::vector<TreeItem *> v = VisibleItems(p);
  auto it = std::find(v.begin(), v.end(), i);
  return it == v.end() ? -1 : int(it - v.begin());
}

int VisibleRows(HWND hwnd, TreeState *p) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  return std::max(1, int(rc.bottom) / std::max(1, ItemHeight(hwnd, p)));
}

void UpdateScroll(HWND hwnd, TreeState *p) {
  if (StyleOf(hwnd) & TVS_NOSCROLL) return;
  int n = int(VisibleItems(p).size()), nPage = VisibleRows(hwnd, p);
  // The last page sets the limit: 20 rows with 8 to a page allow nTop up to 12. This comes before
  // the SCROLLINFO is filled, so the scroll bar gets the corrected position. The range ends at n -
  // 1 because it includes its last value.
  if (p->nTop > std::max(0, n - nPage)) p->nTop = std::max(0, n - nPage);
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, n - 1), UINT(nPage), p->nTop, 0};
  SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
}

void Expand(HWND hwnd, TreeState *p, TreeItem *i, UINT uCode, bool bNotify);

// Opens the item's closed ancestors, outermost first, with their notifications (as Windows
// does it), and scrolls the item into view.
void EnsureVisible(HWND hwnd, TreeState *p, TreeItem *i) {
  std::vector<TreeItem *> closed;
  for (TreeItem *a = i->pParent; a; a = a->pParent)
    if (!(a->uState & TVIS_EXPANDED)) closed.push_back(a);
  for (auto it = closed.rbegin(); it != closed.rend(); ++it) Expand(hwnd, p, *it, TVE_EXPAND, true);
  int nRow = RowOf(p, i), nPage = VisibleRows(hwnd, p);
  // Scrolls by the least amount: a row above moves to the top, a row below to the bottom. Row 12
  // with nTop 0 and a page of 10 gives nTop 3, which shows rows 3 to 12.
  if (nRow < p->nTop) p->nTop = nRow;
  else if (nRow >= p->nTop + nPage) p->nTop = nRow - nPage + 1;
  UpdateScroll(hwnd, p);
  Redraw(hwnd);
}

// TVN_ITEMEXPANDING, the change, TVN_ITEMEXPANDED (a person's expand, or the first one a
// program asks for).
void Expand(HWND hwnd, TreeState *p, TreeItem *i, UINT uCode, bool bNotify) {
  bool bExpanded = (i->uState & TVIS_EXPANDED) != 0;
  // The low two bits hold the action: 1 collapses, 2 expands, anything else toggles. A request for
  // the state the item already has ends on the next line, with no notification.
  bool bExpand = (uCode & 3) == TVE_EXPAND ? true : (uCode & 3) == TVE_COLLAPSE ? false : !bExpanded;
  if (bExpand == bExpanded) return;
  // Forces the notifications for the first expand even when bNotify is false, so a program that
  // fills branches on demand gets its chance. TVIS_EXPANDEDONCE survives a collapse, so a later
  // TVM_EXPAND is silent.
  if (bExpand && !(i->uState & TVIS_EXPANDEDONCE)) bNotify = true;
  NMTREEVIEWA nm{};
  nm.action = bExpand ? TVE_EXPAND : TVE_COLLAPSE;
  nm.itemNew.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
  FillItem(i, nm.itemNew);
  if (bNotify) {
    LRESULT r;
    Notify(hwnd, &nm.hdr, TVN_ITEMEXPANDINGA, &r);
    if (r) return;
  }
  if (bExpand) i->uState |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  else i->uState &= ~TVIS_EXPANDED;
  if (!bExpand && p->hCaret) {
    // A collapsed item takes the selection of its hidden children.
    for (TreeItem *c = ItemOf(p, p->hCaret); c; c = c->pParent)
      if (c->pParent == i) p->hCaret = i->h;
  }
  if (bNotify) {
    FillItem(i, nm.itemNew);
    Notify(hwnd, &nm.hdr, TVN_ITEMEXPANDEDA);
  }
  UpdateScroll(hwnd, p);
  Redraw(hwnd);
}

// Returns false when the parent refuses with a nonzero answer to TVN_SELCHANGING; nothing has
// changed by then. Picking the current item succeeds without notifications. A null i clears the
// selection.
bool Select(HWND hwnd, TreeState *p, TreeItem *i, UINT uAction) {
  HTREEITEM hOld = p->hCaret;
  if (i && i->h == hOld) return true;
  NMTREEVIEWA nm{};
  nm.action = uAction;
  nm.itemOld.mask = nm.itemNew.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
  if (TreeItem *o = ItemOf(p, hOld)) FillItem(o, nm.itemOld);
  if (i) FillItem(i, nm.itemNew);
  LRESULT r;
  Notify(hwnd, &nm.hdr, TVN_SELCHANGINGA, &r);
  if (r) return false;
  // Looked up again, since the parent may have deleted the old item while it handled
  // TVN_SELCHANGING.
  if (TreeItem *o = ItemOf(p, hOld)) o->uState &= ~TVIS_SELECTED;
  p->hCaret = i ? i->h : nullptr;
  if (i) {
    i->uState |= TVIS_SELECTED;
    // The caret and the state bit are set before this because opening closed ancestors sends
    // notifications, and a parent that queries the control then sees the new selection.
    EnsureVisible(hwnd, p, i);
    // Filled again so that TVN_SELCHANGED carries the state after the change, with TVIS_SELECTED
    // set.
    FillItem(i, nm.itemNew);
  }
  Notify(hwnd, &nm.hdr, TVN_SELCHANGEDA);
  Redraw(hwnd);
  return true;
}

// Deletes the children first, so their TVN_DELETEITEM comes before that of the item itself. The
// item is still linked and in the map during its notification, so the program can query it and
// free what lParam refers to. Erasing it from the map destroys it: i must not be used after the
// last line. Scrolling and redrawing are left to the caller.
void Delete(HWND hwnd, TreeState *p, TreeItem *i) {
  while (!i->children.empty()) Delete(hwnd, p, i->children.back());
  NMTREEVIEWA nm{};
  nm.itemOld.mask = TVIF_HANDLE | TVIF_PARAM;
  FillItem(i, nm.itemOld);
  Notify(hwnd, &nm.hdr, TVN_DELETEITEMA);
  std::vector<TreeItem *> &v = Siblings(p, i);
  v.erase(std::remove(v.begin(), v.end(), i), v.end());
  if (p->hCaret == i->h) p->hCaret = nullptr;
  if (p->hDrop == i->h) p->hDrop = nullptr;
  p->items.erase(i->h);
}

LRESULT Insert(HWND hwnd, TreeState *p, const TVINSERTSTRUCTA *pis) {
  if (!pis) return 0;
  TreeItem *pParent = nullptr;
  if (pis->hParent && pis->hParent != TVI_ROOT) {
    pParent = ItemOf(p, pis->hParent);
    if (!pParent) return 0;
  }
  auto item = std::make_unique<TreeItem>();
  // Handles come from a counter that is not wound back on delete, so a deleted item's handle does
  // not pass to the next one. The first is 0x60000010, the second 0x60000020.
  item->h = (HTREEITEM)(uintptr_t)(0x60000000u + (p->nNext++ << 4));
  item->pParent = pParent;
  const TVITEMA &in = pis->item;
  if (in.mask & TVIF_TEXT) {
    if (in.pszText == LPSTR_TEXTCALLBACKA) item->bCallbackText = true;
    else if (in.pszText) item->text = CodePageToWide(in.pszText, -1, CP_ACP);
  }
  if (in.mask & TVIF_IMAGE) item->nImage = in.iImage;
  if (in.mask & TVIF_SELECTEDIMAGE) item->nSelImage = in.iSelectedImage;
  if (in.mask & TVIF_PARAM) item->lParam = in.lParam;
  // TVIS_SELECTED is stripped because selecting goes through Select, which sets hCaret and sends
  // the notifications.
  if (in.mask & TVIF_STATE) item->uState = in.state & in.stateMask & ~TVIS_SELECTED;
  // I_CHILDRENCALLBACK is -1, the value nChildren uses for counting the real children, so it is
  // stored as 1 and the item shows as a parent.
  if (in.mask & TVIF_CHILDREN) item->nChildren = in.cChildren == I_CHILDRENCALLBACK ? 1 : in.cChildren;
  TreeItem *raw = item.get();
  std::vector<TreeItem *> &v = pParent ? pParent->children : p->roots;
  HTREEITEM hAfter = pis->hInsertAfter;
  if (hAfter == TVI_FIRST) {
    v.insert(v.begin(), raw);
  } else if (hAfter == TVI_SORT) {
    auto it = v.begin();
    std::string a = AnsiOf(raw->text);
    // Stops at the first sibling that sorts after the new text, so equal names keep their order of
    // insertion: b goes after B in a, B, c. The siblings are taken to be in order already; the
    // walk does not sort them.
    while (it != v.end() && CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, AnsiOf((*it)->text).c_str(), -1,
                                           a.c_str(), -1) != CSTR_GREATER_THAN)
      ++it;
    v.insert(it, raw);
  } else {
    auto it = std::find_if(v.begin(), v.end(), [&](TreeItem *x) { return x->h == hAfter; });
    // TVI_LAST and unknown handles match no sibling, so they append at the end.
    v.insert(it == v.end() ? v.end() : it + 1, raw);
  }
  p->items[raw->h] = std::move(item);
  UpdateScroll(hwnd, p);
  Redraw(hwnd);
  return (LRESULT)raw->h;
}

TreeItem *Next(TreeState *p, TreeItem *i, UINT uCode) {
  std::vector<TreeItem *> v;
  switch (uCode) {
    case TVGN_ROOT: return p->roots.empty() ? nullptr : p->roots.front();
    case TVGN_CARET: return ItemOf(p, p->hCaret);
    case TVGN_DROPHILITE: return ItemOf(p, p->hDrop);
    case TVGN_FIRSTVISIBLE: v = VisibleItems(p); return size_t(p->nTop) < v.size() ? v[size_t(p->nTop)] : nullptr;
    case TVGN_LASTVISIBLE: v = VisibleItems(p); return v.empty() ? nullptr : v.back();
    default: break;
  }
  // The codes above need no item. From here a null i stands for the root, so TVGN_CHILD gives the
  // first root and the others give nullptr.
  if (!i) return uCode == TVGN_CHILD ? (p->roots.empty() ? nullptr : p->roots.front()) : nullptr;
  switch (uCode) {
    case TVGN_NEXT: case TVGN_PREVIOUS: {
      std::vector<TreeItem *> &s = Siblings(p, i);
      auto it = std::find(s.begin(), s.end(), i);
      if (uCode == TVGN_NEXT) return it + 1 < s.end() ? *(it + 1) : nullptr;
      return it > s.begin() ? *(it - 1) : nullptr;
    }
    case TVGN_PARENT: return i->pParent;
    case TVGN_CHILD: return i->children.empty() ? nullptr : i->children.front();
    case TVGN_NEXTVISIBLE: case TVGN_PREVIOUSVISIBLE: {
      v = VisibleItems(p);
      auto it = std::find(v.begin(), v.end(), i);
      if (it == v.end()) return nullptr;
      if (uCode == TVGN_NEXTVISIBLE) return it + 1 < v.end() ? *(it + 1) : nullptr;
      return it > v.begin() ? *(it - 1) : nullptr;
    }
    default: return nullptr;
  }
}

void HitTest(HWND hwnd, TreeState *p, TVHITTESTINFO *ht) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  ht->hItem = nullptr;
  ht->flags = 0;
  POINT pt = ht->pt;
  if (pt.x < 0) ht->flags |= TVHT_TOLEFT;
  if (pt.x >= rc.right) ht->flags |= TVHT_TORIGHT;
  if (pt.y < 0) ht->flags |= TVHT_ABOVE;
  if (pt.y >= rc.bottom) ht->flags |= TVHT_BELOW;
  // Outside the client area there is no item, and the flags can combine, such as above and to the
  // left.
  if (ht->flags) return;
  int h = ItemHeight(hwnd, p);
  // With a height of 16 and nTop 5, y 40 falls in row 7.
  int nRow = p->nTop + pt.y / std::max(1, h);
  std::vector<TreeItem *> v = VisibleItems(p);
  if (nRow < 0 || size_t(nRow) >= v.size()) {
    ht->flags = TVHT_NOWHERE;
    return;
  }
  TreeItem *i = v[size_t(nRow)];
  RowLayout l = Layout(hwnd, p, i, nRow);
  ht->hItem = i->h;
  // The button is tested as a box. The parts after it go by column alone, since the row is already
  // known, so a point just above a small image still counts as on it.
  if (PtInRect(&l.rcButton, pt)) ht->flags = TVHT_ONITEMBUTTON;
  else if (PtInRect(&l.rcState, pt) || (!IsRectEmpty(&l.rcState) && pt.x >= l.rcState.left && pt.x < l.rcState.right)) ht->flags = TVHT_ONITEMSTATEICON;
  else if (!IsRectEmpty(&l.rcImage) && pt.x >= l.rcImage.left && pt.x < l.rcImage.right) ht->flags = TVHT_ONITEMICON;
  else if (pt.x >= l.rcLabel.left && pt.x < l.rcLabel.right) ht->flags = TVHT_ONITEMLABEL;
  else if (pt.x >= l.rcLabel.right) ht->flags = TVHT_ONITEMRIGHT;
  else ht->flags = TVHT_ONITEMINDENT;
}

// Draws a vertical or a horizontal line, both ends included. Dots fall where x + y is even in
// client coordinates, not counted from the line's start, so pieces drawn row by row join without a
// break in the pattern.
void DottedLine(HDC hdc, int x0, int y0, int x1, int y1, COLORREF cr) {
  if (x0 == x1) {
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
      if ((x0 + y) % 2 == 0) SetPixel(hdc, x0, y, cr);
  } else {
    for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x)
      if ((x + y0) % 2 == 0) SetPixel(hdc, x, y0, cr);
  }
}

void Paint(HWND hwnd, HDC hdc, TreeState *p) {
  DWORD style = StyleOf(hwnd);
  RECT rc;
  GetClientRect(hwnd, &rc);
  bool bEnabled = EnabledNow(hwnd);
  COLORREF crBk = p->crBk != CLR_NONE ? p->crBk : GetSysColor(bEnabled ? COLOR_WINDOW : COLOR_BTNFACE);
  FillSolid(hdc, rc, crBk);
  // Has to come before the rows are laid out, since Layout measures bold labels with hBold.
  if (!p->hBold && p->hFont) {
    LOGFONTA lf;
    if (GetObjectA(p->hFont, sizeof lf, &lf)) {
      lf.lfWeight = FW_BOLD;
      p->hBold = CreateFontIndirectA(&lf);
    }
  }
  std::vector<TreeItem *> v = VisibleItems(p);
  int h = ItemHeight(hwnd, p);
  COLORREF crLine = GetSysColor(COLOR_GRAYTEXT);
  SetBkMode(hdc, TRANSPARENT);
  for (size_t nRow = size_t(p->nTop); nRow < v.size(); ++nRow) {
    TreeItem *i = v[nRow];
    RowLayout l = Layout(hwnd, p, i, int(nRow));
    if (l.rcRow.top >= rc.bottom) break;
    int nLevels = Depth(i) + ((style & TVS_LINESATROOT) ? 1 : 0);
    int xLine = nLevels * p->nIndent - p->nIndent / 2, yMid = l.rcRow.top + h / 2;
    if ((style & TVS_HASLINES) && nLevels > 0) {
      DottedLine(hdc, xLine, yMid, nLevels * p->nIndent - 1, yMid, crLine);
      std::vector<TreeItem *> &s = Siblings(p, i);
      bool bLast = s.back() == i, bFirstRoot = !i->pParent && s.front() == i;
      // The upright line starts at the middle for the first root, which has nothing above it to
      // join, and stops there for the last sibling.
      DottedLine(hdc, xLine, bFirstRoot ? yMid : l.rcRow.top, xLine, bLast ? yMid : l.rcRow.bottom - 1, crLine);
      // The lines of the parents that go on below this row.
      int nLevel = nLevels - 1;
      // nLevel is the column of a, counted from 1. Without TVS_LINESATROOT the roots have no
      // column, and the loop ends at 0 before it reaches them. An ancestor that is the last of its
      // siblings leaves its column blank.
      for (TreeItem *a = i->pParent; a && nLevel > 0; a = a->pParent, --nLevel) {
        std::vector<TreeItem *> &as = Siblings(p, a);
        if (as.back() != a) {
          int x = nLevel * p->nIndent - p->nIndent / 2;
          DottedLine(hdc, x, l.rcRow.top, x, l.rcRow.bottom - 1, crLine);
        }
      }
    }
    if (!IsRectEmpty(&l.rcButton)) {
      RECT b = l.rcButton;
      FillSolid(hdc, b, GetSysColor(COLOR_WINDOW));
      FrameRect(hdc, &b, GetSysColorBrush(COLOR_BTNSHADOW));
      int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
      FillSolid(hdc, {cx - 2, cy, cx + 3, cy + 1}, GetSysColor(COLOR_WINDOWTEXT));
      if (!(i->uState & TVIS_EXPANDED)) FillSolid(hdc, {cx, cy - 2, cx + 1, cy + 3}, GetSysColor(COLOR_WINDOWTEXT));
    }
    UINT nStateImage = (i->uState & TVIS_STATEIMAGEMASK) >> 12;
    if (p->hStateList && nStateImage > 0) ImageList_Draw(p->hStateList, int(nStateImage), hdc, l.rcState.left, l.rcState.top, ILD_TRANSPARENT);
    bool bSelected = i->h == p->hCaret || i->h == p->hDrop;
    if (p->hNormal && !IsRectEmpty(&l.rcImage))
      ImageList_Draw(p->hNormal, bSelected ? i->nSelImage : i->nImage, hdc, l.rcImage.left, l.rcImage.top, ILD_TRANSPARENT);
    // The drop target is highlighted with or without the focus; the caret item without focus falls
    // back to the button face colour under TVS_SHOWSELALWAYS, or to no bar.
    bool bHighlight = bSelected && (p->bFocus || i->h == p->hDrop);
    bool bShowSel = bSelected && !bHighlight && (style & TVS_SHOWSELALWAYS);
    if (bHighlight) FillSolid(hdc, l.rcLabel, GetSysColor(COLOR_HIGHLIGHT));
    else if (bShowSel) FillSolid(hdc, l.rcLabel, GetSysColor(COLOR_BTNFACE));
    HGDIOBJ hOld = SelectControlFont(hdc, (i->uState & TVIS_BOLD) && p->hBold ? p->hBold : p->hFont);
    SetTextColor(hdc, !bEnabled ? GetSysColor(COLOR_GRAYTEXT) : bHighlight ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                      : p->crText != CLR_NONE ? p->crText : GetSysColor(COLOR_WINDOWTEXT));
    RECT rt = l.rcLabel;
    rt.left += 2;
    DrawTextWide(hdc, TextOfItem(hwnd, i), &rt, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SelectObject(hdc, hOld);
    if (bSelected && p->bFocus) DrawFocusRect(hdc, &l.rcLabel);
  }
}

void Key(HWND hwnd, TreeState *p, WPARAM vk) {
  NMTVKEYDOWN kd{};
  kd.wVKey = WORD(vk);
  Notify(hwnd, &kd.hdr, TVN_KEYDOWN);
  // Read after the notification, as the parent may have moved the selection or deleted items in
  // its handler.
  TreeItem *i = ItemOf(p, p->hCaret);
  std::vector<TreeItem *> v = VisibleItems(p);
  if (v.empty()) return;
  TreeItem *to = nullptr;
  switch (vk) {
    case VK_UP: to = i ? Next(p, i, TVGN_PREVIOUSVISIBLE) : v.front(); break;
    case VK_DOWN: to = i ? Next(p, i, TVGN_NEXTVISIBLE) : v.front(); break;
    case VK_HOME: to = v.front(); break;
    case VK_END: to = v.back(); break;
    case VK_LEFT:
      if (i && (i->uState & TVIS_EXPANDED) && HasChildren(i)) Expand(hwnd, p, i, TVE_COLLAPSE, true);
      else if (i) to = i->pParent;
      break;
    case VK_RIGHT:
      if (i && HasChildren(i) && !(i->uState & TVIS_EXPANDED)) Expand(hwnd, p, i, TVE_EXPAND, true);
      else if (i && !i->children.empty()) to = i->children.front();
      break;
    case VK_ADD: if (i) Expand(hwnd, p, i, TVE_EXPAND, true); break;
    case VK_SUBTRACT: if (i) Expand(hwnd, p, i, TVE_COLLAPSE, true); break;
    case VK_SPACE:
      if (i && (StyleOf(hwnd) & TVS_CHECKBOXES)) {
        UINT n = (i->uState & TVIS_STATEIMAGEMASK) >> 12;
        // Image 2 goes to 1 and anything else to 2, so an item with no state image yet becomes 2.
        // The other state bits are kept.
        i->uState = (i->uState & ~TVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(n == 2 ? 1 : 2);
        Redraw(hwnd);
      }
      break;
    default: break;
  }
  if (to) Select(hwnd, p, to, TVC_BYKEYBOARD);
}

LRESULT GetItem(HWND hwnd, TreeState *p, TVITEMA *pItem) {
  if (!pItem) return FALSE;
  TreeItem *i = ItemOf(p, pItem->hItem);
  if (!i) return FALSE;
  if (pItem->mask & TVIF_TEXT) {
    std::string ansi = AnsiOf(TextOfItem(hwnd, i));
    if (pItem->pszText && pItem->cchTextMax > 0) {
      // Leaves room for the terminating zero: a cchTextMax of 5 turns Folder into Fold.
      size_t n = std::min(ansi.size(), size_t(pItem->cchTextMax - 1));
      memcpy(pItem->pszText, ansi.data(), n);
      pItem->pszText[n] = 0;
    }
  }
  if (pItem->mask & TVIF_STATE) pItem->state = i->uState & (pItem->stateMask ? pItem->stateMask : ~0u);
  if (pItem->mask & TVIF_IMAGE) pItem->iImage = i->nImage;
  if (pItem->mask & TVIF_SELECTEDIMAGE) pItem->iSelectedImage = i->nSelImage;
  if (pItem->mask & TVIF_CHILDREN) pItem->cChildren = i->nChildren >= 0 ? i->nChildren : (i->children.empty() ? 0 : 1);
  if (pItem->mask & TVIF_PARAM) pItem->lParam = i->lParam;
  return TRUE;
}

LRESULT SetItem(HWND hwnd, TreeState *p, const TVITEMA *pItem) {
  if (!pItem) return FALSE;
  TreeItem *i = ItemOf(p, pItem->hItem);
  if (!i) return FALSE;
  if (pItem->mask & TVIF_TEXT) {
    i->bCallbackText = pItem->pszText == LPSTR_TEXTCALLBACKA;
    i->text = i->bCallbackText || !pItem->pszText ? u"" : CodePageToWide(pItem->pszText, -1, CP_ACP);
  }
  if (pItem->mask & TVIF_STATE) {
    UINT uMask = pItem->stateMask & ~TVIS_SELECTED;
    i->uState = (i->uState & ~uMask) | (pItem->state & uMask);
  }
  if (pItem->mask & TVIF_IMAGE) i->nImage = pItem->iImage;
  if (pItem->mask & TVIF_SELECTEDIMAGE) i->nSelImage = pItem->iSelectedImage;
  if (pItem->mask & TVIF_CHILDREN) i->nChildren = pItem->cChildren == I_CHILDRENCALLBACK ? 1 : pItem->cChildren;
  if (pItem->mask & TVIF_PARAM) i->lParam = pItem->lParam;
  Redraw(hwnd);
  return TRUE;
}

void SortChildren(TreeState *p, std::vector<TreeItem *> &v, bool bRecurse) {
  // The sort is stable, so names that differ in case alone keep their order. It moves pointers
  // within the list, so handles and the caret are not affected.
  std::stable_sort(v.begin(), v.end(), [](TreeItem *a, TreeItem *b) {
    return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, AnsiOf(a->text).c_str(), -1, AnsiOf(b->text).c_str(), -1) ==
           CSTR_LESS_THAN;
  });
  if (bRecurse)
    for (TreeItem *i : v) SortChildren(p, i->children, true);
}

}  // namespace

LRESULT CALLBACK TreeViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TreeState *p = msg == WM_NCCREATE ? MakeState<TreeState>(hwnd) : StateOf<TreeState>(hwnd);
  LRESULT r;
  // Runs before the check for a missing state, hence the test of p inside. A new font would leave
  // hBold out of date.
  if (FontMessage(hwnd, p, msg, wParam, lParam, &r)) {
    if (p && p->hBold) {
      DeleteObject(p->hBold);
      p->hBold = nullptr;
    }
    return r;
  }
  if (!p) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintControl(hwnd, p, Paint);
    case WM_SIZE: UpdateScroll(hwnd, p); return 0;
    case WM_ENABLE: Redraw(hwnd); return 0;
    case WM_SETFOCUS: {
      p->bFocus = true;
      Redraw(hwnd);
      NMHDR nm;
      Notify(hwnd, &nm, NM_SETFOCUS);
      return 0;
    }
    case WM_KILLFOCUS: {
      p->bFocus = false;
      Redraw(hwnd);
      NMHDR nm;
      Notify(hwnd, &nm, NM_KILLFOCUS);
      return 0;
    }
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: {
      // Comes before HitTest because the focus change notifies the parent, which may alter the
      // tree.
      if (!HasFocusNow(hwnd)) SetFocus(hwnd);
      TVHITTESTINFO ht{{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, 0, nullptr};
      HitTest(hwnd, p, &ht);
      TreeItem *i = ItemOf(p, ht.hItem);
      // Set even when no item was hit, so that a click on the empty area also ends in NM_CLICK.
      p->bDown = true;
      if (!i) return 0;
      if (msg == WM_LBUTTONDBLCLK) {
        NMHDR nm;
        Notify(hwnd, &nm, NM_DBLCLK, &r);
        if (!r && (ht.flags & (TVHT_ONITEMLABEL | TVHT_ONITEMICON)) && HasChildren(i)) Expand(hwnd, p, i, TVE_TOGGLE, true);
        return 0;
      }
      if (ht.flags & TVHT_ONITEMBUTTON) {
        Expand(hwnd, p, i, TVE_TOGGLE, true);
      } else if ((ht.flags & TVHT_ONITEMSTATEICON) && (StyleOf(hwnd) & TVS_CHECKBOXES)) {
        UINT n = (i->uState & TVIS_STATEIMAGEMASK) >> 12;
        i->uState = (i->uState & ~TVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(n == 2 ? 1 : 2);
        Redraw(hwnd);
      } else if (ht.flags & (TVHT_ONITEM | TVHT_ONITEMRIGHT)) {
        Select(hwnd, p, i, TVC_BYMOUSE);
      }
      return 0;
    }
    case WM_LBUTTONUP:
      if (p->bDown) {
        p->bDown = false;
        NMHDR nm;
        Notify(hwnd, &nm, NM_CLICK);
      }
      return 0;
    case WM_RBUTTONUP: {
      NMHDR nm;
      Notify(hwnd, &nm, NM_RCLICK, &r);
      // The parent can take the click over with a nonzero answer; otherwise WM_CONTEXTMENU goes
      // out in screen coordinates, as that message expects.
      if (!r) {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(hwnd, &pt);
        Send(hwnd, WM_CONTEXTMENU, (WPARAM)hwnd, MAKELPARAM(pt.x, pt.y));
      }
      return 0;
    }
    case WM_KEYDOWN: Key(hwnd, p, wParam); return 0;
    case WM_VSCROLL: {
      int n = int(VisibleItems(p).size()), nPage = VisibleRows(hwnd, p);
      switch (LOWORD(wParam)) {
        case SB_LINEUP: p->nTop = std::max(0, p->nTop - 1); break;
        case SB_LINEDOWN: p->nTop = std::min(std::max(0, n - nPage), p->nTop + 1); break;
        case SB_PAGEUP: p->nTop = std::max(0, p->nTop - nPage); break;
        case SB_PAGEDOWN: p->nTop = std::min(std::max(0, n - nPage), p->nTop + nPage); break;
        case SB_THUMBPOSITION: case SB_THUMBTRACK: p->nTop = std::min(std::max(0, n - nPage), int(HIWORD(wParam))); break;
        default: break;
      }
      UpdateScroll(hwnd, p);
      Redraw(hwnd);
      return 0;
    }
    // Deleting the items here, while the window can still notify, gives the program a
    // TVN_DELETEITEM for each one left, so it can free its data.
    case WM_DESTROY:
      while (!p->roots.empty()) Delete(hwnd, p, p->roots.back());
      return 0;
    case TVM_INSERTITEMA: return Insert(hwnd, p, reinterpret_cast<const TVINSERTSTRUCTA *>(lParam));
    case TVM_DELETEITEM: {
      HTREEITEM h = (HTREEITEM)lParam;
      if (h == TVI_ROOT || !h) {
        while (!p->roots.empty()) Delete(hwnd, p, p->roots.back());
      } else {
        TreeItem *i = ItemOf(p, h);
        if (!i) return FALSE;
        Delete(hwnd, p, i);
      }
      UpdateScroll(hwnd, p);
      Redraw(hwnd);
      return TRUE;
    }
    case TVM_EXPAND: {
      TreeItem *i = ItemOf(p, (HTREEITEM)lParam);
      if (!i) return FALSE;
      Expand(hwnd, p, i, UINT(wParam), false);
      return TRUE;
    }
    case TVM_GETITEMRECT: {
      auto *prc = reinterpret_cast<RECT *>(lParam);
      if (!prc) return FALSE;
      HTREEITEM h;
      // The caller passes the item handle in the first bytes of the RECT that receives the answer,
      // so it is copied out before the rectangle is written.
      memcpy(&h, prc, sizeof h);
      TreeItem *i = ItemOf(p, h);
      int nRow = i ? RowOf(p, i) : -1;
      if (nRow < 0) return FALSE;
      RowLayout l = Layout(hwnd, p, i, nRow);
      *prc = wParam ? l.rcLabel : l.rcRow;
      return TRUE;
    }
    case WM_W32_ITEMPART: {
      auto *prc = reinterpret_cast<RECT *>(lParam);
      TreeItem *i = ItemOf(p, (HTREEITEM)wParam);
      int nRow = i ? RowOf(p, i) : -1;
      if (!prc || nRow < 0) return FALSE;
      RowLayout l = Layout(hwnd, p, i, nRow);
      // left carries the part number in and is overwritten by the answer: 1 is the state image, 2
      // the button, anything else the label. A part the row lacks comes back empty.
      LONG nPart = prc->left;
      *prc = nPart == 1 ? l.rcState : nPart == 2 ? l.rcButton : l.rcLabel;
      return TRUE;
    }
    case TVM_GETCOUNT: return LRESULT(p->items.size());
    case TVM_GETINDENT: return p->nIndent;
    case TVM_SETINDENT: p->nIndent = std::max(int(wParam), 4); Redraw(hwnd); return 0;
    case TVM_GETIMAGELIST: return (LRESULT)(wParam == TVSIL_STATE ? p->hStateList : p->hNormal);
    case TVM_SETIMAGELIST: {
      HIMAGELIST &slot = wParam == TVSIL_STATE ? p->hStateList : p->hNormal;
      // The old list goes back to the caller and is not destroyed here. The new one may change the
      // row height, hence the scroll update.
      HIMAGELIST hOld = slot;
      slot = (HIMAGELIST)lParam;
      UpdateScroll(hwnd, p);
      Redraw(hwnd);
      return (LRESULT)hOld;
    }
    case TVM_GETNEXTITEM: {
      TreeItem *i = Next(p, ItemOf(p, (HTREEITEM)lParam), UINT(wParam));
      return i ? (LRESULT)i->h : 0;
    }
    case TVM_SELECTITEM: {
      TreeItem *i = lParam ? ItemOf(p, (HTREEITEM)lParam) : nullptr;
      if (lParam && !i) return FALSE;
      switch (wParam) {
        case TVGN_CARET: return Select(hwnd, p, i, TVC_UNKNOWN);
        case TVGN_DROPHILITE: p->hDrop = i ? i->h : nullptr; Redraw(hwnd); return TRUE;
        case TVGN_FIRSTVISIBLE:
          if (i) {
            // Opens the ancestors directly, with no notifications, unlike EnsureVisible. With all
            // of them open the item is sure to have a row, so RowOf cannot return -1; UpdateScroll
            // may then pull nTop back when the item is on the last page.
            for (TreeItem *a = i->pParent; a; a = a->pParent) a->uState |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
            p->nTop = RowOf(p, i);
            UpdateScroll(hwnd, p);
            Redraw(hwnd);
          }
          return TRUE;
        default: return FALSE;
      }
    }
    case TVM_GETITEMA: return GetItem(hwnd, p, reinterpret_cast<TVITEMA *>(lParam));
    case TVM_SETITEMA: return SetItem(hwnd, p, reinterpret_cast<const TVITEMA *>(lParam));
    case TVM_GETITEMSTATE: {
      TreeItem *i = ItemOf(p, (HTREEITEM)wParam);
      return i ? LRESULT(i->uState & UINT(lParam)) : 0;
    }
    case TVM_HITTEST: {
      auto *ht = reinterpret_cast<TVHITTESTINFO *>(lParam);
      if (!ht) return 0;
      HitTest(hwnd, p, ht);
      return (LRESULT)ht->hItem;
    }
    case TVM_ENSUREVISIBLE: {
      TreeItem *i = ItemOf(p, (HTREEITEM)lParam);
      if (!i) return FALSE;
      EnsureVisible(hwnd, p, i);
      return TRUE;
    }
    case TVM_SORTCHILDREN: {
      TreeItem *i = lParam && (HTREEITEM)lParam != TVI_ROOT ? ItemOf(p, (HTREEITEM)lParam) : nullptr;
      SortChildren(p, i ? i->children : p->roots, wParam != 0);
      Redraw(hwnd);
      return TRUE;
    }
    case TVM_GETVISIBLECOUNT: return VisibleRows(hwnd, p);
    case TVM_SETITEMHEIGHT: {
      int nOld = ItemHeight(hwnd, p);
      // A height of -1 is stored as 0, which makes ItemHeight work it out from the font and images
      // again.
      p->nItemHeight = short(wParam) == -1 ? 0 : int(wParam);
      UpdateScroll(hwnd, p);
      Redraw(hwnd);
      return nOld;
    }
    case TVM_GETITEMHEIGHT: return ItemHeight(hwnd, p);
    case TVM_SETBKCOLOR: { COLORREF o = p->crBk; p->crBk = COLORREF(lParam); Redraw(hwnd); return LRESULT(o); }
    case TVM_GETBKCOLOR: return LRESULT(p->crBk);
    case TVM_SETTEXTCOLOR: { COLORREF o = p->crText; p->crText = COLORREF(lParam); Redraw(hwnd); return LRESULT(o); }
    case TVM_GETTEXTCOLOR: return LRESULT(p->crText);
    case TVM_GETEDITCONTROL: case TVM_EDITLABELA: return 0;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

}  // namespace w32::cc
