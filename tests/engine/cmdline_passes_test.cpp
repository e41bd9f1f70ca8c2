// Both command-line passes: each line of a table against the context it leaves, the tokens the
// first pass hands on, and the switches the second pass logs as ignored.
#include <string>
#include <vector>

#include "cmdline.h"
#include "engine_fixture.h"
#include "foundation/context.h"
#include "foundation/setuplog.h"
#include "update/packagemanager.h"

namespace {

// Differs from the languages the /lang cases expect (1029, 1031 and 1033), so a switch that
// selects one of them always shows up as a change.
const WORD kBaseLanguage = 1045;

// The passes write to the globals g_Setup and g_PackageManager. SetUp gives those fields known
// values, RunBoth runs a line through both passes, and Changes lists what now differs from SetUp.
// A field added to one of SetUp and Changes therefore has to be added to the other.
class CommandLinePassesTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_SetupLog.Release();
    SGW32P &sg = g_Setup;
    sg.m_nOperation = INST_OP_UNKNOWN;
    sg.m_nDldSrc = DLDSRC_NONE;
    sg.m_nUiMode = UI_WIZARD;
    sg.m_strTempPath.clear();
    // A non-empty marker, like "PRG" below, so that a switch which sets the path to an empty
    // string is still seen as a change.
    sg.m_strSourcePath = "SRC";
    sg.m_strPushRequest.clear();
    sg.m_bNoLog = false;
    sg.m_bConfirmQuit = true;
    sg.m_strOemId.clear();
    sg.m_MaintenanceOps.ClearAll();
    // These three bits are what Changes expects as 58000000. /uninstwiz adds one more, which gives
    // 78000000.
    for (int nOp : {INST_OP_UNINSTALL, INST_OP_UPDATE, INST_OP_CHANGE}) sg.m_MaintenanceOps.SetBit(nOp, true);
    sg.m_bRebootAllowed = true;
    sg.m_bOverwrite = false;
    sg.m_wLanguage = kBaseLanguage;
    sg.m_strProgramPath = "PRG";
    sg.m_strSaveLogPath.clear();
    sg.m_strUpdSvcAccount.clear();
    sg.m_strUpdSvcPassword.clear();
    g_PackageManager.m_PartSet.SetAll();
  }
  void TearDown() override {
    // Puts the globals back for the tests that follow; the language is then set apart, as SetUp
    // leaves the test's own base value in it.
    SetUp();
    g_Setup.m_wLanguage = 1033;
    g_SetupLog.Release();
  }

  // What the line changed, field by field, in a fixed order.
  static std::string Changes() {
    const SGW32P &sg = g_Setup;
    std::vector<std::string> parts;
    if (sg.m_nOperation != INST_OP_UNKNOWN) parts.push_back(std::string("op=") + GetOperationName(sg.m_nOperation));
    if (sg.m_nDldSrc != DLDSRC_NONE) parts.push_back(std::string("src=") + GetDldSrcName(sg.m_nDldSrc));
    if (sg.m_nUiMode != UI_WIZARD) parts.push_back("ui=" + std::to_string(sg.m_nUiMode));
    if (!sg.m_strTempPath.empty()) parts.push_back("temp=" + sg.m_strTempPath);
    if (sg.m_strSourcePath != "SRC") parts.push_back("srcpath=" + sg.m_strSourcePath);
    if (!sg.m_strPushRequest.empty()) parts.push_back("push=" + sg.m_strPushRequest);
    if (sg.m_bNoLog) parts.push_back("nolog");
    if (!sg.m_bConfirmQuit) parts.push_back("noconfirm");
    if (!sg.m_strOemId.empty()) parts.push_back("oem=" + sg.m_strOemId);
    char szOps[16];
    sg.m_MaintenanceOps.ToHex(szOps, sizeof szOps);
    if (std::string(szOps) != "58000000") parts.push_back(std::string("maint=") + szOps);
    if (!sg.m_bRebootAllowed) parts.push_back("noreboot");
    if (sg.m_bOverwrite) parts.push_back("overwrite");
    if (sg.m_wLanguage != kBaseLanguage) parts.push_back("lang=" + std::to_string(sg.m_wLanguage));
    if (sg.m_strProgramPath != "PRG") parts.push_back("dest=" + sg.m_strProgramPath);
    if (!sg.m_strSaveLogPath.empty()) parts.push_back("savelog=" + sg.m_strSaveLogPath);
    if (!sg.m_strUpdSvcAccount.empty()) parts.push_back("svcuser=" + sg.m_strUpdSvcAccount);
    if (!sg.m_strUpdSvcPassword.empty()) parts.push_back("svcpwd=" + sg.m_strUpdSvcPassword);
    std::string strParts;
    // One character per part, '1' if set and '-' if clear. SetUp sets them all, so "1111" means
    // unchanged, and "-1--" that only the second part is left.
    for (int i = 0; i < PART_COUNT; ++i) strParts += g_PackageManager.m_PartSet.IsBitClear(i) ? '-' : '1';
    if (strParts != "1111") parts.push_back("parts=" + strParts);
    std::string str;
    // Puts a space between the parts but not before the first; a line that changed nothing gives
    // an empty string.
    for (const std::string &part : parts) str += (str.empty() ? "" : " ") + part;
    return str;
  }

  // The first pass removes the tokens it uses from the list, and the second works on the
  // remainder.
  static TokenList RunBoth(const char *pszLine) {
    TokenList tokens;
    SplitCommandLine(tokens, pszLine);
    EXPECT_EQ(ParseCommandLinePass1(tokens), 0u) << pszLine;
    // Copied between the passes, so the result is what the first pass handed on, whatever the
    // second does to the list.
    TokenList rest = tokens;
    ParseCommandLinePass2(tokens);
    return rest;
  }

  static std::vector<std::string> LoggedTexts() {
    std::vector<std::string> texts;
    for (size_t i = 0; i < g_SetupLog.GetCount(); ++i) texts.push_back(g_SetupLog.GetEntry(i).m_strText);
    return texts;
  }
};

TEST_F(CommandLinePassesTest, EverySwitchLeavesItsFields) {
  // Several rows differ only in order. The later of /silent and /progress decides the mode (ui=2
  // or ui=1). /silent /gui returns to the wizard mode but keeps the ban on reboots. /downloadpkgs
  // replaces an earlier sfx source with inet, while /update and /checkupdate keep it. A switch
  // that takes a value uses the next token even if it looks like a switch, as in /srcpath /silent,
  // and one that stands last without its value changes nothing.
  const struct {
    const char *pszLine;
    const char *pszChanges;
  } cases[] = {
      // first pass
      {"/sfxstorage C:\\x", "src=inet temp=C:\\x"},
      {"/sfx /sfxstorage C:\\x", "src=sfx temp=C:\\x"},
      {"/sfxstorage", ""},
      {"/srcpath \"D:\\a b\"", "srcpath=D:\\a b"},
      {"/srcpath \"\"", "srcpath="},
      {"/srcpath /silent", "srcpath=/silent"},
      {"/forceinstall", "op=INST_OP_INSTALL"},
      {"/checkupdate", "op=INST_OP_CHECK_UPDATE src=inet"},
      {"/sfx /checkupdate", "op=INST_OP_CHECK_UPDATE src=sfx"},
      {"/checkpushreq tovaksetup-157-00ff", "op=INST_OP_[11] ui=3 push=tovaksetup-157-00ff nolog"},
      {"/checkpushreq", ""},
      {"/setproxy", "op=INST_OP_PROXYDLG nolog"},
      {"/stopstat", "op=INST_OP_[16] nolog"},
      {"/showsummary", "op=INST_OP_[17] nolog"},
      {"/update", "op=INST_OP_UPDATE src=inet"},
      {"/sfx /update", "op=INST_OP_UPDATE src=sfx"},
      {"/updateinstlink", "op=INST_OP_[15] nolog"},
      {"/updaterzb", "parts=-1--"},
      {"/updaterzb /updatenews", "parts=--1-"},
      {"/sfx /downloadpkgs", "op=INST_OP_UPDATE_GET_PACKAGES src=inet"},
      {"/downloadpkgs /sfx", "op=INST_OP_UPDATE_GET_PACKAGES src=sfx"},
      {"/repair", "op=INST_OP_REPAIR src=sfx"},
      {"/refresh", "op=INST_OP_UPDATE_INSTALL_PACKAGES"},
      {"/change", "op=INST_OP_CHANGE noconfirm"},
      {"/createadmin /tray", ""},
      {"/v", "op=INST_OP_[1] nolog"},
      {"-VERSION", "op=INST_OP_[1] nolog"},
      {"/uninstall", "op=INST_OP_UNINSTALL"},
      {"/oem abc", "oem=abc"},
      {"-SfX", "src=sfx"},
      // second pass
      {"/uninstwiz", "maint=78000000"},
      {"/silent /gui", "noreboot"},
      {"/silent /progress", "ui=1 noreboot"},
      {"/progress /silent", "ui=2 noreboot"},
      {"/progress", ""},
      {"/verysilent", "ui=3 noreboot"},
      {"/overwrite /noreboot", "noreboot overwrite"},
      {"/lang ger", "lang=1031"},
      {"/lang fre", "lang=1033"},      // offered by no resources
      {"/lang ENG", "lang=1033"},      // not a code: 0xE, then normalised
      {"/lang 0x405", "lang=1029"},
      {"/lang 41b", "lang=1029"},      // Slovak reads Czech
      {"/lang", ""},
      {"/lang /sfx", "src=sfx"},       // the first pass takes /sfx; /lang then stands last
      {"/destpath \"C:\\Program Files\\X\"", "dest=C:\\Program Files\\X"},
      {"/destpath C:\\Program Files\\X", "dest=C:\\Program"},
      {"/savelog C:\\s.log /nolog", "nolog savelog=C:\\s.log"},
      {"/updsvcuser DOM\\svc /updsvcpwd \"p w\"", "svcuser=DOM\\svc svcpwd=p w"},
      {"/updsvcpwd", ""},
  };
  for (const auto &c : cases) {
    // gtest runs SetUp once per test, so it is called again for each row; otherwise the fields set
    // by one line would show up in the next.
    SetUp();
    RunBoth(c.pszLine);
    EXPECT_EQ(Changes(), c.pszChanges) << c.pszLine;
  }
}

TEST_F(CommandLinePassesTest, TheFirstPassHandsOnWhatItDoesNotUse) {
  TokenList rest = RunBoth("x /update /silent -Foo \"a b\" /oem q /lang");
  // /update and /oem with its value are used up. Stray words, unknown switches and those of the
  // second pass stay in their order, and "a b" stays one token without its quotes.
  EXPECT_EQ(rest, (TokenList{"x", "/silent", "-Foo", "a b", "/lang"}));
  // ui=2 and noreboot come from /silent in the second pass. /lang has no value and leaves the
  // language alone.
  EXPECT_EQ(Changes(), "op=INST_OP_UPDATE src=inet ui=2 oem=q noreboot");
}

TEST_F(CommandLinePassesTest, TheSecondPassLogsEachUnknownSwitchOnce) {
  // SetUp released the log, so it has to be started before the passes can be checked through it.
  g_SetupLog.Start();
  RunBoth("stray /bogus -Other /nolog /lang");
  std::vector<std::string> ignored;
  for (size_t i = 0; i < g_SetupLog.GetCount(); ++i) {
    const LogEntry &entry = g_SetupLog.GetEntry(i);
    // rfind with position 0 tests for a prefix, so entries about other matters are skipped.
    if (entry.m_strText.rfind("Ignoring", 0) != 0) continue;
    ignored.push_back(entry.m_strText);
    EXPECT_EQ(entry.m_nLevel, LOG_VRB);
  }
  // The stray word and the known switches /nolog and /lang are not reported. -Other is logged with
  // a slash, but its capital letter is kept.
  EXPECT_EQ(ignored, (std::vector<std::string>{"Ignoring cmdline switch: /bogus", "Ignoring cmdline switch: /Other"}));
}

TEST_F(CommandLinePassesTest, OperationsAndSourcesAreSetThroughTheirLoggedSetters) {
  g_SetupLog.Start();
  RunBoth("/sfx /downloadpkgs");
  std::vector<std::string> texts = LoggedTexts();
  // Every other entry is compared, so an extra or missing log line fails the test.
  texts.erase(texts.begin());  // the start line
  // Both source changes are logged: /sfx sets sfx first, then /downloadpkgs replaces it with inet
  // before it sets the operation.
  EXPECT_EQ(texts, (std::vector<std::string>{"DldSrc set to sfx", "DldSrc set to inet",
                                             "Operation set to INST_OP_UPDATE_GET_PACKAGES"}));
}

}  // namespace
