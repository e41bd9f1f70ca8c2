#include "accountrights.h"

#include <string>
#include <vector>

#include "../foundation/context.h"
#include "../foundation/regutil.h"
#include "../foundation/secutil.h"
#include "../foundation/setuplog.h"
#include "../foundation/textutil.h"

namespace {

const char kRecordKey[] = "Software\\Brenn Software\\AccountRights";

const char *const kRights[] = {"SeServiceLogonRight", "SeTcbPrivilege", "SeIncreaseQuotaPrivilege",
                               "SeAssignPrimaryTokenPrivilege"};

// A right's name as the local security authority takes it.
struct WideName {
  explicit WideName(const char *pszName) { AnsiToWide(pszName, wsz, 64); }
  WCHAR wsz[64];
};

std::string RecordKey(const char *pszRight) { return std::string(kRecordKey) + "\\" + pszRight; }

// The holders recorded for an account's right (a multi-string); false when there is no record.
bool ReadHolders(const std::string &strKey, const char *pszAccount, std::vector<std::string> *pHolders) {
  HKEY hKey;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, strKey.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS) return false;
  std::vector<char> vData(8192, '\0');
  DWORD cb = (DWORD)vData.size() - 2, dwType = 0;
  LONG lRead = RegQueryValueExA(hKey, pszAccount, nullptr, &dwType, (BYTE *)vData.data(), &cb);
  RegCloseKey(hKey);
  if (lRead != ERROR_SUCCESS || dwType != REG_MULTI_SZ) return false;
  for (const char *p = vData.data(); *p; p += lstrlenA(p) + 1) pHolders->push_back(p);
  return true;
}

void WriteHolders(const std::string &strKey, const char *pszAccount, const std::vector<std::string> &holders) {
  if (holders.empty()) {
    regDeleteValue(HKEY_LOCAL_MACHINE, strKey.c_str(), pszAccount);
    return;
  }
  std::string strData;
  for (const std::string &str : holders) strData += str + '\0';
  strData += '\0';
  HKEY hKey;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, strKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &hKey, nullptr) !=
      ERROR_SUCCESS)
    return;
  RegSetValueExA(hKey, pszAccount, 0, REG_MULTI_SZ, (const BYTE *)strData.data(), (DWORD)strData.size());
  RegCloseKey(hKey);
}

bool SameText(const std::string &a, const std::string &b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

// The accounts (value names) of one right's record.
std::vector<std::string> RecordedAccounts(const std::string &strKey) {
  std::vector<std::string> accounts;
  HKEY hKey;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, strKey.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS) return accounts;
  for (DWORD i = 0;; ++i) {
    char szName[256];
    DWORD cch = sizeof szName;
    if (RegEnumValueA(hKey, i, szName, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    accounts.push_back(szName);
  }
  RegCloseKey(hKey);
  return accounts;
}

}  // namespace

const char *ProductRightName(ProductRight right) { return kRights[right]; }

bool HasProductRight(const char *pszAccount, ProductRight right) {
  return secHasAccountRight(pszAccount, WideName(kRights[right]).wsz);
}

DWORD GrantProductRight(const char *pszAccount, ProductRight right) {
  bool bHeld = HasProductRight(pszAccount, right);
  DWORD dwResult = bHeld ? 0 : secSetAccountRight(pszAccount, WideName(kRights[right]).wsz, true);
  if (dwResult == 0) RecordProductRight(pszAccount, right, bHeld);
  return dwResult;
}

void RecordProductRight(const char *pszAccount, ProductRight right, bool bHeldBefore) {
  if (!g_Setup.CheckOs(OS_WINNT)) return;
  std::string strKey = RecordKey(kRights[right]);
  std::vector<std::string> holders;
  bool bRecorded = ReadHolders(strKey, pszAccount, &holders);
  // The account's own right, which no installation of the product gave.
  if (bHeldBefore && !bRecorded) return;
  for (const std::string &str : holders)
    if (SameText(str, g_Setup.m_strProductKey)) return;
  holders.push_back(g_Setup.m_strProductKey);
  WriteHolders(strKey, pszAccount, holders);
}

void RevokeProductRights() {
  for (const char *pszRight : kRights) {
    std::string strKey = RecordKey(pszRight);
    for (const std::string &strAccount : RecordedAccounts(strKey)) {
      std::vector<std::string> holders, kept;
      if (!ReadHolders(strKey, strAccount.c_str(), &holders)) continue;
      for (const std::string &str : holders)
        if (!SameText(str, g_Setup.m_strProductKey)) kept.push_back(str);
      if (kept.size() == holders.size()) continue;
      WriteHolders(strKey, strAccount.c_str(), kept);
      if (kept.empty()) {
        DWORD dw = secSetAccountRight(strAccount.c_str(), WideName(pszRight).wsz, false);
        g_SetupLog.Printf(dw ? LOG_MIN : LOG_VRB, LOGCAT_SYSTEM, "Right %s of %s revoked, code:0x%08X", pszRight,
                          strAccount.c_str(), dw);
      }
    }
    regDeleteEmptyKeys(HKEY_LOCAL_MACHINE, strKey.c_str(), 1);
  }
}
