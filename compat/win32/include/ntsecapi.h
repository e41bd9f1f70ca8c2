/* The local security authority (LSA): the policy of the machine and the account rights and
   privileges it grants to accounts. */
#ifndef _NTSECAPI_
#define _NTSECAPI_

#include <windows.h>

#ifndef W32_NTSTATUS_DEFINED
#define W32_NTSTATUS_DEFINED
typedef LONG NTSTATUS, *PNTSTATUS;
#endif

typedef PVOID LSA_HANDLE, *PLSA_HANDLE;

/* A counted UTF-16 text: Length and MaximumLength in bytes, without and with room for more. */
typedef struct _LSA_UNICODE_STRING {
  USHORT Length;
  USHORT MaximumLength;
  PWSTR Buffer;
} LSA_UNICODE_STRING, *PLSA_UNICODE_STRING;

typedef struct _LSA_OBJECT_ATTRIBUTES {
  ULONG Length;
  HANDLE RootDirectory;
  PLSA_UNICODE_STRING ObjectName;
  ULONG Attributes;
  PVOID SecurityDescriptor;
  PVOID SecurityQualityOfService;
} LSA_OBJECT_ATTRIBUTES, *PLSA_OBJECT_ATTRIBUTES;

/* Access to the policy. */
#define POLICY_VIEW_LOCAL_INFORMATION 0x00000001
#define POLICY_VIEW_AUDIT_INFORMATION 0x00000002
#define POLICY_GET_PRIVATE_INFORMATION 0x00000004
#define POLICY_TRUST_ADMIN 0x00000008
#define POLICY_CREATE_ACCOUNT 0x00000010
#define POLICY_CREATE_SECRET 0x00000020
#define POLICY_CREATE_PRIVILEGE 0x00000040
#define POLICY_SET_DEFAULT_QUOTA_LIMITS 0x00000080
#define POLICY_SET_AUDIT_REQUIREMENTS 0x00000100
#define POLICY_AUDIT_LOG_ADMIN 0x00000200
#define POLICY_SERVER_ADMIN 0x00000400
#define POLICY_LOOKUP_NAMES 0x00000800
#define POLICY_NOTIFICATION 0x00001000
#define POLICY_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | 0x00000FFF)

/* Account rights that are no privileges. */
#define SE_INTERACTIVE_LOGON_NAME "SeInteractiveLogonRight"
#define SE_NETWORK_LOGON_NAME "SeNetworkLogonRight"
#define SE_BATCH_LOGON_NAME "SeBatchLogonRight"
#define SE_SERVICE_LOGON_NAME "SeServiceLogonRight"
#define SE_DENY_INTERACTIVE_LOGON_NAME "SeDenyInteractiveLogonRight"
#define SE_DENY_NETWORK_LOGON_NAME "SeDenyNetworkLogonRight"
#define SE_DENY_BATCH_LOGON_NAME "SeDenyBatchLogonRight"
#define SE_DENY_SERVICE_LOGON_NAME "SeDenyServiceLogonRight"
#define SE_REMOTE_INTERACTIVE_LOGON_NAME "SeRemoteInteractiveLogonRight"
#define SE_DENY_REMOTE_INTERACTIVE_LOGON_NAME "SeDenyRemoteInteractiveLogonRight"

/* Every function returns an NTSTATUS (0 for success); LsaNtStatusToWinError turns it into a
   Windows error code.  Lists that LsaEnumerateAccountRights returns are freed with LsaFreeMemory. */
W32API_FN NTSTATUS WINAPI LsaOpenPolicy(PLSA_UNICODE_STRING SystemName, PLSA_OBJECT_ATTRIBUTES ObjectAttributes,
                                        ACCESS_MASK DesiredAccess, PLSA_HANDLE PolicyHandle);
W32API_FN NTSTATUS WINAPI LsaClose(LSA_HANDLE ObjectHandle);
W32API_FN NTSTATUS WINAPI LsaAddAccountRights(LSA_HANDLE PolicyHandle, PSID AccountSid,
                                              PLSA_UNICODE_STRING UserRights, ULONG CountOfRights);
W32API_FN NTSTATUS WINAPI LsaRemoveAccountRights(LSA_HANDLE PolicyHandle, PSID AccountSid, BOOLEAN AllRights,
                                                 PLSA_UNICODE_STRING UserRights, ULONG CountOfRights);
W32API_FN NTSTATUS WINAPI LsaEnumerateAccountRights(LSA_HANDLE PolicyHandle, PSID AccountSid,
                                                    PLSA_UNICODE_STRING *UserRights, PULONG CountOfRights);
W32API_FN NTSTATUS WINAPI LsaFreeMemory(PVOID Buffer);
W32API_FN ULONG WINAPI LsaNtStatusToWinError(NTSTATUS Status);

#endif
