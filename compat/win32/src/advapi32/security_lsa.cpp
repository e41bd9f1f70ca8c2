// The local security authority: the machine's policy with the account rights and privileges it
// grants to accounts.
//
// The grants live in "rights.ini" of the machine folder, one line per account: its SID, "=", and
// the names it holds, separated by commas, in the order they were added.  Changes hold the lock
// file "rights.lock" (flock), so that processes of the machine never lose each other's grants.
// Opening the policy for a change (creating accounts, changing grants) needs an administrator;
// looking names up and reading the grants is open to every user.
#include "kernel32/errors.h"
#include "kernel32/handles.h"
#include "machine/machine.h"
#include "machine/paths.h"
#include "token.h"

#include <ntsecapi.h>

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/file.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace w32 {

namespace {

const char kRightsFile[] = "rights.ini";
// The lock is a file apart from rights.ini, so holding it does not depend on how the settings file
// itself gets written.
const char kLockFile[] = "rights.lock";

// Success must stay 0: the LSA functions write `if (NTSTATUS st = PolicyOf(...)) return st;`,
// which treats any other value as a failure. LsaNtStatusToWinError repeats these codes as
// literals, so a new one needs a case there too, or it turns into ERROR_MR_MID_NOT_FOUND.
constexpr NTSTATUS kStatusSuccess = 0;
constexpr NTSTATUS kAccessDenied = NTSTATUS(0xC0000022);
constexpr NTSTATUS kInvalidHandle = NTSTATUS(0xC0000008);
constexpr NTSTATUS kInvalidParameter = NTSTATUS(0xC000000D);
constexpr NTSTATUS kNoMemory = NTSTATUS(0xC0000017);
constexpr NTSTATUS kNameNotFound = NTSTATUS(0xC0000034);
constexpr NTSTATUS kNoSuchPrivilege = NTSTATUS(0xC0000060);
constexpr NTSTATUS kInvalidSid = NTSTATUS(0xC0000078);
constexpr NTSTATUS kNotImplemented = NTSTATUS(0xC0000002);
constexpr NTSTATUS kRpcUnavailable = NTSTATUS(0xC0020017);
// A single one of these bits in a request makes LsaOpenPolicy demand an administrator.
constexpr ACCESS_MASK kChangeRights = POLICY_CREATE_ACCOUNT | POLICY_TRUST_ADMIN | POLICY_CREATE_SECRET |
                                      POLICY_CREATE_PRIVILEGE | POLICY_SET_DEFAULT_QUOTA_LIMITS |
                                      POLICY_SET_AUDIT_REQUIREMENTS | POLICY_AUDIT_LOG_ADMIN | POLICY_SERVER_ADMIN |
                                      WRITE_DAC | WRITE_OWNER | DELETE;

// The account rights that are no privileges.
const char *const kLogonRights[] = {
    "SeInteractiveLogonRight", "SeNetworkLogonRight", "SeBatchLogonRight", "SeServiceLogonRight",
    "SeDenyInteractiveLogonRight", "SeDenyNetworkLogonRight", "SeDenyBatchLogonRight", "SeDenyServiceLogonRight",
    "SeRemoteInteractiveLogonRight", "SeDenyRemoteInteractiveLogonRight"};

class PolicyObject : public KernelObject {
public:
  // Set by LsaOpenPolicy before the handle is handed out, with MAXIMUM_ALLOWED already resolved
  // and GENERIC_ALL widened; PolicyOf tests the needed rights against it.
  ACCESS_MASK access = 0;
};

// The spelling Windows uses for a right or privilege name, or "" when it is none.
std::string KnownRight(const std::string &strName) {
  // Compared without regard to case but returned in the table's spelling: "senetworklogonright"
  // gives "SeNetworkLogonRight".
  for (const char *psz : kLogonRights)
    if (strcasecmp(psz, strName.c_str()) == 0) return psz;
  char szName[64];
  LUID luid;
  DWORD cch = sizeof szName;
  // Going from name to LUID and back yields the system's own spelling of a privilege, whatever
  // case the caller used.
  if (LookupPrivilegeValueA(nullptr, strName.c_str(), &luid) && LookupPrivilegeNameA(nullptr, &luid, szName, &cch))
    return szName;
  return std::string();
}

// Length counts bytes, not characters, and the text needs no terminator: a Length of 10 reads 5
// characters. A null Buffer gives "", and a character outside ASCII becomes '?'.
std::string Narrow(const LSA_UNICODE_STRING &s) {
  std::string out;
  for (USHORT i = 0; s.Buffer && i < s.Length / 2; ++i) out += s.Buffer[i] < 0x80 ? char(s.Buffer[i]) : '?';
  return out;
}

// Empty parts are dropped, so "A,,B," gives "A" and "B", and an empty text gives an empty list.
std::vector<std::string> Split(const std::string &str) {
  std::vector<std::string> parts;
  size_t nStart = 0;
  // The last part sets nStart to size() + 1, which ends the loop. For "A", n is 1, the part is
  // taken, and nStart becomes 2, past the size of 1.
  while (nStart <= str.size()) {
    size_t n = str.find(',', nStart);
    if (n == std::string::npos) n = str.size();
    if (n > nStart) parts.push_back(str.substr(nStart, n - nStart));
    nStart = n + 1;
  }
  return parts;
}

using Grants = std::map<std::string, std::vector<std::string>>;  // SID text -> names

// Readers call this without the lock. A change must hold GrantsLock from before this call until
// WriteGrants has returned.
Grants ReadGrants() {
  Grants g;
  for (const auto &line : ReadMachineSettings(kRightsFile)) g[line.first] = Split(line.second);
  return g;
}

// The text is built from the map alone, so the caller passes the complete set of grants, not just
// the changed account.
DWORD WriteGrants(const Grants &g) {
  std::string strText = "; Account rights and privileges granted by the local security policy: SID=names\n[Rights]\n";
  for (const auto &e : g) {
    // An account whose last right was taken away loses its line; later calls then find it unknown,
    // as if it had never been granted anything.
    if (e.second.empty()) continue;
    strText += e.first + "=";
    for (size_t i = 0; i < e.second.size(); ++i) strText += (i ? "," : "") + e.second[i];
    strText += "\n";
  }
  return WriteMachineSettings(kRightsFile, strText);
}

// Holds the machine's lock of the grants for a change.
class GrantsLock {
public:
  // LOCK_EX waits until any other holder has let go, so constructing this object can block.
  GrantsLock() {
    m_fd = open((MachineRoot() + "/" + kLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd >= 0) flock(m_fd, LOCK_EX);
  }
  ~GrantsLock() {
    // Closing the descriptor also drops the flock. O_CLOEXEC keeps a program started meanwhile
    // from inheriting the descriptor and holding the lock on.
    if (m_fd >= 0) close(m_fd);
  }
  // A copy would close the same descriptor a second time and end the lock while the other object
  // still counts on it.
  GrantsLock(const GrantsLock &) = delete;
  GrantsLock &operator=(const GrantsLock &) = delete;

private:
  int m_fd = -1;
};

bool IsWindowsNT() { return CurrentProfile().dwPlatformId == VER_PLATFORM_WIN32_NT; }

// The policy of a handle with the access it needs.
NTSTATUS PolicyOf(LSA_HANDLE h, ACCESS_MASK needed) {
  // A handle of another kind of object counts as invalid here, just like a closed one.
  auto p = ReferenceHandleAs<PolicyObject>(h);
  if (!p) return kInvalidHandle;
  // Each needed bit must be present: a handle opened with POLICY_LOOKUP_NAMES alone is refused
  // where POLICY_CREATE_ACCOUNT is needed as well.
  return (p->access & needed) == needed ? kStatusSuccess : kAccessDenied;
}

// The SID text of an account SID; false when it is no valid SID.
bool SidText(PSID pSid, std::string *pOut) {
  // The text this yields is the key into the grants, so callers that look an account up must form
  // it the same way, through SidToString.
  if (!pSid || !IsValidSid(pSid)) return false;
  *pOut = SidToString(pSid);
  return true;
}

}  // namespace

// Reads the file anew at each call, so a grant made by another process counts at once. Just the
// SID given is looked at; rights held by the account's groups are not added. The start of a
// service asks this about its account's logon rights.
bool AccountHoldsRight(const std::string &strSid, const char *pszRight) {
  Grants g = ReadGrants();
  auto it = g.find(strSid);
  if (it == g.end()) return false;
  for (const std::string &strName : it->second)
    if (strcasecmp(strName.c_str(), pszRight) == 0) return true;
  return false;
}

}  // namespace w32

using namespace w32;

W32API_FN NTSTATUS WINAPI LsaOpenPolicy(PLSA_UNICODE_STRING SystemName, PLSA_OBJECT_ATTRIBUTES ObjectAttributes,
                                        ACCESS_MASK DesiredAccess, PLSA_HANDLE PolicyHandle) {
  if (!IsWindowsNT()) return kNotImplemented;
  if (!ObjectAttributes || !PolicyHandle) return kInvalidParameter;
  // No name or an empty one means this machine. Otherwise leading backslashes are cut, so "\\PC"
  // and "PC" both match a computer called PC, and any other name is reported as unreachable.
  if (SystemName && SystemName->Length) {
    std::string strSystem = Narrow(*SystemName);
    while (!strSystem.empty() && strSystem[0] == '\\') strSystem.erase(0, 1);
    if (strcasecmp(strSystem.c_str(), CurrentProfile().szComputerName) != 0) return kRpcUnavailable;
  }
  // Resolved before the administrator check below: an ordinary user who asks for the maximum gets
  // the reading rights instead of a refusal.
  if (DesiredAccess & MAXIMUM_ALLOWED)
    DesiredAccess = (DesiredAccess & ~MAXIMUM_ALLOWED) |
                    (CurrentUserIsAdministrator() ? POLICY_ALL_ACCESS : POLICY_VIEW_LOCAL_INFORMATION | POLICY_LOOKUP_NAMES);
  // Widened before the check, so that GENERIC_ALL brings in the change rights and cannot pass by
  // them as an unlisted bit.
  if (DesiredAccess & GENERIC_ALL) DesiredAccess |= POLICY_ALL_ACCESS;
  if ((DesiredAccess & kChangeRights) && !CurrentUserIsAdministrator()) return kAccessDenied;
  auto p = std::make_shared<PolicyObject>();
  p->access = DesiredAccess;
  *PolicyHandle = InsertHandle(p, DesiredAccess);
  return kStatusSuccess;
}

W32API_FN NTSTATUS WINAPI LsaClose(LSA_HANDLE ObjectHandle) {
  // The type is checked first, so that a file or event handle passed by mistake is not closed
  // here.
  if (!ReferenceHandleAs<PolicyObject>(ObjectHandle)) return kInvalidHandle;
  CloseHandle(ObjectHandle);
  return kStatusSuccess;
}

W32API_FN NTSTATUS WINAPI LsaAddAccountRights(LSA_HANDLE PolicyHandle, PSID AccountSid,
                                              PLSA_UNICODE_STRING UserRights, ULONG CountOfRights) {
  // POLICY_CREATE_ACCOUNT is among kChangeRights, so a handle that carries it was opened by an
  // administrator; that is why the user is not asked about again here.
  if (NTSTATUS st = PolicyOf(PolicyHandle, POLICY_CREATE_ACCOUNT | POLICY_LOOKUP_NAMES)) return st;
  std::string strSid;
  if (!SidText(AccountSid, &strSid)) return kInvalidSid;
  if (!UserRights || CountOfRights == 0) return kInvalidParameter;
  std::vector<std::string> names;
  // The names are checked before the lock is taken: one unknown name fails the call with nothing
  // granted.
  for (ULONG i = 0; i < CountOfRights; ++i) {
    std::string strName = KnownRight(Narrow(UserRights[i]));
    if (strName.empty()) return kNoSuchPrivilege;
    names.push_back(strName);
  }
  // Taken before the read and held to the end of the function. With the read outside the lock,
  // another process could write in between and its grants would be overwritten.
  GrantsLock lock;
  Grants g = ReadGrants();
  // An account without a line yet gets an empty list here.
  std::vector<std::string> &held = g[strSid];
  for (const std::string &strName : names) {
    bool bHeld = false;
    // The list grows while the names are added, so a name given twice in one call is also stored
    // once.
    for (const std::string &h : held) bHeld = bHeld || strcasecmp(h.c_str(), strName.c_str()) == 0;
    if (!bHeld) held.push_back(strName);
  }
  return WriteGrants(g) == ERROR_SUCCESS ? kStatusSuccess : kNoMemory;
}

W32API_FN NTSTATUS WINAPI LsaRemoveAccountRights(LSA_HANDLE PolicyHandle, PSID AccountSid, BOOLEAN AllRights,
                                                 PLSA_UNICODE_STRING UserRights, ULONG CountOfRights) {
  if (NTSTATUS st = PolicyOf(PolicyHandle, POLICY_LOOKUP_NAMES)) return st;
  // The handle needs no change right for a removal, so the user is checked here rather than when
  // the policy was opened.
  if (!CurrentUserIsAdministrator()) return kAccessDenied;
  std::string strSid;
  if (!SidText(AccountSid, &strSid)) return kInvalidSid;
  if (!AllRights && (!UserRights || CountOfRights == 0)) return kInvalidParameter;
  std::vector<std::string> names;
  // With AllRights the names are neither read nor checked.
  for (ULONG i = 0; !AllRights && i < CountOfRights; ++i) {
    std::string strName = KnownRight(Narrow(UserRights[i]));
    if (strName.empty()) return kNoSuchPrivilege;
    names.push_back(strName);
  }
  GrantsLock lock;
  Grants g = ReadGrants();
  auto it = g.find(strSid);
  if (it == g.end()) return kNameNotFound;  // an account the policy does not know
  if (AllRights) {
    g.erase(it);
  } else {
    std::vector<std::string> &held = it->second;
    for (const std::string &strName : names)
      for (size_t j = 0; j < held.size();) {
        // After an erase the next name sits at index j, so j advances just when nothing was
        // erased. Taking away a right the account does not hold is no error.
        if (strcasecmp(held[j].c_str(), strName.c_str()) == 0) held.erase(held.begin() + long(j));
        else ++j;
      }
  }
  return WriteGrants(g) == ERROR_SUCCESS ? kStatusSuccess : kNoMemory;
}

W32API_FN NTSTATUS WINAPI LsaEnumerateAccountRights(LSA_HANDLE PolicyHandle, PSID AccountSid,
                                                    PLSA_UNICODE_STRING *UserRights, PULONG CountOfRights) {
  if (NTSTATUS st = PolicyOf(PolicyHandle, POLICY_LOOKUP_NAMES)) return st;
  if (!UserRights || !CountOfRights) return kInvalidParameter;
  *UserRights = nullptr;
  *CountOfRights = 0;
  std::string strSid;
  if (!SidText(AccountSid, &strSid)) return kInvalidSid;
  Grants g = ReadGrants();
  auto it = g.find(strSid);
  // An account without rights is reported as not found, not as a count of 0.
  if (it == g.end() || it->second.empty()) return kNameNotFound;
  // One block: the counted strings, then their texts.
  size_t nTexts = 0;
  // Two bytes a character plus the terminator: "SeTcbPrivilege" has 14 characters and takes 30
  // bytes; its Length below is 28 and its MaximumLength 30.
  for (const std::string &str : it->second) nTexts += 2 * (str.size() + 1);
  size_t nHead = sizeof(LSA_UNICODE_STRING) * it->second.size();
  // Everything sits in one allocation, so a single LsaFreeMemory on the returned array frees the
  // texts too; the Buffer pointers must not be freed on their own.
  BYTE *p = static_cast<BYTE *>(LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, nHead + nTexts));
  if (!p) return kNoMemory;
  LSA_UNICODE_STRING *pStrings = reinterpret_cast<LSA_UNICODE_STRING *>(p);
  WCHAR *pText = reinterpret_cast<WCHAR *>(p + nHead);
  for (size_t i = 0; i < it->second.size(); ++i) {
    const std::string &str = it->second[i];
    pStrings[i].Buffer = pText;
    pStrings[i].Length = USHORT(2 * str.size());
    pStrings[i].MaximumLength = USHORT(2 * (str.size() + 1));
    for (char c : str) *pText++ = WCHAR(c);
    *pText++ = 0;
  }
  *UserRights = pStrings;
  *CountOfRights = ULONG(it->second.size());
  return kStatusSuccess;
}

W32API_FN NTSTATUS WINAPI LsaFreeMemory(PVOID Buffer) {
  // LocalFree returns null when it worked and the handle when it failed, hence the test for
  // non-null. A null Buffer is accepted.
  if (Buffer && LocalFree(Buffer)) return kInvalidParameter;
  return kStatusSuccess;
}

W32API_FN ULONG WINAPI LsaNtStatusToWinError(NTSTATUS Status) {
  // NTSTATUS is signed; the cast makes the error codes unsigned so that they match the case
  // labels.
  switch (DWORD(Status)) {
    case 0: return ERROR_SUCCESS;
    case 0xC0000002: return ERROR_INVALID_FUNCTION;
    case 0xC0000008: return ERROR_INVALID_HANDLE;
    case 0xC000000D: return ERROR_INVALID_PARAMETER;
    case 0xC0000017: return ERROR_NOT_ENOUGH_MEMORY;
    case 0xC0000022: return ERROR_ACCESS_DENIED;
    case 0xC0000034: return ERROR_FILE_NOT_FOUND;
    case 0xC0000060: return ERROR_NO_SUCH_PRIVILEGE;
    case 0xC0000073: return ERROR_NONE_MAPPED;
    case 0xC0000078: return ERROR_INVALID_SID;
    case 0xC0020017: return RPC_S_SERVER_UNAVAILABLE;
    default: return ERROR_MR_MID_NOT_FOUND;
  }
}
