// The information files every update fetches first, and the administrator's additional files
// that a mirror server lists in "addfiles_wq_lum.def".
#ifndef TOVAKSETUP_UPDATE_ADDFILES_H
#define TOVAKSETUP_UPDATE_ADDFILES_H

#include <windows.h>

#include <string>

#include "../foundation/bitset.h"
#include "downloadmanager.h"

// What the information files need of the downloader, the server list and the context.
class InfoFilesHost {
public:
  virtual ~InfoFilesHost() {}
  // A download into a local path only when the server's copy changed (at most nLimit bytes),
  // then the signature check.
  virtual DWORD GetFileIfChanged(const char *pszDest, const char *pszPath, int nMode, const char *pszPrefix,
                                 LONG nLimit) = 0;
  // A download of a file of the given size into a local path, then the signature check.
  virtual DWORD GetFileChecked(const char *pszDest, const char *pszPath, DWORD dwSize, int nMode) = 0;
  // Reloads the server lists from the storage folder and selects a server; 0 or the list's error.
  virtual DWORD ReloadServers() = 0;
  virtual bool InternetSource() = 0;
  virtual bool CurrentServerIsMirror() = 0;
  // The folder the information files are fetched into.
  virtual std::string StorageFolder() = 0;
  // A path macro ("%ADMINPATH%", "%SETUPPATH%", "%TEMP%") expanded, with a name joined.
  virtual std::string ExpandPath(const char *pszMacro, const char *pszName) = 0;
  virtual void SetLastCheckTime(int nTime) = 0;
};

// The downloader's half of InfoFilesHost over a download manager and its server list; the
// folders, the source and the context are the package manager's.
class DownloaderInfoFilesHost : public InfoFilesHost {
public:
  explicit DownloaderInfoFilesHost(DownloadManager &downloader) : m_Downloader(downloader) {}
  DWORD GetFileIfChanged(const char *pszDest, const char *pszPath, int nMode, const char *pszPrefix,
                         LONG nLimit) override;
  DWORD GetFileChecked(const char *pszDest, const char *pszPath, DWORD dwSize, int nMode) override;
  // The lists of the storage folder loaded again and a server selected, maintenance respected.
  DWORD ReloadServers() override;
  bool CurrentServerIsMirror() override;

protected:
  DownloadManager &m_Downloader;
};

// The information files over the program's own state: its download manager, package manager and
// context (programhosts.cpp).
class ProgramInfoFilesHost : public DownloaderInfoFilesHost {
public:
  ProgramInfoFilesHost();
  bool InternetSource() override;
  std::string StorageFolder() override;
  std::string ExpandPath(const char *pszMacro, const char *pszName) override;
  void SetLastCheckTime(int nTime) override;
};

#define ADDFILES_LIST_NAME "addfiles_wq_lum.def"

// True when a name from the additional-files list names a file inside its folder: not empty, no
// path separator, drive, "..", wildcard or control character.
bool IsPlainFileName(const char *pszName);

DWORD DownloadInfoFiles(InfoFilesHost &host);
DWORD DownloadAdditionalFiles(InfoFilesHost &host);
// Copies one file from the storage folder to "%SETUPPATH%", replacing it; 0 or the Windows error.
DWORD CopyToSetupFolder(InfoFilesHost &host, const char *pszName);

// Creates "%ROPATH%", "%RWPATH%" and "%SETUPPATH%" with every missing folder above them; 0 or the
// first Windows error.
DWORD CreateProductFolders(InfoFilesHost &host);
// For an installation (nOperation INST_OP_INSTALL; any other operation: 0 at once), copies the
// information files, the installed part files and the newest full packages of the setup program
// and the setup-interface library from the storage folder into "%SETUPPATH%".  The first failure
// is returned ("servers_mirror.def" is optional); 0x20000011 when either package has no info.
// From an internet source a package file the storage folder does not hold is left to the
// package download, which fetches it into "%SETUPPATH%".
DWORD CopyInstallInfoFiles(InfoFilesHost &host, int nOperation);
// With "admin.ini" in "%ADMINSRCPATH%": the administrator's presets into the setup, program and
// data folders ("Tasks.xml", and "qtxResp.dat" when the parts hold the program part).  Never
// fails: returns 0.
DWORD CopyAdminFiles(InfoFilesHost &host, int nOperation, const BitSet &parts);

#endif
