/*
 * Checks a bit set that keeps its bits in 32-bit words, mostly by comparing its hexadecimal text.
 * A set is filled through SetBit, the fill argument, FromHex or Assign, then read back through
 * ToHex, Count and IsBitClear. The text covers whole words, lowest byte first, while Count looks
 * just at the declared bits, so the two can differ for a set of, say, 19 bits.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/bitset.h"

namespace {

std::string Hex(const BitSet &set) {
  char sz[256];
  EXPECT_TRUE(set.ToHex(sz, sizeof(sz)));
  return sz;
}

BitSet WithBits(int nBits, std::vector<int> bits) {
  BitSet set(nBits);
  for (int i : bits) set.SetBit(i, true);
  return set;
}

}  // namespace

TEST(BitSet, TextFormIsLowestByteFirst) {
  struct Case {
    int nBits;
    std::vector<int> bits;
    const char *pszHex;
  } cases[] = {
      {19, {3, 4, 6}, "58000000"},
      {19, {0, 8}, "01010000"},
      {40, {31, 32}, "0000008001000000"},
      {0, {}, ""},
  };
  for (const Case &c : cases) {
    // Bits 3, 4 and 6 give 0x08 + 0x10 + 0x40 = 0x58, the first byte of the text. With 40 bits,
    // bit 31 is the top of the fourth byte (80) and bit 32 starts the second word (01).
    BitSet set = WithBits(c.nBits, c.bits);
    EXPECT_EQ(Hex(set), c.pszHex) << c.nBits;
    EXPECT_EQ(set.Count(), (int)c.bits.size());
    BitSet back(c.nBits);
    EXPECT_TRUE(back.FromHex(c.pszHex));
    EXPECT_EQ(Hex(back), c.pszHex);
  }
}

TEST(BitSet, FillSetsTheWholeWordButCountsOnlyTheBits) {
  BitSet set(19, true);
  EXPECT_EQ(set.Count(), 19);
  EXPECT_EQ(Hex(set), "FFFFFFFF");
  set.ClearAll();
  EXPECT_EQ(set.Count(), 0);
  set.SetAll();
  EXPECT_EQ(set.Count(), 19);
}

TEST(BitSet, FromHexReadsWholeGroupsOnly) {
  BitSet set(19);
  set.SetBit(0, true);
  EXPECT_TRUE(set.FromHex("5800000001"));  // the trailing pair is not a whole group
  EXPECT_EQ(Hex(set), "58000000");
  EXPECT_FALSE(set.IsBitClear(3));
  EXPECT_FALSE(set.IsBitClear(4));
  EXPECT_FALSE(set.IsBitClear(6));
  EXPECT_EQ(set.Count(), 3);

  BitSet oneWord(32);
  oneWord.FromHex("0102030405060708");  // only as many words as the set has
  EXPECT_EQ(oneWord.GetWord(0), 0x04030201u);

  BitSet shortText(32, true);
  shortText.FromHex("0102");  // no whole group: everything clear
  EXPECT_EQ(shortText.Count(), 0);

  BitSet odd(32);
  // The pairs are "-1", "zz", " 7" and "5G". They read as -1 cut to FF, 00 for want of digits, 07
  // after a skipped blank and 05 up to the G; lowest byte first that makes 0x050700FF.
  odd.FromHex("-1zz 75G");  // each pair read as the C runtime reads a number
  EXPECT_EQ(odd.GetWord(0), 0x050700FFu);
}

TEST(BitSet, ToHexNeedsRoomForEveryWordAndTheTerminator) {
  BitSet set(40, true);
  char sz[17];
  memset(sz, 'x', sizeof(sz));
  // 40 bits take two words, so 16 digits and the NUL need 17 bytes. With one byte less the call
  // must fail and leave the x in place.
  EXPECT_FALSE(set.ToHex(sz, 16));
  EXPECT_EQ(sz[0], 'x');
  EXPECT_TRUE(set.ToHex(sz, 17));
  EXPECT_STREQ(sz, "FFFFFFFFFFFFFFFF");

  BitSet empty(0);
  char one[1] = {'x'};
  EXPECT_TRUE(empty.ToHex(one, 1));
  EXPECT_EQ(one[0], '\0');
}

TEST(BitSet, AssignTakesTheSmallerCount) {
  BitSet small(10, true);
  BitSet big(19, true);
  big.Assign(small);
  EXPECT_EQ(big.GetBitCount(), 10);
  EXPECT_EQ(big.Count(), 10);
  EXPECT_EQ(Hex(big), "FFFFFFFF");  // the words of the 10-bit set, storage bits included

  BitSet wide(64, true);
  BitSet narrow(19);
  narrow.SetBit(5, true);
  wide.Assign(narrow);
  EXPECT_EQ(wide.GetBitCount(), 19);
  EXPECT_EQ(Hex(wide), "20000000");  // one word now; the second stays cleared in storage
}

TEST(BitSet, AssigningASetToItselfKeepsIt) {
  BitSet set = WithBits(19, {3, 4, 6});
  BitSet &same = set;
  set.Assign(same);
  EXPECT_EQ(Hex(set), "58000000");
  EXPECT_EQ(set.GetBitCount(), 19);
}

TEST(BitSet, CopiesHaveTheirOwnBits) {
  BitSet original = WithBits(38, {1, 37});
  BitSet copy(original);
  copy.SetBit(1, false);
  EXPECT_FALSE(original.IsBitClear(1));
  EXPECT_TRUE(copy.IsBitClear(1));
  EXPECT_EQ(copy.GetBitCount(), 38);

  std::vector<BitSet> sets;
  // A growing vector copies or moves its earlier elements and destroys the old ones, so the counts
  // below would suffer if two sets shared storage.
  sets.push_back(original);
  sets.push_back(BitSet(4, true));
  sets.emplace_back(6);
  EXPECT_EQ(sets[0].Count(), 2);
  EXPECT_EQ(sets[1].Count(), 4);
  EXPECT_EQ(sets[2].Count(), 0);
}

TEST(BitSet, SetBitAndIsBitClear) {
  BitSet set(19);
  EXPECT_TRUE(set.IsBitClear(18));
  set.SetBit(18, true);
  EXPECT_FALSE(set.IsBitClear(18));
  set.SetBit(18, false);
  EXPECT_TRUE(set.IsBitClear(18));
}
