// Program-file installation: which files are present and current, and the extraction of the
// others from the full package files in the setup folder.
#include <string.h>

#include <string>

#include "../../filesig/md5.h"
#include "../../filesig/package.h"
#include "../foundation/context.h"
#include "../foundation/filutil.h"
#include "../foundation/rebootops.h"
#include "../foundation/results.h"
#include "../foundation/setuplog.h"
#include "../foundation/textutil.h"
#include "downloadmanager.h"
#include "packageinfo.h"
#include "packageload.h"
#include "packagemanager.h"

namespace {

const char kExtractedName[] = "onefile";

// Progress events of the installation.
enum { EVT_TEXT = 3, EVT_TOTAL_BYTES = 5, EVT_BYTES = 6 };

void Progress(int nEvent, int nValue, const char *pszText) {
  PrgCallbackFn pfn = g_DownloadManager.m_Client.m_pfnCallback;
  if (pfn) pfn(nEvent, nValue, pszText);
}

bool IsSystemFolder(const char *pszFolder) { return lstrcmpiA(pszFolder, "%SYS%\\") == 0; }

// FILETIME of a time in seconds since 1970.
FILETIME UnixToFileTime(DWORD dwTime) {
  ULONGLONG ull = ((ULONGLONG)dwTime + 11644473600ull) * 10000000ull;
  FILETIME ft;
  ft.dwLowDateTime = (DWORD)ull;
  ft.dwHighDateTime = (DWORD)(ull >> 32);
  return ft;
}

}  // namespace

std::string PackageManagerPro::ProgramFilePath(int nFile) {
  const ProgramFileRecord &row = ProgramFileTable[nFile];
  std::string strPath;
  g_Setup.ExpandPath(strPath, (std::string(row.m_pszFolder) + row.m_pszName).c_str());
  return strPath;
}

void PackageManagerPro::SetSfxComponentsBitmap() {
  m_SfxMissing.ClearAll();
  if (g_Setup.m_nDldSrc != DLDSRC_SFX) return;
  for (int c = 0; c < COMPONENT_COUNT; ++c) {
    const ComponentRecord &comp = ComponentTable[c];
    if (comp.m_wFilesCount == 0) continue;
    int nPackage = PackageOfFile(ComponentFileList[comp.m_wFilesFirst]);
    if (nPackage < 0) continue;
    char szName[FULL_PACKAGE_NAME_SIZE];
    FullPackageName(szName, PackageTable[nPackage].m_pszName, PackageTable[nPackage].m_dwBuiltinVersion);
    std::string strPath;
    g_Setup.ExpandPath(strPath, "%TEMP%", szName);
    m_SfxMissing.SetBit(c, !filExists(strPath.c_str()));
  }
}

bool PackageManagerPro::FileDigestMatches(const char *pszPath, int nFile) {
  BYTE abDigest[16];
  Md5File(abDigest, pszPath, 0, 0);
  return memcmp(abDigest, ProgramFileTable[nFile].m_Digest, sizeof(abDigest)) == 0;
}

bool PackageManagerPro::FileUnchanged(int nFile) { return FileDigestMatches(ProgramFilePath(nFile).c_str(), nFile); }

bool PackageManagerPro::FileVersionNotOlder(int nFile) {
  const ProgramFileRecord &row = ProgramFileTable[nFile];
  DWORD dwHigh = 0, dwLow = 0;
  if (filGetVersion(ProgramFilePath(nFile).c_str(), true, &dwHigh, &dwLow) != ERROR_SUCCESS) return false;
  return filCompareVersions(dwHigh, dwLow, row.m_dwVersionHigh, row.m_dwVersionLow) >= 0;
}

void PackageManagerPro::SetExistingFilesBitmap() {
  m_ExistingFiles.ClearAll();
  int nCounted = 0;
  for (int c = 0; c < COMPONENT_COUNT; ++c) {
    const ComponentRecord &comp = ComponentTable[c];
    // Whether the component passes the system and edition tests is the same for all its files.
    int nSelectable = -1;
    for (int k = comp.m_wFilesFirst; k < comp.m_wFilesFirst + comp.m_wFilesCount; ++k) {
      const int nFile = ComponentFileList[k];
      const std::string strPath = ProgramFilePath(nFile);
      if (!filExists(strPath.c_str()) || filIsPendingOnReboot(strPath.c_str(), PENDING_OWN_LISTS) ||
          filIsPendingOnReboot(strPath.c_str(), PENDING_SYSTEM))
        continue;
      if (nSelectable < 0) nSelectable = IsComponentSelectable(c, false, true, true) ? 1 : 0;
      if (!nSelectable) continue;
      ++nCounted;
      SelectComponent(m_Components, c);
      const DWORD dwFlags = ProgramFileTable[nFile].m_dwFlags;
      bool bCurrent = (dwFlags & PFFLAG_NEVER_OVERWRITE)  ? true
                      : (dwFlags & PFFLAG_VERSION_RULE) ? FileVersionNotOlder(nFile)
                                                        : FileUnchanged(nFile);
      m_ExistingFiles.SetBit(nFile, bCurrent);
    }
  }
  g_SetupLog.Printf(LOG_VRB, LOGCAT_FILE, "SetExistingFilesBitmap: %d->%d->%d", PROGRAM_FILE_COUNT, nCounted,
                    m_ExistingFiles.Count());
}

DWORD PackageManagerPro::GetNeededBytes(const BitSet &, const BitSet &components) {
  BitSet files(PROGRAM_FILE_COUNT);
  ComponentsToFiles(files, components);
  FilterOutExistingFiles(files, m_ExistingFiles);
  DWORD dwTotal = 0;
  for (int f = 0; f < PROGRAM_FILE_COUNT; ++f)
    if (!files.IsBitClear(f)) dwTotal += ProgramFileTable[f].m_dwSize;
  return dwTotal;
}

bool PackageManagerPro::LoadPackageBuffer(PackageBuffer &buffer, const char *pszPath) {
  FreePackageBuffer(buffer);
  buffer.m_bLoaded = LoadFullPackage(pszPath, &buffer.m_pData, &buffer.m_dwLength);
  return buffer.m_bLoaded;
}

bool PackageManagerPro::WriteBufferRange(const PackageBuffer &buffer, const char *pszPath, DWORD dwOffset,
                                         DWORD dwLength, DWORD dwTime) {
  if (!buffer.m_bLoaded || (ULONGLONG)dwOffset + dwLength > buffer.m_dwLength) return false;
  HANDLE h = CreateFileA(pszPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD dwWritten = 0;
  bool bOk = WriteFile(h, buffer.m_pData + dwOffset, dwLength, &dwWritten, nullptr) && dwWritten == dwLength;
  // The installed file carries the time the tables give it (access and modification).
  FILETIME ft = UnixToFileTime(dwTime);
  bOk = SetFileTime(h, nullptr, &ft, &ft) && bOk;
  bOk = CloseHandle(h) && bOk;
  return bOk;
}

void PackageManagerPro::FreePackageBuffer(PackageBuffer &buffer) {
  if (buffer.m_pData) ::FreePackageBuffer(buffer.m_pData);
  buffer.m_pData = nullptr;
  buffer.m_dwLength = 0;
  buffer.m_bLoaded = false;
}

DWORD PackageManagerPro::InstallFile(int nFile, const char *pszExtracted) {
  const ProgramFileRecord &row = ProgramFileTable[nFile];
  const std::string strDestination = ProgramFilePath(nFile);
  if (filExists(strDestination.c_str()) && FileUnchanged(nFile)) {
    g_SetupLog.AddPair(LOG_VRB, LOGCAT_FILE, "Skip file:", strDestination.c_str());
    return 0;
  }
  // The system's file-protection cache would bring back its own copy of a system file.
  if (IsSystemFolder(row.m_pszFolder)) {
    std::string strCache;
    g_Setup.ExpandPath(strCache, "%SYS%\\dllcache", row.m_pszName);
    if (filExists(strCache.c_str())) {
      SetFileAttributesA(strCache.c_str(), FILE_ATTRIBUTE_NORMAL);
      CopyFileA(pszExtracted, strCache.c_str(), FALSE);
    }
  }
  // A file in use may be replaced now only by an installation, with "/overwrite" or when its row
  // asks for it; every other replacement waits for the restart.
  const bool bNow = g_Setup.m_nOperation == INST_OP_INSTALL || g_Setup.m_bOverwrite || (row.m_dwFlags & PFFLAG_DIRECT);
  DWORD dwResult = filRenameOnReboot(pszExtracted, strDestination.c_str(), true, !bNow, true);
  if (dwResult) {
    g_SetupLog.Printf(LOG_MIN, LOGCAT_FILE, "ERROR:Install file:%s, code:0x%08X", strDestination.c_str(), dwResult);
    return dwResult;
  }
  g_Setup.m_bSomethingDone = true;
  g_SetupLog.AddPair(LOG_VRB, LOGCAT_FILE, "Installed file:", strDestination.c_str());
  return 0;
}

DWORD PackageManagerPro::Extract() {
  BitSet files(PROGRAM_FILE_COUNT);
  ComponentsToFiles(files, m_Components);

  // "/overwrite" asks for every needed file to be writable now; a locked one ends the
  // installation before anything is changed.  The files looked at are those that will be
  // written: needed and not already current.
  if (g_Setup.m_bOverwrite) {
    for (int f = 0; f < PROGRAM_FILE_COUNT; ++f) {
      if (files.IsBitClear(f)) continue;
      const std::string strPath = ProgramFilePath(f);
      if (filExists(strPath.c_str()) && FileUnchanged(f)) continue;
      if (!filIsWritable(strPath.c_str())) {
        g_SetupLog.Printf(LOG_MIN, LOGCAT_FILE, "Locked file, can't overwrite: '%s'", strPath.c_str());
        return RES_FILES_LOCKED;
      }
    }
  }

  int nRemoved = 0;
  for (int f = 0; f < PROGRAM_FILE_COUNT; ++f) {
    if (!files.IsBitClear(f) || (ProgramFileTable[f].m_dwFlags & PFFLAG_NEVER_OBSOLETE)) continue;
    const std::string strPath = ProgramFilePath(f);
    if (!filExists(strPath.c_str())) continue;
    g_SetupLog.Printf(LOG_VRB, LOGCAT_FILE, "Removing obsolete program file: %s", strPath.c_str());
    filDeleteShared(strPath.c_str(), true, true, false);
    ++nRemoved;
  }

  SetExistingFilesBitmap();
  FilterOutExistingFiles(files, m_ExistingFiles);
  BitSet packages(PACKAGE_COUNT);
  FilesToPackages(packages, files);

  DWORD dwTotal = 0;
  for (int f = 0; f < PROGRAM_FILE_COUNT; ++f)
    if (!files.IsBitClear(f)) dwTotal += ProgramFileTable[f].m_dwSize;
  Progress(EVT_TOTAL_BYTES, (int)dwTotal, nullptr);

  std::string strExtracted;
  g_Setup.ExpandPath(strExtracted, "%TEMP%", kExtractedName);
  int nInstalled = 0;
  // With more than one processor the next package is loaded (inflated) on another thread while
  // this one writes the files of the one before; at most those two contents are held.
  PackageLoad ahead;
  for (int p = 0; p < PACKAGE_COUNT; ++p) {
    const PackageRecord &pkg = PackageTable[p];
    if (packages.IsBitClear(p) || pkg.m_dwFileCount == 0) continue;
    if (!pkg.m_pInfo || pkg.m_pInfo->m_Versions.empty()) return RES_BROKEN_PACKAGE;
    char szName[FULL_PACKAGE_NAME_SIZE];
    FullPackageName(szName, pkg.m_pszName, pkg.m_pInfo->NewestVersion());
    std::string strPackage;
    g_Setup.ExpandPath(strPackage, "%SETUPPATH%", szName);
    PackageBuffer buffer;
    buffer.m_bLoaded = ahead.Take(strPackage, &buffer.m_pData, &buffer.m_dwLength);
    bool bLoaded = buffer.m_bLoaded || LoadPackageBuffer(buffer, strPackage.c_str());
    g_SetupLog.Printf(LOG_VRB, LOGCAT_PACKAGE, "Extracting from %s (%d)", szName, bLoaded ? 1 : 0);
    if (!bLoaded) return RES_BROKEN_PACKAGE;
    int q = p + 1;
    while (q < PACKAGE_COUNT && (packages.IsBitClear(q) || PackageTable[q].m_dwFileCount == 0)) ++q;
    std::string strNext = q < PACKAGE_COUNT ? NewestPackagePath(q) : std::string();
    if (!strNext.empty()) ahead.Start(strNext);

    DWORD dwResult = 0;
    for (DWORD f = pkg.m_dwFirstFile; f < pkg.m_dwFirstFile + pkg.m_dwFileCount && dwResult == 0; ++f) {
      if (files.IsBitClear((int)f)) continue;
      const ProgramFileRecord &row = ProgramFileTable[f];
      if (!WriteBufferRange(buffer, strExtracted.c_str(), row.m_dwOffset, row.m_dwSize, row.m_dwTime) ||
          !FileDigestMatches(strExtracted.c_str(), (int)f)) {
        g_SetupLog.Printf(LOG_MIN, LOGCAT_FILE, "Extract: tried to extract '%s' from pkg '%s' but failed miserably.",
                          row.m_pszName, pkg.m_pszName);
        dwResult = RES_BROKEN_PACKAGE;
        break;
      }
      Progress(EVT_TEXT, 0, row.m_pszName);
      dwResult = InstallFile((int)f, strExtracted.c_str());
      Progress(EVT_BYTES, (int)row.m_dwSize, nullptr);
      if (dwResult == 0) ++nInstalled;
    }
    FreePackageBuffer(buffer);
    if (dwResult) {
      DeleteFileA(strExtracted.c_str());
      return dwResult;
    }
  }
  DeleteFileA(strExtracted.c_str());  // what a skipped file left
  g_SetupLog.Printf(LOG_MIN, LOGCAT_PACKAGE, "program: installed %d files (%ld bytes), removed %d files", nInstalled,
                    dwTotal, nRemoved);
  return 0;
}
