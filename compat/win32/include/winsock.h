/* Windows Sockets 1.1 (wsock32.dll; ws2_32.dll has the same functions): Windows' types, constants
   and error codes.  System code includes this header and never the host's socket headers.

   Several names are also the host's: select, fd_set, timeval and u_long (host headers that the
   C and C++ libraries pull in declare them) and the socket functions of the C library.  The host
   headers that declare the first group come first here; the Windows forms then take the names
   over for the code that follows (fd_set is w32_fd_set, timeval has 32-bit members, select and
   gethostname are the layer's).  Every Winsock function whose name is also a C library
   function is exported by the layer as "w32_<name>", so that it never takes the place of the
   host's function for other code in the process (the C library itself, libcurl). */
#ifndef _WINSOCKAPI_
#define _WINSOCKAPI_

#include "windows.h"
#include <sys/types.h>
#include <sys/select.h>
#include <sys/time.h>
#include <unistd.h>

/* Sets the linker name of a declaration while source code keeps the plain one:
   W32_WINSOCK_SYMBOL(bind) yields "w32_" "bind", which joins to "w32_bind". It goes after the
   parameter list. */
#define W32_WINSOCK_SYMBOL(name) __asm__("w32_" #name)

typedef unsigned char u_char;
typedef unsigned short u_short;
typedef unsigned int u_int;
/* A macro, because the host's u_long typedef already exists and is 64 bits wide on many hosts. It
   must follow the host includes, or it would rename their declaration too. */
#define u_long w32_u_long
typedef ULONG w32_u_long;

typedef UINT_PTR SOCKET;
/* All bits set. SOCKET is unsigned, so a test such as s < 0 is never true; compare with
   INVALID_SOCKET. */
#define INVALID_SOCKET ((SOCKET)(~0))
#define SOCKET_ERROR (-1)

/* Socket sets: a count and an array of sockets, as Windows lays them out. */
#undef FD_SETSIZE
/* Limits how many sockets a set holds, not their values: socket 500 fits in an empty set, unlike
   in a host bit mask. */
#define FD_SETSIZE 64
#define fd_set w32_fd_set
typedef struct w32_fd_set {
  /* Only the first fd_count entries are valid; later slots may hold old values. */
  u_int fd_count;
  SOCKET fd_array[FD_SETSIZE];
} w32_fd_set, *PFD_SET, *LPFD_SET;

/* From here on "struct timeval" means the 8-byte form below, so its address cannot be passed to
   host functions that expect their own layout. */
#define timeval w32_timeval
struct w32_timeval {
  LONG tv_sec;
  LONG tv_usec;
};
typedef struct w32_timeval TIMEVAL, *PTIMEVAL, *LPTIMEVAL;

W32API_FN int WINAPI __WSAFDIsSet(SOCKET s, fd_set *set);

/* Behind FD_SET. The search keeps entries unique, which w32_fd_set_remove relies on. With 64
   entries present, a new socket leaves the set unchanged and no error is reported. */
static inline void w32_fd_set_add(SOCKET s, fd_set *set) {
  u_int i;
  for (i = 0; i < set->fd_count; i++)
    if (set->fd_array[i] == s) return;
  if (set->fd_count < FD_SETSIZE) set->fd_array[set->fd_count++] = s;
}

/* Behind FD_CLR. Later entries move down so that the array stays packed: removing 7 from {5, 7, 9}
   copies 9 into slot 1 and leaves a count of 2. A socket not in the set changes nothing. */
static inline void w32_fd_set_remove(SOCKET s, fd_set *set) {
  u_int i, j;
  for (i = 0; i < set->fd_count; i++) {
    if (set->fd_array[i] != s) continue;
    for (j = i + 1; j < set->fd_count; j++) set->fd_array[j - 1] = set->fd_array[j];
    set->fd_count--;
    return;
  }
}

#undef FD_ZERO
#undef FD_SET
#undef FD_CLR
#undef FD_ISSET
/* Resets the count alone, which is enough because the slots beyond it are not read. A new set
   needs this before the first FD_SET, which reads the count. */
#define FD_ZERO(set) (((fd_set *)(set))->fd_count = 0)
#define FD_SET(s, set) w32_fd_set_add((SOCKET)(s), (fd_set *)(set))
#define FD_CLR(s, set) w32_fd_set_remove((SOCKET)(s), (fd_set *)(set))
#define FD_ISSET(s, set) __WSAFDIsSet((SOCKET)(s), (fd_set *)(set))

/* Addresses. */
struct in_addr {
  union {
    struct { u_char s_b1, s_b2, s_b3, s_b4; } S_un_b;
    struct { u_short s_w1, s_w2; } S_un_w;
    u_long S_addr;
  } S_un;
};
/* These are plain macros, so any later identifier called s_addr, s_net or s_host is replaced as
   well. */
#define s_addr S_un.S_addr
#define s_net S_un.S_un_b.s_b1
#define s_host S_un.S_un_b.s_b2
#define s_lh S_un.S_un_b.s_b3
#define s_impno S_un.S_un_b.s_b4

struct sockaddr {
  /* The family overlays sin_family, and both structures are 16 bytes (2 + 14 and 2 + 2 + 4 + 8),
     so a sockaddr_in is passed by casting its address. */
  u_short sa_family;
  char sa_data[14];
};

struct sockaddr_in {
  short sin_family;
  /* In network order: port 80 is stored as htons(80), 0x5000 on a little-endian host. */
  u_short sin_port;
  struct in_addr sin_addr;
  char sin_zero[8];
};

struct hostent {
  char *h_name;
  char **h_aliases;
  short h_addrtype;
  short h_length;
  /* Ends with a null pointer; each entry points to h_length bytes in network order, not to text. */
  char **h_addr_list;
};
#define h_addr h_addr_list[0]

struct linger {
  u_short l_onoff;
  u_short l_linger;
};

typedef struct sockaddr SOCKADDR, *PSOCKADDR, *LPSOCKADDR;
typedef struct sockaddr_in SOCKADDR_IN, *PSOCKADDR_IN, *LPSOCKADDR_IN;
typedef struct in_addr IN_ADDR, *PIN_ADDR, *LPIN_ADDR;
typedef struct hostent HOSTENT, *PHOSTENT, *LPHOSTENT;
typedef struct linger LINGER, *PLINGER, *LPLINGER;

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128
typedef struct WSAData {
  WORD wVersion;
  WORD wHighVersion;
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
  unsigned short iMaxSockets;
  unsigned short iMaxUdpDg;
  char *lpVendorInfo;
} WSADATA, *LPWSADATA;

#define AF_UNSPEC 0
#define AF_INET 2
#define PF_UNSPEC AF_UNSPEC
#define PF_INET AF_INET

#define SOCK_STREAM 1
#define SOCK_DGRAM 2
#define SOCK_RAW 3

#define IPPROTO_IP 0
#define IPPROTO_ICMP 1
#define IPPROTO_TCP 6
#define IPPROTO_UDP 17

#define INADDR_ANY ((u_long)0x00000000)
/* In host order, so it needs htonl before going into s_addr. INADDR_ANY and INADDR_BROADCAST read
   the same in both orders. */
#define INADDR_LOOPBACK 0x7f000001
#define INADDR_BROADCAST ((u_long)0xffffffff)
#define INADDR_NONE 0xffffffff

#define MSG_OOB 0x1
#define MSG_PEEK 0x2
#define MSG_DONTROUTE 0x4

#define SOMAXCONN 5

/* shutdown */
#define SD_RECEIVE 0x00
#define SD_SEND 0x01
#define SD_BOTH 0x02

/* ioctlsocket */
#undef FIONBIO
#undef FIONREAD
/* The cast gives the command the signed 32-bit type of ioctlsocket's cmd. A nonzero argument makes
   the socket non-blocking. */
#define FIONBIO ((LONG)0x8004667E)
#define FIONREAD ((LONG)0x4004667F)

/* Socket options. */
#define SOL_SOCKET 0xffff
#define SO_DEBUG 0x0001
#define SO_ACCEPTCONN 0x0002
#define SO_REUSEADDR 0x0004
#define SO_KEEPALIVE 0x0008
#define SO_DONTROUTE 0x0010
#define SO_BROADCAST 0x0020
#define SO_USELOOPBACK 0x0040
#define SO_LINGER 0x0080
#define SO_OOBINLINE 0x0100
/* The complement of 0x0080, that is -129; it is an option name of its own, not a flag to combine. */
#define SO_DONTLINGER ((int)(~SO_LINGER))
#define SO_SNDBUF 0x1001
#define SO_RCVBUF 0x1002
#define SO_SNDLOWAT 0x1003
#define SO_RCVLOWAT 0x1004
#define SO_SNDTIMEO 0x1005  /* DWORD milliseconds */
#define SO_RCVTIMEO 0x1006  /* DWORD milliseconds */
#define SO_ERROR 0x1007
#define SO_TYPE 0x1008
/* Used with level IPPROTO_TCP; at SOL_SOCKET the same number means SO_DEBUG. */
#define TCP_NODELAY 0x0001

/* Error codes (WSAGetLastError). */
#define WSABASEERR 10000
/* Codes are Berkeley numbers added to WSABASEERR, here 10000 + 4. They differ from the host's
   errno values and must not be compared with them. */
#define WSAEINTR 10004
#define WSAEBADF 10009
#define WSAEACCES 10013
#define WSAEFAULT 10014
#define WSAEINVAL 10022
#define WSAEMFILE 10024
/* On Windows a non-blocking connect under way reports this code, not WSAEINPROGRESS. */
#define WSAEWOULDBLOCK 10035
#define WSAEINPROGRESS 10036
#define WSAEALREADY 10037
#define WSAENOTSOCK 10038
#define WSAEDESTADDRREQ 10039
#define WSAEMSGSIZE 10040
#define WSAEPROTOTYPE 10041
#define WSAENOPROTOOPT 10042
#define WSAEPROTONOSUPPORT 10043
#define WSAESOCKTNOSUPPORT 10044
#define WSAEOPNOTSUPP 10045
#define WSAEPFNOSUPPORT 10046
#define WSAEAFNOSUPPORT 10047
#define WSAEADDRINUSE 10048
#define WSAEADDRNOTAVAIL 10049
#define WSAENETDOWN 10050
#define WSAENETUNREACH 10051
#define WSAENETRESET 10052
#define WSAECONNABORTED 10053
#define WSAECONNRESET 10054
#define WSAENOBUFS 10055
#define WSAEISCONN 10056
#define WSAENOTCONN 10057
#define WSAESHUTDOWN 10058
#define WSAETOOMANYREFS 10059
#define WSAETIMEDOUT 10060
#define WSAECONNREFUSED 10061
#define WSAELOOP 10062
#define WSAENAMETOOLONG 10063
#define WSAEHOSTDOWN 10064
#define WSAEHOSTUNREACH 10065
#define WSAENOTEMPTY 10066
#define WSAEPROCLIM 10067
#define WSAEUSERS 10068
#define WSAEDQUOT 10069
#define WSAESTALE 10070
#define WSAEREMOTE 10071
#define WSAEDISCON 10101
#define WSASYSNOTREADY 10091
#define WSAVERNOTSUPPORTED 10092
#define WSANOTINITIALISED 10093
#define WSAHOST_NOT_FOUND 11001
#define WSATRY_AGAIN 11002
#define WSANO_RECOVERY 11003
#define WSANO_DATA 11004
#define WSANO_ADDRESS WSANO_DATA

/* Must succeed before the other socket calls, and each success is matched by one WSACleanup. The
   error is the return value itself. Version 1.1 is MAKEWORD(1, 1). */
W32API_FN int WINAPI WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData);
W32API_FN int WINAPI WSACleanup(void);
W32API_FN int WINAPI WSAGetLastError(void);
W32API_FN void WINAPI WSASetLastError(int iError);

W32API_FN SOCKET WINAPI socket(int af, int type, int protocol) W32_WINSOCK_SYMBOL(socket);
W32API_FN int WINAPI bind(SOCKET s, const struct sockaddr *name, int namelen) W32_WINSOCK_SYMBOL(bind);
W32API_FN int WINAPI connect(SOCKET s, const struct sockaddr *name, int namelen) W32_WINSOCK_SYMBOL(connect);
W32API_FN int WINAPI listen(SOCKET s, int backlog) W32_WINSOCK_SYMBOL(listen);
/* addrlen holds the buffer size going in and the address size coming out, so set it before each
   call. */
W32API_FN SOCKET WINAPI accept(SOCKET s, struct sockaddr *addr, int *addrlen) W32_WINSOCK_SYMBOL(accept);
/* May take fewer than len bytes on a stream socket, so callers loop over the rest. */
W32API_FN int WINAPI send(SOCKET s, const char *buf, int len, int flags) W32_WINSOCK_SYMBOL(send);
/* On a stream, 0 means the peer has closed its side, and SOCKET_ERROR means failure. One recv need
   not match one send. */
W32API_FN int WINAPI recv(SOCKET s, char *buf, int len, int flags) W32_WINSOCK_SYMBOL(recv);
W32API_FN int WINAPI shutdown(SOCKET s, int how) W32_WINSOCK_SYMBOL(shutdown);
W32API_FN int WINAPI closesocket(SOCKET s);
W32API_FN int WINAPI ioctlsocket(SOCKET s, LONG cmd, u_long *argp);
W32API_FN int WINAPI setsockopt(SOCKET s, int level, int optname, const char *optval, int optlen)
    W32_WINSOCK_SYMBOL(setsockopt);
W32API_FN int WINAPI getsockopt(SOCKET s, int level, int optname, char *optval, int *optlen)
    W32_WINSOCK_SYMBOL(getsockopt);
W32API_FN int WINAPI getsockname(SOCKET s, struct sockaddr *name, int *namelen) W32_WINSOCK_SYMBOL(getsockname);
W32API_FN int WINAPI getpeername(SOCKET s, struct sockaddr *name, int *namelen) W32_WINSOCK_SYMBOL(getpeername);
/* Renamed by a macro because sys/select.h has already declared select with the host's types, and a
   second declaration under that name would conflict. gethostname below is handled alike because of
   unistd.h. */
#define select w32_select
/* The sets are rewritten to hold just the ready sockets, so fill them again before each call. A
   null timeout waits without limit; Windows ignores nfds. */
W32API_FN int WINAPI select(int nfds, fd_set *readfds, fd_set *writefds, fd_set *exceptfds,
                            const struct timeval *timeout);

/* The result belongs to the library and a later call may overwrite it, so copy what is needed. */
W32API_FN struct hostent *WINAPI gethostbyname(const char *name) W32_WINSOCK_SYMBOL(gethostbyname);
#define gethostname w32_gethostname
W32API_FN int WINAPI gethostname(char *name, int namelen);
W32API_FN u_long WINAPI inet_addr(const char *cp) W32_WINSOCK_SYMBOL(inet_addr);
/* Returns a shared buffer: two calls in one print statement can show the same address twice. */
W32API_FN char *WINAPI inet_ntoa(struct in_addr in) W32_WINSOCK_SYMBOL(inet_ntoa);

/* Works on 32 bits whatever the host's long is: 0x7F000001 becomes 0x0100007F on a little-endian
   host. */
W32API_FN u_long WINAPI htonl(u_long hostlong) W32_WINSOCK_SYMBOL(htonl);
W32API_FN u_short WINAPI htons(u_short hostshort) W32_WINSOCK_SYMBOL(htons);
W32API_FN u_long WINAPI ntohl(u_long netlong) W32_WINSOCK_SYMBOL(ntohl);
W32API_FN u_short WINAPI ntohs(u_short netshort) W32_WINSOCK_SYMBOL(ntohs);

/* Expands to a call, so it can be read but not assigned, and another socket call in between may
   change it. */
#define h_errno WSAGetLastError()
#define HOST_NOT_FOUND WSAHOST_NOT_FOUND
#define TRY_AGAIN WSATRY_AGAIN
#define NO_RECOVERY WSANO_RECOVERY
#define NO_DATA WSANO_DATA
#define NO_ADDRESS WSANO_ADDRESS

#endif
