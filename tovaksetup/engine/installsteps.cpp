// The product's installation and removal as sequences of steps: the installation (also the
// whole repair), the steps after an installation, the extras of the resident providers, the
// removal of old shared libraries and the uninstallation.
#include <windows.h>

#include <string>
#include <vector>

#include "../foundation/context.h"
#include "../foundation/filutil.h"
#include "../foundation/regutil.h"
#include "../foundation/results.h"
#include "../foundation/setuplog.h"
#include "../foundation/shlutil.h"
#include "../foundation/svcutil.h"
#include "../update/packagemanager.h"
#include "../wizard/dialogs.h"
#include "../wizard/progress.h"
#include "installrecords.h"
#include "mailplugins.h"
#include "product.h"
#include "services.h"
#include "setupprocess.h"
#include "steps.h"

namespace {

const UINT IDS_QUESTION = 2200;             // "Question"
const UINT IDS_BOOT_SCAN_QUESTION = 2204;
const UINT IDS_REGISTRY = 2635;             // "Registry"
const UINT IDS_INI = 2636;                  // "Ini"
const UINT IDS_SERVICE = 2637;              // "Service"
const UINT IDS_FINISHING = 2639;            // "Finishing setup"
const UINT IDS_CONFIGURING_MAIL = 22006;    // "Configuring Mail Protection"

// The script blocker's registration, and the system's script engines whose default the script
// blocker took over ("Default Engine" keeps the engine's own).
const char *const kScriptEngineKeys[] = {
    "SOFTWARE\\Classes\\CLSID\\{f414c260-6ac0-11cf-b6d1-00aa00bbbb58}\\InprocServer32",
    "SOFTWARE\\Classes\\CLSID\\{f414c262-6ac0-11cf-b6d1-00aa00bbbb58}\\InprocServer32",
    "SOFTWARE\\Classes\\CLSID\\{B54F3741-5B07-11cf-A4B0-00AA004A55E8}\\InprocServer32",
    "SOFTWARE\\Classes\\CLSID\\{B54F3743-5B07-11cf-A4B0-00AA004A55E8}\\InprocServer32",
};

// The product's libraries of older versions in the system folder.
const char *const kOldSharedDlls[] = {"qtxCmnB.dll", "qtxCmnOS.dll", "qtxCmnS.dll", "qtxEngin.dll", "qtxScan.dll"};

void ReportText(UINT nId, int nPosition = -1) { prgCallback(3, nPosition, UiString(nId).c_str()); }

bool IsNT() { return g_Setup.CheckOs(OS_WINNT); }

// The script engines get their own defaults back from the script blocker.
void RestoreScriptEngines() {
  for (const char *pszKey : kScriptEngineKeys) {
    char szEngine[261] = "";
    if (regGetString(HKEY_LOCAL_MACHINE, pszKey, "Default Engine", szEngine, sizeof szEngine, false) != 0) continue;
    regSetString(HKEY_LOCAL_MACHINE, pszKey, nullptr, szEngine, true);
    regDeleteValue(HKEY_LOCAL_MACHINE, pszKey, "Default Engine");
  }
}

void RemoveScriptBlocker() {
  const std::string keys[] = {"KvAScr.sbScanner",
                              "KvAScr.sbScanner.1",
                              std::string("CLSID\\") + SCRIPT_BLOCKER_CLSID,
                              std::string("TypeLib\\") + SCRIPT_BLOCKER_TYPELIB,
                              std::string("Interface\\") + SCRIPT_BLOCKER_INTERFACE,
                              std::string("AppID\\") + SCRIPT_BLOCKER_APPID,
                              "AppID\\KvAScr.DLL"};
  // A user's own classes lie in his "Software\Classes".
  for (const std::string &strKey : keys) regDeleteKeyTree(HKEY_CURRENT_USER, ("Software\\Classes\\" + strKey).c_str());
  for (const std::string &strKey : keys) regDeleteKeyTree(HKEY_CLASSES_ROOT, strKey.c_str());
  RestoreScriptEngines();
}

// Asks the product's tray program to end (through the window system, where it exists).
void CloseTrayProgram() {
  typedef HWND(WINAPI * FindWindowProc)(LPCSTR, LPCSTR);
  typedef BOOL(WINAPI * PostMessageProc)(HWND, UINT, WPARAM, LPARAM);
  HMODULE hUser = LoadLibraryA("user32.dll");
  if (!hUser) return;
  auto pfnFind = (FindWindowProc)(void *)GetProcAddress(hUser, "FindWindowA");
  auto pfnPost = (PostMessageProc)(void *)GetProcAddress(hUser, "PostMessageA");
  if (pfnFind && pfnPost) {
    if (HWND hTray = pfnFind(TRAY_WINDOW_CLASS, nullptr)) pfnPost(hTray, 0x0012 /* WM_QUIT */, 1, (LPARAM)0x80000000);
  } else {
    g_SetupLog.Printf(LOG_VRB, LOGCAT_SYSTEM, "No window system: the tray program is not asked to end");
  }
  FreeLibrary(hUser);
}

// The maker's folder that the default program folder lies in goes with it, once it is empty.
void RemoveMakersFolder() {
  std::string strDefault;
  g_Setup.ExpandPath(strDefault, "%PRGFILES%", "Brenn Software\\Tovak4");
  if (lstrcmpiA(strDefault.c_str(), g_Setup.m_strProgramPath.c_str()) != 0) return;
  RemoveDirectoryA(ExpandedPath("%PRGFILES%", "Brenn Software").c_str());
}

}  // namespace

// ---- Installation ----

DWORD SetupProcessWin32Tovak::DoInstall(int) {
  PackageManagerPro &pm = g_PackageManager;
  pm.m_Components.SetBit(COMP_SYSX, !filExists(ExpandedPath("%SYS%", "OleAcc.dll").c_str()));

  shlDeleteProgramGroup(PRODUCT_GROUP, true, true);
  shlDeleteProgramGroup(PRODUCT_OLD_GROUP, true, true);
  shlDeleteDesktopLink(PRODUCT_OLD_DESKTOP_LINK, true);
  shlDeleteDesktopLink(PRODUCT_OLD_DESKTOP_LINK, false);

  std::vector<std::string> before = FilesBeforeFirstInstallation();
  std::vector<std::string> systemBefore = MissingSystemFiles();
  DWORD dwResult = SetupProcessWin32::DoInstall(0);
  if (dwResult) return dwResult;
  dwResult = RegisterComponents();
  RecordAddedSystemFiles(systemBefore);
  if (dwResult) return dwResult;
  RecordPreservedFiles(before);

  SetupProcessWin32::ApplyAdminIni();
  RegisterFileTypes();
  WriteProductIni();
  // A service program or driver that is not the one of its package ends the run with an error,
  // after the rest of the registration (so that the product can still be uninstalled).
  DWORD dwServices = InstallServices();
  DWORD dwExtras = InstallComponentExtras();
  dwResult = CreateShortcuts();
  WriteUninstallEntry();
  if (dwServices) return dwServices;
  if (dwExtras) return dwExtras;
  return dwResult;
}

DWORD SetupProcessPro::AfterInstall(int) {
  SGW32P &sg = g_Setup;
  if (!IsNT()) return 0;
  regSetRunValue(HKEY_LOCAL_MACHINE, PRODUCT_RUN_VALUE, ExpandedPath("%ROPATH%", "wupDisp.exe").c_str(), nullptr, false,
                 true);
  // A question dropped outside the wizard counts as No: there only the administrator decides.
  int nAnswer = dlgMessageBoxId(IDS_BOOT_SCAN_QUESTION, IDS_QUESTION, MB_YESNO, MSGBOX_QUESTION, 0);
  if (nAnswer == IDYES || sg.m_bScheduleBootScan)
    sysExecute(QuoteProgramPath((ExpandedPath("%ROPATH%", "sched.exe") + " /A:*").c_str()).c_str(), false);

  if (sg.m_nUiMode == UI_WIZARD && IsComponentSelected(COMP_RES_MAI)) {
    ReportText(IDS_CONFIGURING_MAIL);
    bool bCancelWasEnabled = prgEnableCancel(false);
    prgShowWindow(false);
    sysExecute(QuoteProgramPath(ExpandedPath("%ROPATH%", "wupPopWz.exe").c_str()).c_str(), true);
    prgShowWindow(true);
    prgEnableCancel(bCancelWasEnabled);
  }
  return 0;
}

DWORD SetupProcessPro::InstallComponentExtras() {
  DWORD dwResult = 0;
  bool bResident = false;
  for (int c = COMP_FIRST_RESIDENT; c <= COMP_LAST_RESIDENT; ++c) bResident |= IsComponentSelected(c);
  if (bResident) dwResult = InstallResidentDrivers();
  if (IsComponentSelected(COMP_RES_OUT)) AddExchangeExtension();
  if (IsComponentSelected(COMP_RES_MAI)) CreateMailWizardShortcut();
  // The Bat!'s plugin is a component of its own, chosen with or without a resident provider.
  if (IsComponentSelected(COMP_BAT)) AddBatPlugin();
  return dwResult;
}

DWORD SetupProcessPro::UninstallComponentExtras(bool bAll) {
  // In an uninstallation the extras of the installed components go; in a package installation
  // those of the components that are not (or no longer) selected.
  auto removed = [bAll](int nComponent) { return IsComponentSelected(nComponent) == bAll; };
  if (removed(COMP_RES_SCR)) RemoveScriptBlocker();
  if (removed(COMP_RES_MAI)) RemoveMailWizard();
  if (removed(COMP_BAT)) RemoveBatPlugin();
  if (removed(COMP_RES_OUT)) RemoveExchangeExtension();
  if (g_Setup.m_nOperation == INST_OP_UNINSTALL) {
    RemoveResidentDrivers();
    CloseTrayProgram();
    regDeleteRunValue(HKEY_LOCAL_MACHINE, PRODUCT_RUN_VALUE, false);
    // The tray program may take a moment to end after its message.
    std::string strTray = ExpandedPath("%ROPATH%", "wupDisp.exe");
    if (filExists(strTray.c_str())) filDeleteRetry(strTray.c_str());
  }
  return 0;
}

DWORD SetupProcessWin32Tovak::RemoveOldSharedDlls() {
  for (const char *pszName : kOldSharedDlls) filDeleteShared(ExpandedPath("%SYS%", pszName).c_str(), true, true, false);
  return 0;
}

// ---- Uninstallation ----

DWORD SetupProcessWin32Tovak::DoUninstall(int) {
  SGW32P &sg = g_Setup;
  // Read before the product's key goes.
  std::vector<std::string> preserved = ReadPreservedFiles();
  std::vector<std::string> systemFiles = ReadAddedSystemFiles();

  SetupProcessWin32::DoUninstall(0);
  RemoveOldSharedDlls();
  ReportText(IDS_SERVICE);
  UninstallServices();
  prgCallback(3, 30, nullptr);
  UnregisterFiles();
  prgCallback(1, 40, nullptr);
  UninstallComponentExtras(true);
  ReportText(IDS_REGISTRY, 50);
  UnregisterProduct();
  ReportText(IDS_INI, 60);
  DWORD dwResult = RemoveProductIni();
  ReportText(IDS_FINISHING, 70);
  // What the product installed and made goes; files that were in the folder before stay.
  if (preserved.empty())
    filDeleteTree(sg.m_strProgramPath.c_str(), "*.*", true, true);
  else
    filDeleteTreeExcept(sg.m_strProgramPath.c_str(), preserved, true);
  RemoveMakersFolder();
  // The system folder's files the product added, now that their counts are released.
  RemoveAddedSystemFiles(systemFiles);
  shlDeleteProgramGroup(PRODUCT_GROUP, true, true);
  shlDeleteDesktopLink(PRODUCT_DESKTOP_LINK, true);
  return dwResult;
}
