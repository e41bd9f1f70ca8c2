// Paths, temporary names, searches along the path, drives and free space.
#include "process_fixture.h"

#include <windows.h>

#include <sys/wait.h>

#include <regex>

namespace {

using FileNames = ProcessTest;

TEST_F(FileNames, GetFullPathName) {
  ASSERT_TRUE(CreateDirectoryA("C:\\Work", nullptr));
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\work"));
  struct Case {
    const char *pszIn, *pszOut;
    // Counted in the result, not in the input: "..\a\.\b\..\c.txt" becomes "C:\a\c.txt", where
    // "c.txt" starts at 5. A result that ends in a backslash has no file part, and pFile stays
    // null.
    int nFilePart;  // offset of the file part, -1 for none
  } cases[] = {
      {"setup.ini", "C:\\work\\setup.ini", 8},  // the current folder as it was set
      {"..\\a\\.\\b\\..\\c.txt", "C:\\a\\c.txt", 5},
      {"\\Temp\\x", "C:\\Temp\\x", 8},
      {"C:sub\\f", "C:\\work\\sub\\f", 12},
      {"D:sub\\f", "D:\\sub\\f", 7},
      {"c:/one//two/", "c:\\one\\two\\", -1},
      {"C:\\a\\b.. ", "C:\\a\\b", 5},
      {"C:\\..\\..", "C:\\", -1},
      {"\\\\server\\share\\dir\\..\\f", "\\\\server\\share\\f", 15},
      {"C:\\x\\*.txt", "C:\\x\\*.txt", 5},
  };
  for (const Case &c : cases) {
    char sz[MAX_PATH];
    LPSTR pFile = nullptr;
    DWORD n = GetFullPathNameA(c.pszIn, sizeof sz, sz, &pFile);
    // A return of sizeof sz or more is a needed size, not a length, so the text is then taken as
    // empty and the comparison fails instead of reading past sz.
    EXPECT_EQ(std::string(sz, n < sizeof sz ? n : 0), c.pszOut) << c.pszIn;
    EXPECT_EQ(pFile ? int(pFile - sz) : -1, c.nFilePart) << c.pszIn;
  }
  char szSmall[4];
  // With too small a buffer the result counts the terminator, 17 + 1 = 18 here, while on success
  // it is the length without it.
  EXPECT_EQ(GetFullPathNameA("setup.ini", sizeof szSmall, szSmall, nullptr), strlen("C:\\work\\setup.ini") + 1);
}

TEST_F(FileNames, GetTempFileName) {
  ASSERT_TRUE(CreateDirectoryA("C:\\Scratch", nullptr));
  char sz[MAX_PATH];
  // With 0 as the number the call picks one itself and creates the file, which keeps that name
  // taken for the second call below.
  UINT u = GetTempFileNameA("C:\\Scratch", "setup", 0, sz);
  ASSERT_NE(u, 0u);
  // Only the first three characters of the prefix are used, so "setup" gives "set".
  EXPECT_TRUE(std::regex_match(sz, std::regex(R"(C:\\Scratch\\set[0-9A-F]{1,4}\.tmp)"))) << sz;
  char szHex[8];
  // The returned number is the one in the name, in upper-case hex without leading zeros.
  snprintf(szHex, sizeof szHex, "%X", u);
  EXPECT_EQ(std::string(sz), std::string("C:\\Scratch\\set") + szHex + ".tmp");
  EXPECT_EQ(GetFileAttributesA(sz), DWORD(FILE_ATTRIBUTE_ARCHIVE));  // made, empty
  char sz2[MAX_PATH];
  UINT u2 = GetTempFileNameA("C:\\Scratch\\", "setup", 0, sz2);
  EXPECT_NE(u2, u);
  EXPECT_STRNE(sz, sz2);
  // A number of the caller's: the name only, in a folder that must be there.
  EXPECT_EQ(GetTempFileNameA("C:\\Scratch", "ab", 0x12ABC, sz), 0x2ABCu);
  // Only the low 16 bits of the number count: 0x12ABC gives 2ABC. A prefix shorter than three
  // characters is not padded.
  EXPECT_STREQ(sz, "C:\\Scratch\\ab2ABC.tmp");
  EXPECT_FALSE(HostExists(DriveC("Scratch/ab2ABC.tmp")));
  for (UINT uUnique : {0u, 0x12ABCu}) {
    EXPECT_EQ(GetTempFileNameA("C:\\x", "ab", uUnique, sz), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));
  }
}

TEST_F(FileNames, SearchPath) {
  WriteHost(DriveC("WINDOWS/system32/helper.dll"), "");
  WriteHost(DriveC("WINDOWS/notepad.exe"), "");
  WriteHost(DriveC("tools/run.exe"), "");
  char sz[MAX_PATH];
  LPSTR pFile = nullptr;
  // The default extension is added because "HELPER" has none. The result keeps the spelling asked
  // for, not that of helper.dll on disk.
  ASSERT_GT(SearchPathA(nullptr, "HELPER", ".dll", sizeof sz, sz, &pFile), 0u);
  EXPECT_STREQ(sz, "C:\\WINDOWS\\system32\\HELPER.dll");
  EXPECT_STREQ(pFile, "HELPER.dll");
  // A name that has an extension keeps it, and ".dll" is not added.
  ASSERT_GT(SearchPathA(nullptr, "notepad.exe", ".dll", sizeof sz, sz, nullptr), 0u);
  EXPECT_STREQ(sz, "C:\\WINDOWS\\notepad.exe");
  // A list passed in is searched in order, and a folder in it that does not exist is passed over.
  ASSERT_GT(SearchPathA("C:\\nowhere;C:\\tools", "run", ".exe", sizeof sz, sz, nullptr), 0u);
  EXPECT_STREQ(sz, "C:\\tools\\run.exe");
  EXPECT_EQ(SearchPathA(nullptr, "run.exe", nullptr, sizeof sz, sz, nullptr), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  // The new PATH counts from the next search on, and the folder comes back spelled as in PATH,
  // "Tools".
  ASSERT_TRUE(SetEnvironmentVariableA("PATH", "C:\\WINDOWS;C:\\Tools"));
  ASSERT_GT(SearchPathA(nullptr, "run.exe", nullptr, sizeof sz, sz, nullptr), 0u);
  EXPECT_STREQ(sz, "C:\\Tools\\run.exe");
  W32ResetEnvironment();
  ASSERT_GT(SearchPathA(nullptr, "C:\\tools\\run.exe", nullptr, sizeof sz, sz, nullptr), 0u);
}

TEST_F(FileNames, FreeSpaceAndItsTestHook) {
  ULARGE_INTEGER avail, total, free;
  ASSERT_TRUE(GetDiskFreeSpaceExA("C:\\", &avail, &total, &free));
  EXPECT_GT(total.QuadPart, 0u);
  // The odd 100 bytes tell the two calls apart: the Ex call gives all 20580 bytes, the older one
  // only whole clusters, 20480.
  ASSERT_TRUE(W32SetDiskFreeSpace('c', 5 * 4096 + 100));
  ASSERT_TRUE(GetDiskFreeSpaceExA("C:\\WINDOWS", &avail, &total, &free));
  EXPECT_EQ(avail.QuadPart, 5u * 4096 + 100);
  EXPECT_EQ(free.QuadPart, 5u * 4096 + 100);
  DWORD dwSectors, dwBytes, dwFree, dwTotal;
  ASSERT_TRUE(GetDiskFreeSpaceA("C:\\", &dwSectors, &dwBytes, &dwFree, &dwTotal));
  // Widened before multiplying, since a product of DWORDs wraps at 4 GiB.
  EXPECT_EQ(uint64_t(dwSectors) * dwBytes * dwFree, 5u * 4096);
  // Another process of the machine sees the setting.
  pid_t pid = fork();
  // The child reports through its exit code, as a failed EXPECT in it would not reach the parent's
  // results. _exit keeps it from running the exit handlers inherited from the parent.
  if (pid == 0) {
    ULARGE_INTEGER a;
    _exit(GetDiskFreeSpaceExA("C:\\", &a, nullptr, nullptr) && a.QuadPart == 5 * 4096 + 100 ? 0 : 1);
  }
  int nStatus = 0;
  waitpid(pid, &nStatus, 0);
  EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0);
  ASSERT_TRUE(W32SetDiskFreeSpace('C', ~ULONGLONG(0)));
  ASSERT_TRUE(GetDiskFreeSpaceExA("C:\\", &avail, nullptr, nullptr));
  EXPECT_NE(avail.QuadPart, 5u * 4096 + 100);
  // A drive that does not exist.
  EXPECT_FALSE(GetDiskFreeSpaceExA("Q:\\", &avail, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(GetDiskFreeSpaceA("Q:\\", &dwSectors, &dwBytes, &dwFree, &dwTotal));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  // Windows 9x reports at most 2 GiB through the old call.
  UseProfile("98");
  ASSERT_TRUE(W32SetDiskFreeSpace('C', 10ull << 30));
  ASSERT_TRUE(GetDiskFreeSpaceA("C:\\", &dwSectors, &dwBytes, &dwFree, &dwTotal));
  // Together with the next check this allows only values between 2147418112 and 2147483648, so the
  // 10 GiB must be cut to just under the limit and not wrapped.
  EXPECT_LT(uint64_t(dwSectors) * dwBytes * dwFree, 2ull << 30);
  EXPECT_GT(uint64_t(dwSectors) * dwBytes * dwFree, (2ull << 30) - 65536);
  ASSERT_TRUE(GetDiskFreeSpaceExA("C:\\", &avail, nullptr, nullptr));
  EXPECT_EQ(avail.QuadPart, 10ull << 30);
}

TEST_F(FileNames, DrivesAndVolumes) {
  EXPECT_EQ(GetDriveTypeA("C:\\"), UINT(DRIVE_FIXED));
  EXPECT_EQ(GetDriveTypeA(nullptr), UINT(DRIVE_FIXED));
  EXPECT_EQ(GetDriveTypeA("Q:\\"), UINT(DRIVE_NO_ROOT_DIR));
  DWORD dwDrives = GetLogicalDrives();
  // Bit 0 is A:, so C: is bit 2 and Q: is bit 16.
  EXPECT_EQ(dwDrives & (1u << 2), 1u << 2);
  EXPECT_EQ(dwDrives & (1u << 16), 0u);
  // The drive appears as soon as its host folder exists, with no restart. The query of D: further
  // down depends on this folder.
  std::filesystem::create_directories(m_strMachine + "/drive_d");
  EXPECT_EQ(GetLogicalDrives() & (1u << 3), 1u << 3);
  char szName[32], szFs[32];
  DWORD dwSerial = 0, dwMax = 0, dwFlags = 0;
  ASSERT_TRUE(GetVolumeInformationA("C:\\", szName, sizeof szName, &dwSerial, &dwMax, &dwFlags, szFs, sizeof szFs));
  EXPECT_STREQ(szFs, "NTFS");
  EXPECT_EQ(dwMax, 255u);
  EXPECT_EQ(dwFlags & FILE_PERSISTENT_ACLS, DWORD(FILE_PERSISTENT_ACLS));
  DWORD dwSerialD = 0;
  ASSERT_TRUE(GetVolumeInformationA("D:\\", nullptr, 0, &dwSerialD, nullptr, nullptr, nullptr, 0));
  EXPECT_NE(dwSerial, dwSerialD);
  // The root needs its closing backslash. Without it the name itself is refused, a different error
  // from that of a missing drive.
  EXPECT_FALSE(GetVolumeInformationA("C:", nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_NAME));
  EXPECT_FALSE(GetVolumeInformationA("Q:\\", nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

}  // namespace
