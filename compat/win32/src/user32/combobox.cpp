// The combo box control: a selection field with a list that drops down (CBS_DROPDOWNLIST), an
// edit field with such a list (CBS_DROPDOWN), or both always shown (CBS_SIMPLE, drawn like
// CBS_DROPDOWN).  The window takes the height of its field; the template's height is the height
// of the open list.  The open list is not drawn: a person picks from it through the driver
// (WM_W32_PICKITEM), which gives the notifications Windows gives for a mouse pick: CBN_DROPDOWN,
// CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP.
#include "controls.h"
#include "draw.h"
#include "listbox.h"

#include "kernel32/codepage.h"

#include <string.h>

#include <algorithm>

namespace w32::ws {

namespace {

constexpr UINT kEditId = 1001;

struct ComboState : ControlBase {
  ItemList list;
  int nCurSel = -1;
  bool bDropped = false;
  bool bFocus = false;
  bool bExtendedUI = false;
  UINT nItemHeight = 13, nFieldHeight = 13;
  int nDroppedHeight = 100;
  HWND hEdit = nullptr;
  size_t nLimit = 0;
  bool bOwnerDraw = false;
  bool bListScroll = false;  // WS_VSCROLL of the style: the list's
};

UINT Kind(DWORD style) { return style & 3; }

void Notify(HWND hwnd, WORD wCode) { NotifyParent(hwnd, wCode); }

void UpdateField(HWND hwnd, ComboState *p) {
  std::u16string text = p->list.Valid(p->nCurSel) ? p->list.items[size_t(p->nCurSel)].text : u"";
  if (p->hEdit) {
    std::string ansi = WideToAnsi(text.data(), ptrdiff_t(text.size()));
    SetWindowTextA(p->hEdit, ansi.c_str());
  }
  SetTextOf(hwnd, text);
  Redraw(hwnd);
}

void ShowDropDown(HWND hwnd, ComboState *p, bool bShow) {
  if (p->bDropped == bShow) return;
  if (bShow) Notify(hwnd, CBN_DROPDOWN);
  p->bDropped = bShow;
  Redraw(hwnd);
  if (!bShow) Notify(hwnd, CBN_CLOSEUP);
}

void Pick(HWND hwnd, ComboState *p, int i) {
  if (!HasFocusNow(hwnd) && !(p->hEdit && HasFocusNow(p->hEdit))) SetFocus(hwnd);
  ShowDropDown(hwnd, p, true);
  if (p->list.Valid(i)) {
    p->nCurSel = i;
    UpdateField(hwnd, p);
    Notify(hwnd, CBN_SELCHANGE);
    Notify(hwnd, CBN_SELENDOK);
  } else {
    Notify(hwnd, CBN_SELENDCANCEL);
  }
  ShowDropDown(hwnd, p, false);
}

void MeasureItem(HWND hwnd, ComboState *p, int i) {
  MEASUREITEMSTRUCT mis{ODT_COMBOBOX, IdOf(hwnd), UINT(i), 0, p->nItemHeight,
                        p->list.Valid(i) ? p->list.items[size_t(i)].data : 0};
  if (HWND hParent = ParentOfControl(hwnd)) Send(hParent, WM_MEASUREITEM, mis.CtlID, (LPARAM)&mis);
  if (i == -1) p->nFieldHeight = mis.itemHeight;
  else if (p->list.Valid(i)) p->list.items[size_t(i)].nHeight = mis.itemHeight;
  else p->nItemHeight = mis.itemHeight;
}

void Paint(HWND hwnd, HDC hdc, ComboState *p) {
  DWORD style = StyleOf(hwnd);
  RECT rc;
  GetClientRect(hwnd, &rc);
  FillSolid(hdc, rc, GetSysColor(COLOR_BTNFACE));
  RECT r = rc;
  DrawEdge(hdc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  bool bEnabled = EnabledNow(hwnd);
  int nButton = GetSystemMetrics(SM_CXVSCROLL);
  RECT button{r.right - nButton, r.top, r.right, r.bottom};
  RECT field{r.left, r.top, button.left, r.bottom};
  HBRUSH hbr = ParentColors(hwnd, hdc, Kind(style) == CBS_DROPDOWNLIST ? WM_CTLCOLORLISTBOX : WM_CTLCOLOREDIT);
  if (!bEnabled) hbr = GetSysColorBrush(COLOR_BTNFACE);
  FillRect(hdc, &field, hbr);
  DrawFrameControl(hdc, &button, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | DFCS_SCROLLDOWN | (p->bDropped ? DFCS_PUSHED : 0) |
                                                 (bEnabled ? 0 : DFCS_INACTIVE));
  if (Kind(style) != CBS_DROPDOWNLIST) return;  // the edit child shows the text
  HGDIOBJ hOld = SelectControlFont(hdc, p->hFont);
  RECT inner = field;
  InflateRect(&inner, -1, -1);
  if (p->bOwnerDraw) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_COMBOBOX;
    dis.CtlID = IdOf(hwnd);
    dis.itemID = UINT(p->nCurSel);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = ODS_COMBOBOXEDIT | (p->bFocus ? ODS_SELECTED | ODS_FOCUS : 0) | (bEnabled ? 0 : ODS_DISABLED);
    dis.hwndItem = hwnd;
    dis.hDC = hdc;
    dis.rcItem = inner;
    dis.itemData = p->list.Valid(p->nCurSel) ? p->list.items[size_t(p->nCurSel)].data : 0;
    if (HWND hParent = ParentOfControl(hwnd)) Send(hParent, WM_DRAWITEM, dis.CtlID, (LPARAM)&dis);
  } else if (p->list.Valid(p->nCurSel)) {
    if (p->bFocus) {
      FillSolid(hdc, inner, GetSysColor(COLOR_HIGHLIGHT));
      SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else if (!bEnabled) {
      SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    }
    SetBkMode(hdc, TRANSPARENT);
    RECT t = inner;
    t.left += 2;
    DrawTextWide(hdc, p->list.items[size_t(p->nCurSel)].text, &t, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (p->bFocus) DrawFocusRect(hdc, &inner);
  } else if (p->bFocus) {
    FillSolid(hdc, inner, GetSysColor(COLOR_HIGHLIGHT));
    DrawFocusRect(hdc, &inner);
  }
  SelectObject(hdc, hOld);
}

void Layout(HWND hwnd, ComboState *p) {
  RECT rc;
  GetWindowRect(hwnd, &rc);
  int h = int(p->nFieldHeight) + 8;
  if (rc.bottom - rc.top != h) SetWindowPos(hwnd, nullptr, 0, 0, rc.right - rc.left, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (p->hEdit) {
    RECT c;
    GetClientRect(hwnd, &c);
    MoveWindow(p->hEdit, 3, 3, c.right - 6 - GetSystemMetrics(SM_CXVSCROLL), c.bottom - 6, TRUE);
  }
}

LRESULT AddItem(HWND hwnd, ComboState *p, int nIndex, LPARAM lParam, bool bSort) {
  bool bSorted = p->list.bSorted;
  p->list.bSorted = bSort && bSorted;
  int i = p->list.InsertAt(nIndex, ItemFromMessage(p->list, lParam));
  p->list.bSorted = bSorted;
  if (p->nCurSel >= i) ++p->nCurSel;
  if (StyleOf(hwnd) & CBS_OWNERDRAWVARIABLE) MeasureItem(hwnd, p, i);
  return i;
}

}  // namespace

LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ComboState *p = msg == WM_NCCREATE ? MakeState<ComboState>(hwnd) : StateOf<ComboState>(hwnd);
  if (!p) return DefWindowProcA(hwnd, msg, wParam, lParam);
  DWORD style = StyleOf(hwnd);
  switch (msg) {
    case WM_NCCREATE:
      // The scroll bars of the style belong to the list, not to the box itself.
      if (style & (WS_VSCROLL | WS_HSCROLL)) {
        p->bListScroll = (style & WS_VSCROLL) != 0;
        SetWindowLongA(hwnd, GWL_STYLE, LONG(style & ~(WS_VSCROLL | WS_HSCROLL)));
      }
      p->bOwnerDraw = (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
      p->list.bSorted = (style & CBS_SORT) != 0;
      p->list.bHasStrings = !p->bOwnerDraw || (style & CBS_HASSTRINGS);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_CREATE: {
      const auto *cs = reinterpret_cast<const CREATESTRUCTA *>(lParam);
      p->nDroppedHeight = cs->cy;
      p->nItemHeight = p->nFieldHeight = UINT(FontLineHeight(hwnd, nullptr));
      if (p->bOwnerDraw) {
        MeasureItem(hwnd, p, -1);
        MeasureItem(hwnd, p, 0);
      }
      if (Kind(style) != CBS_DROPDOWNLIST) {
        p->hEdit = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 10, 10, hwnd,
                                   (HMENU)(UINT_PTR)kEditId, cs->hInstance, nullptr);
      }
      Layout(hwnd, p);
      return 0;
    }
    case WM_SETFONT: {
      p->hFont = (HFONT)wParam;
      if (p->hEdit) Send(p->hEdit, WM_SETFONT, wParam, lParam);
      if (!p->bOwnerDraw) {
        p->nItemHeight = p->nFieldHeight = UINT(FontLineHeight(hwnd, p->hFont));
      }
      Layout(hwnd, p);
      if (LOWORD(lParam)) Redraw(hwnd);
      return 0;
    }
    case WM_GETFONT: return (LRESULT)p->hFont;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintControl(hwnd, p, Paint);
    case WM_SIZE:
      if (p->hEdit) Layout(hwnd, p);
      return 0;
    case WM_SETFOCUS:
      if (p->hEdit) {
        SetFocus(p->hEdit);
        return 0;
      }
      p->bFocus = true;
      Redraw(hwnd);
      Notify(hwnd, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      p->bFocus = false;
      if (p->bDropped) {
        Notify(hwnd, CBN_SELENDCANCEL);
        ShowDropDown(hwnd, p, false);
      }
      Redraw(hwnd);
      Notify(hwnd, CBN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      if (p->hEdit) EnableWindow(p->hEdit, BOOL(wParam));
      Redraw(hwnd);
      return 0;
    case WM_COMMAND:
      // The edit field's notifications are the combo box's.
      if (p->hEdit && (HWND)lParam == p->hEdit) {
        switch (HIWORD(wParam)) {
          case EN_CHANGE: Notify(hwnd, CBN_EDITCHANGE); break;
          case EN_UPDATE: Notify(hwnd, CBN_EDITUPDATE); break;
          case EN_SETFOCUS: p->bFocus = true; Notify(hwnd, CBN_SETFOCUS); break;
          case EN_KILLFOCUS: p->bFocus = false; Notify(hwnd, CBN_KILLFOCUS); break;
          default: break;
        }
      }
      return 0;
    case WM_LBUTTONDOWN:
      if (!HasFocusNow(hwnd) && !(p->hEdit && HasFocusNow(p->hEdit))) SetFocus(hwnd);
      if (p->bDropped) Notify(hwnd, CBN_SELENDCANCEL);
      ShowDropDown(hwnd, p, !p->bDropped);
      return 0;
    case WM_KEYDOWN: case WM_SYSKEYDOWN: {
      if (wParam == VK_F4 || (msg == WM_SYSKEYDOWN && (wParam == VK_DOWN || wParam == VK_UP))) {
        ShowDropDown(hwnd, p, !p->bDropped);
        return 0;
      }
      int n = p->list.Count(), i = p->nCurSel;
      if (n == 0) return 0;
      switch (wParam) {
        case VK_UP: case VK_LEFT: i = i < 0 ? 0 : std::max(0, i - 1); break;
        case VK_DOWN: case VK_RIGHT: i = std::min(n - 1, i + 1); break;
        case VK_HOME: i = 0; break;
        case VK_END: i = n - 1; break;
        case VK_RETURN:
          if (p->bDropped) {
            Notify(hwnd, CBN_SELENDOK);
            ShowDropDown(hwnd, p, false);
          }
          return 0;
        case VK_ESCAPE:
          if (p->bDropped) {
            Notify(hwnd, CBN_SELENDCANCEL);
            ShowDropDown(hwnd, p, false);
          }
          return 0;
        default: return 0;
      }
      if (i != p->nCurSel) {
        p->nCurSel = i;
        UpdateField(hwnd, p);
        Notify(hwnd, CBN_SELCHANGE);
      }
      return 0;
    }
    case WM_CHAR: {
      if (p->hEdit) return Send(p->hEdit, msg, wParam, lParam);
      char sz[1] = {char(wParam)};
      int i = p->list.bHasStrings ? p->list.Find(p->nCurSel, CodePageToWide(sz, 1, CP_ACP), false) : -1;
      if (i >= 0 && i != p->nCurSel) {
        p->nCurSel = i;
        UpdateField(hwnd, p);
        Notify(hwnd, CBN_SELCHANGE);
      }
      return 0;
    }
    case WM_W32_PICKITEM: Pick(hwnd, p, int(wParam)); return 0;
    case WM_SETTEXT:
      if (p->hEdit) return SetWindowTextA(p->hEdit, reinterpret_cast<const char *>(lParam));
      {
        std::u16string text = lParam ? CodePageToWide(reinterpret_cast<const char *>(lParam), -1, CP_ACP) : u"";
        int i = p->list.Find(-1, text, true);
        if (i < 0) return CB_ERR;
        p->nCurSel = i;
        UpdateField(hwnd, p);
        return TRUE;
      }
    case WM_GETTEXT:
      if (p->hEdit) return GetWindowTextA(p->hEdit, reinterpret_cast<char *>(lParam), int(wParam));
      return GetTextMessage(p->list.Valid(p->nCurSel) ? p->list.items[size_t(p->nCurSel)].text : u"", wParam, lParam);
    case WM_GETTEXTLENGTH:
      if (p->hEdit) return GetWindowTextLengthA(p->hEdit);
      return p->list.Valid(p->nCurSel) ? ItemTextLength(p->list, p->nCurSel) : 0;
    case CB_ADDSTRING: return AddItem(hwnd, p, -1, lParam, true);
    case CB_INSERTSTRING: {
      int nIndex = int(wParam);
      if (nIndex > p->list.Count()) return CB_ERR;
      return AddItem(hwnd, p, nIndex, lParam, false);
    }
    case CB_DELETESTRING: {
      int i = int(wParam);
      if (!p->list.Valid(i)) return CB_ERR;
      ListItem item = p->list.items[size_t(i)];
      p->list.items.erase(p->list.items.begin() + i);
      if (p->nCurSel == i) {
        p->nCurSel = -1;
        UpdateField(hwnd, p);
      } else if (p->nCurSel > i) {
        --p->nCurSel;
      }
      if (item.data) {
        DELETEITEMSTRUCT dis{ODT_COMBOBOX, IdOf(hwnd), UINT(i), hwnd, item.data};
        if (HWND hParent = ParentOfControl(hwnd)) Send(hParent, WM_DELETEITEM, dis.CtlID, (LPARAM)&dis);
      }
      return p->list.Count();
    }
    case CB_RESETCONTENT:
      p->list.items.clear();
      p->nCurSel = -1;
      UpdateField(hwnd, p);
      return CB_OKAY;
    case CB_GETCOUNT: return p->list.Count();
    case CB_GETCURSEL: return p->nCurSel;
    case CB_SETCURSEL: {
      int i = int(wParam);
      p->nCurSel = p->list.Valid(i) ? i : -1;
      UpdateField(hwnd, p);
      return p->list.Valid(i) ? i : CB_ERR;
    }
    case CB_GETLBTEXT: return ItemText(p->list, int(wParam), lParam);
    case CB_GETLBTEXTLEN: return ItemTextLength(p->list, int(wParam));
    case CB_FINDSTRING: case CB_FINDSTRINGEXACT: case CB_SELECTSTRING: {
      int i;
      if (!p->list.bHasStrings) {
        i = -1;
        for (int k = 0; k < p->list.Count() && i < 0; ++k)
          if (p->list.items[size_t(k)].data == ULONG_PTR(lParam)) i = k;
      } else {
        std::u16string text = lParam ? CodePageToWide(reinterpret_cast<const char *>(lParam), -1, CP_ACP) : u"";
        i = p->list.Find(int(wParam), text, msg == CB_FINDSTRINGEXACT);
      }
      if (i < 0) return CB_ERR;
      if (msg == CB_SELECTSTRING) {
        p->nCurSel = i;
        UpdateField(hwnd, p);
      }
      return i;
    }
    case CB_GETITEMDATA: return p->list.Valid(int(wParam)) ? LRESULT(p->list.items[size_t(wParam)].data) : CB_ERR;
    case CB_SETITEMDATA:
      if (!p->list.Valid(int(wParam))) return CB_ERR;
      p->list.items[size_t(wParam)].data = ULONG_PTR(lParam);
      return TRUE;
    case CB_SHOWDROPDOWN: ShowDropDown(hwnd, p, wParam != 0); return TRUE;
    case CB_GETDROPPEDSTATE: return p->bDropped;
    case CB_GETDROPPEDCONTROLRECT: {
      if (!lParam) return CB_ERR;
      RECT rc;
      GetWindowRect(hwnd, &rc);
      rc.bottom = rc.top + p->nDroppedHeight;
      *reinterpret_cast<RECT *>(lParam) = rc;
      return TRUE;
    }
    case CB_SETITEMHEIGHT:
      if (int(wParam) == -1) p->nFieldHeight = LOWORD(lParam);
      else p->nItemHeight = LOWORD(lParam);
      Layout(hwnd, p);
      return 0;
    case CB_GETITEMHEIGHT: return int(wParam) == -1 ? LRESULT(p->nFieldHeight) : LRESULT(p->nItemHeight);
    case CB_LIMITTEXT:
      if (p->hEdit) Send(p->hEdit, EM_LIMITTEXT, wParam, 0);
      return TRUE;
    case CB_SETEDITSEL: return p->hEdit ? (Send(p->hEdit, EM_SETSEL, LOWORD(lParam), short(HIWORD(lParam))), TRUE) : CB_ERR;
    case CB_GETEDITSEL: return p->hEdit ? Send(p->hEdit, EM_GETSEL, wParam, lParam) : CB_ERR;
    case CB_SETEXTENDEDUI: p->bExtendedUI = wParam != 0; return CB_OKAY;
    case CB_GETEXTENDEDUI: return p->bExtendedUI;
    case CB_INITSTORAGE: return LRESULT(p->list.Count() + int(wParam));
    case CB_SETDROPPEDWIDTH: case CB_GETDROPPEDWIDTH: return 0;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

}  // namespace w32::ws
