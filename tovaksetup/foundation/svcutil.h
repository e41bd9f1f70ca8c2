// The process, restart and service helpers: starting command lines, asking Windows to restart,
// and the Windows services of the product (on Windows 9x a value of "RunServices" stands in for
// a service), and the Outlook extension cache.
//
// They keep no state and log through the helper surroundings (helperenv.h) under the category
// "system", so that the setup-interface library can use them too.
#ifndef TOVAKSETUP_FOUNDATION_SVCUTIL_H
#define TOVAKSETUP_FOUNDATION_SVCUTIL_H

#include <windows.h>

#include <string>

#define REG_RUNSERVICES_KEY "Software\\Microsoft\\Windows\\CurrentVersion\\RunServices"

// A command line whose program path holds blanks with that path in double quotes, so that
// Windows never runs "C:\Program.exe" in its place (a line that starts with a quote, or whose
// program is not named with ".exe", stays as it is).
std::string QuoteProgramPath(const char *pszCommandLine);

// Starts the command line (handles inherited) and, with bWait, waits until its primary thread
// has ended.  False when it could not be started (logged with the Windows error).
bool sysExecute(const char *pszCommandLine, bool bWait);
// Asks Windows to restart after a notice of nTimeout seconds with the message (Windows NT; on
// Windows 9x at once).  Does not wait.
void sysRestartWindowsWith(const char *pszMessage, DWORD nTimeout);
// The setup program's form (sysenv.cpp): the message is string 2818 of the UI language, the
// notice the context's restart time-out.
void sysRestartWindows();

bool svcIsInstalled(const char *pszService);
// Windows NT only (false on 9x).
bool svcIsRunning(const char *pszService);
// Starts the service and waits while it reports progress.  0 when it runs, else the Windows
// error (ERROR_SERVICE_REQUEST_TIMEOUT for one still starting, the service's exit code or
// ERROR_SERVICE_NOT_ACTIVE for one that stopped).  0 on Windows 9x.
DWORD svcStart(const char *pszService);
// Stops the service and waits while it reports its stop, as long as it makes progress.  0 when
// it stopped, ERROR_SERVICE_REQUEST_TIMEOUT when it stopped making progress.  0 on Windows 9x.
DWORD svcStop(const char *pszService);
// The poll interval of svcStart for a wait hint: a tenth of it, at least 1 and at most 10 s.
DWORD svcPollInterval(DWORD dwWaitHint);
// Installs the service (automatic start, own process; LocalSystem and interactive without an
// account, else the account, made local when it has no domain, gets the service logon right).
// The dependencies are names separated by ";" (at most 259 characters).  A service that exists
// already stays as it is; one that is marked for deletion is waited for a few seconds and
// otherwise reported with ERROR_SERVICE_MARKED_FOR_DELETE.  Returns a Windows error code.
DWORD svcInstall(const char *pszService, const char *pszDisplayName, const char *pszCommandLine,
                 const char *pszDependencies, const char *pszAccount, const char *pszPassword);
DWORD svcInstallAsSystem(const char *pszService, const char *pszDisplayName, const char *pszCommandLine,
                         const char *pszDependencies);
// Deletes the service (0 also when there is none; a running one goes when it stops).
DWORD svcUninstall(const char *pszService);

// Deletes Outlook's cache of client extensions ("EXTEND.DAT"), which Outlook builds anew.  Returns 0.
DWORD sysDeleteOutlookCache();

#endif
