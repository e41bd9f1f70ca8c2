// The data every process that loads the provider shares, and the names of kernel objects.
//
// The resident module's exports write the hook, the kinds' flags and the three places; the
// client processes only read them.  They live in a named mapping that only the account of the
// resident module may write, so that no other user can point the clients at another checker or
// product folder; before anything is loaded or run from them, the places are also checked
// against the product's registry key (TrustedPlaces).
#ifndef IMGUARD_SHARED_H
#define IMGUARD_SHARED_H

#include <windows.h>

#include <stddef.h>

#pragma pack(push, 1)
struct SharedProviderData {
  DWORD dwHook;                 // hook handle, 0 when not hooked
  BYTE bActive[2];              // kind 1 (messengers), kind 2 (file sharing) started
  BYTE bPaused[2];              // ... and paused since
  char szCheckerPath[264];      // NUL-terminated
  char szProductFolder[264];    // NUL-terminated, ends with a backslash
  char szLogPath[261];          // the log folder followed by "imguard.txt"
  BYTE bBearShareWatchedUnused; // a named object marks the watched BearShare process instead
};
#pragma pack(pop)
static_assert(sizeof(SharedProviderData) == 798, "the layout of the shared data");
static_assert(offsetof(SharedProviderData, szCheckerPath) == 8, "the layout of the shared data");
static_assert(offsetof(SharedProviderData, szProductFolder) == 272, "the layout of the shared data");
static_assert(offsetof(SharedProviderData, szLogPath) == 536, "the layout of the shared data");

// Kernel object names take "Global\" when the Windows major version is above 4.
bool UseGlobalNames();
// "Global\" (or nothing) followed by the name, in a buffer of MAX_PATH.
void ObjectName(const char *pszName, char *pszOut);

// The shared data for reading, or null when the resident module has not published it.
const SharedProviderData *SharedData();
// The shared data for the resident module's exports: made (with its security) at the first
// call; null with the error in *pdwError when this process may not write it.
SharedProviderData *WritableSharedData(DWORD *pdwError);
// Unmaps and closes what this process holds (its last detach).
void ReleaseSharedData();

// Is the kind (1 or 2) started and not paused?
bool KindEnabled(int nKind);
// The log file's path, or an empty text.
void LogPath(char *pszOut, size_t cchOut);

// The places as the clients use them.
struct Places {
  char szCheckerPath[264];
  char szProductFolder[264];
};
// Copies the places and checks them against the product's registry key: the product folder is
// the program folder of an installed product and the checker lies inside it.  False (logged
// once per process) when they do not match.
bool TrustedPlaces(Places *pOut);

#endif
