// Stand-in program files: content shaped like a 32-bit program, and later versions of it.
#include "toolkit.h"

#include <string.h>

namespace toolkit {

namespace {

// The address given to file offset 0: after a header of 0x1000 bytes the code range begins at
// 0x00401000.
const uint32_t kImageBase = 0x00400000;

// A SplitMix64 generator: the state moves on by a fixed step and a mixed copy of it is returned.
// Equal seeds give equal sequences, so adding, dropping or reordering a single draw anywhere
// changes all the content that follows for that seed.
class Rng {
public:
  explicit Rng(uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  uint64_t Next() {
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A number in [0, n); 0 when n is 0.
  size_t Below(size_t n) { return n == 0 ? 0 : size_t(Next() % n); }
  // Both ends are included: Between(1, 16) is 1 + Below(16). lo must not exceed hi, since the
  // unsigned difference would wrap.
  size_t Between(size_t lo, size_t hi) { return lo + Below(hi - lo + 1); }
  BYTE Byte() { return BYTE(Next()); }

private:
  uint64_t m_state;
};

// Lowest byte first, whatever the host's byte order: 0x00401000 is stored as 00 10 40 00.
void Put32(Bytes *pOut, uint32_t v) {
  for (int i = 0; i < 4; ++i) pOut->push_back(BYTE(v >> (8 * i)));
}

// Code made of common 32-bit instruction patterns.  Addresses point into [base, base + span).
class CodeWriter {
public:
  // The generator is kept by reference, so it must outlive the writer. The writer's draws
  // interleave with those its owner makes from the same generator, which makes the order of calls
  // part of the result.
  CodeWriter(Rng *pRng, uint32_t codeBase, uint32_t codeSpan, uint32_t dataBase, uint32_t dataSpan)
      : m_rng(*pRng), m_codeBase(codeBase), m_codeSpan(codeSpan ? codeSpan : 1), m_dataBase(dataBase),
        m_dataSpan(dataSpan ? dataSpan : 1) {}

  // Appends functions until the output reaches nEnd bytes (the last one is cut there).
  void Functions(Bytes *pOut, size_t nEnd) {
    while (pOut->size() < nEnd) Function(pOut);
    pOut->resize(nEnd);
  }

  void Function(Bytes *pOut) {
    const BYTE prologue[] = {0x55, 0x8B, 0xEC};
    pOut->insert(pOut->end(), prologue, prologue + 3);
    if (m_rng.Below(3) != 0) {
      pOut->push_back(0x83);
      pOut->push_back(0xEC);
      // Multiples of 4 from 4 to 64, which fit a signed byte as positive values.
      pOut->push_back(BYTE(4 * m_rng.Between(1, 16)));
    }
    size_t count = m_rng.Between(4, 60);
    for (size_t i = 0; i < count; ++i) Instruction(pOut);
    if (m_rng.Below(2)) {
      const BYTE epilogue[] = {0x8B, 0xE5, 0x5D, 0xC3};
      pOut->insert(pOut->end(), epilogue, epilogue + 4);
    } else {
      const BYTE epilogue[] = {0xC9, 0xC2, BYTE(4 * m_rng.Between(0, 4)), 0x00};
      pOut->insert(pOut->end(), epilogue, epilogue + 4);
    }
    while (pOut->size() % 16 != 0) pOut->push_back(0xCC);
  }

  void Instruction(Bytes *pOut) {
    static const BYTE kRegs[] = {0x45, 0x4D, 0x55, 0x5D, 0x75, 0x7D};
    // Sixteen equally likely draws; a pattern with two case labels comes up twice as often, and
    // default stands for 15 alone.
    switch (m_rng.Below(16)) {
      case 0:  // call rel32
      case 1: {
        uint32_t target = CodeAddress();
        uint32_t here = m_codeBase + uint32_t(pOut->size()) + 5;
        pOut->push_back(0xE8);
        // For a target that lies before the call, the unsigned subtraction wraps modulo 2^32,
        // which is the two's complement form of a negative offset.
        Put32(pOut, target - here);
        break;
      }
      case 2:  // call [import]
        pOut->push_back(0xFF);
        pOut->push_back(0x15);
        // Clearing the low two bits rounds down to a multiple of 4, so 0x00407A1E becomes
        // 0x00407A1C. String addresses in the next case stay unrounded.
        Put32(pOut, DataAddress() & ~3u);
        break;
      case 3:  // push offset string
        pOut->push_back(0x68);
        Put32(pOut, DataAddress());
        break;
      case 4:  // mov eax, [global]
        pOut->push_back(0xA1);
        Put32(pOut, DataAddress() & ~3u);
        break;
      case 5:  // mov reg, [ebp+disp8]
      case 6:
        pOut->push_back(0x8B);
        pOut->push_back(kRegs[m_rng.Below(6)]);
        // Half the displacements are positive, 8 to 32. The others are negative in two's
        // complement: a draw of 3 gives 0x100 - 12 = 0xF4, which is -12 as a signed byte.
        pOut->push_back(BYTE(m_rng.Below(2) ? 4 * m_rng.Between(2, 8) : 0x100 - 4 * m_rng.Between(1, 16)));
        break;
      case 7:  // mov [ebp+disp8], reg
        pOut->push_back(0x89);
        pOut->push_back(kRegs[m_rng.Below(6)]);
        pOut->push_back(BYTE(0x100 - 4 * m_rng.Between(1, 16)));
        break;
      case 8:  // push reg / pop reg
        pOut->push_back(BYTE(0x50 + m_rng.Below(8)));
        break;
      case 9:  // test eax, eax; jz/jnz short
        pOut->push_back(0x85);
        pOut->push_back(0xC0);
        pOut->push_back(m_rng.Below(2) ? 0x74 : 0x75);
        pOut->push_back(BYTE(m_rng.Between(2, 60)));
        break;
      case 10:  // xor eax, eax
        pOut->push_back(0x33);
        pOut->push_back(0xC0);
        break;
      case 11:  // cmp dword [ebp+disp8], imm8
        pOut->push_back(0x83);
        pOut->push_back(0x7D);
        pOut->push_back(BYTE(4 * m_rng.Between(2, 8)));
        pOut->push_back(BYTE(m_rng.Below(8)));
        break;
      case 12:  // mov reg, imm32 (small constants)
        pOut->push_back(BYTE(0xB8 + m_rng.Below(8)));
        // The inner draw picks the range: three times in four the constant is below 256, otherwise
        // below 65536, so the upper two bytes are zero either way.
        Put32(pOut, uint32_t(m_rng.Below(m_rng.Below(4) ? 256 : 65536)));
        break;
      case 13:  // add esp, imm8
        pOut->push_back(0x83);
        pOut->push_back(0xC4);
        pOut->push_back(BYTE(4 * m_rng.Between(1, 6)));
        break;
      case 14:  // lea eax, [ebp+disp8]
        pOut->push_back(0x8D);
        pOut->push_back(0x45);
        pOut->push_back(BYTE(0x100 - 4 * m_rng.Between(1, 32)));
        break;
      default:  // push imm8
        pOut->push_back(0x6A);
        pOut->push_back(BYTE(m_rng.Below(16)));
        break;
    }
  }

  // Targets lie on a grid of 16 bytes from the code base, the same spacing to which Function pads
  // its output.
  uint32_t CodeAddress() { return m_codeBase + 16 * uint32_t(m_rng.Below(m_codeSpan / 16 + 1)); }
  uint32_t DataAddress() { return m_dataBase + uint32_t(m_rng.Below(m_dataSpan)); }

private:
  Rng &m_rng;
  uint32_t m_codeBase, m_codeSpan, m_dataBase, m_dataSpan;
};

const char *const kWords[] = {
    "update", "server", "package", "setup", "file", "version", "error", "cannot", "open", "read",
    "write", "registry", "service", "scan", "virus", "database", "network", "proxy", "connect", "timeout",
    "install", "remove", "folder", "program", "shield", "resident", "module", "signature", "check", "failed",
    "%s", "%d", "0x%08X", "\\", ".dll", ".exe", "Software", "Microsoft", "Windows", "CurrentVersion"};

// Strings, address tables and zero-filled areas.
void DataArea(Bytes *pOut, size_t nEnd, Rng *pRng, CodeWriter *pCode) {
  Rng &rng = *pRng;
  while (pOut->size() < nEnd) {
    switch (rng.Below(4)) {
      case 0:
      case 1: {  // a string of a few words, NUL-terminated, 4-aligned
        size_t words = rng.Between(1, 8);
        for (size_t i = 0; i < words; ++i) {
          const char *w = kWords[rng.Below(sizeof(kWords) / sizeof(kWords[0]))];
          if (i) pOut->push_back(' ');
          pOut->insert(pOut->end(), w, w + strlen(w));
        }
        pOut->push_back(0);
        while (pOut->size() % 4 != 0) pOut->push_back(0);
        break;
      }
      case 2: {  // a table of code addresses
        size_t n = rng.Between(2, 24);
        for (size_t i = 0; i < n; ++i) Put32(pOut, pCode->CodeAddress());
        break;
      }
      default:  // zeros and small numbers
        // Three values in four are zero and the rest are below 1000.
        for (size_t n = rng.Between(4, 64); n > 0; --n) Put32(pOut, rng.Below(4) ? 0 : uint32_t(rng.Below(1000)));
        break;
    }
  }
  pOut->resize(nEnd);
}

}  // namespace

Bytes MakeStandInProgram(size_t nSize, uint32_t seed) {
  Rng rng(seed);
  Bytes out;
  // The generators overshoot before each cut, by less than 400 bytes for a function and at most
  // 256 for a data item. The extra 4096 bytes absorb this without a reallocation.
  out.reserve(nSize + 4096);
  // For nSize 65536 the header takes 4096 bytes, code six tenths of the remaining 61440 and so
  // ends at 40960, and strings and tables two thirds of the last 24576, ending at 57344; 8192
  // bytes are left for .data. A size up to 0x1000 is all header, and the later parts are empty.
  size_t header = nSize < 0x1000 ? nSize : 0x1000;
  size_t codeEnd = header + (nSize - header) / 10 * 6;
  size_t rdataEnd = codeEnd + (nSize - codeEnd) / 3 * 2;
  CodeWriter code(&rng, kImageBase + uint32_t(header), uint32_t(codeEnd - header), kImageBase + uint32_t(codeEnd),
                  uint32_t(nSize - codeEnd));

  // A header like a program's: signature, a few fields, section names, then zeros.
  const char mz[] = "MZ\x90\0\3\0\0\0\4\0\0\0\xFF\xFF\0\0";
  out.insert(out.end(), mz, mz + 16);
  out.resize(0x80, 0);
  const char pe[] = "PE\0\0\x4C\x01\x03\0";
  out.insert(out.end(), pe, pe + 8);
  Put32(&out, uint32_t(seed));
  for (const char *name : {".text", ".rdata", ".data"}) {
    out.resize(out.size() + 32, 0);
    // The pointer is taken after the resize because growing may move the buffer. The name is
    // copied without its NUL; the zero fill ends it and pads the field to 32 bytes.
    memcpy(out.data() + out.size() - 32, name, strlen(name));
  }
  // Normally this zero-fills up to the code; for a size below the 236 bytes written so far it cuts
  // the header instead.
  out.resize(header, 0);

  code.Functions(&out, codeEnd);
  DataArea(&out, rdataEnd, &rng, &code);
  while (out.size() < nSize) {  // .data: mostly zeros
    // One step in eight writes an address, the others 4 to 256 zero bytes.
    if (rng.Below(8) == 0) Put32(&out, code.DataAddress());
    else out.resize(out.size() + 4 * rng.Between(1, 64), 0);
  }
  out.resize(nSize);
  return out;
}

Bytes MakeStandInRevision(const Bytes &old, uint32_t seed, const RevisionPlan &plan) {
  // The XOR gives this generator a different state from the one MakeStandInProgram starts with for
  // the same seed.
  Rng rng(uint64_t(seed) ^ 0x5EED5EEDull);
  Bytes out = old;
  size_t codeSpan = old.size() / 10 * 6;
  // The ranges are estimated from the old length, with a full 0x1000-byte header assumed, so
  // inserted code refers to roughly the same areas as the old code.
  CodeWriter code(&rng, kImageBase + 0x1000, uint32_t(codeSpan), kImageBase + uint32_t(codeSpan),
                  uint32_t(old.size() - codeSpan));

  if (out.size() >= 8) {
    for (int i = 0; i < plan.changedAddresses; ++i) {
      // The last possible offset is size - 4, so four bytes always fit. The offset need not be
      // aligned, hence the memcpy in both directions. Whatever value lies there moves up by 4 to
      // 256.
      size_t at = rng.Below(out.size() - 3);
      uint32_t v;
      memcpy(&v, out.data() + at, 4);
      v += uint32_t(rng.Between(1, 64)) * 4;
      memcpy(out.data() + at, &v, 4);
    }
  }
  if (!out.empty()) {
    // The mask is never zero, so each step really changes its byte, though a second hit on the
    // same place can undo the first.
    for (int i = 0; i < plan.changedBytes; ++i) out[rng.Below(out.size())] ^= BYTE(rng.Between(1, 255));
  }
  for (int i = 0; i < plan.movedRegions; ++i) {
    size_t len = rng.Between(4096, 65536);
    // Ends all remaining moves, not just this one, when the content is shorter than twice the
    // drawn length: a draw of 40000 needs 80000 bytes. The offset range below therefore cannot
    // reach zero or wrap.
    if (out.size() < 2 * len) break;
    size_t from = rng.Below(out.size() - len);
    Bytes region(out.begin() + from, out.begin() + from + len);
    out.erase(out.begin() + from, out.begin() + from + len);
    // Drawn after the erase, so it is an offset in the shortened content; the + 1 allows the very
    // end.
    size_t to = rng.Below(out.size() + 1);
    out.insert(out.begin() + to, region.begin(), region.end());
  }
  for (int i = 0; i < plan.deletions; ++i) {
    size_t len = rng.Between(16, 256);
    if (out.size() < 2 * len) break;
    size_t from = rng.Below(out.size() - len);
    out.erase(out.begin() + from, out.begin() + from + len);
  }
  // Whole instructions are added until len is reached, so a piece may run up to 5 bytes over.
  // Content that is empty by now still works, with offset 0 as the only place.
  for (int i = 0; i < plan.insertions; ++i) {
    Bytes added;
    size_t len = rng.Between(16, 512);
    while (added.size() < len) code.Instruction(&added);
    out.insert(out.begin() + rng.Below(out.size() + 1), added.begin(), added.end());
  }
  return out;
}

}  // namespace toolkit
