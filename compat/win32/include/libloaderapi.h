/* Module entry points.  Include windows.h (this header is included from there, through
   winbase.h). */
#ifndef _LIBLOADERAPI_H_
#define _LIBLOADERAPI_H_

#include <windows.h>

/* The layer calls a library's DllMain for the process only (attach when it is loaded, detach
   when it is freed and at ExitProcess, after the process's other threads were stopped), so
   this has nothing to turn off. */
W32API_FN BOOL WINAPI DisableThreadLibraryCalls(HMODULE hLibModule);

#endif
