// Windows paths over the machine folder.  Every file call of the layer maps its paths here.
#ifndef W32_SRC_PATHS_H
#define W32_SRC_PATHS_H

#include <windows.h>
#include <sys/stat.h>
#include <string>

namespace w32 {

// Where a path of a caller lands on the host.
struct MappedPath {
  std::string host;       // host path: the existing names where they exist, the given names after;
                          // for a Windows path the one canonical path (folders resolved); "" for a device
  bool windows = false;   // the caller gave a Windows path
  char drive = 0;         // 'A'..'Z' for a Windows path on a drive, 0 for a host path or a device
  bool exists = false;    // the whole path exists (st holds its status)
  bool parentExists = false;  // the folder that holds the last name exists
  bool trailingSlash = false; // the caller's path ended with a separator
  std::string name;       // the last name as the caller gave it ("" for a drive root)
  std::string device;     // the device the path names ("NUL", "CON", "COM1" ...), else ""
  struct stat st {};      // status of the path when it exists
};

// The text rule: a Windows path has a drive letter ("C:...") or a backslash.
bool IsWindowsPath(const char *pszPath);
// Paths without a drive letter or a backslash are the host's only in processes outside the
// system (tests and tools); for the machine's programs (started through the layer, or entered
// through the system's program entry) every path is a Windows path.
bool HostPathsAllowed();
bool IsHostPath(const char *pszPath);

// Maps a caller's path.  Returns ERROR_SUCCESS, or ERROR_PATH_NOT_FOUND / ERROR_FILE_NOT_FOUND /
// ERROR_INVALID_NAME / ERROR_BAD_NETPATH / ERROR_FILENAME_EXCED_RANGE when the path cannot name
// a file at all, ERROR_ACCESS_DENIED when it would leave the machine's drives.  Host paths are
// kept unchanged.
DWORD MapPath(const char *pszPath, MappedPath *pOut);

// The device a last name names, as Windows NT sees it: CON, NUL, AUX, PRN, COM1-9 and LPT1-9,
// also with an extension, blanks or a colon after them ("nul.txt", "LPT1:"), and CONIN$ and
// CONOUT$ as they stand.  *pDevice gets the device's name in upper case.
bool DeviceOfName(const std::string &strName, std::string *pDevice);

// The process's Windows current folder: a full path on a drive of the machine ("C:\WINDOWS",
// "C:\"), as it was set (the spelling of the caller).  A program started through the layer gets
// its parent's (or the one CreateProcessA was given); otherwise it is the profile's system folder.
std::string CurrentFolder();
void SetCurrentFolder(const std::string &strFullPath);
// The current folder a child process starts with (handed to it in its environment).
extern const char kCurrentFolderVariable[];

// Does the drive exist for this process?  C: ... Y: when their folders exist; Z: (the host)
// only where the machine option allows it and never for a user who is no administrator on
// Windows NT.
bool DriveAvailable(char cDrive);

// The machine folder (real path, no trailing slash).  bCreate makes the machine on first use.
std::string MachineRoot(bool bCreate = true);
// Forgets the cached machine folder so that the next call reads W32_MACHINE again.
void ForgetMachine();

// The host folder of a drive root: "<machine>/drive_c" for C:, "/" for Z:.
std::string DriveRoot(char cDrive);
// Windows form of an absolute host path: "C:\..." inside a drive of the machine, else "Z:\...".
std::string HostToWindows(const std::string &strHost);

// A host path with its links and ".." resolved (as it is when it cannot be resolved).
std::string RealHostPath(const std::string &strHost);

// Name comparison of the file system (ASCII folding for now).
bool NamesEqual(const char *a, const char *b);

// The read-only attribute is the owner's write bit of the host file.
inline bool IsReadOnly(const struct stat &st) { return (st.st_mode & S_IWUSR) == 0; }

}  // namespace w32

#endif
