// The run's download and package state as the foundation sees it: the program's download
// manager, package manager and part records.
#include "../foundation/updatestate.h"

#include "downloadmanager.h"
#include "packagemanager.h"
#include "partrecord.h"
#include "tables.h"

namespace {

// Forwards the calls of the foundation's UpdateState interface to g_PackageManager,
// g_DownloadManager and the part records. The object has no fields of its own, so a change made
// through it is a change to those globals, and code that uses them directly works on the same
// state. PlugInProgramUpdateState registers the one instance with the foundation.
class ProgramUpdateState final : public UpdateState {
public:
  int ComponentCount() const override { return COMPONENT_COUNT; }
  const char *ComponentName(int nComponent) const override {
    // An index outside the table, such as -1 or 38, gives an empty string instead of a read
    // outside the 38 rows.
    return nComponent >= 0 && nComponent < COMPONENT_COUNT ? ComponentTable[nComponent].m_pszName : "";
  }
  // Hands out the package manager's own set by reference, so a caller that writes to it changes
  // the run's selection.
  BitSet &Components() override { return g_PackageManager.m_Components; }
  // Works on the set passed in, which need not be the one Components() returns.
  void SelectComponent(BitSet &components, int nComponent) override {
    g_PackageManager.SelectComponent(components, nComponent);
  }
  const BitSet &PartSet() const override { return g_PackageManager.m_PartSet; }

  void SetInstalledPart(int nType, const char *pszValue) override {
    // A type without a part record is ignored, and the caller is not told.
    if (PartRecord *pPart = GetPartRecord(nType)) pPart->SetInstalledPart(pszValue);
  }
  PartVersions GetPartVersions(int nType) const override {
    // Without a part record the result goes back just as it was constructed.
    PartVersions versions;
    if (const PartRecord *pPart = GetPartRecord(nType)) {
      // What the machine has installed, not what a download run has fetched.
      versions.strInstalledName = pPart->m_strRecordedName;
      versions.nInstalledVersion = pPart->m_nRecordedVersion;
      versions.strLatestName = pPart->m_strLatestName;
      versions.nLatestVersion = pPart->m_nLatestVersion;
    }
    return versions;
  }

  // The leading :: in the call picks the function of tables.h; the bare name would find this
  // member and recurse without end.
  void FormatPartVersion(int nType, int nVersion, char *pszBuffer, int cbBuffer) const override {
    ::FormatPartVersion(nType, nVersion, pszBuffer, cbBuffer);
  }

  void SetServerPriorities(const char *pszText) override { g_DownloadManager.m_Servers.SetPriorities(pszText); }
  int TotalServerCount() const override { return g_DownloadManager.m_Servers.TotalServerCount(); }
  bool CurrentServerIsMirror() const override {
    const ServerList &servers = g_DownloadManager.m_Servers;
    // The source field counts only while there is a current server; without one the answer is
    // false whatever the field holds.
    return servers.HasCurrent() && servers.m_nCurrentSource == SOURCE_MIRROR;
  }

  void GetProxy(int *pnKind, std::string *pstrHost, int *pnPort) const override {
    g_DownloadManager.m_Client.GetProxy(pnKind, pstrHost, pnPort);
  }
  void SetProxy(int nKind, const char *pszHost, int nPort) override {
    g_DownloadManager.m_Client.SetProxy(nKind, pszHost, nPort);
  }
  void GetProxyCredentials(std::string *pstrUser, std::string *pstrPassword) const override {
    g_DownloadManager.m_Client.GetProxyCredentials(pstrUser, pstrPassword);
  }
  void SetProxyCredentials(const char *pszUser, const char *pszPassword) override {
    g_DownloadManager.m_Client.SetProxyCredentials(pszUser, pszPassword);
  }

  TransferInfo LastTransfer() const override {
    const Movrel &client = g_DownloadManager.m_Client;
    TransferInfo info;
    info.strHost = client.m_strHost;
    info.nPort = client.m_nPort;
    info.strPath = client.m_strPath;
    info.dwFiles = client.m_Counters.m_dwFiles;
    info.dwBytes = client.m_Counters.m_dwBytes;
    info.dwMilliseconds = client.m_Counters.m_dwMilliseconds;
    info.dwLastStatus = client.m_dwLastStatus;
    return info;
  }
  // Called on the class, so no client object is involved.
  DWORD ResolveHost(const char *pszHost) const override { return Movrel::ResolveHost(pszHost); }
};

// Static storage keeps the object alive after its address has been handed over.
ProgramUpdateState s_ProgramUpdateState;

}  // namespace

void PlugInProgramUpdateState() { SetUpdateState(&s_ProgramUpdateState); }
