// The registry: keys and values, the rules of Windows NT and 9x, the classes view, rights of a
// limited user, hives, several processes, and the .reg text.
#include "registry_fixture.h"

#include <windows.h>
#include <sddl.h>

#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

int RunTool(const std::string &strArgs, std::string *pOutput) { return RunMachineTool(strArgs, pOutput); }

class RegistryTest : public RegistryFixture {
protected:
  // Makes this process use a new machine of a named profile.
  void UseProfile(const char *pszName) {
    W32Profile p;
    ASSERT_TRUE(W32FindNamedProfile(pszName, &p));
    std::string strFolder = m_strRoot + "/" + pszName;
    if (!HostExists(strFolder)) {
      ASSERT_TRUE(W32CreateMachine(strFolder.c_str(), &p));
    }
    setenv("W32_MACHINE", strFolder.c_str(), 1);
    W32ReloadMachine();
  }

  // A value's bytes, or "<error N>".
  static std::string Value(HKEY hRoot, const char *pszPath, const char *pszName, DWORD *pdwType = nullptr) {
    HKEY h;
    if (LONG ls = RegOpenKeyExA(hRoot, pszPath, 0, KEY_QUERY_VALUE, &h)) return "<error " + std::to_string(ls) + ">";
    std::string str(4096, '\0');
    DWORD cb = DWORD(str.size()), dwType = 0;
    LONG ls = RegQueryValueExA(h, pszName, nullptr, &dwType, reinterpret_cast<BYTE *>(&str[0]), &cb);
    RegCloseKey(h);
    if (ls) return "<error " + std::to_string(ls) + ">";
    if (pdwType) *pdwType = dwType;
    str.resize(cb);
    return str;
  }

  static std::vector<std::string> SubKeys(HKEY h) {
    std::vector<std::string> names;
    char sz[300];
    for (DWORD i = 0;; ++i) {
      DWORD cch = sizeof sz;
      LONG ls = RegEnumKeyExA(h, i, sz, &cch, nullptr, nullptr, nullptr, nullptr);
      if (ls == ERROR_NO_MORE_ITEMS) break;
      EXPECT_EQ(ls, 0);
      if (ls) break;
      names.push_back(sz);
    }
    return names;
  }

  static void EnableHivePrivileges() {
    HANDLE hToken;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &hToken));
    for (const char *psz : {SE_RESTORE_NAME, SE_BACKUP_NAME}) {
      TOKEN_PRIVILEGES tp{};
      tp.PrivilegeCount = 1;
      ASSERT_TRUE(LookupPrivilegeValueA(nullptr, psz, &tp.Privileges[0].Luid));
      tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
      ASSERT_TRUE(AdjustTokenPrivileges(hToken, FALSE, &tp, 0, nullptr, nullptr));
    }
    CloseHandle(hToken);
  }

  static std::string CurrentUserSid() {
    HANDLE hToken;
    EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hToken));
    BYTE buf[256];
    DWORD cb = 0;
    EXPECT_TRUE(GetTokenInformation(hToken, TokenUser, buf, sizeof buf, &cb));
    CloseHandle(hToken);
    LPSTR psz = nullptr;
    EXPECT_TRUE(ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER *>(buf)->User.Sid, &psz));
    std::string str = psz ? psz : "";
    LocalFree(psz);
    return str;
  }
};

std::string Bytes(const char *p, size_t n) { return std::string(p, n); }
// A text with its terminator, as REG_SZ keeps it.
std::string Sz(const char *psz) { return std::string(psz, strlen(psz) + 1); }

TEST_F(RegistryTest, ValuesKeepTypesAndBytes) {
  DWORD dwDisp = 0;
  HKEY h = Create(HKEY_CURRENT_USER, "Software\\Tovak Test\\Values", &dwDisp);
  EXPECT_EQ(dwDisp, DWORD(REG_CREATED_NEW_KEY));
  RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\Tovak Test\\Values", &dwDisp));
  EXPECT_EQ(dwDisp, DWORD(REG_OPENED_EXISTING_KEY));

  const DWORD dwNumber = 0x12345678;
  const unsigned long long qw = 0x0102030405060708ULL;
  struct Case {
    const char *pszName;
    DWORD dwType;
    std::string data;
  } cases[] = {
      {"Text", REG_SZ, Bytes("abc", 4)},
      {"Number", REG_DWORD, Bytes(reinterpret_cast<const char *>(&dwNumber), 4)},
      {"Blob", REG_BINARY, Bytes("\0\1\2\0\xff", 5)},
      {"List", REG_MULTI_SZ, Bytes("a\0\0b\0\0", 6)},
      {"Path", REG_EXPAND_SZ, Bytes("%SystemRoot%\\x", 15)},
      {"Nothing", REG_NONE, ""},
      {"Big", REG_QWORD, Bytes(reinterpret_cast<const char *>(&qw), 8)},
      {"", REG_SZ, Bytes("default", 8)},
  };
  for (const Case &c : cases)
    ASSERT_EQ(RegSetValueExA(h, c.pszName, 0, c.dwType, reinterpret_cast<const BYTE *>(c.data.data()),
                             DWORD(c.data.size())), 0) << c.pszName;
  for (const Case &c : cases) {
    DWORD dwType = 99;
    EXPECT_EQ(Value(h, "", c.pszName, &dwType), c.data) << c.pszName;
    EXPECT_EQ(dwType, c.dwType) << c.pszName;
    DWORD cb = 0;
    EXPECT_EQ(RegQueryValueExA(h, c.pszName, nullptr, nullptr, nullptr, &cb), 0);  // the size alone
    EXPECT_EQ(cb, c.data.size()) << c.pszName;
  }
  // The default value by a null name; a buffer one byte short gives 234 and the size needed.
  char sz[8];
  DWORD cb = 7, dwType = 0;
  EXPECT_EQ(RegQueryValueExA(h, nullptr, nullptr, &dwType, reinterpret_cast<BYTE *>(sz), &cb), ERROR_MORE_DATA);
  EXPECT_EQ(cb, 8u);
  EXPECT_EQ(dwType, DWORD(REG_SZ));
  cb = sizeof sz;
  EXPECT_EQ(RegQueryValueExA(h, nullptr, nullptr, nullptr, reinterpret_cast<BYTE *>(sz), &cb), 0);
  EXPECT_STREQ(sz, "default");

  EXPECT_EQ(RegQueryValueExA(h, "Missing", nullptr, nullptr, nullptr, &cb), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValueA(h, "Text"), 0);
  EXPECT_EQ(RegDeleteValueA(h, "Text"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegSetValueExA(h, "Bad", 0, REG_BINARY, nullptr, 4), ERROR_NOACCESS);

  // RegSetValue and RegQueryValue work on the default value of a sub-key, which they make.
  EXPECT_EQ(RegSetValueA(h, "Sub\\Deeper", REG_SZ, "sub text", 0), 0);
  LONG lcb = sizeof sz;
  EXPECT_EQ(RegQueryValueA(h, "Sub", sz, &lcb), 0);  // no default value: the empty text
  EXPECT_STREQ(sz, "");
  EXPECT_EQ(lcb, 1);
  char szLong[32];
  lcb = sizeof szLong;
  EXPECT_EQ(RegQueryValueA(h, "Sub\\Deeper", szLong, &lcb), 0);
  EXPECT_STREQ(szLong, "sub text");
  EXPECT_EQ(lcb, 9);
  RegCloseKey(h);
}

TEST_F(RegistryTest, NamesIgnoreCaseAndEnumerationFollowsWindowsOrder) {
  HKEY h = Create(HKEY_CURRENT_USER, "Software\\MixedCase");
  for (const char *psz : {"b", "A", "_x", "C"}) RegCloseKey(Create(h, psz));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "SOFTWARE\\mixedcase\\c"));
  EXPECT_EQ(SubKeys(h), (std::vector<std::string>{"A", "b", "C", "_x"}));  // upper case order: '_' after 'Z'

  DWORD dw = 1;
  for (const char *psz : {"Zeta", "alpha", "ZETA", "Mid"}) {
    ASSERT_EQ(RegSetValueExA(h, psz, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&dw), 4), 0);
    ++dw;
  }
  // Values come in the order they were made; setting "ZETA" changed "Zeta" in its place.
  std::vector<std::string> names;
  std::vector<DWORD> numbers;
  char szName[8];
  for (DWORD i = 0;; ++i) {
    DWORD cch = sizeof szName, cb = 4, dwValue = 0;
    LONG ls = RegEnumValueA(h, i, szName, &cch, nullptr, nullptr, reinterpret_cast<BYTE *>(&dwValue), &cb);
    if (ls == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(ls, 0);
    EXPECT_EQ(cch, strlen(szName));
    names.push_back(szName);
    numbers.push_back(dwValue);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Zeta", "alpha", "Mid"}));
  EXPECT_EQ(numbers, (std::vector<DWORD>{3, 2, 4}));

  // Buffers that are too small.
  DWORD cch = 4, cb = 0;
  EXPECT_EQ(RegEnumValueA(h, 1, szName, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);  // "alpha"
  cch = sizeof szName;
  BYTE b;
  cb = 1;
  EXPECT_EQ(RegEnumValueA(h, 0, szName, &cch, nullptr, nullptr, &b, &cb), ERROR_MORE_DATA);
  EXPECT_EQ(cb, 4u);
  cch = 2;
  EXPECT_EQ(RegEnumKeyExA(h, 0, szName, &cch, nullptr, nullptr, nullptr, nullptr), 0);  // "A" fits in 2
  cch = 2;
  EXPECT_EQ(RegEnumKeyExA(h, 3, szName, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);  // "_x"
  EXPECT_EQ(RegEnumKeyA(h, 4, szName, sizeof szName), ERROR_NO_MORE_ITEMS);

  DWORD dwKeys, dwMaxKey, dwValues, dwMaxName, dwMaxData;
  EXPECT_EQ(RegQueryInfoKeyA(h, nullptr, nullptr, nullptr, &dwKeys, &dwMaxKey, nullptr, &dwValues, &dwMaxName,
                             &dwMaxData, nullptr, nullptr), 0);
  EXPECT_EQ(dwKeys, 4u);
  EXPECT_EQ(dwMaxKey, 2u);
  EXPECT_EQ(dwValues, 3u);
  EXPECT_EQ(dwMaxName, 5u);
  EXPECT_EQ(dwMaxData, 4u);
  RegCloseKey(h);
}

TEST_F(RegistryTest, PathsHandlesAndRights) {
  HKEY h;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "\\Software", 0, KEY_READ, &h), ERROR_BAD_PATHNAME);
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "\\Software\\X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
            ERROR_BAD_PATHNAME);
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\"));
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\NoSuchKey", 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(h, nullptr);
  std::string strLong(256, 'k');
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, strLong.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
            ERROR_INVALID_PARAMETER);
  strLong.pop_back();
  RegCloseKey(Create(HKEY_CURRENT_USER, strLong.c_str()));

  EXPECT_EQ(RegOpenKeyExA(reinterpret_cast<HKEY>(0x1234), "x", 0, KEY_READ, &h), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, nullptr, &h), 0);
  EXPECT_EQ(h, HKEY_CURRENT_USER);
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), 0);  // predefined keys stay usable
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software"));

  // A handle keeps the rights it was opened with.
  RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\Rights"));
  HKEY hRead, hWrite;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Rights", 0, KEY_READ, &hRead), 0);
  DWORD dw = 1, cb = 4;
  EXPECT_EQ(RegSetValueExA(hRead, "v", 0, REG_DWORD, reinterpret_cast<BYTE *>(&dw), 4), ERROR_ACCESS_DENIED);
  // Making a sub-key asks the key's security, not the handle's access.
  ASSERT_EQ(RegCreateKeyExA(hRead, "Child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr), 0);
  EXPECT_EQ(RegDeleteKeyA(h, ""), 0);
  RegCloseKey(h);
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Rights", 0, KEY_WRITE, &hWrite), 0);
  EXPECT_EQ(RegSetValueExA(hWrite, "v", 0, REG_DWORD, reinterpret_cast<BYTE *>(&dw), 4), 0);
  EXPECT_EQ(RegQueryValueExA(hWrite, "v", nullptr, nullptr, reinterpret_cast<BYTE *>(&dw), &cb), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegQueryValueExA(hRead, "v", nullptr, nullptr, reinterpret_cast<BYTE *>(&dw), &cb), 0);

  // A volatile key takes volatile keys only.
  HKEY hVolatile;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Volatile", 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &hVolatile, nullptr), 0);
  EXPECT_EQ(RegCreateKeyExA(hVolatile, "Child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
            ERROR_CHILD_MUST_BE_VOLATILE);
  RegCloseKey(hVolatile);

  // A key deleted under an open handle.
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Rights"), 0);
  EXPECT_EQ(RegQueryValueExA(hRead, "v", nullptr, nullptr, reinterpret_cast<BYTE *>(&dw), &cb), ERROR_KEY_DELETED);
  RegCloseKey(hRead);
  RegCloseKey(hWrite);
  EXPECT_EQ(RegCloseKey(hWrite), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, DeleteKeyFollowsThePlatform) {
  struct Case {
    const char *pszProfile;
    LONG lResult;        // deleting a key that has a sub-key
    bool bKeyRemains;
  } cases[] = {{"XP", ERROR_ACCESS_DENIED, true}, {"NT4", ERROR_ACCESS_DENIED, true}, {"98", 0, false}};
  for (const Case &c : cases) {
    UseProfile(c.pszProfile);
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Software\\Brenn\\Tree\\Leaf"));
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\brenn\\Tree"), c.lResult) << c.pszProfile;
    EXPECT_EQ(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Brenn\\Tree\\Leaf"), c.bKeyRemains) << c.pszProfile;
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Brenn\\Tree\\Leaf"), c.bKeyRemains ? 0 : ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Brenn\\Tree"), c.bKeyRemains ? 0 : ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Brenn\\Tree"));
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software"), ERROR_ACCESS_DENIED) << c.pszProfile;
  }
}

TEST_F(RegistryTest, ClassesRootMergesTheUsersClassesFromWindows2000On) {
  const char kMachineClasses[] = "Software\\Classes";
  ASSERT_EQ(RegSetValueA(HKEY_LOCAL_MACHINE, "Software\\Classes\\.tst", REG_SZ, "tstfile", 0), 0);
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, ".TST", ""), Sz("tstfile"));
  // A key made through the view lands in the machine's classes.
  RegCloseKey(Create(HKEY_CLASSES_ROOT, "CLSID\\{0A1B2C3D-0000-0000-0000-000000000001}\\InProcServer32"));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Classes\\CLSID\\{0A1B2C3D-0000-0000-0000-000000000001}"));
  // The user's classes come first.
  ASSERT_EQ(RegSetValueA(HKEY_CURRENT_USER, "Software\\Classes\\.tst", REG_SZ, "userfile", 0), 0);
  ASSERT_EQ(RegSetValueA(HKEY_CURRENT_USER, "Software\\Classes\\.own", REG_SZ, "ownfile", 0), 0);
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, ".tst", ""), Sz("userfile"));
  std::vector<std::string> keys = SubKeys(HKEY_CLASSES_ROOT);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), ".tst"), 1);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), ".own"), 1);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "CLSID"), 1);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end(), [](const std::string &a, const std::string &b) {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  }));
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, ".tst"), 0);  // the user's goes; the machine's shows again
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, ".tst", ""), Sz("tstfile"));

  UseProfile("98");  // one view of the machine's classes only
  ASSERT_EQ(RegSetValueA(HKEY_CURRENT_USER, "Software\\Classes\\.own", REG_SZ, "ownfile", 0), 0);
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ".own"));
  RegCloseKey(Create(HKEY_CLASSES_ROOT, ".new"));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, (std::string(kMachineClasses) + "\\.new").c_str()));
}

TEST_F(RegistryTest, LimitedUserCannotWriteTheMachine) {
  ASSERT_TRUE(W32SetUserAccount("Jana", FALSE));
  W32SetProcessIdentity("Jana", 1);
  HKEY h;
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\BRENN Software\\TestSetup", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &h, nullptr), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_ALL_ACCESS, &h), ERROR_ACCESS_DENIED);
  DWORD dw = 0;
  EXPECT_EQ(RegSetValueExA(HKEY_LOCAL_MACHINE, "regTest", 0, REG_DWORD, reinterpret_cast<BYTE *>(&dw), 4),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Run"), ERROR_ACCESS_DENIED);
  // Reading works, and RegCreateKey of a key that exists gives a handle that reads.
  EXPECT_NE(Value(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion", "ProductName")[0], '<');
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\Microsoft", &h), 0);
  EXPECT_EQ(RegSetValueExA(h, "x", 0, REG_DWORD, reinterpret_cast<BYTE *>(&dw), 4), ERROR_ACCESS_DENIED);
  RegCloseKey(h);
  // The user's own keys are the user's: made at the first use, with the user's shell folders.
  RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\Tovak"));
  EXPECT_EQ(Value(HKEY_USERS, (CurrentUserSid() + "\\Software\\Tovak").c_str(), "x"), "<error 2>");
  EXPECT_EQ(Value(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Desktop"),
            Sz("C:\\Documents and Settings\\Jana\\Desktop"));
  EXPECT_TRUE(HostExists(DriveC("Documents and Settings/Jana/Desktop")));
  EXPECT_EQ(RegCreateKeyExA(HKEY_USERS, ".DEFAULT\\Software\\X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
            ERROR_ACCESS_DENIED);

  W32SetProcessIdentity(nullptr, 0);  // the administrator again
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Software\\BRENN Software\\TestSetup"));
}

TEST_F(RegistryTest, HivesLoadAndUnload) {
  const std::string strSid = CurrentUserSid();
  ASSERT_EQ(strSid.compare(0, 9, "S-1-5-21-"), 0) << strSid;
  EXPECT_TRUE(KeyExists(HKEY_USERS, (strSid + "\\Software").c_str()));
  EXPECT_TRUE(KeyExists(HKEY_USERS, ".DEFAULT"));
  std::string strPath = Value(HKEY_LOCAL_MACHINE, ("Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\" + strSid).c_str(),
                              "ProfileImagePath");
  EXPECT_EQ(strPath, Sz("%SystemDrive%\\Documents and Settings\\User"));

  // Without the restore and backup privileges enabled.
  EXPECT_EQ(RegLoadKeyA(HKEY_USERS, "Kv_x", "C:\\Documents and Settings\\Other\\NtUser.dat"), ERROR_PRIVILEGE_NOT_HELD);
  EnableHivePrivileges();
  // The logged-on user's hive is in use; so is a hive loaded already.
  EXPECT_EQ(RegLoadKeyA(HKEY_USERS, ("Kv_" + strSid).c_str(), "C:\\Documents and Settings\\User\\NtUser.dat"),
            ERROR_SHARING_VIOLATION);
  EXPECT_EQ(RegLoadKeyA(HKEY_USERS, "Kv_x", "C:\\No Such Folder\\NtUser.dat"), ERROR_PATH_NOT_FOUND);
  ASSERT_TRUE(CreateDirectoryA("C:\\Documents and Settings\\Other", nullptr));
  ASSERT_EQ(RegLoadKeyA(HKEY_USERS, "Kv_Other", "C:\\Documents and Settings\\Other\\NtUser.dat"), 0);
  EXPECT_TRUE(HostExists(DriveC("Documents and Settings/Other/NtUser.dat")));
  EXPECT_EQ(RegLoadKeyA(HKEY_USERS, "Kv_Again", "c:\\documents and settings\\other\\ntuser.dat"), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(RegLoadKeyA(HKEY_USERS, "kv_other", "C:\\Documents and Settings\\Other\\Second.dat"), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(RegLoadKeyA(HKEY_CURRENT_USER, "Kv_x", "C:\\x.dat"), ERROR_INVALID_PARAMETER);

  HKEY h = Create(HKEY_USERS, "Kv_Other\\AppEvents\\Schemes\\Apps\\Tovak");
  std::vector<std::string> users = SubKeys(HKEY_USERS);
  EXPECT_EQ(std::count(users.begin(), users.end(), "Kv_Other"), 1);
  EXPECT_EQ(RegUnLoadKeyA(HKEY_USERS, "Kv_Other"), ERROR_ACCESS_DENIED);  // a key of it is open
  RegCloseKey(h);
  EXPECT_EQ(RegUnLoadKeyA(HKEY_USERS, "Kv_Other"), 0);
  EXPECT_FALSE(KeyExists(HKEY_USERS, "Kv_Other"));
  EXPECT_EQ(RegUnLoadKeyA(HKEY_USERS, "Kv_Other"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegUnLoadKeyA(HKEY_USERS, ".DEFAULT"), ERROR_INVALID_PARAMETER);
  // The hive keeps what was written to it.
  ASSERT_EQ(RegLoadKeyA(HKEY_USERS, "Kv_Other", "C:\\Documents and Settings\\Other\\NtUser.dat"), 0);
  EXPECT_TRUE(KeyExists(HKEY_USERS, "Kv_Other\\AppEvents\\Schemes\\Apps\\Tovak"));
  EXPECT_EQ(RegUnLoadKeyA(HKEY_USERS, "Kv_Other"), 0);

  WriteHost(DriveC("notahive.dat"), "this is no registry file");
  EXPECT_EQ(RegLoadKeyA(HKEY_USERS, "Kv_Bad", "C:\\notahive.dat"), ERROR_NOT_REGISTRY_FILE);
  EXPECT_FALSE(KeyExists(HKEY_USERS, "Kv_Bad"));
}

TEST_F(RegistryTest, OtherProcessesSeeChangesAtOnce) {
  HKEY h = Create(HKEY_LOCAL_MACHINE, "Software\\Shared");
  DWORD dw = 7;
  ASSERT_EQ(RegSetValueExA(h, "FromParent", 0, REG_DWORD, reinterpret_cast<BYTE *>(&dw), 4), 0);

  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    DWORD dwChild = 0, cb = 4;
    bool bOk = RegQueryValueExA(h, "FromParent", nullptr, nullptr, reinterpret_cast<BYTE *>(&dwChild), &cb) == 0 &&
               dwChild == 7;
    dwChild = 8;
    bOk = bOk && RegSetValueExA(h, "FromChild", 0, REG_DWORD, reinterpret_cast<BYTE *>(&dwChild), 4) == 0;
    _exit(bOk ? 0 : 1);
  }
  int nStatus = 0;
  waitpid(pid, &nStatus, 0);
  ASSERT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0);
  DWORD cb = 4;
  EXPECT_EQ(RegQueryValueExA(h, "FromChild", nullptr, nullptr, reinterpret_cast<BYTE *>(&dw), &cb), 0);
  EXPECT_EQ(dw, 8u);

  // Processes that write at the same time wait for each other; nothing is lost.
  std::vector<pid_t> children;
  for (int nChild = 0; nChild < 3; ++nChild) {
    pid_t p = fork();
    ASSERT_GE(p, 0);
    if (p == 0) {
      bool bOk = true;
      for (DWORD i = 0; i < 100 && bOk; ++i) {
        std::string strKey = "Software\\Shared\\Child" + std::to_string(nChild) + "\\" + std::to_string(i);
        HKEY hKey;
        bOk = RegCreateKeyExA(HKEY_LOCAL_MACHINE, strKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey,
                              nullptr) == 0 &&
              RegSetValueExA(hKey, "i", 0, REG_DWORD, reinterpret_cast<BYTE *>(&i), 4) == 0;
        RegCloseKey(hKey);
      }
      _exit(bOk ? 0 : 1);
    }
    children.push_back(p);
  }
  for (pid_t p : children) {
    waitpid(p, &nStatus, 0);
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0);
  }
  for (int nChild = 0; nChild < 3; ++nChild) {
    HKEY hChild;
    ASSERT_EQ(RegOpenKeyExA(h, ("Child" + std::to_string(nChild)).c_str(), 0, KEY_READ, &hChild), 0);
    DWORD dwKeys = 0;
    RegQueryInfoKeyA(hChild, nullptr, nullptr, nullptr, &dwKeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr);
    EXPECT_EQ(dwKeys, 100u);
    RegCloseKey(hChild);
  }

  // Another program: the tool reads and writes the same registry.
  std::string strOut;
  ASSERT_EQ(RunTool("reg export '" + m_strMachine + "' 'HKLM\\Software\\shared'", &strOut), 0) << strOut;
  EXPECT_NE(strOut.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Shared]\n\"FromParent\"=dword:00000007\n"), std::string::npos)
      << strOut;
  WriteHost(m_strRoot + "/in.reg",
            "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Shared]\r\n\"FromTool\"=\"yes\"\r\n\"FromParent\"=-\r\n");
  ASSERT_EQ(RunTool("reg import '" + m_strMachine + "' '" + m_strRoot + "/in.reg'", &strOut), 0) << strOut;
  EXPECT_EQ(Value(h, "", "FromTool"), Sz("yes"));
  EXPECT_EQ(Value(h, "", "FromParent"), "<error 2>");
  RegCloseKey(h);

  WriteHost(m_strRoot + "/bad.reg", "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Shared]\r\n\"x\"=word:1\r\n");
  EXPECT_EQ(RunTool("reg import '" + m_strMachine + "' '" + m_strRoot + "/bad.reg'", &strOut), 2);
  EXPECT_NE(strOut.find("line 4"), std::string::npos) << strOut;
  EXPECT_EQ(RunTool("reg export '" + m_strRoot + "' HKLM", &strOut), 2);
  EXPECT_NE(strOut.find("no machine"), std::string::npos) << strOut;
}

// UTF-16LE with a byte-order mark and CR LF, from an ASCII text with LF line ends.
std::string RegFileBytes(const std::string &strText) {
  std::string str = "\xFF\xFE";
  for (char c : strText) {
    if (c == '\n') str += std::string("\r\0", 2);
    str += c;
    str += '\0';
  }
  return str;
}

TEST_F(RegistryTest, ExportWritesWindowsRegText) {
  HKEY h = Create(HKEY_CURRENT_USER, "Software\\Exp");
  auto set = [&](const char *pszName, DWORD dwType, const std::string &data) {
    ASSERT_EQ(RegSetValueExA(h, pszName, 0, dwType, reinterpret_cast<const BYTE *>(data.data()), DWORD(data.size())), 0);
  };
  std::string bin;
  for (int i = 0; i < 30; ++i) bin += char(i);
  const DWORD dwNumber = 0x12AB, dwZero = 0;
  set(nullptr, REG_SZ, Bytes("x", 2));
  set("Str", REG_SZ, Bytes("a\"b\\c", 6));
  set("Num", REG_DWORD, Bytes(reinterpret_cast<const char *>(&dwNumber), 4));
  set("Bin", REG_BINARY, bin);
  set("Multi", REG_MULTI_SZ, Bytes("a\0\0b\0\0", 6));
  set("Path", REG_EXPAND_SZ, Bytes("%SystemRoot%\\system32;%SystemRoot%", 35));
  HKEY hDeeper = Create(h, "Sub\\Deeper");
  ASSERT_EQ(RegSetValueExA(hDeeper, "N", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&dwZero), 4), 0);
  RegCloseKey(hDeeper);
  RegCloseKey(h);

  const std::string strExpected =
      "Windows Registry Editor Version 5.00\n"
      "\n"
      "[HKEY_CURRENT_USER\\Software\\Exp]\n"
      "@=\"x\"\n"
      "\"Str\"=\"a\\\"b\\\\c\"\n"
      "\"Num\"=dword:000012ab\n"
      "\"Bin\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\\\n"
      "  17,18,19,1a,1b,1c,1d\n"
      "\"Multi\"=hex(7):61,00,00,00,00,00,62,00,00,00,00,00\n"
      "\"Path\"=hex(2):25,00,53,00,79,00,73,00,74,00,65,00,6d,00,52,00,6f,00,6f,00,74,\\\n"
      "  00,25,00,5c,00,73,00,79,00,73,00,74,00,65,00,6d,00,33,00,32,00,3b,00,25,00,\\\n"
      "  53,00,79,00,73,00,74,00,65,00,6d,00,52,00,6f,00,6f,00,74,00,25,00,00,00\n"
      "\n"
      "[HKEY_CURRENT_USER\\Software\\Exp\\Sub]\n"
      "\n"
      "[HKEY_CURRENT_USER\\Software\\Exp\\Sub\\Deeper]\n"
      "\"N\"=dword:00000000\n"
      "\n";
  const std::string strFile = m_strRoot + "/exp.reg";
  ASSERT_TRUE(W32RegExport(nullptr, "HKCU\\software\\EXP", strFile.c_str(), 0));
  EXPECT_EQ(ReadHost(strFile), RegFileBytes(strExpected));

  // Read back in place of the deleted tree, the same text comes out again.
  HKEY hSoftware = Create(HKEY_CURRENT_USER, "Software");
  ASSERT_EQ(RegDeleteKeyA(hSoftware, "Exp\\Sub\\Deeper"), 0);
  ASSERT_EQ(RegDeleteKeyA(hSoftware, "Exp\\Sub"), 0);
  ASSERT_EQ(RegDeleteKeyA(hSoftware, "Exp"), 0);
  RegCloseKey(hSoftware);
  DWORD dwLine = 99;
  ASSERT_TRUE(W32RegImport(nullptr, strFile.c_str(), &dwLine)) << dwLine;
  ASSERT_TRUE(W32RegExport(nullptr, "HKEY_CURRENT_USER\\Software\\Exp", strFile.c_str(), 0));
  EXPECT_EQ(ReadHost(strFile), RegFileBytes(strExpected));

  // Another machine's registry, through a connected handle.
  W32Profile p;
  ASSERT_TRUE(W32FindNamedProfile("2000", &p));
  const std::string strOther = m_strRoot + "/other";
  ASSERT_TRUE(W32CreateMachine(strOther.c_str(), &p));
  WriteHost(strFile, "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Imported]\n\"A\"=\"b\"\n");
  ASSERT_TRUE(W32RegImport(strOther.c_str(), strFile.c_str(), nullptr));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Imported"));
  HKEY hOther;
  ASSERT_EQ(W32RegConnectMachine(strOther.c_str(), HKEY_LOCAL_MACHINE, &hOther), 0);
  EXPECT_EQ(Value(hOther, "Software\\Microsoft\\Windows NT\\CurrentVersion", "CurrentVersion"), Sz("5.0"));
  EXPECT_EQ(Value(hOther, "Software\\Imported", "A"), Sz("b"));
  RegCloseKey(hOther);
}

TEST_F(RegistryTest, NewMachinesHoldWhatWindowsHolds) {
  struct Case {
    const char *pszProfile, *pszVersionKey, *pszValue, *pszText;
  } cases[] = {
      {"XP", "Software\\Microsoft\\Windows NT\\CurrentVersion", "ProductName", "Microsoft Windows XP"},
      {"XP", "Software\\Microsoft\\Windows NT\\CurrentVersion", "CurrentVersion", "5.1"},
      {"XP", "Software\\Microsoft\\Windows NT\\CurrentVersion", "CurrentBuildNumber", "2600"},
      {"XP", "Software\\Microsoft\\Windows NT\\CurrentVersion", "CSDVersion", "Service Pack 2"},
      {"XP", "System\\CurrentControlSet\\Control\\ProductOptions", "ProductType", "WinNT"},
      {"XP", "Software\\Microsoft\\Internet Explorer", "Version", "6.0.2900.2180"},
      {"XP", "Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir", "C:\\Program Files"},
      {"XP", "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Common Programs",
       "C:\\Documents and Settings\\All Users\\Start Menu\\Programs"},
      {"Server", "System\\CurrentControlSet\\Control\\ProductOptions", "ProductType", "ServerNT"},
      {"NT4", "Software\\Microsoft\\Windows NT\\CurrentVersion", "CSDVersion", "Service Pack 6"},
      {"98", "Software\\Microsoft\\Windows\\CurrentVersion", "VersionNumber", "4.10.1998"},
      {"98", "Software\\Microsoft\\Windows\\CurrentVersion", "RegisteredOwner", "User"},
  };
  for (const Case &c : cases) {
    UseProfile(c.pszProfile);
    DWORD dwType = 0;
    EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, c.pszVersionKey, c.pszValue, &dwType), Sz(c.pszText))
        << c.pszProfile << " " << c.pszValue;
    EXPECT_EQ(dwType, DWORD(REG_SZ));
  }
  UseProfile("XP");
  DWORD dwType = 0;
  EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Windows", "CSDVersion", &dwType),
            Bytes("\0\2\0\0", 4));
  EXPECT_EQ(dwType, DWORD(REG_DWORD));
  EXPECT_EQ(Value(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", "ProxyEnable"),
            Bytes("\0\0\0\0", 4));
  EXPECT_EQ(Value(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                  "Local AppData"),
            Sz("C:\\Documents and Settings\\User\\Local Settings\\Application Data"));
  EXPECT_TRUE(HostExists(m_strRoot + "/XP/drive_c/Documents and Settings/User/Start Menu/Programs"));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_CONFIG, "Software"));
  UseProfile("98");
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\ProductOptions"));
  EXPECT_EQ(Value(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Desktop"),
            Sz("C:\\WINDOWS\\Desktop"));
  EXPECT_EQ(Value(HKEY_USERS, ".DEFAULT\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                  "Desktop"),
            Sz("C:\\WINDOWS\\Desktop"));
}

}  // namespace
