// The folder browser's dialog for the window functions: its handle answers the messages the
// browser's callback sends (BFFM_SETSELECTIONA, BFFM_ENABLEOK, BFFM_SETSTATUSTEXTA) and takes a
// new caption.
#ifndef W32_SRC_BROWSE_H
#define W32_SRC_BROWSE_H

#include <windows.h>

namespace w32 {

// False when the window is no folder browser.
bool BrowseDialogMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT *pResult);
bool BrowseDialogSetText(HWND hwnd, LPCSTR pszText);

}  // namespace w32

#endif
