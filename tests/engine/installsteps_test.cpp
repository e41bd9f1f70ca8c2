// The steps of the installation and uninstallation sequences that work on their own: the extras
// of the components, the steps after an installation, the old shared libraries and what the
// uninstallation leaves in the program folder.
#include <filesystem>
#include <thread>

#include "engine/mailplugins.h"
#include "engine/product.h"
#include "foundation/filutil.h"
#include "foundation/shlutil.h"
#include "setupprocess.h"
#include "steps_fixture.h"
#include "update/packagemanager.h"

namespace {

const char kEngineKey[] = "SOFTWARE\\Classes\\CLSID\\{f414c260-6ac0-11cf-b6d1-00aa00bbbb58}\\InprocServer32";

class InstallStepsTest : public StepsTest {
protected:
  // The helper stand-in in the product's place of a program.
  void PlaceHelper(const char *pszName) {
    std::filesystem::create_directories(ProgramHost());
    std::filesystem::copy_file(TV_HELPER_STANDIN, ProgramHost(pszName),
                               std::filesystem::copy_options::overwrite_existing);
  }
  // The stand-ins' record, once it holds the line (a program started without waiting may write
  // it a moment later).
  std::string RecordWith(const std::string &strLine) {
    std::string strRecord;
    for (int i = 0; i < 100; ++i) {
      strRecord = ReadHost(DriveC("WINDOWS/tvstandin.log"));
      if (strRecord.find(strLine) != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return strRecord;
  }
  static std::string ProgramsFolder() {
    char sz[MAX_PATH] = "";
    shlGetProgramsFolder(sz, true, true);
    return sz;
  }
  SetupProcessPro m_process;
};

TEST_F(InstallStepsTest, AChangeThatDropsTheScriptBlockerGivesTheEnginesTheirDefaultsBack) {
  g_Setup.m_nOperation = INST_OP_UPDATE_INSTALL_PACKAGES;
  g_Setup.m_nUiMode = UI_SILENT;
  for (bool bKept : {true, false}) {
    ASSERT_EQ(SetRegString(kEngineKey, nullptr, "C:\\Program Files\\x\\KvAScr.dll"), ERROR_SUCCESS);
    ASSERT_EQ(SetRegString(kEngineKey, "Default Engine", "C:\\WINDOWS\\system32\\vbscript.dll"), ERROR_SUCCESS);
    Select(COMP_RES_SCR, bKept);
    EXPECT_EQ(m_process.UninstallComponentExtras(false), 0u);
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kEngineKey, nullptr),
              bKept ? "C:\\Program Files\\x\\KvAScr.dll" : "C:\\WINDOWS\\system32\\vbscript.dll");
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kEngineKey, "Default Engine"),
              bKept ? "C:\\WINDOWS\\system32\\vbscript.dll" : "<none>");
  }
}

// The Japanese skins follow the skins where the Japanese user interface is installed, before the
// program part is installed (whatever its installation then gives).
TEST_F(InstallStepsTest, TheJapaneseSkinsFollowTheSkins) {
  g_PackageManager.m_PartSet.ClearAll();
  g_PackageManager.m_PartSet.SetBit(PART_PROGRAM, true);
  struct Case {
    bool bJapanese, bSkins, bJapaneseSkinsBefore, bJapaneseSkinsAfter;
  } cases[] = {
      {true, false, true, false},
      {true, true, false, true},
      {false, false, true, true},
  };
  for (const Case &c : cases) {
    Select(COMP_DLL_JAP, c.bJapanese);
    Select(COMP_SKINS, c.bSkins);
    Select(COMP_SKINS_JAP, c.bJapaneseSkinsBefore);
    m_process.RegisterComponents();
    EXPECT_EQ(!g_PackageManager.m_Components.IsBitClear(COMP_SKINS_JAP), c.bJapaneseSkinsAfter)
        << c.bJapanese << c.bSkins << c.bJapaneseSkinsBefore;
  }
}

TEST_F(InstallStepsTest, TheBootScanOutsideTheWizardOnlyWhenTheAdministratorAsks) {
  PlaceHelper("sched.exe");
  PlaceHelper("wupPopWz.exe");
  WriteHost(ProgramHost("wupDisp.exe"), "MZ");
  g_Setup.m_nUiMode = UI_SILENT;
  Select(COMP_RES_MAI);
  EXPECT_EQ(m_process.AfterInstall(0), 0u);
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "tovak!"),
            "C:\\PROGRA~1\\BRENNS~1\\Tovak4\\wupDisp.exe");
  g_Setup.m_bScheduleBootScan = true;
  EXPECT_EQ(m_process.AfterInstall(0), 0u);
  std::string strRecord = RecordWith("sched.exe /A:*");
  EXPECT_EQ(strRecord, "sched.exe /A:*\r\n");  // once, and never the mail protection wizard
}

TEST_F(InstallStepsTest, ARepairKeepsTheMailWizardsShortcut) {
  g_Setup.m_nOperation = INST_OP_REPAIR;
  // The installation removed the group before; the wizard's shortcut comes back with it.
  EXPECT_EQ(CreateMailWizardShortcut(), 0u);
  EXPECT_TRUE(filExists((ProgramsFolder() + "\\tovak! Antivirus\\Mail Protection Wizard.lnk").c_str()));
  // A package installation adds it only where the user kept the group.
  shlDeleteProgramGroup(PRODUCT_GROUP, true, true);
  g_Setup.m_nOperation = INST_OP_UPDATE_INSTALL_PACKAGES;
  EXPECT_EQ(CreateMailWizardShortcut(), 0u);
  EXPECT_FALSE(filExists((ProgramsFolder() + "\\tovak! Antivirus").c_str()));
}

TEST_F(InstallStepsTest, OldSharedLibrariesGoUnlessOthersCountThem) {
  WriteWindowsFile("C:\\WINDOWS\\system32\\qtxCmnB.dll", "old");
  WriteWindowsFile("C:\\WINDOWS\\system32\\qtxScan.dll", "old");
  ASSERT_EQ(SetRegDword("Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs",
                        "C:\\WINDOWS\\system32\\qtxScan.dll", 2),
            ERROR_SUCCESS);
  EXPECT_EQ(m_process.RemoveOldSharedDlls(), 0u);
  EXPECT_FALSE(filExists("C:\\WINDOWS\\system32\\qtxCmnB.dll"));
  EXPECT_TRUE(filExists("C:\\WINDOWS\\system32\\qtxScan.dll"));
}

TEST_F(InstallStepsTest, TheUninstallationLeavesWhatWasInTheFolderBefore) {
  g_Setup.m_nOperation = INST_OP_UNINSTALL;
  g_Setup.m_nUiMode = UI_SILENT;
  WriteHost(ProgramHost("notes.txt"), "mine");
  WriteHost(ProgramHost("DATA/mine/letter.txt"), "mine");
  // What the first installation recorded: the folder's files before it.
  std::string strList = ProgramPath("notes.txt") + '\0' + ProgramPath("DATA\\mine\\letter.txt") + '\0' + '\0';
  HKEY hKey;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, g_Setup.m_strProductKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &hKey, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(hKey, "PreservedFiles", 0, REG_MULTI_SZ, (const BYTE *)strList.data(), (DWORD)strList.size());
  RegCloseKey(hKey);
  PlaceProgramFile("%ROPATH%\\", "wupTovak.exe");
  WriteHost(ProgramHost("DATA/Log/Setup.log"), "log");
  WriteHost(ProgramHost("Setup/setup.ini"), "[Common]\r\n");

  EXPECT_EQ(m_process.DoUninstall(0), 0u);
  EXPECT_EQ(ReadHost(ProgramHost("notes.txt")), "mine");
  EXPECT_EQ(ReadHost(ProgramHost("DATA/mine/letter.txt")), "mine");
  EXPECT_FALSE(std::filesystem::exists(ProgramHost("wupTovak.exe")));
  EXPECT_FALSE(std::filesystem::exists(ProgramHost("DATA/Log")));
  EXPECT_FALSE(std::filesystem::exists(ProgramHost("Setup")));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, g_Setup.m_strProductKey.c_str()));

  // Without a record the folder goes whole.
  WriteHost(ProgramHost("wupTovak.exe"), "x");
  EXPECT_EQ(m_process.DoUninstall(0), 0u);
  EXPECT_FALSE(std::filesystem::exists(ProgramHost()));
}

}  // namespace
