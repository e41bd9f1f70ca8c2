// The one downloader of the setup program: it owns the transfer client and the server list.
#ifndef TOVAKSETUP_UPDATE_DOWNLOADMANAGER_H
#define TOVAKSETUP_UPDATE_DOWNLOADMANAGER_H

#include "movrel.h"
#include "serverlist.h"

class DownloadManager {
public:
  explicit DownloadManager(PrgCallbackFn pfnCallback) : m_Client(pfnCallback) {}
  DownloadManager(const DownloadManager &) = delete;
  DownloadManager &operator=(const DownloadManager &) = delete;

  int m_nTries = 3;               // extra attempts on the first server of a file
  int m_nPause = 1;               // base pause between attempts, in seconds
  Movrel m_Client;
  ServerList m_Servers;
};

// The program's one download manager (defined with the program's other global objects).
extern DownloadManager g_DownloadManager;

#endif
