// Networking for the layer's own code: the host's sockets behind Winsock, name resolution with
// the machine's host table, and the time limits of the layer's network calls.
//
// The Winsock functions (winsock.cpp) see only Windows' types; their host socket calls are
// made in winsock_host.cpp, behind the functions declared here.
#ifndef W32_SRC_NET_H
#define W32_SRC_NET_H

#include <windows.h>

#include <stdint.h>
#include <string>
#include <vector>

namespace w32 {
namespace net {

// Time limits of the layer's network calls in milliseconds: a blocking connect, and the longest
// silence of a WinInet transfer (w32layer.h: W32SetNetTimeouts, W32_NET_TIMEOUTS).
struct Limits {
  DWORD dwConnectMs;
  DWORD dwReceiveMs;
};
Limits CurrentLimits();

// An IPv4 address and a port, both in network byte order.
struct Inet4 {
  uint32_t addr = 0;
  uint16_t port = 0;
};

// A resolved host name: its official name, other names and IPv4 addresses (network byte order).
struct HostInfo {
  std::string name;
  std::vector<std::string> aliases;
  std::vector<uint32_t> addrs;
};

// Resolves a name as the machine does: a dotted address, the machine's host table (the hosts
// file of the Windows installation), the machine's computer name and "localhost" (127.0.0.1),
// then the host's resolver (not for names under "invalid", which never exist).  Returns 0 or the
// Winsock error (11001 WSAHOST_NOT_FOUND ...).
int ResolveName(const std::string &strName, HostInfo *pOut);

// Reads a dotted address as inet_addr does: "a.b.c.d", "a.b.c", "a.b" or "a", each part decimal,
// octal (leading 0) or hexadecimal (0x); text may follow after a space.  Network byte order.
bool ParseDotted(const char *psz, uint32_t *pAddr);

// Host sockets.  Descriptors are non-blocking and close-on-exec; waiting is the caller's.  Each
// call returns a value >= 0 or -errno.  Flags are Winsock's MSG_OOB (1), MSG_PEEK (2) and
// MSG_DONTROUTE (4).
int HostSocket(int nType, int nProtocol);
int HostBind(int fd, const Inet4 &addr);
int HostConnect(int fd, const Inet4 &addr);
int HostListen(int fd, int nBacklog);
int HostAccept(int fd, Inet4 *pPeer);
long HostSend(int fd, const void *pData, size_t cb, int nFlags);
long HostRecv(int fd, void *pData, size_t cb, int nFlags);
int HostShutdown(int fd, int nHow);
int HostAddress(int fd, bool bPeer, Inet4 *pOut);
int HostPendingBytes(int fd);

// Socket options the layer passes to the host.
enum HostOption {
  kOptReuseAddr, kOptKeepAlive, kOptDontRoute, kOptBroadcast, kOptOobInline, kOptSendBuffer,
  kOptReceiveBuffer, kOptNoDelay, kOptError, kOptLingerOn, kOptLingerSeconds,
};
int HostSetOption(int fd, HostOption opt, int nValue);
int HostGetOption(int fd, HostOption opt, int *pValue);
// Both linger values at once (the host keeps them in one structure).
int HostSetLinger(int fd, bool bOn, int nSeconds);

}  // namespace net
}  // namespace w32

#endif
