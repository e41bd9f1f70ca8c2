// The download-folder readers.
#include "folders.h"
#include "filelist.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

char g_szDcppInstall[MAX_PATH] = "";

void Empty(char *pszBuffer, DWORD *pcbSize) {
  if (*pcbSize > 0) pszBuffer[0] = 0;
}

// A registry value as text into the caller's buffer (its type is not tested), always
// terminated; a value that leaves no room for a terminator is refused.
DWORD QueryText(HKEY hKey, const char *pszValue, char *pszBuffer, DWORD *pcbSize) {
  DWORD cbBuffer = *pcbSize;
  DWORD cb = cbBuffer > 0 ? cbBuffer - 1 : 0;
  DWORD dwError = RegQueryValueExA(hKey, pszValue, nullptr, nullptr, reinterpret_cast<BYTE *>(pszBuffer), &cb);
  if (dwError != ERROR_SUCCESS || cb >= cbBuffer) {
    Empty(pszBuffer, pcbSize);
    *pcbSize = 0;
    return dwError != ERROR_SUCCESS ? dwError : DWORD(ERROR_MORE_DATA);
  }
  pszBuffer[cb] = 0;
  *pcbSize = cb;
  return ERROR_SUCCESS;
}

// Opens a client's key for reading; when it does not open, the buffer is emptied.
DWORD OpenClientKey(HKEY hRoot, const char *pszKey, HKEY *phKey, char *pszBuffer, DWORD *pcbSize) {
  DWORD dwError = RegOpenKeyExA(hRoot, pszKey, 0, KEY_READ, phKey);
  if (dwError != ERROR_SUCCESS) {
    Empty(pszBuffer, pcbSize);
    *pcbSize = 0;
  }
  return dwError;
}

DWORD ReadRegistryText(HKEY hRoot, const char *pszKey, const char *pszValue, char *pszBuffer, DWORD *pcbSize) {
  if (!pszBuffer || !pcbSize) return ERROR_INVALID_PARAMETER;
  HKEY hKey;
  DWORD dwError = OpenClientKey(hRoot, pszKey, &hKey, pszBuffer, pcbSize);
  if (dwError != ERROR_SUCCESS) return dwError;
  dwError = QueryText(hKey, pszValue, pszBuffer, pcbSize);
  RegCloseKey(hKey);
  return dwError;
}

// MSN keeps the folder as UTF-16 text; it becomes ANSI text here.
DWORD ReadMsnFolder(const char *pszKey, char *pszBuffer, DWORD *pcbSize) {
  if (!pszBuffer || !pcbSize) return ERROR_INVALID_PARAMETER;
  HKEY hKey;
  DWORD dwError = RegOpenKeyExA(HKEY_CURRENT_USER, pszKey, 0, KEY_READ, &hKey);
  if (dwError != ERROR_SUCCESS) {
    Empty(pszBuffer, pcbSize);
    return dwError;
  }
  WCHAR wsz[MAX_PATH / 2 + 1];  // 260 bytes, and room for a terminator the value may lack
  memset(wsz, 0, sizeof wsz);
  DWORD cb = *pcbSize < MAX_PATH ? *pcbSize : MAX_PATH;
  dwError = RegQueryValueExA(hKey, "FtReceiveFolder", nullptr, nullptr, reinterpret_cast<BYTE *>(wsz), &cb);
  RegCloseKey(hKey);
  if (dwError != ERROR_SUCCESS) memset(wsz, 0, sizeof wsz);
  int n = *pcbSize > 0 ? WideCharToMultiByte(CP_ACP, 0, wsz, -1, pszBuffer, int(*pcbSize), nullptr, nullptr) : 0;
  if (n == 0) {
    Empty(pszBuffer, pcbSize);
    return dwError != ERROR_SUCCESS ? dwError : DWORD(ERROR_MORE_DATA);
  }
  *pcbSize = DWORD(n);
  return dwError;
}

// The five entities XML writes for its special characters, decoded in place.
void DecodeXmlEntities(std::string *pstr) {
  static const struct {
    const char *pszEntity;
    char c;
  } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string strOut;
  for (size_t i = 0; i < pstr->size();) {
    bool bDone = false;
    for (const auto &e : kEntities) {
      size_t n = strlen(e.pszEntity);
      if (pstr->compare(i, n, e.pszEntity) == 0) {
        strOut += e.c;
        i += n;
        bDone = true;
        break;
      }
    }
    if (!bDone) strOut += (*pstr)[i++];
  }
  pstr->swap(strOut);
}

// The folder in a line of DCPlusPlus.xml, or false when the line holds none.
bool DownloadDirectoryOfLine(const char *pszLine, std::string *pOut) {
  const char *pszStart = strstr(pszLine, "<DownloadDirectory");
  // The element carries an attribute: the character after its name is skipped.
  if (!pszStart || strlen(pszStart) <= 19) return false;
  const char *pszClose = strchr(pszStart + 19, '>');
  if (!pszClose) return false;
  const char *pszEnd = strstr(pszClose + 1, "</DownloadDirectory>");
  if (!pszEnd) return false;
  pOut->assign(pszClose + 1, size_t(pszEnd - pszClose - 1));
  DecodeXmlEntities(pOut);
  return true;
}

DWORD CopyFolder(const std::string &strFolder, char *pszBuffer, DWORD *pcbSize) {
  if (strFolder.size() + 1 > *pcbSize) {
    Empty(pszBuffer, pcbSize);
    *pcbSize = 0;
    return ERROR_MORE_DATA;
  }
  memcpy(pszBuffer, strFolder.c_str(), strFolder.size() + 1);
  *pcbSize = DWORD(strFolder.size() + 1);
  return ERROR_SUCCESS;
}

// "<folder>\<file>" of a client's install folder, or false when it does not fit.
bool FileInFolder(const char *pszFolder, const char *pszFile, char *pszOut, size_t cchOut) {
  if (strlen(pszFolder) + 1 >= cchOut) return false;
  lstrcpynA(pszOut, pszFolder, int(cchOut));
  if (!AddBackslash(pszOut, cchOut) || strlen(pszOut) + strlen(pszFile) >= cchOut) return false;
  lstrcatA(pszOut, pszFile);
  return true;
}

}  // namespace

DWORD FillMSN4DownloadDir(char *pszBuffer, DWORD *pcbSize) {
  return ReadMsnFolder("Software\\Microsoft\\MessengerService", pszBuffer, pcbSize);
}

DWORD FillMSN5DownloadDir(char *pszBuffer, DWORD *pcbSize) {
  return ReadMsnFolder("Software\\Microsoft\\MSNMessenger", pszBuffer, pcbSize);
}

DWORD FillKazaaDownloadDir(char *pszBuffer, DWORD *pcbSize) {
  return ReadRegistryText(HKEY_CURRENT_USER, "Software\\Kazaa\\LocalContent", "DownloadDir", pszBuffer, pcbSize);
}

DWORD FillDCDownloadDir(char *pszBuffer, DWORD *pcbSize) {
  return ReadRegistryText(HKEY_CURRENT_USER, "Software\\NeoModus\\Direct Connect\\Settings", "DownloadDir", pszBuffer,
                          pcbSize);
}

DWORD FillIMeshDownloadDir(char *pszBuffer, DWORD *pcbSize) {
  return ReadRegistryText(HKEY_CURRENT_USER, "SOFTWARE\\iMesh\\Client\\LocalContent", "DownloadDir", pszBuffer,
                          pcbSize);
}

DWORD FillDCPPInstallPath() {
  DWORD cb = sizeof g_szDcppInstall;
  return ReadRegistryText(HKEY_LOCAL_MACHINE, "Software\\DC++", "Install_Dir", g_szDcppInstall, &cb);
}

DWORD FillDCPPDownloadDir(char *pszBuffer, DWORD *pcbSize) {
  if (!pszBuffer || !pcbSize) return ERROR_INVALID_PARAMETER;
  Empty(pszBuffer, pcbSize);
  char szFile[MAX_PATH];
  if (!FileInFolder(g_szDcppInstall, "DCPlusPlus.xml", szFile, sizeof szFile)) return ERROR_FILE_NOT_FOUND;
  FILE *f = fopen(szFile, "r");
  if (!f) return ERROR_FILE_NOT_FOUND;
  char szLine[512];
  std::string strFolder;
  bool bFound = false;
  while (!bFound && fgets(szLine, sizeof szLine, f)) bFound = DownloadDirectoryOfLine(szLine, &strFolder);
  fclose(f);
  return bFound ? CopyFolder(strFolder, pszBuffer, pcbSize) : DWORD(ERROR_INVALID_DATA);
}

DWORD FillBearShareDownloadDir(char *pszBuffer, DWORD *pcbSize) {
  if (!pszBuffer || !pcbSize) return ERROR_INVALID_PARAMETER;
  HKEY hKey;
  DWORD dwError = OpenClientKey(HKEY_LOCAL_MACHINE, "Software\\BearShare", &hKey, pszBuffer, pcbSize);
  if (dwError != ERROR_SUCCESS) return dwError;
  char szInstall[MAX_PATH];
  DWORD cb = sizeof szInstall;
  QueryText(hKey, "InstallDir", szInstall, &cb);  // a failed read leaves an empty folder
  RegCloseKey(hKey);
  char szFile[MAX_PATH], szValue[MAX_PATH + 2];
  // BearShare writes the folder in double quotes; the raw line keeps them.
  bool bRead = FileInFolder(szInstall, "FreePeers.ini", szFile, sizeof szFile) &&
               ReadRawProfileValue(szFile, "Downloads", "szDownloadsDir", szValue, sizeof szValue);
  const char *pszOpen = bRead ? strchr(szValue, '"') : nullptr;
  const char *pszClose = pszOpen ? strchr(pszOpen + 1, '"') : nullptr;
  if (!pszClose) {
    Empty(pszBuffer, pcbSize);
    *pcbSize = 0;
    return ERROR_INVALID_DATA;
  }
  return CopyFolder(std::string(pszOpen + 1, size_t(pszClose - pszOpen - 1)), pszBuffer, pcbSize);
}

bool ReadRawProfileValue(const char *pszFile, const char *pszSection, const char *pszKey, char *pszOut,
                         size_t cchOut) {
  std::vector<char> section(32767);
  DWORD n = GetPrivateProfileSectionA(pszSection, section.data(), DWORD(section.size()), pszFile);
  for (const char *p = section.data(); p < section.data() + n && *p; p += strlen(p) + 1) {
    const char *pszEq = strchr(p, '=');
    if (!pszEq || lstrcmpiA(std::string(p, size_t(pszEq - p)).c_str(), pszKey) != 0) continue;
    if (strlen(pszEq + 1) >= cchOut) return false;
    lstrcpynA(pszOut, pszEq + 1, int(cchOut));
    return true;
  }
  return false;
}
