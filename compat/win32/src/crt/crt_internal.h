// Shared by the C runtime's low-level and stdio functions of the layer.
#ifndef W32_SRC_CRT_INTERNAL_H
#define W32_SRC_CRT_INTERNAL_H

#include <windows.h>

namespace w32 {

// Opens like _sopen (flags _O_*, share _SH_*, pmode _S_*) and records the descriptor's mode;
// *pbText tells whether it is in text mode, *pcDrive on which drive it lies (0 on a host path).
DWORD OpenCrt(const char *pszPath, int nOflag, int nShflag, int nPmode, int *pFd, bool *pbText, char *pcDrive);
// Writes in text mode (LF as CR LF); returns how many of the caller's bytes went out, with errno
// set when that is fewer than nCount.
size_t WriteText(int fd, const char *pIn, size_t nCount);
// Forgets what was recorded about a descriptor that is being closed elsewhere.
void ForgetDescriptor(int fd);

}  // namespace w32

#endif
