/* Pauses of a thread, on the simulated machine's clock.  Include windows.h (this header is
   included from there). */
#ifndef _SYNCHAPI_H_
#define _SYNCHAPI_H_

#include <windows.h>

W32API_FN void WINAPI Sleep(DWORD dwMilliseconds);
/* Returns 0 (no asynchronous calls are ever queued). */
W32API_FN DWORD WINAPI SleepEx(DWORD dwMilliseconds, BOOL bAlertable);

/* ---- Critical sections ----
   Recursive locks of one process; a section whose owner was terminated stays locked. */
typedef struct _RTL_CRITICAL_SECTION {
  PVOID DebugInfo;
  LONG LockCount;
  LONG RecursionCount;
  HANDLE OwningThread;
  HANDLE LockSemaphore;
  ULONG_PTR SpinCount;
} CRITICAL_SECTION, *PCRITICAL_SECTION, *LPCRITICAL_SECTION;
W32API_FN void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
W32API_FN BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount);
W32API_FN void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
W32API_FN BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
W32API_FN void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
W32API_FN void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);

/* ---- Interlocked operations on 32-bit values (full barriers) ---- */
static inline LONG InterlockedCompareExchange(LONG volatile *Destination, LONG Exchange, LONG Comparand) {
  LONG nExpected = Comparand;
  __atomic_compare_exchange_n(Destination, &nExpected, Exchange, 0, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return nExpected;
}
static inline LONG InterlockedExchange(LONG volatile *Target, LONG Value) {
  return __atomic_exchange_n(Target, Value, __ATOMIC_SEQ_CST);
}
static inline LONG InterlockedExchangeAdd(LONG volatile *Addend, LONG Value) {
  return __atomic_fetch_add(Addend, Value, __ATOMIC_SEQ_CST);
}
static inline LONG InterlockedIncrement(LONG volatile *Addend) { return __atomic_add_fetch(Addend, 1, __ATOMIC_SEQ_CST); }
static inline LONG InterlockedDecrement(LONG volatile *Addend) { return __atomic_sub_fetch(Addend, 1, __ATOMIC_SEQ_CST); }

#endif
