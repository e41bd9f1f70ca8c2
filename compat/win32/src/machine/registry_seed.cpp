// What the registry of a freshly installed Windows holds, for each profile: the version keys,
// the folders of programs and of the shell, the product options, the user's profile, Internet
// settings and a service database with a few standard entries.
#include "registry_store.h"

#include "machine.h"

#include <stdio.h>
#include <strings.h>

#include <string>
#include <vector>

namespace w32 {
namespace reg {

namespace {

// Writes keys and values by their paths from the store's root; remembers the first failure.
class Seeder {
public:
  explicit Seeder(Store &store) : m_store(store) {}

  // Walks strPath one name at a time from the root and returns the last key's id, creating the
  // keys that are missing. "MACHINE\SOFTWARE" finds or creates MACHINE below the root, then
  // SOFTWARE below that id. A trailing backslash adds nothing, and an empty path gives the root.
  // After a failure the returned id means nothing, so callers look at m_dwError before using it.
  int64_t Key(const std::string &strPath) {
    int64_t id = kRootId;
    size_t nStart = 0;
    // An earlier failure skips the loop, so the later calls of a long run touch nothing and the
    // first error is kept. The id returned is then the root's, which is why Value checks the error
    // again before it writes.
    while (!m_dwError && nStart < strPath.size()) {
      size_t nEnd = strPath.find('\\', nStart);
      if (nEnd == std::string::npos) nEnd = strPath.size();
      std::string strName = strPath.substr(nStart, nEnd - nStart);
      KeyRow key;
      DWORD dw = m_store.FindChild(id, strName, &key);
      if (dw == ERROR_FILE_NOT_FOUND) dw = m_store.CreateChild(id, strName, "", false, &key);
      if (dw) m_dwError = dw;
      id = key.id;
      nStart = nEnd + 1;
    }
    return id;
  }

  void Value(const std::string &strKey, const std::string &strName, DWORD dwType, const std::string &strData) {
    int64_t id = Key(strKey);
    if (!m_dwError) m_dwError = m_store.SetValue(id, strName, dwType, strData);
  }
  void Sz(const std::string &strKey, const std::string &strName, const std::string &strText) {
    // The extra byte is the string's terminating zero, which belongs to REG_SZ data: "x86" is
    // stored as 4 bytes.
    Value(strKey, strName, REG_SZ, std::string(strText.c_str(), strText.size() + 1));
  }
  void ExpandSz(const std::string &strKey, const std::string &strName, const std::string &strText) {
    Value(strKey, strName, REG_EXPAND_SZ, std::string(strText.c_str(), strText.size() + 1));
  }
  void Dword(const std::string &strKey, const std::string &strName, DWORD dw) {
    // REG_DWORD data is little-endian, and shifting gives that order whatever the host: 0x0200
    // becomes 00 02 00 00.
    char bytes[4] = {char(dw), char(dw >> 8), char(dw >> 16), char(dw >> 24)};
    Value(strKey, strName, REG_DWORD, std::string(bytes, 4));
  }

  DWORD Error() const { return m_dwError; }

private:
  Store &m_store;
  DWORD m_dwError = ERROR_SUCCESS;
};

bool StartsWith(const std::string &str, const std::string &strPrefix) {
  return str.size() >= strPrefix.size() && strncasecmp(str.c_str(), strPrefix.c_str(), strPrefix.size()) == 0;
}

// A path as Windows writes it with environment variables: below the Windows folder with
// %SystemRoot%, elsewhere on the system drive with %SystemDrive%.
std::string WithVariables(const std::string &strPath, const W32Profile &p) {
  std::string strWindows = p.szWindowsDir;
  // The Windows folder must be tried before its drive, which would match too. The character after
  // the prefix has to be a backslash or the end: with C:\WINDOWS, C:\WINDOWS\inf gives
  // %SystemRoot%\inf, while C:\WINDOWS2 falls through to %SystemDrive%\WINDOWS2. A path on D:
  // comes back unchanged.
  if (StartsWith(strPath, strWindows) && (strPath.size() == strWindows.size() || strPath[strWindows.size()] == '\\'))
    return "%SystemRoot%" + strPath.substr(strWindows.size());
  if (StartsWith(strPath, strWindows.substr(0, 2))) return "%SystemDrive%" + strPath.substr(2);
  return strPath;
}

// The version of Internet Explorer that came with each profile.
const char *InternetExplorerVersion(const W32Profile &p) {
  static const struct {
    const char *pszProfile, *pszVersion;
  } kVersions[] = {
      {"95", "4.70.1155"},         {"98", "4.72.3110.8"},       {"Me", "5.50.4134.0100"},
      {"NT4", "4.70.1155"},        {"2000", "5.00.3700.1000"},  {"XP", "6.0.2900.2180"},
      {"Server", "6.0.3790.1830"}, {"XP64", "6.0.3790.1830"},
  };
  for (const auto &v : kVersions)
    if (strcasecmp(v.pszProfile, p.szProfile) == 0) return v.pszVersion;
  // A profile without a row gets a version by its major number: from 5 on the one of XP, below
  // that the one of 98. A profile that needs another version must get its own row above.
  return p.dwMajorVersion >= 5 ? "6.0.2900.2180" : "4.72.3110.8";
}

// One row serves twice: pszValue and pszPath make the registry value, and the same path goes into
// the list of folders to create. bNT4 filters the two Windows NT tables; the loop over k9xFolders
// takes every row without reading it.
struct ShellFolder {
  const char *pszValue;   // value name
  const char *pszPath;    // path below the profile folder
  bool bNT4;              // Windows NT 4 has it
};

// The folders of a user's profile on Windows NT.
const ShellFolder kUserFolders[] = {
    {"AppData", "Application Data", true},
    {"Cookies", "Cookies", false},
    {"Desktop", "Desktop", true},
    {"Favorites", "Favorites", true},
    {"NetHood", "NetHood", true},
    {"Personal", "My Documents", false},
    {"PrintHood", "PrintHood", true},
    {"Recent", "Recent", true},
    {"SendTo", "SendTo", true},
    {"Start Menu", "Start Menu", true},
    {"Templates", "Templates", true},
    {"Programs", "Start Menu\\Programs", true},
    {"Startup", "Start Menu\\Programs\\Startup", true},
    {"Local Settings", "Local Settings", false},
    {"Local AppData", "Local Settings\\Application Data", false},
    {"Cache", "Local Settings\\Temporary Internet Files", false},
    {"History", "Local Settings\\History", false},
    {"My Pictures", "My Documents\\My Pictures", false},
};

// The folders of all users on Windows NT.
const ShellFolder kCommonFolders[] = {
    {"Common AppData", "Application Data", false},
    {"Common Desktop", "Desktop", true},
    {"Common Documents", "Documents", false},
    {"Common Favorites", "Favorites", false},
    {"Common Programs", "Start Menu\\Programs", true},
    {"Common Start Menu", "Start Menu", true},
    {"Common Startup", "Start Menu\\Programs\\Startup", true},
    {"Common Templates", "Templates", false},
};

// The shell folders of Windows 9x without user profiles: below the Windows folder.
const ShellFolder k9xFolders[] = {
    {"AppData", "Application Data", false},
    {"Cache", "Temporary Internet Files", false},
    {"Cookies", "Cookies", false},
    {"Desktop", "Desktop", false},
    {"Favorites", "Favorites", false},
    {"History", "History", false},
    {"NetHood", "NetHood", false},
    {"Recent", "Recent", false},
    {"SendTo", "SendTo", false},
    {"Start Menu", "Start Menu", false},
    {"Programs", "Start Menu\\Programs", false},
    {"Startup", "Start Menu\\Programs\\StartUp", false},
    {"Templates", "ShellNew", false},
};

// One entry below Services. A null pszObjectName means that no ObjectName value is written, as for
// the Tcpip driver; the other strings must not be null, since they become std::string arguments.
struct Service {
  const char *pszName, *pszDisplayName, *pszGroup, *pszImagePath, *pszObjectName;
  DWORD dwStart, dwType;
};

const Service kServices[] = {
    {"EventLog", "Event Log", "Event log", "%SystemRoot%\\system32\\services.exe", "LocalSystem", 2, 0x20},
    {"RpcSs", "Remote Procedure Call (RPC)", "COM Infrastructure", "%SystemRoot%\\system32\\svchost -k rpcss",
     "LocalSystem", 2, 0x20},
    {"Tcpip", "TCP/IP Protocol Driver", "PNP_TDI", "system32\\DRIVERS\\tcpip.sys", nullptr, 1, 1},
};

}  // namespace

// Works in two stages: the keys and values go through one Seeder, whose error is checked once, and
// the folders are made after that. It neither begins nor ends a transaction, so the caller decides
// whether a partly filled store is committed or rolled back. strFolder serves for making folders
// and does not appear in the registry.
DWORD FillNewRegistry(Store &store, const std::string &strFolder, const W32Profile &p) {
  Seeder s(store);
  const bool bNT = p.dwPlatformId == 2;
  const std::string strWindows = p.szWindowsDir, strProgramFiles = p.szProgramFilesDir;
  const std::string M = "MACHINE\\";

  // The keys below HKEY_LOCAL_MACHINE and HKEY_USERS, spelt as Windows spells them.
  const std::vector<const char *> machineKeys =
      bNT ? std::vector<const char *>{"HARDWARE", "SAM", "SECURITY", "SOFTWARE", "SYSTEM"}
          : std::vector<const char *>{"Config", "Enum", "hardware", "Network", "Security", "SOFTWARE", "System"};
  // Done first because the spelling of the first creation stays: later paths find these keys by
  // their folded names.
  for (const char *psz : machineKeys) s.Key(M + psz);
  s.Key("USER\\.DEFAULT\\Software\\Microsoft\\Windows\\CurrentVersion");
  s.Key("USER\\.DEFAULT\\Control Panel");

  const std::string strSoftware = M + "SOFTWARE\\", strSystem = M + (bNT ? "SYSTEM\\" : "System\\");
  const std::string strCurrent = strSoftware + "Microsoft\\Windows\\CurrentVersion";
  const std::string strNtCurrent = strSoftware + "Microsoft\\Windows NT\\CurrentVersion";
  const std::string strVersionKey = bNT ? strNtCurrent : strCurrent;
  char sz[64];

  // The version of Windows and its registered owner.
  s.Sz(strVersionKey, "ProductName", p.szProductName);
  if (bNT) {
    snprintf(sz, sizeof sz, "%u.%u", p.dwMajorVersion, p.dwMinorVersion);
    s.Sz(strVersionKey, "CurrentVersion", sz);
    snprintf(sz, sizeof sz, "%u", p.dwBuildNumber);
    s.Sz(strVersionKey, "CurrentBuildNumber", sz);
    if (p.szCSDVersion[0]) s.Sz(strVersionKey, "CSDVersion", p.szCSDVersion);
    s.Sz(strVersionKey, "SoftwareType", "SYSTEM");
    s.Sz(strVersionKey, "CurrentType", "Uniprocessor Free");
    s.Sz(strVersionKey, "PathName", strWindows);
  } else {
    std::string strName = p.szProductName;
    if (StartsWith(strName, "Microsoft ")) strName = strName.substr(10);
    s.Sz(strVersionKey, "Version", strName);
    // The minor version takes two digits: 4, 0 and 950 give "4.00.950", and 4, 10 and 1998 give
    // "4.10.1998".
    snprintf(sz, sizeof sz, "%u.%02u.%u", p.dwMajorVersion, p.dwMinorVersion, p.dwBuildNumber);
    s.Sz(strVersionKey, "VersionNumber", sz);
    s.Sz(strVersionKey, "SubVersionNumber", p.szCSDVersion);
  }
  s.Sz(strVersionKey, "SystemRoot", strWindows);
  s.Sz(strVersionKey, "RegisteredOwner", p.szUserName);
  s.Sz(strVersionKey, "RegisteredOrganization", "");
  s.Sz(strVersionKey, "ProductId", "55274-640-2673064-23950");

  // Programs and their registration.
  s.Sz(strCurrent, "ProgramFilesDir", strProgramFiles);
  s.Sz(strCurrent, "CommonFilesDir", strProgramFiles + "\\Common Files");
  if (bNT) s.ExpandSz(strCurrent, "DevicePath", "%SystemRoot%\\inf");
  else s.Sz(strCurrent, "DevicePath", strWindows + "\\INF");
  for (const char *psz : {"App Paths", "Run", "RunOnce", "SharedDLLs", "Uninstall"}) s.Key(strCurrent + "\\" + psz);
  if (bNT) s.Key(strCurrent + "\\Shell Extensions\\Approved");
  else for (const char *psz : {"RunServices", "RunServicesOnce"}) s.Key(strCurrent + "\\" + psz);
  s.Sz(strSoftware + "Microsoft\\Internet Explorer", "Version", InternetExplorerVersion(p));

  // File classes.
  const std::string strClasses = strSoftware + "Classes\\";
  s.Key(strClasses + "*\\shellex\\ContextMenuHandlers");
  s.Key(strClasses + "CLSID");
  s.Key(strClasses + "Folder\\shellex\\ContextMenuHandlers");
  // An empty value name means the key's default value. That of an extension names its class, and
  // that of the class describes the type: .txt leads to txtfile, which leads to "Text Document".
  s.Sz(strClasses + ".exe", "", "exefile");
  s.Sz(strClasses + "exefile", "", "Application");
  s.Sz(strClasses + ".txt", "", "txtfile");
  s.Sz(strClasses + "txtfile", "", "Text Document");

  // The system: product options, service pack, environment, hardware profile and services.
  const std::string strControl = strSystem + "CurrentControlSet\\Control\\";
  const std::string strServices = strSystem + "CurrentControlSet\\Services\\";
  s.Key(strSystem + "CurrentControlSet\\Hardware Profiles\\Current\\Software");
  s.Key(strSystem + "CurrentControlSet\\Hardware Profiles\\Current\\System");
  if (bNT) {
    s.Sz(strControl + "ProductOptions", "ProductType",
         p.wProductType == 2 ? "LanmanNT" : p.wProductType == 3 ? "ServerNT" : "WinNT");
    // Same name as the text value in the version key, but here a number with the major service
    // pack in the high byte: service pack 2.0 gives 0x0200, that is 512.
    s.Dword(strControl + "Windows", "CSDVersion", DWORD(p.wServicePackMajor) << 8 | p.wServicePackMinor);
    s.ExpandSz(strControl + "Windows", "SystemDirectory", "%SystemRoot%\\system32");
    const std::string strEnvironment = strControl + "Session Manager\\Environment";
    s.ExpandSz(strEnvironment, "ComSpec", "%SystemRoot%\\system32\\cmd.exe");
    s.Sz(strEnvironment, "NUMBER_OF_PROCESSORS", "1");
    s.Sz(strEnvironment, "OS", "Windows_NT");
    s.ExpandSz(strEnvironment, "Path", "%SystemRoot%\\system32;%SystemRoot%");
    s.Sz(strEnvironment, "PROCESSOR_ARCHITECTURE", p.wProcessorArchitecture == 9 ? "AMD64" : "x86");
    s.ExpandSz(strEnvironment, "TEMP", "%SystemRoot%\\TEMP");
    s.ExpandSz(strEnvironment, "TMP", "%SystemRoot%\\TEMP");
    s.ExpandSz(strEnvironment, "windir", "%SystemRoot%");
    // REG_MULTI_SZ data is a run of zero-terminated strings closed by one more zero, so two zero
    // bytes stand for a list without entries. Value is called directly because Sz would set the
    // wrong type.
    s.Value(strControl + "VirtualDeviceDrivers", "VDD", REG_MULTI_SZ, std::string(2, '\0'));
    for (const Service &svc : kServices) {
      const std::string strKey = strServices + svc.pszName;
      s.Sz(strKey, "DisplayName", svc.pszDisplayName);
      s.Dword(strKey, "ErrorControl", 1);
      s.Sz(strKey, "Group", svc.pszGroup);
      s.ExpandSz(strKey, "ImagePath", svc.pszImagePath);
      if (svc.pszObjectName) s.Sz(strKey, "ObjectName", svc.pszObjectName);
      s.Dword(strKey, "Start", svc.dwStart);
      s.Dword(strKey, "Type", svc.dwType);
    }
    for (const char *psz : {"Application", "Security", "System"}) s.Key(strServices + "EventLog\\" + psz);
  } else {
    s.Key(strServices + "Class");
    s.Key(strServices + "VxD");
  }

  // The folders of all users, and on Windows 9x without user profiles the one user's registry,
  // which is HKEY_USERS\.DEFAULT.
  const std::string strExplorer = strSoftware + "Microsoft\\Windows\\CurrentVersion\\Explorer\\";
  s.Key(strExplorer + "Shell Folders");
  s.Key(strExplorer + "User Shell Folders");
  std::vector<std::string> folders = {strWindows + "\\Fonts"};
  // Without a folder of profiles there are no folders of all users: the two Explorer keys above
  // get no values here, and Fonts is the one folder in the list.
  if (bNT && p.szProfilesDir[0]) {
    const bool bNT4 = p.dwMajorVersion < 5;
    const std::string strProfiles = p.szProfilesDir, strAll = strProfiles + "\\All Users";
    if (!bNT4) {
      const std::string strProfileList = strNtCurrent + "\\ProfileList";
      s.ExpandSz(strProfileList, "ProfilesDirectory", WithVariables(strProfiles, p));
      s.Sz(strProfileList, "AllUsersProfile", "All Users");
      s.Sz(strProfileList, "DefaultUserProfile", "Default User");
    }
    for (const ShellFolder &f : kCommonFolders) {
      if (bNT4 && !f.bNT4) continue;
      s.Sz(strExplorer + "Shell Folders", f.pszValue, strAll + "\\" + f.pszPath);
      // Shell Folders holds the complete path, User Shell Folders the same one with variables.
      // From version 5 on that is %ALLUSERSPROFILE%\Desktop; on Windows NT 4, with profiles in
      // C:\WINNT\Profiles, it is %SystemRoot%\Profiles\All Users\Desktop.
      s.ExpandSz(strExplorer + "User Shell Folders", f.pszValue,
                 bNT4 ? WithVariables(strAll + "\\" + f.pszPath, p) : std::string("%ALLUSERSPROFILE%\\") + f.pszPath);
      folders.push_back(strAll + "\\" + f.pszPath);
    }
  }
  // Must come before the folders, so that a failed seeding makes none of them.
  if (s.Error()) return s.Error();
  for (const std::string &str : folders) MakeMachineFolder(strFolder, str.c_str());
  if (!bNT && !p.szProfilesDir[0]) return FillUserRegistry(store, strFolder, p, ".DEFAULT", p.szUserName);
  return ERROR_SUCCESS;
}

// Fills the key strUserKey below USER; strUserName names the folder below the profiles folder, so
// the two may differ, as a SID and a logon name do. Running it again for the same user finds the
// keys and overwrites the values it writes, leaving others alone. Like FillNewRegistry it leaves
// the transaction to the caller.
DWORD FillUserRegistry(Store &store, const std::string &strFolder, const W32Profile &p,
                       const std::string &strUserKey, const std::string &strUserName) {
  Seeder s(store);
  const bool bNT = p.dwPlatformId == 2, bNT4 = bNT && p.dwMajorVersion < 5;
  const std::string strWindows = p.szWindowsDir;
  const std::string strUser = "USER\\" + strUserKey + "\\";
  const std::string strCurrent = "Software\\Microsoft\\Windows\\CurrentVersion\\";
  const std::string strShell = strUser + strCurrent + "Explorer\\Shell Folders";
  const std::string strUserShell = strUser + strCurrent + "Explorer\\User Shell Folders";
  s.Key(strShell);
  s.Key(strUserShell);
  std::vector<std::string> folders;
  // Three cases: Windows NT with a profiles folder, Windows 9x with or without one, and Windows NT
  // without one, which takes neither branch and gets just the common keys at the end.
  if (bNT && p.szProfilesDir[0]) {
    const std::string strHome = std::string(p.szProfilesDir) + "\\" + strUserName;
    // A key spelt as a SID gets an entry in the machine's list of profiles; others, such as
    // .DEFAULT, do not. A key shorter than 4 characters simply compares unequal.
    if (strUserKey.compare(0, 4, "S-1-") == 0) {
      const std::string strMine = "MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\" + strUserKey;
      s.ExpandSz(strMine, "ProfileImagePath", WithVariables(strHome, p));
      s.Dword(strMine, "Flags", 0);
      s.Dword(strMine, "State", 0);
    }
    for (const ShellFolder &f : kUserFolders) {
      if (bNT4 && !f.bNT4) continue;
      s.Sz(strShell, f.pszValue, strHome + "\\" + f.pszPath);
      s.ExpandSz(strUserShell, f.pszValue, std::string("%USERPROFILE%\\") + f.pszPath);
      folders.push_back(strHome + "\\" + f.pszPath);
    }
    // FillNewRegistry makes the Fonts folder for the whole machine, so it is not added to folders
    // here.
    s.Sz(strShell, "Fonts", strWindows + "\\Fonts");
    const char *pszTemp = bNT4 ? "%SystemDrive%\\TEMP" : "%USERPROFILE%\\Local Settings\\Temp";
    s.ExpandSz(strUser + "Environment", "TEMP", pszTemp);
    s.ExpandSz(strUser + "Environment", "TMP", pszTemp);
    if (!bNT4) s.Key(strUser + "Software\\Classes");
  } else if (!bNT) {
    // Without profiles the user's folders lie directly in the Windows folder, such as
    // C:\WINDOWS\Desktop; with them, below the profiles folder and the user's name. In the second
    // case there is also a ProfileList entry, whatever strUserKey looks like, and its path is
    // complete, without variables.
    std::string strBase = strWindows;
    if (p.szProfilesDir[0]) {
      strBase = std::string(p.szProfilesDir) + "\\" + strUserName;
      s.Sz("MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\ProfileList\\" + strUserKey, "ProfileImagePath",
           strBase);
    }
    for (const ShellFolder &f : k9xFolders) {
      s.Sz(strShell, f.pszValue, strBase + "\\" + f.pszPath);
      folders.push_back(strBase + "\\" + f.pszPath);
    }
    // substr(0, 2) is the drive, so C:\WINDOWS gives C:\My Documents, outside strBase even when
    // users have their own profiles.
    s.Sz(strShell, "Personal", strWindows.substr(0, 2) + "\\My Documents");
    s.Sz(strShell, "Fonts", strWindows + "\\Fonts");
    folders.push_back(strWindows.substr(0, 2) + "\\My Documents");
  }
  s.Dword(strUser + strCurrent + "Internet Settings", "ProxyEnable", 0);
  s.Key(strUser + strCurrent + "Run");
  s.Key(strUser + strCurrent + "RunOnce");
  s.Key(strUser + "AppEvents\\Schemes\\Apps");
  s.Key(strUser + "Control Panel");
  if (s.Error()) return s.Error();
  for (const std::string &str : folders) MakeMachineFolder(strFolder, str.c_str());
  return ERROR_SUCCESS;
}

}  // namespace reg
}  // namespace w32
