// The service program's side of the service control manager: the dispatcher that takes the
// start and the controls, the registration of the control handler and the status reports.
//
// The manager starts a service's program with the service's name and start arguments in its host
// environment (W32_SERVICE, W32_SERVICE_ARGS, taken out when the layer loads).  Its dispatcher
// holds services/<key>.run while it runs, says it took the start in the service's record, runs
// ServiceMain in a thread of its own and answers controls on the service's socket by calling the
// handler in its own thread, as Windows' dispatcher does.  It returns once the service has
// reported SERVICE_STOPPED.
#include "services.h"

#include "kernel32/errors.h"
#include "kernel32/process.h"
#include "machine/machine.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

namespace w32 {

namespace {

struct Startup {
  std::string strName, strArgs;
};

Startup &TheStartup() {
  static Startup *p = new Startup;
  return *p;
}

std::string TakeVariable(const char *pszName) {
  const char *psz = getenv(pszName);
  std::string str = psz ? psz : "";
  if (psz) unsetenv(pszName);
  return str;
}

__attribute__((constructor)) void CaptureServiceStartup() {
  TheStartup().strName = TakeVariable(kServiceNameVariable);
  TheStartup().strArgs = TakeVariable(kServiceArgsVariable);
}

// The one service this process runs.
struct Dispatcher {
  std::mutex lock;
  bool bRunning = false;
  std::string strName, strKey;
  LPHANDLER_FUNCTION pfnHandler = nullptr;
  LPHANDLER_FUNCTION_EX pfnHandlerEx = nullptr;
  LPVOID pContext = nullptr;
  bool bStopped = false;
  int nWake[2] = {-1, -1};  // written when the service has stopped
};

Dispatcher &TheDispatcher() {
  static Dispatcher *p = new Dispatcher;
  return *p;
}

// The status handle of the one service (any non-null value would do).
SERVICE_STATUS_HANDLE const kStatusHandle = (SERVICE_STATUS_HANDLE)(uintptr_t)0x5C0;

struct MainStart {
  LPSERVICE_MAIN_FUNCTIONA pfnMain;
  std::vector<std::string> args;
};

DWORD WINAPI ServiceMainThread(LPVOID pParam) {
  MainStart *pStart = static_cast<MainStart *>(pParam);
  std::vector<LPSTR> argv;
  for (std::string &str : pStart->args) argv.push_back(&str[0]);
  argv.push_back(nullptr);
  pStart->pfnMain(DWORD(pStart->args.size()), argv.data());
  delete pStart;
  return 0;
}

// Runs the handler for one control and answers with its result and the status after it.
void AnswerControl(int fd) {
  DWORD dwControl = 0;
  if (recv(fd, &dwControl, sizeof dwControl, 0) != ssize_t(sizeof dwControl)) return;
  Dispatcher &d = TheDispatcher();
  LPHANDLER_FUNCTION pfn;
  LPHANDLER_FUNCTION_EX pfnEx;
  LPVOID pContext;
  {
    std::lock_guard<std::mutex> lock(d.lock);
    pfn = d.pfnHandler;
    pfnEx = d.pfnHandlerEx;
    pContext = d.pContext;
  }
  DWORD dwResult = ERROR_SUCCESS;
  if (pfnEx) dwResult = pfnEx(dwControl, 0, nullptr, pContext);
  else if (pfn) pfn(dwControl);
  else dwResult = ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
  struct Answer {
    DWORD dwResult;
    SERVICE_STATUS status;
  } answer{dwResult, {}};
  ServiceRecord r;
  if (ReadServiceRecord(d.strKey, &r)) answer.status = r.status;
  send(fd, &answer, sizeof answer, MSG_NOSIGNAL);
}

bool Stopped() {
  Dispatcher &d = TheDispatcher();
  std::lock_guard<std::mutex> lock(d.lock);
  return d.bStopped;
}

}  // namespace

}  // namespace w32

using namespace w32;

W32API_FN BOOL WINAPI StartServiceCtrlDispatcherA(const SERVICE_TABLE_ENTRYA *lpServiceStartTable) {
  if (!lpServiceStartTable || !lpServiceStartTable[0].lpServiceName || !lpServiceStartTable[0].lpServiceProc)
    return WinFail(ERROR_INVALID_PARAMETER);
  if (CurrentProfile().dwPlatformId != VER_PLATFORM_WIN32_NT) return WinFail(ERROR_CALL_NOT_IMPLEMENTED);
  const Startup &s = TheStartup();
  if (s.strName.empty()) return WinFail(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);
  Dispatcher &d = TheDispatcher();
  {
    std::lock_guard<std::mutex> lock(d.lock);
    if (d.bRunning) return WinFail(ERROR_SERVICE_ALREADY_RUNNING);
    d.bRunning = true;
    d.strName = s.strName;
    d.strKey = ServiceFileKey(s.strName);
  }
  // The entry of the service (a program of one service: its first entry, whatever its name).
  const SERVICE_TABLE_ENTRYA *pEntry = lpServiceStartTable;
  for (const SERVICE_TABLE_ENTRYA *p = lpServiceStartTable; p->lpServiceName; ++p)
    if (strcasecmp(p->lpServiceName, s.strName.c_str()) == 0) pEntry = p;

  int nRun = HoldServiceProcessLock(d.strKey);
  int nListener = nRun >= 0 ? OpenServiceControlListener(d.strKey) : -1;
  if (nListener < 0 || pipe2(d.nWake, O_CLOEXEC) != 0) {
    if (nListener >= 0) close(nListener);
    if (nRun >= 0) close(nRun);
    return WinFail(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);
  }
  UpdateServiceRecord(d.strKey, [](ServiceRecord &r) {
    r.dwProcessId = DWORD(getpid());
    r.bConnected = true;
  });

  auto *pStart = new MainStart{pEntry->lpServiceProc, SplitArguments(s.strArgs.c_str())};
  if (pStart->args.empty()) pStart->args.push_back(s.strName);
  HANDLE hThread = CreateThread(nullptr, 0, ServiceMainThread, pStart, 0, nullptr);
  if (!hThread) {
    delete pStart;
    close(nListener);
    close(nRun);
    return WinFail(ERROR_SERVICE_NO_THREAD);
  }
  CloseHandle(hThread);

  while (!Stopped()) {
    pollfd fds[2] = {{nListener, POLLIN, 0}, {d.nWake[0], POLLIN, 0}};
    int n = poll(fds, 2, 200);
    if (n < 0 && errno != EINTR) break;
    if (n > 0 && (fds[0].revents & POLLIN)) {
      int fd = accept4(nListener, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        AnswerControl(fd);
        close(fd);
      }
    }
  }
  close(nListener);
  close(nRun);
  return TRUE;
}

namespace {

// Takes the handler of the service (one of the two forms).
SERVICE_STATUS_HANDLE RegisterHandler(LPCSTR lpServiceName, LPHANDLER_FUNCTION pfn, LPHANDLER_FUNCTION_EX pfnEx,
                                      LPVOID lpContext) {
  Dispatcher &d = TheDispatcher();
  std::lock_guard<std::mutex> lock(d.lock);
  if (!d.bRunning || !lpServiceName) {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return nullptr;
  }
  if (!pfn && !pfnEx) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  d.pfnHandler = pfn;
  d.pfnHandlerEx = pfnEx;
  d.pContext = lpContext;
  return kStatusHandle;
}

}  // namespace

W32API_FN SERVICE_STATUS_HANDLE WINAPI RegisterServiceCtrlHandlerExA(LPCSTR lpServiceName,
                                                                     LPHANDLER_FUNCTION_EX lpHandlerProc,
                                                                     LPVOID lpContext) {
  return RegisterHandler(lpServiceName, nullptr, lpHandlerProc, lpContext);
}

W32API_FN SERVICE_STATUS_HANDLE WINAPI RegisterServiceCtrlHandlerA(LPCSTR lpServiceName,
                                                                   LPHANDLER_FUNCTION lpHandlerProc) {
  return RegisterHandler(lpServiceName, lpHandlerProc, nullptr, nullptr);
}

W32API_FN BOOL WINAPI SetServiceStatus(SERVICE_STATUS_HANDLE hServiceStatus, LPSERVICE_STATUS lpServiceStatus) {
  Dispatcher &d = TheDispatcher();
  std::string strKey, strName;
  {
    std::lock_guard<std::mutex> lock(d.lock);
    if (hServiceStatus != kStatusHandle || !d.bRunning) return WinFail(ERROR_INVALID_HANDLE);
    strKey = d.strKey;
    strName = d.strName;
  }
  if (!lpServiceStatus) return WinFail(ERROR_INVALID_ADDRESS);
  if (lpServiceStatus->dwCurrentState < SERVICE_STOPPED || lpServiceStatus->dwCurrentState > SERVICE_PAUSED)
    return WinFail(ERROR_INVALID_DATA);
  SERVICE_STATUS status = *lpServiceStatus;
  DWORD dwError = UpdateServiceRecord(strKey, [&](ServiceRecord &r) {
    r.status = status;
    if (status.dwCurrentState == SERVICE_STOPPED) r.status.dwControlsAccepted = 0;
  });
  if (dwError != ERROR_SUCCESS) return WinFail(dwError);
  if (status.dwCurrentState == SERVICE_STOPPED) {
    DeleteMarkedServiceIfUnused(strName);
    std::lock_guard<std::mutex> lock(d.lock);
    d.bStopped = true;
    char c = 1;
    ssize_t n = write(d.nWake[1], &c, 1);
    (void)n;
  }
  return TRUE;
}
