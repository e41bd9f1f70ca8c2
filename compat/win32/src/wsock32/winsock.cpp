// Windows Sockets 1.1 over the host's sockets (winsock_host.cpp).
//
// A SOCKET is a handle of the process's handle table (CloseHandle closes it too).  The host
// descriptor behind it is always non-blocking; blocking calls wait here, so that Windows' rules
// hold: SO_RCVTIMEO and SO_SNDTIMEO in milliseconds, a blocking connect that gives up after the
// layer's connect time limit, select's reading of a failed connect as an exception, and errors
// as Winsock codes.
#include <winsock.h>

#include "kernel32/handles.h"
#include "machine/machine.h"
#include "net.h"

#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace w32 {

namespace {

using net::Inet4;

// One socket as the handle table holds it. Calls work on a shared_ptr from Lookup, so the object
// and its descriptor outlive a close in another thread until the last call has returned. The
// changing fields are atomic because several threads may use one socket and there is no lock per
// socket.
class Socket : public KernelObject {
public:
  // For streams a connect moves kIdle to kConnecting or straight to kConnected, and FinishConnect
  // settles kConnecting as kConnected or back to kIdle. shutdown leaves the state alone and sets
  // the m_bShut flags instead.
  enum State { kIdle, kConnecting, kConnected, kListening };

  Socket(int fd, int nType) : m_fd(fd), m_nType(nType) {}
  // The descriptor is closed here, with the last reference, and not in closesocket. Its number
  // therefore cannot be reused by the host while another thread still polls it.
  ~Socket() override { close(m_fd); }

  bool IsStream() const { return m_nType == SOCK_STREAM; }

  const int m_fd;
  const int m_nType;
  std::atomic<int> m_state{kIdle};
  // Set by bind, by connect and for accepted sockets. bind refuses a socket that has it; listen
  // and getsockname refuse one that lacks it.
  std::atomic<bool> m_bBound{false};
  // What the program asked for with FIONBIO. The host descriptor is non-blocking in either case;
  // WaitOrFail reads this flag to choose between waiting and WSAEWOULDBLOCK.
  std::atomic<bool> m_bNonBlocking{false};
  std::atomic<bool> m_bShutReceive{false}, m_bShutSend{false};
  // Set before the handle is closed, so that Lookup refuses the socket and WaitReady, once woken,
  // reports WSAEINTR.
  std::atomic<bool> m_bClosed{false};
  std::atomic<DWORD> m_dwReceiveTimeout{0}, m_dwSendTimeout{0};  // 0: no limit
  std::atomic<int> m_nConnectError{0};  // host errno of a failed connect that select saw
  std::atomic<int> m_nSendBuffer{0}, m_nReceiveBuffer{0};  // sizes set by setsockopt
};

// Guards both the startup count and g_sockets. It is not recursive, so code that holds it must not
// call Started or Lookup.
std::mutex g_startLock;
int g_nStartups = 0;
std::vector<std::pair<HANDLE, std::weak_ptr<Socket>>> g_sockets;  // for WSACleanup

// The answer holds for the moment of the call; another thread's WSACleanup may end Winsock right
// after it.
bool Started() {
  std::lock_guard<std::mutex> lock(g_startLock);
  return g_nStartups > 0;
}

// Sets the last error and gives the value to return. Functions that return a SOCKET cast the
// result, which turns SOCKET_ERROR (-1) into INVALID_SOCKET.
int Fail(int nError) {
  SetLastError((DWORD)nError);
  return SOCKET_ERROR;
}

// Takes a positive errno, while the net::Host functions return it negated, so callers pass -n. For
// example, -ECONNREFUSED from HostConnect is passed as ECONNREFUSED and becomes WSAECONNREFUSED.
// Codes without a counterpart become WSAEINVAL.
int WsaFromErrno(int nErrno) {
  switch (nErrno) {
    case EINTR: return WSAEINTR;
    case EBADF: return WSAEBADF;
    case EACCES: case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE: case ENFILE: return WSAEMFILE;
    // EWOULDBLOCK is the same number as EAGAIN on Linux, so a case of its own would not compile
    // there.
    case EAGAIN: return WSAEWOULDBLOCK;
    case EINPROGRESS: return WSAEINPROGRESS;
    case EALREADY: return WSAEALREADY;
    case ENOTSOCK: return WSAENOTSOCK;
    case EDESTADDRREQ: return WSAEDESTADDRREQ;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EPROTOTYPE: return WSAEPROTOTYPE;
    case ENOPROTOOPT: return WSAENOPROTOOPT;
    case EPROTONOSUPPORT: return WSAEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT: return WSAESOCKTNOSUPPORT;
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
    case EPFNOSUPPORT: return WSAEPFNOSUPPORT;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ENETRESET: return WSAENETRESET;
    case ECONNABORTED: return WSAECONNABORTED;
    // The host reports a write to a broken connection as EPIPE; Winsock has no such code, so it
    // joins the reset.
    case ECONNRESET: case EPIPE: return WSAECONNRESET;
    case ENOBUFS: case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETOOMANYREFS: return WSAETOOMANYREFS;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case ELOOP: return WSAELOOP;
    case ENAMETOOLONG: return WSAENAMETOOLONG;
    case EHOSTDOWN: return WSAEHOSTDOWN;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return WSAEINVAL;
  }
}

// The socket a handle names; null with the last error set when Winsock is not started or the
// handle is no open socket.
std::shared_ptr<Socket> Lookup(SOCKET s) {
  if (!Started()) {
    SetLastError(WSANOTINITIALISED);
    return nullptr;
  }
  std::shared_ptr<Socket> p = ReferenceHandleAs<Socket>((HANDLE)s);
  if (!p || p->m_bClosed) {
    SetLastError(WSAENOTSOCK);
    return nullptr;
  }
  return p;
}

// Wraps a host descriptor in a Socket, which owns it from here on, and enters it in the handle
// table and in g_sockets. pOut gives accept the object so that it can set the state before the
// program learns the handle.
SOCKET AddSocket(int fd, int nType, std::shared_ptr<Socket> *pOut = nullptr) {
  auto p = std::make_shared<Socket>(fd, nType);
  HANDLE h = InsertHandle(p, 0);
  std::lock_guard<std::mutex> lock(g_startLock);
  // Entries of sockets already destroyed are dropped on each addition, which keeps the list from
  // growing in a program that opens and closes many. The last entry fills the gap, so i stays
  // where it is to test the one moved in.
  for (size_t i = 0; i < g_sockets.size();) {
    if (g_sockets[i].second.expired()) {
      g_sockets[i] = g_sockets.back();
      g_sockets.pop_back();
    } else {
      ++i;
    }
  }
  // The list holds a weak reference; a shared one would keep the descriptor open after the program
  // closed the handle.
  g_sockets.emplace_back(h, p);
  if (pOut) *pOut = p;
  return (SOCKET)h;
}

// Returns 0 or a Winsock error and does not set the last error; that is left to the caller's Fail.
// Address and port stay in network byte order, as Inet4 keeps them.
int AddressIn(const struct sockaddr *name, int namelen, Inet4 *pOut) {
  if (!name || namelen < (int)sizeof(struct sockaddr_in)) return WSAEFAULT;
  const struct sockaddr_in *pIn = (const struct sockaddr_in *)name;
  if (pIn->sin_family != AF_INET) return WSAEAFNOSUPPORT;
  pOut->addr = pIn->sin_addr.s_addr;
  pOut->port = pIn->sin_port;
  return 0;
}

// The reverse of AddressIn. A buffer shorter than sockaddr_in is refused rather than filled in
// part, and on success *namelen becomes the size written.
int AddressOut(const Inet4 &addr, struct sockaddr *name, int *namelen) {
  if (!name || !namelen || *namelen < (int)sizeof(struct sockaddr_in)) return WSAEFAULT;
  struct sockaddr_in *pIn = (struct sockaddr_in *)name;
  memset(pIn, 0, sizeof *pIn);
  pIn->sin_family = AF_INET;
  pIn->sin_port = addr.port;
  pIn->sin_addr.s_addr = addr.addr;
  *namelen = (int)sizeof *pIn;
  return 0;
}

// Waits until the socket's descriptor has one of the events: 1 when it has, 0 when the time
// (INFINITE: none) ran out, or minus a Winsock error (WSAEINTR when the socket was closed).
int WaitReady(Socket &sock, short nEvents, DWORD dwTimeoutMs) {
  using Clock = std::chrono::steady_clock;
  // The deadline is fixed once, so a poll interrupted by a signal does not lengthen the wait: of
  // 5000 ms, an interruption after 2000 leaves 3000 for the next round. With INFINITE the value is
  // not used.
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(dwTimeoutMs);
  for (;;) {
    if (sock.m_bClosed) return -WSAEINTR;
    int nWait = -1;
    if (dwTimeoutMs != INFINITE) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      // Once the time is up this is 0, and poll looks one last time without waiting.
      nWait = left > 0 ? (int)left : 0;
    }
    struct pollfd pfd = {sock.m_fd, nEvents, 0};
    int n = poll(&pfd, 1, nWait);
    // Tested again because closesocket wakes the poll by shutting the descriptor down, which looks
    // like an ordinary event.
    if (sock.m_bClosed) return -WSAEINTR;
    // poll also returns for errors and hang-ups that were not asked for. They count as ready, and
    // the host call the caller then makes reports the actual error.
    if (n > 0) return 1;
    if (n == 0 && nWait >= 0) return 0;
    if (n < 0 && errno != EINTR) return -WsaFromErrno(errno);
  }
}

// Blocking sockets wait for the events, non-blocking ones fail with WSAEWOULDBLOCK.  0 to try
// again, else the Winsock error.
int WaitOrFail(Socket &sock, short nEvents, DWORD dwTimeoutMs) {
  // The flag is read anew whenever a call would block, so a change through ioctlsocket takes
  // effect the next time the host has nothing to give or take.
  if (sock.m_bNonBlocking) return WSAEWOULDBLOCK;
  // A stored timeout of 0 means no limit and has to become INFINITE, since WaitReady would take 0
  // as a single look. The time counts for this one wait: a send that waits three times may take up
  // to three times the limit.
  int n = WaitReady(sock, nEvents, dwTimeoutMs ? dwTimeoutMs : INFINITE);
  return n > 0 ? 0 : n == 0 ? WSAETIMEDOUT : -n;
}

// The connect that select or a blocking connect saw finish: 0 when it succeeded, else the host
// errno (kept for getsockopt SO_ERROR).
int FinishConnect(Socket &sock) {
  // Reading SO_ERROR clears it on the host, so the result is fetched once and a failure is kept in
  // m_nConnectError. If the option cannot be read, the connect counts as failed with EINVAL.
  int nError = 0;
  if (net::HostGetOption(sock.m_fd, net::kOptError, &nError) < 0) nError = EINVAL;
  if (nError == 0) {
    sock.m_state = Socket::kConnected;
  } else {
    sock.m_nConnectError = nError;
    sock.m_state = Socket::kIdle;
  }
  return nError;
}

// A non-blocking connect may have finished without select seeing it: look once, without waiting.
void Settle(Socket &sock) {
  // Leaves sockets in other states untouched, so send, recv, shutdown and getpeername can call it
  // before they test for kConnected. Without it, a program that connects without blocking and does
  // not use select would keep getting WSAENOTCONN.
  if (sock.m_state != Socket::kConnecting) return;
  struct pollfd pfd = {sock.m_fd, POLLOUT, 0};
  if (poll(&pfd, 1, 0) > 0) FinishConnect(sock);
}

// Storage behind the hostent that gethostbyname returns. entry points into the two pointer arrays,
// and these point into the strings and addresses of info, so all of it has to live together.
struct HostBuffer {
  struct hostent entry;
  net::HostInfo info;
  std::vector<char *> aliases;
  std::vector<char *> addrs;
};

}  // namespace

}  // namespace w32

using namespace w32;

W32API_FN int WINAPI WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData) {
  BYTE nMajor = LOBYTE(wVersionRequested), nMinor = HIBYTE(wVersionRequested);
  // The major version is the low byte: 0x0101 asks for 1.1 and 0x0202 for 2.2.
  if (nMajor == 0) return WSAVERNOTSUPPORTED;
  if (!lpWSAData) return WSAEFAULT;
  memset(lpWSAData, 0, sizeof *lpWSAData);
  bool bAbove = nMajor > 2 || (nMajor == 2 && nMinor > 2);
  // A request above 2.2 is answered with 2.2, and one at or below it with the version asked for:
  // 3.0 gives 2.2, 1.1 stays 1.1.
  lpWSAData->wVersion = bAbove ? MAKEWORD(2, 2) : wVersionRequested;
  lpWSAData->wHighVersion = MAKEWORD(2, 2);
  strcpy(lpWSAData->szDescription, "WinSock 2.0");
  strcpy(lpWSAData->szSystemStatus, "Running");
  if (nMajor < 2) {
    lpWSAData->iMaxSockets = 32767;
    lpWSAData->iMaxUdpDg = 65467;
  }
  // Counted only after the checks above, so a failed startup needs no matching WSACleanup.
  std::lock_guard<std::mutex> lock(g_startLock);
  ++g_nStartups;
  return 0;
}

W32API_FN int WINAPI WSACleanup(void) {
  std::vector<std::pair<HANDLE, std::weak_ptr<Socket>>> open;
  {
    std::lock_guard<std::mutex> lock(g_startLock);
    if (g_nStartups == 0) return Fail(WSANOTINITIALISED);
    // Startups nest: after two of them the first cleanup only lowers the count, and the second
    // closes the sockets.
    if (--g_nStartups > 0) return 0;
    // The list is taken over under the lock and worked through after its release, so no handle is
    // closed while g_startLock is held.
    open.swap(g_sockets);
  }
  // The last cleanup closes the sockets still open, as closesocket would.
  for (auto &entry : open) {
    std::shared_ptr<Socket> p = entry.second.lock();
    // The program may have closed the handle with CloseHandle, and its value may now name another
    // object. It is closed here only if it still names this very socket.
    if (!p || ReferenceHandle(entry.first).get() != p.get()) continue;
    // Flag first, then the shutdown: a thread woken by the shutdown must already find m_bClosed
    // set to return WSAEINTR.
    p->m_bClosed = true;
    net::HostShutdown(p->m_fd, SD_BOTH);
    CloseHandle(entry.first);
  }
  return 0;
}

W32API_FN int WINAPI WSAGetLastError(void) { return (int)GetLastError(); }
W32API_FN void WINAPI WSASetLastError(int iError) { SetLastError((DWORD)iError); }

W32API_FN SOCKET WINAPI socket(int af, int type, int protocol) {
  if (!Started()) return (SOCKET)Fail(WSANOTINITIALISED);
  if (af != AF_INET) return (SOCKET)Fail(WSAEAFNOSUPPORT);
  if (type != SOCK_STREAM && type != SOCK_DGRAM && type != SOCK_RAW) return (SOCKET)Fail(WSAESOCKTNOSUPPORT);
  // Protocol 0 lets the type decide. A stream accepts only TCP besides it and a datagram socket
  // only UDP, while for SOCK_RAW any number goes on to the host.
  if ((type == SOCK_STREAM && protocol != 0 && protocol != IPPROTO_TCP) ||
      (type == SOCK_DGRAM && protocol != 0 && protocol != IPPROTO_UDP))
    return (SOCKET)Fail(WSAEPROTONOSUPPORT);
  int fd = net::HostSocket(type, protocol);
  if (fd < 0) return (SOCKET)Fail(WsaFromErrno(-fd));
  return AddSocket(fd, type);
}

W32API_FN int WINAPI bind(SOCKET s, const struct sockaddr *name, int namelen) {
  std::shared_ptr<Socket> p = Lookup(s);
  if (!p) return SOCKET_ERROR;
  Inet4 addr;
  if (int nError = AddressIn(name, namelen, &addr)) return Fail(nError);
  // A socket gets its local address once; a second bind, or one after connect, is refused here
  // without asking the host.
  if (p->m_bBound) return Fail(WSAEINVAL);
  int n = net::HostBind(p->m_fd, addr);
  if (n < 0) return Fail(WsaFromErrno(-n));
  p->m_bBound = true;
  return 0;
}

W32API_FN int WINAPI connect(SOCKET s, const struct sockaddr *name, int namelen) {
  std::shared_ptr<Socket> p = Lookup(s);
  if (!p) return SOCKET_ERROR;
  Inet4 addr;
  if (int nError = AddressIn(name, namelen, &addr)) return Fail(nError);
  // These tests are for streams. A datagram socket may connect again, which merely gives it
  // another default peer.
  if (p->IsStream()) {
    if (p->m_state == Socket::kConnected) return Fail(WSAEISCONN);
    if (p->m_state == Socket::kConnecting) return Fail(WSAEALREADY);
    if (p->m_state == Socket::kListening) return Fail(WSAEINVAL);
    if (addr.addr == INADDR_ANY || addr.port == 0) return Fail(WSAEADDRNOTAVAIL);
  }
  // An earlier attempt's error must not show up in SO_ERROR as the result of this one.
  p->m_nConnectError = 0;
  int n = net::HostConnect(p->m_fd, addr);
  // Connecting gives the socket a local address without bind, so getsockname is allowed from here
  // on and bind no longer is.
  p->m_bBound = true;
  if (n == 0) {
    p->m_state = Socket::kConnected;
    return 0;
  }
  // The descriptor is non-blocking, so EINPROGRESS is the normal answer for a stream and means
  // that the connect goes on; other errors are final.
  if (n != -EINPROGRESS) return Fail(WsaFromErrno(-n));
  p->m_state = Socket::kConnecting;
  // Winsock reports a connect under way as WSAEWOULDBLOCK. The state stays kConnecting until
  // select or Settle sees the end.
  if (p->m_bNonBlocking) return Fail(WSAEWOULDBLOCK);
  int nWait = WaitReady(*p, POLLOUT, net::CurrentLimits().dwConnectMs);
  if (nWait <= 0) {
    p->m_state = Socket::kIdle;
    return Fail(nWait == 0 ? WSAETIMEDOUT : -nWait);
  }
  int nError = FinishConnect(*p);
  if (nError) {
    // The error is returned directly here, so the copy FinishConnect kept for SO_ERROR is cleared
    // and not reported twice.
    p->m_nConnectError = 0;
    return Fail(WsaFromErrno(nError));
  }
  return 0;
}

W32API_FN int WINAPI listen(SOCKET s, int backlog) {
  std::shared_ptr<Socket> p = Lookup(s);
  if (!p) return SOCKET_ERROR;
  if (!p->IsStream()) return Fail(WSAEOPNOTSUPP);
  if (p->m_state == Socket::kConnected || p->m_state == Socket::kConnecting) return Fail(WSAEISCONN);
  if (!p->m_bBound) return Fail(WSAEINVAL);
  // The backlog is held between 1 and 200: 0 becomes 1, and 500 becomes 200. Calling listen again
  // on a listening socket is allowed and passes the new value on.
  int n = net::HostListen(p->m_fd, backlog < 1 ? 1 : backlog > 200 ? 200 : backlog);
  if (n < 0) return Fail(WsaFromErrno(-n));
  p->m_state = Socket::kListening;
  return 0;
}

W32API_FN SOCKET WINAPI accept(SOCKET s, struct sockaddr *addr, int *addrlen) {
  std::shared_ptr<Socket> p = Lookup(s);
  if (!p) return INVALID_SOCKET;
  if (p->m_state != Socket::kListening) return (SOCKET)Fail(WSAEINVAL);
  // Checked before a connection is taken from the queue; failing afterwards would lose it.
  if (addr && (!addrlen || *addrlen < (int)sizeof(struct sockaddr_in))) return (SOCKET)Fail(WSAEFAULT);
  for (;;) {
    Inet4 peer;
    int fd = net::HostAccept(p->m_fd, &peer);
    if (fd >= 0) {
      std::shared_ptr<Socket> pNew;
      SOCKET sNew = AddSocket(fd, SOCK_STREAM, &pNew);
      pNew->m_state = Socket::kConnected;
      pNew->m_bBound = true;
      // The new socket inherits the blocking mode and both timeouts of the listening one. They are
      // kept in the Socket object, not on the descriptor, so they have to be copied by hand.
      pNew->m_bNonBlocking = p->m_bNonBlocking.load();
      pNew->m_dwReceiveTimeout = p->m_dwReceiveTimeout.load();
      pNew->m_dwSendTimeout = p->m_dwSendTimeout.load();
      if (addr) AddressOut(peer, addr, addrlen);
      return sNew;
    }
    // ECONNABORTED means that a client gave up while queued; this concerns that client alone, so
    // the next one is tried.
    if (fd == -EINTR || fd == -ECONNABORTED) continue;
    if (fd != -EAGAIN) return (SOCKET)Fail(WsaFromErrno(-fd));
    // The 0 means no time limit: SO_RCVTIMEO does not apply to accept.
    if (int nError = WaitOrFail(*p, POLLIN, 0)) return (SOCKET)Fail(nError);
  }
}

W32API_FN int WINAPI send(SOCKET s, const char *buf, int len, int flags) {
  std::shared_ptr<Socket> p = Lookup(s);
  if (!p) return SOCKET_ERROR;
  // Comes before the state test below, so that a connect finished in the meantime counts.
  Settle(*p);
  if (len < 0 || (!buf && len > 0)) return Fail(WSAEFAULT);
  if (flags & ~(MSG_OOB | MSG_DONTROUTE)) return Fail(WSAEOPNOTSUPP);
  if (p->m_bShutSend) return Fail(WSAESHUTDOWN);
  if (p->IsStream() && p->m_state != Socket::kConnected) return Fail(WSAENOTCONN);
  int nDone = 0;
  for (;;) {
    long n = net::HostSend(p->m_fd, buf + nDone, (size_t)(len - nDone), flags);
    if (n >= 0) {
      nDone += (int)n;
      // A blocking send returns once everything is handed over: if the host takes 4096 of 10000
      // bytes, the loop goes on with the remaining 5904. A non-blocking one returns the first
      // count, 4096.
      if (nDone == len || p->m_bNonBlocking) return nDone;
      continue;
    }
    if (n == -EINTR) continue;
    if (n != -EAGAIN) return Fail(WsaFromErrno((int)-n));
    if (nDone > 0 && p->m_bNonBlocking) return nDone;
    if (int nError = WaitOrFail(*p, POLLOUT, p->m_dwSendTimeout)) return Fail(nError);
  }
}

W32API_FN int WINAPI recv(SOCKET s, char *buf, int len, int flags) {
  std::shared_ptr<Socket> p = Lookup(s);
  if (!p) return SOCKET_ERROR;
  Settle(*p);
  if (len < 0 || (!buf && len > 0)) return Fail(WSAEFAULT);
  if (flags & ~(MSG_OOB | MSG_PEEK)) return Fail(WSAEOPNOTSUPP);
  if (p->IsStream() && p->m_state != Socket::kConnected) return Fail(WSAENOTCONN);
  if (p->m_bShutReceive) return Fail(WSAESHUTDOWN);
  for (;;) {
    long n = net::HostRecv(p->m_fd, buf, (size_t)len, flags);
    // One successful read ends the call, even with fewer bytes than asked for. On a stream, 0 for
    // a len above 0 means that the peer has finished sending.
    if (n >= 0) return (int)n;
    if (n == -EINTR) continue;
    if (n != -EAGAIN) return Fail(WsaFromErrno((int)-n));
    if (int nError = WaitOrFail(*p, POLLIN, p->m_dwReceiveTimeout)) return Fail(nError);
  }
}

W32API_FN int WINAPI shutdown(SOCKET s, int how) {
  std::shared_ptr<Socket> p = Lookup(s);
  if (!p) return SOCKET_ERROR;
  Settle(*p);
  if (how < SD_RECEIVE || how > SD_BOTH) return Fail(WSAEINVAL);
  if (p->IsStream() && p->m_state != Socket::kConnected) return Fail(WSAENOTCONN);
  int n = net::HostShutdown(p->m_fd, how);
  if (n < 0) return Fail(WsaFromErrno(-n));
  // Recorded after the host agreed. SD_BOTH passes both tests and sets both flags, which send and
  // recv then answer with WSAESHUTDOWN.
  if (how != SD_SEND) p->m_bShutReceive = true;
  if (how != SD_RECEIVE) p->m_bShutSend = true;
  return 0;
}

W32API_FN int WINAPI closesocket(SOCKET s) {
  std::shared_ptr<Socket> p = Lookup(s);
  if (!p) return SOCKET_ERROR;
  // The order matters: the flag keeps new calls out, CloseHandle drops the table's reference, and
  // a count above 1 then means that another call still holds the socket. With no such call, p is
  // the last reference and the descriptor closes on return.
  p->m_bClosed = true;
  CloseHandle((HANDLE)s);
  // Calls still waiting in other threads end now (with WSAEINTR).
  if (p.use_count() > 1) net::HostShutdown(p->m_fd, SD_BOTH);
  return 0;
}

W32API_FN int WINAPI ioctlsocket(SOCKET s, LONG cmd, u_long *argp) {
  std::shared_ptr<Socket> p = Lookup(s);
  if (!p) return SOCKET_ERROR;
  if (!argp) return Fail(WSAEFAULT);
  if (cmd == FIONBIO) {
    // Only the flag changes; the host descriptor stays non-blocking, as the waiting in this file
    // requires.
    p->m_bNonBlocking = *argp != 0;
    return 0;
  }
  if (cmd == FIONREAD) {
    int n = net::HostPendingBytes(p->m_fd);
    if (n < 0) return Fail(WsaFromErrno(-n));
    *argp = (u_long)n;
    return 0;
  }
  return Fail(WSAEINVAL);
}

namespace {

// Recognises the on/off options that map one to one to a host option. *pOpt is left unset when the
// result is false.
bool BoolOption(int optname, net::HostOption *pOpt) {
  switch (optname) {
    case SO_REUSEADDR: *pOpt = net::kOptReuseAddr; return true;
    case SO_KEEPALIVE: *pOpt = net::kOptKeepAlive; return true;
    case SO_DONTROUTE: *pOpt = net::kOptDontRoute; return true;
    case SO_BROADCAST: *pOpt = net::kOptBroadcast; return true;
    case SO_OOBINLINE: *pOpt = net::kOptOobInline; return true;
    default: return false;
  }
}

// An option's value as the caller gave it: an int of up to 4 bytes (BOOL options accept less).
bool ReadIntOption(const char *optval, int optlen, int *pValue) {
  if (!optval || optlen < 1) return false;
  int n = 0;
  // n starts at 0 and the bytes fill its low end on a little-endian machine, so a single byte 1
  // reads as 1. Of values longer than 4 bytes the first 4 are used.
  memcpy(&n, optval, optlen < 4 ? (size_t)optlen : 4);
  if (optlen == 1) n = (unsigned char)n;
  else if (optlen < 4) n = (unsigned short)n;
  *pValue = n;
  return true;
}

// Takes the caller's size in *optlen and replaces it with the 4 bytes written; a smaller buffer
// gets WSAEFAULT and nothing is written.
int WriteIntOption(int nValue, char *optval, int *optlen) {
  if (!optval || !optlen || *optlen < (int)sizeof(int)) return WSAEFAULT;
  memcpy(optval, &nValue, sizeof nValue);
  *optlen = (int)sizeof nValue;
  return 0;
}

}  // namespace

W32API_FN int WINAPI setsockopt(SOCKET s, int level, int optname, const char *optval, int optlen) {
  std::shared_ptr<Socket> p = Lookup(s);
  if (!p) return SOCKET_ERROR;
  if (level != SOL_SOCKET && level != IPPROTO_TCP) return Fail(WSAEINVAL);
  if (level == IPPROTO_TCP && optname != TCP_NODELAY) return Fail(WSAENOPROTOOPT);
  if (optname == SO_LINGER && level == SOL_SOCKET) {
    if (!optval || optlen < (int)sizeof(struct linger)) return Fail(WSAEFAULT);
    struct linger l;
    memcpy(&l, optval, sizeof l);
    int n = net::HostSetLinger(p->m_fd, l.l_onoff != 0, l.l_linger);
    return n < 0 ? Fail(WsaFromErrno(-n)) : 0;
  }
  int nValue;
  if (!ReadIntOption(optval, optlen, &nValue)) return Fail(WSAEFAULT);
  net::HostOption opt;
  int n = 0;
  if (level == IPPROTO_TCP) {
    n = net::HostSetOption(p->m_fd, net::kOptNoDelay, nValue != 0);
  } else if (BoolOption(optname, &opt)) {
    n = net::HostSetOption(p->m_fd, opt, nValue != 0);
  } else if (optname == SO_DONTLINGER) {
    int nSeconds = 0;
    net::HostGetOption(p->m_fd, net::kOptLingerSeconds, &nSeconds);
    // SO_DONTLINGER is the linger switch reversed: a non-zero value turns lingering off. The host
    // sets both values together, so the seconds are read first and passed back unchanged.
    n = net::HostSetLinger(p->m_fd, nValue == 0, nSeconds);
  } else if (optname == SO_RCVTIMEO) {
    // Kept here and not given to the host, whose own time limits would have no effect on a
    // non-blocking descriptor. WaitOrFail applies it.
    p->m_dwReceiveTimeout = (DWORD)nValue;
  } else if (optname == SO_SNDTIMEO) {
    p->m_dwSendTimeout = (DWORD)nValue;
  } else if (optname == SO_SNDBUF || optname == SO_RCVBUF) {
    if (nValue < 0) return Fail(WSAEINVAL);
    bool bSend = optname == SO_SNDBUF;
    n = net::HostSetOption(p->m_fd, bSend ? net::kOptSendBuffer : net::kOptReceiveBuffer, nValue);
    // Remembered so that getsockopt returns the number that was set; Linux, for one, reports twice
    // the size it was given.
    if (n >= 0) (bSend ? p->m_nSendBuffer : p->m_nReceiveBuffer) = nValue;
  } else {
    return Fail(WSAENOPROTOOPT);
  }
  return n < 0 ? Fail(WsaFromErrno(-n)) : 0;
}

W32API_FN int WINAPI getsockopt(SOCKET s, int level, int optname, char *optval, int *optlen) {
  std::shared_ptr<Socket> p = Lookup(s);
  if (!p) return SOCKET_ERROR;
  if (level != SOL_SOCKET && level != IPPROTO_TCP) return Fail(WSAEINVAL);
  if (level == IPPROTO_TCP && optname != TCP_NODELAY) return Fail(WSAENOPROTOOPT);
  if (!optval || !optlen) return Fail(WSAEFAULT);
  int nValue = 0, n = 0;
  net::HostOption opt;
  if (level == SOL_SOCKET && optname == SO_LINGER) {
    if (*optlen < (int)sizeof(struct linger)) return Fail(WSAEFAULT);
    int nOn = 0, nSeconds = 0;
    net::HostGetOption(p->m_fd, net::kOptLingerOn, &nOn);
    net::HostGetOption(p->m_fd, net::kOptLingerSeconds, &nSeconds);
    struct linger l = {(u_short)(nOn != 0), (u_short)nSeconds};
    memcpy(optval, &l, sizeof l);
    *optlen = (int)sizeof l;
    return 0;
  }
  if (level == IPPROTO_TCP) {
    n = net::HostGetOption(p->m_fd, net::kOptNoDelay, &nValue);
    nValue = nValue != 0;
  } else if (BoolOption(optname, &opt)) {
    n = net::HostGetOption(p->m_fd, opt, &nValue);
    nValue = nValue != 0;
  } else if (optname == SO_DONTLINGER) {
    n = net::HostGetOption(p->m_fd, net::kOptLingerOn, &nValue);
    // The host knows only whether lingering is on, so the answer is reversed, as in setsockopt.
    nValue = nValue == 0;
  } else if (optname == SO_RCVTIMEO) {
    nValue = (int)p->m_dwReceiveTimeout.load();
  } else if (optname == SO_SNDTIMEO) {
    nValue = (int)p->m_dwSendTimeout.load();
  } else if (optname == SO_SNDBUF || optname == SO_RCVBUF) {
    // The size that was set; Windows' default buffers hold 8 KiB.
    nValue = optname == SO_SNDBUF ? p->m_nSendBuffer : p->m_nReceiveBuffer;
    // 0 stands for "not set", so a program that sets a size of 0 also reads 8192.
    if (nValue == 0) nValue = 8192;
  } else if (optname == SO_ERROR) {
    // A failed connect that select or Settle saw comes first, because the host's own copy was
    // cleared when FinishConnect read it. The exchange clears ours too, so the next query does not
    // repeat the error.
    int nHost = p->m_nConnectError.exchange(0);
    if (nHost == 0) n = net::HostGetOption(p->m_fd, net::kOptError, &nHost);
    nValue = nHost ? WsaFromErrno(nHost) : 0;
  } else if (optname == SO_TYPE) {
    nValue = p->m_nType;
  } else if (optname == SO_ACCEPTCONN) {
    nValue = p->m_state == Socket::kListening;
  } else {
    return Fail(WSAENOPROTOOPT);
  }
  if (n < 0) return Fail(WsaFromErrno(-n));
  if (int nError = WriteIntOption(nValue, optval, optlen)) return Fail(nError);
  return 0;
}

W32API_FN int WINAPI getsockname(SOCKET s, struct sockaddr *name, int *namelen) {
  std::shared_ptr<Socket> p = Lookup(s);
  if (!p) return SOCKET_ERROR;
  if (!p->m_bBound) return Fail(WSAEINVAL);
  Inet4 addr;
  int n = net::HostAddress(p->m_fd, false, &addr);
  if (n < 0) return Fail(WsaFromErrno(-n));
  if (int nError = AddressOut(addr, name, namelen)) return Fail(nError);
  return 0;
}

W32API_FN int WINAPI getpeername(SOCKET s, struct sockaddr *name, int *namelen) {
  std::shared_ptr<Socket> p = Lookup(s);
  if (!p) return SOCKET_ERROR;
  Settle(*p);
  if (p->IsStream() && p->m_state != Socket::kConnected) return Fail(WSAENOTCONN);
  Inet4 addr;
  int n = net::HostAddress(p->m_fd, true, &addr);
  if (n < 0) return Fail(WsaFromErrno(-n));
  if (int nError = AddressOut(addr, name, namelen)) return Fail(nError);
  return 0;
}

W32API_FN int WINAPI __WSAFDIsSet(SOCKET s, fd_set *set) {
  if (!set) return 0;
  // A Windows fd_set is a counted array of handles and not a bit mask, so membership is a search.
  for (u_int i = 0; i < set->fd_count && i < FD_SETSIZE; i++)
    if (set->fd_array[i] == s) return 1;
  return 0;
}

W32API_FN int WINAPI select(int nfds, fd_set *readfds, fd_set *writefds, fd_set *exceptfds,
                            const struct timeval *timeout) {
  if (!Started()) return Fail(WSANOTINITIALISED);
  fd_set *sets[3] = {readfds, writefds, exceptfds};
  // One entry per socket and set; a socket in two sets has two entries and may count twice in the
  // result. The shared_ptr keeps the descriptor open while it is polled.
  struct Entry {
    std::shared_ptr<Socket> p;
    int nSet;
    SOCKET s;
  };
  std::vector<Entry> entries;
  for (int nSet = 0; nSet < 3; nSet++) {
    if (!sets[nSet]) continue;
    if (sets[nSet]->fd_count > FD_SETSIZE) return Fail(WSAEINVAL);
    for (u_int i = 0; i < sets[nSet]->fd_count; i++) {
      SOCKET s = sets[nSet]->fd_array[i];
      std::shared_ptr<Socket> p = Lookup(s);
      // One bad handle fails the whole call, and the caller's sets are still unchanged at this
      // point.
      if (!p) return SOCKET_ERROR;
      entries.push_back({p, nSet, s});
    }
  }
  if (entries.empty()) return Fail(WSAEINVAL);
  if (timeout && (timeout->tv_sec < 0 || timeout->tv_usec < 0)) return Fail(WSAEINVAL);

  using Clock = std::chrono::steady_clock;
  // Microseconds are rounded up so that a short wait does not become none: 1 s and 1500 us give
  // 1000 + 2 = 1002 ms. A null timeout gives -1, which waits without limit.
  long long nTimeoutMs = timeout ? (long long)timeout->tv_sec * 1000 + (timeout->tv_usec + 999) / 1000 : -1;
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(nTimeoutMs < 0 ? 0 : nTimeoutMs);
  std::vector<bool> ready(entries.size());
  int nReady = 0;
  for (;;) {
    // What can make each socket ready: a stream socket that is neither connected, connecting
    // nor listening never is.
    std::vector<struct pollfd> fds(entries.size());
    // The list is built anew in each round, because FinishConnect may have moved a socket out of
    // kConnecting since the last one.
    for (size_t i = 0; i < entries.size(); i++) {
      Socket &sock = *entries[i].p;
      int nState = sock.m_state;
      bool bStream = sock.IsStream();
      short nEvents = 0;
      if (entries[i].nSet == 0) {
        if (!bStream || nState == Socket::kConnected || nState == Socket::kListening) nEvents = POLLIN;
      } else if (entries[i].nSet == 1) {
        if (!bStream || nState == Socket::kConnected || nState == Socket::kConnecting) nEvents = POLLOUT;
      } else {
        // For a connected socket an exception is out-of-band data. A connecting one is watched for
        // POLLOUT, since that event marks the end of a connect whether it succeeded or failed.
        if (!bStream || nState == Socket::kConnected) nEvents = POLLPRI;
        else if (nState == Socket::kConnecting) nEvents = POLLOUT;
      }
      // poll skips a negative descriptor. With events of 0 but the real descriptor it would still
      // report errors and hang-ups, and an idle stream would look ready.
      fds[i].fd = nEvents ? sock.m_fd : -1;
      fds[i].events = nEvents;
      fds[i].revents = 0;
    }
    int nWait = -1;
    if (nTimeoutMs >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      nWait = left > 0 ? (int)left : 0;
    }
    int n = poll(fds.data(), fds.size(), nWait);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(WsaFromErrno(errno));
    }
    // A connect that finished makes its socket writable when it succeeded and gives an
    // exception when it failed.
    std::vector<std::pair<Socket *, int>> finished;
    for (size_t i = 0; i < entries.size(); i++) {
      Socket *pSock = entries[i].p.get();
      // A socket in both the write and the exception set is finished once: the first entry takes
      // it out of kConnecting, so the second does not read the already cleared host error.
      if (fds[i].revents && pSock->IsStream() && pSock->m_state == Socket::kConnecting)
        finished.emplace_back(pSock, FinishConnect(*pSock));
    }
    for (size_t i = 0; i < entries.size(); i++) {
      bool bReady = fds[i].revents != 0;
      // The outcome replaces what poll said for every entry of that socket. After ECONNREFUSED its
      // entry in set 2 (exceptions) is ready and the one in set 1 (writable) is not; after success
      // it is the other way round.
      for (auto &f : finished)
        if (f.first == entries[i].p.get()) bReady = entries[i].nSet == (f.second ? 2 : 1);
      if (bReady && !ready[i]) {
        ready[i] = true;
        ++nReady;
      }
    }
    if (nReady > 0 || (n == 0 && nWait >= 0)) break;
    // A round can end with events but nothing ready, as when a failed connect was watched for
    // writing alone. The loop then goes on with the time that is left.
    if (nTimeoutMs >= 0 && Clock::now() >= deadline) break;
  }
  // The ready handles are written back to the front of each set. After a timeout all counts become
  // 0.
  for (int nSet = 0; nSet < 3; nSet++) {
    if (!sets[nSet]) continue;
    u_int nCount = 0;
    for (size_t i = 0; i < entries.size(); i++)
      if (entries[i].nSet == nSet && ready[i]) sets[nSet]->fd_array[nCount++] = entries[i].s;
    sets[nSet]->fd_count = nCount;
  }
  return nReady;
}

W32API_FN struct hostent *WINAPI gethostbyname(const char *name) {
  if (!Started()) {
    SetLastError(WSANOTINITIALISED);
    return nullptr;
  }
  // The result belongs to the calling thread and is overwritten by its next call, so the program
  // must not free it and has to copy what it wants to keep.
  static thread_local HostBuffer t_host;
  HostBuffer &b = t_host;
  std::string strName = name && *name ? name : CurrentProfile().szComputerName;
  if (int nError = net::ResolveName(strName, &b.info)) {
    SetLastError((DWORD)nError);
    return nullptr;
  }
  // The pointers are collected after ResolveName has filled info, because growing its vectors
  // could move what they point to. Both lists end with a null pointer, as hostent requires.
  b.aliases.clear();
  for (std::string &alias : b.info.aliases) b.aliases.push_back(&alias[0]);
  b.aliases.push_back(nullptr);
  b.addrs.clear();
  for (uint32_t &addr : b.info.addrs) b.addrs.push_back((char *)&addr);
  b.addrs.push_back(nullptr);
  b.entry.h_name = &b.info.name[0];
  b.entry.h_aliases = b.aliases.data();
  b.entry.h_addrtype = AF_INET;
  b.entry.h_length = 4;
  b.entry.h_addr_list = b.addrs.data();
  return &b.entry;
}

W32API_FN int WINAPI gethostname(char *name, int namelen) {
  if (!Started()) return Fail(WSANOTINITIALISED);
  const char *pszComputer = CurrentProfile().szComputerName;
  // The name needs room for its terminating zero: a 3-letter name takes a namelen of at least 4.
  if (!name || namelen <= (int)strlen(pszComputer)) return Fail(WSAEFAULT);
  strcpy(name, pszComputer);
  return 0;
}

W32API_FN u_long WINAPI inet_addr(const char *cp) {
  uint32_t addr;
  return net::ParseDotted(cp, &addr) ? addr : INADDR_NONE;
}

W32API_FN char *WINAPI inet_ntoa(struct in_addr in) {
  static thread_local char t_szText[16];
  snprintf(t_szText, sizeof t_szText, "%u.%u.%u.%u", in.S_un.S_un_b.s_b1, in.S_un.S_un_b.s_b2, in.S_un.S_un_b.s_b3,
           in.S_un.S_un_b.s_b4);
  return t_szText;
}

// The swap is unconditional, which is right for a little-endian machine: 0x01020304 becomes
// 0x04030201. Swapping twice restores the value, so ntohl and ntohs do the same.
W32API_FN u_long WINAPI htonl(u_long hostlong) { return __builtin_bswap32(hostlong); }
W32API_FN u_short WINAPI htons(u_short hostshort) { return __builtin_bswap16(hostshort); }
W32API_FN u_long WINAPI ntohl(u_long netlong) { return __builtin_bswap32(netlong); }
W32API_FN u_short WINAPI ntohs(u_short netshort) { return __builtin_bswap16(netshort); }
