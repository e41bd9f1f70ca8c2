// Window hooks for the layer's own code (see hook.cpp).
#ifndef W32_SRC_HOOK_H
#define W32_SRC_HOOK_H

#include <windows.h>

namespace w32::hook {

// Is any hook of a type installed for the calling thread (its own, the process's or the
// desktop's)?  Cheap enough to ask before every message.
bool Active(int idHook);
// Calls the hooks of a type for the calling thread, newest first, each passing on with
// CallNextHookEx; the first one's result.  Without the window system's lock.
LRESULT Run(int idHook, int nCode, WPARAM wParam, LPARAM lParam);

}  // namespace w32::hook

#endif
