/* Win32 API subset of the compatibility layer: types with Windows' sizes, constants and the
   kernel functions the system calls.  Types follow 32-bit Windows: DWORD, LONG, UINT, BOOL are
   32 bits; WCHAR is 16 bits; pointer-sized types follow the host's pointer size. */
#ifndef _WINDOWS_
#define _WINDOWS_

#include <stdarg.h>
#include "w32_base.h"
#include "winerror.h"

typedef uint8_t BYTE, *PBYTE, *LPBYTE;
typedef uint16_t WORD, *PWORD, *LPWORD;
typedef uint32_t DWORD, *PDWORD, *LPDWORD;
typedef int32_t LONG, *PLONG, *LPLONG;
typedef uint32_t ULONG, *PULONG;
typedef uint32_t UINT, *PUINT;
typedef int32_t INT, *PINT, *LPINT;
typedef int32_t BOOL, *PBOOL, *LPBOOL;
typedef uint8_t BOOLEAN;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef char CHAR, *PCHAR, *LPSTR, *PSTR;
typedef const char *LPCSTR, *PCSTR;
typedef unsigned char UCHAR, *PUCHAR;
typedef char16_t WCHAR, *PWCHAR, *LPWSTR, *PWSTR;
typedef const char16_t *LPCWSTR, *PCWSTR;
typedef void VOID, *PVOID, *LPVOID;
typedef const void *LPCVOID;
typedef int64_t LONGLONG, *PLONGLONG;
typedef uint64_t ULONGLONG, *PULONGLONG;
typedef uint64_t DWORD64;
typedef intptr_t INT_PTR, LONG_PTR, LPARAM, LRESULT;
typedef uintptr_t UINT_PTR, ULONG_PTR, DWORD_PTR, WPARAM;
typedef DWORD_PTR *PDWORD_PTR;
typedef size_t SIZE_T;
typedef void *HANDLE, **PHANDLE, **LPHANDLE;
typedef struct HINSTANCE__ *HINSTANCE;
typedef HINSTANCE HMODULE;
typedef struct HKEY__ *HKEY, **PHKEY;
typedef struct HWND__ *HWND;
typedef DWORD LCID;
typedef WORD LANGID;
typedef LONG HRESULT;

typedef union _LARGE_INTEGER {
  struct { DWORD LowPart; LONG HighPart; } u;
  LONGLONG QuadPart;
} LARGE_INTEGER, *PLARGE_INTEGER;

typedef union _ULARGE_INTEGER {
  struct { DWORD LowPart; DWORD HighPart; } u;
  ULONGLONG QuadPart;
} ULARGE_INTEGER, *PULARGE_INTEGER;

typedef struct _FILETIME { DWORD dwLowDateTime; DWORD dwHighDateTime; } FILETIME, *PFILETIME, *LPFILETIME;

typedef struct _SYSTEMTIME {
  WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
} SYSTEMTIME, *PSYSTEMTIME, *LPSYSTEMTIME;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
#define MAX_PATH 260
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)

#define LOBYTE(w) ((BYTE)((DWORD_PTR)(w) & 0xff))
#define HIBYTE(w) ((BYTE)(((DWORD_PTR)(w) >> 8) & 0xff))
#define LOWORD(l) ((WORD)((DWORD_PTR)(l) & 0xffff))
#define HIWORD(l) ((WORD)(((DWORD_PTR)(l) >> 16) & 0xffff))
#define MAKEWORD(a, b) ((WORD)(((BYTE)(a)) | ((WORD)((BYTE)(b))) << 8))
#define MAKELONG(a, b) ((LONG)(((WORD)(a)) | ((DWORD)((WORD)(b))) << 16))

/* Last error: kept per thread. */
W32API_FN DWORD WINAPI GetLastError(void);
W32API_FN void WINAPI SetLastError(DWORD dwErrCode);

/* Formatting with Windows' rules: 'l' is 32 bits, "%I64d" is 64 bits, no floating point; the
   output holds at most 1024 characters with the terminator. */
W32API_FN int __cdecl wsprintfA(LPSTR out, LPCSTR fmt, ...);
W32API_FN int WINAPI wvsprintfA(LPSTR out, LPCSTR fmt, va_list args);
#define wsprintf wsprintfA
#define wvsprintf wvsprintfA

typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

/* Files and folders: fileapi.h (included through winbase.h). */

#include "winnt.h"
#include "winbase.h"
#include "windef.h"
#include "wingdi.h"
#include "winuser.h"
#include "winreg.h"
#include "winnls.h"
#include "winver.h"
#ifndef WIN32_LEAN_AND_MEAN
#include "rpc.h"
#include "wincrypt.h"
#include "ole2.h"
#include "winsvc.h"
#endif

#endif
