// Named pipes: instances, messages, errors, the security check of clients and instances,
// overlapped operations and the client's identity.
#include "process_fixture.h"

#include <sddl.h>

#include <atomic>
#include <thread>

namespace {

const char kPipe[] = "\\\\.\\pipe\\LayerTest";

HANDLE NewInstance(const char *pszName = kPipe, DWORD dwExtraOpen = 0, LPSECURITY_ATTRIBUTES psa = nullptr,
                   DWORD nMax = PIPE_UNLIMITED_INSTANCES) {
  return CreateNamedPipeA(pszName, PIPE_ACCESS_DUPLEX | dwExtraOpen, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE, nMax,
                          32768, 32768, 1000, psa);
}

// A descriptor whose list is given as entries "D,mask,sid" (deny) and "A,mask,sid" (allow),
// separated by ';' and kept in their order.
struct TextDescriptor {
  explicit TextDescriptor(const std::string &strEntries) {
    InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
    InitializeAcl(reinterpret_cast<PACL>(acl), sizeof acl, ACL_REVISION);
    size_t nStart = 0;
    while (nStart < strEntries.size()) {
      size_t nEnd = strEntries.find(';', nStart);
      std::string strEntry = strEntries.substr(nStart, nEnd == std::string::npos ? std::string::npos : nEnd - nStart);
      nStart = nEnd == std::string::npos ? strEntries.size() : nEnd + 1;
      size_t nComma = strEntry.find(',', 2);
      DWORD dwMask = DWORD(strtoul(strEntry.substr(2, nComma - 2).c_str(), nullptr, 16));
      PSID pSid = nullptr;
      EXPECT_TRUE(ConvertStringSidToSidA(strEntry.substr(nComma + 1).c_str(), &pSid));
      PACL pAcl = reinterpret_cast<PACL>(acl);
      EXPECT_TRUE(strEntry[0] == 'D' ? AddAccessDeniedAce(pAcl, ACL_REVISION, dwMask, pSid)
                                     : AddAccessAllowedAce(pAcl, ACL_REVISION, dwMask, pSid));
      LocalFree(pSid);
    }
    SetSecurityDescriptorDacl(&sd, TRUE, reinterpret_cast<PACL>(acl), FALSE);
    sa.nLength = sizeof sa;
    sa.lpSecurityDescriptor = &sd;
    sa.bInheritHandle = FALSE;
  }
  SECURITY_DESCRIPTOR sd;
  alignas(4) BYTE acl[1024];
  SECURITY_ATTRIBUTES sa;
};

// Serves one request on an instance in a thread: answers "re:" + the message, and notes who the
// client was.
class OneRequestServer {
public:
  explicit OneRequestServer(HANDLE hPipe) : m_hPipe(hPipe) {
    m_thread = std::thread([this] { Serve(); });
  }
  ~OneRequestServer() {
    if (m_thread.joinable()) m_thread.join();
  }
  void Join() { m_thread.join(); }

  std::string strRequest, strUser;
  DWORD dwSession = 99, dwConnectError = 0, dwImpersonateBeforeRead = 0;

private:
  void Serve() {
    if (!ConnectNamedPipe(m_hPipe, nullptr)) dwConnectError = GetLastError();
    if (ImpersonateNamedPipeClient(m_hPipe)) RevertToSelf();
    else dwImpersonateBeforeRead = GetLastError();
    char buf[1024];
    DWORD n = 0;
    if (ReadFile(m_hPipe, buf, sizeof buf, &n, nullptr)) strRequest.assign(buf, n);
    if (ImpersonateNamedPipeClient(m_hPipe)) {
      char sz[64];
      DWORD cch = sizeof sz;
      if (GetUserNameA(sz, &cch)) strUser = sz;
      HANDLE hToken = nullptr;
      DWORD cb = 0;
      if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &hToken)) {
        GetTokenInformation(hToken, TokenSessionId, &dwSession, sizeof dwSession, &cb);
        CloseHandle(hToken);
      }
      RevertToSelf();
    }
    std::string strReply = "re:" + strRequest;
    WriteFile(m_hPipe, strReply.data(), DWORD(strReply.size()), &n, nullptr);
    FlushFileBuffers(m_hPipe);
    DisconnectNamedPipe(m_hPipe);
  }
  HANDLE m_hPipe;
  std::thread m_thread;
};

class PipeTest : public ProcessTest {
protected:
  // Runs the test child as another account; its exit code.
  DWORD RunChildAs(const char *pszUser, DWORD dwSession, DWORD dwLogon, const std::string &strArgs) {
    W32SetProcessLogon(pszUser, dwSession, dwLogon);
    DWORD dwCode = RunChild(strArgs);
    W32SetProcessIdentity(nullptr, 0);
    return dwCode;
  }
};

TEST_F(PipeTest, AnotherProcessCallsAndTheServerKnowsWhoItIs) {
  ASSERT_TRUE(W32SetUserAccount("alice", FALSE));
  ASSERT_TRUE(W32LogonSession("alice", 2));
  // The default security lets others only read: authenticated users may write too.
  TextDescriptor d("A,C0000000,S-1-5-11");
  HANDLE hPipe = NewInstance(kPipe, 0, &d.sa);
  ASSERT_NE(hPipe, INVALID_HANDLE_VALUE);
  OneRequestServer server(hPipe);
  EXPECT_EQ(RunChildAs("alice", 2, LOGON32_LOGON_INTERACTIVE, "pipecall LayerTest hello"), 0u);
  server.Join();
  EXPECT_EQ(ReadHost(m_strOut), "re:hello");
  EXPECT_EQ(server.strRequest, "hello");
  EXPECT_EQ(server.strUser, "alice");
  EXPECT_EQ(server.dwSession, 2u);
  EXPECT_EQ(server.dwImpersonateBeforeRead, (DWORD)ERROR_CANNOT_IMPERSONATE);
  // The server thread acts as itself again.
  char sz[64];
  DWORD cch = sizeof sz;
  ASSERT_TRUE(GetUserNameA(sz, &cch));
  EXPECT_STREQ(sz, "User");
  CloseHandle(hPipe);
}

TEST_F(PipeTest, TheDescriptorDecidesWhoMayOpenInItsOrder) {
  ASSERT_TRUE(W32SetUserAccount("alice", FALSE));
  // Deny network logons first, then allow authenticated users read and write.
  struct Case {
    const char *pszEntries;
    DWORD dwLogon;
    DWORD dwExpected;
  } kCases[] = {
      {"D,10000000,S-1-5-2;A,C0000000,S-1-5-11", LOGON32_LOGON_NETWORK, ERROR_ACCESS_DENIED},
      {"D,10000000,S-1-5-2;A,C0000000,S-1-5-11", LOGON32_LOGON_INTERACTIVE, 0},
      // An allow entry before the deny admits the network logon, which is an authenticated user.
      {"A,C0000000,S-1-5-11;D,10000000,S-1-5-2", LOGON32_LOGON_NETWORK, 0},
  };
  for (const Case &c : kCases) {
    TextDescriptor d(c.pszEntries);
    HANDLE hPipe = NewInstance(kPipe, 0, &d.sa);
    ASSERT_NE(hPipe, INVALID_HANDLE_VALUE);
    std::unique_ptr<OneRequestServer> server(c.dwExpected == 0 ? new OneRequestServer(hPipe) : nullptr);
    EXPECT_EQ(RunChildAs("alice", 0, c.dwLogon, "pipecall LayerTest x"), c.dwExpected) << c.pszEntries;
    server.reset();
    CloseHandle(hPipe);
  }
}

TEST_F(PipeTest, InstancesOfAnotherProcessNeedTheRightToCreateThem) {
  ASSERT_TRUE(W32SetUserAccount("alice", FALSE));
  // Clients may read and write, but not add instances (no FILE_CREATE_PIPE_INSTANCE).
  TextDescriptor d("A,1F01FF,S-1-5-18;A,12018B,S-1-5-11");
  HANDLE hPipe = NewInstance(kPipe, FILE_FLAG_FIRST_PIPE_INSTANCE, &d.sa);
  ASSERT_NE(hPipe, INVALID_HANDLE_VALUE);
  EXPECT_EQ(RunChildAs("alice", 1, LOGON32_LOGON_INTERACTIVE, "pipehold LayerTest r1 s1"), (DWORD)ERROR_ACCESS_DENIED);
  // The first instance is taken; SYSTEM, to which the list grants everything, may add one.
  EXPECT_EQ(NewInstance(kPipe, FILE_FLAG_FIRST_PIPE_INSTANCE, &d.sa), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  W32SetProcessIdentity("SYSTEM", 0);
  HANDLE hSecond = NewInstance(kPipe, 0, &d.sa);
  EXPECT_NE(hSecond, INVALID_HANDLE_VALUE);
  W32SetProcessIdentity(nullptr, 0);
  CloseHandle(hSecond);
  CloseHandle(hPipe);
  // A pipe made with the default security admits only its owner's and the system's instances.
  hPipe = NewInstance();
  EXPECT_EQ(RunChildAs("alice", 1, LOGON32_LOGON_INTERACTIVE, "pipehold LayerTest r2 s2"), (DWORD)ERROR_ACCESS_DENIED);
  CloseHandle(hPipe);
}

TEST_F(PipeTest, ANameTakenByAnotherProcessIsRefusedUntilItsOwnerEnds) {
  HANDLE hReady = CreateEventA(nullptr, TRUE, FALSE, "squat-ready");
  HANDLE hStop = CreateEventA(nullptr, TRUE, FALSE, "squat-stop");
  PROCESS_INFORMATION pi;
  ASSERT_TRUE(Start(W32_TEST_CHILD, Quoted(W32_TEST_CHILD) + " pipehold LayerTest squat-ready squat-stop", &pi));
  ASSERT_EQ(WaitForSingleObject(hReady, 20000), WAIT_OBJECT_0);
  EXPECT_EQ(NewInstance(kPipe, FILE_FLAG_FIRST_PIPE_INSTANCE), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  SetEvent(hStop);
  EXPECT_EQ(Finish(pi), 0u);
  HANDLE hPipe = NewInstance(kPipe, FILE_FLAG_FIRST_PIPE_INSTANCE);
  EXPECT_NE(hPipe, INVALID_HANDLE_VALUE);
  CloseHandle(hPipe);
  CloseHandle(hReady);
  CloseHandle(hStop);
}

TEST_F(PipeTest, ClientErrorsAndInstanceStates) {
  // No instance: 2.  An instance of another name is no instance of this one.
  HANDLE hOther = NewInstance("\\\\.\\pipe\\Other");
  EXPECT_EQ(CreateFileA(kPipe, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(WaitNamedPipeA(kPipe, 10));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  CloseHandle(hOther);
  EXPECT_EQ(CreateNamedPipeA("\\\\.\\mailslot\\x", PIPE_ACCESS_DUPLEX, 0, 1, 0, 0, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_NAME);

  HANDLE hPipe = NewInstance(kPipe, 0, nullptr, 1);
  ASSERT_NE(hPipe, INVALID_HANDLE_VALUE);
  char buf[16];
  DWORD n = 0;
  EXPECT_FALSE(ReadFile(hPipe, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PIPE_LISTENING);
  EXPECT_EQ(NewInstance(kPipe, 0, nullptr, 1), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PIPE_BUSY);  // one instance at most
  // The names compare without regard to case; a client that came before ConnectNamedPipe.
  HANDLE hClient = CreateFileA("\\\\.\\PIPE\\layertest", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(hClient, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(ConnectNamedPipe(hPipe, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PIPE_CONNECTED);
  // Busy: no free instance.
  EXPECT_EQ(CreateFileA(kPipe, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PIPE_BUSY);
  EXPECT_FALSE(WaitNamedPipeA(kPipe, 30));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SEM_TIMEOUT);
  EXPECT_FALSE(CallNamedPipeA(kPipe, buf, 1, buf, sizeof buf, &n, 30));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SEM_TIMEOUT);
  // The client leaves: the server reads a broken pipe, then disconnects and listens again.
  CloseHandle(hClient);
  EXPECT_FALSE(ReadFile(hPipe, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_BROKEN_PIPE);
  EXPECT_FALSE(WriteFile(hPipe, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_DATA);
  EXPECT_TRUE(DisconnectNamedPipe(hPipe));
  EXPECT_FALSE(ReadFile(hPipe, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PIPE_NOT_CONNECTED);
  EXPECT_FALSE(WaitNamedPipeA(kPipe, 10));  // disconnected: not free until ConnectNamedPipe
  std::thread client([] {
    EXPECT_TRUE(WaitNamedPipeA(kPipe, 5000));
    HANDLE h = CreateFileA(kPipe, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
  });
  EXPECT_TRUE(ConnectNamedPipe(hPipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED);
  client.join();
  CloseHandle(hPipe);
}

TEST_F(PipeTest, MessagesKeepTheirBoundariesAndALongOneIsReadInParts) {
  HANDLE hPipe = NewInstance();
  ASSERT_NE(hPipe, INVALID_HANDLE_VALUE);
  HANDLE hClient = CreateFileA(kPipe, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(hClient, INVALID_HANDLE_VALUE);
  std::string strLong(40000, 'x');
  strLong[32768] = 'y';
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(hClient, strLong.data(), DWORD(strLong.size()), &n, nullptr));
  ASSERT_TRUE(WriteFile(hClient, "", 0, &n, nullptr));  // an empty message
  ASSERT_TRUE(WriteFile(hClient, "next", 4, &n, nullptr));
  std::vector<char> buf(32768);
  EXPECT_FALSE(ReadFile(hPipe, buf.data(), 32768, &n, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MORE_DATA);
  EXPECT_EQ(n, 32768u);
  ASSERT_TRUE(ReadFile(hPipe, buf.data(), 32768, &n, nullptr));
  EXPECT_EQ(n, 40000u - 32768u);
  EXPECT_EQ(buf[0], 'y');
  ASSERT_TRUE(ReadFile(hPipe, buf.data(), 32768, &n, nullptr));
  EXPECT_EQ(n, 0u);
  ASSERT_TRUE(ReadFile(hPipe, buf.data(), 32768, &n, nullptr));
  EXPECT_EQ(std::string(buf.data(), n), "next");
  // A transaction needs message read mode; a client starts in byte mode.
  char reply[8];
  EXPECT_FALSE(TransactNamedPipe(hClient, const_cast<char *>("q"), 1, reply, sizeof reply, &n, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_BAD_PIPE);
  DWORD dwMode = PIPE_READMODE_MESSAGE;
  ASSERT_TRUE(SetNamedPipeHandleState(hClient, &dwMode, nullptr, nullptr));
  std::thread answer([&] {
    char b[8];
    DWORD nb = 0;
    EXPECT_TRUE(ReadFile(hPipe, b, sizeof b, &nb, nullptr));
    EXPECT_TRUE(WriteFile(hPipe, "0123456789", 10, &nb, nullptr));
  });
  EXPECT_FALSE(TransactNamedPipe(hClient, const_cast<char *>("q"), 1, reply, 4, &n, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MORE_DATA);
  EXPECT_EQ(std::string(reply, n), "0123");
  answer.join();
  ASSERT_TRUE(ReadFile(hClient, reply, sizeof reply, &n, nullptr));
  EXPECT_EQ(std::string(reply, n), "456789");
  CloseHandle(hClient);
  CloseHandle(hPipe);
}

TEST_F(PipeTest, OverlappedConnectAndReadCompleteOrAreCancelled) {
  HANDLE hPipe = NewInstance(kPipe, FILE_FLAG_OVERLAPPED);
  ASSERT_NE(hPipe, INVALID_HANDLE_VALUE);
  HANDLE hEvent = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  OVERLAPPED ov{};
  ov.hEvent = hEvent;
  EXPECT_FALSE(ConnectNamedPipe(hPipe, &ov));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_IO_PENDING);
  EXPECT_EQ(WaitForSingleObject(hEvent, 50), (DWORD)WAIT_TIMEOUT);  // reset when the operation began
  DWORD n = 0;
  EXPECT_FALSE(GetOverlappedResult(hPipe, &ov, &n, FALSE));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_IO_INCOMPLETE);
  ASSERT_TRUE(CancelIo(hPipe));
  EXPECT_FALSE(GetOverlappedResult(hPipe, &ov, &n, TRUE));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_OPERATION_ABORTED);

  // Again, and a client comes.
  EXPECT_FALSE(ConnectNamedPipe(hPipe, &ov));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_IO_PENDING);
  HANDLE hClient = CreateFileA(kPipe, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(hClient, INVALID_HANDLE_VALUE);
  EXPECT_EQ(WaitForSingleObject(hEvent, 5000), WAIT_OBJECT_0);
  EXPECT_TRUE(GetOverlappedResult(hPipe, &ov, &n, TRUE));

  // A read waits for the message; a wait on it and another event sees whichever comes first.
  char buf[16];
  EXPECT_FALSE(ReadFile(hPipe, buf, sizeof buf, &n, &ov));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_IO_PENDING);
  HANDLE hOther = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE waits[2] = {hEvent, hOther};
  EXPECT_EQ(WaitForMultipleObjects(2, waits, FALSE, 50), (DWORD)WAIT_TIMEOUT);
  ASSERT_TRUE(WriteFile(hClient, "abc", 3, &n, nullptr));
  EXPECT_EQ(WaitForMultipleObjects(2, waits, FALSE, 5000), WAIT_OBJECT_0);
  ASSERT_TRUE(GetOverlappedResult(hPipe, &ov, &n, FALSE));
  EXPECT_EQ(std::string(buf, n), "abc");
  // A message that is there already is read at once.
  ASSERT_TRUE(WriteFile(hClient, "de", 2, &n, nullptr));
  usleep(20000);
  EXPECT_TRUE(ReadFile(hPipe, buf, sizeof buf, &n, &ov));
  EXPECT_EQ(n, 2u);
  // Closing the instance ends a pending read and frees the name.
  EXPECT_FALSE(ReadFile(hPipe, buf, sizeof buf, &n, &ov));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_IO_PENDING);
  CloseHandle(hPipe);
  EXPECT_EQ(WaitForSingleObject(hEvent, 5000), WAIT_OBJECT_0);
  HANDLE hAgain = NewInstance(kPipe, FILE_FLAG_FIRST_PIPE_INSTANCE);
  EXPECT_NE(hAgain, INVALID_HANDLE_VALUE);
  CloseHandle(hAgain);
  CloseHandle(hClient);
  CloseHandle(hOther);
  CloseHandle(hEvent);
}

TEST_F(PipeTest, FlushWaitsUntilTheClientHasReadTheReply) {
  HANDLE hPipe = NewInstance();
  HANDLE hClient = CreateFileA(kPipe, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(hClient, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(hPipe, "reply", 5, &n, nullptr));
  std::atomic<bool> bRead{false};
  std::thread reader([&] {
    usleep(100000);
    char buf[8];
    DWORD nb = 0;
    bRead = true;
    EXPECT_TRUE(ReadFile(hClient, buf, sizeof buf, &nb, nullptr));
  });
  EXPECT_TRUE(FlushFileBuffers(hPipe));
  EXPECT_TRUE(bRead);
  reader.join();
  CloseHandle(hClient);
  CloseHandle(hPipe);
}

}  // namespace
