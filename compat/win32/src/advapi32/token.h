// Accounts of the machine and the tokens of processes and threads.
//
// A process runs as the account W32_USER names (the profile's user when it is unset; "SYSTEM"
// for the service account) in the session W32_SESSION gives (0 for SYSTEM and on profiles
// without sessions, else 1), logged on as W32_LOGON says ("interactive" when it is unset,
// "network", "batch" or "service").  Child processes started by CreateProcessA get the parent's
// account, session and logon; CreateProcessAsUser gives them those of its token.
#ifndef W32_SRC_TOKEN_H
#define W32_SRC_TOKEN_H

#include <windows.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kernel32/handles.h"

namespace w32 {

using SidBytes = std::vector<BYTE>;

// A security identifier from its identifier authority (0..5) and its sub-authorities.
SidBytes MakeSid(BYTE bAuthority, const std::vector<DWORD> &subAuthorities);
// "S-1-5-18" for a valid identifier.
std::string SidToString(const void *pSid);
// Parses "S-1-5-18" or a two-letter alias ("SY", "BA", "WD" ...); false when it is not one.
bool SidFromString(const char *psz, SidBytes *pOut);

// One account of the machine (a user, a group, a well-known identity or a domain).
struct AccountInfo {
  std::string strName;
  std::string strDomain;
  SidBytes sid;
  SID_NAME_USE use = SidTypeUser;
  bool bAdministrator = false;  // a user in the Administrators group
};

// Looks an account up by name ("name" or "DOMAIN\name", without regard to case) or by SID.
bool FindAccountByName(const std::string &strName, AccountInfo *pOut);
bool FindAccountBySid(const void *pSid, AccountInfo *pOut);

class Token : public KernelObject {
public:
  struct Group {
    SidBytes sid;
    DWORD dwAttributes;
  };
  struct Privilege {
    DWORD dwLuid;
    DWORD dwAttributes;  // SE_PRIVILEGE_ENABLED_BY_DEFAULT, SE_PRIVILEGE_ENABLED
  };

  AccountInfo user;
  bool bSystem = false;
  DWORD dwLogonType = LOGON32_LOGON_INTERACTIVE;  // how the account logged on (its group INTERACTIVE, NETWORK ...)
  std::vector<Group> groups;
  SidBytes owner;
  SidBytes primaryGroup;
  TOKEN_TYPE type = TokenPrimary;
  SECURITY_IMPERSONATION_LEVEL level = SecurityAnonymous;
  LUID id{};
  LUID authenticationId{};

  // The state that adjustments change; lock m_lock around them.
  mutable std::mutex m_lock;
  std::vector<Privilege> privileges;
  DWORD dwSession = 0;

  // A copy with its own privilege state (DuplicateTokenEx, the token of a child process).
  std::shared_ptr<Token> Copy() const;
  // Holds the privilege, and has it enabled.
  bool Holds(DWORD dwLuid) const;
  bool Enabled(DWORD dwLuid) const;
  // The identifier is the user's or an enabled group's.
  bool IsMember(const void *pSid) const;
};

// The token of an account in a session; null when the account is unknown or not a user.
std::shared_ptr<Token> CreateAccountToken(const std::string &strAccount, DWORD dwSession,
                                          DWORD dwLogonType = LOGON32_LOGON_INTERACTIVE);

// Logon types by name ("interactive", "network", "batch", "service") and back.
bool LogonTypeFromName(const char *pszName, DWORD *pdwLogonType);
const char *LogonTypeName(DWORD dwLogonType);

// Terminal sessions of the machine: session 0, the console user's session 1 on the versions that
// have sessions, and those a logon made ("sessions.ini", W32LogonSession).
bool SessionExists(DWORD dwSession);
// The logon identifier of an account's logon in a session (the token group with SE_GROUP_LOGON_ID).
SidBytes LogonSid(bool bSystem, DWORD dwLogonType, DWORD dwSession);

// The process's own token, and the token that acts now (the thread's impersonation token, else
// the process's).
std::shared_ptr<Token> ProcessToken();
std::shared_ptr<Token> EffectiveToken();
// Lets the calling thread act as another token (null: as the process again).
void SetThreadImpersonation(std::shared_ptr<Token> pToken);

// The number of a privilege name ("SeRestorePrivilege"); 0 when there is no such privilege.
DWORD PrivilegeLuid(const char *pszName);

// Facts about the acting token for other areas of the layer.
bool TokenPrivilegeEnabled(const char *pszPrivilege);  // held and enabled
std::string CurrentUserSidString();
std::string CurrentUserName();
DWORD CurrentSessionId();
bool CurrentUserIsSystem();
bool CurrentUserIsAdministrator();  // SYSTEM or a member of the Administrators group

// The environment entries that start a process as the token's account in its session
// ("W32_USER=...", "W32_SESSION=...", "W32_LOGON=...").
std::vector<std::string> IdentityEnvironment(const Token &token);

}  // namespace w32

#endif
