// AccessCheck: what a file's descriptor grants a client's impersonation token.
#include "process_fixture.h"

namespace {

// The impersonation token of an account, as a server holds a client's.
HANDLE ImpersonationTokenOf(const char *pszUser, DWORD dwSession) {
  W32SetProcessIdentity(pszUser, dwSession);
  HANDLE hToken = nullptr, hImpersonation = nullptr;
  EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &hToken));
  EXPECT_TRUE(DuplicateTokenEx(hToken, TOKEN_QUERY, nullptr, SecurityIdentification, TokenImpersonation, &hImpersonation));
  CloseHandle(hToken);
  W32SetProcessIdentity(nullptr, 0);
  return hImpersonation;
}

TEST_F(ProcessTest, AccessCheckOfAClientAgainstAFoldersDescriptor) {
  ASSERT_TRUE(W32SetUserAccount("alice", FALSE));
  W32SetProcessIdentity("alice", 1);
  ASSERT_TRUE(CreateDirectoryA("C:\\alices", nullptr));
  W32SetProcessIdentity(nullptr, 0);
  HANDLE hAlice = ImpersonationTokenOf("alice", 1);
  GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
  const SECURITY_INFORMATION si = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  struct Case {
    const char *pszFolder;
    BOOL bExpected;
  } kCases[] = {{"C:\\alices", TRUE}, {"C:\\WINDOWS\\system32", FALSE}};
  for (const Case &c : kCases) {
    DWORD cb = 0;
    GetFileSecurityA(c.pszFolder, si, nullptr, 0, &cb);
    std::vector<BYTE> sd(cb);
    ASSERT_TRUE(GetFileSecurityA(c.pszFolder, si, sd.data(), cb, &cb));
    PRIVILEGE_SET ps;
    DWORD cbPs = sizeof ps, dwGranted = 0;
    BOOL bStatus = !c.bExpected;
    ASSERT_TRUE(AccessCheck(sd.data(), hAlice, FILE_GENERIC_READ | FILE_GENERIC_WRITE, &mapping, &ps, &cbPs, &dwGranted,
                            &bStatus));
    EXPECT_EQ(bStatus, c.bExpected) << c.pszFolder;
    EXPECT_EQ(dwGranted != 0, c.bExpected != FALSE) << c.pszFolder;
    // Generic rights must be mapped first; a primary token is no client's.
    EXPECT_FALSE(AccessCheck(sd.data(), hAlice, GENERIC_WRITE, &mapping, &ps, &cbPs, &dwGranted, &bStatus));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_GENERIC_NOT_MAPPED);
  }
  HANDLE hPrimary = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hPrimary));
  DWORD cb = 0;
  GetFileSecurityA("C:\\alices", si, nullptr, 0, &cb);
  std::vector<BYTE> sd(cb);
  ASSERT_TRUE(GetFileSecurityA("C:\\alices", si, sd.data(), cb, &cb));
  PRIVILEGE_SET ps;
  DWORD cbPs = sizeof ps, dwGranted = 0;
  BOOL bStatus = FALSE;
  EXPECT_FALSE(AccessCheck(sd.data(), hPrimary, FILE_GENERIC_READ, &mapping, &ps, &cbPs, &dwGranted, &bStatus));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_IMPERSONATION_TOKEN);
  CloseHandle(hPrimary);
  CloseHandle(hAlice);
}

}  // namespace
