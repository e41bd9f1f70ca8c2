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
#include <utility>
#include <vector>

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
// The same for a chain of difference files, applied one after the other in memory: only the
// newest content is written, signed with the last difference file's signature.  *pnPatched
// (when given) is the number of steps whose patch applied.
bool ApplyDiffChain(const char *pszOldPath, const std::vector<std::string> &diffPaths, const char *pszNewPath,
                    PackageChoiceHost *pHost, size_t *pnPatched);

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
  void RemoveObsoletePackages(const char *pszPrefix, int nVersion);
  void RemoveOldStylePackages();
  DWORD DownloadSize(int nFlags, const BitSet &parts, const BitSet &components);
  DWORD SelectedDownloadSize(int nFlags);
  bool ArePartsInstallable();

  const BitSet &PackagesToFetch() const { return m_Fetch; }

  // The most difference steps one package takes in a run.
  static const int kMaxDiffSteps = 100;

private:
  // One package's difference chain, downloaded and waiting for its rebuild: its steps (older,
  // newer version) in the order they apply, and how many of them the rebuild applied.
  struct ChainJob {
    int nPackage = 0;
    std::vector<std::pair<DWORD, DWORD>> steps;
    size_t nApplied = 0;
  };

  std::string SetupFile(const std::string &strName);
  // A difference step failed: the chain's files go, the newest full file is to be fetched.
  void FallBackToFull(int nPackage, DWORD dwOlder, DWORD dwNewer);
  // The full download a package still needs, then its older files removed.
  DWORD FinishPackage(int nPackage, DWORD dwResult);
  // Rebuilds the chains on every processor (no logging and no progress there).
  void RebuildChains(std::vector<ChainJob> &jobs);
  static DWORD WINAPI RebuildWorker(LPVOID pWork);
  // A rebuilt chain's results on this thread: the log, its used files removed, and the full
  // download where the rebuild failed.
  DWORD TakeUpChain(const ChainJob &job);

  PackageChoiceHost &m_Host;
  const BitSet &m_Parts;
  const BitSet &m_Components;
  BitSet m_Fetch;
};

#endif
