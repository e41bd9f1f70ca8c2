// The exports of the setup-interface library instlink.dll, as the product's modules, dbpatch
// and rundll32 (the uninstall entry) call them.  They carry undecorated names (instlink.def)
// and use the Windows API calling convention; callers bind them by name with GetProcAddress,
// so this header gives each a pointer type too.
//
// Every export but RunSetup takes the OEM name first: NULL or "" for the product key
// "Software\Brenn Software\Tovak\4.0", any other name for "Software\Brenn Software\Tovak\<name>\4.0".
#ifndef INSTLINK_INSTLINK_H
#define INSTLINK_INSTLINK_H

#include <windows.h>

// The results of the exports (instlinkIsRebootNeeded answers a truth value, RunSetup nothing).
enum InstlinkResult {
  INSTLINK_DONE = 0,
  INSTLINK_NO_SERVICE_ANSWER = 1,    // the update service's answer was not usable, or it stopped first
  INSTLINK_NOT_STARTED = 2,          // the setup program was not started
  INSTLINK_PRODUCT_NOT_FOUND = 3,
  INSTLINK_RERUNS_USED_UP = 4,       // the setup program still asked for another run
  INSTLINK_STATUS_NOT_ACCEPTED = 5,  // the setup program's status does not count as success
  INSTLINK_BAD_ARGUMENT = 7,
  INSTLINK_BUFFER_TOO_SMALL = 8
};

// Part indexes: 0 program, 1 rzb, 2 news, 3 setup.  Part choices of the run exports: 1 the rzb
// part alone ("/updaterzb"), 2 the news part alone ("/updatenews"), other values all parts.
// Silence choices: 1 "/silent", 2 "/verysilent", other values the wizard.

extern "C" {

// ---- State and settings ----
int WINAPI instlinkGimmePathToInstlinkRzk(const char *pszOem, char *pszBuffer, int nSize);
int WINAPI instlinkIsRebootNeeded(const char *pszOem);
int WINAPI instlinkSetProxy(const char *pszOem, int nKind, const char *pszHost, int nPort, const char *pszUser,
                            const char *pszPassword);
// The host, user and password buffers hold 256 bytes each.
int WINAPI instlinkGetProxy(const char *pszOem, int *pnKind, char *pszHost, int *pnPort, char *pszUser,
                            char *pszPassword);
// nOperation 0 adds the group to the list, 1 removes it.
int WINAPI instlinkUpdateSetupIni(const char *pszOem, int nOperation, const char *pszGroup);
int WINAPI instlinkGetPartVersions(const char *pszOem, int nPart, int *pnLatest, int *pnInstalled);
int WINAPI instlinkStartStat(const char *pszOem);
int WINAPI instlinkGetLastCheckTime(const char *pszOem, int *pnTime);
// nKind 0: the installation's GUID.  *pnSize: the buffer's size in, the size needed out.
int WINAPI instlinkGetInfo(const char *pszOem, int nKind, char *pszBuffer, unsigned *pnSize, int *pnType);

// ---- Runs of the setup program; *pnStatus receives its exit code ----
int WINAPI instlinkUpdatePackages(const char *pszOem, const char *pszExtra, int nPart, int nSilence,
                                  unsigned *pnStatus);
int WINAPI instlinkUpdateFiles(const char *pszOem, const char *pszExtra, int nSilence, unsigned *pnStatus);
int WINAPI instlinkUpdateFilesEx(const char *pszOem, const char *pszExtra, int nPart, int nSilence,
                                 unsigned *pnStatus);
int WINAPI instlinkChangePackages(const char *pszOem, const char *pszExtra, int nSilence, unsigned *pnStatus);
int WINAPI instlinkSetProxyDialog(const char *pszOem, const char *pszExtra);
int WINAPI instlinkCheckPushReq(const char *pszOem, const char *pszRequest, int *pbIsRzb, unsigned *pnStatus);
int WINAPI instlinkCheckUpdate(const char *pszOem, const char *pszExtra, unsigned *pnStatus);
int WINAPI instlinkStopStat(const char *pszOem, int nLastError);
int WINAPI instlinkStopStatNoSummary(const char *pszOem, int nLastError);
int WINAPI instlinkShowSummary(const char *pszOem);
// For rundll32: the command line is the OEM id of the product to maintain (empty: none).
void CALLBACK RunSetup(HWND hWnd, HINSTANCE hInstance, char *pszCmdLine, int nShow);

}  // extern "C"

typedef int(WINAPI *PFN_INSTLINK_RUN)(const char *pszOem, const char *pszExtra, int nPart, int nSilence,
                                      unsigned *pnStatus);  // instlinkUpdatePackages, instlinkUpdateFilesEx
typedef void(CALLBACK *PFN_RUNSETUP)(HWND hWnd, HINSTANCE hInstance, char *pszCmdLine, int nShow);

#endif
