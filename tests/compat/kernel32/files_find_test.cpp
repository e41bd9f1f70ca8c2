// FindFirstFileA with Windows' wildcards, and the 8.3 short names the searches also match.
#include "process_fixture.h"

#include <windows.h>

#include <sys/wait.h>

#include <vector>

namespace {

using FileSearch = ProcessTest;

// The names a search reports, in order; the error when there are none.
std::string Search(const char *pszPattern, DWORD *pdwError = nullptr) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA(pszPattern, &fd);
  // The error is taken before another call can replace it; a search that found something reports
  // 0.
  if (pdwError) *pdwError = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  if (h == INVALID_HANDLE_VALUE) return "";
  std::string str = fd.cFileName;
  while (FindNextFileA(h, &fd)) str += std::string(" ") + fd.cFileName;
  // FindNextFileA also returns false on a real failure, so the reason is checked, and before
  // FindClose can change the last error.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(h));
  return str;
}

// On success the call returns the length without the terminator, for a small buffer the size
// needed, and 0 on failure. The last two become an "(error N)" text, so a failed comparison shows
// the code.
std::string ShortPath(const char *pszPath) {
  char sz[MAX_PATH];
  DWORD n = GetShortPathNameA(pszPath, sz, sizeof sz);
  return n > 0 && n < sizeof sz ? std::string(sz) : "(error " + std::to_string(GetLastError()) + ")";
}

TEST_F(FileSearch, WindowsWildcards) {
  for (const char *psz : {"readme.txt", "README", "a.b.c", "x.tmp2", "dld1.tmp", "ab.txt", "abc.txt", "Setup.ini"})
    WriteHost(DriveC(std::string("w/") + psz), "");
  std::filesystem::create_directories(DriveC("w/Sub Dir"));
  // Results come sorted by name without regard to case, whatever order the files were made in.
  // "*.*" also finds names without a dot, and a pattern is tried against both the long and the
  // short name.
  struct Case {
    const char *pszPattern;
    const char *pszNames;
  } cases[] = {
      {"C:\\w\\*", ". .. a.b.c ab.txt abc.txt dld1.tmp README readme.txt Setup.ini Sub Dir x.tmp2"},
      {"C:\\w\\*.*", ". .. a.b.c ab.txt abc.txt dld1.tmp README readme.txt Setup.ini Sub Dir x.tmp2"},
      {"C:\\w\\*.", ". .. README Sub Dir"},  // names without a dot
      {"C:\\w\\*.TXT", "ab.txt abc.txt readme.txt"},
      {"C:\\w\\a?.txt", "ab.txt"},
      {"C:\\w\\ab?.txt", "ab.txt abc.txt"},  // "?" before the dot also matches nothing
      {"C:\\w\\????.tmp", "dld1.tmp x.tmp2"},  // x.tmp2 through its short name X~1.TMP
      {"C:\\w\\*.tmp", "dld1.tmp x.tmp2"},  // x.tmp2 through its short name X~1.TMP
      {"C:\\w\\*.c", "a.b.c"},
      {"C:\\w\\setup.INI", "Setup.ini"},
      {"C:\\w\\sub dir", "Sub Dir"},
      {"C:\\w\\SUBDIR~1", "Sub Dir"},
  };
  for (const Case &c : cases) EXPECT_EQ(Search(c.pszPattern), c.pszNames) << c.pszPattern;
  // No "." and ".." at the root of a drive.
  EXPECT_EQ(Search("C:\\*.").find(". .."), std::string::npos);
  // A missing last part gives "file not found"; a missing folder before it, or a file used as a
  // folder, gives "path not found". A pattern that ends in a backslash names no entry at all.
  struct Failure {
    const char *pszPattern;
    DWORD dwError;
  } failures[] = {
      {"C:\\w\\*.exe", ERROR_FILE_NOT_FOUND},
      {"C:\\w\\none.txt", ERROR_FILE_NOT_FOUND},
      {"C:\\w\\", ERROR_FILE_NOT_FOUND},
      {"C:\\nowhere\\*", ERROR_PATH_NOT_FOUND},
      {"C:\\w\\readme.txt\\*", ERROR_PATH_NOT_FOUND},
  };
  for (const Failure &f : failures) {
    DWORD dwError = 0;
    EXPECT_EQ(Search(f.pszPattern, &dwError), "") << f.pszPattern;
    EXPECT_EQ(dwError, f.dwError) << f.pszPattern;
  }
  EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST_F(FileSearch, FindDataCarriesAttributesSizesTimesAndShortNames) {
  WriteHost(DriveC("f/Program Data.bin"), "12345");
  ASSERT_TRUE(SetFileAttributesA("C:\\f\\Program Data.bin", FILE_ATTRIBUTE_HIDDEN));
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA("C:\\f\\*.bin", &fd);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // fd holds its own copy of the entry, so the handle can be closed before the checks.
  FindClose(h);
  EXPECT_STREQ(fd.cFileName, "Program Data.bin");
  // The space is dropped, the first six characters are kept in capitals, then come "~1" and the
  // extension.
  EXPECT_STREQ(fd.cAlternateFileName, "PROGRA~1.BIN");
  // Setting attributes replaces the whole set, so the archive attribute of a new file is gone.
  EXPECT_EQ(fd.dwFileAttributes, DWORD(FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(fd.nFileSizeLow, 5u);
  EXPECT_EQ(fd.nFileSizeHigh, 0u);
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExA("C:\\f\\Program Data.bin", GetFileExInfoStandard, &data));
  // A search and a direct query must report the same write time; FILETIME comes in two halves, so
  // both are compared.
  EXPECT_EQ(fd.ftLastWriteTime.dwLowDateTime, data.ftLastWriteTime.dwLowDateTime);
  EXPECT_EQ(fd.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwHighDateTime);
  // An 8.3 name has no other name.
  h = FindFirstFileA("C:\\f", &fd);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FindClose(h);
  EXPECT_STREQ(fd.cFileName, "f");
  EXPECT_STREQ(fd.cAlternateFileName, "");
  // Without a wildcard the search describes the folder itself, not what is in it.
  EXPECT_EQ(fd.dwFileAttributes, DWORD(FILE_ATTRIBUTE_DIRECTORY));
}

TEST_F(FileSearch, ShortNamesFollowWindowsRules) {
  ASSERT_TRUE(CreateDirectoryA("C:\\n", nullptr));
  // The order of the rows matters, because the four Documents take the numbers 1 to 4 as they are
  // created. In "a+b;c=d[1].txt" the signs + ; = [ ] become "_", and six characters remain:
  // A_B_C_. A leading dot is dropped, the last dot starts the extension, and "html" is cut to HTM.
  struct Case {
    const char *pszLong, *pszShort;  // "" when the name is an 8.3 name itself
  } cases[] = {
      {"Brenn Software", "BRENNS~1"},
      {"qtxRegSvr.exe", "QTXREG~1.EXE"},
      {"setup.ini", ""},
      {"READ ME.TXT", "README~1.TXT"},
      {"my file.html", "MYFILE~1.HTM"},
      {"a+b;c=d[1].txt", "A_B_C_~1.TXT"},
      {".htaccess", "HTACCE~1"},
      {"archive.tar.gz", "ARCHIV~1.GZ"},
      {"Document 1.txt", "DOCUME~1.TXT"},
      {"Document 2.txt", "DOCUME~2.TXT"},
      {"Document 3.txt", "DOCUME~3.TXT"},
      {"Document 4.txt", "DOCUME~4.TXT"},
  };
  for (const Case &c : cases) {
    std::string strPath = std::string("C:\\n\\") + c.pszLong;
    HANDLE h = CreateFileA(strPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << c.pszLong;
    CloseHandle(h);
    // A name that already fits 8.3 comes back in its own spelling, so "setup.ini" is not put in
    // capitals.
    EXPECT_EQ(ShortPath(strPath.c_str()), std::string("C:\\n\\") + (*c.pszShort ? c.pszShort : c.pszLong)) << c.pszLong;
  }
  // After four the name is two characters, four hexadecimal digits of a hash and "~1".
  std::vector<std::string> hashed;
  for (const char *psz : {"C:\\n\\Document 5.txt", "C:\\n\\Document 6.txt"}) {
    HANDLE h = CreateFileA(psz, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    CloseHandle(h);
    // Skips the five characters of "C:\n\". The 12 that remain are 2 letters, 4 digits, "~1" and
    // ".TXT".
    std::string str = ShortPath(psz).substr(5);
    ASSERT_EQ(str.size(), 12u) << str;
    EXPECT_EQ(str.substr(0, 2), "DO");
    // Counting from index 2, the first character that is no hexadecimal digit must be the "~" at
    // index 6, which proves exactly four digits.
    EXPECT_EQ(str.find_first_not_of("0123456789ABCDEF", 2), 6u) << str;
    EXPECT_EQ(str.substr(6), "~1.TXT");
    hashed.push_back(str);
  }
  // The two long names differ in one digit, and their hashes must differ too.
  EXPECT_NE(hashed[0], hashed[1]);
  // The names last: another process sees the same ones, a freed one is given again.
  std::string strSix = "C:\\n\\" + hashed[1];
  pid_t pid = fork();
  if (pid == 0) {
    bool bSame = ShortPath("C:\\n\\Document 2.txt") == "C:\\n\\DOCUME~2.TXT" &&
                 GetFileAttributesA(strSix.c_str()) != INVALID_FILE_ATTRIBUTES;
    // _exit ends the child at once, so it does not run on into the rest of the test; the exit code
    // carries its result.
    _exit(bSame ? 0 : 1);
  }
  int nStatus = 0;
  waitpid(pid, &nStatus, 0);
  EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0);
  // Deleting by the short name removes the long-named file and frees "~2".
  ASSERT_TRUE(DeleteFileA("C:\\n\\DOCUME~2.TXT"));
  EXPECT_FALSE(HostExists(DriveC("n/Document 2.txt")));
  ASSERT_TRUE(MoveFileA("C:\\n\\Document 6.txt", "C:\\n\\Document 7.txt"));
  // The renamed file held a hashed name before; it now takes the freed number, as a free "~1" to
  // "~4" goes before a hash.
  EXPECT_EQ(ShortPath("C:\\n\\Document 7.txt"), "C:\\n\\DOCUME~2.TXT");
  // Names made on the host get theirs when first asked for, in the order of the names.
  WriteHost(DriveC("host/Program Files"), "");
  WriteHost(DriveC("host/Program Data"), "");
  // Program Files is asked for first and still gets "~2": the first question numbers the whole
  // folder, and Program Data sorts before it.
  EXPECT_EQ(ShortPath("C:\\host\\Program Files"), "C:\\host\\PROGRA~2");
  EXPECT_EQ(ShortPath("C:\\host\\Program Data"), "C:\\host\\PROGRA~1");
}

TEST_F(FileSearch, ShortAndLongPathsOfADeepPath) {
  WriteHost(DriveC("Program Files/Brenn Software/Tovak4/qtxRegSvr.exe"), "x");
  const char *pszLong = "C:\\Program Files\\Brenn Software\\Tovak4\\qtxRegSvr.exe";
  // A name without "~" is no short name: it comes back as it was passed.
  const char *pszLongAsPassed = "C:\\Program Files\\Brenn Software\\TOVAK4\\qtxRegSvr.exe";
  // Tovak4 already fits 8.3 and stays as it is; the other three parts are shortened.
  const char *pszShort = "C:\\PROGRA~1\\BRENNS~1\\Tovak4\\QTXREG~1.EXE";
  EXPECT_EQ(ShortPath(pszLong), pszShort);
  // The drive letter, the unshortened part and the closing backslash come back just as they were
  // passed.
  EXPECT_EQ(ShortPath("c:\\program files\\brenn software\\tovak4\\"), "c:\\PROGRA~1\\BRENNS~1\\tovak4\\");
  char sz[MAX_PATH];
  // The result differs from pszLong in the case of one part, so the lengths agree.
  ASSERT_EQ(GetLongPathNameA("C:\\progra~1\\brenns~1\\TOVAK4\\qtxreg~1.exe", sz, sizeof sz), strlen(pszLong));
  EXPECT_STREQ(sz, pszLongAsPassed);
  // The short path names the same file everywhere.
  EXPECT_EQ(GetFileAttributesA(pszShort), DWORD(FILE_ATTRIBUTE_ARCHIVE));
  // A new file made through short folder names must land in the existing long-named folder, not in
  // a new PROGRA~1 on the host.
  HANDLE h = CreateFileA("C:\\PROGRA~1\\BRENNS~1\\Tovak4\\new file.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0,
                         nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_TRUE(HostExists(DriveC("Program Files/Brenn Software/Tovak4/new file.txt")));
  // Sizes, missing names, and a drive without short names.
  EXPECT_EQ(GetShortPathNameA(pszLong, sz, 10), strlen(pszShort) + 1);
  EXPECT_EQ(GetShortPathNameA("C:\\Program Files\\none.exe", sz, sizeof sz), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetShortPathNameA("C:\\No Such Folder\\x.exe", sz, sizeof sz), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  // This file lies outside the folder of drive C:, and its long name comes back unchanged.
  WriteHost(m_strRoot + "/host folder/long name.txt", "");
  std::string strHost = OnHostDrive(m_strRoot + "/host folder/long name.txt");
  EXPECT_EQ(ShortPath(strHost.c_str()), strHost);
}

}  // namespace
