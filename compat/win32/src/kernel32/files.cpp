// Files and folders with Windows' rules: the shared open of the C runtime and CreateFileA, and
// the Win32 file functions (MoveFileEx, DeleteFile, CopyFile, folders, attributes, current
// directory).
//
// The read-only attribute of a file is the owner's write bit of the host file.  The layer checks
// it itself, so it holds for every user, root included.  The other attributes and the short
// names live in the folder stores (filemeta.cpp); every function here that makes, removes,
// renames or copies a name tells the store.
#include "files.h"
#include "errors.h"
#include "machine/filemeta.h"
#include "machine/machine.h"
#include "advapi32/security.h"
#include "machine/share.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>

namespace w32 {

// Delayed renames and deletions (delayed.cpp).
DWORD RecordDelayedMove(const char *pszFrom, const char *pszTo, DWORD dwFlags);

namespace {

std::atomic<uint32_t> g_fullDrives{0};  // bit n: drive 'A' + n is full

uint32_t DriveBit(char cDrive) {
  if (cDrive >= 'a' && cDrive <= 'z') cDrive = char(cDrive - 'a' + 'A');
  return (cDrive >= 'A' && cDrive <= 'Z') ? (1u << (cDrive - 'A')) : 0;
}

constexpr DWORD kHiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
// What a new file keeps of the attributes it was created with (the read-only bit is its mode).
constexpr DWORD kNewFileAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                     FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Where a copy is written before it is renamed into place: beside the target, under a name no
// Windows path can spell (':'), so that no program of the machine meets it half written.
std::string TemporaryBeside(const std::string &strTarget, const char *pszKind) {
  return HostParent(strTarget) + "/." + HostName(strTarget) + ":" + pszKind;
}

// Copies the data, mode and modification time of an open file to a new host file.
DWORD CopyData(int fdFrom, const struct stat &stFrom, const std::string &strTo, char cDrive, CopyProgress *pProgress) {
  int fdTo = open(strTo.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fdTo < 0) return WinErrorFromHost(errno);
  DWORD dwErr = ERROR_SUCCESS;
  LARGE_INTEGER total, done;
  total.QuadPart = stFrom.st_size;
  done.QuadPart = 0;
  auto report = [&](DWORD dwReason) {
    if (pProgress && pProgress->pbCancel && *pProgress->pbCancel) {
      pProgress->bCancelled = true;
      return false;
    }
    if (!pProgress || !pProgress->pfnRoutine) return true;
    DWORD dw = pProgress->pfnRoutine(total, done, total, done, 1, dwReason, nullptr, nullptr, pProgress->pData);
    if (dw == PROGRESS_QUIET) pProgress->pfnRoutine = nullptr;
    if (dw == PROGRESS_CANCEL) pProgress->bCancelled = true;
    return dw == PROGRESS_CONTINUE || dw == PROGRESS_QUIET;
  };
  if (!report(CALLBACK_STREAM_SWITCH)) dwErr = ERROR_REQUEST_ABORTED;
  char buf[65536];
  while (dwErr == ERROR_SUCCESS) {
    ssize_t n = read(fdFrom, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) { dwErr = WinErrorFromHost(errno); break; }
    if (n == 0) break;
    if (DriveFull(cDrive)) { dwErr = ERROR_DISK_FULL; break; }
    if (WriteAll(fdTo, buf, size_t(n)) != size_t(n)) { dwErr = WinErrorFromHost(errno); break; }
    done.QuadPart += n;
    if (!report(CALLBACK_CHUNK_FINISHED)) dwErr = ERROR_REQUEST_ABORTED;
  }
  if (dwErr == ERROR_SUCCESS) {
    fchmod(fdTo, stFrom.st_mode & 07777);
    struct timespec times[2] = {stFrom.st_atim, stFrom.st_mtim};
    futimens(fdTo, times);
  }
  if (close(fdTo) != 0 && dwErr == ERROR_SUCCESS) dwErr = WinErrorFromHost(errno);
  if (dwErr != ERROR_SUCCESS) unlink(strTo.c_str());
  return dwErr;
}

bool IsLink(const std::string &strHost) {
  struct stat st;
  return lstat(strHost.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Does a host folder hold anything but its store?
bool FolderHasEntries(const std::string &strHost) {
  DIR *pDir = opendir(strHost.c_str());
  if (!pDir) return false;
  bool bAny = false;
  while (struct dirent *pEnt = readdir(pDir)) {
    if (strcmp(pEnt->d_name, ".") && strcmp(pEnt->d_name, "..") && strcmp(pEnt->d_name, kMetaFileName)) {
      bAny = true;
      break;
    }
  }
  closedir(pDir);
  return bAny;
}

// Is the host folder the current folder of this process (which Windows keeps open)?
bool IsCurrentDirectory(const std::string &strHost) {
  MappedPath cur;
  return MapPath(CurrentFolder().c_str(), &cur) == ERROR_SUCCESS && cur.exists && cur.host == strHost;
}

// A device is no file: it is neither made, removed, renamed nor given attributes.
constexpr DWORD kDeviceRefusal = ERROR_ACCESS_DENIED;

// Opens a device: the null device reads nothing and takes every write.
DWORD OpenDevice(const MappedPath &m, const OpenRequest &req, int *pFd) {
  if (!m.exists) return ERROR_FILE_NOT_FOUND;
  int fd = open("/dev/null", req.nAccess | (req.bNoInherit ? O_CLOEXEC : 0));
  if (fd < 0) return WinErrorFromHost(errno);
  *pFd = fd;
  return ERROR_SUCCESS;
}

// The rename of a checked move: the host's rename(2), or across host file systems (files only,
// with MOVEFILE_COPY_ALLOWED) a copy beside the target renamed over it, so that a replaced
// target never goes missing.
DWORD RenameOnHost(const MappedPath &from, const std::string &strTarget, const MappedPath &to, bool bFromDir,
                   DWORD dwFlags) {
  if (rename(from.host.c_str(), strTarget.c_str()) == 0) {
    NoteMoved(from.host, strTarget);
    return ERROR_SUCCESS;
  }
  if (errno != EXDEV) return errno == EINVAL ? ERROR_ACCESS_DENIED : WinErrorFromHost(errno);
  if (bFromDir || !(dwFlags & MOVEFILE_COPY_ALLOWED)) return ERROR_NOT_SAME_DEVICE;
  int fd = open(from.host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return WinErrorFromHost(errno);
  std::string strTemp = TemporaryBeside(strTarget, "w32move");
  DWORD dwErr = CopyData(fd, from.st, strTemp, to.drive, nullptr);
  close(fd);
  if (dwErr != ERROR_SUCCESS) return dwErr;
  if (rename(strTemp.c_str(), strTarget.c_str()) != 0) {
    dwErr = WinErrorFromHost(errno);
    unlink(strTemp.c_str());
    return dwErr;
  }
  NoteCopied(from.host, strTarget, !to.exists);
  if (unlink(from.host.c_str()) == 0) NoteRemoved(from.host);
  return ERROR_SUCCESS;
}

}  // namespace

std::string HostParent(const std::string &strHost) {
  size_t n = strHost.find_last_of('/');
  if (n == std::string::npos) return ".";
  return n == 0 ? std::string("/") : strHost.substr(0, n);
}

std::string HostName(const std::string &strHost) {
  size_t n = strHost.find_last_of('/');
  return n == std::string::npos ? strHost : strHost.substr(n + 1);
}

DWORD MissingError(const MappedPath &m) { return m.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND; }

bool DriveFull(char cDrive) { return (g_fullDrives.load() & DriveBit(cDrive)) != 0; }

size_t WriteAll(int fd, const void *pBuffer, size_t nLen) {
  const char *p = static_cast<const char *>(pBuffer);
  size_t nDone = 0;
  while (nDone < nLen) {
    ssize_t n = write(fd, p + nDone, nLen - nDone);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      break;
    }
    nDone += size_t(n);
  }
  return nDone;
}

// One look at the path and one open: the file as it was at the look.
static DWORD OpenFileOnce(const char *pszPath, const OpenRequest &req, int *pFd, int *pShareToken, MappedPath *pMapped) {
  *pFd = -1;
  *pShareToken = -1;
  DWORD dwErr = MapPath(pszPath, pMapped);
  if (dwErr != ERROR_SUCCESS) return dwErr;
  const MappedPath &m = *pMapped;
  if (!m.device.empty()) return OpenDevice(m, req, pFd);
  bool bWrite = req.nAccess != O_RDONLY;
  DWORD dwAccess = req.bExplicitAccess ? req.dwAccess
                                       : (req.nAccess != O_WRONLY ? kShareRead : 0) | (bWrite ? kShareWrite : 0) |
                                             (req.bDeleteAccess ? kShareDelete : 0);
  bool bRegister = dwAccess != 0;  // an open without data access takes part in no share check
  int nFlags = req.nAccess | (req.bAppend ? O_APPEND : 0) | (req.bNoInherit ? O_CLOEXEC : 0);
  int fd;
  if (m.exists) {
    if (S_ISDIR(m.st.st_mode)) return ERROR_ACCESS_DENIED;
    if (req.bCreate && req.bExclusive) return ERROR_FILE_EXISTS;
    if ((bWrite || req.bTruncate) && IsReadOnly(m.st)) return ERROR_ACCESS_DENIED;
    if (m.trailingSlash) return ERROR_INVALID_NAME;
    dwErr = sec::CheckFileAccess(m, ((dwAccess & kShareRead) ? FILE_READ_DATA : 0) |
                                        ((dwAccess & kShareWrite) || req.bTruncate ? FILE_WRITE_DATA : 0) |
                                        ((dwAccess & kShareDelete) ? DELETE : 0));
    if (dwErr != ERROR_SUCCESS) return dwErr;
    // Overwriting a hidden or system file needs those attributes asked for.
    if (req.bTruncate && (FileAttributesOf(m) & kHiddenSystem & ~req.dwAttributes)) return ERROR_ACCESS_DENIED;
    // The share check comes first: a refused open must not truncate the file.
    if (bRegister) {
      dwErr = AcquireShare(m.st, dwAccess, req.dwShare, pShareToken);
      if (dwErr != ERROR_SUCCESS) return dwErr;
    }
    fd = open(m.host.c_str(), nFlags | (req.bTruncate ? O_TRUNC : 0));
  } else {
    if (!m.parentExists) return ERROR_PATH_NOT_FOUND;
    if (!req.bCreate) return ERROR_FILE_NOT_FOUND;
    if (m.trailingSlash) return ERROR_INVALID_NAME;
    dwErr = sec::CheckCreateAccess(m, false);
    if (dwErr != ERROR_SUCCESS) return dwErr;
    fd = open(m.host.c_str(), nFlags | O_CREAT | O_EXCL, req.bReadOnlyNew ? 0444 : 0666);
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0) {
      if (bRegister) {
        dwErr = AcquireShare(st, dwAccess, req.dwShare, pShareToken);
        if (dwErr != ERROR_SUCCESS) {
          close(fd);
          unlink(m.host.c_str());
          return dwErr;
        }
      }
      DWORD dwAttr = (req.dwAttributes & kNewFileAttributes) | FILE_ATTRIBUTE_ARCHIVE;
      NoteCreated(m.host, dwAttr, dwAttr != FILE_ATTRIBUTE_ARCHIVE);
      sec::NoteCreatedObject(m, nullptr);
    }
  }
  if (fd < 0) {
    dwErr = WinErrorFromHost(errno, m.parentExists);
    ReleaseShare(*pShareToken);
    *pShareToken = -1;
    return dwErr;
  }
  *pFd = fd;
  return ERROR_SUCCESS;
}

DWORD OpenFile(const char *pszPath, const OpenRequest &req, int *pFd, int *pShareToken, MappedPath *pMapped) {
  DWORD dwErr = OpenFileOnce(pszPath, req, pFd, pShareToken, pMapped);
  // Another process made the file between the look and the create: an open that may also take
  // an existing file takes it (OPEN_ALWAYS never fails because the file exists).
  if (dwErr == ERROR_FILE_EXISTS && req.bCreate && !req.bExclusive && !pMapped->exists)
    dwErr = OpenFileOnce(pszPath, req, pFd, pShareToken, pMapped);
  return dwErr;
}

DWORD DeleteFilePath(const char *pszPath, bool bCheckShares) {
  MappedPath m;
  DWORD dwErr = MapPath(pszPath, &m);
  if (dwErr != ERROR_SUCCESS) return dwErr;
  if (!m.device.empty()) return kDeviceRefusal;
  if (!m.exists) return MissingError(m);
  if (S_ISDIR(m.st.st_mode) || IsReadOnly(m.st)) return ERROR_ACCESS_DENIED;
  dwErr = sec::CheckDeleteAccess(m);
  if (dwErr != ERROR_SUCCESS) return dwErr;
  if (bCheckShares) {
    dwErr = CheckShare(m.st, kShareDelete);  // open elsewhere without FILE_SHARE_DELETE
    if (dwErr != ERROR_SUCCESS) return dwErr;
  }
  if (unlink(m.host.c_str()) != 0) return WinErrorFromHost(errno);
  NoteRemoved(m.host);
  return ERROR_SUCCESS;
}

DWORD RemoveFolderPath(const char *pszPath) {
  MappedPath m;
  DWORD dwErr = MapPath(pszPath, &m);
  if (dwErr != ERROR_SUCCESS) return dwErr;
  if (!m.device.empty()) return ERROR_DIRECTORY;
  if (!m.exists) return MissingError(m);
  dwErr = sec::CheckDeleteAccess(m);
  if (dwErr != ERROR_SUCCESS) return dwErr;
  if (IsLink(m.host)) {
    // A link to a folder goes itself; what it points to is never touched.
    if (!S_ISDIR(m.st.st_mode)) return ERROR_DIRECTORY;
    if (unlink(m.host.c_str()) != 0) return WinErrorFromHost(errno);
    NoteRemoved(m.host);
    return ERROR_SUCCESS;
  }
  if (!S_ISDIR(m.st.st_mode)) return ERROR_DIRECTORY;
  if (m.name.empty() || (FileAttributesOf(m) & FILE_ATTRIBUTE_READONLY)) return ERROR_ACCESS_DENIED;
  if (FolderHasEntries(m.host)) return ERROR_DIR_NOT_EMPTY;
  if (IsCurrentDirectory(m.host)) return ERROR_SHARING_VIOLATION;
  DropFolderStore(m.host);
  if (rmdir(m.host.c_str()) != 0) return WinErrorFromHost(errno);
  NoteRemoved(m.host);
  return ERROR_SUCCESS;
}

DWORD MovePath(const char *pszFrom, const char *pszTo, DWORD dwFlags) {
  if (dwFlags & MOVEFILE_DELAY_UNTIL_REBOOT) return RecordDelayedMove(pszFrom, pszTo, dwFlags);
  bool bCheckShares = !(dwFlags & kMoveIgnoreShares);
  MappedPath from, to;
  DWORD dwErr = MapPath(pszFrom, &from);
  if (dwErr == ERROR_SUCCESS) dwErr = MapPath(pszTo, &to);
  if (dwErr != ERROR_SUCCESS) return dwErr;
  if (!from.device.empty() || !to.device.empty()) return kDeviceRefusal;
  if (!from.exists) return MissingError(from);
  if (!to.parentExists) return ERROR_PATH_NOT_FOUND;
  bool bFromDir = S_ISDIR(from.st.st_mode) && !IsLink(from.host);
  if (bCheckShares) {  // the restart's own moves are the system's
    dwErr = sec::CheckDeleteAccess(from);
    if (dwErr == ERROR_SUCCESS) dwErr = to.exists ? sec::CheckDeleteAccess(to) : sec::CheckCreateAccess(to, bFromDir);
    if (dwErr != ERROR_SUCCESS) return dwErr;
  }
  if (!bFromDir && bCheckShares && CheckShare(from.st, kShareDelete) != ERROR_SUCCESS) return ERROR_SHARING_VIOLATION;
  std::string strTarget = to.host;
  std::string strReplaced;  // the name of a replaced target, when the new one differs in case
  if (to.exists) {
    if (to.st.st_dev == from.st.st_dev && to.st.st_ino == from.st.st_ino) {
      // The same file under another spelling: a change of case takes the name as given.
      if (to.name.empty()) return ERROR_ACCESS_DENIED;
      strTarget = HostParent(to.host) + "/" + to.name;
      if (strTarget == from.host) return ERROR_SUCCESS;
      if (NamesEqual(to.name.c_str(), ShortNameOf(from.host).c_str())) return ERROR_SUCCESS;  // its own short name
    } else {
      if (!(dwFlags & MOVEFILE_REPLACE_EXISTING)) return ERROR_ALREADY_EXISTS;
      if (bFromDir || S_ISDIR(to.st.st_mode) || IsReadOnly(to.st)) return ERROR_ACCESS_DENIED;
      // A file open anywhere cannot be replaced, even when it is shared for deletion.
      if (bCheckShares && IsOpenAnywhere(to.st)) return ERROR_ACCESS_DENIED;
      // The replacing file takes the name as given, also when it differs from the old one in case.
      if (HostName(to.host) != to.name) {
        strReplaced = to.host;
        strTarget = HostParent(to.host) + "/" + to.name;
      }
    }
  }
  // A target that differs in case is replaced under its old name first, so that a file of that
  // name is there all the time, and then takes the name as given.
  dwErr = RenameOnHost(from, strReplaced.empty() ? strTarget : strReplaced, to, bFromDir, dwFlags);
  if (dwErr == ERROR_SUCCESS && !strReplaced.empty() && rename(strReplaced.c_str(), strTarget.c_str()) == 0)
    NoteMoved(strReplaced, strTarget);
  return dwErr;
}

DWORD CopyPath(const char *pszFrom, const char *pszTo, bool bFailIfExists, CopyProgress *pProgress) {
  MappedPath from, to;
  DWORD dwErr = MapPath(pszFrom, &from);
  if (dwErr == ERROR_SUCCESS) dwErr = MapPath(pszTo, &to);
  if (dwErr != ERROR_SUCCESS) return dwErr;
  if (!from.device.empty()) return kDeviceRefusal;
  if (!from.exists) return MissingError(from);
  if (S_ISDIR(from.st.st_mode)) return ERROR_ACCESS_DENIED;
  if (!to.device.empty()) {
    // Copied to a device: the null device takes the data.
    if (!to.exists) return ERROR_FILE_NOT_FOUND;
    if (CheckShare(from.st, kShareRead) != ERROR_SUCCESS) return ERROR_SHARING_VIOLATION;
    return sec::CheckFileAccess(from, FILE_READ_DATA);
  }
  if (!to.parentExists) return ERROR_PATH_NOT_FOUND;
  if (to.exists) {
    if (bFailIfExists) return ERROR_FILE_EXISTS;
    if (S_ISDIR(to.st.st_mode) || IsReadOnly(to.st)) return ERROR_ACCESS_DENIED;
    if (to.st.st_dev == from.st.st_dev && to.st.st_ino == from.st.st_ino) return ERROR_SHARING_VIOLATION;
    // The copy overwrites with the source's attributes: a hidden or system target needs them.
    if (FileAttributesOf(to) & kHiddenSystem & ~FileAttributesOf(from)) return ERROR_ACCESS_DENIED;
    // The target is opened for writing and deleting, shared for reading and writing.
    if (CheckShare(to.st, kShareWrite | kShareDelete, kShareRead | kShareWrite) != ERROR_SUCCESS)
      return ERROR_SHARING_VIOLATION;
  }
  if (CheckShare(from.st, kShareRead) != ERROR_SUCCESS) return ERROR_SHARING_VIOLATION;
  dwErr = sec::CheckFileAccess(from, FILE_READ_DATA);
  if (dwErr == ERROR_SUCCESS) dwErr = to.exists ? sec::CheckFileAccess(to, FILE_WRITE_DATA) : sec::CheckCreateAccess(to, false);
  if (dwErr != ERROR_SUCCESS) return dwErr;
  int fd = open(from.host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return WinErrorFromHost(errno);
  // Copy beside the target and rename it into place: the target is whole or untouched.
  std::string strTemp = TemporaryBeside(to.host, "w32copy");
  dwErr = CopyData(fd, from.st, strTemp, to.drive, pProgress);
  close(fd);
  if (dwErr == ERROR_SUCCESS && rename(strTemp.c_str(), to.host.c_str()) != 0) {
    dwErr = WinErrorFromHost(errno);
    unlink(strTemp.c_str());
  }
  // A cancelled copy leaves no destination, not even the file it was to replace.
  if (dwErr == ERROR_REQUEST_ABORTED && pProgress && pProgress->bCancelled && to.exists &&
      unlink(to.host.c_str()) == 0)
    NoteRemoved(to.host);
  if (dwErr == ERROR_SUCCESS) NoteCopied(from.host, to.host, !to.exists);
  if (dwErr == ERROR_SUCCESS && !to.exists) sec::NoteCreatedObject(to, nullptr);
  return dwErr;
}

}  // namespace w32

using namespace w32;

W32API_FN BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
  // Windows 9x has no MoveFileEx; its programs write WININIT.INI themselves.
  if (CurrentProfile().dwPlatformId != VER_PLATFORM_WIN32_NT) return WinFail(ERROR_CALL_NOT_IMPLEMENTED);
  DWORD dwErr = MovePath(lpExistingFileName, lpNewFileName, dwFlags & ~kMoveIgnoreShares);
  return dwErr == ERROR_SUCCESS ? TRUE : WinFail(dwErr);
}

W32API_FN BOOL WINAPI MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName) {
  DWORD dwErr = MovePath(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
  return dwErr == ERROR_SUCCESS ? TRUE : WinFail(dwErr);
}

W32API_FN BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
  DWORD dwErr = DeleteFilePath(lpFileName);
  return dwErr == ERROR_SUCCESS ? TRUE : WinFail(dwErr);
}

W32API_FN BOOL WINAPI CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
  DWORD dwErr = CopyPath(lpExistingFileName, lpNewFileName, bFailIfExists != FALSE, nullptr);
  return dwErr == ERROR_SUCCESS ? TRUE : WinFail(dwErr);
}

W32API_FN BOOL WINAPI CopyFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, LPPROGRESS_ROUTINE lpProgressRoutine,
                                  LPVOID lpData, LPBOOL pbCancel, DWORD dwCopyFlags) {
  CopyProgress progress;
  progress.pfnRoutine = lpProgressRoutine;
  progress.pData = lpData;
  progress.pbCancel = pbCancel;
  DWORD dwErr = CopyPath(lpExistingFileName, lpNewFileName, (dwCopyFlags & COPY_FILE_FAIL_IF_EXISTS) != 0, &progress);
  return dwErr == ERROR_SUCCESS ? TRUE : WinFail(dwErr);
}

W32API_FN BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
  MappedPath m;
  DWORD dwErr = MapPath(lpPathName, &m);
  if (dwErr != ERROR_SUCCESS) return WinFail(dwErr);
  if (!m.device.empty()) return WinFail(ERROR_DIRECTORY);
  // A folder leaves room for an 8.3 name in it: its full path has fewer than 248 characters.
  if (m.windows && FullWindowsPath(lpPathName).size() >= kMaxFolderPath) return WinFail(ERROR_FILENAME_EXCED_RANGE);
  if (m.exists) return WinFail(ERROR_ALREADY_EXISTS);
  if (!m.parentExists) return WinFail(ERROR_PATH_NOT_FOUND);
  dwErr = sec::CheckCreateAccess(m, true);
  if (dwErr != ERROR_SUCCESS) return WinFail(dwErr);
  if (mkdir(m.host.c_str(), 0777) != 0)
    return WinFail(errno == EEXIST ? ERROR_ALREADY_EXISTS : WinErrorFromHost(errno, m.parentExists));
  NoteCreated(m.host);
  sec::NoteCreatedObject(m, lpSecurityAttributes);
  return TRUE;
}

W32API_FN BOOL WINAPI RemoveDirectoryA(LPCSTR lpPathName) {
  DWORD dwErr = RemoveFolderPath(lpPathName);
  return dwErr == ERROR_SUCCESS ? TRUE : WinFail(dwErr);
}

W32API_FN DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
  MappedPath m;
  DWORD dwErr = MapPath(lpFileName, &m);
  if (dwErr == ERROR_SUCCESS && !m.exists) dwErr = MissingError(m);
  if (dwErr != ERROR_SUCCESS) {
    SetLastError(dwErr);
    return INVALID_FILE_ATTRIBUTES;
  }
  return FileAttributesOf(m);
}

W32API_FN BOOL WINAPI SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes) {
  MappedPath m;
  DWORD dwErr = MapPath(lpFileName, &m);
  if (dwErr == ERROR_SUCCESS && !m.device.empty()) dwErr = kDeviceRefusal;
  if (dwErr == ERROR_SUCCESS && !m.exists) dwErr = MissingError(m);
  if (dwErr == ERROR_SUCCESS) dwErr = sec::CheckFileAccess(m, FILE_WRITE_ATTRIBUTES);
  if (dwErr == ERROR_SUCCESS) dwErr = SetFileAttributesOf(m, dwFileAttributes);
  return dwErr == ERROR_SUCCESS ? TRUE : WinFail(dwErr);
}

W32API_FN DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer) {
  std::string str = CurrentFolder();
  if (!lpBuffer || str.size() + 1 > nBufferLength) return DWORD(str.size() + 1);
  memcpy(lpBuffer, str.c_str(), str.size() + 1);
  return DWORD(str.size());
}

// The current folder is the process's own (the host's current directory is never changed): the
// full path as the caller spelt it, without a closing backslash except at a drive's root.
W32API_FN BOOL WINAPI SetCurrentDirectoryA(LPCSTR lpPathName) {
  if (!lpPathName) return WinFail(ERROR_INVALID_PARAMETER);
  MappedPath m;
  DWORD dwErr = MapPath(lpPathName, &m);
  if (dwErr == ERROR_SUCCESS && !m.device.empty()) dwErr = ERROR_DIRECTORY;
  if (dwErr == ERROR_SUCCESS && !m.exists) dwErr = MissingError(m);
  if (dwErr == ERROR_SUCCESS && !S_ISDIR(m.st.st_mode)) dwErr = ERROR_DIRECTORY;
  if (dwErr != ERROR_SUCCESS) return WinFail(dwErr);
  std::string strPath = lpPathName;
  if (strPath.compare(0, 4, "\\\\?\\") == 0 || strPath.compare(0, 4, "\\\\.\\") == 0) strPath.erase(0, 4);
  std::string strFull = m.windows ? FullWindowsPath(strPath) : HostToWindows(RealHostPath(m.host));
  if (strFull.size() > 3 && strFull.back() == '\\') strFull.pop_back();
  // Room for the closing backslash and the terminator.
  if (strFull.size() + 2 > MAX_PATH) return WinFail(ERROR_FILENAME_EXCED_RANGE);
  SetCurrentFolder(strFull);
  return TRUE;
}

W32API_FN void W32SimulateDiskFull(char cDrive, BOOL bFull) {
  if (bFull) g_fullDrives |= DriveBit(cDrive);
  else g_fullDrives &= ~DriveBit(cDrive);
}
