// The package installation: the second half of an update and a change, and the part of the
// installation that installs what was downloaded and registers the program files.
#include "../foundation/context.h"
#include "../update/packagemanager.h"
#include "installrecords.h"
#include "product.h"
#include "setupprocess.h"

namespace {

bool HasProgramPart() { return !g_PackageManager.m_PartSet.IsBitClear(PART_PROGRAM); }

}  // namespace

DWORD SetupProcessWin32Tovak::RegisterComponents() {
  PackageManagerPro &pm = g_PackageManager;
  // The Japanese skins follow the skins wherever the Japanese user interface is installed.
  if (HasProgramPart() && !pm.m_Components.IsBitClear(COMP_DLL_JAP))
    pm.m_Components.SetBit(COMP_SKINS_JAP, !pm.m_Components.IsBitClear(COMP_SKINS));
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
    // As in the installation: a service program that is not its package's ends the run with
    // an error, after the rest of the registration.
    DWORD dwServices = ReinstallServices();
    dwResult = InstallComponentExtras();
    WriteUninstallEntry();
    if (dwServices) return dwServices;
  }
  return dwResult;
}

