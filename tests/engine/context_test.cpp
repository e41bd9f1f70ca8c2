// The setup context: the running system, the user's language, the installation check and the
// OEM id's key and marker.
#include <memory>
#include <string>

#include "machine_control.h"
#include "engine_fixture.h"
#include "foundation/context.h"
#include "foundation/setuplog.h"
#include "foundation/regutil.h"

namespace {

const char kProductKey[] = "Software\\Brenn Software\\Tovak\\4.0";

// The whole text must match, so a hex digit or quote that differs counts as absent. A hit says
// only that the line was logged, not when or how often.
bool LogHas(const std::string &strText) {
  for (size_t i = 0; i < g_SetupLog.GetCount(); ++i)
    if (g_SetupLog.GetEntry(i).m_strText == strText) return true;
  return false;
}

class ContextTest : public EngineTest {
protected:
  // The log is one global object that outlives a test. Releasing it before and after each test
  // keeps the lines of one test from answering LogHas in another.
  void SetUp() override { g_SetupLog.Release(); }
  void TearDown() override {
    g_SetupLog.Release();
    EngineTest::TearDown();
  }
  // A context built on the current machine, as the program builds its own.
  std::unique_ptr<SGW32P> MakeContext() { return std::make_unique<SGW32P>(); }
};

TEST_F(ContextTest, CheckOsOverTheNamedProfiles) {
  NEEDS_MACHINE_CONTROL("machines of every named profile");
  // Each bit is asked alone on each machine, so a bit reported too many fails just like a missing
  // one. On "Server" three bits must answer true and the other seven false.
  const DWORD kBits[] = {OS_WIN9X, OS_WIN95, OS_WIN98, OS_WINME,  OS_WINNT,
                         OS_WINNT4, OS_WIN2000, OS_WINXP, OS_SERVER, OS_WOW64};
  const struct {
    const char *pszProfile;
    DWORD dwExpected;
  } cases[] = {
      {"95", OS_WIN9X | OS_WIN95},
      {"98", OS_WIN9X | OS_WIN98},
      {"Me", OS_WIN9X | OS_WINME},
      {"NT4", OS_WINNT | OS_WINNT4},
      {"2000", OS_WINNT | OS_WIN2000},
      {"XP", OS_WINNT | OS_WINXP},
      {"Server", OS_WINNT | OS_WINXP | OS_SERVER},
      {"XP64", OS_WINNT | OS_WINXP | OS_WOW64},
  };
  for (const auto &c : cases) {
    UseMachine(c.pszProfile);
    // The context has to be built after UseMachine, because its constructor takes its values from
    // the machine that is current at that moment.
    auto sg = MakeContext();
    for (DWORD dwBit : kBits)
      EXPECT_EQ(sg->CheckOs(dwBit), (c.dwExpected & dwBit) != 0) << c.pszProfile << " bit 0x" << std::hex << dwBit;
    EXPECT_FALSE(sg->CheckOs(0)) << c.pszProfile;
    // No profile has both family bits, so this holds only if CheckOs accepts a mask when one of
    // its bits matches. "95" passes through OS_WIN9X alone; a test for all bits would fail on
    // every profile.
    EXPECT_TRUE(sg->CheckOs(OS_WIN9X | OS_WINNT)) << c.pszProfile;
  }
}

TEST_F(ContextTest, UserLanguageAndItsNormalForm) {
  NEEDS_MACHINE_CONTROL("machines of other user languages");
  // Construction already folds regional variants: 0x0807 becomes 1031 (0x0407) and 0x0816 becomes
  // 1046 (0x0416). It also turns 0x041B into 1029 and 0x0419 into 1033. French shows why there are
  // two columns: 0x040C is built as 1036 and becomes 1033 only in NormalizeLanguage.
  const struct {
    LANGID wUser;
    WORD wBuilt;       // after construction
    WORD wNormalised;  // after NormalizeLanguage
  } cases[] = {
      {0x0409, 1033, 1033}, {0x040C, 1036, 1033}, {0x041B, 1029, 1029}, {0x0405, 1029, 1029},
      {0x0807, 1031, 1031}, {0x0411, 1041, 1041}, {0x0416, 1046, 1046}, {0x0816, 1046, 1046},
      {0x0413, 1043, 1043}, {0x0419, 1033, 1033},
  };
  for (const auto &c : cases) {
    UseMachine("XP", c.wUser);
    auto sg = MakeContext();
    EXPECT_EQ(sg->m_wLanguage, c.wBuilt) << std::hex << c.wUser;
    sg->NormalizeLanguage();
    EXPECT_EQ(sg->m_wLanguage, c.wNormalised) << std::hex << c.wUser;
  }
  // A LANGID set later (the command line, the configuration) is normalised by the same rule.
  UseMachine("XP");
  auto sg = MakeContext();
  // These nine values must come through unchanged. A language added to or dropped from
  // NormalizeLanguage has to move between this list and the next.
  const WORD kKept[] = {1029, 1031, 1034, 1038, 1040, 1041, 1043, 1045, 1046};
  for (WORD w : kKept) {
    sg->m_wLanguage = w;
    sg->NormalizeLanguage();
    EXPECT_EQ(sg->m_wLanguage, w);
  }
  // The match is on the full LANGID: 7 is the bare primary language of 1031, yet it falls back to
  // 1033 as 0 does. Only 1051 has a substitute of its own, 1029.
  const WORD kReplaced[] = {1051, 1036, 7, 0, 2052};
  for (WORD w : kReplaced) {
    sg->m_wLanguage = w;
    sg->NormalizeLanguage();
    EXPECT_EQ(sg->m_wLanguage, w == 1051 ? 1029 : 1033) << w;
  }
}

TEST_F(ContextTest, DefaultsOfANewContext) {
  UseMachine("XP");
  auto sg = MakeContext();
  // -1 stands for "no version stored". Zero can't serve for that, since InstallationCheck accepts
  // a stored version 0 as installed.
  EXPECT_EQ(sg->m_nOldSetupVersion, -1);
  EXPECT_FALSE(sg->m_bAlreadyInstalled);
  EXPECT_EQ(sg->m_strProductKey, kProductKey);
  EXPECT_EQ(sg->m_strProgramPath, "C:\\Program Files\\Brenn Software\\Tovak4");
  EXPECT_EQ(sg->m_nBannerBitmap[0], 24002u);
  EXPECT_EQ(sg->m_nBannerBitmap[1], 24003u);
  char szHex[16];
  ASSERT_TRUE(sg->m_MaintenanceOps.ToHex(szHex, sizeof(szHex)));
  EXPECT_STREQ(szHex, "58000000");  // uninstall, update and change
  // 36 characters are 32 hex digits and four hyphens, so the GUID is kept without braces, which
  // would make it 38.
  EXPECT_EQ(sg->m_strGuid.size(), 36u);
  EXPECT_EQ(sg->m_nLogVerbosity, LOG_VRB);
  EXPECT_EQ(sg->m_nSpeed, 33);
  EXPECT_TRUE(sg->m_bRebootAllowed);
  EXPECT_TRUE(sg->m_bAskForReboot);
  EXPECT_FALSE(sg->m_strComputerName.empty());
  EXPECT_FALSE(sg->m_strSvcAccount.empty());
  // 148 is the size of the plain ANSI OSVERSIONINFO: five DWORDs (20 bytes) and a 128-character
  // string. The extended structure would give 156.
  EXPECT_EQ(sg->m_OsVersion.dwOSVersionInfoSize, 148u);
}

TEST_F(ContextTest, InstallationCheck) {
  NEEDS_MACHINE_CONTROL("a fresh machine for each case");
  const std::string strFolder = "C:\\Program Files\\Brenn Software\\Tovak4";
  const std::string strCheckFile = strFolder + "\\wupTovak.exe";
  // Each failing case lacks one thing and has the other two, so its log line names the check that
  // decided. In the last case the program file is on disk but doesn't count, because the folder is
  // taken from the registry.
  const struct {
    const char *pszName;
    bool bVersion;
    DWORD dwVersion;
    bool bFolderValue;
    bool bCheckFile;
    bool bInstalled;
    std::string strLine;
  } cases[] = {
      {"no SetupVersion", false, 0, true, true, false, "Install check: SetupVersion does NOT exist"},
      {"version 0 with its program", true, 0, true, true, true, ""},
      {"version 342 with its program", true, 342, true, true, true, ""},
      {"program file missing", true, 342, true, false, false, "Install check: '" + strCheckFile + "' does NOT exist"},
      {"no program folder", true, 342, false, true, false, "Install check: Program folder does NOT exist in registry"},
  };
  for (const auto &c : cases) {
    // Every case needs its own machine, or the values and the file written for an earlier one
    // would make a later one look installed.
    UseMachine("XP");
    if (c.bVersion) {
      ASSERT_EQ(SetRegDword(kProductKey, "SetupVersion", c.dwVersion), ERROR_SUCCESS);
    }
    if (c.bFolderValue) {
      ASSERT_EQ(SetRegString(kProductKey, "Tovak4ProgramFolder", strFolder.c_str()), ERROR_SUCCESS);
    }
    if (c.bCheckFile) WriteHost(DriveC("Program Files/Brenn Software/Tovak4/wupTovak.exe"), "MZ");
    auto sg = MakeContext();
    g_SetupLog.Start();
    sg->CheckIfInstalled();
    EXPECT_EQ(sg->m_bAlreadyInstalled, c.bInstalled) << c.pszName;
    // The old version is reported even when the check fails: with the program file missing it is
    // still 342 while m_bAlreadyInstalled is false.
    EXPECT_EQ(sg->m_nOldSetupVersion, c.bVersion ? (int)c.dwVersion : -1) << c.pszName;
    // An empty strLine means that no reason is looked for; it doesn't assert that none was logged.
    if (!c.strLine.empty()) {
      EXPECT_TRUE(LogHas(c.strLine)) << c.pszName << ": " << c.strLine;
    }
    EXPECT_TRUE(LogHas(std::string("SGW32P::CheckIfInstalled set m_bAlreadyInstalled to ") + (c.bInstalled ? "1" : "0")))
        << c.pszName;
  }
}

TEST_F(ContextTest, OemIdNamesTheKeyAndTheMarker) {
  UseMachine("XP");
  ASSERT_EQ(SetRegDword(kProductKey, "SetupVersion", 342), ERROR_SUCCESS);
  auto sg = MakeContext();
  // The version is there before any call to CheckIfInstalled or InitRegistryKey, so the
  // constructor has read it from the plain product's key.
  EXPECT_EQ(sg->m_nOldSetupVersion, 342);
  std::string strMarker;
  EXPECT_EQ(sg->GetRebootMarkerPath(strMarker), "C:\\Program Files\\Brenn Software\\Tovak4\\Setup\\reboot.txt");

  ASSERT_TRUE(sg->SetOemId("abc"));
  g_SetupLog.Start();
  // InitRegistryKey puts the id between the product and "4.0" and then reads SetupVersion again
  // under the new key. It must follow SetOemId to see the id.
  sg->InitRegistryKey();
  EXPECT_EQ(sg->m_strProductKey, "Software\\Brenn Software\\Tovak\\abc\\4.0");
  // The plain product's version does not stay for the OEM key, which has none.
  EXPECT_EQ(sg->m_nOldSetupVersion, -1);
  EXPECT_TRUE(LogHas("Old version: ffffffff (-1)"));
  // The id goes straight into the file name, without a separator, while the folder stays that of
  // the plain product.
  EXPECT_EQ(sg->GetRebootMarkerPath(strMarker), "C:\\Program Files\\Brenn Software\\Tovak4\\Setup\\rebootabc.txt");

  // 0x150 is 336, which tells the two numbers of the log line apart: hexadecimal first, decimal in
  // brackets. The second InitRegistryKey has to pick up the value although the key name is
  // unchanged.
  ASSERT_EQ(SetRegDword("Software\\Brenn Software\\Tovak\\abc\\4.0", "SetupVersion", 0x150), ERROR_SUCCESS);
  sg->InitRegistryKey();
  EXPECT_EQ(sg->m_nOldSetupVersion, 0x150);
  EXPECT_TRUE(LogHas("Old version: 150 (336)"));
}

TEST_F(ContextTest, OemIdsThatCouldLeaveTheirPlaceAreRefused) {
  UseMachine("XP");
  auto sg = MakeContext();
  // The id becomes part of a registry key and of a file name, so separators, colons, double dots
  // and control characters are refused. "x..y" shows that ".." is refused anywhere, not only as a
  // whole path step. The space after \x7F ends the escape, which would otherwise take in the b.
  const char *kRefused[] = {"..",     "..\\..\\x", "a\\b", "a/b",     "C:",
                            "x..y",   "a\x01",     "\t",   "a\x7F b", "abc\\..\\4.0"};
  for (const char *psz : kRefused) {
    EXPECT_FALSE(IsSafeOemId(psz)) << psz;
    EXPECT_FALSE(sg->SetOemId(psz)) << psz;
    // A refused id must not be stored, not even in part; the member keeps the empty value it had.
    EXPECT_EQ(sg->m_strOemId, "") << psz;
  }
  // Single dots, spaces, hyphens and underscores are allowed, and so is the empty id. Each
  // accepted id replaces the one before it.
  const char *kAccepted[] = {"", "abc", "Brenn-OEM_2", "a.b", "x y"};
  for (const char *psz : kAccepted) {
    EXPECT_TRUE(sg->SetOemId(psz)) << psz;
    EXPECT_EQ(sg->m_strOemId, psz);
  }
}

TEST_F(ContextTest, InternetExplorerVersion) {
  const char kIeKey[] = "Software\\Microsoft\\Internet Explorer";
  // Major and minor both matter: 5.50 is not enough for 6.0 although 50 exceeds 0, and 4.71 falls
  // one short of 4.72. A missing value fails even against 0.0.
  const struct {
    const char *pszVersion;  // nullptr: no value
    UINT nMajor, nMinor;
    bool bAtLeast;
  } cases[] = {
      {"5.50.4134.0600", 5, 50, true}, {"5.50.4134.0600", 4, 1, true}, {"5.50.4134.0600", 6, 0, false},
      {"6.0", 4, 1, false},            {"6.0.2800.1106", 6, 0, true},  {"4.71.1712.6", 4, 72, false},
      {nullptr, 0, 0, false},
  };
  UseMachine("XP");  // each case sets or removes the value
  for (const auto &c : cases) {
    if (c.pszVersion) {
      ASSERT_EQ(SetRegString(kIeKey, "Version", c.pszVersion), ERROR_SUCCESS);
    } else {
      DeleteRegValue(kIeKey, "Version");
    }
    auto sg = MakeContext();
    EXPECT_EQ(sg->CheckIEVersion(c.nMajor, c.nMinor), c.bAtLeast)
        << (c.pszVersion ? c.pszVersion : "none") << " against " << c.nMajor << "." << c.nMinor;
  }
}

TEST_F(ContextTest, RegistryReaders) {
  UseMachine("XP");
  const char kKey[] = "Software\\Brenn Software\\Test";
  ASSERT_EQ(SetRegDword(kKey, "Dword", 342), ERROR_SUCCESS);
  ASSERT_EQ(SetRegString(kKey, "Text", "longer than four"), ERROR_SUCCESS);
  g_SetupLog.Start();

  // 7 is a marker that no stored value equals, so a failing call that touches the output shows up.
  DWORD dw = 7;
  EXPECT_EQ(regGetDword(HKEY_LOCAL_MACHINE, kKey, "Dword", &dw, true), (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(dw, 342u);
  EXPECT_TRUE(LogHas("Get registry: Software\\Brenn Software\\Test\\Dword=342"));
  dw = 7;
  EXPECT_EQ(regGetDword(HKEY_LOCAL_MACHINE, kKey, "Missing", &dw, true), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(dw, 7u);  // written only on success
  EXPECT_TRUE(LogHas("Cannot get reg. key:Software\\Brenn Software\\Test, error code:0x00000002"));
  // The text takes 17 bytes with its terminator and a DWORD has room for 4, so the reader reports
  // ERROR_MORE_DATA (0xEA).
  EXPECT_EQ(regGetDword(HKEY_LOCAL_MACHINE, kKey, "Text", &dw, true), (DWORD)ERROR_MORE_DATA);
  EXPECT_EQ(dw, 7u);
  EXPECT_TRUE(LogHas("Cannot get reg. key:Software\\Brenn Software\\Test\\Text, error code:0x000000EA"));
  EXPECT_EQ(regGetDword(HKEY_LOCAL_MACHINE, "Software\\Nowhere", "Dword", &dw, true), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(LogHas("Cannot open reg. key:Software\\Nowhere"));

  char szText[32];
  // The text ends at index 16. With the buffer full of x, a zero at index 31 can only come from
  // the reader clearing it.
  memset(szText, 'x', sizeof(szText));
  EXPECT_EQ(regGetString(HKEY_LOCAL_MACHINE, kKey, "Text", szText, sizeof(szText), true), (DWORD)ERROR_SUCCESS);
  EXPECT_STREQ(szText, "longer than four");
  EXPECT_EQ(szText[sizeof(szText) - 1], '\0');  // the whole buffer was cleared
  EXPECT_TRUE(LogHas("Get registry: Software\\Brenn Software\\Test\\Text=longer than four"));
  char szSmall[8];
  EXPECT_EQ(regGetString(HKEY_LOCAL_MACHINE, kKey, "Text", szSmall, sizeof(szSmall), false), (DWORD)ERROR_MORE_DATA);
  // Counted just before a call that fails with logging off; the same failure with logging on adds
  // a line.
  size_t nLines = g_SetupLog.GetCount();
  EXPECT_EQ(regGetString(HKEY_LOCAL_MACHINE, kKey, "Missing", szText, sizeof(szText), false),
            (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(g_SetupLog.GetCount(), nLines);  // without the log switch nothing is logged
}

TEST_F(ContextTest, MarkCancelled) {
  UseMachine("XP");
  auto sg = MakeContext();
  DWORD dwResult = 0x20000004;
  // An existing nonzero result is kept and m_bSuccess stays true. Only a result of 0 is replaced,
  // by 1223 (ERROR_CANCELLED), and that clears m_bSuccess.
  EXPECT_EQ(sg->MarkCancelled(dwResult), 0x20000004u);
  EXPECT_TRUE(sg->m_bSuccess);
  dwResult = 0;
  // Comparing addresses proves that the caller's own variable is returned by reference, not a
  // copy.
  EXPECT_EQ(&sg->MarkCancelled(dwResult), &dwResult);
  EXPECT_EQ(dwResult, 1223u);
  EXPECT_FALSE(sg->m_bSuccess);
}

TEST_F(ContextTest, OperationAndSourceNames) {
  const struct {
    int nOperation;
    const char *pszName;
  } ops[] = {{0, "INST_OP_UNKNOWN"}, {1, "INST_OP_[1]"},          {2, "INST_OP_INSTALL"},
             {3, "INST_OP_UNINSTALL"}, {7, "INST_OP_UPDATE_GET_PACKAGES"}, {9, "INST_OP_CHECK_UPDATE"},
             {11, "INST_OP_[11]"},     {14, "INST_OP_PROXYDLG"},     {17, "INST_OP_[17]"},
             {-1, "INST_OP_[-1]"}};
  // Numbers without a name, negative ones included, give the number in brackets rather than null,
  // so the result can go straight into a log line.
  for (const auto &op : ops) EXPECT_STREQ(GetOperationName(op.nOperation), op.pszName);
  EXPECT_STREQ(GetDldSrcName(0), "none");
  EXPECT_STREQ(GetDldSrcName(1), "sfx");
  EXPECT_STREQ(GetDldSrcName(2), "inet");
  // 3 lies past the last named source and gives a fixed text, without the number.
  EXPECT_STREQ(GetDldSrcName(3), "???");
}

}  // namespace
