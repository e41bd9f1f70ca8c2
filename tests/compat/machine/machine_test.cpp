// The machine folder, its profile and the w32machine tool.
#include "machine_fixture.h"

#include <stdio.h>
#include <windows.h>

#include <limits.h>
#include <string.h>
#include <sys/wait.h>

namespace {

// Returns the tool's exit code, 0 for success and 2 for refused input in the tests below, and
// stores its text in *pOutput.
int RunTool(const std::string &strArgs, std::string *pOutput) { return RunMachineTool(strArgs, pOutput); }

TEST_F(MachineTest, FirstUseMakesADefaultMachine) {
  W32Profile p;
  ASSERT_TRUE(W32ReadMachineProfile(m_strMachine.c_str(), &p));
  EXPECT_STREQ(p.szProfile, "XP");
  EXPECT_EQ(p.nAnsiCodePage, 1252u);
  EXPECT_TRUE(HostExists(DriveC("WINDOWS/system32")));
  // The layer reports its folder with links resolved, so the expected path has to be made
  // canonical too; a temporary folder reached through a link would otherwise differ.
  EXPECT_STREQ(W32MachineFolder(), std::filesystem::canonical(m_strMachine).c_str());
}

// Platform 1 is the Windows 9x line, which has no product type, and 2 is Windows NT, with type 1
// for a workstation and 3 for a server. Version alone does not tell the profiles apart: "server"
// and "xp64" are both 5.2.3790 and differ in type and processor.
TEST_F(MachineTest, ToolCreatesEachNamedProfile) {
  struct Expected {
    const char *pszName;
    DWORD dwMajor, dwMinor, dwBuild, dwPlatform;
    BYTE bProductType;
    const char *pszSystemDir;
  } expected[] = {
      {"95", 4, 0, 950, 1, 0, "WINDOWS/SYSTEM"},     {"98", 4, 10, 1998, 1, 0, "WINDOWS/SYSTEM"},
      {"me", 4, 90, 3000, 1, 0, "WINDOWS/SYSTEM"},   {"nt4", 4, 0, 1381, 2, 1, "WINNT/system32"},
      {"2000", 5, 0, 2195, 2, 1, "WINNT/system32"},  {"XP", 5, 1, 2600, 2, 1, "WINDOWS/system32"},
      {"server", 5, 2, 3790, 2, 3, "WINDOWS/system32"}, {"xp64", 5, 2, 3790, 2, 1, "WINDOWS/system32"},
  };
  for (const Expected &e : expected) {
    // A folder for each profile, as the tool refuses one that already holds a machine. Two of them
    // are read again after the loop.
    std::string strFolder = m_strRoot + "/m-" + e.pszName, strOut;
    ASSERT_EQ(RunTool("create '" + strFolder + "' --profile " + e.pszName, &strOut), 0) << strOut;
    W32Profile p;
    ASSERT_TRUE(W32ReadMachineProfile(strFolder.c_str(), &p)) << e.pszName;
    EXPECT_EQ(p.dwMajorVersion, e.dwMajor) << e.pszName;
    EXPECT_EQ(p.dwMinorVersion, e.dwMinor) << e.pszName;
    EXPECT_EQ(p.dwBuildNumber, e.dwBuild) << e.pszName;
    EXPECT_EQ(p.dwPlatformId, e.dwPlatform) << e.pszName;
    EXPECT_EQ(p.wProductType, e.bProductType) << e.pszName;
    EXPECT_TRUE(HostExists(strFolder + "/drive_c/" + e.pszSystemDir)) << e.pszName;
    ASSERT_EQ(RunTool("show '" + strFolder + "'", &strOut), 0);
    EXPECT_NE(strOut.find(p.szProductName), std::string::npos) << strOut;
  }
  W32Profile p;
  W32ReadMachineProfile((m_strRoot + "/m-xp64").c_str(), &p);
  // 9 is PROCESSOR_ARCHITECTURE_AMD64.
  EXPECT_EQ(p.wProcessorArchitecture, 9);
  W32ReadMachineProfile((m_strRoot + "/m-2000").c_str(), &p);
  EXPECT_STREQ(p.szCSDVersion, "Service Pack 4");
  EXPECT_STREQ(p.szTempDir, "C:\\Documents and Settings\\User\\Local Settings\\Temp");
}

TEST_F(MachineTest, ToolTakesSettingsAndRefusesBadInput) {
  std::string strFolder = m_strRoot + "/cz", strOut;
  ASSERT_EQ(RunTool("create '" + strFolder + "' --profile 98 --codepage 1250 --lang 0x0405 --syslang 0x0405"
                    " --computer pc1 --user Jana --screen 800x600 --timezone 'Central Europe Standard Time'", &strOut),
            0) << strOut;
  W32Profile p;
  ASSERT_TRUE(W32ReadMachineProfile(strFolder.c_str(), &p));
  EXPECT_EQ(p.nAnsiCodePage, 1250u);
  // No option sets the OEM code page; it has to follow from the other settings and not stay at a
  // western default.
  EXPECT_EQ(p.nOemCodePage, 852u);
  EXPECT_EQ(p.wUserLanguage, 0x0405);
  // The computer name is stored in capitals, the user name as typed.
  EXPECT_STREQ(p.szComputerName, "PC1");
  EXPECT_STREQ(p.szUserName, "Jana");
  EXPECT_EQ(p.nScreenWidth, 800);
  // The bias is what is added to local time to get UTC, in minutes, so -60 stands for UTC+1.
  EXPECT_EQ(p.lBias, -60);
  EXPECT_EQ(p.stDaylightDate.wMonth, 3);

  // Each row pairs a command line with a part of the message it must produce. The first relies on
  // the machine made above; the rows naming x each have one mistake.
  struct Bad {
    std::string strArgs, strMessage;
  } bad[] = {
      {"create '" + strFolder + "'", "already holds a machine"},
      {"create x --profile vista", "unknown profile"},
      {"create x --codepage 1234", "code page"},
      {"create x --lang 0x0400", "language"},
      {"create x --screen big", "screen size"},
      {"create x --computer 'a b'", "computer name"},
      {"create x --timezone Mars", "time zone"},
      {"create x --lang", "needs a value"},
      {"create", "folder"},
      {"show '" + m_strRoot + "'", "no machine"},
      {"explode", "unknown command"},
  };
  for (const Bad &b : bad) {
    EXPECT_EQ(RunTool(b.strArgs, &strOut), 2) << b.strArgs;
    EXPECT_NE(strOut.find(b.strMessage), std::string::npos) << b.strArgs << ": " << strOut;
  }
  // Bad options have to be found before anything is created: no row may leave a folder x behind.
  EXPECT_FALSE(HostExists("x"));
  ASSERT_EQ(RunTool("profiles", &strOut), 0);
  // The list shows the name in capitals, while the test above creates the same profile as "xp64":
  // names are taken without regard to case.
  EXPECT_NE(strOut.find("XP64"), std::string::npos);
}

}  // namespace
