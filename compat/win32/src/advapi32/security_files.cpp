// The security of files and folders: kept beside them, inherited from the folders above, and
// checked for users who are no administrators.
//
// A name keeps only what was set on it: the field "sd" of its record in the folder's store
// (filemeta.h) holds a self-relative descriptor with its owner (when it is not the default one,
// the Administrators group) and its explicit access entries, with SE_DACL_PROTECTED when it takes
// nothing from its folder.  The whole list of a name is its explicit entries followed by what it
// inherits from its folder's whole list, so a change on a folder reaches everything below it that
// is not protected, as SetNamedSecurityInfo's propagation does on Windows 2000 and later.
//
// The folders of a fresh Windows that carry their own lists have them built in (as long as
// nothing was set on them): the drive roots, the Windows folder and its Temp folder, the program
// files folder, the profiles folder and each user's profile.  Windows NT holds the users who are
// no administrators to the lists (opening, creating, deleting and renaming names); on Windows 9x,
// on Z: and on host paths everything is allowed, as on a FAT volume.
#include "security.h"

#include "kernel32/errors.h"
#include "machine/filemeta.h"
#include "kernel32/files.h"
#include "machine/machine.h"

#include <aclapi.h>
#include <string.h>
#include <sys/stat.h>

namespace w32 {
namespace sec {

namespace {

const char kField[] = "sd";

// Rights of the built-in lists.
constexpr ACCESS_MASK kFull = FILE_ALL_ACCESS;
constexpr ACCESS_MASK kReadExecute = FILE_GENERIC_READ | FILE_GENERIC_EXECUTE;
constexpr ACCESS_MASK kModify = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;
constexpr BYTE kBoth = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;

SidBytes Administrators() { return MakeSid(5, {32, 544}); }
SidBytes System() { return MakeSid(5, {18}); }
SidBytes Users() { return MakeSid(5, {32, 545}); }
SidBytes PowerUsers() { return MakeSid(5, {32, 547}); }
SidBytes Everyone() { return MakeSid(1, {0}); }
SidBytes CreatorOwner() { return MakeSid(3, {0}); }

Ace Entry(const SidBytes &sid, ACCESS_MASK mask, BYTE flags) { return Ace{ACCESS_ALLOWED_ACE_TYPE, flags, mask, sid}; }

bool IsWindowsNT() { return CurrentProfile().dwPlatformId == VER_PLATFORM_WIN32_NT; }

// Can the name keep security (a name on one of the machine's drives)?
bool KeepsSecurity(const MappedPath &m) {
  return m.windows && m.drive && m.drive != 'Z' && (m.name.empty() || KeepsMetadata(HostParent(m.host)));
}

bool IsFolder(const std::string &strHost) {
  struct stat st;
  return stat(strHost.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string HostOf(const char *pszWindows) {
  MappedPath m;
  if (!pszWindows || !*pszWindows || MapPath(pszWindows, &m) != ERROR_SUCCESS) return std::string();
  return m.host;
}

// The folders of a fresh Windows with lists of their own, as host paths.
struct KnownFolders {
  std::string strWindows, strWindowsTemp, strProgramFiles, strProfiles;
  KnownFolders() {
    const W32Profile &p = CurrentProfile();
    strWindows = HostOf(p.szWindowsDir);
    strWindowsTemp = HostOf((std::string(p.szWindowsDir) + "\\Temp").c_str());
    strProgramFiles = HostOf(p.szProgramFilesDir);
    strProfiles = HostOf(p.szProfilesDir);
  }
};

// The built-in list of a known folder; false for any other name.
bool BuiltInList(const std::string &strHost, const KnownFolders &known, char cDrive, AceList *pList) {
  const SidBytes admins = Administrators(), system = System(), users = Users();
  AceList &l = *pList;
  if (strHost == DriveRoot(cDrive)) {
    l = {Entry(admins, kFull, kBoth), Entry(system, kFull, kBoth),
         Entry(CreatorOwner(), GENERIC_ALL, kBoth | INHERIT_ONLY_ACE), Entry(users, kReadExecute, kBoth),
         Entry(users, FILE_APPEND_DATA, CONTAINER_INHERIT_ACE),
         Entry(users, FILE_WRITE_DATA, CONTAINER_INHERIT_ACE | INHERIT_ONLY_ACE), Entry(Everyone(), kReadExecute, 0)};
    return true;
  }
  if (strHost == known.strWindowsTemp) {
    l = {Entry(admins, kFull, kBoth), Entry(system, kFull, kBoth),
         Entry(CreatorOwner(), GENERIC_ALL, kBoth | INHERIT_ONLY_ACE),
         Entry(users, FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_TRAVERSE | SYNCHRONIZE, CONTAINER_INHERIT_ACE)};
    return true;
  }
  if (strHost == known.strWindows || strHost == known.strProgramFiles) {
    l = {Entry(admins, kFull, kBoth), Entry(system, kFull, kBoth),
         Entry(CreatorOwner(), GENERIC_ALL, kBoth | INHERIT_ONLY_ACE), Entry(users, kReadExecute, kBoth),
         Entry(PowerUsers(), kModify, kBoth)};
    return true;
  }
  if (strHost == known.strProfiles) {
    l = {Entry(admins, kFull, kBoth), Entry(system, kFull, kBoth), Entry(users, kReadExecute, kBoth),
         Entry(Everyone(), kReadExecute, kBoth)};
    return true;
  }
  if (!known.strProfiles.empty() && HostParent(strHost) == known.strProfiles) {
    AccountInfo a;
    if (!FindAccountByName(HostName(strHost), &a) || a.use != SidTypeUser) return false;
    l = {Entry(a.sid, kFull, kBoth), Entry(admins, kFull, kBoth), Entry(system, kFull, kBoth)};
    return true;
  }
  return false;
}

// What a name keeps of its own.
struct Record {
  bool bStored = false;  // the name has a record
  Descriptor sd;
};

Record ReadRecord(const std::string &strHost) {
  Record r;
  std::string strBytes;
  if (!FromHex(GetMetaField(strHost, kField), &strBytes) || strBytes.size() < sizeof(SECURITY_DESCRIPTOR_RELATIVE))
    return r;
  r.bStored = ParseDescriptor(strBytes.data(), &r.sd);
  return r;
}

void WriteRecord(const std::string &strHost, const Descriptor &sd) {
  SetMetaField(strHost, kField,
               ToHex(SelfRelativeBytes(sd, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                                               DACL_SECURITY_INFORMATION)));
}

// The whole descriptor of an existing host path of a drive.
Descriptor Effective(const std::string &strHost, bool bFolder, char cDrive, const KnownFolders &known) {
  Record r = ReadRecord(strHost);
  Descriptor sd;
  sd.owner = r.sd.owner.empty() ? Administrators() : r.sd.owner;
  sd.group = r.sd.group.empty() ? System() : r.sd.group;
  sd.control = SE_DACL_PRESENT | SE_DACL_AUTO_INHERITED;
  bool bProtected = false;
  if (r.bStored && r.sd.HasDacl()) {
    if (r.sd.bNullDacl) {
      sd.bNullDacl = true;
      return sd;
    }
    sd.dacl = r.sd.dacl;
    bProtected = (r.sd.control & SE_DACL_PROTECTED) != 0;
  } else if (BuiltInList(strHost, known, cDrive, &sd.dacl)) {
    bProtected = true;
  }
  bool bRoot = strHost == DriveRoot(cDrive);
  if (bProtected || bRoot) {
    if (bProtected) sd.control |= SE_DACL_PROTECTED;
    return sd;
  }
  Descriptor parent = Effective(HostParent(strHost), true, cDrive, known);
  if (parent.bNullDacl) return sd;
  AceList inherited = Inherited(parent.dacl, bFolder, sd.owner, kFileMapping);
  sd.dacl.insert(sd.dacl.end(), inherited.begin(), inherited.end());
  return sd;
}

// Is the acting user held to the lists of this name?
bool Enforced(const MappedPath &m) { return IsWindowsNT() && KeepsSecurity(m) && !CurrentUserIsAdministrator(); }

// Does the acting token have the rights on an existing host path of a drive?
bool Allowed(const std::string &strHost, bool bFolder, char cDrive, ACCESS_MASK desired) {
  KnownFolders known;
  Descriptor sd = Effective(strHost, bFolder, cDrive, known);
  ACCESS_MASK need = MapGeneric(desired, kFileMapping);
  return (GrantedAccess(sd, *EffectiveToken(), need, kFileMapping) & need) == need;
}

}  // namespace

DWORD FileDescriptor(const MappedPath &m, Descriptor *pOut) {
  if (!m.exists) return MissingError(m);
  if (!KeepsSecurity(m)) {
    // A volume without security: everyone may do everything.
    *pOut = Descriptor();
    pOut->control = SE_DACL_PRESENT;
    pOut->bNullDacl = true;
    pOut->owner = Administrators();
    pOut->group = System();
    return ERROR_SUCCESS;
  }
  KnownFolders known;
  *pOut = Effective(m.host, S_ISDIR(m.st.st_mode), m.drive, known);
  return ERROR_SUCCESS;
}

DWORD SetFileDescriptor(const MappedPath &m, SECURITY_INFORMATION nInfo, const Descriptor &sd) {
  if (!m.exists) return MissingError(m);
  if (!KeepsSecurity(m) || m.name.empty()) return ERROR_NOT_SUPPORTED;
  bool bFolder = S_ISDIR(m.st.st_mode);
  if (Enforced(m)) {
    ACCESS_MASK need = ((nInfo & DACL_SECURITY_INFORMATION) ? WRITE_DAC : 0) |
                       ((nInfo & (OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION)) ? WRITE_OWNER : 0);
    if (need && !Allowed(m.host, bFolder, m.drive, need)) return ERROR_ACCESS_DENIED;
    // Only the user himself (or his groups) can be made the owner without the privilege.
    if ((nInfo & OWNER_SECURITY_INFORMATION) && !sd.owner.empty() && !EffectiveToken()->IsMember(sd.owner.data()))
      return ERROR_INVALID_OWNER;
  }
  Record r = ReadRecord(m.host);
  Descriptor stored = r.sd;
  if (nInfo & OWNER_SECURITY_INFORMATION) stored.owner = sd.owner;
  if (nInfo & GROUP_SECURITY_INFORMATION) stored.group = sd.group;
  if (nInfo & DACL_SECURITY_INFORMATION) {
    // Without either flag a list keeps the protection it had (or that the descriptor asks for).
    bool bProtected = (nInfo & PROTECTED_DACL_SECURITY_INFORMATION) != 0 ||
                      (!(nInfo & UNPROTECTED_DACL_SECURITY_INFORMATION) &&
                       ((sd.control & SE_DACL_PROTECTED) || (r.sd.HasDacl() && (r.sd.control & SE_DACL_PROTECTED))));
    stored.control = WORD((stored.control & ~(SE_DACL_PROTECTED | SE_DACL_DEFAULTED)) | SE_DACL_PRESENT);
    stored.bNullDacl = sd.bNullDacl || !sd.HasDacl();
    stored.dacl.clear();
    if (bProtected) {
      // A protected list keeps every entry given, now as its own.
      stored.control |= SE_DACL_PROTECTED;
      for (Ace ace : sd.dacl) {
        ace.flags &= BYTE(~INHERITED_ACE);
        stored.dacl.push_back(ace);
      }
    } else {
      stored.dacl = ExplicitOnly(sd.dacl);
    }
  }
  if (stored.owner == Administrators()) stored.owner.clear();
  WriteRecord(m.host, stored);
  return ERROR_SUCCESS;
}

DWORD CheckFileAccess(const MappedPath &m, ACCESS_MASK desired) {
  if (!desired || !m.exists || !Enforced(m)) return ERROR_SUCCESS;
  return Allowed(m.host, S_ISDIR(m.st.st_mode), m.drive, desired) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

DWORD CheckCreateAccess(const MappedPath &m, bool bFolder) {
  if (m.name.empty() || !Enforced(m)) return ERROR_SUCCESS;
  std::string strParent = HostParent(m.host);
  if (!IsFolder(strParent)) return ERROR_SUCCESS;  // the caller reports the missing folder
  return Allowed(strParent, true, m.drive, bFolder ? FILE_ADD_SUBDIRECTORY : FILE_ADD_FILE) ? ERROR_SUCCESS
                                                                                          : ERROR_ACCESS_DENIED;
}

DWORD CheckDeleteAccess(const MappedPath &m) {
  if (!m.exists || m.name.empty() || !Enforced(m)) return ERROR_SUCCESS;
  // DELETE on the name itself, or the right to delete what the folder holds.
  if (Allowed(m.host, S_ISDIR(m.st.st_mode), m.drive, DELETE)) return ERROR_SUCCESS;
  return Allowed(HostParent(m.host), true, m.drive, FILE_DELETE_CHILD) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

void NoteCreatedObject(const MappedPath &m, const SECURITY_ATTRIBUTES *pAttributes) {
  if (!IsWindowsNT() || !KeepsSecurity(m) || m.name.empty()) return;
  Descriptor given;
  bool bGiven = pAttributes && pAttributes->lpSecurityDescriptor &&
                ParseDescriptor(pAttributes->lpSecurityDescriptor, &given);
  std::shared_ptr<Token> token = EffectiveToken();
  SidBytes owner = bGiven && !given.owner.empty() ? given.owner : token->owner;
  if (owner == Administrators()) owner.clear();
  bool bDacl = bGiven && given.HasDacl();
  if (owner.empty() && !bDacl) return;  // the defaults: nothing to keep
  Descriptor stored;
  stored.owner = owner;
  if (bDacl) {
    // A list given at creation is the object's whole list: nothing is inherited.
    stored.control = SE_DACL_PRESENT | SE_DACL_PROTECTED;
    stored.bNullDacl = given.bNullDacl;
    stored.dacl = given.dacl;
  }
  WriteRecord(m.host, stored);
}

}  // namespace sec
}  // namespace w32

// ---- The Win32 functions ----

using namespace w32;
using namespace w32::sec;

namespace {

// "MACHINE\...", "USERS\...", "CURRENT_USER\...", "CLASSES_ROOT\...", "CONFIG\..." of
// GetNamedSecurityInfo's registry names.
DWORD OpenNamedKey(const char *pszName, REGSAM sam, HKEY *phKey) {
  static const struct {
    const char *pszRoot;
    HKEY hKey;
  } kRoots[] = {{"MACHINE", HKEY_LOCAL_MACHINE},   {"USERS", HKEY_USERS},   {"CURRENT_USER", HKEY_CURRENT_USER},
                {"CLASSES_ROOT", HKEY_CLASSES_ROOT}, {"CONFIG", HKEY_CURRENT_CONFIG}};
  const char *pszRest = strchr(pszName, '\\');
  size_t nRoot = pszRest ? size_t(pszRest - pszName) : strlen(pszName);
  for (const auto &r : kRoots) {
    if (strlen(r.pszRoot) == nRoot && strncasecmp(pszName, r.pszRoot, nRoot) == 0)
      return DWORD(RegOpenKeyExA(r.hKey, pszRest ? pszRest + 1 : "", 0, sam, phKey));
  }
  return ERROR_INVALID_PARAMETER;
}

DWORD NamedDescriptor(LPCSTR pszName, SE_OBJECT_TYPE type, Descriptor *pSd) {
  if (type == SE_FILE_OBJECT) {
    MappedPath m;
    if (DWORD dw = MapPath(pszName, &m)) return dw;
    if (DWORD dw = CheckFileAccess(m, READ_CONTROL)) return dw;
    return FileDescriptor(m, pSd);
  }
  if (type == SE_REGISTRY_KEY) {
    HKEY hKey;
    if (DWORD dw = OpenNamedKey(pszName, READ_CONTROL, &hKey)) return dw;
    DWORD dw = KeyDescriptor(hKey, pSd);
    RegCloseKey(hKey);
    return dw;
  }
  return ERROR_INVALID_PARAMETER;
}

DWORD SetNamed(LPCSTR pszName, SE_OBJECT_TYPE type, SECURITY_INFORMATION nInfo, const Descriptor &sd) {
  if (type == SE_FILE_OBJECT) {
    MappedPath m;
    if (DWORD dw = MapPath(pszName, &m)) return dw;
    return SetFileDescriptor(m, nInfo, sd);
  }
  if (type == SE_REGISTRY_KEY) {
    REGSAM sam = ((nInfo & DACL_SECURITY_INFORMATION) ? WRITE_DAC : 0) |
                 ((nInfo & (OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION)) ? WRITE_OWNER : 0);
    HKEY hKey;
    if (DWORD dw = OpenNamedKey(pszName, sam, &hKey)) return dw;
    DWORD dw = SetKeyDescriptor(hKey, nInfo, sd);
    RegCloseKey(hKey);
    return dw;
  }
  return ERROR_INVALID_PARAMETER;
}

bool NotOnNT() { return CurrentProfile().dwPlatformId != VER_PLATFORM_WIN32_NT; }

}  // namespace

W32API_FN BOOL WINAPI SetFileSecurityA(LPCSTR lpFileName, SECURITY_INFORMATION SecurityInformation,
                                       PSECURITY_DESCRIPTOR pSecurityDescriptor) {
  if (NotOnNT()) return WinFail(ERROR_CALL_NOT_IMPLEMENTED);
  Descriptor sd;
  if (!lpFileName || !ParseDescriptor(pSecurityDescriptor, &sd)) return WinFail(ERROR_INVALID_SECURITY_DESCR);
  // A list without inherited entries, set the old way, is the whole list of the file.
  if (SecurityInformation & DACL_SECURITY_INFORMATION) {
    bool bInherited = (sd.control & SE_DACL_AUTO_INHERITED) != 0;
    for (const Ace &ace : sd.dacl) bInherited = bInherited || (ace.flags & INHERITED_ACE);
    if (!bInherited) sd.control |= SE_DACL_PROTECTED;
  }
  MappedPath m;
  DWORD dw = MapPath(lpFileName, &m);
  if (!dw) dw = SetFileDescriptor(m, SecurityInformation, sd);
  return dw ? WinFail(dw) : TRUE;
}

W32API_FN BOOL WINAPI GetFileSecurityA(LPCSTR lpFileName, SECURITY_INFORMATION RequestedInformation,
                                       PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD nLength,
                                       LPDWORD lpnLengthNeeded) {
  if (NotOnNT()) return WinFail(ERROR_CALL_NOT_IMPLEMENTED);
  if (!lpFileName || !lpnLengthNeeded) return WinFail(ERROR_INVALID_PARAMETER);
  Descriptor sd;
  if (DWORD dw = NamedDescriptor(lpFileName, SE_FILE_OBJECT, &sd)) return WinFail(dw);
  std::string bytes = SelfRelativeBytes(sd, RequestedInformation);
  *lpnLengthNeeded = DWORD(bytes.size());
  if (!pSecurityDescriptor || nLength < bytes.size()) return WinFail(ERROR_INSUFFICIENT_BUFFER);
  memcpy(pSecurityDescriptor, bytes.data(), bytes.size());
  return TRUE;
}

W32API_FN DWORD WINAPI GetNamedSecurityInfoA(LPCSTR pObjectName, SE_OBJECT_TYPE ObjectType,
                                             SECURITY_INFORMATION SecurityInfo, PSID *ppsidOwner,
                                             PSID *ppsidGroup, PACL *ppDacl, PACL *ppSacl,
                                             PSECURITY_DESCRIPTOR *ppSecurityDescriptor) {
  if (NotOnNT()) return ERROR_CALL_NOT_IMPLEMENTED;
  if (!pObjectName || !ppSecurityDescriptor) return ERROR_INVALID_PARAMETER;
  *ppSecurityDescriptor = nullptr;
  if (ppSacl) *ppSacl = nullptr;
  Descriptor sd;
  if (DWORD dw = NamedDescriptor(pObjectName, ObjectType, &sd)) return dw;
  PSID pOwner = nullptr, pGroup = nullptr;
  PACL pDacl = nullptr;
  if (DWORD dw = AllocateDescriptor(sd, SecurityInfo, ppSecurityDescriptor, &pOwner, &pGroup, &pDacl)) return dw;
  if (ppsidOwner) *ppsidOwner = (SecurityInfo & OWNER_SECURITY_INFORMATION) ? pOwner : nullptr;
  if (ppsidGroup) *ppsidGroup = (SecurityInfo & GROUP_SECURITY_INFORMATION) ? pGroup : nullptr;
  if (ppDacl) *ppDacl = (SecurityInfo & DACL_SECURITY_INFORMATION) ? pDacl : nullptr;
  return ERROR_SUCCESS;
}

W32API_FN DWORD WINAPI SetNamedSecurityInfoA(LPSTR pObjectName, SE_OBJECT_TYPE ObjectType,
                                             SECURITY_INFORMATION SecurityInfo, PSID psidOwner, PSID psidGroup,
                                             PACL pDacl, PACL pSacl) {
  if (NotOnNT()) return ERROR_CALL_NOT_IMPLEMENTED;
  if (!pObjectName) return ERROR_INVALID_PARAMETER;
  Descriptor sd;
  if (SecurityInfo & OWNER_SECURITY_INFORMATION) {
    if (!psidOwner || !IsValidSid(psidOwner)) return ERROR_INVALID_PARAMETER;
    sd.owner.assign(static_cast<BYTE *>(psidOwner), static_cast<BYTE *>(psidOwner) + GetLengthSid(psidOwner));
  }
  if (SecurityInfo & GROUP_SECURITY_INFORMATION) {
    if (!psidGroup || !IsValidSid(psidGroup)) return ERROR_INVALID_PARAMETER;
    sd.group.assign(static_cast<BYTE *>(psidGroup), static_cast<BYTE *>(psidGroup) + GetLengthSid(psidGroup));
  }
  if (SecurityInfo & DACL_SECURITY_INFORMATION) {
    sd.control |= SE_DACL_PRESENT;
    if (!pDacl) sd.bNullDacl = true;
    else if (!ParseAcl(pDacl, &sd.dacl)) return ERROR_INVALID_ACL;
  }
  (void)pSacl;
  return SetNamed(pObjectName, ObjectType, SecurityInfo, sd);
}
