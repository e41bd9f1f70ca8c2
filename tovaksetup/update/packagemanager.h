// The package manager: what is selected and what is present.
//
// For now it holds the selections and the storage folder; reading packages and installing
// program files come with the update machinery.
#ifndef TOVAKSETUP_UPDATE_PACKAGEMANAGER_H
#define TOVAKSETUP_UPDATE_PACKAGEMANAGER_H

#include <string>

#include "../foundation/bitset.h"

// The parts of the product; part sets are bit sets of 1 << type.
enum PartType { PART_PROGRAM = 0, PART_RZB = 1, PART_NEWS = 2, PART_SETUP = 3, PART_COUNT = 4 };

#define COMPONENT_COUNT 38
#define PACKAGE_COUNT 32
#define PROGRAM_FILE_COUNT 314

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

#endif
