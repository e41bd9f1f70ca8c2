// The common controls for the layer's own code: their window procedures and image lists.
#ifndef W32_SRC_COMCTL_H
#define W32_SRC_COMCTL_H

#include <commctrl.h>

namespace w32::cc {

LRESULT CALLBACK TreeViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ProgressProc(HWND, UINT, WPARAM, LPARAM);
// Registers the common controls' classes (InitCommonControls); harmless when they are.
void RegisterClasses();
// The size of an image list's images; false for no list.
bool ImageListSize(HIMAGELIST himl, int *pcx, int *pcy);
DWORD LiveImageLists();

}  // namespace w32::cc

#endif
