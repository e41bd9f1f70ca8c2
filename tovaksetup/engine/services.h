// The product's services, its resident-protection drivers and the virtual device driver of its
// 16-bit support, installed, replaced and removed; and the check that a program the system runs
// with its own rights is exactly what the product's signed packages hold.
#ifndef TOVAKSETUP_ENGINE_SERVICES_H
#define TOVAKSETUP_ENGINE_SERVICES_H

#include <windows.h>

#include <string>

// Places the drivers that changed, writes their service keys, adds the virtual device driver
// and its DOS line, and gives the main service's account its logon right.  Returns 0, or
// RES_BAD_SIGNATURE when a driver (or the 64-bit copy helper) is not what its package holds;
// nothing is placed then.
DWORD InstallResidentDrivers();
// Removes the drivers, their keys, the virtual device driver and its DOS line.  Returns 0.
DWORD RemoveResidentDrivers();

// The row of the program-file table with the folder macro (with its backslash) and name, in
// any case; -1 when there is none.
int FindProgramFile(const char *pszFolder, const char *pszName);
// Reads the program file of the row from the path (or from the file that replaces it at the
// next restart) into *pstrBytes when its bytes are exactly those of the row (its MD5 digest).  Returns 0, RES_BAD_SIGNATURE for other bytes, or the
// Windows error of reading it.
DWORD ReadVerifiedProgramFile(int nFile, const char *pszPath, std::string *pstrBytes);

#endif
