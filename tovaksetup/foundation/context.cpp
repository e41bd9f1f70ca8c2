// The setup context classes SG, SGW32 and SGW32P.  Path macros and message variables are in
// pathmacros.cpp.
#include "context.h"

#include <string.h>

#include <vector>

#include "results.h"
#include "setuplog.h"
#include "filutil.h"
#include "regutil.h"
#include "sysenv.h"
#include "textutil.h"

namespace {

const char kProductKeyBase[] = "Software\\Brenn Software\\Tovak\\";
const char kProductVersionKey[] = "4.0";
const char kDefaultProgramFolder[] = "Brenn Software\\Tovak4";
const char kInstalledCheckFile[] = "wupTovak.exe";

char s_szOperationName[100];

// A text cut to what a fixed buffer of nSize bytes would hold with its terminator.
void CutToBuffer(std::string &str, size_t nSize) {
  // A text of exactly nSize characters is cut too, because the terminator needs the last byte:
  // with nSize 260, 260 characters become 259. nSize must be at least 1, since 0 would wrap to a
  // huge length.
  if (str.size() >= nSize) str.resize(nSize - 1);
}

}  // namespace

const char *GetOperationName(int nOperation) {
  switch (nOperation) {
  case INST_OP_UNKNOWN: return "INST_OP_UNKNOWN";
  case INST_OP_INSTALL: return "INST_OP_INSTALL";
  case INST_OP_UNINSTALL: return "INST_OP_UNINSTALL";
  case INST_OP_UPDATE: return "INST_OP_UPDATE";
  case INST_OP_REPAIR: return "INST_OP_REPAIR";
  case INST_OP_CHANGE: return "INST_OP_CHANGE";
  case INST_OP_UPDATE_GET_PACKAGES: return "INST_OP_UPDATE_GET_PACKAGES";
  case INST_OP_UPDATE_INSTALL_PACKAGES: return "INST_OP_UPDATE_INSTALL_PACKAGES";
  case INST_OP_CHECK_UPDATE: return "INST_OP_CHECK_UPDATE";
  case INST_OP_PROXYDLG: return "INST_OP_PROXYDLG";
  default: break;
  }
  // Operations without a case above are logged by number, so INST_OP_VERSION reads "INST_OP_[1]".
  wsprintfA(s_szOperationName, "INST_OP_[%d]", nOperation);
  return s_szOperationName;
}

const char *GetDldSrcName(int nDldSrc) {
  switch (nDldSrc) {
  case DLDSRC_NONE: return "none";
  case DLDSRC_SFX: return "sfx";
  case DLDSRC_INET: return "inet";
  default: return "???";
  }
}

// ---- SG ----

SG::SG()
    : m_nUiMode(UI_WIZARD),
      m_MaintenanceOps(INST_OP_COUNT, false),
      m_bAlreadyInstalled(false),
      m_bCancelRequested(false),
      m_bConfirmQuit(true),
      m_bNoLog(false),
      m_nLogVerbosity(LOG_VRB),
      m_nOldSetupVersion(-1),
      m_dwStatus(0),
      m_bSuccess(true),
      m_bSomethingDone(false),
      m_wLanguage(1033),
      m_nSpeed(33),
      m_bOverwrite(false),
      m_nLastCheckTime(0),
      m_nOperation(INST_OP_UNKNOWN),
      m_nDldSrc(DLDSRC_NONE) {
  char szGuid[GUID_STRING_SIZE];
  CreateGuidString(szGuid);
  m_strGuid = szGuid;
  // The list starts with all bits clear, so an operation is offered only once its bit is set;
  // repair is not among these defaults.
  m_MaintenanceOps.SetBit(INST_OP_UNINSTALL, true);
  m_MaintenanceOps.SetBit(INST_OP_CHANGE, true);
  m_MaintenanceOps.SetBit(INST_OP_UPDATE, true);
}

SG::~SG() {}

void SG::NormalizeLanguage() { m_wLanguage = 1033; }

// Relies on InitRegistryKey having read the version for the current key. A stored version of 0
// counts as installed; only a negative value means there is none.
void SG::CheckIfInstalled() { m_bAlreadyInstalled = m_nOldSetupVersion >= 0; }

// An earlier error wins: a non-zero dwResult is returned as it is and m_bSuccess is left alone.
// The reference returned is the caller's own variable.
DWORD &SG::MarkCancelled(DWORD &dwResult) {
  if (dwResult == 0) {
    dwResult = RES_USER_CANCEL;
    m_bSuccess = false;
  }
  return dwResult;
}

std::string SG::GetRebootMarkerPath(std::string &strOut) {
  // Each OEM id gets its own marker: "abc" gives "rebootabc.txt", no id gives "reboot.txt".
  std::string strName = "reboot" + m_strOemId + ".txt";
  CutToBuffer(strName, MAX_PATH);
  return ExpandPath(strOut, "%SETUPPATH%", strName.c_str());
}

// Only the id changes here. m_strProductKey and m_nOldSetupVersion still describe the previous id
// until InitRegistryKey is called again. pszOemId must not be null.
bool SG::SetOemId(const char *pszOemId) {
  if (!IsSafeOemId(pszOemId)) return false;
  m_strOemId = pszOemId;
  return true;
}

// ---- SGW32 ----

SGW32::SGW32()
    : m_dwServicePack(0),
      m_bAskForReboot(true),
      m_bRebootAllowed(true),
      m_bRebootNeeded(false),
      m_nRebootTimeout(0),
      m_bScheduleBootScan(false),
      m_nBannerBitmap{24002, 24003},
      m_hInstance(nullptr) {
  m_nSpeed = 33;

  // The user's language, by its primary language.
  switch (GetUserDefaultLangID() & 0x3FF) {
  // The mask above keeps the primary language and drops the regional part: 0x0C07 (German,
  // Austria) becomes 7 and selects 1031.
  case 5: case 27: m_wLanguage = 1029; break;   // Czech, Slovak
  case 7: m_wLanguage = 1031; break;
  case 10: m_wLanguage = 1034; break;
  case 12: m_wLanguage = 1036; break;
  case 14: m_wLanguage = 1038; break;
  case 16: m_wLanguage = 1040; break;
  case 17: m_wLanguage = 1041; break;
  case 19: m_wLanguage = 1043; break;
  case 21: m_wLanguage = 1045; break;
  case 22: m_wLanguage = 1046; break;
  default: m_wLanguage = 1033; break;
  }

  // The source folder: the running program's folder.
  char szModule[MAX_PATH + 1] = "";
  DWORD nLen = GetModuleFileNameA(nullptr, szModule, MAX_PATH);
  // A path that is too long may come back cut and without a terminator. The buffer has one byte
  // more than the call is told of, so the terminator written next fits even at MAX_PATH. On
  // failure the length is 0 and the path is empty.
  if (nLen > MAX_PATH) nLen = MAX_PATH;
  szModule[nLen] = '\0';
  // The last backslash is searched from the front because a double-byte character can have 0x5C as
  // its second byte, which must not count as a separator. Testing p[1] stops a lone lead byte at
  // the end from carrying the scan past the terminator.
  const char *pLast = nullptr;
  for (const char *p = szModule; *p; ++p) {
    if (*p == '\\') pLast = p;
    else if (IsDBCSLeadByte((BYTE)*p) && p[1]) ++p;
  }
  // The separator is left out: "C:\Setup\run.exe" gives "C:\Setup".
  m_strSourcePath.assign(szModule, pLast ? (size_t)(pLast - szModule) : strlen(szModule));

  memset(&m_OsVersion, 0, sizeof(m_OsVersion));
  // GetVersionExA needs the structure size set first. This has to precede the CheckOs call further
  // down, which reads m_OsVersion; if the version query fails, the zeroed structure matches no
  // system and CheckOs returns false.
  m_OsVersion.dwOSVersionInfoSize = sizeof(m_OsVersion);
  GetVersionExA(&m_OsVersion);

  HKEY hKey;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Windows", 0, KEY_READ, &hKey) ==
      ERROR_SUCCESS) {
    DWORD dwValue = 0, dwType = 0, cbValue = sizeof(dwValue);
    if (RegQueryValueExA(hKey, "CSDVersion", nullptr, &dwType, (BYTE *)&dwValue, &cbValue) == ERROR_SUCCESS &&
        cbValue == sizeof(dwValue))
      m_dwServicePack = dwValue;
    RegCloseKey(hKey);
  }

  std::vector<char> vName(32767, '\0');
  DWORD nName = (DWORD)vName.size();
  if (GetComputerNameA(vName.data(), &nName)) m_strComputerName = vName.data();

  SGW32::ExpandPath(m_strProgramPath, "%PRGFILES%", kDefaultProgramFolder);

  const char *pszVersionKey = CheckOs(OS_WINNT) ? "Software\\Microsoft\\Windows NT\\CurrentVersion"
                                                : "Software\\Microsoft\\Windows\\CurrentVersion";
  // Each is read into a cleared buffer of 32768 bytes (with room for a terminator behind it), so
  // a missing value reads empty.
  std::vector<char> vText(32769, '\0');
  regGetString(HKEY_LOCAL_MACHINE, pszVersionKey, "RegisteredOwner", vText.data(), 32768, false);
  m_strRegisteredOwner = vText.data();
  memset(vText.data(), 0, vText.size());
  regGetString(HKEY_LOCAL_MACHINE, pszVersionKey, "RegisteredOrganization", vText.data(), 32768, false);
  m_strRegisteredOrganization = vText.data();

  char szUser[256] = "", szDomain[256] = "";
  sysGetUserAndDomain(szUser, sizeof(szUser), szDomain, sizeof(szDomain));
  // The account takes the form "OFFICE\anna", but the built-in NT AUTHORITY domain is dropped, so
  // its SYSTEM account is stored as plain "SYSTEM".
  if (szDomain[0] && lstrcmpiA(szDomain, "NT AUTHORITY") != 0)
    m_strSvcAccount = std::string(szDomain) + "\\" + szUser;
  else
    m_strSvcAccount = szUser;

  // The OEM id is still empty here, so this reads the plain product's key. Naming the class makes
  // it plain that no override in a derived class runs during construction.
  SGW32::InitRegistryKey();
}

SGW32::~SGW32() {}

void SGW32::InitRegistryKey() {
  // With the id "abc" the key becomes "Software\Brenn Software\Tovak\abc\4.0"; without an id that
  // level is missing.
  m_strProductKey = kProductKeyBase;
  if (!m_strOemId.empty()) m_strProductKey += m_strOemId + "\\";
  m_strProductKey += kProductVersionKey;
  CutToBuffer(m_strProductKey, 520);

  // Each call reads afresh: a value of the plain product must not stay for an OEM key.
  m_nOldSetupVersion = -1;
  DWORD dwVersion;
  if (regGetDword(HKEY_LOCAL_MACHINE, m_strProductKey.c_str(), "SetupVersion", &dwVersion, false) == ERROR_SUCCESS)
    m_nOldSetupVersion = (int)dwVersion;
  g_SetupLog.Printf(LOG_MIN, LOGCAT_GENERAL, "Old version: %lx (%ld)", (LONG)m_nOldSetupVersion, (LONG)m_nOldSetupVersion);
}

int SGW32::GetString(UINT nId, char *pszBuffer, int nSize, WORD wLanguage) {
  if (wLanguage == 0) wLanguage = m_wLanguage;
  return LoadStringLang(m_hInstance, nId, pszBuffer, nSize, wLanguage);
}

// The configuration readers and writers of the registry key, setup.ini, tovak4.ini and
// admin.ini are in config.cpp.

DWORD SGW32::SaveSettings() {
  // The registry is written first, and setup.ini only if that succeeded. The first error is
  // returned, and registry values already written are not rolled back.
  DWORD dwResult = WriteProductRegistry();
  if (dwResult == ERROR_SUCCESS) dwResult = WriteSetupIni();
  return dwResult;
}

bool SGW32::CheckOs(DWORD dwMask) {
  DWORD dwBits = 0;
  if (m_OsVersion.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
    if (m_OsVersion.dwMajorVersion == 4) dwBits |= OS_WIN9X;
    if (m_OsVersion.dwMinorVersion == 0) dwBits |= OS_WIN95;
    else if (m_OsVersion.dwMinorVersion < 90) dwBits |= OS_WIN98;
    else dwBits |= OS_WINME;
  } else if (m_OsVersion.dwPlatformId == VER_PLATFORM_WIN32_NT) {
    if (m_OsVersion.dwMajorVersion == 4) dwBits |= OS_WINNT | OS_WINNT4;
    else if (m_OsVersion.dwMinorVersion == 0) dwBits |= OS_WINNT | OS_WIN2000;
    else dwBits |= OS_WINNT | OS_WINXP;
    // The edition and the 32-bit emulation are looked up only when asked for: the platform
    // tests are made for every file an installation writes.
    if (!(dwMask & (OS_SERVER | OS_WOW64))) return (dwMask & dwBits) != 0;

    HKEY hKey;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\ProductOptions", 0, KEY_READ,
                      &hKey) == ERROR_SUCCESS) {
      char szType[MAX_PATH] = "";
      DWORD cbType = sizeof(szType) - 1, dwType = 0;
      if (RegQueryValueExA(hKey, "ProductType", nullptr, &dwType, (BYTE *)szType, &cbType) == ERROR_SUCCESS &&
          (lstrcmpiA(szType, "ServerNT") == 0 || lstrcmpiA(szType, "LanmanNT") == 0))
        dwBits |= OS_SERVER;
      RegCloseKey(hKey);
    }

    typedef BOOL(WINAPI * IsWow64ProcessFn)(HANDLE, PBOOL);
    HMODULE hKernel = LoadLibraryA("Kernel32.dll");
    if (hKernel) {
      IsWow64ProcessFn pIsWow64 = (IsWow64ProcessFn)(void *)GetProcAddress(hKernel, "IsWow64Process");
      BOOL bWow64 = FALSE;
      if (pIsWow64 && pIsWow64(GetCurrentProcess(), &bWow64) && bWow64) dwBits |= OS_WOW64;
      FreeLibrary(hKernel);
    }
  }
  return (dwMask & dwBits) != 0;
}

bool SGW32::CheckIEVersion(UINT nMajor, UINT nMinor) {
  char szVersion[MAX_PATH + 1] = "";
  if (regGetString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Internet Explorer", "Version", szVersion, MAX_PATH,
                   true) != ERROR_SUCCESS)
    return false;
  const char *pFirstDot = strchr(szVersion, '.');
  // Two dots are required, so "6.0.2900" is accepted and a bare "6.0" is not.
  if (!pFirstDot || !strchr(pFirstDot + 1, '.')) return false;
  UINT nHave[2] = {0, 0};
  const char *apStart[2] = {szVersion, pFirstDot + 1};
  // Both parts are compared as numbers, not as text: "5.01.2600" yields 5 and 1 and fails a test
  // for 5.50, while "6.0.2900" passes it on the major version alone.
  for (int i = 0; i < 2; ++i)
    for (const char *p = apStart[i]; *p >= '0' && *p <= '9'; ++p) nHave[i] = nHave[i] * 10 + (UINT)(*p - '0');
  return nHave[0] > nMajor || (nHave[0] == nMajor && nHave[1] >= nMinor);
}

bool SGW32::HasAdminIni() {
  std::string strPath;
  ExpandPath(strPath, "%ADMINSRCPATH%", "admin.ini");
  return filExists(strPath.c_str());
}

void SGW32::SetOperation(int nOperation) {
  g_SetupLog.Printf(LOG_VRB, LOGCAT_GENERAL, "Operation set to %s", GetOperationName(nOperation));
  m_nOperation = nOperation;
}

void SGW32::SetDldSrc(int nDldSrc) {
  g_SetupLog.Printf(LOG_VRB, LOGCAT_GENERAL, "DldSrc set to %s", GetDldSrcName(nDldSrc));
  m_nDldSrc = nDldSrc;
}

// ---- SGW32P ----

SGW32P::SGW32P() {}

SGW32P::~SGW32P() {}

// Narrows the language to those handled here: 1051 (Slovak) shares 1029 (Czech), and an id not
// listed, such as 2057, falls back to 1033.
void SGW32P::NormalizeLanguage() {
  switch (m_wLanguage) {
  case 1029: case 1051: m_wLanguage = 1029; break;
  case 1031: case 1034: case 1038: case 1040: case 1041: case 1043: case 1045: case 1046: break;
  default: m_wLanguage = 1033; break;
  }
}

// Installed means three things together: a SetupVersion, a program folder in the registry, and the
// check file in that folder. InitRegistryKey must have run for the current OEM id, as it supplies
// both the version and the key. A failed test clears only m_bAlreadyInstalled; m_nOldSetupVersion
// keeps the version found.
void SGW32P::CheckIfInstalled() {
  SG::CheckIfInstalled();
  if (m_bAlreadyInstalled) {
    char szFolder[MAX_PATH + 1] = "";
    if (regGetString(HKEY_LOCAL_MACHINE, m_strProductKey.c_str(), "Tovak4ProgramFolder", szFolder, MAX_PATH,
                     false) != ERROR_SUCCESS)
      szFolder[0] = '\0';
    // A folder value that cannot be read and one that is empty are treated alike, as not
    // installed.
    if (szFolder[0]) {
      std::string strCheck = JoinPath(szFolder, kInstalledCheckFile);
      m_bAlreadyInstalled = filExists(strCheck.c_str());
      if (!m_bAlreadyInstalled)
        g_SetupLog.Printf(LOG_VRB, LOGCAT_GENERAL, "Install check: '%s' does NOT exist", strCheck.c_str());
    } else {
      m_bAlreadyInstalled = false;
      g_SetupLog.Printf(LOG_VRB, LOGCAT_GENERAL, "Install check: Program folder does NOT exist in registry");
    }
  } else {
    g_SetupLog.Printf(LOG_VRB, LOGCAT_GENERAL, "Install check: SetupVersion does NOT exist");
  }
  g_SetupLog.Printf(LOG_NRM, LOGCAT_GENERAL, "SGW32P::CheckIfInstalled set m_bAlreadyInstalled to %d",
               m_bAlreadyInstalled ? 1 : 0);
}

DWORD SGW32P::SaveSettings() { return SGW32::SaveSettings(); }
