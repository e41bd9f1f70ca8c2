// The state of the services that the processes of a machine share: status files, the locks of
// service processes and of open handles, and the control socket's client side.
#include "services.h"

#include "kernel32/errors.h"
#include "machine/machine.h"
#include "machine/paths.h"
#include "token.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>

namespace w32 {

const char kServicesKey[] = "SYSTEM\\CurrentControlSet\\Services";
const char kServiceNameVariable[] = "W32_SERVICE";
const char kServiceArgsVariable[] = "W32_SERVICE_ARGS";

namespace {

std::string ServicesFolder() {
  std::string strFolder = MachineRoot() + "/services";
  mkdir(strFolder.c_str(), 0777);
  return strFolder;
}

// Holds the lock of a service's record (flock of services/<key>.lock).
class RecordLock {
public:
  explicit RecordLock(const std::string &strKey) {
    m_fd = open(ServiceFile(strKey, ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd >= 0) flock(m_fd, LOCK_EX);
  }
  ~RecordLock() {
    if (m_fd >= 0) close(m_fd);
  }
  RecordLock(const RecordLock &) = delete;
  RecordLock &operator=(const RecordLock &) = delete;

private:
  int m_fd = -1;
};

bool ReadRecordFile(const std::string &strKey, ServiceRecord *pOut) {
  FILE *f = fopen(ServiceFile(strKey, ".status").c_str(), "r");
  if (!f) return false;
  SERVICE_STATUS &s = pOut->status;
  unsigned int nConnected = 0, nDriver = 0;
  int n = fscanf(f, "v1 %x %u %x %u %u %u %u %u %u %u", &s.dwServiceType, &s.dwCurrentState, &s.dwControlsAccepted,
                 &s.dwWin32ExitCode, &s.dwServiceSpecificExitCode, &s.dwCheckPoint, &s.dwWaitHint,
                 &pOut->dwProcessId, &nConnected, &nDriver);
  fclose(f);
  pOut->bConnected = nConnected != 0;
  pOut->bDriver = nDriver != 0;
  return n == 10;
}

DWORD WriteRecordFile(const std::string &strKey, const ServiceRecord &r) {
  const SERVICE_STATUS &s = r.status;
  char sz[160];
  int n = snprintf(sz, sizeof sz, "v1 %x %u %x %u %u %u %u %u %u %u\n", s.dwServiceType, s.dwCurrentState,
                   s.dwControlsAccepted, s.dwWin32ExitCode, s.dwServiceSpecificExitCode, s.dwCheckPoint,
                   s.dwWaitHint, r.dwProcessId, r.bConnected ? 1u : 0u, r.bDriver ? 1u : 0u);
  std::string strPath = ServiceFile(strKey, ".status"), strTemp = strPath + ".new";
  int fd = open(strTemp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return WinErrorFromHost(errno);
  bool bOk = write(fd, sz, size_t(n)) == n;
  close(fd);
  if (!bOk || rename(strTemp.c_str(), strPath.c_str()) != 0) return WinErrorFromHost(errno);
  return ERROR_SUCCESS;
}

// Is an open-file-description lock of any process on the file (a write lock would conflict)?
bool LockedByAnyone(const std::string &strPath) {
  int fd = open(strPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  bool bLocked = fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
  close(fd);
  return bLocked;
}

int HoldLock(const std::string &strPath, short nType) {
  int fd = open(strPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  struct flock fl {};
  fl.l_type = nType;
  fl.l_whence = SEEK_SET;
  if (fcntl(fd, F_OFD_SETLK, &fl) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A record that says the service is active while no process of it lives: it ended on its own.
void NoteAbortedProcess(const std::string &strKey, ServiceRecord *pRecord) {
  if (pRecord->bDriver || !pRecord->bConnected || pRecord->status.dwCurrentState == SERVICE_STOPPED) return;
  if (ServiceProcessAlive(strKey)) return;
  ServiceRecord r = *pRecord;
  r.status.dwCurrentState = SERVICE_STOPPED;
  r.status.dwControlsAccepted = 0;
  r.status.dwWin32ExitCode = ERROR_PROCESS_ABORTED;
  r.status.dwCheckPoint = 0;
  r.status.dwWaitHint = 0;
  r.dwProcessId = 0;
  r.bConnected = false;
  WriteRecordFile(strKey, r);
  *pRecord = r;
}

}  // namespace

std::string ServiceFileKey(const std::string &strName) {
  std::string strKey;
  for (unsigned char c : strName) {
    c = (unsigned char)tolower(c);
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.') {
      strKey += char(c);
    } else {
      char sz[4];
      snprintf(sz, sizeof sz, "%%%02X", c);
      strKey += sz;
    }
  }
  return strKey;
}

std::string ServiceFile(const std::string &strKey, const char *pszSuffix) {
  return ServicesFolder() + "/" + strKey + pszSuffix;
}

bool ReadServiceRecord(const std::string &strKey, ServiceRecord *pOut) {
  RecordLock lock(strKey);
  if (!ReadRecordFile(strKey, pOut)) return false;
  NoteAbortedProcess(strKey, pOut);
  return true;
}

DWORD UpdateServiceRecord(const std::string &strKey, const std::function<void(ServiceRecord &)> &change) {
  RecordLock lock(strKey);
  ServiceRecord r;
  if (ReadRecordFile(strKey, &r)) NoteAbortedProcess(strKey, &r);
  change(r);
  return WriteRecordFile(strKey, r);
}

void RemoveServiceRecord(const std::string &strKey) {
  RecordLock lock(strKey);
  unlink(ServiceFile(strKey, ".status").c_str());
}

bool ServiceProcessAlive(const std::string &strKey) { return LockedByAnyone(ServiceFile(strKey, ".run")); }

int HoldServiceProcessLock(const std::string &strKey) { return HoldLock(ServiceFile(strKey, ".run"), F_WRLCK); }

int HoldServiceHandle(const std::string &strKey) { return HoldLock(ServiceFile(strKey, ".handles"), F_RDLCK); }

bool ServiceHandlesOpen(const std::string &strKey) { return LockedByAnyone(ServiceFile(strKey, ".handles")); }

std::string ServiceControlAddress(const std::string &strKey) {
  char sz[64];
  snprintf(sz, sizeof sz, "w32svc:%016zx:%016zx", std::hash<std::string>()(MachineRoot()),
           std::hash<std::string>()(strKey));
  return sz;
}

namespace {

sockaddr_un ControlSocketAddress(const std::string &strKey, socklen_t *pLength) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string strName = ServiceControlAddress(strKey);
  memcpy(addr.sun_path + 1, strName.data(), strName.size());  // abstract: a leading NUL
  *pLength = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + strName.size());
  return addr;
}

// Waits for the socket to become readable; false on a time-out.
bool WaitReadable(int fd, DWORD dwTimeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(dwTimeoutMs);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() < 0) return false;
    pollfd p{fd, POLLIN, 0};
    int n = poll(&p, 1, int(left.count()));
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

}  // namespace

int OpenServiceControlListener(const std::string &strKey) {
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  socklen_t nLength;
  sockaddr_un addr = ControlSocketAddress(strKey, &nLength);
  if (bind(fd, (sockaddr *)&addr, nLength) != 0 || listen(fd, 8) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

DWORD SendServiceControl(const std::string &strKey, DWORD dwControl, DWORD dwTimeoutMs, SERVICE_STATUS *pStatus,
                         DWORD *pHandlerResult) {
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return WinErrorFromHost(errno);
  socklen_t nLength;
  sockaddr_un addr = ControlSocketAddress(strKey, &nLength);
  if (connect(fd, (sockaddr *)&addr, nLength) != 0) {
    close(fd);
    return ERROR_SERVICE_REQUEST_TIMEOUT;  // the process lives but takes no controls
  }
  DWORD dwError = ERROR_SERVICE_REQUEST_TIMEOUT;
  struct Answer {
    DWORD dwResult;
    SERVICE_STATUS status;
  } answer{};
  if (send(fd, &dwControl, sizeof dwControl, MSG_NOSIGNAL) == ssize_t(sizeof dwControl) &&
      WaitReadable(fd, dwTimeoutMs) && recv(fd, &answer, sizeof answer, 0) == ssize_t(sizeof answer)) {
    *pStatus = answer.status;
    *pHandlerResult = answer.dwResult;
    dwError = ERROR_SUCCESS;
  }
  close(fd);
  return dwError;
}

ActingAsServiceManager::ActingAsServiceManager() {
  std::shared_ptr<Token> pEffective = EffectiveToken();
  if (pEffective != ProcessToken()) m_pPrevious = pEffective;
  SetThreadImpersonation(CreateAccountToken("SYSTEM", 0));
}

ActingAsServiceManager::~ActingAsServiceManager() { SetThreadImpersonation(m_pPrevious); }

}  // namespace w32
