// Locks on single bytes of a machine's files.
#include "bytelocks.h"

#include <errno.h>
#include <fcntl.h>

namespace w32 {

namespace {

struct flock ByteRange(off_t nByte, short nType) {
  // The zeroing matters: the F_OFD_ commands fail with EINVAL unless l_pid is 0.
  struct flock fl {};
  fl.l_type = nType;
  fl.l_whence = SEEK_SET;
  fl.l_start = nByte;
  fl.l_len = 1;
  return fl;
}

}  // namespace

bool LockByte(int fd, off_t nByte, short nType, bool bWait) {
  struct flock fl = ByteRange(nByte, nType);
  int r;
  // A signal can interrupt the wait; without the retry the caller would see that as a failed lock.
  do r = fcntl(fd, bWait ? F_OFD_SETLKW : F_OFD_SETLK, &fl);
  while (r != 0 && errno == EINTR);
  return r == 0;
}

bool ByteHeldElsewhere(int fd, off_t nByte) {
  // Probing with a write lock makes read locks conflict too; a failed query counts as not held.
  struct flock fl = ByteRange(nByte, F_WRLCK);
  return fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

}  // namespace w32
