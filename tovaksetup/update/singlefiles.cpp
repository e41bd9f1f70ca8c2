// The parts that are single files made from packages: the setup program and the setup-interface
// library ("setup.ovr", "instlink.ovr"), the news page ("uBrief.htm") and the virus database
// ("400.rzb"), and the installation of the downloaded parts in their order.
//
// Every file is written whole beside its target and then takes its place, so that a full disk
// or a crash never leaves a half file that the product would load.
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "../../filesig/md5.h"
#include "../../filesig/package.h"
#include "../foundation/context.h"
#include "../foundation/filutil.h"
#include "../foundation/results.h"
#include "../foundation/setuplog.h"
#include "../foundation/textutil.h"
#include "downloadmanager.h"
#include "packageinfo.h"
#include "packagemanager.h"
#include "partrecord.h"

namespace {

const int kSetupInterfacePackage = 0;  // "inlk_wq_lum"
const int kSetupProgramPackage = 1;    // "tovaksetup"
const int kRzbPackage = 28;            // "rzb"
const int kRzbIncrementPackage = 29;   // "rzbm"
const int kEventText = 3;

void Progress(int nEvent, int nValue, const char *pszText) {
  PrgCallbackFn pfn = g_DownloadManager.m_Client.m_pfnCallback;
  if (pfn) pfn(nEvent, nValue, pszText);
}

// PerformDiff's progress (events 0, 1 and 2) passed on to the progress window.
void RelayPatchProgress(int nEvent, DWORD dwValue) { Progress(nEvent, (int)dwValue, nullptr); }

// A loaded package's content, freed when it goes out of scope.
struct Content {
  BYTE *m_pData = nullptr;
  DWORD m_dwLength = 0;
  ~Content() { Free(); }
  void Free() {
    if (m_pData) FreePackageBuffer(m_pData);
    m_pData = nullptr;
  }
};

std::string SetupFolderFile(const char *pszName) {
  std::string strPath;
  g_Setup.ExpandPath(strPath, "%SETUPPATH%", pszName);
  return strPath;
}


// The MD5 of a file, all zeros when it is missing or cannot be read.
void DigestOf(const std::string &strPath, BYTE abDigest[16]) { Md5File(abDigest, strPath.c_str(), 0, 0); }

// All zeros: there was no file to compare with.  A new content differs from it anyway, so its
// own digest need not be made (the setup program is 9 MiB).
bool NoDigest(const BYTE abDigest[16]) {
  static const BYTE abZero[16] = {};
  return memcmp(abDigest, abZero, 16) == 0;
}

// "<what>: updated" and the something-done flag when the digest changed, else "<what>: same as
// previous".
void LogOutcome(const char *pszWhat, const BYTE abBefore[16], const BYTE abAfter[16]) {
  if (NoDigest(abBefore) || memcmp(abBefore, abAfter, 16) != 0) {
    g_SetupLog.Printf(LOG_MIN, LOGCAT_GENERAL, "%s: updated", pszWhat);
    g_Setup.m_bSomethingDone = true;
  } else {
    g_SetupLog.Printf(LOG_MIN, LOGCAT_GENERAL, "%s: same as previous", pszWhat);
  }
}

// Tells the product's resident modules, when they run, that a new database is there.  The event
// is theirs: it is only opened, never made.
void AnnounceNewDatabase() {
  const char *pszName = g_Setup.CheckOs(OS_WIN2000 | OS_WINXP) ? "Global\\rzbNew.sig" : "rzbNew.sig";
  HANDLE hEvent = OpenEventA(EVENT_MODIFY_STATE, FALSE, pszName);
  if (!hEvent) return;
  PulseEvent(hEvent);
  CloseHandle(hEvent);
}

}  // namespace

// The path of a package's newest full file in the setup folder; empty without a package info.
std::string NewestPackagePath(int nPackage) {
  const PackageInfo *pInfo = PackageTable[nPackage].m_pInfo;
  if (!pInfo || pInfo->m_Versions.empty()) return std::string();
  char szName[FULL_PACKAGE_NAME_SIZE];
  FullPackageName(szName, PackageTable[nPackage].m_pszName, pInfo->NewestVersion());
  return SetupFolderFile(szName);
}

void PackageManagerPro::StartSetupProgramLoad() {
  if (m_PartSet.IsBitClear(PART_SETUP)) return;
  const std::string strPackage = NewestPackagePath(kSetupProgramPackage);
  if (!strPackage.empty() && filExists(strPackage.c_str())) m_SetupProgramLoad.Start(strPackage);
}

DWORD PackageManagerPro::InstallDownloadedParts() {
  DWORD dwResult = InstallPartsInOrder();
  m_SetupProgramLoad.Finish();  // what was loaded ahead and not taken
  return dwResult;
}

DWORD PackageManagerPro::InstallPartsInOrder() {
  static const int kOrder[] = {PART_SETUP, PART_PROGRAM, PART_NEWS, PART_RZB};
  for (int nType : kOrder) {
    if (m_PartSet.IsBitClear(nType)) continue;
    DWORD dwResult = nType == PART_SETUP     ? UpdateSetupFiles()
                     : nType == PART_PROGRAM ? Extract()
                     : nType == PART_NEWS    ? UpdateNews()
                                             : UpdateRzb();
    if (dwResult) return dwResult;
    // Only now is the part installed: a run that stops before it never records it so.
    GetPartRecord(nType)->MarkInstalled();
  }
  return 0;
}

DWORD PackageManagerPro::ExtractSingleFileRzk(const char *pszTarget, int nPackage, BYTE *pDigest) {
  const std::string strPackage = NewestPackagePath(nPackage);
  if (strPackage.empty()) return RES_BROKEN_PACKAGE;
  Content content;
  if (!m_SetupProgramLoad.Take(strPackage, &content.m_pData, &content.m_dwLength) &&
      !LoadFullPackage(strPackage.c_str(), &content.m_pData, &content.m_dwLength)) {
    g_SetupLog.AddPair(LOG_MIN, LOGCAT_PACKAGE, "ERROR: ExtractSingleFileRzk: LoadFullPackage: ", strPackage.c_str());
    return RES_BROKEN_PACKAGE;
  }
  // The package file's signature was checked when it was found good or downloaded.
  if (filWriteWholeFile(pszTarget, content.m_pData, content.m_dwLength) != ERROR_SUCCESS) {
    g_SetupLog.AddPair(LOG_MIN, LOGCAT_PACKAGE, "ERROR: ExtractSingleFileRzk: cf.Create: ", pszTarget);
    return RES_BROKEN_PACKAGE;
  }
  if (pDigest) Md5Buffer(pDigest, content.m_pData, content.m_dwLength);
  return 0;
}

DWORD PackageManagerPro::UpdateSetupFiles() {
  const std::string strSetup = SetupFolderFile("setup.ovr");
  const std::string strInterface = SetupFolderFile("instlink.ovr");
  BYTE abSetupBefore[16], abInterfaceBefore[16], abAfter[16] = {};
  DigestOf(strSetup, abSetupBefore);
  DigestOf(strInterface, abInterfaceBefore);

  DWORD dwResult =
      ExtractSingleFileRzk(strSetup.c_str(), kSetupProgramPackage, NoDigest(abSetupBefore) ? nullptr : abAfter);
  if (dwResult) return dwResult;
  LogOutcome("setup", abSetupBefore, abAfter);
  dwResult = ExtractSingleFileRzk(strInterface.c_str(), kSetupInterfacePackage,
                                  NoDigest(abInterfaceBefore) ? nullptr : abAfter);
  if (dwResult) return dwResult;
  LogOutcome("inlk", abInterfaceBefore, abAfter);
  // A library in use stays as it is; the setup-interface refresh run copies it again.
  CopyFileA(strInterface.c_str(), SetupFolderFile("instlink.dll").c_str(), FALSE);
  return 0;
}

DWORD PackageManagerPro::UpdateNews() {
  Progress(kEventText, 0, "uBrief.htm");
  std::string strNews;
  g_Setup.ExpandPath(strNews, "%RWPATH%", "uBrief.htm");
  BYTE abBefore[16], abAfter[16] = {};
  DigestOf(strNews, abBefore);
  DWORD dwResult = ExtractSingleFileRzk(strNews.c_str(), NewsPackageForLanguage(g_Setup.m_wLanguage),
                                        NoDigest(abBefore) ? nullptr : abAfter);
  if (dwResult) return dwResult;
  LogOutcome("news", abBefore, abAfter);
  return 0;
}

DWORD PackageManagerPro::UpdateRzb() {
  Progress(kEventText, 0, "RZB");
  std::string strRzb;
  g_Setup.ExpandPath(strRzb, "%RWPATH%", "400.rzb");
  BYTE abBefore[16], abAfter[16] = {};
  DigestOf(strRzb, abBefore);

  Content database;
  DWORD dwResult = MakeRzb(&database.m_pData, &database.m_dwLength);
  if (dwResult) return dwResult;
  const DWORD dwVersion = PackageTable[kRzbIncrementPackage].m_pInfo->NewestVersion();
  if (!NoDigest(abBefore)) Md5Buffer(abAfter, database.m_pData, database.m_dwLength);
  if (!NoDigest(abBefore) && memcmp(abBefore, abAfter, sizeof(abAfter)) == 0) {
    g_SetupLog.Printf(LOG_NRM, LOGCAT_PACKAGE, "rzb: same as previous [%06X]", dwVersion);
    return 0;
  }
  if (filWriteWholeFile(strRzb.c_str(), database.m_pData, database.m_dwLength) != ERROR_SUCCESS) return RES_BROKEN_PACKAGE;
  database.Free();
  AnnounceNewDatabase();
  g_Setup.m_bSomethingDone = true;
  g_SetupLog.Printf(LOG_MIN, LOGCAT_PACKAGE, "rzb: updated [%06X]", dwVersion);
  return 0;
}

DWORD PackageManagerPro::MakeRzb(BYTE **ppBuffer, DWORD *pdwLength) {
  *ppBuffer = nullptr;
  *pdwLength = 0;
  const std::string strFull = NewestPackagePath(kRzbPackage);
  const std::string strIncrement = NewestPackagePath(kRzbIncrementPackage);
  if (strFull.empty() || strIncrement.empty()) return RES_BROKEN_PACKAGE;

  Content full;
  if (!LoadFullPackage(strFull.c_str(), &full.m_pData, &full.m_dwLength)) {
    g_SetupLog.AddPair(LOG_MIN, LOGCAT_PACKAGE, "Error MakeRzb LoadFullPackage: ", strFull.c_str());
    return RES_BROKEN_PACKAGE;
  }
  DiffPackage pdx;
  if (!LoadDiffPackage(strIncrement.c_str(), &pdx)) {
    g_SetupLog.AddPair(LOG_MIN, LOGCAT_PACKAGE, "Error MakeRzb LoadDiffPackage: ", strIncrement.c_str());
    return RES_BROKEN_PACKAGE;
  }
  if (full.m_dwLength != pdx.m_dwOldLen) {
    g_SetupLog.Add(LOG_MIN, LOGCAT_PACKAGE, "Error MakeRzb ( dwLen != pdx.m_dwOldLen )");
    return RES_BROKEN_PACKAGE;
  }
  std::vector<BYTE> patched;
  try {
    patched.assign(pdx.m_dwNewLen, 0);
  } catch (const std::bad_alloc &) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  if (!PerformDiff(full.m_pData, full.m_dwLength, patched.data(), pdx.m_dwNewLen, pdx.m_pPatch, pdx.m_dwPatchLen,
                   RelayPatchProgress)) {
    g_SetupLog.Add(LOG_MIN, LOGCAT_PACKAGE, "Error MakeRzb PerformDiff");
    return RES_BROKEN_PACKAGE;
  }
  full.Free();
  pdx.Free();
  bool bTransformed = PerformBufferTransformations(patched.data(), (DWORD)patched.size(), ppBuffer, pdwLength);
  // The patched database is not left in freed memory.
  WipeSecret(patched.data(), patched.size());
  if (!bTransformed) {
    g_SetupLog.Add(LOG_MIN, LOGCAT_PACKAGE, "Error MakeRzb PerformBufferTransformations");
    *ppBuffer = nullptr;
    *pdwLength = 0;
    return RES_BROKEN_PACKAGE;
  }
  return 0;
}
