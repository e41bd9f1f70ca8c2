// qtxCmnS.dll: a stand-in of the maker's common service library (qtxcmns.h), which lies outside
// this system.  It runs the program as the Windows service it is told and calls the program's
// callbacks from the service control manager's requests:
//   start (before anything else), then run, while the service is reported running;
//   the stop control: stop; the shutdown control: stop2; interrogate: noop;
//   the end of run: the service is reported stopped with run's result as its exit code.
// A program that the service control manager did not start gets 1063 from svcServiceStart.
#include <windows.h>
#include <winsvc.h>

#include <string.h>

#include "qtxcmns.h"

#ifdef _WIN32
#define QTXCMNS_EXPORT __declspec(dllexport)
#else
#define QTXCMNS_EXPORT __attribute__((visibility("default")))
#endif

namespace {

const DWORD kStartHintMs = 10000;
const DWORD kStopHintMs = 30000;  // the service answers waiting clients first

char g_szName[257];
SVC_RUN_CALLBACK g_pfnRun;
SVC_STOP_CALLBACK g_pfnStop, g_pfnStop2;
SVC_START_CALLBACK g_pfnStart;
SVC_NOOP_CALLBACK g_pfnNoop;
SERVICE_STATUS_HANDLE g_hStatus;
SERVICE_STATUS g_status;

void Report(DWORD dwState, DWORD dwWaitHint, DWORD dwExitCode) {
  g_status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  g_status.dwCurrentState = dwState;
  g_status.dwControlsAccepted = dwState == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
  g_status.dwWin32ExitCode = dwExitCode;
  g_status.dwServiceSpecificExitCode = 0;
  g_status.dwCheckPoint = dwState == SERVICE_START_PENDING || dwState == SERVICE_STOP_PENDING ? g_status.dwCheckPoint + 1 : 0;
  g_status.dwWaitHint = dwWaitHint;
  SetServiceStatus(g_hStatus, &g_status);
}

DWORD WINAPI Handler(DWORD dwControl, DWORD, LPVOID, LPVOID) {
  switch (dwControl) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
      if (g_status.dwCurrentState != SERVICE_RUNNING) return NO_ERROR;
      Report(SERVICE_STOP_PENDING, kStopHintMs, NO_ERROR);
      if (dwControl == SERVICE_CONTROL_STOP) g_pfnStop();
      else g_pfnStop2();
      return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
      g_pfnNoop();
      SetServiceStatus(g_hStatus, &g_status);
      return NO_ERROR;
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

void WINAPI ServiceMain(DWORD, LPSTR *) {
  g_hStatus = RegisterServiceCtrlHandlerExA(g_szName, Handler, nullptr);
  if (!g_hStatus) return;
  Report(SERVICE_START_PENDING, kStartHintMs, NO_ERROR);
  if (!g_pfnStart()) {
    Report(SERVICE_STOPPED, 0, ERROR_SERVICE_SPECIFIC_ERROR);
    return;
  }
  Report(SERVICE_RUNNING, 0, NO_ERROR);
  DWORD dwExitCode = g_pfnRun();
  Report(SERVICE_STOPPED, 0, dwExitCode);
}

}  // namespace

extern "C" QTXCMNS_EXPORT DWORD svcServiceStart(
    LPCSTR pszServiceName, SVC_RUN_CALLBACK pfnRun, SVC_STOP_CALLBACK pfnStop, SVC_STOP_CALLBACK pfnStop2,
    SVC_START_CALLBACK pfnStart, SVC_NOOP_CALLBACK pfnNoop) {
  if (!pszServiceName || strlen(pszServiceName) >= sizeof g_szName || !pfnRun || !pfnStop || !pfnStop2 || !pfnStart ||
      !pfnNoop)
    return ERROR_INVALID_PARAMETER;
  strcpy(g_szName, pszServiceName);
  g_pfnRun = pfnRun;
  g_pfnStop = pfnStop;
  g_pfnStop2 = pfnStop2;
  g_pfnStart = pfnStart;
  g_pfnNoop = pfnNoop;
  SERVICE_TABLE_ENTRYA table[] = {{g_szName, ServiceMain}, {nullptr, nullptr}};
  return StartServiceCtrlDispatcherA(table) ? DWORD(NO_ERROR) : GetLastError();
}
