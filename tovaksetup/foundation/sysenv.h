// System helpers that the setup context and the start of a run need: reading registry values,
// testing for files, the account of the process, its privileges and the start-up environment.
#ifndef TOVAKSETUP_FOUNDATION_SYSENV_H
#define TOVAKSETUP_FOUNDATION_SYSENV_H

#include <windows.h>

// Reads a value of at most 4 bytes, whatever its type, into *pdwValue (written only on
// success).  Returns a Windows error code; with bLog the outcome is logged.
DWORD regGetDword(HKEY hRoot, const char *pszKey, const char *pszValue, DWORD *pdwValue, bool bLog);
// Reads a value's bytes into a buffer cleared first; a value longer than the buffer fails with
// ERROR_MORE_DATA.  The text is terminated only when it is shorter than the buffer.
DWORD regGetString(HKEY hRoot, const char *pszKey, const char *pszValue, char *pszBuffer, DWORD nSize, bool bLog);

// True when the path's attributes can be read, or reading them is refused (access denied).
bool filExists(const char *pszPath);

// The account of the running process: the user name, and on Windows NT the token user's
// account name and domain (the domain is left as it was when the token cannot be read).
// False only when the user name cannot be read.
bool sysGetUserAndDomain(char *pszUser, DWORD nUserSize, char *pszDomain, DWORD nDomainSize);
// Enables a privilege in the process token; returns a Windows error code.
DWORD secEnablePrivilege(const char *pszPrivilege);

// Records the start-up environment in the log, enables the restore and backup privileges and
// initialises COM for the main thread.  Returns 0.
DWORD sysLogEnvironment();
// Releases COM for the main thread.  Returns 0.
DWORD sysUninitCom();

#endif
