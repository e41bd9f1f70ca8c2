// Full and difference packages, the patch stream and buffer transformations.
#include <string.h>

#include <vector>

#include <zlib.h>

#include <w32layer.h>

#include "machine_control.h"
#include "package.h"
#include "stream.h"
#include "support.h"

namespace {

// Builds the little-endian form used for the numbers in the package headers and transformation
// streams: U32(5) gives the bytes 05 00 00 00. The explicit length of 4 matters, because a zero
// byte would otherwise end the string early.
std::string U32(DWORD v) {
  char b[4] = {(char)v, (char)(v >> 8), (char)(v >> 16), (char)(v >> 24)};
  return std::string(b, 4);
}

// compressBound gives the worst-case size for the buffer; compress2 then replaces n with the size
// really written, and the resize cuts off the unused tail. Level 9 has to stay, since tests
// compare this output byte for byte with what the package code produces.
std::string Compress(const std::string &data) {
  uLongf n = compressBound((uLong)data.size());
  std::string out(n, '\0');
  EXPECT_EQ(compress2((Bytef *)&out[0], &n, (const Bytef *)data.data(), (uLong)data.size(), 9), Z_OK);
  out.resize(n);
  return out;
}

// The CRC of empty data is 0, which is why the smallest transformation stream can carry a CRC
// field of 0.
DWORD Crc(const std::string &data) { return (DWORD)crc32(0, (const Bytef *)data.data(), (uInt)data.size()); }

// Layout: 16 bytes of magic, the unpacked length at offset 16, the compressed length at offset 20
// and the body from offset 24. Both lengths are passed separately from the body so that a case can
// announce a value that does not match it.
std::string FullPackage(DWORD dwUnpacked, const std::string &body, DWORD dwPacked) {
  return "QTXsetupFPkgFile" + U32(dwUnpacked) + U32(dwPacked) + body;
}
// The well-formed variant: both lengths are computed from the content and its compressed body.
std::string FullPackage(const std::string &content) {
  std::string body = Compress(content);
  return FullPackage((DWORD)content.size(), body, (DWORD)body.size());
}

const std::string kSig40 = LcgBytes(40, 4);

// Layout: magic (16 bytes), old length, new length, 40 signature bytes from offset 24, patch
// length at 64, compressed length at 68 and the body from 72. As with the full package, no length
// is derived here, so broken headers are easy to build.
std::string DiffPackageBytes(DWORD dwOld, DWORD dwNew, DWORD dwPatchLen, const std::string &body, DWORD dwPacked) {
  return "QTXsetupDPkgFile" + U32(dwOld) + U32(dwNew) + kSig40 + U32(dwPatchLen) + U32(dwPacked) + body;
}

class PackageTest : public FileTest {
protected:
  // Loads a full package file: the content, or "<failed>".
  std::string Load(const std::string &fileBytes) {
    WriteFileBytes(Path("p.rzk"), fileBytes);
    // A non-null marker that must never be dereferenced. It lets the failure branch prove that the
    // loader itself set the pointer to null, rather than leaving it untouched.
    BYTE *pBuffer = (BYTE *)1;
    DWORD dwLen = 0xDEAD;
    if (!LoadFullPackage(Path("p.rzk").c_str(), &pBuffer, &dwLen)) {
      EXPECT_EQ(pBuffer, nullptr) << "a failure leaves no buffer";
      return "<failed>";
    }
    // The content is copied out before the buffer is given back; after FreePackageBuffer the
    // pointer may not be read.
    std::string content = Bytes(pBuffer, dwLen);
    FreePackageBuffer(pBuffer);
    return content;
  }
};

// ---------------------------------------------------------------------------------------------
// Full packages

TEST_F(PackageTest, WriteThenLoadGivesTheSameBytes) {
  // An empty content, a single byte, and 75000 bytes that join pseudo-random data, which hardly
  // compresses, with a long run that compresses well.
  for (const std::string &content : {std::string(), std::string("x"), LcgBytes(70000, 8) + std::string(5000, 'z')}) {
    ASSERT_TRUE(WriteFullPackage(Path("w.rzk").c_str(), (const BYTE *)content.data(), (DWORD)content.size()));
    const std::string file = ReadFileBytes(Path("w.rzk"));
    const std::string body = Compress(content);
    EXPECT_EQ(file, FullPackage(content)) << "magic, U, C and the level-9 body";
    // 24 is the header: 16 bytes of magic plus two 4-byte lengths.
    EXPECT_EQ(file.size(), body.size() + 24);
    EXPECT_EQ(Load(file), content);
    EXPECT_EQ(Load(file + SignBinary("")), content) << "bytes after the body are ignored";
  }
}

TEST_F(PackageTest, FullPackageReading) {
  const std::string content = "The content of a package, repeated. The content of a package, repeated.";
  const std::string body = Compress(content);
  // U is 71 here, so the cases that are off by one announce 70, and the larger one announces 171.
  // Reading must end in exactly the announced length; too few and too many bytes both fail.
  const DWORD U = (DWORD)content.size(), C = (DWORD)body.size();
  // 2 GiB is about 976 times 2.2 MB, which is still below deflate's limit of roughly 1032 to 1.
  // The ratio of the two sizes therefore does not expose the false header; the upper limit on the
  // length has to.
  const std::string kBigBody = Compress(LcgBytes(2200000, 3));
  // substr(16) drops the good magic, so the two magic cases differ from a valid file in those 16
  // bytes alone. The header cut at 22 bytes ends in the middle of the compressed length. In "body
  // cut short" the header agrees with the shortened body, so the error shows only when the zlib
  // stream turns out to be incomplete.
  const struct {
    const char *pszName;
    std::string file;
    std::string expected;
  } kCases[] = {
      {"as written", FullPackage(U, body, C), content},
      // The content must be as long as the header says.
      {"announced length larger", FullPackage(U + 100, body, C), "<failed>"},
      // A body of 2.2 MB whose header claims 2 GiB: no package length is above 0x7FFFFFFF.
      {"announced length above 0x7FFFFFFF", FullPackage(0x80000000u, kBigBody, (DWORD)kBigBody.size()), "<failed>"},
      {"unpacks to more than announced", FullPackage(U - 1, body, C), "<failed>"},
      {"announced length 0 for content", FullPackage(0, body, C), "<failed>"},
      {"difference package magic", "QTXsetupDPkgFile" + FullPackage(U, body, C).substr(16), "<failed>"},
      {"magic in lower case", "qtxsetupfpkgfile" + FullPackage(U, body, C).substr(16), "<failed>"},
      {"compressed length beyond the file", FullPackage(U, body, C + 1), "<failed>"},
      {"compressed length 0xFFFFFFFF", FullPackage(U, body, 0xFFFFFFFFu), "<failed>"},
      {"unpacked length 0xFFFFFFFF for a small body", FullPackage(0xFFFFFFFFu, body, C), "<failed>"},
      {"body cut short", FullPackage(U, body.substr(0, C - 3), C - 3), "<failed>"},
      {"body corrupted", FullPackage(U, std::string(C, 'x'), C), "<failed>"},
      {"header cut short", FullPackage(U, body, C).substr(0, 22), "<failed>"},
      {"magic only", "QTXsetupFPkgFile", "<failed>"},
      {"empty file", "", "<failed>"},
  };
  for (const auto &c : kCases) EXPECT_EQ(Load(c.file), c.expected) << c.pszName;

  // The output pointer must also become null when the file cannot be opened at all.
  BYTE *pBuffer = (BYTE *)1;
  DWORD dwLen = 0;
  EXPECT_FALSE(LoadFullPackage(Path("missing.rzk").c_str(), &pBuffer, &dwLen));
  EXPECT_EQ(pBuffer, nullptr);
  EXPECT_FALSE(LoadFullPackage(Path("p.rzk").c_str(), nullptr, &dwLen));
}

TEST(FullPackageStreamTest, ReadsFromMemory) {
  // The trailer lies past the announced compressed length, so a reader that took everything up to
  // the end of the stream as body would be caught here too.
  std::string file = FullPackage("memory content") + "trailer";
  MemoryStream mem;
  ASSERT_TRUE(mem.Open((BYTE *)&file[0], (LONG)file.size()));
  BYTE *pBuffer = nullptr;
  DWORD dwLen = 0;
  ASSERT_TRUE(ReadFullPackage(&mem, &pBuffer, &dwLen));
  EXPECT_EQ(Bytes(pBuffer, dwLen), "memory content");
  FreePackageBuffer(pBuffer);
  // Giving back a null buffer has to be harmless.
  FreePackageBuffer(nullptr);
}

TEST_F(PackageTest, WriteOnFullDiskFailsAndLeavesNoFile) {
  NEEDS_MACHINE_CONTROL("a full disk");
  const std::string content = LcgBytes(10000, 1);
  W32SimulateDiskFull('C', TRUE);
  bool bOk = WriteFullPackage(Path("full.rzk").c_str(), (const BYTE *)content.data(), (DWORD)content.size());
  // The disk is released before anything is checked, so the simulated state does not reach the
  // checks below or later tests. The last write in this test thus fails because of its missing
  // folder, not because of a full disk.
  W32SimulateDiskFull('C', FALSE);
  EXPECT_FALSE(bOk);
  EXPECT_FALSE(FileExists(Path("full.rzk")));
  EXPECT_FALSE(WriteFullPackage(Path("no\\folder\\x.rzk").c_str(), (const BYTE *)"a", 1));
}

// The deflater must give zlib 1.1.4's level-9 bytes: a rebuilt package is checked against the
// server's signature of its own compressed file.  The digest below is that of those bytes for
// a fixed mix of text and pseudo-random data; another deflater makes this test fail.
TEST_F(PackageTest, CompressedBodyIsByteExact) {
  // The input must stay identical from run to run, since the expected digest depends on every byte
  // of it. Changing a text, a seed or a length here requires a new digest.
  std::string input;
  for (int i = 0; input.size() < 400000; i++) {
    input += "Line " + std::to_string(i) + ": tovak! Antivirus program file table entry, version 4.1.\r\n";
    // The length varies with i: 1500 bytes for i = 0, 1550 for i = 50. The index is also the seed,
    // so the blocks are repeatable.
    if (i % 50 == 0) input += LcgBytes(1500 + i % 700, (DWORD)i);
    if (i % 170 == 0) input += std::string(3000, (char)i);
  }
  // The last addition usually overshoots; cutting to exactly 400000 bytes fixes the input's end.
  input.resize(400000);
  ASSERT_TRUE(WriteFullPackage(Path("golden.rzk").c_str(), (const BYTE *)input.data(), (DWORD)input.size()));
  const std::string file = ReadFileBytes(Path("golden.rzk"));
  // The digest covers the compressed body only; substr(24) leaves out the header.
  EXPECT_EQ(Md5Hex(file.substr(24)), "317011a8d14cc882eb04d83496f97b0e");
}

// ---------------------------------------------------------------------------------------------
// Difference packages

TEST_F(PackageTest, DiffPackageLoading) {
  // The literal is split after \x14 because a hex escape swallows all hex digits that follow, and
  // a to e are such digits. The zero byte, the end command, is appended separately, which makes 7
  // bytes in total.
  const std::string patch = std::string("\x14" "abcde", 6) + std::string(1, '\0');
  const std::string body = Compress(patch);
  const DWORD P = (DWORD)body.size();
  WriteFileBytes(Path("d.rzk"), DiffPackageBytes(10, 5, (DWORD)patch.size(), body, P) + "trailing bytes");
  DiffPackage pdx;
  ASSERT_TRUE(LoadDiffPackage(Path("d.rzk").c_str(), &pdx));
  EXPECT_EQ(pdx.m_dwOldLen, 10u);
  EXPECT_EQ(pdx.m_dwNewLen, 5u);
  EXPECT_EQ(Bytes(pdx.m_Signature, 40), kSig40);
  EXPECT_EQ(Bytes(pdx.m_pPatch, pdx.m_dwPatchLen), patch);

  // The real patch length is 7, so announcing 6 or 8 must fail just as the extreme values do. The
  // header cut at 40 bytes holds the magic, both content lengths and only 16 of the 40 signature
  // bytes.
  const struct {
    const char *pszName;
    std::string file;
  } kBroken[] = {
      {"full package", FullPackage("content")},
      {"patch longer than announced", DiffPackageBytes(10, 5, (DWORD)patch.size() - 1, body, P)},
      {"compressed patch beyond the file", DiffPackageBytes(10, 5, (DWORD)patch.size(), body, P + 1)},
      {"compressed length 0xFFFFFFFF", DiffPackageBytes(10, 5, (DWORD)patch.size(), body, 0xFFFFFFFFu)},
      {"patch length 0xFFFFFFFF", DiffPackageBytes(10, 5, 0xFFFFFFFFu, body, P)},
      {"patch shorter than announced", DiffPackageBytes(10, 5, (DWORD)patch.size() + 1, body, P)},
      {"new length above 0x7FFFFFFF", DiffPackageBytes(10, 0x80000000u, (DWORD)patch.size(), body, P)},
      {"old length above 0x7FFFFFFF", DiffPackageBytes(0xFFFFFFFFu, 5, (DWORD)patch.size(), body, P)},
      {"header cut in the signature", DiffPackageBytes(10, 5, 7, body, P).substr(0, 40)},
      {"corrupted patch", DiffPackageBytes(10, 5, (DWORD)patch.size(), std::string(P, '\x55'), P)},
  };
  // pdx is deliberately reused: in the first round it still holds the patch loaded from d.rzk, so
  // a null pointer afterwards shows that a failed load clears old state.
  for (const auto &c : kBroken) {
    WriteFileBytes(Path("bad.rzk"), c.file);
    EXPECT_FALSE(LoadDiffPackage(Path("bad.rzk").c_str(), &pdx)) << c.pszName;
    EXPECT_EQ(pdx.m_pPatch, nullptr) << c.pszName;  // the earlier patch was given back too
  }
  EXPECT_FALSE(LoadDiffPackage(Path("missing.rzk").c_str(), &pdx));
  EXPECT_FALSE(LoadDiffPackage(Path("d.rzk").c_str(), nullptr));
}

// A full package that refuses a difference package's magic and the other way round.
TEST_F(PackageTest, MagicsAreNotInterchangeable) {
  // Apart from its magic, the first file is a valid full package, so the magic alone must cause
  // the refusal.
  const std::string body = Compress("abc");
  EXPECT_EQ(Load("QTXsetupDPkgFile" + U32(3) + U32((DWORD)body.size()) + body), "<failed>");
  WriteFileBytes(Path("f.rzk"), FullPackage("abc"));
  DiffPackage pdx;
  EXPECT_FALSE(LoadDiffPackage(Path("f.rzk").c_str(), &pdx));
}

// ---------------------------------------------------------------------------------------------
// Patch stream

struct PatchResult {
  bool bOk;
  std::string output;
};

// Filling with 0xEE serves two checks: the extra last byte reveals a write past the end, and zeros
// in the result can only come from PerformDiff clearing the buffer. The extra byte also keeps the
// vector non-empty when dwNewLen is 0. The output is returned after a failure too, because some
// cases check it.
PatchResult RunPatch(const std::string &old, DWORD dwNewLen, const std::string &patch) {
  std::vector<BYTE> out(dwNewLen + 1, 0xEE);  // one guard byte after the buffer
  bool bOk = PerformDiff((const BYTE *)old.data(), (DWORD)old.size(), out.data(), dwNewLen, (const BYTE *)patch.data(),
                         (DWORD)patch.size(), nullptr);
  EXPECT_EQ(out[dwNewLen], 0xEE) << "nothing written past the new buffer";
  return {bOk, Bytes(out.data(), dwNewLen)};
}

// Appends byte by byte, so zeros and values above 0x7F can be written without the pitfalls of
// string escapes.
std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += (char)b;
  return s;
}

// A command is a number whose low two bits select the kind and whose remaining bits give the
// length: 0 literal, 1 skip then copy, 2 go back then copy, 3 copy. 0x14 is 5 * 4 + 0, a literal
// of five; 0x0F is 3 * 4 + 3, a copy of three. Kinds 1 and 2 are followed by a distance. In 0x0F,
// 0x0E 2, the first copy ends at old position 3, going back two gives 1, and the result is "012" +
// "123". The number 0 ends the patch.
TEST(PatchTest, Commands) {
  const std::string old = "0123456789";
  // The end command has to be a std::string of length 1; as a plain "\0" literal it would count as
  // empty when appended.
  const std::string Z = std::string(1, '\0');
  // The distances of 2^32 - 1 test for 32-bit wraparound. From position 3, going back that far
  // would wrap to 4, a valid place in the old content; skipping that far from 0 and adding the
  // length 3 would wrap to 2. Both must be refused.
  const struct {
    const char *pszName;
    std::string patch;
    DWORD dwNewLen;
    bool bOk;
    std::string output;
  } kCases[] = {
      {"end command only", Z, 0, true, ""},
      {"empty patch", "", 0, false, ""},
      {"literal of five (0x14)", "\x14" "abcde" + Z, 5, true, "abcde"},
      {"copy three (0x0F)", "\x0F" + Z, 3, true, "012"},
      {"skip two and copy three (0x0D 2)", "\x0D\x02" + Z, 3, true, "234"},
      {"copy, back two and copy", "\x0F\x0E\x02" + Z, 6, true, "012123"},
      {"copy the whole old content", "\x2B" + Z, 10, true, "0123456789"},
      {"literal of 32 (number 0x80 0x01)", B({0x80, 0x01}) + std::string(32, 'q') + Z, 32, true, std::string(32, 'q')},
      {"five-byte number ends at its fifth byte", B({0x80, 0x80, 0x80, 0x80, 0x80}), 0, true, ""},
      {"output beyond the new buffer is dropped", "\x14" "abcde" + Z, 3, true, "abc"},
      {"bytes not written stay zero", "\x08" "ab" + Z, 5, true, std::string("ab\0\0\0", 5)},
      {"no end command", "\x04x", 1, false, "x"},
      {"literal longer than the patch", "\x14" "ab", 5, false, std::string("\0\0\0\0\0", 5)},
      {"copy past the old end", "\x2F" + Z, 11, false, ""},
      {"skip past the old end", "\x05\x0A" + Z, 1, false, ""},
      {"back before the start", "\x06\x01" + Z, 1, false, ""},
      {"number cut short", B({0x80}), 0, false, ""},
      {"skip number cut short", "\x0D\x80", 3, false, ""},
      {"literal of 2^30 - 1", B({0xFC, 0xFF, 0xFF, 0xFF, 0x0F}) + "abc" + Z, 3, false, ""},
      {"skip of 2^32 - 1", "\x0D" + B({0xFF, 0xFF, 0xFF, 0xFF, 0x0F}) + Z, 3, false, ""},
      {"back of 2^32 - 1 after a copy", "\x0F\x0E" + B({0xFF, 0xFF, 0xFF, 0xFF, 0x0F}) + Z, 6, false, ""},
  };
  for (const auto &c : kCases) {
    PatchResult r = RunPatch(old, c.dwNewLen, c.patch);
    EXPECT_EQ(r.bOk, c.bOk) << c.pszName;
    // A failing case with an empty expected output says nothing about the buffer; one with a text,
    // such as "no end command", also fixes what was written before the failure.
    if (c.bOk || !c.output.empty()) {
      EXPECT_EQ(r.output.substr(0, c.output.size()), c.output) << c.pszName;
    }
  }
}

// A null pointer is fine as long as its length is 0. A null old buffer with length 5 is refused,
// and an empty patch fails because it lacks the end command.
TEST(PatchTest, EmptyBuffersMayBeNull) {
  const BYTE end = 0;
  EXPECT_TRUE(PerformDiff(nullptr, 0, nullptr, 0, &end, 1, nullptr));
  EXPECT_FALSE(PerformDiff(nullptr, 0, nullptr, 0, nullptr, 0, nullptr));
  EXPECT_FALSE(PerformDiff(nullptr, 5, nullptr, 0, &end, 1, nullptr));
}

// The callback receives no context pointer, so events are collected in a global; clear it before
// each run, or the events of the previous one remain in the list.
std::vector<std::pair<int, DWORD>> g_events;
void RecordProgress(int nEvent, DWORD dwValue) { g_events.push_back({nEvent, dwValue}); }

TEST(PatchTest, ProgressEvents) {
  const std::string old = "0123456789";
  const std::string patch = std::string("\x14" "abcde\x0F", 7) + std::string(1, '\0');
  BYTE out[8];
  g_events.clear();
  ASSERT_TRUE(PerformDiff((const BYTE *)old.data(), 10, out, 8, (const BYTE *)patch.data(), (DWORD)patch.size(),
                          RecordProgress));
  // Event 0 carries the patch length, event 1 the patch position after each command number, and
  // event 2 closes the run. The first number ends at 1; five literal bytes move the position to 6,
  // so the next number ends at 7 and the end command at 8.
  const std::vector<std::pair<int, DWORD>> expected = {{0, 8}, {1, 1}, {1, 7}, {1, 8}, {2, 0}};
  EXPECT_EQ(g_events, expected);
  g_events.clear();
  EXPECT_FALSE(PerformDiff((const BYTE *)old.data(), 10, out, 8, (const BYTE *)"\x2F", 1, RecordProgress));
  // The new length is still 8 but event 0 reports 1, which shows that it counts patch bytes. The
  // closing event comes after a failure as well.
  const std::vector<std::pair<int, DWORD>> failed = {{0, 1}, {1, 1}, {2, 0}};
  EXPECT_EQ(g_events, failed);
}

// Each byte supplies seven bits, lowest first, and a set high bit means another byte follows: 0x80
// 0x01 is 0 + 1 * 128. Reading stops after five bytes at the latest. In the fifth byte only the
// low four bits fit, so 0x90 adds nothing and 0xFF adds 0xF0000000.
TEST(VarintTest, ReadVarint) {
  const struct {
    std::string bytes;
    DWORD value;
  } kCases[] = {{B({0x00}), 0},
                {B({0x7F}), 127},
                {B({0x80, 0x01}), 128},
                {B({0xFF, 0xFF, 0xFF, 0xFF, 0x0F}), 0xFFFFFFFFu},
                {B({0x81, 0x80, 0x80, 0x80, 0x90, 0x05}), 1},  // bits beyond 32 are lost
                {B({0x80, 0x80, 0x80, 0x80, 0xFF, 0x05}), 0xF0000000u}};
  for (const auto &c : kCases) {
    // A local copy, because Open takes a non-const pointer and the table is const.
    std::string bytes = c.bytes;
    MemoryStream mem;
    ASSERT_TRUE(mem.Open((BYTE *)&bytes[0], (LONG)bytes.size()));
    EXPECT_EQ(ReadVarint(&mem), c.value) << Hex(c.bytes);
    // The two six-byte cases end in a 0x05 that must stay unread.
    EXPECT_LE(mem.GetPosition(), 5);
  }
}

// ---------------------------------------------------------------------------------------------
// Buffer transformations

std::string Rec1(DWORD src, DWORD len, DWORD out, DWORD cap) {
  // Kind 1 compresses a source range into the output. Its field length of 16 covers four numbers:
  // source offset, length, output offset and the capacity reserved there.
  return B({1, 16}) + U32(src) + U32(len) + U32(out) + U32(cap);
}
// Kind 2 XORs a source range with a one-byte key; three numbers and the key make 13 bytes.
// nFieldLen changes only the announced length, not the fields that follow.
std::string Rec2(DWORD src, DWORD len, DWORD out, int key, int nFieldLen = 13) {
  return B({2, nFieldLen}) + U32(src) + U32(len) + U32(out) + B({key});
}
// The order is source length, source, output length N, records, an end record of kind 0, and the
// CRC. The CRC is that of the finished output, not of the source.
std::string Stream(const std::string &source, DWORD N, const std::string &records, DWORD crc) {
  return U32((DWORD)source.size()) + source + U32(N) + records + B({0, 0}) + U32(crc);
}

struct TransformResult {
  bool bOk;
  std::string output;
};

// Like Load, this starts from a non-null marker to verify that a failure sets the pointer to null,
// and copies the result before freeing it.
TransformResult Transform(const std::string &input) {
  BYTE *pOut = (BYTE *)1;
  DWORD dwLen = 0xDEAD;
  if (!PerformBufferTransformations((const BYTE *)input.data(), (DWORD)input.size(), &pOut, &dwLen)) {
    EXPECT_EQ(pOut, nullptr) << "a failure leaves no buffer";
    return {false, ""};
  }
  std::string out = Bytes(pOut, dwLen);
  FreePackageBuffer(pOut);
  return {true, out};
}

TEST(TransformTest, Records) {
  const std::string src = "hello, world";
  const std::string packed = Compress(src);
  const DWORD P = (DWORD)packed.size();
  const std::string hello = "hello";
  // In "two records" the first record puts "he" at offset 2 and the second puts "lo" at 0, giving
  // "lohe", so records need not be in output order. In the wrap cases 0xFFFFFFFF + 2 is 1 in 32
  // bits, which would pass a plain comparison with 5. "N larger than the records write" carries
  // the right CRC for a zero-filled last byte, so the unwritten byte itself must cause the
  // refusal.
  const struct {
    const char *pszName;
    std::string input;
    bool bOk;
    std::string output;
  } kCases[] = {
      {"S = 0, N = 0, CRC 0", Stream("", 0, "", 0), true, ""},
      {"XOR with key 0 copies", Stream(hello, 5, Rec2(0, 5, 0, 0), Crc(hello)), true, hello},
      {"XOR with a key", Stream(hello, 5, Rec2(0, 5, 0, 0x20), Crc("HELLO")), true, "HELLO"},
      {"two records", Stream(hello, 4, Rec2(0, 2, 2, 0) + Rec2(3, 2, 0, 0), Crc("lohe")), true, "lohe"},
      {"compressed range", Stream(src, P, Rec1(0, (DWORD)src.size(), 0, P), Crc(packed)), true, packed},
      {"compressed range beside an XOR range", Stream(src, P + 2, Rec1(0, (DWORD)src.size(), 2, P) + Rec2(0, 2, 0, 0), Crc("he" + packed)), true, "he" + packed},
      {"kind 0 with any field length", U32(0) + U32(0) + B({0, 0xFF}) + U32(0), true, ""},
      {"XOR field length 12", Stream(hello, 5, Rec2(0, 5, 0, 0, 12), Crc(hello)), false, ""},
      {"compress field length 13", Stream(hello, 5, B({1, 13}) + Rec1(0, 5, 0, 5).substr(2), Crc(hello)), false, ""},
      {"unknown kind", Stream(hello, 5, B({3, 13}) + Rec2(0, 5, 0, 0).substr(2), Crc(hello)), false, ""},
      {"output range ends at N", Stream(hello, 6, Rec2(0, 1, 0, 0) + Rec2(0, 5, 1, 0), Crc("hhello")), true, "hhello"},
      {"output range one past N", Stream(hello, 5, Rec2(0, 5, 1, 0), Crc(hello)), false, ""},
      {"source range one past S", Stream(hello, 5, Rec2(1, 5, 0, 0), Crc(hello)), false, ""},
      {"source offset wraps", Stream(hello, 5, Rec2(0xFFFFFFFFu, 2, 0, 0), Crc(hello)), false, ""},
      {"output offset wraps", Stream(hello, 5, Rec2(0, 2, 0xFFFFFFFFu, 0), Crc(hello)), false, ""},
      {"capacity too small", Stream(src, P, Rec1(0, (DWORD)src.size(), 0, P - 1), Crc(packed)), false, ""},
      {"capacity beyond N", Stream(src, P, Rec1(0, (DWORD)src.size(), 1, P), Crc(packed)), false, ""},
      {"CRC off by one bit", Stream(hello, 5, Rec2(0, 5, 0, 0), Crc(hello) ^ 1), false, ""},
      {"CRC missing", Stream(hello, 5, Rec2(0, 5, 0, 0), 0).substr(0, 4 + 5 + 4 + 15 + 2), false, ""},
      {"no end record", (U32(5) + hello + U32(5) + Rec2(0, 5, 0, 0)), false, ""},
      {"record cut short", U32(5) + hello + U32(5) + Rec2(0, 5, 0, 0).substr(0, 9), false, ""},
      {"S beyond the input", U32(6) + hello, false, ""},
      {"S = 0xFFFFFFFF", U32(0xFFFFFFFFu) + hello, false, ""},
      {"N missing", U32(5) + hello, false, ""},
      // The output is never larger than what the records write.
      {"N = 0xFFFFFFFF and no records", Stream("", 0xFFFFFFFFu, "", 0), false, ""},
      {"N larger than the records write", Stream(hello, 6, Rec2(0, 5, 0, 0), Crc(hello + std::string(1, '\0'))), false, ""},
      {"empty input", "", false, ""},
  };
  for (const auto &c : kCases) {
    TransformResult r = Transform(c.input);
    EXPECT_EQ(r.bOk, c.bOk) << c.pszName;
    // Compared as hex, so that a mismatch in compressed bytes stays readable.
    EXPECT_EQ(Hex(r.output), Hex(c.output)) << c.pszName;
  }
  BYTE *pOut = nullptr;
  DWORD dwLen = 0;
  // Unlike the patch code, which accepts null buffers of length 0, this needs input: even the
  // smallest stream has both lengths, an end record and a CRC.
  EXPECT_FALSE(PerformBufferTransformations(nullptr, 0, &pOut, &dwLen));
  EXPECT_FALSE(PerformBufferTransformations((const BYTE *)"x", 1, nullptr, &dwLen));
}

}  // namespace
