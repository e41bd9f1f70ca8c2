/* Named pipes, the client's side: waiting for a free instance, the read mode of an open pipe
   and one transaction (write a message, read the answer).  The quality of service of a client's
   open (CreateFileA's SECURITY_* flags) is declared here too.  windows.h includes this header
   (through winbase.h). */
#ifndef _NAMEDPIPEAPI_
#define _NAMEDPIPEAPI_

#include "windows.h"

/* Pipe modes. */
#define PIPE_READMODE_BYTE 0x00000000
#define PIPE_READMODE_MESSAGE 0x00000002
#define PIPE_WAIT 0x00000000
#define PIPE_NOWAIT 0x00000001

/* WaitNamedPipeA's time-outs. */
#define NMPWAIT_USE_DEFAULT_WAIT 0x00000000
#define NMPWAIT_WAIT_FOREVER 0xFFFFFFFF

/* The impersonation a client allows the server of a pipe it opens (CreateFileA's flags). */
#define SECURITY_ANONYMOUS 0x00000000
#define SECURITY_IDENTIFICATION 0x00010000
#define SECURITY_IMPERSONATION 0x00020000
#define SECURITY_DELEGATION 0x00030000
#define SECURITY_CONTEXT_TRACKING 0x00040000
#define SECURITY_EFFECTIVE_ONLY 0x00080000
#define SECURITY_SQOS_PRESENT 0x00100000

W32API_FN BOOL WINAPI WaitNamedPipeA(LPCSTR lpNamedPipeName, DWORD nTimeOut);
W32API_FN BOOL WINAPI SetNamedPipeHandleState(HANDLE hNamedPipe, LPDWORD lpMode, LPDWORD lpMaxCollectionCount,
                                              LPDWORD lpCollectDataTimeout);
W32API_FN BOOL WINAPI TransactNamedPipe(HANDLE hNamedPipe, LPVOID lpInBuffer, DWORD nInBufferSize,
                                        LPVOID lpOutBuffer, DWORD nOutBufferSize, LPDWORD lpBytesRead,
                                        LPOVERLAPPED lpOverlapped);

#endif
