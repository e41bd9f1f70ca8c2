// Critical sections: recursive locks of one process over a host mutex kept beside the
// structure (in LockSemaphore); OwningThread and RecursionCount say what Windows' do.
#include <windows.h>

#include <unistd.h>

#include <mutex>

namespace {

// Puts a recursive host mutex behind each critical section: initialization allocates it, entering
// locks it, leaving unlocks it and deletion frees it, so a section must be initialized before any
// other call. The thread id and the entry count are kept beside the mutex, because
// std::recursive_mutex reveals neither, and they are updated by the thread that holds it.
std::recursive_mutex *LockOf(LPCRITICAL_SECTION p) { return static_cast<std::recursive_mutex *>(p->LockSemaphore); }

void Entered(LPCRITICAL_SECTION p) {
  p->OwningThread = (HANDLE)(uintptr_t)gettid();
  ++p->RecursionCount;
}

}  // namespace

W32API_FN void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  lpCriticalSection->DebugInfo = nullptr;
  lpCriticalSection->LockCount = -1;
  lpCriticalSection->RecursionCount = 0;
  lpCriticalSection->OwningThread = nullptr;
  lpCriticalSection->LockSemaphore = new std::recursive_mutex;
  lpCriticalSection->SpinCount = 0;
}

W32API_FN BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount) {
  InitializeCriticalSection(lpCriticalSection);
  lpCriticalSection->SpinCount = dwSpinCount;
  return TRUE;
}

W32API_FN void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  LockOf(lpCriticalSection)->lock();
  Entered(lpCriticalSection);
}

W32API_FN BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  if (!LockOf(lpCriticalSection)->try_lock()) return FALSE;
  Entered(lpCriticalSection);
  return TRUE;
}

W32API_FN void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  if (lpCriticalSection->OwningThread != (HANDLE)(uintptr_t)gettid()) return;  // not the owner: nothing to leave
  // Done before the unlock, while this thread still holds the mutex; afterwards another thread may
  // be writing the same fields. Two entries take two leaves: the count goes 2, 1, 0 and the owner
  // is cleared at 0.
  if (--lpCriticalSection->RecursionCount == 0) lpCriticalSection->OwningThread = nullptr;
  LockOf(lpCriticalSection)->unlock();
}

W32API_FN void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  delete LockOf(lpCriticalSection);
  lpCriticalSection->LockSemaphore = nullptr;
}
