// What Windows starts after it has started and when a user logs on: the run-once lists (and on
// Windows 9x the "RunServices" lists), for the machine tool's restart.
#include <windows.h>

#include "kernel32/process.h"
#include "machine/machine.h"

#include <string>
#include <utility>
#include <vector>

namespace w32 {

namespace {

const char kCurrentVersion[] = "Software\\Microsoft\\Windows\\CurrentVersion\\";

struct Entry {
  std::string strName, strCommand;
};

// The values of a list, in their order.
std::vector<Entry> ListValues(HKEY hRoot, const std::string &strKey) {
  std::vector<Entry> entries;
  HKEY hKey;
  if (RegOpenKeyExA(hRoot, strKey.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS) return entries;
  for (DWORD i = 0;; ++i) {
    char szName[256], szData[2048];
    DWORD cchName = sizeof szName, cbData = sizeof szData - 1, dwType = 0;
    LONG l = RegEnumValueA(hKey, i, szName, &cchName, nullptr, &dwType, (BYTE *)szData, &cbData);
    if (l == ERROR_NO_MORE_ITEMS) break;
    if (l != ERROR_SUCCESS || (dwType != REG_SZ && dwType != REG_EXPAND_SZ)) continue;
    szData[cbData] = 0;
    std::string strCommand = szData;
    if (dwType == REG_EXPAND_SZ) {
      char szExpanded[2048];
      DWORD n = ExpandEnvironmentStringsA(szData, szExpanded, sizeof szExpanded);
      if (n && n <= sizeof szExpanded) strCommand = szExpanded;
    }
    entries.push_back({szName, strCommand});
  }
  RegCloseKey(hKey);
  return entries;
}

// Starts a program of a list; waits for it (up to a minute) unless it stays, as services of
// Windows 9x do, without a console of its own.
DWORD RunEntry(const Entry &e, bool bWait, DWORD *pExitCode) {
  ProcessStart start;
  start.strCommandLine = e.strCommand;
  if (!bWait) {
    start.bDetached = true;
    start.strOutputFile = "/dev/null";
  }
  PROCESS_INFORMATION pi{};
  DWORD dwError = StartProcess(start, &pi);
  *pExitCode = STILL_ACTIVE;
  if (dwError != ERROR_SUCCESS) return dwError;
  if (bWait && WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, pExitCode);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return ERROR_SUCCESS;
}

}  // namespace

}  // namespace w32

using namespace w32;

W32API_FN DWORD W32RunStartupPrograms(W32StartupProc pfnReport, void *pContext) {
  struct List {
    HKEY hRoot;
    const char *pszRoot, *pszName;
    bool bOnce, bWait, b9xOnly;
  };
  const List lists[] = {
      {HKEY_LOCAL_MACHINE, "HKLM", "RunServicesOnce", true, false, true},
      {HKEY_LOCAL_MACHINE, "HKLM", "RunServices", false, false, true},
      {HKEY_LOCAL_MACHINE, "HKLM", "RunOnce", true, true, false},
      {HKEY_CURRENT_USER, "HKCU", "RunOnce", true, true, false},
  };
  const bool b9x = CurrentProfile().dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
  DWORD nFailed = 0;
  for (const List &list : lists) {
    if (list.b9xOnly && !b9x) continue;
    std::string strKey = std::string(kCurrentVersion) + list.pszName;
    for (const Entry &e : ListValues(list.hRoot, strKey)) {
      if (list.bOnce) {
        // Windows takes a run-once value off its list before it runs it.
        HKEY hKey;
        if (RegOpenKeyExA(list.hRoot, strKey.c_str(), 0, KEY_SET_VALUE, &hKey) == ERROR_SUCCESS) {
          RegDeleteValueA(hKey, e.strName.c_str());
          RegCloseKey(hKey);
        }
      }
      DWORD dwExitCode = STILL_ACTIVE;
      DWORD dwError = RunEntry(e, list.bWait, &dwExitCode);
      if (dwError != ERROR_SUCCESS) ++nFailed;
      std::string strList = std::string(list.pszRoot) + "\\" + list.pszName;
      if (pfnReport) pfnReport(strList.c_str(), e.strName.c_str(), e.strCommand.c_str(), dwError, dwExitCode, pContext);
    }
  }
  return nFailed;
}
