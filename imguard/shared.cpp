// The shared data in its named mapping, and the check of the places against the registry.
#include "shared.h"
#include "log.h"

#include <string.h>

#include <initializer_list>

namespace {

const char kSharedDataName[] = "qtx.imguard.shared_data";
// The product's registry keys: "Software\Brenn Software\Tovak\4.0", and one per OEM edition,
// "Software\Brenn Software\Tovak\<OEM id>\4.0".
const char kProductRoot[] = "Software\\Brenn Software\\Tovak";
const char kProductVersion[] = "4.0";

// A view of the mapping: the clients' read-only one, and the resident module's writable one
// (kept apart, so that a reader on another thread never sees its view go).
struct SharedView {
  HANDLE hMapping = nullptr;
  SharedProviderData *pData = nullptr;

  bool Map(HANDLE h, DWORD dwAccess) {
    if (!h) return false;
    pData = static_cast<SharedProviderData *>(MapViewOfFile(h, dwAccess, 0, 0, sizeof(SharedProviderData)));
    if (!pData) {
      CloseHandle(h);
      return false;
    }
    hMapping = h;
    return true;
  }
  void Release() {
    if (pData) UnmapViewOfFile(pData);
    if (hMapping) CloseHandle(hMapping);
    pData = nullptr;
    hMapping = nullptr;
  }
};
SharedView g_read, g_write;
bool g_bUntrustedLogged = false;

// A descriptor that lets the calling account change the mapping and everyone read it.
class OwnerWritesOthersRead {
public:
  bool Build() {
    HANDLE hToken = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hToken)) return false;
    DWORD cb = 0;
    BOOL bOk = GetTokenInformation(hToken, TokenUser, m_user, sizeof m_user, &cb);
    CloseHandle(hToken);
    if (!bOk) return false;
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &m_pEveryone)) return false;
    PACL pAcl = reinterpret_cast<PACL>(m_acl);
    PSID pUser = reinterpret_cast<TOKEN_USER *>(m_user)->User.Sid;
    return InitializeAcl(pAcl, sizeof m_acl, ACL_REVISION) &&
           AddAccessAllowedAce(pAcl, ACL_REVISION, FILE_MAP_ALL_ACCESS, pUser) &&
           AddAccessAllowedAce(pAcl, ACL_REVISION, FILE_MAP_READ, m_pEveryone) &&
           InitializeSecurityDescriptor(&m_sd, SECURITY_DESCRIPTOR_REVISION) &&
           SetSecurityDescriptorDacl(&m_sd, TRUE, pAcl, FALSE);
  }
  ~OwnerWritesOthersRead() {
    if (m_pEveryone) FreeSid(m_pEveryone);
  }
  SECURITY_DESCRIPTOR *Descriptor() { return &m_sd; }

private:
  BYTE m_user[256];
  BYTE m_acl[256];
  PSID m_pEveryone = nullptr;
  SECURITY_DESCRIPTOR m_sd;
};

// Ends a folder with a backslash, as the shared product folder is kept.
void WithBackslash(const char *pszFolder, char *pszOut, size_t cchOut) {
  lstrcpynA(pszOut, pszFolder, int(cchOut));
  size_t n = strlen(pszOut);
  if (n > 0 && pszOut[n - 1] != '\\' && n + 1 < cchOut) {
    pszOut[n] = '\\';
    pszOut[n + 1] = 0;
  }
}

bool ProgramFolderOfKey(HKEY hRoot, const char *pszKey, char *pszOut, size_t cchOut) {
  HKEY hKey;
  if (RegOpenKeyExA(hRoot, pszKey, 0, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS) return false;
  bool bFound = false;
  for (const char *pszValue : {"Tovak4ProgramFolder", "Tovak4ProgramPath"}) {
    char sz[MAX_PATH] = "";
    DWORD dwType = 0, cb = sizeof sz - 1;
    if (RegQueryValueExA(hKey, pszValue, nullptr, &dwType, reinterpret_cast<BYTE *>(sz), &cb) == ERROR_SUCCESS &&
        dwType == REG_SZ && cb > 1) {
      sz[cb < sizeof sz ? cb : sizeof sz - 1] = 0;
      WithBackslash(sz, pszOut, cchOut);
      bFound = true;
      break;
    }
  }
  RegCloseKey(hKey);
  return bFound;
}

// Is the folder the program folder of the product, or of one of its OEM editions?
bool IsProductFolder(const char *pszFolder) {
  char szKey[MAX_PATH], szProgram[MAX_PATH];
  wsprintfA(szKey, "%s\\%s", kProductRoot, kProductVersion);
  if (ProgramFolderOfKey(HKEY_LOCAL_MACHINE, szKey, szProgram, sizeof szProgram) && lstrcmpiA(szProgram, pszFolder) == 0)
    return true;
  HKEY hRoot;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductRoot, 0, KEY_ENUMERATE_SUB_KEYS, &hRoot) != ERROR_SUCCESS) return false;
  bool bFound = false;
  char szOem[MAX_PATH];
  for (DWORD i = 0; !bFound; ++i) {
    DWORD cch = sizeof szOem;
    if (RegEnumKeyExA(hRoot, i, szOem, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    if (lstrcmpiA(szOem, kProductVersion) == 0 || strlen(szOem) + sizeof kProductVersion + 1 > sizeof szKey) continue;
    wsprintfA(szKey, "%s\\%s", szOem, kProductVersion);
    bFound = ProgramFolderOfKey(hRoot, szKey, szProgram, sizeof szProgram) && lstrcmpiA(szProgram, pszFolder) == 0;
  }
  RegCloseKey(hRoot);
  return bFound;
}

// Does the path name a file inside the folder (which ends with a backslash)?
bool LiesInside(const char *pszPath, const char *pszFolder) {
  char szFull[MAX_PATH];
  char *pszFilePart = nullptr;
  DWORD n = GetFullPathNameA(pszPath, sizeof szFull, szFull, &pszFilePart);
  if (n == 0 || n >= sizeof szFull) return false;
  size_t nFolder = strlen(pszFolder);
  return strlen(szFull) > nFolder && CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, szFull, int(nFolder),
                                                    pszFolder, int(nFolder)) == CSTR_EQUAL;
}

}  // namespace

bool UseGlobalNames() {
  OSVERSIONINFOA vi;
  vi.dwOSVersionInfoSize = sizeof vi;
  return GetVersionExA(&vi) && vi.dwMajorVersion > 4;
}

void ObjectName(const char *pszName, char *pszOut) {
  wsprintfA(pszOut, "%s%s", UseGlobalNames() ? "Global\\" : "", pszName);
}

const SharedProviderData *SharedData() {
  if (g_write.pData) return g_write.pData;
  if (g_read.pData) return g_read.pData;
  char szName[MAX_PATH];
  ObjectName(kSharedDataName, szName);
  g_read.Map(OpenFileMappingA(FILE_MAP_READ, FALSE, szName), FILE_MAP_READ);
  return g_read.pData;
}

SharedProviderData *WritableSharedData(DWORD *pdwError) {
  if (g_write.pData) return g_write.pData;
  OwnerWritesOthersRead security;
  if (!security.Build()) {
    *pdwError = GetLastError();
    return nullptr;
  }
  SECURITY_ATTRIBUTES sa = {sizeof sa, security.Descriptor(), FALSE};
  char szName[MAX_PATH];
  ObjectName(kSharedDataName, szName);
  HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, &sa, PAGE_READWRITE, 0, sizeof(SharedProviderData), szName);
  bool bExisted = h && GetLastError() == ERROR_ALREADY_EXISTS;
  if (!g_write.Map(h, FILE_MAP_WRITE)) {
    *pdwError = GetLastError();
    return nullptr;
  }
  if (bExisted) {
    // Kept by the views of clients since a resident module before this one: its hook and its
    // kinds went with it.
    g_write.pData->dwHook = 0;
    memset(g_write.pData->bActive, 0, sizeof g_write.pData->bActive);
    memset(g_write.pData->bPaused, 0, sizeof g_write.pData->bPaused);
  }
  return g_write.pData;
}

void ReleaseSharedData() {
  g_read.Release();
  g_write.Release();
}

bool KindEnabled(int nKind) {
  const SharedProviderData *p = SharedData();
  return p && (nKind == 1 || nKind == 2) && p->bActive[nKind - 1] && !p->bPaused[nKind - 1];
}

void LogPath(char *pszOut, size_t cchOut) {
  const SharedProviderData *p = SharedData();
  pszOut[0] = 0;
  if (p && memchr(p->szLogPath, 0, sizeof p->szLogPath)) lstrcpynA(pszOut, p->szLogPath, int(cchOut));
}

bool TrustedPlaces(Places *pOut) {
  const SharedProviderData *p = SharedData();
  bool bOk = p && memchr(p->szCheckerPath, 0, sizeof p->szCheckerPath) &&
             memchr(p->szProductFolder, 0, sizeof p->szProductFolder);
  if (bOk) {
    lstrcpynA(pOut->szCheckerPath, p->szCheckerPath, sizeof pOut->szCheckerPath);
    lstrcpynA(pOut->szProductFolder, p->szProductFolder, sizeof pOut->szProductFolder);
    bOk = IsProductFolder(pOut->szProductFolder) && LiesInside(pOut->szCheckerPath, pOut->szProductFolder);
  }
  if (!bOk && p && !g_bUntrustedLogged) {
    g_bUntrustedLogged = true;
    WriteLogLine("TrustedPlaces: the product folder or the checker is not the installed product's");
  }
  return bOk;
}
