// One part of the product with its installed and latest name and version.
#ifndef TOVAKSETUP_UPDATE_PARTRECORD_H
#define TOVAKSETUP_UPDATE_PARTRECORD_H

#include <windows.h>

#include <string>

class PartRecord {
public:
  PartRecord(int nType, int nFirstPackage, int nPackageCount)
      : m_nType(nType), m_nPackageCount(nPackageCount), m_nFirstPackage(nFirstPackage) {}
  PartRecord(const PartRecord &) = delete;
  PartRecord &operator=(const PartRecord &) = delete;

  std::string m_strInstalledName;
  int m_nInstalledVersion = -1;   // -1 when not known
  int m_nStartVersion = -1;       // the installed version as read at the start of the run
  std::string m_strLatestName;
  int m_nLatestVersion = -1;
  int m_nType;                    // PartType
  int m_nPackageCount;
  int m_nFirstPackage;
  DWORD m_dwLatestLength = 0;     // of the latest part file
  BYTE m_abLatestSignature[40] = {};
};

// The four parts of the run (defined with the program's other global objects).
extern PartRecord g_PartProgram, g_PartRzb, g_PartNews, g_PartSetup;

#endif
