// Starting programs, the restart request and the product's services through the helpers, with
// the service stand-in as the product's service program.
#include "standin_fixture.h"

#include <winsvc.h>

#include "foundation/filutil.h"
#include "foundation/regutil.h"
#include "foundation/setuplog.h"
#include "foundation/svcutil.h"

namespace {

class SvcTest : public StandInTest {
protected:
  void SetUp() override {
    StandInTest::SetUp();
    m_strOut = m_strRoot + "/child.out";
    setenv("W32CHILD_OUT", m_strOut.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("W32CHILD_OUT");
    StandInTest::TearDown();
  }

  // The service stand-in as the product's service, recording into C:\records\svc.txt.
  std::string ServiceLine(const std::string &strOptions = "") {
    CreateDirectoryA("C:\\records", nullptr);
    return Place(W32_SVC_STANDIN, "wupServ.exe") + " --record C:\\records\\svc.txt" +
           (strOptions.empty() ? "" : " " + strOptions);
  }
  std::string ServiceRecord() const { return ReadHost(DriveC("records/svc.txt")); }

  // The configuration the manager keeps for a service.
  struct Config {
    DWORD dwType = 0, dwStart = 0;
    std::string strPath, strDependencies, strAccount;
  };
  static Config ConfigOf(const char *pszService) {
    Config c;
    SC_HANDLE hManager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE h = hManager ? OpenServiceA(hManager, pszService, SERVICE_QUERY_CONFIG) : nullptr;
    std::vector<BYTE> buffer(8192);
    DWORD cb = 0;
    if (h && QueryServiceConfigA(h, (QUERY_SERVICE_CONFIGA *)buffer.data(), DWORD(buffer.size()), &cb)) {
      auto *p = (QUERY_SERVICE_CONFIGA *)buffer.data();
      c.dwType = p->dwServiceType;
      c.dwStart = p->dwStartType;
      c.strPath = p->lpBinaryPathName;
      for (const char *d = p->lpDependencies; *d; d += strlen(d) + 1) c.strDependencies += std::string(d) + ";";
      c.strAccount = p->lpServiceStartName;
    }
    if (h) CloseServiceHandle(h);
    if (hManager) CloseServiceHandle(hManager);
    return c;
  }

  std::string m_strOut;
};

TEST_F(SvcTest, ProgramsPathsWithBlanksAreQuoted) {
  struct Case {
    const char *pszLine, *pszQuoted;
  } cases[] = {
      {"C:\\Program Files\\Brenn Software\\Tovak4\\sched.exe /A:*",
       "\"C:\\Program Files\\Brenn Software\\Tovak4\\sched.exe\" /A:*"},
      {"C:\\Program Files\\x\\copy64.EXE", "\"C:\\Program Files\\x\\copy64.EXE\""},
      {"C:\\Tools\\a.exe b c", "C:\\Tools\\a.exe b c"},
      {"\"C:\\Program Files\\a.exe\" b", "\"C:\\Program Files\\a.exe\" b"},
      {"rundll32 C:\\Program Files\\x.dll,Run", "rundll32 C:\\Program Files\\x.dll,Run"},
      {"C:\\My.exes\\Prog Files\\b.exe -x", "\"C:\\My.exes\\Prog Files\\b.exe\" -x"},
  };
  for (const Case &c : cases) EXPECT_EQ(QuoteProgramPath(c.pszLine), c.pszQuoted) << c.pszLine;
}

TEST_F(SvcTest, ExecutingPrograms) {
  EXPECT_FALSE(sysExecute("C:\\nothing.exe /x", true));
  EXPECT_TRUE(Logged("ERROR:Not executed:C:\\nothing.exe /x, code:0x00000002", LOG_MIN));

  // "C:\Program.exe" would be found first if the path were not quoted.
  std::string strSched = Place(W32_TEST_CHILD, "sched.exe");
  Place(W32_TEST_CHILD, "Program.exe", "C:");
  ASSERT_TRUE(sysExecute((strSched + " record /A:*").c_str(), true));
  EXPECT_NE(ReadHost(m_strOut).find(strSched), std::string::npos) << ReadHost(m_strOut);
  EXPECT_TRUE(Logged("Executing:\"" + strSched + "\" record /A:*", LOG_VRB));
  EXPECT_TRUE(Logged("Executed:\"" + strSched + "\" record /A:*", LOG_VRB));

  // Without waiting the call returns once the program has started; it runs on (its record comes
  // afterwards, and is waited for here so that it is done with the machine before the test ends).
  std::remove(m_strOut.c_str());
  ASSERT_TRUE(sysExecute((strSched + " record later").c_str(), false));
  for (int i = 0; i < 500 && ReadHost(m_strOut).find("later") == std::string::npos; ++i) Sleep(10);
  EXPECT_NE(ReadHost(m_strOut).find("later"), std::string::npos);
}

TEST_F(SvcTest, TheServiceOfTheProductForSystem) {
  const std::string strLine = ServiceLine();
  ASSERT_EQ(svcInstallAsSystem("qtxUpdSv", "tovak! Update Service", strLine.c_str(), "qtxMon2;RpcSS;"), 0u);
  EXPECT_TRUE(Logged("Service qtxUpdSv installed", LOG_VRB));
  Config c = ConfigOf("qtxUpdSv");
  EXPECT_EQ(c.dwType, DWORD(SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS));
  EXPECT_EQ(c.dwStart, DWORD(SERVICE_AUTO_START));
  EXPECT_EQ(c.strPath, QuoteProgramPath(strLine.c_str()));
  EXPECT_EQ(c.strPath[0], '"');
  EXPECT_EQ(c.strDependencies, "qtxMon2;RpcSS;");
  EXPECT_EQ(c.strAccount, "LocalSystem");
  EXPECT_TRUE(svcIsInstalled("qtxUpdSv"));
  EXPECT_FALSE(svcIsRunning("qtxUpdSv"));

  // Its dependency qtxMon2 is not there yet; with it the service starts.
  EXPECT_EQ(svcStart("qtxUpdSv"), DWORD(ERROR_SERVICE_DEPENDENCY_DELETED));
  ASSERT_EQ(svcInstallAsSystem("qtxMon2", "tovak! Monitor", ServiceLine().c_str(), ""), 0u);
  EXPECT_EQ(ConfigOf("qtxMon2").strDependencies, "");
  ASSERT_EQ(svcStart("qtxUpdSv"), 0u);
  EXPECT_TRUE(svcIsRunning("qtxUpdSv"));
  EXPECT_TRUE(svcIsRunning("qtxMon2"));
  EXPECT_EQ(svcStart("qtxUpdSv"), DWORD(ERROR_SERVICE_ALREADY_RUNNING));

  // Installing it again changes nothing and still counts as installed.
  m_lines.clear();
  ASSERT_EQ(svcInstallAsSystem("qtxUpdSv", "Other", "C:\\other.exe", nullptr), 0u);
  EXPECT_TRUE(Logged("Service qtxUpdSv installed", LOG_VRB));
  EXPECT_EQ(ConfigOf("qtxUpdSv").strPath, c.strPath);

  EXPECT_EQ(svcStop("qtxMon2"), DWORD(ERROR_DEPENDENT_SERVICES_RUNNING));
  ASSERT_EQ(svcStop("qtxUpdSv"), 0u);
  EXPECT_FALSE(svcIsRunning("qtxUpdSv"));
  ASSERT_EQ(svcUninstall("qtxUpdSv"), 0u);
  EXPECT_TRUE(Logged("Service qtxUpdSv uninstalled", LOG_VRB));
  EXPECT_FALSE(svcIsInstalled("qtxUpdSv"));
  m_lines.clear();
  EXPECT_EQ(svcUninstall("qtxUpdSv"), 0u);
  EXPECT_TRUE(Logged("Service qtxUpdSv uninstalled", LOG_VRB));
  EXPECT_EQ(svcStart("qtxUpdSv"), DWORD(ERROR_SERVICE_DOES_NOT_EXIST));
}

TEST_F(SvcTest, AServiceForAnAccountOfTheComputer) {
  W32Profile p = DefaultProfile("XP");
  strcpy(p.szComputerName, "PC1");
  MakeMachine(p);
  ASSERT_TRUE(W32SetUserAccount("svcuser", FALSE));
  ASSERT_EQ(svcInstall("wupServ", "tovak! Service", ServiceLine().c_str(), nullptr, "svcuser", "secret"), 0u);
  EXPECT_TRUE(
      Logged("User 'PC1\\svcuser' has been granted SeServiceLogonRight for service 'wupServ'", LOG_DBG));
  Config c = ConfigOf("wupServ");
  EXPECT_EQ(c.strAccount, "PC1\\svcuser");
  EXPECT_EQ(c.dwType, DWORD(SERVICE_WIN32_OWN_PROCESS));  // not interactive
  ASSERT_EQ(svcStart("wupServ"), 0u);
  EXPECT_NE(ServiceRecord().find("user svcuser"), std::string::npos) << ServiceRecord();

  // An account with a domain is taken as it is.
  m_lines.clear();
  EXPECT_EQ(svcInstall("Other", "Other", ServiceLine().c_str(), nullptr, "DOM\\svcuser", nullptr),
            DWORD(ERROR_INVALID_SERVICE_ACCOUNT));
  EXPECT_TRUE(Logged("Service Other NOT installed, error code: 0x00000421", LOG_MIN));
  bool bNamed = false;
  for (const Line &l : m_lines) bNamed |= l.strText.find("'DOM\\svcuser'") != std::string::npos;
  EXPECT_TRUE(bNamed);
}

TEST_F(SvcTest, AServiceMarkedForDeletionIsNoInstalledService) {
  ASSERT_EQ(svcInstallAsSystem("wupServ", "tovak! Service", ServiceLine("--refuse-stop").c_str(), nullptr), 0u);
  ASSERT_EQ(svcStart("wupServ"), 0u);
  // It refuses the stop; the uninstall only marks it.
  EXPECT_EQ(svcStop("wupServ"), DWORD(ERROR_INVALID_SERVICE_CONTROL));
  ASSERT_EQ(svcUninstall("wupServ"), 0u);
  EXPECT_TRUE(svcIsInstalled("wupServ"));
  W32SetClock(W32_CLOCK_VIRTUAL, 1700000000);  // the wait for it to go costs no time
  m_lines.clear();
  EXPECT_EQ(svcInstallAsSystem("wupServ", "tovak! Service", ServiceLine().c_str(), nullptr),
            DWORD(ERROR_SERVICE_MARKED_FOR_DELETE));
  EXPECT_TRUE(Logged("Service wupServ NOT installed, error code: 0x00000430", LOG_MIN));
}

TEST_F(SvcTest, StartingAndStoppingFollowTheService) {
  struct Case {
    DWORD dwHint, dwPoll;
  } polls[] = {{30000, 3000}, {200000, 10000}, {0, 1000}, {5000, 1000}, {15000, 1500}};
  for (const Case &c : polls) EXPECT_EQ(svcPollInterval(c.dwHint), c.dwPoll) << c.dwHint;

  // Progress by checkpoints within the wait hint, then running; stop pending likewise.
  ASSERT_EQ(svcInstallAsSystem("Steps", "Steps", ServiceLine("--start-hint 1500 --start-steps 2 --stop-steps 2 "
                                                             "--step-ms 300")
                                                      .c_str(),
                               nullptr),
            0u);
  EXPECT_EQ(svcStart("Steps"), 0u);
  EXPECT_EQ(svcStop("Steps"), 0u);
  EXPECT_NE(ServiceRecord().find("stopped"), std::string::npos);

  // A service that stops with an error, or stops starting, is not reported as started.
  ASSERT_EQ(svcInstallAsSystem("Fails", "Fails", ServiceLine("--fail-start 1064").c_str(), nullptr), 0u);
  EXPECT_EQ(svcStart("Fails"), DWORD(ERROR_EXCEPTION_IN_SERVICE));
  W32SetClock(W32_CLOCK_VIRTUAL, 1700000000);
  ASSERT_EQ(svcInstallAsSystem("Stall", "Stall", ServiceLine("--stall --start-hint 1000").c_str(), nullptr), 0u);
  EXPECT_EQ(svcStart("Stall"), DWORD(ERROR_SERVICE_REQUEST_TIMEOUT));
}

TEST_F(SvcTest, TooManyDependenciesAreRefused) {
  std::string strDependencies(260, 'a');
  EXPECT_EQ(svcInstallAsSystem("Svc", "Svc", ServiceLine().c_str(), strDependencies.c_str()),
            DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(svcIsInstalled("Svc"));
}

TEST_F(SvcTest, Windows98KeepsItsServicesInRunServices) {
  UseProfile("98");
  const std::string strLine = ServiceLine();
  ASSERT_EQ(svcInstall("wupServ", "tovak! Service", strLine.c_str(), nullptr, nullptr, nullptr), 0u);
  char sz[512];
  ASSERT_EQ(regGetString(HKEY_LOCAL_MACHINE, REG_RUNSERVICES_KEY, "wupServ", sz, sizeof sz, false), 0u);
  EXPECT_EQ(std::string(sz), QuoteProgramPath(strLine.c_str()));
  EXPECT_TRUE(svcIsInstalled("wupServ"));
  EXPECT_FALSE(svcIsRunning("wupServ"));
  EXPECT_EQ(svcStart("wupServ"), 0u);
  EXPECT_EQ(svcStop("wupServ"), 0u);

  // The restart starts it as a program of its own (it is no service there).
  std::string strOut;
  ASSERT_EQ(MachineTool("restart", &strOut), 0) << strOut;
  EXPECT_NE(strOut.find("startup HKLM\\RunServices\\wupServ"), std::string::npos) << strOut;
  for (int i = 0; i < 200 && ServiceRecord().empty(); ++i) Sleep(20);
  EXPECT_EQ(ServiceRecord(), "standalone 120\r\n");

  ASSERT_EQ(svcUninstall("wupServ"), 0u);
  EXPECT_FALSE(svcIsInstalled("wupServ"));
}

TEST_F(SvcTest, RestartRequests) {
  sysRestartWindowsWith("tovak! Setup requires Windows to be restarted.", 30);
  EXPECT_TRUE(Logged("Restart windows", LOG_VRB));
  W32ShutdownRequest r;
  ASSERT_TRUE(W32GetShutdownRequest(&r));
  EXPECT_STREQ(r.szCaller, "InitiateSystemShutdownA");
  EXPECT_TRUE(r.bReboot);
  EXPECT_FALSE(r.bForce);
  EXPECT_EQ(r.dwTimeout, 30u);
  EXPECT_STREQ(r.szMessage, "tovak! Setup requires Windows to be restarted.");
  // The privilege is off again afterwards.
  EXPECT_FALSE(ExitWindowsEx(EWX_REBOOT, 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PRIVILEGE_NOT_HELD));

  UseProfile("98");
  sysRestartWindowsWith("restart", 30);
  ASSERT_TRUE(W32GetShutdownRequest(&r));
  EXPECT_STREQ(r.szCaller, "ExitWindowsEx");
  EXPECT_EQ(r.dwFlags, DWORD(EWX_REBOOT));
}

TEST_F(SvcTest, OutlooksExtensionCache) {
  char szLocal[MAX_PATH];
  ASSERT_EQ(regGetString(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                         "Local AppData", szLocal, sizeof szLocal, false),
            0u);
  std::string strFile = std::string(szLocal) + "\\Microsoft\\Outlook\\EXTEND.DAT";
  ASSERT_EQ(filCreatePath((std::string(szLocal) + "\\Microsoft\\Outlook").c_str(), nullptr), 0u);
  PutFile(strFile.c_str(), "cache");
  SetFileAttributesA(strFile.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(sysDeleteOutlookCache(), 0u);
  EXPECT_FALSE(Exists(strFile.c_str()));

  UseProfile("98");
  CreateDirectoryA("C:\\WINDOWS\\Application Data\\Microsoft", nullptr);
  CreateDirectoryA("C:\\WINDOWS\\Application Data\\Microsoft\\Outlook", nullptr);
  PutFile("C:\\WINDOWS\\Application Data\\Microsoft\\Outlook\\EXTEND.DAT", "cache");
  EXPECT_EQ(sysDeleteOutlookCache(), 0u);
  EXPECT_FALSE(Exists("C:\\WINDOWS\\Application Data\\Microsoft\\Outlook\\EXTEND.DAT"));
}

}  // namespace
