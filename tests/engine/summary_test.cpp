// The update summary in setup.ini, the summary text, and the statistics record.
#include "engine_fixture.h"
#include "foundation/context.h"
#include "foundation/results.h"
#include "foundation/textutil.h"
#include "statistics.h"
#include "update/downloadmanager.h"
#include "update/packagemanager.h"
#include "update/partrecord.h"

namespace {

const char kProgramFolder[] = "C:\\Program Files\\Brenn Software\\Tovak4";
const char kSetupIni[] = "C:\\Program Files\\Brenn Software\\Tovak4\\Setup\\setup.ini";

class SummaryTest : public EngineTest {
protected:
  void SetUp() override {
    UseMachine("XP");
    std::filesystem::create_directories(DriveC("Program Files/Brenn Software/Tovak4/Setup"));
    SGW32P &sg = g_Setup;
    sg.m_strProgramPath = kProgramFolder;
    sg.m_wLanguage = 1033;
    sg.m_nDldSrc = DLDSRC_INET;
    sg.m_nOperation = INST_OP_UPDATE_GET_PACKAGES;
    sg.m_OsVersion.dwOSVersionInfoSize = sizeof(sg.m_OsVersion);
    GetVersionExA(&sg.m_OsVersion);
    g_PackageManager.m_PartSet.SetAll();
    ResetTransfers();
  }
  void TearDown() override {
    ResetTransfers();
    g_Setup.m_nDldSrc = DLDSRC_NONE;
    EngineTest::TearDown();
  }

  static void ResetTransfers() {
    Movrel &client = g_DownloadManager.m_Client;
    client.m_Counters = TransferCounters();
    client.m_strHost.clear();
    client.m_nPort = 0;
    client.SetProxy(NETACC_DIRECT, nullptr, 0);
    ServerList &servers = g_DownloadManager.m_Servers;
    servers.m_Sources.clear();
    servers.m_nCurrentSource = SOURCE_NONE;
    servers.m_strCurrentName.clear();
    servers.SetDefaultPriorities();
  }
  // One transfer run: the client's totals and last server, and the current server's source.
  static void Transferred(DWORD dwFiles, DWORD dwBytes, DWORD dwMs, int nSource = SOURCE_MAIN) {
    Movrel &client = g_DownloadManager.m_Client;
    client.m_Counters.m_dwFiles = dwFiles;
    client.m_Counters.m_dwBytes = dwBytes;
    client.m_Counters.m_dwMilliseconds = dwMs;
    client.m_strHost = "127.0.0.1:8080";
    client.m_nPort = 8080;
    ServerRecord record;
    record.m_strUrl = "http://127.0.0.1:8080/srv";
    record.m_strName = nSource == SOURCE_MIRROR ? "mirror1" : "main1";
    record.m_strStats = "http://127.0.0.1:8080/stats";
    g_DownloadManager.m_Servers.AddServer(nSource, record);
    ASSERT_TRUE(g_DownloadManager.m_Servers.SelectCurrent(nSource, true));
  }
  static std::string Value(const char *pszKey) {
    char sz[1024] = "";
    GetPrivateProfileStringA("UpdateSummary", pszKey, "(none)", sz, sizeof sz, kSetupIni);
    return sz;
  }
  static void SetValue(const char *pszKey, const char *pszValue) {
    WritePrivateProfileStringA("UpdateSummary", pszKey, pszValue, kSetupIni);
  }
  std::string SummaryText() {
    std::ifstream in(DriveC("Program Files/Brenn Software/Tovak4/Setup/summary.txt"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(SummaryTest, ErrorsAreStoredOnOneLineAndCancelsNotAtAll) {
  g_Setup.WriteUpdateSummary(RES_OLDER_VERSION);  // its text holds a line break
  EXPECT_EQ(Value("LastErrorMsg"),
            "You're trying to install an older version than the one currently installed. If you really want to "
            "install such a version, please uninstall current version first.");
  EXPECT_EQ(Value("PartsWanted"), "(none)");  // only a result of 0 adds the parts
  // A cancel leaves the error text of an earlier run; so does a setup program that updated
  // itself, which writes nothing at all.
  Transferred(3, 3000, 1500);
  g_Setup.WriteUpdateSummary(RES_USER_CANCEL);
  g_Setup.WriteUpdateSummary(RES_NEW_SETUP);
  EXPECT_NE(Value("LastErrorMsg").find("older version"), std::string::npos);
  EXPECT_EQ(Value("DldFiles"), "(none)");
}

TEST_F(SummaryTest, RunsAddTheirPartsAndTransfers) {
  g_PackageManager.m_PartSet.ClearAll();
  g_PackageManager.m_PartSet.SetBit(PART_RZB, true);
  Transferred(3, 3000, 1500);
  g_Setup.WriteUpdateSummary(0);
  g_PackageManager.m_PartSet.ClearAll();
  g_PackageManager.m_PartSet.SetBit(PART_PROGRAM, true);
  Transferred(4, 10000, 2000);
  g_Setup.WriteUpdateSummary(0);
  EXPECT_EQ(Value("PartsWanted"), "03000000");
  EXPECT_EQ(Value("DldFiles"), "7");
  EXPECT_EQ(Value("DldBytes"), "13000");
  EXPECT_EQ(Value("DldTime"), "3500");
  EXPECT_EQ(Value("Server"), "127.0.0.1:8080");
  EXPECT_EQ(Value("IP"), "127.0.0.1:8080");
  // Through the system's settings the address stands alone; a mirror is named so.
  g_DownloadManager.m_Client.m_Counters = TransferCounters();
  g_DownloadManager.m_Client.SetProxy(NETACC_SYSTEM, nullptr, 0);
  g_Setup.WriteUpdateSummary(0);
  EXPECT_EQ(Value("IP"), "127.0.0.1");
  Transferred(0, 0, 0, SOURCE_MIRROR);
  g_Setup.WriteUpdateSummary(0);
  EXPECT_EQ(Value("IP"), "Mirror");
  // Outside internet runs only the parts are added.
  g_Setup.m_nDldSrc = DLDSRC_SFX;
  Transferred(5, 5, 5);
  g_PackageManager.m_PartSet.SetAll();
  g_Setup.WriteUpdateSummary(0);
  EXPECT_EQ(Value("PartsWanted"), "0F000000");
  EXPECT_EQ(Value("DldFiles"), "7");
}

TEST_F(SummaryTest, TheSummaryText) {
  char szOld[64], szNew[64], szRzb[64];
  FormatPartVersion(PART_PROGRAM, 0x150, szOld, sizeof szOld);
  FormatPartVersion(PART_PROGRAM, 0x156, szNew, sizeof szNew);
  FormatPartVersion(PART_RZB, 0x2b, szRzb, sizeof szRzb);
  g_PartProgram.m_nRecordedVersion = 0x156;
  g_PartRzb.m_nRecordedVersion = 0x2b;
  g_PartSetup.m_nRecordedVersion = 0x156;
  const struct {
    const char *pszPrgOld;
    std::string strProgram;
  } cases[] = {
      {"342", std::string("- Program: Already up to date\r\n  (current version ") + szNew + ")\r\n"},
      {"0", std::string("- Program: Updated\r\n  (current version ") + szNew + ")\r\n"},
      {"336", std::string("- Program: Updated\r\n  (previous version: ") + szOld + ", updated version: " + szNew + ")\r\n"},
  };
  for (const auto &c : cases) {
    SetValue("PrgOld", c.pszPrgOld);
    SetValue("RZBOld", "43");
    SetValue("SetupOld", "342");  // unchanged: not mentioned
    SetValue("PartsWanted", "0B000000");
    g_Setup.WriteSummaryFile();
    EXPECT_EQ(SummaryText(), "Information about current update:\r\n" + c.strProgram + "- Rzb: Already up to date\r\n" +
                                 "  (current version " + szRzb + ")\r\n")
        << c.pszPrgOld;
  }

  // An error, the time since the start and the server block.
  W32SetClock(W32_CLOCK_FIXED, 1103103000);
  SetValue("LastErrorMsg", "The server is down.");
  SetValue("UpdateStartTime", std::to_string((long)GetTickCount() - 125000).c_str());
  SetValue("PartsWanted", "00000000");
  SetValue("IP", "127.0.0.1:8080");
  SetValue("Server", "update.example");
  SetValue("DldFiles", "12");
  SetValue("DldBytes", "12800");
  SetValue("DldTime", "64000");
  g_Setup.WriteSummaryFile();
  W32SetClock(W32_CLOCK_REAL, 0);
  EXPECT_EQ(SummaryText(),
            "Information about current update:\r\n"
            "Last encountered error: The server is down.\r\n\r\n"
            "Total time: 2:05\r\n\r\n"
            "\r\nServer: update.example (127.0.0.1:8080)\r\n"
            "Downloaded files: 12 (12.50 KB)\r\n"
            "Download time: 1:05\r\n");
}

TEST_F(SummaryTest, TheStatisticsRecordAndWhenItIsSent) {
  Transferred(3, 4000, 2500);
  SGW32P &sg = g_Setup;
  sg.m_strLocalHost = "workstation";
  sg.m_strLocalIp = "192.168.1.7";
  sg.m_nOldSetupVersion = 342;
  sg.m_strGuid.clear();
  sg.m_strOemId = "abc";
  sg.m_dwServicePack = 0x0200;
  g_PartProgram.m_nLatestVersion = 344;
  g_PartSetup.m_nLatestVersion = 344;
  g_PartNews.m_nStartVersion = 342;
  g_PartNews.m_nLatestVersion = 344;
  g_PartRzb.m_nStartVersion = -1;
  g_PartRzb.m_nLatestVersion = 344;
  EXPECT_EQ(BuildStatisticsRecord(sg, RES_NEW_SETUP),
            "statver=2.00\nlan_addr=workstation\nlan_ip=192.168.1.7\nproduct=wq_lum\nversion=342\n"
            "part.program=342,344\npart.setup=342,344\npart.news=342,344\npart.rzb=-1,344\n"
            "os=win,5,1,2,2600,512\nlang=0409\noem=abc\nserver=main1\nfiles=3\nbytes=4000\ntspan=2\n"
            "status=20000010\n");
  sg.m_strOemId.clear();
  sg.m_strGuid = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
  EXPECT_NE(BuildStatisticsRecord(sg, RES_SOMETHING_DONE).find("\nguid=0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0\nos=win"),
            std::string::npos);

  struct Case {
    const char *pszWhat;
    int nOperation, nSource;
    DWORD dwFiles, dwResult;
    bool bSent;
  } cases[] = {
      {"a download", INST_OP_UPDATE_GET_PACKAGES, DLDSRC_INET, 3, RES_SOMETHING_DONE, true},
      {"a self-update", INST_OP_UPDATE_GET_PACKAGES, DLDSRC_INET, 3, RES_NEW_SETUP, true},
      {"an error", INST_OP_UPDATE, DLDSRC_INET, 3, RES_BROKEN_PACKAGE, true},
      {"nothing fetched", INST_OP_UPDATE_GET_PACKAGES, DLDSRC_INET, 0, RES_SOMETHING_DONE, false},
      {"an uninstallation", INST_OP_UNINSTALL, DLDSRC_INET, 3, RES_SOMETHING_DONE, false},
      {"a check", INST_OP_CHECK_UPDATE, DLDSRC_INET, 3, RES_SOMETHING_DONE, false},
      {"a cancel", INST_OP_UPDATE, DLDSRC_INET, 3, RES_USER_CANCEL, false},
      {"nothing done", INST_OP_UPDATE, DLDSRC_INET, 3, RES_NOTHING_DONE, false},
      {"maintenance", INST_OP_UPDATE, DLDSRC_INET, 3, RES_SERVERS_UPDATING, false},
      {"a folder source", INST_OP_UPDATE, DLDSRC_SFX, 3, RES_SOMETHING_DONE, false},
  };
  for (const Case &c : cases) {
    sg.m_nOperation = c.nOperation;
    sg.m_nDldSrc = c.nSource;
    g_DownloadManager.m_Client.m_Counters.m_dwFiles = c.dwFiles;
    EXPECT_EQ(WantsStatistics(sg, c.dwResult), c.bSent) << c.pszWhat;
  }
  // Without a current server nothing is sent either.
  sg.m_nOperation = INST_OP_UPDATE;
  sg.m_nDldSrc = DLDSRC_INET;
  g_DownloadManager.m_Servers.m_nCurrentSource = SOURCE_NONE;
  EXPECT_FALSE(WantsStatistics(sg, RES_SOMETHING_DONE));
}

}  // namespace
