// The package manager: what is selected and what is present, and the installation of what the
// packages carry.
//
// It holds the chosen components, the parts to work on, the packages to fetch, the components a
// self-extracting package cannot supply and the program files that are present and current.  It
// installs program files from the full package files in the setup folder (install.cpp) and
// writes the single files of the setup, news and rzb parts (singlefiles.cpp); the package
// choice and download (packagechoice.h) work on its selection through its host
// (programhosts.cpp).
#ifndef TOVAKSETUP_UPDATE_PACKAGEMANAGER_H
#define TOVAKSETUP_UPDATE_PACKAGEMANAGER_H

#include <windows.h>

#include <string>

#include "../foundation/bitset.h"
#include "packageload.h"
#include "tables.h"

class PartRecord;

class PackageManager {
public:
  PackageManager() = default;
  virtual ~PackageManager() {}
  PackageManager(const PackageManager &) = delete;
  PackageManager &operator=(const PackageManager &) = delete;

  // In slot order after the destructor.
  virtual void SetExistingFilesBitmap() = 0;
  virtual DWORD Extract() = 0;
  virtual DWORD UpdateRzb() = 0;
  // Bytes of the program files of the components that are not present and current (the part
  // set is not used).
  virtual DWORD GetNeededBytes(const BitSet &parts, const BitSet &components) = 0;
};

// The uncompressed content of one loaded full package file.
struct PackageBuffer {
  bool m_bLoaded = false;
  BYTE *m_pData = nullptr;  // owned
  DWORD m_dwLength = 0;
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

  // ---- Program files (install.cpp) ----

  // The components the self-extracting source lacks: those whose first file's package is not in
  // the run folder under its built-in version (none outside a self-extracting run).
  void SetSfxComponentsBitmap();
  // The program files present and current; the components of present files join the selection.
  void SetExistingFilesBitmap() override;
  // Installs the program files of the component selection: removes the files no selected
  // component needs, then extracts and puts in place every needed file that is missing or
  // changed.  0 or a result code.
  DWORD Extract() override;
  DWORD GetNeededBytes(const BitSet &parts, const BitSet &components) override;
  // Puts one extracted program file in place, now or at the next restart.
  DWORD InstallFile(int nFile, const char *pszExtracted);
  bool FileUnchanged(int nFile);
  bool FileVersionNotOlder(int nFile);
  bool FileDigestMatches(const char *pszPath, int nFile);
  bool LoadPackageBuffer(PackageBuffer &buffer, const char *pszPath);
  // Writes [dwOffset, dwOffset + dwLength) of the content to a new file with the row's time.
  bool WriteBufferRange(const PackageBuffer &buffer, const char *pszPath, DWORD dwOffset, DWORD dwLength,
                        DWORD dwTime);
  void FreePackageBuffer(PackageBuffer &buffer);
  // The expanded path of a program file.
  std::string ProgramFilePath(int nFile);

  // ---- The single files of the setup, news and rzb parts (singlefiles.cpp) ----

  // Installs the parts of the part set in the order setup, program, news, rzb; the first
  // failure ends it.
  DWORD InstallDownloadedParts();
  DWORD InstallPartsInOrder();
  // Writes a package's content to the target, replacing it whole; *pDigest (when given) gets
  // the MD5 of what was written.
  DWORD ExtractSingleFileRzk(const char *pszTarget, int nPackage, BYTE *pDigest);
  DWORD UpdateSetupFiles();
  DWORD UpdateNews();
  DWORD UpdateRzb() override;
  // The virus database built in memory from "rzb" and "rzbm"; the caller frees *ppBuffer with
  // FreePackageBuffer.
  DWORD MakeRzb(BYTE **ppBuffer, DWORD *pdwLength);
  // Starts loading the setup program's package, when it is in the setup folder already, so that
  // it is inflated on another processor while the other packages are fetched.
  void StartSetupProgramLoad();

  // ---- Package choice over the program's downloader (programhosts.cpp) ----

  DWORD DownloadPackages();
  DWORD DownloadSize(int nFlags, const BitSet &parts, const BitSet &components);
  DWORD SelectedDownloadSize(int nFlags);
  bool ArePartsInstallable();
  bool IsFullOkay(int nPackage);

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
  PackageLoad m_SetupProgramLoad; // the setup program's package, loaded ahead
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

// The path of a package's newest full file in the setup folder; empty without a package info.
std::string NewestPackagePath(int nPackage);

#endif
