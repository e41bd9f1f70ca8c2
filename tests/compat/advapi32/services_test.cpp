// The service control manager: entries in the registry, real service processes (the service
// stand-in), states, controls, deletion while open, accounts and access.
#include "process_fixture.h"

#include <windows.h>
#include <ntsecapi.h>
#include <winsvc.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

const char kProgramFolder[] = "C:\\Program Files\\Brenn Software\\Tovak4";

class ServiceTest : public ProcessTest {
protected:
  void SetUp() override {
    ProcessTest::SetUp();
    InstallStandIn();
    m_hManager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(m_hManager, nullptr) << GetLastError();
  }
  void TearDown() override {
    if (m_hManager) CloseServiceHandle(m_hManager);
    W32ShutdownServices();
    ProcessTest::TearDown();
  }

  // The service stand-in as the product's program in its folder (with blanks in the path).
  void InstallStandIn() {
    CreateDirectoryA("C:\\records", nullptr);
    std::string strHost = DriveC("Program Files/Brenn Software/Tovak4/wupServ.exe");
    std::filesystem::create_directories(std::filesystem::path(strHost).parent_path());
    std::filesystem::copy_file(W32_SVC_STANDIN, strHost, std::filesystem::copy_options::overwrite_existing);
  }

  // In a folder of its own, where every user may create files.
  std::string RecordPath() const { return "C:\\records\\svc.txt"; }
  std::string StandInLine(const std::string &strOptions = "") const {
    return std::string("\"") + kProgramFolder + "\\wupServ.exe\" --record " + RecordPath() +
           (strOptions.empty() ? "" : " " + strOptions);
  }
  std::vector<std::string> RecordLines() const { return Lines(ReadHost(DriveC("records/svc.txt"))); }

  SC_HANDLE Create(const char *pszName, const std::string &strLine, const char *pszDependencies = nullptr,
                   const char *pszAccount = nullptr, DWORD dwStart = SERVICE_DEMAND_START) {
    return CreateServiceA(m_hManager, pszName, pszName, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, dwStart,
                          SERVICE_ERROR_NORMAL, strLine.c_str(), nullptr, nullptr, pszDependencies, pszAccount,
                          nullptr);
  }

  // Polls the status until it leaves the pending states (or 20 s pass).
  static SERVICE_STATUS Settle(SC_HANDLE h) {
    SERVICE_STATUS s{};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
      EXPECT_TRUE(QueryServiceStatus(h, &s));
      if (s.dwCurrentState == SERVICE_RUNNING || s.dwCurrentState == SERVICE_STOPPED) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return s;
  }

  static DWORD StartError(SC_HANDLE h) { return StartServiceA(h, 0, nullptr) ? 0 : GetLastError(); }
  static DWORD StopError(SC_HANDLE h, SERVICE_STATUS *pStatus = nullptr) {
    SERVICE_STATUS s{};
    BOOL bOk = ControlService(h, SERVICE_CONTROL_STOP, &s);
    if (pStatus) *pStatus = s;
    return bOk ? 0 : GetLastError();
  }

  static bool KeyExists(const std::string &strName) {
    HKEY hKey;
    std::string strKey = "SYSTEM\\CurrentControlSet\\Services\\" + strName;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, strKey.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS) return false;
    RegCloseKey(hKey);
    return true;
  }

  SC_HANDLE m_hManager = nullptr;
};

TEST_F(ServiceTest, EntriesLiveInTheRegistryAsWindowsKeepsThem) {
  SC_HANDLE h = CreateServiceA(m_hManager, "qtxUpdSv", "tovak! Update Service", SERVICE_ALL_ACCESS,
                               SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS, SERVICE_AUTO_START,
                               SERVICE_ERROR_NORMAL, StandInLine().c_str(), nullptr, nullptr, "RpcSs\0EventLog\0\0",
                               nullptr, nullptr);
  ASSERT_NE(h, nullptr) << GetLastError();

  HKEY hKey;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\qtxUpdSv", 0, KEY_READ, &hKey), 0);
  DWORD dwType = 0, dw = 0, cb = sizeof dw;
  EXPECT_EQ(RegQueryValueExA(hKey, "Type", nullptr, &dwType, (BYTE *)&dw, &cb), 0);
  EXPECT_EQ(dw, DWORD(0x110));
  cb = sizeof dw;
  EXPECT_EQ(RegQueryValueExA(hKey, "Start", nullptr, &dwType, (BYTE *)&dw, &cb), 0);
  EXPECT_EQ(dw, DWORD(SERVICE_AUTO_START));
  char sz[512];
  cb = sizeof sz;
  EXPECT_EQ(RegQueryValueExA(hKey, "ImagePath", nullptr, &dwType, (BYTE *)sz, &cb), 0);
  EXPECT_EQ(dwType, DWORD(REG_EXPAND_SZ));
  EXPECT_EQ(std::string(sz), StandInLine());
  cb = sizeof sz;
  EXPECT_EQ(RegQueryValueExA(hKey, "ObjectName", nullptr, &dwType, (BYTE *)sz, &cb), 0);
  EXPECT_STREQ(sz, "LocalSystem");
  cb = sizeof sz;
  EXPECT_EQ(RegQueryValueExA(hKey, "DependOnService", nullptr, &dwType, (BYTE *)sz, &cb), 0);
  EXPECT_EQ(dwType, DWORD(REG_MULTI_SZ));
  EXPECT_EQ(std::string(sz, cb), std::string("RpcSs\0EventLog\0\0", 16));
  RegCloseKey(hKey);

  // The configuration as the manager reports it: a buffer too small first.
  DWORD cbNeeded = 0;
  EXPECT_FALSE(QueryServiceConfigA(h, nullptr, 0, &cbNeeded));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  std::vector<BYTE> buffer(cbNeeded);
  auto *pConfig = (QUERY_SERVICE_CONFIGA *)buffer.data();
  ASSERT_TRUE(QueryServiceConfigA(h, pConfig, cbNeeded, &cbNeeded));
  EXPECT_EQ(pConfig->dwServiceType, DWORD(0x110));
  EXPECT_EQ(std::string(pConfig->lpBinaryPathName), StandInLine());
  EXPECT_EQ(std::string(pConfig->lpDependencies, 16), std::string("RpcSs\0EventLog\0\0", 16));
  EXPECT_STREQ(pConfig->lpServiceStartName, "LocalSystem");
  EXPECT_STREQ(pConfig->lpDisplayName, "tovak! Update Service");

  // A service that has not run since the restart.
  SERVICE_STATUS s{};
  ASSERT_TRUE(QueryServiceStatus(h, &s));
  EXPECT_EQ(s.dwCurrentState, DWORD(SERVICE_STOPPED));
  EXPECT_EQ(s.dwWin32ExitCode, DWORD(ERROR_SERVICE_NEVER_STARTED));
  CloseServiceHandle(h);
}

TEST_F(ServiceTest, WindowsErrorsOfTheManager) {
  SC_HANDLE h = Create("Svc", StandInLine());
  ASSERT_NE(h, nullptr);
  struct Case {
    const char *pszWhat;
    std::function<bool()> call;
    DWORD dwError;
  } cases[] = {
      {"exists", [&] { return Create("svc", StandInLine()) != nullptr; }, ERROR_SERVICE_EXISTS},
      {"missing", [&] { return OpenServiceA(m_hManager, "nosuch", SERVICE_QUERY_STATUS) != nullptr; },
       ERROR_SERVICE_DOES_NOT_EXIST},
      {"bad name", [&] { return Create("a\\b", StandInLine()) != nullptr; }, ERROR_INVALID_NAME},
      {"account without domain", [&] { return Create("Other", StandInLine(), nullptr, "svcuser") != nullptr; },
       ERROR_INVALID_SERVICE_ACCOUNT},
      {"unknown account", [&] { return Create("Other", StandInLine(), nullptr, ".\\nobody") != nullptr; },
       ERROR_INVALID_SERVICE_ACCOUNT},
      {"display name taken",
       [&] {
         return CreateServiceA(m_hManager, "Other", "Svc", SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                               SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, "x.exe", nullptr, nullptr, nullptr, nullptr,
                               nullptr) != nullptr;
       },
       ERROR_DUPLICATE_SERVICE_NAME},
      {"depends on itself", [&] { return Create("Loop", StandInLine(), "Loop\0\0") != nullptr; },
       ERROR_CIRCULAR_DEPENDENCY},
      {"stop while stopped", [&] { return StopError(h) == 0; }, ERROR_SERVICE_NOT_ACTIVE},
      {"other database", [&] { return OpenSCManagerA(nullptr, "Other", SC_MANAGER_CONNECT) != nullptr; },
       ERROR_DATABASE_DOES_NOT_EXIST},
      {"another machine", [&] { return OpenSCManagerA("\\\\FAR", nullptr, SC_MANAGER_CONNECT) != nullptr; },
       RPC_S_SERVER_UNAVAILABLE},
  };
  for (const Case &c : cases) {
    SetLastError(0);
    EXPECT_FALSE(c.call()) << c.pszWhat;
    EXPECT_EQ(GetLastError(), c.dwError) << c.pszWhat;
  }
  CloseServiceHandle(h);
}

TEST_F(ServiceTest, AServiceRunsAsItsOwnProcessAndStopsOnControl) {
  SC_HANDLE h = Create("Svc", StandInLine("--start-hint 3000 --start-steps 2 --step-ms 50"));
  ASSERT_NE(h, nullptr);
  LPCSTR args[] = {"one", "two"};
  ASSERT_TRUE(StartServiceA(h, 2, args)) << GetLastError();
  SERVICE_STATUS s = Settle(h);
  EXPECT_EQ(s.dwCurrentState, DWORD(SERVICE_RUNNING));
  EXPECT_EQ(s.dwControlsAccepted, DWORD(SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN));
  EXPECT_EQ(StartError(h), DWORD(ERROR_SERVICE_ALREADY_RUNNING));

  SERVICE_STATUS_PROCESS sp{};
  DWORD cb = 0;
  ASSERT_TRUE(QueryServiceStatusEx(h, SC_STATUS_PROCESS_INFO, (BYTE *)&sp, sizeof sp, &cb));
  EXPECT_NE(sp.dwProcessId, 0u);
  EXPECT_NE(sp.dwProcessId, GetCurrentProcessId());

  ASSERT_EQ(StopError(h, &s), 0u);
  EXPECT_EQ(s.dwCurrentState, DWORD(SERVICE_STOP_PENDING));  // the handler's answer
  s = Settle(h);
  EXPECT_EQ(s.dwCurrentState, DWORD(SERVICE_STOPPED));
  EXPECT_EQ(s.dwWin32ExitCode, 0u);
  std::vector<std::string> lines = RecordLines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "main Svc one two");
  EXPECT_EQ(lines[1], "user SYSTEM");
  EXPECT_EQ(lines[2], "control 1");
  EXPECT_EQ(lines[3], "stopped");
  CloseServiceHandle(h);
}

TEST_F(ServiceTest, ControlsTheServiceRefusesOrCannotTakeYet) {
  SC_HANDLE h = Create("Stubborn", StandInLine("--refuse-stop"));
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(StartError(h), 0u);
  EXPECT_EQ(Settle(h).dwCurrentState, DWORD(SERVICE_RUNNING));
  EXPECT_EQ(StopError(h), DWORD(ERROR_INVALID_SERVICE_CONTROL));
  SERVICE_STATUS s;
  EXPECT_TRUE(ControlService(h, SERVICE_CONTROL_INTERROGATE, &s));
  EXPECT_EQ(s.dwCurrentState, DWORD(SERVICE_RUNNING));
  CloseServiceHandle(h);

  SC_HANDLE hStall = Create("Stall", StandInLine("--stall --start-hint 60000"));
  ASSERT_EQ(StartError(hStall), 0u);
  EXPECT_EQ(StopError(hStall), DWORD(ERROR_SERVICE_CANNOT_ACCEPT_CTRL));
  CloseServiceHandle(hStall);
}

TEST_F(ServiceTest, AServiceMarkedForDeletionGoesWhenItStopsAndTheLastHandleCloses) {
  SC_HANDLE h = Create("Svc", StandInLine());
  ASSERT_EQ(StartError(h), 0u);
  ASSERT_EQ(Settle(h).dwCurrentState, DWORD(SERVICE_RUNNING));
  SC_HANDLE hOther = OpenServiceA(m_hManager, "Svc", SERVICE_QUERY_STATUS);
  ASSERT_NE(hOther, nullptr);

  ASSERT_TRUE(DeleteService(h));
  EXPECT_FALSE(DeleteService(h));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SERVICE_MARKED_FOR_DELETE));
  EXPECT_EQ(Create("Svc", StandInLine()), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SERVICE_MARKED_FOR_DELETE));
  EXPECT_FALSE(ChangeServiceConfigA(h, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SERVICE_MARKED_FOR_DELETE));

  // Still running and still open: the entry stays.
  ASSERT_EQ(StopError(h), 0u);
  EXPECT_EQ(Settle(h).dwCurrentState, DWORD(SERVICE_STOPPED));
  EXPECT_EQ(StartError(h), DWORD(ERROR_SERVICE_MARKED_FOR_DELETE));
  CloseServiceHandle(h);
  EXPECT_TRUE(KeyExists("Svc"));  // another handle is open
  CloseServiceHandle(hOther);
  EXPECT_FALSE(KeyExists("Svc"));
  EXPECT_EQ(OpenServiceA(m_hManager, "Svc", SERVICE_QUERY_STATUS), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SERVICE_DOES_NOT_EXIST));
}

TEST_F(ServiceTest, DependenciesStartFirstAndKeepTheirDependentsFromStopping) {
  SC_HANDLE hBase = Create("Base", StandInLine());
  SC_HANDLE hTop = Create("Top", StandInLine(), "Base\0RpcSs\0\0");
  ASSERT_NE(hTop, nullptr);
  ASSERT_EQ(StartError(hTop), 0u);
  EXPECT_EQ(Settle(hBase).dwCurrentState, DWORD(SERVICE_RUNNING));
  EXPECT_EQ(Settle(hTop).dwCurrentState, DWORD(SERVICE_RUNNING));
  EXPECT_EQ(StopError(hBase), DWORD(ERROR_DEPENDENT_SERVICES_RUNNING));
  ASSERT_EQ(StopError(hTop), 0u);
  Settle(hTop);
  EXPECT_EQ(StopError(hBase), 0u);

  // The system's own services run and take no stop.
  SC_HANDLE hRpc = OpenServiceA(m_hManager, "RpcSs", SERVICE_ALL_ACCESS);
  EXPECT_EQ(Settle(hRpc).dwCurrentState, DWORD(SERVICE_RUNNING));
  EXPECT_EQ(StopError(hRpc), DWORD(ERROR_INVALID_SERVICE_CONTROL));

  SC_HANDLE hLost = Create("Lost", StandInLine(), "Gone\0\0");
  EXPECT_EQ(StartError(hLost), DWORD(ERROR_SERVICE_DEPENDENCY_DELETED));
  for (SC_HANDLE x : {hBase, hTop, hRpc, hLost}) CloseServiceHandle(x);
}

TEST_F(ServiceTest, AServiceAccountNeedsTheServiceLogonRight) {
  W32Profile p;
  ASSERT_TRUE(W32FindNamedProfile("XP", &p));
  strcpy(p.szComputerName, "PC1");
  CloseServiceHandle(m_hManager);
  UseNewMachine("pc1", p);
  InstallStandIn();
  m_hManager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  ASSERT_TRUE(W32SetUserAccount("svcuser", FALSE));

  SC_HANDLE h = Create("Svc", StandInLine(), nullptr, "PC1\\svcuser");
  ASSERT_NE(h, nullptr) << GetLastError();
  EXPECT_EQ(StartError(h), DWORD(ERROR_SERVICE_LOGON_FAILED));

  // Granting the right lets the service start as that account.
  BYTE sid[68];
  DWORD cbSid = sizeof sid, cchDomain = 64;
  char szDomain[64];
  SID_NAME_USE use;
  ASSERT_TRUE(LookupAccountNameA(nullptr, "PC1\\svcuser", sid, &cbSid, szDomain, &cchDomain, &use));
  LSA_OBJECT_ATTRIBUTES attributes = {};
  LSA_HANDLE hPolicy = nullptr;
  ASSERT_EQ(LsaOpenPolicy(nullptr, &attributes, POLICY_CREATE_ACCOUNT | POLICY_LOOKUP_NAMES, &hPolicy), 0);
  WCHAR szRight[] = u"SeServiceLogonRight";
  LSA_UNICODE_STRING right = {38, 40, szRight};
  ASSERT_EQ(LsaAddAccountRights(hPolicy, sid, &right, 1), 0);
  LsaClose(hPolicy);
  ASSERT_EQ(StartError(h), 0u);
  EXPECT_EQ(Settle(h).dwCurrentState, DWORD(SERVICE_RUNNING));
  std::vector<std::string> lines = RecordLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "user svcuser");
  CloseServiceHandle(h);
}

TEST_F(ServiceTest, AProcessThatEndsUnannouncedOrNeverTakesTheStart) {
  SC_HANDLE h = Create("Svc", StandInLine());
  ASSERT_EQ(StartError(h), 0u);
  ASSERT_EQ(Settle(h).dwCurrentState, DWORD(SERVICE_RUNNING));
  SERVICE_STATUS_PROCESS sp{};
  DWORD cb;
  ASSERT_TRUE(QueryServiceStatusEx(h, SC_STATUS_PROCESS_INFO, (BYTE *)&sp, sizeof sp, &cb));
  kill(pid_t(sp.dwProcessId), SIGKILL);
  SERVICE_STATUS s = Settle(h);
  for (int i = 0; i < 100 && s.dwCurrentState != SERVICE_STOPPED; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    s = Settle(h);
  }
  EXPECT_EQ(s.dwCurrentState, DWORD(SERVICE_STOPPED));
  EXPECT_EQ(s.dwWin32ExitCode, DWORD(ERROR_PROCESS_ABORTED));
  CloseServiceHandle(h);

  // A program that is no service ends without taking the start.
  SC_HANDLE hPlain = Create("Plain", std::string("\"") + kProgramFolder + "\\wupServ.exe\" --record C:\\plain.txt");
  std::filesystem::copy_file(W32_TEST_CHILD, DriveC("child.exe"));
  ASSERT_TRUE(ChangeServiceConfigA(hPlain, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, "C:\\child.exe",
                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(StartError(hPlain), DWORD(ERROR_SERVICE_REQUEST_TIMEOUT));
  EXPECT_EQ(Settle(hPlain).dwCurrentState, DWORD(SERVICE_STOPPED));
  CloseServiceHandle(hPlain);
}

TEST_F(ServiceTest, ALimitedUserMayLookButNotChange) {
  SC_HANDLE h = Create("Svc", StandInLine());
  CloseServiceHandle(h);
  ASSERT_TRUE(W32SetUserAccount("bob", FALSE));
  W32SetProcessIdentity("bob", 1);
  EXPECT_EQ(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  SC_HANDLE hManager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  ASSERT_NE(hManager, nullptr);
  EXPECT_EQ(OpenServiceA(hManager, "Svc", SERVICE_START), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  SC_HANDLE hQuery = OpenServiceA(hManager, "Svc", SERVICE_QUERY_STATUS | SERVICE_QUERY_CONFIG);
  ASSERT_NE(hQuery, nullptr);
  EXPECT_EQ(StartError(hQuery), DWORD(ERROR_ACCESS_DENIED));
  CloseServiceHandle(hQuery);
  CloseServiceHandle(hManager);
}

TEST_F(ServiceTest, Windows9xHasNoServiceManager) {
  CloseServiceHandle(m_hManager);
  m_hManager = nullptr;
  UseProfile("98");
  EXPECT_EQ(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CALL_NOT_IMPLEMENTED));
}

}  // namespace

namespace {

bool EnableShutdownPrivilege() {
  HANDLE hToken;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &hToken)) return false;
  TOKEN_PRIVILEGES tp{};
  tp.PrivilegeCount = 1;
  tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  bool bOk = LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &tp.Privileges[0].Luid) &&
             AdjustTokenPrivileges(hToken, FALSE, &tp, 0, nullptr, nullptr) && GetLastError() == ERROR_SUCCESS;
  CloseHandle(hToken);
  return bOk;
}

TEST_F(ServiceTest, TheRestartIsRecordedAndTheMachineToolCarriesItOut) {
  SC_HANDLE h = Create("Auto", StandInLine(), nullptr, nullptr, SERVICE_AUTO_START);
  ASSERT_EQ(StartError(h), 0u);
  ASSERT_EQ(Settle(h).dwCurrentState, DWORD(SERVICE_RUNNING));
  SERVICE_STATUS_PROCESS before{}, after{};
  DWORD cb;
  ASSERT_TRUE(QueryServiceStatusEx(h, SC_STATUS_PROCESS_INFO, (BYTE *)&before, sizeof before, &cb));

  // The shutdown privilege must be enabled first.
  EXPECT_FALSE(ExitWindowsEx(EWX_REBOOT, 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PRIVILEGE_NOT_HELD));
  ASSERT_TRUE(EnableShutdownPrivilege());
  char szMessage[] = "tovak! Setup requires Windows to be restarted.";
  ASSERT_TRUE(InitiateSystemShutdownA(nullptr, szMessage, 30, FALSE, TRUE));
  EXPECT_FALSE(InitiateSystemShutdownA(nullptr, szMessage, 30, FALSE, TRUE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHUTDOWN_IN_PROGRESS));
  EXPECT_TRUE(AbortSystemShutdownA(nullptr));
  EXPECT_FALSE(AbortSystemShutdownA(nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_SHUTDOWN_IN_PROGRESS));
  ASSERT_TRUE(InitiateSystemShutdownA(nullptr, szMessage, 30, FALSE, TRUE));

  std::string strOut;
  ASSERT_EQ(RunMachineTool("pending '" + m_strMachine + "'", &strOut), 0) << strOut;
  EXPECT_NE(strOut.find("restart   InitiateSystemShutdownA requested by"), std::string::npos) << strOut;
  EXPECT_NE(strOut.find("notice of 30 s: \"tovak! Setup requires Windows to be restarted.\""), std::string::npos);
  ASSERT_EQ(RunMachineTool("services '" + m_strMachine + "'", &strOut), 0) << strOut;
  EXPECT_NE(strOut.find("Auto                 service  running        auto      LocalSystem"), std::string::npos)
      << strOut;

  // The restart ends the service and starts it again; the request is gone.
  ASSERT_EQ(RunMachineTool("restart '" + m_strMachine + "'", &strOut), 0) << strOut;
  EXPECT_EQ(Settle(h).dwCurrentState, DWORD(SERVICE_RUNNING));
  ASSERT_TRUE(QueryServiceStatusEx(h, SC_STATUS_PROCESS_INFO, (BYTE *)&after, sizeof after, &cb));
  EXPECT_NE(after.dwProcessId, before.dwProcessId);
  std::vector<std::string> lines = RecordLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "main Auto"), 2);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "control 5"), 1);  // the shutdown control
  W32ShutdownRequest r;
  EXPECT_FALSE(W32GetShutdownRequest(&r));
  CloseServiceHandle(h);
}

}  // namespace
