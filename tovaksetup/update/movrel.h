// The setup program's HTTP transfer client.
//
// For now the client holds the state that the message variables and the end of a run read: the
// last request's server and path, the last status and the transfer counters.  No transfer is
// made yet.
#ifndef TOVAKSETUP_UPDATE_MOVREL_H
#define TOVAKSETUP_UPDATE_MOVREL_H

#include <windows.h>

#include <string>

// The progress callback the transfers report to (event code, value, text); -1 asks to cancel.
typedef int (*PrgCallbackFn)(int nEvent, int nValue, const char *pszText);

// Files, bytes and milliseconds of successful downloads.
struct TransferCounters {
  DWORD m_dwFiles = 0;
  DWORD m_dwBytes = 0;
  DWORD m_dwMilliseconds = 0;
};

// Proxy kinds.
enum NetAcc { NETACC_NOT_SET = -1, NETACC_DIRECT = 0, NETACC_SYSTEM = 1, NETACC_HTTP = 2, NETACC_SOCKS4 = 3 };

class Movrel {
public:
  explicit Movrel(PrgCallbackFn pfnCallback) : m_pfnCallback(pfnCallback) {}
  Movrel(const Movrel &) = delete;
  Movrel &operator=(const Movrel &) = delete;

  DWORD m_dwLastStatus = 0;       // HTTP status, SOCKS reply or error code of the last attempt
  std::string m_strHost;          // host of the last request, with ":port" when it had one
  int m_nPort = 0;
  std::string m_strPath;          // request path of the last request
  TransferCounters m_Counters;
  int m_nProxyKind = NETACC_NOT_SET;
  PrgCallbackFn m_pfnCallback;
};

#endif
