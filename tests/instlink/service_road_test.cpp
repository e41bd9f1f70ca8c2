// The road through the update service, end to end: a limited user's product module calls
// instlink, which hands the setup program to the running service qtxUpdSv; the service starts it
// in her session with its own rights and the exit code comes back.
#include "product_fixture.h"

#include "foundation/secutil.h"
#include "foundation/svcutil.h"

using product_fixture::ReadHostFile;

namespace {

class ServiceRoadTest : public ProductTest {
protected:
  void SetUp() override {
    ProductTest::SetUp();
    InstallProduct();
    ASSERT_TRUE(W32SetUserAccount("alice", FALSE));
    // Every user may write the setup folder, as the installation leaves it: the library makes
    // its copies of the setup program there.
    ASSERT_EQ(secGrantEveryone((std::string(kProgramFolder) + "\\setup").c_str(), SEC_OBJECT_FILE), 0u);
    // The setup program: a signed stand-in that records who ran it where (C:\fakesetup).
    CopyIn(Built("tests/qtxupdsv/programs/fakesetup"), SetupHost("setup.ovr"));
    SignHostFile(SetupHost("setup.ovr"));
    std::filesystem::create_directories(DriveC("fakesetup"));
    // The update service as the setup program installs it, running.
    std::string strService = std::string(kProgramFolder) + "\\qtxUpdSv.exe";
    CopyIn(Built("qtxUpdSv/qtxUpdSv"), DriveC(std::string(kProgramHost) + "/qtxUpdSv.exe"));
    ASSERT_EQ(svcInstallAsSystem("qtxUpdSv", "tovak! oKRV4 Control Service", strService.c_str(), nullptr), 0u);
    ASSERT_EQ(svcStart("qtxUpdSv"), 0u);
    ASSERT_TRUE(svcIsRunning("qtxUpdSv"));
  }

  // The runs of the setup program: "arguments|module|size|user|session|desktop" lines.
  std::vector<std::string> FakeRuns() const {
    std::vector<std::string> runs;
    std::istringstream in(ReadHostFile(DriveC("fakesetup/runs.txt")));
    std::string strLine;
    while (std::getline(in, strLine)) runs.push_back(strLine);
    return runs;
  }
};

TEST_F(ServiceRoadTest, ALimitedUsersUpdateRunsWithTheServicesRightsInHerSession) {
  product_fixture::WriteHostFile(DriveC("fakesetup/exit.txt"), "20000001");
  ProgramRun run = CallInstlink("UpdatePackages NULL NULL 0 2", "--user alice --session 2");
  EXPECT_EQ(run.dwExitCode, 0u) << run.strOutput;
  EXPECT_EQ(run.Value("status"), "0x20000001");
  std::vector<std::string> runs = FakeRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].substr(0, runs[0].find('|')), "/downloadpkgs /noreboot /verysilent");
  EXPECT_NE(runs[0].find("|SYSTEM|2|winsta0\\default"), std::string::npos) << runs[0];
  // The library's copy of the program is gone again.
  EXPECT_FALSE(std::filesystem::exists(SetupHost("tovak.setup")));
}

TEST_F(ServiceRoadTest, TheServiceRefusesWhatTheLibraryWouldNotSend) {
  // A program that is not the product's signed setup program: the service answers 2 with 0.
  CopyIn(Built("tests/qtxupdsv/programs/fakesetup"), SetupHost("setup.ovr"));
  ProgramRun run = CallInstlink("UpdateFiles NULL NULL 2", "--user alice --session 2");
  EXPECT_EQ(run.dwExitCode, 2u) << run.strOutput;
  EXPECT_EQ(run.Value("status"), "0x00000000");
  // Extra switches the service does not run: refused with ERROR_INVALID_PARAMETER.
  SignHostFile(SetupHost("setup.ovr"));
  run = CallInstlink("UpdateFiles NULL /uninstall 2", "--user alice --session 2");
  EXPECT_EQ(run.dwExitCode, 2u) << run.strOutput;
  EXPECT_EQ(run.Value("status"), "0x00000057");
  EXPECT_TRUE(FakeRuns().empty());
}

}  // namespace
