// ICQ: its programming interface (icqmapi.dll, beside ICQ.EXE) reports every received file on a
// thread of ours, which runs the checker program on it.
#include "icq.h"
#include "config.h"
#include "log.h"
#include "shared.h"

#include <string.h>

namespace {

typedef BOOL(WINAPI *GetVersionProc)(int *pnVersion);
typedef BOOL(WINAPI *RegisterNotifyProc)(int nVersion, int nCount, int *pnNotifications);
typedef BOOL(WINAPI *UnRegisterNotifyProc)(void);
typedef int(WINAPI *FileCallback)(const char *pszPath);
typedef BOOL(WINAPI *SetUserNotificationFuncProc)(int nNotification, FileCallback pfn);

constexpr int kFileReceived = 8;
constexpr DWORD kStartDelayMs = 8000;  // ICQ finishes starting meanwhile

struct IcqState {
  HMODULE hApi = nullptr;
  HANDLE m_hICQThread = nullptr;
  DWORD dwThreadId = 0;
  HANDLE m_hThreadRunningEvent = nullptr;
  GetVersionProc pfnGetVersion = nullptr;
  RegisterNotifyProc pfnRegisterNotify = nullptr;
  UnRegisterNotifyProc pfnUnRegisterNotify = nullptr;
  SetUserNotificationFuncProc pfnSetUserNotificationFunc = nullptr;
  bool bRegistered = false;
};
IcqState g_icq;

DWORD WINAPI ICQThread(LPVOID) {
  MSG msg;
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
  Sleep(kStartDelayMs);
  SetEvent(g_icq.m_hThreadRunningEvent);
  int nVersion = 0;
  if (!g_icq.pfnGetVersion(&nVersion)) {
    WriteLogLine("ICQThread: GetVersion failed! ");
    return ERROR_INTERNAL_ERROR;
  }
  g_icq.pfnSetUserNotificationFunc(kFileReceived, ICQFileCallback);
  int notifications[1] = {kFileReceived};
  if (!g_icq.pfnRegisterNotify(nVersion, 1, notifications)) {
    WriteLogLine("ICQThread: RegisterNotify failed! ");
    return ERROR_INTERNAL_ERROR;
  }
  g_icq.bRegistered = true;
  BOOL bResult;
  while ((bResult = GetMessageA(&msg, nullptr, 0, 0)) != 0 && bResult != -1) DispatchMessageA(&msg);
  return 0;
}

// The API library beside ICQ's program: "...\ICQ.EXE" becomes "...\icqmapi.dll".
bool ApiLibraryPath(char *pszPath, size_t cchPath) {
  HMODULE hIcq = GetModuleHandleA("ICQ.EXE");
  DWORD n = hIcq ? GetModuleFileNameA(hIcq, pszPath, DWORD(cchPath)) : 0;
  if (n <= 7 || n >= cchPath || n - 7 + sizeof "icqmapi.dll" > cchPath) return false;
  strcpy(pszPath + n - 7, "icqmapi.dll");
  return true;
}

}  // namespace

DWORD RunICQMonitoring() {
  g_icq = IcqState();
  char szPath[MAX_PATH];
  if (!ApiLibraryPath(szPath, sizeof szPath)) {
    WriteLogLine("RunICQMonitoring: Failed to obtain module handle for ICQ! ");
    return ERROR_BAD_ENVIRONMENT;
  }
  g_icq.hApi = LoadLibraryA(szPath);
  if (!g_icq.hApi) {
    DWORD dwError = GetLastError();
    char szMessage[MAX_PATH + 64];
    wsprintfA(szMessage, "RunICQMonitoring: Cannot load ICQ API Library! - %s", szPath);
    WriteLogLine(szMessage);
    return dwError;
  }
  g_icq.pfnGetVersion = LibraryFunction<GetVersionProc>(g_icq.hApi, "ICQAPICall_GetVersion");
  g_icq.pfnRegisterNotify = LibraryFunction<RegisterNotifyProc>(g_icq.hApi, "ICQAPICall_RegisterNotify");
  g_icq.pfnUnRegisterNotify = LibraryFunction<UnRegisterNotifyProc>(g_icq.hApi, "ICQAPICall_UnRegisterNotify");
  g_icq.pfnSetUserNotificationFunc =
      LibraryFunction<SetUserNotificationFuncProc>(g_icq.hApi, "ICQAPIUtil_SetUserNotificationFunc");
  if (!g_icq.pfnGetVersion || !g_icq.pfnRegisterNotify || !g_icq.pfnUnRegisterNotify ||
      !g_icq.pfnSetUserNotificationFunc) {
    WriteLogLine("RunICQMonitoring: Failed to obtain functions from library! ");
    return ERROR_PROC_NOT_FOUND;
  }
  char szName[MAX_PATH];
  ObjectName("qtx.imguard.icq.wait.load.event", szName);
  g_icq.m_hThreadRunningEvent = CreateEventA(nullptr, FALSE, FALSE, szName);
  if (!g_icq.m_hThreadRunningEvent) {
    DWORD dwError = GetLastError();
    WriteLogErrorLine("RunICQMonitoring: CreateEvent for m_hThreadRunningEvent failed: ", dwError);
    return dwError;
  }
  g_icq.m_hICQThread = CreateThread(nullptr, 0, ICQThread, nullptr, 0, &g_icq.dwThreadId);
  if (!g_icq.m_hICQThread) {
    DWORD dwError = GetLastError();
    g_icq.dwThreadId = 0;
    WriteLogErrorLine("RunICQMonitoring: CreateThread for m_hICQThread failed: ", dwError);
    return dwError;
  }
  return ERROR_SUCCESS;
}

DWORD StopICQMonitoring() {
  if (g_icq.m_hICQThread) {
    // Not into the start delay: until the thread has said it runs, or has ended.
    HANDLE handles[2] = {g_icq.m_hThreadRunningEvent, g_icq.m_hICQThread};
    WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    DWORD dwCode = 0;
    if (!GetExitCodeThread(g_icq.m_hICQThread, &dwCode) || dwCode == STILL_ACTIVE) {
      PostThreadMessageA(g_icq.dwThreadId, WM_QUIT, 0, 0);
      if (WaitForSingleObject(g_icq.m_hICQThread, 200) != WAIT_OBJECT_0) TerminateThread(g_icq.m_hICQThread, 0);
    }
    CloseHandle(g_icq.m_hICQThread);
    if (g_icq.bRegistered) g_icq.pfnUnRegisterNotify();
  }
  if (g_icq.m_hThreadRunningEvent) CloseHandle(g_icq.m_hThreadRunningEvent);
  if (g_icq.hApi) FreeLibrary(g_icq.hApi);
  g_icq = IcqState();
  return ERROR_SUCCESS;
}

int WINAPI ICQFileCallback(const char *pszPath) {
  // The decision under the resident module's mutex; the checker starts after it is released.
  LockConfig();
  const ProviderConfig *pConfig = Config();
  bool bCheck = pConfig && KindEnabled(1) && pConfig->nIcq != 0;
  DWORD dwResult = UnlockConfig();
  Places places;
  if (!bCheck || !pszPath || !TrustedPlaces(&places)) return int(dwResult);
  char szCommand[MAX_PATH];
  if (strlen(places.szCheckerPath) + strlen(pszPath) + sizeof "\"\" \"\"" > sizeof szCommand) {
    char szMessage[1024];
    wsprintfA(szMessage, "ICQFileCallback: the checker's command line does not fit, not checked: %.900s", pszPath);
    WriteLogLine(szMessage);
    return int(dwResult);
  }
  wsprintfA(szCommand, "\"%s\" \"%s\"", places.szCheckerPath, pszPath);
  WinExec(szCommand, SW_SHOW);
  return int(dwResult);
}
