#include "packageinfo.h"

#include <string.h>

#include "package.h"
#include "foundation/parts.h"
#include "foundation/results.h"
#include "foundation/textutil.h"
#include "update/chunkstream.h"

namespace {

DbPartRecord g_Rzb(PART_RZB);
DbPartRecord g_Setup(PART_SETUP);

// The package's content, freed with the package functions.
class PackageContent {
public:
  PackageContent() = default;
  ~PackageContent() {
    if (m_pData) FreePackageBuffer(m_pData);
  }
  PackageContent(const PackageContent &) = delete;
  PackageContent &operator=(const PackageContent &) = delete;

  BYTE *m_pData = nullptr;
  DWORD m_dwLength = 0;
};

}  // namespace

DbPartRecord *PartRecordByIndex(int nPart) {
  switch (nPart) {
  case PART_RZB: return &g_Rzb;
  case PART_SETUP: return &g_Setup;
  default: return nullptr;
  }
}

DbPartRecord &RzbPart() { return g_Rzb; }
DbPartRecord &SetupPart() { return g_Setup; }

DWORD ReadProductPackageInfo(const char *pszPath) {
  PackageContent content;
  if (!LoadFullPackage(pszPath, &content.m_pData, &content.m_dwLength)) return RES_BROKEN_PACKAGE;
  ChunkStream chunks(content.m_pData, content.m_dwLength);
  DWORD dwTag, dwLength;
  const BYTE *pData;
  int nRead;
  while ((nRead = chunks.Next(&dwTag, &pData, &dwLength)) == CHUNK_OK) {
    if (dwTag == CHUNK_PART && ParsePartChunk(pData, dwLength) != 0) return RES_BROKEN_PACKAGE;
  }
  return nRead == CHUNK_BAD ? RES_BROKEN_PACKAGE : 0;
}

DWORD ParsePartChunk(const BYTE *pData, DWORD dwLength) {
  std::string strName, strType;
  int nVersion = -1;
  DWORD dwResult = 0;
  ChunkStream chunks(pData, dwLength);
  DWORD dwTag, dwChunk;
  const BYTE *pChunk;
  int nRead;
  while ((nRead = chunks.Next(&dwTag, &pChunk, &dwChunk)) == CHUNK_OK) {
    if (dwTag == CHUNK_NAME) strName = ChunkStream::Text(pChunk, dwChunk);
    else if (dwTag == CHUNK_TYPE) strType = ChunkStream::Text(pChunk, dwChunk);
    else if (dwTag == CHUNK_VERS && dwChunk == 4) nVersion = (int)ChunkStream::ReadU32(pChunk);
    else if (dwTag == CHUNK_VERS) dwResult = RES_BROKEN_PACKAGE;
  }
  if (nRead == CHUNK_BAD || strName.empty() || strType.empty()) dwResult = RES_BROKEN_PACKAGE;
  DbPartRecord *pPart = PartRecordByIndex(PartIndexFromName(strType.c_str()));
  if (!pPart) return 0;  // a part this program does not compare
  if (dwResult == 0) {
    pPart->m_nPackageVersion = nVersion;
    pPart->m_strPackageName = strName;
  }
  return dwResult;
}

void ParseInstalledPartValue(DbPartRecord &part, const char *pszValue) {
  const char *pszDash = strchr(pszValue, '-');
  if (!pszDash) {
    part.m_nInstalledVersion = -1;
    return;
  }
  part.m_strInstalledName.assign(pszValue, pszDash - pszValue);
  part.m_nInstalledVersion = (int)LeadingHexNumber(pszDash + 1);
}
