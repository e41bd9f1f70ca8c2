// Names and paths: GetFullPathNameA, GetShortPathNameA, GetLongPathNameA, SearchPathA and
// GetTempFileNameA.
#include "errors.h"
#include "machine/filemeta.h"
#include "files.h"
#include "machine/machine.h"
#include "machine/share.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <vector>

namespace w32 {

namespace {

bool IsSep(char c) { return c == '\\' || c == '/'; }

std::vector<std::string> SplitComponents(const std::string &str) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < str.size()) {
    while (i < str.size() && IsSep(str[i])) ++i;
    size_t nStart = i;
    while (i < str.size() && !IsSep(str[i])) ++i;
    if (i > nStart) parts.push_back(str.substr(nStart, i - nStart));
  }
  return parts;
}

std::string CurrentDirectoryText() {
  char sz[MAX_PATH + 1];
  DWORD n = GetCurrentDirectoryA(sizeof sz, sz);
  return n > 0 && n < sizeof sz ? std::string(sz) : std::string("C:\\");
}

// Copies a result the way the path functions return it: the length without the terminator, or,
// when the buffer is too small, the size it needs.
DWORD CopyOut(const std::string &str, LPSTR pszOut, DWORD nSize) {
  if (!pszOut || str.size() + 1 > nSize) return DWORD(str.size() + 1);
  memcpy(pszOut, str.c_str(), str.size() + 1);
  return DWORD(str.size());
}

// Splits the current directory ("C:\\dir\\sub", always on a drive) into its root and its names.
void SplitRoot(const std::string &strCwd, std::string *pRoot, std::vector<std::string> *pNames) {
  *pRoot = strCwd.substr(0, 2) + "\\";
  *pNames = SplitComponents(strCwd.substr(2));
}

}  // namespace

std::string FullWindowsPath(const std::string &strPath, size_t *pnFilePart) {
  std::string strRoot, strText = strPath;
  std::vector<std::string> names, rest;
  std::string strCwd = CurrentDirectoryText();
  if (!strText.empty() && strText[0] == '/' && IsHostPath(strText.c_str())) {
    // A host path: its Windows form.
    strText = HostToWindows("/").substr(0, 2) + strText;
  }
  // A device is "\\.\" and its name, in whatever folder it was named.
  size_t nLast = strText.find_last_of("\\/");
  std::string strLast = nLast == std::string::npos ? strText : strText.substr(nLast + 1);
  std::string strDevice;
  if (strText.compare(0, 4, "\\\\?\\") != 0 && DeviceOfName(strLast, &strDevice)) {
    if (pnFilePart) *pnFilePart = 4;
    return "\\\\.\\" + strLast.substr(0, strDevice.size());
  }
  if (strText.size() >= 2 && IsSep(strText[0]) && IsSep(strText[1])) {
    // "\\server\share\...": the share is the root.
    rest = SplitComponents(strText);
    strRoot = "\\\\";
    for (size_t i = 0; i < 2 && !rest.empty(); ++i) {
      strRoot += rest.front() + "\\";
      rest.erase(rest.begin());
    }
  } else if (strText.size() >= 2 && strText[1] == ':') {
    char cDrive = char(toupper((unsigned char)strText[0]));
    strRoot = std::string(1, strText[0]) + ":\\";
    std::string strAfter = strText.substr(2);
    // "X:name" is relative to the current directory when that is on drive X.
    if ((strAfter.empty() || !IsSep(strAfter[0])) && toupper((unsigned char)strCwd[0]) == cDrive)
      SplitRoot(strCwd, &strRoot, &names);
    rest = SplitComponents(strAfter);
  } else {
    std::vector<std::string> cwdNames;
    SplitRoot(strCwd, &strRoot, &cwdNames);
    if (strText.empty() || !IsSep(strText[0])) names = cwdNames;
    rest = SplitComponents(strText);
  }
  for (std::string &strName : rest) {
    if (strName == ".") continue;
    if (strName == "..") {
      if (!names.empty()) names.pop_back();
      continue;
    }
    while (!strName.empty() && (strName.back() == '.' || strName.back() == ' ')) strName.pop_back();
    if (!strName.empty()) names.push_back(strName);
  }
  std::string strOut = strRoot;
  size_t nFilePart = std::string::npos;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) strOut += '\\';
    if (i + 1 == names.size()) nFilePart = strOut.size();
    strOut += names[i];
  }
  if (!names.empty() && !strPath.empty() && IsSep(strPath.back())) {
    strOut += '\\';
    nFilePart = std::string::npos;
  }
  if (pnFilePart) *pnFilePart = nFilePart;
  return strOut;
}

namespace {

// Rewrites the names of an existing path, and only those that need it: bShort gives the 8.3
// name of each name that is no 8.3 name, else the long name of each name with a "~" in it (a
// short name).  Everything else stays as the caller passed it: relative paths, separators, case,
// a "\\?\" prefix.
DWORD ConvertPath(LPCSTR pszPath, bool bShort, std::string *pOut) {
  if (!pszPath) return ERROR_INVALID_PARAMETER;
  if (!*pszPath) return ERROR_PATH_NOT_FOUND;
  MappedPath m;
  DWORD dwErr = MapPath(pszPath, &m);
  if (dwErr != ERROR_SUCCESS) return dwErr;
  if (!m.exists) return MissingError(m);
  std::string strPath = pszPath;
  // The text up to the first name stays; every name after it is looked at in turn.
  size_t nPos = strPath.compare(0, 4, "\\\\?\\") == 0 ? 4 : 0;
  if (strPath.size() >= nPos + 2 && strPath[nPos + 1] == ':') nPos += 2;
  while (nPos < strPath.size() && IsSep(strPath[nPos])) ++nPos;
  std::string strOut = strPath.substr(0, nPos);
  while (nPos < strPath.size()) {
    size_t nEnd = nPos;
    while (nEnd < strPath.size() && !IsSep(strPath[nEnd])) ++nEnd;
    std::string strName = strPath.substr(nPos, nEnd - nPos);
    bool bConvert = bShort ? !IsShortName(strName) : strName.find('~') != std::string::npos;
    if (strName != "." && strName != ".." && bConvert) {
      // A relative Windows path stays one when its first name alone is looked up.
      std::string strPrefix = strPath.substr(0, nEnd);
      if (m.windows && !IsWindowsPath(strPrefix.c_str())) strPrefix = ".\\" + strPrefix;
      MappedPath part;
      if (MapPath(strPrefix.c_str(), &part) != ERROR_SUCCESS || !part.exists) return MissingError(part);
      if (bShort) {
        std::string strShort = ShortNameOf(part.host);
        if (!strShort.empty()) strName = strShort;
      } else {
        strName = HostName(part.host);
      }
    }
    strOut += strName;
    nPos = nEnd;
    while (nPos < strPath.size() && IsSep(strPath[nPos])) strOut += strPath[nPos++];
  }
  *pOut = strOut;
  return ERROR_SUCCESS;
}

// The full path of a path into a caller's buffer, with where its file part starts.
DWORD CopyFullPath(const std::string &strPath, LPSTR pszOut, DWORD nSize, LPSTR *ppFilePart) {
  size_t nFilePart;
  std::string strFull = FullWindowsPath(strPath, &nFilePart);
  DWORD n = CopyOut(strFull, pszOut, nSize);
  if (n < nSize && ppFilePart) *ppFilePart = nFilePart == std::string::npos ? nullptr : pszOut + nFilePart;
  return n;
}

// GetShortPathNameA and GetLongPathNameA.
DWORD ConvertPathTo(LPCSTR pszPath, bool bShort, LPSTR pszOut, DWORD nSize) {
  std::string str;
  DWORD dwErr = ConvertPath(pszPath, bShort, &str);
  if (dwErr != ERROR_SUCCESS) {
    SetLastError(dwErr);
    return 0;
  }
  return CopyOut(str, pszOut, nSize);
}

// The items of a ";" list, empty ones left out.
std::vector<std::string> SplitList(const std::string &strList) {
  std::vector<std::string> items;
  size_t nStart = 0;
  while (nStart <= strList.size()) {
    size_t nEnd = strList.find(';', nStart);
    if (nEnd == std::string::npos) nEnd = strList.size();
    if (nEnd > nStart) items.push_back(strList.substr(nStart, nEnd - nStart));
    nStart = nEnd + 1;
  }
  return items;
}

bool Exists(const std::string &strPath) {
  MappedPath m;
  return MapPath(strPath.c_str(), &m) == ERROR_SUCCESS && m.exists;
}

std::string JoinWindows(const std::string &strDir, const std::string &strName) {
  if (strDir.empty()) return strName;
  return IsSep(strDir.back()) ? strDir + strName : strDir + "\\" + strName;
}

// The folders SearchPathA looks in without a path of its own.
std::vector<std::string> SearchFolders() {
  std::vector<std::string> folders;
  char szModule[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, szModule, sizeof szModule);
  if (n > 0 && n < sizeof szModule) {
    std::string str(szModule, n);
    size_t nSep = str.find_last_of("\\/");
    if (nSep != std::string::npos) folders.push_back(str.substr(0, nSep + 1));
  }
  folders.push_back(CurrentDirectoryText());
  const W32Profile &p = CurrentProfile();
  folders.push_back(p.szSystemDir);
  if (p.dwPlatformId == VER_PLATFORM_WIN32_NT) folders.push_back(std::string(p.szWindowsDir) + "\\system");
  folders.push_back(p.szWindowsDir);
  // PATH of the process's environment.
  DWORD nPath = GetEnvironmentVariableA("PATH", nullptr, 0);
  if (nPath > 0) {
    std::string strPath(nPath, '\0');
    strPath.resize(GetEnvironmentVariableA("PATH", &strPath[0], nPath));
    for (const std::string &strDir : SplitList(strPath)) folders.push_back(strDir);
  }
  return folders;
}

std::atomic<unsigned> g_nTempCounter{0};

}  // namespace

}  // namespace w32

using namespace w32;

W32API_FN DWORD WINAPI GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR *lpFilePart) {
  if (!lpFileName || !*lpFileName) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  return CopyFullPath(lpFileName, lpBuffer, nBufferLength, lpFilePart);
}

W32API_FN DWORD WINAPI GetShortPathNameA(LPCSTR lpszLongPath, LPSTR lpszShortPath, DWORD cchBuffer) {
  return ConvertPathTo(lpszLongPath, true, lpszShortPath, cchBuffer);
}

W32API_FN DWORD WINAPI GetLongPathNameA(LPCSTR lpszShortPath, LPSTR lpszLongPath, DWORD cchBuffer) {
  return ConvertPathTo(lpszShortPath, false, lpszLongPath, cchBuffer);
}

W32API_FN DWORD WINAPI SearchPathA(LPCSTR lpPath, LPCSTR lpFileName, LPCSTR lpExtension, DWORD nBufferLength,
                                   LPSTR lpBuffer, LPSTR *lpFilePart) {
  if (!lpFileName || !*lpFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string strName = lpFileName;
  size_t nLastSep = strName.find_last_of("\\/:");
  std::string strLast = nLastSep == std::string::npos ? strName : strName.substr(nLastSep + 1);
  if (lpExtension && *lpExtension && strLast.find('.') == std::string::npos) strName += lpExtension;
  std::vector<std::string> candidates;
  bool bAbsolute = IsSep(strName[0]) || (strName.size() >= 2 && strName[1] == ':');
  if (bAbsolute) {
    candidates.push_back(strName);
  } else if (lpPath) {
    for (const std::string &strDir : SplitList(lpPath)) candidates.push_back(JoinWindows(strDir, strName));
  } else {
    for (const std::string &strDir : SearchFolders()) candidates.push_back(JoinWindows(strDir, strName));
  }
  for (const std::string &strCandidate : candidates) {
    if (Exists(strCandidate)) return CopyFullPath(strCandidate, lpBuffer, nBufferLength, lpFilePart);
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return 0;
}

W32API_FN UINT WINAPI GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName) {
  if (!lpPathName || !lpTempFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string strPrefix = lpPrefixString ? std::string(lpPrefixString).substr(0, 3) : std::string();
  auto nameFor = [&](unsigned nUnique) {
    char szHex[8];
    snprintf(szHex, sizeof szHex, "%X", nUnique & 0xFFFF);
    return JoinWindows(lpPathName, strPrefix + szHex + ".tmp");
  };
  MappedPath dir;
  DWORD dwErr = MapPath(lpPathName, &dir);
  if (dwErr != ERROR_SUCCESS || !dir.exists || !S_ISDIR(dir.st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return 0;
  }
  if (uUnique != 0) {
    // The name alone in a folder that exists; nothing is created.
    std::string str = nameFor(uUnique);
    if (str.size() >= MAX_PATH) {
      SetLastError(ERROR_BUFFER_OVERFLOW);
      return 0;
    }
    memcpy(lpTempFileName, str.c_str(), str.size() + 1);
    return uUnique & 0xFFFF;
  }
  // Numbers are tried in turn from a start that differs between calls and processes.
  unsigned nStart = unsigned(std::chrono::steady_clock::now().time_since_epoch().count() / 1000) +
                    unsigned(getpid()) * 7919u + g_nTempCounter++;
  for (unsigned i = 0; i < 0x10000; ++i) {
    unsigned nUnique = (nStart + i) & 0xFFFF;
    if (nUnique == 0) continue;
    std::string str = nameFor(nUnique);
    if (str.size() >= MAX_PATH) {
      SetLastError(ERROR_BUFFER_OVERFLOW);
      return 0;
    }
    OpenRequest req;
    req.nAccess = O_WRONLY;
    req.bCreate = req.bExclusive = true;
    req.bNoInherit = true;
    int fd, nToken;
    MappedPath m;
    dwErr = OpenFile(str.c_str(), req, &fd, &nToken, &m);
    if (dwErr == ERROR_FILE_EXISTS || (dwErr == ERROR_ACCESS_DENIED && m.exists)) continue;
    if (dwErr != ERROR_SUCCESS) {
      SetLastError(dwErr);
      return 0;
    }
    close(fd);
    ReleaseShare(nToken);
    memcpy(lpTempFileName, str.c_str(), str.size() + 1);
    return nUnique;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}
