// The product made known to Windows: its COM servers and shared libraries, its registry values
// and Add/Remove Programs entry, its file types, App Paths entry and event source, its
// shortcuts and its shell context-menu handler; and all of it taken away again.
#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "../foundation/context.h"
#include "../foundation/filutil.h"
#include "../foundation/helperenv.h"
#include "../foundation/rebootops.h"
#include "../foundation/regutil.h"
#include "../foundation/setuplog.h"
#include "../foundation/textutil.h"
#include "../foundation/shlutil.h"
#include "../foundation/svcutil.h"
#include "../update/packagemanager.h"
#include "../wizard/progress.h"
#include "product.h"
#include "setupprocess.h"

namespace {

const UINT IDS_REGISTRY = 2635;       // "Registry"
const UINT IDS_WEB_SHORTCUT = 22003;  // "tovak! Web Site.url"
const UINT IDS_HELP_SHORTCUT = 22005; // "Help.lnk"

const char kEventLogKey[] = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Antivirus";
const char kEventSourceKey[] = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Antivirus\\tovak!";
const char kProgram[] = "wupTovak.exe";

// The file types and their classes, in the order they are written and removed.
const char *const kFileTypeKeys[] = {".csk", ".qtxs", "qtxsfile", ".qtxcs", "qtxcsfile"};

// The system's short form of a path (the path itself when it has none).
std::string ShortPath(const std::string &strPath) {
  char sz[MAX_PATH];
  DWORD n = GetShortPathNameA(strPath.c_str(), sz, sizeof sz);
  return n && n < sizeof sz ? std::string(sz) : strPath;
}

void ReportRegistryStep() { prgCallback(3, -1, UiString(IDS_REGISTRY, 260).c_str()); }




// The program files of the selected components.
BitSet SelectedFiles() {
  BitSet files(PROGRAM_FILE_COUNT);
  g_PackageManager.ComponentsToFiles(files, g_PackageManager.m_Components);
  return files;
}

void WriteFileType(const char *pszKey, const char *pszDefault, const char *pszContentType) {
  regSetString(HKEY_CLASSES_ROOT, pszKey, nullptr, pszDefault, true);
  if (pszContentType) regSetString(HKEY_CLASSES_ROOT, pszKey, "Content Type", pszContentType, true);
}

void WriteSkinClass(const char *pszClass, const char *pszDescription, const std::string &strCommand) {
  regSetString(HKEY_CLASSES_ROOT, pszClass, nullptr, pszDescription, true);
  regSetDword(HKEY_CLASSES_ROOT, pszClass, "EditFlags", 0x10000, true);
  regSetDword(HKEY_CLASSES_ROOT, pszClass, "BrowserFlags", 8, true);
  std::string strKey = pszClass;
  regSetString(HKEY_CLASSES_ROOT, (strKey + "\\shell").c_str(), nullptr, "", true);
  regSetString(HKEY_CLASSES_ROOT, (strKey + "\\shell\\open").c_str(), nullptr, "", true);
  regSetString(HKEY_CLASSES_ROOT, (strKey + "\\shell\\open\\command").c_str(), nullptr, strCommand.c_str(), true);
}

}  // namespace

// ---- COM servers and shared libraries ----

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

// ---- The Add/Remove Programs entry ----

std::string UninstallCommand() {
  // rundll32 reads a library path with blanks only in double quotes.
  std::string strLibrary = ShortPath(ExpandedPath("%SETUPPATH%", "instlink.dll"));
  if (strLibrary.find(' ') != std::string::npos) strLibrary = "\"" + strLibrary + "\"";
  std::string strCommand = "rundll32 " + strLibrary + ",RunSetup";
  // The setup-interface library's RunSetup takes the rest of its command line as the OEM id and
  // hands it to the setup program with "/oem".
  if (!g_Setup.m_strOemId.empty()) strCommand += " " + g_Setup.m_strOemId;
  return strCommand;
}

DWORD SetupProcessWin32::WriteUninstallEntry() {
  SGW32P &sg = g_Setup;
  char szKey[MAX_PATH];
  wsprintfA(szKey, UNINSTALL_KEY_FORMAT, UNINSTALL_ENTRY_NAME);
  const char *pszAddress = MakerWebAddress(sg.m_wLanguage);
  auto text = [&](const char *pszValue, const std::string &strText) {
    regSetString(HKEY_LOCAL_MACHINE, szKey, pszValue, strText.c_str(), true);
  };
  text("DisplayName", PRODUCT_NAME);
  text("DisplayVersion", PRODUCT_VERSION);
  text("HelpLink", pszAddress);
  text("HelpTelephone", "");
  text("UrlInfoAbout", pszAddress);
  text("UrlUpdateInfo", pszAddress);
  text("InstallLocation", ShortPath(sg.m_strProgramPath));
  text("InstallSource", ShortPath(ExpandedPath(".")));
  text("Publisher", PRODUCT_PUBLISHER);
  const char *pszPoint = strchr(PRODUCT_VERSION, '.');
  if (pszPoint) {
    regSetDword(HKEY_LOCAL_MACHINE, szKey, "VersionMajor", (DWORD)atoi(PRODUCT_VERSION), true);
    regSetDword(HKEY_LOCAL_MACHINE, szKey, "VersionMinor", (DWORD)atoi(pszPoint + 1), true);
  }
  text("DisplayIcon", ExpandedPath("%ROPATH%", kProgram));
  text("UninstallString", UninstallCommand());
  return 0;
}

// ---- Registry values, file types, App Paths and the event source ----

DWORD SetupProcessWin32Tovak::RegisterFileTypes() {
  SGW32P &sg = g_Setup;
  ReportRegistryStep();
  sg.WriteProductRegistry();

  std::string strCommand = "\"" + ExpandedPath("%ROPATH%", "wupSimpl.exe") + "\" \"%1\"";
  WriteFileType(".csk", "cskfile", "application/zerezazo-csk");
  WriteFileType(".qtxs", "qtxsfile", "application/tovak-qtxs");
  WriteSkinClass("qtxsfile", "tovak! Skin", strCommand);
  WriteFileType(".qtxcs", "qtxcsfile", "application/tovak-qtxcs");
  WriteSkinClass("qtxcsfile", "tovak! Compressed Skin", strCommand);

  regSetAppPath(sg.m_strProgramPath.c_str(), kProgram, true);

  std::string strMessages = ExpandedPath("%ROPATH%", "qtxRes.dll");
  regSetString(HKEY_LOCAL_MACHINE, kEventSourceKey, "CategoryMessageFile", strMessages.c_str(), true);
  regSetString(HKEY_LOCAL_MACHINE, kEventSourceKey, "EventMessageFile", strMessages.c_str(), true);
  regSetDword(HKEY_LOCAL_MACHINE, kEventSourceKey, "CategoryCount", 7, true);
  return 0;
}

DWORD SetupProcessWin32Tovak::UnregisterProduct() {
  SGW32P &sg = g_Setup;
  ReportRegistryStep();
  // The product's key and the maker's keys above it that nothing else uses any more.
  const char *pszProductKey = sg.m_strProductKey.c_str();
  for (HKEY hRoot : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    regDeleteKeyTree(hRoot, pszProductKey);
    regDeleteEmptyKeys(hRoot, pszProductKey, 1);
  }
  char szKey[MAX_PATH];
  wsprintfA(szKey, UNINSTALL_KEY_FORMAT, UNINSTALL_ENTRY_NAME);
  regDeleteKeyTree(HKEY_LOCAL_MACHINE, szKey);

  regDeleteAppPath(sg.m_strProgramPath.c_str(), kProgram, true);
  for (const char *pszKey : kFileTypeKeys) regDeleteKeyTree(HKEY_CLASSES_ROOT, pszKey);

  // Only the product's own event source: the log keeps the sources of other programs, and goes
  // when it has none left.
  regDeleteKeyTree(HKEY_LOCAL_MACHINE, kEventSourceKey);
  regDeleteEmptyKeys(HKEY_LOCAL_MACHINE, kEventLogKey, 3);
  return 0;
}

DWORD SetupProcessWin32Tovak::WriteProductLabels() {
  ReportRegistryStep();
  const char *pszKey = g_Setup.m_strProductKey.c_str();
  regSetString(HKEY_LOCAL_MACHINE, pszKey, "Label", PRODUCT_VERSION_LABEL, true);
  regSetString(HKEY_LOCAL_MACHINE, pszKey, "Tovak4DataFolder", ExpandedPath("%RWPATH%").c_str(), true);
  regSetString(HKEY_LOCAL_MACHINE, pszKey, "Tovak4SkinFolder", ExpandedPath("%RWPATH%", "Skin").c_str(), true);
  regSetString(HKEY_LOCAL_MACHINE, pszKey, "Version", PRODUCT_VERSION, true);
  regSetString(HKEY_LOCAL_MACHINE, pszKey, "VersionShort", PRODUCT_VERSION, true);
  return 0;
}

// ---- Shortcuts and the context-menu handler ----

DWORD SetupProcessPro::CreateShortcuts() {
  SGW32P &sg = g_Setup;
  const char *pszFolder = sg.m_strProgramPath.c_str();
  std::string strIcon = ExpandedPath("%ROPATH%", kProgram);
  shlCreateProgramsLink(PRODUCT_GROUP, pszFolder, kProgram, "", pszFolder, PRODUCT_DESKTOP_LINK, strIcon.c_str(), true,
                        true);

  std::string strHelpFolder = ExpandedPath("%LANGPATH%", "Help");
  shlCreateProgramsLink(PRODUCT_GROUP, strHelpFolder.c_str(), "help.chm", "", ExpandedPath("%LANGPATH%", "help").c_str(),
                        UiString(IDS_HELP_SHORTCUT, 260).c_str(), JoinPath(strHelpFolder, "help.chm").c_str(), true, true);

  char szPrograms[MAX_PATH] = "";
  if (shlGetProgramsFolder(szPrograms, true, true) == 0) {
    std::string strUrlFile = JoinPath(JoinPath(szPrograms, PRODUCT_GROUP), UiString(IDS_WEB_SHORTCUT, 260).c_str());
    const char *pszAddress = MakerShortcutAddress(sg.m_wLanguage);
    shlWriteUrlFile(strUrlFile.c_str(), pszAddress, pszAddress);
  }

  shlCreateDesktopLink(pszFolder, kProgram, "", pszFolder, PRODUCT_DESKTOP_LINK, strIcon.c_str(), true);
  shlRegisterContextMenu(CONTEXT_MENU_HANDLER, CONTEXT_MENU_CLSID, ExpandedPath("%ROPATH%", "wupShell.dll").c_str(), true);
  return 0;
}
