// The maker's common service library "qtxCmnS.dll", as the update service imports it: it runs
// the program as the Windows service of the name it is given and calls the program back.
//   start: once, before run; TRUE when the service can run
//   run:   the service's work; returns when the service has ended, with its Windows exit code
//          (0 after an ordinary stop)
//   stop:  the service is to stop (stop2 for the second stop request the library knows)
//   noop:  a control that asks nothing of the program
// svcServiceStart returns when the service has stopped.
#ifndef QTXUPDSV_QTXCMNS_H
#define QTXUPDSV_QTXCMNS_H

#include <windows.h>

typedef BOOL(WINAPI *SVC_START_CALLBACK)(void);
typedef DWORD(WINAPI *SVC_RUN_CALLBACK)(void);
typedef void(WINAPI *SVC_STOP_CALLBACK)(void);
typedef void(WINAPI *SVC_NOOP_CALLBACK)(void);

// Returns when the service has stopped: 0, or the Windows error that kept it from running as a
// service (1063 when the service control manager did not start the program).
#ifdef __cplusplus
extern "C" {
#endif
DWORD svcServiceStart(LPCSTR pszServiceName, SVC_RUN_CALLBACK pfnRun, SVC_STOP_CALLBACK pfnStop,
                      SVC_STOP_CALLBACK pfnStop2, SVC_START_CALLBACK pfnStart, SVC_NOOP_CALLBACK pfnNoop);
#ifdef __cplusplus
}
#endif

#endif
