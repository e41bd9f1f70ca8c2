// The UI driver for the layer's own code: the turns of the windows that wait for a person
// (see driver.cpp and compat/win32/README.md, "The UI driver").
#ifndef W32_SRC_DRIVER_H
#define W32_SRC_DRIVER_H

#include <windows.h>
#include <w32ui.h>

#include <string>

namespace w32::driver {

// The calling thread's turn while its message loop has nothing to do; true when the driver
// acted.  Without the window system's lock.
bool Turn();
// A window the driver has seen ends (a modal dialog with its result): the transcript says so.
void WindowEnds(HWND hwnd, INT_PTR nResult);
// The window as the transcript shows it.
std::string Describe(HWND hwnd);
// Asks the test's handler (W32UiSetHandler); true when it acted.
bool CallHandler(const W32UiWindow *pInfo);
// Writes a window as it is shown to W32_UI_PNG_DIR, when that is set; pszName names the file
// (else the template or the class does).
void WriteInitialPng(HWND hwnd, const char *pszName = nullptr);

}  // namespace w32::driver

#endif
