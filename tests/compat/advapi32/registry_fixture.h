// A fresh machine per registry test, with the helpers the registry tests share.
#ifndef TESTS_COMPAT_ADVAPI32_REGISTRY_FIXTURE_H
#define TESTS_COMPAT_ADVAPI32_REGISTRY_FIXTURE_H

#include "machine_fixture.h"

#include <windows.h>

class RegistryFixture : public MachineTest {
protected:
  void TearDown() override {
    W32SetProcessIdentity(nullptr, 0);
    MachineTest::TearDown();
  }

  // Creates (or opens) a key with full access; pszClass is the class of a new key.
  static HKEY Create(HKEY hRoot, const char *pszPath, DWORD *pdwDisposition = nullptr, const char *pszClass = nullptr) {
    HKEY h = nullptr;
    EXPECT_EQ(RegCreateKeyExA(hRoot, pszPath, 0, const_cast<LPSTR>(pszClass), 0, KEY_ALL_ACCESS, nullptr, &h,
                              pdwDisposition),
              0)
        << pszPath;
    return h;
  }

  static bool KeyExists(HKEY hRoot, const char *pszPath) {
    HKEY h;
    if (RegOpenKeyExA(hRoot, pszPath, 0, KEY_READ, &h)) return false;
    RegCloseKey(h);
    return true;
  }
};

#endif
