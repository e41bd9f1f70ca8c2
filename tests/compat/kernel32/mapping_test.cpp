// File mappings: views, named mappings across processes, their security.
#include "process_fixture.h"

#include <windows.h>
#include <aclapi.h>

namespace {

// Tests mappings that have no file behind them, within this process and shared by name with a
// second program. RunIpc starts that program with a command such as "mapread" and a mapping name,
// and its exit code is 0 or a Windows error code that the test compares. Text the program has read
// is fetched with Record(), while its writes are seen through a view the test already holds. The
// tests also follow how long a mapping lives: handles and views each keep it.
class MappingTest : public ProcessTest {
protected:
  static DWORD RunIpc(const std::string &strArgs) {
    PROCESS_INFORMATION pi;
    // The command line starts with the program's own path, quoted so that a path with spaces stays
    // one argument.
    if (!Start(W32_TEST_IPC, Quoted(W32_TEST_IPC) + " " + strArgs, &pi)) {
      ADD_FAILURE() << "cannot start the program: " << GetLastError();
      // ADD_FAILURE records the failure without returning, which an ASSERT could not do in a
      // function with a result. The value matches none of the exit codes the tests expect.
      return 0xFFFFFFFF;
    }
    return Finish(pi);
  }
};

TEST_F(MappingTest, ViewsOfOneMappingShareTheirMemory) {
  HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 200000, nullptr);
  ASSERT_NE(h, nullptr);
  // A length of 0 maps everything from the offset to the end of the mapping.
  char *p1 = static_cast<char *>(MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, 0));
  // Offsets must be multiples of 64 KB, so this view starts at 65536 and p2[0] is the same byte as
  // p1[65536].
  char *p2 = static_cast<char *>(MapViewOfFile(h, FILE_MAP_READ, 0, 65536, 100));
  ASSERT_NE(p1, nullptr);
  ASSERT_NE(p2, nullptr);
  strcpy(p1 + 65536, "shared");
  EXPECT_STREQ(p2, "shared");
  CloseHandle(h);  // the views keep the memory
  p1[65536] = 'S';
  EXPECT_EQ(p2[0], 'S');
  EXPECT_TRUE(UnmapViewOfFile(p1));
  EXPECT_TRUE(UnmapViewOfFile(p2));
  EXPECT_FALSE(UnmapViewOfFile(p2));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_ADDRESS);
}

TEST_F(MappingTest, Errors) {
  // Without a file there is nothing to take a size from, so a size of 0 is refused.
  EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, "qtx.nosuch"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 4096, "qtx.readonly");
  ASSERT_NE(h, nullptr);
  // 4096 is a page boundary but not a multiple of 64 KB.
  EXPECT_EQ(MapViewOfFile(h, FILE_MAP_READ, 0, 4096, 0), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MAPPED_ALIGNMENT);
  // The offset is fine here, but 8192 bytes reach past the mapping's 4096.
  EXPECT_EQ(MapViewOfFile(h, FILE_MAP_READ, 0, 0, 8192), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  // A read-only handle gives no writable view.
  HANDLE hRead = OpenFileMappingA(FILE_MAP_READ, FALSE, "qtx.readonly");
  ASSERT_NE(hRead, nullptr);
  EXPECT_EQ(MapViewOfFile(hRead, FILE_MAP_WRITE, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  // Another object type under the name.
  EXPECT_EQ(CreateMutexA(nullptr, FALSE, "qtx.readonly"), nullptr);
  // Mutexes and mappings share one set of names, so a clash of types fails and does not report an
  // existing object.
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  CloseHandle(hRead);
  CloseHandle(h);
}

TEST_F(MappingTest, NamedMappingAcrossProcesses) {
  HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "Global\\qtx.shared");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetLastError(), 0u);
  char *p = static_cast<char *>(MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, 0));
  ASSERT_NE(p, nullptr);
  strcpy(p, "from the parent");
  EXPECT_EQ(RunIpc("mapread Global\\qtx.shared"), 0u);
  EXPECT_EQ(Record(), std::vector<std::string>{"from the parent"});
  EXPECT_EQ(RunIpc("mapwrite Global\\qtx.shared child"), 0u);
  // The view was mapped before the child wrote, so the new text arrives without mapping again.
  EXPECT_STREQ(p, "child");
  // A second create gives the existing mapping with its own size.
  HANDLE h2 = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 100, "Global\\qtx.shared");
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  // Maps all 4096 bytes although this create asked for 100: the size given for an existing mapping
  // has no effect.
  void *pSecond = MapViewOfFile(h2, FILE_MAP_READ, 0, 0, 4096);
  EXPECT_NE(pSecond, nullptr);
  CloseHandle(h2);
  UnmapViewOfFile(pSecond);
  UnmapViewOfFile(p);
  CloseHandle(h);
  // Gone with its last holder.
  EXPECT_EQ(RunIpc("mapread Global\\qtx.shared"), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RunIpc("mapcreate Global\\qtx.shared x"), 0u);
}

// A mapping that only its creator may change: other users read it, and cannot take it over.
TEST_F(MappingTest, SecurityHoldsForOtherUsers) {
  ASSERT_TRUE(W32SetUserAccount("bob", FALSE));
  PSID pEveryone = nullptr;
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  ASSERT_TRUE(AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &pEveryone));
  HANDLE hToken = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hToken));
  // Larger than TOKEN_USER because the SID its pointer refers to is written into the same buffer.
  BYTE user[256];
  DWORD cb = 0;
  ASSERT_TRUE(GetTokenInformation(hToken, TokenUser, user, sizeof user, &cb));
  CloseHandle(hToken);
  BYTE aclBuffer[256];
  PACL pAcl = reinterpret_cast<PACL>(aclBuffer);
  ASSERT_TRUE(InitializeAcl(pAcl, sizeof aclBuffer, ACL_REVISION));
  // Entries grant rights by SID: everything to the creating user, and reading alone to everyone
  // through the entry below.
  ASSERT_TRUE(AddAccessAllowedAce(pAcl, ACL_REVISION, FILE_MAP_ALL_ACCESS, reinterpret_cast<TOKEN_USER *>(user)->User.Sid));
  ASSERT_TRUE(AddAccessAllowedAce(pAcl, ACL_REVISION, FILE_MAP_READ, pEveryone));
  SECURITY_DESCRIPTOR sd;
  ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
  // The descriptor only points to the ACL, so aclBuffer has to stay alive until the mapping is
  // created.
  ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, pAcl, FALSE));
  SECURITY_ATTRIBUTES sa = {sizeof sa, &sd, FALSE};
  HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, &sa, PAGE_READWRITE, 0, 4096, "Global\\qtx.places");
  ASSERT_NE(h, nullptr);
  HANDLE hDefault = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "Global\\qtx.mine");
  ASSERT_NE(hDefault, nullptr);
  char *p = static_cast<char *>(MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, 0));
  strcpy(p, "C:\\Program Files\\Tovak\\");
  // The ACL holds its own copy of the SID, so this one can go.
  FreeSid(pEveryone);

  // Children started from here on run as bob; the handles and the view opened earlier stay usable
  // in this process.
  W32SetProcessIdentity("bob", 1);
  EXPECT_EQ(RunIpc("mapread Global\\qtx.places"), 0u);
  EXPECT_EQ(Record(), std::vector<std::string>{"C:\\Program Files\\Tovak\\"});
  EXPECT_EQ(RunIpc("mapwrite Global\\qtx.places C:\\evil\\"), (DWORD)ERROR_ACCESS_DENIED);
  // Creating under an existing name opens that object with full access, which bob lacks, so the
  // result is access denied and not already exists.
  EXPECT_EQ(RunIpc("mapcreate Global\\qtx.places C:\\evil\\"), (DWORD)ERROR_ACCESS_DENIED);
  // The default security keeps other users out altogether.
  EXPECT_EQ(RunIpc("mapread Global\\qtx.mine"), (DWORD)ERROR_ACCESS_DENIED);
  W32SetProcessIdentity(nullptr, 0);
  EXPECT_STREQ(p, "C:\\Program Files\\Tovak\\");
  UnmapViewOfFile(p);
  CloseHandle(hDefault);
  CloseHandle(h);
}

}  // namespace
