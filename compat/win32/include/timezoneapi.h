/* Time zones and conversions between FILETIME and SYSTEMTIME.  Include windows.h (this header is
   included from there). */
#ifndef _TIMEZONEAPI_H_
#define _TIMEZONEAPI_H_

#include <windows.h>

/* The failure value; the other three are successes, so a test for zero does not detect an error. */
#define TIME_ZONE_ID_INVALID ((DWORD)0xFFFFFFFF)
#define TIME_ZONE_ID_UNKNOWN 0
#define TIME_ZONE_ID_STANDARD 1
#define TIME_ZONE_ID_DAYLIGHT 2

/* Biases are minutes, and UTC = local + Bias + the bias of the period in force: with Bias -60 and
   DaylightBias -60, 12:00 in summer is 10:00 UTC. */
typedef struct _TIME_ZONE_INFORMATION {
  LONG Bias;
  WCHAR StandardName[32];
  /* With wYear 0, wDay counts weeks and 5 means the last: wMonth 10, wDayOfWeek 0, wDay 5 is
     October's last Sunday. */
  SYSTEMTIME StandardDate;
  LONG StandardBias;
  WCHAR DaylightName[32];
  SYSTEMTIME DaylightDate;
  LONG DaylightBias;
} TIME_ZONE_INFORMATION, *PTIME_ZONE_INFORMATION, *LPTIME_ZONE_INFORMATION;

W32API_FN DWORD WINAPI GetTimeZoneInformation(LPTIME_ZONE_INFORMATION lpTimeZoneInformation);
W32API_FN BOOL WINAPI FileTimeToSystemTime(const FILETIME *lpFileTime, LPSYSTEMTIME lpSystemTime);
W32API_FN BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME *lpSystemTime, LPFILETIME lpFileTime);
/* A null zone is the machine's. */
W32API_FN BOOL WINAPI SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION *lpTimeZoneInformation,
                                                      const SYSTEMTIME *lpUniversalTime, LPSYSTEMTIME lpLocalTime);
W32API_FN BOOL WINAPI TzSpecificLocalTimeToSystemTime(const TIME_ZONE_INFORMATION *lpTimeZoneInformation,
                                                      const SYSTEMTIME *lpLocalTime, LPSYSTEMTIME lpUniversalTime);

#endif
