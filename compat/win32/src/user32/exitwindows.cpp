// Logging off, shutting down and restarting the machine: recorded for the machine tool.
#include <windows.h>

#include "advapi32/token.h"
#include "kernel32/errors.h"
#include "machine/machine.h"
#include "machine/shutdown.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

using namespace w32;

W32API_FN BOOL WINAPI ExitWindowsEx(UINT uFlags, DWORD dwReason) {
  (void)dwReason;
  const UINT kKind = EWX_SHUTDOWN | EWX_REBOOT | EWX_POWEROFF;
  bool bNT = CurrentProfile().dwPlatformId == VER_PLATFORM_WIN32_NT;
  if (bNT && (uFlags & kKind) && !TokenPrivilegeEnabled(SE_SHUTDOWN_NAME)) return WinFail(ERROR_PRIVILEGE_NOT_HELD);
  W32ShutdownRequest r;
  memset(&r, 0, sizeof r);
  snprintf(r.szCaller, sizeof r.szCaller, "ExitWindowsEx");
  r.dwFlags = uFlags;
  r.bReboot = (uFlags & EWX_REBOOT) != 0;
  r.bForce = (uFlags & (EWX_FORCE | EWX_FORCEIFHUNG)) != 0;
  r.dwProcessId = DWORD(getpid());
  snprintf(r.szUser, sizeof r.szUser, "%s", CurrentUserName().c_str());
  DWORD dwError = RecordShutdownRequest(r, false);
  return dwError == ERROR_SUCCESS ? TRUE : WinFail(dwError);
}
