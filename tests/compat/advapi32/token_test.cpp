// Accounts, security identifiers, tokens and privileges.
#include "process_fixture.h"

#include <sddl.h>

namespace {

// The token user's name and domain through the calls the system makes.
void TokenUserName(std::string *pName, std::string *pDomain, std::string *pSidText) {
  HANDLE hToken = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hToken));
  DWORD cb = 0;
  EXPECT_FALSE(GetTokenInformation(hToken, TokenUser, nullptr, 0, &cb));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buf(cb);
  ASSERT_TRUE(GetTokenInformation(hToken, TokenUser, buf.data(), cb, &cb));
  PSID pSid = reinterpret_cast<TOKEN_USER *>(buf.data())->User.Sid;
  char szName[256], szDomain[256];
  DWORD cchName = sizeof szName, cchDomain = sizeof szDomain;
  SID_NAME_USE use;
  ASSERT_TRUE(LookupAccountSidA(nullptr, pSid, szName, &cchName, szDomain, &cchDomain, &use));
  EXPECT_EQ(cchName, strlen(szName));
  *pName = szName;
  *pDomain = szDomain;
  LPSTR pszSid = nullptr;
  ASSERT_TRUE(ConvertSidToStringSidA(pSid, &pszSid));
  *pSidText = pszSid;
  LocalFree(pszSid);
  CloseHandle(hToken);
}

TEST_F(ProcessTest, TokenUserOfAUserAndOfSystem) {
  std::string strName, strDomain, strSid;
  TokenUserName(&strName, &strDomain, &strSid);
  EXPECT_EQ(strName, "User");
  EXPECT_EQ(strDomain, "WORKSTATION");
  EXPECT_EQ(strSid.compare(0, 9, "S-1-5-21-"), 0);
  EXPECT_EQ(strSid.substr(strSid.size() - 5), "-1000");
  W32SetProcessIdentity("SYSTEM", 0);
  TokenUserName(&strName, &strDomain, &strSid);
  EXPECT_EQ(strName, "SYSTEM");
  EXPECT_EQ(strDomain, "NT AUTHORITY");
  EXPECT_EQ(strSid, "S-1-5-18");
  char sz[64];
  DWORD cch = sizeof sz;
  EXPECT_TRUE(GetUserNameA(sz, &cch));
  EXPECT_STREQ(sz, "SYSTEM");
  // A child takes its parent's account and session.
  ASSERT_EQ(RunChild("record"), 0u);
  std::vector<std::string> rec = Record();
  ASSERT_GE(rec.size(), 5u);
  EXPECT_EQ(rec[3], "SYSTEM");
  EXPECT_EQ(rec[4], "0");
}

TEST_F(ProcessTest, AccountLookupSizesAndFailures) {
  BYTE sid[SECURITY_MAX_SID_SIZE];
  char szDomain[64];
  DWORD cbSid = 4, cchDomain = 2;
  SID_NAME_USE use;
  EXPECT_FALSE(LookupAccountNameA(nullptr, "user", sid, &cbSid, szDomain, &cchDomain, &use));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(cbSid, 28u);
  EXPECT_EQ(cchDomain, 12u);
  ASSERT_TRUE(LookupAccountNameA(nullptr, "WORKSTATION\\user", sid, &cbSid, szDomain, &cchDomain, &use));
  EXPECT_EQ(use, SidTypeUser);
  EXPECT_EQ(cchDomain, 11u);
  EXPECT_TRUE(IsValidSid(sid));
  EXPECT_EQ(GetLengthSid(sid), 28u);
  cbSid = sizeof sid;
  cchDomain = sizeof szDomain;
  EXPECT_FALSE(LookupAccountNameA(nullptr, "nobody", sid, &cbSid, szDomain, &cchDomain, &use));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NONE_MAPPED);
  ASSERT_TRUE(LookupAccountNameA(nullptr, "NT AUTHORITY\\SYSTEM", sid, &cbSid, szDomain, &cchDomain, &use));
  EXPECT_STREQ(szDomain, "NT AUTHORITY");

  char szName[4];
  DWORD cchName = sizeof szName;
  cchDomain = 2;
  EXPECT_FALSE(LookupAccountSidA(nullptr, sid, szName, &cchName, szDomain, &cchDomain, &use));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(cchName, 7u);
  EXPECT_EQ(cchDomain, 13u);
  PSID pUnknown = nullptr;
  ASSERT_TRUE(ConvertStringSidToSidA("S-1-5-21-1-2-3-4242", &pUnknown));
  cchName = sizeof szName;
  cchDomain = sizeof szDomain;
  EXPECT_FALSE(LookupAccountSidA(nullptr, pUnknown, szName, &cchName, szDomain, &cchDomain, &use));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NONE_MAPPED);
  LocalFree(pUnknown);
}

TEST_F(ProcessTest, SidForms) {
  struct Case {
    const char *pszIn, *pszOut;
  } cases[] = {
      {"S-1-5-18", "S-1-5-18"}, {"s-1-1-0", "S-1-1-0"}, {"BA", "S-1-5-32-544"}, {"WD", "S-1-1-0"},
      {"S-1-0x10-5", "S-1-16-5"}, {"S-1-5-21-4294967295-1", "S-1-5-21-4294967295-1"},
  };
  for (const Case &c : cases) {
    PSID p = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidA(c.pszIn, &p)) << c.pszIn;
    LPSTR psz = nullptr;
    ASSERT_TRUE(ConvertSidToStringSidA(p, &psz));
    EXPECT_STREQ(psz, c.pszOut);
    LocalFree(psz);
    LocalFree(p);
  }
  for (const char *pszBad : {"S-1", "S-2-5-18", "S-1-5-", "S-1-5-4294967296", "X-1-5", "S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16", ""}) {
    PSID p = nullptr;
    EXPECT_FALSE(ConvertStringSidToSidA(pszBad, &p)) << pszBad;
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_SID) << pszBad;
  }
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID pAdmins = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                       &pAdmins));
  PSID pParsed = nullptr;
  ASSERT_TRUE(ConvertStringSidToSidA("S-1-5-32-544", &pParsed));
  EXPECT_TRUE(EqualSid(pAdmins, pParsed));
  BOOL bMember = FALSE;
  EXPECT_TRUE(CheckTokenMembership(nullptr, pAdmins, &bMember));
  EXPECT_TRUE(bMember);
  // LocalFree refuses what LocalAlloc did not give.
  BYTE *pInside = static_cast<BYTE *>(pParsed) + 4;
  EXPECT_EQ(LocalFree(pInside), (HLOCAL)pInside);
  EXPECT_EQ(LocalFree(pParsed), nullptr);
  FreeSid(pAdmins);
}

// The attributes of one privilege in the process token; 0xFFFFFFFF when it is not held.
DWORD PrivilegeState(const char *pszName) {
  HANDLE hToken = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hToken);
  DWORD cb = 0;
  GetTokenInformation(hToken, TokenPrivileges, nullptr, 0, &cb);
  std::vector<BYTE> buf(cb);
  DWORD dwState = 0xFFFFFFFF;
  LUID luid;
  if (GetTokenInformation(hToken, TokenPrivileges, buf.data(), cb, &cb) && LookupPrivilegeValueA(nullptr, pszName, &luid)) {
    auto *p = reinterpret_cast<TOKEN_PRIVILEGES *>(buf.data());
    for (DWORD i = 0; i < p->PrivilegeCount; ++i)
      if (p->Privileges[i].Luid.LowPart == luid.LowPart) dwState = p->Privileges[i].Attributes;
  }
  CloseHandle(hToken);
  return dwState;
}

BOOL Enable(HANDLE hToken, const char *pszName, bool bEnable, DWORD *pdwError) {
  TOKEN_PRIVILEGES tp;
  tp.PrivilegeCount = 1;
  if (!LookupPrivilegeValueA(nullptr, pszName, &tp.Privileges[0].Luid)) return FALSE;
  tp.Privileges[0].Attributes = bEnable ? SE_PRIVILEGE_ENABLED : 0;
  BOOL bOk = AdjustTokenPrivileges(hToken, FALSE, &tp, 0, nullptr, nullptr);
  *pdwError = GetLastError();
  return bOk;
}

TEST_F(ProcessTest, AdjustingPrivilegesTheTokenHoldsOrLacks) {
  HANDLE hToken = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &hToken));
  // An administrator holds restore, backup and shutdown, disabled.
  EXPECT_EQ(PrivilegeState(SE_RESTORE_NAME), 0u);
  EXPECT_EQ(PrivilegeState(SE_CHANGE_NOTIFY_NAME), DWORD(SE_PRIVILEGE_ENABLED | SE_PRIVILEGE_ENABLED_BY_DEFAULT));
  DWORD dwError = 99;
  EXPECT_TRUE(Enable(hToken, SE_RESTORE_NAME, true, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(PrivilegeState(SE_RESTORE_NAME), DWORD(SE_PRIVILEGE_ENABLED));
  EXPECT_TRUE(Enable(hToken, SE_RESTORE_NAME, false, &dwError));
  EXPECT_EQ(PrivilegeState(SE_RESTORE_NAME), 0u);
  // One the account does not hold: success with ERROR_NOT_ALL_ASSIGNED, nothing changed.
  EXPECT_TRUE(Enable(hToken, SE_TCB_NAME, true, &dwError));
  EXPECT_EQ(dwError, (DWORD)ERROR_NOT_ALL_ASSIGNED);
  EXPECT_EQ(PrivilegeState(SE_TCB_NAME), 0xFFFFFFFFu);
  LUID luid;
  EXPECT_FALSE(LookupPrivilegeValueA(nullptr, "SeNoSuchPrivilege", &luid));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_SUCH_PRIVILEGE);
  ASSERT_TRUE(LookupPrivilegeValueA(nullptr, "sebackupprivilege", &luid));
  char szName[64];
  DWORD cch = sizeof szName;
  ASSERT_TRUE(LookupPrivilegeNameA(nullptr, &luid, szName, &cch));
  EXPECT_STREQ(szName, SE_BACKUP_NAME);
  CloseHandle(hToken);
  // Adjusting needs the right to.
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hToken));
  EXPECT_FALSE(Enable(hToken, SE_RESTORE_NAME, true, &dwError));
  EXPECT_EQ(dwError, (DWORD)ERROR_ACCESS_DENIED);
  CloseHandle(hToken);

  // A limited user holds no restore privilege and is no administrator.
  ASSERT_TRUE(W32SetUserAccount("bob", FALSE));
  W32SetProcessIdentity("bob", 1);
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &hToken));
  EXPECT_TRUE(Enable(hToken, SE_RESTORE_NAME, true, &dwError));
  EXPECT_EQ(dwError, (DWORD)ERROR_NOT_ALL_ASSIGNED);
  EXPECT_EQ(PrivilegeState(SE_SHUTDOWN_NAME), 0u);
  PSID pAdmins = nullptr;
  ConvertStringSidToSidA("BA", &pAdmins);
  BOOL bMember = TRUE;
  EXPECT_TRUE(CheckTokenMembership(nullptr, pAdmins, &bMember));
  EXPECT_FALSE(bMember);
  LocalFree(pAdmins);
  HANDLE hThreadToken = nullptr;
  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &hThreadToken));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_TOKEN);
  CloseHandle(hToken);
}

TEST_F(ProcessTest, SessionIdOfADuplicateNeedsTcb) {
  HANDLE hToken = nullptr, hDup = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &hToken));
  ASSERT_TRUE(DuplicateTokenEx(hToken, MAXIMUM_ALLOWED, nullptr, SecurityIdentification, TokenPrimary, &hDup));
  DWORD dwSession = 2;
  EXPECT_FALSE(SetTokenInformation(hDup, TokenSessionId, &dwSession, sizeof dwSession));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PRIVILEGE_NOT_HELD);
  CloseHandle(hDup);
  CloseHandle(hToken);
  W32SetProcessIdentity("SYSTEM", 0);
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &hToken));
  ASSERT_TRUE(DuplicateTokenEx(hToken, 0, nullptr, SecurityIdentification, TokenPrimary, &hDup));
  EXPECT_TRUE(SetTokenInformation(hDup, TokenSessionId, &dwSession, sizeof dwSession));
  DWORD cb = 0, dwRead = 0;
  ASSERT_TRUE(GetTokenInformation(hDup, TokenSessionId, &dwRead, sizeof dwRead, &cb));
  EXPECT_EQ(dwRead, 2u);
  ASSERT_TRUE(GetTokenInformation(hToken, TokenSessionId, &dwRead, sizeof dwRead, &cb));
  EXPECT_EQ(dwRead, 0u);  // the process's own token is untouched
  CloseHandle(hDup);
  CloseHandle(hToken);
}

TEST_F(ProcessTest, TokenFunctionsAreMissingOnWindows9x) {
  UseProfile("98");
  HANDLE hToken = nullptr;
  EXPECT_FALSE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hToken));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_CALL_NOT_IMPLEMENTED);
  char sz[64];
  DWORD cch = sizeof sz;
  EXPECT_TRUE(GetUserNameA(sz, &cch));
  EXPECT_STREQ(sz, "User");
}

}  // namespace
