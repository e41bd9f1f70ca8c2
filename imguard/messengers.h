// The virus-checker options of Yahoo Messenger, AIM and Trillian.
//
// Before an option is first written in a process, the value the user had is kept, and
// RestoreVirusCheckers gives those values back (the client's end), instead of leaving "off".
#ifndef IMGUARD_MESSENGERS_H
#define IMGUARD_MESSENGERS_H

#include <windows.h>

// Every Yahoo profile with a "FileTransfer" key gets "Check Virus" (the on flag) and "Virus
// Checker" (the checker path).  Profiles without the key are passed over; the walk ends at a
// value that cannot be written.
DWORD SetYahooVirusChecker(BOOL bOn, const char *pszCheckerPath);
// Every AIM user with an "Xfer" key gets "NoVirusCheck", "NoVirusWarnDlg" and
// "VirusCheckerPath".
DWORD SetAIMVirusChecker(BOOL bNoCheck, BOOL bNoWarningDialog, const char *pszCheckerPath);
// "Virus: Program" and "Virus: Auto check" in section "File Transfers" of the "talk.ini" file;
// 87 for a path that does not end in "talk.ini".
DWORD SetTrillianVirusChecker(const char *pszAutoCheck, const char *pszProgram, const char *pszTalkIni);
// Writes back what the user had before this process changed it.
void RestoreVirusCheckers();

#endif
