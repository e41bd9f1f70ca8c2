// The account rights that the product's installation grants its service accounts, recorded so
// that the uninstallation takes back exactly those that this installation gave and that no other
// installation of the product still holds.  A right the account had before stays.
//
// The record: HKEY_LOCAL_MACHINE "Software\Brenn Software\AccountRights\<right>", one value per
// account, a list of the product keys of the installations that hold the right for it.
#ifndef TOVAKSETUP_ENGINE_ACCOUNTRIGHTS_H
#define TOVAKSETUP_ENGINE_ACCOUNTRIGHTS_H

#include <windows.h>

// The rights the product grants.
enum ProductRight {
  RIGHT_SERVICE_LOGON,           // "SeServiceLogonRight"
  RIGHT_TCB,                     // "SeTcbPrivilege"
  RIGHT_INCREASE_QUOTA,          // "SeIncreaseQuotaPrivilege"
  RIGHT_ASSIGN_PRIMARY_TOKEN     // "SeAssignPrimaryTokenPrivilege"
};
const char *ProductRightName(ProductRight right);

// True when the local security policy grants the account the right.
bool HasProductRight(const char *pszAccount, ProductRight right);
// Grants the right (unless the account holds it) and records this installation as a holder.
// Returns the Windows error of granting it.
DWORD GrantProductRight(const char *pszAccount, ProductRight right);
// Records a right that another step granted: bHeldBefore tells whether the account held it
// before that step (a right held before and not recorded stays the account's own).
void RecordProductRight(const char *pszAccount, ProductRight right, bool bHeldBefore);
// Takes this installation off every record and revokes each right that no installation holds
// any more.
void RevokeProductRights();

#endif
