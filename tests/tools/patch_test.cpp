// Patches made by the encoder rebuild the new content byte for byte through PerformDiff.
#include "scratch.h"

#include <package.h>

#include <gtest/gtest.h>
#include <zlib.h>

using toolkit::Bytes;

namespace {

// Applies a patch with the system's own patch runner.
Bytes Rebuild(const Bytes &oldContent, const Bytes &patch, size_t newLen, bool *pOk) {
  // The spare byte keeps out.data() a real address when newLen is 0. The 0xEE filling makes bytes
  // that the patch never wrote stand out in the comparison with the expected content.
  Bytes out(newLen + 1, 0xEE);
  // data() of an empty vector may be null, so empty old content is passed as a valid address with
  // length 0.
  static const BYTE kNothing = 0;
  *pOk = PerformDiff(oldContent.empty() ? &kNothing : oldContent.data(), DWORD(oldContent.size()), out.data(),
                     DWORD(newLen), patch.data(), DWORD(patch.size()), nullptr);
  // Drops the spare byte, so the result can be compared with the new content directly.
  out.resize(newLen);
  return out;
}

// compressBound gives the worst-case size, so the buffer cannot be too small. compress2 takes the
// capacity in len and leaves the packed size there, which is what is returned.
size_t CompressedSize(const Bytes &data) {
  uLongf len = compressBound(uLong(data.size()));
  Bytes packed(len);
  EXPECT_EQ(Z_OK, compress2(packed.data(), &len, data.data(), uLong(data.size()), 9));
  return len;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes &p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The caller keeps from + len within b; the iterators are not checked.
Bytes Slice(const Bytes &b, size_t from, size_t len) { return Bytes(b.begin() + from, b.begin() + from + len); }

struct EncoderCase {
  const char *name;
  Bytes oldContent, newContent;
  // The bounds keep the encoder from passing by sending everything as literals: for identical
  // content of 100000 bytes the patch may have 16.
  size_t maxPatch;  // upper bound on the unpacked patch
};

// Besides the exact rebuild, a case checks the size of the patch and the encoder's own counts, so
// a correct but wasteful patch fails too.
TEST(PatchEncoder, EdgeCasesRebuildExactly) {
  Bytes a = scratch::RandomBytes(100000, 1), b = scratch::RandomBytes(100000, 2);
  Bytes program = toolkit::MakeStandInProgram(200000, 3);
  Bytes edited = a;
  edited[0] ^= 1;
  edited[50000] ^= 1;
  edited.back() ^= 1;
  Bytes repeated;
  // 200 times 5000 bytes make 1000000 bytes of new content from 5000 old ones. The bound of 200 *
  // 8 leaves 8 bytes of patch for each repetition.
  for (int i = 0; i < 200; ++i) repeated.insert(repeated.end(), program.begin(), program.begin() + 5000);
  const EncoderCase cases[] = {
      {"both empty", {}, {}, 1},
      {"empty old", {}, a, a.size() + 16},
      {"empty new", a, {}, 1},
      {"identical", a, a, 16},
      {"completely different", a, b, b.size() + 64},
      {"old shorter than a block", scratch::Text("abc"), scratch::Text("xabcabcabc"), 16},
      {"bytes changed at start, middle and end", a, edited, 48},
      {"halves swapped (seek back)", a, Concat({Slice(a, 50000, 50000), Slice(a, 0, 50000)}), 32},
      {"new much longer (old repeated)", Slice(program, 0, 5000), repeated, 200 * 8},
      {"new a small part of old", a, Slice(a, 30000, 1000), 16},
      {"zeros", Bytes(70000, 0), Bytes(90000, 0), 16},
  };
  for (const EncoderCase &c : cases) {
    toolkit::PatchStats stats;
    Bytes patch = toolkit::EncodePatch(c.oldContent.data(), c.oldContent.size(), c.newContent.data(),
                                       c.newContent.size(), &stats);
    ASSERT_FALSE(patch.empty()) << c.name;
    // A patch ends with a zero byte even when there is nothing to build. With empty new content
    // the bound is 1, so that byte is the whole patch.
    EXPECT_EQ(patch.back(), 0) << c.name;
    EXPECT_LE(patch.size(), c.maxPatch) << c.name;
    // A byte of the new content comes either from the patch or from the old content, so the two
    // counts must add up to its length.
    EXPECT_EQ(stats.literalBytes + stats.copyBytes, c.newContent.size()) << c.name;
    bool ok = false;
    Bytes rebuilt = Rebuild(c.oldContent, patch, c.newContent.size(), &ok);
    EXPECT_TRUE(ok) << c.name;
    EXPECT_TRUE(rebuilt == c.newContent) << c.name;
  }
}

TEST(PatchEncoder, LongRunsAreSplitIntoCommands) {
  // The same paths as runs above 2^30 - 1 bytes, with a small limit.
  Bytes oldContent = scratch::RandomBytes(5000, 4);
  // The first 1000 bytes come from another seed and have no counterpart in the old content, so
  // they must travel as literals; the 5000 after them can be copied.
  Bytes newContent = Concat({scratch::RandomBytes(1000, 5), oldContent});
  toolkit::PatchOptions options;
  options.maxCommandLength = 100;
  toolkit::PatchStats stats;
  Bytes patch = toolkit::EncodePatch(oldContent.data(), oldContent.size(), newContent.data(), newContent.size(),
                                     &stats, options);
  // With at most 100 bytes per command, 1000 literal bytes need 10 commands and 5000 copied bytes
  // need 50.
  EXPECT_EQ(stats.literals, 10u);
  EXPECT_EQ(stats.copies, 50u);
  bool ok = false;
  EXPECT_TRUE(Rebuild(oldContent, patch, newContent.size(), &ok) == newContent);
  EXPECT_TRUE(ok);
}

TEST(PatchEncoder, ProgramWithScatteredEditsGivesSmallPatch) {
  Bytes oldContent = toolkit::MakeStandInProgram(4 << 20, 7);
  Bytes newContent = toolkit::MakeStandInRevision(oldContent, 8);
  // Guards the size limit below: if the revision changed nothing, a tiny patch would prove
  // nothing.
  ASSERT_NE(oldContent, newContent);
  toolkit::PatchStats stats;
  Bytes patch = toolkit::EncodePatch(oldContent.data(), oldContent.size(), newContent.data(), newContent.size(),
                                     &stats);
  size_t packed = CompressedSize(patch);
  // The sizes go into the test report, where a slow growth can be seen before it reaches the
  // limit.
  RecordProperty("patch_bytes", int(patch.size()));
  RecordProperty("compressed_patch_bytes", int(packed));
  EXPECT_LT(packed, 16u * 1024) << "patch " << patch.size() << " bytes, " << stats.copies << " copies, "
                                << stats.literalBytes << " literal bytes";
  // Both seek directions have to occur, otherwise the rebuild below would not exercise them in the
  // patch runner.
  EXPECT_GT(stats.seeksForward, 0u);
  EXPECT_GT(stats.seeksBack, 0u);
  bool ok = false;
  EXPECT_TRUE(Rebuild(oldContent, patch, newContent.size(), &ok) == newContent);
  EXPECT_TRUE(ok);
}

}  // namespace
