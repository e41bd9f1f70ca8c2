/* The advanced security functions: access lists from explicit entries, and the security of
   named objects (files and folders, registry keys). */
#ifndef _ACLAPI_H_
#define _ACLAPI_H_

#include <windows.h>
#include "accctrl.h"

/* A new access list (LocalFree it) made of pOldAcl (may be NULL) and the entries: GRANT_ACCESS
   adds rights to a trustee's explicit allow entry, SET_ACCESS replaces the trustee's explicit
   entries, DENY_ACCESS puts a deny entry first, REVOKE_ACCESS removes the trustee's explicit
   entries.  Explicit entries come before inherited ones.  Returns a Windows error code. */
W32API_FN DWORD WINAPI SetEntriesInAclA(ULONG cCountOfExplicitEntries, PEXPLICIT_ACCESS_A pListOfExplicitEntries,
                                        PACL OldAcl, PACL *NewAcl);
/* The object's security (pObjectName: a path for SE_FILE_OBJECT, "MACHINE\...", "USERS\...",
   "CURRENT_USER\...", "CLASSES_ROOT\..." for SE_REGISTRY_KEY).  *ppSecurityDescriptor is one
   LocalAlloc block (the owner, group and access list pointers point into it).  Returns a Windows
   error code. */
W32API_FN DWORD WINAPI GetNamedSecurityInfoA(LPCSTR pObjectName, SE_OBJECT_TYPE ObjectType,
                                             SECURITY_INFORMATION SecurityInfo, PSID *ppsidOwner,
                                             PSID *ppsidGroup, PACL *ppDacl, PACL *ppSacl,
                                             PSECURITY_DESCRIPTOR *ppSecurityDescriptor);
/* Sets the object's owner or access list; a DACL keeps the inherited entries of the folders or
   keys above unless PROTECTED_DACL_SECURITY_INFORMATION is given.  Returns a Windows error code. */
W32API_FN DWORD WINAPI SetNamedSecurityInfoA(LPSTR pObjectName, SE_OBJECT_TYPE ObjectType,
                                             SECURITY_INFORMATION SecurityInfo, PSID psidOwner, PSID psidGroup,
                                             PACL pDacl, PACL pSacl);
W32API_FN void WINAPI BuildTrusteeWithSidA(PTRUSTEE_A pTrustee, PSID pSid);
W32API_FN void WINAPI BuildTrusteeWithNameA(PTRUSTEE_A pTrustee, LPSTR pName);
W32API_FN void WINAPI BuildExplicitAccessWithNameA(PEXPLICIT_ACCESS_A pExplicitAccess, LPSTR pTrusteeName,
                                                   DWORD AccessPermissions, ACCESS_MODE AccessMode,
                                                   DWORD Inheritance);
#define SetEntriesInAcl SetEntriesInAclA
#define GetNamedSecurityInfo GetNamedSecurityInfoA
#define SetNamedSecurityInfo SetNamedSecurityInfoA
#define BuildTrusteeWithSid BuildTrusteeWithSidA
#define BuildTrusteeWithName BuildTrusteeWithNameA
#define BuildExplicitAccessWithName BuildExplicitAccessWithNameA

#endif
