// Patch stream encoder.
//
// The stream knows literals and copies from the old content, each copy optionally after moving
// the old cursor forward or back.  There is no "add" of differences, so a changed 32-bit address
// in otherwise equal code costs a short literal and a seek-forward copy; the matcher therefore
// looks first at the alignments (old offset - new offset) of the last few copies, where such a
// copy is cheap and where the content goes on after a detour to a moved or repeated piece, then
// at the old cursor itself (where an insertion in the new content leaves it), then at one
// candidate from a hash index of 16-byte blocks of the old content taken every 16 bytes (an entry
// holds the block number and four more bits of the hash, which spare most reads of old content
// for blocks that only share the table slot).  Every match found is extended forward and
// backward (back into the bytes not yet covered); the one that saves the most bytes wins.
#include "toolkit.h"

#include <string.h>

namespace toolkit {

namespace {

const size_t kBlock = 16;
const uint32_t kEmpty = 0xFFFFFFFFu;  // no block number reaches 2^28 - 1
const uint32_t kTagMask = 0xF0000000u;
const int kRecentAlignments = 4;
const size_t kPrefetchDistance = 8;

// Shortest match worth a command: on the diagonal the copy needs a seek of a few bytes, at the
// cursor none; elsewhere the seek distance costs up to five bytes more.
const size_t kMinCursorMatch = 4;
const size_t kMinDiagonalMatch = 6;
const size_t kMinOtherMatch = 12;

inline uint64_t Load64(const BYTE *p) {
  uint64_t v;
  memcpy(&v, p, 8);
  return v;
}

inline uint64_t HashBlock(const BYTE *p) {
  uint64_t a = Load64(p) * 0x9E3779B97F4A7C15ull;
  uint64_t b = Load64(p + 8) * 0xC2B2AE3D27D4EB4Full;
  return a ^ ((b << 31) | (b >> 33));
}

// Length of the common prefix of a and b, at most n bytes.
inline size_t ForwardLength(const BYTE *a, const BYTE *b, size_t n) {
  size_t i = 0;
  while (i + 8 <= n) {
    uint64_t x = Load64(a + i) ^ Load64(b + i);
    if (x != 0) return i + size_t(__builtin_ctzll(x) >> 3);  // the first differing byte (little-endian)
    i += 8;
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

size_t VarintSize(uint64_t v) {
  size_t n = 1;
  while (v >= 0x80) {
    v >>= 7;
    ++n;
  }
  return n;
}

class PatchWriter {
public:
  PatchWriter(Bytes *pOut, PatchStats *pStats, size_t maxRun) : m_out(*pOut), m_stats(*pStats), m_maxRun(maxRun) {}

  void Literal(const BYTE *p, size_t n) {
    while (n > 0) {
      size_t run = n < m_maxRun ? n : m_maxRun;
      Varint(uint32_t(run) << 2);
      m_out.insert(m_out.end(), p, p + run);
      ++m_stats.literals;
      m_stats.literalBytes += run;
      p += run;
      n -= run;
    }
  }

  void Copy(size_t from, size_t n) {
    while (n > 0) {
      size_t run = n < m_maxRun ? n : m_maxRun;
      uint32_t c = uint32_t(run) << 2;
      if (from == m_cursor) {
        Varint(c | 3);
      } else if (from > m_cursor) {
        Varint(c | 1);
        Varint(uint32_t(from - m_cursor));
        ++m_stats.seeksForward;
      } else {
        Varint(c | 2);
        Varint(uint32_t(m_cursor - from));
        ++m_stats.seeksBack;
      }
      ++m_stats.copies;
      m_stats.copyBytes += run;
      from += run;
      m_cursor = from;
      n -= run;
    }
  }

  void End() { m_out.push_back(0); }

  size_t Cursor() const { return m_cursor; }

  // Bytes a copy from old offset `from` costs beyond its length.
  size_t CopyCost(size_t from, size_t n) const {
    size_t cost = VarintSize(uint64_t(n < m_maxRun ? n : m_maxRun) << 2);
    if (from != m_cursor) cost += VarintSize(from > m_cursor ? from - m_cursor : m_cursor - from);
    return cost;
  }

private:
  void Varint(uint32_t v) {
    while (v >= 0x80) {
      m_out.push_back(BYTE(v | 0x80));
      v >>= 7;
    }
    m_out.push_back(BYTE(v));
  }

  Bytes &m_out;
  PatchStats &m_stats;
  size_t m_maxRun;
  size_t m_cursor = 0;
};

struct Match {
  size_t newStart = 0, oldStart = 0, length = 0;
  long long gain = 0;  // bytes saved against sending them as a literal
};

class Matcher {
public:
  Matcher(const BYTE *pOld, size_t nOld, const BYTE *pNew, size_t nNew)
      : m_old(pOld), m_oldLen(nOld), m_new(pNew), m_newLen(nNew) {
    if (nOld < kBlock) return;
    size_t blocks = nOld / kBlock;  // below 2^28: lengths are 32-bit
    m_bits = 10;
    while (m_bits < 26 && (size_t(1) << m_bits) < blocks * 2) ++m_bits;
    m_table.assign(size_t(1) << m_bits, kEmpty);
    // Later blocks first, so that of equal blocks the earliest one stays in the table.
    for (size_t i = blocks; i-- > 0;) {
      uint64_t h = HashBlock(pOld + i * kBlock);
      m_table[Slot(h)] = Tag(h) | uint32_t(i);
    }
  }

  // The best match that covers new position pos (it may start before pos, down to litStart).
  // recent holds the alignments of the last copies, the latest first.
  Match Find(size_t pos, size_t litStart, const long long *recent, int nRecent, const PatchWriter &writer) const {
    Match best;
    size_t tried[kRecentAlignments + 1];
    int nTried = 0;
    auto seen = [&](size_t oldPos) {
      for (int i = 0; i < nTried; ++i) {
        if (tried[i] == oldPos) return true;
      }
      return false;
    };
    for (int i = 0; i < nRecent; ++i) {
      long long oldPos = (long long)pos + recent[i];
      if (oldPos < 0 || seen(size_t(oldPos))) continue;
      tried[nTried++] = size_t(oldPos);
      Consider(&best, pos, litStart, size_t(oldPos), kMinDiagonalMatch, writer);
    }
    size_t cursor = writer.Cursor();
    if (!seen(cursor)) {
      tried[nTried++] = cursor;
      Consider(&best, pos, litStart, cursor, kMinCursorMatch, writer);
    }
    if (!m_table.empty() && pos + kBlock <= m_newLen) {
      // The scan moves on byte by byte where nothing matches; fetch the table entry it will
      // look at a few steps from now, since the table is far larger than the caches.
      if (pos + kPrefetchDistance + kBlock <= m_newLen) {
        __builtin_prefetch(&m_table[Slot(HashBlock(m_new + pos + kPrefetchDistance))]);
      }
      uint64_t h = HashBlock(m_new + pos);
      uint32_t entry = m_table[Slot(h)];
      if (entry != kEmpty && (entry & kTagMask) == Tag(h)) {
        size_t candidate = size_t(entry & ~kTagMask) * kBlock;
        if (!seen(candidate)) Consider(&best, pos, litStart, candidate, kMinOtherMatch, writer);
      }
    }
    return best;
  }

private:
  size_t Slot(uint64_t h) const { return size_t(h >> (64 - m_bits)); }
  static uint32_t Tag(uint64_t h) { return uint32_t(h & 0xF) << 28; }

  void Consider(Match *pBest, size_t pos, size_t litStart, size_t oldPos, size_t minLength,
                const PatchWriter &writer) const {
    if (oldPos >= m_oldLen) return;
    size_t room = m_oldLen - oldPos < m_newLen - pos ? m_oldLen - oldPos : m_newLen - pos;
    size_t forward = ForwardLength(m_old + oldPos, m_new + pos, room);
    if (forward == 0) return;
    size_t back = 0;
    while (back < pos - litStart && back < oldPos && m_old[oldPos - back - 1] == m_new[pos - back - 1]) ++back;
    size_t length = forward + back;
    if (length < minLength) return;
    size_t oldStart = oldPos - back;
    long long gain = (long long)length - (long long)writer.CopyCost(oldStart, length);
    if (gain > pBest->gain) {
      pBest->newStart = pos - back;
      pBest->oldStart = oldStart;
      pBest->length = length;
      pBest->gain = gain;
    }
  }

  const BYTE *m_old;
  size_t m_oldLen;
  const BYTE *m_new;
  size_t m_newLen;
  int m_bits = 0;
  std::vector<uint32_t> m_table;
};

}  // namespace

Bytes EncodePatch(const BYTE *pOld, size_t nOldLen, const BYTE *pNew, size_t nNewLen, PatchStats *pStats,
                  const PatchOptions &options) {
  PatchStats stats;
  Bytes out;
  out.reserve(nNewLen / 64 + 64);
  size_t maxRun = options.maxCommandLength;
  if (maxRun == 0 || maxRun > (size_t(1) << 30) - 1) maxRun = (size_t(1) << 30) - 1;
  PatchWriter writer(&out, &stats, maxRun);
  Matcher matcher(pOld, nOldLen, pNew, nNewLen);

  size_t pos = 0, litStart = 0;
  // Alignments (old offset - new offset) of the last copies, the latest first; both contents
  // start aligned.
  long long recent[kRecentAlignments] = {0};
  int nRecent = 1;
  while (pos < nNewLen) {
    Match m = matcher.Find(pos, litStart, recent, nRecent, writer);
    if (m.length == 0) {
      ++pos;
      continue;
    }
    writer.Literal(pNew + litStart, m.newStart - litStart);
    writer.Copy(m.oldStart, m.length);
    pos = m.newStart + m.length;
    litStart = pos;
    long long alignment = (long long)m.oldStart - (long long)m.newStart;
    int at = 0;
    while (at < nRecent && recent[at] != alignment) ++at;
    if (at == nRecent && nRecent < kRecentAlignments) ++nRecent;
    for (int i = (at < nRecent ? at : nRecent - 1); i > 0; --i) recent[i] = recent[i - 1];
    recent[0] = alignment;
  }
  writer.Literal(pNew + litStart, nNewLen - litStart);
  writer.End();
  if (pStats) *pStats = stats;
  return out;
}

}  // namespace toolkit
