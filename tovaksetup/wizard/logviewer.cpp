#include "logviewer.h"

#include <richedit.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "../foundation/context.h"
#include "../res/ids_core.h"
#include "../res/ids_maint.h"
#include "dialogs.h"
#include "pagestate.h"

namespace {

const char kDocumentStart[] =
    "{\\rtf1\\ansi{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset0 Courier New;}}"
    "{\\colortbl ;\\red0\\green0\\blue0;\\red0\\green0\\blue128;\\red0\\green128\\blue0;\\red128\\green0\\blue0;}"
    "\\viewkind4\\f0\\fs20";
// The colour of each level's text: black, navy, dark green, dark red.
const char *const kLevelColours[] = {"\\cf1", "\\cf2", "\\cf3", "\\cf4"};
const char *const kVerbosityNames[] = {"Minimal", "Normal", "Verbose", "Debug"};
const int kCategoryBoxes = 6;  // general to package; internet has no box and is always shown

// The open viewer's document and how far the control has read it.
struct Viewer {
  bool bOpen = false;
  std::string strDocument;
  size_t nStreamPos = 0;
};
Viewer s_viewer;

void AppendEscaped(std::string &strOut, const std::string &strText) {
  for (char c : strText) {
    if (c == '\\' || c == '{' || c == '}') strOut += '\\';
    strOut += c;
  }
}

DWORD CALLBACK StreamDocument(DWORD_PTR dwCookie, LPBYTE pbBuffer, LONG cb, LONG *pcb) {
  Viewer &v = *(Viewer *)dwCookie;
  size_t nLeft = v.strDocument.size() - v.nStreamPos;
  size_t nCopy = cb > 0 ? std::min(nLeft, (size_t)cb) : 0;
  memcpy(pbBuffer, v.strDocument.data() + v.nStreamPos, nCopy);
  v.nStreamPos += nCopy;
  *pcb = (LONG)nCopy;
  return 0;
}

// The document of the current filter, streamed into the control.
void Rebuild(HWND hDlg) {
  int nSel = (int)SendDlgItemMessageA(hDlg, IDC_LOG_LEVEL, CB_GETCURSEL, 0, 0);
  int nMaxLevel = (nSel >= LOG_MIN && nSel < LOG_DBG) ? nSel : LOG_DBG;
  for (int i = 0; i < kCategoryBoxes; ++i)
    g_LogViewCategories.SetBit(i, IsDlgButtonChecked(hDlg, IDC_LOG_GENERAL + i) == BST_CHECKED);
  s_viewer.strDocument = BuildLogDocument(g_SetupLog, nMaxLevel, g_LogViewCategories);
  s_viewer.nStreamPos = 0;
  HWND hText = GetDlgItem(hDlg, IDC_LOG_TEXT);
  if (!hText) return;
  // The control's default limit (64K characters) would cut a long log, and with it the newest
  // entries, which tell what went wrong.  The shown text is never longer than its document.
  SendMessageA(hText, EM_EXLIMITTEXT, 0, (LPARAM)std::max<size_t>(s_viewer.strDocument.size(), 1));
  EDITSTREAM es = {(DWORD_PTR)&s_viewer, 0, StreamDocument};
  SendMessageA(hText, EM_STREAMIN, SF_RTF, (LPARAM)&es);
}

// Puts a copy of the bytes (and a terminating NUL) on the open clipboard in the format.
void PutOnClipboard(UINT uFormat, const char *pData, size_t cb) {
  HGLOBAL hMem = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, cb + 1);
  if (!hMem) return;
  char *p = (char *)GlobalLock(hMem);
  if (!p) {
    GlobalFree(hMem);
    return;
  }
  memcpy(p, pData, cb);
  p[cb] = '\0';
  GlobalUnlock(hMem);
  if (!SetClipboardData(uFormat, hMem)) GlobalFree(hMem);
}

void CopyToClipboard(HWND hDlg) {
  if (!OpenClipboard(hDlg)) return;
  EmptyClipboard();
  HWND hText = GetDlgItem(hDlg, IDC_LOG_TEXT);
  if (hText) {
    // The buffer holds every character the control reports and the terminator.
    LRESULT nLength = SendMessageA(hText, WM_GETTEXTLENGTH, 0, 0);
    std::string strText((size_t)nLength + 1, '\0');
    LRESULT nGot = SendMessageA(hText, WM_GETTEXT, (WPARAM)strText.size(), (LPARAM)&strText[0]);
    PutOnClipboard(CF_TEXT, strText.data(), (size_t)std::max<LRESULT>(nGot, 0));
  }
  PutOnClipboard(RegisterClipboardFormatA("Rich Text Format"), s_viewer.strDocument.data(),
                 s_viewer.strDocument.size());
  CloseClipboard();
}

void InitViewer(HWND hDlg) {
  for (const char *pszName : kVerbosityNames) SendDlgItemMessageA(hDlg, IDC_LOG_LEVEL, CB_ADDSTRING, 0, (LPARAM)pszName);
  SendDlgItemMessageA(hDlg, IDC_LOG_LEVEL, CB_SETCURSEL, LOG_DBG, 0);
  for (int i = 0; i < kCategoryBoxes; ++i) CheckDlgButton(hDlg, IDC_LOG_GENERAL + i, BST_CHECKED);
  SendDlgItemMessageA(hDlg, IDC_LOG_TEXT, EM_SETREADONLY, TRUE, 0);
  Rebuild(hDlg);
}

// The log keeps its top-left corner and takes the rest of the client area.
void FitLogToWindow(HWND hDlg, int cx, int cy) {
  HWND hText = GetDlgItem(hDlg, IDC_LOG_TEXT);
  if (!hText) return;
  RECT rc;
  GetWindowRect(hText, &rc);
  dlgScreenToClientRect(hDlg, &rc);
  MoveWindow(hText, rc.left, rc.top, cx, std::max(0, cy - (int)rc.top), TRUE);
}

INT_PTR CALLBACK LogViewerProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
  case WM_INITDIALOG:
    InitViewer(hDlg);
    break;
  case WM_SIZE:
    FitLogToWindow(hDlg, LOWORD(lParam), HIWORD(lParam));
    break;
  case WM_SHOWWINDOW:
    if (wParam) SendDlgItemMessageA(hDlg, IDC_LOG_TEXT, EM_SETSEL, 0, 0);
    break;
  case WM_COMMAND:
    switch (LOWORD(wParam)) {
    case IDC_LOG_LEVEL:
      if (HIWORD(wParam) == CBN_SELCHANGE) Rebuild(hDlg);
      break;
    case IDC_LOG_COPY:
      if (HIWORD(wParam) == BN_CLICKED) CopyToClipboard(hDlg);
      break;
    case IDCANCEL:
    case IDC_CLOSE_BUTTON:
      // The viewer only shows information: closing it, also with Escape, cancels nothing.
      if (HIWORD(wParam) == BN_CLICKED) EndDialog(hDlg, IDCANCEL);
      return TRUE;
    default:
      if (LOWORD(wParam) >= IDC_LOG_GENERAL && LOWORD(wParam) < IDC_LOG_GENERAL + kCategoryBoxes &&
          HIWORD(wParam) == BN_CLICKED)
        Rebuild(hDlg);
      break;
    }
    break;
  }
  return dlgBaseProc(hDlg, uMsg, wParam, lParam);
}

}  // namespace

std::string BuildLogDocument(const SetupLog &log, int nMaxLevel, const BitSet &categories) {
  std::string strDoc = kDocumentStart;
  LONG nLastTime = 0;
  bool bConverted = false;
  SYSTEMTIME st = {};
  char szPrefix[128];
  for (size_t i = 0; i < log.GetCount(); ++i) {
    const LogEntry &entry = log.GetEntry(i);
    if (entry.m_nLevel > nMaxLevel) continue;
    if (entry.m_nCategory < 0 || entry.m_nCategory >= categories.GetBitCount() ||
        categories.IsBitClear((int)entry.m_nCategory))
      continue;
    // Entries come in bursts of one second: convert each second once.
    if (!bConverted || entry.m_nTime != nLastTime) {
      UnixTimeToLocal(entry.m_nTime, &st);
      nLastTime = entry.m_nTime;
      bConverted = true;
    }
    _snprintf(szPrefix, sizeof(szPrefix) - 1, "\\cf1 %02d.%02d.%4d %02d:%02d:%02d %s: ", st.wDay, st.wMonth,
              st.wYear, st.wHour, st.wMinute, st.wSecond, GetLogCategoryName((int)entry.m_nCategory));
    szPrefix[sizeof(szPrefix) - 1] = '\0';
    strDoc += szPrefix;
    strDoc += "\\b";
    strDoc += kLevelColours[std::min<LONG>(std::max<LONG>(entry.m_nLevel, LOG_MIN), LOG_DBG)];
    strDoc += ' ';
    AppendEscaped(strDoc, entry.m_strText);
    strDoc += "\\b0\\par";
  }
  return strDoc;
}

int dlgSetupLog(HWND hOwner) {
  if (s_viewer.bOpen) return 0;
  s_viewer.bOpen = true;
  SGW32P &sg = g_Setup;
  g_LogViewCategories.SetAll();
  bool bConfirmQuit = sg.m_bConfirmQuit;
  sg.m_bConfirmQuit = false;
  dlgRun(IDD_SETUP_LOG, hOwner, LogViewerProc, 0);
  sg.m_bConfirmQuit = bConfirmQuit;
  std::string().swap(s_viewer.strDocument);
  s_viewer.nStreamPos = 0;
  s_viewer.bOpen = false;
  return 0;
}
