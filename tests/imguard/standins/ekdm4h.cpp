// A stand-in of the product's scanner library "Ekdm4h.dll": it journals its load and every file
// it is asked to check, never opening the file (so that the check changes none of its times),
// and whether the configuration mutex was free meanwhile.  The environment variable
// IMGUARD_SCAN_MS makes each check last that long.  Built without EkdmCheckFile too
// (STANDIN_NO_CHECKFILE), for a scanner that lacks it.
#include <windows.h>

#include "standin.h"

#include <stdio.h>
#include <stdlib.h>

#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

DWORD WINAPI TryTheMutex(LPVOID pMutex) {
  DWORD dw = WaitForSingleObject(static_cast<HANDLE>(pMutex), 0);
  if (dw == WAIT_OBJECT_0 || dw == WAIT_ABANDONED) ReleaseMutex(static_cast<HANDLE>(pMutex));
  return dw == WAIT_OBJECT_0 || dw == WAIT_ABANDONED ? 1 : 0;
}

// Is the configuration mutex free (asked from a thread of its own, as the mutex is recursive)?
bool ConfigMutexFree() {
  OSVERSIONINFOA vi;
  vi.dwOSVersionInfoSize = sizeof vi;
  GetVersionExA(&vi);
  HANDLE hMutex =
      OpenMutexA(MUTEX_ALL_ACCESS, FALSE, vi.dwMajorVersion > 4 ? "Global\\qtx.mesxp2p.sync_mutex" : "qtx.mesxp2p.sync_mutex");
  if (!hMutex) return true;
  HANDLE hThread = CreateThread(nullptr, 0, TryTheMutex, hMutex, 0, nullptr);
  DWORD dwFree = 0;
  WaitForSingleObject(hThread, 5000);
  GetExitCodeThread(hThread, &dwFree);
  CloseHandle(hThread);
  CloseHandle(hMutex);
  return dwFree == 1;
}

}  // namespace

STANDIN_EXPORT BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
  if (dwReason == DLL_PROCESS_ATTACH) {
    char szSelf[MAX_PATH] = "";
    GetModuleFileNameA(hInstance, szSelf, sizeof szSelf);
    standin::Journal("scanner-load " + standin::ProgramName() + " " + szSelf);
  }
  return TRUE;
}

STANDIN_EXPORT int WINAPI EkdmCheckFileDlg(HANDLE hProvider, const char *pszPath, const char *pszPath2, void *) {
  char szDelay[32] = "";
  if (GetEnvironmentVariableA("IMGUARD_SCAN_MS", szDelay, sizeof szDelay)) Sleep(DWORD(atol(szDelay)));
  char szHandle[32];
  snprintf(szHandle, sizeof szHandle, "%lx", (unsigned long)(UINT_PTR)hProvider);
  standin::Journal("scan " + standin::ProgramName() + " " + szHandle + " " + (ConfigMutexFree() ? "free" : "held") +
                   " " + pszPath + "|" + pszPath2);
  return 0;
}

#ifndef STANDIN_NO_CHECKFILE
STANDIN_EXPORT int WINAPI EkdmCheckFile(HANDLE, const char *, void *) { return 0; }
#endif
