// The simulated machine's clock and time zone: the system and local time, the tick count, the
// performance counter, Sleep, FILETIME and SYSTEMTIME conversions, and the C runtime's time(),
// localtime() and mktime() for system code (redirected at link time).
//
// The clock is the host's real time unless W32_CLOCK or a test hook switches it:
//   W32_CLOCK=fixed:<unix seconds>    the clock stands still there; Sleep returns at once
//   W32_CLOCK=virtual:<unix seconds>  the clock starts there; Sleep advances it without waiting
// A fixed or virtual clock lives in the machine folder ("clock", a small shared mapping), so
// the processes of one machine read one clock: every process with the same W32_CLOCK joins the
// clock the first one made, and a clock that W32SetClock made is the clock of every process of
// the machine that has no W32_CLOCK of its own.  The tick count of such a clock starts at
// 60 000 ms.
#include <windows.h>
#include <w32layer.h>

#include "clock.h"
#include "process.h"
#include "errors.h"
#include "machine/machine.h"
#include "machine/paths.h"

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <mutex>
#include <string>

namespace w32 {

namespace {

constexpr int64_t kPerMs = 10000;
constexpr int64_t kPerDay = 864000000000LL;
constexpr int64_t kInitialUptime = 60000 * kPerMs;

enum ClockOrigin : uint32_t { kFromEnvironment = 1, kFromHook = 2 };

struct SharedClock {
  char szMagic[8];
  uint32_t nMode;    // W32_CLOCK_FIXED or W32_CLOCK_VIRTUAL
  uint32_t nOrigin;  // ClockOrigin
  int64_t llNow;     // FILETIME count
  int64_t llUptime;  // 100 ns since the start
  char szSpec[64];   // the W32_CLOCK text it was made from
};

const char kMagic[8] = "W32CLK1";

struct ProcessClock {
  std::string strMachine;
  bool bLoaded = false;
  SharedClock *pShared = nullptr;  // null for the real clock
};

std::mutex g_clockLock;
ProcessClock g_clock;

int64_t HostTime(clockid_t id) {
  struct timespec ts;
  clock_gettime(id, &ts);
  return int64_t(ts.tv_sec) * kFileTimePerSecond + ts.tv_nsec / 100;
}

bool ParseSpec(const std::string &strSpec, uint32_t *pnMode, int64_t *pllSeconds) {
  size_t nColon = strSpec.find(':');
  if (nColon == std::string::npos) return false;
  std::string strMode = strSpec.substr(0, nColon);
  if (strMode == "fixed") *pnMode = W32_CLOCK_FIXED;
  else if (strMode == "virtual") *pnMode = W32_CLOCK_VIRTUAL;
  else return false;
  const char *p = strSpec.c_str() + nColon + 1;
  char *pEnd;
  errno = 0;
  long long ll = strtoll(p, &pEnd, 10);
  if (!*p || *pEnd || errno) return false;
  *pllSeconds = ll;
  return true;
}

void Unmap() {
  if (g_clock.pShared) munmap(g_clock.pShared, sizeof(SharedClock));
  g_clock.pShared = nullptr;
}

// Maps the machine's clock file; with bCreate a clock of that mode and start is written unless
// the file already holds one of the same setting and origin (then it is joined).
SharedClock *MapClock(const std::string &strPath, bool bCreate, uint32_t nOrigin, uint32_t nMode, int64_t llSeconds,
                      const std::string &strSpec, bool bReplace) {
  int fd = open(strPath.c_str(), bCreate ? (O_RDWR | O_CREAT | O_CLOEXEC) : (O_RDWR | O_CLOEXEC), 0666);
  if (fd < 0) return nullptr;
  flock(fd, LOCK_EX);
  struct stat st;
  if (fstat(fd, &st) != 0 || (st.st_size < off_t(sizeof(SharedClock)) && !bCreate) ||
      (st.st_size < off_t(sizeof(SharedClock)) && ftruncate(fd, sizeof(SharedClock)) != 0)) {
    close(fd);
    return nullptr;
  }
  void *p = mmap(nullptr, sizeof(SharedClock), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  SharedClock *pClock = p == MAP_FAILED ? nullptr : static_cast<SharedClock *>(p);
  if (pClock) {
    bool bValid = memcmp(pClock->szMagic, kMagic, sizeof kMagic) == 0;
    bool bSame = bValid && pClock->nOrigin == nOrigin && strncmp(pClock->szSpec, strSpec.c_str(), sizeof pClock->szSpec) == 0;
    if (bCreate && (bReplace || !bSame)) {
      SharedClock init{};
      memcpy(init.szMagic, kMagic, sizeof kMagic);
      init.nMode = nMode;
      init.nOrigin = nOrigin;
      init.llNow = kUnixEpochFileTime + llSeconds * kFileTimePerSecond;
      init.llUptime = kInitialUptime;
      snprintf(init.szSpec, sizeof init.szSpec, "%s", strSpec.c_str());
      *pClock = init;
    } else if (!bCreate && (!bValid || pClock->nOrigin != nOrigin)) {
      munmap(p, sizeof(SharedClock));
      pClock = nullptr;
    }
  }
  flock(fd, LOCK_UN);
  close(fd);
  return pClock;
}

// The clock of this process, chosen again when the machine changes.  Call with the lock held.
SharedClock *Current() {
  std::string strMachine = MachineRoot();
  if (g_clock.bLoaded && g_clock.strMachine == strMachine) return g_clock.pShared;
  Unmap();
  g_clock.strMachine = strMachine;
  g_clock.bLoaded = true;
  std::string strPath = strMachine + "/clock";
  const char *pszEnv = getenv("W32_CLOCK");
  std::string strSpec = pszEnv ? pszEnv : "";
  uint32_t nMode;
  int64_t llSeconds;
  if (!strSpec.empty() && strSpec != "real" && ParseSpec(strSpec, &nMode, &llSeconds))
    g_clock.pShared = MapClock(strPath, true, kFromEnvironment, nMode, llSeconds, strSpec, false);
  else if (strSpec.empty())
    g_clock.pShared = MapClock(strPath, false, kFromHook, 0, 0, "", false);
  return g_clock.pShared;
}

int64_t Load(const int64_t *p) { return __atomic_load_n(p, __ATOMIC_SEQ_CST); }
void Advance(SharedClock *p, int64_t ll) {
  __atomic_add_fetch(&p->llNow, ll, __ATOMIC_SEQ_CST);
  __atomic_add_fetch(&p->llUptime, ll, __ATOMIC_SEQ_CST);
}

// ---- Calendar ----

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 of a date (the day may lie outside the month).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  int64_t era = FloorDiv(y, 400);
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int *py, int *pm, int *pd) {
  z += 719468;
  int64_t era = FloorDiv(z, 146097);
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  *pd = int(doy - (153 * mp + 2) / 5 + 1);
  *pm = int(mp < 10 ? mp + 3 : mp - 9);
  *py = int(yoe + era * 400 + (*pm <= 2));
}

// ---- Time zones ----

struct Zone {
  LONG lBias, lStandardBias, lDaylightBias;
  SYSTEMTIME stStandard, stDaylight;
  bool HasDaylight() const { return stStandard.wMonth != 0 && stDaylight.wMonth != 0; }
};

Zone MachineZone() {
  const W32Profile &p = CurrentProfile();
  return Zone{p.lBias, p.lStandardBias, p.lDaylightBias, p.stStandardDate, p.stDaylightDate};
}

Zone ZoneOf(const TIME_ZONE_INFORMATION *ptzi) {
  if (!ptzi) return MachineZone();
  return Zone{ptzi->Bias, ptzi->StandardBias, ptzi->DaylightBias, ptzi->StandardDate, ptzi->DaylightDate};
}

// The local time of a change in a year: "the n-th (5: last) day-of-week of the month" at the
// hour, or a fixed day when the rule has a year.
int64_t ChangeTime(int nYear, const SYSTEMTIME &rule) {
  int nDay = rule.wDay;
  if (rule.wYear == 0) {
    int nFirst = DayOfWeek(nYear, rule.wMonth, 1);
    nDay = 1 + (rule.wDayOfWeek - nFirst + 7) % 7 + (rule.wDay - 1) * 7;
    while (nDay > DaysInMonth(nYear, rule.wMonth)) nDay -= 7;
  }
  return FieldsToFileTime(nYear, rule.wMonth, nDay, rule.wHour, rule.wMinute, rule.wSecond, rule.wMilliseconds);
}

int64_t Minutes(LONG l) { return int64_t(l) * 60 * kFileTimePerSecond; }

bool IsDaylightAt(const Zone &z, int64_t llUtc) {
  if (!z.HasDaylight()) return false;
  SYSTEMTIME st;
  FileTimeToFields(llUtc - Minutes(z.lBias + z.lStandardBias), &st);
  // Daylight time starts at a local standard time and ends at a local daylight time.
  int64_t llStart = ChangeTime(st.wYear, z.stDaylight) + Minutes(z.lBias + z.lStandardBias);
  int64_t llEnd = ChangeTime(st.wYear, z.stStandard) + Minutes(z.lBias + z.lDaylightBias);
  if (llStart < llEnd) return llUtc >= llStart && llUtc < llEnd;
  return llUtc >= llStart || llUtc < llEnd;  // southern hemisphere
}

int64_t ZoneToLocal(const Zone &z, int64_t llUtc, bool *pbDaylight) {
  bool bDaylight = IsDaylightAt(z, llUtc);
  if (pbDaylight) *pbDaylight = bDaylight;
  return llUtc - Minutes(z.lBias + (bDaylight ? z.lDaylightBias : z.lStandardBias));
}

int64_t ZoneToUtc(const Zone &z, int64_t llLocal, int nIsDst, bool *pbDaylight) {
  int64_t llStd = llLocal + Minutes(z.lBias + z.lStandardBias);
  int64_t llDst = llLocal + Minutes(z.lBias + z.lDaylightBias);
  bool bStdValid = !IsDaylightAt(z, llStd), bDstValid = IsDaylightAt(z, llDst);
  bool bDaylight;
  if (!z.HasDaylight()) bDaylight = false;
  else if (nIsDst > 0) bDaylight = true;
  else if (nIsDst == 0) bDaylight = false;
  else bDaylight = !bStdValid && bDstValid;  // a time in the gap counts as standard time
  if (pbDaylight) *pbDaylight = bDaylight;
  return bDaylight ? llDst : llStd;
}

void PutWide(WCHAR *pDst, size_t nCap, const char *psz) {
  size_t i = 0;
  for (; psz[i] && i + 1 < nCap; ++i) pDst[i] = WCHAR(BYTE(psz[i]));
  for (; i < nCap; ++i) pDst[i] = 0;
}

bool ValidSystemTime(const SYSTEMTIME &st) {
  return st.wYear >= 1601 && st.wYear <= 30827 && st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 &&
         st.wDay <= DaysInMonth(st.wYear, st.wMonth) && st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60 &&
         st.wMilliseconds < 1000;
}

int64_t FromFileTime(const FILETIME &ft) { return int64_t(uint64_t(ft.dwHighDateTime) << 32 | ft.dwLowDateTime); }

void ToFileTime(int64_t ll, FILETIME *pft) {
  pft->dwLowDateTime = DWORD(uint64_t(ll));
  pft->dwHighDateTime = DWORD(uint64_t(ll) >> 32);
}

int64_t SystemTimeCount(const SYSTEMTIME &st) {
  return FieldsToFileTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
}

}  // namespace

int DaysInMonth(int nYear, int nMonth) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool bLeap = (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0;
  return nMonth == 2 && bLeap ? 29 : kDays[nMonth - 1];
}

int DayOfWeek(int nYear, int nMonth, int nDay) {
  return int(((DaysFromCivil(nYear, nMonth, nDay) % 7) + 11) % 7);  // 1970-01-01 was a Thursday
}

void FileTimeToFields(int64_t ll, SYSTEMTIME *pst) {
  int64_t llDays = FloorDiv(ll - kUnixEpochFileTime, kPerDay);
  int64_t llRest = ll - kUnixEpochFileTime - llDays * kPerDay;
  int y, m, d;
  CivilFromDays(llDays, &y, &m, &d);
  pst->wYear = WORD(y);
  pst->wMonth = WORD(m);
  pst->wDay = WORD(d);
  pst->wDayOfWeek = WORD(((llDays % 7) + 11) % 7);
  pst->wHour = WORD(llRest / (3600 * kFileTimePerSecond));
  pst->wMinute = WORD(llRest / (60 * kFileTimePerSecond) % 60);
  pst->wSecond = WORD(llRest / kFileTimePerSecond % 60);
  pst->wMilliseconds = WORD(llRest / kPerMs % 1000);
}

int64_t FieldsToFileTime(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond, int nMs) {
  int64_t llDays = DaysFromCivil(nYear, nMonth, nDay);
  return kUnixEpochFileTime + llDays * kPerDay +
         ((int64_t(nHour) * 60 + nMinute) * 60 + nSecond) * kFileTimePerSecond + int64_t(nMs) * kPerMs;
}

int64_t ClockNow() {
  std::lock_guard<std::mutex> lock(g_clockLock);
  SharedClock *p = Current();
  return p ? Load(&p->llNow) : HostTime(CLOCK_REALTIME) + kUnixEpochFileTime;
}

int64_t ClockUptime() {
  std::lock_guard<std::mutex> lock(g_clockLock);
  SharedClock *p = Current();
  return p ? Load(&p->llUptime) : HostTime(CLOCK_BOOTTIME);
}

bool ClockIsReal() {
  std::lock_guard<std::mutex> lock(g_clockLock);
  return Current() == nullptr;
}

void ClockSleep(DWORD dwMilliseconds) {
  SharedClock *p;
  {
    std::lock_guard<std::mutex> lock(g_clockLock);
    p = Current();
    if (p && p->nMode == W32_CLOCK_VIRTUAL && dwMilliseconds != INFINITE) Advance(p, int64_t(dwMilliseconds) * kPerMs);
  }
  if (p && dwMilliseconds != INFINITE) {
    sched_yield();  // the other threads get their turn, as after a real pause
    return;
  }
  StopSafely pausing;  // a thread stopped meanwhile ends in its pause
  if (dwMilliseconds == INFINITE) {
    for (;;) pause();
  }
  struct timespec ts = {time_t(dwMilliseconds / 1000), long(dwMilliseconds % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

int64_t UtcToLocal(int64_t llUtc, bool *pbDaylight) { return ZoneToLocal(MachineZone(), llUtc, pbDaylight); }

int64_t LocalToUtc(int64_t llLocal, int nIsDst, bool *pbDaylight) {
  return ZoneToUtc(MachineZone(), llLocal, nIsDst, pbDaylight);
}

}  // namespace w32

using namespace w32;

// ---- Test hooks ----

W32API_FN void W32SetClock(UINT nMode, LONGLONG llUnixSeconds) {
  std::lock_guard<std::mutex> lock(g_clockLock);
  std::string strMachine = MachineRoot();
  std::string strPath = strMachine + "/clock";
  Unmap();
  g_clock.strMachine = strMachine;
  g_clock.bLoaded = true;
  if (nMode != W32_CLOCK_FIXED && nMode != W32_CLOCK_VIRTUAL) {
    unlink(strPath.c_str());
    return;
  }
  std::string strSpec = std::string(nMode == W32_CLOCK_FIXED ? "fixed:" : "virtual:") + std::to_string(llUnixSeconds);
  g_clock.pShared = MapClock(strPath, true, kFromHook, nMode, llUnixSeconds, strSpec, true);
}

W32API_FN void W32AdvanceClock(ULONGLONG ullMilliseconds) {
  std::lock_guard<std::mutex> lock(g_clockLock);
  if (SharedClock *p = Current()) Advance(p, int64_t(ullMilliseconds) * kPerMs);
}

// ---- kernel32 ----

W32API_FN void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime) {
  ToFileTime(ClockNow(), lpSystemTimeAsFileTime);
}

W32API_FN void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime) { FileTimeToFields(ClockNow(), lpSystemTime); }

W32API_FN void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime) {
  FileTimeToFields(UtcToLocal(ClockNow()), lpSystemTime);
}

W32API_FN DWORD WINAPI GetTickCount(void) { return DWORD(uint64_t(ClockUptime() / kPerMs)); }

W32API_FN BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER *lpFrequency) {
  if (!lpFrequency) return WinFail(ERROR_NOACCESS);
  lpFrequency->QuadPart = kFileTimePerSecond;
  return TRUE;
}

W32API_FN BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER *lpPerformanceCount) {
  if (!lpPerformanceCount) return WinFail(ERROR_NOACCESS);
  lpPerformanceCount->QuadPart = ClockUptime();
  return TRUE;
}

W32API_FN void WINAPI Sleep(DWORD dwMilliseconds) { ClockSleep(dwMilliseconds); }

W32API_FN DWORD WINAPI SleepEx(DWORD dwMilliseconds, BOOL bAlertable) {
  ClockSleep(dwMilliseconds);
  return 0;
}

W32API_FN BOOL WINAPI FileTimeToSystemTime(const FILETIME *lpFileTime, LPSYSTEMTIME lpSystemTime) {
  if (!lpFileTime || !lpSystemTime) return WinFail(ERROR_NOACCESS);
  int64_t ll = FromFileTime(*lpFileTime);
  if (ll < 0) return WinFail(ERROR_INVALID_PARAMETER);
  FileTimeToFields(ll, lpSystemTime);
  return TRUE;
}

W32API_FN BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME *lpSystemTime, LPFILETIME lpFileTime) {
  if (!lpSystemTime || !lpFileTime) return WinFail(ERROR_NOACCESS);
  if (!ValidSystemTime(*lpSystemTime)) return WinFail(ERROR_INVALID_PARAMETER);
  ToFileTime(SystemTimeCount(*lpSystemTime), lpFileTime);
  return TRUE;
}

// Windows converts with the bias in force now, not the one of the time converted.
W32API_FN BOOL WINAPI FileTimeToLocalFileTime(const FILETIME *lpFileTime, LPFILETIME lpLocalFileTime) {
  if (!lpFileTime || !lpLocalFileTime) return WinFail(ERROR_NOACCESS);
  int64_t llNow = ClockNow();
  ToFileTime(FromFileTime(*lpFileTime) + (UtcToLocal(llNow) - llNow), lpLocalFileTime);
  return TRUE;
}

W32API_FN BOOL WINAPI LocalFileTimeToFileTime(const FILETIME *lpLocalFileTime, LPFILETIME lpFileTime) {
  if (!lpLocalFileTime || !lpFileTime) return WinFail(ERROR_NOACCESS);
  int64_t llNow = ClockNow();
  ToFileTime(FromFileTime(*lpLocalFileTime) - (UtcToLocal(llNow) - llNow), lpFileTime);
  return TRUE;
}

W32API_FN DWORD WINAPI GetTimeZoneInformation(LPTIME_ZONE_INFORMATION lpTimeZoneInformation) {
  if (!lpTimeZoneInformation) {
    SetLastError(ERROR_NOACCESS);
    return TIME_ZONE_ID_INVALID;
  }
  const W32Profile &p = CurrentProfile();
  TIME_ZONE_INFORMATION &tzi = *lpTimeZoneInformation;
  tzi.Bias = p.lBias;
  tzi.StandardBias = p.lStandardBias;
  tzi.DaylightBias = p.lDaylightBias;
  tzi.StandardDate = p.stStandardDate;
  tzi.DaylightDate = p.stDaylightDate;
  PutWide(tzi.StandardName, 32, p.szStandardName);
  PutWide(tzi.DaylightName, 32, p.szDaylightName);
  Zone z = MachineZone();
  if (!z.HasDaylight()) return TIME_ZONE_ID_UNKNOWN;
  return IsDaylightAt(z, ClockNow()) ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

W32API_FN BOOL WINAPI SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION *lpTimeZoneInformation,
                                                      const SYSTEMTIME *lpUniversalTime, LPSYSTEMTIME lpLocalTime) {
  if (!lpUniversalTime || !lpLocalTime) return WinFail(ERROR_NOACCESS);
  if (!ValidSystemTime(*lpUniversalTime)) return WinFail(ERROR_INVALID_PARAMETER);
  FileTimeToFields(ZoneToLocal(ZoneOf(lpTimeZoneInformation), SystemTimeCount(*lpUniversalTime), nullptr),
                   lpLocalTime);
  return TRUE;
}

W32API_FN BOOL WINAPI TzSpecificLocalTimeToSystemTime(const TIME_ZONE_INFORMATION *lpTimeZoneInformation,
                                                      const SYSTEMTIME *lpLocalTime, LPSYSTEMTIME lpUniversalTime) {
  if (!lpLocalTime || !lpUniversalTime) return WinFail(ERROR_NOACCESS);
  if (!ValidSystemTime(*lpLocalTime)) return WinFail(ERROR_INVALID_PARAMETER);
  FileTimeToFields(ZoneToUtc(ZoneOf(lpTimeZoneInformation), SystemTimeCount(*lpLocalTime), -1, nullptr),
                   lpUniversalTime);
  return TRUE;
}

// ---- The C runtime's time functions for system code (see W32_WRAPPED_CRT) ----

namespace {

// The Windows C runtime's range for times: 1970 to the end of 3000.
constexpr int64_t kMaxCrtTime = 32535215999LL;

struct LocalTm {
  struct tm tm;
  char szZone[64];
};
thread_local LocalTm t_localTm;

void FillTm(int64_t llLocal, bool bDaylight, struct tm *ptm) {
  SYSTEMTIME st;
  FileTimeToFields(llLocal, &st);
  memset(ptm, 0, sizeof *ptm);
  ptm->tm_year = st.wYear - 1900;
  ptm->tm_mon = st.wMonth - 1;
  ptm->tm_mday = st.wDay;
  ptm->tm_hour = st.wHour;
  ptm->tm_min = st.wMinute;
  ptm->tm_sec = st.wSecond;
  ptm->tm_wday = st.wDayOfWeek;
  ptm->tm_yday = int(DaysFromCivil(st.wYear, st.wMonth, st.wDay) - DaysFromCivil(st.wYear, 1, 1));
  ptm->tm_isdst = bDaylight ? 1 : 0;
}

}  // namespace

W32API_FN time_t __wrap_time(time_t *pt) {
  time_t t = time_t(FloorDiv(ClockNow() - kUnixEpochFileTime, kFileTimePerSecond));
  if (pt) *pt = t;
  return t;
}

W32API_FN struct tm *__wrap_localtime(const time_t *pt) {
  if (!pt || *pt < 0 || int64_t(*pt) > kMaxCrtTime) {
    errno = EINVAL;
    return nullptr;
  }
  bool bDaylight;
  int64_t llLocal = UtcToLocal(kUnixEpochFileTime + int64_t(*pt) * kFileTimePerSecond, &bDaylight);
  LocalTm &l = t_localTm;
  FillTm(llLocal, bDaylight, &l.tm);
  const W32Profile &p = CurrentProfile();
  snprintf(l.szZone, sizeof l.szZone, "%s", bDaylight ? p.szDaylightName : p.szStandardName);
  l.tm.tm_gmtoff = long(-(p.lBias + (bDaylight ? p.lDaylightBias : p.lStandardBias)) * 60);
  l.tm.tm_zone = l.szZone;
  return &l.tm;
}

W32API_FN time_t __wrap_mktime(struct tm *ptm) {
  if (!ptm) {
    errno = EINVAL;
    return time_t(-1);
  }
  // Fields out of range carry into the next larger ones.
  int64_t llMonth = int64_t(ptm->tm_year) * 12 + ptm->tm_mon;
  int64_t llYear = FloorDiv(llMonth, 12) + 1900;
  int nMonth = int(llMonth - FloorDiv(llMonth, 12) * 12) + 1;
  int64_t llLocal = kUnixEpochFileTime + DaysFromCivil(llYear, nMonth, 1) * kPerDay +
                    ((int64_t(ptm->tm_mday) - 1) * 86400 + int64_t(ptm->tm_hour) * 3600 + int64_t(ptm->tm_min) * 60 +
                     ptm->tm_sec) * kFileTimePerSecond;
  bool bDaylight;
  int64_t llUtc = LocalToUtc(llLocal, ptm->tm_isdst, &bDaylight);
  int64_t llSeconds = FloorDiv(llUtc - kUnixEpochFileTime, kFileTimePerSecond);
  if (llSeconds < 0 || llSeconds > kMaxCrtTime) {
    errno = EINVAL;
    return time_t(-1);
  }
  FillTm(UtcToLocal(llUtc, &bDaylight), bDaylight, ptm);
  return time_t(llSeconds);
}
