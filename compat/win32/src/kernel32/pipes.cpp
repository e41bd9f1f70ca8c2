// Named pipes, the client's side.
//
// No pipe server runs on a machine of the layer yet: no instance of any pipe exists, so a wait
// for one fails at once with ERROR_FILE_NOT_FOUND, as on Windows for a name nobody serves, and
// no handle of a process names a pipe.
#include <windows.h>

#include "errors.h"

#include <strings.h>

namespace w32 {

namespace {

const char kPipePrefix[] = "\\\\.\\pipe\\";

bool IsPipeName(const char *pszName) {
  return pszName && strncasecmp(pszName, kPipePrefix, sizeof kPipePrefix - 1) == 0 && pszName[sizeof kPipePrefix - 1];
}

}  // namespace

}  // namespace w32

using namespace w32;

W32API_FN BOOL WINAPI WaitNamedPipeA(LPCSTR lpNamedPipeName, DWORD nTimeOut) {
  if (!IsPipeName(lpNamedPipeName)) return WinFail(ERROR_BAD_PATHNAME);
  return WinFail(ERROR_FILE_NOT_FOUND);
}

W32API_FN BOOL WINAPI SetNamedPipeHandleState(HANDLE hNamedPipe, LPDWORD lpMode, LPDWORD lpMaxCollectionCount,
                                              LPDWORD lpCollectDataTimeout) {
  return WinFail(ERROR_INVALID_HANDLE);
}

W32API_FN BOOL WINAPI TransactNamedPipe(HANDLE hNamedPipe, LPVOID lpInBuffer, DWORD nInBufferSize, LPVOID lpOutBuffer,
                                        DWORD nOutBufferSize, LPDWORD lpBytesRead, LPOVERLAPPED lpOverlapped) {
  if (lpBytesRead) *lpBytesRead = 0;
  return WinFail(ERROR_INVALID_HANDLE);
}
