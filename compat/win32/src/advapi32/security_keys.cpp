// The security of registry keys.
//
// A key keeps only what was set on it (a self-relative descriptor in the registry's store, kept
// with the key and gone with it); its whole list is its explicit entries followed by what it
// inherits from the key above it.  The first keys of a store carry the built-in lists of a fresh
// Windows: HKEY_LOCAL_MACHINE lets everyone read and administrators and SYSTEM do everything, a
// user's own keys belong to the user, and a loaded hive starts as a user's keys.
#include "security.h"

#include "kernel32/errors.h"
#include "registry.h"

#include <winreg.h>
#include <string.h>

namespace w32 {
namespace sec {

namespace {

constexpr BYTE kInherit = CONTAINER_INHERIT_ACE;

Ace KeyEntry(const SidBytes &sid, ACCESS_MASK mask, BYTE flags = kInherit) {
  return Ace{ACCESS_ALLOWED_ACE_TYPE, flags, mask, sid};
}

// The built-in list of a key at a depth of its store (0 is the store's root), named as it is.
bool BuiltInKeyList(const std::vector<KeyLevel> &topDown, size_t nDepth, bool bHive, AceList *pList) {
  const SidBytes admins = MakeSid(5, {32, 544}), system = MakeSid(5, {18}), users = MakeSid(5, {32, 545});
  if (bHive) {
    if (nDepth != 0) return false;
    *pList = {KeyEntry(admins, KEY_ALL_ACCESS), KeyEntry(system, KEY_ALL_ACCESS), KeyEntry(users, KEY_READ)};
    return true;
  }
  if (nDepth == 1) {
    *pList = {KeyEntry(admins, KEY_ALL_ACCESS), KeyEntry(system, KEY_ALL_ACCESS),
              KeyEntry(MakeSid(3, {0}), GENERIC_ALL, kInherit | INHERIT_ONLY_ACE), KeyEntry(users, KEY_READ)};
    return true;
  }
  if (nDepth == 2 && strcasecmp(topDown[1].strName.c_str(), "USER") == 0) {
    SidBytes user;
    if (!SidFromString(topDown[2].strName.c_str(), &user)) {
      // HKEY_USERS\.DEFAULT and the 9x users: readable by everyone, written by administrators.
      *pList = {KeyEntry(admins, KEY_ALL_ACCESS), KeyEntry(system, KEY_ALL_ACCESS), KeyEntry(users, KEY_READ)};
      return true;
    }
    *pList = {KeyEntry(user, KEY_ALL_ACCESS), KeyEntry(admins, KEY_ALL_ACCESS), KeyEntry(system, KEY_ALL_ACCESS)};
    return true;
  }
  return false;
}

Descriptor StoredOf(const KeyLevel &level, bool *pbStored) {
  Descriptor sd;
  std::string strBytes;
  *pbStored = FromHex(level.strSecurity, &strBytes) && strBytes.size() >= sizeof(SECURITY_DESCRIPTOR_RELATIVE) &&
              ParseDescriptor(strBytes.data(), &sd);
  return *pbStored ? sd : Descriptor();
}

// The whole descriptor of the nearest key of the chain; *pbAnyStored: something on the way keeps
// a list of its own.
Descriptor Effective(const std::vector<KeyLevel> &chain, bool bHive, bool *pbAnyStored) {
  std::vector<KeyLevel> topDown(chain.rbegin(), chain.rend());
  Descriptor eff;
  *pbAnyStored = false;
  for (size_t i = 0; i < topDown.size(); ++i) {
    bool bStored;
    Descriptor own = StoredOf(topDown[i], &bStored);
    Descriptor sd;
    sd.owner = own.owner.empty() ? MakeSid(5, {32, 544}) : own.owner;
    sd.group = own.group.empty() ? MakeSid(5, {18}) : own.group;
    sd.control = SE_DACL_PRESENT | SE_DACL_AUTO_INHERITED;
    bool bProtected = false;
    if (bStored && own.HasDacl()) {
      *pbAnyStored = true;
      sd.bNullDacl = own.bNullDacl;
      sd.dacl = own.dacl;
      bProtected = (own.control & SE_DACL_PROTECTED) != 0;
    } else if (BuiltInKeyList(topDown, i, bHive, &sd.dacl)) {
      bProtected = true;
    }
    if (bProtected) sd.control |= SE_DACL_PROTECTED;
    if (!bProtected && i > 0 && !eff.bNullDacl && !sd.bNullDacl) {
      AceList inherited = Inherited(eff.dacl, true, sd.owner, kKeyMapping);
      sd.dacl.insert(sd.dacl.end(), inherited.begin(), inherited.end());
    }
    eff = sd;
  }
  return eff;
}

}  // namespace

DWORD KeyDescriptor(HKEY hKey, Descriptor *pOut, ACCESS_MASK needed) {
  std::vector<KeyLevel> chain;
  bool bHive = false, bAny;
  if (DWORD dw = KeySecurityChain(hKey, needed, &chain, &bHive)) return dw;
  *pOut = Effective(chain, bHive, &bAny);
  return ERROR_SUCCESS;
}

DWORD SetKeyDescriptor(HKEY hKey, SECURITY_INFORMATION nInfo, const Descriptor &sd) {
  ACCESS_MASK need = ((nInfo & DACL_SECURITY_INFORMATION) ? WRITE_DAC : 0) |
                     ((nInfo & (OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION)) ? WRITE_OWNER : 0);
  std::vector<KeyLevel> chain;
  bool bHive = false, bStored;
  if (DWORD dw = KeySecurityChain(hKey, need, &chain, &bHive)) return dw;
  if (chain.empty()) return ERROR_INVALID_HANDLE;
  Descriptor stored = StoredOf(chain[0], &bStored);
  if (nInfo & OWNER_SECURITY_INFORMATION) stored.owner = sd.owner;
  if (nInfo & GROUP_SECURITY_INFORMATION) stored.group = sd.group;
  if (nInfo & DACL_SECURITY_INFORMATION) {
    bool bProtected = (nInfo & PROTECTED_DACL_SECURITY_INFORMATION) != 0 ||
                      (!(nInfo & UNPROTECTED_DACL_SECURITY_INFORMATION) && (sd.control & SE_DACL_PROTECTED));
    stored.control = SE_DACL_PRESENT | (bProtected ? SE_DACL_PROTECTED : 0);
    stored.bNullDacl = sd.bNullDacl || !sd.HasDacl();
    stored.dacl.clear();
    for (Ace ace : sd.dacl) {
      if (!bProtected && (ace.flags & INHERITED_ACE)) continue;
      ace.flags &= BYTE(~INHERITED_ACE);
      stored.dacl.push_back(ace);
    }
  }
  return SetKeySecurityText(hKey, need,
                            ToHex(SelfRelativeBytes(stored, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                                                                DACL_SECURITY_INFORMATION)));
}

bool KeyChainGrants(const std::vector<KeyLevel> &chain, bool bHive, ACCESS_MASK access) {
  bool bAny;
  Descriptor sd = Effective(chain, bHive, &bAny);
  if (!bAny) return false;
  ACCESS_MASK need = MapGeneric(access, kKeyMapping);
  return (GrantedAccess(sd, *EffectiveToken(), need, kKeyMapping) & need) == need;
}

}  // namespace sec
}  // namespace w32

using namespace w32;
using namespace w32::sec;

W32API_FN LSTATUS WINAPI RegSetKeySecurity(HKEY hKey, SECURITY_INFORMATION SecurityInformation,
                                           PSECURITY_DESCRIPTOR pSecurityDescriptor) {
  Descriptor sd;
  if (!ParseDescriptor(pSecurityDescriptor, &sd)) return ERROR_INVALID_PARAMETER;
  return LSTATUS(SetKeyDescriptor(hKey, SecurityInformation, sd));
}

W32API_FN LSTATUS WINAPI RegGetKeySecurity(HKEY hKey, SECURITY_INFORMATION SecurityInformation,
                                           PSECURITY_DESCRIPTOR pSecurityDescriptor, LPDWORD lpcbSecurityDescriptor) {
  if (!lpcbSecurityDescriptor) return ERROR_INVALID_PARAMETER;
  Descriptor sd;
  if (DWORD dw = KeyDescriptor(hKey, &sd)) return LSTATUS(dw);
  std::string bytes = SelfRelativeBytes(sd, SecurityInformation);
  DWORD cb = *lpcbSecurityDescriptor;
  *lpcbSecurityDescriptor = DWORD(bytes.size());
  if (!pSecurityDescriptor || cb < bytes.size()) return ERROR_INSUFFICIENT_BUFFER;
  memcpy(pSecurityDescriptor, bytes.data(), bytes.size());
  return ERROR_SUCCESS;
}
