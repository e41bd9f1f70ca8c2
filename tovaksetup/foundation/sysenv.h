// The start-up environment of a run: the account of the process, the log of the system it runs
// on, the privileges and COM of the run, and the setup program's surroundings of the system
// helpers (its log, its system test and the access of the folders it creates).
#ifndef TOVAKSETUP_FOUNDATION_SYSENV_H
#define TOVAKSETUP_FOUNDATION_SYSENV_H

#include <windows.h>

// The account of the running process: the user name, and on Windows NT the token user's
// account name and domain (the domain is left as it was when the token cannot be read).
// False only when the user name cannot be read.
bool sysGetUserAndDomain(char *pszUser, DWORD nUserSize, char *pszDomain, DWORD nDomainSize);

// Records the start-up environment in the log, enables the restore and backup privileges and
// initialises COM for the main thread.  Returns 0.
DWORD sysLogEnvironment();
// Releases COM for the main thread.  Returns 0.
DWORD sysUninitCom();

// Plugs the setup program's log, context and folder access into the system helpers (done when
// the program starts).
void sysUseSetupHelpers();

#endif
