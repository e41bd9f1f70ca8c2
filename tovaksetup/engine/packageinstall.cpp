// The package installation: the second half of an update and a change, and the part of the
// installation that installs what was downloaded and registers the program files.
#include "../foundation/context.h"
#include "../update/packagemanager.h"
#include "installrecords.h"
#include "setupprocess.h"

namespace {

const int kComponentJapanese = 12;      // "wq_lum_dll_jap"
const int kComponentSkins = 31;         // "wq_lum_skins"
const int kComponentSkinsJapanese = 32; // "wq_lum_skins_jap"

bool HasProgramPart() { return !g_PackageManager.m_PartSet.IsBitClear(PART_PROGRAM); }

}  // namespace

DWORD SetupProcessWin32Tovak::RegisterComponents() {
  PackageManagerPro &pm = g_PackageManager;
  // The Japanese skins follow the skins wherever the Japanese user interface is installed.
  if (HasProgramPart() && !pm.m_Components.IsBitClear(kComponentJapanese))
    pm.m_Components.SetBit(kComponentSkinsJapanese, !pm.m_Components.IsBitClear(kComponentSkins));
  DWORD dwResult = pm.InstallDownloadedParts();
  if (dwResult == 0 && HasProgramPart()) return RegisterFiles();
  return dwResult;
}

DWORD SetupProcessWin32Tovak::InstallPackages() {
  // What a change deselected comes off Windows before the new selection is registered.
  if (HasProgramPart()) {
    UninstallComponentExtras(false);
    UnregisterFiles();
  }
  RemoveOldSharedDlls();
  std::vector<std::string> systemBefore = MissingSystemFiles();
  DWORD dwResult = RegisterComponents();
  RecordAddedSystemFiles(systemBefore);
  if (dwResult == 0 && HasProgramPart()) {
    SetupProcessWin32::ApplyAdminIni();
    WriteProductLabels();
    UpdateProductIni();
    ReinstallServices();
    dwResult = InstallComponentExtras();
    WriteUninstallEntry();
  }
  return dwResult;
}

