// AccessCheck: what a security descriptor grants a client's token, as a server asks it.
#include "advapi32/security.h"
#include "advapi32/token.h"
#include "kernel32/errors.h"
#include "machine/machine.h"

using namespace w32;

W32API_FN BOOL WINAPI AccessCheck(PSECURITY_DESCRIPTOR pSecurityDescriptor, HANDLE ClientToken, DWORD DesiredAccess,
                                  PGENERIC_MAPPING GenericMapping, PPRIVILEGE_SET PrivilegeSet,
                                  LPDWORD PrivilegeSetLength, LPDWORD GrantedAccess, LPBOOL AccessStatus) {
  if (CurrentProfile().dwPlatformId != VER_PLATFORM_WIN32_NT) return WinFail(ERROR_CALL_NOT_IMPLEMENTED);
  if (!GenericMapping || !PrivilegeSetLength || !GrantedAccess || !AccessStatus) return WinFail(ERROR_NOACCESS);
  DWORD dwAccess = 0;
  std::shared_ptr<Token> t = ReferenceHandleAs<Token>(ClientToken, &dwAccess);
  if (!t) return WinFail(ERROR_INVALID_HANDLE);
  if (!(dwAccess & TOKEN_QUERY)) return WinFail(ERROR_ACCESS_DENIED);
  if (t->type != TokenImpersonation) return WinFail(ERROR_NO_IMPERSONATION_TOKEN);
  if (DesiredAccess & (GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL))
    return WinFail(ERROR_GENERIC_NOT_MAPPED);
  sec::Descriptor sd;
  if (!pSecurityDescriptor || !sec::ParseDescriptor(pSecurityDescriptor, &sd) || sd.owner.empty() || sd.group.empty())
    return WinFail(ERROR_INVALID_SECURITY_DESCR);
  const DWORD cbNeeded = sizeof(PRIVILEGE_SET);
  if (*PrivilegeSetLength < cbNeeded || !PrivilegeSet) {
    *PrivilegeSetLength = cbNeeded;
    return WinFail(ERROR_INSUFFICIENT_BUFFER);
  }
  PrivilegeSet->PrivilegeCount = 0;  // no privilege was used
  PrivilegeSet->Control = 0;
  ACCESS_MASK granted = sec::GrantedAccess(sd, *t, DesiredAccess, *GenericMapping);
  bool bMaximum = (DesiredAccess & MAXIMUM_ALLOWED) != 0;
  ACCESS_MASK wanted = DesiredAccess & ~DWORD(MAXIMUM_ALLOWED);
  *AccessStatus = bMaximum ? (granted != 0 && (granted & wanted) == wanted) : (granted & wanted) == wanted && wanted;
  *GrantedAccess = *AccessStatus ? granted : 0;
  SetLastError(*AccessStatus ? DWORD(ERROR_SUCCESS) : DWORD(ERROR_ACCESS_DENIED));
  return TRUE;
}
