// Open-file-description locks on single bytes of a file: how the processes of a machine mark
// what they hold (a lock goes when its descriptor is closed or its process dies).
#ifndef W32_SRC_BYTELOCKS_H
#define W32_SRC_BYTELOCKS_H

#include <sys/types.h>

namespace w32 {

// Takes a lock (F_RDLCK or F_WRLCK) on the byte at nByte; bWait waits for it.  False when it is
// held elsewhere (without bWait) or the call fails.
bool LockByte(int fd, off_t nByte, short nType, bool bWait);
// Does another open file description hold a lock on the byte?
bool ByteHeldElsewhere(int fd, off_t nByte);

}  // namespace w32

#endif
