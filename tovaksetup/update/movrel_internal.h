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

}  // namespace movrel

#endif
