// The transfer client: proxy settings and the own HTTP/1.0 transfers over Winsock 1.1.
#include "movrel.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include <winsock.h>

// Winsock 1.1 names the ways of shutdown by number only.
#ifndef SD_RECEIVE
#define SD_RECEIVE 0x00
#endif

#include "../foundation/results.h"
#include "../foundation/setuplog.h"
#include "../foundation/textutil.h"
#include "movrel_internal.h"
#include "stream.h"

using movrel::kBufferSize;
using movrel::Since;
using movrel::WriteError;
typedef movrel::NetError SocketError;

// A short write counts as a failure like a refused one. The exception ends the attempt as
// HTTPRES_NO_INIT, which GetInetFile does not repeat, since a local write error is not the
// server's doing.
void movrel::WriteBody(Stream *pDest, const void *pData, DWORD cbData) {
  LONG nWritten = 0;
  if (pDest->Write(pData, cbData, &nWritten) && nWritten == (LONG)cbData) return;
  FileStream *pFile = dynamic_cast<FileStream *>(pDest);
  // Only a FileStream can tell its error code; for other streams, or a code of 0, the general
  // failure is thrown, so the code is never 0.
  DWORD dwError = pFile ? pFile->GetLastErrorCode() : 0;
  throw WriteError{dwError ? dwError : (DWORD)ERROR_GEN_FAILURE};
}

namespace {

const char kUserAgent[] = "User-Agent: Movrel/4.10\r\n";
const int kReceiveSize = 65536;

DWORD WsaError() {
  int n = WSAGetLastError();
  return n ? (DWORD)n : ERROR_ACCESS_DENIED;  // a failure without a code counts as 5
}

// Changes only A to Z, independent of the locale, so header names can be searched in lower case
// and other bytes keep their value.
void LowerAscii(std::string &str) {
  for (char &c : str)
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
}

}  // namespace

// Where one address goes: the host part ("host" or "host:port" after "http://"), the
// destination's host and port, the path sent, and where the connection goes.
struct Movrel::Target {
  // Sent as the Host header with its port, as in "host:8081", while strHost without the port is
  // what gets resolved.
  std::string strHostPart;
  std::string strHost;
  int nPort = 80;
  std::string strPath;
  std::string strConnectHost;
  int nConnectPort = 80;
};

// One connection of an attempt: its socket, its start (for the whole attempt's time limit), its
// pace, and what is known of the transfer's total.
struct Movrel::Attempt {
  explicit Attempt(const NetTimeLimits &limits)
      : m_Limits(limits), m_dwStart(GetTickCount()), m_Pace(limits.m_dwFloorBytesPerSecond, limits.m_dwFloorWindowMs) {}
  ~Attempt() { Close(); }
  Attempt(const Attempt &) = delete;
  Attempt &operator=(const Attempt &) = delete;

  void Close() {
    if (m_Socket == INVALID_SOCKET) return;
    shutdown(m_Socket, SD_RECEIVE);
    closesocket(m_Socket);
    m_Socket = INVALID_SOCKET;
  }
  // Ends the attempt when its whole time is used up, or when it has gone slower than the floor.
  void CheckDeadline() {
    if (Since(m_dwStart) >= m_Limits.m_dwTransferMs || m_Pace.Stalled()) throw SocketError{WSAETIMEDOUT};
  }

  SOCKET m_Socket = INVALID_SOCKET;
  const NetTimeLimits &m_Limits;
  DWORD m_dwStart;
  movrel::PaceFloor m_Pace;
  bool m_bTotalKnown = false;
  bool m_bAnswered = false;  // the answer's header has arrived
  LONG m_nLimit = -1;        // the most bytes the body may have (the expected size), -1 when any
};

Movrel::Movrel(PrgCallbackFn pfnCallback) : m_pfnCallback(pfnCallback) {}

Movrel::~Movrel() {
  UnloadWininet();
  CleanupWinsock();
}

// ---- Proxy settings ----

void Movrel::SetProxy(int nKind, const char *pszHost, int nPort) {
  // A new setting starts undecided, so the next 407 from an HTTP proxy is judged afresh. The
  // system setting skips that and goes straight to WinINet.
  m_nProxyKind = nKind;
  m_nAuthMode = AUTH_UNDECIDED;
  UnloadWininet();
  if (nKind == NETACC_SYSTEM) m_nAuthMode = AUTH_WININET;
  bool bHost = pszHost && *pszHost;
  // Without a host the earlier host and port stay stored. They do no harm to a direct connection,
  // since ParseUrlForWinsock uses them only for the HTTP and SOCKS4 kinds. A port of 0 becomes
  // 8080 or 1080.
  if ((nKind == NETACC_HTTP || nKind == NETACC_SOCKS4) && bHost) {
    m_strProxyHost = pszHost;
    m_nProxyPort = nPort ? nPort : nKind == NETACC_HTTP ? 8080 : 1080;
  } else if (nKind == NETACC_NOT_SET && bHost) {
    m_strProxyHost = pszHost;
    m_nProxyPort = nPort;
  }
  if (!m_strProxyHost.empty())
    g_SetupLog.Printf(LOG_NRM, LOGCAT_INTERNET, "MOVREL: Proxy %s:%d", m_strProxyHost.c_str(), m_nProxyPort);
  g_SetupLog.Printf(LOG_NRM, LOGCAT_INTERNET, "MOVREL: Type: %d", m_nProxyKind);
  g_SetupLog.Printf(LOG_NRM, LOGCAT_INTERNET, "MOVREL: Auth: %d", m_nAuthMode);
  if (!m_strProxyUser.empty())
    g_SetupLog.Printf(LOG_NRM, LOGCAT_INTERNET, "MOVREL: Proxy l/p: %s/***", m_strProxyUser.c_str());
}

void Movrel::SetProxyCredentials(const char *pszUser, const char *pszPassword) {
  // The old secrets are overwritten before the assignment, because a string that needs a larger
  // buffer releases the old one with its content still in it.
  WipeSecret(&m_strProxyPassword[0], m_strProxyPassword.size());
  WipeSecret(&m_strBasicCredentials[0], m_strBasicCredentials.size());
  m_strProxyUser = pszUser ? pszUser : "";
  m_strProxyPassword = pszPassword ? pszPassword : "";
  // Basic authentication encodes user and password joined by a colon: user "a" with password "b"
  // gives "a:b", encoded as "YTpi". Both working copies are wiped below.
  std::string strPair = m_strProxyUser + ":" + m_strProxyPassword;
  std::vector<char> encoded(Base64Size((DWORD)strPair.size()));
  Base64Encode((const BYTE *)strPair.data(), (DWORD)strPair.size(), encoded.data());
  m_strBasicCredentials = encoded.data();
  WipeSecret(&strPair[0], strPair.size());
  WipeSecret(encoded.data(), encoded.size());
}

void Movrel::GetProxy(int *pnKind, std::string *pstrHost, int *pnPort) const {
  if (pnKind) *pnKind = m_nProxyKind;
  if (pstrHost) *pstrHost = m_strProxyHost;
  if (pnPort) *pnPort = m_nProxyPort;
}

void Movrel::GetProxyCredentials(std::string *pstrUser, std::string *pstrPassword) const {
  if (pstrUser) *pstrUser = m_strProxyUser;
  if (pstrPassword) *pstrPassword = m_strProxyPassword;
}

bool Movrel::IsProxyTypeAvailable(int nKind) const {
  if (nKind == NETACC_DIRECT) return !m_bSeen407;
  if (nKind == NETACC_SYSTEM) {
    // Loading the library is the test for its presence; the reference is given back at once, and
    // the check is skipped when the client already holds the library.
    if (m_bWininetLoaded) return true;
    HMODULE hModule = LoadLibraryA("wininet.dll");
    if (!hModule) return false;
    FreeLibrary(hModule);
    return true;
  }
  return true;
}

// ---- Progress ----

void Movrel::Report(int nEvent, int nValue, const char *pszText) {
  if (m_pfnCallback && m_pfnCallback(nEvent, nValue, pszText) == -1) throw UserAbort();
}

// Ignores a cancel answer, for calls made where no handler for UserAbort is left, as at the end of
// WinsockAttempt.
void Movrel::ReportQuietly(int nEvent, int nValue) {
  if (m_pfnCallback) m_pfnCallback(nEvent, nValue, nullptr);
}

// ---- Addresses and names ----

bool Movrel::IsHttpUrl(const char *pszAddress) { return pszAddress && strncmp(pszAddress, "http://", 7) == 0; }

std::string Movrel::FileUrlToPath(const char *pszAddress) {
  std::string strPath = pszAddress ? pszAddress : "";
  if (strPath.compare(0, 7, "file://") == 0) strPath.erase(0, 7);
  std::replace(strPath.begin(), strPath.end(), '/', '\\');
  return strPath;
}

// Returns the address in network byte order, ready for sockaddr_in, or INADDR_NONE on failure. It
// has its own WSAStartup and WSACleanup pair; Winsock counts these, so it works before InitWinsock
// and does not end the client's own start.
DWORD Movrel::ResolveHost(const char *pszHost) {
  if (!pszHost || !*pszHost) return INADDR_NONE;
  WSADATA data;
  if (WSAStartup(MAKEWORD(1, 1), &data) != 0) return INADDR_NONE;
  DWORD dwAddress = INADDR_NONE;
  // A name that begins with a digit is first read as a dotted address; names such as
  // "3proxy.lan" that are none are looked up like every other name.
  if (*pszHost >= '0' && *pszHost <= '9') dwAddress = inet_addr(pszHost);
  if (dwAddress == INADDR_NONE) {
    struct hostent *pEntry = gethostbyname(pszHost);
    // The entry belongs to Winsock, so the four bytes are copied out before WSACleanup.
    if (pEntry && pEntry->h_addrtype == AF_INET && pEntry->h_length == 4 && pEntry->h_addr_list[0])
      memcpy(&dwAddress, pEntry->h_addr_list[0], 4);
  }
  WSACleanup();
  return dwAddress;
}

void Movrel::GetLocalHostInfo(std::string *pstrName, std::string *pstrAddress) {
  WSADATA data;
  // When Winsock does not start, both out values stay as the caller set them; after that point
  // they hold at least the placeholders.
  if (WSAStartup(MAKEWORD(1, 1), &data) != 0) return;
  *pstrName = "unknown";
  *pstrAddress = "?.?.?.?";
  char szName[256];
  if (gethostname(szName, sizeof(szName)) == 0) {
    struct hostent *pEntry = gethostbyname(szName);
    // Name and address are replaced together, so a name that does not resolve leaves both
    // placeholders in place.
    if (pEntry && pEntry->h_addrtype == AF_INET && pEntry->h_length == 4 && pEntry->h_addr_list[0]) {
      const BYTE *p = (const BYTE *)pEntry->h_addr_list[0];
      char szAddress[32];
      _snprintf(szAddress, sizeof(szAddress), "%d.%d.%d.%d", p[0], p[1], p[2], p[3]);
      *pstrName = szName;
      *pstrAddress = szAddress;
    }
  }
  WSACleanup();
}

Movrel::Target Movrel::ParseUrlForWinsock(const char *pszAddress) {
  Target t;
  std::string strRest = pszAddress;
  if (IsHttpUrl(pszAddress)) strRest.erase(0, 7);
  size_t nSlash = strRest.find('/');
  t.strHostPart = strRest.substr(0, nSlash);
  std::string strFromSlash = nSlash == std::string::npos ? t.strHostPart : strRest.substr(nSlash);
  size_t nColon = t.strHostPart.find(':');
  t.strHost = t.strHostPart.substr(0, nColon);
  t.nPort = nColon == std::string::npos ? 80 : atoi(t.strHostPart.c_str() + nColon + 1);
  // An HTTP proxy needs the whole address in the request line to know the destination; a server
  // reached directly or through SOCKS4 gets the path alone.
  t.strPath = m_nProxyKind == NETACC_HTTP ? std::string(pszAddress) : strFromSlash;
  if (m_nProxyKind == NETACC_HTTP || m_nProxyKind == NETACC_SOCKS4) {
    t.strConnectHost = m_strProxyHost;
    t.nConnectPort = m_nProxyPort;
  } else {
    t.strConnectHost = t.strHost;
    t.nConnectPort = t.nPort;
  }
  m_strHost = t.strHostPart;
  m_strPath = t.strPath;
  // This is the port connected to, so with a proxy it is the proxy's port and not that of the
  // address.
  m_nPort = t.nConnectPort;
  return t;
}

// ---- Winsock ----

DWORD Movrel::InitWinsock() {
  // One successful start serves all transfers of this object and is matched by the single
  // WSACleanup in CleanupWinsock.
  if (m_bWinsockStarted) return 0;
  WSADATA data;
  int n = WSAStartup(MAKEWORD(1, 1), &data);
  if (n != 0) return (DWORD)n;
  m_bWinsockStarted = 1;
  return 0;
}

void Movrel::CleanupWinsock() {
  if (!m_bWinsockStarted) return;
  WSACleanup();
  m_bWinsockStarted = 0;
}

// Waits until the socket can be read (bWrite false) or written, or a connect finished, in
// waits of at most one second: each silent second reports "no bytes" to the callback, which
// keeps a cancel working.  The wait ends with WSAETIMEDOUT after dwLimitMs, or when the whole
// attempt's time is used up.
void Movrel::WaitSocket(Attempt &a, bool bWrite, DWORD dwLimitMs) {
  DWORD dwWaited = 0;
  for (;;) {
    a.CheckDeadline();
    // A limit of 2500 ms gives waits of 1000, 1000 and 500 ms. The sum counts the planned slices,
    // so it reaches the limit exactly and the subtraction cannot go below zero.
    DWORD dwSlice = std::min<DWORD>(1000, dwLimitMs - dwWaited);
    dwSlice = std::min<DWORD>(dwSlice, a.m_Limits.m_dwTransferMs - Since(a.m_dwStart));
    // select overwrites the sets with its result, so they are filled again on every pass.
    fd_set wait, failed;
    FD_ZERO(&wait);
    FD_SET(a.m_Socket, &wait);
    FD_ZERO(&failed);
    FD_SET(a.m_Socket, &failed);
    struct timeval tv;
    tv.tv_sec = (LONG)(dwSlice / 1000);
    tv.tv_usec = (LONG)(dwSlice % 1000) * 1000;
    // Windows reports a failed non-blocking connect in the third set and not as writable; without
    // that set a refused connection would be noticed only at the time limit. The first argument is
    // ignored on Windows.
    int n = select(0, bWrite ? nullptr : &wait, bWrite ? &wait : nullptr, bWrite ? &failed : nullptr, &tv);
    if (n == SOCKET_ERROR) throw SocketError{WsaError()};
    if (n > 0) return;
    dwWaited += dwSlice;
    Report(EVT_BYTES, 0);
    if (dwWaited >= dwLimitMs) throw SocketError{WSAETIMEDOUT};
  }
}

// Returns 0 or an error code, and leaves an opened socket in the attempt, whose Close releases it
// after a later failure. A cancel during the wait is not caught here and reaches WinsockAttempt.
DWORD Movrel::WinsockTcpConnect(Attempt &a, const std::string &strHost, int nPort) {
  DWORD dwAddress = ResolveHost(strHost.c_str());
  if (dwAddress == INADDR_NONE) return WSAHOST_NOT_FOUND;
  a.m_Socket = socket(AF_INET, SOCK_STREAM, 0);
  if (a.m_Socket == INVALID_SOCKET) {
    DWORD dwError = WsaError();
    g_SetupLog.Printf(LOG_MIN, LOGCAT_PACKAGE, "ERROR:WinsockTcpConnect, socket( AF_INET, SOCK_STREAM, 0 ) returned 0x%08X",
                      dwError);
    return dwError;
  }
  struct sockaddr_in local;
  memset(&local, 0, sizeof(local));
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = INADDR_ANY;
  if (bind(a.m_Socket, (const struct sockaddr *)&local, sizeof(local)) == SOCKET_ERROR) {
    DWORD dwError = WsaError();
    g_SetupLog.Printf(LOG_MIN, LOGCAT_PACKAGE, "ERROR:WinsockTcpConnect, bind( ) returned 0x%08X", dwError);
    closesocket(a.m_Socket);
    a.m_Socket = INVALID_SOCKET;
    return dwError;
  }
  // The socket stays non-blocking: every wait is the client's own, with its time limits.
  u_long nNonBlocking = 1;
  if (ioctlsocket(a.m_Socket, FIONBIO, &nNonBlocking) == SOCKET_ERROR) return WsaError();
  struct sockaddr_in remote;
  memset(&remote, 0, sizeof(remote));
  remote.sin_family = AF_INET;
  remote.sin_port = htons((u_short)nPort);
  remote.sin_addr.s_addr = dwAddress;
  if (connect(a.m_Socket, (const struct sockaddr *)&remote, sizeof(remote)) == 0) return 0;
  DWORD dwError = WsaError();
  // A non-blocking connect normally answers WSAEWOULDBLOCK, which means it is under way; other
  // codes are final.
  if (dwError != WSAEWOULDBLOCK && dwError != WSAEINPROGRESS) return dwError;
  try {
    WaitSocket(a, true, a.m_Limits.m_dwConnectMs);
  } catch (const SocketError &e) {
    return e.dwCode;
  }
  int nResult = 0, nLength = sizeof(nResult);
  // The wait also ends when the connect failed, so the outcome has to be asked for: SO_ERROR is 0
  // for a connection and the error code otherwise.
  if (getsockopt(a.m_Socket, SOL_SOCKET, SO_ERROR, (char *)&nResult, &nLength) == SOCKET_ERROR) return WsaError();
  return (DWORD)nResult;
}

void Movrel::SendWithTimeout(Attempt &a, const char *pData, size_t cbData) {
  while (cbData > 0) {
    int n = send(a.m_Socket, pData, (int)std::min<size_t>(cbData, 0x10000), 0);
    if (n > 0) {
      pData += n;
      cbData -= (size_t)n;
      a.m_Pace.Add((ULONGLONG)n);
      continue;
    }
    DWORD dwError = WsaError();
    if (dwError != WSAEWOULDBLOCK) throw SocketError{dwError};
    WaitSocket(a, true, a.m_Limits.m_dwSendMs);
  }
}

int Movrel::ReceiveWithTimeout(Attempt &a, char *pBuffer, int cbBuffer) {
  for (;;) {
    int n = recv(a.m_Socket, pBuffer, cbBuffer, 0);
    if (n >= 0) {
      a.m_Pace.Add((ULONGLONG)n);
      a.CheckDeadline();
      return n;
    }
    DWORD dwError = WsaError();
    if (dwError != WSAEWOULDBLOCK) throw SocketError{dwError};
    WaitSocket(a, false, a.m_Limits.m_dwReceiveMs);
  }
}

// Asks the proxy to connect to the destination, with the name resolved on this machine because the
// request carries a numeric address. Port and address go out in network byte order, followed by
// the user name and a NUL.
int Movrel::Socks4Connect(Attempt &a, const Target &target, DWORD *pdwStatus) {
  DWORD dwAddress = ResolveHost(target.strHost.c_str());
  u_short nPort = htons((u_short)target.nPort);
  std::string strRequest;
  strRequest += '\x04';
  strRequest += '\x01';
  strRequest.append((const char *)&nPort, 2);
  strRequest.append((const char *)&dwAddress, 4);
  strRequest += m_strProxyUser;
  strRequest += '\0';
  SendWithTimeout(a, strRequest.data(), strRequest.size());
  char reply[8];
  int nHave = 0;
  while (nHave < 8) {
    // The reply can arrive in pieces. Only the bytes still lacking are requested, so nothing that
    // follows the eight bytes is taken from the HTTP answer.
    int n = ReceiveWithTimeout(a, reply + nHave, 8 - nHave);
    if (n == 0) throw SocketError{ERROR_HANDLE_EOF};
    nHave += n;
  }
  BYTE nCode = (BYTE)reply[1];
  if (nCode == 90) return HTTPRES_OK;
  *pdwStatus = nCode;
  // A refusal is returned as a status, so StatusResult can tell a proxy that wants authentication
  // from one that cannot connect.
  return HTTPRES_STATUS;
}

// The Basic credentials go only to the configured HTTP proxy, once its 407 chose Basic.
void Movrel::Authorization(std::string &strRequest) const {
  if (m_nAuthMode == AUTH_BASIC && m_nProxyKind == NETACC_HTTP && !m_strBasicCredentials.empty())
    strRequest += "Proxy-Authorization: Basic " + m_strBasicCredentials + "\r\n";
}

void Movrel::SendGetRequest(Attempt &a, const Target &target) {
  std::string strRequest = "GET " + target.strPath + " HTTP/1.0\r\nHost: " + target.strHostPart +
                           "\r\nPragma: no-cache\r\n" + kUserAgent;
  Authorization(strRequest);
  strRequest += "\r\n";
  SendWithTimeout(a, strRequest.data(), strRequest.size());
  // The text may hold the proxy credentials, so it is overwritten once sent.
  WipeSecret(&strRequest[0], strRequest.size());
}

void Movrel::SendPostRequest(Attempt &a, const Target &target, const void *pBody, DWORD dwLength) {
  char szLength[16];
  _snprintf(szLength, sizeof(szLength), "%lu", dwLength);
  std::string strRequest = "POST " + target.strPath + " HTTP/1.0\r\nHost: " + target.strHostPart + "\r\n" +
                           kUserAgent + "Content-Type: okrv4/stats\r\nContent-Length: " + szLength + "\r\n";
  Authorization(strRequest);
  strRequest += "\r\n";
  // Header and body travel in one string, so both go through the same send loop; the length was
  // announced above, and an empty body sends a Content-Length of 0.
  if (dwLength) strRequest.append((const char *)pBody, dwLength);
  SendWithTimeout(a, strRequest.data(), strRequest.size());
  WipeSecret(&strRequest[0], strRequest.size());
}

void Movrel::ReadResponse(Attempt &a, Stream *pDest, DWORD *pdwStatus, std::string *pstrHeader) {
  char buffer[kBufferSize];
  int nHave = 0;
  size_t nEnd = std::string::npos;
  while (nEnd == std::string::npos) {
    if (nHave == kBufferSize) {
      *pdwStatus = 0;  // the header does not end within the buffer: no status
      return;
    }
    int n = ReceiveWithTimeout(a, buffer + nHave, kBufferSize - nHave);
    if (n == 0) throw SocketError{ERROR_HANDLE_EOF};  // closed before the header ended
    int nFrom = std::max(0, nHave - 3);
    nHave += n;
    const char *pEnd = std::search(buffer + nFrom, buffer + nHave, "\r\n\r\n", "\r\n\r\n" + 4);
    if (pEnd != buffer + nHave) nEnd = (size_t)(pEnd - buffer);
  }

  a.m_bAnswered = true;
  std::string strHeader(buffer, nEnd + 2);
  LowerAscii(strHeader);
  size_t nSpace = strHeader.find(' ');
  DWORD dwStatus = nSpace == std::string::npos ? 0 : (DWORD)strtoul(strHeader.c_str() + nSpace + 1, nullptr, 10);
  *pdwStatus = dwStatus;
  LONGLONG nContentLength = -1;
  size_t nLine = strHeader.find("\r\ncontent-length:");
  if (nLine != std::string::npos) {
    const char *p = strHeader.c_str() + nLine + 17;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p >= '0' && *p <= '9') nContentLength = (LONGLONG)strtoull(p, nullptr, 10);
  }
  if (nContentLength > 0) {
    a.m_bTotalKnown = true;
    Report(EVT_TOTAL, (int)nContentLength);
  }
  if (dwStatus == 407 && pstrHeader) *pstrHeader = strHeader;

  bool bKeep = dwStatus >= 200 && dwStatus <= 299;
  bool bEnough = false;  // a dropped body has been read as far as it may be
  LONGLONG nReceived = 0;
  // Takes a block of the body: it is written whole, and reported to the progress callback in
  // pieces of at most 8,192 bytes.
  auto take = [&](const char *pData, LONGLONG n) {
    // Bytes after the announced length are no part of the body.
    if (nContentLength >= 0 && nReceived + n > nContentLength) n = nContentLength - nReceived;
    if (n <= 0) return;
    // A body longer than the size the caller expects (or than any file of its kind) cannot be
    // the file: it is not written on.  One that is dropped is not read on either.
    if (a.m_nLimit >= 0 && nReceived + n > a.m_nLimit) {
      if (bKeep) throw WriteError{RES_BROKEN_PACKAGE};
      bEnough = true;
      n = a.m_nLimit - nReceived;
    }
    if (bKeep && pDest) movrel::WriteBody(pDest, pData, (DWORD)n);
    for (LONGLONG nDone = 0; nDone < n;) {
      int nPiece = (int)std::min<LONGLONG>(kBufferSize, n - nDone);
      nDone += nPiece;
      nReceived += nPiece;
      Report(EVT_BYTES, nPiece);
      if (a.m_bTotalKnown) Report(EVT_POSITION, (int)nReceived);
    }
  };
  take(buffer + nEnd + 4, nHave - (LONGLONG)(nEnd + 4));
  // The body goes from the socket to the file in blocks of up to 64 KiB: with 8 KiB blocks the
  // calls and acknowledgements cost a download at full speed about a sixth of its throughput.
  std::vector<char> body(kReceiveSize);
  while (!bEnough && (nContentLength < 0 || nReceived < nContentLength)) {
    int n = ReceiveWithTimeout(a, body.data(), kReceiveSize);
    if (n == 0) break;
    take(body.data(), n);
  }
  // A body that ends before its announced length is a broken transfer.
  if (!bEnough && nContentLength >= 0 && nReceived < nContentLength) throw SocketError{ERROR_HANDLE_EOF};
}

int Movrel::WinsockAttempt(const char *pszAddress, const char *pszCaller, Stream *pDest, LONG nSize, LONG nLimit,
                           const void *pBody, DWORD dwLength, bool bPost, DWORD *pdwStatus, std::string *pstrHeader) {
  *pdwStatus = 0;
  if (pstrHeader) pstrHeader->clear();
  DWORD dwError = InitWinsock();
  if (dwError) {
    *pdwStatus = dwError;
    g_SetupLog.Printf(LOG_MIN, LOGCAT_PACKAGE, "ERROR:%s, InitWinsock() returned 0x%08X", pszCaller, dwError);
    return HTTPRES_NO_INIT;
  }
  Target target = ParseUrlForWinsock(pszAddress);
  Attempt a(m_Limits);
  a.m_nLimit = movrel::BodyLimit(nSize, nLimit);
  int nKind = HTTPRES_OK;
  try {
    dwError = WinsockTcpConnect(a, target.strConnectHost, target.nConnectPort);
    if (dwError) {
      *pdwStatus = dwError;
      g_SetupLog.Printf(LOG_MIN, LOGCAT_PACKAGE, "ERROR:%s, WinsockTcpConnect() returned 0x%08X", pszCaller, dwError);
      nKind = HTTPRES_NO_CONNECTION;
    } else {
      if (!bPost && nSize != -1) {
        a.m_bTotalKnown = true;
        Report(EVT_TOTAL, nSize);
      }
      if (m_nProxyKind == NETACC_SOCKS4) nKind = Socks4Connect(a, target, pdwStatus);
      if (nKind == HTTPRES_OK) {
        if (bPost)
          SendPostRequest(a, target, pBody, dwLength);
        else
          SendGetRequest(a, target);
        ReadResponse(a, pDest, pdwStatus, pstrHeader);
        nKind = *pdwStatus >= 200 && *pdwStatus <= 299 ? HTTPRES_OK : HTTPRES_STATUS;
      }
    }
  } catch (const SocketError &e) {
    *pdwStatus = e.dwCode;
    g_SetupLog.Printf(LOG_MIN, LOGCAT_PACKAGE, "ERROR:%s, catch returned 0x%08X", pszCaller, e.dwCode);
    // A server that takes the connection and then does not answer within the time limits is
    // one that cannot be reached: asking it again would only wait as long once more.
    nKind = e.dwCode == WSAETIMEDOUT && !a.m_bAnswered ? HTTPRES_NO_CONNECTION : HTTPRES_BROKEN;
  } catch (const WriteError &e) {
    *pdwStatus = e.dwCode;
    g_SetupLog.Printf(LOG_MIN, LOGCAT_PACKAGE, "ERROR:%s, keeping the answer returned 0x%08X", pszCaller, e.dwCode);
    nKind = HTTPRES_NO_INIT;
  } catch (const UserAbort &) {
    nKind = HTTPRES_CANCELLED;
  }
  if (a.m_bTotalKnown) ReportQuietly(EVT_DONE, 0);
  a.Close();
  return nKind;
}

int Movrel::HttpGetWinsock(const char *pszAddress, Stream *pDest, LONG nSize, DWORD *pdwStatus,
                           std::string *pstrHeader, LONG nLimit) {
  return WinsockAttempt(pszAddress, "HttpGetWinsock", pDest, nSize, nLimit, nullptr, 0, false, pdwStatus, pstrHeader);
}

int Movrel::HttpPostWinsock(const char *pszAddress, const void *pBody, DWORD dwLength, DWORD *pdwStatus,
                            std::string *pstrHeader) {
  return WinsockAttempt(pszAddress, "HttpPostWinsock", nullptr, -1, -1, pBody, dwLength, true, pdwStatus, pstrHeader);
}

// Expects the header in lower case. A proxy may offer several schemes on separate lines: with
// "ntlm" on the first and "basic" on the second, the loop goes on to the second and chooses Basic.
// When no line names it, WinINet takes over the authentication.
void Movrel::DecideAuthMode(const std::string &strHeader) {
  m_nAuthMode = AUTH_WININET;
  for (size_t nAt = strHeader.find("proxy-authenticate"); nAt != std::string::npos;
       nAt = strHeader.find("proxy-authenticate", nAt + 1)) {
    size_t nEnd = strHeader.find("\r\n", nAt);
    std::string strLine = strHeader.substr(nAt, nEnd == std::string::npos ? std::string::npos : nEnd - nAt);
    if (strLine.find("basic") != std::string::npos) {
      m_nAuthMode = AUTH_BASIC;
      return;
    }
  }
}
