// The update service: its callbacks, its pipe server and the handling of one request.
//
// The pipe "\\.\pipe\qtxUpdSv" admits the local system and the users logged on to this machine
// (network logons are refused by the first entry of its list); clients may read and write but
// not add instances of their own, and the service makes the first instance itself, so no other
// process can stand in for it.  Each connection carries one request: the service reads it
// (within a time limit), learns the client's session from the client's token, checks the
// request (admission.h), copies the program into its own folder, checks that copy's DSA
// signature (staging.h), starts it in the client's session (usersession.h), waits for it or for
// the stop, and answers with a PipeReply.
#ifndef QTXUPDSV_SERVICE_H
#define QTXUPDSV_SERVICE_H

#include <windows.h>

// The callbacks of the maker's service library (qtxcmns.h).
BOOL WINAPI OnServiceStart(void);
DWORD WINAPI OnServiceRun(void);
void WINAPI OnServiceStop(void);
void WINAPI OnServiceStop2(void);
void WINAPI OnServiceNoop(void);

// Carries out one request (cbRequest bytes, followed by zero bytes) of a client whose token and
// session are given.  Returns the PipeResult and writes the code.
DWORD ProcessPipeRequest(const char *pRequest, DWORD cbRequest, HANDLE hClientToken, DWORD dwClientSession,
                         DWORD *pdwCode);

// The thread that makes the pipe's instances and hands each connected one to a client thread,
// and the thread that serves one connection (its parameter is the instance).
DWORD WINAPI PipeServerThread(LPVOID pParameter);
DWORD WINAPI PipeClientThread(LPVOID pInstance);

#endif
