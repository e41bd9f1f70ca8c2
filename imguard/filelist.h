// Listings of a folder and what changed between two of them; the name helpers of the monitor.
#ifndef IMGUARD_FILELIST_H
#define IMGUARD_FILELIST_H

#include <windows.h>

#include <string>
#include <vector>

// One file of a listing, as the directory listing reports it.
struct FileEntry {
  std::string strName;  // without folder
  FILETIME ftCreation;
  FILETIME ftLastAccess;
  FILETIME ftLastWrite;
  ULONGLONG nSize;
};
typedef std::vector<FileEntry> FileList;

// The files (not folders) the pattern finds, in the listing's order; the listing is unchanged
// on an error.  A folder without any entry (an empty drive root) gives an empty listing.
DWORD FillFileList(const char *pszPattern, FileList *pList);
// A copy of every entry; 8 when memory runs out.
DWORD ReplicateList(const FileList &source, FileList *pTarget);
// Sets a flag (one per entry of the new listing) for each new or changed file: every file when
// the old listing is empty, else the files no old entry has the name of (without regard to
// case) and those whose creation time, last-write time or size changed.  The last-access time
// does not count: the scanner's own read changes it.
void CompareFileLists(const FileList &oldList, const FileList &newList, std::vector<BYTE> *pFlags);
// "*" matches any run of characters, "?" one character (or nothing at the end of the text);
// without regard to case, double-byte characters respected.
bool MatchWildcard(const char *pszPattern, const char *pszText);
// Appends a backslash unless the text ends with one; false when the buffer has no room.
bool AddBackslash(char *pszText, size_t cchBuffer);

#endif
