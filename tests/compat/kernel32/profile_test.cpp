// Initialization files: lookups with Windows' trimming, quoting and numbers, lists and their
// size rules, and writes that leave every other line as it was.
#include "machine_fixture.h"

#include <windows.h>

#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

class ProfileTest : public MachineTest {
protected:
  void SetUp() override {
    MachineTest::SetUp();
    WriteHost(DriveC("cfg/keep.txt"), "");
  }
  std::string File(const std::string &strText) {
    WriteHost(DriveC("cfg/t.ini"), strText);
    return "C:\\cfg\\t.ini";
  }
  std::string Text() { return ReadHost(DriveC("cfg/t.ini")); }

  static std::string Get(const char *pszSection, const char *pszKey, const char *pszDefault, DWORD nSize = 260,
                         DWORD *pnResult = nullptr, const char *pszFile = "C:\\cfg\\t.ini") {
    std::vector<char> buf(nSize + 1, 'X');
    DWORD n = GetPrivateProfileStringA(pszSection, pszKey, pszDefault, buf.data(), nSize, pszFile);
    if (pnResult) *pnResult = n;
    return std::string(buf.data(), n);
  }
  // A list as the buffer holds it: every byte up to and with the second of two NULs.
  static std::string List(const std::vector<char> &buf) {
    for (size_t i = 0; i + 1 < buf.size(); ++i)
      if (buf[i] == '\0' && buf[i + 1] == '\0') return std::string(buf.data(), i + 2);
    return std::string(buf.data(), buf.size());
  }
};

TEST_F(ProfileTest, LookUpsTrimQuotesAndIgnoreCase) {
  File("; comment=1\r\n"
       "  [ Common ]  \r\n"
       "  NetIP   =  proxy.local  \r\n"
       "Quoted=\"  spaced  \"\r\n"
       "Single='x'\r\n"
       "Half=\"x\r\n"
       "Empty=\r\n"
       "NoValue\n"
       "[\xC4pfel]\n"   // an upper-case A with diaeresis in code page 1252
       "K=v\n");
  EXPECT_EQ(Get("common", "netip", "d"), "proxy.local");
  EXPECT_EQ(Get("COMMON", "Quoted", "d"), "  spaced  ");
  EXPECT_EQ(Get("Common", "Single", "d"), "x");
  EXPECT_EQ(Get("Common", "Half", "d"), "\"x");
  EXPECT_EQ(Get("Common", "Empty", "d"), "");
  EXPECT_EQ(Get("Common", "Missing", "dflt   "), "dflt");  // the default's trailing blanks go
  EXPECT_EQ(Get("Common", "Missing", nullptr), "");
  EXPECT_EQ(Get("\xE4pfel", "k", "d"), "v");
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(Get("Other", "K", "d"), "d");
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);  // no such section

  // A value longer than the buffer is cut to nSize - 1 characters and terminated.
  DWORD n = 0;
  EXPECT_EQ(Get("Common", "NetIP", "d", 6, &n), "proxy");
  EXPECT_EQ(n, 5u);

  // A missing file gives the default, and the system says why.
  EXPECT_EQ(Get("Common", "NetIP", "dflt", 260, nullptr, "C:\\cfg\\none.ini"), "dflt");
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST_F(ProfileTest, Numbers) {
  File("[N]\r\nblank= 12 \r\nneg=-1\r\nhex=0x1F\r\nplus=+5\r\nword=abc\r\nmixed=12abc\r\nempty=\r\nq=\"7\"\r\n");
  const struct {
    const char *pszKey;
    UINT nExpected;
  } cases[] = {{"blank", 12},  {"neg", 0xFFFFFFFFu}, {"hex", 0x1F},  {"plus", 5}, {"word", 0},
               {"mixed", 12},  {"empty", 99},        {"missing", 99}, {"q", 7}};
  for (const auto &c : cases) EXPECT_EQ(GetPrivateProfileIntA("n", c.pszKey, 99, "C:\\cfg\\t.ini"), c.nExpected) << c.pszKey;
  EXPECT_EQ((int)GetPrivateProfileIntA("N", "neg", -7, "C:\\cfg\\t.ini"), -1);
  EXPECT_EQ((int)GetPrivateProfileIntA("N", "x", -7, "C:\\cfg\\none.ini"), -7);
}

TEST_F(ProfileTest, ListsEndWithTwoNulsAndAreCutByTheirOwnRule) {
  File("[One]\r\na=1\r\n; not a key\r\nbb=2\r\n\r\n[Two]\r\n[Three]\r\nc\r\n");
  std::vector<char> buf(64, 'X');
  EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "d", buf.data(), 64, "C:\\cfg\\t.ini"), 14u);
  EXPECT_EQ(List(buf), std::string("One\0Two\0Three\0\0", 15));
  EXPECT_EQ(GetPrivateProfileSectionNamesA(buf.data(), 64, "C:\\cfg\\t.ini"), 14u);

  EXPECT_EQ(GetPrivateProfileStringA("one", nullptr, "d", buf.data(), 64, "C:\\cfg\\t.ini"), 5u);
  EXPECT_EQ(List(buf), std::string("a\0bb\0\0", 6));
  std::fill(buf.begin(), buf.end(), 'X');
  EXPECT_EQ(GetPrivateProfileStringA("Two", nullptr, "d", buf.data(), 64, "C:\\cfg\\t.ini"), 0u);
  EXPECT_EQ(std::string(buf.data(), 2), std::string("\0X", 2));  // an empty list is one NUL
  EXPECT_EQ(GetPrivateProfileStringA("Three", nullptr, "d", buf.data(), 64, "C:\\cfg\\t.ini"), 0u);  // "c" is no key

  // Too small: the last text is cut, two NULs end the buffer, and the result is nSize - 2.
  std::vector<char> small(7, 'X');
  EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "d", small.data(), 7, "C:\\cfg\\t.ini"), 5u);
  EXPECT_EQ(std::string(small.data(), 7), std::string("One\0T\0\0", 7));
  // The first text and its NUL leave one byte: the list ends there.
  std::vector<char> tight(5, 'X');
  EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "d", tight.data(), 5, "C:\\cfg\\t.ini"), 3u);
  EXPECT_EQ(std::string(tight.data(), 5), std::string("One\0\0", 5));

  EXPECT_EQ(GetPrivateProfileSectionA("One", buf.data(), 64, "C:\\cfg\\t.ini"), 9u);
  EXPECT_EQ(List(buf), std::string("a=1\0bb=2\0\0", 10));
  std::fill(buf.begin(), buf.end(), 'X');
  EXPECT_EQ(GetPrivateProfileSectionA("None", buf.data(), 64, "C:\\cfg\\t.ini"), 0u);
  EXPECT_EQ(std::string(buf.data(), 2), std::string("\0X", 2));
}

TEST_F(ProfileTest, WritesChangeOnlyTheirLines) {
  const std::string strLong = "NetPwd=p?" + std::string(400, 'A');
  File("; kept as it is\n"
       "[Common]\n" +
       strLong +
       "\n"
       "  GUID =  old  \r\n"
       "\r\n"
       "[Info]\r\n"
       "LastCheckTime=5");
  const char *pszFile = "C:\\cfg\\t.ini";
  ASSERT_TRUE(WritePrivateProfileStringA("common", "guid", "new", pszFile));
  ASSERT_TRUE(WritePrivateProfileStringA("Common", "NetAcc", "-1", pszFile));
  ASSERT_TRUE(WritePrivateProfileStringA("Info", "Other", "1", pszFile));
  ASSERT_TRUE(WritePrivateProfileStringA("Groups", "Group1", "winsys", pszFile));
  EXPECT_EQ(Text(), "; kept as it is\n"
                    "[Common]\n" +
                        strLong +
                        "\n"
                        "guid=new\r\n"
                        "NetAcc=-1\r\n"
                        "\r\n"
                        "[Info]\r\n"
                        "LastCheckTime=5\r\n"
                        "Other=1\r\n"
                        "[Groups]\r\n"
                        "Group1=winsys\r\n");
  EXPECT_EQ(Get("Common", "NetPwd", "", 1024), strLong.substr(7));

  // A NULL value deletes the key, a NULL key the section; neither touches a missing file.
  ASSERT_TRUE(WritePrivateProfileStringA("Common", "NetAcc", nullptr, pszFile));
  ASSERT_TRUE(WritePrivateProfileStringA("Info", nullptr, nullptr, pszFile));
  ASSERT_TRUE(WritePrivateProfileStringA("Info", "LastCheckTime", nullptr, pszFile));
  EXPECT_EQ(Text(), "; kept as it is\n[Common]\n" + strLong + "\nguid=new\r\n\r\n[Groups]\r\nGroup1=winsys\r\n");
  ASSERT_TRUE(WritePrivateProfileStringA("X", nullptr, nullptr, "C:\\cfg\\none.ini"));
  EXPECT_FALSE(HostExists(DriveC("cfg/none.ini")));

  // Nothing is cached: a change made behind the functions' back is seen at once.
  File("[Common]\r\nGUID=host\r\n");
  EXPECT_EQ(Get("Common", "GUID", ""), "host");

  // Flushing the cache has nothing to do and succeeds, as on Windows NT.
  EXPECT_TRUE(WritePrivateProfileStringA(nullptr, nullptr, nullptr, pszFile));
}

TEST_F(ProfileTest, WritesCreateTheFileButNotItsFolder) {
  ASSERT_TRUE(WritePrivateProfileStringA("DownloadSettings", "Speed", "33", "C:\\cfg\\new.ini"));
  EXPECT_EQ(ReadHost(DriveC("cfg/new.ini")), "[DownloadSettings]\r\nSpeed=33\r\n");

  SetLastError(0);
  EXPECT_FALSE(WritePrivateProfileStringA("S", "K", "V", "C:\\nofolder\\new.ini"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(HostExists(DriveC("nofolder")));

  // A read-only file is refused.
  File("[S]\r\nK=1\r\n");
  ASSERT_TRUE(SetFileAttributesA("C:\\cfg\\t.ini", FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(WritePrivateProfileStringA("S", "K", "2", "C:\\cfg\\t.ini"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_EQ(Text(), "[S]\r\nK=1\r\n");
}

TEST_F(ProfileTest, WholeSections) {
  File("[A]\r\nold=1\r\n; gone too\r\n[B]\r\nb=2\r\n");
  ASSERT_TRUE(WritePrivateProfileSectionA("a", "x=1\0y=2\0", "C:\\cfg\\t.ini"));
  ASSERT_TRUE(WritePrivateProfileSectionA("C", "z=3\0", "C:\\cfg\\t.ini"));
  EXPECT_EQ(Text(), "[A]\r\nx=1\r\ny=2\r\n[B]\r\nb=2\r\n[C]\r\nz=3\r\n");
}

TEST_F(ProfileTest, WinIniAndBareNamesLiveInTheWindowsFolder) {
  ASSERT_TRUE(WriteProfileStringA("windows", "load", "x.exe"));
  EXPECT_EQ(ReadHost(DriveC("WINDOWS/win.ini")), "[windows]\r\nload=x.exe\r\n");
  char sz[32];
  EXPECT_EQ(GetProfileStringA("Windows", "LOAD", "", sz, sizeof sz), 5u);
  EXPECT_STREQ(sz, "x.exe");
  EXPECT_EQ(GetPrivateProfileStringA("windows", "load", "", sz, sizeof sz, "WIN.INI"), 5u);
  EXPECT_EQ(GetProfileIntA("windows", "none", 3), 3u);
}

}  // namespace
