// A stand-in for the product's modules that use the setup-interface library: it loads the
// library by name, as they do, calls one export and prints what came back.
//
//   instlinkhost LIBRARY EXPORT [ARGUMENTS]
//
// EXPORT is the name after "instlink" ("UpdatePackages", "GetProxy" ...) or "RunSetup".  The
// arguments follow the export's own, without its output arguments; a text argument NULL
// passes a null pointer, "" an empty text.  Printed: "result=N", then one "name=value" line
// per output ("status=0x20000001", "host=...").  The exit code is the export's result, 100 when
// the library or the export cannot be found (with "error=N"), 101 for a bad command line.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "foundation/cmdtokens.h"

namespace {

typedef int(WINAPI *FnText)(const char *);
typedef int(WINAPI *FnTextInt)(const char *, int);
typedef int(WINAPI *FnTextBufInt)(const char *, char *, int);
typedef int(WINAPI *FnSetProxy)(const char *, int, const char *, int, const char *, const char *);
typedef int(WINAPI *FnGetProxy)(const char *, int *, char *, int *, char *, char *);
typedef int(WINAPI *FnTextIntText)(const char *, int, const char *);
typedef int(WINAPI *FnTextIntIntPtrIntPtr)(const char *, int, int *, int *);
typedef int(WINAPI *FnTextIntPtr)(const char *, int *);
typedef int(WINAPI *FnGetInfo)(const char *, int, char *, unsigned *, int *);
typedef int(WINAPI *FnRun4)(const char *, const char *, int, int, unsigned *);
typedef int(WINAPI *FnRun3)(const char *, const char *, int, unsigned *);
typedef int(WINAPI *FnRun2)(const char *, const char *, unsigned *);
typedef int(WINAPI *FnTextText)(const char *, const char *);
typedef int(WINAPI *FnPushReq)(const char *, const char *, int *, unsigned *);
typedef void(CALLBACK *FnRunSetup)(HWND, HINSTANCE, char *, int);

TokenList g_args;

const char *Text(size_t i) { return i < g_args.size() && g_args[i] != "NULL" ? g_args[i].c_str() : nullptr; }
int Int(size_t i) { return i < g_args.size() ? (int)strtol(g_args[i].c_str(), nullptr, 0) : 0; }

void PrintStatus(unsigned nStatus) { printf("status=0x%08X\n", nStatus); }

template <typename F>
F Export(HMODULE h, const std::string &strName) {
  return reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(h, strName.c_str())));
}

// Calls the export; false when the library lacks it or the name is unknown.
bool Call(HMODULE h, const std::string &strExport, int *pnResult) {
  const std::string strName = strExport == "RunSetup" ? strExport : "instlink" + strExport;
  if (!GetProcAddress(h, strName.c_str())) return false;
  unsigned nStatus = 0xFFFFFFFF;  // shows whether a run export set it
  const std::string &e = strExport;
  if (e == "RunSetup") {
    std::string strLine = Text(0) ? Text(0) : "";
    Export<FnRunSetup>(h, strName)(nullptr, h, &strLine[0], SW_SHOWNORMAL);
    *pnResult = 0;
  } else if (e == "GimmePathToInstlinkRzk") {
    char sz[MAX_PATH] = "unchanged";
    int nSize = Int(1) ? Int(1) : (int)sizeof sz;
    *pnResult = Export<FnTextBufInt>(h, strName)(Text(0), sz, nSize < (int)sizeof sz ? nSize : (int)sizeof sz);
    printf("path=%s\n", sz);
  } else if (e == "IsRebootNeeded" || e == "StartStat" || e == "ShowSummary") {
    *pnResult = Export<FnText>(h, strName)(Text(0));
  } else if (e == "SetProxy") {
    *pnResult = Export<FnSetProxy>(h, strName)(Text(0), Int(1), Text(2), Int(3), Text(4), Text(5));
  } else if (e == "GetProxy") {
    int nKind = 12345, nPort = 12345;
    char szHost[256] = "unchanged", szUser[256] = "unchanged", szPassword[256] = "unchanged";
    *pnResult = Export<FnGetProxy>(h, strName)(Text(0), &nKind, szHost, &nPort, szUser, szPassword);
    printf("kind=%d\nhost=%s\nport=%d\nuser=%s\npassword=%s\n", nKind, szHost, nPort, szUser, szPassword);
  } else if (e == "UpdateSetupIni") {
    *pnResult = Export<FnTextIntText>(h, strName)(Text(0), Int(1), Text(2));
  } else if (e == "GetPartVersions") {
    int nLatest = 12345, nInstalled = 12345;
    *pnResult = Export<FnTextIntIntPtrIntPtr>(h, strName)(Text(0), Int(1), &nLatest, &nInstalled);
    printf("latest=%d\ninstalled=%d\n", nLatest, nInstalled);
  } else if (e == "GetLastCheckTime") {
    int nTime = 12345;
    *pnResult = Export<FnTextIntPtr>(h, strName)(Text(0), &nTime);
    printf("time=%d\n", nTime);
  } else if (e == "GetInfo") {
    char sz[MAX_PATH] = "unchanged";
    unsigned nSize = (unsigned)Int(2);
    int nType = 12345;
    *pnResult = Export<FnGetInfo>(h, strName)(Text(0), Int(1), sz, &nSize, &nType);
    printf("info=%s\nsize=%u\ntype=%d\n", sz, nSize, nType);
  } else if (e == "UpdatePackages" || e == "UpdateFilesEx") {
    *pnResult = Export<FnRun4>(h, strName)(Text(0), Text(1), Int(2), Int(3), &nStatus);
    PrintStatus(nStatus);
  } else if (e == "UpdateFiles" || e == "ChangePackages") {
    *pnResult = Export<FnRun3>(h, strName)(Text(0), Text(1), Int(2), &nStatus);
    PrintStatus(nStatus);
  } else if (e == "CheckUpdate") {
    *pnResult = Export<FnRun2>(h, strName)(Text(0), Text(1), &nStatus);
    PrintStatus(nStatus);
  } else if (e == "SetProxyDialog") {
    *pnResult = Export<FnTextText>(h, strName)(Text(0), Text(1));
  } else if (e == "CheckPushReq") {
    int bIsRzb = 12345;
    *pnResult = Export<FnPushReq>(h, strName)(Text(0), Text(1), &bIsRzb, &nStatus);
    printf("isrzb=%d\n", bIsRzb);
    PrintStatus(nStatus);
  } else if (e == "StopStat" || e == "StopStatNoSummary") {
    *pnResult = Export<FnTextInt>(h, strName)(Text(0), Int(1));
  } else {
    return false;
  }
  return true;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR lpCmdLine, int) {
  TokenList tokens;
  SplitCommandLine(tokens, lpCmdLine);
  if (tokens.size() < 2) return 101;
  g_args.assign(tokens.begin() + 2, tokens.end());
  HMODULE h = LoadLibraryA(tokens[0].c_str());
  if (!h) {
    printf("error=%u\n", (unsigned)GetLastError());
    return 100;
  }
  int nResult = 0;
  bool bCalled = Call(h, tokens[1], &nResult);
  FreeLibrary(h);
  if (!bCalled) {
    printf("error=%u\n", (unsigned)ERROR_PROC_NOT_FOUND);
    return 100;
  }
  printf("result=%d\n", nResult);
  fflush(stdout);
  return nResult;
}
