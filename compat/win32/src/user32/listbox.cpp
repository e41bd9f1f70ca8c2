// The list box control, and the item list it shares with the combo box.
//
// An owner-drawn list box asks its parent for the item height with WM_MEASUREITEM: one with
// LBS_OWNERDRAWFIXED once, while it is made (in a dialog: before WM_INITDIALOG), one with
// LBS_OWNERDRAWVARIABLE for every item as it is added, as on Windows.  A click on an item
// selects it and sends LBN_SELCHANGE (with LBS_NOTIFY) when the button goes up.
#include "listbox.h"
#include "controls.h"
#include "draw.h"

#include "kernel32/codepage.h"

#include <windowsx.h>
#include <string.h>

#include <algorithm>

namespace w32::ws {

int ItemList::InsertAt(int nIndex, const ListItem &item) {
  if (nIndex < 0 || nIndex > Count()) nIndex = Count();
  if (bSorted && bHasStrings && nIndex == Count()) {
    std::string a = WideToAnsi(item.text.data(), ptrdiff_t(item.text.size()));
    nIndex = 0;
    while (nIndex < Count()) {
      const std::u16string &t = items[size_t(nIndex)].text;
      std::string b = WideToAnsi(t.data(), ptrdiff_t(t.size()));
      if (CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) == CSTR_LESS_THAN) break;
      ++nIndex;
    }
  }
  items.insert(items.begin() + nIndex, item);
  return nIndex;
}

int ItemList::Find(int nStart, const std::u16string &text, bool bExact) const {
  int n = Count();
  if (n == 0) return -1;
  int nFirst = nStart < 0 || nStart >= n ? 0 : nStart + 1;
  for (int k = 0; k < n; ++k) {
    int i = (nFirst + k) % n;
    const std::u16string &t = items[size_t(i)].text;
    if (bExact ? t.size() != text.size() : t.size() < text.size()) continue;
    bool bSame = true;
    for (size_t j = 0; j < text.size() && bSame; ++j) bSame = UpperWide(t[j]) == UpperWide(text[j]);
    if (bSame) return i;
  }
  return -1;
}

ListItem ItemFromMessage(const ItemList &list, LPARAM lParam) {
  ListItem item;
  if (list.bHasStrings) {
    item.text = lParam ? CodePageToWide(reinterpret_cast<const char *>(lParam), -1, CP_ACP) : u"";
  } else {
    item.data = ULONG_PTR(lParam);
  }
  return item;
}

LRESULT ItemText(const ItemList &list, int nIndex, LPARAM lParam) {
  if (!list.Valid(nIndex) || !lParam) return LB_ERR;
  const ListItem &item = list.items[size_t(nIndex)];
  if (!list.bHasStrings) {
    memcpy(reinterpret_cast<void *>(lParam), &item.data, sizeof item.data);
    return sizeof item.data;
  }
  std::string ansi = WideToAnsi(item.text.data(), ptrdiff_t(item.text.size()));
  memcpy(reinterpret_cast<char *>(lParam), ansi.c_str(), ansi.size() + 1);
  return LRESULT(ansi.size());
}

LRESULT ItemTextLength(const ItemList &list, int nIndex) {
  if (!list.Valid(nIndex)) return LB_ERR;
  if (!list.bHasStrings) return sizeof(ULONG_PTR);
  const std::u16string &t = list.items[size_t(nIndex)].text;
  return LRESULT(WideToAnsi(t.data(), ptrdiff_t(t.size())).size());
}

namespace {

struct ListBoxState : ControlBase {
  ItemList list;
  int nCurSel = -1;
  int nCaret = 0;
  int nAnchor = 0;
  int nTop = 0;
  UINT nItemHeight = 13;
  bool bFocus = false;
  bool bCaptured = false;
  bool bOwnerFixed = false, bOwnerVariable = false;
};

bool MultiSel(DWORD style) { return (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

UINT HeightOf(const ListBoxState *p, int i) {
  if (p->bOwnerVariable && p->list.Valid(i)) return p->list.items[size_t(i)].nHeight;
  return p->nItemHeight;
}

RECT ItemRect(HWND hwnd, const ListBoxState *p, int i) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  int y = 0;
  if (i >= p->nTop) {
    for (int k = p->nTop; k < i; ++k) y += int(HeightOf(p, k));
  } else {
    for (int k = i; k < p->nTop; ++k) y -= int(HeightOf(p, k));
  }
  return {rc.left, y, rc.right, y + int(HeightOf(p, i))};
}

int VisibleCount(HWND hwnd, const ListBoxState *p) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  int n = 0, y = 0;
  for (int i = p->nTop; i < p->list.Count() && y < rc.bottom; ++i, ++n) y += int(HeightOf(p, i));
  if (p->list.Count() == 0) return std::max(1, int(rc.bottom / std::max<UINT>(1, p->nItemHeight)));
  return std::max(1, n - (y > rc.bottom ? 1 : 0));
}

void UpdateScroll(HWND hwnd, ListBoxState *p) {
  if (!(StyleOf(hwnd) & WS_VSCROLL)) return;
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | ((StyleOf(hwnd) & LBS_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0u),
                0, std::max(0, p->list.Count() - 1), UINT(VisibleCount(hwnd, p)), p->nTop, 0};
  SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
}

void EnsureVisible(HWND hwnd, ListBoxState *p, int i) {
  if (!p->list.Valid(i)) return;
  if (i < p->nTop) {
    p->nTop = i;
  } else {
    while (p->nTop < i && i >= p->nTop + VisibleCount(hwnd, p)) ++p->nTop;
  }
  UpdateScroll(hwnd, p);
}

void MeasureItem(HWND hwnd, ListBoxState *p, int i) {
  MEASUREITEMSTRUCT mis{ODT_LISTBOX, IdOf(hwnd), UINT(i), 0, p->nItemHeight,
                        p->list.Valid(i) ? p->list.items[size_t(i)].data : 0};
  if (HWND hParent = ParentOfControl(hwnd)) Send(hParent, WM_MEASUREITEM, mis.CtlID, (LPARAM)&mis);
  if (p->bOwnerVariable && p->list.Valid(i)) p->list.items[size_t(i)].nHeight = mis.itemHeight;
  else p->nItemHeight = mis.itemHeight;
}

void Notify(HWND hwnd, WORD wCode) {
  if ((StyleOf(hwnd) & LBS_NOTIFY) || wCode == LBN_SETFOCUS || wCode == LBN_KILLFOCUS) NotifyParent(hwnd, wCode);
}

void DeleteItemMessage(HWND hwnd, const ListItem &item, int i) {
  if (!item.data) return;
  DELETEITEMSTRUCT dis{ODT_LISTBOX, IdOf(hwnd), UINT(i), hwnd, item.data};
  if (HWND hParent = ParentOfControl(hwnd)) Send(hParent, WM_DELETEITEM, dis.CtlID, (LPARAM)&dis);
}

bool Selected(const ListBoxState *p, DWORD style, int i) {
  return MultiSel(style) ? p->list.Valid(i) && p->list.items[size_t(i)].bSelected : i == p->nCurSel;
}

void Select(HWND hwnd, ListBoxState *p, int i) {
  DWORD style = StyleOf(hwnd);
  if (MultiSel(style)) {
    if (p->list.Valid(i)) p->list.items[size_t(i)].bSelected = !p->list.items[size_t(i)].bSelected;
  } else {
    p->nCurSel = p->list.Valid(i) ? i : -1;
  }
  if (p->list.Valid(i)) p->nCaret = i;
  EnsureVisible(hwnd, p, i);
  Redraw(hwnd);
}

int ItemAt(HWND hwnd, const ListBoxState *p, POINT pt, bool *pbOutside) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  *pbOutside = !PtInRect(&rc, pt);
  int y = 0;
  for (int i = p->nTop; i < p->list.Count(); ++i) {
    int h = int(HeightOf(p, i));
    if (pt.y >= y && pt.y < y + h) return i;
    y += h;
  }
  *pbOutside = true;
  return p->list.Count() ? p->list.Count() - 1 : 0;
}

void DrawItem(HWND hwnd, HDC hdc, ListBoxState *p, DWORD style, int i, UINT uAction) {
  RECT rc = ItemRect(hwnd, p, i);
  bool bSel = Selected(p, style, i);
  bool bFocus = p->bFocus && i == p->nCaret;
  if (p->bOwnerFixed || p->bOwnerVariable) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_LISTBOX;
    dis.CtlID = IdOf(hwnd);
    dis.itemID = UINT(i);
    dis.itemAction = uAction;
    dis.itemState = (bSel ? ODS_SELECTED : 0) | (bFocus ? ODS_FOCUS : 0) | (EnabledNow(hwnd) ? 0 : ODS_DISABLED);
    dis.hwndItem = hwnd;
    dis.hDC = hdc;
    dis.rcItem = rc;
    dis.itemData = p->list.items[size_t(i)].data;
    if (HWND hParent = ParentOfControl(hwnd)) Send(hParent, WM_DRAWITEM, dis.CtlID, (LPARAM)&dis);
    return;
  }
  COLORREF crText = GetTextColor(hdc);
  if (bSel) {
    FillSolid(hdc, rc, GetSysColor(COLOR_HIGHLIGHT));
    SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  }
  SetBkMode(hdc, TRANSPARENT);
  RECT rt = rc;
  rt.left += 2;
  DrawTextWide(hdc, p->list.items[size_t(i)].text, &rt,
               DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER | ((style & LBS_USETABSTOPS) ? DT_EXPANDTABS : 0));
  SetTextColor(hdc, crText);
  if (bFocus) DrawFocusRect(hdc, &rc);
}

void Paint(HWND hwnd, HDC hdc, ListBoxState *p) {
  DWORD style = StyleOf(hwnd);
  HBRUSH hbr = ParentColors(hwnd, hdc, WM_CTLCOLORLISTBOX);
  RECT rc;
  GetClientRect(hwnd, &rc);
  FillRect(hdc, &rc, hbr);
  HGDIOBJ hOld = SelectControlFont(hdc, p->hFont);
  if (!EnabledNow(hwnd)) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
  int y = 0;
  for (int i = p->nTop; i < p->list.Count() && y < rc.bottom; ++i) {
    DrawItem(hwnd, hdc, p, style, i, ODA_DRAWENTIRE);
    y += int(HeightOf(p, i));
  }
  if (p->list.Count() == 0 && p->bFocus && !(p->bOwnerFixed || p->bOwnerVariable)) {
    RECT f{rc.left, 0, rc.right, int(p->nItemHeight)};
    DrawFocusRect(hdc, &f);
  }
  SelectObject(hdc, hOld);
}

// What a person does with the keyboard: moves the selection.
void Key(HWND hwnd, ListBoxState *p, WPARAM vk) {
  DWORD style = StyleOf(hwnd);
  int n = p->list.Count();
  if (n == 0) return;
  if (style & LBS_WANTKEYBOARDINPUT) {
    HWND hParent = ParentOfControl(hwnd);
    LRESULT r = hParent ? Send(hParent, WM_VKEYTOITEM, MAKEWPARAM(vk, p->nCaret), (LPARAM)hwnd) : -1;
    if (r == -2) return;
    if (r >= 0) {
      Select(hwnd, p, int(r));
      Notify(hwnd, LBN_SELCHANGE);
      return;
    }
  }
  int i = MultiSel(style) ? p->nCaret : (p->nCurSel < 0 ? -1 : p->nCurSel);
  int nPage = VisibleCount(hwnd, p);
  switch (vk) {
    case VK_UP: i = std::max(0, i - 1); break;
    case VK_DOWN: i = std::min(n - 1, i + 1); break;
    case VK_PRIOR: i = std::max(0, i - nPage); break;
    case VK_NEXT: i = std::min(n - 1, i + nPage); break;
    case VK_HOME: i = 0; break;
    case VK_END: i = n - 1; break;
    case VK_SPACE:
      if (MultiSel(style)) {
        Select(hwnd, p, p->nCaret);
        Notify(hwnd, LBN_SELCHANGE);
      }
      return;
    default: return;
  }
  if (MultiSel(style)) {
    p->nCaret = i;
    EnsureVisible(hwnd, p, i);
    Redraw(hwnd);
    return;
  }
  if (i == p->nCurSel) return;
  Select(hwnd, p, i);
  Notify(hwnd, LBN_SELCHANGE);
}

LRESULT AddItem(HWND hwnd, ListBoxState *p, int nIndex, LPARAM lParam) {
  int i = p->list.InsertAt(nIndex, ItemFromMessage(p->list, lParam));
  if (!MultiSel(StyleOf(hwnd)) && p->nCurSel >= i) ++p->nCurSel;
  if (p->bOwnerVariable) MeasureItem(hwnd, p, i);
  UpdateScroll(hwnd, p);
  Redraw(hwnd);
  return i;
}

}  // namespace

LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ListBoxState *p = msg == WM_NCCREATE ? MakeState<ListBoxState>(hwnd) : StateOf<ListBoxState>(hwnd);
  if (!p) return DefWindowProcA(hwnd, msg, wParam, lParam);
  DWORD style = StyleOf(hwnd);
  switch (msg) {
    case WM_NCCREATE:
      p->bOwnerFixed = (style & LBS_OWNERDRAWFIXED) != 0;
      p->bOwnerVariable = (style & LBS_OWNERDRAWVARIABLE) != 0;
      p->list.bSorted = (style & LBS_SORT) != 0;
      p->list.bHasStrings = !(p->bOwnerFixed || p->bOwnerVariable) || (style & LBS_HASSTRINGS);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_CREATE: {
      p->nItemHeight = UINT(FontLineHeight(hwnd, nullptr));
      if (p->bOwnerFixed) MeasureItem(hwnd, p, 0);
      return 0;
    }
    case WM_SETFONT: {
      p->hFont = (HFONT)wParam;
      if (!p->bOwnerFixed && !p->bOwnerVariable) {
        p->nItemHeight = UINT(FontLineHeight(hwnd, p->hFont));
      }
      if (LOWORD(lParam)) Redraw(hwnd);
      return 0;
    }
    case WM_GETFONT: return (LRESULT)p->hFont;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintControl(hwnd, p, Paint);
    case WM_SIZE: UpdateScroll(hwnd, p); return 0;
    case WM_SETFOCUS:
      p->bFocus = true;
      Redraw(hwnd);
      Notify(hwnd, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      p->bFocus = false;
      Redraw(hwnd);
      Notify(hwnd, LBN_KILLFOCUS);
      return 0;
    case WM_ENABLE: Redraw(hwnd); return 0;
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: {
      if (!HasFocusNow(hwnd)) SetFocus(hwnd);
      if (style & LBS_NOSEL) return 0;
      bool bOutside;
      int i = ItemAt(hwnd, p, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, &bOutside);
      if (bOutside || !p->list.Valid(i)) return 0;
      if (msg == WM_LBUTTONDBLCLK) {
        Notify(hwnd, LBN_DBLCLK);
        return 0;
      }
      Select(hwnd, p, i);
      p->bCaptured = true;
      SetCapture(hwnd);
      return 0;
    }
    case WM_LBUTTONUP:
      if (p->bCaptured) {
        p->bCaptured = false;
        ReleaseCapture();
        Notify(hwnd, LBN_SELCHANGE);
      }
      return 0;
    case WM_KEYDOWN: Key(hwnd, p, wParam); return 0;
    case WM_CHAR: {
      char sz[1] = {char(wParam)};
      std::u16string prefix = CodePageToWide(sz, 1, CP_ACP);
      int i = p->list.bHasStrings ? p->list.Find(p->nCaret, prefix, false) : -1;
      if (i >= 0 && i != p->nCurSel) {
        Select(hwnd, p, i);
        Notify(hwnd, LBN_SELCHANGE);
      }
      return 0;
    }
    case WM_VSCROLL: {
      int nPage = VisibleCount(hwnd, p), n = p->list.Count();
      switch (LOWORD(wParam)) {
        case SB_LINEUP: p->nTop = std::max(0, p->nTop - 1); break;
        case SB_LINEDOWN: p->nTop = std::min(std::max(0, n - nPage), p->nTop + 1); break;
        case SB_PAGEUP: p->nTop = std::max(0, p->nTop - nPage); break;
        case SB_PAGEDOWN: p->nTop = std::min(std::max(0, n - nPage), p->nTop + nPage); break;
        case SB_THUMBPOSITION: case SB_THUMBTRACK: p->nTop = std::min(std::max(0, n - 1), int(HIWORD(wParam))); break;
        default: break;
      }
      UpdateScroll(hwnd, p);
      Redraw(hwnd);
      return 0;
    }
    case WM_DESTROY:
      for (int i = 0; i < p->list.Count(); ++i) DeleteItemMessage(hwnd, p->list.items[size_t(i)], i);
      return 0;
    case LB_ADDSTRING: return AddItem(hwnd, p, -1, lParam);
    case LB_INSERTSTRING: {
      int nIndex = int(wParam);
      if (nIndex > p->list.Count()) return LB_ERR;
      bool bSorted = p->list.bSorted;
      p->list.bSorted = false;  // LB_INSERTSTRING does not sort
      LRESULT r = AddItem(hwnd, p, nIndex, lParam);
      p->list.bSorted = bSorted;
      return r;
    }
    case LB_DELETESTRING: {
      int i = int(wParam);
      if (!p->list.Valid(i)) return LB_ERR;
      ListItem item = p->list.items[size_t(i)];
      p->list.items.erase(p->list.items.begin() + i);
      if (p->nCurSel == i) p->nCurSel = -1;
      else if (p->nCurSel > i) --p->nCurSel;
      if (p->nTop > 0 && p->nTop >= p->list.Count()) --p->nTop;
      DeleteItemMessage(hwnd, item, i);
      UpdateScroll(hwnd, p);
      Redraw(hwnd);
      return p->list.Count();
    }
    case LB_RESETCONTENT: {
      std::vector<ListItem> items;
      items.swap(p->list.items);
      p->nCurSel = -1;
      p->nTop = p->nCaret = 0;
      for (size_t i = 0; i < items.size(); ++i) DeleteItemMessage(hwnd, items[i], int(i));
      UpdateScroll(hwnd, p);
      Redraw(hwnd);
      return 0;
    }
    case LB_GETCOUNT: return p->list.Count();
    case LB_GETCURSEL: return MultiSel(style) ? p->nCaret : p->nCurSel;
    case LB_SETCURSEL: {
      if (MultiSel(style)) return LB_ERR;
      int i = int(wParam);
      p->nCurSel = p->list.Valid(i) ? i : -1;
      if (p->list.Valid(i)) {
        p->nCaret = i;
        EnsureVisible(hwnd, p, i);
      }
      Redraw(hwnd);
      return p->list.Valid(i) ? i : LB_ERR;
    }
    case LB_SETSEL: {
      if (!MultiSel(style)) return LB_ERR;
      int i = int(lParam);
      for (int k = 0; k < p->list.Count(); ++k)
        if (i == -1 || k == i) p->list.items[size_t(k)].bSelected = wParam != 0;
      Redraw(hwnd);
      return (i == -1 || p->list.Valid(i)) ? 0 : LB_ERR;
    }
    case LB_GETSEL: return p->list.Valid(int(wParam)) ? (Selected(p, style, int(wParam)) ? 1 : 0) : LB_ERR;
    case LB_GETSELCOUNT: {
      if (!MultiSel(style)) return LB_ERR;
      int n = 0;
      for (const ListItem &item : p->list.items) n += item.bSelected ? 1 : 0;
      return n;
    }
    case LB_GETSELITEMS: {
      if (!MultiSel(style)) return LB_ERR;
      int n = 0;
      int *pOut = reinterpret_cast<int *>(lParam);
      for (int k = 0; k < p->list.Count() && n < int(wParam); ++k)
        if (p->list.items[size_t(k)].bSelected) pOut[n++] = k;
      return n;
    }
    case LB_GETTEXT: return ItemText(p->list, int(wParam), lParam);
    case LB_GETTEXTLEN: return ItemTextLength(p->list, int(wParam));
    case LB_FINDSTRING: case LB_FINDSTRINGEXACT: case LB_SELECTSTRING: {
      if (!p->list.bHasStrings) {
        for (int k = 0; k < p->list.Count(); ++k)
          if (p->list.items[size_t(k)].data == ULONG_PTR(lParam)) return k;
        return LB_ERR;
      }
      std::u16string text = lParam ? CodePageToWide(reinterpret_cast<const char *>(lParam), -1, CP_ACP) : u"";
      int i = p->list.Find(int(wParam), text, msg == LB_FINDSTRINGEXACT);
      if (i < 0) return LB_ERR;
      if (msg == LB_SELECTSTRING && !MultiSel(style)) {
        p->nCurSel = p->nCaret = i;
        EnsureVisible(hwnd, p, i);
        Redraw(hwnd);
      }
      return i;
    }
    case LB_GETTOPINDEX: return p->nTop;
    case LB_SETTOPINDEX:
      if (!p->list.Valid(int(wParam)) && wParam != 0) return LB_ERR;
      p->nTop = int(wParam);
      UpdateScroll(hwnd, p);
      Redraw(hwnd);
      return 0;
    case LB_GETITEMRECT:
      if (!p->list.Valid(int(wParam)) || !lParam) return LB_ERR;
      *reinterpret_cast<RECT *>(lParam) = ItemRect(hwnd, p, int(wParam));
      return 1;
    case LB_GETITEMDATA: return p->list.Valid(int(wParam)) ? LRESULT(p->list.items[size_t(wParam)].data) : LB_ERR;
    case LB_SETITEMDATA:
      if (!p->list.Valid(int(wParam))) return LB_ERR;
      p->list.items[size_t(wParam)].data = ULONG_PTR(lParam);
      return TRUE;
    case LB_SETITEMHEIGHT:
      if (p->bOwnerVariable) {
        if (!p->list.Valid(int(wParam))) return LB_ERR;
        p->list.items[size_t(wParam)].nHeight = LOWORD(lParam);
      } else {
        p->nItemHeight = LOWORD(lParam);
      }
      UpdateScroll(hwnd, p);
      Redraw(hwnd);
      return 0;
    case LB_GETITEMHEIGHT: return LRESULT(HeightOf(p, int(wParam)));
    case LB_SETCARETINDEX:
      if (!p->list.Valid(int(wParam))) return LB_ERR;
      p->nCaret = int(wParam);
      if (!lParam) EnsureVisible(hwnd, p, p->nCaret);
      Redraw(hwnd);
      return 0;
    case LB_GETCARETINDEX: return p->nCaret;
    case LB_SETANCHORINDEX: p->nAnchor = int(wParam); return 0;
    case LB_GETANCHORINDEX: return p->nAnchor;
    case LB_ITEMFROMPOINT: {
      bool bOutside;
      int i = ItemAt(hwnd, p, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, &bOutside);
      return MAKELRESULT(WORD(i), bOutside ? 1 : 0);
    }
    case LB_INITSTORAGE: return LRESULT(p->list.Count() + int(wParam));
    case LB_SETTABSTOPS: return TRUE;
    case LB_SETHORIZONTALEXTENT: case LB_SETCOLUMNWIDTH: return 0;
    case LB_GETHORIZONTALEXTENT: return 0;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

}  // namespace w32::ws
