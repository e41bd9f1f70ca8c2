// Version information of files: the system folder's libraries of each profile, stamped images,
// and the failures of files without version information.
#include "process_fixture.h"

#include <windows.h>
#include <winver.h>

#include <string.h>

#include <vector>

namespace {

using Version = ProcessTest;

struct FileVersion {
  DWORD dwMS = 0, dwLS = 0;
  DWORD dwError = 0;  // of the size query when it failed
};

FileVersion Read(const char *pszPath) {
  FileVersion v;
  DWORD dwHandle = 7;
  DWORD cb = GetFileVersionInfoSizeA(pszPath, &dwHandle);
  EXPECT_EQ(dwHandle, 0u);
  if (!cb) {
    v.dwError = GetLastError();
    return v;
  }
  std::vector<BYTE> block(cb);
  EXPECT_TRUE(GetFileVersionInfoA(pszPath, 0, cb, block.data()));
  VS_FIXEDFILEINFO *pFixed = nullptr;
  UINT uLen = 0;
  EXPECT_TRUE(VerQueryValueA(block.data(), "\\", (LPVOID *)&pFixed, &uLen));
  EXPECT_EQ(uLen, sizeof(VS_FIXEDFILEINFO));
  if (pFixed) {
    EXPECT_EQ(pFixed->dwSignature, DWORD(VS_FFI_SIGNATURE));
    v.dwMS = pFixed->dwFileVersionMS;
    v.dwLS = pFixed->dwFileVersionLS;
  }
  return v;
}

std::string Text(const std::vector<BYTE> &block, const char *pszPath) {
  char *psz = nullptr;
  UINT uLen = 0;
  if (!VerQueryValueA(block.data(), pszPath, (LPVOID *)&psz, &uLen)) return "(none " + std::to_string(GetLastError()) + ")";
  EXPECT_EQ(uLen, strlen(psz) + 1);
  return psz;
}

std::vector<BYTE> Block(const char *pszPath) {
  std::vector<BYTE> block(GetFileVersionInfoSizeA(pszPath, nullptr));
  EXPECT_FALSE(block.empty());
  EXPECT_TRUE(GetFileVersionInfoA(pszPath, 0, DWORD(block.size()), block.data()));
  return block;
}

TEST_F(Version, SystemLibrariesCarryTheVersionOfTheirWindows) {
  struct Case {
    const char *pszProfile, *pszFile;
    DWORD dwMS, dwLS;  // 0 and 0: the file is not there
  } cases[] = {
      {"XP", "C:\\WINDOWS\\system32\\kernel32.dll", MAKELONG(1, 5), MAKELONG(2180, 2600)},
      {"XP", "C:\\WINDOWS\\system32\\OleAcc.dll", MAKELONG(1, 5), MAKELONG(2180, 2600)},
      {"XP", "C:\\WINDOWS\\system32\\msvcrt.dll", MAKELONG(0, 7), MAKELONG(2180, 2600)},
      {"2000", "C:\\WINNT\\system32\\riched32.dll", MAKELONG(0, 5), MAKELONG(6717, 2195)},
      {"98", "C:\\WINDOWS\\SYSTEM\\KERNEL32.DLL", MAKELONG(10, 4), MAKELONG(1998, 0)},
      {"98", "C:\\WINDOWS\\SYSTEM\\oleacc.dll", MAKELONG(10, 4), MAKELONG(1998, 0)},
      {"98", "C:\\WINDOWS\\SYSTEM\\msvcrt.dll", MAKELONG(0, 6), MAKELONG(0, 8797)},
      {"95", "C:\\WINDOWS\\SYSTEM\\oleacc.dll", 0, 0},
      {"NT4", "C:\\WINNT\\system32\\psapi.dll", MAKELONG(0, 4), MAKELONG(300, 1381)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.pszProfile) + " " + c.pszFile);
    UseProfile(c.pszProfile);
    FileVersion v = Read(c.pszFile);
    if (!c.dwMS) {
      EXPECT_EQ(v.dwError, DWORD(ERROR_FILE_NOT_FOUND));
      continue;
    }
    EXPECT_EQ(v.dwMS, c.dwMS);
    EXPECT_EQ(v.dwLS, c.dwLS);
  }
  UseProfile("XP");
  std::vector<BYTE> block = Block("C:\\WINDOWS\\system32\\kernel32.dll");
  EXPECT_EQ(Text(block, "\\StringFileInfo\\040904B0\\OriginalFilename"), "kernel32.dll");
  EXPECT_EQ(Text(block, "\\StringFileInfo\\040904b0\\FileVersion"), "5.1.2600.2180");
  DWORD *pTranslation = nullptr;
  UINT uLen = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", (LPVOID *)&pTranslation, &uLen));
  EXPECT_EQ(uLen, 4u);
  EXPECT_EQ(*pTranslation, 0x04B00409u);
  EXPECT_FALSE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\Comments", (LPVOID *)&pTranslation, &uLen));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));
}

TEST_F(Version, StampedImagesAndFilesWithoutVersion) {
  std::vector<BYTE> image(0x3000, 0x90);
  W32ImageVersion v = {MAKELONG(1, 4), MAKELONG(0, 342), MAKELONG(1, 4), MAKELONG(0, 342), FALSE,
                       "Brenn Software", "tovak! Setup", "tovak! Antivirus", "setup.exe"};
  EXPECT_FALSE(W32StampVersionImage(image.data(), 0xFFF, &v));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  ASSERT_TRUE(W32StampVersionImage(image.data(), DWORD(image.size()), &v));
  EXPECT_EQ(image[0x1000], 0x90);  // the code section is left as it was
  WriteHost(DriveC("app/setup.exe"), std::string(image.begin(), image.end()));
  FileVersion read = Read("C:\\app\\setup.exe");
  EXPECT_EQ(read.dwMS, MAKELONG(1, 4));
  EXPECT_EQ(read.dwLS, MAKELONG(0, 342));
  std::vector<BYTE> block = Block("C:\\app\\setup.exe");
  EXPECT_EQ(Text(block, "\\StringFileInfo\\040904b0\\FileDescription"), "tovak! Setup");
  // A block shorter than asked for still holds the fixed information, but no texts.
  std::vector<BYTE> shortBlock(block.size() / 2 + 4);
  ASSERT_TRUE(GetFileVersionInfoA("C:\\app\\setup.exe", 0, DWORD(shortBlock.size()), shortBlock.data()));
  VS_FIXEDFILEINFO *pFixed = nullptr;
  EXPECT_TRUE(VerQueryValueA(shortBlock.data(), "\\", (LPVOID *)&pFixed, nullptr));
  EXPECT_EQ(Text(shortBlock, "\\StringFileInfo\\040904b0\\FileDescription"), "(none 13)");

  // Resources of another type only, and no resources at all.
  std::vector<BYTE> other = image;
  other[0x400 + 16] = 6;  // the type entry names strings, not versions
  WriteHost(DriveC("app/other.dll"), std::string(other.begin(), other.end()));
  std::vector<BYTE> bare = image;
  memset(bare.data() + 0x80 + 24 + 96 + 16, 0, 8);  // no resource directory
  WriteHost(DriveC("app/bare.dll"), std::string(bare.begin(), bare.end()));
  WriteHost(DriveC("app/readme.txt"), "MZ is not enough to be a program");
  struct Case {
    const char *pszPath;
    DWORD dwError;
  } failures[] = {
      {"C:\\app\\missing.dll", ERROR_FILE_NOT_FOUND},
      {"C:\\nowhere\\x.dll", ERROR_PATH_NOT_FOUND},
      {"C:\\app\\readme.txt", ERROR_BAD_EXE_FORMAT},
      {"C:\\app\\bare.dll", ERROR_RESOURCE_DATA_NOT_FOUND},
      {"C:\\app\\other.dll", ERROR_RESOURCE_TYPE_NOT_FOUND},
  };
  for (const Case &c : failures) {
    SCOPED_TRACE(c.pszPath);
    EXPECT_EQ(Read(c.pszPath).dwError, c.dwError);
    BYTE buf[16];
    EXPECT_FALSE(GetFileVersionInfoA(c.pszPath, 0, sizeof buf, buf));
    EXPECT_EQ(GetLastError(), c.dwError);
  }

  // A file open elsewhere without sharing cannot be read; one open for reading can.
  HANDLE h = CreateFileA("C:\\app\\setup.exe", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Read("C:\\app\\setup.exe").dwError, DWORD(ERROR_SHARING_VIOLATION));
  CloseHandle(h);
  h = CreateFileA("C:\\app\\setup.exe", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(Read("C:\\app\\setup.exe").dwLS, DWORD(MAKELONG(0, 342)));
  CloseHandle(h);
}

TEST_F(Version, ProgramsOfTheLayerCarryTheirVersionAfterTheirEnd) {
  W32ImageVersion v = {MAKELONG(1, 4), MAKELONG(80, 0), MAKELONG(1, 4), MAKELONG(80, 0), TRUE,
                       "Brenn Software", nullptr, "tovak! Antivirus", "actskin4.ocx"};
  DWORD cb = W32MakeVersionTrailer(&v, nullptr, 0);
  ASSERT_GT(cb, 12u);
  std::string strProgram = "\x7f" "ELF a program of the layer";
  std::string strTrailer(cb, '\0');
  ASSERT_EQ(W32MakeVersionTrailer(&v, (BYTE *)&strTrailer[0], cb), cb);
  EXPECT_EQ(strTrailer.substr(cb - 8), "W32VERSN");
  WriteHost(DriveC("app/actskin4.ocx"), strProgram + strTrailer);
  FileVersion read = Read("C:\\app\\actskin4.ocx");
  EXPECT_EQ(read.dwMS, DWORD(MAKELONG(1, 4)));
  EXPECT_EQ(read.dwLS, DWORD(MAKELONG(80, 0)));
  // A damaged length is no version.
  strTrailer[cb - 12] = char(0xFF);
  strTrailer[cb - 9] = char(0x7F);
  WriteHost(DriveC("app/broken.ocx"), strProgram + strTrailer);
  EXPECT_EQ(Read("C:\\app\\broken.ocx").dwError, DWORD(ERROR_BAD_EXE_FORMAT));
}

}  // namespace
