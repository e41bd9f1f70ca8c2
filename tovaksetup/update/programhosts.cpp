// The package choice and the information files over the program's own state: the package
// manager's selection and folders, the download manager, the context and the progress window.
#include <time.h>

#include "../foundation/context.h"
#include "addfiles.h"
#include "packagechoice.h"
#include "packagemanager.h"

namespace {

class ProgramPackageChoiceHost : public DownloaderPackageChoiceHost {
public:
  ProgramPackageChoiceHost() : DownloaderPackageChoiceHost(g_DownloadManager) {}

  void AddProgramPackages(BitSet &fetch, const BitSet &components) override {
    PackageManagerPro &pm = g_PackageManager;
    BitSet files(PROGRAM_FILE_COUNT), packages(PACKAGE_COUNT);
    pm.ComponentsToFiles(files, components);
    pm.FilterOutExistingFiles(files, pm.m_ExistingFiles);
    pm.FilesToPackages(packages, files);
    for (int p = 0; p < PACKAGE_COUNT; ++p)
      if (!packages.IsBitClear(p)) fetch.SetBit(p, true);
  }
  int NewsPackage() override { return NewsPackageForLanguage(g_Setup.m_wLanguage); }
  DWORD NeededBytes(const BitSet &components) override {
    return g_PackageManager.GetNeededBytes(g_PackageManager.m_PartSet, components);
  }
  bool InternetSource() override { return g_Setup.m_nDldSrc == DLDSRC_INET; }
  std::string SetupFolder() override {
    std::string strFolder;
    return g_Setup.ExpandPath(strFolder, "%SETUPPATH%");
  }
  void SetSomethingDone() override { g_Setup.m_bSomethingDone = true; }
  int Progress(int nEvent, int nValue, const char *pszText) override {
    PrgCallbackFn pfn = m_Downloader.m_Client.m_pfnCallback;
    return pfn ? pfn(nEvent, nValue, pszText) : 0;
  }
  std::string UiString(UINT nId) override {
    char sz[1024] = "";
    return g_Setup.GetString(nId, sz, sizeof(sz), 0) > 0 ? std::string(sz) : std::string();
  }
};

// The chooser over the package manager's part set and component selection.
class ProgramChooser {
public:
  ProgramChooser() : m_Chooser(m_Host, g_PackageManager.m_PartSet, g_PackageManager.m_Components) {}
  PackageChooser *operator->() { return &m_Chooser; }

private:
  ProgramPackageChoiceHost m_Host;
  PackageChooser m_Chooser;
};

}  // namespace

DWORD PackageManagerPro::DownloadPackages() {
  StartSetupProgramLoad();
  ProgramChooser chooser;
  DWORD dwResult = chooser->DownloadPackages();
  m_Packages.Assign(chooser->PackagesToFetch());
  return dwResult;
}

DWORD PackageManagerPro::DownloadSize(int nFlags, const BitSet &parts, const BitSet &components) {
  ProgramChooser chooser;
  DWORD dwSize = chooser->DownloadSize(nFlags, parts, components);
  m_Packages.Assign(chooser->PackagesToFetch());
  return dwSize;
}

DWORD PackageManagerPro::SelectedDownloadSize(int nFlags) { return DownloadSize(nFlags, m_PartSet, m_Components); }

bool PackageManagerPro::ArePartsInstallable() { return ProgramChooser()->ArePartsInstallable(); }

bool PackageManagerPro::IsFullOkay(int nPackage) { return ProgramChooser()->IsFullOkay(nPackage); }

ProgramInfoFilesHost::ProgramInfoFilesHost() : DownloaderInfoFilesHost(g_DownloadManager) {}

bool ProgramInfoFilesHost::InternetSource() { return g_Setup.m_nDldSrc == DLDSRC_INET; }

std::string ProgramInfoFilesHost::StorageFolder() { return g_PackageManager.m_strStorage; }

std::string ProgramInfoFilesHost::ExpandPath(const char *pszMacro, const char *pszName) {
  std::string strPath;
  return g_Setup.ExpandPath(strPath, pszMacro, pszName);
}

void ProgramInfoFilesHost::SetLastCheckTime(int nTime) { g_Setup.m_nLastCheckTime = nTime; }
