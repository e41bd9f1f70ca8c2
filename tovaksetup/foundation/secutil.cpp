#include "secutil.h"

#include <aclapi.h>
#include <string.h>

#include <vector>

#include "helperenv.h"
#include "textutil.h"

namespace {

const DWORD kMissingEntryPoint = 182;  // ERROR_INVALID_ORDINAL
// The NTSTATUS counterpart of the code above, for the helpers that return a status instead of a
// Windows error.
const NTSTATUS kStatusProcedureNotFound = (NTSTATUS)0xC000007A;

// What every user may do in the folders that are shared with them: read, write, create and
// delete, but neither change the permissions nor take the ownership.
const DWORD kSharedFileRights = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;
// Applied to every object type other than files, as secGrantEveryone tells only these two cases
// apart.
const DWORD kSharedKeyRights = KEY_READ | KEY_WRITE | DELETE;

// The Everyone group: the world authority with the one sub-authority 0.
const BYTE kEveryoneSid[12] = {1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};

// These types must match the system's signatures and calling convention exactly, because Find
// casts the address without any check.
typedef DWORD(WINAPI *GetNamedSecurityInfoFn)(LPCSTR, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID *, PSID *, PACL *,
                                              PACL *, PSECURITY_DESCRIPTOR *);
typedef DWORD(WINAPI *SetNamedSecurityInfoFn)(LPSTR, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID, PSID, PACL, PACL);
typedef DWORD(WINAPI *SetEntriesInAclFn)(ULONG, PEXPLICIT_ACCESS_A, PACL, PACL *);
typedef BOOL(WINAPI *InitializeAclFn)(PACL, DWORD, DWORD);
typedef BOOL(WINAPI *GetAceFn)(PACL, DWORD, LPVOID *);
typedef BOOL(WINAPI *AddAceFn)(PACL, DWORD, DWORD, LPVOID, DWORD);
typedef NTSTATUS(WINAPI *LsaOpenPolicyFn)(PLSA_UNICODE_STRING, PLSA_OBJECT_ATTRIBUTES, ACCESS_MASK, PLSA_HANDLE);
typedef NTSTATUS(WINAPI *LsaAddAccountRightsFn)(LSA_HANDLE, PSID, PLSA_UNICODE_STRING, ULONG);
typedef NTSTATUS(WINAPI *LsaRemoveAccountRightsFn)(LSA_HANDLE, PSID, BOOLEAN, PLSA_UNICODE_STRING, ULONG);
typedef ULONG(WINAPI *LsaNtStatusToWinErrorFn)(NTSTATUS);
typedef NTSTATUS(WINAPI *LsaCloseFn)(LSA_HANDLE);

// The advanced-services library, loaded for one call.
class Advapi {
public:
  Advapi() : m_hModule(LoadLibraryA("advapi32.dll")), m_dwError(m_hModule ? ERROR_SUCCESS : GetLastError()) {}
  ~Advapi() {
    if (m_hModule) FreeLibrary(m_hModule);
  }
  Advapi(const Advapi &) = delete;
  Advapi &operator=(const Advapi &) = delete;

  // The library's error, or 182 when an entry point is missing (0 when all is there).
  DWORD Error() const { return m_dwError; }

  // A failed lookup returns null and is also remembered, so callers can fetch several functions in
  // a row and test Error() once before the first call.
  template <class Fn>
  Fn Find(const char *pszName) {
    if (!m_hModule) return nullptr;
    Fn pfn = (Fn)(void *)GetProcAddress(m_hModule, pszName);
    // Only the first failure is kept, so a load error is not overwritten by 182.
    if (!pfn && m_dwError == ERROR_SUCCESS) m_dwError = kMissingEntryPoint;
    return pfn;
  }

private:
  // Must stay declared before m_dwError: members are initialised in this order, and the error is
  // derived from the handle.
  HMODULE m_hModule;
  DWORD m_dwError;
};

// The LSA entry points, all looked up on construction so that lib.Error() covers the whole set
// afterwards. The pointers are for use while the Advapi object lives, so declare that one first.
struct LsaApi {
  explicit LsaApi(Advapi &lib)
      : pfnOpen(lib.Find<LsaOpenPolicyFn>("LsaOpenPolicy")),
        pfnAdd(lib.Find<LsaAddAccountRightsFn>("LsaAddAccountRights")),
        pfnRemove(lib.Find<LsaRemoveAccountRightsFn>("LsaRemoveAccountRights")),
        pfnToWinError(lib.Find<LsaNtStatusToWinErrorFn>("LsaNtStatusToWinError")),
        pfnClose(lib.Find<LsaCloseFn>("LsaClose")) {}
  LsaOpenPolicyFn pfnOpen;
  LsaAddAccountRightsFn pfnAdd;
  LsaRemoveAccountRightsFn pfnRemove;
  LsaNtStatusToWinErrorFn pfnToWinError;
  LsaCloseFn pfnClose;
};

bool IsWindowsNT() { return HelperCheckOs(HELPER_OS_WINNT); }

// Does an entry allow the Everyone group something?
bool AllowsEveryone(const ACE_HEADER *pAce) {
  // The size is tested before the SID is read, so a short entry is not read past its end. Deny
  // entries for the group do not match and therefore stay in a list being filtered.
  if (pAce->AceType != ACCESS_ALLOWED_ACE_TYPE || pAce->AceSize < 8 + sizeof(kEveryoneSid)) return false;
  const BYTE *pSid = (const BYTE *)&((const ACCESS_ALLOWED_ACE *)pAce)->SidStart;
  // 8 bytes of header and access mask plus the 12 of the SID: only an entry of exactly 20 bytes
  // can match.
  return pAce->AceSize == 8 + sizeof(kEveryoneSid) && memcmp(pSid, kEveryoneSid, sizeof(kEveryoneSid)) == 0;
}

// A block from the process heap, freed when it goes out of scope unless it was handed out.
class HeapBlock {
public:
  explicit HeapBlock(SIZE_T n) : m_p(HeapAlloc(GetProcessHeap(), 0, n)) {}
  ~HeapBlock() {
    if (m_p) HeapFree(GetProcessHeap(), 0, m_p);
  }
  HeapBlock(const HeapBlock &) = delete;
  HeapBlock &operator=(const HeapBlock &) = delete;
  void *Get() const { return m_p; }
  // When the reallocation fails the old block stays valid and owned, so the destructor still frees
  // it.
  bool Grow(SIZE_T n) {
    void *p = HeapReAlloc(GetProcessHeap(), 0, m_p, n);
    if (!p) return false;
    m_p = p;
    return true;
  }
  // The caller takes over the block and must free it with HeapFree on the process heap.
  void *Release() {
    void *p = m_p;
    m_p = nullptr;
    return p;
  }

private:
  void *m_p;
};

// The account's security identifier from the process heap; 0 or the lookup's error.
DWORD LookUpAccountSid(const char *pszSystem, const char *pszAccount, PSID *ppSid) {
  DWORD cbSid = 128, cchDomain = 16;
  HeapBlock sid(cbSid), domain(cchDomain);
  if (!sid.Get() || !domain.Get()) return ERROR_NOT_ENOUGH_MEMORY;
  for (;;) {
    SID_NAME_USE eUse;
    DWORD cbAsked = cbSid, cchAsked = cchDomain;
    if (LookupAccountNameA(pszSystem, pszAccount, (PSID)sid.Get(), &cbAsked, (char *)domain.Get(), &cchAsked, &eUse)) {
      *ppSid = (PSID)sid.Release();
      return ERROR_SUCCESS;
    }
    DWORD dwError = GetLastError();
    if (dwError != ERROR_INSUFFICIENT_BUFFER) return dwError ? dwError : (DWORD)ERROR_NONE_MAPPED;
    // Both blocks as large as the system says (never smaller than they are).
    if (cbAsked > cbSid) cbSid = cbAsked;
    if (cchAsked > cchDomain) cchDomain = cchAsked;
    if (!sid.Grow(cbSid) || !domain.Grow(cchDomain)) return ERROR_NOT_ENOUGH_MEMORY;
  }
}

}  // namespace

// Merges one entry for Everyone into the object's existing list, so the entries of other accounts
// are kept. Returns 0 or the first error; each step runs only if the ones before it succeeded,
// while the cleanup runs in every case.
DWORD secGrantEveryone(const char *pszObject, int nObjectType) {
  if (!IsWindowsNT()) return 0;
  Advapi lib;
  GetNamedSecurityInfoFn pfnGet = lib.Find<GetNamedSecurityInfoFn>("GetNamedSecurityInfoA");
  SetNamedSecurityInfoFn pfnSet = lib.Find<SetNamedSecurityInfoFn>("SetNamedSecurityInfoA");
  SetEntriesInAclFn pfnEntries = lib.Find<SetEntriesInAclFn>("SetEntriesInAclA");
  if (lib.Error()) return lib.Error();

  // The set function takes a non-const name, so it gets a private copy.
  char *pszName = DupStringEx(pszObject, 0);
  if (!pszName) return ERROR_NOT_ENOUGH_MEMORY;
  SE_OBJECT_TYPE eType = (SE_OBJECT_TYPE)nObjectType;
  PACL pOldDacl = nullptr, pNewDacl = nullptr;
  PSECURITY_DESCRIPTOR pDescriptor = nullptr;
  PSID pEveryone = nullptr;
  // pOldDacl points into pDescriptor, which must stay allocated until the new list has been built.
  DWORD dwResult = pfnGet(pszName, eType, DACL_SECURITY_INFORMATION, nullptr, nullptr, &pOldDacl, nullptr, &pDescriptor);
  if (dwResult == ERROR_SUCCESS) {
    SID_IDENTIFIER_AUTHORITY world = {SECURITY_WORLD_SID_AUTHORITY};
    if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &pEveryone))
      dwResult = GetLastError();
  }
  if (dwResult == ERROR_SUCCESS) {
    EXPLICIT_ACCESS_A ea;
    memset(&ea, 0, sizeof(ea));
    ea.grfAccessPermissions = eType == SE_FILE_OBJECT ? kSharedFileRights : kSharedKeyRights;
    ea.grfAccessMode = GRANT_ACCESS;
    // Folders and files below a folder, or sub-keys below a key, inherit the entry too.
    ea.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
    ea.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    ea.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    ea.Trustee.ptstrName = (LPSTR)pEveryone;
    dwResult = pfnEntries(1, &ea, pOldDacl, &pNewDacl);
  }
  if (dwResult == ERROR_SUCCESS)
    dwResult = pfnSet(pszName, eType, DACL_SECURITY_INFORMATION, nullptr, nullptr, pNewDacl, nullptr);
  // The old list lies inside the descriptor: it goes with it.
  if (pEveryone) FreeSid(pEveryone);
  // The merged list was allocated by the system and needs its own LocalFree, unlike the old one.
  if (pNewDacl) LocalFree(pNewDacl);
  if (pDescriptor) LocalFree(pDescriptor);
  FreeDupString(pszName);
  return dwResult;
}

DWORD secGrantEveryoneFile(const char *pszPath) { return secGrantEveryone(pszPath, SEC_OBJECT_FILE); }

// Rewrites a file's list without the entries that allow Everyone something and cuts it off from
// its folder. The other entries are copied in their order: of three entries with Everyone's in the
// middle, the first and third remain.
DWORD secRestrictFile(const char *pszPath) {
  if (!IsWindowsNT()) return 0;
  Advapi lib;
  GetNamedSecurityInfoFn pfnGet = lib.Find<GetNamedSecurityInfoFn>("GetNamedSecurityInfoA");
  SetNamedSecurityInfoFn pfnSet = lib.Find<SetNamedSecurityInfoFn>("SetNamedSecurityInfoA");
  InitializeAclFn pfnInit = lib.Find<InitializeAclFn>("InitializeAcl");
  GetAceFn pfnGetAce = lib.Find<GetAceFn>("GetAce");
  AddAceFn pfnAddAce = lib.Find<AddAceFn>("AddAce");
  if (lib.Error()) return lib.Error();

  char *pszName = DupStringEx(pszPath, 0);
  if (!pszName) return ERROR_NOT_ENOUGH_MEMORY;
  PACL pOldDacl = nullptr;
  PSECURITY_DESCRIPTOR pDescriptor = nullptr;
  DWORD dwResult = pfnGet(pszName, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &pOldDacl, nullptr,
                          &pDescriptor);
  std::vector<BYTE> vNew;
  if (dwResult == ERROR_SUCCESS && pOldDacl) {
    // The old size is enough, since entries are only dropped or copied at the same length.
    vNew.assign(pOldDacl->AclSize < sizeof(ACL) ? sizeof(ACL) : pOldDacl->AclSize, 0);
    PACL pNewDacl = (PACL)vNew.data();
    if (!pfnInit(pNewDacl, (DWORD)vNew.size(), ACL_REVISION)) dwResult = GetLastError();
    for (DWORD i = 0; dwResult == ERROR_SUCCESS && i < pOldDacl->AceCount; ++i) {
      void *pAce = nullptr;
      if (!pfnGetAce(pOldDacl, i, &pAce)) {
        dwResult = GetLastError();
        break;
      }
      const ACE_HEADER *pHeader = (const ACE_HEADER *)pAce;
      if (AllowsEveryone(pHeader)) continue;
      // What the folder passed on becomes the folder's own.
      std::vector<BYTE> vAce((const BYTE *)pAce, (const BYTE *)pAce + pHeader->AceSize);
      ((ACE_HEADER *)vAce.data())->AceFlags &= (BYTE)~INHERITED_ACE;
      // MAXDWORD appends at the end, which preserves the order; access checks depend on it, with
      // deny entries normally ahead of allow entries.
      if (!pfnAddAce(pNewDacl, ACL_REVISION, MAXDWORD, vAce.data(), (DWORD)vAce.size())) dwResult = GetLastError();
    }
    // The protected flag stops inheritance from the folder. Without it an Everyone entry of the
    // folder could come straight back.
    if (dwResult == ERROR_SUCCESS)
      dwResult = pfnSet(pszName, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                        nullptr, nullptr, pNewDacl, nullptr);
  }
  if (pDescriptor) LocalFree(pDescriptor);
  FreeDupString(pszName);
  return dwResult;
}

DWORD secSetAccountRight(const char *pszAccount, const WCHAR *pwszRight, bool bAdd) {
  if (!IsWindowsNT()) return 0;
  Advapi lib;
  LsaApi lsa(lib);
  if (lib.Error()) return lib.Error();
  LSA_HANDLE hPolicy = nullptr;
  NTSTATUS status = secOpenPolicy(nullptr, SEC_POLICY_ACCESS, &hPolicy);
  if (status != 0) return lsa.pfnToWinError(status);
  PSID pSid = nullptr;
  // An account that cannot be found is the lookup's error (1332 for a name that does not
  // exist): granting nothing is no success.
  DWORD dwResult = LookUpAccountSid(nullptr, pszAccount, &pSid);
  if (dwResult == ERROR_SUCCESS) {
    status = secChangeAccountRight(hPolicy, pSid, pwszRight, bAdd);
    if (status != 0) dwResult = lsa.pfnToWinError(status);
    HeapFree(GetProcessHeap(), 0, pSid);
  }
  lsa.pfnClose(hPolicy);
  return dwResult;
}

namespace {

// Enables or disables one privilege of the process token.
DWORD SetPrivilegeState(const char *pszPrivilege, bool bEnable) {
  if (!IsWindowsNT()) return 0;
  HANDLE hToken;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &hToken)) return GetLastError();
  TOKEN_PRIVILEGES tp;
  tp.PrivilegeCount = 1;
  tp.Privileges[0].Attributes = bEnable ? SE_PRIVILEGE_ENABLED : 0;
  DWORD dwResult = ERROR_SUCCESS;
  if (!LookupPrivilegeValueA(nullptr, pszPrivilege, &tp.Privileges[0].Luid))
    dwResult = GetLastError();
  else if (!AdjustTokenPrivileges(hToken, FALSE, &tp, 0, nullptr, nullptr))
    dwResult = GetLastError();
  CloseHandle(hToken);
  return dwResult;
}

}  // namespace

DWORD secEnablePrivilege(const char *pszPrivilege) { return SetPrivilegeState(pszPrivilege, true); }

DWORD secDisablePrivilege(const char *pszPrivilege) { return SetPrivilegeState(pszPrivilege, false); }

bool secGetAccountSid(const char *pszSystem, const char *pszAccount, PSID *ppSid) {
  DWORD dwError = LookUpAccountSid(pszSystem, pszAccount, ppSid);
  SetLastError(dwError);
  return dwError == ERROR_SUCCESS;
}

// Opens the policy of the named system, or of the local one when the name is null. The caller
// closes the handle with LsaClose.
NTSTATUS secOpenPolicy(const WCHAR *pwszSystem, ACCESS_MASK dwAccess, LSA_HANDLE *phPolicy) {
  Advapi lib;
  LsaOpenPolicyFn pfnOpen = lib.Find<LsaOpenPolicyFn>("LsaOpenPolicy");
  if (!pfnOpen) return kStatusProcedureNotFound;
  LSA_OBJECT_ATTRIBUTES attributes;
  memset(&attributes, 0, sizeof(attributes));
  LSA_UNICODE_STRING system;
  secInitLsaString(&system, pwszSystem);
  return pfnOpen(pwszSystem ? &system : nullptr, &attributes, dwAccess, phPolicy);
}

// Wraps a text without copying it, so the text must outlive the structure.
void secInitLsaString(LSA_UNICODE_STRING *pString, const WCHAR *pwszText) {
  if (!pwszText) {
    pString->Buffer = nullptr;
    pString->Length = 0;
    pString->MaximumLength = 0;
    return;
  }
  size_t n = 0;
  while (pwszText[n]) ++n;
  pString->Buffer = (PWSTR)pwszText;
  // Lengths are in bytes and the first excludes the terminator: 3 characters give 6 and 8. They
  // are 16-bit fields, which limits the text to 32766 characters.
  pString->Length = (USHORT)(n * sizeof(WCHAR));
  pString->MaximumLength = (USHORT)((n + 1) * sizeof(WCHAR));
}

// Needs an open policy handle and returns the raw LSA status, which secSetAccountRight translates.
NTSTATUS secChangeAccountRight(LSA_HANDLE hPolicy, PSID pSid, const WCHAR *pwszRight, bool bAdd) {
  Advapi lib;
  LsaApi lsa(lib);
  if (lib.Error()) return kStatusProcedureNotFound;
  LSA_UNICODE_STRING right;
  secInitLsaString(&right, pwszRight);
  // Only this one right goes, never all of the account's.
  return bAdd ? lsa.pfnAdd(hPolicy, pSid, &right, 1) : lsa.pfnRemove(hPolicy, pSid, FALSE, &right, 1);
}

bool secHasAccountRight(const char *pszAccount, const WCHAR *pwszRight) {
  if (!IsWindowsNT()) return false;
  Advapi lib;
  typedef NTSTATUS(WINAPI * LsaEnumerateAccountRightsFn)(LSA_HANDLE, PSID, PLSA_UNICODE_STRING *, PULONG);
  typedef NTSTATUS(WINAPI * LsaFreeMemoryFn)(PVOID);
  auto pfnEnumerate = lib.Find<LsaEnumerateAccountRightsFn>("LsaEnumerateAccountRights");
  auto pfnFree = lib.Find<LsaFreeMemoryFn>("LsaFreeMemory");
  auto pfnClose = lib.Find<LsaCloseFn>("LsaClose");
  if (lib.Error()) return false;
  LSA_HANDLE hPolicy = nullptr;
  if (secOpenPolicy(nullptr, POLICY_LOOKUP_NAMES, &hPolicy) != 0) return false;
  bool bHeld = false;
  PSID pSid = nullptr;
  if (LookUpAccountSid(nullptr, pszAccount, &pSid) == ERROR_SUCCESS) {
    PLSA_UNICODE_STRING pRights = nullptr;
    ULONG nRights = 0;
    if (pfnEnumerate(hPolicy, pSid, &pRights, &nRights) == 0) {
      size_t nLength = 0;
      while (pwszRight[nLength]) ++nLength;
      for (ULONG i = 0; i < nRights && !bHeld; ++i)
        bHeld = pRights[i].Length == nLength * sizeof(WCHAR) &&
                memcmp(pRights[i].Buffer, pwszRight, nLength * sizeof(WCHAR)) == 0;
      pfnFree(pRights);
    }
    HeapFree(GetProcessHeap(), 0, pSid);
  }
  pfnClose(hPolicy);
  return bHeld;
}
