#include "sysenv.h"

#include <objbase.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "context.h"
#include "helperenv.h"
#include "rebootops.h"
#include "secutil.h"
#include "setuplog.h"
#include "svcutil.h"
#include "tempstorage.h"
#include "textutil.h"

// The name from GetUserNameA is a fallback: it is replaced, and the domain filled, only when the
// token's SID resolves to an account. Callers should preset pszDomain, since a true result does
// not mean it was written.
bool sysGetUserAndDomain(char *pszUser, DWORD nUserSize, char *pszDomain, DWORD nDomainSize) {
  DWORD nUser = nUserSize;
  if (!GetUserNameA(pszUser, &nUser)) return false;

  // On Windows 9x there is no process token; the user name stays.
  HANDLE hToken;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hToken)) return true;
  DWORD cbInfo = 0;
  // With no buffer this call fails by design and just reports the size needed; cbInfo staying 0
  // skips the lookup.
  GetTokenInformation(hToken, TokenUser, nullptr, 0, &cbInfo);
  if (cbInfo) {
    std::vector<BYTE> vInfo(cbInfo);
    if (GetTokenInformation(hToken, TokenUser, vInfo.data(), cbInfo, &cbInfo)) {
      const TOKEN_USER *pUser = (const TOKEN_USER *)vInfo.data();
      // The lookup writes to scratch buffers, so a failure, such as a name too long for them,
      // leaves the caller's texts intact.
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

namespace {

void SetupLogLine(void *, int nLevel, int nCategory, const char *pszText) { g_SetupLog.Add(nLevel, nCategory, pszText); }

bool SetupCheckOs(void *, DWORD dwMask) { return g_Setup.CheckOs(dwMask); }

int SetupFolderAccess(void *, const char *pszFolder) {
  FolderZones zones;
  g_Setup.ExpandPath(zones.strData, "%RWPATH%");
  g_Setup.ExpandPath(zones.strSetup, "%SETUPPATH%");
  g_Setup.ExpandPath(zones.strAdmin, "%ADMINPATH%");
  // A temp folder made by this run goes in as strRun; one that was handed over is listed among the
  // named folders instead, if not empty.
  bool bMadeRunFolder = RunFolderMadeByThisRun();
  if (bMadeRunFolder) zones.strRun = g_Setup.m_strTempPath;
  zones.named.push_back(g_Setup.m_strProgramPath);
  if (!bMadeRunFolder && !g_Setup.m_strTempPath.empty()) zones.named.push_back(g_Setup.m_strTempPath);
  return ZoneFolderAccess(pszFolder, zones);
}

DWORD SetupRenameOnReboot(void *, const char *pszSource, const char *pszTarget, bool bRestartAllowed,
                          bool bAlwaysAtRestart, bool bClearAttributes) {
  return filRenameOnReboot(pszSource, pszTarget, bRestartAllowed, bAlwaysAtRestart, bClearAttributes);
}

bool SetupIsPendingOnReboot(void *, const char *pszPath) {
  return filIsPendingOnReboot(pszPath, PENDING_OWN_LISTS) || filIsPendingOnReboot(pszPath, PENDING_SYSTEM);
}

const HelperEnv kSetupHelpers = {nullptr, SetupLogLine, SetupCheckOs, SetupFolderAccess, SetupRenameOnReboot,
                                 SetupIsPendingOnReboot};

}  // namespace

void sysUseSetupHelpers() { SetHelperEnv(&kSetupHelpers); }

namespace {
// The helpers of the setup program log into the setup log from the start of the process.
const bool g_bSetupHelpers = (sysUseSetupHelpers(), true);
}  // namespace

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
    // Other versions get numbers without a name, so 5.2 logs just " ver 5.2, build ..." after the
    // label.
    if (os.dwMajorVersion == 4) strLine += "WindowsNT";
    else if (os.dwMajorVersion == 5 && os.dwMinorVersion == 0) strLine += "Windows2000";
    else if (os.dwMajorVersion == 5 && os.dwMinorVersion == 1) strLine += "WindowsXP";
    // The service pack packs major and minor into the low word: 0x0601 prints as "sp 6.1".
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
  // Built-in accounts under this domain, and users without a known domain, are logged by bare
  // name.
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

void sysRestartWindows() {
  char szMessage[512] = "";
  g_Setup.GetString(2818, szMessage, sizeof(szMessage));
  sysRestartWindowsWith(szMessage, DWORD(g_Setup.m_nRebootTimeout));
}
