#include "setupprocess.h"

#include "../foundation/context.h"
#include "../foundation/results.h"
#include "../foundation/setuplog.h"

namespace {

void LogEntered(const char *pszClass, int nOperation) {
  g_SetupLog.Printf(LOG_DBG, LOGCAT_GENERAL, "Entered %s::Do( %s )", pszClass, GetOperationName(nOperation));
}

}  // namespace

const char *GetInstanceMutexName() {
  // Kernel objects shared between sessions carry "Global\" from Windows 2000 on.
  return g_Setup.CheckOs(OS_WIN2000 | OS_WINXP) ? "Global\\qtx_pro_setup_mutex" : "qtx_pro_setup_mutex";
}

// ---- SetupProcess ----

SetupProcess::~SetupProcess() {}

DWORD SetupProcess::Do(int nOperation) {
  LogEntered("SetupProcess", nOperation);
  // Installation, uninstallation, repair, the update steps and the check for updates are not
  // part of this program yet: no operation is known here.
  return RES_BAD_OPERATION;
}

// ---- SetupProcessWin32 ----

SetupProcessWin32::~SetupProcessWin32() {}

DWORD SetupProcessWin32::Do(int nOperation) {
  LogEntered("SetupProcessWin32", nOperation);
  return SetupProcess::Do(nOperation);
}

DWORD SetupProcessWin32::LockInstance() {
  m_hLock = CreateMutexA(nullptr, FALSE, GetInstanceMutexName());
  DWORD dwError = GetLastError();
  if (m_hLock && dwError == ERROR_ALREADY_EXISTS) {
    UnlockInstance();
    return RES_ALREADY_RUNNING;
  }
  if (!m_hLock && dwError == ERROR_SUCCESS) dwError = ERROR_INVALID_HANDLE;  // no lock is no success
  return dwError;
}

DWORD SetupProcessWin32::UnlockInstance() {
  if (m_hLock) {
    CloseHandle(m_hLock);
    m_hLock = nullptr;
  }
  return 0;
}

// ---- SetupProcessWin32Tovak ----

SetupProcessWin32Tovak::~SetupProcessWin32Tovak() {}

DWORD SetupProcessWin32Tovak::Do(int nOperation) {
  LogEntered("SetupProcessWin32Tovak", nOperation);
  // The update, change and install-packages operations come with the update operations.
  DWORD dwResult = SetupProcessWin32::Do(nOperation);
  if (g_Setup.m_nUiMode != UI_WIZARD && m_bShowFinalError) {
    ShowError(dwResult, false);
    m_bShowFinalError = false;
  }
  return dwResult;
}

DWORD SetupProcessWin32Tovak::PreInstallTest() {
  // The product's pre-installation tests (rights, system edition, other products) guard the
  // installation steps, none of which is part of this program yet: every operation still ends
  // in the dispatch with RES_BAD_OPERATION.  The tests must come before the first such step.
  return 0;
}

// ---- SetupProcessPro ----

SetupProcessPro::~SetupProcessPro() {}

DWORD SetupProcessPro::Do(int nOperation) {
  LogEntered("SetupProcessPro", nOperation);
  return SetupProcessWin32Tovak::Do(nOperation);
}

DWORD SetupProcessPro::PreInstallTest() { return SetupProcessWin32Tovak::PreInstallTest(); }

bool SetupProcessPro::Precheck() {
  // The maintenance page and its loop are not part of this program yet.  Nothing chooses an
  // operation here, and the run goes on to the dispatch with the operation it has, which ends
  // it with RES_BAD_OPERATION.
  return true;
}
