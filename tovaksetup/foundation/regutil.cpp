#include "regutil.h"

#include <mbstring.h>
#include <string.h>

#include <string>
#include <vector>

#include "helperenv.h"
#include "setuplog.h"
#include "textutil.h"

namespace {

const DWORD kNameSize = 260;        // enumerated key names, profile paths, hive names
const DWORD kComponentSize = 256;   // one component of a key path
const DWORD kSectionSize = 32767;   // first read of an INI section
const DWORD kMaxVddList = 32768;
const int kVddPasses = 20;
const int kTreePasses = 201;

// A null value name stands for the key's default value; a null pointer must not reach a "%s" of
// the log format.
const char *NameForLog(const char *pszValue) { return pszValue ? pszValue : ""; }

// The format may hold no more "%s" than texts are passed, since the missing ones arrive as null;
// surplus nulls are ignored.
void Log(int nLevel, const char *pszFormat, const char *psz1, const char *psz2 = nullptr, const char *psz3 = nullptr) {
  HelperLogF(nLevel, LOGCAT_REGISTRY, pszFormat, psz1, psz2, psz3);
}

// A key path with no empty component: not empty, no leading or trailing backslash, no double one.
bool IsCleanKeyPath(const char *pszKey) {
  // An empty path would make RegOpenKeyExA open the root itself, and regDeleteKeyTree would then
  // empty the whole root.
  if (!pszKey || !*pszKey || *pszKey == '\\') return false;
  bool bAfterSeparator = false;
  // CharNextA steps over double-byte characters whole, so a trail byte with the code of a
  // backslash is not taken for a separator.
  for (const char *p = pszKey; *p; p = CharNextA(p)) {
    bool bSeparator = *p == '\\';
    if (bSeparator && bAfterSeparator) return false;
    bAfterSeparator = bSeparator;
  }
  return !bAfterSeparator;
}

bool SameText(const char *a, const char *b) {
  return _mbsicmp(reinterpret_cast<const unsigned char *>(a), reinterpret_cast<const unsigned char *>(b)) == 0;
}

// Opens the key for reading and asks whether the value exists; the key stays open only on
// success.  The two readers log a missing value each in its own form.
DWORD OpenExistingValue(HKEY hRoot, const char *pszKey, const char *pszValue, bool bLog, bool bCodeInLog,
                        HKEY *phKey) {
  DWORD dwResult = (DWORD)RegOpenKeyExA(hRoot, pszKey, 0, KEY_READ, phKey);
  if (dwResult != ERROR_SUCCESS) {
    if (bLog) Log(LOG_VRB, "Cannot open reg. key:%s", pszKey);
    return dwResult;
  }
  DWORD dwType = 0, cbValue = 0;
  // Without a data buffer the query only tells whether the value exists; the type and size are not
  // passed on.
  dwResult = (DWORD)RegQueryValueExA(*phKey, pszValue, nullptr, &dwType, nullptr, &cbValue);
  if (dwResult != ERROR_SUCCESS) {
    if (bLog && bCodeInLog)
      HelperLogF(LOG_VRB, LOGCAT_REGISTRY, "Cannot get reg. key:%s, error code:0x%08X", pszKey, dwResult);
    else if (bLog)
      Log(LOG_VRB, "Cannot get reg. key:%s", pszKey);
    // Closed here on failure, so the callers must close the key only after ERROR_SUCCESS.
    RegCloseKey(*phKey);
  }
  return dwResult;
}

// Creates the key, opens it for writing and sets the value; the setters' common part.
DWORD SetValue(HKEY hRoot, const char *pszKey, const char *pszValue, DWORD dwType, const BYTE *pData, DWORD cbData) {
  // Opening alone would fail for a key that is not there yet. RegCreateKeyExA also makes missing
  // parent keys and leaves the values of an existing key as they are.
  DWORD dwResult = regCreateKey(hRoot, pszKey);
  if (dwResult != ERROR_SUCCESS) return dwResult;
  HKEY hKey;
  dwResult = (DWORD)RegOpenKeyExA(hRoot, pszKey, 0, KEY_SET_VALUE, &hKey);
  if (dwResult != ERROR_SUCCESS) {
    Log(LOG_MIN, "Cannot open reg. key:%s", pszKey);
    return dwResult;
  }
  dwResult = (DWORD)RegSetValueExA(hKey, pszValue, 0, dwType, pData, cbData);
  RegCloseKey(hKey);
  if (dwResult != ERROR_SUCCESS) Log(LOG_MIN, "Cannot set reg. key:%s", pszKey);
  return dwResult;
}

// The whole of an INI section ("key=value" texts, each ended by a NUL, and one more NUL); the
// buffer grows until the section fits.
std::vector<char> ReadSection(const char *pszSection, const char *pszFile) {
  std::vector<char> vSection;
  for (DWORD nSize = kSectionSize;; nSize *= 2) {
    vSection.assign(nSize, '\0');
    DWORD n = GetPrivateProfileSectionA(pszSection, vSection.data(), nSize, pszFile);
    // A section that was cut returns nSize - 2: with 32767 bytes that is 32765, the test fails and
    // the next round uses 65534. The upper limit ends the growth. A missing section returns 0 and
    // leaves a list of zeros, which has no entries.
    if (n + 2 < nSize || nSize >= 0x4000000) break;
  }
  return vSection;
}

void TrimBlanks(std::string &str, bool bFront, bool bBack) {
  if (bBack)
    while (!str.empty() && (str.back() == ' ' || str.back() == '\t')) str.pop_back();
  if (bFront) {
    size_t n = 0;
    while (n < str.size() && (str[n] == ' ' || str[n] == '\t')) ++n;
    str.erase(0, n);
  }
}

// Calls fn(key, value) for every entry of a section list that has an "=" (the first one, found
// with regard to double-byte characters).
template <class Fn>
void ForEachEntry(const std::vector<char> &vSection, Fn fn) {
  // Each step goes past one text and its NUL; the empty text at the end of the list stops the
  // loop.
  for (const char *p = vSection.data(); *p; p += strlen(p) + 1) {
    const char *pEq = p;
    while (*pEq && *pEq != '=') pEq = CharNextA(pEq);
    if (*pEq != '=') continue;
    std::string strKey(p, size_t(pEq - p)), strValue(pEq + 1);
    TrimBlanks(strKey, true, true);
    // Blanks at the end of a value are kept, while a key loses them on both sides so that it can
    // be compared.
    TrimBlanks(strValue, true, false);
    fn(strKey, strValue);
  }
}

// Reads "VDD" of the open key into a block of its size plus room; *pdwType gets its type.
DWORD ReadVddList(HKEY hKey, std::vector<BYTE> *pList, DWORD *pdwType, DWORD nRoom) {
  DWORD cbList = 0;
  DWORD dwResult = (DWORD)RegQueryValueExA(hKey, "VDD", nullptr, pdwType, nullptr, &cbList);
  if (dwResult != ERROR_SUCCESS) return dwResult;
  // The size comes from the registry, so it is limited before memory is taken for it.
  if (cbList > kMaxVddList) return ERROR_INVALID_DATA;
  if (cbList < 2) cbList = 2;
  try {
    // The extra room lets regAddVdd append a name later without a new allocation: a name of at
    // most 259 bytes needs no more than 260 bytes beyond the list, so running out of memory shows
    // here, where it is caught.
    pList->assign(cbList + nRoom, 0);
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  // The room is left out of the size offered, so a value that has grown since the first query
  // gives ERROR_MORE_DATA and does not fill it.
  DWORD cbRead = cbList;
  dwResult = (DWORD)RegQueryValueExA(hKey, "VDD", nullptr, pdwType, pList->data(), &cbRead);
  if (dwResult != ERROR_SUCCESS) return dwResult;
  pList->resize(cbRead < 2 ? 2 : cbRead);  // a shorter value reads as the empty list (zero bytes)
  return ERROR_SUCCESS;
}

// The strings of a multi-string list (without the final NUL).
std::vector<std::string> VddEntries(const std::vector<BYTE> &list) {
  std::vector<std::string> entries;
  size_t nPos = 0;
  // Stops at the empty text that ends the list or at the last byte. "a.dll", NUL, "b.dll", NUL,
  // NUL is 13 bytes: entries start at 0 and 6, and position 12 ends the loop. strnlen keeps a last
  // text without a NUL inside the list.
  while (nPos + 1 < list.size() && list[nPos]) {
    const char *p = reinterpret_cast<const char *>(list.data()) + nPos;
    size_t n = strnlen(p, list.size() - nPos);
    entries.emplace_back(p, n);
    nPos += n + 1;
  }
  return entries;
}

// Does the text end in pszTail (in any case, at a character boundary)?
bool EndsWith(const std::string &str, const char *pszTail) {
  // Walking by characters to nAt makes a tail that would start at a trail byte fail, since the
  // pointer then jumps past nAt. An empty tail matches every text.
  size_t nTail = strlen(pszTail);
  if (str.size() < nTail) return false;
  size_t nAt = str.size() - nTail;
  const char *p = str.c_str();
  while (size_t(p - str.c_str()) < nAt) p = CharNextA(p);
  return size_t(p - str.c_str()) == nAt && SameText(p, pszTail);
}

}  // namespace

DWORD regCreateKey(HKEY hRoot, const char *pszKey) {
  HKEY hKey;
  DWORD dwDisposition;
  DWORD dwResult = (DWORD)RegCreateKeyExA(hRoot, pszKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                          KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY, nullptr, &hKey, &dwDisposition);
  if (dwResult != ERROR_SUCCESS) {
    Log(LOG_MIN, "Cannot create reg. key:%s", pszKey);
    return dwResult;
  }
  RegCloseKey(hKey);
  return ERROR_SUCCESS;
}

// A null pszValue asks for the key alone; to ask for the default value pass an empty name.
bool regValueExists(HKEY hRoot, const char *pszKey, const char *pszValue) {
  HKEY hKey;
  if (RegOpenKeyExA(hRoot, pszKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS) return false;
  bool bExists = !pszValue || RegQueryValueExA(hKey, pszValue, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(hKey);
  return bExists;
}

DWORD regSetString(HKEY hRoot, const char *pszKey, const char *pszValue, const char *pszText, bool bLog) {
  if (!pszText) pszText = "";
  // The stored size includes the NUL, as REG_SZ data should.
  DWORD dwResult = SetValue(hRoot, pszKey, pszValue, REG_SZ, (const BYTE *)pszText, (DWORD)strlen(pszText) + 1);
  if (dwResult == ERROR_SUCCESS && bLog) Log(LOG_VRB, "Set registry: %s\\%s=%s", pszKey, NameForLog(pszValue), pszText);
  return dwResult;
}

DWORD regSetDword(HKEY hRoot, const char *pszKey, const char *pszValue, DWORD dwValue, bool bLog) {
  DWORD dwResult = SetValue(hRoot, pszKey, pszValue, REG_DWORD, (const BYTE *)&dwValue, sizeof(dwValue));
  if (dwResult == ERROR_SUCCESS && bLog)
    HelperLogF(LOG_VRB, LOGCAT_REGISTRY, "Set registry: %s\\%s=%d", pszKey, NameForLog(pszValue), (int)dwValue);
  return dwResult;
}

// Opens through OpenExistingValue and then queries a second time for the data. *pdwValue is
// written only on success, so a caller can set a default beforehand; data longer than four bytes
// fails with ERROR_MORE_DATA.
DWORD regGetDword(HKEY hRoot, const char *pszKey, const char *pszValue, DWORD *pdwValue, bool bLog) {
  HKEY hKey;
  DWORD dwResult = OpenExistingValue(hRoot, pszKey, pszValue, bLog, true, &hKey);
  if (dwResult != ERROR_SUCCESS) return dwResult;
  DWORD dwValue = 0, dwType = 0, cbValue = sizeof(dwValue);
  dwResult = (DWORD)RegQueryValueExA(hKey, pszValue, nullptr, &dwType, (BYTE *)&dwValue, &cbValue);
  RegCloseKey(hKey);
  if (dwResult != ERROR_SUCCESS) {
    if (bLog)
      HelperLogF(LOG_MIN, LOGCAT_REGISTRY, "Cannot get reg. key:%s\\%s, error code:0x%08X", pszKey,
                 NameForLog(pszValue), dwResult);
    return dwResult;
  }
  *pdwValue = dwValue;
  if (bLog)
    HelperLogF(LOG_VRB, LOGCAT_REGISTRY, "Get registry: %s\\%s=%d", pszKey, NameForLog(pszValue), (int)dwValue);
  return ERROR_SUCCESS;
}

DWORD regGetString(HKEY hRoot, const char *pszKey, const char *pszValue, char *pszBuffer, DWORD nSize, bool bLog) {
  HKEY hKey;
  DWORD dwResult = OpenExistingValue(hRoot, pszKey, pszValue, bLog, false, &hKey);
  if (dwResult != ERROR_SUCCESS) return dwResult;
  // Cleared only after the value was found: a text that the caller put there survives a missing
  // key or value. The zeros also end a text that was stored without its NUL but is shorter than
  // the buffer.
  memset(pszBuffer, 0, nSize);
  DWORD dwType = 0, cbValue = nSize;
  dwResult = (DWORD)RegQueryValueExA(hKey, pszValue, nullptr, &dwType, (BYTE *)pszBuffer, &cbValue);
  RegCloseKey(hKey);
  // A text stored without its terminator that fills the whole buffer does not fit either.
  if (dwResult == ERROR_SUCCESS && nSize && cbValue == nSize && pszBuffer[nSize - 1] != '\0') {
    memset(pszBuffer, 0, nSize);
    dwResult = ERROR_MORE_DATA;
  }
  if (dwResult != ERROR_SUCCESS) {
    if (bLog) Log(LOG_MIN, "Cannot get reg. key:%s", pszKey);
    return dwResult;
  }
  if (bLog) Log(LOG_VRB, "Get registry: %s\\%s=%s", pszKey, NameForLog(pszValue), nSize ? pszBuffer : "");
  return ERROR_SUCCESS;
}

// Deletes depth first, because RegDeleteKeyA on Windows NT refuses a key that still has sub-keys.
// True means that the key was well-formed and could be opened; it does not tell whether the key
// itself is gone.
bool regDeleteKeyTree(HKEY hRoot, const char *pszKey) {
  if (!IsCleanKeyPath(pszKey)) return false;
  HKEY hKey;
  if (RegOpenKeyExA(hRoot, pszKey, 0, KEY_ALL_ACCESS, &hKey) != ERROR_SUCCESS) return false;
  // Index 0 each time: the sub-key found before has just gone.  One that cannot be deleted is met
  // again; the passes are bounded.
  for (int nPass = 0; nPass < kTreePasses; ++nPass) {
    char szName[kNameSize];
    DWORD cchName = kNameSize;
    if (RegEnumKeyExA(hKey, 0, szName, &cchName, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    // The open key serves as the root for the recursion, so each level handles just one name and
    // paths do not grow.
    regDeleteKeyTree(hKey, szName);
  }
  // The handle must go first: on Windows NT a deleted key stays until its last handle is closed.
  RegCloseKey(hKey);
  RegDeleteKeyA(hRoot, pszKey);
  return true;
}

bool regDeleteValue(HKEY hRoot, const char *pszKey, const char *pszValue) {
  // An empty path would open the root itself and delete a value directly below it.
  if (!pszKey || !*pszKey) return false;
  HKEY hKey;
  if (RegOpenKeyExA(hRoot, pszKey, 0, KEY_ALL_ACCESS, &hKey) != ERROR_SUCCESS) return false;
  bool bDeleted = RegDeleteValueA(hKey, pszValue) == ERROR_SUCCESS;
  RegCloseKey(hKey);
  return bDeleted;
}

void regDeleteEmptyKeys(HKEY hRoot, const char *pszKey, int nKeep) {
  if (!pszKey || !IsCleanKeyPath(pszKey)) return;
  std::string strKey = pszKey;
  for (;;) {
    int nComponents = 1;
    for (char c : strKey) nComponents += c == '\\';
    if (nComponents <= nKeep) return;
    HKEY hKey;
    if (RegOpenKeyExA(hRoot, strKey.c_str(), 0, KEY_READ, &hKey) == ERROR_SUCCESS) {
      DWORD nSubKeys = 0, nValues = 0;
      LONG lInfo = RegQueryInfoKeyA(hKey, nullptr, nullptr, nullptr, &nSubKeys, nullptr, nullptr, &nValues, nullptr,
                                    nullptr, nullptr, nullptr);
      RegCloseKey(hKey);
      if (lInfo != ERROR_SUCCESS || nSubKeys || nValues) return;
      if (RegDeleteKeyA(hRoot, strKey.c_str()) != ERROR_SUCCESS) return;
    }
    size_t nSlash = strKey.rfind('\\');
    if (nSlash == std::string::npos) return;
    strKey.resize(nSlash);
  }
}

// Creates one component and calls itself for the rest below it: "A\B\C" makes A, then "B\C" under
// A, then "C" under B. The result speaks for the first component only, so a caller that needs the
// whole path must open it afterwards, as regCreateVddValue does.
bool regCreateKeyPath(HKEY hRoot, const char *pszKey) {
  if (!pszKey) return false;
  const char *pRest = pszKey;
  while (*pRest && *pRest != '\\') pRest = CharNextA(pRest);
  size_t nFirst = size_t(pRest - pszKey);
  if (nFirst >= kComponentSize) return false;  // longer than a key name can be
  char szFirst[kComponentSize];
  memcpy(szFirst, pszKey, nFirst);
  szFirst[nFirst] = '\0';
  HKEY hKey;
  if (RegCreateKeyExA(hRoot, szFirst, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &hKey,
                      nullptr) != ERROR_SUCCESS)
    return false;
  // A backslash at the very end is ignored; without the second test the recursion would ask for a
  // key with an empty name.
  if (*pRest == '\\' && pRest[1]) regCreateKeyPath(hKey, pRest + 1);
  RegCloseKey(hKey);
  return true;
}

DWORD regSetRunValue(HKEY hRoot, const char *pszValue, const char *pszProgram, const char *pszArguments,
                     bool bRunOnce, bool bLog) {
  char szShort[MAX_PATH] = "";
  // Returns 0 when the program does not exist and the needed size when the buffer is too small;
  // both cases take the quoted long path.
  DWORD n = GetShortPathNameA(pszProgram, szShort, sizeof(szShort));
  std::string strText;
  if (n && n < sizeof(szShort))
    strText = szShort;
  else
    strText = std::string("\"") + pszProgram + "\"";  // not there yet: its long path, quoted
  if (pszArguments) {
    strText += " ";
    strText += pszArguments;
  }
  // The result is not passed on: the function returns 0 either way, and a failed write shows only
  // in the log.
  regSetString(hRoot, bRunOnce ? REG_RUNONCE_KEY : REG_RUN_KEY, pszValue, strText.c_str(), bLog);
  return 0;
}

DWORD regDeleteRunValue(HKEY hRoot, const char *pszValue, bool bRunOnce) {
  regDeleteValue(hRoot, bRunOnce ? REG_RUNONCE_KEY : REG_RUN_KEY, pszValue);
  return 0;
}

// Writes two values of the file's own key: "Path" with the folder, then the default value with the
// full program path. If the first fails, the second is not tried.
DWORD regSetAppPath(const char *pszFolder, const char *pszFile, bool bLog) {
  std::string strKey = JoinPath(REG_APP_PATHS_KEY, pszFile);
  DWORD dwResult = regSetString(HKEY_LOCAL_MACHINE, strKey.c_str(), "Path", pszFolder, bLog);
  if (dwResult != ERROR_SUCCESS) return dwResult;
  std::string strProgram = JoinPath(std::string(pszFolder), pszFile);
  return regSetString(HKEY_LOCAL_MACHINE, strKey.c_str(), nullptr, strProgram.c_str(), bLog);
}

DWORD regDeleteAppPath(const char *pszFolder, const char *pszFile, bool bLog) {
  std::string strKey = JoinPath(REG_APP_PATHS_KEY, pszFile);
  char szPath[MAX_PATH];
  DWORD dwResult = regGetString(HKEY_LOCAL_MACHINE, strKey.c_str(), "Path", szPath, sizeof(szPath), bLog);
  // The key goes only while its "Path" still names this folder, so an entry that now belongs to a
  // copy in another folder stays. In that case the result is still ERROR_SUCCESS, because it
  // reports the read.
  if (dwResult == ERROR_SUCCESS && SameText(szPath, pszFolder)) regDeleteKeyTree(HKEY_LOCAL_MACHINE, strKey.c_str());
  return dwResult;
}

bool regCreateVddValue() {
  if (!regCreateKeyPath(HKEY_LOCAL_MACHINE, REG_VDD_KEY)) return false;
  HKEY hKey;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, REG_VDD_KEY, 0, KEY_SET_VALUE, &hKey) != ERROR_SUCCESS) return false;
  // Two NULs are the empty multi-string. The write replaces a list that is already there, so this
  // must be called only when none could be opened or read, as regAddVdd does.
  static const BYTE kEmpty[2] = {0, 0};
  bool bWritten = RegSetValueExA(hKey, "VDD", 0, REG_MULTI_SZ, kEmpty, sizeof(kEmpty)) == ERROR_SUCCESS;
  RegCloseKey(hKey);
  return bWritten;
}

DWORD regAddVdd(const char *pszDriver) {
  // Windows 9x has no such list, so there is nothing to do and the call counts as a success;
  // regRemoveVdd does the same.
  if (HelperCheckOs(HELPER_OS_WIN9X)) return 0;
  size_t nDriver = strlen(pszDriver);
  if (nDriver == 0 || nDriver >= kNameSize) return ERROR_INVALID_PARAMETER;  // must fit the room behind the list
  HKEY hKey;
  DWORD dwResult = (DWORD)RegOpenKeyExA(HKEY_LOCAL_MACHINE, REG_VDD_KEY, 0, KEY_ALL_ACCESS, &hKey);
  if (dwResult != ERROR_SUCCESS) {
    regCreateVddValue();
    dwResult = (DWORD)RegOpenKeyExA(HKEY_LOCAL_MACHINE, REG_VDD_KEY, 0, KEY_ALL_ACCESS, &hKey);
    if (dwResult != ERROR_SUCCESS) return dwResult;
  }
  std::vector<BYTE> list;
  DWORD dwType = REG_MULTI_SZ;
  dwResult = ReadVddList(hKey, &list, &dwType, kNameSize);
  // Here the key exists but has no "VDD" value; other errors, such as a list that is too long,
  // must not lead to an empty list being written over it.
  if (dwResult == ERROR_FILE_NOT_FOUND) {
    regCreateVddValue();
    dwResult = ReadVddList(hKey, &list, &dwType, kNameSize);
  }
  if (dwResult == ERROR_SUCCESS) {
    size_t nSize = list.size();
    if (nSize > 2 && (list[nSize - 1] || list[nSize - 2])) {
      dwResult = ERROR_INVALID_DATA;  // not a list: left as it is
    } else {
      bool bListed = false;
      // The whole path is compared without regard to case, so adding the same driver again leaves
      // the list unchanged.
      for (const std::string &strEntry : VddEntries(list)) bListed = bListed || SameText(strEntry.c_str(), pszDriver);
      if (!bListed) {
        // The path over the final NUL (or in place of the empty list), its NUL and one more.
        size_t nAt = nSize == 2 ? 0 : nSize - 1;
        // "a.dll" with its two NULs is 7 bytes, so nAt is 6. Adding "b.dll" gives 6 + 5 + 2 = 13
        // bytes: the new name starts on the old final NUL, and two NULs follow it.
        list.resize(nAt + nDriver + 2, 0);
        memcpy(list.data() + nAt, pszDriver, nDriver + 1);
        list[nAt + nDriver + 1] = 0;
        // Written back with the type that was read, not a fixed one.
        dwResult = (DWORD)RegSetValueExA(hKey, "VDD", 0, dwType, list.data(), (DWORD)list.size());
      }
    }
  }
  RegCloseKey(hKey);
  return dwResult;
}

// Removes entries by their end, so a bare file name finds a driver in whatever folder it was
// listed. It is a plain comparison of tails: "b.dll" matches "C:\x\b.dll" and also "C:\x\ab.dll".
// True means that a well-formed list was found, whether or not an entry matched.
bool regRemoveVdd(const char *pszText) {
  if (HelperCheckOs(HELPER_OS_WIN9X)) return true;
  HKEY hKey;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, REG_VDD_KEY, 0, KEY_ALL_ACCESS, &hKey) != ERROR_SUCCESS) return false;
  std::vector<BYTE> list;
  DWORD dwType = REG_MULTI_SZ, cbRaw = 0;
  // The raw size is asked for separately because ReadVddList pads a shorter value to two zero
  // bytes, which would then pass for a valid empty list.
  bool bOk = RegQueryValueExA(hKey, "VDD", nullptr, nullptr, nullptr, &cbRaw) == ERROR_SUCCESS && cbRaw >= 2 &&
             ReadVddList(hKey, &list, &dwType, 0) == ERROR_SUCCESS && list.size() >= 2 && !list[list.size() - 1] &&
             !list[list.size() - 2];
  if (bOk) {
    std::vector<std::string> entries = VddEntries(list);
    // Each pass removes the first match and leaves the inner loop, as the erase shifts the later
    // entries; up to 20 matching entries go in one call.
    for (int nPass = 0; nPass < kVddPasses; ++nPass) {
      for (size_t i = 0; i < entries.size(); ++i) {
        if (EndsWith(entries[i], pszText)) {
          entries.erase(entries.begin() + (long)i);
          break;
        }
      }
    }
    // The list is built anew: each entry with its NUL, then a final NUL. One entry "a.dll" gives 5
    // + 1 + 1 = 7 bytes.
    std::vector<BYTE> out;
    for (const std::string &strEntry : entries) {
      out.insert(out.end(), strEntry.begin(), strEntry.end());
      out.push_back(0);
    }
    out.push_back(0);
    if (out.size() < 2) out.push_back(0);  // the empty list is 0, 0
    RegSetValueExA(hKey, "VDD", 0, dwType, out.data(), (DWORD)out.size());
  }
  RegCloseKey(hKey);
  return bOk;
}

// Registers the handler for files ("*"), for folders and for the class named like the handler,
// then describes its COM server and lists it among the approved shell extensions. Each write
// stands alone: a failed one is logged by the setter and the others still follow, and the result
// is 0 in any case.
DWORD shlRegisterContextMenu(const char *pszHandler, const char *pszClassId, const char *pszLibrary, bool bLog) {
  const std::string strHandler = pszHandler;
  const std::string strClass = std::string("CLSID\\") + pszClassId;
  regSetString(HKEY_CLASSES_ROOT, ("*\\shellex\\ContextMenuHandlers\\" + strHandler).c_str(), nullptr, pszClassId,
               bLog);
  // Unlike the two other places, the class id becomes the default value of ContextMenuHandlers
  // itself, with no sub-key for the handler.
  regSetString(HKEY_CLASSES_ROOT, (strHandler + "\\ShellEx\\ContextMenuHandlers").c_str(), nullptr, pszClassId, bLog);
  regSetString(HKEY_CLASSES_ROOT, ("Folder\\shellex\\ContextMenuHandlers\\" + strHandler).c_str(), nullptr,
               pszClassId, bLog);
  regSetString(HKEY_CLASSES_ROOT, strClass.c_str(), nullptr, pszHandler, bLog);
  const std::string strServer = strClass + "\\InProcServer32";
  regSetString(HKEY_CLASSES_ROOT, strServer.c_str(), nullptr, pszLibrary, bLog);
  regSetString(HKEY_CLASSES_ROOT, strServer.c_str(), "ReleaseName", pszLibrary, bLog);
  regSetString(HKEY_CLASSES_ROOT, strServer.c_str(), "ThreadingModel", "Apartment", bLog);
  regSetString(HKEY_LOCAL_MACHINE, REG_APPROVED_SHELLEX_KEY, pszClassId, pszHandler, bLog);
  return 0;
}

DWORD shlUnregisterContextMenu(const char *pszHandler, const char *pszClassId) {
  const std::string strHandler = pszHandler;
  regDeleteKeyTree(HKEY_CLASSES_ROOT, ("*\\shellex\\ContextMenuHandlers\\" + strHandler).c_str());
  regDeleteKeyTree(HKEY_CLASSES_ROOT, (strHandler + "\\ShellEx\\ContextMenuHandlers").c_str());
  // The handler's own class key, which its registration made, goes once nothing else is in it.
  regDeleteEmptyKeys(HKEY_CLASSES_ROOT, (strHandler + "\\ShellEx").c_str(), 0);
  regDeleteKeyTree(HKEY_CLASSES_ROOT, ("Folder\\shellex\\ContextMenuHandlers\\" + strHandler).c_str());
  regDeleteKeyTree(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + pszClassId).c_str());
  regDeleteValue(HKEY_LOCAL_MACHINE, REG_APPROVED_SHELLEX_KEY, pszClassId);
  return 0;
}

DWORD iniWriteDefault(const char *pszSection, const char *pszKey, const char *pszValue, const char *pszFile,
                      bool bForce) {
  bool bPresent = false;
  // The section is searched instead of reading the one key, so that an entry with an empty value
  // ("key=") counts as present and is not overwritten.
  ForEachEntry(ReadSection(pszSection, pszFile), [&](const std::string &strKey, const std::string &) {
    bPresent = bPresent || SameText(strKey.c_str(), pszKey);
  });
  if (bForce || !bPresent) WritePrivateProfileStringA(pszSection, pszKey, pszValue, pszFile);
  return 0;
}

DWORD iniCopySection(const char *pszSourceSection, const char *pszSourceFile, const char *pszTargetSection,
                     const char *pszTargetFile) {
  // The source section is read completely before the first write, so both sections may lie in the
  // same file. Equal keys in the target are replaced, its other keys stay, and of a key that
  // occurs twice in the source the later value remains.
  ForEachEntry(ReadSection(pszSourceSection, pszSourceFile), [&](const std::string &strKey, const std::string &strValue) {
    WritePrivateProfileStringA(pszTargetSection, strKey.c_str(), strValue.c_str(), pszTargetFile);
  });
  return 0;
}

// Opens the registry root of one user: the named profile's hive, ".DEFAULT" when no profile is
// given and bDefault is set, else the current user. A name left in pszHiveName tells the caller
// that the hive was loaded here and must be unloaded after the key is closed. Several early
// returns do not touch that buffer, so the caller must pass 260 bytes that begin with a NUL.
HKEY regOpenUserHive(const char *pszProfile, HKEY hProfileList, bool bDefault, char *pszHiveName) {
  HKEY hKey = nullptr;
  if (!pszProfile) {
    if (!bDefault) return HKEY_CURRENT_USER;
    return RegOpenKeyExA(HKEY_USERS, ".DEFAULT", 0, KEY_READ | KEY_WRITE, &hKey) == ERROR_SUCCESS ? hKey : nullptr;
  }
  if (RegOpenKeyExA(hProfileList, pszProfile, 0, KEY_READ, &hKey) != ERROR_SUCCESS) {
    Log(LOG_VRB, "Cannot open registry profile:%s", pszProfile);
    return nullptr;
  }
  char szImage[kNameSize] = "";
  // One byte less than the buffer is offered, so the last zero ends a path that was stored without
  // its NUL.
  DWORD cbImage = sizeof(szImage) - 1, dwType = 0;
  LONG lRead = RegQueryValueExA(hKey, "ProfileImagePath", nullptr, &dwType, (BYTE *)szImage, &cbImage);
  RegCloseKey(hKey);
  hKey = nullptr;
  char szFile[kNameSize];
  DWORD nExpanded = lRead == ERROR_SUCCESS ? ExpandEnvironmentStringsA(szImage, szFile, sizeof(szFile)) : 0;
  if (nExpanded == 0 || nExpanded > sizeof(szFile)) return nullptr;

  bool bNT = HelperCheckOs(HELPER_OS_WINNT);
  DWORD dwAttributes = GetFileAttributesA(szFile);
  if (dwAttributes == INVALID_FILE_ATTRIBUTES || (dwAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    if (!JoinPath(szFile, sizeof(szFile), szFile, bNT ? "NtUser.dat" : "User.dat")) return nullptr;
  }
  if (!bNT) {
    char szShort[kNameSize];
    DWORD n = GetShortPathNameA(szFile, szShort, sizeof(szShort));
    if (n && n < sizeof(szShort)) CopyTextCut(szFile, sizeof(szFile), szShort);
  }

  // The prefix keeps this mount apart from the profile's own name, under which the system holds
  // the hive of a user who is logged on.
  std::string strHive = std::string("Kv_") + pszProfile;
  if (strHive.size() >= kNameSize) return nullptr;  // the caller's buffer holds 260 bytes
  // On Windows NT RegLoadKeyA works only while the process has the backup and restore privileges
  // enabled; without them the call ends in the last branch and the user is skipped.
  LONG lLoad = RegLoadKeyA(HKEY_USERS, strHive.c_str(), szFile);
  Log(LOG_VRB, "RegLoadKey(HKEY_USERS, %s, %s)", strHive.c_str(), szFile);
  memcpy(pszHiveName, strHive.c_str(), strHive.size() + 1);
  if (lLoad == ERROR_SUCCESS) {
    if (RegOpenKeyExA(HKEY_USERS, strHive.c_str(), 0, KEY_READ | KEY_WRITE, &hKey) == ERROR_SUCCESS) return hKey;
    // Loaded but not opened: nothing may stay loaded that no caller would unload.
    RegUnLoadKeyA(HKEY_USERS, strHive.c_str());
    pszHiveName[0] = '\0';
    return nullptr;
  }
  if (lLoad == ERROR_SHARING_VIOLATION) {
    // The user is logged on: the hive already sits under the profile's own name.
    HelperLog(LOG_VRB, LOGCAT_REGISTRY, "Load registry hive ERROR_SHARING_VIOLATION");
    pszHiveName[0] = '\0';
    return RegOpenKeyExA(HKEY_USERS, pszProfile, 0, KEY_READ | KEY_WRITE, &hKey) == ERROR_SUCCESS ? hKey : nullptr;
  }
  pszHiveName[0] = '\0';
  HelperLogF(LOG_VRB, LOGCAT_REGISTRY, "Cannot load registry hive %s, err=%d.", szFile, (int)lLoad);
  return nullptr;
}

// Goes through the profile list and deletes the key in each user's hive, then in ".DEFAULT". A
// profile whose hive cannot be opened is passed over, and the result is 0 regardless. An empty
// pszKey deletes nothing, since regDeleteKeyTree refuses it.
DWORD regDeleteKeyAllUsers(const char *pszKey) {
  // Drops the process's cached handle, so that the next use of HKEY_CURRENT_USER opens the hive
  // afresh; the same is done at the end.
  RegCloseKey(HKEY_CURRENT_USER);
  const char *pszList = HelperCheckOs(HELPER_OS_WINNT) ? REG_PROFILE_LIST_NT_KEY : REG_PROFILE_LIST_9X_KEY;
  HKEY hList = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, pszList, 0, KEY_READ | KEY_WRITE, &hList) != ERROR_SUCCESS) hList = nullptr;
  bool bAnyProfile = false;
  for (DWORD i = 0; hList; ++i) {
    char szName[kNameSize];
    DWORD cchName = kNameSize;
    if (RegEnumKeyExA(hList, i, szName, &cchName, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    bAnyProfile = true;
    char szHive[kNameSize] = "";
    HKEY hUser = regOpenUserHive(szName, hList, false, szHive);
    if (!hUser) continue;
    regDeleteKeyTree(hUser, pszKey);
    // The key must be closed before the unload, which fails while a handle into the hive is open.
    RegCloseKey(hUser);
    HelperLog(LOG_VRB, LOGCAT_REGISTRY, "Here should be RegUnloadKey");
    // Empty when the user is logged on: that hive belongs to the system and is not unloaded here.
    if (szHive[0]) {
      RegUnLoadKeyA(HKEY_USERS, szHive);
      HelperLog(LOG_VRB, LOGCAT_REGISTRY, "RegUnloadKey");
    }
  }
  // Without a list or a profile in it, the current user is the only one to clean. The handle is
  // the predefined one and is closed at the end of the function.
  if (!bAnyProfile) {
    char szHive[kNameSize] = "";
    HKEY hUser = regOpenUserHive(nullptr, nullptr, false, szHive);
    if (hUser) regDeleteKeyTree(hUser, pszKey);
  }
  char szHive[kNameSize] = "";
  // ".DEFAULT" is always mounted, so no hive is loaded for it and szHive stays empty.
  HKEY hDefault = regOpenUserHive(nullptr, hList, true, szHive);
  if (hDefault) {
    regDeleteKeyTree(hDefault, pszKey);
    RegCloseKey(hDefault);
  }
  HelperLog(LOG_VRB, LOGCAT_REGISTRY, "Here should be RegUnloadKey");
  if (hList) RegCloseKey(hList);
  RegCloseKey(HKEY_CURRENT_USER);
  return 0;
}
