// Input of the window system: the pointer (moved by the UI driver), the keyboard's state, the
// caret, beeps and keyboard translation.
#include <windows.h>
#include <w32ui.h>

#include "kernel32/codepage.h"

#include <string.h>

#include <mutex>

namespace {

std::mutex &InputLock() {
  static std::mutex *s_p = new std::mutex;
  return *s_p;
}

POINT g_ptCursor{0, 0};
SHORT g_keys[256];
HCURSOR g_hCursor = nullptr;
int g_nCursorShow = 0;

struct Caret {
  HWND hwnd = nullptr;
  int cx = 0, cy = 0, x = 0, y = 0, nHide = 1;
} g_caret;

}  // namespace

namespace w32::ws {

// The keys the driver holds down while it presses another (shift for Shift+Tab).
void SetKeyDown(int vk, bool bDown) {
  std::lock_guard<std::mutex> lock(InputLock());
  if (vk >= 0 && vk < 256) g_keys[vk] = bDown ? SHORT(0x8000) : 0;
}

}  // namespace w32::ws

W32API_FN void W32UiSetCursor(int x, int y) {
  std::lock_guard<std::mutex> lock(InputLock());
  g_ptCursor = {x, y};
}

W32API_FN BOOL WINAPI GetCursorPos(LPPOINT lpPoint) {
  if (!lpPoint) return FALSE;
  std::lock_guard<std::mutex> lock(InputLock());
  *lpPoint = g_ptCursor;
  return TRUE;
}

W32API_FN BOOL WINAPI SetCursorPos(int X, int Y) {
  W32UiSetCursor(X, Y);
  return TRUE;
}

W32API_FN HCURSOR WINAPI SetCursor(HCURSOR hCursor) {
  std::lock_guard<std::mutex> lock(InputLock());
  HCURSOR hOld = g_hCursor;
  g_hCursor = hCursor;
  return hOld;
}

W32API_FN HCURSOR WINAPI GetCursor(void) {
  std::lock_guard<std::mutex> lock(InputLock());
  return g_hCursor;
}

W32API_FN int WINAPI ShowCursor(BOOL bShow) {
  std::lock_guard<std::mutex> lock(InputLock());
  return bShow ? ++g_nCursorShow : --g_nCursorShow;
}

W32API_FN SHORT WINAPI GetKeyState(int nVirtKey) {
  std::lock_guard<std::mutex> lock(InputLock());
  return nVirtKey >= 0 && nVirtKey < 256 ? g_keys[nVirtKey] : 0;
}

W32API_FN SHORT WINAPI GetAsyncKeyState(int vKey) { return GetKeyState(vKey); }

W32API_FN BOOL WINAPI MessageBeep(UINT uType) { return TRUE; }

W32API_FN UINT WINAPI GetDoubleClickTime(void) { return 500; }

W32API_FN UINT WINAPI MapVirtualKeyA(UINT uCode, UINT uMapType) {
  if (uMapType == 2) {  // MAPVK_VK_TO_CHAR
    if ((uCode >= '0' && uCode <= '9') || (uCode >= 'A' && uCode <= 'Z') || uCode == VK_SPACE) return uCode;
    return 0;
  }
  return uCode;
}

W32API_FN SHORT WINAPI VkKeyScanA(CHAR ch) {
  BYTE c = BYTE(ch);
  if (c >= 'a' && c <= 'z') return SHORT(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return SHORT(0x100 | c);
  if (c >= '0' && c <= '9') return SHORT(c);
  if (c == ' ') return VK_SPACE;
  return -1;
}

W32API_FN BOOL WINAPI CharToOemA(LPCSTR pSrc, LPSTR pDst) {
  if (!pSrc || !pDst) return FALSE;
  std::u16string wide = w32::CodePageToWide(pSrc, -1, CP_ACP);
  std::string out = w32::WideToCodePage(wide.data(), ptrdiff_t(wide.size()), CP_OEMCP);
  memmove(pDst, out.c_str(), out.size() + 1);
  return TRUE;
}

W32API_FN BOOL WINAPI OemToCharA(LPCSTR pSrc, LPSTR pDst) {
  if (!pSrc || !pDst) return FALSE;
  std::u16string wide = w32::CodePageToWide(pSrc, -1, CP_OEMCP);
  std::string out = w32::WideToCodePage(wide.data(), ptrdiff_t(wide.size()), CP_ACP);
  memmove(pDst, out.c_str(), out.size() + 1);
  return TRUE;
}

// ---- The caret (one per process, as a thread's caret is on Windows for its windows) ----

W32API_FN BOOL WINAPI CreateCaret(HWND hWnd, HBITMAP hBitmap, int nWidth, int nHeight) {
  std::lock_guard<std::mutex> lock(InputLock());
  g_caret = Caret{hWnd, nWidth ? nWidth : 1, nHeight, 0, 0, 1};
  return TRUE;
}

W32API_FN BOOL WINAPI DestroyCaret(void) {
  std::lock_guard<std::mutex> lock(InputLock());
  g_caret = Caret{};
  return TRUE;
}

W32API_FN BOOL WINAPI SetCaretPos(int X, int Y) {
  std::lock_guard<std::mutex> lock(InputLock());
  g_caret.x = X;
  g_caret.y = Y;
  return g_caret.hwnd != nullptr;
}

W32API_FN BOOL WINAPI GetCaretPos(LPPOINT lpPoint) {
  std::lock_guard<std::mutex> lock(InputLock());
  if (!lpPoint) return FALSE;
  *lpPoint = {g_caret.x, g_caret.y};
  return TRUE;
}

W32API_FN BOOL WINAPI ShowCaret(HWND hWnd) {
  std::lock_guard<std::mutex> lock(InputLock());
  if (g_caret.nHide > 0) --g_caret.nHide;
  return TRUE;
}

W32API_FN BOOL WINAPI HideCaret(HWND hWnd) {
  std::lock_guard<std::mutex> lock(InputLock());
  ++g_caret.nHide;
  return TRUE;
}

// ---- Accelerators: tables are accepted and never translate (the driver sends commands) ----

W32API_FN HACCEL WINAPI LoadAcceleratorsA(HINSTANCE hInstance, LPCSTR lpTableName) {
  return FindResourceA(hInstance, lpTableName, RT_ACCELERATOR) ? (HACCEL)(uintptr_t)0x00020001 : nullptr;
}

W32API_FN int WINAPI TranslateAcceleratorA(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg) { return 0; }

W32API_FN BOOL WINAPI DestroyAcceleratorTable(HACCEL hAccel) { return TRUE; }
