#include "installrecords.h"

#include <windows.h>

#include "../foundation/context.h"
#include "../foundation/filutil.h"
#include "../foundation/regutil.h"
#include "../foundation/setuplog.h"
#include "../update/tables.h"

namespace {

// Values of the product's key.
const char kPreservedFilesValue[] = "PreservedFiles";
const char kAddedSystemFilesValue[] = "AddedSystemFiles";

std::vector<std::string> ReadList(const char *pszValue) {
  std::vector<std::string> items;
  HKEY hKey;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, g_Setup.m_strProductKey.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
    return items;
  DWORD cb = 0, dwType = 0;
  if (RegQueryValueExA(hKey, pszValue, nullptr, &dwType, nullptr, &cb) == ERROR_SUCCESS && dwType == REG_MULTI_SZ) {
    std::vector<char> vData(cb + 2, '\0');
    if (RegQueryValueExA(hKey, pszValue, nullptr, &dwType, (BYTE *)vData.data(), &cb) == ERROR_SUCCESS)
      for (const char *p = vData.data(); *p; p += lstrlenA(p) + 1) items.push_back(p);
  }
  RegCloseKey(hKey);
  return items;
}

// Adds items to a list (each once, in any case).
void AddToList(const char *pszValue, const std::vector<std::string> &items) {
  if (items.empty()) return;
  std::vector<std::string> list = ReadList(pszValue);
  for (const std::string &strItem : items) {
    bool bListed = false;
    for (const std::string &str : list) bListed = bListed || lstrcmpiA(str.c_str(), strItem.c_str()) == 0;
    if (!bListed) list.push_back(strItem);
  }
  std::string strData;
  for (const std::string &str : list) strData += str + '\0';
  strData += '\0';
  HKEY hKey;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, g_Setup.m_strProductKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &hKey,
                      nullptr) != ERROR_SUCCESS)
    return;
  RegSetValueExA(hKey, pszValue, 0, REG_MULTI_SZ, (const BYTE *)strData.data(), (DWORD)strData.size());
  RegCloseKey(hKey);
}

}  // namespace

std::vector<std::string> FilesBeforeFirstInstallation() {
  SGW32P &sg = g_Setup;
  std::vector<std::string> files;
  if (sg.m_nOperation == INST_OP_INSTALL && !regValueExists(HKEY_LOCAL_MACHINE, sg.m_strProductKey.c_str(), nullptr))
    filListFiles(sg.m_strProgramPath.c_str(), &files);
  return files;
}

void RecordPreservedFiles(const std::vector<std::string> &files) {
  AddToList(kPreservedFilesValue, files);
  if (!files.empty())
    g_SetupLog.Printf(LOG_VRB, LOGCAT_FILE, "Files of the destination kept at uninstallation: %d", (int)files.size());
}

std::vector<std::string> ReadPreservedFiles() { return ReadList(kPreservedFilesValue); }

std::vector<std::string> MissingSystemFiles() {
  std::vector<std::string> files;
  for (int i = 0; i < PROGRAM_FILE_COUNT; ++i) {
    if (lstrcmpiA(ProgramFileTable[i].m_pszFolder, "%SYS%\\") != 0) continue;
    std::string strPath;
    g_Setup.ExpandPath(strPath, ProgramFileTable[i].m_pszFolder, ProgramFileTable[i].m_pszName);
    if (!filExists(strPath.c_str())) files.push_back(strPath);
  }
  return files;
}

void RecordAddedSystemFiles(const std::vector<std::string> &missingBefore) {
  std::vector<std::string> added;
  for (const std::string &str : missingBefore)
    if (filExists(str.c_str())) added.push_back(str);
  AddToList(kAddedSystemFilesValue, added);
}

std::vector<std::string> ReadAddedSystemFiles() { return ReadList(kAddedSystemFilesValue); }

void RemoveAddedSystemFiles(const std::vector<std::string> &files) {
  for (const std::string &str : files) filDeleteShared(str.c_str(), true, true, false);
}
