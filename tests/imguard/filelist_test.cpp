// Listings, their comparison, the wildcard and AddBackslash.
#include "filelist.h"

#include "machine_fixture.h"

#include <windows.h>

namespace {

FileEntry Entry(const char *pszName, DWORD dwCreation, DWORD dwAccess, DWORD dwWrite, ULONGLONG nSize = 10) {
  FileEntry e;
  e.strName = pszName;
  e.ftCreation = {dwCreation, 0};
  e.ftLastAccess = {dwAccess, 0};
  e.ftLastWrite = {dwWrite, 0};
  e.nSize = nSize;
  return e;
}

std::vector<BYTE> Compare(const FileList &oldList, const FileList &newList) {
  std::vector<BYTE> flags;
  CompareFileLists(oldList, newList, &flags);
  return flags;
}

TEST(FileListTest, NewAndChangedFilesAreFlagged) {
  FileList old = {Entry("a.txt", 1, 1, 1), Entry("B.EXE", 2, 2, 2)};
  struct Case {
    const char *pszWhat;
    FileList now;
    std::vector<BYTE> flags;
  } cases[] = {
      {"nothing changed", {Entry("a.txt", 1, 1, 1), Entry("B.EXE", 2, 2, 2)}, {0, 0}},
      {"names without regard to case", {Entry("A.TXT", 1, 1, 1)}, {0}},
      {"a new file", {Entry("a.txt", 1, 1, 1), Entry("c.zip", 3, 3, 3)}, {0, 1}},
      {"a renamed file", {Entry("renamed.txt", 1, 1, 1)}, {1}},
      {"a deleted file", {Entry("a.txt", 1, 1, 1)}, {0}},
      {"written again", {Entry("a.txt", 1, 1, 5)}, {1}},
      {"another size", {Entry("a.txt", 1, 1, 1, 11)}, {1}},
      {"made anew", {Entry("a.txt", 4, 1, 1)}, {1}},
      // The scanner's read changes the last-access time only: no new scan.
      {"only read", {Entry("a.txt", 1, 9, 1)}, {0}},
  };
  for (const Case &c : cases) EXPECT_EQ(Compare(old, c.now), c.flags) << c.pszWhat;
  EXPECT_EQ(Compare({}, {Entry("a.txt", 1, 1, 1), Entry("b", 1, 1, 1)}), (std::vector<BYTE>{1, 1}));
}

TEST(FileListTest, Wildcards) {
  struct Case {
    const char *pszPattern, *pszText;
    bool bMatch;
  } cases[] = {
      {"download*.dat", "DOWNLOAD.DAT", true},     {"download*.dat", "download17.dat", true},
      {"download*.dat", "download.txt", false},    {"download*.dat", "xdownload.dat", false},
      {"download*.dat", "download.dat.dat", true}, {"a?c", "abc", true},
      {"a?c", "ac", false},                        {"ab?", "ab", true},
      {"*", "", true},                             {"**?x", "x", true},
      {"*.dat", "a.dat.txt", false},               {"", "", true},
  };
  for (const Case &c : cases) EXPECT_EQ(MatchWildcard(c.pszPattern, c.pszText), c.bMatch) << c.pszPattern << " " << c.pszText;
}

TEST(FileListTest, AddBackslashRespectsItsBuffer) {
  char sz[8] = "C:\\a";
  EXPECT_TRUE(AddBackslash(sz, sizeof sz));
  EXPECT_STREQ(sz, "C:\\a\\");
  EXPECT_TRUE(AddBackslash(sz, sizeof sz));  // ends with one already
  EXPECT_STREQ(sz, "C:\\a\\");
  char szEmpty[2] = "";
  EXPECT_TRUE(AddBackslash(szEmpty, sizeof szEmpty));
  EXPECT_STREQ(szEmpty, "\\");
  char szFull[5] = "C:\\a";
  EXPECT_FALSE(AddBackslash(szFull, sizeof szFull));
  EXPECT_STREQ(szFull, "C:\\a");
}

class FileListingTest : public MachineTest {};

TEST_F(FileListingTest, ListsTheFilesOfAFolder) {
  WriteHost(DriveC("/Downloads/one.txt"), "1");
  WriteHost(DriveC("/Downloads/two.bin"), "22");
  std::filesystem::create_directories(DriveC("/Downloads/sub"));
  WriteHost(DriveC("/Downloads/sub/deep.txt"), "3");
  FileList list;
  ASSERT_EQ(FillFileList("C:\\Downloads\\*.*", &list), 0u);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].strName, "one.txt");
  EXPECT_EQ(list[1].strName, "two.bin");
  EXPECT_EQ(list[1].nSize, 2u);
  // An empty folder, and an empty drive root, are empty listings.
  std::filesystem::create_directories(DriveC("/Empty"));
  EXPECT_EQ(FillFileList("C:\\Empty\\*.*", &list), 0u);
  EXPECT_TRUE(list.empty());
  std::filesystem::create_directories(m_strMachine + "/drive_e");
  EXPECT_EQ(FillFileList("E:\\*.*", &list), 0u);
  EXPECT_TRUE(list.empty());
  // A missing folder is an error and leaves the listing as it was.
  list.push_back(FileEntry());
  EXPECT_EQ(FillFileList("C:\\Missing\\*.*", &list), (DWORD)ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(list.size(), 1u);
}

}  // namespace
