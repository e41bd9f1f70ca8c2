#include "shlutil.h"

#include <objbase.h>

#include <string>

#include "context.h"
#include "filutil.h"
#include "regutil.h"
#include "setuplog.h"

namespace {

typedef HRESULT(WINAPI *RegistrationFn)();

// Loads the library (its own folder searched first) and calls the entry point; a library that
// cannot be loaded or lacks it is passed over.
void CallRegistration(const char *pszLibrary, const char *pszEntry, const char *pszSuccess, const char *pszFailure) {
  CoInitialize(nullptr);
  HMODULE hLibrary = LoadLibraryExA(pszLibrary, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (hLibrary) {
    RegistrationFn pfn = (RegistrationFn)(void *)GetProcAddress(hLibrary, pszEntry);
    if (pfn) {
      HRESULT hr = pfn();
      g_SetupLog.Add(hr >= 0 ? LOG_DBG : LOG_MIN, LOGCAT_SYSTEM, hr >= 0 ? pszSuccess : pszFailure);
    }
    FreeLibrary(hLibrary);
  }
  CoUninitialize();
}

}  // namespace

DWORD comRegisterLibrary(const char *pszLibrary, bool bDefer, const char *pszValueName) {
  if (!bDefer) {
    CallRegistration(pszLibrary, "DllRegisterServer", "DllRegisterServer success", "Error calling DllRegisterServer");
    return 0;
  }
  if (regValueExists(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", pszValueName))
    return 0;
  std::string strHelper, strArgument = pszLibrary;
  g_Setup.ExpandPath(strHelper, "%ROPATH%", "qtxRegSvr.exe");
  if (strArgument.empty() || strArgument[0] != '"') strArgument = "\"" + strArgument + "\"";
  regSetRunValue(HKEY_LOCAL_MACHINE, pszValueName, strHelper.c_str(), strArgument.c_str(), true, false);
  return 0;
}

DWORD comUnregisterLibrary(const char *pszLibrary) {
  CallRegistration(pszLibrary, "DllUnregisterServer", "DllUnregisterServer success", "Error calling DllUnregisterServer");
  return 0;
}

DWORD regSharedDllAddRef(const char *pszFile) {
  DWORD dwCount = 0;
  regGetDword(HKEY_LOCAL_MACHINE, REG_SHARED_DLLS_KEY, pszFile, &dwCount, false);
  return regSetDword(HKEY_LOCAL_MACHINE, REG_SHARED_DLLS_KEY, pszFile, dwCount + 1, true);
}

DWORD regSharedDllRelease(const char *pszFile) {
  DWORD dwCount = 0;
  if (regGetDword(HKEY_LOCAL_MACHINE, REG_SHARED_DLLS_KEY, pszFile, &dwCount, false) != ERROR_SUCCESS || dwCount == 0)
    return 0;
  if (dwCount > 1) return regSetDword(HKEY_LOCAL_MACHINE, REG_SHARED_DLLS_KEY, pszFile, dwCount - 1, true);
  return regDeleteValue(HKEY_LOCAL_MACHINE, REG_SHARED_DLLS_KEY, pszFile) ? 0 : GetLastError();
}
