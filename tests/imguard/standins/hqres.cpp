// A stand-in of the product's resource libraries "HqResMes.dll" and "HqResP2P.dll"
// (STANDIN_NAME, STANDIN_HANDLE): the provider handle the scanner is called with.
#include <windows.h>

#include "standin.h"

#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

STANDIN_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD dwReason, LPVOID) {
  if (dwReason == DLL_PROCESS_ATTACH) standin::Journal("resource-load " + standin::ProgramName() + " " STANDIN_NAME);
  return TRUE;
}

STANDIN_EXPORT HANDLE WINAPI KvResGetHProvider(void) { return (HANDLE)(UINT_PTR)STANDIN_HANDLE; }
