// Starting a program in the terminal session of the user who asked for it, with the rights of
// the service: a duplicate of the service's own token moved into that session, on the session's
// interactive desktop "winsta0\default".  When any step of that road fails, the program starts
// the ordinary way in the service's own session, so that it runs in any case.
#ifndef QTXUPDSV_USERSESSION_H
#define QTXUPDSV_USERSESSION_H

#include <windows.h>

// CreateProcessA's ten arguments, then the session.  Non-zero when a process was created by
// either road; zero otherwise, with the Windows error of the ordinary start.
BOOL LaunchInUserSession(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                         LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                         LPVOID lpEnvironment, LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                         LPPROCESS_INFORMATION lpProcessInformation, DWORD dwSessionId);

// The token's logon identifier (the group marked SE_GROUP_LOGON_ID) as a copy on the process
// heap; false when the token has none.  FreeLogonSid frees the copy.
bool FindTokenLogonSid(HANDLE hToken, PSID *ppSid);
void FreeLogonSid(PSID pSid);

// Let the logon identifier use a window station (an entry its desktops inherit, and one for the
// station itself) or a desktop.  Entries that are there already are not added again, and a
// station or desktop without a list (open to everyone) is left as it is.  True when the object's
// list holds the entries.
bool GrantSidOnWindowStation(HWINSTA hWinSta, PSID pSid);
bool GrantSidOnDesktop(HDESK hDesktop, PSID pSid);

#endif
