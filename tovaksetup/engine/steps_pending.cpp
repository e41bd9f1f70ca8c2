// Stand-ins for what is not part of this setup program yet: the language, maintenance and proxy
// pages.  A page that would wait for the user logs that it is missing, so that a run that needs
// it ends cancelled instead of claiming the work.  Each goes when the real window is built.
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

// The language page: until it is built the UI language stays as the command line and the
// configuration chose it, as when the page is accepted unchanged.
void dlgLanguage(int *) {
  if (g_Setup.m_nUiMode == UI_WIZARD) Missing("dlgLanguage");
}
void dlgMaintenance(int *pnResult) { PageNotAvailable(pnResult, "dlgMaintenance"); }
void dlgProxySettings(int *pnResult) { PageNotAvailable(pnResult, "dlgProxySettings"); }
