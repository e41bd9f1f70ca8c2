// The parts that are single files: the setup program and the setup-interface library, the news
// page and the virus database with its announcement, and the order of the parts' installation.
#include <stdlib.h>

#include "../compat/file_holder.h"
#include "foundation/results.h"
#include "md5.h"
#include "package.h"
#include "product_fixture.h"

namespace {

class SingleFilesTest : public ProductTest {
protected:
  void SetUp() override { UseProduct("XP"); }
  void TearDown() override {
    W32SimulateDiskFull('C', FALSE);
    unsetenv("W32CHILD_OUT");
    ProductTest::TearDown();
  }

  // The content of a package's newest full file in the setup folder.
  std::string PackageContent(int nPackage) {
    char szName[FULL_PACKAGE_NAME_SIZE];
    FullPackageName(szName, PackageTable[nPackage].m_pszName, PackageTable[nPackage].m_pInfo->NewestVersion());
    BYTE *p = nullptr;
    DWORD dw = 0;
    EXPECT_TRUE(LoadFullPackage(SetupFile(szName).c_str(), &p, &dw)) << szName;
    std::string str(p ? (const char *)p : "", p ? dw : 0);
    FreePackageBuffer(p);
    return str;
  }
  std::string SetupFile(const char *pszName) { return std::string(kProgramFolder) + "\\Setup\\" + pszName; }
  std::string DataFile(const char *pszName) { return std::string(kProgramFolder) + "\\DATA\\" + pszName; }
  std::string Database() {
    BYTE *p = nullptr;
    DWORD dw = 0;
    EXPECT_EQ(g_PackageManager.MakeRzb(&p, &dw), 0u);
    std::string str((const char *)p, dw);
    FreePackageBuffer(p);
    return str;
  }
  // The names in the data folder (temporary files left by a write would show here).
  std::vector<std::string> DataNames() {
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(Host("DATA")))
      if (e.path().filename().string().find(':') == std::string::npos) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// A resident module of the product, in a process of its own, counting the announcements.
class ResidentModule {
public:
  ResidentModule(const std::string &strOut, const char *pszEvent) : m_strOut(strOut) {
    setenv("W32CHILD_OUT", strOut.c_str(), 1);
    m_hReady = CreateEventA(nullptr, TRUE, FALSE, "ModuleReady");
    m_hQuit = CreateEventA(nullptr, TRUE, FALSE, "ModuleQuit");
    std::string strLine = std::string("\"" W32_TEST_CHILD "\" pulses ") + pszEvent + " ModuleReady ModuleQuit";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    EXPECT_TRUE(CreateProcessA(W32_TEST_CHILD, &strLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &m_pi));
    EXPECT_EQ(WaitForSingleObject(m_hReady, 20000), WAIT_OBJECT_0);
  }
  // Ends the module and returns the announcements it saw.
  int Stop() {
    usleep(300 * 1000);  // an announcement still in flight arrives first
    SetEvent(m_hQuit);
    EXPECT_EQ(WaitForSingleObject(m_pi.hProcess, 20000), WAIT_OBJECT_0);
    CloseHandle(m_pi.hThread);
    CloseHandle(m_pi.hProcess);
    CloseHandle(m_hReady);
    CloseHandle(m_hQuit);
    std::ifstream in(m_strOut);
    int n = -1;
    in >> n;
    return n;
  }

private:
  std::string m_strOut;
  HANDLE m_hReady, m_hQuit;
  PROCESS_INFORMATION m_pi = {};
};

TEST_F(SingleFilesTest, TheSetupFilesAreWrittenAndTheLibraryInUseIsLeft) {
  ASSERT_EQ(g_PackageManager.UpdateSetupFiles(), 0u);
  EXPECT_EQ(ReadWin(SetupFile("setup.ovr")), PackageContent(1));
  EXPECT_EQ(ReadWin(SetupFile("instlink.ovr")), PackageContent(0));
  EXPECT_EQ(ReadWin(SetupFile("instlink.dll")), PackageContent(0));
  EXPECT_TRUE(SetupLogHas("setup: updated"));
  EXPECT_TRUE(SetupLogHas("inlk: updated"));
  EXPECT_TRUE(g_Setup.m_bSomethingDone);

  g_Setup.m_bSomethingDone = false;
  WriteWin(SetupFile("instlink.dll"), "the library the product has loaded");
  FileHolder holder(SetupFile("instlink.dll"));
  ASSERT_EQ(g_PackageManager.UpdateSetupFiles(), 0u);
  EXPECT_TRUE(SetupLogHas("setup: same as previous"));
  EXPECT_TRUE(SetupLogHas("inlk: same as previous"));
  EXPECT_FALSE(g_Setup.m_bSomethingDone);
  EXPECT_EQ(ReadWin(SetupFile("instlink.dll")), "the library the product has loaded");
}

TEST_F(SingleFilesTest, TheNewsPageFollowsTheLanguage) {
  for (LANGID wLanguage : {1029, 1031, 1033}) {
    g_Setup.m_wLanguage = wLanguage;
    ASSERT_EQ(g_PackageManager.UpdateNews(), 0u);
    EXPECT_EQ(ReadWin(DataFile("uBrief.htm")), PackageContent(wLanguage == 1029 ? PACKAGE_NEWS_CZECH : PACKAGE_NEWS_OTHER))
        << wLanguage;
  }
}

TEST_F(SingleFilesTest, TheDatabaseIsWrittenAndAnnouncedOnceWhenItChanges) {
  ResidentModule module(m_strRoot + "/pulses.out", "Global\\rzbNew.sig");
  ASSERT_EQ(g_PackageManager.UpdateRzb(), 0u);
  const std::string strDatabase = Database();
  EXPECT_EQ(ReadWin(DataFile("400.rzb")), strDatabase);
  char szLine[64];
  wsprintfA(szLine, "rzb: updated [%06X]", PackageTable[29].m_pInfo->NewestVersion());
  EXPECT_TRUE(SetupLogHas(szLine));
  EXPECT_TRUE(g_Setup.m_bSomethingDone);
  // The same packages again: nothing is written, nothing announced.
  g_Setup.m_bSomethingDone = false;
  ASSERT_EQ(g_PackageManager.UpdateRzb(), 0u);
  wsprintfA(szLine, "rzb: same as previous [%06X]", PackageTable[29].m_pInfo->NewestVersion());
  EXPECT_TRUE(SetupLogHas(szLine));
  EXPECT_FALSE(g_Setup.m_bSomethingDone);
  EXPECT_EQ(module.Stop(), 1);
  EXPECT_EQ(DataNames(), std::vector<std::string>{"400.rzb"});
}

TEST_F(SingleFilesTest, Windows98AnnouncesUnderThePlainName) {
  UseProduct("98");
  ResidentModule module(m_strRoot + "/pulses98.out", "rzbNew.sig");
  ASSERT_EQ(g_PackageManager.UpdateRzb(), 0u);
  EXPECT_EQ(module.Stop(), 1);
  // Without a resident module nothing is announced, and the update still succeeds.
  std::filesystem::remove(Host("DATA/400.rzb"));
  EXPECT_EQ(g_PackageManager.UpdateRzb(), 0u);
  EXPECT_EQ(ReadWin(DataFile("400.rzb")), Database());
}

TEST_F(SingleFilesTest, AFullDiskOrAWrongBaseKeepsTheOldDatabaseWhole) {
  WriteWin(DataFile("400.rzb"), "the database the product runs on");
  W32SimulateDiskFull('C', TRUE);
  EXPECT_EQ(g_PackageManager.UpdateRzb(), RES_BROKEN_PACKAGE);
  W32SimulateDiskFull('C', FALSE);
  EXPECT_EQ(ReadWin(DataFile("400.rzb")), "the database the product runs on");
  EXPECT_EQ(DataNames(), std::vector<std::string>{"400.rzb"});

  // Every single file is written the same way, and the failure is reported.
  WriteWin(SetupFile("setup.ovr"), "the setup program instlink runs");
  W32SimulateDiskFull('C', TRUE);
  EXPECT_EQ(g_PackageManager.UpdateSetupFiles(), RES_BROKEN_PACKAGE);
  W32SimulateDiskFull('C', FALSE);
  EXPECT_EQ(ReadWin(SetupFile("setup.ovr")), "the setup program instlink runs");
  EXPECT_TRUE(SetupLogHas("ERROR: ExtractSingleFileRzk: cf.Create: " + SetupFile("setup.ovr")));

  // A full database of another length than the increment was made against.
  char szName[FULL_PACKAGE_NAME_SIZE];
  FullPackageName(szName, "rzb", PackageTable[28].m_pInfo->NewestVersion());
  std::string err;
  ASSERT_TRUE(PutPackage(std::string("Setup/") + szName, toolkit::Bytes(1000, 'r'), &err)) << err;
  EXPECT_EQ(g_PackageManager.UpdateRzb(), RES_BROKEN_PACKAGE);
  EXPECT_TRUE(SetupLogHas("Error MakeRzb ( dwLen != pdx.m_dwOldLen )"));
  EXPECT_EQ(ReadWin(DataFile("400.rzb")), "the database the product runs on");
}

TEST_F(SingleFilesTest, PartsAreInstalledInTheirOrderAndRecordedOnlyOnceInstalled) {
  PackageManagerPro &pm = g_PackageManager;
  pm.m_PartSet.ClearAll();
  pm.m_PartSet.SetBit(PART_NEWS, true);
  pm.m_PartSet.SetBit(PART_RZB, true);
  ASSERT_EQ(pm.InstallDownloadedParts(), 0u);
  EXPECT_TRUE(ExistsWin(DataFile("uBrief.htm")));
  EXPECT_TRUE(ExistsWin(DataFile("400.rzb")));
  EXPECT_EQ(g_PartNews.m_nRecordedVersion, g_PartNews.m_nInstalledVersion);
  EXPECT_EQ(g_PartRzb.m_nRecordedVersion, g_PartRzb.m_nInstalledVersion);
  EXPECT_EQ(g_PartSetup.m_nRecordedVersion, -1);
  EXPECT_FALSE(ExistsWin(SetupFile("setup.ovr")));

  // The news package missing: the news part fails, the rzb part after it is not installed.
  UseProduct("XP");
  pm.m_PartSet.ClearAll();
  pm.m_PartSet.SetBit(PART_NEWS, true);
  pm.m_PartSet.SetBit(PART_RZB, true);
  char szName[FULL_PACKAGE_NAME_SIZE];
  FullPackageName(szName, "news409", PackageTable[PACKAGE_NEWS_OTHER].m_pInfo->NewestVersion());
  std::filesystem::remove(Host(std::string("Setup/") + szName));
  EXPECT_EQ(pm.InstallDownloadedParts(), RES_BROKEN_PACKAGE);
  EXPECT_FALSE(ExistsWin(DataFile("400.rzb")));
  EXPECT_EQ(g_PartNews.m_nRecordedVersion, -1);
  EXPECT_TRUE(SetupLogHas("ERROR: ExtractSingleFileRzk: LoadFullPackage: " + SetupFile(szName)));
}

}  // namespace
