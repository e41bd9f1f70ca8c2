/* The system time and the tick count of the simulated machine's clock.  Include windows.h (this
   header is included from there). */
#ifndef _SYSINFOAPI_H_
#define _SYSINFOAPI_H_

#include <windows.h>

W32API_FN void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime);
W32API_FN void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime);
W32API_FN void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime);
/* Milliseconds since the machine started; wraps after 49.7 days. */
W32API_FN DWORD WINAPI GetTickCount(void);

#endif
