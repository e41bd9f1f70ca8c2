// Menus for the layer's own code (see menu.cpp).
#ifndef W32_SRC_MENU_H
#define W32_SRC_MENU_H

#include <windows.h>

#include <string>
#include <vector>

namespace w32::ws {

bool MenuExists(HMENU h);
// The texts of a menu bar's items, for drawing it.
std::vector<std::u16string> MenuBarTexts(HMENU h);

}  // namespace w32::ws

#endif
