// The folder browser of the destination page.
#include "shlutil.h"

#include <shlobj.h>

#include <string.h>

#include <string>

#include "filutil.h"
#include "textutil.h"

namespace {

struct BrowseState {
  const char *pszCaption;
  std::string strStart;  // empty: no preselection
};

int CALLBACK BrowseCallback(HWND hwnd, UINT uMsg, LPARAM lParam, LPARAM lpData) {
  const BrowseState *pState = (const BrowseState *)lpData;
  if (uMsg == BFFM_INITIALIZED) {
    if (pState->pszCaption) SetWindowTextA(hwnd, pState->pszCaption);
    if (!pState->strStart.empty()) SendMessageA(hwnd, BFFM_SETSELECTIONA, TRUE, (LPARAM)pState->strStart.c_str());
  } else if (uMsg == BFFM_SELCHANGED) {
    // Only an item with a file-system path can be chosen.
    char szPath[MAX_PATH];
    BOOL bFileSystem = SHGetPathFromIDListA((LPCITEMIDLIST)lParam, szPath);
    SendMessageA(hwnd, BFFM_ENABLEOK, 0, bFileSystem);
  }
  return 0;
}

// A folder below its root without its final backslash; a root (or less) as the root with it.
std::string StartSelection(const char *pszStart) {
  if (!pszStart || !*pszStart) return std::string();
  char szRoot[MAX_PATH] = "";
  filGetRoot(pszStart, szRoot, sizeof(szRoot));
  std::string strStart = pszStart;
  if (strStart.size() <= strlen(szRoot)) return szRoot;
  while (strStart.size() > strlen(szRoot) && strStart.back() == '\\') strStart.pop_back();
  return strStart;
}

}  // namespace

bool shlBrowseFolder(HWND hOwner, const char *pszCaption, const char *pszPrompt, char *pszFolder,
                     const char *pszStartFolder) {
  BrowseState state = {pszCaption, StartSelection(pszStartFolder)};
  char szDisplayName[MAX_PATH] = "";
  BROWSEINFOA bi;
  memset(&bi, 0, sizeof(bi));
  bi.hwndOwner = hOwner;
  bi.pidlRoot = nullptr;  // the desktop
  bi.pszDisplayName = szDisplayName;
  bi.lpszTitle = pszPrompt;
  bi.ulFlags = BIF_RETURNONLYFSDIRS;
  bi.lpfn = BrowseCallback;
  bi.lParam = (LPARAM)&state;
  LPITEMIDLIST pidl = SHBrowseForFolderA(&bi);
  if (!pidl) return false;
  char szPath[MAX_PATH] = "";
  BOOL bPath = SHGetPathFromIDListA(pidl, szPath);
  IMalloc *pMalloc = nullptr;
  if (SUCCEEDED(SHGetMalloc(&pMalloc))) {
    pMalloc->Free(pidl);
    pMalloc->Release();
  }
  if (!bPath) return false;
  CopyTextCut(pszFolder, MAX_PATH, szPath);
  return true;
}
