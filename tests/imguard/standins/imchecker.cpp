// A stand-in of the product's checker program: it journals the command line it was started
// with.
#include <windows.h>

#include "standin.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  standin::Journal("checker " + standin::ProgramName() + " " + GetCommandLineA());
  return 0;
}
