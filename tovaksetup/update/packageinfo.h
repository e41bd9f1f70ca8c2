// What a part file says about one package: the signature of its newest full package file and
// its versions, newest first, with the sizes of what is to be downloaded.
#ifndef TOVAKSETUP_UPDATE_PACKAGEINFO_H
#define TOVAKSETUP_UPDATE_PACKAGEINFO_H

#include <windows.h>

#include <vector>

// One version.  The first entry stands for the full package file of the newest version; every
// later entry for the difference file that turns its version into that of the entry before.
struct PackageVersionEntry {
  DWORD m_dwVersion;
  DWORD m_dwSize;     // bytes of that file
  bool m_bDownload;   // chosen to be fetched
};

class PackageInfo {
public:
  PackageInfo(int nIndex, const BYTE signature[40], std::vector<PackageVersionEntry> &&versions);
  PackageInfo(const PackageInfo &) = delete;
  PackageInfo &operator=(const PackageInfo &) = delete;

  // The first entry's fields (0 and false for an empty list).
  DWORD NewestVersion() const;
  DWORD NewestSize() const;
  bool NewestDownloadFlag() const;

  // The oldest difference step still chosen: the last flagged entry i from the end down to the
  // second, giving its version as the older one, that of entry i - 1 as the newer one and its
  // size.  False with fewer than two entries or none flagged.
  bool FindLastDiffStep(DWORD *pdwOlder, DWORD *pdwNewer, DWORD *pdwSize) const;
  // Sets or clears the flag of the first entry of that version.
  void SetDownloadFlag(DWORD dwVersion, bool bDownload);
  void ClearDownloadFlag(DWORD dwVersion) { SetDownloadFlag(dwVersion, false); }
  void ClearAllDownloadFlags();
  // The sizes of all flagged entries added up (at most 0xFFFFFFFF).
  DWORD FlaggedSize() const;

  int m_nIndex;            // row of PackageTable
  BYTE m_Signature[40];    // of the newest full package file
  std::vector<PackageVersionEntry> m_Versions;
};

#endif
