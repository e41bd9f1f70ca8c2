// Processes and threads: command lines, module search, exit codes, suspension, waits.
#include "process_fixture.h"

#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

namespace {

// Copies the test child into the machine (as a Windows file, without the execute bit).
void PlantChild(const std::string &strHost) {
  std::filesystem::create_directories(std::filesystem::path(strHost).parent_path());
  std::filesystem::copy_file(W32_TEST_CHILD, strHost, std::filesystem::copy_options::overwrite_existing);
  chmod(strHost.c_str(), 0644);
}

TEST_F(ProcessTest, WinMainGetsTheRawCommandLineByteForByte) {
  const std::string strChild = Quoted(W32_TEST_CHILD);
  struct Case {
    std::string strLine;      // the whole command line
    const char *pszApplication;
    std::string strExpected;  // what WinMain gets
  } cases[] = {
      {strChild + " record a  b", W32_TEST_CHILD, "record a  b"},
      {strChild + "    record \"quoted arg\" \\\"x\\\\\" end  ", W32_TEST_CHILD, "record \"quoted arg\" \\\"x\\\\\" end  "},
      {strChild + " record tab\there \xE9\xE8 <>|&;$ %PATH%", W32_TEST_CHILD, "record tab\there \xE9\xE8 <>|&;$ %PATH%"},
      // The first token is skipped whatever it is; the program comes from the application name.
      {"anything record z", W32_TEST_CHILD, "record z"},
      // No application name: the quoted first token names the program.
      {strChild + " record \"\"", nullptr, "record \"\""},
  };
  for (const Case &c : cases) {
    PROCESS_INFORMATION pi;
    ASSERT_TRUE(Start(c.pszApplication, c.strLine, &pi)) << c.strLine;
    EXPECT_EQ(Finish(pi), 0u) << c.strLine;
    std::vector<std::string> rec = Record();
    ASSERT_GE(rec.size(), 2u) << c.strLine;
    EXPECT_EQ(rec[0], c.strExpected);
    EXPECT_EQ(rec[1], c.strLine);
  }
}

TEST_F(ProcessTest, ProgramKnowsItsWindowsPathAndCurrentFolder) {
  PlantChild(DriveC("Program Files/Brenn Software/setup.ovr"));
  std::filesystem::create_directories(DriveC("Work"));
  PROCESS_INFORMATION pi;
  ASSERT_TRUE(Start("C:\\Program Files\\Brenn Software\\setup.ovr", "setup.ovr record", &pi, 0, "c:\\work"));
  EXPECT_EQ(Finish(pi), 0u);
  std::vector<std::string> rec = Record();
  ASSERT_GE(rec.size(), 6u);
  EXPECT_EQ(rec[2], "C:\\Program Files\\Brenn Software\\setup.ovr");
  EXPECT_EQ(rec[5], "c:\\work");  // as CreateProcessA was given it
  // A program started by its host path sees the Z: form of it.
  ASSERT_EQ(RunChild("record"), 0u);
  rec = Record();
  ASSERT_GE(rec.size(), 3u);
  std::string strZ = "Z:";
  for (char c : std::filesystem::canonical(W32_TEST_CHILD).string()) strZ += c == '/' ? '\\' : c;
  EXPECT_EQ(rec[2], strZ);
}

TEST_F(ProcessTest, UnquotedPathWithBlanksIsSearchedNameByName) {
  PlantChild(DriveC("Program Files/Brenn Software/app.exe"));
  const std::string strLine = "C:\\Program Files\\Brenn Software\\app record one";
  PROCESS_INFORMATION pi;
  ASSERT_TRUE(Start(nullptr, strLine, &pi));
  EXPECT_EQ(Finish(pi), 0u);
  std::vector<std::string> rec = Record();
  ASSERT_GE(rec.size(), 3u);
  EXPECT_EQ(rec[2], "C:\\Program Files\\Brenn Software\\app.exe");
  EXPECT_EQ(rec[0], "Files\\Brenn Software\\app record one");  // the C runtime ends the name at a blank
  // A "C:\Program.exe" comes first, as on Windows.
  PlantChild(DriveC("Program.exe"));
  ASSERT_TRUE(Start(nullptr, strLine, &pi));
  Finish(pi);
  rec = Record();
  ASSERT_GE(rec.size(), 3u);
  EXPECT_EQ(rec[2], "C:\\Program.exe");
}

TEST_F(ProcessTest, StartFailuresGiveWindowsErrors) {
  WriteHost(DriveC("text.exe"), "MZ not a program here");
  std::filesystem::create_directories(DriveC("folder.exe"));
  struct Case {
    const char *pszApplication;
    const char *pszLine;
    const char *pszCwd;
    DWORD dwError;
  } cases[] = {
      {nullptr, "C:\\missing.exe /x", nullptr, ERROR_FILE_NOT_FOUND},
      {nullptr, "missing /x", nullptr, ERROR_FILE_NOT_FOUND},
      {"C:\\no\\such\\folder\\x.exe", "x", nullptr, ERROR_PATH_NOT_FOUND},
      {"C:\\text.exe", "text", nullptr, ERROR_BAD_EXE_FORMAT},
      {"C:\\folder.exe", "folder", nullptr, ERROR_ACCESS_DENIED},
      {W32_TEST_CHILD, "x exit 0", "C:\\no\\such\\folder", ERROR_DIRECTORY},
  };
  for (const Case &c : cases) {
    PROCESS_INFORMATION pi;
    DWORD dwError = 0;
    EXPECT_FALSE(Start(c.pszApplication, c.pszLine, &pi, 0, c.pszCwd, &dwError)) << c.pszLine;
    EXPECT_EQ(dwError, c.dwError) << c.pszLine;
  }
}

TEST_F(ProcessTest, FullExitCodeReachesTheParent) {
  EXPECT_EQ(RunChild("exit DEADBEEF"), 0xDEADBEEFu);
  EXPECT_EQ(RunChild("exitprocess 20000010"), 0x20000010u);
  EXPECT_EQ(RunChild("exit 0"), 0u);
  EXPECT_EQ(RunChild("exit 100"), 0x100u);  // the host would see 0

  PROCESS_INFORMATION pi;
  ASSERT_TRUE(Start(W32_TEST_CHILD, "child sleep 300", &pi));
  DWORD dwCode = 0;
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &dwCode));
  EXPECT_EQ(dwCode, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), (DWORD)WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(pi.hThread, INFINITE), WAIT_OBJECT_0);  // the primary thread ends with it
  EXPECT_EQ(Finish(pi), 0u);
}

TEST_F(ProcessTest, RunToolShowsTheFullExitCode) {
  auto run = [&](const std::string &strArgs, std::string *pOut) {
    std::string strCmd = "'" + std::string(W32_RUN_TOOL) + "' --machine '" + m_strMachine + "' " + strArgs;
    FILE *f = popen(strCmd.c_str(), "r");
    if (!f) return -1;
    char buf[256];
    size_t n;
    pOut->clear();
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) pOut->append(buf, n);
    int nStatus = pclose(f);
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
  };
  std::string strOut;
  EXPECT_EQ(run("'" + std::string(W32_TEST_CHILD) + "' exit DEADBEEF", &strOut), 0);
  EXPECT_EQ(strOut, "exit code: 0xDEADBEEF\n");
  EXPECT_EQ(run("--cmdline 'any  record  \"a b\" ' '" + std::string(W32_TEST_CHILD) + "'", &strOut), 0);
  std::vector<std::string> rec = Record();
  ASSERT_GE(rec.size(), 2u);
  EXPECT_EQ(rec[0], "record  \"a b\" ");
  EXPECT_EQ(rec[1], "any  record  \"a b\" ");
  EXPECT_EQ(run("C:\\\\missing.exe", &strOut), 1);
  EXPECT_EQ(run("", &strOut), 2);
}

TEST_F(ProcessTest, SuspendedProcessRunsAfterResumeThread) {
  PROCESS_INFORMATION pi;
  ASSERT_TRUE(Start(W32_TEST_CHILD, "child record late", &pi, CREATE_SUSPENDED));
  usleep(200 * 1000);
  EXPECT_FALSE(HostExists(m_strOut));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), (DWORD)WAIT_TIMEOUT);
  EXPECT_EQ(ResumeThread(pi.hThread), 1u);
  EXPECT_EQ(ResumeThread(pi.hThread), 0u);
  EXPECT_EQ(Finish(pi), 0u);
  std::vector<std::string> rec = Record();
  ASSERT_GE(rec.size(), 1u);
  EXPECT_EQ(rec[0], "record late");
}

TEST_F(ProcessTest, TerminateProcessSetsTheExitCode) {
  PROCESS_INFORMATION pi;
  ASSERT_TRUE(Start(W32_TEST_CHILD, "child sleep 20000", &pi));
  EXPECT_TRUE(TerminateProcess(pi.hProcess, 0xC0DE));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 5000), WAIT_OBJECT_0);
  EXPECT_FALSE(TerminateProcess(pi.hProcess, 1));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_EQ(Finish(pi), 0xC0DEu);
}

TEST_F(ProcessTest, WaitForMultipleObjectsMixesAProcessAndAnEvent) {
  PROCESS_INFORMATION pi;
  ASSERT_TRUE(Start(W32_TEST_CHILD, "child sleep 20000", &pi));
  HANDLE hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE handles[2] = {pi.hProcess, hEvent};
  EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 50), (DWORD)WAIT_TIMEOUT);
  HANDLE hThread = CreateThread(
      nullptr, 0, [](LPVOID p) -> DWORD {
        usleep(50 * 1000);
        SetEvent(static_cast<HANDLE>(p));
        return 0;
      },
      hEvent, 0, nullptr);
  EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 10000), WAIT_OBJECT_0 + 1);
  TerminateProcess(pi.hProcess, 5);
  EXPECT_EQ(WaitForMultipleObjects(2, handles, TRUE, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(Finish(pi), 5u);
  WaitForSingleObject(hThread, INFINITE);
  CloseHandle(hThread);
  CloseHandle(hEvent);
  HANDLE hBad = (HANDLE)(uintptr_t)0x7FF0;
  EXPECT_EQ(WaitForSingleObject(hBad, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_FALSE(CloseHandle(hBad));
}

TEST_F(ProcessTest, ThreadsEndWithTheirCodeAndStartSuspendedOnRequest) {
  static std::atomic<int> s_nRuns;
  s_nRuns = 0;
  auto body = [](LPVOID p) -> DWORD {
    ++s_nRuns;
    if (p) ExitThread(0x1234);
    return 42;
  };
  DWORD dwId = 0;
  HANDLE h = CreateThread(nullptr, 0, body, nullptr, CREATE_SUSPENDED, &dwId);
  ASSERT_NE(h, nullptr);
  EXPECT_NE(dwId, 0u);
  usleep(50 * 1000);
  EXPECT_EQ(s_nRuns.load(), 0);
  DWORD dwCode = 0;
  EXPECT_TRUE(GetExitCodeThread(h, &dwCode));
  EXPECT_EQ(dwCode, STILL_ACTIVE);
  EXPECT_EQ(ResumeThread(h), 1u);
  EXPECT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeThread(h, &dwCode));
  EXPECT_EQ(dwCode, 42u);
  CloseHandle(h);
  h = CreateThread(nullptr, 0, body, &dwId, 0, nullptr);
  EXPECT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeThread(h, &dwCode));
  EXPECT_EQ(dwCode, 0x1234u);
  CloseHandle(h);
}

TEST_F(ProcessTest, CurrentProcessPseudoHandles) {
  HANDLE hSelf = GetCurrentProcess();
  DWORD dwCode = 0;
  EXPECT_TRUE(GetExitCodeProcess(hSelf, &dwCode));
  EXPECT_EQ(dwCode, STILL_ACTIVE);
  EXPECT_EQ(GetCurrentProcessId(), DWORD(getpid()));
  HANDLE hDup = nullptr;
  ASSERT_TRUE(DuplicateHandle(hSelf, GetCurrentThread(), hSelf, &hDup, 0, FALSE, DUPLICATE_SAME_ACCESS));
  EXPECT_EQ(WaitForSingleObject(hDup, 0), (DWORD)WAIT_TIMEOUT);  // this thread runs
  EXPECT_TRUE(CloseHandle(hDup));
  EXPECT_FALSE(CloseHandle(hDup));
  EXPECT_TRUE(CloseHandle(hSelf));  // closing a pseudo handle does nothing
}

}  // namespace

TEST_F(ProcessTest, InheritableFileHandlesAndStandardHandlesReachTheChild) {
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE hInherited = CreateFileA("C:\\shared.txt", GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
  HANDLE hOwn = CreateFileA("C:\\own.txt", GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(hInherited, INVALID_HANDLE_VALUE);
  ASSERT_NE(hOwn, INVALID_HANDLE_VALUE);
  auto run = [&](const std::string &strArgs, BOOL bInherit, HANDLE hStdOut) {
    std::string strLine = Quoted(W32_TEST_CHILD) + " " + strArgs;
    STARTUPINFOA si;
    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    if (hStdOut) {
      si.dwFlags = STARTF_USESTDHANDLES;
      si.hStdOutput = hStdOut;
    }
    PROCESS_INFORMATION pi;
    if (!CreateProcessA(nullptr, &strLine[0], nullptr, nullptr, bInherit, 0, nullptr, nullptr, &si, &pi)) return DWORD(~0u);
    return Finish(pi);
  };
  char szHandle[32];
  snprintf(szHandle, sizeof szHandle, "%zx", (size_t)(uintptr_t)hInherited);
  EXPECT_EQ(run(std::string("writehandle ") + szHandle + " from-child", TRUE, nullptr), 0u);
  EXPECT_EQ(run(std::string("writehandle ") + szHandle + " again", FALSE, nullptr), DWORD(ERROR_INVALID_HANDLE));
  snprintf(szHandle, sizeof szHandle, "%zx", (size_t)(uintptr_t)hOwn);
  EXPECT_EQ(run(std::string("writehandle ") + szHandle + " not-mine", TRUE, nullptr), DWORD(ERROR_INVALID_HANDLE));
  // The handle shares its position with the child's.
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(hInherited, "+parent", 7, &n, nullptr));
  EXPECT_EQ(run("echo to-stdout", TRUE, hInherited), 0u);
  CloseHandle(hInherited);
  CloseHandle(hOwn);
  EXPECT_EQ(ReadHost(DriveC("shared.txt")), "from-child+parentto-stdout");
  EXPECT_EQ(ReadHost(DriveC("own.txt")), "");
}
