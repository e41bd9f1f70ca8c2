// File attributes kept beside the files: across processes, renames and copies; folders; links.
#include "process_fixture.h"

#include <windows.h>

#include <sys/wait.h>

namespace {

using FileAttributes = ProcessTest;

constexpr DWORD kHiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// Runs fn in a child process; returns its exit code.
template <class Fn>
int InChild(Fn fn) {
  pid_t pid = fork();
  if (pid == 0) _exit(fn());
  int nStatus = 0;
  waitpid(pid, &nStatus, 0);
  return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

TEST_F(FileAttributes, DefaultsAndMissingPaths) {
  WriteHost(DriveC("d/f.txt"), "f");
  EXPECT_EQ(GetFileAttributesA("C:\\d\\f.txt"), DWORD(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(GetFileAttributesA("C:\\d"), DWORD(FILE_ATTRIBUTE_DIRECTORY));
  ASSERT_TRUE(SetFileAttributesA("C:\\d\\f.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesA("C:\\d\\f.txt"), DWORD(FILE_ATTRIBUTE_NORMAL));
  ASSERT_TRUE(SetFileAttributesA("C:\\d\\f.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_TEMPORARY));
  EXPECT_EQ(GetFileAttributesA("C:\\d\\f.txt"), DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_TEMPORARY));
  struct Case {
    const char *pszPath;
    DWORD dwError;
  } cases[] = {
      {"C:\\d\\none.txt", ERROR_FILE_NOT_FOUND},
      {"C:\\none\\f.txt", ERROR_PATH_NOT_FOUND},
      {"C:\\d\\f.txt\\x", ERROR_PATH_NOT_FOUND},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(GetFileAttributesA(c.pszPath), INVALID_FILE_ATTRIBUTES) << c.pszPath;
    EXPECT_EQ(GetLastError(), c.dwError) << c.pszPath;
    EXPECT_FALSE(SetFileAttributesA(c.pszPath, FILE_ATTRIBUTE_NORMAL)) << c.pszPath;
    EXPECT_EQ(GetLastError(), c.dwError) << c.pszPath;
  }
  // The store of the folder is no entry of it.
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA("C:\\d\\*", &fd);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  int nEntries = 1;
  while (FindNextFileA(h, &fd)) ++nEntries;
  FindClose(h);
  EXPECT_EQ(nEntries, 3);  // ".", "..", "f.txt"
}

TEST_F(FileAttributes, PersistAcrossProcessesRenamesAndCopies) {
  WriteHost(DriveC("cfg/setup.ini"), "s");
  int nCode = InChild([] {
    return SetFileAttributesA("C:\\cfg\\setup.ini", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM) ? 0 : 1;
  });
  ASSERT_EQ(nCode, 0);
  EXPECT_EQ(GetFileAttributesA("C:\\CFG\\SETUP.INI"), kHiddenSystem);
  ASSERT_TRUE(CreateDirectoryA("C:\\moved", nullptr));
  ASSERT_TRUE(MoveFileA("C:\\cfg\\setup.ini", "C:\\moved\\renamed setup.ini"));
  EXPECT_EQ(GetFileAttributesA("C:\\moved\\renamed setup.ini"), kHiddenSystem);
  ASSERT_TRUE(CopyFileA("C:\\moved\\renamed setup.ini", "C:\\cfg\\copy.ini", TRUE));
  EXPECT_EQ(GetFileAttributesA("C:\\cfg\\copy.ini"), kHiddenSystem);
  // A new file of the old name starts afresh.
  WriteHost(DriveC("cfg/setup.ini"), "again");
  EXPECT_EQ(GetFileAttributesA("C:\\cfg\\setup.ini"), DWORD(FILE_ATTRIBUTE_ARCHIVE));
  // A folder's attributes travel with it, and so do those of the names inside it.
  ASSERT_TRUE(SetFileAttributesA("C:\\moved", FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(MoveFileA("C:\\moved", "C:\\cfg\\inner"));
  EXPECT_EQ(GetFileAttributesA("C:\\cfg\\inner"), DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(GetFileAttributesA("C:\\cfg\\inner\\renamed setup.ini"), kHiddenSystem);
  nCode = InChild([] { return GetFileAttributesA("C:\\cfg\\inner\\renamed setup.ini") == kHiddenSystem ? 0 : 1; });
  EXPECT_EQ(nCode, 0);
}

// The record of a folder's names is written over in place: it shrinks and grows with its
// names and never keeps a piece of an older, longer text.
TEST_F(FileAttributes, RecordsShrinkAndGrowInPlace) {
  const char *kNames[] = {"a.txt", "b.txt", "c.txt", "d.txt"};
  for (const char *pszName : kNames) {
    std::string strPath = std::string("C:\\rec\\") + pszName;
    WriteHost(DriveC(std::string("rec/") + pszName), "x");
    ASSERT_TRUE(SetFileAttributesA(strPath.c_str(), FILE_ATTRIBUTE_HIDDEN));
  }
  const std::string strFull = ReadHost(DriveC("rec/.w32:meta"));
  ASSERT_TRUE(DeleteFileA("C:\\rec\\a.txt"));
  ASSERT_TRUE(SetFileAttributesA("C:\\rec\\c.txt", FILE_ATTRIBUTE_NORMAL));
  const std::string strLess = ReadHost(DriveC("rec/.w32:meta"));
  EXPECT_LT(strLess.size(), strFull.size());
  EXPECT_EQ(strLess.find("a.txt"), std::string::npos) << strLess;
  EXPECT_EQ(GetFileAttributesA("C:\\rec\\b.txt"), DWORD(FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(GetFileAttributesA("C:\\rec\\c.txt"), DWORD(FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesA("C:\\rec\\d.txt"), DWORD(FILE_ATTRIBUTE_HIDDEN));
  // Setting what is already recorded changes nothing; a longer name makes it grow again.
  ASSERT_TRUE(SetFileAttributesA("C:\\rec\\b.txt", FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(ReadHost(DriveC("rec/.w32:meta")), strLess);
  WriteHost(DriveC("rec/a much longer name than before.txt"), "y");
  ASSERT_TRUE(SetFileAttributesA("C:\\rec\\a much longer name than before.txt", FILE_ATTRIBUTE_SYSTEM));
  EXPECT_EQ(GetFileAttributesA("C:\\rec\\a much longer name than before.txt"), DWORD(FILE_ATTRIBUTE_SYSTEM));
  EXPECT_EQ(GetFileAttributesA("C:\\rec\\d.txt"), DWORD(FILE_ATTRIBUTE_HIDDEN));
  // With no record left the store goes.
  for (const char *pszName : {"b.txt", "c.txt", "d.txt", "a much longer name than before.txt"})
    ASSERT_TRUE(DeleteFileA((std::string("C:\\rec\\") + pszName).c_str()));
  EXPECT_FALSE(HostExists(DriveC("rec/.w32:meta")));
}

TEST_F(FileAttributes, ReadOnlyFolders) {
  ASSERT_TRUE(CreateDirectoryA("C:\\Locked", nullptr));
  ASSERT_TRUE(SetFileAttributesA("C:\\Locked", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesA("C:\\Locked"), DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
  // As on Windows, files can still be made in it, but the folder cannot be removed.
  HANDLE h = CreateFileA("C:\\Locked\\x.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  ASSERT_TRUE(DeleteFileA("C:\\Locked\\x.txt"));
  EXPECT_FALSE(RemoveDirectoryA("C:\\Locked"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  ASSERT_TRUE(SetFileAttributesA("C:\\Locked", FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(RemoveDirectoryA("C:\\Locked"));
  EXPECT_FALSE(HostExists(DriveC("Locked")));
}

TEST_F(FileAttributes, LinksAreReparsePointsAndAreNeverFollowedByRemoveDirectory) {
  WriteHost(DriveC("target/keep.txt"), "k");
  WriteHost(DriveC("file.txt"), "f");
  ASSERT_TRUE(CreateDirectoryA("C:\\tree", nullptr));
  ASSERT_EQ(symlink(DriveC("target").c_str(), DriveC("tree/junction").c_str()), 0);
  ASSERT_EQ(symlink(DriveC("file.txt").c_str(), DriveC("tree/filelink").c_str()), 0);
  EXPECT_EQ(GetFileAttributesA("C:\\tree\\junction"), DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
  EXPECT_EQ(GetFileAttributesA("C:\\tree\\filelink"), DWORD(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT));
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA("C:\\tree\\junction", &fd);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(fd.dwFileAttributes, DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
  EXPECT_EQ(fd.dwReserved0, DWORD(IO_REPARSE_TAG_SYMLINK));
  FindClose(h);
  // The folder is not empty; removing the link leaves what it points to alone.
  EXPECT_FALSE(RemoveDirectoryA("C:\\tree"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DIR_NOT_EMPTY));
  EXPECT_FALSE(DeleteFileA("C:\\tree\\junction"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(RemoveDirectoryA("C:\\tree\\filelink"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));
  EXPECT_TRUE(RemoveDirectoryA("C:\\tree\\junction"));
  EXPECT_TRUE(DeleteFileA("C:\\tree\\filelink"));
  EXPECT_TRUE(RemoveDirectoryA("C:\\tree"));
  EXPECT_EQ(ReadHost(DriveC("target/keep.txt")), "k");
  EXPECT_EQ(ReadHost(DriveC("file.txt")), "f");
}

}  // namespace
