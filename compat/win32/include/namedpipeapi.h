/* Named pipes between the processes of the machine.  Include windows.h (this header is included
   from there).

   A pipe is "\\.\pipe\<name>" (the name without regard to case).  Its instances may belong to
   several processes; the security descriptor of the first instance is the pipe's: a client's
   open is checked against it with the client's token (ERROR_ACCESS_DENIED), and so is the
   creation of a further instance (FILE_CREATE_PIPE_INSTANCE).  Message pipes keep message
   boundaries; a read into a short buffer gives ERROR_MORE_DATA and leaves the rest of the
   message for the next read.  Handles opened with FILE_FLAG_OVERLAPPED take an OVERLAPPED in
   ConnectNamedPipe, ReadFile, WriteFile and TransactNamedPipe: the call completes at once or
   returns ERROR_IO_PENDING and sets the structure's event when done (ioapiset.h). */
#ifndef _NAMEDPIPEAPI_
#define _NAMEDPIPEAPI_

#include <windows.h>

#define PIPE_ACCESS_INBOUND 0x00000001
#define PIPE_ACCESS_OUTBOUND 0x00000002
#define PIPE_ACCESS_DUPLEX 0x00000003
#define FILE_FLAG_FIRST_PIPE_INSTANCE 0x00080000

#define PIPE_WAIT 0x00000000
#define PIPE_NOWAIT 0x00000001
#define PIPE_READMODE_BYTE 0x00000000
#define PIPE_READMODE_MESSAGE 0x00000002
#define PIPE_TYPE_BYTE 0x00000000
#define PIPE_TYPE_MESSAGE 0x00000004
#define PIPE_UNLIMITED_INSTANCES 255

#define NMPWAIT_USE_DEFAULT_WAIT 0x00000000
#define NMPWAIT_NOWAIT 0x00000001
#define NMPWAIT_WAIT_FOREVER 0xFFFFFFFF

#define FILE_CREATE_PIPE_INSTANCE 0x0004

/* The impersonation level a client grants the server (CreateFileA's flags). */
#define SECURITY_ANONYMOUS 0x00000000
#define SECURITY_IDENTIFICATION 0x00010000
#define SECURITY_IMPERSONATION 0x00020000
#define SECURITY_DELEGATION 0x00030000
#define SECURITY_CONTEXT_TRACKING 0x00040000
#define SECURITY_EFFECTIVE_ONLY 0x00080000
#define SECURITY_SQOS_PRESENT 0x00100000

/* A new instance, connectable at once.  ERROR_ACCESS_DENIED with FILE_FLAG_FIRST_PIPE_INSTANCE
   when the pipe exists, or when the caller may not add instances; ERROR_PIPE_BUSY when the
   pipe has its most instances; ERROR_INVALID_NAME for a name outside "\\.\pipe\".  A NULL
   descriptor gives full control to SYSTEM, the Administrators and the creator, and read access
   to Everyone and anonymous logons. */
W32API_FN HANDLE WINAPI CreateNamedPipeA(LPCSTR lpName, DWORD dwOpenMode, DWORD dwPipeMode, DWORD nMaxInstances,
                                         DWORD nOutBufferSize, DWORD nInBufferSize, DWORD nDefaultTimeOut,
                                         LPSECURITY_ATTRIBUTES lpSecurityAttributes);
/* Waits for a client.  FALSE with ERROR_PIPE_CONNECTED when one connected before the call,
   ERROR_NO_DATA when it connected and left again. */
W32API_FN BOOL WINAPI ConnectNamedPipe(HANDLE hNamedPipe, LPOVERLAPPED lpOverlapped);
/* Ends the connection (unread data is lost); the instance waits for ConnectNamedPipe again. */
W32API_FN BOOL WINAPI DisconnectNamedPipe(HANDLE hNamedPipe);
/* Waits until an instance is free: ERROR_FILE_NOT_FOUND when none exists, ERROR_SEM_TIMEOUT. */
W32API_FN BOOL WINAPI WaitNamedPipeA(LPCSTR lpNamedPipeName, DWORD nTimeOut);
/* Opens the pipe for reading and writing (waiting up to nTimeOut for a free instance), writes
   one message, reads one reply in message mode and closes. */
W32API_FN BOOL WINAPI CallNamedPipeA(LPCSTR lpNamedPipeName, LPVOID lpInBuffer, DWORD nInBufferSize,
                                     LPVOID lpOutBuffer, DWORD nOutBufferSize, LPDWORD lpBytesRead, DWORD nTimeOut);
/* Writes one message and reads one; the handle must be in message read mode (ERROR_BAD_PIPE). */
W32API_FN BOOL WINAPI TransactNamedPipe(HANDLE hNamedPipe, LPVOID lpInBuffer, DWORD nInBufferSize,
                                        LPVOID lpOutBuffer, DWORD nOutBufferSize, LPDWORD lpBytesRead,
                                        LPOVERLAPPED lpOverlapped);
/* The read mode of a handle (a client's starts in byte read mode); needs FILE_WRITE_ATTRIBUTES
   access.  PIPE_NOWAIT is not offered: every handle waits. */
W32API_FN BOOL WINAPI SetNamedPipeHandleState(HANDLE hNamedPipe, LPDWORD lpMode, LPDWORD lpMaxCollectionCount,
                                              LPDWORD lpCollectDataTimeout);
W32API_FN BOOL WINAPI GetNamedPipeClientProcessId(HANDLE Pipe, PULONG ClientProcessId);
/* The calling thread acts as the client (with the impersonation level the client granted) until
   RevertToSelf; ERROR_CANNOT_IMPERSONATE before anything has been read from the client. */
W32API_FN BOOL WINAPI ImpersonateNamedPipeClient(HANDLE hNamedPipe);
#define CreateNamedPipe CreateNamedPipeA
#define WaitNamedPipe WaitNamedPipeA
#define CallNamedPipe CallNamedPipeA

#endif
