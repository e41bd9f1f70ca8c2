// The system helpers of the shell, COM, processes and services that the product's steps call,
// as the system helpers will declare them.  Until those helpers are part of the program, their
// stand-ins in steps_pending.cpp fail with ERROR_CALL_NOT_IMPLEMENTED (false for the tests),
// log which helper is missing and do nothing.
#ifndef TOVAKSETUP_ENGINE_PENDING_HELPERS_H
#define TOVAKSETUP_ENGINE_PENDING_HELPERS_H

#include <windows.h>

#include <string>

// Processes.
std::string QuoteProgramPath(const char *pszCommandLine);
bool sysExecute(const char *pszCommandLine, bool bWait);
DWORD sysDeleteOutlookCache();

// Shell folders, links and groups.
DWORD shlGetProgramsFolder(char *pszFolder, bool bAllUsers, bool bPrograms);
DWORD shlCreateDesktopLink(const char *pszTargetFolder, const char *pszTargetFile, const char *pszArguments,
                           const char *pszWorkingFolder, const char *pszLinkName, const char *pszIcon, bool bAllUsers);
DWORD shlCreateProgramsLink(const char *pszGroup, const char *pszTargetFolder, const char *pszTargetFile,
                            const char *pszArguments, const char *pszWorkingFolder, const char *pszLinkName,
                            const char *pszIcon, bool bAllUsers, bool bPrograms);
bool shlDeleteDesktopLink(const char *pszLinkName, bool bAllUsers);
bool shlDeleteProgramsLink(const char *pszGroup, const char *pszLinkName, bool bAllUsers, bool bPrograms);
DWORD shlDeleteProgramGroup(const char *pszGroup, bool bAllUsers, bool bPrograms);
DWORD shlWriteUrlFile(const char *pszPath, const char *pszBaseAddress, const char *pszAddress);

// COM self-registration and the shared-file counts.
DWORD comRegisterLibrary(const char *pszLibrary, bool bDefer, const char *pszRunOnceValue);
DWORD comUnregisterLibrary(const char *pszLibrary);
DWORD regSharedDllAddRef(const char *pszPath);
DWORD regSharedDllRelease(const char *pszPath);

// The DOS configuration of Windows NT.
DWORD filAddDeviceLine(const char *pszConfigFile, const char *pszDriverFolder, const char *pszDriverName);

// The progress window: its Cancel button enabled or not (returns whether it was), the window
// shown or hidden.
bool prgEnableCancel(bool bEnable);
void prgShowWindow(bool bShow);

// Services.
bool svcIsInstalled(const char *pszName);
bool svcIsRunning(const char *pszName);
DWORD svcStart(const char *pszName);
DWORD svcStop(const char *pszName);
DWORD svcInstall(const char *pszName, const char *pszDisplayName, const char *pszCommandLine,
                 const char *pszDependencies, const char *pszAccount, const char *pszPassword);
DWORD svcInstallAsSystem(const char *pszName, const char *pszDisplayName, const char *pszCommandLine,
                         const char *pszDependencies);
DWORD svcUninstall(const char *pszName);

#endif
