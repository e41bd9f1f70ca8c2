// Stand-ins for steps that are not part of this setup program yet: the progress window and the
// pages they open, the package manager's size queries, the update operations and the product's
// installation, uninstallation, registration and maintenance steps.
//
// A stand-in for a step that would do work fails with ERROR_CALL_NOT_IMPLEMENTED and logs
// which step is missing, so that a run that needs it ends with an error instead of claiming
// the work; the display stand-ins show nothing.  Each goes when the real step is built.
#include "../foundation/context.h"
#include "../foundation/setuplog.h"
#include "../update/packagemanager.h"
#include "../wizard/pages.h"
#include "pending_helpers.h"
#include "setupprocess.h"
#include "steps.h"

namespace {

DWORD Missing(const char *pszStep) {
  g_SetupLog.Printf(LOG_MIN, LOGCAT_GENERAL, "Not available in this setup program: %s", pszStep);
  return ERROR_CALL_NOT_IMPLEMENTED;
}

}  // namespace

// ---- Progress window, pages and package sizes ----

void prgStart() {}
void prgEnd(bool) {}
void prgSetTitleId(UINT) {}
void dlgFinish(int *, const char *, const char *, const char *, bool) {}
void dlgChangeComponents(int *, BitSet &, BitSet &) {}
ULONGLONG SelectedDownloadSize(int) { return 0; }
bool ArePartsInstallable() { return false; }

// ---- Update operations ----

DWORD SetupProcess::LoadInfo(bool, bool) { return Missing("SetupProcess::LoadInfo"); }
DWORD SetupProcess::LoadInfoWithFailover() { return Missing("SetupProcess::LoadInfoWithFailover"); }
DWORD SetupProcess::CheckUpdate() { return Missing("SetupProcess::CheckUpdate"); }
DWORD SetupProcess::UpdateGetPackages() { return Missing("SetupProcess::UpdateGetPackages"); }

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

// ---- Installation and uninstallation sequences ----

DWORD SetupProcessWin32Tovak::InstallPackages() { return Missing("SetupProcessWin32Tovak::InstallPackages"); }
DWORD SetupProcessWin32Tovak::RegisterComponents() { return Missing("SetupProcessWin32Tovak::RegisterComponents"); }

// ---- Product configuration file, registration and services ----


// ---- System helpers of the shell, COM, processes and services ----

std::string QuoteProgramPath(const char *pszCommandLine) {
  Missing("QuoteProgramPath");
  return pszCommandLine ? pszCommandLine : "";
}
bool sysExecute(const char *, bool) { return Missing("sysExecute") == 0; }
DWORD sysDeleteOutlookCache() { return Missing("sysDeleteOutlookCache"); }
DWORD shlGetProgramsFolder(char *pszFolder, bool, bool) {
  if (pszFolder) pszFolder[0] = '\0';
  return Missing("shlGetProgramsFolder");
}
DWORD shlCreateDesktopLink(const char *, const char *, const char *, const char *, const char *, const char *, bool) {
  return Missing("shlCreateDesktopLink");
}
DWORD shlCreateProgramsLink(const char *, const char *, const char *, const char *, const char *, const char *,
                            const char *, bool, bool) {
  return Missing("shlCreateProgramsLink");
}
bool shlDeleteDesktopLink(const char *, bool) { return Missing("shlDeleteDesktopLink") == 0; }
bool shlDeleteProgramsLink(const char *, const char *, bool, bool) { return Missing("shlDeleteProgramsLink") == 0; }
DWORD shlDeleteProgramGroup(const char *, bool, bool) { return Missing("shlDeleteProgramGroup"); }
DWORD shlWriteUrlFile(const char *, const char *, const char *) { return Missing("shlWriteUrlFile"); }
DWORD comRegisterLibrary(const char *, bool, const char *) { return Missing("comRegisterLibrary"); }
DWORD comUnregisterLibrary(const char *) { return Missing("comUnregisterLibrary"); }
DWORD regSharedDllAddRef(const char *) { return Missing("regSharedDllAddRef"); }
DWORD regSharedDllRelease(const char *) { return Missing("regSharedDllRelease"); }
DWORD filAddDeviceLine(const char *, const char *, const char *) { return Missing("filAddDeviceLine"); }
bool svcIsInstalled(const char *) { return Missing("svcIsInstalled") == 0; }
bool svcIsRunning(const char *) { return Missing("svcIsRunning") == 0; }
DWORD svcStart(const char *) { return Missing("svcStart"); }
DWORD svcStop(const char *) { return Missing("svcStop"); }
DWORD svcInstall(const char *, const char *, const char *, const char *, const char *, const char *) {
  return Missing("svcInstall");
}
DWORD svcInstallAsSystem(const char *, const char *, const char *, const char *) { return Missing("svcInstallAsSystem"); }
DWORD svcUninstall(const char *) { return Missing("svcUninstall"); }
bool prgEnableCancel(bool) { return false; }
void prgShowWindow(bool) {}
