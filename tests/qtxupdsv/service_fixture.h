// A machine with the product installed, the update service's worker running in the test process
// as the local system, and clients that are other processes of users of the machine.
#ifndef TESTS_QTXUPDSV_SERVICE_FIXTURE_H
#define TESTS_QTXUPDSV_SERVICE_FIXTURE_H

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "machine_control.h"
#include "machine_fixture.h"
#include "protocol.h"
#include "service.h"
#include "toolkit.h"

// The clients run as other users of the machine through the layer's w32run, which the Windows
// build has not: there every test of the fixture is skipped.
#ifndef UPD_RUN_TOOL
#define UPD_RUN_TOOL ""
#define UPD_TEST_CHILD ""
#endif

// One run of the stand-in setup program (a line of C:\fakesetup\runs.txt).
struct FakeRun {
  std::string strArguments, strModule, strUser, strDesktop;
  DWORD dwSize = 0, dwSession = 99;
};

// The product's folders on the test machine.
constexpr const char kProductFolder[] = "C:\\Program Files\\tovak! Antivirus";
constexpr const char kSetupFolder[] = "C:\\Program Files\\tovak! Antivirus\\setup";

class UpdateServiceTest : public MachineTest {
protected:
  void SetUp() override {
    MachineTest::SetUp();
    NEEDS_MACHINE_CONTROL("users of the machine logged on to sessions, the service's own identity");
    ASSERT_TRUE(W32SetUserAccount("alice", FALSE));
    ASSERT_TRUE(W32LogonSession("alice", 2));
    W32SetProcessIdentity("SYSTEM", 0);
    InstallProduct("");
    std::filesystem::create_directories(DriveC("fakesetup"));
    std::string strErr;
    ASSERT_TRUE(toolkit::LoadDsaKey(toolkit::DefaultKeyFile(), &m_key, &strErr)) << strErr;
    PutSignedFakeSetup(Host(std::string(kSetupFolder) + "\\setup.ovr"));
    PutSignedFakeSetup(Host(std::string(kSetupFolder) + "\\tovak.setup"));
  }

  void TearDown() override {
    if (m_bRunning) StopWorker();
    W32SetProcessIdentity(nullptr, 0);
    MachineTest::TearDown();
  }

  // The product's registry key (an OEM id names its own) and its setup folder.
  void InstallProduct(const std::string &strOem) {
    std::string strKey = "Software\\Brenn Software\\Tovak\\" + (strOem.empty() ? std::string() : strOem + "\\") + "4.0";
    HKEY hKey = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, strKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr),
              ERROR_SUCCESS);
    DWORD dwVersion = 342;
    RegSetValueExA(hKey, "SetupVersion", 0, REG_DWORD, reinterpret_cast<BYTE *>(&dwVersion), sizeof dwVersion);
    RegSetValueExA(hKey, "Tovak4ProgramFolder", 0, REG_SZ, reinterpret_cast<const BYTE *>(kProductFolder),
                   DWORD(strlen(kProductFolder) + 1));
    RegCloseKey(hKey);
    ASSERT_TRUE(CreateDirectoryA(kProductFolder, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(CreateDirectoryA(kSetupFolder, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  }

  // The signed stand-in setup program at a host path; its size.  It is signed outside the
  // machine folder, which the layer keeps out of reach of host paths, and copied in.
  DWORD PutSignedFakeSetup(const std::string &strHost) {
    const std::string strSigned = m_strRoot + "/signed-fakesetup";
    std::filesystem::copy_file(UPD_FAKE_SETUP, strSigned, std::filesystem::copy_options::overwrite_existing);
    std::string strErr;
    EXPECT_TRUE(toolkit::SignPackageFile(strSigned, m_key, &strErr)) << strErr;
    std::filesystem::create_directories(std::filesystem::path(strHost).parent_path());
    std::filesystem::copy_file(strSigned, strHost, std::filesystem::copy_options::overwrite_existing);
    return DWORD(std::filesystem::file_size(strHost));
  }

  void StartWorker() {
    ASSERT_TRUE(OnServiceStart());
    m_bRunning = true;
    for (int i = 0; i < 500 && !WaitNamedPipeA(UPDSV_PIPE_NAME, 10); ++i) usleep(10000);
    ASSERT_TRUE(WaitNamedPipeA(UPDSV_PIPE_NAME, 10)) << GetLastError();
  }

  // Stops the worker as the service library would; the run callback's result.
  DWORD StopWorker() {
    m_bRunning = false;
    OnServiceStop();
    return OnServiceRun();
  }

  // The bytes of a request.
  static std::string RequestBytes(const std::string &strProgram, const std::string &strCommandLine,
                                  const std::string &strSession = "2") {
    return strProgram + '\0' + strCommandLine + '\0' + strSession + '\0' + '\0';
  }
  // A request the setup-interface library sends for a program with its arguments.
  static std::string LibraryRequest(const std::string &strProgram, const std::string &strArguments) {
    return RequestBytes(strProgram, "\"" + strProgram + "\" " + strArguments);
  }

  // Runs a program of the machine as a user with w32run; its exit code (0xFFFFFFFF when it did
  // not run).
  DWORD RunAs(const std::string &strOptions, const std::string &strProgram, const std::string &strArgs) {
    std::string strCmd = "W32_MACHINE='" + m_strMachine + "' '" + UPD_RUN_TOOL + "' " + strOptions + " '" + strProgram +
                         "' " + strArgs + " 2>&1";
    FILE *f = popen(strCmd.c_str(), "r");
    if (!f) return 0xFFFFFFFF;
    std::string strOut;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) strOut.append(buf, n);
    pclose(f);
    unsigned int dwCode = 0xFFFFFFFF;
    size_t nAt = strOut.rfind("exit code: 0x");
    if (nAt == std::string::npos || sscanf(strOut.c_str() + nAt, "exit code: 0x%x", &dwCode) != 1) {
      ADD_FAILURE() << strOut;
      return 0xFFFFFFFF;
    }
    return dwCode;
  }

  // Sends request bytes from a client process; the client's exit code (0: *pReply holds the
  // answer).
  DWORD Request(const std::string &strBytes, std::string *pReply, const std::string &strOptions = "--user alice --session 2",
                const std::string &strClientArgs = "") {
    static int s_nRequest = 0;
    std::string strIn = m_strRoot + "/request" + std::to_string(++s_nRequest) + ".bin";
    std::string strOut = m_strRoot + "/reply" + std::to_string(s_nRequest) + ".bin";
    WriteHost(strIn, strBytes);
    DWORD dwCode = RunAs(strOptions, UPD_CLIENT, strIn + " " + strOut + " " + strClientArgs);
    if (pReply) *pReply = ReadHost(strOut);
    return dwCode;
  }

  // The only run so far: the setup program with these switches as the service's account in
  // alice's session 2, on its interactive desktop.
  FakeRun ExpectOneRunInAlicesSession(const std::string &strArguments) const {
    std::vector<FakeRun> runs = Runs();
    EXPECT_EQ(runs.size(), 1u);
    if (runs.empty()) return FakeRun();
    EXPECT_EQ(runs[0].strArguments, strArguments);
    EXPECT_EQ(runs[0].strUser, "SYSTEM");
    EXPECT_EQ(runs[0].dwSession, 2u);
    EXPECT_EQ(runs[0].strDesktop, "winsta0\\default");
    return runs[0];
  }

  // Another user swaps the program back and forth between the signed one and an unsigned one
  // (the same program with bytes appended) while requests for it go: the signed program is the
  // only one that ever runs.
  void ExpectSwappedProgramNeverRuns(const std::string &strProgram, int nRequests) {
    std::string strSigned = m_strRoot + "/signed", strUnsigned = m_strRoot + "/unsigned";
    DWORD dwSignedSize = PutSignedFakeSetup(strSigned);
    std::filesystem::copy_file(UPD_FAKE_SETUP, strUnsigned, std::filesystem::copy_options::overwrite_existing);
    { std::ofstream(strUnsigned, std::ios::binary | std::ios::app) << std::string(100, '\x90'); }
    std::atomic<bool> bStop{false};
    std::thread swapper([&] {
      std::string strTarget = Host(strProgram), strTemp = strTarget + ".new";
      for (int i = 0; !bStop; ++i) {
        std::filesystem::copy_file(i % 2 ? strSigned : strUnsigned, strTemp, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::rename(strTemp, strTarget);
      }
    });
    int nRan = 0;
    for (int i = 0; i < nRequests; ++i) {
      std::string strReply;
      EXPECT_EQ(Request(LibraryRequest(strProgram, "/refresh /noreboot /verysilent"), &strReply), 0u);
      if (strReply == Reply(PIPE_RESULT_ENDED, 0x20000001)) ++nRan;
      else EXPECT_EQ(strReply, Reply(PIPE_RESULT_FAILED, 0));
    }
    bStop = true;
    swapper.join();
    std::vector<FakeRun> runs = Runs();
    EXPECT_EQ(int(runs.size()), nRan);
    for (const FakeRun &r : runs) EXPECT_EQ(r.dwSize, dwSignedSize);
  }

  // A copy of a program the service started is in the service's folder.
  bool StagedCopyExists() const {
    std::error_code ec;
    for (auto &e : std::filesystem::directory_iterator(DriveC("WINDOWS/system32/qtxUpdSv"), ec))
      if (e.path().extension() == ".setup") return true;
    return false;
  }

  // A reply's result and code as the library reads them.
  static std::string Reply(DWORD dwResult, DWORD dwCode) {
    char sz[PIPE_REPLY_SIZE];
    FormatPipeReply(dwResult, dwCode, sz);
    return std::string(sz, PIPE_REPLY_SIZE);
  }

  std::vector<FakeRun> Runs() const {
    std::vector<FakeRun> runs;
    std::istringstream in(ReadHost(DriveC("fakesetup/runs.txt")));
    std::string strLine;
    while (std::getline(in, strLine)) {
      std::vector<std::string> f;
      std::string strField;
      std::istringstream fields(strLine);
      while (std::getline(fields, strField, '|')) f.push_back(strField);
      if (f.size() < 6) continue;
      FakeRun r;
      r.strArguments = f[0];
      r.strModule = f[1];
      r.dwSize = DWORD(strtoul(f[2].c_str(), nullptr, 10));
      r.strUser = f[3];
      r.dwSession = DWORD(strtoul(f[4].c_str(), nullptr, 10));
      r.strDesktop = f[5];
      runs.push_back(r);
    }
    return runs;
  }

  // Host path of a path on drive C: of the machine ("C:\x\y" or "x/y").
  std::string Host(const std::string &strWindows) const {
    std::string str = strWindows.compare(0, 3, "C:\\") == 0 ? strWindows.substr(3) : strWindows;
    for (char &c : str)
      if (c == '\\') c = '/';
    return DriveC(str);
  }

  toolkit::DsaKey m_key;
  bool m_bRunning = false;
};

#endif
