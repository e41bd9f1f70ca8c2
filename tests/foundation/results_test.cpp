#include <gtest/gtest.h>

#include <string.h>
#include <string>
#include <vector>

#include "foundation/errorsink.h"
#include "foundation/results.h"
#include "foundation/setuplog.h"
#include "foundation_fixture.h"

namespace {

// cbBuffer must be at least 1, as the last byte is set to zero to keep the filler a terminated
// string. The result is copied into a std::string before the buffer goes away.
std::string ErrorText(DWORD dwCode, LANGID wLanguage = 1033, DWORD cbBuffer = 1024) {
  std::vector<char> buffer(cbBuffer, 'Q');  // never handed back as it was
  buffer[cbBuffer - 1] = '\0';
  return GetErrorText(dwCode, buffer.data(), cbBuffer, wLanguage);
}

std::string ReasonText(DWORD dwCode, LANGID wLanguage = 1033) {
  // The old content shows up in the result if a code without a reason fails to yield an empty
  // string.
  char sz[1024] = "left over";
  return GetErrorReasonText(dwCode, sz, sizeof(sz), wLanguage);
}

// What the error display handed to the message box.
struct ShownBox {
  // RecordBox fills this by position, so the order of the fields must match its braces.
  std::string strText, strCaption, strDetails;
  UINT uStyle;
  int nKind;
};
std::vector<ShownBox> g_shown;
LANGID g_wUiLanguage = 1033;

int RecordBox(const char *pszText, const char *pszCaption, UINT uStyle, int nKind, const char *pszDetails) {
  // The texts are copied, since the pointers need not outlive the call. Null details are stored as
  // "", so a test cannot tell the two apart.
  g_shown.push_back({pszText, pszCaption, pszDetails ? pszDetails : "", uStyle, nKind});
  return 1;
}
LANGID UiLanguage() { return g_wUiLanguage; }

void ExpandServer(char *pszOut, DWORD cbOut, const char *pszText) {
  std::string s = pszText;
  // 16 is the length of the variable's name with both percent signs. The loop ends because the
  // replacement does not contain that name.
  for (size_t i; (i = s.find("%CURR_SERV_NAME%")) != std::string::npos;) s.replace(i, 16, "update.example");
  strncpy(pszOut, s.c_str(), cbOut - 1);
  pszOut[cbOut - 1] = '\0';
}

class ResultsTest : public FoundationTest {
protected:
  void SetUp() override {
    FoundationTest::SetUp();
    g_shown.clear();
    g_wUiLanguage = 1033;
    // Hooks not set here stay null; a test that needs another one adds it to a copy of the current
    // set.
    ErrorSinkHooks hooks = {};
    hooks.pfnGetUiLanguage = UiLanguage;
    hooks.pfnMessageBox = RecordBox;
    SetErrorSinkHooks(&hooks);
    g_SetupLog.Release();
  }
  void TearDown() override {
    SetErrorSinkHooks(nullptr);
    g_SetupLog.Release();
    FoundationTest::TearDown();
  }
};

}  // namespace

// The program's own codes do not split at one bound: 0x2000000f and 0x20000011 are errors, while
// 0x20000010 between them is not.
TEST(ResultCodes, WhichAreErrors) {
  for (DWORD dw : {0u, 145u, 0x20000000u, 0x20000001u, 0x20000010u, 0x20000012u}) EXPECT_FALSE(IsError(dw)) << dw;
  for (DWORD dw : {1u, 2u, 1223u, 1460u, 0x20000002u, 0x2000000fu, 0x20000011u, 0x20000019u, 0x40000000u})
    EXPECT_TRUE(IsError(dw)) << dw;
}

// Of the program's own codes, 0x20000002 to 0x20000006 qualify; the neighbours on both sides,
// 0x20000001 and 0x20000007, are checked as well.
TEST(ResultCodes, WhichMakeTheNextServerWorthTrying) {
  for (DWORD dw : {2u, 1460u, 0x20000002u, 0x20000003u, 0x20000004u, 0x20000005u, 0x20000006u})
    EXPECT_TRUE(IsServerError(dw)) << dw;
  for (DWORD dw : {0u, 3u, 1223u, 0x20000001u, 0x20000007u, 0x2000000cu}) EXPECT_FALSE(IsServerError(dw)) << dw;
}

TEST_F(ResultsTest, OwnCodesHaveTheirStrings) {
  EXPECT_EQ(ErrorText(0x20000000), "Unknown error");  // the system code range ends here
  EXPECT_EQ(ErrorText(0x20000001), "Nothing done.");
  EXPECT_EQ(ErrorText(0x2000000a),
            "Other instance of setup is already running. Please wait until it finishes and then try to run it again.");
  EXPECT_EQ(ErrorText(0x20000013),
            "You're trying to install an older version than the one currently installed.\nIf you really want to "
            "install such a version, please uninstall current version first.");
  EXPECT_EQ(ErrorText(0x2000001b), "All the servers are being updated right now - try again in a few minutes");
  // IsError counts 0x20000019 as an error although it has no string, so the fallback text can
  // reach the user.
  for (DWORD dw : {0x20000019u, 0x2000001au, 0x20000000u + 198, 0x20000000u + 199, 0x30000001u})
    EXPECT_EQ(ErrorText(dw), "Unknown error") << std::hex << dw;
}

TEST_F(ResultsTest, MessageVariablesAreReplacedAndTheTextCut) {
  // Starting from the installed hooks keeps the two that SetUp put in.
  ErrorSinkHooks hooks = GetErrorSinkHooks();
  hooks.pfnExpandMessageVars = ExpandServer;
  SetErrorSinkHooks(&hooks);
  EXPECT_EQ(ErrorText(0x20000004), "Server update.example (%CURR_SERV_IP%:%CURR_SERV_PORT%) is down.");
  // The cut applies to the expanded text: 14 bytes leave 13 characters, just enough for "Server
  // update".
  EXPECT_EQ(ErrorText(0x20000004, 1033, 14), "Server update");
}

TEST_F(ResultsTest, SystemCodesComeFromTheSystemWithoutTheLineBreak) {
  SKIP_UNDER_WINE("its system message texts are its own (\"Access denied.\" for \"Access is denied.\") and come in languages an English Windows lacks");
  EXPECT_EQ(ErrorText(ERROR_ACCESS_DENIED), "Access is denied.");
  EXPECT_EQ(ErrorText(ERROR_FILE_NOT_FOUND, 1029), "The system cannot find the file specified.");  // 0x400
  EXPECT_EQ(ErrorText(0x0BADC0DE), "Unknown error");
  EXPECT_EQ(ErrorText(0x40000001), "Unknown error");
}

// The step back to English is taken for a language as a whole, not for a single string that is
// missing from it.
TEST_F(ResultsTest, ALanguageWithoutStringsGetsTheEnglishTexts) {
  EXPECT_EQ(ErrorText(0x20000019, 1036), "Unknown error");
  EXPECT_EQ(ErrorText(0x20000001, 1036), "Nothing done.");
  EXPECT_EQ(ReasonText(0x2000000b, 1036),
            " - the file has probably been corrupted during the transfer. Try to download it again.");
}

TEST_F(ResultsTest, TextsInTheRequestedLanguage) {
  EXPECT_EQ(ErrorText(0x20000001, 1029), "Nic nebylo provedeno.");
  EXPECT_EQ(ErrorText(0x20000019, 1029), "Nezn\xE1m\xE1 chyba");
  EXPECT_EQ(ReasonText(0x2000000b, 1029).substr(0, 19), " - soubor byl pravd");  // then letters 1252 lacks
  EXPECT_EQ(ErrorText(0x20000001, 1053), "Inget gjordes.");
  EXPECT_EQ(ReasonText(0x2000000b, 1053), " - filen skadades.");
  EXPECT_EQ(ReasonText(0x20000004, 1053), "");  // the tests' Swedish table has strings, just not this one
}

// A code without a reason gives an empty string, not the "Unknown error" that GetErrorText would
// return.
TEST_F(ResultsTest, ReasonsOnlyForOwnCodesThatHaveThem) {
  EXPECT_EQ(ReasonText(0x2000000c, 1033),
            " - the file servers.def is empty, corrupted, or missing.\n - all the servers are being updated right now "
            "- try again in a few minutes.\n - there were problems with current HTTP proxy settings and the list of "
            "available servers was emptied - try again, please.");
  EXPECT_EQ(ReasonText(0x20000004).substr(0, 30), " - the server is inaccessible ");
  EXPECT_NE(ReasonText(0x20000004).find("program \"tovak*.setup\""), std::string::npos);
  EXPECT_EQ(ReasonText(0x20000001), "");
  EXPECT_EQ(ReasonText(5), "");
  // 0x20001004 shares its low twelve bits with 0x20000004, which has a reason, so the whole offset
  // has to be compared.
  EXPECT_EQ(ReasonText(0x20000000 + 0x1004), "");
}

TEST_F(ResultsTest, ShowErrorLogsInEnglishAndShowsInTheUiLanguage) {
  g_wUiLanguage = 1029;
  ShowError(0x2000000b, false);
  ASSERT_EQ(g_shown.size(), 1u);
  EXPECT_EQ(g_shown[0].strCaption, "Chyba (2000000B)");
  EXPECT_EQ(g_shown[0].strText, ErrorText(0x2000000b, 1029));
  EXPECT_EQ(g_shown[0].strDetails, ReasonText(0x2000000b, 1029));
  EXPECT_NE(g_shown[0].strDetails, ReasonText(0x2000000b, 1033));
  EXPECT_EQ(g_shown[0].uStyle, 0x10u);
  EXPECT_EQ(g_shown[0].nKind, 1);
  ASSERT_EQ(g_SetupLog.GetCount(), 1u);
  EXPECT_EQ(g_SetupLog.GetEntry(0).m_strText, "Err:Invalid file signature. Setup will terminate.");
  EXPECT_EQ(g_SetupLog.GetEntry(0).m_nLevel, LOG_MIN);
  EXPECT_EQ(g_SetupLog.GetEntry(0).m_nCategory, LOGCAT_GENERAL);
}

// Forcing overrides only the check for non-errors. 1223 stays silent even then, although IsError
// counts it as an error, and what is not shown is not logged either.
TEST_F(ResultsTest, ShowErrorSkipsCancelAndNonErrorsUnlessForced) {
  ShowError(1223, true);
  ShowError(0x20000001, false);
  EXPECT_TRUE(g_shown.empty());
  EXPECT_EQ(g_SetupLog.GetCount(), 0u);

  ShowError(0x20000001, true);
  ASSERT_EQ(g_shown.size(), 1u);
  EXPECT_EQ(g_shown[0].strText, "Nothing done.");
  EXPECT_EQ(g_shown[0].strCaption, "Error (20000001)");
  EXPECT_EQ(g_shown[0].strDetails, "");
  EXPECT_EQ(g_SetupLog.GetEntry(0).m_strText, "Err:Nothing done.");

  // Code 0 leaves the number out of the title. This is the second box of the test, hence back().
  ShowError(0, true);
  EXPECT_EQ(g_shown.back().strCaption, "Error");
}

TEST_F(ResultsTest, ShowErrorWithAnUnsupportedUiLanguageStillHasATitle) {
  SKIP_UNDER_WINE("its system message texts are its own and come in languages an English Windows lacks");
  g_wUiLanguage = 1036;
  ShowError(ERROR_ACCESS_DENIED, false);
  ASSERT_EQ(g_shown.size(), 1u);
  EXPECT_EQ(g_shown[0].strCaption, "Error (00000005)");
  EXPECT_EQ(g_shown[0].strText, "Access is denied.");
}
