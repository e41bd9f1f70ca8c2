// The transfer client's WinInet transfers: the system's Internet settings (proxy kind 1), and a
// named HTTP proxy whose 407 offered no Basic authentication (proxy kind 2, auth mode 2).
#include "movrel.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "../foundation/results.h"
#include "../foundation/setuplog.h"
#include "movrel_internal.h"

using movrel::NetError;
using movrel::Since;
using movrel::WriteError;

namespace {

// The last error, or dwDefault when the failure left none.
DWORD LastErrorOr(DWORD dwDefault) {
  // A failing call can leave the last error at 0, and InitWininet would return that 0 as success;
  // dwDefault rules this out.
  DWORD dwError = GetLastError();
  return dwError ? dwError : dwDefault;
}

// Stores null in the slot when the entry is missing. InitWininet joins the calls with &&, so
// binding stops at the first missing entry and the last error still belongs to it. The cast goes
// through a plain function pointer because FARPROC and the slot's type have unrelated signatures.
template <class T>
bool BindEntry(HMODULE hModule, const char *pszName, T *pSlot) {
  FARPROC pfn = GetProcAddress(hModule, pszName);
  *pSlot = reinterpret_cast<T>(reinterpret_cast<void (*)(void)>(pfn));
  return pfn != nullptr;
}

}  // namespace

// Loads the library and opens one session, which later attempts share until UnloadWininet. Proxy
// kind, host, port and the three wait limits are read only here, so a change to them reaches
// WinInet only after an unload. Returns 0 or an error code, and a failure leaves the client
// unloaded, so that the next attempt tries again.
DWORD Movrel::InitWininet() {
  if (m_bWininetLoaded) return 0;
  // Only the system's settings and a named HTTP proxy have a WinInet session; any other kind
  // fails here with a code of its own rather than with none.
  if (m_nProxyKind != NETACC_SYSTEM && m_nProxyKind != NETACC_HTTP) return ERROR_NOT_SUPPORTED;
  HMODULE hModule = LoadLibraryA("wininet.dll");
  if (!hModule) return LastErrorOr(ERROR_MOD_NOT_FOUND);
  bool bBound = BindEntry(hModule, "InternetOpenA", &m_pfnInternetOpenA) &&
                BindEntry(hModule, "InternetCloseHandle", &m_pfnInternetCloseHandle) &&
                BindEntry(hModule, "InternetConnectA", &m_pfnInternetConnectA) &&
                BindEntry(hModule, "InternetReadFile", &m_pfnInternetReadFile) &&
                BindEntry(hModule, "InternetSetOptionA", &m_pfnInternetSetOptionA) &&
                BindEntry(hModule, "HttpOpenRequestA", &m_pfnHttpOpenRequestA) &&
                BindEntry(hModule, "HttpAddRequestHeadersA", &m_pfnHttpAddRequestHeadersA) &&
                BindEntry(hModule, "HttpSendRequestA", &m_pfnHttpSendRequestA) &&
                BindEntry(hModule, "HttpQueryInfoA", &m_pfnHttpQueryInfoA);
  if (!bBound) {
    // Read before FreeLibrary, which may change the last error.
    DWORD dwError = LastErrorOr(ERROR_PROC_NOT_FOUND);
    FreeLibrary(hModule);
    return dwError;
  }
  if (m_nProxyKind == NETACC_SYSTEM) {
    m_hSession = m_pfnInternetOpenA("", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  } else {
    char szProxy[300];
    // _snprintf writes no terminator when the text fills the buffer, hence the next line. Host
    // "proxy" and port 8080 give "proxy:8080".
    _snprintf(szProxy, sizeof(szProxy), "%s:%d", m_strProxyHost.c_str(), m_nProxyPort);
    szProxy[sizeof(szProxy) - 1] = '\0';
    m_hSession = m_pfnInternetOpenA("", INTERNET_OPEN_TYPE_PROXY, szProxy, nullptr, 0);
  }
  if (!m_hSession) {
    DWORD dwError = LastErrorOr(ERROR_INTERNET_INTERNAL_ERROR);
    FreeLibrary(hModule);
    return dwError;
  }
  // WinInet's own waits get the client's time limits.
  const struct {
    DWORD dwOption;
    DWORD dwValue;
  } limits[] = {{INTERNET_OPTION_CONNECT_TIMEOUT, m_Limits.m_dwConnectMs},
                {INTERNET_OPTION_SEND_TIMEOUT, m_Limits.m_dwSendMs},
                {INTERNET_OPTION_RECEIVE_TIMEOUT, m_Limits.m_dwReceiveMs}};
  // The options are set on the session, from which the handles opened later inherit them. A
  // refused option is ignored, and WinInet's own default then stays in force.
  for (const auto &limit : limits) {
    DWORD dwValue = limit.dwValue;
    m_pfnInternetSetOptionA(m_hSession, limit.dwOption, &dwValue, sizeof(dwValue));
  }
  m_hWininet = hModule;
  // Set last: the flag vouches for the session, the module and all entry pointers together.
  m_bWininetLoaded = 1;
  return 0;
}

// The session is closed first because the closing function lives in the library. The entry
// pointers keep their old values, so they may be called only while m_bWininetLoaded is set.
void Movrel::UnloadWininet() {
  if (!m_bWininetLoaded) return;
  if (m_hSession) m_pfnInternetCloseHandle(m_hSession);
  m_hSession = nullptr;
  FreeLibrary(m_hWininet);
  m_hWininet = nullptr;
  m_bWininetLoaded = 0;
}

int Movrel::WininetAttempt(const char *pszAddress, Stream *pDest, LONG nSize, LONG nLimit, const void *pBody,
                           DWORD dwLength, bool bPost, DWORD *pdwStatus) {
  *pdwStatus = 0;
  DWORD dwError = InitWininet();
  if (dwError) {
    *pdwStatus = dwError;
    if (!bPost) g_SetupLog.Printf(LOG_MIN, LOGCAT_PACKAGE, "ERROR:HttpGetWininet, InitWininet() returned 0x%08X", dwError);
    return HTTPRES_NO_INIT;
  }

  // ParseUrlForWininet: the host part's host and port, the path from the first "/" on.
  std::string strRest = pszAddress;
  if (IsHttpUrl(pszAddress)) strRest.erase(0, 7);
  size_t nSlash = strRest.find('/');
  std::string strHostPart = strRest.substr(0, nSlash);
  std::string strPath = nSlash == std::string::npos ? std::string() : strRest.substr(nSlash);
  size_t nColon = strHostPart.find(':');
  std::string strHost = strHostPart.substr(0, nColon);
  int nPort = nColon == std::string::npos ? 80 : atoi(strHostPart.c_str() + nColon + 1);
  m_strHost = strHostPart;
  m_nPort = nPort;
  m_strPath = strPath;

  DWORD dwStart = GetTickCount();
  const LONG nBodyLimit = movrel::BodyLimit(nSize, nLimit);
  movrel::PaceFloor pace(m_Limits.m_dwFloorBytesPerSecond, m_Limits.m_dwFloorWindowMs);
  HINTERNET hConnect = nullptr, hRequest = nullptr;
  bool bTotalKnown = false;
  bool bAnswered = false;  // the answer's header has arrived
  int nKind = HTTPRES_OK;
  try {
    hConnect = m_pfnInternetConnectA(m_hSession, strHost.c_str(), (INTERNET_PORT)nPort, nullptr, nullptr,
                                     INTERNET_SERVICE_HTTP, 0, 0);
    if (!hConnect) throw NetError{LastErrorOr(ERROR_INTERNET_CANNOT_CONNECT)};
    if (!m_strProxyUser.empty()) {
      m_pfnInternetSetOptionA(hConnect, INTERNET_OPTION_PROXY_USERNAME, (LPVOID)m_strProxyUser.c_str(),
                              (DWORD)m_strProxyUser.size() + 1);
      m_pfnInternetSetOptionA(hConnect, INTERNET_OPTION_PROXY_PASSWORD, (LPVOID)m_strProxyPassword.c_str(),
                              (DWORD)m_strProxyPassword.size() + 1);
    }
    if (!bPost && nSize != -1) {
      bTotalKnown = true;
      Report(EVT_TOTAL, nSize);
    }
    DWORD dwFlags = bPost ? INTERNET_FLAG_KEEP_CONNECTION
                          : INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_PRAGMA_NOCACHE;
    hRequest = m_pfnHttpOpenRequestA(hConnect, bPost ? "POST" : "GET", strPath.c_str(), nullptr, nullptr, nullptr,
                                     dwFlags, 0);
    if (!hRequest) throw NetError{LastErrorOr(ERROR_INTERNET_INTERNAL_ERROR)};
    BOOL bSent;
    if (bPost) {
      char szHeaders[80];
      _snprintf(szHeaders, sizeof(szHeaders), "Content-Type: okrv4/stats\r\nContent-Length: %lu", dwLength);
      bSent = m_pfnHttpSendRequestA(hRequest, szHeaders, (DWORD)strlen(szHeaders), (LPVOID)pBody, dwLength);
    } else {
      bSent = m_pfnHttpSendRequestA(hRequest, nullptr, 0, nullptr, 0);
    }
    if (!bSent) throw NetError{LastErrorOr(ERROR_INTERNET_INTERNAL_ERROR)};
    bAnswered = true;
    DWORD dwStatus = 0, cbValue = sizeof(dwStatus);
    if (!m_pfnHttpQueryInfoA(hRequest, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &dwStatus, &cbValue, nullptr))
      throw NetError{LastErrorOr(ERROR_HTTP_INVALID_SERVER_RESPONSE)};
    *pdwStatus = dwStatus;
    if (dwStatus < 200 || dwStatus > 299) {
      nKind = HTTPRES_STATUS;
    } else {
      DWORD dwContentLength = 0;
      cbValue = sizeof(dwContentLength);
      if (!bPost && m_pfnHttpQueryInfoA(hRequest, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &dwContentLength,
                                        &cbValue, nullptr)) {
        bTotalKnown = true;
        Report(EVT_TOTAL, (int)dwContentLength);
      }
      char buffer[movrel::kBufferSize];
      LONGLONG nReceived = 0;
      for (;;) {
        DWORD dwRead = 0;
        if (!m_pfnInternetReadFile(hRequest, buffer, sizeof(buffer), &dwRead))
          throw NetError{LastErrorOr(ERROR_INTERNET_CONNECTION_ABORTED)};
        if (dwRead == 0) break;
        // A body longer than the size the caller expects (or than any file of its kind) is not
        // written on.
        if (nBodyLimit >= 0 && nReceived + dwRead > nBodyLimit) throw WriteError{RES_BROKEN_PACKAGE};
        if (pDest) movrel::WriteBody(pDest, buffer, dwRead);
        nReceived += dwRead;
        pace.Add(dwRead);
        if (!bPost) {
          Report(EVT_BYTES, (int)dwRead);
          if (bTotalKnown) Report(EVT_POSITION, (int)nReceived);
        }
        if (Since(dwStart) >= m_Limits.m_dwTransferMs || pace.Stalled()) throw NetError{ERROR_INTERNET_TIMEOUT};
      }
    }
  } catch (const NetError &e) {
    *pdwStatus = e.dwCode;
    if (bPost) {
      nKind = e.dwCode == ERROR_INTERNET_CANNOT_CONNECT ? HTTPRES_NO_CONNECTION : HTTPRES_BROKEN;
    } else {
      g_SetupLog.Printf(LOG_MIN, LOGCAT_PACKAGE, "ERROR:HttpGetWininet, catch returned 0x%08X", e.dwCode);
      // A time-out before the answer's header came is a server that does not answer: as one
      // that cannot be reached, it is not asked again.
      bool bBroken = (e.dwCode == ERROR_INTERNET_TIMEOUT && bAnswered) ||
                     e.dwCode == ERROR_INTERNET_CONNECTION_ABORTED || e.dwCode == ERROR_INTERNET_CONNECTION_RESET;
      nKind = bBroken ? HTTPRES_BROKEN : HTTPRES_NO_CONNECTION;
    }
  } catch (const WriteError &e) {
    *pdwStatus = e.dwCode;
    g_SetupLog.Printf(LOG_MIN, LOGCAT_PACKAGE, "ERROR:HttpGetWininet, keeping the answer returned 0x%08X", e.dwCode);
    nKind = HTTPRES_NO_INIT;
  } catch (const UserAbort &) {
    nKind = HTTPRES_CANCELLED;
  }
  if (bTotalKnown) ReportQuietly(EVT_DONE, 0);
  if (hRequest) m_pfnInternetCloseHandle(hRequest);
  if (hConnect) m_pfnInternetCloseHandle(hConnect);
  return nKind;
}

int Movrel::HttpGetWininet(const char *pszAddress, Stream *pDest, LONG nSize, DWORD *pdwStatus, LONG nLimit) {
  return WininetAttempt(pszAddress, pDest, nSize, nLimit, nullptr, 0, false, pdwStatus);
}

int Movrel::HttpPostWininet(const char *pszAddress, const void *pBody, DWORD dwLength, DWORD *pdwStatus) {
  return WininetAttempt(pszAddress, nullptr, -1, -1, pBody, dwLength, true, pdwStatus);
}
