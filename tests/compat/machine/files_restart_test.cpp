// Copies, and the renames and deletions delayed until the simulated restart (both forms).
#include "process_fixture.h"

#include <windows.h>

#include <vector>

namespace {

using FileRestart = ProcessTest;

// Relative to HKEY_LOCAL_MACHINE. PendingValue reads the list of delayed operations here and
// SetPendingValue writes it.
const char kSessionManager[] = "System\\CurrentControlSet\\Control\\Session Manager";

// Returns the raw bytes of the value with all their NULs, so that a comparison also covers the
// terminators. A missing key gives "(no key)" and leaves *pdwType untouched; a missing value gives
// "(none)" and type 0.
std::string PendingValue(DWORD *pdwType = nullptr) {
  HKEY h;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS) return "(no key)";
  DWORD dwType = 0, cb = 0;
  std::string str;
  // The first query has no buffer and only yields the size in cb; the second one fills the string
  // resized to it.
  if (RegQueryValueExA(h, "PendingFileRenameOperations", nullptr, &dwType, nullptr, &cb) == ERROR_SUCCESS) {
    str.resize(cb);
    RegQueryValueExA(h, "PendingFileRenameOperations", nullptr, &dwType, reinterpret_cast<BYTE *>(&str[0]), &cb);
  } else {
    str = "(none)";
  }
  RegCloseKey(h);
  if (pdwType) *pdwType = dwType;
  return str;
}

// What the simulated restart (or the listing) reports, one line per operation.
void Collect(const W32PendingOperation *p, void *pContext) {
  std::string str = std::string(p->bWinInit ? "ini " : "nt ") + p->pszSource;
  // A null target means a deletion. Otherwise "=>" marks a rename that may replace its target and
  // "->" one that may not, so a refused rename reads "nt C:\a -> C:\b (183)". The number is the
  // error code and is left out when it is zero.
  str += p->pszTarget ? std::string(p->bReplace ? " => " : " -> ") + p->pszTarget : std::string(" deleted");
  if (p->dwResult) str += " (" + std::to_string(p->dwResult) + ")";
  // The context has to be a vector of strings, as Restart and the callers of
  // W32EnumPendingOperations pass it.
  static_cast<std::vector<std::string> *>(pContext)->push_back(str);
}

// Carries out what is pending and returns its report in the order of execution. A failure is noted
// with EXPECT, since the fatal ASSERT forms can only be used in functions returning void.
std::vector<std::string> Restart() {
  std::vector<std::string> lines;
  EXPECT_TRUE(W32SimulateRestart(Collect, &lines));
  return lines;
}

TEST_F(FileRestart, CopyFileKeepsTimesAndAttributes) {
  WriteHost(DriveC("src.dll"), "library");
  // The first entry is the access time, the second the modification time; the copy is checked for
  // the second, 1100000000.
  struct timespec times[2] = {{1000000000, 0}, {1100000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, DriveC("src.dll").c_str(), times, 0), 0);
  // The system attribute has no counterpart among the host's permission bits, so a copy that
  // carried over the file mode alone would fail the exact comparison below.
  ASSERT_TRUE(SetFileAttributesA("C:\\src.dll", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM));
  ASSERT_TRUE(CopyFileA("C:\\src.dll", "C:\\copy.dll", TRUE));
  struct stat st;
  ASSERT_EQ(stat(DriveC("copy.dll").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1100000000);
  EXPECT_EQ(GetFileAttributesA("C:\\copy.dll"), DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM));
  EXPECT_EQ(ReadHost(DriveC("copy.dll")), "library");
  EXPECT_FALSE(CopyFileA("C:\\src.dll", "C:\\copy.dll", TRUE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
  EXPECT_FALSE(CopyFileA("C:\\src.dll", "C:\\copy.dll", FALSE));  // the copy is read-only
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  // A progress routine may stop the copy: nothing is left of it.
  auto cancel = [](LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, DWORD, DWORD dwReason, HANDLE, HANDLE,
                   LPVOID) -> DWORD { return dwReason == CALLBACK_CHUNK_FINISHED ? PROGRESS_CANCEL : PROGRESS_CONTINUE; };
  // The routine lets other notifications pass and cancels at the first finished chunk, so the copy
  // has already begun when it is stopped. The target must then be gone, not left half written.
  EXPECT_FALSE(CopyFileExA("C:\\src.dll", "C:\\stopped.dll", cancel, nullptr, nullptr, 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_REQUEST_ABORTED));
  EXPECT_FALSE(HostExists(DriveC("stopped.dll")));
  EXPECT_TRUE(CopyFileExA("C:\\src.dll", "C:\\copy2.dll", nullptr, nullptr, nullptr, COPY_FILE_FAIL_IF_EXISTS));
  EXPECT_FALSE(CopyFileExA("C:\\src.dll", "C:\\copy2.dll", nullptr, nullptr, nullptr, COPY_FILE_FAIL_IF_EXISTS));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
}

// Four operations are queued while one of the files is open, then followed through the registry
// value, the listing and the restart. Their order matters: the value, the listing and the report
// are each expected in the order of the calls.
TEST_F(FileRestart, DelayedOperationsOnWindowsNt) {
  WriteHost(DriveC("Program Files/App/app.dll"), "old");
  WriteHost(DriveC("Program Files/App/APP123.tmp"), "new");
  WriteHost(DriveC("Program Files/App/stale.log"), "x");
  WriteHost(DriveC("Program Files/App/unused.txt"), "u");
  WriteHost(DriveC("Program Files/App/unused.bak"), "keep");
  ASSERT_TRUE(CreateDirectoryA("C:\\Program Files\\App\\Empty", nullptr));
  // Held open: nothing happens to the files now.
  HANDLE h = CreateFileA("C:\\Program Files\\App\\app.dll", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // The handle shares nothing and stays open until after the restart, so the replacement of
  // app.dll has to work although this process still holds the file.
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The short name is recorded as given: PROGRA~1 shows up again in the value and in the report.
  // The "." in the next call, by contrast, is resolved before the path is stored.
  ASSERT_TRUE(MoveFileExA("C:\\PROGRA~1\\App\\stale.log", nullptr, MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT));
  ASSERT_TRUE(MoveFileExA("C:\\Program Files\\App\\.\\APP123.tmp", "C:\\Program Files\\App\\app.dll",
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT));
  // Without the replace flag the target is stored without "!". The call succeeds although
  // unused.bak exists; the clash only shows at the restart, as error 183.
  ASSERT_TRUE(MoveFileExA("C:\\Program Files\\App\\unused.txt", "C:\\Program Files\\App\\unused.bak",
                          MOVEFILE_DELAY_UNTIL_REBOOT));
  ASSERT_TRUE(MoveFileExA("C:\\Program Files\\App\\Empty", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  // Neither file exists, yet the error concerns the parameters: the two flags exclude each other,
  // whatever the paths are.
  EXPECT_FALSE(MoveFileExA("C:\\a", "C:\\b", MOVEFILE_COPY_ALLOWED | MOVEFILE_DELAY_UNTIL_REBOOT));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // Only an administrator may ask for it.
  ASSERT_TRUE(W32SetUserAccount("guest", FALSE));
  W32SetProcessIdentity("guest", 1);
  EXPECT_FALSE(MoveFileExA("C:\\Program Files\\App\\unused.bak", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  // The guest identity is dropped before the rest of the test reads the machine's key and runs the
  // restart.
  W32SetProcessIdentity(nullptr, 0);
  EXPECT_EQ(ReadHost(DriveC("Program Files/App/app.dll")), "old");
  DWORD dwType = 0;
  // Pairs of "\??\" paths; an empty target for a deletion, "!" for a replacement; one more NUL.
  std::string strExpected;
  // Each string gets its own NUL, so a deletion leaves two in a row: the end of the path and the
  // empty target. A reader that took the first empty string for the end of the list would lose the
  // three pairs after stale.log.
  for (const char *psz : {"\\??\\C:\\PROGRA~1\\App\\stale.log", "",
                          "\\??\\C:\\Program Files\\App\\APP123.tmp", "!\\??\\C:\\Program Files\\App\\app.dll",
                          "\\??\\C:\\Program Files\\App\\unused.txt", "\\??\\C:\\Program Files\\App\\unused.bak",
                          "\\??\\C:\\Program Files\\App\\Empty", ""})
    strExpected += std::string(psz) + '\0';
  strExpected += '\0';
  EXPECT_EQ(PendingValue(&dwType), strExpected);
  EXPECT_EQ(dwType, DWORD(REG_MULTI_SZ));
  std::vector<std::string> listed;
  // Listing reports the operations without carrying them out or removing them; the restart below
  // still finds all four.
  ASSERT_TRUE(W32EnumPendingOperations(Collect, &listed));
  EXPECT_EQ(listed.size(), 4u);

  // The restart: a rename without the replace mark leaves an existing target.
  std::vector<std::string> done = Restart();
  CloseHandle(h);
  std::vector<std::string> expected = {
      "nt C:\\PROGRA~1\\App\\stale.log deleted",
      "nt C:\\Program Files\\App\\APP123.tmp => C:\\Program Files\\App\\app.dll",
      "nt C:\\Program Files\\App\\unused.txt -> C:\\Program Files\\App\\unused.bak (183)",
      "nt C:\\Program Files\\App\\Empty deleted",
  };
  // Compares order, targets and results at once. The failed third operation does not keep the
  // fourth from running.
  EXPECT_EQ(done, expected);
  EXPECT_EQ(ReadHost(DriveC("Program Files/App/app.dll")), "new");
  EXPECT_FALSE(HostExists(DriveC("Program Files/App/APP123.tmp")));
  EXPECT_FALSE(HostExists(DriveC("Program Files/App/stale.log")));
  EXPECT_FALSE(HostExists(DriveC("Program Files/App/Empty")));
  EXPECT_EQ(ReadHost(DriveC("Program Files/App/unused.bak")), "keep");
  // The value is removed although one rename failed, so a failed operation is not tried again and
  // the second restart has nothing to do.
  EXPECT_EQ(PendingValue(), "(none)");
  EXPECT_TRUE(Restart().empty());
}

TEST_F(FileRestart, WinInitOnWindows9x) {
  // The profile has to be switched first: it decides whether MoveFileEx exists at all and which of
  // the two lists a restart reads.
  UseProfile("98");
  // The files named here do not exist, but the answer is that the function is not implemented.
  // That holds for an immediate replacement as well as for a delayed one.
  EXPECT_FALSE(MoveFileExA("C:\\a.txt", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CALL_NOT_IMPLEMENTED));
  EXPECT_FALSE(MoveFileExA("C:\\a.txt", "C:\\b.txt", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CALL_NOT_IMPLEMENTED));
  // The files cover three cases: a.dll exists and is replaced, b.dll does not exist and is created
  // by its rename, and c.dll is deleted.
  WriteHost(DriveC("Program Files/App/a.dll"), "old a");
  WriteHost(DriveC("Program Files/App/a1.tmp"), "new a");
  WriteHost(DriveC("Program Files/App/b1.tmp"), "new b");
  WriteHost(DriveC("Program Files/App/c.dll"), "c");
  // As the setup program writes it: lower case, deletions first, then renames, CR LF.
  WriteHost(DriveC("WINDOWS/WININIT.INI"),
            "[rename]\r\n"
            "nul=c:\\progra~1\\app\\c.dll\r\n"
            "c:\\progra~1\\app\\a.dll=c:\\progra~1\\app\\a1.tmp\r\n"
            "c:\\progra~1\\app\\b.dll=c:\\progra~1\\app\\b1.tmp\r\n"
            "\r\n[other]\r\nx=y\r\n");
  std::vector<std::string> listed;
  ASSERT_TRUE(W32EnumPendingOperations(Collect, &listed));
  // A line of the [rename] section reads target=source, with "nul" as the target of a deletion,
  // while Collect prints the source first: "a.dll=a1.tmp" becomes "a1.tmp => a.dll". These renames
  // may replace without any mark, and the line in [other] is not an operation.
  std::vector<std::string> expected = {
      "ini c:\\progra~1\\app\\c.dll deleted",
      "ini c:\\progra~1\\app\\a1.tmp => c:\\progra~1\\app\\a.dll",
      "ini c:\\progra~1\\app\\b1.tmp => c:\\progra~1\\app\\b.dll",
  };
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(Restart(), expected);
  EXPECT_FALSE(HostExists(DriveC("Program Files/App/c.dll")));
  EXPECT_EQ(ReadHost(DriveC("Program Files/App/a.dll")), "new a");
  EXPECT_EQ(ReadHost(DriveC("Program Files/App/b.dll")), "new b");
  // The restart puts the processed file aside as WININIT.BAK, which is why the next restart finds
  // nothing to do.
  EXPECT_FALSE(HostExists(DriveC("WINDOWS/WININIT.INI")));
  EXPECT_TRUE(HostExists(DriveC("WINDOWS/WININIT.BAK")));
  EXPECT_TRUE(Restart().empty());
}

// Writes PendingFileRenameOperations as a list of strings (one more NUL is added at the end).
void SetPendingValue(const std::vector<std::string> &strings) {
  std::string strData;
  for (const std::string &str : strings) strData += str + '\0';
  strData += '\0';
  HKEY h;
  // Creates the key or opens an existing one, so it does not matter whether an earlier operation
  // has already made it. ASSERT leaves the function on failure, before the handle is used.
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &h, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExA(h, "PendingFileRenameOperations", 0, REG_MULTI_SZ, (const BYTE *)strData.data(),
                           DWORD(strData.size())),
            ERROR_SUCCESS);
  RegCloseKey(h);
}

// The lists are written directly, bypassing the checks of MoveFileEx, because the restart itself
// has to refuse paths off the machine's drives.
TEST_F(FileRestart, OnlyTheMachinesDrivesAreTouched) {
  std::string strOutside = m_strRoot + "/outside.txt";
  WriteHost(strOutside, "host file");
  std::string strZ = "Z:" + strOutside;
  // Turns the host path into its Z: spelling by hand; this test does not ask for a host drive.
  for (char &c : strZ) c = c == '/' ? '\\' : c;
  WriteHost(DriveC("a.tmp"), "a");
  WriteHost(DriveC("ok.tmp"), "new");
  WriteHost(DriveC("ok.dll"), "old");
  // Four pairs that must fail, then one that must work, to show that a refusal does not stop the
  // rest. The file a.tmp is the source of the first and the third pair and has to survive both.
  SetPendingValue({"\\??\\C:\\a.tmp", "!\\??\\" + strZ,     // onto a host file
                   "\\??\\" + strZ, "",                             // deleting a host file
                   "C:\\a.tmp", "",                                   // not an NT path
                   "\\??\\UNC\\server\\share\\x.dll", "",      // the network
                   "\\??\\C:\\ok.tmp", "!\\??\\C:\\ok.dll"});
  std::vector<std::string> done = Restart();
  ASSERT_EQ(done.size(), 5u);
  // 3 is ERROR_PATH_NOT_FOUND, the result Collect appends in brackets.
  for (size_t i = 0; i < 4; ++i) EXPECT_NE(done[i].find("(3)"), std::string::npos) << done[i];
  EXPECT_EQ(done[4], "nt C:\\ok.tmp => C:\\ok.dll");
  EXPECT_EQ(ReadHost(strOutside), "host file");
  EXPECT_EQ(ReadHost(DriveC("a.tmp")), "a");
  EXPECT_EQ(ReadHost(DriveC("ok.dll")), "new");

  // Windows NT does not read WININIT.INI.
  WriteHost(DriveC("WINDOWS/WININIT.INI"), "[rename]\r\nnul=c:\\a.tmp\r\n");
  // An empty report also shows that the list above was used up in spite of its four failures. The
  // file stays under its own name, not renamed to .BAK, because it was not processed.
  EXPECT_TRUE(Restart().empty());
  EXPECT_TRUE(HostExists(DriveC("a.tmp")));
  EXPECT_TRUE(HostExists(DriveC("WINDOWS/WININIT.INI")));

  // Nor does Windows 9x read the NT list, and its lines too stay on the machine's drives.
  UseProfile("98");
  WriteHost(DriveC("a.tmp"), "a");
  WriteHost(DriveC("b.tmp"), "b");
  // Written while the 98 profile is in force: b.tmp has to be still there at the end.
  SetPendingValue({"\\??\\C:\\b.tmp", ""});
  // The three lines delete a host file, move a.tmp onto a host file and delete a.tmp. The last can
  // only succeed if the second was refused and left a.tmp in place.
  WriteHost(DriveC("WINDOWS/WININIT.INI"), "[rename]\r\nnul=" + strOutside + "\r\n" + strZ +
                                               "=c:\\a.tmp\r\nnul=c:\\a.tmp\r\n");
  done = Restart();
  ASSERT_EQ(done.size(), 3u);
  EXPECT_NE(done[0].find("(3)"), std::string::npos) << done[0];
  EXPECT_NE(done[1].find("(3)"), std::string::npos) << done[1];
  EXPECT_EQ(done[2], "ini c:\\a.tmp deleted");
  EXPECT_EQ(ReadHost(strOutside), "host file");
  EXPECT_FALSE(HostExists(DriveC("a.tmp")));
  EXPECT_TRUE(HostExists(DriveC("b.tmp")));
}

// Here another process holds the file. The immediate calls fail, the delayed one is accepted, and
// the new content appears only after the restart.
TEST_F(FileRestart, AFileARunningProgramHoldsIsReplacedAtTheRestart) {
  WriteHost(DriveC("app/lib.dll"), "old");
  WriteHost(DriveC("app/LIB1.tmp"), "new");
  PROCESS_INFORMATION pi;
  ASSERT_TRUE(Start(W32_TEST_CHILD, Quoted(W32_TEST_CHILD) + " hold C:\\app\\lib.dll HoldReady HoldQuit", &pi));
  // The child is given the same two names. CreateEvent opens an event that already exists, so
  // either process may come first; manual reset keeps a signal set until it is seen.
  HANDLE hReady = CreateEventA(nullptr, TRUE, FALSE, "HoldReady");
  HANDLE hQuit = CreateEventA(nullptr, TRUE, FALSE, "HoldQuit");
  // The calls below depend on the child already holding the file; without this wait, DeleteFile
  // could succeed. The limit of 20 seconds keeps a child that does not start from hanging the
  // test.
  ASSERT_EQ(WaitForSingleObject(hReady, 20000), WAIT_OBJECT_0);
  // The same open file gives two codes: a sharing violation for the deletion, access denied for
  // the replacement.
  EXPECT_FALSE(DeleteFileA("C:\\app\\lib.dll"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(MoveFileExA("C:\\app\\LIB1.tmp", "C:\\app\\lib.dll", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(CopyFileA("C:\\app\\LIB1.tmp", "C:\\app\\lib.dll", FALSE));
  ASSERT_TRUE(MoveFileExA("C:\\app\\LIB1.tmp", "C:\\app\\lib.dll",
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT));
  EXPECT_EQ(ReadHost(DriveC("app/lib.dll")), "old");
  // The child lets go and ends with code 0 before the restart, unlike the handle in
  // DelayedOperationsOnWindowsNt, which stays open through it.
  SetEvent(hQuit);
  EXPECT_EQ(Finish(pi), 0u);
  CloseHandle(hReady);
  CloseHandle(hQuit);
  EXPECT_EQ(Restart(), std::vector<std::string>{"nt C:\\app\\LIB1.tmp => C:\\app\\lib.dll"});
  EXPECT_EQ(ReadHost(DriveC("app/lib.dll")), "new");
}

}  // namespace
