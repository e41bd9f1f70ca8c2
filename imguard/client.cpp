// The entry point: which client a process is, and the start and stop of its mechanism.
#include "client.h"
#include "config.h"
#include "hook.h"
#include "icq.h"
#include "log.h"
#include "monitor.h"
#include "refresh.h"
#include "shared.h"

#include <string.h>

namespace {

// In the order they are looked for: the first module found in the process decides.
const ClientInfo kClients[] = {
    {CLIENT_ICQ, "ICQ.EXE", kIcqNotifications, 1, nullptr, offsetof(ProviderConfig, nIcq), nullptr},
    {CLIENT_MSN4, "MSMSGS.EXE", kFolderMonitor, 1, "msn4", offsetof(ProviderConfig, nMsn), FillMSN4DownloadDir},
    {CLIENT_MSN5, "MSNMSGR.EXE", kFolderMonitor, 1, "msn5", offsetof(ProviderConfig, nMsn), FillMSN5DownloadDir},
    {CLIENT_YAHOO, "YPAGER.EXE", kSettingsTimer, 1, nullptr, offsetof(ProviderConfig, nYahoo), nullptr},
    {CLIENT_AIM, "AIM.EXE", kSettingsTimer, 1, nullptr, offsetof(ProviderConfig, nAim), nullptr},
    {CLIENT_TRILLIAN, "TRILLIAN.EXE", kSettingsTimer, 1, nullptr, offsetof(ProviderConfig, nTrillian), nullptr},
    {CLIENT_KAZAA, "KAZAA.EXE", kFolderMonitor, 2, "kazaa", offsetof(ProviderConfig, nKazaa), FillKazaaDownloadDir},
    {CLIENT_KAZAALITE, "KAZAALITE.KPP", kFolderMonitor, 2, "kazaalite", offsetof(ProviderConfig, nKazaaLite),
     FillKazaaDownloadDir},
    {CLIENT_DC, "DIRECT CONNECT.", kFolderMonitor, 2, "dc", offsetof(ProviderConfig, nDirectConnect),
     FillDCDownloadDir},
    {CLIENT_DCPP, "DCPLUSPLUS.EXE", kFolderMonitor, 2, "dcpp", offsetof(ProviderConfig, nDcpp), FillDCPPDownloadDir},
    {CLIENT_BEARSHARE, "BEARSHARE.EXE", kFolderMonitor, 2, "bearshare", offsetof(ProviderConfig, nBearShare),
     FillBearShareDownloadDir},
    {CLIENT_IMESH, "IMESHCLIENT.EXE", kFolderMonitor, 2, "imesh", offsetof(ProviderConfig, nIMesh),
     FillIMeshDownloadDir},
};

HMODULE g_hModule = nullptr;
LONG g_nAttached = 0;
const ClientInfo *g_pClient = nullptr;
LONG g_lStarted = 0;
// Held by the one BearShare process that is watched; it goes with that process however it
// ends, so the next BearShare process is watched then.
HANDLE g_hBearShareMark = nullptr;

bool ClaimBearShare() {
  char szName[MAX_PATH];
  ObjectName("qtx.imguard.bearshare.watched", szName);
  HANDLE h = CreateEventA(nullptr, TRUE, FALSE, szName);
  if (h && GetLastError() != ERROR_ALREADY_EXISTS) {
    g_hBearShareMark = h;
    return true;
  }
  if (h) CloseHandle(h);
  return false;
}

const ClientInfo *RecogniseClient() {
  for (const ClientInfo &c : kClients) {
    if (!GetModuleHandleA(c.pszModule)) continue;
    if (c.kind == CLIENT_BEARSHARE && !ClaimBearShare()) return nullptr;  // another one is watched
    return &c;
  }
  return nullptr;
}

LONG SwitchOf(const ClientInfo &c) {
  const ProviderConfig *pConfig = Config();
  if (!pConfig) return 0;
  LONG n;
  memcpy(&n, reinterpret_cast<const BYTE *>(pConfig) + c.nSwitchOffset, sizeof n);
  return n;
}

// The two events of a folder-watched client ("qtx.imguard.<word>.notification.event", the stop
// event, and "qtx.imguard.<word>.change.event", the folder moved).  Each process has its own,
// named with its process id: two processes of one client (a second instance, another user's
// session) would otherwise take each other's stop and folder signals, so that one monitor ended
// at the other's exit and the other never followed its folder.
HANDLE ClientEvent(const ClientInfo &c, const char *pszWhat) {
  char szName[128], szFull[MAX_PATH];
  wsprintfA(szName, "qtx.imguard.%s.%s.event.%lu", c.pszWord, pszWhat, GetCurrentProcessId());
  ObjectName(szName, szFull);
  return CreateEventA(nullptr, FALSE, FALSE, szFull);
}

void StartMechanism(const ClientInfo &c) {
  switch (c.mechanism) {
    case kIcqNotifications:
      if (DWORD dw = RunICQMonitoring()) WriteLogErrorLine("RunICQMonitoring - failed: : ", dw);
      break;
    case kSettingsTimer:
      if (DWORD dw = RunRefreshSettingsThread()) {
        const char *pszMessage = c.kind == CLIENT_YAHOO ? "RunRefreshSettingsThread[YAHOO] - failed: : "
                                 : c.kind == CLIENT_AIM ? "RunRefreshSettingsThread[AIM] - failed: : "
                                                        : "RunRefreshSettingsThread[TRILLIAN] - failed: : ";
        WriteLogErrorLine(pszMessage, dw);
      }
      break;
    case kFolderMonitor:
      SetMonitorEvents(ClientEvent(c, "notification"), ClientEvent(c, "change"));
      if (c.kind == CLIENT_DCPP && FillDCPPInstallPath() != ERROR_SUCCESS) WriteLogLine("FillDCPPInstallPath failed!");
      if (DWORD dw = RunFSMMonitoring()) WriteLogErrorLine("RunFileSystemMonitoring - failed: : ", dw);
      break;
  }
}

void StopMechanism(const ClientInfo &c) {
  switch (c.mechanism) {
    case kIcqNotifications: StopICQMonitoring(); break;
    case kSettingsTimer: StopRefreshSettingsThread(); break;
    case kFolderMonitor: StopFSMMonitoring(); break;
  }
}

}  // namespace

const ClientInfo *CurrentClient() { return g_pClient; }

HMODULE ProviderModule() { return g_hModule; }

void StartClientOnce() {
  if (!g_pClient || InterlockedExchange(&g_lStarted, 1) != 0) return;
  // The library stays in the client until the process ends, also after the hook goes.
  char szSelf[MAX_PATH];
  if (GetModuleFileNameA(g_hModule, szSelf, sizeof szSelf)) LoadLibraryA(szSelf);
  Places places;
  if (!TrustedPlaces(&places)) return;
  if (DWORD dw = CreateConfigStructure(g_pClient->nProviderKind, places.szProductFolder)) {
    WriteLogErrorLine("CallWndProc: CreateConfigStructure failed: ", dw);
    return;
  }
  StartMechanism(*g_pClient);
}

bool IsScanningEnabled() {
  return g_pClient && g_pClient->mechanism == kFolderMonitor && Config() &&
         KindEnabled(g_pClient->nProviderKind) && SwitchOf(*g_pClient) != 0;
}

bool ClientSwitchOn() { return g_pClient && SwitchOf(*g_pClient) != 0; }

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
  if (dwReason == DLL_PROCESS_ATTACH) {
    g_hModule = hInstance;
    if (g_nAttached == 0) {
      DisableThreadLibraryCalls(hInstance);
      g_pClient = RecogniseClient();
    }
    ++g_nAttached;
  } else if (dwReason == DLL_PROCESS_DETACH && --g_nAttached == 0) {
    // The mechanism first, so that none of its threads touches what is released after it.
    if (g_pClient && g_lStarted) {
      StopMechanism(*g_pClient);
      ReleaseConfigStructure();
    }
    if (g_hBearShareMark) CloseHandle(g_hBearShareMark);
    g_hBearShareMark = nullptr;
    g_pClient = nullptr;
    ReleaseSharedData();
  }
  return TRUE;
}
