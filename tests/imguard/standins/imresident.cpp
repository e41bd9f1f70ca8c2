// A stand-in of the product's resident module: it loads the provider, publishes the
// configuration mapping "qtx.mesxp2p.conf_data" with its mutex "qtx.mesxp2p.sync_mutex" (every
// account may read the one and take the other), and calls the provider's exports.  Commands
// (one per line on the standard input, each answered with one line):
//   load PATH                        loads the provider
//   config NAME=VALUE ...            sets switches (msn yahoo icq aim trillian kazaa kazaalite
//                                    dc dcpp bearshare imesh) and talkini=PATH, under the mutex
//   start KIND PRODUCT CHECKER LOG   StartProvider, answered with its result
//   hook PRODUCT CHECKER LOG         HookProvider
//   unhook, pause KIND, resume KIND, terminate KIND
//   lock, unlock                     holds the configuration mutex, or lets it go
//   exit
#include <windows.h>

#include "imguard.h"
#include "standin.h"

#include <stddef.h>
#include <string.h>

#include <map>
#include <string>

namespace {

HMODULE g_hProvider = nullptr;
HANDLE g_hMapping = nullptr;
BYTE *g_pConfig = nullptr;
HANDLE g_hMutex = nullptr;

std::string Name(const char *pszName) {
  OSVERSIONINFOA vi;
  vi.dwOSVersionInfoSize = sizeof vi;
  GetVersionExA(&vi);
  return std::string(vi.dwMajorVersion > 4 ? "Global\\" : "") + pszName;
}

// Everyone may read (the mapping) or use (the mutex) what the resident module publishes.
struct OpenToEveryone {
  BYTE acl[128];
  SECURITY_DESCRIPTOR sd;
  SECURITY_ATTRIBUTES sa;
  explicit OpenToEveryone(DWORD dwAccess) {
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID pEveryone = nullptr;
    AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &pEveryone);
    InitializeAcl(reinterpret_cast<PACL>(acl), sizeof acl, ACL_REVISION);
    AddAccessAllowedAce(reinterpret_cast<PACL>(acl), ACL_REVISION, dwAccess, pEveryone);
    FreeSid(pEveryone);
    InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&sd, TRUE, reinterpret_cast<PACL>(acl), FALSE);
    sa = {sizeof sa, &sd, FALSE};
  }
};

bool Publish() {
  if (g_pConfig) return true;
  OpenToEveryone readers(FILE_MAP_READ);
  g_hMapping = CreateFileMappingA(INVALID_HANDLE_VALUE, &readers.sa, PAGE_READWRITE, 0, 4096,
                                  Name("qtx.mesxp2p.conf_data").c_str());
  if (!g_hMapping) return false;
  g_pConfig = static_cast<BYTE *>(MapViewOfFile(g_hMapping, FILE_MAP_WRITE, 0, 0, 0));
  OpenToEveryone users(MUTEX_ALL_ACCESS);
  g_hMutex = CreateMutexA(&users.sa, FALSE, Name("qtx.mesxp2p.sync_mutex").c_str());
  return g_pConfig && g_hMutex;
}

bool Configure(const std::vector<std::string> &settings) {
  static const std::map<std::string, size_t> kSwitches = {
      {"msn", 0},      {"yahoo", 4},      {"icq", 8},   {"aim", 16},   {"trillian", 20},  {"kazaa", 304},
      {"kazaalite", 308}, {"dc", 312},    {"dcpp", 316}, {"bearshare", 324}, {"imesh", 336}};
  if (!Publish()) return false;
  WaitForSingleObject(g_hMutex, INFINITE);
  bool bOk = true;
  for (size_t i = 1; i < settings.size(); ++i) {
    size_t nEq = settings[i].find('=');
    std::string strName = settings[i].substr(0, nEq), strValue = nEq == std::string::npos ? "" : settings[i].substr(nEq + 1);
    if (strName == "talkini") {
      lstrcpynA(reinterpret_cast<char *>(g_pConfig + 24), strValue.c_str(), 280);
      continue;
    }
    auto it = kSwitches.find(strName);
    if (it == kSwitches.end()) {
      bOk = false;
      continue;
    }
    LONG n = atol(strValue.c_str());
    memcpy(g_pConfig + it->second, &n, sizeof n);
  }
  ReleaseMutex(g_hMutex);
  return bOk;
}

FARPROC Export(const char *pszName) { return g_hProvider ? GetProcAddress(g_hProvider, pszName) : nullptr; }

std::string Code(DWORD dw) { return "ok " + std::to_string(dw); }

bool Handle(const std::string &strLine, int *) {
  std::vector<std::string> w = standin::Words(strLine);
  if (w.empty()) {
    standin::Answer("error empty");
    return true;
  }
  const std::string &cmd = w[0];
  if (cmd == "load" && w.size() >= 2) {
    g_hProvider = LoadLibraryA(standin::Words(strLine, 2)[1].c_str());
    standin::Answer(g_hProvider ? "ok" : "error " + std::to_string(GetLastError()));
  } else if (cmd == "config") {
    standin::Answer(Configure(w) ? "ok" : "error " + std::to_string(GetLastError()));
  } else if (cmd == "start" && w.size() == 5) {
    auto pfn = reinterpret_cast<StartProviderProc>(Export("StartProvider"));
    standin::Answer(pfn ? Code(pfn(atoi(w[1].c_str()), w[2].c_str(), w[3].c_str(), w[4].c_str())) : "error 127");
  } else if (cmd == "hook" && w.size() == 4) {
    auto pfn = reinterpret_cast<HookProviderProc>(Export("HookProvider"));
    standin::Answer(pfn ? Code(pfn(w[1].c_str(), w[2].c_str(), w[3].c_str())) : "error 127");
  } else if (cmd == "unhook") {
    auto pfn = reinterpret_cast<UnhookProviderProc>(Export("UnhookProvider"));
    standin::Answer(pfn ? Code(pfn()) : "error 127");
  } else if ((cmd == "pause" || cmd == "resume" || cmd == "terminate") && w.size() == 2) {
    const char *pszExport = cmd == "pause" ? "PauseProvider" : cmd == "resume" ? "ResumeProvider" : "TerminateProvider";
    auto pfn = reinterpret_cast<KindProc>(Export(pszExport));
    standin::Answer(pfn ? Code(pfn(atoi(w[1].c_str()))) : "error 127");
  } else if (cmd == "lock") {
    standin::Answer(Publish() && WaitForSingleObject(g_hMutex, INFINITE) == WAIT_OBJECT_0 ? "ok" : "error");
  } else if (cmd == "unlock") {
    standin::Answer(g_hMutex && ReleaseMutex(g_hMutex) ? "ok" : "error");
  } else if (cmd == "exit") {
    standin::Answer("ok");
    return false;
  } else {
    standin::Answer("error unknown command");
  }
  return true;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return standin::CommandLoop(Handle); }
