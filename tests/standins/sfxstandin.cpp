// A stand-in for the self-extracting wrapper of a virus-database package: the folder it would
// have unpacked is given (a release folder that tvrelease wrote), and it starts dbpatch on it,
// as the wrapper does, and ends with dbpatch's exit code.
//
//   sfxstandin DBPATCH FOLDER [ARGUMENTS]
//
// dbpatch's command line is its quoted path, "/sfxstorage", the quoted folder and the arguments.
#include <windows.h>

#include <string.h>

#include <string>

#include "foundation/cmdtokens.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR lpCmdLine, int) {
  TokenList tokens;
  SplitCommandLine(tokens, lpCmdLine);
  if (tokens.size() < 2) return 87;
  std::string strLine = "\"" + tokens[0] + "\" /sfxstorage \"" + tokens[1] + "\"";
  for (size_t i = 2; i < tokens.size(); ++i) strLine += " " + tokens[i];
  STARTUPINFOA si;
  memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  if (!CreateProcessA(tokens[0].c_str(), &strLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return (int)GetLastError();
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD dwCode = 0;
  GetExitCodeProcess(pi.hProcess, &dwCode);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return (int)dwCode;
}
