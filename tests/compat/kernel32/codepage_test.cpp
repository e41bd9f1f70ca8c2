// Code pages and text in them: conversions, lead bytes, case mapping and comparison.
#include "machine_fixture.h"

#include <mbstring.h>
#include <string.h>
#include <windows.h>

#include <string>

namespace {

// Checks conversions, lead bytes, case mapping and comparison against expected bytes and results
// in several code pages. ToWide and ToBytes first ask for the size and then convert, so they also
// check that both passes agree. The machine starts with ANSI code page 1252; tests of calls that
// take the code page from the machine switch it with UseMachine when they need 1250 or 932.
class CodePageTest : public MachineTest {
protected:
  // Switches to a machine with this ANSI code page and user language.
  void UseMachine(UINT nAnsi, LANGID wLang) {
    W32Profile p;
    ASSERT_TRUE(W32FindNamedProfile("XP", &p));
    p.nAnsiCodePage = nAnsi;
    p.nOemCodePage = W32DefaultOemCodePage(nAnsi, wLang);
    p.wUserLanguage = p.wSystemLanguage = wLang;
    // The folder name carries the code page, so a test that uses two of them gets two separate
    // machines.
    UseNewMachine("cp" + std::to_string(nAnsi), p);
  }

  static std::u16string ToWide(UINT nCp, const std::string &str, DWORD dwFlags = 0) {
    // A buffer size of 0 only measures. The length is explicit, so no terminator is counted, and
    // an empty string or an error gives n = 0 and an empty result.
    int n = MultiByteToWideChar(nCp, dwFlags, str.data(), int(str.size()), nullptr, 0);
    std::u16string w(size_t(n), u'\0');
    if (n) {
      EXPECT_EQ(MultiByteToWideChar(nCp, dwFlags, str.data(), int(str.size()), &w[0], n), n);
    }
    return w;
  }

  static std::string ToBytes(UINT nCp, const std::u16string &w, DWORD dwFlags = 0, BOOL *pUsed = nullptr) {
    // pUsed goes only to the converting call below; if nothing is to be converted, the caller's
    // flag keeps its old value.
    int n = WideCharToMultiByte(nCp, dwFlags, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string str(size_t(n), '\0');
    if (n) {
      EXPECT_EQ(WideCharToMultiByte(nCp, dwFlags, w.data(), int(w.size()), &str[0], n, nullptr, pUsed), n);
    }
    return str;
  }
};

TEST_F(CodePageTest, ConversionsRoundTripInEachCodePage) {
  struct Case {
    UINT nCp;
    // A hex escape takes in all hex digits that follow, so a literal is closed and reopened where
    // a letter such as 'e' comes after a byte: "\xDF" "e".
    const char *pszBytes;
    std::u16string wide;
  } cases[] = {
      {1252, "Gr\xFC\xDF" "e \x80 \x9F \x81", u"Grüße € Ÿ \u0081"},  // 0x81 is unassigned: U+0081
      {1250, "\xE8" "esk\xFD " "\x8A" "koda \x81", u"český Škoda \u0081"},
      {932, "\x93\xFA\x96\x7B\x8C\xEA \xB1\xB2 \\~", u"日本語 ｱｲ \\~"},
      {932, "\x80\xA0\xFD", u"\u0080\uF8F0\uF8F1"},
      {CP_UTF8, "\xC5\xA1\xF0\x9F\x98\x80", u"š\U0001F600"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.nCp);
    // Both directions are compared with the table and not with each other, so two errors that
    // cancel out would still show.
    EXPECT_EQ(ToWide(c.nCp, c.pszBytes), c.wide);
    EXPECT_EQ(ToBytes(c.nCp, c.wide), c.pszBytes);
  }
}

TEST_F(CodePageTest, CountsIncludeTheTerminatorAndShortBuffersFail) {
  WCHAR w[8];
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, "abc", -1, nullptr, 0), 4);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED | MB_USEGLYPHCHARS, "abc", -1, w, 8), 4);
  EXPECT_EQ(w[3], 0);
  SetLastError(0);
  // "abc" with its terminator needs 4 units. With room for 3 the call returns 0, not a shortened
  // count.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, w, 3), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));

  char sz[8];
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK | WC_SEPCHARS, u"xyz", -1, sz, 8, nullptr, nullptr), 4);
  EXPECT_STREQ(sz, "xyz");
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"xyz", -1, sz, 3, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));

  // A source length of 0 is an error, while -1 means up to and including the terminator.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 0, w, 8), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // UTF-8 rejects MB_PRECOMPOSED, which the ANSI code page accepted above.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "abc", -1, w, 8), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FLAGS));
  EXPECT_EQ(MultiByteToWideChar(12345, 0, "abc", -1, w, 8), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(CodePageTest, DefaultCharacterAndBestFit) {
  BOOL bUsed = FALSE;
  // Japanese in 1252 has no form at all; Czech letters fall back to their base letters.
  EXPECT_EQ(ToBytes(1252, u"日本", 0, &bUsed), "??");
  EXPECT_TRUE(bUsed);
  EXPECT_EQ(ToBytes(1252, u"řě", 0, &bUsed), "re");
  // A best-fit letter does not count as the default character. The flag was TRUE before, so FALSE
  // shows that the call wrote it.
  EXPECT_FALSE(bUsed);
  EXPECT_EQ(ToBytes(1252, u"řě", WC_NO_BEST_FIT_CHARS, &bUsed), "??");
  EXPECT_TRUE(bUsed);
  EXPECT_EQ(ToBytes(1250, u"řě"), "\xF8\xEC");
  EXPECT_EQ(ToBytes(932, u"\u00A5"), "\\");
  EXPECT_EQ(ToBytes(1252, u"\U0001F600"), "?");  // a surrogate pair is one character

  char sz[8];
  EXPECT_EQ(WideCharToMultiByte(1252, 0, u"a\u4E00", 2, sz, 8, "*", &bUsed), 2);
  // With an explicit length of 2 no terminator is written, so the string is built from two bytes.
  EXPECT_EQ(std::string(sz, 2), "a*");
  EXPECT_TRUE(bUsed);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, sz, 8, "*", nullptr), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(CodePageTest, InvalidSequences) {
  WCHAR w[8];
  // A lead byte at the end, and a pair 932 does not define.
  EXPECT_EQ(ToWide(932, "a\x82"), u"a\u30FB");
  EXPECT_EQ(ToWide(932, "\x85\x40"), u"\u30FB");
  EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "a\x82", 2, w, 8), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_UNICODE_TRANSLATION));
  EXPECT_EQ(MultiByteToWideChar(1252, MB_ERR_INVALID_CHARS, "\x81", 1, w, 8), 1);  // defined in 1252
  // The byte C3 lacks its continuation, so it is replaced and '(' survives. ED A0 80 would encode
  // a surrogate, which UTF-8 forbids, and each of its three bytes is replaced.
  EXPECT_EQ(ToWide(CP_UTF8, "a\xC3(\xED\xA0\x80"), u"a\uFFFD(\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xC3", 1, w, 8), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_UNICODE_TRANSLATION));
}

TEST_F(CodePageTest, MachineCodePagesAndLeadBytes) {
  EXPECT_EQ(GetACP(), 1252u);
  EXPECT_FALSE(IsDBCSLeadByte(0x82));
  UseMachine(932, 0x0411);
  EXPECT_EQ(GetACP(), 932u);
  EXPECT_EQ(GetOEMCP(), 932u);
  EXPECT_TRUE(IsDBCSLeadByte(0x82));
  EXPECT_TRUE(IsDBCSLeadByte(0xE0));
  // A0 lies in the gap between the two lead byte ranges, 81 to 9F and E0 to FC, which GetCPInfo
  // reports below as pairs of first and last byte.
  EXPECT_FALSE(IsDBCSLeadByte(0xA0));
  EXPECT_FALSE(IsDBCSLeadByte('A'));
  EXPECT_TRUE(IsDBCSLeadByteEx(932, 0xFC));
  EXPECT_FALSE(IsDBCSLeadByteEx(1250, 0x82));
  CPINFO info;
  ASSERT_TRUE(GetCPInfo(CP_ACP, &info));
  EXPECT_EQ(info.MaxCharSize, 2u);
  EXPECT_EQ(info.LeadByte[0], 0x81);
  EXPECT_EQ(info.LeadByte[1], 0x9F);
  EXPECT_EQ(info.LeadByte[2], 0xE0);
  EXPECT_EQ(info.LeadByte[3], 0xFC);
  EXPECT_EQ(ToWide(CP_ACP, "\x82\xA0"), u"あ");
}

TEST_F(CodePageTest, CharNextAndPrevStepOverDoubleByteCharacters) {
  UseMachine(932, 0x0411);
  // "a", a character whose trail byte is '\\', "b", a lead byte before the terminator.
  const char sz[] = "a\x95\x5C" "b\x82";
  // Offsets: 'a' at 0, the pair at 1 and 2, 'b' at 3, the lone lead byte at 4, the terminator at
  // 5.
  EXPECT_EQ(CharNextA(sz), sz + 1);
  EXPECT_EQ(CharNextA(sz + 1), sz + 3);
  EXPECT_EQ(CharNextA(sz + 4), sz + 5);  // a lead byte without a trail byte
  EXPECT_EQ(CharNextA(sz + 5), sz + 5);  // never past the terminator
  // The start of the string is needed because a byte such as 5C at offset 2 does not tell by
  // itself whether it is a trail byte.
  EXPECT_EQ(CharPrevA(sz, sz + 3), sz + 1);
  EXPECT_EQ(CharPrevA(sz, sz + 4), sz + 3);
  EXPECT_EQ(CharPrevA(sz, sz), sz);
  const unsigned char *u = reinterpret_cast<const unsigned char *>(sz);
  EXPECT_EQ(_mbsinc(u + 1), u + 3);
  EXPECT_EQ(_mbsdec(u, u + 3), u + 1);
  // At the start _mbsdec returns null, where CharPrevA returns the start itself.
  EXPECT_EQ(_mbsdec(u, u), nullptr);
  EXPECT_EQ(_mbslen(u), 4u);
  // The trail byte '\\' is not a backslash.
  EXPECT_EQ(_mbschr(u, '\\'), nullptr);
  EXPECT_EQ(_mbsrchr(u, 0x955C), u + 1);
  // The bytes 5C 62 do occur at offset 2, but there they begin in the middle of a character, so
  // they are no match.
  EXPECT_EQ(_mbsstr(u, reinterpret_cast<const unsigned char *>("\\b")), nullptr);
  EXPECT_EQ(_mbsstr(u, reinterpret_cast<const unsigned char *>("b")), u + 3);
}

TEST_F(CodePageTest, CaseMappingFollowsTheCodePage) {
  char sz[] = "\xE8" "esk\xE1 \x9A" "koda";  // česká škoda in 1250
  UseMachine(1250, 0x0405);
  EXPECT_STREQ(CharUpperA(sz), "\xC8" "ESK\xC1 \x8A" "KODA");
  // A pointer value with a zero high word is taken as a single character, and the result comes
  // back the same way.
  EXPECT_EQ(uintptr_t(CharLowerA(reinterpret_cast<LPSTR>(uintptr_t(0xC8)))), 0xE8u);
  EXPECT_TRUE(IsCharAlphaA(char(0xE8)));
  EXPECT_FALSE(IsCharAlphaA('1'));
  EXPECT_TRUE(IsCharUpperA(char(0x8A)));
  EXPECT_EQ(_stricmp("\xC8" "ESKA", "\xE8" "eska"), 0);

  UseMachine(932, 0x0411);
  // ASCII letters change, double-byte characters (trail byte 'a' here) stay.
  char szJa[] = "ab\x83" "a";
  EXPECT_STREQ(CharUpperA(szJa), "AB\x83" "a");
  unsigned char szMb[] = "x\x83" "aY";
  EXPECT_STREQ(reinterpret_cast<char *>(_mbsupr(szMb)), "X\x83" "aY");
  EXPECT_STREQ(reinterpret_cast<char *>(_mbslwr(szMb)), "x\x83" "ay");
  char szBuff[] = "ab\x83" "acd";
  // The count is in bytes: 'a', 'b' and the pair make 4, so "cd" stays as it is.
  EXPECT_EQ(CharUpperBuffA(szBuff, 4), 4u);
  EXPECT_STREQ(szBuff, "AB\x83" "acd");
}

TEST_F(CodePageTest, CaseInsensitiveComparisonRespectsLeadBytes) {
  UseMachine(932, 0x0411);
  auto u = [](const char *psz) { return reinterpret_cast<const unsigned char *>(psz); };
  // Two katakana that differ only in a trail byte 'A' / 'a'.
  EXPECT_NE(_mbsicmp(u("\x83\x41"), u("\x83\x61")), 0);
  EXPECT_NE(CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, "\x83\x41", -1, "\x83\x61", -1), CSTR_EQUAL);
  EXPECT_NE(lstrcmpiA("\x83\x41", "\x83\x61"), 0);
  EXPECT_EQ(_mbsicmp(u("Setup\x83\x41"), u("SETUP\x83\x41")), 0);
  EXPECT_EQ(lstrcmpiA("Setup\x83\x41", "SETUP\x83\x41"), 0);
  // At most n bytes, never half a character.
  EXPECT_EQ(_mbsnbicmp(u("AB\x83\x41"), u("ab\x83\x61"), 3), 0);
  EXPECT_NE(_mbsnbicmp(u("AB\x83\x41"), u("ab\x83\x61"), 4), 0);
}

TEST_F(CodePageTest, LinguisticComparison) {
  struct Case {
    const char *a, *b;
    DWORD dwFlags;
    // The results are 1, 2 and 3 for less, equal and greater; 0 is left for failure, as with the
    // unknown flag below.
    int nResult;
  } cases[] = {
      {"abc", "ABC", NORM_IGNORECASE, CSTR_EQUAL},
      {"abc", "ABC", 0, CSTR_LESS_THAN},        // lower case first
      {"a", "B", 0, CSTR_LESS_THAN},            // letters, not codes
      {"Zebra", "apple", 0, CSTR_GREATER_THAN},
      {"file10", "file9", 0, CSTR_LESS_THAN},   // digit by digit
      {"!", "0", 0, CSTR_LESS_THAN},            // symbols before digits before letters
      {"9", "a", 0, CSTR_LESS_THAN},
      {"co-op", "coop", 0, CSTR_GREATER_THAN},  // word sort: the hyphen counts last
      {"co-op", "coop", SORT_STRINGSORT, CSTR_LESS_THAN},
      {"r\xE9sum\xE9", "resume", NORM_IGNORECASE, CSTR_GREATER_THAN},
      {"r\xE9sum\xE9", "RESUME", NORM_IGNORECASE | NORM_IGNORENONSPACE, CSTR_EQUAL},
      {"stra\xDF" "e", "strasse", NORM_IGNORECASE | NORM_IGNORENONSPACE, CSTR_EQUAL},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, c.dwFlags, c.a, -1, c.b, -1), c.nResult);
  }
  // Only the first three characters count, so X and Y are not compared.
  EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, "abcX", 3, "ABCY", 3), CSTR_EQUAL);
  EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, 0x10000000, "a", -1, "a", -1), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FLAGS));
  EXPECT_EQ(lstrcmpA("a", "b"), -1);
  EXPECT_EQ(lstrcmpiA("Tovak", "TOVAK"), 0);
}

TEST_F(CodePageTest, ByteStrings) {
  char sz[8];
  EXPECT_EQ(lstrlenA("abc"), 3);
  EXPECT_EQ(lstrlenA(nullptr), 0);
  // The 5 includes the terminator, which leaves room for four characters.
  EXPECT_STREQ(lstrcpynA(sz, "abcdefghij", 5), "abcd");
  EXPECT_STREQ(lstrcpyA(sz, "ab"), "ab");
  EXPECT_STREQ(lstrcatA(sz, "cd"), "abcd");
  EXPECT_STREQ(lstrcpynA(sz, "xy", 8), "xy");
}

}  // namespace
