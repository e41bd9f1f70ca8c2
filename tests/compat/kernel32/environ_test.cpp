// The environment of the simulated process: its variables from the profile and the host,
// reading, setting and expanding them, and the temporary folder.
#include "machine_fixture.h"

#include <string.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// Checks which environment variables a simulated program sees and how the Win32 calls read,
// change, expand and list them. Tests ask through Get and Expand, which turn buffers and return
// codes into strings that compare easily, and UseProfile changes the simulated Windows in the
// middle of a test. Host variables prefixed W32ENV_ join under the rest of their name once
// W32ResetEnvironment has run, so a test sets them first and resets afterwards. TearDown undoes
// both steps, because the host's variables outlast a single test.
class EnvironmentTest : public MachineTest {
protected:
  // The host variables go before the reset, or the rebuilt environment would pick them up again.
  void TearDown() override {
    for (const char *psz : {"W32ENV_TOVAK_TEST", "W32ENV_windir", "W32_ENV_BLOCK", "W32ENV_ONLY"}) unsetenv(psz);
    W32ResetEnvironment();
    MachineTest::TearDown();
  }

  // Returns void because ASSERT_TRUE needs it; a failed lookup leaves this helper before a machine
  // is made from an unfilled profile.
  void UseProfile(const char *pszProfile) {
    W32Profile p;
    ASSERT_TRUE(W32FindNamedProfile(pszProfile, &p));
    UseNewMachine(pszProfile, p);
  }

  static std::string Get(const char *pszName) {
    char sz[512];
    DWORD n = GetEnvironmentVariableA(pszName, sz, sizeof sz);
    if (n == 0) return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? "<none>" : "";
    EXPECT_EQ(n, strlen(sz));
    return sz;
  }

  static std::string Expand(const char *psz) {
    char sz[512];
    DWORD n = ExpandEnvironmentStringsA(psz, sz, sizeof sz);
    // Unlike GetEnvironmentVariableA, this count includes the terminator, so expanding "" gives 1.
    EXPECT_EQ(n, strlen(sz) + 1);
    return sz;
  }
};

TEST_F(EnvironmentTest, VariablesOfTheProfile) {
  EXPECT_EQ(Get("SystemRoot"), "C:\\WINDOWS");
  EXPECT_EQ(Get("WINDIR"), "C:\\WINDOWS");
  EXPECT_EQ(Get("OS"), "Windows_NT");
  EXPECT_EQ(Get("ComSpec"), "C:\\WINDOWS\\system32\\cmd.exe");
  EXPECT_EQ(Get("ProgramFiles"), "C:\\Program Files");
  EXPECT_EQ(Get("CommonProgramFiles"), "C:\\Program Files\\Common Files");
  EXPECT_EQ(Get("USERPROFILE"), "C:\\Documents and Settings\\User");
  EXPECT_EQ(Get("ALLUSERSPROFILE"), "C:\\Documents and Settings\\All Users");
  EXPECT_EQ(Get("TEMP"), "C:\\Documents and Settings\\User\\Local Settings\\Temp");
  EXPECT_EQ(Get("COMPUTERNAME"), "WORKSTATION");
  EXPECT_EQ(Get("USERNAME"), "User");
  EXPECT_EQ(Get("SystemDrive"), "C:");
  EXPECT_EQ(Get("PROCESSOR_ARCHITECTURE"), "x86");
  EXPECT_EQ(Get("PROCESSOR_ARCHITEW6432"), "<none>");
  char szTemp[MAX_PATH];
  // The length excludes the terminator, and the path gains the closing backslash that TEMP itself
  // lacks.
  DWORD n = GetTempPathA(sizeof szTemp, szTemp);
  EXPECT_EQ(n, strlen(szTemp));
  EXPECT_STREQ(szTemp, "C:\\Documents and Settings\\User\\Local Settings\\Temp\\");
}

TEST_F(EnvironmentTest, VariablesDependOnTheWindowsVersion) {
  UseProfile("98");
  EXPECT_EQ(Get("windir"), "C:\\WINDOWS");
  EXPECT_EQ(Get("COMSPEC"), "C:\\WINDOWS\\COMMAND.COM");
  EXPECT_EQ(Get("OS"), "<none>");
  EXPECT_EQ(Get("USERPROFILE"), "<none>");
  EXPECT_EQ(Get("TEMP"), "C:\\WINDOWS\\TEMP");
  UseProfile("XP64");
  // A 32-bit process on 64-bit Windows is told x86 here; the real processor shows in
  // PROCESSOR_ARCHITEW6432.
  EXPECT_EQ(Get("PROCESSOR_ARCHITECTURE"), "x86");
  EXPECT_EQ(Get("PROCESSOR_ARCHITEW6432"), "AMD64");
  EXPECT_EQ(Get("ProgramFiles"), "C:\\Program Files (x86)");
}

TEST_F(EnvironmentTest, ReadSetAndRemove) {
  char sz[4];
  // "C:\WINDOWS" has 10 characters, plus the terminator makes 11; the four bytes of sz cannot hold
  // it.
  EXPECT_EQ(GetEnvironmentVariableA("windir", sz, sizeof sz), 11u);  // the size needed
  EXPECT_EQ(GetEnvironmentVariableA("NO_SUCH_VARIABLE", sz, sizeof sz), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ENVVAR_NOT_FOUND));
  EXPECT_TRUE(SetEnvironmentVariableA("Tovak_Dir", "C:\\Tovak"));
  EXPECT_EQ(Get("TOVAK_DIR"), "C:\\Tovak");
  // Another spelling of the name replaces the value instead of adding a second variable.
  EXPECT_TRUE(SetEnvironmentVariableA("TOVAK_DIR", "D:\\x"));
  EXPECT_EQ(Get("tovak_dir"), "D:\\x");
  // A null value removes the variable, which differs from setting it to "".
  EXPECT_TRUE(SetEnvironmentVariableA("tovak_dir", nullptr));
  EXPECT_EQ(Get("TOVAK_DIR"), "<none>");
  // "=" separates name and value in the block, so a name cannot contain it.
  EXPECT_FALSE(SetEnvironmentVariableA("A=B", "c"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // The temporary folder follows the environment.
  EXPECT_TRUE(SetEnvironmentVariableA("TMP", "C:\\Temp2"));
  char szTemp[MAX_PATH];
  // TMP is looked at before TEMP, which still holds the profile's folder.
  GetTempPathA(sizeof szTemp, szTemp);
  EXPECT_STREQ(szTemp, "C:\\Temp2\\");
  // "C:\Temp2\" is 9 characters and the terminator makes 10.
  EXPECT_EQ(GetTempPathA(3, szTemp), 10u);
}

TEST_F(EnvironmentTest, ExpansionFollowsWindowsRules) {
  // An unknown name stays with both its percent signs, and its closing sign does not open the next
  // name: in "%UNDEFINED%windir%" the rest is plain text. A sign without a partner stays too.
  struct Case {
    const char *pszIn, *pszOut;
  } cases[] = {
      {"%SystemRoot%\\system32", "C:\\WINDOWS\\system32"},
      {"%systemroot%", "C:\\WINDOWS"},
      {"%UNDEFINED%\\x", "%UNDEFINED%\\x"},
      {"%UNDEFINED%windir%", "%UNDEFINED%windir%"},
      {"100%", "100%"},
      {"%%", "%%"},
      {"%windir%%SystemDrive%", "C:\\WINDOWSC:"},
      {"a%windir", "a%windir"},
      {"", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.pszIn);
    EXPECT_EQ(Expand(c.pszIn), c.pszOut);
  }
  char sz[8];
  // "C:\WINDOWS\x" is 12 characters, 13 with the terminator.
  EXPECT_EQ(ExpandEnvironmentStringsA("%windir%\\x", sz, sizeof sz), 13u);  // too small: the size needed
  EXPECT_EQ(ExpandEnvironmentStringsA("%windir%\\x", nullptr, 0), 13u);
}

TEST_F(EnvironmentTest, HostVariablesJoinTheEnvironment) {
  setenv("W32ENV_TOVAK_TEST", "42", 1);
  setenv("W32ENV_windir", "D:\\WIN", 1);
  W32ResetEnvironment();
  EXPECT_EQ(Get("tovak_test"), "42");
  // A host variable wins over the profile's variable of the same name, while the others, such as
  // SystemRoot, stay.
  EXPECT_EQ(Get("WINDIR"), "D:\\WIN");
  EXPECT_EQ(Get("SystemRoot"), "C:\\WINDOWS");
  // A block passed to a child is the whole environment.
  setenv("W32_ENV_BLOCK", "1", 1);
  setenv("W32ENV_ONLY", "1", 1);
  unsetenv("W32ENV_TOVAK_TEST");
  unsetenv("W32ENV_windir");
  W32ResetEnvironment();
  EXPECT_EQ(Get("ONLY"), "1");
  EXPECT_EQ(Get("SystemRoot"), "<none>");
}

TEST_F(EnvironmentTest, EnvironmentBlockIsSorted) {
  SetEnvironmentVariableA("aaa_first", "1");
  LPCH pBlock = GetEnvironmentStringsA();
  ASSERT_NE(pBlock, nullptr);
  std::vector<std::string> names;
  // The block is a run of "name=value" strings, each with its own terminator, and an empty string
  // ends it.
  for (const char *p = pBlock; *p; p += strlen(p) + 1) names.push_back(std::string(p, strchr(p, '=')));
  FreeEnvironmentStringsA(pBlock);
  ASSERT_FALSE(names.empty());
  // The order ignores case: by plain character codes "aaa_first" would come after the names in
  // capitals.
  EXPECT_EQ(names.front(), "aaa_first");
  // Strictly less, so two names that differ in case alone would fail as well.
  for (size_t i = 1; i < names.size(); ++i) EXPECT_LT(_stricmp(names[i - 1].c_str(), names[i].c_str()), 0);
}

}  // namespace
