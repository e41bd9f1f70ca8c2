// The road through the update service qtxUpdSv: it checks the program's signature and starts
// it with its own rights in the caller's session.  One request and one reply of the service's
// pipe protocol per run.
#include <windows.h>

#include <string.h>

#include "foundation/textutil.h"
#include "instlink.h"
#include "launcher.h"

namespace {

const char kPipeName[] = "\\\\.\\pipe\\qtxUpdSv";
// How long a busy service may keep every pipe instance before the request is given up.
const DWORD kInstanceWait = 60000;
const DWORD kReplyBufferSize = 260;
const DWORD kReplySize = 19;
// The service reads one message of at most this size.
const DWORD kServiceRequestLimit = 32768;

typedef BOOL(WINAPI *PFN_PROCESSIDTOSESSIONID)(DWORD, DWORD *);

// The terminal session of this process; 0 where the system has no sessions.
DWORD CallerSession() {
  HMODULE hKernel32 = GetModuleHandleA("Kernel32.dll");
  auto pfn = hKernel32 ? reinterpret_cast<PFN_PROCESSIDTOSESSIONID>(
                             reinterpret_cast<void *>(GetProcAddress(hKernel32, "ProcessIdToSessionId")))
                       : nullptr;
  DWORD dwSession = 0;
  if (!pfn || !pfn(GetCurrentProcessId(), &dwSession)) dwSession = 0;
  return dwSession;
}

bool IsUpperHex(BYTE c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Eight upper-case hexadecimal digits followed by a NUL.
bool ReadReplyNumber(const BYTE *p, unsigned *pnValue) {
  for (int i = 0; i < 8; ++i)
    if (!IsUpperHex(p[i])) return false;
  if (p[8] != 0) return false;
  *pnValue = LeadingHexNumber((const char *)p);
  return true;
}

// Opens the service's pipe for one transaction: the server may learn who asks but may not act
// as the caller (identification only), and messages keep their boundaries.  Like
// CallNamedPipe, a busy pipe is waited for once.  INVALID_HANDLE_VALUE with the last error.
HANDLE OpenServicePipe() {
  const DWORD dwFlags = SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION;
  // Reading, writing messages and setting the read mode: GENERIC_WRITE would also ask to create
  // instances of the pipe, which the service grants no client.
  const DWORD dwAccess = GENERIC_READ | FILE_WRITE_DATA | FILE_WRITE_ATTRIBUTES;
  HANDLE h = CreateFileA(kPipeName, dwAccess, 0, nullptr, OPEN_EXISTING, dwFlags, nullptr);
  if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PIPE_BUSY) {
    if (!WaitNamedPipeA(kPipeName, kInstanceWait)) return INVALID_HANDLE_VALUE;
    h = CreateFileA(kPipeName, dwAccess, 0, nullptr, OPEN_EXISTING, dwFlags, nullptr);
  }
  if (h == INVALID_HANDLE_VALUE) return h;
  DWORD dwMode = PIPE_READMODE_MESSAGE;
  if (!SetNamedPipeHandleState(h, &dwMode, nullptr, nullptr)) {
    DWORD dwError = GetLastError();
    CloseHandle(h);
    SetLastError(dwError);
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

}  // namespace

// Each text fits its own 260-byte buffer; the two need not fit one together (the quoted path
// is in the command line too, which left a database folder in the user's temporary folder a
// dozen characters), since the service reads far longer requests.
bool BuildPipeRequest(std::string *pstrRequest, const char *pszProgram, const char *pszCommandLine, DWORD dwSession) {
  size_t nProgram = strlen(pszProgram), nCommandLine = strlen(pszCommandLine);
  if (nProgram >= MAX_PATH || nCommandLine >= kCommandLineSize || nProgram + nCommandLine + 16 > kServiceRequestLimit)
    return false;
  char szSession[16];
  wsprintfA(szSession, "%u", dwSession);
  pstrRequest->assign(pszProgram, nProgram);
  pstrRequest->push_back('\0');
  pstrRequest->append(pszCommandLine, nCommandLine);
  pstrRequest->push_back('\0');
  pstrRequest->append(szSession);
  pstrRequest->push_back('\0');
  pstrRequest->push_back('\0');
  return true;
}

bool ParsePipeReply(const BYTE *pReply, DWORD nBytes, int *pnResult, unsigned *pnCode) {
  unsigned nResult, nCode;
  if (nBytes != kReplySize || !ReadReplyNumber(pReply, &nResult) || !ReadReplyNumber(pReply + 9, &nCode) ||
      pReply[18] != 0 || nResult > INSTLINK_NOT_STARTED)
    return false;
  *pnResult = (int)nResult;
  *pnCode = nCode;
  return true;
}

int RunThroughService(const char *pszProgram, const char *pszCommandLine, unsigned *pnStatus) {
  std::string strRequest;
  if (!BuildPipeRequest(&strRequest, pszProgram, pszCommandLine, CallerSession())) return INSTLINK_NOT_STARTED;
  HANDLE hPipe = OpenServicePipe();
  if (hPipe == INVALID_HANDLE_VALUE) {
    *pnStatus = GetLastError();
    return INSTLINK_NOT_STARTED;
  }
  BYTE reply[kReplyBufferSize];
  DWORD nRead = 0;
  BOOL bOk = TransactNamedPipe(hPipe, &strRequest[0], (DWORD)strRequest.size(), reply, sizeof reply, &nRead, nullptr);
  DWORD dwError = GetLastError();
  CloseHandle(hPipe);
  if (!bOk) {
    *pnStatus = dwError;
    return INSTLINK_NOT_STARTED;
  }
  int nResult;
  unsigned nCode;
  if (!ParsePipeReply(reply, nRead, &nResult, &nCode)) return INSTLINK_NO_SERVICE_ANSWER;
  *pnStatus = nCode;
  return nResult;
}
