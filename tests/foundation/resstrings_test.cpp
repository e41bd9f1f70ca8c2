#include <gtest/gtest.h>

#include <string.h>
#include <string>

#include "foundation/textutil.h"
#include "foundation_fixture.h"

namespace {

HMODULE Self() { return GetModuleHandleA(nullptr); }

// Japanese "何も行われませんでした。" in code page 932: 12 characters, 24 bytes.
const char kJapaneseNothingDone[] =
    "\x89\xBD\x82\xE0\x8D\x73\x82\xED\x82\xEA\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81\x42";

}  // namespace

class ResourceStrings : public FoundationTest {};

TEST_F(ResourceStrings, ExactLanguageOrItsNeutralForm) {
  char sz[64];
  EXPECT_EQ(LoadStringLang(Self(), 2801, sz, sizeof(sz), 1033), 13);
  EXPECT_STREQ(sz, "Nothing done.");
  EXPECT_EQ(LoadStringLang(Self(), 2801, sz, sizeof(sz), 1031), 27);  // German under LANG_GERMAN neutral
  EXPECT_STREQ(sz, "Es wurde nichts ausgef\xFChrt.");
  EXPECT_EQ(LoadStringLang(Self(), 2250, sz, sizeof(sz), 0x409), 5);
  EXPECT_STREQ(sz, "Error");
}

TEST_F(ResourceStrings, MissingStringsLeaveTheBufferAlone) {
  char sz[16] = "untouched";
  EXPECT_EQ(LoadStringLang(Self(), 2801, sz, sizeof(sz), 1036), 0);  // no French table
  EXPECT_EQ(LoadStringLang(Self(), 2825, sz, sizeof(sz), 1033), 0);  // no such string in its block
  EXPECT_EQ(LoadStringLang(Self(), 2250, sz, sizeof(sz), 1053), 0);  // the tests' Swedish table lacks it
  EXPECT_EQ(LoadStringLang(Self(), 60000, sz, sizeof(sz), 1033), 0);  // no such block
  EXPECT_STREQ(sz, "untouched");
}

TEST_F(ResourceStrings, CutToTheBuffer) {
  // Six bytes hold five characters and the terminator. The result is still 13, so comparing it
  // with the buffer size reveals the cut.
  char sz[6];
  EXPECT_EQ(LoadStringLang(Self(), 2801, sz, sizeof(sz), 1033), 13);
  EXPECT_STREQ(sz, "Nothi");
}

TEST(AnsiToWide, CountsTheTerminator) {
  WCHAR wsz[8];
  EXPECT_EQ(AnsiToWide("abc", wsz, 8), 4);
  EXPECT_EQ(wsz[0], u'a');
  EXPECT_EQ(wsz[3], 0);
  EXPECT_EQ(AnsiToWide("abcdefghij", wsz, 8), 0);
}

class JapaneseStrings : public JapaneseMachineTest {};

TEST_F(JapaneseStrings, LengthInUnitsAndTheDoubleByteTextInFull) {
  char sz[64];
  // The result counts UTF-16 units, so it cannot size the ANSI buffer: these 12 units need 25
  // bytes with the terminator.
  EXPECT_EQ(LoadStringLang(Self(), 2801, sz, sizeof(sz), 1041), 12);
  EXPECT_STREQ(sz, kJapaneseNothingDone);
  EXPECT_EQ(strlen(sz), 24u);
}

TEST_F(JapaneseStrings, ACutNeverSplitsACharacter) {
  for (int cb = 1; cb <= 25; ++cb) {
    char sz[32];
    LoadStringLang(Self(), 2801, sz, cb, 1041);
    // One byte goes to the terminator and the rest is rounded down to whole pairs: cb = 4 leaves 3
    // bytes, so one character of 2; cb = 1 gives an empty string.
    size_t nExpected = (size_t)((cb - 1) / 2 * 2);
    EXPECT_EQ(strlen(sz), nExpected) << cb;
    EXPECT_EQ(std::string(sz), std::string(kJapaneseNothingDone, nExpected)) << cb;
  }
}
