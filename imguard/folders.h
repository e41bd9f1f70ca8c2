// The readers of the download folders, from each client's own settings.  Each fills a buffer of
// *pcbSize bytes (260 as the monitor calls them) with a terminated folder and sets *pcbSize to
// what was read; the result is a Windows error code.  A folder that does not fit is refused
// (ERROR_MORE_DATA) rather than cut.
#ifndef IMGUARD_FOLDERS_H
#define IMGUARD_FOLDERS_H

#include <windows.h>

typedef DWORD (*FolderReader)(char *pszBuffer, DWORD *pcbSize);

// MSN Messenger 4 and 5: "FtReceiveFolder", UTF-16 text.
DWORD FillMSN4DownloadDir(char *pszBuffer, DWORD *pcbSize);
DWORD FillMSN5DownloadDir(char *pszBuffer, DWORD *pcbSize);
// Kazaa and Kazaa Lite, Direct Connect, iMesh: "DownloadDir" of their keys.
DWORD FillKazaaDownloadDir(char *pszBuffer, DWORD *pcbSize);
DWORD FillDCDownloadDir(char *pszBuffer, DWORD *pcbSize);
DWORD FillIMeshDownloadDir(char *pszBuffer, DWORD *pcbSize);
// DC++: its install folder (read once, before its monitor starts), then "<DownloadDirectory"
// of "DCPlusPlus.xml" there.
DWORD FillDCPPInstallPath();
DWORD FillDCPPDownloadDir(char *pszBuffer, DWORD *pcbSize);
// BearShare: "szDownloadsDir" of section "Downloads" in "FreePeers.ini" of its install folder,
// a value in double quotes.
DWORD FillBearShareDownloadDir(char *pszBuffer, DWORD *pcbSize);

// The value of a key in a section of an INI file as the file holds it (quotes kept); false
// when the file, the section or the key is missing, or the value does not fit.
bool ReadRawProfileValue(const char *pszFile, const char *pszSection, const char *pszKey, char *pszOut,
                         size_t cchOut);

#endif
