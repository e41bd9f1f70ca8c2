// Error translation: host errno -> Windows error code -> the Windows C runtime's errno.
#ifndef W32_SRC_ERRORS_H
#define W32_SRC_ERRORS_H

#include <windows.h>

namespace w32 {

// The Windows C runtime's errno numbers (those that differ from the host's are marked).
enum CrtErrno {
  CRT_EPERM = 1, CRT_ENOENT = 2, CRT_E2BIG = 7, CRT_ENOEXEC = 8, CRT_EBADF = 9, CRT_ECHILD = 10,
  CRT_EAGAIN = 11, CRT_ENOMEM = 12, CRT_EACCES = 13, CRT_EEXIST = 17, CRT_EXDEV = 18,
  CRT_ENODEV = 19, CRT_ENOTDIR = 20, CRT_EISDIR = 21, CRT_EINVAL = 22, CRT_EMFILE = 24,
  CRT_ENOSPC = 28, CRT_ESPIPE = 29, CRT_EPIPE = 32, CRT_ERANGE = 34,
  CRT_ENOTEMPTY = 41,  // the host's is 39
};

// Windows error code for a failed host call on a mapped path.  bParentExists tells a missing
// file (ERROR_FILE_NOT_FOUND) from a missing folder on the way (ERROR_PATH_NOT_FOUND).
DWORD WinErrorFromHost(int nHostErrno, bool bParentExists = true);

// The C runtime's errno for a Windows error code, as the Windows C runtime maps them.
int CrtErrnoFromWin(DWORD dwWinError);

// Records a failure of a C runtime function: sets the last error and errno; returns -1.
int CrtFail(DWORD dwWinError);
// Records a failure of a Win32 function: sets the last error; returns FALSE.
BOOL WinFail(DWORD dwWinError);

}  // namespace w32

#endif
