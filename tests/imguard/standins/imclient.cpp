// A stand-in of the clients the provider guards: one program, installed under the module names
// the provider looks for ("ICQ.EXE", "KAZAA.EXE", "Direct Connect" ...).  It keeps its download
// folder where the client it stands for keeps it, makes windows, writes files and receives ICQ
// files when the test tells it.  Commands (one per line on the standard input, each answered
// with one line):
//   window                 makes a window (the provider's hook sees it being made)
//   load PATH              loads a library ("KAZAALITE.KPP" makes this process Kazaa Lite)
//   folder PATH            sets the download folder in this client's own settings
//   write PATH TEXT        writes a file (made anew); append PATH TEXT adds to one
//   icqfile PATH           has ICQ's interface report a received file
//   loaded NAME            answers whether a module of that name is in the process
//   exit CODE              ends the program normally; crash ends it at once (no library hears)
#include <windows.h>

#include "standin.h"

#include <string.h>

#include <string>

namespace {

LRESULT CALLBACK ClientWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

bool MakeWindow() {
  static bool s_bRegistered = false;
  if (!s_bRegistered) {
    WNDCLASSA wc;
    memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = ClientWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "StandinClient";
    s_bRegistered = RegisterClassA(&wc) != 0;
  }
  return CreateWindowExA(0, "StandinClient", "Client", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr) != nullptr;
}

bool SetValue(HKEY hRoot, const char *pszKey, const char *pszName, DWORD dwType, const void *pData, DWORD cb) {
  HKEY h;
  if (RegCreateKeyExA(hRoot, pszKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &h, nullptr) != ERROR_SUCCESS) return false;
  bool bOk = RegSetValueExA(h, pszName, 0, dwType, static_cast<const BYTE *>(pData), cb) == ERROR_SUCCESS;
  RegCloseKey(h);
  return bOk;
}

bool SetText(HKEY hRoot, const char *pszKey, const char *pszName, const std::string &str) {
  return SetValue(hRoot, pszKey, pszName, REG_SZ, str.c_str(), DWORD(str.size() + 1));
}

bool WriteText(const std::string &strPath, const std::string &strText, bool bAppend) {
  HANDLE h = CreateFileA(strPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, bAppend ? OPEN_ALWAYS : CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD n = 0;
  SetFilePointer(h, 0, nullptr, FILE_END);
  bool bOk = WriteFile(h, strText.data(), DWORD(strText.size()), &n, nullptr) != FALSE;
  CloseHandle(h);
  return bOk;
}

// The folder of this program, with its backslash.
std::string ProgramFolder() {
  char sz[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, sz, sizeof sz);
  std::string str = sz;
  return str.substr(0, str.rfind('\\') + 1);
}

// Each client keeps its download folder its own way.
bool SetDownloadFolder(const std::string &strFolder) {
  std::string strProgram = standin::ProgramName();
  CharUpperA(&strProgram[0]);
  if (strProgram == "MSMSGS.EXE" || strProgram == "MSNMSGR.EXE") {
    std::u16string ws(strFolder.begin(), strFolder.end());
    const char *pszKey = strProgram == "MSMSGS.EXE" ? "Software\\Microsoft\\MessengerService" : "Software\\Microsoft\\MSNMessenger";
    return SetValue(HKEY_CURRENT_USER, pszKey, "FtReceiveFolder", REG_BINARY, ws.c_str(), DWORD((ws.size() + 1) * 2));
  }
  if (strProgram == "KAZAA.EXE" || GetModuleHandleA("KAZAALITE.KPP"))
    return SetText(HKEY_CURRENT_USER, "Software\\Kazaa\\LocalContent", "DownloadDir", strFolder);
  if (strProgram == "DIRECT CONNECT")
    return SetText(HKEY_CURRENT_USER, "Software\\NeoModus\\Direct Connect\\Settings", "DownloadDir", strFolder);
  if (strProgram == "IMESHCLIENT.EXE")
    return SetText(HKEY_CURRENT_USER, "SOFTWARE\\iMesh\\Client\\LocalContent", "DownloadDir", strFolder);
  if (strProgram == "DCPLUSPLUS.EXE")
    return SetText(HKEY_LOCAL_MACHINE, "Software\\DC++", "Install_Dir", ProgramFolder()) &&
           WriteText(ProgramFolder() + "DCPlusPlus.xml",
                     "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\r\n<DCPlusPlus>\r\n\t<Settings>\r\n"
                     "\t\t<DownloadDirectory type=\"string\">" + strFolder + "</DownloadDirectory>\r\n"
                     "\t</Settings>\r\n</DCPlusPlus>\r\n",
                     false);
  if (strProgram == "BEARSHARE.EXE")
    return SetText(HKEY_LOCAL_MACHINE, "Software\\BearShare", "InstallDir", ProgramFolder()) &&
           WritePrivateProfileStringA("Downloads", "szDownloadsDir", ("\"" + strFolder + "\"").c_str(),
                                      (ProgramFolder() + "FreePeers.ini").c_str());
  return false;
}

bool ReceiveIcqFile(const std::string &strPath) {
  typedef BOOL(WINAPI * ReceiveProc)(const char *);
  HMODULE h = GetModuleHandleA("icqmapi.dll");
  ReceiveProc pfn = h ? reinterpret_cast<ReceiveProc>(GetProcAddress(h, "IcqStandinReceiveFile")) : nullptr;
  return pfn && pfn(strPath.c_str());
}

std::string Result(bool bOk) { return bOk ? "ok" : "error " + std::to_string(GetLastError()); }

bool Handle(const std::string &strLine, int *pnExit) {
  std::vector<std::string> w = standin::Words(strLine, 3);
  if (w.empty()) {
    standin::Answer("error empty");
  } else if (w[0] == "window") {
    standin::Answer(Result(MakeWindow()));
  } else if (w[0] == "load" && w.size() >= 2) {
    standin::Answer(Result(LoadLibraryA(standin::Words(strLine, 2)[1].c_str()) != nullptr));
  } else if (w[0] == "folder" && w.size() >= 2) {
    standin::Answer(Result(SetDownloadFolder(standin::Words(strLine, 2)[1])));
  } else if ((w[0] == "write" || w[0] == "append") && w.size() == 3) {
    standin::Answer(Result(WriteText(w[1], w[2], w[0] == "append")));
  } else if (w[0] == "icqfile" && w.size() >= 2) {
    standin::Answer(Result(ReceiveIcqFile(standin::Words(strLine, 2)[1])));
  } else if (w[0] == "loaded" && w.size() >= 2) {
    standin::Answer(GetModuleHandleA(standin::Words(strLine, 2)[1].c_str()) ? "ok 1" : "ok 0");
  } else if (w[0] == "pid") {
    standin::Answer("ok " + std::to_string(GetCurrentProcessId()));
  } else if (w[0] == "exit") {
    *pnExit = w.size() > 1 ? atoi(w[1].c_str()) : 0;
    standin::Answer("ok");
    return false;
  } else if (w[0] == "crash") {
    standin::Answer("ok");
    TerminateProcess(GetCurrentProcess(), 9);
  } else {
    standin::Answer("error unknown command");
  }
  return true;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  standin::Journal("client-start " + standin::ProgramName());
  return standin::CommandLoop(Handle);
}
