// The log: one entry per call, appended with the file opened for this entry only and shared with
// nobody, so that the lines of all processes stay whole.
#include "log.h"
#include "shared.h"

#include <stdio.h>
#include <time.h>

namespace {

// The local time in the C runtime's classic form, "Wed Jan 02 02:03:55 1980\n".
void TimeLine(char *pszOut, size_t cchOut) {
  static const char *const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  time_t t = time(nullptr);
  const struct tm *pTm = localtime(&t);
  if (!pTm) {
    lstrcpynA(pszOut, "??? ??? 00 00:00:00 0000\n", int(cchOut));
    return;
  }
  _snprintf(pszOut, cchOut - 1, "%s %s %02d %02d:%02d:%02d %d\n", kDays[pTm->tm_wday % 7], kMonths[pTm->tm_mon % 12],
            pTm->tm_mday, pTm->tm_hour, pTm->tm_min, pTm->tm_sec, pTm->tm_year + 1900);
  pszOut[cchOut - 1] = 0;
}

DWORD AppendEntry(const char *pszLogPath, const char *pszText) {
  if (!pszLogPath || !*pszLogPath) return ERROR_INVALID_PARAMETER;
  HANDLE h = CreateFileA(pszLogPath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD dwError = ERROR_SUCCESS, nWritten = 0, nLength = DWORD(lstrlenA(pszText));
  if (SetFilePointer(h, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER ||
      !WriteFile(h, pszText, nLength, &nWritten, nullptr))
    dwError = GetLastError();
  CloseHandle(h);
  return dwError;
}

}  // namespace

// An entry is formatted into 1024 bytes, cut and terminated when it does not fit.

DWORD WriteLog(const char *pszLogPath, const char *pszMessage) {
  if (!pszLogPath || !*pszLogPath) return ERROR_INVALID_PARAMETER;
  char szTime[64], szEntry[1024];
  TimeLine(szTime, sizeof szTime);
  _snprintf(szEntry, sizeof szEntry - 1, "%s    %s\n", szTime, pszMessage);
  szEntry[sizeof szEntry - 1] = 0;
  return AppendEntry(pszLogPath, szEntry);
}

DWORD WriteLogError(const char *pszLogPath, const char *pszMessage, DWORD dwError) {
  if (!pszLogPath || !*pszLogPath) return ERROR_INVALID_PARAMETER;
  char szText[512];
  if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, dwError,
                      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), szText, sizeof szText, nullptr))
    return WriteLog(pszLogPath, "FormatMessage failed!!!");
  char szTime[64], szEntry[1024];
  TimeLine(szTime, sizeof szTime);
  _snprintf(szEntry, sizeof szEntry - 1, "%s    %s %s\n", szTime, pszMessage, szText);
  szEntry[sizeof szEntry - 1] = 0;
  return AppendEntry(pszLogPath, szEntry);
}

void WriteLogLine(const char *pszMessage) {
  char szPath[MAX_PATH];
  LogPath(szPath, sizeof szPath);
  WriteLog(szPath, pszMessage);
}

void WriteLogErrorLine(const char *pszMessage, DWORD dwError) {
  char szPath[MAX_PATH];
  LogPath(szPath, sizeof szPath);
  WriteLogError(szPath, pszMessage, dwError);
}
