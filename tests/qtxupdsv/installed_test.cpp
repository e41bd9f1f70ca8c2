// The update service as the setup program installs it: the program qtxUpdSv, with the stand-in
// of the maker's service library, registered with the machine's service control manager as an
// interactive LocalSystem service and started there, served to clients of other users.
#include "service_fixture.h"

#include <winsvc.h>

// The program exists where the build has a service control manager.
#ifdef UPD_SERVICE_PROGRAM

#include <chrono>
#include <thread>

namespace {

const std::string kTovakSetup = std::string(kSetupFolder) + "\\tovak.setup";

class InstalledServiceTest : public UpdateServiceTest {
protected:
  void SetUp() override {
    UpdateServiceTest::SetUp();
    if (IsSkipped()) return;
    // The program in the product folder, registered as the setup program registers it (the
    // image path unquoted).
    std::filesystem::copy_file(UPD_SERVICE_PROGRAM, Host(std::string(kProductFolder) + "\\qtxUpdSv.exe"));
    m_hManager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(m_hManager, nullptr) << GetLastError();
    std::string strImage = std::string(kProductFolder) + "\\qtxUpdSv.exe";
    m_hService = CreateServiceA(m_hManager, UPDSV_SERVICE_NAME, "tovak! oKRV4 Control Service", SERVICE_ALL_ACCESS,
                                SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS, SERVICE_AUTO_START,
                                SERVICE_ERROR_NORMAL, strImage.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(m_hService, nullptr) << GetLastError();
  }

  void TearDown() override {
    if (!IsSkipped()) {
      if (m_hService) CloseServiceHandle(m_hService);
      if (m_hManager) CloseServiceHandle(m_hManager);
      W32ShutdownServices();
    }
    UpdateServiceTest::TearDown();
  }

  // Polls the service's status until it leaves the pending states (or 30 s pass).
  SERVICE_STATUS Settle() {
    SERVICE_STATUS s{};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    do {
      EXPECT_TRUE(QueryServiceStatus(m_hService, &s));
      if (s.dwCurrentState == SERVICE_RUNNING || s.dwCurrentState == SERVICE_STOPPED) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return s;
  }

  void StartInstalled() {
    ASSERT_TRUE(StartServiceA(m_hService, 0, nullptr)) << GetLastError();
    ASSERT_EQ(Settle().dwCurrentState, DWORD(SERVICE_RUNNING));
  }

  // Stops the service; its final status.
  SERVICE_STATUS StopInstalled() {
    SERVICE_STATUS s{};
    EXPECT_TRUE(ControlService(m_hService, SERVICE_CONTROL_STOP, &s)) << GetLastError();
    return Settle();
  }

  SC_HANDLE m_hManager = nullptr, m_hService = nullptr;
};

TEST_F(InstalledServiceTest, ALimitedUsersUpdateThroughTheRunningService) {
  WriteHost(DriveC("fakesetup/exit.txt"), "20000001");
  StartInstalled();
  std::string strReply;
  ASSERT_EQ(Request(LibraryRequest(kTovakSetup, "/downloadpkgs /noreboot /verysilent"), &strReply), 0u);
  EXPECT_EQ(strReply, std::string("00000000\0" "20000001\0\0", 19));
  ExpectOneRunInAlicesSession("/downloadpkgs /noreboot /verysilent");
  // A network logon is refused, and so are the requests the library never sends.
  EXPECT_EQ(Request(LibraryRequest(kTovakSetup, "/refresh /noreboot"), &strReply, "--user alice --logon network --session 0"),
            (DWORD)ERROR_ACCESS_DENIED);
  PutSignedFakeSetup(DriveC("temp/tovak.setup"));
  std::filesystem::copy_file(UPD_FAKE_SETUP, Host(std::string(kSetupFolder) + "\\tovak01.setup"));
  struct Case {
    std::string strBytes, strExpected;
  } kCases[] = {
      {LibraryRequest("C:\\temp\\tovak.setup", "/refresh /noreboot"), Reply(PIPE_RESULT_FAILED, ERROR_ACCESS_DENIED)},
      {LibraryRequest(std::string(kSetupFolder) + "\\tovak01.setup", "/refresh /noreboot"), Reply(PIPE_RESULT_FAILED, 0)},
      {LibraryRequest(kTovakSetup, "/refresh /noreboot /uninstall"), Reply(PIPE_RESULT_FAILED, ERROR_INVALID_PARAMETER)},
  };
  for (const Case &c : kCases) {
    ASSERT_EQ(Request(c.strBytes, &strReply), 0u);
    EXPECT_EQ(strReply, c.strExpected);
  }
  EXPECT_EQ(Runs().size(), 1u);
  EXPECT_EQ(StopInstalled().dwWin32ExitCode, 0u);
}

TEST_F(InstalledServiceTest, ASwappedProgramIsNeverRun) {
  StartInstalled();
  ExpectSwappedProgramNeverRuns(kTovakSetup, 6);
}

TEST_F(InstalledServiceTest, StopWhileIdleAndWhileARequestRuns) {
  StartInstalled();
  auto start = std::chrono::steady_clock::now();
  SERVICE_STATUS s = StopInstalled();
  EXPECT_EQ(s.dwCurrentState, DWORD(SERVICE_STOPPED));
  EXPECT_EQ(s.dwWin32ExitCode, 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

  WriteHost(DriveC("fakesetup/hold"), "");
  StartInstalled();
  std::string strReply;
  DWORD dwCode = 1;
  std::thread client([&] { dwCode = Request(LibraryRequest(kTovakSetup, "/refresh /noreboot"), &strReply); });
  // The program started: the service's copy of it is there.
  for (int i = 0; i < 1000 && !StagedCopyExists(); ++i) usleep(10000);
  s = StopInstalled();
  client.join();
  EXPECT_EQ(s.dwCurrentState, DWORD(SERVICE_STOPPED));
  EXPECT_EQ(dwCode, 0u);
  EXPECT_EQ(strReply, std::string("00000001\0" "FFFFFFFF\0\0", 19));
  // The program goes on and ends on its own.
  EXPECT_TRUE(Runs().empty());
  std::filesystem::remove(DriveC("fakesetup/hold"));
  for (int i = 0; i < 2000 && Runs().empty(); ++i) usleep(10000);
  EXPECT_EQ(Runs().size(), 1u);
}

TEST_F(InstalledServiceTest, NoOtherProcessCanStandInForThePipe) {
  StartInstalled();
  EXPECT_EQ(RunAs("--user alice --session 2", UPD_TEST_CHILD, "pipeadd qtxUpdSv"), (DWORD)ERROR_ACCESS_DENIED);
  StopInstalled();
  // A user who holds the name when the service starts: the service stops and says why.
  SECURITY_DESCRIPTOR sd;
  InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorDacl(&sd, TRUE, nullptr, FALSE);
  SECURITY_ATTRIBUTES sa = {sizeof sa, &sd, FALSE};
  HANDLE hReady = CreateEventA(&sa, TRUE, FALSE, "Global\\installed-ready");
  HANDLE hStop = CreateEventA(&sa, TRUE, FALSE, "Global\\installed-stop");
  std::thread squatter([&] {
    RunAs("--user alice --session 2", UPD_TEST_CHILD, "pipehold qtxUpdSv 'Global\\installed-ready' 'Global\\installed-stop'");
  });
  ASSERT_EQ(WaitForSingleObject(hReady, 20000), WAIT_OBJECT_0);
  ASSERT_TRUE(StartServiceA(m_hService, 0, nullptr)) << GetLastError();
  SERVICE_STATUS s = Settle();
  for (int i = 0; i < 500 && s.dwCurrentState != SERVICE_STOPPED; ++i) {
    usleep(10000);
    s = Settle();
  }
  EXPECT_EQ(s.dwCurrentState, DWORD(SERVICE_STOPPED));
  EXPECT_EQ(s.dwWin32ExitCode, (DWORD)ERROR_ACCESS_DENIED);
  SetEvent(hStop);
  squatter.join();
  CloseHandle(hReady);
  CloseHandle(hStop);
}

TEST_F(InstalledServiceTest, TheProgramStartedOtherwiseIsNoService) {
  // Run from a command line it finds no service control manager to serve and ends with 0.
  EXPECT_EQ(RunAs("--user Administrator --session 1", UPD_SERVICE_PROGRAM, ""), 0u);
  EXPECT_FALSE(WaitNamedPipeA(UPDSV_PIPE_NAME, 10));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

}  // namespace

#endif
