// Winsock 1.1 over the host's sockets: start-up counting, connects, the exchanges with the fault
// server, select, socket options, and name resolution through the machine's hosts file.
#include <winsock.h>

#include "net_fixture.h"

#include <chrono>
#include <string>
#include <thread>

namespace {

sockaddr_in Loopback(int nPort) {
  sockaddr_in sin = {};
  sin.sin_family = AF_INET;
  sin.sin_port = htons((u_short)nPort);
  sin.sin_addr.s_addr = inet_addr("127.0.0.1");
  return sin;
}

int Connect(SOCKET s, int nPort) {
  sockaddr_in sin = Loopback(nPort);
  return connect(s, (const sockaddr *)&sin, sizeof sin);
}

// A listening socket on a free loopback port.
SOCKET Listener(int nBacklog, int *pPort) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sin = Loopback(0);
  EXPECT_EQ(bind(s, (const sockaddr *)&sin, sizeof sin), 0);
  EXPECT_EQ(listen(s, nBacklog), 0);
  int nLen = sizeof sin;
  EXPECT_EQ(getsockname(s, (sockaddr *)&sin, &nLen), 0);
  *pPort = ntohs(sin.sin_port);
  return s;
}

// A loopback port nobody listens on.
int ClosedPort() {
  int nPort;
  SOCKET s = Listener(1, &nPort);
  closesocket(s);
  return nPort;
}

bool Readable(SOCKET s, LONG nMs) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  timeval tv = {nMs / 1000, (nMs % 1000) * 1000};
  return select(0, &set, nullptr, nullptr, &tv) == 1 && FD_ISSET(s, &set);
}

class WinsockTest : public MachineTest {
protected:
  void SetUp() override {
    MachineTest::SetUp();
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
  }
  void TearDown() override {
    WSACleanup();
    W32SetNetTimeouts(0, 0);
    MachineTest::TearDown();
  }
};

class WinsockNetTest : public NetTest {
protected:
  void SetUp() override {
    NetTest::SetUp();
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
  }
  void TearDown() override {
    WSACleanup();
    NetTest::TearDown();
  }

  // Sends a request to the fault server and reads the answer until it closes, waiting with 1 s
  // selects as a careful client does.  Returns the last recv result (*pError its error).
  int Exchange(const std::string &strRequest, std::string *pAnswer, int *pError = nullptr) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_EQ(Connect(s, Servers().Port("FAULT_PORT")), 0);
    EXPECT_EQ(send(s, strRequest.data(), (int)strRequest.size(), 0), (int)strRequest.size());
    int n = SOCKET_ERROR;
    char buf[8192];
    for (int nWaits = 0; nWaits < 20;) {
      if (!Readable(s, 1000)) {
        ++nWaits;
        continue;
      }
      n = recv(s, buf, sizeof buf, 0);
      if (pError) *pError = n < 0 ? WSAGetLastError() : 0;
      if (n <= 0) break;
      pAnswer->append(buf, n);
    }
    shutdown(s, SD_RECEIVE);
    closesocket(s);
    return n;
  }
};

TEST_F(MachineTest, WinsockStartupIsCountedAndRequired) {
  EXPECT_EQ(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  EXPECT_EQ(gethostbyname("localhost"), nullptr);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);

  WSADATA data;
  EXPECT_EQ(WSAStartup(MAKEWORD(0, 9), &data), WSAVERNOTSUPPORTED);
  ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
  EXPECT_EQ(data.wVersion, MAKEWORD(1, 1));
  EXPECT_EQ(data.wHighVersion, MAKEWORD(2, 2));
  ASSERT_EQ(WSAStartup(MAKEWORD(3, 0), &data), 0);
  EXPECT_EQ(data.wVersion, MAKEWORD(2, 2));

  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_NE(s, INVALID_SOCKET);
  EXPECT_EQ(WSACleanup(), 0);
  EXPECT_EQ(closesocket(s), 0) << "one start-up is still in force";
  s = socket(AF_INET, SOCK_STREAM, 0);
  EXPECT_EQ(WSACleanup(), 0);
  // The last cleanup closed the socket that was still open.
  ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
  EXPECT_EQ(closesocket(s), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  EXPECT_EQ(WSACleanup(), 0);
}

TEST_F(WinsockTest, ConnectFailures) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  EXPECT_EQ(Connect(s, ClosedPort()), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
  closesocket(s);

  s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sin = Loopback(80);
  sin.sin_addr.s_addr = INADDR_ANY;
  EXPECT_EQ(connect(s, (const sockaddr *)&sin, sizeof sin), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEADDRNOTAVAIL);
  sin = Loopback(80);
  EXPECT_EQ(connect(s, (const sockaddr *)&sin, 8), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
  sin.sin_family = 23;
  EXPECT_EQ(connect(s, (const sockaddr *)&sin, sizeof sin), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
  closesocket(s);
  EXPECT_EQ(closesocket(s), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST_F(WinsockTest, BlockingConnectEndsAtTheLayersTimeLimit) {
  // A listener that never accepts: once its queue is full, connects get no answer.
  int nPort;
  SOCKET l = Listener(1, &nPort);
  std::vector<SOCKET> fillers;
  for (int i = 0; i < 8; i++) {
    SOCKET f = socket(AF_INET, SOCK_STREAM, 0);
    u_long nOn = 1;
    ioctlsocket(f, FIONBIO, &nOn);
    Connect(f, nPort);
    fillers.push_back(f);
  }
  W32SetNetTimeouts(300, 0);
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Connect(s, nPort), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  for (SOCKET f : fillers) closesocket(f);
  closesocket(s);
  closesocket(l);
}

TEST_F(WinsockTest, ListenAcceptSelectAndShutdown) {
  SOCKET u = socket(AF_INET, SOCK_STREAM, 0);
  EXPECT_EQ(listen(u, 5), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
  char c;
  EXPECT_EQ(recv(u, &c, 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTCONN);
  // A socket that is neither connected nor listening is never ready.
  EXPECT_FALSE(Readable(u, 50));
  closesocket(u);

  int nPort;
  SOCKET l = Listener(5, &nPort);
  SOCKET c1 = socket(AF_INET, SOCK_STREAM, 0);
  u_long nOn = 1;
  ASSERT_EQ(ioctlsocket(c1, FIONBIO, &nOn), 0);
  EXPECT_EQ(Connect(c1, nPort), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  fd_set wr;
  FD_ZERO(&wr);
  FD_SET(c1, &wr);
  timeval tv = {2, 0};
  EXPECT_EQ(select(0, nullptr, &wr, nullptr, &tv), 1);
  EXPECT_TRUE(FD_ISSET(c1, &wr));

  EXPECT_TRUE(Readable(l, 2000));
  // A second non-blocking connect is used without select once it has had time to finish.
  SOCKET c3 = socket(AF_INET, SOCK_STREAM, 0);
  ioctlsocket(c3, FIONBIO, &nOn);
  Connect(c3, nPort);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(recv(c3, &c, 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  closesocket(c3);
  sockaddr_in peer;
  int nLen = sizeof peer;
  SOCKET a = accept(l, (sockaddr *)&peer, &nLen);
  ASSERT_NE(a, INVALID_SOCKET);
  sockaddr_in mine;
  int nMine = sizeof mine;
  EXPECT_EQ(getsockname(c1, (sockaddr *)&mine, &nMine), 0);
  EXPECT_EQ(peer.sin_port, mine.sin_port);
  EXPECT_STREQ(inet_ntoa(peer.sin_addr), "127.0.0.1");

  EXPECT_EQ(recv(c1, &c, 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  EXPECT_EQ(send(a, "hello", 5, 0), 5);
  ASSERT_TRUE(Readable(c1, 2000));
  u_long nPending = 0;
  EXPECT_EQ(ioctlsocket(c1, FIONREAD, &nPending), 0);
  EXPECT_EQ(nPending, 5u);
  char buf[16];
  EXPECT_EQ(recv(c1, buf, sizeof buf, MSG_PEEK), 5);
  EXPECT_EQ(recv(c1, buf, sizeof buf, 0), 5);
  EXPECT_EQ(std::string(buf, 5), "hello");

  EXPECT_EQ(shutdown(c1, SD_SEND), 0);
  EXPECT_EQ(send(c1, "x", 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAESHUTDOWN);
  EXPECT_TRUE(Readable(a, 2000));
  EXPECT_EQ(recv(a, buf, sizeof buf, 0), 0);
  EXPECT_EQ(shutdown(c1, SD_RECEIVE), 0);
  EXPECT_EQ(recv(c1, buf, sizeof buf, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAESHUTDOWN);
  closesocket(a);
  closesocket(c1);

  // A non-blocking connect that fails shows in the exception set, and SO_ERROR names why.
  SOCKET c2 = socket(AF_INET, SOCK_STREAM, 0);
  ioctlsocket(c2, FIONBIO, &nOn);
  EXPECT_EQ(Connect(c2, ClosedPort()), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  fd_set ex;
  FD_ZERO(&wr);
  FD_ZERO(&ex);
  FD_SET(c2, &wr);
  FD_SET(c2, &ex);
  EXPECT_EQ(select(0, nullptr, &wr, &ex, &tv), 1);
  EXPECT_EQ(wr.fd_count, 0u);
  EXPECT_TRUE(FD_ISSET(c2, &ex));
  int nError = 0, nSize = sizeof nError;
  EXPECT_EQ(getsockopt(c2, SOL_SOCKET, SO_ERROR, (char *)&nError, &nSize), 0);
  EXPECT_EQ(nError, WSAECONNREFUSED);
  closesocket(c2);
  closesocket(l);
}

TEST_F(WinsockTest, SelectSetsAndErrors) {
  SOCKET a = socket(AF_INET, SOCK_STREAM, 0), b = socket(AF_INET, SOCK_STREAM, 0);
  fd_set set;
  FD_ZERO(&set);
  FD_SET(a, &set);
  FD_SET(b, &set);
  FD_SET(a, &set);
  EXPECT_EQ(set.fd_count, 2u);
  FD_CLR(a, &set);
  EXPECT_EQ(set.fd_count, 1u);
  EXPECT_EQ(set.fd_array[0], b);
  EXPECT_FALSE(FD_ISSET(a, &set));
  EXPECT_TRUE(FD_ISSET(b, &set));

  timeval tv = {0, 1000};
  fd_set empty;
  FD_ZERO(&empty);
  EXPECT_EQ(select(0, &empty, nullptr, nullptr, &tv), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
  FD_SET((SOCKET)0x7FF0, &set);
  EXPECT_EQ(select(0, &set, nullptr, nullptr, &tv), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  closesocket(a);
  closesocket(b);
}

TEST_F(WinsockTest, SocketOptionsTheWindowsWay) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  DWORD dwTimeout = 1234;
  EXPECT_EQ(setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (const char *)&dwTimeout, sizeof dwTimeout), 0);
  DWORD dwRead = 0;
  int nLen = sizeof dwRead;
  EXPECT_EQ(getsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (char *)&dwRead, &nLen), 0);
  EXPECT_EQ(dwRead, 1234u);
  BOOL bOn = TRUE;
  EXPECT_EQ(setsockopt(s, SOL_SOCKET, SO_REUSEADDR, (const char *)&bOn, sizeof bOn), 0);
  EXPECT_EQ(setsockopt(s, IPPROTO_TCP, TCP_NODELAY, (const char *)&bOn, sizeof bOn), 0);
  struct Case {
    int nLevel, nName, nExpected;
  } cases[] = {
      {SOL_SOCKET, SO_REUSEADDR, 1}, {IPPROTO_TCP, TCP_NODELAY, 1}, {SOL_SOCKET, SO_TYPE, SOCK_STREAM},
      {SOL_SOCKET, SO_ACCEPTCONN, 0}, {SOL_SOCKET, SO_KEEPALIVE, 0},
  };
  for (const Case &c : cases) {
    int nValue = -1;
    nLen = sizeof nValue;
    EXPECT_EQ(getsockopt(s, c.nLevel, c.nName, (char *)&nValue, &nLen), 0) << c.nName;
    EXPECT_EQ(nValue, c.nExpected) << c.nName;
    EXPECT_EQ(nLen, 4);
  }
  linger l = {1, 0};
  EXPECT_EQ(setsockopt(s, SOL_SOCKET, SO_LINGER, (const char *)&l, sizeof l), 0);
  linger lRead = {};
  nLen = sizeof lRead;
  EXPECT_EQ(getsockopt(s, SOL_SOCKET, SO_LINGER, (char *)&lRead, &nLen), 0);
  EXPECT_EQ(lRead.l_onoff, 1);
  EXPECT_EQ(nLen, (int)sizeof(linger));
  int nValue = 0;
  nLen = 2;
  EXPECT_EQ(getsockopt(s, SOL_SOCKET, SO_TYPE, (char *)&nValue, &nLen), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
  EXPECT_EQ(setsockopt(s, SOL_SOCKET, 0x3333, (const char *)&bOn, sizeof bOn), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOPROTOOPT);
  EXPECT_EQ(setsockopt(s, 77, SO_REUSEADDR, (const char *)&bOn, sizeof bOn), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
  closesocket(s);
}

TEST_F(WinsockTest, ClosingASocketEndsABlockedReceiveInAnotherThread) {
  int nPort;
  SOCKET l = Listener(1, &nPort);
  SOCKET c = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(Connect(c, nPort), 0);
  int nResult = 0, nError = 0;
  std::thread t([&] {
    char buf[16];
    nResult = recv(c, buf, sizeof buf, 0);
    nError = WSAGetLastError();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(closesocket(c), 0);
  t.join();
  EXPECT_EQ(nResult, SOCKET_ERROR);
  EXPECT_EQ(nError, WSAEINTR);
  closesocket(l);
}

TEST(WinsockAddresses, InetAddrAndByteOrder) {
  struct Case {
    const char *pszText;
    u_long nExpected;  // network byte order as bytes a.b.c.d
  } cases[] = {
      {"127.0.0.1", 0x0100007F}, {"10.1.2.3", 0x0302010A}, {"0x7f.1", 0x0100007F},   {"127.1", 0x0100007F},
      {"1.2.3", 0x03000201},     {"010.0.0.1", 0x01000008}, {"1.2.3.4 rest", 0x04030201},
      {"256.1.1.1", INADDR_NONE}, {"1.2.3.4.5", INADDR_NONE}, {"", INADDR_NONE},      {"a.b.c.d", INADDR_NONE},
      {"1..2", INADDR_NONE},     {"255.255.255.255", INADDR_NONE},
  };
  for (const Case &c : cases) EXPECT_EQ(inet_addr(c.pszText), c.nExpected) << c.pszText;
  EXPECT_EQ(inet_addr(nullptr), INADDR_NONE);
  in_addr a;
  a.s_addr = inet_addr("192.168.0.254");
  EXPECT_STREQ(inet_ntoa(a), "192.168.0.254");
  EXPECT_EQ(htons(0x1234), 0x3412);
  EXPECT_EQ(htonl(0x12345678u), 0x78563412u);
  EXPECT_EQ(ntohs(htons(8080)), 8080);
  EXPECT_EQ(ntohl(htonl(0xC0A80001u)), 0xC0A80001u);
}

TEST_F(WinsockTest, NamesResolveThroughTheMachinesHostsFile) {
  WriteHost(DriveC("WINDOWS/system32/drivers/etc/hosts"),
            "# the machine's own table\r\n"
            "127.0.0.1 updates.example.test upd  # comment\r\n"
            "10.1.2.3\tupdates.example.test\r\n"
            "::1 ip6only.invalid\r\n"
            "127.0.0.2 3proxy.lan\r\n");
  hostent *h = gethostbyname("UPD");
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ(h->h_name, "updates.example.test");
  EXPECT_EQ(h->h_addr_list[1], nullptr) << "only the lines that name it";
  h = gethostbyname("Updates.Example.Test");
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ(h->h_name, "updates.example.test");
  ASSERT_NE(h->h_aliases[0], nullptr);
  EXPECT_STREQ(h->h_aliases[0], "upd");
  EXPECT_EQ(h->h_aliases[1], nullptr);
  EXPECT_EQ(h->h_addrtype, AF_INET);
  EXPECT_EQ(h->h_length, 4);
  ASSERT_NE(h->h_addr_list[1], nullptr);
  EXPECT_STREQ(inet_ntoa(*(in_addr *)h->h_addr), "127.0.0.1");
  EXPECT_STREQ(inet_ntoa(*(in_addr *)h->h_addr_list[1]), "10.1.2.3");
  EXPECT_EQ(h->h_addr_list[2], nullptr);

  h = gethostbyname("3proxy.lan");
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ(inet_ntoa(*(in_addr *)h->h_addr), "127.0.0.2");
  h = gethostbyname("10.9.8.7");
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ(inet_ntoa(*(in_addr *)h->h_addr), "10.9.8.7");

  for (const char *pszName : {"no-such-host.invalid", "ip6only.invalid"}) {
    EXPECT_EQ(gethostbyname(pszName), nullptr) << pszName;
    EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND) << pszName;
  }

  // The machine knows its own name.
  char szName[64];
  EXPECT_EQ(gethostname(szName, 3), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
  ASSERT_EQ(gethostname(szName, sizeof szName), 0);
  W32Profile profile;
  ASSERT_TRUE(W32ReadMachineProfile(m_strMachine.c_str(), &profile));
  EXPECT_STREQ(szName, profile.szComputerName);
  h = gethostbyname(szName);
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ(inet_ntoa(*(in_addr *)h->h_addr), "127.0.0.1");
}

TEST_F(WinsockTest, Windows9xKeepsItsHostsFileInTheWindowsFolder) {
  std::string strMachine = m_strRoot + "/machine95";
  W32Profile profile;
  ASSERT_TRUE(W32FindNamedProfile("95", &profile));
  ASSERT_TRUE(W32CreateMachine(strMachine.c_str(), &profile));
  setenv("W32_MACHINE", strMachine.c_str(), 1);
  W32ReloadMachine();
  WriteHost(strMachine + "/drive_c/WINDOWS/HOSTS", "127.0.0.9 old.example.test\r\n");
  hostent *h = gethostbyname("old.example.test");
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ(inet_ntoa(*(in_addr *)h->h_addr), "127.0.0.9");
}

TEST_F(WinsockNetTest, ExchangeWithTheFaultServer) {
  size_t nBefore = Servers().Requests().size();
  std::string strRequest = "GET /ok?size=20000 HTTP/1.0\r\nHost: updates.example.test\r\n\r\n";
  std::string strAnswer;
  EXPECT_EQ(Exchange(strRequest, &strAnswer), 0);
  size_t nBody = strAnswer.find("\r\n\r\n");
  ASSERT_NE(nBody, std::string::npos);
  EXPECT_EQ(strAnswer.compare(0, 15, "HTTP/1.0 200 OK"), 0);
  EXPECT_EQ(strAnswer.substr(nBody + 4), Pattern(0, 20000));
  std::vector<std::string> requests = Servers().Requests();
  ASSERT_EQ(requests.size(), nBefore + 1);
  EXPECT_EQ(requests.back(), strRequest);
}

TEST_F(WinsockNetTest, ResetAndStalledServers) {
  std::string strAnswer;
  int nError = 0;
  EXPECT_EQ(Exchange("GET /reset HTTP/1.0\r\n\r\n", &strAnswer, &nError), SOCKET_ERROR);
  EXPECT_EQ(nError, WSAECONNRESET);
  EXPECT_EQ(strAnswer, "");

  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(Connect(s, Servers().Port("FAULT_PORT")), 0);
  const char szRequest[] = "GET /stall-headers?secs=20 HTTP/1.0\r\n\r\n";
  ASSERT_EQ(send(s, szRequest, sizeof szRequest - 1, 0), (int)sizeof szRequest - 1);
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  timeval tv = {0, 200000};
  EXPECT_EQ(select(0, &set, nullptr, nullptr, &tv), 0);
  EXPECT_EQ(set.fd_count, 0u);
  DWORD dwTimeout = 300;
  ASSERT_EQ(setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (const char *)&dwTimeout, sizeof dwTimeout), 0);
  char buf[64];
  EXPECT_EQ(recv(s, buf, sizeof buf, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
  closesocket(s);
}

TEST_F(WinsockNetTest, Socks4StubRepliesAndRelays) {
  int nFault = Servers().Port("FAULT_PORT");
  std::string strConnect = std::string("\x04\x01", 2) + (char)(nFault >> 8) + (char)(nFault & 0xFF) +
                           std::string("\x7f\x00\x00\x01", 4) + "user" + std::string(1, '\0');
  for (int nReply : {91, 90}) {
    WriteHost(Servers().State() + "/socks4-reply", std::to_string(nReply));
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(Connect(s, Servers().Port("FAULT_SOCKS_PORT")), 0);
    size_t nBefore = Servers().Requests("socks").size();
    ASSERT_EQ(send(s, strConnect.data(), (int)strConnect.size(), 0), (int)strConnect.size());
    char reply[8];
    ASSERT_TRUE(Readable(s, 5000));
    ASSERT_EQ(recv(s, reply, sizeof reply, 0), 8);
    EXPECT_EQ(reply[0], 0);
    EXPECT_EQ((unsigned char)reply[1], nReply);
    std::vector<std::string> logged = Servers().Requests("socks");
    ASSERT_EQ(logged.size(), nBefore + 1);
    EXPECT_EQ(logged.back(), strConnect);
    if (nReply == 90) {
      const char szRequest[] = "GET /ok?size=7 HTTP/1.0\r\n\r\n";
      ASSERT_EQ(send(s, szRequest, sizeof szRequest - 1, 0), (int)sizeof szRequest - 1);
      std::string strAnswer;
      char buf[512];
      for (int n; Readable(s, 5000) && (n = recv(s, buf, sizeof buf, 0)) > 0;) strAnswer.append(buf, n);
      EXPECT_EQ(strAnswer.substr(strAnswer.size() - 7), "abcdefg");
    }
    closesocket(s);
  }
}

}  // namespace
