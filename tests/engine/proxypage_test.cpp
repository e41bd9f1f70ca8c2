// The proxy settings page: what each choice gives the run's client, the choices it leaves open,
// a named proxy without an address, and the connection test against the test servers (nginx
// directly, tinyproxy with Basic authentication, dante's SOCKS v4, the fault server's 407
// answers and stalls), with a test cancelled while the run goes on.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "../compat/net_fixture.h"
#include "maint_fixture.h"
#include "res/ids_core.h"
#include "res/ids_maint.h"
#include "toolkit.h"
#include "update/downloadmanager.h"
#include "wizard/pages.h"

namespace {

const char kInternetSettings[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

class ProxyPageTest : public MaintTest {
protected:
  void SetUp() override {
    MaintTest::SetUp();
    g_Setup.m_nOperation = INST_OP_PROXYDLG;  // Cancel leaves the page at once
    Client().SetProxy(NETACC_NOT_SET, nullptr, 0);
    Client().SetProxyCredentials(nullptr, nullptr);
  }
  void TearDown() override {
    Client().SetProxy(NETACC_NOT_SET, "", 0);
    Client().SetProxyCredentials(nullptr, nullptr);
    W32SetClock(W32_CLOCK_REAL, 0);
    MaintTest::TearDown();
  }
  static Movrel &Client() { return g_DownloadManager.m_Client; }

  // Runs the page with the actions, then confirms it; the page's result.
  int Confirm(const std::string &strActions, int nNextButton = 1) {
    On(IDD_PROXY, [=](HWND hDlg) { Do(hDlg, strActions + "; click 5052"); });
    int nPage = 0;
    dlgProxySettings(&nPage, nNextButton);
    return nPage;
  }

  // The run's signed server list in the setup folder, with these servers.
  void WriteServerList(const std::vector<std::string> &urls) {
    std::string strText = "[servers]\r\nmaintenance=0\r\ncount=" + std::to_string(urls.size()) + "\r\n";
    for (size_t i = 0; i < urls.size(); ++i)
      strText += "[server" + std::to_string(i) + "]\r\navailable=1\r\nurl=" + urls[i] + "\r\nname=main" +
                 std::to_string(i + 1) + "\r\nstats=\r\nproducts=wq_lum\r\n";
    toolkit::Bytes data(strText.begin(), strText.end());
    toolkit::SignOptions options;
    options.kind = toolkit::TRAILER_TEXT_DSA;
    std::string strError;
    ASSERT_TRUE(toolkit::AppendTrailer(&data, options, &Key(), &strError)) << strError;
    WriteHost(Host("Setup/servers.def"), std::string(data.begin(), data.end()));
  }
};

TEST_F(ProxyPageTest, EachChoiceGivesTheClientItsSettings) {
  // A client never set up starts on the system's settings when they name a proxy.
  HKEY hKey;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kInternetSettings, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr),
            ERROR_SUCCESS);
  DWORD dwOne = 1;
  RegSetValueExA(hKey, "ProxyEnable", 0, REG_DWORD, (const BYTE *)&dwOne, sizeof dwOne);
  RegCloseKey(hKey);
  bool bSystemFirst = false;
  std::string strConfirm;
  On(IDD_PROXY, [&](HWND hDlg) {
    bSystemFirst = IsDlgButtonChecked(hDlg, IDC_PROXY_SYSTEM) == BST_CHECKED;
    strConfirm = ItemText(hDlg, IDC_NEXT);
    Do(hDlg, "click 2");
  });
  int nPage = 0;
  dlgProxySettings(&nPage, 1);
  EXPECT_EQ(nPage, IDCANCEL);
  EXPECT_TRUE(bSystemFirst);
  EXPECT_EQ(strConfirm, "&Next >");
  EXPECT_EQ(g_Setup.m_dwStatus, 0u) << "Cancel of the page on its own changes no exit status";

  struct Case {
    const char *pszActions;
    int nKind;
    const char *pszHost;
    int nPort;
    const char *pszUser, *pszPassword;
  } cases[] = {
      {"check 5029", NETACC_DIRECT, "", 0, "old", "pw"},
      {"check 5030", NETACC_SYSTEM, "", 0, "old", "pw"},
      {"check 5031; pick 5033 HTTP; type 5036 proxy.lan; type 5037 \"\"; check 5038", NETACC_HTTP, "proxy.lan", 8080,
       "", ""},
      {"check 5031; pick 5033 \"SOCKS v4\"; type 5036 socks.lan; type 5037 0", NETACC_SOCKS4, "socks.lan", 1080, "",
       ""},
      // Windows authentication is the system's settings, without credentials of its own.
      {"check 5031; pick 5033 HTTP; type 5036 proxy.lan; type 5037 3128; check 5039", NETACC_SYSTEM, "proxy.lan", 3128,
       "", ""},
      // Without a user name the earlier credentials stay.
      {"check 5031; pick 5033 HTTP; type 5036 proxy.lan; type 5037 3128; check 5040; type 5043 \"\"", NETACC_HTTP,
       "proxy.lan", 3128, "old", "pw"},
      {"check 5031; pick 5033 HTTP; type 5036 proxy.lan; type 5037 3128; check 5040; type 5043 bob; type 5044 s3cret",
       NETACC_HTTP, "proxy.lan", 3128, "bob", "s3cret"},
  };
  for (const Case &c : cases) {
    Client().SetProxy(NETACC_NOT_SET, "", 0);
    Client().SetProxyCredentials("old", "pw");
    EXPECT_EQ(Confirm(c.pszActions), PAGE_NEXT) << c.pszActions;
    int nKind = -2, nPort = -1;
    std::string strHost, strUser, strPassword;
    Client().GetProxy(&nKind, &strHost, &nPort);
    Client().GetProxyCredentials(&strUser, &strPassword);
    EXPECT_EQ(nKind, c.nKind) << c.pszActions;
    EXPECT_EQ(strHost, c.pszHost) << c.pszActions;
    EXPECT_EQ(nPort, c.nPort) << c.pszActions;
    EXPECT_EQ(strUser, c.pszUser) << c.pszActions;
    EXPECT_EQ(strPassword, c.pszPassword) << c.pszActions;
  }
}

TEST_F(ProxyPageTest, TheChoicesLeaveOpenWhatTheyNeed) {
  Client().SetProxy(NETACC_HTTP, "proxy.lan", 3128);
  Client().SetProxyCredentials("bob", "pw");
  std::vector<std::string> states;
  auto state = [&](HWND hDlg) {
    std::string str;
    for (int nId : {IDC_PROXY_TYPE, IDC_PROXY_ADDRESS, IDC_PROXY_AUTH_NONE, IDC_PROXY_AUTH_USER, IDC_PROXY_USER,
                    IDC_PROXY_PASSWORD})
      str += Enabled(hDlg, nId) ? '1' : '0';
    str += IsDlgButtonChecked(hDlg, IDC_PROXY_AUTH_NONE) == BST_CHECKED ? " none" : "";
    states.push_back(str);
  };
  std::string strConfirm, strAddress;
  bool bBackHidden = false;
  On(IDD_PROXY, [&](HWND hDlg) {
    strConfirm = ItemText(hDlg, IDC_NEXT);
    strAddress = ItemText(hDlg, IDC_PROXY_ADDRESS);
    bBackHidden = !Visible(hDlg, IDC_BACK);
    state(hDlg);  // HTTP with a user: everything open
    Do(hDlg, "check 5038");
    state(hDlg);
    Do(hDlg, "check 5040; pick 5033 \"SOCKS v4\"");
    state(hDlg);  // SOCKS knows no authentication
    Do(hDlg, "check 5029");
    state(hDlg);
    // A named proxy without its address is refused with a message, and the page stays.
    Do(hDlg, "check 5031; pick 5033 HTTP; type 5036 \"  \"; click 5052");
    EXPECT_TRUE(IsWindow(hDlg));
    Do(hDlg, "click 2");
  });
  int nPage = 0;
  dlgProxySettings(&nPage, 0);
  EXPECT_EQ(strConfirm, "OK");
  EXPECT_EQ(strAddress, "proxy.lan");
  EXPECT_TRUE(bBackHidden);
  EXPECT_EQ(states, (std::vector<std::string>{"111111", "111100 none", "110000 none", "000000 none"}));
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_NE(m_boxes[0].find("Please enter the address of the proxy server."), std::string::npos) << m_boxes[0];
  int nKind = 0;
  std::string strHost;
  Client().GetProxy(&nKind, &strHost, nullptr);
  EXPECT_EQ(nKind, NETACC_HTTP);
  EXPECT_EQ(strHost, "proxy.lan");
}

class ConnectionTestTest : public ProxyPageTest {
protected:
  void SetUp() override {
    ProxyPageTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(Servers().Started()) << Servers().Error();
    std::filesystem::create_directories(Servers().DocRoot() + "/conntest");
    WriteHost(Servers().DocRoot() + "/conntest/servers.def", "[servers]\r\ncount=0\r\n");
    W32SetClock(W32_CLOCK_VIRTUAL, 1103103000);  // the pauses between attempts take no time
  }
  static NetServers &Servers() { return NetServers::Get(); }
  static std::string Url(const char *pszPort, const std::string &strPath) {
    return "http://127.0.0.1:" + Servers().Value(pszPort) + strPath;
  }
  // Runs the connection test with the page's choice; the notice it ended with.
  std::string TestWith(const std::string &strActions) {
    m_boxes.clear();
    On(IDD_PROXY, [=](HWND hDlg) { Do(hDlg, strActions + "; click 5046; click 2"); });
    int nPage = 0;
    dlgProxySettings(&nPage, 1);
    return m_boxes.empty() ? "<none>" : m_boxes.back();
  }
  bool TempFileLeft() { return std::filesystem::exists(DriveC("WINDOWS/Temp/tvk1/conntest.tmp")); }
};

const char kPassed[] = "Proxy server settings are correct.";
const char kFailed[] = "Cannot connect to server using these settings.";

TEST_F(ConnectionTestTest, EachKindAgainstItsServer) {
  for (const char *pszServer : {"nginx", "tinyproxy", "danted"})
    if (Servers().IsMissing(pszServer)) GTEST_SKIP() << pszServer << " is not installed (scripts/setup.sh installs it)";
  WriteServerList({Url("HTTP_PORT", "/conntest")});
  Client().SetProxy(NETACC_DIRECT, nullptr, 0);
  std::string strProxy = "check 5031; pick 5033 HTTP; type 5036 127.0.0.1; type 5037 " + Servers().Value("PROXY_PORT") +
                         "; check 5040; type 5043 " + Servers().Value("PROXY_USER") + "; type 5044 ";
  struct Case {
    std::string strActions;
    const char *pszNotice;
  } cases[] = {
      {"check 5029", kPassed},
      {strProxy + Servers().Value("PROXY_PASSWORD"), kPassed},
      {strProxy + "wrong", kFailed},
      {"check 5031; pick 5033 \"SOCKS v4\"; type 5036 127.0.0.1; type 5037 " + Servers().Value("SOCKS_PORT"), kPassed},
  };
  for (const Case &c : cases) {
    std::string strNotice = TestWith(c.strActions);
    EXPECT_NE(strNotice.find(c.pszNotice), std::string::npos) << c.strActions << ": " << strNotice;
    EXPECT_FALSE(TempFileLeft()) << c.strActions;
  }
  // A test never changes the run's client.
  int nKind = -2;
  Client().GetProxy(&nKind, nullptr, nullptr);
  EXPECT_EQ(nKind, NETACC_DIRECT);
}

TEST_F(ConnectionTestTest, A407AnswerFailsAndTheNextServerIsTried) {
  WriteServerList({Url("FAULT_PORT", "/407-ntlm?x=")});
  std::string strNotice = TestWith("check 5029");
  EXPECT_NE(strNotice.find(kFailed), std::string::npos) << strNotice;
  WriteServerList({Url("FAULT_PORT", "/407-ntlm?x="), Url("FAULT_PORT", "/ok?x=")});
  strNotice = TestWith("check 5029");
  EXPECT_NE(strNotice.find(kPassed), std::string::npos) << strNotice;
  EXPECT_FALSE(TempFileLeft());
}

TEST_F(ConnectionTestTest, ACancelledTestLeavesTheRunGoingOn) {
  WriteServerList({Url("FAULT_PORT", "/stall-headers?secs=120&x=")});
  size_t nRequestsBefore = Servers().Requests().size();
  std::atomic<bool> bStalled{false};
  std::thread canceller;
  On(IDD_PROGRESS, [&](HWND hProgress) {
    // Cancel once the server has the request and stays silent: waited for beside the window's
    // thread, which the test's own sends to the window need (real time: the machine's clock is
    // virtual here).
    canceller = std::thread([&, hProgress] {
      for (int i = 0; i < 1000 && !bStalled; ++i) {
        bStalled = Servers().Requests().size() > nRequestsBefore;
        if (!bStalled) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      PostMessageA(hProgress, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)GetDlgItem(hProgress, IDCANCEL));
    });
  });
  std::string strNotice = TestWith("check 5029");
  if (canceller.joinable()) canceller.join();
  EXPECT_TRUE(bStalled);
  EXPECT_NE(strNotice.find(kFailed), std::string::npos) << strNotice;
  EXPECT_EQ(m_boxes.size(), 1u) << "no quit question";
  EXPECT_FALSE(g_Setup.m_bCancelRequested);
  EXPECT_EQ(g_Setup.m_dwStatus, 0u);
  EXPECT_TRUE(g_Setup.m_bConfirmQuit);
  EXPECT_EQ(prgCallback(PRG_EV_TEXT1, 0, "next step"), 0) << "the run goes on";
  EXPECT_FALSE(TempFileLeft());
}

}  // namespace
