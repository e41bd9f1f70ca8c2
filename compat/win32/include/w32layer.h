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

/* Test hook: writes to files on drive cDrive ('C', ...) fail as on a full disk. */
W32API_FN void W32SimulateDiskFull(char cDrive, BOOL bFull);

#endif
