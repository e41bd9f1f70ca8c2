// The C runtime's stdio on Windows paths: fopen, remove and rename of system code (reached via
// the linker's --wrap), _fsopen, _fdopen and _fileno.
//
// A stream is a glibc stream over the layer's descriptor (fopencookie).  Binary streams are
// buffered as usual.  Text streams translate CR LF and stop at Ctrl-Z; they are unbuffered at
// the glibc level, so ftell and fseek work on file offsets exactly as on Windows, and what was
// written is in the file at once.
#include <io.h>
#include <share.h>
#include <stdio.h>
#include <windows.h>

#include "crt_internal.h"
#include "kernel32/errors.h"
#include "kernel32/files.h"
#include "machine/paths.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace w32 {

namespace {

struct StreamCookie {
  int fd = -1;
  bool bText = false;
  bool bCtrlZ = false;
  char cDrive = 0;
  FILE *pFile = nullptr;
  std::vector<char> raw;  // text mode: bytes read from the file, not yet handed out
  size_t nPos = 0;
};

std::mutex g_streamLock;
std::unordered_map<FILE *, int> g_streamFds;

constexpr size_t kTextChunk = 4096;

// Text mode: reads more bytes after those kept.  False at the end of the file or on an error.
bool FillRaw(StreamCookie *c) {
  if (c->nPos > 0) {
    c->raw.erase(c->raw.begin(), c->raw.begin() + ptrdiff_t(c->nPos));
    c->nPos = 0;
  }
  size_t nKeep = c->raw.size();
  c->raw.resize(nKeep + kTextChunk);
  ssize_t n;
  do n = read(c->fd, c->raw.data() + nKeep, kTextChunk);
  while (n < 0 && errno == EINTR);
  c->raw.resize(nKeep + (n > 0 ? size_t(n) : 0));
  if (n < 0) errno = CrtErrnoFromWin(WinErrorFromHost(errno));
  return n > 0;
}

// Gives back the bytes read ahead, so that the file offset is where the reader stands.
void DropReadAhead(StreamCookie *c) {
  size_t nLeft = c->raw.size() - c->nPos;
  if (nLeft > 0) lseek(c->fd, -off_t(nLeft), SEEK_CUR);
  c->raw.clear();
  c->nPos = 0;
}

ssize_t CookieRead(void *pv, char *pOut, size_t nSize) {
  StreamCookie *c = static_cast<StreamCookie *>(pv);
  if (!c->bText) {
    ssize_t n;
    do n = read(c->fd, pOut, nSize);
    while (n < 0 && errno == EINTR);
    if (n < 0) errno = CrtErrnoFromWin(WinErrorFromHost(errno));
    return n;
  }
  size_t nOut = 0;
  while (nOut < nSize && !c->bCtrlZ) {
    if (c->nPos == c->raw.size() && !FillRaw(c)) break;
    char ch = c->raw[c->nPos];
    if (ch == 0x1A) {
      c->bCtrlZ = true;
      break;
    }
    if (ch == '\r') {
      if (c->nPos + 1 == c->raw.size()) FillRaw(c);  // the byte after the CR decides
      if (c->nPos + 1 < c->raw.size() && c->raw[c->nPos + 1] == '\n') {
        ++c->nPos;
        continue;
      }
    }
    pOut[nOut++] = ch;
    ++c->nPos;
  }
  return ssize_t(nOut);
}

ssize_t CookieWrite(void *pv, const char *pIn, size_t nSize) {
  StreamCookie *c = static_cast<StreamCookie *>(pv);
  if (DriveFull(c->cDrive)) {
    errno = CRT_ENOSPC;
    SetLastError(ERROR_DISK_FULL);
    return 0;
  }
  if (!c->bText) {
    size_t n = WriteAll(c->fd, pIn, nSize);
    if (n < nSize) errno = CrtErrnoFromWin(WinErrorFromHost(errno));
    return ssize_t(n);
  }
  DropReadAhead(c);
  size_t nDone = WriteText(c->fd, pIn, nSize);
  if (nDone < nSize) errno = CrtErrnoFromWin(WinErrorFromHost(errno));
  return ssize_t(nDone);
}

int CookieSeek(void *pv, off64_t *pPos, int nWhence) {
  StreamCookie *c = static_cast<StreamCookie *>(pv);
  off64_t nOffset = *pPos;
  if (c->bText && nWhence == SEEK_CUR) {
    // Relative to where the reader stands, not to the bytes read ahead.
    nOffset -= off64_t(c->raw.size() - c->nPos);
  }
  off_t nNew = lseek(c->fd, nOffset, nWhence);
  if (nNew < 0) {
    errno = CRT_EINVAL;
    return -1;
  }
  c->raw.clear();
  c->nPos = 0;
  c->bCtrlZ = false;
  *pPos = nNew;
  return 0;
}

int CookieClose(void *pv) {
  StreamCookie *c = static_cast<StreamCookie *>(pv);
  {
    std::lock_guard<std::mutex> lock(g_streamLock);
    g_streamFds.erase(c->pFile);
  }
  int nResult = _close(c->fd);
  delete c;
  return nResult;
}

// Parses a mode of the Windows C runtime into _open flags and the host's stream mode.
bool ParseMode(const char *pszMode, int *pOflag, char szHostMode[4]) {
  if (!pszMode) return false;
  int nFlags;
  switch (pszMode[0]) {
    case 'r': nFlags = _O_RDONLY; break;
    case 'w': nFlags = _O_WRONLY | _O_CREAT | _O_TRUNC; break;
    case 'a': nFlags = _O_WRONLY | _O_CREAT | _O_APPEND; break;
    default: return false;
  }
  bool bPlus = false;
  for (const char *p = pszMode + 1; *p && *p != ','; ++p) {
    switch (*p) {
      case '+': bPlus = true; nFlags = (nFlags & ~(_O_RDONLY | _O_WRONLY)) | _O_RDWR; break;
      case 'b': nFlags |= _O_BINARY; break;
      case 't': nFlags |= _O_TEXT; break;
      case 'N': nFlags |= _O_NOINHERIT; break;
      case 'D': nFlags |= _O_TEMPORARY; break;
      case 'c': case 'n': case 'S': case 'R': case 'T': case ' ': break;
      default: return false;
    }
  }
  if ((nFlags & _O_BINARY) && (nFlags & _O_TEXT)) return false;
  szHostMode[0] = pszMode[0];
  szHostMode[1] = bPlus ? '+' : 0;
  szHostMode[2] = 0;
  *pOflag = nFlags;
  return true;
}

FILE *MakeStream(int fd, bool bText, char cDrive, const char *pszHostMode) {
  StreamCookie *c = new StreamCookie;
  c->fd = fd;
  c->bText = bText;
  c->cDrive = cDrive;
  cookie_io_functions_t fns = {CookieRead, CookieWrite, CookieSeek, CookieClose};
  FILE *f = fopencookie(c, pszHostMode, fns);
  if (!f) {
    delete c;
    return nullptr;
  }
  c->pFile = f;
  if (bText) setvbuf(f, nullptr, _IONBF, 0);
  std::lock_guard<std::mutex> lock(g_streamLock);
  g_streamFds[f] = fd;
  return f;
}

FILE *OpenStream(const char *pszPath, const char *pszMode, int nShflag) {
  int nOflag;
  char szHostMode[4];
  if (!ParseMode(pszMode, &nOflag, szHostMode)) {
    CrtFail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int fd;
  bool bText;
  char cDrive;
  DWORD dwErr = OpenCrt(pszPath, nOflag, nShflag, _S_IREAD | _S_IWRITE, &fd, &bText, &cDrive);
  if (dwErr != ERROR_SUCCESS) {
    CrtFail(dwErr);
    return nullptr;
  }
  FILE *f = MakeStream(fd, bText, cDrive, szHostMode);
  if (!f) {
    _close(fd);
    CrtFail(ERROR_NOT_ENOUGH_MEMORY);
  }
  return f;
}

}  // namespace

}  // namespace w32

using namespace w32;

W32API_FN FILE *__wrap_fopen(const char *filename, const char *mode) {
  if (IsHostPath(filename)) return fopen(filename, mode);
  return OpenStream(filename, mode, _SH_DENYNO);
}

W32API_FN int __wrap_remove(const char *filename) {
  if (IsHostPath(filename)) return remove(filename);
  DWORD dwErr = DeleteFilePath(filename);
  return dwErr == ERROR_SUCCESS ? 0 : CrtFail(dwErr);
}

// Windows' rename does not replace an existing file; the C runtime reports that as EACCES.
W32API_FN int __wrap_rename(const char *oldname, const char *newname) {
  if (IsHostPath(oldname) && IsHostPath(newname)) return rename(oldname, newname);
  DWORD dwErr = MovePath(oldname, newname, MOVEFILE_COPY_ALLOWED);
  if (dwErr == ERROR_SUCCESS) return 0;
  CrtFail(dwErr);
  if (dwErr == ERROR_ALREADY_EXISTS) errno = CRT_EACCES;
  return -1;
}

W32API_FN FILE *__cdecl _fsopen(const char *filename, const char *mode, int shflag) {
  return OpenStream(filename, mode, shflag);
}

W32API_FN FILE *__cdecl _fdopen(int fd, const char *mode) {
  int nOflag;
  char szHostMode[4];
  if (fd < 0 || !ParseMode(mode, &nOflag, szHostMode)) {
    CrtFail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return MakeStream(fd, !(nOflag & _O_BINARY), 0, szHostMode);
}

W32API_FN int __cdecl _fileno(FILE *stream) {
  {
    std::lock_guard<std::mutex> lock(g_streamLock);
    auto it = g_streamFds.find(stream);
    if (it != g_streamFds.end()) return it->second;
  }
  return fileno(stream);
}
