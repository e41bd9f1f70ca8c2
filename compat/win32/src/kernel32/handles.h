// The process's handle table and the waits on kernel objects.
//
// Every kernel object a handle can name (processes, threads, mutexes, events, tokens, and later
// files, mappings and pipes) derives from KernelObject.  A handle holds a reference to its object
// and the access it was opened with; the object lives while any handle or internal user holds it.
#ifndef W32_SRC_HANDLES_H
#define W32_SRC_HANDLES_H

#include <windows.h>

#include <stdint.h>
#include <memory>
#include <vector>

namespace w32 {

// What one wait call keeps for one object it waits on (pulse generations of events).
struct WaitSlot {
  uint64_t nGeneration = 0;
};

class KernelObject {
public:
  virtual ~KernelObject() = default;

  enum WaitResult { kNotReady, kReady, kAbandoned };

  // Objects a wait can wait on answer true.
  virtual bool Waitable() const { return false; }
  // The state can change without this process being told (another process, a child's exit):
  // waits on such an object look at it again at short intervals.
  virtual bool Polled() const { return false; }
  // A wait starts and ends (events count their waiters for PulseEvent).
  virtual void BeginWait(WaitSlot *pSlot) {}
  virtual void EndWait(WaitSlot *pSlot) {}
  // Is the object signalled for this wait?  With bConsume a signalled object is acquired
  // (a mutex becomes owned, an auto-reset event is reset).
  virtual WaitResult TryWait(WaitSlot *pSlot, bool bConsume) { return kNotReady; }
};

// Puts an object in the handle table; returns its new handle.
HANDLE InsertHandle(std::shared_ptr<KernelObject> pObject, DWORD dwAccess, bool bInherit = false);
// The object a handle names (pseudo handles included), or null; *pAccess gets the handle's access.
std::shared_ptr<KernelObject> ReferenceHandle(HANDLE hHandle, DWORD *pAccess = nullptr);
template <class T>
std::shared_ptr<T> ReferenceHandleAs(HANDLE hHandle, DWORD *pAccess = nullptr) {
  return std::dynamic_pointer_cast<T>(ReferenceHandle(hHandle, pAccess));
}

// The inheritable handles of the table (for a child that inherits them).
struct HandleEntry {
  HANDLE h;
  std::shared_ptr<KernelObject> pObject;
  DWORD dwAccess;
};
std::vector<HandleEntry> InheritableHandles();
// Puts an object at a given handle value (a handle this process inherited); false when the value
// is taken or no handle value.
bool InsertHandleAt(HANDLE h, std::shared_ptr<KernelObject> pObject, DWORD dwAccess, bool bInherit);
// Takes the handles this process inherited into its table (kernel32/process.cpp); runs once,
// before the table is first used.
void AdoptInheritedHandles();

// Tells the waits of this process that the state of an object changed.
void WakeWaiters();

// The pseudo handles GetCurrentProcess() and GetCurrentThread() return.
inline HANDLE CurrentProcessPseudoHandle() { return (HANDLE)(LONG_PTR)-1; }
inline HANDLE CurrentThreadPseudoHandle() { return (HANDLE)(LONG_PTR)-2; }

// The objects behind the pseudo handles (kernel32/process.cpp).
std::shared_ptr<KernelObject> CurrentProcessObject();
std::shared_ptr<KernelObject> CurrentThreadObject();

}  // namespace w32

#endif
