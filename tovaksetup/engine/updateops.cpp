// The update operations over the update machinery: loading the product information (from the
// storage folder, or fetched first), the same with server failover, the check for updates and
// the download of packages with the setup program's own update first when it must.
#include "../foundation/context.h"
#include "../foundation/filutil.h"
#include "../foundation/results.h"
#include "../foundation/setuplog.h"
#include "../update/addfiles.h"
#include "../update/downloadmanager.h"
#include "../update/packageinfo.h"
#include "../update/packagemanager.h"
#include "../update/partrecord.h"
#include "setupprocess.h"
#include "steps.h"

namespace {

const UINT IDS_DOWNLOADING_PACKAGES = 2394;  // "Downloading packages"
const int kSetupInterfacePackage = 0;         // "inlk_wq_lum"
const int kSetupProgramPackage = 1;           // "tovaksetup"
const int kPageCancel = IDCANCEL;
const int kPageNext = 5052;

// Download-size flags.
const int kSizeDownload = 1, kSizeInstall = 2;

void StartProgress() {
  prgStart();
  if (g_Setup.m_bAlreadyInstalled) prgSetTitleId(IDS_DOWNLOADING_PACKAGES);
}

bool RebootPending() {
  std::string strMarker;
  return filExists(g_Setup.GetRebootMarkerPath(strMarker).c_str());
}

}  // namespace

DWORD SetupProcess::LoadInfo(bool bDownload, bool bSetParts) {
  SGW32P &sg = g_Setup;
  PackageManagerPro &pm = g_PackageManager;
  ProgramInfoFilesHost host;
  DWORD dwResult = 0;
  if (bDownload) {
    StartProgress();
    dwResult = DownloadInfoFiles(host);
  }
  if (dwResult == 0) dwResult = pm.LoadProdFile();
  if (dwResult == 0) {
    if (bDownload) dwResult = pm.DownloadPartFiles();
    else if (bSetParts) pm.SetPartsToInstall();
  }
  if (dwResult == 0) {
    dwResult = pm.LoadAllPartsRzks();
    if (dwResult) g_SetupLog.Printf(LOG_DBG, LOGCAT_PACKAGE, "ERROR:LoadAllPartsRzks, code:0x%08X", dwResult);
  }
  // The program part joins when the selection still has something to fetch or install, unless
  // this is an installation, a self-extracting run or a restart is still pending.
  if (dwResult == 0 && pm.m_PartSet.IsBitClear(PART_PROGRAM) && sg.m_nOperation != INST_OP_INSTALL &&
      sg.m_nDldSrc != DLDSRC_SFX && !RebootPending()) {
    BitSet programOnly(PART_COUNT);
    programOnly.SetBit(PART_PROGRAM, true);
    int nFlags = sg.m_nOperation == INST_OP_UPDATE_GET_PACKAGES ? kSizeDownload | kSizeInstall : kSizeInstall;
    if (pm.DownloadSize(nFlags, programOnly, pm.m_Components) != 0) pm.m_PartSet.SetBit(PART_PROGRAM, true);
  }
  if (bDownload) prgEnd(false);
  return dwResult;
}

DWORD SetupProcess::LoadInfoWithFailover() {
  if (g_Setup.m_nDldSrc != DLDSRC_INET) return SetupProcess::LoadInfo(false, true);
  Movrel &client = g_DownloadManager.m_Client;
  ServerList &servers = g_DownloadManager.m_Servers;
  for (;;) {
    int nKind = NETACC_NOT_SET;
    client.GetProxy(&nKind, nullptr, nullptr);
    if (nKind == NETACC_NOT_SET) {
      int nPage = kPageNext;
      dlgProxySettings(&nPage);
      if (nPage == kPageCancel) return RES_USER_CANCEL;
    }
    DWORD dwResult;
    for (;;) {
      dwResult = SetupProcess::LoadInfo(true, true);
      if (!IsServerError(dwResult)) return dwResult;
      servers.InvalidateCurrent();
      if (!servers.SelectAnyServer(true)) break;
    }
    // Every server failed: the proxy settings start over, and the wizard asks for them again.
    client.SetProxy(NETACC_NOT_SET, nullptr, 0);
    servers.LoadProductServers();
    if (!servers.SelectAnyServer(true) || g_Setup.m_nUiMode != UI_WIZARD) return dwResult;
  }
}

DWORD SetupProcess::CheckUpdate() {
  PackageManagerPro &pm = g_PackageManager;
  StartProgress();
  ProgramInfoFilesHost host;
  DWORD dwResult = DownloadInfoFiles(host);
  if (dwResult == 0) dwResult = pm.LoadProdFile();
  if (dwResult) {
    prgEnd(false);
    return dwResult;
  }
  // What the machine has installed decides, not what a download run has fetched already.
  g_Setup.m_bSomethingDone = false;
  for (int nType = 0; nType < PART_COUNT; ++nType) {
    if (pm.m_PartSet.IsBitClear(nType)) continue;
    const PartRecord &part = *GetPartRecord(nType);
    if (part.m_nRecordedVersion != part.m_nLatestVersion || part.m_nRecordedVersion == -1) {
      g_Setup.m_bSomethingDone = true;
      break;
    }
  }
  prgEnd(false);
  return 0;
}

DWORD SetupProcess::UpdateGetPackages() {
  SGW32P &sg = g_Setup;
  PackageManagerPro &pm = g_PackageManager;
  StartProgress();
  ProgramInfoFilesHost host;
  CreateProductFolders(host);
  DWORD dwResult = SetupProcess::LoadInfo(true, true);
  if (dwResult) {
    prgEnd(false);
    return dwResult;
  }

  // The setup program updates itself first when its own packages are not all there (outside an
  // installation and a self-extracting run), when a newer build is offered for the setup part,
  // or when this build is forbidden.
  bool bSelfUpdate = false;
  if (sg.m_nOperation != INST_OP_INSTALL && sg.m_nDldSrc != DLDSRC_SFX)
    bSelfUpdate = !(pm.IsFullOkay(kSetupProgramPackage) && pm.IsFullOkay(kSetupInterfacePackage));
  const PackageInfo *pSetup = PackageTable[kSetupProgramPackage].m_pInfo;
  if (!pm.m_PartSet.IsBitClear(PART_SETUP) && pSetup && pSetup->NewestVersion() != SETUP_BUILD) bSelfUpdate = true;
  if (pm.m_bBuildForbidden) {
    g_SetupLog.Add(LOG_MIN, LOGCAT_PACKAGE, "Forcing program update, current version is forbidden");
    bSelfUpdate = true;
  }

  if (!bSelfUpdate) {
    dwResult = CopyInstallInfoFiles(host, sg.m_nOperation);
    if (dwResult == 0) dwResult = CopyAdminFiles(host, sg.m_nOperation, pm.m_PartSet);
    if (dwResult == 0) dwResult = pm.DownloadPackages();
  } else {
    pm.m_PartSet.ClearAll();
    pm.m_PartSet.SetBit(PART_SETUP, true);
    pm.m_PartSet.SetBit(PART_PROGRAM, true);
    dwResult = SetupProcess::LoadInfo(true, true);
    if (dwResult == 0) dwResult = pm.DownloadPackages();
    if (dwResult == 0) dwResult = pm.UpdateSetupFiles();
    if (dwResult == 0) {
      g_PartSetup.MarkInstalled();  // the new setup program and library are in place
      dwResult = RES_NEW_SETUP;
    }
  }
  prgEnd(false);
  return dwResult;
}
