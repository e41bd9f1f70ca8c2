// The mail providers' reach into the mail clients: the Exchange client extension for Outlook,
// the Start-menu shortcut of the mail protection wizard, and the anti-virus checker and plugin
// of The Bat!, whose settings are INI files in its working folder.
#ifndef TOVAKSETUP_ENGINE_MAILPLUGINS_H
#define TOVAKSETUP_ENGINE_MAILPLUGINS_H

#include <windows.h>

#include <string>

// Each returns 0; failures are logged by the helpers they use.
DWORD AddExchangeExtension();
DWORD RemoveExchangeExtension();
DWORD CreateMailWizardShortcut();
DWORD RemoveMailWizard();
DWORD AddBatPlugin();
DWORD RemoveBatPlugin();

// Registers the checker (copied into The Bat!'s folder) and the plugin of the program folder,
// each unless it is listed already.  Returns 0 or the error of finding The Bat!'s folder.
DWORD RegisterBatPlugin(const char *pszProgramFolder);
// Takes the product's checker and plugin off The Bat!'s lists and deletes the copied checker.
// Returns 0, the error of finding the folder, or the renumbering's result.
DWORD UnregisterBatPlugin();

// The Bat!'s working folder: "Working Directory" of HKEY_CURRENT_USER "Software\RIT\The Bat!",
// remembered in setup.ini as "TheBatPath" for runs that cannot read the key.  *pcbSize holds the
// buffer's size and receives the value's.  Returns 0, 87 without a buffer, 13 for a folder of one
// character or less, or the registry's error.
DWORD batGetFolder(char *pszBuffer, DWORD *pcbSize);

// The Bat!'s INI files, each named by the working folder (with its backslash) and a file name.
// Result 0, or 2 when a file cannot be opened.
//
// Removes the lines of one section whose key (the text before the first "=") is the key, in
// any case.
DWORD batRemoveLines(const char *pszFolder, const char *pszFile, const char *pszSection, const char *pszKey);
// Moves an entry of the section from one number to another (the key format is "Checker #%d"
// or "Plugin #%d").
DWORD batMoveEntry(const char *pszFolder, const char *pszFile, const char *pszSection, int nFrom, int nTo,
                   const char *pszValue, const char *pszKeyFormat);
// Renumbers the section's entries 1, 2, 3 ... without gaps.
DWORD batCompactEntries(const char *pszFolder, const char *pszFile, const char *pszSection, const char *pszKeyFormat);
// Removes the section's lines that hold the text and lowers its "Count" by their number.
DWORD batRemoveEntries(const char *pszFolder, const char *pszFile, const char *pszSection, const char *pszText);
// 18 when a numbered entry from 1 to nHighest holds the text, 0 when none does (or the file
// cannot be opened), 1006 when reading failed.
DWORD batFindEntry(const char *pszPath, const char *pszText, int nHighest);
// The place of the text in the line, compared without regard to case; null when it is not there.
const char *batFindText(const char *pszLine, const char *pszText);

#endif
