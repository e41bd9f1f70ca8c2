// Which requests the service admits: the product's setup program and the setup-interface
// library's command lines only.
#include "service_fixture.h"

#include "admission.h"

namespace {

const std::string kSignature(80, 'a');

class AdmissionTest : public UpdateServiceTest {
protected:
  void SetUp() override {
    UpdateServiceTest::SetUp();
    if (IsSkipped()) return;
    // alice's own folder, and her token as the service sees a client's.
    W32SetProcessIdentity("alice", 2);
    ASSERT_TRUE(CreateDirectoryA("C:\\alicedir", nullptr));
    HANDLE hToken = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &hToken));
    ASSERT_TRUE(DuplicateTokenEx(hToken, TOKEN_QUERY, nullptr, SecurityIdentification, TokenImpersonation, &m_hAlice));
    CloseHandle(hToken);
    W32SetProcessIdentity("SYSTEM", 0);
  }
  void TearDown() override {
    if (m_hAlice) CloseHandle(m_hAlice);
    UpdateServiceTest::TearDown();
  }

  DWORD Admit(const std::string &strProgram, const std::string &strLine, AdmittedRequest *pOut = nullptr) {
    PipeRequest request{strProgram, strLine, 0};
    AdmittedRequest admitted;
    DWORD dwError = AdmitRequest(request, m_hAlice, &admitted);
    if (pOut) *pOut = admitted;
    return dwError;
  }
  DWORD AdmitArguments(const std::string &strArguments) {
    std::string strProgram = std::string(kSetupFolder) + "\\tovak.setup";
    return Admit(strProgram, "\"" + strProgram + "\" " + strArguments);
  }

  HANDLE m_hAlice = nullptr;
};

TEST_F(AdmissionTest, TheLibrarysCommandLinesAndNoOthers) {
  struct Case {
    std::string strArguments;
    DWORD dwExpected;
  } kCases[] = {
      // What the exports build.
      {"/downloadpkgs /noreboot /verysilent", 0},
      {"/downloadpkgs /noreboot /oem \"\" /updaterzb /silent /sfx /sfxstorage \"C:\\alicedir\" ", 0},
      {"/refresh /noreboot /updatenews /verysilent /sfx ", 0},
      {"/change /noreboot /silent", 0},
      {" /update ", 0},
      {"/sfx  /update ", 0},
      {"/checkupdate /verysilent", 0},
      {"/checkpushreq rzb-1A-" + kSignature, 0},
      {"/updateinstlink", 0},
      {" /uninstwiz ", 0},
      {"Acme /uninstwiz ", 0},
      // Another product: not installed.
      {"/downloadpkgs /noreboot /oem \"Acme\"", ERROR_FILE_NOT_FOUND},
      // Switches the exports never send, twice, in another spelling, or a second operation.
      {"/uninstall /verysilent", ERROR_INVALID_PARAMETER},
      {"/downloadpkgs /noreboot /verysilent /savelog C:\\x.log", ERROR_INVALID_PARAMETER},
      {"/downloadpkgs /noreboot /destpath C:\\x", ERROR_INVALID_PARAMETER},
      {"/downloadpkgs /silent /verysilent", ERROR_INVALID_PARAMETER},
      {"/downloadpkgs /refresh", ERROR_INVALID_PARAMETER},
      {"-downloadpkgs", ERROR_INVALID_PARAMETER},
      {"/DOWNLOADPKGS", ERROR_INVALID_PARAMETER},
      {"/updateinstlink /noreboot", ERROR_INVALID_PARAMETER},
      {"/checkupdate /updaterzb", ERROR_INVALID_PARAMETER},
      {"", ERROR_INVALID_PARAMETER},
      // A push request of another form, or with switches after it.
      {"/checkpushreq rzb-1A-" + kSignature + " /uninstall", ERROR_INVALID_PARAMETER},
      {"/checkpushreq x /uninstall", ERROR_INVALID_PARAMETER},
      {"/checkpushreq \"rzb-1A-" + kSignature.substr(1) + "\"", ERROR_INVALID_PARAMETER},
      // OEM ids that could name another key or file.
      {"/downloadpkgs /noreboot /oem \"..\\x\"", ERROR_INVALID_PARAMETER},
      {"/downloadpkgs /noreboot /oem", ERROR_INVALID_PARAMETER},
      // A storage folder the client may not write, or that does not exist.
      {"/downloadpkgs /noreboot /sfx /sfxstorage \"C:\\WINDOWS\\system32\"", ERROR_ACCESS_DENIED},
      {"/downloadpkgs /noreboot /sfx /sfxstorage \"C:\\nosuch\"", ERROR_PATH_NOT_FOUND},
      // An unquoted folder with a blank is two tokens: the second one is a stray switch-less word.
      {"/downloadpkgs /noreboot /sfx /sfxstorage C:\\alicedir x", ERROR_INVALID_PARAMETER},
  };
  for (const Case &c : kCases) EXPECT_EQ(AdmitArguments(c.strArguments), c.dwExpected) << c.strArguments;
}

TEST_F(AdmissionTest, OnlyTheSetupProgramOfTheProductsSetupFolder) {
  const std::string strFolder = kSetupFolder;
  struct Case {
    std::string strProgram;
    DWORD dwExpected;
  } kCases[] = {
      {strFolder + "\\setup.ovr", 0},
      {strFolder + "\\tovak07.setup", 0},
      {strFolder + "\\..\\setup\\tovak.setup", 0},
      {"c:\\program files\\TOVAK! ANTIVIRUS\\SETUP\\TOVAK.SETUP", 0},
      {strFolder + "\\tovak100.setup", ERROR_ACCESS_DENIED},
      {strFolder + "\\evil.exe", ERROR_ACCESS_DENIED},
      {strFolder + "\\sub\\tovak.setup", ERROR_ACCESS_DENIED},
      {"C:\\temp\\tovak.setup", ERROR_ACCESS_DENIED},
      {"tovak.setup", ERROR_ACCESS_DENIED},
  };
  for (const Case &c : kCases)
    EXPECT_EQ(Admit(c.strProgram, "\"" + c.strProgram + "\" /updateinstlink"), c.dwExpected) << c.strProgram;
  AdmittedRequest admitted;
  ASSERT_EQ(Admit(strFolder + "\\..\\setup\\tovak.setup", "\"" + strFolder + "\\..\\setup\\tovak.setup\" /refresh /noreboot",
                  &admitted),
            0u);
  EXPECT_EQ(admitted.strProgram, strFolder + "\\tovak.setup");
  EXPECT_EQ(admitted.strArguments, "/refresh /noreboot");
  // The command line starts with the program's own path in quotes, then a blank.
  const std::string strProgram = strFolder + "\\tovak.setup";
  EXPECT_EQ(Admit(strProgram, strProgram + " /updateinstlink"), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Admit(strProgram, "\"" + strProgram + "\"/updateinstlink"), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Admit(strProgram, "\"" + strFolder + "\\setup.ovr\" /updateinstlink"), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Admit("", "\"\" /updateinstlink"), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST_F(AdmissionTest, AnOemProductIsFoundByItsOwnKey) {
  InstallProduct("Acme");
  EXPECT_EQ(AdmitArguments("/downloadpkgs /noreboot /oem \"Acme\" /verysilent"), 0u);
}

TEST(SetupCommandLine, SplitAsTheSetupProgramSplits) {
  std::vector<std::string> tokens;
  SplitSetupCommandLine(" /a  \"b c\" d\"e \"\" \x01/f\t\x80g \"h", &tokens);
  EXPECT_EQ(tokens, (std::vector<std::string>{"/a", "b c", "d\"e", "", "/f", "g", "h"}));
}

}  // namespace
