// The exports of the messenger and file-sharing provider imguard.dll, as the product's resident
// module calls them.  They take the caller-cleans convention and undecorated names (outside
// modules bind them by name) and return Windows error codes.
#ifndef IMGUARD_IMGUARD_H
#define IMGUARD_IMGUARD_H

#include <windows.h>

// The provider kinds the resident module switches.
enum ProviderKind { kKindMessengers = 1, kKindFileSharing = 2 };

extern "C" {
// Activates a kind; the first active kind installs the hook with the three places.
DWORD __cdecl StartProvider(int nKind, const char *pszProductFolder, const char *pszCheckerPath,
                            const char *pszLogFolder);
DWORD __cdecl HookProvider(const char *pszProductFolder, const char *pszCheckerPath, const char *pszLogFolder);
DWORD __cdecl UnhookProvider(void);
DWORD __cdecl PauseProvider(int nKind);
DWORD __cdecl ResumeProvider(int nKind);
DWORD __cdecl TerminateProvider(int nKind);
}

typedef DWORD(__cdecl *StartProviderProc)(int, const char *, const char *, const char *);
typedef DWORD(__cdecl *HookProviderProc)(const char *, const char *, const char *);
typedef DWORD(__cdecl *KindProc)(int);
typedef DWORD(__cdecl *UnhookProviderProc)(void);

#endif
