// The results of overlapped operations and their cancellation (ioapiset.h).  The objects that do
// overlapped I/O (pipes) complete the OVERLAPPED themselves; see kernel32/fileio.h.
#include "errors.h"
#include "fileio.h"
#include "handles.h"

#include <unistd.h>

using namespace w32;

namespace {

DWORD InternalOf(const OVERLAPPED *p) { return DWORD(__atomic_load_n(&p->Internal, __ATOMIC_ACQUIRE)); }

}  // namespace

W32API_FN BOOL WINAPI GetOverlappedResult(HANDLE hFile, LPOVERLAPPED lpOverlapped, LPDWORD lpNumberOfBytesTransferred,
                                          BOOL bWait) {
  if (!lpOverlapped || !lpNumberOfBytesTransferred) return WinFail(ERROR_INVALID_PARAMETER);
  if (InternalOf(lpOverlapped) == STATUS_PENDING) {
    if (!bWait) return WinFail(ERROR_IO_INCOMPLETE);
    if (lpOverlapped->hEvent) WaitForSingleObject(lpOverlapped->hEvent, INFINITE);
    // Without an event (or with one the caller also uses), the result itself is waited for.
    while (InternalOf(lpOverlapped) == STATUS_PENDING) usleep(1000);
  }
  *lpNumberOfBytesTransferred = DWORD(lpOverlapped->InternalHigh);
  DWORD dwError = InternalOf(lpOverlapped);
  return dwError == ERROR_SUCCESS ? TRUE : WinFail(dwError);
}

W32API_FN BOOL WINAPI CancelIo(HANDLE hFile) {
  std::shared_ptr<IoObject> p = ReferenceHandleAs<IoObject>(hFile);
  if (!p) return WinFail(ERROR_INVALID_HANDLE);
  p->CancelPending();
  return TRUE;
}
