// The CBT hook: installed by the resident module's process, called in every process of the
// desktop that makes windows.  The procedure starts the client's mechanism at its first call
// and passes every call on unchanged.
#include "hook.h"
#include "client.h"
#include "shared.h"

LRESULT CALLBACK CallWndProc(int nCode, WPARAM wParam, LPARAM lParam);

namespace {
HHOOK g_hHook = nullptr;  // installed by this process
}

DWORD InstallHook(HMODULE hModule, DWORD *pdwError) {
  g_hHook = SetWindowsHookExA(WH_CBT, CallWndProc, hModule, 0);
  if (!g_hHook) {
    *pdwError = GetLastError();
    return 0;
  }
  return DWORD(UINT_PTR(g_hHook));
}

DWORD RemoveHook(DWORD dwHook) {
  HHOOK h = g_hHook && DWORD(UINT_PTR(g_hHook)) == dwHook ? g_hHook : (HHOOK)(UINT_PTR)dwHook;
  g_hHook = nullptr;
  return UnhookWindowsHookEx(h) ? DWORD(ERROR_SUCCESS) : GetLastError();
}

LRESULT CALLBACK CallWndProc(int nCode, WPARAM wParam, LPARAM lParam) {
  StartClientOnce();
  const SharedProviderData *p = SharedData();
  return CallNextHookEx(p ? (HHOOK)(UINT_PTR)p->dwHook : nullptr, nCode, wParam, lParam);
}
