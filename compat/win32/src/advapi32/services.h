// The service control manager, shared by the manager's side (services.cpp: the functions a
// program calls to create, start, control and delete services) and the service program's side
// (services_dispatch.cpp: StartServiceCtrlDispatcherA and its friends).
//
// Windows keeps the manager in a process of its own; here every process of the machine does the
// manager's work itself, over state that the processes share:
// - the service entries are the keys of HKLM\SYSTEM\CurrentControlSet\Services, with Windows'
//   values (Type, Start, ErrorControl, ImagePath, DisplayName, ObjectName, DependOnService,
//   DependOnGroup, Group, DeleteFlag);
// - the state of each service is a status file in "services/" of the machine folder, changed
//   under a lock file (services/<key>.lock);
// - a service process holds a lock on services/<key>.run while it lives, so that a process that
//   ended without saying so is seen as ended;
// - every open service handle holds a shared lock on services/<key>.handles, so that a service
//   marked for deletion goes when the last handle anywhere is closed;
// - controls reach the service process's dispatcher over a local socket named after the
//   machine and the service, which answers once the handler has run.
#ifndef W32_SRC_SERVICES_H
#define W32_SRC_SERVICES_H

#include <windows.h>
#include <winsvc.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace w32 {

class Token;

// The registry key of the service entries (below HKEY_LOCAL_MACHINE).
extern const char kServicesKey[];

// What the status file of a service holds.
struct ServiceRecord {
  SERVICE_STATUS status{};  // dwServiceType .. dwWaitHint
  DWORD dwProcessId = 0;
  bool bConnected = false;  // the process's dispatcher has taken the start
  bool bDriver = false;     // a driver: no process stands behind the state
};

// The name of a service in the files of the machine folder (lower case, other bytes escaped).
std::string ServiceFileKey(const std::string &strName);
// services/<key><suffix> in the machine folder (the folder is made when missing).
std::string ServiceFile(const std::string &strKey, const char *pszSuffix);

// The record of a service; false when there is none (the service has not run since the last
// restart).  A process that ended without reporting so shows as stopped with
// ERROR_PROCESS_ABORTED (and the record says so from then on).
bool ReadServiceRecord(const std::string &strKey, ServiceRecord *pOut);
// Changes the record under its lock (a missing record starts empty).
DWORD UpdateServiceRecord(const std::string &strKey, const std::function<void(ServiceRecord &)> &change);
void RemoveServiceRecord(const std::string &strKey);

// Is a process of the service alive (holding services/<key>.run)?
bool ServiceProcessAlive(const std::string &strKey);
// Takes services/<key>.run for this process (the dispatcher); returns the descriptor or -1.
int HoldServiceProcessLock(const std::string &strKey);

// A handle's share of services/<key>.handles (a descriptor, -1 on failure), and whether any
// handle anywhere still holds one.
int HoldServiceHandle(const std::string &strKey);
bool ServiceHandlesOpen(const std::string &strKey);

// The socket address of a service's dispatcher (an abstract name: machine and service).
std::string ServiceControlAddress(const std::string &strKey);
// The dispatcher's listening socket (-1 on failure).
int OpenServiceControlListener(const std::string &strKey);
// Sends a control to the dispatcher and waits for its answer: the handler's result and the
// status after it.  ERROR_SERVICE_REQUEST_TIMEOUT when no answer comes in time.
DWORD SendServiceControl(const std::string &strKey, DWORD dwControl, DWORD dwTimeoutMs, SERVICE_STATUS *pStatus,
                         DWORD *pHandlerResult);

// The hand-off from the manager to a service process, in its host environment.
extern const char kServiceNameVariable[];  // W32_SERVICE: the service's name
extern const char kServiceArgsVariable[];  // W32_SERVICE_ARGS: the start arguments, one line

// Acts as the service control manager on this thread while it lives (the manager runs as
// SYSTEM: it writes the service entries whoever asks it to).
class ActingAsServiceManager {
public:
  ActingAsServiceManager();
  ~ActingAsServiceManager();
  ActingAsServiceManager(const ActingAsServiceManager &) = delete;
  ActingAsServiceManager &operator=(const ActingAsServiceManager &) = delete;

private:
  std::shared_ptr<Token> m_pPrevious;
};

// Deletes a service entry that is marked for deletion once it has stopped and no handle is
// open on it any more.  True when it went.
bool DeleteMarkedServiceIfUnused(const std::string &strName);

// What a restart does to the services: ending them (shutdown control, then the processes are
// ended; marked entries go), and starting those that start with the system.  Each service that
// could not be started is reported with its error.
void ShutdownServices();
std::vector<std::pair<std::string, DWORD>> StartBootServices();

}  // namespace w32

#endif
