// The administrator's additional files: names that leave their folder are refused, and a file
// is taken into use only with the digest the list gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "md5.h"
#include "toolkit.h"
#include "update/addfiles.h"

namespace fs = std::filesystem;

namespace {

class FolderInfoHost : public InfoFilesHost {
public:
  explicit FolderInfoHost(const std::string &strRoot) : m_strRoot(strRoot) {
    for (const char *pszDir : {"server/admin", "storage", "admin", "temp", "outside"})
      fs::create_directories(strRoot + "/" + pszDir);
  }
  DWORD GetFileIfChanged(const char *, const char *, int, const char *) override { return 0; }
  DWORD GetFileChecked(const char *pszDest, const char *pszPath, DWORD dwSize, int) override {
    m_Fetched.push_back(pszPath);
    std::string strPath = pszPath;
    for (char &c : strPath)
      if (c == '/') c = '\\';
    std::string strSource = toolkit::LayerPath(m_strRoot + "/server") + "\\" + strPath;
    if (!CopyFileA(strSource.c_str(), pszDest, FALSE)) return GetLastError();
    if (fs::file_size(Host(pszDest)) != dwSize) {
      DeleteFileA(pszDest);
      return 0x20000011;
    }
    return 0;
  }
  DWORD ReloadServers() override { return 0; }
  bool InternetSource() override { return true; }
  bool CurrentServerIsMirror() override { return true; }
  std::string StorageFolder() override { return toolkit::LayerPath(m_strRoot + "/storage"); }
  std::string ExpandPath(const char *pszMacro, const char *pszName) override {
    std::string strFolder = std::string(pszMacro) == "%ADMINPATH%" ? "admin" : "temp";
    std::string strPath = toolkit::LayerPath(m_strRoot + "/" + strFolder);
    return pszName ? strPath + "\\" + pszName : strPath;
  }
  void SetLastCheckTime(int) override {}

  // The host path of a Z: path.
  static std::string Host(const std::string &strPath) {
    std::string s = strPath.substr(2);
    for (char &c : s)
      if (c == '\\') c = '/';
    return s;
  }

  std::string m_strRoot;
  std::vector<std::string> m_Fetched;
};

std::string Md5Hex(const std::string &strData) {
  BYTE digest[16];
  Md5Buffer(digest, strData.data(), (DWORD)strData.size());
  return toolkit::Hex(digest, 16);
}

class AddFilesTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_strRoot = fs::temp_directory_path().string() + "/addfiles-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" + std::to_string(getpid());
    fs::remove_all(m_strRoot);
    m_pHost.reset(new FolderInfoHost(m_strRoot));
  }
  void TearDown() override { fs::remove_all(m_strRoot); }

  void Serve(const std::string &strName, const std::string &strData) {
    std::ofstream(m_strRoot + "/server/admin/" + strName, std::ios::binary) << strData;
  }
  void WriteList(const std::vector<std::string> &entries) {
    std::ofstream list(m_strRoot + "/storage/" ADDFILES_LIST_NAME, std::ios::binary);
    list << "[files]\r\ncount=" << entries.size() << "\r\n";
    for (size_t i = 0; i < entries.size(); i++) list << "file" << i << "=" << entries[i] << "\r\n";
  }
  static std::string Entry(const std::string &strName, const std::string &strData, const std::string &strDigest = "") {
    return "admin," + strName + "," + std::to_string(strData.size()) + "," +
           (strDigest.empty() ? Md5Hex(strData) : strDigest) + ",1000";
  }
  std::vector<std::string> Names(const std::string &strDir) const {
    std::vector<std::string> names;
    for (auto &e : fs::directory_iterator(m_strRoot + "/" + strDir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string m_strRoot;
  std::unique_ptr<FolderInfoHost> m_pHost;
};

TEST_F(AddFilesTest, GoodFileIsFetchedAndKeptWhileCurrent) {
  Serve("Tasks.xml", "<tasks/>");
  WriteList({Entry("Tasks.xml", "<tasks/>")});
  EXPECT_EQ(DownloadAdditionalFiles(*m_pHost), 0u);
  EXPECT_EQ(Names("admin"), std::vector<std::string>{"Tasks.xml"});
  EXPECT_TRUE(Names("temp").empty());
  // Present with its size and digest: not fetched again.
  m_pHost->m_Fetched.clear();
  EXPECT_EQ(DownloadAdditionalFiles(*m_pHost), 0u);
  EXPECT_TRUE(m_pHost->m_Fetched.empty());
}

TEST_F(AddFilesTest, NamesLeavingTheFolderAreRefused) {
  Serve("good.dat", "good");
  for (const char *pszName : {"..\\outside\\x.dat", "..", "sub\\x.dat", "sub/x.dat", "C:x.dat", "C:\\x.dat",
                              "\\x.dat", "a..b"}) {
    SCOPED_TRACE(pszName);
    WriteList({Entry(pszName, "evil"), Entry("good.dat", "good")});
    m_pHost->m_Fetched.clear();
    // The refusal is reported, and the good entry after it is still fetched.
    EXPECT_EQ(DownloadAdditionalFiles(*m_pHost), 0x20000011u);
    EXPECT_EQ(m_pHost->m_Fetched, std::vector<std::string>{"admin/good.dat"});
    EXPECT_TRUE(Names("outside").empty());
    EXPECT_EQ(Names("admin"), std::vector<std::string>{"good.dat"});
    fs::remove(m_strRoot + "/admin/good.dat");
  }
}

TEST_F(AddFilesTest, DigestMismatchLeavesNoFile) {
  Serve("qtxResp.dat", "tampered");
  // Same size, another digest; a stale local copy of another content is not kept either.
  WriteList({Entry("qtxResp.dat", "original")});
  std::ofstream(m_strRoot + "/admin/qtxResp.dat") << "oldstuff";
  EXPECT_EQ(DownloadAdditionalFiles(*m_pHost), 0x20000011u);
  EXPECT_EQ(m_pHost->m_Fetched, std::vector<std::string>{"admin/qtxResp.dat"});
  std::ifstream in(m_strRoot + "/admin/qtxResp.dat");
  std::string strLocal((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(strLocal, "oldstuff");  // never replaced by the file that failed
  EXPECT_TRUE(Names("temp").empty());
}

TEST_F(AddFilesTest, MalformedEntriesEndTheList) {
  WriteList({"admin,a.dat,4,0123", "admin,b.dat,4," + Md5Hex("bbbb") + ",1"});
  EXPECT_EQ(DownloadAdditionalFiles(*m_pHost), 0x20000011u);
  EXPECT_TRUE(m_pHost->m_Fetched.empty());
  // A digest that is not 32 hexadecimal digits is refused without a request.
  WriteList({"admin,a.dat,4,xyz,1"});
  EXPECT_EQ(DownloadAdditionalFiles(*m_pHost), 0x20000011u);
  EXPECT_TRUE(m_pHost->m_Fetched.empty());
}

TEST_F(AddFilesTest, NoListNothingToDo) { EXPECT_EQ(DownloadAdditionalFiles(*m_pHost), 0u); }

}  // namespace
