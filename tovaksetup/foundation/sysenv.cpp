#include "sysenv.h"

#include <objbase.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "context.h"
#include "setuplog.h"
#include "textutil.h"

namespace {

const char *ValueNameForLog(const char *pszValue) { return pszValue ? pszValue : ""; }

// Opens the key for reading and asks whether the value exists.  Returns the Windows error; the
// key is left open only on success.  The readers log a missing value each in its own form.
DWORD OpenExistingValue(HKEY hRoot, const char *pszKey, const char *pszValue, bool bLog, bool bCodeInLog,
                        HKEY *phKey) {
  DWORD dwResult = (DWORD)RegOpenKeyExA(hRoot, pszKey, 0, KEY_READ, phKey);
  if (dwResult != ERROR_SUCCESS) {
    if (bLog) g_SetupLog.Printf(LOG_VRB, LOGCAT_REGISTRY, "Cannot open reg. key:%s", pszKey);
    return dwResult;
  }
  DWORD dwType = 0, cbValue = 0;
  dwResult = (DWORD)RegQueryValueExA(*phKey, pszValue, nullptr, &dwType, nullptr, &cbValue);
  if (dwResult != ERROR_SUCCESS) {
    if (bLog && bCodeInLog)
      g_SetupLog.Printf(LOG_VRB, LOGCAT_REGISTRY, "Cannot get reg. key:%s, error code:0x%08X", pszKey, dwResult);
    else if (bLog)
      g_SetupLog.Printf(LOG_VRB, LOGCAT_REGISTRY, "Cannot get reg. key:%s", pszKey);
    RegCloseKey(*phKey);
  }
  return dwResult;
}

}  // namespace

DWORD regGetDword(HKEY hRoot, const char *pszKey, const char *pszValue, DWORD *pdwValue, bool bLog) {
  HKEY hKey;
  DWORD dwResult = OpenExistingValue(hRoot, pszKey, pszValue, bLog, true, &hKey);
  if (dwResult != ERROR_SUCCESS) return dwResult;
  DWORD dwValue = 0, dwType = 0, cbValue = sizeof(dwValue);
  dwResult = (DWORD)RegQueryValueExA(hKey, pszValue, nullptr, &dwType, (BYTE *)&dwValue, &cbValue);
  RegCloseKey(hKey);
  if (dwResult != ERROR_SUCCESS) {
    if (bLog)
      g_SetupLog.Printf(LOG_MIN, LOGCAT_REGISTRY, "Cannot get reg. key:%s\\%s, error code:0x%08X", pszKey,
                        ValueNameForLog(pszValue), dwResult);
    return dwResult;
  }
  *pdwValue = dwValue;
  if (bLog)
    g_SetupLog.Printf(LOG_VRB, LOGCAT_REGISTRY, "Get registry: %s\\%s=%d", pszKey, ValueNameForLog(pszValue),
                      (int)dwValue);
  return ERROR_SUCCESS;
}

DWORD regGetString(HKEY hRoot, const char *pszKey, const char *pszValue, char *pszBuffer, DWORD nSize, bool bLog) {
  HKEY hKey;
  DWORD dwResult = OpenExistingValue(hRoot, pszKey, pszValue, bLog, false, &hKey);
  if (dwResult != ERROR_SUCCESS) return dwResult;
  memset(pszBuffer, 0, nSize);
  DWORD dwType = 0, cbValue = nSize;
  dwResult = (DWORD)RegQueryValueExA(hKey, pszValue, nullptr, &dwType, (BYTE *)pszBuffer, &cbValue);
  RegCloseKey(hKey);
  if (dwResult != ERROR_SUCCESS) {
    if (bLog) g_SetupLog.Printf(LOG_MIN, LOGCAT_REGISTRY, "Cannot get reg. key:%s", pszKey);
    return dwResult;
  }
  if (bLog) {
    std::string strText(pszBuffer, strnlen(pszBuffer, nSize));
    g_SetupLog.Printf(LOG_VRB, LOGCAT_REGISTRY, "Get registry: %s\\%s=%s", pszKey, ValueNameForLog(pszValue),
                      strText.c_str());
  }
  return ERROR_SUCCESS;
}

bool filExists(const char *pszPath) {
  if (GetFileAttributesA(pszPath) != INVALID_FILE_ATTRIBUTES) return true;
  return GetLastError() == ERROR_ACCESS_DENIED;
}

bool sysGetUserAndDomain(char *pszUser, DWORD nUserSize, char *pszDomain, DWORD nDomainSize) {
  DWORD nUser = nUserSize;
  if (!GetUserNameA(pszUser, &nUser)) return false;

  // On Windows 9x there is no process token; the user name stays.
  HANDLE hToken;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hToken)) return true;
  DWORD cbInfo = 0;
  GetTokenInformation(hToken, TokenUser, nullptr, 0, &cbInfo);
  if (cbInfo) {
    std::vector<BYTE> vInfo(cbInfo);
    if (GetTokenInformation(hToken, TokenUser, vInfo.data(), cbInfo, &cbInfo)) {
      const TOKEN_USER *pUser = (const TOKEN_USER *)vInfo.data();
      std::vector<char> vName(nUserSize), vDomain(nDomainSize);
      DWORD nName = nUserSize, nDom = nDomainSize;
      SID_NAME_USE eUse;
      if (LookupAccountSidA(nullptr, pUser->User.Sid, vName.data(), &nName, vDomain.data(), &nDom, &eUse)) {
        CopyTextCut(pszUser, nUserSize, vName.data());
        CopyTextCut(pszDomain, nDomainSize, vDomain.data());
      }
    }
  }
  CloseHandle(hToken);
  return true;
}

DWORD secEnablePrivilege(const char *pszPrivilege) {
  HANDLE hToken;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &hToken))
    return GetLastError();
  TOKEN_PRIVILEGES tp;
  tp.PrivilegeCount = 1;
  tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  DWORD dwResult = ERROR_SUCCESS;
  if (!LookupPrivilegeValueA(nullptr, pszPrivilege, &tp.Privileges[0].Luid))
    dwResult = GetLastError();
  else if (!AdjustTokenPrivileges(hToken, FALSE, &tp, 0, nullptr, nullptr))
    dwResult = GetLastError();
  CloseHandle(hToken);
  return dwResult;
}

DWORD sysLogEnvironment() {
  srand(GetTickCount());

  const OSVERSIONINFOA &os = g_Setup.m_OsVersion;
  char szLine[512];
  std::string strLine = "Operating system: ";
  if (os.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
    if (os.dwMinorVersion == 0) strLine += "Windows95";
    else if (os.dwMinorVersion == 10) strLine += "Windows98";
    else if (os.dwMinorVersion == 90) strLine += "WindowsMe";
    wsprintfA(szLine, " ver %d.%d, build %d", (int)os.dwMajorVersion, (int)os.dwMinorVersion, (int)os.dwBuildNumber);
    strLine += szLine;
  } else if (os.dwPlatformId == VER_PLATFORM_WIN32_NT) {
    if (os.dwMajorVersion == 4) strLine += "WindowsNT";
    else if (os.dwMajorVersion == 5 && os.dwMinorVersion == 0) strLine += "Windows2000";
    else if (os.dwMajorVersion == 5 && os.dwMinorVersion == 1) strLine += "WindowsXP";
    wsprintfA(szLine, " ver %d.%d, build %d, sp %d.%d", (int)os.dwMajorVersion, (int)os.dwMinorVersion,
              (int)os.dwBuildNumber, (int)HIBYTE(g_Setup.m_dwServicePack), (int)LOBYTE(g_Setup.m_dwServicePack));
    strLine += szLine;
  }
  if (os.szCSDVersion[0]) {
    strLine += " [";
    strLine.append(os.szCSDVersion, strnlen(os.szCSDVersion, sizeof(os.szCSDVersion)));
    strLine += "]";
  }
  if (g_Setup.CheckOs(OS_SERVER)) strLine += " SERVER";
  g_SetupLog.Add(LOG_NRM, LOGCAT_SYSTEM, strLine.c_str());

  g_SetupLog.Printf(LOG_VRB, LOGCAT_SYSTEM, "Computer WinName: %s", g_Setup.m_strComputerName.c_str());

  // Loading other users' registry hives needs these for the whole run; failures do not matter.
  secEnablePrivilege("SeRestorePrivilege");
  secEnablePrivilege("SeBackupPrivilege");

  char szUser[256] = "", szDomain[256] = "";
  sysGetUserAndDomain(szUser, sizeof(szUser), szDomain, sizeof(szDomain));
  if (szDomain[0] && lstrcmpiA(szDomain, "NT AUTHORITY") != 0)
    g_SetupLog.Printf(LOG_MIN, LOGCAT_SYSTEM, "Windows Net User: %s\\%s", szDomain, szUser);
  else
    g_SetupLog.Printf(LOG_MIN, LOGCAT_SYSTEM, "Windows Net User: %s", szUser);

  CoInitialize(nullptr);
  return 0;
}

DWORD sysUninitCom() {
  CoUninitialize();
  return 0;
}
