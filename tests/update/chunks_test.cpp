// The chunk layout and the package infos' version lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "update/chunkstream.h"
#include "update/packageinfo.h"
#include "update_fixture.h"

namespace {

struct Read {
  std::vector<std::string> chunks;  // "TAG:data"
  int nLast;
};

Read ReadAll(const std::string &bytes) {
  ChunkStream chunks((const BYTE *)bytes.data(), (DWORD)bytes.size());
  Read r;
  DWORD tag, len;
  const BYTE *p;
  while ((r.nLast = chunks.Next(&tag, &p, &len)) == CHUNK_OK)
    r.chunks.push_back(std::string((const char *)&tag, 4) + ":" + std::string((const char *)p, len));
  // The end stays the end.
  EXPECT_EQ(chunks.Next(&tag, &p, &len), r.nLast);
  return r;
}

TEST(ChunkStreamTest, Reading) {
  const struct {
    const char *pszName;
    std::string bytes;
    std::vector<std::string> chunks;
    int nLast;
  } kCases[] = {
      {"empty", "", {}, CHUNK_END},
      {"one chunk", Chunk("NAME", "abc"), {"NAME:abc"}, CHUNK_END},
      {"chunks without padding", Chunk("NAME", "x") + Chunk("VERS", "") + Chunk("TYPE", "rzb"),
       {"NAME:x", "VERS:", "TYPE:rzb"}, CHUNK_END},
      {"a header cut short ends the content", Chunk("NAME", "x") + "FORB\x04", {"NAME:x"}, CHUNK_END},
      {"seven bytes of header", std::string("FORB\x04\0\0", 7), {}, CHUNK_END},
      {"data past the end", Chunk("NAME", "x") + "FORB" + U32(5) + "1234", {"NAME:x"}, CHUNK_BAD},
      {"a length that would wrap the position", Chunk("NAME", "x") + "PART" + U32(0xFFFFFFF8u) + "12345678",
       {"NAME:x"}, CHUNK_BAD},
      {"the largest length", "PART" + U32(0xFFFFFFFFu), {}, CHUNK_BAD},
  };
  for (const auto &c : kCases) {
    Read r = ReadAll(c.bytes);
    EXPECT_EQ(r.chunks, c.chunks) << c.pszName;
    EXPECT_EQ(r.nLast, c.nLast) << c.pszName;
  }
  ChunkStream none(nullptr, 100);
  DWORD tag, len;
  const BYTE *p;
  EXPECT_EQ(none.Next(&tag, &p, &len), CHUNK_END);
}

TEST(ChunkStreamTest, TagsNumbersAndTexts) {
  EXPECT_EQ(CHUNK_FORB, 0x42524F46u);
  const BYTE number[] = {0x56, 0x01, 0x00, 0x80};
  EXPECT_EQ(ChunkStream::ReadU32(number), 0x80000156u);
  const BYTE text[] = {'p', 'r', 'g', 0, 'x'};
  EXPECT_EQ(ChunkStream::Text(text, 5), "prg");
  EXPECT_EQ(ChunkStream::Text(text, 2), "pr");
  // A nested stream inside a chunk's data.
  std::string outer = Chunk("PART", Chunk("NAME", "prg_wq_lum") + Chunk("VERS", U32(0x156)));
  ChunkStream top((const BYTE *)outer.data(), (DWORD)outer.size());
  DWORD tag = 0, len = 0;
  const BYTE *p = nullptr;
  ASSERT_EQ(top.Next(&tag, &p, &len), CHUNK_OK);
  Read inner = ReadAll(std::string((const char *)p, len));
  EXPECT_EQ(inner.chunks, (std::vector<std::string>{"NAME:prg_wq_lum", "VERS:" + U32(0x156)}));
}

PackageInfo MakeInfo(const std::vector<PackageVersionEntry> &entries) {
  const BYTE signature[40] = {1, 2, 3};
  return PackageInfo(5, signature, std::vector<PackageVersionEntry>(entries));
}

TEST(PackageInfoTest, DiffStepsOldestFirst) {
  PackageInfo info = MakeInfo({{5, 5000, false}, {4, 400, true}, {3, 300, true}});
  EXPECT_EQ(info.NewestVersion(), 5u);
  EXPECT_EQ(info.NewestSize(), 5000u);
  EXPECT_FALSE(info.NewestDownloadFlag());
  EXPECT_EQ(info.m_Signature[2], 3);
  DWORD dwOlder = 0, dwNewer = 0, dwSize = 0;
  ASSERT_TRUE(info.FindLastDiffStep(&dwOlder, &dwNewer, &dwSize));
  EXPECT_EQ(dwOlder, 3u);
  EXPECT_EQ(dwNewer, 4u);
  EXPECT_EQ(dwSize, 300u);
  EXPECT_EQ(info.FlaggedSize(), 700u);
  info.ClearDownloadFlag(3);
  ASSERT_TRUE(info.FindLastDiffStep(&dwOlder, &dwNewer, &dwSize));
  EXPECT_EQ(dwOlder, 4u);
  EXPECT_EQ(dwNewer, 5u);
  EXPECT_EQ(dwSize, 400u);
  info.ClearDownloadFlag(4);
  EXPECT_FALSE(info.FindLastDiffStep(&dwOlder, &dwNewer, &dwSize));
  // The newest entry is the full file, never a step.
  info.SetDownloadFlag(5, true);
  EXPECT_TRUE(info.NewestDownloadFlag());
  EXPECT_FALSE(info.FindLastDiffStep(&dwOlder, &dwNewer, &dwSize));
  EXPECT_EQ(info.FlaggedSize(), 5000u);
  info.ClearAllDownloadFlags();
  EXPECT_EQ(info.FlaggedSize(), 0u);

  PackageInfo single = MakeInfo({{7, 10, true}});
  EXPECT_FALSE(single.FindLastDiffStep(&dwOlder, &dwNewer, &dwSize));
  PackageInfo empty = MakeInfo({});
  EXPECT_EQ(empty.NewestVersion(), 0u);
  EXPECT_FALSE(empty.NewestDownloadFlag());
}

TEST(PackageInfoTest, FlaggedSizeDoesNotWrap) {
  PackageInfo info = MakeInfo({{3, 0xF0000000u, true}, {2, 0x20000000u, true}});
  EXPECT_EQ(info.FlaggedSize(), 0xFFFFFFFFu);
}

}  // namespace
