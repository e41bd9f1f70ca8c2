// A library of no interest of its own: installed as "KAZAALITE.KPP", its presence in a process
// makes that process Kazaa Lite.
#include <windows.h>

extern "C" __attribute__((visibility("default"))) BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
