// The window functions as far as the folder browser's callback needs them (its caption and the
// BFFM_* messages).  They are weak: the window system's own functions take their place, and
// pass the folder browser's windows to BrowseDialogMessage and BrowseDialogSetText.
#include <windows.h>

#include "kernel32/errors.h"
#include "shell32/browse.h"

using namespace w32;

W32API_FN __attribute__((weak)) LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  LRESULT lResult = 0;
  if (!BrowseDialogMessage(hWnd, Msg, wParam, lParam, &lResult)) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return lResult;
}

W32API_FN __attribute__((weak)) BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString) {
  return BrowseDialogSetText(hWnd, lpString) ? TRUE : WinFail(ERROR_INVALID_WINDOW_HANDLE);
}
