// The registration of the program files with Windows: the COM servers among them and the
// shared libraries' usage counts.
#include <string>

#include "../foundation/context.h"
#include "../foundation/filutil.h"
#include "../foundation/rebootops.h"
#include "../foundation/setuplog.h"
#include "../foundation/shlutil.h"
#include "../update/packagemanager.h"
#include "setupprocess.h"

namespace {

// The program files of the selected components.
BitSet SelectedFiles() {
  BitSet files(PROGRAM_FILE_COUNT);
  g_PackageManager.ComponentsToFiles(files, g_PackageManager.m_Components);
  return files;
}

}  // namespace

DWORD SetupProcessWin32::RegisterFiles() {
  const BitSet files = SelectedFiles();
  DWORD dwResult = 0;
  for (int f = 0; f < PROGRAM_FILE_COUNT; ++f) {
    if (files.IsBitClear(f)) continue;
    const ProgramFileRecord &row = ProgramFileTable[f];
    const std::string strPath = g_PackageManager.ProgramFilePath(f);
    if (row.m_dwFlags & PFFLAG_COM_SERVER) {
      // A library that is replaced only at the restart registers at the next logon.
      bool bDefer = filIsPendingOnReboot(strPath.c_str(), PENDING_OWN_LISTS);
      DWORD dw = comRegisterLibrary(strPath.c_str(), bDefer, (std::string("qtx") + row.m_pszName).c_str());
      if (dw) {
        g_SetupLog.Printf(LOG_MIN, LOGCAT_FILE, "ERROR:Register file: %s, code:0x%08X", strPath.c_str(), dw);
        dwResult = dw;
      } else {
        g_SetupLog.Printf(LOG_VRB, LOGCAT_FILE, "File registered: %s", strPath.c_str());
      }
    }
    if (row.m_dwFlags & PFFLAG_SHARED_DLL) {
      DWORD dw = regSharedDllAddRef(strPath.c_str());
      if (dw) {
        g_SetupLog.Printf(LOG_MIN, LOGCAT_FILE, "ERROR:Set as shared dll: %s, code:0x%08X", strPath.c_str(), dw);
        dwResult = dw;
      } else {
        g_SetupLog.Printf(LOG_VRB, LOGCAT_FILE, "File set as shared dll: %s", strPath.c_str());
      }
    }
  }
  return dwResult;
}

DWORD SetupProcessWin32::UnregisterFiles() {
  const BitSet files = SelectedFiles();
  const bool bUninstall = g_Setup.m_nOperation == INST_OP_UNINSTALL;
  for (int f = 0; f < PROGRAM_FILE_COUNT; ++f) {
    // An uninstallation takes the selected files off Windows, any other run those a change
    // deselected.
    if (files.IsBitClear(f) == bUninstall) continue;
    const ProgramFileRecord &row = ProgramFileTable[f];
    const std::string strPath = g_PackageManager.ProgramFilePath(f);
    if (!filExists(strPath.c_str())) continue;
    if (row.m_dwFlags & PFFLAG_COM_SERVER) {
      DWORD dw = comUnregisterLibrary(strPath.c_str());
      if (dw) g_SetupLog.Printf(LOG_MIN, LOGCAT_FILE, "ERROR:Unregister file: %s, code:0x%08X", strPath.c_str(), dw);
      else g_SetupLog.Printf(LOG_VRB, LOGCAT_FILE, "File unregistered: %s", strPath.c_str());
    }
    if (row.m_dwFlags & PFFLAG_SHARED_DLL) {
      DWORD dw = regSharedDllRelease(strPath.c_str());
      if (dw)
        g_SetupLog.Printf(LOG_MIN, LOGCAT_FILE, "ERROR:Remove from shared dll: %s, code:0x%08X", strPath.c_str(), dw);
      else g_SetupLog.Printf(LOG_VRB, LOGCAT_FILE, "File removed from shared dll: %s", strPath.c_str());
    }
  }
  return 0;
}
