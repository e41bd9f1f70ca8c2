// Named kernel objects shared by the processes of a machine.
//
// A named object is a small file below "<machine>/objects/<namespace>/": a header with the
// object's type and its state.  Open-file-description locks on bytes past the end of the file
// tell the rest: a short guard lock serialises every change of the state, every process that
// has the object open holds a shared "presence" lock (the object exists while anyone holds one,
// so a file whose holders all died is an object that no longer exists), and the owner of a
// mutex holds an "owner" lock, which the kernel drops when the owner dies.
#ifndef W32_SRC_KOBJECTS_H
#define W32_SRC_KOBJECTS_H

#include <windows.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "handles.h"

namespace w32 {

// Object types share one namespace: a name that exists with another type is refused.
enum NamedObjectType : uint32_t { kObjectMutex = 1, kObjectEvent = 2, kObjectSemaphore = 3, kObjectMapping = 4 };

// The file of a named object: "Global\name" is in the global namespace, "Local\name" and a
// plain name are in the caller's session's (session 0's is the global one).  Returns
// ERROR_SUCCESS, ERROR_PATH_NOT_FOUND for a name with another backslash, ERROR_INVALID_NAME
// for an empty name after the prefix, ERROR_FILENAME_EXCED_RANGE for a name over MAX_PATH.
DWORD NamedObjectPath(const char *pszName, std::string *pPath);

// Where the state of a synchronisation object lives: in the process, or in a named object file.
class StateStore {
public:
  virtual ~StateStore() = default;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  virtual void Read(void *pState, size_t nSize) = 0;
  virtual void Write(const void *pState, size_t nSize) = 0;
  // Other processes change the state too.
  virtual bool Shared() const = 0;
  // Does process nPid still hold the owner mark (it owns a mutex and lives)?
  virtual bool OwnerAlive(uint32_t nPid) = 0;
  virtual void MarkOwner(bool bOwner) = 0;
};

class LocalStore : public StateStore {
public:
  LocalStore(const void *pState, size_t nSize);
  void Lock() override { m_lock.lock(); }
  void Unlock() override { m_lock.unlock(); }
  void Read(void *pState, size_t nSize) override;
  void Write(const void *pState, size_t nSize) override;
  bool Shared() const override { return false; }
  bool OwnerAlive(uint32_t) override { return true; }  // the owner is this process
  void MarkOwner(bool) override {}

private:
  std::mutex m_lock;
  std::vector<BYTE> m_state;
};

class NamedStore : public StateStore {
public:
  struct Opened {
    std::shared_ptr<NamedStore> pStore;
    bool bExisted = false;    // another holder had it open already
    bool bRestricted = false; // made by SYSTEM with the default security: others may not change it
  };
  // Opens (bCreate: or makes, with the initial state) the object of file strPath.
  // ERROR_FILE_NOT_FOUND when it does not exist, ERROR_INVALID_HANDLE when it has another type.
  static DWORD Open(const std::string &strPath, NamedObjectType type, bool bCreate, const void *pInitial,
                    size_t nSize, bool bRestrictedIfNew, Opened *pOut);
  ~NamedStore() override;
  void Lock() override;
  void Unlock() override;
  void Read(void *pState, size_t nSize) override;
  void Write(const void *pState, size_t nSize) override;
  bool Shared() const override { return true; }
  bool OwnerAlive(uint32_t nPid) override;
  void MarkOwner(bool bOwner) override;

  NamedStore(int fd, std::string strPath) : m_fd(fd), m_strPath(std::move(strPath)) {}
  // The object's file, for objects that keep more than their state in it (file mappings).
  int FileDescriptor() const { return m_fd; }

private:
  std::mutex m_threads;  // the file lock does not keep this process's threads apart
  int m_fd;
  std::string m_strPath;
};

// Sets or resets the event an object reference names (a completed overlapped operation); false
// when it is no event.
bool ChangeEventObject(const std::shared_ptr<KernelObject> &pObject, bool bSignaled);

}  // namespace w32

#endif
