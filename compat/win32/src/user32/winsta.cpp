// Window stations and desktops: the objects, their security and the process's window station.
//
// Every terminal session has the interactive window station "WinSta0" with the desktops
// "Default", "Winlogon" and "Disconnect"; session 0 also has the service window station
// "Service-0x0-3e7$" with its "Default".  Names compare without regard to case, and an open
// finds the object of the calling process's session.  The security descriptor of each object
// lives in the machine folder, "winsta/session<n>/<STATION>" and
// "winsta/session<n>/<STATION>.desktops/<DESKTOP>" (made with the default one at first use), so
// what one process grants another sees; opens are checked against it with the acting token.
// Nothing is drawn: a process records only the desktop it was started on (kernel32/process.cpp).
#include "advapi32/security.h"
#include "advapi32/token.h"
#include "kernel32/errors.h"
#include "kernel32/handles.h"
#include "machine/paths.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <sstream>

namespace w32 {

namespace {

constexpr ACCESS_MASK kDesktopRights = 0x01FF;  // every right of a desktop

const GENERIC_MAPPING kStationMapping = {
    WINSTA_ENUMDESKTOPS | WINSTA_READATTRIBUTES | WINSTA_ENUMERATE | WINSTA_READSCREEN | STANDARD_RIGHTS_READ,
    WINSTA_ACCESSCLIPBOARD | WINSTA_CREATEDESKTOP | WINSTA_WRITEATTRIBUTES | STANDARD_RIGHTS_WRITE,
    WINSTA_ACCESSGLOBALATOMS | WINSTA_EXITWINDOWS | STANDARD_RIGHTS_EXECUTE,
    WINSTA_ALL_ACCESS | STANDARD_RIGHTS_REQUIRED};
const GENERIC_MAPPING kDesktopMapping = {
    DESKTOP_ENUMERATE | DESKTOP_READOBJECTS | STANDARD_RIGHTS_READ,
    DESKTOP_WRITEOBJECTS | DESKTOP_CREATEWINDOW | DESKTOP_CREATEMENU | DESKTOP_HOOKCONTROL | DESKTOP_JOURNALRECORD |
        DESKTOP_JOURNALPLAYBACK | STANDARD_RIGHTS_WRITE,
    DESKTOP_SWITCHDESKTOP | STANDARD_RIGHTS_EXECUTE,
    kDesktopRights | STANDARD_RIGHTS_REQUIRED};

const char kInteractive[] = "WinSta0";
const char kService[] = "Service-0x0-3e7$";

std::string Upper(std::string str) {
  for (char &c : str) c = char(toupper((unsigned char)c));
  return str;
}

// A window station or a desktop of a session.
class UserObject : public KernelObject {
public:
  UserObject(bool bDesktop, DWORD dwSession, std::string strStation, std::string strDesktop)
      : bDesktop(bDesktop), dwSession(dwSession), strStation(std::move(strStation)), strDesktop(std::move(strDesktop)) {}

  const GENERIC_MAPPING &Mapping() const { return bDesktop ? kDesktopMapping : kStationMapping; }

  // Where the object's descriptor lives.
  std::string SecurityFile() const {
    std::string strFile = MachineRoot() + "/winsta/session" + std::to_string(dwSession) + "/" + Upper(strStation);
    return bDesktop ? strFile + ".desktops/" + Upper(strDesktop) : strFile;
  }

  const bool bDesktop;
  const DWORD dwSession;
  const std::string strStation, strDesktop;
};

// The objects every session has.
bool KnownStation(DWORD dwSession, const std::string &strName, std::string *pSpelling) {
  if (strcasecmp(strName.c_str(), kInteractive) == 0) {
    *pSpelling = kInteractive;
    return true;
  }
  if (dwSession == 0 && strcasecmp(strName.c_str(), kService) == 0) {
    *pSpelling = kService;
    return true;
  }
  return false;
}

bool KnownDesktop(const std::string &strStation, const std::string &strName, std::string *pSpelling) {
  static const char *const kInteractiveDesktops[] = {"Default", "Winlogon", "Disconnect"};
  for (const char *psz : kInteractiveDesktops) {
    if (strcasecmp(strName.c_str(), psz) != 0) continue;
    if (strStation != kInteractive && strcmp(psz, "Default") != 0) return false;
    *pSpelling = psz;
    return true;
  }
  return false;
}

// A fresh Windows gives SYSTEM, the Administrators and the session's interactive logon full
// access to its window station and desktops; the service window station is SYSTEM's alone.
sec::Descriptor DefaultDescriptor(const UserObject &o) {
  sec::Descriptor sd;
  sd.control = SE_DACL_PRESENT;
  sd.owner = MakeSid(5, {18});
  const ACCESS_MASK all = o.Mapping().GenericAll;
  auto allow = [&](SidBytes sid) {
    sec::Ace ace;
    ace.mask = all;
    ace.sid = std::move(sid);
    sd.dacl.push_back(ace);
  };
  allow(MakeSid(5, {18}));
  if (o.strStation == kInteractive) {
    allow(MakeSid(5, {32, 544}));
    allow(LogonSid(false, LOGON32_LOGON_INTERACTIVE, o.dwSession));
  }
  return sd;
}

std::mutex &g_securityLock = *new std::mutex;

// The object's descriptor, made with the default one at first use.
sec::Descriptor ReadDescriptor(const UserObject &o) {
  std::lock_guard<std::mutex> lock(g_securityLock);
  std::ifstream in(o.SecurityFile(), std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  sec::Descriptor sd;
  std::string strBytes = ss.str();
  if (!strBytes.empty() && sec::ParseDescriptor(strBytes.data(), &sd)) return sd;
  return DefaultDescriptor(o);
}

DWORD WriteDescriptor(const UserObject &o, const sec::Descriptor &sd) {
  std::lock_guard<std::mutex> lock(g_securityLock);
  std::string strFile = o.SecurityFile();
  // The folders: winsta, session<n>, and a station's desktops.
  for (size_t nSlash = MachineRoot().size() + 1; (nSlash = strFile.find('/', nSlash)) != std::string::npos; ++nSlash)
    if (mkdir(strFile.substr(0, nSlash).c_str(), 0777) != 0 && errno != EEXIST) return WinErrorFromHost(errno);
  std::string strBytes = sec::SelfRelativeBytes(sd, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                                                        DACL_SECURITY_INFORMATION);
  std::string strTemp = strFile + ".new" + std::to_string(getpid());
  {
    std::ofstream out(strTemp, std::ios::binary | std::ios::trunc);
    out.write(strBytes.data(), std::streamsize(strBytes.size()));
    if (!out) return ERROR_WRITE_FAULT;
  }
  if (rename(strTemp.c_str(), strFile.c_str()) != 0) {
    DWORD dwError = WinErrorFromHost(errno);
    unlink(strTemp.c_str());
    return dwError;
  }
  return ERROR_SUCCESS;
}

// Opens an object for the acting token: the handle, or null with the last error set.
HANDLE OpenUserObject(std::shared_ptr<UserObject> p, BOOL fInherit, ACCESS_MASK desired) {
  ACCESS_MASK wanted = sec::MapGeneric(desired & ~MAXIMUM_ALLOWED, p->Mapping());
  ACCESS_MASK granted = sec::GrantedAccess(ReadDescriptor(*p), *EffectiveToken(), desired, p->Mapping());
  if ((granted & wanted) != wanted || ((desired & MAXIMUM_ALLOWED) && !granted)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return InsertHandle(p, granted, fInherit != FALSE);
}

// The process's window station: the one it was started on until SetProcessWindowStation.
struct ProcessStation {
  std::mutex lock;
  HWINSTA hStation = nullptr;
  std::shared_ptr<UserObject> pStation;
};

ProcessStation &TheProcessStation() {
  static ProcessStation *p = new ProcessStation;
  return *p;
}

std::shared_ptr<UserObject> CurrentStation() {
  ProcessStation &ps = TheProcessStation();
  std::lock_guard<std::mutex> lock(ps.lock);
  if (!ps.pStation) {
    STARTUPINFOA si;
    GetStartupInfoA(&si);
    std::string strStation = si.lpDesktop ? si.lpDesktop : kInteractive;
    strStation = strStation.substr(0, strStation.find('\\'));
    std::string strSpelling;
    if (!KnownStation(CurrentSessionId(), strStation, &strSpelling)) strSpelling = kInteractive;
    ps.pStation = std::make_shared<UserObject>(false, CurrentSessionId(), strSpelling, "");
    ps.hStation = reinterpret_cast<HWINSTA>(InsertHandle(ps.pStation, kStationMapping.GenericAll));
  }
  return ps.pStation;
}

std::shared_ptr<UserObject> ObjectOf(HANDLE h, DWORD *pAccess) {
  return ReferenceHandleAs<UserObject>(h, pAccess);
}

}  // namespace

}  // namespace w32

using namespace w32;

W32API_FN HWINSTA WINAPI OpenWindowStationA(LPCSTR lpszWinSta, BOOL fInherit, ACCESS_MASK dwDesiredAccess) {
  std::string strSpelling;
  if (!lpszWinSta || !KnownStation(CurrentSessionId(), lpszWinSta, &strSpelling)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  auto p = std::make_shared<UserObject>(false, CurrentSessionId(), strSpelling, "");
  return reinterpret_cast<HWINSTA>(OpenUserObject(p, fInherit, dwDesiredAccess));
}

W32API_FN BOOL WINAPI CloseWindowStation(HWINSTA hWinSta) {
  std::shared_ptr<UserObject> p = ObjectOf(hWinSta, nullptr);
  if (!p || p->bDesktop) return WinFail(ERROR_INVALID_HANDLE);
  if (hWinSta == GetProcessWindowStation()) return WinFail(ERROR_BUSY);  // in use by the process
  return CloseHandle(hWinSta);
}

W32API_FN HWINSTA WINAPI GetProcessWindowStation(void) {
  CurrentStation();
  ProcessStation &ps = TheProcessStation();
  std::lock_guard<std::mutex> lock(ps.lock);
  return ps.hStation;
}

W32API_FN BOOL WINAPI SetProcessWindowStation(HWINSTA hWinSta) {
  std::shared_ptr<UserObject> p = ObjectOf(hWinSta, nullptr);
  if (!p || p->bDesktop) return WinFail(ERROR_INVALID_HANDLE);
  CurrentStation();
  ProcessStation &ps = TheProcessStation();
  std::lock_guard<std::mutex> lock(ps.lock);
  ps.pStation = p;
  ps.hStation = hWinSta;
  return TRUE;
}

W32API_FN HDESK WINAPI OpenDesktopA(LPCSTR lpszDesktop, DWORD dwFlags, BOOL fInherit, ACCESS_MASK dwDesiredAccess) {
  std::shared_ptr<UserObject> pStation = CurrentStation();
  std::string strSpelling;
  if (!lpszDesktop || !KnownDesktop(pStation->strStation, lpszDesktop, &strSpelling)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  auto p = std::make_shared<UserObject>(true, pStation->dwSession, pStation->strStation, strSpelling);
  return reinterpret_cast<HDESK>(OpenUserObject(p, fInherit, dwDesiredAccess));
}

W32API_FN BOOL WINAPI CloseDesktop(HDESK hDesktop) {
  std::shared_ptr<UserObject> p = ObjectOf(hDesktop, nullptr);
  if (!p || !p->bDesktop) return WinFail(ERROR_INVALID_HANDLE);
  return CloseHandle(hDesktop);
}

W32API_FN BOOL WINAPI GetUserObjectSecurity(HANDLE hObj, PSECURITY_INFORMATION pSIRequested,
                                            PSECURITY_DESCRIPTOR pSID, DWORD nLength, LPDWORD lpnLengthNeeded) {
  DWORD dwAccess = 0;
  std::shared_ptr<UserObject> p = ObjectOf(hObj, &dwAccess);
  if (!p) return WinFail(ERROR_INVALID_HANDLE);
  if (!pSIRequested || !lpnLengthNeeded) return WinFail(ERROR_NOACCESS);
  if (!(dwAccess & READ_CONTROL)) return WinFail(ERROR_ACCESS_DENIED);
  std::string strBytes = sec::SelfRelativeBytes(ReadDescriptor(*p), *pSIRequested);
  *lpnLengthNeeded = DWORD(strBytes.size());
  if (!pSID || nLength < strBytes.size()) return WinFail(ERROR_INSUFFICIENT_BUFFER);
  memcpy(pSID, strBytes.data(), strBytes.size());
  return TRUE;
}

W32API_FN BOOL WINAPI SetUserObjectSecurity(HANDLE hObj, PSECURITY_INFORMATION pSIRequested,
                                            PSECURITY_DESCRIPTOR pSID) {
  DWORD dwAccess = 0;
  std::shared_ptr<UserObject> p = ObjectOf(hObj, &dwAccess);
  if (!p) return WinFail(ERROR_INVALID_HANDLE);
  if (!pSIRequested || !pSID) return WinFail(ERROR_INVALID_PARAMETER);
  SECURITY_INFORMATION si = *pSIRequested;
  if (((si & DACL_SECURITY_INFORMATION) && !(dwAccess & WRITE_DAC)) ||
      ((si & (OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION)) && !(dwAccess & WRITE_OWNER)))
    return WinFail(ERROR_ACCESS_DENIED);
  sec::Descriptor given;
  if (!sec::ParseDescriptor(pSID, &given)) return WinFail(ERROR_INVALID_SECURITY_DESCR);
  sec::Descriptor sd = ReadDescriptor(*p);
  if (si & OWNER_SECURITY_INFORMATION) sd.owner = given.owner;
  if (si & GROUP_SECURITY_INFORMATION) sd.group = given.group;
  if (si & DACL_SECURITY_INFORMATION) {
    sd.control = (sd.control & ~SECURITY_DESCRIPTOR_CONTROL(SE_DACL_PRESENT | SE_DACL_PROTECTED)) |
                 (given.control & (SE_DACL_PRESENT | SE_DACL_PROTECTED));
    sd.bNullDacl = given.bNullDacl;
    sd.dacl = given.dacl;
  }
  DWORD dwError = WriteDescriptor(*p, sd);
  return dwError == ERROR_SUCCESS ? TRUE : WinFail(dwError);
}
