// The administrator's additional files: names that leave their folder are refused, and a file
// is taken into use only with the digest the list gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "md5.h"
#include "toolkit.h"
#include "foundation/context.h"
#include "foundation/helperenv.h"
#include "update/addfiles.h"
#include "update/packageinfo.h"
#include "update/partrecord.h"
#include "update/tables.h"

namespace fs = std::filesystem;

namespace {

// "%ADMINPATH%" below the scratch folder.
const std::string kAdmin = "prog/Setup/admin";

class FolderInfoHost : public InfoFilesHost {
public:
  explicit FolderInfoHost(const std::string &strRoot) : m_strRoot(strRoot) {
    for (const char *pszDir : {"server/admin", "storage", kAdmin.c_str(), "temp", "outside", "source", "adminsrc",
                               "prog/DATA", "prog/Setup"})
      fs::create_directories(strRoot + "/" + pszDir);
  }
  // The server's files: fetched only by the additional files' downloads (the lists are there).
  DWORD GetFileIfChanged(const char *pszDest, const char *pszPath, int, const char *, LONG nLimit) override {
    if (std::string(pszPath).find('/') == std::string::npos) return 0;
    m_Limits.push_back(nLimit);
    return Fetch(pszDest, pszPath);
  }
  DWORD GetFileChecked(const char *pszDest, const char *pszPath, DWORD dwSize, int) override {
    DWORD dwResult = Fetch(pszDest, pszPath);
    if (dwResult == 0 && fs::file_size(Host(pszDest)) != dwSize) {
      DeleteFileA(pszDest);
      return 0x20000011;
    }
    return dwResult;
  }
  DWORD Fetch(const char *pszDest, const char *pszPath) {
    m_Fetched.push_back(pszPath);
    std::string strPath = pszPath;
    for (char &c : strPath)
      if (c == '/') c = '\\';
    std::string strSource = toolkit::LayerPath(m_strRoot + "/server") + "\\" + strPath;
    return CopyFileA(strSource.c_str(), pszDest, FALSE) ? 0 : GetLastError();
  }
  DWORD ReloadServers() override { return 0; }
  bool InternetSource() override { return m_bInternet; }
  bool CurrentServerIsMirror() override { return m_bMirror; }
  std::string StorageFolder() override { return toolkit::LayerPath(m_strRoot + "/storage"); }
  std::string ExpandPath(const char *pszMacro, const char *pszName) override {
    static const std::map<std::string, std::string> folders = {
        {"%ADMINPATH%", kAdmin},     {"%TEMP%", "temp"},         {".", "source"},
        {"%ADMINSRCPATH%", "adminsrc"}, {"%ROPATH%", "prog"},       {"%RWPATH%", "prog/DATA"},
        {"%SETUPPATH%", "prog/Setup"}};
    const std::string &strFolder = folders.at(pszMacro);
    std::string strPath = toolkit::LayerPath(m_strRoot + "/" + strFolder);
    return pszName ? strPath + "\\" + pszName : strPath;
  }
  void SetLastCheckTime(int) override {}

  // The host path of a Z: path.
  static std::string Host(const std::string &strPath) {
#ifdef _WIN32
    return strPath;  // Windows paths are the host's own
#else
    std::string s = strPath.substr(2);
    for (char &c : s)
      if (c == '\\') c = '/';
    return s;
#endif
  }

  std::string m_strRoot;
  std::vector<std::string> m_Fetched;
  std::vector<LONG> m_Limits;  // of the downloads by time stamp
  bool m_bInternet = true;
  bool m_bMirror = true;
};

std::string Md5Hex(const std::string &strData) {
  BYTE digest[16];
  Md5Buffer(digest, strData.data(), (DWORD)strData.size());
  return toolkit::Hex(digest, 16);
}

class AddFilesTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Test name and process number keep tests that run at the same time out of each other's
    // folders.
    m_strRoot = fs::temp_directory_path().string() + "/addfiles-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" + std::to_string(getpid());
    // Clears leftovers of an earlier process with the same number. This has to come before the
    // host is made, because its constructor creates the folders.
    fs::remove_all(m_strRoot);
    m_pHost.reset(new FolderInfoHost(m_strRoot));
  }
  void TearDown() override { fs::remove_all(m_strRoot); }

  void Serve(const std::string &strName, const std::string &strData) {
    std::ofstream(m_strRoot + "/server/admin/" + strName, std::ios::binary) << strData;
  }
  // The list as a mirror serves it: with its MD5 block (comment lines left out), and with what
  // follows the block.
  void WriteList(const std::vector<std::string> &entries, const std::string &strAfterBlock = "",
                 size_t nCount = (size_t)-1) {
    std::string strText = "; additional files\r\n[files]\r\ncount=" +
                          std::to_string(nCount == (size_t)-1 ? entries.size() : nCount) + "\r\n";
    for (size_t i = 0; i < entries.size(); i++) strText += "file" + std::to_string(i) + "=" + entries[i] + "\r\n";
    toolkit::Bytes bytes(strText.begin(), strText.end());
    toolkit::SignOptions options;
    options.kind = toolkit::TRAILER_TEXT_MD5;
    options.bHasPrefix = true;
    options.prefix = ";";
    std::string strError;
    ASSERT_TRUE(toolkit::AppendTrailer(&bytes, options, nullptr, &strError)) << strError;
    std::ofstream(m_strRoot + "/storage/" ADDFILES_LIST_NAME, std::ios::binary)
        << std::string(bytes.begin(), bytes.end()) << strAfterBlock;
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
  EXPECT_EQ(Names(kAdmin), std::vector<std::string>{"Tasks.xml"});
  // The download passes through the temporary folder, and nothing may stay behind there.
  EXPECT_TRUE(Names("temp").empty());
  // Present with its size and digest: not fetched again.
  m_pHost->m_Fetched.clear();
  EXPECT_EQ(DownloadAdditionalFiles(*m_pHost), 0u);
  EXPECT_TRUE(m_pHost->m_Fetched.empty());
}

// The names cover parent steps, subfolders with either slash, drive prefixes, a leading backslash
// and two dots inside a name, which is refused as well.
TEST_F(AddFilesTest, NamesLeavingTheFolderAreRefused) {
  Serve("good.dat", "good");
  for (const char *pszName : {"..\\outside\\x.dat", "..", "sub\\x.dat", "sub/x.dat", "C:x.dat", "C:\\x.dat",
                              "\\x.dat", "a..b"}) {
    SCOPED_TRACE(pszName);
    WriteList({Entry(pszName, "evil"), Entry("good.dat", "good")});
    m_pHost->m_Fetched.clear();
    // The refusal is reported, and the good entry after it is still fetched.
    EXPECT_EQ(DownloadAdditionalFiles(*m_pHost), 0x20000011u);
    // The exact list shows two things: the bad name was turned down before any request, and the
    // good one was requested once.
    EXPECT_EQ(m_pHost->m_Fetched, std::vector<std::string>{"admin/good.dat"});
    EXPECT_TRUE(Names("outside").empty());
    EXPECT_EQ(Names(kAdmin), std::vector<std::string>{"good.dat"});
    // Must go before the next round. A good.dat that is still current would not be fetched again,
    // and the check of m_Fetched would fail.
    fs::remove(m_strRoot + "/" + kAdmin + "/good.dat");
  }
}

TEST_F(AddFilesTest, DigestMismatchLeavesNoFile) {
  Serve("qtxResp.dat", "tampered");
  // Same size, another digest; a stale local copy of another content is not kept either.
  WriteList({Entry("qtxResp.dat", "original")});
  // "oldstuff", "original" and "tampered" are all 8 bytes long, so sizes match everywhere and only
  // the digest can tell them apart.
  std::ofstream(m_strRoot + "/" + kAdmin + "/qtxResp.dat") << "oldstuff";
  EXPECT_EQ(DownloadAdditionalFiles(*m_pHost), 0x20000011u);
  EXPECT_EQ(m_pHost->m_Fetched, std::vector<std::string>{"admin/qtxResp.dat"});
  std::ifstream in(m_strRoot + "/" + kAdmin + "/qtxResp.dat");
  std::string strLocal((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(strLocal, "oldstuff");  // never replaced by the file that failed
  EXPECT_TRUE(Names("temp").empty());
}

TEST_F(AddFilesTest, MalformedEntriesEndTheList) {
  // The first entry has four fields instead of five. The second is complete, yet it is not
  // requested: a malformed entry stops the list, whereas a refused name lets it go on.
  WriteList({"admin,a.dat,4,0123", "admin,b.dat,4," + Md5Hex("bbbb") + ",1"});
  EXPECT_EQ(DownloadAdditionalFiles(*m_pHost), 0x20000011u);
  EXPECT_TRUE(m_pHost->m_Fetched.empty());
  // A digest that is not 32 hexadecimal digits is refused without a request.
  WriteList({"admin,a.dat,4,xyz,1"});
  EXPECT_EQ(DownloadAdditionalFiles(*m_pHost), 0x20000011u);
  EXPECT_TRUE(m_pHost->m_Fetched.empty());
}

// A missing list counts as success, not as a file that could not be found.
TEST_F(AddFilesTest, NoListNothingToDo) { EXPECT_EQ(DownloadAdditionalFiles(*m_pHost), 0u); }

// Only the part of the list that its MD5 block covers is read: an entry put after the block is
// no entry, and a list that fails its check is not read at all.
TEST_F(AddFilesTest, OnlyTheCheckedPartOfTheListCounts) {
  Serve("good.dat", "good");
  Serve("evil.dat", "evil");
  WriteList({Entry("good.dat", "good")}, "file1=" + Entry("evil.dat", "evil") + "\r\n", 2);
  EXPECT_EQ(DownloadAdditionalFiles(*m_pHost), 0x20000011u);
  EXPECT_EQ(m_pHost->m_Fetched, std::vector<std::string>{"admin/good.dat"});
  EXPECT_EQ(Names(kAdmin), std::vector<std::string>{"good.dat"});

  fs::remove(m_strRoot + "/" + kAdmin + "/good.dat");
  m_pHost->m_Fetched.clear();
  WriteList({Entry("good.dat", "good")});
  std::string strList = m_strRoot + "/storage/" ADDFILES_LIST_NAME;
  std::ifstream in(strList, std::ios::binary);
  std::string strBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  strBytes.replace(strBytes.find("good.dat"), 4, "evil");
  std::ofstream(strList, std::ios::binary) << strBytes;
  EXPECT_EQ(DownloadAdditionalFiles(*m_pHost), 0x20000011u);
  EXPECT_TRUE(m_pHost->m_Fetched.empty());
  EXPECT_TRUE(Names("temp").empty());
}

// A listed size of 0 leaves the decision to the server file's time stamp; the digest still
// decides whether the file is taken.
TEST_F(AddFilesTest, SizeZeroFallsBackToTheTimeStamp) {
  Serve("Tasks.xml", "<tasks/>");
  const std::string strUnsized = "admin,Tasks.xml,0," + Md5Hex("<tasks/>") + ",1000";
  WriteList({strUnsized});
  EXPECT_EQ(DownloadAdditionalFiles(*m_pHost), 0u);
  EXPECT_EQ(m_pHost->m_Fetched, std::vector<std::string>{"admin/Tasks.xml"});
  EXPECT_EQ(m_pHost->m_Limits, std::vector<LONG>{UNSIZED_LIMIT_INFO});
  EXPECT_EQ(Names(kAdmin), std::vector<std::string>{"Tasks.xml"});
  EXPECT_TRUE(Names("temp").empty());

  fs::remove(m_strRoot + "/" + kAdmin + "/Tasks.xml");
  WriteList({"admin,Tasks.xml,0," + Md5Hex("other") + ",1000"});
  EXPECT_EQ(DownloadAdditionalFiles(*m_pHost), 0x20000011u);
  EXPECT_TRUE(Names(kAdmin).empty());
}

std::vector<std::string> g_FoldersAsked;
bool AnyNt(void *, DWORD) { return true; }
int RecordFolder(void *, const char *pszFolder) {
  g_FoldersAsked.push_back(pszFolder);
  return FOLDER_ACCESS_INHERIT;
}

// The administrator's folder is made with every missing folder above it (a first installation
// from a mirror has no program folder yet), each getting the access its place chooses.
TEST_F(AddFilesTest, TheAdminFolderIsMadeByTheFolderHelpers) {
  HelperEnv env = {};
  env.pfnCheckOs = AnyNt;
  env.pfnFolderAccess = RecordFolder;
  SetHelperEnv(&env);
  g_FoldersAsked.clear();
  fs::remove_all(m_strRoot + "/prog");
  Serve("good.dat", "good");
  WriteList({Entry("good.dat", "good")});
  EXPECT_EQ(DownloadAdditionalFiles(*m_pHost), 0u);
  SetHelperEnv(nullptr);
  EXPECT_EQ(Names(kAdmin), std::vector<std::string>{"good.dat"});
  const std::string strAdmin = m_pHost->ExpandPath("%ADMINPATH%", nullptr);
  EXPECT_EQ(g_FoldersAsked, (std::vector<std::string>{m_pHost->ExpandPath("%ROPATH%", nullptr),
                                                      m_pHost->ExpandPath("%SETUPPATH%", nullptr), strAdmin}));
}

// The product's folders and the copies an installation and an update make.
class InstallCopiesTest : public AddFilesTest {
protected:
  void SetUp() override {
    // The base class goes first because it makes the folders and the host that the tests here use.
    AddFilesTest::SetUp();
    for (int nType = 0; nType < PART_COUNT; nType++) {
      // Part records are shared by the whole process. Name and version are filled in before
      // StoreInstallFiles asks them for the names of the part files.
      GetPartRecord(nType)->m_strInstalledName = PartNameFromIndex(nType);
      GetPartRecord(nType)->m_nInstalledVersion = 0x156;
    }
  }
  void TearDown() override {
    // The part records, the package table and the helper environment outlive a test, so they are
    // put back here; otherwise the next test would start with this one's versions.
    for (int nType = 0; nType < PART_COUNT; nType++) {
      GetPartRecord(nType)->m_strInstalledName.clear();
      GetPartRecord(nType)->m_nInstalledVersion = -1;
    }
    for (int p : {0, 1}) {
      // The table's information objects are created by these tests and freed here. Deleting null
      // does nothing, so tests that never made them need no special case.
      delete PackageTable[p].m_pInfo;
      PackageTable[p].m_pInfo = nullptr;
    }
    // Some tests pass the address of a HelperEnv local to their body. That object is gone by now
    // and must not stay in use.
    SetHelperEnv(nullptr);
    AddFilesTest::TearDown();
  }
  void Put(const std::string &strPath, const std::string &strData) {
    std::ofstream(m_strRoot + "/" + strPath, std::ios::binary) << strData;
  }
  std::string Get(const std::string &strPath) const {
    std::ifstream in(m_strRoot + "/" + strPath, std::ios::binary);
    // The marker separates a file that is absent from one that is empty.
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : "<missing>";
  }
  // The storage folder of an installation: information files, part files and, with bPackages,
  // the newest full packages of the setup program and the setup-interface library.
  std::vector<std::string> StoreInstallFiles(bool bPackages) {
    // Returns the sorted names that the setup folder should hold after an installation, so a test
    // can compare the two lists directly. Call it once per test, since a second call would
    // overwrite the package information pointers without freeing them.
    std::vector<std::string> names = {"prod-wq_lum.rzk", "servers.def", "servers_mirror.def"};
    for (int nType = 0; nType < PART_COUNT; nType++) names.push_back(GetPartRecord(nType)->InstalledPartFileName());
    BYTE abSignature[40] = {};
    for (int p : {0, 1}) {
      // The two packages get versions 0x20 and 0x21, so their file names carry different versions.
      // The information is set even without bPackages, which gives the case of a known package
      // whose file is missing.
      PackageTable[p].m_pInfo = new PackageInfo(p, abSignature, {{DWORD(0x20 + p), 100, false}});
      char szName[FULL_PACKAGE_NAME_SIZE];
      FullPackageName(szName, PackageTable[p].m_pszName, 0x20 + p);
      if (bPackages) names.push_back(szName);
    }
    // A file's content is its own name, so reading a copy shows which file it came from.
    for (const std::string &strName : names) Put("storage/" + strName, strName);
    // SetUp has already made this folder inside prog/Setup, so a listing there includes it
    // although nothing copies it.
    names.push_back("admin");  // the folder "%ADMINPATH%"
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(InstallCopiesTest, ProductFoldersAreCreatedWithTheirParents) {
  // The host's constructor made these folders, so they are removed first, together with their
  // parent.
  fs::remove_all(m_strRoot + "/prog");
  EXPECT_EQ(CreateProductFolders(*m_pHost), 0u);
  for (const char *pszDir : {"prog", "prog/DATA", "prog/Setup"}) EXPECT_TRUE(fs::is_directory(m_strRoot + "/" + pszDir));
  EXPECT_EQ(CreateProductFolders(*m_pHost), 0u);  // already there
}

TEST_F(InstallCopiesTest, InstallationCopiesInfoFilesAndSetupPackages) {
  std::vector<std::string> names = StoreInstallFiles(true);
  // Only an installation copies.
  EXPECT_EQ(CopyInstallInfoFiles(*m_pHost, INST_OP_UPDATE), 0u);
  // The update returned success without copying; the one entry is the folder made by SetUp.
  EXPECT_EQ(Names("prog/Setup"), std::vector<std::string>{"admin"});
  EXPECT_EQ(CopyInstallInfoFiles(*m_pHost, INST_OP_INSTALL), 0u);
  // Comparing the full listing also catches files that should not have been copied.
  EXPECT_EQ(Names("prog/Setup"), names);
  EXPECT_EQ(Get("prog/Setup/servers.def"), "servers.def");

  // The mirror list is optional; a part file is not.
  fs::remove_all(m_strRoot + "/prog/Setup");
  // The folder is emptied so that copies from the first run cannot hide a missing one now.
  fs::create_directories(m_strRoot + "/prog/Setup");
  fs::remove(m_strRoot + "/storage/servers_mirror.def");
  EXPECT_EQ(CopyInstallInfoFiles(*m_pHost, INST_OP_INSTALL), 0u);
  fs::remove(m_strRoot + "/storage/" + GetPartRecord(PART_NEWS)->InstalledPartFileName());
  // The mirror list is still missing at this point, but that was accepted one call earlier, so the
  // error must come from the part file.
  EXPECT_EQ(CopyInstallInfoFiles(*m_pHost, INST_OP_INSTALL), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST_F(InstallCopiesTest, SetupPackagesWithoutInfoOrFile) {
  // Information about both packages is present, but the package files are not.
  StoreInstallFiles(false);
  // From the update servers the package download fetches them into the setup folder later.
  EXPECT_EQ(CopyInstallInfoFiles(*m_pHost, INST_OP_INSTALL), 0u);
  // A source folder must hold them.
  m_pHost->m_bInternet = false;
  // The storage is the same as before and only the kind of source has changed, which turns the
  // missing package from success into an error.
  EXPECT_EQ(CopyInstallInfoFiles(*m_pHost, INST_OP_INSTALL), (DWORD)ERROR_FILE_NOT_FOUND);
  delete PackageTable[0].m_pInfo;
  PackageTable[0].m_pInfo = nullptr;
  // With the information for the first package removed, the call fails with a code of its own,
  // different from the one for a missing file.
  EXPECT_EQ(CopyInstallInfoFiles(*m_pHost, INST_OP_INSTALL), 0x20000011u);
}

// Takes the place of the rename that waits for a reboot and does it at once, so the result can be
// checked straight after the call. The flags are ignored, an existing target is replaced, and 0
// means success as in the host's calls.
DWORD RenameNow(void *, const char *pszSource, const char *pszTarget, bool, bool, bool) {
  return MoveFileExA(pszSource, pszTarget, MOVEFILE_REPLACE_EXISTING) ? 0 : GetLastError();
}

TEST_F(InstallCopiesTest, AdminFilesFollowTheirSource) {
  // The braces zero the remaining members, so only the rename callback is set.
  HelperEnv env = {};
  env.pfnRenameOnReboot = RenameNow;
  SetHelperEnv(&env);
  // One bit per part: the first set has every part selected, the second none. The last step uses
  // the second to leave the program part out.
  BitSet program(PART_COUNT, true), noProgram(PART_COUNT, false);
  Put("source/Tasks.xml", "source tasks");
  Put("source/qtxResp.dat", "source resp");
  Put(kAdmin + "/Tasks.xml", "mirror tasks");
  Put(kAdmin + "/qtxResp.dat", "mirror resp");

  // Without admin.ini in the source of the presets nothing is copied.
  EXPECT_EQ(CopyAdminFiles(*m_pHost, INST_OP_UPDATE, program), 0u);
  // The call returned 0, so only the folders show that nothing was copied.
  EXPECT_TRUE(Names("prog/DATA").empty());
  EXPECT_EQ(Get("prog/Tasks.xml"), "<missing>");

  // The presets now count as present, and the same call starts to copy.
  Put("adminsrc/admin.ini", "[admin]");
  struct Case {
    bool bMirror;
    const char *pszTasks, *pszResp;
  } cases[] = {{true, "mirror tasks", "mirror resp"}, {false, "source tasks", "source resp"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bMirror);
    // The mirror answer picks the source: true takes the files from the admin folder, false from
    // the source folder. The second round also shows that files already in place are replaced,
    // because the first left "mirror tasks" there.
    m_pHost->m_bMirror = c.bMirror;
    EXPECT_EQ(CopyAdminFiles(*m_pHost, INST_OP_UPDATE, program), 0u);
    EXPECT_EQ(Get("prog/Tasks.xml"), c.pszTasks);
    // The listing is exact, so neither admin.ini nor a temporary file may appear beside
    // qtxResp.dat.
    EXPECT_EQ(Names("prog/DATA"), std::vector<std::string>{"qtxResp.dat"});
    EXPECT_EQ(Get("prog/DATA/qtxResp.dat"), c.pszResp);
  }
  // An update never copies admin.ini, and qtxResp.dat only with the program part.
  fs::remove(m_strRoot + "/prog/DATA/qtxResp.dat");
  EXPECT_EQ(CopyAdminFiles(*m_pHost, INST_OP_UPDATE, noProgram), 0u);
  EXPECT_TRUE(Names("prog/DATA").empty());
  // admin.ini was in the presets during the updates above and still must not have reached the
  // admin folder.
  EXPECT_EQ(Get(kAdmin + "/admin.ini"), "<missing>");
}

TEST_F(InstallCopiesTest, InstallationKeepsTheSourcePresets) {
  HelperEnv env = {};
  env.pfnRenameOnReboot = RenameNow;
  SetHelperEnv(&env);
  BitSet program(PART_COUNT, true);
  // The installation has to create this folder itself before it can keep the presets there.
  fs::remove_all(m_strRoot + "/" + kAdmin);
  // Not a mirror, so servers_mirror.def is looked for in the source folder, where it is put below.
  m_pHost->m_bMirror = false;
  Put("adminsrc/admin.ini", "[admin]");
  Put("adminsrc/Tasks.xml", "preset tasks");
  Put("adminsrc/qtxResp.dat", "preset resp");
  Put("source/servers_mirror.def", "mirror list");
  Put("prog/DATA/qtxResp.dat", "old resp");  // replaced
  EXPECT_EQ(CopyAdminFiles(*m_pHost, INST_OP_INSTALL, program), 0u);
  // The mirror list goes into the setup folder itself, while the presets go into its admin
  // subfolder.
  EXPECT_EQ(Get("prog/Setup/servers_mirror.def"), "mirror list");
  EXPECT_EQ(Get("prog/Setup/admin/admin.ini"), "[admin]");
  EXPECT_EQ(Get("prog/Setup/admin/Tasks.xml"), "preset tasks");
  EXPECT_EQ(Get("prog/Setup/admin/qtxResp.dat"), "preset resp");
  // A preset ends up in two places: kept below the setup folder, and in use in the program folder.
  EXPECT_EQ(Get("prog/Tasks.xml"), "preset tasks");
  EXPECT_EQ(Names("prog/DATA"), std::vector<std::string>{"qtxResp.dat"});
  // The earlier "old resp" has to be overwritten, since an installation does not keep a response
  // file it finds.
  EXPECT_EQ(Get("prog/DATA/qtxResp.dat"), "preset resp");
}

}  // namespace
