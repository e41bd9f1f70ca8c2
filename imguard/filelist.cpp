// Folder listings, their comparison and the wildcard match.
#include "filelist.h"

#include <mbstring.h>
#include <string.h>

#include <new>

namespace {

bool SameTime(const FILETIME &a, const FILETIME &b) {
  return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

bool SameNames(const std::string &a, const std::string &b) {
  return _mbsicmp(reinterpret_cast<const unsigned char *>(a.c_str()),
                  reinterpret_cast<const unsigned char *>(b.c_str())) == 0;
}

bool Changed(const FileEntry &oldEntry, const FileEntry &newEntry) {
  return !SameTime(oldEntry.ftCreation, newEntry.ftCreation) || !SameTime(oldEntry.ftLastWrite, newEntry.ftLastWrite) ||
         oldEntry.nSize != newEntry.nSize;
}

// The folder of a pattern "folder\*.*", with its backslash.
std::string FolderOfPattern(const char *pszPattern) {
  const char *pszLast = nullptr;
  for (const char *p = pszPattern; *p; p = CharNextA(p))
    if (*p == '\\') pszLast = p;
  return pszLast ? std::string(pszPattern, size_t(pszLast - pszPattern) + 1) : std::string();
}

size_t CharLength(const unsigned char *p) { return IsDBCSLeadByte(*p) && p[1] ? 2 : 1; }

// The match of an upper-cased pattern against an upper-cased text.
bool Match(const unsigned char *p, const unsigned char *t) {
  while (*p) {
    if (*p == '*') {
      while (*p == '*' || *p == '?') ++p;  // swallowed by the star
      if (!*p) return true;
      size_t nRun = 0;
      while (p[nRun] && p[nRun] != '*' && p[nRun] != '?' && nRun < 511) nRun += CharLength(p + nRun);
      // The literal run at each place in the text, from the left, with the rest behind it.
      for (const unsigned char *s = t; *s; s += CharLength(s))
        if (strncmp(reinterpret_cast<const char *>(s), reinterpret_cast<const char *>(p), nRun) == 0 &&
            Match(p + nRun, s + nRun))
          return true;
      return false;
    }
    if (*p == '?') {
      if (*t) t += CharLength(t);
      ++p;
      continue;
    }
    size_t n = CharLength(p);
    if (strncmp(reinterpret_cast<const char *>(p), reinterpret_cast<const char *>(t), n) != 0) return false;
    p += n;
    t += n;
  }
  return *t == 0;
}

}  // namespace

DWORD FillFileList(const char *pszPattern, FileList *pList) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA(pszPattern, &fd);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD dwError = GetLastError();
    std::string strFolder = FolderOfPattern(pszPattern);
    DWORD dwAttributes = strFolder.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(strFolder.c_str());
    if (dwError != ERROR_FILE_NOT_FOUND || dwAttributes == INVALID_FILE_ATTRIBUTES ||
        !(dwAttributes & FILE_ATTRIBUTE_DIRECTORY))
      return dwError;
    pList->clear();  // a folder with no entry at all
    return ERROR_SUCCESS;
  }
  DWORD dwResult = ERROR_SUCCESS;
  try {
    FileList list;
    do {
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      FileEntry e;
      e.strName = fd.cFileName;
      e.ftCreation = fd.ftCreationTime;
      e.ftLastAccess = fd.ftLastAccessTime;
      e.ftLastWrite = fd.ftLastWriteTime;
      e.nSize = (ULONGLONG(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
      list.push_back(e);
    } while (FindNextFileA(h, &fd));
    pList->swap(list);
  } catch (const std::bad_alloc &) {
    dwResult = ERROR_NOT_ENOUGH_MEMORY;
  }
  FindClose(h);
  return dwResult;
}

DWORD ReplicateList(const FileList &source, FileList *pTarget) {
  try {
    *pTarget = source;
  } catch (const std::bad_alloc &) {
    pTarget->clear();
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  return ERROR_SUCCESS;
}

void CompareFileLists(const FileList &oldList, const FileList &newList, std::vector<BYTE> *pFlags) {
  pFlags->assign(newList.size(), 0);
  for (size_t i = 0; i < newList.size(); ++i) {
    bool bNew = true, bChanged = false;
    for (const FileEntry &o : oldList) {
      if (!SameNames(o.strName, newList[i].strName)) continue;
      bNew = false;
      bChanged = bChanged || Changed(o, newList[i]);
    }
    (*pFlags)[i] = oldList.empty() || bNew || bChanged ? 1 : 0;
  }
}

bool MatchWildcard(const char *pszPattern, const char *pszText) {
  std::string strPattern = pszPattern, strText = pszText;
  CharUpperBuffA(&strPattern[0], DWORD(strPattern.size()));
  CharUpperBuffA(&strText[0], DWORD(strText.size()));
  return Match(reinterpret_cast<const unsigned char *>(strPattern.c_str()),
               reinterpret_cast<const unsigned char *>(strText.c_str()));
}

bool AddBackslash(char *pszText, size_t cchBuffer) {
  const char *pszLast = nullptr;
  for (const char *p = pszText; *p; p = CharNextA(p)) pszLast = p;
  if (pszLast && *pszLast == '\\') return true;
  size_t n = strlen(pszText);
  if (n + 2 > cchBuffer) return false;
  pszText[n] = '\\';
  pszText[n + 1] = 0;
  return true;
}
