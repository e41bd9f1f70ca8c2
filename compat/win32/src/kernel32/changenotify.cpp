// Change notifications on folders, over inotify.
//
// One inotify descriptor serves the whole process; every notification of a folder shares the
// folder's watch.  Events are read whenever a wait looks at a notification and before
// FindNextChangeNotification decides, so that the order of changes and re-arms is the order in
// which they happened.  A notification follows Windows' states: armed, it is signalled by the
// first change its filter names; changes while it is not armed are recorded, and the next
// FindNextChangeNotification then leaves it signalled at once instead of arming it again (so a
// re-arm of a signalled notification with no change after the one that signalled it forgets
// that change, as on Windows).  The layer's own files beside the files (the names with ':')
// stand for attribute and security changes of the folder's entries.
#include "errors.h"
#include "files.h"
#include "handles.h"
#include "machine/paths.h"
#include "advapi32/security.h"

#include <errno.h>
#include <string.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <set>

namespace w32 {

namespace {

constexpr DWORD kKnownFilters = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                                FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_LAST_ACCESS |
                                FILE_NOTIFY_CHANGE_CREATION | FILE_NOTIFY_CHANGE_SECURITY;
constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB |
                                IN_DELETE_SELF | IN_ONLYDIR;

// The Windows changes an inotify event stands for.
DWORD ChangesOf(const struct inotify_event &e) {
  if (e.mask & (IN_DELETE_SELF | IN_Q_OVERFLOW)) return kKnownFilters;
  if (e.len > 0 && strchr(e.name, ':')) return FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SECURITY;
  DWORD dw = 0;
  if (e.mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO))
    dw |= (e.mask & IN_ISDIR) ? FILE_NOTIFY_CHANGE_DIR_NAME : FILE_NOTIFY_CHANGE_FILE_NAME;
  if ((e.mask & IN_MODIFY) && !(e.mask & IN_ISDIR)) dw |= FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;
  if (e.mask & IN_ATTRIB)
    dw |= FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_LAST_ACCESS |
          FILE_NOTIFY_CHANGE_CREATION;
  return dw;
}

class ChangeNotification;

// The watches of the process.  Everything below is guarded by g_lock.
std::mutex &g_lock = *new std::mutex;
int g_fd = -1;
std::map<int, std::set<ChangeNotification *>> &g_watches = *new std::map<int, std::set<ChangeNotification *>>;

class ChangeNotification : public KernelObject {
public:
  ChangeNotification(int wd, DWORD dwFilter) : m_wd(wd), m_dwFilter(dwFilter) {}
  ~ChangeNotification() override;

  bool Waitable() const override { return true; }
  bool Polled() const override { return true; }  // the events are read when a wait looks
  WaitResult TryWait(WaitSlot *, bool) override;

  // A change (of the kinds in dwChanges) happened in the folder; g_lock is held.
  void OnChange(DWORD dwChanges) {
    if (!(dwChanges & m_dwFilter)) return;
    if (m_bArmed) {
      m_bArmed = false;
      m_bSignaled = true;
    } else {
      m_bRecorded = true;
    }
  }
  // The folder is gone: the notification stays signalled; g_lock is held.
  void OnFolderGone() {
    m_bGone = true;
    m_bSignaled = true;
    m_bArmed = false;
    m_wd = -1;
  }
  DWORD Next();

private:
  int m_wd;
  DWORD m_dwFilter;
  bool m_bArmed = true;
  bool m_bSignaled = false;
  bool m_bRecorded = false;
  bool m_bGone = false;
};

// Reads the events that are waiting and hands them to the notifications; g_lock is held.
void DrainEvents() {
  if (g_fd < 0) return;
  alignas(struct inotify_event) char buf[16384];
  bool bChanged = false;
  for (;;) {
    ssize_t n = read(g_fd, buf, sizeof buf);
    if (n <= 0) break;
    for (char *p = buf; p < buf + n;) {
      const auto *e = reinterpret_cast<const struct inotify_event *>(p);
      p += sizeof(struct inotify_event) + e->len;
      if (e->mask & IN_Q_OVERFLOW) {  // events were lost: every notification counts a change
        for (auto &w : g_watches)
          for (ChangeNotification *pn : w.second) pn->OnChange(kKnownFilters);
        bChanged = true;
        continue;
      }
      auto it = g_watches.find(e->wd);
      if (it == g_watches.end()) continue;
      if (e->mask & IN_IGNORED) {  // the folder was deleted (or its file system went)
        for (ChangeNotification *pn : it->second) pn->OnFolderGone();
        g_watches.erase(it);
        bChanged = true;
        continue;
      }
      DWORD dwChanges = ChangesOf(*e);
      for (ChangeNotification *pn : it->second) pn->OnChange(dwChanges);
      bChanged = true;
    }
  }
  if (bChanged) WakeWaiters();
}

ChangeNotification::~ChangeNotification() {
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = g_watches.find(m_wd);
  if (it == g_watches.end()) return;
  it->second.erase(this);
  if (it->second.empty()) {
    inotify_rm_watch(g_fd, m_wd);
    g_watches.erase(it);
  }
}

KernelObject::WaitResult ChangeNotification::TryWait(WaitSlot *, bool) {
  std::lock_guard<std::mutex> lock(g_lock);
  DrainEvents();
  return m_bSignaled ? kReady : kNotReady;
}

DWORD ChangeNotification::Next() {
  std::lock_guard<std::mutex> lock(g_lock);
  DrainEvents();
  if (m_bGone) return ERROR_ACCESS_DENIED;  // as for a folder whose deletion is pending
  if (m_bRecorded) {
    m_bRecorded = false;
    m_bSignaled = true;
  } else {
    m_bSignaled = false;
    m_bArmed = true;
  }
  return ERROR_SUCCESS;
}

DWORD StartNotification(const char *pszPath, DWORD dwFilter, std::shared_ptr<ChangeNotification> *pOut) {
  MappedPath m;
  DWORD dwError = pszPath && *pszPath ? MapPath(pszPath, &m) : DWORD(ERROR_PATH_NOT_FOUND);
  if (dwError != ERROR_SUCCESS) return dwError;
  if (!m.exists) return MissingError(m);
  if (!S_ISDIR(m.st.st_mode)) return ERROR_DIRECTORY;
  if (DWORD dw = sec::CheckFileAccess(m, FILE_LIST_DIRECTORY)) return dw;
  std::lock_guard<std::mutex> lock(g_lock);
  if (g_fd < 0) {
    g_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (g_fd < 0) return errno == EMFILE ? DWORD(ERROR_TOO_MANY_OPEN_FILES) : DWORD(ERROR_NOT_ENOUGH_MEMORY);
  }
  DrainEvents();  // what happened before this watch is none of its business
  int wd = inotify_add_watch(g_fd, m.host.c_str(), kWatchMask);
  if (wd < 0) return errno == ENOSPC ? DWORD(ERROR_NOT_ENOUGH_QUOTA) : WinErrorFromHost(errno, m.parentExists);
  auto p = std::make_shared<ChangeNotification>(wd, dwFilter);
  g_watches[wd].insert(p.get());
  *pOut = std::move(p);
  return ERROR_SUCCESS;
}

}  // namespace

}  // namespace w32

using namespace w32;

W32API_FN HANDLE WINAPI FindFirstChangeNotificationA(LPCSTR lpPathName, BOOL bWatchSubtree, DWORD dwNotifyFilter) {
  DWORD dwError = ERROR_SUCCESS;
  std::shared_ptr<ChangeNotification> p;
  if (dwNotifyFilter == 0 || (dwNotifyFilter & ~kKnownFilters) != 0)
    dwError = ERROR_INVALID_PARAMETER;
  else if (bWatchSubtree)
    dwError = ERROR_NOT_SUPPORTED;
  else
    dwError = StartNotification(lpPathName, dwNotifyFilter, &p);
  if (dwError != ERROR_SUCCESS) {
    SetLastError(dwError);
    return INVALID_HANDLE_VALUE;
  }
  return InsertHandle(p, SYNCHRONIZE | FILE_LIST_DIRECTORY);
}

W32API_FN BOOL WINAPI FindNextChangeNotification(HANDLE hChangeHandle) {
  std::shared_ptr<ChangeNotification> p = ReferenceHandleAs<ChangeNotification>(hChangeHandle);
  if (!p) return WinFail(ERROR_INVALID_HANDLE);
  DWORD dwError = p->Next();
  return dwError == ERROR_SUCCESS ? TRUE : WinFail(dwError);
}

W32API_FN BOOL WINAPI FindCloseChangeNotification(HANDLE hChangeHandle) {
  if (!ReferenceHandleAs<ChangeNotification>(hChangeHandle)) return WinFail(ERROR_INVALID_HANDLE);
  return CloseHandle(hChangeHandle);
}
