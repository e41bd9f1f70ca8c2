// What dbpatch knows of the parts it compares: the virus database (rzb) and the setup program,
// as installed (the "Parts" section of setup.ini) and as the package's product information
// file "prod-wq_lum.rzk" describes them.
#ifndef DBPATCH_PACKAGEINFO_H
#define DBPATCH_PACKAGEINFO_H

#include <windows.h>

#include <string>

struct DbPartRecord {
  explicit DbPartRecord(int nType) : m_nType(nType) {}

  std::string m_strInstalledName;
  int m_nInstalledVersion = -1;
  std::string m_strPackageName;
  int m_nPackageVersion = -1;  // from the package's product information
  int m_nType;                 // PartType
};

// The records by part index: only the rzb part (1) and the setup part (3) have one.
DbPartRecord *PartRecordByIndex(int nPart);
DbPartRecord &RzbPart();
DbPartRecord &SetupPart();

// Loads the product information file (a full package, not checked for a signature here) and
// takes from its parts the package names and versions of the parts that have a record.
// Returns 0 or 0x20000011 (the file cannot be loaded, a chunk is bad, a part is malformed).
DWORD ReadProductPackageInfo(const char *pszPath);
// One "PART" chunk: "NAME", "TYPE" and "VERS" (exactly four bytes).  Returns 0 or 0x20000011.
DWORD ParsePartChunk(const BYTE *pData, DWORD dwLength);
// A "Parts" value: the name before the first "-" and the hexadecimal version after it; without
// "-" the version becomes -1 and the name stays as it was.
void ParseInstalledPartValue(DbPartRecord &part, const char *pszValue);

#endif
