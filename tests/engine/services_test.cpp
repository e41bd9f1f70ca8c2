// The product's services, drivers and virtual device driver on the systems where they differ.
#include <filesystem>

#include "engine/accountrights.h"
#include "engine/product.h"
#include "engine/services.h"
#include "foundation/results.h"
#include "foundation/secutil.h"
#include "foundation/svcutil.h"
#include "foundation/textutil.h"
#include "setupprocess.h"
#include "steps_fixture.h"

namespace {

const char kMainKey[] = "SYSTEM\\CurrentControlSet\\Services\\tovak! Antivirus";
const char kUpdateKey[] = "SYSTEM\\CurrentControlSet\\Services\\qtxUpdSv";
const char kRunServices[] = "Software\\Microsoft\\Windows\\CurrentVersion\\RunServices";

std::string MultiString(HKEY hRoot, const char *pszKey, const char *pszValue) {
  HKEY hKey;
  if (RegOpenKeyExA(hRoot, pszKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS) return "<no key>";
  char sz[1024] = "";
  DWORD cb = sizeof sz - 2, dwType = 0;
  LONG n = RegQueryValueExA(hKey, pszValue, nullptr, &dwType, (BYTE *)sz, &cb);
  RegCloseKey(hKey);
  if (n != ERROR_SUCCESS) return "<none>";
  std::string str;
  for (const char *p = sz; *p; p += strlen(p) + 1) str += std::string(p) + ";";
  return str;
}

class ServicesTest : public StepsTest {
protected:
  void Prepare(const char *pszProfile) {
    UseStepsMachine(pszProfile);
    g_Setup.m_nOperation = INST_OP_INSTALL;
    PlaceProgramFile("%ROPATH%\\", "wupServ.exe");
    PlaceProgramFile("%ROPATH%\\", "qtxUpdSv.exe");
  }
  // The administrator's file of a run from a self-extracting folder.
  void AdminIni(const std::string &strAdmin) {
    g_Setup.m_strSourcePath = "C:\\sfx";
    g_Setup.SetDldSrc(DLDSRC_SFX);
    WriteWindowsFile("C:\\sfx\\admin.ini", "[Admin]\r\n" + strAdmin);
    g_Setup.ReadAdminIni();
  }
  SetupProcessPro m_process;
};

TEST_F(ServicesTest, DependenciesFollowTheSystemAndTheStandardProvider) {
  struct Case {
    const char *pszProfile;
    bool bStandard;
    const char *pszDependencies;
  } cases[] = {
      {"2000", true, "qtxMon;RpcSS;"},
      {"XP", true, "qtxMon2;RpcSS;"},
      {"XP", false, "RpcSS;"},
  };
  for (const Case &c : cases) {
    Prepare(c.pszProfile);
    Select(COMP_RES_STD, c.bStandard);
    EXPECT_EQ(m_process.InstallServices(), 0u);
    EXPECT_EQ(MultiString(HKEY_LOCAL_MACHINE, kMainKey, "DependOnService"), c.pszDependencies) << c.pszProfile;
    // The program's path holds blanks: it is quoted.
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kMainKey, "ImagePath"), "\"" + ProgramPath("wupServ.exe") + "\"");
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kMainKey, "ObjectName"), "LocalSystem");
    EXPECT_NE(RegText(HKEY_LOCAL_MACHINE, kMainKey, "Description").find("Manages and implements"), std::string::npos);
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUpdateKey, "DisplayName"), "tovak! oKRV4 Control Service");
    EXPECT_TRUE(g_Setup.m_bRebootNeeded);
  }
}

TEST_F(ServicesTest, Windows98HasOnlyTheRunServicesValue) {
  Prepare("98");
  EXPECT_EQ(m_process.InstallServices(), 0u);
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kRunServices, "tovak!"), "\"" + ProgramPath("wupServ.exe") + "\"");
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUpdateKey));
  EXPECT_EQ(InstallResidentDrivers(), 0u);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Ekdmker4"));
  EXPECT_EQ(m_process.UninstallServices(), 0u);
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kRunServices, "tovak!"), "<none>");
}

TEST_F(ServicesTest, AnAccountOnlyWhereTheAdministratorNamesOne) {
  Prepare("XP");
  ASSERT_TRUE(W32SetUserAccount("svcuser", FALSE));
  // Without the administrator's file the default account (the installing user) is never used,
  // and no right is granted to it.
  EXPECT_EQ(m_process.InstallServices(), 0u);
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kMainKey, "ObjectName"), "LocalSystem");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUpdateKey, "ObjectName"), "LocalSystem");
  EXPECT_FALSE(HasProductRight(g_Setup.m_strSvcAccount.c_str(), RIGHT_SERVICE_LOGON));

  // With an account named by the administrator both services run under it; the update service
  // gets the rights to start programs in its callers' sessions.
  AdminIni("SvcAccount=svcuser\r\nSvcPassword=pw\r\n");
  EXPECT_EQ(m_process.InstallServices(), 0u);
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kMainKey, "ObjectName"), "WORKSTATION\\svcuser");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUpdateKey, "ObjectName"), "WORKSTATION\\svcuser");
  for (ProductRight right : {RIGHT_SERVICE_LOGON, RIGHT_TCB, RIGHT_INCREASE_QUOTA, RIGHT_ASSIGN_PRIMARY_TOKEN})
    EXPECT_TRUE(HasProductRight("svcuser", right)) << ProductRightName(right);
  // The uninstallation takes them back.
  EXPECT_EQ(m_process.UninstallServices(), 0u);
  for (ProductRight right : {RIGHT_SERVICE_LOGON, RIGHT_TCB, RIGHT_INCREASE_QUOTA, RIGHT_ASSIGN_PRIMARY_TOKEN})
    EXPECT_FALSE(HasProductRight("svcuser", right)) << ProductRightName(right);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kMainKey));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUpdateKey));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Brenn Software"));
}

// The update service's account from the command line ("/updsvcuser", "/updsvcpwd") counts only
// where an administrator's file is read; the main service then stays LocalSystem.
TEST_F(ServicesTest, TheUpdateServicesAccountFromTheCommandLine) {
  Prepare("XP");
  ASSERT_TRUE(W32SetUserAccount("upduser", FALSE));
  g_Setup.m_strUpdSvcAccount = "upduser";
  g_Setup.m_strUpdSvcPassword = "pw";
  EXPECT_EQ(m_process.InstallServices(), 0u);
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUpdateKey, "ObjectName"), "LocalSystem");
  EXPECT_FALSE(HasProductRight("upduser", RIGHT_TCB));

  AdminIni("Reboot=No\r\n");  // read as in a run from a self-extracting folder, which then takes the switches
  g_Setup.m_strUpdSvcAccount = "upduser";
  g_Setup.m_strUpdSvcPassword = "pw";
  EXPECT_EQ(m_process.InstallServices(), 0u);
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUpdateKey, "ObjectName"), "WORKSTATION\\upduser");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kMainKey, "ObjectName"), "LocalSystem");
  EXPECT_TRUE(HasProductRight("upduser", RIGHT_TCB));
  EXPECT_FALSE(HasProductRight(g_Setup.m_strSvcAccount.c_str(), RIGHT_SERVICE_LOGON));
  m_process.UninstallServices();
  EXPECT_FALSE(HasProductRight("upduser", RIGHT_TCB));
}

TEST_F(ServicesTest, RightsTheAccountHadBeforeStay) {
  Prepare("XP");
  ASSERT_TRUE(W32SetUserAccount("svcuser", FALSE));
  ASSERT_EQ(GrantProductRight("svcuser", RIGHT_TCB), 0u);  // recorded as ours...
  RevokeProductRights();                                    // ...and taken back
  WCHAR wszTcb[32];
  AnsiToWide("SeTcbPrivilege", wszTcb, 32);
  ASSERT_EQ(secSetAccountRight("svcuser", wszTcb, true), 0u);  // the account's own
  AdminIni("SvcAccount=svcuser\r\n");
  m_process.InstallServices();
  m_process.UninstallServices();
  EXPECT_TRUE(HasProductRight("svcuser", RIGHT_TCB));
  EXPECT_FALSE(HasProductRight("svcuser", RIGHT_ASSIGN_PRIMARY_TOKEN));
}

TEST_F(ServicesTest, APackageInstallationLeavesInstalledServices) {
  Prepare("XP");
  m_process.InstallServices();
  ASSERT_EQ(SetRegString(kMainKey, "Marker", "kept"), ERROR_SUCCESS);
  g_Setup.m_bRebootNeeded = false;
  g_Setup.m_nOperation = INST_OP_UPDATE_INSTALL_PACKAGES;
  EXPECT_EQ(m_process.ReinstallServices(), 0u);
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kMainKey, "Marker"), "kept");
  EXPECT_FALSE(g_Setup.m_bRebootNeeded);
}

TEST_F(ServicesTest, AServiceProgramThatIsNotThePackagesIsRefused) {
  Prepare("XP");
  WriteWindowsFile(ProgramPath("wupServ.exe"), "planted");
  EXPECT_EQ(m_process.InstallServices(), RES_BAD_SIGNATURE);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kMainKey));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kUpdateKey));
}

// A running main service that does not accept the stop is left as it is: deleting it would only
// mark it, and it would be gone after the next restart.
TEST_F(ServicesTest, AServiceThatDoesNotStopStaysAsItIs) {
  Prepare("XP");
  ASSERT_EQ(m_process.InstallServices(), 0u);
  WritePrivateProfileStringA("wupServ.exe", "options", "--refuse-stop", "C:\\WINDOWS\\tvstandin.ini");
  ASSERT_EQ(svcStart(PRODUCT_NAME), 0u);
  ASSERT_EQ(SetRegString(kMainKey, "Marker", "kept"), ERROR_SUCCESS);
  EXPECT_EQ(m_process.InstallServices(), 0u);
  EXPECT_TRUE(svcIsRunning(PRODUCT_NAME));
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kMainKey, "Marker"), "kept");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kMainKey, "DeleteFlag"), "<none>");  // not marked to go at the restart
  EXPECT_TRUE(SetupLogHas("Service tovak! Antivirus does not stop (0x0000041C); it stays as it is"));
}

// A package installation that must make a missing service checks its program as the
// installation does, and ends with the error after the rest of its registration.
TEST_F(ServicesTest, APackageInstallationRefusesAServiceProgramThatIsNotThePackages) {
  struct PackagesInPlace : SetupProcessPro {
    DWORD RegisterComponents() override { return 0; }
  } process;
  Prepare("XP");
  WriteWindowsFile(ProgramPath("wupServ.exe"), "planted");
  g_Setup.m_nOperation = INST_OP_UPDATE_INSTALL_PACKAGES;
  EXPECT_EQ(process.InstallPackages(), RES_BAD_SIGNATURE);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kMainKey));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\tovak!"));
}

class DriversTest : public ServicesTest {
protected:
  void PlaceDrivers(bool b64) {
    const char *names[] = {"ekdmker4.sys", "qtxmon.sys", "qtxmon2.sys"};
    for (const char *pszName : names) {
      if (b64 && strcmp(pszName, "qtxmon.sys") == 0) continue;
      PlaceProgramFile("%SETUPPATH%\\INF\\", b64 ? (std::string("IA64\\") + pszName).c_str() : pszName);
    }
    PlaceProgramFile("%ROPATH%\\", "qtxMonVd.dll");
    PlaceProgramFile("%ROPATH%\\", "qtxmonds.sys");
  }
  static std::string Driver(const char *pszName) { return "C:\\WINDOWS\\system32\\drivers\\" + std::string(pszName); }
};

TEST_F(DriversTest, ChangedDriversArePlacedAndAskForARestart) {
  Prepare("XP");
  PlaceDrivers(false);
  EXPECT_EQ(InstallResidentDrivers(), 0u);
  EXPECT_TRUE(ReadWindowsFile(Driver("qtxmon2.sys")) == ReadWindowsFile(ProgramPath("Setup\\INF\\qtxmon2.sys")));
  EXPECT_TRUE(g_Setup.m_bRebootNeeded);
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Ekdmker4", "Start"), "1");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\qtxMon2", "Type"), "2");
  std::string strConfig = ReadWindowsFile("C:\\WINDOWS\\system32\\config.nt");
  EXPECT_NE(strConfig.find("device=C:\\PROGRA~1\\BRENNS~1\\Tovak4\\qtxmonds.sys"), std::string::npos) << strConfig;

  // The same drivers again: nothing is copied and the drivers ask for no restart; the keys and
  // the list of virtual device drivers hold one entry each.
  g_Setup.m_bRebootNeeded = false;
  EXPECT_EQ(InstallResidentDrivers(), 0u);
  EXPECT_FALSE(g_Setup.m_bRebootNeeded);
  std::string strVdd = MultiString(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\VirtualDeviceDrivers", "VDD");
  EXPECT_EQ(strVdd.find("qtxMonVd.dll"), strVdd.rfind("qtxMonVd.dll")) << strVdd;

  EXPECT_EQ(RemoveResidentDrivers(), 0u);
  EXPECT_TRUE(ReadWindowsFile(Driver("qtxmon2.sys")) == "<missing>");
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\qtxMon2"));
  EXPECT_EQ(ReadWindowsFile("C:\\WINDOWS\\system32\\config.nt").find("qtxmonds"), std::string::npos);
  strVdd = MultiString(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\VirtualDeviceDrivers", "VDD");
  EXPECT_EQ(strVdd.find("qtxMonVd"), std::string::npos) << strVdd;
}

TEST_F(DriversTest, TheLogonRightGoesOnlyToTheServicesAccount) {
  Prepare("XP");
  PlaceDrivers(false);
  EXPECT_EQ(InstallResidentDrivers(), 0u);
  EXPECT_FALSE(HasProductRight(g_Setup.m_strSvcAccount.c_str(), RIGHT_SERVICE_LOGON));
  ASSERT_TRUE(W32SetUserAccount("svcuser", FALSE));
  AdminIni("SvcAccount=svcuser\r\n");
  EXPECT_EQ(InstallResidentDrivers(), 0u);
  EXPECT_TRUE(HasProductRight("svcuser", RIGHT_SERVICE_LOGON));
}

TEST_F(DriversTest, ADriverThatIsNotThePackagesPlacesNothing) {
  Prepare("XP");
  PlaceDrivers(false);
  WriteWindowsFile(ProgramPath("Setup\\INF\\qtxmon.sys"), "planted");
  EXPECT_EQ(InstallResidentDrivers(), RES_BAD_SIGNATURE);
  EXPECT_TRUE(ReadWindowsFile(Driver("ekdmker4.sys")) == "<missing>");
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Ekdmker4"));
}

TEST_F(DriversTest, On64BitWindowsTheCopyHelperPlacesThemAndIsChecked) {
  Prepare("XP64");
  PlaceDrivers(true);
  // The copy helper is the product's (its bytes are checked), and its work is checked too.
  PlaceProgramFile("%ROPATH%\\", "copy64.exe");
  EXPECT_EQ(InstallResidentDrivers(), 0u);
  EXPECT_TRUE(SetupLogHas("Error copying driver file " + Driver("ekdmker4.sys") + " (0x0000001D)"));
  EXPECT_TRUE(ReadWindowsFile(Driver("qtxmon.sys")) == "<missing>");
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\qtxMon2"));
}

}  // namespace
