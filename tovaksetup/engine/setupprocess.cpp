// The dispatch of the operations, the install and uninstall templates, the generic Windows
// bodies of the steps and the single-instance lock.  The product's own steps go with their
// subjects; those not built yet stand in steps_pending.cpp.
#include "setupprocess.h"

#include <vector>

#include "../foundation/context.h"
#include "../foundation/results.h"
#include "../foundation/setuplog.h"
#include "../update/packagemanager.h"
#include "../wizard/dialogs.h"
#include "../wizard/pages.h"
#include "steps.h"

namespace {

const UINT IDS_INSTALL_PROGRESS = 2390;    // "Installation progress"
const UINT IDS_UNINSTALL_PROGRESS = 2391;  // "Uninstallation progress"
const UINT IDS_UPDATE_ERROR = 2407;        // "There was an error while changing the product configuration"
const UINT IDS_UPDATED = 2415;             // "The product was successfully updated."
const UINT IDS_UP_TO_DATE = 2416;          // "No packages for update have been found. ..."

// Page results.
const int kPageCancel = IDCANCEL;
const int kPageNext = 5052;

// The finish page shows the run's result from the context: a failure decided here is recorded
// before the page shows (the run's end records the final result anyway).
void RecordFailure(DWORD dwResult) {
  if (IsError(dwResult)) g_Setup.m_dwStatus = dwResult;
}

void LogEntered(const char *pszClass, int nOperation) {
  g_SetupLog.Printf(LOG_DBG, LOGCAT_GENERAL, "Entered %s::Do( %s )", pszClass, GetOperationName(nOperation));
}

}  // namespace

const char *GetInstanceMutexName() {
  // Kernel objects shared between sessions carry "Global\" from Windows 2000 on.
  return g_Setup.CheckOs(OS_WIN2000 | OS_WINXP) ? "Global\\qtx_pro_setup_mutex" : "qtx_pro_setup_mutex";
}

bool SavesSettingsAtEnd(int nOperation, DWORD dwResult) {
  switch (nOperation) {
  case INST_OP_UNKNOWN: case INST_OP_VERSION: case INST_OP_UNINSTALL: case INST_OP_CHECK_PUSHREQ:
  case INST_OP_UPDATE_INSTLINK: case INST_OP_STOP_STAT: case INST_OP_SHOW_SUMMARY:
    return false;
  default:
    break;
  }
  // A run stopped by the pending-restart question changed nothing: saving its settings would
  // record an installation that never happened (and bring back the key of a product whose
  // uninstallation waits for the restart).  Nor has an installation that only put a new setup
  // program in place installed anything: the product is there only once that program has run.
  if (IsError(dwResult) || dwResult == RES_RESTART_PENDING) return false;
  return !(nOperation == INST_OP_INSTALL && dwResult == RES_NEW_SETUP);
}

// ---- SetupProcess ----

SetupProcess::~SetupProcess() {}

DWORD SetupProcess::Install() {
  DWORD dwResult = AskInstall(0);
  if (!IsError(dwResult)) dwResult = DoInstall(0);
  // A setup program that has just replaced itself must run again before anything else is
  // done: its result is kept, not overwritten by the steps after the installation.
  if (!IsError(dwResult) && dwResult != RES_NEW_SETUP) dwResult = AfterInstall(0);
  RecordFailure(dwResult);
  FinishInstall(0);
  CleanupInstall(0);
  return dwResult;
}

DWORD SetupProcess::Uninstall() {
  DWORD dwResult = AskUninstall(0);
  if (!IsError(dwResult)) {
    dwResult = DoUninstall(0);
    g_Setup.m_bSomethingDone = true;
  }
  if (!IsError(dwResult)) dwResult = AfterUninstall(0);
  RecordFailure(dwResult);
  FinishUninstall(0);
  CleanupUninstall(0);
  return dwResult;
}

DWORD SetupProcess::Do(int nOperation) {
  LogEntered("SetupProcess", nOperation);
  switch (nOperation) {
  case INST_OP_INSTALL:
    return Install();
  case INST_OP_UNINSTALL:
    return Uninstall();
  case INST_OP_REPAIR: {
    // The installation sequence alone.  It opens the progress window; a repair has no finish
    // page to close it, so it is closed here.
    DWORD dwResult = DoInstall(0);
    prgEnd(true);
    return dwResult;
  }
  case INST_OP_UPDATE_GET_PACKAGES: {
    DWORD dwResult = SetupProcess::UpdateGetPackages();
    if (dwResult == 0 && g_PackageManager.SelectedDownloadSize(2) != 0) g_Setup.m_bSomethingDone = true;
    return dwResult;
  }
  case INST_OP_UPDATE_INSTALL_PACKAGES:
    return InstallPackages();
  case INST_OP_CHECK_UPDATE:
    return SetupProcess::CheckUpdate();
  default:
    return RES_BAD_OPERATION;
  }
}

// ---- SetupProcessWin32 ----

SetupProcessWin32::~SetupProcessWin32() {}

DWORD SetupProcessWin32::AskUninstall(int) { return 0; }

DWORD SetupProcessWin32::DoInstall(int) {
  prgStart();
  return SetupProcess::UpdateGetPackages();
}

DWORD SetupProcessWin32::DoUninstall(int) {
  prgStart();
  prgSetTitleId(IDS_UNINSTALL_PROGRESS);
  return 0;
}

DWORD SetupProcessWin32::AfterInstall(int) { return 0; }
DWORD SetupProcessWin32::AfterUninstall(int) { return 0; }
DWORD SetupProcessWin32::FinishInstall(int) { return ShowFinishPage(); }
DWORD SetupProcessWin32::FinishUninstall(int) { return ShowFinishPage(); }
DWORD SetupProcessWin32::CleanupInstall(int) { return 0; }
DWORD SetupProcessWin32::CleanupUninstall(int) { return 0; }

DWORD SetupProcessWin32::ShowFinishPage() {
  prgEnd(true);
  int nPage = 0;
  dlgFinish(&nPage, nullptr, nullptr, nullptr, false);
  return 0;
}

DWORD SetupProcessWin32::Do(int nOperation) {
  LogEntered("SetupProcessWin32", nOperation);
  return SetupProcess::Do(nOperation);
}

DWORD SetupProcessWin32::LockInstance() {
  m_hLock = CreateMutexA(nullptr, FALSE, GetInstanceMutexName());
  DWORD dwError = GetLastError();
  if (m_hLock && dwError == ERROR_ALREADY_EXISTS) {
    UnlockInstance();
    return RES_ALREADY_RUNNING;
  }
  if (!m_hLock && dwError == ERROR_SUCCESS) dwError = ERROR_INVALID_HANDLE;  // no lock is no success
  return dwError;
}

DWORD SetupProcessWin32::UnlockInstance() {
  if (m_hLock) {
    CloseHandle(m_hLock);
    m_hLock = nullptr;
  }
  return 0;
}

DWORD SetupProcessWin32::RemoveProductIni() { return 0; }
DWORD SetupProcessWin32::WriteProductIni() { return 0; }
DWORD SetupProcessWin32::RegisterFileTypes() { return 0; }
DWORD SetupProcessWin32::UnregisterProduct() { return 0; }
DWORD SetupProcessWin32::WriteProductLabels() { return 0; }
DWORD SetupProcessWin32::InstallServices() { return 0; }
DWORD SetupProcessWin32::UninstallServices() { return 0; }
DWORD SetupProcessWin32::ReinstallServices() { return 0; }

// ---- SetupProcessWin32Tovak ----

SetupProcessWin32Tovak::SetupProcessWin32Tovak() : m_bShowFinalError(true) {}

SetupProcessWin32Tovak::~SetupProcessWin32Tovak() {}

void SetupProcessWin32Tovak::ShowUpdateFinish(DWORD dwResult, UINT nSuccessId, UINT nErrorId) {
  RecordFailure(dwResult);
  std::vector<char> vSuccess(32768, '\0'), vError(32768, '\0');
  if (nSuccessId) g_Setup.GetString(nSuccessId, vSuccess.data(), (int)vSuccess.size(), 0);
  if (nErrorId) g_Setup.GetString(nErrorId, vError.data(), (int)vError.size(), 0);
  int nPage = 0;
  dlgFinish(&nPage, nullptr, nSuccessId ? vSuccess.data() : nullptr, nErrorId ? vError.data() : nullptr, false);
  // The page is the run's final display only where it is shown; in the other modes the final
  // error is still to be shown.
  if (g_Setup.m_nUiMode == UI_WIZARD) m_bShowFinalError = false;
}

DWORD SetupProcessWin32Tovak::Do(int nOperation) {
  LogEntered("SetupProcessWin32Tovak", nOperation);
  SGW32P &sg = g_Setup;
  PackageManagerPro &pm = g_PackageManager;
  DWORD dwResult;
  switch (nOperation) {
  case INST_OP_UPDATE:
    prgStart();
    dwResult = Do(INST_OP_UPDATE_GET_PACKAGES);
    prgEnd(false);
    if (dwResult == 0 && sg.m_bSomethingDone) {
      dwResult = Do(INST_OP_UPDATE_INSTALL_PACKAGES);
    } else if (dwResult == 0) {
      ShowUpdateFinish(dwResult, IDS_UP_TO_DATE, 0);
    } else if (dwResult == RES_NEW_SETUP) {
      m_bShowFinalError = false;  // neither shown nor an error: the new setup program runs next
    } else {
      ShowUpdateFinish(dwResult, 0, IDS_UPDATE_ERROR);
    }
    break;

  case INST_OP_CHANGE: {
    prgStart();
    dwResult = SetupProcess::LoadInfo(false, true);
    prgEnd(false);
    if (dwResult != 0) {
      ShowUpdateFinish(dwResult, 0, 0);
      break;
    }
    int nPage = kPageNext;
    dlgChangeComponents(&nPage, pm.m_Components, pm.m_PartSet);
    if (nPage == kPageCancel) return RES_USER_CANCEL;
    if (nPage == kPageNext)
      return Do(pm.SelectedDownloadSize(1) != 0 ? INST_OP_UPDATE : INST_OP_UPDATE_INSTALL_PACKAGES);
    dwResult = 0;
    break;
  }

  case INST_OP_UPDATE_INSTALL_PACKAGES: {
    g_SetupLog.Printf(LOG_VRB, LOGCAT_GENERAL, "Entering:UpdateInstallPackages");
    prgStart();
    prgSetTitleId(IDS_INSTALL_PROGRESS);
    bool bAnyPart = false;
    for (int nPart = 0; nPart < PART_COUNT; ++nPart) bAnyPart |= !pm.m_PartSet.IsBitClear(nPart);
    if (!bAnyPart) pm.m_PartSet.SetAll();
    dwResult = SetupProcess::LoadInfo(false, false);
    if (dwResult == 0 && pm.ArePartsInstallable() && !pm.m_bBuildForbidden) {
      dwResult = InstallPackages();
      prgEnd(false);
      ShowUpdateFinish(dwResult, dwResult == 0 ? IDS_UPDATED : 0, dwResult == 0 ? 0 : IDS_UPDATE_ERROR);
    } else {
      if (dwResult == 0) dwResult = RES_BROKEN_PACKAGE;
      g_SetupLog.Printf(LOG_MIN, LOGCAT_PACKAGE, "Error processing packages. 0x%08X", dwResult);
      dlgMessageBox("Error processing packages.\nPlease use full update.", "Error", MB_ICONERROR, MSGBOX_QUESTION,
                    nullptr);
      prgEnd(false);
    }
    break;
  }

  default:
    dwResult = SetupProcessWin32::Do(nOperation);
    break;
  }

  if (sg.m_nUiMode != UI_WIZARD && m_bShowFinalError) {
    ShowError(dwResult, false);
    m_bShowFinalError = false;
  }
  return dwResult;
}

DWORD SetupProcessWin32Tovak::ReinstallServices() { return InstallServices(); }

bool SetupProcessWin32Tovak::IsSfxIncomplete() {
  if (g_Setup.m_nDldSrc != DLDSRC_SFX) return false;
  const PackageManagerPro &pm = g_PackageManager;
  for (int i = 0; i < COMPONENT_COUNT; ++i)
    if (!pm.m_Components.IsBitClear(i) && !pm.m_SfxMissing.IsBitClear(i)) return true;
  return false;
}

// ---- SetupProcessPro ----

SetupProcessPro::~SetupProcessPro() {}

DWORD SetupProcessPro::Do(int nOperation) {
  LogEntered("SetupProcessPro", nOperation);
  return SetupProcessWin32Tovak::Do(nOperation);
}

bool SetupProcessPro::Precheck() { return SetupProcessWin32Tovak::RunMaintenanceDialog(); }
