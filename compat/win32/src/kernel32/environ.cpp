// The environment of the simulated process.
//
// It is built at first use from the machine's profile (the variables Windows of that version
// sets: SystemRoot, windir, TEMP, USERPROFILE, PATH ...; for the service account those of its
// profile) and then the host's variables named W32ENV_<NAME>, which add or replace <NAME>.  With
// W32_ENV_BLOCK=1 the W32ENV_ variables are the whole environment: a parent passes its block to
// a child so (ChildHostEnvironment).  Names are compared without regard to case; the block is
// kept in the order of the upper-case names, as Windows keeps it.
#include <windows.h>
#include <w32layer.h>

#include "codepage.h"
#include "environ.h"
#include "errors.h"
#include "machine/machine.h"
#include "machine/paths.h"
#include "advapi32/token.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <mutex>

// Keeps one process-wide list of variables, sorted by upper-case name, behind one mutex. Calls
// take g_envLock, run Ensure to build the list if needed, and then work on it, mostly through Find
// and Set. The lock is not recursive, so nothing reached while it is held may call
// EnvironmentValue or another function that takes it. Changes made by SetEnvironmentVariableA live
// in this list alone until ChildHostEnvironment turns it into host entries; the host's own environ
// is only read.
extern char **environ;

namespace w32 {

namespace {

const char kHostPrefix[] = "W32ENV_";
const char kBlockOnly[] = "W32_ENV_BLOCK";

struct Variable {
  std::string strName, strValue;
};

std::mutex g_envLock;
bool g_bEnvLoaded = false;
std::string g_strEnvMachine;
std::vector<Variable> g_env;

// Folds case by the ANSI code page, so the bytes of double-byte characters stay as they are; when
// that page is not found the name comes back unchanged and the comparison is exact.
std::string UpperName(const std::string &strName) {
  std::string str = strName;
  if (const CodePageTable *p = FindCodePage(CP_ACP)) MapCase(*p, &str[0], str.size(), true);
  return str;
}

std::vector<Variable>::iterator Find(const std::string &strName) {
  std::string strUpper = UpperName(strName);
  return std::find_if(g_env.begin(), g_env.end(), [&](const Variable &v) { return UpperName(v.strName) == strUpper; });
}

// Keeps one entry per name whatever its case. A replaced entry keeps its place, since its
// upper-case name is the same, but takes the new spelling: setting "PATH" over "Path" leaves
// "PATH".
void Set(const std::string &strName, const std::string &strValue) {
  auto it = Find(strName);
  if (it != g_env.end()) {
    *it = Variable{strName, strValue};
    return;
  }
  std::string strUpper = UpperName(strName);
  // The first greater name marks the place, which keeps the list sorted without a sort; with none
  // greater this is the end.
  auto pos = std::find_if(g_env.begin(), g_env.end(), [&](const Variable &v) { return UpperName(v.strName) > strUpper; });
  g_env.insert(pos, Variable{strName, strValue});
}

// The variables Windows of the profile's version sets for the process's account.
void AddProfileVariables() {
  const W32Profile &p = CurrentProfile();
  std::string strWin = p.szWindowsDir, strSys = p.szSystemDir, strProgramFiles = p.szProgramFilesDir;
  std::string strTemp = p.szTempDir;
  if (p.dwPlatformId == 1) {
    Set("windir", strWin);
    Set("winbootdir", strWin);
    Set("COMSPEC", strWin + "\\COMMAND.COM");
    Set("PATH", strWin + ";" + strWin + "\\COMMAND");
    Set("PROMPT", "$p$g");
    Set("TEMP", strTemp);
    Set("TMP", strTemp);
    return;
  }
  bool bSystem = CurrentUserIsSystem();
  bool bNt5 = p.dwMajorVersion >= 5;
  std::string strComputer = p.szComputerName;
  std::string strUser = bSystem ? std::string("SYSTEM") : CurrentUserName();
  std::string strProfile = bSystem ? strSys + "\\config\\systemprofile" : std::string(p.szProfilesDir) + "\\" + strUser;
  if (bSystem) strTemp = strWin + "\\TEMP";
  std::string strDrive = strWin.substr(0, 2);
  if (p.wProcessorArchitecture == 9) {
    // A 32-bit process on 64-bit Windows sees the 32-bit program folder.
    strProgramFiles += " (x86)";
    Set("PROCESSOR_ARCHITEW6432", "AMD64");
    Set("ProgramFiles(x86)", strProgramFiles);
    Set("CommonProgramFiles(x86)", strProgramFiles + "\\Common Files");
  }
  if (bNt5) {
    Set("ALLUSERSPROFILE", std::string(p.szProfilesDir) + "\\All Users");
    Set("APPDATA", strProfile + "\\Application Data");
    // After the branch above strProgramFiles already ends in " (x86)", so both pairs of variables
    // name the same folder.
    Set("CommonProgramFiles", strProgramFiles + "\\Common Files");
    Set("ProgramFiles", strProgramFiles);
  }
  Set("COMPUTERNAME", strComputer);
  Set("ComSpec", strSys + "\\cmd.exe");
  if (!bSystem) {
    // The profile path is split after the drive: "C:\Profiles\User" gives "C:" and
    // "\Profiles\User".
    Set("HOMEDRIVE", strProfile.substr(0, 2));
    Set("HOMEPATH", strProfile.substr(2));
    Set("LOGONSERVER", "\\\\" + strComputer);
  }
  Set("NUMBER_OF_PROCESSORS", "1");
  Set("OS", "Windows_NT");
  Set("Path", strSys + ";" + strWin + (bNt5 ? ";" + strSys + "\\Wbem" : std::string()));
  Set("PATHEXT", bNt5 ? ".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH" : ".COM;.EXE;.BAT;.CMD");
  Set("PROCESSOR_ARCHITECTURE", "x86");
  Set("SystemDrive", strDrive);
  Set("SystemRoot", strWin);
  Set("TEMP", strTemp);
  Set("TMP", strTemp);
  Set("USERDOMAIN", bSystem ? "NT AUTHORITY" : strComputer);
  Set("USERNAME", strUser);
  Set("USERPROFILE", strProfile);
  Set("windir", strWin);
}

void Build() {
  g_env.clear();
  const char *pszBlockOnly = getenv(kBlockOnly);
  if (!pszBlockOnly || strcmp(pszBlockOnly, "1") != 0) AddProfileVariables();
  size_t nPrefix = strlen(kHostPrefix);
  // Runs after the profile variables so that a host entry replaces one of the same name:
  // W32ENV_TEMP=D:\T overrides TEMP.
  for (char **pp = environ; pp && *pp; ++pp) {
    if (strncmp(*pp, kHostPrefix, nPrefix) != 0) continue;
    const char *pszName = *pp + nPrefix;
    const char *pszEq = strchr(pszName, '=');
    // An entry without '=' or with nothing before it is skipped; an empty value is kept.
    if (!pszEq || pszEq == pszName) continue;
    Set(std::string(pszName, pszEq), pszEq + 1);
  }
}

// The environment, built again when the machine changes.  Call with the lock held.
void Ensure() {
  std::string strMachine = MachineRoot();
  // A rebuild starts from an empty list, so variables the program set on the previous machine are
  // dropped.
  if (g_bEnvLoaded && g_strEnvMachine == strMachine) return;
  g_strEnvMachine = strMachine;
  g_bEnvLoaded = true;
  Build();
}

// The search starts at the second character, so a leading '=' is accepted, as in "=C:", while
// "A=B" is refused.
bool ValidName(const char *pszName) {
  return pszName && *pszName && !strchr(pszName + 1, '=');
}

}  // namespace

bool EnvironmentValue(const char *pszName, std::string *pOut) {
  std::lock_guard<std::mutex> lock(g_envLock);
  Ensure();
  auto it = Find(pszName);
  if (it == g_env.end()) return false;
  *pOut = it->strValue;
  return true;
}

std::vector<std::string> ChildHostEnvironment(const char *pBlock) {
  std::vector<std::string> entries;
  size_t nPrefix = strlen(kHostPrefix), nBlockOnly = strlen(kBlockOnly);
  for (char **pp = environ; pp && *pp; ++pp) {
    // The inherited entries must go: a variable deleted from the list would otherwise still reach
    // the child through its host entry.
    if (strncmp(*pp, kHostPrefix, nPrefix) == 0) continue;
    if (strncmp(*pp, kBlockOnly, nBlockOnly) == 0 && (*pp)[nBlockOnly] == '=') continue;
    entries.push_back(*pp);
  }
  entries.push_back(std::string(kBlockOnly) + "=1");
  auto add = [&](const std::string &strName, const std::string &strValue) {
    // Names that start with '=' are not passed on; Build in the child would skip them anyway.
    if (!strName.empty() && strName[0] != '=') entries.push_back(kHostPrefix + strName + "=" + strValue);
  };
  if (pBlock) {
    for (const char *p = pBlock; *p; p += strlen(p) + 1) {
      const char *pszEq = strchr(p + 1, '=');
      if (pszEq) add(std::string(p, pszEq), pszEq + 1);
    }
  } else {
    std::lock_guard<std::mutex> lock(g_envLock);
    Ensure();
    for (const Variable &v : g_env) add(v.strName, v.strValue);
  }
  return entries;
}

}  // namespace w32

using namespace w32;

W32API_FN void W32ResetEnvironment(void) {
  std::lock_guard<std::mutex> lock(g_envLock);
  g_bEnvLoaded = false;
}

W32API_FN DWORD WINAPI GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize) {
  std::string strValue;
  if (!lpName || !EnvironmentValue(lpName, &strValue)) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  // Too small a buffer is left untouched and the result counts the terminator; on success it does
  // not. For "abc", nSize 3 returns 4, while nSize 4 copies the text and returns 3.
  if (!lpBuffer || nSize <= strValue.size()) return DWORD(strValue.size() + 1);
  memcpy(lpBuffer, strValue.c_str(), strValue.size() + 1);
  // The result 0 also means failure, so the last error is what tells an empty value from a missing
  // one.
  if (strValue.empty()) SetLastError(ERROR_SUCCESS);
  return DWORD(strValue.size());
}

W32API_FN BOOL WINAPI SetEnvironmentVariableA(LPCSTR lpName, LPCSTR lpValue) {
  if (!ValidName(lpName)) return WinFail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> lock(g_envLock);
  Ensure();
  if (lpValue) {
    Set(lpName, lpValue);
  } else {
    // Deleting a name that is not there succeeds too.
    auto it = Find(lpName);
    if (it != g_env.end()) g_env.erase(it);
  }
  return TRUE;
}

W32API_FN DWORD WINAPI ExpandEnvironmentStringsA(LPCSTR lpSrc, LPSTR lpDst, DWORD nSize) {
  if (!lpSrc) return WinFail(ERROR_INVALID_PARAMETER);
  std::string strOut;
  {
    std::lock_guard<std::mutex> lock(g_envLock);
    Ensure();
    for (const char *p = lpSrc; *p;) {
      const char *pszEnd = *p == '%' ? strchr(p + 1, '%') : nullptr;
      if (!pszEnd) {
        // Text, or a '%' without a closing one (the rest is copied as it is).
        if (*p == '%') {
          strOut += p;
          break;
        }
        strOut += *p++;
        continue;
      }
      // "%%" has no name between the signs, so it skips the lookup and is copied as it is.
      auto it = pszEnd > p + 1 ? Find(std::string(p + 1, pszEnd)) : g_env.end();
      if (it != g_env.end()) strOut += it->strValue;
      else strOut.append(p, size_t(pszEnd - p + 1));  // an unknown name stays with its '%'s
      p = pszEnd + 1;
    }
  }
  // The full size with the terminator, even when the copy below is cut to fit; a result above
  // nSize tells the caller so.
  DWORD dwNeed = DWORD(strOut.size() + 1);
  if (lpDst && nSize > 0) {
    size_t nCopy = std::min<size_t>(strOut.size(), nSize - 1);
    memcpy(lpDst, strOut.data(), nCopy);
    lpDst[nCopy] = 0;
  }
  return dwNeed;
}

W32API_FN LPCH WINAPI GetEnvironmentStringsA(void) {
  std::string strBlock;
  {
    std::lock_guard<std::mutex> lock(g_envLock);
    Ensure();
    for (const Variable &v : g_env) strBlock += v.strName + "=" + v.strValue + '\0';
  }
  strBlock += '\0';
  if (strBlock.size() == 1) strBlock += '\0';
  // The block is a copy, so later changes do not show in it; it comes from malloc because
  // FreeEnvironmentStringsA releases it with free.
  char *p = static_cast<char *>(malloc(strBlock.size()));
  if (!p) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  memcpy(p, strBlock.data(), strBlock.size());
  return p;
}

W32API_FN LPCH WINAPI GetEnvironmentStrings(void) { return GetEnvironmentStringsA(); }

W32API_FN BOOL WINAPI FreeEnvironmentStringsA(LPCH penv) {
  free(penv);
  return TRUE;
}
