// Splitting the command line, the first pass's refusal of unsafe OEM ids and the masked form
// that the log shows.
#include <string>

#include "cmdline.h"
#include "engine_fixture.h"
#include "foundation/context.h"
#include "foundation/results.h"
#include "foundation/setuplog.h"

namespace {

TEST(CommandLine, Splitting) {
  // A closing quote ends its token even with no space after it, so "a b"x gives two tokens, and an
  // unclosed quote runs to the end of the line. The \xE9 literal is split in two because the hex
  // escape would otherwise take in the c and d that follow.
  const struct {
    const char *pszLine;
    TokenList expected;
  } cases[] = {
      {"", {}},
      {"  /v  ", {"/v"}},
      {"/destpath \"C:\\Program Files\\X\" /silent", {"/destpath", "C:\\Program Files\\X", "/silent"}},
      {"/destpath C:\\Program Files\\X", {"/destpath", "C:\\Program", "Files\\X"}},
      {"/savelog \"\" /nolog", {"/savelog", "", "/nolog"}},
      {"a\"b c", {"a\"b", "c"}},                 // a quote inside a plain token is a character
      {"\t/sfx\r\n-UPDATE", {"/sfx", "-UPDATE"}},
      {"ab\xE9" "cd", {"ab", "cd"}},              // bytes from 0x80 up end a plain token
      {"\"open quote", {"open quote"}},
      {"/oem \"a b\"x", {"/oem", "a b", "x"}},
  };
  for (const auto &c : cases) {
    // The token already in the list shows that splitting appends and does not clear the list
    // first.
    TokenList tokens{"kept"};
    SplitCommandLine(tokens, c.pszLine);
    TokenList expected{"kept"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(tokens, expected) << c.pszLine;
  }
}

TEST(CommandLine, TheServicePasswordIsMaskedForTheLog) {
  // The mask is always eight stars, whether the password has six characters, nine or none, so its
  // length does not show. Quotes around the value are kept. The switch matches in any case but
  // only as a whole word, so /updsvcpwdx keeps its value.
  const struct {
    const char *pszLine;
    const char *pszLogged;
  } cases[] = {
      {"/update /updsvcuser svc /updsvcpwd s3cret /silent", "/update /updsvcuser svc /updsvcpwd ******** /silent"},
      {"-UPDSVCPWD \"pass word\"", "-UPDSVCPWD \"********\""},
      {"/updsvcpwd", "/updsvcpwd"},
      {"/updsvcpwd \"\"", "/updsvcpwd \"********\""},
      {"/updsvcpwdx visible /v", "/updsvcpwdx visible /v"},
  };
  for (const auto &c : cases) EXPECT_EQ(MaskCommandLineSecrets(c.pszLine), c.pszLogged) << c.pszLine;
}

TEST(CommandLine, LanguageCodes) {
  EXPECT_EQ(LanguageFromCode("cze"), 1029);
  EXPECT_EQ(LanguageFromCode("jap"), 1041);
  // Reading stops at the first character that is not a hexadecimal digit: E counts, N does not.
  // "zz" has no digit at all and gives 0.
  EXPECT_EQ(LanguageFromCode("ENG"), 0xE);  // not in the list: read as hexadecimal
  EXPECT_EQ(LanguageFromCode("0x409"), 0x409);
  EXPECT_EQ(LanguageFromCode("zz"), 0);
}

class FirstPassTest : public EngineTest {};

// The mask hides exactly the token that the two passes take as the password: the first pass
// uses its own switches (and their arguments) up before the second pass sees the rest.
TEST_F(FirstPassTest, TheMaskHidesWhatTheParserTakesAsThePassword) {
  const struct {
    const char *pszLine;
    const char *pszLogged;
    const char *pszPassword;  // what the parser takes
  } cases[] = {
      {"/updsvcpwd /forceinstall S3CRET", "/updsvcpwd /forceinstall ********", "S3CRET"},
      {"/updsvcpwd /srcpath C:\\src S3CRET", "/updsvcpwd /srcpath C:\\src ********", "S3CRET"},
      {"/updsvcpwd /oem abc \"pass word\"", "/updsvcpwd /oem abc \"********\"", "pass word"},
      {"/updsvcpwd one /updsvcpwd two", "/updsvcpwd ******** /updsvcpwd ********", "two"},
      // A switch that takes the next token as its argument leaves no password behind it.
      {"/sfxstorage /updsvcpwd C:\\run", "/sfxstorage /updsvcpwd C:\\run", ""},
      {"/lang /updsvcpwd eng", "/lang /updsvcpwd eng", ""},
      {"/updsvcpwd /silent", "/updsvcpwd ********", "/silent"},
  };
  for (const auto &c : cases) {
    g_Setup.m_strUpdSvcPassword.clear();
    TokenList tokens;
    SplitCommandLine(tokens, c.pszLine);
    ParseCommandLinePass1(tokens);
    ParseCommandLinePass2(tokens);
    EXPECT_EQ(g_Setup.m_strUpdSvcPassword, c.pszPassword) << c.pszLine;
    EXPECT_EQ(MaskCommandLineSecrets(c.pszLine), c.pszLogged) << c.pszLine;
  }
  g_Setup.m_strUpdSvcPassword.clear();
  g_Setup.m_strTempPath.clear();
  g_Setup.m_strSourcePath.clear();
  g_Setup.m_strOemId.clear();
}

TEST_F(FirstPassTest, UnsafeOemIdRefusesTheCommandLine) {
  g_SetupLog.Release();
  g_Setup.m_strOemId.clear();
  TokenList tokens;
  SplitCommandLine(tokens, "/oem ..\\..\\WINDOWS\\x /silent /v");
  // The refusal does not stop the pass: /v after the bad id still sets the operation, and only
  // /silent is left for the second pass. The id itself is not stored.
  EXPECT_EQ(ParseCommandLinePass1(tokens), RES_INVALID_CMDLINE);
  EXPECT_EQ(g_Setup.m_strOemId, "");
  EXPECT_EQ(g_Setup.m_nOperation, INST_OP_VERSION);
  EXPECT_EQ(tokens, TokenList{"/silent"});

  // SplitCommandLine appends, so the /silent left from the first line has to be cleared away.
  tokens.clear();
  SplitCommandLine(tokens, "/oem abc");
  EXPECT_EQ(ParseCommandLinePass1(tokens), 0u);
  EXPECT_EQ(g_Setup.m_strOemId, "abc");
  // These globals are shared with other tests. The flag below is reset too, because /v turns
  // logging off.
  g_Setup.m_strOemId.clear();
  g_Setup.m_nOperation = INST_OP_UNKNOWN;
  g_Setup.m_bNoLog = false;
  g_SetupLog.Release();
}

}  // namespace
