// Processes and threads.
//
// CreateProcessA finds the module as Windows does (an unquoted path with blanks is tried name by
// name: "C:\Program.exe", then "C:\Program Files\Brenn.exe" ...; ".exe" is added to a name
// without extension; a bare name is searched in the program's folder, the current folder, the
// system and Windows folders and the Windows folders of PATH), then forks and executes it.  A
// suspended process waits in the forked child, before the exec, until ResumeThread.
// Process handles see the child's exit with waitpid; the exit code comes from the child's
// record when it wrote one (ExitProcess does), else from its host exit status.
#include "process.h"
#include "activity.h"
#include "codepage.h"
#include "environ.h"
#include "errors.h"
#include "files.h"
#include "fileio.h"
#include "handles.h"
#include "machine/machine.h"
#include "module.h"
#include "machine/paths.h"
#include "advapi32/token.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>


namespace w32 {

namespace {

// ---- What this process was started with ----

struct Startup {
  bool bCommandLine = false;
  std::string strCommandLine;
  std::string strInherited;  // the handles the parent passed on (W32_INHERIT)
  std::string strRecord;   // where the exit code goes
  bool bShow = false;
  WORD wShow = 0;
  std::string strDesktop;
};

Startup &TheStartup() {
  static Startup *p = new Startup;
  return *p;
}

std::string TakeEnv(const char *pszName, bool *pFound = nullptr) {
  const char *psz = getenv(pszName);
  if (pFound) *pFound = psz != nullptr;
  std::string str = psz ? psz : "";
  if (psz) unsetenv(pszName);
  return str;
}

__attribute__((constructor)) void CaptureStartup() {
  Startup &s = TheStartup();
  s.strCommandLine = TakeEnv("W32_CMDLINE", &s.bCommandLine);
  s.strRecord = TakeEnv("W32_PROCESS_RECORD");
  std::string strShow = TakeEnv("W32_SHOW", &s.bShow);
  s.wShow = WORD(strtoul(strShow.c_str(), nullptr, 10));
  s.strDesktop = TakeEnv("W32_DESKTOP");
  s.strInherited = TakeEnv("W32_INHERIT");
}

void WriteExitRecord(DWORD dwCode) {
  const std::string &strRecord = TheStartup().strRecord;
  if (strRecord.empty()) return;
  int fd = open(strRecord.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return;
  char sz[16];
  int n = snprintf(sz, sizeof sz, "0x%08X\n", dwCode);
  WriteAll(fd, sz, size_t(n));
  close(fd);
}

// ---- Processes ----

DWORD CodeFromStatus(int nStatus) {
  if (WIFEXITED(nStatus)) return DWORD(WEXITSTATUS(nStatus));
  if (!WIFSIGNALED(nStatus)) return 1;
  switch (WTERMSIG(nStatus)) {
    case SIGSEGV: case SIGBUS: return STATUS_ACCESS_VIOLATION;
    case SIGILL: return STATUS_ILLEGAL_INSTRUCTION;
    case SIGFPE: return STATUS_INTEGER_DIVIDE_BY_ZERO;
    case SIGABRT: return 3;  // what the C runtime's abort() exits with
    default: return STATUS_CONTROL_C_EXIT;
  }
}

bool ReadExitRecord(const std::string &strPath, DWORD *pCode) {
  FILE *f = fopen(strPath.c_str(), "r");
  if (!f) return false;
  unsigned int n = 0;
  bool bOk = fscanf(f, "0x%x", &n) == 1;
  fclose(f);
  if (bOk) *pCode = n;
  return bOk;
}

// Children whose handles were all closed while they ran: reaped later.
struct Orphan {
  pid_t pid;
  std::string strRecord;
};
std::mutex &g_orphanLock = *new std::mutex;
std::vector<Orphan> &g_orphans = *new std::vector<Orphan>;

void SweepOrphans() {
  std::lock_guard<std::mutex> lock(g_orphanLock);
  for (size_t i = g_orphans.size(); i-- > 0;) {
    int nStatus;
    pid_t r = waitpid(g_orphans[i].pid, &nStatus, WNOHANG);
    if (r == 0) continue;
    unlink(g_orphans[i].strRecord.c_str());
    g_orphans.erase(g_orphans.begin() + i);
  }
}

class ProcessObject : public KernelObject {
public:
  ProcessObject(pid_t pid, std::string strRecord, std::shared_ptr<Token> pToken, int nGate)
      : m_pid(pid), m_strRecord(std::move(strRecord)), m_pToken(std::move(pToken)), m_nGate(nGate) {}

  ~ProcessObject() override {
    if (m_nGate >= 0) close(m_nGate);  // a child never resumed ends
    if (Exited()) return;
    std::lock_guard<std::mutex> lock(g_orphanLock);
    g_orphans.push_back({m_pid, m_strRecord});
  }

  bool Waitable() const override { return true; }
  bool Polled() const override { return true; }
  WaitResult TryWait(WaitSlot *, bool) override { return Exited() ? kReady : kNotReady; }

  bool Exited(DWORD *pCode = nullptr) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!CheckExit()) return false;
    if (pCode) *pCode = m_dwCode;
    return true;
  }

  // Ends the process with an exit code; false when it has ended already.
  bool Terminate(DWORD dwCode) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (CheckExit()) return false;
    m_bTerminated = true;
    m_dwTerminateCode = dwCode;
    kill(m_pid, SIGKILL);  // not reaped yet, so the pid is still the child's
    return true;
  }

  // Lets a suspended child run; returns the suspend count before (1 or 0).
  DWORD Resume() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_nGate < 0) return 0;
    char c = 1;
    ssize_t n;
    do n = write(m_nGate, &c, 1);
    while (n < 0 && errno == EINTR);
    close(m_nGate);
    m_nGate = -1;
    return 1;
  }

  pid_t Pid() const { return m_pid; }
  std::shared_ptr<Token> GetToken() const { return m_pToken; }

private:
  // Has the child ended?  Reaps it the first time and takes its exit code.  Call with m_lock.
  bool CheckExit() {
    if (m_bExited) return true;
    int nStatus = 0;
    pid_t r = waitpid(m_pid, &nStatus, WNOHANG);
    if (r == 0) return false;
    // Reaped by someone else (SIGCHLD ignored): ended once the process is gone.
    if (r < 0 && (errno != ECHILD || kill(m_pid, 0) == 0)) return false;
    DWORD dwCode = r == m_pid ? CodeFromStatus(nStatus) : 0;
    ReadExitRecord(m_strRecord, &dwCode);
    if (m_bTerminated) dwCode = m_dwTerminateCode;
    unlink(m_strRecord.c_str());
    m_dwCode = dwCode;
    m_bExited = true;
    return true;
  }

  std::mutex m_lock;
  pid_t m_pid;
  std::string m_strRecord;
  std::shared_ptr<Token> m_pToken;
  int m_nGate;  // write end of the suspended child's gate
  bool m_bExited = false;
  DWORD m_dwCode = STILL_ACTIVE;
  bool m_bTerminated = false;
  DWORD m_dwTerminateCode = 0;
};

// The primary thread of a child: it ends with the process.
class ChildThreadObject : public KernelObject {
public:
  explicit ChildThreadObject(std::shared_ptr<ProcessObject> p) : m_pProcess(std::move(p)) {}
  bool Waitable() const override { return true; }
  bool Polled() const override { return true; }
  WaitResult TryWait(WaitSlot *, bool) override { return m_pProcess->Exited() ? kReady : kNotReady; }
  ProcessObject &Process() { return *m_pProcess; }

private:
  std::shared_ptr<ProcessObject> m_pProcess;
};

// This process: never signalled while anyone can wait on it.
class SelfProcessObject : public KernelObject {
public:
  bool Waitable() const override { return true; }
};

// ---- Threads of this process ----

class ThreadObject : public KernelObject {
public:
  bool Waitable() const override { return true; }
  WaitResult TryWait(WaitSlot *, bool) override {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bExited ? kReady : kNotReady;
  }

  void MarkExited(DWORD dwCode) {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      if (m_bExited) return;
      m_bExited = true;
      m_dwCode = dwCode;
    }
    WakeWaiters();
  }

  DWORD ExitCode() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bExited ? m_dwCode : STILL_ACTIVE;
  }

  // The new thread tells its id, then waits while it is suspended.
  void Started(pid_t tid) {
    std::unique_lock<std::mutex> lock(m_lock);
    m_tid = tid;
    m_cond.notify_all();
    m_cond.wait(lock, [&] { return m_nSuspend == 0; });
  }
  void SetSuspended(DWORD n) { m_nSuspend = n; }
  pid_t WaitForId() {
    std::unique_lock<std::mutex> lock(m_lock);
    m_cond.wait(lock, [&] { return m_tid != 0; });
    return m_tid;
  }

  DWORD Resume() {
    std::lock_guard<std::mutex> lock(m_lock);
    DWORD dwBefore = m_nSuspend;
    if (m_nSuspend > 0 && --m_nSuspend == 0) m_cond.notify_all();
    return dwBefore;
  }

  pid_t Tid() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_tid;
  }

  std::atomic<bool> m_bStopRequested{false};  // by TerminateThread or ExitProcess
  std::atomic<bool> m_bStopAnywhere{false};   // it reached no stop point in time
  std::atomic<bool> m_bParked{false};         // stopped for good

private:
  std::mutex m_lock;
  std::condition_variable m_cond;
  bool m_bExited = false;
  DWORD m_dwCode = STILL_ACTIVE;
  pid_t m_tid = 0;
  DWORD m_nSuspend = 0;
};

// The calling thread's object; marked ended when the thread ends.
struct ThreadHolder {
  std::shared_ptr<ThreadObject> p;
  DWORD dwExitCode = 0;
  ~ThreadHolder() {
    if (p) p->MarkExited(dwExitCode);
  }
};
thread_local ThreadHolder t_thread;

struct ThreadStart {
  LPTHREAD_START_ROUTINE pfn;
  LPVOID pParam;
  std::shared_ptr<ThreadObject> pObject;
};

// The threads CreateThread started that still run: ExitProcess stops them.
std::mutex &g_threadsLock = *new std::mutex;
std::vector<std::shared_ptr<ThreadObject>> &g_threads = *new std::vector<std::shared_ptr<ThreadObject>>;

void ForgetThread(const std::shared_ptr<ThreadObject> &p) {
  std::lock_guard<std::mutex> lock(g_threadsLock);
  for (size_t i = 0; i < g_threads.size(); ++i) {
    if (g_threads[i] == p) {
      g_threads.erase(g_threads.begin() + long(i));
      break;
    }
  }
}

void *ThreadMain(void *pArg) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart *>(pArg));
  activity::Enlist();
  t_thread.p = start->pObject;
  {
    std::lock_guard<std::mutex> lock(g_threadsLock);
    g_threads.push_back(start->pObject);
  }
  start->pObject->Started(gettid());
  DWORD dwCode = start->pfn(start->pParam);
  ForgetThread(start->pObject);
  t_thread.dwExitCode = dwCode;
  start->pObject->MarkExited(dwCode);
  return nullptr;
}

// ---- Stopping threads ----
// TerminateThread and ExitProcess stop a thread where it holds nothing of the layer's: at a stop
// point of a wait (outside its locks) or in a pause, which a signal interrupts; what the thread
// holds of its own (critical sections, mutexes) stays held, as on Windows.  A thread that reaches
// no such point soon (it computes) is stopped wherever it is, as Windows stops it.

thread_local volatile sig_atomic_t t_bPausing = 0;  // in a pause: nothing held
std::atomic<pid_t> g_exitingTid{0};                  // the thread that ends the process
std::atomic<bool> g_bStopAnywhere{false};            // the process's end stops every thread as it is
std::atomic<bool> g_bMainParked{false};

int ParkSignal() { return SIGRTMIN + 5; }

bool StopRequested() {
  pid_t exiting = g_exitingTid.load();
  if (exiting && exiting != gettid()) return true;
  ThreadObject *p = t_thread.p.get();
  return p && p->m_bStopRequested.load();
}

[[noreturn]] void ParkHere() {
  if (ThreadObject *p = t_thread.p.get()) p->m_bParked.store(true);
  if (gettid() == getpid()) g_bMainParked.store(true);
  for (;;) pause();
}

void ParkHandler(int) {
  if (!StopRequested()) return;
  ThreadObject *p = t_thread.p.get();
  if (t_bPausing || g_bStopAnywhere.load() || (p && p->m_bStopAnywhere.load())) ParkHere();
  // Otherwise the interrupted wait reaches its stop point.
}

void InstallParkHandler() {
  static std::once_flag s_once;
  std::call_once(s_once, [] {
    struct sigaction sa {};
    sa.sa_handler = ParkHandler;
    sigemptyset(&sa.sa_mask);
    sigaction(ParkSignal(), &sa, nullptr);
  });
}

void Interrupt(pid_t tid) {
  InstallParkHandler();
  syscall(SYS_tgkill, getpid(), tid, ParkSignal());
}

bool WaitParked(const std::function<bool()> &parked, int nMs) {
  for (int i = 0; i < nMs && !parked(); ++i) usleep(1000);
  return parked();
}

// Stops another thread of this process: at its next stop point, else where it is.
void StopThread(ThreadObject &thread, pid_t tid) {
  thread.m_bStopRequested.store(true);
  WakeWaiters();
  Interrupt(tid);
  if (WaitParked([&] { return thread.m_bParked.load(); }, 200)) return;
  thread.m_bStopAnywhere.store(true);
  Interrupt(tid);
  WaitParked([&] { return thread.m_bParked.load(); }, 1000);
}

// ExitProcess: the other threads end before the libraries are told that the process detaches.
void StopOtherThreads(DWORD dwCode) {
  pid_t self = gettid();
  g_exitingTid.store(self);
  std::vector<std::shared_ptr<ThreadObject>> threads;
  {
    std::lock_guard<std::mutex> lock(g_threadsLock);
    for (const std::shared_ptr<ThreadObject> &p : g_threads)
      if (p->Tid() != self && p->Tid() != 0) threads.push_back(p);
  }
  bool bMain = self != getpid();
  WakeWaiters();
  for (const std::shared_ptr<ThreadObject> &p : threads) Interrupt(p->Tid());
  if (bMain) Interrupt(getpid());
  auto allParked = [&] {
    for (const std::shared_ptr<ThreadObject> &p : threads)
      if (!p->m_bParked.load()) return false;
    return !bMain || g_bMainParked.load();
  };
  if (!WaitParked(allParked, 1000)) {
    g_bStopAnywhere.store(true);
    for (const std::shared_ptr<ThreadObject> &p : threads)
      if (!p->m_bParked.load()) Interrupt(p->Tid());
    if (bMain && !g_bMainParked.load()) Interrupt(getpid());
    WaitParked(allParked, 1000);
  }
  for (const std::shared_ptr<ThreadObject> &p : threads) p->MarkExited(dwCode);
}

}  // namespace

void StopPoint() {
  if (StopRequested()) ParkHere();
}

bool StopPending() { return StopRequested(); }

StopSafely::StopSafely() {
  StopPoint();
  t_bPausing = 1;
}

StopSafely::~StopSafely() {
  t_bPausing = 0;
  StopPoint();
}

namespace {

// ---- Finding the program ----

bool HasExtension(const std::string &strName) {
  size_t nSep = strName.find_last_of("\\/:");
  size_t nDot = strName.rfind('.');
  return nDot != std::string::npos && (nSep == std::string::npos || nDot > nSep);
}

bool HasFolder(const std::string &strName) { return strName.find_first_of("\\/:") != std::string::npos; }

struct Found {
  std::string strHost;
  struct stat st {};
};

// A name as given (a folder part) or searched in the program folders; *pError tells why not.
bool FindProgramFile(std::string strName, bool bAddExe, Found *pOut, DWORD *pError) {
  // A host path names a host program, which usually has no extension: as it is.
  if (bAddExe && !HasExtension(strName) && (!IsHostPath(strName.c_str()) || !HasFolder(strName))) strName += ".exe";
  std::vector<std::string> tries;
  if (HasFolder(strName)) {
    tries.push_back(strName);
  } else {
    for (const std::string &strFolder : SearchFolders(false)) tries.push_back(strFolder + "\\" + strName);
  }
  *pError = ERROR_FILE_NOT_FOUND;
  for (const std::string &strTry : tries) {
    MappedPath m;
    DWORD dwError = MapPath(strTry.c_str(), &m);
    if (dwError != ERROR_SUCCESS) {
      if (HasFolder(strName)) *pError = dwError;  // a folder of the search that is not there tells nothing
      continue;
    }
    if (m.exists && S_ISREG(m.st.st_mode)) {
      pOut->strHost = m.host;
      pOut->st = m.st;
      return true;
    }
    if (m.exists && S_ISDIR(m.st.st_mode) && !bAddExe) *pError = ERROR_ACCESS_DENIED;
    else if (!m.parentExists && HasFolder(strName)) *pError = ERROR_PATH_NOT_FOUND;
  }
  return false;
}

// The module of a command line without an application name.
bool FindModuleOfCommandLine(const std::string &strLine, Found *pOut, DWORD *pError) {
  size_t nStart = strLine.find_first_not_of(" \t");
  if (nStart == std::string::npos) {
    *pError = ERROR_FILE_NOT_FOUND;
    return false;
  }
  if (strLine[nStart] == '"') {
    size_t nEnd = strLine.find('"', nStart + 1);
    std::string strName = strLine.substr(nStart + 1, nEnd == std::string::npos ? std::string::npos : nEnd - nStart - 1);
    return FindProgramFile(strName, true, pOut, pError);
  }
  // Each blank may end the name: try every one in turn, then the whole line.  When none is a
  // program, the error is the one for the name up to the first blank.
  DWORD dwFirst = 0;
  for (size_t i = nStart; i <= strLine.size(); ++i) {
    if (i < strLine.size() && strLine[i] != ' ' && strLine[i] != '\t') continue;
    if (FindProgramFile(strLine.substr(nStart, i - nStart), true, pOut, pError)) return true;
    if (!dwFirst) dwFirst = *pError;
  }
  *pError = dwFirst ? dwFirst : DWORD(ERROR_FILE_NOT_FOUND);
  return false;
}

// An ELF file or a script; anything else is no program.
DWORD CheckProgram(const Found &f) {
  int fd = open(f.strHost.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return WinErrorFromHost(errno);
  unsigned char magic[4] = {0, 0, 0, 0};
  ssize_t n = read(fd, magic, sizeof magic);
  close(fd);
  bool bElf = n == 4 && magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
  bool bScript = n >= 2 && magic[0] == '#' && magic[1] == '!';
  if (!bElf && !bScript) return ERROR_BAD_EXE_FORMAT;
  // Windows files have no execute bit: a copied program runs all the same.
  if ((f.st.st_mode & S_IXUSR) == 0) chmod(f.strHost.c_str(), (f.st.st_mode & 07777) | ((f.st.st_mode & 0444) >> 2));
  return ERROR_SUCCESS;
}

bool EnvName(const std::string &strEntry, const char *pszName) {
  size_t n = strlen(pszName);
  return strEntry.compare(0, n, pszName) == 0 && strEntry.size() > n && strEntry[n] == '=';
}

// The child's host environment: its Windows environment (the given block, or this process's) as
// the environment area hands it on, and what the child's layer takes at start.
std::vector<std::string> ChildEnvironment(const ProcessStart &start, const Token &token, const std::string &strRecord,
                                          const std::string &strCurrentFolder) {
  static const char *const kHandOff[] = {"W32_CMDLINE", "W32_PROCESS_RECORD", "W32_SHOW",    "W32_DESKTOP",
                                         "W32_USER",    "W32_SESSION",        "W32_LOGON",   "W32_MACHINE",
                                         "W32_SERVICE", "W32_SERVICE_ARGS",   "W32_INHERIT", kCurrentFolderVariable};
  std::vector<std::string> env;
  if (start.bFreshEnvironment) {
    // Only the host's own variables: the child's layer makes the Windows environment anew.
    for (char **pp = environ; *pp; ++pp)
      if (strncmp(*pp, "W32ENV_", 7) != 0 && !EnvName(*pp, "W32_ENV_BLOCK")) env.push_back(*pp);
  } else {
    env = ChildHostEnvironment(start.bEnvironment ? start.strEnvironment.c_str() : nullptr);
  }
  for (size_t i = env.size(); i-- > 0;) {
    for (const char *psz : kHandOff) {
      if (EnvName(env[i], psz)) {
        env.erase(env.begin() + i);
        break;
      }
    }
  }
  for (const std::string &str : start.handOff) env.push_back(str);
  env.push_back("W32_MACHINE=" + MachineRoot());
  for (const std::string &str : IdentityEnvironment(token)) env.push_back(str);
  env.push_back("W32_CMDLINE=" + start.strCommandLine);
  env.push_back("W32_PROCESS_RECORD=" + strRecord);
  env.push_back(std::string(kCurrentFolderVariable) + "=" + strCurrentFolder);
  if (start.bShowWindow) env.push_back("W32_SHOW=" + std::to_string(start.wShowWindow));
  if (start.pszDesktop) env.push_back(std::string("W32_DESKTOP=") + start.pszDesktop);
  return env;
}

std::string NewRecordPath() {
  static std::atomic<unsigned> s_nNext{0};
  std::string strFolder = MachineRoot() + "/processes";
  mkdir(strFolder.c_str(), 0777);
  return strFolder + "/" + std::to_string(getpid()) + "-" + std::to_string(++s_nNext) + ".exit";
}

std::shared_ptr<SelfProcessObject> &SelfProcess() {
  static auto *p = new std::shared_ptr<SelfProcessObject>(std::make_shared<SelfProcessObject>());
  return *p;
}

}  // namespace

std::shared_ptr<KernelObject> CurrentProcessObject() { return SelfProcess(); }

std::shared_ptr<Token> TokenOfProcess(const std::shared_ptr<KernelObject> &pProcess) {
  if (pProcess == CurrentProcessObject()) return w32::ProcessToken();
  auto pChild = std::dynamic_pointer_cast<ProcessObject>(pProcess);
  return pChild ? pChild->GetToken() : nullptr;
}

std::shared_ptr<KernelObject> CurrentThreadObject() {
  if (!t_thread.p) {
    t_thread.p = std::make_shared<ThreadObject>();
    t_thread.p->Started(gettid());
  }
  return t_thread.p;
}

std::string QuoteArguments(const std::vector<std::string> &args) {
  std::string strLine;
  for (const std::string &arg : args) {
    if (!strLine.empty()) strLine += ' ';
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
      strLine += arg;
      continue;
    }
    strLine += '"';
    size_t nSlashes = 0;
    for (char c : arg) {
      if (c == '\\') {
        ++nSlashes;
        continue;
      }
      // Backslashes before a quote are doubled, and the quote escaped.
      strLine.append(c == '"' ? nSlashes * 2 + 1 : nSlashes, '\\');
      nSlashes = 0;
      strLine += c;
    }
    strLine.append(nSlashes * 2, '\\');
    strLine += '"';
  }
  return strLine;
}

std::vector<std::string> SplitArguments(const char *psz) {
  std::vector<std::string> args;
  if (!psz) return args;
  // The program name: quoted up to the next quote, else up to a blank.
  std::string strName;
  if (*psz == '"') {
    for (++psz; *psz && *psz != '"'; ++psz) strName += *psz;
    if (*psz == '"') ++psz;
  } else {
    for (; *psz && *psz != ' ' && *psz != '\t'; ++psz) strName += *psz;
  }
  args.push_back(strName);
  for (;;) {
    while (*psz == ' ' || *psz == '\t') ++psz;
    if (!*psz) break;
    std::string arg;
    bool bQuoted = false;
    while (*psz && (bQuoted || (*psz != ' ' && *psz != '\t'))) {
      size_t nSlashes = 0;
      while (*psz == '\\') {
        ++nSlashes;
        ++psz;
      }
      if (*psz == '"') {
        arg.append(nSlashes / 2, '\\');
        if (nSlashes % 2) {
          arg += '"';
        } else if (bQuoted && psz[1] == '"') {
          arg += '"';  // "" inside quotes is one quote
          ++psz;
        } else {
          bQuoted = !bQuoted;
        }
        ++psz;
      } else {
        arg.append(nSlashes, '\\');
        if (*psz && (bQuoted || (*psz != ' ' && *psz != '\t'))) arg += *psz++;
      }
    }
    args.push_back(arg);
  }
  return args;
}

namespace {

// A file handle the child inherits: its descriptors keep their numbers across the exec.
struct InheritedFile {
  HANDLE h;
  std::shared_ptr<FileObject> pFile;
  DWORD dwAccess;
};

std::vector<InheritedFile> FilesToInherit(const ProcessStart &start) {
  std::vector<InheritedFile> files;
  if (!start.bInheritHandles) return files;
  for (const HandleEntry &e : InheritableHandles())
    if (auto pFile = std::dynamic_pointer_cast<FileObject>(e.pObject)) files.push_back({e.h, pFile, e.dwAccess});
  return files;
}

// "handle:fd:share-token:access:drive:host path" per file, separated by newlines.
std::string InheritanceText(const std::vector<InheritedFile> &files) {
  std::string str;
  for (const InheritedFile &f : files) {
    char sz[96];
    snprintf(sz, sizeof sz, "%zx:%d:%d:%x:%d:", (size_t)(uintptr_t)f.h, f.pFile->fd, f.pFile->nShareToken,
             f.dwAccess, int(f.pFile->cDrive));
    str += sz + f.pFile->strHost + "\n";
  }
  return str;
}

// The descriptor of a standard handle the child gets (-1: none).
int StdDescriptor(HANDLE h) {
  std::shared_ptr<FileObject> pFile = ReferenceHandleAs<FileObject>(h);
  return pFile ? pFile->fd : -1;
}

}  // namespace

void AdoptInheritedHandles() {
  const std::string &strText = TheStartup().strInherited;
  for (size_t nAt = 0; nAt < strText.size();) {
    size_t nEnd = strText.find('\n', nAt);
    if (nEnd == std::string::npos) nEnd = strText.size();
    std::string strLine = strText.substr(nAt, nEnd - nAt);
    nAt = nEnd + 1;
    size_t uHandle = 0;
    int nFd = -1, nShare = -1, nDrive = 0, nUsed = 0;
    unsigned int uAccess = 0;
    if (sscanf(strLine.c_str(), "%zx:%d:%d:%x:%d:%n", &uHandle, &nFd, &nShare, &uAccess, &nDrive, &nUsed) < 5 ||
        nFd < 0 || fcntl(nFd, F_GETFD) < 0)
      continue;
    auto pFile = std::make_shared<FileObject>();
    pFile->fd = nFd;
    pFile->nShareToken = nShare >= 0 && fcntl(nShare, F_GETFD) >= 0 ? nShare : -1;
    pFile->cDrive = char(nDrive);
    pFile->strHost = strLine.substr(size_t(nUsed));
    fcntl(nFd, F_SETFD, FD_CLOEXEC);
    if (pFile->nShareToken >= 0) fcntl(pFile->nShareToken, F_SETFD, FD_CLOEXEC);
    InsertHandleAt((HANDLE)(uintptr_t)uHandle, pFile, uAccess, true);
  }
}

DWORD StartProcess(const ProcessStart &start, PROCESS_INFORMATION *pi) {
  SweepOrphans();
  Found program;
  DWORD dwError = ERROR_SUCCESS;
  bool bFound = start.pszApplication ? FindProgramFile(start.pszApplication, false, &program, &dwError)
                                     : FindModuleOfCommandLine(start.strCommandLine, &program, &dwError);
  if (!bFound) return dwError;
  dwError = CheckProgram(program);
  if (dwError != ERROR_SUCCESS) return dwError;

  // The child's current folder: the one given, else this process's.
  std::string strCurrentFolder = CurrentFolder();
  if (start.pszCurrentDirectory) {
    MappedPath m;
    if (MapPath(start.pszCurrentDirectory, &m) != ERROR_SUCCESS || !m.exists || !S_ISDIR(m.st.st_mode))
      return ERROR_DIRECTORY;
    strCurrentFolder = m.windows ? FullWindowsPath(start.pszCurrentDirectory) : HostToWindows(RealHostPath(m.host));
    if (strCurrentFolder.size() > 3 && strCurrentFolder.back() == '\\') strCurrentFolder.pop_back();
  }

  std::shared_ptr<Token> pToken = start.pToken ? start.pToken : w32::ProcessToken()->Copy();
  std::string strRecord = NewRecordPath();
  unlink(strRecord.c_str());
  std::vector<std::string> env = ChildEnvironment(start, *pToken, strRecord, strCurrentFolder);
  const std::vector<InheritedFile> inherited = FilesToInherit(start);
  if (!inherited.empty()) env.push_back("W32_INHERIT=" + InheritanceText(inherited));
  std::vector<int> keepOpen;
  for (const InheritedFile &f : inherited) {
    keepOpen.push_back(f.pFile->fd);
    if (f.pFile->nShareToken >= 0) keepOpen.push_back(f.pFile->nShareToken);
  }
  int stdFds[3] = {-1, -1, -1};
  if (start.bInheritHandles && start.bStdHandles)
    for (int i = 0; i < 3; ++i) stdFds[i] = StdDescriptor(start.hStd[i]);
  std::vector<std::string> args = SplitArguments(start.strCommandLine.c_str());
  args[0] = program.strHost;
  std::vector<char *> argv, envp;
  for (std::string &s : args) argv.push_back(&s[0]);
  argv.push_back(nullptr);
  for (std::string &s : env) envp.push_back(&s[0]);
  envp.push_back(nullptr);
  const char *pszPath = program.strHost.c_str();
  sigset_t noSignals;
  sigemptyset(&noSignals);

  int nInput = -1, nOutput = -1;
  if (!start.strOutputFile.empty()) {
    nInput = open("/dev/null", O_RDONLY | O_CLOEXEC);
    nOutput = open(start.strOutputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (nInput < 0 || nOutput < 0) {
      DWORD dwOpenError = WinErrorFromHost(errno);
      if (nInput >= 0) close(nInput);
      if (nOutput >= 0) close(nOutput);
      return dwOpenError;
    }
  }
  struct Closer {
    int *p1, *p2;
    ~Closer() {
      if (*p1 >= 0) close(*p1);
      if (*p2 >= 0) close(*p2);
    }
  } closeStdio{&nInput, &nOutput};
  int errPipe[2], gate[2] = {-1, -1};
  if (pipe2(errPipe, O_CLOEXEC) != 0) return WinErrorFromHost(errno);
  if (start.bSuspended && pipe2(gate, O_CLOEXEC) != 0) {
    close(errPipe[0]);
    close(errPipe[1]);
    return WinErrorFromHost(errno);
  }
  pid_t pid = fork();
  if (pid == 0) {
    // The child: only calls that are safe after a fork of a threaded process.
    int nError = 0;
    if (start.bSuspended) {
      close(gate[1]);
      char c;
      ssize_t n;
      do n = read(gate[0], &c, 1);
      while (n < 0 && errno == EINTR);
      if (n != 1) _exit(1);  // closed without a resume
      close(gate[0]);
    }
    if (!nError && nOutput >= 0) {
      dup2(nInput, 0);
      dup2(nOutput, 1);
      dup2(nOutput, 2);
    }
    for (int fd : keepOpen) fcntl(fd, F_SETFD, 0);  // inherited handles stay open across the exec
    for (int i = 0; i < 3; ++i)
      if (stdFds[i] >= 0) dup2(stdFds[i], i);
    if (!nError) {
      if (start.bDetached) setsid();
      sigprocmask(SIG_SETMASK, &noSignals, nullptr);
      execve(pszPath, argv.data(), envp.data());
      nError = errno;
    }
    ssize_t nWritten = write(errPipe[1], &nError, sizeof nError);
    (void)nWritten;
    _exit(127);
  }
  int nForkError = errno;
  close(errPipe[1]);
  if (gate[0] >= 0) close(gate[0]);
  if (pid < 0) {
    close(errPipe[0]);
    if (gate[1] >= 0) close(gate[1]);
    return WinErrorFromHost(nForkError);
  }
  if (!start.bSuspended) {
    int nError = 0;
    ssize_t n;
    do n = read(errPipe[0], &nError, sizeof nError);
    while (n < 0 && errno == EINTR);
    if (n == sizeof nError) {
      close(errPipe[0]);
      waitpid(pid, nullptr, 0);
      return nError == ENOEXEC ? DWORD(ERROR_BAD_EXE_FORMAT) : WinErrorFromHost(nError);
    }
  }
  close(errPipe[0]);

  auto pProcess = std::make_shared<ProcessObject>(pid, strRecord, pToken, gate[1]);
  pi->hProcess = InsertHandle(pProcess, PROCESS_ALL_ACCESS);
  pi->hThread = InsertHandle(std::make_shared<ChildThreadObject>(pProcess), THREAD_ALL_ACCESS);
  pi->dwProcessId = DWORD(pid);
  pi->dwThreadId = DWORD(pid);
  return ERROR_SUCCESS;
}

}  // namespace w32

using namespace w32;

W32API_FN BOOL WINAPI CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine,
                                     LPSECURITY_ATTRIBUTES lpProcessAttributes,
                                     LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles,
                                     DWORD dwCreationFlags, LPVOID lpEnvironment, LPCSTR lpCurrentDirectory,
                                     LPSTARTUPINFOA lpStartupInfo, LPPROCESS_INFORMATION lpProcessInformation) {
  if (!lpStartupInfo || !lpProcessInformation || (!lpApplicationName && !lpCommandLine))
    return WinFail(ERROR_INVALID_PARAMETER);
  ProcessStart start = StartFromArguments(lpApplicationName, lpCommandLine, bInheritHandles, dwCreationFlags,
                                          lpEnvironment, lpCurrentDirectory, *lpStartupInfo);
  DWORD dwError = StartProcess(start, lpProcessInformation);
  return dwError == ERROR_SUCCESS ? TRUE : WinFail(dwError);
}

namespace w32 {

ProcessStart StartFromArguments(LPCSTR lpApplicationName, LPSTR lpCommandLine, BOOL bInheritHandles,
                                DWORD dwCreationFlags, LPVOID lpEnvironment, LPCSTR lpCurrentDirectory,
                                const STARTUPINFOA &si) {
  ProcessStart start;
  start.pszApplication = lpApplicationName && *lpApplicationName ? lpApplicationName : nullptr;
  start.strCommandLine = lpCommandLine ? lpCommandLine : lpApplicationName;
  start.pszCurrentDirectory = lpCurrentDirectory && *lpCurrentDirectory ? lpCurrentDirectory : nullptr;
  start.bSuspended = (dwCreationFlags & CREATE_SUSPENDED) != 0;
  if (lpEnvironment) {
    start.bEnvironment = true;
    if (dwCreationFlags & CREATE_UNICODE_ENVIRONMENT) {
      for (const char16_t *p = static_cast<const char16_t *>(lpEnvironment); *p;) {
        size_t n = 0;
        while (p[n]) ++n;
        start.strEnvironment += WideToAnsi(p, ptrdiff_t(n)) + '\0';
        p += n + 1;
      }
    } else {
      for (const char *p = static_cast<const char *>(lpEnvironment); *p; p += strlen(p) + 1)
        start.strEnvironment += std::string(p) + '\0';
    }
  }
  start.bInheritHandles = bInheritHandles != FALSE;
  start.bStdHandles = (si.dwFlags & STARTF_USESTDHANDLES) != 0;
  start.hStd[0] = si.hStdInput;
  start.hStd[1] = si.hStdOutput;
  start.hStd[2] = si.hStdError;
  start.pszDesktop = si.lpDesktop;
  start.bShowWindow = (si.dwFlags & STARTF_USESHOWWINDOW) != 0;
  start.wShowWindow = si.wShowWindow;
  return start;
}

}  // namespace w32

W32API_FN void WINAPI ExitProcess(UINT uExitCode) {
  static std::atomic<bool> s_bExiting{false};
  WriteExitRecord(uExitCode);
  if (s_bExiting.exchange(true)) _exit(int(uExitCode & 0xFF));  // again, from a destructor
  // As on Windows: the other threads end first, then every library hears of the detach.
  StopOtherThreads(uExitCode);
  DetachModulesAtExit();
  exit(int(uExitCode & 0xFF));
}

W32API_FN BOOL WINAPI TerminateProcess(HANDLE hProcess, UINT uExitCode) {
  std::shared_ptr<KernelObject> p = ReferenceHandle(hProcess);
  if (p && p == CurrentProcessObject()) {
    WriteExitRecord(uExitCode);
    _exit(int(uExitCode & 0xFF));
  }
  std::shared_ptr<ProcessObject> pChild = std::dynamic_pointer_cast<ProcessObject>(p);
  if (!pChild) return WinFail(ERROR_INVALID_HANDLE);
  if (!pChild->Terminate(uExitCode)) return WinFail(ERROR_ACCESS_DENIED);
  return TRUE;
}

W32API_FN BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
  std::shared_ptr<KernelObject> p = ReferenceHandle(hProcess);
  if (!lpExitCode) return WinFail(ERROR_INVALID_PARAMETER);
  if (p && p == CurrentProcessObject()) {
    *lpExitCode = STILL_ACTIVE;
    return TRUE;
  }
  std::shared_ptr<ProcessObject> pChild = std::dynamic_pointer_cast<ProcessObject>(p);
  if (!pChild) return WinFail(ERROR_INVALID_HANDLE);
  if (!pChild->Exited(lpExitCode)) *lpExitCode = STILL_ACTIVE;
  return TRUE;
}

W32API_FN HANDLE WINAPI GetCurrentProcess(void) { return CurrentProcessPseudoHandle(); }
W32API_FN DWORD WINAPI GetCurrentProcessId(void) { return DWORD(getpid()); }
W32API_FN HANDLE WINAPI GetCurrentThread(void) { return CurrentThreadPseudoHandle(); }
W32API_FN DWORD WINAPI GetCurrentThreadId(void) { return DWORD(gettid()); }

W32API_FN BOOL WINAPI ProcessIdToSessionId(DWORD dwProcessId, DWORD *pSessionId) {
  if (!pSessionId) return WinFail(ERROR_INVALID_PARAMETER);
  if (dwProcessId != DWORD(getpid())) return WinFail(ERROR_INVALID_PARAMETER);
  *pSessionId = CurrentSessionId();
  return TRUE;
}

W32API_FN BOOL WINAPI SetProcessWorkingSetSize(HANDLE hProcess, SIZE_T, SIZE_T) {
  std::shared_ptr<KernelObject> p = ReferenceHandle(hProcess);
  if (!p || (p != CurrentProcessObject() && !std::dynamic_pointer_cast<ProcessObject>(p)))
    return WinFail(ERROR_INVALID_HANDLE);
  return TRUE;
}

W32API_FN LPSTR WINAPI GetCommandLineA(void) {
  static std::once_flag s_once;
  static std::string *s_pLine = new std::string;
  std::call_once(s_once, [] {
    const Startup &s = TheStartup();
    if (s.bCommandLine) {
      *s_pLine = s.strCommandLine;
      return;
    }
    // Started from a shell: the arguments as a Windows command line.
    std::vector<std::string> args;
    if (FILE *f = fopen("/proc/self/cmdline", "rb")) {
      std::string strArg;
      int c;
      while ((c = fgetc(f)) != EOF) {
        if (c == 0) {
          args.push_back(strArg);
          strArg.clear();
        } else {
          strArg += char(c);
        }
      }
      fclose(f);
    }
    *s_pLine = QuoteArguments(args);
  });
  return &(*s_pLine)[0];
}

W32API_FN void WINAPI GetStartupInfoA(LPSTARTUPINFOA lpStartupInfo) {
  if (!lpStartupInfo) return;
  static std::string *s_pDesktop = new std::string(TheStartup().strDesktop.empty() ? std::string("WinSta0\\Default")
                                                                                   : TheStartup().strDesktop);
  memset(lpStartupInfo, 0, sizeof *lpStartupInfo);
  lpStartupInfo->cb = sizeof *lpStartupInfo;
  lpStartupInfo->lpDesktop = &(*s_pDesktop)[0];
  if (TheStartup().bShow) {
    lpStartupInfo->dwFlags = STARTF_USESHOWWINDOW;
    lpStartupInfo->wShowWindow = TheStartup().wShow;
  }
}

W32API_FN HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                                     LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                                     DWORD dwCreationFlags, LPDWORD lpThreadId) {
  if (!lpStartAddress) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  activity::Enlist();  // a thread that makes threads takes part in the work (UI driver)
  auto pObject = std::make_shared<ThreadObject>();
  bool bSuspended = (dwCreationFlags & CREATE_SUSPENDED) != 0;
  pObject->SetSuspended(bSuspended ? 1 : 0);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  if (dwStackSize > 0) {
    size_t nStack = (dwStackSize + 0xFFFF) & ~size_t(0xFFFF);
    if (nStack < size_t(PTHREAD_STACK_MIN)) nStack = PTHREAD_STACK_MIN;
    pthread_attr_setstacksize(&attr, nStack);
  }
  auto *pStart = new ThreadStart{lpStartAddress, lpParameter, pObject};
  pthread_t thread;
  int nError = pthread_create(&thread, &attr, ThreadMain, pStart);
  pthread_attr_destroy(&attr);
  if (nError != 0) {
    delete pStart;
    SetLastError(nError == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY : WinErrorFromHost(nError));
    return nullptr;
  }
  pid_t tid = pObject->WaitForId();
  if (lpThreadId) *lpThreadId = DWORD(tid);
  return InsertHandle(pObject, THREAD_ALL_ACCESS, lpThreadAttributes && lpThreadAttributes->bInheritHandle);
}

W32API_FN void WINAPI ExitThread(DWORD dwExitCode) {
  t_thread.dwExitCode = dwExitCode;
  if (t_thread.p) {
    ForgetThread(t_thread.p);
    t_thread.p->MarkExited(dwExitCode);
  }
  pthread_exit(nullptr);
}

W32API_FN BOOL WINAPI TerminateThread(HANDLE hThread, DWORD dwExitCode) {
  std::shared_ptr<ThreadObject> p = ReferenceHandleAs<ThreadObject>(hThread);
  if (!p) return WinFail(ERROR_INVALID_HANDLE);
  if (p->ExitCode() != STILL_ACTIVE) return TRUE;
  pid_t tid = p->Tid();
  ForgetThread(p);
  if (tid == gettid()) {
    p->MarkExited(dwExitCode);
    ParkHere();
  }
  if (tid != 0) StopThread(*p, tid);
  p->MarkExited(dwExitCode);
  return TRUE;
}

W32API_FN UINT WINAPI WinExec(LPCSTR lpCmdLine, UINT uCmdShow) {
  if (!lpCmdLine) return ERROR_FILE_NOT_FOUND;
  ProcessStart start;
  start.strCommandLine = lpCmdLine;
  start.bShowWindow = true;
  start.wShowWindow = WORD(uCmdShow);
  PROCESS_INFORMATION pi;
  DWORD dwError = StartProcess(start, &pi);
  if (dwError != ERROR_SUCCESS) {
    SetLastError(dwError);
    if (dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND) return UINT(dwError);
    return dwError == ERROR_BAD_EXE_FORMAT ? UINT(ERROR_BAD_FORMAT) : 0u;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return 33;
}

W32API_FN BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
  std::shared_ptr<KernelObject> p = ReferenceHandle(hThread);
  if (!lpExitCode) return WinFail(ERROR_INVALID_PARAMETER);
  if (auto pThread = std::dynamic_pointer_cast<ThreadObject>(p)) {
    *lpExitCode = pThread->ExitCode();
    return TRUE;
  }
  if (auto pChild = std::dynamic_pointer_cast<ChildThreadObject>(p)) {
    if (!pChild->Process().Exited(lpExitCode)) *lpExitCode = STILL_ACTIVE;
    return TRUE;
  }
  return WinFail(ERROR_INVALID_HANDLE);
}

W32API_FN DWORD WINAPI ResumeThread(HANDLE hThread) {
  std::shared_ptr<KernelObject> p = ReferenceHandle(hThread);
  if (auto pThread = std::dynamic_pointer_cast<ThreadObject>(p)) return pThread->Resume();
  if (auto pChild = std::dynamic_pointer_cast<ChildThreadObject>(p)) return pChild->Process().Resume();
  SetLastError(ERROR_INVALID_HANDLE);
  return DWORD(-1);
}

W32API_FN DWORD W32ArgvToCommandLine(int argc, const char *const *argv, char *pszOut, DWORD cchOut) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(argv[i] ? argv[i] : "");
  std::string strLine = QuoteArguments(args);
  if (pszOut && cchOut > 0) snprintf(pszOut, cchOut, "%s", strLine.c_str());
  return DWORD(strLine.size() + 1);
}
