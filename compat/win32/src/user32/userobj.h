// The window system's own objects beside the windows (icons, cursors, menus, image lists):
// their counts, for the drawing checks of tests (W32LiveUserObjects).
#ifndef W32_SRC_USEROBJ_H
#define W32_SRC_USEROBJ_H

#include <windows.h>

#include <cairo.h>

#include <functional>

namespace w32::ws {

// A free of a handle that was no live object (an icon destroyed twice ...).
void CountBadUserFree();
DWORD LiveIcons(bool bCursors);
DWORD LiveMenus();
// An icon's pixels at a size (a new ARGB32 surface for the caller), null for no icon.
cairo_surface_t *IconPixels(HICON hIcon, int cx, int cy);
// A new icon of the caller from pixels (ARGB32).
HICON IconFromPixels(cairo_surface_t *p);

}  // namespace w32::ws

namespace w32::cc {
DWORD LiveImageLists();
}

#endif
