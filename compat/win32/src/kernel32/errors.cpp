// Error translation between the host, Windows error codes and the C runtime's errno.
#include "errors.h"

#include <errno.h>

namespace w32 {

// Chains two translations: a host errno becomes a Windows error code, and that code becomes the
// runtime's errno. Both lose detail, since several inputs share a result and unlisted ones fall to
// a default. WinFail and CrtFail record the outcome for the two kinds of caller, and CrtFail
// applies the second translation itself.
DWORD WinErrorFromHost(int nHostErrno, bool bParentExists) {
  switch (nHostErrno) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return bParentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    case ENOTDIR: case ELOOP: return ERROR_PATH_NOT_FOUND;
    case EACCES: case EPERM: case EROFS: case EISDIR: return ERROR_ACCESS_DENIED;
    case ETXTBSY: case EBUSY: return ERROR_SHARING_VIOLATION;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC: case EDQUOT: case EFBIG: return ERROR_DISK_FULL;
    case EMFILE: case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case EAGAIN: return ERROR_LOCK_VIOLATION;
    default: return ERROR_GEN_FAILURE;
  }
}

// Meant for failures only: ERROR_SUCCESS has no case and comes out as CRT_EINVAL.
int CrtErrnoFromWin(DWORD dwWinError) {
  switch (dwWinError) {
    case ERROR_INVALID_FUNCTION: return CRT_EINVAL;
    case ERROR_FILE_NOT_FOUND: case ERROR_PATH_NOT_FOUND: case ERROR_INVALID_DRIVE:
    case ERROR_NO_MORE_FILES: case ERROR_BAD_NETPATH: case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME: case ERROR_FILENAME_EXCED_RANGE:
      return CRT_ENOENT;
    case ERROR_TOO_MANY_OPEN_FILES: return CRT_EMFILE;
    case ERROR_ACCESS_DENIED: case ERROR_CURRENT_DIRECTORY: case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_CANNOT_MAKE: case ERROR_FAIL_I24: case ERROR_DRIVE_LOCKED: case ERROR_SEEK_ON_DEVICE:
    case ERROR_NOT_LOCKED: case ERROR_LOCK_FAILED:
      return CRT_EACCES;
    case ERROR_INVALID_HANDLE: case ERROR_INVALID_TARGET_HANDLE: case ERROR_DIRECT_ACCESS_HANDLE:
      return CRT_EBADF;
    case ERROR_ARENA_TRASHED: case ERROR_NOT_ENOUGH_MEMORY: case ERROR_INVALID_BLOCK:
    case ERROR_NOT_ENOUGH_QUOTA:
      return CRT_ENOMEM;
    case ERROR_BAD_ENVIRONMENT: return CRT_E2BIG;
    case ERROR_BAD_FORMAT: return CRT_ENOEXEC;
    case ERROR_INVALID_ACCESS: case ERROR_INVALID_DATA: case ERROR_INVALID_PARAMETER:
    case ERROR_NEGATIVE_SEEK:
      return CRT_EINVAL;
    case ERROR_NOT_SAME_DEVICE: return CRT_EXDEV;
    case ERROR_FILE_EXISTS: case ERROR_ALREADY_EXISTS: return CRT_EEXIST;
    case ERROR_NO_PROC_SLOTS: case ERROR_MAX_THRDS_REACHED: case ERROR_NESTING_NOT_ALLOWED:
      return CRT_EAGAIN;
    case ERROR_BROKEN_PIPE: return CRT_EPIPE;
    case ERROR_DISK_FULL: return CRT_ENOSPC;
    case ERROR_WAIT_NO_CHILDREN: case ERROR_CHILD_NOT_COMPLETE: return CRT_ECHILD;
    case ERROR_DIR_NOT_EMPTY: return CRT_ENOTEMPTY;
    // Codes without a case of their own are sorted by range. ERROR_SHARING_VIOLATION (32) lies
    // between 19 and 36 and gives CRT_EACCES; so does ERROR_GEN_FAILURE (31), the fallback of
    // WinErrorFromHost.
    default:
      // Write-protect and sharing problems give EACCES, failures to run a program ENOEXEC.
      if (dwWinError >= ERROR_WRITE_PROTECT && dwWinError <= ERROR_SHARING_BUFFER_EXCEEDED) return CRT_EACCES;
      if (dwWinError >= ERROR_INVALID_STARTING_CODESEG && dwWinError <= ERROR_INFLOOP_IN_RELOC_CHAIN)
        return CRT_ENOEXEC;
      return CRT_EINVAL;
  }
}

// The host's errno variable receives a CRT_ number here: ERROR_DIR_NOT_EMPTY stores 41, where the
// host's own ENOTEMPTY is 39. A caller that still needs the errno of a host call must read it
// before this.
int CrtFail(DWORD dwWinError) {
  SetLastError(dwWinError);
  errno = CrtErrnoFromWin(dwWinError);
  return -1;
}

// Leaves errno alone. FALSE is 0, so functions that return a DWORD count, such as
// ExpandEnvironmentStringsA, can return it as their failure value too.
BOOL WinFail(DWORD dwWinError) {
  SetLastError(dwWinError);
  return FALSE;
}

}  // namespace w32
