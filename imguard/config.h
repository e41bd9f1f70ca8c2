// What a client process binds: the product's scanner and resource libraries, and the
// configuration that the resident module publishes with its mutex.
#ifndef IMGUARD_CONFIG_H
#define IMGUARD_CONFIG_H

#include <windows.h>

#include <stddef.h>

// The switch layout of the resident module's mapping "qtx.mesxp2p.conf_data" as read here; a
// switch is on when it is not zero.
#pragma pack(push, 1)
struct ProviderConfig {
  LONG nMsn;            // MSN Messenger 4 and 5
  LONG nYahoo;
  LONG nIcq;
  LONG nNotRead12;
  LONG nAim;
  LONG nTrillian;
  char szTalkIni[280];  // Trillian's "talk.ini", NUL-terminated
  LONG nKazaa;          // the file-sharing switches start here, 304 bytes in
  LONG nKazaaLite;
  LONG nDirectConnect;
  LONG nDcpp;
  LONG nNotRead320;
  LONG nBearShare;
  LONG nNotRead328[2];
  LONG nIMesh;
};
#pragma pack(pop)
static_assert(offsetof(ProviderConfig, szTalkIni) == 24, "the layout of the configuration");
static_assert(offsetof(ProviderConfig, nKazaa) == 304, "the layout of the configuration");
static_assert(offsetof(ProviderConfig, nBearShare) == 324, "the layout of the configuration");
static_assert(offsetof(ProviderConfig, nIMesh) == 336, "the layout of the configuration");

// A function of a library by name, as the caller's type (null when it is missing).
template <class Proc>
Proc LibraryFunction(HMODULE hModule, const char *pszName) {
  return reinterpret_cast<Proc>(reinterpret_cast<void *>(GetProcAddress(hModule, pszName)));
}

// The scanner's and the resource library's functions (the product's own convention).
typedef HANDLE(WINAPI *KvResGetHProviderProc)(void);
typedef int(WINAPI *EkdmCheckFileDlgProc)(HANDLE hProvider, const char *pszPath, const char *pszPath2, void *pWork);

// Binds the scanner ("Ekdm4h.dll"), the resource library of the kind ("HqResMes.dll" for 1,
// "HqResP2P.dll" for 2) from the product folder, and the configuration with its mutex.  0 when
// the configuration and the mutex were opened, else the last error; the libraries stay bound
// either way.
DWORD CreateConfigStructure(int nKind, const char *pszProductFolder);
// Frees and forgets all of it.
DWORD ReleaseConfigStructure();

// The configuration mutex, waited for without limit (an abandoned one counts as taken); 6 when
// it is not open.
DWORD LockConfig();
DWORD UnlockConfig();

// The configuration as mapped here, or null (then every switch counts as off).
const ProviderConfig *Config();
// Trillian's "talk.ini" from the configuration; empty when it is not terminated in its field.
void TalkIniPath(char *pszOut, size_t cchOut);

// The scanner's entry and the provider handle, or false when either is not bound.
bool ScannerBound(EkdmCheckFileDlgProc *ppfnCheck, KvResGetHProviderProc *ppfnProvider);

#endif
