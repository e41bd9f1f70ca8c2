// Windows paths over the machine folder.
//
// C: is "<machine>/drive_c", any other letter X is "<machine>/drive_x", and Z: is the host's root.
// Both separators separate.  Each name is looked up as given first and then without regard to
// case, then as a short (8.3) name; names that do not exist yet keep the case the caller gave, so
// creation preserves it.
// A Windows path has a drive letter or a backslash; any other path ("/tmp/x", "out.xml") is the
// host's and stays unchanged.  Relative Windows paths ("sub\x", "\x", "C:x") resolve against
// the process's current directory, which is the host's current directory seen as a Windows path
// (inside a drive of the machine, or under Z:), so both kinds of relative path meet.
#include "paths.h"
#include "filemeta.h"
#include "machine.h"
#include <w32layer.h>

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <mutex>
#include <vector>

namespace w32 {

namespace {

std::mutex g_machineLock;
std::string g_strMachine;      // cached real path of the machine folder
bool g_bMachineReady = false;  // the folder was made a machine by this process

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

std::string RealOrAsIs(const std::string &str) {
  char szReal[PATH_MAX];
  if (realpath(str.c_str(), szReal)) return szReal;
  return str;
}

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Characters Windows refuses in a name.
bool IsInvalidNameChar(unsigned char c) {
  return c < 32 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' || c == '*';
}

// Splits the text after the drive into names, resolving "." and ".." and dropping the trailing
// dots and spaces that Windows ignores.
DWORD SplitNames(const char *psz, std::vector<std::string> *pNames) {
  while (*psz) {
    while (IsSeparator(*psz)) ++psz;
    if (!*psz) break;
    const char *pEnd = psz;
    while (*pEnd && !IsSeparator(*pEnd)) ++pEnd;
    std::string strName(psz, pEnd);
    psz = pEnd;
    if (strName == ".") continue;
    if (strName == "..") {
      if (!pNames->empty()) pNames->pop_back();
      continue;
    }
    for (unsigned char c : strName)
      if (IsInvalidNameChar(c)) return ERROR_INVALID_NAME;
    while (!strName.empty() && (strName.back() == '.' || strName.back() == ' ')) strName.pop_back();
    if (strName.empty()) continue;
    pNames->push_back(strName);
  }
  return ERROR_SUCCESS;
}

// Finds the entry of folder strDir whose name equals strName without regard to case.
bool FindFolded(const std::string &strDir, const std::string &strName, std::string *pFound) {
  DIR *pDir = opendir(strDir.c_str());
  if (!pDir) return false;
  bool bFound = false;
  while (struct dirent *pEnt = readdir(pDir)) {
    if (NamesEqual(pEnt->d_name, strName.c_str())) {
      *pFound = pEnt->d_name;
      bFound = true;
      break;
    }
  }
  closedir(pDir);
  return bFound;
}

std::string JoinHost(const std::string &strDir, const std::string &strName) {
  if (!strDir.empty() && strDir.back() == '/') return strDir + strName;
  return strDir + "/" + strName;
}

// The current directory as a drive letter and names.
void CurrentDirectory(char *pcDrive, std::vector<std::string> *pNames) {
  char szCwd[PATH_MAX];
  std::string strWin = getcwd(szCwd, sizeof szCwd) ? HostToWindows(szCwd) : std::string("C:\\");
  *pcDrive = strWin[0];
  SplitNames(strWin.c_str() + 2, pNames);
}

}  // namespace

bool IsWindowsPath(const char *pszPath) {
  if (!pszPath) return false;
  bool bDrive = ((pszPath[0] >= 'A' && pszPath[0] <= 'Z') || (pszPath[0] >= 'a' && pszPath[0] <= 'z')) &&
                pszPath[1] == ':';
  return bDrive || strchr(pszPath, '\\') != nullptr;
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
    g_strMachine = RealOrAsIs(strFolder);
    g_bMachineReady = false;
  }
  if (bCreate && !g_bMachineReady) {
    EnsureMachine(g_strMachine);
    g_strMachine = RealOrAsIs(g_strMachine);
    g_bMachineReady = true;
  }
  return g_strMachine;
}

void ForgetMachine() {
  std::lock_guard<std::mutex> lock(g_machineLock);
  g_strMachine.clear();
  g_bMachineReady = false;
  ForgetProfile();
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

  if (!IsWindowsPath(pszPath)) {
    // A host path: unchanged.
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

  pOut->windows = true;
  const char *psz = pszPath;
  if (strncmp(psz, "\\\\?\\", 4) == 0) psz += 4;
  if (IsSeparator(psz[0]) && IsSeparator(psz[1])) return ERROR_BAD_NETPATH;

  char cDrive = 0;
  std::vector<std::string> names;
  if (IsWindowsPath(psz) && psz[1] == ':') {
    cDrive = char(toupper((unsigned char)psz[0]));
    psz += 2;
    if (!IsSeparator(*psz)) {
      // "X:name": relative to the current directory when that is on drive X.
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
  DWORD dwErr = SplitNames(psz, &names);
  if (dwErr != ERROR_SUCCESS) return dwErr;
  pOut->drive = cDrive;
  if (!names.empty()) pOut->name = names.back();

  std::string strCur = DriveRoot(cDrive);
  struct stat st;
  bool bCurIsDir = stat(strCur.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  if (names.empty()) {
    pOut->host = strCur;
    pOut->exists = bCurIsDir;
    pOut->parentExists = bCurIsDir;
    if (bCurIsDir) pOut->st = st;
    return ERROR_SUCCESS;
  }
  for (size_t i = 0; i < names.size(); ++i) {
    bool bLast = i + 1 == names.size();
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
    if (bFound && S_ISLNK(st.st_mode) && stat(strCur.c_str(), &stTarget) == 0) st = stTarget;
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
  pOut->host = strCur;
  return ERROR_SUCCESS;
}

}  // namespace w32

W32API_FN const char *W32MachineFolder(void) {
  static thread_local std::string t_str;
  t_str = w32::MachineRoot();
  return t_str.c_str();
}

W32API_FN void W32ReloadMachine(void) { w32::ForgetMachine(); }
