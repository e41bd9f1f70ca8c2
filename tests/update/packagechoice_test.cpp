// Package choice, difference chains and the rebuild of signed full packages, with a folder as
// the server.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#endif
#include <w32layer.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "foundation/context.h"
#include "foundation/setuplog.h"
#include "toolkit.h"
#include "update/packagechoice.h"
#include "update/packageinfo.h"
#include "update/tables.h"
#include "signature.h"

namespace fs = std::filesystem;

// Exercises the choice between full and difference packages by serving signed files from a
// temporary folder and comparing what is requested with what ends up in the setup folder. The
// fixture builds four related versions on disk and puts their list into the shared PackageTable,
// which the chooser reads. Each test then fills the setup folder, hands a host to a PackageChooser
// and checks return codes, requested names and remaining files. One host copies files itself,
// while the other sends the transfer through a DownloadManager and forwards its remaining
// callbacks to the first.
SetupLog g_SetupLog;

namespace {

// A scratch machine for the whole process.
struct ScratchMachine {
  ScratchMachine() {
    char szTemplate[] = "/tmp/tsupdate-XXXXXX";
    if (mkdtemp(szTemplate)) m_strRoot = szTemplate;
    // The variable must be set before W32ReloadMachine, so that the reload picks up the scratch
    // folder.
    setenv("W32_MACHINE", (m_strRoot + "/machine").c_str(), 1);
    W32ReloadMachine();
  }
  ~ScratchMachine() {
    std::error_code ec;
    fs::remove_all(m_strRoot, ec);
  }
  std::string m_strRoot;
};
// As a namespace-scope object it is built before any test runs and removes the whole tree at
// process exit, so the tests need not delete their own folders.
ScratchMachine s_machine;

const int kPackage = PACKAGE_NEWS_OTHER;  // "news409"
// The index into this array is the "entry" number used throughout the fixture, and a lower index
// means a newer version: entry 0 is version 5 and entry 2 is version 3.
const DWORD kVersions[] = {5, 4, 3, 2};   // newest first

// Serves files from a folder, as the self-extracting source does, and records what was asked.
class FolderHost : public PackageChoiceHost {
public:
  // Takes host paths and stores them as layer paths, since the copying and checking below go
  // through the Windows-style calls.
  FolderHost(const std::string &strServer, const std::string &strSetup)
      : m_strServer(toolkit::LayerPath(strServer)), m_strSetup(toolkit::LayerPath(strSetup)) {}
  // Adds nothing, which leaves the news package as the one candidate and keeps the expected
  // request lists short.
  void AddProgramPackages(BitSet &, const BitSet &) override {}
  int NewsPackage() override { return kPackage; }
  DWORD NeededBytes(const BitSet &) override { return 0; }
  bool InternetSource() override { return m_bInternet; }
  DWORD GetFileChecked(const char *pszDest, const char *pszPath, DWORD dwSize, int nMode) override {
    // Recorded before the copy is tried, so a request for a missing file is listed too. The
    // missing link case depends on this.
    m_Fetched.push_back(pszPath);
    std::string strSource = m_strServer + "\\" + pszPath;
    if (!CopyFileA(strSource.c_str(), pszDest, FALSE)) return 0x20000006;
    struct _stat st;
    // Size and signature must both hold. On a mismatch the copy is deleted, so a rejected file
    // cannot stay behind in the setup folder, and the code differs from that of a failed copy.
    if (_stat(pszDest, &st) != 0 || (DWORD)st.st_size != dwSize || !VerifyFileSignature(pszDest, nMode, nullptr)) {
      DeleteFileA(pszDest);
      return 0x20000011;
    }
    return 0;
  }
  std::string SetupFolder() override { return m_strSetup; }
  void SetSomethingDone() override { m_bSomethingDone = true; }
  int Progress(int nEvent, int nValue, const char *) override {
    m_Events.push_back(nEvent);
    return 0;
  }
  std::string UiString(UINT) override { return "Saving package, this may take a while..."; }

  std::string m_strServer, m_strSetup;
  // Set per case before the chooser is used; with false the chooser is expected to ignore
  // difference files.
  bool m_bInternet = true;
  bool m_bSomethingDone = false;
  std::vector<std::string> m_Fetched;
  std::vector<int> m_Events;
};

class PackageChoiceTest : public ::testing::Test {
protected:
  // A failed assertion here makes the test body be skipped, while TearDown still runs.
  void SetUp() override {
    std::string strErr;
    ASSERT_TRUE(toolkit::LoadDsaKey(toolkit::DefaultKeyFile(), &m_Key, &strErr)) << strErr;
    // A folder named after the running test keeps the files of different tests apart.
    m_strRoot = s_machine.m_strRoot + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(m_strRoot + "/server");
    fs::create_directories(m_strRoot + "/setup");
    // Contents of the four versions, each a revision of the one before.
    m_Contents.resize(4);
    m_Contents[3] = toolkit::MakeStandInProgram(96 * 1024, 7);
    // Counts down because each revision is made from the next older contents, which must already
    // be filled: entry 2 from entry 3, then 1 from 2, then 0 from 1.
    for (int i = 2; i >= 0; i--) m_Contents[i] = toolkit::MakeStandInRevision(m_Contents[i + 1], 11 + i);
    std::vector<PackageVersionEntry> versions;
    for (int i = 0; i < 4; i++) {
      ASSERT_TRUE(toolkit::WritePackage(Server(Full(i)), m_Contents[i], &m_Key, &strErr)) << strErr;
      if (i == 0) {
        // The newest entry lists the size of its full file. The older entries list the size of the
        // difference that leads from them to the next newer version.
        versions.push_back({kVersions[0], (DWORD)fs::file_size(Server(Full(0))), false});
        continue;
      }
      toolkit::Bytes diff;
      toolkit::DiffPackageInfo info;
      ASSERT_TRUE(toolkit::MakeDiffPackage(m_Contents[i], m_Contents[i - 1], m_Key, &diff, &info, &strErr)) << strErr;
      ASSERT_TRUE(ServeSigned(Diff(i), diff, &strErr)) << strErr;
      // Measured after signing, so the listed size includes the trailer and equals what the host
      // compares after copying.
      versions.push_back({kVersions[i], (DWORD)fs::file_size(Server(Diff(i))), false});
    }
    BYTE abSignature[40];
    ASSERT_TRUE(ReadSignature(toolkit::LayerPath(Server(Full(0))).c_str(), abSignature, nullptr, nullptr));
    // The table holds the raw pointer for the length of one test, and TearDown deletes it. The
    // signature comes from the newest full file.
    PackageTable[kPackage].m_pInfo = new PackageInfo(kPackage, abSignature, std::move(versions));
  }
  void TearDown() override {
    delete PackageTable[kPackage].m_pInfo;
    // Reset so that the next test does not find a dangling pointer. A test may delete the info
    // early if it also sets null, since deleting null does nothing.
    PackageTable[kPackage].m_pInfo = nullptr;
  }

  // File names of version entry i: its full file and the difference to entry i - 1.
  static std::string Full(int i) { return "news409-" + std::to_string(kVersions[i]) + ".rzk"; }
  // Needs i of at least 1, because entry 0 has no newer neighbour. The newer version comes first
  // in the name: entry 2 gives "news409-4-3.rzk".
  static std::string Diff(int i) {
    return "news409-" + std::to_string(kVersions[i - 1]) + "-" + std::to_string(kVersions[i]) + ".rzk";
  }
  // Returns a host path; code that works on the layer needs it passed through LayerPath first.
  std::string Server(const std::string &strName) const { return m_strRoot + "/server/" + strName; }
  // A difference file as the servers serve it: with its own signature trailer.
  bool ServeSigned(const std::string &strName, const toolkit::Bytes &data, std::string *pErr) const {
    return toolkit::WriteHostFile(Server(strName), data.data(), data.size(), pErr) &&
           toolkit::SignPackageFile(Server(strName), m_Key, pErr);
  }
  std::string Setup(const std::string &strName) const { return m_strRoot + "/setup/" + strName; }
  void Install(int i) { fs::copy_file(Server(Full(i)), Setup(Full(i)), fs::copy_options::overwrite_existing); }
  // Overwrites one byte in place. Opening for both input and output keeps the rest of the file, so
  // its length is unchanged and the damage has to be found from the contents.
  void Corrupt(const std::string &strHostPath) {
    std::fstream f(strHostPath, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(20);
    f.put('\x5a');
  }
  std::set<std::string> SetupFiles() const {
    std::set<std::string> names;
    for (auto &e : fs::directory_iterator(m_strRoot + "/setup")) names.insert(e.path().filename().string());
    return names;
  }
  bool NewestVerifies() const {
    return VerifyFileSignature(toolkit::LayerPath(Setup(Full(0))).c_str(), SIGMODE_DSA, nullptr);
  }

  toolkit::DsaKey m_Key;
  std::string m_strRoot;
  std::vector<toolkit::Bytes> m_Contents;
};

BitSet NewsOnly() {
  BitSet parts(PART_COUNT, false);
  parts.SetBit(PART_NEWS, true);
  return parts;
}

// Installed full files, the source, and what the run fetches.
struct ChoiceCase {
  const char *name;
  std::vector<int> installed;   // version entries whose full file is in the setup folder
  // Must also be listed in installed, because Corrupt opens an existing file and does not create
  // one.
  int corrupted;                // entry whose installed full file is damaged, -1 for none
  bool internet;
  std::vector<std::string> fetched;
};

// Links are fetched from old to new: with version 3 installed, 4-3 comes first, then 5-4. With
// versions 4 and 3 installed and 4 damaged, the full package is expected, not a longer chain from
// 3.
TEST_F(PackageChoiceTest, ChoiceTable) {
  const ChoiceCase cases[] = {
      {"nothing installed", {}, -1, true, {"news409-5.rzk"}},
      {"newest present", {0}, -1, true, {}},
      {"chain of two from 3", {2}, -1, true, {"news409-4-3.rzk", "news409-5-4.rzk"}},
      {"nearest older wins", {1, 2}, -1, true, {"news409-5-4.rzk"}},
      {"folder source never uses differences", {2}, -1, false, {"news409-5.rzk"}},
      {"nearest older damaged", {1, 2}, 1, true, {"news409-5.rzk"}},
      {"damaged newest with good older", {0, 1}, 0, true, {"news409-5-4.rzk"}},
  };
  for (const ChoiceCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from an empty setup folder, while the server folder is shared by all
    // cases.
    fs::remove_all(m_strRoot + "/setup");
    fs::create_directories(m_strRoot + "/setup");
    for (int i : c.installed) Install(i);
    if (c.corrupted >= 0) Corrupt(Setup(Full(c.corrupted)));
    FolderHost host(m_strRoot + "/server", m_strRoot + "/setup");
    host.m_bInternet = c.internet;
    BitSet parts = NewsOnly();
    BitSet components(COMPONENT_COUNT, false);
    PackageChooser chooser(host, parts, components);
    // Asked before the download, the answer must be true exactly in the case where nothing has to
    // be fetched.
    EXPECT_EQ(chooser.ArePartsInstallable(), c.fetched.empty());
    EXPECT_EQ(chooser.DownloadPackages(), 0u);
    EXPECT_EQ(host.m_Fetched, c.fetched);
    EXPECT_TRUE(NewestVerifies());
    // Only the newest full file stays.
    EXPECT_EQ(SetupFiles(), std::set<std::string>{Full(0)});
    // The same chooser is asked again, so its answer has to follow the files now in the folder.
    EXPECT_TRUE(chooser.ArePartsInstallable());
  }
}

TEST_F(PackageChoiceTest, RebuiltChainMatchesNewestContent) {
  Install(2);
  FolderHost host(m_strRoot + "/server", m_strRoot + "/setup");
  BitSet parts = NewsOnly();
  BitSet components(COMPONENT_COUNT, false);
  PackageChooser chooser(host, parts, components);
  // Starting from version 3, the total is the sum of both links, 5-4 and 4-3, and not the size of
  // the full file.
  EXPECT_EQ(chooser.SelectedDownloadSize(1),
            PackageTable[kPackage].m_pInfo->m_Versions[1].m_dwSize + PackageTable[kPackage].m_pInfo->m_Versions[2].m_dwSize);
  ASSERT_EQ(chooser.DownloadPackages(), 0u);
  toolkit::Bytes rebuilt;
  std::string strErr;
  ASSERT_TRUE(toolkit::ReadPackage(Setup(Full(0)), &rebuilt, &strErr)) << strErr;
  // Compares the unpacked contents, which shows that both links were applied in the right order.
  EXPECT_EQ(rebuilt, m_Contents[0]);
  EXPECT_TRUE(host.m_bSomethingDone);
}

// A chain applies in memory: only the newest full file is written, and only when it verifies.
TEST_F(PackageChoiceTest, AChainIsRebuiltInMemory) {
  Install(3);
  for (int i = 1; i <= 3; i++) fs::copy_file(Server(Diff(i)), Setup(Diff(i)));
  std::vector<std::string> chain;
  for (int i = 3; i >= 1; i--) chain.push_back(toolkit::LayerPath(Setup(Diff(i))));
  size_t nPatched = 0;
  ASSERT_TRUE(ApplyDiffChain(toolkit::LayerPath(Setup(Full(3))).c_str(), chain,
                             toolkit::LayerPath(Setup(Full(0))).c_str(), nullptr, &nPatched));
  EXPECT_EQ(nPatched, 3u);
  toolkit::Bytes rebuilt;
  std::string strErr;
  ASSERT_TRUE(toolkit::ReadPackage(Setup(Full(0)), &rebuilt, &strErr)) << strErr;
  EXPECT_EQ(rebuilt, m_Contents[0]);
  EXPECT_TRUE(NewestVerifies());
  EXPECT_FALSE(fs::exists(Setup(Full(1))));
  EXPECT_FALSE(fs::exists(Setup(Full(2))));

  // A link left out: the next one patches the wrong content, and nothing is left behind.
  fs::remove(Setup(Full(0)));
  chain.erase(chain.begin() + 1);
  EXPECT_FALSE(ApplyDiffChain(toolkit::LayerPath(Setup(Full(3))).c_str(), chain,
                              toolkit::LayerPath(Setup(Full(0))).c_str(), nullptr, &nPatched));
  EXPECT_GE(nPatched, 1u);
  EXPECT_FALSE(fs::exists(Setup(Full(0))));
}

// The new content's length comes from the difference file: when its memory cannot be had, the
// rebuild fails (and the choice falls back to the full package) instead of ending the program.
TEST_F(PackageChoiceTest, ARebuildWithoutMemoryFailsAndTheProgramGoesOn) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer cannot run under a limit of the address space";
#elif defined(_WIN32)
  GTEST_SKIP() << "the limit of the address space is set in a forked child (setrlimit)";
#else
  Install(1);
  std::string strDiff = m_strRoot + "/setup/" + Diff(1);
  fs::copy_file(Server(Diff(1)), strDiff);
  {
    std::fstream f(strDiff, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(20);  // the new length: almost 2 GiB
    f.write("\xF0\xFF\xFF\x7F", 4);
  }
  std::ifstream statm("/proc/self/statm");
  unsigned long nPages = 0;
  statm >> nPages;
  const rlim_t nLimit = (rlim_t)nPages * (rlim_t)sysconf(_SC_PAGESIZE) + ((rlim_t)512 << 20);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    struct rlimit limit = {nLimit, nLimit};
    setrlimit(RLIMIT_AS, &limit);
    int nCode = 2;  // the rebuild threw
    try {
      nCode = ApplyDiffPackage(toolkit::LayerPath(Setup(Full(1))).c_str(), toolkit::LayerPath(strDiff).c_str(),
                               toolkit::LayerPath(Setup(Full(0))).c_str(), nullptr)
                  ? 1
                  : 0;
    } catch (...) {
    }
    _exit(nCode);
  }
  int nStatus = 0;
  ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
  ASSERT_TRUE(WIFEXITED(nStatus)) << "the rebuild ended the process";
  EXPECT_EQ(WEXITSTATUS(nStatus), 0) << "1: rebuilt, 2: the failed allocation was thrown";
  EXPECT_FALSE(fs::exists(Setup(Full(0))));
#endif
}

TEST_F(PackageChoiceTest, BrokenLinkFallsBackToFullPackage) {
  struct Broken {
    const char *name;
    bool missing;  // the difference file is missing on the server, else it rebuilds wrongly
  };
  for (const Broken &b : {Broken{"missing link", true}, Broken{"damaged link", false}}) {
    SCOPED_TRACE(b.name);
    fs::remove_all(m_strRoot + "/setup");
    fs::create_directories(m_strRoot + "/setup");
    Install(2);
    // The second link (4 to 5) is broken.
    toolkit::Bytes saved;
    // The good link is kept in memory because the server folder lives on across both passes of the
    // loop.
    std::string strErr;
    ASSERT_TRUE(toolkit::ReadHostFile(Server(Diff(1)), &saved, &strErr));
    if (b.missing) {
      fs::remove(Server(Diff(1)));
    } else {
      toolkit::Bytes wrong, unused;
      toolkit::DiffPackageInfo info, other;
      // The usable difference from version 4 to 5. The next call goes from version 4 to 2 and is
      // needed just for its signature.
      ASSERT_TRUE(toolkit::MakeDiffPackage(m_Contents[1], m_Contents[0], m_Key, &wrong, &info, &strErr));
      ASSERT_TRUE(toolkit::MakeDiffPackage(m_Contents[1], m_Contents[3], m_Key, &unused, &other, &strErr));
      // Carries the signature of another content, so the rebuilt file cannot verify, while the
      // difference file itself is validly signed and passes its download check.
      std::copy(other.signature, other.signature + 40, wrong.begin() + 24);
      ASSERT_TRUE(ServeSigned(Diff(1), wrong, &strErr)) << strErr;
      // Keeps the listed size in step with the replaced file, so the download check passes and the
      // failure arises in the rebuild.
      PackageTable[kPackage].m_pInfo->m_Versions[1].m_dwSize = (DWORD)fs::file_size(Server(Diff(1)));
    }
    FolderHost host(m_strRoot + "/server", m_strRoot + "/setup");
    BitSet parts = NewsOnly();
    BitSet components(COMPONENT_COUNT, false);
    PackageChooser chooser(host, parts, components);
    EXPECT_EQ(chooser.DownloadPackages(), 0u);
    // Both kinds of damage give the same requests: the first link succeeds, the second is asked
    // for once, and then the full package follows.
    EXPECT_EQ(host.m_Fetched, (std::vector<std::string>{"news409-4-3.rzk", "news409-5-4.rzk", "news409-5.rzk"}));
    EXPECT_TRUE(NewestVerifies());
    EXPECT_EQ(SetupFiles(), std::set<std::string>{Full(0)});
    // The bar of the total is restarted after the failed step.
    EXPECT_NE(std::find(host.m_Events.begin(), host.m_Events.end(), 9), host.m_Events.end());
    // Puts the good link and its listed size back, so the next pass starts from an intact server.
    ASSERT_TRUE(toolkit::WriteHostFile(Server(Diff(1)), saved.data(), saved.size(), &strErr));
    PackageTable[kPackage].m_pInfo->m_Versions[1].m_dwSize = (DWORD)fs::file_size(Server(Diff(1)));
  }
}

TEST_F(PackageChoiceTest, PackageWithoutInfoFailsBeforeFetching) {
  // Takes away the info that SetUp created, leaving the chooser a wanted package with no version
  // list.
  delete PackageTable[kPackage].m_pInfo;
  PackageTable[kPackage].m_pInfo = nullptr;
  FolderHost host(m_strRoot + "/server", m_strRoot + "/setup");
  BitSet parts = NewsOnly();
  BitSet components(COMPONENT_COUNT, false);
  PackageChooser chooser(host, parts, components);
  EXPECT_EQ(chooser.DownloadPackages(), 0x20000011u);
  EXPECT_TRUE(host.m_Fetched.empty());
}

TEST_F(PackageChoiceTest, ObsoleteAndOldStyleFiles) {
  // One-byte files are enough here, since the expected results follow from the names alone.
  for (const char *pszName : {"core0000001a.rzk", "core1a.rzk", "packages.rzk", "news409-3.rzk", "news409-4-3.rzk",
                              "news409-5.rzk", "news409-6.rzk"})
    std::ofstream(Setup(pszName)) << "x";
  FolderHost host(m_strRoot + "/server", m_strRoot + "/setup");
  BitSet parts = NewsOnly();
  BitSet components(COMPONENT_COUNT, false);
  PackageChooser chooser(host, parts, components);
  // The highest version present is 6, and -1 reports that no file of that package exists.
  EXPECT_EQ(HighestPackageVersion(host.SetupFolder().c_str(), "news409"), 6);
  EXPECT_EQ(HighestPackageVersion(host.SetupFolder().c_str(), "news405"), -1);
  chooser.RemoveObsoletePackages("news409", 5);
  chooser.RemoveOldStylePackages();
  // Version 5 itself and the newer 6 stay, while the older full file and the difference file go.
  // Of the other names, just "core1a.rzk" survives both calls.
  EXPECT_EQ(SetupFiles(), (std::set<std::string>{"core1a.rzk", "news409-5.rzk", "news409-6.rzk"}));
}

// The choice over the program's downloader, with the folder as the self-extracting source.
class DownloaderHost : public DownloaderPackageChoiceHost {
public:
  DownloaderHost(DownloadManager &downloader, FolderHost &folder)
      : DownloaderPackageChoiceHost(downloader), m_Folder(folder) {}
  void AddProgramPackages(BitSet &fetch, const BitSet &components) override {
    m_Folder.AddProgramPackages(fetch, components);
  }
  int NewsPackage() override { return m_Folder.NewsPackage(); }
  DWORD NeededBytes(const BitSet &components) override { return m_Folder.NeededBytes(components); }
  bool InternetSource() override { return m_Folder.InternetSource(); }
  std::string SetupFolder() override { return m_Folder.SetupFolder(); }
  void SetSomethingDone() override { m_Folder.SetSomethingDone(); }
  int Progress(int nEvent, int nValue, const char *pszText) override {
    return m_Folder.Progress(nEvent, nValue, pszText);
  }
  std::string UiString(UINT nId) override { return m_Folder.UiString(nId); }
  FolderHost &m_Folder;
};

TEST_F(PackageChoiceTest, ChainOverTheDownloader) {
  Install(2);
  // The downloader's checked file lies in the run folder.
  fs::create_directories(m_strRoot + "/run");
  struct TempPath {
    std::string strSaved = g_Setup.m_strTempPath;
    ~TempPath() { g_Setup.m_strTempPath = strSaved; }
  } tempPath;
  g_Setup.m_strTempPath = toolkit::LayerPath(m_strRoot + "/run");
  FolderHost folder(m_strRoot + "/server", m_strRoot + "/setup");
  DownloadManager downloader(nullptr);
  ServerRecord record;
  record.m_strName = "tmp sfx storage";
  record.m_strUrl = folder.m_strServer;
  downloader.m_Servers.AddServer(SOURCE_SFX, record);
  downloader.m_Servers.SetPriorities("sfx");
  ASSERT_TRUE(downloader.m_Servers.SelectAnyServer(false));
  DownloaderHost host(downloader, folder);
  BitSet parts = NewsOnly();
  BitSet components(COMPONENT_COUNT, false);
  PackageChooser chooser(host, parts, components);
  EXPECT_EQ(chooser.DownloadPackages(), 0u);
  EXPECT_TRUE(NewestVerifies());
  EXPECT_EQ(SetupFiles(), std::set<std::string>{Full(0)});
  EXPECT_TRUE(folder.m_bSomethingDone);
  // A listed size the transfer cannot express is refused without a request.
  EXPECT_EQ(host.GetFileChecked(toolkit::LayerPath(Setup("x.rzk")).c_str(), "x.rzk", 0x80000000u, SIGMODE_DSA),
            0x20000011u);
}

}  // namespace
