// Byte streams over files and memory buffers.
#include "stream.h"

#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

namespace {

// Largest count handed to one _read or _write call (their counts are signed ints).
const DWORD kMaxIoChunk = 0x7FFFFFFF;

// Pairs one C runtime error number with the Windows code reported for it. MapCErrno takes the
// first match, so a second entry for the same number further down the table would have no effect.
struct ErrnoMapping {
  int nErrno;
  DWORD dwWinError;
};

// The C runtime's error numbers (as the Windows C runtime numbers them) and their Windows codes.
const ErrnoMapping kErrnoTable[] = {
    {2, ERROR_FILE_NOT_FOUND},      // ENOENT
    {7, ERROR_BAD_ENVIRONMENT},     // E2BIG
    {8, ERROR_BAD_FORMAT},          // ENOEXEC
    {9, ERROR_INVALID_HANDLE},      // EBADF
    {10, ERROR_WAIT_NO_CHILDREN},   // ECHILD
    {11, ERROR_NO_PROC_SLOTS},      // EAGAIN
    {12, ERROR_NOT_ENOUGH_MEMORY},  // ENOMEM
    {13, ERROR_ACCESS_DENIED},      // EACCES
    {17, ERROR_ALREADY_EXISTS},     // EEXIST
    {18, ERROR_NOT_SAME_DEVICE},    // EXDEV
    {19, ERROR_INVALID_DRIVE},      // ENODEV
    {20, ERROR_PATH_NOT_FOUND},     // ENOTDIR
    {22, ERROR_INVALID_PARAMETER},  // EINVAL
    {24, ERROR_TOO_MANY_OPEN_FILES},// EMFILE
    {28, ERROR_DISK_FULL},          // ENOSPC
    {32, ERROR_BROKEN_PIPE},        // EPIPE
    {41, ERROR_DIR_NOT_EMPTY},      // ENOTEMPTY
};

}  // namespace

// Walks kErrnoTable from the top: 13 comes back as ERROR_ACCESS_DENIED, while a number without an
// entry, 0 included, falls through to ERROR_CALL_NOT_IMPLEMENTED.
DWORD MapCErrno(int nErrno) {
  for (const ErrnoMapping &m : kErrnoTable) {
    if (m.nErrno == nErrno) return m.dwWinError;
  }
  return ERROR_CALL_NOT_IMPLEMENTED;
}

// Fallback for streams that don't override Read. It leaves *pnCount unset, so callers start their
// count at 0.
bool Stream::Read(void *pBuffer, DWORD dwLen, LONG *pnCount) { return false; }

// ---------------------------------------------------------------------------------------------
// FileStream

FileStream::FileStream() : m_bSizeStale(0), m_fd(-1), m_dwLastError(0) {}

FileStream::~FileStream() { Close(); }

// Common path of the three open calls. It refuses a stream that is still open, so Close has to
// come first, and it records the size once by seeking to the end and back.
bool FileStream::OpenWith(const char *pszPath, int nFlags) {
  if (m_bOpen || pszPath == nullptr) {
    m_dwLastError = m_bOpen ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER;
    return false;
  }
  // The permission bits matter only when _O_CREAT makes a new file.
  int fd = _open(pszPath, nFlags, _S_IREAD | _S_IWRITE);
  if (fd == -1) {
    m_dwLastError = MapCErrno(errno);
    return false;
  }
  m_fd = fd;
  m_bOpen = 1;
  LONG nSize = _lseek(m_fd, 0, SEEK_END);
  // If the end can't be found, the open still succeeds with size 0, and ReadAlloc then refuses any
  // n above 0.
  m_nSize = nSize < 0 ? 0 : nSize;
  _lseek(m_fd, 0, SEEK_SET);
  m_nPosition = 0;
  return true;
}

bool FileStream::OpenRead(const char *pszPath) { return OpenWith(pszPath, _O_RDONLY | _O_BINARY); }

// Without _O_TRUNC an existing file keeps its contents; Create is the call that empties it.
bool FileStream::OpenReadWrite(const char *pszPath) {
  return OpenWith(pszPath, _O_RDWR | _O_CREAT | _O_BINARY);
}

bool FileStream::Create(const char *pszPath) {
  // On an open stream OpenWith is about to fail, and a pending stale mark must survive that, or
  // GetSize would go on returning the size from before the last write.
  if (!m_bOpen) m_bSizeStale = 0;
  return OpenWith(pszPath, _O_RDWR | _O_CREAT | _O_TRUNC | _O_BINARY);
}

bool FileStream::Transfer(void *pBuffer, DWORD dwLen, LONG *pnCount, bool bWrite) {
  if (!m_bOpen) {
    m_dwLastError = ERROR_INVALID_HANDLE;
    return false;
  }
  // A larger request is shortened, not refused: 0x80000000 bytes become 0x7FFFFFFF, so callers
  // must go by the returned count.
  if (dwLen > kMaxIoChunk) dwLen = kMaxIoChunk;
  int n = bWrite ? _write(m_fd, pBuffer, dwLen) : _read(m_fd, pBuffer, dwLen);
  // Stored before the error check, so a failed call hands back -1. A read at the end of the file
  // succeeds with 0.
  if (pnCount) *pnCount = n;
  if (n < 0) {
    m_dwLastError = MapCErrno(errno);
    return false;
  }
  m_nPosition = _lseek(m_fd, 0, SEEK_CUR);
  // Measuring the size here would cost two seeks per write; GetSize does it on demand instead.
  if (bWrite) m_bSizeStale = 1;
  return true;
}

bool FileStream::Read(void *pBuffer, DWORD dwLen, LONG *pnCount) { return Transfer(pBuffer, dwLen, pnCount, false); }

bool FileStream::Write(const void *pBuffer, DWORD dwLen, LONG *pnCount) {
  return Transfer(const_cast<void *>(pBuffer), dwLen, pnCount, true);
}

// Returns a heap copy of the next n bytes and moves the position past what was read.
BYTE *FileStream::ReadAlloc(DWORD n) {
  if (!m_bOpen) {
    m_dwLastError = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  // A length taken from a file header never makes a block larger than what the file holds.
  LONGLONG nLeft = (LONGLONG)GetSize() - (LONGLONG)m_nPosition;
  // With size 100 and position 60, n = 40 passes and n = 41 is refused. A position past the end
  // makes nLeft negative, which refuses even n = 0.
  if (nLeft < 0 || (LONGLONG)n > nLeft) {
    m_dwLastError = ERROR_HANDLE_EOF;
    return nullptr;
  }
  // One byte is allocated for n = 0, so that null means failure and not an empty block.
  BYTE *pBlock = (BYTE *)calloc(n ? n : 1, 1);
  if (pBlock == nullptr) {
    m_dwLastError = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  // A short or failed read leaves zeros behind.
  DWORD dwDone = 0;
  // One _read may deliver less than was asked for, hence the loop.
  while (dwDone < n) {
    LONG nCount = 0;
    if (!Read(pBlock + dwDone, n - dwDone, &nCount) || nCount <= 0) break;
    dwDone += (DWORD)nCount;
  }
  return pBlock;
}

void FileStream::FreeAlloc(BYTE *pBlock) { free(pBlock); }

LONG FileStream::Seek(LONG nOffset, int nWhence) {
  if (!m_bOpen) {
    m_dwLastError = ERROR_INVALID_HANDLE;
    return -1;
  }
  LONG nPos = _lseek(m_fd, nOffset, nWhence);
  if (nPos < 0) {
    // The recorded position stays where it was.
    m_dwLastError = MapCErrno(errno);
    return -1;
  }
  m_nPosition = nPos;
  return nPos;
}

// May be called repeatedly, since m_fd is reset after the first time. Size and position keep their
// last values, so GetSize still answers on a closed stream.
void FileStream::Close() {
  if (m_fd != -1) _close(m_fd);
  m_fd = -1;
  m_bSizeStale = 0;
  m_bOpen = 0;
}

LONG FileStream::GetSize() {
  if (m_bOpen && m_bSizeStale) {
    LONG nSize = _lseek(m_fd, 0, SEEK_END);
    if (nSize >= 0) m_nSize = nSize;
    // Measuring moved the descriptor to the end. This puts it back, which works only because
    // Transfer and Seek keep m_nPosition in step with it.
    _lseek(m_fd, m_nPosition, SEEK_SET);
    m_bSizeStale = 0;
  }
  return m_nSize;
}

// ---------------------------------------------------------------------------------------------
// MemoryStream
//
// Every access checks the position against the buffer in 64-bit arithmetic, so that a negative
// position or a length near 4 GiB never reaches outside the buffer.

bool MemoryStream::Open(BYTE *pBuffer, LONG nSize) {
  if (m_bOpen || pBuffer == nullptr || nSize < 0) return false;
  m_pBuffer = pBuffer;
  m_nSize = nSize;
  m_nPosition = 0;
  m_bOpen = 1;
  return true;
}

// With size 10 and position 8, a request for 5 bytes yields 2; at position 10 even a request for 0
// yields -1. Read therefore fails at the end, where FileStream succeeds with count 0.
LONG MemoryStream::Span(DWORD dwLen) const {
  if (!m_bOpen || m_nPosition < 0 || m_nPosition >= m_nSize) return -1;
  LONGLONG nLeft = (LONGLONG)m_nSize - m_nPosition;
  return (LONG)((LONGLONG)dwLen < nLeft ? (LONGLONG)dwLen : nLeft);
}

bool MemoryStream::Read(void *pBuffer, DWORD dwLen, LONG *pnCount) {
  LONG nCount = Span(dwLen);
  if (nCount < 0) return false;
  memcpy(pBuffer, m_pBuffer + m_nPosition, (size_t)nCount);
  m_nPosition += nCount;
  if (pnCount) *pnCount = nCount;
  return true;
}

// Data that doesn't fit is cut at the end of the buffer and the call still succeeds; only *pnCount
// shows it.
bool MemoryStream::Write(const void *pBuffer, DWORD dwLen, LONG *pnCount) {
  LONG nCount = Span(dwLen);
  if (nCount < 0) return false;
  // The source may overlap the target, because ReadAlloc hands out pointers into this same buffer;
  // memcpy would not allow that.
  memmove(m_pBuffer + m_nPosition, pBuffer, (size_t)nCount);
  m_nPosition += nCount;
  if (pnCount) *pnCount = nCount;
  return true;
}

// Gives a pointer into the caller's buffer, not a copy: it lives only as long as that buffer, and
// writing through it changes the stream.
BYTE *MemoryStream::ReadAlloc(DWORD n) {
  if (!m_bOpen || m_nPosition < 0 || (LONGLONG)m_nPosition + n > (LONGLONG)m_nSize) return nullptr;
  BYTE *pBlock = m_pBuffer + m_nPosition;
  m_nPosition += (LONG)n;
  return pBlock;
}

// The block was never allocated, so freeing it here would corrupt the heap.
void MemoryStream::FreeAlloc(BYTE *pBlock) {}

LONG MemoryStream::Seek(LONG nOffset, int nWhence) {
  if (!m_bOpen) return -1;
  // Any whence other than 0 or 1 counts from the end. A target past the end is accepted, and reads
  // and writes then fail until the position is moved back.
  LONGLONG nBase = nWhence == 0 ? 0 : nWhence == 1 ? m_nPosition : m_nSize;
  LONGLONG nPos = nBase + nOffset;
  // A position before the start or beyond what a position can hold is refused.
  if (nPos < 0 || nPos > 0x7FFFFFFF) return -1;
  m_nPosition = (LONG)nPos;
  return m_nPosition;
}

void MemoryStream::Close() {
  m_pBuffer = nullptr;
  m_bOpen = 0;
}

// ---------------------------------------------------------------------------------------------
// Bytes and numbers

void WriteByte(Stream *pStream, DWORD dwValue) {
  if (pStream == nullptr) return;
  BYTE b = (BYTE)dwValue;
  pStream->Write(&b, 1, nullptr);
}

// Returns 0 for a failed read as well as for a real zero byte; ReadExact tells the two apart.
BYTE ReadByte(Stream *pStream) {
  BYTE b = 0;
  if (pStream == nullptr) return 0;
  LONG nCount = 0;
  if (!pStream->Read(&b, 1, &nCount) || nCount != 1) return 0;
  return b;
}

void WriteU32(Stream *pStream, DWORD dwValue) {
  if (pStream == nullptr) return;
  // Lowest byte first whatever the machine's byte order: 0x12345678 is written as 78 56 34 12.
  BYTE b[4] = {(BYTE)dwValue, (BYTE)(dwValue >> 8), (BYTE)(dwValue >> 16), (BYTE)(dwValue >> 24)};
  pStream->Write(b, 4, nullptr);
}

DWORD ReadU32(Stream *pStream) {
  DWORD dwValue = 0;
  ReadU32Checked(pStream, &dwValue);
  return dwValue;
}

// Repeats short reads until dwLen bytes have arrived. On failure the bytes already read stay
// consumed, and the position isn't restored.
bool ReadExact(Stream *pStream, void *pBuffer, DWORD dwLen) {
  if (pStream == nullptr || (pBuffer == nullptr && dwLen != 0)) return false;
  BYTE *p = (BYTE *)pBuffer;
  DWORD dwDone = 0;
  while (dwDone < dwLen) {
    LONG nCount = 0;
    if (!pStream->Read(p + dwDone, dwLen - dwDone, &nCount) || nCount <= 0) return false;
    dwDone += (DWORD)nCount;
  }
  return true;
}

bool ReadU32Checked(Stream *pStream, DWORD *pdwValue) {
  BYTE b[4] = {0, 0, 0, 0};
  bool bOk = ReadExact(pStream, b, 4);
  // With a null pointer the four bytes are still consumed, which skips a number.
  if (pdwValue == nullptr) return bOk;
  *pdwValue = bOk ? (DWORD)b[0] | (DWORD)b[1] << 8 | (DWORD)b[2] << 16 | (DWORD)b[3] << 24 : 0;
  return bOk;
}

LONGLONG BytesLeft(Stream *pStream) {
  if (pStream == nullptr) return 0;
  LONGLONG nLeft = (LONGLONG)pStream->GetSize() - (LONGLONG)pStream->GetPosition();
  return nLeft < 0 ? 0 : nLeft;
}
