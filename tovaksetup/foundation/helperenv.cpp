#include "helperenv.h"

#include <stdio.h>

#include <vector>

namespace {

const HelperEnv *g_pEnv = nullptr;

// Longest log line the helpers write (as the setup log cuts its lines).
const int kMaxLine = 32767;

}  // namespace

void SetHelperEnv(const HelperEnv *pEnv) { g_pEnv = pEnv; }

const HelperEnv *GetHelperEnv() { return g_pEnv; }

void HelperLog(int nLevel, int nCategory, const char *pszText) {
  if (g_pEnv && g_pEnv->pfnLog) g_pEnv->pfnLog(g_pEnv->pContext, nLevel, nCategory, pszText ? pszText : "");
}

void HelperLogF(int nLevel, int nCategory, const char *pszFormat, ...) {
  if (!g_pEnv || !g_pEnv->pfnLog) return;
  va_list args;
  va_start(args, pszFormat);
  va_list copy;
  va_copy(copy, args);
  int n = _vscprintf(pszFormat, copy);
  va_end(copy);
  if (n < 0) n = 0;
  if (n > kMaxLine) n = kMaxLine;
  std::vector<char> vText((size_t)n + 1, '\0');
  _vsnprintf(vText.data(), (size_t)n, pszFormat, args);
  va_end(args);
  HelperLog(nLevel, nCategory, vText.data());
}

bool DefaultCheckOs(DWORD dwMask) {
  OSVERSIONINFOA os;
  os.dwOSVersionInfoSize = sizeof(os);
  if (!GetVersionExA(&os)) return false;
  DWORD dwBits = os.dwPlatformId == VER_PLATFORM_WIN32_NT ? HELPER_OS_WINNT
                 : os.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? HELPER_OS_WIN9X
                                                                 : 0;
  return (dwBits & dwMask) != 0;
}

bool HelperCheckOs(DWORD dwMask) {
  if (g_pEnv && g_pEnv->pfnCheckOs) return g_pEnv->pfnCheckOs(g_pEnv->pContext, dwMask);
  return DefaultCheckOs(dwMask);
}

int HelperFolderAccess(const char *pszFolder) {
  if (g_pEnv && g_pEnv->pfnFolderAccess) return g_pEnv->pfnFolderAccess(g_pEnv->pContext, pszFolder);
  return FOLDER_ACCESS_INHERIT;
}

DWORD HelperRenameOnReboot(const char *pszSource, const char *pszTarget, bool bRestartAllowed, bool bAlwaysAtRestart,
                           bool bClearAttributes) {
  if (g_pEnv && g_pEnv->pfnRenameOnReboot)
    return g_pEnv->pfnRenameOnReboot(g_pEnv->pContext, pszSource, pszTarget, bRestartAllowed, bAlwaysAtRestart,
                                     bClearAttributes);
  // Without the program's restart operations only an immediate deletion can be done.
  if (pszTarget || bAlwaysAtRestart) return ERROR_NOT_SUPPORTED;
  if (bClearAttributes) SetFileAttributesA(pszSource, FILE_ATTRIBUTE_NORMAL);
  return DeleteFileA(pszSource) ? ERROR_SUCCESS : GetLastError();
}

namespace {

// Is the folder the zone or below it (without regard to case)?
bool IsWithin(const std::string &strFolder, const std::string &strZone) {
  std::string strBase = strZone;
  while (!strBase.empty() && strBase.back() == '\\') strBase.pop_back();
  if (strBase.empty() || strFolder.size() < strBase.size()) return false;
  if (CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, strFolder.c_str(), (int)strBase.size(), strBase.c_str(),
                     (int)strBase.size()) != CSTR_EQUAL)
    return false;
  return strFolder.size() == strBase.size() || strFolder[strBase.size()] == '\\';
}

bool IsSame(const std::string &strFolder, const std::string &strOther) {
  return IsWithin(strFolder, strOther) && IsWithin(strOther, strFolder);
}

}  // namespace

int ZoneFolderAccess(const char *pszFolder, const FolderZones &zones) {
  std::string strFolder = pszFolder ? pszFolder : "";
  while (!strFolder.empty() && strFolder.back() == '\\') strFolder.pop_back();
  for (const std::string &strNamed : zones.named)
    if (IsSame(strFolder, strNamed)) return FOLDER_ACCESS_INHERIT;
  // Only the run itself writes its run folder: what it downloads there is checked and then
  // moved into the program's folders, so no other user may change it in between.
  if (IsWithin(strFolder, zones.strRun)) return FOLDER_ACCESS_INHERIT;
  if (IsWithin(strFolder, zones.strAdmin)) return FOLDER_ACCESS_PRIVATE;
  if (IsWithin(strFolder, zones.strData) || IsWithin(strFolder, zones.strSetup)) return FOLDER_ACCESS_SHARED;
  return FOLDER_ACCESS_INHERIT;
}

bool HelperIsPendingOnReboot(const char *pszPath) {
  if (g_pEnv && g_pEnv->pfnIsPendingOnReboot) return g_pEnv->pfnIsPendingOnReboot(g_pEnv->pContext, pszPath);
  return false;
}
