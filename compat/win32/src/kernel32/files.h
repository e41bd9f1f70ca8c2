// File operations shared by the C runtime and the Win32 functions of the layer.
#ifndef W32_SRC_FILES_H
#define W32_SRC_FILES_H

#include <windows.h>
#include <string>
#include "machine/paths.h"

namespace w32 {

// How a file is opened (the C runtime's opens and CreateFileA).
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
  bool bExplicitAccess = false;  // dwAccess says what the open does (else nAccess and bDeleteAccess)
  DWORD dwAccess = 0;            // kShareRead | kShareWrite | kShareDelete; 0: no data access, no share check
  DWORD dwAttributes = 0;        // attributes asked for: an overwrite needs the hidden and system bits
                                 // it meets; a new file gets them (with the archive bit)
};

// Opens a file with Windows' rules (a folder or a read-only file for writing is refused, and
// share modes hold).  On success *pFd is a host descriptor, *pShareToken holds the open's share
// registration until ReleaseShare, and *pMapped tells where the file is.
DWORD OpenFile(const char *pszPath, const OpenRequest &req, int *pFd, int *pShareToken, MappedPath *pMapped);

// Deletes a file with Windows' rules (folders and read-only files are refused; with
// bCheckShares a file open elsewhere without FILE_SHARE_DELETE too).
DWORD DeleteFilePath(const char *pszPath, bool bCheckShares = true);
// Removes an empty folder with RemoveDirectory's rules; a link to a folder is removed itself.
DWORD RemoveFolderPath(const char *pszPath);
// Moves a file or folder with MoveFileEx's flags.
DWORD MovePath(const char *pszFrom, const char *pszTo, DWORD dwFlags);

// Host helpers: the folder and the name of a host path.
std::string HostParent(const std::string &strHost);
std::string HostName(const std::string &strHost);

// Missing path: ERROR_FILE_NOT_FOUND when its folder exists, else ERROR_PATH_NOT_FOUND.
DWORD MissingError(const MappedPath &m);

// Copies an existing file with CopyFile's rules (bFailIfExists: ERROR_FILE_EXISTS for an
// existing target); a progress routine or *pbCancel may stop it (ERROR_REQUEST_ABORTED).
struct CopyProgress {
  LPPROGRESS_ROUTINE pfnRoutine = nullptr;
  LPVOID pData = nullptr;
  LPBOOL pbCancel = nullptr;
  bool bCancelled = false;  // set when the copy was cancelled (not stopped): no target is left
};
DWORD CopyPath(const char *pszFrom, const char *pszTo, bool bFailIfExists, CopyProgress *pProgress);

// The longest full path of a folder CreateDirectoryA makes, with its terminator: room is left
// for an 8.3 name in it.
constexpr size_t kMaxFolderPath = 248;

// An internal flag of MovePath: share modes are not looked at (nothing is open at a restart).
constexpr DWORD kMoveIgnoreShares = 0x80000000;

// The full Windows form of a path: relative paths resolved against the current directory,
// "." and ".." resolved in the text (never above the root), separators made "\", trailing dots
// and spaces of names dropped.  The names keep the caller's spelling; nothing is looked up.
// *pnFilePart is where the last name starts (npos after a closing separator).
std::string FullWindowsPath(const std::string &strPath, size_t *pnFilePart = nullptr);

// Full-disk simulation: is drive cDrive (0 for a host path) reported full?
bool DriveFull(char cDrive);

// Writes all of a buffer to a descriptor; returns bytes written, with errno set on a shortfall.
size_t WriteAll(int fd, const void *pBuffer, size_t nLen);

}  // namespace w32

#endif
