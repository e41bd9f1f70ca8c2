// What the provider's tests share: a fresh machine and the clients' settings written there.
#ifndef TESTS_IMGUARD_FIXTURE_H
#define TESTS_IMGUARD_FIXTURE_H

#include "machine_fixture.h"

#include <windows.h>

#include <string>

class ProviderTest : public MachineTest {
protected:
  // Sets a value, making its key.
  static void SetValue(HKEY hRoot, const std::string &strKey, const char *pszName, DWORD dwType, const void *pData,
                       DWORD cb) {
    HKEY h;
    ASSERT_EQ(RegCreateKeyExA(hRoot, strKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr), 0) << strKey;
    ASSERT_EQ(RegSetValueExA(h, pszName, 0, dwType, static_cast<const BYTE *>(pData), cb), 0) << pszName;
    RegCloseKey(h);
  }
  static void SetText(HKEY hRoot, const std::string &strKey, const char *pszName, const std::string &strText) {
    SetValue(hRoot, strKey, pszName, REG_SZ, strText.c_str(), DWORD(strText.size() + 1));
  }
  static void SetDword(HKEY hRoot, const std::string &strKey, const char *pszName, DWORD dw) {
    SetValue(hRoot, strKey, pszName, REG_DWORD, &dw, sizeof dw);
  }
  static void MakeKey(HKEY hRoot, const std::string &strKey) {
    HKEY h;
    ASSERT_EQ(RegCreateKeyExA(hRoot, strKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr), 0);
    RegCloseKey(h);
  }

  // A value as it stands: its type and bytes, or false when it is missing.
  static bool GetValue(HKEY hRoot, const std::string &strKey, const char *pszName, DWORD *pdwType, std::string *pData) {
    HKEY h;
    if (RegOpenKeyExA(hRoot, strKey.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
    BYTE buf[1024];
    DWORD cb = sizeof buf;
    LONG n = RegQueryValueExA(h, pszName, nullptr, pdwType, buf, &cb);
    RegCloseKey(h);
    if (n != ERROR_SUCCESS) return false;
    pData->assign(reinterpret_cast<char *>(buf), cb);
    return true;
  }
  static DWORD GetDword(HKEY hRoot, const std::string &strKey, const char *pszName) {
    DWORD dwType = 0;
    std::string str;
    if (!GetValue(hRoot, strKey, pszName, &dwType, &str) || dwType != REG_DWORD || str.size() != 4) return 0xDEADBEEF;
    DWORD dw;
    memcpy(&dw, str.data(), 4);
    return dw;
  }
  static std::string GetText(HKEY hRoot, const std::string &strKey, const char *pszName) {
    DWORD dwType = 0;
    std::string str;
    if (!GetValue(hRoot, strKey, pszName, &dwType, &str)) return "<missing>";
    if (!str.empty() && str.back() == 0) str.pop_back();
    return str;
  }

  // MSN Messenger keeps its folder as UTF-16 text in a binary value.
  static void SetMsnFolder(const std::string &strKey, const std::string &strFolder) {
    std::u16string ws(strFolder.begin(), strFolder.end());
    SetValue(HKEY_CURRENT_USER, strKey, "FtReceiveFolder", REG_BINARY, ws.c_str(), DWORD((ws.size() + 1) * 2));
  }
};

#endif
