// The exports that run the setup program: the update steps (download, install), the change
// with its reruns after a self-update, the small operations (proxy page, push-request check,
// check for updates, statistics stop, summary), and RunSetup for the uninstall entry.
#include <stdio.h>
#include <string.h>

#include <string>

#include "foundation/results.h"
#include "foundation/textutil.h"
#include "instlink.h"
#include "launcher.h"
#include "product.h"

namespace {

const int kPackageRuns = 4;  // a download and its reruns after self-updates
const int kChangeRuns = 3;

bool IsSuccess(unsigned nStatus) { return nStatus == RES_SOMETHING_DONE || nStatus == RES_NOTHING_DONE; }

// The status of a call that a caller did not ask for lands here.
unsigned *StatusOrScratch(unsigned *pnStatus, unsigned *pnScratch) { return pnStatus ? pnStatus : pnScratch; }

// The runs of a change or an uninstallation: the first command line, then, while the setup
// program asks for another run (it has updated itself), "/update" runs, three runs in all;
// after a request for another run a closing "/updateinstlink" run that is not waited for.
// The reruns and the closing run address the caller's product, as the first run does.
int RunWithReruns(const char *pszOem, const std::string &strFirst, const char *pszExtra, int bDirect,
                  unsigned *pnStatus) {
  std::string strRerun;
  AppendOemSwitch(strRerun, pszOem);
  AppendExtraArgs(strRerun, pszExtra);
  AppendExtraArgs(strRerun, "/update");

  const std::string *pstrLine = &strFirst;
  int nResult = INSTLINK_DONE;
  bool bRerunAsked = false, bRerunsUsedUp = false;
  for (int nRun = 1; nRun <= kChangeRuns; ++nRun) {
    nResult = RunSetupOvr(pszOem, pstrLine->c_str(), bDirect, RUN_COPY, FALSE, pnStatus);
    if (nResult != INSTLINK_DONE || *pnStatus != RES_NEW_SETUP) break;
    bRerunAsked = true;
    bRerunsUsedUp = nRun == kChangeRuns;
    pstrLine = &strRerun;
  }
  if (!bRerunAsked) return nResult;

  // The closing run's start does not change what the caller reads in the status.
  std::string strClosing = "/updateinstlink";
  AppendOemSwitch(strClosing, pszOem);
  unsigned nClosingStatus = 0;
  int nClosing = RunSetupOvr(pszOem, strClosing.c_str(), TRUE, RUN_IN_PLACE, TRUE, &nClosingStatus);
  if (bRerunsUsedUp) return nClosing != INSTLINK_DONE ? nClosing : INSTLINK_RERUNS_USED_UP;
  // A rerun that could not be started is not hidden by a closing run that could.
  return nResult != INSTLINK_DONE ? nResult : nClosing;
}

// One run whose status is judged: 0 when the setup program succeeded, else 5.
int RunJudged(const char *pszOem, const std::string &strLine, int nCopy, int bDirect, unsigned *pnStatus) {
  int nResult = RunSetupOvr(pszOem, strLine.c_str(), bDirect, nCopy, FALSE, pnStatus);
  if (nResult != INSTLINK_DONE) return nResult;
  return IsSuccess(*pnStatus) ? INSTLINK_DONE : INSTLINK_STATUS_NOT_ACCEPTED;
}

int RefreshFiles(const char *pszOem, const char *pszExtra, int nPart, int nSilence, unsigned *pnStatus) {
  std::string strLine = "/refresh /noreboot";
  AppendOemSwitch(strLine, pszOem);
  AppendPartSwitch(strLine, nPart);
  AppendSilenceSwitch(strLine, nSilence);
  AppendExtraArgs(strLine, pszExtra);
  unsigned nScratch = 0;
  return RunJudged(pszOem, strLine, RUN_COPY, FALSE, StatusOrScratch(pnStatus, &nScratch));
}

// The statistics stop: first the caller's last error into the update summary, then the run.
int StopStat(const char *pszOem, int nLastError, const char *pszStart) {
  char szIni[MAX_PATH];
  if (!LocateProduct(pszOem) || !SetupIniPath(szIni, sizeof szIni)) return INSTLINK_PRODUCT_NOT_FOUND;
  char szValue[16];
  wsprintfA(szValue, "%d", nLastError);
  WritePrivateProfileStringA("UpdateSummary", "LastError", szValue, szIni);
  std::string strLine = pszStart;
  AppendOemSwitch(strLine, pszOem);
  unsigned nStatus = 0;
  return RunSetupOvr(pszOem, strLine.c_str(), TRUE, RUN_IN_PLACE, FALSE, &nStatus);
}

void ShowInstlinkError(int nError) {
  char szText[256];
  wsprintfA(szText, "tovak!\nA instlink error has occurred: %d\nTry to reinstall or contact support, please.", nError);
  MessageBoxA(nullptr, szText, "Error", MB_OK | MB_ICONERROR);
}

// The OEM id that the uninstall entry passes: the command line without its surrounding blanks;
// none for an empty one.
std::string OemIdFromCommandLine(const char *pszCmdLine) {
  std::string str = pszCmdLine ? pszCmdLine : "";
  size_t nBegin = str.find_first_not_of(" \t");
  if (nBegin == std::string::npos) return std::string();
  size_t nEnd = str.find_last_not_of(" \t");
  return str.substr(nBegin, nEnd - nBegin + 1);
}

}  // namespace

extern "C" {

int WINAPI instlinkUpdatePackages(const char *pszOem, const char *pszExtra, int nPart, int nSilence,
                                  unsigned *pnStatus) {
  unsigned nScratch = 0;
  pnStatus = StatusOrScratch(pnStatus, &nScratch);
  std::string strLine = "/downloadpkgs /noreboot";
  AppendOemSwitch(strLine, pszOem);
  AppendPartSwitch(strLine, nPart);
  AppendSilenceSwitch(strLine, nSilence);
  AppendExtraArgs(strLine, pszExtra);
  for (int nRun = 1;; ++nRun) {
    int nResult = RunSetupOvr(pszOem, strLine.c_str(), FALSE, RUN_COPY, FALSE, pnStatus);
    if (nResult != INSTLINK_DONE) return nResult;
    if (IsSuccess(*pnStatus)) {
      // After a self-update the new setup program's run has brought the update.
      if (nRun > 1) *pnStatus = RES_SOMETHING_DONE;
      return INSTLINK_DONE;
    }
    if (*pnStatus != RES_NEW_SETUP) return INSTLINK_STATUS_NOT_ACCEPTED;
    if (nRun == kPackageRuns) return INSTLINK_RERUNS_USED_UP;
  }
}

int WINAPI instlinkUpdateFiles(const char *pszOem, const char *pszExtra, int nSilence, unsigned *pnStatus) {
  return RefreshFiles(pszOem, pszExtra, 0, nSilence, pnStatus);
}

int WINAPI instlinkUpdateFilesEx(const char *pszOem, const char *pszExtra, int nPart, int nSilence,
                                 unsigned *pnStatus) {
  return RefreshFiles(pszOem, pszExtra, nPart, nSilence, pnStatus);
}

int WINAPI instlinkChangePackages(const char *pszOem, const char *pszExtra, int nSilence, unsigned *pnStatus) {
  unsigned nScratch = 0;
  std::string strLine = "/change /noreboot";
  AppendOemSwitch(strLine, pszOem);
  AppendSilenceSwitch(strLine, nSilence);
  AppendExtraArgs(strLine, pszExtra);
  return RunWithReruns(pszOem, strLine, pszExtra, FALSE, StatusOrScratch(pnStatus, &nScratch));
}

int WINAPI instlinkSetProxyDialog(const char *pszOem, const char *pszExtra) {
  std::string strLine = "/setproxy";
  AppendOemSwitch(strLine, pszOem);
  AppendExtraArgs(strLine, pszExtra);
  unsigned nStatus = 0;
  return RunSetupOvr(pszOem, strLine.c_str(), TRUE, RUN_IN_PLACE, FALSE, &nStatus);
}

int WINAPI instlinkCheckPushReq(const char *pszOem, const char *pszRequest, int *pbIsRzb, unsigned *pnStatus) {
  // The request comes from outside: only its own form may reach the command line, never a
  // blank, a quote or a switch of its own.
  if (pszRequest == nullptr || !IsPushRequestForm(pszRequest)) return INSTLINK_BAD_ARGUMENT;
  unsigned nScratch = 0;
  pnStatus = StatusOrScratch(pnStatus, &nScratch);
  std::string strLine = std::string("/checkpushreq ") + pszRequest;
  AppendOemSwitch(strLine, pszOem);
  int nResult = RunJudged(pszOem, strLine, RUN_IN_PLACE, TRUE, pnStatus);
  if (nResult != INSTLINK_DONE) return nResult;
  if (pbIsRzb) *pbIsRzb = strncmp(pszRequest, "rzb", 3) == 0 ? 1 : 0;
  return INSTLINK_DONE;
}

int WINAPI instlinkCheckUpdate(const char *pszOem, const char *pszExtra, unsigned *pnStatus) {
  unsigned nScratch = 0;
  std::string strLine = "/checkupdate";
  AppendOemSwitch(strLine, pszOem);
  AppendSilenceSwitch(strLine, 2);
  AppendExtraArgs(strLine, pszExtra);
  return RunJudged(pszOem, strLine, RUN_IN_PLACE, TRUE, StatusOrScratch(pnStatus, &nScratch));
}

int WINAPI instlinkStopStat(const char *pszOem, int nLastError) {
  return StopStat(pszOem, nLastError, "/stopstat /silent /noreboot ");
}

int WINAPI instlinkStopStatNoSummary(const char *pszOem, int nLastError) {
  return StopStat(pszOem, nLastError, "/stopstat /verysilent /noreboot ");
}

int WINAPI instlinkShowSummary(const char *pszOem) {
  std::string strLine = "/showsummary /silent /noreboot ";
  AppendOemSwitch(strLine, pszOem);
  unsigned nStatus = 0;
  return RunSetupOvr(pszOem, strLine.c_str(), TRUE, RUN_IN_PLACE, FALSE, &nStatus);
}

void CALLBACK RunSetup(HWND, HINSTANCE, char *pszCmdLine, int) {
  std::string strOem = OemIdFromCommandLine(pszCmdLine);
  const char *pszOem = strOem.empty() ? nullptr : strOem.c_str();
  std::string strFirst;
  AppendOemSwitch(strFirst, pszOem);
  AppendExtraArgs(strFirst, "/uninstwiz");
  unsigned nStatus = 0;
  int nResult = RunWithReruns(pszOem, strFirst, nullptr, TRUE, &nStatus);
  // The setup program reports its own errors; this box tells only that it could not be run.
  if (nResult != INSTLINK_DONE) ShowInstlinkError(nResult);
}

}  // extern "C"
