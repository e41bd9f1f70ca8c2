// The setup context: everything that describes one run of the setup program.
//
// SG is the generic base, SGW32 adds what Windows knows about itself and the registry, INI and
// resource operations, SGW32P adds the product's languages and its installation test.  Only
// SGW32P is ever instantiated: the program's one context, g_Setup.
#ifndef TOVAKSETUP_FOUNDATION_CONTEXT_H
#define TOVAKSETUP_FOUNDATION_CONTEXT_H

#include <windows.h>

#include <string>

#include "bitset.h"
#include "textutil.h"

// The build of this setup program and its package name.  (The tests of an update from one build
// to the next also make the program of a later build, with the tables of that release.)
#ifndef SETUP_BUILD
#define SETUP_BUILD 342
#endif
#define SETUP_BUILD_NAME "tovaksetup"

// Operation of a run.
enum InstOp {
  INST_OP_UNKNOWN = 0,
  INST_OP_VERSION = 1,          // version query
  INST_OP_INSTALL = 2,
  INST_OP_UNINSTALL = 3,
  INST_OP_UPDATE = 4,
  INST_OP_REPAIR = 5,
  INST_OP_CHANGE = 6,
  INST_OP_UPDATE_GET_PACKAGES = 7,
  INST_OP_UPDATE_INSTALL_PACKAGES = 8,
  INST_OP_CHECK_UPDATE = 9,
  INST_OP_CHECK_PUSHREQ = 11,   // push-request check
  INST_OP_PROXYDLG = 14,
  INST_OP_UPDATE_INSTLINK = 15, // setup-interface refresh
  INST_OP_STOP_STAT = 16,       // statistics stop
  INST_OP_SHOW_SUMMARY = 17,
  INST_OP_COUNT = 19            // bits of the maintenance choices
};

// Package source of a run.
enum DldSrc { DLDSRC_NONE = 0, DLDSRC_SFX = 1, DLDSRC_INET = 2 };

// How much of the user interface a run shows.
enum UiMode { UI_WIZARD = 0, UI_PROGRESS = 1, UI_SILENT = 2, UI_VERYSILENT = 3 };

// Bits tested by SGW32::CheckOs; a test passes when any bit of its mask is set.
enum OsFlags {
  OS_WIN9X = 0x1,
  OS_WIN95 = 0x2,
  OS_WIN98 = 0x4,
  OS_WINME = 0x8,
  OS_WINNT = 0x100,
  OS_WINNT4 = 0x200,
  OS_WIN2000 = 0x400,
  OS_WINXP = 0x800,         // and later NT versions with a non-zero minor version
  OS_SERVER = 0x10000,
  OS_WOW64 = 0x20000
};

// The names that log lines give operations and sources.  GetOperationName formats unnamed
// codes into one module buffer, valid until the next call.
const char *GetOperationName(int nOperation);
const char *GetDldSrcName(int nDldSrc);

class SG {
public:
  SG();
  virtual ~SG();
  SG(const SG &) = delete;
  SG &operator=(const SG &) = delete;

  virtual void InitRegistryKey() = 0;
  virtual void NormalizeLanguage();
  // Expands a path macro at the start of pszPath and joins the optional name (see pathmacros.h).
  virtual std::string ExpandPath(std::string &strOut, const char *pszPath, const char *pszName = nullptr);
  // String nId of the resources in a language (0: the UI language), in the ANSI code page;
  // returns its length in UTF-16 units, 0 when there is none (the buffer then stays as it was).
  virtual int GetString(UINT nId, char *pszBuffer, int nSize, WORD wLanguage = 0) = 0;
  virtual void CheckIfInstalled();
  virtual DWORD ReadInstalled() = 0;
  virtual DWORD SaveSettings() = 0;
  virtual DWORD WriteProductRegistry() = 0;
  virtual DWORD WriteSetupIni() = 0;

  // The run's part of the update summary, the section "UpdateSummary" of setup.ini in the setup
  // folder: the error text of an error result, and for a result of 0 the parts wanted and (in
  // internet runs) the transfer totals and the server (summary.cpp).
  void WriteUpdateSummary(DWORD dwResult);
  // The summary text "%SETUPPATH%\summary.txt" from that section, in the UI language.
  void WriteSummaryFile();

  // A result of 0 becomes 1223 (cancelled) and the run is marked unsuccessful.
  DWORD &MarkCancelled(DWORD &dwResult);
  // "%SETUPPATH%\reboot<OEM id>.txt".
  std::string GetRebootMarkerPath(std::string &strOut);
  // Replaces the message variables of a text (see pathmacros.h).
  std::string ExpandMessageVars(std::string &strOut, const char *pszText);
  // Sets the OEM id; refuses (false, id unchanged) an id that IsSafeOemId rejects.
  bool SetOemId(const char *pszOemId);

  int m_nUiMode;
  BitSet m_MaintenanceOps;        // bit n offers operation n on the maintenance page
  bool m_bAlreadyInstalled;
  bool m_bCancelRequested;
  bool m_bConfirmQuit;
  std::string m_strOemId;
  std::string m_strPushRequest;
  std::string m_strSaveLogPath;
  bool m_bNoLog;
  int m_nLogVerbosity;
  std::string m_strSourcePath;
  std::string m_strProgramPath;
  std::string m_strTempPath;
  int m_nOldSetupVersion;         // -1 when no product is installed
  DWORD m_dwStatus;
  bool m_bSuccess;
  bool m_bSomethingDone;
  WORD m_wLanguage;
  std::string m_strGuid;
  std::string m_strLocalIp;
  std::string m_strLocalHost;
  int m_nSpeed;                   // kilobits per second
  bool m_bOverwrite;
  int m_nLastCheckTime;
  int m_nOperation;               // InstOp; changed only through SGW32::SetOperation
  int m_nDldSrc;                  // DldSrc; changed only through SGW32::SetDldSrc
};

class SGW32 : public SG {
public:
  SGW32();
  ~SGW32() override;

  void InitRegistryKey() override;
  std::string ExpandPath(std::string &strOut, const char *pszPath, const char *pszName = nullptr) override;
  int GetString(UINT nId, char *pszBuffer, int nSize, WORD wLanguage = 0) override;
  DWORD ReadInstalled() override;
  DWORD SaveSettings() override;
  DWORD WriteProductRegistry() override;
  DWORD WriteSetupIni() override;
  virtual DWORD ReadAdminIni();

  // True when the running system has any OsFlags bit of the mask.
  bool CheckOs(DWORD dwMask);
  // True when Internet Explorer is at least version nMajor.nMinor.
  bool CheckIEVersion(UINT nMajor, UINT nMinor);
  // True when "admin.ini" exists in "%ADMINSRCPATH%".
  bool HasAdminIni();
  // Takes the connection settings, the server order and the log verbosity that a section of an
  // INI file gives (setup.ini's "Common", admin.ini's "Common.setupini"); what the section
  // does not name stays as it is.  Returns 0.
  DWORD ReadNetSettings(const char *pszSection, const char *pszFile);
  void SetOperation(int nOperation);
  void SetDldSrc(int nDldSrc);

  std::string m_strRegisteredOwner;
  std::string m_strRegisteredOrganization;
  OSVERSIONINFOA m_OsVersion;
  DWORD m_dwServicePack;
  std::string m_strComputerName;
  std::string m_strProductKey;    // under HKEY_LOCAL_MACHINE
  bool m_bAskForReboot;
  bool m_bRebootAllowed;
  bool m_bRebootNeeded;
  int m_nRebootTimeout;           // seconds of the shutdown notice
  bool m_bScheduleBootScan;
  std::string m_strWindowTitle;
  std::string m_strSvcAccount;
  std::string m_strSvcPassword;
  std::string m_strUpdSvcAccount;
  std::string m_strUpdSvcPassword;
  DWORD m_nBannerBitmap[2];
  HINSTANCE m_hInstance;
};

class SGW32P : public SGW32 {
public:
  SGW32P();
  ~SGW32P() override;

  void NormalizeLanguage() override;
  void CheckIfInstalled() override;
  DWORD ReadInstalled() override;
  DWORD SaveSettings() override;
};

// The program's one context (defined with the program's other global objects).
extern SGW32P g_Setup;

#endif
