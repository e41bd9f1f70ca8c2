// Accounts, security identifiers, tokens and privileges.
//
// The accounts of a machine are the well-known identities (SYSTEM, Everyone, the BUILTIN
// groups ...), the machine's own domain (its SID is made from the computer name, so that it
// stays the same for the life of the machine) and its users: the profile's user (relative id
// 1000, an administrator), Administrator (500), Guest (501) and those "accounts.ini" in the
// machine folder lists ("name=rid,admin" or "name=rid,user"; W32SetUserAccount writes it).
#include "token.h"
#include "kernel32/errors.h"
#include "machine/machine.h"
#include "machine/paths.h"
#include "kernel32/process.h"

#include <sddl.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

namespace w32 {

namespace {

// Models who a process or thread is and what it may do. Accounts are rebuilt from the fixed list,
// the computer name and the settings file at each lookup; BuildToken turns one into a token with
// groups and privileges. ProcessToken caches the process's token per machine folder, and a
// thread's impersonation token takes precedence over it in EffectiveToken, which the privilege and
// user checks consult. The exported functions at the end wrap this for handles and caller buffers.
// A token's privileges and session may change after it is built, so its m_lock guards them.
const char kAccountsFile[] = "accounts.ini";

// The position in this table is the privilege's LUID: SE_CREATE_TOKEN_NAME is 2 and
// SE_SHUTDOWN_NAME is 19. Reordering or inserting entries would change the values programs see.
// The two empty slots at the front leave 0 free to mean "not found" in PrivilegeLuid.
const char *const kPrivilegeNames[] = {
    nullptr, nullptr,
    SE_CREATE_TOKEN_NAME, SE_ASSIGNPRIMARYTOKEN_NAME, SE_LOCK_MEMORY_NAME, SE_INCREASE_QUOTA_NAME,
    SE_MACHINE_ACCOUNT_NAME, SE_TCB_NAME, SE_SECURITY_NAME, SE_TAKE_OWNERSHIP_NAME, SE_LOAD_DRIVER_NAME,
    SE_SYSTEM_PROFILE_NAME, SE_SYSTEMTIME_NAME, SE_PROF_SINGLE_PROCESS_NAME, SE_INC_BASE_PRIORITY_NAME,
    SE_CREATE_PAGEFILE_NAME, SE_CREATE_PERMANENT_NAME, SE_BACKUP_NAME, SE_RESTORE_NAME, SE_SHUTDOWN_NAME,
    SE_DEBUG_NAME, SE_AUDIT_NAME, SE_SYSTEM_ENVIRONMENT_NAME, SE_CHANGE_NOTIFY_NAME, SE_REMOTE_SHUTDOWN_NAME,
    SE_UNDOCK_NAME, SE_SYNC_AGENT_NAME, SE_ENABLE_DELEGATION_NAME, SE_MANAGE_VOLUME_NAME, SE_IMPERSONATE_NAME,
    SE_CREATE_GLOBAL_NAME,
};
constexpr DWORD kPrivilegeCount = sizeof kPrivilegeNames / sizeof kPrivilegeNames[0];

bool IsWin9x() { return CurrentProfile().dwPlatformId == VER_PLATFORM_WIN32_WINDOWS; }

// The 32-bit FNV-1a hash with the seed mixed into its start value, so that one name gives a
// different number for each seed. Changing it would change the machine's domain SID, and with it
// the SIDs of its users.
uint32_t Fnv1a(const std::string &str, uint32_t nSeed) {
  uint32_t h = 2166136261u ^ nSeed;
  for (unsigned char c : str) h = (h ^ c) * 16777619u;
  return h;
}

std::string Upper(std::string str) {
  for (char &c : str) c = char(toupper((unsigned char)c));
  return str;
}

// The machine's domain: S-1-5-21-a-b-c, made from the computer name.
std::vector<DWORD> MachineDomain() {
  // Upper case first, so that "MyPc" and "MYPC" give the same domain.
  std::string strName = Upper(CurrentProfile().szComputerName);
  // Each hash is brought into the range 1000000000 to 1999999999, which gives ten digits and fits
  // a DWORD. A hash of 2166136261, for example, becomes 166136261 + 1000000000 = 1166136261. The
  // seeds 1, 2 and 3 keep the three parts apart.
  return {21, Fnv1a(strName, 1) % 1000000000u + 1000000000u, Fnv1a(strName, 2) % 1000000000u + 1000000000u,
          Fnv1a(strName, 3) % 1000000000u + 1000000000u};
}

// Appends the relative id to the machine's domain. User 1000 gets S-1-5-21-a-b-c-1000, which has
// five sub-authorities and takes 28 bytes.
SidBytes DomainSid(DWORD dwRid) {
  std::vector<DWORD> sub = MachineDomain();
  sub.push_back(dwRid);
  return MakeSid(5, sub);
}

// The part of an account that the settings file can set: the relative id within the machine's
// domain and whether the user belongs to Administrators.
struct UserEntry {
  DWORD dwRid;
  bool bAdmin;
};

// The users of the machine by name (upper case) with their spelling.
std::map<std::string, std::pair<std::string, UserEntry>> MachineUsers() {
  std::map<std::string, std::pair<std::string, UserEntry>> users;
  // Assigning through the upper-case key makes a later entry replace an earlier one, whatever the
  // spelling. The order of the calls below is therefore the order of precedence.
  auto add = [&](const std::string &strName, UserEntry e) { users[Upper(strName)] = {strName, e}; };
  add("Administrator", {DOMAIN_USER_RID_ADMIN, true});
  add("Guest", {DOMAIN_USER_RID_GUEST, false});
  const char *pszProfileUser = CurrentProfile().szUserName;
  // The profile's user is added only when the name is still free, so a profile user called
  // "administrator" keeps relative id 500 instead of getting 1000.
  if (pszProfileUser[0] && users.find(Upper(pszProfileUser)) == users.end()) add(pszProfileUser, {1000, true});
  // Read last, so a line in the file overrides the built-in entries, including their relative id
  // and administrator flag.
  for (const auto &line : ReadMachineSettings(kAccountsFile)) {
    unsigned long nRid = strtoul(line.second.c_str(), nullptr, 10);
    // strtoul stops at the comma: "1005,admin" gives 1005 and an administrator. A value without a
    // leading number, or with 0, yields 0 and the line is skipped. Anything without ",admin"
    // counts as an ordinary user.
    if (nRid != 0) add(line.first, {DWORD(nRid), line.second.find(",admin") != std::string::npos});
  }
  return users;
}

// One fixed identity. Its SID is built from the authority and the sub-authorities: 5 with {32,
// 544} is S-1-5-32-544.
struct WellKnown {
  const char *pszName, *pszDomain;
  BYTE bAuthority;
  std::vector<DWORD> sub;
  SID_NAME_USE use;
};

// Built once on first use and shared afterwards. The order matters to lookups by name, which take
// the first match.
const std::vector<WellKnown> &WellKnownAccounts() {
  static const std::vector<WellKnown> accounts = {
      {"Everyone", "", 1, {0}, SidTypeWellKnownGroup},
      {"LOCAL", "", 2, {0}, SidTypeWellKnownGroup},
      {"CREATOR OWNER", "", 3, {0}, SidTypeWellKnownGroup},
      {"CREATOR GROUP", "", 3, {1}, SidTypeWellKnownGroup},
      {"NT AUTHORITY", "NT AUTHORITY", 5, {}, SidTypeDomain},
      {"DIALUP", "NT AUTHORITY", 5, {1}, SidTypeWellKnownGroup},
      {"NETWORK", "NT AUTHORITY", 5, {2}, SidTypeWellKnownGroup},
      {"BATCH", "NT AUTHORITY", 5, {3}, SidTypeWellKnownGroup},
      {"INTERACTIVE", "NT AUTHORITY", 5, {4}, SidTypeWellKnownGroup},
      {"SERVICE", "NT AUTHORITY", 5, {6}, SidTypeWellKnownGroup},
      {"ANONYMOUS LOGON", "NT AUTHORITY", 5, {7}, SidTypeWellKnownGroup},
      {"Authenticated Users", "NT AUTHORITY", 5, {11}, SidTypeWellKnownGroup},
      {"TERMINAL SERVER USER", "NT AUTHORITY", 5, {13}, SidTypeWellKnownGroup},
      {"SYSTEM", "NT AUTHORITY", 5, {18}, SidTypeWellKnownGroup},
      {"LOCAL SERVICE", "NT AUTHORITY", 5, {19}, SidTypeWellKnownGroup},
      {"NETWORK SERVICE", "NT AUTHORITY", 5, {20}, SidTypeWellKnownGroup},
      {"BUILTIN", "BUILTIN", 5, {32}, SidTypeDomain},
      {"Administrators", "BUILTIN", 5, {32, 544}, SidTypeAlias},
      {"Users", "BUILTIN", 5, {32, 545}, SidTypeAlias},
      {"Guests", "BUILTIN", 5, {32, 546}, SidTypeAlias},
      {"Power Users", "BUILTIN", 5, {32, 547}, SidTypeAlias},
      {"Backup Operators", "BUILTIN", 5, {32, 551}, SidTypeAlias},
  };
  return accounts;
}

// Every account of the machine, well-known identities first.
std::vector<AccountInfo> AllAccounts() {
  std::vector<AccountInfo> all;
  for (const WellKnown &w : WellKnownAccounts()) {
    AccountInfo a;
    a.strName = w.pszName;
    a.strDomain = w.pszDomain;
    a.sid = MakeSid(w.bAuthority, w.sub);
    a.use = w.use;
    all.push_back(a);
  }
  std::string strComputer = Upper(CurrentProfile().szComputerName);
  AccountInfo domain;
  // The domain account carries the computer name both as its name and as its domain.
  domain.strName = domain.strDomain = strComputer;
  domain.sid = MakeSid(5, MachineDomain());
  domain.use = SidTypeDomain;
  all.push_back(domain);
  AccountInfo none;
  // None is the group that BuildToken gives ordinary tokens as their primary group; it shares the
  // machine's domain SID prefix.
  none.strName = "None";
  none.strDomain = strComputer;
  none.sid = DomainSid(DOMAIN_GROUP_RID_USERS);
  none.use = SidTypeGroup;
  all.push_back(none);
  for (const auto &entry : MachineUsers()) {
    AccountInfo a;
    a.strName = entry.second.first;
    a.strDomain = strComputer;
    a.sid = DomainSid(entry.second.second.dwRid);
    a.use = SidTypeUser;
    a.bAdministrator = entry.second.second.bAdmin;
    all.push_back(a);
  }
  return all;
}

const BYTE *SidData(const void *p) { return static_cast<const BYTE *>(p); }

// Checks the revision and the sub-authority count, at most 15. NULL is invalid. The size of the
// caller's buffer is unknown here, so it must hold at least the length that the count implies.
bool ValidSid(const void *pSid) {
  const BYTE *p = SidData(pSid);
  return p && p[0] == SID_REVISION && p[1] <= SID_MAX_SUB_AUTHORITIES;
}

// Eight header bytes (revision, count, six of authority) plus four per sub-authority: S-1-5-32-544
// has two and takes 16 bytes. The pointer must not be NULL, so callers run ValidSid first.
DWORD SidLength(const void *pSid) { return 8 + 4 * DWORD(SidData(pSid)[1]); }

// A byte comparison suffices because a SID has no padding. An invalid or NULL SID equals nothing,
// not even itself.
bool SidEquals(const void *a, const void *b) {
  return ValidSid(a) && ValidSid(b) && SidLength(a) == SidLength(b) && memcmp(a, b, SidLength(a)) == 0;
}

// Names of the local machine ("\\NAME" or "NAME"); NULL and "" mean it too.
bool IsLocalSystemName(const char *pszSystem) {
  if (!pszSystem || !*pszSystem) return true;
  while (*pszSystem == '\\') ++pszSystem;
  return strcasecmp(pszSystem, CurrentProfile().szComputerName) == 0;
}

// Gives tokens and logons their ids. The lock makes the counter safe to use from several threads,
// and the process id shifts the starting point so that processes tend to get different ranges.
LUID NewLuid() {
  static std::mutex s_lock;
  static DWORD s_next = 0x10000;
  std::lock_guard<std::mutex> lock(s_lock);
  return LUID{s_next++ + DWORD(getpid()) * 0x100, 0};
}

// Adds the named privileges in one state: enabled now and by default, or held but disabled. A
// disabled one must be switched on with AdjustTokenPrivileges before TokenPrivilegeEnabled accepts
// it.
void AddPrivileges(std::vector<Token::Privilege> *pList, const std::vector<const char *> &names, bool bEnabled) {
  for (const char *psz : names)
    pList->push_back({PrivilegeLuid(psz), bEnabled ? DWORD(SE_PRIVILEGE_ENABLED_BY_DEFAULT | SE_PRIVILEGE_ENABLED) : 0u});
}

// The group of a logon type: INTERACTIVE, NETWORK, BATCH or SERVICE.
SidBytes LogonTypeGroup(DWORD dwLogonType) {
  switch (dwLogonType) {
    case LOGON32_LOGON_NETWORK: return MakeSid(5, {2});
    case LOGON32_LOGON_BATCH: return MakeSid(5, {3});
    case LOGON32_LOGON_SERVICE: return MakeSid(5, {6});
    // Any other logon type counts as interactive, as it does in LogonTypeName.
    default: return MakeSid(5, {4});
  }
}

// Makes a fresh token from an account. SYSTEM has its own set of groups and privileges; other
// accounts, LOCAL SERVICE and NETWORK SERVICE among them, take the second branch, where the
// administrator flag decides the owner and the longer privilege list. The token's type and level
// are left at their defaults.
std::shared_ptr<Token> BuildToken(const AccountInfo &account, DWORD dwSession, DWORD dwLogonType, bool bLogonSid) {
  auto t = std::make_shared<Token>();
  t->user = account;
  // Decided by the SID S-1-5-18 and not by the name, so a machine user called SYSTEM does not get
  // SYSTEM's rights.
  t->bSystem = SidEquals(account.sid.data(), MakeSid(5, {18}).data());
  t->dwLogonType = dwLogonType;
  t->dwSession = dwSession;
  t->id = NewLuid();
  // SYSTEM has one fixed logon id; another account gets a new one, which copies of the token keep.
  t->authenticationId = t->bSystem ? LUID{0x3E7, 0} : NewLuid();
  const DWORD kGroup = SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED;
  SidBytes admins = MakeSid(5, {32, 544});
  const bool bNt5 = CurrentProfile().dwMajorVersion >= 5;
  if (t->bSystem) {
    // Administrators lacks the mandatory flag here, unlike the groups that use kGroup, and may own
    // objects.
    t->groups.push_back({admins, SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED | SE_GROUP_OWNER});
    t->groups.push_back({MakeSid(1, {0}), kGroup});
    t->groups.push_back({MakeSid(5, {11}), kGroup});
    t->owner = admins;
    t->primaryGroup = account.sid;
    AddPrivileges(&t->privileges,
                  {SE_TCB_NAME, SE_CREATE_TOKEN_NAME, SE_LOCK_MEMORY_NAME, SE_CREATE_PAGEFILE_NAME,
                   SE_CREATE_PERMANENT_NAME, SE_DEBUG_NAME, SE_AUDIT_NAME, SE_CHANGE_NOTIFY_NAME,
                   SE_PROF_SINGLE_PROCESS_NAME, SE_INC_BASE_PRIORITY_NAME},
                  true);
    // Held but disabled, so even SYSTEM has to enable SE_SHUTDOWN_NAME before it can record a
    // shutdown.
    AddPrivileges(&t->privileges,
                  {SE_ASSIGNPRIMARYTOKEN_NAME, SE_INCREASE_QUOTA_NAME, SE_SECURITY_NAME, SE_TAKE_OWNERSHIP_NAME,
                   SE_LOAD_DRIVER_NAME, SE_SYSTEM_PROFILE_NAME, SE_SYSTEMTIME_NAME, SE_BACKUP_NAME, SE_RESTORE_NAME,
                   SE_SHUTDOWN_NAME, SE_SYSTEM_ENVIRONMENT_NAME, SE_UNDOCK_NAME, SE_MANAGE_VOLUME_NAME},
                  false);
  } else {
    // Groups are pushed in the order in which GetTokenInformation reports them.
    t->groups.push_back({DomainSid(DOMAIN_GROUP_RID_USERS), kGroup});
    t->groups.push_back({MakeSid(1, {0}), kGroup});
    if (account.bAdministrator) t->groups.push_back({admins, kGroup | SE_GROUP_OWNER});
    t->groups.push_back({MakeSid(5, {32, 545}), kGroup});
    t->groups.push_back({LogonTypeGroup(dwLogonType), kGroup});
    t->groups.push_back({MakeSid(5, {11}), kGroup});
    // The group LOCAL is given from major version 5 on.
    if (bNt5) t->groups.push_back({MakeSid(2, {0}), kGroup});
    // The default owner is the Administrators group for administrators and the user's own SID for
    // others.
    t->owner = account.bAdministrator ? admins : account.sid;
    t->primaryGroup = DomainSid(DOMAIN_GROUP_RID_USERS);
    AddPrivileges(&t->privileges, {SE_CHANGE_NOTIFY_NAME}, true);
    if (account.bAdministrator) {
      AddPrivileges(&t->privileges,
                    {SE_SECURITY_NAME, SE_BACKUP_NAME, SE_RESTORE_NAME, SE_SYSTEMTIME_NAME, SE_SHUTDOWN_NAME,
                     SE_REMOTE_SHUTDOWN_NAME, SE_TAKE_OWNERSHIP_NAME, SE_DEBUG_NAME, SE_SYSTEM_ENVIRONMENT_NAME,
                     SE_SYSTEM_PROFILE_NAME, SE_PROF_SINGLE_PROCESS_NAME, SE_INC_BASE_PRIORITY_NAME,
                     SE_LOAD_DRIVER_NAME, SE_CREATE_PAGEFILE_NAME, SE_INCREASE_QUOTA_NAME, SE_UNDOCK_NAME,
                     SE_MANAGE_VOLUME_NAME},
                    false);
    } else {
      AddPrivileges(&t->privileges, {SE_SHUTDOWN_NAME, SE_UNDOCK_NAME}, false);
    }
    // Both privileges exist from major version 5 on. They are enabled at once for administrators
    // and merely held by others.
    if (bNt5) AddPrivileges(&t->privileges, {SE_IMPERSONATE_NAME, SE_CREATE_GLOBAL_NAME}, account.bAdministrator);
  }
  // Added last for both branches. The flag SE_GROUP_LOGON_ID lets a program pick the logon SID out
  // of the group list.
  if (bLogonSid) t->groups.push_back({LogonSid(t->bSystem, dwLogonType, dwSession), kGroup | SE_GROUP_LOGON_ID});
  return t;
}

// The identity the process was started with, or the one a test set.
struct ProcessIdentity {
  std::mutex lock;
  // Compared with the current machine folder, so a process that moves to another machine gets a
  // new token.
  std::string strMachine;       // the machine the token was made on
  std::shared_ptr<Token> pToken;
  // While this is set, the fields below replace the environment variables as the source of the
  // identity.
  bool bOverride = false;
  std::string strUser;
  DWORD dwSession = 0;
  DWORD dwLogonType = LOGON32_LOGON_INTERACTIVE;
};

const char kSessionsFile[] = "sessions.ini";

ProcessIdentity &Identity() {
  static ProcessIdentity *p = new ProcessIdentity;  // outlives the static destructors of programs
  return *p;
}

// SYSTEM, Windows 9x and NT before major version 5 run in session 0; a user on later versions gets
// session 1.
DWORD DefaultSession(bool bSystem) {
  const W32Profile &p = CurrentProfile();
  if (bSystem || p.dwPlatformId != VER_PLATFORM_WIN32_NT || p.dwMajorVersion < 5) return 0;
  return 1;
}

// Empty while the thread does not impersonate. Being thread-local, it needs no lock, but another
// thread's token cannot be read through it.
thread_local std::shared_ptr<Token> t_pImpersonation;

}  // namespace

// Builds the binary form: revision, count, a six-byte big-endian authority, then the
// sub-authorities as DWORDs. Only the last authority byte is set, which covers authorities up to
// 255; SidFromString fills in the rest itself. The caller must keep the list to 15 entries for
// ValidSid to accept the result.
SidBytes MakeSid(BYTE bAuthority, const std::vector<DWORD> &sub) {
  SidBytes sid(8 + 4 * sub.size());
  sid[0] = SID_REVISION;
  sid[1] = BYTE(sub.size());
  sid[7] = bAuthority;
  if (!sub.empty()) memcpy(sid.data() + 8, sub.data(), 4 * sub.size());
  return sid;
}

// Reads the bytes without checking them, so the SID must be valid already.
std::string SidToString(const void *pSid) {
  const BYTE *p = SidData(pSid);
  uint64_t nAuthority = 0;
  // The authority is stored with its highest byte first, so bytes 0 0 0 0 0 5 give 5.
  for (int i = 2; i < 8; ++i) nAuthority = (nAuthority << 8) | p[i];
  char sz[32];
  // An authority that needs more than 32 bits is written as twelve hex digits, a smaller one in
  // decimal.
  if (nAuthority >> 32)
    snprintf(sz, sizeof sz, "0x%02X%02X%02X%02X%02X%02X", p[2], p[3], p[4], p[5], p[6], p[7]);
  else
    snprintf(sz, sizeof sz, "%u", unsigned(nAuthority));
  std::string str = "S-" + std::to_string(p[0]) + "-" + sz;
  for (BYTE i = 0; i < p[1]; ++i) {
    DWORD dw;
    // Copied instead of read through a DWORD pointer, since the caller's SID may not be aligned.
    memcpy(&dw, p + 8 + 4 * i, 4);
    str += "-" + std::to_string(dw);
  }
  return str;
}

// Accepts a two-letter alias or the form S-1-authority-sub..., and writes the output only on
// success. "S-1-5-32-544" is split into the parts 1, 5, 32 and 544: revision, authority and two
// sub-authorities.
bool SidFromString(const char *psz, SidBytes *pOut) {
  if (!psz) return false;
  static const struct {
    const char *pszAlias;
    BYTE bAuthority;
    std::vector<DWORD> sub;
  } kAliases[] = {
      {"WD", 1, {0}},       {"CO", 3, {0}},       {"CG", 3, {1}},       {"NU", 5, {2}},
      {"IU", 5, {4}},       {"SU", 5, {6}},       {"AN", 5, {7}},       {"AU", 5, {11}},
      {"SY", 5, {18}},      {"LS", 5, {19}},      {"NS", 5, {20}},      {"BA", 5, {32, 544}},
      {"BU", 5, {32, 545}}, {"BG", 5, {32, 546}}, {"PU", 5, {32, 547}}, {"BO", 5, {32, 551}},
  };
  for (const auto &a : kAliases) {
    // Aliases match in upper case only, while the "S" of the long form may have either case.
    if (strcmp(psz, a.pszAlias) == 0) {
      *pOut = MakeSid(a.bAuthority, a.sub);
      return true;
    }
  }
  if (toupper((unsigned char)psz[0]) != 'S' || psz[1] != '-') return false;
  std::vector<uint64_t> parts;
  const char *p = psz + 2;
  for (;;) {
    // strtoull would accept leading spaces and signs, so a digit is demanded before it is called.
    if (!isdigit((unsigned char)*p)) return false;
    // The base is chosen for each part, because base 0 would read a leading zero as octal.
    int nBase = (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) ? 16 : 10;
    char *pEnd;
    errno = 0;
    unsigned long long n = strtoull(p, &pEnd, nBase);
    // errno was cleared before the call, so a value set now means that the number overflowed 64
    // bits.
    if (errno || pEnd == p) return false;
    parts.push_back(n);
    p = pEnd;
    // The text must end right after a number. "S-1-5-" fails above instead, because no digit
    // follows the last dash.
    if (*p == 0) break;
    if (*p != '-') return false;
    ++p;
  }
  // Revision, authority and 1 to 15 sub-authorities.
  if (parts.size() < 3 || parts.size() > 2 + SID_MAX_SUB_AUTHORITIES || parts[0] != SID_REVISION) return false;
  // The authority has six bytes, so anything of 48 bits or more is refused.
  if (parts[1] >> 48) return false;
  std::vector<DWORD> sub;
  for (size_t i = 2; i < parts.size(); ++i) {
    if (parts[i] > 0xFFFFFFFFull) return false;
    sub.push_back(DWORD(parts[i]));
  }
  *pOut = MakeSid(0, sub);
  // Overwrites the zero authority from the last byte backwards: for 5, byte 7 becomes 5 and bytes
  // 2 to 6 stay 0.
  for (int i = 0; i < 6; ++i) (*pOut)[7 - i] = BYTE(parts[1] >> (8 * i));
  return true;
}

// Takes "name" or "DOMAIN\name", ignoring case, and returns the first match in the order of
// AllAccounts. Without a domain, a well-known identity therefore wins over a user of the same
// name. The output is left alone when nothing matches.
bool FindAccountByName(const std::string &strName, AccountInfo *pOut) {
  std::string strDomain, strAccount = strName;
  size_t nSlash = strName.find('\\');
  if (nSlash != std::string::npos) {
    strDomain = strName.substr(0, nSlash);
    strAccount = strName.substr(nSlash + 1);
  }
  if (strAccount.empty()) {  // "DOMAIN\" names the domain
    strAccount = strDomain;
    strDomain.clear();
  }
  for (const AccountInfo &a : AllAccounts()) {
    if (strcasecmp(a.strName.c_str(), strAccount.c_str()) != 0) continue;
    // "\name" has an empty domain part and matches in any domain.
    if (nSlash != std::string::npos && !strDomain.empty() && strcasecmp(a.strDomain.c_str(), strDomain.c_str()) != 0)
      continue;
    *pOut = a;
    return true;
  }
  return false;
}

// Compares whole SIDs, so a user of another machine's domain is not found, even with a relative id
// that exists here.
bool FindAccountBySid(const void *pSid, AccountInfo *pOut) {
  if (!ValidSid(pSid)) return false;
  for (const AccountInfo &a : AllAccounts()) {
    if (SidEquals(a.sid.data(), pSid)) {
      *pOut = a;
      return true;
    }
  }
  return false;
}

// Makes an independent token: changes to the privileges or session of one do not reach the other.
// The copy gets a new id but keeps the authentication id, as it belongs to the same logon.
std::shared_ptr<Token> Token::Copy() const {
  auto t = std::make_shared<Token>();
  t->user = user;
  t->bSystem = bSystem;
  t->dwLogonType = dwLogonType;
  t->groups = groups;
  t->owner = owner;
  t->primaryGroup = primaryGroup;
  t->type = type;
  t->level = level;
  t->id = NewLuid();
  t->authenticationId = authenticationId;
  // The lock covers the members that the token functions change later. NewLuid has been called by
  // now, so its lock is not taken inside this one.
  std::lock_guard<std::mutex> lock(m_lock);
  t->privileges = privileges;
  t->dwSession = dwSession;
  return t;
}

// Tells whether the privilege is in the token at all, in whichever state; Enabled also asks for it
// to be switched on.
bool Token::Holds(DWORD dwLuid) const {
  std::lock_guard<std::mutex> lock(m_lock);
  for (const Privilege &p : privileges)
    if (p.dwLuid == dwLuid) return true;
  return false;
}

bool Token::Enabled(DWORD dwLuid) const {
  std::lock_guard<std::mutex> lock(m_lock);
  for (const Privilege &p : privileges)
    if (p.dwLuid == dwLuid) return (p.dwAttributes & SE_PRIVILEGE_ENABLED) != 0;
  return false;
}

// The token's own user counts as a member. A group counts only while it is enabled and not marked
// for denial only. No lock is taken, since groups are not changed once the token is in use.
bool Token::IsMember(const void *pSid) const {
  if (SidEquals(user.sid.data(), pSid)) return true;
  for (const Group &g : groups)
    if ((g.dwAttributes & SE_GROUP_ENABLED) && !(g.dwAttributes & SE_GROUP_USE_FOR_DENY_ONLY) &&
        SidEquals(g.sid.data(), pSid))
      return true;
  return false;
}

// Logs an account on by name. It returns null for an unknown name and for groups, aliases and
// domains; the three service identities are let through although they are listed as well-known
// groups.
std::shared_ptr<Token> CreateAccountToken(const std::string &strAccount, DWORD dwSession, DWORD dwLogonType) {
  AccountInfo a;
  if (!FindAccountByName(strAccount, &a)) return nullptr;
  bool bService = a.strDomain == "NT AUTHORITY" &&
                  (a.strName == "SYSTEM" || a.strName == "LOCAL SERVICE" || a.strName == "NETWORK SERVICE");
  if (a.use != SidTypeUser && !bService) return nullptr;
  // Setting W32_LOGON_SID to "0" leaves the logon SID out of new tokens; unset or any other value
  // keeps it.
  const char *pszLogon = getenv("W32_LOGON_SID");
  return BuildToken(a, dwSession, dwLogonType, !(pszLogon && strcmp(pszLogon, "0") == 0));
}

namespace {

const struct {
  const char *pszName;
  DWORD dwLogonType;
} kLogonTypes[] = {
    {"interactive", LOGON32_LOGON_INTERACTIVE},
    {"network", LOGON32_LOGON_NETWORK},
    {"batch", LOGON32_LOGON_BATCH},
    {"service", LOGON32_LOGON_SERVICE},
};

}  // namespace

// Leaves the output untouched when the name is NULL or unknown. ProcessToken relies on this to
// keep its interactive default when W32_LOGON is missing.
bool LogonTypeFromName(const char *pszName, DWORD *pdwLogonType) {
  for (const auto &l : kLogonTypes) {
    if (pszName && strcasecmp(pszName, l.pszName) == 0) {
      *pdwLogonType = l.dwLogonType;
      return true;
    }
  }
  return false;
}

const char *LogonTypeName(DWORD dwLogonType) {
  for (const auto &l : kLogonTypes)
    if (l.dwLogonType == dwLogonType) return l.pszName;
  return "interactive";
}

// Computed, not random, so processes with the same kind, type and session share the SID. An
// interactive user in session 1 gets 0x10000 + 0x100 + 0x01 = 65793, thus S-1-5-5-0-65793; SYSTEM
// in session 0 gets 65767.
SidBytes LogonSid(bool bSystem, DWORD dwLogonType, DWORD dwSession) {
  // S-1-5-5-0-n: one logon session per account kind, logon type and terminal session.
  DWORD dwKind = bSystem ? 0xE7 : dwLogonType == LOGON32_LOGON_INTERACTIVE ? 0x01 : dwLogonType;
  return MakeSid(5, {5, 0, 0x10000 + dwSession * 0x100 + dwKind});
}

// Windows 9x has session 0 alone. NT has 0, and 1 from major version 5 on, without any entry;
// other sessions must be listed in the sessions file that W32LogonSession writes.
bool SessionExists(DWORD dwSession) {
  const W32Profile &p = CurrentProfile();
  if (p.dwPlatformId != VER_PLATFORM_WIN32_NT) return dwSession == 0;
  if (dwSession == 0 || (dwSession == 1 && p.dwMajorVersion >= 5)) return true;
  for (const auto &line : ReadMachineSettings(kSessionsFile))
    if (strtoul(line.first.c_str(), nullptr, 10) == dwSession) return true;
  return false;
}

// Builds the token on first use and returns the same one until the machine folder changes or
// W32SetProcessLogon drops it. The identity comes from the override if one is set, else from the
// environment, else from the profile. Handles and threads share this object, so a privilege
// enabled through one handle is enabled for the whole process.
std::shared_ptr<Token> ProcessToken() {
  ProcessIdentity &id = Identity();
  std::string strMachine = MachineRoot();
  // Held until the token is stored, so that two threads asking at once get the same one.
  std::lock_guard<std::mutex> lock(id.lock);
  if (id.pToken && id.strMachine == strMachine) return id.pToken;
  std::string strUser;
  const char *pszSession = nullptr;
  DWORD dwLogonType = LOGON32_LOGON_INTERACTIVE;
  if (id.bOverride) {
    strUser = id.strUser;
    dwLogonType = id.dwLogonType;
  } else {
    const char *pszUser = getenv("W32_USER");
    strUser = (pszUser && *pszUser) ? pszUser : CurrentProfile().szUserName;
    pszSession = getenv("W32_SESSION");
    LogonTypeFromName(getenv("W32_LOGON"), &dwLogonType);
  }
  AccountInfo a;
  // An unknown name falls back to the profile's user. The lookup is then repeated, because the
  // session default depends on the account really used.
  if (!FindAccountByName(strUser, &a)) strUser = CurrentProfile().szUserName;
  bool bSystem = FindAccountByName(strUser, &a) && SidEquals(a.sid.data(), MakeSid(5, {18}).data());
  // An override's session wins, then W32_SESSION, then the default: 0 for SYSTEM, 1 for a user on
  // major version 5 or later.
  DWORD dwSession = id.bOverride ? id.dwSession
                    : (pszSession && *pszSession) ? DWORD(strtoul(pszSession, nullptr, 10))
                                                  : DefaultSession(bSystem);
  std::shared_ptr<Token> t = CreateAccountToken(strUser, dwSession, dwLogonType);
  // Reached when the name belongs to something that cannot log on, such as the group "Users".
  if (!t) t = CreateAccountToken("Administrator", dwSession, dwLogonType);
  id.pToken = t;
  id.strMachine = strMachine;
  return t;
}

// The token that access decisions use: the thread's impersonation token if there is one, else the
// process's.
std::shared_ptr<Token> EffectiveToken() {
  if (t_pImpersonation) return t_pImpersonation;
  return ProcessToken();
}

// Replaces the calling thread's token; null ends the impersonation, which is what RevertToSelf
// does.
void SetThreadImpersonation(std::shared_ptr<Token> pToken) { t_pImpersonation = std::move(pToken); }

// Finds the table position, ignoring case. NULL and unknown names give 0, which no privilege uses.
DWORD PrivilegeLuid(const char *pszName) {
  if (!pszName) return 0;
  for (DWORD i = 0; i < kPrivilegeCount; ++i)
    if (kPrivilegeNames[i] && strcasecmp(kPrivilegeNames[i], pszName) == 0) return i;
  return 0;
}

// A privilege that is held but disabled gives false, and so does an unknown name.
bool TokenPrivilegeEnabled(const char *pszPrivilege) {
  DWORD dwLuid = PrivilegeLuid(pszPrivilege);
  return dwLuid != 0 && EffectiveToken()->Enabled(dwLuid);
}

std::string CurrentUserSidString() { return SidToString(EffectiveToken()->user.sid.data()); }
std::string CurrentUserName() { return EffectiveToken()->user.strName; }

// Uses the process token on purpose of its result: impersonation does not move the process to
// another session.
DWORD CurrentSessionId() {
  std::shared_ptr<Token> t = ProcessToken();
  std::lock_guard<std::mutex> lock(t->m_lock);
  return t->dwSession;
}

bool CurrentUserIsSystem() { return EffectiveToken()->bSystem; }

// SYSTEM counts even if its group list were to change; others need an enabled Administrators
// group, so the test follows the groups and not the account's flag.
bool CurrentUserIsAdministrator() {
  std::shared_ptr<Token> t = EffectiveToken();
  return t->bSystem || t->IsMember(MakeSid(5, {32, 544}).data());
}

// Produces the variables that ProcessToken reads, so that a process started with them takes on the
// token's user, session and logon type. Privilege changes are not carried over.
std::vector<std::string> IdentityEnvironment(const Token &token) {
  std::lock_guard<std::mutex> lock(token.m_lock);
  return {"W32_USER=" + token.user.strName, "W32_SESSION=" + std::to_string(token.dwSession),
          std::string("W32_LOGON=") + LogonTypeName(token.dwLogonType)};
}

}  // namespace w32

using namespace w32;

namespace {

// A token handle's access must include dwNeeded.
std::shared_ptr<Token> TokenFromHandle(HANDLE h, DWORD dwNeeded, DWORD *pError) {
  DWORD dwAccess = 0;
  std::shared_ptr<Token> t = ReferenceHandleAs<Token>(h, &dwAccess);
  if (!t) {
    *pError = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  if ((dwAccess & dwNeeded) != dwNeeded) {
    *pError = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  return t;
}

// Turns generic rights into token rights, since TokenFromHandle tests specific bits.
// MAXIMUM_ALLOWED and GENERIC_ALL give full access; bits that tokens do not know are dropped.
DWORD TokenAccess(DWORD dwDesired) {
  if (dwDesired & (MAXIMUM_ALLOWED | GENERIC_ALL)) return TOKEN_ALL_ACCESS;
  DWORD dw = dwDesired & (TOKEN_ALL_ACCESS);
  if (dwDesired & GENERIC_READ) dw |= TOKEN_READ;
  if (dwDesired & GENERIC_WRITE) dw |= TOKEN_WRITE;
  if (dwDesired & GENERIC_EXECUTE) dw |= TOKEN_EXECUTE;
  return dw;
}

// Lays out structures that hold SID pointers: the fixed part first, then the SIDs.
class InfoWriter {
public:
  // The fixed part is rounded up to a multiple of 8, so that the first SID starts aligned: 12
  // bytes become 16. m_nSize is initialised from m_nFixed, so the members must stay declared in
  // this order.
  InfoWriter(size_t nFixed) : m_nFixed((nFixed + 7) & ~size_t(7)), m_nSize(m_nFixed) {}
  size_t AddSid(const SidBytes &sid) {
    size_t nAt = m_nSize;
    m_sids.push_back({nAt, sid});
    m_nSize += sid.size();
    return nAt;
  }
  size_t Size() const { return m_nSize; }
  void WriteSids(BYTE *pOut) const {
    for (const auto &s : m_sids) memcpy(pOut + s.first, s.second.data(), s.second.size());
  }

private:
  size_t m_nFixed;
  size_t m_nSize;
  std::vector<std::pair<size_t, SidBytes>> m_sids;
};

BOOL NotOn9x() { return WinFail(ERROR_CALL_NOT_IMPLEMENTED); }

}  // namespace

// The handle refers to the process's live token, not to a copy, so changes made through it affect
// that process. The access granted is fixed here and checked at each later use.
W32API_FN BOOL WINAPI OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle) {
  if (IsWin9x()) return NotOn9x();
  if (!TokenHandle) return WinFail(ERROR_INVALID_PARAMETER);
  std::shared_ptr<KernelObject> p = ReferenceHandle(ProcessHandle);
  std::shared_ptr<Token> t = p ? TokenOfProcess(p) : nullptr;
  if (!t) return WinFail(ERROR_INVALID_HANDLE);
  *TokenHandle = InsertHandle(t, TokenAccess(DesiredAccess));
  return TRUE;
}

W32API_FN BOOL WINAPI OpenThreadToken(HANDLE ThreadHandle, DWORD DesiredAccess, BOOL OpenAsSelf, PHANDLE TokenHandle) {
  if (IsWin9x()) return NotOn9x();
  if (!TokenHandle) return WinFail(ERROR_INVALID_PARAMETER);
  std::shared_ptr<KernelObject> p = ReferenceHandle(ThreadHandle);
  if (!p) return WinFail(ERROR_INVALID_HANDLE);
  // Impersonation tokens are kept per thread, so the caller's own thread is the one that can be
  // asked. Programs usually treat ERROR_NO_TOKEN as the cue to open the process token instead.
  if (p != CurrentThreadObject() || !t_pImpersonation) return WinFail(ERROR_NO_TOKEN);
  *TokenHandle = InsertHandle(t_pImpersonation, TokenAccess(DesiredAccess));
  return TRUE;
}

// Every class works alike: set the size in "out", fill the caller's buffer if it is large enough,
// then let the common end report the size. A first call with no buffer thus fails with
// ERROR_INSUFFICIENT_BUFFER but returns the length to allocate. The vector serves for its size;
// the data is written straight to the caller.
W32API_FN BOOL WINAPI GetTokenInformation(HANDLE TokenHandle, TOKEN_INFORMATION_CLASS TokenInformationClass,
                                          LPVOID TokenInformation, DWORD TokenInformationLength,
                                          PDWORD ReturnLength) {
  if (IsWin9x()) return NotOn9x();
  DWORD dwError = 0;
  std::shared_ptr<Token> t = TokenFromHandle(TokenHandle, TOKEN_QUERY, &dwError);
  if (!t) return WinFail(dwError);
  if (!ReturnLength) return WinFail(ERROR_INVALID_PARAMETER);
  std::vector<BYTE> out;
  switch (TokenInformationClass) {
    case TokenUser:
    case TokenOwner:
    case TokenPrimaryGroup: {
      // One pointer (with the user's attributes for TokenUser) and the SID.
      size_t nFixed = TokenInformationClass == TokenUser ? sizeof(TOKEN_USER) : sizeof(PSID);
      InfoWriter w(nFixed);
      const SidBytes &sid = TokenInformationClass == TokenUser    ? t->user.sid
                            : TokenInformationClass == TokenOwner ? t->owner
                                                                  : t->primaryGroup;
      size_t nAt = w.AddSid(sid);
      out.resize(w.Size());
      if (TokenInformationLength >= out.size() && TokenInformation) {
        BYTE *pBase = static_cast<BYTE *>(TokenInformation);
        // Clears the attributes of TokenUser as well as the pointer.
        memset(pBase, 0, nFixed);
        // Points into the caller's own buffer, so the result must not be moved to another address
        // as plain bytes.
        PSID pSid = pBase + nAt;
        memcpy(pBase, &pSid, sizeof pSid);
        w.WriteSids(pBase);
      }
      break;
    }
    case TokenGroups: {
      size_t n = t->groups.size();
      // The array starts at its offset in TOKEN_GROUPS, because the declared structure already
      // contains one element.
      InfoWriter w(offsetof(TOKEN_GROUPS, Groups) + n * sizeof(SID_AND_ATTRIBUTES));
      std::vector<size_t> at;
      for (const Token::Group &g : t->groups) at.push_back(w.AddSid(g.sid));
      out.resize(w.Size());
      if (TokenInformationLength >= out.size() && TokenInformation) {
        BYTE *pBase = static_cast<BYTE *>(TokenInformation);
        TOKEN_GROUPS *pGroups = static_cast<TOKEN_GROUPS *>(TokenInformation);
        pGroups->GroupCount = DWORD(n);
        for (size_t i = 0; i < n; ++i) {
          pGroups->Groups[i].Sid = pBase + at[i];
          pGroups->Groups[i].Attributes = t->groups[i].dwAttributes;
        }
        w.WriteSids(pBase);
      }
      break;
    }
    case TokenPrivileges: {
      std::vector<Token::Privilege> privs;
      {
        std::lock_guard<std::mutex> lock(t->m_lock);
        // Copied under the lock, so the size and the entries written come from the same state even
        // if another thread adjusts the token.
        privs = t->privileges;
      }
      // Four bytes for the count and twelve per privilege: three privileges take 40 bytes.
      size_t nSize = offsetof(TOKEN_PRIVILEGES, Privileges) + privs.size() * sizeof(LUID_AND_ATTRIBUTES);
      out.resize(nSize);
      if (TokenInformationLength >= nSize && TokenInformation) {
        TOKEN_PRIVILEGES *p = static_cast<TOKEN_PRIVILEGES *>(TokenInformation);
        p->PrivilegeCount = DWORD(privs.size());
        for (size_t i = 0; i < privs.size(); ++i) {
          p->Privileges[i].Luid = LUID{privs[i].dwLuid, 0};
          p->Privileges[i].Attributes = privs[i].dwAttributes;
        }
      }
      break;
    }
    case TokenType:
      out.resize(sizeof(TOKEN_TYPE));
      if (TokenInformationLength >= out.size() && TokenInformation) *static_cast<TOKEN_TYPE *>(TokenInformation) = t->type;
      break;
    case TokenImpersonationLevel:
      // A primary token has no impersonation level to report.
      if (t->type != TokenImpersonation) return WinFail(ERROR_INVALID_PARAMETER);
      out.resize(sizeof(SECURITY_IMPERSONATION_LEVEL));
      if (TokenInformationLength >= out.size() && TokenInformation)
        *static_cast<SECURITY_IMPERSONATION_LEVEL *>(TokenInformation) = t->level;
      break;
    case TokenStatistics: {
      out.resize(sizeof(TOKEN_STATISTICS));
      if (TokenInformationLength >= out.size() && TokenInformation) {
        TOKEN_STATISTICS s{};
        s.TokenId = t->id;
        s.AuthenticationId = t->authenticationId;
        // The largest positive time stands for a logon that does not expire.
        s.ExpirationTime.QuadPart = 0x7FFFFFFFFFFFFFFFll;
        s.TokenType = t->type;
        s.ImpersonationLevel = t->level;
        s.GroupCount = DWORD(t->groups.size());
        std::lock_guard<std::mutex> lock(t->m_lock);
        s.PrivilegeCount = DWORD(t->privileges.size());
        s.ModifiedId = t->id;
        memcpy(TokenInformation, &s, sizeof s);
      }
      break;
    }
    case TokenSessionId:
      // NT before major version 5 does not know this class, and SetTokenInformation refuses it
      // there as well.
      if (CurrentProfile().dwMajorVersion < 5) return WinFail(ERROR_INVALID_PARAMETER);
      out.resize(sizeof(DWORD));
      if (TokenInformationLength >= out.size() && TokenInformation) {
        std::lock_guard<std::mutex> lock(t->m_lock);
        *static_cast<DWORD *>(TokenInformation) = t->dwSession;
      }
      break;
    default:
      // Classes these Windows versions do not have (TokenElevation and later).
      return WinFail(ERROR_INVALID_PARAMETER);
  }
  *ReturnLength = DWORD(out.size());
  // The length has been stored by now, so the caller can retry with a buffer of that size.
  if (TokenInformationLength < out.size() || !TokenInformation) return WinFail(ERROR_INSUFFICIENT_BUFFER);
  return TRUE;
}

W32API_FN BOOL WINAPI SetTokenInformation(HANDLE TokenHandle, TOKEN_INFORMATION_CLASS TokenInformationClass,
                                          LPVOID TokenInformation, DWORD TokenInformationLength) {
  if (IsWin9x()) return NotOn9x();
  // Windows NT 4.0 has no terminal sessions.
  if (TokenInformationClass != TokenSessionId || CurrentProfile().dwMajorVersion < 5)
    return WinFail(ERROR_INVALID_PARAMETER);
  DWORD dwError = 0;
  std::shared_ptr<Token> t = TokenFromHandle(TokenHandle, TOKEN_ADJUST_SESSIONID, &dwError);
  if (!t) return WinFail(dwError);
  if (!TokenInformation || TokenInformationLength < sizeof(DWORD)) return WinFail(ERROR_INSUFFICIENT_BUFFER);
  // Asks the caller's effective token, not the one being changed. It must come before the lock
  // below: both may be the same token, and its m_lock cannot be taken twice by one thread.
  if (!TokenPrivilegeEnabled(SE_TCB_NAME)) return WinFail(ERROR_PRIVILEGE_NOT_HELD);
  std::lock_guard<std::mutex> lock(t->m_lock);
  // The session number is stored as given, without asking SessionExists.
  t->dwSession = *static_cast<const DWORD *>(TokenInformation);
  return TRUE;
}

W32API_FN BOOL WINAPI DuplicateTokenEx(HANDLE hExistingToken, DWORD dwDesiredAccess,
                                       LPSECURITY_ATTRIBUTES lpTokenAttributes,
                                       SECURITY_IMPERSONATION_LEVEL ImpersonationLevel, TOKEN_TYPE TokenType,
                                       PHANDLE phNewToken) {
  if (IsWin9x()) return NotOn9x();
  DWORD dwError = 0, dwAccess = 0;
  std::shared_ptr<Token> t = TokenFromHandle(hExistingToken, TOKEN_DUPLICATE, &dwError);
  if (!t) return WinFail(dwError);
  if (!phNewToken || (TokenType != TokenPrimary && TokenType != TokenImpersonation) ||
      ImpersonationLevel > SecurityDelegation)
    return WinFail(ERROR_INVALID_PARAMETER);
  // A copy may not reach further than its source: from a token at SecurityIdentification,
  // SecurityImpersonation is refused. This also holds when a primary token is asked for.
  if (t->type == TokenImpersonation && ImpersonationLevel > t->level) return WinFail(ERROR_BAD_IMPERSONATION_LEVEL);
  // Fetches the rights of the source handle, which the new handle gets when the desired access is
  // 0.
  ReferenceHandle(hExistingToken, &dwAccess);
  std::shared_ptr<Token> pCopy = t->Copy();
  // Set on the copy before a handle to it exists, so no other thread can see the token half
  // changed.
  pCopy->type = TokenType;
  pCopy->level = TokenType == TokenImpersonation ? ImpersonationLevel : SecurityAnonymous;
  *phNewToken = InsertHandle(pCopy, dwDesiredAccess == 0 ? dwAccess : TokenAccess(dwDesiredAccess),
                             lpTokenAttributes && lpTokenAttributes->bInheritHandle);
  return TRUE;
}

W32API_FN BOOL WINAPI RevertToSelf(void) {
  SetThreadImpersonation(nullptr);
  return TRUE;
}

// Works in three stages under one lock: collect the changes, report the old state, then apply. A
// PreviousState buffer that is too small thus fails before anything has changed. NewState is no
// longer read once PreviousState is written, so both may be the same buffer.
W32API_FN BOOL WINAPI AdjustTokenPrivileges(HANDLE TokenHandle, BOOL DisableAllPrivileges, PTOKEN_PRIVILEGES NewState,
                                            DWORD BufferLength, PTOKEN_PRIVILEGES PreviousState,
                                            PDWORD ReturnLength) {
  if (IsWin9x()) return NotOn9x();
  DWORD dwError = 0;
  std::shared_ptr<Token> t =
      TokenFromHandle(TokenHandle, TOKEN_ADJUST_PRIVILEGES | (PreviousState ? TOKEN_QUERY : 0), &dwError);
  if (!t) return WinFail(dwError);
  if (!DisableAllPrivileges && !NewState) return WinFail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> lock(t->m_lock);
  // What changes, and what the caller learns of the state before.
  std::vector<std::pair<size_t, DWORD>> changes;  // index in the token, new attributes
  bool bNotAll = false;
  if (DisableAllPrivileges) {
    for (size_t i = 0; i < t->privileges.size(); ++i)
      if (t->privileges[i].dwAttributes & SE_PRIVILEGE_ENABLED)
        changes.push_back({i, t->privileges[i].dwAttributes & ~DWORD(SE_PRIVILEGE_ENABLED)});
  } else {
    for (DWORD n = 0; n < NewState->PrivilegeCount; ++n) {
      const LUID_AND_ATTRIBUTES &la = NewState->Privileges[n];
      size_t i = 0;
      while (i < t->privileges.size() && !(la.Luid.HighPart == 0 && t->privileges[i].dwLuid == la.Luid.LowPart)) ++i;
      if (i == t->privileges.size()) {
        // A privilege the token lacks is skipped and the rest still applied. The call succeeds,
        // and the last error tells the caller.
        bNotAll = true;
        continue;
      }
      DWORD dwOld = t->privileges[i].dwAttributes;
      DWORD dwNew = (la.Attributes & SE_PRIVILEGE_ENABLED) ? (dwOld | SE_PRIVILEGE_ENABLED)
                                                           : (dwOld & ~DWORD(SE_PRIVILEGE_ENABLED));
      // All bits set marks the entry for removal; it is erased after the changes are applied, as
      // erasing now would shift the indexes already collected.
      if (la.Attributes & SE_PRIVILEGE_REMOVED) dwNew = ~DWORD(0);
      // Privileges already in the wanted state are left out, so PreviousState lists just those
      // that changed.
      if (dwNew != dwOld) changes.push_back({i, dwNew});
    }
  }
  if (PreviousState) {
    // Two changes need 4 + 2 * 12 = 28 bytes.
    DWORD dwNeeded = DWORD(offsetof(TOKEN_PRIVILEGES, Privileges) + changes.size() * sizeof(LUID_AND_ATTRIBUTES));
    if (ReturnLength) *ReturnLength = dwNeeded;
    if (BufferLength < dwNeeded) return WinFail(ERROR_INSUFFICIENT_BUFFER);
    PreviousState->PrivilegeCount = DWORD(changes.size());
    for (size_t k = 0; k < changes.size(); ++k) {
      PreviousState->Privileges[k].Luid = LUID{t->privileges[changes[k].first].dwLuid, 0};
      PreviousState->Privileges[k].Attributes = t->privileges[changes[k].first].dwAttributes;
    }
  }
  for (const auto &c : changes) t->privileges[c.first].dwAttributes = c.second;
  // Runs from the back, so that erasing an entry does not move those still to be looked at.
  for (size_t i = t->privileges.size(); i-- > 0;)
    if (t->privileges[i].dwAttributes == ~DWORD(0)) t->privileges.erase(t->privileges.begin() + i);
  // Set on success too: callers have to read the last error after TRUE to learn whether all
  // privileges were assigned.
  SetLastError(bNotAll ? ERROR_NOT_ALL_ASSIGNED : ERROR_SUCCESS);
  return TRUE;
}

// The number returned is the table position, with a high part of 0; AdjustTokenPrivileges matches
// against the same pair.
W32API_FN BOOL WINAPI LookupPrivilegeValueA(LPCSTR lpSystemName, LPCSTR lpName, PLUID lpLuid) {
  if (IsWin9x()) return NotOn9x();
  if (!IsLocalSystemName(lpSystemName)) return WinFail(RPC_S_SERVER_UNAVAILABLE);
  DWORD dwLuid = PrivilegeLuid(lpName);
  if (!dwLuid) return WinFail(ERROR_NO_SUCH_PRIVILEGE);
  if (!lpLuid) return WinFail(ERROR_INVALID_PARAMETER);
  *lpLuid = LUID{dwLuid, 0};
  return TRUE;
}

W32API_FN BOOL WINAPI LookupPrivilegeNameA(LPCSTR lpSystemName, PLUID lpLuid, LPSTR lpName, LPDWORD cchName) {
  if (IsWin9x()) return NotOn9x();
  if (!IsLocalSystemName(lpSystemName)) return WinFail(RPC_S_SERVER_UNAVAILABLE);
  if (!lpLuid || !cchName) return WinFail(ERROR_INVALID_PARAMETER);
  // The range test must come before the table is read. It also turns away the two empty slots.
  if (lpLuid->HighPart != 0 || lpLuid->LowPart >= kPrivilegeCount || !kPrivilegeNames[lpLuid->LowPart])
    return WinFail(ERROR_NO_SUCH_PRIVILEGE);
  const char *psz = kPrivilegeNames[lpLuid->LowPart];
  DWORD dwLen = DWORD(strlen(psz));
  // "<=" leaves room for the terminator: a name of 19 characters needs a buffer of 20. The count
  // is 20 on failure but 19 on success, without the terminator.
  if (!lpName || *cchName <= dwLen) {
    *cchName = dwLen + 1;
    return WinFail(ERROR_INSUFFICIENT_BUFFER);
  }
  memcpy(lpName, psz, dwLen + 1);
  *cchName = dwLen;
  return TRUE;
}

// The reverse of LookupAccountNameA. Name and domain are delivered together or not at all.
W32API_FN BOOL WINAPI LookupAccountSidA(LPCSTR lpSystemName, PSID Sid, LPSTR Name, LPDWORD cchName,
                                        LPSTR ReferencedDomainName, LPDWORD cchReferencedDomainName,
                                        PSID_NAME_USE peUse) {
  if (IsWin9x()) return NotOn9x();
  if (!IsLocalSystemName(lpSystemName)) return WinFail(RPC_S_SERVER_UNAVAILABLE);
  if (!ValidSid(Sid) || !cchName || !cchReferencedDomainName) return WinFail(ERROR_INVALID_PARAMETER);
  AccountInfo a;
  if (!FindAccountBySid(Sid, &a)) return WinFail(ERROR_NONE_MAPPED);
  DWORD dwName = DWORD(a.strName.size()), dwDomain = DWORD(a.strDomain.size());
  // If either buffer is too small, both needed sizes are returned, so one retry is enough. An
  // empty domain, as for Everyone, still needs one character.
  if (!Name || *cchName <= dwName || !ReferencedDomainName || *cchReferencedDomainName <= dwDomain) {
    *cchName = dwName + 1;
    *cchReferencedDomainName = dwDomain + 1;
    return WinFail(ERROR_INSUFFICIENT_BUFFER);
  }
  memcpy(Name, a.strName.c_str(), dwName + 1);
  memcpy(ReferencedDomainName, a.strDomain.c_str(), dwDomain + 1);
  *cchName = dwName;
  *cchReferencedDomainName = dwDomain;
  if (peUse) *peUse = a.use;
  return TRUE;
}

W32API_FN BOOL WINAPI LookupAccountNameA(LPCSTR lpSystemName, LPCSTR lpAccountName, PSID Sid, LPDWORD cbSid,
                                         LPSTR ReferencedDomainName, LPDWORD cchReferencedDomainName,
                                         PSID_NAME_USE peUse) {
  if (IsWin9x()) return NotOn9x();
  if (!IsLocalSystemName(lpSystemName)) return WinFail(RPC_S_SERVER_UNAVAILABLE);
  if (!lpAccountName || !cbSid || !cchReferencedDomainName) return WinFail(ERROR_INVALID_PARAMETER);
  AccountInfo a;
  if (!FindAccountByName(lpAccountName, &a)) return WinFail(ERROR_NONE_MAPPED);
  DWORD dwSid = DWORD(a.sid.size()), dwDomain = DWORD(a.strDomain.size());
  // The SID's size is in bytes and has no terminator, hence "<" here and "<=" for the domain.
  if (!Sid || *cbSid < dwSid || !ReferencedDomainName || *cchReferencedDomainName <= dwDomain) {
    *cbSid = dwSid;
    *cchReferencedDomainName = dwDomain + 1;
    return WinFail(ERROR_INSUFFICIENT_BUFFER);
  }
  memcpy(Sid, a.sid.data(), dwSid);
  memcpy(ReferencedDomainName, a.strDomain.c_str(), dwDomain + 1);
  *cbSid = dwSid;
  *cchReferencedDomainName = dwDomain;
  if (peUse) *peUse = a.use;
  return TRUE;
}

W32API_FN BOOL WINAPI CheckTokenMembership(HANDLE TokenHandle, PSID SidToCheck, PBOOL IsMember) {
  if (IsWin9x()) return NotOn9x();
  if (!IsMember || !ValidSid(SidToCheck)) return WinFail(ERROR_INVALID_PARAMETER);
  std::shared_ptr<Token> t;
  if (TokenHandle) {
    DWORD dwError = 0;
    t = TokenFromHandle(TokenHandle, TOKEN_QUERY, &dwError);
    if (!t) return WinFail(dwError);
    // An explicit handle must be an impersonation token. A program with a primary token duplicates
    // it first or passes NULL, which checks the effective token of either type.
    if (t->type != TokenImpersonation) return WinFail(ERROR_NO_IMPERSONATION_TOKEN);
  } else {
    t = EffectiveToken();
  }
  *IsMember = t->IsMember(SidToCheck) ? TRUE : FALSE;
  return TRUE;
}

W32API_FN BOOL WINAPI GetUserNameA(LPSTR lpBuffer, LPDWORD pcbBuffer) {
  if (!pcbBuffer) return WinFail(ERROR_INVALID_PARAMETER);
  // Windows 9x has no tokens, so the profile's name is used. On NT an impersonating thread gets
  // the impersonated user's name.
  std::string strName = IsWin9x() ? std::string(CurrentProfile().szUserName) : CurrentUserName();
  DWORD dwNeeded = DWORD(strName.size() + 1);
  if (!lpBuffer || *pcbBuffer < dwNeeded) {
    *pcbBuffer = dwNeeded;
    return WinFail(ERROR_INSUFFICIENT_BUFFER);
  }
  memcpy(lpBuffer, strName.c_str(), dwNeeded);
  *pcbBuffer = dwNeeded;
  return TRUE;
}

// Takes up to eight sub-authorities, as many as it has parameters, and ignores those beyond the
// count. The memory comes from malloc and must be released with FreeSid, not LocalFree.
W32API_FN BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority, BYTE nSubAuthorityCount,
                                               DWORD nSubAuthority0, DWORD nSubAuthority1, DWORD nSubAuthority2,
                                               DWORD nSubAuthority3, DWORD nSubAuthority4, DWORD nSubAuthority5,
                                               DWORD nSubAuthority6, DWORD nSubAuthority7, PSID *pSid) {
  if (!pIdentifierAuthority || !pSid || nSubAuthorityCount > 8) return WinFail(ERROR_INVALID_PARAMETER);
  const DWORD sub[8] = {nSubAuthority0, nSubAuthority1, nSubAuthority2, nSubAuthority3,
                        nSubAuthority4, nSubAuthority5, nSubAuthority6, nSubAuthority7};
  BYTE *p = static_cast<BYTE *>(malloc(8 + 4 * nSubAuthorityCount));
  if (!p) return WinFail(ERROR_NOT_ENOUGH_MEMORY);
  p[0] = SID_REVISION;
  p[1] = nSubAuthorityCount;
  memcpy(p + 2, pIdentifierAuthority->Value, 6);
  memcpy(p + 8, sub, 4 * nSubAuthorityCount);
  *pSid = p;
  return TRUE;
}

// Pairs with malloc in AllocateAndInitializeSid. NULL is allowed, and the result is NULL.
W32API_FN PVOID WINAPI FreeSid(PSID pSid) {
  free(pSid);
  return nullptr;
}

W32API_FN BOOL WINAPI IsValidSid(PSID pSid) { return ValidSid(pSid) ? TRUE : FALSE; }

W32API_FN DWORD WINAPI GetLengthSid(PSID pSid) { return ValidSid(pSid) ? SidLength(pSid) : 0; }

W32API_FN BOOL WINAPI EqualSid(PSID pSid1, PSID pSid2) {
  // Clears the last error, so a FALSE for different SIDs does not leave an old error code behind.
  SetLastError(ERROR_SUCCESS);
  return SidEquals(pSid1, pSid2) ? TRUE : FALSE;
}

W32API_FN BOOL WINAPI CopySid(DWORD nDestinationSidLength, PSID pDestinationSid, PSID pSourceSid) {
  if (!ValidSid(pSourceSid)) return WinFail(ERROR_INVALID_SID);
  if (!pDestinationSid || nDestinationSidLength < SidLength(pSourceSid)) return WinFail(ERROR_INSUFFICIENT_BUFFER);
  // memmove allows the two SIDs to overlap.
  memmove(pDestinationSid, pSourceSid, SidLength(pSourceSid));
  return TRUE;
}

// Returns a pointer into the SID, through which callers may also write. The index must be below
// the count, as nothing is checked here.
W32API_FN PDWORD WINAPI GetSidSubAuthority(PSID pSid, DWORD nSubAuthority) {
  SetLastError(ERROR_SUCCESS);
  return reinterpret_cast<PDWORD>(static_cast<BYTE *>(pSid) + 8 + 4 * nSubAuthority);
}

// Points at the count byte itself, so a write through it changes the SID's length.
W32API_FN PUCHAR WINAPI GetSidSubAuthorityCount(PSID pSid) {
  SetLastError(ERROR_SUCCESS);
  return static_cast<PUCHAR>(pSid) + 1;
}

W32API_FN PSID_IDENTIFIER_AUTHORITY WINAPI GetSidIdentifierAuthority(PSID pSid) {
  SetLastError(ERROR_SUCCESS);
  return reinterpret_cast<PSID_IDENTIFIER_AUTHORITY>(static_cast<BYTE *>(pSid) + 2);
}

// The text is allocated with LocalAlloc and belongs to the caller, who releases it with LocalFree.
W32API_FN BOOL WINAPI ConvertSidToStringSidA(PSID Sid, LPSTR *StringSid) {
  if (!StringSid) return WinFail(ERROR_INVALID_PARAMETER);
  if (!ValidSid(Sid)) return WinFail(ERROR_INVALID_SID);
  std::string str = SidToString(Sid);
  char *p = static_cast<char *>(LocalAlloc(LMEM_FIXED, str.size() + 1));
  if (!p) return WinFail(ERROR_NOT_ENOUGH_MEMORY);
  memcpy(p, str.c_str(), str.size() + 1);
  *StringSid = p;
  return TRUE;
}

// Accepts what SidFromString does, aliases such as "BA" included. The caller frees the result with
// LocalFree.
W32API_FN BOOL WINAPI ConvertStringSidToSidA(LPCSTR StringSid, PSID *Sid) {
  if (!StringSid || !Sid) return WinFail(ERROR_INVALID_PARAMETER);
  SidBytes sid;
  if (!SidFromString(StringSid, &sid)) return WinFail(ERROR_INVALID_SID);
  void *p = LocalAlloc(LMEM_FIXED, sid.size());
  if (!p) return WinFail(ERROR_NOT_ENOUGH_MEMORY);
  memcpy(p, sid.data(), sid.size());
  *Sid = p;
  return TRUE;
}

// Adds a user or changes the administrator flag of an existing one, then rewrites the whole file
// from the merged list, built-in users included. Tokens made earlier keep their groups and
// privileges.
W32API_FN BOOL W32SetUserAccount(const char *pszName, BOOL bAdministrator) {
  // These characters would break the "name=value" lines or be taken for a domain separator by
  // FindAccountByName.
  if (!pszName || !*pszName || strchr(pszName, '=') || strchr(pszName, '\\') || strchr(pszName, '\n'))
    return WinFail(ERROR_INVALID_PARAMETER);
  std::map<std::string, std::pair<std::string, UserEntry>> users = MachineUsers();
  DWORD dwRid = 1001;
  // Finds the first number above those in use: with 500, 501, 1000, 1001 and 1005 the new user
  // gets 1006. Relative ids from 0x10000 on are not counted.
  for (const auto &u : users)
    if (u.second.second.dwRid >= dwRid && u.second.second.dwRid < 0x10000) dwRid = u.second.second.dwRid + 1;
  auto it = users.find(Upper(pszName));
  // An existing user keeps the relative id and the spelling, so the SID stays the same.
  if (it != users.end()) dwRid = it->second.second.dwRid;
  users[Upper(pszName)] = {it != users.end() ? it->second.first : std::string(pszName), {dwRid, bAdministrator != 0}};
  std::string strText = "; Users of the simulated machine: name=relative id,admin|user\n[Users]\n";
  for (const auto &u : users)
    strText += u.second.first + "=" + std::to_string(u.second.second.dwRid) + (u.second.second.bAdmin ? ",admin\n" : ",user\n");
  DWORD dwError = WriteMachineSettings(kAccountsFile, strText);
  return dwError == ERROR_SUCCESS ? TRUE : WinFail(dwError);
}

// Replaces the identity of the process, or returns to the environment and profile when the user is
// NULL; session and type are then not used. The name is not checked here but at the next
// ProcessToken.
W32API_FN void W32SetProcessLogon(const char *pszUser, DWORD dwSession, DWORD dwLogonType) {
  ProcessIdentity &id = Identity();
  std::lock_guard<std::mutex> lock(id.lock);
  id.bOverride = pszUser != nullptr;
  id.strUser = pszUser ? pszUser : "";
  id.dwSession = dwSession;
  id.dwLogonType = dwLogonType;
  // Drops the cached token so that the next request builds a new one. Handles opened before keep
  // the old token alive.
  id.pToken.reset();
}

W32API_FN void W32SetProcessIdentity(const char *pszUser, DWORD dwSession) {
  W32SetProcessLogon(pszUser, dwSession, LOGON32_LOGON_INTERACTIVE);
}

// Records that a user is logged on in a session, which makes SessionExists accept it. Groups and
// service identities are refused. Repeating the call for the same user succeeds without writing;
// another user in that session gives ERROR_ALREADY_EXISTS.
W32API_FN BOOL W32LogonSession(const char *pszUser, DWORD dwSession) {
  AccountInfo a;
  if (!pszUser || !FindAccountByName(pszUser, &a) || a.use != SidTypeUser) return WinFail(ERROR_NO_SUCH_USER);
  // Without terminal sessions, session 0 is the sole valid one and nothing is stored.
  if (CurrentProfile().dwPlatformId != VER_PLATFORM_WIN32_NT || CurrentProfile().dwMajorVersion < 5)
    return dwSession == 0 ? TRUE : WinFail(ERROR_NOT_SUPPORTED);
  std::vector<std::pair<std::string, std::string>> lines = ReadMachineSettings(kSessionsFile);
  std::string strText = "; Terminal sessions of the simulated machine: session=user logged on there\n[Sessions]\n";
  bool bListed = false;
  for (const auto &line : lines) {
    DWORD dw = DWORD(strtoul(line.first.c_str(), nullptr, 10));
    if (dw == dwSession) {
      // Leaves before the write, so the file stays as it was.
      if (strcasecmp(line.second.c_str(), a.strName.c_str()) != 0) return WinFail(ERROR_ALREADY_EXISTS);
      bListed = true;
    }
    // Existing lines are carried over, since the write below replaces the whole text.
    strText += std::to_string(dw) + "=" + line.second + "\n";
  }
  if (bListed) return TRUE;
  strText += std::to_string(dwSession) + "=" + a.strName + "\n";
  DWORD dwError = WriteMachineSettings(kSessionsFile, strText);
  return dwError == ERROR_SUCCESS ? TRUE : WinFail(dwError);
}
