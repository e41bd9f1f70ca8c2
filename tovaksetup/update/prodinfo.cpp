// The product information file "prod-wq_lum.rzk" and the part files: what the update servers
// say is the latest state of each part, and the version lists of the packages.
//
// Both are full packages whose content is a chunk stream.  Every length in them is checked
// against the content before it is used: a damaged or hostile file fails with the broken-package
// code, never reads outside its content.
#include <sys/stat.h>

#include <new>
#include <string.h>

#include "../foundation/context.h"
#include "../foundation/results.h"
#include "../foundation/setuplog.h"
#include "../foundation/textutil.h"
#include "chunkstream.h"
#include "downloadmanager.h"
#include "package.h"
#include "packagechoice.h"
#include "packageinfo.h"
#include "packagemanager.h"
#include "partrecord.h"
#include "signature.h"

#define PROD_FILE_NAME "prod-wq_lum.rzk"

namespace {

// A loaded full package's content, freed when it goes out of scope.
struct Content {
  BYTE *m_pData = nullptr;
  DWORD m_dwLength = 0;
  ~Content() {
    if (m_pData) FreePackageBuffer(m_pData);
  }
};

// A part's name becomes part of file names ("part-<name>-<version>.rzk") and of the stored
// value "<name>-<version>": it may hold neither a path nor the separator "-".
bool IsUsablePartName(const std::string &strName) {
  // SetInstalledPart cuts the stored value at its first dash, so a name "a-b" with version 1f
  // would come back as name "a" and version 11.
  return !strName.empty() && IsSafeOemId(strName.c_str()) && strName.find('-') == std::string::npos;
}

// A signature chunk holds exactly the 40 signature bytes.
bool TakeSignature(const BYTE *pData, DWORD dwLength, BYTE abSignature[40]) {
  if (dwLength != 40) return false;
  memcpy(abSignature, pData, 40);
  return true;
}

}  // namespace

// Loops over the part types use the result without a null test, so each type below PART_COUNT
// needs its case here.
PartRecord *GetPartRecord(int nType) {
  switch (nType) {
  case PART_PROGRAM: return &g_PartProgram;
  case PART_RZB: return &g_PartRzb;
  case PART_NEWS: return &g_PartNews;
  case PART_SETUP: return &g_PartSetup;
  default: return nullptr;
  }
}

DWORD PackageManagerPro::LoadProdFile() {
  // Cleared first, so that after a failed load DownloadPartFiles refuses to run, even though some
  // part records may already hold new values.
  m_bProdInfoLoaded = false;
  std::string strPath = JoinPath(m_strStorage, PROD_FILE_NAME);
  Content content;
  // The signature is verified before the content is unpacked, so nothing from an unsigned file
  // reaches the chunk loop.
  if (!VerifyFileSignature(strPath.c_str(), SIGMODE_DSA, nullptr) ||
      !LoadFullPackage(strPath.c_str(), &content.m_pData, &content.m_dwLength)) {
    g_SetupLog.Add(LOG_MIN, LOGCAT_PACKAGE, "ERROR: Unable to load " PROD_FILE_NAME);
    return RES_BROKEN_PACKAGE;
  }

  DWORD dwResult = 0;
  ChunkStream chunks(content.m_pData, content.m_dwLength);
  DWORD dwTag, dwLength;
  const BYTE *pData;
  int nRead;
  while (dwResult == 0 && (nRead = chunks.Next(&dwTag, &pData, &dwLength)) == CHUNK_OK) {
    if (dwTag == CHUNK_FORB) {
      // The chunk is a row of 32-bit build numbers; a rest shorter than four bytes is ignored, so
      // 10 bytes give two numbers. A match only sets the flag, and the remaining chunks are still
      // read.
      for (DWORD i = 0; i + 4 <= dwLength; i += 4) {
        if (ChunkStream::ReadU32(pData + i) == SETUP_BUILD) m_bBuildForbidden = true;
      }
    } else if (dwTag == CHUNK_PART) {
      dwResult = LatestPartInfo(pData, dwLength);
    }
  }
  // An error from a part ends the loop before another chunk is read, so nRead then still says
  // CHUNK_OK. Testing dwResult first keeps that error.
  if (dwResult == 0 && nRead == CHUNK_BAD) dwResult = RES_BROKEN_PACKAGE;
  if (dwResult == 0) m_bProdInfoLoaded = true;
  return dwResult;
}

// Collects the chunks in local variables, since they may come in any order, and writes to the part
// record only after the last check. A broken description therefore leaves the record's former
// latest state whole.
DWORD PackageManagerPro::LatestPartInfo(const BYTE *pData, DWORD dwLength) {
  std::string strName, strType;
  // Without a version chunk this becomes -1 in the record, the value for a version not known.
  DWORD dwVersion = 0xFFFFFFFF, dwFileLength = 0;
  BYTE abSignature[40] = {};
  DWORD dwResult = 0;

  ChunkStream chunks(pData, dwLength);
  DWORD dwTag, dwChunk;
  const BYTE *pChunk;
  int nRead;
  while ((nRead = chunks.Next(&dwTag, &pChunk, &dwChunk)) == CHUNK_OK) {
    switch (dwTag) {
    case CHUNK_NAME: strName = ChunkStream::Text(pChunk, dwChunk); break;
    case CHUNK_TYPE: strType = ChunkStream::Text(pChunk, dwChunk); break;
    case CHUNK_FSIG:
      if (!TakeSignature(pChunk, dwChunk, abSignature)) return RES_BROKEN_PACKAGE;
      break;
    case CHUNK_FLEN:
      if (dwChunk == 4) dwFileLength = ChunkStream::ReadU32(pChunk);
      else dwResult = RES_BROKEN_PACKAGE;
      break;
    case CHUNK_VERS:
      if (dwChunk == 4) dwVersion = ChunkStream::ReadU32(pChunk);
      else dwResult = RES_BROKEN_PACKAGE;
      break;
    default: break;
    }
  }
  if (nRead == CHUNK_BAD) return RES_BROKEN_PACKAGE;
  if (strName.empty() || strType.empty()) dwResult = RES_BROKEN_PACKAGE;

  PartRecord *pPart = GetPartRecord(PartIndexFromName(strType.c_str()));
  if (!pPart) return 0;  // a part this program does not know
  if (dwResult == 0 && !IsUsablePartName(strName)) dwResult = RES_BROKEN_PACKAGE;
  if (dwResult) return dwResult;

  pPart->m_nLatestVersion = (int)dwVersion;
  pPart->m_strLatestName = strName;
  pPart->m_dwLatestLength = dwFileLength;
  memcpy(pPart->m_abLatestSignature, abSignature, sizeof(abSignature));
  g_SetupLog.Printf(LOG_VRB, LOGCAT_PACKAGE, "LatestPartInfo: %s = %s-%x", strType.c_str(), strName.c_str(),
                    pPart->m_nLatestVersion);
  return 0;
}

DWORD PackageManagerPro::DownloadPartFiles() {
  if (!m_bProdInfoLoaded) return RES_BROKEN_PACKAGE;
  std::string strSetupFolder;
  g_Setup.ExpandPath(strSetupFolder, "%SETUPPATH%", nullptr);
  for (int nType = 0; nType < PART_COUNT; nType++) {
    PartRecord &part = *GetPartRecord(nType);
    if (m_PartSet.IsBitClear(nType) && part.IsInstalledPartFileValid()) continue;
    m_PartSet.SetBit(nType, true);
    // A present file of the right length with the same signature is not fetched again.
    const std::string strName = part.LatestPartFileName();
    // A listed length that no download can have is a broken product information file.
    LONG nLength;
    if (!ToTransferSize(part.m_dwLatestLength, &nLength)) return RES_BROKEN_PACKAGE;
    DWORD dwResult = g_DownloadManager.GetFileSized(JoinPath(m_strStorage, strName.c_str()).c_str(), strName.c_str(),
                                                    nLength, part.m_abLatestSignature, SIGMODE_DSA);
    if (dwResult != 0) return dwResult;
    if (part.m_nLatestVersion != part.m_nInstalledVersion) part.MarkLatestInstalled();
    RemoveObsoleteFiles(strSetupFolder, PartRecord::PartFilePrefix(part.m_strInstalledName.c_str()).c_str(),
                        part.m_nInstalledVersion);
  }
  return 0;
}

// Marks the selected parts without fetching anything. The latest fields must have been filled by
// LoadProdFile before; until then they hold an empty name and -1, which would replace the
// installed state.
void PackageManagerPro::SetPartsToInstall() {
  for (int nType = 0; nType < PART_COUNT; ++nType) {
    if (m_PartSet.IsBitClear(nType)) continue;
    PartRecord *pPart = GetPartRecord(nType);
    pPart->MarkLatestInstalled();
    g_SetupLog.Printf(LOG_VRB, LOGCAT_PACKAGE, "Part %s-%x was set to be installed", pPart->m_strInstalledName.c_str(),
                      pPart->m_nInstalledVersion);
  }
}

DWORD PackageManagerPro::LoadAllPartsRzks() {
  // Starting from null pointers lets the check at the end find a package that no part file
  // described in this load, instead of accepting an info left from an earlier one.
  FreePackageInfos();
  for (int nType = 0; nType < PART_COUNT; ++nType) {
    DWORD dwResult = LoadPartFile(*GetPartRecord(nType));
    if (dwResult) return dwResult;
  }
  for (const PackageRecord &pkg : PackageTable) {
    if (!pkg.m_pInfo) {
      g_SetupLog.Printf(LOG_VRB, LOGCAT_PACKAGE, "ERROR: Package '%s' did not load!", pkg.m_pszName);
      return RES_BROKEN_PACKAGE;
    }
  }
  return 0;
}

DWORD PackageManagerPro::LoadPartFile(PartRecord &part) {
  std::string strName = part.InstalledPartFileName();
  std::string strPath = JoinPath(m_strStorage, strName.c_str());
  Content content;
  // The signature was checked when the file was fetched.
  if (!LoadFullPackage(strPath.c_str(), &content.m_pData, &content.m_dwLength)) {
    g_SetupLog.Printf(LOG_MIN, LOGCAT_PACKAGE, "ERROR: Unable to load '%s'", strName.c_str());
    return RES_BROKEN_PACKAGE;
  }
  ChunkStream chunks(content.m_pData, content.m_dwLength);
  DWORD dwTag, dwLength;
  const BYTE *pData;
  int nRead;
  while ((nRead = chunks.Next(&dwTag, &pData, &dwLength)) == CHUNK_OK) {
    if (dwTag != CHUNK_PKG2 && dwTag != CHUNK_PACK) continue;
    DWORD dwResult = LoadPackageInfo(pData, dwLength);
    // Lack of memory is passed on as it is, so that the caller can tell it from a damaged file.
    if (dwResult == ERROR_NOT_ENOUGH_MEMORY) return dwResult;
    if (dwResult) return RES_BROKEN_PACKAGE;
  }
  return nRead == CHUNK_BAD ? RES_BROKEN_PACKAGE : 0;
}

DWORD PackageManagerPro::LoadPackageInfo(const BYTE *pData, DWORD dwLength) {
  std::string strName;
  BYTE abSignature[40] = {};
  std::vector<PackageVersionEntry> versions;

  ChunkStream chunks(pData, dwLength);
  DWORD dwTag, dwChunk;
  const BYTE *pChunk;
  int nRead;
  try {
    while ((nRead = chunks.Next(&dwTag, &pChunk, &dwChunk)) == CHUNK_OK) {
      switch (dwTag) {
      case CHUNK_NAME: strName = ChunkStream::Text(pChunk, dwChunk); break;
      case CHUNK_SIGF:
        if (!TakeSignature(pChunk, dwChunk, abSignature)) return RES_BROKEN_PACKAGE;
        break;
      case CHUNK_VERS:
        // Each version takes eight bytes, the version and then the size, so 24 bytes give three
        // entries. The test keeps the second read inside the chunk. Entries stay in file order,
        // and further chunks append to them; PackageInfo counts on the newest being first.
        if (dwChunk % 8 != 0) return RES_BROKEN_PACKAGE;
        versions.reserve(versions.size() + dwChunk / 8);
        for (DWORD i = 0; i < dwChunk; i += 8)
          versions.push_back({ChunkStream::ReadU32(pChunk + i), ChunkStream::ReadU32(pChunk + i + 4), false});
        break;
      default: break;
      }
    }
  } catch (const std::bad_alloc &) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  // With this test, an info stored below has at least its first entry, the full file.
  if (nRead == CHUNK_BAD || strName.empty() || versions.empty()) return RES_BROKEN_PACKAGE;

  int nPackage = FindPackage(strName.c_str());
  if (nPackage < 0) return 0;  // a package this program does not know
  PackageInfo *pInfo = new (std::nothrow) PackageInfo(nPackage, abSignature, std::move(versions));
  if (!pInfo) return ERROR_NOT_ENOUGH_MEMORY;
  PackageRecord &pkg = PackageTable[nPackage];
  // When a package is described twice, the later description wins and the earlier info is freed
  // here; deleting null does nothing.
  delete pkg.m_pInfo;
  pkg.m_pInfo = pInfo;
  g_SetupLog.Printf(LOG_DBG, LOGCAT_PACKAGE, "Loaded pkg info '%s', containing %d subversions", pkg.m_pszName,
                    (int)pInfo->m_Versions.size());
  return 0;
}

DWORD PackageManagerPro::ProdFileTime() {
  std::string strPath = JoinPath(m_strStorage, PROD_FILE_NAME);
  struct _stat st;
  // 0 stands for a file that is absent or cannot be queried; otherwise the result is the time of
  // its last change in seconds since 1970.
  if (_stat(strPath.c_str(), &st) != 0) return 0;
  return (DWORD)st.st_mtime;
}
