// The update service's callbacks, pipe server, client threads and request handling.
#include "service.h"

#include <signature.h>
#include <string.h>

#include <atomic>
#include <string>
#include <vector>

#include "admission.h"
#include "protocol.h"
#include "staging.h"
#include "usersession.h"

namespace {

// How long a client may take to send its request, and to read the reply and go.
const DWORD kRequestWaitMs = 10000;
const DWORD kReplyWaitMs = 10000;
// A pipe instance that cannot be made is tried again after this pause.
const DWORD kRetryMs = 1000;
// How long the end of the service waits for the client threads to answer.
const DWORD kClientsEndMs = 20000;
const DWORD kPipeTimeoutMs = 60000;

HANDLE g_hServiceStopEvent = nullptr;  // manual reset, set once by the stop callback
HANDLE g_hServerThread = nullptr;
std::atomic<DWORD> g_dwServiceError{0};  // why the pipe server ended, when not for a stop
std::atomic<LONG> g_nInstances{0};       // the service's pipe instances that exist

// The client threads: their number, and an event set while there is none.
HANDLE g_hClientsLock = nullptr;
HANDLE g_hClientsIdle = nullptr;
LONG g_nClients = 0;

bool StopRequested() { return WaitForSingleObject(g_hServiceStopEvent, 0) != WAIT_TIMEOUT; }

void ChangeClientCount(LONG nDelta) {
  WaitForSingleObject(g_hClientsLock, INFINITE);
  g_nClients += nDelta;
  if (g_nClients == 0) SetEvent(g_hClientsIdle);
  else ResetEvent(g_hClientsIdle);
  ReleaseMutex(g_hClientsLock);
}

// ---- The pipe ----

// The security of the pipe: network logons are denied everything, first; the local system may
// do everything; authenticated users may read, write messages and set their handle's mode, but
// not create instances (FILE_CREATE_PIPE_INSTANCE, which GENERIC_WRITE would include).
class PipeSecurity {
public:
  PipeSecurity() : m_pNetwork(nullptr), m_pSystem(nullptr), m_pUsers(nullptr) {}
  ~PipeSecurity() {
    if (m_pNetwork) FreeSid(m_pNetwork);
    if (m_pSystem) FreeSid(m_pSystem);
    if (m_pUsers) FreeSid(m_pUsers);
  }

  bool Build() {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    if (!AllocateAndInitializeSid(&nt, 1, SECURITY_NETWORK_RID, 0, 0, 0, 0, 0, 0, 0, &m_pNetwork) ||
        !AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &m_pSystem) ||
        !AllocateAndInitializeSid(&nt, 1, SECURITY_AUTHENTICATED_USER_RID, 0, 0, 0, 0, 0, 0, 0, &m_pUsers))
      return false;
    DWORD cbAcl = sizeof(ACL) + 3 * (sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD)) + GetLengthSid(m_pNetwork) +
                  GetLengthSid(m_pSystem) + GetLengthSid(m_pUsers);
    m_acl.assign(cbAcl, 0);
    PACL pAcl = reinterpret_cast<PACL>(m_acl.data());
    if (!InitializeAcl(pAcl, cbAcl, ACL_REVISION) ||
        !AddAccessDeniedAce(pAcl, ACL_REVISION, GENERIC_ALL, m_pNetwork) ||
        !AddAccessAllowedAce(pAcl, ACL_REVISION, FILE_ALL_ACCESS, m_pSystem) ||
        !AddAccessAllowedAce(pAcl, ACL_REVISION, FILE_GENERIC_READ | FILE_WRITE_DATA | FILE_WRITE_ATTRIBUTES, m_pUsers) ||
        !InitializeSecurityDescriptor(&m_sd, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&m_sd, TRUE, pAcl, FALSE))
      return false;
    m_sa.nLength = sizeof m_sa;
    m_sa.lpSecurityDescriptor = &m_sd;
    m_sa.bInheritHandle = FALSE;
    return true;
  }

  SECURITY_ATTRIBUTES *Attributes() { return &m_sa; }

private:
  PSID m_pNetwork, m_pSystem, m_pUsers;
  std::vector<BYTE> m_acl;
  SECURITY_DESCRIPTOR m_sd;
  SECURITY_ATTRIBUTES m_sa;
};

// A new instance; the first one of the service only as the pipe's first instance, so that a pipe
// of the name that another process made is never joined.
HANDLE CreateServiceInstance(PipeSecurity &security) {
  DWORD dwOpenMode = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED;
  if (g_nInstances.load() == 0) dwOpenMode |= FILE_FLAG_FIRST_PIPE_INSTANCE;
  HANDLE hPipe = CreateNamedPipeA(UPDSV_PIPE_NAME, dwOpenMode, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT,
                                  PIPE_UNLIMITED_INSTANCES, PIPE_REQUEST_MAX, PIPE_REQUEST_MAX, kPipeTimeoutMs,
                                  security.Attributes());
  if (hPipe != INVALID_HANDLE_VALUE) ++g_nInstances;
  return hPipe;
}

void CloseServiceInstance(HANDLE hPipe) {
  CloseHandle(hPipe);
  --g_nInstances;
}

// Waits for an overlapped operation that an instance call started (bDone: it completed at once,
// bStarted: it is pending), for at most dwLimit and only until the stop when bStopEnds.  Returns
// ERROR_SUCCESS, the operation's error, WAIT_TIMEOUT, or ERROR_OPERATION_ABORTED for the stop;
// a pending operation is cancelled and over before the function returns.
DWORD FinishOverlapped(HANDLE hPipe, OVERLAPPED *pOverlapped, BOOL bDone, DWORD dwLimit, bool bStopEnds,
                       DWORD *pnBytes) {
  DWORD nBytes = 0;
  if (!bDone && GetLastError() != ERROR_IO_PENDING) return GetLastError();
  if (!bDone) {
    HANDLE waits[2] = {pOverlapped->hEvent, g_hServiceStopEvent};
    DWORD dwWait = WaitForMultipleObjects(bStopEnds ? 2 : 1, waits, FALSE, dwLimit);
    if (dwWait != WAIT_OBJECT_0) {
      CancelIo(hPipe);
      GetOverlappedResult(hPipe, pOverlapped, &nBytes, TRUE);
      return dwWait == WAIT_OBJECT_0 + 1 ? DWORD(ERROR_OPERATION_ABORTED) : DWORD(WAIT_TIMEOUT);
    }
  }
  if (!GetOverlappedResult(hPipe, pOverlapped, &nBytes, FALSE)) return GetLastError();
  if (pnBytes) *pnBytes = nBytes;
  return ERROR_SUCCESS;
}

// Waits for a client of the instance: ERROR_SUCCESS when one is connected.
DWORD WaitForClient(HANDLE hPipe, HANDLE hEvent) {
  OVERLAPPED ov;
  memset(&ov, 0, sizeof ov);
  ov.hEvent = hEvent;
  if (ConnectNamedPipe(hPipe, &ov)) return ERROR_SUCCESS;
  if (GetLastError() == ERROR_PIPE_CONNECTED) return ERROR_SUCCESS;
  return FinishOverlapped(hPipe, &ov, FALSE, INFINITE, true, nullptr);
}

// The client's terminal session, from its own token.
DWORD IdentifyClient(HANDLE hPipe, HANDLE *phToken, DWORD *pdwSession) {
  *phToken = nullptr;
  if (!ImpersonateNamedPipeClient(hPipe)) return GetLastError();
  DWORD dwError = ERROR_SUCCESS;
  DWORD cb = 0;
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, phToken) ||
      !GetTokenInformation(*phToken, TokenSessionId, pdwSession, sizeof *pdwSession, &cb))
    dwError = GetLastError();
  if (!RevertToSelf() && dwError == ERROR_SUCCESS) dwError = GetLastError();
  if (dwError != ERROR_SUCCESS && *phToken) {
    CloseHandle(*phToken);
    *phToken = nullptr;
  }
  return dwError;
}

// Lets the started program bring its window to the front, where the system offers that.
void AllowForeground(DWORD dwProcessId) {
  typedef BOOL(WINAPI * ALLOWSETFOREGROUNDWINDOW)(DWORD);
  HMODULE hUser = GetModuleHandleA("User32.dll");
  ALLOWSETFOREGROUNDWINDOW pfnAllow =
      hUser ? (ALLOWSETFOREGROUNDWINDOW)(void *)GetProcAddress(hUser, "AllowSetForegroundWindow") : nullptr;
  if (pfnAllow) pfnAllow(dwProcessId);
}

// Starts the checked copy and waits for it or for the stop.
DWORD RunStagedProgram(const std::string &strCopy, const std::string &strArguments, DWORD dwSession, DWORD *pdwCode) {
  std::string strLine = "\"" + strCopy + "\"";
  if (!strArguments.empty()) strLine += " " + strArguments;
  std::vector<char> commandLine(strLine.begin(), strLine.end());
  commandLine.push_back(0);
  STARTUPINFOA si;
  memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  *pdwCode = 0xFFFFFFFF;
  if (!LaunchInUserSession(strCopy.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                           nullptr, &si, &pi, dwSession)) {
    *pdwCode = GetLastError();
    return PIPE_RESULT_FAILED;
  }
  AllowForeground(pi.dwProcessId);
  ResumeThread(pi.hThread);
  HANDLE waits[2] = {pi.hProcess, g_hServiceStopEvent};
  DWORD dwResult = PIPE_RESULT_STOPPED;  // the stop, or a failed wait: the program is not stopped
  if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0) {
    DWORD dwExitCode = 0;
    if (GetExitCodeProcess(pi.hProcess, &dwExitCode)) {
      *pdwCode = dwExitCode;
      dwResult = PIPE_RESULT_ENDED;
    } else {
      *pdwCode = GetLastError();
      dwResult = PIPE_RESULT_FAILED;
    }
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return dwResult;
}

}  // namespace

DWORD ProcessPipeRequest(const char *pRequest, DWORD cbRequest, HANDLE hClientToken, DWORD dwClientSession,
                         DWORD *pdwCode) {
  PipeRequest request;
  ParsePipeRequest(pRequest, cbRequest, &request);
  AdmittedRequest admitted;
  DWORD dwError = AdmitRequest(request, hClientToken, &admitted);
  std::string strCopy;
  if (dwError == ERROR_SUCCESS) dwError = StageProgram(admitted.strProgram, &strCopy);
  if (dwError != ERROR_SUCCESS) {
    *pdwCode = dwError;
    return PIPE_RESULT_FAILED;
  }
  if (!VerifyFileSignature(strCopy.c_str(), SIGMODE_DSA, nullptr)) {
    RemoveStagedProgram(strCopy);
    *pdwCode = 0;
    return PIPE_RESULT_FAILED;
  }
  DWORD dwResult = RunStagedProgram(strCopy, admitted.strArguments, dwClientSession, pdwCode);
  // A program that runs on after the stop keeps its copy; the next start removes it.
  if (dwResult != PIPE_RESULT_STOPPED) RemoveStagedProgram(strCopy);
  return dwResult;
}

DWORD WINAPI PipeClientThread(LPVOID pInstance) {
  HANDLE hPipe = static_cast<HANDLE>(pInstance);
  HANDLE hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // Zero bytes follow the longest request, so that its fields always end.
  std::vector<char> request(PIPE_REQUEST_MAX + 4, 0);
  OVERLAPPED ov;
  memset(&ov, 0, sizeof ov);
  ov.hEvent = hEvent;
  DWORD cbRequest = 0;
  BOOL bDone = ReadFile(hPipe, request.data(), PIPE_REQUEST_MAX, nullptr, &ov);
  // A failed or empty read, or a message longer than the buffer, gets no reply.
  if (hEvent && FinishOverlapped(hPipe, &ov, bDone, kRequestWaitMs, true, &cbRequest) == ERROR_SUCCESS &&
      cbRequest > 0) {
    DWORD dwCode = 0, dwResult = PIPE_RESULT_FAILED;
    HANDLE hClientToken = nullptr;
    DWORD dwSession = 0;
    DWORD dwError = IdentifyClient(hPipe, &hClientToken, &dwSession);
    if (dwError == ERROR_SUCCESS) {
      dwResult = ProcessPipeRequest(request.data(), cbRequest, hClientToken, dwSession, &dwCode);
      CloseHandle(hClientToken);
    } else {
      dwCode = dwError;
    }
    char szReply[PIPE_REPLY_SIZE];
    FormatPipeReply(dwResult, dwCode, szReply);
    memset(&ov, 0, sizeof ov);
    ov.hEvent = hEvent;
    bDone = WriteFile(hPipe, szReply, PIPE_REPLY_SIZE, nullptr, &ov);
    if (FinishOverlapped(hPipe, &ov, bDone, kReplyWaitMs, false, nullptr) == ERROR_SUCCESS) {
      // The reply is read once the client has gone: it reads and closes.
      char c;
      memset(&ov, 0, sizeof ov);
      ov.hEvent = hEvent;
      bDone = ReadFile(hPipe, &c, 1, nullptr, &ov);
      FinishOverlapped(hPipe, &ov, bDone, kReplyWaitMs, false, nullptr);
    }
  }
  DisconnectNamedPipe(hPipe);
  CloseServiceInstance(hPipe);
  if (hEvent) CloseHandle(hEvent);
  ChangeClientCount(-1);
  return 0;
}

DWORD WINAPI PipeServerThread(LPVOID) {
  PipeSecurity security;
  HANDLE hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!hEvent || !security.Build()) {
    g_dwServiceError = GetLastError();
    if (hEvent) CloseHandle(hEvent);
    return 0;
  }
  HANDLE hListen = INVALID_HANDLE_VALUE;
  while (!StopRequested()) {
    if (hListen == INVALID_HANDLE_VALUE) {
      SetProcessWorkingSetSize(GetCurrentProcess(), (SIZE_T)-1, (SIZE_T)-1);
      bool bFirst = g_nInstances.load() == 0;
      hListen = CreateServiceInstance(security);
      if (hListen == INVALID_HANDLE_VALUE) {
        DWORD dwError = GetLastError();
        if (bFirst && dwError == ERROR_ACCESS_DENIED) {
          // Another process holds the pipe's name: the service cannot serve, and says why.
          g_dwServiceError = dwError;
          break;
        }
        WaitForSingleObject(g_hServiceStopEvent, kRetryMs);
        continue;
      }
    }
    DWORD dwConnect = WaitForClient(hListen, hEvent);
    if (dwConnect == ERROR_OPERATION_ABORTED) break;
    if (dwConnect != ERROR_SUCCESS) {
      // A client that came and went: the instance waits again.  Anything else: a new instance.
      DisconnectNamedPipe(hListen);
      if (dwConnect != ERROR_NO_DATA) {
        CloseServiceInstance(hListen);
        hListen = INVALID_HANDLE_VALUE;
        WaitForSingleObject(g_hServiceStopEvent, kRetryMs);
      }
      continue;
    }
    // The next instance exists before this one goes to its client, so the name stays the
    // service's while it runs.
    SetProcessWorkingSetSize(GetCurrentProcess(), (SIZE_T)-1, (SIZE_T)-1);
    HANDLE hNext = CreateServiceInstance(security);
    ChangeClientCount(+1);
    HANDLE hThread = CreateThread(nullptr, 0, PipeClientThread, hListen, 0, nullptr);
    if (hThread) {
      CloseHandle(hThread);
    } else {
      ChangeClientCount(-1);
      DisconnectNamedPipe(hListen);
      CloseServiceInstance(hListen);
    }
    hListen = hNext;
  }
  if (hListen != INVALID_HANDLE_VALUE) CloseServiceInstance(hListen);
  CloseHandle(hEvent);
  return 0;
}

BOOL WINAPI OnServiceStart(void) {
  g_hServiceStopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!g_hClientsLock) g_hClientsLock = CreateMutexA(nullptr, FALSE, nullptr);
  if (!g_hClientsIdle) g_hClientsIdle = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  g_dwServiceError = 0;
  RemoveLeftoverCopies();
  g_hServerThread = CreateThread(nullptr, 0, PipeServerThread, nullptr, 0, nullptr);
  return TRUE;
}

DWORD WINAPI OnServiceRun(void) {
  WaitForSingleObject(g_hServerThread, INFINITE);
  CloseHandle(g_hServerThread);
  g_hServerThread = nullptr;
  // The client threads answer the stop at once; a client that does not read its answer is
  // waited for only so long.
  WaitForSingleObject(g_hClientsIdle, kClientsEndMs);
  return g_dwServiceError.load();
}

void WINAPI OnServiceStop(void) { SetEvent(g_hServiceStopEvent); }

void WINAPI OnServiceStop2(void) { OnServiceStop(); }

void WINAPI OnServiceNoop(void) {}
