// Formatting with Windows' rules: wsprintfA and the C runtime's _snprintf family.
#include "machine_fixture.h"

#include <stdio.h>
#include <windows.h>

#include <string.h>

namespace {

std::string Crt(const char *pszFormat, ...) {
  char szBuf[4096];
  va_list ap;
  va_start(ap, pszFormat);
  int n = _vsnprintf(szBuf, sizeof szBuf, pszFormat, ap);
  va_end(ap);
  return n < 0 ? std::string("<overflow>") : std::string(szBuf, size_t(n));
}

std::string User32(const char *pszFormat, ...) {
  char szBuf[1024];
  va_list ap;
  va_start(ap, pszFormat);
  int n = wvsprintfA(szBuf, pszFormat, ap);
  va_end(ap);
  EXPECT_EQ(size_t(n), strlen(szBuf));
  return szBuf;
}

TEST(Format, IntegersHaveWindowsSizes) {
  LONG lMinus = -1;
  DWORD dwAll = 0xFFFFFFFFu;
  EXPECT_EQ(Crt("%ld", lMinus), "-1");
  EXPECT_EQ(User32("%ld", lMinus), "-1");
  EXPECT_EQ(Crt("%lu", dwAll), "4294967295");
  EXPECT_EQ(User32("%lu %lx", dwAll, dwAll), "4294967295 ffffffff");
  EXPECT_EQ(Crt("%I64d", int64_t(1) << 40), "1099511627776");
  EXPECT_EQ(User32("%I64d", int64_t(1) << 40), "1099511627776");
  EXPECT_EQ(Crt("%I64u", UINT64_MAX), "18446744073709551615");
  EXPECT_EQ(Crt("%I64x|%I64X", uint64_t(0x123456789abULL), uint64_t(0xFEDCBA9876543210ULL)),
            "123456789ab|FEDCBA9876543210");
  EXPECT_EQ(Crt("%I32d %I32u", -5, 5u), "-5 5");
  EXPECT_EQ(Crt("%hd %hu", 65535, 65537), "-1 1");
  EXPECT_EQ(Crt("%lld", -(int64_t(1) << 33)), "-8589934592");
  // The argument after a 64-bit one is still read in its place.
  EXPECT_EQ(Crt("%I64d,%d", int64_t(-2), 3), "-2,3");
}

TEST(Format, FlagsWidthAndPrecision) {
  EXPECT_EQ(Crt("%08lX", DWORD(0xBEEF)), "0000BEEF");
  EXPECT_EQ(User32("%08lX", DWORD(0xBEEF)), "0000BEEF");
  EXPECT_EQ(Crt("%-6d|%6d|", 42, -42), "42    |   -42|");
  EXPECT_EQ(Crt("%+d % d %+d", 5, 5, -5), "+5  5 -5");
  EXPECT_EQ(Crt("%.3d|%.0d|%5.3d", 7, 0, -7), "007|| -007");
  EXPECT_EQ(Crt("%#x %#X %#o %#x", 255u, 255u, 8u, 0u), "0xff 0XFF 010 0");
  EXPECT_EQ(Crt("%*d|%-*d|%*d|", 4, 1, 3, 1, -3, 1), "   1|1  |1  |");
  EXPECT_EQ(Crt("%.*s|%5.2s|%-4s|", 2, "abc", "abc", "ab"), "ab|   ab|ab  |");
  EXPECT_EQ(Crt("%02u:%02lu", 5u, DWORD(7)), "05:07");
  EXPECT_EQ(User32("%-5s|%3c|", "ab", 'z'), "ab   |  z|");
}

TEST(Format, TextCharactersPointersAndPercent) {
  EXPECT_EQ(Crt("%c%c%%", 'a', 'b'), "ab%");
  EXPECT_EQ(Crt("%s", static_cast<const char *>(nullptr)), "(null)");
  EXPECT_EQ(Crt("%p", reinterpret_cast<void *>(uintptr_t(0x12AB))), "00000000000012AB");
  EXPECT_EQ(Crt("%ls|%S|%hs", u"wide", u"W", "narrow"), "wide|W|narrow");
  EXPECT_EQ(User32("%S|%ls|%s", u"wide", u"w2", "n"), "wide|w2|n");
  EXPECT_EQ(User32("%lc%C", int(u'x'), int(u'y')), "xy");
}

TEST_F(MachineTest, WideTextGoesToTheAnsiCodePage) {
  EXPECT_EQ(Crt("%ls", u"caf\u00e9 \u20ac \u4e00"), "caf\xe9 \x80 ?");
}

TEST(Format, FloatingPointLikeTheWindowsRuntime) {
  EXPECT_EQ(Crt("%f", 1.5), "1.500000");
  EXPECT_EQ(Crt("%.*f", 2, 3.14159), "3.14");
  EXPECT_EQ(Crt("%g|%g|%g", 0.0001, 1e10, 100.0), "0.0001|1e+010|100");
  EXPECT_EQ(Crt("%e|%.2E", 1.5, -12345.678), "1.500000e+000|-1.23E+004");
  EXPECT_EQ(Crt("%08.2f|%-8.1f|%+.1f", -1.5, 2.5, 3.0), "-0001.50|2.5     |+3.0");
  EXPECT_EQ(Crt("%.3e|%e|%g", 1e-100, 0.0, 0.0), "1.000e-100|0.000000e+000|0");
  // Halves round up, and digits past the 17th significant one are zeros.
  EXPECT_EQ(Crt("%.1f|%.0f|%.0f|%.2f", 0.25, 0.5, 2.5, 0.125), "0.3|1|3|0.13");
  EXPECT_EQ(Crt("%.20f", 0.1), "0.10000000000000001000");
  EXPECT_EQ(Crt("%.0f|%.3f|%f", 999.5, 0.0004, 123456789012.0), "1000|0.000|123456789012.000000");
  EXPECT_EQ(Crt("%g|%g|%.3g|%#g|%G", 123456.0, 1234567.0, 0.00012345, 1.0, 1e-5), "123456|1.23457e+006|0.000123|1.00000|1E-005");
  // wsprintf knows no floating point: the type letter is copied.
  EXPECT_EQ(User32("[%f]", 1.0), "[f]");
}

TEST(Format, SnprintfOverflowReturnsMinusOneUnterminated) {
  char szBuf[8];
  memset(szBuf, '#', sizeof szBuf);
  EXPECT_EQ(_snprintf(szBuf, 4, "%s", "hello"), -1);
  EXPECT_EQ(std::string(szBuf, 5), "hell#");
  memset(szBuf, '#', sizeof szBuf);
  EXPECT_EQ(_snprintf(szBuf, 4, "%d", 1234), 4);  // exactly full: the count, no terminator
  EXPECT_EQ(std::string(szBuf, 5), "1234#");
  EXPECT_EQ(_snprintf(szBuf, 4, "%d", 123), 3);
  EXPECT_STREQ(szBuf, "123");
  EXPECT_EQ(_snprintf(szBuf, 0, "x"), -1);
  EXPECT_EQ(_scprintf("%d-%s", 12345, "ab"), 8);
}

TEST(Format, WsprintfStopsAt1024) {
  std::string strLong(2000, 'x');
  char szBuf[1100];
  memset(szBuf, '#', sizeof szBuf);
  EXPECT_EQ(wsprintfA(szBuf, "%s!", strLong.c_str()), 1023);
  EXPECT_EQ(strlen(szBuf), 1023u);
  EXPECT_EQ(szBuf[1024], '#');
}

}  // namespace
