#include "dialogs.h"

#include <commctrl.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "../foundation/context.h"
#include "../foundation/textutil.h"

namespace {

const char kProductName[] = "tovak! Antivirus";
const UINT IDS_WINDOW_TITLE = 2150;  // "%s Setup"
const int kMaxStringBytes = 32768;

char s_szNextPageTitle[256];
HMODULE s_hRichEdit;

// A string of the UI language, or the empty text when there is none.
std::string LoadUiString(UINT nId) {
  std::vector<char> vText(kMaxStringBytes, '\0');
  g_Setup.GetString(nId, vText.data(), (int)vText.size(), 0);
  return vText.data();
}

// Line breaks and message variables of a text that a box shows.
std::string PrepareBoxText(const char *pszText) {
  std::string strText = pszText;
  ReplaceAll(strText, "\n", "\r\n");
  g_Setup.ExpandMessageVars(strText, strText.c_str());
  return strText;
}

}  // namespace

int dlgInit() {
  InitCommonControls();
  // The progress bar's window class is registered by the wizard's own controls.
  s_hRichEdit = LoadLibraryA("RICHED32.DLL");
  return 0;
}

int dlgDone() {
  if (s_hRichEdit) {
    FreeLibrary(s_hRichEdit);
    s_hRichEdit = nullptr;
  }
  return 0;
}

void dlgInitTitle() {
  std::string strFormat = LoadUiString(IDS_WINDOW_TITLE);
  char szTitle[200];
  int n = _snprintf(szTitle, sizeof(szTitle) - 1, strFormat.c_str(), kProductName);
  szTitle[(n < 0 || n >= (int)sizeof(szTitle)) ? sizeof(szTitle) - 1 : (size_t)n] = '\0';
  g_Setup.m_strWindowTitle = szTitle;
}

void dlgSetPageTitleId(UINT nId) { g_Setup.GetString(nId, s_szNextPageTitle, sizeof(s_szNextPageTitle), 0); }

void dlgSetPageTitle(const char *pszText) { CopyTextCut(s_szNextPageTitle, sizeof(s_szNextPageTitle), pszText); }

const char *dlgGetNextPageTitle() { return s_szNextPageTitle; }

bool dlgIsBoxShown(int nKind) {
  switch (nKind) {
  case MSGBOX_ALWAYS: return true;
  case MSGBOX_ERROR: return g_Setup.m_nUiMode != UI_VERYSILENT;
  default: return g_Setup.m_nUiMode == UI_WIZARD;
  }
}

int dlgMessageBox(const char *pszText, const char *pszCaption, UINT uStyle, int nKind, const char *pszDetails) {
  if (!dlgIsBoxShown(nKind)) return 0;
  std::string strText = PrepareBoxText(pszText);
  std::string strDetails = (pszDetails && *pszDetails) ? PrepareBoxText(pszDetails) : std::string();
  if ((uStyle & MB_ICONMASK) == MB_ICONHAND && !strDetails.empty()) {
    // The error page with its "View log" button belongs to the wizard's pages; until then an
    // error shows in the system's box, its details below the text.
    strText += "\r\n\r\n" + strDetails;
  }
  return MessageBoxA(nullptr, strText.c_str(), pszCaption, uStyle);
}

int dlgMessageBoxId(UINT nTextId, UINT nCaptionId, UINT uStyle, int nKind, UINT nDetailsId) {
  std::string strText = LoadUiString(nTextId);
  std::string strCaption = LoadUiString(nCaptionId);
  std::string strDetails = nDetailsId ? LoadUiString(nDetailsId) : std::string();
  return dlgMessageBox(strText.c_str(), strCaption.c_str(), uStyle, nKind, strDetails.c_str());
}
