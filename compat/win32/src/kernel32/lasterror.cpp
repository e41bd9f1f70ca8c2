// Thread-local last error.
#include <windows.h>

// Gives each thread its own error code, zero until first set.
static thread_local DWORD t_dwLastError = 0;

W32API_FN DWORD WINAPI GetLastError(void) { return t_dwLastError; }
W32API_FN void WINAPI SetLastError(DWORD dwErrCode) { t_dwLastError = dwErrCode; }
