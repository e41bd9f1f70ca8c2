// The setup program's forms of the shell and COM helpers, which take their places from the
// setup context: the registration helper in the program folder and the product's own record
// of the shared files it counts.
#include "shlutil.h"

#include <string>

#include "context.h"
#include "textutil.h"

namespace {

// Below the product's key: the files whose shared count this installation holds.
std::string OwnedCountsKey() { return g_Setup.m_strProductKey + "\\SharedDLLs"; }

}  // namespace

DWORD comRegisterLibrary(const char *pszLibrary, bool bDefer, const char *pszValueName) {
  std::string strHelper;
  g_Setup.ExpandPath(strHelper, "%ROPATH%\\qtxRegSvr.exe");
  return comRegisterLibraryWith(pszLibrary, bDefer, pszValueName, strHelper.c_str());
}

DWORD regSharedDllAddRef(const char *pszFile) {
  return regSharedDllAddRefFor(pszFile, g_Setup.m_strProductKey.empty() ? nullptr : OwnedCountsKey().c_str());
}

DWORD regSharedDllRelease(const char *pszFile) {
  return regSharedDllReleaseFor(pszFile, g_Setup.m_strProductKey.empty() ? nullptr : OwnedCountsKey().c_str());
}
