// The exports that read or change the setup folder's state without running the setup program:
// paths, the pending-restart marker, the proxy settings, the group list, part versions, the
// start of an update summary, the last check time and the installation's GUID.
#include <mbstring.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "foundation/textutil.h"
#include "instlink.h"
#include "product.h"

namespace {

const char kCommon[] = "Common";
const char kGroups[] = "Groups";

// The proxy's host, user and password buffers of the callers.
const DWORD kProxyFieldSize = 256;
// Room for a stored password in its protected form: the data-protection blob in Base64.
const DWORD kStoredPasswordSize = 8192;
// "Group" and up to four digits with the terminator.
const int kGroupKeySize = 10;
const int kLastGroupNumber = 9999;

void WriteDecimal(const char *pszSection, const char *pszKey, int nValue, const char *pszIni) {
  char sz[16];
  wsprintfA(sz, "%d", nValue);
  WritePrivateProfileStringA(pszSection, pszKey, sz, pszIni);
}

void GroupKey(char *pszKey, int n) { _snprintf(pszKey, kGroupKeySize, "Group%d", n); }

void ReadGroup(const char *pszIni, int n, char *pszValue, DWORD cbValue) {
  char szKey[kGroupKeySize];
  GroupKey(szKey, n);
  GetPrivateProfileStringA(kGroups, szKey, "", pszValue, cbValue, pszIni);
}

void WriteGroup(const char *pszIni, int n, const char *pszValue) {
  char szKey[kGroupKeySize];
  GroupKey(szKey, n);
  WritePrivateProfileStringA(kGroups, szKey, pszValue, pszIni);
}

// Finds the group (without regard to case, lead bytes respected) in the gapless list: true
// with its number, or false with the number of the first empty key (0 when the list fills
// every number).
bool FindGroup(const char *pszIni, const char *pszGroup, int *pnKey) {
  char szValue[MAX_PATH];
  for (int n = 1; n <= kLastGroupNumber; ++n) {
    ReadGroup(pszIni, n, szValue, sizeof szValue);
    *pnKey = n;
    if (szValue[0] == '\0') return false;
    if (_mbsicmp((const unsigned char *)szValue, (const unsigned char *)pszGroup) == 0) return true;
  }
  *pnKey = 0;
  return false;
}

void AddGroup(const char *pszIni, const char *pszGroup) {
  int n;
  if (FindGroup(pszIni, pszGroup, &n) || n == 0) return;
  WriteGroup(pszIni, n, pszGroup);
  // The setup program leaves the keys of a longer list behind its terminator; the one right
  // behind the new entry would otherwise join the list again.
  char szNext[MAX_PATH];
  if (n < kLastGroupNumber) {
    ReadGroup(pszIni, n + 1, szNext, sizeof szNext);
    if (szNext[0] != '\0') WriteGroup(pszIni, n + 1, "");
  }
}

// Deletes the group's key and moves every later entry of the list one key down.
void RemoveGroup(const char *pszIni, const char *pszGroup) {
  int n;
  if (!FindGroup(pszIni, pszGroup, &n)) return;
  WriteGroup(pszIni, n, nullptr);
  char szValue[MAX_PATH];
  for (int m = n + 1; m <= kLastGroupNumber; ++m) {
    ReadGroup(pszIni, m, szValue, sizeof szValue);
    if (szValue[0] == '\0') break;
    WriteGroup(pszIni, m - 1, szValue);
    WriteGroup(pszIni, m, nullptr);
  }
}

void ClearText(char *psz) {
  if (psz) psz[0] = '\0';
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

int WINAPI instlinkGimmePathToInstlinkRzk(const char *pszOem, char *pszBuffer, int nSize) {
  if (pszBuffer && nSize > 0) pszBuffer[0] = '\0';
  char szPath[MAX_PATH];
  if (!LocateProduct(pszOem) || !SetupFolderPath(szPath, sizeof szPath, nullptr, "instlink.ovr"))
    return INSTLINK_PRODUCT_NOT_FOUND;
  if (pszBuffer && nSize > 0) CopyTextCut(pszBuffer, (DWORD)nSize, szPath);
  return INSTLINK_DONE;
}

int WINAPI instlinkIsRebootNeeded(const char *pszOem) {
  if (!LocateProduct(pszOem)) return 0;
  // The setup program's pending-restart marker "reboot<OEM id>.txt".
  std::string strName = std::string("reboot") + (pszOem ? pszOem : "") + ".txt";
  char szPath[MAX_PATH];
  if (!SetupFolderPath(szPath, sizeof szPath, nullptr, strName.c_str())) return 0;
  return GetFileAttributesA(szPath) != INVALID_FILE_ATTRIBUTES ? 1 : 0;
}

int WINAPI instlinkSetProxy(const char *pszOem, int nKind, const char *pszHost, int nPort, const char *pszUser,
                            const char *pszPassword) {
  char szIni[MAX_PATH];
  if (!LocateProduct(pszOem) || !SetupIniPath(szIni, sizeof szIni)) return INSTLINK_PRODUCT_NOT_FOUND;
  WriteDecimal(kCommon, "NetAcc", nKind, szIni);
  WritePrivateProfileStringA(kCommon, "NetIP", pszHost, szIni);
  WriteDecimal(kCommon, "NetPort", nPort, szIni);
  WritePrivateProfileStringA(kCommon, "NetUser", pszUser, szIni);
  if (pszPassword == nullptr || pszPassword[0] == '\0') {
    WritePrivateProfileStringA(kCommon, "NetPwd", pszPassword, szIni);
    return INSTLINK_DONE;
  }
  // The protected form, as the setup program writes it; room for the blob of any password.
  std::vector<char> stored(2 + Base64Size((DWORD)strlen(pszPassword) + kStoredPasswordSize), '\0');
  ProtectPassword(stored.data(), (DWORD)stored.size(), pszPassword);
  WritePrivateProfileStringA(kCommon, "NetPwd", stored.data(), szIni);
  return INSTLINK_DONE;
}

int WINAPI instlinkGetProxy(const char *pszOem, int *pnKind, char *pszHost, int *pnPort, char *pszUser,
                            char *pszPassword) {
  ClearText(pszHost);
  ClearText(pszUser);
  ClearText(pszPassword);
  char szIni[MAX_PATH];
  if (!LocateProduct(pszOem) || !SetupIniPath(szIni, sizeof szIni)) return INSTLINK_PRODUCT_NOT_FOUND;
  if (pnKind) *pnKind = (int)GetPrivateProfileIntA(kCommon, "NetAcc", -1, szIni);
  if (pszHost) GetPrivateProfileStringA(kCommon, "NetIP", "", pszHost, kProxyFieldSize, szIni);
  if (pnPort) *pnPort = (int)GetPrivateProfileIntA(kCommon, "NetPort", 0, szIni);
  if (pszUser) GetPrivateProfileStringA(kCommon, "NetUser", "", pszUser, kProxyFieldSize, szIni);
  if (pszPassword) {
    std::vector<char> stored(kStoredPasswordSize, '\0');
    GetPrivateProfileStringA(kCommon, "NetPwd", "", stored.data(), kStoredPasswordSize, szIni);
    // A password that does not fit or cannot be read back leaves the buffer empty.
    if (stored[0] != '\0' && DecodePassword(pszPassword, stored.data(), kProxyFieldSize) != 0)
      WipeSecret(pszPassword, kProxyFieldSize);
    WipeSecret(stored.data(), stored.size());
  }
  return INSTLINK_DONE;
}

int WINAPI instlinkUpdateSetupIni(const char *pszOem, int nOperation, const char *pszGroup) {
  char szIni[MAX_PATH];
  if (!LocateProduct(pszOem) || !SetupIniPath(szIni, sizeof szIni)) return INSTLINK_PRODUCT_NOT_FOUND;
  if (nOperation != 0 && nOperation != 1) return INSTLINK_DONE;
  if (pszGroup == nullptr) return INSTLINK_BAD_ARGUMENT;
  if (nOperation == 0) AddGroup(szIni, pszGroup);
  else RemoveGroup(szIni, pszGroup);
  return INSTLINK_DONE;
}

int WINAPI instlinkGetPartVersions(const char *pszOem, int nPart, int *pnLatest, int *pnInstalled) {
  char szIni[MAX_PATH];
  if (!LocateProduct(pszOem) || !SetupIniPath(szIni, sizeof szIni)) return INSTLINK_PRODUCT_NOT_FOUND;
  if (!InstlinkPartName(nPart)) return INSTLINK_BAD_ARGUMENT;
  int nInstalled = ReadPartVersion(szIni, "Parts", nPart);
  int nLatest = ReadPartVersion(szIni, "PartsLatest", nPart);
  if (pnLatest) *pnLatest = nLatest;
  if (pnInstalled) *pnInstalled = nInstalled;
  return INSTLINK_DONE;
}

int WINAPI instlinkStartStat(const char *pszOem) {
  char szIni[MAX_PATH];
  if (!LocateProduct(pszOem) || !SetupIniPath(szIni, sizeof szIni)) return INSTLINK_PRODUCT_NOT_FOUND;
  const char kSection[] = "UpdateSummary";
  WritePrivateProfileStringA(kSection, nullptr, nullptr, szIni);
  WriteDecimal(kSection, "UpdateStartTime", (int)GetTickCount(), szIni);
  WriteDecimal(kSection, "SetupOld", ReadPartVersion(szIni, "Parts", 3), szIni);
  WriteDecimal(kSection, "PrgOld", ReadPartVersion(szIni, "Parts", 0), szIni);
  WriteDecimal(kSection, "RZBOld", ReadPartVersion(szIni, "Parts", 1), szIni);
  return INSTLINK_DONE;
}

int WINAPI instlinkGetLastCheckTime(const char *pszOem, int *pnTime) {
  char szIni[MAX_PATH];
  if (!LocateProduct(pszOem) || !SetupIniPath(szIni, sizeof szIni)) return INSTLINK_PRODUCT_NOT_FOUND;
  int nTime = (int)GetPrivateProfileIntA("Info", "LastCheckTime", 0, szIni);
  if (pnTime) *pnTime = nTime;
  return INSTLINK_DONE;
}

int WINAPI instlinkGetInfo(const char *pszOem, int nKind, char *pszBuffer, unsigned *pnSize, int *pnType) {
  if (pszBuffer == nullptr || pnSize == nullptr) return INSTLINK_BAD_ARGUMENT;
  char szIni[MAX_PATH];
  if (!LocateProduct(pszOem) || !SetupIniPath(szIni, sizeof szIni)) return INSTLINK_PRODUCT_NOT_FOUND;
  if (nKind != 0) {
    if (pnType) *pnType = -1;
    return INSTLINK_BAD_ARGUMENT;
  }
  char szGuid[MAX_PATH];
  GetPrivateProfileStringA(kCommon, "GUID", "", szGuid, sizeof szGuid, szIni);
  if (pnType) *pnType = 0;
  unsigned nNeeded = (unsigned)strlen(szGuid) + 1, nGiven = *pnSize;
  *pnSize = nNeeded;
  if (nGiven < nNeeded) return INSTLINK_BUFFER_TOO_SMALL;
  memcpy(pszBuffer, szGuid, nNeeded);
  return INSTLINK_DONE;
}

}  // extern "C"
