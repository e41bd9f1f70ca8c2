// The uninstall entry's road: the layer's rundll32 calls instlink's RunSetup, which runs a copy
// of the setup program with the maintenance wizard, reruns it after a self-update and ends
// with a closing run.
#include "product_fixture.h"

using product_fixture::Contains;

namespace {

class Rundll32Test : public ProductTest {
protected:
  // The command line of the Add/Remove Programs entry: rundll32, the library's short path and
  // the entry, then the OEM id when there is one.
  std::string UninstallCommand(const std::string &strEntry, const char *pszOem = nullptr) {
    char szShort[MAX_PATH] = "";
    EXPECT_GT(GetShortPathNameA(kInstlinkPath, szShort, sizeof szShort), 0u);
    std::string strLine = std::string("rundll32 ") + szShort + "," + strEntry;
    if (pszOem) strLine += std::string(" ") + pszOem;
    return strLine;
  }

  // Runs the command line as the control panel does and waits for it; returns its exit code.
  DWORD RunCommand(std::string strLine) {
    STARTUPINFOA si;
    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    if (!CreateProcessA(nullptr, &strLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
      ADD_FAILURE() << strLine << ": " << GetLastError();
      return 0xFFFFFFFF;
    }
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
    DWORD dwCode = 0xFFFFFFFF;
    GetExitCodeProcess(pi.hProcess, &dwCode);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return dwCode;
  }
};

TEST_F(Rundll32Test, UninstallWizard) {
  InstallProduct();
  EXPECT_EQ(RunCommand(UninstallCommand("RunSetup")), 0u);
  std::vector<StandinRun> runs = StandinRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].strProgram, "tovak.setup");
  EXPECT_EQ(runs[0].strCommandLine, "/uninstwiz ");
  EXPECT_FALSE(Contains(Transcript(), "instlink error"));
}

TEST_F(Rundll32Test, RerunsAfterASelfUpdateAndTheClosingRun) {
  InstallProduct("acme");
  SetStandinCodes({"20000010", "20000000", "0"});
  EXPECT_EQ(RunCommand(UninstallCommand("RunSetup", "acme")), 0u);
  std::vector<StandinRun> runs = WaitForStandinRuns(3);
  ASSERT_EQ(runs.size(), 3u);
  // The entry's argument is the OEM id of the product to maintain.
  EXPECT_EQ(runs[0].strCommandLine, "/oem \"acme\" /uninstwiz ");
  EXPECT_EQ(runs[1].strProgram, "tovak.setup");
  EXPECT_EQ(runs[1].strCommandLine, "/oem \"acme\" /update ");
  EXPECT_EQ(runs[2].strProgram, "setup.ovr");
  EXPECT_EQ(runs[2].strCommandLine, "/updateinstlink /oem \"acme\"");
  EXPECT_FALSE(Contains(Transcript(), "instlink error"));
}

TEST_F(Rundll32Test, ErrorBoxWhenTheSetupProgramCannotBeRun) {
  PlaceSetupFiles();  // the product's key is gone
  EXPECT_EQ(RunCommand(UninstallCommand("RunSetup")), 0u);
  EXPECT_TRUE(Contains(Transcript(), "caption=\"Error\" text=\"tovak!\\nA instlink error has occurred: 3\\nTry to "
                                     "reinstall or contact support, please.\" style=MB_OK|MB_ICONERROR"))
      << Transcript();
  EXPECT_TRUE(StandinRuns().empty());
}

TEST_F(Rundll32Test, MissingEntry) {
  InstallProduct();
  EXPECT_EQ(RunCommand(UninstallCommand("RunSetupNone")), 0u);
  EXPECT_TRUE(Contains(Transcript(), "Missing entry:RunSetupNone")) << Transcript();
  EXPECT_TRUE(StandinRuns().empty());
}

}  // namespace
