// A program the layer's tests start.  The first word of its command line that it knows says what
// it does (words before it are skipped):
//   record REST...      writes what it was started with to the file W32CHILD_OUT names
//   exit HEX            returns HEX from WinMain
//   exitprocess HEX     ends with ExitProcess(HEX)
//   mutex NAME          creates the mutex and ends with the last error that left (0, 183, 5 ...)
//   holdexit NAME EVENT takes the mutex, sets the named event and ends without releasing it
//   wait EVENT          waits for the named event, then ends with 7
//   sleep MS            sleeps, then ends with 0
//   hold FILE READY QUIT  keeps FILE open for reading (others may only read it), sets the
//                       named event READY and ends with 0 once the named event QUIT is set
//   pulses EVENT READY QUIT  makes the auto-reset event EVENT, sets READY, counts the times
//                       EVENT releases its wait until QUIT is set and writes the count to the
//                       file W32CHILD_OUT names
//   writehandle HEX TXT writes TXT to the (inherited) handle HEX; ends with 0 or the error
//   echo TXT            writes TXT to its standard output
//   open PATH           opens PATH for reading: ends with 0, or with the error that left
//   create PATH         creates PATH (a new file): ends with 0, or with the error that left
//   append PATH TEXT    opens PATH with OPEN_ALWAYS for appending and writes TEXT and a line end;
//                       ends with 0, or with the error that left
//   pipecall NAME TEXT  sends TEXT to the pipe \\.\pipe\NAME with CallNamedPipeA; writes the reply
//                       to W32CHILD_OUT and ends with 0, or ends with the Windows error
//   pipehold NAME READY STOP  creates the first instance of the pipe, sets the named event
//                       READY and keeps the instance until the named event STOP (or 20 s);
//                       ends with the error of the creation (0 when it worked)
//   pipeadd NAME        creates an instance of the pipe (not as its first) and ends with the error
//                       of the creation (0 when it worked)
//   window              makes a window, shows and destroys it; ends with 0
//   dialog ID           runs the dialog of its resources (tests/compat/res/dialogs.rc) with
//                       that template id; ends with the id of the button that ended it
#include <windows.h>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Words(const char *psz) {
  std::vector<std::string> words;
  std::string str;
  for (; *psz; ++psz) {
    if (*psz == ' ') {
      if (!str.empty()) words.push_back(str);
      str.clear();
    } else {
      str += *psz;
    }
  }
  if (!str.empty()) words.push_back(str);
  return words;
}

// Writes the test's own host file that W32CHILD_OUT names, with the host's calls: for a program
// of the machine every path the layer sees is a Windows path.  0, or 91 when it cannot be written.
int WriteOut(const char *pszOut, const void *pData, size_t cb) {
  int fd = pszOut ? open(pszOut, O_WRONLY | O_CREAT | O_TRUNC, 0666) : -1;
  if (fd < 0) return 91;
  bool bOk = write(fd, pData, cb) == ssize_t(cb);
  close(fd);
  return bOk ? 0 : 91;
}

int Record(const char *pszCmdLine) {
  const char *pszOut = getenv("W32CHILD_OUT");
  if (!pszOut) return 90;
  char szModule[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, szModule, sizeof szModule);
  char szUser[256] = "";
  DWORD cch = sizeof szUser;
  GetUserNameA(szUser, &cch);
  DWORD dwSession = 99;
  ProcessIdToSessionId(GetCurrentProcessId(), &dwSession);
  char szCwd[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof szCwd, szCwd);
  STARTUPINFOA si;
  GetStartupInfoA(&si);
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID pNetwork = nullptr;
  BOOL bNetwork = FALSE;
  if (AllocateAndInitializeSid(&nt, 1, SECURITY_NETWORK_RID, 0, 0, 0, 0, 0, 0, 0, &pNetwork)) {
    CheckTokenMembership(nullptr, pNetwork, &bNetwork);
    FreeSid(pNetwork);
  }
  std::string strText = std::string(pszCmdLine) + "\n" + GetCommandLineA() + "\n" + szModule + "\n" + szUser + "\n" +
                        std::to_string(dwSession) + "\n" + szCwd + "\n" + (si.lpDesktop ? si.lpDesktop : "") + "\n" +
                        (bNetwork ? "network" : "interactive") + "\n";
  return WriteOut(pszOut, strText.data(), strText.size());
}

// The events a helper command uses to tell it is ready and to learn it may end.
struct Handshake {
  HANDLE hReady, hQuit;
  Handshake(const char *pszReady, const char *pszQuit)
      : hReady(CreateEventA(nullptr, TRUE, FALSE, pszReady)), hQuit(CreateEventA(nullptr, TRUE, FALSE, pszQuit)) {}
  ~Handshake() {
    if (hReady) CloseHandle(hReady);
    if (hQuit) CloseHandle(hQuit);
  }
  bool Ok() const { return hReady && hQuit; }
};

int Hold(const char *pszFile, const char *pszReady, const char *pszQuit) {
  Handshake hs(pszReady, pszQuit);
  HANDLE hFile = CreateFileA(pszFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (!hs.Ok() || hFile == INVALID_HANDLE_VALUE) return 2;
  SetEvent(hs.hReady);
  DWORD dw = WaitForSingleObject(hs.hQuit, 60000);
  CloseHandle(hFile);
  return dw == WAIT_OBJECT_0 ? 0 : 3;
}

int CountPulses(const char *pszEvent, const char *pszReady, const char *pszQuit) {
  const char *pszOut = getenv("W32CHILD_OUT");
  Handshake hs(pszReady, pszQuit);
  HANDLE hEvent = CreateEventA(nullptr, FALSE, FALSE, pszEvent);
  if (!pszOut || !hs.Ok() || !hEvent) return 2;
  SetEvent(hs.hReady);
  HANDLE handles[2] = {hEvent, hs.hQuit};
  int nPulses = 0;
  for (;;) {
    DWORD dw = WaitForMultipleObjects(2, handles, FALSE, 60000);
    if (dw == WAIT_OBJECT_0) ++nPulses;
    else break;
  }
  CloseHandle(hEvent);
  std::string strText = std::to_string(nPulses) + "\n";
  return WriteOut(pszOut, strText.data(), strText.size());
}

std::string PipePath(const std::string &strName) { return "\\\\.\\pipe\\" + strName; }

int PipeCall(const std::string &strName, const std::string &strText) {
  char szReply[512];
  DWORD nRead = 0;
  std::string strPath = PipePath(strName);
  if (!CallNamedPipeA(strPath.c_str(), const_cast<char *>(strText.c_str()), DWORD(strText.size()), szReply,
                      sizeof szReply, &nRead, 5000))
    return int(GetLastError());
  return WriteOut(getenv("W32CHILD_OUT"), szReply, nRead);
}

int PipeAdd(const std::string &strName) {
  HANDLE hPipe = CreateNamedPipeA(PipePath(strName).c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE,
                                  PIPE_UNLIMITED_INSTANCES, 4096, 4096, 1000, nullptr);
  return hPipe == INVALID_HANDLE_VALUE ? int(GetLastError()) : 0;
}

int PipeHold(const std::string &strName, const std::string &strReady, const std::string &strStop) {
  std::string strPath = PipePath(strName);
  HANDLE hPipe = CreateNamedPipeA(strPath.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                  PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE, PIPE_UNLIMITED_INSTANCES, 4096, 4096,
                                  1000, nullptr);
  DWORD dwError = hPipe == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  HANDLE hReady = CreateEventA(nullptr, TRUE, FALSE, strReady.c_str());
  HANDLE hStop = CreateEventA(nullptr, TRUE, FALSE, strStop.c_str());
  if (hReady) SetEvent(hReady);
  if (!dwError && hStop) WaitForSingleObject(hStop, 20000);
  return int(dwError);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR lpCmdLine, int) {
  static const char *const kCommands[] = {"record", "exit",        "exitprocess", "mutex",    "holdexit", "wait",
                                          "sleep",  "writehandle", "echo",        "open",     "create",   "pipecall",
                                          "pipehold", "pipeadd",  "append",      "hold",     "pulses",   "window",
                                          "dialog"};
  std::vector<std::string> w = Words(lpCmdLine);
  while (!w.empty() && std::find(std::begin(kCommands), std::end(kCommands), w[0]) == std::end(kCommands))
    w.erase(w.begin());
  if (w.empty()) return 1;
  if (w[0] == "record") return Record(lpCmdLine);
  if ((w[0] == "open" || w[0] == "create") && w.size() == 2) {
    bool bCreate = w[0] == "create";
    HANDLE h = CreateFileA(w[1].c_str(), bCreate ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ, nullptr,
                           bCreate ? CREATE_NEW : OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return int(GetLastError());
    CloseHandle(h);
    return 0;
  }
  if (w[0] == "exit" && w.size() == 2) return int(strtoul(w[1].c_str(), nullptr, 16));
  if (w[0] == "exitprocess" && w.size() == 2) ExitProcess(UINT(strtoul(w[1].c_str(), nullptr, 16)));
  if (w[0] == "mutex" && w.size() == 2) {
    HANDLE h = CreateMutexA(nullptr, FALSE, w[1].c_str());
    DWORD dwError = GetLastError();
    if (h) CloseHandle(h);
    return int(dwError);
  }
  if (w[0] == "holdexit" && w.size() == 3) {
    HANDLE hMutex = CreateMutexA(nullptr, FALSE, w[1].c_str());
    HANDLE hEvent = CreateEventA(nullptr, TRUE, FALSE, w[2].c_str());
    if (!hMutex || !hEvent || WaitForSingleObject(hMutex, 10000) != WAIT_OBJECT_0) return 2;
    SetEvent(hEvent);
    return 0;  // the mutex is still owned
  }
  if (w[0] == "wait" && w.size() == 2) {
    HANDLE h = OpenEventA(SYNCHRONIZE, FALSE, w[1].c_str());
    if (!h) return 2;
    return WaitForSingleObject(h, 20000) == WAIT_OBJECT_0 ? 7 : 3;
  }
  if (w[0] == "hold" && w.size() == 4) return Hold(w[1].c_str(), w[2].c_str(), w[3].c_str());
  if (w[0] == "pulses" && w.size() == 4) return CountPulses(w[1].c_str(), w[2].c_str(), w[3].c_str());
  if (w[0] == "writehandle" && w.size() == 3) {
    HANDLE h = (HANDLE)(uintptr_t)strtoull(w[1].c_str(), nullptr, 16);
    DWORD n = 0;
    return WriteFile(h, w[2].data(), DWORD(w[2].size()), &n, nullptr) ? 0 : int(GetLastError());
  }
  if (w[0] == "echo" && w.size() == 2) {
    fputs(w[1].c_str(), stdout);
    return 0;
  }
  if (w[0] == "append" && w.size() == 3) {
    HANDLE h = CreateFileA(w[1].c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return int(GetLastError());
    std::string strLine = w[2] + "\n";
    DWORD n = 0;
    BOOL bOk = WriteFile(h, strLine.data(), DWORD(strLine.size()), &n, nullptr);
    DWORD dwError = GetLastError();
    CloseHandle(h);
    return bOk ? 0 : int(dwError);
  }
  if (w[0] == "pipecall" && w.size() == 3) return PipeCall(w[1], w[2]);
  if (w[0] == "pipehold" && w.size() == 4) return PipeHold(w[1], w[2], w[3]);
  if (w[0] == "pipeadd" && w.size() == 2) return PipeAdd(w[1]);
  if (w[0] == "window" && w.size() == 1) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ChildWindow";
    if (!RegisterClassA(&wc)) return 2;
    HWND h = CreateWindowExA(0, "ChildWindow", "Child", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                             wc.hInstance, nullptr);
    if (!h) return 3;
    ShowWindow(h, SW_SHOW);
    return DestroyWindow(h) ? 0 : 4;
  }
  if (w[0] == "dialog" && w.size() == 2) {
    return int(DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(atoi(w[1].c_str())), nullptr,
                               [](HWND h, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
                                 if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) EndDialog(h, LOWORD(wParam));
                                 return msg == WM_INITDIALOG;
                               },
                               0));
  }
  if (w[0] == "sleep" && w.size() == 2) {
    usleep(useconds_t(strtoul(w[1].c_str(), nullptr, 10)) * 1000);
    return 0;
  }
  return 1;
}
