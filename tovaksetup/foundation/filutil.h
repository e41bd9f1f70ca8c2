// The file and folder helpers: tests, roots and free space, folder creation with the access the
// surroundings choose, the temporary folder and temporary names, copies and deletions with
// retries, deletions that respect the shared-file counts and wait for a restart where allowed,
// folder trees, line edits in small text files, and comparisons of versions and contents.
//
// They keep no state, take full ANSI paths, and log through the helper surroundings
// (helperenv.h) under the category "file".
#ifndef TOVAKSETUP_FOUNDATION_FILUTIL_H
#define TOVAKSETUP_FOUNDATION_FILUTIL_H

#include <windows.h>

#include <string>
#include <vector>

// The count of a shared file: a value named by its path under HKEY_LOCAL_MACHINE.
#define REG_SHARED_DLLS_KEY "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs"

// True when the path's attributes can be read, or reading them is refused (access denied).
bool filExists(const char *pszPath);
// True for a missing path, and for a file that opens for writing without sharing (a read-only
// file counts as writable: its attributes are cleared for the test and then put back).
bool filIsWritable(const char *pszPath);
// The root with a closing backslash: "D:\" for a drive path, "\\srv\share\" for a UNC path (the
// whole path and a backslash when it has fewer parts); empty for anything else.
void filGetRoot(const char *pszPath, char *pszRoot, DWORD cbRoot = MAX_PATH);
// True for a full path: a drive letter with its backslash ("C:\\..."), or a network path
// ("\\\\server\\...").  Anything else (empty, "C:foo", "foo\\bar") depends on the current folder.
bool filIsFullPath(const char *pszPath);
// Free bytes for the calling user on the path's volume; 2 GiB when it cannot be read.
ULONGLONG filGetFreeSpace(const char *pszPath);
// Creates the folder and every missing folder above it.  Each folder made here gets the access
// the surroundings choose for it (Windows NT).  Returns a Windows error code: 87 for an empty
// path or one without a backslash, 3 when not even its root exists, 183 when a file is in the way.
DWORD filCreatePath(const char *pszPath, LPSECURITY_ATTRIBUTES pAttributes);
// True when nothing but "." and ".." matches the pattern (a folder, a backslash and "*.*").
bool filIsFolderEmpty(const char *pszPattern);
// The temporary folder ("TEMP", else "TMP", else "C:\TEMP", expanded), with the sub-folder joined;
// with bCreate the last folder is made when missing.  Returns a Windows error code (the text is
// emptied when the folder cannot be made).
DWORD filGetTempFolder(std::string &strOut, const char *pszSubFolder, bool bCreate);
// A unique name beside the file (pszOut: 260 bytes): the system's temporary name with the file
// name as prefix, whose file is deleted again.  87 for a path without a folder.
DWORD filGetUniqueTempName(char *pszOut, const char *pszPath);
// Ten tries 200 ms apart; false when all failed.
bool filCopyRetry(const char *pszExisting, const char *pszNew);
bool filDeleteRetry(const char *pszFile);
// Replaces the destination by the source (or moves it there when the destination does not
// exist) in one step that leaves both files as they were when it fails: Windows NT moves with
// replacement; Windows 9x, which has no replacing move, moves the old file aside first and back
// when the move fails (the old copy is deleted, or at the restart when it cannot be).  Returns a
// Windows error code.
DWORD filReplaceFile(const char *pszSource, const char *pszDestination);
// Writes a whole file: the bytes go to a temporary file beside it, which replaces it only when
// every byte was written (filReplaceFile).  On a failure (a full disk, a file in use) the old
// file stays whole and no temporary file is left.  Returns a Windows error code.
DWORD filWriteWholeFile(const char *pszPath, const void *pData, DWORD dwLength);
// Deletes the file now or, when allowed and needed (or always asked), at the next restart;
// attributes are cleared first.  Returns a Windows error code.
DWORD filDeleteFile(const char *pszPath, bool bRestartAllowed, bool bAlwaysAtRestart);
// Deletes a file unless its shared-file count says it still has users.  Returns 0.
DWORD filDeleteShared(const char *pszPath, bool bClearAttributes, bool bRestartAllowed, bool bAlwaysAtRestart);
// Deletes the leftover temporary files (extension beginning with "tmp") of the matching folders
// that no restart operation waits for.  Returns 0.
DWORD filDeleteTmpFiles(const char *pszFolderPattern, bool bRecurse);
// Deletes what matches the content pattern in every folder that matches the folder pattern, then
// the folder.  Links and junctions are removed themselves, never followed.  A sub-folder that
// stays is scheduled for deletion at the restart after its contents (when allowed).  Returns 0 or
// the last error recorded.
DWORD filDeleteTree(const char *pszFolderPattern, const char *pszContentPattern, bool bRecurse, bool bRestartAllowed);
// The same for the whole tree of one folder, except the files named (full paths, in any case)
// and the folders that hold them.
DWORD filDeleteTreeExcept(const char *pszFolder, const std::vector<std::string> &keep, bool bRestartAllowed);
// Inserts a line (with its own line end) as the first entry after a lower-case section header;
// the file comes back in lower case.  Returns a Windows error code.
DWORD filInsertSectionLine(const char *pszFile, const char *pszHeader, const char *pszLine);
// Removes every line that holds the text (in any case); a final Ctrl-Z goes too.
DWORD filRemoveLines(const char *pszFile, const char *pszText);
// -1, 0 or 1: the four 16-bit fields of version A against those of version B.
int filCompareVersions(DWORD dwHighA, DWORD dwLowA, DWORD dwHighB, DWORD dwLowB);
// True when both files exist and their MD5 digests are equal (and could be made).
bool filSameDigest(const char *pszFileA, const char *pszFileB);
// Asks the system itself to delete a file at the next restart (Windows NT's delayed deletion,
// Windows 9x's WININIT.INI), at once: for deletions that come after the run's own list was handed
// over.  Returns a Windows error code.
DWORD filDeleteAtRestartNow(const char *pszPath);
// Appends the full path of every file below the folder (not of the folders themselves).
void filListFiles(const char *pszFolder, std::vector<std::string> *pFiles);
// Reads a whole file into the text.  Returns a Windows error code (8 when memory runs out).
DWORD filReadWholeFile(const char *pszPath, std::string *pText);
// A file's fixed version from its version resource: with bFileVersion the file version, else
// the product version, as high and low 32-bit words (either out may be null).  Returns a Windows
// error code (the system's for a missing file or one without a version resource).
DWORD filGetVersion(const char *pszPath, bool bFileVersion, DWORD *pdwHigh, DWORD *pdwLow);
// Makes "device=<short path of the driver>" the last line of a DOS configuration file (once:
// other lines that name the driver go first).  2 when the driver is missing.  Returns a Windows
// error code.
DWORD filAddDeviceLine(const char *pszConfigFile, const char *pszDriverFolder, const char *pszDriverName);

#endif
