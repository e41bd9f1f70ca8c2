// The proxy settings page: how the run's transfer client reaches the update servers, and a
// test of a choice against those servers before it is confirmed.
#include <windows.h>

#include <memory>
#include <string>

#include "../foundation/context.h"
#include "../foundation/filutil.h"
#include "../foundation/regutil.h"
#include "../foundation/setuplog.h"
#include "../res/ids_core.h"
#include "../res/ids_maint.h"
#include "../update/downloadmanager.h"
#include "controls.h"
#include "dialogs.h"
#include "pages.h"
#include "progress.h"

namespace {

const UINT IDS_ERROR = 2250, IDS_INFORMATION = 2300;
const UINT IDS_TEST_FAILED = 2257;   // "Cannot connect to server using these settings. ..."
const UINT IDS_TEST_PASSED = 2302;   // "Proxy server settings are correct."
const UINT IDS_NO_ADDRESS = 2285;    // "Please enter the address of the proxy server."
const int kTypeHttp = 0, kTypeSocks = 1;
const int kFieldChars = 259;
const char kInternetSettings[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// The page's state for one visit.
struct ProxyPage {
  int nNextButton = 1;               // 0: the confirm button reads "OK"
  std::unique_ptr<ProgressCtl> pBar;  // made with the page, never shown
};
ProxyPage s_page;

bool IsChecked(HWND hDlg, int nId) { return IsDlgButtonChecked(hDlg, nId) == BST_CHECKED; }

std::string ItemText(HWND hDlg, int nId) {
  char sz[kFieldChars + 1] = "";
  GetDlgItemTextA(hDlg, nId, sz, sizeof(sz));
  return sz;
}

void Enable(HWND hDlg, std::initializer_list<int> ids, bool bEnable) {
  for (int nId : ids) EnableWindow(GetDlgItem(hDlg, nId), bEnable);
}

bool IsHttpSelected(HWND hDlg) {
  return SendDlgItemMessageA(hDlg, IDC_PROXY_TYPE, CB_GETCURSEL, 0, 0) == kTypeHttp;
}

// Which controls the chosen connection and authentication leave open.
void UpdateControls(HWND hDlg) {
  const auto kProxyFields = {IDC_PROXY_TYPE_LABEL, IDC_PROXY_TYPE, IDC_PROXY_ADDRESS_LABEL, IDC_PROXY_ADDRESS,
                             IDC_PROXY_PORT_LABEL, IDC_PROXY_PORT};
  const auto kAuthChoices = {IDC_PROXY_AUTH_NONE, IDC_PROXY_AUTH_NTLM, IDC_PROXY_AUTH_USER};
  const auto kCredentials = {IDC_PROXY_USER_LABEL, IDC_PROXY_USER, IDC_PROXY_PASSWORD_LABEL, IDC_PROXY_PASSWORD};
  if (IsChecked(hDlg, IDC_PROXY_DIRECT) || IsChecked(hDlg, IDC_PROXY_SYSTEM)) {
    Enable(hDlg, kProxyFields, false);
    Enable(hDlg, kAuthChoices, false);
    Enable(hDlg, kCredentials, false);
  } else if (IsChecked(hDlg, IDC_PROXY_SPECIFY)) {
    Enable(hDlg, kProxyFields, true);
    if (!IsHttpSelected(hDlg)) {
      // A SOCKS v4 proxy knows no authentication.
      CheckRadioButton(hDlg, IDC_PROXY_AUTH_NONE, IDC_PROXY_AUTH_USER, IDC_PROXY_AUTH_NONE);
      Enable(hDlg, kAuthChoices, false);
      Enable(hDlg, kCredentials, false);
    } else {
      Enable(hDlg, kAuthChoices, true);
      Enable(hDlg, kCredentials, IsChecked(hDlg, IDC_PROXY_AUTH_USER));
    }
  }
}

// The page's choice, given to a client: the run's on confirm, a test's own before the test.
void ApplyPage(HWND hDlg, Movrel &client) {
  if (IsChecked(hDlg, IDC_PROXY_DIRECT)) {
    client.SetProxy(NETACC_DIRECT, nullptr, 0);
    return;
  }
  if (IsChecked(hDlg, IDC_PROXY_SYSTEM)) {
    client.SetProxy(NETACC_SYSTEM, nullptr, 0);
    return;
  }
  if (!IsChecked(hDlg, IDC_PROXY_SPECIFY)) return;
  std::string strAddress = ItemText(hDlg, IDC_PROXY_ADDRESS);
  int nPort = (int)GetDlgItemInt(hDlg, IDC_PROXY_PORT, nullptr, FALSE);
  int nKind = NETACC_HTTP;
  if (GetDlgItem(hDlg, IDC_PROXY_TYPE) &&
      SendDlgItemMessageA(hDlg, IDC_PROXY_TYPE, CB_GETCURSEL, 0, 0) == kTypeSocks)
    nKind = NETACC_SOCKS4;
  client.SetProxy(nKind, strAddress.c_str(), nPort);
  if (IsChecked(hDlg, IDC_PROXY_AUTH_NONE)) {
    client.SetProxyCredentials(nullptr, nullptr);
  } else if (IsChecked(hDlg, IDC_PROXY_AUTH_NTLM)) {
    // Windows authenticates through the system's settings.
    client.SetProxy(NETACC_SYSTEM, nullptr, 0);
    client.SetProxyCredentials(nullptr, nullptr);
  } else if (IsChecked(hDlg, IDC_PROXY_AUTH_USER)) {
    std::string strUser = ItemText(hDlg, IDC_PROXY_USER), strPassword = ItemText(hDlg, IDC_PROXY_PASSWORD);
    if (!strUser.empty()) client.SetProxyCredentials(strUser.c_str(), strPassword.c_str());
    WipeSecret(&strPassword[0], strPassword.size());
  }
}

// A named proxy needs its address: without one the client would silently keep an old host.
bool CheckAddress(HWND hDlg) {
  if (!IsChecked(hDlg, IDC_PROXY_SPECIFY)) return true;
  std::string strAddress = ItemText(hDlg, IDC_PROXY_ADDRESS);
  if (strAddress.find_first_not_of(" \t") != std::string::npos) return true;
  dlgMessageBoxId(IDS_NO_ADDRESS, IDS_ERROR, MB_OK | MB_ICONEXCLAMATION, MSGBOX_QUESTION, 0);
  SetFocus(GetDlgItem(hDlg, IDC_PROXY_ADDRESS));
  return false;
}

// The run's cancel state while a test runs.  Cancel in the test's window stops the test only:
// it asks nothing, and afterwards the request, the exit status and the question are as before.
class TestCancelScope {
public:
  TestCancelScope()
      : m_bConfirmQuit(g_Setup.m_bConfirmQuit), m_bCancelRequested(g_Setup.m_bCancelRequested),
        m_dwStatus(g_Setup.m_dwStatus) {
    g_Setup.m_bConfirmQuit = false;
  }
  ~TestCancelScope() {
    g_Setup.m_bConfirmQuit = m_bConfirmQuit;
    g_Setup.m_bCancelRequested = m_bCancelRequested;
    g_Setup.m_dwStatus = m_dwStatus;
  }

private:
  bool m_bConfirmQuit, m_bCancelRequested;
  DWORD m_dwStatus;
};

// Fetches the server list from each server of the run's lists in turn with the page's choice;
// true when one of them answered.
bool DownloadServerList(HWND hDlg) {
  SGW32P &sg = g_Setup;
  Movrel client(prgCallback);
  ServerList servers;
  ApplyPage(hDlg, client);
  std::string strList, strTarget;
  sg.ExpandPath(strList, sg.m_bAlreadyInstalled ? "%SETUPPATH%" : "%TEMP%", "servers.def");
  sg.ExpandPath(strTarget, "%TEMP%", "conntest.tmp");
  servers.SetSourceFile(SOURCE_MAIN, strList.c_str());
  servers.SetSourceFile(SOURCE_MIRROR, "");
  servers.LoadProductServers();
  while (servers.SelectAnyServer(true)) {
    DWORD dwResult = client.GetFile(strTarget.c_str(), servers.CurrentServerUrl("servers.def").c_str(), -1);
    DeleteFileA(strTarget.c_str());
    if (dwResult == 0) return true;
    if (dwResult == ERROR_CANCELLED) return false;
    servers.InvalidateCurrent();
  }
  return false;
}

void TestConnection(HWND hDlg) {
  g_SetupLog.Add(LOG_NRM, LOGCAT_GENERAL, "Connection test");
  bool bPassed;
  {
    TestCancelScope scope;
    prgStart();
    prgSetTitle("Proxy server test");
    prgShow(PRG_SHOW_ON | PRG_SHOW_BAR1);
    prgSetBarMarquee(1, true);
    bPassed = DownloadServerList(hDlg);
    prgSetBarMarquee(1, false);
    prgEnd(false);
  }
  if (bPassed)
    dlgMessageBoxId(IDS_TEST_PASSED, IDS_INFORMATION, MB_OK | MB_ICONINFORMATION, MSGBOX_QUESTION, 0);
  else
    dlgMessageBoxId(IDS_TEST_FAILED, IDS_ERROR, MB_OK | MB_ICONEXCLAMATION, MSGBOX_QUESTION, 0);
}

// The radio to start on for a client whose kind was never chosen: the system's settings when
// they name a proxy and WinInet is there.
int FirstChoice(const Movrel &client) {
  DWORD dwEnabled = 0;
  if (client.IsProxyTypeAvailable(NETACC_SYSTEM) &&
      regGetDword(HKEY_CURRENT_USER, kInternetSettings, "ProxyEnable", &dwEnabled, false) == ERROR_SUCCESS &&
      dwEnabled != 0)
    return IDC_PROXY_SYSTEM;
  return IDC_PROXY_DIRECT;
}

void InitPage(HWND hDlg) {
  const Movrel &client = g_DownloadManager.m_Client;
  s_page.pBar.reset(new ProgressCtl(hDlg, IDC_PROXY_BAR));
  ShowWindow(GetDlgItem(hDlg, IDC_BACK), SW_HIDE);
  EnableWindow(GetDlgItem(hDlg, IDC_PROXY_DIRECT), client.IsProxyTypeAvailable(NETACC_DIRECT));
  EnableWindow(GetDlgItem(hDlg, IDC_PROXY_SYSTEM), client.IsProxyTypeAvailable(NETACC_SYSTEM));
  EnableWindow(GetDlgItem(hDlg, IDC_PROXY_SPECIFY),
               client.IsProxyTypeAvailable(NETACC_HTTP) || client.IsProxyTypeAvailable(NETACC_SOCKS4));

  int nKind = NETACC_NOT_SET, nPort = 0;
  std::string strHost;
  client.GetProxy(&nKind, &strHost, &nPort);
  SendDlgItemMessageA(hDlg, IDC_PROXY_TYPE, CB_ADDSTRING, 0, (LPARAM) "HTTP");
  SendDlgItemMessageA(hDlg, IDC_PROXY_TYPE, CB_ADDSTRING, 0, (LPARAM) "SOCKS v4");
  SendDlgItemMessageA(hDlg, IDC_PROXY_TYPE, CB_SETCURSEL, kTypeHttp, 0);
  int nRadio;
  switch (nKind) {
  case NETACC_DIRECT: nRadio = IDC_PROXY_DIRECT; break;
  case NETACC_SYSTEM: nRadio = IDC_PROXY_SYSTEM; break;
  case NETACC_HTTP: nRadio = IDC_PROXY_SPECIFY; break;
  case NETACC_SOCKS4:
    nRadio = IDC_PROXY_SPECIFY;
    SendDlgItemMessageA(hDlg, IDC_PROXY_TYPE, CB_SETCURSEL, kTypeSocks, 0);
    break;
  default: nRadio = FirstChoice(client); break;
  }
  CheckRadioButton(hDlg, IDC_PROXY_DIRECT, IDC_PROXY_SPECIFY, nRadio);
  for (int nId : {IDC_PROXY_ADDRESS, IDC_PROXY_USER, IDC_PROXY_PASSWORD})
    SendDlgItemMessageA(hDlg, nId, EM_LIMITTEXT, kFieldChars, 0);
  SetDlgItemTextA(hDlg, IDC_PROXY_ADDRESS, strHost.substr(0, 255).c_str());
  char szPort[16];
  wsprintfA(szPort, "%d", nPort);
  SetDlgItemTextA(hDlg, IDC_PROXY_PORT, szPort);

  std::string strUser, strPassword;
  client.GetProxyCredentials(&strUser, &strPassword);
  CheckRadioButton(hDlg, IDC_PROXY_AUTH_NONE, IDC_PROXY_AUTH_USER,
                   strUser.empty() ? IDC_PROXY_AUTH_NONE : IDC_PROXY_AUTH_USER);
  SetDlgItemTextA(hDlg, IDC_PROXY_USER, strUser.substr(0, 255).c_str());
  SetDlgItemTextA(hDlg, IDC_PROXY_PASSWORD, strPassword.substr(0, 255).c_str());
  WipeSecret(&strPassword[0], strPassword.size());
  UpdateControls(hDlg);
}

bool IsChoiceControl(int nId) {
  return (nId >= IDC_PROXY_DIRECT && nId <= IDC_PROXY_SPECIFY) || (nId >= IDC_PROXY_AUTH_NONE && nId <= IDC_PROXY_AUTH_USER);
}

INT_PTR CALLBACK ProxyPageProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
  case WM_INITDIALOG: {
    InitPage(hDlg);
    INT_PTR nResult = dlgBaseProc(hDlg, uMsg, wParam, lParam);
    if (nResult && s_page.nNextButton == 0) SetDlgItemTextA(hDlg, IDC_NEXT, "OK");
    return nResult;
  }
  case WM_DESTROY:
    s_page.pBar.reset();
    break;
  case WM_COMMAND: {
    int nId = LOWORD(wParam), nCode = HIWORD(wParam);
    if (IsChoiceControl(nId) && nCode == BN_CLICKED) UpdateControls(hDlg);
    if (nId == IDC_PROXY_TYPE && nCode == CBN_SELCHANGE) UpdateControls(hDlg);
    if (nCode != BN_CLICKED) break;
    if (nId == IDC_PROXY_TEST) {
      if (CheckAddress(hDlg)) TestConnection(hDlg);
      return TRUE;
    }
    if (nId == IDC_NEXT) {
      if (!CheckAddress(hDlg)) return TRUE;
      ApplyPage(hDlg, g_DownloadManager.m_Client);
    }
    // The page alone in its run: Cancel leaves it, neither asking nor touching the exit status.
    if (nId == IDCANCEL && g_Setup.m_nOperation == INST_OP_PROXYDLG) {
      EndDialog(hDlg, IDCANCEL);
      return TRUE;
    }
    break;
  }
  }
  return dlgBaseProc(hDlg, uMsg, wParam, lParam);
}

}  // namespace

void dlgProxySettings(int *pnResult, int nNextButton) {
  s_page.nNextButton = nNextButton;
  dlgRunPage(IDD_PROXY, ProxyPageProc, pnResult);
}
