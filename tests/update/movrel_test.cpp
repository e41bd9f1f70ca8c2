// The transfer client against real servers: the exact requests, each proxy mode, the 407
// sequence and where credentials may go, every fault of the fault server within its time limit,
// the retries of a download and of a post, cancelling, copies and the counters.
#include <gtest/gtest.h>
#include <w32layer.h>

#include <chrono>
#include <memory>
#include <string>

#include "stream.h"
#include "transfer_fixture.h"
#include "update/downloadmanager.h"

namespace {

const char kBasicTesterSecret[] = "Proxy-Authorization: Basic dGVzdGVyOnNlY3JldA==\r\n";

class MovrelTest : public TransferTest {
protected:
  void SetUp() override {
    TransferTest::SetUp();
    m_pClient.reset(new Movrel(ProgressRecorder::Callback));
  }
  void TearDown() override {
    m_pClient.reset();
    TransferTest::TearDown();
  }

  // One Winsock attempt into "C:\run\body" (without a body pointer: the body is dropped); the
  // body it wrote comes back in *pstrBody.
  int WinsockGet(const std::string &strUrl, LONG nSize, DWORD *pdwStatus, std::string *pstrBody = nullptr) {
    FileStream file;
    EXPECT_TRUE(file.Create("C:\\run\\body"));
    std::string strHeader;
    int nKind = m_pClient->HttpGetWinsock(strUrl.c_str(), pstrBody ? &file : nullptr, nSize, pdwStatus, &strHeader);
    file.Close();
    if (pstrBody) *pstrBody = ReadHost(HostOf("C:\\run\\body"));
    return nKind;
  }
  int WininetGet(const std::string &strUrl, DWORD *pdwStatus, std::string *pstrBody = nullptr) {
    FileStream file;
    EXPECT_TRUE(file.Create("C:\\run\\body"));
    int nKind = m_pClient->HttpGetWininet(strUrl.c_str(), pstrBody ? &file : nullptr, -1, pdwStatus);
    file.Close();
    if (pstrBody) *pstrBody = ReadHost(HostOf("C:\\run\\body"));
    return nKind;
  }
  std::string Fetched() const { return ReadHost(HostOf("C:\\run\\got")); }
  bool FetchedExists() const { return HostExists(HostOf("C:\\run\\got")); }

  void UseFaultProxy(int nKind) {
    m_pClient->SetProxy(nKind, "127.0.0.1", Servers().Port(nKind == NETACC_SOCKS4 ? "FAULT_SOCKS_PORT" : "FAULT_PORT"));
  }
  void SetSocksReply(int nCode) const { WriteHost(Servers().State() + "/socks4-reply", std::to_string(nCode)); }

  void SetInternetSettings(DWORD dwEnable, const char *pszServer) {
    HKEY hKey;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(hKey, "ProxyEnable", 0, REG_DWORD, (const BYTE *)&dwEnable, sizeof dwEnable);
    if (pszServer) RegSetValueExA(hKey, "ProxyServer", 0, REG_SZ, (const BYTE *)pszServer, (DWORD)strlen(pszServer) + 1);
    RegCloseKey(hKey);
  }

  std::unique_ptr<Movrel> m_pClient;
};

TEST_F(MovrelTest, ProxySettingsTakeTheirDefaultsAndLogWithoutThePassword) {
  Movrel &c = *m_pClient;
  c.SetProxyCredentials("tester", "secret");
  c.SetProxy(NETACC_HTTP, "proxy", 0);
  int nKind = 9, nPort = 9;
  std::string strHost;
  c.GetProxy(&nKind, &strHost, &nPort);
  EXPECT_EQ(nKind, NETACC_HTTP);
  EXPECT_EQ(strHost, "proxy");
  EXPECT_EQ(nPort, 8080);
  EXPECT_EQ(c.m_nAuthMode, AUTH_UNDECIDED);
  for (const char *psz : {"MOVREL: Proxy proxy:8080", "MOVREL: Type: 2", "MOVREL: Auth: 0", "MOVREL: Proxy l/p: tester/***"})
    EXPECT_TRUE(Logged(psz)) << psz;
  EXPECT_FALSE(LoggedPart("secret"));

  c.SetProxy(NETACC_SOCKS4, "socks", 0);
  c.GetProxy(nullptr, nullptr, &nPort);
  EXPECT_EQ(nPort, 1080);
  c.SetProxy(NETACC_DIRECT, "other", 3128);  // kind 0 keeps the stored proxy
  c.GetProxy(nullptr, &strHost, &nPort);
  EXPECT_EQ(strHost, "socks");
  EXPECT_EQ(nPort, 1080);
  c.SetProxy(NETACC_NOT_SET, "given", 0);  // kind -1 takes host and port as they are
  c.GetProxy(nullptr, &strHost, &nPort);
  EXPECT_EQ(strHost, "given");
  EXPECT_EQ(nPort, 0);
  c.SetProxy(NETACC_SYSTEM, nullptr, 0);
  EXPECT_EQ(c.m_nAuthMode, AUTH_WININET);

  // Credentials are never empty in their Basic form, even for an empty user.
  c.SetProxyCredentials(nullptr, nullptr);
  EXPECT_EQ(c.m_strBasicCredentials, "Og==");
  std::string strUser = "x", strPassword = "x";
  c.GetProxyCredentials(&strUser, &strPassword);
  EXPECT_EQ(strUser, "");
  EXPECT_EQ(strPassword, "");
}

// The bytes of the own requests, as the fault server received them, for each way to the server.
TEST_F(MovrelTest, RequestBytesAreExactDirectThroughAnHttpProxyAndThroughSocks) {
  std::string strFault = "127.0.0.1:" + Servers().Value("FAULT_PORT");
  DWORD dwStatus = 0;

  size_t nBefore = RequestCount();
  EXPECT_EQ(WinsockGet("http://" + strFault + "/ok?size=10", -1, &dwStatus), HTTPRES_OK);
  EXPECT_EQ(dwStatus, 200u);
  ASSERT_EQ(RequestsSince(nBefore).size(), 1u);
  EXPECT_EQ(RequestsSince(nBefore)[0], "GET /ok?size=10 HTTP/1.0\r\nHost: " + strFault +
                                           "\r\nPragma: no-cache\r\nUser-Agent: Movrel/4.10\r\n\r\n");
  EXPECT_EQ(m_pClient->m_strHost, strFault);
  EXPECT_EQ(m_pClient->m_nPort, Servers().Port("FAULT_PORT"));
  EXPECT_EQ(m_pClient->m_strPath, "/ok?size=10");

  // Through an HTTP proxy the whole address is the path; the Host value keeps the server's port.
  UseFaultProxy(NETACC_HTTP);
  nBefore = RequestCount();
  EXPECT_EQ(WinsockGet("http://upd.example:8081/ok?size=3", -1, &dwStatus), HTTPRES_OK);
  ASSERT_EQ(RequestsSince(nBefore).size(), 1u);
  EXPECT_EQ(RequestsSince(nBefore)[0], "GET http://upd.example:8081/ok?size=3 HTTP/1.0\r\nHost: upd.example:8081\r\n"
                                       "Pragma: no-cache\r\nUser-Agent: Movrel/4.10\r\n\r\n");
  EXPECT_EQ(m_pClient->m_nPort, Servers().Port("FAULT_PORT"));

  // Through SOCKS v4 the proxy is asked for the server's address and port, with the user id.
  m_pClient->SetProxyCredentials("tester", "secret");
  UseFaultProxy(NETACC_SOCKS4);
  SetSocksReply(90);
  size_t nSocksBefore = RequestCount("socks");
  nBefore = RequestCount();
  EXPECT_EQ(WinsockGet("http://" + strFault + "/ok?size=3", -1, &dwStatus), HTTPRES_OK);
  ASSERT_EQ(RequestsSince(nSocksBefore, "socks").size(), 1u);
  int nFaultPort = Servers().Port("FAULT_PORT");
  std::string strSocks = std::string("\x04\x01", 2) + (char)(nFaultPort >> 8) + (char)(nFaultPort & 0xFF) +
                         std::string("\x7f\x00\x00\x01", 4) + "tester" + std::string(1, '\0');
  EXPECT_EQ(RequestsSince(nSocksBefore, "socks")[0], strSocks);
  ASSERT_EQ(RequestsSince(nBefore).size(), 1u);
  EXPECT_EQ(RequestsSince(nBefore)[0], "GET /ok?size=3 HTTP/1.0\r\nHost: " + strFault +
                                           "\r\nPragma: no-cache\r\nUser-Agent: Movrel/4.10\r\n\r\n");
}

TEST_F(MovrelTest, PostBytesAndTheProxyAuthorizationGoOnlyToTheHttpProxy) {
  std::string strFault = "127.0.0.1:" + Servers().Value("FAULT_PORT");
  m_pClient->SetProxyCredentials("tester", "secret");
  DWORD dwStatus = 0;
  size_t nBefore = RequestCount();
  EXPECT_EQ(m_pClient->HttpPost(("http://" + strFault + "/echo").c_str(), "a=1\nb=2\n", 8, &dwStatus), 0u);
  EXPECT_EQ(dwStatus, 200u);
  ASSERT_EQ(RequestsSince(nBefore).size(), 1u);
  EXPECT_EQ(RequestsSince(nBefore)[0], "POST /echo HTTP/1.0\r\nHost: " + strFault +
                                           "\r\nUser-Agent: Movrel/4.10\r\nContent-Type: okrv4/stats\r\n"
                                           "Content-Length: 8\r\n\r\na=1\nb=2\n");

  // With Basic chosen, the HTTP proxy gets the credentials; a SOCKS proxy and a server reached
  // directly never do, whatever the mode says.
  UseFaultProxy(NETACC_HTTP);
  m_pClient->m_nAuthMode = AUTH_BASIC;
  nBefore = RequestCount();
  EXPECT_EQ(m_pClient->HttpPost("http://upd.example/echo", "x", 1, &dwStatus), 0u);
  ASSERT_EQ(RequestsSince(nBefore).size(), 1u);
  EXPECT_NE(RequestsSince(nBefore)[0].find(kBasicTesterSecret), std::string::npos);

  for (int nKind : {NETACC_SOCKS4, NETACC_DIRECT}) {
    UseFaultProxy(nKind);
    SetSocksReply(90);
    m_pClient->m_nAuthMode = AUTH_BASIC;
    nBefore = RequestCount();
    EXPECT_EQ(m_pClient->HttpPost(("http://" + strFault + "/echo").c_str(), "x", 1, &dwStatus), 0u) << nKind;
    EXPECT_EQ(WinsockGet("http://" + strFault + "/ok", -1, &dwStatus), HTTPRES_OK) << nKind;
    for (const std::string &strRequest : RequestsSince(nBefore))
      EXPECT_EQ(strRequest.find("Proxy-Authorization"), std::string::npos) << nKind << ": " << strRequest;
  }
}

// The first request carries no credentials; the proxy's 407 offering Basic makes the next one
// carry them; one offering only NTLM sends the next attempt through WinInet.
TEST_F(MovrelTest, A407OfTheHttpProxyDecidesBasicOrWininet) {
  m_pClient->SetProxyCredentials("tester", "secret");
  UseFaultProxy(NETACC_HTTP);
  EXPECT_TRUE(m_pClient->IsProxyTypeAvailable(NETACC_DIRECT));
  size_t nBefore = RequestCount();
  EXPECT_EQ(m_pClient->GetFile("C:\\run\\got", "http://upd.example/407-basic", -1), 0u);
  EXPECT_EQ(Fetched(), "authorized");
  std::vector<std::string> requests = RequestsSince(nBefore);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].find("Proxy-Authorization"), std::string::npos);
  EXPECT_NE(requests[1].find(kBasicTesterSecret), std::string::npos);
  EXPECT_EQ(m_pClient->m_nAuthMode, AUTH_BASIC);
  EXPECT_FALSE(m_pClient->IsProxyTypeAvailable(NETACC_DIRECT));

  m_pClient->SetProxy(NETACC_HTTP, "127.0.0.1", Servers().Port("FAULT_PORT"));
  ASSERT_TRUE(DeleteFileA("C:\\run\\got"));
  nBefore = RequestCount();
  EXPECT_EQ(m_pClient->GetFile("C:\\run\\got", "http://upd.example/407-ntlm", -1), 0x20000005u);
  EXPECT_EQ(m_pClient->m_nAuthMode, AUTH_WININET);
  requests = RequestsSince(nBefore);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[0].find("User-Agent: Movrel/4.10"), std::string::npos);
  EXPECT_EQ(requests[1].find("User-Agent: Movrel/4.10"), std::string::npos);  // WinInet's own request
  EXPECT_FALSE(FetchedExists());

  // Without a user there is nothing to answer with: one attempt.
  m_pClient->SetProxyCredentials("", "");
  m_pClient->SetProxy(NETACC_HTTP, "127.0.0.1", Servers().Port("FAULT_PORT"));
  nBefore = RequestCount();
  EXPECT_EQ(m_pClient->GetFile("C:\\run\\got", "http://upd.example/407-basic", -1), 0x20000005u);
  EXPECT_EQ(RequestsSince(nBefore).size(), 1u);
}

// A 407 from a server reached directly or through SOCKS is no proxy's: it decides nothing and
// never draws the credentials out.
TEST_F(MovrelTest, A407ThatIsNotTheHttpProxysGetsNoCredentials) {
  m_pClient->SetProxyCredentials("tester", "secret");
  for (int nKind : {NETACC_DIRECT, NETACC_NOT_SET, NETACC_SOCKS4}) {
    UseFaultProxy(nKind);
    SetSocksReply(90);
    size_t nBefore = RequestCount();
    EXPECT_EQ(m_pClient->GetFile("C:\\run\\got", FaultUrl("/407-basic").c_str(), -1), 0x20000005u) << nKind;
    std::vector<std::string> requests = RequestsSince(nBefore);
    ASSERT_EQ(requests.size(), 1u) << nKind;
    EXPECT_EQ(requests[0].find("Proxy-Authorization"), std::string::npos) << nKind;
    EXPECT_EQ(m_pClient->m_nAuthMode, AUTH_UNDECIDED) << nKind;
  }
}

TEST_F(MovrelTest, TinyproxyWithBasicAuthentication) {
  REQUIRE_SERVER("tinyproxy");
  REQUIRE_SERVER("nginx");
  Publish("through-proxy.bin", Pattern(0, 100000));
  m_pClient->SetProxyCredentials(Servers().Value("PROXY_USER").c_str(), Servers().Value("PROXY_PASSWORD").c_str());
  m_pClient->SetProxy(NETACC_HTTP, "127.0.0.1", Servers().Port("PROXY_PORT"));
  EXPECT_EQ(m_pClient->GetFile("C:\\run\\got", NginxUrl("/through-proxy.bin").c_str(), 100000), 0u);
  EXPECT_EQ(Fetched(), Pattern(0, 100000));
  EXPECT_EQ(m_pClient->m_nAuthMode, AUTH_BASIC);

  // A wrong password: tinyproxy refuses the Basic answer (with 401), and that is the end.
  m_pClient->SetProxyCredentials(Servers().Value("PROXY_USER").c_str(), "wrong");
  m_pClient->SetProxy(NETACC_HTTP, "127.0.0.1", Servers().Port("PROXY_PORT"));
  DWORD dwResult = m_pClient->GetFile("C:\\run\\other", NginxUrl("/through-proxy.bin").c_str(), -1);
  EXPECT_TRUE(dwResult == 0x20000005u || dwResult == 0x20000006u) << dwResult;
  EXPECT_TRUE(m_pClient->m_dwLastStatus == 407u || m_pClient->m_dwLastStatus == 401u) << m_pClient->m_dwLastStatus;
  EXPECT_FALSE(HostExists(HostOf("C:\\run\\other")));
}

TEST_F(MovrelTest, DanteSocks4) {
  REQUIRE_SERVER("danted");
  REQUIRE_SERVER("nginx");
  Publish("through-socks.bin", Pattern(3, 70000));
  m_pClient->SetProxy(NETACC_SOCKS4, "127.0.0.1", Servers().Port("SOCKS_PORT"));
  EXPECT_EQ(m_pClient->GetFile("C:\\run\\got", NginxUrl("/through-socks.bin").c_str(), -1), 0u);
  EXPECT_EQ(Fetched(), Pattern(3, 70000));
  EXPECT_EQ(m_pClient->m_nPort, Servers().Port("SOCKS_PORT"));
}

TEST_F(MovrelTest, TheSystemsSettingsThroughWininet) {
  REQUIRE_SERVER("tinyproxy");
  REQUIRE_SERVER("nginx");
  Publish("system.bin", Pattern(5, 20000));
  m_pClient->SetProxyCredentials(Servers().Value("PROXY_USER").c_str(), Servers().Value("PROXY_PASSWORD").c_str());
  SetInternetSettings(1, ("127.0.0.1:" + Servers().Value("PROXY_PORT")).c_str());
  m_pClient->SetProxy(NETACC_SYSTEM, nullptr, 0);
  ASSERT_TRUE(m_pClient->IsProxyTypeAvailable(NETACC_SYSTEM));
  EXPECT_EQ(m_pClient->GetFile("C:\\run\\got", NginxUrl("/system.bin").c_str(), 20000), 0u);
  EXPECT_EQ(Fetched(), Pattern(5, 20000));
  EXPECT_EQ(m_pClient->m_dwLastStatus, 200u);

  // Settings without a proxy: WinInet goes to the server itself.
  SetInternetSettings(0, nullptr);
  m_pClient->SetProxyCredentials(nullptr, nullptr);
  m_pClient->SetProxy(NETACC_SYSTEM, nullptr, 0);
  EXPECT_EQ(m_pClient->GetFile("C:\\run\\got", NginxUrl("/missing.bin").c_str(), -1), 0x20000006u);
  EXPECT_EQ(m_pClient->m_dwLastStatus, 404u);
}

// Where WinInet is missing, the system's settings are not offered, and a transfer that needs it
// fails with the loader's error, never with success.
TEST_F(MovrelTest, WithoutWininetTheSystemsSettingsFailWithACode) {
  ASSERT_TRUE(W32SetModuleExport("wininet.dll", nullptr, FALSE));
  m_pClient->SetProxy(NETACC_SYSTEM, nullptr, 0);
  EXPECT_FALSE(m_pClient->IsProxyTypeAvailable(NETACC_SYSTEM));
  DWORD dwResult = m_pClient->GetFile("C:\\run\\got", FaultUrl("/ok").c_str(), -1);
  EXPECT_NE(dwResult, 0u);
  EXPECT_EQ(dwResult, m_pClient->m_dwLastStatus);
  EXPECT_TRUE(LoggedPart("ERROR:HttpGetWininet, InitWininet() returned 0x"));
  EXPECT_FALSE(FetchedExists());

  // WinInet is no way for the other kinds either: a code of its own.
  m_pClient->SetProxy(NETACC_SOCKS4, "127.0.0.1", 1);
  m_pClient->m_nAuthMode = AUTH_WININET;
  EXPECT_EQ(m_pClient->GetFile("C:\\run\\got", FaultUrl("/ok").c_str(), -1), (DWORD)ERROR_NOT_SUPPORTED);
}

// Every fault of the fault server ends one own attempt with its kind and status, within its
// time limit (1 s of silence, 3 s for the attempt).
TEST_F(MovrelTest, EachFaultEndsAnAttemptWithItsCodeInTime) {
  ShortLimits(*m_pClient);
  const struct {
    const char *pszPath;
    LONG nSize;
    int nKind;
    DWORD dwStatus;
    size_t nBody;  // bytes written
  } cases[] = {
      {"/ok?size=20000", -1, HTTPRES_OK, 200, 20000},
      {"/nolength?size=5000", -1, HTTPRES_OK, 200, 5000},
      {"/drip?size=5&interval=200", -1, HTTPRES_OK, 200, 5},
      {"/status/404", -1, HTTPRES_STATUS, 404, 0},
      {"/status/503", -1, HTTPRES_STATUS, 503, 0},
      {"/bigheader", -1, HTTPRES_STATUS, 0, 0},
      // A server that takes the connection and says nothing is one that cannot be reached.
      {"/stall-headers?secs=30", -1, HTTPRES_NO_CONNECTION, 10060, 0},
      {"/stall-body?after=100&secs=30", -1, HTTPRES_BROKEN, 10060, 100},
      {"/endless", -1, HTTPRES_BROKEN, 10060, (size_t)-1},
      {"/reset", -1, HTTPRES_BROKEN, 10054, 0},
      {"/reset-body?after=4096", -1, HTTPRES_BROKEN, 10054, 4096},
      {"/close", -1, HTTPRES_BROKEN, ERROR_HANDLE_EOF, 0},
      {"/short?length=1000&send=500", -1, HTTPRES_BROKEN, ERROR_HANDLE_EOF, 500},
      {"/ok?size=3000", 2000, HTTPRES_NO_INIT, 0x20000011, (size_t)-1},
      {"/ok?size=0", 0, HTTPRES_OK, 200, 0},
  };
  for (const auto &c : cases) {
    DWORD dwStatus = 1;
    std::string strBody;
    auto start = std::chrono::steady_clock::now();
    bool bKeep = c.nBody != (size_t)-1;
    int nKind = WinsockGet(FaultUrl(c.pszPath), c.nSize, &dwStatus, bKeep ? &strBody : nullptr);
    double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(nKind, c.nKind) << c.pszPath;
    EXPECT_EQ(dwStatus, c.dwStatus) << c.pszPath;
    if (bKeep) {
      EXPECT_EQ(strBody.size(), c.nBody) << c.pszPath;
    }
    if (c.nKind == HTTPRES_OK) {
      EXPECT_EQ(strBody, Pattern(0, c.nBody)) << c.pszPath;
    }
    EXPECT_LT(dSeconds, 4.5) << c.pszPath;
  }
  // A port nobody listens on.
  DWORD dwStatus = 0;
  EXPECT_EQ(WinsockGet("http://127.0.0.1:1/x", -1, &dwStatus), HTTPRES_NO_CONNECTION);
  EXPECT_EQ(dwStatus, 10061u);
  EXPECT_TRUE(LoggedPart("ERROR:HttpGetWinsock, WinsockTcpConnect() returned 0x0000274D"));
  EXPECT_TRUE(Logged("ERROR:HttpGetWinsock, catch returned 0x00002746"));

  // A server whose queue of connections is full never answers the connect: the connect limit.
  int fdListen = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sin = {};
  sin.sin_family = AF_INET;
  sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fdListen, (sockaddr *)&sin, sizeof sin), 0);
  ASSERT_EQ(::listen(fdListen, 0), 0);
  socklen_t nLength = sizeof sin;
  ::getsockname(fdListen, (sockaddr *)&sin, &nLength);
  std::vector<int> fillers;
  for (int i = 0; i < 4; ++i) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ::connect(fd, (sockaddr *)&sin, sizeof sin);
    fillers.push_back(fd);
  }
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WinsockGet("http://127.0.0.1:" + std::to_string(ntohs(sin.sin_port)) + "/x", -1, &dwStatus),
            HTTPRES_NO_CONNECTION);
  EXPECT_EQ(dwStatus, 10060u);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.5);
  for (int fd : fillers) ::close(fd);
  ::close(fdListen);
}

TEST_F(MovrelTest, WininetFaultsEndWithTheirKinds) {
  ShortLimits(*m_pClient);
  SetInternetSettings(0, nullptr);
  m_pClient->SetProxy(NETACC_SYSTEM, nullptr, 0);
  const struct {
    const char *pszPath;
    int nKind;
    DWORD dwStatus;
  } cases[] = {
      {"/ok?size=9000", HTTPRES_OK, 200},
      {"/status/404", HTTPRES_STATUS, 404},
      {"/stall-headers?secs=30", HTTPRES_NO_CONNECTION, ERROR_INTERNET_TIMEOUT},
      {"/stall-body?after=100&secs=30", HTTPRES_BROKEN, ERROR_INTERNET_TIMEOUT},
      {"/endless", HTTPRES_BROKEN, ERROR_INTERNET_TIMEOUT},
  };
  for (const auto &c : cases) {
    DWORD dwStatus = 1;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WininetGet(FaultUrl(c.pszPath), &dwStatus), c.nKind) << c.pszPath;
    EXPECT_EQ(dwStatus, c.dwStatus) << c.pszPath;
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 4.5) << c.pszPath;
  }
  DWORD dwStatus = 0;
  EXPECT_EQ(WininetGet("http://127.0.0.1:1/x", &dwStatus), HTTPRES_NO_CONNECTION);
  EXPECT_EQ(dwStatus, (DWORD)ERROR_INTERNET_CANNOT_CONNECT);
}

// What a download shows and what it ends with, by the fault; pauses on the virtual clock.
TEST_F(MovrelTest, DownloadRetriesAndResultsByFault) {
  UseVirtualClock();
  ShortLimits(*m_pClient);
  SetSocksReply(90);
  const struct {
    const char *pszPath;
    int nProxyKind;
    int nSocksReply;
    DWORD dwResult;
    size_t nAttempts;
  } cases[] = {
      {"/status/404", NETACC_DIRECT, 0, 0x20000006, 1},  {"/status/500", NETACC_DIRECT, 0, 0x20000004, 1},
      {"/status/503", NETACC_DIRECT, 0, 0x20000004, 1},  {"/reset", NETACC_DIRECT, 0, 0x20000004, 5},
      {"/close", NETACC_DIRECT, 0, 0x20000004, 5},       {"/short?length=100&send=50", NETACC_DIRECT, 0, 0x20000004, 5},
      {"/ok", NETACC_SOCKS4, 93, 0x20000005, 0},         {"/ok", NETACC_SOCKS4, 91, 0x20000004, 0},
      {"/ok", NETACC_SOCKS4, 92, 0x20000004, 0},
      // Silence before the header is not waited through again: one attempt.
      {"/stall-headers?secs=30", NETACC_DIRECT, 0, 0x20000004, 1},
  };
  for (const auto &c : cases) {
    ProgressRecorder::Reset();
    if (c.nProxyKind == NETACC_SOCKS4) {
      SetSocksReply(c.nSocksReply);
      UseFaultProxy(NETACC_SOCKS4);
    } else {
      m_pClient->SetProxy(NETACC_DIRECT, nullptr, 0);
    }
    size_t nBefore = RequestCount();
    DWORD dwStart = GetTickCount();
    EXPECT_EQ(m_pClient->GetFile("C:\\run\\got", FaultUrl(c.pszPath).c_str(), -1), c.dwResult) << c.pszPath;
    EXPECT_EQ(RequestsSince(nBefore).size(), c.nAttempts) << c.pszPath;
    // Only broken connections are tried again, each after 5 seconds.
    DWORD dwPauses = c.nAttempts > 1 ? (DWORD)(c.nAttempts - 1) * 5000 : 0;
    EXPECT_EQ(GetTickCount() - dwStart, dwPauses) << c.pszPath;
    EXPECT_EQ(ProgressRecorder::Count(10), (int)(c.nAttempts > 1 ? c.nAttempts - 1 : 0)) << c.pszPath;
    EXPECT_FALSE(FetchedExists()) << c.pszPath;
    EXPECT_FALSE(HostExists(HostOf("C:\\run\\dld1.tmp"))) << c.pszPath;
  }
  SetSocksReply(90);

  std::vector<std::string> lines;
  ProgressRecorder::Reset();
  m_pClient->SetProxy(NETACC_DIRECT, nullptr, 0);
  m_pClient->GetFile("C:\\run\\got", FaultUrl("/status/404").c_str(), -1);
  lines = ProgressRecorder::Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Downloading file: 404");
  EXPECT_EQ(lines[1], "Error: HTTP server returned error   404");

  ProgressRecorder::Reset();
  m_pClient->GetFile("C:\\run\\got", "http://127.0.0.1:1/x.bin", -1);
  lines = ProgressRecorder::Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "Error: Can not connect to server.");
}

// A trickle that never falls silent long enough still ends: an attempt slower than the floor
// over a whole window is stalled, by both ways of transfer.
TEST_F(MovrelTest, ATrickleBelowTheFloorEndsAsAStall) {
  NetTimeLimits limits;
  limits.m_dwReceiveMs = 1000;
  limits.m_dwFloorBytesPerSecond = 64;
  limits.m_dwFloorWindowMs = 1500;
  m_pClient->SetTimeLimits(limits);
  const std::string strDrip = FaultUrl("/drip?size=40&interval=300");  // 3 bytes a second for 12 s
  for (bool bWininet : {false, true}) {
    DWORD dwStatus = 0;
    auto start = std::chrono::steady_clock::now();
    int nKind;
    if (bWininet) {
      SetInternetSettings(0, nullptr);
      m_pClient->SetProxy(NETACC_SYSTEM, nullptr, 0);
      nKind = WininetGet(strDrip, &dwStatus);
    } else {
      nKind = WinsockGet(strDrip, -1, &dwStatus);
    }
    double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(nKind, HTTPRES_BROKEN) << bWininet;
    EXPECT_EQ(dwStatus, bWininet ? (DWORD)ERROR_INTERNET_TIMEOUT : 10060u) << bWininet;
    EXPECT_LT(dSeconds, 4.0) << bWininet;
  }
  // At the floor's pace a transfer goes on: 10 bytes well within one window.
  DWORD dwStatus = 0;
  m_pClient->SetProxy(NETACC_DIRECT, nullptr, 0);
  std::string strBody;
  EXPECT_EQ(WinsockGet(FaultUrl("/drip?size=10&interval=50"), -1, &dwStatus, &strBody), HTTPRES_OK);
  EXPECT_EQ(strBody, Pattern(0, 10));
}

// A download without an expected size brings at most its limit; an endless answer ends with
// 0x20000011 and leaves the destination as it was.
TEST_F(MovrelTest, AnUnsizedDownloadEndsAtItsLimit) {
  ShortLimits(*m_pClient);
  WriteHost(HostOf("C:\\run\\got"), "older file");
  EXPECT_EQ(m_pClient->GetFile("C:\\run\\got", FaultUrl("/endless").c_str(), -1, 100000), 0x20000011u);
  EXPECT_EQ(Fetched(), "older file");
  EXPECT_FALSE(HostExists(HostOf("C:\\run\\dld1.tmp")));
  EXPECT_EQ(m_pClient->GetFile("C:\\run\\got", FaultUrl("/ok?size=5000").c_str(), -1, 5000), 0u);
  EXPECT_EQ(Fetched(), Pattern(0, 5000));
  EXPECT_EQ(m_pClient->GetFile("C:\\run\\got", FaultUrl("/nolength?size=5001").c_str(), -1, 5000), 0x20000011u);
  EXPECT_EQ(Fetched(), Pattern(0, 5000));

  // The same through WinInet.
  SetInternetSettings(0, nullptr);
  m_pClient->SetProxy(NETACC_SYSTEM, nullptr, 0);
  DWORD dwStatus = 0;
  FileStream file;
  ASSERT_TRUE(file.Create("C:\\run\\body"));
  EXPECT_EQ(m_pClient->HttpGetWininet(FaultUrl("/endless").c_str(), &file, -1, &dwStatus, 100000), HTTPRES_NO_INIT);
  file.Close();
  EXPECT_EQ(dwStatus, 0x20000011u);
  EXPECT_LE(ReadHost(HostOf("C:\\run\\body")).size(), 100000u);
}

// A broken transfer followed by a complete one leaves exactly the complete body.
TEST_F(MovrelTest, ARetryStartsFromAnEmptyFile) {
  UseVirtualClock();
  ScriptedServer server;
  server.Script("/f", {ScriptedServer::Broken(std::string(3000, 'x')), ScriptedServer::Ok("complete")});
  WriteHost(HostOf("C:\\run\\got"), "old content");
  EXPECT_EQ(m_pClient->GetFile("C:\\run\\got", (server.Url() + "/f").c_str(), -1), 0u);
  EXPECT_EQ(Fetched(), "complete");
  EXPECT_EQ(server.RequestLines().size(), 2u);
  std::vector<std::string> lines = ProgressRecorder::Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "Connection terminated, retrying... " + server.Url() + "/f");
  EXPECT_EQ(lines[2], "File downloaded: f");
  EXPECT_EQ(m_pClient->m_Counters.m_dwFiles, 1u);
  EXPECT_EQ(m_pClient->m_Counters.m_dwBytes, 8u);
}

// The total is known from the caller's size (and the answer's length); without both no
// position is reported; a failed download leaves an existing destination alone.
TEST_F(MovrelTest, ProgressEventsAndTheDestination) {
  WriteHost(HostOf("C:\\run\\got"), "old");
  EXPECT_EQ(m_pClient->GetFile("C:\\run\\got", FaultUrl("/nolength?size=20000").c_str(), -1), 0u);
  EXPECT_EQ(ProgressRecorder::Count(0), 0);
  EXPECT_EQ(ProgressRecorder::Count(1), 0);
  EXPECT_EQ(ProgressRecorder::Count(2), 0);
  int nBytes = 0;
  for (const ProgressEvent &e : ProgressRecorder::Events()) nBytes += e.nEvent == 6 ? e.nValue : 0;
  EXPECT_EQ(nBytes, 20000);

  ProgressRecorder::Reset();
  EXPECT_EQ(m_pClient->GetFile("C:\\run\\got", FaultUrl("/nolength?size=20000").c_str(), 20000), 0u);
  ASSERT_GE(ProgressRecorder::Count(1), 1);
  EXPECT_EQ(ProgressRecorder::Events()[1].nEvent, 9);  // the bytes so far are remembered first
  int nLast = 0;
  for (const ProgressEvent &e : ProgressRecorder::Events())
    if (e.nEvent == 1) nLast = e.nValue;
  EXPECT_EQ(nLast, 20000);
  EXPECT_EQ(ProgressRecorder::Count(2), 1);

  WriteHost(HostOf("C:\\run\\got"), "old");
  EXPECT_EQ(m_pClient->GetFile("C:\\run\\got", FaultUrl("/status/404").c_str(), -1), 0x20000006u);
  EXPECT_EQ(Fetched(), "old");
  EXPECT_EQ(m_pClient->m_Counters.m_dwFiles, 2u);
  EXPECT_EQ(m_pClient->m_Counters.m_dwBytes, 40000u);
}

TEST_F(MovrelTest, CancellingRemovesTheTemporaryFile) {
  ProgressRecorder::Cancel() = [](const ProgressEvent &e) { return e.nEvent == 6 && e.nValue > 0; };
  EXPECT_EQ(m_pClient->GetFile("C:\\run\\got", FaultUrl("/drip?size=50&interval=20").c_str(), -1), 1223u);
  EXPECT_FALSE(HostExists(HostOf("C:\\run\\dld1.tmp")));
  EXPECT_FALSE(FetchedExists());
  EXPECT_EQ(m_pClient->m_Counters.m_dwFiles, 0u);

  // A cancel while the server is silent ends the wait too.
  ProgressRecorder::Reset();
  ProgressRecorder::Cancel() = [](const ProgressEvent &e) { return e.nEvent == 6 && e.nValue == 0; };
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(m_pClient->GetFile("C:\\run\\got", FaultUrl("/stall-headers?secs=30").c_str(), -1), 1223u);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 3.0);

  // And a post.
  ProgressRecorder::Cancel() = [](const ProgressEvent &e) { return e.nEvent == 6; };
  DWORD dwStatus = 7;
  EXPECT_EQ(m_pClient->HttpPost(FaultUrl("/stall-headers?secs=30").c_str(), "x", 1, &dwStatus), 1223u);
  EXPECT_EQ(dwStatus, 0u);
}

TEST_F(MovrelTest, PostResults) {
  DWORD dwStatus = 0;
  EXPECT_EQ(m_pClient->HttpPost(FaultUrl("/status/404").c_str(), "x", 1, &dwStatus), 0x20000006u);
  EXPECT_EQ(dwStatus, 404u);
  EXPECT_EQ(m_pClient->HttpPost(FaultUrl("/status/502").c_str(), "x", 1, &dwStatus), 0x20000004u);
  EXPECT_EQ(dwStatus, 502u);
  size_t nBefore = RequestCount();
  EXPECT_EQ(m_pClient->HttpPost(FaultUrl("/reset").c_str(), "x", 1, &dwStatus), 0x20000004u);
  EXPECT_EQ(dwStatus, 0u);
  EXPECT_EQ(RequestsSince(nBefore).size(), 1u);  // only a 407 is posted again
  EXPECT_EQ(m_pClient->HttpPost("http://127.0.0.1:1/stats", "x", 1, &dwStatus), 0x20000004u);
}

TEST_F(MovrelTest, FileAddressesAreCopiedAndCounted) {
  WriteHost(DriveC("src/dir/pkg.bin"), "package bytes");
  EXPECT_EQ(m_pClient->GetFile("C:\\run\\got", "file://C:/src/dir/pkg.bin", -1), 0u);
  EXPECT_EQ(Fetched(), "package bytes");
  EXPECT_EQ(m_pClient->m_Counters.m_dwFiles, 1u);
  EXPECT_EQ(m_pClient->m_Counters.m_dwBytes, 13u);
  int nBytes = 0;
  for (const ProgressEvent &e : ProgressRecorder::Events()) nBytes += e.nEvent == 6 ? e.nValue : 0;
  EXPECT_EQ(nBytes, 13);
  EXPECT_EQ(Movrel::FileUrlToPath("file://C:/src/dir/pkg.bin"), "C:\\src\\dir\\pkg.bin");

  EXPECT_EQ(m_pClient->GetFile("C:\\run\\got", "C:\\src\\missing.bin", -1), 2u);
  EXPECT_TRUE(Logged("compatCopyFile( C:\\src\\missing.bin, C:\\run\\got ) failed with error 0x00000002"));
  EXPECT_EQ(m_pClient->m_Counters.m_dwFiles, 1u);
}

TEST_F(MovrelTest, NamesAndTheMessageVariables) {
  EXPECT_EQ(Movrel::ResolveHost("127.0.0.1"), 0x0100007Fu);
  EXPECT_EQ(Movrel::ResolveHost("localhost"), 0x0100007Fu);
  EXPECT_EQ(Movrel::ResolveHost(""), 0xFFFFFFFFu);
  // A name that begins with a digit but is no address is looked up by name.
  WriteHost(DriveC("WINDOWS/system32/drivers/etc/hosts"), "127.0.0.9 3proxy.lan\r\n");
  EXPECT_EQ(Movrel::ResolveHost("3proxy.lan"), 0x0900007Fu);

  std::string strName, strAddress;
  m_pClient->GetLocalHostInfo(&strName, &strAddress);
  EXPECT_FALSE(strName.empty());
  EXPECT_NE(strAddress, "");

  // The message variables resolve the client's server without its port.
  m_pClient->GetFile("C:\\run\\got", FaultUrl("/ok?size=1").c_str(), -1);
  g_DownloadManager.m_Client.m_strHost = m_pClient->m_strHost;
  g_DownloadManager.m_Client.m_nPort = m_pClient->m_nPort;
  int nOldSource = g_Setup.m_nDldSrc;
  g_Setup.m_nDldSrc = DLDSRC_INET;
  std::string strText;
  g_Setup.ExpandMessageVars(strText, "%CURR_SERV_IP%:%CURR_SERV_PORT%");
  EXPECT_EQ(strText, "127.0.0.1:" + Servers().Value("FAULT_PORT"));
  g_Setup.m_nDldSrc = nOldSource;
  g_DownloadManager.m_Client.m_strHost.clear();
  g_DownloadManager.m_Client.m_nPort = 0;
}

}  // namespace
