// The registry helpers, the INI-file helpers and the deletion of a key in every user's registry.
#include <windows.h>
#include <sddl.h>

#include <algorithm>

#include <string>
#include <vector>

#include "machine_control.h"
#include "foundation/regutil.h"
#include "foundation/secutil.h"
#include "foundation/setuplog.h"
#include "syshelper_fixture.h"

namespace {

const char kKey[] = "Software\\Brenn Software\\Test";

class RegHelperTest : public SysHelperTest {
protected:
  // Stores the bytes exactly as given, under any type. The tests need this for data the normal
  // setters would not write, such as a string without its NUL. The key is created when it is
  // missing.
  static DWORD SetRaw(HKEY hRoot, const char *pszKey, const char *pszValue, DWORD dwType, const std::string &data) {
    HKEY hKey;
    DWORD dw = (DWORD)RegCreateKeyExA(hRoot, pszKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr);
    if (dw) return dw;
    dw = (DWORD)RegSetValueExA(hKey, pszValue, 0, dwType, (const BYTE *)data.data(), (DWORD)data.size());
    RegCloseKey(hKey);
    return dw;
  }
  // Returns the stored bytes with their NULs, so comparisons also check the stored length. A
  // missing key or value comes back as a marker text and not as an error, which lets one
  // comparison cover both cases.
  static std::string GetRaw(HKEY hRoot, const char *pszKey, const char *pszValue, DWORD *pdwType = nullptr) {
    HKEY hKey;
    if (RegOpenKeyExA(hRoot, pszKey, 0, KEY_READ, &hKey)) return "<no key>";
    std::string data(65536, '\0');
    DWORD cb = (DWORD)data.size(), dwType = 0;
    LONG l = RegQueryValueExA(hKey, pszValue, nullptr, &dwType, (BYTE *)&data[0], &cb);
    RegCloseKey(hKey);
    if (l) return "<no value>";
    if (pdwType) *pdwType = dwType;
    data.resize(cb);
    return data;
  }
  // A null value name asks about the key itself.
  static bool KeyExists(HKEY hRoot, const char *pszKey) { return regValueExists(hRoot, pszKey, nullptr); }
  // A key that cannot be opened also gives 0, so a test that must tell "empty" from "gone" has to
  // ask KeyExists as well.
  static DWORD SubKeyCount(HKEY hRoot, const char *pszKey) {
    HKEY hKey;
    DWORD n = 0;
    if (RegOpenKeyExA(hRoot, pszKey, 0, KEY_READ, &hKey) == ERROR_SUCCESS) {
      RegQueryInfoKeyA(hKey, nullptr, nullptr, nullptr, &n, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr);
      RegCloseKey(hKey);
    }
    return n;
  }
};

TEST_F(RegHelperTest, SettersAndReadersWithTheirLogLines) {
  NEEDS_MACHINE_CONTROL("another user account");
  // A value on a key that does not exist yet: the whole path is made in one call.
  ASSERT_EQ(regSetString(HKEY_LOCAL_MACHINE, kKey, "Name", "tovak!", true), (DWORD)ERROR_SUCCESS);
  EXPECT_TRUE(Logged("Set registry: Software\\Brenn Software\\Test\\Name=tovak!", LOG_VRB));
  ASSERT_EQ(regSetDword(HKEY_LOCAL_MACHINE, kKey, "Count", (DWORD)-1, true), (DWORD)ERROR_SUCCESS);
  EXPECT_TRUE(Logged("Set registry: Software\\Brenn Software\\Test\\Count=-1"));
  EXPECT_EQ(GetRaw(HKEY_LOCAL_MACHINE, kKey, "Name"), std::string("tovak!\0", 7));

  struct Case {
    const char *pszValue;
    DWORD dwType;
    std::string data;
    DWORD dwDwordResult, dwExpected;  // regGetDword's result and number
    DWORD dwStringResult;
    const char *pszText;  // what regGetString reads into 8 bytes
  } cases[] = {
      {"D", REG_DWORD, std::string("\x2a\0\0\0", 4), 0, 42, 0, "*"},
      {"Short", REG_BINARY, std::string("\x01\x02", 2), 0, 0x0201, 0, "\x01\x02"},  // low bytes of a zero
      {"Long", REG_SZ, std::string("longer than eight\0", 18), ERROR_MORE_DATA, 7, ERROR_MORE_DATA, ""},
      {"Full", REG_SZ, std::string("12345678", 8), ERROR_MORE_DATA, 7, ERROR_MORE_DATA, ""},  // no room for its NUL
      {"Fits", REG_SZ, std::string("1234567\0", 8), ERROR_MORE_DATA, 7, 0, "1234567"},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(SetRaw(HKEY_LOCAL_MACHINE, kKey, c.pszValue, c.dwType, c.data), (DWORD)ERROR_SUCCESS);
    DWORD dw = 7;
    EXPECT_EQ(regGetDword(HKEY_LOCAL_MACHINE, kKey, c.pszValue, &dw, false), c.dwDwordResult) << c.pszValue;
    EXPECT_EQ(dw, c.dwExpected) << c.pszValue;
    char sz[8];
    memset(sz, 'x', sizeof(sz));
    EXPECT_EQ(regGetString(HKEY_LOCAL_MACHINE, kKey, c.pszValue, sz, sizeof(sz), false), c.dwStringResult)
        << c.pszValue;
    EXPECT_EQ(std::string(sz, strnlen(sz, sizeof(sz))), c.pszText) << c.pszValue;
    EXPECT_LT(strnlen(sz, sizeof(sz)), sizeof(sz)) << c.pszValue;  // always terminated
  }

  m_lines.clear();
  DWORD dw = 7;
  EXPECT_EQ(regGetDword(HKEY_LOCAL_MACHINE, kKey, "Missing", &dw, true), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(dw, 7u);
  EXPECT_TRUE(Logged("Cannot get reg. key:Software\\Brenn Software\\Test, error code:0x00000002", LOG_VRB));
  EXPECT_EQ(regGetDword(HKEY_LOCAL_MACHINE, "Software\\Nowhere", "D", &dw, true), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(Logged("Cannot open reg. key:Software\\Nowhere", LOG_VRB));
  EXPECT_EQ(regGetDword(HKEY_LOCAL_MACHINE, kKey, "Long", &dw, true), (DWORD)ERROR_MORE_DATA);
  EXPECT_TRUE(Logged("Cannot get reg. key:Software\\Brenn Software\\Test\\Long, error code:0x000000EA", LOG_MIN));
  char sz[32];
  EXPECT_EQ(regGetString(HKEY_LOCAL_MACHINE, kKey, "Name", sz, sizeof(sz), true), (DWORD)ERROR_SUCCESS);
  EXPECT_TRUE(Logged("Get registry: Software\\Brenn Software\\Test\\Name=tovak!"));
  size_t nLines = m_lines.size();
  EXPECT_EQ(regGetString(HKEY_LOCAL_MACHINE, kKey, "Missing", sz, sizeof(sz), false), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(m_lines.size(), nLines);  // readers log only when asked

  EXPECT_TRUE(regValueExists(HKEY_LOCAL_MACHINE, kKey, nullptr));
  EXPECT_TRUE(regValueExists(HKEY_LOCAL_MACHINE, kKey, "Short"));
  EXPECT_FALSE(regValueExists(HKEY_LOCAL_MACHINE, kKey, "Missing"));
  EXPECT_FALSE(regValueExists(HKEY_LOCAL_MACHINE, "Software\\Nowhere", nullptr));
  EXPECT_TRUE(regDeleteValue(HKEY_LOCAL_MACHINE, kKey, "Short"));
  EXPECT_FALSE(regDeleteValue(HKEY_LOCAL_MACHINE, kKey, "Short"));
  EXPECT_FALSE(regDeleteValue(HKEY_LOCAL_MACHINE, "", "D"));

  // A limited user's setter fails with the system's error, always logged.
  ASSERT_TRUE(W32SetUserAccount("bob", FALSE));
  W32SetProcessIdentity("bob", 1);
  m_lines.clear();
  EXPECT_EQ(regSetString(HKEY_LOCAL_MACHINE, "Software\\Denied", "V", "x", false), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_TRUE(Logged("Cannot create reg. key:Software\\Denied", LOG_MIN));
}

TEST_F(RegHelperTest, KeyTreesAndKeyPaths) {
  // Malformed paths delete nothing: a root is never reached by accident.
  ASSERT_EQ(regCreateKey(HKEY_CLASSES_ROOT, "CLSID\\{x}"), (DWORD)ERROR_SUCCESS);
  // The paths are empty, or have a trailing, a leading or a doubled backslash. An empty part could
  // stand for the parent key, and deleting that would take far more than was asked for.
  for (const char *psz : {"", "CLSID\\", "\\CLSID", "CLSID\\\\{x}"}) EXPECT_FALSE(regDeleteKeyTree(HKEY_CLASSES_ROOT, psz));
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\{x}"));

  // None of the levels below Software exists yet, so the call has to create four keys.
  EXPECT_TRUE(regCreateKeyPath(HKEY_LOCAL_MACHINE, "Software\\Tree\\a\\b\\c"));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Tree\\a\\b\\c"));
  EXPECT_FALSE(regCreateKeyPath(HKEY_LOCAL_MACHINE, std::string(300, 'k').c_str()));  // refused, not overrun
  EXPECT_TRUE(regDeleteKeyTree(HKEY_LOCAL_MACHINE, "Software\\Tree"));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Tree"));
  EXPECT_FALSE(regDeleteKeyTree(HKEY_LOCAL_MACHINE, "Software\\Tree"));  // no key to open

  // 201 passes over the first sub-key: 201 sub-keys go whole, of 300 the other 99 stay.
  for (int n : {201, 300}) {
    std::string strBase = "Software\\Wide" + std::to_string(n);
    HKEY hKey;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, strBase.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey,
                              nullptr),
              ERROR_SUCCESS);
    for (int i = 0; i < n; ++i) {
      HKEY hSub;
      // The names have equal length (k1000, k1001 and so on), so each is unique and their order is
      // the same by name and by number.
      ASSERT_EQ(RegCreateKeyExA(hKey, ("k" + std::to_string(1000 + i)).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                &hSub, nullptr),
                ERROR_SUCCESS);
      RegCloseKey(hSub);
    }
    RegCloseKey(hKey);
    // The result is true for both sizes, so the two checks below are what tells a whole deletion
    // from a partial one. The key itself can go only when no sub-key is left.
    EXPECT_TRUE(regDeleteKeyTree(HKEY_LOCAL_MACHINE, strBase.c_str()));
    EXPECT_EQ(SubKeyCount(HKEY_LOCAL_MACHINE, strBase.c_str()), n == 201 ? 0u : 99u);
    EXPECT_EQ(KeyExists(HKEY_LOCAL_MACHINE, strBase.c_str()), n == 300);
  }
}

TEST_F(RegHelperTest, RunValuesAppPathsAndTheContextMenu) {
  SKIP_UNDER_WINE("its short names are hashes (\"PROG~FBU\" for \"PROGRA~1\")");
  ASSERT_TRUE(CreateDirectoryA("C:\\Program Files\\Brenn Software", nullptr));
  PutFile("C:\\Program Files\\Brenn Software\\tovakmon.exe", "MZ");
  regSetRunValue(HKEY_LOCAL_MACHINE, "tovak", "C:\\Program Files\\Brenn Software\\tovakmon.exe", "/a", false, false);
  EXPECT_EQ(GetRaw(HKEY_LOCAL_MACHINE, REG_RUN_KEY, "tovak"), std::string("C:\\PROGRA~1\\BRENNS~1\\tovakmon.exe /a\0", 37));
  // A program that is not there yet keeps its long path, quoted, instead of an empty command.
  regSetRunValue(HKEY_CURRENT_USER, "later", "C:\\Program Files\\Brenn Software\\later.exe", nullptr, true, false);
  EXPECT_EQ(GetRaw(HKEY_CURRENT_USER, REG_RUNONCE_KEY, "later"),
            std::string("\"C:\\Program Files\\Brenn Software\\later.exe\"") + '\0');
  regDeleteRunValue(HKEY_LOCAL_MACHINE, "tovak", false);
  EXPECT_EQ(GetRaw(HKEY_LOCAL_MACHINE, REG_RUN_KEY, "tovak"), "<no value>");

  const char kApp[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\tovak.exe";
  ASSERT_EQ(regSetAppPath("C:\\Tovak4", "tovak.exe", false), (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(GetRaw(HKEY_LOCAL_MACHINE, kApp, "Path"), std::string("C:\\Tovak4\0", 10));
  EXPECT_EQ(GetRaw(HKEY_LOCAL_MACHINE, kApp, nullptr), std::string("C:\\Tovak4\\tovak.exe\0", 20));
  EXPECT_EQ(regDeleteAppPath("C:\\Other", "tovak.exe", false), (DWORD)ERROR_SUCCESS);  // another folder's entry stays
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kApp));
  EXPECT_EQ(regDeleteAppPath("c:\\TOVAK4", "tovak.exe", false), (DWORD)ERROR_SUCCESS);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kApp));
  EXPECT_EQ(regDeleteAppPath("C:\\Tovak4", "tovak.exe", false), (DWORD)ERROR_FILE_NOT_FOUND);

  const char kClass[] = "{6C5E3A10-0000-4000-8000-00000000AB12}";
  shlRegisterContextMenu("TovakShell", kClass, "C:\\Tovak4\\shellext.dll", false);
  std::string strServer = std::string("CLSID\\") + kClass + "\\InProcServer32";
  EXPECT_EQ(GetRaw(HKEY_CLASSES_ROOT, strServer.c_str(), "ThreadingModel"), std::string("Apartment\0", 10));
  EXPECT_EQ(GetRaw(HKEY_CLASSES_ROOT, "*\\shellex\\ContextMenuHandlers\\TovakShell", nullptr),
            std::string(kClass) + '\0');
  EXPECT_EQ(GetRaw(HKEY_LOCAL_MACHINE, REG_APPROVED_SHELLEX_KEY, kClass), std::string("TovakShell\0", 11));
  shlUnregisterContextMenu("TovakShell", kClass);
  for (const char *psz : {"*\\shellex\\ContextMenuHandlers\\TovakShell", "TovakShell\\ShellEx\\ContextMenuHandlers",
                          "Folder\\shellex\\ContextMenuHandlers\\TovakShell"})
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, psz)) << psz;
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + kClass).c_str()));
  EXPECT_EQ(GetRaw(HKEY_LOCAL_MACHINE, REG_APPROVED_SHELLEX_KEY, kClass), "<no value>");
}

TEST_F(RegHelperTest, VirtualDeviceDriverList) {
  NEEDS_MACHINE_CONTROL("a Windows 98 machine");
  auto vdd = [] { return GetRaw(HKEY_LOCAL_MACHINE, REG_VDD_KEY, "VDD"); };
  auto list = [](std::initializer_list<const char *> entries) {
    std::string str;
    for (const char *p : entries) str += std::string(p) + '\0';
    return str + '\0';
  };
  // Absent value: the list is made with the one driver.
  EXPECT_EQ(regAddVdd("C:\\T\\qtxMonVd.dll"), 0u);
  EXPECT_EQ(vdd(), list({"C:\\T\\qtxMonVd.dll"}));
  DWORD dwType = 0;
  GetRaw(HKEY_LOCAL_MACHINE, REG_VDD_KEY, "VDD", &dwType);
  EXPECT_EQ(dwType, (DWORD)REG_MULTI_SZ);

  struct Case {
    std::string before;
    const char *pszAdd;
    DWORD dwResult;
    std::string after;
  } cases[] = {
      {std::string("\0\0", 2), "B.dll", 0, list({"B.dll"})},
      {list({"A", "B"}), "C:\\x\\vd.dll", 0, list({"A", "B", "C:\\x\\vd.dll"})},
      {list({"A", "c:\\X\\VD.DLL"}), "C:\\x\\vd.dll", 0, list({"A", "c:\\X\\VD.DLL"})},  // listed once only
      {std::string("A\0B", 3), "C", ERROR_INVALID_DATA, std::string("A\0B", 3)},            // malformed: left alone
  };
  for (const Case &c : cases) {
    ASSERT_EQ(SetRaw(HKEY_LOCAL_MACHINE, REG_VDD_KEY, "VDD", REG_MULTI_SZ, c.before), (DWORD)ERROR_SUCCESS);
    EXPECT_EQ(regAddVdd(c.pszAdd), c.dwResult) << c.pszAdd;
    EXPECT_EQ(vdd(), c.after) << c.pszAdd;
  }

  // Removal ignores case, takes at most 20 entries per call and leaves 0, 0 when all went.
  std::string strMany;
  for (int i = 0; i < 25; ++i) strMany += "C:\\p" + std::to_string(i) + "\\qtxMonVD.DLL" + '\0';
  ASSERT_EQ(SetRaw(HKEY_LOCAL_MACHINE, REG_VDD_KEY, "VDD", REG_MULTI_SZ, "keep.dll" + std::string(1, '\0') + strMany + '\0'),
            (DWORD)ERROR_SUCCESS);
  EXPECT_TRUE(regRemoveVdd("qtxmonvd.dll"));
  std::string strLeft = vdd();
  EXPECT_EQ(std::count(strLeft.begin(), strLeft.end(), '\0'), 1 + 5 + 1);
  EXPECT_EQ(strLeft.substr(0, 9), std::string("keep.dll\0", 9));
  EXPECT_TRUE(regRemoveVdd("qtxmonvd.dll"));
  EXPECT_TRUE(regRemoveVdd("keep.dll"));
  EXPECT_EQ(vdd(), std::string("\0\0", 2));
  EXPECT_TRUE(regRemoveVdd("p.dll"));  // nothing matches: written back unchanged
  ASSERT_EQ(SetRaw(HKEY_LOCAL_MACHINE, REG_VDD_KEY, "VDD", REG_MULTI_SZ, std::string("A", 1)), (DWORD)ERROR_SUCCESS);
  EXPECT_FALSE(regRemoveVdd("A"));

  // Windows 9x has no such list: nothing is done.
  UseProfile("98");
  EXPECT_EQ(regAddVdd("C:\\T\\vd.dll"), 0u);
  EXPECT_TRUE(regRemoveVdd("vd.dll"));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, REG_VDD_KEY));
}

TEST_F(RegHelperTest, IniDefaultsAndSectionCopies) {
  PutFile("C:\\t.ini", "[Common]\r\nLanguage=1029\r\nProxy = on\r\n");
  // The last argument tells whether an existing value is replaced. It is false here, so 1029
  // stays; the later call with true changes it to 1033. Only "Speed", which is missing, is added
  // by these three calls.
  iniWriteDefault("Common", "LANGUAGE", "1033", "C:\\t.ini", false);  // there in other capitals: kept
  iniWriteDefault("Common", "proxy", "off", "C:\\t.ini", false);
  iniWriteDefault("Common", "Speed", "33", "C:\\t.ini", false);
  char sz[64];
  GetPrivateProfileStringA("Common", "Language", "", sz, sizeof(sz), "C:\\t.ini");
  EXPECT_STREQ(sz, "1029");
  GetPrivateProfileStringA("Common", "Proxy", "", sz, sizeof(sz), "C:\\t.ini");
  EXPECT_STREQ(sz, "on");
  GetPrivateProfileStringA("Common", "Speed", "", sz, sizeof(sz), "C:\\t.ini");
  EXPECT_STREQ(sz, "33");
  iniWriteDefault("Common", "LANGUAGE", "1033", "C:\\t.ini", true);
  GetPrivateProfileStringA("Common", "Language", "", sz, sizeof(sz), "C:\\t.ini");
  EXPECT_STREQ(sz, "1033");

  PutFile("C:\\admin.ini", "[Common.setupini]\r\nSpeed=64\r\nbad line\r\nNew=a=b\r\n");
  // Values from the source win, so Speed goes from 33 to 64. A line without "=" is skipped and
  // does not end the copy, as the key after it arrives.
  iniCopySection("Common.setupini", "C:\\admin.ini", "Common", "C:\\t.ini");
  GetPrivateProfileStringA("Common", "Speed", "", sz, sizeof(sz), "C:\\t.ini");
  EXPECT_STREQ(sz, "64");
  GetPrivateProfileStringA("Common", "New", "", sz, sizeof(sz), "C:\\t.ini");
  EXPECT_STREQ(sz, "a=b");  // split at the first "="
  GetPrivateProfileStringA("Common", "Proxy", "", sz, sizeof(sz), "C:\\t.ini");
  EXPECT_STREQ(sz, "on");  // keys the source lacks stay
}

TEST_F(RegHelperTest, KeyDeletedInEveryUsersRegistry) {
  NEEDS_MACHINE_CONTROL("other user accounts");
  const char kDoomed[] = "AppEvents\\Schemes\\Apps\\Tovak";
  const char kProfiles[] = "C:\\Documents and Settings";
  // The logged-on user's, the default profile's, and an offline user's hive with the key.
  ASSERT_EQ(regCreateKey(HKEY_CURRENT_USER, kDoomed), (DWORD)ERROR_SUCCESS);
  ASSERT_EQ(regCreateKey(HKEY_USERS, (std::string(".DEFAULT\\") + kDoomed).c_str()), (DWORD)ERROR_SUCCESS);
  ASSERT_TRUE(W32SetUserAccount("alice", FALSE));
  BYTE sid[SECURITY_MAX_SID_SIZE];
  DWORD cbSid = sizeof(sid), cchDomain = 32;
  char szDomain[32];
  SID_NAME_USE use;
  ASSERT_TRUE(LookupAccountNameA(nullptr, "alice", sid, &cbSid, szDomain, &cchDomain, &use));
  char *pszSid = nullptr;
  ASSERT_TRUE(ConvertSidToStringSidA(sid, &pszSid));
  std::string strAlice = pszSid;
  LocalFree(pszSid);
  ASSERT_TRUE(CreateDirectoryA((std::string(kProfiles) + "\\alice").c_str(), nullptr));

  // Hives need the restore and backup privileges: without them the load is refused.
  std::string strAliceHive = std::string(kProfiles) + "\\alice\\NtUser.dat";
  EXPECT_EQ(RegLoadKeyA(HKEY_USERS, "Prep", strAliceHive.c_str()), ERROR_PRIVILEGE_NOT_HELD);
  ASSERT_EQ(secEnablePrivilege("SeRestorePrivilege"), 0u);
  ASSERT_EQ(secEnablePrivilege("SeBackupPrivilege"), 0u);
  ASSERT_EQ(RegLoadKeyA(HKEY_USERS, "Prep", strAliceHive.c_str()), ERROR_SUCCESS);
  ASSERT_EQ(regCreateKey(HKEY_USERS, (std::string("Prep\\") + kDoomed).c_str()), (DWORD)ERROR_SUCCESS);
  ASSERT_EQ(regCreateKey(HKEY_USERS, "Prep\\Software\\Kept"), (DWORD)ERROR_SUCCESS);
  ASSERT_EQ(RegUnLoadKeyA(HKEY_USERS, "Prep"), ERROR_SUCCESS);

  const std::string strList = REG_PROFILE_LIST_NT_KEY;
  SetRaw(HKEY_LOCAL_MACHINE, (strList + "\\" + strAlice).c_str(), "ProfileImagePath", REG_EXPAND_SZ,
         std::string("%SystemDrive%\\Documents and Settings\\alice") + '\0');
  SetRaw(HKEY_LOCAL_MACHINE, (strList + "\\S-1-5-21-1-2-3-1099").c_str(), "ProfileImagePath", REG_EXPAND_SZ,
         std::string(kProfiles) + "\\gone" + '\0');

  m_lines.clear();
  EXPECT_EQ(regDeleteKeyAllUsers(kDoomed), 0u);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kDoomed));  // through the sharing-violation fallback
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "AppEvents\\Schemes\\Apps"));
  EXPECT_FALSE(KeyExists(HKEY_USERS, (std::string(".DEFAULT\\") + kDoomed).c_str()));
  EXPECT_TRUE(Logged("Load registry hive ERROR_SHARING_VIOLATION"));
  EXPECT_TRUE(Logged("RegLoadKey(HKEY_USERS, Kv_" + strAlice + ", " + strAliceHive + ")"));
  EXPECT_TRUE(Logged("RegUnloadKey"));
  EXPECT_TRUE(Logged("Cannot load registry hive C:\\Documents and Settings\\gone\\NtUser.dat, err=3."));
  EXPECT_FALSE(KeyExists(HKEY_USERS, ("Kv_" + strAlice).c_str()));  // unloaded again

  // The offline hive lost the key and kept the rest.
  ASSERT_EQ(RegLoadKeyA(HKEY_USERS, "Check", strAliceHive.c_str()), ERROR_SUCCESS);
  EXPECT_FALSE(KeyExists(HKEY_USERS, (std::string("Check\\") + kDoomed).c_str()));
  EXPECT_TRUE(KeyExists(HKEY_USERS, "Check\\Software\\Kept"));
  EXPECT_EQ(RegUnLoadKeyA(HKEY_USERS, "Check"), ERROR_SUCCESS);
}

TEST_F(RegHelperTest, UserHiveOpening) {
  HKEY hList;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, REG_PROFILE_LIST_NT_KEY, 0, KEY_READ, &hList), ERROR_SUCCESS);
  char szHive[260] = "";
  // Without a user the result is the predefined HKEY_CURRENT_USER, which is not closed here. The
  // default profile below comes back as an opened key, which the caller has to close.
  EXPECT_EQ(regOpenUserHive(nullptr, hList, false, szHive), HKEY_CURRENT_USER);
  HKEY hDefault = regOpenUserHive(nullptr, hList, true, szHive);
  EXPECT_NE(hDefault, nullptr);
  RegCloseKey(hDefault);
  // An identifier that is not in the profile list gives null, and the hive name stays empty, so
  // there is nothing to unload afterwards.
  EXPECT_EQ(regOpenUserHive("S-1-5-21-0-0-0-4242", hList, false, szHive), nullptr);
  EXPECT_TRUE(Logged("Cannot open registry profile:S-1-5-21-0-0-0-4242", LOG_VRB));
  EXPECT_STREQ(szHive, "");
  RegCloseKey(hList);
}

}  // namespace
