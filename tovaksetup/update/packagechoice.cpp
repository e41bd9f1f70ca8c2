// Choice of the package files to fetch, their download and the rebuild from difference chains.
#include "packagechoice.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <functional>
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

// Null also when the version list is empty, so callers may use m_Versions[0] without a check of
// their own. The number must be a valid index of PackageTable.
PackageInfo *InfoOf(int nPackage) {
  PackageInfo *pInfo = PackageTable[nPackage].m_pInfo;
  return pInfo && !pInfo->m_Versions.empty() ? pInfo : nullptr;
}

std::string FullName(int nPackage, DWORD dwVersion) {
  char szName[FULL_PACKAGE_NAME_SIZE];
  FullPackageName(szName, PackageTable[nPackage].m_pszName, dwVersion);
  return szName;
}

// The newer version comes first here, while ApplyDiffStep takes the older one first; swapped
// arguments would name a different file.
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
  // Without a match fn is never called, which is how HighestPackageVersion comes to return -1.
  if (hFind == INVALID_HANDLE_VALUE) return;
  do {
    fn(fd.cFileName);
  } while (FindNextFileA(hFind, &fd));
  FindClose(hFind);
}

// The relay of PerformDiff's progress to the host of the current rebuild (of this thread's:
// rebuilds run in parallel).
thread_local PackageChoiceHost *s_pProgressHost = nullptr;
// PerformDiff takes a plain function without a context argument, so the host travels in the static
// pointer. Only one rebuild can run at a time.
void PatchProgress(int nEvent, DWORD dwValue) {
  if (s_pProgressHost) s_pProgressHost->Progress(nEvent, (int)dwValue, nullptr);
}

}  // namespace

DWORD CheckedDownload(DownloadManager &downloader, const char *pszDest, const char *pszPath, DWORD dwSize, int nMode) {
  LONG nSize;
  if (!ToTransferSize(dwSize, &nSize)) return RES_BROKEN_PACKAGE;
  return downloader.GetFileChecked(pszDest, pszPath, nSize, nMode);
}

// Reads the version as hexadecimal digits after the name and its dash: for "abc", the file
// "abc-1a.rzk" counts as 26, since strtoul stops at the dot. Returns -1 when the folder has no
// such file.
int HighestPackageVersion(const char *pszFolder, const char *pszName) {
  int nHighest = -1;
  size_t nPrefix = strlen(pszName) + 1;
  ForEachMatch(JoinPath(std::string(pszFolder), (std::string(pszName) + "-*.rzk").c_str()),
               [&](const char *pszFile) {
                 // The search also matches short 8.3 names, so the long name passed in may be
                 // shorter than the prefix; reading behind it would run past its end.
                 if (strlen(pszFile) < nPrefix) return;
                 int nVersion = (int)strtoul(pszFile + nPrefix, nullptr, 16);
                 if (nVersion > nHighest) nHighest = nVersion;
               });
  return nHighest;
}

bool ApplyDiffChain(const char *pszOldPath, const std::vector<std::string> &diffPaths, const char *pszNewPath,
                    PackageChoiceHost *pHost, size_t *pnPatched) {
  if (pnPatched) *pnPatched = 0;
  if (diffPaths.empty()) return false;
  if (!VerifyFileSignature(pszOldPath, SIGMODE_DSA, nullptr)) return false;
  BYTE *pOld = nullptr;
  DWORD dwOldLen = 0;
  if (!LoadFullPackage(pszOldPath, &pOld, &dwOldLen)) return false;
  // Package buffers and the patched contents are both freed with free().
  std::unique_ptr<BYTE, void (*)(void *)> content(pOld, free);
  DWORD dwLen = dwOldLen;

  // Every step patches the content of the one before in memory; only the newest content is
  // compressed and written, and its signature (the last difference file's) vouches for the
  // whole chain.
  DiffPackage pdx;
  for (size_t i = 0; i < diffPaths.size(); ++i) {
    pdx.Free();
    if (!LoadDiffPackage(diffPaths[i].c_str(), &pdx)) return false;
    // The new content's length comes from the file: memory that cannot be had fails this
    // rebuild (a full package is fetched instead), never the program.
    std::unique_ptr<BYTE, void (*)(void *)> next((BYTE *)malloc(pdx.m_dwNewLen ? pdx.m_dwNewLen : 1), free);
    if (!next) return false;
    s_pProgressHost = pHost;
    bool bPatched = PerformDiff(content.get(), dwLen, next.get(), pdx.m_dwNewLen, pdx.m_pPatch, pdx.m_dwPatchLen,
                                PatchProgress);
    s_pProgressHost = nullptr;
    if (!bPatched) return false;
    content.reset(next.release());
    dwLen = pdx.m_dwNewLen;
    if (pnPatched) *pnPatched = i + 1;
  }

  if (pHost) {
    pHost->Progress(3, 0, pHost->UiString(kStringSavingPackage).c_str());
    pHost->Progress(13, 0x10000010, nullptr);
    pHost->Progress(16, 0, nullptr);
  }
  bool bWritten = WriteFullPackage(pszNewPath, content.get(), dwLen);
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

bool ApplyDiffPackage(const char *pszOldPath, const char *pszDiffPath, const char *pszNewPath,
                      PackageChoiceHost *pHost) {
  return ApplyDiffChain(pszOldPath, std::vector<std::string>(1, pszDiffPath), pszNewPath, pHost, nullptr);
}

PackageChooser::PackageChooser(PackageChoiceHost &host, const BitSet &parts, const BitSet &components)
    : m_Host(host), m_Parts(parts), m_Components(components), m_Fetch(PACKAGE_COUNT, false) {}

std::string PackageChooser::SetupFile(const std::string &strName) {
  return JoinPath(m_Host.SetupFolder(), strName.c_str());
}

// Builds the choice anew: m_Fetch and the download flags of all packages are overwritten, even
// when only a size was asked for. Flags are also cleared for packages that are not chosen, because
// DownloadSize adds up the flags of the whole table.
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
  // Difference files are considered only when the source is the Internet; otherwise a package that
  // is not okay is fetched in full.
  bool bDiffs = m_Host.InternetSource();
  for (int p = 0; p < PACKAGE_COUNT; p++) {
    PackageInfo *pInfo = PackageTable[p].m_pInfo;
    if (!pInfo) continue;
    pInfo->ClearAllDownloadFlags();
    if (!m_Fetch.IsBitClear(p)) SetDownloadBits(p, bDiffs);
  }
}

// A valid signature alone is not enough: its 40 bytes must also equal those in the version
// information. A correctly signed file with other content under the same name is thus fetched
// again.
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

// Entry 0 is the newest version. Flags of older entries are left alone, so a caller that gives up
// a chain must clear them itself.
void PackageChooser::SetFullDownload(int nPackage) {
  PackageInfo *pInfo = InfoOf(nPackage);
  if (!pInfo) return;
  bool bFull = !IsFullOkay(nPackage);
  pInfo->m_Versions[0].m_bDownload = bFull;
  g_SetupLog.Printf(LOG_DBG, LOGCAT_PACKAGE, "Full of package %s was set to %d", PackageTable[nPackage].m_pszName,
                    (int)bFull);
}

// Leaves no flag when the newest full file is okay. Otherwise it looks, from newer to older, for a
// full file to start a chain from, and falls back to the full download. A flag on an older entry
// stands for the step that leads from that version to the next newer one.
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
        // An invalid file ends the search, even if a still older one would verify; the newest
        // version is then fetched in full.
        break;
      }
      g_SetupLog.Printf(LOG_DBG, LOGCAT_PACKAGE, "SetDownloadBits: %s setting %d diffs to process",
                        PackageTable[nPackage].m_pszName, (int)i);
      // With versions 5, 4, 3, 2 and a valid full file of version 3, i is 2: entries 1 and 2 are
      // flagged, for the steps 3 to 4 and 4 to 5.
      for (size_t j = 1; j <= i; j++) versions[j].m_bDownload = true;
      return;
    }
  }
  SetFullDownload(nPackage);
}

// The same name serves as the path at the source and as the file name in the setup folder. Only a
// successful download is noted with the host as something done.
DWORD PackageChooser::DldPackage(const char *pszFileName, DWORD dwSize) {
  std::string strPath = SetupFile(pszFileName);
  DWORD dwResult = m_Host.GetFileChecked(strPath.c_str(), pszFileName, dwSize, SIGMODE_DSA);
  if (dwResult == 0) m_Host.SetSomethingDone();
  g_SetupLog.Printf(LOG_NRM, LOGCAT_PACKAGE, "DldPackage: %s, returned 0x%08x", strPath.c_str(), dwResult);
  return dwResult;
}

void PackageChooser::FallBackToFull(int nPackage, DWORD dwOlder, DWORD dwNewer) {
  PackageInfo *pInfo = InfoOf(nPackage);
  const char *pszName = PackageTable[nPackage].m_pszName;
  g_SetupLog.Printf(LOG_MIN, LOGCAT_PACKAGE, "ERROR: Diff %s-%x-%x failed", pszName, dwNewer, dwOlder);
  RemoveObsoletePackages(pszName, (int)pInfo->NewestVersion());
  SetFullDownload(nPackage);
  DWORD dwTotal = SelectedDownloadSize(1);
  // The fresh choice finds no older full file now; one that could not be deleted must not
  // bring the chain back.
  for (size_t i = 1; i < pInfo->m_Versions.size(); i++) pInfo->m_Versions[i].m_bDownload = false;
  SetFullDownload(nPackage);
  m_Host.Progress(9, 0, nullptr);
  m_Host.Progress(5, (int)dwTotal, nullptr);
  m_Host.Progress(10, 0, nullptr);
}

DWORD PackageChooser::FinishPackage(int nPackage, DWORD dwResult) {
  PackageInfo *pInfo = InfoOf(nPackage);
  DWORD dwOlder, dwNewer, dwSize;
  if (pInfo->NewestDownloadFlag()) {
    dwResult = DldPackage(FullName(nPackage, pInfo->NewestVersion()).c_str(), pInfo->NewestSize());
  } else if (dwResult == 0 && pInfo->FindLastDiffStep(&dwOlder, &dwNewer, &dwSize)) {
    // Steps are still flagged after the most one run takes: the newest full file is missing.
    g_SetupLog.Printf(LOG_MIN, LOGCAT_PACKAGE, "ERROR: Diff %s-%x-%x failed", PackageTable[nPackage].m_pszName,
                      dwNewer, dwOlder);
    dwResult = RES_BROKEN_PACKAGE;
  }
  if (dwResult == 0) RemoveObsoletePackages(PackageTable[nPackage].m_pszName, (int)pInfo->NewestVersion());
  return dwResult;
}

void PackageChooser::RebuildChains(std::vector<ChainJob> &jobs) {
  if (jobs.empty()) return;
  // The rebuilds are the long part of an update by difference chains (each newest package is
  // written again at level 9): separate packages go to separate processors.  A worker neither
  // logs nor reports progress; the results are taken up on this thread, in package order.
  m_Host.Progress(3, 0, m_Host.UiString(kStringSavingPackage).c_str());
  // The largest packages first: the longest rebuild then starts at once and the small ones fill
  // the other processors around it.
  std::vector<size_t> order(jobs.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return InfoOf(jobs[a].nPackage)->NewestSize() > InfoOf(jobs[b].nPackage)->NewestSize();
  });
  std::atomic<size_t> nNext(0);
  std::function<void()> work = [&] {
    for (size_t n; (n = nNext++) < order.size();) {
      ChainJob &job = jobs[order[n]];
      std::vector<std::string> diffs;
      for (const auto &step : job.steps) diffs.push_back(SetupFile(DiffName(job.nPackage, step.second, step.first)));
      std::string strOld = SetupFile(FullName(job.nPackage, job.steps.front().first));
      std::string strNew = SetupFile(FullName(job.nPackage, job.steps.back().second));
      size_t nPatched = 0;
      // A newest content that could not be written or did not verify is the last step's fault.
      if (ApplyDiffChain(strOld.c_str(), diffs, strNew.c_str(), nullptr, &nPatched))
        job.nApplied = job.steps.size();
      else
        job.nApplied = nPatched < job.steps.size() ? nPatched : nPatched - 1;
    }
  };
  // One worker per processor (Windows 9x has one), this thread among them.
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  size_t nThreads = si.dwNumberOfProcessors ? si.dwNumberOfProcessors : 1;
  if (nThreads > jobs.size()) nThreads = jobs.size();
  if (nThreads > MAXIMUM_WAIT_OBJECTS) nThreads = MAXIMUM_WAIT_OBJECTS;
  std::vector<HANDLE> threads;
  for (size_t t = 1; t < nThreads; ++t) {
    HANDLE h = CreateThread(nullptr, 0, &PackageChooser::RebuildWorker, &work, 0, nullptr);
    if (!h) break;  // fewer processors then
    threads.push_back(h);
  }
  work();
  if (!threads.empty()) WaitForMultipleObjects((DWORD)threads.size(), threads.data(), TRUE, INFINITE);
  for (HANDLE h : threads) CloseHandle(h);
}

DWORD WINAPI PackageChooser::RebuildWorker(LPVOID pWork) {
  (*static_cast<std::function<void()> *>(pWork))();
  return 0;
}

DWORD PackageChooser::TakeUpChain(const ChainJob &job) {
  const int p = job.nPackage;
  for (size_t i = 0; i < job.steps.size(); ++i) {
    const DWORD dwOlder = job.steps[i].first, dwNewer = job.steps[i].second;
    std::string strDiff = SetupFile(DiffName(p, dwNewer, dwOlder));
    if (i < job.nApplied) {
      DeleteFileA(SetupFile(FullName(p, dwOlder)).c_str());
      g_SetupLog.AddPair(LOG_VRB, LOGCAT_PACKAGE, "Diff ok, created: ", SetupFile(FullName(p, dwNewer)).c_str());
      DeleteFileA(strDiff.c_str());
      continue;
    }
    g_SetupLog.AddPair(LOG_MIN, LOGCAT_PACKAGE, "Diff bad: ", strDiff.c_str());
    for (size_t k = i; k < job.steps.size(); ++k)
      DeleteFileA(SetupFile(DiffName(p, job.steps[k].second, job.steps[k].first)).c_str());
    FallBackToFull(p, dwOlder, dwNewer);
    return FinishPackage(p, RES_BROKEN_PACKAGE);
  }
  return FinishPackage(p, 0);
}

DWORD PackageChooser::DownloadPackages() {
  ChooseDownloads(m_Parts, m_Components);
  m_Host.Progress(5, (int)SelectedDownloadSize(1), nullptr);
  // The size query after a failed step rebuilds the set to fetch; walk a copy of it.
  BitSet fetch(m_Fetch);
  DWORD dwResult = 0;
  // First the downloads, package by package: each chain's difference packages, whose rebuilds
  // wait, or the full file.
  std::vector<ChainJob> jobs;
  for (int p = 0; p < PACKAGE_COUNT && dwResult == 0; p++) {
    if (fetch.IsBitClear(p)) continue;
    PackageInfo *pInfo = InfoOf(p);
    if (!pInfo) {
      dwResult = RES_BROKEN_PACKAGE;
      break;
    }
    ChainJob job;
    job.nPackage = p;
    DWORD dwOlder, dwNewer, dwSize;
    bool bFailed = false;
    for (int nStep = 0; nStep < kMaxDiffSteps && pInfo->FindLastDiffStep(&dwOlder, &dwNewer, &dwSize); nStep++) {
      dwResult = DldPackage(DiffName(p, dwNewer, dwOlder).c_str(), dwSize);
      if (dwResult != 0) {
        bFailed = true;
        for (const auto &step : job.steps) DeleteFileA(SetupFile(DiffName(p, step.second, step.first)).c_str());
        FallBackToFull(p, dwOlder, dwNewer);
        break;
      }
      pInfo->ClearDownloadFlag(dwOlder);
      job.steps.push_back({dwOlder, dwNewer});
    }
    if (!bFailed && !job.steps.empty() && !pInfo->FindLastDiffStep(&dwOlder, &dwNewer, &dwSize)) {
      jobs.push_back(job);
      continue;
    }
    dwResult = FinishPackage(p, dwResult);
  }
  // Then the rebuilds, and what each chain's rebuild leaves to do.
  RebuildChains(jobs);
  for (const ChainJob &job : jobs) {
    DWORD dwChain = TakeUpChain(job);
    if (dwResult == 0) dwResult = dwChain;
  }
  RemoveOldStylePackages();
  return dwResult;
}

void PackageChooser::RemoveObsoletePackages(const char *pszPrefix, int nVersion) {
  RemoveObsoleteFiles(m_Host.SetupFolder(), pszPrefix, nVersion);
}

// Deletes the files whose hexadecimal version is below nVersion; the version itself and newer ones
// stay. With nVersion 0x1b, "abc-1a.rzk" is deleted and "abc-1b.rzk" is kept.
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

// Old-style names consist of a 4-letter prefix, 8 hexadecimal digits and ".rzk", 16 characters in
// all. The search pattern is much wider, so each match is tested for this exact form before it is
// deleted.
void PackageChooser::RemoveOldStylePackages() {
  std::string strFolder = m_Host.SetupFolder();
  if (DeleteFileA(JoinPath(strFolder, "packages.rzk").c_str()))
    g_SetupLog.Add(LOG_VRB, LOGCAT_PACKAGE, "Removed obsolete file packages.rzk");
  for (const char *pszPrefix : OldPackagePrefixes) {
    ForEachMatch(JoinPath(strFolder, (std::string(pszPrefix) + "*.rzk").c_str()), [&](const char *pszFile) {
      // Compared without regard to case, since file names on disk may be in either.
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

// Bit 1 of nFlags adds the flagged package files, bit 2 the bytes the host needs for the
// components; 3 gives the sum of both. The call replaces the current choice, which is why
// DownloadPackages walks a copy of m_Fetch.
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

// Relies on the choice flagging files only for packages whose newest full file is not okay, so a
// size of 0 means that nothing is left to fetch. Like other size queries it checks signatures on
// disk and resets the download flags.
bool PackageChooser::ArePartsInstallable() {
  bool bInstallable = SelectedDownloadSize(1) == 0;
  g_SetupLog.Printf(LOG_VRB, LOGCAT_PACKAGE, "ArePartsInstallable: %d", (int)bInstallable);
  return bInstallable;
}
