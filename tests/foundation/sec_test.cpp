// The security helpers: the entry for every user, account rights and privileges.
#include <windows.h>
#include <aclapi.h>
#include <ntsecapi.h>

#include <string>
#include <vector>

#include "machine_control.h"
#include "foundation/secutil.h"
#include "syshelper_fixture.h"

namespace {

// Wide texts as the system's WCHAR strings (char16_t in the layer, wchar_t in MinGW's headers;
// both are UTF-16).
typedef std::basic_string<WCHAR> WString;
#define W_(text) reinterpret_cast<const WCHAR *>(u"" text)

const DWORD kModify = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;
const WCHAR *const kServiceLogon = W_("SeServiceLogonRight");

class SecHelperTest : public SysHelperTest {
protected:
  // The entries of a file's list as "flags/mask/SID" texts, and whether the list is protected.
  static std::vector<std::string> Entries(const char *pszPath, bool *pbProtected = nullptr) {
    std::vector<std::string> out;
    for (const AceInfo &a : DaclOf(pszPath, pbProtected)) {
      char sz[64];
      wsprintfA(sz, "%02X/%08X/%s", a.flags, a.mask, a.bEveryone ? "WD" : "other");
      out.push_back(sz);
    }
    return out;
  }
  static size_t Count(const std::vector<std::string> &v, const std::string &str) {
    size_t n = 0;
    for (const std::string &s : v) n += s == str;
    return n;
  }
  // The account rights of an account, as the policy lists them.
  static std::vector<WString> Rights(const char *pszAccount) {
    std::vector<WString> out;
    PSID pSid = nullptr;
    if (!secGetAccountSid(nullptr, pszAccount, &pSid)) return {W_("<no account>")};
    LSA_OBJECT_ATTRIBUTES attributes = {};
    LSA_HANDLE h;
    if (LsaOpenPolicy(nullptr, &attributes, POLICY_LOOKUP_NAMES, &h) == 0) {
      PLSA_UNICODE_STRING pList = nullptr;
      ULONG n = 0;
      if (LsaEnumerateAccountRights(h, pSid, &pList, &n) == 0)
        for (ULONG i = 0; i < n; ++i) out.emplace_back(pList[i].Buffer, pList[i].Length / 2);
      LsaFreeMemory(pList);
      LsaClose(h);
    }
    HeapFree(GetProcessHeap(), 0, pSid);
    return out;
  }
  static bool PrivilegeEnabled(const char *pszName) {
    HANDLE hToken;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hToken);
    std::vector<BYTE> buffer(4096);
    DWORD cb = 0;
    bool bEnabled = false;
    LUID luid;
    LookupPrivilegeValueA(nullptr, pszName, &luid);
    if (GetTokenInformation(hToken, TokenPrivileges, buffer.data(), (DWORD)buffer.size(), &cb)) {
      TOKEN_PRIVILEGES *p = (TOKEN_PRIVILEGES *)buffer.data();
      for (DWORD i = 0; i < p->PrivilegeCount; ++i)
        if (p->Privileges[i].Luid.LowPart == luid.LowPart)
          bEnabled = (p->Privileges[i].Attributes & SE_PRIVILEGE_ENABLED) != 0;
    }
    CloseHandle(hToken);
    return bEnabled;
  }
};

TEST_F(SecHelperTest, EveryoneEntryOnFolders) {
  SKIP_UNDER_WINE("the entries a folder's list inherits and protected lists (SetNamedSecurityInfoA)");
  ASSERT_TRUE(CreateDirectoryA("C:\\Shared", nullptr));
  std::vector<std::string> before = Entries("C:\\Shared");
  ASSERT_EQ(secGrantEveryoneFile("C:\\Shared"), 0u);
  ASSERT_EQ(secGrantEveryoneFile("C:\\Shared"), 0u);
  std::vector<std::string> after = Entries("C:\\Shared");
  // One entry that new files and sub-folders inherit, with modify rights only; the rest stays.
  EXPECT_EQ(Count(after, "03/001301BF/WD"), 1u);
  EXPECT_EQ(after.size(), before.size() + 1);
  for (const std::string &str : before) EXPECT_EQ(Count(after, str), Count(before, str)) << str;
  ASSERT_TRUE(CreateDirectoryA("C:\\Shared\\sub", nullptr));
  EXPECT_EQ(Count(Entries("C:\\Shared\\sub"), "13/001301BF/WD"), 1u);

  // Cut off from what the folder passes on: no entry of Everyone remains, the others stay.
  ASSERT_EQ(secRestrictFile("C:\\Shared\\sub"), 0u);
  bool bProtected = false;
  std::vector<std::string> restricted = Entries("C:\\Shared\\sub", &bProtected);
  EXPECT_TRUE(bProtected);
  EXPECT_FALSE(restricted.empty());
  for (const std::string &str : restricted) {
    EXPECT_EQ(str.find("/WD"), std::string::npos) << str;
    EXPECT_EQ(str.substr(0, 2).find('1'), std::string::npos) << str;  // its own entries now
  }
  EXPECT_EQ(secGrantEveryoneFile("C:\\missing"), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(kModify, 0x1301BFu);
}

TEST_F(SecHelperTest, MissingEntryPointsGive182) {
  NEEDS_MACHINE_CONTROL("system DLL exports taken away");
  ASSERT_TRUE(CreateDirectoryA("C:\\Shared", nullptr));
  std::vector<std::string> before = Entries("C:\\Shared");
  ASSERT_TRUE(W32SetModuleExport("advapi32.dll", "SetEntriesInAclA", FALSE));
  ASSERT_TRUE(W32SetModuleExport("advapi32.dll", "LsaAddAccountRights", FALSE));
  EXPECT_EQ(secGrantEveryoneFile("C:\\Shared"), 182u);
  EXPECT_EQ(secSetAccountRight("Administrator", kServiceLogon, true), 182u);
  EXPECT_EQ(Entries("C:\\Shared"), before);
}

TEST_F(SecHelperTest, AccountRights) {
  NEEDS_MACHINE_CONTROL("another user account");
  ASSERT_TRUE(W32SetUserAccount("svcuser", FALSE));
  // An account that does not exist gets nothing, and that is no success.
  EXPECT_EQ(secSetAccountRight("no such account", kServiceLogon, true), (DWORD)ERROR_NONE_MAPPED);
  EXPECT_EQ(Rights("no such account"), std::vector<WString>{W_("<no account>")});
  EXPECT_EQ(secSetAccountRight("svcuser", kServiceLogon, true), 0u);
  EXPECT_EQ(Rights("svcuser"), std::vector<WString>{W_("SeServiceLogonRight")});
  EXPECT_EQ(secSetAccountRight("svcuser", kServiceLogon, true), 0u);  // held already: unchanged
  EXPECT_EQ(secSetAccountRight("svcuser", W_("SeTcbPrivilege"), true), 0u);
  EXPECT_EQ(Rights("svcuser"), (std::vector<WString>{W_("SeServiceLogonRight"), W_("SeTcbPrivilege")}));
  EXPECT_EQ(secSetAccountRight("svcuser", kServiceLogon, false), 0u);  // only that one goes
  EXPECT_EQ(Rights("svcuser"), std::vector<WString>{W_("SeTcbPrivilege")});
  EXPECT_EQ(secSetAccountRight("svcuser", W_("SeFlyingRight"), true), (DWORD)ERROR_NO_SUCH_PRIVILEGE);

  // Only an administrator may open the policy for changes.
  W32SetProcessIdentity("svcuser", 1);
  EXPECT_EQ(secSetAccountRight("svcuser", kServiceLogon, true), (DWORD)ERROR_ACCESS_DENIED);
  W32SetProcessIdentity(nullptr, 0);

  LSA_UNICODE_STRING s;
  secInitLsaString(&s, kServiceLogon);
  EXPECT_EQ(s.Length, 38);
  EXPECT_EQ(s.MaximumLength, 40);
  secInitLsaString(&s, nullptr);
  EXPECT_EQ(s.Buffer, nullptr);
  EXPECT_EQ(s.MaximumLength, 0);

  PSID pSid = nullptr;
  ASSERT_TRUE(secGetAccountSid(nullptr, "svcuser", &pSid));
  BYTE sid[SECURITY_MAX_SID_SIZE];
  DWORD cbSid = sizeof(sid), cchDomain = 32;
  char szDomain[32];
  SID_NAME_USE use;
  ASSERT_TRUE(LookupAccountNameA(nullptr, "svcuser", sid, &cbSid, szDomain, &cchDomain, &use));
  EXPECT_TRUE(EqualSid(pSid, sid));
  EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, pSid));
  EXPECT_FALSE(secGetAccountSid(nullptr, "no such account", &pSid));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NONE_MAPPED);
}

TEST_F(SecHelperTest, Privileges) {
  NEEDS_MACHINE_CONTROL("another user account");
  EXPECT_FALSE(PrivilegeEnabled(SE_RESTORE_NAME));
  EXPECT_EQ(secEnablePrivilege(SE_RESTORE_NAME), 0u);
  EXPECT_TRUE(PrivilegeEnabled(SE_RESTORE_NAME));
  EXPECT_EQ(secEnablePrivilege("SeNoSuchPrivilege"), (DWORD)ERROR_NO_SUCH_PRIVILEGE);
  // One the account does not hold: the token stays as it is, and the call still succeeded.
  ASSERT_TRUE(W32SetUserAccount("bob", FALSE));
  W32SetProcessIdentity("bob", 1);
  EXPECT_EQ(secEnablePrivilege(SE_RESTORE_NAME), 0u);
  EXPECT_FALSE(PrivilegeEnabled(SE_RESTORE_NAME));
}

TEST_F(SecHelperTest, Windows9xDoesNothing) {
  NEEDS_MACHINE_CONTROL("a Windows 98 machine");
  UseProfile("98");
  ASSERT_TRUE(CreateDirectoryA("C:\\Shared", nullptr));
  EXPECT_EQ(secGrantEveryoneFile("C:\\Shared"), 0u);
  EXPECT_EQ(secRestrictFile("C:\\Shared"), 0u);
  EXPECT_EQ(secSetAccountRight("Administrator", kServiceLogon, true), 0u);
  EXPECT_EQ(secEnablePrivilege(SE_RESTORE_NAME), 0u);
}

}  // namespace
