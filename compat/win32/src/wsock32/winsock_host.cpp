// The host's side of the network: BSD sockets, the host's resolver, the machine's host table and
// the time limits.  Winsock's host calls are made here, where the host's socket headers are seen.
#include "net.h"
#include "machine/machine.h"
#include "machine/paths.h"

#include <arpa/inet.h>
#include <ctype.h>
#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>

namespace w32 {
namespace net {

namespace {

// Turns the layer's own address, option and flag types into BSD socket calls, resolves host names,
// and supplies the connect and receive time limits. Addresses and ports stay in network byte order
// throughout, so they are copied without swapping. Socket wrappers give back the call's result or
// a negated errno, while ResolveName gives 0 or a Winsock error number. Sockets made here are
// non-blocking, so waiting is left to the caller. The time limits come from the process
// environment and two atomic overrides, which are the state shared between calls.
sockaddr_in ToHost(const Inet4 &addr) {
  sockaddr_in sin;
  memset(&sin, 0, sizeof sin);
  sin.sin_family = AF_INET;
  sin.sin_port = addr.port;
  sin.sin_addr.s_addr = addr.addr;
  return sin;
}

// The system call is written as the argument, so errno is read straight after it, before anything
// else can overwrite it. Zero, counts and descriptors pass through unchanged.
int Result(long n) { return n < 0 ? -errno : (int)n; }

// Bits 1, 2 and 4 are Winsock's MSG_OOB, MSG_PEEK and MSG_DONTROUTE; other bits are dropped.
// MSG_NOSIGNAL makes a send on a broken connection return EPIPE instead of raising SIGPIPE, which
// would by default end the process.
int HostFlags(int nFlags) {
  int n = MSG_NOSIGNAL | MSG_DONTWAIT;
  if (nFlags & 1) n |= MSG_OOB;
  if (nFlags & 2) n |= MSG_PEEK;
  if (nFlags & 4) n |= MSG_DONTROUTE;
  return n;
}

// The linger options fall to the default case, since their host value is a struct and not an int;
// HostGetOption and HostSetLinger handle them apart.
bool HostOptionName(HostOption opt, int *pLevel, int *pName) {
  *pLevel = SOL_SOCKET;
  switch (opt) {
    case kOptReuseAddr: *pName = SO_REUSEADDR; return true;
    case kOptKeepAlive: *pName = SO_KEEPALIVE; return true;
    case kOptDontRoute: *pName = SO_DONTROUTE; return true;
    case kOptBroadcast: *pName = SO_BROADCAST; return true;
    case kOptOobInline: *pName = SO_OOBINLINE; return true;
    case kOptSendBuffer: *pName = SO_SNDBUF; return true;
    case kOptReceiveBuffer: *pName = SO_RCVBUF; return true;
    case kOptError: *pName = SO_ERROR; return true;
    case kOptNoDelay: *pLevel = IPPROTO_TCP; *pName = TCP_NODELAY; return true;
    default: return false;
  }
}

// Zero means no override, so a limit of 0 ms cannot be set this way. The two values are loaded
// separately and not as one pair.
std::atomic<DWORD> g_dwConnectOverride{0}, g_dwReceiveOverride{0};  // W32SetNetTimeouts

bool EqualNoCase(const std::string &a, const std::string &b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// The hosts file of the machine's Windows: "<system>\drivers\etc\hosts" on Windows NT, the
// Windows folder's "hosts" on Windows 9x.
std::string HostsFilePath() {
  const W32Profile &profile = CurrentProfile();
  std::string strPath = profile.dwPlatformId == 1 ? std::string(profile.szWindowsDir) + "\\hosts"
                                                  : std::string(profile.szSystemDir) + "\\drivers\\etc\\hosts";
  // A path that does not map gives an empty string, which LookUpHostsFile takes as a table without
  // the name.
  MappedPath mapped;
  if (MapPath(strPath.c_str(), &mapped) != ERROR_SUCCESS) return std::string();
  return mapped.host;
}

// Lines "address name [alias ...]" with "#" comments; every line that names the host adds its
// address, the first such line gives the official name and the aliases.
bool LookUpHostsFile(const std::string &strName, HostInfo *pOut) {
  std::string strPath = HostsFilePath();
  if (strPath.empty()) return false;
  std::ifstream in(strPath, std::ios::binary);
  std::string strLine;
  bool bFound = false;
  while (std::getline(in, strLine)) {
    size_t nHash = strLine.find('#');
    // The comment is cut before the words are split, so a name behind "#" can neither match nor
    // become an alias.
    if (nHash != std::string::npos) strLine.erase(nHash);
    for (char &c : strLine)
      if (c == '\r') c = ' ';
    std::istringstream words(strLine);
    std::string strAddr, strWord;
    std::vector<std::string> names;
    if (!(words >> strAddr)) continue;
    while (words >> strWord) names.push_back(strWord);
    struct in_addr a;
    // inet_pton takes only the full four-part form, so IPv6 lines such as "::1 localhost" are
    // skipped, as are lines with an address but no name.
    if (names.empty() || inet_pton(AF_INET, strAddr.c_str(), &a) != 1) continue;
    auto it = std::find_if(names.begin(), names.end(), [&](const std::string &n) { return EqualNoCase(n, strName); });
    if (it == names.end()) continue;
    if (!bFound) {
      pOut->name = names[0];
      pOut->aliases.assign(names.begin() + 1, names.end());
      bFound = true;
    }
    if (std::find(pOut->addrs.begin(), pOut->addrs.end(), a.s_addr) == pOut->addrs.end())
      pOut->addrs.push_back(a.s_addr);
  }
  return bFound;
}

int LookUpHostResolver(const std::string &strName, HostInfo *pOut) {
  addrinfo hints;
  memset(&hints, 0, sizeof hints);
  // Asking for IPv4 only is what makes the cast to sockaddr_in in the loop below valid.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_CANONNAME;
  addrinfo *pList = nullptr;
  int nResult = getaddrinfo(strName.c_str(), nullptr, &hints, &pList);
  switch (nResult) {
    case 0: break;
    case EAI_NONAME: return 11001;   // WSAHOST_NOT_FOUND
    case EAI_AGAIN: return 11002;    // WSATRY_AGAIN
#ifdef EAI_NODATA
    case EAI_NODATA:
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
#endif
      return 11004;                  // WSANO_DATA
    default: return 11003;           // WSANO_RECOVERY
  }
  // getaddrinfo puts the canonical name in the first entry only, so it is taken before the list is
  // walked.
  pOut->name = pList->ai_canonname ? pList->ai_canonname : strName;
  for (addrinfo *p = pList; p; p = p->ai_next) {
    uint32_t addr = ((const sockaddr_in *)p->ai_addr)->sin_addr.s_addr;
    if (std::find(pOut->addrs.begin(), pOut->addrs.end(), addr) == pOut->addrs.end()) pOut->addrs.push_back(addr);
  }
  freeaddrinfo(pList);
  return pOut->addrs.empty() ? 11004 : 0;
}

}  // namespace

// Later sources win: the built-in values, then W32_NET_TIMEOUTS, then the overrides. They are read
// anew at each call, so a change takes effect at the next one.
Limits CurrentLimits() {
  Limits limits = {21000, 60000};
  const char *psz = getenv("W32_NET_TIMEOUTS");
  unsigned long nConnect = 0, nReceive = 0;
  // Both numbers must be there, or the variable is ignored. A zero keeps that limit's default:
  // "5000,0" gives 5000 ms to connect and 60000 ms to receive.
  if (psz && sscanf(psz, "%lu,%lu", &nConnect, &nReceive) == 2) {
    if (nConnect) limits.dwConnectMs = (DWORD)nConnect;
    if (nReceive) limits.dwReceiveMs = (DWORD)nReceive;
  }
  if (DWORD dw = g_dwConnectOverride.load()) limits.dwConnectMs = dw;
  if (DWORD dw = g_dwReceiveOverride.load()) limits.dwReceiveMs = dw;
  return limits;
}

// Accepts one to four parts, the last one filling all the bytes that remain: "10.1" is 10 << 24 |
// 1, thus 10.0.0.1. *pAddr is written only on success.
bool ParseDotted(const char *psz, uint32_t *pAddr) {
  if (!psz) return false;
  unsigned long parts[4];
  int nParts = 0;
  const char *p = psz;
  for (;;) {
    // strtoul would skip blanks and take a sign, so each part must begin with a digit. This also
    // refuses an empty part, as in "1..2" or "1.".
    if (*p < '0' || *p > '9') return false;
    char *pEnd;
    errno = 0;
    // Base 0 reads "0x10" as 16 and "010" as 8. In "08" it stops before the 8, and the check after
    // the loop then refuses the text.
    unsigned long n = strtoul(p, &pEnd, 0);
    if (errno != 0 || pEnd == p || n > 0xFFFFFFFFUL || nParts == 4) return false;
    parts[nParts++] = n;
    p = pEnd;
    if (*p != '.') break;
    ++p;
  }
  // A blank ends the address and what follows it is not looked at; other trailing text makes it a
  // name.
  if (*p && *p != ' ' && *p != '\t') return false;
  uint32_t nHost;
  switch (nParts) {
    case 1: nHost = (uint32_t)parts[0]; break;
    case 2:
      if (parts[0] > 0xFF || parts[1] > 0xFFFFFF) return false;
      nHost = (uint32_t)(parts[0] << 24 | parts[1]);
      break;
    case 3:
      if (parts[0] > 0xFF || parts[1] > 0xFF || parts[2] > 0xFFFF) return false;
      nHost = (uint32_t)(parts[0] << 24 | parts[1] << 16 | parts[2]);
      break;
    default:
      for (int i = 0; i < 4; i++)
        if (parts[i] > 0xFF) return false;
      nHost = (uint32_t)(parts[0] << 24 | parts[1] << 16 | parts[2] << 8 | parts[3]);
      break;
  }
  *pAddr = htonl(nHost);
  return true;
}

// The first source that knows the name answers: a dotted address, the hosts file, the machine's
// own names, then the host's resolver. The hosts file can therefore give "localhost" another
// address.
int ResolveName(const std::string &strName, HostInfo *pOut) {
  *pOut = HostInfo();
  uint32_t addr;
  if (!strName.empty() && ParseDotted(strName.c_str(), &addr)) {
    pOut->name = strName;
    pOut->addrs.push_back(addr);
    return 0;
  }
  if (strName.empty()) return 11001;
  if (LookUpHostsFile(strName, pOut)) return 0;
  const char *pszComputer = CurrentProfile().szComputerName;
  if (EqualNoCase(strName, pszComputer) || EqualNoCase(strName, "localhost")) {
    pOut->name = EqualNoCase(strName, pszComputer) ? pszComputer : "localhost";
    pOut->addrs.push_back(htonl(INADDR_LOOPBACK));
    return 0;
  }
  // Names under "invalid" never exist (RFC 6761): no need to ask a name server.
  std::string strLower = strName;
  // Only this copy is lowered and loses its final dots, so "Foo.Invalid." is caught while the
  // resolver still gets the name as it was given.
  for (char &c : strLower) c = (char)tolower((unsigned char)c);
  while (!strLower.empty() && strLower.back() == '.') strLower.pop_back();
  if (strLower == "invalid" || (strLower.size() > 8 && strLower.compare(strLower.size() - 8, 8, ".invalid") == 0))
    return 11001;
  return LookUpHostResolver(strName, pOut);
}

// Types other than 1 and 2 become raw sockets. SOCK_CLOEXEC keeps the descriptor out of programs
// started with exec.
int HostSocket(int nType, int nProtocol) {
  int nHostType = nType == 1 ? SOCK_STREAM : nType == 2 ? SOCK_DGRAM : SOCK_RAW;
  return Result(socket(AF_INET, nHostType | SOCK_NONBLOCK | SOCK_CLOEXEC, nProtocol));
}

int HostBind(int fd, const Inet4 &addr) {
  sockaddr_in sin = ToHost(addr);
  return Result(bind(fd, (const sockaddr *)&sin, sizeof sin));
}

// On a non-blocking stream socket, -EINPROGRESS means that the connection is still being made and
// is not a final failure.
int HostConnect(int fd, const Inet4 &addr) {
  sockaddr_in sin = ToHost(addr);
  return Result(connect(fd, (const sockaddr *)&sin, sizeof sin));
}

int HostListen(int fd, int nBacklog) { return Result(listen(fd, nBacklog)); }

// The flags are given again because Linux does not pass them on from the listening socket. With no
// connection waiting the result is -EAGAIN, and *pPeer is left alone.
int HostAccept(int fd, Inet4 *pPeer) {
  sockaddr_in sin;
  socklen_t len = sizeof sin;
  int nNew = accept4(fd, (sockaddr *)&sin, &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (nNew < 0) return -errno;
  pPeer->addr = sin.sin_addr.s_addr;
  pPeer->port = sin.sin_port;
  return nNew;
}

long HostSend(int fd, const void *pData, size_t cb, int nFlags) {
  long n = send(fd, pData, cb, HostFlags(nFlags));
  return n < 0 ? -errno : n;
}

// MSG_NOSIGNAL concerns sending only, so it is taken out again here. On a stream, 0 for a non-zero
// cb means that the peer has ended its side.
long HostRecv(int fd, void *pData, size_t cb, int nFlags) {
  long n = recv(fd, pData, cb, HostFlags(nFlags) & ~MSG_NOSIGNAL);
  return n < 0 ? -errno : n;
}

int HostShutdown(int fd, int nHow) {
  return Result(shutdown(fd, nHow == 0 ? SHUT_RD : nHow == 1 ? SHUT_WR : SHUT_RDWR));
}

int HostAddress(int fd, bool bPeer, Inet4 *pOut) {
  sockaddr_in sin;
  socklen_t len = sizeof sin;
  int n = bPeer ? getpeername(fd, (sockaddr *)&sin, &len) : getsockname(fd, (sockaddr *)&sin, &len);
  if (n < 0) return -errno;
  pOut->addr = sin.sin_addr.s_addr;
  pOut->port = sin.sin_port;
  return 0;
}

int HostPendingBytes(int fd) {
  int n = 0;
  return ioctl(fd, FIONREAD, &n) < 0 ? -errno : n;
}

int HostSetOption(int fd, HostOption opt, int nValue) {
  int nLevel, nName;
  if (!HostOptionName(opt, &nLevel, &nName)) return -ENOPROTOOPT;
  return Result(setsockopt(fd, nLevel, nName, &nValue, sizeof nValue));
}

int HostGetOption(int fd, HostOption opt, int *pValue) {
  // Both linger values sit in one host struct, so each query reads the whole struct and picks its
  // field.
  if (opt == kOptLingerOn || opt == kOptLingerSeconds) {
    struct linger l;
    socklen_t len = sizeof l;
    if (getsockopt(fd, SOL_SOCKET, SO_LINGER, &l, &len) < 0) return -errno;
    *pValue = opt == kOptLingerOn ? l.l_onoff : l.l_linger;
    return 0;
  }
  int nLevel, nName;
  if (!HostOptionName(opt, &nLevel, &nName)) return -ENOPROTOOPT;
  socklen_t len = sizeof *pValue;
  return Result(getsockopt(fd, nLevel, nName, pValue, &len));
}

int HostSetLinger(int fd, bool bOn, int nSeconds) {
  struct linger l = {bOn ? 1 : 0, nSeconds};
  return Result(setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l));
}

}  // namespace net
}  // namespace w32

using namespace w32;

// Zero for either value removes that override, and CurrentLimits goes back to the environment or
// the default.
W32API_FN void W32SetNetTimeouts(DWORD dwConnectMs, DWORD dwReceiveMs) {
  net::g_dwConnectOverride = dwConnectMs;
  net::g_dwReceiveOverride = dwReceiveMs;
}
