// Locales: locale information, number, date and time formats, and the C runtime's number
// conversions.
#include "machine_fixture.h"

#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include <string>

namespace {

// Compares the Win32 locale calls and the C runtime's number conversions with fixed expected
// texts. The larger tests walk a table of cases, with SCOPED_TRACE naming the row that failed, and
// smaller ones check sizes, error codes and refused input. Info turns a GetLocaleInfoA answer into
// one string for the tables, and Fmt builds the NUMBERFMTA values they hold. Expected texts are
// bytes in the ANSI code page of the locale, not UTF-8.
class LocaleTest : public MachineTest {};

// A successful call returns the length with the terminator, so "German" gives 7, and a failed one
// gives 0. The buffer is uninitialised and is read only when n is not 0. "<failed>" keeps a
// failure apart from a value that is empty.
std::string Info(LCID lcid, LCTYPE type) {
  char sz[128];
  int n = GetLocaleInfoA(lcid, type, sz, sizeof sz);
  EXPECT_EQ(size_t(n), n ? strlen(sz) + 1 : 0u);
  return n ? sz : "<failed>";
}

TEST_F(LocaleTest, LocaleInformationOfTheProductsLanguages) {
  struct Case {
    LCID lcid;
    LCTYPE type;
    const char *pszValue;
  } cases[] = {
      {1033, LOCALE_SDECIMAL, "."},
      {1033, LOCALE_STHOUSAND, ","},
      {1033, LOCALE_SGROUPING, "3;0"},
      {1033, LOCALE_ILZERO, "1"},
      {1033, LOCALE_INEGNUMBER, "1"},
      {1033, LOCALE_IDIGITS, "2"},
      {1033, LOCALE_SLANGUAGE, "English (United States)"},
      {1033, LOCALE_SSHORTDATE, "M/d/yyyy"},
      {1031, LOCALE_SDECIMAL, ","},
      {1031, LOCALE_STHOUSAND, "."},
      {1031, LOCALE_SENGLANGUAGE, "German"},
      {1029, LOCALE_STHOUSAND, "\xA0"},  // a non-breaking space in 1250
      {1029, LOCALE_SENGLANGUAGE, "Czech"},
      {1029, LOCALE_SABBREVLANGNAME, "CSY"},
      {1029, LOCALE_SNATIVELANGNAME, "\xE8" "e\x9Atina"},
      {1029, LOCALE_IDEFAULTANSICODEPAGE, "1250"},
      {1041, LOCALE_SNATIVELANGNAME, "\x93\xFA\x96\x7B\x8C\xEA"},  // in 932
      {1041, LOCALE_IDEFAULTANSICODEPAGE, "932"},
      {1051, LOCALE_SENGLANGUAGE, "Slovak"},
      {2057, LOCALE_SSHORTDATE, "dd/MM/yyyy"},
      {1046, LOCALE_SENGLANGUAGE, "Portuguese"},
      {1038, LOCALE_IDATE, "2"},
      {1036, LOCALE_ITIME, "1"},
      {1033, LOCALE_ITIME, "0"},
      {1040, LOCALE_SMONTHNAME1, "gennaio"},
      {1043, LOCALE_SDAYNAME7, "zondag"},
      {1045, LOCALE_SISO639LANGNAME, "pl"},
      {1034, LOCALE_SLANGUAGE, "Spanish (Traditional Sort)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.lcid) + " " + std::to_string(c.type));
    EXPECT_EQ(Info(c.lcid, c.type), c.pszValue);
  }
  // The user's default is the profile's language; LOCALE_USE_CP_ACP converts with the machine's.
  EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SENGLANGUAGE), "English");
  EXPECT_EQ(Info(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE), "1252");
  // Code page 1252 has none of the three Japanese characters, so each becomes one question mark.
  // Without the flag the same query gives the six bytes of 932 in the table above.
  EXPECT_EQ(Info(1041, LOCALE_SNATIVELANGNAME | LOCALE_USE_CP_ACP), "???");
}

TEST_F(LocaleTest, LocaleInformationSizesAndErrors) {
  // Too small on purpose: "English" needs 7 characters and the terminator, which is the 8 that the
  // size query with a null buffer returns.
  char sz[4];
  EXPECT_EQ(GetLocaleInfoA(1033, LOCALE_SENGLANGUAGE, nullptr, 0), 8);
  EXPECT_EQ(GetLocaleInfoA(1033, LOCALE_SENGLANGUAGE, sz, sizeof sz), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  // A refused locale and an unknown information type are told apart by their error codes: invalid
  // parameter here, invalid flags below.
  EXPECT_EQ(GetLocaleInfoA(0x0C0A, LOCALE_SDECIMAL, sz, sizeof sz), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetLocaleInfoA(1033, 0x7777, sz, sizeof sz), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FLAGS));
  DWORD dw = 0;
  // With LOCALE_RETURN_NUMBER the buffer receives a binary DWORD and the result is its size, 4.
  // Info cannot be used for this, as it expects terminated text.
  EXPECT_EQ(GetLocaleInfoA(1029, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                           reinterpret_cast<LPSTR>(&dw), sizeof dw), 4);
  EXPECT_EQ(dw, 1250u);
}

TEST_F(LocaleTest, LanguagesAndThreadLocale) {
  EXPECT_EQ(GetUserDefaultLangID(), 0x0409);
  EXPECT_EQ(GetSystemDefaultLCID(), 0x0409u);
  EXPECT_EQ(GetThreadLocale(), 0x0409u);
  // SORT_DEFAULT is 0, so MAKELCID leaves the language number as it is and 1029 is read back.
  EXPECT_TRUE(SetThreadLocale(MAKELCID(1029, SORT_DEFAULT)));
  EXPECT_EQ(GetThreadLocale(), 1029u);
  EXPECT_FALSE(SetThreadLocale(0x0C0A));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // The locale belongs to the thread and not to the test object, so the thread is set back to the
  // user's default.
  EXPECT_TRUE(SetThreadLocale(LOCALE_USER_DEFAULT));
}

// The structure stores only the two pointers, so the texts must outlive it, as string literals do.
// The casts are needed because its fields are LPSTR; nothing may write through them.
NUMBERFMTA Fmt(UINT nDigits, UINT nLeadingZero, UINT nGrouping, const char *pszDecimal, const char *pszThousand,
               UINT nNegative) {
  return NUMBERFMTA{nDigits, nLeadingZero, nGrouping, const_cast<LPSTR>(pszDecimal), const_cast<LPSTR>(pszThousand),
                    nNegative};
}

TEST_F(LocaleTest, NumberFormats) {
  struct Case {
    LCID lcid;
    const char *pszValue;
    // False passes a null format, so the locale's own separators, grouping and digits apply and
    // the empty fmt is not used.
    bool bFormat;
    // In nGrouping, 3 repeats groups of three, 32 makes one group of three and then twos
    // (12,34,56,789), 30 makes a single group of three (123456,789), and 0 makes none. The last
    // argument, 0 to 4, places the minus sign or the brackets.
    NUMBERFMTA fmt;
    // A literal is split after a hex escape when a hex digit follows, as in "\xA0" "234,50";
    // otherwise the digits would be read as part of the escape.
    const char *pszResult;
  } cases[] = {
      {1033, "1234567", false, {}, "1,234,567.00"},
      {1031, "1234567.891", false, {}, "1.234.567,89"},
      {1029, "-1234.5", false, {}, "-1\xA0" "234,50"},
      {1041, "1234567", false, {}, "1,234,567.00"},
      {1033, "-1.5", true, Fmt(1, 1, 3, ".", ",", 0), "(1.5)"},
      {1033, "-1.5", true, Fmt(1, 1, 3, ".", ",", 1), "-1.5"},
      {1033, "-1.5", true, Fmt(1, 1, 3, ".", ",", 2), "- 1.5"},
      {1033, "-1.5", true, Fmt(1, 1, 3, ".", ",", 3), "1.5-"},
      {1033, "-1.5", true, Fmt(1, 1, 3, ".", ",", 4), "1.5 -"},
      {1033, "0.005", true, Fmt(2, 1, 3, ".", ",", 1), "0.01"},    // rounds half up
      {1033, "9.995", true, Fmt(2, 1, 3, ".", ",", 1), "10.00"},   // the carry reaches the integer
      {1033, "999.9", true, Fmt(0, 1, 3, ".", ",", 1), "1,000"},
      {1033, "-0.001", true, Fmt(2, 1, 3, ".", ",", 1), "0.00"},   // no sign on zero
      {1033, ".5", true, Fmt(2, 0, 3, ".", ",", 1), ".50"},
      {1033, "0012", true, Fmt(0, 0, 3, ".", ",", 1), "12"},
      {1033, "123456789", true, Fmt(0, 1, 32, ".", ",", 1), "12,34,56,789"},
      {1033, "123456789", true, Fmt(0, 1, 30, ".", ",", 1), "123456,789"},
      {1033, "1234567", true, Fmt(2, 1, 0, ".", ",", 1), "1234567.00"},
      {1041, "-1234567", true, Fmt(0, 1, 3, ".", ",", 1), "-1,234,567"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.lcid) + " " + c.pszValue + " -> " + c.pszResult);
    char sz[64];
    int n = GetNumberFormatA(c.lcid, 0, c.pszValue, c.bFormat ? &c.fmt : nullptr, sz, sizeof sz);
    EXPECT_EQ(n, int(strlen(c.pszResult)) + 1);
    EXPECT_STREQ(sz, c.pszResult);
  }
}

TEST_F(LocaleTest, NumberFormatSizesAndBadInput) {
  char sz[16] = "untouched";
  // "1,234,567.00" has 12 characters, so 13 are needed with the terminator and the buffer of 12
  // below is one short.
  EXPECT_EQ(GetNumberFormatA(1033, 0, "1234567", nullptr, nullptr, 0), 13);
  EXPECT_EQ(GetNumberFormatA(1033, 0, "1234567", nullptr, sz, 12), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  // A value is an optional minus, digits and at most one point. Plus signs, blanks, exponents and
  // trailing letters are refused, as is text without a digit.
  for (const char *pszBad : {"", "-", "12a", "+1", "1.2.3", " 1", "1e5"}) {
    SCOPED_TRACE(pszBad);
    EXPECT_EQ(GetNumberFormatA(1033, 0, pszBad, nullptr, sz, sizeof sz), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  }
  // At most 9 decimal digits and negative forms 0 to 4 are allowed, so the 10 here and the 5 below
  // are each the first value past the range.
  NUMBERFMTA fmt = Fmt(10, 1, 3, ".", ",", 1);
  EXPECT_EQ(GetNumberFormatA(1033, 0, "1", &fmt, sz, sizeof sz), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  fmt = Fmt(2, 1, 3, ".", ",", 5);
  EXPECT_EQ(GetNumberFormatA(1033, 0, "1", &fmt, sz, sizeof sz), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // The format is valid again, which leaves the flag as the only cause: flags must be 0 when the
  // caller gives a format.
  fmt = Fmt(2, 1, 3, ".", ",", 1);
  EXPECT_EQ(GetNumberFormatA(1033, LOCALE_NOUSEROVERRIDE, "1", &fmt, sz, sizeof sz), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FLAGS));
}

TEST_F(LocaleTest, DateAndTimeFormats) {
  // The third field, the day of the week, is 0 for Sunday, yet the results say Tuesday: the
  // weekday is worked out from the date.
  SYSTEMTIME st = {2024, 3, 0, 5, 13, 5, 9, 0};  // Tuesday 5 March 2024, 13:05:09
  struct Case {
    bool bDate;
    LCID lcid;
    DWORD dwFlags;
    // Null takes the locale's own picture as the flags select it. In a given picture quoted text
    // is copied, and a doubled quote inside it yields one: 'o''clock' gives o'clock.
    const char *pszFormat;
    const char *pszResult;
  } cases[] = {
      {true, 1033, DATE_SHORTDATE, nullptr, "3/5/2024"},
      {true, 1033, DATE_LONGDATE, nullptr, "Tuesday, March 05, 2024"},
      {true, 1031, DATE_LONGDATE, nullptr, "Dienstag, 5. M\xE4rz 2024"},
      {true, 1029, DATE_SHORTDATE, nullptr, "5.3.2024"},
      {true, 1041, DATE_SHORTDATE, nullptr, "2024/03/05"},
      {true, 1033, 0, "yyyy'-'MM'-'dd ddd yy", "2024-03-05 Tue 24"},
      {true, 1033, 0, "'o''clock' MMM", "o'clock Mar"},
      {false, 1033, 0, nullptr, "1:05:09 PM"},
      {false, 1033, TIME_NOSECONDS, nullptr, "1:05 PM"},
      {false, 1033, TIME_NOMINUTESORSECONDS, nullptr, "1 PM"},
      {false, 1033, TIME_FORCE24HOURFORMAT, nullptr, "13:05:09"},
      {false, 1033, TIME_NOTIMEMARKER, nullptr, "1:05:09"},
      {false, 1031, 0, nullptr, "13:05:09"},
      {false, 1033, 0, "hh'h'mm t", "01h05 P"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.pszResult);
    char sz[64];
    int n = c.bDate ? GetDateFormatA(c.lcid, c.dwFlags, &st, c.pszFormat, sz, sizeof sz)
                    : GetTimeFormatA(c.lcid, c.dwFlags, &st, c.pszFormat, sz, sizeof sz);
    EXPECT_EQ(n, int(strlen(c.pszResult)) + 1);
    EXPECT_STREQ(sz, c.pszResult);
  }
  char sz[64];
  SYSTEMTIME bad = st;
  // 30 February: each field is within its own range, but the date does not exist.
  bad.wDay = 30;
  bad.wMonth = 2;
  EXPECT_EQ(GetDateFormatA(1033, 0, &bad, nullptr, sz, sizeof sz), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // DATE_LONGDATE selects a locale picture, so it cannot be combined with a picture from the
  // caller.
  EXPECT_EQ(GetDateFormatA(1033, DATE_LONGDATE, &st, "yyyy", sz, sizeof sz), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FLAGS));
  bad = st;
  bad.wHour = 24;
  EXPECT_EQ(GetTimeFormatA(1033, 0, &bad, nullptr, sz, sizeof sz), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // "1:05:09 PM" needs 11 bytes with its terminator.
  EXPECT_EQ(GetTimeFormatA(1033, 0, &st, nullptr, sz, 5), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
}

TEST(CrtNumbers, FcvtAndEcvtAsTheWindowsRuntime) {
  struct Case {
    double value;
    // Digits after the point for _fcvt, significant digits in all for _ecvt.
    int nCount;
    bool bFixed;
    const char *pszDigits;
    // nDecpt places the point relative to the first digit: 99.99 to one place rounds to 100.0, so
    // the digits are "1000" with the point after 3. It is negative when zeros follow the point:
    // 0.005 becomes 0.01, digits "1" and -1.
    int nDecpt, nSign;
  } cases[] = {
      {1234.5678, 2, true, "123457", 4, 0},
      {0.0, 2, true, "00", 0, 0},
      {0.0001, 2, true, "", -3, 0},
      {0.005, 2, true, "1", -1, 0},
      {-1.5, 0, true, "2", 1, 1},
      {99.99, 1, true, "1000", 3, 0},
      {1e20, 2, true, "10000000000000000000000", 21, 0},
      {3.14159, 3, false, "314", 1, 0},
      {0.0, 3, false, "000", 0, 0},
      {-0.000123456, 2, false, "12", -3, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " " + std::to_string(c.nCount));
    // No case expects 99, so an output the call leaves unwritten is noticed.
    int nDecpt = 99, nSign = 99;
    // Both functions return a buffer of the runtime that a later call overwrites, so the text is
    // compared within the same round.
    const char *psz = c.bFixed ? _fcvt(c.value, c.nCount, &nDecpt, &nSign) : _ecvt(c.value, c.nCount, &nDecpt, &nSign);
    EXPECT_STREQ(psz, c.pszDigits);
    EXPECT_EQ(nDecpt, c.nDecpt);
    EXPECT_EQ(nSign, c.nSign);
  }
}

TEST(CrtNumbers, IntegerTexts) {
  char sz[80];
  EXPECT_STREQ(_itoa(-42, sz, 10), "-42");
  // Only radix 10 writes a minus sign; other radixes show the two's complement bits, here
  // 0xFFFFFF01.
  EXPECT_STREQ(_itoa(-255, sz, 16), "ffffff01");
  EXPECT_STREQ(_ltoa(-1, sz, 2), "11111111111111111111111111111111");
  // 255 is 7 * 36 + 3.
  EXPECT_STREQ(_ultoa(255, sz, 36), "73");
  EXPECT_STREQ(_i64toa(INT64_MIN, sz, 10), "-9223372036854775808");
  EXPECT_STREQ(_ui64toa(UINT64_MAX, sz, 10), "18446744073709551615");
  EXPECT_STREQ(_ui64toa(0, sz, 10), "0");
  EXPECT_EQ(_atoi64("  -123abc"), -123);
  // Too large for 64 bits: the result stops at the maximum and does not wrap.
  EXPECT_EQ(_atoi64("99999999999999999999"), INT64_MAX);
  char *pEnd;
  // Base 0 takes the radix from the prefix: 0x means 16, 1F is 31, and pEnd is left at the first
  // character that is no hex digit.
  EXPECT_EQ(_strtoui64("0x1Fz", &pEnd, 0), 31u);
  EXPECT_STREQ(pEnd, "z");
}

}  // namespace
