// The pages before an installation, in their order with Back and Cancel, the checks of the
// chosen destination folder, and the maintenance loop of an installed product.
//
// Outside the wizard mode no page is shown and each counts as left with Next; the destination
// checks still run.  There nobody can choose another folder, so a destination that cannot be
// taken ends the run with an error, and so does a folder that holds files of others: the
// uninstallation would otherwise have to tell them from the product's.
#include <windows.h>

#include <string>
#include <vector>

#include "../foundation/context.h"
#include "../foundation/filutil.h"
#include "../foundation/regutil.h"
#include "../foundation/results.h"
#include "../foundation/setuplog.h"
#include "../foundation/textutil.h"
#include "../update/packagemanager.h"
#include "../wizard/dialogs.h"
#include "../wizard/pages.h"
#include "product.h"
#include "setupprocess.h"
#include "steps.h"

namespace {

const UINT IDS_QUESTION = 2200;          // "Question"
const UINT IDS_NOT_EMPTY = 2212;         // "Selected folder is not empty. ..."
const UINT IDS_ERROR = 2250;             // "Error"
const UINT IDS_BAD_FOLDER = 2256;        // "You can not install to this folder. ..."
const UINT IDS_SFX_INCOMPLETE = 2260;    // "This setup does not contain all needed components. ..."
const UINT IDS_DEST_PROMPT = 2409, IDS_DEST_TITLE = 2400, IDS_DEST_BROWSE = 2401;

const char kProductFolder[] = "Brenn Software\\Tovak4";

const int kPageDestination = 252, kPageLicense = 258, kPageReadme = 259;

bool SameFolder(const std::string &a, const std::string &b) {
  return CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) == CSTR_EQUAL;
}

// True when the path is the folder or lies inside it (the folder's text followed by a backslash).
bool IsInFolder(const std::string &strPath, const std::string &strFolder) {
  if (strFolder.empty() || strPath.size() < strFolder.size()) return false;
  if (CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, strPath.c_str(), (int)strFolder.size(),
                     strFolder.c_str(), (int)strFolder.size()) != CSTR_EQUAL)
    return false;
  return strPath.size() == strFolder.size() || strPath[strFolder.size()] == '\\' || strFolder.back() == '\\';
}

// The folder where this product is installed already (its registry key says so).
bool IsProductFolder(const std::string &strFolder) {
  char sz[MAX_PATH + 1] = "";
  regGetString(HKEY_LOCAL_MACHINE, g_Setup.m_strProductKey.c_str(), "Tovak4ProgramFolder", sz, MAX_PATH, false);
  return sz[0] && SameFolder(sz, strFolder);
}

enum DestinationCheck { DEST_ACCEPTED, DEST_AGAIN, DEST_REFUSED };

// The checks of the chosen destination (the context's program folder, which they may change).
DestinationCheck CheckDestination() {
  SGW32P &sg = g_Setup;
  std::string &strDest = sg.m_strProgramPath;
  bool bWizard = sg.m_nUiMode == UI_WIZARD;
  std::string strPrograms = ExpandedPath("%PRGFILES%");

  bool bBad = IsInFolder(strDest, ExpandedPath("%WINDIR%"));
  if (!bBad && (strDest.size() < 4 || SameFolder(strDest, strPrograms))) {
    strDest = JoinPath(strDest, kProductFolder);
    if (filIsFullPath(strDest.c_str())) return DEST_ACCEPTED;
  }
  // A folder that is not a full path (empty, drive-relative) would depend on the current folder.
  if (bBad || !filIsFullPath(strDest.c_str())) {
    dlgMessageBoxId(IDS_BAD_FOLDER, IDS_ERROR, MB_OK, MSGBOX_QUESTION, 0);
    if (bWizard) return DEST_AGAIN;
    g_SetupLog.Printf(LOG_MIN, LOGCAT_GENERAL, "ERROR!:Cannot install to this folder: %s", strDest.c_str());
    return DEST_REFUSED;
  }
  bool bWizardOccupied = filExists(strDest.c_str()) && !filIsFolderEmpty(JoinPath(strDest, "*.*").c_str());
  // Outside the wizard only files count: empty folders hold nothing of others.
  std::vector<std::string> files;
  filListFiles(strDest.c_str(), &files);
  bool bOccupied = (bWizard ? bWizardOccupied : !files.empty()) && !IsProductFolder(strDest);
  if (bWizard && bOccupied && !SameFolder(strDest, JoinPath(strPrograms, kProductFolder))) {
    int nAnswer = dlgMessageBoxId(IDS_NOT_EMPTY, IDS_QUESTION, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2,
                                  MSGBOX_QUESTION, 0);
    if (nAnswer == IDNO) {
      strDest = JoinPath(strDest, kProductFolder);
      return DEST_AGAIN;
    }
  } else if (!bWizard && bOccupied) {
    g_SetupLog.Printf(LOG_MIN, LOGCAT_GENERAL, "ERROR!:Destination folder holds files of other programs: %s",
                      strDest.c_str());
    return DEST_REFUSED;
  }
  return DEST_ACCEPTED;
}

}  // namespace

// ---- The page flow ----

DWORD SetupProcessWin32::AskInstall(int nFirstPage) {
  SGW32P &sg = g_Setup;
  enum Step { WELCOME, README, LICENSE, PROXY, DESTINATION } step;
  step = nFirstPage == kPageDestination ? DESTINATION
         : nFirstPage == kPageLicense   ? LICENSE
         : nFirstPage == kPageReadme    ? README
                                        : WELCOME;
  DWORD dwResult = 0;
  bool bBackToLicense = false;
  for (;;) {
    int nPage = PAGE_NEXT;
    switch (step) {
    case WELCOME:
      dlgWelcome(&nPage);
      if (nPage == IDCANCEL) return sg.MarkCancelled(dwResult);
      step = README;
      break;
    case README:
      dlgReadme(&nPage);
      if (nPage == IDCANCEL) return sg.MarkCancelled(dwResult);
      step = nPage == PAGE_BACK ? WELCOME : LICENSE;
      break;
    case LICENSE:
      dlgLicenseAgreement(&nPage);
      if (nPage == IDCANCEL) return sg.MarkCancelled(dwResult);
      step = nPage == PAGE_BACK ? README : PROXY;
      break;
    case PROXY:
      // The proxy settings matter only when the packages come from the update servers.
      if (sg.m_nDldSrc == DLDSRC_INET) {
        dlgProxySettings(&nPage);
        if (nPage == IDCANCEL) return sg.MarkCancelled(dwResult);
      } else if (bBackToLicense) {
        nPage = PAGE_BACK;
      }
      bBackToLicense = false;
      step = nPage == PAGE_BACK ? LICENSE : DESTINATION;
      break;
    case DESTINATION:
      dlgDestinationFolder(&nPage, sg.m_strProgramPath, IDS_DEST_PROMPT, IDS_DEST_TITLE, IDS_DEST_BROWSE);
      if (nPage == IDCANCEL) return sg.MarkCancelled(dwResult);
      if (nPage == PAGE_BACK) {
        bBackToLicense = true;
        step = PROXY;
        break;
      }
      switch (CheckDestination()) {
      case DEST_ACCEPTED: return 0;
      case DEST_REFUSED: return ERROR_BAD_PATHNAME;
      case DEST_AGAIN: break;
      }
      break;
    }
  }
}

DWORD SetupProcessWin32Tovak::AskInstall(int nFirstPage) {
  SGW32P &sg = g_Setup;
  if (nFirstPage == 0) {
    int nPage = IDOK;
    dlgLanguage(&nPage);
    if (nPage == IDCANCEL) return RES_USER_CANCEL;
    SetThreadLocale(MAKELCID(sg.m_wLanguage, SORT_DEFAULT));
    dlgInitTitle();
  }
  DWORD dwResult = SetupProcessWin32::AskInstall(nFirstPage);
  if (IsError(dwResult)) return sg.MarkCancelled(dwResult);
  g_PackageManager.m_PartSet.SetAll();
  return SetupProcess::LoadInfoWithFailover();
}

DWORD SetupProcessPro::AskInstall(int nFirstPage) {
  SGW32P &sg = g_Setup;
  PackageManagerPro &pm = g_PackageManager;
  DWORD dwResult = SetupProcessWin32Tovak::AskInstall(nFirstPage);
  while (!IsError(dwResult)) {
    int nPage = PAGE_NEXT;
    dlgConfiguration(&nPage, pm.m_Components, pm.m_PartSet);
    if (nPage == IDCANCEL) break;
    if (nPage == PAGE_BACK) {
      dwResult = SetupProcessWin32Tovak::AskInstall(kPageDestination);
      continue;
    }
    nPage = PAGE_NEXT;
    dlgInstallInfo(&nPage);
    if (nPage == IDCANCEL) break;
    if (nPage == PAGE_NEXT) return dwResult;
  }
  return sg.MarkCancelled(dwResult);
}

// ---- The maintenance loop ----

bool SetupProcessWin32Tovak::RunMaintenanceDialog() {
  SGW32P &sg = g_Setup;
  for (;;) {
    dlgSetPageTitle(PRODUCT_NAME);
    if (IsSfxIncomplete()) {
      std::vector<char> vText(32768, '\0');
      sg.GetString(IDS_SFX_INCOMPLETE, vText.data(), (int)vText.size(), 0);
      dlgMessageBox(vText.data(), PRODUCT_NAME, MB_OK, MSGBOX_QUESTION, nullptr);
      sg.SetOperation(INST_OP_UNKNOWN);
      return false;
    }
    int nPage = PAGE_NEXT;
    dlgMaintenance(&nPage);
    if (nPage == PAGE_NEXT) return true;
    if (nPage == PAGE_MAINTENANCE_PROXY) {
      bool bConfirmQuit = sg.m_bConfirmQuit;
      sg.m_bConfirmQuit = false;
      int nProxy = PAGE_NEXT;
      dlgProxySettings(&nProxy);
      sg.m_bConfirmQuit = bConfirmQuit;
    } else if (nPage == PAGE_MAINTENANCE_CHECK) {
      DWORD dw = SetupProcess::CheckUpdate();
      if (dw) ShowError(dw, false);
    } else {
      sg.SetOperation(INST_OP_UNKNOWN);
      return false;
    }
  }
}
