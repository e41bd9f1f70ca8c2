// The download-folder monitor: a thread that waits for the folder's change notifications, lists
// the folder once it has been quiet for 200 ms, and hands every new or changed file to the
// scanner while the resident module's configuration switches scanning on for the client.
//
// A monitor does not end at an error: a folder that does not exist yet (a receive folder made at
// the first transfer), a listing that fails or a notification that cannot be set are logged once
// and tried again every second, and the files that are in the folder when it comes back are
// scanned.  After each scan the notification is re-armed and the folder listed again, because a
// change during the scan completed the request that the re-arm drops.  A folder that never goes
// quiet (a client writing its partial downloads into it) is listed after two seconds all the
// same; its files that are still being written then wait for a later listing.
#include "monitor.h"
#include "client.h"
#include "config.h"
#include "filelist.h"
#include "log.h"
#include "refresh.h"

#include <mbstring.h>
#include <string.h>

#include <new>

namespace {

constexpr DWORD kFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;
constexpr DWORD kQuietMs = 200;
constexpr DWORD kRetryMs = 1000;
constexpr DWORD kBusyMs = 2000;  // the longest wait for a quiet folder

// The watched folder and its listing pattern, which the settings timer's folder check changes.
CRITICAL_SECTION g_cs;
bool g_bCsReady = false;
char g_szFolder[MAX_PATH] = "";
char g_szPattern[MAX_PATH] = "";

HANDLE g_hStopEvent = nullptr;
HANDLE g_hChangeEvent = nullptr;
HANDLE g_hFSMThread = nullptr;
LONG g_lBadPointersLogged = 0;

class FolderLock {
public:
  FolderLock() { EnterCriticalSection(&g_cs); }
  ~FolderLock() { LeaveCriticalSection(&g_cs); }
};

// "<folder>\*.*"; false when it does not fit.
bool FormPattern(const char *pszFolder, char *pszPattern) {
  lstrcpynA(pszPattern, pszFolder, MAX_PATH);
  if (strlen(pszFolder) >= MAX_PATH || !AddBackslash(pszPattern, MAX_PATH) || strlen(pszPattern) + 3 >= MAX_PATH)
    return false;
  lstrcatA(pszPattern, "*.*");
  return true;
}

bool IsKazaa() {
  const ClientInfo *c = CurrentClient();
  return c && (c->kind == CLIENT_KAZAA || c->kind == CLIENT_KAZAALITE);
}

class Monitor {
public:
  DWORD Run();
  ~Monitor() { CloseNotification(); }

private:
  enum Outcome { kWatching, kStopped, kFailed, kMoved };

  void CloseNotification() {
    if (m_hNotify != INVALID_HANDLE_VALUE) FindCloseChangeNotification(m_hNotify);
    m_hNotify = INVALID_HANDLE_VALUE;
  }
  // The first failure of a run of them is logged; the monitor tries again.
  Outcome Fail(const char *pszMessage, DWORD dwError) {
    if (!m_bFailing) WriteLogErrorLine(pszMessage, dwError);
    m_bFailing = true;
    CloseNotification();
    return kFailed;
  }
  Outcome Start(bool bAfterChange);
  Outcome Changed();
  bool ScanChanges(bool *pbAfterChange);
  Outcome WaitForQuiet(bool *pbBusy);
  Outcome SettledListing(bool bBusy, FileList *pList, std::vector<BYTE> *pSettled);
  DWORD Scan(const FileList &newList, const std::vector<BYTE> &settled);
  void ScanFile(const std::string &strName);

  HANDLE m_hNotify = INVALID_HANDLE_VALUE;
  char m_szFolder[MAX_PATH] = "";   // the folder the listings come from
  char m_szPattern[MAX_PATH] = "";
  FileList m_old;
  bool m_bFailing = false;
};

// Reads the client's folder, starts its notification and takes the listing its changes are
// compared with.
Monitor::Outcome Monitor::Start(bool bAfterChange) {
  CloseNotification();
  m_old.clear();
  const ClientInfo *c = CurrentClient();
  {
    FolderLock lock;
    char szFolder[MAX_PATH] = "";
    DWORD cb = sizeof szFolder;
    DWORD dwError = c->pfnReader(szFolder, &cb);
    if (dwError == ERROR_SUCCESS && !FormPattern(szFolder, m_szPattern)) dwError = ERROR_FILENAME_EXCED_RANGE;
    if (dwError != ERROR_SUCCESS) return Fail("ThreadNotification: ThreadNotification failed: ", dwError);
    lstrcpynA(g_szFolder, szFolder, sizeof g_szFolder);
    lstrcpynA(g_szPattern, m_szPattern, sizeof g_szPattern);
    lstrcpynA(m_szFolder, szFolder, sizeof m_szFolder);
    m_hNotify = FindFirstChangeNotificationA(m_szFolder, FALSE, kFilter);
  }
  if (m_hNotify == INVALID_HANDLE_VALUE) {
    char szMessage[MAX_PATH + 128];
    wsprintfA(szMessage, "%s%s, ",
              bAfterChange ? "ThreadNotification: directory changed=> FindFirstChangeNotification failed: "
                           : "ThreadNotification: FindFirstChangeNotification failed: ",
              m_szFolder);
    return Fail(szMessage, GetLastError());
  }
  if (DWORD dwError = FillFileList(m_szPattern, &m_old))
    return Fail(bAfterChange ? "ThreadNotification: directory changed=> FillFileList failed: "
                             : "ThreadNotification: FillFileList failed: ",
                dwError);
  m_bFailing = false;
  return kWatching;
}

// Waits until the folder has been quiet for 200 ms, or busy for two seconds (*pbBusy).  The
// stop event ends the wait, and so does the client's folder moving.
Monitor::Outcome Monitor::WaitForQuiet(bool *pbBusy) {
  DWORD dwStart = GetTickCount();
  *pbBusy = false;
  for (;;) {
    if (!FindNextChangeNotification(m_hNotify))
      return Fail("ThreadNotification: FindNextChangeNotification failed: ", GetLastError());
    HANDLE handles[3] = {m_hNotify, g_hStopEvent, g_hChangeEvent};
    DWORD dw = WaitForMultipleObjects(3, handles, FALSE, kQuietMs);
    if (dw == WAIT_TIMEOUT) return kWatching;
    if (dw == WAIT_OBJECT_0 + 1) return kStopped;
    if (dw == WAIT_OBJECT_0 + 2) return kMoved;
    if (dw != WAIT_OBJECT_0) return Fail("ThreadNotification: WaitForSingleObject failed: ", DWORD(-1));
    if (GetTickCount() - dwStart >= kBusyMs) {
      *pbBusy = true;
      return kWatching;
    }
  }
}

// The listing to scan.  One of a busy folder is taken twice, 200 ms apart: only the files that
// stayed as they were count as settled (*pSettled, one flag per entry).
Monitor::Outcome Monitor::SettledListing(bool bBusy, FileList *pList, std::vector<BYTE> *pSettled) {
  if (DWORD dwError = FillFileList(m_szPattern, pList))
    return Fail("ThreadNotification: FS notification arrived=> FillFileList failed: ", dwError);
  pSettled->assign(pList->size(), 1);
  if (!bBusy) return kWatching;
  if (WaitForSingleObject(g_hStopEvent, kQuietMs) == WAIT_OBJECT_0) return kStopped;
  FileList later;
  if (DWORD dwError = FillFileList(m_szPattern, &later))
    return Fail("ThreadNotification: FS notification arrived=> FillFileList failed: ", dwError);
  CompareFileLists(*pList, later, pSettled);
  for (BYTE &b : *pSettled) b = !b;
  pList->swap(later);
  return kWatching;
}

// The folder changed: once it is quiet, its new and changed files are scanned, until a listing
// after the re-arm shows nothing new.
Monitor::Outcome Monitor::Changed() {
  for (;;) {
    bool bBusy = false;
    Outcome o = WaitForQuiet(&bBusy);
    if (o != kWatching) return o;
    FileList newList;
    std::vector<BYTE> settled;
    o = SettledListing(bBusy, &newList, &settled);
    if (o != kWatching) return o;
    if (Scan(newList, settled) != ERROR_SUCCESS) {
      if (!m_bFailing) WriteLogLine("ThreadNotification: Not enough memory to allocate map of index");
      m_bFailing = true;
      CloseNotification();
      return kFailed;
    }
    // The files still being written stay out of the old listing, so that they count as new
    // at the next one.
    FileList kept;
    for (size_t i = 0; i < newList.size(); ++i)
      if (settled[i]) kept.push_back(newList[i]);
    if (DWORD dwError = ReplicateList(kept, &m_old))
      return Fail("ThreadNotification: FS notification arrived=> ReplicateList failed: ", dwError);
    if (!FindNextChangeNotification(m_hNotify))
      return Fail("ThreadNotification: FindNextChangeNotification failed: ", GetLastError());

    FileList check;
    if (DWORD dwError = FillFileList(m_szPattern, &check))
      return Fail("ThreadNotification: FS notification arrived=> FillFileList failed: ", dwError);
    std::vector<BYTE> flags;
    CompareFileLists(m_old, check, &flags);
    bool bMore = false;
    for (BYTE b : flags) bMore = bMore || b;
    if (!bMore) return kWatching;
  }
}

// Hands each new or changed file that has settled to the scanner; 8 when there is no memory for
// the flags.
DWORD Monitor::Scan(const FileList &newList, const std::vector<BYTE> &settled) {
  std::vector<BYTE> flags;
  try {
    CompareFileLists(m_old, newList, &flags);
  } catch (const std::bad_alloc &) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  for (size_t i = 0; i < newList.size(); ++i)
    if (flags[i] && settled[i]) ScanFile(newList[i].strName);
  return ERROR_SUCCESS;
}

// The decision is taken under the configuration mutex, one file at a time, so that the resident
// module can change the switches between two files; the scanner runs after it is released.
void Monitor::ScanFile(const std::string &strName) {
  LockConfig();
  bool bEnabled = IsScanningEnabled();
  EkdmCheckFileDlgProc pfnCheck = nullptr;
  KvResGetHProviderProc pfnProvider = nullptr;
  bool bBound = ScannerBound(&pfnCheck, &pfnProvider);
  UnlockConfig();
  if (!bEnabled) return;
  if (!bBound) {
    if (InterlockedExchange(&g_lBadPointersLogged, 1) == 0)
      WriteLogLine("ThreadNotification: Bad pointers for scanning interface");
    return;
  }
  if (IsKazaa() && MatchWildcard("download*.dat", strName.c_str())) return;  // a partial download
  char szPath[MAX_PATH];
  lstrcpynA(szPath, m_szFolder, sizeof szPath);
  if (!AddBackslash(szPath, sizeof szPath) || strlen(szPath) + strName.size() >= sizeof szPath) {
    char szMessage[MAX_PATH + 64];
    wsprintfA(szMessage, "ThreadNotification: path too long to scan: %.259s", strName.c_str());
    WriteLogLine(szMessage);
    return;
  }
  lstrcatA(szPath, strName.c_str());
  char work[1024];
  pfnCheck(pfnProvider(), szPath, szPath, work);
}

// Scans what changed; false when the monitor is to stop.
bool Monitor::ScanChanges(bool *pbAfterChange) {
  Outcome o = Changed();
  if (o == kMoved) {  // the client's folder setting moved meanwhile
    CloseNotification();
    *pbAfterChange = true;
  }
  return o != kStopped;
}

DWORD Monitor::Run() {
  bool bAfterChange = false;
  bool bScanAll = false;  // the folder was not watched for a while: what is in it is new
  for (;;) {
    if (m_hNotify == INVALID_HANDLE_VALUE) {
      if (Start(bAfterChange) != kWatching) {
        if (!bAfterChange) bScanAll = true;
        HANDLE handles[2] = {g_hStopEvent, g_hChangeEvent};
        DWORD dw = WaitForMultipleObjects(2, handles, FALSE, kRetryMs);
        if (dw == WAIT_OBJECT_0) return ERROR_SUCCESS;
        bAfterChange = dw == WAIT_OBJECT_0 + 1;
        if (dw == WAIT_FAILED) Sleep(kRetryMs);
        continue;
      }
      bAfterChange = false;
      if (bScanAll) {
        bScanAll = false;
        m_old.clear();
        if (!ScanChanges(&bAfterChange)) return ERROR_SUCCESS;
        continue;
      }
    }
    HANDLE handles[3] = {m_hNotify, g_hStopEvent, g_hChangeEvent};
    DWORD dw = WaitForMultipleObjects(3, handles, FALSE, INFINITE);
    if (dw == WAIT_OBJECT_0) {
      if (!ScanChanges(&bAfterChange)) return ERROR_SUCCESS;
    } else if (dw == WAIT_OBJECT_0 + 1) {
      return ERROR_SUCCESS;
    } else if (dw == WAIT_OBJECT_0 + 2) {
      // The client's folder setting moved: the new folder's present files are not scanned.
      CloseNotification();
      bAfterChange = true;
    } else {
      Fail("ThreadNotification: WaitForSingleObject failed: ", DWORD(-1));
      Sleep(kRetryMs);
    }
  }
}

DWORD WINAPI ThreadNotification(LPVOID) {
  Monitor monitor;
  return monitor.Run();
}

// Waits up to 200 ms for a thread that was asked to end, then ends it.
void EndThread(HANDLE *phThread) {
  if (!*phThread) return;
  DWORD dwCode = 0;
  if (!GetExitCodeThread(*phThread, &dwCode) || dwCode == STILL_ACTIVE) {
    if (WaitForSingleObject(*phThread, 200) != WAIT_OBJECT_0) TerminateThread(*phThread, 0);
  }
  CloseHandle(*phThread);
  *phThread = nullptr;
}

void CloseEvent(HANDLE *ph) {
  if (*ph) CloseHandle(*ph);
  *ph = nullptr;
}

}  // namespace

void SetMonitorEvents(HANDLE hStopEvent, HANDLE hChangeEvent) {
  g_hStopEvent = hStopEvent;
  g_hChangeEvent = hChangeEvent;
}

DWORD RunFSMMonitoring() {
  InitializeCriticalSection(&g_cs);
  g_bCsReady = true;
  DWORD dwSettings = RunRefreshSettingsThread();
  if (!g_hStopEvent || !g_hChangeEvent || dwSettings != ERROR_SUCCESS) return ERROR_INTERNAL_ERROR;
  g_hFSMThread = CreateThread(nullptr, 0, ThreadNotification, nullptr, 0, nullptr);
  if (!g_hFSMThread) {
    DWORD dwError = GetLastError();
    WriteLogErrorLine("RunFSMMonitoring: CreateThread for g_hFSMThread failed: ", dwError);
    return dwError;
  }
  return ERROR_SUCCESS;
}

void StopFSMMonitoring() {
  if (g_hFSMThread && g_hStopEvent) SetEvent(g_hStopEvent);
  EndThread(&g_hFSMThread);
  CloseEvent(&g_hStopEvent);
  CloseEvent(&g_hChangeEvent);
  StopRefreshSettingsThread();
  if (g_bCsReady) DeleteCriticalSection(&g_cs);
  g_bCsReady = false;
}

void CheckDownloadFolder() {
  const ClientInfo *c = CurrentClient();
  if (!c || c->mechanism != kFolderMonitor || !g_bCsReady || !ClientSwitchOn()) return;
  FolderLock lock;
  char szFolder[MAX_PATH];
  memset(szFolder, 0, sizeof szFolder);
  DWORD cb = sizeof szFolder;
  if (c->pfnReader(szFolder, &cb) != ERROR_SUCCESS ||
      _mbsicmp(reinterpret_cast<const unsigned char *>(szFolder), reinterpret_cast<const unsigned char *>(g_szFolder)) == 0)
    return;
  char szPattern[MAX_PATH];
  if (!FormPattern(szFolder, szPattern)) return;
  lstrcpynA(g_szFolder, szFolder, sizeof g_szFolder);
  lstrcpynA(g_szPattern, szPattern, sizeof g_szPattern);
  if (g_hChangeEvent) SetEvent(g_hChangeEvent);
}
