// A stand-in of the product's registration helper: registers (or with "/u" unregisters) the
// library its command line names through the library's own entry point, as Windows runs it from
// the run-once list at the next logon.  Exit code 0 on success; otherwise the Windows error of
// the load, 127 for a missing entry point, or the entry point's result.
//
//   tvregsvr [/u] "library path"
#include <windows.h>
#include <ole2.h>

#include <string.h>

#include "standin.h"

typedef HRESULT(WINAPI *SelfRegisterProc)(void);

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  std::vector<std::string> words = standin::SplitWords(GetCommandLineA());
  bool bUnregister = false;
  std::string strLibrary;
  for (size_t i = 1; i < words.size(); ++i) {
    if (_stricmp(words[i].c_str(), "/u") == 0) bUnregister = true;
    else strLibrary = words[i];
  }
  if (strLibrary.empty()) return ERROR_INVALID_PARAMETER;
  OleInitialize(nullptr);
  DWORD dwResult = 0;
  HMODULE hLibrary = LoadLibraryExA(strLibrary.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!hLibrary) {
    dwResult = GetLastError();
  } else {
    auto pfn = (SelfRegisterProc)GetProcAddress(hLibrary, bUnregister ? "DllUnregisterServer" : "DllRegisterServer");
    dwResult = pfn ? (DWORD)pfn() : (DWORD)ERROR_PROC_NOT_FOUND;
    FreeLibrary(hLibrary);
  }
  OleUninitialize();
  return (int)dwResult;
}
