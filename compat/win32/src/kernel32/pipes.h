// Named pipes between the processes of the machine (namedpipeapi.h).
//
// A pipe's instances are listed in a file of the machine, "<machine>/pipes/<key>": the pipe's
// parameters and security descriptor (those of its first instance) and one slot per instance
// with its state (listening, connected, disconnected).  Every change of the file happens under
// an open-file-description lock, and each instance holds a lock on a byte of its slot for as
// long as it exists, so an instance whose process died is gone.  An instance is a listening
// local socket (SOCK_SEQPACKET, which keeps message boundaries) in the host's abstract
// namespace; a client takes a listening slot under the lock, marks it connected and connects.
// Its first message tells the server who it is (account, session, logon, impersonation
// level), which the client's layer vouches for; every later message is one pipe message.
#ifndef W32_SRC_PIPES_H
#define W32_SRC_PIPES_H

#include <windows.h>

#include <memory>

namespace w32 {

class Token;

// "\\.\pipe\..." (without regard to case).
bool IsPipePath(const char *pszPath);

// CreateFileA of a pipe: connects to a free instance.  Sets the last error.
HANDLE OpenPipeClient(const char *pszPath, DWORD dwDesiredAccess, DWORD dwFlagsAndAttributes, bool bInherit);

// The token of the client connected to a server end, as ImpersonateNamedPipeClient acts with it:
// ERROR_INVALID_HANDLE for no server end, ERROR_CANNOT_IMPERSONATE before a message was read.
DWORD PipeClientToken(HANDLE hPipe, std::shared_ptr<Token> *pToken);

}  // namespace w32

#endif
