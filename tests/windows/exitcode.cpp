// exitcode PROGRAM [ARGUMENTS...]: runs a program, waits for it and prints its full 32-bit exit
// code as "exit code: 0x%08X" (a Unix exit status, such as Wine's, keeps only the low 8 bits).
// The program gets this program's command line after its own name, byte for byte.  The
// launcher ends with 0 when the program ran, else with 1 after printing why it did not start.
#include <windows.h>

#include <stdio.h>

namespace {

// The command line after the launcher's own name and the blanks that follow it.
LPSTR AfterProgramName(LPSTR psz) {
  if (*psz == '"') {
    ++psz;
    while (*psz && *psz != '"') ++psz;
    if (*psz == '"') ++psz;
  } else {
    while (*psz && *psz != ' ' && *psz != '\t') ++psz;
  }
  while (*psz == ' ' || *psz == '\t') ++psz;
  return psz;
}

}  // namespace

int main() {
  LPSTR pszLine = AfterProgramName(GetCommandLineA());
  if (!*pszLine) {
    fprintf(stderr, "usage: exitcode PROGRAM [ARGUMENTS...]\n");
    return 1;
  }
  STARTUPINFOA si;
  ZeroMemory(&si, sizeof si);
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  if (!CreateProcessA(nullptr, pszLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    fprintf(stderr, "exitcode: cannot start %s (error %lu)\n", pszLine, GetLastError());
    return 1;
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD dwCode = 0;
  GetExitCodeProcess(pi.hProcess, &dwCode);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  printf("exit code: 0x%08lX\n", dwCode);
  return 0;
}
