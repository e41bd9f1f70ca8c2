#include <gtest/gtest.h>

#include <string.h>
#include <string>

#include "machine_control.h"
#include "foundation/textutil.h"
#include "foundation_fixture.h"

TEST(Passwords, EncodedForm) {
  char sz[64];
  EncodePassword(sz, "foo");
  EXPECT_STREQ(sz, "b?Zm9v");
  EncodePassword(sz, "");
  EXPECT_STREQ(sz, "");
  EncodePassword(sz, nullptr);
  EXPECT_STREQ(sz, "");
}

TEST(Passwords, DecodeEveryPlainAndEncodedForm) {
  struct Case {
    const char *pszStored;
    DWORD cbOut;
    const char *pszPassword;
    DWORD dwResult;
  } cases[] = {
      {"", 16, "", 0},
      {"b?", 16, "", 0},                 // the prefix alone is the empty password
      {"b?Zm9v", 16, "foo", 0},
      {"B?Zm9v", 16, "foo", 0},          // the prefix in either case
      {"b?Zm9v", 4, "foo", 0},           // exactly room for the NUL
      {"b?Zm9v", 3, "", 122},            // no room for the NUL
      {"b?Zm9vYmFy", 4, "", 122},        // the decoder's own overflow
      {"b?Zm9vY", 16, "foo", 87},        // cut group: the whole groups are kept
      {"b?Zm8AYmFy", 16, "fo", 0},       // up to the first NUL
      {"secret", 16, "secret", 0},       // plain text as an administrator wrote it
      {"B!Zm9v", 16, "B!Zm9v", 0},
      {"secret", 6, "", 122},            // a plain password is never cut into another one
  };
  for (const Case &c : cases) {
    char sz[32];
    memset(sz, 'x', sizeof(sz));
    EXPECT_EQ(DecodePassword(sz, c.pszStored, c.cbOut), c.dwResult) << c.pszStored << " " << c.cbOut;
    EXPECT_STREQ(sz, c.pszPassword) << c.pszStored << " " << c.cbOut;
  }
}

class ProtectedPasswords : public FoundationTest {};

TEST_F(ProtectedPasswords, RoundTripThroughTheSystemsDataProtection) {
  char szStored[1024];
  ProtectPassword(szStored, sizeof(szStored), "pa$$w0rd");
  ASSERT_EQ(std::string(szStored, 2), "p?");
  char szPassword[64];
  EXPECT_EQ(DecodePassword(szPassword, szStored, sizeof(szPassword)), 0u);
  EXPECT_STREQ(szPassword, "pa$$w0rd");
  szStored[0] = 'P';  // the prefix in either case
  DecodePassword(szPassword, szStored, sizeof(szPassword));
  EXPECT_STREQ(szPassword, "pa$$w0rd");

  // Room for the blob but not for the password: the empty password.
  char szShort[4];
  EXPECT_NE(DecodePassword(szShort, szStored, sizeof(szShort)), 0u);
  EXPECT_STREQ(szShort, "");
}

TEST_F(ProtectedPasswords, EmptyPasswordAndTooSmallOutputGiveTheEmptyText) {
  char sz[1024] = "x";
  ProtectPassword(sz, sizeof(sz), "");
  EXPECT_STREQ(sz, "");
  char szSmall[8] = "x";
  ProtectPassword(szSmall, sizeof(szSmall), "pa$$w0rd");
  EXPECT_STREQ(szSmall, "");
}

TEST_F(ProtectedPasswords, ATamperedBlobGivesTheEmptyPassword) {
  SKIP_UNDER_WINE("CryptUnprotectData takes a blob changed in its middle");
  char szStored[1024];
  ProtectPassword(szStored, sizeof(szStored), "pa$$w0rd");
  ASSERT_GT(strlen(szStored), 20u);
  char &c = szStored[strlen(szStored) / 2];
  c = c == 'A' ? 'B' : 'A';
  char szPassword[64] = "x";
  EXPECT_NE(DecodePassword(szPassword, szStored, sizeof(szPassword)), 0u);
  EXPECT_STREQ(szPassword, "");
}

TEST_F(ProtectedPasswords, AnyAccountOfTheMachineButNoOtherMachine) {
  NEEDS_MACHINE_CONTROL("other user accounts and machines");
  char szStored[1024];
  ProtectPassword(szStored, sizeof(szStored), "pa$$w0rd");
  ASSERT_EQ(std::string(szStored, 2), "p?");

  ASSERT_TRUE(W32SetUserAccount("other", FALSE));
  W32SetProcessIdentity("other", 1);
  char szPassword[64] = "x";
  DecodePassword(szPassword, szStored, sizeof(szPassword));
  W32SetProcessIdentity(nullptr, 0);
  EXPECT_STREQ(szPassword, "pa$$w0rd");

  MakeMachine(DefaultProfile());
  EXPECT_NE(DecodePassword(szPassword, szStored, sizeof(szPassword)), 0u);
  EXPECT_STREQ(szPassword, "");
}

TEST_F(ProtectedPasswords, EncodedFormWhereTheExportIsMissing) {
  NEEDS_MACHINE_CONTROL("a system DLL export taken away");
  ASSERT_TRUE(W32SetModuleExport("crypt32.dll", "CryptProtectData", FALSE));
  char sz[64];
  ProtectPassword(sz, sizeof(sz), "foo");
  EXPECT_STREQ(sz, "b?Zm9v");
}

// Windows NT 4.0 has no data protection: the encoded form is written instead.
class PasswordsWithoutDataProtection : public FoundationTest {
protected:
  void SetUp() override {
    NEEDS_MACHINE_CONTROL("a Windows NT 4.0 machine");
    MakeMachine(DefaultProfile("NT4"));
  }
};

TEST_F(PasswordsWithoutDataProtection, FallBackToTheEncodedForm) {
  char sz[64];
  ProtectPassword(sz, sizeof(sz), "foo");
  EXPECT_STREQ(sz, "b?Zm9v");
  char szSmall[6];
  ProtectPassword(szSmall, sizeof(szSmall), "foo");  // "b?Zm9v" needs 7 bytes
  EXPECT_STREQ(szSmall, "");
  char szPassword[16] = "x";
  EXPECT_NE(DecodePassword(szPassword, "p?Zm9v", sizeof(szPassword)), 0u);
  EXPECT_STREQ(szPassword, "");
}
