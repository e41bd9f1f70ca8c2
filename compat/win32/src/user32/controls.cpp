// What the built-in controls share, and the registration of the window system's classes.
#include "controls.h"
#include "draw.h"
#include "dialog.h"

#include "kernel32/codepage.h"

#include <string.h>
#include <unistd.h>

#include <mutex>

namespace w32::ws {

DWORD StyleOf(HWND hwnd) {
  Guard g;
  Window *w = FindQuiet(hwnd);
  return w ? w->style : 0;
}

DWORD ExStyleOf(HWND hwnd) {
  Guard g;
  Window *w = FindQuiet(hwnd);
  return w ? w->exStyle : 0;
}

UINT IdOf(HWND hwnd) {
  Guard g;
  Window *w = FindQuiet(hwnd);
  return w ? UINT(w->id) : 0;
}

HWND ParentOfControl(HWND hwnd) {
  Guard g;
  Window *w = FindQuiet(hwnd);
  return w ? ((w->style & WS_CHILD) ? w->hParent : w->hOwner) : nullptr;
}

std::u16string TextOf(HWND hwnd) {
  Guard g;
  Window *w = FindQuiet(hwnd);
  return w ? w->text : std::u16string();
}

void SetTextOf(HWND hwnd, const std::u16string &text) {
  Guard g;
  if (Window *w = FindQuiet(hwnd)) w->text = text;
}

bool EnabledNow(HWND hwnd) {
  Guard g;
  Window *w = FindQuiet(hwnd);
  return w && ReallyEnabled(w);
}

bool HasFocusNow(HWND hwnd) {
  Guard g;
  Window *w = FindQuiet(hwnd);
  return w && w->pThread && w->pThread->hFocus == hwnd;
}

void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

HBRUSH ParentColors(HWND hwnd, HDC hdc, UINT msg) {
  HWND hParent = ParentOfControl(hwnd);
  HBRUSH hbr = hParent ? (HBRUSH)Send(hParent, msg, (WPARAM)hdc, (LPARAM)hwnd) : nullptr;
  if (!hbr) hbr = (HBRUSH)DefWindowProcA(hwnd, msg, (WPARAM)hdc, (LPARAM)hwnd);
  return hbr;
}

void NotifyParent(HWND hwnd, WORD wCode) {
  HWND hParent = ParentOfControl(hwnd);
  if (hParent) Send(hParent, WM_COMMAND, MAKEWPARAM(IdOf(hwnd), wCode), (LPARAM)hwnd);
}

HGDIOBJ SelectControlFont(HDC hdc, HFONT hFont) {
  return SelectObject(hdc, hFont ? (HGDIOBJ)hFont : GetStockObject(SYSTEM_FONT));
}

int FontLineHeight(HWND hwnd, HFONT hFont) {
  HDC hdc = GetDC(hwnd);
  HGDIOBJ hOld = SelectControlFont(hdc, hFont);
  int h = LineHeight(hdc);
  SelectObject(hdc, hOld);
  ReleaseDC(hwnd, hdc);
  return h;
}

bool FontMessage(HWND hwnd, ControlBase *p, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT *pResult) {
  if (msg == WM_SETFONT) {
    if (p) p->hFont = (HFONT)wParam;
    if (LOWORD(lParam)) Redraw(hwnd);
    *pResult = 0;
    return true;
  }
  if (msg == WM_GETFONT) {
    *pResult = p ? (LRESULT)p->hFont : 0;
    return true;
  }
  return false;
}

LRESULT GetTextMessage(const std::u16string &text, WPARAM wParam, LPARAM lParam) {
  char *psz = reinterpret_cast<char *>(lParam);
  if (!psz || wParam == 0) return 0;
  std::string str = WideToAnsi(text.data(), ptrdiff_t(text.size()));
  size_t n = 0;
  while (n < str.size()) {
    size_t nLen = IsDBCSLeadByte(BYTE(str[n])) && n + 1 < str.size() ? 2 : 1;
    if (n + nLen > size_t(wParam) - 1) break;
    n += nLen;
  }
  memcpy(psz, str.data(), n);
  psz[n] = 0;
  return LRESULT(n);
}

void EnsureSystemClasses() {
  static std::once_flag s_once;
  std::call_once(s_once, [] {
    HCURSOR hArrow = nullptr, hBeam = nullptr;
    RegisterSystemClass("Button", CS_DBLCLKS | CS_PARENTDC, ButtonProc, 0, hArrow, nullptr);
    RegisterSystemClass("Static", CS_DBLCLKS | CS_PARENTDC, StaticProc, 0, hArrow, nullptr);
    RegisterSystemClass("Edit", CS_DBLCLKS | CS_PARENTDC, EditProc, 0, hBeam, nullptr);
    RegisterSystemClass("ListBox", CS_DBLCLKS | CS_PARENTDC, ListBoxProc, 0, hArrow, nullptr);
    RegisterSystemClass("ComboBox", CS_DBLCLKS | CS_PARENTDC, ComboBoxProc, 0, hArrow, nullptr);
    RegisterSystemClass("ScrollBar", CS_DBLCLKS | CS_PARENTDC, ScrollBarProc, 0, hArrow, nullptr);
    RegisterSystemClass("#32770", CS_SAVEBITS | CS_DBLCLKS, DefDlgProcA, int(DLGWINDOWEXTRA), hArrow, nullptr);
  });
}

}  // namespace w32::ws
