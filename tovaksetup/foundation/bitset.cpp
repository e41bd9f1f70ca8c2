// Fixed-size bit sets with their hexadecimal text form.
#include "bitset.h"

#include <stdlib.h>
#include <string.h>

// Keeps each set's bits in an array of 32-bit words that it alone owns, rounded up so that 40 bits
// take two words. The array is sized once here: Assign can lower the bit count but not raise it,
// while SetAll and ClearAll go on covering the whole allocation. A negative count gives an empty
// set without storage.
BitSet::BitSet(int nBits, bool bFill)
    : m_pWords(nullptr), m_nBits(nBits < 0 ? 0 : nBits), m_nStorageWords((m_nBits + 31) / 32) {
  if (m_nStorageWords > 0) m_pWords = new DWORD[m_nStorageWords]();
  if (bFill) SetAll();
}

BitSet::BitSet(const BitSet &other)
    : m_pWords(nullptr), m_nBits(other.m_nBits), m_nStorageWords(other.m_nStorageWords) {
  if (m_nStorageWords > 0) {
    m_pWords = new DWORD[m_nStorageWords];
    memcpy(m_pWords, other.m_pWords, sizeof(DWORD) * m_nStorageWords);
  }
}

BitSet::BitSet(BitSet &&other) noexcept
    : m_pWords(other.m_pWords), m_nBits(other.m_nBits), m_nStorageWords(other.m_nStorageWords) {
  // Without this, both destructors would free the same array.
  other.m_pWords = nullptr;
  other.m_nBits = 0;
  other.m_nStorageWords = 0;
}

BitSet::~BitSet() { delete[] m_pWords; }

void BitSet::SetAll() {
  if (m_nStorageWords > 0) memset(m_pWords, 0xFF, sizeof(DWORD) * m_nStorageWords);
}

void BitSet::ClearAll() {
  if (m_nStorageWords > 0) memset(m_pWords, 0, sizeof(DWORD) * m_nStorageWords);
}

BitSet &BitSet::Assign(const BitSet &other) {
  // Clearing first would wipe the source when it is this set.
  if (&other == this) return *this;
  ClearAll();
  // The smaller count keeps the copy inside both arrays; a 70-bit set assigned from a 40-bit one
  // copies two words and its third stays zero.
  if (other.m_nBits < m_nBits) m_nBits = other.m_nBits;
  if (GetWordCount() > 0) memcpy(m_pWords, other.m_pWords, sizeof(DWORD) * GetWordCount());
  return *this;
}

bool BitSet::FromHex(const char *pszText) {
  ClearAll();
  if (pszText == nullptr) return true;
  int nWords = (int)(strlen(pszText) / 8);
  if (nWords > GetWordCount()) nWords = GetWordCount();
  // Byte i goes to word i / 4, so byte 5 lands in bits 8 to 15 of word 1. Words the text doesn't
  // reach stay clear.
  for (int i = 0; i < 4 * nWords; ++i) {
    char szPair[3] = {pszText[2 * i], pszText[2 * i + 1], '\0'};
    // As the C runtime reads a number: blanks and a sign are skipped, a non-digit ends it.
    DWORD dwByte = (DWORD)strtol(szPair, nullptr, 16) & 0xFF;
    m_pWords[i / 4] |= dwByte << (8 * (i % 4));
  }
  return true;
}

bool BitSet::ToHex(char *pszBuffer, int cbBuffer) const {
  int nWords = GetWordCount();
  if (pszBuffer == nullptr || cbBuffer < 8 * nWords + 1) return false;
  static const char kDigits[] = "0123456789ABCDEF";
  char *p = pszBuffer;
  for (int w = 0; w < nWords; ++w) {
    for (int b = 0; b < 4; ++b) {
      BYTE by = (BYTE)(m_pWords[w] >> (8 * b));
      *p++ = kDigits[by >> 4];
      *p++ = kDigits[by & 0x0F];
    }
  }
  *p = '\0';
  return true;
}

int BitSet::Count() const {
  int n = 0;
  // Testing by index leaves out the spare bits: a filled 40-bit set has 64 bits stored but counts
  // 40.
  for (int i = 0; i < m_nBits; ++i) {
    if (!IsBitClear(i)) ++n;
  }
  return n;
}

void BitSet::SetBit(int nIndex, bool bOn) {
  // Index 37 gives word 1 and mask 0x20.
  DWORD dwMask = 1u << (nIndex % 32);
  if (bOn) {
    m_pWords[nIndex / 32] |= dwMask;
  } else {
    m_pWords[nIndex / 32] &= ~dwMask;
  }
}

bool BitSet::IsBitClear(int nIndex) const { return (m_pWords[nIndex / 32] & (1u << (nIndex % 32))) == 0; }
