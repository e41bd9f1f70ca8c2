// Dialog boxes for the layer's own code: what a dialog window keeps, the parsed template, and
// the dialog manager's helpers shared with the controls and the UI driver.
#ifndef W32_SRC_DIALOG_H
#define W32_SRC_DIALOG_H

#include "wndsys.h"

#include <string>
#include <vector>

namespace w32::ws {

// The dialog's own window data (DWLP_*) and the dialog manager's state.
struct DialogState {
  LONG_PTR lMsgResult = 0;
  DLGPROC proc = nullptr;
  LONG_PTR lUser = 0;
  HFONT hFont = nullptr;
  bool bOwnFont = false;
  int nBaseX = 8, nBaseY = 16;  // dialog base units of its font
  INT_PTR nResult = 0;
  bool bEnded = false;
  bool bModal = false;
  HWND hFocusSaved = nullptr;
  WORD wDefId = IDOK;
  bool bDefIdSet = false;
  ~DialogState();
};

// A dialog template read from DLGTEMPLATE or DLGTEMPLATEEX form.
struct DialogItem {
  DWORD style = 0, exStyle = 0, helpId = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  std::string strClass;  // "Button" ... for the atoms
  WORD wClassAtom = 0;   // when the class is an atom
  std::u16string title;
  bool bTitleIsId = false;
  WORD wTitleId = 0;
  std::vector<BYTE> creationData;
};

struct DialogTemplate {
  bool bEx = false;
  DWORD style = 0, exStyle = 0, helpId = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::u16string menu;
  WORD wMenuId = 0;
  std::string strClass;
  std::u16string title;
  WORD wPointSize = 0;
  WORD wWeight = FW_NORMAL;
  BYTE bItalic = 0, bCharset = DEFAULT_CHARSET;
  std::u16string face;
  std::vector<DialogItem> items;
};

// Parses a template of at most cbMax bytes; false when it is damaged.
bool ParseTemplate(const void *pTemplate, DialogTemplate &out, size_t cbMax = size_t(1) << 20);

// The dialog a window belongs to: itself when it is a dialog, else its nearest parent dialog.
Window *OwningDialog(Window *w);
// Moves the focus to a control the way the dialog manager does (an edit control gets all its
// text selected).  Without the lock.
void DialogSetFocus(HWND hDlg, HWND hCtl);
// The dialog's default button id (DM_GETDEFID), 0 when none.
WORD DefaultId(HWND hDlg);
// Runs a modal loop until the dialog ends; returns its result.  Without the lock.
INT_PTR RunModalLoop(HWND hDlg);

}  // namespace w32::ws

#endif
