// WinInet over libcurl against the test servers: direct and proxied requests, Basic proxy
// authentication, the machine's Internet settings, streaming bodies, time limits and the errors
// of broken transfers.
#include <windows.h>
#include <winreg.h>
#include <wininet.h>

#include "net_fixture.h"

#include <stdio.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

// What one request gave.
struct Answer {
  BOOL bSent = FALSE;
  DWORD dwSendError = 0;
  DWORD dwStatus = 0;
  std::string strBody;
  DWORD dwReadError = 0;  // 0 when the body ended cleanly
};

class WininetTest : public NetTest {
protected:
  void TearDown() override {
    if (m_hSession) InternetCloseHandle(m_hSession);
    W32SetNetTimeouts(0, 0);
    NetTest::TearDown();
  }

  void Open(DWORD dwAccess, const char *pszProxy = nullptr, const char *pszBypass = nullptr) {
    m_hSession = InternetOpenA("", dwAccess, pszProxy, pszBypass, 0);
    ASSERT_NE(m_hSession, nullptr) << GetLastError();
  }

  std::string FaultProxy() const { return "127.0.0.1:" + std::to_string(Servers().Port("FAULT_PORT")); }

  // A GET the way the setup program makes it, read to the end in 8 KiB pieces.
  Answer Get(const char *pszHost, int nPort, const char *pszPath, const char *pszProxyUser = nullptr,
             const char *pszProxyPassword = nullptr) {
    Answer answer;
    HINTERNET hConnect = InternetConnectA(m_hSession, pszHost, (INTERNET_PORT)nPort, nullptr, nullptr,
                                          INTERNET_SERVICE_HTTP, 0, 0);
    EXPECT_NE(hConnect, nullptr);
    if (pszProxyUser) {
      EXPECT_TRUE(InternetSetOptionA(hConnect, INTERNET_OPTION_PROXY_USERNAME, (LPVOID)pszProxyUser,
                                     (DWORD)strlen(pszProxyUser) + 1));
      EXPECT_TRUE(InternetSetOptionA(hConnect, INTERNET_OPTION_PROXY_PASSWORD, (LPVOID)pszProxyPassword,
                                     (DWORD)strlen(pszProxyPassword) + 1));
    }
    HINTERNET hRequest = HttpOpenRequestA(hConnect, "GET", pszPath, nullptr, nullptr, nullptr, 0x04400100, 0);
    EXPECT_NE(hRequest, nullptr);
    answer.bSent = HttpSendRequestA(hRequest, nullptr, 0, nullptr, 0);
    if (!answer.bSent) {
      answer.dwSendError = GetLastError();
    } else {
      DWORD dwLength = sizeof answer.dwStatus;
      EXPECT_TRUE(HttpQueryInfoA(hRequest, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &answer.dwStatus,
                                 &dwLength, nullptr));
      answer.dwReadError = ReadAll(hRequest, &answer.strBody);
    }
    InternetCloseHandle(hRequest);
    InternetCloseHandle(hConnect);
    return answer;
  }

  static DWORD ReadAll(HINTERNET hRequest, std::string *pBody) {
    char buf[8192];
    for (;;) {
      DWORD dwRead = 0;
      if (!InternetReadFile(hRequest, buf, sizeof buf, &dwRead)) return GetLastError();
      if (dwRead == 0) return 0;
      pBody->append(buf, dwRead);
    }
  }

  std::vector<std::string> NewRequests(size_t nBefore) {
    std::vector<std::string> all = Servers().Requests();
    return std::vector<std::string>(all.begin() + (long)std::min(nBefore, all.size()), all.end());
  }

  void SetInternetSettings(DWORD dwEnable, const char *pszServer, const char *pszOverride, DWORD dwType = REG_DWORD) {
    HKEY hKey;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(hKey, "ProxyEnable", 0, dwType, (const BYTE *)&dwEnable, sizeof dwEnable), ERROR_SUCCESS);
    for (auto value : {std::make_pair("ProxyServer", pszServer), std::make_pair("ProxyOverride", pszOverride)}) {
      if (value.second) {
        EXPECT_EQ(RegSetValueExA(hKey, value.first, 0, REG_SZ, (const BYTE *)value.second,
                                 (DWORD)strlen(value.second) + 1),
                  ERROR_SUCCESS);
      } else {
        RegDeleteValueA(hKey, value.first);
      }
    }
    RegCloseKey(hKey);
  }

  HINTERNET m_hSession = nullptr;
};

TEST_F(MachineTest, WininetIsFoundByNameAsTheSystemLoadsIt) {
  HMODULE hWininet = LoadLibraryA("wininet.dll");
  ASSERT_NE(hWininet, nullptr) << GetLastError();
  for (const char *pszName : {"InternetOpenA", "InternetCloseHandle", "InternetConnectA", "InternetReadFile",
                              "InternetSetOptionA", "HttpOpenRequestA", "HttpAddRequestHeadersA", "HttpSendRequestA",
                              "HttpQueryInfoA", "InternetQueryOptionA", "InternetGetLastResponseInfoA",
                              "InternetAttemptConnect"})
    EXPECT_NE(GetProcAddress(hWininet, pszName), nullptr) << pszName;
  EXPECT_EQ((void *)GetProcAddress(hWininet, "HttpSendRequestA"), (void *)&HttpSendRequestA);
  FreeLibrary(hWininet);
}

TEST_F(WininetTest, DirectGetFromTheWebServer) {
  REQUIRE_SERVER("nginx");
  std::string strFile = Pattern(3, 100000);
  WriteHost(Servers().DocRoot() + "/pkg/file.bin", strFile);
  Open(INTERNET_OPEN_TYPE_DIRECT);
  int nPort = Servers().Port("HTTP_PORT");

  HINTERNET hConnect = InternetConnectA(m_hSession, "127.0.0.1", (INTERNET_PORT)nPort, nullptr, nullptr,
                                        INTERNET_SERVICE_HTTP, 0, 0);
  ASSERT_NE(hConnect, nullptr);
  HINTERNET hRequest = HttpOpenRequestA(hConnect, "GET", "/pkg/file.bin", nullptr, nullptr, nullptr, 0x04400100, 0);
  ASSERT_NE(hRequest, nullptr);
  DWORD dwValue = 0, dwLength = sizeof dwValue;
  EXPECT_FALSE(HttpQueryInfoA(hRequest, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &dwValue, &dwLength, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INTERNET_INCORRECT_HANDLE_STATE);
  ASSERT_TRUE(HttpSendRequestA(hRequest, nullptr, 0, nullptr, 0)) << GetLastError();

  EXPECT_TRUE(HttpQueryInfoA(hRequest, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &dwValue, &dwLength, nullptr));
  EXPECT_EQ(dwValue, 200u);
  EXPECT_EQ(dwLength, 4u);
  dwLength = sizeof dwValue;
  EXPECT_TRUE(HttpQueryInfoA(hRequest, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &dwValue, &dwLength, nullptr));
  EXPECT_EQ(dwValue, strFile.size());
  char sz[64];
  dwLength = 2;
  EXPECT_FALSE(HttpQueryInfoA(hRequest, HTTP_QUERY_STATUS_CODE, sz, &dwLength, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(dwLength, 4u);
  EXPECT_TRUE(HttpQueryInfoA(hRequest, HTTP_QUERY_STATUS_CODE, sz, &dwLength, nullptr));
  EXPECT_STREQ(sz, "200");
  EXPECT_EQ(dwLength, 3u);
  strcpy(sz, "Server");
  dwLength = sizeof sz;
  EXPECT_TRUE(HttpQueryInfoA(hRequest, HTTP_QUERY_CUSTOM, sz, &dwLength, nullptr));
  EXPECT_EQ(std::string(sz).compare(0, 5, "nginx"), 0);
  dwLength = sizeof sz;
  EXPECT_FALSE(HttpQueryInfoA(hRequest, HTTP_QUERY_LOCATION, sz, &dwLength, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_HTTP_HEADER_NOT_FOUND);

  std::string strBody;
  EXPECT_EQ(ReadAll(hRequest, &strBody), 0u);
  EXPECT_EQ(strBody, strFile);
  DWORD dwRead = 1;
  EXPECT_TRUE(InternetReadFile(hRequest, sz, sizeof sz, &dwRead));
  EXPECT_EQ(dwRead, 0u);
  EXPECT_TRUE(InternetCloseHandle(hRequest));
  EXPECT_TRUE(InternetCloseHandle(hConnect));

  Answer missing = Get("127.0.0.1", nPort, "/pkg/none.bin");
  EXPECT_TRUE(missing.bSent);
  EXPECT_EQ(missing.dwStatus, 404u);
}

TEST_F(WininetTest, RequestsOnTheWire) {
  Open(INTERNET_OPEN_TYPE_DIRECT);
  int nPort = Servers().Port("FAULT_PORT");
  std::string strHost = "127.0.0.1:" + std::to_string(nPort);
  size_t nBefore = Servers().Requests().size();
  Answer answer = Get("127.0.0.1", nPort, "/ok?size=10");
  EXPECT_EQ(answer.dwStatus, 200u);
  EXPECT_EQ(answer.strBody, Pattern(0, 10));

  // A redirect is followed; only the final answer counts.
  Answer redirected = Get("127.0.0.1", nPort, "/redirect?to=/ok%3Fsize%3D4");
  EXPECT_EQ(redirected.dwStatus, 200u);
  EXPECT_EQ(redirected.strBody, "abcd");

  HINTERNET hConnect = InternetConnectA(m_hSession, "127.0.0.1", (INTERNET_PORT)nPort, nullptr, nullptr,
                                        INTERNET_SERVICE_HTTP, 0, 0);
  HINTERNET hRequest = HttpOpenRequestA(hConnect, "POST", "/echo", nullptr, nullptr, nullptr, 0x00400000, 0);
  const char szHeaders[] = "Content-Type: okrv4/stats\r\nContent-Length: 5";
  ASSERT_TRUE(HttpSendRequestA(hRequest, szHeaders, (DWORD)strlen(szHeaders), (LPVOID) "hello", 5)) << GetLastError();
  std::string strEcho;
  EXPECT_EQ(ReadAll(hRequest, &strEcho), 0u);
  InternetCloseHandle(hRequest);
  InternetCloseHandle(hConnect);

  std::vector<std::string> requests = NewRequests(nBefore);
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0], "GET /ok?size=10 HTTP/1.1\r\nHost: " + strHost + "\r\nPragma: no-cache\r\n\r\n");
  EXPECT_EQ(requests[2].rfind("GET /ok?size=4 HTTP/1.", 0), 0u) << requests[2];
  std::string strPost = "POST /echo HTTP/1.1\r\nHost: " + strHost +
                        "\r\nContent-Type: okrv4/stats\r\nContent-Length: 5\r\n\r\nhello";
  EXPECT_EQ(requests[3], strPost);
  EXPECT_EQ(strEcho, strPost);
}

TEST_F(WininetTest, MissingContentLengthIsHeaderNotFound) {
  Open(INTERNET_OPEN_TYPE_DIRECT);
  HINTERNET hConnect = InternetConnectA(m_hSession, "127.0.0.1", (INTERNET_PORT)Servers().Port("FAULT_PORT"),
                                        nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  HINTERNET hRequest = HttpOpenRequestA(hConnect, "GET", "/nolength?size=5000", nullptr, nullptr, nullptr, 0, 0);
  ASSERT_TRUE(HttpSendRequestA(hRequest, nullptr, 0, nullptr, 0));
  DWORD dwValue = 77, dwLength = sizeof dwValue;
  EXPECT_FALSE(HttpQueryInfoA(hRequest, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &dwValue, &dwLength, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_HTTP_HEADER_NOT_FOUND);
  EXPECT_EQ(dwValue, 77u);
  std::string strBody;
  EXPECT_EQ(ReadAll(hRequest, &strBody), 0u);
  EXPECT_EQ(strBody, Pattern(0, 5000));
  InternetCloseHandle(hConnect);  // closes the request with it
  DWORD dwRead;
  char c;
  EXPECT_FALSE(InternetReadFile(hRequest, &c, 1, &dwRead));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

TEST_F(WininetTest, ProxyWithBasicAuthentication) {
  REQUIRE_SERVER("nginx");
  REQUIRE_SERVER("tinyproxy");
  WriteHost(Servers().DocRoot() + "/via-proxy.txt", "through the proxy");
  std::string strProxy = "127.0.0.1:" + std::to_string(Servers().Port("PROXY_PORT"));
  Open(INTERNET_OPEN_TYPE_PROXY, strProxy.c_str());
  int nPort = Servers().Port("HTTP_PORT");
  std::string strUser = Servers().Value("PROXY_USER"), strPassword = Servers().Value("PROXY_PASSWORD");

  Answer answer = Get("127.0.0.1", nPort, "/via-proxy.txt", strUser.c_str(), strPassword.c_str());
  EXPECT_TRUE(answer.bSent) << answer.dwSendError;
  EXPECT_EQ(answer.dwStatus, 200u);
  EXPECT_EQ(answer.strBody, "through the proxy");
  // tinyproxy answers wrong credentials with 401 (and a WWW-Authenticate challenge).
  DWORD dwWrong = Get("127.0.0.1", nPort, "/via-proxy.txt", strUser.c_str(), "wrong").dwStatus;
  EXPECT_TRUE(dwWrong == 407 || dwWrong == 401) << dwWrong;
  EXPECT_EQ(Get("127.0.0.1", nPort, "/via-proxy.txt").dwStatus, 407u);
}

TEST_F(WininetTest, ProxyChallengesAreAnsweredOnceAndOnlyWithBasic) {
  Open(INTERNET_OPEN_TYPE_PROXY, FaultProxy().c_str());
  size_t nBefore = Servers().Requests().size();
  Answer answer = Get("updates.example.test", 80, "/407-basic?user=tester&pass=secret", "tester", "secret");
  EXPECT_EQ(answer.dwStatus, 200u);
  EXPECT_EQ(answer.strBody, "authorized");
  std::vector<std::string> requests = NewRequests(nBefore);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].rfind("GET http://updates.example.test/407-basic?user=tester&pass=secret HTTP/1.1\r\n", 0), 0u)
      << requests[0];
  EXPECT_EQ(requests[0].find("Proxy-Authorization"), std::string::npos);
  EXPECT_NE(requests[1].find("\r\nProxy-Authorization: Basic dGVzdGVyOnNlY3JldA==\r\n"), std::string::npos)
      << requests[1];

  // A wrong password: the second 407 is the answer.
  nBefore = Servers().Requests().size();
  EXPECT_EQ(Get("updates.example.test", 80, "/407-basic", "tester", "wrong").dwStatus, 407u);
  EXPECT_EQ(NewRequests(nBefore).size(), 2u);
  // NTLM is not answered: its 407 comes back at once.
  nBefore = Servers().Requests().size();
  EXPECT_EQ(Get("updates.example.test", 80, "/407-ntlm", "tester", "secret").dwStatus, 407u);
  EXPECT_EQ(NewRequests(nBefore).size(), 1u);
}

TEST_F(WininetTest, SocksProxy) {
  REQUIRE_SERVER("nginx");
  REQUIRE_SERVER("danted");
  WriteHost(Servers().DocRoot() + "/socks.txt", "through socks");
  WriteHost(DriveC("WINDOWS/system32/drivers/etc/hosts"), "127.0.0.1 updates.example.test\r\n");
  std::string strProxy = "socks=127.0.0.1:" + std::to_string(Servers().Port("SOCKS_PORT"));
  Open(INTERNET_OPEN_TYPE_PROXY, strProxy.c_str());
  Answer answer = Get("updates.example.test", Servers().Port("HTTP_PORT"), "/socks.txt");
  EXPECT_TRUE(answer.bSent) << answer.dwSendError;
  EXPECT_EQ(answer.dwStatus, 200u);
  EXPECT_EQ(answer.strBody, "through socks");
}

TEST_F(WininetTest, PreconfiguredSettingsComeFromTheRegistry) {
  int nFault = Servers().Port("FAULT_PORT");
  WriteHost(DriveC("WINDOWS/system32/drivers/etc/hosts"), "127.0.0.1 updsrv\r\n");
  struct Case {
    DWORD dwEnable, dwType;
    std::string strServer;
    const char *pszOverride;
    const char *pszHost;
    std::string strRequestLine;  // what reached the fault server
  } cases[] = {
      {1, REG_DWORD, FaultProxy(), nullptr, "updates.example.test", "GET http://updates.example.test/echo HTTP/1.1"},
      {1, REG_BINARY, "ftp=127.0.0.1:1;http=" + FaultProxy(), "", "updates.example.test",
       "GET http://updates.example.test/echo HTTP/1.1"},
      {1, REG_DWORD, FaultProxy(), "<local>", "updsrv", "GET /echo HTTP/1.1"},
      {1, REG_DWORD, FaultProxy(), "*.example.invalid;other", "a.example.invalid", ""},
      {0, REG_DWORD, "127.0.0.1:1", nullptr, "updsrv", "GET /echo HTTP/1.1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strServer + " " + c.pszHost);
    SetInternetSettings(c.dwEnable, c.strServer.c_str(), c.pszOverride, c.dwType);
    Open(INTERNET_OPEN_TYPE_PRECONFIG);
    size_t nBefore = Servers().Requests().size();
    // Direct requests go to the fault server's port, proxied ones name port 80.
    bool bDirect = c.strRequestLine.find("http://") == std::string::npos;
    Answer answer = Get(c.pszHost, bDirect ? nFault : 80, "/echo");
    std::vector<std::string> requests = NewRequests(nBefore);
    if (c.strRequestLine.empty()) {
      // Bypassed, and the name is the machine's to resolve: it does not know it.
      EXPECT_FALSE(answer.bSent);
      EXPECT_EQ(answer.dwSendError, (DWORD)ERROR_INTERNET_NAME_NOT_RESOLVED);
      EXPECT_TRUE(requests.empty());
    } else {
      EXPECT_EQ(answer.dwStatus, 200u);
      ASSERT_EQ(requests.size(), 1u);
      EXPECT_EQ(requests[0].substr(0, requests[0].find("\r\n")), c.strRequestLine);
    }
    InternetCloseHandle(m_hSession);
    m_hSession = nullptr;
  }
}

long ResidentKiB() {
  FILE *f = fopen("/proc/self/statm", "r");
  long nPages = 0, nResident = 0;
  if (f) {
    if (fscanf(f, "%ld %ld", &nPages, &nResident) != 2) nResident = 0;
    fclose(f);
  }
  return nResident * (sysconf(_SC_PAGESIZE) / 1024);
}

TEST_F(WininetTest, EndlessBodyStreamsWithFlatMemory) {
  Open(INTERNET_OPEN_TYPE_DIRECT);
  HINTERNET hConnect = InternetConnectA(m_hSession, "127.0.0.1", (INTERNET_PORT)Servers().Port("FAULT_PORT"),
                                        nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  HINTERNET hRequest = HttpOpenRequestA(hConnect, "GET", "/endless", nullptr, nullptr, nullptr, 0x04400100, 0);
  ASSERT_TRUE(HttpSendRequestA(hRequest, nullptr, 0, nullptr, 0)) << GetLastError();
  long nStart = ResidentKiB();
  const size_t kTotal = 50u << 20;
  size_t nRead = 0;
  bool bPatternHolds = true;
  char buf[8192];
  while (nRead < kTotal) {
    DWORD dwRead = 0;
    ASSERT_TRUE(InternetReadFile(hRequest, buf, sizeof buf, &dwRead)) << GetLastError();
    ASSERT_GT(dwRead, 0u);
    bPatternHolds = bPatternHolds && buf[0] == (char)('a' + nRead % 26) && buf[dwRead - 1] == (char)('a' + (nRead + dwRead - 1) % 26);
    nRead += dwRead;
  }
  EXPECT_TRUE(bPatternHolds);
  EXPECT_GE(nRead, kTotal);
  // The body is not kept: memory grows by far less than what was read (a few MiB; more under
  // AddressSanitizer, which holds freed blocks back for a while).
  EXPECT_LT(ResidentKiB() - nStart, (long)(kTotal / 2 / 1024)) << "KiB grown while reading 50 MiB";
  EXPECT_TRUE(InternetCloseHandle(hRequest));
  InternetCloseHandle(hConnect);
}

TEST_F(WininetTest, FaultsGiveWinInetsErrors) {
  Open(INTERNET_OPEN_TYPE_DIRECT);
  DWORD dwTimeout = 300;
  ASSERT_TRUE(InternetSetOptionA(m_hSession, INTERNET_OPTION_RECEIVE_TIMEOUT, &dwTimeout, sizeof dwTimeout));
  struct Case {
    const char *pszPath;
    DWORD dwSendError;   // 0: HttpSendRequestA succeeds
    size_t nBody;        // bytes of the body read before the end
    DWORD dwReadError;   // how reading ends (0: cleanly)
  } cases[] = {
      {"/stall-headers?secs=30", ERROR_INTERNET_TIMEOUT, 0, 0},
      {"/stall-body?after=3000&secs=30", 0, 3000, ERROR_INTERNET_TIMEOUT},
      {"/drip?size=6&interval=100", 0, 6, 0},  // a slow drip is not silence
      {"/reset", ERROR_INTERNET_CONNECTION_RESET, 0, 0},
      {"/reset-body?after=5000", 0, 5000, ERROR_INTERNET_CONNECTION_RESET},
      // A body shorter than its Content-Length is a broken transfer, not a complete one.
      {"/short?length=1000&send=400", 0, 400, ERROR_INTERNET_CONNECTION_ABORTED},
      {"/close", ERROR_HTTP_INVALID_SERVER_RESPONSE, 0, 0},
  };
  for (const Case &c : cases) {
    Answer answer = Get("127.0.0.1", Servers().Port("FAULT_PORT"), c.pszPath);
    EXPECT_EQ(answer.bSent, c.dwSendError == 0) << c.pszPath;
    EXPECT_EQ(answer.dwSendError, c.dwSendError) << c.pszPath;
    EXPECT_EQ(answer.strBody, Pattern(0, c.nBody)) << c.pszPath;
    EXPECT_EQ(answer.dwReadError, c.dwReadError) << c.pszPath;
  }

  // Without the option the layer's limit holds.
  InternetCloseHandle(m_hSession);
  W32SetNetTimeouts(0, 300);
  Open(INTERNET_OPEN_TYPE_DIRECT);
  EXPECT_EQ(Get("127.0.0.1", Servers().Port("FAULT_PORT"), "/stall-headers?secs=30").dwSendError,
            (DWORD)ERROR_INTERNET_TIMEOUT);
}

TEST_F(WininetTest, ConnectAndNameFailures) {
  WriteHost(DriveC("WINDOWS/system32/drivers/etc/hosts"), "127.0.0.1 updates.example.test\r\n");
  Open(INTERNET_OPEN_TYPE_DIRECT);
  Answer byName = Get("updates.example.test", Servers().Port("FAULT_PORT"), "/ok?size=3");
  EXPECT_EQ(byName.dwStatus, 200u);
  EXPECT_EQ(Get("no-such-host.invalid", 80, "/").dwSendError, (DWORD)ERROR_INTERNET_NAME_NOT_RESOLVED);

  // Port 1 of the loopback address: nobody listens there, nor as a proxy.
  std::string strProxy = "127.0.0.1:1";
  EXPECT_EQ(Get("127.0.0.1", 1, "/").dwSendError, (DWORD)ERROR_INTERNET_CANNOT_CONNECT);
  InternetCloseHandle(m_hSession);
  Open(INTERNET_OPEN_TYPE_PROXY, strProxy.c_str());
  EXPECT_EQ(Get("updates.example.test", 80, "/").dwSendError, (DWORD)ERROR_INTERNET_CANNOT_CONNECT);
}

TEST_F(WininetTest, HandlesAndOptions) {
  EXPECT_EQ(InternetOpenA("", 2, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(InternetOpenA("", INTERNET_OPEN_TYPE_PROXY, nullptr, nullptr, 0), nullptr);
  Open(INTERNET_OPEN_TYPE_DIRECT);
  HINTERNET hConnect = InternetConnectA(m_hSession, "127.0.0.1", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  ASSERT_NE(hConnect, nullptr);
  EXPECT_EQ(HttpOpenRequestA(m_hSession, "GET", "/", nullptr, nullptr, nullptr, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
  HINTERNET hRequest = HttpOpenRequestA(hConnect, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0);
  ASSERT_NE(hRequest, nullptr);

  DWORD dwType = 0, dwLength = sizeof dwType;
  EXPECT_TRUE(InternetQueryOptionA(hRequest, INTERNET_OPTION_HANDLE_TYPE, &dwType, &dwLength));
  EXPECT_EQ(dwType, (DWORD)INTERNET_HANDLE_TYPE_HTTP_REQUEST);
  // Options set on the connection reach its requests.
  const char szUser[] = "someone";
  EXPECT_TRUE(InternetSetOptionA(hConnect, INTERNET_OPTION_PROXY_USERNAME, (LPVOID)szUser, sizeof szUser));
  char sz[32];
  dwLength = sizeof sz;
  EXPECT_TRUE(InternetQueryOptionA(hRequest, INTERNET_OPTION_PROXY_USERNAME, sz, &dwLength));
  EXPECT_STREQ(sz, "someone");
  EXPECT_EQ(dwLength, 7u);
  DWORD dwTimeout = 4321;
  EXPECT_TRUE(InternetSetOptionA(m_hSession, INTERNET_OPTION_CONNECT_TIMEOUT, &dwTimeout, sizeof dwTimeout));
  DWORD dwRead = 0;
  dwLength = sizeof dwRead;
  EXPECT_TRUE(InternetQueryOptionA(hRequest, INTERNET_OPTION_CONNECT_TIMEOUT, &dwRead, &dwLength));
  EXPECT_EQ(dwRead, 4321u);
  EXPECT_FALSE(InternetSetOptionA(hRequest, INTERNET_OPTION_CONNECT_TIMEOUT, &dwTimeout, 2));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INTERNET_BAD_OPTION_LENGTH);
  EXPECT_FALSE(InternetSetOptionA(hRequest, 9999, &dwTimeout, sizeof dwTimeout));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INTERNET_INVALID_OPTION);

  const char szHeader[] = "X-One: 1\r\nX-Two: 2";
  EXPECT_TRUE(HttpAddRequestHeadersA(hRequest, szHeader, (DWORD)-1, HTTP_ADDREQ_FLAG_ADD));
  EXPECT_FALSE(HttpAddRequestHeadersA(hRequest, "X-One: 3", (DWORD)-1, HTTP_ADDREQ_FLAG_ADD_IF_NEW));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_HTTP_HEADER_ALREADY_EXISTS);
  EXPECT_TRUE(HttpAddRequestHeadersA(hRequest, "X-One: 4", (DWORD)-1, HTTP_ADDREQ_FLAG_REPLACE));
  dwLength = sizeof sz;
  strcpy(sz, "X-One");
  EXPECT_TRUE(HttpQueryInfoA(hRequest, HTTP_QUERY_CUSTOM | HTTP_QUERY_FLAG_REQUEST_HEADERS, sz, &dwLength, nullptr));
  EXPECT_STREQ(sz, "4");

  DWORD dwBytes;
  EXPECT_FALSE(InternetReadFile(hRequest, sz, sizeof sz, &dwBytes));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INTERNET_INCORRECT_HANDLE_STATE);
  EXPECT_FALSE(InternetReadFile(hConnect, sz, sizeof sz, &dwBytes));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
  EXPECT_EQ(InternetAttemptConnect(0), (DWORD)ERROR_SUCCESS);

  EXPECT_TRUE(InternetCloseHandle(m_hSession));
  m_hSession = nullptr;
  EXPECT_FALSE(InternetCloseHandle(hRequest));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

TEST_F(WininetTest, ClosingTheHandleCancelsATransferInAnotherThread) {
  Open(INTERNET_OPEN_TYPE_DIRECT);
  HINTERNET hConnect = InternetConnectA(m_hSession, "127.0.0.1", (INTERNET_PORT)Servers().Port("FAULT_PORT"),
                                        nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  HINTERNET hRequest = HttpOpenRequestA(hConnect, "GET", "/stall-headers?secs=30", nullptr, nullptr, nullptr, 0, 0);
  BOOL bSent = TRUE;
  DWORD dwError = 0;
  std::thread t([&] {
    bSent = HttpSendRequestA(hRequest, nullptr, 0, nullptr, 0);
    dwError = GetLastError();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(InternetCloseHandle(hRequest));
  t.join();
  EXPECT_FALSE(bSent);
  EXPECT_EQ(dwError, (DWORD)ERROR_INTERNET_OPERATION_CANCELLED);
  InternetCloseHandle(hConnect);
}

}  // namespace
