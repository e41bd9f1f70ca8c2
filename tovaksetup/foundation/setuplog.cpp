// The setup log: entries in memory, written to the log files at the end of the run.
#include "setuplog.h"

#include <stdio.h>
#include <string.h>
#include "stream.h"

namespace {

// Printf and AddPair format into this many bytes; the text is cut to one byte less.
const int kLineBuffer = 32768;
// Line prefixes are made in this many bytes.
const int kPrefixBuffer = 100;
// WriteFile hands the file this much at a time.
const size_t kWriteChunk = 65536;

const char *const kLevelNames[] = {"min", "nrm", "vrb", "dbg"};
const char *const kCategoryNames[] = {"general", "file", "registry", "ini", "system", "package", "internet"};
const char *const kCategoryShortNames[] = {"gen", "fil", "reg", "ini", "sys", "pkg", "int"};
const char kUnknownName[] = "???";

// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
const ULONGLONG kUnixEpochAsFileTime = 116444736000000000ull;

LONG CurrentUnixTime() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  ULONGLONG t = ((ULONGLONG)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
  return (LONG)(((LONGLONG)t - (LONGLONG)kUnixEpochAsFileTime) / 10000000);
}

// The local time of the machine's time zone (with the daylight rule of that date) at a moment.
void UnixTimeToLocal(LONG nTime, SYSTEMTIME *pLocal) {
  ULONGLONG t = (ULONGLONG)((LONGLONG)nTime * 10000000 + (LONGLONG)kUnixEpochAsFileTime);
  FILETIME ft;
  ft.dwLowDateTime = (DWORD)t;
  ft.dwHighDateTime = (DWORD)(t >> 32);
  SYSTEMTIME utc;
  if (!FileTimeToSystemTime(&ft, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, pLocal)) {
    memset(pLocal, 0, sizeof(*pLocal));
  }
}

bool WriteAll(FileStream &fs, const char *p, size_t n) {
  while (n > 0) {
    LONG nDone = 0;
    DWORD dwPart = n > kWriteChunk ? (DWORD)kWriteChunk : (DWORD)n;
    if (!fs.Write(p, dwPart, &nDone) || nDone <= 0) return false;
    p += nDone;
    n -= (size_t)nDone;
  }
  return true;
}

}  // namespace

const char *GetLogLevelName(int nLevel) {
  return nLevel >= 0 && nLevel < 4 ? kLevelNames[nLevel] : kUnknownName;
}

const char *GetLogCategoryName(int nCategory) {
  return nCategory >= 0 && nCategory < LOGCAT_COUNT ? kCategoryNames[nCategory] : kUnknownName;
}

const char *GetLogCategoryShortName(int nCategory) {
  return nCategory >= 0 && nCategory < LOGCAT_COUNT ? kCategoryShortNames[nCategory] : kUnknownName;
}

void SetupLog::Append(int nLevel, int nCategory, std::string &&strText) {
  if (m_pEntries == nullptr) m_pEntries = new std::vector<LogEntry>();
  LogEntry entry;
  entry.m_nTime = CurrentUnixTime();
  entry.m_nCategory = nCategory;
  entry.m_nLevel = nLevel;
  entry.m_strText = std::move(strText);
  m_pEntries->push_back(std::move(entry));
}

void SetupLog::Add(int nLevel, int nCategory, const char *pszText) {
  Append(nLevel, nCategory, std::string(pszText ? pszText : ""));
}

void SetupLog::AddPair(int nLevel, int nCategory, const char *pszText1, const char *pszText2) {
  std::string strText(pszText1 ? pszText1 : "");
  strText += pszText2 ? pszText2 : "";
  if (strText.size() > (size_t)(kLineBuffer - 1)) strText.resize(kLineBuffer - 1);
  Append(nLevel, nCategory, std::move(strText));
}

void SetupLog::VPrintf(int nLevel, int nCategory, const char *pszFormat, va_list args) {
  std::string strText(kLineBuffer, '\0');
  // _vsnprintf leaves a cut text unterminated: it gets one byte less and the last one is ours.
  _vsnprintf(&strText[0], kLineBuffer - 1, pszFormat ? pszFormat : "", args);
  // The entry keeps a copy of the text's own size: the 32 KB work buffer of every line would
  // stay allocated for the whole run otherwise.
  Append(nLevel, nCategory, std::string(strText.c_str()));
}

void SetupLog::Printf(int nLevel, int nCategory, const char *pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  VPrintf(nLevel, nCategory, pszFormat, args);
  va_end(args);
}

void SetupLog::Release() {
  delete m_pEntries;
  m_pEntries = nullptr;
}

namespace {
void AddClockLine(SetupLog &log, const char *pszFormat) {
  // One reading of the clock gives both the entry's time and the local time in its text.
  LONG nNow = CurrentUnixTime();
  SYSTEMTIME st;
  UnixTimeToLocal(nNow, &st);
  log.Printf(LOG_MIN, LOGCAT_GENERAL, pszFormat, st.wDay, st.wMonth, st.wYear, st.wHour, st.wMinute,
             st.wSecond);
}
}  // namespace

void SetupLog::Start() {
  Release();
  AddClockLine(*this, "Started: %02d.%02d.%04d, %02d:%02d:%02d");
}

void SetupLog::Stop() { AddClockLine(*this, "Stopped: %02d.%02d.%04d, %02d:%02d:%02d"); }

DWORD SetupLog::WriteFile(const char *pszPath, int nMaxLevel, int nFormat) const {
  FileStream fs;
  if (!fs.OpenReadWrite(pszPath)) return SETUPLOG_OPEN_FAILED;
  // The log files are only ever appended to.
  fs.Seek(0, 2);

  std::string strBlock;
  bool bOk = true;
  char szPrefix[kPrefixBuffer];
  for (size_t i = 0; bOk && i < GetCount(); ++i) {
    const LogEntry &entry = (*m_pEntries)[i];
    if (entry.m_nLevel > nMaxLevel) continue;
    SYSTEMTIME st;
    UnixTimeToLocal(entry.m_nTime, &st);
    int nLen;
    if (nFormat == LOGFMT_SHORT) {
      nLen = _snprintf(szPrefix, sizeof(szPrefix) - 1, "%02d:%02d:%02d %s/%s  ", st.wHour, st.wMinute,
                       st.wSecond, GetLogLevelName(entry.m_nLevel), GetLogCategoryShortName(entry.m_nCategory));
    } else if (nFormat == LOGFMT_TABS) {
      nLen = _snprintf(szPrefix, sizeof(szPrefix) - 1, "%02d.%02d.%4d\t%02d:%02d:%02d.000\t%d\t%s\t", st.wDay,
                       st.wMonth, st.wYear, st.wHour, st.wMinute, st.wSecond, (int)entry.m_nTime,
                       GetLogCategoryName(entry.m_nCategory));
    } else {
      continue;
    }
    szPrefix[sizeof(szPrefix) - 1] = '\0';
    if (nLen < 0) nLen = (int)strlen(szPrefix);
    strBlock.append(szPrefix, (size_t)nLen);
    strBlock += entry.m_strText;
    strBlock += "\r\n";
    if (strBlock.size() >= kWriteChunk) {
      bOk = WriteAll(fs, strBlock.data(), strBlock.size());
      strBlock.clear();
    }
  }
  // Each run's block ends with two empty lines.  A write that fails part way is not reported:
  // the file keeps what was written.
  strBlock += "\r\n\r\n";
  if (bOk) WriteAll(fs, strBlock.data(), strBlock.size());
  fs.Close();
  return 0;
}
