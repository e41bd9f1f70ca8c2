// Processes and threads: starting programs of the machine, their command lines and exit codes.
//
// A program of the machine is a host executable (an ELF file or a "#!" script) under whatever
// Windows name it has.  The parent hands the child its exact command line, its identity and a
// record file through the environment (W32_CMDLINE, W32_USER, W32_SESSION, W32_PROCESS_RECORD,
// W32_SHOW, W32_DESKTOP); the child's layer takes them out of its environment when it loads.
// The child writes its full 32-bit exit code to the record, because a host exit status keeps
// only 8 bits.
#ifndef W32_SRC_PROCESS_H
#define W32_SRC_PROCESS_H

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace w32 {

class Token;

// What a new process starts with.
struct ProcessStart {
  const char *pszApplication = nullptr;  // module, or null: the first token of the command line
  std::string strCommandLine;
  const char *pszCurrentDirectory = nullptr;  // null: this process's
  bool bEnvironment = false;                  // false: this process's environment
  std::string strEnvironment;                 // "NAME=value\0...\0\0", as CreateProcessA takes it
  bool bSuspended = false;                    // runs when ResumeThread releases it
  bool bDetached = false;                     // in a session of its own (services)
  std::shared_ptr<Token> pToken;              // null: a copy of this process's token
  const char *pszDesktop = nullptr;
  bool bShowWindow = false;
  WORD wShowWindow = 0;
  std::vector<std::string> handOff;  // further "NAME=value" entries the child's layer takes at start
  bool bFreshEnvironment = false;    // the child's environment is made anew for its account (services)
  std::string strOutputFile;         // host file for standard output and error, input from nowhere
  bool bInheritHandles = false;      // the child gets the inheritable handles (files) at their values
  bool bStdHandles = false;          // with bInheritHandles: hStd* become its standard input, output, error
  HANDLE hStd[3] = {nullptr, nullptr, nullptr};
};

// The token of a process handle's object (this process, or a child it started); null otherwise.
class KernelObject;
std::shared_ptr<Token> TokenOfProcess(const std::shared_ptr<KernelObject> &pProcess);

// Starts a process; fills pi (new handles to the process and its thread) or returns the error.
DWORD StartProcess(const ProcessStart &start, PROCESS_INFORMATION *pi);

// The start CreateProcessA's arguments describe (the texts stay the caller's; the environment
// block is ANSI, or wide with CREATE_UNICODE_ENVIRONMENT).
ProcessStart StartFromArguments(LPCSTR lpApplicationName, LPSTR lpCommandLine, BOOL bInheritHandles,
                                DWORD dwCreationFlags, LPVOID lpEnvironment, LPCSTR lpCurrentDirectory,
                                const STARTUPINFOA &si);

// Command lines with Windows' quoting: an argument list as one line, and one line as the
// argument list a Windows program's C runtime makes of it.
std::string QuoteArguments(const std::vector<std::string> &args);
std::vector<std::string> SplitArguments(const char *pszCommandLine);

// A thread that TerminateThread or ExitProcess stops ends where it holds nothing of the layer's:
// waits call StopPoint outside their locks, and pauses (Sleep) are marked with StopSafely.
void StopPoint();
bool StopPending();  // will the calling thread's next stop point stop it?
class StopSafely {
public:
  StopSafely();
  ~StopSafely();
};

}  // namespace w32

#endif
