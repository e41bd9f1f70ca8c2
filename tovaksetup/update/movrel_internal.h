// What the transfer client's source files share: the failures that end an attempt early.
#ifndef TOVAKSETUP_UPDATE_MOVREL_INTERNAL_H
#define TOVAKSETUP_UPDATE_MOVREL_INTERNAL_H

#include <windows.h>

class Stream;

namespace movrel {

// Bytes the client moves at a time.
const int kBufferSize = 8192;

// A network failure on the way (a Winsock or WinInet code); the attempt ends with it.
struct NetError {
  DWORD dwCode;
};
// The destination could not be written, or the answer is longer than the size the caller
// expects: the attempt ends with that code, and repeating it would not help.
struct WriteError {
  DWORD dwCode;
};

// Writes a piece of the body to the destination; raises WriteError when it cannot.
void WriteBody(Stream *pDest, const void *pData, DWORD cbData);

// Milliseconds since a tick count (the tick count wraps after 49.7 days).
inline DWORD Since(DWORD dwStart) { return GetTickCount() - dwStart; }

// The most bytes a body may have: the expected size, else the limit of a download without one
// (-1: none).
inline LONG BodyLimit(LONG nSize, LONG nLimit) { return nSize >= 0 ? nSize : nLimit; }

// The slowest pace of an attempt: over every window of its time at least the floor's bytes per
// second on average.  Stalled() starts the next window once one has passed at that pace.
class PaceFloor {
public:
  PaceFloor(DWORD dwBytesPerSecond, DWORD dwWindowMs)
      : m_dwBytesPerSecond(dwBytesPerSecond), m_dwWindowMs(dwWindowMs), m_dwStart(GetTickCount()) {}
  void Add(ULONGLONG nBytes) { m_nBytes += nBytes; }
  bool Stalled() {
    if (m_dwWindowMs == 0 || m_dwBytesPerSecond == 0) return false;
    DWORD dwElapsed = Since(m_dwStart);
    if (dwElapsed < m_dwWindowMs) return false;
    if (m_nBytes * 1000 < (ULONGLONG)m_dwBytesPerSecond * dwElapsed) return true;
    m_dwStart = GetTickCount();
    m_nBytes = 0;
    return false;
  }

private:
  DWORD m_dwBytesPerSecond;
  DWORD m_dwWindowMs;
  DWORD m_dwStart;
  ULONGLONG m_nBytes = 0;
};

}  // namespace movrel

#endif
