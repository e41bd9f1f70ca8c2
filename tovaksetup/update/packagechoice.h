// Choice of the package files to fetch, their download, and the rebuild of full packages from
// difference chains.
//
// A package's newest full file is either already in the setup folder, or is rebuilt by applying
// difference files to the nearest older full file there, or is downloaded whole.  The chooser
// reaches the package table, the package infos, the downloader and the progress window through
// a PackageChoiceHost (the package infos are those of PackageTable), so that it works the same over the update servers and over a folder.
#ifndef TOVAKSETUP_UPDATE_PACKAGECHOICE_H
#define TOVAKSETUP_UPDATE_PACKAGECHOICE_H

#include <windows.h>

#include <string>

#include "../foundation/bitset.h"
#include "downloadmanager.h"
#include "tables.h"

class PackageChoiceHost {
public:
  virtual ~PackageChoiceHost() {}
  // The program part's packages for a component selection (files of the components that are
  // not already present and current, and the packages that carry them).
  virtual void AddProgramPackages(BitSet &fetch, const BitSet &components) = 0;
  // The news package of the UI language.
  virtual int NewsPackage() = 0;
  // Bytes of program files still to be installed for a component selection.
  virtual DWORD NeededBytes(const BitSet &components) = 0;
  // True when the run's download source is the update servers.
  virtual bool InternetSource() = 0;
  // A checked download of a file of the current server into a local path.
  virtual DWORD GetFileChecked(const char *pszDest, const char *pszPath, DWORD dwSize, int nMode) = 0;
  // "%SETUPPATH%".
  virtual std::string SetupFolder() = 0;
  virtual void SetSomethingDone() = 0;
  // A progress event; the result is the callback's.
  virtual int Progress(int nEvent, int nValue, const char *pszText) = 0;
  // String nId of the UI language, empty when there is none.
  virtual std::string UiString(UINT nId) = 0;
};

// DownloadManager::GetFileChecked for a size read from a downloaded list: a size the transfer
// cannot express is refused as a wrong size (0x20000011) without a request.
DWORD CheckedDownload(DownloadManager &downloader, const char *pszDest, const char *pszPath, DWORD dwSize, int nMode);

// The downloader's half of PackageChoiceHost over a download manager; the selection, the
// folders, the context and the progress window are the package manager's.
class DownloaderPackageChoiceHost : public PackageChoiceHost {
public:
  explicit DownloaderPackageChoiceHost(DownloadManager &downloader) : m_Downloader(downloader) {}
  DWORD GetFileChecked(const char *pszDest, const char *pszPath, DWORD dwSize, int nMode) override {
    return CheckedDownload(m_Downloader, pszDest, pszPath, dwSize, nMode);
  }

protected:
  DownloadManager &m_Downloader;
};

// The highest version among the files "<name>-*.rzk" in a folder, -1 when there is none.
int HighestPackageVersion(const char *pszFolder, const char *pszName);
// Deletes the files "<prefix>-<hex version>.rzk" of a folder whose version is below nVersion.
void RemoveObsoleteFiles(const std::string &strFolder, const char *pszPrefix, int nVersion);

// Rebuilds a full package from an older one and a difference file and signs it with the
// difference file's signature; true only when the result verifies.  A rebuilt file that does
// not verify is removed.
bool ApplyDiffPackage(const char *pszOldPath, const char *pszDiffPath, const char *pszNewPath,
                      PackageChoiceHost *pHost);

class PackageChooser {
public:
  PackageChooser(PackageChoiceHost &host, const BitSet &parts, const BitSet &components);
  PackageChooser(const PackageChooser &) = delete;
  PackageChooser &operator=(const PackageChooser &) = delete;

  void ChooseDownloads(const BitSet &parts, const BitSet &components);
  void SetDownloadBits(int nPackage, bool bDiffsAllowed);
  void SetFullDownload(int nPackage);
  bool IsFullOkay(int nPackage);
  DWORD DownloadPackages();
  DWORD DldPackage(const char *pszFileName, DWORD dwSize);
  DWORD ApplyDiffStep(int nPackage, DWORD dwOlder, DWORD dwNewer);
  void RemoveObsoletePackages(const char *pszPrefix, int nVersion);
  void RemoveOldStylePackages();
  DWORD DownloadSize(int nFlags, const BitSet &parts, const BitSet &components);
  DWORD SelectedDownloadSize(int nFlags);
  bool ArePartsInstallable();

  const BitSet &PackagesToFetch() const { return m_Fetch; }

  // The most difference steps one package takes in a run.
  static const int kMaxDiffSteps = 100;

private:
  std::string SetupFile(const std::string &strName);

  PackageChoiceHost &m_Host;
  const BitSet &m_Parts;
  const BitSet &m_Components;
  BitSet m_Fetch;
};

#endif
