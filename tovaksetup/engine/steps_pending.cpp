// Stand-ins for steps that are not part of this setup program yet: the progress window and the
// pages, and the product's installation, uninstallation, registration and maintenance steps.
//
// A stand-in for a step that would do work fails with ERROR_CALL_NOT_IMPLEMENTED and logs
// which step is missing, so that a run that needs it ends with an error instead of claiming
// the work; where a step has nothing to do for the run's selection its stand-in says so with 0.
// The display stand-ins show nothing.  Each goes when the real step is built.
#include "../foundation/context.h"
#include "../foundation/setuplog.h"
#include "../update/packagemanager.h"
#include "setupprocess.h"
#include "steps.h"

namespace {

DWORD Missing(const char *pszStep) {
  g_SetupLog.Printf(LOG_MIN, LOGCAT_GENERAL, "Not available in this setup program: %s", pszStep);
  return ERROR_CALL_NOT_IMPLEMENTED;
}

}  // namespace

// ---- Progress window and pages ----

void prgStart() {}
void prgEnd(bool) {}
void prgSetTitleId(UINT) {}
void dlgFinish(int *, const char *, const char *, const char *, bool) {}
void dlgChangeComponents(int *, BitSet &, BitSet &) {}
void dlgProxySettings(int *) {}

// ---- Wizard pages before an installation, and the maintenance page ----

DWORD SetupProcessWin32::AskInstall(int) { return Missing("SetupProcessWin32::AskInstall"); }
DWORD SetupProcessWin32Tovak::AskInstall(int) { return Missing("SetupProcessWin32Tovak::AskInstall"); }
DWORD SetupProcessPro::AskInstall(int) { return Missing("SetupProcessPro::AskInstall"); }

// Without the page, the choice stays as the command line made it (as outside the wizard mode,
// where the page counts as left with Next); the dispatch then refuses an installed product's
// run that still has no operation.
bool SetupProcessWin32Tovak::RunMaintenanceDialog() { return true; }

// ---- Pre-installation tests ----

// No step that changes the system exists yet: every operation that would need the rights and
// the system these tests check ends in one of the stand-ins here.
DWORD SetupProcessWin32Tovak::PreInstallTest() { return 0; }
DWORD SetupProcessPro::PreInstallTest() { return SetupProcessWin32Tovak::PreInstallTest(); }

// ---- Installation and uninstallation sequences ----

DWORD SetupProcessWin32Tovak::DoInstall(int) { return Missing("SetupProcessWin32Tovak::DoInstall"); }
DWORD SetupProcessWin32Tovak::DoUninstall(int) { return Missing("SetupProcessWin32Tovak::DoUninstall"); }
DWORD SetupProcessPro::AfterInstall(int) { return Missing("SetupProcessPro::AfterInstall"); }
// The extras belong to the resident providers (components 25 to 30); without one selected there
// is nothing to install.
DWORD SetupProcessPro::InstallComponentExtras() {
  for (int c = 25; c <= 30; ++c)
    if (!g_PackageManager.m_Components.IsBitClear(c)) return Missing("SetupProcessPro::InstallComponentExtras");
  return 0;
}
DWORD SetupProcessPro::UninstallComponentExtras(bool) { return Missing("SetupProcessPro::UninstallComponentExtras"); }

// ---- Product configuration file, registration and services ----

DWORD SetupProcessWin32::ApplyAdminIni() { return Missing("SetupProcessWin32::ApplyAdminIni"); }
DWORD SetupProcessWin32::WriteUninstallEntry() { return Missing("SetupProcessWin32::WriteUninstallEntry"); }
DWORD SetupProcessWin32Tovak::WriteProductIni() { return Missing("SetupProcessWin32Tovak::WriteProductIni"); }
DWORD SetupProcessWin32Tovak::UpdateProductIni() { return Missing("SetupProcessWin32Tovak::UpdateProductIni"); }
DWORD SetupProcessWin32Tovak::RegisterFileTypes() { return Missing("SetupProcessWin32Tovak::RegisterFileTypes"); }
DWORD SetupProcessWin32Tovak::UnregisterProduct() { return Missing("SetupProcessWin32Tovak::UnregisterProduct"); }
DWORD SetupProcessWin32Tovak::WriteProductLabels() { return Missing("SetupProcessWin32Tovak::WriteProductLabels"); }
DWORD SetupProcessWin32Tovak::InstallServices() { return Missing("SetupProcessWin32Tovak::InstallServices"); }
DWORD SetupProcessWin32Tovak::UninstallServices() { return Missing("SetupProcessWin32Tovak::UninstallServices"); }
DWORD SetupProcessPro::CreateShortcuts() { return Missing("SetupProcessPro::CreateShortcuts"); }
