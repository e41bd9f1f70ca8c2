#include "shlutil.h"

#include <objbase.h>
#include <shlobj.h>

#include <string>

#include "filutil.h"
#include "helperenv.h"
#include "regutil.h"
#include "setuplog.h"
#include "textutil.h"

namespace {

bool IsWindowsNT() { return HelperCheckOs(HELPER_OS_WINNT); }

DWORD GetShellFolder(char *pszFolder, bool bAllUsers, const char *pszCommonValue, const char *pszUserValue) {
  if (bAllUsers && IsWindowsNT())
    return regGetString(HKEY_LOCAL_MACHINE, REG_SHELL_FOLDERS_KEY, pszCommonValue, pszFolder, MAX_PATH, false);
  return regGetString(HKEY_CURRENT_USER, REG_SHELL_FOLDERS_KEY, pszUserValue, pszFolder, MAX_PATH, false);
}

// A shell folder that names a place: an empty value would make every path relative to whatever
// the current folder is, so it counts as missing.
DWORD KnownFolder(DWORD dwLookup, const char *pszFolder) {
  if (dwLookup != ERROR_SUCCESS) return dwLookup;
  return pszFolder[0] ? ERROR_SUCCESS : DWORD(ERROR_PATH_NOT_FOUND);
}

DWORD DesktopFolder(std::string *pOut, bool bAllUsers) {
  char sz[MAX_PATH] = "";
  DWORD dwError = KnownFolder(shlGetDesktopFolder(sz, bAllUsers), sz);
  *pOut = sz;
  return dwError;
}

// The folder of a group below the Programs or Start Menu folder; a group must have a name.
DWORD GroupFolder(std::string *pOut, const char *pszGroup, bool bAllUsers, bool bPrograms) {
  if (!pszGroup || !*pszGroup) return ERROR_INVALID_NAME;
  char sz[MAX_PATH] = "";
  DWORD dwError = KnownFolder(shlGetProgramsFolder(sz, bAllUsers, bPrograms), sz);
  *pOut = JoinPath(sz, pszGroup);
  return dwError;
}

// Makes and saves the link; returns the failing result.
HRESULT SaveLink(const std::string &strTarget, const char *pszArguments, const char *pszWorkingFolder,
                 const char *pszIconPath, const char *pszLinkFile) {
  HRESULT hrInit = CoInitialize(nullptr);
  IShellLinkA *pLink = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, (void **)&pLink);
  if (SUCCEEDED(hr)) hr = pLink->SetPath(strTarget.c_str());
  if (SUCCEEDED(hr)) hr = pLink->SetArguments(pszArguments ? pszArguments : "");
  if (SUCCEEDED(hr)) hr = pLink->SetWorkingDirectory(pszWorkingFolder ? pszWorkingFolder : "");
  if (SUCCEEDED(hr)) hr = pLink->SetIconLocation(pszIconPath ? pszIconPath : "", 0);
  IPersistFile *pFile = nullptr;
  if (SUCCEEDED(hr)) hr = pLink->QueryInterface(IID_IPersistFile, (void **)&pFile);
  if (SUCCEEDED(hr)) {
    WCHAR wszLink[MAX_PATH];
    if (!MultiByteToWideChar(CP_ACP, 0, pszLinkFile, -1, wszLink, MAX_PATH)) hr = HRESULT_FROM_WIN32(GetLastError());
    else hr = pFile->Save(wszLink, TRUE);
  }
  if (pFile) pFile->Release();
  if (pLink) pLink->Release();
  if (SUCCEEDED(hrInit)) CoUninitialize();
  return hr;
}

typedef HRESULT(WINAPI *SelfRegisterProc)(void);

// Loads the library (its own folder first for what it loads) and calls a self-registration
// entry point.  Returns why it did not happen, or the entry point's result.
DWORD CallSelfRegistration(const char *pszLibrary, const char *pszEntry, const char *pszSuccess,
                           const char *pszFailure) {
  HRESULT hrInit = OleInitialize(nullptr);
  DWORD dwResult;
  HMODULE hLibrary = LoadLibraryExA(pszLibrary, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!hLibrary) {
    dwResult = GetLastError();
  } else {
    SelfRegisterProc pfn = (SelfRegisterProc)GetProcAddress(hLibrary, pszEntry);
    if (!pfn) {
      dwResult = ERROR_PROC_NOT_FOUND;
    } else {
      HRESULT hr = pfn();
      HelperLog(SUCCEEDED(hr) ? LOG_DBG : LOG_MIN, LOGCAT_FILE, SUCCEEDED(hr) ? pszSuccess : pszFailure);
      dwResult = SUCCEEDED(hr) ? ERROR_SUCCESS : DWORD(hr);
    }
    FreeLibrary(hLibrary);
  }
  if (SUCCEEDED(hrInit)) OleUninitialize();
  return dwResult;
}

}  // namespace

DWORD shlGetDesktopFolder(char *pszFolder, bool bAllUsers) {
  return GetShellFolder(pszFolder, bAllUsers, "Common Desktop", "Desktop");
}

DWORD shlGetProgramsFolder(char *pszFolder, bool bAllUsers, bool bPrograms) {
  return bPrograms ? GetShellFolder(pszFolder, bAllUsers, "Common Programs", "Programs")
                   : GetShellFolder(pszFolder, bAllUsers, "Common Start Menu", "Start Menu");
}

DWORD shlCreateLink(const char *pszTargetFolder, const char *pszTargetFile, const char *pszArguments,
                    const char *pszWorkingFolder, const char *pszLinkFile, const char *pszIconPath) {
  std::string strLink = pszLinkFile ? pszLinkFile : "";
  size_t nSlash = strLink.find_last_of('\\');
  std::string strFolder = nSlash == std::string::npos ? std::string() : strLink.substr(0, nSlash);
  DWORD dwFolder = filCreatePath(strFolder.c_str(), nullptr);
  if (dwFolder != ERROR_SUCCESS && dwFolder != ERROR_ALREADY_EXISTS) return ERROR_PATH_NOT_FOUND;

  const char *pszFile = pszTargetFile ? pszTargetFile : "";
  HRESULT hr = SaveLink(JoinPath(pszTargetFolder ? pszTargetFolder : "", pszFile), pszArguments, pszWorkingFolder,
                        pszIconPath, strLink.c_str());
  if (SUCCEEDED(hr)) {
    HelperLogF(LOG_VRB, LOGCAT_FILE, "Shortcut for %s installed in %s", pszFile, strFolder.c_str());
    return dwFolder;
  }
  HelperLogF(LOG_MIN, LOGCAT_FILE, "Shortcut for %s NOT installed in %s, error code: 0x%08X", pszFile,
             strFolder.c_str(), (DWORD)hr);
  return (DWORD)hr;
}

DWORD shlCreateDesktopLink(const char *pszTargetFolder, const char *pszTargetFile, const char *pszArguments,
                           const char *pszWorkingFolder, const char *pszLinkName, const char *pszIconPath,
                           bool bAllUsers) {
  std::string strFolder;
  DWORD dwError = DesktopFolder(&strFolder, bAllUsers);
  if (dwError != ERROR_SUCCESS) return dwError;
  dwError = shlCreateLink(pszTargetFolder, pszTargetFile, pszArguments, pszWorkingFolder,
                          JoinPath(strFolder, pszLinkName).c_str(), pszIconPath);
  return dwError == ERROR_ALREADY_EXISTS ? DWORD(ERROR_SUCCESS) : dwError;
}

DWORD shlCreateProgramsLink(const char *pszGroup, const char *pszTargetFolder, const char *pszTargetFile,
                            const char *pszArguments, const char *pszWorkingFolder, const char *pszLinkName,
                            const char *pszIconPath, bool bAllUsers, bool bPrograms) {
  std::string strFolder;
  DWORD dwError = GroupFolder(&strFolder, pszGroup, bAllUsers, bPrograms);
  if (dwError != ERROR_SUCCESS) return dwError;
  dwError = shlCreateLink(pszTargetFolder, pszTargetFile, pszArguments, pszWorkingFolder,
                          JoinPath(strFolder, pszLinkName).c_str(), pszIconPath);
  return dwError == ERROR_ALREADY_EXISTS ? DWORD(ERROR_SUCCESS) : dwError;
}

bool shlDeleteDesktopLink(const char *pszLinkName, bool bAllUsers) {
  std::string strFolder;
  if (DesktopFolder(&strFolder, bAllUsers) != ERROR_SUCCESS || !pszLinkName || !*pszLinkName) return false;
  return DeleteFileA(JoinPath(strFolder, pszLinkName).c_str()) != FALSE;
}

bool shlDeleteProgramsLink(const char *pszGroup, const char *pszLinkName, bool bAllUsers, bool bPrograms) {
  std::string strFolder;
  if (GroupFolder(&strFolder, pszGroup, bAllUsers, bPrograms) != ERROR_SUCCESS || !pszLinkName || !*pszLinkName)
    return false;
  return DeleteFileA(JoinPath(strFolder, pszLinkName).c_str()) != FALSE;
}

DWORD shlDeleteProgramGroup(const char *pszGroup, bool bAllUsers, bool bPrograms) {
  std::string strFolder;
  DWORD dwError = GroupFolder(&strFolder, pszGroup, bAllUsers, bPrograms);
  if (dwError != ERROR_SUCCESS) return dwError;
  return filDeleteTree(strFolder.c_str(), "*.*", false, false);
}

DWORD shlWriteUrlFile(const char *pszFile, const char *pszBaseUrl, const char *pszUrl) {
  filDeleteShared(pszFile, true, false, false);
  WritePrivateProfileStringA("DEFAULT", "BASEURL", pszBaseUrl, pszFile);
  WritePrivateProfileStringA("InternetShortcut", "URL", pszUrl, pszFile);
  return 0;
}

DWORD comRegisterLibraryWith(const char *pszLibrary, bool bDefer, const char *pszValueName,
                             const char *pszHelperProgram) {
  if (!pszLibrary || !*pszLibrary) return ERROR_INVALID_PARAMETER;
  if (!bDefer)
    return CallSelfRegistration(pszLibrary, "DllRegisterServer", "DllRegisterServer success",
                                "Error calling DllRegisterServer");
  if (regValueExists(HKEY_LOCAL_MACHINE, REG_RUNONCE_KEY, pszValueName)) return 0;
  std::string strArgument = pszLibrary[0] == '"' ? std::string(pszLibrary) : "\"" + std::string(pszLibrary) + "\"";
  regSetRunValue(HKEY_LOCAL_MACHINE, pszValueName, pszHelperProgram, strArgument.c_str(), true, false);
  // The value is the whole of a deferred registration: without it nothing happens at the logon.
  return regValueExists(HKEY_LOCAL_MACHINE, REG_RUNONCE_KEY, pszValueName) ? DWORD(ERROR_SUCCESS)
                                                                          : DWORD(ERROR_CANTWRITE);
}

DWORD comUnregisterLibrary(const char *pszLibrary) {
  if (!pszLibrary || !*pszLibrary) return ERROR_INVALID_PARAMETER;
  return CallSelfRegistration(pszLibrary, "DllUnregisterServer", "DllUnregisterServer success",
                              "Error calling DllUnregisterServer");
}

DWORD regSharedDllAddRefFor(const char *pszFile, const char *pszOwnerKey) {
  DWORD dwMine = 0;
  if (pszOwnerKey && regGetDword(HKEY_LOCAL_MACHINE, pszOwnerKey, pszFile, &dwMine, false) == ERROR_SUCCESS && dwMine)
    return 0;  // this installation counts among the file's users already
  DWORD dwCount = 0;
  regGetDword(HKEY_LOCAL_MACHINE, REG_SHARED_DLLS_KEY, pszFile, &dwCount, false);
  DWORD dwError = regSetDword(HKEY_LOCAL_MACHINE, REG_SHARED_DLLS_KEY, pszFile, dwCount + 1, true);
  if (dwError == ERROR_SUCCESS && pszOwnerKey) regSetDword(HKEY_LOCAL_MACHINE, pszOwnerKey, pszFile, 1, false);
  return dwError;
}

DWORD regSharedDllReleaseFor(const char *pszFile, const char *pszOwnerKey) {
  if (pszOwnerKey) regDeleteValue(HKEY_LOCAL_MACHINE, pszOwnerKey, pszFile);
  DWORD dwCount = 0;
  if (regGetDword(HKEY_LOCAL_MACHINE, REG_SHARED_DLLS_KEY, pszFile, &dwCount, false) != ERROR_SUCCESS || dwCount == 0)
    return 0;
  if (dwCount > 1) return regSetDword(HKEY_LOCAL_MACHINE, REG_SHARED_DLLS_KEY, pszFile, dwCount - 1, true);
  return regDeleteValue(HKEY_LOCAL_MACHINE, REG_SHARED_DLLS_KEY, pszFile) ? DWORD(ERROR_SUCCESS)
                                                                        : DWORD(ERROR_CANTWRITE);
}
