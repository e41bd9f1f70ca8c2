// The simulated machine: its folder and its profile.
//
// A machine folder holds "profile.ini" (what the simulated Windows reports about itself, a
// plain INI text of sections and key=value lines) and one folder per drive ("drive_c", ...).
#include "machine.h"
#include "kernel32/errors.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <map>
#include <type_traits>
#include <mutex>
#include <string>
#include <vector>

#include "paths.h"
#include "advapi32/registry.h"

namespace w32 {

namespace {

// The presence of this file is what makes a folder a machine. EnsureMachine and W32CreateMachine
// test for it before they write anything, and WriteMachine puts it in place only after the folders
// and system files are made.
const char kProfileFile[] = "profile.ini";

// Rows of kProfiles are filled by position, so a new member here means a new value at the same
// place in every row. The order of the rows matters too: kProfiles[5] is used as the default, and
// W32GetNamedProfile gives rows out by index.
struct NamedProfile {
  const char *pszName, *pszProduct, *pszEdition;
  DWORD dwMajor, dwMinor, dwBuild, dwPlatform;
  const char *pszCSD;
  WORD wSpMajor, wSpMinor, wSuite;
  BYTE bProductType;
  WORD wArch;
  const char *pszWindowsDir, *pszSystemDir, *pszProfilesDir;
};

// VER_PLATFORM_WIN32_WINDOWS is 1, VER_PLATFORM_WIN32_NT 2; product type 1 workstation, 3 server;
// suite 0x0100 single-user terminal services, 0x0010 terminal services.
const NamedProfile kProfiles[] = {
    {"95", "Microsoft Windows 95", "", 4, 0, 950, 1, "", 0, 0, 0, 0, 0, "C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM", ""},
    {"98", "Microsoft Windows 98", "", 4, 10, 1998, 1, "", 0, 0, 0, 0, 0, "C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM", ""},
    {"Me", "Microsoft Windows Millennium Edition", "", 4, 90, 3000, 1, "", 0, 0, 0, 0, 0, "C:\\WINDOWS",
     "C:\\WINDOWS\\SYSTEM", ""},
    {"NT4", "Microsoft Windows NT", "Workstation", 4, 0, 1381, 2, "Service Pack 6", 6, 0, 0, 1, 0, "C:\\WINNT",
     "C:\\WINNT\\system32", "C:\\WINNT\\Profiles"},
    {"2000", "Microsoft Windows 2000", "Professional", 5, 0, 2195, 2, "Service Pack 4", 4, 0, 0, 1, 0, "C:\\WINNT",
     "C:\\WINNT\\system32", "C:\\Documents and Settings"},
    {"XP", "Microsoft Windows XP", "Professional", 5, 1, 2600, 2, "Service Pack 2", 2, 0, 0x0100, 1, 0,
     "C:\\WINDOWS", "C:\\WINDOWS\\system32", "C:\\Documents and Settings"},
    {"Server", "Microsoft Windows Server 2003", "Standard Edition", 5, 2, 3790, 2, "Service Pack 1", 1, 0, 0x0110,
     3, 0, "C:\\WINDOWS", "C:\\WINDOWS\\system32", "C:\\Documents and Settings"},
    {"XP64", "Microsoft Windows XP", "Professional x64 Edition", 5, 2, 3790, 2, "Service Pack 1", 1, 0, 0x0100, 1,
     9, "C:\\WINDOWS", "C:\\WINDOWS\\system32", "C:\\Documents and Settings"},
};

// Time zones: key name, bias, names, and the changes (month, week 1-5 where 5 is the last,
// day of week, hour) to standard and to daylight time; month 0 for no daylight time.
struct TimeZone {
  const char *pszKey;
  // Minutes to add to local time to get UTC, as Windows counts it: -60 is one hour east of
  // Greenwich, 300 is five hours west.
  LONG lBias;
  const char *pszStandard, *pszDaylight;
  // The order is month, week, day of week, hour, so 10, 5, 0, 3 is the last Sunday of October at
  // 3:00. SYSTEMTIME has the day of week before the day, and SetTimeZone swaps the two.
  WORD stdMonth, stdWeek, stdDay, stdHour;
  WORD dstMonth, dstWeek, dstDay, dstHour;
};

// The first row is the zone that Defaults gives to a new profile. W32TimeZoneName hands the keys
// out by index.
const TimeZone kTimeZones[] = {
    {"W. Europe Standard Time", -60, "W. Europe Standard Time", "W. Europe Daylight Time", 10, 5, 0, 3, 3, 5, 0, 2},
    {"Central Europe Standard Time", -60, "Central Europe Standard Time", "Central Europe Daylight Time", 10, 5, 0, 3,
     3, 5, 0, 2},
    {"GMT Standard Time", 0, "GMT Standard Time", "GMT Daylight Time", 10, 5, 0, 2, 3, 5, 0, 1},
    {"Greenwich Standard Time", 0, "Greenwich Standard Time", "Greenwich Daylight Time", 0, 0, 0, 0, 0, 0, 0, 0},
    {"Eastern Standard Time", 300, "Eastern Standard Time", "Eastern Daylight Time", 11, 1, 0, 2, 3, 2, 0, 2},
    {"Pacific Standard Time", 480, "Pacific Standard Time", "Pacific Daylight Time", 11, 1, 0, 2, 3, 2, 0, 2},
    {"Tokyo Standard Time", -540, "Tokyo Standard Time", "Tokyo Daylight Time", 0, 0, 0, 0, 0, 0, 0, 0},
};

// The OEM code page that goes with an ANSI code page.
UINT OemCodePageFor(UINT nAnsi, LANGID wLang) {
  switch (nAnsi) {
    case 1250: return 852;
    case 1251: return 866;
    // Only US English goes with 437. Any other language on 1252, such as German (0x0407), gets
    // 850.
    case 1252: return wLang == 0x0409 ? 437 : 850;
    case 1253: return 737;
    case 1254: return 857;
    case 1255: return 862;
    case 1256: return 720;
    case 1257: return 775;
    default: return nAnsi;  // 874, 932, 936, 949, 950 are their own
  }
}

void Copy(char *pDst, size_t nCap, const std::string &str) {
  // A text too long for the field is cut to nCap - 1 characters and still ends in NUL. The text
  // goes through "%s", so a percent sign in it is plain text.
  snprintf(pDst, nCap, "%s", str.c_str());
}

// Sets only what depends on the Windows version. Names, code pages, screen, time zone and
// temporary folder are left as they are, so Defaults clears the structure first and fills those in
// afterwards.
void ApplyNamed(const NamedProfile &n, W32Profile *p) {
  Copy(p->szProfile, sizeof p->szProfile, n.pszName);
  Copy(p->szProductName, sizeof p->szProductName, n.pszProduct);
  Copy(p->szEdition, sizeof p->szEdition, n.pszEdition);
  p->dwMajorVersion = n.dwMajor;
  p->dwMinorVersion = n.dwMinor;
  p->dwBuildNumber = n.dwBuild;
  p->dwPlatformId = n.dwPlatform;
  Copy(p->szCSDVersion, sizeof p->szCSDVersion, n.pszCSD);
  p->wServicePackMajor = n.wSpMajor;
  p->wServicePackMinor = n.wSpMinor;
  p->wSuiteMask = n.wSuite;
  p->wProductType = n.bProductType;
  p->wProcessorArchitecture = n.wArch;
  Copy(p->szWindowsDir, sizeof p->szWindowsDir, n.pszWindowsDir);
  Copy(p->szSystemDir, sizeof p->szSystemDir, n.pszSystemDir);
  Copy(p->szProgramFilesDir, sizeof p->szProgramFilesDir, "C:\\Program Files");
  Copy(p->szProfilesDir, sizeof p->szProfilesDir, n.pszProfilesDir);
}

void SetTimeZone(const TimeZone &tz, W32Profile *p) {
  Copy(p->szTimeZone, sizeof p->szTimeZone, tz.pszKey);
  p->lBias = tz.lBias;
  p->lStandardBias = 0;
  // This is added to lBias during daylight time: -60 and -60 give -120, two hours ahead of UTC. A
  // zone whose daylight month is 0 has no change, so it gets no offset.
  p->lDaylightBias = tz.dstMonth ? -60 : 0;
  Copy(p->szStandardName, sizeof p->szStandardName, tz.pszStandard);
  Copy(p->szDaylightName, sizeof p->szDaylightName, tz.pszDaylight);
  // With wYear 0 a SYSTEMTIME is a yearly rule, and its wDay holds the week of the month (5 for
  // the last) instead of a date. That is why the week stands in the place of the day here.
  p->stStandardDate = SYSTEMTIME{0, tz.stdMonth, tz.stdDay, tz.stdWeek, tz.stdHour, 0, 0, 0};
  p->stDaylightDate = SYSTEMTIME{0, tz.dstMonth, tz.dstDay, tz.dstWeek, tz.dstHour, 0, 0, 0};
}

// The temporary folder of a profile: per user where Windows has user profiles.
std::string TempDirFor(const W32Profile &p) {
  // Platform 1 has to be tested before the major version, because the Windows 9x rows have major
  // version 4 as well and would otherwise get the folder of NT 4.
  if (p.dwPlatformId == 1) return std::string(p.szWindowsDir) + "\\TEMP";
  if (p.dwMajorVersion < 5) return "C:\\TEMP";
  // For the XP defaults this gives "C:\Documents and Settings\User\Local Settings\Temp". The
  // profiles folder and the user name must therefore be set before the call.
  return std::string(p.szProfilesDir) + "\\" + p.szUserName + "\\Local Settings\\Temp";
}

void Defaults(const NamedProfile &n, W32Profile *p) {
  memset(p, 0, sizeof *p);
  ApplyNamed(n, p);
  Copy(p->szComputerName, sizeof p->szComputerName, "WORKSTATION");
  Copy(p->szUserName, sizeof p->szUserName, "User");
  p->nAnsiCodePage = 1252;
  p->wUserLanguage = p->wSystemLanguage = 0x0409;
  // Must follow the two assignments above, which it reads: 1252 with 0x0409 gives 437.
  p->nOemCodePage = OemCodePageFor(p->nAnsiCodePage, p->wSystemLanguage);
  p->nScreenWidth = 1024;
  p->nScreenHeight = 768;
  SetTimeZone(kTimeZones[0], p);
  // Comes last because TempDirFor reads the platform, version, folders and user name set above.
  Copy(p->szTempDir, sizeof p->szTempDir, TempDirFor(*p));
}

// Compares without regard to case, so "xp" finds "XP". A null or unknown name gives null, and the
// callers decide what that means.
const NamedProfile *FindNamed(const char *pszName) {
  for (const NamedProfile &n : kProfiles)
    if (pszName && strcasecmp(n.pszName, pszName) == 0) return &n;
  return nullptr;
}

std::string FormatChange(const SYSTEMTIME &st) {
  char sz[32];
  // Writes month/week/day of week/hour:minute, the form ParseChange reads back: 10, 5, 0, 3
  // becomes "10/5/0/3:00". A zone without daylight time gives "0/0/0/0:00".
  snprintf(sz, sizeof sz, "%u/%u/%u/%u:%02u", st.wMonth, st.wDay, st.wDayOfWeek, st.wHour, st.wMinute);
  return sz;
}

bool ParseChange(const std::string &str, SYSTEMTIME *pst) {
  unsigned m, w, d, h, mi;
  // All five numbers must be there, or *pst keeps its old value. ProfileFromValues relies on this
  // to keep the default date when the file has a malformed one.
  if (sscanf(str.c_str(), "%u/%u/%u/%u:%u", &m, &w, &d, &h, &mi) != 5) return false;
  *pst = SYSTEMTIME{0, WORD(m), WORD(d), WORD(w), WORD(h), WORD(mi), 0, 0};
  return true;
}

// The profile file's text.
std::string ProfileText(const W32Profile &p) {
  // The section and key names below must match the "section.key" names that ProfileFromValues
  // looks up, so a new field needs a line in both. The whole text has to fit this buffer, as
  // snprintf drops what goes beyond it.
  char sz[4096];
  snprintf(sz, sizeof sz,
           "; The profile of a simulated Windows machine.\n"
           "[Version]\nProfile=%s\nProductName=%s\nEdition=%s\nMajorVersion=%u\nMinorVersion=%u\n"
           "BuildNumber=%u\nPlatformId=%u\nCSDVersion=%s\nServicePackMajor=%u\nServicePackMinor=%u\n"
           "SuiteMask=0x%04X\nProductType=%u\nProcessorArchitecture=%u\n\n"
           "[Identity]\nComputerName=%s\nUserName=%s\n\n"
           "[International]\nAnsiCodePage=%u\nOemCodePage=%u\nUserLanguage=0x%04X\nSystemLanguage=0x%04X\n\n"
           "[Display]\nScreenWidth=%d\nScreenHeight=%d\n\n"
           "[TimeZone]\nName=%s\nBias=%d\nStandardName=%s\nStandardBias=%d\nStandardDate=%s\n"
           "DaylightName=%s\nDaylightBias=%d\nDaylightDate=%s\n\n"
           "[Folders]\nWindows=%s\nSystem=%s\nProgramFiles=%s\nProfiles=%s\nTemp=%s\n",
           p.szProfile, p.szProductName, p.szEdition, p.dwMajorVersion, p.dwMinorVersion, p.dwBuildNumber,
           p.dwPlatformId, p.szCSDVersion, p.wServicePackMajor, p.wServicePackMinor, p.wSuiteMask, p.wProductType,
           p.wProcessorArchitecture, p.szComputerName, p.szUserName, p.nAnsiCodePage, p.nOemCodePage,
           p.wUserLanguage, p.wSystemLanguage, p.nScreenWidth, p.nScreenHeight, p.szTimeZone, p.lBias,
           p.szStandardName, p.lStandardBias, FormatChange(p.stStandardDate).c_str(), p.szDaylightName,
           p.lDaylightBias, FormatChange(p.stDaylightDate).c_str(), p.szWindowsDir, p.szSystemDir,
           p.szProgramFilesDir, p.szProfilesDir, p.szTempDir);
  return sz;
}

// Reads "section.key" -> value from the profile file.
bool ReadProfileFile(const std::string &strPath, std::map<std::string, std::string> *pValues) {
  FILE *f = fopen(strPath.c_str(), "r");
  // False means only that the file could not be opened. Lines that are not understood are skipped
  // without an error.
  if (!f) return false;
  char szLine[1024];
  std::string strSection;
  while (fgets(szLine, sizeof szLine, f)) {
    std::string str(szLine);
    while (!str.empty() && (str.back() == '\n' || str.back() == '\r')) str.pop_back();
    if (str.empty() || str[0] == ';') continue;
    if (str[0] == '[' && str.back() == ']') {
      // "[Version]" becomes "Version", so a following "Profile=XP" is stored as "Version.Profile".
      // Nothing is trimmed: spaces around a key or value stay part of it.
      strSection = str.substr(1, str.size() - 2);
      continue;
    }
    // The first '=' divides the line, so a value may hold further ones. When a key comes twice in
    // a section, the later line wins.
    size_t nEq = str.find('=');
    if (nEq == std::string::npos) continue;
    (*pValues)[strSection + "." + str.substr(0, nEq)] = str.substr(nEq + 1);
  }
  fclose(f);
  return true;
}

// Starts from the full defaults of the named Windows version and lays the values of the file over
// them, so a key that is missing keeps its default and an empty map gives a complete XP profile.
// It has no failing case.
bool ProfileFromValues(const std::map<std::string, std::string> &v, W32Profile *p) {
  auto get = [&](const char *pszKey) -> const std::string * {
    auto it = v.find(pszKey);
    return it == v.end() ? nullptr : &it->second;
  };
  auto num = [&](const char *pszKey, auto *pOut) {
    // Base 0 lets strtol take both "1252" and "0x0409", the two forms ProfileText writes; a
    // leading zero means octal, so "010" is 8. A text that is no number gives 0 and replaces the
    // default. The cast narrows the result to the type of the field.
    if (const std::string *ps = get(pszKey))
      *pOut = static_cast<std::remove_reference_t<decltype(*pOut)>>(strtol(ps->c_str(), nullptr, 0));
  };
  auto text = [&](const char *pszKey, char *pDst, size_t nCap) {
    if (const std::string *ps = get(pszKey)) Copy(pDst, nCap, *ps);
  };
  const std::string *psName = get("Version.Profile");
  // Without the key the profile is XP. With an unknown name the XP row supplies the defaults as
  // well, but the line that reads Version.Profile below still keeps the name from the file.
  const NamedProfile *pNamed = FindNamed(psName ? psName->c_str() : "XP");
  Defaults(pNamed ? *pNamed : kProfiles[5], p);
  text("Version.Profile", p->szProfile, sizeof p->szProfile);
  text("Version.ProductName", p->szProductName, sizeof p->szProductName);
  text("Version.Edition", p->szEdition, sizeof p->szEdition);
  num("Version.MajorVersion", &p->dwMajorVersion);
  num("Version.MinorVersion", &p->dwMinorVersion);
  num("Version.BuildNumber", &p->dwBuildNumber);
  num("Version.PlatformId", &p->dwPlatformId);
  text("Version.CSDVersion", p->szCSDVersion, sizeof p->szCSDVersion);
  num("Version.ServicePackMajor", &p->wServicePackMajor);
  num("Version.ServicePackMinor", &p->wServicePackMinor);
  num("Version.SuiteMask", &p->wSuiteMask);
  num("Version.ProductType", &p->wProductType);
  num("Version.ProcessorArchitecture", &p->wProcessorArchitecture);
  text("Identity.ComputerName", p->szComputerName, sizeof p->szComputerName);
  text("Identity.UserName", p->szUserName, sizeof p->szUserName);
  num("International.AnsiCodePage", &p->nAnsiCodePage);
  num("International.OemCodePage", &p->nOemCodePage);
  num("International.UserLanguage", &p->wUserLanguage);
  num("International.SystemLanguage", &p->wSystemLanguage);
  num("Display.ScreenWidth", &p->nScreenWidth);
  num("Display.ScreenHeight", &p->nScreenHeight);
  // Takes the name only and does not look it up in kTimeZones: bias, names and dates come from
  // their own keys, or stay those of the default zone.
  text("TimeZone.Name", p->szTimeZone, sizeof p->szTimeZone);
  num("TimeZone.Bias", &p->lBias);
  text("TimeZone.StandardName", p->szStandardName, sizeof p->szStandardName);
  num("TimeZone.StandardBias", &p->lStandardBias);
  if (const std::string *ps = get("TimeZone.StandardDate")) ParseChange(*ps, &p->stStandardDate);
  text("TimeZone.DaylightName", p->szDaylightName, sizeof p->szDaylightName);
  num("TimeZone.DaylightBias", &p->lDaylightBias);
  if (const std::string *ps = get("TimeZone.DaylightDate")) ParseChange(*ps, &p->stDaylightDate);
  text("Folders.Windows", p->szWindowsDir, sizeof p->szWindowsDir);
  text("Folders.System", p->szSystemDir, sizeof p->szSystemDir);
  text("Folders.ProgramFiles", p->szProgramFilesDir, sizeof p->szProgramFilesDir);
  text("Folders.Profiles", p->szProfilesDir, sizeof p->szProfilesDir);
  // Like the OEM code page, the temporary folder is not worked out again from the other values of
  // the file. Without its key it stays what Defaults derived.
  text("Folders.Temp", p->szTempDir, sizeof p->szTempDir);
  return true;
}

// Copies a host file with its mode; false when it cannot be read or written whole.
bool CopyHostFile(const std::string &strFrom, const std::string &strTo) {
  int fdIn = open(strFrom.c_str(), O_RDONLY | O_CLOEXEC);
  if (fdIn < 0) return false;
  struct stat st;
  // The copy takes the permission bits of the source, less the umask, so a program stays
  // executable. When fstat fails nothing is opened and an existing target is left alone.
  int fdOut = fstat(fdIn, &st) == 0 ? open(strTo.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 0777) : -1;
  bool bOk = fdOut >= 0;
  char buf[65536];
  // The loop below ends when read returns 0 at the end of the file. A read error or a write that
  // takes fewer bytes than asked ends it with bOk false.
  ssize_t n;
  while (bOk && (n = read(fdIn, buf, sizeof buf)) != 0) bOk = n > 0 && write(fdOut, buf, size_t(n)) == n;
  close(fdIn);
  // Some file systems report a failed write only at close, so this result counts too.
  if (fdOut >= 0 && close(fdOut) != 0) bOk = false;
  // Removes a partial copy, so that a cut-off program is not left under the final name.
  if (!bOk && fdOut >= 0) unlink(strTo.c_str());
  return bOk;
}

void MakeHostFolders(const std::string &strPath) {
  // Makes each parent before its child: "/m/drive_c" calls mkdir for "/m" and then "/m/drive_c".
  // Starting at 1 passes over the leading slash. Results are ignored, since a folder that exists
  // already fails too; callers find out about a real failure when they open a file in it.
  for (size_t i = 1; i <= strPath.size(); ++i)
    if (i == strPath.size() || strPath[i] == '/') mkdir(strPath.substr(0, i).c_str(), 0777);
}

// Makes a Windows folder of the profile below the machine folder ("C:\WINDOWS\system32");
// returns its host path ("" for a folder that is not on a drive).
std::string MakeWindowsFolder(const std::string &strMachine, const char *pszWin) {
  // Also turns away the empty profiles folder of Windows 9x. An empty string is returned before
  // anything is made, and callers test for it.
  if (!pszWin[0] || pszWin[1] != ':') return std::string();
  // The drive letter is lowered, so "C:" and "c:" lead to the same "drive_c". The rest of the path
  // keeps its case.
  std::string str = strMachine + "/drive_" + char(tolower((unsigned char)pszWin[0]));
  for (const char *p = pszWin + 2; *p; ++p) str += (*p == '\\') ? '/' : *p;
  MakeHostFolders(str);
  return str;
}

// The system programs of the layer (rundll32) lie beside the layer's library; a new machine
// gets a copy of each in its Windows folder (Windows 9x) or system folder, as Windows has them.
// A program the build did not make is left out.
void CopySystemPrograms(const std::string &strMachine, const W32Profile &p) {
  static const char *const kPrograms[] = {"rundll32"};
  Dl_info info{};
  // The address of this very function makes dladdr name the library or program that contains it,
  // wherever it was loaded from.
  if (!dladdr(reinterpret_cast<void *>(&CopySystemPrograms), &info) || !info.dli_fname) return;
  std::string strLayer = info.dli_fname;
  // Keeps the folder with its slash. For a name without a slash, npos + 1 wraps to 0 and the whole
  // string goes, which leaves a path relative to the current folder.
  strLayer.erase(strLayer.find_last_of('/') + 1);
  std::string strTarget =
      MakeWindowsFolder(strMachine, p.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? p.szWindowsDir : p.szSystemDir);
  if (strTarget.empty()) return;
  for (const char *pszProgram : kPrograms) {
    std::string strName = std::string(pszProgram) + ".exe";
    // Windows 9x gets "RUNDLL32.EXE", the others "rundll32.exe".
    if (p.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS)
      for (char &c : strName) c = char(toupper((unsigned char)c));
    // The result is ignored on purpose of the rule above: a program that is not there fails at its
    // open and leaves no file.
    CopyHostFile(strLayer + pszProgram, strTarget + "/" + strName);
  }
}

// The files of the system folder that a fresh Windows NT has and that programs edit or add to:
// the drivers folder and the DOS configuration of 16-bit programs ("config.nt").
void MakeNtSystemFiles(const std::string &strMachine, const W32Profile &p) {
  if (p.dwPlatformId != 2 || !p.szSystemDir[0]) return;
  MakeWindowsFolder(strMachine, (std::string(p.szSystemDir) + "\\drivers").c_str());
  std::string strConfig = MakeWindowsFolder(strMachine, p.szSystemDir) + "/config.nt";
  // Binary mode with fputs writes the text byte for byte: the CR LF pairs are spelled out, and
  // %SystemRoot% is not taken for a format.
  if (FILE *f = fopen(strConfig.c_str(), "wb")) {
    fputs("REM Windows MS-DOS Startup File\r\n\r\ndos=high, umb\r\ndevice=%SystemRoot%\\system32\\himem.sys\r\n"
          "files=40\r\n", f);
    fclose(f);
  }
}

// Writes the profile and the drive of a new machine.  The profile file is written under a
// temporary name and renamed, so a reader never sees half of it.
bool WriteMachine(const std::string &strFolder, const W32Profile &p) {
  MakeHostFolders(strFolder);
  mkdir((strFolder + "/drive_c").c_str(), 0777);
  for (const char *psz : {p.szWindowsDir, p.szSystemDir, p.szProgramFilesDir, p.szTempDir})
    MakeWindowsFolder(strFolder, psz);
  // Empty for the Windows 9x profiles, which have no folder per user.
  if (p.szProfilesDir[0]) {
    MakeWindowsFolder(strFolder, p.szProfilesDir);
    MakeWindowsFolder(strFolder, (std::string(p.szProfilesDir) + "\\" + p.szUserName).c_str());
  }
  MakeNtSystemFiles(strFolder, p);
  CopySystemPrograms(strFolder, p);
  // The system's own libraries, as files of that Windows version.
  std::string strSystem = MakeWindowsFolder(strFolder, p.szSystemDir);
  if (!strSystem.empty()) WriteSystemLibraryFiles(strSystem, p);
  std::string strPath = strFolder + "/" + kProfileFile;
  // The process id keeps two processes that write the same machine from sharing a temporary file.
  // It lies in the same folder as the target because rename cannot cross file systems.
  std::string strTemp = strPath + "." + std::to_string(getpid()) + ".tmp";
  FILE *f = fopen(strTemp.c_str(), "w");
  if (!f) return false;
  std::string strText = ProfileText(p);
  bool bOk = fwrite(strText.data(), 1, strText.size(), f) == strText.size();
  // fclose stands first so that it runs even after a failed fwrite; it also flushes the buffer,
  // where a full disk may first show.
  bOk = (fclose(f) == 0) && bOk;
  if (bOk) bOk = rename(strTemp.c_str(), strPath.c_str()) == 0;
  if (!bOk) unlink(strTemp.c_str());
  if (bOk) CreateRegistry(strFolder, p);
  return bOk;
}

// Guards the cached profile and the cached options below, with their two loaded flags.
std::mutex g_profileLock;
bool g_bProfileLoaded = false;
W32Profile g_profile;
// The machine's options, as read from kOptionsFile.
const char kOptionsFile[] = "options.ini";
bool g_bOptionsLoaded = false;
std::map<std::string, bool> g_options;

}  // namespace

void MakeMachineFolder(const std::string &strMachine, const char *pszWindowsPath) {
  MakeWindowsFolder(strMachine, pszWindowsPath);
}

void EnsureMachine(const std::string &strFolder) {
  struct stat st;
  // An existing machine is left as it is, except that a missing C: drive folder is made again.
  if (stat((strFolder + "/" + kProfileFile).c_str(), &st) == 0) {
    mkdir((strFolder + "/drive_c").c_str(), 0777);
    return;
  }
  W32Profile p;
  Defaults(kProfiles[5], &p);
  WriteMachine(strFolder, p);
}

const W32Profile &CurrentProfile() {
  // Asked for before the lock is taken. The mutex is not recursive, so code running under it must
  // not come back to CurrentProfile, ForgetProfile or the option functions.
  std::string strRoot = MachineRoot();
  std::lock_guard<std::mutex> lock(g_profileLock);
  if (!g_bProfileLoaded) {
    std::map<std::string, std::string> values;
    // The result is not needed: without a readable file the map stays empty and the profile
    // becomes the XP defaults.
    ReadProfileFile(strRoot + "/" + kProfileFile, &values);
    ProfileFromValues(values, &g_profile);
    g_bProfileLoaded = true;
  }
  // The reference is to the one shared object. After ForgetProfile, the next call fills that same
  // object anew, so a caller that must keep old values has to copy them.
  return g_profile;
}

void ForgetProfile() {
  std::lock_guard<std::mutex> lock(g_profileLock);
  g_bProfileLoaded = false;
  g_bOptionsLoaded = false;
}

bool MachineOption(const char *pszName) {
  std::vector<std::pair<std::string, std::string>> lines;
  {
    std::lock_guard<std::mutex> lock(g_profileLock);
    if (g_bOptionsLoaded) return g_options.count(pszName) && g_options[pszName];
  }
  // The file is read without the lock. Two threads may both get here on first use; each then
  // replaces the whole map under the lock.
  lines = ReadMachineSettings(kOptionsFile);
  std::lock_guard<std::mutex> lock(g_profileLock);
  g_options.clear();
  // Only the exact value "1" is on; "yes" or "01" count as off, like an option that is not listed.
  for (const auto &line : lines) g_options[line.first] = line.second == "1";
  g_bOptionsLoaded = true;
  return g_options.count(pszName) && g_options[pszName];
}

DWORD SetMachineOption(const char *pszName, bool bOn) {
  std::map<std::string, std::string> options;
  // Reads all options first, because the file is written anew as a whole. Their values are kept as
  // text, but comments and section lines are not, and the options come out sorted by name.
  for (const auto &line : ReadMachineSettings(kOptionsFile)) options[line.first] = line.second;
  options[pszName] = bOn ? "1" : "0";
  std::string strText;
  for (const auto &option : options) strText += option.first + "=" + option.second + "\n";
  DWORD dwError = WriteMachineSettings(kOptionsFile, strText);
  std::lock_guard<std::mutex> lock(g_profileLock);
  // Only marks the cache as stale, so the next MachineOption reads what the file really holds,
  // whether or not the write succeeded.
  g_bOptionsLoaded = false;
  return dwError;
}

std::vector<std::pair<std::string, std::string>> ReadMachineSettings(const char *pszFile) {
  std::vector<std::pair<std::string, std::string>> settings;
  FILE *f = fopen((MachineRoot() + "/" + pszFile).c_str(), "r");
  if (!f) return settings;
  char szLine[1024];
  while (fgets(szLine, sizeof szLine, f)) {
    std::string str(szLine);
    while (!str.empty() && (str.back() == '\n' || str.back() == '\r')) str.pop_back();
    size_t nEq = str.find('=');
    // Sections are passed over here, unlike in ReadProfileFile, so equal keys of different
    // sections are not told apart. The pairs keep the order of the file, duplicates included.
    if (str.empty() || str[0] == ';' || str[0] == '[' || nEq == std::string::npos || nEq == 0) continue;
    settings.emplace_back(str.substr(0, nEq), str.substr(nEq + 1));
  }
  fclose(f);
  return settings;
}

DWORD WriteMachineSettings(const char *pszFile, const std::string &strText) {
  std::string strPath = MachineRoot() + "/" + pszFile;
  std::string strTemp = strPath + "." + std::to_string(getpid()) + ".tmp";
  FILE *f = fopen(strTemp.c_str(), "w");
  if (!f) return WinErrorFromHost(errno);
  bool bOk = fwrite(strText.data(), 1, strText.size(), f) == strText.size();
  // The order matters: the file is closed in any case, and it replaces the old one only when every
  // byte was written.
  bOk = fclose(f) == 0 && bOk && rename(strTemp.c_str(), strPath.c_str()) == 0;
  if (bOk) return ERROR_SUCCESS;
  // Taken before unlink, which may change errno.
  DWORD dwError = WinErrorFromHost(errno);
  unlink(strTemp.c_str());
  return dwError;
}

}  // namespace w32

using namespace w32;

W32API_FN BOOL W32GetNamedProfile(UINT nIndex, W32Profile *pProfile) {
  // FALSE past the last row lets a caller list the profiles by counting up from 0.
  if (nIndex >= sizeof kProfiles / sizeof kProfiles[0]) return FALSE;
  Defaults(kProfiles[nIndex], pProfile);
  return TRUE;
}

W32API_FN BOOL W32FindNamedProfile(const char *pszName, W32Profile *pProfile) {
  const NamedProfile *pNamed = FindNamed(pszName);
  if (!pNamed) return FALSE;
  Defaults(*pNamed, pProfile);
  return TRUE;
}

W32API_FN BOOL W32SetProfileTimeZone(W32Profile *pProfile, const char *pszTimeZone) {
  for (const TimeZone &tz : kTimeZones) {
    if (pszTimeZone && strcasecmp(tz.pszKey, pszTimeZone) == 0) {
      SetTimeZone(tz, pProfile);
      return TRUE;
    }
  }
  // An unknown or null name leaves the profile unchanged.
  return FALSE;
}

W32API_FN const char *W32TimeZoneName(UINT nIndex) {
  return nIndex < sizeof kTimeZones / sizeof kTimeZones[0] ? kTimeZones[nIndex].pszKey : nullptr;
}

W32API_FN UINT W32DefaultOemCodePage(UINT nAnsiCodePage, LANGID wSystemLanguage) {
  return OemCodePageFor(nAnsiCodePage, wSystemLanguage);
}

W32API_FN BOOL W32CreateMachine(const char *pszFolder, const W32Profile *pProfile) {
  if (!pszFolder || !*pszFolder || !pProfile) return WinFail(ERROR_INVALID_PARAMETER);
  std::string strFolder = pszFolder;
  struct stat st;
  if (stat((strFolder + "/" + kProfileFile).c_str(), &st) == 0) return WinFail(ERROR_ALREADY_EXISTS);
  if (stat(strFolder.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return WinFail(ERROR_DIRECTORY);
  // Works on a copy, so the temporary folder filled in below does not show in the caller's
  // profile.
  W32Profile p = *pProfile;
  if (!p.szTempDir[0]) Copy(p.szTempDir, sizeof p.szTempDir, TempDirFor(p));
  if (!WriteMachine(strFolder, p)) return WinFail(WinErrorFromHost(errno));
  return TRUE;
}

W32API_FN BOOL W32ReadMachineProfile(const char *pszFolder, W32Profile *pProfile) {
  std::map<std::string, std::string> values;
  if (!pszFolder || !ReadProfileFile(std::string(pszFolder) + "/" + kProfileFile, &values))
    return WinFail(ERROR_FILE_NOT_FOUND);
  return ProfileFromValues(values, pProfile);
}
