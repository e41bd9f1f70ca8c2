// WinInet's HTTP functions over libcurl.
//
// Handles are WinInet's own (a session, its connections, their requests), not kernel handles.
// HttpSendRequestA runs the transfer until the final response header has arrived; the body then
// streams: InternetReadFile drives the transfer only while it has nothing to give, and the
// transfer pauses once a little data waits unread, so a download of any size keeps memory flat.
// Every transfer has a connect time limit and a receive time limit: the longest silence it
// waits through (the options INTERNET_OPTION_CONNECT_TIMEOUT and INTERNET_OPTION_RECEIVE_TIMEOUT,
// else the layer's defaults).
//
// A 407 from the proxy that offers Basic is answered once with the proxy user name and password
// of options 43 and 44, a 401 from the server once with the user name and password of the
// connection; any other challenge (NTLM) comes back as the status.  Names are resolved by the
// machine (its hosts file first), except the server's name behind an HTTP proxy, which the
// proxy resolves.
#include <wininet.h>
#include <winreg.h>

#include <curl/curl.h>

#include "wsock32/net.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace w32 {

namespace {

using Clock = std::chrono::steady_clock;

// Body bytes a request holds ahead of InternetReadFile before its transfer pauses.
const size_t kMaxBuffered = 64 * 1024;
// The longest time limit a handle may set (24 hours): every transfer ends some time.
const DWORD kLongestLimit = 24 * 3600 * 1000;

BOOL Fail(DWORD dwError) {
  SetLastError(dwError);
  return FALSE;
}

HINTERNET FailHandle(DWORD dwError) {
  SetLastError(dwError);
  return nullptr;
}

bool EqualNoCase(const std::string &a, const char *b) { return strcasecmp(a.c_str(), b) == 0; }

std::string Trim(const std::string &str) {
  size_t nStart = str.find_first_not_of(" \t\r\n");
  if (nStart == std::string::npos) return std::string();
  size_t nEnd = str.find_last_not_of(" \t\r\n");
  return str.substr(nStart, nEnd - nStart + 1);
}

// Splits at any of the separator characters, dropping empty pieces.
std::vector<std::string> Split(const std::string &str, const char *pszSeparators) {
  std::vector<std::string> parts;
  size_t nPos = 0;
  while (nPos <= str.size()) {
    size_t nEnd = str.find_first_of(pszSeparators, nPos);
    if (nEnd == std::string::npos) nEnd = str.size();
    std::string strPart = Trim(str.substr(nPos, nEnd - nPos));
    if (!strPart.empty()) parts.push_back(strPart);
    nPos = nEnd + 1;
  }
  return parts;
}

// Options a handle may set.  A request takes each from itself, then its connection, its
// session and the process (options set on a null handle).
struct Options {
  std::optional<DWORD> connectTimeout, sendTimeout, receiveTimeout;
  std::optional<std::string> user, password, proxyUser, proxyPassword, agent;
};

struct Object {
  explicit Object(DWORD dwType) : m_dwType(dwType) {}
  virtual ~Object() = default;
  const DWORD m_dwType;  // INTERNET_HANDLE_TYPE_*
  std::shared_ptr<Object> m_pParent;
  Options m_options;     // guarded by g_lock
};

// Where a session sends its requests: the proxy servers ("host:port", or per protocol
// "http=host:port;socks=host:port") and the names that bypass them ("<local>;*.lan").
struct ProxyConfig {
  std::string strServers;
  std::string strBypass;
};

struct Session : Object {
  Session() : Object(INTERNET_HANDLE_TYPE_INTERNET) {}
  ProxyConfig proxy;
};

struct Connection : Object {
  Connection() : Object(INTERNET_HANDLE_TYPE_CONNECT_HTTP) {}
  std::string strServer;
  INTERNET_PORT nPort = 0;
  DWORD dwFlags = 0;
};

struct ResponseHeader {
  std::string strName, strValue;
};

struct Request : Object {
  Request() : Object(INTERNET_HANDLE_TYPE_HTTP_REQUEST) { m_szError[0] = 0; }
  ~Request() override {
    EndAttempt();
    if (m_pMulti) curl_multi_cleanup(m_pMulti);
  }

  void EndAttempt() {
    if (m_pEasy) {
      curl_multi_remove_handle(m_pMulti, m_pEasy);
      curl_easy_cleanup(m_pEasy);
      m_pEasy = nullptr;
    }
    curl_slist_free_all(m_pHeaderList);
    curl_slist_free_all(m_pResolve);
    m_pHeaderList = m_pResolve = nullptr;
  }

  void Touch() { m_lastActivity = Clock::now(); }
  size_t Available() const { return m_strPending.size() - m_nPendingPos; }

  // What the request was opened with.
  std::shared_ptr<Connection> m_pConnection;
  std::shared_ptr<Session> m_pSession;
  std::string m_strVerb, m_strObject, m_strVersion, m_strReferrer, m_strAccept;
  DWORD m_dwFlags = 0;
  std::vector<std::string> m_headers;  // "Name: value" from HttpAddRequestHeadersA

  std::mutex m_lock;                   // one call at a time
  std::atomic<bool> m_bCancelled{false};
  CURLM *m_pMulti = nullptr;

  // The current attempt.
  CURL *m_pEasy = nullptr;
  curl_slist *m_pHeaderList = nullptr, *m_pResolve = nullptr;
  std::string m_strUrl, m_strBody;
  bool m_bFollow = false;
  bool m_bViaHttpProxy = false;
  char m_szError[CURL_ERROR_SIZE];
  std::string m_strBlock;              // header block being received
  bool m_bHeadersDone = false;
  bool m_bConnected = false;
  bool m_bPaused = false;
  bool m_bDone = false;
  CURLcode m_result = CURLE_OK;
  DWORD m_dwFailure = 0;               // a failure that ended the transfer early
  Clock::time_point m_lastActivity;
  curl_off_t m_nDown = 0, m_nUp = 0;
  std::string m_strPending;            // body bytes not read yet, from m_nPendingPos
  size_t m_nPendingPos = 0;

  // The final response.
  bool m_bSent = false;
  std::string m_strResponse;           // its header block as received
  std::string m_strStatusLine;
  std::vector<ResponseHeader> m_response;
};

// The handle table.
std::mutex g_lock;
std::map<uintptr_t, std::shared_ptr<Object>> g_handles;
uintptr_t g_nNextHandle = 0x00CC0004;
Options g_processOptions;
thread_local std::string t_strResponseInfo;

HINTERNET AddHandle(std::shared_ptr<Object> p) {
  std::lock_guard<std::mutex> lock(g_lock);
  uintptr_t n = g_nNextHandle;
  g_nNextHandle += 4;
  g_handles[n] = std::move(p);
  return (HINTERNET)n;
}

std::shared_ptr<Object> FindHandle(HINTERNET h) {
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = g_handles.find((uintptr_t)h);
  return it == g_handles.end() ? nullptr : it->second;
}

// The object of a handle of one type; null with the last error set otherwise.
template <class T>
std::shared_ptr<T> FindAs(HINTERNET h, DWORD dwType) {
  std::shared_ptr<Object> p = FindHandle(h);
  if (!p) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (p->m_dwType != dwType) {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return nullptr;
  }
  return std::static_pointer_cast<T>(p);
}

template <class T>
std::optional<T> Inherited(const Object *p, std::optional<T> Options::*field) {
  std::lock_guard<std::mutex> lock(g_lock);
  for (; p; p = p->m_pParent.get())
    if (p->m_options.*field) return p->m_options.*field;
  return g_processOptions.*field;
}

DWORD Limit(const Object *p, std::optional<DWORD> Options::*field, DWORD dwDefault) {
  DWORD dw = Inherited(p, field).value_or(dwDefault);
  return dw == 0 || dw > kLongestLimit ? kLongestLimit : dw;
}

std::string TextOption(const Object *p, std::optional<std::string> Options::*field) {
  return Inherited(p, field).value_or(std::string());
}

// ---- Proxy settings ----

// The machine's Internet settings of the current user: ProxyEnable, ProxyServer, ProxyOverride.
ProxyConfig ReadPreconfiguredProxy() {
  ProxyConfig config;
  HKEY hKey;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", 0,
                    KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS)
    return config;
  auto readValue = [&](const char *pszName, DWORD *pType) {
    DWORD cb = 0;
    std::string strData;
    if (RegQueryValueExA(hKey, pszName, nullptr, pType, nullptr, &cb) != ERROR_SUCCESS) return strData;
    strData.resize(cb);
    if (cb && RegQueryValueExA(hKey, pszName, nullptr, pType, (LPBYTE)&strData[0], &cb) != ERROR_SUCCESS)
      return std::string();
    strData.resize(cb);
    return strData;
  };
  DWORD dwType = REG_NONE;
  std::string strEnable = readValue("ProxyEnable", &dwType);
  // Some systems keep ProxyEnable as REG_BINARY: any non-zero byte switches the proxy on.
  bool bEnabled = (dwType == REG_DWORD || dwType == REG_BINARY) &&
                  strEnable.find_first_not_of('\0') != std::string::npos;
  if (bEnabled) {
    config.strServers = readValue("ProxyServer", &dwType).c_str();
    config.strBypass = readValue("ProxyOverride", &dwType).c_str();
  }
  RegCloseKey(hKey);
  return config;
}

bool MatchHostPattern(const char *pszPattern, const char *pszHost) {
  if (*pszPattern == '*') {
    for (const char *p = pszHost;; ++p) {
      if (MatchHostPattern(pszPattern + 1, p)) return true;
      if (!*p) return false;
    }
  }
  if (!*pszPattern) return !*pszHost;
  if (!*pszHost) return false;
  if (*pszPattern != '?' && tolower((unsigned char)*pszPattern) != tolower((unsigned char)*pszHost)) return false;
  return MatchHostPattern(pszPattern + 1, pszHost + 1);
}

bool Bypassed(const std::string &strBypass, const std::string &strHost) {
  for (const std::string &strEntry : Split(strBypass, "; ,\t")) {
    if (EqualNoCase(strEntry, "<local>")) {
      if (strHost.find('.') == std::string::npos) return true;
    } else if (MatchHostPattern(strEntry.c_str(), strHost.c_str())) {
      return true;
    }
  }
  return false;
}

// The proxy of a session for one server, as a libcurl proxy address ("http://host:port",
// "socks4://host:port"), or "" to go direct.  *pHost and *pPort get the proxy's host and port.
std::string ChooseProxy(const ProxyConfig &config, bool bSecure, const std::string &strServer, std::string *pHost,
                        INTERNET_PORT *pPort, bool *pSocks) {
  if (config.strServers.empty() || Bypassed(config.strBypass, strServer)) return std::string();
  std::string strPlain, strScheme, strSocks;
  const char *pszWanted = bSecure ? "https" : "http";
  for (const std::string &strEntry : Split(config.strServers, "; \t")) {
    size_t nEqual = strEntry.find('=');
    if (nEqual == std::string::npos) {
      if (strPlain.empty()) strPlain = strEntry;
      continue;
    }
    std::string strKey = strEntry.substr(0, nEqual);
    if (EqualNoCase(strKey, pszWanted) && strScheme.empty()) strScheme = strEntry.substr(nEqual + 1);
    if (EqualNoCase(strKey, "socks") && strSocks.empty()) strSocks = strEntry.substr(nEqual + 1);
  }
  std::string strValue = !strScheme.empty() ? strScheme : !strPlain.empty() ? strPlain : strSocks;
  if (strValue.empty()) return std::string();
  bool bSocks = strScheme.empty() && strPlain.empty();
  size_t nSlashes = strValue.find("://");
  if (nSlashes != std::string::npos) {
    std::string strPrefix = strValue.substr(0, nSlashes);
    if (strPrefix.compare(0, 5, "socks") == 0) bSocks = true;
    strValue = strValue.substr(nSlashes + 3);
  }
  while (!strValue.empty() && strValue.back() == '/') strValue.pop_back();
  size_t nColon = strValue.rfind(':');
  INTERNET_PORT nPort = bSocks ? 1080 : 80;
  if (nColon != std::string::npos) {
    nPort = (INTERNET_PORT)atoi(strValue.c_str() + nColon + 1);
    strValue.erase(nColon);
  }
  if (strValue.empty() || nPort == 0) return std::string();
  *pHost = strValue;
  *pPort = nPort;
  *pSocks = bSocks;
  return std::string(bSocks ? "socks4://" : "http://") + strValue + ":" + std::to_string(nPort);
}

// ---- Transfers ----

void InitCurl() {
  static std::once_flag s_once;
  std::call_once(s_once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

DWORD StatusOf(const std::string &strBlock) {
  size_t nSpace = strBlock.find(' ');
  return nSpace == std::string::npos ? 0 : (DWORD)strtoul(strBlock.c_str() + nSpace + 1, nullptr, 10);
}

// The header lines of a block after its status line.
std::vector<ResponseHeader> HeadersOf(const std::string &strBlock) {
  std::vector<ResponseHeader> headers;
  size_t nPos = strBlock.find('\n');
  while (nPos != std::string::npos && nPos + 1 < strBlock.size()) {
    size_t nEnd = strBlock.find('\n', nPos + 1);
    std::string strLine = strBlock.substr(nPos + 1, (nEnd == std::string::npos ? strBlock.size() : nEnd) - nPos - 1);
    nPos = nEnd;
    if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
    if (strLine.empty()) break;
    if ((strLine[0] == ' ' || strLine[0] == '\t') && !headers.empty()) {
      headers.back().strValue += " " + Trim(strLine);
      continue;
    }
    size_t nColon = strLine.find(':');
    if (nColon == std::string::npos) continue;
    headers.push_back({Trim(strLine.substr(0, nColon)), Trim(strLine.substr(nColon + 1))});
  }
  return headers;
}

bool OffersBasic(const std::vector<ResponseHeader> &headers, const char *pszName) {
  for (const ResponseHeader &h : headers)
    if (EqualNoCase(h.strName, pszName) && strncasecmp(h.strValue.c_str(), "basic", 5) == 0) return true;
  return false;
}

bool IsRedirect(DWORD dwStatus) {
  return dwStatus == 300 || dwStatus == 301 || dwStatus == 302 || dwStatus == 303 || dwStatus == 307 ||
         dwStatus == 308;
}

size_t OnHeader(char *pData, size_t nSize, size_t nCount, void *pUser) {
  Request &r = *(Request *)pUser;
  size_t cb = nSize * nCount;
  r.Touch();
  r.m_strBlock.append(pData, cb);
  if (cb <= 2 && (pData[0] == '\r' || pData[0] == '\n')) {
    // A blank line ends a block: the final one unless it is interim (1xx) or a redirect that
    // libcurl follows.
    DWORD dwStatus = StatusOf(r.m_strBlock);
    bool bInterim = dwStatus >= 100 && dwStatus < 200;
    bool bFollowed = false;
    if (r.m_bFollow && IsRedirect(dwStatus))
      for (const ResponseHeader &h : HeadersOf(r.m_strBlock))
        if (EqualNoCase(h.strName, "location")) bFollowed = true;
    if (!bInterim && !bFollowed) {
      r.m_strResponse = r.m_strBlock;
      r.m_bHeadersDone = true;
    }
    r.m_strBlock.clear();
  }
  return cb;
}

size_t OnBody(char *pData, size_t nSize, size_t nCount, void *pUser) {
  Request &r = *(Request *)pUser;
  size_t cb = nSize * nCount;
  if (!r.m_bHeadersDone) return cb;  // the body of a response that is not the final one
  if (r.Available() >= kMaxBuffered) {
    r.m_bPaused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  r.m_strPending.erase(0, r.m_nPendingPos);
  r.m_nPendingPos = 0;
  r.m_strPending.append(pData, cb);
  r.Touch();
  return cb;
}

int OnProgress(void *pUser, curl_off_t, curl_off_t nDown, curl_off_t, curl_off_t nUp) {
  Request &r = *(Request *)pUser;
  if (nDown != r.m_nDown || nUp != r.m_nUp) {
    r.m_nDown = nDown;
    r.m_nUp = nUp;
    r.Touch();
  }
  return r.m_bCancelled ? 1 : 0;
}

int OnConnected(void *pUser, char *, char *, int, int) {
  Request &r = *(Request *)pUser;
  r.m_bConnected = true;
  r.Touch();
  return CURL_PREREQFUNC_OK;
}

// WinInet's error for a transfer that libcurl ended with a failure.
DWORD TransferError(Request &r) {
  long nOsErrno = 0;
  if (r.m_pEasy) curl_easy_getinfo(r.m_pEasy, CURLINFO_OS_ERRNO, &nOsErrno);
  switch (r.m_result) {
    case CURLE_OK: return ERROR_SUCCESS;
    case CURLE_COULDNT_RESOLVE_HOST: case CURLE_COULDNT_RESOLVE_PROXY: return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: case CURLE_PROXY:
      return nOsErrno == ETIMEDOUT ? ERROR_INTERNET_TIMEOUT : ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
    case CURLE_GOT_NOTHING: case CURLE_WEIRD_SERVER_REPLY: case CURLE_UNSUPPORTED_PROTOCOL:
      return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_RECV_ERROR: case CURLE_SEND_ERROR:
      return nOsErrno == ECONNRESET || nOsErrno == EPIPE || strstr(r.m_szError, "reset by peer")
                 ? ERROR_INTERNET_CONNECTION_RESET
                 : ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_URL_MALFORMAT: return ERROR_INTERNET_INVALID_URL;
    case CURLE_TOO_MANY_REDIRECTS: return ERROR_HTTP_REDIRECT_FAILED;
    case CURLE_ABORTED_BY_CALLBACK: return ERROR_INTERNET_OPERATION_CANCELLED;
    case CURLE_OUT_OF_MEMORY: return ERROR_NOT_ENOUGH_MEMORY;
    case CURLE_SSL_CONNECT_ERROR: case CURLE_PEER_FAILED_VERIFICATION: case CURLE_SSL_CACERT_BADFILE:
      return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    default:
      // A body shorter than its Content-Length and every other broken transfer.
      return ERROR_INTERNET_CONNECTION_ABORTED;
  }
}

// Escapes what may not stand in a request target as it is (spaces, controls, non-ASCII).
std::string EscapeTarget(const std::string &str) {
  std::string strOut;
  for (unsigned char c : str) {
    if (c <= 0x20 || c >= 0x7F) {
      char sz[4];
      snprintf(sz, sizeof sz, "%%%02X", c);
      strOut += sz;
    } else {
      strOut += (char)c;
    }
  }
  return strOut;
}

bool HasHeader(const std::vector<std::string> &headers, const char *pszName) {
  size_t n = strlen(pszName);
  for (const std::string &h : headers)
    if (h.size() > n && h[n] == ':' && strncasecmp(h.c_str(), pszName, n) == 0) return true;
  return false;
}

// Adds a resolved address for a name, so that libcurl connects where the machine resolves it.
DWORD ResolveFor(Request &r, const std::string &strHost, INTERNET_PORT nPort) {
  uint32_t addr;
  if (net::ParseDotted(strHost.c_str(), &addr)) return ERROR_SUCCESS;
  net::HostInfo info;
  if (net::ResolveName(strHost, &info) != 0) return ERROR_INTERNET_NAME_NOT_RESOLVED;
  const unsigned char *b = (const unsigned char *)&info.addrs[0];
  char szEntry[512];
  snprintf(szEntry, sizeof szEntry, "%s:%u:%u.%u.%u.%u", strHost.c_str(), (unsigned)nPort, b[0], b[1], b[2], b[3]);
  r.m_pResolve = curl_slist_append(r.m_pResolve, szEntry);
  return ERROR_SUCCESS;
}

void SetBasicCredentials(CURL *e, const Request &r, std::optional<std::string> Options::*user,
                         std::optional<std::string> Options::*password, CURLoption nUser, CURLoption nPassword,
                         CURLoption nAuth) {
  curl_easy_setopt(e, nUser, TextOption(&r, user).c_str());
  curl_easy_setopt(e, nPassword, TextOption(&r, password).c_str());
  curl_easy_setopt(e, nAuth, (long)CURLAUTH_BASIC);
}

// Sets up one attempt of the request: a new libcurl transfer, with Basic credentials for the
// proxy or the server when a challenge asked for them.
DWORD StartAttempt(Request &r, const std::vector<std::string> &extraHeaders, bool bProxyAuth, bool bServerAuth) {
  r.EndAttempt();
  r.m_strBlock.clear();
  r.m_strResponse.clear();
  r.m_strPending.clear();
  r.m_nPendingPos = 0;
  r.m_bHeadersDone = r.m_bConnected = r.m_bPaused = r.m_bDone = false;
  r.m_result = CURLE_OK;
  r.m_dwFailure = 0;
  r.m_nDown = r.m_nUp = 0;
  r.m_szError[0] = 0;
  r.Touch();

  const Connection &conn = *r.m_pConnection;
  bool bSecure = (r.m_dwFlags & INTERNET_FLAG_SECURE) != 0;
  INTERNET_PORT nPort = conn.nPort ? conn.nPort : bSecure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
  std::string strObject = r.m_strObject.empty() ? "/" : r.m_strObject;
  if (strObject[0] != '/') strObject = "/" + strObject;
  bool bDefaultPort = nPort == (bSecure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT);
  r.m_strUrl = std::string(bSecure ? "https://" : "http://") + conn.strServer +
               (bDefaultPort ? std::string() : ":" + std::to_string(nPort)) + EscapeTarget(strObject);

  std::string strProxyHost;
  INTERNET_PORT nProxyPort = 0;
  bool bSocks = false;
  std::string strProxy = ChooseProxy(r.m_pSession->proxy, bSecure, conn.strServer, &strProxyHost, &nProxyPort, &bSocks);
  r.m_bViaHttpProxy = !strProxy.empty() && !bSocks;
  DWORD dwError = ERROR_SUCCESS;
  if (!strProxy.empty()) dwError = ResolveFor(r, strProxyHost, nProxyPort);
  if (!dwError && !r.m_bViaHttpProxy) dwError = ResolveFor(r, conn.strServer, nPort);
  if (dwError) return dwError;

  InitCurl();
  CURL *e = r.m_pEasy = curl_easy_init();
  if (!e) return ERROR_NOT_ENOUGH_MEMORY;
  curl_easy_setopt(e, CURLOPT_URL, r.m_strUrl.c_str());
  curl_easy_setopt(e, CURLOPT_PROXY, strProxy.c_str());
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_IPRESOLVE, (long)CURL_IPRESOLVE_V4);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, r.m_szError);
  curl_easy_setopt(e, CURLOPT_RESOLVE, r.m_pResolve);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, (long)Limit(&r, &Options::connectTimeout, net::CurrentLimits().dwConnectMs));
  curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION,
                   (long)(r.m_strVersion == "HTTP/1.0" ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1));
  r.m_bFollow = (r.m_dwFlags & INTERNET_FLAG_NO_AUTO_REDIRECT) == 0;
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, r.m_bFollow ? 1L : 0L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 20L);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &r);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &r);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &r);
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, OnConnected);
  curl_easy_setopt(e, CURLOPT_PREREQDATA, &r);
  if (r.m_dwFlags & INTERNET_FLAG_IGNORE_CERT_CN_INVALID) curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 0L);

  std::string strAgent = TextOption(&r, &Options::agent);
  if (!strAgent.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, strAgent.c_str());
  if (!r.m_strReferrer.empty()) curl_easy_setopt(e, CURLOPT_REFERER, r.m_strReferrer.c_str());

  // The headers: what the request's flags and fields ask for, then the caller's own; libcurl's
  // own choices (Accept, Expect, a form Content-Type) are left out.
  std::vector<std::string> headers;
  headers.push_back(r.m_strAccept.empty() ? "Accept:" : "Accept: " + r.m_strAccept);
  if (r.m_dwFlags & INTERNET_FLAG_PRAGMA_NOCACHE) headers.push_back("Pragma: no-cache");
  std::vector<std::string> own = r.m_headers;
  own.insert(own.end(), extraHeaders.begin(), extraHeaders.end());
  headers.insert(headers.end(), own.begin(), own.end());
  headers.push_back("Expect:");
  if (!HasHeader(own, "Content-Type")) headers.push_back("Content-Type:");
  for (const std::string &h : headers) r.m_pHeaderList = curl_slist_append(r.m_pHeaderList, h.c_str());
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, r.m_pHeaderList);

  if (EqualNoCase(r.m_strVerb, "GET")) {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else if (EqualNoCase(r.m_strVerb, "HEAD")) {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else {
    if (!EqualNoCase(r.m_strVerb, "POST")) curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.m_strVerb.c_str());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)r.m_strBody.size());
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.m_strBody.data());
  }

  if (bProxyAuth)
    SetBasicCredentials(e, r, &Options::proxyUser, &Options::proxyPassword, CURLOPT_PROXYUSERNAME,
                        CURLOPT_PROXYPASSWORD, CURLOPT_PROXYAUTH);
  if (bServerAuth)
    SetBasicCredentials(e, r, &Options::user, &Options::password, CURLOPT_USERNAME, CURLOPT_PASSWORD,
                        CURLOPT_HTTPAUTH);
  if (curl_multi_add_handle(r.m_pMulti, e) != CURLM_OK) return ERROR_INTERNET_INTERNAL_ERROR;
  return ERROR_SUCCESS;
}

// Runs the transfer until bReady() holds or it ends.  Fails with ERROR_INTERNET_TIMEOUT when it
// stays silent longer than its limit, ERROR_INTERNET_OPERATION_CANCELLED when the handle is
// closed meanwhile.
template <class Ready>
DWORD Pump(Request &r, Ready bReady) {
  DWORD dwReceive = Limit(&r, &Options::receiveTimeout, net::CurrentLimits().dwReceiveMs);
  DWORD dwConnect = Limit(&r, &Options::connectTimeout, net::CurrentLimits().dwConnectMs);
  for (;;) {
    if (bReady() || r.m_bDone) return ERROR_SUCCESS;
    if (r.m_bCancelled) return ERROR_INTERNET_OPERATION_CANCELLED;
    int nRunning = 0;
    if (curl_multi_perform(r.m_pMulti, &nRunning) != CURLM_OK) return ERROR_INTERNET_INTERNAL_ERROR;
    int nLeft = 0;
    while (CURLMsg *pMsg = curl_multi_info_read(r.m_pMulti, &nLeft)) {
      if (pMsg->msg != CURLMSG_DONE) continue;
      r.m_bDone = true;
      r.m_result = pMsg->data.result;
    }
    if (bReady() || r.m_bDone) return ERROR_SUCCESS;
    if (r.m_bCancelled) return ERROR_INTERNET_OPERATION_CANCELLED;
    // Until the connection stands libcurl's connect time limit applies; this is the backstop.
    long long nLimit = r.m_bConnected ? (long long)dwReceive : (long long)dwConnect + dwReceive;
    long long nQuiet =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - r.m_lastActivity).count();
    if (nQuiet >= nLimit) return ERROR_INTERNET_TIMEOUT;
    long long nWait = nLimit - nQuiet;
    curl_multi_poll(r.m_pMulti, nullptr, 0, nWait > 1000 ? 1000 : (int)nWait, nullptr);
  }
}

void RecordFailure(Request &r, DWORD dwError) {
  t_strResponseInfo = r.m_szError;
  r.m_dwFailure = dwError;
  r.EndAttempt();
}

std::vector<std::string> HeaderLines(LPCSTR psz, DWORD dwLength) {
  if (!psz) return {};
  std::string str = dwLength == (DWORD)-1 ? std::string(psz) : std::string(psz, strnlen(psz, dwLength));
  return Split(str, "\r\n");
}

const char *HeaderName(DWORD dwLevel) {
  switch (dwLevel) {
    case HTTP_QUERY_CONTENT_TYPE: return "Content-Type";
    case HTTP_QUERY_CONTENT_LENGTH: return "Content-Length";
    case HTTP_QUERY_DATE: return "Date";
    case HTTP_QUERY_LAST_MODIFIED: return "Last-Modified";
    case HTTP_QUERY_PRAGMA: return "Pragma";
    case HTTP_QUERY_CONNECTION: return "Connection";
    case HTTP_QUERY_CONTENT_ENCODING: return "Content-Encoding";
    case HTTP_QUERY_LOCATION: return "Location";
    case HTTP_QUERY_SERVER: return "Server";
    case HTTP_QUERY_WWW_AUTHENTICATE: return "WWW-Authenticate";
    case HTTP_QUERY_PROXY_AUTHENTICATE: return "Proxy-Authenticate";
    case HTTP_QUERY_ACCEPT_RANGES: return "Accept-Ranges";
    case HTTP_QUERY_SET_COOKIE: return "Set-Cookie";
    default: return nullptr;
  }
}

// Copies a text out with WinInet's rules: the length with the terminator when it does not fit
// (ERROR_INSUFFICIENT_BUFFER), else the length without it.
BOOL CopyText(const std::string &str, LPVOID lpBuffer, LPDWORD lpdwLength) {
  if (!lpBuffer || *lpdwLength < str.size() + 1) {
    *lpdwLength = (DWORD)str.size() + 1;
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  memcpy(lpBuffer, str.c_str(), str.size() + 1);
  *lpdwLength = (DWORD)str.size();
  return TRUE;
}

BOOL CopyNumber(DWORD dwValue, LPVOID lpBuffer, LPDWORD lpdwLength) {
  if (!lpBuffer || *lpdwLength < sizeof(DWORD)) {
    *lpdwLength = sizeof(DWORD);
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  memcpy(lpBuffer, &dwValue, sizeof dwValue);
  *lpdwLength = sizeof(DWORD);
  return TRUE;
}

// The option field of an option number, for the options that handles keep.
std::optional<DWORD> Options::*TimeoutField(DWORD dwOption) {
  switch (dwOption) {
    case INTERNET_OPTION_CONNECT_TIMEOUT: return &Options::connectTimeout;
    case INTERNET_OPTION_SEND_TIMEOUT: case INTERNET_OPTION_DATA_SEND_TIMEOUT: return &Options::sendTimeout;
    case INTERNET_OPTION_RECEIVE_TIMEOUT: case INTERNET_OPTION_DATA_RECEIVE_TIMEOUT: return &Options::receiveTimeout;
    default: return nullptr;
  }
}

std::optional<std::string> Options::*TextField(DWORD dwOption) {
  switch (dwOption) {
    case INTERNET_OPTION_USERNAME: return &Options::user;
    case INTERNET_OPTION_PASSWORD: return &Options::password;
    case INTERNET_OPTION_PROXY_USERNAME: return &Options::proxyUser;
    case INTERNET_OPTION_PROXY_PASSWORD: return &Options::proxyPassword;
    case INTERNET_OPTION_USER_AGENT: return &Options::agent;
    default: return nullptr;
  }
}

}  // namespace

}  // namespace w32

using namespace w32;

W32API_FN HINTERNET WINAPI InternetOpenA(LPCSTR lpszAgent, DWORD dwAccessType, LPCSTR lpszProxy,
                                         LPCSTR lpszProxyBypass, DWORD dwFlags) {
  auto p = std::make_shared<Session>();
  switch (dwAccessType) {
    case INTERNET_OPEN_TYPE_PRECONFIG:
    case INTERNET_OPEN_TYPE_PRECONFIG_WITH_NO_AUTODETECT:
      p->proxy = ReadPreconfiguredProxy();
      break;
    case INTERNET_OPEN_TYPE_DIRECT:
      break;
    case INTERNET_OPEN_TYPE_PROXY:
      if (!lpszProxy || !*lpszProxy) return FailHandle(ERROR_INVALID_PARAMETER);
      p->proxy.strServers = lpszProxy;
      p->proxy.strBypass = lpszProxyBypass ? lpszProxyBypass : "";
      break;
    default:
      return FailHandle(ERROR_INVALID_PARAMETER);
  }
  p->m_options.agent = lpszAgent ? lpszAgent : "";
  return AddHandle(p);
}

W32API_FN HINTERNET WINAPI InternetConnectA(HINTERNET hInternet, LPCSTR lpszServerName, INTERNET_PORT nServerPort,
                                            LPCSTR lpszUserName, LPCSTR lpszPassword, DWORD dwService,
                                            DWORD dwFlags, DWORD_PTR dwContext) {
  std::shared_ptr<Session> pSession = FindAs<Session>(hInternet, INTERNET_HANDLE_TYPE_INTERNET);
  if (!pSession) return nullptr;
  if (!lpszServerName || !*lpszServerName) return FailHandle(ERROR_INVALID_PARAMETER);
  if (dwService != INTERNET_SERVICE_HTTP) return FailHandle(ERROR_NOT_SUPPORTED);
  auto p = std::make_shared<Connection>();
  p->m_pParent = pSession;
  p->strServer = lpszServerName;
  p->nPort = nServerPort;
  p->dwFlags = dwFlags;
  if (lpszUserName) p->m_options.user = lpszUserName;
  if (lpszPassword) p->m_options.password = lpszPassword;
  return AddHandle(p);
}

W32API_FN HINTERNET WINAPI HttpOpenRequestA(HINTERNET hConnect, LPCSTR lpszVerb, LPCSTR lpszObjectName,
                                            LPCSTR lpszVersion, LPCSTR lpszReferrer, LPCSTR *lplpszAcceptTypes,
                                            DWORD dwFlags, DWORD_PTR dwContext) {
  std::shared_ptr<Connection> pConn = FindAs<Connection>(hConnect, INTERNET_HANDLE_TYPE_CONNECT_HTTP);
  if (!pConn) return nullptr;
  InitCurl();
  auto p = std::make_shared<Request>();
  p->m_pParent = pConn;
  p->m_pConnection = pConn;
  p->m_pSession = std::static_pointer_cast<Session>(pConn->m_pParent);
  p->m_strVerb = lpszVerb && *lpszVerb ? lpszVerb : "GET";
  p->m_strObject = lpszObjectName ? lpszObjectName : "";
  p->m_strVersion = lpszVersion && *lpszVersion ? lpszVersion : "HTTP/1.1";
  p->m_strReferrer = lpszReferrer ? lpszReferrer : "";
  for (LPCSTR *pp = lplpszAcceptTypes; pp && *pp; ++pp) p->m_strAccept += (p->m_strAccept.empty() ? "" : ", ") + std::string(*pp);
  p->m_dwFlags = dwFlags;
  p->m_pMulti = curl_multi_init();
  if (!p->m_pMulti) return FailHandle(ERROR_NOT_ENOUGH_MEMORY);
  return AddHandle(p);
}

W32API_FN BOOL WINAPI HttpAddRequestHeadersA(HINTERNET hRequest, LPCSTR lpszHeaders, DWORD dwHeadersLength,
                                             DWORD dwModifiers) {
  std::shared_ptr<Request> r = FindAs<Request>(hRequest, INTERNET_HANDLE_TYPE_HTTP_REQUEST);
  if (!r) return FALSE;
  std::vector<std::string> lines = HeaderLines(lpszHeaders, dwHeadersLength);
  if (lines.empty()) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> lock(r->m_lock);
  for (const std::string &strLine : lines) {
    size_t nColon = strLine.find(':');
    if (nColon == std::string::npos || nColon == 0) return Fail(ERROR_INTERNET_INVALID_OPTION);
    std::string strName = Trim(strLine.substr(0, nColon)), strValue = Trim(strLine.substr(nColon + 1));
    auto it = r->m_headers.begin();
    for (; it != r->m_headers.end(); ++it)
      if (strncasecmp(it->c_str(), strName.c_str(), strName.size()) == 0 && (*it)[strName.size()] == ':') break;
    bool bExists = it != r->m_headers.end();
    if (dwModifiers & HTTP_ADDREQ_FLAG_REPLACE) {
      if (bExists) {
        if (strValue.empty()) r->m_headers.erase(it);
        else *it = strName + ": " + strValue;
      } else if (dwModifiers & HTTP_ADDREQ_FLAG_ADD) {
        if (!strValue.empty()) r->m_headers.push_back(strName + ": " + strValue);
      } else {
        return Fail(ERROR_HTTP_HEADER_NOT_FOUND);
      }
    } else if (dwModifiers & HTTP_ADDREQ_FLAG_ADD_IF_NEW) {
      if (bExists) return Fail(ERROR_HTTP_HEADER_ALREADY_EXISTS);
      r->m_headers.push_back(strName + ": " + strValue);
    } else if (bExists && (dwModifiers & (HTTP_ADDREQ_FLAG_COALESCE_WITH_COMMA | HTTP_ADDREQ_FLAG_COALESCE_WITH_SEMICOLON))) {
      *it += ((dwModifiers & HTTP_ADDREQ_FLAG_COALESCE_WITH_COMMA) ? ", " : "; ") + strValue;
    } else {
      r->m_headers.push_back(strName + ": " + strValue);
    }
  }
  return TRUE;
}

W32API_FN BOOL WINAPI HttpSendRequestA(HINTERNET hRequest, LPCSTR lpszHeaders, DWORD dwHeadersLength,
                                       LPVOID lpOptional, DWORD dwOptionalLength) {
  std::shared_ptr<Request> r = FindAs<Request>(hRequest, INTERNET_HANDLE_TYPE_HTTP_REQUEST);
  if (!r) return FALSE;
  std::lock_guard<std::mutex> lock(r->m_lock);
  std::vector<std::string> extra = HeaderLines(lpszHeaders, dwHeadersLength);
  r->m_strBody.assign(lpOptional ? (const char *)lpOptional : "", lpOptional ? dwOptionalLength : 0);
  r->m_bSent = false;
  bool bProxyAuth = false, bServerAuth = false;
  bool bMayAuth = (r->m_dwFlags & INTERNET_FLAG_NO_AUTH) == 0;
  for (;;) {
    DWORD dwError = StartAttempt(*r, extra, bProxyAuth, bServerAuth);
    if (!dwError) dwError = Pump(*r, [&] { return r->m_bHeadersDone; });
    if (!dwError && !r->m_bHeadersDone) {
      dwError = TransferError(*r);
      if (!dwError) dwError = ERROR_HTTP_INVALID_SERVER_RESPONSE;
    }
    if (dwError) {
      RecordFailure(*r, dwError);
      return Fail(dwError);
    }
    std::vector<ResponseHeader> headers = HeadersOf(r->m_strResponse);
    DWORD dwStatus = StatusOf(r->m_strResponse);
    if (bMayAuth && dwStatus == 407 && r->m_bViaHttpProxy && !bProxyAuth &&
        !TextOption(r.get(), &Options::proxyUser).empty() && OffersBasic(headers, "Proxy-Authenticate")) {
      bProxyAuth = true;
      continue;
    }
    if (bMayAuth && dwStatus == 401 && !bServerAuth && !TextOption(r.get(), &Options::user).empty() &&
        OffersBasic(headers, "WWW-Authenticate")) {
      bServerAuth = true;
      continue;
    }
    r->m_response = headers;
    r->m_strStatusLine = r->m_strResponse.substr(0, r->m_strResponse.find_first_of("\r\n"));
    r->m_bSent = true;
    return TRUE;
  }
}

W32API_FN BOOL WINAPI HttpQueryInfoA(HINTERNET hRequest, DWORD dwInfoLevel, LPVOID lpBuffer,
                                     LPDWORD lpdwBufferLength, LPDWORD lpdwIndex) {
  std::shared_ptr<Request> r = FindAs<Request>(hRequest, INTERNET_HANDLE_TYPE_HTTP_REQUEST);
  if (!r) return FALSE;
  if (!lpdwBufferLength) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> lock(r->m_lock);
  DWORD dwLevel = dwInfoLevel & HTTP_QUERY_HEADER_MASK;
  DWORD dwModifiers = dwInfoLevel & HTTP_QUERY_MODIFIER_FLAGS_MASK;
  DWORD dwIndex = lpdwIndex ? *lpdwIndex : 0;
  bool bRequestHeaders = (dwModifiers & HTTP_QUERY_FLAG_REQUEST_HEADERS) != 0;
  if (!bRequestHeaders && !r->m_bSent) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);

  std::string strValue;
  bool bFound = false;
  if (!bRequestHeaders && (dwLevel == HTTP_QUERY_STATUS_CODE || dwLevel == HTTP_QUERY_STATUS_TEXT ||
                           dwLevel == HTTP_QUERY_VERSION || dwLevel == HTTP_QUERY_RAW_HEADERS ||
                           dwLevel == HTTP_QUERY_RAW_HEADERS_CRLF)) {
    const std::string &strLine = r->m_strStatusLine;
    size_t nSpace1 = strLine.find(' '), nSpace2 = strLine.find(' ', nSpace1 == std::string::npos ? 0 : nSpace1 + 1);
    bFound = dwIndex == 0;
    if (dwLevel == HTTP_QUERY_STATUS_CODE) {
      strValue = std::to_string(StatusOf(strLine));
    } else if (dwLevel == HTTP_QUERY_STATUS_TEXT) {
      strValue = nSpace2 == std::string::npos ? std::string() : strLine.substr(nSpace2 + 1);
    } else if (dwLevel == HTTP_QUERY_VERSION) {
      strValue = strLine.substr(0, nSpace1);
    } else {
      bool bCrlf = dwLevel == HTTP_QUERY_RAW_HEADERS_CRLF;
      strValue = strLine + (bCrlf ? "\r\n" : std::string(1, '\0'));
      for (const ResponseHeader &h : r->m_response)
        strValue += h.strName + ": " + h.strValue + (bCrlf ? "\r\n" : std::string(1, '\0'));
      if (bCrlf) strValue += "\r\n";
      if (!bCrlf) {
        // Lines each ended by a zero and one more zero at the end.
        if (!lpBuffer || *lpdwBufferLength < strValue.size() + 1) {
          *lpdwBufferLength = (DWORD)strValue.size() + 1;
          return Fail(ERROR_INSUFFICIENT_BUFFER);
        }
        memcpy(lpBuffer, strValue.data(), strValue.size());
        ((char *)lpBuffer)[strValue.size()] = 0;
        *lpdwBufferLength = (DWORD)strValue.size();
        if (lpdwIndex) *lpdwIndex = dwIndex + 1;
        return TRUE;
      }
    }
  } else {
    std::string strName;
    if (dwLevel == HTTP_QUERY_CUSTOM) {
      if (!lpBuffer) return Fail(ERROR_INVALID_PARAMETER);
      strName = std::string((const char *)lpBuffer, strnlen((const char *)lpBuffer, *lpdwBufferLength));
    } else if (const char *pszName = HeaderName(dwLevel)) {
      strName = pszName;
    } else {
      return Fail(ERROR_HTTP_INVALID_QUERY_REQUEST);
    }
    std::vector<ResponseHeader> request;
    if (bRequestHeaders)
      for (const std::string &h : r->m_headers) request.push_back({h.substr(0, h.find(':')), Trim(h.substr(h.find(':') + 1))});
    const std::vector<ResponseHeader> &headers = bRequestHeaders ? request : r->m_response;
    DWORD dwSeen = 0;
    for (const ResponseHeader &h : headers) {
      if (!EqualNoCase(h.strName, strName.c_str())) continue;
      if (dwModifiers & HTTP_QUERY_FLAG_COALESCE) {
        strValue += (bFound ? ", " : "") + h.strValue;
        bFound = true;
      } else if (dwSeen++ == dwIndex) {
        strValue = h.strValue;
        bFound = true;
        break;
      }
    }
  }
  if (!bFound) return Fail(ERROR_HTTP_HEADER_NOT_FOUND);

  BOOL bOk;
  if (dwModifiers & HTTP_QUERY_FLAG_NUMBER) {
    bOk = CopyNumber((DWORD)strtoul(strValue.c_str(), nullptr, 10), lpBuffer, lpdwBufferLength);
  } else if (dwModifiers & HTTP_QUERY_FLAG_SYSTEMTIME) {
    time_t t = curl_getdate(strValue.c_str(), nullptr);
    if (t == (time_t)-1) return Fail(ERROR_HTTP_INVALID_HEADER);
    if (!lpBuffer || *lpdwBufferLength < sizeof(SYSTEMTIME)) {
      *lpdwBufferLength = sizeof(SYSTEMTIME);
      return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    struct tm tmUtc;
    gmtime_r(&t, &tmUtc);
    SYSTEMTIME st = {(WORD)(tmUtc.tm_year + 1900), (WORD)(tmUtc.tm_mon + 1), (WORD)tmUtc.tm_wday,
                     (WORD)tmUtc.tm_mday, (WORD)tmUtc.tm_hour, (WORD)tmUtc.tm_min, (WORD)tmUtc.tm_sec, 0};
    memcpy(lpBuffer, &st, sizeof st);
    *lpdwBufferLength = sizeof st;
    bOk = TRUE;
  } else {
    bOk = CopyText(strValue, lpBuffer, lpdwBufferLength);
  }
  if (bOk && lpdwIndex) *lpdwIndex = dwIndex + 1;
  return bOk;
}

W32API_FN BOOL WINAPI InternetReadFile(HINTERNET hFile, LPVOID lpBuffer, DWORD dwNumberOfBytesToRead,
                                       LPDWORD lpdwNumberOfBytesRead) {
  if (!lpdwNumberOfBytesRead) return Fail(ERROR_INVALID_PARAMETER);
  *lpdwNumberOfBytesRead = 0;
  std::shared_ptr<Request> r = FindAs<Request>(hFile, INTERNET_HANDLE_TYPE_HTTP_REQUEST);
  if (!r) return FALSE;
  std::lock_guard<std::mutex> lock(r->m_lock);
  if (!r->m_bSent) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
  if (dwNumberOfBytesToRead == 0) return TRUE;
  if (!lpBuffer) return Fail(ERROR_INVALID_PARAMETER);
  if (r->m_dwFailure) return Fail(r->m_dwFailure);
  if (r->Available() == 0 && r->m_pEasy) {
    if (r->m_bPaused) {
      r->m_bPaused = false;
      curl_easy_pause(r->m_pEasy, CURLPAUSE_CONT);
    }
    if (DWORD dwError = Pump(*r, [&] { return r->Available() > 0; })) {
      RecordFailure(*r, dwError);
      return Fail(dwError);
    }
  }
  size_t cb = r->Available();
  if (cb == 0) {
    // The end of the body, or the failure that ended it.
    if (r->m_bDone && r->m_result != CURLE_OK) {
      DWORD dwError = TransferError(*r);
      RecordFailure(*r, dwError);
      return Fail(dwError);
    }
    r->EndAttempt();
    return TRUE;
  }
  if (cb > dwNumberOfBytesToRead) cb = dwNumberOfBytesToRead;
  memcpy(lpBuffer, r->m_strPending.data() + r->m_nPendingPos, cb);
  r->m_nPendingPos += cb;
  *lpdwNumberOfBytesRead = (DWORD)cb;
  return TRUE;
}

W32API_FN BOOL WINAPI InternetSetOptionA(HINTERNET hInternet, DWORD dwOption, LPVOID lpBuffer,
                                         DWORD dwBufferLength) {
  std::shared_ptr<Object> p;
  if (hInternet) {
    p = FindHandle(hInternet);
    if (!p) return Fail(ERROR_INVALID_HANDLE);
  }
  if (dwOption == INTERNET_OPTION_REFRESH || dwOption == INTERNET_OPTION_SETTINGS_CHANGED) return TRUE;
  std::optional<DWORD> Options::*pTimeout = TimeoutField(dwOption);
  std::optional<std::string> Options::*pText = TextField(dwOption);
  if (!pTimeout && !pText) return Fail(ERROR_INTERNET_INVALID_OPTION);
  if (!lpBuffer) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> lock(g_lock);
  Options &options = p ? p->m_options : g_processOptions;
  if (pTimeout) {
    if (dwBufferLength < sizeof(DWORD)) return Fail(ERROR_INTERNET_BAD_OPTION_LENGTH);
    DWORD dw;
    memcpy(&dw, lpBuffer, sizeof dw);
    options.*pTimeout = dw;
  } else {
    const char *psz = (const char *)lpBuffer;
    options.*pText = dwBufferLength ? std::string(psz, strnlen(psz, dwBufferLength)) : std::string(psz);
  }
  return TRUE;
}

W32API_FN BOOL WINAPI InternetQueryOptionA(HINTERNET hInternet, DWORD dwOption, LPVOID lpBuffer,
                                           LPDWORD lpdwBufferLength) {
  if (!lpdwBufferLength) return Fail(ERROR_INVALID_PARAMETER);
  std::shared_ptr<Object> p;
  if (hInternet) {
    p = FindHandle(hInternet);
    if (!p) return Fail(ERROR_INVALID_HANDLE);
  }
  if (dwOption == INTERNET_OPTION_HANDLE_TYPE) {
    if (!p) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return CopyNumber(p->m_dwType, lpBuffer, lpdwBufferLength);
  }
  if (dwOption == INTERNET_OPTION_URL) {
    if (!p || p->m_dwType != INTERNET_HANDLE_TYPE_HTTP_REQUEST) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    Request &r = static_cast<Request &>(*p);
    std::lock_guard<std::mutex> lock(r.m_lock);
    return CopyText(r.m_strUrl, lpBuffer, lpdwBufferLength);
  }
  if (std::optional<DWORD> Options::*pTimeout = TimeoutField(dwOption)) {
    net::Limits limits = net::CurrentLimits();
    DWORD dwDefault = dwOption == INTERNET_OPTION_CONNECT_TIMEOUT ? limits.dwConnectMs : limits.dwReceiveMs;
    return CopyNumber(Inherited(p.get(), pTimeout).value_or(dwDefault), lpBuffer, lpdwBufferLength);
  }
  if (std::optional<std::string> Options::*pText = TextField(dwOption))
    return CopyText(TextOption(p.get(), pText), lpBuffer, lpdwBufferLength);
  return Fail(ERROR_INTERNET_INVALID_OPTION);
}

W32API_FN BOOL WINAPI InternetCloseHandle(HINTERNET hInternet) {
  std::vector<std::shared_ptr<Object>> closed;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = g_handles.find((uintptr_t)hInternet);
    if (it == g_handles.end()) return Fail(ERROR_INVALID_HANDLE);
    Object *pClosed = it->second.get();
    // The handle goes with every handle made from it.
    for (auto i = g_handles.begin(); i != g_handles.end();) {
      bool bBelow = false;
      for (Object *q = i->second.get(); q && !bBelow; q = q->m_pParent.get()) bBelow = q == pClosed;
      if (bBelow) {
        closed.push_back(i->second);
        i = g_handles.erase(i);
      } else {
        ++i;
      }
    }
  }
  // A request that another thread is transferring ends there with ERROR_INTERNET_OPERATION_CANCELLED.
  for (auto &p : closed) {
    if (p->m_dwType != INTERNET_HANDLE_TYPE_HTTP_REQUEST) continue;
    Request &r = static_cast<Request &>(*p);
    r.m_bCancelled = true;
    curl_multi_wakeup(r.m_pMulti);
  }
  return TRUE;
}

W32API_FN BOOL WINAPI InternetGetLastResponseInfoA(LPDWORD lpdwError, LPSTR lpszBuffer,
                                                   LPDWORD lpdwBufferLength) {
  if (!lpdwError || !lpdwBufferLength) return Fail(ERROR_INVALID_PARAMETER);
  *lpdwError = 0;
  return CopyText(t_strResponseInfo, lpszBuffer, lpdwBufferLength);
}

W32API_FN DWORD WINAPI InternetAttemptConnect(DWORD dwReserved) { return ERROR_SUCCESS; }
