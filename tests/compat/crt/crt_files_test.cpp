// The C runtime's file functions on Windows paths: lookup, errno numbers, text mode, rename.
#include "machine_fixture.h"

#include <direct.h>
#include <errno.h>
#include <io.h>
#include <stdio.h>
#include <windows.h>

#include <string.h>
#include <vector>

namespace {

using CrtFiles = MachineTest;

std::string ReadAllFd(int fd) {
  std::string str;
  char buf[7];  // small reads cross CR LF pairs
  int n;
  while ((n = _read(fd, buf, sizeof buf)) > 0) str.append(buf, size_t(n));
  return str;
}

std::string ReadStream(FILE *f) {
  std::string str;
  int c;
  while ((c = fgetc(f)) != EOF) str += char(c);
  return str;
}

TEST_F(CrtFiles, LooksNamesUpWithoutRegardToCase) {
  WriteHost(DriveC("Program Files/Tovak/Setup.INI"), "data");
  int fd = _open("c:\\PROGRAM FILES\\tovak\\setup.ini", _O_RDONLY | _O_BINARY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(ReadAllFd(fd), "data");
  EXPECT_EQ(_close(fd), 0);

  FILE *f = fopen("C:/program files/TOVAK/SETUP.ini", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ReadStream(f), "data");
  fclose(f);
}

TEST_F(CrtFiles, CreationKeepsTheGivenCaseInTheExistingFolder) {
  WriteHost(DriveC("Dir/old.txt"), "x");
  int fd = _open("C:\\DIR\\NewName.Txt", _O_RDWR | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(_write(fd, "abc", 3), 3);
  _close(fd);
  EXPECT_EQ(ReadHost(DriveC("Dir/NewName.Txt")), "abc");
  EXPECT_FALSE(HostExists(DriveC("DIR")));

  ASSERT_EQ(_mkdir("C:\\dir\\MixedCase"), 0);
  EXPECT_TRUE(HostExists(DriveC("Dir/MixedCase")));
}

TEST_F(CrtFiles, DriveZIsTheHost) {
  std::string strHost = m_strRoot + "/outside/File.bin";
  WriteHost(strHost, "host");
  std::string strWin = OnHostDrive(strHost);
  int fd = _open(strWin.c_str(), _O_RDONLY | _O_BINARY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(ReadAllFd(fd), "host");
  _close(fd);

  struct _stat st;
  ASSERT_EQ(_stat(strWin.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 4);
  EXPECT_EQ(st.st_dev, uint32_t('Z' - 'A'));
}

TEST_F(CrtFiles, ErrnoFollowsTheWindowsRuntime) {
  WriteHost(DriveC("Dir/full/a.txt"), "a");
  WriteHost(DriveC("Dir/ro.txt"), "r");
  chmod(DriveC("Dir/ro.txt").c_str(), 0444);
  struct Case {
    const char *pszWhat;
    int (*fn)();
    int nErrno;
    DWORD dwLastError;
  } cases[] = {
      {"missing file", [] { return _open("C:\\Dir\\none.txt", _O_RDONLY | _O_BINARY); }, 2, ERROR_FILE_NOT_FOUND},
      {"missing folder", [] { return _open("C:\\NoDir\\x.txt", _O_RDWR | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE); },
       2, ERROR_PATH_NOT_FOUND},
      {"drive without a folder", [] { return _open("Q:\\x.txt", _O_RDONLY | _O_BINARY); }, 2, ERROR_PATH_NOT_FOUND},
      {"folder opened", [] { return _open("C:\\Dir", _O_RDONLY | _O_BINARY); }, 13, ERROR_ACCESS_DENIED},
      {"read-only for writing", [] { return _open("C:\\Dir\\RO.TXT", _O_RDWR | _O_BINARY); }, 13, ERROR_ACCESS_DENIED},
      {"read-only truncated", [] { return _open("C:\\Dir\\ro.txt", _O_RDWR | _O_CREAT | _O_TRUNC | _O_BINARY,
                                                _S_IREAD | _S_IWRITE); }, 13, ERROR_ACCESS_DENIED},
      {"exclusive on existing", [] { return _open("C:\\Dir\\ro.txt", _O_RDWR | _O_CREAT | _O_EXCL, _S_IWRITE); },
       17, ERROR_FILE_EXISTS},
      {"rmdir not empty", [] { return _rmdir("C:\\Dir\\Full"); }, 41, ERROR_DIR_NOT_EMPTY},
      {"mkdir existing", [] { return _mkdir("C:\\Dir"); }, 17, ERROR_ALREADY_EXISTS},
      {"unlink read-only", [] { return _unlink("C:\\Dir\\ro.txt"); }, 13, ERROR_ACCESS_DENIED},
      {"unlink folder", [] { return _unlink("C:\\Dir\\full"); }, 13, ERROR_ACCESS_DENIED},
      {"access for writing read-only", [] { return _access("C:\\Dir\\ro.txt", 2); }, 13, ERROR_ACCESS_DENIED},
      {"stat missing", [] { struct _stat st; return _stat("C:\\Dir\\none", &st); }, 2, ERROR_FILE_NOT_FOUND},
      {"close bad descriptor", [] { return _close(9999); }, 9, ERROR_INVALID_HANDLE},
  };
  for (const Case &c : cases) {
    errno = 0;
    SetLastError(0);
    EXPECT_EQ(c.fn(), -1) << c.pszWhat;
    EXPECT_EQ(errno, c.nErrno) << c.pszWhat;
    EXPECT_EQ(GetLastError(), c.dwLastError) << c.pszWhat;
  }
  EXPECT_EQ(ENOTEMPTY, 41);
}

TEST_F(CrtFiles, FileCreatedWithoutWritePermissionIsReadOnly) {
  int fd = _open("C:\\locked.dat", _O_RDWR | _O_CREAT | _O_BINARY, _S_IREAD);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(_write(fd, "still writable", 14), 14);  // the creating descriptor keeps its access
  _close(fd);
  struct _stat st;
  ASSERT_EQ(_stat("C:\\locked.dat", &st), 0);
  EXPECT_EQ(st.st_mode & _S_IWRITE, 0);
  EXPECT_EQ(st.st_mode & _S_IFMT, _S_IFREG);
  EXPECT_EQ(_open("C:\\locked.dat", _O_WRONLY | _O_BINARY), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(GetFileAttributesA("C:\\locked.dat") & FILE_ATTRIBUTE_READONLY, DWORD(FILE_ATTRIBUTE_READONLY));
}

TEST_F(CrtFiles, DiskFullGivesEnospc) {
  int fd = _open("C:\\big.bin", _O_RDWR | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
  ASSERT_GE(fd, 0);
  W32SimulateDiskFull('C', TRUE);
  EXPECT_EQ(_write(fd, "x", 1), -1);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DISK_FULL));
  _close(fd);
}

TEST_F(CrtFiles, SeekAndSizeUseFileOffsets) {
  int fd = _open("C:\\s.bin", _O_RDWR | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(_write(fd, "0123456789", 10), 10);
  EXPECT_EQ(_lseek(fd, 0, SEEK_END), 10);
  EXPECT_EQ(_lseek(fd, 4, SEEK_SET), 4);
  char c;
  EXPECT_EQ(_read(fd, &c, 1), 1);
  EXPECT_EQ(c, '4');
  EXPECT_EQ(_lseek(fd, -20, SEEK_CUR), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(_lseek(fd, 0, SEEK_CUR), 5);  // a failed seek does not move
  EXPECT_EQ(_lseek(fd, 0, SEEK_END), 10);
  EXPECT_EQ(_read(fd, &c, 1), 0);         // at the end: 0, no error
  EXPECT_EQ(_filelength(fd), 10);
  EXPECT_EQ(_chsize(fd, 3), 0);
  EXPECT_EQ(_filelength(fd), 3);
  _close(fd);
}

TEST_F(CrtFiles, TextModeWritesAndReadsCrLf) {
  FILE *f = fopen("C:\\t.ini", "w");
  ASSERT_NE(f, nullptr);
  fputs("[Sec]\nkey=value\n", f);
  fprintf(f, "%s\n", "last");
  fclose(f);
  EXPECT_EQ(ReadHost(DriveC("t.ini")), "[Sec]\r\nkey=value\r\nlast\r\n");

  f = fopen("C:\\t.ini", "rt");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ReadStream(f), "[Sec]\nkey=value\nlast\n");
  fclose(f);

  // Offsets are the file's: ftell after the first line is 7 (with the CR).
  f = fopen("C:\\t.ini", "r");
  char szLine[64];
  ASSERT_NE(fgets(szLine, sizeof szLine, f), nullptr);
  EXPECT_STREQ(szLine, "[Sec]\n");
  EXPECT_EQ(ftell(f), 7);
  fseek(f, 0, SEEK_SET);
  EXPECT_EQ(fgetc(f), '[');
  fclose(f);

  // The low-level functions in text mode, with reads that split CR LF pairs.
  int fd = _open("C:\\t2.txt", _O_WRONLY | _O_CREAT | _O_TRUNC | _O_TEXT, _S_IREAD | _S_IWRITE);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(_write(fd, "a\nbcdef\n\n", 9), 9);
  _close(fd);
  EXPECT_EQ(ReadHost(DriveC("t2.txt")), "a\r\nbcdef\r\n\r\n");
  fd = _open("C:\\t2.txt", _O_RDONLY);  // text is the default mode
  EXPECT_EQ(ReadAllFd(fd), "a\nbcdef\n\n");
  _close(fd);
}

TEST_F(CrtFiles, TextModeKeepsLoneCrAndStopsAtCtrlZ) {
  WriteHost(DriveC("z.txt"), std::string("a\rb\r\r\nc\x1A" "after", 13));
  FILE *f = fopen("C:\\z.txt", "r");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ReadStream(f), "a\rb\r\nc");
  fclose(f);
  f = fopen("C:\\z.txt", "rb");
  EXPECT_EQ(ReadStream(f), std::string("a\rb\r\r\nc\x1A" "after", 13));
  fclose(f);
  int fd = _open("C:\\z.txt", _O_RDONLY | _O_TEXT);
  EXPECT_EQ(ReadAllFd(fd), "a\rb\r\nc");
  _close(fd);
}

TEST_F(CrtFiles, ByteFFIsNotEndOfFile) {
  WriteHost(DriveC("ff.txt"), "a\xff" "b\r\n");
  FILE *f = fopen("C:\\ff.txt", "r");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ReadStream(f), "a\xff" "b\n");
  fclose(f);
}

TEST_F(CrtFiles, RenameRefusesAnExistingTarget) {
  WriteHost(DriveC("a.txt"), "A");
  WriteHost(DriveC("b.txt"), "B");
  EXPECT_EQ(rename("C:\\a.txt", "C:\\B.TXT"), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(ReadHost(DriveC("a.txt")), "A");
  EXPECT_EQ(ReadHost(DriveC("b.txt")), "B");

  EXPECT_EQ(rename("C:\\a.txt", "C:\\c.txt"), 0);
  EXPECT_EQ(ReadHost(DriveC("c.txt")), "A");
  EXPECT_EQ(rename("C:\\c.txt", "C:\\C.TXT"), 0);  // a change of case only
  EXPECT_TRUE(HostExists(DriveC("C.TXT")));
  EXPECT_FALSE(HostExists(DriveC("c.txt")));

  EXPECT_EQ(remove("C:\\b.txt"), 0);
  EXPECT_EQ(remove("C:\\b.txt"), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(CrtFiles, HostPathsKeepHostBehaviour) {
  std::string a = m_strRoot + "/a", b = m_strRoot + "/b";
  WriteHost(a, "1\n");
  WriteHost(b, "2");
  EXPECT_EQ(rename(a.c_str(), b.c_str()), 0);  // POSIX replaces
  FILE *f = fopen(b.c_str(), "r");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ReadStream(f), "1\n");
  fclose(f);
  f = fopen(a.c_str(), "w");
  fputs("x\n", f);
  fclose(f);
  EXPECT_EQ(ReadHost(a), "x\n");
  EXPECT_EQ(remove(a.c_str()), 0);
}

TEST_F(CrtFiles, RelativePathsFollowTheCurrentDirectory) {
  WriteHost(DriveC("Work/Sub/f.txt"), "rel");
  char szOld[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryA(sizeof szOld, szOld), 0u);
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\WORK"));
  char szCur[MAX_PATH];
  GetCurrentDirectoryA(sizeof szCur, szCur);
  EXPECT_STREQ(szCur, "C:\\WORK");  // as the caller spelt it
  int fd = _open("sub\\F.TXT", _O_RDONLY | _O_BINARY);
  EXPECT_GE(fd, 0);
  _close(fd);
  fd = _open("\\Work\\Sub\\f.txt", _O_RDONLY | _O_BINARY);
  EXPECT_GE(fd, 0);
  _close(fd);
  fd = _open("C:sub\\..\\Sub\\f.txt", _O_RDONLY | _O_BINARY);
  EXPECT_GE(fd, 0);
  _close(fd);
  // ".." stops at the root of the drive.
  EXPECT_TRUE(SetCurrentDirectoryA("..\\..\\..\\work"));
  GetCurrentDirectoryA(sizeof szCur, szCur);
  EXPECT_STREQ(szCur, "C:\\work");
  char *psz = _getcwd(nullptr, 0);
  EXPECT_STREQ(psz, "C:\\work");
  free(psz);
  SetCurrentDirectoryA(szOld);
}

TEST_F(CrtFiles, StatReportsFoldersAndFiles) {
  WriteHost(DriveC("Tools/run.EXE"), "MZ");
  struct _stat st;
  ASSERT_EQ(_stat("C:\\", &st), 0);
  EXPECT_EQ(st.st_mode & _S_IFMT, _S_IFDIR);
  ASSERT_EQ(_stat("C:\\tools\\", &st), 0);
  EXPECT_EQ(st.st_mode & _S_IFMT, _S_IFDIR);
  ASSERT_EQ(_stat("C:\\tools\\run.exe", &st), 0);
  EXPECT_EQ(st.st_mode & (_S_IFMT | _S_IEXEC | _S_IWRITE), _S_IFREG | _S_IEXEC | _S_IWRITE);
  EXPECT_EQ(st.st_size, 2);
  EXPECT_EQ(st.st_dev, 2u);
  EXPECT_EQ(_stat("C:\\tools\\run.exe\\", &st), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(CrtFiles, TemporaryFileGoesAwayOnClose) {
  int fd = _open("C:\\tmp.bin", _O_RDWR | _O_CREAT | _O_TEMPORARY | _O_BINARY, _S_IREAD | _S_IWRITE);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(HostExists(DriveC("tmp.bin")));
  _close(fd);
  EXPECT_FALSE(HostExists(DriveC("tmp.bin")));
}

}  // namespace
