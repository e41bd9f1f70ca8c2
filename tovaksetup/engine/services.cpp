// The main service "tovak! Antivirus" (a "RunServices" value on Windows 9x), the update service
// "qtxUpdSv" (Windows NT), the kernel drivers of the resident protection and the virtual device
// driver of the 16-bit support.
//
// Every program that runs with the system's rights is checked against the program-file table
// (the digests of the signed packages) before the system is told about it: the setup folder,
// which holds the driver files, is open to every user.  A service runs under an account only
// when the administrator's file read in this run names one; account rights go only to the
// account a service runs under, and are taken back at the uninstallation.
#include "services.h"

#include <string.h>

#include <string>
#include <vector>

#include "../foundation/context.h"
#include "../foundation/filutil.h"
#include "../foundation/helperenv.h"
#include "../foundation/rebootops.h"
#include "../foundation/regutil.h"
#include "../foundation/results.h"
#include "../foundation/setuplog.h"
#include "../foundation/shlutil.h"
#include "../foundation/svcutil.h"
#include "../update/tables.h"
#include "../wizard/progress.h"
#include "accountrights.h"
#include "md5.h"
#include "product.h"
#include "setupprocess.h"

namespace {

const UINT IDS_SERVICE = 2637;              // "Service"
const UINT IDS_MAIN_DESCRIPTION = 22001;
const UINT IDS_UPDATE_DESCRIPTION = 22002;

const char kServicesKey[] = "SYSTEM\\CurrentControlSet\\Services\\";
const char kUpdateService[] = "qtxUpdSv";
const char kUpdateServiceDisplay[] = "tovak! oKRV4 Control Service";
const char kSoundEventsKey[] = "AppEvents\\Schemes\\Apps\\Tovak";

// Driver service keys: "Type" kernel driver or file-system driver, "Start" at system start or
// automatic.
const DWORD kKernelDriver = 1, kFileSystemDriver = 2;
const DWORD kSystemStart = 1, kAutoStart = 2;

struct Driver {
  const char *pszName;   // file name, in the setup folder's "Inf" and the system's "drivers"
  bool b64Bit;           // also installed on 64-bit Windows (from "Inf\IA64")
};
const Driver kDrivers[] = {{"ekdmker4.sys", true}, {"qtxmon.sys", false}, {"qtxmon2.sys", true}};

bool IsNT() { return g_Setup.CheckOs(OS_WINNT); }
bool Is64Bit() { return g_Setup.CheckOs(OS_WOW64); }

const char *MainServiceName() { return IsNT() ? PRODUCT_NAME : PRODUCT_RUN_VALUE; }

// The main service's dependencies, as svcInstall takes them.
const char *MainServiceDependencies() {
  if (!IsNT()) return nullptr;
  if (!IsComponentSelected(COMP_RES_STD)) return "RpcSS;";
  return g_Setup.CheckOs(OS_WINXP) ? "qtxMon2;RpcSS;" : "qtxMon;RpcSS;";
}

// The service accounts the administrator's file of this run names (its "Admin" section is read
// in runs from a self-extracting folder only; without a name the service runs as LocalSystem).
// The update service's account may also come from the command line.
bool MainServiceHasAccount() {
  SGW32P &sg = g_Setup;
  return sg.HasAdminIni() && sg.m_nDldSrc == DLDSRC_SFX && !sg.m_strSvcAccount.empty();
}
bool UpdateServiceHasAccount() {
  SGW32P &sg = g_Setup;
  return sg.HasAdminIni() && !sg.m_strUpdSvcAccount.empty();
}

void WriteDescription(const char *pszService, UINT nId) {
  if (!IsNT()) return;
  std::string strKey = std::string(kServicesKey) + pszService;
  regSetString(HKEY_LOCAL_MACHINE, strKey.c_str(), "Description", UiString(nId).c_str(), true);
}

// The program of a service in the program folder, checked against its row; its command line
// with the path quoted.  Returns 0 or RES_BAD_SIGNATURE (logged).
DWORD ServiceProgram(const char *pszFile, std::string *pstrCommand) {
  std::string strPath = ExpandedPath("%ROPATH%", pszFile);
  std::string strBytes;
  DWORD dw = ReadVerifiedProgramFile(FindProgramFile("%ROPATH%\\", pszFile), strPath.c_str(), &strBytes);
  if (dw) {
    g_SetupLog.Printf(LOG_MIN, LOGCAT_SYSTEM, "ERROR:Service program %s is not the one of its package, code:0x%08X",
                      strPath.c_str(), dw);
    return RES_BAD_SIGNATURE;
  }
  *pstrCommand = QuoteProgramPath(strPath.c_str());
  return 0;
}

// Stops a running service so that it can be created anew.  False when it keeps running: it is
// then left as it is, since deleting it would only mark it and lose it at the next restart.
bool StopForReplacement(const char *pszService, bool *pbWasRunning) {
  *pbWasRunning = svcIsRunning(pszService);
  if (!*pbWasRunning) return true;
  DWORD dw = svcStop(pszService);
  if (dw == 0 && !svcIsRunning(pszService)) return true;
  g_SetupLog.Printf(LOG_MIN, LOGCAT_SYSTEM, "Service %s does not stop (0x%08X); it stays as it is", pszService, dw);
  return false;
}

// Creates a service, under the account when one is given; the logon right svcInstall grants is
// recorded for the uninstallation.
DWORD CreateService(const char *pszService, const char *pszDisplay, const std::string &strCommand,
                    const char *pszDependencies, const std::string *pstrAccount, const std::string *pstrPassword) {
  if (!pstrAccount) return svcInstallAsSystem(pszService, pszDisplay, strCommand.c_str(), pszDependencies);
  bool bHeld = HasProductRight(pstrAccount->c_str(), RIGHT_SERVICE_LOGON);
  DWORD dw = svcInstall(pszService, pszDisplay, strCommand.c_str(), pszDependencies, pstrAccount->c_str(),
                        pstrPassword->c_str());
  if (HasProductRight(pstrAccount->c_str(), RIGHT_SERVICE_LOGON))
    RecordProductRight(pstrAccount->c_str(), RIGHT_SERVICE_LOGON, bHeld);
  return dw;
}

void StopAndUninstall(const char *pszService) {
  if (svcIsRunning(pszService)) svcStop(pszService);
  svcUninstall(pszService);
}

// The row of a driver's source in the setup folder.
int DriverRow(const Driver &d) {
  return FindProgramFile("%SETUPPATH%\\INF\\", Is64Bit() ? (std::string("IA64\\") + d.pszName).c_str() : d.pszName);
}

// Writes the bytes to a file: beside the target first, then in the target's place now or, when
// it is in use, at the next restart.  Returns a Windows error code.
DWORD PlaceFile(const std::string &strBytes, const std::string &strTarget) {
  std::string strTemporary = strTarget + ".new";
  HANDLE h = CreateFileA(strTemporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD dwWritten = 0;
  BOOL bWritten = WriteFile(h, strBytes.data(), (DWORD)strBytes.size(), &dwWritten, nullptr);
  DWORD dwError = bWritten && dwWritten == strBytes.size() ? 0 : GetLastError();
  CloseHandle(h);
  if (dwError == 0 && !MoveFileExA(strTemporary.c_str(), strTarget.c_str(), MOVEFILE_REPLACE_EXISTING))
    dwError = HelperRenameOnReboot(strTemporary.c_str(), strTarget.c_str(), true, true, true);
  if (dwError) DeleteFileA(strTemporary.c_str());
  return dwError;
}

// On 64-bit Windows the system's own drivers folder is reached through the 64-bit copy helper,
// given a checked copy of the driver in the run's folder.  The helper's work is checked by the
// target's bytes.  Returns a Windows error code (ERROR_WRITE_FAULT when the target is not the
// driver afterwards).
DWORD PlaceFileWith64BitHelper(const std::string &strBytes, const std::string &strTarget, const char *pszName) {
  std::string strHelper = ExpandedPath("%ROPATH%", "copy64.exe"), strHelperBytes;
  if (ReadVerifiedProgramFile(FindProgramFile("%ROPATH%\\", "copy64.exe"), strHelper.c_str(), &strHelperBytes))
    return (DWORD)RES_BAD_SIGNATURE;
  std::string strSource = ExpandedPath("%TEMP%", pszName);
  HANDLE h = CreateFileA(strSource.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD dwWritten = 0;
  WriteFile(h, strBytes.data(), (DWORD)strBytes.size(), &dwWritten, nullptr);
  CloseHandle(h);
  std::string strCommand = "\"" + strHelper + "\" \"" + strSource + "\" \"" + strTarget + "\"";
  sysExecute(strCommand.c_str(), true);
  DeleteFileA(strSource.c_str());
  std::string strPlaced;
  return filReadWholeFile(strTarget.c_str(), &strPlaced) == 0 && strPlaced == strBytes ? 0 : (DWORD)ERROR_WRITE_FAULT;
}

void WriteDriverKey(const char *pszKey, const char *pszDisplay, DWORD dwType, DWORD dwStart) {
  std::string strKey = std::string(kServicesKey) + pszKey;
  regSetString(HKEY_LOCAL_MACHINE, strKey.c_str(), "DisplayName", pszDisplay, true);
  regSetDword(HKEY_LOCAL_MACHINE, strKey.c_str(), "ErrorControl", 1, true);
  regSetDword(HKEY_LOCAL_MACHINE, strKey.c_str(), "Type", dwType, true);
  regSetDword(HKEY_LOCAL_MACHINE, strKey.c_str(), "Start", dwStart, true);
}

}  // namespace

int FindProgramFile(const char *pszFolder, const char *pszName) {
  for (int i = 0; i < PROGRAM_FILE_COUNT; ++i)
    if (lstrcmpiA(ProgramFileTable[i].m_pszFolder, pszFolder) == 0 && lstrcmpiA(ProgramFileTable[i].m_pszName, pszName) == 0)
      return i;
  return -1;
}

DWORD ReadVerifiedProgramFile(int nFile, const char *pszPath, std::string *pstrBytes) {
  if (nFile < 0 || nFile >= PROGRAM_FILE_COUNT) return RES_BAD_SIGNATURE;
  // A file that this run replaces only at the next restart: its new bytes wait beside it.
  std::string strReplacement;
  if (filPendingReplacement(pszPath, &strReplacement)) pszPath = strReplacement.c_str();
  DWORD dw = filReadWholeFile(pszPath, pstrBytes);
  if (dw) return dw;
  BYTE digest[16];
  Md5Buffer(digest, pstrBytes->data(), (DWORD)pstrBytes->size());
  if (pstrBytes->size() != ProgramFileTable[nFile].m_dwSize ||
      memcmp(digest, ProgramFileTable[nFile].m_Digest, sizeof digest) != 0) {
    pstrBytes->clear();
    return RES_BAD_SIGNATURE;
  }
  return 0;
}

// ---- Services ----

DWORD SetupProcessWin32Tovak::InstallServices() {
  SGW32P &sg = g_Setup;
  prgCallback(3, -1, UiString(IDS_SERVICE).c_str());
  bool bReplace = sg.m_nOperation == INST_OP_INSTALL;
  DWORD dwResult = 0;

  const char *pszMain = MainServiceName();
  if (bReplace || !svcIsInstalled(pszMain)) {
    std::string strCommand;
    bool bWasRunning = false;
    DWORD dw = ServiceProgram("wupServ.exe", &strCommand);
    if (dw) {
      dwResult = dw;
    } else if (StopForReplacement(pszMain, &bWasRunning)) {
      svcUninstall(pszMain);
      bool bAccount = MainServiceHasAccount();
      CreateService(pszMain, pszMain, strCommand, MainServiceDependencies(), bAccount ? &sg.m_strSvcAccount : nullptr,
                    &sg.m_strSvcPassword);
      WriteDescription(pszMain, IDS_MAIN_DESCRIPTION);
      if (bWasRunning) svcStart(pszMain);
      sg.m_bRebootNeeded = true;
      g_SetupLog.Printf(LOG_VRB, LOGCAT_SYSTEM, "Reboot set by non-installed service \"%s\"", pszMain);
    }
  }

  if (IsNT() && (bReplace || !svcIsInstalled(kUpdateService))) {
    std::string strCommand;
    bool bWasRunning = false;
    DWORD dw = ServiceProgram("qtxUpdSv.exe", &strCommand);
    if (dw) {
      dwResult = dw;
    } else if (StopForReplacement(kUpdateService, &bWasRunning)) {
      svcUninstall(kUpdateService);
      bool bAccount = UpdateServiceHasAccount();
      CreateService(kUpdateService, kUpdateServiceDisplay, strCommand, nullptr,
                    bAccount ? &sg.m_strUpdSvcAccount : nullptr, &sg.m_strUpdSvcPassword);
      if (bAccount) {
        // The service starts programs in its callers' sessions with its own token.
        for (ProductRight right : {RIGHT_TCB, RIGHT_INCREASE_QUOTA, RIGHT_ASSIGN_PRIMARY_TOKEN})
          GrantProductRight(sg.m_strUpdSvcAccount.c_str(), right);
      }
      WriteDescription(kUpdateService, IDS_UPDATE_DESCRIPTION);
      if (bWasRunning) svcStart(kUpdateService);
    }
  }
  return dwResult;
}

DWORD SetupProcessWin32Tovak::UninstallServices() {
  prgCallback(3, -1, UiString(IDS_SERVICE).c_str());
  StopAndUninstall(MainServiceName());
  prgCallback(3, 15, nullptr);
  if (IsNT()) StopAndUninstall(kUpdateService);
  RevokeProductRights();
  regDeleteKeyAllUsers(kSoundEventsKey);
  shlUnregisterContextMenu(CONTEXT_MENU_HANDLER, CONTEXT_MENU_CLSID);
  shlDeleteProgramGroup(PRODUCT_GROUP, true, true);
  shlDeleteDesktopLink(PRODUCT_OLD_DESKTOP_LINK, true);
  shlDeleteDesktopLink(PRODUCT_DESKTOP_LINK, true);
  return 0;
}

// ---- Drivers and the virtual device driver ----

DWORD InstallResidentDrivers() {
  SGW32P &sg = g_Setup;
  if (!IsNT()) return 0;
  // Every driver is read and checked first: nothing is placed when one is not the package's.
  std::vector<std::string> bytes(sizeof kDrivers / sizeof kDrivers[0]);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (Is64Bit() && !kDrivers[i].b64Bit) continue;
    std::string strSource = ExpandedPath("%SETUPPATH%", (std::string(Is64Bit() ? "Inf\\IA64\\" : "Inf\\") + kDrivers[i].pszName).c_str());
    DWORD dw = ReadVerifiedProgramFile(DriverRow(kDrivers[i]), strSource.c_str(), &bytes[i]);
    if (dw) {
      g_SetupLog.Printf(LOG_MIN, LOGCAT_SYSTEM, "ERROR:Driver file %s is not the one of its package, code:0x%08X",
                        strSource.c_str(), dw);
      return RES_BAD_SIGNATURE;
    }
  }

  bool bChanged = false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (Is64Bit() && !kDrivers[i].b64Bit) continue;
    std::string strTarget = ExpandedPath("%SYS%", (std::string("drivers\\") + kDrivers[i].pszName).c_str());
    if (!bChanged) {
      std::string strInstalled;
      bChanged = filReadWholeFile(strTarget.c_str(), &strInstalled) != 0 || strInstalled != bytes[i];
    }
    if (!bChanged) continue;
    g_SetupLog.Printf(LOG_VRB, LOGCAT_SYSTEM, "Reboot set by changed resident %s", strTarget.c_str());
    DWORD dw = Is64Bit() ? PlaceFileWith64BitHelper(bytes[i], strTarget, kDrivers[i].pszName) : PlaceFile(bytes[i], strTarget);
    if (dw)
      g_SetupLog.Printf(LOG_MIN, LOGCAT_SYSTEM, "Error copying driver file %s (0x%08X)", strTarget.c_str(), dw);
    else
      g_SetupLog.Printf(LOG_VRB, LOGCAT_SYSTEM, "Driver file copied: %s", strTarget.c_str());
  }

  WriteDriverKey("Ekdmker4", "tovak! Asynchronous Virus Monitor", kKernelDriver, kSystemStart);
  WriteDriverKey(sg.CheckOs(OS_WINXP) ? "qtxMon2" : "qtxMon", "tovak! Standard Shield Support",
                 kFileSystemDriver, kAutoStart);
  regAddVdd(ExpandedPath("%ROPATH%", "qtxMonVd.dll").c_str());
  filAddDeviceLine(ExpandedPath("%SYS%", "config.nt").c_str(), sg.m_strProgramPath.c_str(), "qtxmonds.sys");
  // The logon right goes only to an account the main service runs under.
  if (MainServiceHasAccount()) {
    DWORD dw = GrantProductRight(sg.m_strSvcAccount.c_str(), RIGHT_SERVICE_LOGON);
    if (dw)
      g_SetupLog.Printf(LOG_MIN, LOGCAT_SYSTEM, "ERROR! Set service logon rights: User:%s, error code:0x%08X",
                        sg.m_strSvcAccount.c_str(), dw);
  }
  if (bChanged) sg.m_bRebootNeeded = true;
  return 0;
}

DWORD RemoveResidentDrivers() {
  if (!IsNT()) return 0;
  regRemoveVdd(ExpandedPath("%ROPATH%", "qtxMonVd.dll").c_str());
  filRemoveLines(ExpandedPath("%SYS%", "config.nt").c_str(), "qtxmonds.sys");
  for (const Driver &d : kDrivers)
    filDeleteShared(ExpandedPath("%SYS%", (std::string("drivers\\") + d.pszName).c_str()).c_str(), true, true, false);
  for (const char *pszKey : {"Ekdmker4", "qtxmon", "qtxmon2"})
    regDeleteKeyTree(HKEY_LOCAL_MACHINE, (std::string(kServicesKey) + pszKey).c_str());
  return 0;
}
