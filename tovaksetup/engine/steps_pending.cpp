// Stand-ins for what is not part of this setup program yet: the wizard pages.  The finish and
// change stand-ins show nothing; a page that would wait for the user logs that it is missing, so that a run that needs it ends cancelled instead of claiming the work.  Each
// goes when the real window is built.
#include "../foundation/context.h"
#include "../foundation/setuplog.h"
#include "../update/packagemanager.h"
#include "../wizard/pages.h"
#include "setupprocess.h"
#include "steps.h"

namespace {

DWORD Missing(const char *pszStep) {
  g_SetupLog.Printf(LOG_MIN, LOGCAT_GENERAL, "Not available in this setup program: %s", pszStep);
  return ERROR_CALL_NOT_IMPLEMENTED;
}

}  // namespace

void dlgFinish(int *, const char *, const char *, const char *, bool) {}
void dlgChangeComponents(int *, BitSet &, BitSet &) {}

// ---- Wizard pages ----
// Outside the wizard mode a page shows nothing and leaves its result as it is; in the wizard
// mode, where it would wait for the user, it is not available yet and counts as cancelled.

namespace {

void PageNotAvailable(int *pnResult, const char *pszPage) {
  if (g_Setup.m_nUiMode != UI_WIZARD) return;
  Missing(pszPage);
  *pnResult = IDCANCEL;
}

}  // namespace

void dlgLanguage(int *pnResult) { PageNotAvailable(pnResult, "dlgLanguage"); }
void dlgWelcome(int *pnResult) { PageNotAvailable(pnResult, "dlgWelcome"); }
void dlgReadme(int *pnResult) { PageNotAvailable(pnResult, "dlgReadme"); }
void dlgLicense(int *pnResult) { PageNotAvailable(pnResult, "dlgLicense"); }
void dlgDestination(int *pnResult, UINT, UINT, UINT) { PageNotAvailable(pnResult, "dlgDestination"); }
// Outside the wizard mode an installation takes the Typical selection.
void dlgConfiguration(int *pnResult, BitSet &components, BitSet &parts) {
  if (g_Setup.m_nUiMode != UI_WIZARD) {
    if (g_Setup.m_nOperation == INST_OP_INSTALL)
      g_PackageManager.SelectByInstallType(components, parts, COMPFLAG_TYPICAL);
    return;
  }
  PageNotAvailable(pnResult, "dlgConfiguration");
}
void dlgInstallInfo(int *pnResult) { PageNotAvailable(pnResult, "dlgInstallInfo"); }
void dlgMaintenance(int *pnResult) { PageNotAvailable(pnResult, "dlgMaintenance"); }
void dlgProxySettings(int *pnResult) { PageNotAvailable(pnResult, "dlgProxySettings"); }
