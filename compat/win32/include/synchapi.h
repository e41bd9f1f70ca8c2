/* Pauses of a thread, on the simulated machine's clock.  Include windows.h (this header is
   included from there). */
#ifndef _SYNCHAPI_H_
#define _SYNCHAPI_H_

#include <windows.h>

W32API_FN void WINAPI Sleep(DWORD dwMilliseconds);
/* Returns 0 (no asynchronous calls are ever queued). */
W32API_FN DWORD WINAPI SleepEx(DWORD dwMilliseconds, BOOL bAlertable);

#endif
