// Security descriptors and access lists for the layer's own code: their parsed form, the binary
// forms Windows uses, the access check against a token, inheritance, and the security of the
// objects that keep it (files and folders, registry keys).
#ifndef W32_SRC_SECURITY_H
#define W32_SRC_SECURITY_H

#include <windows.h>

#include <string>
#include <vector>

#include "machine/paths.h"
#include "registry.h"
#include "token.h"

namespace w32 {
namespace sec {

// One access entry.
struct Ace {
  BYTE type = ACCESS_ALLOWED_ACE_TYPE;
  BYTE flags = 0;
  ACCESS_MASK mask = 0;
  SidBytes sid;
};
using AceList = std::vector<Ace>;

// A descriptor in parsed form.
struct Descriptor {
  SECURITY_DESCRIPTOR_CONTROL control = 0;  // SE_* bits (never SE_SELF_RELATIVE)
  SidBytes owner, group;                    // empty: none
  bool bNullDacl = false;                   // SE_DACL_PRESENT with no list: every access granted
  AceList dacl;
  bool HasDacl() const { return (control & SE_DACL_PRESENT) != 0; }
};

// The generic rights of files and of registry keys.
extern const GENERIC_MAPPING kFileMapping;
extern const GENERIC_MAPPING kKeyMapping;

// Reads an access list; false (ERROR_INVALID_ACL) when it is not a valid one.
bool ParseAcl(const void *pAcl, AceList *pOut);
// The binary form of an access list (revision 2).
std::string AclBytes(const AceList &aces);
// Reads a descriptor in absolute or self-relative form; false when it is not valid.
bool ParseDescriptor(const void *pSd, Descriptor *pOut);
// The self-relative form of the parts of a descriptor that nInfo names.
std::string SelfRelativeBytes(const Descriptor &sd, SECURITY_INFORMATION nInfo);
// A LocalAlloc copy of SelfRelativeBytes, with pointers to its parts (each may be null).
DWORD AllocateDescriptor(const Descriptor &sd, SECURITY_INFORMATION nInfo, PSECURITY_DESCRIPTOR *ppSd,
                         PSID *ppOwner, PSID *ppGroup, PACL *ppDacl);

ACCESS_MASK MapGeneric(ACCESS_MASK mask, const GENERIC_MAPPING &mapping);
// The rights the descriptor grants the token of those asked for (MAXIMUM_ALLOWED: all it can).
// The owner always has READ_CONTROL and WRITE_DAC.
ACCESS_MASK GrantedAccess(const Descriptor &sd, const Token &token, ACCESS_MASK desired,
                          const GENERIC_MAPPING &mapping);
// The entries a new child of a container inherits from the container's list (bContainer: the
// child is a container itself); CREATOR OWNER becomes the child's owner.
AceList Inherited(const AceList &parent, bool bContainer, const SidBytes &owner, const GENERIC_MAPPING &mapping);
// The entries of a list that are not inherited.
AceList ExplicitOnly(const AceList &aces);

// Hexadecimal text of bytes and back (the form in which the stores keep descriptors).
std::string ToHex(const std::string &strBytes);
bool FromHex(const std::string &strHex, std::string *pBytes);

// ---- Files and folders (security_files.cpp) ----

// The descriptor of an existing file or folder: owner, group and the whole DACL (explicit
// entries, then the inherited ones).
DWORD FileDescriptor(const MappedPath &m, Descriptor *pOut);
// Changes the owner and/or the DACL of an existing file or folder (what nInfo names); the DACL's
// inherited entries are dropped and come from the folder again, unless it is protected.
DWORD SetFileDescriptor(const MappedPath &m, SECURITY_INFORMATION nInfo, const Descriptor &sd);

// The access checks of the file functions.  They hold for users that are no administrators on
// Windows NT, on the machine's drives; everyone else passes.
DWORD CheckFileAccess(const MappedPath &m, ACCESS_MASK desired);  // an existing file or folder
DWORD CheckCreateAccess(const MappedPath &m, bool bFolder);       // a new name in its folder
DWORD CheckDeleteAccess(const MappedPath &m);                      // removing an existing name
// A name was just created: records its owner when it is not the default one, and the
// descriptor that the caller gave (SECURITY_ATTRIBUTES of CreateDirectory).
void NoteCreatedObject(const MappedPath &m, const SECURITY_ATTRIBUTES *pAttributes);

// ---- Registry keys (security_keys.cpp) ----

// The descriptor of the key of a handle (the handle needs the right "needed"), and a change of
// it; a key keeps only its explicit part.
DWORD KeyDescriptor(HKEY hKey, Descriptor *pOut, ACCESS_MASK needed = READ_CONTROL);
DWORD SetKeyDescriptor(HKEY hKey, SECURITY_INFORMATION nInfo, const Descriptor &sd);
// Does a list that was set on the key or on a key above it grant the acting token the rights?
// False when nothing on the way keeps a list of its own (the registry's own rules decide then).
bool KeyChainGrants(const std::vector<KeyLevel> &chain, bool bHive, ACCESS_MASK access);

}  // namespace sec

// Does the local security policy grant the account (its SID text) the right or privilege
// (security_lsa.cpp)?
bool AccountHoldsRight(const std::string &strSid, const char *pszRight);

}  // namespace w32

#endif
