// The handle table of the process and the waits on kernel objects.
//
// Handles are multiples of 4 starting at 4, as Windows gives them.  A wait looks at its objects,
// then sleeps on one condition variable of the process that every change of an object inside the
// process signals; objects whose state other processes change (named objects, child processes)
// are looked at again at short intervals.
#include "handles.h"
#include "errors.h"
#include "activity.h"
#include "process.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

namespace w32 {

namespace {

struct Slot {
  std::shared_ptr<KernelObject> pObject;
  DWORD dwAccess = 0;
  bool bInherit = false;
};

// The table outlives the static destructors of programs, which may still close handles.
std::mutex &g_tableLock = *new std::mutex;
std::vector<Slot> &g_slots = *new std::vector<Slot>;    // handle (i + 1) * 4 is slot i
std::vector<size_t> &g_free = *new std::vector<size_t>; // free slots, reused last in first out

std::mutex &g_waitLock = *new std::mutex;
std::condition_variable &g_waitCond = *new std::condition_variable;
uint64_t g_nChanges = 0;  // counts WakeWaiters calls

bool SlotIndex(HANDLE h, size_t *pIndex) {
  uintptr_t n = (uintptr_t)h;
  if (n == 0 || (n & 3) != 0) return false;
  *pIndex = n / 4 - 1;
  return true;
}

// Removes a handle; the object is released by the caller, outside the table lock.
std::shared_ptr<KernelObject> TakeHandle(HANDLE h) {
  size_t i;
  if (!SlotIndex(h, &i)) return nullptr;
  std::lock_guard<std::mutex> lock(g_tableLock);
  if (i >= g_slots.size() || !g_slots[i].pObject) return nullptr;
  std::shared_ptr<KernelObject> p = std::move(g_slots[i].pObject);
  g_slots[i] = Slot();
  g_free.push_back(i);
  return p;
}

bool IsPseudoHandle(HANDLE h) { return h == CurrentProcessPseudoHandle() || h == CurrentThreadPseudoHandle(); }

// The handles a process inherited come into its table before any other.
void AdoptOnce() {
  static std::once_flag s_once;
  std::call_once(s_once, AdoptInheritedHandles);
}

}  // namespace

bool InsertHandleAt(HANDLE h, std::shared_ptr<KernelObject> pObject, DWORD dwAccess, bool bInherit) {
  size_t i;
  if (!SlotIndex(h, &i) || i > 0xFFFFF) return false;
  std::lock_guard<std::mutex> lock(g_tableLock);
  while (g_slots.size() <= i) {
    g_free.insert(g_free.begin(), g_slots.size());
    g_slots.emplace_back();
  }
  if (g_slots[i].pObject) return false;
  g_free.erase(std::remove(g_free.begin(), g_free.end(), i), g_free.end());
  g_slots[i].pObject = std::move(pObject);
  g_slots[i].dwAccess = dwAccess;
  g_slots[i].bInherit = bInherit;
  return true;
}

std::vector<HandleEntry> InheritableHandles() {
  AdoptOnce();
  std::vector<HandleEntry> entries;
  std::lock_guard<std::mutex> lock(g_tableLock);
  for (size_t i = 0; i < g_slots.size(); ++i)
    if (g_slots[i].pObject && g_slots[i].bInherit)
      entries.push_back({(HANDLE)(uintptr_t)((i + 1) * 4), g_slots[i].pObject, g_slots[i].dwAccess});
  return entries;
}

HANDLE InsertHandle(std::shared_ptr<KernelObject> pObject, DWORD dwAccess, bool bInherit) {
  AdoptOnce();
  std::lock_guard<std::mutex> lock(g_tableLock);
  size_t i;
  if (!g_free.empty()) {
    i = g_free.back();
    g_free.pop_back();
  } else {
    i = g_slots.size();
    g_slots.emplace_back();
  }
  g_slots[i].pObject = std::move(pObject);
  g_slots[i].dwAccess = dwAccess;
  g_slots[i].bInherit = bInherit;
  return (HANDLE)(uintptr_t)((i + 1) * 4);
}

std::shared_ptr<KernelObject> ReferenceHandle(HANDLE h, DWORD *pAccess) {
  if (pAccess) *pAccess = 0;
  if (h == CurrentProcessPseudoHandle() || h == CurrentThreadPseudoHandle()) {
    if (pAccess) *pAccess = 0x001FFFFF;  // PROCESS_ALL_ACCESS, THREAD_ALL_ACCESS and more
    return h == CurrentProcessPseudoHandle() ? CurrentProcessObject() : CurrentThreadObject();
  }
  AdoptOnce();
  size_t i;
  if (!SlotIndex(h, &i)) return nullptr;
  std::lock_guard<std::mutex> lock(g_tableLock);
  if (i >= g_slots.size() || !g_slots[i].pObject) return nullptr;
  if (pAccess) *pAccess = g_slots[i].dwAccess;
  return g_slots[i].pObject;
}

void WakeWaiters() {
  {
    std::lock_guard<std::mutex> lock(g_waitLock);
    ++g_nChanges;
  }
  g_waitCond.notify_all();
}

namespace {

DWORD WaitOnObjects(const std::vector<std::shared_ptr<KernelObject>> &objects, bool bWaitAll, DWORD dwMilliseconds) {
  using Clock = std::chrono::steady_clock;
  const size_t n = objects.size();
  std::vector<WaitSlot> slots(n);
  bool bPolled = false;
  for (size_t i = 0; i < n; ++i) {
    objects[i]->BeginWait(&slots[i]);
    bPolled = bPolled || objects[i]->Polled();
  }
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(dwMilliseconds);
  // Waiting for ever on objects of this process is waiting for another thread (or a person).
  std::optional<activity::Idle> idle;
  if (dwMilliseconds == INFINITE && !bPolled) idle.emplace();
  std::chrono::microseconds pollInterval(250);
  DWORD dwResult = WAIT_TIMEOUT;
  for (;;) {
    if (StopPending()) {  // a thread stopped while it waits ends here, holding nothing
      for (size_t i = 0; i < n; ++i) objects[i]->EndWait(&slots[i]);
      StopPoint();
    }
    uint64_t nSeen;
    {
      std::lock_guard<std::mutex> lock(g_waitLock);
      nSeen = g_nChanges;
    }
    bool bDone = false;
    if (bWaitAll) {
      bool bAll = true;
      for (size_t i = 0; i < n && bAll; ++i) bAll = objects[i]->TryWait(&slots[i], false) != KernelObject::kNotReady;
      if (bAll) {
        size_t nAbandoned = n;
        for (size_t i = 0; i < n; ++i)
          if (objects[i]->TryWait(&slots[i], true) == KernelObject::kAbandoned && nAbandoned == n) nAbandoned = i;
        dwResult = nAbandoned == n ? WAIT_OBJECT_0 : DWORD(WAIT_ABANDONED_0 + nAbandoned);
        bDone = true;
      }
    } else {
      for (size_t i = 0; i < n && !bDone; ++i) {
        KernelObject::WaitResult r = objects[i]->TryWait(&slots[i], true);
        if (r != KernelObject::kNotReady) {
          dwResult = DWORD((r == KernelObject::kAbandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i);
          bDone = true;
        }
      }
    }
    if (bDone) break;
    Clock::time_point now = Clock::now();
    if (dwMilliseconds != INFINITE && now >= deadline) break;
    std::unique_lock<std::mutex> lock(g_waitLock);
    if (g_nChanges != nSeen) continue;
    if (bPolled) {
      Clock::time_point wake = now + pollInterval;
      if (dwMilliseconds != INFINITE && wake > deadline) wake = deadline;
      g_waitCond.wait_until(lock, wake);
      if (pollInterval < std::chrono::milliseconds(8)) pollInterval *= 2;
    } else if (dwMilliseconds == INFINITE) {
      g_waitCond.wait(lock);
    } else {
      g_waitCond.wait_until(lock, deadline);
    }
  }
  for (size_t i = 0; i < n; ++i) objects[i]->EndWait(&slots[i]);
  return dwResult;
}

}  // namespace

}  // namespace w32

using namespace w32;

W32API_FN BOOL WINAPI CloseHandle(HANDLE hObject) {
  if (IsPseudoHandle(hObject)) return TRUE;
  std::shared_ptr<KernelObject> p = TakeHandle(hObject);
  if (!p) return WinFail(ERROR_INVALID_HANDLE);
  p.reset();
  return TRUE;
}

W32API_FN BOOL WINAPI DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle, HANDLE hTargetProcessHandle,
                                      LPHANDLE lpTargetHandle, DWORD dwDesiredAccess, BOOL bInheritHandle,
                                      DWORD dwOptions) {
  // Handles are duplicated within this process only.
  std::shared_ptr<KernelObject> pSelf = CurrentProcessObject();
  if (ReferenceHandle(hSourceProcessHandle) != pSelf || ReferenceHandle(hTargetProcessHandle) != pSelf)
    return WinFail(ReferenceHandle(hSourceProcessHandle) && ReferenceHandle(hTargetProcessHandle)
                       ? ERROR_NOT_SUPPORTED
                       : ERROR_INVALID_HANDLE);
  DWORD dwAccess = 0;
  std::shared_ptr<KernelObject> pObject = ReferenceHandle(hSourceHandle, &dwAccess);
  if (!pObject) return WinFail(ERROR_INVALID_HANDLE);
  if (dwOptions & DUPLICATE_CLOSE_SOURCE) CloseHandle(hSourceHandle);
  if (!lpTargetHandle) return TRUE;
  *lpTargetHandle = InsertHandle(pObject, (dwOptions & DUPLICATE_SAME_ACCESS) ? dwAccess : dwDesiredAccess,
                                 bInheritHandle != FALSE);
  return TRUE;
}

W32API_FN DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE *lpHandles, BOOL bWaitAll,
                                              DWORD dwMilliseconds) {
  if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || !lpHandles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<KernelObject>> objects;
  for (DWORD i = 0; i < nCount; ++i) {
    std::shared_ptr<KernelObject> p = ReferenceHandle(lpHandles[i]);
    if (!p || !p->Waitable()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    if (bWaitAll) {
      for (const std::shared_ptr<KernelObject> &q : objects) {
        if (q == p) {  // the same object twice cannot be acquired at once
          SetLastError(ERROR_INVALID_PARAMETER);
          return WAIT_FAILED;
        }
      }
    }
    objects.push_back(std::move(p));
  }
  return WaitOnObjects(objects, bWaitAll != FALSE, dwMilliseconds);
}

W32API_FN DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  return WaitForMultipleObjects(1, &hHandle, FALSE, dwMilliseconds);
}
