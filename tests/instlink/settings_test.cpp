// The state and settings exports through the product's module stand-in (instlinkhost), on a
// machine where the product is installed.
#include "product_fixture.h"

#include <wincrypt.h>

#include "foundation/textutil.h"

using product_fixture::Contains;
using product_fixture::ReadHostFile;
using product_fixture::WriteHostFile;

namespace {

class SettingsTest : public ProductTest {
protected:
  std::string SetupIni() const { return SetupHost("setup.ini"); }
  void WriteSetupIni(const std::string &strText) const { WriteHostFile(SetupIni(), strText); }
  std::string IniValue(const char *pszSection, const char *pszKey) const {
    char sz[4096];
    GetPrivateProfileStringA(pszSection, pszKey, "<none>", sz, sizeof sz,
                             (std::string(kProgramFolder) + "\\setup\\setup.ini").c_str());
    return sz;
  }
};

TEST_F(SettingsTest, ProductLookupByOemName) {
  InstallProduct();
  InstallProduct("acme");
  ASSERT_EQ(SetRegString(OemProductKey("acme"), "Tovak4ProgramFolder", "C:\\Acme"), ERROR_SUCCESS);
  const struct {
    const char *pszOem;
    DWORD dwResult;
    const char *pszPath;
  } kCases[] = {
      {"NULL", 0, "C:\\Program Files\\Brenn Software\\Tovak4\\setup\\instlink.ovr"},
      {"\"\"", 0, "C:\\Program Files\\Brenn Software\\Tovak4\\setup\\instlink.ovr"},
      {"acme", 0, "C:\\Acme\\setup\\instlink.ovr"},
      {"ACME", 0, "C:\\Acme\\setup\\instlink.ovr"},  // registry keys ignore case
      {"other", 3, ""},
      {"\"acme\\..\\..\\..\\4.0\"", 3, ""},  // no id the setup program could have installed
  };
  for (const auto &c : kCases) {
    ProgramRun run = CallInstlink(std::string("GimmePathToInstlinkRzk ") + c.pszOem);
    EXPECT_EQ(run.dwExitCode, c.dwResult) << c.pszOem << run.strOutput;
    EXPECT_EQ(run.Value("path"), c.pszPath) << c.pszOem;
  }
}

TEST_F(SettingsTest, ProductLookupRefusesWhatDoesNotFit) {
  InstallProduct();
  // An eight-byte "SetupVersion" is no installation.
  ULONGLONG ullVersion = 342;
  ASSERT_EQ(SetRegValue(kProductKey, "SetupVersion", REG_QWORD, &ullVersion, sizeof ullVersion), ERROR_SUCCESS);
  EXPECT_EQ(CallInstlink("GimmePathToInstlinkRzk NULL").dwExitCode, 3u);
  EXPECT_EQ(CallInstlink("IsRebootNeeded NULL").dwExitCode, 0u);
  ASSERT_EQ(SetRegDword(kProductKey, "SetupVersion", 342), ERROR_SUCCESS);

  // A folder of 260 bytes without a terminator is not read past its end; the older value
  // name is taken instead.
  std::string strLong(260, 'x');
  strLong.replace(0, 3, "C:\\");
  ASSERT_EQ(SetRegValue(kProductKey, "Tovak4ProgramFolder", REG_SZ, strLong.data(), 260), ERROR_SUCCESS);
  EXPECT_EQ(CallInstlink("GimmePathToInstlinkRzk NULL").dwExitCode, 3u);
  ASSERT_EQ(SetRegString(kProductKey, "Tovak4ProgramPath", kProgramFolder), ERROR_SUCCESS);
  ProgramRun run = CallInstlink("GimmePathToInstlinkRzk NULL");
  EXPECT_EQ(run.dwExitCode, 0u);
  EXPECT_EQ(run.Value("path"), std::string(kProgramFolder) + "\\setup\\instlink.ovr");

  // A folder whose files' paths would not fit 260 bytes: "not found", never a cut path.
  ASSERT_EQ(SetRegString(kProductKey, "Tovak4ProgramFolder", "C:\\" + std::string(245, 'y')), ERROR_SUCCESS);
  run = CallInstlink("GimmePathToInstlinkRzk NULL");
  EXPECT_EQ(run.dwExitCode, 3u);
  EXPECT_EQ(run.Value("path"), "");
}

TEST_F(SettingsTest, PathIsCutToTheCallersBuffer) {
  InstallProduct();
  ProgramRun run = CallInstlink("GimmePathToInstlinkRzk NULL 11");
  EXPECT_EQ(run.dwExitCode, 0u);
  EXPECT_EQ(run.Value("path"), "C:\\Program");
}

TEST_F(SettingsTest, RebootMarkerOfTheOemId) {
  PlaceSetupFiles();
  EXPECT_EQ(CallInstlink("IsRebootNeeded NULL").dwExitCode, 0u);  // not installed: 0, not 3
  InstallProduct();
  InstallProduct("acme");
  WriteHostFile(SetupHost("rebootacme.txt"), "");
  EXPECT_EQ(CallInstlink("IsRebootNeeded NULL").dwExitCode, 0u);
  EXPECT_EQ(CallInstlink("IsRebootNeeded acme").dwExitCode, 1u);
  WriteHostFile(SetupHost("reboot.txt"), "");
  EXPECT_EQ(CallInstlink("IsRebootNeeded NULL").dwExitCode, 1u);
  EXPECT_EQ(CallInstlink("IsRebootNeeded \"\"").dwExitCode, 1u);
}

TEST_F(SettingsTest, ProxyWrittenAndReadBack) {
  InstallProduct();
  ProgramRun run = CallInstlink("SetProxy NULL 2 proxy.example 3128 alice \"pa ss\"");
  EXPECT_EQ(run.dwExitCode, 0u);
  EXPECT_EQ(IniValue("Common", "NetAcc"), "2");
  EXPECT_EQ(IniValue("Common", "NetIP"), "proxy.example");
  EXPECT_EQ(IniValue("Common", "NetPort"), "3128");
  EXPECT_EQ(IniValue("Common", "NetUser"), "alice");
  // Protected for the local machine, never in the clear.
  std::string strStored = IniValue("Common", "NetPwd");
  EXPECT_EQ(strStored.substr(0, 2), "p?");
  EXPECT_FALSE(Contains(ReadHostFile(SetupIni()), "pa ss"));

  run = CallInstlink("GetProxy NULL");
  EXPECT_EQ(run.dwExitCode, 0u);
  EXPECT_EQ(run.Value("kind"), "2");
  EXPECT_EQ(run.Value("host"), "proxy.example");
  EXPECT_EQ(run.Value("port"), "3128");
  EXPECT_EQ(run.Value("user"), "alice");
  EXPECT_EQ(run.Value("password"), "pa ss");

  // NULL removes the host, the user and the password; an empty password is an empty value.
  CallInstlink("SetProxy NULL 0 NULL 0 NULL \"\"");
  EXPECT_EQ(IniValue("Common", "NetIP"), "<none>");
  EXPECT_EQ(IniValue("Common", "NetUser"), "<none>");
  EXPECT_EQ(IniValue("Common", "NetPwd"), "");
  CallInstlink("SetProxy NULL 0 NULL 0 NULL NULL");
  EXPECT_EQ(IniValue("Common", "NetPwd"), "<none>");
}

TEST_F(SettingsTest, ProxyPasswordOnWindowsWithoutDataProtection) {
  UseMachine("NT4");
  InstallProduct();
  CallInstlink("SetProxy NULL 3 socks.example 1080 bob secret");
  EXPECT_EQ(IniValue("Common", "NetPwd"), "b?c2VjcmV0");
  EXPECT_EQ(CallInstlink("GetProxy NULL").Value("password"), "secret");
}

TEST_F(SettingsTest, ProxyPasswordInEveryStoredForm) {
  InstallProduct();
  // A blob of data protection made on another machine does not open here.
  std::string strOtherMachine;
  {
    std::string strHere = m_strMachine;
    UseMachine("XP");
    char szStored[2048];
    ProtectPassword(szStored, sizeof szStored, "elsewhere");
    strOtherMachine = szStored;
    setenv("W32_MACHINE", strHere.c_str(), 1);
    W32ReloadMachine();
    m_strMachine = strHere;
  }
  ASSERT_EQ(strOtherMachine.substr(0, 2), "p?");
  const struct {
    std::string strStored, strPassword;
  } kCases[] = {
      {"b?c2VjcmV0", "secret"},
      {"B?c2VjcmV0", "secret"},         // the prefix in any case
      {"plain text", "plain text"},     // as an administrator wrote it
      {"b?" + std::string(344, 'Q'), ""},  // 258 bytes: does not fit the 256-byte buffer
      {std::string(256, 'z'), ""},
      {std::string(255, 'z'), std::string(255, 'z')},
      {strOtherMachine, ""},
      {"p?!!!", ""},
  };
  for (const auto &c : kCases) {
    WriteSetupIni("[Common]\r\nNetAcc=2\r\nNetPwd=" + c.strStored + "\r\n");
    ProgramRun run = CallInstlink("GetProxy NULL");
    EXPECT_EQ(run.dwExitCode, 0u);
    EXPECT_EQ(run.Value("password"), c.strPassword) << c.strStored;
    EXPECT_EQ(run.Value("host"), "");  // emptied, then read as the default
    EXPECT_EQ(run.Value("port"), "0");
  }
}

TEST_F(SettingsTest, ProxyOfAProductNotInstalled) {
  PlaceSetupFiles();
  ProgramRun run = CallInstlink("GetProxy NULL");
  EXPECT_EQ(run.dwExitCode, 3u);
  EXPECT_EQ(run.Value("kind"), "12345");  // left as it was
  EXPECT_EQ(run.Value("host"), "");       // the texts are emptied first
  EXPECT_EQ(CallInstlink("SetProxy NULL 2 h 1 u p").dwExitCode, 3u);
}

TEST_F(SettingsTest, GroupListChanges) {
  InstallProduct();
  const struct {
    const char *pszBefore;
    const char *pszCall;
    const char *pszAfter;  // Group1 .. Group5, "-" for a missing key
  } kCases[] = {
      {"Group1=A\r\nGroup2=B\r\n", "0 C", "A B C - -"},
      {"Group1=A\r\nGroup2=Beta\r\n", "0 bETA", "A Beta - - -"},  // present in another case
      {"Group1=A\r\nGroup2=B\r\nGroup3=C\r\nGroup4=D\r\n", "1 B", "A C D - -"},
      {"Group1=A\r\nGroup2=B\r\n", "1 X", "A B - - -"},
      {"Group1=A\r\nGroup2=B\r\n", "2 A", "A B - - -"},
      // A longer list left its keys behind the setup program's terminator: adding does not
      // bring them back.
      {"Group1=A\r\nGroup2=\r\nGroup3=Old\r\n", "0 X", "A X  - -"},
      {"Group1=A\r\nGroup2=\r\nGroup3=Old\r\n", "0 A", "A  Old - -"},
  };
  for (const auto &c : kCases) {
    WriteSetupIni(std::string("[Groups]\r\n") + c.pszBefore);
    EXPECT_EQ(CallInstlink(std::string("UpdateSetupIni NULL ") + c.pszCall).dwExitCode, 0u);
    std::string strAfter;
    for (int n = 1; n <= 5; ++n) {
      std::string str = IniValue("Groups", ("Group" + std::to_string(n)).c_str());
      strAfter += (n > 1 ? " " : "") + (str == "<none>" ? std::string("-") : str);
    }
    EXPECT_EQ(strAfter, c.pszAfter) << c.pszBefore << " / " << c.pszCall;
  }
}

TEST_F(SettingsTest, GroupNamesCompareWithDoubleByteCharacters) {
  UseMachine("XP", 1041, 932);
  InstallProduct();
  // In code page 932 0x83 0x41 and 0x83 0x61 are two different characters, not one letter in
  // two cases; the single-byte letters after them compare without regard to case.
  WriteSetupIni("[Groups]\r\nGroup1=\x83\x41x\r\n");
  CallInstlink("UpdateSetupIni NULL 0 \"\x83\x41X\"");
  EXPECT_EQ(IniValue("Groups", "Group2"), "<none>");
  CallInstlink("UpdateSetupIni NULL 0 \"\x83\x61x\"");
  EXPECT_EQ(IniValue("Groups", "Group2"), "\x83\x61x");
}

TEST_F(SettingsTest, PartVersions) {
  InstallProduct();
  WriteSetupIni("[Parts]\r\npart.rzb=rzb_wq_lum-1a2\r\npart.program=prg_wq_lum\r\n"
                "[PartsLatest]\r\npart.rzb=rzb_wq_lum-1A3x\r\n");
  ProgramRun run = CallInstlink("GetPartVersions NULL 1");
  EXPECT_EQ(run.dwExitCode, 0u);
  EXPECT_EQ(run.Value("installed"), std::to_string(0x1a2));
  EXPECT_EQ(run.Value("latest"), std::to_string(0x1a3));
  run = CallInstlink("GetPartVersions NULL 0");
  EXPECT_EQ(run.Value("installed"), "-1");  // no "-"
  EXPECT_EQ(run.Value("latest"), "-1");     // no entry
  run = CallInstlink("GetPartVersions NULL 4");
  EXPECT_EQ(run.dwExitCode, 7u);
  EXPECT_EQ(run.Value("installed"), "12345");
}

TEST_F(SettingsTest, StartStatOpensANewSummary) {
  InstallProduct();
  WriteSetupIni("[UpdateSummary]\r\nDldFiles=7\r\nLastErrorMsg=old\r\n[Parts]\r\npart.setup=setup_wq_lum-156\r\n");
  EXPECT_EQ(CallInstlink("StartStat NULL").dwExitCode, 0u);
  EXPECT_EQ(IniValue("UpdateSummary", "DldFiles"), "<none>");
  EXPECT_EQ(IniValue("UpdateSummary", "LastErrorMsg"), "<none>");
  EXPECT_EQ(IniValue("UpdateSummary", "SetupOld"), "342");
  EXPECT_EQ(IniValue("UpdateSummary", "PrgOld"), "-1");
  EXPECT_EQ(IniValue("UpdateSummary", "RZBOld"), "-1");
  // The tick count of the machine, which the statistics-stop run subtracts in its own process.
  long nStart = atol(IniValue("UpdateSummary", "UpdateStartTime").c_str());
  EXPECT_LE(labs((long)(int)GetTickCount() - nStart), 60000L);
}

TEST_F(SettingsTest, LastCheckTimeAndGuid) {
  InstallProduct();
  WriteSetupIni("[Info]\r\nLastCheckTime=1103103000\r\n[Common]\r\nGUID=0f8fad5b-d9cb-469f-a165-70867728950e\r\n");
  EXPECT_EQ(CallInstlink("GetLastCheckTime NULL").Value("time"), "1103103000");

  ProgramRun run = CallInstlink("GetInfo NULL 0 36");  // the length without room for the NUL
  EXPECT_EQ(run.dwExitCode, 8u);
  EXPECT_EQ(run.Value("size"), "37");
  EXPECT_EQ(run.Value("info"), "unchanged");
  run = CallInstlink("GetInfo NULL 0 37");
  EXPECT_EQ(run.dwExitCode, 0u);
  EXPECT_EQ(run.Value("info"), "0f8fad5b-d9cb-469f-a165-70867728950e");
  EXPECT_EQ(run.Value("type"), "0");
  run = CallInstlink("GetInfo NULL 1 37");
  EXPECT_EQ(run.dwExitCode, 7u);
  EXPECT_EQ(run.Value("type"), "-1");

  WriteSetupIni("[Common]\r\n");
  run = CallInstlink("GetInfo NULL 0 1");
  EXPECT_EQ(run.dwExitCode, 0u);
  EXPECT_EQ(run.Value("info"), "");
}

}  // namespace
