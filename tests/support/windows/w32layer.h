// The Windows build's view of the layer's interface for tests (compat/win32/include/w32layer.h):
// the same declarations, defined over the Windows the tests run on by machine.cpp beside this.
#ifndef TESTS_SUPPORT_WINDOWS_W32LAYER_H
#define TESTS_SUPPORT_WINDOWS_W32LAYER_H

#include <windows.h>

#define W32API_FN extern "C"
#include "../../../compat/win32/include/w32layer.h"

#endif
