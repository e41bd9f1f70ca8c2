// The product's installation steps on a fresh machine: the program's context rebuilt on it, the
// package manager's selections cleared, the log started afresh.
#ifndef TESTS_ENGINE_STEPS_FIXTURE_H
#define TESTS_ENGINE_STEPS_FIXTURE_H

#include <fstream>
#include <new>
#include <sstream>
#include <string>

#include "engine_fixture.h"
#include "machine_control.h"
#include "foundation/context.h"
#include "foundation/setuplog.h"
#include "update/packagemanager.h"
#include "update/tables.h"
#include "release.h"

class StepsTest : public EngineTest {
protected:
  // The steps' tests read back what the product's steps left on a machine of the layer: the
  // program's context rebuilt on it, the machine's own short names, services and accounts.
  void SetUp() override {
    NEEDS_MACHINE_CONTROL("the product's steps on a machine of the layer");
    UseStepsMachine("XP");
  }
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
  // Writes a program file as its package holds it (the bytes of its row) to its place; returns
  // its Windows path.
  static std::string PlaceProgramFile(const char *pszFolder, const char *pszName) {
    static toolkit::Manifest s_manifest;
    static bool s_bLoaded = false;
    std::string strErr;
    if (!s_bLoaded) s_bLoaded = toolkit::LoadManifest(toolkit::DefaultManifestFile(), &s_manifest, &strErr);
    EXPECT_TRUE(s_bLoaded) << strErr;
    for (int i = 0; i < PROGRAM_FILE_COUNT; ++i) {
      const ProgramFileRecord &row = ProgramFileTable[i];
      if (lstrcmpiA(row.m_pszFolder, pszFolder) != 0 || lstrcmpiA(row.m_pszName, pszName) != 0) continue;
      toolkit::Bytes bytes =
          toolkit::ProgramFileContent(s_manifest, (size_t)i, PackageTable[PackageOfFile(i)].m_dwBuiltinVersion);
      std::string strPath;
      g_Setup.ExpandPath(strPath, row.m_pszFolder, row.m_pszName);
      WriteWindowsFile(strPath, std::string(bytes.begin(), bytes.end()));
      return strPath;
    }
    ADD_FAILURE() << pszFolder << pszName;
    return "";
  }
  // Writes a file of the machine by its Windows path, making its folders.
  static void WriteWindowsFile(const std::string &strPath, const std::string &strData) {
    for (size_t n = strPath.find('\\', 3); n != std::string::npos; n = strPath.find('\\', n + 1))
      CreateDirectoryA(strPath.substr(0, n).c_str(), nullptr);
    HANDLE h = CreateFileA(strPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << strPath;
    DWORD n = 0;
    WriteFile(h, strData.data(), (DWORD)strData.size(), &n, nullptr);
    CloseHandle(h);
  }
  static std::string ReadWindowsFile(const std::string &strPath) {
    std::string str;
    HANDLE h = CreateFileA(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    char buf[65536];
    DWORD n = 0;
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n) str.append(buf, n);
    CloseHandle(h);
    return str;
  }

  static void Select(int nComponent, bool bSelected = true) {
    g_PackageManager.m_Components.SetBit(nComponent, bSelected);
  }
};

#endif
