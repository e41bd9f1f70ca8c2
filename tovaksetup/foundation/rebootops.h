// The program's lists of renames and deletions to be carried out at the next restart.
//
// For now they are only the lists; recording and handing them to the system come with the
// restart operations.
#ifndef TOVAKSETUP_FOUNDATION_REBOOTOPS_H
#define TOVAKSETUP_FOUNDATION_REBOOTOPS_H

#include <vector>

// One rename: the destination (its folder in short form) and the source (short form).
struct RebootRename {
  char szDestination[520];
  char szSource[520];
};

// One deletion: the short form of the path.
struct RebootDelete {
  char szPath[520];
};

typedef std::vector<RebootRename> RebootRenameList;
typedef std::vector<RebootDelete> RebootDeleteList;

// The two lists of the run (defined with the program's other global objects).
extern RebootRenameList g_RebootRenames;
extern RebootDeleteList g_RebootDeletes;

#endif
