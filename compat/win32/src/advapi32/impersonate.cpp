// ImpersonateNamedPipeClient: the calling thread acts as the client of a pipe instance.
#include "advapi32/token.h"
#include "kernel32/errors.h"
#include "kernel32/pipes.h"
#include "machine/machine.h"

using namespace w32;

W32API_FN BOOL WINAPI ImpersonateNamedPipeClient(HANDLE hNamedPipe) {
  if (CurrentProfile().dwPlatformId != VER_PLATFORM_WIN32_NT) return WinFail(ERROR_CALL_NOT_IMPLEMENTED);
  std::shared_ptr<Token> pToken;
  DWORD dwError = PipeClientToken(hNamedPipe, &pToken);
  if (dwError != ERROR_SUCCESS) return WinFail(dwError);
  SetThreadImpersonation(pToken);
  return TRUE;
}
