// The start of a requested program in the caller's terminal session.
#include "usersession.h"

#include <string.h>

namespace {

// The service's token: assign primary, duplicate, query, adjust privileges, adjust default,
// adjust session id.
const DWORD kTokenAccess = TOKEN_ASSIGN_PRIMARY | TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ADJUST_PRIVILEGES |
                           TOKEN_ADJUST_DEFAULT | TOKEN_ADJUST_SESSIONID;
const DWORD kStationAccess = READ_CONTROL | WRITE_DAC;
const DWORD kDesktopAccess = READ_CONTROL | WRITE_DAC | DESKTOP_WRITEOBJECTS | DESKTOP_READOBJECTS;
// Every right of a desktop.
const DWORD kDesktopRights = DESKTOP_READOBJECTS | DESKTOP_CREATEWINDOW | DESKTOP_CREATEMENU | DESKTOP_HOOKCONTROL |
                             DESKTOP_JOURNALRECORD | DESKTOP_JOURNALPLAYBACK | DESKTOP_ENUMERATE |
                             DESKTOP_WRITEOBJECTS | DESKTOP_SWITCHDESKTOP;
const char kInteractiveDesktop[] = "winsta0\\default";
const int kTextMax = 1024;  // wide characters of each converted text

// One access-allowed entry to grant.
struct Grant {
  BYTE bFlags;
  DWORD dwMask;
};

// The station's entry that its desktops inherit, and the one for the station itself.
const Grant kStationGrants[] = {
    {CONTAINER_INHERIT_ACE | INHERIT_ONLY_ACE | OBJECT_INHERIT_ACE, GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL},
    {NO_PROPAGATE_INHERIT_ACE, WINSTA_ALL_ACCESS | DELETE | READ_CONTROL | WRITE_DAC | WRITE_OWNER},
};
const Grant kDesktopGrants[] = {
    {0, kDesktopRights | STANDARD_RIGHTS_REQUIRED},
};

// The process's window station is shared by the threads that serve requests: one of them at a
// time switches it, opens the desktop and switches back.
HANDLE StationLock() {
  static HANDLE s_hLock = CreateMutexA(nullptr, FALSE, nullptr);
  return s_hLock;
}

bool EnablePrivilege(HANDLE hToken, const char *pszName) {
  TOKEN_PRIVILEGES tp;
  memset(&tp, 0, sizeof tp);
  tp.PrivilegeCount = 1;
  tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  return LookupPrivilegeValueA(nullptr, pszName, &tp.Privileges[0].Luid) &&
         AdjustTokenPrivileges(hToken, FALSE, &tp, sizeof tp, nullptr, nullptr);
}

bool HasEntry(PACL pAcl, const Grant &g, PSID pSid) {
  ACL_SIZE_INFORMATION info;
  if (!pAcl || !GetAclInformation(pAcl, &info, sizeof info, AclSizeInformation)) return false;
  for (DWORD i = 0; i < info.AceCount; ++i) {
    ACCESS_ALLOWED_ACE *pAce = nullptr;
    if (!GetAce(pAcl, i, reinterpret_cast<LPVOID *>(&pAce))) continue;
    if (pAce->Header.AceType == ACCESS_ALLOWED_ACE_TYPE && pAce->Header.AceFlags == g.bFlags &&
        pAce->Mask == g.dwMask && EqualSid(&pAce->SidStart, pSid))
      return true;
  }
  return false;
}

// Appends the entries the object's DACL lacks, after its own.
bool GrantEntries(HANDLE hObject, PSID pSid, const Grant *pGrants, int nGrants) {
  SECURITY_INFORMATION si = DACL_SECURITY_INFORMATION;
  DWORD cbNeeded = 0;
  if (GetUserObjectSecurity(hObject, &si, nullptr, 0, &cbNeeded) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return false;
  HANDLE hHeap = GetProcessHeap();
  DWORD cbBlock = cbNeeded > sizeof(SECURITY_DESCRIPTOR) ? cbNeeded : DWORD(sizeof(SECURITY_DESCRIPTOR));
  PSECURITY_DESCRIPTOR pSd = HeapAlloc(hHeap, HEAP_ZERO_MEMORY, cbBlock);
  PSECURITY_DESCRIPTOR pNewSd = HeapAlloc(hHeap, HEAP_ZERO_MEMORY, cbBlock);
  PACL pNewAcl = nullptr;
  BOOL bPresent = FALSE, bDefaulted = FALSE;
  PACL pAcl = nullptr;
  bool bOk = pSd && pNewSd && GetUserObjectSecurity(hObject, &si, pSd, cbNeeded, &cbNeeded) &&
             InitializeSecurityDescriptor(pNewSd, SECURITY_DESCRIPTOR_REVISION) &&
             GetSecurityDescriptorDacl(pSd, &bPresent, &pAcl, &bDefaulted);
  // No list at all lets everyone in: there is nothing to add.
  bool bOpen = bOk && bPresent && !pAcl;
  DWORD cbAdd = 0;
  bool bMissing[4] = {false, false, false, false};
  for (int i = 0; bOk && !bOpen && i < nGrants; ++i) {
    bMissing[i] = !HasEntry(bPresent ? pAcl : nullptr, pGrants[i], pSid);
    if (bMissing[i]) cbAdd += DWORD(sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD)) + GetLengthSid(pSid);
  }
  if (bOk && !bOpen && cbAdd > 0) {
    ACL_SIZE_INFORMATION info;
    memset(&info, 0, sizeof info);
    info.AclBytesInUse = sizeof(ACL);
    if (bPresent && pAcl) bOk = GetAclInformation(pAcl, &info, sizeof info, AclSizeInformation) != FALSE;
    DWORD cbAcl = info.AclBytesInUse + cbAdd;
    pNewAcl = bOk ? static_cast<PACL>(HeapAlloc(hHeap, HEAP_ZERO_MEMORY, cbAcl)) : nullptr;
    bOk = pNewAcl && InitializeAcl(pNewAcl, cbAcl, ACL_REVISION);
    for (DWORD i = 0; bOk && bPresent && pAcl && i < info.AceCount; ++i) {
      LPVOID pAce = nullptr;
      bOk = GetAce(pAcl, i, &pAce) &&
            AddAce(pNewAcl, ACL_REVISION, MAXDWORD, pAce, static_cast<ACE_HEADER *>(pAce)->AceSize);
    }
    for (int i = 0; bOk && i < nGrants; ++i) {
      if (!bMissing[i]) continue;
      bOk = pGrants[i].bFlags ? AddAccessAllowedAceEx(pNewAcl, ACL_REVISION, pGrants[i].bFlags, pGrants[i].dwMask, pSid)
                              : AddAccessAllowedAce(pNewAcl, ACL_REVISION, pGrants[i].dwMask, pSid);
    }
    bOk = bOk && SetSecurityDescriptorDacl(pNewSd, TRUE, pNewAcl, FALSE) &&
          SetUserObjectSecurity(hObject, &si, pNewSd);
  }
  if (pNewAcl) HeapFree(hHeap, 0, pNewAcl);
  if (pNewSd) HeapFree(hHeap, 0, pNewSd);
  if (pSd) HeapFree(hHeap, 0, pSd);
  return bOk;
}

// An ANSI text as wide characters in a buffer of kTextMax; a NULL text stays NULL.
bool ToWide(LPCSTR pszText, WCHAR *pwszBuffer, WCHAR **ppwszOut) {
  *ppwszOut = nullptr;
  if (!pszText) return true;
  if (MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, pszText, -1, pwszBuffer, kTextMax) == 0) return false;
  *ppwszOut = pwszBuffer;
  return true;
}

// Opens "winsta0" and its desktop "default" (the desktop through the process's window station,
// which is switched for it and switched back).
bool OpenInteractiveDesktop(HWINSTA *phStation, HDESK *phDesktop) {
  *phStation = OpenWindowStationA("winsta0", FALSE, kStationAccess);
  if (!*phStation) return false;
  WaitForSingleObject(StationLock(), INFINITE);
  HWINSTA hOld = GetProcessWindowStation();
  if (hOld && SetProcessWindowStation(*phStation)) {
    *phDesktop = OpenDesktopA("default", 0, FALSE, kDesktopAccess);
    SetProcessWindowStation(hOld);
  }
  ReleaseMutex(StationLock());
  return *phDesktop != nullptr;
}

// The session road: true when the program was started with the service's token in the session.
bool StartInSession(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                    LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                    LPVOID lpEnvironment, LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                    LPPROCESS_INFORMATION lpProcessInformation, DWORD dwSessionId) {
  HANDLE hToken = nullptr, hSessionToken = nullptr;
  HWINSTA hStation = nullptr;
  HDESK hDesktop = nullptr;
  PSID pLogonSid = nullptr;
  bool bOk = OpenProcessToken(GetCurrentProcess(), kTokenAccess, &hToken) && EnablePrivilege(hToken, SE_TCB_NAME) &&
             EnablePrivilege(hToken, SE_INCREASE_QUOTA_NAME) && EnablePrivilege(hToken, SE_ASSIGNPRIMARYTOKEN_NAME) &&
             DuplicateTokenEx(hToken, 0, nullptr, SecurityIdentification, TokenPrimary, &hSessionToken) &&
             SetTokenInformation(hSessionToken, TokenSessionId, &dwSessionId, sizeof dwSessionId) &&
             OpenInteractiveDesktop(&hStation, &hDesktop) && FindTokenLogonSid(hToken, &pLogonSid) &&
             GrantSidOnWindowStation(hStation, pLogonSid) && GrantSidOnDesktop(hDesktop, pLogonSid);
  if (pLogonSid) FreeLogonSid(pLogonSid);
  if (hDesktop) CloseDesktop(hDesktop);
  if (hStation) CloseWindowStation(hStation);
  if (bOk) {
    // The caller's start information read as the wide form, on the interactive desktop.
    STARTUPINFOW si;
    static_assert(sizeof si == sizeof *lpStartupInfo, "the two forms share one layout");
    memcpy(&si, lpStartupInfo, sizeof si);
    WCHAR wszDesktop[32];
    WCHAR wszApplication[kTextMax], wszCommandLine[kTextMax], wszFolder[kTextMax];
    WCHAR *pwszApplication, *pwszCommandLine, *pwszFolder;
    bOk = MultiByteToWideChar(CP_ACP, 0, kInteractiveDesktop, -1, wszDesktop, 32) != 0 &&
          ToWide(lpApplicationName, wszApplication, &pwszApplication) &&
          ToWide(lpCommandLine, wszCommandLine, &pwszCommandLine) && ToWide(lpCurrentDirectory, wszFolder, &pwszFolder);
    si.lpDesktop = wszDesktop;
    bOk = bOk && CreateProcessAsUserW(hSessionToken, pwszApplication, pwszCommandLine, lpProcessAttributes,
                                      lpThreadAttributes, bInheritHandles, dwCreationFlags, lpEnvironment, pwszFolder,
                                      &si, lpProcessInformation);
  }
  if (hSessionToken) CloseHandle(hSessionToken);
  if (hToken) CloseHandle(hToken);
  return bOk;
}

}  // namespace

BOOL LaunchInUserSession(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                         LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                         LPVOID lpEnvironment, LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                         LPPROCESS_INFORMATION lpProcessInformation, DWORD dwSessionId) {
  if (StartInSession(lpApplicationName, lpCommandLine, lpProcessAttributes, lpThreadAttributes, bInheritHandles,
                     dwCreationFlags, lpEnvironment, lpCurrentDirectory, lpStartupInfo, lpProcessInformation,
                     dwSessionId))
    return TRUE;
  return CreateProcessA(lpApplicationName, lpCommandLine, lpProcessAttributes, lpThreadAttributes, bInheritHandles,
                        dwCreationFlags, lpEnvironment, lpCurrentDirectory, lpStartupInfo, lpProcessInformation);
}

bool FindTokenLogonSid(HANDLE hToken, PSID *ppSid) {
  *ppSid = nullptr;
  DWORD cbGroups = 0;
  if (GetTokenInformation(hToken, TokenGroups, nullptr, 0, &cbGroups) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return false;
  HANDLE hHeap = GetProcessHeap();
  TOKEN_GROUPS *pGroups = static_cast<TOKEN_GROUPS *>(HeapAlloc(hHeap, HEAP_ZERO_MEMORY, cbGroups));
  if (!pGroups) return false;
  if (GetTokenInformation(hToken, TokenGroups, pGroups, cbGroups, &cbGroups)) {
    for (DWORD i = 0; i < pGroups->GroupCount && !*ppSid; ++i) {
      if ((pGroups->Groups[i].Attributes & SE_GROUP_LOGON_ID) != SE_GROUP_LOGON_ID) continue;
      DWORD cbSid = GetLengthSid(pGroups->Groups[i].Sid);
      *ppSid = HeapAlloc(hHeap, HEAP_ZERO_MEMORY, cbSid);
      if (*ppSid && !CopySid(cbSid, *ppSid, pGroups->Groups[i].Sid)) {
        HeapFree(hHeap, 0, *ppSid);
        *ppSid = nullptr;
      }
      break;
    }
  }
  HeapFree(hHeap, 0, pGroups);
  return *ppSid != nullptr;
}

void FreeLogonSid(PSID pSid) { HeapFree(GetProcessHeap(), 0, pSid); }

bool GrantSidOnWindowStation(HWINSTA hWinSta, PSID pSid) {
  return GrantEntries(hWinSta, pSid, kStationGrants, int(sizeof kStationGrants / sizeof kStationGrants[0]));
}

bool GrantSidOnDesktop(HDESK hDesktop, PSID pSid) {
  return GrantEntries(hDesktop, pSid, kDesktopGrants, int(sizeof kDesktopGrants / sizeof kDesktopGrants[0]));
}
