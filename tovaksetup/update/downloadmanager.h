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

// The most bytes a download without a listed size may bring, by what it fetches: far above any
// real file of the kind, so that an endless answer ends with 0x20000011 instead of filling the disk.
const LONG UNSIZED_LIMIT_STAMP = 1 << 20;  // ".stamp" companions
const LONG UNSIZED_LIMIT_LIST = 1 << 20;   // the server lists and the additional-files list
const LONG UNSIZED_LIMIT_INFO = 64 << 20;  // the product information file, part files, additional files

// A size read from a downloaded list as the size of a download: false for one that a download
// cannot express (above 0x7FFFFFFF), which the caller refuses as a wrong size (0x20000011).
bool ToTransferSize(DWORD dwSize, LONG *pnSize);

class DownloadManager {
public:
  explicit DownloadManager(PrgCallbackFn pfnCallback);
  DownloadManager(const DownloadManager &) = delete;
  DownloadManager &operator=(const DownloadManager &) = delete;

  // Fetches the current server's url, "/" and the path to the destination: 4 attempts on the
  // server current at the call (pauses of 1, 2 and 2 seconds), then one on each further server
  // (after a pause of 2 seconds).  nLimit bounds a download without a size (-1: none).  A failed
  // download leaves the destination as it was: never a failed file, and never without the file
  // that was there.
  DWORD GetFile(const char *pszDestination, const char *pszPath, LONG nSize, LONG nLimit = -1);
  // GetFile into "onefile" of the run folder; the file must have the size and a valid signature
  // of the mode (else 0x20000011) before it replaces the destination.
  DWORD GetFileChecked(const char *pszDestination, const char *pszPath, LONG nSize, int nMode);
  // Fetches only when the server's copy has another time than the destination (by its ".stamp"
  // companion over HTTP, by the file's own time on a local source), at most nLimit bytes (one of
  // the UNSIZED_LIMIT_ values); the fetched file must pass the signature check of the mode
  // before it replaces the destination, which then gets the server's time.
  DWORD GetFileIfChanged(const char *pszDestination, const char *pszPath, int nMode, const char *pszPrefix,
                         LONG nLimit);
  // Fetches only when the destination does not already have the size and the expected trailer
  // (size 0: GetFileIfChanged; mode 0: the size alone decides).
  DWORD GetFileSized(const char *pszDestination, const char *pszPath, LONG nSize, const BYTE *pExpected, int nMode);

  void SleepSeconds(int nSeconds);

  int m_nTries = 3;               // extra attempts on the first server of a file
  int m_nPause = 1;               // base pause between attempts, in seconds
  Movrel m_Client;
  ServerList m_Servers;

private:
  // Fetches into the checked file "onefile" of the run folder, which must have the size and a
  // signature of the mode (with the expected trailer bytes, when given); else it is removed.
  DWORD FetchChecked(const std::string &strChecked, const char *pszPath, LONG nSize, const BYTE *pExpected,
                     int nMode);
  // The checked file copied over the destination.
  DWORD CopyChecked(const std::string &strChecked, const char *pszDestination);
};

// The program's one download manager (defined with the program's other global objects).
extern DownloadManager g_DownloadManager;

#endif
