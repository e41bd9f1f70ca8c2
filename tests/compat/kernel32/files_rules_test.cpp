// Windows' rules for files and paths where an emulation easily differs: replacing and copying
// onto files in use, cancelled copies, the case of a replaced name, searches for devices and
// for patterns with trailing dots and blanks, the short and long forms of paths, the temporary
// folder, the length limits of paths, and the device names.
#include "machine_fixture.h"

#include <io.h>
#include <fcntl.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

using FileRules = MachineTest;

// The names a search gives, in order.
std::vector<std::string> Found(const std::string &strPattern, DWORD *pdwError = nullptr) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA(strPattern.c_str(), &data);
  if (pdwError) *pdwError = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  for (BOOL b = h != INVALID_HANDLE_VALUE; b; b = FindNextFileA(h, &data)) names.push_back(data.cFileName);
  if (h != INVALID_HANDLE_VALUE) FindClose(h);
  return names;
}

// Windows: a file open through any handle cannot be replaced by a rename (5), even when every
// handle shares deletion; CopyFile opens its target for writing and deleting, shared for reading
// and writing, so a handle with DELETE access, or one that shares no writing, refuses it (32).
TEST_F(FileRules, ReplacingAndCopyingOntoAFileInUse) {
  struct Case {
    const char *pszHolder;
    DWORD dwAccess, dwShare, dwFlags;
    DWORD dwMoveError, dwCopyError;  // 0: the operation succeeds
  } cases[] = {
      {"none", 0, 0, 0, 0, 0},
      {"read, sharing all", GENERIC_READ, 7, 0, ERROR_ACCESS_DENIED, 0},
      {"write, sharing all", GENERIC_WRITE, 7, 0, ERROR_ACCESS_DENIED, 0},
      {"read and delete, sharing all", GENERIC_READ | DELETE, 7, 0, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION},
      {"delete on close, sharing all", GENERIC_READ, 7, FILE_FLAG_DELETE_ON_CLOSE, ERROR_ACCESS_DENIED,
       ERROR_SHARING_VIOLATION},
      {"read, sharing reading", GENERIC_READ, FILE_SHARE_READ, 0, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION},
  };
  for (const Case &c : cases) {
    for (bool bCopy : {false, true}) {
      WriteHost(DriveC("new.dll"), "new");
      WriteHost(DriveC("app.dll"), "old");
      HANDLE h = INVALID_HANDLE_VALUE;
      if (c.dwAccess) {
        h = CreateFileA("C:\\app.dll", c.dwAccess, c.dwShare, nullptr, OPEN_EXISTING, c.dwFlags, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << c.pszHolder;
      }
      BOOL bOk = bCopy ? CopyFileA("C:\\new.dll", "C:\\app.dll", FALSE)
                       : MoveFileExA("C:\\new.dll", "C:\\app.dll", MOVEFILE_REPLACE_EXISTING);
      DWORD dwError = bOk ? 0 : GetLastError();
      EXPECT_EQ(dwError, bCopy ? c.dwCopyError : c.dwMoveError) << c.pszHolder << (bCopy ? ": copy" : ": move");
      EXPECT_EQ(ReadHost(DriveC("app.dll")), dwError ? "old" : "new") << c.pszHolder;
      if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
  }
}

// Windows: a copy cancelled by its progress routine (PROGRESS_CANCEL, or *pbCancel set) deletes
// the destination, also the file it was to replace; PROGRESS_STOP leaves an old one alone.
TEST_F(FileRules, ACancelledCopyLeavesNoDestination) {
  struct Case {
    const char *pszWhat;
    DWORD dwAnswer;
    BOOL bCancelFlag;
    bool bExisted;
    bool bLeft;  // the destination is there afterwards
  } cases[] = {
      {"cancel, new", PROGRESS_CANCEL, FALSE, false, false},
      {"cancel, replacing", PROGRESS_CANCEL, FALSE, true, false},
      {"flag, replacing", PROGRESS_CONTINUE, TRUE, true, false},
      {"stop, replacing", PROGRESS_STOP, FALSE, true, true},
      {"continue, replacing", PROGRESS_CONTINUE, FALSE, true, true},
  };
  for (const Case &c : cases) {
    WriteHost(DriveC("src.bin"), std::string(200000, 's'));
    std::filesystem::remove(DriveC("dst.bin"));
    if (c.bExisted) WriteHost(DriveC("dst.bin"), "old");
    DWORD dwAnswer = c.dwAnswer;
    auto progress = [](LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, DWORD, DWORD, HANDLE, HANDLE,
                       LPVOID pData) -> DWORD { return *static_cast<DWORD *>(pData); };
    BOOL bCancel = c.bCancelFlag;
    BOOL bOk = CopyFileExA("C:\\src.bin", "C:\\dst.bin", progress, &dwAnswer, &bCancel, 0);
    bool bContinued = c.dwAnswer == PROGRESS_CONTINUE && !c.bCancelFlag;
    EXPECT_EQ(bOk != FALSE, bContinued) << c.pszWhat;
    if (!bContinued) {
      EXPECT_EQ(GetLastError(), DWORD(ERROR_REQUEST_ABORTED)) << c.pszWhat;
    }
    EXPECT_EQ(HostExists(DriveC("dst.bin")), c.bLeft) << c.pszWhat;
    if (c.dwAnswer == PROGRESS_STOP) {
      EXPECT_EQ(ReadHost(DriveC("dst.bin")), "old");
    }
  }
}

// Windows: the name a rename gives is the name as passed, also when an existing file it
// replaces differs from it only in case.
TEST_F(FileRules, AReplacingMoveTakesTheNewCase) {
  struct Case {
    const char *pszExisting, *pszTarget;
  } cases[] = {{"setup.ini", "SETUP.INI"}, {"Setup.Ini", "setup.ini"}, {"same.ini", "same.ini"}};
  for (const Case &c : cases) {
    ASSERT_TRUE(CreateDirectoryA("C:\\t", nullptr));
    WriteHost(DriveC(std::string("t/") + c.pszExisting), "old");
    WriteHost(DriveC("t/new.tmp"), "new");
    ASSERT_TRUE(MoveFileExA("C:\\t\\new.tmp", (std::string("C:\\t\\") + c.pszTarget).c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(Found("C:\\t\\*"), (std::vector<std::string>{".", "..", c.pszTarget})) << c.pszTarget;
    EXPECT_EQ(ReadHost(DriveC(std::string("t/") + c.pszTarget)), "new");
    std::filesystem::remove_all(DriveC("t"));
  }
}

// A name made, renamed or removed beside the layer (another process, the host) is found in any
// spelling at once, also right after the layer looked the folder through for another spelling.
TEST_F(FileRules, NamesMadeElsewhereAreSeenInAnySpellingAtOnce) {
  ASSERT_TRUE(CreateDirectoryA("C:\\t", nullptr));
  for (int i = 0; i < 50; ++i) {
    const std::string strName = "made" + std::to_string(i) + ".txt";
    const std::string strUpper = "C:\\t\\MADE" + std::to_string(i) + ".TXT";
    EXPECT_EQ(GetFileAttributesA(strUpper.c_str()), INVALID_FILE_ATTRIBUTES);
    WriteHost(DriveC("t/" + strName), "x");
    EXPECT_EQ(GetFileAttributesA(strUpper.c_str()), DWORD(FILE_ATTRIBUTE_ARCHIVE)) << strName;
    ASSERT_EQ(rename(DriveC("t/" + strName).c_str(), DriveC("t/gone.txt").c_str()), 0);
    EXPECT_EQ(GetFileAttributesA(strUpper.c_str()), INVALID_FILE_ATTRIBUTES) << strName;
    EXPECT_EQ(GetFileAttributesA("C:\\t\\GONE.TXT"), DWORD(FILE_ATTRIBUTE_ARCHIVE));
    ASSERT_EQ(unlink(DriveC("t/gone.txt").c_str()), 0);
    EXPECT_EQ(GetFileAttributesA("C:\\t\\GONE.TXT"), INVALID_FILE_ATTRIBUTES);
  }
}

// Windows drops the trailing blanks and dots of a pattern as of any name (a closing dot keeps
// its meaning "or without an extension"), and a device name finds the device in any folder.
TEST_F(FileRules, SearchesForTrimmedPatternsAndDevices) {
  for (const char *psz : {"a.txt", "b.log", "noext"}) WriteHost(DriveC(std::string("d/") + psz), "");
  struct Case {
    const char *pszPattern;
    std::vector<std::string> names;
  } cases[] = {
      {"C:\\d\\*.txt ", {"a.txt"}},
      {"C:\\d\\*.txt.", {"a.txt"}},
      {"C:\\d\\a.txt . .", {"a.txt"}},
      {"C:\\d\\a.t?t  ", {"a.txt"}},
      {"C:\\d\\*. ", {".", "..", "noext"}},
      {"C:\\d\\*..", {".", "..", "noext"}},
      {"C:\\d\\nul", {"nul"}},
      {"C:\\d\\COM1.txt", {"COM1"}},
      {"C:\\missing\\Lpt1", {"Lpt1"}},
      {"C:\\d\\con .log", {"con"}},
  };
  for (const Case &c : cases) EXPECT_EQ(Found(c.pszPattern), c.names) << c.pszPattern;
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA("C:\\d\\aux", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.dwFileAttributes, DWORD(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(data.nFileSizeLow, 0u);
  EXPECT_FALSE(FindNextFileA(h, &data));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
  FindClose(h);
}

// Windows: GetShortPathName replaces each name that is no 8.3 name by its short name, and
// GetLongPathName each name with a "~" by its long name; everything else comes back as it was
// passed (relative paths, case, either separator, a "\\?\" prefix).
TEST_F(FileRules, ShortAndLongFormsKeepWhatNeedsNoChange) {
  WriteHost(DriveC("Program Files/Long Name.txt"), "");
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\Program Files"));
  struct Case {
    const char *pszIn, *pszShort, *pszLong;
  } cases[] = {
      {"C:\\Program Files\\Long Name.txt", "C:\\PROGRA~1\\LONGNA~1.TXT", "C:\\Program Files\\Long Name.txt"},
      {"c:/program files/long name.txt", "c:/PROGRA~1/LONGNA~1.TXT", "c:/program files/long name.txt"},
      {"C:\\progra~1\\longna~1.txt", "C:\\progra~1\\longna~1.txt", "C:\\Program Files\\Long Name.txt"},
      {"C:\\PROGRAM FILES\\longna~1.txt", "C:\\PROGRA~1\\longna~1.txt", "C:\\PROGRAM FILES\\Long Name.txt"},
      {".\\Long Name.txt", ".\\LONGNA~1.TXT", ".\\Long Name.txt"},
      {".\\LONGNA~1.TXT", ".\\LONGNA~1.TXT", ".\\Long Name.txt"},
      {"..\\Program Files\\longna~1.txt", "..\\PROGRA~1\\longna~1.txt", "..\\Program Files\\Long Name.txt"},
      {"\\\\?\\C:\\PROGRA~1\\Long Name.txt", "\\\\?\\C:\\PROGRA~1\\LONGNA~1.TXT",
       "\\\\?\\C:\\Program Files\\Long Name.txt"},
  };
  for (const Case &c : cases) {
    char sz[MAX_PATH];
    DWORD n = GetShortPathNameA(c.pszIn, sz, sizeof sz);
    EXPECT_EQ(std::string(sz, n < sizeof sz ? n : 0), c.pszShort) << c.pszIn;
    n = GetLongPathNameA(c.pszIn, sz, sizeof sz);
    EXPECT_EQ(std::string(sz, n < sizeof sz ? n : 0), c.pszLong) << c.pszIn;
  }
  char sz[MAX_PATH];
  EXPECT_EQ(GetLongPathNameA(".\\MISSIN~1.TXT", sz, sizeof sz), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetShortPathNameA("C:\\none\\Long Name.txt", sz, sizeof sz), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

// Windows: GetTempPath takes TMP, then TEMP, then USERPROFILE, as a full path with a closing
// backslash ("C:" is the current folder of C:); it does not look whether the folder exists.
TEST_F(FileRules, TheTemporaryFolderIsAFullPath) {
  ASSERT_TRUE(CreateDirectoryA("C:\\Work", nullptr));
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\Work"));
  struct Case {
    const char *pszTmp, *pszTemp, *pszResult;
  } cases[] = {
      {"C:", nullptr, "C:\\Work\\"},
      {"D:", nullptr, "D:\\"},
      {"C:\\Temp", nullptr, "C:\\Temp\\"},
      {"C:\\Temp\\", nullptr, "C:\\Temp\\"},
      {"scratch", nullptr, "C:\\Work\\scratch\\"},
      {"\\Temp\\..\\Other", nullptr, "C:\\Other\\"},
      {nullptr, "C:\\T2", "C:\\T2\\"},
      {"", "C:\\T2", "C:\\T2\\"},
  };
  for (const Case &c : cases) {
    SetEnvironmentVariableA("TMP", c.pszTmp);
    SetEnvironmentVariableA("TEMP", c.pszTemp);
    char sz[MAX_PATH];
    DWORD n = GetTempPathA(sizeof sz, sz);
    EXPECT_EQ(std::string(sz, n < sizeof sz ? n : 0), c.pszResult) << (c.pszTmp ? c.pszTmp : "(no TMP)");
  }
  W32ResetEnvironment();
}

// Windows: the "A" functions take no path of MAX_PATH (260) characters or more, with its
// terminator, in its given or its full form, and CreateDirectory none of 248 or more (room for
// an 8.3 name); such a path gives ERROR_FILENAME_EXCED_RANGE.
TEST_F(FileRules, PathsLongerThanWindowsAllowsAreRefused) {
  const std::string strFolder = "C:\\" + std::string(200, 'd');  // 203 characters
  ASSERT_TRUE(CreateDirectoryA(strFolder.c_str(), nullptr));
  ASSERT_TRUE(SetCurrentDirectoryA(strFolder.c_str()));
  auto file = [&](size_t nLength) { return strFolder + "\\" + std::string(nLength - strFolder.size() - 1, 'f'); };
  struct Case {
    std::string strPath;
    bool bFolder;
    DWORD dwResult;  // 0: made
  } cases[] = {
      {file(259), false, 0},
      {file(260), false, ERROR_FILENAME_EXCED_RANGE},
      {".\\" + std::string(260 - strFolder.size() - 1, 'r'), false, ERROR_FILENAME_EXCED_RANGE},  // too long in full
      {".\\" + std::string(259 - strFolder.size() - 1, 'r'), false, 0},
      {strFolder + std::string(30, '\\') + std::string(40, 'x'), false, ERROR_FILENAME_EXCED_RANGE},  // as given
      {file(247), true, 0},
      {file(248), true, ERROR_FILENAME_EXCED_RANGE},
  };
  for (const Case &c : cases) {
    const char *psz = c.strPath.c_str();
    BOOL bOk;
    if (c.bFolder) {
      bOk = CreateDirectoryA(psz, nullptr);
    } else {
      HANDLE h = CreateFileA(psz, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
      bOk = h != INVALID_HANDLE_VALUE;
      if (bOk) CloseHandle(h);
    }
    EXPECT_EQ(bOk ? 0 : GetLastError(), c.dwResult) << c.strPath.size() << " " << psz;
  }
  EXPECT_EQ(GetFileAttributesA(file(260).c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILENAME_EXCED_RANGE));
}

// Windows NT: CON, NUL, AUX, PRN, COM1-9 and LPT1-9, also with an extension, blanks or a colon,
// in any folder, are the devices and never files.  Here the null device is there and the
// machine has no console and no ports.
TEST_F(FileRules, DeviceNamesAreTheDevicesNeverFiles) {
  WriteHost(DriveC("d/a.txt"), "a");
  for (const char *psz : {"C:\\d\\nul", "C:\\d\\NUL.txt", "C:\\missing\\Nul .log", "C:\\d\\nul:", "\\\\.\\NUL",
                          "\\\\?\\NUL", ".\\nul"}) {
    HANDLE h = CreateFileA(psz, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << psz;
    DWORD n = 0;
    char buf[4];
    EXPECT_TRUE(WriteFile(h, "data", 4, &n, nullptr)) << psz;
    EXPECT_EQ(n, 4u);
    EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr)) << psz;
    EXPECT_EQ(n, 0u);
    CloseHandle(h);
    EXPECT_EQ(GetFileAttributesA(psz), DWORD(FILE_ATTRIBUTE_ARCHIVE)) << psz;
  }
  int fd = _open("C:\\d\\nul.dat", _O_WRONLY | _O_CREAT | _O_TRUNC, _S_IREAD | _S_IWRITE);
  EXPECT_GE(fd, 0);
  _close(fd);
  struct Case {
    const char *pszPath;
    DWORD dwError;
  } absent[] = {{"C:\\d\\CON", ERROR_FILE_NOT_FOUND},   {"C:\\d\\com1.txt", ERROR_FILE_NOT_FOUND},
                {"C:\\d\\LPT9", ERROR_FILE_NOT_FOUND},  {"C:\\d\\aux.h", ERROR_FILE_NOT_FOUND},
                {"C:\\d\\prn", ERROR_FILE_NOT_FOUND},   {"C:\\d\\CONOUT$", ERROR_FILE_NOT_FOUND}};
  for (const Case &c : absent) {
    EXPECT_EQ(CreateFileA(c.pszPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE)
        << c.pszPath;
    EXPECT_EQ(GetLastError(), c.dwError) << c.pszPath;
  }
  EXPECT_FALSE(DeleteFileA("C:\\d\\nul"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(CreateDirectoryA("C:\\d\\con", nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));
  EXPECT_FALSE(MoveFileA("C:\\d\\a.txt", "C:\\d\\aux.txt"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(SetFileAttributesA("C:\\d\\nul", FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(CopyFileA("C:\\d\\a.txt", "C:\\d\\nul", FALSE));  // the null device takes the data
  EXPECT_FALSE(CopyFileA("C:\\d\\a.txt", "C:\\d\\lpt1", FALSE));
  char sz[MAX_PATH];
  ASSERT_GT(GetFullPathNameA("C:\\d\\con.txt", sizeof sz, sz, nullptr), 0u);
  EXPECT_STREQ(sz, "\\\\.\\con");
  // No file of any of these names was made, and "a.txt" is still there.
  EXPECT_EQ(Found("C:\\d\\*"), (std::vector<std::string>{".", "..", "a.txt"}));
  EXPECT_FALSE(HostExists(DriveC("missing")));
  // A "\\?\" path is taken as it stands: there "nul" is a file like any other.
  HANDLE h = CreateFileA("\\\\?\\C:\\d\\nul", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_TRUE(HostExists(DriveC("d/nul")));
}

}  // namespace
