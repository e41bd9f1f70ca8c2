// The setup program's transfer client.
//
// Movrel fetches "http://" addresses with a small HTTP/1.0 implementation of its own over
// Winsock 1.1 (directly, through an HTTP proxy with Basic authentication, or through a SOCKS v4
// proxy) or, when the proxy settings ask for it, through WinInet; every other address is copied
// as a file.  It keeps the last request's server and path, the last status and the transfer
// counters for the message variables, reports progress through the progress callback and stops
// when the callback asks to cancel.  Only the main thread uses a client.
//
// Proxy credentials are sent only to the configured HTTP proxy (kind 2): never to a server that
// is reached directly or through SOCKS, and only a 407 answer under kind 2 decides the
// authentication mode.  No transfer waits for ever: connecting, sending, every silence and the
// whole attempt have time limits, and an attempt slower than a floor is stalled
// (SetTimeLimits).  A server that stays silent before its answer's header ends the attempt as
// one that cannot be reached: it is not asked again by the same download.
#ifndef TOVAKSETUP_UPDATE_MOVREL_H
#define TOVAKSETUP_UPDATE_MOVREL_H

#include <windows.h>
#include <wininet.h>

#include <string>

class Stream;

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

// How transfers authenticate with the proxy.
enum AuthMode {
  AUTH_UNDECIDED = 0,  // nothing sent; the first 407 of the HTTP proxy decides
  AUTH_BASIC = 1,      // Basic credentials on the own HTTP requests
  AUTH_WININET = 2     // transfers go through WinInet
};

// The outcome of one transfer attempt.
enum HttpResultKind {
  HTTPRES_OK = 0,            // status 2xx
  HTTPRES_NO_CONNECTION = 1, // could not connect (WinInet: every failure but a time-out, abort or reset)
  HTTPRES_BROKEN = 2,        // connection broken, timed out, or the body ended early
  HTTPRES_STATUS = 3,        // an answer whose status is not 2xx, or a SOCKS refusal
  HTTPRES_NO_INIT = 4,       // Winsock or WinInet could not be started, the destination not written,
                             // or the answer longer than the expected size (status 0x20000011)
  HTTPRES_CANCELLED = 1223   // the user cancelled
};

// Raised inside the client when the progress callback asks to cancel; it never leaves the client.
struct UserAbort {};

// Time limits of a transfer attempt, in milliseconds, and the slowest pace it may keep.
struct NetTimeLimits {
  DWORD m_dwConnectMs = 30000;          // connecting to the server or the proxy
  DWORD m_dwSendMs = 30000;             // the network taking the request
  DWORD m_dwReceiveMs = 60000;          // the longest silence while the answer is awaited or arrives
  DWORD m_dwTransferMs = 3 * 3600000;   // one attempt, from its connection to its last byte
  // An attempt that moves fewer bytes than this many per second over a whole window is stalled
  // (far below any modem; a trickle that never falls silent long enough ends so).  0: no floor.
  DWORD m_dwFloorBytesPerSecond = 64;
  DWORD m_dwFloorWindowMs = 120000;
};

class Movrel {
public:
  explicit Movrel(PrgCallbackFn pfnCallback);
  ~Movrel();
  Movrel(const Movrel &) = delete;
  Movrel &operator=(const Movrel &) = delete;

  // --- Proxy settings ---

  // Sets the proxy kind (NetAcc) and resets the authentication mode (2 for kind 1, else 0);
  // WinInet is unloaded.  Kinds 2 and 3 with a host take it and the port (0: 8080 or 1080);
  // kind -1 with a host takes both as given; kind 0 or no host keeps the stored ones.
  void SetProxy(int nKind, const char *pszHost, int nPort);
  // Stores user and password (null as empty) and their Basic form.
  void SetProxyCredentials(const char *pszUser, const char *pszPassword);
  // Any out pointer may be null.
  void GetProxy(int *pnKind, std::string *pstrHost, int *pnPort) const;
  void GetProxyCredentials(std::string *pstrUser, std::string *pstrPassword) const;
  // Kind 0 only until a 407 answer was seen; kind 1 only where "wininet.dll" can be loaded.
  bool IsProxyTypeAvailable(int nKind) const;

  void SetTimeLimits(const NetTimeLimits &limits) { m_Limits = limits; }
  const NetTimeLimits &GetTimeLimits() const { return m_Limits; }

  // --- Operations ---

  // Fetches an "http://" address (up to 5 attempts) or copies any other address as a file to
  // the destination, counting the successful transfer.  nSize is the expected size or -1; a
  // download without an expected size brings at most nLimit bytes (-1: no limit), an answer
  // longer than either ends it with 0x20000011.  A failed download leaves the destination as it
  // was.  Returns 0 or a result code (1223 after a cancel).
  DWORD GetFile(const char *pszDestination, const char *pszAddress, LONG nSize, LONG nLimit = -1);
  // Posts the body (up to 5 attempts); *pdwStatus receives the HTTP status of an answer.
  DWORD HttpPost(const char *pszAddress, const void *pBody, DWORD dwLength, DWORD *pdwStatus);
  // The local host's name and first IPv4 address ("unknown" and "?.?.?.?" when not found);
  // nothing is touched when Winsock cannot be started.
  void GetLocalHostInfo(std::string *pstrName, std::string *pstrAddress);

  // --- One attempt each: the HttpResultKind, with the status in *pdwStatus ---

  // pDest may be null (the body is dropped); *pstrHeader (when given) receives the lower-cased
  // header of a 407 answer.  nLimit as for GetFile: a longer body to be kept ends the attempt
  // (HTTPRES_NO_INIT, status 0x20000011); one to be dropped is read no further.
  int HttpGetWinsock(const char *pszAddress, Stream *pDest, LONG nSize, DWORD *pdwStatus, std::string *pstrHeader,
                     LONG nLimit = -1);
  int HttpGetWininet(const char *pszAddress, Stream *pDest, LONG nSize, DWORD *pdwStatus, LONG nLimit = -1);
  int HttpPostWinsock(const char *pszAddress, const void *pBody, DWORD dwLength, DWORD *pdwStatus,
                      std::string *pstrHeader);
  int HttpPostWininet(const char *pszAddress, const void *pBody, DWORD dwLength, DWORD *pdwStatus);

  // Auth mode from a 407 answer's lower-cased header: 1 when a Proxy-Authenticate line offers
  // Basic, else 2.
  void DecideAuthMode(const std::string &strHeader);

  // --- Helpers ---

  // IPv4 address of a host name in network byte order, INADDR_NONE (-1) when it is unknown.
  // Starts Winsock for the look-up.
  static DWORD ResolveHost(const char *pszHost);
  // The address without a leading "file://", every "/" turned into "\".
  static std::string FileUrlToPath(const char *pszAddress);
  // Starts with "http://" (case-sensitive).
  static bool IsHttpUrl(const char *pszAddress);

  // --- State (read by the message variables and the end of the run) ---

  DWORD m_dwLastStatus = 0;       // HTTP status, SOCKS reply or error code of the last attempt
  std::string m_strHost;          // host of the last request, with ":port" when it had one
  int m_nPort = 0;                // port of the last connection
  std::string m_strPath;          // request path of the last request
  TransferCounters m_Counters;
  BYTE m_bSeen407 = 0;
  int m_nProxyKind = NETACC_NOT_SET;
  int m_nAuthMode = AUTH_UNDECIDED;
  std::string m_strProxyHost;
  int m_nProxyPort = 0;
  std::string m_strProxyUser;
  std::string m_strProxyPassword;
  std::string m_strBasicCredentials;  // Base64 of user ":" password
  PrgCallbackFn m_pfnCallback;

private:
  struct Attempt;
  struct Target;

  // Progress events.
  enum {
    EVT_TOTAL = 0, EVT_POSITION = 1, EVT_DONE = 2, EVT_TEXT = 3, EVT_TOTAL_BYTES = 5, EVT_BYTES = 6,
    EVT_REMEMBER = 9, EVT_RECALL = 10
  };
  // Reports an event; raises UserAbort when the callback asks to cancel.
  void Report(int nEvent, int nValue, const char *pszText = nullptr);
  // Reports an event whose answer no longer matters (the end of an attempt).
  void ReportQuietly(int nEvent, int nValue);
  // Text line 1: string nId of the UI language followed by the formatted addition.
  void ShowLine(UINT nId, const char *pszFormat = nullptr, ...);

  // Winsock.
  DWORD InitWinsock();
  void CleanupWinsock();
  Target ParseUrlForWinsock(const char *pszAddress);
  DWORD WinsockTcpConnect(Attempt &a, const std::string &strHost, int nPort);
  void WaitSocket(Attempt &a, bool bWrite, DWORD dwLimitMs);
  void SendWithTimeout(Attempt &a, const char *pData, size_t cbData);
  int ReceiveWithTimeout(Attempt &a, char *pBuffer, int cbBuffer);
  int Socks4Connect(Attempt &a, const Target &target, DWORD *pdwStatus);
  void SendGetRequest(Attempt &a, const Target &target);
  void SendPostRequest(Attempt &a, const Target &target, const void *pBody, DWORD dwLength);
  void ReadResponse(Attempt &a, Stream *pDest, DWORD *pdwStatus, std::string *pstrHeader);
  int WinsockAttempt(const char *pszAddress, const char *pszCaller, Stream *pDest, LONG nSize, LONG nLimit,
                     const void *pBody, DWORD dwLength, bool bPost, DWORD *pdwStatus, std::string *pstrHeader);
  void Authorization(std::string &strRequest) const;

  // WinInet.
  DWORD InitWininet();
  void UnloadWininet();
  int WininetAttempt(const char *pszAddress, Stream *pDest, LONG nSize, LONG nLimit, const void *pBody,
                     DWORD dwLength, bool bPost, DWORD *pdwStatus);

  // Shows an answer's status; true when a 407 of the HTTP proxy has just decided the auth mode
  // and the attempt is to be repeated with it.
  bool RetryAfterStatus(DWORD dwStatus, const std::string &strHeader);

  // The operations of GetFile.
  DWORD GetInetFile(const char *pszDestination, const char *pszAddress, LONG nSize, LONG nLimit);
  DWORD compatCopyFile(const char *pszDestination, const char *pszAddress, LONG nSize);

  NetTimeLimits m_Limits;
  BYTE m_bWininetLoaded = 0;
  BYTE m_bWinsockStarted = 0;
  HMODULE m_hWininet = nullptr;
  HINTERNET m_hSession = nullptr;
  HINTERNET(WINAPI *m_pfnInternetOpenA)(LPCSTR, DWORD, LPCSTR, LPCSTR, DWORD) = nullptr;
  BOOL(WINAPI *m_pfnInternetCloseHandle)(HINTERNET) = nullptr;
  HINTERNET(WINAPI *m_pfnInternetConnectA)(HINTERNET, LPCSTR, INTERNET_PORT, LPCSTR, LPCSTR, DWORD, DWORD,
                                           DWORD_PTR) = nullptr;
  BOOL(WINAPI *m_pfnInternetReadFile)(HINTERNET, LPVOID, DWORD, LPDWORD) = nullptr;
  BOOL(WINAPI *m_pfnInternetSetOptionA)(HINTERNET, DWORD, LPVOID, DWORD) = nullptr;
  HINTERNET(WINAPI *m_pfnHttpOpenRequestA)(HINTERNET, LPCSTR, LPCSTR, LPCSTR, LPCSTR, LPCSTR *, DWORD,
                                           DWORD_PTR) = nullptr;
  BOOL(WINAPI *m_pfnHttpAddRequestHeadersA)(HINTERNET, LPCSTR, DWORD, DWORD) = nullptr;
  BOOL(WINAPI *m_pfnHttpSendRequestA)(HINTERNET, LPCSTR, DWORD, LPVOID, DWORD) = nullptr;
  BOOL(WINAPI *m_pfnHttpQueryInfoA)(HINTERNET, DWORD, LPVOID, LPDWORD, LPDWORD) = nullptr;
};

#endif
