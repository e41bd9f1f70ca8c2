// The install-type and component page of an installation and the change page of an installed
// product: both on one template, with the install types (or the one "Change" item) in an icon
// list, the components in a tree with check-state images, and, for an installation from the
// update servers, the connection speed with the download size and time.
//
// The pages work on copies of the package manager's selection and part set (the page state of
// pagestate.h) and hand them back when they close, whatever closed them.
#include "componentpages.h"

#include <commctrl.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "../foundation/context.h"
#include "../foundation/textutil.h"
#include "../res/ids_pages.h"
#include "../update/packagemanager.h"
#include "componenttree.h"
#include "controls.h"
#include "dialogs.h"
#include "pagetext.h"
#include "pagestate.h"

namespace {

const char kProductName[] = "tovak! Antivirus";
const UINT IDS_TYPICAL = 2350, IDS_MINIMAL = 2352, IDS_CUSTOM = 2354, IDS_CHANGE = 2360;
const UINT IDS_DOWNLOAD_SIZE = 2365;  // "Download size: %s B"
const UINT IDS_DOWNLOAD_TIME = 2366;  // "Download time: %s"
const UINT IDS_UNLIMITED = 5094;

enum InstallType { TYPE_TYPICAL = 0, TYPE_MINIMAL = 1, TYPE_CUSTOM = 2 };

// Check states of the tree (state image index - 1).
const int kNoImage = -1;
const int kBoxEmpty = 0, kBoxChecked = 1, kNothing = 2, kTick = 3;  // configuration page
const int kBoxCrossed = 2;                                           // change page

// The connection speeds: the entry's text, the rate of the time estimate in bits per second,
// the kilobits per second stored in the context and the highest stored value that selects it.
struct Speed {
  const char *pszText;  // null: string 5094 "Unlimited"
  DWORD dwBitsPerSecond;
  int nStored;
  int nBelow;
};
const Speed kSpeeds[] = {
    {"33 Kbit/s", 33600, 33, 34},        {"56 Kbit/s", 57600, 56, 57},
    {"192 Kbit/s", 192000, 192, 193},    {"256 Kbit/s", 256000, 256, 257},
    {"512 Kbit/s", 512000, 512, 513},    {"1 Mbit/s", 1024000, 1024, 1025},
    {nullptr, 0x7FFFFFFF, 0x7FFFFFFF, 0},
};
const int kSpeedCount = sizeof(kSpeeds) / sizeof(kSpeeds[0]);

// What tells the two pages apart.
struct PageKind {
  bool bChange;
  UINT nStatesBitmap;
};
const PageKind kConfigurationPage = {false, IDB_STATES_CONFIG};
const PageKind kChangePage = {true, IDB_STATES_CHANGE};

// State of the page that is open (one at a time).
struct OpenPage {
  const PageKind *pKind = nullptr;
  IconListBox *pList = nullptr;
  TreeCtl *pTree = nullptr;
  HIMAGELIST hStates = nullptr;
};
OpenPage s_page;
int s_nConfigType = TYPE_TYPICAL;  // the configuration page's install type, kept for the run
int s_nChangeType = TYPE_CUSTOM;

int &CurrentType() { return s_page.pKind->bChange ? s_nChangeType : s_nConfigType; }

// The selection the current install type shows (and that a toggle changes).
BitSet &CurrentSet() {
  if (s_page.pKind->bChange) return g_ChangeSelected;
  switch (s_nConfigType) {
  case TYPE_TYPICAL: return g_ConfigTypical;
  case TYPE_MINIMAL: return g_ConfigMinimal;
  default: return g_ConfigCustom;
  }
}

BitSet &PageParts() { return s_page.pKind->bChange ? g_ChangeParts : g_ConfigParts; }

bool IsGroupRow(int nRow) { return ComponentTree[nRow].nChildren > 0; }

// A component row the self-extracting source cannot supply shows no image and cannot change.
bool IsUnavailableRow(int nRow) {
  return !IsGroupRow(nRow) && !g_PackageManager.m_SfxMissing.IsBitClear(ComponentTree[nRow].nFirst);
}

int CheckStateOf(int nRow) {
  if (IsGroupRow(nRow) || IsUnavailableRow(nRow)) return kNoImage;
  bool bSelected = !CurrentSet().IsBitClear(ComponentTree[nRow].nFirst);
  if (s_page.pKind->bChange) return bSelected ? kBoxChecked : kBoxCrossed;
  if (s_nConfigType == TYPE_CUSTOM) return bSelected ? kBoxChecked : kBoxEmpty;
  return bSelected ? kTick : kNothing;
}

// Calls visit(item) for every item of the tree, each root and then its descendants.
template <typename Visit> void ForEachItem(HWND hTree, HTREEITEM hFirst, Visit visit) {
  for (HTREEITEM h = hFirst; h; h = TreeView_GetNextSibling(hTree, h)) {
    visit(h);
    ForEachItem(hTree, TreeView_GetChild(hTree, h), visit);
  }
}

void RefreshCheckStates() {
  TreeCtl *pTree = s_page.pTree;
  if (!pTree || !pTree->m_hWnd) return;
  ForEachItem(pTree->m_hWnd, TreeView_GetRoot(pTree->m_hWnd),
              [&](HTREEITEM h) { pTree->SetCheck(h, CheckStateOf((int)pTree->GetItemParam(h))); });
}

// The component's language is the UI language: its extension is never deselected here.
bool IsUiLanguageComponent(int nComponent) {
  WORD wLanguage = ComponentTable[nComponent].m_wLanguage;
  return wLanguage != 0 && PRIMARYLANGID(wLanguage) == PRIMARYLANGID(g_Setup.m_wLanguage);
}

// A click on an item's check image, or the space key on it.  True when the selection may have
// changed (the sizes are then refreshed).
bool Toggle(HTREEITEM hItem) {
  TreeCtl *pTree = s_page.pTree;
  pTree->SelectItem(hItem);
  int nRow = (int)pTree->GetItemParam(hItem);
  if (nRow < 0 || nRow >= COMPONENT_TREE_ROWS) return false;
  bool bChange = s_page.pKind->bChange;
  if (!bChange && s_nConfigType != TYPE_CUSTOM) return false;
  if (IsUnavailableRow(nRow)) return false;
  if (IsGroupRow(nRow)) {
    if (bChange) return false;
    RefreshCheckStates();
    return true;
  }
  int nComponent = ComponentTree[nRow].nFirst;
  int nState = pTree->GetCheck(hItem);
  bool bDeselect = bChange ? nState == kBoxChecked : nState != kBoxEmpty;
  BitSet &set = CurrentSet();
  if (!bDeselect)
    g_PackageManager.SelectComponent(set, nComponent);
  else if (!IsUiLanguageComponent(nComponent))
    g_PackageManager.DeselectComponent(set, nComponent);
  RefreshCheckStates();
  return true;
}

int SelectedSpeed(HWND hDlg) {
  LRESULT n = SendDlgItemMessageA(hDlg, IDC_CFG_SPEED, CB_GETCURSEL, 0, 0);
  return (n >= 0 && n < kSpeedCount) ? (int)n : kSpeedCount - 1;
}

void RefreshSizes(HWND hDlg) {
  PackageManagerPro &pm = g_PackageManager;
  if (!s_page.pKind->bChange) {
    DWORD dwSize = pm.DownloadSize(1, PageParts(), CurrentSet());
    char szNumber[64];
    FormatNumberInt64(LOCALE_USER_DEFAULT, 0, dwSize, nullptr, szNumber, sizeof(szNumber));
    char szLine[512];
    _snprintf(szLine, sizeof(szLine) - 1, PageString(IDS_DOWNLOAD_SIZE).c_str(), szNumber);
    szLine[sizeof(szLine) - 1] = '\0';
    SetDlgItemTextA(hDlg, IDC_CFG_SIZE, szLine);
    char szTime[64];
    FormatDownloadTime(dwSize, kSpeeds[SelectedSpeed(hDlg)].dwBitsPerSecond, szTime);
    _snprintf(szLine, sizeof(szLine) - 1, PageString(IDS_DOWNLOAD_TIME).c_str(), szTime);
    szLine[sizeof(szLine) - 1] = '\0';
    SetDlgItemTextA(hDlg, IDC_CFG_TIME, szLine);
  }
  IconListBox *pList = s_page.pList;
  if (!pList || !pList->m_hWnd) return;
  int nSel = pList->GetCurSel();
  if (nSel < 0) return;
  IconListItem *pItem = (IconListItem *)SendMessageA(pList->m_hWnd, LB_GETITEMDATA, (WPARAM)nSel, 0);
  if (!pItem || pItem == (IconListItem *)(LONG_PTR)LB_ERR || pItem->wInstallType != TYPE_CUSTOM) return;
  pItem->nSize = (LONG)pm.DownloadSize(7, PageParts(), s_page.pKind->bChange ? g_ChangeSelected : g_ConfigCustom);
  InvalidateRect(pList->m_hWnd, nullptr, TRUE);
}

// Inserts a row under its parent with its descendants; a group is bold and opened.
void InsertRow(HWND hTree, HTREEITEM hParent, int nRow) {
  const ComponentTreeRow &row = ComponentTree[nRow];
  std::string strText = row.nCaption ? PageString(row.nCaption) : std::string(kProductName);
  if (strText.empty()) return;
  TVINSERTSTRUCTA tvis = {};
  tvis.hParent = hParent;
  tvis.hInsertAfter = TVI_LAST;
  tvis.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE;
  tvis.item.pszText = &strText[0];
  tvis.item.lParam = nRow;
  tvis.item.stateMask = TVIS_BOLD;
  tvis.item.state = IsGroupRow(nRow) ? TVIS_BOLD : 0;
  HTREEITEM hItem = (HTREEITEM)SendMessageA(hTree, TVM_INSERTITEMA, 0, (LPARAM)&tvis);
  if (!hItem || !IsGroupRow(nRow)) return;
  for (int i = row.nFirst; i < row.nFirst + row.nChildren; ++i) InsertRow(hTree, hItem, i);
  SendMessageA(hTree, TVM_EXPAND, TVE_EXPAND, (LPARAM)hItem);
}

void FillTree() {
  HWND hTree = s_page.pTree ? s_page.pTree->m_hWnd : nullptr;
  if (!hTree) return;
  SendMessageA(hTree, TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT);
  for (int nRow = 0; nRow < COMPONENT_TREE_ROOTS; ++nRow) InsertRow(hTree, TVI_ROOT, nRow);
  SendMessageA(hTree, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, (LPARAM)TreeView_GetRoot(hTree));
}

void FillSpeeds(HWND hDlg) {
  int nCurrent = kSpeedCount - 1;
  for (int i = kSpeedCount - 1; i >= 0; --i)
    if (kSpeeds[i].nBelow && g_Setup.m_nSpeed < kSpeeds[i].nBelow) nCurrent = i;
  for (const Speed &speed : kSpeeds) {
    std::string strText = speed.pszText ? speed.pszText : PageString(IDS_UNLIMITED);
    SendDlgItemMessageA(hDlg, IDC_CFG_SPEED, CB_ADDSTRING, 0, (LPARAM)strText.c_str());
  }
  SendDlgItemMessageA(hDlg, IDC_CFG_SPEED, CB_SETCURSEL, (WPARAM)nCurrent, 0);
}

// Without a download (the self-extracting source) or on the change page: the speed and the
// download lines go, and the list and the tree reach down to the banner's bottom edge.
void HideDownloadLines(HWND hDlg) {
  for (int nId : {IDC_CFG_SIZE, IDC_CFG_TIME, IDC_CFG_SPEED_LABEL, IDC_CFG_SPEED}) ShowWindow(GetDlgItem(hDlg, nId), SW_HIDE);
  RECT rcBanner;
  HWND hBanner = GetDlgItem(hDlg, IDC_BANNER);
  if (!hBanner || !GetWindowRect(hBanner, &rcBanner) || !dlgScreenToClientRect(hDlg, &rcBanner)) return;
  for (int nId : {IDC_CFG_TYPES, IDC_CFG_TREE}) {
    HWND hControl = GetDlgItem(hDlg, nId);
    RECT rc;
    if (!hControl || !GetWindowRect(hControl, &rc) || !dlgScreenToClientRect(hDlg, &rc)) continue;
    MoveWindow(hControl, rc.left, rc.top, rc.right - rc.left, rcBanner.bottom - rc.top, TRUE);
  }
}

void SelectListEntry(HWND hDlg, int nIndex) { SendDlgItemMessageA(hDlg, IDC_CFG_TYPES, LB_SETCURSEL, (WPARAM)nIndex, 0); }

// The selected list entry becomes the current install type and the run's operation.
void ApplyListSelection(HWND hDlg) {
  int nSel = s_page.pList ? s_page.pList->GetCurSel() : -1;
  if (nSel < 0) return;
  IconListItem *pItem = (IconListItem *)SendDlgItemMessageA(hDlg, IDC_CFG_TYPES, LB_GETITEMDATA, (WPARAM)nSel, 0);
  if (!pItem || pItem == (IconListItem *)(LONG_PTR)LB_ERR) return;
  CurrentType() = pItem->wInstallType;
  g_Setup.SetOperation(pItem->wOperation);
  RefreshCheckStates();
  RefreshSizes(hDlg);
}

void InitPage(HWND hDlg) {
  PackageManagerPro &pm = g_PackageManager;
  bool bChange = s_page.pKind->bChange;
  s_page.pList = new IconListBox(hDlg, IDC_CFG_TYPES);
  s_page.pTree = new TreeCtl(hDlg, IDC_CFG_TREE);
  s_page.hStates = ImageList_LoadBitmap(dlgInstance(), MAKEINTRESOURCEA(s_page.pKind->nStatesBitmap), 15, 0,
                                        RGB(255, 255, 255));
  if (s_page.hStates) s_page.pTree->SetImageList(s_page.hStates, TVSIL_STATE);
  if (bChange) {
    s_page.pList->AddItem(&g_ChangeItems[0], IDS_CHANGE, 0, (LONG)pm.DownloadSize(7, g_ChangeParts, g_ChangeSelected),
                          IDI_CHANGE, INST_OP_CHANGE, TYPE_CUSTOM);
  } else if (g_Setup.m_nOperation == INST_OP_INSTALL) {
    const struct {
      UINT nCaption, nIcon;
      BitSet *pSet;
    } types[] = {{IDS_TYPICAL, IDI_TYPE_TYPICAL, &g_ConfigTypical},
                 {IDS_MINIMAL, IDI_TYPE_MINIMAL, &g_ConfigMinimal},
                 {IDS_CUSTOM, IDI_TYPE_CUSTOM, &g_ConfigCustom}};
    for (WORD i = 0; i < 3; ++i)
      s_page.pList->AddItem(&g_ConfigItems[i], types[i].nCaption, 0,
                            (LONG)pm.DownloadSize(7, g_ConfigParts, *types[i].pSet), types[i].nIcon, INST_OP_INSTALL, i);
  }
  // The entry shown is the install type that holds (the first on the first visit), so that what
  // the page shows and what it hands back agree when it is shown again.
  SelectListEntry(hDlg, bChange ? 0 : s_nConfigType);
  FillTree();
  if (bChange) {
    ShowWindow(GetDlgItem(hDlg, IDC_BACK), SW_HIDE);
    HideDownloadLines(hDlg);
  } else {
    FillSpeeds(hDlg);
    if (g_Setup.m_nDldSrc == DLDSRC_SFX) HideDownloadLines(hDlg);
  }
  SetFocus(GetDlgItem(hDlg, IDC_CFG_TYPES));
  RefreshCheckStates();
  RefreshSizes(hDlg);
  if (bChange) ApplyListSelection(hDlg);
}

void DestroyPage() {
  delete s_page.pTree;
  delete s_page.pList;
  if (s_page.hStates) ImageList_Destroy(s_page.hStates);
  s_page.pTree = nullptr;
  s_page.pList = nullptr;
  s_page.hStates = nullptr;
}

// Notifications of the tree; true when handled (not passed on).
bool OnTreeNotify(HWND hDlg, NMHDR *pnm) {
  TreeCtl *pTree = s_page.pTree;
  if (!pTree || pnm->hwndFrom != pTree->m_hWnd) return false;
  HTREEITEM hItem = nullptr;
  if (pnm->code == (UINT)NM_CLICK) {
    POINT pt;
    GetCursorPos(&pt);
    ScreenToClient(pTree->m_hWnd, &pt);
    UINT nFlags = 0;
    hItem = pTree->HitTest(pt.x, pt.y, &nFlags);
    if (!(nFlags & TVHT_ONITEMSTATEICON)) hItem = nullptr;
  } else if (pnm->code == (UINT)TVN_KEYDOWN && ((NMTVKEYDOWN *)pnm)->wVKey == VK_SPACE) {
    hItem = pTree->GetSelection();
  } else {
    return false;  // a selection change would show the description, which has no control
  }
  if (hItem && Toggle(hItem)) RefreshSizes(hDlg);
  SetWindowLongPtrA(hDlg, DWLP_MSGRESULT, 1);
  return true;
}

INT_PTR CALLBACK ComponentPageProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
  case WM_INITDIALOG:
    InitPage(hDlg);
    break;
  case WM_DESTROY:
    DestroyPage();
    break;
  case WM_NOTIFY:
    if (OnTreeNotify(hDlg, (NMHDR *)lParam)) return TRUE;
    break;
  case WM_COMMAND:
    if (LOWORD(wParam) == IDC_CFG_TYPES && HIWORD(wParam) == LBN_SELCHANGE) {
      ApplyListSelection(hDlg);
    } else if (LOWORD(wParam) == IDC_CFG_SPEED && HIWORD(wParam) == CBN_SELCHANGE) {
      RefreshSizes(hDlg);
    } else if (LOWORD(wParam) == IDC_NEXT && HIWORD(wParam) == BN_CLICKED && !s_page.pKind->bChange) {
      g_Setup.m_nSpeed = kSpeeds[SelectedSpeed(hDlg)].nStored;
    }
    break;
  default:
    break;
  }
  return dlgBaseProc(hDlg, msg, wParam, lParam);
}

}  // namespace

void FormatDownloadTime(DWORD dwBytes, DWORD dwBitsPerSecond, char *pszOut) {
  ULONGLONG ullSeconds = dwBitsPerSecond ? (ULONGLONG)dwBytes * 8 / dwBitsPerSecond : 0;
  UINT nHours = (UINT)(ullSeconds / 3600), nRest = (UINT)(ullSeconds % 3600);
  if (nHours >= 1)
    wsprintfA(pszOut, "%u h, %02u m, %02us", nHours, nRest / 60, nRest % 60);
  else if (nRest / 60 >= 1)
    wsprintfA(pszOut, "%u m, %02u s", nRest / 60, nRest % 60);
  else
    wsprintfA(pszOut, "%u s", nRest % 60);
}

void dlgConfiguration(int *pnResult, BitSet &components, BitSet &parts) {
  PackageManagerPro &pm = g_PackageManager;
  bool bInstall = g_Setup.m_nOperation == INST_OP_INSTALL;
  if (g_Setup.m_nUiMode != UI_WIZARD) {
    if (bInstall) pm.SelectByInstallType(components, parts, COMPFLAG_TYPICAL);
    return;
  }
  g_ConfigParts.Assign(parts);
  if (bInstall) {
    g_ConfigParts.SetAll();
    pm.SelectByInstallType(g_ConfigCustom, g_ConfigParts, COMPFLAG_CUSTOM);
  } else {
    g_ConfigCustom.Assign(components);
  }
  pm.SelectByInstallType(g_ConfigTypical, g_ConfigParts, COMPFLAG_TYPICAL);
  pm.SelectByInstallType(g_ConfigMinimal, g_ConfigParts, COMPFLAG_MINIMAL);
  s_page.pKind = &kConfigurationPage;
  dlgRunPage(IDD_CONFIGURATION, ComponentPageProc, pnResult);
  const BitSet *pResult = &g_ConfigCustom;
  if (bInstall && s_nConfigType == TYPE_TYPICAL) pResult = &g_ConfigTypical;
  if (bInstall && s_nConfigType == TYPE_MINIMAL) pResult = &g_ConfigMinimal;
  components.Assign(*pResult);
  parts.Assign(g_ConfigParts);
}

void dlgChangeComponents(int *pnResult, BitSet &components, BitSet &parts) {
  if (g_Setup.m_nUiMode != UI_WIZARD) return;
  g_ChangeParts.Assign(parts);
  g_ChangeInstalled.Assign(components);
  g_ChangeSelected.Assign(components);
  s_page.pKind = &kChangePage;
  dlgRunPage(IDD_CONFIGURATION, ComponentPageProc, pnResult);
  components.Assign(s_nChangeType == TYPE_CUSTOM ? g_ChangeSelected : g_ChangeInstalled);
  parts.Assign(g_ChangeParts);
}
