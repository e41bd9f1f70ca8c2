// Window hooks: of a thread, and of the whole desktop across the processes of the machine.
//
// A hook of the desktop (thread id 0) with the module that holds its procedure is written to
// "hooks/" in the machine folder: the module's Windows path and the procedure's place in it.
// Every process of the machine that makes windows reads that folder (again when it changes),
// loads the module (its DllMain runs), and calls the procedure at the same place in its copy of
// the module, as Windows maps a hook DLL into the processes it hooks.  A hook file lives as
// long as its process holds a lock on it: a hook of a process that ended is no hook, and its
// file goes.  A hook goes when the thread that set it ends, as on Windows.
#include "hook.h"

#include "advapi32/token.h"
#include "kernel32/errors.h"
#include "machine/machine.h"
#include "machine/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace w32::hook {

namespace {

struct Entry {
  HHOOK h = nullptr;
  int idHook = 0;
  HOOKPROC proc = nullptr;
  DWORD tidTarget = 0;  // 0: every thread
  DWORD tidOwner = 0;
  bool bMachine = false;  // a hook of the desktop from a hook file
  std::string strFile;    // its file
  int fdLock = -1;        // this process's lock on the file of a hook it set
};

struct Table {
  std::mutex lock;
  std::vector<Entry> local;         // set in this process (newest last)
  std::vector<Entry> machine;       // read from the hook files of other processes (newest last)
  std::map<std::string, HMODULE> loaded;  // hook file -> the module loaded for it
  struct timespec dirTime {};
  uint64_t nNext = 1;
};

Table &TheTable() {
  static Table *s_p = new Table;
  return *s_p;
}

std::atomic<int> g_nHooks{0};  // how many hooks this process knows of (a quick "none")
std::atomic<bool> g_bMachineHooks{true};

std::string HookFolder() { return MachineRoot() + "/hooks"; }

// The hooks the calling thread set go when it ends.
struct ThreadHooks {
  bool bAny = false;
  ~ThreadHooks() {
    if (!bAny) return;
    DWORD tid = DWORD(gettid());
    std::vector<HHOOK> mine;
    {
      Table &t = TheTable();
      std::lock_guard<std::mutex> lock(t.lock);
      for (const Entry &e : t.local)
        if (e.tidOwner == tid) mine.push_back(e.h);
    }
    for (HHOOK h : mine) UnhookWindowsHookEx(h);
  }
};
thread_local ThreadHooks t_hooks;

// The desktop whose processes a hook of the whole desktop reaches: the session and the desktop
// the setting process was started on.
std::string ThisDesktop() {
  static const std::string *s_p = [] {
    STARTUPINFOA si;
    GetStartupInfoA(&si);
    return new std::string(std::to_string(CurrentSessionId()) + " " + (si.lpDesktop ? si.lpDesktop : ""));
  }();
  return *s_p;
}

// Is the hook of a hook file's text one of this process's desktop?
bool OnThisDesktop(const char *pszText) {
  const char *p = strstr(pszText, "\ndesktop ");
  if (!p) return true;
  std::string str(p + 9);
  size_t nEnd = str.find('\n');
  return str.substr(0, nEnd) == ThisDesktop();
}

// Reads the hook files of the machine again when the folder changed (one look at the folder
// each time: a hook set before a window is made reaches that window, as on Windows).
// The modules are loaded and freed outside the table's lock: their DllMain may use hooks.
void RefreshMachineHooks(Table &t) {
  struct Found {
    Entry e;
    std::string strModule;
  };
  std::vector<Found> found;
  std::vector<std::string> local;
  std::string strFolder = HookFolder();
  {
    std::lock_guard<std::mutex> lock(t.lock);
    struct stat st;
    if (stat(strFolder.c_str(), &st) != 0) {
      t.machine.clear();
      g_bMachineHooks = false;
      if (t.loaded.empty()) return;
    } else {
      if (st.st_mtim.tv_sec == t.dirTime.tv_sec && st.st_mtim.tv_nsec == t.dirTime.tv_nsec) return;
      // A folder time of the last moments is not kept: the file system's clock is coarse, and
      // a hook file made within the same tick would leave the time as it is.
      struct timespec now;
      clock_gettime(CLOCK_REALTIME, &now);
      long long nAgeNs = (long long)(now.tv_sec - st.st_mtim.tv_sec) * 1000000000LL + (now.tv_nsec - st.st_mtim.tv_nsec);
      t.dirTime = nAgeNs > 50000000LL ? st.st_mtim : timespec{};
    }
    for (const Entry &e : t.local) local.push_back(e.strFile);
  }
  std::vector<std::string> names;
  if (DIR *d = opendir(strFolder.c_str())) {
    for (struct dirent *e; (e = readdir(d));)
      if (strstr(e->d_name, ".hook")) names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  for (const std::string &strName : names) {
    std::string strPath = strFolder + "/" + strName;
    if (std::find(local.begin(), local.end(), strPath) != local.end()) continue;
    int fd = open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    // A file whose process is gone (nobody holds its lock) is no hook.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      unlink(strPath.c_str());
      close(fd);
      continue;
    }
    char buf[2048];
    ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (n <= 0) continue;
    buf[n] = 0;
    int idHook = 0;
    unsigned long long nHandle = 0, nOffset = 0;
    char szModule[MAX_PATH + 1] = "";
    if (sscanf(buf, "%d %llx %llx %260[^\n]", &idHook, &nHandle, &nOffset, szModule) != 4) continue;
    if (!OnThisDesktop(buf)) continue;
    Found f;
    f.e.h = (HHOOK)(uintptr_t)nHandle;
    f.e.idHook = idHook;
    f.e.proc = (HOOKPROC)(uintptr_t)nOffset;  // made absolute once the module is loaded
    f.e.bMachine = true;
    f.e.strFile = strPath;
    f.strModule = szModule;
    found.push_back(f);
  }
  // The modules of the hooks, loaded into this process once per hook file.
  std::map<std::string, HMODULE> loaded;
  {
    std::lock_guard<std::mutex> lock(t.lock);
    loaded = t.loaded;
  }
  std::vector<Entry> entries;
  std::map<std::string, HMODULE> keep;
  for (Found &f : found) {
    auto it = loaded.find(f.e.strFile);
    HMODULE hMod = it != loaded.end() ? it->second : LoadLibraryA(f.strModule.c_str());
    if (!hMod) continue;
    keep[f.e.strFile] = hMod;
    f.e.proc = (HOOKPROC)(reinterpret_cast<uintptr_t>(hMod) + reinterpret_cast<uintptr_t>(f.e.proc));
    entries.push_back(f.e);
  }
  for (auto &e : loaded)
    if (!keep.count(e.first)) FreeLibrary(e.second);  // its hook went away
  std::lock_guard<std::mutex> lock(t.lock);
  t.loaded = keep;
  t.machine = std::move(entries);
  g_bMachineHooks = !t.machine.empty();
}

// The hooks of a type for the calling thread, in the order they are called: the thread's
// own, then those of the whole desktop (this process's, then the other processes'), newest
// first in each group.
std::vector<Entry> Chain(int idHook) {
  Table &t = TheTable();
  RefreshMachineHooks(t);
  std::lock_guard<std::mutex> lock(t.lock);
  DWORD tid = DWORD(gettid());
  std::vector<Entry> out;
  for (auto it = t.local.rbegin(); it != t.local.rend(); ++it)
    if (it->idHook == idHook && it->tidTarget == tid) out.push_back(*it);
  for (auto it = t.local.rbegin(); it != t.local.rend(); ++it)
    if (it->idHook == idHook && it->tidTarget == 0) out.push_back(*it);
  for (auto it = t.machine.rbegin(); it != t.machine.rend(); ++it)
    if (it->idHook == idHook) out.push_back(*it);
  return out;
}

struct Frame {
  std::vector<Entry> chain;
  size_t nPos = 0;
};
thread_local std::vector<Frame> t_frames;

LRESULT CallAt(int nCode, WPARAM wParam, LPARAM lParam) {
  Frame &f = t_frames.back();
  if (f.nPos >= f.chain.size()) return 0;
  return f.chain[f.nPos].proc(nCode, wParam, lParam);
}

bool ValidType(int idHook) { return idHook >= WH_MSGFILTER && idHook <= WH_MOUSE_LL && idHook != 8; }

}  // namespace

bool Active(int idHook) {
  if (g_nHooks == 0 && !g_bMachineHooks) {
    // Nothing known: look at the machine's hooks now and then.
    RefreshMachineHooks(TheTable());
    if (!g_bMachineHooks) return false;
  }
  return !Chain(idHook).empty();
}

LRESULT Run(int idHook, int nCode, WPARAM wParam, LPARAM lParam) {
  Frame f;
  f.chain = Chain(idHook);
  if (f.chain.empty()) return 0;
  t_frames.push_back(std::move(f));
  LRESULT r = CallAt(nCode, wParam, lParam);
  t_frames.pop_back();
  return r;
}

}  // namespace w32::hook

using namespace w32;
using namespace w32::hook;

W32API_FN HHOOK WINAPI SetWindowsHookExA(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId) {
  if (!ValidType(idHook)) return (HHOOK)(uintptr_t)WinFail(ERROR_INVALID_HOOK_FILTER);
  if (!lpfn) return (HHOOK)(uintptr_t)WinFail(ERROR_INVALID_FILTER_PROC);
  bool bDesktop = dwThreadId == 0 && idHook != WH_KEYBOARD_LL && idHook != WH_MOUSE_LL;
  if (bDesktop && !hmod) return (HHOOK)(uintptr_t)WinFail(ERROR_HOOK_NEEDS_HMOD);
  Table &t = TheTable();
  Entry e;
  e.idHook = idHook;
  e.proc = lpfn;
  e.tidTarget = dwThreadId;
  e.tidOwner = DWORD(gettid());
  {
    std::lock_guard<std::mutex> lock(t.lock);
    e.h = (HHOOK)(uintptr_t)(0x7000000000ull | (uint64_t(getpid() & 0xFFFFF) << 16) | (t.nNext++ & 0xFFFF));
  }
  if (bDesktop) {
    // The module's path and the procedure's place in it, for the other processes.
    char szModule[MAX_PATH];
    if (!GetModuleFileNameA(hmod, szModule, sizeof szModule)) return (HHOOK)(uintptr_t)WinFail(ERROR_MOD_NOT_FOUND);
    std::string strFolder = HookFolder();
    mkdir(strFolder.c_str(), 0755);
    char szName[64];
    snprintf(szName, sizeof szName, "/%d-%llx.hook", int(getpid()), (unsigned long long)(uintptr_t)e.h);
    e.strFile = strFolder + szName;
    int fd = open(e.strFile.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return (HHOOK)(uintptr_t)WinFail(ERROR_ACCESS_DENIED);
    flock(fd, LOCK_SH);
    char szLine[MAX_PATH + 96];
    int n = snprintf(szLine, sizeof szLine, "%d %llx %llx %s\ndesktop %s\n", idHook, (unsigned long long)(uintptr_t)e.h,
                     (unsigned long long)(reinterpret_cast<uintptr_t>(lpfn) - reinterpret_cast<uintptr_t>(hmod)),
                     szModule, ThisDesktop().c_str());
    if (write(fd, szLine, size_t(n)) != n) {
      close(fd);
      unlink(e.strFile.c_str());
      return (HHOOK)(uintptr_t)WinFail(ERROR_ACCESS_DENIED);
    }
    e.fdLock = fd;
    e.tidTarget = 0;
  }
  {
    std::lock_guard<std::mutex> lock(t.lock);
    t.local.push_back(e);
  }
  ++g_nHooks;
  t_hooks.bAny = true;
  return e.h;
}

W32API_FN BOOL WINAPI UnhookWindowsHookEx(HHOOK hhk) {
  Table &t = TheTable();
  Entry e;
  {
    std::lock_guard<std::mutex> lock(t.lock);
    auto it = std::find_if(t.local.begin(), t.local.end(), [&](const Entry &x) { return x.h == hhk; });
    if (it == t.local.end()) return WinFail(ERROR_INVALID_HOOK_HANDLE);
    e = *it;
    t.local.erase(it);
  }
  if (e.fdLock >= 0) {
    unlink(e.strFile.c_str());
    close(e.fdLock);
  }
  --g_nHooks;
  return TRUE;
}

W32API_FN LRESULT WINAPI CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam) {
  if (t_frames.empty()) return 0;
  Frame &f = t_frames.back();
  // After the hook that passes on (or, for a handle this chain does not know, after the one
  // called last).
  size_t nAt = f.nPos;
  for (size_t i = 0; i < f.chain.size(); ++i)
    if (f.chain[i].h == hhk) nAt = i;
  size_t nSaved = f.nPos;
  f.nPos = nAt + 1;
  LRESULT r = CallAt(nCode, wParam, lParam);
  t_frames.back().nPos = nSaved;
  return r;
}
