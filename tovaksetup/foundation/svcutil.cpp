#include "svcutil.h"

#include <winsvc.h>

#include <string.h>

#include <vector>

#include "filutil.h"
#include "helperenv.h"
#include "regutil.h"
#include "secutil.h"
#include "setuplog.h"
#include "shlutil.h"
#include "textutil.h"

namespace {

bool IsWindowsNT() { return HelperCheckOs(HELPER_OS_WINNT); }

// Handles of the manager and of one service, closed when they go.
class ServiceHandles {
public:
  ~ServiceHandles() {
    if (m_hService) CloseServiceHandle(m_hService);
    if (m_hManager) CloseServiceHandle(m_hManager);
  }
  // Opens both; returns the Windows error of the failing open.
  DWORD Open(const char *pszService, DWORD dwManagerAccess, DWORD dwServiceAccess) {
    m_hManager = OpenSCManagerA(nullptr, nullptr, dwManagerAccess);
    if (!m_hManager) return GetLastError();
    m_hService = OpenServiceA(m_hManager, pszService, dwServiceAccess);
    return m_hService ? ERROR_SUCCESS : GetLastError();
  }
  SC_HANDLE Manager() const { return m_hManager; }
  SC_HANDLE Service() const { return m_hService; }

private:
  SC_HANDLE m_hManager = nullptr;
  SC_HANDLE m_hService = nullptr;
};

// The longest dependencies text.
const size_t kMaxDependencies = 259;

// "A;B" or "A;B;" as the manager's list of names ("A\0B\0\0"); empty names are left out.
std::string DependencyList(const char *pszText) {
  std::string strList;
  std::string strName;
  for (const char *p = pszText ? pszText : ""; ; ++p) {
    if (*p == ';' || !*p) {
      if (!strName.empty()) strList += strName + '\0';
      strName.clear();
      if (!*p) break;
    } else {
      strName += *p;
    }
  }
  return strList + '\0';
}

// Marked for deletion: an entry that takes no more changes.
bool IsMarkedForDeletion(const char *pszService) {
  ServiceHandles h;
  if (h.Open(pszService, SC_MANAGER_CONNECT, SERVICE_CHANGE_CONFIG) != ERROR_SUCCESS) return false;
  return !ChangeServiceConfigA(h.Service(), SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr) &&
         GetLastError() == ERROR_SERVICE_MARKED_FOR_DELETE;
}

// A service marked for deletion goes once it has stopped and every handle is closed: waits a
// few seconds for that.  True when it is gone.
bool WaitUntilGone(const char *pszService) {
  for (int i = 0; i < 20; ++i) {
    if (!svcIsInstalled(pszService)) return true;
    Sleep(250);
  }
  return !svcIsInstalled(pszService);
}

DWORD InstallFailed(const char *pszService, DWORD dwError) {
  HelperLogF(LOG_MIN, LOGCAT_SYSTEM, "Service %s NOT installed, error code: 0x%08X", pszService, dwError);
  return dwError;
}

DWORD Installed(const char *pszService) {
  HelperLogF(LOG_VRB, LOGCAT_SYSTEM, "Service %s installed", pszService);
  return 0;
}

// An account without a domain is an account of this computer.
std::string LocalAccount(const char *pszAccount) {
  if (strchr(pszAccount, '\\')) return pszAccount;
  char szComputer[MAX_COMPUTERNAME_LENGTH + 1] = "";
  DWORD cch = sizeof(szComputer);
  GetComputerNameA(szComputer, &cch);
  return std::string(szComputer) + "\\" + pszAccount;
}

}  // namespace

std::string QuoteProgramPath(const char *pszCommandLine) {
  std::string strLine = pszCommandLine ? pszCommandLine : "";
  size_t nStart = strLine.find_first_not_of(" \t");
  if (nStart == std::string::npos || strLine[nStart] == '"') return strLine;
  // The program ends at the first ".exe" that is followed by a blank or the end of the line
  // (found in a lower-case copy: the code page's case mapping keeps every byte in its place).
  std::string strLower = strLine;
  CharLowerBuffA(&strLower[0], DWORD(strLower.size()));
  for (size_t n = strLower.find(".exe", nStart); n != std::string::npos; n = strLower.find(".exe", n + 1)) {
    size_t nEnd = n + 4;
    if (nEnd < strLine.size() && strLine[nEnd] != ' ' && strLine[nEnd] != '\t') continue;
    std::string strProgram = strLine.substr(nStart, nEnd - nStart);
    if (strProgram.find_first_of(" \t") == std::string::npos) return strLine;
    return strLine.substr(0, nStart) + "\"" + strProgram + "\"" + strLine.substr(nEnd);
  }
  return strLine;
}

bool sysExecute(const char *pszCommandLine, bool bWait) {
  std::string strLine = QuoteProgramPath(pszCommandLine);
  HelperLogF(LOG_VRB, LOGCAT_SYSTEM, "Executing:%s", strLine.c_str());
  STARTUPINFOA si;
  memset(&si, 0, sizeof(si));
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi;
  std::vector<char> vLine(strLine.begin(), strLine.end());
  vLine.push_back('\0');
  if (!CreateProcessA(nullptr, vLine.data(), nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS, nullptr, nullptr, &si,
                      &pi)) {
    HelperLogF(LOG_MIN, LOGCAT_SYSTEM, "ERROR:Not executed:%s, code:0x%08X", strLine.c_str(), GetLastError());
    return false;
  }
  if (bWait) WaitForSingleObject(pi.hThread, INFINITE);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  HelperLogF(LOG_VRB, LOGCAT_SYSTEM, "Executed:%s", strLine.c_str());
  return true;
}

typedef BOOL(WINAPI *InitiateSystemShutdownProc)(LPSTR, LPSTR, DWORD, BOOL, BOOL);

void sysRestartWindowsWith(const char *pszMessage, DWORD nTimeout) {
  HelperLog(LOG_VRB, LOGCAT_SYSTEM, "Restart windows");
  if (!IsWindowsNT()) {
    ExitWindowsEx(EWX_REBOOT, 0);
    return;
  }
  secEnablePrivilege(SE_SHUTDOWN_NAME);
  if (HMODULE hAdvapi = LoadLibraryA("Advapi32.dll")) {
    auto pfnShutdown = (InitiateSystemShutdownProc)GetProcAddress(hAdvapi, "InitiateSystemShutdownA");
    if (pfnShutdown) {
      std::vector<char> vMessage(pszMessage ? pszMessage : "", pszMessage ? pszMessage + strlen(pszMessage) : nullptr);
      vMessage.push_back('\0');
      pfnShutdown(nullptr, vMessage.data(), nTimeout, FALSE, TRUE);
    }
    FreeLibrary(hAdvapi);
  }
  secDisablePrivilege(SE_SHUTDOWN_NAME);
}

bool svcIsInstalled(const char *pszService) {
  if (!IsWindowsNT()) return regValueExists(HKEY_LOCAL_MACHINE, REG_RUNSERVICES_KEY, pszService);
  ServiceHandles h;
  return h.Open(pszService, SC_MANAGER_CONNECT, SERVICE_QUERY_CONFIG) == ERROR_SUCCESS;
}

bool svcIsRunning(const char *pszService) {
  if (!IsWindowsNT()) return false;
  ServiceHandles h;
  SERVICE_STATUS status;
  return h.Open(pszService, SC_MANAGER_CONNECT, SERVICE_QUERY_STATUS) == ERROR_SUCCESS &&
         QueryServiceStatus(h.Service(), &status) && status.dwCurrentState == SERVICE_RUNNING;
}

DWORD svcPollInterval(DWORD dwWaitHint) {
  DWORD dwWait = dwWaitHint / 10;
  if (dwWait < 1000) return 1000;
  return dwWait > 10000 ? 10000 : dwWait;
}

namespace {

// Polls the status while the service reports the pending state and makes progress: a new
// checkpoint restarts the clock, and waiting ends when none came for longer than the wait hint
// (or dwMinLimit, when that is longer).  False when a query failed (its error in *pdwError).
bool WaitWhilePending(SC_HANDLE hService, DWORD dwPending, DWORD (*pfnPoll)(DWORD), DWORD dwMinLimit,
                      SERVICE_STATUS *pStatus, DWORD *pdwError) {
  DWORD dwStart = GetTickCount(), dwCheckPoint = pStatus->dwCheckPoint;
  while (pStatus->dwCurrentState == dwPending) {
    Sleep(pfnPoll(pStatus->dwWaitHint));
    if (!QueryServiceStatus(hService, pStatus)) {
      *pdwError = GetLastError();
      return false;
    }
    if (pStatus->dwCheckPoint > dwCheckPoint) {
      dwStart = GetTickCount();
      dwCheckPoint = pStatus->dwCheckPoint;
    } else if (GetTickCount() - dwStart > (pStatus->dwWaitHint > dwMinLimit ? pStatus->dwWaitHint : dwMinLimit)) {
      break;
    }
  }
  return true;
}

DWORD StopPoll(DWORD) { return 125; }

}  // namespace

DWORD svcStart(const char *pszService) {
  if (!IsWindowsNT()) return 0;
  ServiceHandles h;
  DWORD dwError = h.Open(pszService, SC_MANAGER_CONNECT, SERVICE_START | SERVICE_QUERY_STATUS);
  if (dwError != ERROR_SUCCESS) return dwError;
  SERVICE_STATUS status;
  if (!StartServiceA(h.Service(), 0, nullptr) || !QueryServiceStatus(h.Service(), &status)) return GetLastError();
  if (!WaitWhilePending(h.Service(), SERVICE_START_PENDING, svcPollInterval, 0, &status, &dwError)) return dwError;
  if (status.dwCurrentState == SERVICE_RUNNING) return 0;
  // No call failed: the service gave up starting, or stopped making progress.
  if (status.dwCurrentState != SERVICE_STOPPED) return ERROR_SERVICE_REQUEST_TIMEOUT;
  return status.dwWin32ExitCode ? status.dwWin32ExitCode : DWORD(ERROR_SERVICE_NOT_ACTIVE);
}

DWORD svcStop(const char *pszService) {
  if (!IsWindowsNT()) return 0;
  ServiceHandles h;
  DWORD dwError = h.Open(pszService, SC_MANAGER_CONNECT, SERVICE_STOP | SERVICE_QUERY_STATUS);
  if (dwError != ERROR_SUCCESS) return dwError;
  SERVICE_STATUS status;
  if (!ControlService(h.Service(), SERVICE_CONTROL_STOP, &status)) return GetLastError();
  // A service that stops making progress (no new checkpoint within its wait hint, and at least
  // half a minute) would hold the run for ever: it is given up.
  if (!WaitWhilePending(h.Service(), SERVICE_STOP_PENDING, StopPoll, 30000, &status, &dwError)) return 0;
  return status.dwCurrentState == SERVICE_STOP_PENDING ? DWORD(ERROR_SERVICE_REQUEST_TIMEOUT) : 0;
}

DWORD svcInstall(const char *pszService, const char *pszDisplayName, const char *pszCommandLine,
                 const char *pszDependencies, const char *pszAccount, const char *pszPassword) {
  std::string strCommand = QuoteProgramPath(pszCommandLine);
  if (!IsWindowsNT()) {
    regSetString(HKEY_LOCAL_MACHINE, REG_RUNSERVICES_KEY, pszService, strCommand.c_str(), true);
    return Installed(pszService);
  }
  if (svcIsInstalled(pszService)) {
    // One that is marked for deletion would vanish with the next restart: it does not count.
    if (!IsMarkedForDeletion(pszService)) return Installed(pszService);
    if (!WaitUntilGone(pszService)) return InstallFailed(pszService, ERROR_SERVICE_MARKED_FOR_DELETE);
  }
  if (pszDependencies && strlen(pszDependencies) > kMaxDependencies)
    return InstallFailed(pszService, ERROR_INVALID_PARAMETER);
  SC_HANDLE hManager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (!hManager) return InstallFailed(pszService, GetLastError());
  std::string strDependencies = DependencyList(pszDependencies);
  std::string strAccount;
  if (pszAccount && *pszAccount) {
    strAccount = LocalAccount(pszAccount);
    WCHAR wszRight[32];
    AnsiToWide("SeServiceLogonRight", wszRight, 32);
    DWORD dwGrant = secSetAccountRight(strAccount.c_str(), wszRight, true);
    if (dwGrant == ERROR_SUCCESS)
      HelperLogF(LOG_DBG, LOGCAT_SYSTEM, "User '%s' has been granted SeServiceLogonRight for service '%s'",
                 strAccount.c_str(), pszService);
    else
      HelperLogF(LOG_MIN, LOGCAT_SYSTEM,
                 "User '%s' couldn't be granted SeServiceLogonRight for service '%s', error code: 0x%08X",
                 strAccount.c_str(), pszService, dwGrant);
  }
  DWORD dwType = SERVICE_WIN32_OWN_PROCESS | (strAccount.empty() ? SERVICE_INTERACTIVE_PROCESS : 0);
  SC_HANDLE hService =
      CreateServiceA(hManager, pszService, pszDisplayName, SERVICE_ALL_ACCESS, dwType, SERVICE_AUTO_START,
                     SERVICE_ERROR_NORMAL, strCommand.c_str(), nullptr, nullptr, strDependencies.c_str(),
                     strAccount.empty() ? nullptr : strAccount.c_str(), strAccount.empty() ? nullptr : pszPassword);
  DWORD dwError = hService ? ERROR_SUCCESS : GetLastError();
  if (hService) CloseServiceHandle(hService);
  CloseServiceHandle(hManager);
  return dwError ? InstallFailed(pszService, dwError) : Installed(pszService);
}

DWORD svcInstallAsSystem(const char *pszService, const char *pszDisplayName, const char *pszCommandLine,
                         const char *pszDependencies) {
  return svcInstall(pszService, pszDisplayName, pszCommandLine, pszDependencies, nullptr, nullptr);
}

DWORD svcUninstall(const char *pszService) {
  if (!IsWindowsNT()) {
    regDeleteValue(HKEY_LOCAL_MACHINE, REG_RUNSERVICES_KEY, pszService);
  } else if (svcIsInstalled(pszService)) {
    ServiceHandles h;
    DWORD dwError = h.Open(pszService, SC_MANAGER_ALL_ACCESS, DELETE);
    if (dwError == ERROR_SUCCESS && !DeleteService(h.Service())) dwError = GetLastError();
    if (dwError != ERROR_SUCCESS) {
      HelperLogF(LOG_MIN, LOGCAT_SYSTEM, "Service %s NOT uninstalled, error code: 0x%08X", pszService, dwError);
      return dwError;
    }
  }
  HelperLogF(LOG_VRB, LOGCAT_SYSTEM, "Service %s uninstalled", pszService);
  return 0;
}

DWORD sysDeleteOutlookCache() {
  char szFolder[MAX_PATH] = "";
  std::string strFile;
  if (!IsWindowsNT()) {
    UINT n = GetWindowsDirectoryA(szFolder, sizeof(szFolder));
    if (n == 0 || n >= sizeof(szFolder)) return 0;
    strFile = JoinPath(szFolder, "Application Data\\Microsoft\\Outlook\\EXTEND.DAT");
  } else {
    if (regGetString(HKEY_CURRENT_USER, REG_SHELL_FOLDERS_KEY, "Local AppData", szFolder, sizeof(szFolder), false) !=
            ERROR_SUCCESS ||
        !szFolder[0])
      return 0;  // no folder: nothing that could be the cache
    strFile = JoinPath(szFolder, "Microsoft\\Outlook\\EXTEND.DAT");
  }
  filDeleteShared(strFile.c_str(), true, true, false);
  return 0;
}
