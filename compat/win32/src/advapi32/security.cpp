// Security descriptors and access lists: their binary forms, the functions that build and read
// them, the access check and inheritance (security.h).
//
// The binary layouts are Windows': an ACL header of 8 bytes {revision, 0, size, count, 0}, each
// entry {type, flags, size} + mask + SID, a SID {1, n, 6-byte authority, n sub-authorities}, and a
// self-relative descriptor of 20 bytes {revision, 0, control, owner, group, sacl, dacl offsets}.
// A descriptor in absolute form is the host's SECURITY_DESCRIPTOR with pointers.
#include "security.h"

#include "kernel32/errors.h"

#include <aclapi.h>
#include <stddef.h>
#include <string.h>

#include <algorithm>

namespace w32 {
namespace sec {

// Rights tables handed to MapGeneric, one for files and one for registry keys. The fields are in
// GENERIC_MAPPING order (read, write, execute, all), so swapping two values would silently change
// what a generic right means.
const GENERIC_MAPPING kFileMapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
const GENERIC_MAPPING kKeyMapping = {KEY_READ, KEY_WRITE, KEY_EXECUTE, KEY_ALL_ACCESS};

namespace {

// The size, count and first-entry offsets used below all start from this header, so the first
// entry of a list begins at byte 8.
constexpr DWORD kAclHeader = 8;
constexpr DWORD kAceFixed = 8;  // header and mask, before the SID
// The largest multiple of 4 that fits the 16-bit size field of an ACL header. A longer list would
// have its size cut off when it is written as a WORD.
constexpr DWORD kMaxAcl = 0xFFFC;

// Reads byte by byte, lowest first, so the field needs no alignment and the result does not depend
// on the host's byte order.
WORD Word(const BYTE *p) { return WORD(p[0] | (p[1] << 8)); }
DWORD Dword(const BYTE *p) { return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24); }
// Writes the low byte first, the order Word reads: 0x1234 goes out as 34 12.
void PutWord(std::string &s, WORD w) {
  s += char(w & 0xFF);
  s += char(w >> 8);
}
void PutDword(std::string &s, DWORD d) {
  for (int i = 0; i < 4; ++i) s += char((d >> (8 * i)) & 0xFF);
}

// The length of a SID that must fit in nAvail bytes; 0 when it is not a valid one.
DWORD SidSize(const BYTE *p, DWORD nAvail) {
  // Eight bytes are the fixed part, and must be there before the count in p[1] can be used. Two
  // sub-authorities give 8 + 4 * 2 = 16 bytes; the result is 0 if nAvail is less than that.
  if (nAvail < 8 || p[0] != SID_REVISION || p[1] > SID_MAX_SUB_AUTHORITIES) return 0;
  DWORD n = 8 + 4 * DWORD(p[1]);
  return n <= nAvail ? n : 0;
}

// Copies a SID out of raw memory; null or an invalid SID gives an empty SidBytes, which callers
// treat as "no SID". No length comes with the pointer, so the limit is the largest possible SID
// and the SID's own count decides how many bytes are copied.
SidBytes SidAt(const void *p) {
  if (!p) return {};
  const BYTE *b = static_cast<const BYTE *>(p);
  DWORD n = SidSize(b, 8 + 4 * SID_MAX_SUB_AUTHORITIES);
  return n ? SidBytes(b, b + n) : SidBytes();
}

bool SameSid(const SidBytes &a, const SidBytes &b) { return a.size() == b.size() && a == b; }

// S-1-3-0, the placeholder that Inherited replaces with the real owner. Built on first use, so it
// does not depend on the order in which static objects are initialised.
const SidBytes &CreatorOwner() {
  static const SidBytes sid = MakeSid(3, {0});
  return sid;
}
// S-1-3-1, the group's placeholder. Inherited has no group to put in its place.
const SidBytes &CreatorGroup() {
  static const SidBytes sid = MakeSid(3, {1});
  return sid;
}

// Does an entry of the token's view apply to it?  Deny entries also meet deny-only groups.
bool Applies(const Token &token, const Ace &ace) {
  // Membership settles both allow and deny entries; the loop below runs only for deny entries that
  // did not match here.
  if (token.IsMember(ace.sid.data())) return true;
  if (ace.type != ACCESS_DENIED_ACE_TYPE) return false;
  // A deny-only group can take rights away but not give them, so it is searched only after allow
  // entries have been turned down above.
  for (const Token::Group &g : token.groups)
    if ((g.dwAttributes & SE_GROUP_USE_FOR_DENY_ONLY) && SameSid(g.sid, ace.sid)) return true;
  return false;
}

}  // namespace

// Turns a raw list into an AceList, checking each length against the list's own size before
// reading on. The caller must pass a pointer to as many bytes as the header claims. On failure the
// entries read before the bad one remain in *pOut, so the result is meaningful only when this
// returns true.
bool ParseAcl(const void *pAcl, AceList *pOut) {
  pOut->clear();
  if (!pAcl) return false;
  const BYTE *p = static_cast<const BYTE *>(pAcl);
  if (p[0] < ACL_REVISION || p[0] > ACL_REVISION_DS) return false;
  DWORD nSize = Word(p + 2), nCount = Word(p + 4);
  if (nSize < kAclHeader) return false;
  // nPos is the offset of the current entry. Bytes after the last counted entry are free space and
  // are not looked at, so a list with room to grow is still valid.
  DWORD nPos = kAclHeader;
  for (DWORD i = 0; i < nCount; ++i) {
    if (nPos + 4 > nSize) return false;
    DWORD nAce = Word(p + nPos + 2);
    // An entry shorter than its own 4-byte header is refused. A size of 0 would otherwise leave
    // nPos where it is and read the same entry again.
    if (nAce < 4 || nPos + nAce > nSize) return false;
    Ace ace;
    ace.type = p[nPos];
    ace.flags = p[nPos + 1];
    // Types up to this one share the layout mask then SID. Entries of higher types are kept with
    // their type and flags only, and their mask and SID are not read.
    if (ace.type <= SYSTEM_ALARM_ACE_TYPE) {
      if (nAce < kAceFixed) return false;
      ace.mask = Dword(p + nPos + 4);
      // The SID may be shorter than the space left in the entry; only its real length is copied,
      // while nPos moves on by the entry's full size.
      DWORD nSid = SidSize(p + nPos + kAceFixed, nAce - kAceFixed);
      if (!nSid) return false;
      ace.sid.assign(p + nPos + kAceFixed, p + nPos + kAceFixed + nSid);
    }
    pOut->push_back(std::move(ace));
    nPos += nAce;
  }
  return true;
}

// Writes the list in raw form with no spare room: the size field equals the bytes in use. An entry
// for a 12-byte SID takes 8 + 12 = 20 bytes, so a list holding just that one is 28 bytes long. An
// empty list still gives the 8-byte header. Sizes are cut to 16 bits here, so a caller whose list
// may grow large must compare the result with kMaxAcl, as SetEntriesInAclA does.
std::string AclBytes(const AceList &aces) {
  std::string body;
  for (const Ace &ace : aces) {
    body += char(ace.type);
    body += char(ace.flags);
    PutWord(body, WORD(kAceFixed + ace.sid.size()));
    PutDword(body, ace.mask);
    body.append(reinterpret_cast<const char *>(ace.sid.data()), ace.sid.size());
  }
  std::string acl;
  acl += char(ACL_REVISION);
  acl += char(0);
  PutWord(acl, WORD(kAclHeader + body.size()));
  PutWord(acl, WORD(aces.size()));
  PutWord(acl, 0);
  return acl + body;
}

// Reads either form into a Descriptor, which owns copies of everything and so does not depend on
// pSd afterwards. A SID that is absent or invalid becomes an empty one without failing the call; a
// bad access list does fail it. The system list is not read.
bool ParseDescriptor(const void *pSd, Descriptor *pOut) {
  *pOut = Descriptor();
  if (!pSd) return false;
  const BYTE *p = static_cast<const BYTE *>(pSd);
  if (p[0] != SECURITY_DESCRIPTOR_REVISION) return false;
  WORD control = Word(p + 2);
  // The self-relative bit describes the memory layout and not the security, so it is dropped here
  // and set again by SelfRelativeBytes.
  pOut->control = WORD(control & ~SE_SELF_RELATIVE);
  if (control & SE_SELF_RELATIVE) {
    // Offsets count from the start of the descriptor, and 0 means the part is absent.
    DWORD nOwner = Dword(p + 4), nGroup = Dword(p + 8), nDacl = Dword(p + 16);
    if (nOwner) pOut->owner = SidAt(p + nOwner);
    if (nGroup) pOut->group = SidAt(p + nGroup);
    if (control & SE_DACL_PRESENT) {
      // Present with offset 0 is a null list, which grants everything. It must stay distinct from
      // a list with no entries, which grants nothing beyond the owner's own rights.
      if (!nDacl) pOut->bNullDacl = true;
      else if (!ParseAcl(p + nDacl, &pOut->dacl)) return false;
    }
  } else {
    const SECURITY_DESCRIPTOR *sd = static_cast<const SECURITY_DESCRIPTOR *>(pSd);
    pOut->owner = SidAt(sd->Owner);
    pOut->group = SidAt(sd->Group);
    if (control & SE_DACL_PRESENT) {
      if (!sd->Dacl) pOut->bNullDacl = true;
      else if (!ParseAcl(sd->Dacl, &pOut->dacl)) return false;
    }
  }
  if (!pOut->HasDacl()) pOut->dacl.clear();
  return true;
}

// Builds the self-relative form with only the parts named in nInfo. A part left out gets offset 0
// and its control bits stay clear, so a reader can tell it was not supplied.
std::string SelfRelativeBytes(const Descriptor &sd, SECURITY_INFORMATION nInfo) {
  WORD control = SE_SELF_RELATIVE;
  std::string owner, group, dacl;
  if ((nInfo & OWNER_SECURITY_INFORMATION) && !sd.owner.empty())
    owner.assign(reinterpret_cast<const char *>(sd.owner.data()), sd.owner.size());
  if ((nInfo & GROUP_SECURITY_INFORMATION) && !sd.group.empty())
    group.assign(reinterpret_cast<const char *>(sd.group.data()), sd.group.size());
  if ((nInfo & DACL_SECURITY_INFORMATION) && sd.HasDacl()) {
    // Only these bits of the stored control word go out with the list; the present bit is set
    // afresh because HasDacl has just been checked.
    control |= SE_DACL_PRESENT | (sd.control & (SE_DACL_PROTECTED | SE_DACL_AUTO_INHERITED | SE_DACL_DEFAULTED));
    // A null list adds no bytes, so its offset stays 0 while the present bit is set. An empty list
    // adds its 8-byte header and so gets a real offset.
    if (!sd.bNullDacl) dacl = AclBytes(sd.dacl);
  }
  if (nInfo & OWNER_SECURITY_INFORMATION) control |= sd.control & SE_OWNER_DEFAULTED;
  if (nInfo & GROUP_SECURITY_INFORMATION) control |= sd.control & SE_GROUP_DEFAULTED;
  // Windows puts the lists first, then the owner and the group.
  DWORD nPos = sizeof(SECURITY_DESCRIPTOR_RELATIVE);
  // Offsets must follow the order in which the parts are joined at the end. With a 28-byte list
  // and a 16-byte owner the list is at 20, the owner at 48 and the group at 64.
  DWORD nDacl = dacl.empty() ? 0 : nPos;
  nPos += DWORD(dacl.size());
  DWORD nOwner = owner.empty() ? 0 : nPos;
  nPos += DWORD(owner.size());
  DWORD nGroup = group.empty() ? 0 : nPos;
  std::string out;
  out += char(SECURITY_DESCRIPTOR_REVISION);
  out += char(0);
  PutWord(out, control);
  PutDword(out, nOwner);
  PutDword(out, nGroup);
  // The system list's offset, 0 because none is written.
  PutDword(out, 0);
  PutDword(out, nDacl);
  return out + dacl + owner + group;
}

// Hands out the descriptor as one LocalAlloc block. The owner, group and list pointers point
// inside that block, so the caller frees only *ppSd, and the others end with it.
DWORD AllocateDescriptor(const Descriptor &sd, SECURITY_INFORMATION nInfo, PSECURITY_DESCRIPTOR *ppSd,
                         PSID *ppOwner, PSID *ppGroup, PACL *ppDacl) {
  std::string bytes = SelfRelativeBytes(sd, nInfo);
  BYTE *p = static_cast<BYTE *>(LocalAlloc(LMEM_FIXED, bytes.size()));
  if (!p) return ERROR_NOT_ENOUGH_MEMORY;
  memcpy(p, bytes.data(), bytes.size());
  // Reads an offset field back from the finished block and turns it into an address; 0 becomes
  // null, so a missing part reaches the caller as a null pointer.
  auto at = [p](size_t nField) -> BYTE * {
    DWORD n = Dword(p + nField);
    return n ? p + n : nullptr;
  };
  if (ppOwner) *ppOwner = at(offsetof(SECURITY_DESCRIPTOR_RELATIVE, Owner));
  if (ppGroup) *ppGroup = at(offsetof(SECURITY_DESCRIPTOR_RELATIVE, Group));
  if (ppDacl) *ppDacl = reinterpret_cast<PACL>(at(offsetof(SECURITY_DESCRIPTOR_RELATIVE, Dacl)));
  if (ppSd) *ppSd = p;
  else LocalFree(p);
  return ERROR_SUCCESS;
}

// Replaces each generic bit with the specific rights the mapping gives it and leaves the other
// bits alone. A mask without generic bits comes back unchanged, so mapping twice is harmless with
// mappings that hold no generic bits.
ACCESS_MASK MapGeneric(ACCESS_MASK mask, const GENERIC_MAPPING &m) {
  ACCESS_MASK out = mask & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
  if (mask & GENERIC_READ) out |= m.GenericRead;
  if (mask & GENERIC_WRITE) out |= m.GenericWrite;
  if (mask & GENERIC_EXECUTE) out |= m.GenericExecute;
  if (mask & GENERIC_ALL) out |= m.GenericAll;
  return out;
}

// Walks the list in order and returns the rights won. Without MAXIMUM_ALLOWED the answer is the
// part of the request that was granted, which may be less than asked, so the caller must compare
// it with the mapped request. With MAXIMUM_ALLOWED it is everything the list grants.
ACCESS_MASK GrantedAccess(const Descriptor &sd, const Token &token, ACCESS_MASK desired,
                          const GENERIC_MAPPING &mapping) {
  bool bMaximum = (desired & MAXIMUM_ALLOWED) != 0;
  // MAXIMUM_ALLOWED is a request flag and not a right, so it is removed before the comparison with
  // granted; no entry is expected to grant it.
  desired = MapGeneric(desired & ~MAXIMUM_ALLOWED, mapping);
  const ACCESS_MASK kAll = mapping.GenericAll | ACCESS_SYSTEM_SECURITY;
  // With no list or a null one there is nothing to check against, so the request is granted as it
  // stands.
  if (!sd.HasDacl() || sd.bNullDacl) return bMaximum ? kAll : desired;
  ACCESS_MASK granted = 0, denied = 0;
  // The owner may read and change the access list whatever its entries say. These bits are granted
  // before the walk, so a later deny entry cannot take them away.
  if (!sd.owner.empty() && token.IsMember(sd.owner.data())) granted |= READ_CONTROL | WRITE_DAC;
  for (const Ace &ace : sd.dacl) {
    // An inherit-only entry exists for children and has no say over this object.
    if (ace.flags & INHERIT_ONLY_ACE) continue;
    if (ace.type != ACCESS_ALLOWED_ACE_TYPE && ace.type != ACCESS_DENIED_ACE_TYPE) continue;
    if (!Applies(token, ace)) continue;
    ACCESS_MASK mask = MapGeneric(ace.mask, mapping);
    // The first entry to mention a right decides it. If a deny of write comes before an allow of
    // read and write, denied holds write and only read is granted; in the opposite order both are
    // granted and the deny has no effect.
    if (ace.type == ACCESS_DENIED_ACE_TYPE) denied |= mask & ~granted;
    else granted |= mask & ~denied;
    // Rights already granted cannot be lost to later entries, so the walk may stop once the
    // request is met. A search for the maximum has to see the whole list.
    if (!bMaximum && (granted & desired) == desired) break;
  }
  return bMaximum ? granted : granted & desired;
}

// Builds the entries a new child takes from its parent's list, in the parent's order. One parent
// entry can give none, one or two: an effective entry for the child itself, and an inherit-only
// entry for what is later made below it. Each result carries INHERITED_ACE, which lets
// ExplicitOnly and SetEntriesInAclA tell it from entries set directly.
AceList Inherited(const AceList &parent, bool bContainer, const SidBytes &owner, const GENERIC_MAPPING &mapping) {
  AceList out;
  for (const Ace &ace : parent) {
    const BYTE kInherit = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    bool bApplies, bPropagates;
    if (!bContainer) {
      // A child that is not a container has no children, so it takes only object-inherit entries,
      // and nothing passes on.
      bApplies = (ace.flags & OBJECT_INHERIT_ACE) != 0;
      bPropagates = false;
    } else {
      bApplies = (ace.flags & CONTAINER_INHERIT_ACE) != 0;
      // A container also carries entries meant only for objects: with OBJECT_INHERIT_ACE alone the
      // entry does not apply here but still propagates. NO_PROPAGATE_INHERIT_ACE ends the chain at
      // this child.
      bPropagates = (ace.flags & kInherit) && !(ace.flags & NO_PROPAGATE_INHERIT_ACE);
    }
    if (!bApplies && !bPropagates) continue;
    bool bCreator = SameSid(ace.sid, CreatorOwner()) || SameSid(ace.sid, CreatorGroup());
    bool bGeneric = (ace.mask & (GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL)) != 0;
    // An entry that applies here takes its real form: the owner for the creator, specific rights.
    if (bApplies && (!bPropagates || bCreator || bGeneric)) {
      Ace mine = ace;
      mine.flags = INHERITED_ACE;
      mine.mask = MapGeneric(ace.mask, mapping);
      // The creator-owner placeholder becomes the owner. Creator-group becomes empty and is not
      // added below, though its form for passing on may still be.
      if (bCreator) mine.sid = SameSid(ace.sid, CreatorOwner()) ? owner : SidBytes();
      if (!mine.sid.empty()) out.push_back(mine);
      if (!bPropagates) continue;
      Ace pass = ace;  // and passes on as written, without applying here
      // The parent's own inherit-only bit is not copied; it is set here because the effective
      // entry above already covers this child.
      pass.flags = BYTE(INHERITED_ACE | INHERIT_ONLY_ACE | (ace.flags & kInherit));
      out.push_back(pass);
      continue;
    }
    Ace child = ace;
    // One entry serves both purposes here. A container-inherit entry for a plain SID with specific
    // rights applies and propagates; an object-inherit one gets INHERIT_ONLY_ACE because it is
    // only passing through.
    child.flags = BYTE(INHERITED_ACE | (ace.flags & kInherit) | (bApplies ? 0 : INHERIT_ONLY_ACE));
    out.push_back(child);
  }
  return out;
}

// Keeps the entries that were set on the object itself, in their order, leaving out those that
// came from a parent.
AceList ExplicitOnly(const AceList &aces) {
  AceList out;
  for (const Ace &ace : aces)
    if (!(ace.flags & INHERITED_ACE)) out.push_back(ace);
  return out;
}

std::string ToHex(const std::string &strBytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // The unsigned type matters: a signed char above 0x7F would give a negative index into kDigits.
  for (unsigned char c : strBytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// The reverse of ToHex, also accepting lower case. An odd length or any other character fails, and
// *pBytes may then hold the bytes decoded so far. An empty string succeeds with no bytes.
bool FromHex(const std::string &strHex, std::string *pBytes) {
  pBytes->clear();
  if (strHex.size() % 2) return false;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (size_t i = 0; i < strHex.size(); i += 2) {
    int h = digit(strHex[i]), l = digit(strHex[i + 1]);
    if (h < 0 || l < 0) return false;
    *pBytes += char(h * 16 + l);
  }
  return true;
}

}  // namespace sec
}  // namespace w32

// ---- The Win32 functions ----

using namespace w32;
using namespace w32::sec;

namespace {

// The bytes in use of a valid raw list and its entries' offsets; false when it is not valid.
bool RawAcl(const ACL *pAcl, DWORD *pUsed, std::vector<DWORD> *pOffsets) {
  AceList aces;
  // ParseAcl has checked every entry's size, so the loop below can step from entry to entry
  // without checking again.
  if (!ParseAcl(pAcl, &aces)) return false;
  const BYTE *p = reinterpret_cast<const BYTE *>(pAcl);
  DWORD nPos = kAclHeader;
  if (pOffsets) pOffsets->clear();
  for (DWORD i = 0; i < pAcl->AceCount; ++i) {
    if (pOffsets) pOffsets->push_back(nPos);
    nPos += Word(p + nPos + 2);
  }
  *pUsed = nPos;
  return true;
}

// Inserts raw entries at an index (MAXDWORD: at the end).
BOOL InsertRaw(PACL pAcl, DWORD dwIndex, const void *pAces, DWORD cbAces, DWORD nAces) {
  // Shared by AddAce and AddSimpleAce. It works on the raw bytes so that entry types the parser
  // does not read in full are moved unchanged. The caller must already have checked that pAces
  // holds nAces whole entries.
  DWORD nUsed;
  std::vector<DWORD> offsets;
  if (!RawAcl(pAcl, &nUsed, &offsets)) return WinFail(ERROR_INVALID_ACL);
  // The list cannot grow beyond the size set by InitializeAcl. The check comes before any byte
  // moves, so a failed call leaves the list as it was.
  if (nUsed + cbAces > pAcl->AclSize) return WinFail(ERROR_ALLOTTED_SPACE_EXCEEDED);
  // An index at or past the count means the end, which is how MAXDWORD appends.
  DWORD nAt = dwIndex >= offsets.size() ? nUsed : offsets[dwIndex];
  BYTE *p = reinterpret_cast<BYTE *>(pAcl);
  // Opens a gap by moving the tail up. The ranges can overlap, so memmove is required.
  memmove(p + nAt + cbAces, p + nAt, nUsed - nAt);
  memcpy(p + nAt, pAces, cbAces);
  pAcl->AceCount = WORD(pAcl->AceCount + nAces);
  return TRUE;
}

BOOL AddSimpleAce(PACL pAcl, DWORD dwRevision, BYTE bType, DWORD dwFlags, DWORD dwMask, PSID pSid) {
  if (!pAcl) return WinFail(ERROR_INVALID_PARAMETER);
  // Every flag allowed here fits in one byte, so the cast to BYTE below loses nothing.
  if (dwFlags & ~DWORD(VALID_INHERIT_FLAGS | SUCCESSFUL_ACCESS_ACE_FLAG | FAILED_ACCESS_ACE_FLAG))
    return WinFail(ERROR_INVALID_FLAGS);
  SidBytes sid = SidAt(pSid);
  if (sid.empty()) return WinFail(ERROR_INVALID_SID);
  if (dwRevision < ACL_REVISION || dwRevision > ACL_REVISION_DS) return WinFail(ERROR_REVISION_MISMATCH);
  // Builds a list of one entry and cuts off its header, which leaves the raw entry InsertRaw needs
  // and keeps the entry layout in AclBytes alone.
  std::string raw = AclBytes({Ace{bType, BYTE(dwFlags), dwMask, sid}}).substr(kAclHeader);
  return InsertRaw(pAcl, MAXDWORD, raw.data(), DWORD(raw.size()), 1);
}

bool IsSelfRelative(PSECURITY_DESCRIPTOR p) {
  // The revision and control word are at the same offsets in both forms, so the control can be
  // read before the form is known.
  return (static_cast<const SECURITY_DESCRIPTOR *>(p)->Control & SE_SELF_RELATIVE) != 0;
}

// A part of a self-relative descriptor (the offset field at nField), or null.
BYTE *RelativePart(PSECURITY_DESCRIPTOR p, size_t nField) {
  BYTE *b = static_cast<BYTE *>(p);
  DWORD n = Dword(b + nField);
  return n ? b + n : nullptr;
}

// The SID of a trustee, looked up by name when it is given by name.
DWORD TrusteeSid(const TRUSTEE_A &t, SidBytes *pSid) {
  // Chained trustees, as used for impersonation, are refused, as are forms other than a SID or a
  // name.
  if (t.pMultipleTrustee || t.MultipleTrusteeOperation != NO_MULTIPLE_TRUSTEE) return ERROR_INVALID_PARAMETER;
  // In this form ptstrName is not text: the field holds the SID pointer, as BuildTrusteeWithSidA
  // stores it.
  if (t.TrusteeForm == TRUSTEE_IS_SID) {
    *pSid = SidAt(t.ptstrName);
    return pSid->empty() ? ERROR_INVALID_SID : ERROR_SUCCESS;
  }
  if (t.TrusteeForm != TRUSTEE_IS_NAME || !t.ptstrName) return ERROR_INVALID_PARAMETER;
  // This name stands for the user of the token in effect at the time of the call, so it is tested
  // before the account lookup.
  if (strcmp(t.ptstrName, "CURRENT_USER") == 0) {
    *pSid = EffectiveToken()->user.sid;
    return ERROR_SUCCESS;
  }
  AccountInfo a;
  if (!FindAccountByName(t.ptstrName, &a)) return ERROR_NONE_MAPPED;
  *pSid = a.sid;
  return ERROR_SUCCESS;
}

}  // namespace

W32API_FN BOOL WINAPI InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD dwRevision) {
  if (!pSecurityDescriptor) return WinFail(ERROR_INVALID_PARAMETER);
  if (dwRevision != SECURITY_DESCRIPTOR_REVISION) return WinFail(ERROR_UNKNOWN_REVISION);
  // Zeroing gives an absolute descriptor with no owner, group or lists. The self-relative bit is
  // clear, which the Set functions below require.
  memset(pSecurityDescriptor, 0, sizeof(SECURITY_DESCRIPTOR));
  static_cast<SECURITY_DESCRIPTOR *>(pSecurityDescriptor)->Revision = SECURITY_DESCRIPTOR_REVISION;
  return TRUE;
}

W32API_FN BOOL WINAPI IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor) {
  Descriptor sd;
  if (ParseDescriptor(pSecurityDescriptor, &sd)) return TRUE;
  return WinFail(ERROR_INVALID_SECURITY_DESCR);
}

W32API_FN DWORD WINAPI GetSecurityDescriptorLength(PSECURITY_DESCRIPTOR pSecurityDescriptor) {
  if (!pSecurityDescriptor) return 0;
  // A self-relative descriptor is measured by how far its parts reach, because they may lie in any
  // order. An absolute one is the structure plus the sizes of the parts it points to.
  if (IsSelfRelative(pSecurityDescriptor)) {
    // The end of the furthest part.
    DWORD nEnd = sizeof(SECURITY_DESCRIPTOR_RELATIVE);
    const BYTE *b = static_cast<const BYTE *>(pSecurityDescriptor);
    for (size_t nField : {offsetof(SECURITY_DESCRIPTOR_RELATIVE, Owner), offsetof(SECURITY_DESCRIPTOR_RELATIVE, Group)}) {
      // 68 is the longest SID, 8 + 4 * 15 bytes.
      if (const BYTE *p = RelativePart(pSecurityDescriptor, nField)) nEnd = std::max(nEnd, DWORD(p - b) + SidSize(p, 68));
    }
    for (size_t nField : {offsetof(SECURITY_DESCRIPTOR_RELATIVE, Sacl), offsetof(SECURITY_DESCRIPTOR_RELATIVE, Dacl)}) {
      // The size field of an ACL is at byte 2, and counts its free space too.
      if (const BYTE *p = RelativePart(pSecurityDescriptor, nField)) nEnd = std::max(nEnd, DWORD(p - b) + Word(p + 2));
    }
    return nEnd;
  }
  const SECURITY_DESCRIPTOR *sd = static_cast<const SECURITY_DESCRIPTOR *>(pSecurityDescriptor);
  DWORD n = sizeof(SECURITY_DESCRIPTOR);
  if (sd->Owner) n += SidSize(static_cast<const BYTE *>(sd->Owner), 68);
  if (sd->Group) n += SidSize(static_cast<const BYTE *>(sd->Group), 68);
  if (sd->Sacl) n += sd->Sacl->AclSize;
  if (sd->Dacl) n += sd->Dacl->AclSize;
  return n;
}

W32API_FN BOOL WINAPI GetSecurityDescriptorControl(PSECURITY_DESCRIPTOR pSecurityDescriptor,
                                                   PSECURITY_DESCRIPTOR_CONTROL pControl, LPDWORD lpdwRevision) {
  if (!pSecurityDescriptor || !pControl || !lpdwRevision) return WinFail(ERROR_INVALID_PARAMETER);
  const SECURITY_DESCRIPTOR *sd = static_cast<const SECURITY_DESCRIPTOR *>(pSecurityDescriptor);
  *pControl = sd->Control;
  *lpdwRevision = sd->Revision;
  return TRUE;
}

W32API_FN BOOL WINAPI SetSecurityDescriptorControl(PSECURITY_DESCRIPTOR pSecurityDescriptor,
                                                   SECURITY_DESCRIPTOR_CONTROL ControlBitsOfInterest,
                                                   SECURITY_DESCRIPTOR_CONTROL ControlBitsToSet) {
  const WORD kSettable = SE_DACL_AUTO_INHERIT_REQ | SE_SACL_AUTO_INHERIT_REQ | SE_DACL_AUTO_INHERITED |
                         SE_SACL_AUTO_INHERITED | SE_DACL_PROTECTED | SE_SACL_PROTECTED;
  // Only the inheritance and protection bits can be changed here. Bits that describe the layout or
  // the presence of a part must stay true to the memory. A bit to set must also be among the bits
  // of interest.
  if (!pSecurityDescriptor || (ControlBitsOfInterest & ~kSettable) || (ControlBitsToSet & ~ControlBitsOfInterest))
    return WinFail(ERROR_INVALID_PARAMETER);
  SECURITY_DESCRIPTOR *sd = static_cast<SECURITY_DESCRIPTOR *>(pSecurityDescriptor);
  // Bits of interest that are not in ControlBitsToSet are cleared, and all others keep their
  // value.
  sd->Control = WORD((sd->Control & ~ControlBitsOfInterest) | ControlBitsToSet);
  return TRUE;
}

W32API_FN BOOL WINAPI GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, LPBOOL lpbDaclPresent,
                                                PACL *pDacl, LPBOOL lpbDaclDefaulted) {
  if (!pSecurityDescriptor || !lpbDaclPresent || !pDacl || !lpbDaclDefaulted) return WinFail(ERROR_INVALID_PARAMETER);
  const SECURITY_DESCRIPTOR *sd = static_cast<const SECURITY_DESCRIPTOR *>(pSecurityDescriptor);
  *lpbDaclPresent = (sd->Control & SE_DACL_PRESENT) ? TRUE : FALSE;
  // When no list is present, *pDacl and *lpbDaclDefaulted are left untouched, so the caller must
  // look at *lpbDaclPresent first. A present list may still be null.
  if (*lpbDaclPresent) {
    *pDacl = IsSelfRelative(pSecurityDescriptor)
                 ? reinterpret_cast<PACL>(RelativePart(pSecurityDescriptor, offsetof(SECURITY_DESCRIPTOR_RELATIVE, Dacl)))
                 : sd->Dacl;
    *lpbDaclDefaulted = (sd->Control & SE_DACL_DEFAULTED) ? TRUE : FALSE;
  }
  return TRUE;
}

W32API_FN BOOL WINAPI SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, BOOL bDaclPresent,
                                                PACL pDacl, BOOL bDaclDefaulted) {
  if (!pSecurityDescriptor) return WinFail(ERROR_INVALID_PARAMETER);
  // A self-relative descriptor holds offsets and packed parts, so a pointer cannot be stored in
  // it.
  if (IsSelfRelative(pSecurityDescriptor)) return WinFail(ERROR_INVALID_SECURITY_DESCR);
  SECURITY_DESCRIPTOR *sd = static_cast<SECURITY_DESCRIPTOR *>(pSecurityDescriptor);
  sd->Control &= WORD(~(SE_DACL_PRESENT | SE_DACL_DEFAULTED));
  sd->Dacl = nullptr;
  if (bDaclPresent) {
    sd->Control |= SE_DACL_PRESENT;
    // Only the pointer is kept, so the caller's list must outlive the descriptor. A null pDacl
    // with bDaclPresent set makes a null list, which grants everyone access; that differs from no
    // list being present.
    sd->Dacl = pDacl;
    if (bDaclDefaulted) sd->Control |= SE_DACL_DEFAULTED;
  }
  return TRUE;
}

namespace {

// Shared by the owner and group getters. nField locates the part in the self-relative form and
// bOwner selects it in the absolute form, so the two arguments must name the same part. An absent
// SID gives a null pointer and still succeeds.
BOOL GetSdSid(PSECURITY_DESCRIPTOR pSd, size_t nField, bool bOwner, PSID *ppSid, LPBOOL pbDefaulted) {
  if (!pSd || !ppSid || !pbDefaulted) return WinFail(ERROR_INVALID_PARAMETER);
  const SECURITY_DESCRIPTOR *sd = static_cast<const SECURITY_DESCRIPTOR *>(pSd);
  *ppSid = IsSelfRelative(pSd) ? RelativePart(pSd, nField) : (bOwner ? sd->Owner : sd->Group);
  *pbDefaulted = (sd->Control & (bOwner ? SE_OWNER_DEFAULTED : SE_GROUP_DEFAULTED)) ? TRUE : FALSE;
  return TRUE;
}

// The counterpart for absolute descriptors. It stores the pointer without copying or checking the
// SID, so the SID must stay alive as long as the descriptor; null removes the part.
BOOL SetSdSid(PSECURITY_DESCRIPTOR pSd, bool bOwner, PSID pSid, BOOL bDefaulted) {
  if (!pSd) return WinFail(ERROR_INVALID_PARAMETER);
  if (IsSelfRelative(pSd)) return WinFail(ERROR_INVALID_SECURITY_DESCR);
  SECURITY_DESCRIPTOR *sd = static_cast<SECURITY_DESCRIPTOR *>(pSd);
  WORD bit = bOwner ? SE_OWNER_DEFAULTED : SE_GROUP_DEFAULTED;
  (bOwner ? sd->Owner : sd->Group) = pSid;
  sd->Control = WORD(bDefaulted ? (sd->Control | bit) : (sd->Control & ~bit));
  return TRUE;
}

}  // namespace

W32API_FN BOOL WINAPI GetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSID *pOwner,
                                                 LPBOOL lpbOwnerDefaulted) {
  return GetSdSid(pSecurityDescriptor, offsetof(SECURITY_DESCRIPTOR_RELATIVE, Owner), true, pOwner, lpbOwnerDefaulted);
}

W32API_FN BOOL WINAPI SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSID pOwner,
                                                 BOOL bOwnerDefaulted) {
  return SetSdSid(pSecurityDescriptor, true, pOwner, bOwnerDefaulted);
}

W32API_FN BOOL WINAPI GetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSID *pGroup,
                                                 LPBOOL lpbGroupDefaulted) {
  return GetSdSid(pSecurityDescriptor, offsetof(SECURITY_DESCRIPTOR_RELATIVE, Group), false, pGroup, lpbGroupDefaulted);
}

W32API_FN BOOL WINAPI SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSID pGroup,
                                                 BOOL bGroupDefaulted) {
  return SetSdSid(pSecurityDescriptor, false, pGroup, bGroupDefaulted);
}

W32API_FN BOOL WINAPI MakeSelfRelativeSD(PSECURITY_DESCRIPTOR pAbsoluteSecurityDescriptor,
                                         PSECURITY_DESCRIPTOR pSelfRelativeSecurityDescriptor,
                                         LPDWORD lpdwBufferLength) {
  if (!pAbsoluteSecurityDescriptor || !lpdwBufferLength) return WinFail(ERROR_INVALID_PARAMETER);
  if (IsSelfRelative(pAbsoluteSecurityDescriptor)) return WinFail(ERROR_BAD_DESCRIPTOR_FORMAT);
  Descriptor sd;
  if (!ParseDescriptor(pAbsoluteSecurityDescriptor, &sd)) return WinFail(ERROR_INVALID_SECURITY_DESCR);
  // The system list is not among the parts asked for, so the copy has none.
  std::string bytes = SelfRelativeBytes(sd, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                                                DACL_SECURITY_INFORMATION);
  // A call with no buffer, or one too small, reports the size needed in *lpdwBufferLength, so a
  // caller can ask first, allocate and call again.
  if (!pSelfRelativeSecurityDescriptor || *lpdwBufferLength < bytes.size()) {
    *lpdwBufferLength = DWORD(bytes.size());
    return WinFail(ERROR_INSUFFICIENT_BUFFER);
  }
  memcpy(pSelfRelativeSecurityDescriptor, bytes.data(), bytes.size());
  *lpdwBufferLength = DWORD(bytes.size());
  return TRUE;
}

W32API_FN BOOL WINAPI InitializeAcl(PACL pAcl, DWORD nAclLength, DWORD dwAclRevision) {
  // Up to three bytes over the limit are accepted because the length is rounded down below: 0xFFFF
  // becomes 0xFFFC.
  if (!pAcl || nAclLength > kMaxAcl + 3) return WinFail(ERROR_INVALID_PARAMETER);
  if (nAclLength < sizeof(ACL)) return WinFail(ERROR_INSUFFICIENT_BUFFER);
  if (dwAclRevision < ACL_REVISION || dwAclRevision > ACL_REVISION_DS) return WinFail(ERROR_INVALID_PARAMETER);
  pAcl->AclRevision = BYTE(dwAclRevision);
  pAcl->Sbz1 = 0;
  // Rounded down to a multiple of 4, so 103 bytes make a list of 100. This size is the whole room
  // for entries added later.
  pAcl->AclSize = WORD(nAclLength & ~3u);
  pAcl->AceCount = 0;
  pAcl->Sbz2 = 0;
  return TRUE;
}

W32API_FN BOOL WINAPI IsValidAcl(PACL pAcl) {
  AceList aces;
  return ParseAcl(pAcl, &aces) ? TRUE : FALSE;
}

W32API_FN BOOL WINAPI GetAclInformation(PACL pAcl, LPVOID pAclInformation, DWORD nAclInformationLength,
                                        ACL_INFORMATION_CLASS dwAclInformationClass) {
  if (!pAcl || !pAclInformation) return WinFail(ERROR_INVALID_PARAMETER);
  DWORD nUsed;
  // nUsed is counted from the entries themselves, as the header stores only the full size. A
  // 100-byte list with one 20-byte entry uses 28 bytes and has 72 free.
  if (!RawAcl(pAcl, &nUsed, nullptr)) return WinFail(ERROR_INVALID_ACL);
  if (dwAclInformationClass == AclRevisionInformation) {
    if (nAclInformationLength < sizeof(ACL_REVISION_INFORMATION)) return WinFail(ERROR_INSUFFICIENT_BUFFER);
    static_cast<ACL_REVISION_INFORMATION *>(pAclInformation)->AclRevision = pAcl->AclRevision;
    return TRUE;
  }
  if (dwAclInformationClass != AclSizeInformation) return WinFail(ERROR_INVALID_PARAMETER);
  if (nAclInformationLength < sizeof(ACL_SIZE_INFORMATION)) return WinFail(ERROR_INSUFFICIENT_BUFFER);
  ACL_SIZE_INFORMATION *pInfo = static_cast<ACL_SIZE_INFORMATION *>(pAclInformation);
  pInfo->AceCount = pAcl->AceCount;
  pInfo->AclBytesInUse = nUsed;
  pInfo->AclBytesFree = pAcl->AclSize > nUsed ? pAcl->AclSize - nUsed : 0;
  return TRUE;
}

W32API_FN BOOL WINAPI AddAce(PACL pAcl, DWORD dwAceRevision, DWORD dwStartingAceIndex, LPVOID pAceList,
                             DWORD nAceListLength) {
  if (!pAcl || (!pAceList && nAceListLength)) return WinFail(ERROR_INVALID_PARAMETER);
  if (dwAceRevision < ACL_REVISION || dwAceRevision > ACL_REVISION_DS) return WinFail(ERROR_INVALID_PARAMETER);
  // The list must be whole entries.
  const BYTE *p = static_cast<const BYTE *>(pAceList);
  DWORD nPos = 0, nAces = 0;
  // Counts the entries while checking that each one ends inside the buffer. A size under 4 is
  // refused so that the loop moves forward each time.
  while (nPos < nAceListLength) {
    if (nPos + 4 > nAceListLength) return WinFail(ERROR_INVALID_PARAMETER);
    DWORD n = Word(p + nPos + 2);
    if (n < 4 || nPos + n > nAceListLength) return WinFail(ERROR_INVALID_PARAMETER);
    nPos += n;
    ++nAces;
  }
  return InsertRaw(pAcl, dwStartingAceIndex, pAceList, nAceListLength, nAces);
}

W32API_FN BOOL WINAPI DeleteAce(PACL pAcl, DWORD dwAceIndex) {
  DWORD nUsed;
  std::vector<DWORD> offsets;
  if (!pAcl || !RawAcl(pAcl, &nUsed, &offsets)) return WinFail(ERROR_INVALID_ACL);
  if (dwAceIndex >= offsets.size()) return WinFail(ERROR_INVALID_PARAMETER);
  BYTE *p = reinterpret_cast<BYTE *>(pAcl);
  DWORD nAt = offsets[dwAceIndex], nLen = Word(p + nAt + 2);
  // Closes the gap by moving the later entries down. AclSize stays as it is, so the bytes become
  // free space that InsertRaw can use again.
  memmove(p + nAt, p + nAt + nLen, nUsed - nAt - nLen);
  --pAcl->AceCount;
  return TRUE;
}

// Returns a pointer into the list itself, not a copy: writing through it changes the list, and a
// later insertion or deletion can move another entry to that address.
W32API_FN BOOL WINAPI GetAce(PACL pAcl, DWORD dwAceIndex, LPVOID *pAce) {
  DWORD nUsed;
  std::vector<DWORD> offsets;
  if (!pAcl || !pAce || !RawAcl(pAcl, &nUsed, &offsets)) return WinFail(ERROR_INVALID_PARAMETER);
  if (dwAceIndex >= offsets.size()) return WinFail(ERROR_INVALID_PARAMETER);
  *pAce = reinterpret_cast<BYTE *>(pAcl) + offsets[dwAceIndex];
  return TRUE;
}

W32API_FN BOOL WINAPI AddAccessAllowedAce(PACL pAcl, DWORD dwAceRevision, DWORD AccessMask, PSID pSid) {
  return AddSimpleAce(pAcl, dwAceRevision, ACCESS_ALLOWED_ACE_TYPE, 0, AccessMask, pSid);
}

W32API_FN BOOL WINAPI AddAccessAllowedAceEx(PACL pAcl, DWORD dwAceRevision, DWORD AceFlags, DWORD AccessMask,
                                            PSID pSid) {
  return AddSimpleAce(pAcl, dwAceRevision, ACCESS_ALLOWED_ACE_TYPE, AceFlags, AccessMask, pSid);
}

W32API_FN BOOL WINAPI AddAccessDeniedAce(PACL pAcl, DWORD dwAceRevision, DWORD AccessMask, PSID pSid) {
  return AddSimpleAce(pAcl, dwAceRevision, ACCESS_DENIED_ACE_TYPE, 0, AccessMask, pSid);
}

W32API_FN BOOL WINAPI AddAccessDeniedAceEx(PACL pAcl, DWORD dwAceRevision, DWORD AceFlags, DWORD AccessMask,
                                           PSID pSid) {
  return AddSimpleAce(pAcl, dwAceRevision, ACCESS_DENIED_ACE_TYPE, AceFlags, AccessMask, pSid);
}

W32API_FN void WINAPI MapGenericMask(PDWORD AccessMask, PGENERIC_MAPPING GenericMapping) {
  if (AccessMask && GenericMapping) *AccessMask = MapGeneric(*AccessMask, *GenericMapping);
}

// Merges the requested changes into a copy of the old list and returns a new LocalAlloc block that
// the caller frees; OldAcl is only read. The result is ordered explicit denies, other explicit
// entries, then inherited ones. The order matters because GrantedAccess lets the first entry to
// mention a right decide. *NewAcl stays null when the call fails after the argument check.
W32API_FN DWORD WINAPI SetEntriesInAclA(ULONG cCountOfExplicitEntries, PEXPLICIT_ACCESS_A pListOfExplicitEntries,
                                        PACL OldAcl, PACL *NewAcl) {
  if (!NewAcl || (cCountOfExplicitEntries && !pListOfExplicitEntries)) return ERROR_INVALID_PARAMETER;
  *NewAcl = nullptr;
  AceList old;
  if (OldAcl && !ParseAcl(OldAcl, &old)) return ERROR_INVALID_ACL;
  AceList denies, allows, inherited;
  for (const Ace &ace : old) {
    // Inherited entries are set aside and no request below alters them, not even a revoke for the
    // same SID.
    if (ace.flags & INHERITED_ACE) inherited.push_back(ace);
    else if (ace.type == ACCESS_DENIED_ACE_TYPE) denies.push_back(ace);
    else allows.push_back(ace);
  }
  auto drop = [](AceList &list, const SidBytes &sid) {
    for (size_t i = 0; i < list.size();) {
      if (list[i].sid == sid) list.erase(list.begin() + long(i));
      else ++i;
    }
  };
  // Rights joined to the trustee's entry with the same inheritance, or a new entry at the end.
  auto join = [](AceList &list, const Ace &ace) {
    // An entry with different flags reaches different children, so widening it would give rights
    // in places not asked for. Only an exact match of SID, flags and type takes the extra bits.
    for (Ace &a : list)
      if (a.sid == ace.sid && a.flags == ace.flags && a.type == ace.type) {
        a.mask |= ace.mask;
        return;
      }
    list.push_back(ace);
  };
  // Requests are applied in turn to the same working lists, so a later one sees what earlier ones
  // did, and the order can change the result.
  for (ULONG i = 0; i < cCountOfExplicitEntries; ++i) {
    const EXPLICIT_ACCESS_A &e = pListOfExplicitEntries[i];
    if (e.grfAccessMode == NOT_USED_ACCESS) continue;
    SidBytes sid;
    if (DWORD dw = TrusteeSid(e.Trustee, &sid)) return dw;
    Ace ace;
    ace.sid = sid;
    ace.mask = e.grfAccessPermissions;
    // A caller cannot mark an entry as inherited: that bit is reserved for entries that came from
    // a parent, and would put the entry in the wrong group on the next call.
    ace.flags = BYTE(e.grfInheritance & (VALID_INHERIT_FLAGS & ~INHERITED_ACE));
    switch (e.grfAccessMode) {
      case GRANT_ACCESS:
        ace.type = ACCESS_ALLOWED_ACE_TYPE;
        // Granted rights are no longer denied.
        for (size_t j = 0; j < denies.size();) {
          // Only the granted bits leave the deny entry. A deny of 0x3 followed by a grant of 0x1
          // leaves a deny of 0x2; granting 0x3 empties the entry, and it is removed.
          if (denies[j].sid == sid) denies[j].mask &= ~ace.mask;
          if (denies[j].mask == 0) denies.erase(denies.begin() + long(j));
          else ++j;
        }
        join(allows, ace);
        break;
      case SET_ACCESS:
        // Unlike a grant, this replaces what the trustee had: both its denies and its allows go
        // first, so the new mask is all that remains outside the inherited entries.
        drop(denies, sid);
        drop(allows, sid);
        ace.type = ACCESS_ALLOWED_ACE_TYPE;
        allows.push_back(ace);
        break;
      case DENY_ACCESS:
        ace.type = ACCESS_DENIED_ACE_TYPE;
        // The trustee's allow entries stay. The deny still wins because denies are written ahead
        // of them.
        join(denies, ace);
        break;
      case REVOKE_ACCESS:
        drop(denies, sid);
        drop(allows, sid);
        break;
      default:
        return ERROR_INVALID_PARAMETER;  // audit entries belong to system access lists
    }
  }
  AceList all = denies;
  all.insert(all.end(), allows.begin(), allows.end());
  all.insert(all.end(), inherited.begin(), inherited.end());
  std::string bytes = AclBytes(all);
  // Checked before anything is allocated; past this length the size field written by AclBytes
  // would no longer hold the true value.
  if (bytes.size() > kMaxAcl) return ERROR_ALLOTTED_SPACE_EXCEEDED;
  void *p = LocalAlloc(LMEM_FIXED, bytes.size());
  if (!p) return ERROR_NOT_ENOUGH_MEMORY;
  memcpy(p, bytes.data(), bytes.size());
  *NewAcl = static_cast<PACL>(p);
  return ERROR_SUCCESS;
}

W32API_FN void WINAPI BuildTrusteeWithSidA(PTRUSTEE_A pTrustee, PSID pSid) {
  if (!pTrustee) return;
  pTrustee->pMultipleTrustee = nullptr;
  pTrustee->MultipleTrusteeOperation = NO_MULTIPLE_TRUSTEE;
  pTrustee->TrusteeForm = TRUSTEE_IS_SID;
  pTrustee->TrusteeType = TRUSTEE_IS_UNKNOWN;
  // The SID pointer is stored as it is in the name field, and TrusteeForm tells readers how to
  // take it. The SID must live as long as the trustee is used.
  pTrustee->ptstrName = static_cast<LPSTR>(pSid);
}

W32API_FN void WINAPI BuildTrusteeWithNameA(PTRUSTEE_A pTrustee, LPSTR pName) {
  if (!pTrustee) return;
  pTrustee->pMultipleTrustee = nullptr;
  pTrustee->MultipleTrusteeOperation = NO_MULTIPLE_TRUSTEE;
  pTrustee->TrusteeForm = TRUSTEE_IS_NAME;
  pTrustee->TrusteeType = TRUSTEE_IS_UNKNOWN;
  // Only the pointer is stored, and the name is not looked up until TrusteeSid needs it, so an
  // unknown name shows up as an error from SetEntriesInAclA and not here.
  pTrustee->ptstrName = pName;
}

W32API_FN void WINAPI BuildExplicitAccessWithNameA(PEXPLICIT_ACCESS_A pExplicitAccess, LPSTR pTrusteeName,
                                                   DWORD AccessPermissions, ACCESS_MODE AccessMode,
                                                   DWORD Inheritance) {
  if (!pExplicitAccess) return;
  pExplicitAccess->grfAccessPermissions = AccessPermissions;
  pExplicitAccess->grfAccessMode = AccessMode;
  pExplicitAccess->grfInheritance = Inheritance;
  // This also resets the multiple-trustee fields, which TrusteeSid would refuse if they held
  // leftover values.
  BuildTrusteeWithNameA(&pExplicitAccess->Trustee, pTrusteeName);
}
