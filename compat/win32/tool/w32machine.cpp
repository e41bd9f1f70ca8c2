// w32machine: makes a simulated Windows machine from a profile and shows what it holds.
//
//   w32machine create <folder> [--profile NAME] [--codepage N] [--oemcp N] [--lang LANGID]
//                     [--syslang LANGID] [--computer NAME] [--user NAME] [--screen WxH]
//                     [--timezone NAME] [--host-drive on|off]
//   w32machine show <folder>
//   w32machine profiles
//   w32machine timezones
//   w32machine reg export <folder> [KEY] [--output FILE]
//   w32machine reg import <folder> FILE
//   w32machine pending <folder>
//   w32machine restart <folder>
//   w32machine services <folder>
//   w32machine files <folder> [PATH]
#include <w32layer.h>
#include <windows.h>
#include <winsvc.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Reads a command from the command line, carries it out on a machine folder through the w32 layer,
// and prints the result as text. main picks the handler, and its return value is the exit code: 0
// for success, 2 after Fail has written to standard error. Create and Show name the folder
// directly in their calls, whereas the registry, restart, service and file commands first go
// through UseMachine. That sets W32_MACHINE and reloads the layer, after which the ordinary
// Windows calls act on the chosen machine. This choice is shared by the whole process, so it has
// to come before such calls.
const char kUsage[] =
    "usage: w32machine create <folder> [--profile NAME] [--codepage N] [--oemcp N] [--lang LANGID]\n"
    "                         [--syslang LANGID] [--computer NAME] [--user NAME] [--screen WxH]\n"
    "                         [--timezone NAME] [--host-drive on|off]\n"
    "       w32machine show <folder>\n"
    "       w32machine profiles\n"
    "       w32machine timezones\n"
    "       w32machine reg export <folder> [KEY] [--output FILE]\n"
    "       w32machine reg import <folder> FILE\n"
    "       w32machine pending <folder>     renames and deletions waiting for the restart\n"
    "       w32machine restart <folder>     the simulated restart: carries them out\n"
    "       w32machine services <folder>    the services and drivers with their states\n"
    "       w32machine files <folder> [PATH]  the files below a folder (default C:\\), with sizes\n";

// Returns the exit code so that a handler can report and leave in one statement, "return
// Fail(...)".
int Fail(const std::string &strMessage) {
  fprintf(stderr, "w32machine: %s\n", strMessage.c_str());
  return 2;
}

// Takes decimal, "0x" hexadecimal and, with a leading 0, octal, because the base is 0. *pOut is
// written only when the whole text is a number no greater than nMax.
bool ParseNumber(const char *psz, unsigned long nMax, unsigned long *pOut) {
  if (!psz || !*psz) return false;
  char *pEnd;
  errno = 0;
  unsigned long n = strtoul(psz, &pEnd, 0);
  // *pEnd refuses trailing text such as "1252x", and errno catches overflow. The minus sign is
  // tested because strtoul accepts it and wraps the value round instead of failing.
  if (*pEnd || errno || *psz == '-' || n > nMax) return false;
  *pOut = n;
  return true;
}

// Takes only the pages listed here, so a well-formed number such as 65001 is still refused. The
// text of the --codepage error repeats this list and must change with it.
bool IsKnownCodePage(unsigned long n) {
  static const unsigned long kPages[] = {874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258};
  return std::find(std::begin(kPages), std::end(kPages), n) != std::end(kPages);
}

// The East Asian pages, 874 and 1258 stand in both lists, as Windows uses them as ANSI and as OEM
// pages.
bool IsKnownOemCodePage(unsigned long n) {
  static const unsigned long kPages[] = {437, 720, 737, 775, 850, 852, 855, 857, 862, 866, 874, 932, 936, 949, 950, 1258};
  return std::find(std::begin(kPages), std::end(kPages), n) != std::end(kPages);
}

// A language id: a primary language in the low 10 bits, a sub-language above.
bool ParseLangId(const char *psz, LANGID *pOut) {
  unsigned long n;
  // 0x0409 passes, as its low 10 bits are 9. 0x0400 is refused: it has a sub-language but no
  // primary language.
  if (!ParseNumber(psz, 0xFFFF, &n) || (n & 0x3FF) == 0) return false;
  *pOut = LANGID(n);
  return true;
}

// Fifteen characters is Windows' limit for a NetBIOS computer name. Create raises the name to
// upper case only after this check.
bool ValidComputerName(const std::string &str) {
  if (str.empty() || str.size() > 15) return false;
  for (char c : str)
    if (!isalnum((unsigned char)c) && c != '-' && c != '_') return false;
  return true;
}

// Refuses a name made up of blanks alone or ending in a dot, though blanks within a name are
// allowed. Bytes above 127 pass, so names in the machine's code page can be given.
bool ValidUserName(const std::string &str) {
  if (str.empty() || str.size() > 20 || str.back() == '.' || str.find_first_not_of(' ') == std::string::npos) return false;
  // The unsigned type matters: as a signed char, a byte above 127 would be negative and fail the
  // test against 32.
  for (unsigned char c : str)
    if (c < 32 || strchr("\"/\\[]:;|=,+*?<>", c)) return false;
  return true;
}

void PrintProfile(const W32Profile &p) {
  printf("Profile:        %s\n", p.szProfile);
  // The blank before the edition is printed only when there is one, so that no stray blank ends
  // the line.
  printf("Windows:        %s%s%s\n", p.szProductName, p.szEdition[0] ? " " : "", p.szEdition);
  printf("Version:        %u.%u.%u  platform %u  %s\n", p.dwMajorVersion, p.dwMinorVersion, p.dwBuildNumber,
         p.dwPlatformId, p.szCSDVersion[0] ? p.szCSDVersion : "(no service pack)");
  printf("Service pack:   %u.%u  suite 0x%04X  product type %u  processor %s\n", p.wServicePackMajor,
         p.wServicePackMinor, p.wSuiteMask, p.wProductType, p.wProcessorArchitecture == 9 ? "x64" : "x86");
  printf("Computer:       %s\n", p.szComputerName);
  printf("User:           %s\n", p.szUserName);
  printf("Code pages:     ANSI %u, OEM %u\n", p.nAnsiCodePage, p.nOemCodePage);
  printf("Languages:      user 0x%04X, system 0x%04X\n", p.wUserLanguage, p.wSystemLanguage);
  printf("Screen:         %dx%d\n", p.nScreenWidth, p.nScreenHeight);
  printf("Time zone:      %s (bias %d min)\n", p.szTimeZone, p.lBias);
  printf("Folders:        Windows %s, system %s\n", p.szWindowsDir, p.szSystemDir);
  printf("                programs %s, temp %s\n", p.szProgramFilesDir, p.szTempDir);
  if (p.szProfilesDir[0]) printf("                profiles %s\n", p.szProfilesDir);
}

// Prints the host's folder tree depth first, two blanks per level, with each folder's contents
// right below its name. Show starts it at depth 1, beneath the drive's heading.
void PrintTree(const fs::path &dir, int nDepth) {
  std::vector<fs::directory_entry> entries;
  std::error_code ec;
  // With the error code given, a folder that cannot be opened yields no entries and is shown as
  // empty instead of throwing.
  for (const auto &e : fs::directory_iterator(dir, ec)) entries.push_back(e);
  // Directory order depends on the host's file system. Sorting without regard to case gives a
  // steady listing, close to how Windows orders names.
  std::sort(entries.begin(), entries.end(), [](const fs::directory_entry &a, const fs::directory_entry &b) {
    return strcasecmp(a.path().filename().c_str(), b.path().filename().c_str()) < 0;
  });
  for (const auto &e : entries) {
    std::string strName = e.path().filename().string();
    if (strName == ".w32:meta") continue;  // the folder's attributes and short names
    // A link to a folder is not followed, so a link that points back up the tree cannot cause
    // endless recursion. It is printed as a file of 0 bytes.
    if (e.is_directory(ec) && !e.is_symlink(ec)) {
      printf("%*s%s\\\n", nDepth * 2, "", strName.c_str());
      PrintTree(e.path(), nDepth + 1);
    } else {
      printf("%*s%s  (%llu bytes)\n", nDepth * 2, "", strName.c_str(),
             static_cast<unsigned long long>(e.is_regular_file(ec) ? e.file_size(ec) : 0));
    }
  }
}

// Checks every option before anything is made on disk, so a bad argument leaves no half-made
// machine. Options may come in any order.
int Create(int argc, char **argv) {
  if (argc < 3) return Fail("create: a machine folder is needed\n" + std::string(kUsage));
  std::string strFolder = argv[2];
  // The profile first: the other options change its defaults.
  W32Profile p;
  const char *pszProfile = "XP";
  int nProfiles = 0;
  // Every option takes exactly one value, so option names stand at 3, 5, 7 and so on. A list that
  // breaks this pattern is refused by the second loop.
  for (int i = 3; i + 1 < argc; i += 2) {
    if (strcmp(argv[i], "--profile") == 0) {
      pszProfile = argv[i + 1];
      ++nProfiles;
    }
  }
  if (nProfiles > 1) return Fail("--profile given more than once");
  // Fills all of p with the profile's defaults. Were this done after the options, it would
  // overwrite them.
  if (!W32FindNamedProfile(pszProfile, &p))
    return Fail(std::string("unknown profile '") + pszProfile + "' (see: w32machine profiles)");
  bool bOemGiven = false, bHostDrive = false;
  for (int i = 3; i < argc; ++i) {
    std::string strOpt = argv[i];
    if (strOpt.compare(0, 2, "--") != 0) return Fail("unexpected argument '" + strOpt + "'\n" + kUsage);
    if (i + 1 >= argc) return Fail("option " + strOpt + " needs a value");
    const char *pszValue = argv[++i];
    unsigned long n;
    if (strOpt == "--profile") {
      // Already dealt with in the first loop; the value was stepped over by ++i.
      continue;
    } else if (strOpt == "--codepage") {
      if (!ParseNumber(pszValue, 65535, &n) || !IsKnownCodePage(n))
        return Fail(std::string("unsupported ANSI code page '") + pszValue + "' (874, 932, 936, 949, 950, 1250-1258)");
      p.nAnsiCodePage = UINT(n);
    } else if (strOpt == "--oemcp") {
      if (!ParseNumber(pszValue, 65535, &n) || !IsKnownOemCodePage(n))
        return Fail(std::string("unsupported OEM code page '") + pszValue + "'");
      p.nOemCodePage = UINT(n);
      // Remembered so that the default worked out after the loop does not replace the page the
      // user asked for.
      bOemGiven = true;
    } else if (strOpt == "--lang" || strOpt == "--syslang") {
      LANGID w;
      if (!ParseLangId(pszValue, &w)) return Fail(std::string("bad language id '") + pszValue + "' (for example 0x0409)");
      (strOpt == "--lang" ? p.wUserLanguage : p.wSystemLanguage) = w;
    } else if (strOpt == "--computer") {
      if (!ValidComputerName(pszValue)) return Fail(std::string("bad computer name '") + pszValue + "' (1-15 letters, digits, '-' or '_')");
      std::string str = pszValue;
      for (char &c : str) c = char(toupper((unsigned char)c));
      snprintf(p.szComputerName, sizeof p.szComputerName, "%s", str.c_str());
    } else if (strOpt == "--user") {
      if (!ValidUserName(pszValue)) return Fail(std::string("bad user name '") + pszValue + "' (1-20 characters, none of \"/\\[]:;|=,+*?<>)");
      snprintf(p.szUserName, sizeof p.szUserName, "%s", pszValue);
      p.szTempDir[0] = 0;  // the temporary folder follows the user
    } else if (strOpt == "--screen") {
      int w, h;
      char cEnd;
      // The %c catches anything after the height: "1024x768" converts two items, "1024x768p"
      // three, and only a count of two is accepted.
      if (sscanf(pszValue, "%dx%d%c", &w, &h, &cEnd) != 2 || w < 320 || h < 200 || w > 8192 || h > 8192)
        return Fail(std::string("bad screen size '") + pszValue + "' (WIDTHxHEIGHT, for example 1024x768)");
      p.nScreenWidth = w;
      p.nScreenHeight = h;
    } else if (strOpt == "--timezone") {
      // The setter works on the whole profile because a zone brings more than its name, such as
      // the bias that PrintProfile shows.
      if (!W32SetProfileTimeZone(&p, pszValue)) return Fail(std::string("unknown time zone '") + pszValue + "' (see: w32machine timezones)");
    } else if (strOpt == "--host-drive") {
      // Only the exact lower-case words count. Without the option bHostDrive stays false and
      // W32SetHostDrive is not called.
      if (strcmp(pszValue, "on") != 0 && strcmp(pszValue, "off") != 0)
        return Fail(std::string("bad --host-drive '") + pszValue + "' (on or off)");
      bHostDrive = strcmp(pszValue, "on") == 0;
    } else {
      return Fail("unknown option " + strOpt + "\n" + kUsage);
    }
  }
  // Unless given, the OEM code page follows the ANSI code page and the system language.
  if (!bOemGiven) p.nOemCodePage = W32DefaultOemCodePage(p.nAnsiCodePage, p.wSystemLanguage);
  if (!W32CreateMachine(strFolder.c_str(), &p)) {
    // Fetched before the messages are built, since later calls may change the last error.
    DWORD dwErr = GetLastError();
    if (dwErr == ERROR_ALREADY_EXISTS) return Fail("'" + strFolder + "' already holds a machine");
    if (dwErr == ERROR_DIRECTORY) return Fail("'" + strFolder + "' is a file, not a folder");
    return Fail("cannot create a machine in '" + strFolder + "' (error " + std::to_string(dwErr) + ")");
  }
  if (bHostDrive) {
    // W32SetHostDrive takes no folder, so the new machine must first be made the current one. This
    // comes after the creation: if it fails, the command returns 2 but the machine folder stays.
    setenv("W32_MACHINE", strFolder.c_str(), 1);
    W32ReloadMachine();
    if (!W32SetHostDrive(TRUE)) return Fail("cannot set the option HostDrive (error " + std::to_string(GetLastError()) + ")");
  }
  printf("Created a %s machine in %s\n", p.szProfile, strFolder.c_str());
  return 0;
}

int Show(int argc, char **argv) {
  if (argc != 3) return Fail("show: one machine folder is needed\n" + std::string(kUsage));
  W32Profile p;
  // Reads the folder's profile without making it the current machine, so neither W32_MACHINE nor
  // the layer's state changes.
  if (!W32ReadMachineProfile(argv[2], &p)) return Fail(std::string("'") + argv[2] + "' holds no machine (no profile.ini)");
  PrintProfile(p);
  std::vector<fs::path> drives;
  std::error_code ec;
  for (const auto &e : fs::directory_iterator(argv[2], ec)) {
    std::string strName = e.path().filename().string();
    // A drive is a folder named "drive_" and one more character, seven in all: "drive_c" is kept,
    // "drive_cd" is not. Character 6 then gives the letter for the heading "C:\".
    if (e.is_directory(ec) && strName.size() == 7 && strName.compare(0, 6, "drive_") == 0) drives.push_back(e.path());
  }
  std::sort(drives.begin(), drives.end());
  for (const fs::path &d : drives) {
    printf("\n%c:\\\n", toupper((unsigned char)d.filename().string()[6]));
    PrintTree(d, 1);
  }
  return 0;
}

// Makes a machine folder this process's machine, so that its registry is the current one.
bool UseMachine(const char *pszFolder) {
  W32Profile p;
  // Checked first, so that a folder without a machine leaves the environment and the current
  // machine as they were.
  if (!W32ReadMachineProfile(pszFolder, &p)) return false;
  setenv("W32_MACHINE", pszFolder, 1);
  // The variable is set before the reload, since the reload is what makes the layer take up the
  // new folder.
  W32ReloadMachine();
  return true;
}

// reg export: the registry or a key as a .reg text, to standard output in UTF-8 (for people)
// or with --output to a file exactly as Windows writes it (UTF-16).  reg import reads one.
int Reg(int argc, char **argv) {
  if (argc < 4) return Fail("reg: export or import and a machine folder are needed\n" + std::string(kUsage));
  std::string strSub = argv[2], strFolder = argv[3];
  if (strSub != "export" && strSub != "import") return Fail("unknown reg command '" + strSub + "'\n" + kUsage);
  // Must succeed before the export or import below, as both act on the current machine's registry
  // and are not given the folder.
  if (!UseMachine(argv[3])) return Fail("'" + strFolder + "' holds no machine (no profile.ini)");
  if (strSub == "export") {
    const char *pszKey = nullptr, *pszOutput = nullptr;
    for (int i = 4; i < argc; ++i) {
      if (strcmp(argv[i], "--output") == 0) {
        if (i + 1 >= argc) return Fail("--output needs a file name");
        pszOutput = argv[++i];
      } else if (!pszKey && argv[i][0] != '-') {
        pszKey = argv[i];
      } else {
        return Fail(std::string("unexpected argument '") + argv[i] + "'\n" + kUsage);
      }
    }
    // The output file decides the encoding: with one the flags are 0, for the UTF-16 form, and
    // without one the text goes out as UTF-8.
    if (!W32RegExport(nullptr, pszKey, pszOutput, pszOutput ? 0 : W32_REG_TEXT_UTF8)) {
      DWORD dwErr = GetLastError();
      std::string strKey = pszKey ? pszKey : "";
      if (dwErr == ERROR_INVALID_PARAMETER)
        return Fail("bad key name '" + strKey + "' (HKEY_LOCAL_MACHINE\\..., HKLM\\..., HKCU, HKCR, HKU, HKCC)");
      if (dwErr == ERROR_FILE_NOT_FOUND) return Fail("no key '" + strKey + "'");
      return Fail("cannot export the registry (error " + std::to_string(dwErr) + ")");
    }
    return 0;
  }
  if (argc != 5) return Fail("reg import: a machine folder and one .reg file are needed\n" + std::string(kUsage));
  // Tells two failures apart: a line number means that the text could not be read at that line,
  // while 0 leaves only the file itself to name.
  DWORD dwLine = 0;
  if (!W32RegImport(nullptr, argv[4], &dwLine)) {
    DWORD dwErr = GetLastError();
    if (dwLine) return Fail(std::string(argv[4]) + ": line " + std::to_string(dwLine) + ": cannot read it (error " +
                            std::to_string(dwErr) + ")");
    return Fail(std::string("cannot read '") + argv[4] + "' (error " + std::to_string(dwErr) + ")");
  }
  return 0;
}

// One waiting (or, at the restart, carried out) operation per line.
void PrintOperation(const W32PendingOperation *p, void *pContext) {
  bool bRestart = *static_cast<const bool *>(pContext);
  const char *pszFrom = p->bWinInit ? "WININIT.INI" : "PendingFileRenameOperations";
  // An operation without a target is a deletion.
  if (p->pszTarget)
    printf("rename  %s -> %s%s  [%s]", p->pszSource, p->pszTarget, p->bReplace ? " (replace)" : "", pszFrom);
  else
    printf("delete  %s  [%s]", p->pszSource, pszFrom);
  // The outcome is printed only at a restart, since a waiting operation has none yet. The text ":
  // done" has no place for the number, and printf ignores the extra argument.
  if (bRestart) printf(p->dwResult ? ": failed, error %u" : ": done", p->dwResult);
  printf("\n");
}

// pending: what waits for the restart; restart: the simulated restart.
int Pending(int argc, char **argv, bool bRestart) {
  if (argc != 3) return Fail(std::string(argv[1]) + ": one machine folder is needed\n" + kUsage);
  if (!UseMachine(argv[2])) return Fail(std::string("'") + argv[2] + "' holds no machine (no profile.ini)");
  BOOL bOk = bRestart ? W32SimulateRestart(PrintOperation, &bRestart) : W32EnumPendingOperations(PrintOperation, &bRestart);
  if (!bOk) return Fail(std::string("cannot read the pending operations (error ") + std::to_string(GetLastError()) + ")");
  return 0;
}

// The restart's steps around the renames and deletions.
void PrintShutdownRequest() {
  W32ShutdownRequest r;
  // With no request recorded, nothing is printed; that is not an error.
  if (!W32GetShutdownRequest(&r)) return;
  // The blank after "restart" pads it to the length of "shutdown", which keeps the columns in
  // line.
  printf("%s  %s requested by %s (process %u)", r.bReboot ? "restart " : "shutdown", r.szCaller, r.szUser,
         r.dwProcessId);
  if (r.dwTimeout) printf(", notice of %u s", r.dwTimeout);
  if (r.szMessage[0]) printf(": \"%s\"", r.szMessage);
  printf("\n");
}

// Callback for W32StartBootServices. It only reports, and a service that fails does not change the
// command's exit code.
void PrintServiceFailure(const char *pszService, DWORD dwError, void *) {
  printf("service %s: not started, error %u\n", pszService, dwError);
}

// The start error is tested first, as the exit code means something only for a program that was
// started. STILL_ACTIVE marks one that is still running, so it has no exit code to show.
void PrintStartupProgram(const char *pszList, const char *pszName, const char *pszCommand, DWORD dwError,
                         DWORD dwExitCode, void *) {
  printf("startup %s\\%s: %s", pszList, pszName, pszCommand);
  if (dwError) printf(": not started, error %u\n", dwError);
  else if (dwExitCode == STILL_ACTIVE) printf(": started\n");
  else printf(": exit code 0x%08X\n", dwExitCode);
}

// restart: the request is shown and cleared, the services end, the renames and deletions are
// carried out, the services that start with the system start and the logon's programs run.
int Restart(int argc, char **argv) {
  if (argc != 3) return Fail(std::string(argv[1]) + ": one machine folder is needed\n" + kUsage);
  if (!UseMachine(argv[2])) return Fail(std::string("'") + argv[2] + "' holds no machine (no profile.ini)");
  // Printed before the next call clears it, as the request could not be read afterwards.
  PrintShutdownRequest();
  W32ClearShutdownRequest();
  W32ShutdownServices();
  int nResult = Pending(argc, argv, true);
  // If the pending operations cannot be read, the restart stops here, and neither services nor
  // startup programs are started.
  if (nResult) return nResult;
  W32StartBootServices(PrintServiceFailure, nullptr);
  W32RunStartupPrograms(PrintStartupProgram, nullptr);
  return 0;
}

// The table's index is the Windows state number, from SERVICE_STOPPED as 1 to SERVICE_PAUSED as 7.
// Nothing has the number 0, so it gets "?" like numbers beyond the table.
const char *StateName(DWORD dwState) {
  static const char *const kNames[] = {"?", "stopped", "start pending", "stop pending", "running",
                                       "continue pending", "pause pending", "paused"};
  return dwState < 8 ? kNames[dwState] : "?";
}

// services: one line per service or driver: name, state, start type, account, display name.
int Services(int argc, char **argv) {
  if (argc != 3) return Fail("services: one machine folder is needed\n" + std::string(kUsage));
  if (!UseMachine(argv[2])) return Fail(std::string("'") + argv[2] + "' holds no machine (no profile.ini)");
  // Asks only for the rights to connect and list, as this command changes nothing.
  SC_HANDLE hManager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE);
  if (!hManager) return Fail("no service manager on this machine (error " + std::to_string(GetLastError()) + ")");
  std::vector<BYTE> buffer(256 * 1024);
  DWORD cbNeeded = 0, nCount = 0, nResume = 0;
  EnumServicesStatusA(hManager, SERVICE_WIN32 | SERVICE_DRIVER, SERVICE_STATE_ALL, (ENUM_SERVICE_STATUSA *)buffer.data(),
                      DWORD(buffer.size()), &cbNeeded, &nCount, &nResume);
  // The entries stand at the front of the buffer and their name pointers lead to text further on
  // in it, so the buffer must outlive the loop and must not be resized.
  const auto *pEntries = (const ENUM_SERVICE_STATUSA *)buffer.data();
  // Indexed by Windows' start type, from SERVICE_BOOT_START as 0 to SERVICE_DISABLED as 4.
  static const char *const kStarts[] = {"boot", "system", "auto", "demand", "disabled"};
  for (DWORD i = 0; i < nCount; ++i) {
    const ENUM_SERVICE_STATUSA &e = pEntries[i];
    std::string strStart = "?", strAccount;
    bool bMarked = false;
    // A service whose configuration cannot be opened is still listed, with "?" as its start type
    // and an empty account.
    if (SC_HANDLE h = OpenServiceA(hManager, e.lpServiceName, SERVICE_QUERY_CONFIG)) {
      // The structure's strings lie in the same buffer, so the account is copied into strAccount
      // before config goes out of scope.
      std::vector<BYTE> config(8192);
      DWORD cb = 0;
      if (QueryServiceConfigA(h, (QUERY_SERVICE_CONFIGA *)config.data(), DWORD(config.size()), &cb)) {
        const auto *c = (const QUERY_SERVICE_CONFIGA *)config.data();
        if (c->dwStartType < 5) strStart = kStarts[c->dwStartType];
        strAccount = c->lpServiceStartName ? c->lpServiceStartName : "";
      }
      CloseServiceHandle(h);
    }
    // Windows keeps the mark in the entry's "DeleteFlag".
    HKEY hKey;
    std::string strKey = std::string("SYSTEM\\CurrentControlSet\\Services\\") + e.lpServiceName;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, strKey.c_str(), 0, KEY_READ, &hKey) == ERROR_SUCCESS) {
      DWORD dwFlag = 0, cb = sizeof dwFlag;
      // A missing value counts as not marked, and so does a value of 0.
      bMarked = RegQueryValueExA(hKey, "DeleteFlag", nullptr, nullptr, (BYTE *)&dwFlag, &cb) == ERROR_SUCCESS && dwFlag;
      RegCloseKey(hKey);
    }
    bool bDriver = (e.ServiceStatus.dwServiceType & SERVICE_DRIVER) != 0;
    // Drivers show "-" for the account, because for a driver this field does not hold a logon
    // account.
    printf("%-20s %-8s %-14s %-9s %-24s %s%s\n", e.lpServiceName, bDriver ? "driver" : "service",
           StateName(e.ServiceStatus.dwCurrentState), strStart.c_str(), bDriver ? "-" : strAccount.c_str(),
           e.lpDisplayName, bMarked ? "  (marked for deletion)" : "");
  }
  CloseServiceHandle(hManager);
  return 0;
}

// The files below a folder of the machine, as Windows lists them, in name order (one level of a
// folder before the next).
void ListFiles(const std::string &strFolder, std::vector<std::string> *pLines) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((strFolder + "\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  std::vector<WIN32_FIND_DATAA> entries;
  do {
    // Following "." or ".." would list the same folders again without end.
    if (strcmp(fd.cFileName, ".") != 0 && strcmp(fd.cFileName, "..") != 0) entries.push_back(fd);
  } while (FindNextFileA(h, &fd));
  // Closed before the recursion, so that only one search is open at a time however deep the
  // folders go.
  FindClose(h);
  std::sort(entries.begin(), entries.end(),
            [](const WIN32_FIND_DATAA &a, const WIN32_FIND_DATAA &b) { return strcasecmp(a.cFileName, b.cFileName) < 0; });
  for (const WIN32_FIND_DATAA &e : entries) {
    std::string strPath = strFolder + "\\" + e.cFileName;
    if (e.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // Twelve blanks take the place of the "%12u" size, which keeps the paths of files and
      // folders in one column.
      pLines->push_back(std::string(12, ' ') + "  " + strPath + "\\");
      // The folder's contents follow directly below its own line, before the next name of this
      // level.
      ListFiles(strPath, pLines);
    } else {
      char sz[32];
      snprintf(sz, sizeof sz, "%12u", (unsigned)e.nFileSizeLow);
      pLines->push_back(std::string(sz) + "  " + strPath);
    }
  }
}

// files: one line per file and folder below the folder: size (files), path.
int Files(int argc, char **argv) {
  if (argc != 3 && argc != 4) return Fail("files: a machine folder and a folder of it are needed\n" + std::string(kUsage));
  if (!UseMachine(argv[2])) return Fail(std::string("'") + argv[2] + "' holds no machine (no profile.ini)");
  std::string strFolder = argc == 4 ? argv[3] : "C:";
  while (!strFolder.empty() && strFolder.back() == '\\') strFolder.pop_back();
  // The backslash taken off above is put back for this test, because "C:" alone means the current
  // folder of the drive and "C:\" its root.
  DWORD dwAttributes = GetFileAttributesA((strFolder + "\\").c_str());
  if (dwAttributes == INVALID_FILE_ATTRIBUTES || !(dwAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return Fail("'" + strFolder + "' is no folder of the machine");
  std::vector<std::string> lines;
  ListFiles(strFolder, &lines);
  for (const std::string &str : lines) printf("%s\n", str.c_str());
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return Fail(std::string("a command is needed\n") + kUsage);
  std::string strCmd = argv[1];
  if (strCmd == "create") return Create(argc, argv);
  if (strCmd == "show") return Show(argc, argv);
  if (strCmd == "reg") return Reg(argc, argv);
  if (strCmd == "restart") return Restart(argc, argv);
  if (strCmd == "services") return Services(argc, argv);
  if (strCmd == "files") return Files(argc, argv);
  // argc is tested first, so argv[2] is touched only when it is there. A bad folder prints nothing
  // here, and Pending then reports it.
  if (strCmd == "pending" && argc == 3 && UseMachine(argv[2])) PrintShutdownRequest();
  if (strCmd == "pending" || strCmd == "restart") return Pending(argc, argv, strCmd == "restart");
  if (strCmd == "profiles" && argc == 2) {
    W32Profile p;
    // Counts up until the layer knows no profile with that number, so new profiles appear here
    // without a change.
    for (UINT i = 0; W32GetNamedProfile(i, &p); ++i) {
      printf("%-7s %s%s%s, %u.%u.%u%s%s\n", p.szProfile, p.szProductName, p.szEdition[0] ? " " : "", p.szEdition,
             p.dwMajorVersion, p.dwMinorVersion, p.dwBuildNumber, p.szCSDVersion[0] ? ", " : "", p.szCSDVersion);
    }
    return 0;
  }
  if (strCmd == "timezones" && argc == 2) {
    // The loop ends at the null pointer that follows the last zone name.
    for (UINT i = 0; const char *psz = W32TimeZoneName(i); ++i) printf("%s\n", psz);
    return 0;
  }
  if (strCmd == "--help" || strCmd == "-h" || strCmd == "help") {
    // Help that was asked for goes to standard output with exit code 0; the same text after a
    // mistake goes through Fail to standard error with 2.
    fputs(kUsage, stdout);
    return 0;
  }
  return Fail("unknown command '" + strCmd + "'\n" + kUsage);
}
