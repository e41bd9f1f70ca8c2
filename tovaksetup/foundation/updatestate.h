// The download and package state of a run, as the configuration stores and the message
// variables read and change it: the component selection, the part set and the parts' versions,
// the server lists' priorities, and the transfer client's proxy and last transfer.
//
// The update machinery owns that state and implements this view of it; the program plugs the
// view in before it reads its configuration (SetUpdateState), so that the foundation depends on
// nothing above it.
#ifndef TOVAKSETUP_FOUNDATION_UPDATESTATE_H
#define TOVAKSETUP_FOUNDATION_UPDATESTATE_H

#include <windows.h>

#include <string>

#include "bitset.h"
#include "parts.h"

// A part's installed and latest state; a version is -1 when not known.
struct PartVersions {
  std::string strInstalledName;
  int nInstalledVersion = -1;
  std::string strLatestName;
  int nLatestVersion = -1;
};

// The server of the transfer client's last transfer and what the client has transferred.
struct TransferInfo {
  std::string strHost;  // "host" or "host:port"; empty before the first transfer
  LONG nPort = 0;
  std::string strPath;
  DWORD dwFiles = 0, dwBytes = 0, dwMilliseconds = 0;
  DWORD dwLastStatus = 0;  // the last HTTP status
};

class UpdateState {
public:
  virtual ~UpdateState() = default;

  // The components of the product, by index.
  virtual int ComponentCount() const = 0;
  virtual const char *ComponentName(int nComponent) const = 0;
  // The selected components, and the selection of one with what it needs.
  virtual BitSet &Components() = 0;
  virtual void SelectComponent(BitSet &components, int nComponent) = 0;
  // The parts the run works on.
  virtual const BitSet &PartSet() const = 0;

  // A stored "<name>-<hexadecimal version>" taken as the part's installed state.
  virtual void SetInstalledPart(int nType, const char *pszValue) = 0;
  virtual PartVersions GetPartVersions(int nType) const = 0;

  // A part version as users see it ("4.1.342", "<unknown>" for -1), cut to the buffer.
  virtual void FormatPartVersion(int nType, int nVersion, char *pszBuffer, int cbBuffer) const = 0;

  virtual void SetServerPriorities(const char *pszText) = 0;
  virtual int TotalServerCount() const = 0;
  // True when the current server comes from the mirror list.
  virtual bool CurrentServerIsMirror() const = 0;

  virtual void GetProxy(int *pnKind, std::string *pstrHost, int *pnPort) const = 0;
  virtual void SetProxy(int nKind, const char *pszHost, int nPort) = 0;
  virtual void GetProxyCredentials(std::string *pstrUser, std::string *pstrPassword) const = 0;
  virtual void SetProxyCredentials(const char *pszUser, const char *pszPassword) = 0;

  virtual TransferInfo LastTransfer() const = 0;
  // The address of a host name or dotted address in network order; (DWORD)-1 when none.
  virtual DWORD ResolveHost(const char *pszHost) const = 0;
};

// The run's view (null: none plugged in).  The view must outlive its use.
void SetUpdateState(UpdateState *pState);
// The view plugged in; a run that reads its configuration before plugging one in is a
// programming error and ends the process with a message.
UpdateState &GetUpdateState();

#endif
