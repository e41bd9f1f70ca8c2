// Win32 file functions: MoveFileEx, DeleteFile, CopyFile, folders and attributes.
#include "machine_fixture.h"

#include <windows.h>

namespace {

using Win32Files = MachineTest;

// The move needs both files to survive the first, refused call, because the second call repeats it
// with the replace flag. "Setup.ini" on disk and "setup.ini" in the call differ only in case, so
// the target has to be found without regard to case on a host where the two are different names.
TEST_F(Win32Files, MoveFileExReplacesAtomically) {
  WriteHost(DriveC("setup.ini$$tmp$$"), "new");
  WriteHost(DriveC("Setup.ini"), "old");
  EXPECT_FALSE(MoveFileExA("C:\\setup.ini$$tmp$$", "C:\\setup.ini", 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  ASSERT_TRUE(MoveFileExA("C:\\setup.ini$$tmp$$", "C:\\setup.ini", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(ReadHost(DriveC("setup.ini")), "new");  // the name as given, also in its case
  EXPECT_FALSE(HostExists(DriveC("Setup.ini")));
  EXPECT_FALSE(HostExists(DriveC("setup.ini$$tmp$$")));
}

// Each row gives one reason for a refusal. A missing file in an existing folder is
// ERROR_FILE_NOT_FOUND, while a missing folder on either side is ERROR_PATH_NOT_FOUND. The replace
// flag overrides neither a read-only target nor a folder standing on one side of the move.
TEST_F(Win32Files, MoveFileExRefusals) {
  WriteHost(DriveC("src.txt"), "s");
  WriteHost(DriveC("ro.txt"), "r");
  chmod(DriveC("ro.txt").c_str(), 0444);
  std::filesystem::create_directories(DriveC("Folder"));
  struct Case {
    const char *pszFrom, *pszTo;
    DWORD dwFlags, dwError;
  } cases[] = {
      {"C:\\missing.txt", "C:\\x.txt", MOVEFILE_REPLACE_EXISTING, ERROR_FILE_NOT_FOUND},
      {"C:\\NoDir\\missing.txt", "C:\\x.txt", 0, ERROR_PATH_NOT_FOUND},
      {"C:\\src.txt", "C:\\NoDir\\x.txt", 0, ERROR_PATH_NOT_FOUND},
      {"C:\\src.txt", "C:\\ro.txt", MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED},
      {"C:\\src.txt", "C:\\Folder", MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED},
      {"C:\\Folder", "C:\\src.txt", MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED},
  };
  for (const Case &c : cases) {
    // Cleared for each row: the second and third rows expect the same code, so a call that failed
    // without setting an error would otherwise pass on the one left before it.
    SetLastError(0);
    EXPECT_FALSE(MoveFileExA(c.pszFrom, c.pszTo, c.dwFlags)) << c.pszFrom << " -> " << c.pszTo;
    EXPECT_EQ(GetLastError(), c.dwError) << c.pszFrom << " -> " << c.pszTo;
  }
  EXPECT_EQ(ReadHost(DriveC("src.txt")), "s");
  EXPECT_EQ(ReadHost(DriveC("ro.txt")), "r");
}

// The source lies beside the machine folder and is reached through the host drive, so the move
// goes from one Windows drive to another. It has to end like a plain rename: the data under the
// new name and the source gone.
TEST_F(Win32Files, MoveFileAcrossDrivesCopies) {
  std::string strHost = m_strRoot + "/elsewhere.txt";
  WriteHost(strHost, "moved");
  std::string strWin = OnHostDrive(strHost);
  ASSERT_TRUE(MoveFileA(strWin.c_str(), "C:\\here.txt"));
  EXPECT_EQ(ReadHost(DriveC("here.txt")), "moved");
  EXPECT_FALSE(HostExists(strHost));
}

TEST_F(Win32Files, DeleteFileRules) {
  WriteHost(DriveC("d/f.txt"), "f");
  WriteHost(DriveC("d/ro.txt"), "r");
  // Clearing the host's write bits is what makes the file read-only for the Windows calls below.
  chmod(DriveC("d/ro.txt").c_str(), 0444);
  EXPECT_FALSE(DeleteFileA("C:\\d\\none.txt"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  // A folder is refused as ERROR_ACCESS_DENIED, not reported as a missing file.
  EXPECT_FALSE(DeleteFileA("C:\\d"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(DeleteFileA("C:\\d\\ro.txt"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  // FILE_ATTRIBUTE_NORMAL takes the read-only mark away, so the file refused just above can now be
  // deleted, here under another spelling.
  ASSERT_TRUE(SetFileAttributesA("C:\\d\\ro.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFileA("C:\\D\\RO.TXT"));
  EXPECT_TRUE(DeleteFileA("C:\\d\\F.txt"));
  EXPECT_FALSE(HostExists(DriveC("d/f.txt")));
}

TEST_F(Win32Files, CopyFileKeepsDataAndReadOnly) {
  // The length is given because the data starts with a NUL: built from the literal alone, the
  // string would be empty and the comparison below would prove nothing.
  WriteHost(DriveC("a.bin"), std::string("\0\1\2", 3));
  chmod(DriveC("a.bin").c_str(), 0444);
  ASSERT_TRUE(CopyFileA("C:\\A.BIN", "C:\\b.bin", TRUE));
  EXPECT_EQ(ReadHost(DriveC("b.bin")), std::string("\0\1\2", 3));
  EXPECT_EQ(GetFileAttributesA("C:\\b.bin") & FILE_ATTRIBUTE_READONLY, DWORD(FILE_ATTRIBUTE_READONLY));
  // The copy made above is now the existing target. CopyFile reports it as ERROR_FILE_EXISTS,
  // where MoveFileEx reports ERROR_ALREADY_EXISTS.
  EXPECT_FALSE(CopyFileA("C:\\a.bin", "C:\\b.bin", TRUE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
  EXPECT_FALSE(CopyFileA("C:\\a.bin", "C:\\b.bin", FALSE));  // read-only target
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(CopyFileA("C:\\none.bin", "C:\\c.bin", FALSE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST_F(Win32Files, FoldersAndAttributes) {
  EXPECT_TRUE(CreateDirectoryA("C:\\New Folder", nullptr));
  EXPECT_FALSE(CreateDirectoryA("C:\\new folder", nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  // Only the last folder of a path is made: C:\a does not exist, so the call fails instead of
  // creating both.
  EXPECT_FALSE(CreateDirectoryA("C:\\a\\b", nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(GetFileAttributesA("C:\\NEW FOLDER"), DWORD(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(GetFileAttributesA("C:\\nothing"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  // One file serves two refusals: it keeps its folder from being removed, and it is itself no
  // folder. It has to be deleted before the last RemoveDirectory can succeed.
  WriteHost(DriveC("New Folder/x"), "");
  EXPECT_FALSE(RemoveDirectoryA("C:\\New Folder"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DIR_NOT_EMPTY));
  EXPECT_FALSE(RemoveDirectoryA("C:\\New Folder\\x"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));
  EXPECT_TRUE(DeleteFileA("C:\\New Folder\\x"));
  EXPECT_TRUE(RemoveDirectoryA("C:\\New Folder"));
  // Names that Windows refuses, and trailing dots and spaces that it ignores.
  EXPECT_EQ(GetFileAttributesA("C:\\a?b"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_NAME));
  WriteHost(DriveC("dots"), "");
  EXPECT_NE(GetFileAttributesA("C:\\dots. . "), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
