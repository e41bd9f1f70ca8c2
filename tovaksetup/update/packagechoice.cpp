// Choice of the package files to fetch, their download and the rebuild from difference chains.
#include "packagechoice.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <vector>

#include "../../filesig/package.h"
#include "../../filesig/signature.h"
#include "../foundation/results.h"
#include "../foundation/setuplog.h"
#include "../foundation/textutil.h"
#include "packageinfo.h"

namespace {

// Packages of the rzb and setup parts, and the old-style prefixes.
const int kRzbPackages[] = {28, 29};
const int kSetupPackages[] = {0, 1};

const int kStringSavingPackage = 2699;

PackageInfo *InfoOf(int nPackage) {
  PackageInfo *pInfo = PackageTable[nPackage].m_pInfo;
  return pInfo && !pInfo->m_Versions.empty() ? pInfo : nullptr;
}

std::string FullName(int nPackage, DWORD dwVersion) {
  char szName[FULL_PACKAGE_NAME_SIZE];
  FullPackageName(szName, PackageTable[nPackage].m_pszName, dwVersion);
  return szName;
}

std::string DiffName(int nPackage, DWORD dwNewer, DWORD dwOlder) {
  char szName[DIFF_PACKAGE_NAME_SIZE];
  DiffPackageName(szName, PackageTable[nPackage].m_pszName, dwNewer, dwOlder);
  return szName;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Calls fn with the long name of every file matching a pattern.
template <class Fn>
void ForEachMatch(const std::string &strPattern, Fn fn) {
  WIN32_FIND_DATAA fd;
  HANDLE hFind = FindFirstFileA(strPattern.c_str(), &fd);
  if (hFind == INVALID_HANDLE_VALUE) return;
  do {
    fn(fd.cFileName);
  } while (FindNextFileA(hFind, &fd));
  FindClose(hFind);
}

// The relay of PerformDiff's progress to the host of the current rebuild.
PackageChoiceHost *s_pProgressHost = nullptr;
void PatchProgress(int nEvent, DWORD dwValue) {
  if (s_pProgressHost) s_pProgressHost->Progress(nEvent, (int)dwValue, nullptr);
}

}  // namespace

DWORD CheckedDownload(DownloadManager &downloader, const char *pszDest, const char *pszPath, DWORD dwSize, int nMode) {
  LONG nSize;
  if (!ToTransferSize(dwSize, &nSize)) return RES_BROKEN_PACKAGE;
  return downloader.GetFileChecked(pszDest, pszPath, nSize, nMode);
}

int HighestPackageVersion(const char *pszFolder, const char *pszName) {
  int nHighest = -1;
  size_t nPrefix = strlen(pszName) + 1;
  ForEachMatch(JoinPath(std::string(pszFolder), (std::string(pszName) + "-*.rzk").c_str()),
               [&](const char *pszFile) {
                 if (strlen(pszFile) < nPrefix) return;
                 int nVersion = (int)strtoul(pszFile + nPrefix, nullptr, 16);
                 if (nVersion > nHighest) nHighest = nVersion;
               });
  return nHighest;
}

bool ApplyDiffPackage(const char *pszOldPath, const char *pszDiffPath, const char *pszNewPath,
                      PackageChoiceHost *pHost) {
  DiffPackage pdx;
  if (!LoadDiffPackage(pszDiffPath, &pdx)) return false;
  if (!VerifyFileSignature(pszOldPath, SIGMODE_DSA, nullptr)) return false;
  BYTE *pOld = nullptr;
  DWORD dwOldLen = 0;
  if (!LoadFullPackage(pszOldPath, &pOld, &dwOldLen)) return false;

  // The new content's length comes from the file: memory that cannot be had fails this
  // rebuild (a full package is fetched instead), never the program.
  std::unique_ptr<BYTE, void (*)(void *)> newContent((BYTE *)malloc(pdx.m_dwNewLen ? pdx.m_dwNewLen : 1), free);
  if (!newContent) {
    FreePackageBuffer(pOld);
    return false;
  }
  s_pProgressHost = pHost;
  bool bPatched = PerformDiff(pOld, dwOldLen, newContent.get(), pdx.m_dwNewLen, pdx.m_pPatch, pdx.m_dwPatchLen,
                              PatchProgress);
  s_pProgressHost = nullptr;
  FreePackageBuffer(pOld);
  if (!bPatched) return false;

  if (pHost) {
    pHost->Progress(3, 0, pHost->UiString(kStringSavingPackage).c_str());
    pHost->Progress(13, 0x10000010, nullptr);
    pHost->Progress(16, 0, nullptr);
  }
  bool bWritten = WriteFullPackage(pszNewPath, newContent.get(), pdx.m_dwNewLen);
  if (pHost) {
    pHost->Progress(17, 0, nullptr);
    pHost->Progress(13, 0x20000010, nullptr);
  }
  // A rebuilt file that does not verify is never left where it could be taken for good.
  bool bOk = bWritten && WriteSignature(pszNewPath, pdx.m_Signature) &&
             VerifyFileSignature(pszNewPath, SIGMODE_DSA, nullptr);
  if (!bOk) DeleteFileA(pszNewPath);
  return bOk;
}

PackageChooser::PackageChooser(PackageChoiceHost &host, const BitSet &parts, const BitSet &components)
    : m_Host(host), m_Parts(parts), m_Components(components), m_Fetch(PACKAGE_COUNT, false) {}

std::string PackageChooser::SetupFile(const std::string &strName) {
  return JoinPath(m_Host.SetupFolder(), strName.c_str());
}

void PackageChooser::ChooseDownloads(const BitSet &parts, const BitSet &components) {
  m_Fetch.ClearAll();
  for (int nPart = 0; nPart < PART_COUNT; nPart++) {
    if (parts.IsBitClear(nPart)) continue;
    switch (nPart) {
    case PART_PROGRAM:
      m_Host.AddProgramPackages(m_Fetch, components);
      break;
    case PART_RZB:
      for (int p : kRzbPackages) m_Fetch.SetBit(p, true);
      break;
    case PART_SETUP:
      for (int p : kSetupPackages) m_Fetch.SetBit(p, true);
      break;
    case PART_NEWS:
      m_Fetch.SetBit(m_Host.NewsPackage(), true);
      break;
    }
  }
  bool bDiffs = m_Host.InternetSource();
  for (int p = 0; p < PACKAGE_COUNT; p++) {
    PackageInfo *pInfo = PackageTable[p].m_pInfo;
    if (!pInfo) continue;
    pInfo->ClearAllDownloadFlags();
    if (!m_Fetch.IsBitClear(p)) SetDownloadBits(p, bDiffs);
  }
}

bool PackageChooser::IsFullOkay(int nPackage) {
  PackageInfo *pInfo = InfoOf(nPackage);
  if (!pInfo) return false;
  std::string strName = FullName(nPackage, pInfo->NewestVersion());
  std::string strPath = SetupFile(strName);
  BYTE abSignature[40];
  bool bOk = VerifyFileSignature(strPath.c_str(), SIGMODE_DSA, nullptr) &&
             ReadSignature(strPath.c_str(), abSignature, nullptr, nullptr) &&
             memcmp(abSignature, pInfo->m_Signature, sizeof(abSignature)) == 0;
  g_SetupLog.Printf(LOG_VRB, LOGCAT_PACKAGE, bOk ? "IsFullOkay: %s - is okay" : "IsFullOkay: %s - not okay",
                    strName.c_str());
  return bOk;
}

void PackageChooser::SetFullDownload(int nPackage) {
  PackageInfo *pInfo = InfoOf(nPackage);
  if (!pInfo) return;
  bool bFull = !IsFullOkay(nPackage);
  pInfo->m_Versions[0].m_bDownload = bFull;
  g_SetupLog.Printf(LOG_DBG, LOGCAT_PACKAGE, "Full of package %s was set to %d", PackageTable[nPackage].m_pszName,
                    (int)bFull);
}

void PackageChooser::SetDownloadBits(int nPackage, bool bDiffsAllowed) {
  PackageInfo *pInfo = InfoOf(nPackage);
  if (!pInfo) return;
  pInfo->ClearAllDownloadFlags();
  if (IsFullOkay(nPackage)) return;
  std::vector<PackageVersionEntry> &versions = pInfo->m_Versions;
  if (bDiffsAllowed) {
    for (size_t i = 1; i < versions.size(); i++) {
      std::string strPath = SetupFile(FullName(nPackage, versions[i].m_dwVersion));
      if (GetFileAttributesA(strPath.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
      if (!VerifyFileSignature(strPath.c_str(), SIGMODE_DSA, nullptr)) {
        g_SetupLog.Printf(LOG_DBG, LOGCAT_PACKAGE, "SetDownloadBits: %s exists, but is invalid!", strPath.c_str());
        break;
      }
      g_SetupLog.Printf(LOG_DBG, LOGCAT_PACKAGE, "SetDownloadBits: %s setting %d diffs to process",
                        PackageTable[nPackage].m_pszName, (int)i);
      for (size_t j = 1; j <= i; j++) versions[j].m_bDownload = true;
      return;
    }
  }
  SetFullDownload(nPackage);
}

DWORD PackageChooser::DldPackage(const char *pszFileName, DWORD dwSize) {
  std::string strPath = SetupFile(pszFileName);
  DWORD dwResult = m_Host.GetFileChecked(strPath.c_str(), pszFileName, dwSize, SIGMODE_DSA);
  if (dwResult == 0) m_Host.SetSomethingDone();
  g_SetupLog.Printf(LOG_NRM, LOGCAT_PACKAGE, "DldPackage: %s, returned 0x%08x", strPath.c_str(), dwResult);
  return dwResult;
}

DWORD PackageChooser::ApplyDiffStep(int nPackage, DWORD dwOlder, DWORD dwNewer) {
  std::string strDiff = SetupFile(DiffName(nPackage, dwNewer, dwOlder));
  std::string strOld = SetupFile(FullName(nPackage, dwOlder));
  std::string strNew = SetupFile(FullName(nPackage, dwNewer));
  DWORD dwResult = 0;
  if (ApplyDiffPackage(strOld.c_str(), strDiff.c_str(), strNew.c_str(), &m_Host)) {
    DeleteFileA(strOld.c_str());
    g_SetupLog.AddPair(LOG_VRB, LOGCAT_PACKAGE, "Diff ok, created: ", strNew.c_str());
  } else {
    g_SetupLog.AddPair(LOG_MIN, LOGCAT_PACKAGE, "Diff bad: ", strDiff.c_str());
    dwResult = RES_BROKEN_PACKAGE;
  }
  DeleteFileA(strDiff.c_str());
  return dwResult;
}

DWORD PackageChooser::DownloadPackages() {
  ChooseDownloads(m_Parts, m_Components);
  m_Host.Progress(5, (int)SelectedDownloadSize(1), nullptr);
  // The size query after a failed step rebuilds the set to fetch; walk a copy of it.
  BitSet fetch(m_Fetch);
  DWORD dwResult = 0;
  for (int p = 0; p < PACKAGE_COUNT && dwResult == 0; p++) {
    if (fetch.IsBitClear(p)) continue;
    PackageInfo *pInfo = InfoOf(p);
    if (!pInfo) {
      dwResult = RES_BROKEN_PACKAGE;
      break;
    }
    const char *pszName = PackageTable[p].m_pszName;
    DWORD dwOlder, dwNewer, dwSize;
    for (int nStep = 0; nStep < kMaxDiffSteps && pInfo->FindLastDiffStep(&dwOlder, &dwNewer, &dwSize); nStep++) {
      dwResult = DldPackage(DiffName(p, dwNewer, dwOlder).c_str(), dwSize);
      if (dwResult == 0) {
        pInfo->ClearDownloadFlag(dwOlder);
        dwResult = ApplyDiffStep(p, dwOlder, dwNewer);
      }
      if (dwResult != 0) {
        g_SetupLog.Printf(LOG_MIN, LOGCAT_PACKAGE, "ERROR: Diff %s-%x-%x failed", pszName, dwNewer, dwOlder);
        RemoveObsoletePackages(pszName, (int)pInfo->NewestVersion());
        SetFullDownload(p);
        DWORD dwTotal = SelectedDownloadSize(1);
        // The fresh choice finds no older full file now; one that could not be deleted must
        // not bring the chain back.
        for (size_t i = 1; i < pInfo->m_Versions.size(); i++) pInfo->m_Versions[i].m_bDownload = false;
        SetFullDownload(p);
        m_Host.Progress(9, 0, nullptr);
        m_Host.Progress(5, (int)dwTotal, nullptr);
        m_Host.Progress(10, 0, nullptr);
        break;
      }
    }
    if (pInfo->NewestDownloadFlag()) {
      dwResult = DldPackage(FullName(p, pInfo->NewestVersion()).c_str(), pInfo->NewestSize());
    } else if (dwResult == 0 && pInfo->FindLastDiffStep(&dwOlder, &dwNewer, &dwSize)) {
      // Steps are still flagged after the most one run takes: the newest full file is missing.
      g_SetupLog.Printf(LOG_MIN, LOGCAT_PACKAGE, "ERROR: Diff %s-%x-%x failed", pszName, dwNewer, dwOlder);
      dwResult = RES_BROKEN_PACKAGE;
    }
    if (dwResult == 0) RemoveObsoletePackages(pszName, (int)pInfo->NewestVersion());
  }
  RemoveOldStylePackages();
  return dwResult;
}

void PackageChooser::RemoveObsoletePackages(const char *pszPrefix, int nVersion) {
  RemoveObsoleteFiles(m_Host.SetupFolder(), pszPrefix, nVersion);
}

void RemoveObsoleteFiles(const std::string &strFolder, const char *pszPrefix, int nVersion) {
  char szPattern[MAX_PATH];
  _snprintf(szPattern, sizeof(szPattern), "%s\\%s-*.rzk", strFolder.c_str(), pszPrefix);
  szPattern[sizeof(szPattern) - 1] = 0;
  size_t nPrefix = strlen(pszPrefix) + 1;
  ForEachMatch(szPattern, [&](const char *pszFile) {
    if (strlen(pszFile) < nPrefix) return;
    int nFileVersion = (int)strtoul(pszFile + nPrefix, nullptr, 16);
    if (nFileVersion >= nVersion) return;
    DeleteFileA(JoinPath(strFolder, pszFile).c_str());
    g_SetupLog.Printf(LOG_VRB, LOGCAT_PACKAGE, "Removed obsolete file %s", pszFile);
  });
}

void PackageChooser::RemoveOldStylePackages() {
  std::string strFolder = m_Host.SetupFolder();
  if (DeleteFileA(JoinPath(strFolder, "packages.rzk").c_str()))
    g_SetupLog.Add(LOG_VRB, LOGCAT_PACKAGE, "Removed obsolete file packages.rzk");
  for (const char *pszPrefix : OldPackagePrefixes) {
    ForEachMatch(JoinPath(strFolder, (std::string(pszPrefix) + "*.rzk").c_str()), [&](const char *pszFile) {
      if (strlen(pszFile) != 16 || CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, pszFile, 4, pszPrefix, 4) != CSTR_EQUAL ||
          CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, pszFile + 12, 4, ".rzk", 4) != CSTR_EQUAL)
        return;
      for (int i = 4; i < 12; i++)
        if (!IsHexDigit(pszFile[i])) return;
      DeleteFileA(JoinPath(strFolder, pszFile).c_str());
      g_SetupLog.Printf(LOG_VRB, LOGCAT_PACKAGE, "Removed obsolete file %s", pszFile);
    });
  }
}

DWORD PackageChooser::DownloadSize(int nFlags, const BitSet &parts, const BitSet &components) {
  ChooseDownloads(parts, components);
  DWORD dwSize = 0;
  if (nFlags & 1) {
    for (int p = 0; p < PACKAGE_COUNT; p++) {
      if (PackageTable[p].m_pInfo) dwSize += PackageTable[p].m_pInfo->FlaggedSize();
    }
  }
  if (nFlags & 2) dwSize += m_Host.NeededBytes(components);
  return dwSize;
}

DWORD PackageChooser::SelectedDownloadSize(int nFlags) { return DownloadSize(nFlags, m_Parts, m_Components); }

bool PackageChooser::ArePartsInstallable() {
  bool bInstallable = SelectedDownloadSize(1) == 0;
  g_SetupLog.Printf(LOG_VRB, LOGCAT_PACKAGE, "ArePartsInstallable: %d", (int)bInstallable);
  return bInstallable;
}
