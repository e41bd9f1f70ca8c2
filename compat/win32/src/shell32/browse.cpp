// The folder browser (SHBrowseForFolderA), headless: the UI script chooses (see the README's UI
// driver), the transcript records what was asked and chosen.
//
//   browse [match=TEXT] [proc=NAME] [select=PATH ...] ok|cancel|PATH
//
// Each "select=" is a selection the user makes in the tree, in order (the callback hears of
// each); "ok" confirms the selection then current, a PATH selects that folder and confirms it,
// "cancel" cancels.  "::mycomputer" selects "My Computer", which has no file-system path.  A
// confirmation while the OK button is disabled cancels (by=error in the transcript).  Without a
// line the dialog is confirmed with its preselection.
#include "browse.h"
#include "shell.h"

#include <objbase.h>
#include <shlobj.h>

#include "user32/uidriver.h"

#include <string.h>
#include <strings.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace w32 {

namespace {

struct BrowseDialog {
  std::string strCaption = "Browse for Folder";
  std::string strStatus;
  std::vector<BYTE> selection;  // the item list of the selection
  bool bOkEnabled = true;
  LPBROWSEINFOA pInfo = nullptr;
};

std::mutex &g_dialogsLock = *new std::mutex;
std::set<BrowseDialog *> &g_dialogs = *new std::set<BrowseDialog *>;

BrowseDialog *DialogOf(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_dialogsLock);
  auto it = g_dialogs.find((BrowseDialog *)hwnd);
  return it == g_dialogs.end() ? nullptr : *it;
}

std::string SelectionPath(const BrowseDialog &d) {
  std::string strPath;
  return PathOfIdList((PCIDLIST_ABSOLUTE)d.selection.data(), &strPath) ? strPath : std::string();
}

// A new selection, as the tree reports it to the callback.
void Select(BrowseDialog &d, const std::vector<BYTE> &list) {
  d.selection = list;
  if (!d.pInfo->lpfn && (d.pInfo->ulFlags & BIF_RETURNONLYFSDIRS)) d.bOkEnabled = !SelectionPath(d).empty();
  if (d.pInfo->lpfn)
    d.pInfo->lpfn((HWND)&d, BFFM_SELCHANGED, (LPARAM)d.selection.data(), d.pInfo->lParam);
}

std::vector<BYTE> ListOfScriptPath(const std::string &strPath) {
  if (strcasecmp(strPath.c_str(), "::mycomputer") == 0) return IdListOfMyComputer();
  std::string str = strPath;
  if (str.size() > 3 && str.back() == '\\') str.pop_back();
  return IdListOfPath(str);
}

std::string LastName(const std::string &strPath) {
  if (strPath.size() <= 3) return strPath;
  size_t n = strPath.find_last_of('\\');
  return n == std::string::npos ? strPath : strPath.substr(n + 1);
}

}  // namespace

bool BrowseDialogMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT *pResult) {
  BrowseDialog *d = DialogOf(hwnd);
  if (!d) return false;
  *pResult = 0;
  switch (uMsg) {
    case BFFM_SETSELECTIONA:
      if (wParam) Select(*d, ListOfScriptPath(lParam ? (const char *)lParam : ""));
      else if (lParam) {
        std::string strPath;
        if (PathOfIdList((PCIDLIST_ABSOLUTE)lParam, &strPath)) Select(*d, IdListOfPath(strPath));
      }
      break;
    case BFFM_ENABLEOK:
      d->bOkEnabled = lParam != 0;
      break;
    case BFFM_SETSTATUSTEXTA:
      d->strStatus = lParam ? (const char *)lParam : "";
      break;
    default:
      break;
  }
  return true;
}

bool BrowseDialogSetText(HWND hwnd, LPCSTR pszText) {
  BrowseDialog *d = DialogOf(hwnd);
  if (!d) return false;
  d->strCaption = pszText ? pszText : "";
  return true;
}

}  // namespace w32

using namespace w32;

W32API_FN PIDLIST_ABSOLUTE WINAPI SHBrowseForFolderA(LPBROWSEINFOA lpbi) {
  if (!lpbi) return nullptr;
  BrowseDialog d;
  d.pInfo = lpbi;
  d.selection = {0, 0};  // the desktop, the root of the tree
  {
    std::lock_guard<std::mutex> lock(g_dialogsLock);
    g_dialogs.insert(&d);
  }
  if (lpbi->lpfn) lpbi->lpfn((HWND)&d, BFFM_INITIALIZED, 0, lpbi->lParam);
  const std::string strStart = SelectionPath(d);
  const std::string strCaption = ui::FromAnsi(d.strCaption.c_str()), strPrompt = ui::FromAnsi(lpbi->lpszTitle);

  std::optional<ui::ScriptLine> line = ui::TakeScriptLine("browse", [&](const ui::ScriptLine &candidate) {
    return candidate.words.size() == 1 && ui::MatchesTexts(candidate, {&strCaption, &strPrompt});
  });
  bool bConfirm = true, bError = false;
  if (line) {
    for (const auto &option : line->options)
      if (option.first == "select") Select(d, ListOfScriptPath(option.second));
    const std::string &strAnswer = line->words[0];
    if (strcasecmp(strAnswer.c_str(), "cancel") == 0) bConfirm = false;
    else if (strcasecmp(strAnswer.c_str(), "ok") != 0) Select(d, ListOfScriptPath(strAnswer));
  }
  if (bConfirm && !d.bOkEnabled) {
    bConfirm = false;
    bError = true;
  }
  {
    std::lock_guard<std::mutex> lock(g_dialogsLock);
    g_dialogs.erase(&d);
  }
  std::string strChosen = SelectionPath(d);
  ui::WriteTranscript("browse", {{"caption", ui::FromAnsi(d.strCaption.c_str()), true},
                                 {"prompt", strPrompt, true},
                                 {"start", ui::FromAnsi(strStart.c_str()), true},
                                 {"selected", ui::FromAnsi(strChosen.c_str()), true},
                                 {"answer", bConfirm ? "ok" : "cancel"},
                                 {"by", bError ? std::string("error") : ui::AnswerSource(line)}});
  if (!bConfirm) return nullptr;
  if (lpbi->pszDisplayName) snprintf(lpbi->pszDisplayName, MAX_PATH, "%s", LastName(strChosen).c_str());
  return AllocateIdList(d.selection);
}
