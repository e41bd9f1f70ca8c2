// Windows' rules of the registry functions where an emulation easily differs: which security
// creating and deleting a key asks, the terminators of texts, what a call leaves in its output
// parameters, the figures of RegQueryInfoKey, and the predefined keys.
#include "registry_fixture.h"

#include <windows.h>

#include <string>
#include <vector>

namespace {

using RegistryRules = RegistryFixture;

// The usual recursive delete: sub-keys first (always index 0, since each goes), then the key
// itself through its own handle, opened only to enumerate.
void DeleteTree(HKEY hParent, const char *pszKey) {
  HKEY h;
  if (RegOpenKeyExA(hParent, pszKey, 0, KEY_ENUMERATE_SUB_KEYS, &h)) return;
  char sz[256];
  for (int nPass = 0; nPass < 100; ++nPass) {
    DWORD cch = sizeof sz;
    if (RegEnumKeyExA(h, 0, sz, &cch, nullptr, nullptr, nullptr, nullptr)) break;
    DeleteTree(h, sz);
  }
  RegDeleteKeyA(h, "");
  RegCloseKey(h);
}

// Windows: making or deleting a sub-key is checked against the security of the key itself, not
// against the access of the handle the call came through.
TEST_F(RegistryRules, CreatingAndDeletingAskTheKeysSecurity) {
  struct Case {
    const char *pszWhat;
    REGSAM sam;
  } cases[] = {{"enumerate", KEY_ENUMERATE_SUB_KEYS}, {"query", KEY_QUERY_VALUE}, {"read", KEY_READ}, {"none", 0}};
  for (const Case &c : cases) {
    RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\Rules\\Key"));
    HKEY h;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Rules\\Key", 0, c.sam, &h), 0) << c.pszWhat;
    HKEY hSub;
    EXPECT_EQ(RegCreateKeyExA(h, "Sub", 0, nullptr, 0, KEY_READ, nullptr, &hSub, nullptr), 0) << c.pszWhat;
    RegCloseKey(hSub);
    EXPECT_EQ(RegDeleteKeyA(h, "Sub"), 0) << c.pszWhat;
    EXPECT_EQ(RegDeleteKeyA(h, ""), 0) << c.pszWhat;
    RegCloseKey(h);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Rules\\Key")) << c.pszWhat;
  }
  // A tree goes with handles that may only enumerate.
  RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\Rules\\Tree\\a\\b"));
  RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\Rules\\Tree\\c"));
  DeleteTree(HKEY_CURRENT_USER, "Software\\Rules\\Tree");
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Rules\\Tree"));
  // Where the key's own security refuses, the handle's access does not help.
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Software\\Rules\\Machine"));
  ASSERT_TRUE(W32SetUserAccount("bob", FALSE));
  W32SetProcessIdentity("bob", 1);
  HKEY h;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Rules\\Machine", 0, KEY_READ, &h), 0);
  HKEY hSub;
  EXPECT_EQ(RegCreateKeyExA(h, "Sub", 0, nullptr, 0, KEY_READ, nullptr, &hSub, nullptr), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyA(h, ""), ERROR_ACCESS_DENIED);
  RegCloseKey(h);
}

// Windows: a REG_SZ or REG_EXPAND_SZ text written without its terminator is stored with one;
// a text read into a buffer with room behind it gets a terminator there.
TEST_F(RegistryRules, TextsGetTheirTerminator) {
  HKEY h = Create(HKEY_CURRENT_USER, "Software\\Rules\\Texts");
  struct Case {
    const char *pszName;
    DWORD dwType;
    std::string written, stored;
  } cases[] = {
      {"plain", REG_SZ, "abc", std::string("abc\0", 4)},
      {"empty", REG_SZ, "", std::string("\0", 1)},
      {"expand", REG_EXPAND_SZ, "%x%", std::string("%x%\0", 4)},
      {"terminated", REG_SZ, std::string("abc\0", 4), std::string("abc\0", 4)},
      {"binary", REG_BINARY, "abc", "abc"},
      {"list", REG_MULTI_SZ, std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(RegSetValueExA(h, c.pszName, 0, c.dwType, (const BYTE *)c.written.data(), DWORD(c.written.size())), 0);
    char buf[16];
    memset(buf, 'X', sizeof buf);
    DWORD cb = sizeof buf;
    ASSERT_EQ(RegQueryValueExA(h, c.pszName, nullptr, nullptr, (BYTE *)buf, &cb), 0) << c.pszName;
    EXPECT_EQ(std::string(buf, cb), c.stored) << c.pszName;
    // A text stored without its terminator ("a\0b" of the list) gets one where there is room.
    bool bAdded = c.dwType != REG_BINARY && c.stored.back() != '\0';
    EXPECT_EQ(buf[cb], bAdded ? '\0' : 'X') << c.pszName;
  }
  // Without room the buffer ends where the data ends.
  char buf[4] = {'X', 'X', 'X', 'X'};
  DWORD cb = 3;
  ASSERT_EQ(RegQueryValueExA(h, "list", nullptr, nullptr, (BYTE *)buf, &cb), 0);
  EXPECT_EQ(buf[3], 'X');
  RegCloseKey(h);
}

// Windows: ERROR_MORE_DATA still returns the type and the size needed; a missing value gives
// size 0; one address may take both the type and the size (the size is what it holds after).
TEST_F(RegistryRules, OutputParametersOnMoreDataAndMissingValues) {
  HKEY h = Create(HKEY_CURRENT_USER, "Software\\Rules\\Out");
  const DWORD dwNumber = 7;
  ASSERT_EQ(RegSetValueExA(h, "text", 0, REG_SZ, (const BYTE *)"abcdef", 7), 0);
  ASSERT_EQ(RegSetValueExA(h, "number", 0, REG_DWORD, (const BYTE *)&dwNumber, 4), 0);
  struct Case {
    const char *pszName;
    DWORD cbBuffer;
    LONG lResult;
    DWORD dwType, cb;  // what the call leaves (type 99: untouched)
  } cases[] = {
      {"text", 16, ERROR_SUCCESS, REG_SZ, 7},
      {"text", 3, ERROR_MORE_DATA, REG_SZ, 7},
      {"number", 2, ERROR_MORE_DATA, REG_DWORD, 4},
      {"missing", 16, ERROR_FILE_NOT_FOUND, 99, 0},
  };
  for (const Case &c : cases) {
    char buf[16];
    DWORD dwType = 99, cb = c.cbBuffer;
    EXPECT_EQ(RegQueryValueExA(h, c.pszName, nullptr, &dwType, (BYTE *)buf, &cb), c.lResult) << c.pszName;
    EXPECT_EQ(dwType, c.dwType) << c.pszName;
    EXPECT_EQ(cb, c.cb) << c.pszName << " " << c.cbBuffer;
  }
  // One address for the type and the size: its value is the buffer's size going in.
  DWORD dw = 4, dwData = 0;
  EXPECT_EQ(RegQueryValueExA(h, "number", nullptr, &dw, (BYTE *)&dwData, &dw), 0);
  EXPECT_EQ(dw, 4u);
  EXPECT_EQ(dwData, 7u);

  // RegEnumValueA: a name too long, or data too long, gives ERROR_MORE_DATA with type and size.
  char szName[3], buf[16];
  DWORD cchName = sizeof szName, dwType = 99, cb = sizeof buf;
  EXPECT_EQ(RegEnumValueA(h, 1, szName, &cchName, nullptr, &dwType, (BYTE *)buf, &cb), ERROR_MORE_DATA);  // "number"
  EXPECT_EQ(dwType, DWORD(REG_DWORD));
  EXPECT_EQ(cb, 4u);
  char szLong[16];
  cchName = sizeof szLong, dwType = 99, cb = 2;
  EXPECT_EQ(RegEnumValueA(h, 0, szLong, &cchName, nullptr, &dwType, (BYTE *)buf, &cb), ERROR_MORE_DATA);
  EXPECT_STREQ(szLong, "text");
  EXPECT_EQ(dwType, DWORD(REG_SZ));
  EXPECT_EQ(cb, 7u);
  cchName = sizeof szLong, dwType = 99, cb = 5;
  EXPECT_EQ(RegEnumValueA(h, 2, szLong, &cchName, nullptr, &dwType, (BYTE *)buf, &cb), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(dwType, 99u);
  EXPECT_EQ(cb, 5u);
  RegCloseKey(h);
}

// Windows NT: RegQueryInfoKey gives names in characters and data in the bytes NT stores (a text
// in UTF-16), the length of a class name that does not fit (ERROR_MORE_DATA, with everything
// else filled), and the size of the key's security descriptor.
TEST_F(RegistryRules, QueryInfoKeyGivesWhatWindowsNtStores) {
  HKEY h = Create(HKEY_CURRENT_USER, "Software\\Rules\\Info", nullptr, "MyClass");
  RegCloseKey(Create(h, "Child"));
  RegCloseKey(Create(h, "A longer child"));
  ASSERT_EQ(RegSetValueExA(h, "t", 0, REG_SZ, (const BYTE *)"abcdef", 7), 0);      // 14 bytes in UTF-16
  ASSERT_EQ(RegSetValueExA(h, "b", 0, REG_BINARY, (const BYTE *)"0123456789", 10), 0);
  ASSERT_EQ(RegSetValueExA(h, "a longer name", 0, REG_DWORD, (const BYTE *)"1234", 4), 0);
  struct Case {
    DWORD cchClass;
    bool bBuffer;
    LONG lResult;
    DWORD cchAfter;
  } cases[] = {{16, true, ERROR_SUCCESS, 7}, {8, true, ERROR_SUCCESS, 7}, {7, true, ERROR_MORE_DATA, 7},
               {0, true, ERROR_MORE_DATA, 7}, {0, false, ERROR_SUCCESS, 7}};
  for (const Case &c : cases) {
    char szClass[16] = "";
    DWORD cch = c.cchClass, cKeys = 99, cbMaxKey = 99, cValues = 99, cbMaxName = 99, cbMaxData = 99, cbSd = 99;
    EXPECT_EQ(RegQueryInfoKeyA(h, c.bBuffer ? szClass : nullptr, &cch, nullptr, &cKeys, &cbMaxKey, nullptr, &cValues,
                               &cbMaxName, &cbMaxData, &cbSd, nullptr),
              c.lResult)
        << c.cchClass;
    EXPECT_EQ(cch, c.cchAfter) << c.cchClass;
    if (c.lResult == ERROR_SUCCESS && c.bBuffer) {
      EXPECT_STREQ(szClass, "MyClass");
    }
    EXPECT_EQ(cKeys, 2u);
    EXPECT_EQ(cbMaxKey, 14u);
    EXPECT_EQ(cValues, 3u);
    EXPECT_EQ(cbMaxName, 13u);
    EXPECT_EQ(cbMaxData, 14u);
    DWORD cbExpected = 0;
    EXPECT_EQ(RegGetKeySecurity(h, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                nullptr, &cbExpected),
              ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(cbSd, cbExpected);
    EXPECT_GT(cbSd, 20u);
  }
  RegCloseKey(h);
}

// Windows: RegOpenKeyEx of a predefined key with no sub-key ("" or NULL) gives the predefined
// handle itself, "\\" opens the key itself, a failure leaves *phkResult alone, and a predefined
// handle is known by its low 32 bits (what went through a DWORD on a 64-bit system).
TEST_F(RegistryRules, PredefinedKeys) {
  for (HKEY hRoot : {HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    for (const char *pszSub : {"", static_cast<const char *>(nullptr)}) {
      HKEY h = nullptr;
      EXPECT_EQ(RegOpenKeyExA(hRoot, pszSub, 0, KEY_READ, &h), 0);
      EXPECT_EQ(h, hRoot);
    }
  }
  HKEY h = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "\\", 0, KEY_READ, &h), 0);
  EXPECT_NE(h, HKEY_LOCAL_MACHINE);
  char sz[64];
  EXPECT_EQ(RegEnumKeyA(h, 0, sz, sizeof sz), 0);  // the first key of HKEY_LOCAL_MACHINE
  RegCloseKey(h);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "\\Software", 0, KEY_READ, &h), ERROR_BAD_PATHNAME);

  HKEY hKept = reinterpret_cast<HKEY>(uintptr_t(0x1234));
  h = hKept;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\No Such Key", 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(h, hKept);
  EXPECT_EQ(RegOpenKeyExA(reinterpret_cast<HKEY>(uintptr_t(0x4321)), "x", 0, KEY_READ, &h), ERROR_INVALID_HANDLE);
  EXPECT_EQ(h, hKept);

  const HKEY hZeroExtended = reinterpret_cast<HKEY>(uintptr_t(0x80000002u));
  ASSERT_NE(hZeroExtended, HKEY_LOCAL_MACHINE);
  ASSERT_EQ(RegOpenKeyExA(hZeroExtended, "Software\\Microsoft", 0, KEY_READ, &h), 0);
  RegCloseKey(h);
  EXPECT_EQ(RegCloseKey(hZeroExtended), 0);
  DWORD cKeys = 0;
  EXPECT_EQ(RegQueryInfoKeyA(reinterpret_cast<HKEY>(uintptr_t(0x80000001u)), nullptr, nullptr, nullptr, &cKeys,
                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
  EXPECT_GT(cKeys, 0u);
}

// Windows 2000 and later: a key made at the root of HKEY_CLASSES_ROOT is stored in the machine's
// classes; below a key of the user's classes it goes with its parent.
TEST_F(RegistryRules, NewClassesKeysGoToTheMachineUnlessTheirParentIsTheUsers) {
  HKEY h;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, ".tvtest", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(h);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Classes\\.tvtest", 0, KEY_READ, &h), ERROR_SUCCESS);
  RegCloseKey(h);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Classes\\.tvtest", 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Classes\\tvuser", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                            nullptr),
            ERROR_SUCCESS);
  RegCloseKey(h);
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "tvuser\\shell", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(h);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Classes\\tvuser\\shell", 0, KEY_READ, &h), ERROR_SUCCESS);
  RegCloseKey(h);
}

}  // namespace
