// A package loaded on a thread of its own is handed over only for its own path and only while
// the file is still the one that was loaded.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../../filesig/package.h"
#include "update/packageload.h"

namespace {

class PackageLoadTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string strTemplate = (std::filesystem::temp_directory_path() / "packageload-XXXXXX").string();
    ASSERT_NE(mkdtemp(&strTemplate[0]), nullptr);
    m_strDir = strTemplate;
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    m_bThreads = si.dwNumberOfProcessors > 1;
  }
  void TearDown() override { std::filesystem::remove_all(m_strDir); }

  std::string Write(const char *pszName, const std::string &strContent) {
    std::string strPath = m_strDir + "/" + pszName;
    EXPECT_TRUE(WriteFullPackage(strPath.c_str(), (const BYTE *)strContent.data(), (DWORD)strContent.size()));
    return strPath;
  }

  static std::string TakeText(PackageLoad &load, const std::string &strPath, bool *pTaken) {
    BYTE *pData = nullptr;
    DWORD dwLength = 0;
    *pTaken = load.Take(strPath, &pData, &dwLength);
    std::string str = *pTaken ? std::string((const char *)pData, dwLength) : std::string();
    if (pData) FreePackageBuffer(pData);
    return str;
  }

  std::string m_strDir;
  bool m_bThreads = false;  // one processor: nothing is loaded ahead
};

TEST_F(PackageLoadTest, TheContentGoesOnlyToItsOwnPathAndFile) {
  const std::string strFirst = Write("first.rzk", std::string(200000, 'a') + "first");
  const std::string strSecond = Write("second.rzk", "second");
  PackageLoad load;
  bool bTaken = false;

  load.Start(strFirst);
  EXPECT_EQ(TakeText(load, strFirst, &bTaken), m_bThreads ? std::string(200000, 'a') + "first" : "");
  EXPECT_EQ(bTaken, m_bThreads);
  TakeText(load, strFirst, &bTaken);  // taken once only
  EXPECT_FALSE(bTaken);

  load.Start(strFirst);
  TakeText(load, strSecond, &bTaken);  // another path
  EXPECT_FALSE(bTaken);

  // Replaced after the load: the caller must load the new file itself.
  load.Start(strSecond);
  load.Wait();
  const std::string strNew = Write("new.rzk", "the second file, replaced");
  ASSERT_TRUE(MoveFileExA(strNew.c_str(), strSecond.c_str(), MOVEFILE_REPLACE_EXISTING));
  TakeText(load, strSecond, &bTaken);
  EXPECT_FALSE(bTaken);

  // A file that is no package is never handed over.
  {
    FILE *f = fopen((m_strDir + "/bad.rzk").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("no package", f);
    fclose(f);
  }
  load.Start(m_strDir + "/bad.rzk");
  TakeText(load, m_strDir + "/bad.rzk", &bTaken);
  EXPECT_FALSE(bTaken);
}

}  // namespace
