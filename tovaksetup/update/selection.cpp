// The package manager's selections: an install type or a user's choice becomes a component set,
// a component set a set of program files, and a file set the packages that carry them.
#include "../foundation/context.h"
#include "../foundation/setuplog.h"
#include "packagemanager.h"

// The test against m_SfxMissing is made on every call; each bool argument switches on one further
// test. SelectByInstallType asks for all of them, while SelectComponent leaves the language out.
bool PackageManagerPro::IsComponentSelectable(int nComponent, bool bLanguage, bool bSystem, bool bEdition) {
  if (!m_SfxMissing.IsBitClear(nComponent)) return false;
  const ComponentRecord &c = ComponentTable[nComponent];
  const DWORD dwFlags = c.m_dwFlags;
  // A component with all three system bits skips the system test. Flags 0x60000 pass when either
  // the NT or the XP check succeeds; with no system bit at all, nothing can pass.
  if (bSystem && (dwFlags & COMPFLAG_ALL_SYSTEMS) != COMPFLAG_ALL_SYSTEMS) {
    bool bPass = ((dwFlags & COMPFLAG_WIN9X) && g_Setup.CheckOs(OS_WIN9X)) ||
                 ((dwFlags & COMPFLAG_WINNT) && g_Setup.CheckOs(OS_WINNT)) ||
                 ((dwFlags & COMPFLAG_WINXP) && g_Setup.CheckOs(OS_WINXP));
    if (!bPass) return false;
  }
  if (bEdition && (dwFlags & COMPFLAG_ALL_EDITIONS) != COMPFLAG_ALL_EDITIONS) {
    bool bServer = g_Setup.CheckOs(OS_SERVER);
    bool bPass = ((dwFlags & COMPFLAG_WORKSTATION) && !bServer) || ((dwFlags & COMPFLAG_SERVER) && bServer);
    if (!bPass) return false;
  }
  if (bLanguage && c.m_wLanguage != 0 && c.m_wLanguage != g_Setup.m_wLanguage) return false;
  return true;
}

void PackageManagerPro::SelectComponent(BitSet &components, int nComponent) {
  // A component the self-extracting source lacks stays out, but what it requires comes in.
  if (m_SfxMissing.IsBitClear(nComponent)) components.SetBit(nComponent, true);
  const ComponentRecord &c = ComponentTable[nComponent];
  // Exclusions run before requirements, because deselecting also clears dependents: a required
  // component cleared that way is set again by the loop below.
  for (int i = 0; i < c.m_wExcludedCount; ++i)
    DeselectComponent(components, ExcludedComponentList[c.m_wExcludedFirst + i]);
  for (int i = 0; i < c.m_wRequiredCount; ++i) {
    int nRequired = RequiredComponentList[c.m_wRequiredFirst + i];
    // Language is not tested, so a requirement in another language still comes in. One that fails
    // the test is skipped together with its own requirements. The recursion keeps no record of
    // visited components and relies on required lists without cycles.
    if (IsComponentSelectable(nRequired, false, true, true)) SelectComponent(components, nRequired);
  }
}

// Dependents are cleared recursively even when this component's bit was already clear; the
// components it required stay selected.
void PackageManagerPro::DeselectComponent(BitSet &components, int nComponent) {
  components.SetBit(nComponent, false);
  const ComponentRecord &c = ComponentTable[nComponent];
  for (int i = 0; i < c.m_wDependentsCount; ++i)
    DeselectComponent(components, DependentComponentList[c.m_wDependentsFirst + i]);
}

DWORD PackageManagerPro::SelectByInstallType(BitSet &components, const BitSet &parts, DWORD dwTypeMask) {
  components.ClearAll();
  if (parts.IsBitClear(PART_PROGRAM)) return 0;
  for (int i = 0; i < COMPONENT_COUNT; ++i) {
    // The bits come straight from the table flags, without the required and excluded lists.
    // COMPFLAG_INSTALL_TYPES stops other shared bits from matching: flags 0x10008 with mask
    // 0x10004 share 0x10000, which the mask turns into 0.
    bool bSelect = (ComponentTable[i].m_dwFlags & dwTypeMask & COMPFLAG_INSTALL_TYPES) != 0 &&
                   IsComponentSelectable(i, true, true, true);
    components.SetBit(i, bSelect);
  }
  return 0;
}

void PackageManagerPro::ComponentsToFiles(BitSet &files, const BitSet &components) {
  files.ClearAll();
  for (int i = 0; i < COMPONENT_COUNT; ++i) {
    if (components.IsBitClear(i)) continue;
    const ComponentRecord &c = ComponentTable[i];
    for (int k = c.m_wFilesFirst; k < c.m_wFilesFirst + c.m_wFilesCount; ++k) files.SetBit(ComponentFileList[k], true);
  }
}

void PackageManagerPro::FilesToPackages(BitSet &packages, const BitSet &files) {
  packages.ClearAll();
  for (int p = 0; p < PACKAGE_COUNT; ++p) {
    const PackageRecord &pkg = PackageTable[p];
    // One selected file is enough to take the package. A package with a file count of 0 never
    // enters the loop and so is never set here.
    for (DWORD f = pkg.m_dwFirstFile; f < pkg.m_dwFirstFile + pkg.m_dwFileCount; ++f) {
      if (!files.IsBitClear((int)f)) {
        packages.SetBit(p, true);
        break;
      }
    }
  }
}

void PackageManagerPro::FilterOutExistingFiles(BitSet &files, const BitSet &existing) {
  // Both counts are taken first because the loop changes files. With files {1,2,3} and existing
  // {2,5}, {1,3} remains and the log shows 3 & 2 = 2.
  const int nBefore = files.Count(), nExisting = existing.Count();
  for (int i = PROGRAM_FILE_COUNT - 1; i >= 0; --i) files.SetBit(i, !files.IsBitClear(i) && existing.IsBitClear(i));
  g_SetupLog.Printf(LOG_VRB, LOGCAT_PACKAGE, "FilterOutExistingFiles: %d & %d = %d", nBefore, nExisting, files.Count());
}
