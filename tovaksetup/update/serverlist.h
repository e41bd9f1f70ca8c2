// The update servers' sources (main list, mirror list, self-extracting folder), the order in
// which they are tried, the current server and the last selection error.
//
// A definition file is taken into use only after its check passed: "servers.def" carries a DSA
// signature (its last good copy "servers.def.lkg" stands in when it fails), "servers_mirror.def"
// a text MD5 block.  Only the signed part is read, and a list with a line that is neither blank,
// a comment, a section line nor a key line fails its check as a whole.  Availability and the
// current server live for the run only.
#ifndef TOVAKSETUP_UPDATE_SERVERLIST_H
#define TOVAKSETUP_UPDATE_SERVERLIST_H

#include <windows.h>

#include <map>
#include <string>
#include <vector>

// Sources of servers.
enum SourceId { SOURCE_NONE = 0, SOURCE_MAIN = 1, SOURCE_MIRROR = 2, SOURCE_SFX = 3 };

// The most server sections a definition file may declare ("count" is cut to it).
#define MAX_SERVER_SECTIONS 256

struct ServerRecord {
  std::string m_strUrl;    // base address: an HTTP address, or a folder for a local source
  std::string m_strName;   // unique within its source
  std::string m_strStats;  // where the statistics record is posted; may be empty
  BYTE m_bAvailable = 1;   // 0 once the server is not to be used
};

struct SourceRecord {
  std::string m_strFile;                          // definition file; empty when none
  std::map<std::string, ServerRecord> m_Servers;  // by name, in byte order
  BYTE m_bMaintenance = 0;                        // the file declares maintenance
};

class ServerList {
public:
  ServerList();
  ServerList(const ServerList &) = delete;
  ServerList &operator=(const ServerList &) = delete;

  // mirror, main.
  void SetDefaultPriorities();
  // The comma-separated source names in their order (repeats kept, unknown names skipped); the
  // default when no name is valid.
  void SetPriorities(const char *pszText);
  const std::vector<int> &GetPriorities() const { return m_Priorities; }

  void SetSourceFile(int nSource, const char *pszPath);
  // Adds the record, replacing one of the same name.
  void AddServer(int nSource, const ServerRecord &record);
  // LoadServerDefinitions with the product filter "wq_lum".
  void LoadProductServers();
  // Loads the definition files of the sources in priority order; with a filter, a server whose
  // products list has no item beginning with it is not available.
  void LoadServerDefinitions(const char *pszProductFilter);

  // Picks an available server of one source at random; false (and the last error) when the
  // source is in maintenance (unless ignored) or has none.
  bool SelectCurrent(int nSource, bool bIgnoreMaintenance);
  // SelectCurrent on each source in priority order until one succeeds.
  bool SelectAnyServer(bool bIgnoreMaintenance);
  bool HasCurrent() const { return m_nCurrentSource != SOURCE_NONE && !m_strCurrentName.empty(); }

  // The current server's url, "/" and the path; empty when no server is current.
  std::string CurrentServerUrl(const char *pszPath) const;
  // The current server's record; null when none is current.
  const ServerRecord *CurrentServer() const;
  // Makes the current server unavailable; it stays current until another is selected.
  void InvalidateCurrent();

  int ServerCount(int nSource) const;
  // Number of servers over the sources of the priority list.
  int TotalServerCount() const;

  // Stores a selection result; 0x2000000c never replaces a stored 0x2000001b.
  void SetLastError(DWORD dwCode);
  DWORD LastSelectionError() const { return m_dwLastError; }

  static int SourceIdFromName(const char *pszName);
  static const char *SourceName(int nSource);

  std::vector<int> m_Priorities;
  std::map<int, SourceRecord> m_Sources;  // made empty on first use of an id
  int m_nCurrentSource = 0;               // 0 while no server is current
  std::string m_strCurrentName;
  DWORD m_dwLastError = 0;

private:
  // Takes the servers of a definition file's checked text.
  void ParseDefinitionText(int nSource, const std::string &strText, const char *pszProductFilter);
};

#endif
