// Universally unique identifiers: their text forms, the seeded source and injected statuses.
#include "machine_fixture.h"

#include <objbase.h>
#include <rpc.h>
#include <windows.h>

#include <string>

namespace {

class UuidTest : public ::testing::Test {
protected:
  void TearDown() override {
    W32SetUuidSeed(FALSE, 0);
    W32SetUuidStatus(RPC_S_OK);
  }

  static std::string Text(const UUID &u) {
    RPC_CSTR psz = nullptr;
    EXPECT_EQ(UuidToStringA(&u, &psz), RPC_S_OK);
    std::string str = reinterpret_cast<char *>(psz);
    EXPECT_EQ(RpcStringFreeA(&psz), RPC_S_OK);
    EXPECT_EQ(psz, nullptr);
    return str;
  }

  static std::string NewText() {
    UUID u;
    EXPECT_EQ(UuidCreate(&u), RPC_S_OK);
    return Text(u);
  }
};

TEST_F(UuidTest, RandomVersion4InLowerCaseWithoutBraces) {
  std::string str = NewText();
  ASSERT_EQ(str.size(), 36u);
  for (size_t i = 0; i < str.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) EXPECT_EQ(str[i], '-');
    else EXPECT_TRUE(isxdigit(BYTE(str[i])) && !isupper(BYTE(str[i]))) << str;
  }
  EXPECT_EQ(str[14], '4');
  EXPECT_NE(std::string("89ab").find(str[19]), std::string::npos);
  EXPECT_NE(NewText(), str);
}

TEST_F(UuidTest, SeededSourceRepeats) {
  W32SetUuidSeed(TRUE, 42);
  std::string a = NewText(), b = NewText();
  W32SetUuidSeed(TRUE, 42);
  EXPECT_EQ(NewText(), a);
  EXPECT_EQ(NewText(), b);
  EXPECT_NE(a, b);
  W32SetUuidSeed(TRUE, 43);
  EXPECT_NE(NewText(), a);
}

TEST_F(UuidTest, InjectedStatuses) {
  UUID u;
  W32SetUuidStatus(RPC_S_UUID_NO_ADDRESS);
  EXPECT_EQ(UuidCreate(&u), RPC_S_UUID_NO_ADDRESS);
  GUID g;
  EXPECT_EQ(CoCreateGuid(&g), HRESULT_FROM_WIN32(RPC_S_UUID_NO_ADDRESS));
  W32SetUuidStatus(RPC_S_UUID_LOCAL_ONLY);
  EXPECT_EQ(UuidCreate(&u), RPC_S_UUID_LOCAL_ONLY);
  EXPECT_EQ(CoCreateGuid(&g), S_OK);
  W32SetUuidStatus(RPC_S_OK);
  EXPECT_EQ(UuidCreate(&u), RPC_S_OK);
}

TEST_F(UuidTest, TextForms) {
  UUID u;
  const char szText[] = "6ba7b810-9dad-41d1-80b4-00c04fd430c8";
  ASSERT_EQ(UuidFromStringA(reinterpret_cast<RPC_CSTR>(const_cast<char *>(szText)), &u), RPC_S_OK);
  EXPECT_EQ(u.Data1, 0x6ba7b810u);
  EXPECT_EQ(u.Data4[7], 0xc8);
  EXPECT_EQ(Text(u), szText);
  WCHAR w[40];
  EXPECT_EQ(StringFromGUID2(u, w, 40), 39);
  EXPECT_EQ(std::u16string(w), u"{6BA7B810-9DAD-41D1-80B4-00C04FD430C8}");
  EXPECT_EQ(StringFromGUID2(u, w, 38), 0);
  for (const char *pszBad : {"{6ba7b810-9dad-41d1-80b4-00c04fd430c8}", "6ba7b810-9dad-41d1-80b4-00c04fd430c", "6ba7b810x9dad-41d1-80b4-00c04fd430c8",
                             "6ba7b810-9dad-41d1-80b4-00c04fd430cg"}) {
    SCOPED_TRACE(pszBad);
    EXPECT_EQ(UuidFromStringA(reinterpret_cast<RPC_CSTR>(const_cast<char *>(pszBad)), &u), RPC_S_INVALID_STRING_UUID);
  }
  EXPECT_EQ(UuidFromStringA(nullptr, &u), RPC_S_OK);
  EXPECT_EQ(Text(u), "00000000-0000-0000-0000-000000000000");
  RPC_STATUS status;
  EXPECT_TRUE(UuidIsNil(&u, &status));
}

}  // namespace
