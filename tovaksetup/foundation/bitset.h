// A fixed-size set of numbered items (components, parts, packages, files, operations).
#ifndef TOVAKSETUP_BITSET_H
#define TOVAKSETUP_BITSET_H

#include <windows.h>

// Bit i lives in word i / 32 under the mask 1 << (i mod 32).  Bits of the last word at or above
// the bit count exist in storage: SetAll sets them, Count ignores them, ToHex writes them.
// The text form is, for each word in order, its four bytes lowest first as two upper-case
// hexadecimal digits each (bits 3, 4 and 6 of a one-word set read "58000000").
class BitSet {
public:
  explicit BitSet(int nBits, bool bFill = false);
  // A copy has the same bit count and bits, in storage of its own.
  BitSet(const BitSet &other);
  // A set moved from has no bits left.
  BitSet(BitSet &&other) noexcept;
  ~BitSet();
  // Assignment between sets of different sizes has its own rule: use Assign.
  BitSet &operator=(const BitSet &) = delete;

  void SetAll();
  void ClearAll();
  // Clears every bit, takes the smaller of the two bit counts (storage unchanged) and copies
  // the words that count covers.  Assigning a set to itself keeps it unchanged.
  BitSet &Assign(const BitSet &other);
  // Reads the text form; characters after the last whole group of eight are ignored.
  bool FromHex(const char *pszText);
  // Writes the text form; false (nothing written) when the buffer holds fewer than
  // 8 x words + 1 bytes.
  bool ToHex(char *pszBuffer, int cbBuffer) const;
  // Set bits below the bit count.
  int Count() const;
  // The index is not checked: it must be below the bit count.
  void SetBit(int nIndex, bool bOn);
  bool IsBitClear(int nIndex) const;

  int GetBitCount() const { return m_nBits; }
  int GetWordCount() const { return (m_nBits + 31) / 32; }
  DWORD GetWord(int nWord) const { return m_pWords[nWord]; }

private:
  DWORD *m_pWords;
  LONG m_nBits;
  LONG m_nStorageWords;  // words allocated; a set assigned from a smaller one keeps them
};

#endif
