// The Windows NT security helpers: the access entry for every user on folders the program
// creates, the account rights of service accounts in the local security policy, and the
// privileges of the process.  On Windows 9x every one of them does nothing and returns 0.
//
// The entry points of the advanced-services library ("advapi32.dll") are looked up at run time,
// so the program also starts where some are missing (182: an entry point is missing).
#ifndef TOVAKSETUP_FOUNDATION_SECUTIL_H
#define TOVAKSETUP_FOUNDATION_SECUTIL_H

#include <windows.h>
#include <ntsecapi.h>

// The object type of files and folders in secGrantEveryone.
#define SEC_OBJECT_FILE 1
// The policy access for changing account rights (POLICY_CREATE_ACCOUNT | POLICY_LOOKUP_NAMES).
#define SEC_POLICY_ACCESS 2064

// Adds an entry for the Everyone group, inherited by sub-folders and files, that lets every user
// read, write, create and delete (not change permissions or take ownership); the entries already
// there stay.  Returns a Windows error code.
DWORD secGrantEveryone(const char *pszObject, int nObjectType);
DWORD secGrantEveryoneFile(const char *pszPath);
// Cuts a file or folder off what its folder passes on: its entries become its own and every
// entry of the Everyone group is dropped.  Returns a Windows error code.
DWORD secRestrictFile(const char *pszPath);

// Adds the right (or privilege) to the account, or removes it without bAdd.  Returns a Windows
// error code: for an account that is not found, the lookup's (1332 when it does not exist).
DWORD secSetAccountRight(const char *pszAccount, const WCHAR *pwszRight, bool bAdd);
// Enables a privilege in the process token; 0 also when the account does not hold it (the
// system then reports that not all privileges were assigned).  Returns a Windows error code.
DWORD secEnablePrivilege(const char *pszPrivilege);
// Disables it again.  Returns a Windows error code.
DWORD secDisablePrivilege(const char *pszPrivilege);
// The account's security identifier, allocated from the process heap (the caller frees it with
// HeapFree); false (and the lookup's error as the last error) when it cannot be found.
bool secGetAccountSid(const char *pszSystem, const char *pszAccount, PSID *ppSid);
// Opens the local (pwszSystem null) policy.  Returns an NTSTATUS.
NTSTATUS secOpenPolicy(const WCHAR *pwszSystem, ACCESS_MASK dwAccess, LSA_HANDLE *phPolicy);
// A counted string over the text (Length without, MaximumLength with the terminator, in bytes);
// an empty one without buffer for a null text.
void secInitLsaString(LSA_UNICODE_STRING *pString, const WCHAR *pwszText);
// Adds or removes the one right.  Returns an NTSTATUS.
NTSTATUS secChangeAccountRight(LSA_HANDLE hPolicy, PSID pSid, const WCHAR *pwszRight, bool bAdd);
// True when the local security policy grants the account the right (false on Windows 9x, and
// when it cannot be read).
bool secHasAccountRight(const char *pszAccount, const WCHAR *pwszRight);

#endif
