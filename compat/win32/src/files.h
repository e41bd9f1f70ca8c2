// File operations shared by the C runtime and the Win32 functions of the layer.
#ifndef W32_SRC_FILES_H
#define W32_SRC_FILES_H

#include <windows.h>
#include <string>
#include "paths.h"

namespace w32 {

// How the C runtime opens a file.
struct OpenRequest {
  int nAccess = 0;           // host O_RDONLY, O_WRONLY or O_RDWR
  bool bCreate = false;
  bool bTruncate = false;
  bool bExclusive = false;
  bool bAppend = false;
  bool bReadOnlyNew = false;  // a file created now gets the read-only attribute
  bool bNoInherit = false;
  bool bDeleteAccess = false;  // the open may delete the file (a temporary file)
  DWORD dwShare = 3;           // FILE_SHARE_READ | FILE_SHARE_WRITE: the C runtime's _SH_DENYNO
};

// Opens a file with Windows' rules (a folder or a read-only file for writing is refused, and
// share modes hold).  On success *pFd is a host descriptor, *pShareToken holds the open's share
// registration until ReleaseShare, and *pMapped tells where the file is.
DWORD OpenFile(const char *pszPath, const OpenRequest &req, int *pFd, int *pShareToken, MappedPath *pMapped);

// Deletes a file with Windows' rules (folders and read-only files are refused).
DWORD DeleteFilePath(const char *pszPath);
// Moves a file or folder with MoveFileEx's flags.
DWORD MovePath(const char *pszFrom, const char *pszTo, DWORD dwFlags);

// Full-disk simulation: is drive cDrive (0 for a host path) reported full?
bool DriveFull(char cDrive);

// Writes all of a buffer to a descriptor; returns bytes written, with errno set on a shortfall.
size_t WriteAll(int fd, const void *pBuffer, size_t nLen);

}  // namespace w32

#endif
