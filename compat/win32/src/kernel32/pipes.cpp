// Named pipes: instances, clients, messages, overlapped operations and the client's identity.
// The machine-wide picture is in pipes.h.
#include "pipes.h"
#include "advapi32/security.h"
#include "advapi32/token.h"
#include "errors.h"
#include "fileio.h"
#include "handles.h"
#include "kobjects.h"
#include "machine/bytelocks.h"
#include "machine/paths.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <stddef.h>
#include <string.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace w32 {

namespace {

const char kPrefix[] = "\\\\.\\pipe\\";
constexpr size_t kPrefixLength = sizeof kPrefix - 1;
constexpr size_t kMaxNameLength = 256;
constexpr uint32_t kMaxSlots = PIPE_UNLIMITED_INSTANCES;
constexpr size_t kMaxDescriptor = 4096;
constexpr off_t kGuardByte = 0x40000000;  // the file's lock; slot i's lock is the byte after + i
constexpr int kHelloWaitMs = 5000;        // a client sends its identity right after it connects
constexpr DWORD kDefaultTimeout = 50;     // NMPWAIT_USE_DEFAULT_WAIT of a pipe created with 0

// Frames on the socket: one kind byte, then the payload.
constexpr char kFrameHello = 'H';  // client to server: who the client is
constexpr char kFrameData = 'M';   // one pipe message
constexpr char kFrameBye = 'D';    // server to client: DisconnectNamedPipe

enum SlotState : uint32_t { kSlotFree = 0, kSlotListening = 1, kSlotConnected = 2, kSlotDisconnected = 3 };

struct FileHeader {
  char szMagic[8];
  uint32_t nMaxInstances;
  uint32_t dwPipeType;    // PIPE_TYPE_MESSAGE or PIPE_TYPE_BYTE
  uint32_t dwOpenAccess;  // PIPE_ACCESS_INBOUND, OUTBOUND or DUPLEX
  uint32_t dwDefaultTimeout;
  uint32_t nDescriptor;
  uint8_t descriptor[kMaxDescriptor];  // self-relative
};

struct FileSlot {
  uint32_t dwState;
  uint32_t dwPid;
  uint64_t nNonce;  // names the instance's socket
};

const char kMagic[8] = {'W', '3', '2', 'P', 'I', 'P', 'E', '1'};

uint64_t Fnv64(const std::string &str) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : str) h = (h ^ c) * 1099511628211ull;
  return h;
}

std::string Hex64(uint64_t n) {
  char sz[17];
  snprintf(sz, sizeof sz, "%016llx", (unsigned long long)n);
  return sz;
}

// Where a pipe of the current machine lives.
struct PipeName {
  std::string strFile;     // the host file that lists the instances
  std::string strAddress;  // the base of the instances' socket names
};

bool HasPipePrefix(const char *psz) { return psz && strncasecmp(psz, kPrefix, kPrefixLength) == 0; }

DWORD ResolvePipeName(const char *pszPath, PipeName *pOut) {
  if (!HasPipePrefix(pszPath)) return ERROR_INVALID_NAME;
  std::string strName = pszPath + kPrefixLength;
  if (strName.empty() || strName.size() > kMaxNameLength) return ERROR_INVALID_NAME;
  for (char &c : strName) c = char(toupper((unsigned char)c));
  std::string strRoot = MachineRoot();
  std::string strFolder = strRoot + "/pipes";
  if (mkdir(strFolder.c_str(), 0777) != 0 && errno != EEXIST) return WinErrorFromHost(errno);
  std::string strKey = Hex64(Fnv64(strName));
  pOut->strFile = strFolder + "/" + strKey;
  pOut->strAddress = "w32pipe/" + Hex64(Fnv64(strRoot)) + "/" + strKey;
  return ERROR_SUCCESS;
}

socklen_t SocketAddress(const PipeName &name, uint32_t nSlot, uint64_t nNonce, sockaddr_un *pAddr) {
  std::string str = name.strAddress + "/" + std::to_string(nSlot) + "/" + Hex64(nNonce);
  memset(pAddr, 0, sizeof *pAddr);
  pAddr->sun_family = AF_UNIX;
  memcpy(pAddr->sun_path + 1, str.data(), std::min(str.size(), sizeof pAddr->sun_path - 1));
  return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + std::min(str.size(), sizeof pAddr->sun_path - 1));
}

uint64_t NewNonce() {
  static std::mutex s_lock;
  static std::mt19937_64 s_random{std::random_device{}() ^ (uint64_t(getpid()) << 32)};
  std::lock_guard<std::mutex> lock(s_lock);
  return s_random();
}

// The instance list of one pipe, held under the pipe's lock while this object lives.
class PipeFile {
public:
  static DWORD Lock(const PipeName &name, std::unique_ptr<PipeFile> *pOut) {
    int fd = open(name.strFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return WinErrorFromHost(errno);
    if (!LockByte(fd, kGuardByte, F_WRLCK, true)) {
      DWORD dwError = WinErrorFromHost(errno);
      close(fd);
      return dwError;
    }
    pOut->reset(new PipeFile(fd));
    return ERROR_SUCCESS;
  }

  ~PipeFile() { close(m_fd); }  // drops the lock

  // An instance exists in slot i: its owner holds the slot's lock.
  bool Live(uint32_t i) const {
    return slots[i].dwState != kSlotFree && ByteHeldElsewhere(m_fd, kGuardByte + 1 + i);
  }

  uint32_t LiveCount() const {
    uint32_t n = 0;
    for (uint32_t i = 0; i < kMaxSlots; ++i) n += Live(i) ? 1 : 0;
    return n;
  }

  void Save() {
    ssize_t n = pwrite(m_fd, &header, sizeof header, 0);
    n = pwrite(m_fd, slots, sizeof slots, sizeof header);
    (void)n;
  }

  FileHeader header;
  FileSlot slots[kMaxSlots];

private:
  explicit PipeFile(int fd) : m_fd(fd) {
    memset(&header, 0, sizeof header);
    memset(slots, 0, sizeof slots);
    ssize_t n = pread(fd, &header, sizeof header, 0);
    if (n != ssize_t(sizeof header) || memcmp(header.szMagic, kMagic, sizeof kMagic) != 0 ||
        pread(fd, slots, sizeof slots, sizeof header) != ssize_t(sizeof slots)) {
      memset(&header, 0, sizeof header);
      memset(slots, 0, sizeof slots);
    }
  }
  int m_fd;
};

// ---- The client's identity ----

struct ClientIdentity {
  DWORD dwPid = 0;
  std::string strUser;
  DWORD dwSession = 0;
  DWORD dwLogonType = LOGON32_LOGON_INTERACTIVE;
  DWORD dwLevel = SecurityImpersonation;
  bool bLogonSid = true;
};

std::string HelloText(DWORD dwLevel) {
  std::shared_ptr<Token> t = EffectiveToken();
  bool bLogonSid = false;
  for (const Token::Group &g : t->groups) bLogonSid = bLogonSid || (g.dwAttributes & SE_GROUP_LOGON_ID) == SE_GROUP_LOGON_ID;
  DWORD dwSession;
  {
    std::lock_guard<std::mutex> lock(t->m_lock);
    dwSession = t->dwSession;
  }
  return std::to_string(getpid()) + "\n" + t->user.strName + "\n" + std::to_string(dwSession) + "\n" +
         std::to_string(t->dwLogonType) + "\n" + std::to_string(dwLevel) + "\n" + (bLogonSid ? "1" : "0") + "\n";
}

ClientIdentity ParseHello(const std::string &strText) {
  std::vector<std::string> f;
  std::string str;
  for (char c : strText) {
    if (c == '\n') {
      f.push_back(str);
      str.clear();
    } else {
      str += c;
    }
  }
  ClientIdentity id;
  if (f.size() < 6) return id;
  id.dwPid = DWORD(strtoul(f[0].c_str(), nullptr, 10));
  id.strUser = f[1];
  id.dwSession = DWORD(strtoul(f[2].c_str(), nullptr, 10));
  id.dwLogonType = DWORD(strtoul(f[3].c_str(), nullptr, 10));
  id.dwLevel = DWORD(strtoul(f[4].c_str(), nullptr, 10));
  id.bLogonSid = f[5] == "1";
  return id;
}

// ---- Sockets ----

DWORD SendFrame(int fd, char cKind, const void *pData, size_t nLen, bool bWait = true) {
  std::string strFrame(1, cKind);
  strFrame.append(static_cast<const char *>(pData), nLen);
  ssize_t n;
  do n = send(fd, strFrame.data(), strFrame.size(), MSG_NOSIGNAL | (bWait ? 0 : MSG_DONTWAIT));
  while (n < 0 && errno == EINTR);
  if (n == ssize_t(strFrame.size())) return ERROR_SUCCESS;
  if (n < 0 && (errno == EPIPE || errno == ECONNRESET || errno == ENOTCONN)) return ERROR_NO_DATA;
  if (n < 0 && errno == EMSGSIZE) return ERROR_NOT_ENOUGH_MEMORY;
  return n < 0 ? WinErrorFromHost(errno) : DWORD(ERROR_NO_DATA);
}

// One frame without waiting: ERROR_IO_PENDING when none has arrived, ERROR_BROKEN_PIPE when
// the peer has gone.
DWORD ReceiveFrame(int fd, char *pKind, std::string *pData) {
  ssize_t n;
  do n = recv(fd, nullptr, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
  while (n < 0 && errno == EINTR);
  if (n == 0) return ERROR_BROKEN_PIPE;  // every frame holds at least its kind
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) return ERROR_IO_PENDING;
    return errno == ECONNRESET || errno == ENOTCONN ? DWORD(ERROR_BROKEN_PIPE) : WinErrorFromHost(errno);
  }
  std::string strFrame(size_t(n), '\0');
  ssize_t nGot;
  do nGot = recv(fd, &strFrame[0], strFrame.size(), MSG_DONTWAIT);
  while (nGot < 0 && errno == EINTR);
  if (nGot <= 0) return nGot == 0 ? DWORD(ERROR_BROKEN_PIPE) : WinErrorFromHost(errno);
  *pKind = strFrame[0];
  pData->assign(strFrame, 1, std::string::npos);
  return ERROR_SUCCESS;
}

// Waits until fd is readable (or its peer gone); ERROR_OPERATION_ABORTED when nCancel (an
// eventfd, or -1) is signalled first, WAIT_TIMEOUT after nTimeoutMs (-1: no limit).
DWORD WaitReadable(int fd, int nCancel, int nTimeoutMs) {
  pollfd p[2] = {{fd, POLLIN, 0}, {nCancel, POLLIN, 0}};
  int r;
  do r = poll(p, nCancel >= 0 ? 2 : 1, nTimeoutMs);
  while (r < 0 && errno == EINTR);
  if (r < 0) return WinErrorFromHost(errno);
  if (r == 0) return WAIT_TIMEOUT;
  if (nCancel >= 0 && (p[1].revents & POLLIN)) return ERROR_OPERATION_ABORTED;
  return ERROR_SUCCESS;
}

// ---- One end of a connection ----

class PipeEnd {
public:
  PipeEnd(bool bServer, DWORD dwPipeType, DWORD dwReadMode, bool bOverlapped)
      : bServer(bServer), dwPipeType(dwPipeType), dwReadMode(dwReadMode), bOverlapped(bOverlapped) {}
  ~PipeEnd() {
    if (nConn >= 0) close(nConn);
    if (nListen >= 0) close(nListen);
  }

  // A pending wait that CancelWaits ends: its eventfd.
  int BeginWait() {
    int fd = eventfd(0, EFD_CLOEXEC);
    std::lock_guard<std::mutex> g(m_waitLock);
    if (fd >= 0) m_waits.insert(fd);
    return fd;
  }
  void EndWait(int fd) {
    if (fd < 0) return;
    {
      std::lock_guard<std::mutex> g(m_waitLock);
      m_waits.erase(fd);
    }
    close(fd);
  }
  void CancelWaits() {
    std::lock_guard<std::mutex> g(m_waitLock);
    for (int fd : m_waits) {
      uint64_t one = 1;
      ssize_t n = write(fd, &one, sizeof one);
      (void)n;
    }
  }

  std::mutex lock;  // guards everything below
  const bool bServer;
  const DWORD dwPipeType;
  DWORD dwReadMode;
  const bool bOverlapped;
  int nListen = -1;  // the server's listening socket
  int nConn = -1;    // the connection
  bool bListening = false;   // server: waiting for a client (ConnectNamedPipe, or not yet connected)
  bool bPeerGone = false;    // the other end closed
  bool bDisconnected = false;  // client: the server disconnected it
  bool bPending = false;     // a message of which strPending is the unread rest
  std::string strPending;
  bool bReadOnce = false;    // server: something was read from this client
  ClientIdentity client;

private:
  std::mutex m_waitLock;
  std::set<int> m_waits;
};

// An operation of an end: bBlock false tries without waiting (ERROR_IO_PENDING when it would
// wait); bBlock true waits, ended by the eventfd nCancel (-1: cannot be ended).
using PipeOperation = std::function<DWORD(int nCancel, bool bBlock, DWORD *pnDone)>;

// Runs an operation for an OVERLAPPED: at once when it can complete, else on a thread of its own
// that completes the structure and sets its event.
DWORD RunOverlapped(const std::shared_ptr<PipeEnd> &pEnd, OVERLAPPED *pOverlapped, DWORD *pnDone,
                    const PipeOperation &op) {
  std::shared_ptr<KernelObject> pEvent = pOverlapped->hEvent ? ReferenceHandle(pOverlapped->hEvent) : nullptr;
  if (pEvent) ChangeEventObject(pEvent, false);
  DWORD nDone = 0;
  DWORD dwError = op(-1, false, &nDone);
  if (dwError != ERROR_IO_PENDING) {
    pOverlapped->InternalHigh = nDone;
    pOverlapped->Internal = dwError;
    *pnDone = nDone;
    if (pEvent && (dwError == ERROR_SUCCESS || dwError == ERROR_MORE_DATA)) ChangeEventObject(pEvent, true);
    return dwError;
  }
  int nCancel = pEnd->BeginWait();
  __atomic_store_n(&pOverlapped->Internal, ULONG_PTR(STATUS_PENDING), __ATOMIC_RELEASE);
  pOverlapped->InternalHigh = 0;
  std::thread([pEnd, pOverlapped, pEvent, nCancel, op] {
    DWORD n = 0;
    DWORD dwResult = op(nCancel, true, &n);
    pEnd->EndWait(nCancel);
    pOverlapped->InternalHigh = n;
    __atomic_store_n(&pOverlapped->Internal, ULONG_PTR(dwResult), __ATOMIC_RELEASE);
    if (pEvent) ChangeEventObject(pEvent, true);
    WakeWaiters();
  }).detach();
  return ERROR_IO_PENDING;
}

// Hands out what is left of the current message (end locked).
DWORD Deliver(PipeEnd &e, void *pBuffer, DWORD nBytes, DWORD *pnRead) {
  size_t nTake = std::min<size_t>(nBytes, e.strPending.size());
  if (nTake) memcpy(pBuffer, e.strPending.data(), nTake);
  e.strPending.erase(0, nTake);
  *pnRead = DWORD(nTake);
  if (e.strPending.empty()) {
    e.bPending = false;
    return ERROR_SUCCESS;
  }
  return e.dwReadMode == PIPE_READMODE_MESSAGE ? DWORD(ERROR_MORE_DATA) : DWORD(ERROR_SUCCESS);
}

// A read without waiting (end locked): ERROR_IO_PENDING when no message has arrived.
DWORD TryRead(PipeEnd &e, void *pBuffer, DWORD nBytes, DWORD *pnRead) {
  *pnRead = 0;
  if (e.bPending) return Deliver(e, pBuffer, nBytes, pnRead);
  if (e.nConn < 0) return e.bServer && e.bListening ? DWORD(ERROR_PIPE_LISTENING) : DWORD(ERROR_PIPE_NOT_CONNECTED);
  if (e.bDisconnected) return ERROR_PIPE_NOT_CONNECTED;
  if (e.bPeerGone) return ERROR_BROKEN_PIPE;
  for (;;) {
    char cKind = 0;
    std::string strData;
    DWORD dwError = ReceiveFrame(e.nConn, &cKind, &strData);
    if (dwError == ERROR_BROKEN_PIPE) e.bPeerGone = true;
    if (dwError != ERROR_SUCCESS) return dwError;
    if (cKind == kFrameBye && !e.bServer) {
      e.bDisconnected = true;
      return ERROR_PIPE_NOT_CONNECTED;
    }
    if (cKind != kFrameData) continue;
    e.strPending = std::move(strData);
    e.bPending = true;
    if (e.bServer) e.bReadOnce = true;
    return Deliver(e, pBuffer, nBytes, pnRead);
  }
}

// The connected client's identity, read right after the accept.
ClientIdentity ReadHello(int fd) {
  if (WaitReadable(fd, -1, kHelloWaitMs) != ERROR_SUCCESS) return ClientIdentity();
  char cKind = 0;
  std::string strData;
  if (ReceiveFrame(fd, &cKind, &strData) != ERROR_SUCCESS || cKind != kFrameHello) return ClientIdentity();
  return ParseHello(strData);
}

// Waits for a client on an end's listening socket and takes its identity.
DWORD AcceptOn(PipeEnd &e, int nCancel, bool bBlock) {
  for (;;) {
    int nListen;
    {
      std::lock_guard<std::mutex> g(e.lock);
      if (e.nConn >= 0) return ERROR_SUCCESS;
      if (!e.bListening) return ERROR_PIPE_NOT_CONNECTED;
      nListen = dup(e.nListen);
    }
    if (nListen < 0) return WinErrorFromHost(errno);
    int fd = accept4(nListen, nullptr, nullptr, SOCK_CLOEXEC);
    int nAcceptErrno = errno;
    if (fd < 0 && (nAcceptErrno == EAGAIN || nAcceptErrno == EWOULDBLOCK || nAcceptErrno == EINTR) && bBlock) {
      DWORD dwWait = WaitReadable(nListen, nCancel, -1);
      close(nListen);
      if (dwWait != ERROR_SUCCESS) return dwWait;
      continue;
    }
    close(nListen);
    if (fd < 0) {
      if (nAcceptErrno == EAGAIN || nAcceptErrno == EWOULDBLOCK) return ERROR_IO_PENDING;
      return nAcceptErrno == EINVAL ? DWORD(ERROR_OPERATION_ABORTED) : WinErrorFromHost(nAcceptErrno);
    }
    ClientIdentity id = ReadHello(fd);
    std::lock_guard<std::mutex> g(e.lock);
    e.nConn = fd;
    e.client = id;
    e.bListening = false;
    e.bPeerGone = false;
    return ERROR_SUCCESS;
  }
}

// A client that connected to a listening server end is connected whether or not the server
// called ConnectNamedPipe: takes it when it is there.
void TakeWaitingClient(PipeEnd &e) {
  if (e.bServer) AcceptOn(e, -1, false);
}

DWORD ReadOperation(PipeEnd &e, void *pBuffer, DWORD nBytes, DWORD *pnRead, int nCancel, bool bBlock) {
  TakeWaitingClient(e);
  for (;;) {
    int fd;
    {
      std::lock_guard<std::mutex> g(e.lock);
      DWORD dwError = TryRead(e, pBuffer, nBytes, pnRead);
      if (dwError != ERROR_IO_PENDING || !bBlock) return dwError;
      fd = dup(e.nConn);  // a disconnect may close the end's own descriptor meanwhile
    }
    if (fd < 0) return WinErrorFromHost(errno);
    DWORD dwWait = WaitReadable(fd, nCancel, -1);
    close(fd);
    if (dwWait != ERROR_SUCCESS) return dwWait;
  }
}

DWORD WriteMessage(PipeEnd &e, const void *pBuffer, DWORD nBytes, DWORD *pnWritten) {
  *pnWritten = 0;
  TakeWaitingClient(e);
  int fd;
  {
    std::lock_guard<std::mutex> g(e.lock);
    if (e.nConn < 0) return e.bServer && e.bListening ? DWORD(ERROR_PIPE_LISTENING) : DWORD(ERROR_PIPE_NOT_CONNECTED);
    if (e.bDisconnected) return ERROR_PIPE_NOT_CONNECTED;
    fd = dup(e.nConn);
  }
  if (fd < 0) return WinErrorFromHost(errno);
  DWORD dwError = SendFrame(fd, kFrameData, pBuffer, nBytes);
  close(fd);
  if (dwError == ERROR_SUCCESS) *pnWritten = nBytes;
  return dwError;
}

// ---- Handles ----

class PipeHandle : public IoObject {
public:
  explicit PipeHandle(std::shared_ptr<PipeEnd> pEnd) : m_pEnd(std::move(pEnd)) {}
  ~PipeHandle() override { m_pEnd->CancelWaits(); }

  DWORD Read(void *pBuffer, DWORD nBytes, DWORD *pnRead, DWORD dwAccess) override {
    if (!(dwAccess & FILE_READ_DATA)) return ERROR_ACCESS_DENIED;
    return ReadOperation(*m_pEnd, pBuffer, nBytes, pnRead, -1, true);
  }
  DWORD Write(const void *pBuffer, DWORD nBytes, DWORD *pnWritten, DWORD dwAccess) override {
    *pnWritten = 0;
    if (!(dwAccess & FILE_WRITE_DATA)) return ERROR_ACCESS_DENIED;
    return WriteMessage(*m_pEnd, pBuffer, nBytes, pnWritten);
  }
  // Waits until the other end has read everything written, or has gone.
  DWORD Flush(DWORD dwAccess) override {
    if (!(dwAccess & FILE_WRITE_DATA)) return ERROR_ACCESS_DENIED;
    TakeWaitingClient(*m_pEnd);
    int fd;
    {
      std::lock_guard<std::mutex> g(m_pEnd->lock);
      if (m_pEnd->nConn < 0) return ERROR_PIPE_NOT_CONNECTED;
      fd = dup(m_pEnd->nConn);
    }
    if (fd < 0) return WinErrorFromHost(errno);
    int nSleepUs = 200;
    for (;;) {
      int nQueued = 0;
      if (ioctl(fd, SIOCOUTQ, &nQueued) != 0 || nQueued <= 0) break;
      pollfd p = {fd, POLLRDHUP, 0};
      if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLRDHUP | POLLERR))) break;
      usleep(nSleepUs);
      nSleepUs = std::min(nSleepUs * 2, 10000);
    }
    close(fd);
    return ERROR_SUCCESS;
  }

  bool OverlappedIo() const override { return m_pEnd->bOverlapped; }
  DWORD ReadOverlapped(void *pBuffer, DWORD nBytes, DWORD *pnRead, OVERLAPPED *pOverlapped, DWORD dwAccess) override {
    *pnRead = 0;
    if (!(dwAccess & FILE_READ_DATA)) return ERROR_ACCESS_DENIED;
    std::shared_ptr<PipeEnd> pEnd = m_pEnd;
    return RunOverlapped(pEnd, pOverlapped, pnRead, [pEnd, pBuffer, nBytes](int nCancel, bool bBlock, DWORD *pn) {
      return ReadOperation(*pEnd, pBuffer, nBytes, pn, nCancel, bBlock);
    });
  }
  DWORD WriteOverlapped(const void *pBuffer, DWORD nBytes, DWORD *pnWritten, OVERLAPPED *pOverlapped,
                        DWORD dwAccess) override {
    *pnWritten = 0;
    if (!(dwAccess & FILE_WRITE_DATA)) return ERROR_ACCESS_DENIED;
    std::shared_ptr<PipeEnd> pEnd = m_pEnd;
    // A message goes into the socket's buffer at once.
    return RunOverlapped(pEnd, pOverlapped, pnWritten, [pEnd, pBuffer, nBytes](int, bool, DWORD *pn) {
      return WriteMessage(*pEnd, pBuffer, nBytes, pn);
    });
  }
  void CancelPending() override { m_pEnd->CancelWaits(); }

  DWORD Transact(const void *pIn, DWORD nIn, void *pOut, DWORD nOut, DWORD *pnRead, OVERLAPPED *pOverlapped,
                 DWORD dwAccess) {
    *pnRead = 0;
    if ((dwAccess & (FILE_READ_DATA | FILE_WRITE_DATA)) != (FILE_READ_DATA | FILE_WRITE_DATA)) return ERROR_ACCESS_DENIED;
    {
      std::lock_guard<std::mutex> g(m_pEnd->lock);
      if (m_pEnd->dwReadMode != PIPE_READMODE_MESSAGE) return ERROR_BAD_PIPE;
      // Unread data in the pipe: the answer could not be told from it.
      pollfd p = {m_pEnd->nConn, POLLIN, 0};
      if (m_pEnd->bPending || (m_pEnd->nConn >= 0 && poll(&p, 1, 0) > 0 && (p.revents & POLLIN) &&
                               !(p.revents & POLLHUP)))
        return ERROR_PIPE_BUSY;
    }
    DWORD nWritten = 0;
    DWORD dwError = WriteMessage(*m_pEnd, pIn, nIn, &nWritten);
    if (dwError != ERROR_SUCCESS) return dwError;
    if (pOverlapped && m_pEnd->bOverlapped) {
      std::shared_ptr<PipeEnd> pEnd = m_pEnd;
      return RunOverlapped(pEnd, pOverlapped, pnRead, [pEnd, pOut, nOut](int nCancel, bool bBlock, DWORD *pn) {
        return ReadOperation(*pEnd, pOut, nOut, pn, nCancel, bBlock);
      });
    }
    return ReadOperation(*m_pEnd, pOut, nOut, pnRead, -1, true);
  }

  DWORD SetReadMode(DWORD dwMode) {
    std::lock_guard<std::mutex> g(m_pEnd->lock);
    if ((dwMode & PIPE_READMODE_MESSAGE) && m_pEnd->dwPipeType != PIPE_TYPE_MESSAGE) return ERROR_INVALID_PARAMETER;
    m_pEnd->dwReadMode = dwMode & PIPE_READMODE_MESSAGE;
    return ERROR_SUCCESS;
  }

  const std::shared_ptr<PipeEnd> &End() const { return m_pEnd; }

protected:
  std::shared_ptr<PipeEnd> m_pEnd;
};

class PipeServer : public PipeHandle {
public:
  PipeServer(std::shared_ptr<PipeEnd> pEnd, PipeName name, uint32_t nSlot, uint64_t nNonce, int nSlotLock)
      : PipeHandle(std::move(pEnd)), m_name(std::move(name)), m_nSlot(nSlot), m_nNonce(nNonce), m_nSlotLock(nSlotLock) {}

  ~PipeServer() override {
    {
      std::lock_guard<std::mutex> g(m_pEnd->lock);
      if (m_pEnd->nConn >= 0) shutdown(m_pEnd->nConn, SHUT_RDWR);
      if (m_pEnd->nListen >= 0) shutdown(m_pEnd->nListen, SHUT_RDWR);
    }
    SetSlotState(kSlotFree);
    close(m_nSlotLock);
  }

  DWORD Connect(OVERLAPPED *pOverlapped) {
    bool bReopen = false;
    {
      std::lock_guard<std::mutex> g(m_pEnd->lock);
      if (m_pEnd->nConn >= 0) {
        char c;
        bool bGone = m_pEnd->bPeerGone || recv(m_pEnd->nConn, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
        return bGone ? DWORD(ERROR_NO_DATA) : DWORD(ERROR_PIPE_CONNECTED);
      }
      bReopen = !m_pEnd->bListening;
      m_pEnd->bListening = true;
    }
    if (bReopen) SetSlotState(kSlotListening, kSlotDisconnected);
    // A client that connected before this call: "connected" at once.
    DWORD dwNow = AcceptOn(*m_pEnd, -1, false);
    if (dwNow == ERROR_SUCCESS) return ERROR_PIPE_CONNECTED;
    if (dwNow != ERROR_IO_PENDING) return dwNow;
    if (pOverlapped && m_pEnd->bOverlapped) {
      DWORD nDone = 0;
      std::shared_ptr<PipeEnd> pEnd = m_pEnd;
      return RunOverlapped(pEnd, pOverlapped, &nDone, [pEnd](int nCancel, bool bBlock, DWORD *) {
        return AcceptOn(*pEnd, nCancel, bBlock);
      });
    }
    return AcceptOn(*m_pEnd, -1, true);
  }

  DWORD Disconnect() {
    m_pEnd->CancelWaits();
    {
      std::lock_guard<std::mutex> g(m_pEnd->lock);
      if (m_pEnd->nConn >= 0) {
        SendFrame(m_pEnd->nConn, kFrameBye, nullptr, 0, false);
        shutdown(m_pEnd->nConn, SHUT_RDWR);
        close(m_pEnd->nConn);
        m_pEnd->nConn = -1;
      }
      // Clients that connected but were never accepted go too.
      int fd;
      while ((fd = accept4(m_pEnd->nListen, nullptr, nullptr, SOCK_CLOEXEC)) >= 0) close(fd);
      m_pEnd->bListening = false;
      m_pEnd->bPeerGone = false;
      m_pEnd->bPending = false;
      m_pEnd->strPending.clear();
      m_pEnd->bReadOnce = false;
      m_pEnd->client = ClientIdentity();
    }
    SetSlotState(kSlotDisconnected);
    return ERROR_SUCCESS;
  }

private:
  // Changes this instance's slot (only from dwFrom, when given).
  void SetSlotState(uint32_t dwState, uint32_t dwFrom = ~0u) {
    std::unique_ptr<PipeFile> f;
    if (PipeFile::Lock(m_name, &f) != ERROR_SUCCESS) return;
    FileSlot &slot = f->slots[m_nSlot];
    if (slot.nNonce != m_nNonce || slot.dwPid != DWORD(getpid())) return;
    if (dwFrom != ~0u && slot.dwState != dwFrom) return;
    slot.dwState = dwState;
    if (dwState == kSlotFree) slot.nNonce = 0;
    f->Save();
  }

  PipeName m_name;
  uint32_t m_nSlot;
  uint64_t m_nNonce;
  int m_nSlotLock;  // holds the slot's lock while the instance exists
};

// ---- Descriptors ----

sec::Descriptor DefaultPipeDescriptor() {
  std::shared_ptr<Token> t = EffectiveToken();
  sec::Descriptor sd;
  sd.control = SE_DACL_PRESENT;
  sd.owner = t->user.sid;
  auto allow = [&](const SidBytes &sid, ACCESS_MASK mask) {
    sec::Ace ace;
    ace.mask = mask;
    ace.sid = sid;
    sd.dacl.push_back(ace);
  };
  allow(MakeSid(5, {18}), FILE_ALL_ACCESS);
  allow(MakeSid(5, {32, 544}), FILE_ALL_ACCESS);
  allow(t->user.sid, FILE_ALL_ACCESS);
  allow(MakeSid(1, {0}), FILE_GENERIC_READ);
  allow(MakeSid(5, {7}), FILE_GENERIC_READ);
  return sd;
}

bool HeaderDescriptor(const FileHeader &h, sec::Descriptor *pOut) {
  return h.nDescriptor > 0 && h.nDescriptor <= kMaxDescriptor && sec::ParseDescriptor(h.descriptor, pOut);
}

ACCESS_MASK ServerAccess(DWORD dwOpenMode) {
  ACCESS_MASK dw = SYNCHRONIZE | READ_CONTROL | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;
  if (dwOpenMode & PIPE_ACCESS_INBOUND) dw |= FILE_GENERIC_READ;
  if (dwOpenMode & PIPE_ACCESS_OUTBOUND) dw |= FILE_GENERIC_WRITE;
  if (dwOpenMode & WRITE_DAC) dw |= WRITE_DAC;
  if (dwOpenMode & WRITE_OWNER) dw |= WRITE_OWNER;
  return dw;
}

DWORD CreateInstance(const char *pszName, DWORD dwOpenMode, DWORD dwPipeMode, DWORD nMaxInstances,
                     DWORD nDefaultTimeOut, LPSECURITY_ATTRIBUTES psa, HANDLE *pHandle) {
  const DWORD dwAccess = dwOpenMode & PIPE_ACCESS_DUPLEX;
  const DWORD dwType = dwPipeMode & PIPE_TYPE_MESSAGE;
  const DWORD dwReadMode = dwPipeMode & PIPE_READMODE_MESSAGE;
  if (!dwAccess || nMaxInstances == 0 || nMaxInstances > kMaxSlots || (dwReadMode && !dwType))
    return ERROR_INVALID_PARAMETER;
  PipeName name;
  DWORD dwError = ResolvePipeName(pszName, &name);
  if (dwError != ERROR_SUCCESS) return dwError;
  sec::Descriptor sd = DefaultPipeDescriptor();
  if (psa && psa->lpSecurityDescriptor && !sec::ParseDescriptor(psa->lpSecurityDescriptor, &sd))
    return ERROR_INVALID_SECURITY_DESCR;
  std::string strDescriptor = sec::SelfRelativeBytes(sd, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                                                             DACL_SECURITY_INFORMATION);
  if (strDescriptor.size() > kMaxDescriptor) return ERROR_INVALID_SECURITY_DESCR;

  std::unique_ptr<PipeFile> f;
  dwError = PipeFile::Lock(name, &f);
  if (dwError != ERROR_SUCCESS) return dwError;
  uint32_t nLive = f->LiveCount();
  if (nLive > 0) {
    // A further instance: the pipe's own descriptor must let the caller add one.
    sec::Descriptor existing;
    if (dwOpenMode & FILE_FLAG_FIRST_PIPE_INSTANCE) return ERROR_ACCESS_DENIED;
    if (!HeaderDescriptor(f->header, &existing) ||
        !sec::GrantedAccess(existing, *EffectiveToken(), FILE_CREATE_PIPE_INSTANCE, sec::kFileMapping))
      return ERROR_ACCESS_DENIED;
    if (f->header.dwOpenAccess != dwAccess || f->header.dwPipeType != dwType) return ERROR_ACCESS_DENIED;
    if (nLive >= f->header.nMaxInstances) return ERROR_PIPE_BUSY;
  } else {
    memset(&f->header, 0, sizeof f->header);
    memcpy(f->header.szMagic, kMagic, sizeof kMagic);
    f->header.nMaxInstances = nMaxInstances;
    f->header.dwPipeType = dwType;
    f->header.dwOpenAccess = dwAccess;
    f->header.dwDefaultTimeout = nDefaultTimeOut ? nDefaultTimeOut : kDefaultTimeout;
    f->header.nDescriptor = uint32_t(strDescriptor.size());
    memcpy(f->header.descriptor, strDescriptor.data(), strDescriptor.size());
    memset(f->slots, 0, sizeof f->slots);
  }
  uint32_t nSlot = 0;
  while (nSlot < kMaxSlots && f->Live(nSlot)) ++nSlot;
  if (nSlot == kMaxSlots) return ERROR_PIPE_BUSY;

  uint64_t nNonce = NewNonce();
  int nListen = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (nListen < 0) return WinErrorFromHost(errno);
  sockaddr_un addr;
  socklen_t nAddr = SocketAddress(name, nSlot, nNonce, &addr);
  int nSlotLock = open(name.strFile.c_str(), O_RDWR | O_CLOEXEC);
  if (bind(nListen, reinterpret_cast<sockaddr *>(&addr), nAddr) != 0 || listen(nListen, 16) != 0 || nSlotLock < 0 ||
      !LockByte(nSlotLock, kGuardByte + 1 + nSlot, F_WRLCK, false)) {
    dwError = WinErrorFromHost(errno);
    close(nListen);
    if (nSlotLock >= 0) close(nSlotLock);
    return dwError;
  }
  f->slots[nSlot] = FileSlot{kSlotListening, DWORD(getpid()), nNonce};
  f->Save();

  auto pEnd = std::make_shared<PipeEnd>(true, dwType, dwReadMode, (dwOpenMode & FILE_FLAG_OVERLAPPED) != 0);
  pEnd->nListen = nListen;
  pEnd->bListening = true;
  auto pServer = std::make_shared<PipeServer>(pEnd, name, nSlot, nNonce, nSlotLock);
  *pHandle = InsertHandle(pServer, ServerAccess(dwOpenMode), psa && psa->bInheritHandle);
  return ERROR_SUCCESS;
}

// The first free instance of a pipe, connected (the pipe's file locked).
DWORD ConnectToInstance(const PipeName &name, PipeFile &f, int *pFd) {
  for (uint32_t i = 0; i < kMaxSlots; ++i) {
    if (f.slots[i].dwState != kSlotListening || !f.Live(i)) continue;
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return WinErrorFromHost(errno);
    sockaddr_un addr;
    socklen_t nAddr = SocketAddress(name, i, f.slots[i].nNonce, &addr);
    int r;
    do r = connect(fd, reinterpret_cast<sockaddr *>(&addr), nAddr);
    while (r != 0 && errno == EINTR);
    if (r != 0) {
      close(fd);
      continue;
    }
    f.slots[i].dwState = kSlotConnected;
    f.Save();
    *pFd = fd;
    return ERROR_SUCCESS;
  }
  return ERROR_PIPE_BUSY;
}

// The pipe's instances: ERROR_FILE_NOT_FOUND when there are none, else whether one is free.
DWORD InstanceState(const PipeName &name, bool *pFree, DWORD *pdwDefaultTimeout) {
  std::unique_ptr<PipeFile> f;
  DWORD dwError = PipeFile::Lock(name, &f);
  if (dwError != ERROR_SUCCESS) return dwError;
  bool bAny = false;
  *pFree = false;
  for (uint32_t i = 0; i < kMaxSlots; ++i) {
    if (!f->Live(i)) continue;
    bAny = true;
    *pFree = *pFree || f->slots[i].dwState == kSlotListening;
  }
  if (pdwDefaultTimeout) *pdwDefaultTimeout = f->header.dwDefaultTimeout;
  return bAny ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

}  // namespace

bool IsPipePath(const char *pszPath) { return HasPipePrefix(pszPath); }

HANDLE OpenPipeClient(const char *pszPath, DWORD dwDesiredAccess, DWORD dwFlagsAndAttributes, bool bInherit) {
  PipeName name;
  DWORD dwError = ResolvePipeName(pszPath, &name);
  if (dwError != ERROR_SUCCESS) {
    SetLastError(dwError == ERROR_INVALID_NAME ? DWORD(ERROR_FILE_NOT_FOUND) : dwError);
    return INVALID_HANDLE_VALUE;
  }
  ACCESS_MASK access = MapFileAccess(dwDesiredAccess);
  DWORD dwLevel = (dwFlagsAndAttributes & SECURITY_SQOS_PRESENT) ? (dwFlagsAndAttributes >> 16) & 3
                                                                  : DWORD(SecurityImpersonation);
  std::unique_ptr<PipeFile> f;
  dwError = PipeFile::Lock(name, &f);
  if (dwError != ERROR_SUCCESS) {
    SetLastError(dwError);
    return INVALID_HANDLE_VALUE;
  }
  if (f->LiveCount() == 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  sec::Descriptor sd;
  bool bReadWanted = (access & FILE_READ_DATA) != 0, bWriteWanted = (access & FILE_WRITE_DATA) != 0;
  ACCESS_MASK granted = HeaderDescriptor(f->header, &sd)
                            ? sec::GrantedAccess(sd, *EffectiveToken(), access, sec::kFileMapping)
                            : 0;
  if ((granted & access) != access || (bReadWanted && !(f->header.dwOpenAccess & PIPE_ACCESS_OUTBOUND)) ||
      (bWriteWanted && !(f->header.dwOpenAccess & PIPE_ACCESS_INBOUND))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  int fd = -1;
  dwError = ConnectToInstance(name, *f, &fd);
  if (dwError != ERROR_SUCCESS) {
    SetLastError(dwError);
    return INVALID_HANDLE_VALUE;
  }
  DWORD dwType = f->header.dwPipeType;
  f.reset();
  std::string strHello = HelloText(dwLevel);
  SendFrame(fd, kFrameHello, strHello.data(), strHello.size());
  auto pEnd = std::make_shared<PipeEnd>(false, dwType, PIPE_READMODE_BYTE, (dwFlagsAndAttributes & FILE_FLAG_OVERLAPPED) != 0);
  pEnd->nConn = fd;
  HANDLE h = InsertHandle(std::make_shared<PipeHandle>(pEnd), access, bInherit);
  SetLastError(ERROR_SUCCESS);
  return h;
}

DWORD PipeClientToken(HANDLE hPipe, std::shared_ptr<Token> *pToken) {
  std::shared_ptr<PipeServer> p = ReferenceHandleAs<PipeServer>(hPipe);
  if (!p) return ERROR_INVALID_HANDLE;
  ClientIdentity id;
  {
    std::lock_guard<std::mutex> g(p->End()->lock);
    if (p->End()->nConn < 0 || !p->End()->bReadOnce) return ERROR_CANNOT_IMPERSONATE;
    id = p->End()->client;
  }
  std::shared_ptr<Token> t = CreateAccountToken(id.strUser, id.dwSession, id.dwLogonType);
  if (!t) return ERROR_CANNOT_IMPERSONATE;
  if (!id.bLogonSid) {
    t->groups.erase(std::remove_if(t->groups.begin(), t->groups.end(),
                                   [](const Token::Group &g) {
                                     return (g.dwAttributes & SE_GROUP_LOGON_ID) == SE_GROUP_LOGON_ID;
                                   }),
                    t->groups.end());
  }
  t->type = TokenImpersonation;
  t->level = SECURITY_IMPERSONATION_LEVEL(std::min<DWORD>(id.dwLevel, SecurityDelegation));
  *pToken = t;
  return ERROR_SUCCESS;
}

}  // namespace w32

using namespace w32;

W32API_FN HANDLE WINAPI CreateNamedPipeA(LPCSTR lpName, DWORD dwOpenMode, DWORD dwPipeMode, DWORD nMaxInstances,
                                         DWORD, DWORD, DWORD nDefaultTimeOut,
                                         LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
  HANDLE h = INVALID_HANDLE_VALUE;
  DWORD dwError = CreateInstance(lpName, dwOpenMode, dwPipeMode, nMaxInstances, nDefaultTimeOut, lpSecurityAttributes, &h);
  SetLastError(dwError);
  return dwError == ERROR_SUCCESS ? h : INVALID_HANDLE_VALUE;
}

W32API_FN BOOL WINAPI ConnectNamedPipe(HANDLE hNamedPipe, LPOVERLAPPED lpOverlapped) {
  std::shared_ptr<PipeServer> p = ReferenceHandleAs<PipeServer>(hNamedPipe);
  if (!p) return WinFail(ERROR_INVALID_HANDLE);
  DWORD dwError = p->Connect(lpOverlapped);
  return dwError == ERROR_SUCCESS ? TRUE : WinFail(dwError);
}

W32API_FN BOOL WINAPI DisconnectNamedPipe(HANDLE hNamedPipe) {
  std::shared_ptr<PipeServer> p = ReferenceHandleAs<PipeServer>(hNamedPipe);
  if (!p) return WinFail(ReferenceHandleAs<PipeHandle>(hNamedPipe) ? ERROR_INVALID_FUNCTION : ERROR_INVALID_HANDLE);
  DWORD dwError = p->Disconnect();
  return dwError == ERROR_SUCCESS ? TRUE : WinFail(dwError);
}

W32API_FN BOOL WINAPI WaitNamedPipeA(LPCSTR lpNamedPipeName, DWORD nTimeOut) {
  PipeName name;
  DWORD dwError = ResolvePipeName(lpNamedPipeName, &name);
  if (dwError != ERROR_SUCCESS) return WinFail(dwError == ERROR_INVALID_NAME ? ERROR_BAD_PATHNAME : dwError);
  using Clock = std::chrono::steady_clock;
  Clock::time_point start = Clock::now();
  int nSleepUs = 500;
  for (bool bFirst = true;; bFirst = false) {
    bool bFree = false;
    DWORD dwDefault = kDefaultTimeout;
    dwError = InstanceState(name, &bFree, &dwDefault);
    if (dwError != ERROR_SUCCESS) return WinFail(dwError);
    if (bFree) return TRUE;
    if (bFirst && nTimeOut == NMPWAIT_USE_DEFAULT_WAIT) nTimeOut = dwDefault;
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    if (nTimeOut != NMPWAIT_WAIT_FOREVER && elapsed >= int64_t(nTimeOut)) return WinFail(ERROR_SEM_TIMEOUT);
    usleep(nSleepUs);
    nSleepUs = std::min(nSleepUs * 2, 10000);
  }
}

W32API_FN BOOL WINAPI SetNamedPipeHandleState(HANDLE hNamedPipe, LPDWORD lpMode, LPDWORD, LPDWORD) {
  DWORD dwAccess = 0;
  std::shared_ptr<PipeHandle> p = ReferenceHandleAs<PipeHandle>(hNamedPipe, &dwAccess);
  if (!p) return WinFail(ERROR_INVALID_HANDLE);
  if (!(dwAccess & FILE_WRITE_ATTRIBUTES)) return WinFail(ERROR_ACCESS_DENIED);
  if (!lpMode) return TRUE;
  DWORD dwError = p->SetReadMode(*lpMode);
  return dwError == ERROR_SUCCESS ? TRUE : WinFail(dwError);
}

W32API_FN BOOL WINAPI TransactNamedPipe(HANDLE hNamedPipe, LPVOID lpInBuffer, DWORD nInBufferSize, LPVOID lpOutBuffer,
                                        DWORD nOutBufferSize, LPDWORD lpBytesRead, LPOVERLAPPED lpOverlapped) {
  DWORD dwAccess = 0;
  std::shared_ptr<PipeHandle> p = ReferenceHandleAs<PipeHandle>(hNamedPipe, &dwAccess);
  if (!p) return WinFail(ERROR_INVALID_HANDLE);
  DWORD nRead = 0;
  DWORD dwError = p->Transact(lpInBuffer, nInBufferSize, lpOutBuffer, nOutBufferSize, &nRead, lpOverlapped, dwAccess);
  if (lpBytesRead) *lpBytesRead = nRead;
  return dwError == ERROR_SUCCESS ? TRUE : WinFail(dwError);
}

W32API_FN BOOL WINAPI CallNamedPipeA(LPCSTR lpNamedPipeName, LPVOID lpInBuffer, DWORD nInBufferSize,
                                     LPVOID lpOutBuffer, DWORD nOutBufferSize, LPDWORD lpBytesRead, DWORD nTimeOut) {
  if (lpBytesRead) *lpBytesRead = 0;
  HANDLE h = CreateFileA(lpNamedPipeName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PIPE_BUSY) {
    if (!WaitNamedPipeA(lpNamedPipeName, nTimeOut)) return FALSE;
    h = CreateFileA(lpNamedPipeName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                    nullptr);
  }
  if (h == INVALID_HANDLE_VALUE) return FALSE;
  DWORD dwMode = PIPE_READMODE_MESSAGE;
  BOOL bOk = SetNamedPipeHandleState(h, &dwMode, nullptr, nullptr) &&
             TransactNamedPipe(h, lpInBuffer, nInBufferSize, lpOutBuffer, nOutBufferSize, lpBytesRead, nullptr);
  DWORD dwError = GetLastError();
  CloseHandle(h);
  SetLastError(bOk ? DWORD(ERROR_SUCCESS) : dwError);
  return bOk;
}

W32API_FN BOOL WINAPI GetNamedPipeClientProcessId(HANDLE Pipe, PULONG ClientProcessId) {
  std::shared_ptr<PipeServer> p = ReferenceHandleAs<PipeServer>(Pipe);
  if (!p) return WinFail(ERROR_INVALID_HANDLE);
  if (!ClientProcessId) return WinFail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> g(p->End()->lock);
  if (p->End()->nConn < 0) return WinFail(ERROR_PIPE_NOT_CONNECTED);
  *ClientProcessId = p->End()->client.dwPid;
  return TRUE;
}
