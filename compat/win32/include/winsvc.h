/* The service control manager: service entries, their states and controls, and the functions a
   service program uses to run under the manager.  Included by windows.h. */
#ifndef _WINSVC_
#define _WINSVC_

#include <windows.h>

/* Service types, start types and error controls (winnt.h on Windows). */
#define SERVICE_KERNEL_DRIVER 0x00000001
#define SERVICE_FILE_SYSTEM_DRIVER 0x00000002
#define SERVICE_ADAPTER 0x00000004
#define SERVICE_RECOGNIZER_DRIVER 0x00000008
/* Comes to 0x0B. SERVICE_ADAPTER (0x04) is left out, so a test against this mask misses an
   adapter; SERVICE_TYPE_ALL adds that bit itself and comes to 0x13F. */
#define SERVICE_DRIVER (SERVICE_KERNEL_DRIVER | SERVICE_FILE_SYSTEM_DRIVER | SERVICE_RECOGNIZER_DRIVER)
#define SERVICE_WIN32_OWN_PROCESS 0x00000010
#define SERVICE_WIN32_SHARE_PROCESS 0x00000020
#define SERVICE_WIN32 (SERVICE_WIN32_OWN_PROCESS | SERVICE_WIN32_SHARE_PROCESS)
#define SERVICE_INTERACTIVE_PROCESS 0x00000100
#define SERVICE_TYPE_ALL (SERVICE_WIN32 | SERVICE_ADAPTER | SERVICE_DRIVER | SERVICE_INTERACTIVE_PROCESS)

/* Start types are consecutive numbers, not bits, so compare them with ==. Boot start is 0: a
   zeroed dwStartType means boot start, which like system start is meant for drivers. */
#define SERVICE_BOOT_START 0x00000000
#define SERVICE_SYSTEM_START 0x00000001
#define SERVICE_AUTO_START 0x00000002
#define SERVICE_DEMAND_START 0x00000003
#define SERVICE_DISABLED 0x00000004

#define SERVICE_ERROR_IGNORE 0x00000000
#define SERVICE_ERROR_NORMAL 0x00000001
#define SERVICE_ERROR_SEVERE 0x00000002
#define SERVICE_ERROR_CRITICAL 0x00000003

/* Access to the manager and to services. */
#define SC_MANAGER_CONNECT 0x0001
#define SC_MANAGER_CREATE_SERVICE 0x0002
#define SC_MANAGER_ENUMERATE_SERVICE 0x0004
#define SC_MANAGER_LOCK 0x0008
#define SC_MANAGER_QUERY_LOCK_STATUS 0x0010
#define SC_MANAGER_MODIFY_BOOT_CONFIG 0x0020
/* The low part is the sum of the six rights above (0x01 to 0x20 = 0x3F). A right added to the list
   needs this mask widened too. */
#define SC_MANAGER_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | 0x003F)

#define SERVICE_QUERY_CONFIG 0x0001
#define SERVICE_CHANGE_CONFIG 0x0002
#define SERVICE_QUERY_STATUS 0x0004
#define SERVICE_ENUMERATE_DEPENDENTS 0x0008
#define SERVICE_START 0x0010
#define SERVICE_STOP 0x0020
#define SERVICE_PAUSE_CONTINUE 0x0040
#define SERVICE_INTERROGATE 0x0080
#define SERVICE_USER_DEFINED_CONTROL 0x0100
/* 0x01FF covers the nine service rights above. Ask for less where possible: a handle opened with
   SERVICE_QUERY_STATUS alone can be had by callers who may not change the service. */
#define SERVICE_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | 0x01FF)

#define SERVICES_ACTIVE_DATABASEA "ServicesActive"
/* A character, not a string: it is put before a name in lpDependencies to mark a load order group
   instead of a service. */
#define SC_GROUP_IDENTIFIERA '+'
/* Passed to ChangeServiceConfigA for a type, start type or error control that is to stay as it is.
   Zero can't serve for this, since 0 is a valid start type and error control. */
#define SERVICE_NO_CHANGE 0xFFFFFFFF

#define SERVICE_ACTIVE 0x00000001
#define SERVICE_INACTIVE 0x00000002
#define SERVICE_STATE_ALL (SERVICE_ACTIVE | SERVICE_INACTIVE)

/* States, controls and the controls a service accepts. */
#define SERVICE_STOPPED 0x00000001
/* States are consecutive numbers. Testing them as bits goes wrong: SERVICE_STOP_PENDING (3)
   contains both SERVICE_STOPPED (1) and SERVICE_START_PENDING (2). */
#define SERVICE_START_PENDING 0x00000002
#define SERVICE_STOP_PENDING 0x00000003
#define SERVICE_RUNNING 0x00000004
#define SERVICE_CONTINUE_PENDING 0x00000005
#define SERVICE_PAUSE_PENDING 0x00000006
#define SERVICE_PAUSED 0x00000007

#define SERVICE_CONTROL_STOP 0x00000001
#define SERVICE_CONTROL_PAUSE 0x00000002
#define SERVICE_CONTROL_CONTINUE 0x00000003
#define SERVICE_CONTROL_INTERROGATE 0x00000004
#define SERVICE_CONTROL_SHUTDOWN 0x00000005
#define SERVICE_CONTROL_PARAMCHANGE 0x00000006

/* These are bits for dwControlsAccepted and differ from the control codes: pause is control 2 and
   continue is control 3, yet one bit (0x2) accepts both. Interrogate has no bit, because a service
   has to answer it in any case. */
#define SERVICE_ACCEPT_STOP 0x00000001
#define SERVICE_ACCEPT_PAUSE_CONTINUE 0x00000002
#define SERVICE_ACCEPT_SHUTDOWN 0x00000004
#define SERVICE_ACCEPT_PARAMCHANGE 0x00000008

/* Pointers to structures that are left incomplete, so the compiler rejects mixing them with other
   handles. An SC_HANDLE is released with CloseServiceHandle, not CloseHandle. */
typedef struct SC_HANDLE__ *SC_HANDLE, **LPSC_HANDLE;
typedef struct SERVICE_STATUS_HANDLE__ *SERVICE_STATUS_HANDLE;

typedef struct _SERVICE_STATUS {
  DWORD dwServiceType;
  DWORD dwCurrentState;
  DWORD dwControlsAccepted;
  /* Set to ERROR_SERVICE_SPECIFIC_ERROR when the real code is in dwServiceSpecificExitCode;
     otherwise that next field is ignored. */
  DWORD dwWin32ExitCode;
  DWORD dwServiceSpecificExitCode;
  /* Raised by the service during a long pending state to show progress, and 0 in the other states.
     dwWaitHint is the time in milliseconds until the next expected change. */
  DWORD dwCheckPoint;
  DWORD dwWaitHint;
} SERVICE_STATUS, *LPSERVICE_STATUS;

/* The first seven fields repeat SERVICE_STATUS in the same order; keep the two in step. */
typedef struct _SERVICE_STATUS_PROCESS {
  DWORD dwServiceType;
  DWORD dwCurrentState;
  DWORD dwControlsAccepted;
  DWORD dwWin32ExitCode;
  DWORD dwServiceSpecificExitCode;
  DWORD dwCheckPoint;
  DWORD dwWaitHint;
  DWORD dwProcessId;
  DWORD dwServiceFlags;
} SERVICE_STATUS_PROCESS, *LPSERVICE_STATUS_PROCESS;

typedef enum _SC_STATUS_TYPE { SC_STATUS_PROCESS_INFO = 0 } SC_STATUS_TYPE;

/* The string fields point into the same buffer, behind the structure, so the buffer must be larger
   than sizeof and must outlive their use. QueryServiceConfigA reports the size needed in
   pcbBytesNeeded when cbBufSize is too small. */
typedef struct _QUERY_SERVICE_CONFIGA {
  DWORD dwServiceType;
  DWORD dwStartType;
  DWORD dwErrorControl;
  LPSTR lpBinaryPathName;
  LPSTR lpLoadOrderGroup;
  DWORD dwTagId;
  /* A list of strings, each with its terminator, closed by one more zero byte. */
  LPSTR lpDependencies;
  LPSTR lpServiceStartName;
  LPSTR lpDisplayName;
} QUERY_SERVICE_CONFIGA, *LPQUERY_SERVICE_CONFIGA;

typedef struct _ENUM_SERVICE_STATUSA {
  LPSTR lpServiceName;
  LPSTR lpDisplayName;
  SERVICE_STATUS ServiceStatus;
} ENUM_SERVICE_STATUSA, *LPENUM_SERVICE_STATUSA;

/* The first argument is the service's name, so arguments given to StartServiceA begin at index 1. */
typedef void(WINAPI *LPSERVICE_MAIN_FUNCTIONA)(DWORD dwNumServicesArgs, LPSTR *lpServiceArgVectors);
typedef void(WINAPI *LPHANDLER_FUNCTION)(DWORD dwControl);
typedef DWORD(WINAPI *LPHANDLER_FUNCTION_EX)(DWORD dwControl, DWORD dwEventType, LPVOID lpEventData,
                                             LPVOID lpContext);

/* The table passed to StartServiceCtrlDispatcherA ends with an entry whose two members are NULL;
   without it the reader runs past the array. */
typedef struct _SERVICE_TABLE_ENTRYA {
  LPSTR lpServiceName;
  LPSERVICE_MAIN_FUNCTIONA lpServiceProc;
} SERVICE_TABLE_ENTRYA, *LPSERVICE_TABLE_ENTRYA;

/* The manager (Windows NT; Windows 9x has none: ERROR_CALL_NOT_IMPLEMENTED). */
W32API_FN SC_HANDLE WINAPI OpenSCManagerA(LPCSTR lpMachineName, LPCSTR lpDatabaseName, DWORD dwDesiredAccess);
W32API_FN SC_HANDLE WINAPI OpenServiceA(SC_HANDLE hSCManager, LPCSTR lpServiceName, DWORD dwDesiredAccess);
W32API_FN SC_HANDLE WINAPI CreateServiceA(SC_HANDLE hSCManager, LPCSTR lpServiceName, LPCSTR lpDisplayName,
                                          DWORD dwDesiredAccess, DWORD dwServiceType, DWORD dwStartType,
                                          DWORD dwErrorControl, LPCSTR lpBinaryPathName, LPCSTR lpLoadOrderGroup,
                                          LPDWORD lpdwTagId, LPCSTR lpDependencies, LPCSTR lpServiceStartName,
                                          LPCSTR lpPassword);
W32API_FN BOOL WINAPI CloseServiceHandle(SC_HANDLE hSCObject);
W32API_FN BOOL WINAPI StartServiceA(SC_HANDLE hService, DWORD dwNumServiceArgs, LPCSTR *lpServiceArgVectors);
W32API_FN BOOL WINAPI ControlService(SC_HANDLE hService, DWORD dwControl, LPSERVICE_STATUS lpServiceStatus);
W32API_FN BOOL WINAPI DeleteService(SC_HANDLE hService);
W32API_FN BOOL WINAPI QueryServiceStatus(SC_HANDLE hService, LPSERVICE_STATUS lpServiceStatus);
W32API_FN BOOL WINAPI QueryServiceStatusEx(SC_HANDLE hService, SC_STATUS_TYPE InfoLevel, LPBYTE lpBuffer,
                                           DWORD cbBufSize, LPDWORD pcbBytesNeeded);
W32API_FN BOOL WINAPI QueryServiceConfigA(SC_HANDLE hService, LPQUERY_SERVICE_CONFIGA lpServiceConfig,
                                          DWORD cbBufSize, LPDWORD pcbBytesNeeded);
W32API_FN BOOL WINAPI ChangeServiceConfigA(SC_HANDLE hService, DWORD dwServiceType, DWORD dwStartType,
                                           DWORD dwErrorControl, LPCSTR lpBinaryPathName, LPCSTR lpLoadOrderGroup,
                                           LPDWORD lpdwTagId, LPCSTR lpDependencies, LPCSTR lpServiceStartName,
                                           LPCSTR lpPassword, LPCSTR lpDisplayName);
/* Can return in parts: when it fails with ERROR_MORE_DATA, call again with the same
   lpResumeHandle, which must be 0 on the first call. */
W32API_FN BOOL WINAPI EnumServicesStatusA(SC_HANDLE hSCManager, DWORD dwServiceType, DWORD dwServiceState,
                                          LPENUM_SERVICE_STATUSA lpServices, DWORD cbBufSize,
                                          LPDWORD pcbBytesNeeded, LPDWORD lpServicesReturned,
                                          LPDWORD lpResumeHandle);

/* The service program's side. */
W32API_FN BOOL WINAPI StartServiceCtrlDispatcherA(const SERVICE_TABLE_ENTRYA *lpServiceStartTable);
/* Called from the service's main function, because SetServiceStatus needs the handle it returns. */
W32API_FN SERVICE_STATUS_HANDLE WINAPI RegisterServiceCtrlHandlerA(LPCSTR lpServiceName,
                                                                   LPHANDLER_FUNCTION lpHandlerProc);
W32API_FN SERVICE_STATUS_HANDLE WINAPI RegisterServiceCtrlHandlerExA(LPCSTR lpServiceName,
                                                                     LPHANDLER_FUNCTION_EX lpHandlerProc,
                                                                     LPVOID lpContext);
W32API_FN BOOL WINAPI SetServiceStatus(SERVICE_STATUS_HANDLE hServiceStatus, LPSERVICE_STATUS lpServiceStatus);

/* The ANSI forms under the plain names. */
#define OpenSCManager OpenSCManagerA
/* These are plain token replacements. They also rename a member or method of the same name in code
   that includes this header. */
#define OpenService OpenServiceA
#define CreateService CreateServiceA
#define StartService StartServiceA
#define QueryServiceConfig QueryServiceConfigA
#define ChangeServiceConfig ChangeServiceConfigA
#define EnumServicesStatus EnumServicesStatusA
#define StartServiceCtrlDispatcher StartServiceCtrlDispatcherA
#define RegisterServiceCtrlHandler RegisterServiceCtrlHandlerA
#define RegisterServiceCtrlHandlerEx RegisterServiceCtrlHandlerExA
#define SERVICE_TABLE_ENTRY SERVICE_TABLE_ENTRYA
#define QUERY_SERVICE_CONFIG QUERY_SERVICE_CONFIGA
#define LPQUERY_SERVICE_CONFIG LPQUERY_SERVICE_CONFIGA
#define ENUM_SERVICE_STATUS ENUM_SERVICE_STATUSA
#define SERVICES_ACTIVE_DATABASE SERVICES_ACTIVE_DATABASEA
#define SC_GROUP_IDENTIFIER SC_GROUP_IDENTIFIERA

#endif
