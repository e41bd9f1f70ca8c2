// MD5 digests.
#include <string.h>

#include "md5.h"
#include "support.h"

namespace {

std::string DigestOf(const std::string &data) {
  BYTE digest[16];
  Md5Buffer(digest, data.data(), (DWORD)data.size());
  return Hex(Bytes(digest, 16));
}

std::string FileDigest(const std::string &path, LONG nStart, LONG nEnd) {
  BYTE digest[16];
  memset(digest, 0xAA, sizeof(digest));
  Md5File(digest, path.c_str(), nStart, nEnd);
  return Hex(Bytes(digest, 16));
}

const std::string kZeros(32, '0');

// The test suite of RFC 1321, appendix A.5.
const struct {
  const char *pszText;
  const char *pszDigest;
} kRfcVectors[] = {
    {"", "D41D8CD98F00B204E9800998ECF8427E"},
    {"a", "0CC175B9C0F1B6A831C399E269772661"},
    {"abc", "900150983CD24FB0D6963F7D28E17F72"},
    {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
    {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57EDF4A22BE3C955AC49DA2E2107B67A"},
};

class Md5FileTest : public FileTest {};

TEST(Md5Test, Rfc1321Vectors) {
  for (const auto &v : kRfcVectors) EXPECT_EQ(DigestOf(v.pszText), v.pszDigest) << '"' << v.pszText << '"';
}

// Feeding the same bytes in any split gives the same digest (blocks taken straight from the
// caller's data and blocks assembled in the context must agree).
TEST(Md5Test, SplitUpdatesEqualOneBuffer) {
  const std::string data = LcgBytes(1000, 7);
  const std::string whole = DigestOf(data);
  for (DWORD step : {1u, 3u, 63u, 64u, 65u, 127u, 500u}) {
    Md5Context ctx;
    Md5Init(&ctx);
    for (DWORD i = 0; i < data.size(); i += step) {
      DWORD n = (DWORD)data.size() - i < step ? (DWORD)data.size() - i : step;
      Md5Update(&ctx, (const BYTE *)data.data() + i, n);
    }
    BYTE digest[16];
    Md5Final(digest, &ctx);
    EXPECT_EQ(Hex(Bytes(digest, 16)), whole) << "step " << step;
  }
  // Lengths around the padding boundary (55, 56, 64 bytes) against independent values.
  EXPECT_EQ(DigestOf(std::string(55, 'a')), "EF1772B6DFF9A122358552954AD0DF65");
  EXPECT_EQ(DigestOf(std::string(56, 'a')), "3B0C8AC703F828B04C6C197006D17218");
  EXPECT_EQ(DigestOf(std::string(64, 'a')), "014842D480B571495A4A0363793F7367");
}

TEST_F(Md5FileTest, RfcVectorsAsFiles) {
  for (const auto &v : kRfcVectors) {
    WriteFileBytes(Path("v.txt"), v.pszText);
    EXPECT_EQ(FileDigest(Path("v.txt"), 0, 0), v.pszDigest) << '"' << v.pszText << '"';
  }
}

TEST_F(Md5FileTest, Ranges) {
  WriteFileBytes(Path("abc.txt"), "abc");
  const std::string abc = Path("abc.txt");
  const struct {
    LONG nStart, nEnd;
    std::string expected;
  } kCases[] = {
      {0, 0, DigestOf("abc")},
      {1, -1, DigestOf("b")},
      {2, 2, "D41D8CD98F00B204E9800998ECF8427E"},  // start = end: the empty message
      {0, 3, DigestOf("abc")},
      {0, -3, DigestOf("")},
      {1, 0, DigestOf("bc")},
      {-1, 0, kZeros},  // negative start
      {2, 1, kZeros},   // end below start
      {0, 4, kZeros},   // end beyond the file
      {0, -4, kZeros},  // counted from the end, before the start
  };
  for (const auto &c : kCases) EXPECT_EQ(FileDigest(abc, c.nStart, c.nEnd), c.expected) << c.nStart << "," << c.nEnd;
  EXPECT_EQ(FileDigest(Path("missing.txt"), 0, 0), kZeros);
}

// A range of exactly one piece (1 MiB) and one of a piece and a byte both equal the digest of
// the same bytes in one buffer.
TEST_F(Md5FileTest, PieceBoundary) {
  const std::string data = LcgBytes(1048576 + 1, 99);
  WriteFileBytes(Path("big.bin"), data);
  EXPECT_EQ(FileDigest(Path("big.bin"), 0, 1048576), DigestOf(data.substr(0, 1048576)));
  EXPECT_EQ(FileDigest(Path("big.bin"), 0, 0), DigestOf(data));
  EXPECT_EQ(FileDigest(Path("big.bin"), 1, 0), DigestOf(data.substr(1)));
}

}  // namespace
