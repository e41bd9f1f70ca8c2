// Counts of the window system's own objects, for tests.
#include "userobj.h"
#include "wndsys.h"

#include <w32ui.h>

#include <atomic>

namespace w32::ws {

namespace {
// Reports live object counts by kind and, through an atomic counter, the number of frees that hit
// no live object.
std::atomic<DWORD> g_nBadFrees{0};
}

void CountBadUserFree() { ++g_nBadFrees; }

}  // namespace w32::ws

using namespace w32;

W32API_FN DWORD W32LiveUserObjects(DWORD dwKind) {
  switch (dwKind) {
    case W32OBJ_ICON: return ws::LiveIcons(false);
    case W32OBJ_CURSOR: return ws::LiveIcons(true);
    case W32OBJ_MENU: return ws::LiveMenus();
    case W32OBJ_IMAGELIST: return cc::LiveImageLists();
    case W32OBJ_WINDOW: {
      // The window list is shared between threads, so it is counted under the lock.
      ws::Guard g;
      return DWORD(ws::AllWindows().size());
    }
    default: return 0;
  }
}

W32API_FN DWORD W32BadUserFrees(void) { return ws::g_nBadFrees; }
