/* Ending threads and starting programs the old way.  Include windows.h (this header is
   included from there, through winbase.h). */
#ifndef _PROCESSTHREADSAPI_H_
#define _PROCESSTHREADSAPI_H_

#include <windows.h>

/* Stops a thread of this process where it is: it runs no further code, its handle is signalled
   with the exit code, and what it held (critical sections, locks) stays held, as on Windows. */
W32API_FN BOOL WINAPI TerminateThread(HANDLE hThread, DWORD dwExitCode);

/* Starts the program of a command line (CreateProcessA's rules) shown as uCmdShow; returns a
   value above 31, else the error (0 out of resources, 2, 3, 11 not a program).  It does not
   wait for the program to become idle. */
W32API_FN UINT WINAPI WinExec(LPCSTR lpCmdLine, UINT uCmdShow);

#endif
