/*
 * Answers questions about one package's version list and holds the download flags on its entries.
 * The list runs newest first, so entry 0 speaks for the full file and a later entry for the step
 * up to the entry before it. Flags set through SetDownloadFlag are what FindLastDiffStep and
 * FlaggedSize read.
 */
#include "packageinfo.h"

#include <string.h>

#include "packagemanager.h"
#include "tables.h"

PackageInfo::PackageInfo(int nIndex, const BYTE signature[40], std::vector<PackageVersionEntry> &&versions)
    : m_nIndex(nIndex), m_Versions(std::move(versions)) {
  memcpy(m_Signature, signature, sizeof(m_Signature));
}

DWORD PackageInfo::NewestVersion() const { return m_Versions.empty() ? 0 : m_Versions[0].m_dwVersion; }

DWORD PackageInfo::NewestSize() const { return m_Versions.empty() ? 0 : m_Versions[0].m_dwSize; }

bool PackageInfo::NewestDownloadFlag() const { return !m_Versions.empty() && m_Versions[0].m_bDownload; }

bool PackageInfo::FindLastDiffStep(DWORD *pdwOlder, DWORD *pdwNewer, DWORD *pdwSize) const {
  // Stops before entry 0, which is no difference step. With versions 9, 8, 7 and flags on 8 and 7
  // this gives 7 to 8; once the flag of 7 is cleared, the next call gives 8 to 9.
  for (size_t i = m_Versions.size(); i-- > 1;) {
    if (!m_Versions[i].m_bDownload) continue;
    *pdwOlder = m_Versions[i].m_dwVersion;
    *pdwNewer = m_Versions[i - 1].m_dwVersion;
    *pdwSize = m_Versions[i].m_dwSize;
    return true;
  }
  return false;
}

void PackageInfo::SetDownloadFlag(DWORD dwVersion, bool bDownload) {
  for (PackageVersionEntry &entry : m_Versions) {
    if (entry.m_dwVersion == dwVersion) {
      entry.m_bDownload = bDownload;
      return;
    }
  }
}

void PackageInfo::ClearAllDownloadFlags() {
  for (PackageVersionEntry &entry : m_Versions) entry.m_bDownload = false;
}

DWORD PackageInfo::FlaggedSize() const {
  // The sizes come from a downloaded file: a sum past 4 GiB stays at the largest count rather
  // than wrapping to a small one.
  ULONGLONG ullTotal = 0;
  for (const PackageVersionEntry &entry : m_Versions) {
    if (entry.m_bDownload) ullTotal += entry.m_dwSize;
  }
  return ullTotal > 0xFFFFFFFFull ? 0xFFFFFFFFu : (DWORD)ullTotal;
}

// The package manager owns the package infos through the package table.

void PackageManagerPro::FreePackageInfos() {
  for (PackageRecord &pkg : PackageTable) {
    delete pkg.m_pInfo;
    // PackageTable outlives the infos, so a pointer left here would be deleted again by the next
    // call or by the destructor.
    pkg.m_pInfo = nullptr;
  }
}

PackageManagerPro::~PackageManagerPro() { FreePackageInfos(); }
