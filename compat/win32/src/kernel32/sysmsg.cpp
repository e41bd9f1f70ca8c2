// System messages: FormatMessageA with the system's English message texts.
//
// The table holds the texts of the error codes the system reports (system errors, Winsock,
// WinInet, data protection and COM results); each ends in "\r\n" when it is given out.  Only
// English exists: language 0, LANG_USER_DEFAULT, LANG_SYSTEM_DEFAULT and English (United States)
// find it, any other language fails with ERROR_MUI_FILE_NOT_FOUND; an unknown number fails with
// ERROR_MR_MID_NOT_FOUND.  An HRESULT of the Win32 facility (0x8007xxxx) has the text of its
// Win32 code.
#include <stdio.h>
#include <windows.h>

#include "errors.h"

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

namespace w32 {

namespace {

struct Message {
  DWORD dwId;
  const char *pszText;
};

const Message kMessages[] = {
    {0, "The operation completed successfully."},
    {1, "Incorrect function."},
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {4, "The system cannot open the file."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {7, "The storage control blocks were destroyed."},
    {8, "Not enough storage is available to process this command."},
    {9, "The storage control block address is invalid."},
    {10, "The environment is incorrect."},
    {11, "An attempt was made to load a program with an incorrect format."},
    {12, "The access code is invalid."},
    {13, "The data is invalid."},
    {14, "Not enough storage is available to complete this operation."},
    {15, "The system cannot find the drive specified."},
    {16, "The directory cannot be removed."},
    {17, "The system cannot move the file to a different disk drive."},
    {18, "There are no more files."},
    {19, "The media is write protected."},
    {20, "The system cannot find the device specified."},
    {21, "The device is not ready."},
    {22, "The device does not recognize the command."},
    {23, "Data error (cyclic redundancy check)."},
    {24, "The program issued a command but the command length is incorrect."},
    {25, "The drive cannot locate a specific area or track on the disk."},
    {26, "The specified disk or diskette cannot be accessed."},
    {27, "The drive cannot find the sector requested."},
    {28, "The printer is out of paper."},
    {29, "The system cannot write to the specified device."},
    {30, "The system cannot read from the specified device."},
    {31, "A device attached to the system is not functioning."},
    {32, "The process cannot access the file because it is being used by another process."},
    {33, "The process cannot access the file because another process has locked a portion of the file."},
    {34, "The wrong diskette is in the drive.\r\nInsert %2 (Volume Serial Number: %3) into drive %1."},
    {36, "Too many files opened for sharing."},
    {38, "Reached the end of the file."},
    {39, "The disk is full."},
    {50, "The request is not supported."},
    {51, "Windows cannot find the network path. Verify that the network path is correct and the destination "
         "computer is not busy or turned off. If Windows still cannot find the network path, contact your network "
         "administrator."},
    {52, "You were not connected because a duplicate name exists on the network. Go to System in Control Panel to "
         "change the computer name and try again."},
    {53, "The network path was not found."},
    {54, "The network is busy."},
    {55, "The specified network resource or device is no longer available."},
    {58, "The specified server cannot perform the requested operation."},
    {59, "An unexpected network error occurred."},
    {64, "The specified network name is no longer available."},
    {65, "Network access is denied."},
    {66, "The network resource type is not correct."},
    {67, "The network name cannot be found."},
    {80, "The file exists."},
    {82, "The directory or file cannot be created."},
    {83, "Fail on INT 24."},
    {84, "Storage to process this request is not available."},
    {85, "The local device name is already in use."},
    {86, "The specified network password is not correct."},
    {87, "The parameter is incorrect."},
    {88, "A write fault occurred on the network."},
    {89, "The system cannot start another process at this time."},
    {108, "The disk is in use or locked by another process."},
    {109, "The pipe has been ended."},
    {110, "The system cannot open the device or file specified."},
    {111, "The file name is too long."},
    {112, "There is not enough space on the disk."},
    {114, "The target internal file identifier is incorrect."},
    {117, "The IOCTL call made by the application program is not correct."},
    {120, "This function is not supported on this system."},
    {121, "The semaphore timeout period has expired."},
    {122, "The data area passed to a system call is too small."},
    {123, "The filename, directory name, or volume label syntax is incorrect."},
    {124, "The system call level is not correct."},
    {126, "The specified module could not be found."},
    {127, "The specified procedure could not be found."},
    {128, "There are no child processes to wait for."},
    {129, "The %1 application cannot be run in Win32 mode."},
    {130, "Attempt to use a file handle to an open disk partition for an operation other than raw disk I/O."},
    {131, "An attempt was made to move the file pointer before the beginning of the file."},
    {132, "The file pointer cannot be set on the specified device or file."},
    {145, "The directory is not empty."},
    {158, "The segment is already unlocked."},
    {161, "The specified path is invalid."},
    {164, "No more threads can be created in the system."},
    {167, "Unable to lock a region of a file."},
    {170, "The requested resource is in use."},
    {182, "The operating system cannot run %1."},
    {183, "Cannot create a file when that file already exists."},
    {187, "The specified system semaphore name was not found."},
    {193, "%1 is not a valid Win32 application."},
    {206, "The filename or extension is too long."},
    {215, "Cannot nest calls to LoadModule."},
    {216, "This version of %1 is not compatible with the version of Windows you're running. Check your computer's "
          "system information and then contact the software publisher."},
    {230, "The pipe state is invalid."},
    {231, "All pipe instances are busy."},
    {232, "The pipe is being closed."},
    {233, "No process is on the other end of the pipe."},
    {234, "More data is available."},
    {258, "The wait operation timed out."},
    {259, "No more data is available."},
    {266, "The copy functions cannot be used."},
    {267, "The directory name is invalid."},
    {288, "Attempt to release mutex not owned by caller."},
    {298, "Too many posts were made to a semaphore."},
    {299, "Only part of a ReadProcessMemory or WriteProcessMemory request was completed."},
    {317, "The system cannot find message text for message number 0x%1 in the message file for %2."},
    {487, "Attempt to access invalid address."},
    {534, "Arithmetic result exceeded 32 bits."},
    {535, "There is a process on other end of the pipe."},
    {536, "Waiting for a process to open the other end of the pipe."},
    {995, "The I/O operation has been aborted because of either a thread exit or an application request."},
    {996, "Overlapped I/O event is not in a signaled state."},
    {997, "Overlapped I/O operation is in progress."},
    {998, "Invalid access to memory location."},
    {1001, "Recursion too deep; the stack overflowed."},
    {1004, "Invalid flags."},
    {1008, "An attempt was made to reference a token that does not exist."},
    {1009, "The configuration registry database is corrupt."},
    {1010, "The configuration registry key is invalid."},
    {1011, "The configuration registry key could not be opened."},
    {1012, "The configuration registry key could not be read."},
    {1013, "The configuration registry key could not be written."},
    {1015, "The registry is corrupted. The structure of one of the files containing registry data is corrupted, or "
           "the system's memory image of the file is corrupted, or the file could not be recovered because the "
           "alternate copy or log was absent or corrupted."},
    {1018, "Illegal operation attempted on a registry key that has been marked for deletion."},
    {1020, "Cannot create a symbolic link in a registry key that already has subkeys or values."},
    {1051, "A stop control has been sent to a service that other running services are dependent on."},
    {1052, "The requested control is not valid for this service."},
    {1053, "The service did not respond to the start or control request in a timely fashion."},
    {1054, "A thread could not be created for the service."},
    {1055, "The service database is locked."},
    {1056, "An instance of the service is already running."},
    {1057, "The account name is invalid or does not exist, or the password is invalid for the account name "
           "specified."},
    {1058, "The service cannot be started, either because it is disabled or because it has no enabled devices "
           "associated with it."},
    {1059, "Circular service dependency was specified."},
    {1060, "The specified service does not exist as an installed service."},
    {1061, "The service cannot accept control messages at this time."},
    {1062, "The service has not been started."},
    {1063, "The service process could not connect to the service controller."},
    {1064, "An exception occurred in the service when handling the control request."},
    {1065, "The database specified does not exist."},
    {1066, "The service has returned a service-specific error code."},
    {1067, "The process terminated unexpectedly."},
    {1068, "The dependency service or group failed to start."},
    {1069, "The service did not start due to a logon failure."},
    {1070, "After starting, the service hung in a start-pending state."},
    {1071, "The specified service database lock is invalid."},
    {1072, "The specified service has been marked for deletion."},
    {1073, "The specified service already exists."},
    {1075, "The dependency service does not exist or has been marked for deletion."},
    {1077, "No attempts to start the service have been made since the last boot."},
    {1078, "The name is already in use as either a service name or a service display name."},
    {1113, "No mapping for the Unicode character exists in the target multi-byte code page."},
    {1114, "A dynamic link library (DLL) initialization routine failed."},
    {1168, "Element not found."},
    {1200, "The specified device name is invalid."},
    {1203, "The network path was either typed incorrectly, does not exist, or the network provider is not currently "
           "available. Please try retyping the path or contact your network administrator."},
    {1208, "An extended error has occurred."},
    {1219, "Multiple connections to a server or shared resource by the same user, using more than one user name, "
           "are not allowed. Disconnect all previous connections to the server or shared resource and try again."},
    {1222, "The network is not present or not started."},
    {1223, "The operation was canceled by the user."},
    {1231, "The network location cannot be reached. For information about network troubleshooting, see Windows "
           "Help."},
    {1232, "The network location cannot be reached. For information about network troubleshooting, see Windows "
           "Help."},
    {1300, "Not all privileges or groups referenced are assigned to the caller."},
    {1309, "An attempt has been made to operate on an impersonation token by a thread that is not currently "
           "impersonating a client."},
    {1313, "A specified privilege does not exist."},
    {1314, "A required privilege is not held by the client."},
    {1326, "The user name or password is incorrect."},
    {1327, "Account restrictions are preventing this user from signing in. For example: blank passwords aren't "
           "allowed, sign-in times are limited, or a policy restriction has been enforced."},
    {1331, "This user can't sign in because this account is currently disabled."},
    {1332, "No mapping between account names and security IDs was done."},
    {1337, "The security ID structure is invalid."},
    {1338, "The security descriptor structure is invalid."},
    {1346, "Either a required impersonation level was not provided, or the provided impersonation level is "
           "invalid."},
    {1359, "An internal error occurred."},
    {1385, "Logon failure: the user has not been granted the requested logon type at this computer."},
    {1392, "The file or directory is corrupted and unreadable."},
    {1400, "Invalid window handle."},
    {1401, "Invalid menu handle."},
    {1402, "Invalid cursor handle."},
    {1404, "Invalid hook handle."},
    {1413, "Invalid index."},
    {1420, "Invalid message box style."},
    {1428, "Cannot set nonlocal hook without a module handle."},
    {1444, "Invalid thread identifier."},
    {1450, "Insufficient system resources exist to complete the requested service."},
    {1460, "This operation returned because the timeout period expired."},
    {1702, "The binding handle is invalid."},
    {1705, "The string universal unique identifier (UUID) is invalid."},
    {1722, "The RPC server is unavailable."},
    {1726, "The remote procedure call failed."},
    {1739, "No network address is available to use to construct a universal unique identifier (UUID)."},
    {1812, "The specified image file did not contain a resource section."},
    {1813, "The specified resource type cannot be found in the image file."},
    {1814, "The specified resource name cannot be found in the image file."},
    {1815, "The specified resource language ID cannot be found in the image file."},
    {1816, "Not enough quota is available to process this command."},
    {1824, "A UUID that is valid only on this computer has been allocated."},
    {2250, "This network connection does not exist."},
    {2404, "The device is in use by an active process and cannot be disconnected."},
    {3010, "The requested operation is successful. Changes will not be effective until the system is rebooted."},
    // Windows Sockets.
    {10004, "A blocking operation was interrupted by a call to WSACancelBlockingCall."},
    {10009, "The file handle supplied is not valid."},
    {10013, "An attempt was made to access a socket in a way forbidden by its access permissions."},
    {10014, "The system detected an invalid pointer address in attempting to use a pointer argument in a call."},
    {10022, "An invalid argument was supplied."},
    {10024, "Too many open sockets."},
    {10035, "A non-blocking socket operation could not be completed immediately."},
    {10036, "A blocking operation is currently executing."},
    {10037, "An operation was attempted on a non-blocking socket that already had an operation in progress."},
    {10038, "An operation was attempted on something that is not a socket."},
    {10039, "A required address was omitted from an operation on a socket."},
    {10040, "A message sent on a datagram socket was larger than the internal message buffer or some other network "
            "limit, or the buffer used to receive a datagram into was smaller than the datagram itself."},
    {10041, "A protocol was specified in the socket function call that does not support the semantics of the socket "
            "type requested."},
    {10042, "An unknown, invalid, or unsupported option or level was specified in a getsockopt or setsockopt call."},
    {10043, "The requested protocol has not been configured into the system, or no implementation for it exists."},
    {10044, "The support for the specified socket type does not exist in this address family."},
    {10045, "The attempted operation is not supported for the type of object referenced."},
    {10046, "The protocol family has not been configured into the system or no implementation for it exists."},
    {10047, "An address incompatible with the requested protocol was used."},
    {10048, "Only one usage of each socket address (protocol/network address/port) is normally permitted."},
    {10049, "The requested address is not valid in its context."},
    {10050, "A socket operation encountered a dead network."},
    {10051, "A socket operation was attempted to an unreachable network."},
    {10052, "The connection has been broken due to keep-alive activity detecting a failure while the operation was "
            "in progress."},
    {10053, "An established connection was aborted by the software in your host machine."},
    {10054, "An existing connection was forcibly closed by the remote host."},
    {10055, "An operation on a socket could not be performed because the system lacked sufficient buffer space or "
            "because a queue was full."},
    {10056, "A connect request was made on an already connected socket."},
    {10057, "A request to send or receive data was disallowed because the socket is not connected and (when sending "
            "on a datagram socket using a sendto call) no address was supplied."},
    {10058, "A request to send or receive data was disallowed because the socket had already been shut down in that "
            "direction with a previous shutdown call."},
    {10059, "Too many references to some kernel object."},
    {10060, "A connection attempt failed because the connected party did not properly respond after a period of "
            "time, or established connection failed because connected host has failed to respond."},
    {10061, "No connection could be made because the target machine actively refused it."},
    {10062, "Cannot translate name."},
    {10063, "Name component or name was too long."},
    {10064, "A socket operation failed because the destination host was down."},
    {10065, "A socket operation was attempted to an unreachable host."},
    {10066, "Cannot remove a directory that is not empty."},
    {10067, "A Windows Sockets implementation may have a limit on the number of applications that may use it "
            "simultaneously."},
    {10068, "Ran out of quota."},
    {10069, "Ran out of disk quota."},
    {10070, "File handle reference is no longer available."},
    {10071, "Item is not available locally."},
    {10091, "WSAStartup cannot function at this time because the underlying system it uses to provide network "
            "services is currently unavailable."},
    {10092, "The Windows Sockets version requested is not supported."},
    {10093, "Either the application has not called WSAStartup, or WSAStartup failed."},
    {10101, "Returned by WSARecv or WSARecvFrom to indicate the remote party has initiated a graceful shutdown "
            "sequence."},
    {10102, "No more results can be returned by WSALookupServiceNext."},
    {10103, "A call to WSALookupServiceEnd was made while this call was still processing. The call has been "
            "canceled."},
    {10104, "The procedure call table is invalid."},
    {10105, "The requested service provider is invalid."},
    {10106, "The requested service provider could not be loaded or initialized."},
    {10107, "A system call that should never fail has failed."},
    {10108, "No such service is known. The service cannot be found in the specified name space."},
    {10109, "The specified class was not found."},
    {10110, "No more results can be returned by WSALookupServiceNext."},
    {11001, "No such host is known."},
    {11002, "This is usually a temporary error during hostname resolution and means that the local server did not "
            "receive a response from an authoritative server."},
    {11003, "A non-recoverable error occurred during a database lookup."},
    {11004, "The requested name is valid, but no data of the requested type was found."},
    // WinInet.
    {12001, "No more handles could be generated at this time"},
    {12002, "The operation timed out"},
    {12003, "An extended error was returned from the server. This is typically a string or buffer containing a "
            "verbose error message. Call InternetGetLastResponseInfo to retrieve the error text."},
    {12004, "An internal error occurred in the Microsoft Internet extensions"},
    {12005, "The URL is invalid"},
    {12006, "The URL does not use a recognized protocol"},
    {12007, "The server name or address could not be resolved"},
    {12008, "A protocol with the required capabilities was not found"},
    {12009, "The option is invalid"},
    {12010, "The length is incorrect for the option type"},
    {12011, "The option value cannot be set"},
    {12012, "Microsoft Internet Extension support has been shut down"},
    {12013, "The user name was not allowed"},
    {12014, "The password was not allowed"},
    {12015, "The login request was denied"},
    {12016, "The requested operation is invalid"},
    {12017, "The operation has been canceled"},
    {12018, "The supplied handle is the wrong type for the requested operation"},
    {12019, "The handle is in the wrong state for the requested operation"},
    {12020, "The request cannot be made on a Proxy session"},
    {12021, "The registry value could not be found"},
    {12022, "The registry parameter is incorrect"},
    {12023, "Direct Internet access is not available"},
    {12024, "No context value was supplied"},
    {12025, "No status callback was supplied"},
    {12026, "There are outstanding requests"},
    {12027, "The information format is incorrect"},
    {12028, "The requested item could not be found"},
    {12029, "A connection with the server could not be established"},
    {12030, "The connection with the server was terminated abnormally"},
    {12031, "The connection with the server was reset"},
    {12032, "The action must be retried"},
    {12033, "The proxy request is invalid"},
    {12034, "User interaction is required to complete the operation"},
    {12036, "The handle already exists"},
    {12037, "The date in the certificate is invalid or has expired"},
    {12038, "The host name in the certificate is invalid or does not match"},
    {12039, "A redirect request will change a non-secure to a secure connection"},
    {12040, "A redirect request will change a secure to a non-secure connection"},
    {12041, "Mixed secure and non-secure connections"},
    {12042, "Changing to non-secure post"},
    {12043, "Data is being posted on a non-secure connection"},
    {12044, "A certificate is required to complete client authentication"},
    {12045, "The certificate authority is invalid or incorrect"},
    {12046, "Client authentication has not been correctly installed"},
    {12110, "There is already an FTP request in progress on this session"},
    {12111, "The FTP session was terminated"},
    {12150, "The requested header was not found"},
    {12151, "The server does not support the requested protocol level"},
    {12152, "The server returned an invalid or unrecognized response"},
    {12153, "The supplied HTTP header is invalid"},
    {12154, "The request for a HTTP header is invalid"},
    {12155, "The HTTP header already exists"},
    {12156, "The HTTP redirect request failed"},
    {12157, "An error occurred in the secure channel support"},
    {12158, "The file could not be written to the cache"},
    {12159, "The TCP/IP protocol is not installed properly"},
    {12160, "The HTTP request was not redirected"},
    {12161, "A cookie from the server must be confirmed by the user"},
    {12162, "A cookie from the server has been declined acceptance"},
    {12163, "The computer is disconnected from the network"},
    {12164, "The server is unreachable"},
    {12165, "The proxy server is unreachable"},
    {12166, "The proxy auto-configuration script is in error"},
    {12167, "Could not download the proxy auto-configuration script file"},
    {12168, "The HTTP redirect request must be confirmed by the user"},
    {12169, "The supplied certificate is invalid"},
    {12170, "The supplied certificate has been revoked"},
    {15100, "The resource loader failed to find MUI file."},
    // COM and cryptography results.
    {0x80004001, "Not implemented"},
    {0x80004002, "No such interface supported"},
    {0x80004005, "Unspecified error"},
    {0x80010106, "Cannot change thread mode after it is set."},
    {0x80040154, "Class not registered"},
    {0x800401F0, "CoInitialize has not been called."},
    {0x80090005, "Bad Data."},
    {0x80090006, "Invalid Signature."},
    {0x80090008, "Invalid algorithm specified."},
    {0x80090009, "Invalid flags specified."},
    {0x8009000B, "Key not valid for use in specified state."},
    {0x80090016, "Keyset does not exist"},
};

const char *FindMessage(DWORD dwId) {
  for (const Message &m : kMessages)
    if (m.dwId == dwId) return m.pszText;
  // An HRESULT of the Win32 facility has the text of its code.
  if ((dwId & 0xFFFF0000u) == 0x80070000u) return FindMessage(dwId & 0xFFFF);
  return nullptr;
}

bool IsEnglishRequest(DWORD dwLanguageId) {
  switch (dwLanguageId) {
    case 0:                                               // neutral: the search order of the system
    case MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT):       // the user's language
    case MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT):   // the system's language
    case MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US):
    case MAKELANGID(LANG_ENGLISH, SUBLANG_NEUTRAL):
      return true;
    default:
      return false;
  }
}

// The arguments of the inserts, as pointer-sized values.
class Inserts {
public:
  Inserts(DWORD dwFlags, va_list *pArgs, size_t nNeeded) {
    if (!pArgs) return;
    m_bHave = true;
    if (dwFlags & FORMAT_MESSAGE_ARGUMENT_ARRAY) {
      const DWORD_PTR *p = reinterpret_cast<const DWORD_PTR *>(pArgs);
      m_values.assign(p, p + nNeeded);
      return;
    }
    va_list ap;
    va_copy(ap, *pArgs);
    for (size_t i = 0; i < nNeeded; ++i) m_values.push_back(va_arg(ap, DWORD_PTR));
    va_end(ap);
  }
  bool Have() const { return m_bHave; }
  DWORD_PTR Get(size_t n) const { return n >= 1 && n <= m_values.size() ? m_values[n - 1] : 0; }

private:
  bool m_bHave = false;
  std::vector<DWORD_PTR> m_values;
};

// "%<n>" or "%<n>!fmt!" at p (after the '%'): the number, the printf form and the length.
bool ParseInsert(const char *p, int *pn, std::string *pFormat, size_t *pLen) {
  if (*p < '1' || *p > '9') return false;
  int n = *p - '0';
  size_t i = 1;
  if (p[1] >= '0' && p[1] <= '9') {
    n = n * 10 + (p[1] - '0');
    i = 2;
  }
  *pFormat = "s";
  if (p[i] == '!') {
    const char *pEnd = strchr(p + i + 1, '!');
    if (pEnd) {
      *pFormat = std::string(p + i + 1, pEnd);
      i = size_t(pEnd - p) + 1;
    }
  }
  *pn = n;
  *pLen = i;
  return true;
}

template <typename... Args>
std::string CrtFormat(const std::string &strFormat, Args... args) {
  int n = _scprintf(strFormat.c_str(), args...);
  if (n <= 0) return std::string();
  std::vector<char> buf(size_t(n) + 1);
  _snprintf(buf.data(), buf.size(), strFormat.c_str(), args...);
  return std::string(buf.data(), size_t(n));
}

// One insert in its printf form; '*' takes the width and the precision from the inserts that
// follow the number.
std::string FormatInsert(const std::string &strForm, int n, const Inserts &args) {
  std::string strFormat = "%" + strForm;
  char cType = strForm.empty() ? 's' : strForm.back();
  size_t nStars = size_t(std::count(strForm.begin(), strForm.end(), '*'));
  DWORD_PTR star1 = args.Get(size_t(n)), star2 = args.Get(size_t(n) + 1);
  DWORD_PTR value = args.Get(size_t(n) + nStars);
  bool b64 = strForm.find("I64") != std::string::npos || strForm.find("ll") != std::string::npos;
  auto run = [&](auto v) {
    if (nStars == 0) return CrtFormat(strFormat, v);
    if (nStars == 1) return CrtFormat(strFormat, int(star1), v);
    return CrtFormat(strFormat, int(star1), int(star2), v);
  };
  switch (cType) {
    case 's': case 'S': return run(reinterpret_cast<const void *>(value));
    case 'p': return run(reinterpret_cast<void *>(value));
    case 'c': case 'C': case 'd': case 'i': case 'u': case 'x': case 'X': case 'o':
      return b64 ? run(uint64_t(value)) : run(uint32_t(value));
    default: return std::string();
  }
}

// The largest insert number a text uses, with the inserts its '*'s take.
size_t InsertsNeeded(const char *pszText) {
  size_t nMax = 0;
  for (const char *p = pszText; *p; ++p) {
    if (*p != '%') continue;
    int n;
    std::string strForm;
    size_t nLen;
    if (ParseInsert(p + 1, &n, &strForm, &nLen)) {
      nMax = std::max(nMax, size_t(n) + size_t(std::count(strForm.begin(), strForm.end(), '*')));
      p += nLen;
    } else if (p[1]) {
      ++p;
    }
  }
  return nMax;
}

// Breaks lines longer than nWidth at their last blank.
std::string WrapLines(const std::string &str, size_t nWidth) {
  std::string strOut;
  size_t nLineStart = 0, nLastBlank = std::string::npos;
  for (char c : str) {
    strOut += c;
    if (c == '\n') {
      nLineStart = strOut.size();
      nLastBlank = std::string::npos;
      continue;
    }
    if (c == ' ') nLastBlank = strOut.size() - 1;
    if (strOut.size() - nLineStart > nWidth && nLastBlank != std::string::npos) {
      strOut.replace(nLastBlank, 1, "\r\n");
      nLineStart = nLastBlank + 2;
      nLastBlank = std::string::npos;
    }
  }
  return strOut;
}

// Expands a message text; false (with the last error set) when an insert has no argument.
bool Expand(const char *pszText, DWORD dwFlags, va_list *pArgs, std::string *pOut) {
  DWORD dwWidth = dwFlags & FORMAT_MESSAGE_MAX_WIDTH_MASK;
  bool bIgnore = (dwFlags & FORMAT_MESSAGE_IGNORE_INSERTS) != 0;
  Inserts args(dwFlags, bIgnore ? nullptr : pArgs, bIgnore ? 0 : InsertsNeeded(pszText));
  std::string &out = *pOut;
  for (const char *p = pszText; *p;) {
    char c = *p;
    if (c == '\r' || c == '\n') {
      size_t n = (c == '\r' && p[1] == '\n') ? 2 : 1;
      // With a width the text's own line breaks are blanks; only %n breaks a line.
      if (dwWidth) out += ' ';
      else out.append(p, n);
      p += n;
      continue;
    }
    if (c != '%') {
      out += c;
      ++p;
      continue;
    }
    char cNext = p[1];
    int n;
    std::string strForm;
    size_t nLen;
    if (ParseInsert(p + 1, &n, &strForm, &nLen)) {
      if (bIgnore) {
        out.append(p, nLen + 1);
      } else if (!args.Have()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
      } else {
        out += FormatInsert(strForm, n, args);
      }
      p += nLen + 1;
      continue;
    }
    if (cNext == '0') break;  // the end, without a line break
    if (!cNext) {
      ++p;
      continue;
    }
    p += 2;
    switch (cNext) {
      case 'n': out += "\r\n"; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      default: out += cNext; break;  // "%%", "% ", "%.", "%!" and the like
    }
  }
  if (dwWidth && dwWidth != FORMAT_MESSAGE_MAX_WIDTH_MASK) out = WrapLines(out, dwWidth);
  return true;
}

}  // namespace

}  // namespace w32

using namespace w32;

W32API_FN DWORD WINAPI FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                                      LPSTR lpBuffer, DWORD nSize, va_list *Arguments) {
  std::string strText;
  if (dwFlags & FORMAT_MESSAGE_FROM_STRING) {
    if (!lpSource) return WinFail(ERROR_INVALID_PARAMETER);
    strText = static_cast<const char *>(lpSource);
  } else if (dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) {
    if (!IsEnglishRequest(dwLanguageId)) return WinFail(ERROR_MUI_FILE_NOT_FOUND);
    const char *pszMessage = FindMessage(dwMessageId);
    if (!pszMessage) return WinFail(ERROR_MR_MID_NOT_FOUND);
    strText = std::string(pszMessage) + "\r\n";
  } else if (dwFlags & FORMAT_MESSAGE_FROM_HMODULE) {
    return WinFail(ERROR_RESOURCE_TYPE_NOT_FOUND);  // the layer's images carry no message tables
  } else {
    return WinFail(ERROR_INVALID_PARAMETER);
  }
  if (!lpBuffer) return WinFail(ERROR_INVALID_PARAMETER);
  std::string strOut;
  if (!Expand(strText.c_str(), dwFlags, Arguments, &strOut)) return 0;
  if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    size_t nAlloc = std::max<size_t>(nSize, strOut.size() + 1);
    char *p = static_cast<char *>(LocalAlloc(LMEM_FIXED, nAlloc));
    if (!p) return WinFail(ERROR_NOT_ENOUGH_MEMORY);
    memcpy(p, strOut.c_str(), strOut.size() + 1);
    *reinterpret_cast<LPSTR *>(lpBuffer) = p;
    return DWORD(strOut.size());
  }
  if (strOut.size() + 1 > nSize) return WinFail(ERROR_INSUFFICIENT_BUFFER);
  memcpy(lpBuffer, strOut.c_str(), strOut.size() + 1);
  return DWORD(strOut.size());
}
