// Share modes that hold across the processes of a machine.
#ifndef W32_SRC_SHARE_H
#define W32_SRC_SHARE_H

#include <windows.h>
#include <sys/stat.h>

namespace w32 {

// What an open of a file does (ShareAccess bits) and what it lets others do (the FILE_SHARE_*
// bits, which have the same values).
constexpr DWORD kShareRead = 1, kShareWrite = 2, kShareDelete = 4;

// Registers an open of the file st names with its access and share mode.  Returns
// ERROR_SUCCESS and a token (a descriptor) that holds the registration until ReleaseShare, or
// ERROR_SHARING_VIOLATION when an open of another handle forbids it.
DWORD AcquireShare(const struct stat &st, DWORD dwAccess, DWORD dwShare, int *pToken);
void ReleaseShare(int nToken);
// Would an open with this access and share mode conflict with the opens now registered?
DWORD CheckShare(const struct stat &st, DWORD dwAccess, DWORD dwShare = kShareRead | kShareWrite | kShareDelete);
// Is the file open anywhere on the machine (through any handle that takes part in share checks)?
bool IsOpenAnywhere(const struct stat &st);

}  // namespace w32

#endif
