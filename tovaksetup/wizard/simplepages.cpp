// The pages with little logic of their own: welcome, read me, licence agreement, destination
// folder, installation information and finish, and the summary window.  Each procedure handles
// what concerns its page and passes every message on to the common procedure.
#include <windows.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "../foundation/context.h"
#include "../foundation/filutil.h"
#include "../foundation/results.h"
#include "../foundation/setuplog.h"
#include "../foundation/shlutil.h"
#include "../foundation/textutil.h"
#include "../res/ids_pages.h"
#include "../update/packagemanager.h"
#include "../update/partrecord.h"
#include "componenttree.h"
#include "dialogs.h"
#include "pagetext.h"
#include "pages.h"
#include "pagestate.h"
#include "stream.h"

namespace {

const char kProductName[] = "tovak! Antivirus";
const UINT IDS_ERROR = 2250, IDS_INVALID_FOLDER = 2251, IDS_NOT_FULL_PATH = 2270;
const UINT IDS_INSTALL_INFO = 2363;  // "Setup will install the following components: ..."
const UINT IDS_UPDATE_INFO = 2369;   // "Setup will update the following parts: ..."
const UINT IDS_SETUP_FINISHED = 2402, IDS_UPDATE_FINISHED = 2403, IDS_REPAIR_FINISHED = 2404,
           IDS_UNINSTALL_FINISHED = 2405;
const UINT IDS_SETUP_ERROR = 2406, IDS_UPDATE_ERROR = 2407, IDS_UNINSTALL_ERROR = 2408;
const UINT IDS_UNINSTALLED = 2414, IDS_UPDATED = 2415;
const WORD kEnglish = 1033;

// printf of a format with %s conversions only, into a string of any length (_snprintf tells
// only that the text did not fit).
template <typename... Args> std::string FormatText(const std::string &strFormat, Args... args) {
  // _snprintf gives a negative value when the text is cut, so each try takes a buffer four times
  // larger: 4096, 16384, 65536, 262144, then 1048576 bytes. Only cb - 1 bytes are offered to it,
  // so the last zero of the vector always ends the text. A text that does not fit the largest
  // buffer comes back as an empty string.
  for (size_t cb = 4096; cb <= 1024 * 1024; cb *= 4) {
    std::vector<char> v(cb, '\0');
    int n = _snprintf(v.data(), cb - 1, strFormat.c_str(), args...);
    if (n >= 0 && (size_t)n < cb - 1) return v.data();
  }
  return std::string();
}

// The bytes of an RCDATA resource of the UI language (empty when it is missing).
std::string UiTextResource(UINT nId) {
  // Looked up for exactly g_Setup.m_wLanguage. The resource bytes carry no terminator of their
  // own, so the string is built from SizeofResource and not by searching for a zero. A locked
  // resource belongs to the module and needs no release.
  HMODULE hModule = dlgInstance();
  HRSRC hRes = FindResourceExA(hModule, RT_RCDATA, MAKEINTRESOURCEA(nId), g_Setup.m_wLanguage);
  HGLOBAL hData = hRes ? LoadResource(hModule, hRes) : nullptr;
  const char *p = hData ? (const char *)LockResource(hData) : nullptr;
  if (!p) return std::string();
  return std::string(p, SizeofResource(hModule, hRes));
}

void EnableNext(HWND hDlg, bool bEnable) { EnableWindow(GetDlgItem(hDlg, IDC_NEXT), bEnable ? TRUE : FALSE); }

// Meant for the wParam of WM_COMMAND only: the low word is the control id, the high word the
// notification. BN_CLICKED is 0, so the IDCANCEL that the dialog manager sends for Escape passes
// this test as well.
bool IsClick(WPARAM wParam, int nId) { return LOWORD(wParam) == nId && HIWORD(wParam) == BN_CLICKED; }

// ---- Welcome and read me ----

INT_PTR CALLBACK WelcomeProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  return dlgBaseProc(hDlg, msg, wParam, lParam);
}

INT_PTR CALLBACK ReadmeProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The text is set first and the message still goes on to dlgBaseProc, so the common
  // initialisation runs for this page too.
  if (msg == WM_INITDIALOG) SetDlgItemTextA(hDlg, IDC_README_TEXT, UiTextResource(IDR_README).c_str());
  return dlgBaseProc(hDlg, msg, wParam, lParam);
}

// ---- Licence agreement ----

bool s_bLicenseAgreed = false;  // kept for the run, so that Back and Next again keep the choice

INT_PTR CALLBACK LicenseProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    SetDlgItemTextA(hDlg, IDC_LICENSE_TEXT, UiTextResource(IDR_LICENSE).c_str());
    // CheckRadioButton clears every button with an id between the two given and checks the third,
    // so the ids of this group must stay in one ascending run with no other radio button between
    // them.
    CheckRadioButton(hDlg, IDC_LICENSE_AGREE, IDC_LICENSE_DISAGREE,
                     s_bLicenseAgreed ? IDC_LICENSE_AGREE : IDC_LICENSE_DISAGREE);
    // Next follows the stored choice from the start: on the first visit "disagree" is checked and
    // Next is disabled, while a return after agreeing finds it enabled.
    EnableNext(hDlg, s_bLicenseAgreed);
  } else if (msg == WM_COMMAND && (IsClick(wParam, IDC_LICENSE_AGREE) || IsClick(wParam, IDC_LICENSE_DISAGREE))) {
    s_bLicenseAgreed = LOWORD(wParam) == IDC_LICENSE_AGREE;
    EnableNext(hDlg, s_bLicenseAgreed);
    return TRUE;
  }
  return dlgBaseProc(hDlg, msg, wParam, lParam);
}

// ---- Destination folder ----

struct DestinationTexts {
  // String ids for the label and the folder browser. dlgDestinationFolder fills them before the
  // page runs, because WM_INITDIALOG and Browse read them from s_destTexts.
  UINT nLabel, nBrowseTitle, nBrowseText;
};
DestinationTexts s_destTexts;

// The folder typed on the page can be taken: a full path whose drive or share exists.  Refused
// with the reason shown; a relative or empty path would depend on the current folder.
bool AcceptDestination(HWND hDlg, const char *pszFolder) {
  char szRoot[MAX_PATH + 1];
  filGetRoot(pszFolder, szRoot, sizeof(szRoot));
  if (!filIsFullPath(pszFolder)) {
    dlgMessageBoxId(IDS_NOT_FULL_PATH, IDS_ERROR, MB_OK | MB_ICONHAND, MSGBOX_QUESTION, 0);
  } else if (!filExists(szRoot)) {
    dlgMessageBoxId(IDS_INVALID_FOLDER, IDS_ERROR, MB_OK | MB_ICONHAND, MSGBOX_QUESTION, 0);
  } else {
    return true;
  }
  SetFocus(GetDlgItem(hDlg, IDC_DEST_FOLDER));
  return false;
}

// A chosen folder goes into g_strDestination at once, without waiting for Next; AcceptDestination
// sees it when Next reads the edit field. The texts are limited to 255 characters.
void Browse(HWND hDlg) {
  std::string strTitle = PageString(s_destTexts.nBrowseTitle).substr(0, 255);
  std::string strText = PageString(s_destTexts.nBrowseText).substr(0, 255);
  char szFolder[MAX_PATH] = "";
  if (shlBrowseFolder(hDlg, strTitle.c_str(), strText.c_str(), szFolder, g_strDestination.c_str()))
    g_strDestination = szFolder;
  SetDlgItemTextA(hDlg, IDC_DEST_FOLDER, g_strDestination.c_str());
}

INT_PTR CALLBACK DestinationProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    SetDlgItemTextA(hDlg, IDC_DEST_FOLDER, g_strDestination.c_str());
    SetDlgItemTextA(hDlg, IDC_DEST_LABEL, PageString(s_destTexts.nLabel).substr(0, 255).c_str());
  } else if (msg == WM_COMMAND && IsClick(wParam, IDC_DEST_BROWSE)) {
    Browse(hDlg);
  } else if (msg == WM_COMMAND && IsClick(wParam, IDC_NEXT)) {
    char szFolder[MAX_PATH] = "";
    GetDlgItemTextA(hDlg, IDC_DEST_FOLDER, szFolder, sizeof(szFolder));
    // Returning here keeps the click from dlgBaseProc, so a refused folder leaves both the page
    // and g_strDestination as they were. An accepted one is stored first and the click then goes
    // on to the common handling.
    if (!AcceptDestination(hDlg, szFolder)) return TRUE;
    g_strDestination = szFolder;
  }
  return dlgBaseProc(hDlg, msg, wParam, lParam);
}

// ---- Installation information ----

std::string PartsText() {
  std::string strText;
  for (int nType = PART_PROGRAM; nType < PART_COUNT; ++nType) {
    if (g_PackageManager.m_PartSet.IsBitClear(nType)) continue;
    const PartRecord *pPart = GetPartRecord(nType);
    char szLine[128];
    wsprintfA(szLine, "%s (%d -> %d)\r\n", PartNameFromIndex(nType), pPart ? pPart->m_nInstalledVersion : -1,
              pPart ? pPart->m_nLatestVersion : -1);
    strText += szLine;
  }
  return strText;
}

// The selected components in tree order, one caption a line, each logged in English.
std::string ComponentsText() {
  std::string strText = "\r\n";
  bool bAny = false;
  ForEachTreeRow([&](int nRow) {
    const ComponentTreeRow &row = ComponentTree[nRow];
    // Skips rows that have children, rows without a caption and rows whose component, given by
    // nFirst, is not selected. Only selected leaves of the tree are listed; if there are none, the
    // product name stands in for the list.
    if (row.nChildren || !row.nCaption || g_PackageManager.m_Components.IsBitClear(row.nFirst)) return;
    strText += PageString(row.nCaption) + "\r\n";
    g_SetupLog.Printf(LOG_NRM, LOGCAT_GENERAL, "Selected group: %s", PageString(row.nCaption, kEnglish).c_str());
    bAny = true;
  });
  if (!bAny) strText += std::string(kProductName) + "\r\n";
  return strText;
}

// Whole kilobytes, rounded down: 1536 bytes show as 1 and 1023 bytes as 0. For display only; the
// space check in InstallInfoProc compares the bytes.
std::string Kilobytes(ULONGLONG ullBytes) {
  char sz[64];
  FormatNumberInt64(LOCALE_USER_DEFAULT, 0, ullBytes / 1024, nullptr, sz, sizeof(sz));
  return sz;
}

INT_PTR CALLBACK InstallInfoProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    SGW32P &sg = g_Setup;
    ULONGLONG ullRequired = g_PackageManager.SelectedDownloadSize(7);
    ULONGLONG ullFree = filGetFreeSpace(sg.m_strProgramPath.c_str());
    std::string strComponents = ComponentsText(), strRequired = Kilobytes(ullRequired), strFree = Kilobytes(ullFree);
    std::string strText;
    // The arguments must match the %s of the string resource in number and order: four for the
    // install text, five for the update text, which has the parts list in front. A translation
    // that changes their order would show values in the wrong place.
    if (sg.m_nOperation == INST_OP_INSTALL || sg.m_nOperation == INST_OP_UNINSTALL)
      strText = FormatText(PageString(IDS_INSTALL_INFO), strComponents.c_str(), sg.m_strProgramPath.c_str(),
                           strRequired.c_str(), strFree.c_str());
    else
      strText = FormatText(PageString(IDS_UPDATE_INFO), PartsText().c_str(), strComponents.c_str(),
                           sg.m_strProgramPath.c_str(), strRequired.c_str(), strFree.c_str());
    HWND hText = GetDlgItem(hDlg, IDC_INFO_TEXT);
    SetWindowTextA(hText, strText.c_str());
    LRESULT nLength = SendMessageA(hText, WM_GETTEXTLENGTH, 0, 0);
    // An empty selection at the end of the text moves the caret there, so that EM_SCROLLCARET
    // brings the last lines into view.
    SendMessageA(hText, EM_SETSEL, (WPARAM)nLength, nLength);
    SendMessageA(hText, EM_SCROLLCARET, 0, 0);
    // Free space must be strictly greater than the required size; with equal values Next stays
    // disabled.
    EnableNext(hDlg, ullRequired < ullFree);
  }
  return dlgBaseProc(hDlg, msg, wParam, lParam);
}

// ---- Finish ----

struct FinishTexts {
  // Texts given by the caller of dlgFinish; a null pointer selects the standard text for the
  // operation. The pointers are borrowed, so the strings must live until the page has closed.
  const char *pszTitle, *pszSuccess, *pszError;
  bool bFolderButton;
};
FinishTexts s_finish;

// A range test: the update operations must stay contiguous in the enumeration, with INST_OP_UPDATE
// first and INST_OP_UPDATE_INSTALL_PACKAGES last.
bool IsUpdateOperation(int nOperation) { return nOperation >= INST_OP_UPDATE && nOperation <= INST_OP_UPDATE_INSTALL_PACKAGES; }

std::string FinishTitle(int nOperation) {
  switch (nOperation) {
  case INST_OP_UNINSTALL: return PageString(IDS_UNINSTALL_FINISHED);
  case INST_OP_REPAIR: return PageString(IDS_REPAIR_FINISHED);
  default: return PageString(IsUpdateOperation(nOperation) ? IDS_UPDATE_FINISHED : IDS_SETUP_FINISHED);
  }
}

// A caller's text wins, even an empty one. Without it, a successful install or repair gives an
// empty message, and a failed repair shares the setup error text.
std::string FinishMessage(int nOperation, bool bSuccess) {
  if (bSuccess) {
    if (s_finish.pszSuccess) return s_finish.pszSuccess;
    if (nOperation == INST_OP_UNINSTALL) return PageString(IDS_UNINSTALLED);
    return IsUpdateOperation(nOperation) ? PageString(IDS_UPDATED) : std::string();
  }
  if (s_finish.pszError) return s_finish.pszError;
  if (nOperation == INST_OP_UNINSTALL) return PageString(IDS_UNINSTALL_ERROR);
  return PageString(IsUpdateOperation(nOperation) ? IDS_UPDATE_ERROR : IDS_SETUP_ERROR);
}

void InitFinish(HWND hDlg) {
  SGW32P &sg = g_Setup;
  int nOperation = sg.m_nOperation;
  SetDlgItemTextA(hDlg, IDC_PAGE_TITLE, s_finish.pszTitle ? s_finish.pszTitle : FinishTitle(nOperation).c_str());
  // Both must agree: a set success flag with an error status still shows the error message.
  bool bSuccess = sg.m_bSuccess && !IsError(sg.m_dwStatus);
  std::string strMessage = FinishMessage(nOperation, bSuccess);
  // Edit controls break lines at "\r\n" only. The texts are expected with a bare "\n"; a "\r\n"
  // already present would become "\r\r\n".
  ReplaceAll(strMessage, "\n", "\r\n");
  SetDlgItemTextA(hDlg, IDC_FINISH_MESSAGE, strMessage.c_str());
  if (bSuccess && s_finish.bFolderButton) ShowWindow(GetDlgItem(hDlg, IDC_FINISH_OPEN_FOLDER), SW_SHOW);
  // The choice is set even when the buttons are not shown, because EndFinish reads it whenever a
  // restart is needed. With a restart needed but not allowed, "later" is checked here and
  // m_bRebootAllowed therefore stays false.
  CheckRadioButton(hDlg, IDC_FINISH_RESTART, IDC_FINISH_LATER,
                   sg.m_bRebootAllowed ? IDC_FINISH_RESTART : IDC_FINISH_LATER);
  if (sg.m_bRebootAllowed && sg.m_bRebootNeeded) {
    ShowWindow(GetDlgItem(hDlg, IDC_FINISH_RESTART), SW_SHOW);
    ShowWindow(GetDlgItem(hDlg, IDC_FINISH_LATER), SW_SHOW);
    if (nOperation != INST_OP_UNINSTALL) ShowWindow(GetDlgItem(hDlg, IDC_FINISH_WARNING), SW_SHOW);
  }
}

// Finish takes the restart choice shown on the page.
void EndFinish(HWND hDlg) {
  SGW32P &sg = g_Setup;
  if (sg.m_bRebootNeeded) {
    // The user has answered on this page, so the separate question is turned off. When no restart
    // is needed, both flags keep their values.
    sg.m_bAskForReboot = false;
    sg.m_bRebootAllowed = IsDlgButtonChecked(hDlg, IDC_FINISH_RESTART) == BST_CHECKED;
  }
  EndDialog(hDlg, IDC_FINISH);
}

INT_PTR CALLBACK FinishProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    InitFinish(hDlg);
  } else if (msg == WM_COMMAND && (IsClick(wParam, IDC_FINISH) || IsClick(wParam, IDCANCEL))) {
    // The run is over, so Escape and the close box have nothing left to quit: they finish the
    // page as the Finish button does, without the quit question and with the exit status kept.
    EndFinish(hDlg);
    return TRUE;
  } else if (msg == WM_COMMAND && IsClick(wParam, IDC_FINISH_OPEN_FOLDER)) {
    EndDialog(hDlg, IDC_FINISH_OPEN_FOLDER);
    return TRUE;
  }
  return dlgBaseProc(hDlg, msg, wParam, lParam);
}

// ---- Summary ----

std::string SummaryFileText() {
  std::string strPath;
  g_Setup.ExpandPath(strPath, "%SETUPPATH%", "summary.txt");
  FileStream file;
  if (!file.OpenRead(strPath.c_str())) return std::string();
  LONG nSize = file.GetSize();
  // One byte more than the file, for the terminator; an empty file or a failed size query leaves a
  // single zero byte.
  std::vector<char> v(nSize > 0 ? (size_t)nSize + 1 : 1, '\0');
  LONG nRead = 0;
  if (nSize > 0 && !file.Read(v.data(), (DWORD)nSize, &nRead)) nRead = 0;
  file.Close();
  // The text ends at the bytes really read: if 60 of 100 arrive, the terminator goes to index 60.
  // A failed read gives an empty text.
  v[nRead > 0 ? (size_t)nRead : 0] = '\0';
  return v.data();
}

INT_PTR CALLBACK SummaryProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    SetDlgItemTextA(hDlg, IDC_SUMMARY_TEXT, SummaryFileText().c_str());
  } else if (msg == WM_COMMAND && IsClick(wParam, IDC_CLOSE_BUTTON)) {
    EndDialog(hDlg, IDCANCEL);  // at once: no quit question, the exit status stays
    return TRUE;
  }
  return dlgBaseProc(hDlg, msg, wParam, lParam);
}

}  // namespace

void dlgWelcome(int *pnResult) { dlgRunPage(IDD_WELCOME, WelcomeProc, pnResult); }

void dlgReadme(int *pnResult) { dlgRunPage(IDD_README, ReadmeProc, pnResult); }

void dlgLicenseAgreement(int *pnResult) { dlgRunPage(IDD_LICENSE, LicenseProc, pnResult); }

void dlgDestinationFolder(int *pnResult, std::string &strFolder, UINT nLabelId, UINT nBrowseTitleId,
                          UINT nBrowseTextId) {
  // Outside the wizard mode neither *pnResult nor strFolder is touched, so the caller must have
  // set both beforehand.
  if (g_Setup.m_nUiMode != UI_WIZARD) return;
  g_strDestination = strFolder;
  s_destTexts = {nLabelId, nBrowseTitleId, nBrowseTextId};
  dlgRunPage(IDD_DESTINATION, DestinationProc, pnResult);
  strFolder = g_strDestination;
}

void dlgInstallInfo(int *pnResult) { dlgRunPage(IDD_INSTALL_INFO, InstallInfoProc, pnResult); }

void dlgFinish(int *pnResult, const char *pszTitle, const char *pszSuccess, const char *pszError, bool bFolderButton) {
  // Set before the page runs, since InitFinish reads it, and cleared afterwards so that no
  // borrowed pointer outlives the call.
  s_finish = {pszTitle, pszSuccess, pszError, bFolderButton};
  dlgRunPage(IDD_FINISH, FinishProc, pnResult);
  s_finish = {};
}

void dlgSummary(int *pnResult) {
  // A result of -1 means the dialog could not be run; the caller gets IDCANCEL, the same as for a
  // closed window.
  int nResult = dlgRun(IDD_SUMMARY, nullptr, SummaryProc);
  *pnResult = nResult == -1 ? IDCANCEL : nResult;
}
