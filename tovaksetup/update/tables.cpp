// Look-ups in the built-in tables and the names of parts and package files.  The tables
// themselves are generated from the product manifest (tables_data.cpp in the build folder).
#include "tables.h"

#include <mbstring.h>
#include <stdio.h>

#include "../foundation/context.h"
#include "../foundation/textutil.h"

// The string "<unknown>" of the string tables.
#define IDS_UNKNOWN_VERSION 2418

const char *const OldPackagePrefixes[OLD_PACKAGE_PREFIX_COUNT] = {
    "mcor", "core", "skin", "f405", "h405", "f409", "h409", "f40A", "h40A", "f410",
    "h410", "pro_", "n405", "n409", "mubo", "setu", "ilnk", "rzb_", "rzbm"};

namespace {

// Formats into a buffer of nSize bytes; a longer result is cut to nSize - 1 characters.
void FormatCut(char *pszBuffer, size_t nSize, const char *pszFormat, const char *pszName, DWORD dwFirst,
               DWORD dwSecond, bool bTwoVersions) {
  int n = bTwoVersions ? _snprintf(pszBuffer, nSize, pszFormat, pszName, dwFirst, dwSecond)
                       : _snprintf(pszBuffer, nSize, pszFormat, pszName, dwFirst);
  if (n < 0 || (size_t)n >= nSize) pszBuffer[nSize - 1] = '\0';
  _mbslwr((unsigned char *)pszBuffer);
}

}  // namespace

int FindPackage(const char *pszName) {
  if (!pszName) return -1;
  for (int i = 0; i < PACKAGE_COUNT; ++i) {
    if (_mbsicmp((const unsigned char *)PackageTable[i].m_pszName, (const unsigned char *)pszName) == 0) return i;
  }
  return -1;
}

int PackageOfFile(int nFile) {
  if (nFile < 0 || nFile >= PROGRAM_FILE_COUNT) return -1;
  for (int i = 0; i < PACKAGE_COUNT; ++i) {
    const PackageRecord &pkg = PackageTable[i];
    if ((DWORD)nFile >= pkg.m_dwFirstFile && (DWORD)nFile - pkg.m_dwFirstFile < pkg.m_dwFileCount) return i;
  }
  return -1;
}

void FormatPartVersion(int nType, int nVersion, char *pszBuffer, int cbBuffer) {
  if (!pszBuffer || cbBuffer <= 0) return;
  if (nVersion == -1) {
    // A UI language without the string shows the English text rather than nothing.
    pszBuffer[0] = '\0';
    if (!g_Setup.GetString(IDS_UNKNOWN_VERSION, pszBuffer, cbBuffer))
      g_Setup.GetString(IDS_UNKNOWN_VERSION, pszBuffer, cbBuffer, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    return;
  }
  char szText[32];
  if (nType == PART_PROGRAM || nType == PART_SETUP)
    wsprintfA(szText, nVersion <= 245 ? "4.0.%d" : "4.1.%d", nVersion);
  else if (nType == PART_RZB)
    wsprintfA(szText, "%04x-%x", (DWORD)nVersion >> 8, (DWORD)nVersion & 0xFF);
  else
    wsprintfA(szText, "4.1.%d", nVersion);
  CopyTextCut(pszBuffer, (DWORD)cbBuffer, szText);
}

void FullPackageName(char *pszBuffer, const char *pszName, DWORD dwVersion) {
  FormatCut(pszBuffer, FULL_PACKAGE_NAME_SIZE, "%s-%x.rzk", pszName, dwVersion, 0, false);
}

void DiffPackageName(char *pszBuffer, const char *pszName, DWORD dwNewer, DWORD dwOlder) {
  FormatCut(pszBuffer, DIFF_PACKAGE_NAME_SIZE, "%s-%x-%x.rzk", pszName, dwNewer, dwOlder, true);
}

int NewsPackageForLanguage(LANGID wLanguage) {
  return wLanguage == MAKELANGID(LANG_CZECH, SUBLANG_DEFAULT) ? PACKAGE_NEWS_CZECH : PACKAGE_NEWS_OTHER;
}
