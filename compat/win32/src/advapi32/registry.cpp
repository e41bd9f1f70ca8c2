// The registry functions over the machine's stores (registry_store.h).
//
// HKEY_LOCAL_MACHINE is the key MACHINE of the main store and HKEY_USERS the key USER;
// HKEY_CURRENT_USER is USER\<the user's key name>, HKEY_CURRENT_CONFIG the current hardware
// profile below MACHINE\System, and HKEY_CLASSES_ROOT the view of MACHINE\Software\Classes, which
// from Windows 2000 on is merged with the user's Software\Classes (the user's keys first).  Hives
// loaded with RegLoadKey are stores of their own, listed in the main store's hive table and seen
// as keys below MACHINE or USER.  A key handle names a key by its id in its store, so a handle to
// a key that another handle or process deleted gives ERROR_KEY_DELETED.
//
// Windows NT's rules hold on NT profiles: handles keep their access rights, a limited user may not
// write HKEY_LOCAL_MACHINE or other users' keys, RegDeleteKey refuses a key that has sub-keys and
// a leading backslash is refused.  Windows 9x has none of these: RegDeleteKey deletes the whole
// tree and access rights are not checked.
#include "registry.h"

#include "machine/machine.h"
#include "machine/paths.h"
#include "machine/registry_store.h"
#include "kernel32/codepage.h"
#include "security.h"
#include "token.h"

#include <limits.h>
#include <sys/stat.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace w32 {

namespace {

using reg::FoldName;
using reg::HiveRow;
using reg::KeyRow;
using reg::kRootId;
using reg::Store;
using reg::ValueRow;

const char kRegistryFile[] = "registry.db";
const char kMachineKey[] = "MACHINE";
const char kUsersKey[] = "USER";

// Windows' limits on names: 255 characters for a key name, 16,383 for a value name.
constexpr size_t kMaxKeyName = 255;
constexpr size_t kMaxValueName = 16383;

// Rights that change a key or what is below it.
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;

// A machine whose registry a call works on.
struct Machine {
  std::string folder;
  W32Profile profile{};
  bool bConnected = false;  // opened with W32RegConnectMachine: full access, as an offline editor has
};

// Where a key lies, for the rights of a limited user.
enum class Zone { kMachine, kOwnUser, kOtherUser, kHive };

// What a key handle names.
struct KeyObject {
  std::shared_ptr<const Machine> machine;  // null: the current machine
  HKEY hPredefined = nullptr;  // a predefined key, resolved at each call
  std::string hiveFile;        // the hive's host file; empty for the main store
  int64_t id = 0;              // the key's id in its store
  REGSAM access = KEY_ALL_ACCESS;
  Zone zone = Zone::kMachine;
  char mountRoot = 0;          // 'M' or 'U': MACHINE or USER of the main store, where hives load
  bool bClasses = false;       // a key of the merged HKEY_CLASSES_ROOT view
  std::vector<std::string> classesPath;  // its path below the Classes keys
};

// What one call needs to know about its machine and its caller.
struct Call {
  std::shared_ptr<const Machine> machine;
  bool bNT = true;
  bool bLimited = false;        // a limited user: no writes to protected zones
  bool bMergedClasses = false;  // HKEY_CLASSES_ROOT merges the user's classes (Windows 2000 on)
  std::string strUserKey;       // the acting user's key below HKEY_USERS ("" when unknown)
  std::string strUserName;      // and the user's name
  std::string strProfileUserKey;  // the profile user's key, while the user's keys may be missing
};

// Everything below is guarded by g_lock: the open stores and the handle table.
std::mutex g_lock;
// The main stores by machine folder, with the file they opened: a machine folder made again
// in the same place is a new machine.
struct OpenStore {
  std::unique_ptr<Store> store;
  dev_t dev = 0;
  ino_t ino = 0;
};
std::map<std::string, OpenStore> g_stores;
std::map<uintptr_t, std::shared_ptr<KeyObject>> g_handles;
uintptr_t g_nNextHandle = 0x1000;
// The users whose keys are known to exist, as "folder\nkey": a user's keys are never deleted.
std::set<std::string> g_users;
std::mutex g_usersLock;  // guards g_users (read before g_lock is taken)

bool UserKnown(const std::string &strFolder, const std::string &strKey) {
  std::lock_guard<std::mutex> lock(g_usersLock);
  return g_users.count(strFolder + "\n" + strKey) != 0;
}

// A child process must not use the parent's database connections: they are closed before a fork
// and opened again on the next call.
void PrepareFork() {
  g_lock.lock();
  g_stores.clear();
}
void AfterFork() { g_lock.unlock(); }

void RegisterForkHandlers() {
  static std::once_flag once;
  std::call_once(once, [] { pthread_atfork(PrepareFork, AfterFork, AfterFork); });
}

// A predefined key is known by the low 32 bits of its handle: on this 64-bit host a value that
// went through a DWORD (0x80000002) names HKEY_LOCAL_MACHINE as the sign-extended constant does.
HKEY Predefined(HKEY h) {
  uint64_t n = uint64_t(reinterpret_cast<uintptr_t>(h));
  uint32_t nHigh = uint32_t(n >> 32), nLow = uint32_t(n);
  if ((nHigh != 0 && nHigh != 0xFFFFFFFFu) || nLow < 0x80000000u || nLow > 0x80000006u) return nullptr;
  return reinterpret_cast<HKEY>(uintptr_t(intptr_t(int32_t(nLow))));
}

bool IsPredefined(HKEY h) { return Predefined(h) != nullptr; }

bool IsProtected(Zone zone) { return zone != Zone::kOwnUser; }

// Loading and unloading hives needs the restore and backup privileges, held and enabled.
bool HivePrivilegesEnabled() { return TokenPrivilegeEnabled(SE_RESTORE_NAME) && TokenPrivilegeEnabled(SE_BACKUP_NAME); }

// A user's key below HKEY_USERS on Windows 9x: the user's name when the machine has user
// profiles, else ".DEFAULT".
std::string UserKey9x(const W32Profile &p) { return p.szProfilesDir[0] ? std::string(p.szUserName) : ".DEFAULT"; }

// The context of a call on the current machine.  Runs before g_lock is taken: the caller's
// identity comes from the token area.
Call CurrentCall() {
  auto m = std::make_shared<Machine>();
  m->folder = MachineRoot();
  m->profile = CurrentProfile();
  Call c;
  c.bNT = m->profile.dwPlatformId == 2;
  c.bMergedClasses = c.bNT && m->profile.dwMajorVersion >= 5;
  if (c.bNT) {
    // SYSTEM's own keys are those of the default user.
    c.bLimited = !CurrentUserIsAdministrator();
    c.strUserKey = CurrentUserIsSystem() ? ".DEFAULT" : CurrentUserSidString();
    c.strUserName = CurrentUserName();
    AccountInfo account;
    if (!UserKnown(m->folder, "") && FindAccountByName(m->profile.szUserName, &account))
      c.strProfileUserKey = SidToString(account.sid.data());
  } else {
    c.strUserKey = UserKey9x(m->profile);
    c.strUserName = m->profile.szUserName;
    if (!UserKnown(m->folder, "")) c.strProfileUserKey = c.strUserKey;
  }
  c.machine = std::move(m);
  return c;
}

// Opens a machine's main store; a new one gets what a fresh Windows holds.
DWORD OpenMainStore(const Machine &m, Store **ppStore) {
  std::unique_ptr<Store> store;
  bool bNew = false;
  DWORD dw = Store::Open(m.folder + "/" + kRegistryFile, true, true, m.profile.nAnsiCodePage, &store, &bNew);
  if (dw) return dw;
  if (bNew) {
    dw = reg::FillNewRegistry(*store, m.folder, m.profile);
    if (dw) {
      store->Rollback();
      return dw;
    }
    if ((dw = store->Commit())) return dw;
  }
  struct stat st {};
  stat((m.folder + "/" + kRegistryFile).c_str(), &st);
  *ppStore = store.get();
  g_stores[m.folder] = OpenStore{std::move(store), st.st_dev, st.st_ino};
  return ERROR_SUCCESS;
}

// Makes a user's keys when they are missing (the user's first logon).
DWORD EnsureUser(Store &main, const Machine &m, const std::string &strKey, const std::string &strName) {
  if (strKey.empty() || UserKnown(m.folder, strKey)) return ERROR_SUCCESS;
  for (bool bWrite : {false, true}) {
    if (DWORD dw = main.Begin(bWrite)) return dw;
    KeyRow users;
    DWORD dw = main.FindChild(kRootId, kUsersKey, &users);
    if (!dw) dw = main.FindChild(users.id, strKey, nullptr);
    if (dw == ERROR_FILE_NOT_FOUND && bWrite) dw = reg::FillUserRegistry(main, m.folder, m.profile, strKey, strName);
    if (dw == ERROR_FILE_NOT_FOUND) {
      main.Rollback();
      continue;
    }
    if (!dw) dw = main.Commit();
    if (dw) {
      main.Rollback();
      return dw;
    }
    break;
  }
  std::lock_guard<std::mutex> lock(g_usersLock);
  g_users.insert(m.folder + "\n" + strKey);
  return ERROR_SUCCESS;
}

// The main store of a machine, opened (and on first use made) once per process.  The profile's
// user gets its keys the first time the machine's registry is used.
DWORD MainStore(const Call &c, Store **ppStore) {
  RegisterForkHandlers();
  const Machine &m = *c.machine;
  auto it = g_stores.find(m.folder);
  if (it != g_stores.end()) {
    struct stat st;
    if (stat((m.folder + "/" + kRegistryFile).c_str(), &st) != 0 || st.st_dev != it->second.dev ||
        st.st_ino != it->second.ino) {
      g_stores.erase(it);
      std::lock_guard<std::mutex> lock(g_usersLock);
      const std::string strPrefix = m.folder + "\n";
      for (auto u = g_users.begin(); u != g_users.end();)
        u = u->compare(0, strPrefix.size(), strPrefix) == 0 ? g_users.erase(u) : std::next(u);
      it = g_stores.end();
    }
  }
  if (it != g_stores.end()) {
    *ppStore = it->second.store.get();
  } else {
    DWORD dw = OpenMainStore(m, ppStore);
    if (dw) return dw;
  }
  if (c.strProfileUserKey.empty() || UserKnown(m.folder, "")) return ERROR_SUCCESS;
  if (DWORD dw = EnsureUser(**ppStore, m, c.strProfileUserKey, m.profile.szUserName)) return dw;
  if (DWORD dw = (*ppStore)->Begin(true)) return dw;
  DWORD dw = (*ppStore)->SetMeta("user", c.strProfileUserKey);
  dw = dw ? dw : (*ppStore)->Commit();
  if (dw) {
    (*ppStore)->Rollback();
    return dw;
  }
  std::lock_guard<std::mutex> lock(g_usersLock);
  g_users.insert(m.folder + "\n");
  return ERROR_SUCCESS;
}

// The context of a call on another machine's registry: its profile user is its current user.
DWORD ConnectedCall(const std::shared_ptr<const Machine> &machine, Call *pCall) {
  Call &c = *pCall;
  c = Call();
  c.machine = machine;
  c.bNT = machine->profile.dwPlatformId == 2;
  c.bMergedClasses = c.bNT && machine->profile.dwMajorVersion >= 5;
  c.strUserName = machine->profile.szUserName;
  Store *pMain;
  if (DWORD dw = MainStore(c, &pMain)) return dw;
  if (!c.bNT) {
    c.strUserKey = UserKey9x(machine->profile);
    return ERROR_SUCCESS;
  }
  if (DWORD dw = pMain->Begin(false)) return dw;
  DWORD dw = pMain->GetMeta("user", &c.strUserKey);
  pMain->Commit();
  return dw == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : dw;
}



// The number of characters of an ANSI text in a code page.
size_t CharCount(const std::string &str, UINT nCodePage) {
  size_t n = 0;
  for (size_t i = 0; i < str.size(); ++i, ++n)
    if (IsDBCSLeadByteEx(nCodePage, BYTE(str[i]))) ++i;
  return n;
}

// Splits a key path at its backslashes (a trail byte of a double-byte character is no backslash).
// Windows NT refuses a path that starts with a backslash; Windows 9x skips it.
DWORD SplitPath(const char *pszPath, const Call &c, std::vector<std::string> *pNames) {
  pNames->clear();
  if (!pszPath) return ERROR_SUCCESS;
  UINT nCodePage = c.machine->profile.nAnsiCodePage;
  if (strcmp(pszPath, "\\") == 0) return ERROR_SUCCESS;  // the key itself
  if (*pszPath == '\\') {
    if (c.bNT) return ERROR_BAD_PATHNAME;
    while (*pszPath == '\\') ++pszPath;
  }
  std::string strName;
  auto flush = [&]() -> DWORD {
    if (strName.empty()) return ERROR_SUCCESS;
    if (CharCount(strName, nCodePage) > kMaxKeyName) return ERROR_INVALID_PARAMETER;
    pNames->push_back(strName);
    strName.clear();
    return ERROR_SUCCESS;
  };
  for (const char *p = pszPath; *p; ++p) {
    if (IsDBCSLeadByteEx(nCodePage, BYTE(*p)) && p[1]) {
      strName += p[0];
      strName += *++p;
    } else if (*p == '\\') {
      if (DWORD dw = flush()) return dw;
    } else {
      strName += *p;
    }
  }
  return flush();
}

// The access a handle gets for the rights asked for.
REGSAM GrantedAccess(REGSAM sam, const Call &c, Zone zone) {
  if (!c.bNT) return KEY_ALL_ACCESS;
  REGSAM access = sam & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL | MAXIMUM_ALLOWED);
  if (sam & GENERIC_READ) access |= KEY_READ;
  if (sam & GENERIC_WRITE) access |= KEY_WRITE;
  if (sam & GENERIC_EXECUTE) access |= KEY_EXECUTE;
  if (sam & GENERIC_ALL) access |= KEY_ALL_ACCESS;
  if (sam & MAXIMUM_ALLOWED) access |= (c.bLimited && IsProtected(zone)) ? KEY_READ : KEY_ALL_ACCESS;
  return access & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY);
}

// A located key: its store, with the call's transaction open, and what a handle to it holds.
struct Located {
  std::unique_ptr<Store> ownedStore;  // a hive's store lives for the call only
  Store *store = nullptr;
  KeyObject key;
  int64_t userClassesId = 0, machineClassesId = 0;  // the two keys behind a merged classes key
  bool bCreated = false;

  Located() = default;
  Located(const Located &) = delete;
  ~Located() {
    if (store) store->Rollback();
  }
  DWORD Commit() {
    DWORD dw = store->Commit();
    store = nullptr;
    return dw;
  }
};

// What a walk may do on its way.
struct WalkOptions {
  bool bWrite = false;      // the call writes: a write transaction
  bool bCreate = false;     // missing keys are made (RegCreateKeyEx)
  bool bVolatile = false;
  std::string strClass;
};

// The keys from a key up to its store's root, nearest first, with the security each keeps.
DWORD ChainOf(Store &store, int64_t id, std::vector<KeyLevel> *pChain) {
  pChain->clear();
  while (id) {
    KeyRow row;
    if (DWORD dw = store.GetKey(id, &row)) return dw;
    KeyLevel level;
    level.strName = row.name;
    if (DWORD dw = store.GetSecurity(id, &level.strSecurity)) return dw;
    pChain->push_back(std::move(level));
    id = row.parent;
  }
  return ERROR_SUCCESS;
}

// Does a list set on a key or above it let a limited user have rights the zone would refuse?
bool ListGrants(Store &store, int64_t id, bool bHive, REGSAM access) {
  std::vector<KeyLevel> chain;
  return ChainOf(store, id, &chain) == ERROR_SUCCESS && sec::KeyChainGrants(chain, bHive, access);
}

// Finds the path of keys below a key of a store; with bCreate makes the missing ones.  Before a
// key is made, a limited user's rights (the security of the key it goes below, not the access of
// the handle the call came through) and the rule of volatile parents are checked.
DWORD WalkStore(Store &store, int64_t *pId, const std::vector<std::string> &names, size_t nFirst,
                const WalkOptions &opt, const Call &c, Zone zone, bool *pbCreated) {
  for (size_t i = nFirst; i < names.size(); ++i) {
    KeyRow key;
    DWORD dw = store.FindChild(*pId, names[i], &key);
    if (dw == ERROR_FILE_NOT_FOUND && opt.bCreate) {
      if (c.bNT) {
        if (c.bLimited && IsProtected(zone) && !ListGrants(store, *pId, zone == Zone::kHive, KEY_CREATE_SUB_KEY))
          return ERROR_ACCESS_DENIED;
        KeyRow parent;
        if ((dw = store.GetKey(*pId, &parent))) return dw;
        if (parent.bVolatile && !opt.bVolatile) return ERROR_CHILD_MUST_BE_VOLATILE;
      }
      if ((dw = store.CreateChild(*pId, names[i], opt.strClass, opt.bVolatile, &key))) return dw;
      *pbCreated = true;
    } else if (dw) {
      return dw;
    }
    *pId = key.id;
  }
  return ERROR_SUCCESS;
}

// Finds a path from the root of a store, making the keys that are missing (the predefined keys).
DWORD RootPath(Store &store, const std::vector<std::string> &names, bool bMayCreate, int64_t *pId,
               bool *pbMissing) {
  *pId = kRootId;
  *pbMissing = false;
  for (const std::string &strName : names) {
    KeyRow key;
    DWORD dw = store.FindChild(*pId, strName, &key);
    if (dw == ERROR_FILE_NOT_FOUND) {
      if (!bMayCreate) {
        *pbMissing = true;
        return ERROR_SUCCESS;
      }
      dw = store.CreateChild(*pId, strName, "", false, &key);
    }
    if (dw) return dw;
    *pId = key.id;
  }
  return ERROR_SUCCESS;
}

std::vector<std::string> MachineClassesPath() { return {kMachineKey, "Software", "Classes"}; }
std::vector<std::string> UserClassesPath(const Call &c) { return {kUsersKey, c.strUserKey, "Software", "Classes"}; }

// The path from the main store's root of a predefined key (not HKEY_CLASSES_ROOT when merged).
bool PredefinedPath(HKEY h, const Call &c, std::vector<std::string> *pPath, Zone *pZone, char *pMount) {
  *pMount = 0;
  if (h == HKEY_LOCAL_MACHINE) {
    *pPath = {kMachineKey};
    *pZone = Zone::kMachine;
    *pMount = 'M';
  } else if (h == HKEY_USERS) {
    *pPath = {kUsersKey};
    *pZone = Zone::kOtherUser;
    *pMount = 'U';
  } else if (h == HKEY_CURRENT_USER) {
    *pPath = {kUsersKey, c.strUserKey};
    *pZone = Zone::kOwnUser;
  } else if (h == HKEY_CURRENT_CONFIG) {
    *pPath = {kMachineKey, "System", "CurrentControlSet", "Hardware Profiles", "Current"};
    *pZone = Zone::kMachine;
  } else if (h == HKEY_CLASSES_ROOT) {
    *pPath = MachineClassesPath();
    *pZone = Zone::kMachine;
  } else {
    return false;
  }
  return true;
}

// Is the hive a handle lives in still loaded?
DWORD CheckHiveLoaded(const Call &c, const std::string &strFile) {
  Store *pMain;
  if (DWORD dw = MainStore(c, &pMain)) return dw;
  if (DWORD dw = pMain->Begin(false)) return dw;
  std::vector<HiveRow> hives;
  DWORD dw = pMain->Hives(&hives);
  pMain->Commit();
  if (dw) return dw;
  for (const HiveRow &h : hives)
    if (h.file == strFile) return ERROR_SUCCESS;
  return ERROR_KEY_DELETED;
}

// Locates the key base\names in a transaction of its store (see Located).
DWORD Locate(const Call &c, const KeyObject &base, const std::vector<std::string> &names, const WalkOptions &opt,
             Located *pOut) {
  KeyObject &key = pOut->key;
  key = base;
  key.hPredefined = nullptr;
  key.machine = base.machine;
  size_t nFirst = 0;
  Store *pMain;
  if (DWORD dw = MainStore(c, &pMain)) return dw;

  bool bClasses = base.bClasses || (base.hPredefined == HKEY_CLASSES_ROOT && c.bMergedClasses);
  // The acting user's keys are made at the user's first use of them.
  if (base.hPredefined == HKEY_CURRENT_USER || bClasses) {
    if (c.strUserKey.empty() && base.hPredefined == HKEY_CURRENT_USER) return ERROR_FILE_NOT_FOUND;
    if (!c.machine->bConnected)
      if (DWORD dw = EnsureUser(*pMain, *c.machine, c.strUserKey, c.strUserName)) return dw;
  }
  if (bClasses) {
    // The merged classes view: the user's key first, then the machine's.
    std::vector<std::string> path = base.bClasses ? base.classesPath : std::vector<std::string>();
    path.insert(path.end(), names.begin(), names.end());
    for (bool bWrite = opt.bWrite;; bWrite = true) {
      if (DWORD dw = pMain->Begin(bWrite)) return dw;
      pOut->store = pMain;
      int64_t idUser, idMachine;
      bool bUserMissing, bMachineMissing;
      DWORD dw = RootPath(*pMain, UserClassesPath(c), false, &idUser, &bUserMissing);
      if (!dw) dw = RootPath(*pMain, MachineClassesPath(), bWrite, &idMachine, &bMachineMissing);
      if (dw) return dw;
      if (bMachineMissing) {  // made in a write transaction
        pMain->Rollback();
        pOut->store = nullptr;
        continue;
      }
      if (bUserMissing) idUser = 0;
      bool bCreated = false;
      for (size_t i = 0; i < path.size(); ++i) {
        KeyRow row;
        int64_t idUserChild = 0, idMachineChild = 0;
        if (idUser && (dw = pMain->FindChild(idUser, path[i], &row)) == ERROR_SUCCESS) idUserChild = row.id;
        if (dw && dw != ERROR_FILE_NOT_FOUND) return dw;
        dw = ERROR_SUCCESS;
        if (idMachine && (dw = pMain->FindChild(idMachine, path[i], &row)) == ERROR_SUCCESS) idMachineChild = row.id;
        if (dw && dw != ERROR_FILE_NOT_FOUND) return dw;
        if (!idUserChild && !idMachineChild) {
          if (!opt.bCreate) return ERROR_FILE_NOT_FOUND;
          // A new key goes where its parent is: below the user's key when the user has it.  A new
          // key of the view's root goes to the machine's classes, as Windows stores it.
          bool bUser = idUser && i > 0;
          int64_t id = bUser ? idUser : idMachine;
          Zone zone = bUser ? Zone::kOwnUser : Zone::kMachine;
          if ((dw = WalkStore(*pMain, &id, {path[i]}, 0, opt, c, zone, &bCreated))) return dw;
          (bUser ? idUserChild : idMachineChild) = id;
        }
        idUser = idUserChild;
        idMachine = idMachineChild;
      }
      key.bClasses = true;
      key.classesPath = std::move(path);
      key.id = idUser ? idUser : idMachine;
      key.zone = idUser ? Zone::kOwnUser : Zone::kMachine;
      key.mountRoot = 0;
      pOut->userClassesId = idUser;
      pOut->machineClassesId = idMachine;
      pOut->bCreated = bCreated;
      return ERROR_SUCCESS;
    }
  }

  if (base.hPredefined) {
    std::vector<std::string> path;
    if (!PredefinedPath(base.hPredefined, c, &path, &key.zone, &key.mountRoot)) return ERROR_INVALID_HANDLE;
    key.hiveFile.clear();
    for (bool bWrite = opt.bWrite;; bWrite = true) {
      if (DWORD dw = pMain->Begin(bWrite)) return dw;
      pOut->store = pMain;
      bool bMissing;
      if (DWORD dw = RootPath(*pMain, path, bWrite, &key.id, &bMissing)) return dw;
      if (!bMissing) break;
      pMain->Rollback();  // the predefined key is made in a write transaction
      pOut->store = nullptr;
    }
  } else if (!base.hiveFile.empty()) {
    if (DWORD dw = CheckHiveLoaded(c, base.hiveFile)) return dw;
  }

  // A hive loaded below MACHINE or USER is reached through its name.
  if (key.mountRoot && !names.empty()) {
    if (!pOut->store) {
      if (DWORD dw = pMain->Begin(opt.bWrite)) return dw;
      pOut->store = pMain;
    }
    HiveRow hive;
    DWORD dw = pMain->FindHive(key.id, names[0], &hive);
    if (dw == ERROR_SUCCESS) {
      pMain->Commit();
      pOut->store = nullptr;
      key.hiveFile = hive.file;
      key.id = kRootId;
      key.zone = Zone::kHive;
      key.mountRoot = 0;
      nFirst = 1;
    } else if (dw != ERROR_FILE_NOT_FOUND) {
      return dw;
    } else if (key.mountRoot == 'U') {
      key.zone = FoldName(names[0], c.machine->profile.nAnsiCodePage) ==
                         FoldName(c.strUserKey, c.machine->profile.nAnsiCodePage)
                     ? Zone::kOwnUser
                     : Zone::kOtherUser;
    }
  }

  if (!pOut->store) {
    if (key.hiveFile.empty()) {
      pOut->store = pMain;
    } else {
      DWORD dw = Store::Open(key.hiveFile, false, false, c.machine->profile.nAnsiCodePage, &pOut->ownedStore);
      if (dw) return dw == ERROR_FILE_NOT_FOUND ? ERROR_KEY_DELETED : dw;
      pOut->store = pOut->ownedStore.get();
    }
    Store *pStore = pOut->store;
    pOut->store = nullptr;
    if (DWORD dw = pStore->Begin(opt.bWrite)) return dw;
    pOut->store = pStore;
  }
  if (DWORD dw = pOut->store->GetKey(key.id, nullptr)) return dw;
  if (nFirst < names.size()) key.mountRoot = 0;
  return WalkStore(*pOut->store, &key.id, names, nFirst, opt, c, key.zone, &pOut->bCreated);
}

// The object a handle names: a predefined key of the current machine, or an entry of the table.
DWORD ObjectOf(HKEY h, KeyObject *pOut) {
  if (HKEY hPredefined = Predefined(h)) {
    if (hPredefined == HKEY_PERFORMANCE_DATA || hPredefined == HKEY_DYN_DATA) return ERROR_INVALID_HANDLE;
    *pOut = KeyObject();
    pOut->hPredefined = hPredefined;
    return ERROR_SUCCESS;
  }
  auto it = g_handles.find(reinterpret_cast<uintptr_t>(h));
  if (it == g_handles.end()) return ERROR_INVALID_HANDLE;
  *pOut = *it->second;
  return ERROR_SUCCESS;
}

HKEY NewHandle(const KeyObject &key) {
  uintptr_t n = g_nNextHandle;
  g_nNextHandle += 4;
  g_handles[n] = std::make_shared<KeyObject>(key);
  return reinterpret_cast<HKEY>(n);
}

// The access a predefined key has for the caller; a handle's own otherwise.
REGSAM AccessOf(const KeyObject &obj, const Call &c) {
  if (!obj.hPredefined) return c.bNT ? obj.access : KEY_ALL_ACCESS;
  std::vector<std::string> path;
  Zone zone;
  char cMount;
  PredefinedPath(obj.hPredefined, c, &path, &zone, &cMount);
  return GrantedAccess(MAXIMUM_ALLOWED, c, zone);
}

// Everything a call on a handle starts with: its object, its machine's context, and the right it
// needs (0 for none).
DWORD StartCall(HKEY h, const Call &current, REGSAM needed, KeyObject *pObj, Call *pCall) {
  if (DWORD dw = ObjectOf(h, pObj)) return dw;
  if (pObj->machine) {
    if (DWORD dw = ConnectedCall(pObj->machine, pCall)) return dw;
  } else {
    *pCall = current;
  }
  if (needed && pCall->bNT && (AccessOf(*pObj, *pCall) & needed) != needed) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

// The start of every call on a key: the caller's context (taken before the registry's lock), the
// lock, the handle's object with the right the call needs (0 for none), and the key
// handle\pszSubKey located in a transaction of its store.
struct KeyCall {
  KeyCall(HKEY h, REGSAM needed, const char *pszSubKey = nullptr, const WalkOptions &opt = WalkOptions())
      : current(CurrentCall()), lock(g_lock) {
    if ((dwError = StartCall(h, current, needed, &base, &c))) return;
    std::vector<std::string> names;
    if ((dwError = SplitPath(pszSubKey, c, &names))) return;
    dwError = Locate(c, base, names, opt, &loc);
  }

  Call current;
  std::unique_lock<std::mutex> lock;
  KeyObject base;
  Call c;
  Located loc;  // goes before the lock
  DWORD dwError = ERROR_SUCCESS;
};

WalkOptions WriteOptions() {
  WalkOptions opt;
  opt.bWrite = true;
  return opt;
}

// Opens or creates a key: the work of RegOpenKeyEx and RegCreateKeyEx.
LSTATUS OpenOrCreate(HKEY hKey, const char *pszSubKey, REGSAM sam, const WalkOptions &opt, PHKEY phkResult,
                     LPDWORD lpdwDisposition) {
  KeyCall call(hKey, 0, pszSubKey, opt);
  if (call.dwError) return LSTATUS(call.dwError);
  const Call &c = call.c;
  Located &loc = call.loc;
  REGSAM access = GrantedAccess(sam, c, loc.key.zone);
  if (c.bNT && c.bLimited && IsProtected(loc.key.zone) && (access & kWriteRights) &&
      !ListGrants(*loc.store, loc.key.id, !loc.key.hiveFile.empty(), access & kWriteRights))
    return ERROR_ACCESS_DENIED;
  if (DWORD dw = loc.Commit()) return LSTATUS(dw);
  loc.key.access = access;
  *phkResult = NewHandle(loc.key);
  if (lpdwDisposition) *lpdwDisposition = loc.bCreated ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

// The sub-keys of a located key in the order of enumeration: merged for the classes view and for
// MACHINE and USER, below which the loaded hives appear.
DWORD SubKeys(const Located &loc, UINT nCp, std::vector<KeyRow> *pKeys) {
  Store &store = *loc.store;
  if (loc.key.bClasses) {
    std::vector<KeyRow> user, machine;
    if (loc.userClassesId)
      if (DWORD dw = store.Children(loc.userClassesId, &user)) return dw;
    if (loc.machineClassesId)
      if (DWORD dw = store.Children(loc.machineClassesId, &machine)) return dw;
    pKeys->clear();
    size_t i = 0, j = 0;
    while (i < user.size() || j < machine.size()) {
      int nCmp = i == user.size() ? 1
                 : j == machine.size()
                     ? -1
                     : FoldName(user[i].name, nCp).compare(FoldName(machine[j].name, nCp));
      if (nCmp <= 0) {
        pKeys->push_back(user[i]);
        if (nCmp == 0) ++j;
        ++i;
      } else {
        pKeys->push_back(machine[j++]);
      }
    }
    return ERROR_SUCCESS;
  }
  if (DWORD dw = store.Children(loc.key.id, pKeys)) return dw;
  if (loc.key.mountRoot) {
    std::vector<HiveRow> hives;
    if (DWORD dw = store.Hives(&hives)) return dw;
    for (const HiveRow &h : hives) {
      if (h.root != loc.key.id) continue;
      KeyRow row;
      row.name = h.name;
      pKeys->push_back(row);
    }
    std::stable_sort(pKeys->begin(), pKeys->end(), [nCp](const KeyRow &a, const KeyRow &b) {
      return FoldName(a.name, nCp) < FoldName(b.name, nCp);
    });
  }
  return ERROR_SUCCESS;
}

bool MergedList(const Located &loc) { return loc.key.bClasses || loc.key.mountRoot; }

// Copies a name into a caller's buffer of *pcch characters; ERROR_MORE_DATA when it does not fit.
DWORD CopyName(const std::string &str, LPSTR pszOut, LPDWORD pcch) {
  if (str.size() >= *pcch) return ERROR_MORE_DATA;
  memcpy(pszOut, str.c_str(), str.size() + 1);
  *pcch = DWORD(str.size());
  return ERROR_SUCCESS;
}

bool IsStringType(DWORD dwType) { return dwType == REG_SZ || dwType == REG_EXPAND_SZ || dwType == REG_MULTI_SZ; }

// Hands a value to the caller the way the "A" functions do.  The buffer's size is read before
// anything is written, so that a caller may pass one address for the type and the size.  The
// type and the size are returned also when the data does not fit (ERROR_MORE_DATA); a string
// stored without its terminator gets one when the buffer has room for it.
DWORD CopyValue(const ValueRow &value, LPDWORD pType, LPBYTE pData, LPDWORD pcb) {
  DWORD cbRoom = pcb ? *pcb : 0;
  DWORD cb = DWORD(value.data.size());
  if (pType) *pType = value.type;
  if (!pcb) return ERROR_SUCCESS;
  *pcb = cb;
  if (!pData) return ERROR_SUCCESS;
  if (cb > cbRoom) return ERROR_MORE_DATA;
  memcpy(pData, value.data.data(), cb);
  if (IsStringType(value.type) && cb < cbRoom && (cb == 0 || pData[cb - 1] != 0)) pData[cb] = 0;
  return ERROR_SUCCESS;
}

std::string ValueName(LPCSTR psz) { return psz ? psz : ""; }

// Is a key one that RegDeleteKey must never remove: a store's root, MACHINE and USER, the keys
// directly below them (each is a hive of its own on Windows), or the root of the classes view?
DWORD CheckDeletable(const Located &loc) {
  const KeyObject &key = loc.key;
  if (key.bClasses) return key.classesPath.empty() ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
  if (key.id == kRootId || key.mountRoot) return ERROR_ACCESS_DENIED;
  if (!key.hiveFile.empty()) return ERROR_SUCCESS;
  KeyRow row, parent;
  if (DWORD dw = loc.store->GetKey(key.id, &row)) return dw;
  if (row.parent == kRootId) return ERROR_ACCESS_DENIED;
  if (DWORD dw = loc.store->GetKey(row.parent, &parent)) return dw;
  return parent.parent == kRootId ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

// The hive files Windows keeps open: the logged-on user's, the acting user's, and the system's.
std::vector<std::string> HivesInUse(const W32Profile &p, const std::string &strActingUser) {
  std::vector<std::string> files;
  bool bNT = p.dwPlatformId == 2;
  const char *pszUserHive = bNT ? "NTUSER.DAT" : "USER.DAT";
  if (p.szProfilesDir[0]) {
    for (const std::string &strUser : {std::string(p.szUserName), strActingUser})
      files.push_back(std::string(p.szProfilesDir) + "\\" + strUser + "\\" + pszUserHive);
  }
  if (bNT) {
    for (const char *psz : {"SOFTWARE", "SYSTEM", "DEFAULT", "SAM", "SECURITY"})
      files.push_back(std::string(p.szSystemDir) + "\\config\\" + psz);
  } else {
    files.push_back(std::string(p.szWindowsDir) + "\\USER.DAT");
    files.push_back(std::string(p.szWindowsDir) + "\\SYSTEM.DAT");
  }
  return files;
}

// The predefined key a hive is loaded below, as the key id of MACHINE or USER.
DWORD HiveRoot(HKEY hKey, Store &main, int64_t *pRoot) {
  const char *pszRoot = hKey == HKEY_LOCAL_MACHINE ? kMachineKey : hKey == HKEY_USERS ? kUsersKey : nullptr;
  if (!pszRoot) return ERROR_INVALID_PARAMETER;
  KeyRow row;
  if (DWORD dw = main.FindChild(kRootId, pszRoot, &row)) return dw;
  *pRoot = row.id;
  return ERROR_SUCCESS;
}

}  // namespace


DWORD CreateRegistry(const std::string &strFolder, const W32Profile &profile) {
  std::unique_ptr<Store> store;
  bool bNew = false;
  DWORD dw = Store::Open(strFolder + "/" + kRegistryFile, true, true, profile.nAnsiCodePage, &store, &bNew);
  if (dw || !bNew) return dw;
  if ((dw = reg::FillNewRegistry(*store, strFolder, profile))) {
    store->Rollback();
    return dw;
  }
  return store->Commit();
}


DWORD KeySecurityChain(HKEY hKey, ACCESS_MASK needed, std::vector<KeyLevel> *pChain, bool *pbHive) {
  Call current = CurrentCall();
  std::lock_guard<std::mutex> lock(g_lock);
  KeyObject base;
  Call c;
  if (DWORD dw = StartCall(hKey, current, needed, &base, &c)) return dw;
  Located loc;
  if (DWORD dw = Locate(c, base, {}, WalkOptions(), &loc)) return dw;
  *pbHive = !loc.key.hiveFile.empty();
  if (DWORD dw = ChainOf(*loc.store, loc.key.id, pChain)) return dw;
  return loc.Commit();
}

DWORD SetKeySecurityText(HKEY hKey, ACCESS_MASK needed, const std::string &strSecurity) {
  Call current = CurrentCall();
  std::lock_guard<std::mutex> lock(g_lock);
  KeyObject base;
  Call c;
  if (DWORD dw = StartCall(hKey, current, needed, &base, &c)) return dw;
  WalkOptions opt;
  opt.bWrite = true;
  Located loc;
  if (DWORD dw = Locate(c, base, {}, opt, &loc)) return dw;
  if (DWORD dw = loc.store->SetSecurity(loc.key.id, strSecurity)) return dw;
  return loc.Commit();
}

DWORD ClearVolatileKeys(const std::string &strFolder) {
  std::unique_ptr<Store> store;
  DWORD dw = Store::Open(strFolder + "/" + kRegistryFile, true, false, 1252, &store);
  if (dw) return dw == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : dw;
  if ((dw = store->Begin(true))) return dw;
  if ((dw = store->DeleteVolatileKeys())) {
    store->Rollback();
    return dw;
  }
  return store->Commit();
}

}  // namespace w32

using namespace w32;

// A predefined key with no sub-key ("" or NULL) comes back as the handle passed; any other key
// gets a handle of its own ("\\" is the key itself).  A failure leaves *phkResult as it was.
W32API_FN LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                                       PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  HKEY hResult = nullptr;
  LSTATUS ls = OpenOrCreate(hKey, lpSubKey, samDesired, WalkOptions(), &hResult, nullptr);
  if (ls != ERROR_SUCCESS) return ls;
  if (IsPredefined(hKey) && (!lpSubKey || !*lpSubKey)) {
    RegCloseKey(hResult);
    hResult = hKey;
  }
  *phkResult = hResult;
  return ERROR_SUCCESS;
}

W32API_FN LSTATUS WINAPI RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  if (!lpSubKey || !*lpSubKey) {
    *phkResult = hKey;  // the same handle comes back
    return ERROR_SUCCESS;
  }
  return RegOpenKeyExA(hKey, lpSubKey, 0, MAXIMUM_ALLOWED, phkResult);
}

W32API_FN LSTATUS WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass,
                                         DWORD dwOptions, REGSAM samDesired,
                                         LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                                         LPDWORD lpdwDisposition) {
  if (!phkResult || !lpSubKey) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  WalkOptions opt;
  opt.bWrite = opt.bCreate = true;
  opt.bVolatile = (dwOptions & REG_OPTION_VOLATILE) != 0;
  if (lpClass) opt.strClass = lpClass;
  return OpenOrCreate(hKey, lpSubKey, samDesired, opt, phkResult, lpdwDisposition);
}

W32API_FN LSTATUS WINAPI RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  if (!lpSubKey || !*lpSubKey) {
    *phkResult = hKey;
    return ERROR_SUCCESS;
  }
  return RegCreateKeyExA(hKey, lpSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, MAXIMUM_ALLOWED, nullptr, phkResult,
                         nullptr);
}

W32API_FN LSTATUS WINAPI RegCloseKey(HKEY hKey) {
  if (IsPredefined(hKey)) return ERROR_SUCCESS;  // predefined keys stay usable
  std::lock_guard<std::mutex> lock(g_lock);
  return g_handles.erase(reinterpret_cast<uintptr_t>(hKey)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

W32API_FN LSTATUS WINAPI RegFlushKey(HKEY hKey) {
  std::lock_guard<std::mutex> lock(g_lock);
  KeyObject obj;
  return LSTATUS(ObjectOf(hKey, &obj));  // every change is in its store when its call returns
}

// The key is deleted when its own security lets the caller delete it, whatever access the handle
// passed has (RegDeleteKey(h, "") works on a key opened only to enumerate its sub-keys).
W32API_FN LSTATUS WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  KeyCall call(hKey, 0, lpSubKey, WriteOptions());
  if (call.dwError) return LSTATUS(call.dwError);
  const Call &c = call.c;
  Located &loc = call.loc;
  if (DWORD dw = CheckDeletable(loc)) return LSTATUS(dw);
  if (c.bNT) {
    if (c.bLimited && IsProtected(loc.key.zone) && !ListGrants(*loc.store, loc.key.id, !loc.key.hiveFile.empty(), DELETE))
      return ERROR_ACCESS_DENIED;
    DWORD dwChildren = 0;
    if (DWORD dw = loc.store->CountChildren(loc.key.id, &dwChildren)) return LSTATUS(dw);
    if (dwChildren) return ERROR_ACCESS_DENIED;  // Windows NT deletes only keys without sub-keys
  }
  if (DWORD dw = loc.store->DeleteTree(loc.key.id)) return LSTATUS(dw);
  return LSTATUS(loc.Commit());
}

W32API_FN LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                          LPBYTE lpData, LPDWORD lpcbData) {
  if (lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  KeyCall call(hKey, KEY_QUERY_VALUE);
  if (call.dwError) return LSTATUS(call.dwError);
  Located &loc = call.loc;
  ValueRow value;
  if (DWORD dw = loc.store->FindValue(loc.key.id, ValueName(lpValueName), &value)) {
    if (dw == ERROR_FILE_NOT_FOUND && lpcbData) *lpcbData = 0;
    return LSTATUS(dw);
  }
  loc.Commit();
  return LSTATUS(CopyValue(value, lpType, lpData, lpcbData));
}

W32API_FN LSTATUS WINAPI RegQueryValueA(HKEY hKey, LPCSTR lpSubKey, LPSTR lpData, PLONG lpcbData) {
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  HKEY hSub = hKey;
  if (lpSubKey && *lpSubKey) {
    if (LSTATUS ls = RegOpenKeyExA(hKey, lpSubKey, 0, KEY_QUERY_VALUE, &hSub)) return ls;
  }
  DWORD dwType, cb = lpcbData ? DWORD(*lpcbData) : 0;
  LSTATUS ls = RegQueryValueExA(hSub, nullptr, nullptr, &dwType, reinterpret_cast<LPBYTE>(lpData),
                                lpcbData ? &cb : nullptr);
  if (ls == ERROR_FILE_NOT_FOUND) {
    // A key without a default value reads as the empty text.
    ls = ERROR_SUCCESS;
    cb = 1;
    if (lpData) {
      if (*lpcbData < 1) ls = ERROR_MORE_DATA;
      else lpData[0] = 0;
    }
  }
  if (lpcbData && (ls == ERROR_SUCCESS || ls == ERROR_MORE_DATA)) *lpcbData = LONG(cb);
  if (hSub != hKey) RegCloseKey(hSub);
  return ls;
}

W32API_FN LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType,
                                        const BYTE *lpData, DWORD cbData) {
  if (!lpData && cbData) return ERROR_NOACCESS;
  std::string strName = ValueName(lpValueName);
  KeyCall call(hKey, KEY_SET_VALUE, nullptr, WriteOptions());
  if (call.dwError) return LSTATUS(call.dwError);
  Located &loc = call.loc;
  if (CharCount(strName, call.c.machine->profile.nAnsiCodePage) > kMaxValueName) return ERROR_INVALID_PARAMETER;
  std::string strData(reinterpret_cast<const char *>(lpData ? lpData : reinterpret_cast<const BYTE *>("")), cbData);
  // A text written without its terminator is stored with one.
  if ((dwType == REG_SZ || dwType == REG_EXPAND_SZ) && (strData.empty() || strData.back() != '\0')) strData += '\0';
  if (DWORD dw = loc.store->SetValue(loc.key.id, strName, dwType, strData)) return LSTATUS(dw);
  return LSTATUS(loc.Commit());
}

W32API_FN LSTATUS WINAPI RegSetValueA(HKEY hKey, LPCSTR lpSubKey, DWORD dwType, LPCSTR lpData, DWORD cbData) {
  if (dwType != REG_SZ || !lpData) return ERROR_INVALID_PARAMETER;
  HKEY hSub = hKey;
  if (lpSubKey && *lpSubKey) {
    if (LSTATUS ls = RegCreateKeyExA(hKey, lpSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                                     &hSub, nullptr))
      return ls;
  }
  // The text's own length counts, with its terminator, whatever cbData says.
  LSTATUS ls = RegSetValueExA(hSub, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>(lpData),
                              DWORD(strlen(lpData) + 1));
  if (hSub != hKey) RegCloseKey(hSub);
  return ls;
}

W32API_FN LSTATUS WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
  KeyCall call(hKey, KEY_SET_VALUE, nullptr, WriteOptions());
  if (call.dwError) return LSTATUS(call.dwError);
  Located &loc = call.loc;
  if (DWORD dw = loc.store->DeleteValue(loc.key.id, ValueName(lpValueName))) return LSTATUS(dw);
  return LSTATUS(loc.Commit());
}

W32API_FN LSTATUS WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName,
                                       LPDWORD lpReserved, LPSTR lpClass, LPDWORD lpcchClass,
                                       PFILETIME lpftLastWriteTime) {
  if (!lpName || !lpcchName || lpReserved || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
  KeyCall call(hKey, KEY_ENUMERATE_SUB_KEYS);
  if (call.dwError) return LSTATUS(call.dwError);
  const Call &c = call.c;
  Located &loc = call.loc;
  KeyRow child;
  if (MergedList(loc)) {
    std::vector<KeyRow> keys;
    if (DWORD dw = SubKeys(loc, c.machine->profile.nAnsiCodePage, &keys)) return LSTATUS(dw);
    if (dwIndex >= keys.size()) return ERROR_NO_MORE_ITEMS;
    child = keys[dwIndex];
  } else if (DWORD dw = loc.store->ChildAt(loc.key.id, dwIndex, &child)) {
    return LSTATUS(dw);
  }
  loc.Commit();
  if (DWORD dw = CopyName(child.name, lpName, lpcchName)) return LSTATUS(dw);
  if (lpClass)
    if (DWORD dw = CopyName(child.cls, lpClass, lpcchClass)) return LSTATUS(dw);
  if (lpftLastWriteTime) {
    lpftLastWriteTime->dwLowDateTime = DWORD(uint64_t(child.written));
    lpftLastWriteTime->dwHighDateTime = DWORD(uint64_t(child.written) >> 32);
  }
  return ERROR_SUCCESS;
}

W32API_FN LSTATUS WINAPI RegEnumKeyA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName) {
  return RegEnumKeyExA(hKey, dwIndex, lpName, &cchName, nullptr, nullptr, nullptr, nullptr);
}

W32API_FN LSTATUS WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                                       LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (!lpValueName || !lpcchValueName || lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  KeyCall call(hKey, KEY_QUERY_VALUE);
  if (call.dwError) return LSTATUS(call.dwError);
  Located &loc = call.loc;
  ValueRow value;
  if (DWORD dw = loc.store->ValueAt(loc.key.id, dwIndex, &value)) return LSTATUS(dw);
  loc.Commit();
  if (DWORD dw = CopyName(value.name, lpValueName, lpcchValueName)) {
    CopyValue(value, lpType, nullptr, lpcbData);  // a name that does not fit: the type and size still
    return LSTATUS(dw);
  }
  return LSTATUS(CopyValue(value, lpType, lpData, lpcbData));
}

// The figures are those Windows NT keeps: names in characters, data in the bytes it stores (a
// text in UTF-16, however the "A" functions wrote it), the size of the key's whole descriptor.
// A class name that does not fit gives ERROR_MORE_DATA and its length; everything else is filled
// in all the same.
W32API_FN LSTATUS WINAPI RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                                          LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                                          LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen,
                                          LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                                          PFILETIME lpftLastWriteTime) {
  if (lpReserved || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
  KeyRow self;
  std::vector<KeyRow> keys;
  std::vector<ValueRow> values;
  UINT nCp;
  bool bNT;
  {
    KeyCall call(hKey, KEY_QUERY_VALUE);
    if (call.dwError) return LSTATUS(call.dwError);
    Located &loc = call.loc;
    nCp = call.c.machine->profile.nAnsiCodePage;
    bNT = call.c.bNT;
    DWORD dw = loc.store->GetKey(loc.key.id, &self);
    if (!dw) dw = MergedList(loc) ? SubKeys(loc, nCp, &keys) : loc.store->Children(loc.key.id, &keys);
    if (!dw) dw = loc.store->Values(loc.key.id, &values);
    if (dw) return LSTATUS(dw);
    loc.Commit();
  }
  DWORD dwMaxKey = 0, dwMaxClass = 0, dwMaxName = 0, dwMaxData = 0;
  for (const KeyRow &k : keys) {
    dwMaxKey = std::max(dwMaxKey, DWORD(CharCount(k.name, nCp)));
    dwMaxClass = std::max(dwMaxClass, DWORD(CharCount(k.cls, nCp)));
  }
  for (const ValueRow &v : values) {
    dwMaxName = std::max(dwMaxName, DWORD(CharCount(v.name, nCp)));
    size_t cb = bNT && IsStringType(v.type) ? 2 * CodePageToWide(v.data.data(), ptrdiff_t(v.data.size()), nCp).size()
                                            : v.data.size();
    dwMaxData = std::max(dwMaxData, DWORD(cb));
  }
  DWORD dwResult = ERROR_SUCCESS;
  if (lpClass) {
    if (self.cls.size() >= *lpcchClass) {
      *lpcchClass = DWORD(self.cls.size());
      dwResult = ERROR_MORE_DATA;
    } else {
      CopyName(self.cls, lpClass, lpcchClass);
    }
  } else if (lpcchClass) {
    *lpcchClass = DWORD(self.cls.size());
  }
  if (lpcSubKeys) *lpcSubKeys = DWORD(keys.size());
  if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = dwMaxKey;
  if (lpcbMaxClassLen) *lpcbMaxClassLen = dwMaxClass;
  if (lpcValues) *lpcValues = DWORD(values.size());
  if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = dwMaxName;
  if (lpcbMaxValueLen) *lpcbMaxValueLen = dwMaxData;
  if (lpcbSecurityDescriptor) {
    sec::Descriptor sd;
    *lpcbSecurityDescriptor = 0;
    if (bNT && sec::KeyDescriptor(hKey, &sd, 0) == ERROR_SUCCESS)
      *lpcbSecurityDescriptor = DWORD(sec::SelfRelativeBytes(sd, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                                                                     DACL_SECURITY_INFORMATION).size());
  }
  if (lpftLastWriteTime) {
    lpftLastWriteTime->dwLowDateTime = DWORD(uint64_t(self.written));
    lpftLastWriteTime->dwHighDateTime = DWORD(uint64_t(self.written) >> 32);
  }
  return LSTATUS(dwResult);
}

namespace {

// What loading and unloading share: the checks of the root and the privileges, then the work in a
// write transaction of the main store, given the key id of MACHINE or USER.
template <typename Work>
LSTATUS HiveCall(HKEY hKey, LPCSTR lpSubKey, Work work) {
  if (!lpSubKey || !*lpSubKey) return ERROR_INVALID_PARAMETER;
  if (hKey != HKEY_LOCAL_MACHINE && hKey != HKEY_USERS) return ERROR_INVALID_PARAMETER;
  Call c = CurrentCall();
  if (c.bNT && !HivePrivilegesEnabled()) return ERROR_PRIVILEGE_NOT_HELD;
  std::lock_guard<std::mutex> lock(g_lock);
  Store *pMain;
  if (DWORD dw = MainStore(c, &pMain)) return LSTATUS(dw);
  if (DWORD dw = pMain->Begin(true)) return LSTATUS(dw);
  int64_t root;
  DWORD dw = HiveRoot(hKey, *pMain, &root);
  if (!dw) dw = work(c, *pMain, root);
  if (!dw) dw = pMain->Commit();
  if (dw) pMain->Rollback();
  return LSTATUS(dw);
}

}  // namespace

W32API_FN LSTATUS WINAPI RegLoadKeyA(HKEY hKey, LPCSTR lpSubKey, LPCSTR lpFile) {
  if (!lpFile || !*lpFile) return ERROR_INVALID_PARAMETER;
  return HiveCall(hKey, lpSubKey, [&](const Call &c, Store &main, int64_t root) -> DWORD {
    std::vector<std::string> names;
    if (DWORD dw = SplitPath(lpSubKey, c, &names)) return dw;
    if (names.size() != 1) return ERROR_INVALID_PARAMETER;
    MappedPath file;
    if (DWORD dw = MapPath(lpFile, &file)) return dw;
    if (!file.exists && !file.parentExists) return ERROR_PATH_NOT_FOUND;
    if (file.exists && S_ISDIR(file.st.st_mode)) return ERROR_ACCESS_DENIED;
    std::vector<std::string> inUse;
    for (const std::string &str : HivesInUse(c.machine->profile, c.strUserName)) {
      MappedPath m;
      if (MapPath(str.c_str(), &m) == ERROR_SUCCESS) inUse.push_back(m.host);
    }
    std::vector<HiveRow> hives;
    if (DWORD dw = main.Hives(&hives)) return dw;
    for (const HiveRow &h : hives) inUse.push_back(h.file);
    for (const std::string &str : inUse)
      if (strcasecmp(str.c_str(), file.host.c_str()) == 0) return ERROR_SHARING_VIOLATION;
    DWORD dw = main.FindChild(root, names[0], nullptr);
    if (dw == ERROR_SUCCESS || main.FindHive(root, names[0], nullptr) == ERROR_SUCCESS) return ERROR_ALREADY_EXISTS;
    if (dw != ERROR_FILE_NOT_FOUND) return dw;
    // The hive file is made when it does not exist, as Windows does.
    std::unique_ptr<Store> hive;
    if ((dw = Store::Open(file.host, false, true, c.machine->profile.nAnsiCodePage, &hive))) return dw;
    return main.AddHive(HiveRow{root, names[0], file.host});
  });
}

W32API_FN LSTATUS WINAPI RegUnLoadKeyA(HKEY hKey, LPCSTR lpSubKey) {
  return HiveCall(hKey, lpSubKey, [&](const Call &, Store &main, int64_t root) -> DWORD {
    HiveRow hive;
    DWORD dw = main.FindHive(root, lpSubKey, &hive);
    if (dw == ERROR_FILE_NOT_FOUND)  // a key that is no loaded hive cannot be unloaded
      return main.FindChild(root, lpSubKey, nullptr) == ERROR_SUCCESS ? ERROR_INVALID_PARAMETER : ERROR_FILE_NOT_FOUND;
    if (dw) return dw;
    for (const auto &it : g_handles)  // a hive with open keys stays loaded
      if (!it.second->machine && it.second->hiveFile == hive.file) return ERROR_ACCESS_DENIED;
    return main.RemoveHive(root, lpSubKey);
  });
}

W32API_FN LONG W32RegConnectMachine(const char *pszFolder, HKEY hKey, PHKEY phkResult) {
  if (!pszFolder || !phkResult || !IsPredefined(hKey) || hKey == HKEY_PERFORMANCE_DATA || hKey == HKEY_DYN_DATA)
    return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  auto m = std::make_shared<Machine>();
  if (!W32ReadMachineProfile(pszFolder, &m->profile)) return ERROR_FILE_NOT_FOUND;
  char szReal[PATH_MAX];
  m->folder = realpath(pszFolder, szReal) ? szReal : pszFolder;
  m->bConnected = true;
  std::lock_guard<std::mutex> lock(g_lock);
  KeyObject key;
  key.machine = m;
  key.hPredefined = hKey;
  *phkResult = NewHandle(key);
  return ERROR_SUCCESS;
}
