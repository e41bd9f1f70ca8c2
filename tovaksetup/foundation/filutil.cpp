#include "filutil.h"

#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "helperenv.h"
#include "md5.h"
#include "regutil.h"
#include "secutil.h"
#include "setuplog.h"
#include "stream.h"
#include "textutil.h"

namespace {

const int kRetries = 10;
const DWORD kRetryPause = 200;
const ULONGLONG kUnknownFreeSpace = 2147483648ull;
const DWORD kMaxPathBuffer = MAX_PATH;
const BYTE kCtrlZ = 26;

// The offset of the last backslash (at a character boundary), or npos.
size_t LastBackslash(const std::string &str) {
  size_t nLast = std::string::npos;
  for (const char *p = str.c_str(); *p; p = CharNextA(p))
    if (*p == '\\') nLast = size_t(p - str.c_str());
  return nLast;
}

// The offset of the first occurrence of the needle at a character boundary, or npos.
size_t FindText(const std::string &strText, const std::string &strNeedle, size_t nFrom = 0) {
  if (strNeedle.empty()) return std::string::npos;
  const char *pBase = strText.c_str();
  for (const char *p = pBase; size_t(p - pBase) < strText.size();) {
    size_t nAt = size_t(p - pBase);
    if (nAt >= nFrom && strText.compare(nAt, strNeedle.size(), strNeedle) == 0) return nAt;
    const char *pNext = CharNextA(p);
    p = pNext > p ? pNext : p + 1;  // a NUL inside the text is one character
  }
  return std::string::npos;
}

bool IsFolder(const char *pszPath) {
  DWORD dw = GetFileAttributesA(pszPath);
  return dw != INVALID_FILE_ATTRIBUTES && (dw & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsDots(const char *pszName) { return strcmp(pszName, ".") == 0 || strcmp(pszName, "..") == 0; }

// The folder part of a pattern with its closing backslash ("" when it has none).
std::string PatternFolder(const char *pszPattern) {
  std::string str = pszPattern;
  size_t n = LastBackslash(str);
  return n == std::string::npos ? std::string() : str.substr(0, n + 1);
}

// Calls fn(path, data) for every entry that matches the pattern, "." and ".." left out.
template <class Fn>
void ForEachMatch(const char *pszPattern, Fn fn) {
  std::string strFolder = PatternFolder(pszPattern);
  WIN32_FIND_DATAA fd;
  HANDLE hFind = FindFirstFileA(pszPattern, &fd);
  if (hFind == INVALID_HANDLE_VALUE) return;
  do {
    if (!IsDots(fd.cFileName)) fn(strFolder + fd.cFileName, fd);
  } while (FindNextFileA(hFind, &fd));
  FindClose(hFind);
}

bool IsLink(const WIN32_FIND_DATAA &fd) { return (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
bool IsFolderEntry(const WIN32_FIND_DATAA &fd) { return (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

// A link or junction goes itself; what it points to is never touched.
void RemoveLink(const std::string &strPath, const WIN32_FIND_DATAA &fd) {
  if (IsFolderEntry(fd)) RemoveDirectoryA(strPath.c_str());
  else DeleteFileA(strPath.c_str());
}

// Gives a folder just made the access that the surroundings choose.
void SetCreatedFolderAccess(const char *pszFolder) {
  if (!HelperCheckOs(HELPER_OS_WINNT)) return;
  switch (HelperFolderAccess(pszFolder)) {
    case FOLDER_ACCESS_SHARED: secGrantEveryoneFile(pszFolder); break;
    case FOLDER_ACCESS_PRIVATE: secRestrictFile(pszFolder); break;
    default: break;
  }
}

// The whole content of a file opened in the stream.
bool ReadWhole(FileStream &fs, std::string *pText) {
  LONG nSize = fs.GetSize();
  if (nSize < 0) nSize = 0;
  try {
    pText->assign(size_t(nSize), '\0');
  } catch (const std::bad_alloc &) {
    return false;
  }
  LONG nDone = 0;
  while (nDone < nSize) {
    LONG nRead = 0;
    if (!fs.Read(&(*pText)[size_t(nDone)], DWORD(nSize - nDone), &nRead) || nRead <= 0) break;
    nDone += nRead;
  }
  pText->resize(size_t(nDone));
  return true;
}

DWORD WriteWhole(FileStream &fs, const std::string &strText) {
  size_t nDone = 0;
  while (nDone < strText.size()) {
    LONG nWritten = 0;
    if (!fs.Write(strText.data() + nDone, DWORD(strText.size() - nDone), &nWritten) || nWritten <= 0) {
      DWORD dw = fs.GetLastErrorCode();
      return dw ? dw : ERROR_DISK_FULL;
    }
    nDone += size_t(nWritten);
  }
  return ERROR_SUCCESS;
}

}  // namespace

bool filExists(const char *pszPath) {
  if (GetFileAttributesA(pszPath) != INVALID_FILE_ATTRIBUTES) return true;
  return GetLastError() == ERROR_ACCESS_DENIED;
}

bool filIsWritable(const char *pszPath) {
  if (!filExists(pszPath)) return true;
  DWORD dwAttributes = GetFileAttributesA(pszPath);
  SetFileAttributesA(pszPath, FILE_ATTRIBUTE_NORMAL);
  HANDLE h = CreateFileA(pszPath, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD dwError = h == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  // The test leaves the file as it found it.
  if (dwAttributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesA(pszPath, dwAttributes);
  if (dwError == ERROR_SUCCESS) return true;
  HelperLogF(LOG_NRM, LOGCAT_FILE, "File %s not writable. Error 0x%08x", pszPath, dwError);
  return false;
}

void filGetRoot(const char *pszPath, char *pszRoot, DWORD cbRoot) {
  std::string strRoot;
  if (pszPath && pszPath[0] && pszPath[1] == ':') {
    strRoot.assign(pszPath, 2);
  } else if (pszPath && pszPath[0] == '\\') {
    int nSeparators = 0;
    const char *p = pszPath;
    for (; *p; p = CharNextA(p))
      if (*p == '\\' && ++nSeparators == 4) break;
    strRoot.assign(pszPath, size_t(p - pszPath));
  }
  if (!strRoot.empty()) strRoot += "\\";
  CopyTextCut(pszRoot, cbRoot, strRoot.c_str());
}

bool filIsFullPath(const char *pszPath) {
  if (!pszPath) return false;
  if (IsCharAlphaA(pszPath[0]) && pszPath[1] == ':' && pszPath[2] == '\\') return true;
  return pszPath[0] == '\\' && pszPath[1] == '\\' && pszPath[2];
}

ULONGLONG filGetFreeSpace(const char *pszPath) {
  char szRoot[kMaxPathBuffer];
  filGetRoot(pszPath, szRoot, sizeof(szRoot));
  typedef BOOL(WINAPI * GetDiskFreeSpaceExFn)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
  HMODULE hKernel = GetModuleHandleA("kernel32.dll");
  GetDiskFreeSpaceExFn pfnEx =
      hKernel ? (GetDiskFreeSpaceExFn)(void *)GetProcAddress(hKernel, "GetDiskFreeSpaceExA") : nullptr;
  if (pfnEx) {
    ULARGE_INTEGER free, total, totalFree;
    if (pfnEx(szRoot, &free, &total, &totalFree)) return free.QuadPart;
    HelperLogF(LOG_VRB, LOGCAT_FILE, "Error GetDiskFreeSpaceEx(%s):0x%08X", szRoot, GetLastError());
    return kUnknownFreeSpace;
  }
  DWORD dwSectors, dwBytes, dwFree, dwTotal;
  if (GetDiskFreeSpaceA(szRoot, &dwSectors, &dwBytes, &dwFree, &dwTotal))
    return (ULONGLONG)(DWORD)(dwSectors * dwBytes * dwFree);  // 32 bits, as on the systems without the query
  HelperLogF(LOG_VRB, LOGCAT_FILE, "Error GetDiskFreeSpace(%s):0x%08X", szRoot, GetLastError());
  return kUnknownFreeSpace;
}

DWORD filCreatePath(const char *pszPath, LPSECURITY_ATTRIBUTES pAttributes) {
  if (!pszPath || !*pszPath) return ERROR_INVALID_PARAMETER;
  if (GetFileAttributesA(pszPath) != INVALID_FILE_ATTRIBUTES) return ERROR_SUCCESS;
  const std::string strPath = pszPath;
  char szRoot[kMaxPathBuffer];
  filGetRoot(pszPath, szRoot, sizeof(szRoot));
  const std::string strRoot = szRoot;

  // The deepest folder that exists.
  std::string strFound = strPath;
  for (;;) {
    size_t n = LastBackslash(strFound);
    if (n == std::string::npos) return ERROR_INVALID_PARAMETER;
    bool bAtRoot = !strRoot.empty() && n < strRoot.size();
    strFound = bAtRoot ? strRoot : strFound.substr(0, n);
    if (IsFolder(strFound.c_str())) break;
    if (bAtRoot || strFound.empty()) return ERROR_PATH_NOT_FOUND;  // not even the root is there
  }

  if (strFound.back() != '\\') strFound += '\\';
  std::string strRest = strPath.substr(strFound.size() <= strPath.size() ? strFound.size() : strPath.size());
  if (!strRest.empty() && strRest[0] == '\\') strRest.erase(0, 1);
  std::string strCurrent = strFound;
  size_t nPos = 0;
  while (nPos < strRest.size()) {
    size_t nEnd = FindText(strRest, "\\", nPos);
    if (nEnd == std::string::npos) nEnd = strRest.size();
    std::string strName = strRest.substr(nPos, nEnd - nPos);
    nPos = nEnd + 1;
    if (strName.empty()) continue;
    if (strCurrent.back() != '\\') strCurrent += '\\';
    strCurrent += strName;
    if (!CreateDirectoryA(strCurrent.c_str(), pAttributes)) {
      DWORD dwError = GetLastError();
      if (dwError == ERROR_ALREADY_EXISTS && IsFolder(strCurrent.c_str())) continue;  // made meanwhile
      return dwError;
    }
    SetCreatedFolderAccess(strCurrent.c_str());
  }
  DWORD dwAttributes = GetFileAttributesA(pszPath);
  if (dwAttributes == INVALID_FILE_ATTRIBUTES || (dwAttributes & FILE_ATTRIBUTE_DIRECTORY)) return ERROR_SUCCESS;
  return ERROR_PATH_NOT_FOUND;
}

bool filIsFolderEmpty(const char *pszPattern) {
  bool bEmpty = true;
  ForEachMatch(pszPattern, [&](const std::string &, const WIN32_FIND_DATAA &) { bEmpty = false; });
  return bEmpty;
}

DWORD filGetTempFolder(std::string &strOut, const char *pszSubFolder, bool bCreate) {
  char szRaw[kMaxPathBuffer] = "";
  DWORD n = GetEnvironmentVariableA("TEMP", szRaw, sizeof(szRaw));
  if (n == 0 || n >= sizeof(szRaw)) n = GetEnvironmentVariableA("TMP", szRaw, sizeof(szRaw));
  if (n == 0 || n >= sizeof(szRaw)) CopyTextCut(szRaw, sizeof(szRaw), "C:\\TEMP");
  char szFolder[kMaxPathBuffer] = "";
  DWORD nExpanded = ExpandEnvironmentStringsA(szRaw, szFolder, sizeof(szFolder));
  if (nExpanded == 0 || nExpanded > sizeof(szFolder)) CopyTextCut(szFolder, sizeof(szFolder), szRaw);
  std::string strFolder = JoinPath(std::string(szFolder), pszSubFolder);
  if (bCreate && !filExists(strFolder.c_str())) {
    if (!CreateDirectoryA(strFolder.c_str(), nullptr)) {
      DWORD dwError = GetLastError();
      strOut.clear();
      return dwError;
    }
    SetCreatedFolderAccess(strFolder.c_str());
  }
  strOut = strFolder;
  return ERROR_SUCCESS;
}

DWORD filGetUniqueTempName(char *pszOut, const char *pszPath) {
  std::string strPath = pszPath ? pszPath : "";
  size_t n = LastBackslash(strPath);
  if (n == std::string::npos) return ERROR_INVALID_PARAMETER;  // no folder to make the name in
  std::string strFolder = strPath.substr(0, n);
  if (strFolder.size() == 2 && strFolder[1] == ':') strFolder += '\\';
  std::string strName = strPath.substr(n + 1);
  char szName[kMaxPathBuffer];
  if (!GetTempFileNameA(strFolder.c_str(), strName.c_str(), 0, szName)) return GetLastError();
  filDeleteShared(szName, true, false, false);
  CopyTextCut(pszOut, kMaxPathBuffer, szName);
  return ERROR_SUCCESS;
}

bool filCopyRetry(const char *pszExisting, const char *pszNew) {
  for (int i = 0; i < kRetries; ++i) {
    if (CopyFileA(pszExisting, pszNew, FALSE)) return true;
    Sleep(kRetryPause);
  }
  return false;
}

bool filDeleteRetry(const char *pszFile) {
  for (int i = 0; i < kRetries; ++i) {
    if (DeleteFileA(pszFile)) return true;
    Sleep(kRetryPause);
  }
  return false;
}

DWORD filReplaceFile(const char *pszSource, const char *pszDestination) {
  if (HelperCheckOs(HELPER_OS_WINNT))
    return MoveFileExA(pszSource, pszDestination, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) ? ERROR_SUCCESS
                                                                                                      : GetLastError();
  if (!filExists(pszDestination)) return MoveFileA(pszSource, pszDestination) ? ERROR_SUCCESS : GetLastError();
  char szAside[kMaxPathBuffer];
  DWORD dwResult = filGetUniqueTempName(szAside, pszDestination);
  if (dwResult != ERROR_SUCCESS) return dwResult;
  if (!MoveFileA(pszDestination, szAside)) return GetLastError();
  if (!MoveFileA(pszSource, pszDestination)) {
    dwResult = GetLastError();
    MoveFileA(szAside, pszDestination);
    return dwResult;
  }
  filDeleteFile(szAside, true, false);
  return ERROR_SUCCESS;
}

DWORD filWriteWholeFile(const char *pszPath, const void *pData, DWORD dwLength) {
  char szTemp[kMaxPathBuffer];
  DWORD dwResult = filGetUniqueTempName(szTemp, pszPath);
  if (dwResult != ERROR_SUCCESS) return dwResult;
  HANDLE h = CreateFileA(szTemp, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD dwWritten = 0;
  if (!WriteFile(h, pData, dwLength, &dwWritten, nullptr)) dwResult = GetLastError();
  else if (dwWritten != dwLength) dwResult = ERROR_DISK_FULL;
  if (dwResult == ERROR_SUCCESS && !FlushFileBuffers(h)) dwResult = GetLastError();
  if (!CloseHandle(h) && dwResult == ERROR_SUCCESS) dwResult = GetLastError();
  if (dwResult == ERROR_SUCCESS) dwResult = filReplaceFile(szTemp, pszPath);
  if (dwResult != ERROR_SUCCESS) DeleteFileA(szTemp);
  return dwResult;
}

DWORD filDeleteFile(const char *pszPath, bool bRestartAllowed, bool bAlwaysAtRestart) {
  return HelperRenameOnReboot(pszPath, nullptr, bRestartAllowed, bAlwaysAtRestart, true);
}

DWORD filDeleteShared(const char *pszPath, bool bClearAttributes, bool bRestartAllowed, bool bAlwaysAtRestart) {
  if (!filExists(pszPath)) return 0;
  DWORD dwCount = 0;
  if (regGetDword(HKEY_LOCAL_MACHINE, REG_SHARED_DLLS_KEY, pszPath, &dwCount, false) == ERROR_SUCCESS &&
      dwCount != 0) {
    HelperLogF(LOG_VRB, LOGCAT_FILE, "Ignoring remove shared file:%s", pszPath);
    return 0;
  }
  if (bClearAttributes) SetFileAttributesA(pszPath, FILE_ATTRIBUTE_NORMAL);
  filDeleteFile(pszPath, bRestartAllowed, bAlwaysAtRestart);
  return 0;
}

DWORD filDeleteTmpFiles(const char *pszFolderPattern, bool bRecurse) {
  ForEachMatch(pszFolderPattern, [&](const std::string &strFolder, const WIN32_FIND_DATAA &fdFolder) {
    if (!IsFolderEntry(fdFolder) || IsLink(fdFolder)) return;
    ForEachMatch((strFolder + "\\*.*").c_str(), [&](const std::string &strPath, const WIN32_FIND_DATAA &fd) {
      if (IsFolderEntry(fd)) {
        if (bRecurse && !IsLink(fd)) filDeleteTmpFiles(strPath.c_str(), bRecurse);
        return;
      }
      const char *pDot = strrchr(fd.cFileName, '.');
      if (!pDot || strncmp(pDot + 1, "tmp", 3) != 0) return;
      if (HelperIsPendingOnReboot(strPath.c_str())) return;
      HelperLog(LOG_DBG, LOGCAT_FILE, strPath.c_str());
      filDeleteShared(strPath.c_str(), true, false, false);
    });
  });
  return 0;
}

namespace {

bool SamePathText(const std::string &a, const std::string &b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

// True when the path is one of the kept files, or a folder that holds one.
bool IsKeptOrHoldsKept(const std::string &strPath, const std::vector<std::string> *pKeep) {
  if (!pKeep) return false;
  std::string strPrefix = strPath + "\\";
  for (const std::string &strKept : *pKeep) {
    if (SamePathText(strKept, strPath)) return true;
    if (strKept.size() > strPrefix.size() && SamePathText(strKept.substr(0, strPrefix.size()), strPrefix)) return true;
  }
  return false;
}

DWORD DeleteTree(const char *pszFolderPattern, const char *pszContentPattern, bool bRecurse, bool bRestartAllowed,
                 const std::vector<std::string> *pKeep) {
  DWORD dwResult = 0;
  ForEachMatch(pszFolderPattern, [&](const std::string &strFolder, const WIN32_FIND_DATAA &fdFolder) {
    if (!IsFolderEntry(fdFolder)) return;
    if (IsLink(fdFolder)) {
      RemoveLink(strFolder, fdFolder);  // a link that matches is no tree of ours
      return;
    }
    std::string strContent = strFolder + "\\" + pszContentPattern;
    ForEachMatch(strContent.c_str(), [&](const std::string &strPath, const WIN32_FIND_DATAA &fd) {
      bool bKept = IsKeptOrHoldsKept(strPath, pKeep);
      if (IsLink(fd)) {
        if (!bKept) RemoveLink(strPath, fd);
      } else if (IsFolderEntry(fd)) {
        if (!bRecurse) return;
        SetFileAttributesA(strPath.c_str(), FILE_ATTRIBUTE_NORMAL);
        DWORD dwSub = DeleteTree(strPath.c_str(), pszContentPattern, bRecurse, bRestartAllowed, pKeep);
        if (dwSub && !bRestartAllowed && !bKept) dwResult = dwSub;
        // A folder that stays goes at the restart, after what it holds (unless it holds what
        // is kept).
        if (bRestartAllowed && !bKept && filExists(strPath.c_str())) filDeleteShared(strPath.c_str(), true, true, false);
      } else if (!bKept) {
        filDeleteShared(strPath.c_str(), true, bRestartAllowed, false);
      }
    });
    if (!RemoveDirectoryA(strFolder.c_str()) && !IsKeptOrHoldsKept(strFolder, pKeep)) dwResult = GetLastError();
  });
  return dwResult;
}

}  // namespace

DWORD filDeleteTree(const char *pszFolderPattern, const char *pszContentPattern, bool bRecurse, bool bRestartAllowed) {
  return DeleteTree(pszFolderPattern, pszContentPattern, bRecurse, bRestartAllowed, nullptr);
}

DWORD filDeleteTreeExcept(const char *pszFolder, const std::vector<std::string> &keep, bool bRestartAllowed) {
  return DeleteTree(pszFolder, "*.*", true, bRestartAllowed, &keep);
}

DWORD filInsertSectionLine(const char *pszFile, const char *pszHeader, const char *pszLine) {
  FileStream fs;
  if (!fs.OpenReadWrite(pszFile)) return fs.GetLastErrorCode();
  std::string strText;
  if (!ReadWhole(fs, &strText)) {
    fs.Close();
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  if (!strText.empty()) CharLowerBuffA(&strText[0], DWORD(strText.size()));
  const std::string strHeader = pszHeader;
  size_t nHeader = FindText(strText, strHeader);
  if (nHeader == std::string::npos) {
    strText += "\r\n" + strHeader;
    nHeader = FindText(strText, strHeader);
  }
  size_t nAt = nHeader + strHeader.size();
  // Behind the header's own line end, whatever it is; a header without one gets CR LF.
  if (nAt + 1 < strText.size() && strText[nAt] == '\r' && strText[nAt + 1] == '\n') nAt += 2;
  else if (nAt < strText.size() && (strText[nAt] == '\n' || strText[nAt] == '\r')) nAt += 1;
  else {
    strText.insert(nAt, "\r\n");
    nAt += 2;
  }
  strText.insert(nAt, pszLine);
  DWORD dwResult = fs.Seek(0, SEEK_SET) == 0 ? WriteWhole(fs, strText) : fs.GetLastErrorCode();
  fs.Close();
  return dwResult;
}

namespace {

// The whole text of a small configuration file (made when missing) without a final Ctrl-Z.
DWORD ReadConfigText(const char *pszFile, std::string *pText) {
  FileStream fs;
  if (!fs.OpenReadWrite(pszFile)) return fs.GetLastErrorCode();
  bool bRead = ReadWhole(fs, pText);
  fs.Close();
  if (!bRead) return ERROR_NOT_ENOUGH_MEMORY;
  if (!pText->empty() && BYTE(pText->back()) == kCtrlZ) pText->pop_back();
  return ERROR_SUCCESS;
}

}  // namespace

DWORD filRemoveLines(const char *pszFile, const char *pszText) {
  std::string strNeedle = pszText ? pszText : "";
  if (strNeedle.size() > kMaxPathBuffer - 1) strNeedle.resize(kMaxPathBuffer - 1);
  if (strNeedle.empty()) return ERROR_INVALID_PARAMETER;
  CharUpperBuffA(&strNeedle[0], DWORD(strNeedle.size()));
  std::string strText;
  DWORD dwRead = ReadConfigText(pszFile, &strText);
  if (dwRead != ERROR_SUCCESS) return dwRead;
  try {
    for (;;) {
      std::string strUpper = strText;
      if (!strUpper.empty()) CharUpperBuffA(&strUpper[0], DWORD(strUpper.size()));
      size_t nMatch = FindText(strUpper, strNeedle);
      if (nMatch == std::string::npos) break;
      size_t nStart = strText.rfind('\n', nMatch);
      nStart = nStart == std::string::npos ? 0 : nStart + 1;
      size_t nEnd = strText.find('\n', nMatch);
      nEnd = nEnd == std::string::npos ? strText.size() : nEnd + 1;
      strText.erase(nStart, nEnd - nStart);
    }
  } catch (const std::bad_alloc &) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  FileStream fs;
  if (!fs.Create(pszFile)) return fs.GetLastErrorCode();
  DWORD dwResult = WriteWhole(fs, strText);
  fs.Close();
  return dwResult;
}

int filCompareVersions(DWORD dwHighA, DWORD dwLowA, DWORD dwHighB, DWORD dwLowB) {
  const DWORD a[4] = {HIWORD(dwHighA), LOWORD(dwHighA), HIWORD(dwLowA), LOWORD(dwLowA)};
  const DWORD b[4] = {HIWORD(dwHighB), LOWORD(dwHighB), HIWORD(dwLowB), LOWORD(dwLowB)};
  for (int i = 0; i < 4; ++i) {
    if (a[i] > b[i]) return 1;
    if (a[i] < b[i]) return -1;
  }
  return 0;
}

bool filSameDigest(const char *pszFileA, const char *pszFileB) {
  if (!filExists(pszFileA) || !filExists(pszFileB)) return false;
  BYTE digestA[16], digestB[16];
  Md5File(digestA, pszFileA, 0, 0);
  Md5File(digestB, pszFileB, 0, 0);
  static const BYTE kNone[16] = {0};
  // A digest that could not be made (all zeros) proves nothing.
  if (memcmp(digestA, kNone, sizeof(kNone)) == 0 || memcmp(digestB, kNone, sizeof(kNone)) == 0) return false;
  return memcmp(digestA, digestB, sizeof(digestA)) == 0;
}

DWORD filDeleteAtRestartNow(const char *pszPath) {
  if (HelperCheckOs(HELPER_OS_WINNT))
    return MoveFileExA(pszPath, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) ? ERROR_SUCCESS : GetLastError();
  char szShort[kMaxPathBuffer];
  DWORD n = GetShortPathNameA(pszPath, szShort, sizeof(szShort));
  std::string strLine = std::string("nul=") + (n && n < sizeof(szShort) ? szShort : pszPath) + "\r\n";
  char szWindows[kMaxPathBuffer];
  UINT nWin = GetWindowsDirectoryA(szWindows, sizeof(szWindows));
  if (nWin == 0 || nWin >= sizeof(szWindows)) return GetLastError();
  return filInsertSectionLine(JoinPath(std::string(szWindows), "WININIT.INI").c_str(), "[rename]", strLine.c_str());
}

void filListFiles(const char *pszFolder, std::vector<std::string> *pFiles) {
  std::string strFolder = pszFolder;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((strFolder + "\\*.*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    std::string strName = fd.cFileName;
    if (strName == "." || strName == "..") continue;
    std::string strPath = strFolder + "\\" + strName;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) filListFiles(strPath.c_str(), pFiles);
    else pFiles->push_back(strPath);
  } while (FindNextFileA(h, &fd));
  FindClose(h);
}

DWORD filReadWholeFile(const char *pszPath, std::string *pText) {
  FileStream fs;
  if (!fs.OpenRead(pszPath)) return fs.GetLastErrorCode();
  bool bRead = ReadWhole(fs, pText);
  fs.Close();
  return bRead ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
}

namespace {

// The version functions of "version.dll", looked up when needed.
typedef DWORD(WINAPI *GetFileVersionInfoSizeProc)(LPCSTR, LPDWORD);
typedef BOOL(WINAPI *GetFileVersionInfoProc)(LPCSTR, DWORD, DWORD, LPVOID);
typedef BOOL(WINAPI *VerQueryValueProc)(LPCVOID, LPCSTR, LPVOID *, PUINT);

// The fixed part of a version resource (its root block "\").
struct FixedFileInfo {
  DWORD dwSignature, dwStrucVersion;
  DWORD dwFileVersionMS, dwFileVersionLS, dwProductVersionMS, dwProductVersionLS;
  DWORD dwFileFlagsMask, dwFileFlags, dwFileOS, dwFileType, dwFileSubtype, dwFileDateMS, dwFileDateLS;
};

}  // namespace

DWORD filGetVersion(const char *pszPath, bool bFileVersion, DWORD *pdwHigh, DWORD *pdwLow) {
  HMODULE hVersion = LoadLibraryA("version.dll");
  if (!hVersion) return GetLastError();
  auto pfnSize = (GetFileVersionInfoSizeProc)GetProcAddress(hVersion, "GetFileVersionInfoSizeA");
  auto pfnInfo = (GetFileVersionInfoProc)GetProcAddress(hVersion, "GetFileVersionInfoA");
  auto pfnQuery = (VerQueryValueProc)GetProcAddress(hVersion, "VerQueryValueA");
  DWORD dwResult = ERROR_SUCCESS;
  DWORD dwHandle = 0, cbInfo = 0;
  if (!pfnSize || !pfnInfo || !pfnQuery) {
    dwResult = ERROR_PROC_NOT_FOUND;
  } else if ((cbInfo = pfnSize(pszPath, &dwHandle)) == 0) {
    dwResult = GetLastError();
  } else {
    BYTE *pBlock = (BYTE *)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, cbInfo + 16);
    FixedFileInfo *pFixed = nullptr;
    UINT cbFixed = 0;
    if (!pBlock) {
      dwResult = ERROR_NOT_ENOUGH_MEMORY;
    } else if (!pfnInfo(pszPath, dwHandle, cbInfo + 16, pBlock) ||
               !pfnQuery(pBlock, "\\", (LPVOID *)&pFixed, &cbFixed) || cbFixed < sizeof(FixedFileInfo)) {
      dwResult = GetLastError() ? GetLastError() : DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND);
    } else {
      if (pdwHigh) *pdwHigh = bFileVersion ? pFixed->dwFileVersionMS : pFixed->dwProductVersionMS;
      if (pdwLow) *pdwLow = bFileVersion ? pFixed->dwFileVersionLS : pFixed->dwProductVersionLS;
    }
    if (pBlock) HeapFree(GetProcessHeap(), 0, pBlock);
  }
  FreeLibrary(hVersion);
  return dwResult;
}

DWORD filAddDeviceLine(const char *pszConfigFile, const char *pszDriverFolder, const char *pszDriverName) {
  filRemoveLines(pszConfigFile, pszDriverName);
  std::string strDriver = JoinPath(std::string(pszDriverFolder ? pszDriverFolder : ""), pszDriverName);
  if (GetFileAttributesA(strDriver.c_str()) == INVALID_FILE_ATTRIBUTES) return ERROR_FILE_NOT_FOUND;
  std::string strText;
  DWORD dwRead = ReadConfigText(pszConfigFile, &strText);
  if (dwRead != ERROR_SUCCESS) return dwRead;
  // A line that names the driver is there already (the first 32,767 bytes are searched).
  std::string strUpper = strText.substr(0, 32767), strName = pszDriverName ? pszDriverName : "";
  if (!strUpper.empty()) CharUpperBuffA(&strUpper[0], DWORD(strUpper.size()));
  if (!strName.empty()) CharUpperBuffA(&strName[0], DWORD(strName.size()));
  if (!strName.empty() && FindText(strUpper, strName) != std::string::npos) return 0;

  char szShort[kMaxPathBuffer];
  DWORD n = GetShortPathNameA(strDriver.c_str(), szShort, sizeof(szShort));
  std::string strPath = n && n < sizeof(szShort) ? std::string(szShort) : strDriver;
  if (!strText.empty() && strText.back() == '\n') {
    strText.pop_back();
    if (!strText.empty() && strText.back() == '\r') strText.pop_back();
  }
  strText += "\r\ndevice=" + strPath + "\r\n";
  FileStream fs;
  if (!fs.Create(pszConfigFile)) return fs.GetLastErrorCode();
  DWORD dwResult = WriteWhole(fs, strText);
  fs.Close();
  return dwResult;
}
