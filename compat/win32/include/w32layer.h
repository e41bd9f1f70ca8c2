/* The layer's own interface for its tools and tests (not a Windows header): the simulated
   machine, its profile and the hooks that tests use to provoke failures. */
#ifndef W32LAYER_H
#define W32LAYER_H

#include <windows.h>

/* One machine's profile: what the simulated Windows reports about itself. */
typedef struct W32Profile {
  char szProfile[16];         /* named profile it was made from: "95", "98", "Me", "NT4", ... */
  char szProductName[64];     /* "Microsoft Windows XP" */
  char szEdition[32];         /* "Professional", "Standard Edition", "" */
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;        /* 950, 2600 ...; on 9x GetVersionEx adds the version in the high word */
  DWORD dwPlatformId;         /* 1 VER_PLATFORM_WIN32_WINDOWS, 2 VER_PLATFORM_WIN32_NT */
  char szCSDVersion[128];     /* "Service Pack 2", " A", "" */
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;          /* 1 workstation, 2 domain controller, 3 server; 0 on 9x */
  WORD wProcessorArchitecture;/* 0 x86, 9 x64 */
  char szComputerName[16];
  char szUserName[64];
  UINT nAnsiCodePage;
  UINT nOemCodePage;
  LANGID wUserLanguage;
  LANGID wSystemLanguage;
  int nScreenWidth;
  int nScreenHeight;
  char szTimeZone[64];        /* key name, "W. Europe Standard Time" */
  LONG lBias;                 /* minutes, UTC = local + bias */
  LONG lStandardBias;
  LONG lDaylightBias;
  char szStandardName[64];
  char szDaylightName[64];
  SYSTEMTIME stStandardDate;  /* change to standard time (wYear 0: month/week/day-of-week form) */
  SYSTEMTIME stDaylightDate;  /* change to daylight time; wMonth 0 when there is none */
  char szWindowsDir[MAX_PATH];/* "C:\WINDOWS" */
  char szSystemDir[MAX_PATH]; /* "C:\WINDOWS\system32" */
  char szProgramFilesDir[MAX_PATH];
  char szProfilesDir[MAX_PATH];  /* folder of the user profiles; "" on 9x without profiles */
  char szTempDir[MAX_PATH];
} W32Profile;

/* The named profiles, in order; returns FALSE past the last.  The profile is filled with the
   machine defaults (computer and user name, code page 1252, language 0x0409, ...). */
W32API_FN BOOL W32GetNamedProfile(UINT nIndex, W32Profile *pProfile);
/* Looks a named profile up without regard to case ("xp", "NT4", "server", "xp64"). */
W32API_FN BOOL W32FindNamedProfile(const char *pszName, W32Profile *pProfile);
/* Applies a time zone from the layer's table by key name; FALSE when it is unknown. */
W32API_FN BOOL W32SetProfileTimeZone(W32Profile *pProfile, const char *pszTimeZone);
/* The key name of the n-th time zone of the table, or NULL past the last. */
W32API_FN const char *W32TimeZoneName(UINT nIndex);

/* The OEM code page that goes with an ANSI code page and a system language. */
W32API_FN UINT W32DefaultOemCodePage(UINT nAnsiCodePage, LANGID wSystemLanguage);

/* Makes a machine in a host folder: the profile file, drive C: and its standard folders.
   Fails (FALSE, last error ERROR_ALREADY_EXISTS) when the folder already holds a machine. */
W32API_FN BOOL W32CreateMachine(const char *pszFolder, const W32Profile *pProfile);
/* Reads the profile of the machine in a host folder. */
W32API_FN BOOL W32ReadMachineProfile(const char *pszFolder, W32Profile *pProfile);

/* The machine folder this process uses (W32_MACHINE, or the default machine). */
W32API_FN const char *W32MachineFolder(void);
/* Reads W32_MACHINE again: a test that points it at a fresh folder calls this. */
W32API_FN void W32ReloadMachine(void);

/* The machine option HostDrive ("options.ini" in the machine folder, off unless set): with it,
   Z: is the host's root for the machine's programs and for the tools and tests of the machine,
   except for users who are no administrators on Windows NT and never into the machine folder
   itself.  Without it there is no drive Z: (ERROR_PATH_NOT_FOUND). */
W32API_FN BOOL W32SetHostDrive(BOOL bEnabled);
W32API_FN BOOL W32HostDriveEnabled(void);
/* Called by the program entry of the system's programs (w32main) before WinMain: the process is
   a program of the machine, for which every path is a Windows path, also when it was started
   on the host directly. */
W32API_FN void W32BeginProgram(void);

/* Test hook: writes to files on drive cDrive ('C', ...) fail as on a full disk. */
W32API_FN void W32SimulateDiskFull(char cDrive, BOOL bFull);

/* ---- Files ----
   Attributes, 8.3 short names and the fields of other areas are kept beside the files: in each
   folder of a drive of the machine, the file ".w32:meta" (no Windows path can name it). */
/* Test hook: drive cDrive reports qwFreeBytes free (to the caller and in all) from now on, for
   every process of the machine ("freespace" in the machine folder); (ULONGLONG)-1 goes back to
   the host's figures. */
W32API_FN BOOL W32SetDiskFreeSpace(char cDrive, ULONGLONG qwFreeBytes);

/* The version a program image declares in its version resource. */
typedef struct W32ImageVersion {
  DWORD dwFileVersionMS, dwFileVersionLS;        /* major << 16 | minor, release << 16 | build */
  DWORD dwProductVersionMS, dwProductVersionLS;
  BOOL bLibrary;                                 /* a library (VFT_DLL), else a program (VFT_APP) */
  const char *pszCompanyName;                    /* texts of the string table; NULL: none */
  const char *pszFileDescription;
  const char *pszProductName;
  const char *pszOriginalFilename;
} W32ImageVersion;
/* Makes the first 4 KiB of a buffer the headers of a 32-bit Windows image whose resources hold
   that version resource; the rest of the buffer is the image's one code section.  FALSE
   (ERROR_INSUFFICIENT_BUFFER) for a buffer of less than 4 KiB or texts too long to fit.
   GetFileVersionInfoA reads the version back from such a file. */
W32API_FN BOOL W32StampVersionImage(BYTE *pImage, DWORD cbImage, const W32ImageVersion *pVersion);
/* A program of the machine that is no Windows image (a program or library built for the layer)
   carries its version resource after its end: the resource, its length (32 bits) and the
   8 bytes "W32VERSN".  This writes that trailer into pOut (cbOut bytes) and returns its length,
   or the length it needs (0 for texts too long to fit).  GetFileVersionInfoA reads it back. */
W32API_FN DWORD W32MakeVersionTrailer(const W32ImageVersion *pVersion, BYTE *pOut, DWORD cbOut);

/* One rename or deletion waiting for the next restart. */
typedef struct W32PendingOperation {
  const char *pszSource;  /* the file to rename or delete, as recorded (without "\??\") */
  const char *pszTarget;  /* its new name; NULL for a deletion */
  BOOL bReplace;          /* an existing target is replaced ("!" on NT; always in WININIT.INI) */
  BOOL bWinInit;          /* a line of WININIT.INI's [rename] section, else PendingFileRenameOperations */
  DWORD dwResult;         /* W32SimulateRestart: ERROR_SUCCESS or why the operation failed */
} W32PendingOperation;
typedef void (*W32PendingProc)(const W32PendingOperation *pOperation, void *pContext);
/* The operations waiting on the current machine, as its Windows reads them at boot: on Windows
   NT PendingFileRenameOperations in its order, on Windows 9x the [rename] lines of WININIT.INI in
   the Windows folder from the top. */
W32API_FN BOOL W32EnumPendingOperations(W32PendingProc pfnOperation, void *pContext);
/* The simulated restart of the current machine: carries the operations out in that order
   (reporting each with its result), deletes PendingFileRenameOperations (NT) or renames
   WININIT.INI to WININIT.BAK (9x), and drops the volatile registry keys.  Only files of the
   machine's drives are touched: any other path fails with ERROR_PATH_NOT_FOUND.  FALSE when the
   list cannot be read or cleared; a failed operation is only reported. */
W32API_FN BOOL W32SimulateRestart(W32PendingProc pfnOperation, void *pContext);

/* ---- The registry ("registry.db" in the machine folder; hives loaded with RegLoadKey are files
   of their own).  pszFolder NULL means the current machine. ---- */
/* A handle to a predefined key (HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_USER,
   HKEY_CLASSES_ROOT, HKEY_CURRENT_CONFIG) of the machine in another folder, for tools and tests:
   every Reg* function works on it, with full access; close it with RegCloseKey.  Its
   HKEY_CURRENT_USER is the profile user's, once the machine's registry has been used. */
W32API_FN LONG W32RegConnectMachine(const char *pszFolder, HKEY hKey, PHKEY phkResult);
/* Writes the registry (pszKey NULL: HKEY_LOCAL_MACHINE and HKEY_USERS), or a key with
   everything below it ("HKEY_LOCAL_MACHINE\Software\X", also "HKLM\..."), as a .reg text in
   the "Windows Registry Editor Version 5.00" format to pszFile: UTF-16LE with a byte-order mark
   and CR LF, exactly as Windows writes it.  With W32_REG_TEXT_UTF8 it writes the same text in
   UTF-8 with LF line ends, to standard output when pszFile is NULL. */
#define W32_REG_TEXT_UTF8 0x1
W32API_FN BOOL W32RegExport(const char *pszFolder, const char *pszKey, const char *pszFile, DWORD dwFlags);
/* Reads a .reg text ("Windows Registry Editor Version 5.00" in UTF-16LE or UTF-8, or
   "REGEDIT4" in the ANSI code page) into the registry.  On a failure *pdwLine (when given) is
   the line at fault, 0 when the file could not be read. */
W32API_FN BOOL W32RegImport(const char *pszFolder, const char *pszFile, DWORD *pdwLine);

/* ---- Resources ----
   The .res data compiled from an image's resource scripts (cmake/Resources.cmake) registers
   itself from a constructor of that image.  pImageAddress is any address inside the image; the
   image's load base (dli_fbase), which is its HMODULE, keys its resources.  An image may
   register several .res blocks.  FALSE (ERROR_BAD_FORMAT) when the data is not a .res file. */
W32API_FN BOOL W32RegisterResources(const void *pResData, size_t cbResData, const void *pImageAddress);
/* Drops a block registered before (the image is being unloaded). */
W32API_FN void W32UnregisterResources(const void *pResData);

/* ---- Clock, environment and identifiers ----
   The machine's clock is the host's real time unless W32_CLOCK says otherwise:
   "fixed:<unix seconds>" stands still there (Sleep returns at once), "virtual:<unix seconds>"
   starts there and Sleep advances it without waiting.  The processes of a machine with the
   same W32_CLOCK share one clock (the file "clock" in the machine folder), so tick counts agree
   across processes; a fixed or virtual clock's tick count starts at 60 000 ms. */
#define W32_CLOCK_REAL 0
#define W32_CLOCK_FIXED 1
#define W32_CLOCK_VIRTUAL 2
/* Test hook: switches the machine's clock for this process and every process of the machine
   without a W32_CLOCK of its own; W32_CLOCK_REAL switches back to the host's time. */
W32API_FN void W32SetClock(UINT nMode, LONGLONG llUnixSeconds);
/* Test hook: moves a fixed or virtual clock forward (a real clock stays as it is). */
W32API_FN void W32AdvanceClock(ULONGLONG ullMilliseconds);

/* The environment of a simulated process is built from the profile (SystemRoot, windir, TEMP,
   USERPROFILE, PATH, ...) and the host's variables named W32ENV_<NAME> (W32ENV_FOO=bar gives
   FOO=bar); with W32_ENV_BLOCK=1 the W32ENV_ variables are the whole environment (a parent
   passes its block so).  Test hook: builds it again from the profile and the host. */
W32API_FN void W32ResetEnvironment(void);

/* UuidCreate draws from the host's random source; W32_UUID_SEED=<n> (or this hook with
   bSeeded) makes the identifiers of a process a fixed sequence for that seed. */
W32API_FN void W32SetUuidSeed(BOOL bSeeded, ULONGLONG ullSeed);
/* Test hook: UuidCreate returns this status (RPC_S_UUID_LOCAL_ONLY, RPC_S_UUID_NO_ADDRESS)
   with an identifier filled in as usual, until it is set back to RPC_S_OK. */
W32API_FN void W32SetUuidStatus(LONG lStatus);

/* ---- Network ----
   Time limits of the layer's network calls, in milliseconds: a blocking Winsock connect (and
   WinInet's default connect time-out), and the longest silence WinInet waits for by default
   (its receive time-out).  0 leaves a value to the environment variable W32_NET_TIMEOUTS
   ("<connect_ms>,<receive_ms>", for child processes), else to the defaults of 21 s and 60 s.
   Names resolve through the machine's hosts file first
   (C:\WINDOWS\system32\drivers\etc\hosts on Windows NT, C:\WINDOWS\hosts on Windows 9x). */
W32API_FN void W32SetNetTimeouts(DWORD dwConnectMs, DWORD dwReceiveMs);

/* ---- Processes, modules and accounts ----
   A process runs as the account W32_USER names ("SYSTEM" for the service account; unset: the
   profile's user) in the session W32_SESSION gives (unset: 0 for SYSTEM and on profiles without
   sessions, else 1), logged on as W32_LOGON says ("interactive", "network", "batch",
   "service"); CreateProcessA gives a child its parent's account, session and logon.
   W32_LOGON_SID=0 makes tokens without a logon-session group. */

/* The arguments as one Windows command line, quoted as the Windows C runtime reads it back.
   Returns the size the line needs with its terminator; writes what fits into pszOut. */
W32API_FN DWORD W32ArgvToCommandLine(int argc, const char *const *argv, char *pszOut, DWORD cchOut);
/* Adds a user account to the machine, or changes whether it is an administrator (the profile's
   user is one unless this says otherwise).  Kept in "accounts.ini" in the machine folder. */
W32API_FN BOOL W32SetUserAccount(const char *pszName, BOOL bAdministrator);
/* Test hook: this process acts as another account in a session from now on (pszUser NULL: as
   W32_USER, W32_SESSION and W32_LOGON say again); W32SetProcessLogon also names the logon type
   (LOGON32_LOGON_NETWORK: a network logon, whose token has the group NETWORK in place of
   INTERACTIVE). */
W32API_FN void W32SetProcessIdentity(const char *pszUser, DWORD dwSession);
W32API_FN void W32SetProcessLogon(const char *pszUser, DWORD dwSession, DWORD dwLogonType);
/* Logs a user of the machine on to a terminal session, which then exists (session 0 and, from
   Windows 2000 on, the console user's session 1 always do).  Kept in "sessions.ini" in the
   machine folder; FALSE with ERROR_ALREADY_EXISTS when another user is logged on there,
   ERROR_NO_SUCH_USER for an unknown user, ERROR_NOT_SUPPORTED where Windows has no sessions. */
W32API_FN BOOL W32LogonSession(const char *pszUser, DWORD dwSession);
/* Makes a system DLL (pszExport NULL) or one export of it present or absent on the machine,
   beyond what its Windows version has ("exports.ini" in the machine folder). */
W32API_FN BOOL W32SetModuleExport(const char *pszDll, const char *pszExport, BOOL bPresent);

/* ---- Services and the restart ----
   The service control manager keeps its entries in HKLM\SYSTEM\CurrentControlSet\Services and
   the services' states in "services/" of the machine folder; service processes run for real. */
/* Ends the machine's services as a shutdown does: those that accept it get the shutdown
   control and a while to stop, then every service process is ended; entries marked for deletion
   go.  (The machine tool's restart does this first.) */
W32API_FN void W32ShutdownServices(void);
/* Starts the drivers and services that start with the system (boot, system and automatic
   start), as the system's start does; each that fails is reported.  Returns how many failed. */
typedef void (*W32ServiceFailureProc)(const char *pszService, DWORD dwError, void *pContext);
W32API_FN DWORD W32StartBootServices(W32ServiceFailureProc pfnFailure, void *pContext);

/* The request of a program to shut the machine down or restart it (ExitWindowsEx,
   InitiateSystemShutdownA), kept in "shutdown.ini" until the machine tool's restart. */
typedef struct W32ShutdownRequest {
  char szCaller[32];     /* "ExitWindowsEx" or "InitiateSystemShutdownA" */
  DWORD dwFlags;         /* ExitWindowsEx's flags */
  BOOL bReboot;          /* a restart (else a shutdown or, with ExitWindowsEx, a logoff) */
  BOOL bForce;
  DWORD dwTimeout;       /* seconds of the shutdown notice */
  DWORD dwProcessId;
  char szUser[64];       /* the account that asked */
  char szMessage[512];   /* the notice's message */
} W32ShutdownRequest;
W32API_FN BOOL W32GetShutdownRequest(W32ShutdownRequest *pRequest);
W32API_FN BOOL W32ClearShutdownRequest(void);
/* What Windows starts when it has started and a user logs on: on Windows 9x the programs of
   "RunServicesOnce" and "RunServices" (HKEY_LOCAL_MACHINE), then for the logon the programs of
   "RunOnce" of HKEY_LOCAL_MACHINE and of HKEY_CURRENT_USER, each value taken off its list before
   its program runs and waited for.  Each program is reported with its exit code (STILL_ACTIVE for
   one not waited for) or the error of its start.  Returns how many could not be started. */
typedef void (*W32StartupProc)(const char *pszList, const char *pszName, const char *pszCommand, DWORD dwError,
                               DWORD dwExitCode, void *pContext);
W32API_FN DWORD W32RunStartupPrograms(W32StartupProc pfnReport, void *pContext);

#endif
