// What the built-in controls share: their state beside the window, their font, the colours
// their parent gives them, and notifications.
#ifndef W32_SRC_CONTROLS_H
#define W32_SRC_CONTROLS_H

#include "wndsys.h"

#include <string>

namespace w32::ws {

struct ControlBase : ControlState {
  HFONT hFont = nullptr;
};

// The control's state (made at WM_NCCREATE); null when the window is none or holds another.
template <class T>
T *StateOf(HWND hwnd) {
  Guard g;
  Window *w = FindQuiet(hwnd);
  return w ? dynamic_cast<T *>(w->pControl.get()) : nullptr;
}

// Makes the control's state at WM_NCCREATE.
template <class T>
T *MakeState(HWND hwnd) {
  Guard g;
  Window *w = FindQuiet(hwnd);
  if (!w) return nullptr;
  w->pControl = std::make_unique<T>();
  return static_cast<T *>(w->pControl.get());
}

DWORD StyleOf(HWND hwnd);
DWORD ExStyleOf(HWND hwnd);
UINT IdOf(HWND hwnd);
HWND ParentOfControl(HWND hwnd);
std::u16string TextOf(HWND hwnd);
void SetTextOf(HWND hwnd, const std::u16string &text);
bool EnabledNow(HWND hwnd);  // enabled, and so are its parents
bool HasFocusNow(HWND hwnd);
void Redraw(HWND hwnd);

// The brush and colours the parent gives for drawing (WM_CTLCOLOR*), the default ones when it
// gives none.
HBRUSH ParentColors(HWND hwnd, HDC hdc, UINT msg);
// WM_COMMAND with a notification code to the parent.
void NotifyParent(HWND hwnd, WORD wCode);
// Selects the control's font into a device context (the system font when it has none).
HGDIOBJ SelectControlFont(HDC hdc, HFONT hFont);
// The height of a line of text in a control's font.
int FontLineHeight(HWND hwnd, HFONT hFont);
// WM_PAINT of a control: its drawing between BeginPaint and EndPaint.
template <typename State>
LRESULT PaintControl(HWND hwnd, State *p, void (*pfnPaint)(HWND, HDC, State *)) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  pfnPaint(hwnd, hdc, p);
  EndPaint(hwnd, &ps);
  return 0;
}
// The shared handling of WM_SETFONT and WM_GETFONT; true when the message was one of them.
bool FontMessage(HWND hwnd, ControlBase *p, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT *pResult);

// A control's text in a message's ANSI form.
LRESULT GetTextMessage(const std::u16string &text, WPARAM wParam, LPARAM lParam);

// Window procedures of the built-in classes.
LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ScrollBarProc(HWND, UINT, WPARAM, LPARAM);

// The driver's messages to built-in controls: what a person does with the mouse where the
// layer draws no separate window (the open list of a combo box).
constexpr UINT WM_W32_PICKITEM = 0x7F10;  // wParam: the item a person clicks in the open list
// Where a part of a tree item lies (client coordinates): wParam the item, lParam a RECT whose
// left member says which part on the way in (0 the label, 1 the state icon, 2 the button).
constexpr UINT WM_W32_ITEMPART = 0x7F11;

}  // namespace w32::ws

#endif
