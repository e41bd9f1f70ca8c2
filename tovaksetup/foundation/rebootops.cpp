#include "rebootops.h"

#include <stdarg.h>
#include <string.h>

#include <string>
#include <vector>

#include "context.h"
#include "filutil.h"
#include "setuplog.h"
#include "textutil.h"

namespace {

const char kSessionManager[] = "System\\CurrentControlSet\\Control\\Session Manager";
const char kPendingValue[] = "PendingFileRenameOperations";
const char kNtPrefix[] = "\\??\\";
const DWORD kDelayedReplace = MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT;
const DWORD kMaxWinInit = 32767;
const BYTE kCtrlZ = 26;

bool IsWindowsNt() { return g_Setup.CheckOs(OS_WINNT); }

// The short (8.3) form of a path; the path itself when the system gives none.
std::string ShortForm(const std::string &strPath) {
  char sz[MAX_PATH];
  DWORD n = GetShortPathNameA(strPath.c_str(), sz, sizeof(sz));
  return n && n < sizeof(sz) ? std::string(sz) : strPath;
}

// The offset of the last backslash (at a character boundary), or npos.
size_t LastBackslash(const std::string &str) {
  size_t nLast = std::string::npos;
  for (const char *p = str.c_str(); *p; p = CharNextA(p))
    if (*p == '\\') nLast = size_t(p - str.c_str());
  return nLast;
}

// The folder of a path in short form, a backslash and its name as given.
std::string ShortFolderForm(const std::string &strPath) {
  size_t n = LastBackslash(strPath);
  if (n == std::string::npos) return strPath;
  std::string strFolder = strPath.substr(0, n);
  std::string strShort = ShortForm(strFolder.size() == 2 && strFolder[1] == ':' ? strFolder + "\\" : strFolder);
  while (!strShort.empty() && strShort.back() == '\\') strShort.pop_back();
  return JoinPath(strShort, strPath.c_str() + n + 1);
}

// The form in which two texts that name one file are equal: the full path, with its folder in
// short form and its name in short form when the file exists.  A list records a destination
// that does not exist yet with its long name, and a look-up may come with either form, so every
// comparison normalises both sides at the moment it is made.
std::string Normalised(const std::string &strPath) {
  char szFull[MAX_PATH];
  char *pszFile = nullptr;
  DWORD n = GetFullPathNameA(strPath.c_str(), sizeof(szFull), szFull, &pszFile);
  std::string strFull = n && n < sizeof(szFull) ? std::string(szFull) : strPath;
  if (filExists(strFull.c_str())) return ShortForm(strFull);
  return ShortFolderForm(strFull);
}

bool SameText(const std::string &a, const std::string &b) {
  return CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) == CSTR_EQUAL;
}

bool SamePath(const std::string &a, const std::string &b) { return SameText(Normalised(a), Normalised(b)); }

bool IsPendingRename(const std::string &strPath) {
  for (const RebootRename &r : g_RebootRenames)
    if (SamePath(r.szDestination, strPath)) return true;
  return false;
}

bool IsPendingDelete(const std::string &strPath) {
  for (const RebootDelete &d : g_RebootDeletes)
    if (SamePath(d.szPath, strPath)) return true;
  return false;
}

// The existing paths of PendingFileRenameOperations (the first string of each pair).
std::vector<std::string> SystemPendingSources() {
  std::vector<std::string> sources;
  HKEY hKey;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS) return sources;
  DWORD dwType = 0, cb = 0;
  std::vector<char> vData;
  if (RegQueryValueExA(hKey, kPendingValue, nullptr, &dwType, nullptr, &cb) == ERROR_SUCCESS && cb) {
    vData.resize(cb + 2, '\0');
    if (RegQueryValueExA(hKey, kPendingValue, nullptr, &dwType, (BYTE *)vData.data(), &cb) != ERROR_SUCCESS)
      vData.clear();
  }
  RegCloseKey(hKey);
  // Pairs of strings, the existing path first; an empty first string ends the list.
  std::vector<std::string> strings;
  for (size_t nPos = 0; nPos < cb && nPos < vData.size();) {
    strings.push_back(vData.data() + nPos);
    nPos += strings.back().size() + 1;
  }
  for (size_t i = 0; i < strings.size() && !strings[i].empty(); i += 2) {
    std::string strFirst = strings[i];
    if (strFirst.compare(0, strlen(kNtPrefix), kNtPrefix) == 0) strFirst.erase(0, strlen(kNtPrefix));
    sources.push_back(strFirst);
  }
  return sources;
}

std::string WinInitPath() {
  char szWindows[MAX_PATH];
  UINT n = GetWindowsDirectoryA(szWindows, sizeof(szWindows));
  return JoinPath(std::string(n && n < sizeof(szWindows) ? szWindows : "C:\\WINDOWS"), "WININIT.INI");
}

// The paths the lines of WININIT.INI name, on both sides of each "=" ("nul" left out).
std::vector<std::string> WinInitPaths() {
  std::vector<std::string> paths;
  HANDLE h = CreateFileA(WinInitPath().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return paths;
  std::vector<char> vText(kMaxWinInit + 1, '\0');
  DWORD dwRead = 0;
  BOOL bRead = ReadFile(h, vText.data(), kMaxWinInit, &dwRead, nullptr);
  CloseHandle(h);
  if (!bRead) return paths;
  if (dwRead && (BYTE)vText[dwRead - 1] == kCtrlZ) --dwRead;
  std::string strText(vText.data(), dwRead);
  size_t nPos = 0;
  while (nPos < strText.size()) {
    size_t nEnd = strText.find('\n', nPos);
    if (nEnd == std::string::npos) nEnd = strText.size();
    std::string strLine = strText.substr(nPos, nEnd - nPos);
    nPos = nEnd + 1;
    while (!strLine.empty() && (strLine.back() == '\r' || strLine.back() == ' ')) strLine.pop_back();
    size_t nEq = strLine.find('=');
    if (nEq == std::string::npos) continue;
    std::string strLeft = strLine.substr(0, nEq);
    if (!SameText(strLeft, "nul")) paths.push_back(strLeft);
    paths.push_back(strLine.substr(nEq + 1));
  }
  return paths;
}

void CopyField(char (&field)[520], const std::string &str) { CopyTextCut(field, sizeof(field), str.c_str()); }

}  // namespace

DWORD filRenameOnReboot(const char *pszSource, const char *pszDestination, bool bRestartAllowed,
                        bool bAlwaysAtRestart, bool bClearAttributes) {
  if (!pszSource || !filExists(pszSource)) return ERROR_FILE_NOT_FOUND;
  const bool bDestination = pszDestination && *pszDestination;
  if (bClearAttributes) {
    SetFileAttributesA(pszSource, FILE_ATTRIBUTE_NORMAL);
    if (bDestination) SetFileAttributesA(pszDestination, FILE_ATTRIBUTE_NORMAL);
  }
  DWORD dwResult = 0;
  if (bDestination) {
    std::string strDestination = pszDestination;
    size_t n = LastBackslash(strDestination);
    if (n != std::string::npos) dwResult = filCreatePath(strDestination.substr(0, n).c_str(), nullptr);
  }

  DWORD dwFailure = ERROR_INVALID_PARAMETER;  // nothing may be done at once nor at the restart
  if (!bAlwaysAtRestart) {
    if (bDestination) {
      dwFailure = filReplaceFile(pszSource, pszDestination);
      if (dwFailure == 0) {
        g_SetupLog.Printf(LOG_NRM, LOGCAT_FILE, "Direct move of file: %s", pszDestination);
        return dwResult;
      }
      g_SetupLog.Printf(LOG_NRM, LOGCAT_FILE, "Error direct moving file: %s", pszDestination);
    } else {
      if (DeleteFileA(pszSource)) {
        g_SetupLog.Printf(LOG_NRM, LOGCAT_FILE, "Direct delete of file: %s", pszSource);
        return dwResult;
      }
      dwFailure = GetLastError();
    }
  }
  g_SetupLog.Add(LOG_DBG, LOGCAT_FILE, "filRenameOnReboot:!bSuccess");
  if (!bRestartAllowed) return dwFailure;

  g_SetupLog.Add(LOG_DBG, LOGCAT_FILE, "filRenameOnReboot:bOnReboot");
  if (bDestination) {
    char szTemp[MAX_PATH];
    DWORD dwTemp = filGetUniqueTempName(szTemp, pszDestination);
    if (dwTemp) return dwTemp;
    if (!MoveFileA(pszSource, szTemp)) return GetLastError();
    // The first replacement recorded for a destination wins.  A deletion waiting for it does
    // not keep the replacement from being recorded: the commit leaves that deletion out.
    if (!IsPendingRename(pszDestination)) filScheduleOnReboot(szTemp, pszDestination);
  } else if (!filIsPendingOnReboot(pszSource, PENDING_OWN_LISTS)) {
    filScheduleOnReboot(pszSource, nullptr);
  }
  if (dwResult == 0) {
    g_SetupLog.Printf(LOG_VRB, LOGCAT_SYSTEM, "Reboot set by filRenameOnReboot(%s,%s)", pszSource,
                      bDestination ? pszDestination : "");
    g_Setup.m_bRebootNeeded = true;
  }
  return dwResult;
}

void filScheduleOnReboot(const char *pszSource, const char *pszDestination) {
  if (!pszSource || !*pszSource) return;
  std::string strSource = ShortForm(pszSource);
  if (pszDestination && *pszDestination) {
    RebootRename r;
    CopyField(r.szDestination, ShortFolderForm(pszDestination));
    CopyField(r.szSource, strSource);
    g_RebootRenames.push_back(r);
  } else {
    RebootDelete d;
    CopyField(d.szPath, strSource);
    g_RebootDeletes.push_back(d);
  }
}

bool filIsPendingOnReboot(const char *pszPath, int nMode) {
  if (!pszPath || !*pszPath) return false;
  const std::string strPath = pszPath;
  if (nMode == PENDING_OWN_LISTS) return IsPendingRename(strPath) || IsPendingDelete(strPath);
  for (const std::string &strPending : IsWindowsNt() ? SystemPendingSources() : WinInitPaths())
    if (SamePath(strPending, strPath)) return true;
  return false;
}

bool filPendingReplacement(const char *pszPath, std::string *pstrSource) {
  if (!pszPath || !*pszPath) return false;
  bool bFound = false;
  for (const RebootRename &r : g_RebootRenames) {
    if (!SamePath(r.szDestination, pszPath)) continue;
    *pstrSource = r.szSource;
    bFound = true;
  }
  return bFound;
}

DWORD filCommitRebootOperations(int nKept, ...) {
  if (g_RebootRenames.empty() && g_RebootDeletes.empty()) return 0;
  std::vector<std::string> kept;
  va_list args;
  va_start(args, nKept);
  for (int i = 0; i < nKept; ++i) {
    const char *psz = va_arg(args, const char *);
    if (psz && *psz) kept.push_back(psz);
  }
  va_end(args);

  // A deletion of a file that a rename replaces, or of a kept file, is not handed over.
  std::vector<std::string> deletions;
  for (const RebootDelete &d : g_RebootDeletes) {
    bool bDrop = IsPendingRename(d.szPath);
    for (const std::string &strKept : kept) bDrop = bDrop || SamePath(d.szPath, strKept);
    if (!bDrop) deletions.push_back(d.szPath);
  }

  DWORD dwResult = 0;
  if (IsWindowsNt()) {
    // Windows carries them out in this order: the deletions, then the renames.
    for (const std::string &strPath : deletions) {
      g_SetupLog.Printf(LOG_VRB, LOGCAT_FILE, "MoveFileEx(%s, NULL)", strPath.c_str());
      if (!MoveFileExA(strPath.c_str(), nullptr, kDelayedReplace)) dwResult = GetLastError();
    }
    for (const RebootRename &r : g_RebootRenames) {
      g_SetupLog.Printf(LOG_VRB, LOGCAT_FILE, "MoveFileEx(%s, %s)", r.szSource, r.szDestination);
      if (!MoveFileExA(r.szSource, r.szDestination, kDelayedReplace)) dwResult = GetLastError();
    }
    return dwResult;
  }

  // Every line goes right behind the header, so they are inserted from the last to the first:
  // the section then holds the deletions, then the renames, each in the order recorded.  A line
  // is never cut: a cut line would lose its line end and run into the next one.
  const std::string strWinInit = WinInitPath();
  auto insert = [&](const std::string &strLine) {
    g_SetupLog.Add(LOG_VRB, LOGCAT_FILE, strLine.c_str());
    dwResult = filInsertSectionLine(strWinInit.c_str(), "[rename]", (strLine + "\r\n").c_str());
  };
  for (auto it = g_RebootRenames.rbegin(); it != g_RebootRenames.rend(); ++it)
    insert(std::string(it->szDestination) + "=" + it->szSource);
  for (auto it = deletions.rbegin(); it != deletions.rend(); ++it) insert("nul=" + *it);
  return dwResult;
}
