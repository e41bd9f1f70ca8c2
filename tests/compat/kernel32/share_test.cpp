// Share modes: they hold between opens of one process and across processes.
#include "machine_fixture.h"

#include <errno.h>
#include <io.h>
#include <share.h>
#include <stdio.h>
#include <windows.h>

#include <signal.h>
#include <sys/wait.h>

namespace {

using ShareModes = MachineTest;

TEST_F(ShareModes, DenyModesRefuseOtherOpens) {
  WriteHost(DriveC("setup.ini"), "[S]\r\n");
  FILE *pLock = _fsopen("C:\\setup.ini", "rb", _SH_DENYRW);
  ASSERT_NE(pLock, nullptr);
  EXPECT_EQ(fopen("C:\\SETUP.INI", "r"), nullptr);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(_open("C:\\setup.ini", _O_WRONLY | _O_TRUNC | _O_BINARY), -1);
  EXPECT_EQ(ReadHost(DriveC("setup.ini")), "[S]\r\n");  // a refused open does not truncate
  fclose(pLock);

  int fd = _sopen("C:\\setup.ini", _O_RDONLY | _O_BINARY, _SH_DENYWR);
  ASSERT_GE(fd, 0);
  FILE *pRead = fopen("C:\\setup.ini", "rb");
  EXPECT_NE(pRead, nullptr);  // reading is shared
  if (pRead) fclose(pRead);
  EXPECT_EQ(fopen("C:\\setup.ini", "ab"), nullptr);  // writing is not
  _close(fd);
  FILE *pWrite = fopen("C:\\setup.ini", "ab");
  EXPECT_NE(pWrite, nullptr);
  if (pWrite) fclose(pWrite);
}

TEST_F(ShareModes, OpenFilesCannotBeDeletedOrReplaced) {
  WriteHost(DriveC("open.txt"), "o");
  WriteHost(DriveC("new.txt"), "n");
  int fd = _open("C:\\open.txt", _O_RDONLY | _O_BINARY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(_unlink("C:\\open.txt"), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_FALSE(DeleteFileA("C:\\open.txt"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(MoveFileExA("C:\\new.txt", "C:\\open.txt", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(MoveFileExA("C:\\open.txt", "C:\\moved.txt", 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
  _close(fd);
  EXPECT_TRUE(MoveFileExA("C:\\new.txt", "C:\\open.txt", MOVEFILE_REPLACE_EXISTING));
  EXPECT_TRUE(DeleteFileA("C:\\open.txt"));
}

TEST_F(ShareModes, HoldAcrossProcesses) {
  WriteHost(DriveC("shared.dat"), "s");
  int fdsReady[2];
  ASSERT_EQ(pipe(fdsReady), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int fd = _sopen("C:\\shared.dat", _O_RDWR | _O_BINARY, _SH_DENYRW);
    char c = fd >= 0 ? 'y' : 'n';
    if (write(fdsReady[1], &c, 1) != 1) _exit(2);
    pause();
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(fdsReady[0], &c, 1), 1);
  EXPECT_EQ(c, 'y');
  EXPECT_EQ(_open("C:\\shared.dat", _O_RDONLY | _O_BINARY), -1);
  EXPECT_EQ(errno, EACCES);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  int fd = _open("C:\\shared.dat", _O_RDONLY | _O_BINARY);  // the dead process's open is gone
  EXPECT_GE(fd, 0);
  _close(fd);
  close(fdsReady[0]);
  close(fdsReady[1]);
}

}  // namespace
