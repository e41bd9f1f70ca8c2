// The update service's worker serving clients that are processes of other users: the session
// road, the refusals, the pipe's admission, a swapped program, the stop.
#include "service_fixture.h"
#include "userobject_dacl.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

const std::string kTovakSetup = std::string(kSetupFolder) + "\\tovak.setup";

TEST_F(UpdateServiceTest, ALimitedUsersUpdateRunsInHerSessionAndAnswersTheExitCode) {
  WriteHost(DriveC("fakesetup/exit.txt"), "20000001");
  DWORD dwSignedSize = DWORD(std::filesystem::file_size(Host(kTovakSetup)));
  StartWorker();
  std::string strReply;
  // The session the request claims (0) is not the one the program runs in: the client's token says 2.
  ASSERT_EQ(Request(RequestBytes(kTovakSetup, "\"" + kTovakSetup + "\" /downloadpkgs /noreboot /verysilent", "0"), &strReply),
            0u);
  EXPECT_EQ(strReply, std::string("00000000\0" "20000001\0\0", 19));
  FakeRun run = ExpectOneRunInAlicesSession("/downloadpkgs /noreboot /verysilent");
  // It ran as the service's own copy, which is gone again.
  EXPECT_EQ(run.strModule.compare(0, 29, "C:\\WINDOWS\\system32\\qtxUpdSv\\"), 0) << run.strModule;
  EXPECT_EQ(run.dwSize, dwSignedSize);
  EXPECT_EQ(GetFileAttributesA(run.strModule.c_str()), INVALID_FILE_ATTRIBUTES);
  // The service's own token keeps its session.
  DWORD dwSession = 9;
  ASSERT_TRUE(ProcessIdToSessionId(GetCurrentProcessId(), &dwSession));
  EXPECT_EQ(dwSession, 0u);
}

TEST_F(UpdateServiceTest, WhenTheSessionRoadFailsTheProgramStillRunsInTheServicesSession) {
  // A service token without a logon identifier cannot be given the window station.
  setenv("W32_LOGON_SID", "0", 1);
  W32SetProcessIdentity("SYSTEM", 0);
  StartWorker();
  std::string strReply;
  EXPECT_EQ(Request(LibraryRequest(kTovakSetup, "/checkupdate /verysilent"), &strReply), 0u);
  unsetenv("W32_LOGON_SID");
  EXPECT_EQ(strReply, Reply(PIPE_RESULT_ENDED, 0x20000001));
  std::vector<FakeRun> runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].strUser, "SYSTEM");
  EXPECT_EQ(runs[0].dwSession, 0u);
  EXPECT_EQ(runs[0].strDesktop, "WinSta0\\Default");  // the service's own, from its start
}

TEST_F(UpdateServiceTest, TheServicesFolderIsClosedToUsers) {
  StartWorker();
  std::string strReply;
  ASSERT_EQ(Request(LibraryRequest(kTovakSetup, "/updateinstlink"), &strReply), 0u);
  ASSERT_EQ(strReply, Reply(PIPE_RESULT_ENDED, 0x20000001));
  // alice cannot put a file into the folder the service runs its copies from.
  W32SetProcessIdentity("alice", 2);
  HANDLE h = CreateFileA("C:\\WINDOWS\\system32\\qtxUpdSv\\run00000000.setup", GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD dwError = GetLastError();
  W32SetProcessIdentity("SYSTEM", 0);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(dwError, (DWORD)ERROR_ACCESS_DENIED);
}

TEST_F(UpdateServiceTest, RefusedRequestsStartNothingAndSayWhy) {
  // A signed program outside the setup folder, an unsigned and a tampered one inside it.
  PutSignedFakeSetup(DriveC("temp/tovak.setup"));
  std::filesystem::copy_file(UPD_FAKE_SETUP, Host(std::string(kSetupFolder) + "\\tovak01.setup"));
  std::string strTampered = Host(std::string(kSetupFolder) + "\\tovak02.setup");
  PutSignedFakeSetup(strTampered);
  {
    std::fstream f(strTampered, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(100);
    f.put('\x5A');
  }
  // A huge file is not copied at all (a sparse one: it takes no room).
  std::filesystem::copy_file(UPD_FAKE_SETUP, Host(std::string(kSetupFolder) + "\\tovak03.setup"));
  std::filesystem::resize_file(Host(std::string(kSetupFolder) + "\\tovak03.setup"), 65 * 1024 * 1024);
  StartWorker();
  struct Case {
    std::string strBytes;
    std::string strExpected;
  } kCases[] = {
      {LibraryRequest("C:\\temp\\tovak.setup", "/downloadpkgs /noreboot"), Reply(PIPE_RESULT_FAILED, ERROR_ACCESS_DENIED)},
      {LibraryRequest(std::string(kSetupFolder) + "\\tovak01.setup", "/downloadpkgs /noreboot"), Reply(PIPE_RESULT_FAILED, 0)},
      {LibraryRequest(std::string(kSetupFolder) + "\\tovak02.setup", "/downloadpkgs /noreboot"), Reply(PIPE_RESULT_FAILED, 0)},
      {LibraryRequest(std::string(kSetupFolder) + "\\tovak03.setup", "/downloadpkgs /noreboot"),
       Reply(PIPE_RESULT_FAILED, ERROR_FILE_TOO_LARGE)},
      {LibraryRequest(kTovakSetup, "/downloadpkgs /noreboot /verysilent /savelog C:\\x.log"),
       Reply(PIPE_RESULT_FAILED, ERROR_INVALID_PARAMETER)},
      {LibraryRequest(kTovakSetup, "/uninstall /verysilent"), Reply(PIPE_RESULT_FAILED, ERROR_INVALID_PARAMETER)},
      {RequestBytes("", ""), Reply(PIPE_RESULT_FAILED, ERROR_INVALID_PARAMETER)},
  };
  for (const Case &c : kCases) {
    std::string strReply;
    ASSERT_EQ(Request(c.strBytes, &strReply), 0u);
    EXPECT_EQ(strReply, c.strExpected);
  }
  EXPECT_TRUE(Runs().empty());
}

TEST_F(UpdateServiceTest, TheServiceAdmitsLocalUsersOnlyAndAnswersOnlyRequests) {
  StartWorker();
  std::string strReply;
  // A network logon is refused by the pipe itself.
  EXPECT_EQ(Request(LibraryRequest(kTovakSetup, "/updateinstlink"), &strReply, "--user alice --logon network --session 0"),
            (DWORD)ERROR_ACCESS_DENIED);
  // The administrator at the console and the local system are let in.
  EXPECT_EQ(Request(LibraryRequest(kTovakSetup, "/updateinstlink"), &strReply, "--user Administrator --session 3"), 0u);
  EXPECT_EQ(strReply, Reply(PIPE_RESULT_ENDED, 0x20000001));
  EXPECT_EQ(Request(LibraryRequest(kTovakSetup, "/updateinstlink"), &strReply, "--user SYSTEM --session 0"), 0u);
  // Clients may not open it for GENERIC_WRITE, which would let them add instances.
  EXPECT_EQ(Request(LibraryRequest(kTovakSetup, "/updateinstlink"), &strReply, "--user alice --session 2", "callnamedpipe"),
            (DWORD)ERROR_ACCESS_DENIED);
  // An empty message and one longer than the service reads get no answer: the service
  // disconnects.
  EXPECT_EQ(Request("", &strReply), (DWORD)ERROR_PIPE_NOT_CONNECTED);
  EXPECT_EQ(Request(std::string(40000, 'x'), &strReply), (DWORD)ERROR_PIPE_NOT_CONNECTED);
  // 32768 bytes without a NUL are one (refused) request.
  EXPECT_EQ(Request(std::string(32768, 'x'), &strReply), 0u);
  EXPECT_EQ(strReply, Reply(PIPE_RESULT_FAILED, ERROR_INVALID_PARAMETER));
  std::vector<FakeRun> runs = Runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].dwSession, 3u);
  EXPECT_EQ(runs[1].dwSession, 0u);
}

TEST_F(UpdateServiceTest, ProgramSwappedWhileRequestsGoIsNeverRun) {
  StartWorker();
  ExpectSwappedProgramNeverRuns(kTovakSetup, 12);
}

TEST_F(UpdateServiceTest, NoOtherProcessCanStandInForThePipe) {
  // Events every account may set (a NULL list).
  SECURITY_DESCRIPTOR sd;
  InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorDacl(&sd, TRUE, nullptr, FALSE);
  SECURITY_ATTRIBUTES sa = {sizeof sa, &sd, FALSE};
  HANDLE hReady = CreateEventA(&sa, TRUE, FALSE, "Global\\squat-ready");
  HANDLE hStop = CreateEventA(&sa, TRUE, FALSE, "Global\\squat-stop");
  const std::string strHold = "pipehold qtxUpdSv 'Global\\squat-ready' 'Global\\squat-stop'";
  StartWorker();
  // While the service runs, a user can neither add an instance nor make the pipe's first one.
  EXPECT_EQ(RunAs("--user alice --session 2", UPD_TEST_CHILD, "pipeadd qtxUpdSv"), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_EQ(RunAs("--user alice --session 2", UPD_TEST_CHILD, strHold), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_EQ(StopWorker(), 0u);
  EXPECT_FALSE(WaitNamedPipeA(UPDSV_PIPE_NAME, 10));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  // A user who takes the name first: the service does not join her pipe, and ends with the error.
  ResetEvent(hReady);
  std::thread squatter([&] { EXPECT_EQ(RunAs("--user alice --session 2", UPD_TEST_CHILD, strHold), 0u); });
  ASSERT_EQ(WaitForSingleObject(hReady, 20000), WAIT_OBJECT_0);
  ASSERT_TRUE(OnServiceStart());
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(OnServiceRun(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  SetEvent(hStop);
  squatter.join();
  CloseHandle(hReady);
  CloseHandle(hStop);
}

TEST_F(UpdateServiceTest, StopWhileIdleEndsAtOnceEveryTime) {
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(OnServiceStart());
    if (i % 2) usleep(1000 * i);  // the stop lands at different points of the server's work
    auto start = std::chrono::steady_clock::now();
    OnServiceStop();
    EXPECT_EQ(OnServiceRun(), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
}

TEST_F(UpdateServiceTest, StopWhileTwoProgramsRunAnswersBothAndLeavesThemRunning) {
  WriteHost(DriveC("fakesetup/hold"), "");
  StartWorker();
  std::string strReplies[2];
  DWORD dwCodes[2] = {1, 1};
  std::thread clients[2];
  for (int i = 0; i < 2; ++i)
    clients[i] = std::thread([&, i] { dwCodes[i] = Request(LibraryRequest(kTovakSetup, "/refresh /noreboot"), &strReplies[i]); });
  // Both programs started: their staged copies are there.
  for (int i = 0; i < 500; ++i) {
    int n = 0;
    std::error_code ec;
    for (auto &e : std::filesystem::directory_iterator(DriveC("WINDOWS/system32/qtxUpdSv"), ec))
      n += e.path().extension() == ".setup";
    if (n == 2) break;
    usleep(10000);
  }
  EXPECT_EQ(StopWorker(), 0u);
  for (int i = 0; i < 2; ++i) {
    clients[i].join();
    EXPECT_EQ(dwCodes[i], 0u);
    EXPECT_EQ(strReplies[i], std::string("00000001\0" "FFFFFFFF\0\0", 19));
  }
  EXPECT_TRUE(Runs().empty());
  // The programs go on and end on their own.
  std::filesystem::remove(DriveC("fakesetup/hold"));
  for (int i = 0; i < 2000 && Runs().size() < 2; ++i) usleep(10000);
  EXPECT_EQ(Runs().size(), 2u);
}

TEST_F(UpdateServiceTest, WindowStationEntriesAreAddedOnce) {
  StartWorker();
  for (int i = 0; i < 2; ++i) {
    std::string strReply;
    ASSERT_EQ(Request(LibraryRequest(kTovakSetup, "/updateinstlink"), &strReply), 0u);
    EXPECT_EQ(strReply, Reply(PIPE_RESULT_ENDED, 0x20000001));
  }
  HWINSTA hStation = OpenWindowStationA("winsta0", FALSE, READ_CONTROL);
  ASSERT_NE(hStation, nullptr);
  std::vector<std::pair<BYTE, DWORD>> entries = UserObjectDacl(hStation);
  // The three entries of a fresh window station, then the two for the service's logon.
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[3], (std::pair<BYTE, DWORD>(0x0B, 0xF0000000)));
  EXPECT_EQ(entries[4], (std::pair<BYTE, DWORD>(0x04, 0xF037F)));
  CloseWindowStation(hStation);
}

}  // namespace
