// Renames and deletions at the next restart.
//
// A file the setup program must replace or delete may be in use by a running part of the
// product.  filRenameOnReboot tries the move or deletion at once; when that fails it parks the
// replacement under a temporary name beside its destination, or records the deletion, in the
// run's two lists.  At the end of the run filCommitRebootOperations hands both lists to the
// system: on Windows NT as renames and deletions delayed until the next restart, on Windows 9x
// as lines of the "[rename]" section of WININIT.INI.  Everything left for the restart sets the
// context's reboot-required flag.
#ifndef TOVAKSETUP_FOUNDATION_REBOOTOPS_H
#define TOVAKSETUP_FOUNDATION_REBOOTOPS_H

#include <windows.h>

#include <string>
#include <vector>

// One rename: the destination (its folder in short form, its name as given) and the source
// (short form, or as given when it has none).
struct RebootRename {
  char szDestination[520];
  char szSource[520];
};

// One deletion: the short form of the path (or the path itself).
struct RebootDelete {
  char szPath[520];
};

typedef std::vector<RebootRename> RebootRenameList;
typedef std::vector<RebootDelete> RebootDeleteList;

// The two lists of the run (defined with the program's other global objects).  They are only
// appended to, and filtered when handed over.
extern RebootRenameList g_RebootRenames;
extern RebootDeleteList g_RebootDeletes;

// Where filIsPendingOnReboot looks.
enum PendingMode { PENDING_OWN_LISTS = 0, PENDING_SYSTEM = 1 };

// Replaces the destination by the source, or deletes the source when no destination is given:
// at once unless bAlwaysAtRestart, else (or when that fails and bRestartAllowed) at the next
// restart.  With bClearAttributes both files are made normal first.  Neither file is ever lost:
// a move that fails leaves the destination as it was.  Returns a Windows error code (2 for a
// missing source).
DWORD filRenameOnReboot(const char *pszSource, const char *pszDestination, bool bRestartAllowed,
                        bool bAlwaysAtRestart, bool bClearAttributes);
// Appends a rename (with a destination) or a deletion (without) to the run's lists.
void filScheduleOnReboot(const char *pszSource, const char *pszDestination);
// True when the path waits for the restart: in the run's own lists (as a rename's destination or
// a deletion) or in the system's pending operations.  Paths are compared as the files they name:
// full, with their folders and existing names in short form, without regard to case.
bool filIsPendingOnReboot(const char *pszPath, int nMode);
// The file that a rename of the run's list puts in the path's place at the next restart (the
// last such rename); false when none waits for it.
bool filPendingReplacement(const char *pszPath, std::string *pstrSource);
// Hands the lists to the system, leaving out deletions of the kept paths (nKept const char *
// arguments) and of files a rename replaces.  Returns the last Windows error (0 when every
// operation was accepted).
DWORD filCommitRebootOperations(int nKept, ...);

#endif
