// FindFirstFileA, FindNextFileA and FindClose with Windows' wildcards.
//
// A pattern is matched as Windows matches it: "?" is one character, or none before a dot and
// at the end of the name; "*" followed by "." stops at the name's last dot; a "." followed by a
// wildcard or at the end of the pattern also matches the end of a name without one.  So "*" and
// "*.*" match every name and "*." the names without a dot.  A name matches when its long name
// or its short name does, without regard to case.  The entries come in the order of their
// upper-case names, "." and ".." first in folders other than a drive root.  The search is taken
// when FindFirstFileA runs.  Trailing blanks and dots of a pattern are dropped as Windows drops
// them from every name (a dot among them stays as one: "*. " is "*."), and a device name gives
// one entry of its own, in whatever folder.
#include "errors.h"
#include "fileio.h"
#include "machine/filemeta.h"
#include "files.h"

#include <string.h>
#include <sys/stat.h>

#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace w32 {

namespace {

// Windows' forms of the wildcards after the translation of a pattern.
constexpr char kDosStar = '<', kDosQm = '>', kDosDot = '"';

char Fold(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool HasWildcards(const std::string &str) { return str.find_first_of("*?<>\"") != std::string::npos; }

std::string TranslatePattern(const std::string &strPattern) {
  std::string strOut;
  for (size_t i = 0; i < strPattern.size(); ++i) {
    char c = strPattern[i];
    char cNext = i + 1 < strPattern.size() ? strPattern[i + 1] : 0;
    if (c == '?') strOut += kDosQm;
    else if (c == '.' && (cNext == '?' || cNext == '*' || cNext == 0)) strOut += kDosDot;
    else if (c == '*' && cNext == '.') strOut += kDosStar;
    else strOut += c;
  }
  return strOut;
}

bool Match(const std::string &p, size_t pi, const std::string &n, size_t ni) {
  while (pi < p.size()) {
    char c = p[pi];
    if (c == '*' || c == kDosStar) {
      size_t nLimit = n.size();
      if (c == kDosStar) {
        size_t nDot = n.rfind('.');
        if (nDot != std::string::npos && nDot >= ni) nLimit = nDot;
      }
      for (size_t k = ni; k <= nLimit; ++k)
        if (Match(p, pi + 1, n, k)) return true;
      return false;
    }
    if (c == kDosQm) {
      if (ni >= n.size() || n[ni] == '.') {
        while (pi < p.size() && p[pi] == kDosQm) ++pi;
      } else {
        ++pi;
        ++ni;
      }
      continue;
    }
    if (c == kDosDot) {
      if (ni < n.size() && n[ni] == '.') ++ni;
      else if (ni < n.size()) return false;
      ++pi;
      continue;
    }
    if (ni >= n.size() || Fold(c) != Fold(n[ni])) return false;
    ++pi;
    ++ni;
  }
  return ni == n.size();
}

void Copy(char *pszOut, size_t nSize, const std::string &str) {
  size_t n = str.size() < nSize ? str.size() : nSize - 1;
  memcpy(pszOut, str.data(), n);
  pszOut[n] = 0;
}

// One entry as FindFirstFileA reports it; false when it is gone.
bool FillEntry(const std::string &strHost, const std::string &strName, const FileMeta *pMeta, WIN32_FIND_DATAA *pData) {
  struct stat st, stLink;
  if (lstat(strHost.c_str(), &stLink) != 0) return false;
  bool bLink = S_ISLNK(stLink.st_mode);
  if (!bLink || stat(strHost.c_str(), &st) != 0) st = stLink;
  memset(pData, 0, sizeof *pData);
  pData->dwFileAttributes = AttributesFrom(st, bLink, pMeta);
  if (bLink) pData->dwReserved0 = IO_REPARSE_TAG_SYMLINK;
  pData->ftCreationTime = CreationTimeOf(strHost, st, pMeta);
  pData->ftLastAccessTime = FileTimeFromHost(st.st_atim);
  pData->ftLastWriteTime = FileTimeFromHost(st.st_mtim);
  uint64_t nSize = S_ISDIR(st.st_mode) || bLink ? 0 : uint64_t(st.st_size);
  pData->nFileSizeHigh = DWORD(nSize >> 32);
  pData->nFileSizeLow = DWORD(nSize);
  Copy(pData->cFileName, sizeof pData->cFileName, strName);
  if (pMeta) Copy(pData->cAlternateFileName, sizeof pData->cAlternateFileName, pMeta->strShort);
  return true;
}

// The last name of a pattern as Windows takes it: without its trailing blanks and dots, but one
// dot kept when there were any, since a closing dot means "or no extension".
std::string TrimmedPattern(const std::string &strPattern) {
  std::string str = strPattern;
  bool bDot = false;
  while (!str.empty() && (str.back() == ' ' || str.back() == '.')) {
    bDot = bDot || str.back() == '.';
    str.pop_back();
  }
  return bDot ? str + "." : str;
}

// The entry FindFirstFileA gives for a device: its name as the caller spelt it, an archive
// without size or times.
void DeviceEntry(const std::string &strLastName, const std::string &strDevice, WIN32_FIND_DATAA *pData) {
  memset(pData, 0, sizeof *pData);
  pData->dwFileAttributes = FILE_ATTRIBUTE_ARCHIVE;
  Copy(pData->cFileName, sizeof pData->cFileName, strLastName.substr(0, strDevice.size()));
}

struct Search {
  std::vector<WIN32_FIND_DATAA> entries;
  size_t nNext = 0;
};

std::mutex g_searchLock;
std::set<Search *> g_searches;

// Runs a search; ERROR_SUCCESS with at least one entry, or the error FindFirstFileA reports.
DWORD RunSearch(const char *pszPattern, Search *pSearch) {
  if (!pszPattern || !*pszPattern) return ERROR_PATH_NOT_FOUND;
  std::string strPath = pszPattern;
  size_t nSep = strPath.find_last_of("\\/");
  std::string strDir, strPattern;
  if (nSep != std::string::npos) {
    strDir = strPath.substr(0, nSep + 1);
    strPattern = strPath.substr(nSep + 1);
  } else if (strPath.size() >= 2 && strPath[1] == ':') {
    strDir = strPath.substr(0, 2);
    strPattern = strPath.substr(2);
  } else {
    strDir = IsHostPath(pszPattern) ? "." : ".\\";
    strPattern = strPath;
  }
  if (strPattern.empty()) return ERROR_FILE_NOT_FOUND;

  WIN32_FIND_DATAA data;
  // A "\\?\" path is taken as it stands; a host path is the host's.
  if (!IsHostPath(pszPattern) && strncmp(pszPattern, "\\\\?\\", 4) != 0) {
    std::string strDevice;
    if (DeviceOfName(strPattern, &strDevice)) {
      DeviceEntry(strPattern, strDevice, &data);
      pSearch->entries.push_back(data);
      return ERROR_SUCCESS;
    }
    strPattern = TrimmedPattern(strPattern);
  }

  MappedPath dir;
  DWORD dwErr = MapPath(strDir.c_str(), &dir);
  if (dwErr != ERROR_SUCCESS) return dwErr;
  if (!dir.exists || !S_ISDIR(dir.st.st_mode)) return ERROR_PATH_NOT_FOUND;

  if (!HasWildcards(strPattern)) {
    // One name: the entry itself, as the folder spells it.
    MappedPath m;
    dwErr = MapPath(pszPattern, &m);
    if (dwErr != ERROR_SUCCESS) return dwErr;
    if (!m.exists) return MissingError(m);
    FileMeta meta;
    bool bMeta = GetMeta(m.host, &meta);
    if (m.name.empty() || !FillEntry(m.host, HostName(m.host), bMeta ? &meta : nullptr, &data))
      return ERROR_FILE_NOT_FOUND;
    pSearch->entries.push_back(data);
    return ERROR_SUCCESS;
  }

  std::string strMatch = TranslatePattern(strPattern);
  auto matches = [&](const std::string &strName) { return Match(strMatch, 0, strName, 0); };
  std::string strBase = dir.host.back() == '/' ? dir.host : dir.host + "/";
  bool bRoot = dir.host == "/" || (dir.windows && HostToWindows(dir.host).size() == 3);
  if (!bRoot) {
    for (const char *pszDot : {".", ".."}) {
      if (!matches(pszDot)) continue;
      std::string strHost = pszDot[1] ? HostParent(dir.host) : dir.host;
      FileMeta meta;
      bool bMeta = GetMeta(strHost, &meta);
      if (bMeta) meta.strShort.clear();
      if (FillEntry(strHost, pszDot, bMeta ? &meta : nullptr, &data)) pSearch->entries.push_back(data);
    }
  }
  for (const FolderEntry &e : ListFolder(dir.host)) {
    if (!matches(e.strName) && (e.meta.strShort.empty() || !matches(e.meta.strShort))) continue;
    if (FillEntry(strBase + e.strName, e.strName, &e.meta, &data)) pSearch->entries.push_back(data);
  }
  return pSearch->entries.empty() ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS;
}

}  // namespace

}  // namespace w32

using namespace w32;

W32API_FN HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
  auto pSearch = std::make_unique<Search>();
  DWORD dwErr = RunSearch(lpFileName, pSearch.get());
  if (dwErr != ERROR_SUCCESS) {
    SetLastError(dwErr);
    return INVALID_HANDLE_VALUE;
  }
  *lpFindFileData = pSearch->entries[0];
  pSearch->nNext = 1;
  std::lock_guard<std::mutex> lock(g_searchLock);
  Search *p = pSearch.release();
  g_searches.insert(p);
  return HANDLE(p);
}

W32API_FN BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
  std::lock_guard<std::mutex> lock(g_searchLock);
  auto it = g_searches.find(static_cast<Search *>(hFindFile));
  if (it == g_searches.end()) return WinFail(ERROR_INVALID_HANDLE);
  Search *p = *it;
  if (p->nNext >= p->entries.size()) return WinFail(ERROR_NO_MORE_FILES);
  *lpFindFileData = p->entries[p->nNext++];
  return TRUE;
}

W32API_FN BOOL WINAPI FindClose(HANDLE hFindFile) {
  std::lock_guard<std::mutex> lock(g_searchLock);
  auto it = g_searches.find(static_cast<Search *>(hFindFile));
  if (it == g_searches.end()) return WinFail(ERROR_INVALID_HANDLE);
  delete *it;
  g_searches.erase(it);
  return TRUE;
}
