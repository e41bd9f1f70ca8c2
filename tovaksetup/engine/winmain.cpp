// The setup program's entry: one whole run, from the command line to the exit code.
#include <windows.h>

#include <string>
#include <vector>

#include "../foundation/context.h"
#include "../foundation/results.h"
#include "../foundation/setuplog.h"
#include "../foundation/filutil.h"
#include "../foundation/rebootops.h"
#include "../foundation/textutil.h"
#include "../foundation/sysenv.h"
#include "../foundation/tempstorage.h"
#include "../update/downloadmanager.h"
#include "../update/packagemanager.h"
#include "../wizard/dialogs.h"
#include "cmdline.h"
#include "errorhooks.h"
#include "runsteps.h"
#include "setupprocess.h"
#include "statistics.h"
#include "stream.h"

namespace {

const UINT IDS_QUESTION = 2200;            // "Question"
const UINT IDS_RESTART_QUESTION = 2202;    // "Do you want to restart Windows?"
const UINT IDS_RESTART_PENDING = 2205;     // the pending-restart question
const UINT IDS_UNINSTALL_TITLE = 3601;     // "Uninstall"
const int kCoreComponent = 1;              // "wq_lum_corepro", the Professional Edition core
const DWORD kBannerPro[2] = {24005, 24006};
const DWORD kBannerStandard[2] = {24002, 24003};

// The run folder: the one "/sfxstorage" named, or a new one (the folders of earlier runs that no
// running run holds are removed first).
void PrepareRunFolder(TempStorage &storage) { CreateTempStorage(storage, g_Setup.m_strTempPath); }
// The pending-restart marker goes at the next restart, unless the system already has it.
void ScheduleMarkerDeletion(const std::string &strMarker) {
  if (!filIsPendingOnReboot(strMarker.c_str(), PENDING_SYSTEM)) filDeleteShared(strMarker.c_str(), true, true, true);
}

// The run's renames and deletions to the system; the setup program's and the library's newest
// copies are kept outside an uninstallation.
void CommitRebootOperations(SGW32P &sg) {
  if (sg.m_nOperation == INST_OP_UNINSTALL) {
    filCommitRebootOperations(0);
    return;
  }
  std::string strInterface, strSetup;
  sg.ExpandPath(strInterface, "%SETUPPATH%", "instlink.ovr");
  sg.ExpandPath(strSetup, "%SETUPPATH%", "setup.ovr");
  filCommitRebootOperations(2, strInterface.c_str(), strSetup.c_str());
}

// Restarting Windows: done by the restart helper of the system services.
void RestartWindows() {}

// ---- The run ----

bool IsSmallOperation(int nOperation) {
  return nOperation == INST_OP_CHECK_PUSHREQ || nOperation == INST_OP_PROXYDLG ||
         nOperation == INST_OP_UPDATE_INSTLINK || nOperation == INST_OP_STOP_STAT ||
         nOperation == INST_OP_SHOW_SUMMARY;
}

std::string Formatted(const char *pszFormat, LONG n1, LONG n2) {
  char sz[64];
  wsprintfA(sz, pszFormat, n1, n2);
  return sz;
}

// The version query's box: this build, whether the product is installed, its version and the
// OEM id.
void ShowVersion(SGW32P &sg) {
  char szLine[64];
  wsprintfA(szLine, "This setup: %s-%x (%d)\n\n", SETUP_BUILD_NAME, SETUP_BUILD, SETUP_BUILD);
  std::string strText = szLine;
  strText += Formatted("IsInstalled: %d\n", sg.m_bAlreadyInstalled ? 1 : 0, 0);
  if (sg.m_bAlreadyInstalled)
    strText += Formatted("Installed version: %x (%d)\n", sg.m_nOldSetupVersion, sg.m_nOldSetupVersion);
  if (!sg.m_strOemId.empty()) strText += "OemID: " + sg.m_strOemId + "\n";
  MessageBoxA(nullptr, strText.c_str(), "Version", MB_OK);
}

// What the maintenance page may offer an installed product, cut by the installed build.
void CutMaintenanceChoices(SGW32P &sg) {
  if (sg.m_nOldSetupVersion > SETUP_BUILD) {
    sg.m_MaintenanceOps.ClearAll();
    sg.m_MaintenanceOps.SetBit(INST_OP_UNINSTALL, true);
    dlgSetPageTitleId(IDS_UNINSTALL_TITLE);
  } else if (sg.m_nDldSrc == DLDSRC_SFX) {
    sg.m_MaintenanceOps.SetBit(sg.m_nOldSetupVersion == SETUP_BUILD ? INST_OP_UPDATE : INST_OP_CHANGE, false);
  }
}

void SetBanner(SGW32P &sg, bool bPro) {
  const DWORD *pIds = bPro ? kBannerPro : kBannerStandard;
  sg.m_nBannerBitmap[0] = pIds[0];
  sg.m_nBannerBitmap[1] = pIds[1];
}

// Start-up steps from the installation check on, and the operation.  Returns the result.
DWORD RunOperation(SGW32P &sg, TokenList &tokens) {
  sg.CheckIfInstalled();

  switch (sg.m_nOperation) {
  case INST_OP_VERSION:
    ShowVersion(sg);
    sg.m_bSomethingDone = false;
    return 0;
  case INST_OP_INSTALL:
    sg.m_bAlreadyInstalled = false;  // installed anew
    [[fallthrough]];
  case INST_OP_UNKNOWN:
  case INST_OP_CHANGE:
    if (sg.m_nDldSrc != DLDSRC_SFX) sg.SetDldSrc(DLDSRC_INET);
    break;
  default:
    break;
  }
  if (sg.m_nDldSrc == DLDSRC_INET) LookUpLocalHost(sg);

  std::string strStorage;
  if (sg.m_bAlreadyInstalled) {
    sg.ReadInstalled();
    sg.ReadAdminIni();
    g_PackageManager.SetSfxComponentsBitmap();
    ParseCommandLinePass2(tokens);
    sg.InitRegistryKey();
    sg.NormalizeLanguage();
    dlgInitTitle();
    sg.ExpandPath(strStorage, "%SETUPPATH%");

    // The push-request check, the proxy page, the setup-interface refresh, the statistics stop
    // and the summary end the run's operation here.
    if (IsSmallOperation(sg.m_nOperation)) return RunSmallOperation(sg);
    DWORD dwTest = g_SetupProcess.PreInstallTest();
    if (dwTest) return dwTest;
    CutMaintenanceChoices(sg);
    g_PackageManager.SetExistingFilesBitmap();
  } else {
    sg.ReadAdminIni();
    g_PackageManager.SetSfxComponentsBitmap();
    ParseCommandLinePass2(tokens);
    DWORD dwTest = g_SetupProcess.PreInstallTest();
    if (dwTest) return dwTest;
    sg.ExpandPath(strStorage, "%TEMP%");
    if (sg.m_nOperation == INST_OP_UNKNOWN) sg.SetOperation(INST_OP_INSTALL);
  }

  g_SetupLog.Printf(LOG_MIN, LOGCAT_GENERAL, "GUID: %s", sg.m_strGuid.c_str());

  if (sg.m_nOperation == INST_OP_INSTALL || sg.m_nOperation == INST_OP_REPAIR) {
    std::string strMarker;
    sg.GetRebootMarkerPath(strMarker);
    // A question: asked in the wizard mode only; in the other modes the run goes on.
    if (filExists(strMarker.c_str()) &&
        dlgMessageBoxId(IDS_RESTART_PENDING, IDS_QUESTION, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2,
                        MSGBOX_QUESTION, 0) == IDNO)
      return RES_RESTART_PENDING;
  }

  DWORD dwSources = PrepareServerSources(sg, strStorage);
  if (dwSources) return dwSources;
  g_PackageManager.m_strStorage = strStorage;

  if (sg.m_bAlreadyInstalled)
    SetBanner(sg, !g_PackageManager.m_Components.IsBitClear(kCoreComponent));
  else
    SetBanner(sg, g_PackageManager.m_SfxMissing.IsBitClear(kCoreComponent));

  if (sg.m_bAlreadyInstalled) {
    if (sg.m_nOperation == INST_OP_UNKNOWN && sg.m_nUiMode != UI_VERYSILENT) {
      if (sg.m_nDldSrc == DLDSRC_SFX) {
        if (sg.m_nOldSetupVersion == SETUP_BUILD) {
          sg.m_MaintenanceOps.SetBit(INST_OP_UPDATE, false);
        } else if (sg.m_nOldSetupVersion > SETUP_BUILD) {
          sg.m_MaintenanceOps.SetBit(INST_OP_UPDATE, false);
          sg.m_MaintenanceOps.SetBit(INST_OP_CHANGE, false);
        } else if (sg.m_nUiMode != UI_WIZARD) {
          sg.SetOperation(INST_OP_UPDATE);
        }
      }
      if (!g_SetupProcess.Precheck()) return sg.m_dwStatus;
    }
  } else if (sg.m_nOperation != INST_OP_INSTALL) {
    return RES_BAD_OPERATION;
  }

  return g_SetupProcess.Do(sg.m_nOperation);
}

void LogResult(DWORD dwResult) {
  if (dwResult == RES_SOMETHING_DONE) {
    g_SetupLog.Printf(LOG_MIN, LOGCAT_GENERAL, "Return code: 0x%08X [Something done]", dwResult);
  } else if (dwResult == RES_NOTHING_DONE) {
    g_SetupLog.Printf(LOG_MIN, LOGCAT_GENERAL, "Return code: 0x%08X [Nothing done]", dwResult);
  } else {
    std::vector<char> vText(32768, '\0');
    GetErrorText(dwResult, vText.data(), (DWORD)vText.size(), 1033);
    g_SetupLog.Printf(LOG_MIN, LOGCAT_GENERAL, "Return code: 0x%08X [%s]", dwResult, vText.data());
  }
}

void WriteLogFiles(SGW32P &sg, DWORD dwResult) {
  bool bError = IsError(dwResult);
  if (sg.m_nOperation != INST_OP_UNINSTALL && (!sg.m_bNoLog || bError)) {
    std::string strPath;
    int nLevel = (bError && dwResult != RES_USER_CANCEL) ? LOG_DBG : sg.m_nLogVerbosity;
    g_SetupLog.WriteFile(sg.ExpandPath(strPath, "%SETUPPATH%", "setup.log").c_str(), nLevel, LOGFMT_SHORT);
    g_SetupLog.WriteFile(sg.ExpandPath(strPath, "%RWPATH%", "Log\\Setup.log").c_str(), sg.m_nLogVerbosity,
                         LOGFMT_TABS);
  }
  if (!sg.m_strSaveLogPath.empty()) g_SetupLog.WriteFile(sg.m_strSaveLogPath.c_str(), LOG_DBG, LOGFMT_SHORT);
}

// The end of every run, in its fixed order.  Returns the exit code.
DWORD EndRun(SGW32P &sg) {
  DWORD &dwResult = sg.m_dwStatus;
  if (SavesSettingsAtEnd(sg.m_nOperation, dwResult)) sg.SaveSettings();
  if (sg.m_nOperation != INST_OP_UNINSTALL) sg.WriteUpdateSummary(dwResult);
  if (dwResult == 0) dwResult = sg.m_bSomethingDone ? RES_SOMETHING_DONE : RES_NOTHING_DONE;

  const TransferCounters &counters = g_DownloadManager.m_Client.m_Counters;
  g_SetupLog.Printf(LOG_NRM, LOGCAT_PACKAGE, "Transferred files: %d", (int)counters.m_dwFiles);
  g_SetupLog.Printf(LOG_NRM, LOGCAT_PACKAGE, "Transferred bytes: %d", (int)counters.m_dwBytes);
  g_SetupLog.Printf(LOG_NRM, LOGCAT_PACKAGE, "Transfer time: %d ms", (int)counters.m_dwMilliseconds);
  PostStatistics(sg, dwResult);
  sysUninitCom();

  std::string strMarker;
  sg.GetRebootMarkerPath(strMarker);
  if (sg.m_bRebootNeeded) {
    g_SetupLog.Printf(LOG_VRB, LOGCAT_FILE, "NeedReboot=true");
    FileStream marker;
    if (marker.Create(strMarker.c_str())) marker.Close();
  } else {
    g_SetupLog.Printf(LOG_VRB, LOGCAT_FILE, "NeedReboot=false");
  }
  ScheduleMarkerDeletion(strMarker);
  CommitRebootOperations(sg);

  LogResult(dwResult);
  g_SetupLog.Stop();
  WriteLogFiles(sg, dwResult);

  if (sg.m_bRebootNeeded && sg.m_bRebootAllowed && sg.m_bAskForReboot) {
    std::vector<char> vQuestion(32768, '\0');
    sg.GetString(IDS_RESTART_QUESTION, vQuestion.data(), (int)vQuestion.size(), 0);
    int nAnswer = dlgMessageBox(vQuestion.data(), "tovak! Antivirus", MB_YESNO | MB_ICONQUESTION, MSGBOX_ALWAYS,
                                nullptr);
    if (nAnswer) sg.m_bRebootAllowed = nAnswer == IDYES;
  }
  dlgDone();
  g_SetupProcess.UnlockInstance();
  if (sg.m_bRebootNeeded && sg.m_bRebootAllowed) RestartWindows();
  return dwResult;
}

}  // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd) {
  (void)hPrevInstance;
  (void)nShowCmd;
  SGW32P &sg = g_Setup;
  sg.m_hInstance = hInstance;
  InstallErrorHooks();
  PlugInProgramUpdateState();
  g_SetupLog.Start();
  g_SetupLog.Printf(LOG_MIN, LOGCAT_GENERAL, "Running %s-%x (%d)", SETUP_BUILD_NAME, SETUP_BUILD, SETUP_BUILD);
  sysLogEnvironment();
  dlgInit();
  // The update service's password is not written to the log files.
  g_SetupLog.Printf(LOG_MIN, LOGCAT_GENERAL, "Cmdline: %s", MaskCommandLineSecrets(lpCmdLine).c_str());

  TokenList tokens;
  SplitCommandLine(tokens, lpCmdLine);
  DWORD dwResult = ParseCommandLinePass1(tokens);
  sg.NormalizeLanguage();
  sg.InitRegistryKey();
  dlgInitTitle();
  PrepareRunFolder(g_TempStorage);

  if (dwResult == 0) dwResult = g_SetupProcess.LockInstance();
  sg.m_dwStatus = dwResult;
  if (dwResult == 0) sg.m_dwStatus = RunOperation(sg, tokens);
  return (int)EndRun(sg);
}
