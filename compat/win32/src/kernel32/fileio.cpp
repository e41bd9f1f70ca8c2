// Handles on files: CreateFileA and the functions that read, write, seek, size and time them.
//
// A file handle is a FileObject in the process's handle table, so CloseHandle and
// DuplicateHandle work on it as on every kernel object.  CreateFileA opens through OpenFile,
// which applies the share modes across processes and the read-only attribute.  An open that
// asks for no data access (only attributes) takes part in no share check, as on Windows.
#include "fileio.h"
#include "errors.h"
#include "machine/filemeta.h"
#include "files.h"
#include "machine/share.h"
#include "pipes.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "machine/machine.h"

namespace w32 {

namespace {

// Turns Win32 file calls into host calls on the descriptor held by a FileObject. CreateFileA
// translates rights and disposition, fills the object and puts it in the handle table with the
// rights granted; later calls get the object back from the handle, and those that read, write,
// flush, resize or set times test these rights again. ReadFile and WriteFile share Transfer, and
// the pointer functions share Seek. The file position is the descriptor's own, so there is no
// second copy to keep in step. Transfer, Seek and the FileObject methods return a Windows error
// code, which the exported functions turn into the last error.
constexpr int64_t kUnixEpochInFileTime = 116444736000000000LL;  // 1970-01-01 in FILETIME units
// The right to execute counts as reading when the file is opened and shared, but FileObject::Read
// still asks for FILE_READ_DATA itself.
constexpr DWORD kReadRights = FILE_READ_DATA | FILE_EXECUTE;
constexpr DWORD kWriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA;

// The high half is widened before the shift; shifting a 32-bit value by 32 is undefined.
int64_t FileTimeValue(const FILETIME &ft) { return int64_t((uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime); }

// FILETIME counts from 1601, so an earlier time is clamped to 0 rather than wrapping to a huge
// date.
FILETIME FileTimeFromValue(int64_t n) {
  if (n < 0) n = 0;
  FILETIME ft;
  ft.dwLowDateTime = DWORD(uint64_t(n));
  ft.dwHighDateTime = DWORD(uint64_t(n) >> 32);
  return ft;
}

// Host status of an open file, or the Windows error.
DWORD StatOf(const FileObject &f, struct stat *pSt) {
  return fstat(f.fd, pSt) == 0 ? ERROR_SUCCESS : WinErrorFromHost(errno);
}

// The shared pointer keeps the object, and so its descriptor, alive for the whole call even if
// another thread closes the handle meanwhile.
std::shared_ptr<FileObject> FileOrFail(HANDLE h, DWORD *pAccess = nullptr) {
  std::shared_ptr<FileObject> f = FileFromHandle(h, pAccess);
  if (!f) SetLastError(ERROR_INVALID_HANDLE);
  return f;
}

// Moves the file pointer; *pnPos gets the new position.
DWORD Seek(const FileObject &f, int64_t nDistance, DWORD dwMoveMethod, int64_t *pnPos) {
  int64_t nBase;
  switch (dwMoveMethod) {
    case FILE_BEGIN: nBase = 0; break;
    case FILE_CURRENT: nBase = lseek(f.fd, 0, SEEK_CUR); break;
    case FILE_END: {
      struct stat st;
      DWORD dwErr = StatOf(f, &st);
      if (dwErr != ERROR_SUCCESS) return dwErr;
      nBase = st.st_size;
      break;
    }
    default: return ERROR_INVALID_PARAMETER;
  }
  // Only the lseek for FILE_CURRENT can give a negative base, and errno is still the one it set.
  if (nBase < 0) return WinErrorFromHost(errno);
  int64_t nPos = nBase + nDistance;
  // Checked before the descriptor is moved, so a refused seek leaves the pointer alone: from 10, a
  // distance of -20 would give -10 and the pointer stays at 10.
  if (nPos < 0) return ERROR_NEGATIVE_SEEK;
  if (lseek(f.fd, off_t(nPos), SEEK_SET) < 0) return WinErrorFromHost(errno);
  *pnPos = nPos;
  return ERROR_SUCCESS;
}

// ReadFile and WriteFile: on a file, an OVERLAPPED gives the offset (the call still completes
// at once); the structure gets the result and the count.
DWORD Transfer(HANDLE h, bool bWrite, void *pBuffer, DWORD nBytes, DWORD *pnDone, OVERLAPPED *pOverlapped) {
  // Cleared first, so every early return below reports a count of 0.
  if (pnDone) *pnDone = 0;
  DWORD dwAccess = 0;
  std::shared_ptr<IoObject> p = ReferenceHandleAs<IoObject>(h, &dwAccess);
  if (!p) return ERROR_INVALID_HANDLE;
  // An object that does its own overlapped transfers takes over the whole call, including what is
  // stored in the OVERLAPPED.
  if (pOverlapped && p->OverlappedIo()) {
    DWORD nDone = 0;
    DWORD dwErr = bWrite ? p->WriteOverlapped(pBuffer, nBytes, &nDone, pOverlapped, dwAccess)
                         : p->ReadOverlapped(pBuffer, nBytes, &nDone, pOverlapped, dwAccess);
    if (pnDone) *pnDone = nDone;
    return dwErr;
  }
  // Null for an IoObject that is not a file; the offset in an OVERLAPPED is then ignored.
  std::shared_ptr<FileObject> f = std::dynamic_pointer_cast<FileObject>(p);
  if (pOverlapped && f) {
    int64_t nPos;
    // This moves the file's real pointer and nothing puts it back: reading 50 bytes at offset 100
    // leaves it at 150, where a call without an OVERLAPPED goes on.
    DWORD dwErr = Seek(*f, int64_t((uint64_t(pOverlapped->OffsetHigh) << 32) | pOverlapped->Offset), FILE_BEGIN, &nPos);
    if (dwErr != ERROR_SUCCESS) return dwErr;
  }
  DWORD nDone = 0;
  DWORD dwErr = bWrite ? p->Write(pBuffer, nBytes, &nDone, dwAccess) : p->Read(pBuffer, nBytes, &nDone, dwAccess);
  if (pnDone) *pnDone = nDone;
  // Without an OVERLAPPED, a read at the end of a file stays a success with a count of 0.
  if (pOverlapped) {
    pOverlapped->Internal = dwErr;
    pOverlapped->InternalHigh = nDone;
    // Reading at or past the end through an offset is reported.
    if (!bWrite && f && dwErr == ERROR_SUCCESS && nDone == 0 && nBytes > 0) dwErr = ERROR_HANDLE_EOF;
  }
  return dwErr;
}

}  // namespace

FILETIME FileTimeFromHost(const struct timespec &ts) {
  return FileTimeFromValue(int64_t(ts.tv_sec) * 10000000 + ts.tv_nsec / 100 + kUnixEpochInFileTime);
}

struct timespec HostTimeFromFileTime(const FILETIME &ft) {
  int64_t n = FileTimeValue(ft) - kUnixEpochInFileTime;
  struct timespec ts;
  // Seconds are rounded down, also before 1970, so that the nanoseconds are never negative. With n
  // = -1 (100 ns before 1970) this gives -1 second, and the next line gives 999999900 ns.
  ts.tv_sec = time_t(n >= 0 ? n / 10000000 : -((-n + 9999999) / 10000000));
  ts.tv_nsec = long((n - int64_t(ts.tv_sec) * 10000000) * 100);
  return ts;
}

// Takes the first source that has an answer: the "created" field of the file's record, the host's
// birth time, then the earlier of the change and write times. A caller that already has the record
// passes it to save the lookup.
FILETIME CreationTimeOf(const std::string &strHost, const struct stat &st, const FileMeta *pMeta) {
  FileMeta meta;
  if (!pMeta && GetMeta(strHost, &meta)) pMeta = &meta;
  if (pMeta) {
    auto it = pMeta->fields.find("created");
    if (it != pMeta->fields.end()) return FileTimeFromValue(strtoll(it->second.c_str(), nullptr, 10));
  }
  struct statx stx;
  // statx can succeed on a file system that keeps no birth time, so the returned mask has to be
  // tested too.
  if (statx(AT_FDCWD, strHost.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &stx) == 0 && (stx.stx_mask & STATX_BTIME)) {
    struct timespec ts;
    ts.tv_sec = stx.stx_btime.tv_sec;
    ts.tv_nsec = stx.stx_btime.tv_nsec;
    return FileTimeFromHost(ts);
  }
  // Only whole seconds are compared; when they are equal the write time is used.
  const struct timespec &ts = st.st_ctim.tv_sec < st.st_mtim.tv_sec ? st.st_ctim : st.st_mtim;
  return FileTimeFromHost(ts);
}

// The host offers no call to set a birth time, so the value is kept as decimal text in the field
// that CreationTimeOf looks at first.
void SetCreationTime(const std::string &strHost, const FILETIME &ft) {
  SetMetaField(strHost, "created", std::to_string(FileTimeValue(ft)));
}

// Hashes the machine's root and the drive letter, so a drive keeps its number from run to run as
// long as the root is the same. No drive and drive Z give 0.
DWORD VolumeSerialOf(char cDrive) {
  if (!cDrive || cDrive == 'Z') return 0;
  uint32_t h = 2166136261u;
  for (char c : MachineRoot() + ":" + cDrive) {
    // The cast keeps a byte above 0x7F from being sign-extended into the upper bits of the hash.
    h ^= (unsigned char)c;
    h *= 16777619u;
  }
  return h;
}

// Replaces generic rights by the specific ones that the other functions test. GENERIC_WRITE, for
// example, brings both FILE_WRITE_DATA and FILE_APPEND_DATA, so it does not count as an
// append-only open in CreateFileA. MAXIMUM_ALLOWED is granted as full access.
DWORD MapFileAccess(DWORD dwDesiredAccess) {
  DWORD dw = dwDesiredAccess & ~DWORD(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL | MAXIMUM_ALLOWED);
  if (dwDesiredAccess & GENERIC_READ) dw |= FILE_GENERIC_READ;
  if (dwDesiredAccess & GENERIC_WRITE) dw |= FILE_GENERIC_WRITE;
  if (dwDesiredAccess & GENERIC_EXECUTE) dw |= FILE_GENERIC_EXECUTE;
  if (dwDesiredAccess & (GENERIC_ALL | MAXIMUM_ALLOWED)) dw |= FILE_ALL_ACCESS;
  return dw;
}

std::shared_ptr<FileObject> FileFromHandle(HANDLE hFile, DWORD *pAccess) {
  return ReferenceHandleAs<FileObject>(hFile, pAccess);
}

// Runs when the last reference goes, so with duplicated handles the deletion waits for the last of
// them. The share is released after the unlink, so the file's share entry outlasts its name.
FileObject::~FileObject() {
  if (fd >= 0) close(fd);
  if (bDeleteOnClose && unlink(strHost.c_str()) == 0) NoteRemoved(strHost);
  ReleaseShare(nShareToken);
}

// Loops because the host may return fewer bytes than asked for. With 10 bytes left and 64 wanted,
// the first read gives 10, the second 0, and the call succeeds with a count of 10. After an error
// the count still holds what was read before it.
DWORD FileObject::Read(void *pBuffer, DWORD nBytes, DWORD *pnRead, DWORD dwAccess) {
  *pnRead = 0;
  if (bDirectory) return ERROR_INVALID_FUNCTION;
  if (!(dwAccess & FILE_READ_DATA)) return ERROR_ACCESS_DENIED;
  char *p = static_cast<char *>(pBuffer);
  while (*pnRead < nBytes) {
    ssize_t n = read(fd, p + *pnRead, nBytes - *pnRead);
    // A signal interrupted the call before any data came; it is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return WinErrorFromHost(errno);
    if (n == 0) break;
    *pnRead += DWORD(n);
  }
  return ERROR_SUCCESS;
}

DWORD FileObject::Write(const void *pBuffer, DWORD nBytes, DWORD *pnWritten, DWORD dwAccess) {
  *pnWritten = 0;
  if (bDirectory) return ERROR_INVALID_FUNCTION;
  if (!(dwAccess & kWriteRights)) return ERROR_ACCESS_DENIED;
  // Comes before the check for a full drive, so an empty write succeeds even there.
  if (nBytes == 0) return ERROR_SUCCESS;
  if (DriveFull(cDrive)) return ERROR_DISK_FULL;
  size_t n = WriteAll(fd, pBuffer, nBytes);
  *pnWritten = DWORD(n);
  // A short count means the host write failed, so errno is read straight after WriteAll.
  return n == nBytes ? ERROR_SUCCESS : WinErrorFromHost(errno);
}

DWORD FileObject::Flush(DWORD dwAccess) {
  if (!(dwAccess & kWriteRights)) return ERROR_ACCESS_DENIED;
  // fdatasync gives EINVAL for descriptors that cannot be synchronized, such as some devices;
  // there is nothing to flush then, so it counts as success.
  return fdatasync(fd) == 0 || errno == EINVAL ? ERROR_SUCCESS : WinErrorFromHost(errno);
}

}  // namespace w32

using namespace w32;

// Pipe names leave at once for OpenPipeClient, folders are opened right here, and everything else
// goes through OpenFile. Each failure returns INVALID_HANDLE_VALUE, not null, and the object made
// on the way cleans up after itself when its last reference goes.
W32API_FN HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                    LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                                    DWORD dwFlagsAndAttributes, HANDLE) {
  if (IsPipePath(lpFileName))
    return OpenPipeClient(lpFileName, dwDesiredAccess, dwFlagsAndAttributes,
                          lpSecurityAttributes && lpSecurityAttributes->bInheritHandle);
  DWORD dwAccess = MapFileAccess(dwDesiredAccess);
  bool bDeleteOnClose = (dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0;
  // Added before the share bits are worked out below, so that an open that will delete the file
  // takes part in the share check as a deleting one.
  if (bDeleteOnClose) dwAccess |= DELETE;
  bool bInherit = lpSecurityAttributes && lpSecurityAttributes->bInheritHandle;
  // The low 16 bits carry file attributes; the FILE_FLAG_ values lie above them.
  DWORD dwAttributes = dwFlagsAndAttributes & 0xFFFF;
  OpenRequest req;
  switch (dwCreationDisposition) {
    case CREATE_NEW: req.bCreate = req.bExclusive = true; break;
    case CREATE_ALWAYS: req.bCreate = req.bTruncate = true; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: req.bCreate = true; break;
    case TRUNCATE_EXISTING: req.bTruncate = true; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }
  bool bRead = (dwAccess & kReadRights) != 0, bWrite = (dwAccess & kWriteRights) != 0;
  // CREATE_ALWAYS truncates too but is not held to this rule.
  if (dwCreationDisposition == TRUNCATE_EXISTING && !bWrite) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // This first mapping serves to tell folders from files; OpenFile gets the name again and fills m
  // anew.
  MappedPath m;
  DWORD dwErr = MapPath(lpFileName, &m);
  if (dwErr != ERROR_SUCCESS) {
    SetLastError(dwErr);
    return INVALID_HANDLE_VALUE;
  }
  auto f = std::make_shared<FileObject>();
  if (m.exists && S_ISDIR(m.st.st_mode)) {
    // A folder opens only with FILE_FLAG_BACKUP_SEMANTICS, and only as it is.
    if (!(dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) || req.bTruncate || bDeleteOnClose)
      dwErr = ERROR_ACCESS_DENIED;
    else if (req.bExclusive)
      dwErr = ERROR_FILE_EXISTS;
    else if ((f->fd = open(m.host.c_str(), O_RDONLY | O_DIRECTORY | (bInherit ? 0 : O_CLOEXEC))) < 0)
      dwErr = WinErrorFromHost(errno);
    if (dwErr != ERROR_SUCCESS) {
      SetLastError(dwErr);
      return INVALID_HANDLE_VALUE;
    }
    f->bDirectory = true;
  } else {
    // A read-only file cannot be deleted, so the open is refused now rather than the deletion
    // failing at close.
    if (bDeleteOnClose && m.exists && IsReadOnly(m.st)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    // An open without data rights still gets a read-only descriptor, which the size and time
    // functions need.
    req.nAccess = bRead && bWrite ? O_RDWR : bWrite ? O_WRONLY : O_RDONLY;
    // The right to append without the right to write data puts every write at the end of the file.
    req.bAppend = (dwAccess & FILE_APPEND_DATA) && !(dwAccess & FILE_WRITE_DATA);
    req.bNoInherit = !bInherit;
    req.bReadOnlyNew = (dwAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    req.dwShare = dwShareMode & (FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    req.bExplicitAccess = true;
    req.dwAccess = (bRead ? kShareRead : 0) | (bWrite ? kShareWrite : 0) | ((dwAccess & DELETE) ? kShareDelete : 0);
    req.dwAttributes = dwAttributes;
    dwErr = OpenFile(lpFileName, req, &f->fd, &f->nShareToken, &m);
    if (dwErr != ERROR_SUCCESS) {
      SetLastError(dwErr);
      return INVALID_HANDLE_VALUE;
    }
    if (m.exists && m.device.empty() && dwCreationDisposition == CREATE_ALWAYS) {
      // An overwritten file takes the attributes asked for, as a new one does.
      SetFileAttributesOf(m, dwAttributes | FILE_ATTRIBUTE_ARCHIVE);
    }
  }
  f->cDrive = m.drive;
  f->strHost = m.host;
  f->bDevice = !m.device.empty();
  // The destructor unlinks strHost when this is set, so it is set only once the open has
  // succeeded, and never for a device.
  f->bDeleteOnClose = bDeleteOnClose && !f->bDevice;
  HANDLE h = InsertHandle(f, dwAccess, bInherit);
  bool bAlways = dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS;
  // Set on success as well: m.exists tells whether the file was there before, which is how a
  // caller of OPEN_ALWAYS learns if it was created.
  SetLastError(m.exists && bAlways ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

W32API_FN BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                               LPOVERLAPPED lpOverlapped) {
  DWORD dwErr = Transfer(hFile, false, lpBuffer, nNumberOfBytesToRead, lpNumberOfBytesRead, lpOverlapped);
  return dwErr == ERROR_SUCCESS ? TRUE : WinFail(dwErr);
}

W32API_FN BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                                LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
  DWORD dwErr = Transfer(hFile, true, const_cast<void *>(lpBuffer), nNumberOfBytesToWrite, lpNumberOfBytesWritten,
                         lpOverlapped);
  return dwErr == ERROR_SUCCESS ? TRUE : WinFail(dwErr);
}

W32API_FN BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
  DWORD dwAccess = 0;
  std::shared_ptr<IoObject> p = ReferenceHandleAs<IoObject>(hFile, &dwAccess);
  if (!p) return WinFail(ERROR_INVALID_HANDLE);
  DWORD dwErr = p->Flush(dwAccess);
  return dwErr == ERROR_SUCCESS ? TRUE : WinFail(dwErr);
}

W32API_FN DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                                      DWORD dwMoveMethod) {
  std::shared_ptr<FileObject> f = FileOrFail(hFile);
  if (!f) return INVALID_SET_FILE_POINTER;
  // With a high part the low one is unsigned: high 0 and low -1 mean 4294967295, high -1 and low
  // -1 mean -1. Without it the low part alone is a signed distance.
  int64_t nDistance = lpDistanceToMoveHigh
                          ? int64_t((uint64_t(uint32_t(*lpDistanceToMoveHigh)) << 32) | uint32_t(lDistanceToMove))
                          : int64_t(lDistanceToMove);
  int64_t nOld = lseek(f->fd, 0, SEEK_CUR);
  int64_t nPos;
  DWORD dwErr = Seek(*f, nDistance, dwMoveMethod, &nPos);
  // The limit is one below 0xFFFFFFFF, because that value is INVALID_SET_FILE_POINTER.
  if (dwErr == ERROR_SUCCESS && !lpDistanceToMoveHigh && nPos > int64_t(0xFFFFFFFE)) {
    // Not representable without the high part: the pointer stays.
    lseek(f->fd, off_t(nOld), SEEK_SET);
    dwErr = ERROR_INVALID_PARAMETER;
  }
  if (dwErr != ERROR_SUCCESS) {
    SetLastError(dwErr);
    return INVALID_SET_FILE_POINTER;
  }
  if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = LONG(nPos >> 32);
  // With a high part, a valid position may have 0xFFFFFFFF as its low half; a last error of 0
  // tells it from a failure.
  SetLastError(ERROR_SUCCESS);
  return DWORD(nPos);
}

W32API_FN BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                                       DWORD dwMoveMethod) {
  std::shared_ptr<FileObject> f = FileOrFail(hFile);
  if (!f) return FALSE;
  int64_t nPos;
  DWORD dwErr = Seek(*f, liDistanceToMove.QuadPart, dwMoveMethod, &nPos);
  if (dwErr != ERROR_SUCCESS) return WinFail(dwErr);
  if (lpNewFilePointer) lpNewFilePointer->QuadPart = nPos;
  return TRUE;
}

// Makes the current pointer the end of the file: a file of 100 bytes is cut to 40 with the pointer
// at 40, and grows to 200 with zero bytes at 200. The right to append is not enough.
W32API_FN BOOL WINAPI SetEndOfFile(HANDLE hFile) {
  DWORD dwAccess = 0;
  std::shared_ptr<FileObject> f = FileOrFail(hFile, &dwAccess);
  if (!f) return FALSE;
  if (!(dwAccess & FILE_WRITE_DATA) || f->bDirectory) return WinFail(ERROR_ACCESS_DENIED);
  off_t nPos = lseek(f->fd, 0, SEEK_CUR);
  struct stat st;
  if (nPos < 0 || fstat(f->fd, &st) != 0) return WinFail(WinErrorFromHost(errno));
  // Only growth is refused on a full drive; cutting a file still works.
  if (nPos > st.st_size && DriveFull(f->cDrive)) return WinFail(ERROR_DISK_FULL);
  if (ftruncate(f->fd, nPos) != 0) return WinFail(WinErrorFromHost(errno));
  return TRUE;
}

W32API_FN DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  std::shared_ptr<FileObject> f = FileOrFail(hFile);
  struct stat st;
  DWORD dwErr = f ? StatOf(*f, &st) : ERROR_INVALID_HANDLE;
  if (dwErr != ERROR_SUCCESS) {
    SetLastError(dwErr);
    return INVALID_FILE_SIZE;
  }
  uint64_t nSize = f->bDirectory ? 0 : uint64_t(st.st_size);
  if (lpFileSizeHigh) *lpFileSizeHigh = DWORD(nSize >> 32);
  // A file of 4294967295 bytes has the failure value as its low half, so the last error is cleared
  // to mark success.
  if (DWORD(nSize) == INVALID_FILE_SIZE) SetLastError(ERROR_SUCCESS);
  return DWORD(nSize);
}

W32API_FN BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
  std::shared_ptr<FileObject> f = FileOrFail(hFile);
  if (!f) return FALSE;
  struct stat st;
  DWORD dwErr = StatOf(*f, &st);
  if (dwErr != ERROR_SUCCESS) return WinFail(dwErr);
  lpFileSize->QuadPart = f->bDirectory ? 0 : st.st_size;
  return TRUE;
}

W32API_FN BOOL WINAPI GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                                  LPFILETIME lpLastWriteTime) {
  std::shared_ptr<FileObject> f = FileOrFail(hFile);
  if (!f) return FALSE;
  struct stat st;
  DWORD dwErr = StatOf(*f, &st);
  if (dwErr != ERROR_SUCCESS) return WinFail(dwErr);
  // The creation time is looked up by the host path stored at the open, the other two come from
  // the descriptor.
  if (lpCreationTime) *lpCreationTime = CreationTimeOf(f->strHost, st);
  if (lpLastAccessTime) *lpLastAccessTime = FileTimeFromHost(st.st_atim);
  if (lpLastWriteTime) *lpLastWriteTime = FileTimeFromHost(st.st_mtim);
  return TRUE;
}

W32API_FN BOOL WINAPI SetFileTime(HANDLE hFile, const FILETIME *lpCreationTime, const FILETIME *lpLastAccessTime,
                                  const FILETIME *lpLastWriteTime) {
  DWORD dwAccess = 0;
  std::shared_ptr<FileObject> f = FileOrFail(hFile, &dwAccess);
  if (!f) return FALSE;
  if (!(dwAccess & FILE_WRITE_ATTRIBUTES)) return WinFail(ERROR_ACCESS_DENIED);
  if (f->bDevice) return TRUE;  // a device keeps no times
  struct timespec times[2];
  // A time the caller leaves out keeps its value on the host; tv_sec is not looked at then.
  times[0].tv_nsec = times[1].tv_nsec = UTIME_OMIT;
  if (lpLastAccessTime) times[0] = HostTimeFromFileTime(*lpLastAccessTime);
  if (lpLastWriteTime) times[1] = HostTimeFromFileTime(*lpLastWriteTime);
  if ((lpLastAccessTime || lpLastWriteTime) && futimens(f->fd, times) != 0) return WinFail(WinErrorFromHost(errno));
  // Stored last, so a failure to set the host times leaves the recorded creation time unchanged.
  if (lpCreationTime) SetCreationTime(f->strHost, *lpCreationTime);
  return TRUE;
}

W32API_FN BOOL WINAPI GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation) {
  std::shared_ptr<FileObject> f = FileOrFail(hFile);
  if (!f) return FALSE;
  // Filled by hand from the open descriptor so that FileAttributesOf can be used; that function
  // needs just the host path and the status.
  MappedPath m;
  DWORD dwErr = StatOf(*f, &m.st);
  if (dwErr != ERROR_SUCCESS) return WinFail(dwErr);
  m.host = f->strHost;
  m.exists = true;
  BY_HANDLE_FILE_INFORMATION &info = *lpFileInformation;
  info.dwFileAttributes = FileAttributesOf(m);
  info.ftCreationTime = CreationTimeOf(f->strHost, m.st);
  info.ftLastAccessTime = FileTimeFromHost(m.st.st_atim);
  info.ftLastWriteTime = FileTimeFromHost(m.st.st_mtim);
  info.dwVolumeSerialNumber = VolumeSerialOf(f->cDrive);
  uint64_t nSize = f->bDirectory ? 0 : uint64_t(m.st.st_size);
  info.nFileSizeHigh = DWORD(nSize >> 32);
  info.nFileSizeLow = DWORD(nSize);
  info.nNumberOfLinks = DWORD(m.st.st_nlink);
  // The host's inode number serves as the file index, so handles on hard links to one file report
  // the same index.
  info.nFileIndexHigh = DWORD(uint64_t(m.st.st_ino) >> 32);
  info.nFileIndexLow = DWORD(m.st.st_ino);
  return TRUE;
}
