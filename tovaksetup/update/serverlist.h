// The update servers' sources (main list, mirror list, self-extracting folder), the current
// server and the last selection error.
//
// For now the list holds no sources: loading and selecting servers come with the update
// machinery.
#ifndef TOVAKSETUP_UPDATE_SERVERLIST_H
#define TOVAKSETUP_UPDATE_SERVERLIST_H

#include <windows.h>

#include <string>

class ServerList {
public:
  ServerList() = default;
  ServerList(const ServerList &) = delete;
  ServerList &operator=(const ServerList &) = delete;

  // Number of servers over the sources of the priority list.
  int TotalServerCount() const { return 0; }
  DWORD LastSelectionError() const { return m_dwLastError; }

  int m_nCurrentSource = 0;       // 0 while no server is current
  std::string m_strCurrentName;
  DWORD m_dwLastError = 0;
};

#endif
