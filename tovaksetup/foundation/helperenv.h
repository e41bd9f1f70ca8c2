// What the system helpers ("reg", "fil", "sec", "ini") need from the program that uses them:
// where their log lines go, how the running system is tested, which access a folder that they
// create gets, and the renames and deletions at the next restart.
//
// The helpers keep no state of their own and know neither the setup context nor the setup log,
// so that the setup-interface library can use them too.  A program plugs its surroundings in
// once (SetHelperEnv); until then, and for every callback left null, the defaults hold: nothing
// is logged, the system is told from GetVersionEx, created folders inherit their parent's
// access, and a deletion that must wait for a restart fails with its immediate error.
#ifndef TOVAKSETUP_FOUNDATION_HELPERENV_H
#define TOVAKSETUP_FOUNDATION_HELPERENV_H

#include <windows.h>
#include <stdarg.h>

#include <string>
#include <vector>

// The bits of the system test that the helpers ask for (the setup context's OsFlags).
#define HELPER_OS_WIN9X 0x1
#define HELPER_OS_WINNT 0x100

// The access that a folder which a helper has just created receives.
enum FolderAccess {
  FOLDER_ACCESS_INHERIT = 0,  // the parent's access only
  FOLDER_ACCESS_SHARED = 1,   // an inherited entry that lets every user read, write, create and delete
  FOLDER_ACCESS_PRIVATE = 2   // no entry for every user, not even an inherited one
};

struct HelperEnv {
  void *pContext;
  // One log line: level (0 min .. 3 dbg), category (1 file, 2 registry, 4 system), text.
  void (*pfnLog)(void *pContext, int nLevel, int nCategory, const char *pszText);
  // True when the running system has any bit of the mask.
  bool (*pfnCheckOs)(void *pContext, DWORD dwMask);
  // The access of a folder that was just created (a FolderAccess).
  int (*pfnFolderAccess)(void *pContext, const char *pszFolder);
  // A rename (pszTarget null: a deletion) done now or, where allowed, at the next restart; with
  // bClearAttributes the source's attributes are cleared first.  Returns a Windows error code.
  DWORD (*pfnRenameOnReboot)(void *pContext, const char *pszSource, const char *pszTarget, bool bRestartAllowed,
                             bool bAlwaysAtRestart, bool bClearAttributes);
  // True when the path already waits for a rename or deletion at the next restart.
  bool (*pfnIsPendingOnReboot)(void *pContext, const char *pszPath);
};

// Plugs a program's surroundings in (null: the defaults again).  The structure must outlive its use.
void SetHelperEnv(const HelperEnv *pEnv);
const HelperEnv *GetHelperEnv();

// The helpers' own use of the surroundings.
void HelperLog(int nLevel, int nCategory, const char *pszText);
void HelperLogF(int nLevel, int nCategory, const char *pszFormat, ...);
bool HelperCheckOs(DWORD dwMask);
int HelperFolderAccess(const char *pszFolder);
DWORD HelperRenameOnReboot(const char *pszSource, const char *pszTarget, bool bRestartAllowed, bool bAlwaysAtRestart,
                           bool bClearAttributes);
bool HelperIsPendingOnReboot(const char *pszPath);

// The folders whose new sub-folders a program shares with every user, and those it keeps to
// itself (the setup program's folder access).
struct FolderZones {
  std::string strData;    // "%RWPATH%": the product's modules keep their settings and logs there
  std::string strSetup;   // "%SETUPPATH%": the setup-interface library writes there
  std::string strAdmin;   // "%ADMINPATH%": the administrator's presets, trusted by elevated runs
  std::string strRun;     // the run folder when this run made it ("" otherwise): the parent's access only
  std::vector<std::string> named;  // folders a command line named: never given an entry
};
// The access (a FolderAccess) of a folder just made: private in the admin folder; shared in the
// data and setup folders (the folders themselves included); inherited from the parent in the
// run folder (only the run writes there), everywhere else and for the named folders.  Folders
// are compared without regard to case.
int ZoneFolderAccess(const char *pszFolder, const FolderZones &zones);

// The system test of the defaults: the platform from GetVersionEx (HELPER_OS_WIN9X or
// HELPER_OS_WINNT).
bool DefaultCheckOs(DWORD dwMask);

#endif
