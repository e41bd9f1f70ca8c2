// The run folder of a run and its holder, a global of the program.
//
// The run folder is either the folder that "/sfxstorage" names or one the run makes in the
// system's temporary folder, named after TEMP_STORAGE_TEMPLATE.  A run marks its run folder with a
// file it holds open until the process ends, so that another run never removes or empties it.
#ifndef TOVAKSETUP_FOUNDATION_TEMPSTORAGE_H
#define TOVAKSETUP_FOUNDATION_TEMPSTORAGE_H

#include <windows.h>

#include <string>

// The name of a run folder: six "X" made unique, and the pattern of every run folder.
#define TEMP_STORAGE_TEMPLATE "_wq_lumI.tm~XXXXXX"
#define TEMP_STORAGE_PATTERN "_wq_lumI.tm~*"
// The mark a run keeps open in its run folder.
#define TEMP_STORAGE_MARK "_wq_lumI.run"

class TempStorage {
public:
  TempStorage() = default;
  // Unless keep is set: removes the run folders of the pattern (the own one included); files
  // still in use are handed to the system for deletion at the next restart.
  ~TempStorage();
  TempStorage(const TempStorage &) = delete;
  TempStorage &operator=(const TempStorage &) = delete;

  bool m_bKeep = false;      // set: the run folder stays after the run (the next run removes it)
  bool m_bCreated = false;   // this run made its run folder
  HANDLE m_hMark = INVALID_HANDLE_VALUE;  // the run folder's mark, open for the whole run
  std::string m_strMark;     // its path
};

// The program's run folder holder (defined with the program's other global objects).
extern TempStorage g_TempStorage;

// Gives the run its run folder: without one given (strTempPath empty) the folders of earlier runs
// are removed and a new one is made; the folder is marked as this run's in every case.
void CreateTempStorage(TempStorage &storage, std::string &strTempPath);
// True once CreateTempStorage made the run folder of this process (not one that "/sfxstorage" named).
bool RunFolderMadeByThisRun();
// Removes every run folder of the pattern in the system's temporary folder that no running run
// holds; at exit (bAtExit) a file that cannot be deleted is deleted at the next restart.
void RemoveOldTempFolders(bool bAtExit);
// Replaces the six "X" at the end of the name: the last five by the five lowest decimal digits
// of the thread's id, the first by the first letter from "a" to "z" that gives a name not yet
// there.  False (the name unchanged) when every letter is taken.
bool MakeUniqueName(char *pszName);

#endif
