// Security descriptors and access lists, the security kept for files and keys and held against
// users who are no administrators, and the local security authority's account rights.
#include <aclapi.h>
#include <ntsecapi.h>
#include <sddl.h>
#include <windows.h>

#include <string>
#include <vector>

#include "machine_fixture.h"

namespace {

const BYTE kEveryone[12] = {1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
const DWORD kModify = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;

PSID Everyone() { return (PSID)kEveryone; }

// The entries of an access list as (type, flags, mask, SID text).
struct Entry {
  BYTE type, flags;
  DWORD mask;
  std::string sid;
  bool operator==(const Entry &o) const { return type == o.type && flags == o.flags && mask == o.mask && sid == o.sid; }
};

std::vector<Entry> Entries(PACL pAcl) {
  std::vector<Entry> out;
  for (DWORD i = 0; pAcl && i < pAcl->AceCount; ++i) {
    void *p;
    if (!GetAce(pAcl, i, &p)) break;
    ACCESS_ALLOWED_ACE *pAce = (ACCESS_ALLOWED_ACE *)p;
    char *pszSid = nullptr;
    ConvertSidToStringSidA((PSID)&pAce->SidStart, &pszSid);
    out.push_back({pAce->Header.AceType, pAce->Header.AceFlags, pAce->Mask, pszSid ? pszSid : "?"});
    LocalFree(pszSid);
  }
  return out;
}

// The DACL of a file, read the way the system code reads it.
std::vector<Entry> FileEntries(const char *pszPath, DWORD *pdwError = nullptr) {
  PACL pDacl = nullptr;
  PSECURITY_DESCRIPTOR pSd = nullptr;
  DWORD dw = GetNamedSecurityInfoA(pszPath, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &pDacl,
                                   nullptr, &pSd);
  if (pdwError) *pdwError = dw;
  std::vector<Entry> out = dw ? std::vector<Entry>() : Entries(pDacl);
  LocalFree(pSd);
  return out;
}

bool HasEntry(const std::vector<Entry> &entries, const char *pszSid, DWORD mask, BYTE flags) {
  for (const Entry &e : entries)
    if (e.sid == pszSid && e.mask == mask && e.flags == flags) return true;
  return false;
}

// Adds an inherited entry for Everyone to a file's list, as the setup program does.
DWORD GrantEveryone(const char *pszPath, DWORD mask) {
  PACL pOld = nullptr, pNew = nullptr;
  PSECURITY_DESCRIPTOR pSd = nullptr;
  DWORD dw = GetNamedSecurityInfoA(pszPath, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &pOld,
                                   nullptr, &pSd);
  if (dw) return dw;
  EXPLICIT_ACCESS_A ea = {};
  ea.grfAccessPermissions = mask;
  ea.grfAccessMode = GRANT_ACCESS;
  ea.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
  BuildTrusteeWithSidA(&ea.Trustee, Everyone());
  dw = SetEntriesInAclA(1, &ea, pOld, &pNew);
  if (!dw) dw = SetNamedSecurityInfoA((LPSTR)pszPath, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                      pNew, nullptr);
  LocalFree(pNew);
  LocalFree(pSd);
  return dw;
}

bool CreateEmpty(const char *pszPath) {
  HANDLE h = CreateFileA(pszPath, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

class SecurityTest : public MachineTest {
protected:
  // Acts as a user who is no administrator.
  void BecomeLimitedUser() {
    ASSERT_TRUE(W32SetUserAccount("bob", FALSE));
    W32SetProcessIdentity("bob", 1);
  }
  void TearDown() override {
    W32SetProcessIdentity(nullptr, 0);
    MachineTest::TearDown();
  }
};

TEST_F(SecurityTest, AccessListsAreBuiltInWindowsLayout) {
  BYTE buffer[64];
  PACL pAcl = (PACL)buffer;
  EXPECT_FALSE(InitializeAcl(pAcl, 70000, ACL_REVISION));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  ASSERT_TRUE(InitializeAcl(pAcl, sizeof(buffer), ACL_REVISION));
  ASSERT_TRUE(AddAccessDeniedAce(pAcl, ACL_REVISION, FILE_WRITE_DATA, Everyone()));
  ASSERT_TRUE(AddAccessAllowedAceEx(pAcl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE | INHERIT_ONLY_ACE,
                                    0xF01FF, Everyone()));
  // Header 8 bytes, each entry 8 + the SID's 12.
  ACL_SIZE_INFORMATION info;
  ASSERT_TRUE(GetAclInformation(pAcl, &info, sizeof(info), AclSizeInformation));
  EXPECT_EQ(info.AceCount, 2u);
  EXPECT_EQ(info.AclBytesInUse, 8u + 2 * 20u);
  EXPECT_EQ(info.AclBytesFree, 64u - 48u);
  void *pAce;
  ASSERT_TRUE(GetAce(pAcl, 1, &pAce));
  EXPECT_EQ(((ACE_HEADER *)pAce)->AceSize, 20);
  EXPECT_EQ(((ACE_HEADER *)pAce)->AceFlags, 0x0B);
  EXPECT_EQ(memcmp(&((ACCESS_ALLOWED_ACE *)pAce)->SidStart, kEveryone, sizeof(kEveryone)), 0);
  // A full list refuses more.
  EXPECT_FALSE(AddAce(pAcl, ACL_REVISION, MAXDWORD, pAce, 20));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALLOTTED_SPACE_EXCEEDED);
  EXPECT_FALSE(GetAce(pAcl, 2, &pAce));

  // A descriptor in absolute form, then self-relative: the same list comes back.
  SECURITY_DESCRIPTOR sd;
  ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, pAcl, FALSE));
  DWORD cb = 0;
  EXPECT_FALSE(MakeSelfRelativeSD(&sd, nullptr, &cb));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> relative(cb);
  ASSERT_TRUE(MakeSelfRelativeSD(&sd, relative.data(), &cb));
  EXPECT_EQ(GetSecurityDescriptorLength(relative.data()), cb);
  BOOL bPresent = FALSE, bDefaulted = TRUE;
  PACL pCopy = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(relative.data(), &bPresent, &pCopy, &bDefaulted));
  EXPECT_TRUE(bPresent);
  EXPECT_EQ(Entries(pCopy), Entries(pAcl));
  EXPECT_FALSE(SetSecurityDescriptorDacl(relative.data(), TRUE, pAcl, FALSE));  // self-relative is read-only
}

TEST_F(SecurityTest, SetEntriesInAclMergesGrantsAndKeepsInheritedLast) {
  BYTE buffer[128];
  PACL pOld = (PACL)buffer;
  ASSERT_TRUE(InitializeAcl(pOld, sizeof(buffer), ACL_REVISION));
  PSID pUsers = nullptr;
  ASSERT_TRUE(ConvertStringSidToSidA("S-1-5-32-545", &pUsers));
  ASSERT_TRUE(AddAccessAllowedAceEx(pOld, ACL_REVISION, INHERITED_ACE, FILE_GENERIC_READ, pUsers));
  EXPLICIT_ACCESS_A ea[2] = {};
  for (EXPLICIT_ACCESS_A &e : ea) {
    e.grfAccessMode = GRANT_ACCESS;
    e.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
    BuildTrusteeWithSidA(&e.Trustee, Everyone());
  }
  ea[0].grfAccessPermissions = FILE_GENERIC_READ;
  ea[1].grfAccessPermissions = FILE_GENERIC_WRITE;
  PACL pNew = nullptr;
  ASSERT_EQ(SetEntriesInAclA(2, ea, pOld, &pNew), (DWORD)ERROR_SUCCESS);
  std::vector<Entry> expected = {{ACCESS_ALLOWED_ACE_TYPE, 3, FILE_GENERIC_READ | FILE_GENERIC_WRITE, "S-1-1-0"},
                                 {ACCESS_ALLOWED_ACE_TYPE, INHERITED_ACE, FILE_GENERIC_READ, "S-1-5-32-545"}};
  EXPECT_EQ(Entries(pNew), expected);
  // A deny goes first; a revoke removes the trustee's own entries only.
  EXPLICIT_ACCESS_A deny = ea[0];
  deny.grfAccessMode = DENY_ACCESS;
  deny.grfAccessPermissions = DELETE;
  BuildExplicitAccessWithNameA(&ea[1], (LPSTR) "Users", FILE_GENERIC_READ, REVOKE_ACCESS, NO_INHERITANCE);
  EXPLICIT_ACCESS_A more[2] = {deny, ea[1]};
  PACL pThird = nullptr;
  ASSERT_EQ(SetEntriesInAclA(2, more, pNew, &pThird), (DWORD)ERROR_SUCCESS);
  std::vector<Entry> third = Entries(pThird);
  ASSERT_EQ(third.size(), 3u);
  EXPECT_EQ(third[0].type, ACCESS_DENIED_ACE_TYPE);
  EXPECT_EQ(third[2], expected[1]);
  EXPLICIT_ACCESS_A unknown = ea[0];
  BuildTrusteeWithNameA(&unknown.Trustee, (LPSTR) "nobody here");
  PACL pNone = nullptr;
  EXPECT_EQ(SetEntriesInAclA(1, &unknown, nullptr, &pNone), (DWORD)ERROR_NONE_MAPPED);
  LocalFree(pThird);
  LocalFree(pNew);
  LocalFree(pUsers);
}

TEST_F(SecurityTest, FolderListsInheritAndTheOldListLiesInsideTheDescriptor) {
  ASSERT_TRUE(CreateDirectoryA("C:\\Data", nullptr));
  // A new folder of the drive inherits the root's entries.
  std::vector<Entry> entries = FileEntries("C:\\Data");
  EXPECT_TRUE(HasEntry(entries, "S-1-5-32-544", FILE_ALL_ACCESS, INHERITED_ACE | 3));
  EXPECT_FALSE(HasEntry(entries, "S-1-1-0", FILE_GENERIC_READ | FILE_GENERIC_EXECUTE, INHERITED_ACE));

  ASSERT_EQ(GrantEveryone("C:\\Data", kModify), (DWORD)ERROR_SUCCESS);
  ASSERT_EQ(GrantEveryone("C:\\Data", kModify), (DWORD)ERROR_SUCCESS);  // a second grant adds nothing
  entries = FileEntries("C:\\Data");
  EXPECT_EQ(entries[0], (Entry{ACCESS_ALLOWED_ACE_TYPE, 3, kModify, "S-1-1-0"}));
  EXPECT_FALSE(HasEntry(std::vector<Entry>(entries.begin() + 1, entries.end()), "S-1-1-0", kModify, 3));
  EXPECT_TRUE(HasEntry(entries, "S-1-5-32-544", FILE_ALL_ACCESS, INHERITED_ACE | 3));  // the others stay

  // What comes below inherits it, also what existed before.
  ASSERT_TRUE(CreateDirectoryA("C:\\Data\\Logs", nullptr));
  ASSERT_TRUE(CreateEmpty("C:\\Data\\Logs\\a.log"));
  EXPECT_TRUE(HasEntry(FileEntries("C:\\Data\\Logs"), "S-1-1-0", kModify, INHERITED_ACE | 3));
  EXPECT_TRUE(HasEntry(FileEntries("C:\\Data\\Logs\\a.log"), "S-1-1-0", kModify, INHERITED_ACE));

  // The list that GetNamedSecurityInfo hands out is part of the descriptor's block.
  PACL pDacl = nullptr;
  PSECURITY_DESCRIPTOR pSd = nullptr;
  ASSERT_EQ(GetNamedSecurityInfoA("C:\\Data", SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &pDacl,
                                  nullptr, &pSd),
            (DWORD)ERROR_SUCCESS);
  EXPECT_NE(LocalFree(pDacl), nullptr);  // refused: no block of its own
  EXPECT_EQ(LocalFree(pSd), nullptr);

  // A protected list takes nothing from above.
  std::vector<BYTE> acl(64);
  ASSERT_TRUE(InitializeAcl((PACL)acl.data(), (DWORD)acl.size(), ACL_REVISION));
  PSID pAdmins = nullptr;
  ASSERT_TRUE(ConvertStringSidToSidA("BA", &pAdmins));
  ASSERT_TRUE(AddAccessAllowedAceEx((PACL)acl.data(), ACL_REVISION, 3, FILE_ALL_ACCESS, pAdmins));
  ASSERT_EQ(SetNamedSecurityInfoA((LPSTR) "C:\\Data\\Logs", SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                  (PACL)acl.data(), nullptr),
            (DWORD)ERROR_SUCCESS);
  std::vector<Entry> expected = {{ACCESS_ALLOWED_ACE_TYPE, 3, FILE_ALL_ACCESS, "S-1-5-32-544"}};
  EXPECT_EQ(FileEntries("C:\\Data\\Logs"), expected);
  EXPECT_EQ(FileEntries("C:\\Data\\Logs\\a.log"),
            (std::vector<Entry>{{ACCESS_ALLOWED_ACE_TYPE, INHERITED_ACE, FILE_ALL_ACCESS, "S-1-5-32-544"}}));
  LocalFree(pAdmins);

  DWORD dwError = 0;
  FileEntries("C:\\Data\\missing", &dwError);
  EXPECT_EQ(dwError, (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST_F(SecurityTest, ALimitedUserIsHeldToTheLists) {
  ASSERT_TRUE(CreateDirectoryA("C:\\Program Files\\App", nullptr));
  ASSERT_TRUE(CreateDirectoryA("C:\\Program Files\\App\\Shared", nullptr));
  ASSERT_TRUE(CreateEmpty("C:\\Program Files\\App\\app.exe"));
  ASSERT_EQ(GrantEveryone("C:\\Program Files\\App\\Shared", kModify), (DWORD)ERROR_SUCCESS);
  ASSERT_TRUE(W32SetUserAccount("bob", FALSE));
  ASSERT_TRUE(CreateDirectoryA("C:\\Documents and Settings\\bob", nullptr));  // his profile, made at his logon
  BecomeLimitedUser();

  // The program files folder is read-only for users...
  EXPECT_FALSE(CreateEmpty("C:\\Program Files\\App\\new.dll"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_EQ(CreateFileA("C:\\Program Files\\App\\app.exe", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_FALSE(DeleteFileA("C:\\Program Files\\App\\app.exe"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_FALSE(CreateDirectoryA("C:\\WINDOWS\\mine", nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  HANDLE h = CreateFileA("C:\\Program Files\\App\\app.exe", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);  // reading is allowed
  CloseHandle(h);
  // ...but not where the list lets every user in.
  EXPECT_TRUE(CreateEmpty("C:\\Program Files\\App\\Shared\\setup.ini"));
  EXPECT_TRUE(CreateDirectoryA("C:\\Program Files\\App\\Shared\\Log", nullptr));
  EXPECT_TRUE(DeleteFileA("C:\\Program Files\\App\\Shared\\setup.ini"));
  // Nor in the user's own profile or where the drive root lets users create.
  EXPECT_TRUE(CreateEmpty("C:\\Documents and Settings\\bob\\note.txt"));
  ASSERT_TRUE(CreateDirectoryA("C:\\bobs", nullptr));
  EXPECT_TRUE(CreateEmpty("C:\\bobs\\own.txt"));
  h = CreateFileA("C:\\bobs\\own.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);  // the creator owns what he made
  CloseHandle(h);
  // The lists cannot be changed by him.
  EXPECT_EQ(GrantEveryone("C:\\Program Files\\App", kModify), (DWORD)ERROR_ACCESS_DENIED);

  W32SetProcessIdentity(nullptr, 0);
  EXPECT_TRUE(CreateEmpty("C:\\Program Files\\App\\new.dll"));  // the administrator may
}

TEST_F(SecurityTest, KeysKeepTheirListsAndALimitedUserMayWriteWhereTheyAllow) {
  HKEY hKey;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Brenn Software\\Open", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &hKey, nullptr),
            ERROR_SUCCESS);
  DWORD cb = 0;
  EXPECT_EQ(RegGetKeySecurity(hKey, DACL_SECURITY_INFORMATION, nullptr, &cb), ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> sd(cb);
  ASSERT_EQ(RegGetKeySecurity(hKey, DACL_SECURITY_INFORMATION, sd.data(), &cb), ERROR_SUCCESS);
  BOOL bPresent, bDefaulted;
  PACL pDacl;
  ASSERT_TRUE(GetSecurityDescriptorDacl(sd.data(), &bPresent, &pDacl, &bDefaulted));
  EXPECT_TRUE(HasEntry(Entries(pDacl), "S-1-5-32-545", KEY_READ, INHERITED_ACE | CONTAINER_INHERIT_ACE));

  // Users may write the key (and what lies below it).
  std::vector<BYTE> acl(64);
  ASSERT_TRUE(InitializeAcl((PACL)acl.data(), (DWORD)acl.size(), ACL_REVISION));
  PSID pUsers = nullptr;
  ASSERT_TRUE(ConvertStringSidToSidA("S-1-5-32-545", &pUsers));
  ASSERT_TRUE(AddAccessAllowedAceEx((PACL)acl.data(), ACL_REVISION, CONTAINER_INHERIT_ACE, KEY_ALL_ACCESS, pUsers));
  SECURITY_DESCRIPTOR abs;
  InitializeSecurityDescriptor(&abs, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorDacl(&abs, TRUE, (PACL)acl.data(), FALSE);
  ASSERT_EQ(RegSetKeySecurity(hKey, DACL_SECURITY_INFORMATION, &abs), ERROR_SUCCESS);
  RegCloseKey(hKey);
  LocalFree(pUsers);

  BecomeLimitedUser();
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Brenn Software\\Open\\Sub", 0, nullptr, 0, KEY_WRITE,
                            nullptr, &hKey, nullptr),
            ERROR_SUCCESS);
  DWORD dw = 1;
  EXPECT_EQ(RegSetValueExA(hKey, "Flag", 0, REG_DWORD, (BYTE *)&dw, sizeof(dw)), ERROR_SUCCESS);
  RegCloseKey(hKey);
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Brenn Software\\Closed", 0, nullptr, 0, KEY_WRITE, nullptr,
                            &hKey, nullptr),
            ERROR_ACCESS_DENIED);
}

TEST_F(SecurityTest, AccountRightsAreAddedListedAndRemoved) {
  ASSERT_TRUE(W32SetUserAccount("svcuser", FALSE));
  BYTE sid[SECURITY_MAX_SID_SIZE];
  DWORD cbSid = sizeof(sid), cchDomain = 32;
  char szDomain[32];
  SID_NAME_USE use;
  ASSERT_TRUE(LookupAccountNameA(nullptr, "svcuser", sid, &cbSid, szDomain, &cchDomain, &use));

  // The run-time lookup the system code does.
  HMODULE hAdvapi = LoadLibraryA("advapi32.dll");
  ASSERT_NE(hAdvapi, nullptr);
  EXPECT_NE(GetProcAddress(hAdvapi, "LsaAddAccountRights"), nullptr);
  FreeLibrary(hAdvapi);

  LSA_OBJECT_ATTRIBUTES attributes = {};
  LSA_HANDLE hPolicy = nullptr;
  ASSERT_EQ(LsaOpenPolicy(nullptr, &attributes, POLICY_CREATE_ACCOUNT | POLICY_LOOKUP_NAMES, &hPolicy), 0);
  WCHAR szRight[] = u"SeServiceLogonRight";
  WCHAR szPrivilege[] = u"SeTcbPrivilege";
  LSA_UNICODE_STRING rights[2] = {{38, 40, szRight}, {28, 30, szPrivilege}};
  EXPECT_EQ(LsaAddAccountRights(hPolicy, sid, rights, 2), 0);
  EXPECT_EQ(LsaAddAccountRights(hPolicy, sid, rights, 1), 0);  // held already: no second entry
  PLSA_UNICODE_STRING pList = nullptr;
  ULONG nCount = 0;
  ASSERT_EQ(LsaEnumerateAccountRights(hPolicy, sid, &pList, &nCount), 0);
  ASSERT_EQ(nCount, 2u);
  EXPECT_EQ(std::u16string(pList[0].Buffer, pList[0].Length / 2), u"SeServiceLogonRight");
  EXPECT_EQ(std::u16string(pList[1].Buffer, pList[1].Length / 2), u"SeTcbPrivilege");
  LsaFreeMemory(pList);

  // Removing one right leaves the others.
  EXPECT_EQ(LsaRemoveAccountRights(hPolicy, sid, FALSE, rights, 1), 0);
  ASSERT_EQ(LsaEnumerateAccountRights(hPolicy, sid, &pList, &nCount), 0);
  EXPECT_EQ(nCount, 1u);
  LsaFreeMemory(pList);
  EXPECT_EQ(LsaRemoveAccountRights(hPolicy, sid, TRUE, nullptr, 0), 0);
  NTSTATUS st = LsaEnumerateAccountRights(hPolicy, sid, &pList, &nCount);
  EXPECT_EQ((DWORD)st, 0xC0000034u);
  EXPECT_EQ(LsaNtStatusToWinError(st), (ULONG)ERROR_FILE_NOT_FOUND);
  WCHAR szBad[] = u"SeNoSuchRight";
  LSA_UNICODE_STRING bad = {26, 28, szBad};
  EXPECT_EQ(LsaNtStatusToWinError(LsaAddAccountRights(hPolicy, sid, &bad, 1)), (ULONG)ERROR_NO_SUCH_PRIVILEGE);
  EXPECT_EQ(LsaClose(hPolicy), 0);

  // A user who is no administrator may not change the policy.
  BecomeLimitedUser();
  EXPECT_EQ(LsaNtStatusToWinError(LsaOpenPolicy(nullptr, &attributes, POLICY_CREATE_ACCOUNT, &hPolicy)),
            (ULONG)ERROR_ACCESS_DENIED);
}

TEST_F(SecurityTest, Windows9xHasNoneOfIt) {
  W32Profile profile;
  ASSERT_TRUE(W32FindNamedProfile("98", &profile));
  UseNewMachine("m98", profile);
  HMODULE hAdvapi = LoadLibraryA("advapi32.dll");
  ASSERT_NE(hAdvapi, nullptr);
  EXPECT_EQ(GetProcAddress(hAdvapi, "LsaOpenPolicy"), nullptr);
  EXPECT_EQ(GetProcAddress(hAdvapi, "SetEntriesInAclA"), nullptr);
  FreeLibrary(hAdvapi);
  // Files can be written by everyone, as on a FAT volume.
  ASSERT_TRUE(CreateDirectoryA("C:\\Program Files\\App", nullptr));
  EXPECT_TRUE(CreateEmpty("C:\\Program Files\\App\\a.txt"));
}

TEST_F(SecurityTest, TheProcessHeap) {
  HANDLE hHeap = GetProcessHeap();
  BYTE *p = (BYTE *)HeapAlloc(hHeap, HEAP_ZERO_MEMORY, 16);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[15], 0);
  p = (BYTE *)HeapReAlloc(hHeap, HEAP_ZERO_MEMORY, p, 64);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(HeapSize(hHeap, 0, p), 64u);
  EXPECT_EQ(p[63], 0);
  EXPECT_FALSE(HeapFree(hHeap, 0, p + 1));  // not a block
  EXPECT_TRUE(HeapFree(hHeap, 0, p));
}

}  // namespace
