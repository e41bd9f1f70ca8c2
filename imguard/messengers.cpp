// The messengers' own virus-checker options, and the user's values they had before.
#include "messengers.h"
#include "folders.h"

#include <string.h>

#include <string>
#include <vector>

namespace {

const char kYahooProfiles[] = "Software\\Yahoo\\Pager\\profiles";
const char kAimUsers[] = "Software\\America Online\\AOL Instant Messenger (TM)\\CurrentVersion\\Users";
const char kTrillianSection[] = "File Transfers";

// A registry value of HKEY_CURRENT_USER as it was before this process first wrote it.
struct SavedValue {
  std::string strKey;
  std::string strName;
  bool bExisted = false;
  DWORD dwType = 0;
  std::vector<BYTE> data;
};
// A line of an INI file as it was before.
struct SavedLine {
  std::string strFile;
  std::string strKey;
  bool bExisted = false;
  std::string strText;
};

// Written by the settings thread, given back on the detaching thread after it has ended.
std::vector<SavedValue> g_values;
std::vector<SavedLine> g_lines;

bool SameText(const std::string &a, const std::string &b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

void RememberValue(HKEY hKey, const std::string &strKey, const char *pszName) {
  for (const SavedValue &v : g_values)
    if (SameText(v.strKey, strKey) && SameText(v.strName, pszName)) return;
  SavedValue v;
  v.strKey = strKey;
  v.strName = pszName;
  DWORD cb = 0;
  if (RegQueryValueExA(hKey, pszName, nullptr, &v.dwType, nullptr, &cb) == ERROR_SUCCESS) {
    v.data.resize(cb);
    v.bExisted = RegQueryValueExA(hKey, pszName, nullptr, &v.dwType, v.data.data(), &cb) == ERROR_SUCCESS;
    v.data.resize(cb);
  }
  g_values.push_back(v);
}

bool SetValue(HKEY hKey, const std::string &strKey, const char *pszName, DWORD dwType, const void *pData, DWORD cb) {
  RememberValue(hKey, strKey, pszName);
  return RegSetValueExA(hKey, pszName, 0, dwType, static_cast<const BYTE *>(pData), cb) == ERROR_SUCCESS;
}

bool SetDword(HKEY hKey, const std::string &strKey, const char *pszName, DWORD dw) {
  return SetValue(hKey, strKey, pszName, REG_DWORD, &dw, sizeof dw);
}

bool SetText(HKEY hKey, const std::string &strKey, const char *pszName, const char *pszText) {
  return SetValue(hKey, strKey, pszName, REG_SZ, pszText, DWORD(strlen(pszText) + 1));
}

// Calls write for the key pszSub of every subkey of pszKey (HKEY_CURRENT_USER).  A subkey
// without it is passed over; a write that fails ends the walk.
template <class Write>
DWORD WalkSubkeys(const char *pszKey, const char *pszSub, Write write) {
  HKEY hKey;
  DWORD dwError = RegOpenKeyExA(HKEY_CURRENT_USER, pszKey, 0, KEY_ENUMERATE_SUB_KEYS, &hKey);
  if (dwError != ERROR_SUCCESS) return dwError;
  char szName[1024];
  for (DWORD i = 0;; ++i) {
    DWORD cch = sizeof szName;
    if (RegEnumKeyExA(hKey, i, szName, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    std::string strSub = std::string(szName) + "\\" + pszSub;
    HKEY hSub;
    if (RegOpenKeyExA(hKey, strSub.c_str(), 0, KEY_SET_VALUE | KEY_QUERY_VALUE, &hSub) != ERROR_SUCCESS) continue;
    bool bWritten = write(hSub, std::string(pszKey) + "\\" + strSub);
    RegCloseKey(hSub);
    if (!bWritten) break;
  }
  RegCloseKey(hKey);
  return ERROR_SUCCESS;
}

void RememberLine(const char *pszFile, const char *pszKey) {
  for (const SavedLine &l : g_lines)
    if (SameText(l.strFile, pszFile) && SameText(l.strKey, pszKey)) return;
  SavedLine l;
  l.strFile = pszFile;
  l.strKey = pszKey;
  char szText[1024];
  l.bExisted = ReadRawProfileValue(pszFile, kTrillianSection, pszKey, szText, sizeof szText);
  if (l.bExisted) l.strText = szText;
  g_lines.push_back(l);
}

}  // namespace

DWORD SetYahooVirusChecker(BOOL bOn, const char *pszCheckerPath) {
  return WalkSubkeys(kYahooProfiles, "FileTransfer", [&](HKEY hKey, const std::string &strKey) {
    return SetDword(hKey, strKey, "Check Virus", bOn ? 1 : 0) && SetText(hKey, strKey, "Virus Checker", pszCheckerPath);
  });
}

DWORD SetAIMVirusChecker(BOOL bNoCheck, BOOL bNoWarningDialog, const char *pszCheckerPath) {
  return WalkSubkeys(kAimUsers, "Xfer", [&](HKEY hKey, const std::string &strKey) {
    return SetDword(hKey, strKey, "NoVirusCheck", bNoCheck ? 1 : 0) &&
           SetDword(hKey, strKey, "NoVirusWarnDlg", bNoWarningDialog ? 1 : 0) &&
           SetText(hKey, strKey, "VirusCheckerPath", pszCheckerPath);
  });
}

DWORD SetTrillianVirusChecker(const char *pszAutoCheck, const char *pszProgram, const char *pszTalkIni) {
  size_t n = strlen(pszTalkIni);
  if (n < 11 || lstrcmpiA(pszTalkIni + n - 8, "talk.ini") != 0) return ERROR_INVALID_PARAMETER;
  RememberLine(pszTalkIni, "Virus: Program");
  RememberLine(pszTalkIni, "Virus: Auto check");
  WritePrivateProfileStringA(kTrillianSection, "Virus: Program", pszProgram, pszTalkIni);
  WritePrivateProfileStringA(kTrillianSection, "Virus: Auto check", pszAutoCheck, pszTalkIni);
  return ERROR_SUCCESS;
}

void RestoreVirusCheckers() {
  for (const SavedValue &v : g_values) {
    HKEY hKey;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, v.strKey.c_str(), 0, KEY_SET_VALUE, &hKey) != ERROR_SUCCESS) continue;
    if (v.bExisted)
      RegSetValueExA(hKey, v.strName.c_str(), 0, v.dwType, v.data.data(), DWORD(v.data.size()));
    else
      RegDeleteValueA(hKey, v.strName.c_str());
    RegCloseKey(hKey);
  }
  for (const SavedLine &l : g_lines)
    WritePrivateProfileStringA(kTrillianSection, l.strKey.c_str(), l.bExisted ? l.strText.c_str() : nullptr,
                               l.strFile.c_str());
  g_values.clear();
  g_lines.clear();
}
