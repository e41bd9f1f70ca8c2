// The common controls' start: InitCommonControls and InitCommonControlsEx register the classes
// of the controls the layer has (tree view, progress bar).
#include "comctl.h"

#include "user32/wndsys.h"

#include <mutex>

namespace w32::cc {

void RegisterClasses() {
  static std::once_flag s_once;
  std::call_once(s_once, [] {
    ws::EnsureSystemClasses();
    ws::Guard g;
    ws::RegisterSystemClass(WC_TREEVIEWA, CS_DBLCLKS, TreeViewProc, 0, nullptr, nullptr);
    ws::RegisterSystemClass(PROGRESS_CLASSA, CS_HREDRAW | CS_VREDRAW, ProgressProc, 0, nullptr, nullptr);
  });
}

}  // namespace w32::cc

W32API_FN void WINAPI InitCommonControls(void) { w32::cc::RegisterClasses(); }

W32API_FN BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX *picce) {
  if (!picce || picce->dwSize != sizeof *picce) return FALSE;
  w32::cc::RegisterClasses();
  return TRUE;
}
