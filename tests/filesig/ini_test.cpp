// The INI text reader and writer.
#include <stdio.h>
#include <string.h>

#include <filesystem>

#include <share.h>
#include <w32layer.h>

#include "machine_control.h"
#include "ini.h"
#include "support.h"

namespace {

// Runs the INI functions on real files and compares exact bytes, return values and leftovers. The
// fixture supplies one path, t.ini, and two helpers: GetString looks up a value in it, and Rewrite
// sets up an old text, makes one write call and hands back the new bytes. Lookups share the fixed
// text in kLookupFile. The failure tests check that the old text survives a refused write. The
// last test stands outside the fixture, moves the Win32 layer to another machine folder and has to
// move it back, since that choice holds for the whole process.
class IniTest : public FileTest {
protected:
  std::string Ini() const { return Path("t.ini"); }
  // Writes a file, sets one key and returns the new file's bytes ("<failed>" when the call fails).
  std::string Rewrite(const std::string *pOld, const char *pszSection, const char *pszKey, const char *pszValue) {
    // Table rows reuse the same path, so the previous row's file must go first; with a null pOld
    // the call then really starts without a file.
    DeleteFileA(Ini().c_str());
    if (pOld) WriteFileBytes(Ini(), *pOld);
    if (!IniWriteString(pszSection, pszKey, pszValue, Ini().c_str())) return "<failed>";
    // The new text is first written under the INI path with $$tmp$$ appended, and that name must
    // be gone after success.
    EXPECT_FALSE(FileExists(Ini() + "$$tmp$$"));
    return ReadFileBytes(Ini());
  }
  // Checks the returned length against the stored text, so each use tests both. The file must
  // exist: for a missing one the call writes nothing, and buf would hold no terminator.
  std::string GetString(const char *pszSection, const char *pszKey, DWORD dwCapacity = 300) {
    std::vector<char> buf(dwCapacity + 1, '#');
    DWORD dwLen = IniGetString(pszSection, pszKey, "dflt", buf.data(), dwCapacity, Ini().c_str());
    std::string value(buf.data());
    EXPECT_EQ(dwLen, value.size());
    return value;
  }
};

// Longer than the 255 characters a lookup keeps of a line. It must be defined before kLookupFile,
// which is built from it during initialization.
const std::string kLong(600, 'L');

// One text serves both lookup tests, and the order of its lines matters: after stands behind the
// 0xFF, 0x1A and overlong lines, so finding it shows that none of them ended the scan.
const std::string kLookupFile =
    "top=1\r\n"
    "[Servers]\r\n"
    "key = 1\r\n"
    "Key=2\r\n"
    "num=12abc\r\n"
    "neg=-5\r\n"
    "sp= 7\r\n"
    "empty=\r\n"
    "big=12345678901234567890\r\n"
    "lead=00000000000000000012\r\n"
    "dup=first\r\n"
    "dup=second\r\n"
    "val=  spaced \"quoted\"  \r\n"
    "ff=\xFF\xFFx\r\n"
    "ctrlz=\x1A" "z\r\n"
    "long=" + kLong + "[not a section]\r\n"
    "after=3\r\r\n"
    "lf=4\n"
    "[Other]\r\n"
    "only=5\r\n"
    "[Servers]\r\n"
    "second=6\r\n"
    "[Spaced] \r\n"
    "s=7\r\n"
    "[Last]\r\n"
    "nolf=8";

TEST_F(IniTest, GetInt) {
  WriteFileBytes(Ini(), kLookupFile);
  const struct {
    const char *pszSection, *pszKey;
    LONG expected;
  } kCases[] = {
      {"Servers", "key", 2},   // "key = 1" is not a line of the key
      {"servers", "KEY", 2},   // section and key without regard to case
      {"Servers", "num", 12},  // leading digits
      {"Servers", "neg", 0},   // a sign is no digit
      {"Servers", "sp", 0},    // nor is a space
      {"Servers", "empty", 99},
      {"Servers", "lead", 1},                                    // the first 19 of 20 digits
      {"Servers", "big", (LONG)(DWORD)1234567890123456789ull},  // 19 digits, low 32 bits
      {"Servers", "after", 3},                                   // found after 0xFF, 0x1A and a long line
      {"Servers", "lf", 4},
      {"Servers", "missing", 99},
      {"Servers", "top", 99},     // before the first section
      {"Servers", "second", 99},  // only the first section of a name counts
      {"Servers", "only", 99},    // the section ended at "[Other]"
      {"Other", "only", 5},
      {"Spaced", "s", 99},  // "[Spaced] " is no section line
      {"Last", "nolf", 8},  // a last line without a line feed
      {"Missing", "key", 99},
  };
  for (const auto &c : kCases) {
    EXPECT_EQ(IniGetInt(c.pszSection, c.pszKey, 99, Ini().c_str()), c.expected) << c.pszKey;
    // A text in memory reads as the file with that content.
    EXPECT_EQ(IniTextGetInt(kLookupFile, c.pszSection, c.pszKey, 99), c.expected) << c.pszKey;
  }
  EXPECT_EQ(IniGetInt("Servers", "key", 1, Path("missing.ini").c_str()), 0);  // not the default
}

TEST_F(IniTest, GetString) {
  WriteFileBytes(Ini(), kLookupFile);
  EXPECT_EQ(GetString("Servers", "val"), "  spaced \"quoted\"  ");  // unchanged
  EXPECT_EQ(GetString("Servers", "dup"), "first");
  EXPECT_EQ(GetString("Servers", "ff"), "\xFF\xFFx");
  EXPECT_EQ(GetString("Servers", "ctrlz"), "\x1Az");
  EXPECT_EQ(GetString("Servers", "empty"), "");
  EXPECT_EQ(GetString("Servers", "missing"), "dflt");
  EXPECT_EQ(GetString("Servers", "val", 5), "  sp");     // capacity - 1 characters
  EXPECT_EQ(GetString("Servers", "missing", 3), "df");  // the default alike
  // A line is read as its first 255 characters.
  EXPECT_EQ(GetString("Servers", "long"), kLong.substr(0, 250));

  char buf[8] = "untouch";
  EXPECT_EQ(IniGetString("Servers", "val", "dflt", buf, sizeof(buf), Path("missing.ini").c_str()), 0u);
  EXPECT_STREQ(buf, "untouch");

  // A text in memory reads as the file with that content.
  for (const char *pszKey : {"val", "dup", "ff", "ctrlz", "empty", "missing", "long", "nolf"}) {
    char szText[300], szFile[300];
    for (const char *pszSection : {"Servers", "Last"}) {
      DWORD dwText = IniTextGetString(kLookupFile, pszSection, pszKey, "dflt", szText, sizeof(szText));
      DWORD dwFile = IniGetString(pszSection, pszKey, "dflt", szFile, sizeof(szFile), Ini().c_str());
      EXPECT_EQ(dwText, dwFile) << pszKey;
      EXPECT_STREQ(szText, szFile) << pszKey;
    }
  }
}

// Both carriage returns after first are removed. The rest of the overlong line is dropped, not
// returned as further lines, since next follows at once. The byte 0xFF is data although it equals
// EOF when taken as a signed char.
TEST_F(IniTest, ReadLine) {
  WriteFileBytes(Ini(), "\nfirst\r\r\n" + kLong + "\nnext\xFF\nlast");
  FILE *pFile = fopen(Ini().c_str(), "rb");
  ASSERT_NE(pFile, nullptr);
  char buf[256];
  std::vector<std::string> lines;
  while (IniReadLine(pFile, buf, sizeof(buf))) lines.push_back(buf);
  fclose(pFile);
  // The leading empty string matters: a blank line must still count as a line read, or the loop
  // would stop at it.
  const std::vector<std::string> expected = {"", "first", kLong.substr(0, 255), "next\xFF", "last"};
  EXPECT_EQ(lines, expected);
}

// A missing section is added at the end after a blank line, which is left out when the file is
// empty. A missing key goes directly before the next section line, thus after the blank line that
// parted the two sections.
TEST_F(IniTest, WriteString) {
  // 608 characters, all of which a rewrite must carry over although a lookup sees only 255.
  const std::string longLine = "x=" + kLong + "[tail]";
  const struct {
    const char *pszName;
    const char *pszOld;  // null: no file
    std::string old;
    const char *pszSection, *pszKey, *pszValue;
    std::string expected;
  } kCases[] = {
      {"new file", nullptr, "", "S", "k", "v", "[S]\r\nk=v\r\n"},
      {"empty file", "", "", "S", "k", "v", "[S]\r\nk=v\r\n"},
      {"section missing", "", "[A]\r\na=1\r\n", "S", "k", "v", "[A]\r\na=1\r\n\r\n[S]\r\nk=v\r\n"},
      {"key replaced", "", "[S]\r\nk=old\r\nz=1\r\n", "S", "k", "v", "[S]\r\nk=v\r\nz=1\r\n"},
      {"names without regard to case", "", "[s]\r\nK=old\r\n", "S", "k", "new value", "[s]\r\nk=new value\r\n"},
      {"key missing before the next section", "", "[S]\r\na=1\r\n\r\n[T]\r\nb=2\r\n", "S", "k", "v",
       "[S]\r\na=1\r\n\r\nk=v\r\n[T]\r\nb=2\r\n"},
      {"key missing at the end", "", "[S]\r\na=1\r\n", "S", "k", "v", "[S]\r\na=1\r\nk=v\r\n"},
      {"first section of the name only", "", "[S]\r\na=1\r\n[S]\r\nk=old\r\n", "S", "k", "v",
       "[S]\r\na=1\r\nk=v\r\n[S]\r\nk=old\r\n"},
      {"first key line only", "", "[S]\r\nk=1\r\nk=2\r\n", "S", "k", "v", "[S]\r\nk=v\r\nk=2\r\n"},
      {"not a key line of the key", "", "[S]\r\nk =1\r\nkk=2\r\n", "S", "k", "v", "[S]\r\nk =1\r\nkk=2\r\nk=v\r\n"},
      {"section line with a trailing space", "", "[S] \r\nk=1\r\n", "S", "k", "v", "[S] \r\nk=1\r\n\r\n[S]\r\nk=v\r\n"},
      {"lines before the first section", "", "; head\r\n[S]\r\n", "S", "k", "v", "; head\r\n[S]\r\nk=v\r\n"},
      {"LF line ends become CR LF", "", "[S]\nk=1\na=2\n", "S", "k", "v", "[S]\r\nk=v\r\na=2\r\n"},
      {"last line without a line feed", "", "[A]\r\na=1", "S", "k", "v", "[A]\r\na=1\r\n\r\n[S]\r\nk=v\r\n"},
      {"0xFF and 0x1A lines are kept", "", "[S]\r\nx=\xFF\xFF\r\ny=\x1A\r\nk=1\r\n", "S", "k", "v",
       "[S]\r\nx=\xFF\xFF\r\ny=\x1A\r\nk=v\r\n"},
      {"long line copied whole", "", "[S]\r\n" + longLine + "\r\nk=1\r\n", "S", "k", "v", "[S]\r\n" + longLine + "\r\nk=v\r\n"},
      {"long key line replaced whole", "", "[S]\r\nk=" + kLong + "\r\nz=1\r\n", "S", "k", "v", "[S]\r\nk=v\r\nz=1\r\n"},
      {"long line in another section", "", "[A]\r\n" + longLine + "\r\n", "A", "k", "v", "[A]\r\n" + longLine + "\r\nk=v\r\n"},
      {"empty value", "", "[S]\r\nk=1\r\n", "S", "k", "", "[S]\r\nk=\r\n"},
  };
  for (const auto &c : kCases) {
    // pszOld decides only whether there is a file; its text comes from old. The "empty file" row
    // therefore makes a file of zero bytes.
    const std::string old = c.pszOld ? c.pszOld + c.old : "";
    EXPECT_EQ(Rewrite(c.pszOld ? &old : nullptr, c.pszSection, c.pszKey, c.pszValue), c.expected) << c.pszName;
  }
}

// Each call works on the output of the one before: the first makes the file, the second appends
// Host, the third adds a section after a blank line, and the fourth replaces Speed in place, so it
// still precedes Host.
TEST_F(IniTest, WrittenFileReadsBack) {
  ASSERT_TRUE(IniWriteString("DownloadSettings", "Speed", "33", Ini().c_str()));
  ASSERT_TRUE(IniWriteString("DownloadSettings", "Host", "proxy.example", Ini().c_str()));
  ASSERT_TRUE(IniWriteString("Parts", "program", "1a2", Ini().c_str()));
  ASSERT_TRUE(IniWriteString("DownloadSettings", "Speed", "64", Ini().c_str()));
  EXPECT_EQ(IniGetInt("DownloadSettings", "Speed", 0, Ini().c_str()), 64);
  EXPECT_EQ(GetString("downloadsettings", "host"), "proxy.example");
  EXPECT_EQ(GetString("Parts", "program"), "1a2");
  EXPECT_EQ(ReadFileBytes(Ini()), "[DownloadSettings]\r\nSpeed=64\r\nHost=proxy.example\r\n\r\n[Parts]\r\nprogram=1a2\r\n");
}

// A failed rewrite leaves the file whole and no temporary file behind.
TEST_F(IniTest, FailedRewriteKeepsTheFile) {
  NEEDS_MACHINE_CONTROL("a full disk");
  const std::string old = "[S]\r\nk=1\r\nother=2\r\n";
  auto fresh = [&] {
    SetFileAttributesA(Ini().c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(Ini().c_str());
    WriteFileBytes(Ini(), old);
  };
  auto unchanged = [&](const char *pszName) {
    EXPECT_EQ(ReadFileBytes(Ini()), old) << pszName;
    EXPECT_FALSE(FileExists(Ini() + "$$tmp$$")) << pszName;
  };

  fresh();
  EXPECT_FALSE(IniWriteString("S", "k", "a\r\nx=injected", Ini().c_str()));
  EXPECT_FALSE(IniWriteString("S\n", "k", "v", Ini().c_str()));
  EXPECT_FALSE(IniWriteString("S", "k\r", "v", Ini().c_str()));
  unchanged("line break in a name or value");

  fresh();
  W32SimulateDiskFull('C', TRUE);
  EXPECT_FALSE(IniWriteString("S", "k", "v", Ini().c_str()));
  W32SimulateDiskFull('C', FALSE);
  unchanged("full disk");

  fresh();
  ASSERT_TRUE(SetFileAttributesA(Ini().c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(IniWriteString("S", "k", "v", Ini().c_str()));
  unchanged("read-only file cannot be replaced");

  fresh();
  ASSERT_TRUE(CreateDirectoryA((Ini() + "$$tmp$$").c_str(), nullptr));
  EXPECT_FALSE(IniWriteString("S", "k", "v", Ini().c_str()));
  EXPECT_EQ(ReadFileBytes(Ini()), old) << "temporary file cannot be made";
  RemoveDirectoryA((Ini() + "$$tmp$$").c_str());

  EXPECT_FALSE(IniWriteString("S", "k", "v", Dir().c_str()));  // a folder
  EXPECT_FALSE(IniWriteString("S", "k", "v", Path("no\\such\\folder.ini").c_str()));
}

// An existing file that cannot be read (here: held open without sharing) is not made anew.
TEST_F(IniTest, LockedFileIsNotMadeAnew) {
  const std::string old = "[S]\r\nk=1\r\nother=2\r\n";
  WriteFileBytes(Ini(), old);
  // A second open now fails although the file exists. If that passed for a missing file, the
  // result would hold only the new key and other=2 would be lost.
  FILE *pLock = _fsopen(Ini().c_str(), "rb", _SH_DENYRW);
  ASSERT_NE(pLock, nullptr);
  EXPECT_FALSE(IniWriteString("S", "k", "v", Ini().c_str()));
  // The lock must be released before ReadFileBytes can open the file.
  fclose(pLock);
  EXPECT_EQ(ReadFileBytes(Ini()), old);
  EXPECT_FALSE(FileExists(Ini() + "$$tmp$$"));
}

}  // namespace

// Windows 9x has no one-step replace: the writer still puts the new text in place and loses
// nothing, there as on NT.
TEST(IniOn9x, RewriteWorksWithoutOneStepReplace) {
  NEEDS_MACHINE_CONTROL("a Windows 98 machine");
  const char *pszOld = getenv("W32_MACHINE");
  const std::string oldMachine = pszOld ? pszOld : "";
  std::string folder = oldMachine + "-98";
  std::filesystem::remove_all(folder);
  W32Profile profile;
  ASSERT_TRUE(W32FindNamedProfile("98", &profile));
  ASSERT_TRUE(W32CreateMachine(folder.c_str(), &profile));
  setenv("W32_MACHINE", folder.c_str(), 1);
  W32ReloadMachine();

  const char *pszIni = "C:\\old.ini";
  WriteFileBytes(pszIni, "[A]\r\nx=1\r\n");
  EXPECT_TRUE(IniWriteString("A", "y", "2", pszIni));
  EXPECT_EQ(ReadFileBytes(pszIni), "[A]\r\nx=1\r\ny=2\r\n");
  EXPECT_TRUE(IniWriteString("B", "z", "3", "C:\\new.ini"));
  EXPECT_EQ(ReadFileBytes("C:\\new.ini"), "[B]\r\nz=3\r\n");
  EXPECT_FALSE(FileExists("C:\\old.ini$$tmp$$"));
  EXPECT_FALSE(FileExists("C:\\old.ini$$old$$"));

  setenv("W32_MACHINE", oldMachine.c_str(), 1);
  W32ReloadMachine();
  std::filesystem::remove_all(folder);
}
