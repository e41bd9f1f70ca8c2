// Logon types, terminal sessions and processes started with another token.
#include "process_fixture.h"

namespace {

// The primary token SYSTEM starts a program with: a duplicate of its own, moved to a session.
HANDLE SystemTokenInSession(DWORD dwSession) {
  HANDLE hToken = nullptr, hDup = nullptr;
  EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &hToken));
  EXPECT_TRUE(DuplicateTokenEx(hToken, 0, nullptr, SecurityIdentification, TokenPrimary, &hDup));
  EXPECT_TRUE(SetTokenInformation(hDup, TokenSessionId, &dwSession, sizeof dwSession));
  CloseHandle(hToken);
  return hDup;
}

void EnablePrivilege(const char *pszName) {
  HANDLE hToken = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &hToken));
  TOKEN_PRIVILEGES tp{};
  tp.PrivilegeCount = 1;
  ASSERT_TRUE(LookupPrivilegeValueA(nullptr, pszName, &tp.Privileges[0].Luid));
  tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  ASSERT_TRUE(AdjustTokenPrivileges(hToken, FALSE, &tp, 0, nullptr, nullptr));
  CloseHandle(hToken);
}

// CreateProcessAsUserW of the test child with "record", as the service starts its program.
BOOL StartRecordAsUser(HANDLE hToken, const char16_t *pszDesktop, DWORD *pdwError) {
  std::string strLine = "\"" + std::string(W32_TEST_CHILD) + "\" record";
  std::u16string wApp(W32_TEST_CHILD, W32_TEST_CHILD + strlen(W32_TEST_CHILD));
  std::u16string wLine(strLine.begin(), strLine.end());
  std::u16string wDesktop = pszDesktop ? pszDesktop : u"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.lpDesktop = pszDesktop ? &wDesktop[0] : nullptr;
  PROCESS_INFORMATION pi;
  BOOL bOk = CreateProcessAsUserW(hToken, wApp.c_str(), &wLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  *pdwError = bOk ? 0 : GetLastError();
  if (bOk) {
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  return bOk;
}

TEST_F(ProcessTest, NetworkLogonHasTheNetworkGroupAndPassesItOn) {
  ASSERT_TRUE(W32SetUserAccount("alice", FALSE));
  W32SetProcessLogon("alice", 0, LOGON32_LOGON_NETWORK);
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID pNetwork = nullptr, pInteractive = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 1, SECURITY_NETWORK_RID, 0, 0, 0, 0, 0, 0, 0, &pNetwork));
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 1, SECURITY_INTERACTIVE_RID, 0, 0, 0, 0, 0, 0, 0, &pInteractive));
  BOOL bNetwork = FALSE, bInteractive = TRUE;
  EXPECT_TRUE(CheckTokenMembership(nullptr, pNetwork, &bNetwork));
  EXPECT_TRUE(CheckTokenMembership(nullptr, pInteractive, &bInteractive));
  EXPECT_TRUE(bNetwork);
  EXPECT_FALSE(bInteractive);
  FreeSid(pNetwork);
  FreeSid(pInteractive);
  ASSERT_EQ(RunChild("record"), 0u);
  std::vector<std::string> rec = Record();
  ASSERT_EQ(rec.size(), 8u);
  EXPECT_EQ(rec[3], "alice");
  EXPECT_EQ(rec[7], "network");
}

TEST_F(ProcessTest, SystemStartsAProgramInAnotherSessionWithItsOwnAccount) {
  W32SetProcessIdentity("SYSTEM", 0);
  EnablePrivilege(SE_TCB_NAME);
  EnablePrivilege(SE_INCREASE_QUOTA_NAME);
  HANDLE hToken = SystemTokenInSession(1);
  DWORD dwError = 0;
  ASSERT_TRUE(StartRecordAsUser(hToken, u"winsta0\\default", &dwError)) << dwError;
  std::vector<std::string> rec = Record();
  ASSERT_EQ(rec.size(), 8u);
  EXPECT_EQ(rec[3], "SYSTEM");
  EXPECT_EQ(rec[4], "1");
  EXPECT_EQ(rec[6], "winsta0\\default");
  EXPECT_EQ(rec[7], "interactive");
  DWORD dwSession = 9;
  EXPECT_TRUE(ProcessIdToSessionId(GetCurrentProcessId(), &dwSession));
  EXPECT_EQ(dwSession, 0u);  // the caller's own token keeps its session
  CloseHandle(hToken);
}

TEST_F(ProcessTest, ASessionExistsOnceAUserLogsOnToIt) {
  ASSERT_TRUE(W32SetUserAccount("alice", FALSE));
  W32SetProcessIdentity("SYSTEM", 0);
  EnablePrivilege(SE_TCB_NAME);
  EnablePrivilege(SE_INCREASE_QUOTA_NAME);
  HANDLE hToken = SystemTokenInSession(3);
  DWORD dwError = 0;
  EXPECT_FALSE(StartRecordAsUser(hToken, nullptr, &dwError));
  EXPECT_EQ(dwError, (DWORD)ERROR_PIPE_NOT_CONNECTED);
  ASSERT_TRUE(W32LogonSession("alice", 3));
  EXPECT_FALSE(W32LogonSession("User", 3));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(W32LogonSession("alice", 3));  // again: nothing changes
  ASSERT_TRUE(StartRecordAsUser(hToken, nullptr, &dwError)) << dwError;
  EXPECT_EQ(Record()[4], "3");
  CloseHandle(hToken);
}

TEST_F(ProcessTest, StartingWithAnotherTokenNeedsItsRightsAndAPrimaryToken) {
  HANDLE hToken = nullptr, hDup = nullptr;
  W32SetProcessIdentity("SYSTEM", 0);
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &hToken));
  DWORD dwError = 0;
  // SYSTEM holds SeIncreaseQuotaPrivilege, but it is not enabled.
  EXPECT_FALSE(StartRecordAsUser(hToken, nullptr, &dwError));
  EXPECT_EQ(dwError, (DWORD)ERROR_PRIVILEGE_NOT_HELD);
  EnablePrivilege(SE_INCREASE_QUOTA_NAME);
  ASSERT_TRUE(DuplicateTokenEx(hToken, TOKEN_ALL_ACCESS, nullptr, SecurityImpersonation, TokenImpersonation, &hDup));
  EXPECT_FALSE(StartRecordAsUser(hDup, nullptr, &dwError));
  EXPECT_EQ(dwError, (DWORD)ERROR_BAD_TOKEN_TYPE);
  CloseHandle(hDup);
  ASSERT_TRUE(DuplicateTokenEx(hToken, TOKEN_QUERY, nullptr, SecurityAnonymous, TokenPrimary, &hDup));
  EXPECT_FALSE(StartRecordAsUser(hDup, nullptr, &dwError));
  EXPECT_EQ(dwError, (DWORD)ERROR_ACCESS_DENIED);
  CloseHandle(hDup);
  CloseHandle(hToken);
  // A limited user cannot hand another account's token to a process.
  ASSERT_TRUE(W32SetUserAccount("alice", FALSE));
  W32SetProcessIdentity("SYSTEM", 0);
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &hToken));
  W32SetProcessIdentity("alice", 1);
  EXPECT_FALSE(StartRecordAsUser(hToken, nullptr, &dwError));
  EXPECT_EQ(dwError, (DWORD)ERROR_PRIVILEGE_NOT_HELD);
  CloseHandle(hToken);
}

TEST_F(ProcessTest, NoSessionIdOnWindowsNt4) {
  UseProfile("NT4");
  W32SetProcessIdentity("SYSTEM", 0);
  EnablePrivilege(SE_TCB_NAME);
  HANDLE hToken = nullptr, hDup = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &hToken));
  ASSERT_TRUE(DuplicateTokenEx(hToken, 0, nullptr, SecurityIdentification, TokenPrimary, &hDup));
  DWORD dwSession = 1;
  EXPECT_FALSE(SetTokenInformation(hDup, TokenSessionId, &dwSession, sizeof dwSession));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  CloseHandle(hDup);
  CloseHandle(hToken);
}

// w32run starts a program as a user of the machine in a session, with a logon type.
TEST_F(ProcessTest, W32RunStartsAProgramAsAUserInASession) {
  ASSERT_TRUE(W32SetUserAccount("alice", FALSE));
  struct Case {
    const char *pszOptions;
    const char *pszUser, *pszSession, *pszLogon;
  } kCases[] = {
      {"--user alice --session 2", "alice", "2", "interactive"},
      {"--user alice --logon network --session 0", "alice", "0", "network"},
      {"--user Administrator --session 4", "Administrator", "4", "interactive"},
  };
  for (const Case &c : kCases) {
    std::string strCmd = "W32_MACHINE='" + m_strMachine + "' '" + W32_RUN_TOOL + "' " + c.pszOptions + " '" +
                         W32_TEST_CHILD + "' record > /dev/null 2>&1";
    ASSERT_EQ(system(strCmd.c_str()), 0) << c.pszOptions;
    std::vector<std::string> rec = Record();
    ASSERT_EQ(rec.size(), 8u) << c.pszOptions;
    EXPECT_EQ(rec[3], c.pszUser) << c.pszOptions;
    EXPECT_EQ(rec[4], c.pszSession) << c.pszOptions;
    EXPECT_EQ(rec[7], c.pszLogon) << c.pszOptions;
  }
  // Session 2 is alice's now: another user's logon there is refused.
  std::string strCmd = "W32_MACHINE='" + m_strMachine + "' '" + W32_RUN_TOOL + "' --user Administrator --session 2 '" +
                       W32_TEST_CHILD + "' record > /dev/null 2>&1";
  int nStatus = system(strCmd.c_str());
  EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 1);
}

}  // namespace
