/* The environment of the process.  Names are compared without regard to case.  Include
   windows.h (this header is included from there). */
#ifndef _PROCESSENV_
#define _PROCESSENV_

#include <windows.h>

typedef char *LPCH, *PCH;

/* The length without the terminator; when the buffer is too small, the size needed with it;
   0 with ERROR_ENVVAR_NOT_FOUND for a missing variable. */
W32API_FN DWORD WINAPI GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize);
/* A null value removes the variable. */
W32API_FN BOOL WINAPI SetEnvironmentVariableA(LPCSTR lpName, LPCSTR lpValue);
/* Replaces each %NAME% of a defined variable; other %...% stay as they are.  Returns the size
   of the result with its terminator (also when it does not fit). */
W32API_FN DWORD WINAPI ExpandEnvironmentStringsA(LPCSTR lpSrc, LPSTR lpDst, DWORD nSize);
/* "NAME=value\0...\0\0", sorted by name; released with FreeEnvironmentStringsA. */
W32API_FN LPCH WINAPI GetEnvironmentStringsA(void);
W32API_FN LPCH WINAPI GetEnvironmentStrings(void);
W32API_FN BOOL WINAPI FreeEnvironmentStringsA(LPCH penv);
#define GetEnvironmentVariable GetEnvironmentVariableA
#define SetEnvironmentVariable SetEnvironmentVariableA
#define ExpandEnvironmentStrings ExpandEnvironmentStringsA
#define FreeEnvironmentStrings FreeEnvironmentStringsA

#endif
