// The service control manager, as far as a program asks about a service: opening the manager
// and a service of the service database (the registry's Services key), and the service's state.
//
// No service process runs on a machine of the layer yet, so every service of the database is
// stopped; a service that was never started reports ERROR_SERVICE_NEVER_STARTED as its exit
// code, as on Windows.  Windows 9x has no service manager (ERROR_CALL_NOT_IMPLEMENTED).
#include <windows.h>
#include <winsvc.h>

#include "advapi32/token.h"
#include "kernel32/errors.h"
#include "machine/machine.h"

#include <string.h>
#include <strings.h>

#include <mutex>
#include <set>
#include <string>

namespace w32 {

namespace {

const char kServicesKey[] = "SYSTEM\\CurrentControlSet\\Services";

// The rights every user has on the manager and on a service; the others need an administrator.
const DWORD kUserManagerRights = SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS |
                                 READ_CONTROL;
const DWORD kUserServiceRights = SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_ENUMERATE_DEPENDENTS |
                                 SERVICE_INTERROGATE | SERVICE_USER_DEFINED_CONTROL | READ_CONTROL;

struct ServiceHandle {
  bool bManager;
  DWORD dwAccess;
  std::string strName;  // a service's key name
};

std::mutex &HandlesLock() {
  static std::mutex *p = new std::mutex;
  return *p;
}

std::set<ServiceHandle *> &Handles() {
  static std::set<ServiceHandle *> *p = new std::set<ServiceHandle *>;
  return *p;
}

SC_HANDLE NewHandle(bool bManager, DWORD dwAccess, const std::string &strName) {
  ServiceHandle *p = new ServiceHandle{bManager, dwAccess, strName};
  std::lock_guard<std::mutex> lock(HandlesLock());
  Handles().insert(p);
  return reinterpret_cast<SC_HANDLE>(p);
}

// The handle's record when it is one of this process's open handles.
bool FindHandle(SC_HANDLE h, ServiceHandle *pOut) {
  std::lock_guard<std::mutex> lock(HandlesLock());
  auto it = Handles().find(reinterpret_cast<ServiceHandle *>(h));
  if (it == Handles().end()) return false;
  *pOut = **it;
  return true;
}

bool IsWin9x() { return CurrentProfile().dwPlatformId == VER_PLATFORM_WIN32_WINDOWS; }

// Generic rights become the specific rights they stand for.
DWORD MapGeneric(DWORD dwAccess, DWORD dwRead, DWORD dwWrite, DWORD dwExecute, DWORD dwAll) {
  if (dwAccess & GENERIC_READ) dwAccess |= dwRead;
  if (dwAccess & GENERIC_WRITE) dwAccess |= dwWrite;
  if (dwAccess & GENERIC_EXECUTE) dwAccess |= dwExecute;
  if (dwAccess & GENERIC_ALL) dwAccess |= dwAll;
  return dwAccess & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
}

// The service's key in the database; false when there is none.
bool OpenServiceKey(const char *pszName, HKEY *phKey) {
  std::string strKey = std::string(kServicesKey) + "\\" + pszName;
  return RegOpenKeyExA(HKEY_LOCAL_MACHINE, strKey.c_str(), 0, KEY_QUERY_VALUE, phKey) == ERROR_SUCCESS;
}

}  // namespace

}  // namespace w32

using namespace w32;

W32API_FN SC_HANDLE WINAPI OpenSCManagerA(LPCSTR lpMachineName, LPCSTR lpDatabaseName, DWORD dwDesiredAccess) {
  if (IsWin9x()) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return nullptr;
  }
  if (lpMachineName && *lpMachineName) {  // only this machine is reachable
    SetLastError(RPC_S_SERVER_UNAVAILABLE);
    return nullptr;
  }
  if (lpDatabaseName && *lpDatabaseName && strcasecmp(lpDatabaseName, SERVICES_ACTIVE_DATABASEA) != 0) {
    SetLastError(ERROR_DATABASE_DOES_NOT_EXIST);
    return nullptr;
  }
  DWORD dwAccess = MapGeneric(dwDesiredAccess, SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS,
                              SC_MANAGER_CREATE_SERVICE | SC_MANAGER_MODIFY_BOOT_CONFIG,
                              SC_MANAGER_CONNECT | SC_MANAGER_LOCK, SC_MANAGER_ALL_ACCESS);
  if ((dwAccess & ~kUserManagerRights) && !CurrentUserIsAdministrator()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return NewHandle(true, dwAccess | SC_MANAGER_CONNECT, std::string());
}

W32API_FN SC_HANDLE WINAPI OpenServiceA(SC_HANDLE hSCManager, LPCSTR lpServiceName, DWORD dwDesiredAccess) {
  ServiceHandle manager;
  if (!FindHandle(hSCManager, &manager) || !manager.bManager) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!lpServiceName || !*lpServiceName || strchr(lpServiceName, '\\') || strchr(lpServiceName, '/')) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  HKEY hKey;
  if (!OpenServiceKey(lpServiceName, &hKey)) {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return nullptr;
  }
  RegCloseKey(hKey);
  DWORD dwAccess = MapGeneric(dwDesiredAccess, SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_INTERROGATE |
                                                   SERVICE_ENUMERATE_DEPENDENTS,
                              SERVICE_CHANGE_CONFIG,
                              SERVICE_START | SERVICE_STOP | SERVICE_PAUSE_CONTINUE | SERVICE_USER_DEFINED_CONTROL,
                              SERVICE_ALL_ACCESS);
  if ((dwAccess & ~kUserServiceRights) && !CurrentUserIsAdministrator()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return NewHandle(false, dwAccess, lpServiceName);
}

W32API_FN BOOL WINAPI QueryServiceStatus(SC_HANDLE hService, LPSERVICE_STATUS lpServiceStatus) {
  ServiceHandle service;
  if (!FindHandle(hService, &service) || service.bManager) return WinFail(ERROR_INVALID_HANDLE);
  if (!(service.dwAccess & SERVICE_QUERY_STATUS)) return WinFail(ERROR_ACCESS_DENIED);
  if (!lpServiceStatus) return WinFail(ERROR_INVALID_PARAMETER);
  HKEY hKey;
  if (!OpenServiceKey(service.strName.c_str(), &hKey)) return WinFail(ERROR_SERVICE_DOES_NOT_EXIST);
  DWORD dwType = SERVICE_WIN32_OWN_PROCESS, cb = sizeof dwType;
  if (RegQueryValueExA(hKey, "Type", nullptr, nullptr, reinterpret_cast<BYTE *>(&dwType), &cb) != ERROR_SUCCESS)
    dwType = SERVICE_WIN32_OWN_PROCESS;
  RegCloseKey(hKey);
  memset(lpServiceStatus, 0, sizeof *lpServiceStatus);
  lpServiceStatus->dwServiceType = dwType;
  lpServiceStatus->dwCurrentState = SERVICE_STOPPED;
  lpServiceStatus->dwWin32ExitCode = ERROR_SERVICE_NEVER_STARTED;
  return TRUE;
}

W32API_FN BOOL WINAPI CloseServiceHandle(SC_HANDLE hSCObject) {
  std::lock_guard<std::mutex> lock(HandlesLock());
  auto it = Handles().find(reinterpret_cast<ServiceHandle *>(hSCObject));
  if (it == Handles().end()) return WinFail(ERROR_INVALID_HANDLE);
  delete *it;
  Handles().erase(it);
  return TRUE;
}
