// The button control: push buttons, check boxes, radio buttons, group boxes and owner-drawn
// buttons.
//
// A click (the mouse, the space bar, BM_CLICK) first changes an automatic button's state, then
// sends BN_CLICKED; an automatic radio button unchecks the others of its group.  BM_CLICK does
// nothing on a disabled button, as on Windows.  Group boxes let the mouse through
// (HTTRANSPARENT).  BN_SETFOCUS, BN_KILLFOCUS and BN_DOUBLECLICKED need BS_NOTIFY.
#include "controls.h"
#include "draw.h"

#include <windowsx.h>

#include <algorithm>

namespace w32::ws {

namespace {

// What a button remembers between messages. uCheck holds one of the BST_ check values; bCaptured
// marks a press begun with the mouse, so a press by the space bar has bPushed without bCaptured.
// hImage belongs to whoever set it: nothing here deletes it.
struct ButtonState : ControlBase {
  UINT uCheck = BST_UNCHECKED;
  bool bPushed = false;
  bool bFocus = false;
  bool bCaptured = false;
  HANDLE hImage = nullptr;
};

// The type is a number in the low style bits, not a set of flags, so it must be masked and
// compared whole. BS_AUTORADIOBUTTON is 9, which also contains the bit of BS_DEFPUSHBUTTON (1).
UINT Kind(DWORD style) { return style & BS_TYPEMASK; }

bool IsPush(UINT k) { return k == BS_PUSHBUTTON || k == BS_DEFPUSHBUTTON || k == BS_PUSHBOX || k == BS_USERBUTTON; }
bool IsCheck(UINT k) { return k == BS_CHECKBOX || k == BS_AUTOCHECKBOX || k == BS_3STATE || k == BS_AUTO3STATE; }
bool IsRadio(UINT k) { return k == BS_RADIOBUTTON || k == BS_AUTORADIOBUTTON; }

// The automatic radio buttons of the button's group, in their parent.
std::vector<HWND> RadioGroup(HWND hwnd) {
  HWND hParent = ParentOfControl(hwnd);
  std::vector<HWND> siblings, group;
  {
    // Copies the child list under the guard, so the walk below works on its own copy.
    Guard g;
    if (Window *p = FindQuiet(hParent)) siblings = p->children;
  }
  auto it = std::find(siblings.begin(), siblings.end(), hwnd);
  // A window that is not among the children gives an empty group; Click then still checks the
  // button itself.
  if (it == siblings.end()) return group;
  // Back to the start of the group (a WS_GROUP control or the first control), then forward to
  // the next one.
  size_t i = size_t(it - siblings.begin());
  while (i > 0 && !(StyleOf(siblings[i]) & WS_GROUP)) --i;
  for (size_t j = i; j < siblings.size(); ++j) {
    // The first control may carry WS_GROUP itself, hence j > i. With A (WS_GROUP), B, C, D
    // (WS_GROUP) and hwnd C, i goes from 2 to 0 and the group is A, B, C. Controls of other types
    // stay in it; Click filters them.
    if (j > i && (StyleOf(siblings[j]) & WS_GROUP)) break;
    group.push_back(siblings[j]);
  }
  return group;
}

// Changes the check through BM_SETCHECK, so the new state is stored and redrawn before the parent
// hears of the click and can ask for it. Types without "auto" keep their check and leave it to the
// parent.
void Click(HWND hwnd, ButtonState *p) {
  UINT k = Kind(StyleOf(hwnd));
  switch (k) {
    case BS_AUTOCHECKBOX: Send(hwnd, BM_SETCHECK, p->uCheck == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0); break;
    // Cycles unchecked (0), checked (1), indeterminate (2) and back: (2 + 1) % 3 is 0.
    case BS_AUTO3STATE: Send(hwnd, BM_SETCHECK, (p->uCheck + 1) % 3, 0); break;
    case BS_AUTORADIOBUTTON:
      for (HWND h : RadioGroup(hwnd)) {
        if (h == hwnd) continue;
        {
          // The guard covers only the look at the other window and ends before Send, so that
          // window's procedure does not run under it.
          Guard g;
          Window *w = FindQuiet(h);
          if (!w || !ClassIs(w, "Button") || Kind(w->style) != BS_AUTORADIOBUTTON) continue;
        }
        Send(h, BM_SETCHECK, BST_UNCHECKED, 0);
      }
      Send(hwnd, BM_SETCHECK, BST_CHECKED, 0);
      break;
    default: break;
  }
  // Stays last, since the parent may do anything in its handler, even destroy the button; neither
  // Click nor Release touches p after it.
  NotifyParent(hwnd, BN_CLICKED);
}

// Ends a press by mouse or key. The click follows only if bClick is set and the button was still
// pushed, and it comes after the raised look has been requested.
void Release(HWND hwnd, ButtonState *p, bool bClick) {
  bool bWasPushed = p->bPushed;
  p->bPushed = false;
  if (p->bCaptured) {
    // Cleared before ReleaseCapture, so the WM_CAPTURECHANGED which that call causes finds nothing
    // to cancel.
    p->bCaptured = false;
    ReleaseCapture();
  }
  Redraw(hwnd);
  if (bClick && bWasPushed) Click(hwnd, p);
}

void DrawImage(HDC hdc, HANDLE hImage, DWORD style, const RECT &rc) {
  if (!hImage) return;
  if (style & BS_ICON) {
    int cx = 32, cy = 32;
    DrawIconEx(hdc, (rc.left + rc.right - cx) / 2, (rc.top + rc.bottom - cy) / 2, (HICON)hImage, 0, 0, 0, nullptr,
               DI_NORMAL);
  } else {
    BITMAP bm;
    if (!GetObjectA(hImage, sizeof bm, &bm)) return;
    HDC hMem = CreateCompatibleDC(hdc);
    HGDIOBJ hOld = SelectObject(hMem, hImage);
    // Centred and not scaled: a bitmap 16 wide in a rectangle from 0 to 80 starts at (0 + 80 - 16)
    // / 2 = 32.
    BitBlt(hdc, (rc.left + rc.right - bm.bmWidth) / 2, (rc.top + rc.bottom - bm.bmHeight) / 2, bm.bmWidth,
           bm.bmHeight, hMem, 0, 0, SRCCOPY);
    // The bitmap must leave the memory DC before that is deleted, as the caller goes on using it.
    SelectObject(hMem, hOld);
    DeleteDC(hMem);
  }
}

// The button's text, with the grey embossed look when disabled.
void DrawLabel(HDC hdc, const std::u16string &text, RECT rc, UINT uFormat, bool bEnabled) {
  SetBkMode(hdc, TRANSPARENT);
  if (!bEnabled) {
    RECT r = rc;
    OffsetRect(&r, 1, 1);
    SetTextColor(hdc, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawTextWide(hdc, text, &r, uFormat);
    SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
  }
  DrawTextWide(hdc, text, &rc, uFormat);
}

// BS_CENTER is BS_LEFT and BS_RIGHT together, so it serves as the mask. With neither bit set the
// caller's default applies: centred for push buttons, left for check boxes and radio buttons.
// DT_VCENTER works only with DT_SINGLELINE, so wrapped text starts at the top.
UINT TextFormat(DWORD style, UINT uDefaultAlign) {
  UINT f = (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER;
  switch (style & BS_CENTER) {
    case BS_LEFT: f |= DT_LEFT; break;
    case BS_RIGHT: f |= DT_RIGHT; break;
    case BS_CENTER: f |= DT_CENTER; break;
    default: f |= uDefaultAlign;
  }
  return f;
}

// Draws from the outside in, with rc shrinking after each frame so that the label gets what is
// left.
void PaintPush(HWND hwnd, HDC hdc, ButtonState *p, DWORD style, const RECT &rcClient) {
  RECT rc = rcClient;
  bool bEnabled = EnabledNow(hwnd);
  bool bDefault = Kind(style) == BS_DEFPUSHBUTTON;
  FillSolid(hdc, rc, GetSysColor(COLOR_BTNFACE));
  if (bDefault || p->bPushed) {
    FrameRect(hdc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&rc, -1, -1);
  }
  if (p->bPushed) {
    FrameRect(hdc, &rc, GetSysColorBrush(COLOR_BTNSHADOW));
    InflateRect(&rc, -1, -1);
  } else {
    DrawEdge(hdc, &rc, EDGE_RAISED, BF_RECT | BF_ADJUST | BF_SOFT);
  }
  RECT rcText = rc;
  if (p->bPushed) OffsetRect(&rcText, 1, 1);
  if (style & (BS_ICON | BS_BITMAP)) {
    DrawImage(hdc, p->hImage, style, rcText);
  } else {
    SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    DrawLabel(hdc, TextOf(hwnd), rcText, TextFormat(style, DT_CENTER), bEnabled);
  }
  if (p->bFocus) {
    // Measured from the client area and not from rcText, so the focus rectangle stays put while a
    // pushed label moves by one pixel.
    RECT f = rcClient;
    InflateRect(&f, -4, -4);
    DrawFocusRect(hdc, &f);
  }
}

void PaintCheck(HWND hwnd, HDC hdc, ButtonState *p, DWORD style, const RECT &rc) {
  HBRUSH hbr = ParentColors(hwnd, hdc, WM_CTLCOLORSTATIC);
  FillRect(hdc, &rc, hbr);
  bool bEnabled = EnabledNow(hwnd);
  int nBox = 13;
  bool bRight = (style & BS_LEFTTEXT) != 0;
  // In a client area 100 wide and 20 high the box spans 0 to 13 across and 3 to 16 down, and the
  // text starts at 17. With BS_LEFTTEXT the box spans 87 to 100 and the text ends at 83.
  RECT box{bRight ? rc.right - nBox : rc.left, 0, 0, 0};
  box.right = box.left + nBox;
  box.top = (rc.top + rc.bottom - nBox) / 2;
  if (style & BS_TOP) box.top = rc.top;
  if ((style & BS_VCENTER) == BS_BOTTOM) box.top = rc.bottom - nBox;
  box.bottom = box.top + nBox;
  UINT uKind = Kind(style);
  UINT uState = IsRadio(uKind) ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
  if (p->uCheck == BST_CHECKED) uState |= DFCS_CHECKED;
  if (p->uCheck == BST_INDETERMINATE) uState |= DFCS_CHECKED | DFCS_BUTTON3STATE;
  if (p->bPushed || !bEnabled) uState |= p->bPushed ? DFCS_PUSHED : DFCS_INACTIVE;
  if (style & BS_PUSHLIKE) {
    // A checked push-like button looks held down. The copy gives PaintPush that look without
    // changing the real bPushed, which BM_GETSTATE reports and Release tests.
    ButtonState pushed = *p;
    pushed.bPushed = p->bPushed || p->uCheck == BST_CHECKED;
    PaintPush(hwnd, hdc, &pushed, BS_PUSHBUTTON | (style & ~BS_TYPEMASK), rc);
    return;
  }
  DrawFrameControl(hdc, &box, DFC_BUTTON, uState);
  RECT rcText = rc;
  if (bRight) rcText.right = box.left - 4;
  else rcText.left = box.right + 4;
  std::u16string text = TextOf(hwnd);
  SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
  UINT uFormat = TextFormat(style, DT_LEFT);
  DrawLabel(hdc, text, rcText, uFormat, bEnabled);
  if (p->bFocus && !text.empty()) {
    RECT calc = rcText;
    // DT_CALCRECT only measures, so the focus rectangle can fit the text. A text 13 high in a
    // client area 20 high gives 2 to 17, one pixel of margin on both sides.
    DrawTextWide(hdc, text, &calc, uFormat | DT_CALCRECT);
    int h = calc.bottom - calc.top;
    RECT f{rcText.left - 1, (rc.top + rc.bottom - h) / 2 - 1, calc.right + 1, (rc.top + rc.bottom - h) / 2 + h + 1};
    IntersectRect(&f, &f, &rc);
    DrawFocusRect(hdc, &f);
  }
}

void PaintGroup(HWND hwnd, HDC hdc, const RECT &rc) {
  HBRUSH hbr = ParentColors(hwnd, hdc, WM_CTLCOLORSTATIC);
  TEXTMETRICA tm;
  GetTextMetricsA(hdc, &tm);
  int y = rc.top + tm.tmHeight / 2;
  // The etched frame below the middle of the text.
  RECT frame{rc.left, y, rc.right, rc.bottom};
  DrawEdge(hdc, &frame, EDGE_ETCHED, BF_RECT);
  std::u16string text = TextOf(hwnd);
  if (text.empty()) return;
  RECT rt{rc.left + 8, rc.top, rc.right - 8, rc.top + tm.tmHeight};
  RECT calc = rt;
  DrawTextWide(hdc, text, &calc, DT_SINGLELINE | DT_LEFT | DT_CALCRECT);
  // Clears a gap in the frame for the label, so it must come after DrawEdge and before DrawLabel.
  // A text 40 wide spans 8 to 48 and clears 6 to 50, but never beyond the label's right limit.
  RECT bg{calc.left - 2, calc.top, std::min(calc.right + 2, rt.right), calc.bottom};
  FillRect(hdc, &bg, hbr);
  bool bEnabled = EnabledNow(hwnd);
  if (bEnabled) SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
  DrawLabel(hdc, text, rt, DT_SINGLELINE | DT_LEFT, bEnabled);
}

void PaintOwnerDraw(HWND hwnd, HDC hdc, ButtonState *p, const RECT &rc) {
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = IdOf(hwnd);
  dis.itemAction = ODA_DRAWENTIRE;
  dis.itemState = (p->bPushed ? ODS_SELECTED : 0) | (p->bFocus ? ODS_FOCUS : 0) |
                  (EnabledNow(hwnd) ? 0 : ODS_DISABLED);
  dis.hwndItem = hwnd;
  dis.hDC = hdc;
  dis.rcItem = rc;
  // The structure lives on this stack, so the parent may use it only while it handles the message.
  // Without a parent nothing is drawn.
  if (HWND hParent = ParentOfControl(hwnd)) Send(hParent, WM_DRAWITEM, dis.CtlID, (LPARAM)&dis);
}

// The control's font is selected before any of the painters runs, as they measure text with it and
// an owner drawing the button inherits it. The old font goes back at the end.
void Paint(HWND hwnd, HDC hdc, ButtonState *p) {
  DWORD style = StyleOf(hwnd);
  RECT rc;
  GetClientRect(hwnd, &rc);
  HGDIOBJ hOld = SelectControlFont(hdc, p->hFont);
  UINT k = Kind(style);
  if (k == BS_OWNERDRAW) PaintOwnerDraw(hwnd, hdc, p, rc);
  else if (k == BS_GROUPBOX) PaintGroup(hwnd, hdc, rc);
  else if (IsCheck(k) || IsRadio(k)) PaintCheck(hwnd, hdc, p, style, rc);
  else PaintPush(hwnd, hdc, p, style, rc);
  SelectObject(hdc, hOld);
}

LRESULT DialogCode(DWORD style) {
  UINT k = Kind(style);
  if (k == BS_GROUPBOX) return DLGC_STATIC;
  if (IsRadio(k)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
  // Must precede the IsPush test, which is true for default buttons as well.
  if (k == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
  if (IsPush(k)) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
  return DLGC_BUTTON;
}

}  // namespace

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ButtonState *p = msg == WM_NCCREATE ? MakeState<ButtonState>(hwnd) : StateOf<ButtonState>(hwnd);
  LRESULT r;
  if (FontMessage(hwnd, p, msg, wParam, lParam, &r)) return r;
  if (!p) return DefWindowProcA(hwnd, msg, wParam, lParam);
  DWORD style = StyleOf(hwnd);
  switch (msg) {
    case WM_GETDLGCODE: return DialogCode(style);
    case WM_NCHITTEST:
      if (Kind(style) == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    // Skips the separate erase: PaintPush and PaintCheck fill the whole client area themselves,
    // and an owner-drawn button leaves it to its parent.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintControl(hwnd, p, Paint);
    case WM_SETTEXT: case WM_ENABLE: {
      // The default procedure runs first, so the redraw shows the new text or enabled state.
      LRESULT res = DefWindowProcA(hwnd, msg, wParam, lParam);
      Redraw(hwnd);
      return res;
    }
    case WM_LBUTTONDBLCLK:
      if (style & BS_NOTIFY) {
        NotifyParent(hwnd, BN_DOUBLECLICKED);
        return 0;
      }
      // Without BS_NOTIFY the second press of a double click counts as an ordinary press, so quick
      // clicking loses none.
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      if (Kind(style) == BS_GROUPBOX) return 0;
      if (!HasFocusNow(hwnd)) SetFocus(hwnd);
      SetCapture(hwnd);
      // Set after SetFocus and SetCapture, so that messages these send to the button cannot undo
      // the new press.
      p->bCaptured = true;
      p->bPushed = true;
      Redraw(hwnd);
      return 0;
    case WM_LBUTTONUP: {
      if (!p->bCaptured) return 0;
      RECT rc;
      GetClientRect(hwnd, &rc);
      // Letting go outside the client area ends the press without a click.
      Release(hwnd, p, PtInRect(&rc, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && Kind(style) != BS_GROUPBOX) {
        p->bPushed = true;
        Redraw(hwnd);
      }
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && p->bPushed) Release(hwnd, p, true);
      return 0;
    case WM_SETFOCUS:
      p->bFocus = true;
      Redraw(hwnd);
      if (style & BS_NOTIFY) NotifyParent(hwnd, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      p->bFocus = false;
      // Losing the focus cancels a press; the mouse or key release that comes later then finds
      // nothing to finish.
      if (p->bPushed) Release(hwnd, p, false);
      Redraw(hwnd);
      if (style & BS_NOTIFY) NotifyParent(hwnd, BN_KILLFOCUS);
      return 0;
    case WM_CAPTURECHANGED:
      // Another window took the mouse, so the press ends without a click. A press by the space bar
      // is left alone.
      if (p->bCaptured) {
        p->bCaptured = false;
        p->bPushed = false;
        Redraw(hwnd);
      }
      return 0;
    case BM_GETCHECK: return IsCheck(Kind(style)) || IsRadio(Kind(style)) ? p->uCheck : BST_UNCHECKED;
    case BM_SETCHECK: {
      UINT k = Kind(style);
      if (!IsCheck(k) && !IsRadio(k)) return 0;
      UINT u = UINT(wParam);
      // Two-state buttons cannot be indeterminate, and values above 2 are unknown; both are stored
      // as checked.
      if (u == BST_INDETERMINATE && k != BS_3STATE && k != BS_AUTO3STATE) u = BST_CHECKED;
      if (u > BST_INDETERMINATE) u = BST_CHECKED;
      if (p->uCheck != u) {
        p->uCheck = u;
        Redraw(hwnd);
      }
      return 0;
    }
    case BM_GETSTATE:
      // The check value takes the two low bits, the flags those above: checked, pushed and focused
      // is 1 + 4 + 8 = 13.
      return p->uCheck | (p->bPushed ? BST_PUSHED : 0) | (p->bFocus ? BST_FOCUS : 0);
    case BM_SETSTATE:
      if (bool(wParam) != p->bPushed) {
        p->bPushed = wParam != 0;
        Redraw(hwnd);
      }
      return 0;
    case BM_SETSTYLE:
      // Replaces only the type, so alignment, BS_NOTIFY and the window's own style bits survive.
      SetWindowLongA(hwnd, GWL_STYLE, LONG((style & ~BS_TYPEMASK) | (wParam & BS_TYPEMASK)));
      if (lParam) Redraw(hwnd);
      return 0;
    case BM_CLICK:
      if (!EnabledNow(hwnd)) return 0;
      // Runs the same path as the mouse, so focus and capture move too. Both messages carry the
      // point (0, 0), which lies inside a client area that is not empty, so the release counts as
      // a click.
      Send(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
      Send(hwnd, WM_LBUTTONUP, 0, 0);
      return 0;
    case BM_SETIMAGE: {
      HANDLE hOld = p->hImage;
      p->hImage = (HANDLE)lParam;
      Redraw(hwnd);
      return (LRESULT)hOld;
    }
    case BM_GETIMAGE: return (LRESULT)p->hImage;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

}  // namespace w32::ws
