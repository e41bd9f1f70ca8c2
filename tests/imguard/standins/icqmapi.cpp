// A stand-in of ICQ's programming interface "icqmapi.dll".  RegisterNotify makes a window of
// the registering thread, through whose messages the notifications arrive; the test export
// IcqStandinReceiveFile reports a received file (notification 8) through it.
#include <windows.h>

#include "standin.h"

#include <stdlib.h>
#include <string.h>

#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kFileReceived = 8;
constexpr UINT kNotifyMessage = WM_APP + 8;

typedef int(WINAPI *FileCallback)(const char *);
FileCallback g_pfnFileReceived = nullptr;
HWND g_hNotifyWindow = nullptr;

LRESULT CALLBACK NotifyWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg != kNotifyMessage) return DefWindowProcA(hWnd, uMsg, wParam, lParam);
  char *pszPath = reinterpret_cast<char *>(lParam);
  if (g_pfnFileReceived) g_pfnFileReceived(pszPath);
  free(pszPath);
  return 0;
}

}  // namespace

STANDIN_EXPORT BOOL WINAPI ICQAPICall_GetVersion(int *pnVersion) {
  *pnVersion = 0x0107;
  return TRUE;
}

STANDIN_EXPORT BOOL WINAPI ICQAPIUtil_SetUserNotificationFunc(int nNotification, FileCallback pfn) {
  if (nNotification == kFileReceived) g_pfnFileReceived = pfn;
  return TRUE;
}

STANDIN_EXPORT BOOL WINAPI ICQAPICall_RegisterNotify(int nVersion, int nCount, int *pnNotifications) {
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = NotifyWindowProc;
  wc.lpszClassName = "StandinIcqNotify";
  RegisterClassA(&wc);
  g_hNotifyWindow = CreateWindowExA(0, "StandinIcqNotify", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  std::string strList;
  for (int i = 0; i < nCount; ++i) strList += " " + std::to_string(pnNotifications[i]);
  standin::Journal("icq-register " + standin::ProgramName() + " " + std::to_string(nVersion) + strList);
  return g_hNotifyWindow != nullptr;
}

STANDIN_EXPORT BOOL WINAPI ICQAPICall_UnRegisterNotify(void) {
  standin::Journal("icq-unregister " + standin::ProgramName());
  return TRUE;
}

STANDIN_EXPORT BOOL WINAPI IcqStandinReceiveFile(const char *pszPath) {
  return g_hNotifyWindow && PostMessageA(g_hNotifyWindow, kNotifyMessage, 0, reinterpret_cast<LPARAM>(strdup(pszPath)));
}
