// The setup program's in-memory log and its two file formats.
#ifndef TOVAKSETUP_SETUPLOG_H
#define TOVAKSETUP_SETUPLOG_H

#include <windows.h>
#include <string>
#include <vector>

// How important an entry is; lower is more important.
enum LogLevel {
  LOG_MIN = 0,  // "min": failures, start and stop lines, the run's result, every error shown
  LOG_NRM = 1,  // "nrm": selections, chosen server, proxy settings, transfer totals
  LOG_VRB = 2,  // "vrb": steps, successes and minor failures
  LOG_DBG = 3   // "dbg": entries into operations and retries
};

// What an entry is about.
enum LogCategory {
  LOGCAT_GENERAL = 0,   // "general" / "gen"
  LOGCAT_FILE = 1,      // "file" / "fil"
  LOGCAT_REGISTRY = 2,  // "registry" / "reg"
  LOGCAT_INI = 3,       // "ini" / "ini"
  LOGCAT_SYSTEM = 4,    // "system" / "sys"
  LOGCAT_PACKAGE = 5,   // "package" / "pkg"
  LOGCAT_INTERNET = 6   // "internet" / "int"
};
#define LOGCAT_COUNT 7

// Line format of SetupLog::WriteFile.
enum LogFormat {
  LOGFMT_SHORT = 0,  // "hh:mm:ss lvl/cat  text"
  LOGFMT_TABS = 1    // "dd.mm.yyyy<TAB>hh:mm:ss.000<TAB>seconds<TAB>category<TAB>text"
};

// One record of the log.
struct LogEntry {
  LONG m_nTime;       // seconds since 1970-01-01 00:00 UTC when the entry was added
  LONG m_nCategory;   // LogCategory
  LONG m_nLevel;      // LogLevel
  std::string m_strText;
};

// Names of levels and categories; any other value is "???".
const char *GetLogLevelName(int nLevel);
const char *GetLogCategoryName(int nCategory);
const char *GetLogCategoryShortName(int nCategory);
// The local time of the machine's time zone (with the daylight rule of that date) at an entry's
// time; all zero when it cannot be converted.
void UnixTimeToLocal(LONG nTime, SYSTEMTIME *pLocal);

// Result of WriteFile when the file cannot be opened.
#define SETUPLOG_OPEN_FAILED 2

// The log keeps every entry in memory until the files are written at the end of the run.  It is
// used from the main thread only.  Every member takes the level first and the category second.
//
// The program's log is a global that other globals log into while they are built and destroyed,
// in whatever order the linker arranges them.  So the class is made to need no construction and
// no destruction at all: the constexpr constructor gives constant initialisation (the object is
// ready before any constructor of any global runs) and the destructor is trivial (the object is
// never torn down; its entries go with the process).  Entries live behind a pointer that the
// first Add allocates.  An object with a shorter life (a test's) gives its storage back with
// Release.
class SetupLog {
public:
  constexpr SetupLog() : m_pEntries(nullptr) {}

  // Appends an entry with the current time and a copy of the text (kept whole).
  void Add(int nLevel, int nCategory, const char *pszText);
  // Joins the two texts as "%s%s", cut to 32767 bytes, and adds that.
  void AddPair(int nLevel, int nCategory, const char *pszText1, const char *pszText2);
  // printf-style formatting with the Windows C runtime's rules ('l' is 32 bits), cut to 32767 bytes.
  // (No format attribute: the host compiler would check the host's conversions.)
  void Printf(int nLevel, int nCategory, const char *pszFormat, ...);
  void VPrintf(int nLevel, int nCategory, const char *pszFormat, va_list args);

  // Empties the log, releasing its storage, and adds "Started: dd.mm.yyyy, hh:mm:ss" (local time).
  void Start();
  // Adds "Stopped: dd.mm.yyyy, hh:mm:ss" without emptying anything.
  void Stop();

  // Appends every entry up to nMaxLevel in the given format, then two empty lines.  Returns 0,
  // or SETUPLOG_OPEN_FAILED (2) when the file cannot be opened (nothing is written then).
  DWORD WriteFile(const char *pszPath, int nMaxLevel, int nFormat) const;

  // The entries in the order they were added (for the log viewer).
  size_t GetCount() const { return m_pEntries ? m_pEntries->size() : 0; }
  const LogEntry &GetEntry(size_t i) const { return (*m_pEntries)[i]; }

  // Drops every entry and frees the storage, without adding anything.
  void Release();

private:
  void Append(int nLevel, int nCategory, std::string &&strText);

  std::vector<LogEntry> *m_pEntries;
};

// The program's one log, defined with the program's other global objects.
extern SetupLog g_SetupLog;

#endif
