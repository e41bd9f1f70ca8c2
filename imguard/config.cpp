// The bindings of a client process: the scanner, the resource library, the configuration.
#include "config.h"
#include "log.h"
#include "shared.h"

#include <string.h>

namespace {

HMODULE g_hScanner = nullptr;
HMODULE g_hResource = nullptr;
EkdmCheckFileDlgProc g_pfnCheckFileDlg = nullptr;
FARPROC g_pfnCheckFile = nullptr;  // must exist, never called
KvResGetHProviderProc g_pfnGetHProvider = nullptr;
HANDLE g_hConfigMapping = nullptr;
const ProviderConfig *g_pConfig = nullptr;
HANDLE g_hConfigMutex = nullptr;

// Loads a library of the product folder (the folder and the file name joined directly).
HMODULE LoadProductLibrary(const char *pszProductFolder, const char *pszFile) {
  char szPath[MAX_PATH];
  if (strlen(pszProductFolder) + strlen(pszFile) >= sizeof szPath) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  wsprintfA(szPath, "%s%s", pszProductFolder, pszFile);
  return LoadLibraryA(szPath);
}

DWORD BindScanner(const char *pszProductFolder) {
  g_hScanner = LoadProductLibrary(pszProductFolder, "Ekdm4h.dll");
  if (!g_hScanner) {
    DWORD dwError = GetLastError();
    WriteLogErrorLine("CreateConfigStructure: LoadLibrary Ekdm4.dll failed: ", dwError);
    return dwError;
  }
  g_pfnCheckFileDlg = LibraryFunction<EkdmCheckFileDlgProc>(g_hScanner, "EkdmCheckFileDlg");
  g_pfnCheckFile = GetProcAddress(g_hScanner, "EkdmCheckFile");
  if (!g_pfnCheckFileDlg || !g_pfnCheckFile) {
    DWORD dwError = GetLastError();
    g_pfnCheckFileDlg = nullptr;
    g_pfnCheckFile = nullptr;
    WriteLogErrorLine("CreateConfigStructure: GetProcAddress for EkdmCheckFile failed: ", dwError);
    return dwError;
  }
  return ERROR_SUCCESS;
}

// The resource library of the kind; without it the mechanisms run but scan nothing.
void BindResources(int nKind, const char *pszProductFolder) {
  bool bMessengers = nKind == 1;
  g_hResource = LoadProductLibrary(pszProductFolder, bMessengers ? "HqResMes.dll" : "HqResP2P.dll");
  if (!g_hResource) {
    WriteLogErrorLine(bMessengers ? "CreateConfigStructure: LoadLibrary for MES failed: "
                                  : "CreateConfigStructure: LoadLibrary for P2P failed: ",
                      GetLastError());
    return;
  }
  g_pfnGetHProvider = LibraryFunction<KvResGetHProviderProc>(g_hResource, "KvResGetHProvider");
  if (!g_pfnGetHProvider)
    WriteLogErrorLine(bMessengers ? "CreateConfigStructure: GetProcAddress for Mes failed: "
                                  : "CreateConfigStructure: GetProcAddress for P2P failed: ",
                      GetLastError());
}

DWORD OpenConfiguration() {
  char szName[MAX_PATH];
  ObjectName("qtx.mesxp2p.conf_data", szName);
  g_hConfigMapping = OpenFileMappingA(FILE_MAP_READ, FALSE, szName);
  if (!g_hConfigMapping) {
    DWORD dwError = GetLastError();
    WriteLogErrorLine("CreateConfigStructure: OpenFileMapping failed: ", dwError);
    return dwError;
  }
  g_pConfig = static_cast<const ProviderConfig *>(MapViewOfFile(g_hConfigMapping, FILE_MAP_READ, 0, 0, 0));
  if (!g_pConfig) {
    DWORD dwError = GetLastError();
    WriteLogErrorLine("CreateConfigStructure: MapViewOfFile failed: ", dwError);
    CloseHandle(g_hConfigMapping);
    g_hConfigMapping = nullptr;
    return dwError;
  }
  return ERROR_SUCCESS;
}

DWORD OpenConfigMutex() {
  char szName[MAX_PATH];
  ObjectName("qtx.mesxp2p.sync_mutex", szName);
  g_hConfigMutex = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, szName);
  if (g_hConfigMutex) return ERROR_SUCCESS;
  DWORD dwError = GetLastError();
  WriteLogErrorLine("CreateConfigStructure: OpenMutex failed: ", dwError);
  return dwError;
}

}  // namespace

DWORD CreateConfigStructure(int nKind, const char *pszProductFolder) {
  // The product folder is made current while the libraries load, so that the scanner's own
  // libraries are found.
  char szCurrent[MAX_PATH] = "";
  DWORD nCurrent = GetCurrentDirectoryA(sizeof szCurrent, szCurrent);
  SetCurrentDirectoryA(pszProductFolder);
  DWORD dwError = BindScanner(pszProductFolder);
  if (dwError == ERROR_SUCCESS) BindResources(nKind, pszProductFolder);
  if (nCurrent > 0 && nCurrent < sizeof szCurrent) SetCurrentDirectoryA(szCurrent);
  if (dwError != ERROR_SUCCESS) return dwError;

  DWORD dwResult = OpenConfiguration();
  if (DWORD dwMutex = OpenConfigMutex()) dwResult = dwMutex;
  return dwResult;
}

DWORD ReleaseConfigStructure() {
  if (g_hScanner) FreeLibrary(g_hScanner);
  if (g_hResource) FreeLibrary(g_hResource);
  g_hScanner = g_hResource = nullptr;
  g_pfnCheckFileDlg = nullptr;
  g_pfnCheckFile = nullptr;
  g_pfnGetHProvider = nullptr;
  if (g_pConfig) UnmapViewOfFile(g_pConfig);
  if (g_hConfigMapping) CloseHandle(g_hConfigMapping);
  if (g_hConfigMutex) CloseHandle(g_hConfigMutex);
  g_pConfig = nullptr;
  g_hConfigMapping = g_hConfigMutex = nullptr;
  return ERROR_SUCCESS;
}

DWORD LockConfig() {
  if (!g_hConfigMutex) return ERROR_INVALID_HANDLE;
  DWORD dw = WaitForSingleObject(g_hConfigMutex, INFINITE);
  return dw == WAIT_OBJECT_0 || dw == WAIT_ABANDONED ? DWORD(ERROR_SUCCESS) : GetLastError();
}

DWORD UnlockConfig() {
  if (!g_hConfigMutex) return ERROR_INVALID_HANDLE;
  return ReleaseMutex(g_hConfigMutex) ? DWORD(ERROR_SUCCESS) : GetLastError();
}

const ProviderConfig *Config() { return g_pConfig; }

void TalkIniPath(char *pszOut, size_t cchOut) {
  pszOut[0] = 0;
  if (g_pConfig && memchr(g_pConfig->szTalkIni, 0, sizeof g_pConfig->szTalkIni))
    lstrcpynA(pszOut, g_pConfig->szTalkIni, int(cchOut));
}

bool ScannerBound(EkdmCheckFileDlgProc *ppfnCheck, KvResGetHProviderProc *ppfnProvider) {
  *ppfnCheck = g_pfnCheckFileDlg;
  *ppfnProvider = g_pfnGetHProvider;
  return g_pfnCheckFileDlg && g_pfnGetHProvider;
}
