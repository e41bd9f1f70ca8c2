// The maintenance page of an installed product (change, uninstall, update or repair, with the
// check for updates and the proxy settings) and the language choice before an installation.
#include <windows.h>
#include <time.h>

#include <algorithm>
#include <memory>
#include <string>

#include "../foundation/context.h"
#include "../res/ids_core.h"
#include "../res/ids_maint.h"
#include "../res/ids_pages.h"
#include "../update/packagemanager.h"
#include "../update/partrecord.h"
#include "../update/tables.h"
#include "controls.h"
#include "dialogs.h"
#include "pages.h"
#include "pagestate.h"

namespace {

const UINT IDS_UNKNOWN = 2418;             // "<unknown>"
const UINT IDS_UPDATE_COMPONENTS = 2380;   // the Update item's size line
const LONG kSizeIsStringId = (LONG)0x80000000;

// The maintenance choices in the order of the list.
struct MaintenanceChoice {
  int nOperation;   // also the choice's bit among the context's maintenance choices
  UINT nCaptionId, nDescriptionId;
  LONG nSize;
  UINT nIconId;
};
const MaintenanceChoice kChoices[] = {
    {INST_OP_CHANGE, 2360, 2361, 0, IDI_CHANGE},
    {INST_OP_UNINSTALL, 2356, 2357, 0, IDI_MAINT_UNINSTALL},
    {INST_OP_UPDATE, 2368, 2379, kSizeIsStringId | (LONG)IDS_UPDATE_COMPONENTS, IDI_MAINT_UPDATE},
    {INST_OP_REPAIR, 2358, 2359, 0, IDI_MAINT_REPAIR},
};

// The page's state for one visit (the preselected entry lives for the run, so that the page
// shows the same choice again after the proxy settings or a check for updates).
struct MaintenancePage {
  int nOperation = INST_OP_UNKNOWN;
  std::unique_ptr<IconListBox> pList;
};
MaintenancePage s_maint;

std::string UiString(UINT nId) {
  char sz[1024] = "";
  g_Setup.GetString(nId, sz, sizeof(sz), 0);
  return sz;
}

const IconListItem *SelectedItem() {
  int nSel = s_maint.pList ? s_maint.pList->GetCurSel() : LB_ERR;
  if (nSel < 0) return nullptr;
  return (const IconListItem *)SendMessageA(s_maint.pList->m_hWnd, LB_GETITEMDATA, (WPARAM)nSel, 0);
}

// " - <part>: <version>\r\n" for each part, with the version the function gives it.
template <typename VersionOf>
std::string PartVersionLines(VersionOf versionOf) {
  std::string strLines;
  for (int nType : {PART_PROGRAM, PART_RZB, PART_NEWS, PART_SETUP}) {
    char szVersion[64];
    FormatPartVersion(nType, versionOf(nType), szVersion, sizeof(szVersion));
    strLines += std::string(" - ") + PartNameFromIndex(nType) + ": " + szVersion + "\r\n";
  }
  return strLines;
}

// When the latest product information was published: its file's time in the storage folder.
std::string PublishingDate() {
  DWORD dwTime = g_PartProgram.m_nLatestVersion != -1 ? g_PackageManager.ProdFileTime() : 0;
  if (dwTime == 0 || dwTime == (DWORD)-1) return UiString(IDS_UNKNOWN);
  time_t t = (time_t)dwTime;
  struct tm *pLocal = localtime(&t);
  char sz[64];
  if (!pLocal || strftime(sz, sizeof(sz), "%b %d, %Y", pLocal) == 0) return UiString(IDS_UNKNOWN);
  return sz;
}

std::string UpdateText(const IconListItem &item) {
  int nInstalledSetup = g_Setup.m_nOldSetupVersion;
  std::string strCurrent = PartVersionLines([&](int nType) {
    return nType == PART_PROGRAM || nType == PART_SETUP ? nInstalledSetup : GetPartRecord(nType)->m_nInstalledVersion;
  });
  std::string strLatest = PartVersionLines([](int nType) { return GetPartRecord(nType)->m_nLatestVersion; });
  std::string strDate = PublishingDate();
  std::string strText(item.strDescription.size() + strCurrent.size() + strLatest.size() + strDate.size() + 1, '\0');
  int n = _snprintf(&strText[0], strText.size(), item.strDescription.c_str(), strCurrent.c_str(), strLatest.c_str(),
                    strDate.c_str());
  strText.resize(n < 0 ? 0 : std::min((size_t)n, strText.size()));
  return strText;
}

void RefreshText(HWND hDlg) {
  const IconListItem *pItem = SelectedItem();
  if (!pItem) return;
  g_nMaintenancePreselected = s_maint.pList->GetCurSel();
  bool bUpdate = s_maint.nOperation == INST_OP_UPDATE;
  ShowWindow(GetDlgItem(hDlg, IDC_MAINT_CHECK), bUpdate ? SW_SHOW : SW_HIDE);
  SetDlgItemTextA(hDlg, IDC_MAINT_INFO, bUpdate ? UpdateText(*pItem).c_str() : pItem->strDescription.c_str());
}

void ApplySelection(HWND hDlg) {
  if (const IconListItem *pItem = SelectedItem()) s_maint.nOperation = pItem->wOperation;
  RefreshText(hDlg);
}

void AddChoice(const MaintenanceChoice &choice, int nSlot) {
  int nIndex = s_maint.pList->AddItem(&g_MaintenanceItems[nSlot], choice.nCaptionId, choice.nDescriptionId, choice.nSize,
                                      choice.nIconId, (WORD)choice.nOperation, 0);
  if (nIndex < 0 || g_nMaintenancePreselected != -1) return;
  int nInstalled = g_Setup.m_nOldSetupVersion;
  if ((choice.nOperation == INST_OP_CHANGE && nInstalled == SETUP_BUILD) ||
      (choice.nOperation == INST_OP_UPDATE && nInstalled < SETUP_BUILD))
    g_nMaintenancePreselected = nIndex;
}

void InitMaintenance(HWND hDlg) {
  SGW32P &sg = g_Setup;
  s_maint.pList.reset(new IconListBox(hDlg, IDC_MAINT_LIST));
  int nSlot = 0;
  for (const MaintenanceChoice &choice : kChoices)
    if (!sg.m_MaintenanceOps.IsBitClear(choice.nOperation)) AddChoice(choice, nSlot++);
  if (nSlot == 0) AddChoice(kChoices[1], nSlot++);  // Uninstall is always possible
  if (g_nMaintenancePreselected == -1 || g_nMaintenancePreselected >= nSlot) g_nMaintenancePreselected = 0;
  SendMessageA(s_maint.pList->m_hWnd, LB_SETCURSEL, (WPARAM)g_nMaintenancePreselected, 0);
  ApplySelection(hDlg);
  // The proxy settings matter for the update servers only.
  if (sg.m_nDldSrc == DLDSRC_SFX || sg.m_MaintenanceOps.IsBitClear(INST_OP_UPDATE))
    ShowWindow(GetDlgItem(hDlg, IDC_MAINT_PROXY), SW_HIDE);
  RefreshText(hDlg);
}

INT_PTR CALLBACK MaintenanceProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
  case WM_INITDIALOG:
    InitMaintenance(hDlg);
    break;
  case WM_DESTROY:
    s_maint.pList.reset();
    break;
  case WM_COMMAND: {
    int nId = LOWORD(wParam), nCode = HIWORD(wParam);
    if (nId == IDC_MAINT_LIST && nCode == LBN_SELCHANGE) ApplySelection(hDlg);
    if (nCode != BN_CLICKED) break;
    if (nId == IDC_NEXT) g_Setup.SetOperation(s_maint.nOperation);
    if (nId == IDCANCEL) g_Setup.SetOperation(INST_OP_UNKNOWN);
    if (nId == IDC_MAINT_PROXY || nId == IDC_MAINT_CHECK) {
      EndDialog(hDlg, nId);
      return TRUE;
    }
    break;
  }
  }
  return dlgBaseProc(hDlg, uMsg, wParam, lParam);
}

// ---- Language choice ----

struct Language {
  const char *pszName;
  LANGID wLanguage;
};
// Czech is named in its own code page (1250).
const Language kLanguages[] = {
    {"English", 1033}, {"\xC8" "esky", 1029}, {"Spanish", 1034},    {"Dutch", 1043},     {"Italian", 1040},
    {"Polish", 1045},  {"German", 1031},      {"Portuguese", 1046}, {"Hungarian", 1038}, {"Japanese", 1041},
};

struct LanguagePage {
  LANGID wLanguage = 1033;
};
LanguagePage s_lang;

// A language can be offered when some component of it can be installed: outside runs from a
// self-extracting folder every one can.
bool IsLanguageAvailable(LANGID wLanguage) {
  if (g_Setup.m_nDldSrc != DLDSRC_SFX) return true;
  for (int i = 0; i < COMPONENT_COUNT; ++i)
    if (ComponentTable[i].m_wLanguage == wLanguage && g_PackageManager.m_SfxMissing.IsBitClear(i)) return true;
  return false;
}

void InitLanguage(HWND hDlg) {
  HWND hList = GetDlgItem(hDlg, IDC_LANGUAGE_LIST);
  int nAdded = 0;
  for (const Language &lang : kLanguages) {
    if (!IsLanguageAvailable(lang.wLanguage)) continue;
    int nIndex = (int)SendMessageA(hList, LB_ADDSTRING, 0, (LPARAM)lang.pszName);
    if (nIndex < 0) continue;
    SendMessageA(hList, LB_SETITEMDATA, (WPARAM)nIndex, (LPARAM)lang.wLanguage);
    ++nAdded;
    if (lang.wLanguage == 1033 || lang.wLanguage == s_lang.wLanguage)
      SendMessageA(hList, LB_SETCURSEL, (WPARAM)nIndex, 0);
  }
  if (nAdded < 2) {
    // Nothing to choose: the window closes by itself.
    if (SendMessageA(hList, LB_GETCURSEL, 0, 0) == LB_ERR) SendMessageA(hList, LB_SETCURSEL, 0, 0);
    PostMessageA(GetDlgItem(hDlg, IDOK), BM_CLICK, 0, 0);
  }
  dlgCenterWindow(hDlg);
}

INT_PTR CALLBACK LanguageProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
  case WM_INITDIALOG:
    InitLanguage(hDlg);
    break;
  case WM_COMMAND:
    if (LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) {
      LRESULT nSel = SendDlgItemMessageA(hDlg, IDC_LANGUAGE_LIST, LB_GETCURSEL, 0, 0);
      if (nSel != LB_ERR)
        s_lang.wLanguage = (LANGID)SendDlgItemMessageA(hDlg, IDC_LANGUAGE_LIST, LB_GETITEMDATA, (WPARAM)nSel, 0);
      EndDialog(hDlg, IDOK);
      return TRUE;
    }
    break;
  }
  return dlgBaseProc(hDlg, uMsg, wParam, lParam);
}

}  // namespace

void dlgMaintenance(int *pnResult) { dlgRunPage(IDD_MAINTENANCE, MaintenanceProc, pnResult); }

void dlgChooseLanguage(int *pnResult, LANGID *pwLanguage) {
  if (g_Setup.m_nUiMode != UI_WIZARD) return;
  s_lang.wLanguage = *pwLanguage;
  int nResult = dlgRun(IDD_LANGUAGE, nullptr, LanguageProc, 0);
  if (nResult == -1) return;
  *pnResult = nResult;
  if (nResult == IDOK) *pwLanguage = s_lang.wLanguage;
}

void dlgLanguage(int *pnResult) { dlgChooseLanguage(pnResult, &g_Setup.m_wLanguage); }
