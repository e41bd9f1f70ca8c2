// The product's installation steps on a fresh machine: the program's context rebuilt on it, the
// package manager's selections cleared, the log started afresh.
#ifndef TESTS_ENGINE_STEPS_FIXTURE_H
#define TESTS_ENGINE_STEPS_FIXTURE_H

#include <fstream>
#include <new>
#include <sstream>
#include <string>

#include "engine_fixture.h"
#include "foundation/context.h"
#include "foundation/setuplog.h"
#include "update/packagemanager.h"
#include "update/tables.h"

class StepsTest : public EngineTest {
protected:
  void SetUp() override { UseStepsMachine("XP"); }
  void TearDown() override {
    g_SetupLog.Release();
    EngineTest::TearDown();
    RebuildContext();
  }

  // A fresh machine of the profile with the program's context built on it, as at the start
  // of a run.
  void UseStepsMachine(const char *pszProfile) {
    UseMachine(pszProfile);
    RebuildContext();
    g_PackageManager.m_Components.ClearAll();
    g_PackageManager.m_PartSet.SetAll();
    g_SetupLog.Release();
    g_SetupLog.Start();
  }

  static void RebuildContext() {
    g_Setup.~SGW32P();
    new (&g_Setup) SGW32P();
  }

  // The default program folder, on the host and as Windows names it.
  std::string ProgramHost(const std::string &strRel = "") const {
    return DriveC("Program Files/Brenn Software/Tovak4" + (strRel.empty() ? "" : "/" + strRel));
  }
  static std::string ProgramPath(const std::string &strRel = "") {
    return "C:\\Program Files\\Brenn Software\\Tovak4" + (strRel.empty() ? "" : "\\" + strRel);
  }

  static std::string ReadHost(const std::string &strPath) {
    std::ifstream in(strPath, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  static std::string Profile(const std::string &strFile, const char *pszSection, const char *pszKey,
                             const char *pszDefault = "<none>") {
    char sz[1024];
    GetPrivateProfileStringA(pszSection, pszKey, pszDefault, sz, sizeof sz, strFile.c_str());
    return sz;
  }

  static std::string RegText(HKEY hRoot, const char *pszKey, const char *pszValue) {
    HKEY hKey;
    if (RegOpenKeyExA(hRoot, pszKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS) return "<no key>";
    char sz[1024] = "";
    DWORD cb = sizeof sz - 1, dwType = 0;
    LONG n = RegQueryValueExA(hKey, pszValue, nullptr, &dwType, (BYTE *)sz, &cb);
    RegCloseKey(hKey);
    if (n != ERROR_SUCCESS) return "<none>";
    if (dwType == REG_DWORD) return std::to_string(*(DWORD *)sz);
    return sz;
  }

  static bool KeyExists(HKEY hRoot, const char *pszKey) {
    HKEY hKey;
    if (RegOpenKeyExA(hRoot, pszKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS) return false;
    RegCloseKey(hKey);
    return true;
  }

  static int ComponentIndex(const char *pszName) {
    for (int i = 0; i < COMPONENT_COUNT; ++i)
      if (strcmp(ComponentTable[i].m_pszName, pszName) == 0) return i;
    ADD_FAILURE() << pszName;
    return 0;
  }
  static void Select(int nComponent, bool bSelected = true) {
    g_PackageManager.m_Components.SetBit(nComponent, bSelected);
  }
};

#endif
