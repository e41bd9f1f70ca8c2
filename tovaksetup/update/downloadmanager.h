// The one downloader of the setup program: it owns the transfer client and the server list,
// turns paths on the server into addresses on the current server, retries a failing file on the
// same server and then on the others, and offers the checked forms of a download.
//
// A download never reports success without its file: with no server current it fails with the
// server list's selection error, and a user's cancel ends it at once, without further attempts
// and without marking servers unusable.
#ifndef TOVAKSETUP_UPDATE_DOWNLOADMANAGER_H
#define TOVAKSETUP_UPDATE_DOWNLOADMANAGER_H

#include <windows.h>

#include "movrel.h"
#include "serverlist.h"

class DownloadManager {
public:
  explicit DownloadManager(PrgCallbackFn pfnCallback);
  DownloadManager(const DownloadManager &) = delete;
  DownloadManager &operator=(const DownloadManager &) = delete;

  // Fetches the current server's url, "/" and the path to the destination: 4 attempts on the
  // server current at the call (pauses of 1, 2 and 2 seconds), then one on each further server
  // (after a pause of 2 seconds).  A failed file is never left at the destination.
  DWORD GetFile(const char *pszDestination, const char *pszPath, LONG nSize);
  // GetFile, then the file must have the size and a valid signature of the mode (else
  // 0x20000011 and the file is removed).
  DWORD GetFileChecked(const char *pszDestination, const char *pszPath, LONG nSize, int nMode);
  // Fetches only when the server's copy has another time than the destination (by its ".stamp"
  // companion over HTTP, by the file's own time on a local source); the fetched file must pass
  // the signature check of the mode before it replaces the destination, which then gets the
  // server's time.
  DWORD GetFileIfChanged(const char *pszDestination, const char *pszPath, int nMode, const char *pszPrefix);
  // Fetches only when the destination does not already have the size and the expected trailer
  // (size 0: GetFileIfChanged; mode 0: the size alone decides).
  DWORD GetFileSized(const char *pszDestination, const char *pszPath, LONG nSize, const BYTE *pExpected, int nMode);

  void SleepSeconds(int nSeconds);

  int m_nTries = 3;               // extra attempts on the first server of a file
  int m_nPause = 1;               // base pause between attempts, in seconds
  Movrel m_Client;
  ServerList m_Servers;

private:
  // The checked file "onefile" of the run folder copied over the destination.
  DWORD CopyChecked(const std::string &strChecked, const char *pszDestination);
};

// The program's one download manager (defined with the program's other global objects).
extern DownloadManager g_DownloadManager;

#endif
