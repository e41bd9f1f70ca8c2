// The run exports and their launcher through the product's module stand-in, with the setup
// stand-in as "setup.ovr": command lines, copies, reruns, results and the signature check.
#include "product_fixture.h"

#include <sys/stat.h>

#include "foundation/svcutil.h"
#include "push_request.h"

using product_fixture::Contains;
using product_fixture::ReadHostFile;
using product_fixture::WriteHostFile;

namespace {

// A push request of the request's own form: package name, version, 80 hexadecimal digits.
const std::string kSignature80(80, 'a');

class LauncherTest : public ProductTest {
protected:
  void SetUp() override {
    ProductTest::SetUp();
    InstallProduct();
  }

  std::vector<std::string> CopiesLeft() const {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(SetupHost())) {
      std::string strName = entry.path().filename().string();
      if (strName.size() > 6 && strName.substr(strName.size() - 6) == ".setup") names.push_back(strName);
    }
    return names;
  }

  std::string CopyName(int i) const {
    char sz[32];
    snprintf(sz, sizeof sz, i ? "tovak%02d.setup" : "tovak.setup", i);
    return sz;
  }
};

TEST_F(LauncherTest, CommandLinesOfTheRunExports) {
  InstallProduct("acme");
  const struct {
    std::string strCall, strProgram, strLine;
  } kCases[] = {
      {"UpdatePackages NULL NULL 0 0", "tovak.setup", "/downloadpkgs /noreboot"},
      {"UpdatePackages \"\" extra 1 2", "tovak.setup", "/downloadpkgs /noreboot /oem \"\" /updaterzb /verysilent extra "},
      {"UpdateFiles acme NULL 1", "tovak.setup", "/refresh /noreboot /oem \"acme\" /silent"},
      {"UpdateFilesEx NULL /x 2 7", "tovak.setup", "/refresh /noreboot /updatenews /x "},
      {"ChangePackages NULL NULL 2", "tovak.setup", "/change /noreboot /verysilent"},
      {"CheckUpdate NULL NULL", "setup.ovr", "/checkupdate /verysilent"},
      {"SetProxyDialog acme /lang", "setup.ovr", "/setproxy /oem \"acme\" /lang "},
      {"StopStat NULL 5", "setup.ovr", "/stopstat /silent /noreboot "},
      {"StopStatNoSummary acme -7", "setup.ovr", "/stopstat /verysilent /noreboot  /oem \"acme\""},
      {"ShowSummary NULL", "setup.ovr", "/showsummary /silent /noreboot "},
      {"CheckPushReq NULL rzb-1a2-" + kSignature80, "setup.ovr", "/checkpushreq rzb-1a2-" + kSignature80},
  };
  for (const auto &c : kCases) {
    std::filesystem::remove(SetupHost("standin-runs.txt"));
    ProgramRun run = CallInstlink(c.strCall);
    EXPECT_EQ(run.dwExitCode, 0u) << c.strCall << run.strOutput;
    std::vector<StandinRun> runs = StandinRuns();
    ASSERT_EQ(runs.size(), 1u) << c.strCall;
    EXPECT_EQ(runs[0].strProgram, c.strProgram) << c.strCall;
    EXPECT_EQ(runs[0].strCommandLine, c.strLine) << c.strCall;
  }
  EXPECT_TRUE(CopiesLeft().empty());
  // The statistics stop hands the caller's last error to the summary first (the plain and the
  // OEM product share their setup folder here).
  EXPECT_TRUE(Contains(ReadHostFile(SetupHost("setup.ini")), "LastError=-7"));
}

TEST_F(LauncherTest, DownloadRunsAgainAfterASelfUpdate) {
  SetStandinCodes({"20000010", "20000010", "20000001"});
  ProgramRun run = CallInstlink("UpdatePackages NULL NULL 1 2");
  EXPECT_EQ(run.dwExitCode, 0u);
  // The last run found nothing new, but an earlier one updated the setup program.
  EXPECT_EQ(run.Value("status"), "0x20000000");
  std::vector<StandinRun> runs = StandinRuns();
  ASSERT_EQ(runs.size(), 3u);
  for (const StandinRun &r : runs) EXPECT_EQ(r.strCommandLine, "/downloadpkgs /noreboot /updaterzb /verysilent");
  EXPECT_TRUE(CopiesLeft().empty());
}

TEST_F(LauncherTest, DownloadGivesUpAfterFourRuns) {
  SetStandinCodes({"20000010"});
  ProgramRun run = CallInstlink("UpdatePackages NULL NULL 0 0");
  EXPECT_EQ(run.dwExitCode, 4u);
  EXPECT_EQ(run.Value("status"), "0x20000010");
  EXPECT_EQ(StandinRuns().size(), 4u);
}

TEST_F(LauncherTest, StatusThatIsNoSuccess) {
  SetStandinCodes({"2000000a"});  // another setup run holds the lock
  const char *const kCalls[] = {"UpdatePackages NULL NULL 0 0", "UpdateFiles NULL NULL 0", "CheckUpdate NULL NULL",
                                "UpdatePackages NULL NULL 0 0"};
  for (const char *pszCall : kCalls) {
    ProgramRun run = CallInstlink(pszCall);
    EXPECT_EQ(run.dwExitCode, 5u) << pszCall;
    EXPECT_EQ(run.Value("status"), "0x2000000A") << pszCall;
  }
  // A status below 0x20000000 is a Windows error of the setup program.
  SetStandinCodes({"5"});
  EXPECT_EQ(CallInstlink("UpdatePackages NULL NULL 0 0").dwExitCode, 5u);
  // The change hands the status to its caller without judging it.
  SetStandinCodes({"20000009"});
  ProgramRun run = CallInstlink("ChangePackages NULL NULL 0");
  EXPECT_EQ(run.dwExitCode, 0u);
  EXPECT_EQ(run.Value("status"), "0x20000009");
}

TEST_F(LauncherTest, ChangeRerunsAndClosingRun) {
  InstallProduct("acme");
  SetStandinCodes({"20000010", "20000010", "20000010", "0"});
  ProgramRun run = CallInstlink("ChangePackages acme /x 1");
  EXPECT_EQ(run.dwExitCode, 4u);  // still asking after three runs
  std::vector<StandinRun> runs = WaitForStandinRuns(4);
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].strCommandLine, "/change /noreboot /oem \"acme\" /silent /x ");
  // The reruns and the closing run address the same product.
  EXPECT_EQ(runs[1].strCommandLine, "/oem \"acme\" /x  /update ");
  EXPECT_EQ(runs[2].strCommandLine, "/oem \"acme\" /x  /update ");
  EXPECT_EQ(runs[3].strProgram, "setup.ovr");
  EXPECT_EQ(runs[3].strCommandLine, "/updateinstlink /oem \"acme\"");
}

TEST_F(LauncherTest, ChangeReportsAFailedRerunDespiteTheClosingRun) {
  // The first run keeps its copy (read-only) while every other name is taken: the rerun
  // cannot be started, the closing run can.
  for (int i = 1; i < 100; ++i) WriteHostFile(SetupHost(CopyName(i)), "");
  SetStandinCodes({"20000010 readonly", "0"});
  ProgramRun run = CallInstlink("ChangePackages NULL NULL 0");
  EXPECT_EQ(run.dwExitCode, 2u);
  std::vector<StandinRun> runs = WaitForStandinRuns(2);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].strCommandLine, "/updateinstlink");
}

TEST_F(LauncherTest, ClosingRunLeavesTheCallersStatus) {
  // The rerun rewrites "setup.ovr" with a signed file that is no program: the closing run
  // cannot start, and its error does not replace the rerun's status.
  WriteHostFile(SetupHost("broken.ovr"), std::string(8192, 'x'));
  SignHostFile(SetupHost("broken.ovr"));
  SetStandinCodes({"20000010", "20000000 ovr=broken.ovr"});
  ProgramRun run = CallInstlink("ChangePackages NULL NULL 0");
  EXPECT_EQ(run.dwExitCode, 2u);
  EXPECT_EQ(run.Value("status"), "0x20000000");
  EXPECT_EQ(StandinRuns().size(), 2u);
}

TEST_F(LauncherTest, TamperedSetupProgramIsNotStarted) {
  TamperWith(SetupHost("setup.ovr"));  // its signature block is still there
  for (const char *pszCall : {"UpdatePackages NULL NULL 0 0", "CheckUpdate NULL NULL", "ChangePackages NULL NULL 0"}) {
    ProgramRun run = CallInstlink(pszCall);
    EXPECT_EQ(run.dwExitCode, 2u) << pszCall;
    EXPECT_EQ(run.Value("status"), "0xFFFFFFFF") << pszCall;  // left as it was
  }
  EXPECT_TRUE(StandinRuns().empty());
  EXPECT_TRUE(CopiesLeft().empty());
}

TEST_F(LauncherTest, PushRequestOfAnotherFormIsRefused) {
  for (const std::string &strRequest :
       {std::string("\"x /uninstall\""), "\"rzb-1-" + kSignature80 + " /uninstall\"", "rzb-1-" + kSignature80 + "\"",
        std::string("rzb")}) {
    ProgramRun run = CallInstlink("CheckPushReq NULL " + strRequest);
    EXPECT_EQ(run.dwExitCode, 7u) << strRequest;
    EXPECT_EQ(run.Value("isrzb"), "12345");
  }
  EXPECT_TRUE(StandinRuns().empty());

  SetStandinCodes({"20000000"});
  ProgramRun run = CallInstlink("CheckPushReq NULL rzb-1a2-" + kSignature80);
  EXPECT_EQ(run.dwExitCode, 0u);
  EXPECT_EQ(run.Value("isrzb"), "1");
  run = CallInstlink("CheckPushReq NULL RZB-1a2-" + kSignature80);
  EXPECT_EQ(run.Value("isrzb"), "0");
  SetStandinCodes({"2000000b"});
  EXPECT_EQ(CallInstlink("CheckPushReq NULL rzb-1a2-" + kSignature80).dwExitCode, 5u);
}

TEST_F(LauncherTest, StaleCopiesAreRemovedAndTheirNamesReused) {
  WriteHostFile(SetupHost("tovak.setup"), "old");
  AgeHostFile(SetupHost("tovak.setup"), 6 * 3600);
  WriteHostFile(SetupHost("tovak01.setup"), "running elsewhere");
  AgeHostFile(SetupHost("tovak01.setup"), 3600);
  WriteHostFile(SetupHost("tovak07.setup"), "old");
  AgeHostFile(SetupHost("tovak07.setup"), 6 * 3600);
  EXPECT_EQ(CallInstlink("UpdatePackages NULL NULL 0 0").dwExitCode, 0u);
  std::vector<StandinRun> runs = StandinRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].strProgram, "tovak.setup");
  EXPECT_EQ(CopiesLeft(), std::vector<std::string>{"tovak01.setup"});
}

TEST_F(LauncherTest, NoFreeCopyName) {
  for (int i = 0; i < 100; ++i) WriteHostFile(SetupHost(CopyName(i)), "");
  ProgramRun run = CallInstlink("UpdatePackages NULL NULL 0 0");
  EXPECT_EQ(run.dwExitCode, 2u);
  EXPECT_EQ(run.Value("status"), "0xFFFFFFFF");
  EXPECT_TRUE(StandinRuns().empty());
}

TEST_F(LauncherTest, CommandLineThatDoesNotFitIsRefused) {
  // "\"<copy path>\" /downloadpkgs /noreboot  <extra> " needs more than its 260 bytes.
  ProgramRun run = CallInstlink("UpdatePackages NULL " + std::string(180, 'x') + " 0 0");
  EXPECT_EQ(run.dwExitCode, 2u);
  EXPECT_EQ(run.Value("status"), "0xFFFFFFFF");
  EXPECT_TRUE(StandinRuns().empty());
  EXPECT_TRUE(CopiesLeft().empty());
  EXPECT_EQ(CallInstlink("UpdatePackages NULL " + std::string(170, 'x') + " 0 0").dwExitCode, 0u);
}

TEST_F(LauncherTest, CopiesOfConcurrentCallersFromTwoProcesses) {
  // Each run lasts long enough that the second caller sweeps while the first copy runs.
  SetStandinCodes({"20000001 sleep=1500"});
  FILE *pFirst = StartInstlinkCall("UpdatePackages NULL NULL 0 0");
  std::vector<StandinRun> runs = WaitForStandinRuns(1);
  ASSERT_EQ(runs.size(), 1u);
  // A fresh copy carries the time it was made, not that of "setup.ovr" (days old).
  struct stat st;
  ASSERT_EQ(stat(SetupHost(runs[0].strProgram).c_str(), &st), 0);
  EXPECT_LT(labs((long)(time(nullptr) - st.st_mtime)), 60L);
  FILE *pSecond = StartInstlinkCall("UpdatePackages NULL NULL 0 0");
  ProgramRun first = FinishProgram(pFirst), second = FinishProgram(pSecond);
  EXPECT_EQ(first.dwExitCode, 0u) << first.strOutput;
  EXPECT_EQ(second.dwExitCode, 0u) << second.strOutput;
  runs = StandinRuns();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].strProgram, "tovak.setup");
  EXPECT_EQ(runs[1].strProgram, "tovak01.setup");
  EXPECT_TRUE(CopiesLeft().empty());
}

TEST_F(LauncherTest, UpdateServiceRoadWhileTheServiceRuns) {
  // A service "qtxUpdSv" runs (a stand-in that serves no pipe): the exports that allow the
  // service hand the copy to it and never start it themselves; the small operations stay direct.
  std::string strService = std::string(kProgramFolder) + "\\qtxUpdSv.exe";
  CopyIn(Built("tools/standins/tvsvcstandin"), DriveC(std::string(kProgramHost) + "/qtxUpdSv.exe"));
  ASSERT_EQ(svcInstallAsSystem("qtxUpdSv", "tovak! oKRV4 Control Service", strService.c_str(), nullptr), 0u);
  ASSERT_EQ(svcStart("qtxUpdSv"), 0u);
  ASSERT_TRUE(svcIsRunning("qtxUpdSv"));
  ProgramRun run = CallInstlink("UpdatePackages NULL NULL 0 0");
  EXPECT_EQ(run.dwExitCode, 2u);  // no pipe instance to take the request
  EXPECT_NE(run.Value("status"), "0xFFFFFFFF");
  EXPECT_TRUE(StandinRuns().empty());
  EXPECT_TRUE(CopiesLeft().empty());
  EXPECT_EQ(CallInstlink("CheckUpdate NULL NULL").dwExitCode, 0u);
  EXPECT_EQ(StandinRuns().size(), 1u);
}

TEST_F(LauncherTest, ProductNotFound) {
  EXPECT_EQ(CallInstlink("UpdatePackages other NULL 0 0").dwExitCode, 3u);
  EXPECT_EQ(CallInstlink("StopStat other 1").dwExitCode, 3u);
  EXPECT_TRUE(StandinRuns().empty());
}

TEST_F(LauncherTest, PushRequestCheckedByTheSetupProgram) {
  CopyIn(Built("tovaksetup/tovaksetup"), SetupHost("setup.ovr"));
  SignHostFile(SetupHost("setup.ovr"));
  WriteHostFile(SetupHost("rzb-157.rzk"), "");
  // Newer than the setup folder's package files: something to do.
  ProgramRun run = CallInstlink("CheckPushReq NULL " + SignedPushRequest("rzb-158"));
  EXPECT_EQ(run.dwExitCode, 0u) << run.strOutput;
  EXPECT_EQ(run.Value("status"), "0x20000000");
  EXPECT_EQ(run.Value("isrzb"), "1");
  run = CallInstlink("CheckPushReq NULL " + SignedPushRequest("rzb-157"));
  EXPECT_EQ(run.Value("status"), "0x20000001");
  // A request whose signature is not the maker's asks for nothing.
  run = CallInstlink("CheckPushReq NULL " + SignedPushRequest("rzb-158", false));
  EXPECT_EQ(run.Value("status"), "0x20000001");
}

TEST_F(LauncherTest, TheSetupProgramOnTheDirectRoad) {
  // This build's setup program, signed, in place of the stand-in.
  CopyIn(Built("tovaksetup/tovaksetup"), SetupHost("setup.ovr"));
  SignHostFile(SetupHost("setup.ovr"));
  ProgramRun run = CallInstlink("CheckUpdate NULL NULL");
  std::string strLog = ReadHostFile(SetupHost("setup.log"));
  EXPECT_TRUE(Contains(strLog, "Cmdline: /checkupdate /verysilent")) << strLog;
  // Its exit code, as it logged it, is the caller's status.
  size_t nAt = strLog.find("Return code: ");
  ASSERT_NE(nAt, std::string::npos) << strLog;
  std::string strStatus = strLog.substr(nAt + 13, 10);
  EXPECT_EQ(run.Value("status"), strStatus);
  bool bSuccess = strStatus == "0x20000000" || strStatus == "0x20000001";
  EXPECT_EQ(run.dwExitCode, bSuccess ? 0u : 5u) << run.strOutput;
}

}  // namespace
