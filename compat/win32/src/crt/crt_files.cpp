// The Windows C runtime's low-level file functions (_open family, _stat, _mkdir ...) on
// Windows paths, with its errno numbers and its text mode.
//
// Descriptors are host descriptors.  A descriptor in text mode writes CR LF for each '\n' and
// reads CR LF back as '\n'; a Ctrl-Z (0x1A) ends the data read in text mode, as on Windows.
#include <direct.h>
#include <io.h>
#include <share.h>
#include <windows.h>

#include "crt_internal.h"
#include "kernel32/errors.h"
#include "kernel32/files.h"
#include "machine/share.h"

#include <errno.h>
#include <limits.h>
#include <string.h>
#include <unistd.h>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace w32 {

namespace {

// Keeps a table from host descriptor to the state Windows adds to it: text mode, a Ctrl-Z already
// met, the drive, the share token and a path to delete on close. OpenCrt fills an entry, the read,
// write and seek calls consult or update it, and _close removes it and settles the token and the
// deletion. The mutex guards the table alone, never the file I/O, so callers work on a copied
// record. Failures go through CrtFail with a Windows error code. A descriptor absent from the
// table but open on the host still works, as plain binary.
struct Descriptor {
  bool bText = false;
  bool bCtrlZ = false;  // a Ctrl-Z was met: reads give 0 until the next seek
  char cDrive = 0;
  // Obtained from OpenFile and held until _close hands it to ReleaseShare.
  int nShareToken = -1;
  // Host path to unlink after closing; empty unless the file was opened with _O_TEMPORARY.
  std::string strDeleteOnClose;
};

std::mutex g_fdLock;
std::unordered_map<int, Descriptor> g_fds;

// Copies the record out under the lock, so the caller can use it after another thread changes the
// table. For an unknown descriptor *pOut is left untouched, so a fresh Descriptor keeps its binary
// defaults.
bool IsKnown(int fd, Descriptor *pOut) {
  std::lock_guard<std::mutex> lock(g_fdLock);
  auto it = g_fds.find(fd);
  if (it == g_fds.end()) return false;
  if (pOut) *pOut = it->second;
  return true;
}

void SetCtrlZ(int fd, bool b) {
  std::lock_guard<std::mutex> lock(g_fdLock);
  auto it = g_fds.find(fd);
  if (it != g_fds.end()) it->second.bCtrlZ = b;
}

// The status fields of the Windows C runtime: the drive number, the mode with the read-only
// attribute and the executable extensions, 32-bit size.
void FillStat(const struct stat &st, const MappedPath *pMapped, struct _stat *pOut) {
  memset(pOut, 0, sizeof *pOut);
  unsigned nMode;
  if (S_ISDIR(st.st_mode)) {
    nMode = _S_IFDIR | _S_IREAD | _S_IEXEC;
  } else if (S_ISREG(st.st_mode)) {
    nMode = _S_IFREG | _S_IREAD;
  } else {
    // Whatever is neither directory nor regular file, pipes included, is reported as a character
    // device.
    nMode = _S_IFCHR | _S_IREAD;
  }
  if (!IsReadOnly(st)) nMode |= _S_IWRITE;
  if (pMapped && S_ISREG(st.st_mode)) {
    const std::string &strName = pMapped->name;
    size_t nDot = strName.rfind('.');
    if (nDot != std::string::npos) {
      // The last dot decides: "setup.old.exe" yields ".exe" and gains the execute bit.
      std::string strExt = strName.substr(nDot);
      for (const char *psz : {".exe", ".com", ".bat", ".cmd"})
        if (NamesEqual(strExt.c_str(), psz)) nMode |= _S_IEXEC;
    }
  }
  // Repeats the owner bits for group and others: a writable regular file goes from 0600 to 0666,
  // an executable one from 0700 to 0777.
  nMode |= (nMode & 0700) >> 3 | (nMode & 0700) >> 6;
  // Without a known drive the file is reported on Z, so st_dev is 25; drive C gives 2.
  char cDrive = pMapped && pMapped->drive ? pMapped->drive : 'Z';
  pOut->st_dev = pOut->st_rdev = uint32_t(cDrive - 'A');
  pOut->st_mode = uint16_t(nMode);
  pOut->st_nlink = 1;
  pOut->st_size = int32_t(st.st_size);
  pOut->st_atim.tv_sec = st.st_atim.tv_sec;
  pOut->st_mtim.tv_sec = st.st_mtim.tv_sec;
  pOut->st_ctim.tv_sec = st.st_ctim.tv_sec;
}

// Text-mode read: CR LF becomes LF; a Ctrl-Z ends the data.
int ReadText(int fd, char *pOut, unsigned nCount) {
  if (nCount == 0) return 0;
  // Reading at most nCount raw bytes guarantees that the result fits, because translation only
  // shrinks the data.
  std::vector<char> raw(nCount);
  ssize_t nRaw;
  do nRaw = read(fd, raw.data(), nCount);
  while (nRaw < 0 && errno == EINTR);
  if (nRaw < 0) return CrtFail(WinErrorFromHost(errno));
  unsigned nOut = 0;
  for (ssize_t i = 0; i < nRaw; ++i) {
    char c = raw[i];
    if (c == 0x1A) {
      SetCtrlZ(fd, true);
      // Moves the offset back onto the Ctrl-Z itself: with 10 bytes read and the Ctrl-Z at index
      // 3, it steps back 7.
      lseek(fd, off_t(i - nRaw), SEEK_CUR);
      break;
    }
    if (c == '\r') {
      if (i + 1 < nRaw) {
        // Drops the CR; the LF is stored on the next turn. A CR without LF after it is kept.
        if (raw[i + 1] == '\n') continue;
      } else {
        // CR at the end of what was read: look at the next byte.
        char cNext;
        ssize_t n = read(fd, &cNext, 1);
        if (n == 1) {
          // The LF is consumed here and stands for the pair, so even a one-byte read of CR LF
          // returns '\n' rather than an empty result that looks like end of file.
          if (cNext == '\n') c = '\n';
          else lseek(fd, -1, SEEK_CUR);
        }
      }
    }
    pOut[nOut++] = c;
  }
  return int(nOut);
}

}  // namespace

DWORD OpenCrt(const char *pszPath, int nOflag, int nShflag, int nPmode, int *pFd, bool *pbText, char *pcDrive) {
  OpenRequest req;
  switch (nOflag & (_O_RDONLY | _O_WRONLY | _O_RDWR)) {
    case _O_RDONLY: req.nAccess = O_RDONLY; break;
    case _O_WRONLY: req.nAccess = O_WRONLY; break;
    case _O_RDWR: req.nAccess = O_RDWR; break;
    // Reached when both _O_WRONLY and _O_RDWR are set.
    default: return ERROR_INVALID_PARAMETER;
  }
  switch (nShflag) {
    // The _SH_ flags name what others are denied, dwShare what they are still allowed, so the
    // sense is inverted.
    case _SH_DENYRW: req.dwShare = 0; break;
    case _SH_DENYWR: req.dwShare = kShareRead; break;
    case _SH_DENYRD: req.dwShare = kShareWrite; break;
    case _SH_DENYNO: req.dwShare = kShareRead | kShareWrite; break;
    default: return ERROR_INVALID_PARAMETER;
  }
  req.bCreate = (nOflag & _O_CREAT) != 0;
  req.bTruncate = (nOflag & _O_TRUNC) != 0;
  req.bExclusive = (nOflag & _O_EXCL) != 0;
  req.bAppend = (nOflag & _O_APPEND) != 0;
  // The permission argument matters only when creating; without _S_IWRITE the new file is to be
  // read-only.
  req.bReadOnlyNew = req.bCreate && !(nPmode & _S_IWRITE);
  req.bNoInherit = (nOflag & _O_NOINHERIT) != 0;
  if (nOflag & _O_TEMPORARY) {
    req.bDeleteAccess = true;
    req.dwShare |= kShareDelete;
  }
  MappedPath m;
  Descriptor d;
  DWORD dwErr = OpenFile(pszPath, req, pFd, &d.nShareToken, &m);
  if (dwErr != ERROR_SUCCESS) return dwErr;
  // Without _O_BINARY or _O_TEXT the C runtime's default mode, text, applies.
  d.bText = !(nOflag & _O_BINARY);
  d.cDrive = m.drive;
  if (nOflag & _O_TEMPORARY) d.strDeleteOnClose = m.host;
  {
    std::lock_guard<std::mutex> lock(g_fdLock);
    // Assignment overwrites any stale record left under a reused descriptor number.
    g_fds[*pFd] = d;
  }
  if (pbText) *pbText = d.bText;
  if (pcDrive) *pcDrive = m.drive;
  return ERROR_SUCCESS;
}

size_t WriteText(int fd, const char *pIn, size_t nCount) {
  char buf[8192];
  size_t nDone = 0;
  while (nDone < nCount) {
    size_t nBuf = 0, nTaken = 0;
    // Leaves room for two bytes, since one '\n' becomes CR LF; a block of newlines alone takes
    // 4096 of them to fill the buffer.
    while (nDone + nTaken < nCount && nBuf + 2 <= sizeof buf) {
      char c = pIn[nDone + nTaken++];
      if (c == '\n') buf[nBuf++] = '\r';
      buf[nBuf++] = c;
    }
    if (WriteAll(fd, buf, nBuf) != nBuf) break;
    // Counts the caller's bytes, not the added CRs: "a\nb" puts 4 bytes in the file and returns 3.
    nDone += nTaken;
  }
  return nDone;
}

void ForgetDescriptor(int fd) {
  std::lock_guard<std::mutex> lock(g_fdLock);
  g_fds.erase(fd);
}

}  // namespace w32

using namespace w32;

W32API_FN int _sopen(const char *path, int oflag, int shflag, ...) {
  int nPmode = _S_IREAD | _S_IWRITE;
  // The variadic argument may be read only with _O_CREAT, because callers need not pass it
  // otherwise.
  if (oflag & _O_CREAT) {
    va_list ap;
    va_start(ap, shflag);
    nPmode = va_arg(ap, int);
    va_end(ap);
  }
  int fd;
  DWORD dwErr = OpenCrt(path, oflag, shflag, nPmode, &fd, nullptr, nullptr);
  if (dwErr != ERROR_SUCCESS) return CrtFail(dwErr);
  return fd;
}

W32API_FN int _open(const char *path, int oflag, ...) {
  int nPmode = _S_IREAD | _S_IWRITE;
  if (oflag & _O_CREAT) {
    va_list ap;
    va_start(ap, oflag);
    nPmode = va_arg(ap, int);
    va_end(ap);
  }
  return _sopen(path, oflag, _SH_DENYNO, nPmode);
}

W32API_FN int _read(int fd, void *buffer, unsigned int count) {
  Descriptor d;
  if (!IsKnown(fd, &d) && fcntl(fd, F_GETFD) < 0) return CrtFail(ERROR_INVALID_HANDLE);
  // The result is an int, so a larger count could not be reported back.
  if (count > INT_MAX) return CrtFail(ERROR_INVALID_PARAMETER);
  if (d.bText) {
    if (d.bCtrlZ) return 0;
    return ReadText(fd, static_cast<char *>(buffer), count);
  }
  ssize_t n;
  do n = read(fd, buffer, count);
  while (n < 0 && errno == EINTR);
  if (n < 0) return CrtFail(WinErrorFromHost(errno));
  return int(n);
}

W32API_FN int _write(int fd, const void *buffer, unsigned int count) {
  Descriptor d;
  if (!IsKnown(fd, &d) && fcntl(fd, F_GETFD) < 0) return CrtFail(ERROR_INVALID_HANDLE);
  if (count > INT_MAX) return CrtFail(ERROR_INVALID_PARAMETER);
  if (count > 0 && DriveFull(d.cDrive)) return CrtFail(ERROR_DISK_FULL);
  if (d.bText) {
    size_t nText = WriteText(fd, static_cast<const char *>(buffer), count);
    // Nothing written is a failure; a partial write returns its short count instead.
    if (nText == 0 && count > 0) return CrtFail(WinErrorFromHost(errno));
    return int(nText);
  }
  size_t n = WriteAll(fd, buffer, count);
  if (n == 0 && count > 0) return CrtFail(WinErrorFromHost(errno));
  return int(n);
}

W32API_FN int64_t _lseeki64(int fd, int64_t offset, int origin) {
  if (origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END) return CrtFail(ERROR_INVALID_PARAMETER);
  off_t nPos = lseek(fd, off_t(offset), origin);
  if (nPos < 0) return CrtFail(errno == EINVAL ? ERROR_NEGATIVE_SEEK : WinErrorFromHost(errno));
  // Any successful seek, even to the same place, lets text reads go on after a Ctrl-Z.
  SetCtrlZ(fd, false);
  return nPos;
}

W32API_FN int32_t _lseek(int fd, int32_t offset, int origin) {
  off_t nOld = lseek(fd, 0, SEEK_CUR);
  int64_t nPos = _lseeki64(fd, offset, origin);
  // A failed seek gives -1, which passes this test and is returned as it is.
  if (nPos > INT32_MAX) {
    // Not representable: stay where the file was.
    lseek(fd, nOld, SEEK_SET);
    return CrtFail(ERROR_NEGATIVE_SEEK);
  }
  return int32_t(nPos);
}

W32API_FN int _close(int fd) {
  Descriptor d;
  bool bKnown = IsKnown(fd, &d);
  // Must come before close: once the number is free, another thread may open a file under it, and
  // erasing later would remove that new record.
  ForgetDescriptor(fd);
  if (close(fd) != 0) return CrtFail(errno == EBADF ? ERROR_INVALID_HANDLE : WinErrorFromHost(errno));
  if (bKnown && !d.strDeleteOnClose.empty()) unlink(d.strDeleteOnClose.c_str());
  if (bKnown) ReleaseShare(d.nShareToken);
  return 0;
}

W32API_FN int _unlink(const char *path) {
  DWORD dwErr = DeleteFilePath(path);
  return dwErr == ERROR_SUCCESS ? 0 : CrtFail(dwErr);
}

W32API_FN int _access(const char *path, int mode) {
  // Accepts 0, 2, 4 and 6. Existence is enough for 0 and 4; 2 also fails on a read-only file, but
  // not on a directory.
  if (mode & ~6) return CrtFail(ERROR_INVALID_PARAMETER);
  MappedPath m;
  DWORD dwErr = MapPath(path, &m);
  if (dwErr == ERROR_SUCCESS && !m.exists) dwErr = m.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
  if (dwErr != ERROR_SUCCESS) return CrtFail(dwErr);
  if ((mode & 2) && !S_ISDIR(m.st.st_mode) && IsReadOnly(m.st)) return CrtFail(ERROR_ACCESS_DENIED);
  return 0;
}

W32API_FN int _chsize(int fd, int32_t size) {
  if (size < 0) return CrtFail(ERROR_INVALID_PARAMETER);
  // Growing the file fills the gap with zeros, and the file offset does not move.
  if (ftruncate(fd, size) != 0) return CrtFail(WinErrorFromHost(errno));
  return 0;
}

W32API_FN int32_t _filelength(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return CrtFail(ERROR_INVALID_HANDLE);
  return int32_t(st.st_size);
}

W32API_FN int _stat(const char *path, struct _stat *buffer) {
  MappedPath m;
  DWORD dwErr = MapPath(path, &m);
  // A trailing slash demands a directory, so "file.txt\" is not found even if the file exists.
  if (dwErr == ERROR_SUCCESS && (!m.exists || (m.trailingSlash && !S_ISDIR(m.st.st_mode))))
    dwErr = ERROR_FILE_NOT_FOUND;
  if (dwErr != ERROR_SUCCESS) return CrtFail(dwErr);
  FillStat(m.st, &m, buffer);
  return 0;
}

W32API_FN int _fstat(int fd, struct _stat *buffer) {
  struct stat st;
  if (fstat(fd, &st) != 0) return CrtFail(ERROR_INVALID_HANDLE);
  Descriptor d;
  MappedPath m;
  // Only the drive is passed on; with no file name, the executable extensions play no part here.
  m.drive = IsKnown(fd, &d) ? d.cDrive : 0;
  FillStat(st, &m, buffer);
  return 0;
}

W32API_FN int _mkdir(const char *path) { return CreateDirectoryA(path, nullptr) ? 0 : CrtFail(GetLastError()); }

W32API_FN int _rmdir(const char *path) { return RemoveDirectoryA(path) ? 0 : CrtFail(GetLastError()); }

W32API_FN char *_getcwd(char *buffer, int maxlen) {
  char szDir[MAX_PATH + 1];
  DWORD n = GetCurrentDirectoryA(sizeof szDir, szDir);
  // On success n excludes the terminator; a value that reaches the buffer size means that the path
  // did not fit.
  if (n == 0 || n >= sizeof szDir) {
    CrtFail(n == 0 ? GetLastError() : ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  if (!buffer) {
    // The caller owns this block and must free it. For a 10-character path, maxlen 5 allocates 11
    // bytes and maxlen 20 allocates 20.
    size_t nSize = maxlen > int(n) ? size_t(maxlen) : n + 1;
    buffer = static_cast<char *>(malloc(nSize));
    if (!buffer) {
      CrtFail(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  } else if (maxlen <= int(n)) {
    CrtFail(ERROR_INVALID_PARAMETER);
    // Set after CrtFail so that this is the errno the caller sees.
    errno = CRT_ERANGE;
    return nullptr;
  }
  memcpy(buffer, szDir, n + 1);
  return buffer;
}

W32API_FN int _chdir(const char *path) { return SetCurrentDirectoryA(path) ? 0 : CrtFail(GetLastError()); }
