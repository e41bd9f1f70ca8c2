/* The results of overlapped operations.  Include windows.h (this header is included from
   there).  While an operation is pending, Internal holds STATUS_PENDING; when it ends, Internal
   holds its Windows error code and InternalHigh the bytes it moved. */
#ifndef _IOAPISET_
#define _IOAPISET_

#include <windows.h>

#define HasOverlappedIoCompleted(lpOverlapped) (((DWORD)(lpOverlapped)->Internal) != STATUS_PENDING)

/* bWait: waits for the structure's event.  FALSE with ERROR_IO_INCOMPLETE while pending, else
   with the operation's error (ERROR_MORE_DATA with the bytes read). */
W32API_FN BOOL WINAPI GetOverlappedResult(HANDLE hFile, LPOVERLAPPED lpOverlapped,
                                          LPDWORD lpNumberOfBytesTransferred, BOOL bWait);
/* Ends every pending operation on the handle's object with ERROR_OPERATION_ABORTED (Windows
   ends only the calling thread's; the system starts them all from one thread). */
W32API_FN BOOL WINAPI CancelIo(HANDLE hFile);

#endif
