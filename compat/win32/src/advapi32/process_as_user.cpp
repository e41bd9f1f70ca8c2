// CreateProcessAsUserA and CreateProcessAsUserW: a process with the account, groups and
// session of a primary token.
//
// The child starts as CreateProcessA starts one (kernel32/process.cpp), with a copy of the token
// in place of the caller's.  Its session must be one a user is logged on to (token.h,
// SessionExists): Windows fails there with ERROR_PIPE_NOT_CONNECTED, since the new process finds
// no window station to connect to.
#include "advapi32/token.h"
#include "kernel32/codepage.h"
#include "kernel32/errors.h"
#include "kernel32/process.h"
#include "machine/machine.h"

#include <string>

using namespace w32;

namespace {

// Checks the token handle and the caller's rights; the token to start with, or null and *pError.
std::shared_ptr<Token> UsableToken(HANDLE hToken, DWORD *pError) {
  DWORD dwAccess = 0;
  std::shared_ptr<Token> t = ReferenceHandleAs<Token>(hToken, &dwAccess);
  const DWORD kNeeded = TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY;
  *pError = !t                              ? DWORD(ERROR_INVALID_HANDLE)
            : (dwAccess & kNeeded) != kNeeded ? DWORD(ERROR_ACCESS_DENIED)
            : t->type != TokenPrimary       ? DWORD(ERROR_BAD_TOKEN_TYPE)
                                            : DWORD(ERROR_SUCCESS);
  if (*pError != ERROR_SUCCESS) return nullptr;
  // Another account's token may be assigned only with SeAssignPrimaryTokenPrivilege.
  bool bOwnAccount = t->user.sid == EffectiveToken()->user.sid;
  if (!TokenPrivilegeEnabled(SE_INCREASE_QUOTA_NAME) ||
      (!bOwnAccount && !TokenPrivilegeEnabled(SE_ASSIGNPRIMARYTOKEN_NAME))) {
    *pError = ERROR_PRIVILEGE_NOT_HELD;
    return nullptr;
  }
  std::shared_ptr<Token> pCopy = t->Copy();
  DWORD dwSession;
  {
    std::lock_guard<std::mutex> lock(pCopy->m_lock);
    dwSession = pCopy->dwSession;
  }
  if (!SessionExists(dwSession)) {
    *pError = ERROR_PIPE_NOT_CONNECTED;
    return nullptr;
  }
  return pCopy;
}

BOOL StartAsUser(HANDLE hToken, ProcessStart start, LPPROCESS_INFORMATION lpProcessInformation) {
  if (CurrentProfile().dwPlatformId != VER_PLATFORM_WIN32_NT) return WinFail(ERROR_CALL_NOT_IMPLEMENTED);
  DWORD dwError = ERROR_SUCCESS;
  start.pToken = UsableToken(hToken, &dwError);
  if (!start.pToken) return WinFail(dwError);
  dwError = StartProcess(start, lpProcessInformation);
  return dwError == ERROR_SUCCESS ? TRUE : WinFail(dwError);
}

// A wide text in the ANSI code page; null stays null.
struct AnsiText {
  explicit AnsiText(LPCWSTR pwsz) : bNull(pwsz == nullptr), str(pwsz ? WideToAnsi(pwsz) : std::string()) {}
  LPSTR Get() { return bNull ? nullptr : &str[0]; }
  bool bNull;
  std::string str;
};

}  // namespace

W32API_FN BOOL WINAPI CreateProcessAsUserA(HANDLE hToken, LPCSTR lpApplicationName, LPSTR lpCommandLine,
                                           LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL bInheritHandles,
                                           DWORD dwCreationFlags, LPVOID lpEnvironment, LPCSTR lpCurrentDirectory,
                                           LPSTARTUPINFOA lpStartupInfo, LPPROCESS_INFORMATION lpProcessInformation) {
  if (!lpStartupInfo || !lpProcessInformation || (!lpApplicationName && !lpCommandLine))
    return WinFail(ERROR_INVALID_PARAMETER);
  return StartAsUser(hToken,
                     StartFromArguments(lpApplicationName, lpCommandLine, bInheritHandles, dwCreationFlags,
                                        lpEnvironment, lpCurrentDirectory, *lpStartupInfo),
                     lpProcessInformation);
}

W32API_FN BOOL WINAPI CreateProcessAsUserW(HANDLE hToken, LPCWSTR lpApplicationName, LPWSTR lpCommandLine,
                                           LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL bInheritHandles,
                                           DWORD dwCreationFlags, LPVOID lpEnvironment, LPCWSTR lpCurrentDirectory,
                                           LPSTARTUPINFOW lpStartupInfo, LPPROCESS_INFORMATION lpProcessInformation) {
  if (!lpStartupInfo || !lpProcessInformation || (!lpApplicationName && !lpCommandLine))
    return WinFail(ERROR_INVALID_PARAMETER);
  AnsiText application(lpApplicationName), commandLine(lpCommandLine), folder(lpCurrentDirectory);
  AnsiText desktop(lpStartupInfo->lpDesktop);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.lpDesktop = desktop.Get();
  si.dwFlags = lpStartupInfo->dwFlags;
  si.wShowWindow = lpStartupInfo->wShowWindow;
  si.hStdInput = lpStartupInfo->hStdInput;
  si.hStdOutput = lpStartupInfo->hStdOutput;
  si.hStdError = lpStartupInfo->hStdError;
  return StartAsUser(hToken,
                     StartFromArguments(application.Get(), commandLine.Get(), bInheritHandles, dwCreationFlags,
                                        lpEnvironment, folder.Get(), si),
                     lpProcessInformation);
}
