// Renames and deletions delayed until the next restart, and the simulated restart.
//
// MoveFileExA with MOVEFILE_DELAY_UNTIL_REBOOT appends to the value PendingFileRenameOperations
// (REG_MULTI_SZ) of HKEY_LOCAL_MACHINE\System\CurrentControlSet\Control\Session Manager, as
// Windows NT does: a pair of strings per operation, "\??\" and the full source path, then "\??\"
// and the full target path, with "!" in front when an existing target is replaced, or an empty
// string for a deletion; the list ends with one more NUL.  Windows 9x programs write the
// "[rename]" section of WININIT.INI in the Windows folder themselves: "target=source" lines,
// "NUL=file" for a deletion.
//
// The simulated restart does what the machine's Windows does at boot: Windows NT's Session
// Manager carries out the pairs of the value in their order (a rename without "!" leaves an
// existing target, an empty target deletes) and deletes the value; Windows 9x carries out the
// lines of "[rename]" from the top and renames WININIT.INI to WININIT.BAK.  Neither looks at the
// other's list.  Then the registry drops its volatile keys.  Nothing is open at a restart, so
// share modes play no part.
//
// The restart acts only on the machine's own drives: an NT path must be "\??\" and a drive
// letter, a WININIT.INI path a drive letter, and neither may name the host's files (Z: or a host
// path) or the network; such an operation fails with ERROR_PATH_NOT_FOUND and touches nothing.
#include "kernel32/errors.h"
#include "kernel32/files.h"
#include "machine.h"
#include "advapi32/registry.h"

#include <winreg.h>

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace w32 {

namespace {

const char kSessionManager[] = "System\\CurrentControlSet\\Control\\Session Manager";
const char kPendingValue[] = "PendingFileRenameOperations";
const char kNtPrefix[] = "\\??\\";

struct Operation {
  std::string strSource, strTarget;  // the target is empty for a deletion
  bool bReplace = false;
  bool bWinInit = false;
  bool bOutside = false;  // names something other than a file of the machine's drives
};

// The machine's HKEY_LOCAL_MACHINE with full access (the restart is the system's own work) or,
// for MoveFileExA, with the caller's rights.
LONG OpenSessionManager(bool bAsSystem, HKEY *phKey) {
  if (!bAsSystem)
    return RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, phKey, nullptr);
  HKEY hMachine;
  LONG l = W32RegConnectMachine(MachineRoot().c_str(), HKEY_LOCAL_MACHINE, &hMachine);
  if (l != ERROR_SUCCESS) return l;
  l = RegOpenKeyExA(hMachine, kSessionManager, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, phKey);
  RegCloseKey(hMachine);
  return l;
}

// The raw bytes of the value (empty when it is not there).
LONG ReadPending(HKEY hKey, std::string *pData) {
  pData->clear();
  DWORD dwType = 0, cb = 0;
  LONG l = RegQueryValueExA(hKey, kPendingValue, nullptr, &dwType, nullptr, &cb);
  if (l == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (l != ERROR_SUCCESS) return l;
  pData->resize(cb);
  l = RegQueryValueExA(hKey, kPendingValue, nullptr, &dwType, reinterpret_cast<BYTE *>(&(*pData)[0]), &cb);
  pData->resize(l == ERROR_SUCCESS ? cb : 0);
  return l;
}

// The DOS path of an NT path "\??\C:\..."; empty for any other form.
std::string StripNtPrefix(const std::string &str) {
  return str.compare(0, strlen(kNtPrefix), kNtPrefix) == 0 ? str.substr(strlen(kNtPrefix)) : std::string();
}

// A path of one of the machine's drives: a drive letter other than Z: (the host's files), a
// colon and a backslash.
bool OnMachineDrive(const std::string &strPath) {
  if (strPath.size() < 3 || strPath[1] != ':' || (strPath[2] != '\\' && strPath[2] != '/')) return false;
  char c = char(toupper((unsigned char)strPath[0]));
  return c >= 'A' && c < 'Z';
}

void ParsePending(const std::string &strData, std::vector<Operation> *pOps) {
  std::vector<std::string> strings;
  size_t nPos = 0;
  while (nPos < strData.size()) {
    size_t nEnd = strData.find('\0', nPos);
    if (nEnd == std::string::npos) nEnd = strData.size();
    strings.push_back(strData.substr(nPos, nEnd - nPos));
    nPos = nEnd + 1;
  }
  for (size_t i = 0; i < strings.size() && !strings[i].empty(); i += 2) {
    Operation op;
    op.strSource = StripNtPrefix(strings[i]);
    op.bOutside = !OnMachineDrive(op.strSource);
    if (op.bOutside) op.strSource = strings[i];
    std::string strTarget = i + 1 < strings.size() ? strings[i + 1] : std::string();
    if (!strTarget.empty() && strTarget[0] == '!') {
      op.bReplace = true;
      strTarget.erase(0, 1);
    }
    if (!strTarget.empty()) {
      op.strTarget = StripNtPrefix(strTarget);
      if (!OnMachineDrive(op.strTarget)) {
        op.bOutside = true;
        op.strTarget = strTarget;
      }
    }
    pOps->push_back(op);
  }
}

std::string WinInitPath() { return std::string(CurrentProfile().szWindowsDir) + "\\WININIT.INI"; }

std::string Trim(const std::string &str) {
  size_t nStart = str.find_first_not_of(" \t");
  if (nStart == std::string::npos) return std::string();
  size_t nEnd = str.find_last_not_of(" \t");
  return str.substr(nStart, nEnd - nStart + 1);
}

bool ReadHostFile(const std::string &strHost, std::string *pText) {
  int fd = open(strHost.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  pText->clear();
  char buf[8192];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) pText->append(buf, size_t(n));
  close(fd);
  return true;
}

// The "[rename]" lines of WININIT.INI, from the top.
void ParseWinInit(const std::string &strText, std::vector<Operation> *pOps) {
  bool bInSection = false;
  size_t nPos = 0;
  while (nPos < strText.size()) {
    size_t nEnd = strText.find('\n', nPos);
    if (nEnd == std::string::npos) nEnd = strText.size();
    std::string strLine = strText.substr(nPos, nEnd - nPos);
    nPos = nEnd + 1;
    while (!strLine.empty() && (strLine.back() == '\r' || strLine.back() == 0x1A)) strLine.pop_back();
    strLine = Trim(strLine);
    if (strLine.empty() || strLine[0] == ';') continue;
    if (strLine[0] == '[') {
      bInSection = NamesEqual(strLine.c_str(), "[rename]");
      continue;
    }
    size_t nEq = strLine.find('=');
    if (!bInSection || nEq == std::string::npos) continue;
    Operation op;
    op.bWinInit = true;
    op.bReplace = true;
    std::string strLeft = Trim(strLine.substr(0, nEq));
    op.strSource = Trim(strLine.substr(nEq + 1));
    if (!NamesEqual(strLeft.c_str(), "NUL")) op.strTarget = strLeft;
    op.bOutside = !OnMachineDrive(op.strSource) || (!op.strTarget.empty() && !OnMachineDrive(op.strTarget));
    if (!op.strSource.empty()) pOps->push_back(op);
  }
}

bool IsWindowsNt() { return CurrentProfile().dwPlatformId == VER_PLATFORM_WIN32_NT; }

// The list the machine's Windows carries out: PendingFileRenameOperations on Windows NT, the
// "[rename]" section of WININIT.INI on Windows 9x.  *phKey: the Session Manager key (null on
// 9x or without one); *pWinInit tells where WININIT.INI is and whether it is there (9x only).
DWORD CollectPending(std::vector<Operation> *pOps, HKEY *phKey, MappedPath *pWinInit) {
  *phKey = nullptr;
  if (IsWindowsNt()) {
    std::string strData;
    if (OpenSessionManager(true, phKey) != ERROR_SUCCESS) {
      *phKey = nullptr;
      return ERROR_SUCCESS;
    }
    DWORD dw = DWORD(ReadPending(*phKey, &strData));
    if (dw != ERROR_SUCCESS) return dw;
    ParsePending(strData, pOps);
    return ERROR_SUCCESS;
  }
  std::string strText;
  if (MapPath(WinInitPath().c_str(), pWinInit) == ERROR_SUCCESS && pWinInit->exists &&
      ReadHostFile(pWinInit->host, &strText))
    ParseWinInit(strText, pOps);
  return ERROR_SUCCESS;
}

DWORD CarryOut(const Operation &op) {
  if (op.bOutside) return ERROR_PATH_NOT_FOUND;
  if (op.strTarget.empty()) {
    MappedPath m;
    DWORD dw = MapPath(op.strSource.c_str(), &m);
    if (dw != ERROR_SUCCESS) return dw;
    if (!m.exists) return MissingError(m);
    return S_ISDIR(m.st.st_mode) ? RemoveFolderPath(op.strSource.c_str()) : DeleteFilePath(op.strSource.c_str(), false);
  }
  return MovePath(op.strSource.c_str(), op.strTarget.c_str(),
                  (op.bReplace ? MOVEFILE_REPLACE_EXISTING : 0) | kMoveIgnoreShares);
}

void Report(const Operation &op, DWORD dwResult, W32PendingProc pfn, void *pContext) {
  if (!pfn) return;
  W32PendingOperation info;
  info.pszSource = op.strSource.c_str();
  info.pszTarget = op.strTarget.empty() ? nullptr : op.strTarget.c_str();
  info.bReplace = op.bReplace;
  info.bWinInit = op.bWinInit;
  info.dwResult = dwResult;
  pfn(&info, pContext);
}

}  // namespace

DWORD RecordDelayedMove(const char *pszFrom, const char *pszTo, DWORD dwFlags) {
  if ((dwFlags & MOVEFILE_COPY_ALLOWED) || !pszFrom || !*pszFrom) return ERROR_INVALID_PARAMETER;
  std::string strPair = kNtPrefix + FullWindowsPath(pszFrom);
  strPair += '\0';
  if (pszTo && *pszTo) {
    if (dwFlags & MOVEFILE_REPLACE_EXISTING) strPair += '!';
    strPair += kNtPrefix + FullWindowsPath(pszTo);
  }
  strPair += '\0';
  HKEY hKey;
  LONG l = OpenSessionManager(false, &hKey);
  if (l != ERROR_SUCCESS) return DWORD(l);
  std::string strData;
  l = ReadPending(hKey, &strData);
  if (l == ERROR_SUCCESS) {
    if (!strData.empty() && strData.back() == '\0') strData.pop_back();  // the list's closing NUL
    strData += strPair;
    strData += '\0';
    l = RegSetValueExA(hKey, kPendingValue, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE *>(strData.data()),
                       DWORD(strData.size()));
  }
  RegCloseKey(hKey);
  return DWORD(l);
}

}  // namespace w32

using namespace w32;

W32API_FN BOOL W32EnumPendingOperations(W32PendingProc pfnOperation, void *pContext) {
  std::vector<Operation> ops;
  HKEY hKey;
  MappedPath winInit;
  DWORD dw = CollectPending(&ops, &hKey, &winInit);
  if (hKey) RegCloseKey(hKey);
  if (dw != ERROR_SUCCESS) return WinFail(dw);
  for (const Operation &op : ops) Report(op, ERROR_SUCCESS, pfnOperation, pContext);
  return TRUE;
}

W32API_FN BOOL W32SimulateRestart(W32PendingProc pfnOperation, void *pContext) {
  std::vector<Operation> ops;
  HKEY hKey;
  MappedPath winInit;
  DWORD dw = CollectPending(&ops, &hKey, &winInit);
  if (dw != ERROR_SUCCESS) {
    if (hKey) RegCloseKey(hKey);
    return WinFail(dw);
  }
  for (const Operation &op : ops) Report(op, CarryOut(op), pfnOperation, pContext);
  if (hKey) {
    LONG l = RegDeleteValueA(hKey, kPendingValue);
    if (l != ERROR_SUCCESS && l != ERROR_FILE_NOT_FOUND) dw = DWORD(l);
    RegCloseKey(hKey);
  }
  if (winInit.exists) {
    std::string strBak = std::string(CurrentProfile().szWindowsDir) + "\\WININIT.BAK";
    DWORD dwMove = MovePath(WinInitPath().c_str(), strBak.c_str(), MOVEFILE_REPLACE_EXISTING | kMoveIgnoreShares);
    if (dwMove != ERROR_SUCCESS && dw == ERROR_SUCCESS) dw = dwMove;
  }
  DWORD dwVolatile = ClearVolatileKeys(MachineRoot());
  if (dwVolatile != ERROR_SUCCESS && dw == ERROR_SUCCESS) dw = dwVolatile;
  return dw == ERROR_SUCCESS ? TRUE : WinFail(dw);
}
