// A fresh simulated machine per test, made from a named profile.
#ifndef TESTS_ENGINE_ENGINE_FIXTURE_H
#define TESTS_ENGINE_ENGINE_FIXTURE_H

#include <gtest/gtest.h>
#include <stdlib.h>
#include <windows.h>
#include <w32layer.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "machine_control.h"

#include "foundation/context.h"
#include "foundation/setuplog.h"

// The machine the test binary's global objects were built on.
const char *ScratchMachineFolder();

// True when the program's log holds an entry with exactly this text.
inline bool SetupLogHas(const std::string &strText) {
  for (size_t i = 0; i < g_SetupLog.GetCount(); ++i)
    if (g_SetupLog.GetEntry(i).m_strText == strText) return true;
  return false;
}

class EngineTest : public ::testing::Test {
protected:
  void TearDown() override {
    setenv("W32_MACHINE", ScratchMachineFolder(), 1);
    W32ReloadMachine();
    // A test may have given the context the system of its own machine.
    g_Setup.m_OsVersion.dwOSVersionInfoSize = sizeof(g_Setup.m_OsVersion);
    GetVersionExA(&g_Setup.m_OsVersion);
    std::error_code ec;
    if (!m_strRoot.empty()) std::filesystem::remove_all(m_strRoot, ec);
  }

  // Makes a machine from the named profile (with the user's language and the ANSI code page
  // when given) and points this process at it.
  void UseMachine(const char *pszProfile, LANGID wUserLanguage = 0, UINT nAnsiCodePage = 0) {
    if (m_strRoot.empty()) {
      const char *pszBase = getenv("TOVAK_TEST_TMP");
      std::string strTemplate = std::string(pszBase && *pszBase ? pszBase : "/tmp") + "/tsengine-test-XXXXXX";
      ASSERT_NE(mkdtemp(&strTemplate[0]), nullptr);
      m_strRoot = strTemplate;
    }
    W32Profile profile;
    ASSERT_TRUE(W32FindNamedProfile(pszProfile, &profile)) << pszProfile;
    if (wUserLanguage) profile.wUserLanguage = wUserLanguage;
    if (nAnsiCodePage) profile.nAnsiCodePage = nAnsiCodePage;
    m_strMachine = m_strRoot + "/" + pszProfile + "-" + std::to_string(++m_nMachines);
    ASSERT_TRUE(W32CreateMachine(m_strMachine.c_str(), &profile)) << pszProfile;
    setenv("W32_MACHINE", m_strMachine.c_str(), 1);
    W32ReloadMachine();
  }

  // Host path of a file on drive C: of the machine ("Program Files/x").
  std::string DriveC(const std::string &strRel) const { return MachineDriveC(m_strMachine) + strRel; }

  static void WriteHost(const std::string &strPath, const std::string &strData) {
    std::filesystem::create_directories(std::filesystem::path(strPath).parent_path());
    std::ofstream out(strPath, std::ios::binary | std::ios::trunc);
    out << strData;
  }

  static LONG SetRegDword(const char *pszKey, const char *pszValue, DWORD dwValue) {
    HKEY hKey;
    LONG n = RegCreateKeyExA(HKEY_LOCAL_MACHINE, pszKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr);
    if (n != ERROR_SUCCESS) return n;
    n = RegSetValueExA(hKey, pszValue, 0, REG_DWORD, (const BYTE *)&dwValue, sizeof(dwValue));
    RegCloseKey(hKey);
    return n;
  }

  static LONG SetRegString(const char *pszKey, const char *pszValue, const char *pszText) {
    HKEY hKey;
    LONG n = RegCreateKeyExA(HKEY_LOCAL_MACHINE, pszKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr);
    if (n != ERROR_SUCCESS) return n;
    n = RegSetValueExA(hKey, pszValue, 0, REG_SZ, (const BYTE *)pszText, (DWORD)strlen(pszText) + 1);
    RegCloseKey(hKey);
    return n;
  }

  static LONG DeleteRegValue(const char *pszKey, const char *pszValue) {
    HKEY hKey;
    LONG n = RegOpenKeyExA(HKEY_LOCAL_MACHINE, pszKey, 0, KEY_ALL_ACCESS, &hKey);
    if (n != ERROR_SUCCESS) return n;
    n = RegDeleteValueA(hKey, pszValue);
    RegCloseKey(hKey);
    return n;
  }

  std::string m_strRoot;
  std::string m_strMachine;
  int m_nMachines = 0;
};

#endif
