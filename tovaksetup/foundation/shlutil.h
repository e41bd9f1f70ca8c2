// Self-registration of libraries and the shared-file counts of the system.
#ifndef TOVAKSETUP_FOUNDATION_SHLUTIL_H
#define TOVAKSETUP_FOUNDATION_SHLUTIL_H

#include <windows.h>

// Registers the library through its "DllRegisterServer" now (a library that cannot be loaded or
// has no such export is passed over); or, deferred, writes the run-once value pszValueName
// (HKEY_LOCAL_MACHINE, unless it exists) that runs "%ROPATH%\qtxRegSvr.exe" with the library's
// path in double quotes at the next logon.  Returns 0.
DWORD comRegisterLibrary(const char *pszLibrary, bool bDefer, const char *pszValueName);
// The same through "DllUnregisterServer" (never deferred).  Returns 0.
DWORD comUnregisterLibrary(const char *pszLibrary);
// One more user of a shared file (its "SharedDLLs" count, 0 when absent, plus one).  Returns 0
// or the Windows error of the write.
DWORD regSharedDllAddRef(const char *pszFile);
// One user less: a count of 1 removes the value, a missing or zero count changes nothing.
// Returns a Windows error code.
DWORD regSharedDllRelease(const char *pszFile);

#endif
