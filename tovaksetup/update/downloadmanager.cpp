// The download manager: retries and server failover, and the checked forms of a download.
#include "downloadmanager.h"

#include <errno.h>
#include <io.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "../foundation/context.h"
#include "../foundation/results.h"
#include "../foundation/setuplog.h"
#include "signature.h"
#include "stream.h"

namespace {

// A file of the run folder.
std::string RunFolderFile(const char *pszName) {
  std::string strPath;
  g_Setup.ExpandPath(strPath, "%TEMP%", pszName);
  return strPath;
}

// Gives a file the access and modification time of seconds since 1970.
void SetFileTimes(const char *pszPath, LONGLONG nSeconds) {
  HANDLE hFile = CreateFileA(pszPath, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return;
  ULONGLONG ullTime = (ULONGLONG)(nSeconds + 11644473600LL) * 10000000ULL;
  FILETIME ft;
  ft.dwLowDateTime = (DWORD)ullTime;
  ft.dwHighDateTime = (DWORD)(ullTime >> 32);
  SetFileTime(hFile, nullptr, &ft, &ft);
  CloseHandle(hFile);
}

// The leading decimal number of a ".stamp" companion's first 32 bytes: optional white space
// and sign, then digits.  False when the file cannot be read or holds no number (an error page,
// an empty file), so that such a stamp never makes a missing file count as unchanged.
bool ReadStamp(const char *pszPath, LONGLONG *pnSeconds) {
  FILE *pFile = fopen(pszPath, "rb");
  if (!pFile) return false;
  char szText[33];
  size_t nRead = fread(szText, 1, 32, pFile);
  fclose(pFile);
  szText[nRead] = '\0';
  const char *p = szText;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool bNegative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if (*p < '0' || *p > '9') return false;
  LONGLONG nValue = 0;
  for (; *p >= '0' && *p <= '9' && nValue < 0x7FFFFFFFFFFFLL; ++p) nValue = nValue * 10 + (*p - '0');
  *pnSeconds = bNegative ? -nValue : nValue;
  return true;
}

}  // namespace

bool ToTransferSize(DWORD dwSize, LONG *pnSize) {
  if (dwSize > 0x7FFFFFFFu) return false;
  *pnSize = (LONG)dwSize;
  return true;
}

DownloadManager::DownloadManager(PrgCallbackFn pfnCallback) : m_Client(pfnCallback) {}

void DownloadManager::SleepSeconds(int nSeconds) { Sleep((DWORD)nSeconds * 1000); }

DWORD DownloadManager::GetFile(const char *pszDestination, const char *pszPath, LONG nSize, LONG nLimit) {
  // Without a current server there is nothing to fetch from: that is a failure, never success.
  if (!m_Servers.HasCurrent()) {
    DWORD dwError = m_Servers.LastSelectionError();
    return dwError ? dwError : RES_NO_SERVER;
  }
  int nRemaining = m_nTries;
  int nServersTried = 0;
  bool bPaused = false;
  DWORD dwResult = 0;
  while (m_Servers.HasCurrent()) {
    // The client replaces the destination only with a complete download.
    dwResult = m_Client.GetFile(pszDestination, m_Servers.CurrentServerUrl(pszPath).c_str(), nSize, nLimit);
    if (dwResult == 0) return 0;
    // The user's cancel is neither retried nor held against the server.
    if (dwResult == RES_USER_CANCEL) return dwResult;
    if (nRemaining <= 0) {
      m_Servers.InvalidateCurrent();
      bool bSelected = m_Servers.SelectAnyServer(false);
      nServersTried++;
      g_SetupLog.Printf(LOG_DBG, LOGCAT_INTERNET, "while trying to get file '%s', error 0x%08X has occured, try %d",
                        pszPath, dwResult, nServersTried);
      if (!bSelected) break;
    }
    nRemaining--;
    SleepSeconds(bPaused ? 2 * m_nPause : m_nPause);
    bPaused = true;
  }
  if (dwResult && nServersTried)
    g_SetupLog.Printf(LOG_MIN, LOGCAT_INTERNET, "tried %d servers to get file '%s', but failed (0x%08X)", nServersTried,
                      pszPath, dwResult);
  return dwResult;
}

DWORD DownloadManager::FetchChecked(const std::string &strChecked, const char *pszPath, LONG nSize,
                                    const BYTE *pExpected, int nMode) {
  // A checked file left from an earlier download must never stand in for this one.
  _unlink(strChecked.c_str());
  DWORD dwResult = GetFile(strChecked.c_str(), pszPath, nSize);
  if (dwResult == 0) {
    struct _stat st;
    if (_stat(strChecked.c_str(), &st) != 0)
      dwResult = MapCErrno(errno);
    else if (st.st_size != nSize || !VerifyFileSignatureEx(strChecked.c_str(), pExpected, nMode, nullptr))
      dwResult = RES_BROKEN_PACKAGE;
  }
  if (dwResult) _unlink(strChecked.c_str());
  return dwResult;
}

DWORD DownloadManager::GetFileChecked(const char *pszDestination, const char *pszPath, LONG nSize, int nMode) {
  std::string strChecked = RunFolderFile("onefile");
  DWORD dwResult = FetchChecked(strChecked, pszPath, nSize, nullptr, nMode);
  return dwResult ? dwResult : CopyChecked(strChecked, pszDestination);
}

DWORD DownloadManager::CopyChecked(const std::string &strChecked, const char *pszDestination) {
  if (CopyFileA(strChecked.c_str(), pszDestination, FALSE)) return 0;
  DWORD dwError = GetLastError();
  _unlink(strChecked.c_str());
  return dwError ? dwError : (DWORD)ERROR_GEN_FAILURE;
}

DWORD DownloadManager::GetFileIfChanged(const char *pszDestination, const char *pszPath, int nMode,
                                        const char *pszPrefix, LONG nLimit) {
  if (!m_Servers.HasCurrent()) return GetFile(pszDestination, pszPath, -1, nLimit);
  std::string strAddress = m_Servers.CurrentServerUrl(pszPath);
  struct _stat st;
  // Only a file that is there can be unchanged.
  bool bHaveLocal = _stat(pszDestination, &st) == 0;
  LONGLONG nLocalTime = bHaveLocal ? (LONGLONG)st.st_mtime : 0;
  LONGLONG nServerTime = -1;
  if (Movrel::IsHttpUrl(strAddress.c_str())) {
    std::string strStamp = RunFolderFile("stamp.tmp");
    _unlink(strStamp.c_str());
    DWORD dwResult = m_Client.GetFile(strStamp.c_str(), (strAddress + ".stamp").c_str(), -1, UNSIZED_LIMIT_STAMP);
    if (dwResult == RES_PROXY_AUTH || dwResult == RES_USER_CANCEL) return dwResult;
    if (dwResult == 0) {
      LONGLONG nStamp;
      if (ReadStamp(strStamp.c_str(), &nStamp)) nServerTime = nStamp;
      _unlink(strStamp.c_str());
      if (bHaveLocal && nServerTime == nLocalTime) return 0;
    }
  } else {
    std::string strSource = Movrel::FileUrlToPath(strAddress.c_str());
    if (_stat(strSource.c_str(), &st) == 0) {
      nServerTime = (LONGLONG)st.st_mtime;
      if (bHaveLocal && nServerTime == nLocalTime) return 0;
    }
  }

  // A checked file left from an earlier download must never stand in for this one.
  std::string strChecked = RunFolderFile("onefile");
  _unlink(strChecked.c_str());
  DWORD dwResult = GetFile(strChecked.c_str(), pszPath, -1, nLimit);
  if (dwResult) return dwResult;
  if (_stat(strChecked.c_str(), &st) != 0) return MapCErrno(errno);
  if (st.st_size == 0) {
    _unlink(strChecked.c_str());
    return ERROR_FILE_NOT_FOUND;
  }
  if (!VerifyFileSignature(strChecked.c_str(), nMode, pszPrefix)) {
    _unlink(strChecked.c_str());
    return RES_BROKEN_PACKAGE;
  }
  dwResult = CopyChecked(strChecked, pszDestination);
  if (dwResult) return dwResult;
  if (nServerTime != -1) SetFileTimes(pszDestination, nServerTime);
  return 0;
}

DWORD DownloadManager::GetFileSized(const char *pszDestination, const char *pszPath, LONG nSize, const BYTE *pExpected,
                                    int nMode) {
  if (nSize == 0) return GetFileIfChanged(pszDestination, pszPath, nMode, nullptr, UNSIZED_LIMIT_INFO);
  struct _stat st;
  if (_stat(pszDestination, &st) == 0 && st.st_size == nSize &&
      VerifyFileSignatureEx(pszDestination, pExpected, nMode, nullptr))
    return 0;
  if (m_Client.m_pfnCallback) m_Client.m_pfnCallback(5, nSize, nullptr);
  std::string strChecked = RunFolderFile("onefile");
  DWORD dwResult = FetchChecked(strChecked, pszPath, nSize, pExpected, nMode);
  return dwResult ? dwResult : CopyChecked(strChecked, pszDestination);
}
