// The dialog manager's keyboard rules (IsDialogMessageA) and the tab and group order.
//
// Tab and Shift+Tab go round the visible, enabled controls with WS_TABSTOP (into a radio group
// at its checked button, out of it past the group's other buttons); the arrows go round a group (from a WS_GROUP control up to the next
// one) and check an automatic radio button they reach; Enter clicks the focused push button,
// else the default button (DM_GETDEFID, IDOK without one), and does nothing when that button is
// disabled; Escape sends IDCANCEL, also in a dialog without a Cancel button; a letter (with Alt,
// or alone where the focus takes no characters) acts on the control whose text underlines it.
#include "controls.h"
#include "dialog.h"

#include "kernel32/codepage.h"

#include <algorithm>

namespace w32::ws {

namespace {

// The controls of a dialog in tab order; those of a child with WS_EX_CONTROLPARENT stand in its
// place.
void Flatten(HWND hParent, std::vector<HWND> &out) {
  std::vector<HWND> children;
  {
    Guard g;
    Window *w = FindQuiet(hParent);
    if (!w) return;
    children = w->children;
  }
  for (HWND h : children) {
    DWORD ex = ExStyleOf(h);
    if (ex & WS_EX_CONTROLPARENT) {
      if ((StyleOf(h) & WS_VISIBLE) && !(StyleOf(h) & WS_DISABLED)) Flatten(h, out);
      continue;
    }
    out.push_back(h);
  }
}

bool Usable(HWND h) {
  Guard g;
  Window *w = FindQuiet(h);
  return w && ReallyVisible(w) && ReallyEnabled(w);
}

bool IsRadio(HWND h) { return (Send(h, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) != 0; }

// The control of a radio button's group to give the focus to: its checked button, if any.
HWND CheckedOfGroup(HWND hDlg, HWND hRadio) {
  HWND h = hRadio;
  for (int n = 0; n < 64; ++n) {
    if (IsRadio(h) && Send(h, BM_GETCHECK, 0, 0) == BST_CHECKED && Usable(h)) return h;
    h = GetNextDlgGroupItem(hDlg, h, FALSE);
    if (!h || h == hRadio) break;
  }
  return hRadio;
}

// Whether two controls are in one group: siblings with no WS_GROUP control after the first of
// them up to and including the second.
bool SameGroup(HWND a, HWND b) {
  Guard g;
  Window *wa = FindQuiet(a), *wb = FindQuiet(b);
  if (!wa || !wb || wa->hParent != wb->hParent) return false;
  Window *p = FindQuiet(wa->hParent);
  if (!p) return false;
  auto ia = std::find(p->children.begin(), p->children.end(), a);
  auto ib = std::find(p->children.begin(), p->children.end(), b);
  if (ia == p->children.end() || ib == p->children.end()) return false;
  if (ib < ia) std::swap(ia, ib);
  for (auto it = ia + 1; it <= ib; ++it) {
    Window *w = FindQuiet(*it);
    if (w && (w->style & WS_GROUP)) return false;
  }
  return true;
}

// The underlined letter of a text ("&Next" gives N), 0 for none.
char16_t Mnemonic(const std::u16string &text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'&') continue;
    if (text[i + 1] == u'&') {
      ++i;
      continue;
    }
    return UpperWide(text[i + 1]);
  }
  return 0;
}

bool HandleMnemonic(HWND hDlg, char16_t c) {
  std::vector<HWND> controls;
  Flatten(hDlg, controls);
  c = UpperWide(c);
  for (size_t i = 0; i < controls.size(); ++i) {
    HWND h = controls[i];
    LRESULT code = Send(h, WM_GETDLGCODE, 0, 0);
    bool bStatic = (code & DLGC_STATIC) != 0;
    if (bStatic && (StyleOf(h) & SS_NOPREFIX) && ClassIs(FindQuiet(h), "Static")) continue;
    if (Mnemonic(TextOf(h)) != c) continue;
    if (bStatic) {
      // A label gives the focus to the next control that takes it.
      for (size_t j = i + 1; j < controls.size(); ++j) {
        if (!Usable(controls[j])) continue;
        if (Send(controls[j], WM_GETDLGCODE, 0, 0) & DLGC_STATIC) continue;
        DialogSetFocus(hDlg, controls[j]);
        return true;
      }
      return true;
    }
    if (!Usable(h)) return true;
    if (code & DLGC_BUTTON) {
      DialogSetFocus(hDlg, h);
      Send(h, BM_CLICK, 0, 0);
    } else {
      DialogSetFocus(hDlg, h);
    }
    return true;
  }
  return false;
}

void PressEnter(HWND hDlg, HWND hFocus) {
  LRESULT code = hFocus ? Send(hFocus, WM_GETDLGCODE, 0, 0) : 0;
  WORD id;
  HWND hButton;
  if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
    hButton = hFocus;
    id = WORD(GetDlgCtrlID(hFocus));
  } else {
    id = DefaultId(hDlg);
    if (!id) id = IDOK;
    hButton = GetDlgItem(hDlg, id);
  }
  if (hButton && !Usable(hButton)) {
    MessageBeep(0);
    return;
  }
  Send(hDlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)hButton);
}

void PressEscape(HWND hDlg) {
  HWND hCancel = GetDlgItem(hDlg, IDCANCEL);
  if (hCancel && !Usable(hCancel)) {
    MessageBeep(0);
    return;
  }
  Send(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)hCancel);
}

}  // namespace

}  // namespace w32::ws

using namespace w32;
using namespace w32::ws;

W32API_FN HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
  std::vector<HWND> all;
  Flatten(hDlg, all);
  std::vector<HWND> stops;
  for (HWND h : all)
    if ((StyleOf(h) & WS_TABSTOP) && Usable(h)) stops.push_back(h);
  if (stops.empty()) return hCtl;
  HWND hNext;
  auto it = std::find(all.begin(), all.end(), hCtl);
  if (!hCtl || it == all.end()) {
    hNext = bPrevious ? stops.back() : stops.front();
  } else {
    // Round from the control to the next tab stop; from a radio button, past its group.
    size_t i = size_t(it - all.begin()), n = all.size();
    bool bFromRadio = IsRadio(hCtl);
    hNext = hCtl;
    for (size_t k = 1; k <= n; ++k) {
      HWND h = all[(bPrevious ? i + n - k : i + k) % n];
      if (bFromRadio && h != hCtl && SameGroup(hCtl, h)) continue;
      if ((StyleOf(h) & WS_TABSTOP) && Usable(h)) {
        hNext = h;
        break;
      }
    }
  }
  if (hNext && IsRadio(hNext)) hNext = CheckedOfGroup(hDlg, hNext);
  return hNext;
}

W32API_FN HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
  HWND hParent = hCtl ? GetParent(hCtl) : hDlg;
  std::vector<HWND> siblings;
  {
    Guard g;
    Window *p = FindQuiet(hParent);
    if (!p) return nullptr;
    siblings = p->children;
  }
  if (siblings.empty()) return nullptr;
  auto it = std::find(siblings.begin(), siblings.end(), hCtl);
  size_t i = it == siblings.end() ? 0 : size_t(it - siblings.begin());
  size_t nStart = i;
  while (nStart > 0 && !(StyleOf(siblings[nStart]) & WS_GROUP)) --nStart;
  size_t nEnd = i + 1;
  while (nEnd < siblings.size() && !(StyleOf(siblings[nEnd]) & WS_GROUP)) ++nEnd;
  size_t n = nEnd - nStart;
  for (size_t k = 1; k <= n; ++k) {
    size_t j = nStart + (bPrevious ? (i - nStart + n - k) % n : (i - nStart + k) % n);
    if (Usable(siblings[j])) return siblings[j];
  }
  return hCtl;
}

W32API_FN BOOL WINAPI IsDialogMessageA(HWND hDlg, LPMSG lpMsg) {
  if (!lpMsg || !hDlg) return FALSE;
  if (lpMsg->hwnd != hDlg && !IsChild(hDlg, lpMsg->hwnd)) return FALSE;
  HWND hFocus = lpMsg->hwnd;
  auto dispatch = [&] {
    TranslateMessage(lpMsg);
    DispatchMessageA(lpMsg);
    return TRUE;
  };
  UINT msg = lpMsg->message;
  if (msg != WM_KEYDOWN && msg != WM_CHAR && msg != WM_SYSCHAR) return dispatch();
  LRESULT code = Send(hFocus, WM_GETDLGCODE, lpMsg->wParam, (LPARAM)lpMsg);
  switch (msg) {
    case WM_KEYDOWN:
      if (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) return dispatch();
      switch (lpMsg->wParam) {
        case VK_TAB: {
          if (code & DLGC_WANTTAB) return dispatch();
          bool bBack = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
          HWND hNext = GetNextDlgTabItem(hDlg, hFocus == hDlg ? nullptr : hFocus, bBack);
          if (hNext) DialogSetFocus(hDlg, hNext);
          return TRUE;
        }
        case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: {
          if (code & DLGC_WANTARROWS) return dispatch();
          bool bBack = lpMsg->wParam == VK_LEFT || lpMsg->wParam == VK_UP;
          HWND hNext = GetNextDlgGroupItem(hDlg, hFocus, bBack);
          if (hNext && hNext != hFocus) {
            DialogSetFocus(hDlg, hNext);
            LRESULT c = Send(hNext, WM_GETDLGCODE, 0, 0);
            if ((c & DLGC_RADIOBUTTON) && ((StyleOf(hNext) & BS_TYPEMASK) == BS_AUTORADIOBUTTON))
              Send(hNext, BM_CLICK, 0, 0);
          }
          return TRUE;
        }
        case VK_RETURN: PressEnter(hDlg, hFocus == hDlg ? nullptr : hFocus); return TRUE;
        case VK_ESCAPE: PressEscape(hDlg); return TRUE;
        default: return dispatch();
      }
    case WM_CHAR:
      if (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) return dispatch();
      if (lpMsg->wParam == '\t' || lpMsg->wParam == '\r' || lpMsg->wParam == 27) return TRUE;
      {
        char sz[1] = {char(lpMsg->wParam)};
        std::u16string w = CodePageToWide(sz, 1, CP_ACP);
        if (!w.empty() && HandleMnemonic(hDlg, w[0])) return TRUE;
      }
      return dispatch();
    case WM_SYSCHAR: {
      char sz[1] = {char(lpMsg->wParam)};
      std::u16string w = CodePageToWide(sz, 1, CP_ACP);
      if (!w.empty() && HandleMnemonic(hDlg, w[0])) return TRUE;
      MessageBeep(0);
      return TRUE;
    }
    default: return dispatch();
  }
}
