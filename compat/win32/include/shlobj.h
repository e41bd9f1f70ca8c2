/* The shell: links, item identifier lists, the folder browser and the shell's allocator. */
#ifndef _SHLOBJ_H_
#define _SHLOBJ_H_

#include <windows.h>
#include <ole2.h>
#include "shlguid.h"
#include "shobjidl.h"

/* The folder browser. */
typedef int(CALLBACK *BFFCALLBACK)(HWND hwnd, UINT uMsg, LPARAM lParam, LPARAM lpData);

typedef struct _browseinfoA {
  HWND hwndOwner;
  PCIDLIST_ABSOLUTE pidlRoot;  /* NULL: the desktop */
  LPSTR pszDisplayName;        /* MAX_PATH bytes: the display name of the chosen item */
  LPCSTR lpszTitle;            /* the text above the tree */
  UINT ulFlags;
  BFFCALLBACK lpfn;
  LPARAM lParam;
  int iImage;
} BROWSEINFOA, *PBROWSEINFOA, *LPBROWSEINFOA;
typedef BROWSEINFOA BROWSEINFO;
typedef LPBROWSEINFOA LPBROWSEINFO;

#define BIF_RETURNONLYFSDIRS 0x0001
#define BIF_DONTGOBELOWDOMAIN 0x0002
#define BIF_STATUSTEXT 0x0004
#define BIF_RETURNFSANCESTORS 0x0008
#define BIF_EDITBOX 0x0010
#define BIF_VALIDATE 0x0020
#define BIF_NEWDIALOGSTYLE 0x0040
#define BIF_BROWSEFORCOMPUTER 0x1000
#define BIF_BROWSEFORPRINTER 0x2000
#define BIF_BROWSEINCLUDEFILES 0x4000

/* Messages to the callback, and messages the callback sends to the dialog (WM_USER + n). */
#define BFFM_INITIALIZED 1
#define BFFM_SELCHANGED 2
#define BFFM_VALIDATEFAILEDA 3
#define BFFM_SETSTATUSTEXTA (0x0400 + 100)
#define BFFM_ENABLEOK (0x0400 + 101)
#define BFFM_SETSELECTIONA (0x0400 + 102)
#define BFFM_SETSELECTION BFFM_SETSELECTIONA
#define BFFM_SETSTATUSTEXT BFFM_SETSTATUSTEXTA

/* Shows the folder browser (answered by the UI script: see compat/win32/README.md); the chosen
   item as a list the shell allocated (free it with the shell's allocator), NULL on cancel. */
W32API_FN PIDLIST_ABSOLUTE WINAPI SHBrowseForFolderA(LPBROWSEINFOA lpbi);
#define SHBrowseForFolder SHBrowseForFolderA
/* The file-system path of an item list (MAX_PATH bytes); FALSE for an item that has none. */
W32API_FN BOOL WINAPI SHGetPathFromIDListA(PCIDLIST_ABSOLUTE pidl, LPSTR pszPath);
#define SHGetPathFromIDList SHGetPathFromIDListA
/* The shell's allocator (the task allocator). */
W32API_FN HRESULT WINAPI SHGetMalloc(LPMALLOC *ppMalloc);
W32API_FN void WINAPI ILFree(PIDLIST_ABSOLUTE pidl);

#endif
