// Windows' rules of the profile functions where an emulation easily differs: the line ends, the
// lines that are keys, sharing the file with other handles, and the edges of buffers, parameters
// and last errors.
#include "machine_fixture.h"

#include <windows.h>

#include <string>
#include <vector>

namespace {

class ProfileRules : public MachineTest {
protected:
  void SetUp() override {
    MachineTest::SetUp();
    WriteHost(DriveC("cfg/keep.txt"), "");
  }
  static constexpr const char *kFile = "C:\\cfg\\t.ini";
  void File(const std::string &strText) { WriteHost(DriveC("cfg/t.ini"), strText); }
  static std::string Get(const char *pszSection, const char *pszKey) {
    char sz[64];
    DWORD n = GetPrivateProfileStringA(pszSection, pszKey, "(none)", sz, sizeof sz, kFile);
    return std::string(sz, n);
  }
  // A list call into a buffer of nSize bytes filled with 'X' first: its result and the bytes.
  template <typename Call>
  static std::string Listed(DWORD nSize, Call call, DWORD *pnResult) {
    std::vector<char> buf(nSize + 4, 'X');
    *pnResult = call(buf.data(), nSize);
    return std::string(buf.data(), buf.size());
  }
};

// Windows: LF, CR LF and a lone CR each end a line; a NUL byte ends the text of its line (what
// follows it on the line is not read, and a write keeps it).
TEST_F(ProfileRules, LineEndsAndNulBytes) {
  struct Case {
    std::string strText;
    const char *pszSection, *pszKey, *pszValue;
  } cases[] = {
      {"[S]\rA=1\rB=2\r", "S", "B", "2"},
      {"[S]\rA=1\n[T]\r\nC=3", "T", "C", "3"},
      {"[S]\rA=1\n[T]\r\nC=3", "S", "C", "(none)"},
      {std::string("[S]\r\nA=va\0lue\r\nB=2\r\n", 20), "S", "A", "va"},
      {std::string("[S]\r\nA=1\0\r\nB=2\r\n", 16), "S", "B", "2"},
      {std::string("[S\0x]\r\nK=v\r\n", 12), "S", "K", "v"},
      {std::string("[S]\r\n\0K=v\r\n", 11), "S", "K", "(none)"},
  };
  for (const Case &c : cases) {
    File(c.strText);
    EXPECT_EQ(Get(c.pszSection, c.pszKey), c.pszValue) << c.pszSection << "/" << c.pszKey;
  }
  File(std::string("[S]\rA=va\0lue\rB=2", 16));
  ASSERT_TRUE(WritePrivateProfileStringA("S", "B", "3", kFile));
  EXPECT_EQ(ReadHost(DriveC("cfg/t.ini")), std::string("[S]\rA=va\0lue\rB=3\r\n", 18));
}

// Windows: the keys of a section (lpKeyName NULL) are its lines that hold "="; reading the whole
// section gives every line of it, comments aside.
TEST_F(ProfileRules, OnlyLinesWithAnEqualsSignAreKeys) {
  File("[S]\r\nA=1\r\nflag\r\n; note\r\nB=\r\n[T]\r\nonly\r\n");
  DWORD n;
  EXPECT_EQ(Listed(16, [](char *p, DWORD c) { return GetPrivateProfileStringA("S", nullptr, "", p, c, kFile); }, &n)
                .substr(0, 6),
            std::string("A\0B\0\0X", 6));
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(Listed(32, [](char *p, DWORD c) { return GetPrivateProfileSectionA("S", p, c, kFile); }, &n).substr(0, 14),
            std::string("A=1\0flag\0B=\0\0X", 14));
  EXPECT_EQ(n, 12u);
  EXPECT_EQ(Listed(16, [](char *p, DWORD c) { return GetPrivateProfileStringA("T", nullptr, "", p, c, kFile); }, &n)
                .substr(0, 2),
            std::string("\0X", 2));
  EXPECT_EQ(n, 0u);
}

// Windows: reading shares the file for reading, writing and deleting; writing shares it for
// reading and (from Windows 2000 on) writing, so it works while another handle writes the file
// and shares it so; Windows NT 4 refuses that.
TEST_F(ProfileRules, SharingTheFileWithOtherHandles) {
  struct Case {
    const char *pszProfile;
    DWORD dwAccess, dwShare, dwFlags;
    bool bReads, bWrites;
  } cases[] = {
      {"XP", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0, true, true},
      {"2000", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0, true, true},
      {"NT4", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0, true, false},
      {"XP", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_FLAG_DELETE_ON_CLOSE, true,
       false},
      {"XP", GENERIC_READ, FILE_SHARE_READ, 0, true, false},
      {"XP", GENERIC_READ | GENERIC_WRITE, 0, 0, false, false},
  };
  int nMachine = 0;
  for (const Case &c : cases) {
    W32Profile profile;
    ASSERT_TRUE(W32FindNamedProfile(c.pszProfile, &profile));
    UseNewMachine("m" + std::to_string(++nMachine), profile);
    WriteHost(DriveC("cfg/t.ini"), "[S]\r\nK=old\r\n");
    HANDLE h = CreateFileA(kFile, c.dwAccess, c.dwShare, nullptr, OPEN_EXISTING, c.dwFlags, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Get("S", "K"), c.bReads ? "old" : "(none)") << c.pszProfile << " " << c.dwShare;
    BOOL bWritten = WritePrivateProfileStringA("S", "K", "new", kFile);
    EXPECT_EQ(bWritten != FALSE, c.bWrites) << c.pszProfile << " " << c.dwShare;
    if (!bWritten) {
      EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    }
    CloseHandle(h);
  }
}

// Windows: a list fits only with a byte to spare, else it is cut and ends in two NULs (nSize -
// 2), also when it would fill the buffer exactly; an empty list, and the list of a missing
// file, is one NUL.
TEST_F(ProfileRules, ListsInBuffersOfEverySize) {
  File("[One]\r\na=1\r\nbb=2\r\n[Two]\r\n");
  auto names = [](char *p, DWORD c) { return GetPrivateProfileSectionNamesA(p, c, kFile); };
  auto keys = [](char *p, DWORD c) { return GetPrivateProfileStringA("One", nullptr, "", p, c, kFile); };
  struct Case {
    bool bKeys;
    DWORD nSize, nResult;
    std::string strBytes;  // the buffer's first bytes afterwards
  } cases[] = {
      {false, 10, 8, std::string("One\0Two\0\0X", 10)},
      {false, 9, 7, std::string("One\0Two\0\0X", 10)},  // exact fit: as if cut
      {false, 8, 6, std::string("One\0Tw\0\0X", 9)},
      {false, 6, 4, std::string("One\0\0\0X", 7)},
      {false, 2, 0, std::string("\0\0X", 3)},
      {false, 1, 0, std::string("\0X", 2)},
      {true, 7, 5, std::string("a\0bb\0\0X", 7)},
      {true, 6, 4, std::string("a\0bb\0\0X", 7)},  // exact fit
      {true, 5, 3, std::string("a\0b\0\0X", 6)},
  };
  for (const Case &c : cases) {
    DWORD n;
    std::string str = c.bKeys ? Listed(c.nSize, keys, &n) : Listed(c.nSize, names, &n);
    EXPECT_EQ(n, c.nResult) << c.bKeys << " " << c.nSize;
    EXPECT_EQ(str.substr(0, c.strBytes.size()), c.strBytes) << c.bKeys << " " << c.nSize;
  }
  DWORD n;
  EXPECT_EQ(
      Listed(16, [](char *p, DWORD c) { return GetPrivateProfileSectionNamesA(p, c, "C:\\cfg\\none.ini"); }, &n)
          .substr(0, 2),
      std::string("\0X", 2));
  EXPECT_EQ(n, 0u);
}

// Windows: the last error says whether a value was there (ERROR_FILE_NOT_FOUND for a missing
// file, section or key); GetPrivateProfileSection takes no NULL section or buffer; the number
// without a section or key is read from the list that gives; the flush call succeeds on NT.
TEST_F(ProfileRules, ParametersAndLastErrors) {
  File("[One]\r\nk=7\r\n[Two]\r\n");
  struct Case {
    const char *pszSection, *pszKey, *pszFile;
    DWORD dwError;
  } cases[] = {
      {"One", "k", kFile, ERROR_SUCCESS},
      {"One", "missing", kFile, ERROR_FILE_NOT_FOUND},
      {"Three", "k", kFile, ERROR_FILE_NOT_FOUND},
      {"Three", nullptr, kFile, ERROR_FILE_NOT_FOUND},
      {"One", "k", "C:\\cfg\\none.ini", ERROR_FILE_NOT_FOUND},
      {nullptr, nullptr, kFile, ERROR_SUCCESS},
  };
  for (const Case &c : cases) {
    char sz[64];
    SetLastError(12345);
    GetPrivateProfileStringA(c.pszSection, c.pszKey, "", sz, sizeof sz, c.pszFile);
    EXPECT_EQ(GetLastError(), c.dwError) << (c.pszSection ? c.pszSection : "NULL") << "/" << (c.pszKey ? c.pszKey : "NULL");
  }
  char sz[64];
  EXPECT_EQ(GetPrivateProfileSectionA(nullptr, sz, sizeof sz, kFile), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetPrivateProfileSectionA("One", nullptr, 64, kFile), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

  EXPECT_EQ(GetPrivateProfileIntA(nullptr, nullptr, 5, kFile), 0u);  // "One" reads as 0
  EXPECT_EQ(GetPrivateProfileIntA("Two", nullptr, 5, kFile), 5u);     // no keys: the default
  EXPECT_EQ(GetPrivateProfileIntA(nullptr, "k", 5, "C:\\cfg\\none.ini"), 5u);
  File("[12]\r\n");
  EXPECT_EQ(GetPrivateProfileIntA(nullptr, "k", 5, kFile), 12u);

  EXPECT_TRUE(WritePrivateProfileStringA(nullptr, nullptr, nullptr, kFile));
  W32Profile profile;
  ASSERT_TRUE(W32FindNamedProfile("98", &profile));
  UseNewMachine("m98", profile);
  EXPECT_FALSE(WritePrivateProfileStringA(nullptr, nullptr, nullptr, kFile));  // Windows 9x: always FALSE
}

}  // namespace
