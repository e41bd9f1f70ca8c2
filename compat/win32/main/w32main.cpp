// The entry of a program of the system: what the Windows C runtime does before and after WinMain.
//
// WinMain gets the command line after the program's name (quoted up to the next quote, else up
// to the first blank), without the blanks after it, byte for byte; the program ends with
// ExitProcess of WinMain's result, after the C runtime's exit work (static destructors).  The
// process is a program of the machine: no path it names is the host's.
#include <windows.h>
#include <w32layer.h>

namespace {

LPSTR SkipProgramName(LPSTR psz) {
  auto *p = reinterpret_cast<unsigned char *>(psz);
  if (*p == '"') {
    while (*++p && *p != '"') {
      if (IsDBCSLeadByte(*p) && p[1]) ++p;
    }
    if (*p == '"') ++p;
  } else {
    while (*p > ' ') ++p;
  }
  while (*p && *p <= ' ') ++p;
  return reinterpret_cast<LPSTR>(p);
}

}  // namespace

int main(int, char **) {
  W32BeginProgram();
  STARTUPINFOA si;
  GetStartupInfoA(&si);
  int nShow = (si.dwFlags & STARTF_USESHOWWINDOW) ? si.wShowWindow : SW_SHOWDEFAULT;
  int nResult = WinMain(GetModuleHandleA(nullptr), nullptr, SkipProgramName(GetCommandLineA()), nShow);
  ExitProcess(UINT(nResult));
}
