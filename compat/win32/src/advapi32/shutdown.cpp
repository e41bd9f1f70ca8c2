// The shutdown of the machine with a notice (Windows NT): recorded for the machine tool.
#include <windows.h>

#include "kernel32/errors.h"
#include "machine/machine.h"
#include "machine/shutdown.h"
#include "token.h"

#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

using namespace w32;

namespace {

// Records or withdraws a shutdown request for the machine tool; no call here stops the machine
// itself. Both entry points pass the same gates in the same order: an NT platform, this computer
// as the target, then the shutdown privilege enabled in the caller's effective token. The first
// gate that fails decides the error code. The name below is stored with a request and handed over
// again to clear it, so both functions must use the same text.
const char kCaller[] = "InitiateSystemShutdownA";

// NULL, empty or this computer's name (with or without "\\").
bool IsThisMachine(LPCSTR psz) {
  if (!psz || !*psz) return true;
  // Strips one leading pair of backslashes, so "\\HOST" is compared as "HOST". The comparison
  // ignores case.
  if (psz[0] == '\\' && psz[1] == '\\') psz += 2;
  return strcasecmp(psz, CurrentProfile().szComputerName) == 0;
}

}  // namespace

W32API_FN BOOL WINAPI InitiateSystemShutdownA(LPSTR lpMachineName, LPSTR lpMessage, DWORD dwTimeout,
                                              BOOL bForceAppsClosed, BOOL bRebootAfterShutdown) {
  if (CurrentProfile().dwPlatformId != VER_PLATFORM_WIN32_NT) return WinFail(ERROR_CALL_NOT_IMPLEMENTED);
  if (!IsThisMachine(lpMachineName)) return WinFail(ERROR_BAD_NETPATH);
  if (!TokenPrivilegeEnabled(SE_SHUTDOWN_NAME)) return WinFail(ERROR_PRIVILEGE_NOT_HELD);
  W32ShutdownRequest r;
  // Cleared first, so that fields not set below are zero in the record.
  memset(&r, 0, sizeof r);
  snprintf(r.szCaller, sizeof r.szCaller, "%s", kCaller);
  r.bReboot = bRebootAfterShutdown != FALSE;
  r.bForce = bForceAppsClosed != FALSE;
  r.dwTimeout = dwTimeout;
  r.dwProcessId = DWORD(getpid());
  snprintf(r.szUser, sizeof r.szUser, "%s", CurrentUserName().c_str());
  // A NULL message becomes an empty one, and snprintf cuts a text too long for the field but still
  // terminates it.
  snprintf(r.szMessage, sizeof r.szMessage, "%s", lpMessage ? lpMessage : "");
  DWORD dwError = RecordShutdownRequest(r, true);
  return dwError == ERROR_SUCCESS ? TRUE : WinFail(dwError);
}

W32API_FN BOOL WINAPI AbortSystemShutdownA(LPSTR lpMachineName) {
  if (CurrentProfile().dwPlatformId != VER_PLATFORM_WIN32_NT) return WinFail(ERROR_CALL_NOT_IMPLEMENTED);
  if (!IsThisMachine(lpMachineName)) return WinFail(ERROR_BAD_NETPATH);
  if (!TokenPrivilegeEnabled(SE_SHUTDOWN_NAME)) return WinFail(ERROR_PRIVILEGE_NOT_HELD);
  return ClearShutdownRequest(kCaller) ? TRUE : WinFail(ERROR_NO_SHUTDOWN_IN_PROGRESS);
}
