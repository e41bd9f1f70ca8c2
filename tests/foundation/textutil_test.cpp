#include <gtest/gtest.h>

#include <string.h>
#include <string>
#include <vector>

#include "foundation/textutil.h"
#include "foundation_fixture.h"

namespace {

std::string Encode(const std::string &s) {
  std::vector<char> out(Base64Size((DWORD)s.size()));
  Base64Encode(reinterpret_cast<const BYTE *>(s.data()), (DWORD)s.size(), out.data());
  // Base64Size counts the terminator and must be exact: one byte becomes "Zg==", which needs 5.
  EXPECT_EQ(strlen(out.data()) + 1, out.size());
  return out.data();
}

struct Decoded {
  DWORD dwResult;
  DWORD dwSize;
  std::string strBytes;
};

// dwSize goes in as the room and comes back as the decoded length. The buffer has one byte more,
// so that it has an address even for a size of 0.
Decoded Decode(const char *pszText, DWORD dwSize = 64) {
  std::vector<BYTE> out(dwSize + 1, 0xEE);
  Decoded d;
  d.dwSize = dwSize;
  d.dwResult = Base64Decode(pszText, out.data(), &d.dwSize);
  // When the buffer is too small, the returned size is the length needed and no bytes were copied.
  // Taking that many would pick up the 0xEE filler. After other errors the bytes of the whole
  // groups are kept.
  size_t nCopied = d.dwResult == ERROR_INSUFFICIENT_BUFFER ? 0 : d.dwSize;
  d.strBytes.assign(reinterpret_cast<char *>(out.data()), nCopied);
  return d;
}

}  // namespace

TEST(Base64, Rfc4648Vectors) {
  const char *const vectors[][2] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
                                    {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (const auto &v : vectors) {
    EXPECT_EQ(Encode(v[0]), v[1]);
    Decoded d = Decode(v[1]);
    EXPECT_EQ(d.dwResult, 0u) << v[1];
    EXPECT_EQ(d.strBytes, v[0]);
  }
  // Every byte value once. 256 bytes leave one over after the groups of three, and they fill the
  // given size exactly.
  std::string all;
  for (int i = 0; i < 256; ++i) all += (char)i;
  EXPECT_EQ(Decode(Encode(all).c_str(), 256).strBytes, all);
}

TEST(Base64, DecodeSkipsForeignCharactersAndReportsCutGroups) {
  // 122 is ERROR_INSUFFICIENT_BUFFER and 87 is ERROR_INVALID_PARAMETER. A cut group gives 87 but
  // still delivers the whole groups before it.
  struct Case {
    const char *pszText;
    DWORD dwSize;
    DWORD dwResult;
    DWORD dwDecoded;
    const char *pszBytes;
  } cases[] = {
      {"Zm9v\r\nYm Fy", 64, 0, 6, "foobar"},  // line breaks and blanks are skipped
      {"Zm9v!YmFy", 64, 0, 6, "foobar"},
      {"Zm9vY", 64, 87, 3, "foo"},  // one character beyond the last whole group
      {"Zm9vYg", 64, 87, 3, "foo"},  // a cut group without "=" is dropped
      {"Z===", 64, 87, 0, ""},       // one pending character at "="
      {"Zm9v=Zm9v", 64, 0, 3, "foo"},  // decoding stops at "="
      {"Zm9v", 0, 122, 3, ""},        // too small: nothing copied, the size says how much
      {"Zm9vYmFy", 5, 122, 6, ""},
      {"Zm9vYmFy", 6, 0, 6, "foobar"},
      {"", 0, 0, 0, ""},
  };
  for (const Case &c : cases) {
    Decoded d = Decode(c.pszText, c.dwSize);
    EXPECT_EQ(d.dwResult, c.dwResult) << c.pszText;
    EXPECT_EQ(d.dwSize, c.dwDecoded) << c.pszText;
    EXPECT_EQ(d.strBytes, c.pszBytes) << c.pszText;
  }
}

TEST(JoinPath, OneBackslashBetweenFolderAndName) {
  struct Case {
    const char *pszFolder;
    const char *pszName;
    const char *pszJoined;
  } cases[] = {
      {"", "name", "name"},
      {"C:\\a", "b.txt", "C:\\a\\b.txt"},
      {"C:\\a\\", "b.txt", "C:\\a\\b.txt"},
      {"C:\\a", "\\b.txt", "C:\\a\\b.txt"},
      {"C:\\a\\", "\\b.txt", "C:\\a\\\\b.txt"},  // no other change: both backslashes stay
      {"C:\\a", "", "C:\\a"},
      {"C:\\a", nullptr, "C:\\a"},
      {"", nullptr, ""},
  };
  // The string form and the buffer form must agree on each row.
  for (const Case &c : cases) {
    EXPECT_EQ(JoinPath(std::string(c.pszFolder), c.pszName), c.pszJoined);
    char sz[64];
    EXPECT_TRUE(JoinPath(sz, sizeof(sz), c.pszFolder, c.pszName));
    EXPECT_STREQ(sz, c.pszJoined);
  }
}

TEST(JoinPath, InPlaceAndWithinTheBuffer) {
  // Target and folder are the same buffer. Its 12 bytes hold 11 characters: the 9 of the folder,
  // the backslash and the first letter of the name.
  char sz[12] = "C:\\folder";
  EXPECT_FALSE(JoinPath(sz, sizeof(sz), sz, "name.txt"));  // cut, never past the end
  EXPECT_STREQ(sz, "C:\\folder\\n");
  char szFits[32] = "C:\\folder";
  EXPECT_TRUE(JoinPath(szFits, sizeof(szFits), szFits, "name.txt"));
  EXPECT_STREQ(szFits, "C:\\folder\\name.txt");
}

TEST(ReplaceAll, LineEndsBecomeCrLfOnce) {
  // The text to find is part of its replacement. An existing "\r\n" is first turned back into
  // "\n", so it does not become "\r\r\n", and a second call changes nothing.
  std::string s = "a\nb\r\nc\n";
  ReplaceAll(s, "\n", "\r\n");
  EXPECT_EQ(s, "a\r\nb\r\nc\r\n");
  ReplaceAll(s, "\n", "\r\n");
  EXPECT_EQ(s, "a\r\nb\r\nc\r\n");
}

// An empty replacement deletes the text found, whereas a null argument or an empty search text
// leaves everything as it was.
TEST(ReplaceAll, OrdinaryEqualAndAbsentTexts) {
  struct Case {
    const char *pszText;
    const char *pszFind;
    const char *pszReplace;
    const char *pszResult;
  } cases[] = {
      {"%A% and %A%", "%A%", "x", "x and x"},
      {"aXa", "a", "ab", "abXab"},    // continues after each inserted replacement
      {"aaa", "a", "aa", "aaaa"},     // "aa" already there is first turned back into "a"
      {"abc", "b", "b", "abc"},      // equal texts: nothing to do, and no endless swapping
      {"abcabc", "abc", "", ""},
      {"abc", "x", "y", "abc"},
      {"abc", nullptr, "y", "abc"},
      {"abc", "b", nullptr, "abc"},
      {"abc", "", "y", "abc"},
  };
  for (const Case &c : cases) {
    std::string s = c.pszText;
    ReplaceAll(s, c.pszFind, c.pszReplace);
    EXPECT_EQ(s, c.pszResult) << c.pszText;
  }
}

TEST(ReplaceAll, BufferFormKeepsTheTextWhenTheResultDoesNotFit) {
  char sz[8] = "a-b-c";
  // The size passed is one byte less than the buffer has, just too little for seven characters and
  // the terminator. Unlike JoinPath, this form does not cut but refuses.
  EXPECT_FALSE(ReplaceAll(sz, 7, "-", "--"));  // "a--b--c" needs 8 bytes
  EXPECT_STREQ(sz, "a-b-c");
  EXPECT_TRUE(ReplaceAll(sz, sizeof(sz), "-", "+"));
  EXPECT_STREQ(sz, "a+b+c");
}

TEST(ReplaceChar, EveryOccurrence) {
  char sz[] = "a/b/c/";
  ReplaceChar(sz, '/', '\\');
  EXPECT_STREQ(sz, "a\\b\\c\\");
}

TEST(FormatDuration, MinutesAndSecondsOfTheHour) {
  struct Case {
    DWORD dwSeconds;
    // Whole hours are dropped: 3725 seconds are 1 h 2 min 5 s and give "2:05", and 3600 gives "0
    // s". Below one minute the form with "s" is used.
    const char *pszText;
  } cases[] = {{3725, "2:05"}, {59, "59 s"}, {3600, "0 s"}, {60, "1:00"}, {0, "0 s"}, {3599, "59:59"}};
  for (const Case &c : cases) {
    char sz[16];
    FormatDuration(sz, sizeof(sz), c.dwSeconds);
    EXPECT_STREQ(sz, c.pszText) << c.dwSeconds;
  }
  char szSmall[4];
  FormatDuration(szSmall, sizeof(szSmall), 3725);
  EXPECT_STREQ(szSmall, "2:0");
}

TEST(LeadingHexNumber, DigitsUpToTheFirstOtherCharacterWithoutWrapping) {
  struct Case {
    const char *pszText;
    DWORD dwExpected;
  } const kCases[] = {
      {"", 0},           {"x12", 0},          {"156", 0x156},           {"2bZ", 0x2b},
      {"AbCd-1", 0xabcd}, {"ffffffff", 0xffffffffu},
      // Too large for 32 bits: a stored version of nine digits never wraps round to a small one.
      {"100000001", 0xffffffffu}, {"123456789abcdef", 0xffffffffu},
  };
  for (const Case &c : kCases) EXPECT_EQ(LeadingHexNumber(c.pszText), c.dwExpected) << c.pszText;
  EXPECT_EQ(LeadingHexNumber(nullptr), 0u);
}

TEST(DupStringEx, CopyWithZeroedExtraBytes) {
  char *p = DupStringEx("abc", 5);
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p, "abc");
  // Three characters, the terminator and five extra bytes make nine, so the indexes 3 to 8 must be
  // zero.
  for (int i = 3; i < 9; ++i) EXPECT_EQ(p[i], '\0');
  FreeDupString(p);
  EXPECT_EQ(DupStringEx(nullptr, 5), nullptr);
}

// Double-byte text: "\x95\x5C" is one character whose second byte is a backslash.
class DoubleByteText : public JapaneseMachineTest {};

TEST_F(DoubleByteText, TrailBytesAreNeverTakenForCharacters) {
  // The tests below depend on this code page, in which 0x95 and 0x82 begin a character of two
  // bytes.
  ASSERT_EQ(GetACP(), 932u);
  // Holds three 0x5C bytes, of which only the first and the last are backslashes; the middle one
  // belongs to the character and must stay.
  std::string s = "C:\\\x95\x5C\\x";
  ReplaceAll(s, "\\", "/");
  EXPECT_EQ(s, "C:/\x95\x5C/x");

  char sz[] = "\x95\x5C\\";
  ReplaceChar(sz, '\\', '/');
  EXPECT_STREQ(sz, "\x95\x5C/");

  // A folder that ends with the character, not with a backslash, still gets one.
  EXPECT_EQ(JoinPath(std::string("C:\\\x95\x5C"), "x"), "C:\\\x95\x5C\\x");
}

TEST_F(DoubleByteText, CutsNeverSplitACharacter) {
  char sz[4];
  EXPECT_FALSE(CopyTextCut(sz, sizeof(sz), "a\x82\xA0\x82\xA2"));
  EXPECT_STREQ(sz, "a\x82\xA0");
  // Two bytes of text would fit before the terminator, but the second would be half a character,
  // so only "a" is kept.
  EXPECT_FALSE(CopyTextCut(sz, 3, "a\x82\xA0"));
  EXPECT_STREQ(sz, "a");
  // The folder's character, the backslash and the terminator use up all four bytes, so nothing of
  // the name gets in.
  EXPECT_FALSE(JoinPath(sz, sizeof(sz), "\x82\xA0", "\x82\xA2"));
  EXPECT_STREQ(sz, "\x82\xA0\\");
}
