// Drives and volumes: free space, drive types, volume information and the drive list.
//
// The sizes are the host file system's (statvfs) unless a test set the free space of a drive
// (W32SetDiskFreeSpace): that setting is kept in the machine folder ("freespace", lines of a
// drive letter and a number of bytes), so the programs a test starts see it too.  Clusters are
// 4,096 bytes (8 sectors of 512).  Windows 9x reports at most 2 GiB through GetDiskFreeSpaceA.
#include "errors.h"
#include "fileio.h"
#include "files.h"
#include "machine/machine.h"

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <map>

namespace w32 {

namespace {

// Both free-space calls get their bytes from one lookup, which takes the host's figures and lets a
// stored setting override them. GetDiskFreeSpaceA then divides by the cluster size, 512 * 8 =
// 4096, so the sector and cluster numbers it reports multiply back to nearly the same bytes. The
// drive queries go through a root parser and an existence check instead and never look at sizes.
constexpr DWORD kBytesPerSector = 512, kSectorsPerCluster = 8, kClusterSize = kBytesPerSector * kSectorsPerCluster;

std::string FreeSpaceFile() { return MachineRoot() + "/freespace"; }

// Read again on each call, so a change made by another process counts at once. No file gives an
// empty map, meaning no overrides. Reading stops at the first entry that does not parse, and a
// later line for the same drive wins.
std::map<char, uint64_t> ReadFreeSpaceSettings() {
  std::map<char, uint64_t> settings;
  FILE *f = fopen(FreeSpaceFile().c_str(), "r");
  if (!f) return settings;
  char c;
  unsigned long long n;
  while (fscanf(f, " %c %llu", &c, &n) == 2) settings[char(toupper((unsigned char)c))] = n;
  fclose(f);
  return settings;
}

struct Space {
  uint64_t nAvailable = 0;  // to the caller
  uint64_t nTotal = 0;
  uint64_t nFree = 0;
};

// The space of the volume that holds a path (an existing folder).
DWORD SpaceOf(LPCSTR pszPath, Space *pSpace) {
  // NULL becomes a lone backslash, which in a Windows path is the root of the current drive.
  std::string strPath = pszPath ? pszPath : "\\";
  MappedPath m;
  DWORD dwErr = MapPath(strPath.c_str(), &m);
  if (dwErr != ERROR_SUCCESS) return dwErr;
  if (!m.exists || !S_ISDIR(m.st.st_mode)) return ERROR_PATH_NOT_FOUND;
  struct statvfs vfs;
  if (statvfs(m.host.c_str(), &vfs) != 0) return WinErrorFromHost(errno);
  // statvfs counts blocks in units of f_frsize. The cast comes before the multiplication so the
  // product is formed in 64 bits. f_bavail leaves out blocks reserved for privileged users, while
  // f_bfree includes them.
  pSpace->nAvailable = uint64_t(vfs.f_bavail) * vfs.f_frsize;
  pSpace->nTotal = uint64_t(vfs.f_blocks) * vfs.f_frsize;
  pSpace->nFree = uint64_t(vfs.f_bfree) * vfs.f_frsize;
  // A path that maps to no drive letter shares the setting of drive Z.
  char cDrive = m.drive ? m.drive : 'Z';
  std::map<char, uint64_t> settings = ReadFreeSpaceSettings();
  auto it = settings.find(cDrive);
  if (it != settings.end()) {
    // The total is raised when needed so that free space never exceeds it: a setting of 10 GiB on
    // a 4 GiB volume reports 10 GiB for all three values.
    pSpace->nAvailable = pSpace->nFree = it->second;
    if (pSpace->nTotal < it->second) pSpace->nTotal = it->second;
  }
  return ERROR_SUCCESS;
}

// The drive letter of a root path ("C:\", "C:", or the current drive for NULL); 0 when the
// text is not a root.
char RootDrive(LPCSTR pszRoot) {
  std::string str;
  if (!pszRoot) {
    char sz[MAX_PATH + 1];
    DWORD n = GetCurrentDirectoryA(sizeof sz, sz);
    if (n == 0 || n >= sizeof sz) return 0;
    str = std::string(sz, 2);
  } else {
    str = pszRoot;
  }
  if (str.size() < 2 || str[1] != ':' || !isalpha((unsigned char)str[0])) return 0;
  // "C:" and "C:\" pass; "C:\dir" is too long and "C:x" has no separator in third place.
  if (str.size() > 3 || (str.size() == 3 && str[2] != '\\' && str[2] != '/')) return 0;
  return char(toupper((unsigned char)str[0]));
}

// The test for 0 lets callers pass RootDrive's result straight in, even when the text was no root.
bool DriveExists(char cDrive) { return cDrive && DriveAvailable(cDrive); }

// Counts too big for a DWORD stick at the maximum instead of wrapping: 16 TiB is 2^32 clusters,
// which would otherwise read as 0.
void SetDword(LPDWORD p, uint64_t n) {
  if (p) *p = n > 0xFFFFFFFFull ? 0xFFFFFFFF : DWORD(n);
}

}  // namespace

}  // namespace w32

using namespace w32;

W32API_FN BOOL WINAPI GetDiskFreeSpaceExA(LPCSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                                          PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes) {
  Space space;
  DWORD dwErr = SpaceOf(lpDirectoryName, &space);
  if (dwErr != ERROR_SUCCESS) return WinFail(dwErr);
  // Each output is optional, and none is written when the lookup fails.
  if (lpFreeBytesAvailableToCaller) lpFreeBytesAvailableToCaller->QuadPart = space.nAvailable;
  if (lpTotalNumberOfBytes) lpTotalNumberOfBytes->QuadPart = space.nTotal;
  if (lpTotalNumberOfFreeBytes) lpTotalNumberOfFreeBytes->QuadPart = space.nFree;
  return TRUE;
}

W32API_FN BOOL WINAPI GetDiskFreeSpaceA(LPCSTR lpRootPathName, LPDWORD lpSectorsPerCluster, LPDWORD lpBytesPerSector,
                                        LPDWORD lpNumberOfFreeClusters, LPDWORD lpTotalNumberOfClusters) {
  Space space;
  DWORD dwErr = SpaceOf(lpRootPathName, &space);
  if (dwErr != ERROR_SUCCESS) return WinFail(dwErr);
  // Uses the space available to the caller, not all free space; a partial cluster is dropped.
  uint64_t nFree = space.nAvailable / kClusterSize, nTotal = space.nTotal / kClusterSize;
  if (CurrentProfile().dwPlatformId != VER_PLATFORM_WIN32_NT) {
    // 2^31 / 4096 - 1 = 524287 clusters, or 2147479552 bytes, which still fits a signed 32-bit
    // integer.
    const uint64_t nMax = (uint64_t(1) << 31) / kClusterSize - 1;  // under 2 GiB
    if (nFree > nMax) nFree = nMax;
    if (nTotal > nMax) nTotal = nMax;
  }
  SetDword(lpSectorsPerCluster, kSectorsPerCluster);
  SetDword(lpBytesPerSector, kBytesPerSector);
  SetDword(lpNumberOfFreeClusters, nFree);
  SetDword(lpTotalNumberOfClusters, nTotal);
  return TRUE;
}

W32API_FN UINT WINAPI GetDriveTypeA(LPCSTR lpRootPathName) {
  char cDrive = RootDrive(lpRootPathName);
  // Text that is not a root and a drive that does not exist give the same answer, without setting
  // an error.
  return DriveExists(cDrive) ? DRIVE_FIXED : DRIVE_NO_ROOT_DIR;
}

W32API_FN DWORD WINAPI GetLogicalDrives(void) {
  DWORD dwDrives = 0;
  // Bit 0 stands for A, so a machine with only C and D gives 4 + 8 = 12.
  for (char c = 'A'; c <= 'Z'; ++c)
    if (DriveExists(c)) dwDrives |= DWORD(1) << (c - 'A');
  return dwDrives;
}

W32API_FN BOOL WINAPI GetVolumeInformationA(LPCSTR lpRootPathName, LPSTR lpVolumeNameBuffer, DWORD nVolumeNameSize,
                                            LPDWORD lpVolumeSerialNumber, LPDWORD lpMaximumComponentLength,
                                            LPDWORD lpFileSystemFlags, LPSTR lpFileSystemNameBuffer,
                                            DWORD nFileSystemNameSize) {
  // The root needs its closing backslash.
  if (lpRootPathName && strlen(lpRootPathName) != 3) return WinFail(ERROR_INVALID_NAME);
  char cDrive = RootDrive(lpRootPathName);
  if (!cDrive) return WinFail(ERROR_INVALID_NAME);
  if (!DriveExists(cDrive)) return WinFail(ERROR_PATH_NOT_FOUND);
  bool bNt = CurrentProfile().dwPlatformId == VER_PLATFORM_WIN32_NT;
  const char *pszFileSystem = bNt ? "NTFS" : "FAT32";
  // Buffer sizes are checked before anything is written, so a failing call leaves the outputs
  // untouched. The file system name needs its terminator too: 5 bytes for "NTFS", 6 for "FAT32".
  if ((lpVolumeNameBuffer && nVolumeNameSize < 1) ||
      (lpFileSystemNameBuffer && nFileSystemNameSize < strlen(pszFileSystem) + 1))
    return WinFail(ERROR_BAD_LENGTH);
  if (lpVolumeNameBuffer) lpVolumeNameBuffer[0] = 0;
  if (lpVolumeSerialNumber) *lpVolumeSerialNumber = VolumeSerialOf(cDrive);
  if (lpMaximumComponentLength) *lpMaximumComponentLength = 255;
  if (lpFileSystemFlags)
    *lpFileSystemFlags = bNt ? FILE_CASE_SENSITIVE_SEARCH | FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK |
                                   FILE_PERSISTENT_ACLS
                             : FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK;
  if (lpFileSystemNameBuffer) strcpy(lpFileSystemNameBuffer, pszFileSystem);
  return TRUE;
}

W32API_FN BOOL W32SetDiskFreeSpace(char cDrive, ULONGLONG qwFreeBytes) {
  cDrive = char(toupper((unsigned char)cDrive));
  if (cDrive < 'A' || cDrive > 'Z') return WinFail(ERROR_INVALID_PARAMETER);
  // The whole file is rewritten below, so the settings of the other drives must be read first to
  // survive.
  std::map<char, uint64_t> settings = ReadFreeSpaceSettings();
  // The all-ones value removes the override, and the host's figures apply again. Zero is a real
  // setting: a full drive.
  if (qwFreeBytes == ~ULONGLONG(0)) settings.erase(cDrive);
  else settings[cDrive] = qwFreeBytes;
  std::string strPath = FreeSpaceFile();
  // Written beside the real file and renamed over it, so a reader finds either the old settings or
  // the new ones, never half a file. The process id keeps two processes from sharing a temporary
  // file.
  std::string strTemp = strPath + "." + std::to_string(getpid()) + ".tmp";
  FILE *f = fopen(strTemp.c_str(), "w");
  if (!f) return WinFail(WinErrorFromHost(errno));
  for (const auto &s : settings) fprintf(f, "%c %llu\n", s.first, (unsigned long long)s.second);
  // Buffered output may fail only at fclose, so its result decides whether the rename happens;
  // otherwise the old settings stay in place.
  bool bOk = fclose(f) == 0 && rename(strTemp.c_str(), strPath.c_str()) == 0;
  if (!bOk) {
    unlink(strTemp.c_str());
    return WinFail(WinErrorFromHost(errno));
  }
  return TRUE;
}
