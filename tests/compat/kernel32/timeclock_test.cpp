// The machine's clock: fixed and virtual clocks, local time with daylight saving, conversions
// and the C runtime's time functions (redirected to the layer in this executable).
#include "machine_fixture.h"

#include <time.h>
#include <windows.h>

namespace {

class ClockTest : public MachineTest {
protected:
  void TearDown() override {
    W32SetClock(W32_CLOCK_REAL, 0);
    unsetenv("W32_CLOCK");
    MachineTest::TearDown();
  }
};

// Unix seconds of a UTC time.
LONGLONG Unix(WORD y, WORD m, WORD d, WORD h, WORD mi, WORD s) {
  SYSTEMTIME st = {y, m, 0, d, h, mi, s, 0};
  FILETIME ft;
  EXPECT_TRUE(SystemTimeToFileTime(&st, &ft));
  ULARGE_INTEGER u;
  u.u.LowPart = ft.dwLowDateTime;
  u.u.HighPart = ft.dwHighDateTime;
  return LONGLONG(u.QuadPart / 10000000ULL) - 11644473600LL;
}

TEST_F(ClockTest, FixedClockStandsStill) {
  W32SetClock(W32_CLOCK_FIXED, 1700000000);
  SYSTEMTIME st;
  GetSystemTime(&st);
  EXPECT_EQ(st.wYear, 2023);
  EXPECT_EQ(st.wMonth, 11);
  EXPECT_EQ(st.wDay, 14);
  EXPECT_EQ(st.wDayOfWeek, 2);  // a Tuesday
  EXPECT_EQ(st.wHour, 22);
  EXPECT_EQ(st.wMinute, 13);
  EXPECT_EQ(st.wSecond, 20);
  DWORD dwTick = GetTickCount();
  EXPECT_EQ(dwTick, 60000u);
  Sleep(3600 * 1000);  // returns at once
  EXPECT_EQ(GetTickCount(), dwTick);
  EXPECT_EQ(time(nullptr), time_t(1700000000));
}

TEST_F(ClockTest, VirtualClockAdvancesWithSleep) {
  W32SetClock(W32_CLOCK_VIRTUAL, 1700000000);
  LARGE_INTEGER f, c1, c2;
  ASSERT_TRUE(QueryPerformanceFrequency(&f));
  ASSERT_TRUE(QueryPerformanceCounter(&c1));
  Sleep(1500);
  SleepEx(2 * 3600 * 1000, FALSE);  // two hours, without waiting
  ASSERT_TRUE(QueryPerformanceCounter(&c2));
  EXPECT_EQ(GetTickCount(), 60000u + 1500u + 7200000u);
  EXPECT_EQ((c2.QuadPart - c1.QuadPart) / f.QuadPart, 7201);
  EXPECT_EQ(time(nullptr), time_t(1700000000 + 7201));
  // The tick count wraps after 49.7 days.
  W32AdvanceClock(0x100000000ULL - GetTickCount());
  EXPECT_EQ(GetTickCount(), 0u);
}

TEST_F(ClockTest, ClockFromTheEnvironment) {
  setenv("W32_CLOCK", "virtual:1000000000", 1);
  EXPECT_EQ(time(nullptr), time_t(1000000000));
  Sleep(2000);
  EXPECT_EQ(time(nullptr), time_t(1000000002));
}

TEST_F(ClockTest, LocalTimeFollowsTheDaylightRule) {
  // The default zone is W. Europe: UTC+1, daylight time from the last Sunday of March 02:00
  // to the last Sunday of October 03:00.
  struct Case {
    LONGLONG llUtc;
    int nHour, nMinute, nIsDst;
  } cases[] = {
      {Unix(2024, 1, 15, 12, 0, 0), 13, 0, 0},
      {Unix(2024, 7, 1, 12, 0, 0), 14, 0, 1},
      {Unix(2024, 3, 31, 0, 59, 0), 1, 59, 0},
      {Unix(2024, 3, 31, 1, 0, 0), 3, 0, 1},
      {Unix(2024, 10, 27, 0, 59, 0), 2, 59, 1},
      {Unix(2024, 10, 27, 1, 0, 0), 2, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.llUtc);
    W32SetClock(W32_CLOCK_FIXED, c.llUtc);
    SYSTEMTIME st;
    GetLocalTime(&st);
    EXPECT_EQ(st.wHour, c.nHour);
    EXPECT_EQ(st.wMinute, c.nMinute);
    TIME_ZONE_INFORMATION tzi;
    EXPECT_EQ(GetTimeZoneInformation(&tzi), DWORD(c.nIsDst ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD));
    time_t t = time(nullptr);
    struct tm *ptm = localtime(&t);
    ASSERT_NE(ptm, nullptr);
    EXPECT_EQ(ptm->tm_hour, c.nHour);
    EXPECT_EQ(ptm->tm_isdst, c.nIsDst);
    struct tm copy = *ptm;
    copy.tm_isdst = -1;
    if (!(c.nHour == 2 && c.nIsDst == 1)) {  // 02:59 on 27 October is ambiguous
      EXPECT_EQ(mktime(&copy), t);
    }
  }
  TIME_ZONE_INFORMATION tzi;
  GetTimeZoneInformation(&tzi);
  EXPECT_EQ(tzi.Bias, -60);
  EXPECT_EQ(tzi.DaylightBias, -60);
  EXPECT_EQ(std::u16string(tzi.StandardName), u"W. Europe Standard Time");
  EXPECT_EQ(tzi.DaylightDate.wMonth, 3);
}

TEST_F(ClockTest, MktimeNormalisesFields) {
  struct tm tm = {};
  tm.tm_year = 124;
  tm.tm_mon = 0;
  tm.tm_mday = 32;  // 1 February
  tm.tm_hour = 25;  // 01:00 on 2 February
  tm.tm_isdst = -1;
  time_t t = mktime(&tm);
  EXPECT_EQ(t, time_t(Unix(2024, 2, 2, 0, 0, 0)));  // local 01:00 is 00:00 UTC in winter
  EXPECT_EQ(tm.tm_mon, 1);
  EXPECT_EQ(tm.tm_mday, 2);
  EXPECT_EQ(tm.tm_hour, 1);
  EXPECT_EQ(tm.tm_wday, 5);
  EXPECT_EQ(tm.tm_yday, 32);
  tm = {};
  tm.tm_year = 60;  // 1960: before the C runtime's range
  tm.tm_mday = 1;
  EXPECT_EQ(mktime(&tm), time_t(-1));
  time_t tNegative = -1;
  EXPECT_EQ(localtime(&tNegative), nullptr);
}

TEST_F(ClockTest, FileTimeConversions) {
  SYSTEMTIME st = {2004, 2, 0, 29, 23, 59, 58, 999};
  FILETIME ft;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  SYSTEMTIME back;
  ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
  EXPECT_EQ(back.wYear, 2004);
  EXPECT_EQ(back.wDay, 29);
  EXPECT_EQ(back.wDayOfWeek, 0);  // a Sunday
  EXPECT_EQ(back.wMilliseconds, 999);
  SYSTEMTIME bad = st;
  bad.wMonth = 13;
  EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  bad = st;
  bad.wDay = 30;
  EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft));

  // FileTimeToLocalFileTime takes the bias in force now, even for a time in another season.
  W32SetClock(W32_CLOCK_FIXED, Unix(2024, 7, 1, 12, 0, 0));
  SYSTEMTIME winter = {2024, 1, 0, 15, 12, 0, 0, 0};
  FILETIME ftWinter, ftLocal;
  ASSERT_TRUE(SystemTimeToFileTime(&winter, &ftWinter));
  ASSERT_TRUE(FileTimeToLocalFileTime(&ftWinter, &ftLocal));
  ASSERT_TRUE(FileTimeToSystemTime(&ftLocal, &back));
  EXPECT_EQ(back.wHour, 14);
  SYSTEMTIME local;
  ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &winter, &local));
  EXPECT_EQ(local.wHour, 13);
  FILETIME ftUtc;
  ASSERT_TRUE(LocalFileTimeToFileTime(&ftLocal, &ftUtc));
  EXPECT_EQ(ftUtc.dwLowDateTime, ftWinter.dwLowDateTime);
}

TEST_F(ClockTest, SouthernHemisphereZone) {
  // UTC+10 with daylight time from the first Sunday of October to the first Sunday of April.
  TIME_ZONE_INFORMATION tzi = {};
  tzi.Bias = -600;
  tzi.DaylightBias = -60;
  tzi.StandardDate = SYSTEMTIME{0, 4, 0, 1, 3, 0, 0, 0};
  tzi.DaylightDate = SYSTEMTIME{0, 10, 0, 1, 2, 0, 0, 0};
  SYSTEMTIME january = {2024, 1, 0, 15, 0, 0, 0, 0}, july = {2024, 7, 0, 15, 0, 0, 0, 0}, local;
  ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(&tzi, &january, &local));
  EXPECT_EQ(local.wHour, 11);
  ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(&tzi, &july, &local));
  EXPECT_EQ(local.wHour, 10);
  SYSTEMTIME utc;
  ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(&tzi, &local, &utc));
  EXPECT_EQ(utc.wHour, 0);
  EXPECT_EQ(utc.wDay, 15);
}

}  // namespace
