// The product's names and settings that the installation, registration and removal steps share:
// its version texts, the maker's addresses, the class identifiers of its shell extension and
// script blocker, and the component rows the steps test.
#ifndef TOVAKSETUP_ENGINE_PRODUCT_H
#define TOVAKSETUP_ENGINE_PRODUCT_H

#include <windows.h>

#include <string>

// ---- Names and version ----

#define PRODUCT_NAME "tovak! Antivirus"
#define PRODUCT_VERSION "4.1"
#define PRODUCT_VERSION_LABEL "Jan2004"
#define PRODUCT_PUBLISHER "Brenn Software"

// The Start-menu group and desktop shortcut, and those of older versions.
#define PRODUCT_GROUP "tovak! Antivirus"
#define PRODUCT_OLD_GROUP "tovak!"
#define PRODUCT_DESKTOP_LINK "tovak! Antivirus.lnk"
#define PRODUCT_OLD_DESKTOP_LINK "tovak!.lnk"

// The Run value of the tray program, and the tray program's window class.
#define PRODUCT_RUN_VALUE "tovak!"
#define TRAY_WINDOW_CLASS "qtxDispMainWndClass"

// The Add/Remove Programs entry.
#define UNINSTALL_KEY_FORMAT "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\%s"
#define UNINSTALL_ENTRY_NAME "tovak!"

// ---- The maker's addresses ----

// The web address of the Add/Remove Programs entry: one for Czech (1029), one for German
// (1031), one for every other language.
const char *MakerWebAddress(WORD wLanguage);
// The address of the web-site shortcut: one for Czech and Slovak (1029, 1051), one for every
// other language.
const char *MakerShortcutAddress(WORD wLanguage);

// ---- Class identifiers ----

// The shell context-menu handler "tovak" ("%ROPATH%\wupShell.dll").
#define CONTEXT_MENU_HANDLER "tovak"
#define CONTEXT_MENU_CLSID "{6C7A3F21-4B8E-4D2A-9C31-7E5B2F0A1D44}"

// The script blocker's COM server ("%ROPATH%\KvAScr.dll").
#define SCRIPT_BLOCKER_CLSID "{3E9B6A10-2F4C-4B7D-8A15-C0D2E7F41B62}"
#define SCRIPT_BLOCKER_TYPELIB "{3E9B6A11-2F4C-4B7D-8A15-C0D2E7F41B62}"
#define SCRIPT_BLOCKER_INTERFACE "{3E9B6A12-2F4C-4B7D-8A15-C0D2E7F41B62}"
#define SCRIPT_BLOCKER_APPID "{3E9B6A13-2F4C-4B7D-8A15-C0D2E7F41B62}"

// ---- Component rows the steps test ----

enum ProductComponent {
  COMP_DLL_JAP = 12,      // "wq_lum_dll_jap"
  COMP_RES_MAI = 25,      // mail provider; the mail protection wizard
  COMP_RES_MES = 26,      // messenger provider
  COMP_RES_OUT = 27,      // Outlook/Exchange provider; the Exchange client extension
  COMP_RES_P2P = 28,      // file-sharing provider
  COMP_RES_SCR = 29,      // script blocker
  COMP_RES_STD = 30,      // standard resident provider; a dependency of the main service
  COMP_SKINS = 31,        // "wq_lum_skins"
  COMP_SKINS_JAP = 32,    // "wq_lum_skins_jap"
  COMP_SYSX = 33,         // "wq_lum_sysx": only where the system lacks "OleAcc.dll"
  COMP_BAT = 34           // The Bat! plugin
};
#define COMP_FIRST_RESIDENT COMP_RES_MAI
#define COMP_LAST_RESIDENT COMP_RES_STD

// True when the package manager's selection holds the component.
bool IsComponentSelected(int nComponent);

// ---- Helpers of the steps ----

// A path macro expanded, with a name joined (SGW32::ExpandPath of the program's context).
std::string ExpandedPath(const char *pszMacro, const char *pszName = nullptr);
// A string of the UI language, cut to nSize - 1 bytes; empty when there is none.
std::string UiString(UINT nId, int nSize = 32768);

#endif
