// w32run: runs a program on a simulated Windows machine and shows its full 32-bit exit code.
//
//   w32run [OPTIONS] PROGRAM [ARGS...]
//   w32run [OPTIONS] --cmdline "RAW LINE" PROGRAM
//
// OPTIONS: --machine DIR, --user NAME, --session N, --logon TYPE, --dir FOLDER, and for the
// window system's UI driver (compat/win32/README.md, "The UI driver"): --ui-script FILE (the
// script that answers the windows, in place of the machine's ui/script.txt), --ui-transcript
// FILE (where the transcript goes, in place of ui/transcript.txt), --png-dir DIR (a PNG of every
// window the driver sees, as it is first shown; the folder is made).  FILE and DIR are host
// paths.
//
// The program's Windows current folder is FOLDER (a Windows path on the machine), else the
// profile's system folder.
// PROGRAM is a Windows path on the machine or a host path.  Without --cmdline the program's
// command line is PROGRAM and ARGS, quoted as Windows quotes them; with it, RAW LINE is the
// whole command line as the program sees it (its name first), byte for byte.  The program runs
// as the user NAME of the machine (default: the profile's user; SYSTEM for the service account)
// in terminal session N, to which the user is logged on first (an interactive logon) unless
// --logon says "network", "batch" or "service".  Prints "exit code: 0x%08X" and exits with 0
// when the program ran, 1 when it could not start, 2 on bad input.
#include <w32layer.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

const char kUsage[] =
    "usage: w32run [OPTIONS] PROGRAM [ARGS...]\n"
    "       w32run [OPTIONS] --cmdline \"RAW LINE\" PROGRAM\n"
    "options: --machine DIR, --user NAME, --session N, --logon TYPE, --dir FOLDER,\n"
    "         --ui-script FILE, --ui-transcript FILE, --png-dir DIR\n"
    "TYPE: interactive (default), network, batch or service\n";

int Usage(const char *pszProblem) {
  if (pszProblem) fprintf(stderr, "w32run: %s\n", pszProblem);
  fputs(kUsage, stderr);
  return 2;
}

bool KnownLogonType(const char *psz) {
  for (const char *pszType : {"interactive", "network", "batch", "service"})
    if (strcmp(psz, pszType) == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char **argv) {
  const char *pszCommandLine = nullptr;
  const char *pszUser = nullptr;
  const char *pszSession = nullptr;
  bool bInteractive = true;
  const char *pszFolder = nullptr;
  int i = 1;
  for (; i < argc && strncmp(argv[i], "--", 2) == 0; ++i) {
    std::string strOption = argv[i];
    if (strOption == "--") {
      ++i;
      break;
    }
    if (i + 1 >= argc) return Usage(("missing value of " + strOption).c_str());
    const char *pszValue = argv[++i];
    if (strOption == "--machine") {
      setenv("W32_MACHINE", pszValue, 1);
      W32ReloadMachine();
    } else if (strOption == "--user") {
      pszUser = pszValue;
      setenv("W32_USER", pszValue, 1);
    } else if (strOption == "--session") {
      char *pEnd;
      strtoul(pszValue, &pEnd, 10);
      if (!*pszValue || *pEnd) return Usage("the session is a number");
      pszSession = pszValue;
      setenv("W32_SESSION", pszValue, 1);
    } else if (strOption == "--logon") {
      if (!KnownLogonType(pszValue)) return Usage("the logon type is interactive, network, batch or service");
      bInteractive = strcmp(pszValue, "interactive") == 0;
      setenv("W32_LOGON", pszValue, 1);
    } else if (strOption == "--dir") {
      pszFolder = pszValue;
    } else if (strOption == "--cmdline") {
      pszCommandLine = pszValue;
    } else if (strOption == "--ui-script") {
      setenv("W32_UI_SCRIPT", std::filesystem::absolute(pszValue).c_str(), 1);
    } else if (strOption == "--ui-transcript") {
      setenv("W32_UI_TRANSCRIPT", std::filesystem::absolute(pszValue).c_str(), 1);
    } else if (strOption == "--png-dir") {
      std::error_code ec;
      std::filesystem::create_directories(pszValue, ec);
      if (ec) return Usage(("cannot make the folder " + std::string(pszValue)).c_str());
      setenv("W32_UI_PNG_DIR", std::filesystem::absolute(pszValue).c_str(), 1);
    } else {
      return Usage(("unknown option " + strOption).c_str());
    }
  }
  if (i >= argc) return Usage("no program");
  if (pszSession && bInteractive && !(pszUser && strcasecmp(pszUser, "SYSTEM") == 0)) {
    // An interactive logon to the session, as the user's logon at its console would make.
    char szUser[256] = "";
    DWORD cch = sizeof szUser;
    if (!pszUser && GetUserNameA(szUser, &cch)) pszUser = szUser;
    if (!pszUser || !W32LogonSession(pszUser, DWORD(strtoul(pszSession, nullptr, 10)))) {
      fprintf(stderr, "w32run: cannot log %s on to session %s (error %u)\n", pszUser ? pszUser : "the user",
              pszSession, GetLastError());
      return 1;
    }
  }
  if (pszCommandLine && i + 1 < argc) return Usage("--cmdline takes the whole command line; no ARGS after PROGRAM");
  const char *pszProgram = argv[i];
  std::string strLine;
  if (pszCommandLine) {
    strLine = pszCommandLine;
  } else {
    DWORD cch = W32ArgvToCommandLine(argc - i, argv + i, nullptr, 0);
    strLine.resize(cch);
    W32ArgvToCommandLine(argc - i, argv + i, &strLine[0], cch);
    strLine.resize(cch - 1);
  }

  STARTUPINFOA si;
  memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  if (!CreateProcessA(pszProgram, &strLine[0], nullptr, nullptr, FALSE, 0, nullptr, pszFolder, &si, &pi)) {
    fprintf(stderr, "w32run: cannot start %s (error %u)\n", pszProgram, GetLastError());
    return 1;
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD dwCode = 0;
  GetExitCodeProcess(pi.hProcess, &dwCode);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  printf("exit code: 0x%08X\n", dwCode);
  return 0;
}
