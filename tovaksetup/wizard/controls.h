// The wizard's own controls.  For now: the items of its icon lists.
#ifndef TOVAKSETUP_WIZARD_CONTROLS_H
#define TOVAKSETUP_WIZARD_CONTROLS_H

#include <windows.h>

#include <string>

// One entry of an icon list: the install types of the configuration page, the change page's
// item and the maintenance page's choices.
struct IconListItem {
  char szCaption[128] = "";
  std::string strDescription;
  LONG nSize = 0;                 // > 0 bytes; < 0 a string id with the top bit set; 0 nothing
  HANDLE hIcon = nullptr;         // HICON of 32 by 32, may be null
  WORD wOperation = 0;            // the InstOp that choosing the item selects
  WORD wInstallType = 0;          // install type index of the configuration page's items
};

#endif
