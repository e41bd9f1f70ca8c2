// The Exchange client extension and The Bat!'s checker and plugin.
//
// The Bat! keeps its anti-virus checkers in "avconfig.ini" [Checkers] and its plugins in
// "TBPlugin.INI" [Plugins], as "Count" and numbered entries ("Checker #1" ...).  A numbered
// entry is a line whose text between its first "#" and its first "=" is a number of at most
// three digits.  Lines are removed through the working copy "temp.ini", which then replaces the
// file in one step, and only within the section that is edited: the other sections belong to
// The Bat! and to other programs.
#include "mailplugins.h"

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "../foundation/context.h"
#include "../foundation/filutil.h"
#include "../foundation/helperenv.h"
#include "../foundation/regutil.h"
#include "../foundation/textutil.h"
#include "../foundation/shlutil.h"
#include "../foundation/svcutil.h"
#include "product.h"

namespace {

const char kExchangeKey[] = "SOFTWARE\\Microsoft\\Exchange\\Client\\Extensions";
const char kExchangeValue[] = "tovak! 4";
const char kPredecessorExchangeValue[] = "Tovak32";

const UINT IDS_MAIL_WIZARD_SHORTCUT = 22004;  // "Mail Protection Wizard.lnk"
const char kMailWizard[] = "wupPopWz.exe";
const char kMailRunValue[] = "wupMaiSv.exe";

const char kBatKey[] = "Software\\RIT\\The Bat!";
const char kBatFolderKey[] = "TheBatPath";  // setup.ini [Common]
const char kCheckerFile[] = "avconfig.ini";
const char kPluginFile[] = "TBPlugin.INI";
const char kWorkFile[] = "temp.ini";
const char kChecker[] = "KvBatEx.bav";
const char kPlugin[] = "KvBatPlg.tbp";
const int kNoCount = 1000;  // entries searched when a section has no "Count"
// batFindEntry's results besides 0.
const DWORD kEntryFound = 18;
const DWORD kEntryReadFailed = 1006;

std::string SetupIniPath() { return ExpandedPath("%SETUPPATH%", "setup.ini"); }

std::string WithBackslash(std::string str) {
  if (!str.empty() && *CharPrevA(str.c_str(), str.c_str() + str.size()) != '\\') str += '\\';
  return str;
}

std::string EntryKey(const char *pszFormat, int n) {
  char sz[64];
  wsprintfA(sz, pszFormat, n);
  return sz;
}

int ProfileInt(const std::string &strFile, const char *pszSection, const char *pszKey, int nDefault) {
  return (int)GetPrivateProfileIntA(pszSection, pszKey, nDefault, strFile.c_str());
}

void WriteCount(const std::string &strFile, const char *pszSection, int nCount) {
  char sz[16];
  wsprintfA(sz, "%d", nCount);
  WritePrivateProfileStringA(pszSection, "Count", sz, strFile.c_str());
}

// The number of a numbered entry's line, or 0 for any other line.
int EntryNumber(const char *pszLine) {
  const char *pHash = strchr(pszLine, '#'), *pEquals = strchr(pszLine, '=');
  if (!pHash || !pEquals || pHash > pEquals || pEquals - pHash - 1 > 3 || pEquals == pHash + 1) return 0;
  int n = 0;
  for (const char *p = pHash + 1; p < pEquals; ++p) {
    if (*p < '0' || *p > '9') return 0;
    n = n * 10 + (*p - '0');
  }
  return n;
}

// The lines of a text, each with its line end.
std::vector<std::string> SplitLines(const std::string &strText) {
  std::vector<std::string> lines;
  size_t nStart = 0;
  while (nStart < strText.size()) {
    size_t nEnd = strText.find('\n', nStart);
    nEnd = nEnd == std::string::npos ? strText.size() : nEnd + 1;
    lines.push_back(strText.substr(nStart, nEnd - nStart));
    nStart = nEnd;
  }
  return lines;
}

std::string Trimmed(const std::string &str) {
  size_t a = str.find_first_not_of(" \t\r\n"), b = str.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? std::string() : str.substr(a, b - a + 1);
}

// The section a line starts ("[name]"), or false for any other line.
bool SectionHeader(const std::string &strLine, std::string *pstrName) {
  std::string str = Trimmed(strLine);
  if (str.size() < 2 || str.front() != '[' || str.back() != ']') return false;
  *pstrName = Trimmed(str.substr(1, str.size() - 2));
  return true;
}

// Copies the file to "temp.ini" without the lines of the section that the test picks, then puts
// the copy in the file's place.  Returns 0 or 2 (a file that cannot be read or written), with
// the number of lines left out in *pnRemoved; nothing changes when no line was left out.
template <typename Fn>
DWORD RemoveSectionLines(const char *pszFolder, const char *pszFile, const char *pszSection, Fn isRemoved,
                         int *pnRemoved) {
  *pnRemoved = 0;
  std::string strFile = std::string(pszFolder) + pszFile, strWork = std::string(pszFolder) + kWorkFile;
  std::string strText;
  if (filReadWholeFile(strFile.c_str(), &strText) != ERROR_SUCCESS) return ERROR_FILE_NOT_FOUND;
  std::string strKept;
  bool bInSection = false;
  for (const std::string &strLine : SplitLines(strText)) {
    std::string strName;
    if (SectionHeader(strLine, &strName)) bInSection = lstrcmpiA(strName.c_str(), pszSection) == 0;
    else if (bInSection && isRemoved(strLine)) {
      ++*pnRemoved;
      continue;
    }
    strKept += strLine;
  }
  if (*pnRemoved == 0) return 0;
  HANDLE h = CreateFileA(strWork.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return ERROR_FILE_NOT_FOUND;
  DWORD dwWritten = 0;
  bool bWritten = WriteFile(h, strKept.data(), (DWORD)strKept.size(), &dwWritten, nullptr) &&
                  dwWritten == strKept.size();
  CloseHandle(h);
  // The copy takes the file's place in one step: the file is never missing, whatever fails.
  if (!bWritten || !MoveFileExA(strWork.c_str(), strFile.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileA(strWork.c_str());
    *pnRemoved = 0;
    return ERROR_FILE_NOT_FOUND;
  }
  return 0;
}

// The next free number of a section: above its "Count" and above every numbered entry it holds
// (a list without "Count" may still hold entries of other programs).
int NextEntryNumber(const std::string &strFile, const char *pszSection) {
  int nHighest = ProfileInt(strFile, pszSection, "Count", 0);
  std::vector<char> vSection(32767, '\0');
  GetPrivateProfileSectionA(pszSection, vSection.data(), (DWORD)vSection.size(), strFile.c_str());
  for (const char *p = vSection.data(); *p; p += lstrlenA(p) + 1) {
    int n = EntryNumber(p);
    if (n > nHighest) nHighest = n;
  }
  return nHighest + 1;
}

// Adds a numbered entry at the next free number and counts it.
void AppendEntry(const std::string &strFile, const char *pszSection, const char *pszKeyFormat,
                 const std::string &strValue) {
  int n = NextEntryNumber(strFile, pszSection);
  WriteCount(strFile, pszSection, n);
  WritePrivateProfileStringA(pszSection, EntryKey(pszKeyFormat, n).c_str(), strValue.c_str(), strFile.c_str());
}

// The working folder with a closing backslash.  Returns batGetFolder's result.
DWORD BatFolder(std::string *pstrFolder) {
  std::vector<char> vFolder(1024, '\0');
  DWORD cb = (DWORD)vFolder.size();
  DWORD dwResult = batGetFolder(vFolder.data(), &cb);
  if (dwResult == 0) *pstrFolder = WithBackslash(std::string(vFolder.data(), strnlen(vFolder.data(), vFolder.size())));
  return dwResult;
}

// Copies the checker into the working folder; a copy in use is replaced at the next restart.
void CopyChecker(const std::string &strSource, const std::string &strFolder) {
  std::string strTarget = strFolder + kChecker;
  if (CopyFileA((strSource + kChecker).c_str(), strTarget.c_str(), FALSE)) return;
  std::string strTemporary = strFolder + "KvBatEx.tmp";
  if (CopyFileA((strSource + kChecker).c_str(), strTemporary.c_str(), FALSE))
    HelperRenameOnReboot(strTemporary.c_str(), strTarget.c_str(), true, true, false);
}

}  // namespace

// ---- Exchange ----

DWORD AddExchangeExtension() {
  std::string strLibrary;
  g_Setup.ExpandPath(strLibrary, "%ROPATH%", "wupOutXt.dll");
  std::string strValue = "4.0;" + strLibrary + ";1;10000111111000";
  regSetString(HKEY_LOCAL_MACHINE, kExchangeKey, kExchangeValue, strValue.c_str(), true);
  regDeleteValue(HKEY_LOCAL_MACHINE, kExchangeKey, kPredecessorExchangeValue);
  return 0;
}

DWORD RemoveExchangeExtension() {
  regDeleteValue(HKEY_LOCAL_MACHINE, kExchangeKey, kExchangeValue);
  // The keys the extension's value made go once nothing else is in them.
  regDeleteEmptyKeys(HKEY_LOCAL_MACHINE, kExchangeKey, 2);
  sysDeleteOutlookCache();
  return 0;
}

// ---- The mail protection wizard ----

std::string MailWizardShortcutName() { return UiString(IDS_MAIL_WIZARD_SHORTCUT, 260); }

DWORD CreateMailWizardShortcut() {
  SGW32P &sg = g_Setup;
  // A package installation adds the shortcut only where the user kept the product's group; an
  // installation or repair makes the group anew.
  if (sg.m_nOperation != INST_OP_INSTALL && sg.m_nOperation != INST_OP_REPAIR) {
    char szPrograms[MAX_PATH] = "";
    shlGetProgramsFolder(szPrograms, true, true);
    if (!filExists(JoinPath(szPrograms, PRODUCT_GROUP).c_str())) return 0;
  }
  std::string strIcon;
  sg.ExpandPath(strIcon, "%ROPATH%", kMailWizard);
  const char *pszFolder = sg.m_strProgramPath.c_str();
  shlCreateProgramsLink(PRODUCT_GROUP, pszFolder, kMailWizard, "", pszFolder, MailWizardShortcutName().c_str(),
                        strIcon.c_str(), true, true);
  return 0;
}

DWORD RemoveMailWizard() {
  std::string strWizard;
  g_Setup.ExpandPath(strWizard, "%ROPATH%", kMailWizard);
  sysExecute(QuoteProgramPath((strWizard + " /a-").c_str()).c_str(), true);
  regDeleteRunValue(HKEY_LOCAL_MACHINE, kMailRunValue, false);
  regDeleteRunValue(HKEY_CURRENT_USER, kMailRunValue, false);
  shlDeleteProgramsLink(PRODUCT_GROUP, MailWizardShortcutName().c_str(), true, true);
  return 0;
}

// ---- The Bat! ----

DWORD AddBatPlugin() {
  RegisterBatPlugin(g_Setup.m_strProgramPath.c_str());
  return 0;
}

DWORD RemoveBatPlugin() {
  UnregisterBatPlugin();
  return 0;
}

DWORD batGetFolder(char *pszBuffer, DWORD *pcbSize) {
  if (!pszBuffer || !pcbSize || *pcbSize == 0) return ERROR_INVALID_PARAMETER;
  memset(pszBuffer, 0, *pcbSize);
  HKEY hKey;
  LONG lOpen = RegOpenKeyExA(HKEY_CURRENT_USER, kBatKey, 0, KEY_READ, &hKey);
  if (lOpen != ERROR_SUCCESS) {
    GetPrivateProfileStringA("Common", kBatFolderKey, "", pszBuffer, *pcbSize, SetupIniPath().c_str());
    return pszBuffer[0] ? 0 : (DWORD)lOpen;
  }
  DWORD dwType = 0;
  DWORD cbRoom = *pcbSize - 1;  // the buffer always keeps its terminator
  LONG lRead = RegQueryValueExA(hKey, "Working Directory", nullptr, &dwType, (BYTE *)pszBuffer, &cbRoom);
  RegCloseKey(hKey);
  if (lRead != ERROR_SUCCESS) {
    memset(pszBuffer, 0, *pcbSize);
    return (DWORD)lRead;
  }
  *pcbSize = cbRoom;
  if (cbRoom <= 2 || dwType != REG_SZ) {
    memset(pszBuffer, 0, cbRoom + 1);
    return ERROR_INVALID_DATA;
  }
  WritePrivateProfileStringA("Common", kBatFolderKey, pszBuffer, SetupIniPath().c_str());
  return 0;
}

const char *batFindText(const char *pszLine, const char *pszText) {
  if (!pszLine || !pszText) return nullptr;
  std::string strLine = pszLine, strText = pszText;
  if (!strLine.empty()) CharUpperBuffA(&strLine[0], (DWORD)strLine.size());
  if (!strText.empty()) CharUpperBuffA(&strText[0], (DWORD)strText.size());
  for (const char *p = strLine.c_str(); *p; p = CharNextA(p))
    if (strncmp(p, strText.c_str(), strText.size()) == 0) return pszLine + (p - strLine.c_str());
  return strText.empty() ? pszLine : nullptr;
}

DWORD batFindEntry(const char *pszPath, const char *pszText, int nHighest) {
  std::string strText;
  DWORD dwRead = filReadWholeFile(pszPath, &strText);
  if (dwRead == ERROR_NOT_ENOUGH_MEMORY) return kEntryReadFailed;
  if (dwRead != ERROR_SUCCESS) return 0;
  for (const std::string &strLine : SplitLines(strText)) {
    int n = EntryNumber(strLine.c_str());
    if (n != 0 && n <= nHighest && batFindText(strLine.c_str(), pszText)) return kEntryFound;
  }
  return 0;
}

DWORD batRemoveLines(const char *pszFolder, const char *pszFile, const char *pszSection, const char *pszKey) {
  int nRemoved = 0;
  return RemoveSectionLines(
      pszFolder, pszFile, pszSection,
      [&](const std::string &strLine) {
        size_t nEquals = strLine.find('=');
        return nEquals != std::string::npos && lstrcmpiA(strLine.substr(0, nEquals).c_str(), pszKey) == 0;
      },
      &nRemoved);
}

DWORD batMoveEntry(const char *pszFolder, const char *pszFile, const char *pszSection, int nFrom, int nTo,
                   const char *pszValue, const char *pszKeyFormat) {
  DWORD dwResult = batRemoveLines(pszFolder, pszFile, pszSection, EntryKey(pszKeyFormat, nFrom).c_str());
  if (dwResult) return dwResult;
  std::string strFile = std::string(pszFolder) + pszFile;
  WritePrivateProfileStringA(pszSection, EntryKey(pszKeyFormat, nTo).c_str(), pszValue, strFile.c_str());
  return 0;
}

DWORD batCompactEntries(const char *pszFolder, const char *pszFile, const char *pszSection, const char *pszKeyFormat) {
  std::string strFile = std::string(pszFolder) + pszFile;
  int nLeft = ProfileInt(strFile, pszSection, "Count", 0);
  if (nLeft <= 0) return 0;
  int nNext = 1;
  for (int i = 1; i < 1000 && nLeft > 0; ++i) {
    char szValue[260] = "";
    GetPrivateProfileStringA(pszSection, EntryKey(pszKeyFormat, i).c_str(), "", szValue, sizeof szValue,
                             strFile.c_str());
    if (!szValue[0]) continue;
    --nLeft;
    if (i != nNext) {
      DWORD dwResult = batMoveEntry(pszFolder, pszFile, pszSection, i, nNext, szValue, pszKeyFormat);
      if (dwResult) return dwResult;
    }
    ++nNext;
  }
  return 0;
}

DWORD batRemoveEntries(const char *pszFolder, const char *pszFile, const char *pszSection, const char *pszText) {
  int nRemoved = 0;
  DWORD dwResult = RemoveSectionLines(
      pszFolder, pszFile, pszSection, [&](const std::string &strLine) { return batFindText(strLine.c_str(), pszText); },
      &nRemoved);
  if (dwResult || nRemoved == 0) return dwResult;
  std::string strFile = std::string(pszFolder) + pszFile;
  int nCount = ProfileInt(strFile, pszSection, "Count", 0);
  if (nCount >= nRemoved) WriteCount(strFile, pszSection, nCount - nRemoved);
  return 0;
}

DWORD RegisterBatPlugin(const char *pszProgramFolder) {
  std::string strSource = WithBackslash(pszProgramFolder ? pszProgramFolder : "");
  std::string strFolder;
  DWORD dwResult = BatFolder(&strFolder);
  if (dwResult) return dwResult;

  std::string strCheckers = strFolder + kCheckerFile;
  std::string strEntry = "TAVDLLPlugin." + strFolder + kChecker;
  if (batFindEntry(strCheckers.c_str(), strEntry.c_str(), ProfileInt(strCheckers, "Checkers", "Count", kNoCount)) == 0) {
    CopyChecker(strSource, strFolder);
    AppendEntry(strCheckers, "Checkers", "Checker #%d", strEntry);
  }

  std::string strPlugins = strFolder + kPluginFile;
  std::string strPlugin = strSource + kPlugin;
  if (batFindEntry(strPlugins.c_str(), strPlugin.c_str(), ProfileInt(strPlugins, "Plugins", "Count", kNoCount)) != 0)
    return 0;
  AppendEntry(strPlugins, "Plugins", "Plugin #%d", strPlugin);
  return 0;
}

DWORD UnregisterBatPlugin() {
  std::string strFolder;
  DWORD dwResult = BatFolder(&strFolder);
  if (dwResult) return dwResult;
  batRemoveEntries(strFolder.c_str(), kCheckerFile, "Checkers", kChecker);
  batCompactEntries(strFolder.c_str(), kCheckerFile, "Checkers", "Checker #%d");
  batRemoveEntries(strFolder.c_str(), kPluginFile, "Plugins", kPlugin);
  dwResult = batCompactEntries(strFolder.c_str(), kPluginFile, "Plugins", "Plugin #%d");
  filDeleteShared((strFolder + kChecker).c_str(), true, true, false);
  return dwResult;
}
