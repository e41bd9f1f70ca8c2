// The simulated machine's clock and time zone, for the layer's own code.
//
// The clock is the host's real time, or a fixed or virtual clock that W32_CLOCK or a test hook
// chooses (see compat/win32/README.md).  Waits with a timeout in other areas should pause with
// ClockSleep so that a virtual clock advances instead of the test waiting.
#ifndef W32_SRC_CLOCK_H
#define W32_SRC_CLOCK_H

#include <windows.h>

namespace w32 {

// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
constexpr int64_t kUnixEpochFileTime = 116444736000000000LL;
constexpr int64_t kFileTimePerSecond = 10000000LL;

// Now, as a FILETIME count (100 ns since 1601, UTC).
int64_t ClockNow();
// Time since the machine started, in 100 ns; never goes back.
int64_t ClockUptime();
// Pauses on the machine's clock: a real clock waits, a virtual one advances without waiting, a
// fixed one returns at once.  INFINITE waits for ever.
void ClockSleep(DWORD dwMilliseconds);
bool ClockIsReal();

// The machine's local time of a UTC FILETIME count, and whether daylight time applies.
int64_t UtcToLocal(int64_t llUtc, bool *pbDaylight = nullptr);
// The UTC count of a local time; nIsDst > 0 takes it as daylight time, 0 as standard time,
// < 0 decides by the time zone's rules (standard time where a local time is ambiguous).
int64_t LocalToUtc(int64_t llLocal, int nIsDst = -1, bool *pbDaylight = nullptr);

// Calendar conversions of FILETIME counts (no validation of the fields).
void FileTimeToFields(int64_t ll, SYSTEMTIME *pst);
int64_t FieldsToFileTime(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond, int nMs);
int DaysInMonth(int nYear, int nMonth);
// 0 Sunday .. 6 Saturday.
int DayOfWeek(int nYear, int nMonth, int nDay);

}  // namespace w32

#endif
