// A fresh machine per test with the system helpers' surroundings of the test: log lines are
// collected, created folders get the access of the test's zones, and restart operations are
// recorded instead of carried out.
#ifndef TESTS_FOUNDATION_SYSHELPER_FIXTURE_H
#define TESTS_FOUNDATION_SYSHELPER_FIXTURE_H

#include <windows.h>
#include <aclapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation_fixture.h"
#include "foundation/helperenv.h"

class SysHelperTest : public FoundationTest {
protected:
  void SetUp() override {
    FoundationTest::SetUp();
    W32ResetEnvironment();
    m_env = HelperEnv{this, &CollectLine, nullptr, &ZoneAccess, nullptr, &IsPending};
    SetHelperEnv(&m_env);
  }
  void TearDown() override {
    SetHelperEnv(nullptr);
    W32SetProcessIdentity(nullptr, 0);
    W32SetClock(W32_CLOCK_REAL, 0);
    FoundationTest::TearDown();
    W32ResetEnvironment();
  }

  // A machine of another profile ("98", "NT4" ...), with the same surroundings.
  void UseProfile(const char *pszProfile) {
    MakeMachine(DefaultProfile(pszProfile));
    W32ResetEnvironment();
  }

  // Restart operations are recorded ("delete <path>" or "rename <source> <target>"); a deletion
  // is tried at once first unless it must wait.
  void RecordRestartOperations() { m_env.pfnRenameOnReboot = &RecordRename; }

  // Is there a log line with exactly this text (and this level, when one is given)?
  bool Logged(const std::string &strText, int nLevel = -1) const {
    for (const Line &l : m_lines)
      if (l.strText == strText && (nLevel < 0 || l.nLevel == nLevel)) return true;
    return false;
  }

  static void PutFile(const char *pszPath, const std::string &strData) {
    HANDLE h = CreateFileA(pszPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << pszPath;
    DWORD n = 0;
    ::WriteFile(h, strData.data(), (DWORD)strData.size(), &n, nullptr);
    CloseHandle(h);
  }
  static std::string GetFile(const char *pszPath) {
    HANDLE h = CreateFileA(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    std::string str(65536, '\0');
    DWORD n = 0;
    ::ReadFile(h, &str[0], (DWORD)str.size(), &n, nullptr);
    CloseHandle(h);
    str.resize(n);
    return str;
  }
  // One entry of a file's access list.
  struct AceInfo {
    BYTE flags;
    DWORD mask;
    bool bEveryone;
  };
  // A file's access list as the system code reads it, and whether it is protected (nothing on
  // error).
  static std::vector<AceInfo> DaclOf(const char *pszPath, bool *pbProtected = nullptr) {
    static const BYTE kEveryone[12] = {1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    std::vector<AceInfo> out;
    PACL pDacl = nullptr;
    PSECURITY_DESCRIPTOR pSd = nullptr;
    if (GetNamedSecurityInfoA(pszPath, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &pDacl, nullptr,
                              &pSd))
      return out;
    for (DWORD i = 0; pDacl && i < pDacl->AceCount; ++i) {
      void *p;
      GetAce(pDacl, i, &p);
      ACCESS_ALLOWED_ACE *pAce = (ACCESS_ALLOWED_ACE *)p;
      out.push_back({pAce->Header.AceFlags, pAce->Mask,
                     pAce->Header.AceSize == 20 && memcmp(&pAce->SidStart, kEveryone, sizeof(kEveryone)) == 0});
    }
    if (pbProtected) {
      SECURITY_DESCRIPTOR_CONTROL control = 0;
      DWORD dwRevision;
      GetSecurityDescriptorControl(pSd, &control, &dwRevision);
      *pbProtected = (control & SE_DACL_PROTECTED) != 0;
    }
    LocalFree(pSd);
    return out;
  }

  static bool Exists(const char *pszPath) { return GetFileAttributesA(pszPath) != INVALID_FILE_ATTRIBUTES; }

  struct Line {
    int nLevel, nCategory;
    std::string strText;
  };
  std::vector<Line> m_lines;
  FolderZones m_zones;
  std::vector<std::string> m_restartOps;
  std::vector<std::string> m_pending;  // paths that already wait for the restart
  HelperEnv m_env{};

private:
  static void CollectLine(void *p, int nLevel, int nCategory, const char *pszText) {
    static_cast<SysHelperTest *>(p)->m_lines.push_back({nLevel, nCategory, pszText});
  }
  static int ZoneAccess(void *p, const char *pszFolder) {
    return ZoneFolderAccess(pszFolder, static_cast<SysHelperTest *>(p)->m_zones);
  }
  static bool IsPending(void *p, const char *pszPath) {
    const std::vector<std::string> &v = static_cast<SysHelperTest *>(p)->m_pending;
    return std::find(v.begin(), v.end(), pszPath) != v.end();
  }
  static DWORD RecordRename(void *p, const char *pszSource, const char *pszTarget, bool bRestartAllowed,
                            bool bAlwaysAtRestart, bool bClearAttributes) {
    SysHelperTest *t = static_cast<SysHelperTest *>(p);
    if (bClearAttributes) SetFileAttributesA(pszSource, FILE_ATTRIBUTE_NORMAL);
    if (!pszTarget && !bAlwaysAtRestart && DeleteFileA(pszSource)) return ERROR_SUCCESS;
    DWORD dwError = GetLastError();
    if (!bRestartAllowed && !bAlwaysAtRestart) return dwError;
    t->m_restartOps.push_back(pszTarget ? std::string("rename ") + pszSource + " " + pszTarget
                                        : std::string("delete ") + pszSource);
    return ERROR_SUCCESS;
  }
};

#endif
