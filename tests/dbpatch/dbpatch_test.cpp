// dbpatch as the self-extracting wrapper's stand-in starts it on a release folder that tvrelease
// wrote, on a machine with the product installed: the real instlink.dll runs the setup stand-in,
// and each case ends with dbpatch's exit code and its message.
#include "product_fixture.h"

using product_fixture::Contains;
using product_fixture::ShellQuote;

namespace {

// Release folders of the release builder, made once: the installation below has the rzb part
// of release 343 (0x157) and setup build 342.
std::string g_strReleases;

const char kUnpackFolder[] = "C:\\Documents and Settings\\User\\Local Settings\\Temp\\rzb update";
const char kUnpackHost[] = "Documents and Settings/User/Local Settings/Temp/rzb update";

class DbPatchTest : public ProductTest {
protected:
  static void SetUpTestSuite() {
    char szTemplate[] = "/tmp/dbpatch-releases-XXXXXX";
    ASSERT_NE(mkdtemp(szTemplate), nullptr);
    g_strReleases = szTemplate;
    for (int nVersion : {342, 343, 344}) {
      std::string strCmd = "W32_MACHINE=" + ShellQuote(g_strReleases + "/machine") + " " +
                           ShellQuote(Built("tools/tvrelease")) + " --out " +
                           ShellQuote(g_strReleases + "/" + std::to_string(nVersion)) + " --version " +
                           std::to_string(nVersion) + " > /dev/null";
      ASSERT_EQ(system(strCmd.c_str()), 0) << strCmd;
    }
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    std::filesystem::remove_all(g_strReleases, ec);
  }

  void SetUp() override {
    ProductTest::SetUp();
    InstallProduct();
    WriteInstalledParts("rzb_wq_lum-157");
  }

  void WriteInstalledParts(const std::string &strRzb) {
    std::string strText = "[Parts]\r\npart.program=prg_wq_lum-156\r\npart.setup=setup_wq_lum-156\r\n";
    if (!strRzb.empty()) strText += "part.rzb=" + strRzb + "\r\n";
    product_fixture::WriteHostFile(SetupHost("setup.ini"), strText);
  }

  // What the wrapper unpacks: the release folder with dbpatch in it.
  void Unpack(int nRelease, const std::string &strHostFolder = kUnpackHost) {
    std::string strTarget = DriveC(strHostFolder);
    std::filesystem::create_directories(strTarget);
    std::filesystem::copy(g_strReleases + "/" + std::to_string(nRelease), strTarget,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    CopyIn(Built("dbpatch/dbpatch"), strTarget + "/dbpatch.exe");
  }

  ProgramRun RunDbPatch(const std::string &strArgs = "", const std::string &strFolder = kUnpackFolder) {
    return RunProgram(Built("tests/standins/sfxstandin"), "sfxstandin",
                      "\"" + strFolder + "\\dbpatch.exe\" \"" + strFolder + "\" " + strArgs);
  }

  // The one message box's line of the transcript (its texts in UTF-8).
  std::string Box() const {
    std::string strText = Transcript();
    size_t nAt = strText.find("caption=");
    return nAt == std::string::npos ? std::string() : strText.substr(nAt, strText.find('\n', nAt) - nAt);
  }
  static std::string BoxLine(const std::string &strCaption, const std::string &strText, bool bError) {
    return "caption=\"" + strCaption + "\" text=\"" + strText + "\" style=MB_OK|" +
           (bError ? "MB_ICONERROR" : "MB_ICONINFORMATION") + " answer=IDOK by=default";
  }
  static std::string CannotInstall(const char *pszSi, const char *pszSt, const char *pszLe) {
    return std::string("Can't install RZB update. Please, report following errorcodes:\\nVer:4.1.342\\nSI: ") + pszSi +
           "\\nST: " + pszSt + "\\nLE: " + pszLe + ".";
  }
};

TEST_F(DbPatchTest, NewerDatabaseIsDownloadedAndInstalled) {
  Unpack(344);
  SetStandinCodes({"20000000", "20000000"});
  ProgramRun run = RunDbPatch();
  EXPECT_EQ(run.dwExitCode, 0u) << run.strOutput;
  EXPECT_EQ(Box(), BoxLine("Message", "Database updated from 0001-57 to 0001-58.\\n", false));
  std::vector<StandinRun> runs = StandinRuns();
  ASSERT_EQ(runs.size(), 2u);
  // The folder is one quoted token, blanks and all.
  EXPECT_EQ(runs[0].strCommandLine,
            std::string("/downloadpkgs /noreboot /updaterzb /verysilent /sfx /sfxstorage \"") + kUnpackFolder + "\" ");
  EXPECT_EQ(runs[1].strCommandLine, "/refresh /noreboot /updaterzb /verysilent /sfx ");
}

TEST_F(DbPatchTest, FolderThatLooksLikeASwitch) {
  Unpack(344, "Temp/x -uninstall");
  SetStandinCodes({"20000000", "20000001"});
  EXPECT_EQ(RunDbPatch("/silent", "C:\\Temp\\x -uninstall").dwExitCode, 0u);
  std::vector<StandinRun> runs = StandinRuns();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_TRUE(Contains(runs[0].strCommandLine, "/sfxstorage \"C:\\Temp\\x -uninstall\" ")) << runs[0].strCommandLine;
  EXPECT_EQ(Box(), "");
}

TEST_F(DbPatchTest, PackageNotNewerThanTheInstallation) {
  const struct {
    int nRelease;
    const char *pszInstalledRzb;
  } kCases[] = {
      {343, "rzb_wq_lum-157"},  // equal
      {342, "rzb_wq_lum-157"},  // older
      {344, "rzb_wq_lum-158"},
  };
  for (const auto &c : kCases) {
    Unpack(c.nRelease);
    WriteInstalledParts(c.pszInstalledRzb);
    std::filesystem::remove(m_strTranscript);
    ProgramRun run = RunDbPatch();
    EXPECT_EQ(run.dwExitCode, 8u) << c.nRelease;
    EXPECT_EQ(Box(), BoxLine("Error", "This RZB database is older then currently installed. You don't need to update RZB.",
                             true));
  }
  EXPECT_TRUE(StandinRuns().empty());  // instlink was not even loaded
}

TEST_F(DbPatchTest, NoInstalledDatabaseAcceptsAnyPackage) {
  Unpack(342);
  WriteInstalledParts("");
  SetStandinCodes({"20000000", "20000000"});
  EXPECT_EQ(RunDbPatch().dwExitCode, 0u);
  EXPECT_EQ(Box(), BoxLine("Message", "Database updated from ? to 0001-56.\\n", false));
}

TEST_F(DbPatchTest, OutcomesOfTheSetupRuns) {
  const struct {
    std::vector<std::string> codes;
    DWORD dwExitCode;
    std::string strText;
  } kCases[] = {
      // The package is newer: a download that brings nothing has not installed it.
      {{"20000001"}, 6, CannotInstall("0x00000000", "0x20000001", "0x00000000")},
      {{"2000000a"}, 7, "Installer program is currently used by another process. Try again later, please."},
      {{"20000000", "2000000a"}, 6, CannotInstall("0x00000005", "0x2000000A", "0x00000000")},
      {{"20000007"}, 6, CannotInstall("0x00000005", "0x20000007", "0x00000000")},
      {{"20000010", "20000000", "20000001"}, 0, "Database updated from 0001-57 to 0001-58.\\n"},
  };
  Unpack(344);
  for (const auto &c : kCases) {
    SetStandinCodes(c.codes);
    std::filesystem::remove(SetupHost("standin-runs.txt"));
    std::filesystem::remove(m_strTranscript);
    ProgramRun run = RunDbPatch();
    EXPECT_EQ(run.dwExitCode, c.dwExitCode) << c.codes[0];
    EXPECT_EQ(Box(), BoxLine(c.dwExitCode ? "Error" : "Message", c.strText, c.dwExitCode != 0)) << c.codes[0];
  }
}

TEST_F(DbPatchTest, TheLibraryIsCheckedBeforeItIsLoaded) {
  Unpack(344);
  const char *const kLibraries[] = {"tampered", "missing", "no image"};
  const char *const kErrors[] = {"0x00000241", "0x0000007E", "0x000000C1"};
  for (int i = 0; i < 3; ++i) {
    InstallProduct();
    if (i == 0) TamperWith(SetupHost("instlink.dll"));
    if (i == 1) std::filesystem::remove(SetupHost("instlink.dll"));
    if (i == 2) {
      product_fixture::WriteHostFile(SetupHost("instlink.dll"), std::string(8192, 'x'));
      SignHostFile(SetupHost("instlink.dll"));
    }
    std::filesystem::remove(m_strTranscript);
    ProgramRun run = RunDbPatch();
    EXPECT_EQ(run.dwExitCode, 6u) << kLibraries[i];
    EXPECT_EQ(Box(), BoxLine("Error", CannotInstall("0x00000002", "0xFFFFFFFF", kErrors[i]), true)) << kLibraries[i];
  }
  EXPECT_TRUE(StandinRuns().empty());
}

TEST_F(DbPatchTest, OwnSignatureIsCheckedFirst) {
  Unpack(344);
  TamperWith(DriveC(std::string(kUnpackHost) + "/dbpatch.exe"));
  // Nothing of the program counts then, its command line included: the box is shown.
  EXPECT_EQ(RunDbPatch("/silent").dwExitCode, 2u);
  EXPECT_EQ(Box(), BoxLine("Error", "Extracting from the file archive failed. It's probably broken, download again, please.",
                           true));
  EXPECT_TRUE(StandinRuns().empty());
}

TEST_F(DbPatchTest, InstallationChecks) {
  Unpack(344);
  std::filesystem::remove(DriveC(std::string(kUnpackHost) + "/prod-wq_lum.rzk"));
  EXPECT_EQ(RunDbPatch("/silent").dwExitCode, 2u);

  // A folder holding a quote, which no unpacked folder can: it could end the setup program's
  // quoted argument early.
  Unpack(344);
  ProgramRun run = RunProgram(DriveC(std::string(kUnpackHost) + "/dbpatch.exe"), "dbpatch",
                              "/silent /sfxstorage C:\\Temp\\x\"y");
  EXPECT_EQ(run.dwExitCode, 2u) << run.strOutput;

  ASSERT_EQ(SetRegDword(kProductKey, "SetupVersion", 258), ERROR_SUCCESS);
  EXPECT_EQ(RunDbPatch("/silent").dwExitCode, 9u);

  HKEY hKey;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_ALL_ACCESS, &hKey), ERROR_SUCCESS);
  RegDeleteValueA(hKey, "SetupVersion");
  RegCloseKey(hKey);
  EXPECT_EQ(RunDbPatch().dwExitCode, 4u);
  EXPECT_EQ(Box(), BoxLine("Error",
                           "tovak! 4 is probably not yet installed or the installation is broken.\\nDownload full "
                           "install package and reinstall, please.",
                           true));
  EXPECT_TRUE(StandinRuns().empty());
}

TEST_F(DbPatchTest, MessageLanguage) {
  UseMachine("XP", 1029, 1250);  // a Czech user: the Czech texts without "/lang"
  InstallProduct();
  WriteInstalledParts("rzb_wq_lum-157");
  Unpack(343);
  const struct {
    const char *pszArgs;
    bool bCzech;
  } kCases[] = {{"", true}, {"/lang svk", true}, {"/lang eng", false}, {"/lang por", false}, {"/lang 405", true},
                {"-LANG 0x409", false}};
  for (const auto &c : kCases) {
    std::filesystem::remove(m_strTranscript);
    EXPECT_EQ(RunDbPatch(c.pszArgs).dwExitCode, 8u);
    std::string strExpected =
        c.bCzech ? BoxLine("Chyba", u8"Tato verze databáze je starší než aktuálně nainstalovaná. Aktualizace není potřeba.",
                           true)
                 : BoxLine("Error", "This RZB database is older then currently installed. You don't need to update RZB.",
                           true);
    EXPECT_EQ(Box(), strExpected) << c.pszArgs;
  }
}

}  // namespace
