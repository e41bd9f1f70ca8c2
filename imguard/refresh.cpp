// The settings thread and its ten-second timer.
#include "refresh.h"
#include "client.h"
#include "config.h"
#include "log.h"
#include "messengers.h"
#include "monitor.h"
#include "shared.h"

namespace {

constexpr UINT kTickMs = 10000;

HANDLE g_hThread = nullptr;
DWORD g_dwThreadId = 0;
UINT_PTR g_uTimer = 0;

void CALLBACK RefreshSettingsTimerProc(HWND, UINT, UINT_PTR, DWORD) { RefreshSettings(); }

DWORD WINAPI RefreshSettingsThread(LPVOID) {
  MSG msg;
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's message queue, for WM_QUIT
  g_uTimer = SetTimer(nullptr, 0, kTickMs, RefreshSettingsTimerProc);
  if (!g_uTimer) {
    DWORD dwError = GetLastError();
    WriteLogErrorLine("RefreshSettingsThread: SetTimer failed: ", dwError);
    return dwError;
  }
  BOOL bResult;
  while ((bResult = GetMessageA(&msg, nullptr, 0, 0)) != 0 && bResult != -1) DispatchMessageA(&msg);
  return 0;
}

// A messenger's options follow its switch and the messenger kind; each process writes only its
// own client's.
void WriteMessengerOptions(const ClientInfo &c, const ProviderConfig &config, const char *pszChecker) {
  bool bKind = KindEnabled(1);
  switch (c.kind) {
    case CLIENT_YAHOO:
      SetYahooVirusChecker(bKind && config.nYahoo != 0, pszChecker);
      break;
    case CLIENT_AIM:
      SetAIMVirusChecker(!(bKind && config.nAim != 0), FALSE, pszChecker);
      break;
    case CLIENT_TRILLIAN: {
      char szTalkIni[MAX_PATH];
      TalkIniPath(szTalkIni, sizeof szTalkIni);
      bool bOn = bKind && config.nTrillian != 0;
      SetTrillianVirusChecker(bOn ? "1" : "0", bOn ? pszChecker : "", szTalkIni);
      break;
    }
    default:
      break;
  }
}

}  // namespace

void RefreshSettings() {
  LockConfig();  // for the whole tick
  const ClientInfo *c = CurrentClient();
  const ProviderConfig *pConfig = Config();
  Places places;
  if (c && c->mechanism == kSettingsTimer && pConfig && TrustedPlaces(&places))
    WriteMessengerOptions(*c, *pConfig, places.szCheckerPath);
  CheckDownloadFolder();
  UnlockConfig();
}

DWORD RunRefreshSettingsThread() {
  g_hThread = CreateThread(nullptr, 0, RefreshSettingsThread, nullptr, 0, &g_dwThreadId);
  if (!g_hThread) {
    DWORD dwError = GetLastError();
    g_dwThreadId = 0;
    WriteLogErrorLine("RunRefreshSettingsThread: CreateThread failed: ", dwError);
    return dwError;
  }
  return ERROR_SUCCESS;
}

DWORD StopRefreshSettingsThread() {
  if (g_hThread) {
    DWORD dwCode = 0;
    if (!GetExitCodeThread(g_hThread, &dwCode) || dwCode == STILL_ACTIVE) {
      PostThreadMessageA(g_dwThreadId, WM_QUIT, 0, 0);
      if (WaitForSingleObject(g_hThread, 200) != WAIT_OBJECT_0) TerminateThread(g_hThread, 0);
    }
    CloseHandle(g_hThread);
    g_hThread = nullptr;
    g_dwThreadId = 0;
    // The thread is gone: the messenger gets back what its user had.
    RestoreVirusCheckers();
  }
  if (g_uTimer) {
    KillTimer(nullptr, g_uTimer);
    g_uTimer = 0;
  }
  return ERROR_SUCCESS;
}
