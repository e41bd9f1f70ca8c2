// Mutexes and events, unnamed (this process only) and named (every process of the machine).
//
// One process keeps one object per name, so every handle of the process to a name refers to the
// same object and the same file description.  Waits on named objects look at the file again at
// short intervals; changes inside the process wake its waits at once.
#include "kobjects.h"
#include "errors.h"
#include "handles.h"
#include "machine/paths.h"
#include "advapi32/token.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

namespace w32 {

namespace {

// Keeps the state of each mutex and event in a StateStore, in memory when unnamed and in a file
// when named, and changes it by read, modify and write under the store's lock. MakeObject finds or
// makes the object and gives it a handle; a wait then calls BeginWait, TryWait and EndWait, while
// releases and event changes end in WakeWaiters. A named file also carries three byte locks: guard
// for exclusive work, presence for being open, owner for a held mutex. The kernel drops them with
// the last descriptor, so a killed process leaves no claim.
constexpr char kMagic[4] = {'W', '3', '2', 'K'};
struct FileHeader {
  char magic[4];
  uint32_t nType;
  uint32_t nRestricted;
  uint32_t nReserved;
};
constexpr off_t kStateOffset = sizeof(FileHeader);
// Byte 1048576 and the two after it lie far past the header and state. Locks may cover bytes
// beyond the end of a file, so they never need data there.
constexpr off_t kGuardByte = off_t(1) << 20, kPresenceByte = kGuardByte + 1, kOwnerByte = kGuardByte + 2;

// The lock belongs to the open file description, not to the process or thread: closing another
// descriptor of the same file does not drop it, and threads sharing fd do not exclude each other.
// With bWait false a conflicting lock gives false at once.
bool SetLock(int fd, off_t nByte, short nType, bool bWait) {
  struct flock fl {};
  fl.l_type = nType;
  fl.l_whence = SEEK_SET;
  fl.l_start = nByte;
  fl.l_len = 1;
  while (fcntl(fd, bWait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Does another open file description hold a lock on the byte?
bool HeldElsewhere(int fd, off_t nByte) {
  // Asking about a write lock finds read locks too. Locks of fd's own description never conflict,
  // so they are not reported; a failed query counts as not held.
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = nByte;
  fl.l_len = 1;
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

// Compares device and inode, because after an unlink the path may be missing or name a newer file
// while fd still refers to the old one.
bool SameFile(int fd, const std::string &strPath) {
  struct stat a, b;
  return fstat(fd, &a) == 0 && stat(strPath.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Makes each parent folder but not the last component. Results are ignored, since an existing
// folder is the usual case and a real failure shows when the file is opened.
void MakeFolders(const std::string &strPath) {
  for (size_t i = 1; i < strPath.size(); ++i)
    if (strPath[i] == '/') mkdir(strPath.substr(0, i).c_str(), 0777);
}

// A name as a file name: safe characters as they are, others as %XX; long names by a hash.
std::string EncodeName(const std::string &strName) {
  std::string str;
  for (unsigned char c : strName) {
    // A leading dot is written as %2E, so no name becomes "." or "..". The percent sign is itself
    // encoded, which keeps different short names apart: "a b" gives "a%20b", and "a%20b" gives
    // "a%2520b".
    if (isalnum(c) || c == '_' || c == '-' || (c == '.' && !str.empty())) {
      str += char(c);
    } else {
      char sz[4];
      snprintf(sz, sizeof sz, "%%%02X", c);
      str += sz;
    }
  }
  // The limit applies to the encoded text, but the hash runs over the original name. The result
  // starts with "#", which the encoding above would have written as %23, so a hashed name cannot
  // equal an encoded one.
  if (str.size() <= 200) return str;
  uint64_t h1 = 1469598103934665603ull, h2 = 0x9E3779B97F4A7C15ull;
  for (unsigned char c : strName) {
    h1 = (h1 ^ c) * 1099511628211ull;
    h2 = (h2 ^ c) * 0x100000001B3ull + 0x7F4A7C15ull;
  }
  char sz[40];
  snprintf(sz, sizeof sz, "#%016llx%016llx", (unsigned long long)h1, (unsigned long long)h2);
  return sz;
}

// Holds the store's lock for a scope, so early returns between Read and Write release it too.
class StoreGuard {
public:
  explicit StoreGuard(StateStore &s) : m_s(s) { m_s.Lock(); }
  ~StoreGuard() { m_s.Unlock(); }

private:
  StateStore &m_s;
};

uint32_t ThisPid() { return uint32_t(getpid()); }
uint32_t ThisTid() { return uint32_t(gettid()); }

// All zero means free; nOwnerPid 0 is the test for it. This layout is also what a named file holds
// after its header, so processes sharing a name must agree on it.
struct MutexState {
  uint32_t nOwnerPid;
  uint32_t nOwnerTid;
  uint32_t nRecursion;
  uint32_t nReserved;
};

struct EventState {
  uint32_t bSignaled;
  uint32_t bManual;
  uint32_t nWaiters;      // waits in progress, in every process
  uint32_t nPulseTokens;  // waits an auto-reset PulseEvent still releases
  uint64_t nPulses;       // PulseEvent calls that released waits
};

// What mutexes and events share. Only a shared store makes a wait poll, as other processes cannot
// signal this process's condition variable.
class SyncObject : public KernelObject {
public:
  SyncObject(std::shared_ptr<StateStore> pStore, NamedObjectType type, bool bRestricted)
      : m_pStore(std::move(pStore)), m_type(type), m_bRestricted(bRestricted) {}
  bool Waitable() const override { return true; }
  bool Polled() const override { return m_pStore->Shared(); }
  NamedObjectType Type() const { return m_type; }
  bool Restricted() const { return m_bRestricted; }

protected:
  std::shared_ptr<StateStore> m_pStore;
  NamedObjectType m_type;
  bool m_bRestricted;
};

class MutexObject : public SyncObject {
public:
  using SyncObject::SyncObject;

  // Ready when free or already owned by the calling thread, abandoned when the owner's process no
  // longer holds its mark. The slot is unused, so MakeObject may pass null to take initial
  // ownership.
  WaitResult TryWait(WaitSlot *, bool bConsume) override {
    StoreGuard g(*m_pStore);
    MutexState st;
    m_pStore->Read(&st, sizeof st);
    const bool bMine = st.nOwnerPid == ThisPid() && st.nOwnerTid == ThisTid();
    WaitResult r = kNotReady;
    if (st.nOwnerPid == 0 || bMine)
      r = kReady;
    else if (!m_pStore->OwnerAlive(st.nOwnerPid))
      r = kAbandoned;
    if (r == kNotReady || !bConsume) return r;
    if (bMine) {
      ++st.nRecursion;
    } else {
      // Reached for a free and for an abandoned mutex alike; the count restarts at 1, whatever the
      // dead owner had left.
      st.nOwnerPid = ThisPid();
      st.nOwnerTid = ThisTid();
      st.nRecursion = 1;
      m_pStore->MarkOwner(true);
    }
    m_pStore->Write(&st, sizeof st);
    return r;
  }

  DWORD Release() {
    {
      StoreGuard g(*m_pStore);
      MutexState st;
      m_pStore->Read(&st, sizeof st);
      if (st.nOwnerPid != ThisPid() || st.nOwnerTid != ThisTid()) return ERROR_NOT_OWNER;
      // Each successful wait needs its own release: after two waits the count goes 2 to 1 and the
      // thread stays owner, then 1 to 0 and the mutex becomes free.
      if (--st.nRecursion == 0) {
        st = MutexState{};
        m_pStore->MarkOwner(false);
      }
      m_pStore->Write(&st, sizeof st);
    }
    // Called after the guard's scope has ended, so a woken wait does not run straight into the
    // store lock this thread would still hold.
    WakeWaiters();
    return ERROR_SUCCESS;
  }
};

class EventObject : public SyncObject {
public:
  using SyncObject::SyncObject;

  // Must run before the first TryWait of a wait: it counts the wait, so that a pulse takes effect,
  // and remembers the pulse number, so that only later pulses release it.
  void BeginWait(WaitSlot *pSlot) override {
    StoreGuard g(*m_pStore);
    EventState st;
    m_pStore->Read(&st, sizeof st);
    ++st.nWaiters;
    pSlot->nGeneration = st.nPulses;
    m_pStore->Write(&st, sizeof st);
  }

  void EndWait(WaitSlot *) override {
    StoreGuard g(*m_pStore);
    EventState st;
    m_pStore->Read(&st, sizeof st);
    // The count stops at 0 because a failed read of a named store yields zeros, and going below
    // would wrap to a huge number of waits.
    if (st.nWaiters > 0) --st.nWaiters;
    m_pStore->Write(&st, sizeof st);
  }

  WaitResult TryWait(WaitSlot *pSlot, bool bConsume) override {
    StoreGuard g(*m_pStore);
    EventState st;
    m_pStore->Read(&st, sizeof st);
    if (st.bSignaled) {
      if (bConsume && !st.bManual) {
        st.bSignaled = 0;
        m_pStore->Write(&st, sizeof st);
      }
      return kReady;
    }
    // Example: two waits begin at generation 3 on an auto-reset event, and a pulse makes it 4 with
    // one token. The first to consume takes the token; the second sees 4 but no token and keeps
    // waiting. On a manual-reset event both are released.
    if (st.nPulses == pSlot->nGeneration) return kNotReady;
    // A pulse came after this wait began.
    if (st.bManual) return kReady;
    if (st.nPulseTokens == 0) return kNotReady;
    // Wait-all first asks without consuming, so the token must stay until the acquiring call.
    // Taking it also moves this wait's generation forward.
    if (bConsume) {
      --st.nPulseTokens;
      pSlot->nGeneration = st.nPulses;
      m_pStore->Write(&st, sizeof st);
    }
    return kReady;
  }

  enum Change { kSet, kReset, kPulse };
  void Apply(Change change) {
    {
      StoreGuard g(*m_pStore);
      EventState st;
      m_pStore->Read(&st, sizeof st);
      if (change == kSet) {
        st.bSignaled = 1;
      } else {
        st.bSignaled = 0;
        // A pulse with nobody waiting only resets the event and is not remembered. Tokens are set,
        // not added, so two quick pulses of an auto-reset event may release just one wait.
        if (change == kPulse && st.nWaiters > 0) {
          ++st.nPulses;
          st.nPulseTokens = st.bManual ? 0 : 1;
        }
      }
      m_pStore->Write(&st, sizeof st);
    }
    WakeWaiters();
  }
};

// The named objects this process has open, by file (kept past the static destructors, which
// may still close handles).
std::mutex &g_namedLock = *new std::mutex;
// Weak references, so the map does not keep an object alive after its last handle and user are
// gone; an expired entry is filled again by the next open.
std::map<std::string, std::weak_ptr<SyncObject>> &g_named = *new std::map<std::string, std::weak_ptr<SyncObject>>;

// Access that SYSTEM's default security grants to others (administrators): waiting and querying.
constexpr DWORD kReadAccess = SYNCHRONIZE | READ_CONTROL | 0x0001;

// Turns generic rights into the object's own. For an event, GENERIC_READ gives 0x120001, which
// lacks EVENT_MODIFY_STATE, while GENERIC_WRITE gives the remaining 0xD0002 of 0x1F0003.
DWORD MappedAccess(DWORD dwAccess, DWORD dwAll) {
  if (dwAccess & (MAXIMUM_ALLOWED | GENERIC_ALL)) return dwAll;
  DWORD dw = dwAccess & dwAll;
  if (dwAccess & (GENERIC_READ | GENERIC_EXECUTE)) dw |= kReadAccess;
  if (dwAccess & GENERIC_WRITE) dw |= dwAll & ~kReadAccess;
  return dw;
}

// May this process use an object made by SYSTEM with default security, with this access?
bool AccessAllowed(bool bRestricted, DWORD dwAccess) {
  if (!bRestricted || CurrentUserIsSystem()) return true;
  // Creating asks for full access, so an administrator who calls a Create function on an existing
  // restricted object is refused; opening it with SYNCHRONIZE alone passes.
  return CurrentUserIsAdministrator() && (dwAccess & ~kReadAccess) == 0;
}

// Creates or opens an object; the handle has access dwAccess.
HANDLE MakeObject(NamedObjectType type, const char *pszName, bool bCreate, DWORD dwAccess, bool bInherit,
                  const void *pInitial, size_t nSize, bool bHasSecurity, bool bInitialOwner) {
  DWORD dwAll = type == kObjectMutex ? MUTANT_ALL_ACCESS : EVENT_ALL_ACCESS;
  dwAccess = MappedAccess(dwAccess, dwAll);
  auto make = [&](std::shared_ptr<StateStore> pStore, bool bRestricted) -> std::shared_ptr<SyncObject> {
    if (type == kObjectMutex) return std::make_shared<MutexObject>(std::move(pStore), type, bRestricted);
    return std::make_shared<EventObject>(std::move(pStore), type, bRestricted);
  };
  if (!pszName || !*pszName) {
    if (!bCreate) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    std::shared_ptr<SyncObject> p = make(std::make_shared<LocalStore>(pInitial, nSize), false);
    if (bInitialOwner) p->TryWait(nullptr, true);
    HANDLE h = InsertHandle(p, dwAccess, bInherit);
    // Set on success too, because callers tell a new object from an existing one by the last
    // error.
    SetLastError(ERROR_SUCCESS);
    return h;
  }
  std::string strPath;
  DWORD dwError = NamedObjectPath(pszName, &strPath);
  if (dwError != ERROR_SUCCESS) {
    SetLastError(dwError);
    return nullptr;
  }
  std::shared_ptr<SyncObject> p;
  bool bExisted = true;
  {
    // Held across the lookup and the open, so two threads cannot both miss the entry and make two
    // objects for one file.
    std::lock_guard<std::mutex> lock(g_namedLock);
    p = g_named[strPath].lock();
    if (!p) {
      NamedStore::Opened opened;
      dwError = NamedStore::Open(strPath, type, bCreate, pInitial, nSize, CurrentUserIsSystem() && !bHasSecurity,
                                 &opened);
      if (dwError != ERROR_SUCCESS) {
        // The lookup above has already added an empty entry for the path; it goes again when
        // nothing was opened.
        g_named.erase(strPath);
        SetLastError(dwError);
        return nullptr;
      }
      bExisted = opened.bExisted;
      p = make(opened.pStore, opened.bRestricted);
      g_named[strPath] = p;
    }
  }
  // An object found in the map skipped the type check in NamedStore::Open, so an event name used
  // for a mutex is caught here with the same error.
  if (p->Type() != type) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (bExisted && !AccessAllowed(p->Restricted(), dwAccess)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // Initial ownership is taken only by the caller that made the object; for an existing mutex the
  // request is ignored and the caller has to wait for it.
  if (!bExisted && bInitialOwner) p->TryWait(nullptr, true);
  HANDLE h = InsertHandle(p, dwAccess, bInherit);
  SetLastError(bExisted && bCreate ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

}  // namespace

DWORD NamedObjectPath(const char *pszName, std::string *pPath) {
  std::string strName = pszName;
  bool bGlobal = false;
  if (strncasecmp(strName.c_str(), "Global\\", 7) == 0) {
    bGlobal = true;
    strName.erase(0, 7);
  } else if (strncasecmp(strName.c_str(), "Local\\", 6) == 0) {
    strName.erase(0, 6);
  }
  if (strName.empty()) return ERROR_INVALID_NAME;
  if (strName.find('\\') != std::string::npos) return ERROR_PATH_NOT_FOUND;
  if (strlen(pszName) > MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
  // Session 0 shares the global folder, so there "Local\Foo", "Foo" and "Global\Foo" name one
  // object, while in session 2 the first two go to Session2. Only the prefix ignores case.
  DWORD dwSession = bGlobal ? 0 : CurrentSessionId();
  std::string strSpace = dwSession == 0 ? "Global" : "Session" + std::to_string(dwSession);
  *pPath = MachineRoot() + "/objects/" + strSpace + "/" + EncodeName(strName);
  return ERROR_SUCCESS;
}

LocalStore::LocalStore(const void *pState, size_t nSize)
    : m_state(static_cast<const BYTE *>(pState), static_cast<const BYTE *>(pState) + nSize) {}

// Neither copy checks a length: nSize must not exceed the size given to the constructor.
void LocalStore::Read(void *pState, size_t nSize) { memcpy(pState, m_state.data(), nSize); }
void LocalStore::Write(const void *pState, size_t nSize) { memcpy(m_state.data(), pState, nSize); }

DWORD NamedStore::Open(const std::string &strPath, NamedObjectType type, bool bCreate, const void *pInitial,
                       size_t nSize, bool bRestrictedIfNew, Opened *pOut) {
  if (bCreate) MakeFolders(strPath);
  for (int nTry = 0; nTry < 1000; ++nTry) {
    // O_CLOEXEC keeps the descriptor out of programs started by exec; an inherited copy would keep
    // the description, and so its locks, alive after this process ends.
    int fd = open(strPath.c_str(), O_RDWR | O_CLOEXEC | (bCreate ? O_CREAT : 0), 0666);
    if (fd < 0) return errno == ENOENT ? DWORD(ERROR_FILE_NOT_FOUND) : WinErrorFromHost(errno);
    if (!SetLock(fd, kGuardByte, F_WRLCK, true)) {
      DWORD dwError = WinErrorFromHost(errno);
      close(fd);
      return dwError;
    }
    if (!SameFile(fd, strPath)) {  // removed by its last holder meanwhile
      close(fd);
      continue;
    }
    FileHeader header{};
    // The presence lock, not the file's existence, decides whether the object exists. This
    // description has not taken it yet, so any holder found is another one.
    bool bLive = HeldElsewhere(fd, kPresenceByte);
    if (bLive) {
      if (pread(fd, &header, sizeof header, 0) != sizeof header || memcmp(header.magic, kMagic, 4) != 0 ||
          header.nType != type) {
        close(fd);
        return ERROR_INVALID_HANDLE;
      }
    } else if (!bCreate) {
      unlink(strPath.c_str());  // left by holders that are gone
      close(fd);
      return ERROR_FILE_NOT_FOUND;
    } else {
      memcpy(header.magic, kMagic, 4);
      header.nType = type;
      header.nRestricted = bRestrictedIfNew ? 1 : 0;
      std::vector<BYTE> data(sizeof header + nSize);
      memcpy(data.data(), &header, sizeof header);
      memcpy(data.data() + sizeof header, pInitial, nSize);
      // Old content is cut off first, then header and state are written while the guard still
      // keeps other openers out.
      if (ftruncate(fd, 0) != 0 || pwrite(fd, data.data(), data.size(), 0) != ssize_t(data.size())) {
        DWORD dwError = WinErrorFromHost(errno);
        unlink(strPath.c_str());
        close(fd);
        return dwError;
      }
    }
    // A read lock, so any number of holders can have it together. It must come before the guard is
    // released, or another opener could take the file for a stale one and start it afresh.
    SetLock(fd, kPresenceByte, F_RDLCK, false);
    SetLock(fd, kGuardByte, F_UNLCK, false);
    pOut->pStore = std::make_shared<NamedStore>(fd, strPath);
    pOut->bExisted = bLive;
    pOut->bRestricted = header.nRestricted != 0;
    return ERROR_SUCCESS;
  }
  return ERROR_SHARING_VIOLATION;
}

NamedStore::~NamedStore() {
  // Under the guard nobody can open the object between the check for other holders and the unlink.
  // SameFile keeps a newer file at the same path from being removed.
  SetLock(m_fd, kGuardByte, F_WRLCK, true);
  SetLock(m_fd, kPresenceByte, F_UNLCK, false);
  if (!HeldElsewhere(m_fd, kPresenceByte) && SameFile(m_fd, m_strPath)) unlink(m_strPath.c_str());
  close(m_fd);  // drops the guard and an owner mark
}

void NamedStore::Lock() {
  // The thread mutex comes first because all threads here use one description, for which the file
  // lock would be granted again at once.
  m_threads.lock();
  SetLock(m_fd, kGuardByte, F_WRLCK, true);
}

void NamedStore::Unlock() {
  // The file lock goes first: if the thread mutex were released earlier, the next thread could
  // enter and then lose its guard to this unlock.
  SetLock(m_fd, kGuardByte, F_UNLCK, false);
  m_threads.unlock();
}

void NamedStore::Read(void *pState, size_t nSize) {
  // A short or failed read gives all zeros, which reads as a free mutex or an unsignalled
  // auto-reset event.
  if (pread(m_fd, pState, nSize, kStateOffset) != ssize_t(nSize)) memset(pState, 0, nSize);
}

void NamedStore::Write(const void *pState, size_t nSize) {
  if (pwrite(m_fd, pState, nSize, kStateOffset) != ssize_t(nSize)) {
    // The machine folder is gone or full; the state stays as it was.
  }
}

// The process's own mark is invisible to HeldElsewhere, so its own pid is answered without asking
// the file.
bool NamedStore::OwnerAlive(uint32_t nPid) { return nPid == ThisPid() || HeldElsewhere(m_fd, kOwnerByte); }

void NamedStore::MarkOwner(bool bOwner) { SetLock(m_fd, kOwnerByte, bOwner ? F_WRLCK : F_UNLCK, false); }

}  // namespace w32

using namespace w32;

namespace {

bool HasSecurity(LPSECURITY_ATTRIBUTES psa) { return psa && psa->lpSecurityDescriptor; }
bool Inherit(LPSECURITY_ATTRIBUTES psa) { return psa && psa->bInheritHandle; }

template <class T>
std::shared_ptr<T> ObjectFromHandle(HANDLE h, DWORD dwNeeded, DWORD *pError) {
  DWORD dwAccess = 0;
  std::shared_ptr<KernelObject> p = ReferenceHandle(h, &dwAccess);
  // A null object from an unknown handle also casts to null, so it gets the same error as a handle
  // to another type.
  std::shared_ptr<T> t = std::dynamic_pointer_cast<T>(p);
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

}  // namespace

W32API_FN HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName) {
  MutexState st{};
  return MakeObject(kObjectMutex, lpName, true, MUTANT_ALL_ACCESS, Inherit(lpMutexAttributes), &st, sizeof st,
                    HasSecurity(lpMutexAttributes), bInitialOwner != FALSE);
}

W32API_FN HANDLE WINAPI OpenMutexA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName) {
  // The state only supplies a size here; without bCreate it is never written.
  MutexState st{};
  return MakeObject(kObjectMutex, lpName, false, dwDesiredAccess, bInheritHandle != FALSE, &st, sizeof st, false,
                    false);
}

W32API_FN BOOL WINAPI ReleaseMutex(HANDLE hMutex) {
  DWORD dwError = 0;
  // No access right is required; Release checks instead that the calling thread is the owner.
  std::shared_ptr<MutexObject> p = ObjectFromHandle<MutexObject>(hMutex, 0, &dwError);
  if (!p) return WinFail(dwError);
  dwError = p->Release();
  return dwError == ERROR_SUCCESS ? TRUE : WinFail(dwError);
}

W32API_FN HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                                     LPCSTR lpName) {
  // For a name that already exists these values are not used: the stored state and reset mode
  // stay.
  EventState st{};
  st.bSignaled = bInitialState ? 1 : 0;
  st.bManual = bManualReset ? 1 : 0;
  return MakeObject(kObjectEvent, lpName, true, EVENT_ALL_ACCESS, Inherit(lpEventAttributes), &st, sizeof st,
                    HasSecurity(lpEventAttributes), false);
}

W32API_FN HANDLE WINAPI OpenEventA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName) {
  EventState st{};
  return MakeObject(kObjectEvent, lpName, false, dwDesiredAccess, bInheritHandle != FALSE, &st, sizeof st, false,
                    false);
}

namespace {

BOOL ChangeEvent(HANDLE hEvent, EventObject::Change change) {
  DWORD dwError = 0;
  std::shared_ptr<EventObject> p = ObjectFromHandle<EventObject>(hEvent, EVENT_MODIFY_STATE, &dwError);
  if (!p) return WinFail(dwError);
  p->Apply(change);
  return TRUE;
}

}  // namespace

// Works on the object itself, so no handle access is checked; false means it is null or not an
// event.
bool w32::ChangeEventObject(const std::shared_ptr<KernelObject> &pObject, bool bSignaled) {
  std::shared_ptr<EventObject> p = std::dynamic_pointer_cast<EventObject>(pObject);
  if (!p) return false;
  p->Apply(bSignaled ? EventObject::kSet : EventObject::kReset);
  return true;
}

W32API_FN BOOL WINAPI SetEvent(HANDLE hEvent) { return ChangeEvent(hEvent, EventObject::kSet); }
W32API_FN BOOL WINAPI ResetEvent(HANDLE hEvent) { return ChangeEvent(hEvent, EventObject::kReset); }
W32API_FN BOOL WINAPI PulseEvent(HANDLE hEvent) { return ChangeEvent(hEvent, EventObject::kPulse); }
