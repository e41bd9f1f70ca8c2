#include <gtest/gtest.h>

#include <ctype.h>
#include <string.h>
#include <string>

#include <rpc.h>

#include "machine_control.h"
#include "foundation/textutil.h"
#include "foundation_fixture.h"

class Numbers : public FoundationTest {};

TEST_F(Numbers, GroupedInTheLocalesFormat) {
  char sz[32];
  EXPECT_EQ(FormatNumberInt64(0x409, 0, 1234567, nullptr, sz, sizeof(sz)), 10);  // with the NUL
  EXPECT_STREQ(sz, "1,234,567");
  FormatNumberInt64(0x407, 0, 1234567, nullptr, sz, sizeof(sz));
  EXPECT_STREQ(sz, "1.234.567");
  // The largest 64-bit value; read as signed it would come out as -1.
  FormatNumberInt64(0x409, 0, 18446744073709551615ull, nullptr, sz, sizeof(sz));
  EXPECT_STREQ(sz, "18,446,744,073,709,551,615");
  FormatNumberInt64(0x409, 0, 0, nullptr, sz, sizeof(sz));
  EXPECT_STREQ(sz, "0");
}

TEST_F(Numbers, PlainDigitsWhenTheGroupedTextDoesNotFit) {
  char sz[9];
  // "1,234,567" needs 10 bytes and only 9 are there. The fallback returns the 7 digits without the
  // NUL, whereas the grouped form counts it.
  EXPECT_EQ(FormatNumberInt64(0x409, 0, 1234567, nullptr, sz, sizeof(sz)), 7);
  EXPECT_STREQ(sz, "1234567");
  char szTiny[4];
  EXPECT_EQ(FormatNumberInt64(0x409, 0, 1234567, nullptr, szTiny, sizeof(szTiny)), 3);
  EXPECT_STREQ(szTiny, "123");  // cut, and still terminated
}

TEST_F(Numbers, DecimalsRoundedInTheLocalesFormat) {
  char sz[32];
  FormatNumberDouble(0x409, 0, 1234.5678, nullptr, sz, sizeof(sz), 2);
  EXPECT_STREQ(sz, "1,234.57");
  FormatNumberDouble(0x407, 0, 1234.5678, nullptr, sz, sizeof(sz), 2);
  EXPECT_STREQ(sz, "1.234,57");
  FormatNumberDouble(0x409, 0, 0.004, nullptr, sz, sizeof(sz), 2);
  EXPECT_STREQ(sz, "0.00");
  FormatNumberDouble(0x409, 0, -0.5, nullptr, sz, sizeof(sz), 2);
  EXPECT_STREQ(sz, "-0.50");
  // 1536 / 1024 is 1.5, so with no decimals this tells rounding (2) from cutting (1).
  FormatNumberDouble(0x409, 0, 1536.0 / 1024, nullptr, sz, sizeof(sz), 0);
  EXPECT_STREQ(sz, "2");
}

TEST_F(Numbers, AGivenFormatWinsOverTheLocale) {
  char szDecimal[] = ",", szThousand[] = " ";
  NUMBERFMTA format = {1, 1, 3, szDecimal, szThousand, 1};
  char sz[32];
  FormatNumberDouble(0x409, 0, 9876543.21, &format, sz, sizeof(sz), 1);
  EXPECT_STREQ(sz, "9 876 543,2");
  // The format asks for one decimal, and it applies to whole numbers too, hence the ",0".
  FormatNumberInt64(0x409, 0, 9876543, &format, sz, sizeof(sz));
  EXPECT_STREQ(sz, "9 876 543,0");
}

class Guids : public FoundationTest {
protected:
  void TearDown() override {
    // Undoes the status a test has set, so that it cannot reach the next test.
    W32SetUuidStatus(RPC_S_OK);
    FoundationTest::TearDown();
  }

  // Lower-case hexadecimal in groups of 8, 4, 4, 4 and 12, without braces.
  static void ExpectGuidText(const char *psz) {
    // The length comes first because the loop reads 36 characters without looking for the end.
    ASSERT_EQ(strlen(psz), 36u) << psz;
    for (int i = 0; i < 36; ++i) {
      if (i == 8 || i == 13 || i == 18 || i == 23) {
        EXPECT_EQ(psz[i], '-') << psz;
      } else {
        EXPECT_TRUE(isxdigit((unsigned char)psz[i]) && !isupper((unsigned char)psz[i])) << psz;
      }
    }
    EXPECT_STRNE(psz, "00000000-0000-0000-0000-000000000000");
  }
};

TEST_F(Guids, EveryCallMakesANewIdentifier) {
  char sz[GUID_STRING_SIZE], szOther[GUID_STRING_SIZE];
  ASSERT_EQ(CreateGuidString(sz), 0u);
  ASSERT_EQ(CreateGuidString(szOther), 0u);
  ExpectGuidText(sz);
  ExpectGuidText(szOther);
  EXPECT_STRNE(sz, szOther);
}

TEST_F(Guids, ALocalOnlyIdentifierIsAccepted) {
  NEEDS_MACHINE_CONTROL("the status of UuidCreate");
  W32SetUuidStatus(RPC_S_UUID_LOCAL_ONLY);
  char sz[GUID_STRING_SIZE];
  EXPECT_EQ(CreateGuidString(sz), 0u);
  ExpectGuidText(sz);
}

TEST_F(Guids, WithoutANetworkAddressEachMachineStillGetsItsOwnIdentifier) {
  NEEDS_MACHINE_CONTROL("the status of UuidCreate");
  W32SetUuidStatus(RPC_S_UUID_NO_ADDRESS);
  char sz[GUID_STRING_SIZE], szOther[GUID_STRING_SIZE];
  EXPECT_EQ(CreateGuidString(sz), (DWORD)RPC_S_UUID_NO_ADDRESS);
  EXPECT_EQ(CreateGuidString(szOther), (DWORD)RPC_S_UUID_NO_ADDRESS);
  ExpectGuidText(sz);
  EXPECT_EQ(sz[14], '4');  // a random identifier (version 4)
  EXPECT_STRNE(sz, szOther);
}
