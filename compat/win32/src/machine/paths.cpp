// Windows paths over the machine folder.
//
// C: is "<machine>/drive_c", any other letter X is "<machine>/drive_x", and Z: is the host's root
// where the machine option HostDrive allows it.  Both separators separate.  Each name is looked
// up as given first and then without regard to case, then as a short (8.3) name; names that do
// not exist yet keep the case the caller gave, so creation preserves it.
//
// The machine is a wall.  Relative Windows paths ("sub\x", "\x", "C:x") resolve against the
// process's Windows current folder, never against the host's current directory; a path that
// ends on a drive of the machine is given as its one canonical host path (folders and links
// resolved), and one that would leave the drives through a link, or reach the machine folder
// itself through Z:, is refused.  Only processes outside the system (tests and tools, which the
// layer did not start) keep host paths: a path without a drive letter or a backslash is theirs.
#include "paths.h"
#include "filemeta.h"
#include "listing.h"
#include "machine.h"
#include "advapi32/token.h"
#include <w32layer.h>

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace w32 {

const char kCurrentFolderVariable[] = "W32_CURDIR";

namespace {

std::mutex g_machineLock;
std::string g_strMachine;      // cached real path of the machine folder
bool g_bMachineReady = false;  // the folder was made a machine by this process

// What the process was started with: a program of the machine gets its current folder from the
// process that started it.
struct StartFolder {
  bool bGiven = false;
  std::string strFolder;
  bool bProgram = false;  // the program entry of the system's programs ran (W32BeginProgram)
};

StartFolder &TheStartFolder() {
  static StartFolder *p = new StartFolder;
  return *p;
}

__attribute__((constructor)) void TakeStartFolder() {
  const char *psz = getenv(kCurrentFolderVariable);
  if (!psz) return;
  TheStartFolder().bGiven = true;
  TheStartFolder().strFolder = psz;
  unsetenv(kCurrentFolderVariable);
}

// Folders this process has mapped, by drive root and names as the caller spelled them, for
// walks that met no link.  A folder's host path is checked with one status call before it is
// used again: folders have no second names, so a folder that still lies at the path with the
// same identity (device, inode and, where the file system keeps it, the time it was made) is
// where a new walk would lead.  A folder moved, removed or replaced is walked again.
struct MappedFolder {
  std::string host;
  dev_t dev = 0;
  ino_t ino = 0;
  bool bBirth = false;
  struct statx_timestamp birth {};
};

std::mutex g_folderLock;
std::unordered_map<std::string, MappedFolder> g_folders;
const size_t kMaxMappedFolders = 512;

// The folder's identity; false when it is no folder.
bool FolderIdentity(const std::string &strHost, MappedFolder *pOut) {
  struct statx stx;
  if (statx(AT_FDCWD, strHost.c_str(), 0, STATX_TYPE | STATX_INO | STATX_BTIME, &stx) != 0) return false;
  if (!S_ISDIR(stx.stx_mode)) return false;
  pOut->dev = makedev(stx.stx_dev_major, stx.stx_dev_minor);
  pOut->ino = stx.stx_ino;
  pOut->bBirth = (stx.stx_mask & STATX_BTIME) != 0;
  pOut->birth = stx.stx_btime;
  return true;
}

std::string FolderKey(const std::string &strRoot, const std::vector<std::string> &names, size_t nCount) {
  std::string strKey = strRoot;
  for (size_t i = 0; i < nCount; ++i) strKey += '\\' + names[i];
  return strKey;
}

// The host path of a folder mapped before, when it still holds.
bool MappedFolderOf(const std::string &strKey, std::string *pHost) {
  MappedFolder known;
  {
    std::lock_guard<std::mutex> lock(g_folderLock);
    auto it = g_folders.find(strKey);
    if (it == g_folders.end()) return false;
    known = it->second;
  }
  MappedFolder now;
  bool bSame = FolderIdentity(known.host, &now) && now.dev == known.dev && now.ino == known.ino &&
               (!now.bBirth || !known.bBirth ||
                (now.birth.tv_sec == known.birth.tv_sec && now.birth.tv_nsec == known.birth.tv_nsec));
  if (!bSame) {
    std::lock_guard<std::mutex> lock(g_folderLock);
    g_folders.erase(strKey);
    return false;
  }
  *pHost = known.host;
  return true;
}

void RememberFolder(const std::string &strKey, const std::string &strHost) {
  MappedFolder folder;
  if (!FolderIdentity(strHost, &folder)) return;
  folder.host = strHost;
  std::lock_guard<std::mutex> lock(g_folderLock);
  if (g_folders.size() >= kMaxMappedFolders) g_folders.clear();
  g_folders[strKey] = folder;
}

void ForgetMappedFolders() {
  std::lock_guard<std::mutex> lock(g_folderLock);
  g_folders.clear();
}

std::mutex g_currentLock;
std::string g_strCurrent;  // "" until the current folder is first needed or set

std::string DefaultMachineFolder() {
  const char *pszCache = getenv("XDG_CACHE_HOME");
  std::string strBase;
  if (pszCache && *pszCache) {
    strBase = pszCache;
  } else if (const char *pszHome = getenv("HOME"); pszHome && *pszHome) {
    strBase = std::string(pszHome) + "/.cache";
  } else {
    const char *pszTmp = getenv("TMPDIR");
    strBase = std::string(pszTmp && *pszTmp ? pszTmp : "/tmp") + "/w32machine-" + std::to_string(getuid());
    return strBase;
  }
  return strBase + "/w32machine/default";
}

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool HasDriveLetter(const char *psz) {
  return ((psz[0] >= 'A' && psz[0] <= 'Z') || (psz[0] >= 'a' && psz[0] <= 'z')) && psz[1] == ':';
}

// Characters Windows refuses in a name.
bool IsInvalidNameChar(unsigned char c) {
  return c < 32 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' || c == '*';
}

// Splits the text after the drive into names.  Normally "." and ".." are resolved and the
// trailing dots and spaces that Windows ignores are dropped; a "\\?\" path (bLiteral) is taken
// as it stands, so there "." and ".." are names no file system accepts.
DWORD SplitNames(const char *psz, bool bLiteral, std::vector<std::string> *pNames) {
  auto isSep = [bLiteral](char c) { return c == '\\' || (!bLiteral && c == '/'); };
  while (*psz) {
    while (isSep(*psz)) ++psz;
    if (!*psz) break;
    const char *pEnd = psz;
    while (*pEnd && !isSep(*pEnd)) ++pEnd;
    std::string strName(psz, pEnd);
    psz = pEnd;
    if (bLiteral) {
      if (strName == "." || strName == "..") return ERROR_INVALID_NAME;
    } else if (strName == ".") {
      continue;
    } else if (strName == "..") {
      if (!pNames->empty()) pNames->pop_back();
      continue;
    }
    for (unsigned char c : strName)
      if (IsInvalidNameChar(c) || c == '/') return ERROR_INVALID_NAME;
    if (!bLiteral)
      while (!strName.empty() && (strName.back() == '.' || strName.back() == ' ')) strName.pop_back();
    if (strName.empty()) continue;
    pNames->push_back(strName);
  }
  return ERROR_SUCCESS;
}

// Finds the entry of folder strDir whose name equals strName without regard to case.
bool FindFolded(const std::string &strDir, const std::string &strName, std::string *pFound) {
  for (const std::string &strEntry : *FolderEntries(strDir)) {
    if (NamesEqual(strEntry.c_str(), strName.c_str())) {
      *pFound = strEntry;
      return true;
    }
  }
  return false;
}

std::string JoinHost(const std::string &strDir, const std::string &strName) {
  if (!strDir.empty() && strDir.back() == '/') return strDir + strName;
  return strDir + "/" + strName;
}

// The current folder as a drive letter and names.
void CurrentDirectory(char *pcDrive, std::vector<std::string> *pNames) {
  std::string strWin = CurrentFolder();
  *pcDrive = char(toupper((unsigned char)strWin[0]));
  SplitNames(strWin.c_str() + 2, false, pNames);
}

// A Windows path taken apart: its drive and its names, or the device it names.
struct WindowsPath {
  char drive = 0;
  std::vector<std::string> names;
  std::string device;
  bool bLiteral = false;
};

// "\\?\X" and "\\.\X" where X is no drive path: a name of the object namespace, which holds the
// devices (as they stand, without extension) and nothing a file call can reach otherwise.
DWORD ParseObjectName(const char *psz, WindowsPath *pOut) {
  std::string strName = psz;
  std::string strDevice;
  if (strName.find_first_of("\\/.: ") == std::string::npos && DeviceOfName(strName, &strDevice)) {
    pOut->device = strDevice;
    return ERROR_SUCCESS;
  }
  return strName.find_first_of("\\/") == std::string::npos ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

DWORD ParseWindowsPath(const char *pszPath, bool bTrailingSlash, WindowsPath *pOut) {
  const char *psz = pszPath;
  if (strncmp(psz, "\\\\?\\", 4) == 0 || strncmp(psz, "\\\\.\\", 4) == 0) {
    bool bLiteral = psz[2] == '?';
    psz += 4;
    if (bLiteral && strncasecmp(psz, "UNC\\", 4) == 0) return ERROR_BAD_NETPATH;
    if (!HasDriveLetter(psz) || (psz[2] && psz[2] != '\\' && (bLiteral || psz[2] != '/')))
      return ParseObjectName(psz, pOut);
    pOut->bLiteral = bLiteral;
  } else if (IsSeparator(psz[0]) && IsSeparator(psz[1])) {
    return ERROR_BAD_NETPATH;
  }

  std::vector<std::string> &names = pOut->names;
  char cDrive = 0;
  if (HasDriveLetter(psz)) {
    cDrive = char(toupper((unsigned char)psz[0]));
    psz += 2;
    if (!IsSeparator(*psz)) {
      // "X:name": relative to the current folder when that is on drive X, else to X's root.
      char cCurDrive;
      std::vector<std::string> cur;
      CurrentDirectory(&cCurDrive, &cur);
      if (cCurDrive == cDrive) names = cur;
    }
  } else if (IsSeparator(*psz)) {
    std::vector<std::string> cur;
    CurrentDirectory(&cDrive, &cur);
  } else {
    CurrentDirectory(&cDrive, &names);
  }
  pOut->drive = cDrive;
  // A device name as the last name is the device, in whatever folder ("C:\x\nul.txt", "LPT1:").
  const char *pszLast = psz + strlen(psz);
  while (pszLast > psz && !IsSeparator(pszLast[-1])) --pszLast;
  if (!pOut->bLiteral && !bTrailingSlash && DeviceOfName(pszLast, &pOut->device)) {
    names.clear();
    return ERROR_SUCCESS;
  }
  return SplitNames(psz, pOut->bLiteral, &names);
}

// The length of the full Windows form "X:\name\name" of a path.
size_t FullLength(const WindowsPath &w, bool bTrailingSlash) {
  size_t n = 3;
  for (const std::string &str : w.names) n += str.size() + 1;
  if (!w.names.empty() && !bTrailingSlash) --n;
  return n;
}

DWORD MapDevice(const WindowsPath &w, MappedPath *pOut) {
  pOut->device = w.device;
  pOut->parentExists = true;
  // The null device is there for everyone; the machine has no console, serial or parallel port.
  if (w.device == "NUL" && stat("/dev/null", &pOut->st) == 0) pOut->exists = true;
  return ERROR_SUCCESS;
}

DWORD MapHostPath(const char *pszPath, MappedPath *pOut) {
  pOut->host = pszPath;
  pOut->exists = stat(pszPath, &pOut->st) == 0 || lstat(pszPath, &pOut->st) == 0;
  std::string strTrim = pOut->host;
  while (strTrim.size() > 1 && strTrim.back() == '/') strTrim.pop_back();
  size_t nSlash = strTrim.rfind('/');
  std::string strParent = nSlash == std::string::npos ? std::string(".")
                          : nSlash == 0              ? std::string("/")
                                                     : strTrim.substr(0, nSlash);
  pOut->name = nSlash == std::string::npos ? strTrim : strTrim.substr(nSlash + 1);
  struct stat stParent;
  pOut->parentExists = stat(strParent.c_str(), &stParent) == 0 && S_ISDIR(stParent.st_mode);
  return ERROR_SUCCESS;
}

bool IsUnder(const std::string &strPath, const std::string &strFolder) {
  return strPath.compare(0, strFolder.size(), strFolder) == 0 &&
         (strPath.size() == strFolder.size() || strPath[strFolder.size()] == '/');
}

// The canonical form of a host path: its deepest existing folder resolved (links, ".."), the
// rest as given.  A path that exists keeps its last name itself, so a link stays the link.
std::string Canonical(const std::string &strHost, bool bExists) {
  std::string strExisting = bExists ? strHost : std::string();
  std::string strRest;
  if (!bExists) {
    strExisting = strHost;
    struct stat st;
    while (strExisting.size() > 1 && lstat(strExisting.c_str(), &st) != 0) {
      size_t n = strExisting.find_last_of('/');
      strRest = strExisting.substr(n) + strRest;
      strExisting = n == 0 ? std::string("/") : strExisting.substr(0, n);
    }
  }
  size_t n = strExisting.find_last_of('/');
  if (bExists && strExisting.size() > 1 && n != std::string::npos) {
    // The name itself is not followed: a link stays the link.
    strRest = strExisting.substr(n);
    strExisting = n == 0 ? std::string("/") : strExisting.substr(0, n);
  }
  std::string strReal = RealHostPath(strExisting);
  if (strReal == "/" && !strRest.empty()) return strRest;
  return strReal + strRest;
}

// Where the canonical path of a Windows path may lie: on a drive of the machine (the drive it
// is on is returned), or for Z: anywhere outside the machine folder.
DWORD CheckWalls(const std::string &strCanonical, char *pcDrive) {
  std::string strMachine = MachineRoot();
  if (*pcDrive == 'Z') return IsUnder(strCanonical, strMachine) ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
  std::string strDrives = strMachine + "/drive_";
  if (strCanonical.compare(0, strDrives.size(), strDrives) == 0 && strCanonical.size() > strDrives.size()) {
    char c = strCanonical[strDrives.size()];
    if (c >= 'a' && c <= 'y' && IsUnder(strCanonical, strDrives + c)) {
      *pcDrive = char(c - 'a' + 'A');
      return ERROR_SUCCESS;
    }
  }
  return ERROR_ACCESS_DENIED;
}

}  // namespace

std::string RealHostPath(const std::string &strHost) {
  char szReal[PATH_MAX];
  if (realpath(strHost.c_str(), szReal)) return szReal;
  return strHost;
}

bool IsWindowsPath(const char *pszPath) {
  if (!pszPath) return false;
  return HasDriveLetter(pszPath) || strchr(pszPath, '\\') != nullptr;
}

bool HostPathsAllowed() { return !TheStartFolder().bGiven && !TheStartFolder().bProgram; }

bool IsHostPath(const char *pszPath) { return pszPath && HostPathsAllowed() && !IsWindowsPath(pszPath); }

bool DeviceOfName(const std::string &strName, std::string *pDevice) {
  std::string strUpper;
  for (char c : strName) strUpper += char(toupper((unsigned char)c));
  if (strUpper == "CONIN$" || strUpper == "CONOUT$") {
    *pDevice = strUpper;
    return true;
  }
  // The name before its first dot or colon, without the blanks after it.
  std::string strBase = strUpper.substr(0, strUpper.find_first_of(".:"));
  while (!strBase.empty() && strBase.back() == ' ') strBase.pop_back();
  bool bDevice = strBase == "CON" || strBase == "NUL" || strBase == "AUX" || strBase == "PRN" ||
                 (strBase.size() == 4 && (strBase.compare(0, 3, "COM") == 0 || strBase.compare(0, 3, "LPT") == 0) &&
                  strBase[3] >= '1' && strBase[3] <= '9');
  if (bDevice) *pDevice = strBase;
  return bDevice;
}

bool NamesEqual(const char *a, const char *b) {
  for (; *a && *b; ++a, ++b)
    if (FoldAscii(*a) != FoldAscii(*b)) return false;
  return *a == *b;
}

std::string MachineRoot(bool bCreate) {
  std::lock_guard<std::mutex> lock(g_machineLock);
  if (g_strMachine.empty()) {
    const char *pszEnv = getenv("W32_MACHINE");
    std::string strFolder = (pszEnv && *pszEnv) ? std::string(pszEnv) : DefaultMachineFolder();
    while (strFolder.size() > 1 && strFolder.back() == '/') strFolder.pop_back();
    g_strMachine = RealHostPath(strFolder);
    g_bMachineReady = false;
  }
  if (bCreate && !g_bMachineReady) {
    EnsureMachine(g_strMachine);
    g_strMachine = RealHostPath(g_strMachine);
    g_bMachineReady = true;
  }
  return g_strMachine;
}

void ForgetMachine() {
  {
    std::lock_guard<std::mutex> lock(g_machineLock);
    g_strMachine.clear();
    g_bMachineReady = false;
  }
  ForgetProfile();
  ForgetMappedFolders();
  ForgetFolderEntries();
  std::lock_guard<std::mutex> lock(g_currentLock);
  g_strCurrent.clear();  // another machine: its own default
}

std::string CurrentFolder() {
  {
    std::lock_guard<std::mutex> lock(g_currentLock);
    if (!g_strCurrent.empty()) return g_strCurrent;
  }
  const StartFolder &start = TheStartFolder();
  std::string strFolder = start.strFolder;
  if (strFolder.size() < 3 || !HasDriveLetter(strFolder.c_str()) || !DriveAvailable(strFolder[0]))
    strFolder = CurrentProfile().szSystemDir;
  std::lock_guard<std::mutex> lock(g_currentLock);
  if (g_strCurrent.empty()) g_strCurrent = strFolder;
  return g_strCurrent;
}

void SetCurrentFolder(const std::string &strFullPath) {
  std::lock_guard<std::mutex> lock(g_currentLock);
  g_strCurrent = strFullPath;
}

bool DriveAvailable(char cDrive) {
  cDrive = char(toupper((unsigned char)cDrive));
  if (cDrive < 'A' || cDrive > 'Z') return false;
  if (cDrive == 'Z') {
    if (!MachineOption("HostDrive")) return false;
    return CurrentProfile().dwPlatformId != VER_PLATFORM_WIN32_NT || CurrentUserIsAdministrator();
  }
  struct stat st;
  return stat(DriveRoot(cDrive).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string DriveRoot(char cDrive) {
  cDrive = FoldAscii(cDrive);
  if (cDrive == 'z') return "/";
  return MachineRoot() + "/drive_" + std::string(1, cDrive);
}

std::string HostToWindows(const std::string &strHost) {
  std::string strMachine = MachineRoot(false) + "/drive_";
  std::string strDrive = "Z:";
  std::string strRest = strHost;
  if (strHost.compare(0, strMachine.size(), strMachine) == 0 && strHost.size() > strMachine.size()) {
    char c = strHost[strMachine.size()];
    size_t nAfter = strMachine.size() + 1;
    if (c >= 'a' && c <= 'y' && (strHost.size() == nAfter || strHost[nAfter] == '/')) {
      strDrive = std::string(1, char(c - 'a' + 'A')) + ":";
      strRest = strHost.substr(nAfter);
    }
  }
  std::string strOut = strDrive;
  for (char c : strRest) strOut += (c == '/') ? '\\' : c;
  if (strOut.size() == 2) strOut += '\\';
  return strOut;
}

DWORD MapPath(const char *pszPath, MappedPath *pOut) {
  *pOut = MappedPath();
  if (!pszPath || !*pszPath) return ERROR_PATH_NOT_FOUND;
  size_t nLen = strlen(pszPath);
  pOut->trailingSlash = IsSeparator(pszPath[nLen - 1]);
  if (IsHostPath(pszPath)) return MapHostPath(pszPath, pOut);

  pOut->windows = true;
  // The "A" functions take no path of MAX_PATH characters or more, whatever its form.
  if (nLen >= MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
  WindowsPath w;
  if (DWORD dwErr = ParseWindowsPath(pszPath, pOut->trailingSlash, &w)) return dwErr;
  if (!w.device.empty()) return MapDevice(w, pOut);
  if (FullLength(w, pOut->trailingSlash) >= MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
  if (w.drive == 'Z' && !DriveAvailable('Z')) return ERROR_PATH_NOT_FOUND;
  const std::vector<std::string> &names = w.names;
  char cDrive = w.drive;
  if (!names.empty()) pOut->name = names.back();

  std::string strCur = DriveRoot(cDrive);
  struct stat st;
  // The folder that holds the last name, when this process has mapped it before.
  const size_t nFolderNames = names.empty() ? 0 : names.size() - 1;
  std::string strFolderKey;
  size_t iFirst = 0;
  bool bLinks = false, bCurIsDir = false;
  if (nFolderNames > 0 && cDrive != 'Z') {
    strFolderKey = FolderKey(strCur, names, nFolderNames);
    if (MappedFolderOf(strFolderKey, &strCur)) {
      iFirst = nFolderNames;
      bCurIsDir = true;
    }
  }
  if (iFirst == 0) {
    // Whether a link lies on the way; without one the path walked is its own canonical form
    // (the machine's folder is canonical already), and no link resolution is needed.
    bLinks = cDrive == 'Z' || lstat(strCur.c_str(), &st) != 0 || S_ISLNK(st.st_mode);
    bCurIsDir = stat(strCur.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  if (names.empty()) {
    pOut->exists = bCurIsDir;
    pOut->parentExists = bCurIsDir;
    if (bCurIsDir) pOut->st = st;
  }
  for (size_t i = iFirst; i < names.size(); ++i) {
    bool bLast = i + 1 == names.size();
    if (bLast && iFirst == 0 && bCurIsDir && !bLinks && !strFolderKey.empty()) RememberFolder(strFolderKey, strCur);
    if (!bCurIsDir) {
      // The rest does not exist: keep the names as given.
      strCur = JoinHost(strCur, names[i]);
      continue;
    }
    if (bLast) pOut->parentExists = true;
    std::string strTry = JoinHost(strCur, names[i]);
    std::string strFound;
    bool bFound = lstat(strTry.c_str(), &st) == 0;
    if (!bFound && (FindFolded(strCur, names[i], &strFound) || LongNameOf(strCur, names[i], &strFound))) {
      strTry = JoinHost(strCur, strFound);
      bFound = lstat(strTry.c_str(), &st) == 0;
    }
    strCur = strTry;
    // A link stands for what it points to, when that exists (one status call per name
    // otherwise: this runs for every name of every path).
    struct stat stTarget;
    if (bFound && S_ISLNK(st.st_mode)) {
      bLinks = true;
      if (stat(strCur.c_str(), &stTarget) == 0) st = stTarget;
    }
    if (bFound) {
      if (bLast) {
        pOut->exists = true;
        pOut->st = st;
      }
      bCurIsDir = S_ISDIR(st.st_mode);
    } else {
      bCurIsDir = false;
    }
  }
  // The one canonical path.  It, and what a link at its end leads to, must stay where the drive
  // letter allows.
  pOut->host = bLinks ? Canonical(strCur, pOut->exists) : strCur;
  char cTargetDrive = cDrive;
  if (DWORD dwErr = CheckWalls(pOut->host, &cDrive)) return dwErr;
  if (pOut->exists && bLinks)
    if (DWORD dwErr = CheckWalls(RealHostPath(pOut->host), &cTargetDrive)) return dwErr;
  pOut->drive = cDrive;
  return ERROR_SUCCESS;
}

}  // namespace w32

W32API_FN const char *W32MachineFolder(void) {
  static thread_local std::string t_str;
  t_str = w32::MachineRoot();
  return t_str.c_str();
}

W32API_FN void W32ReloadMachine(void) { w32::ForgetMachine(); }

W32API_FN BOOL W32SetHostDrive(BOOL bEnabled) {
  DWORD dwErr = w32::SetMachineOption("HostDrive", bEnabled != FALSE);
  if (dwErr == ERROR_SUCCESS) return TRUE;
  SetLastError(dwErr);
  return FALSE;
}

W32API_FN BOOL W32HostDriveEnabled(void) { return w32::MachineOption("HostDrive") ? TRUE : FALSE; }

W32API_FN void W32BeginProgram(void) { w32::TheStartFolder().bProgram = true; }
