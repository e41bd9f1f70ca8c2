// The configuration stores: setup.ini written and read back, the connection settings of
// setup.ini and admin.ini, the administrator's presets, the product's registry values, and
// setup.ini shared by the system's profile functions and the program's own INI code.
#include <memory>
#include <string>
#include <vector>

#include "machine_control.h"
#include "engine_fixture.h"
#include "foundation/context.h"
#include "foundation/setuplog.h"
#include "foundation/textutil.h"
#include "ini.h"
#include "update/tables.h"
#include "update/downloadmanager.h"
#include "update/packagemanager.h"
#include "update/partrecord.h"

namespace {

const char kProductKey[] = "Software\\Brenn Software\\Tovak\\4.0";
const char kSetupFolder[] = "Program Files/Brenn Software/Tovak4/Setup";
const char kSetupIni[] = "C:\\Program Files\\Brenn Software\\Tovak4\\Setup\\setup.ini";

int Component(const char *pszName) {
  for (int i = 0; i < COMPONENT_COUNT; ++i)
    if (strcmp(ComponentTable[i].m_pszName, pszName) == 0) return i;
  ADD_FAILURE() << pszName;
  return 0;
}

// The components a list of names selects, with what they require.
std::string Selection(std::initializer_list<const char *> names) {
  BitSet set(COMPONENT_COUNT);
  for (const char *pszName : names) SelectComponent(set, Component(pszName));
  char sz[32];
  set.ToHex(sz, sizeof sz);
  return sz;
}

std::string CurrentSelection() {
  char sz[32];
  g_PackageManager.m_Components.ToHex(sz, sizeof sz);
  return sz;
}

// The server list's order of sources, by name.
std::string Priorities() {
  std::string str;
  for (int nSource : g_DownloadManager.m_Servers.GetPriorities())
    str += (str.empty() ? "" : ",") + std::string(ServerList::SourceName(nSource));
  return str;
}

class ConfigTest : public EngineTest {
protected:
  void SetUp() override { Reset("XP"); }
  void TearDown() override {
    ResetGlobals();
    g_SetupLog.Release();
    m_sg.reset();
    EngineTest::TearDown();
  }

  // A fresh machine of the profile, fresh program state and a context built on it.
  void Reset(const char *pszProfile) {
    m_sg.reset();
    UseMachine(pszProfile);
    ResetGlobals();
    g_SetupLog.Release();
    g_SetupLog.Start();
    m_sg = std::make_unique<SGW32P>();
    std::filesystem::create_directories(DriveC(kSetupFolder));
    // An installed product's key, which names the program folder.
    ASSERT_EQ(SetRegString(kProductKey, "Tovak4ProgramFolder", "C:\\Program Files\\Brenn Software\\Tovak4"),
              ERROR_SUCCESS);
  }

  static void ResetGlobals() {
    Movrel &client = g_DownloadManager.m_Client;
    client.m_nProxyKind = NETACC_NOT_SET;
    client.m_strProxyHost.clear();
    client.m_nProxyPort = 0;
    client.SetProxyCredentials("", "");
    g_DownloadManager.m_Servers.SetDefaultPriorities();
    g_PackageManager.m_Components.ClearAll();
    g_PackageManager.m_PartSet.SetAll();
    for (int nType = 0; nType < PART_COUNT; ++nType) {
      PartRecord &part = *GetPartRecord(nType);
      part.m_strInstalledName.clear();
      part.m_strRecordedName.clear();
      part.m_nInstalledVersion = part.m_nStartVersion = part.m_nLatestVersion = part.m_nRecordedVersion = -1;
      part.m_strLatestName.clear();
    }
  }

  std::string SetupIniHost() const { return DriveC(std::string(kSetupFolder) + "/setup.ini"); }
  std::string ReadSetupIni() const { return ReadHostFile(SetupIniHost()); }
  static std::string ReadHostFile(const std::string &strPath) {
    std::ifstream in(strPath, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  static void Proxy(int *pnKind, std::string *pstrHost, int *pnPort, std::string *pstrUser = nullptr,
                    std::string *pstrPassword = nullptr) {
    g_DownloadManager.m_Client.GetProxy(pnKind, pstrHost, pnPort);
    g_DownloadManager.m_Client.GetProxyCredentials(pstrUser, pstrPassword);
  }

  std::unique_ptr<SGW32P> m_sg;
};

TEST_F(ConfigTest, SetupIniIsWrittenInItsFixedFormAndReadBack) {
  SGW32P &sg = *m_sg;
  sg.m_nSpeed = 56;
  sg.m_nLastCheckTime = 1103103000;
  sg.m_strGuid = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
  SelectComponent(g_PackageManager.m_Components, Component("kvscan"));
  // What is installed on the machine is written, not what a download has fetched since.
  g_PartProgram.m_strRecordedName = "prg_wq_lum";
  g_PartProgram.m_nRecordedVersion = 0x156;
  g_PartProgram.m_strInstalledName = "prg_wq_lum";
  g_PartProgram.m_nInstalledVersion = 0x157;
  g_PartProgram.m_strLatestName = "prg_wq_lum";
  g_PartProgram.m_nLatestVersion = 0x157;
  g_PartRzb.m_strRecordedName = "rzb";
  g_PartRzb.m_nRecordedVersion = 0x2B;   // its latest version is not known
  g_DownloadManager.m_Client.SetProxy(NETACC_HTTP, "proxy.local", 3128);
  g_DownloadManager.m_Client.SetProxyCredentials("joe", "s3cret");

  ASSERT_EQ(sg.WriteSetupIni(), 0u);
  std::string strText = ReadSetupIni();
  size_t nPwd = strText.find("NetPwd=p?");
  ASSERT_NE(nPwd, std::string::npos) << strText;
  size_t nPwdEnd = strText.find("\r\n", nPwd);
  std::string strStored = strText.substr(nPwd + 7, nPwdEnd - nPwd - 7);
  strText.replace(nPwd + 7, strStored.size(), "*");
  EXPECT_EQ(strText,
            "[DownloadSettings]\r\nSpeed=56\r\n"
            "[Groups]\r\nGroup1=kvscan\r\nGroup2=winsys\r\nGroup3=\r\n"
            "[Parts]\r\npart.program=prg_wq_lum-156\r\npart.rzb=rzb-2b\r\n"
            "[PartsLatest]\r\npart.program=prg_wq_lum-157\r\n"
            "[Common]\r\nNetAcc=2\r\nNetIP=proxy.local\r\nNetPort=3128\r\nNetUser=joe\r\nNetPwd=*\r\n"
            "GUID=0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0\r\n"
            "[Info]\r\nLastCheckTime=1103103000\r\n");
  EXPECT_TRUE(SetupLogHas("Skipping write of invalid latest part ver 'rzb'!"));
  EXPECT_TRUE(SetupLogHas("Skipping write of invalid part ver 'news'!"));
  EXPECT_TRUE(SetupLogHas("Skipping write of invalid latest part ver 'setup'!"));

  // Read back into a new context and new connection settings.
  ResetGlobals();
  auto sg2 = std::make_unique<SGW32P>();
  EXPECT_NE(sg2->m_strGuid, sg.m_strGuid);
  ASSERT_EQ(sg2->ReadInstalled(), 0u);
  EXPECT_EQ(sg2->m_nSpeed, 56);
  EXPECT_EQ(sg2->m_nLastCheckTime, 1103103000);
  EXPECT_EQ(sg2->m_strGuid, "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
  EXPECT_EQ(CurrentSelection(), Selection({"kvscan"}));
  int nKind, nPort;
  std::string strHost, strUser, strPassword;
  Proxy(&nKind, &strHost, &nPort, &strUser, &strPassword);
  EXPECT_EQ(nKind, NETACC_HTTP);
  EXPECT_EQ(strHost, "proxy.local");
  EXPECT_EQ(nPort, 3128);
  EXPECT_EQ(strUser, "joe");
  EXPECT_EQ(strPassword, "s3cret");
}

TEST_F(ConfigTest, AFileWithoutSettingsKeepsTheDefaults) {
  // No setup.ini at all: nothing but the defaults (the own reader's 0 for a missing file is not
  // taken), and the proxy kind stays not configured.
  std::string strGuid = m_sg->m_strGuid;
  ASSERT_EQ(m_sg->ReadInstalled(), 0u);
  EXPECT_EQ(m_sg->m_nSpeed, 33);
  EXPECT_EQ(m_sg->m_strGuid, strGuid);
  EXPECT_EQ(m_sg->m_nLastCheckTime, 0);
  int nKind;
  Proxy(&nKind, nullptr, nullptr);
  EXPECT_EQ(nKind, NETACC_NOT_SET);
  // The next write stores the GUID made at construction, and an empty password as the empty text.
  ASSERT_EQ(m_sg->WriteSetupIni(), 0u);
  EXPECT_NE(ReadSetupIni().find("NetAcc=-1\r\nNetIP=\r\nNetPort=0\r\nNetUser=\r\nNetPwd=\r\nGUID=" + strGuid + "\r\n"),
            std::string::npos)
      << ReadSetupIni();
}

TEST_F(ConfigTest, GroupsTakeOldNamesSkipUnknownOnesAndEndAtTheFirstEmptyValue) {
  const struct {
    const char *pszGroups;
    std::string strExpected;
  } cases[] = {
      {"Group1=CORECOM\r\nGroup2=no such thing\r\nGroup3=winsys\r\n", Selection({"wq_lum_core", "winsys"})},
      {"Group1=WinSys\r\nGroup3=CORECOM\r\n", Selection({"winsys"})},
      {"Group1=kvscan\r\nGroup2=\r\nGroup3=CORECOM\r\n", Selection({"kvscan"})},
      {"Group1=coremin\r\nGroup2=CORESYS_GUI\r\n", Selection({"kvscan", "winsysgui"})},
  };
  for (const auto &c : cases) {
    WriteHost(SetupIniHost(), std::string("[Groups]\r\n") + c.pszGroups);
    ASSERT_EQ(m_sg->ReadInstalled(), 0u);
    EXPECT_EQ(CurrentSelection(), c.strExpected) << c.pszGroups;
  }
}

TEST_F(ConfigTest, StaleGroupsOfALongerListDoNotComeBack) {
  WriteHost(SetupIniHost(), "[Groups]\r\nGroup1=kvscan\r\nGroup2=winsys\r\nGroup3=winsysgui\r\nGroup4=wq_lum_skins\r\n"
                            "Group5=\r\nGroup6=wq_lum_sysx\r\ngroup7=CORECOM\r\n[Info]\r\nLastCheckTime=1\r\n");
  g_PackageManager.m_Components.ClearAll();
  SelectComponent(g_PackageManager.m_Components, Component("winsys"));
  ASSERT_EQ(m_sg->WriteSetupIni(), 0u);
  std::string strText = ReadSetupIni();
  EXPECT_NE(strText.find("[Groups]\r\nGroup1=winsys\r\nGroup2=\r\n[Info]"), std::string::npos) << strText;

  // Another writer that puts a name into the first empty key extends the list by that name only.
  ASSERT_TRUE(WritePrivateProfileStringA("Groups", "Group2", "kvscan", kSetupIni));
  ASSERT_EQ(m_sg->ReadInstalled(), 0u);
  EXPECT_EQ(CurrentSelection(), Selection({"winsys", "kvscan"}));
}

TEST_F(ConfigTest, StoredPasswordsInEveryForm) {
  NEEDS_MACHINE_CONTROL("a Windows 98 machine");
  char szProtected[4096];
  ProtectPassword(szProtected, sizeof szProtected, "pa ss");
  ASSERT_EQ(std::string(szProtected, 2), "p?");
  const struct {
    std::string strStored;
    const char *pszPassword;
  } cases[] = {
      {"plain", "plain"},
      {"b?cGEgc3M=", "pa ss"},
      {"B?cGEgc3M=", "pa ss"},
      {szProtected, "pa ss"},
      {"", ""},
  };
  for (const auto &c : cases) {
    WriteHost(SetupIniHost(), "[Common]\r\nNetUser=u\r\nNetPwd=" + c.strStored + "\r\n");
    g_DownloadManager.m_Client.SetProxyCredentials("old", "old");
    ASSERT_EQ(m_sg->ReadNetSettings("Common", kSetupIni), 0u);
    std::string strUser, strPassword;
    g_DownloadManager.m_Client.GetProxyCredentials(&strUser, &strPassword);
    EXPECT_EQ(strUser, "u");
    EXPECT_EQ(strPassword, c.pszPassword) << c.strStored;
  }

  // A password read in the encoded form is written back protected where the system has the
  // data protection, and encoded where it has none (Windows 98).
  for (const char *pszProfile : {"XP", "98"}) {
    Reset(pszProfile);
    WriteHost(SetupIniHost(), "[Common]\r\nNetPwd=b?cGEgc3M=\r\n");
    ASSERT_EQ(m_sg->ReadInstalled(), 0u);
    ASSERT_EQ(m_sg->WriteSetupIni(), 0u);
    char szStored[4096];
    GetPrivateProfileStringA("Common", "NetPwd", "", szStored, sizeof szStored, kSetupIni);
    EXPECT_EQ(std::string(szStored, 2), strcmp(pszProfile, "XP") == 0 ? "p?" : "b?") << pszProfile << szStored;
    std::vector<char> vPassword(64, '\0');
    DecodePassword(vPassword.data(), szStored, (DWORD)vPassword.size());
    EXPECT_STREQ(vPassword.data(), "pa ss") << pszProfile;
  }
}

TEST_F(ConfigTest, AdminIniChangesOnlyTheConnectionSettingsItNames) {
  m_sg->m_bAlreadyInstalled = true;
  WriteHost(SetupIniHost(), "[Common]\r\nServersDefPriorities=main\r\nNetAcc=2\r\nNetIP=proxy.local\r\n"
                            "NetPort=3128\r\nNetUser=joe\r\nNetPwd=b?czNjcmV0\r\n");
  ASSERT_EQ(m_sg->ReadInstalled(), 0u);
  const std::string strAdminHost = DriveC(std::string(kSetupFolder) + "/admin/admin.ini");

  const struct {
    const char *pszAdmin;
    int nKind;
    const char *pszHost;
    int nPort;
    const char *pszPassword;
    const char *pszPriorities;
    int nVerbosity;
  } cases[] = {
      // No network keys: everything stays.
      {"[Common.setupini.upd]\r\nLogVerbosity=3\r\n", NETACC_HTTP, "proxy.local", 3128, "s3cret", "main", 3},
      // Only the sections meant for an installed product count.
      {"[Common.setupini]\r\nNetAcc=0\r\nServersDefPriorities=mirror\r\n", NETACC_HTTP, "proxy.local", 3128, "s3cret",
       "main", 2},
      // What it names overrides; an empty priority list is the default order.
      {"[Common.setupini.upd]\r\nNetAcc=3\r\nNetIP=socks.local\r\nServersDefPriorities=\r\nNetPwd=\r\n", NETACC_SOCKS4,
       "socks.local", 3128, "", "mirror,main", 2},
  };
  for (const auto &c : cases) {
    ResetGlobals();
    m_sg->m_nLogVerbosity = 2;
    ASSERT_EQ(m_sg->ReadInstalled(), 0u);
    WriteHost(strAdminHost, c.pszAdmin);
    ASSERT_EQ(m_sg->ReadAdminIni(), 0u);
    int nKind, nPort;
    std::string strHost, strUser, strPassword;
    Proxy(&nKind, &strHost, &nPort, &strUser, &strPassword);
    EXPECT_EQ(nKind, c.nKind) << c.pszAdmin;
    EXPECT_EQ(strHost, c.pszHost) << c.pszAdmin;
    EXPECT_EQ(nPort, c.nPort) << c.pszAdmin;
    EXPECT_EQ(strUser, "joe") << c.pszAdmin;
    EXPECT_EQ(strPassword, c.pszPassword) << c.pszAdmin;
    EXPECT_EQ(Priorities(), c.pszPriorities) << c.pszAdmin;
    EXPECT_EQ(m_sg->m_nLogVerbosity, c.nVerbosity) << c.pszAdmin;
  }
}

TEST_F(ConfigTest, AdministratorsPresetsInARunFromASelfExtractingPackage) {
  SGW32P &sg = *m_sg;
  sg.m_strSourcePath = "C:\\src";
  const std::string strAdmin = DriveC("src/admin.ini");
  const struct {
    const char *pszAdmin;
    int nUiMode;
    bool bRebootAllowed, bAskForReboot;
    int nTimeout;
  } cases[] = {
      {"[Admin]\r\n", UI_WIZARD, false, true, 0},  // no "NoReboot": no restart
      {"[Admin]\r\nSilentInstallation=1\r\nVerySilentInstallation=1\r\nNoReboot=0\r\n", UI_VERYSILENT, true, true, 0},
      {"[Admin]\r\nSilentInstallation=1\r\nNoReboot=0\r\nReboot=120\r\n", UI_SILENT, true, false, 120},
      {"[Admin]\r\nNoReboot=0\r\nReboot=no\r\n", UI_WIZARD, false, true, 0},
      {"[Admin]\r\nAskForReboot=0\r\nReboot=ASK\r\n", UI_WIZARD, true, true, 0},
  };
  for (const auto &c : cases) {
    sg.m_nUiMode = UI_WIZARD;
    sg.m_bRebootAllowed = sg.m_bAskForReboot = true;
    sg.m_nRebootTimeout = 0;
    sg.SetDldSrc(DLDSRC_SFX);
    WriteHost(strAdmin, c.pszAdmin);
    ASSERT_EQ(sg.ReadAdminIni(), 0u);
    EXPECT_EQ(sg.m_nUiMode, c.nUiMode) << c.pszAdmin;
    EXPECT_EQ(sg.m_bRebootAllowed, c.bRebootAllowed) << c.pszAdmin;
    EXPECT_EQ(sg.m_bAskForReboot, c.bAskForReboot) << c.pszAdmin;
    EXPECT_EQ(sg.m_nRebootTimeout, c.nTimeout) << c.pszAdmin;
  }

  // Folders, accounts and the language.  The update service's password, when admin.ini gives
  // none, is the service's password as decoded once (here a password that itself begins "b?").
  WriteHost(strAdmin, "[Admin]\r\nPath=%PRGFILES%\\Other\r\nSvcAccount=DOM\\svc\r\nSvcPassword=b?Yj9abTl2\r\n"
                      "ScheduleBoottimeScan=1\r\n[Languages.ini]\r\nEngine=1051\r\n");
  ASSERT_EQ(sg.ReadAdminIni(), 0u);
  EXPECT_EQ(sg.m_strProgramPath, "C:\\Program Files\\Other");
  EXPECT_EQ(sg.m_strSvcAccount, "DOM\\svc");
  EXPECT_EQ(sg.m_strSvcPassword, "b?Zm9v");
  EXPECT_EQ(sg.m_strUpdSvcAccount, "DOM\\svc");
  EXPECT_EQ(sg.m_strUpdSvcPassword, "b?Zm9v");
  EXPECT_TRUE(sg.m_bScheduleBootScan);
  EXPECT_EQ(sg.m_wLanguage, 1029);  // Slovak, normalised like every other language

  WriteHost(strAdmin, "[Admin]\r\nUpdSvcAccount=upd\r\nUpdSvcPassword=plain\r\n[Languages.ini]\r\nEngine=1036\r\n");
  ASSERT_EQ(sg.ReadAdminIni(), 0u);
  EXPECT_EQ(sg.m_strSvcAccount, "");
  EXPECT_EQ(sg.m_strUpdSvcAccount, "upd");
  EXPECT_EQ(sg.m_strUpdSvcPassword, "plain");
  EXPECT_EQ(sg.m_wLanguage, 1033);

  // The same file in a run from the update servers (read from the setup folder's admin
  // folder) changes only the connection settings; an uninstallation reads nothing.
  sg.m_wLanguage = 1031;
  sg.m_nUiMode = UI_WIZARD;
  sg.m_strProgramPath = "C:\\Program Files\\Brenn Software\\Tovak4";
  WriteHost(DriveC(std::string(kSetupFolder) + "/admin/admin.ini"),
            "[Admin]\r\nVerySilentInstallation=1\r\n[Languages.ini]\r\nEngine=1029\r\n[Common.setupini]\r\nNetAcc=0\r\n");
  sg.SetDldSrc(DLDSRC_INET);
  sg.SetOperation(INST_OP_UNINSTALL);
  ASSERT_EQ(sg.ReadAdminIni(), 0u);
  int nKind;
  Proxy(&nKind, nullptr, nullptr);
  EXPECT_EQ(nKind, NETACC_NOT_SET);
  sg.SetOperation(INST_OP_UPDATE);
  ASSERT_EQ(sg.ReadAdminIni(), 0u);
  Proxy(&nKind, nullptr, nullptr);
  EXPECT_EQ(nKind, NETACC_DIRECT);
  EXPECT_EQ(sg.m_nUiMode, UI_WIZARD);
  EXPECT_EQ(sg.m_wLanguage, 1031);
}

TEST_F(ConfigTest, TheProductsRegistryValues) {
  NEEDS_MACHINE_CONTROL("a Windows 98 machine");
  // An OEM edition's key, which no test has made yet.
  auto useOemKey = [this] {
    m_sg->m_strOemId = "reg";
    m_sg->InitRegistryKey();
  };
  auto value = [this](const char *pszValue) {
    char sz[MAX_PATH] = "";
    DWORD cb = sizeof sz, dwType = 0;
    HKEY hKey;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, m_sg->m_strProductKey.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
      return std::string("<no key>");
    LONG n = RegQueryValueExA(hKey, pszValue, nullptr, &dwType, (BYTE *)sz, &cb);
    RegCloseKey(hKey);
    if (n != ERROR_SUCCESS) return std::string("<none>");
    if (dwType == REG_DWORD) return std::to_string(*(DWORD *)sz);
    return std::string(sz);
  };
  useOemKey();
  SGW32P &sg = *m_sg;

  // Nothing in a download run, nor for a part set without the program and setup parts.
  sg.SetOperation(INST_OP_UPDATE_GET_PACKAGES);
  ASSERT_EQ(sg.WriteProductRegistry(), 0u);
  EXPECT_EQ(value("SetupVersion"), "<no key>");
  sg.SetOperation(INST_OP_UPDATE);
  g_PackageManager.m_PartSet.ClearAll();
  g_PackageManager.m_PartSet.SetBit(PART_RZB, true);
  ASSERT_EQ(sg.WriteProductRegistry(), 0u);
  EXPECT_EQ(value("SetupVersion"), "<no key>");

  g_PackageManager.m_PartSet.SetBit(PART_SETUP, true);
  ASSERT_EQ(sg.WriteProductRegistry(), 0u);
  EXPECT_EQ(value("Label"), "Jan2004");
  EXPECT_EQ(value("Tovak4DataFolder"), "C:\\Program Files\\Brenn Software\\Tovak4\\DATA");
  EXPECT_EQ(value("Tovak4SkinFolder"), "C:\\Program Files\\Brenn Software\\Tovak4\\DATA\\Skin");
  EXPECT_EQ(value("Version"), "4.1");
  EXPECT_EQ(value("VersionShort"), "4.1");
  EXPECT_EQ(value("SetupVersion"), "342");
  EXPECT_EQ(value("Tovak4ProgramFolder"), "C:\\Program Files\\Brenn Software\\Tovak4");
  EXPECT_EQ(value("Product"), "wq_lum");
  EXPECT_EQ(value("OSPlatform"), "<none>");  // written by an installation only
  EXPECT_TRUE(SetupLogHas("Set registry: Software\\Brenn Software\\Tovak\\reg\\4.0\\Label=Jan2004"));
  EXPECT_TRUE(SetupLogHas("Set registry: Software\\Brenn Software\\Tovak\\reg\\4.0\\SetupVersion=342"));
  for (size_t i = 0; i < g_SetupLog.GetCount(); ++i) {
    EXPECT_EQ(g_SetupLog.GetEntry(i).m_strText.find("Tovak4ProgramFolder="), std::string::npos);
    EXPECT_EQ(g_SetupLog.GetEntry(i).m_strText.find("Product="), std::string::npos);
  }

  // An installation records the system: Windows XP is NT 5.1, Windows 98 is platform 1 4.10.
  for (const char *pszProfile : {"XP", "98"}) {
    Reset(pszProfile);
    useOemKey();
    m_sg->SetOperation(INST_OP_INSTALL);
    ASSERT_EQ(m_sg->WriteProductRegistry(), 0u);
    bool bNt = strcmp(pszProfile, "XP") == 0;
    EXPECT_EQ(value("OSPlatform"), bNt ? "2" : "1") << pszProfile;
    EXPECT_EQ(value("OSVersion"), std::to_string(bNt ? 0x50001 : 0x4000A)) << pszProfile;
  }
}

TEST_F(ConfigTest, TheProgramFolderAndTheLanguageOfAnInstalledProduct) {
  // An earlier version's value name is taken over.
  ASSERT_EQ(SetRegString(kProductKey, "Tovak4ProgramPath", "D:\\Old"), ERROR_SUCCESS);
  ASSERT_EQ(m_sg->ReadInstalled(), 0u);
  EXPECT_EQ(m_sg->m_strProgramPath, "D:\\Old");
  char sz[MAX_PATH] = "";
  DWORD cb = sizeof sz;
  HKEY hKey;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_READ, &hKey), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExA(hKey, "Tovak4ProgramFolder", nullptr, nullptr, (BYTE *)sz, &cb), ERROR_SUCCESS);
  RegCloseKey(hKey);
  EXPECT_STREQ(sz, "D:\\Old");

  // The UI language of the product's own configuration file is taken as it is.
  ASSERT_EQ(DeleteRegValue(kProductKey, "Tovak4ProgramPath"), ERROR_SUCCESS);
  ASSERT_EQ(SetRegString(kProductKey, "Tovak4ProgramFolder", "C:\\Program Files\\Brenn Software\\Tovak4"),
            ERROR_SUCCESS);
  WriteHost(DriveC("Program Files/Brenn Software/Tovak4/DATA/tovak4.ini"), "[Languages]\r\nEngine=1051\r\n");
  ASSERT_EQ(m_sg->ReadInstalled(), 0u);
  EXPECT_EQ(m_sg->m_wLanguage, 1051);
}

TEST_F(ConfigTest, SetupIniIsSharedWithTheProgramsOwnIniCode) {
  g_DownloadManager.m_Client.SetProxy(NETACC_HTTP, "proxy.local", 8080);
  std::string strLong(200, 'x');  // long enough to make the protected form pass 255 characters
  g_DownloadManager.m_Client.SetProxyCredentials("joe", strLong.c_str());
  ASSERT_EQ(m_sg->WriteSetupIni(), 0u);
  char szStored[4096];
  DWORD nStored = GetPrivateProfileStringA("Common", "NetPwd", "", szStored, sizeof szStored, kSetupIni);
  ASSERT_GT(nStored, 255u);

  // The program's own writer rewrites the file around the long line, and the own reader finds
  // what the profile functions wrote.
  ASSERT_TRUE(IniWriteString("UpdateSummary", "LastErrorMsg", "none", kSetupIni));
  ASSERT_TRUE(IniWriteString("Common", "GUID", "g-1", kSetupIni));
  char szValue[256];
  EXPECT_EQ(IniGetString("Common", "NetUser", "", szValue, sizeof szValue, kSetupIni), 3u);
  EXPECT_STREQ(szValue, "joe");
  EXPECT_EQ(IniGetInt("DownloadSettings", "Speed", 0, kSetupIni), 33);

  // And the profile functions still read the long line whole after that rewrite and after one
  // of their own.
  ASSERT_TRUE(WritePrivateProfileStringA("Common", "NetPort", "3128", kSetupIni));
  ResetGlobals();
  ASSERT_EQ(m_sg->ReadInstalled(), 0u);
  std::string strPassword;
  g_DownloadManager.m_Client.GetProxyCredentials(nullptr, &strPassword);
  EXPECT_EQ(strPassword, strLong);
  EXPECT_EQ(m_sg->m_strGuid, "g-1");
  int nPort;
  Proxy(nullptr, nullptr, &nPort);
  EXPECT_EQ(nPort, 3128);
  EXPECT_NE(ReadSetupIni().find("[UpdateSummary]\r\nLastErrorMsg=none\r\n"), std::string::npos);
}

}  // namespace
