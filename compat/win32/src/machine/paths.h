// Windows paths over the machine folder.  Every file call of the layer maps its paths here.
#ifndef W32_SRC_PATHS_H
#define W32_SRC_PATHS_H

#include <windows.h>
#include <sys/stat.h>
#include <string>

namespace w32 {

// Where a path of a caller lands on the host.
struct MappedPath {
  std::string host;       // host path: the existing names where they exist, the given names after
  bool windows = false;   // the caller gave a Windows path
  char drive = 0;         // 'A'..'Z' for a Windows path, 0 for a host path
  bool exists = false;    // the whole path exists (st holds its status)
  bool parentExists = false;  // the folder that holds the last name exists
  bool trailingSlash = false; // the caller's path ended with a separator
  std::string name;       // the last name as the caller gave it ("" for a drive root)
  struct stat st {};      // status of the path when it exists
};

// A Windows path has a drive letter ("C:...") or a backslash; any other path is the host's.
bool IsWindowsPath(const char *pszPath);

// Maps a caller's path.  Returns ERROR_SUCCESS, or ERROR_PATH_NOT_FOUND / ERROR_INVALID_NAME /
// ERROR_BAD_NETPATH when the path cannot name a file at all.  Host paths are kept unchanged.
DWORD MapPath(const char *pszPath, MappedPath *pOut);

// The machine folder (real path, no trailing slash).  bCreate makes the machine on first use.
std::string MachineRoot(bool bCreate = true);
// Forgets the cached machine folder so that the next call reads W32_MACHINE again.
void ForgetMachine();

// The host folder of a drive root: "<machine>/drive_c" for C:, "/" for Z:.
std::string DriveRoot(char cDrive);
// Windows form of an absolute host path: "C:\..." inside a drive of the machine, else "Z:\...".
std::string HostToWindows(const std::string &strHost);

// Name comparison of the file system (ASCII folding for now).
bool NamesEqual(const char *a, const char *b);

// The read-only attribute is the owner's write bit of the host file.
inline bool IsReadOnly(const struct stat &st) { return (st.st_mode & S_IWUSR) == 0; }

}  // namespace w32

#endif
