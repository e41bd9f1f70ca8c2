// File attributes: the read-only bit of a file is the owner's write bit of the host file; the
// other bits, and the read-only bit of a folder, are kept in the folder's store.  A file without
// a record has the archive bit, a folder none; a host symbolic link is a reparse point.
// GetFileAttributesExA is here; GetFileAttributesA and SetFileAttributesA are in files.cpp.
#include "machine/filemeta.h"
#include "errors.h"
#include "fileio.h"
#include "files.h"

#include <errno.h>
#include <sys/stat.h>

namespace w32 {

namespace {

// The bits SetFileAttributes may change.
constexpr DWORD kSettable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                            FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

}  // namespace

DWORD AttributesFrom(const struct stat &st, bool bLink, const FileMeta *pMeta) {
  bool bRecord = pMeta && pMeta->bAttributes;
  DWORD dwAttr;
  if (S_ISDIR(st.st_mode))
    dwAttr = FILE_ATTRIBUTE_DIRECTORY | (bRecord ? pMeta->dwAttributes & kSettable : 0);
  else
    dwAttr = bRecord ? pMeta->dwAttributes & kSettable & ~DWORD(FILE_ATTRIBUTE_READONLY) : FILE_ATTRIBUTE_ARCHIVE;
  if (IsReadOnly(st)) dwAttr |= FILE_ATTRIBUTE_READONLY;
  if (bLink) dwAttr |= FILE_ATTRIBUTE_REPARSE_POINT;
  return dwAttr ? dwAttr : FILE_ATTRIBUTE_NORMAL;
}

DWORD FileAttributesOf(const MappedPath &m) {
  struct stat stLink;
  bool bLink = lstat(m.host.c_str(), &stLink) == 0 && S_ISLNK(stLink.st_mode);
  FileMeta meta;
  bool bRecord = GetMeta(m.host, &meta);
  return AttributesFrom(m.st, bLink, bRecord ? &meta : nullptr);
}

DWORD SetFileAttributesOf(const MappedPath &m, DWORD dwAttributes) {
  dwAttributes &= kSettable;
  FileMeta meta;
  bool bRecord = GetMeta(m.host, &meta) && meta.bAttributes;
  if (S_ISDIR(m.st.st_mode)) {
    // A folder without a record has no attributes; nothing to store when that stays so.
    if (bRecord ? meta.dwAttributes != dwAttributes : dwAttributes != 0) StoreAttributes(m.host, dwAttributes);
    return ERROR_SUCCESS;
  }
  mode_t mode = m.st.st_mode & 07777;
  mode = (dwAttributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~mode_t(0222)) : (mode | S_IWUSR);
  if (mode != (m.st.st_mode & 07777) && chmod(m.host.c_str(), mode) != 0) return WinErrorFromHost(errno);
  DWORD dwStored = dwAttributes & ~DWORD(FILE_ATTRIBUTE_READONLY);
  // A file without a record has the archive bit alone; nothing to store when that stays so.
  if (bRecord ? meta.dwAttributes != dwStored : dwStored != FILE_ATTRIBUTE_ARCHIVE) StoreAttributes(m.host, dwStored);
  return ERROR_SUCCESS;
}

}  // namespace w32

using namespace w32;

W32API_FN BOOL WINAPI GetFileAttributesExA(LPCSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId,
                                           LPVOID lpFileInformation) {
  if (fInfoLevelId != GetFileExInfoStandard || !lpFileInformation) return WinFail(ERROR_INVALID_PARAMETER);
  MappedPath m;
  DWORD dwErr = MapPath(lpFileName, &m);
  if (dwErr == ERROR_SUCCESS && !m.exists) dwErr = MissingError(m);
  if (dwErr != ERROR_SUCCESS) return WinFail(dwErr);
  WIN32_FILE_ATTRIBUTE_DATA &data = *static_cast<WIN32_FILE_ATTRIBUTE_DATA *>(lpFileInformation);
  data.dwFileAttributes = FileAttributesOf(m);
  data.ftCreationTime = CreationTimeOf(m.host, m.st);
  data.ftLastAccessTime = FileTimeFromHost(m.st.st_atim);
  data.ftLastWriteTime = FileTimeFromHost(m.st.st_mtim);
  uint64_t nSize = S_ISDIR(m.st.st_mode) ? 0 : uint64_t(m.st.st_size);
  data.nFileSizeHigh = DWORD(nSize >> 32);
  data.nFileSizeLow = DWORD(nSize);
  return TRUE;
}
