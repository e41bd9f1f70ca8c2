// One part of the product with its installed and latest name and version, and the names of its
// part files "part-<name>-<version>.rzk".
#ifndef TOVAKSETUP_UPDATE_PARTRECORD_H
#define TOVAKSETUP_UPDATE_PARTRECORD_H

#include <windows.h>

#include <string>

#include "tables.h"

class PartRecord {
public:
  // A part with its packages as the tables give them.
  explicit PartRecord(int nType)
      : PartRecord(nType, PartPackageRuns[nType].m_nFirstPackage, PartPackageRuns[nType].m_nPackageCount) {}
  PartRecord(int nType, int nFirstPackage, int nPackageCount)
      : m_nType(nType), m_nPackageCount(nPackageCount), m_nFirstPackage(nFirstPackage) {}
  PartRecord(const PartRecord &) = delete;
  PartRecord &operator=(const PartRecord &) = delete;

  // Takes a stored value "<name>-<hexadecimal version>" (the "Parts" section of setup.ini) as
  // the installed state; when that state has no valid part file in the setup folder, guesses it
  // from the part files there.  The start version becomes the installed version.
  void SetInstalledPart(const char *pszValue);
  // True when "%SETUPPATH%\" + InstalledPartFileName() exists and carries a valid DSA
  // signature.  The program and setup parts are first raised to at least this setup build.
  bool IsInstalledPartFileValid();
  // The installed name and version of the newest part file of this part in the setup folder.
  void GuessInstalledPart();
  // The run works with the latest part file from now on (it was fetched, or the part is to be
  // installed from it).
  void MarkLatestInstalled();
  // The part the run works with is installed on the machine now.
  void MarkInstalled();

  std::string InstalledPartFileName() const;
  std::string LatestPartFileName() const;
  // "part-" + the name.
  static std::string PartFilePrefix(const char *pszName);

  std::string m_strInstalledName;  // of the part file the run works with
  int m_nInstalledVersion = -1;   // -1 when not known
  int m_nStartVersion = -1;       // the installed version as read at the start of the run
  // What is installed on the machine: the stored state (or the guess when none is stored),
  // moved on only when the part is installed, so that a run that only downloads never records
  // what it fetched as installed ("Parts" of setup.ini).
  std::string m_strRecordedName;
  int m_nRecordedVersion = -1;
  std::string m_strLatestName;
  int m_nLatestVersion = -1;      // -1 until the product information file gives it
  int m_nType;                    // PartType
  int m_nPackageCount;            // the part's run of PackageTable
  int m_nFirstPackage;
  DWORD m_dwLatestLength = 0;     // of the latest part file
  BYTE m_abLatestSignature[40] = {};
};

// The four parts of the run (defined with the program's other global objects), and the one
// of a part type (null for any other number).
extern PartRecord g_PartProgram, g_PartRzb, g_PartNews, g_PartSetup;
PartRecord *GetPartRecord(int nType);

#endif
