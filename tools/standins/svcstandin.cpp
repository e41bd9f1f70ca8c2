// A stand-in of the product's service programs: a Windows service that records what the service
// control manager does with it and behaves as its command line says.
//
//   tvsvcstandin [--record FILE] [--start-hint MS] [--start-steps N] [--stop-steps N]
//                [--step-ms MS] [--stall] [--refuse-stop] [--fail-start CODE] [--exit-code CODE]
//
// --record: the record file (lines "main <arguments>", "user <account>", "control <n>",
//           "stopped", "standalone <error>" when it was not started as a service);
// --start-hint, --start-steps, --step-ms: reports the start-pending state with this wait hint and
//           checkpoints 1..N, STEP ms apart, before it runs (likewise --stop-steps when it stops);
// --stall: stays in the start-pending state; --refuse-stop: does not accept the stop control;
// --fail-start: stops at once with this exit code; --exit-code: the exit code when it stops.
//
// Installed under a product's name and started without arguments (as the setup program creates
// the product's services), it takes the same options from the "options" setting of its section
// of the machine's stand-in settings, and records into their record file (standin.h).
#include <windows.h>
#include <winsvc.h>

#include <stdlib.h>

#include <string>

#include "standin.h"

namespace {

struct Options {
  std::string strRecord;
  DWORD dwStartHint = 0, dwStartSteps = 0, dwStopSteps = 0, dwStepMs = 100;
  bool bStall = false, bRefuseStop = false;
  DWORD dwFailStart = 0, dwExitCode = 0;
} g_options;

SERVICE_STATUS_HANDLE g_hStatus = nullptr;
HANDLE g_hStop = nullptr;
SERVICE_STATUS g_status;

// Lines of a service started from its settings begin with its installed name (services share
// the machine's record file).
std::string g_strPrefix;

void Record(const std::string &strLine) { standin::AppendRecord(g_options.strRecord, g_strPrefix + strLine); }

void Report(DWORD dwState, DWORD dwCheckPoint = 0, DWORD dwWaitHint = 0, DWORD dwExitCode = 0) {
  g_status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  g_status.dwCurrentState = dwState;
  g_status.dwControlsAccepted =
      dwState == SERVICE_RUNNING ? (g_options.bRefuseStop ? 0 : SERVICE_ACCEPT_STOP) | SERVICE_ACCEPT_SHUTDOWN : 0;
  g_status.dwWin32ExitCode = dwExitCode;
  g_status.dwServiceSpecificExitCode = 0;
  g_status.dwCheckPoint = dwCheckPoint;
  g_status.dwWaitHint = dwWaitHint;
  SetServiceStatus(g_hStatus, &g_status);
}

// Waits for the stop control; false when the machine went away in the meantime.
bool WaitForStop() {
  while (WaitForSingleObject(g_hStop, 200) == WAIT_TIMEOUT)
    if (!standin::MachineAlive()) return false;
  return true;
}

DWORD WINAPI Handler(DWORD dwControl, DWORD, LPVOID, LPVOID) {
  Record("control " + std::to_string(dwControl));
  switch (dwControl) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
      Report(SERVICE_STOP_PENDING, 0, 2000);
      SetEvent(g_hStop);
      return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
      return NO_ERROR;
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

void WINAPI ServiceMain(DWORD dwArgc, LPSTR *lpszArgv) {
  g_hStatus = RegisterServiceCtrlHandlerExA(dwArgc ? lpszArgv[0] : "", Handler, nullptr);
  std::string strLine = "main";
  for (DWORD i = 0; i < dwArgc; ++i) strLine += std::string(" ") + lpszArgv[i];
  Record(strLine);
  char szUser[256] = "";
  DWORD cch = sizeof szUser;
  GetUserNameA(szUser, &cch);
  Record(std::string("user ") + szUser);
  g_hStop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (g_options.dwFailStart) {
    Report(SERVICE_STOPPED, 0, 0, g_options.dwFailStart);
    return;
  }
  for (DWORD i = 1; i <= g_options.dwStartSteps; ++i) {
    Report(SERVICE_START_PENDING, i, g_options.dwStartHint);
    Sleep(g_options.dwStepMs);
  }
  if (g_options.bStall) {
    Report(SERVICE_START_PENDING, g_options.dwStartSteps + 1, g_options.dwStartHint);
    while (standin::MachineAlive()) Sleep(200);
    ExitProcess(1);
  }
  Report(SERVICE_RUNNING);
  if (!WaitForStop()) ExitProcess(1);
  for (DWORD i = 1; i <= g_options.dwStopSteps; ++i) {
    Report(SERVICE_STOP_PENDING, i, g_options.dwStepMs * 2);
    Sleep(g_options.dwStepMs);
  }
  Record("stopped");
  Report(SERVICE_STOPPED, 0, 0, g_options.dwExitCode);
}

void ReadOptions(const std::vector<std::string> &words) {
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string &w = words[i];
    auto next = [&]() -> std::string { return i + 1 < words.size() ? words[++i] : std::string(); };
    auto number = [&]() -> DWORD { return (DWORD)strtoul(next().c_str(), nullptr, 0); };
    if (w == "--record") g_options.strRecord = next();
    else if (w == "--start-hint") g_options.dwStartHint = number();
    else if (w == "--start-steps") g_options.dwStartSteps = number();
    else if (w == "--stop-steps") g_options.dwStopSteps = number();
    else if (w == "--step-ms") g_options.dwStepMs = number();
    else if (w == "--stall") g_options.bStall = true;
    else if (w == "--refuse-stop") g_options.bRefuseStop = true;
    else if (w == "--fail-start") g_options.dwFailStart = number();
    else if (w == "--exit-code") g_options.dwExitCode = number();
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  std::vector<std::string> words = standin::SplitWords(GetCommandLineA());
  if (words.size() <= 1) {
    std::string strName = standin::ModuleName();
    words = standin::SplitWords(("x " + standin::Setting(strName, "options")).c_str());
    g_options.strRecord = standin::RecordFile(strName);
    g_strPrefix = strName + " ";
  }
  ReadOptions(words);
  static char szName[] = "standin";
  SERVICE_TABLE_ENTRYA table[] = {{szName, ServiceMain}, {nullptr, nullptr}};
  if (!StartServiceCtrlDispatcherA(table)) {
    Record("standalone " + std::to_string(GetLastError()));
    return 0;
  }
  return 0;
}
