// The service control manager's functions: opening the manager and services, creating,
// changing, starting, controlling, querying and deleting services (see services.h for where
// their state lives).
//
// Windows NT only: on Windows 9x every function fails with ERROR_CALL_NOT_IMPLEMENTED (there a
// program that is to start with the system is a value of "RunServices").
#include "services.h"

#include "kernel32/errors.h"
#include "kernel32/handles.h"
#include "kernel32/process.h"
#include "machine/machine.h"
#include "machine/paths.h"
#include "security.h"
#include "token.h"

#include <ntsecapi.h>
#include <signal.h>
#include <unistd.h>
#include <string.h>
#include <strings.h>

#include <chrono>
#include <thread>

namespace w32 {

namespace {

// ---- Service entries in the registry ----

struct ServiceConfig {
  std::string strName;  // the key's spelling
  // FindService leaves these defaults standing when a value is missing, so an entry without
  // "Start" is started on demand. "Type" is the exception: without it there is no service.
  DWORD dwType = 0, dwStart = SERVICE_DEMAND_START, dwErrorControl = SERVICE_ERROR_NORMAL, dwTag = 0;
  std::string strImagePath, strDisplayName, strObjectName, strGroup;
  std::vector<std::string> dependencies;  // services, then "+group" entries
  // Set by DeleteService. The key stays in the registry until the service is stopped with no
  // handle open, or until the next shutdown.
  bool bDeleteFlag = false;

  bool IsDriver() const { return (dwType & SERVICE_DRIVER) != 0; }
  // Names the service's record, handle lock and log, so the code here that touches its state has
  // to go through the same key.
  std::string Key() const { return ServiceFileKey(strName); }
};

// The services of Windows itself that the machine's registry starts with: they run from the
// start of the machine and take no controls.
const char *const kSystemServices[] = {"EventLog", "RpcSs", "Tcpip"};

// Both the name and the start type count: an EventLog entry changed to start on demand is handled
// like any other service.
bool IsSystemService(const ServiceConfig &c) {
  if (c.dwStart > SERVICE_AUTO_START) return false;
  for (const char *psz : kSystemServices)
    if (strcasecmp(psz, c.strName.c_str()) == 0) return true;
  return false;
}

std::string ServiceKeyPath(const std::string &strName) { return std::string(kServicesKey) + "\\" + strName; }

// Asks for the size first and the data second. A value of no bytes succeeds with an empty string,
// and *pData keeps the raw bytes, terminators included; the typed readers below deal with those.
bool QueryValue(HKEY hKey, const char *pszName, DWORD *pType, std::string *pData) {
  DWORD cb = 0;
  if (RegQueryValueExA(hKey, pszName, nullptr, pType, nullptr, &cb) != ERROR_SUCCESS) return false;
  pData->assign(cb, '\0');
  if (cb && RegQueryValueExA(hKey, pszName, nullptr, pType, (BYTE *)&(*pData)[0], &cb) != ERROR_SUCCESS) return false;
  // cb now holds what the second call delivered, which may be less than the size first announced.
  pData->resize(cb);
  return true;
}

// A missing value and one of another type both read as "". Building the result from c_str() cuts
// it at the first NUL, which drops the stored terminator.
std::string QueryText(HKEY hKey, const char *pszName) {
  DWORD dwType = 0;
  std::string str;
  if (!QueryValue(hKey, pszName, &dwType, &str) || (dwType != REG_SZ && dwType != REG_EXPAND_SZ)) return "";
  return std::string(str.c_str());
}

// *pValue is written on success alone, so callers can put a default in it beforehand and ignore
// the result.
bool QueryDword(HKEY hKey, const char *pszName, DWORD *pValue) {
  DWORD dwType = 0;
  std::string str;
  if (!QueryValue(hKey, pszName, &dwType, &str) || dwType != REG_DWORD || str.size() != 4) return false;
  memcpy(pValue, str.data(), 4);
  return true;
}

std::vector<std::string> QueryList(HKEY hKey, const char *pszName) {
  DWORD dwType = 0;
  std::string str;
  std::vector<std::string> list;
  if (!QueryValue(hKey, pszName, &dwType, &str) || dwType != REG_MULTI_SZ) return list;
  // Runs to the end of the data rather than to the first empty string, so "A\0B\0\0" gives A and
  // B, and a list lacking its final terminators is still read whole.
  for (size_t n = 0; n < str.size();) {
    size_t nEnd = str.find('\0', n);
    if (nEnd == std::string::npos) nEnd = str.size();
    if (nEnd > n) list.push_back(str.substr(n, nEnd - n));
    n = nEnd + 1;
  }
  return list;
}

// {"A", "B"} becomes the five bytes A, NUL, B, NUL, NUL; an empty list becomes one NUL. The NUL is
// added as a char, because adding the literal "\0" would append nothing.
std::string MultiString(const std::vector<std::string> &list) {
  std::string str;
  for (const std::string &s : list) str += s + '\0';
  return str + '\0';
}

// The entry of a service by its name (without regard to case); false when there is none.  An
// entry is a key below Services with a "Type" value.
bool FindService(const std::string &strName, ServiceConfig *pOut) {
  // Stays in force until the function returns, so that the registry calls below all run under it.
  ActingAsServiceManager manager;
  HKEY hServices;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kServicesKey, 0, KEY_READ, &hServices) != ERROR_SUCCESS) return false;
  bool bFound = false;
  char szName[260];
  // The keys are walked instead of opened by name, because the result must carry the key's own
  // spelling, which handles and messages then use.
  for (DWORD i = 0; !bFound; ++i) {
    DWORD cch = sizeof szName;
    if (RegEnumKeyExA(hServices, i, szName, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    if (strcasecmp(szName, strName.c_str()) != 0) continue;
    HKEY hKey;
    if (RegOpenKeyExA(hServices, szName, 0, KEY_READ, &hKey) != ERROR_SUCCESS) break;
    ServiceConfig c;
    c.strName = szName;
    // "Type" decides whether the key is a service at all; the results of the reads after it are
    // ignored, so their defaults stand.
    bFound = QueryDword(hKey, "Type", &c.dwType);
    QueryDword(hKey, "Start", &c.dwStart);
    QueryDword(hKey, "ErrorControl", &c.dwErrorControl);
    QueryDword(hKey, "Tag", &c.dwTag);
    c.strImagePath = QueryText(hKey, "ImagePath");
    c.strDisplayName = QueryText(hKey, "DisplayName");
    c.strObjectName = QueryText(hKey, "ObjectName");
    c.strGroup = QueryText(hKey, "Group");
    c.dependencies = QueryList(hKey, "DependOnService");
    // Groups come after the services with a "+" put in front, the form in which callers pass and
    // receive them. A list given as A, +G, B is therefore read back as A, B, +G.
    for (const std::string &strGroup : QueryList(hKey, "DependOnGroup")) c.dependencies.push_back("+" + strGroup);
    DWORD dwDelete = 0;
    c.bDeleteFlag = QueryDword(hKey, "DeleteFlag", &dwDelete) && dwDelete != 0;
    RegCloseKey(hKey);
    // *pOut is left untouched unless the service was found complete with its type.
    if (bFound) *pOut = c;
  }
  RegCloseKey(hServices);
  return bFound;
}

// Collects the names first and closes the key before reading the entries, since FindService opens
// and walks the same key itself. Keys without a "Type" drop out in the second step.
std::vector<ServiceConfig> AllServices() {
  std::vector<std::string> names;
  {
    ActingAsServiceManager manager;
    HKEY hServices;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kServicesKey, 0, KEY_READ, &hServices) == ERROR_SUCCESS) {
      char szName[260];
      for (DWORD i = 0;; ++i) {
        DWORD cch = sizeof szName;
        if (RegEnumKeyExA(hServices, i, szName, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.push_back(szName);
      }
      RegCloseKey(hServices);
    }
  }
  std::vector<ServiceConfig> services;
  for (const std::string &strName : names) {
    ServiceConfig c;
    if (FindService(strName, &c)) services.push_back(c);
  }
  return services;
}

DWORD SetText(HKEY hKey, const char *pszName, DWORD dwType, const std::string &str) {
  // The size includes the terminating NUL, as a registry string is expected to be stored with it.
  return RegSetValueExA(hKey, pszName, 0, dwType, (const BYTE *)str.c_str(), DWORD(str.size() + 1));
}

DWORD SetDword(HKEY hKey, const char *pszName, DWORD dw) {
  return RegSetValueExA(hKey, pszName, 0, REG_DWORD, (const BYTE *)&dw, sizeof dw);
}

// Writes an entry (made when missing) with the values Windows keeps for it.
DWORD WriteService(const ServiceConfig &c) {
  ActingAsServiceManager manager;
  HKEY hKey;
  // Opens the key when it exists and makes it otherwise, so creating, changing and marking for
  // deletion share this function.
  DWORD dwError = RegCreateKeyExA(HKEY_LOCAL_MACHINE, ServiceKeyPath(c.strName).c_str(), 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &hKey, nullptr);
  if (dwError != ERROR_SUCCESS) return dwError;
  std::vector<std::string> services, groups;
  for (const std::string &str : c.dependencies) {
    // The "+" is cut off before storing; FindService puts it back.
    if (!str.empty() && str[0] == SC_GROUP_IDENTIFIERA) groups.push_back(str.substr(1));
    else services.push_back(str);
  }
  SetDword(hKey, "Type", c.dwType);
  SetDword(hKey, "Start", c.dwStart);
  SetDword(hKey, "ErrorControl", c.dwErrorControl);
  SetText(hKey, "ImagePath", REG_EXPAND_SZ, c.strImagePath);
  // An empty text removes the value instead of storing "". Otherwise a change that clears a field
  // would leave the old value to be read back.
  if (!c.strDisplayName.empty()) SetText(hKey, "DisplayName", REG_SZ, c.strDisplayName);
  else RegDeleteValueA(hKey, "DisplayName");
  if (!c.strObjectName.empty()) SetText(hKey, "ObjectName", REG_SZ, c.strObjectName);
  else RegDeleteValueA(hKey, "ObjectName");
  if (!c.strGroup.empty()) SetText(hKey, "Group", REG_SZ, c.strGroup);
  else RegDeleteValueA(hKey, "Group");
  // Both lists get the same treatment: an empty one deletes its value, so a service that no longer
  // depends on anything keeps no stale list.
  for (auto &value : {std::make_pair("DependOnService", &services), std::make_pair("DependOnGroup", &groups)}) {
    std::string strList = MultiString(*value.second);
    if (value.second->empty()) RegDeleteValueA(hKey, value.first);
    else RegSetValueExA(hKey, value.first, 0, REG_MULTI_SZ, (const BYTE *)strList.data(), DWORD(strList.size()));
  }
  // The flag is set here but not taken back: it disappears together with the key.
  if (c.bDeleteFlag) SetDword(hKey, "DeleteFlag", 1);
  RegCloseKey(hKey);
  return ERROR_SUCCESS;
}

// Deletes a key with everything below it (Windows NT's RegDeleteKeyA refuses keys that have
// sub-keys).
void DeleteKeyTree(HKEY hParent, const std::string &strName) {
  HKEY hKey;
  if (RegOpenKeyExA(hParent, strName.c_str(), 0, KEY_ALL_ACCESS, &hKey) == ERROR_SUCCESS) {
    char szSub[260];
    for (;;) {
      DWORD cch = sizeof szSub;
      // Index 0 is asked for each time, since deleting a sub-key moves the next one into its
      // place.
      if (RegEnumKeyExA(hKey, 0, szSub, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      size_t nBefore = strlen(szSub);
      DeleteKeyTree(hKey, szSub);
      cch = sizeof szSub;
      // A sub-key that would not go would be found again for ever.
      if (RegEnumKeyExA(hKey, 0, szSub, &cch, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
          strlen(szSub) == nBefore)
        break;
    }
    RegCloseKey(hKey);
  }
  // The key itself goes last and after its handle is closed, because its sub-keys had to be gone
  // first.
  RegDeleteKeyA(hParent, strName.c_str());
}

// ---- State ----

// The status of a service now: the system's own services run, one that has not run since the
// restart is stopped with ERROR_SERVICE_NEVER_STARTED.
ServiceRecord CurrentRecord(const ServiceConfig &c) {
  ServiceRecord r;
  // System services have no record. Their accepted controls stay at the record's default, and
  // Control answers them before it would look at those.
  if (IsSystemService(c)) {
    r.status.dwServiceType = c.dwType;
    r.status.dwCurrentState = SERVICE_RUNNING;
    return r;
  }
  if (!ReadServiceRecord(c.Key(), &r)) {
    // Reset because the failed read may have left something in r.
    r = ServiceRecord();
    r.status.dwCurrentState = SERVICE_STOPPED;
    r.status.dwWin32ExitCode = ERROR_SERVICE_NEVER_STARTED;
  }
  // The type is taken from the registry in place of the recorded one, so a changed entry shows its
  // new type at once.
  r.status.dwServiceType = c.dwType;
  return r;
}

// Everything but stopped counts as active: a paused service or one still starting can be neither
// started again nor deleted.
bool IsActive(const ServiceConfig &c) { return CurrentRecord(c).status.dwCurrentState != SERVICE_STOPPED; }

// The services that depend on a service (by name).
std::vector<ServiceConfig> Dependents(const std::string &strName) {
  // Finds direct dependents alone. Control needs no more, since a dependent further away keeps the
  // one in between running.
  std::vector<ServiceConfig> out;
  for (const ServiceConfig &c : AllServices())
    for (const std::string &strDep : c.dependencies)
      if (strcasecmp(strDep.c_str(), strName.c_str()) == 0) out.push_back(c);
  return out;
}

// ---- Handles and access ----

const GENERIC_MAPPING kManagerMapping = {
    STANDARD_RIGHTS_READ | SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS,
    STANDARD_RIGHTS_WRITE | SC_MANAGER_CREATE_SERVICE | SC_MANAGER_MODIFY_BOOT_CONFIG,
    STANDARD_RIGHTS_EXECUTE | SC_MANAGER_CONNECT | SC_MANAGER_LOCK, SC_MANAGER_ALL_ACCESS};
// The four masks stand for generic read, write, execute and all. Generic execute covers start,
// stop and pause together, so a caller refused one of them is refused the whole request.
const GENERIC_MAPPING kServiceMapping = {
    STANDARD_RIGHTS_READ | SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_INTERROGATE |
        SERVICE_ENUMERATE_DEPENDENTS,
    STANDARD_RIGHTS_WRITE | SERVICE_CHANGE_CONFIG,
    STANDARD_RIGHTS_EXECUTE | SERVICE_START | SERVICE_STOP | SERVICE_PAUSE_CONTINUE | SERVICE_USER_DEFINED_CONTROL,
    SERVICE_ALL_ACCESS};

sec::Ace Allow(const SidBytes &sid, ACCESS_MASK mask) {
  sec::Ace ace;
  ace.mask = mask;
  ace.sid = sid;
  return ace;
}

// The manager's and every service's security as a fresh Windows XP has it.
sec::Descriptor ManagerSecurity() {
  // Built anew at each call and stored nowhere, so each manager handle is judged by the same list:
  // authenticated users may connect and enumerate, SYSTEM may also change the boot configuration,
  // and administrators may do everything, including creating services.
  sec::Descriptor sd;
  sd.control = SE_DACL_PRESENT;
  sd.dacl = {Allow(MakeSid(5, {11}), SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE |
                                         SC_MANAGER_QUERY_LOCK_STATUS | READ_CONTROL),
             Allow(MakeSid(5, {18}), SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE |
                                         SC_MANAGER_QUERY_LOCK_STATUS | SC_MANAGER_MODIFY_BOOT_CONFIG | READ_CONTROL),
             Allow(MakeSid(5, {32, 544}), SC_MANAGER_ALL_ACCESS)};
  return sd;
}

sec::Descriptor ServiceSecurity() {
  // What each authenticated user gets on a service. Starting, stopping and pausing are added for
  // power users and SYSTEM; changing or deleting an entry is left to administrators.
  const ACCESS_MASK kRead = SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_ENUMERATE_DEPENDENTS |
                            SERVICE_INTERROGATE | SERVICE_USER_DEFINED_CONTROL | READ_CONTROL;
  sec::Descriptor sd;
  sd.control = SE_DACL_PRESENT;
  sd.dacl = {Allow(MakeSid(5, {11}), kRead),
             Allow(MakeSid(5, {32, 547}), kRead | SERVICE_START | SERVICE_STOP | SERVICE_PAUSE_CONTINUE),
             Allow(MakeSid(5, {18}), kRead | SERVICE_START | SERVICE_STOP | SERVICE_PAUSE_CONTINUE),
             Allow(MakeSid(5, {32, 544}), SERVICE_ALL_ACCESS)};
  return sd;
}

// The rights granted of those asked for; ERROR_ACCESS_DENIED when any is refused.
DWORD Grant(const sec::Descriptor &sd, const GENERIC_MAPPING &mapping, DWORD dwDesired, DWORD *pGranted) {
  // Becomes 0 when the caller asked for nothing or for MAXIMUM_ALLOWED alone.
  ACCESS_MASK wanted = sec::MapGeneric(dwDesired & ~MAXIMUM_ALLOWED, mapping);
  // With no specific right wanted, MAXIMUM_ALLOWED is passed in so that the access check still has
  // something to work out. The caller sees that wider result just when it asked for it: a request
  // of 0 succeeds with 0 rights.
  ACCESS_MASK granted = sec::GrantedAccess(sd, *EffectiveToken(), dwDesired | (wanted ? 0 : MAXIMUM_ALLOWED), mapping);
  // All or nothing: a power user asking for start together with SERVICE_CHANGE_CONFIG gets
  // neither.
  if ((granted & wanted) != wanted) return ERROR_ACCESS_DENIED;
  *pGranted = (dwDesired & MAXIMUM_ALLOWED) ? granted : wanted;
  return ERROR_SUCCESS;
}

// Has no state of its own. The type tells a manager handle from a service handle, and the rights
// are kept with the handle.
class ManagerObject : public KernelObject {};

// Keeps the service's name, not its entry, so each use of a handle reads the registry afresh.
// While it lives it also holds a share that ServiceHandlesOpen looks for before a marked service
// is deleted.
class ServiceObject : public KernelObject {
public:
  // m_strName is declared before m_nLock and so is initialised first; the lock's key is made from
  // it. Swapping the two members would read an unset name.
  ServiceObject(std::string strName) : m_strName(std::move(strName)), m_nLock(HoldServiceHandle(ServiceFileKey(m_strName))) {}
  ~ServiceObject() override { Release(); }
  // Lets go of the handle's share (on close).
  void Release() {
    // May run twice, by CloseServiceHandle and again by the destructor; the -1 keeps the second
    // run from closing a descriptor number that has been reused since.
    if (m_nLock >= 0) close(m_nLock);
    m_nLock = -1;
  }
  const std::string &Name() const { return m_strName; }

private:
  std::string m_strName;
  int m_nLock;
};

bool IsWindowsNT() { return CurrentProfile().dwPlatformId == VER_PLATFORM_WIN32_NT; }

// The manager of a handle with the rights needed.
DWORD ManagerOf(SC_HANDLE h, DWORD dwNeeded) {
  DWORD dwAccess = 0;
  if (!ReferenceHandleAs<ManagerObject>((HANDLE)h, &dwAccess)) return ERROR_INVALID_HANDLE;
  return (dwAccess & dwNeeded) == dwNeeded ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// The entry of a service handle with the rights needed.
DWORD ServiceOf(SC_HANDLE h, DWORD dwNeeded, ServiceConfig *pConfig) {
  DWORD dwAccess = 0;
  auto p = ReferenceHandleAs<ServiceObject>((HANDLE)h, &dwAccess);
  if (!p) return ERROR_INVALID_HANDLE;
  // Rights are checked before the registry is read, so a caller without them does not learn
  // whether the entry still exists.
  if ((dwAccess & dwNeeded) != dwNeeded) return ERROR_ACCESS_DENIED;
  // A handle can outlast its entry, for example after a restart removed marked services; it then
  // gives this error rather than counting as invalid.
  return FindService(p->Name(), pConfig) ? ERROR_SUCCESS : DWORD(ERROR_SERVICE_DOES_NOT_EXIST);
}

// ---- Checks of new entries ----

bool ValidServiceName(const char *psz) {
  // With 256 characters at most, a name fits the 260-byte buffers used to list the keys,
  // terminator included.
  if (!psz || !*psz || strlen(psz) > 256) return false;
  // A backslash would split the name into several registry keys.
  return strpbrk(psz, "\\/") == nullptr;
}

// SYSTEM, LOCAL SERVICE and NETWORK SERVICE: no logon right is asked of them.
bool IsServiceAccount(const AccountInfo &a) {
  // Compares with case and with the spaced spellings; ResolveServiceAccount turns short forms such
  // as "LocalService" into these before the account is looked up.
  return a.strDomain == "NT AUTHORITY" &&
         (a.strName == "SYSTEM" || a.strName == "LOCAL SERVICE" || a.strName == "NETWORK SERVICE");
}

// The account a win32 service runs as, by what ObjectName says ("LocalSystem", ".\user",
// "DOMAIN\user", "NT AUTHORITY\LocalService" ...).
bool ResolveServiceAccount(const std::string &strObjectName, AccountInfo *pAccount) {
  // An entry without an account runs as LocalSystem. For a machine called PC, ".\bob" becomes
  // "PC\bob": substr(1) drops the dot and keeps the backslash. A bare "bob" is refused.
  std::string strName = strObjectName.empty() ? std::string("LocalSystem") : strObjectName;
  if (strcasecmp(strName.c_str(), "LocalSystem") == 0 || strcasecmp(strName.c_str(), ".\\LocalSystem") == 0)
    strName = "NT AUTHORITY\\SYSTEM";
  else if (strcasecmp(strName.c_str(), "NT AUTHORITY\\LocalService") == 0)
    strName = "NT AUTHORITY\\LOCAL SERVICE";
  else if (strcasecmp(strName.c_str(), "NT AUTHORITY\\NetworkService") == 0)
    strName = "NT AUTHORITY\\NETWORK SERVICE";
  else if (strName.compare(0, 2, ".\\") == 0)
    strName = std::string(CurrentProfile().szComputerName) + strName.substr(1);
  else if (strName.find('\\') == std::string::npos)
    return false;  // Windows wants the account with its domain
  if (!FindAccountByName(strName, pAccount)) return false;
  // Groups and other kinds of SIDs cannot run a service; the three service accounts are let
  // through whatever their kind.
  return pAccount->use == SidTypeUser || IsServiceAccount(*pAccount);
}

// Checks the parts of a new or changed entry (values SERVICE_NO_CHANGE / null stay as they are).
DWORD CheckEntry(const ServiceConfig &c, bool bInteractive) {
  // With the interactive bit taken out, the type must equal exactly one of the four, so
  // own-process and share-process combined are refused.
  const DWORD dwBase = c.dwType & ~SERVICE_INTERACTIVE_PROCESS;
  if (dwBase != SERVICE_KERNEL_DRIVER && dwBase != SERVICE_FILE_SYSTEM_DRIVER && dwBase != SERVICE_WIN32_OWN_PROCESS &&
      dwBase != SERVICE_WIN32_SHARE_PROCESS)
    return ERROR_INVALID_PARAMETER;
  // An interactive service has to be a program running as LocalSystem, given by that name or left
  // empty.
  if (bInteractive && (c.IsDriver() || (!c.strObjectName.empty() && strcasecmp(c.strObjectName.c_str(), "LocalSystem") != 0)))
    return ERROR_INVALID_PARAMETER;
  // Start values run from boot (0) over system (1), automatic (2) and demand (3) to disabled (4).
  // The first two are for drivers, so a program with start type 1 is refused.
  if (c.dwStart > SERVICE_DISABLED || (!c.IsDriver() && c.dwStart < SERVICE_AUTO_START)) return ERROR_INVALID_PARAMETER;
  if (c.dwErrorControl > SERVICE_ERROR_CRITICAL) return ERROR_INVALID_PARAMETER;
  if (c.strImagePath.empty()) return ERROR_INVALID_PARAMETER;
  // A driver runs as no account, so its ObjectName is not looked up.
  if (!c.IsDriver()) {
    AccountInfo account;
    if (!ResolveServiceAccount(c.strObjectName, &account)) return ERROR_INVALID_SERVICE_ACCOUNT;
  }
  return ERROR_SUCCESS;
}

// Another entry with the display name (or a name equal to it)?
bool DisplayNameTaken(const std::string &strDisplay, const std::string &strSelf) {
  if (strDisplay.empty()) return false;
  for (const ServiceConfig &c : AllServices()) {
    // The service itself is passed over, so a change that keeps its display name is no clash.
    if (strcasecmp(c.strName.c_str(), strSelf.c_str()) == 0) continue;
    // Display names and key names share one space here: a display name equal to another service's
    // key name is taken as well.
    if (strcasecmp(c.strDisplayName.c_str(), strDisplay.c_str()) == 0 ||
        strcasecmp(c.strName.c_str(), strDisplay.c_str()) == 0)
      return true;
  }
  return false;
}

// Would depending on these make a circle back to the service?
bool DependsOn(const std::string &strFrom, const std::string &strOn, int nDepth = 0) {
  // Ends the recursion when entries in the registry already form a circle. Answering true makes
  // the caller refuse a dependency it could not follow to its end.
  if (nDepth > 64) return true;
  ServiceConfig c;
  // An entry that does not exist leads nowhere; depending on it is allowed here and fails when the
  // service is started.
  if (!FindService(strFrom, &c)) return false;
  for (const std::string &strDep : c.dependencies) {
    if (strDep.empty() || strDep[0] == SC_GROUP_IDENTIFIERA) continue;
    if (strcasecmp(strDep.c_str(), strOn.c_str()) == 0 || DependsOn(strDep, strOn, nDepth + 1)) return true;
  }
  return false;
}

// Works before the service has an entry, so a creation can be refused with nothing written. If a
// new A is to depend on B, B on C and C on A, then DependsOn(B, A) goes on to C, finds A among its
// dependencies and returns true.
bool CircularDependencies(const std::string &strName, const std::vector<std::string> &deps) {
  for (const std::string &strDep : deps) {
    if (strDep.empty() || strDep[0] == SC_GROUP_IDENTIFIERA) continue;
    if (strcasecmp(strDep.c_str(), strName.c_str()) == 0 || DependsOn(strDep, strName)) return true;
  }
  return false;
}

// The list ends at its first empty string: "Tcpip\0+Net\0\0" gives two entries. Null and "" both
// give none.
std::vector<std::string> ParseDependencies(const char *psz) {
  std::vector<std::string> list;
  for (; psz && *psz; psz += strlen(psz) + 1) list.push_back(psz);
  return list;
}

// ---- Starting ----

// How long the manager waits for a new service process to take its start (Windows' own value).
DWORD PipeTimeout() {
  // In milliseconds; stands when the key or the value is missing, since QueryDword then leaves dw
  // alone.
  DWORD dw = 30000;
  HKEY hKey;
  ActingAsServiceManager manager;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control", 0, KEY_READ, &hKey) == ERROR_SUCCESS) {
    QueryDword(hKey, "ServicesPipeTimeout", &dw);
    RegCloseKey(hKey);
  }
  return dw;
}

// The Windows path of a driver's image: "\SystemRoot\...", "\??\C:\...", a path below the
// Windows folder, or by default system32\drivers\<name>.sys.
std::string DriverPath(const ServiceConfig &c) {
  std::string strWindows = CurrentProfile().szWindowsDir;
  std::string str = c.strImagePath;
  if (str.empty()) return strWindows + "\\system32\\drivers\\" + c.strName + ".sys";
  // The prefix is 12 characters long, but the cut is made at 11 to keep its last backslash:
  // "\SystemRoot\system32\a.sys" becomes the Windows folder followed by "\system32\a.sys".
  if (strncasecmp(str.c_str(), "\\SystemRoot\\", 12) == 0) return strWindows + str.substr(11);
  if (str.compare(0, 4, "\\??\\") == 0) return str.substr(4);
  if (str.size() > 1 && str[1] == ':') return str;
  return strWindows + "\\" + str;
}

std::string ExpandText(const std::string &str) {
  char sz[4096];
  DWORD n = ExpandEnvironmentStringsA(str.c_str(), sz, sizeof sz);
  // n counts the terminator too. When the expansion fails or would not fit in 4096 bytes, the text
  // is used as it was given.
  return n && n <= sizeof sz ? std::string(sz) : str;
}

// Replaces the whole record, so the process ID, the connected mark and the accepted controls of
// the last run do not linger. The exit code is what later status queries report.
void SetStopped(const std::string &strKey, DWORD dwType, DWORD dwExitCode, bool bDriver) {
  UpdateServiceRecord(strKey, [&](ServiceRecord &r) {
    r = ServiceRecord();
    r.status.dwServiceType = dwType;
    r.status.dwCurrentState = SERVICE_STOPPED;
    r.status.dwWin32ExitCode = dwExitCode;
    r.bDriver = bDriver;
  });
}

// No driver code is run: the image has to exist, and from then on the record alone says that the
// driver is running.
DWORD StartDriver(const ServiceConfig &c) {
  if (GetFileAttributesA(DriverPath(c).c_str()) == INVALID_FILE_ATTRIBUTES) return ERROR_FILE_NOT_FOUND;
  return UpdateServiceRecord(c.Key(), [&](ServiceRecord &r) {
    r = ServiceRecord();
    r.status.dwServiceType = c.dwType;
    r.status.dwCurrentState = SERVICE_RUNNING;
    // Lets a stop pass the check in Accepts; with bDriver set, Control then carries it out on the
    // record without a process to ask.
    r.status.dwControlsAccepted = SERVICE_ACCEPT_STOP;
    r.bDriver = true;
  });
}

// Starts the service's program as its account and waits until its dispatcher took the start.
DWORD StartServiceProcess(const ServiceConfig &c, const std::vector<std::string> &args) {
  AccountInfo account;
  if (!ResolveServiceAccount(c.strObjectName, &account)) return ERROR_SERVICE_LOGON_FAILED;
  std::string strSid = SidToString(account.sid.data());
  // An ordinary account needs the service logon right, and a denial outweighs a grant. The rights
  // come from the local policy, by the account's own SID.
  if (!IsServiceAccount(account) && (!AccountHoldsRight(strSid, SE_SERVICE_LOGON_NAME) ||
                           AccountHoldsRight(strSid, SE_DENY_SERVICE_LOGON_NAME)))
    return ERROR_SERVICE_LOGON_FAILED;
  // Done before the record is touched, so a refused logon leaves the service's last status as it
  // was.
  std::shared_ptr<Token> pToken = CreateAccountToken(account.strDomain + "\\" + account.strName, 0);
  if (!pToken) return ERROR_SERVICE_LOGON_FAILED;

  const std::string strKey = c.Key();
  // Must come before the process starts: it clears the connected mark of an earlier run, which
  // would otherwise look like this start being taken. It also makes the service active, so that
  // another start meanwhile gets ERROR_SERVICE_ALREADY_RUNNING.
  UpdateServiceRecord(strKey, [&](ServiceRecord &r) {
    r = ServiceRecord();
    r.status.dwServiceType = c.dwType;
    r.status.dwCurrentState = SERVICE_START_PENDING;
    r.status.dwWaitHint = 2000;
  });

  ProcessStart start;
  start.strCommandLine = ExpandText(c.strImagePath);
  start.pToken = pToken;
  start.bDetached = true;
  start.bFreshEnvironment = true;
  start.strOutputFile = ServiceFile(strKey, ".log");
  // The service's name is its first argument, ahead of those passed to StartServiceA.
  std::vector<std::string> argv = {c.strName};
  argv.insert(argv.end(), args.begin(), args.end());
  start.handOff = {std::string(kServiceNameVariable) + "=" + c.strName,
                   std::string(kServiceArgsVariable) + "=" + QuoteArguments(argv)};
  PROCESS_INFORMATION pi{};
  DWORD dwError = StartProcess(start, &pi);
  if (dwError != ERROR_SUCCESS) {
    // Without this the record would stay at start pending although no process exists.
    SetStopped(strKey, c.dwType, dwError, false);
    return dwError;
  }
  // The process has the pipe time-out to take the start; one that ends before never will.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(PipeTimeout());
  dwError = ERROR_SERVICE_REQUEST_TIMEOUT;
  // Looks at the shared record, since the mark is set from within the new process.
  auto tookTheStart = [&] {
    ServiceRecord r;
    return ReadServiceRecord(strKey, &r) && r.bConnected;
  };
  for (;;) {
    if (tookTheStart()) {
      dwError = ERROR_SUCCESS;
      break;
    }
    // Waiting up to 5 ms on the process also paces the loop, and notices a process that ends
    // without waiting out the whole time.
    if (WaitForSingleObject(pi.hProcess, 5) == WAIT_OBJECT_0) {
      // It may have taken the start, run and ended in the meantime.
      if (tookTheStart()) dwError = ERROR_SUCCESS;
      break;
    }
    // The time ran out with the process still alive. It is ended, so that it cannot take the start
    // after the caller was told it failed.
    if (std::chrono::steady_clock::now() > deadline) {
      TerminateProcess(pi.hProcess, ERROR_SERVICE_REQUEST_TIMEOUT);
      break;
    }
  }
  // Covers both the time-out and an early end; both report ERROR_SERVICE_REQUEST_TIMEOUT, as the
  // process's own exit code is not looked at.
  if (dwError != ERROR_SUCCESS) SetStopped(strKey, c.dwType, dwError, false);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return dwError;
}

// Waits while a service starts (for the service that depends on it); true when it runs.
bool WaitUntilRunning(const ServiceConfig &c) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    DWORD dwState = CurrentRecord(c).status.dwCurrentState;
    // Any state other than start pending ends the wait, so a service that stopped or paused right
    // after starting counts as not running.
    if (dwState != SERVICE_START_PENDING) return dwState == SERVICE_RUNNING;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

DWORD StartEntry(const ServiceConfig &c, const std::vector<std::string> &args, int nDepth) {
  // The depth grows by one for each dependency followed. The limit ends a circle that got into the
  // registry in spite of the checks made on creation and change.
  if (nDepth > 32) return ERROR_CIRCULAR_DEPENDENCY;
  // The order of these checks settles which error is seen: a disabled service that is marked for
  // deletion reports the mark.
  if (c.bDeleteFlag) return ERROR_SERVICE_MARKED_FOR_DELETE;
  if (c.dwStart == SERVICE_DISABLED) return ERROR_SERVICE_DISABLED;
  if (IsActive(c)) return ERROR_SERVICE_ALREADY_RUNNING;
  // What the service depends on runs first (groups are not started on their own).
  for (const std::string &strDep : c.dependencies) {
    if (strDep.empty() || strDep[0] == SC_GROUP_IDENTIFIERA) continue;
    ServiceConfig dep;
    if (!FindService(strDep, &dep)) return ERROR_SERVICE_DEPENDENCY_DELETED;
    if (CurrentRecord(dep).status.dwCurrentState == SERVICE_RUNNING) continue;
    // Dependencies start without arguments; those of the caller are meant for the service it
    // named.
    DWORD dwError = StartEntry(dep, {}, nDepth + 1);
    // Passed up unchanged through all levels; other failures of a dependency become
    // ERROR_SERVICE_DEPENDENCY_FAIL.
    if (dwError == ERROR_CIRCULAR_DEPENDENCY) return dwError;
    // Already running is fine, as someone else may be starting it. The wait is needed in either
    // case, because a start returns once the process took it, when the service can still be start
    // pending.
    if ((dwError != ERROR_SUCCESS && dwError != ERROR_SERVICE_ALREADY_RUNNING) || !WaitUntilRunning(dep))
      return ERROR_SERVICE_DEPENDENCY_FAIL;
  }
  return c.IsDriver() ? StartDriver(c) : StartServiceProcess(c, args);
}

// ---- Controls ----

// The right a control needs, and whether the status accepts it.
DWORD ControlRight(DWORD dwControl) {
  // A result of 0 marks a control that programs may not send, such as SERVICE_CONTROL_SHUTDOWN,
  // which the manager keeps for itself; ControlService then fails with ERROR_INVALID_PARAMETER.
  switch (dwControl) {
    case SERVICE_CONTROL_STOP: return SERVICE_STOP;
    case SERVICE_CONTROL_PAUSE: case SERVICE_CONTROL_CONTINUE: case SERVICE_CONTROL_PARAMCHANGE:
      return SERVICE_PAUSE_CONTINUE;
    case SERVICE_CONTROL_INTERROGATE: return SERVICE_INTERROGATE;
    // Numbers 128 to 255 are left to the service to define.
    default: return dwControl >= 128 && dwControl <= 255 ? DWORD(SERVICE_USER_DEFINED_CONTROL) : 0;
  }
}

// Looks at the bits the service last reported, so a service can take a control at one time and
// refuse it at another.
bool Accepts(const SERVICE_STATUS &s, DWORD dwControl) {
  switch (dwControl) {
    case SERVICE_CONTROL_STOP: return (s.dwControlsAccepted & SERVICE_ACCEPT_STOP) != 0;
    case SERVICE_CONTROL_PAUSE: case SERVICE_CONTROL_CONTINUE:
      return (s.dwControlsAccepted & SERVICE_ACCEPT_PAUSE_CONTINUE) != 0;
    case SERVICE_CONTROL_PARAMCHANGE: return (s.dwControlsAccepted & SERVICE_ACCEPT_PARAMCHANGE) != 0;
    default: return true;  // interrogation and the service's own controls
  }
}

bool IsPending(DWORD dwState) {
  return dwState == SERVICE_START_PENDING || dwState == SERVICE_STOP_PENDING || dwState == SERVICE_PAUSE_PENDING ||
         dwState == SERVICE_CONTINUE_PENDING;
}

// *pStatus is filled before the first refusal, so the caller sees the current state with an error
// as well. The checks run from the service's state over its dependents to the control itself, and
// the first that fails gives the error.
DWORD Control(const ServiceConfig &c, DWORD dwControl, SERVICE_STATUS *pStatus) {
  ServiceRecord r = CurrentRecord(c);
  *pStatus = r.status;
  if (r.status.dwCurrentState == SERVICE_STOPPED) return ERROR_SERVICE_NOT_ACTIVE;
  if (IsSystemService(c)) return dwControl == SERVICE_CONTROL_INTERROGATE ? ERROR_SUCCESS : ERROR_INVALID_SERVICE_CONTROL;
  if (dwControl == SERVICE_CONTROL_STOP) {
    // A dependent that is paused or still starting blocks the stop too; the caller has to stop the
    // dependents first, as none is stopped on its behalf.
    for (const ServiceConfig &dep : Dependents(c.strName))
      if (IsActive(dep)) return ERROR_DEPENDENT_SERVICES_RUNNING;
  }
  // A service in the middle of a change can still be asked for its status, but takes nothing else.
  if (IsPending(r.status.dwCurrentState) && dwControl != SERVICE_CONTROL_INTERROGATE)
    return ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
  if (!Accepts(r.status, dwControl)) return ERROR_INVALID_SERVICE_CONTROL;
  if (r.bDriver) {
    // Other accepted controls change nothing for a driver; the status is read again below to show
    // the effect of a stop.
    if (dwControl == SERVICE_CONTROL_STOP) SetStopped(c.Key(), c.dwType, ERROR_SUCCESS, true);
    *pStatus = CurrentRecord(c).status;
    return ERROR_SUCCESS;
  }
  DWORD dwResult = ERROR_SUCCESS;
  // Two results come back: dwError for the sending itself, and dwResult for the control's outcome,
  // which counts when the sending worked. The wait is limited to 30 seconds.
  DWORD dwError = SendServiceControl(c.Key(), dwControl, 30000, pStatus, &dwResult);
  if (dwError != ERROR_SUCCESS) return dwError;
  pStatus->dwServiceType = c.dwType;
  return dwResult;
}

// ---- Shared by the restart ----

void KillServiceProcess(const ServiceConfig &c) {
  ServiceRecord r;
  // The recorded process ID can be left over from a process long gone and belong to another by
  // now, so nothing is killed unless the service's process is known to be alive.
  if (!ReadServiceRecord(c.Key(), &r) || r.bDriver || !r.dwProcessId || !ServiceProcessAlive(c.Key())) return;
  kill(pid_t(r.dwProcessId), SIGKILL);
  // Waits up to 200 times 10 ms, or 2 seconds, for the process to be gone, so that its record can
  // be removed afterwards.
  for (int i = 0; i < 200 && ServiceProcessAlive(c.Key()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace

// Called when a handle closes and when a control finds the service stopped, as either can remove
// the last thing that kept a marked entry. Returns true just when the entry was deleted.
bool DeleteMarkedServiceIfUnused(const std::string &strName) {
  ServiceConfig c;
  if (!FindService(strName, &c) || !c.bDeleteFlag) return false;
  // Both must hold: the service is stopped, and no process has a handle open to it.
  if (IsActive(c) || ServiceHandlesOpen(c.Key())) return false;
  {
    ActingAsServiceManager manager;
    HKEY hServices;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kServicesKey, 0, KEY_ALL_ACCESS, &hServices) != ERROR_SUCCESS) return false;
    DeleteKeyTree(hServices, c.strName);
    RegCloseKey(hServices);
  }
  // Without this a new service of the same name would begin with the old one's status.
  RemoveServiceRecord(c.Key());
  return true;
}

void ShutdownServices() {
  if (!IsWindowsNT()) return;
  // One list serves the whole shutdown, so the entries deleted at the end are those that were
  // marked when it began.
  std::vector<ServiceConfig> services = AllServices();
  // Services that asked for it are told of the shutdown and get a while to stop.
  for (const ServiceConfig &c : services) {
    ServiceRecord r = CurrentRecord(c);
    if (IsSystemService(c) || r.bDriver || r.status.dwCurrentState == SERVICE_STOPPED) continue;
    if (r.status.dwControlsAccepted & SERVICE_ACCEPT_SHUTDOWN) {
      SERVICE_STATUS s;
      DWORD dwResult;
      // The result is not looked at: a service that refuses or does not answer is killed below.
      SendServiceControl(c.Key(), SERVICE_CONTROL_SHUTDOWN, 20000, &s, &dwResult);
    }
  }
  // One deadline for all services together, not 20 seconds for each.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (const ServiceConfig &c : services) {
    while (!IsSystemService(c) && ServiceProcessAlive(c.Key()) && std::chrono::steady_clock::now() < deadline) {
      ServiceRecord r = CurrentRecord(c);
      // Waiting makes sense for a service that was told of the shutdown or is already stopping;
      // others are killed right away.
      if (!(r.status.dwControlsAccepted & SERVICE_ACCEPT_SHUTDOWN) && r.status.dwCurrentState != SERVICE_STOP_PENDING)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The order matters: the kill reads the process ID from the record that is removed next. With
    // the record gone, the service counts as not started since the restart.
    KillServiceProcess(c);
    RemoveServiceRecord(c.Key());
  }
  // Entries marked for deletion go with the restart.
  ActingAsServiceManager manager;
  HKEY hServices;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kServicesKey, 0, KEY_ALL_ACCESS, &hServices) != ERROR_SUCCESS) return;
  // By now the processes have been dealt with, so open handles no longer hold a deletion back as
  // they do in DeleteMarkedServiceIfUnused.
  for (const ServiceConfig &c : services)
    if (c.bDeleteFlag) DeleteKeyTree(hServices, c.strName);
  RegCloseKey(hServices);
}

std::vector<std::pair<std::string, DWORD>> StartBootServices() {
  std::vector<std::pair<std::string, DWORD>> failures;
  if (!IsWindowsNT()) return failures;
  // Drivers of the boot and system starts first, then everything that starts automatically.
  std::vector<ServiceConfig> services = AllServices();
  for (int nPass = 0; nPass < 2; ++nPass) {
    for (const ServiceConfig &c : services) {
      bool bFirst = c.IsDriver() && c.dwStart <= SERVICE_SYSTEM_START;
      // Each entry falls into exactly one pass: a boot or system driver into pass 0, an automatic
      // driver or program into pass 1. Demand and disabled entries are left out of both.
      if ((nPass == 0) != bFirst || c.dwStart > SERVICE_AUTO_START || IsSystemService(c)) continue;
      ServiceConfig now;
      // Read again because the list is old by now: an earlier start may have brought this service
      // up as a dependency, or its entry may be gone.
      if (!FindService(c.strName, &now) || IsActive(now)) continue;
      DWORD dwError = StartEntry(now, {}, 0);
      // One failure does not end the boot; it is noted and the next service is tried.
      if (dwError != ERROR_SUCCESS && dwError != ERROR_SERVICE_ALREADY_RUNNING) failures.push_back({c.strName, dwError});
    }
  }
  return failures;
}

}  // namespace w32

using namespace w32;

W32API_FN SC_HANDLE WINAPI OpenSCManagerA(LPCSTR lpMachineName, LPCSTR lpDatabaseName, DWORD dwDesiredAccess) {
  if (!IsWindowsNT()) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return nullptr;
  }
  if (lpMachineName && *lpMachineName) {
    // Both "\\PC" and "PC" name this machine; any other name is reported as an unreachable server.
    const char *psz = lpMachineName[0] == '\\' && lpMachineName[1] == '\\' ? lpMachineName + 2 : lpMachineName;
    if (strcasecmp(psz, CurrentProfile().szComputerName) != 0) {
      SetLastError(RPC_S_SERVER_UNAVAILABLE);
      return nullptr;
    }
  }
  if (lpDatabaseName && strcasecmp(lpDatabaseName, SERVICES_ACTIVE_DATABASEA) != 0) {
    SetLastError(ERROR_DATABASE_DOES_NOT_EXIST);
    return nullptr;
  }
  DWORD dwGranted = 0;
  // Connecting is added to each request, so even one of 0 gives a handle that OpenServiceA
  // accepts, and a caller who may not connect gets no handle.
  DWORD dwError = Grant(ManagerSecurity(), kManagerMapping, dwDesiredAccess | SC_MANAGER_CONNECT, &dwGranted);
  if (dwError != ERROR_SUCCESS) {
    SetLastError(dwError);
    return nullptr;
  }
  return (SC_HANDLE)InsertHandle(std::make_shared<ManagerObject>(), dwGranted);
}

W32API_FN SC_HANDLE WINAPI OpenServiceA(SC_HANDLE hSCManager, LPCSTR lpServiceName, DWORD dwDesiredAccess) {
  // Each check below runs only while there is no error, so the first failure is the one reported.
  // Existence comes before access: a missing service is reported as such to a caller without
  // rights too.
  DWORD dwError = ManagerOf(hSCManager, SC_MANAGER_CONNECT);
  ServiceConfig c;
  if (dwError == ERROR_SUCCESS && !lpServiceName) dwError = ERROR_INVALID_ADDRESS;
  if (dwError == ERROR_SUCCESS && !ValidServiceName(lpServiceName)) dwError = ERROR_INVALID_NAME;
  if (dwError == ERROR_SUCCESS && !FindService(lpServiceName, &c)) dwError = ERROR_SERVICE_DOES_NOT_EXIST;
  DWORD dwGranted = 0;
  if (dwError == ERROR_SUCCESS) dwError = Grant(ServiceSecurity(), kServiceMapping, dwDesiredAccess, &dwGranted);
  if (dwError != ERROR_SUCCESS) {
    SetLastError(dwError);
    return nullptr;
  }
  // Given the key's spelling found by FindService, not the caller's.
  return (SC_HANDLE)InsertHandle(std::make_shared<ServiceObject>(c.strName), dwGranted);
}

W32API_FN SC_HANDLE WINAPI CreateServiceA(SC_HANDLE hSCManager, LPCSTR lpServiceName, LPCSTR lpDisplayName,
                                          DWORD dwDesiredAccess, DWORD dwServiceType, DWORD dwStartType,
                                          DWORD dwErrorControl, LPCSTR lpBinaryPathName, LPCSTR lpLoadOrderGroup,
                                          LPDWORD lpdwTagId, LPCSTR lpDependencies, LPCSTR lpServiceStartName,
                                          LPCSTR lpPassword) {
  (void)lpPassword;  // accounts of the machine have no passwords to check; none is kept
  auto fail = [](DWORD dwError) -> SC_HANDLE {
    SetLastError(dwError);
    return nullptr;
  };
  DWORD dwError = ManagerOf(hSCManager, SC_MANAGER_CREATE_SERVICE);
  if (dwError != ERROR_SUCCESS) return fail(dwError);
  if (!ValidServiceName(lpServiceName)) return fail(ERROR_INVALID_NAME);
  // A tag orders services within a load group, so asking for one without naming a group is
  // refused.
  if (lpdwTagId && !lpLoadOrderGroup) return fail(ERROR_INVALID_PARAMETER);
  ServiceConfig c;
  c.strName = lpServiceName;
  c.dwType = dwServiceType;
  c.dwStart = dwStartType;
  c.dwErrorControl = dwErrorControl;
  c.strImagePath = lpBinaryPathName ? lpBinaryPathName : "";
  c.strDisplayName = lpDisplayName && *lpDisplayName ? lpDisplayName : lpServiceName;
  c.strGroup = lpLoadOrderGroup ? lpLoadOrderGroup : "";
  c.dependencies = ParseDependencies(lpDependencies);
  // A driver keeps an empty account, for which WriteService stores no "ObjectName".
  if (!c.IsDriver()) c.strObjectName = lpServiceStartName && *lpServiceStartName ? lpServiceStartName : "LocalSystem";
  dwError = CheckEntry(c, (dwServiceType & SERVICE_INTERACTIVE_PROCESS) != 0);
  if (dwError != ERROR_SUCCESS) return fail(dwError);
  ServiceConfig existing;
  // A marked entry still occupies its name; the different error tells the caller that the name
  // will be free once the old service is gone.
  if (FindService(c.strName, &existing))
    return fail(existing.bDeleteFlag ? ERROR_SERVICE_MARKED_FOR_DELETE : ERROR_SERVICE_EXISTS);
  if (DisplayNameTaken(c.strDisplayName, c.strName)) return fail(ERROR_DUPLICATE_SERVICE_NAME);
  if (CircularDependencies(c.strName, c.dependencies)) return fail(ERROR_CIRCULAR_DEPENDENCY);
  dwError = WriteService(c);
  if (dwError != ERROR_SUCCESS) return fail(dwError);
  // No tag is assigned: the caller gets 0, and WriteService stores none.
  if (lpdwTagId) *lpdwTagId = 0;
  DWORD dwGranted = 0;
  // The entry is written by now, so refused access does not fail the call; the handle then carries
  // no rights.
  if (Grant(ServiceSecurity(), kServiceMapping, dwDesiredAccess, &dwGranted) != ERROR_SUCCESS) dwGranted = 0;
  return (SC_HANDLE)InsertHandle(std::make_shared<ServiceObject>(c.strName), dwGranted);
}

W32API_FN BOOL WINAPI CloseServiceHandle(SC_HANDLE hSCObject) {
  // This reference keeps the object alive beyond CloseHandle, so that its name can still be used
  // below.
  auto pService = ReferenceHandleAs<ServiceObject>((HANDLE)hSCObject);
  if (!pService && !ReferenceHandleAs<ManagerObject>((HANDLE)hSCObject)) return WinFail(ERROR_INVALID_HANDLE);
  CloseHandle((HANDLE)hSCObject);
  if (pService) {
    // Has to be done by hand, as the destructor has not run while pService exists. Otherwise this
    // handle's own share would still count as open and a marked service would stay.
    pService->Release();
    DeleteMarkedServiceIfUnused(pService->Name());
  }
  return TRUE;
}

W32API_FN BOOL WINAPI StartServiceA(SC_HANDLE hService, DWORD dwNumServiceArgs, LPCSTR *lpServiceArgVectors) {
  ServiceConfig c;
  DWORD dwError = ServiceOf(hService, SERVICE_START, &c);
  if (dwError != ERROR_SUCCESS) return WinFail(dwError);
  std::vector<std::string> args;
  // A null array is taken as no arguments whatever the count says, and a null entry becomes an
  // empty one, so the positions of the others hold.
  for (DWORD i = 0; lpServiceArgVectors && i < dwNumServiceArgs; ++i)
    args.push_back(lpServiceArgVectors[i] ? lpServiceArgVectors[i] : "");
  dwError = StartEntry(c, args, 0);
  return dwError == ERROR_SUCCESS ? TRUE : WinFail(dwError);
}

W32API_FN BOOL WINAPI ControlService(SC_HANDLE hService, DWORD dwControl, LPSERVICE_STATUS lpServiceStatus) {
  if (!lpServiceStatus) return WinFail(ERROR_INVALID_ADDRESS);
  // The control is looked up before the handle, since it decides which right the handle needs; an
  // unknown control is therefore reported first.
  DWORD dwRight = ControlRight(dwControl);
  if (!dwRight) return WinFail(ERROR_INVALID_PARAMETER);
  ServiceConfig c;
  DWORD dwError = ServiceOf(hService, dwRight, &c);
  if (dwError != ERROR_SUCCESS) return WinFail(dwError);
  // Fills the status even when it refuses the control, which the check of the state below relies
  // on.
  dwError = Control(c, dwControl, lpServiceStatus);
  if (lpServiceStatus->dwCurrentState == SERVICE_STOPPED) DeleteMarkedServiceIfUnused(c.strName);
  return dwError == ERROR_SUCCESS ? TRUE : WinFail(dwError);
}

W32API_FN BOOL WINAPI DeleteService(SC_HANDLE hService) {
  ServiceConfig c;
  DWORD dwError = ServiceOf(hService, DELETE, &c);
  if (dwError != ERROR_SUCCESS) return WinFail(dwError);
  // A second deletion is an error, though the entry still exists and the handle still works.
  if (c.bDeleteFlag) return WinFail(ERROR_SERVICE_MARKED_FOR_DELETE);
  c.bDeleteFlag = true;
  // Marks the entry and deletes nothing, so a running service keeps running. Closing the last
  // handle to it once it is stopped removes the key.
  dwError = WriteService(c);
  return dwError == ERROR_SUCCESS ? TRUE : WinFail(dwError);
}

W32API_FN BOOL WINAPI QueryServiceStatus(SC_HANDLE hService, LPSERVICE_STATUS lpServiceStatus) {
  if (!lpServiceStatus) return WinFail(ERROR_INVALID_ADDRESS);
  ServiceConfig c;
  DWORD dwError = ServiceOf(hService, SERVICE_QUERY_STATUS, &c);
  if (dwError != ERROR_SUCCESS) return WinFail(dwError);
  *lpServiceStatus = CurrentRecord(c).status;
  return TRUE;
}

W32API_FN BOOL WINAPI QueryServiceStatusEx(SC_HANDLE hService, SC_STATUS_TYPE InfoLevel, LPBYTE lpBuffer,
                                           DWORD cbBufSize, LPDWORD pcbBytesNeeded) {
  if (InfoLevel != SC_STATUS_PROCESS_INFO) return WinFail(ERROR_INVALID_LEVEL);
  if (!pcbBytesNeeded) return WinFail(ERROR_INVALID_ADDRESS);
  ServiceConfig c;
  DWORD dwError = ServiceOf(hService, SERVICE_QUERY_STATUS, &c);
  if (dwError != ERROR_SUCCESS) return WinFail(dwError);
  *pcbBytesNeeded = sizeof(SERVICE_STATUS_PROCESS);
  // The needed size is already stored, so a caller can pass a null buffer first to learn it.
  if (!lpBuffer || cbBufSize < sizeof(SERVICE_STATUS_PROCESS)) return WinFail(ERROR_INSUFFICIENT_BUFFER);
  ServiceRecord r = CurrentRecord(c);
  SERVICE_STATUS_PROCESS s{};
  // SERVICE_STATUS_PROCESS begins with the same fields as SERVICE_STATUS, so the copy fills these
  // and leaves the process ID and the flags at 0.
  memcpy(&s, &r.status, sizeof r.status);
  // A stopped service may have an old ID in its record, and a driver has no process; both report
  // 0.
  s.dwProcessId = r.status.dwCurrentState == SERVICE_STOPPED || r.bDriver ? 0 : r.dwProcessId;
  // Copied by bytes, as the caller's LPBYTE promises no alignment for the structure.
  memcpy(lpBuffer, &s, sizeof s);
  return TRUE;
}

namespace {

// Lays strings out after a structure in one caller's buffer, as the Query functions do.
class StringArea {
public:
  // Starts the count at the fixed part, so Size() is what the whole buffer needs, structure and
  // texts.
  explicit StringArea(size_t nFixed) : m_nSize(nFixed) {}
  // Texts are taken as raw bytes and must bring their own terminators, by WithNul or MultiString.
  void Add(const std::string &str) { m_texts.push_back(str), m_nSize += str.size(); }
  size_t Size() const { return m_nSize; }
  // Copies the texts to pBase + fixed part, in the order added; returns their addresses.
  std::vector<LPSTR> Place(BYTE *pBase, size_t nFixed) const {
    // Checks no bounds: the caller has to compare its buffer with Size() first and pass the same
    // nFixed as to the constructor.
    std::vector<LPSTR> out;
    BYTE *p = pBase + nFixed;
    for (const std::string &str : m_texts) {
      memcpy(p, str.data(), str.size());
      out.push_back((LPSTR)p);
      p += str.size();
    }
    return out;
  }

private:
  std::vector<std::string> m_texts;
  size_t m_nSize;
};

std::string WithNul(const std::string &str) { return str + '\0'; }

}  // namespace

W32API_FN BOOL WINAPI QueryServiceConfigA(SC_HANDLE hService, LPQUERY_SERVICE_CONFIGA lpServiceConfig,
                                          DWORD cbBufSize, LPDWORD pcbBytesNeeded) {
  if (!pcbBytesNeeded) return WinFail(ERROR_INVALID_ADDRESS);
  ServiceConfig c;
  DWORD dwError = ServiceOf(hService, SERVICE_QUERY_CONFIG, &c);
  if (dwError != ERROR_SUCCESS) return WinFail(dwError);
  // The order of the Add calls fixes the indexes used below: texts[0] is the image path and
  // texts[4] the display name. A text added in between shifts those after it.
  StringArea area(sizeof(QUERY_SERVICE_CONFIGA));
  area.Add(WithNul(c.strImagePath));
  area.Add(WithNul(c.strGroup));
  // A list that ends in an empty string, unlike the other texts; with no dependencies it is a
  // single NUL.
  area.Add(MultiString(c.dependencies));
  area.Add(WithNul(c.strObjectName));
  area.Add(WithNul(c.strDisplayName));
  *pcbBytesNeeded = DWORD(area.Size());
  if (!lpServiceConfig || cbBufSize < area.Size()) return WinFail(ERROR_INSUFFICIENT_BUFFER);
  // The pointers lead into the caller's own buffer, so they hold as long as it stays where it is.
  std::vector<LPSTR> texts = area.Place((BYTE *)lpServiceConfig, sizeof(QUERY_SERVICE_CONFIGA));
  lpServiceConfig->dwServiceType = c.dwType;
  lpServiceConfig->dwStartType = c.dwStart;
  lpServiceConfig->dwErrorControl = c.dwErrorControl;
  lpServiceConfig->lpBinaryPathName = texts[0];
  lpServiceConfig->lpLoadOrderGroup = texts[1];
  lpServiceConfig->dwTagId = c.dwTag;
  lpServiceConfig->lpDependencies = texts[2];
  lpServiceConfig->lpServiceStartName = texts[3];
  lpServiceConfig->lpDisplayName = texts[4];
  return TRUE;
}

W32API_FN BOOL WINAPI ChangeServiceConfigA(SC_HANDLE hService, DWORD dwServiceType, DWORD dwStartType,
                                           DWORD dwErrorControl, LPCSTR lpBinaryPathName, LPCSTR lpLoadOrderGroup,
                                           LPDWORD lpdwTagId, LPCSTR lpDependencies, LPCSTR lpServiceStartName,
                                           LPCSTR lpPassword, LPCSTR lpDisplayName) {
  (void)lpPassword;
  ServiceConfig c;
  DWORD dwError = ServiceOf(hService, SERVICE_CHANGE_CONFIG, &c);
  if (dwError != ERROR_SUCCESS) return WinFail(dwError);
  if (c.bDeleteFlag) return WinFail(ERROR_SERVICE_MARKED_FOR_DELETE);
  // Starts from the stored entry and replaces what was given, so the checks below see the entry as
  // it would become, not just the changed parts.
  if (dwServiceType != SERVICE_NO_CHANGE) c.dwType = dwServiceType;
  if (dwStartType != SERVICE_NO_CHANGE) c.dwStart = dwStartType;
  if (dwErrorControl != SERVICE_NO_CHANGE) c.dwErrorControl = dwErrorControl;
  if (lpBinaryPathName) c.strImagePath = lpBinaryPathName;
  if (lpLoadOrderGroup) c.strGroup = lpLoadOrderGroup;
  // Null keeps the dependencies; an empty string clears them.
  if (lpDependencies) c.dependencies = ParseDependencies(lpDependencies);
  if (lpServiceStartName && !c.IsDriver()) c.strObjectName = *lpServiceStartName ? lpServiceStartName : "LocalSystem";
  if (lpDisplayName) c.strDisplayName = lpDisplayName;
  // Uses the resulting type: giving an interactive service another account is refused although the
  // type itself was not passed.
  dwError = CheckEntry(c, (c.dwType & SERVICE_INTERACTIVE_PROCESS) != 0);
  // A display name left alone is not checked, so an older clash does not block unrelated changes.
  if (dwError == ERROR_SUCCESS && lpDisplayName && DisplayNameTaken(c.strDisplayName, c.strName))
    dwError = ERROR_DUPLICATE_SERVICE_NAME;
  if (dwError == ERROR_SUCCESS && lpDependencies && CircularDependencies(c.strName, c.dependencies))
    dwError = ERROR_CIRCULAR_DEPENDENCY;
  // Reached when each check has passed, so a refused change leaves the registry as it was.
  if (dwError == ERROR_SUCCESS) dwError = WriteService(c);
  if (dwError == ERROR_SUCCESS && lpdwTagId) *lpdwTagId = c.dwTag;
  return dwError == ERROR_SUCCESS ? TRUE : WinFail(dwError);
}

W32API_FN BOOL WINAPI EnumServicesStatusA(SC_HANDLE hSCManager, DWORD dwServiceType, DWORD dwServiceState,
                                          LPENUM_SERVICE_STATUSA lpServices, DWORD cbBufSize,
                                          LPDWORD pcbBytesNeeded, LPDWORD lpServicesReturned,
                                          LPDWORD lpResumeHandle) {
  if (!pcbBytesNeeded || !lpServicesReturned) return WinFail(ERROR_INVALID_ADDRESS);
  DWORD dwError = ManagerOf(hSCManager, SC_MANAGER_ENUMERATE_SERVICE);
  if (dwError != ERROR_SUCCESS) return WinFail(dwError);
  if (!(dwServiceType & (SERVICE_WIN32 | SERVICE_DRIVER)) || !(dwServiceState & SERVICE_STATE_ALL))
    return WinFail(ERROR_INVALID_PARAMETER);
  struct Entry {
    ServiceConfig c;
    SERVICE_STATUS s;
  };
  std::vector<Entry> entries;
  for (const ServiceConfig &c : AllServices()) {
    // One common bit is enough, so asking for SERVICE_WIN32 finds both own-process and
    // share-process services.
    if (!(c.dwType & dwServiceType)) continue;
    SERVICE_STATUS s = CurrentRecord(c).status;
    bool bActive = s.dwCurrentState != SERVICE_STOPPED;
    if ((bActive && (dwServiceState & SERVICE_ACTIVE)) || (!bActive && (dwServiceState & SERVICE_INACTIVE)))
      entries.push_back({c, s});
  }
  // The resume handle is an index into this filtered list, which is built anew at each call; it
  // fits a later call when that uses the same filters.
  size_t nFirst = lpResumeHandle ? *lpResumeHandle : 0;
  // As many entries as fit, their names after all the fixed parts.
  size_t nFit = 0, nBytes = 0;
  for (size_t i = nFirst; i < entries.size(); ++i) {
    // The 2 is for the two terminators: "Spooler" shown as "Print Spooler" takes 7 + 13 + 2 = 22
    // bytes besides its structure.
    size_t n = sizeof(ENUM_SERVICE_STATUSA) + entries[i].c.strName.size() + entries[i].c.strDisplayName.size() + 2;
    // Stops at the first entry that does not fit, even if a later one would, so that the returned
    // entries have no gap and one index is enough to resume.
    if (nBytes + n > cbBufSize) break;
    nBytes += n;
    ++nFit;
  }
  size_t nRest = 0;
  for (size_t i = nFirst + nFit; i < entries.size(); ++i)
    nRest += sizeof(ENUM_SERVICE_STATUSA) + entries[i].c.strName.size() + entries[i].c.strDisplayName.size() + 2;
  // The texts begin after the last structure, which is why nFit has to be known before anything is
  // written.
  char *pText = (char *)lpServices + nFit * sizeof(ENUM_SERVICE_STATUSA);
  for (size_t k = 0; k < nFit && lpServices; ++k) {
    const Entry &e = entries[nFirst + k];
    lpServices[k].lpServiceName = pText;
    // stpcpy returns the address of the terminator it wrote; one past it is where the next text
    // goes.
    pText = stpcpy(pText, e.c.strName.c_str()) + 1;
    lpServices[k].lpDisplayName = pText;
    pText = stpcpy(pText, e.c.strDisplayName.c_str()) + 1;
    lpServices[k].ServiceStatus = e.s;
  }
  *lpServicesReturned = DWORD(nFit);
  *pcbBytesNeeded = DWORD(nRest);
  // Set back to 0 when the list is complete, so the next call starts over.
  if (lpResumeHandle) *lpResumeHandle = nRest ? DWORD(nFirst + nFit) : 0;
  // Entries that fit are delivered even when the call fails with ERROR_MORE_DATA; *pcbBytesNeeded
  // then tells what the remaining ones need.
  return nRest ? WinFail(ERROR_MORE_DATA) : TRUE;
}

W32API_FN void W32ShutdownServices(void) { ShutdownServices(); }

W32API_FN DWORD W32StartBootServices(W32ServiceFailureProc pfnFailure, void *pContext) {
  std::vector<std::pair<std::string, DWORD>> failures = StartBootServices();
  // The name passed to the callback belongs to this function's list, so a callback that wants to
  // keep it has to copy it. Without a callback the count alone is returned.
  for (const auto &f : failures)
    if (pfnFailure) pfnFailure(f.first.c_str(), f.second, pContext);
  return DWORD(failures.size());
}
