// The update operations over a release in a folder (a self-extracting package's source) and over
// servers that cannot be reached: the check for updates, the download with or without the setup
// program's own update, the program part that joins, and the failover.
#include "foundation/results.h"
#include "product_fixture.h"
#include "setupprocess.h"
#include "update/downloadmanager.h"

namespace {

class UpdateOpsTest : public ProductTest {
protected:
  void SetUp() override { UseProduct("XP"); }
  void TearDown() override {
    ServerList &servers = g_DownloadManager.m_Servers;
    servers.m_Sources.clear();
    servers.m_nCurrentSource = SOURCE_NONE;
    servers.m_strCurrentName.clear();
    servers.SetDefaultPriorities();
    g_DownloadManager.m_Client.m_Counters = TransferCounters();
    W32SetClock(W32_CLOCK_REAL, 0);
    ProductTest::TearDown();
  }

  // A self-extracting run: the release's folder is the one server, the setup folder the storage.
  void UseFolderSource(const std::string &strRelease) {
    g_Setup.m_nDldSrc = DLDSRC_SFX;
    ServerRecord record;
    record.m_strUrl = toolkit::LayerPath(strRelease);
    record.m_strName = "tmp sfx storage";
    ServerList &servers = g_DownloadManager.m_Servers;
    servers.SetPriorities("sfx");
    servers.AddServer(SOURCE_SFX, record);
    ASSERT_TRUE(servers.SelectAnyServer(false));
  }

  SetupProcessPro m_process;
};

TEST_F(UpdateOpsTest, TheCheckComparesWhatIsInstalledWithTheLatest) {
  UseFolderSource(Release(342));
  for (int nType = 0; nType < PART_COUNT; ++nType) GetPartRecord(nType)->m_nRecordedVersion = SETUP_BUILD;
  EXPECT_EQ(m_process.CheckUpdate(), 0u);
  EXPECT_FALSE(g_Setup.m_bSomethingDone);
  // A part never recorded counts as an update.
  g_PartNews.m_nRecordedVersion = -1;
  EXPECT_EQ(m_process.CheckUpdate(), 0u);
  EXPECT_TRUE(g_Setup.m_bSomethingDone);
  // A part only fetched, not installed yet, is still an update.
  g_PartNews.m_nRecordedVersion = SETUP_BUILD;
  g_PartRzb.m_nInstalledVersion = SETUP_BUILD + 2;
  g_PartRzb.m_nRecordedVersion = SETUP_BUILD - 1;
  EXPECT_EQ(m_process.CheckUpdate(), 0u);
  EXPECT_TRUE(g_Setup.m_bSomethingDone);
}

TEST_F(UpdateOpsTest, AFolderSourceNeverUpdatesTheSetupProgramForMissingPackages) {
  UseFolderSource(Release(342));
  g_Setup.m_nOperation = INST_OP_UPDATE_GET_PACKAGES;
  // The setup folder lacks the setup program's and the library's packages.
  char szName[FULL_PACKAGE_NAME_SIZE];
  for (int p : {0, 1}) {
    FullPackageName(szName, PackageTable[p].m_pszName, SETUP_BUILD);
    std::filesystem::remove(Host(std::string("Setup/") + szName));
  }
  EXPECT_EQ(m_process.UpdateGetPackages(), 0u);
  EXPECT_FALSE(SetupLogHas("Forcing program update, current version is forbidden"));
  EXPECT_FALSE(ExistsWin(std::string(kProgramFolder) + "\\Setup\\setup.ovr"));
  EXPECT_TRUE(ExistsWin(std::string(kProgramFolder) + "\\Setup\\" + szName));  // fetched from the folder
}

TEST_F(UpdateOpsTest, AForbiddenBuildUpdatesItselfFirst) {
  static std::string s_strForbidding;
  if (s_strForbidding.empty()) {
    toolkit::ReleaseOptions opt;
    opt.outDir = Release(342) + "-forbidden";
    opt.version = SETUP_BUILD;
    opt.forbiddenBuilds = {SETUP_BUILD};
    toolkit::ReleaseReport report;
    std::string err;
    ASSERT_TRUE(toolkit::BuildRelease(Manifest(), opt, Key(), &report, &err)) << err;
    s_strForbidding = opt.outDir;
  }
  UseFolderSource(s_strForbidding);
  g_Setup.m_nOperation = INST_OP_INSTALL;  // even an installation
  EXPECT_EQ(m_process.UpdateGetPackages(), RES_NEW_SETUP);
  EXPECT_TRUE(SetupLogHas("Forcing program update, current version is forbidden"));
  EXPECT_TRUE(ExistsWin(std::string(kProgramFolder) + "\\Setup\\setup.ovr"));
  // Only the setup and program parts were worked on.
  EXPECT_FALSE(g_PackageManager.m_PartSet.IsBitClear(PART_SETUP));
  EXPECT_FALSE(g_PackageManager.m_PartSet.IsBitClear(PART_PROGRAM));
  EXPECT_TRUE(g_PackageManager.m_PartSet.IsBitClear(PART_RZB));
  EXPECT_TRUE(g_PackageManager.m_PartSet.IsBitClear(PART_NEWS));
}

TEST_F(UpdateOpsTest, TheProgramPartJoinsUnlessARestartIsPending) {
  g_Setup.m_nOperation = INST_OP_UPDATE_INSTALL_PACKAGES;
  Select({"wq_lum_dll_eng"});
  for (bool bMarker : {true, false}) {
    if (bMarker) WriteHost(Host("Setup/reboot.txt"), "");
    else std::filesystem::remove(Host("Setup/reboot.txt"));
    g_PackageManager.m_PartSet.ClearAll();
    g_PackageManager.m_PartSet.SetBit(PART_RZB, true);
    EXPECT_EQ(m_process.LoadInfo(false, false), 0u);
    EXPECT_EQ(g_PackageManager.m_PartSet.IsBitClear(PART_PROGRAM), bMarker) << bMarker;
  }
}

TEST_F(UpdateOpsTest, WithoutTheWizardTheFailoverEndsWithTheLastServerError) {
  // Two servers that refuse every connection, in a signed list of the setup folder.
  static std::string s_strUnreachable;
  if (s_strUnreachable.empty()) {
    toolkit::ReleaseOptions opt;
    opt.outDir = Release(342) + "-unreachable";
    opt.version = SETUP_BUILD;
    opt.serverUrls = {"http://127.0.0.1:1/a", "http://127.0.0.1:9/b"};
    toolkit::ReleaseReport report;
    std::string err;
    ASSERT_TRUE(toolkit::BuildRelease(Manifest(), opt, Key(), &report, &err)) << err;
    s_strUnreachable = opt.outDir;
  }
  std::filesystem::remove(Host("Setup/servers.def"));
  std::filesystem::copy_file(s_strUnreachable + "/servers.def", Host("Setup/servers.def"));
  W32SetClock(W32_CLOCK_VIRTUAL, 1103103000);  // the pauses between attempts take no time
  SGW32P &sg = g_Setup;
  sg.m_nDldSrc = DLDSRC_INET;
  sg.m_nUiMode = UI_SILENT;
  ServerList &servers = g_DownloadManager.m_Servers;
  std::string strStorage = g_PackageManager.m_strStorage;
  servers.SetSourceFile(SOURCE_MAIN, (strStorage + "\\servers.def").c_str());
  servers.SetSourceFile(SOURCE_MIRROR, (strStorage + "\\servers_mirror.def").c_str());
  servers.LoadProductServers();
  ASSERT_TRUE(servers.SelectAnyServer(true));
  g_DownloadManager.m_Client.SetProxy(NETACC_DIRECT, nullptr, 0);
  DWORD dwResult = m_process.LoadInfoWithFailover();
  EXPECT_TRUE(IsServerError(dwResult)) << std::hex << dwResult;
  // The proxy settings were reset for the next try.
  int nKind = 0;
  g_DownloadManager.m_Client.GetProxy(&nKind, nullptr, nullptr);
  EXPECT_EQ(nKind, NETACC_NOT_SET);
  sg.m_nUiMode = UI_WIZARD;
}

}  // namespace
