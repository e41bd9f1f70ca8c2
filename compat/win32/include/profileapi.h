/* The high-resolution counter of the simulated machine's clock.  Include windows.h (this header
   is included from there). */
#ifndef _PROFILEAPI_H_
#define _PROFILEAPI_H_

#include <windows.h>

W32API_FN BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER *lpPerformanceCount);
W32API_FN BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER *lpFrequency);

#endif
