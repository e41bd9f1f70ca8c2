// The package manager: what is selected and what is present.
//
// For now it holds the selections and the storage folder; reading packages and installing
// program files come with the update machinery.
#ifndef TOVAKSETUP_UPDATE_PACKAGEMANAGER_H
#define TOVAKSETUP_UPDATE_PACKAGEMANAGER_H

#include <string>

#include "../foundation/bitset.h"
#include "tables.h"

class PartRecord;

class PackageManager {
public:
  PackageManager() = default;
  virtual ~PackageManager() {}
  PackageManager(const PackageManager &) = delete;
  PackageManager &operator=(const PackageManager &) = delete;
};

class PackageManagerPro : public PackageManager {
public:
  PackageManagerPro()
      : m_Components(COMPONENT_COUNT, false),
        m_PartSet(PART_COUNT, true),
        m_Packages(PACKAGE_COUNT, false),
        m_SfxMissing(COMPONENT_COUNT, false),
        m_ExistingFiles(PROGRAM_FILE_COUNT, false) {}
  ~PackageManagerPro() override;  // frees the package infos

  // Selections of components, program files and packages (selection.cpp).  A component is
  // selectable when the self-extracting source has it and it passes the tests asked for: the
  // system, the edition, the UI language.
  bool IsComponentSelectable(int nComponent, bool bLanguage, bool bSystem, bool bEdition);
  // Adds a component with what it requires (as far as that is selectable on this system).
  void SelectComponent(BitSet &components, int nComponent);
  // Removes a component with what depends on it.
  void DeselectComponent(BitSet &components, int nComponent);
  // The components of the install types of the mask (0x4, 0x8, 0x10); none without the
  // program part.  Returns 0.
  DWORD SelectByInstallType(BitSet &components, const BitSet &parts, DWORD dwTypeMask);
  void ComponentsToFiles(BitSet &files, const BitSet &components);
  void FilesToPackages(BitSet &packages, const BitSet &files);
  void FilterOutExistingFiles(BitSet &files, const BitSet &existing);

  // The product information file and the part files in the storage folder (prodinfo.cpp).
  DWORD LoadProdFile();
  DWORD LatestPartInfo(const BYTE *pData, DWORD dwLength);  // the data of one "PART" chunk
  void SetPartsToInstall();
  DWORD DownloadPartFiles();
  DWORD LoadAllPartsRzks();
  DWORD LoadPartFile(PartRecord &part);
  DWORD LoadPackageInfo(const BYTE *pData, DWORD dwLength);  // the data of one "PKG2" chunk
  void FreePackageInfos();
  DWORD ProdFileTime();

  BitSet m_Components;            // selected components
  BitSet m_PartSet;               // parts to work on
  BitSet m_Packages;              // packages to fetch
  BitSet m_SfxMissing;            // components the self-extracting source cannot supply
  BitSet m_ExistingFiles;         // program files present and current
  bool m_bProdInfoLoaded = false;
  bool m_bBuildForbidden = false;
  std::string m_strStorage;       // where server lists, information and part files are fetched to
};

// The program's one package manager (defined with the program's other global objects).
extern PackageManagerPro g_PackageManager;

// SelectComponent of the program's package manager.
inline void SelectComponent(BitSet &components, int nComponent) {
  g_PackageManager.SelectComponent(components, nComponent);
}

// Plugs the program's download manager, package manager and part records in as the run's
// download and package state (foundation/updatestate.h); the program does it before it reads
// its configuration.
void PlugInProgramUpdateState();

#endif
