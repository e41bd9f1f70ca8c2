// Share modes that hold across the processes of a machine.
//
// Every open registers itself with open-file-description locks in one file of the machine
// folder, "locks": each file has eight bytes there, at a place given by its device and inode.
// An open takes a shared lock on "access read/write/delete" for what it does and on "denies
// read/write/delete" for what it does not share; a new open conflicts when it wants an access
// that someone denies, or denies an access that someone holds.  The eighth byte serialises the
// check and the registration.  The kernel drops the locks when the token is closed, also when a
// process dies, so no registration outlives its opener.
#include "share.h"
#include "paths.h"

#include <fcntl.h>
#include <unistd.h>

namespace w32 {

namespace {

constexpr int kMutexByte = 6;

off_t BaseOffset(const struct stat &st) {
  uint64_t h = 1469598103934665603ull;
  for (uint64_t v : {uint64_t(st.st_dev), uint64_t(st.st_ino)}) {
    for (int i = 0; i < 8; ++i) {
      h ^= (v >> (8 * i)) & 0xFF;
      h *= 1099511628211ull;
    }
  }
  return off_t((h & ((uint64_t(1) << 56) - 1)) * 8);
}

bool Lock(int fd, short nType, off_t nOffset, bool bWait) {
  struct flock fl = {};
  fl.l_type = nType;
  fl.l_whence = SEEK_SET;
  fl.l_start = nOffset;
  fl.l_len = 1;
  int nResult;
  do nResult = fcntl(fd, bWait ? F_OFD_SETLKW : F_OFD_SETLK, &fl);
  while (nResult != 0 && errno == EINTR);
  return nResult == 0;
}

// Does another registration hold this byte?
bool Held(int fd, off_t nOffset) {
  struct flock fl = {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = nOffset;
  fl.l_len = 1;
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

int OpenLockFile() {
  std::string strPath = MachineRoot() + "/locks";
  return open(strPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
}

bool Conflicts(int fd, off_t nBase, DWORD dwAccess, DWORD dwShare) {
  for (int i = 0; i < 3; ++i) {
    DWORD dwBit = DWORD(1) << i;
    if ((dwAccess & dwBit) && Held(fd, nBase + 3 + i)) return true;  // someone denies it
    if (!(dwShare & dwBit) && Held(fd, nBase + i)) return true;      // someone does it
  }
  return false;
}

}  // namespace

DWORD AcquireShare(const struct stat &st, DWORD dwAccess, DWORD dwShare, int *pToken) {
  *pToken = -1;
  int fd = OpenLockFile();
  if (fd < 0) return ERROR_SUCCESS;  // no bookkeeping possible: do not refuse the open
  off_t nBase = BaseOffset(st);
  Lock(fd, F_WRLCK, nBase + kMutexByte, true);
  if (Conflicts(fd, nBase, dwAccess, dwShare)) {
    close(fd);
    return ERROR_SHARING_VIOLATION;
  }
  for (int i = 0; i < 3; ++i) {
    DWORD dwBit = DWORD(1) << i;
    if (dwAccess & dwBit) Lock(fd, F_RDLCK, nBase + i, false);
    if (!(dwShare & dwBit)) Lock(fd, F_RDLCK, nBase + 3 + i, false);
  }
  Lock(fd, F_UNLCK, nBase + kMutexByte, false);
  *pToken = fd;
  return ERROR_SUCCESS;
}

void ReleaseShare(int nToken) {
  if (nToken >= 0) close(nToken);
}

DWORD CheckShare(const struct stat &st, DWORD dwAccess, DWORD dwShare) {
  int fd = OpenLockFile();
  if (fd < 0) return ERROR_SUCCESS;
  off_t nBase = BaseOffset(st);
  Lock(fd, F_WRLCK, nBase + kMutexByte, true);
  bool bConflict = Conflicts(fd, nBase, dwAccess, dwShare);
  close(fd);
  return bConflict ? ERROR_SHARING_VIOLATION : ERROR_SUCCESS;
}

bool IsOpenAnywhere(const struct stat &st) {
  int fd = OpenLockFile();
  if (fd < 0) return false;
  off_t nBase = BaseOffset(st);
  Lock(fd, F_WRLCK, nBase + kMutexByte, true);
  bool bOpen = false;
  // Every registered open holds at least one of its access or deny bytes.
  for (int i = 0; i < 6 && !bOpen; ++i) bOpen = Held(fd, nBase + i);
  close(fd);
  return bOpen;
}

}  // namespace w32
