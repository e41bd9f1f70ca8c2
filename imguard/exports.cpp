// The six exports the resident module drives the provider with.
//
// A kind is active from its start to its termination, and paused in between when the resident
// module pauses it; pausing never looks like a termination, so the hook stays while any kind is
// active, paused or not.
#include "imguard.h"
#include "hook.h"
#include "log.h"
#include "shared.h"

#include <string.h>

namespace {

const char kLogFile[] = "imguard.txt";

bool ValidKind(int nKind) { return nKind == kKindMessengers || nKind == kKindFileSharing; }

// A place fits its shared field with the backslash it may need and the log file's name.
bool PlacesFit(const char *pszProductFolder, const char *pszCheckerPath, const char *pszLogFolder) {
  const SharedProviderData *p = nullptr;
  return strlen(pszProductFolder) + 1 < sizeof p->szProductFolder && strlen(pszCheckerPath) < sizeof p->szCheckerPath &&
         strlen(pszLogFolder) + 1 + strlen(kLogFile) < sizeof p->szLogPath;
}

// Copies a folder into its field, ending it with a backslash.
void StoreFolder(char *pszField, size_t cchField, const char *pszFolder) {
  lstrcpynA(pszField, pszFolder, int(cchField));
  size_t n = strlen(pszField);
  if (n > 0 && pszField[n - 1] != '\\') lstrcatA(pszField, "\\");
}

SharedProviderData *Writable(const char *pszCaller) {
  DWORD dwError = ERROR_SUCCESS;
  SharedProviderData *p = WritableSharedData(&dwError);
  if (!p) {
    char szMessage[128];
    wsprintfA(szMessage, "%s: the shared data cannot be written: ", pszCaller);
    WriteLogErrorLine(szMessage, dwError);
    SetLastError(dwError);
  }
  return p;
}

}  // namespace

extern "C" DWORD __cdecl HookProvider(const char *pszProductFolder, const char *pszCheckerPath,
                                      const char *pszLogFolder) {
  if (!pszProductFolder || !*pszProductFolder || !pszCheckerPath || !*pszCheckerPath || !pszLogFolder ||
      !*pszLogFolder || !PlacesFit(pszProductFolder, pszCheckerPath, pszLogFolder)) {
    WriteLogLine("HookProvider: incorrent parameters!");
    return ERROR_INVALID_PARAMETER;
  }
  SharedProviderData *p = Writable("HookProvider");
  if (!p) return GetLastError();
  lstrcpynA(p->szCheckerPath, pszCheckerPath, sizeof p->szCheckerPath);
  StoreFolder(p->szProductFolder, sizeof p->szProductFolder, pszProductFolder);
  StoreFolder(p->szLogPath, sizeof p->szLogPath, pszLogFolder);
  lstrcatA(p->szLogPath, kLogFile);
  if (p->dwHook) return ERROR_SUCCESS;
  DWORD dwError = ERROR_SUCCESS;
  p->dwHook = InstallHook(ProviderModule(), &dwError);
  if (!p->dwHook) {
    WriteLogErrorLine("HookProvider: SetWindowsHookEx failed: ", dwError);
    return dwError;
  }
  return ERROR_SUCCESS;
}

extern "C" DWORD __cdecl StartProvider(int nKind, const char *pszProductFolder, const char *pszCheckerPath,
                                       const char *pszLogFolder) {
  if (!ValidKind(nKind)) return ERROR_INVALID_PARAMETER;
  SharedProviderData *p = Writable("StartProvider");
  if (!p) return GetLastError();
  int i = nKind - 1;
  if (!p->bActive[0] && !p->bActive[1]) {
    // The first active kind installs the hook with its places; a later one keeps them.
    if (DWORD dwError = HookProvider(pszProductFolder, pszCheckerPath, pszLogFolder)) return dwError;
  }
  p->bActive[i] = 1;
  p->bPaused[i] = 0;  // a start of a paused kind resumes it
  return ERROR_SUCCESS;
}

extern "C" DWORD __cdecl UnhookProvider(void) {
  SharedProviderData *p = Writable("UnhookProvider");
  if (!p) return GetLastError();
  if (!p->dwHook) return ERROR_SUCCESS;
  DWORD dwError = RemoveHook(p->dwHook);
  p->dwHook = 0;
  if (dwError != ERROR_SUCCESS) {
    WriteLogErrorLine("UnhookProvider: UnhookWindowsHookEx failed: ", dwError);
    return dwError;
  }
  return ERROR_SUCCESS;
}

namespace {

// A pause leaves the kind active: its clients see it off until it resumes.
DWORD SetPaused(int nKind, BYTE bPaused, const char *pszCaller) {
  if (!ValidKind(nKind)) return ERROR_INVALID_PARAMETER;
  SharedProviderData *p = Writable(pszCaller);
  if (!p) return GetLastError();
  p->bPaused[nKind - 1] = bPaused;
  return ERROR_SUCCESS;
}

}  // namespace

extern "C" DWORD __cdecl PauseProvider(int nKind) { return SetPaused(nKind, 1, "PauseProvider"); }

extern "C" DWORD __cdecl ResumeProvider(int nKind) { return SetPaused(nKind, 0, "ResumeProvider"); }

extern "C" DWORD __cdecl TerminateProvider(int nKind) {
  if (!ValidKind(nKind)) return ERROR_INVALID_PARAMETER;
  SharedProviderData *p = Writable("TerminateProvider");
  if (!p) return GetLastError();
  int i = nKind - 1;
  p->bActive[i] = 0;
  p->bPaused[i] = 0;
  if (p->bActive[1 - i]) return ERROR_SUCCESS;
  UnhookProvider();
  return ERROR_SUCCESS;
}
