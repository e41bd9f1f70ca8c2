// The transfer client's operations: a download or file copy with its retries and the counters,
// and a post with its retries; the outcome becomes a result code.
#include "movrel.h"

#include <errno.h>
#include <io.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "../foundation/context.h"
#include "../foundation/results.h"
#include "../foundation/setuplog.h"
#include "stream.h"

namespace {

// Progress line texts.
const UINT IDS_DOWNLOADING = 2600;
const UINT IDS_DOWNLOADED = 2601;
const UINT IDS_CANNOT_CONNECT = 2617;
const UINT IDS_RETRYING = 2618;
const UINT IDS_HTTP_ERROR = 2619;

// Counts the first attempt too, so a download that keeps breaking off waits at most four times, 4
// x 5000 ms = 20 seconds, before it gives up.
const int kMaxAttempts = 5;
const DWORD kRetryPauseMs = 5000;

// The result code of an attempt that ended with an answer that is not 2xx (or a SOCKS refusal).
DWORD StatusResult(DWORD dwStatus) {
  // Socks4Connect hands its reply code on as the status, so 91 to 93 arrive here beside HTTP
  // statuses. Thus 407 and 93 ask for proxy authentication, 503 and 91 count as a server that is
  // down, and 404 is a plain HTTP error.
  if (dwStatus == 407 || dwStatus == 93) return RES_PROXY_AUTH;
  if ((dwStatus >= 500 && dwStatus <= 599) || dwStatus == 91 || dwStatus == 92) return RES_SERVER_DOWN;
  return RES_HTTP_ERROR;
}

// The result code of the last attempt's kind (every kind but success).
DWORD KindResult(int nKind, DWORD dwStatus) {
  switch (nKind) {
    case HTTPRES_STATUS: return StatusResult(dwStatus);
    // For this kind the status holds a system or result code, not an HTTP status. A zero is
    // replaced, because the callers read 0 as success.
    case HTTPRES_NO_INIT: return dwStatus ? dwStatus : (DWORD)ERROR_GEN_FAILURE;
    case HTTPRES_CANCELLED: return RES_USER_CANCEL;
    default: return RES_SERVER_DOWN;
  }
}

}  // namespace

// Appends the formatted text to the string resource in one 256-byte line; what does not fit is cut
// off. The line goes out through Report, so each call can throw UserAbort and needs a handler
// further up.
void Movrel::ShowLine(UINT nId, const char *pszFormat, ...) {
  char szLine[256] = "";
  g_Setup.GetString(nId, szLine, sizeof(szLine));
  size_t nLength = strlen(szLine);
  if (pszFormat && nLength < sizeof(szLine) - 1) {
    va_list args;
    va_start(args, pszFormat);
    _vsnprintf(szLine + nLength, sizeof(szLine) - nLength, pszFormat, args);
    va_end(args);
    // _vsnprintf writes no terminator when the text fills the buffer, so the last byte is set
    // here.
    szLine[sizeof(szLine) - 1] = '\0';
  }
  Report(EVT_TEXT, 0, szLine);
}

// Tells the caller whether the same request is worth sending again. This happens at most once per
// proxy setting: DecideAuthMode leaves the undecided state, so a second 407 returns false.
bool Movrel::RetryAfterStatus(DWORD dwStatus, const std::string &strHeader) {
  ShowLine(IDS_HTTP_ERROR, " %03d", (int)dwStatus);
  if (dwStatus != 407) return false;
  // Remembered beyond this transfer: IsProxyTypeAvailable no longer offers the direct connection
  // once a 407 was seen.
  m_bSeen407 = 1;
  // Only the configured HTTP proxy's 407 decides how to authenticate with it; the attempt is
  // repeated once that is decided and there is a user to authenticate as.
  if (m_nAuthMode != AUTH_UNDECIDED || m_nProxyKind != NETACC_HTTP) return false;
  DecideAuthMode(strHeader);
  return !m_strProxyUser.empty();
}

DWORD Movrel::GetFile(const char *pszDestination, const char *pszAddress, LONG nSize, LONG nLimit) {
  const char *pszName = pszAddress;
  for (const char *p = pszAddress; *p; ++p)
    if (*p == '/' || *p == '\\') pszName = p + 1;
  try {
    ShowLine(IDS_DOWNLOADING, " %s", pszName);
    DWORD dwStart = GetTickCount();
    DWORD dwResult = IsHttpUrl(pszAddress) ? GetInetFile(pszDestination, pszAddress, nSize, nLimit)
                                           : compatCopyFile(pszDestination, pszAddress, nSize);
    if (dwResult) return dwResult;
    struct _stat st;
    if (_stat(pszDestination, &st) == 0) {
      m_Counters.m_dwFiles++;
      m_Counters.m_dwBytes += (DWORD)st.st_size;
      m_Counters.m_dwMilliseconds += GetTickCount() - dwStart;
    }
    ShowLine(IDS_DOWNLOADED, " %s", pszName);
    return 0;
  } catch (const UserAbort &) {
    return RES_USER_CANCEL;
  }
}

DWORD Movrel::GetInetFile(const char *pszDestination, const char *pszAddress, LONG nSize, LONG nLimit) {
  std::string strTemp;
  g_Setup.ExpandPath(strTemp, "%TEMP%", "dld1.tmp");
  FileStream file;
  // Every attempt starts with a new empty file.  (Truncating the file of an earlier attempt
  // instead would have some file systems write the whole next download out when it is closed.)
  auto create = [&]() {
    _unlink(strTemp.c_str());
    if (file.Create(strTemp.c_str())) return true;
    g_SetupLog.Printf(LOG_MIN, LOGCAT_PACKAGE, "ERROR:GetInetFile, CreateFile( \"%s\") returned 0x%08X", strTemp.c_str(),
                      file.GetLastErrorCode());
    return false;
  };
  if (!create()) return file.GetLastErrorCode();
  int nKind = HTTPRES_OK;
  DWORD dwStatus = 0;
  try {
    Report(EVT_REMEMBER, 0);
    for (int nAttempt = 1;; ++nAttempt) {
      if (nAttempt > 1) {
        file.Close();
        if (!create()) {
          nKind = HTTPRES_NO_INIT;
          dwStatus = file.GetLastErrorCode();
          break;
        }
      }
      std::string strHeader;
      nKind = m_nAuthMode == AUTH_WININET ? HttpGetWininet(pszAddress, &file, nSize, &dwStatus, nLimit)
                                          : HttpGetWinsock(pszAddress, &file, nSize, &dwStatus, &strHeader, nLimit);
      m_dwLastStatus = dwStatus;
      bool bRepeat = false;
      DWORD dwPause = 0;
      switch (nKind) {
        case HTTPRES_NO_CONNECTION:
          ShowLine(IDS_CANNOT_CONNECT);
          break;
        case HTTPRES_BROKEN:
          ShowLine(IDS_RETRYING, " %s", pszAddress);
          bRepeat = true;
          dwPause = kRetryPauseMs;
          break;
        case HTTPRES_STATUS:
          bRepeat = RetryAfterStatus(dwStatus, strHeader);
          break;
        case HTTPRES_CANCELLED:
          throw UserAbort();
        default:
          break;
      }
      if (!bRepeat || nAttempt >= kMaxAttempts) break;
      Report(EVT_RECALL, 0);
      if (dwPause) Sleep(dwPause);
    }
  } catch (const UserAbort &) {
    file.Close();
    _unlink(strTemp.c_str());
    return RES_USER_CANCEL;
  }
  file.Close();
  if (nKind != HTTPRES_OK) {
    _unlink(strTemp.c_str());
    return KindResult(nKind, dwStatus);
  }
  _unlink(pszDestination);
  if (rename(strTemp.c_str(), pszDestination) != 0) {
    if (errno == ENOENT) {
      _unlink(strTemp.c_str());
      return ERROR_FILE_NOT_FOUND;
    }
    g_SetupLog.Printf(LOG_MIN, LOGCAT_PACKAGE, "ERROR:GetInetFile, _trename( \"%s\", \"%s\" ) ERROR_ACCESS_DENIED",
                      strTemp.c_str(), pszDestination);
    _unlink(strTemp.c_str());
    return ERROR_ACCESS_DENIED;
  }
  return 0;
}

DWORD Movrel::compatCopyFile(const char *pszDestination, const char *pszAddress, LONG nSize) {
  std::string strPath = FileUrlToPath(pszAddress);
  if (!CopyFileA(strPath.c_str(), pszDestination, FALSE)) {
    DWORD dwError = GetLastError();
    if (!dwError) dwError = ERROR_GEN_FAILURE;
    g_SetupLog.Printf(LOG_VRB, LOGCAT_GENERAL, "compatCopyFile( %s, %s ) failed with error 0x%08X", strPath.c_str(),
                      pszDestination, dwError);
    return dwError;
  }
  // An unknown size counts as the size of the copy.
  LONG nBytes = nSize;
  struct _stat st;
  if (nBytes < 0) nBytes = _stat(pszDestination, &st) == 0 ? st.st_size : 0;
  // A copy reports its bytes in one step after it is done. A cancel thrown here is caught in
  // GetFile.
  Report(EVT_BYTES, nBytes);
  return 0;
}

// Differs from GetInetFile in that a broken transfer is not repeated: the server may already have
// taken the body. Only a 407 that settles the authentication leads to another attempt.
DWORD Movrel::HttpPost(const char *pszAddress, const void *pBody, DWORD dwLength, DWORD *pdwStatus) {
  *pdwStatus = 0;
  int nKind = HTTPRES_OK;
  DWORD dwStatus = 0;
  try {
    for (int nAttempt = 1;; ++nAttempt) {
      std::string strHeader;
      nKind = m_nAuthMode == AUTH_WININET ? HttpPostWininet(pszAddress, pBody, dwLength, &dwStatus)
                                          : HttpPostWinsock(pszAddress, pBody, dwLength, &dwStatus, &strHeader);
      m_dwLastStatus = dwStatus;
      bool bRepeat = false;
      if (nKind == HTTPRES_NO_CONNECTION) {
        ShowLine(IDS_CANNOT_CONNECT);
      } else if (nKind == HTTPRES_STATUS) {
        bRepeat = RetryAfterStatus(dwStatus, strHeader);
      }
      if (!bRepeat || nAttempt >= kMaxAttempts) break;
    }
  } catch (const UserAbort &) {
    return RES_USER_CANCEL;
  }
  // The caller gets a status only when there was an answer; for the other kinds dwStatus holds an
  // error code and the out value stays 0. A SOCKS refusal such as 91 does count as an answer.
  if (nKind == HTTPRES_OK || nKind == HTTPRES_STATUS) *pdwStatus = dwStatus;
  return nKind == HTTPRES_OK ? 0 : KindResult(nKind, dwStatus);
}
