// The checks of a request before the service starts anything.
#include "admission.h"

#include <string.h>

namespace {

// ---- The command line ----

// What a switch of the setup program may stand beside an operation.
enum Modifier : unsigned {
  MOD_NOREBOOT = 1,    // "/noreboot"
  MOD_OEM = 2,         // "/oem" and the product's OEM id
  MOD_PART = 4,        // "/updaterzb" or "/updatenews"
  MOD_SILENCE = 8,     // "/silent" or "/verysilent"
  MOD_SFX = 16,        // "/sfx"
  MOD_STORAGE = 32,    // "/sfxstorage" and a folder
  MOD_STRAY = 64,      // a token that is no switch (the setup program skips it)
};

struct OperationForm {
  const char *pszSwitch;
  bool bArgument;     // the switch takes the next token (the push request)
  unsigned nAllowed;  // the modifiers that may come with it
};

// The operations of the setup-interface library's exports and what each export adds to them.
const OperationForm kOperations[] = {
    {"/downloadpkgs", false, MOD_NOREBOOT | MOD_OEM | MOD_PART | MOD_SILENCE | MOD_SFX | MOD_STORAGE},
    {"/refresh", false, MOD_NOREBOOT | MOD_OEM | MOD_PART | MOD_SILENCE | MOD_SFX | MOD_STORAGE},
    {"/change", false, MOD_NOREBOOT | MOD_OEM | MOD_SILENCE | MOD_SFX | MOD_STORAGE},
    {"/checkupdate", false, MOD_OEM | MOD_SILENCE | MOD_SFX | MOD_STORAGE},
    {"/checkpushreq", true, MOD_OEM},
    {"/updateinstlink", false, 0},
    // The rerun after a self-update: the change export's extra text, or the uninstall entry's
    // command line, followed by "/update".
    {"/update", false, MOD_OEM | MOD_STRAY | MOD_SFX | MOD_STORAGE},
    {"/uninstwiz", false, MOD_OEM | MOD_STRAY},
};

struct ModifierSwitch {
  const char *pszSwitch;
  Modifier mod;
};

const ModifierSwitch kModifiers[] = {
    {"/noreboot", MOD_NOREBOOT}, {"/oem", MOD_OEM},       {"/updaterzb", MOD_PART},   {"/updatenews", MOD_PART},
    {"/silent", MOD_SILENCE},    {"/verysilent", MOD_SILENCE}, {"/sfx", MOD_SFX},   {"/sfxstorage", MOD_STORAGE},
};

bool IsAlnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// An OEM id names a registry key and a file of the setup folder: letters, digits, '_', '-' and
// '.', at most 64 of them (the library also sends an empty one).
bool IsOemId(const std::string &str) {
  if (str.size() > 64 || (!str.empty() && str[0] == '.')) return false;
  for (char c : str)
    if (!IsAlnum(c) && c != '_' && c != '-' && c != '.') return false;
  return true;
}

// A push request: a package name, "-", a version in hexadecimal digits, "-", and a signature of
// 80 hexadecimal digits.
bool IsPushRequest(const std::string &str) {
  size_t nFirst = str.find('-');
  if (nFirst == std::string::npos || nFirst == 0 || nFirst >= 64) return false;
  for (size_t i = 0; i < nFirst; ++i)
    if (!IsAlnum(str[i]) && str[i] != '_' && str[i] != '.') return false;
  size_t nSecond = str.find('-', nFirst + 1);
  if (nSecond == std::string::npos || nSecond == nFirst + 1 || nSecond - nFirst - 1 > 8) return false;
  if (str.size() != nSecond + 1 + 80) return false;
  for (size_t i = nFirst + 1; i < str.size(); ++i)
    if (i != nSecond && !IsHexDigit(str[i])) return false;
  return true;
}

// A storage folder: an existing local folder that the client itself may read and write, since
// the setup program fetches files into it (and removes old ones) with the service's rights.
DWORD CheckStorageFolder(const std::string &strFolder, HANDLE hClientToken) {
  if (strFolder.size() < 3 || strFolder.size() >= MAX_PATH || strFolder[1] != ':' || strFolder[2] != '\\')
    return ERROR_INVALID_PARAMETER;
  for (char c : strFolder)
    if ((unsigned char)c < 0x20 || strchr("\"*?<>|", c)) return ERROR_INVALID_PARAMETER;
  DWORD dwAttributes = GetFileAttributesA(strFolder.c_str());
  if (dwAttributes == INVALID_FILE_ATTRIBUTES || !(dwAttributes & FILE_ATTRIBUTE_DIRECTORY)) return ERROR_PATH_NOT_FOUND;
  const SECURITY_INFORMATION si = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  DWORD cbNeeded = 0;
  GetFileSecurityA(strFolder.c_str(), si, nullptr, 0, &cbNeeded);
  if (cbNeeded == 0) return ERROR_ACCESS_DENIED;
  std::vector<BYTE> sd(cbNeeded);
  if (!GetFileSecurityA(strFolder.c_str(), si, sd.data(), cbNeeded, &cbNeeded)) return ERROR_ACCESS_DENIED;
  GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
  PRIVILEGE_SET privileges;
  DWORD cbPrivileges = sizeof privileges, dwGranted = 0;
  BOOL bGranted = FALSE;
  if (!AccessCheck(sd.data(), hClientToken, FILE_GENERIC_READ | FILE_GENERIC_WRITE, &mapping, &privileges,
                   &cbPrivileges, &dwGranted, &bGranted) ||
      !bGranted)
    return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

// Reads the switches after the program.  *pstrOem gets the "/oem" id ("" when there is none).
DWORD CheckArguments(const std::vector<std::string> &tokens, HANDLE hClientToken, std::string *pstrOem) {
  const OperationForm *pOperation = nullptr;
  unsigned nSeen = 0;
  pstrOem->clear();
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string &t = tokens[i];
    const OperationForm *pForm = nullptr;
    for (const OperationForm &f : kOperations)
      if (t == f.pszSwitch) pForm = &f;
    if (pForm) {
      if (pOperation) return ERROR_INVALID_PARAMETER;  // one operation per run
      pOperation = pForm;
      if (pForm->bArgument && (++i >= tokens.size() || !IsPushRequest(tokens[i]))) return ERROR_INVALID_PARAMETER;
      continue;
    }
    unsigned nMod = 0;
    for (const ModifierSwitch &m : kModifiers)
      if (t == m.pszSwitch) nMod = m.mod;
    if (!nMod && !t.empty() && t[0] != '/' && t[0] != '-' && IsOemId(t)) nMod = MOD_STRAY;
    if (!nMod || (nSeen & nMod)) return ERROR_INVALID_PARAMETER;  // unknown, or twice
    nSeen |= nMod;
    if (nMod == MOD_OEM) {
      if (++i >= tokens.size() || !IsOemId(tokens[i])) return ERROR_INVALID_PARAMETER;
      *pstrOem = tokens[i];
    } else if (nMod == MOD_STORAGE) {
      if (++i >= tokens.size()) return ERROR_INVALID_PARAMETER;
      DWORD dwError = CheckStorageFolder(tokens[i], hClientToken);
      if (dwError != ERROR_SUCCESS) return dwError;
    }
  }
  if (!pOperation || (nSeen & ~pOperation->nAllowed)) return ERROR_INVALID_PARAMETER;
  return ERROR_SUCCESS;
}

// ---- The program ----

// A value of the product's key, bounded and terminated; false when it is missing or too long.
bool ReadProductValue(HKEY hKey, const char *pszName, DWORD dwMaxSize, std::vector<BYTE> *pData, DWORD *pdwType) {
  DWORD cb = 0;
  if (RegQueryValueExA(hKey, pszName, nullptr, pdwType, nullptr, &cb) != ERROR_SUCCESS || cb > dwMaxSize) return false;
  pData->assign(cb + 1, 0);
  if (RegQueryValueExA(hKey, pszName, nullptr, pdwType, pData->data(), &cb) != ERROR_SUCCESS) return false;
  pData->resize(cb);
  return true;
}

// The setup folder of the installed product of the OEM id (empty: the plain product), as its
// registry key names it; ERROR_FILE_NOT_FOUND when the product is not installed.
DWORD ProductSetupFolder(const std::string &strOem, std::string *pstrFolder) {
  std::string strKey = "Software\\Brenn Software\\Tovak\\";
  if (!strOem.empty()) strKey += strOem + "\\";
  strKey += "4.0";
  HKEY hKey = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, strKey.c_str(), 0, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS)
    return ERROR_FILE_NOT_FOUND;
  std::vector<BYTE> version, folder;
  DWORD dwType = 0;
  bool bInstalled = ReadProductValue(hKey, "SetupVersion", 4, &version, &dwType) &&
                    (ReadProductValue(hKey, "Tovak4ProgramFolder", MAX_PATH, &folder, &dwType) ||
                     ReadProductValue(hKey, "Tovak4ProgramPath", MAX_PATH, &folder, &dwType)) &&
                    dwType == REG_SZ;
  RegCloseKey(hKey);
  std::string strProduct(folder.begin(), folder.end());
  strProduct = strProduct.substr(0, strProduct.find('\0'));
  if (!bInstalled || strProduct.empty()) return ERROR_FILE_NOT_FOUND;
  char szFull[MAX_PATH];
  DWORD cch = GetFullPathNameA((strProduct + "\\setup").c_str(), sizeof szFull, szFull, nullptr);
  if (cch == 0 || cch >= sizeof szFull) return ERROR_FILE_NOT_FOUND;
  *pstrFolder = szFull;
  return ERROR_SUCCESS;
}

// "setup.ovr", "tovak.setup" and "tovak01.setup" to "tovak99.setup".
bool IsSetupProgramName(const char *pszName) {
  if (lstrcmpiA(pszName, "setup.ovr") == 0 || lstrcmpiA(pszName, "tovak.setup") == 0) return true;
  for (int n = 1; n <= 99; ++n) {
    char szCopy[32];
    wsprintfA(szCopy, "tovak%02d.setup", n);
    if (lstrcmpiA(pszName, szCopy) == 0) return true;
  }
  return false;
}

// The requested program must be the product's setup program: its full path, in the setup folder.
DWORD CheckProgram(const std::string &strProgram, const std::string &strSetupFolder, std::string *pstrFull) {
  char szFull[MAX_PATH];
  LPSTR pszName = nullptr;
  DWORD cch = GetFullPathNameA(strProgram.c_str(), sizeof szFull, szFull, &pszName);
  if (cch == 0 || cch >= sizeof szFull || !pszName || pszName == szFull) return ERROR_ACCESS_DENIED;
  std::string strFolder(szFull, size_t(pszName - szFull - 1));
  if (lstrcmpiA(strFolder.c_str(), strSetupFolder.c_str()) != 0 || !IsSetupProgramName(pszName))
    return ERROR_ACCESS_DENIED;
  *pstrFull = szFull;
  return ERROR_SUCCESS;
}

}  // namespace

void SplitSetupCommandLine(const std::string &strLine, std::vector<std::string> *pTokens) {
  enum { BETWEEN, QUOTED, PLAIN } state = BETWEEN;
  std::string strToken;
  for (char c : strLine) {
    bool bPrintable = c >= 0x21 && c <= 0x7E;
    if (state == BETWEEN) {
      if (!bPrintable) continue;
      state = c == '"' ? QUOTED : PLAIN;
      strToken = c == '"' ? std::string() : std::string(1, c);
    } else if (state == QUOTED) {
      if (c == '"') {
        pTokens->push_back(strToken);
        state = BETWEEN;
      } else {
        strToken += c;
      }
    } else if (bPrintable) {
      strToken += c;
    } else {
      pTokens->push_back(strToken);
      state = BETWEEN;
    }
  }
  if (state != BETWEEN) pTokens->push_back(strToken);
}

DWORD AdmitRequest(const PipeRequest &request, HANDLE hClientToken, AdmittedRequest *pAdmitted) {
  // The library's command line: the program's path in quotes, then a blank and the switches.
  const std::string strQuoted = "\"" + request.strProgram + "\"";
  const std::string &strLine = request.strCommandLine;
  if (request.strProgram.empty() || strLine.compare(0, strQuoted.size(), strQuoted) != 0 ||
      (strLine.size() > strQuoted.size() && strLine[strQuoted.size()] != ' '))
    return ERROR_INVALID_PARAMETER;
  std::string strArguments = strLine.size() > strQuoted.size() ? strLine.substr(strQuoted.size() + 1) : std::string();
  std::vector<std::string> tokens;
  SplitSetupCommandLine(strArguments, &tokens);
  std::string strOem;
  DWORD dwError = CheckArguments(tokens, hClientToken, &strOem);
  if (dwError != ERROR_SUCCESS) return dwError;
  std::string strSetupFolder;
  dwError = ProductSetupFolder(strOem, &strSetupFolder);
  if (dwError != ERROR_SUCCESS) return dwError;
  dwError = CheckProgram(request.strProgram, strSetupFolder, &pAdmitted->strProgram);
  if (dwError != ERROR_SUCCESS) return dwError;
  pAdmitted->strArguments = strArguments;
  return ERROR_SUCCESS;
}
