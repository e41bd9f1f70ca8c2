// Result codes of the setup program, their texts and the error display.
#ifndef TOVAKSETUP_RESULTS_H
#define TOVAKSETUP_RESULTS_H

#include <windows.h>

// A result is a 32-bit code: 0 for success, a Windows error code as the system reports it
// (1223 when the user cancelled), or one of the program's own codes 0x20000000 + n, whose text
// is string 2800 + n of the string tables (reasons, where there are any: string 3000 + n).
#define RES_OWN_BASE            0x20000000u
#define RES_SOMETHING_DONE      0x20000000u  // a run that changed something (text "Unknown error")
#define RES_NOTHING_DONE        0x20000001u
#define RES_NO_INTERNET         0x20000002u
#define RES_HOST_UNREACHABLE    0x20000003u
#define RES_SERVER_DOWN         0x20000004u
#define RES_PROXY_AUTH          0x20000005u
#define RES_HTTP_ERROR          0x20000006u
#define RES_INVALID_CMDLINE     0x20000007u
#define RES_NO_RIGHTS           0x20000008u
#define RES_NO_ODBC             0x20000009u
#define RES_ALREADY_RUNNING     0x2000000au
#define RES_BAD_SIGNATURE       0x2000000bu
#define RES_NO_SERVER           0x2000000cu
#define RES_BAD_PACKAGES_RZK    0x2000000du
#define RES_ARCHIVE_VERSION     0x2000000eu
#define RES_NEED_NEWER_SETUP    0x2000000fu
#define RES_NEW_SETUP           0x20000010u  // the setup program was replaced and must run again
#define RES_BROKEN_PACKAGE      0x20000011u
#define RES_RESTART_PENDING     0x20000012u
#define RES_OLDER_VERSION       0x20000013u
#define RES_SETUP_DOWNLOAD      0x20000014u
#define RES_CANNOT_UPDATE       0x20000015u
#define RES_OS_UNSUPPORTED      0x20000016u
#define RES_FILES_LOCKED        0x20000017u
#define RES_NEED_IE401          0x20000018u
#define RES_BAD_OPERATION       0x20000019u  // operation unknown or impossible in this state
#define RES_SERVERS_UPDATING    0x2000001bu
#define RES_OWN_LIMIT           0x40000000u  // own codes lie below this

#define RES_USER_CANCEL         1223u        // ERROR_CANCELLED
#define RES_DIR_NOT_EMPTY       145u         // ERROR_DIR_NOT_EMPTY: not an error here
#define RES_TIMEOUT             1460u        // ERROR_TIMEOUT

// String ids of the texts.
#define IDS_ERROR_TEXT_BASE     2800  // + n: text of own code n; 2800 itself is "Unknown error"
#define IDS_ERROR_REASON_BASE   3000  // + n: reasons of own code n
#define IDS_ERROR_TITLE         2250  // "Error"
#define RES_TEXT_LIMIT          199   // own codes from n = 199 on have no text of their own

// False for 0, 145, 0x20000000, 0x20000001, 0x20000010 and 0x20000012; true for every other code.
bool IsError(DWORD dwCode);
// True for the failures after which another server may help: 2, 1460, 0x20000002..0x20000006.
bool IsServerError(DWORD dwCode);

// Fills the buffer with the code's text in that language (message variables replaced) and
// returns it.  Never fails: whatever has no text gets "Unknown error"; a language without
// string tables gets the English texts.
char *GetErrorText(DWORD dwCode, char *pszBuffer, DWORD cbBuffer, LANGID wLanguage);
// Fills the buffer with the code's reasons text (not expanded), or empties it; returns it.
char *GetErrorReasonText(DWORD dwCode, char *pszBuffer, DWORD cbBuffer, LANGID wLanguage);

// Logs an error ("Err:" and the English text, level min) and shows it in the UI language.
// Nothing at all for 1223; nothing for a code that is no error unless bForce is set.
void ShowError(DWORD dwCode, bool bForce);

#endif
