// The update service's pipe and the two messages that cross it.
//
// A client (the setup-interface library) sends one PipeRequest and reads one PipeReply:
//   request: program path, NUL, command line, NUL, session id in decimal, NUL, NUL
//            (ANSI, at most 32768 bytes in all)
//   reply:   19 bytes: result "%08X", NUL, code "%08X", NUL, NUL
#ifndef QTXUPDSV_PROTOCOL_H
#define QTXUPDSV_PROTOCOL_H

#include <windows.h>

#include <string>

#define UPDSV_SERVICE_NAME "qtxUpdSv"
#define UPDSV_PIPE_NAME "\\\\.\\pipe\\qtxUpdSv"

const DWORD PIPE_REQUEST_MAX = 32768;
const DWORD PIPE_REPLY_SIZE = 19;

// The result of a request and what its code holds.
enum PipeResult {
  PIPE_RESULT_ENDED = 0,    // the program ran and ended; the code is its exit code
  PIPE_RESULT_STOPPED = 1,  // the service stopped first; the program runs on; code 0xFFFFFFFF
  PIPE_RESULT_FAILED = 2,   // nothing ran to its end; code 0 (no valid signature) or a Windows error
};

// The fields of a request.  The session id is the client's own claim; the service takes the
// session from the client's token instead.
struct PipeRequest {
  std::string strProgram;
  std::string strCommandLine;
  DWORD dwClaimedSession;
};

// Reads the three fields of a request; pBuffer holds cbRequest bytes followed by at least one
// zero byte, so a field without its NUL ends at the end of the message.  Missing fields are
// empty; an empty or unreadable session id is 0.
void ParsePipeRequest(const char *pBuffer, DWORD cbRequest, PipeRequest *pRequest);

// The 19 bytes of a reply.
void FormatPipeReply(DWORD dwResult, DWORD dwCode, char szReply[PIPE_REPLY_SIZE]);

#endif
