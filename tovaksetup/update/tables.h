// The product's make-up, built into the program: the components a user chooses from, the
// packages the product is delivered in and the program files those packages carry, with the
// product's four parts and the names of package files.
//
// The three tables are generated at build time from the product manifest
// (tools/manifest/program-files.txt, by tvtables), the same manifest the release builder makes
// the packages from.  Rows are referred to everywhere by their index.
#ifndef TOVAKSETUP_UPDATE_TABLES_H
#define TOVAKSETUP_UPDATE_TABLES_H

#include <windows.h>

#include "../foundation/parts.h"

#define COMPONENT_COUNT 38
#define PACKAGE_COUNT 32
#define PROGRAM_FILE_COUNT 314

// Component flags: install types, systems and editions.
#define COMPFLAG_TYPICAL      0x4
#define COMPFLAG_MINIMAL      0x8
#define COMPFLAG_CUSTOM       0x10
#define COMPFLAG_INSTALL_TYPES 0x1C
#define COMPFLAG_WIN9X        0x10000
#define COMPFLAG_WINNT        0x20000
#define COMPFLAG_WINXP        0x40000    // NT 5 or later with a non-zero minor version
#define COMPFLAG_ALL_SYSTEMS  0x70000
#define COMPFLAG_WORKSTATION  0x800000
#define COMPFLAG_SERVER       0x1000000
#define COMPFLAG_ALL_EDITIONS 0x1800000

// Program-file flags.
#define PFFLAG_NEVER_OBSOLETE  0x1   // never removed because no selected component needs it
#define PFFLAG_COM_SERVER      0x2   // registered as a COM server
#define PFFLAG_SHARED_DLL      0x4   // counted in the shared-library usage counts
#define PFFLAG_VERSION_RULE    0x8   // current when its version is not older (not by digest)
#define PFFLAG_NEVER_OVERWRITE 0x10  // an existing file always counts as current
#define PFFLAG_DIRECT          0x20  // replaced at once, never at the next restart

// One selectable component.  Its files are a run of the component file list; its required,
// excluded and dependent components are runs of the three component lists.
struct ComponentRecord {
  const char *m_pszName;  // also the value stored in the "Groups" section of setup.ini
  DWORD m_dwFlags;
  WORD m_wLanguage;       // LANGID; 0 serves every language
  WORD m_wFilesFirst, m_wFilesCount;
  WORD m_wRequiredFirst, m_wRequiredCount;
  WORD m_wExcludedFirst, m_wExcludedCount;
  WORD m_wDependentsFirst, m_wDependentsCount;
};

class PackageInfo;

// One package.  Its program files are the run [first, first + count) of ProgramFileTable;
// packages of the rzb, news and setup parts carry none.
struct PackageRecord {
  const char *m_pszName;
  DWORD m_dwBuiltinVersion;  // the version a self-extracting installer of this build carries
  DWORD m_dwFirstFile;
  DWORD m_dwFileCount;
  PackageInfo *m_pInfo;      // owned; null until the part files are read
};

// One program file, at m_dwOffset in the uncompressed content of the package that holds it.
struct ProgramFileRecord {
  const char *m_pszFolder;   // path macro with a trailing backslash
  const char *m_pszName;
  DWORD m_dwOffset;
  DWORD m_dwSize;
  DWORD m_dwVersionHigh, m_dwVersionLow;  // 0 for files without version information
  DWORD m_dwTime;            // modification time, seconds since 1970 (UTC)
  BYTE m_Digest[16];         // MD5 of the file's bytes
  DWORD m_dwFlags;
};

// The packages of one part: the run [first, first + count) of PackageTable.
struct PartPackageRun {
  int m_nFirstPackage;
  int m_nPackageCount;
};

extern const ComponentRecord ComponentTable[COMPONENT_COUNT];
extern const PartPackageRun PartPackageRuns[PART_COUNT];
extern PackageRecord PackageTable[PACKAGE_COUNT];
extern const ProgramFileRecord ProgramFileTable[PROGRAM_FILE_COUNT];

// Program-file indexes, component by component; every program file occurs exactly once.
extern const WORD ComponentFileList[PROGRAM_FILE_COUNT];
// Component indexes, in the order of processing.
extern const WORD RequiredComponentList[];
extern const WORD ExcludedComponentList[];
extern const WORD DependentComponentList[];
extern const int RequiredComponentListSize, ExcludedComponentListSize, DependentComponentListSize;

// Prefixes (four characters) of the package files of an earlier naming scheme: the prefix,
// eight hexadecimal digits and ".rzk".
#define OLD_PACKAGE_PREFIX_COUNT 19
extern const char *const OldPackagePrefixes[OLD_PACKAGE_PREFIX_COUNT];

// Index of the first package named so, without regard to case; -1 when none is.
int FindPackage(const char *pszName);
// Index of the package whose program-file run holds the file; -1 for an index outside the table.
int PackageOfFile(int nFile);
// A part version as shown to users ("4.1.342", "0001-2b", or "<unknown>" in the UI language for
// -1), cut to the buffer.
void FormatPartVersion(int nType, int nVersion, char *pszBuffer, int cbBuffer);

#define FULL_PACKAGE_NAME_SIZE 77
#define DIFF_PACKAGE_NAME_SIZE 85
// "<name>-<version>.rzk" in lower case with a hexadecimal version, into FULL_PACKAGE_NAME_SIZE
// bytes (a longer name is cut to 76 characters).
void FullPackageName(char *pszBuffer, const char *pszName, DWORD dwVersion);
// "<name>-<newer>-<older>.rzk" the same way, into DIFF_PACKAGE_NAME_SIZE bytes.
void DiffPackageName(char *pszBuffer, const char *pszName, DWORD dwNewer, DWORD dwOlder);
// The news package of a UI language: "news405" for Czech, "news409" for every other language.
int NewsPackageForLanguage(LANGID wLanguage);

#define PACKAGE_NEWS_CZECH 30
#define PACKAGE_NEWS_OTHER 31

#endif
