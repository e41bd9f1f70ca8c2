/* Windows base services: processes and threads, modules, waits and synchronisation objects,
   system information, accounts and tokens.  Include windows.h (this header is included from
   there). */
#ifndef _WINBASE_
#define _WINBASE_

#include <windows.h>
#include "winnt.h"
#include "fileapi.h"
#include "ioapiset.h"
#include "namedpipeapi.h"

#if defined(__GNUC__)
/* Marks ExitProcess and ExitThread: the compiler may drop the code after a call, so a definition
   that returned would be undefined behaviour. */
#define W32_NORETURN __attribute__((noreturn))
#else
#define W32_NORETURN
#endif

/* ---- Local and global memory ----
   One heap: a block's handle is its address, also for moveable blocks (Lock gives the same
   address back).  Free returns NULL, or the handle with ERROR_INVALID_HANDLE when it is not a
   block of this heap (an address inside a block, a block freed already). */
typedef HANDLE HLOCAL;
#define LMEM_FIXED 0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_NOCOMPACT 0x0010
#define LMEM_NODISCARD 0x0020
#define LMEM_ZEROINIT 0x0040
#define LMEM_MODIFY 0x0080
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)
#define NONZEROLHND LMEM_MOVEABLE
#define NONZEROLPTR LMEM_FIXED
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_NOCOMPACT 0x0010
#define GMEM_NODISCARD 0x0020
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GMEM_DISCARDABLE 0x0100
#define GMEM_NOT_BANKED 0x1000
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE 0x2000
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
W32API_FN HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes);
W32API_FN HLOCAL WINAPI LocalFree(HLOCAL hMem);
W32API_FN HLOCAL WINAPI LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags);
W32API_FN LPVOID WINAPI LocalLock(HLOCAL hMem);
W32API_FN BOOL WINAPI LocalUnlock(HLOCAL hMem);
W32API_FN SIZE_T WINAPI LocalSize(HLOCAL hMem);
W32API_FN HLOCAL WINAPI LocalHandle(LPCVOID pMem);
W32API_FN HANDLE WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
W32API_FN HANDLE WINAPI GlobalFree(HANDLE hMem);
W32API_FN HANDLE WINAPI GlobalReAlloc(HANDLE hMem, SIZE_T dwBytes, UINT uFlags);
W32API_FN LPVOID WINAPI GlobalLock(HANDLE hMem);
/* TRUE while the block stays locked; FALSE with NO_ERROR when the last lock goes. */
W32API_FN BOOL WINAPI GlobalUnlock(HANDLE hMem);
W32API_FN SIZE_T WINAPI GlobalSize(HANDLE hMem);
W32API_FN HANDLE WINAPI GlobalHandle(LPCVOID pMem);

/* a * b / c in 64 bits, rounded; -1 when c is 0 or the result does not fit. */
W32API_FN int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator);

/* ---- Text, environment, time and system messages ---- */
#include "processenv.h"
#include "sysinfoapi.h"
#include "timezoneapi.h"
#include "synchapi.h"
#include "profileapi.h"
#include "memoryapi.h"
#include "processthreadsapi.h"
#include "libloaderapi.h"

/* Byte strings (lstrcmpA and lstrcmpiA compare as CompareStringA does; -1, 0 or 1). */
W32API_FN int WINAPI lstrlenA(LPCSTR lpString);
/* Neither this nor lstrcatA knows the size of the destination; the caller makes room for the whole
   text and its terminator. */
W32API_FN LPSTR WINAPI lstrcpyA(LPSTR lpString1, LPCSTR lpString2);
/* Copies at most iMaxLength - 1 bytes and always terminates. */
W32API_FN LPSTR WINAPI lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength);
W32API_FN LPSTR WINAPI lstrcatA(LPSTR lpString1, LPCSTR lpString2);
/* The order is that of the locale, not of the byte values: "a" comes before "B" here, while strcmp
   puts "B" (0x42) before "a" (0x61). Data sorted with one must not be searched with the other. */
W32API_FN int WINAPI lstrcmpA(LPCSTR lpString1, LPCSTR lpString2);
W32API_FN int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2);
/* The plain names are macros for the byte-string functions, so they also rewrite a member or
   method of the same name in code that includes this header. */
#define lstrlen lstrlenA
#define lstrcpy lstrcpyA
#define lstrcpyn lstrcpynA
#define lstrcat lstrcatA
#define lstrcmp lstrcmpA
#define lstrcmpi lstrcmpiA

/* Conversions with the current time zone's bias. */
W32API_FN BOOL WINAPI FileTimeToLocalFileTime(const FILETIME *lpFileTime, LPFILETIME lpLocalFileTime);
W32API_FN BOOL WINAPI LocalFileTimeToFileTime(const FILETIME *lpLocalFileTime, LPFILETIME lpFileTime);

/* System messages.  The texts are English and end in "\r\n"; language 0, LANG_USER_DEFAULT,
   LANG_SYSTEM_DEFAULT and English (United States) give them, other languages fail with
   ERROR_MUI_FILE_NOT_FOUND and an unknown number with ERROR_MR_MID_NOT_FOUND. */
#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
/* Leaves sequences such as %1 in the text. Needed for a message whose inserts are unknown, since
   they would otherwise be fetched from Arguments. */
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
/* Arguments is then an array of pointer-sized values cast to va_list *, not a real va_list. */
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
/* The low byte of dwFlags is the greatest line width: 0 keeps the line breaks of the message text,
   255 ignores its ordinary ones. */
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FF
/* With FORMAT_MESSAGE_ALLOCATE_BUFFER, lpBuffer is the address of an LPSTR cast to LPSTR, nSize is
   the least size to allocate, and the caller frees the text with LocalFree. Returns the length
   without the terminator, 0 on failure. */
W32API_FN DWORD WINAPI FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                                      LPSTR lpBuffer, DWORD nSize, va_list *Arguments);
#define FormatMessage FormatMessageA

/* ---- Handles and waits ---- */
#define INFINITE 0xFFFFFFFF
#define WAIT_OBJECT_0 ((STATUS_WAIT_0) + 0)
/* The thread that owned the mutex ended without releasing it. The waiter owns it now and must
   still release it, but the data it guards may be half changed. */
#define WAIT_ABANDONED ((STATUS_ABANDONED_WAIT_0) + 0)
#define WAIT_ABANDONED_0 ((STATUS_ABANDONED_WAIT_0) + 0)
#define WAIT_TIMEOUT 258
#define WAIT_FAILED ((DWORD)0xFFFFFFFF)
/* This limit keeps the results of a wait apart: WAIT_OBJECT_0 plus an index covers 0 to 63,
   WAIT_ABANDONED_0 plus an index 128 to 191, and WAIT_TIMEOUT is 258. */
#define MAXIMUM_WAIT_OBJECTS 64
/* The source handle is closed even when the duplication fails, so it must not be used or closed
   again afterwards. */
#define DUPLICATE_CLOSE_SOURCE 0x00000001
#define DUPLICATE_SAME_ACCESS 0x00000002
#define HANDLE_FLAG_INHERIT 0x00000001

W32API_FN BOOL WINAPI CloseHandle(HANDLE hObject);
/* Also turns the pseudo-handle of GetCurrentThread into a real handle that another thread can use.
   The new handle belongs to the target process, and its value means nothing in the source process. */
W32API_FN BOOL WINAPI DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle,
                                      HANDLE hTargetProcessHandle, LPHANDLE lpTargetHandle,
                                      DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwOptions);
/* A successful wait changes the object: it takes ownership of a mutex and resets an auto-reset
   event. A time-out of 0 tests without blocking, but has the same effect when it succeeds. */
W32API_FN DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
/* With bWaitAll FALSE the result gives the lowest signalled index, and only that object is
   changed. With TRUE no object is taken until all of them can be. */
W32API_FN DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE *lpHandles, BOOL bWaitAll,
                                              DWORD dwMilliseconds);

/* ---- Mutexes and events ---- */
W32API_FN HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName);
W32API_FN HANDLE WINAPI OpenMutexA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
/* Only the owning thread can release, once for each successful wait and once more for a creation
   with bInitialOwner. */
W32API_FN BOOL WINAPI ReleaseMutex(HANDLE hMutex);
/* A manual-reset event stays signalled and lets every waiter through until ResetEvent; an
   auto-reset one releases a single waiter and clears itself. The two adjacent BOOLs are easily
   swapped. */
W32API_FN HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                                     LPCSTR lpName);
W32API_FN HANDLE WINAPI OpenEventA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
W32API_FN BOOL WINAPI SetEvent(HANDLE hEvent);
W32API_FN BOOL WINAPI ResetEvent(HANDLE hEvent);
/* Releases only threads that are waiting at that moment; one that starts to wait just after misses
   the pulse. */
W32API_FN BOOL WINAPI PulseEvent(HANDLE hEvent);
#define MUTEX_ALL_ACCESS MUTANT_ALL_ACCESS
#define CreateMutex CreateMutexA
#define OpenMutex OpenMutexA
#define CreateEvent CreateEventA
#define OpenEvent OpenEventA

/* ---- Processes and threads ---- */
#define STILL_ACTIVE STATUS_PENDING

#define DEBUG_PROCESS 0x00000001
#define DEBUG_ONLY_THIS_PROCESS 0x00000002
/* The first thread does not run until ResumeThread is called on its handle. */
#define CREATE_SUSPENDED 0x00000004
#define DETACHED_PROCESS 0x00000008
#define CREATE_NEW_CONSOLE 0x00000010
#define NORMAL_PRIORITY_CLASS 0x00000020
#define IDLE_PRIORITY_CLASS 0x00000040
#define HIGH_PRIORITY_CLASS 0x00000080
#define REALTIME_PRIORITY_CLASS 0x00000100
#define CREATE_NEW_PROCESS_GROUP 0x00000200
#define CREATE_UNICODE_ENVIRONMENT 0x00000400
#define CREATE_DEFAULT_ERROR_MODE 0x04000000
#define CREATE_NO_WINDOW 0x08000000

/* Each of these flags makes the matching STARTUPINFOA members count; without its flag a member is
   ignored, whatever it holds. */
#define STARTF_USESHOWWINDOW 0x00000001
#define STARTF_USESIZE 0x00000002
#define STARTF_USEPOSITION 0x00000004
/* All three standard handles are then taken from the structure, so each needs a value. They must
   be inheritable, and CreateProcessA needs bInheritHandles TRUE. */
#define STARTF_USESTDHANDLES 0x00000100

typedef struct _STARTUPINFOA {
  /* The caller sets this to the size of the structure and clears the rest before CreateProcessA. */
  DWORD cb;
  LPSTR lpReserved;
  LPSTR lpDesktop;
  LPSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
} STARTUPINFOA, *LPSTARTUPINFOA;
typedef STARTUPINFOA STARTUPINFO;
typedef LPSTARTUPINFOA LPSTARTUPINFO;

typedef struct _STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
} STARTUPINFOW, *LPSTARTUPINFOW;

/* The caller owns both handles and closes each with CloseHandle; closing them does not end the
   process. The ids can be reused once the process is gone and its handles are closed. */
typedef struct _PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
} PROCESS_INFORMATION, *PPROCESS_INFORMATION, *LPPROCESS_INFORMATION;

typedef DWORD(WINAPI *PTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);
typedef PTHREAD_START_ROUTINE LPTHREAD_START_ROUTINE;

W32API_FN BOOL WINAPI CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine,
                                     LPSECURITY_ATTRIBUTES lpProcessAttributes,
                                     LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles,
                                     DWORD dwCreationFlags, LPVOID lpEnvironment, LPCSTR lpCurrentDirectory,
                                     LPSTARTUPINFOA lpStartupInfo, LPPROCESS_INFORMATION lpProcessInformation);
/* A process with the account, groups and session of a primary token (TOKEN_QUERY,
   TOKEN_DUPLICATE and TOKEN_ASSIGN_PRIMARY access).  The caller needs SeIncreaseQuotaPrivilege
   enabled, and SeAssignPrimaryTokenPrivilege too for a token of another account; a session
   nobody is logged on to gives ERROR_PIPE_NOT_CONNECTED.  The texts of the wide form are
   converted to the ANSI code page. */
W32API_FN BOOL WINAPI CreateProcessAsUserA(HANDLE hToken, LPCSTR lpApplicationName, LPSTR lpCommandLine,
                                           LPSECURITY_ATTRIBUTES lpProcessAttributes,
                                           LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles,
                                           DWORD dwCreationFlags, LPVOID lpEnvironment, LPCSTR lpCurrentDirectory,
                                           LPSTARTUPINFOA lpStartupInfo, LPPROCESS_INFORMATION lpProcessInformation);
W32API_FN BOOL WINAPI CreateProcessAsUserW(HANDLE hToken, LPCWSTR lpApplicationName, LPWSTR lpCommandLine,
                                           LPSECURITY_ATTRIBUTES lpProcessAttributes,
                                           LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles,
                                           DWORD dwCreationFlags, LPVOID lpEnvironment, LPCWSTR lpCurrentDirectory,
                                           LPSTARTUPINFOW lpStartupInfo, LPPROCESS_INFORMATION lpProcessInformation);
W32API_FN W32_NORETURN void WINAPI ExitProcess(UINT uExitCode);
W32API_FN BOOL WINAPI TerminateProcess(HANDLE hProcess, UINT uExitCode);
W32API_FN BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
W32API_FN HANDLE WINAPI GetCurrentProcess(void);
W32API_FN DWORD WINAPI GetCurrentProcessId(void);
W32API_FN BOOL WINAPI ProcessIdToSessionId(DWORD dwProcessId, DWORD *pSessionId);
/* Accepted and ignored: the host manages the memory. */
W32API_FN BOOL WINAPI SetProcessWorkingSetSize(HANDLE hProcess, SIZE_T dwMinimumWorkingSetSize,
                                               SIZE_T dwMaximumWorkingSetSize);
W32API_FN LPSTR WINAPI GetCommandLineA(void);
W32API_FN void WINAPI GetStartupInfoA(LPSTARTUPINFOA lpStartupInfo);
W32API_FN HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                                     LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                                     DWORD dwCreationFlags, LPDWORD lpThreadId);
W32API_FN W32_NORETURN void WINAPI ExitThread(DWORD dwExitCode);
W32API_FN BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
W32API_FN HANDLE WINAPI GetCurrentThread(void);
W32API_FN DWORD WINAPI GetCurrentThreadId(void);
W32API_FN DWORD WINAPI ResumeThread(HANDLE hThread);
/* The entry point of a program: the command line after the program's name, byte for byte. */
W32_EXTERN_C int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd);
#define CreateProcess CreateProcessA
#define CreateProcessAsUser CreateProcessAsUserA
#define GetCommandLine GetCommandLineA
#define GetStartupInfo GetStartupInfoA

/* ---- Modules ---- */
#define DONT_RESOLVE_DLL_REFERENCES 0x00000001
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008
#define LOAD_IGNORE_CODE_AUTHZ_LEVEL 0x00000010

/* A function found by GetProcAddress, cast to its real type by the caller (a function type that
   converts to any other without a warning). */
typedef void(WINAPI *FARPROC)(void);

/* Loads are counted: each success is paired with one FreeLibrary. GetModuleHandleA adds no count,
   so its result must not be freed. */
W32API_FN HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName);
W32API_FN HMODULE WINAPI LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
W32API_FN HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);
/* lpProcName is a name, or an ordinal in the low word with the rest zero. Test the result for NULL
   before casting and calling it: exports differ between Windows versions, and W32SetModuleExport
   can take one away. */
W32API_FN FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
W32API_FN BOOL WINAPI FreeLibrary(HMODULE hLibModule);
/* A result equal to nSize means the path was cut. With hModule NULL it is the path of the
   executable. */
W32API_FN DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);
#define LoadLibrary LoadLibraryA
#define LoadLibraryEx LoadLibraryExA
#define GetModuleHandle GetModuleHandleA
#define GetModuleFileName GetModuleFileNameA

/* ---- Resources ----
   Resources of an image (hModule NULL: the executable).  Types and names are integer ids
   (MAKEINTRESOURCE, "#123") or strings, compared without regard to case.  FindResourceExA takes
   the exact language, else the primary language with SUBLANG_NEUTRAL; language 0
   (LANG_NEUTRAL, SUBLANG_NEUTRAL) and FindResourceA search the thread's UI languages. */
typedef struct HRSRC__ *HRSRC;
typedef HANDLE HGLOBAL;

/* The name comes before the type here, but FindResourceExA takes the type first. Both are LPCSTR,
   so a swap compiles and simply finds nothing. */
W32API_FN HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType);
W32API_FN HRSRC WINAPI FindResourceExA(HMODULE hModule, LPCSTR lpType, LPCSTR lpName, WORD wLanguage);
/* The resource's data; LockResource gives its address (the data stays valid while the image is
   loaded), FreeResource has nothing to do and returns FALSE. */
W32API_FN HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo);
W32API_FN LPVOID WINAPI LockResource(HGLOBAL hResData);
/* Takes the HRSRC from the find call, not the HGLOBAL from LoadResource. */
W32API_FN DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo);
W32API_FN BOOL WINAPI FreeResource(HGLOBAL hResData);
#define FindResource FindResourceA
#define FindResourceEx FindResourceExA

/* ---- System information ---- */
#define MAX_COMPUTERNAME_LENGTH 15
#define UNLEN 256

typedef struct _SYSTEM_INFO {
  /* The two views share storage: on a little-endian machine the architecture is the low word of
     dwOemId, so 9 (x64) with wReserved 0 reads as 9. */
  union {
    DWORD dwOemId;
    struct {
      WORD wProcessorArchitecture;
      WORD wReserved;
    };
  };
  DWORD dwPageSize;
  LPVOID lpMinimumApplicationAddress;
  LPVOID lpMaximumApplicationAddress;
  DWORD_PTR dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
} SYSTEM_INFO, *LPSYSTEM_INFO;

W32API_FN BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA lpVersionInformation);
W32API_FN DWORD WINAPI GetVersion(void);
W32API_FN BOOL WINAPI IsWow64Process(HANDLE hProcess, PBOOL Wow64Process);
W32API_FN void WINAPI GetSystemInfo(LPSYSTEM_INFO lpSystemInfo);
W32API_FN void WINAPI GetNativeSystemInfo(LPSYSTEM_INFO lpSystemInfo);
W32API_FN BOOL WINAPI GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize);
W32API_FN UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize);
W32API_FN UINT WINAPI GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize);
W32API_FN DWORD WINAPI GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer);
#define GetVersionEx GetVersionExA
#define GetComputerName GetComputerNameA
#define GetWindowsDirectory GetWindowsDirectoryA
#define GetSystemDirectory GetSystemDirectoryA
#define GetTempPath GetTempPathA

/* ---- Accounts, security identifiers and tokens ---- */
#define LOGON32_LOGON_INTERACTIVE 2
#define LOGON32_LOGON_NETWORK 3
#define LOGON32_LOGON_BATCH 4
#define LOGON32_LOGON_SERVICE 5
W32API_FN BOOL WINAPI GetUserNameA(LPSTR lpBuffer, LPDWORD pcbBuffer);
W32API_FN BOOL WINAPI OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle);
W32API_FN BOOL WINAPI OpenThreadToken(HANDLE ThreadHandle, DWORD DesiredAccess, BOOL OpenAsSelf, PHANDLE TokenHandle);
W32API_FN BOOL WINAPI GetTokenInformation(HANDLE TokenHandle, TOKEN_INFORMATION_CLASS TokenInformationClass,
                                          LPVOID TokenInformation, DWORD TokenInformationLength,
                                          PDWORD ReturnLength);
W32API_FN BOOL WINAPI SetTokenInformation(HANDLE TokenHandle, TOKEN_INFORMATION_CLASS TokenInformationClass,
                                          LPVOID TokenInformation, DWORD TokenInformationLength);
W32API_FN BOOL WINAPI DuplicateTokenEx(HANDLE hExistingToken, DWORD dwDesiredAccess,
                                       LPSECURITY_ATTRIBUTES lpTokenAttributes,
                                       SECURITY_IMPERSONATION_LEVEL ImpersonationLevel, TOKEN_TYPE TokenType,
                                       PHANDLE phNewToken);
W32API_FN BOOL WINAPI RevertToSelf(void);
W32API_FN BOOL WINAPI AdjustTokenPrivileges(HANDLE TokenHandle, BOOL DisableAllPrivileges,
                                            PTOKEN_PRIVILEGES NewState, DWORD BufferLength,
                                            PTOKEN_PRIVILEGES PreviousState, PDWORD ReturnLength);
W32API_FN BOOL WINAPI LookupPrivilegeValueA(LPCSTR lpSystemName, LPCSTR lpName, PLUID lpLuid);
W32API_FN BOOL WINAPI LookupPrivilegeNameA(LPCSTR lpSystemName, PLUID lpLuid, LPSTR lpName, LPDWORD cchName);
W32API_FN BOOL WINAPI LookupAccountSidA(LPCSTR lpSystemName, PSID Sid, LPSTR Name, LPDWORD cchName,
                                        LPSTR ReferencedDomainName, LPDWORD cchReferencedDomainName,
                                        PSID_NAME_USE peUse);
W32API_FN BOOL WINAPI LookupAccountNameA(LPCSTR lpSystemName, LPCSTR lpAccountName, PSID Sid, LPDWORD cbSid,
                                         LPSTR ReferencedDomainName, LPDWORD cchReferencedDomainName,
                                         PSID_NAME_USE peUse);
W32API_FN BOOL WINAPI CheckTokenMembership(HANDLE TokenHandle, PSID SidToCheck, PBOOL IsMember);
W32API_FN BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority,
                                               BYTE nSubAuthorityCount, DWORD nSubAuthority0,
                                               DWORD nSubAuthority1, DWORD nSubAuthority2, DWORD nSubAuthority3,
                                               DWORD nSubAuthority4, DWORD nSubAuthority5, DWORD nSubAuthority6,
                                               DWORD nSubAuthority7, PSID *pSid);
W32API_FN PVOID WINAPI FreeSid(PSID pSid);
W32API_FN BOOL WINAPI IsValidSid(PSID pSid);
W32API_FN DWORD WINAPI GetLengthSid(PSID pSid);
W32API_FN BOOL WINAPI EqualSid(PSID pSid1, PSID pSid2);
W32API_FN BOOL WINAPI CopySid(DWORD nDestinationSidLength, PSID pDestinationSid, PSID pSourceSid);
W32API_FN PDWORD WINAPI GetSidSubAuthority(PSID pSid, DWORD nSubAuthority);
W32API_FN PUCHAR WINAPI GetSidSubAuthorityCount(PSID pSid);
W32API_FN PSID_IDENTIFIER_AUTHORITY WINAPI GetSidIdentifierAuthority(PSID pSid);
#define GetUserName GetUserNameA
#define LookupPrivilegeValue LookupPrivilegeValueA
#define LookupPrivilegeName LookupPrivilegeNameA
#define LookupAccountSid LookupAccountSidA
#define LookupAccountName LookupAccountNameA

/* ---- Security descriptors, access lists and object security ----
   Files and folders of the machine's drives keep their security beside them (explicit entries;
   the inherited ones come from the folders above); a user who is no administrator is held to it. */
W32API_FN BOOL WINAPI InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD dwRevision);
W32API_FN BOOL WINAPI IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor);
W32API_FN DWORD WINAPI GetSecurityDescriptorLength(PSECURITY_DESCRIPTOR pSecurityDescriptor);
W32API_FN BOOL WINAPI GetSecurityDescriptorControl(PSECURITY_DESCRIPTOR pSecurityDescriptor,
                                                   PSECURITY_DESCRIPTOR_CONTROL pControl, LPDWORD lpdwRevision);
W32API_FN BOOL WINAPI SetSecurityDescriptorControl(PSECURITY_DESCRIPTOR pSecurityDescriptor,
                                                   SECURITY_DESCRIPTOR_CONTROL ControlBitsOfInterest,
                                                   SECURITY_DESCRIPTOR_CONTROL ControlBitsToSet);
W32API_FN BOOL WINAPI GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, LPBOOL lpbDaclPresent,
                                                PACL *pDacl, LPBOOL lpbDaclDefaulted);
W32API_FN BOOL WINAPI SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, BOOL bDaclPresent,
                                                PACL pDacl, BOOL bDaclDefaulted);
W32API_FN BOOL WINAPI GetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSID *pOwner,
                                                 LPBOOL lpbOwnerDefaulted);
W32API_FN BOOL WINAPI SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSID pOwner,
                                                 BOOL bOwnerDefaulted);
W32API_FN BOOL WINAPI GetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSID *pGroup,
                                                 LPBOOL lpbGroupDefaulted);
W32API_FN BOOL WINAPI SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSID pGroup,
                                                 BOOL bGroupDefaulted);
W32API_FN BOOL WINAPI MakeSelfRelativeSD(PSECURITY_DESCRIPTOR pAbsoluteSecurityDescriptor,
                                         PSECURITY_DESCRIPTOR pSelfRelativeSecurityDescriptor, LPDWORD lpdwBufferLength);
W32API_FN BOOL WINAPI InitializeAcl(PACL pAcl, DWORD nAclLength, DWORD dwAclRevision);
W32API_FN BOOL WINAPI IsValidAcl(PACL pAcl);
W32API_FN BOOL WINAPI GetAclInformation(PACL pAcl, LPVOID pAclInformation, DWORD nAclInformationLength,
                                        ACL_INFORMATION_CLASS dwAclInformationClass);
W32API_FN BOOL WINAPI AddAce(PACL pAcl, DWORD dwAceRevision, DWORD dwStartingAceIndex, LPVOID pAceList,
                             DWORD nAceListLength);
W32API_FN BOOL WINAPI DeleteAce(PACL pAcl, DWORD dwAceIndex);
W32API_FN BOOL WINAPI GetAce(PACL pAcl, DWORD dwAceIndex, LPVOID *pAce);
W32API_FN BOOL WINAPI AddAccessAllowedAce(PACL pAcl, DWORD dwAceRevision, DWORD AccessMask, PSID pSid);
W32API_FN BOOL WINAPI AddAccessAllowedAceEx(PACL pAcl, DWORD dwAceRevision, DWORD AceFlags, DWORD AccessMask,
                                            PSID pSid);
W32API_FN BOOL WINAPI AddAccessDeniedAce(PACL pAcl, DWORD dwAceRevision, DWORD AccessMask, PSID pSid);
W32API_FN BOOL WINAPI AddAccessDeniedAceEx(PACL pAcl, DWORD dwAceRevision, DWORD AceFlags, DWORD AccessMask,
                                           PSID pSid);
W32API_FN void WINAPI MapGenericMask(PDWORD AccessMask, PGENERIC_MAPPING GenericMapping);
/* The access a descriptor (with owner and group) grants an impersonation token (TOKEN_QUERY,
   any level); *AccessStatus tells whether all of DesiredAccess (generic rights mapped
   already: ERROR_GENERIC_NOT_MAPPED otherwise; MAXIMUM_ALLOWED: whatever is granted) is. */
W32API_FN BOOL WINAPI AccessCheck(PSECURITY_DESCRIPTOR pSecurityDescriptor, HANDLE ClientToken, DWORD DesiredAccess,
                                  PGENERIC_MAPPING GenericMapping, PPRIVILEGE_SET PrivilegeSet,
                                  LPDWORD PrivilegeSetLength, LPDWORD GrantedAccess, LPBOOL AccessStatus);
W32API_FN BOOL WINAPI SetFileSecurityA(LPCSTR lpFileName, SECURITY_INFORMATION SecurityInformation,
                                       PSECURITY_DESCRIPTOR pSecurityDescriptor);
W32API_FN BOOL WINAPI GetFileSecurityA(LPCSTR lpFileName, SECURITY_INFORMATION RequestedInformation,
                                       PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD nLength,
                                       LPDWORD lpnLengthNeeded);
#define SetFileSecurity SetFileSecurityA
#define GetFileSecurity GetFileSecurityA

/* ---- The process heap ---- */
#define HEAP_NO_SERIALIZE 0x00000001
#define HEAP_GENERATE_EXCEPTIONS 0x00000004
#define HEAP_ZERO_MEMORY 0x00000008
#define HEAP_REALLOC_IN_PLACE_ONLY 0x00000010
W32API_FN HANDLE WINAPI GetProcessHeap(void);
W32API_FN LPVOID WINAPI HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes);
W32API_FN LPVOID WINAPI HeapReAlloc(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem, SIZE_T dwBytes);
W32API_FN BOOL WINAPI HeapFree(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem);
W32API_FN SIZE_T WINAPI HeapSize(HANDLE hHeap, DWORD dwFlags, LPCVOID lpMem);

/* ---- Initialization files ----
   Read afresh on every call.  A file name without a folder is a file of the Windows folder.
   Lists (a NULL section lists the sections, a NULL key the keys of a section) are texts each
   ended by a NUL, with one more NUL at the end; a list cut to the buffer returns nSize - 2, a
   cut value nSize - 1.  A write changes only the lines it must; new lines end with CR LF; it
   creates the file but not its folder.  A NULL value deletes the key, a NULL key the section. */
W32API_FN DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                                LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);
/* The default is signed but the result is not: a default of -1 comes back as 0xFFFFFFFF and needs
   a cast before a test for less than zero. */
W32API_FN UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName);
W32API_FN DWORD WINAPI GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize,
                                                 LPCSTR lpFileName);
W32API_FN DWORD WINAPI GetPrivateProfileSectionNamesA(LPSTR lpszReturnBuffer, DWORD nSize, LPCSTR lpFileName);
W32API_FN BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                                 LPCSTR lpFileName);
/* Replaces the whole content of the section: keys that lpString does not list are lost. lpString
   is a run of "key=value" texts with one more NUL at the end. */
W32API_FN BOOL WINAPI WritePrivateProfileSectionA(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName);
/* The calls without a file name work on WIN.INI in the Windows folder. */
W32API_FN DWORD WINAPI GetProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                         LPSTR lpReturnedString, DWORD nSize);
W32API_FN UINT WINAPI GetProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault);
W32API_FN BOOL WINAPI WriteProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString);
#define GetPrivateProfileString GetPrivateProfileStringA
#define GetPrivateProfileInt GetPrivateProfileIntA
#define GetPrivateProfileSection GetPrivateProfileSectionA
#define GetPrivateProfileSectionNames GetPrivateProfileSectionNamesA
#define WritePrivateProfileString WritePrivateProfileStringA
#define WritePrivateProfileSection WritePrivateProfileSectionA
#define GetProfileString GetProfileStringA
#define GetProfileInt GetProfileIntA
#define WriteProfileString WriteProfileStringA

#endif
