// The signer's trailers are what the system's verifier accepts, in the modes it accepts them.
#include "scratch.h"

#include <md5.h>
#include <signature.h>

#include <gtest/gtest.h>

using toolkit::Bytes;

namespace {

struct TrailerCase {
  const char *name;
  toolkit::TrailerKind kind;
  const char *prefix;  // text MD5 blocks only; null for none
  // Whether a line end follows the block; the binary cases carry a value here only to fill the
  // field.
  bool lineEndAfter;
  std::string content;
  int expectedKind;
  bool mode2, mode3;  // mode 1 always passes
  size_t tamperAt;    // a byte whose change breaks the check (printable, for the text kinds)
};

// Found by GoogleTest through the parameter's namespace. Without it a failure would print the raw
// bytes of the structure instead of the case name.
void PrintTo(const TrailerCase &c, std::ostream *os) { *os << c.name; }

class SignedFiles : public ::testing::TestWithParam<TrailerCase> {};

// Signs the content, reads the signature back through the layer, tries the three modes and then
// repeats the mode 1 check with one changed byte. The first check shows that the file was accepted
// before, so the final refusal can only come from the change.
TEST_P(SignedFiles, VerifyInTheirModesAndBreakWhenTampered) {
  const TrailerCase &c = GetParam();
  toolkit::SignOptions options;
  options.kind = c.kind;
  // The flag tells "no prefix" from an empty one, which the string alone could not do.
  options.bHasPrefix = c.prefix != nullptr;
  options.prefix = c.prefix ? c.prefix : "";
  options.bLineEndAfter = c.lineEndAfter;
  Bytes content = scratch::Text(c.content);
  std::string err;
  ASSERT_TRUE(toolkit::AppendTrailer(&content, options, &scratch::TestKey(), &err)) << err;

  std::string path = scratch::NewPath(c.name);
  scratch::Write(path, content);
  std::string layer = toolkit::LayerPath(path);
  int kind = -1;
  DWORD signedLen = 0;
  ASSERT_TRUE(ReadSignature(layer.c_str(), nullptr, &kind, &signedLen));
  EXPECT_EQ(kind, c.expectedKind);
  // A text block starts on a line of its own.
  if (c.kind != toolkit::TRAILER_BINARY && signedLen > 0) {
    // The case without a final line end stops at "b=2", so this holds there only if a line end was
    // added ahead of the block. Empty signed content is left out because it has no last byte.
    EXPECT_EQ(content[signedLen - 1], '\n');
  }
  EXPECT_TRUE(VerifyFileSignature(layer.c_str(), 1, c.prefix));
  EXPECT_EQ(VerifyFileSignature(layer.c_str(), 2, c.prefix), c.mode2);
  EXPECT_EQ(VerifyFileSignature(layer.c_str(), 3, c.prefix), c.mode3);

  // content already includes the trailer here. That is why the case with empty content can use
  // offset 0: the changed byte then lies in the trailer itself.
  ASSERT_LT(c.tamperAt, content.size());
  // Flipping the lowest bit keeps the chosen text bytes printable: at offset 30 of kIni the "t" of
  // "Count" becomes "u", so the file remains ordinary text.
  content[c.tamperAt] ^= 0x01;
  scratch::Write(path, content);
  EXPECT_FALSE(VerifyFileSignature(layer.c_str(), 1, c.prefix));
}

// Holds a zero byte, so its length must come from sizeof less the terminator; as a plain C string
// it would end after "MZ".
const char kProgram[] = "MZ\0\x90\x03\xFF program";
const char kIni[] = "[Servers]\r\n;comment line\r\nCount=2\r\nServer1=http://127.0.0.1/upd\r\n";
// Here "Count=2" begins at 19, so offset 22 is its "n", again outside the comment line.
const char kIniLf[] = "[Servers]\n;comment\nCount=2\n";

INSTANTIATE_TEST_SUITE_P(
    Kinds, SignedFiles,
    ::testing::Values(
        TrailerCase{"binary", toolkit::TRAILER_BINARY, nullptr, true, std::string(kProgram, sizeof kProgram - 1), 1,
                    true, false, 3},
        TrailerCase{"binary-empty", toolkit::TRAILER_BINARY, nullptr, true, "", 1, true, false, 0},
        TrailerCase{"text-dsa", toolkit::TRAILER_TEXT_DSA, nullptr, true, kIni, 0, true, false, 3},
        TrailerCase{"text-dsa-no-final-line-end", toolkit::TRAILER_TEXT_DSA, nullptr, false, "a=1\r\nb=2", 0, true,
                    false, 7},
        TrailerCase{"text-md5", toolkit::TRAILER_TEXT_MD5, nullptr, true, kIni, 2, false, true, 30},
        TrailerCase{"text-md5-prefix", toolkit::TRAILER_TEXT_MD5, ";", true, kIni, 2, false, true, 30},
        TrailerCase{"text-md5-prefix-lf", toolkit::TRAILER_TEXT_MD5, ";", false, kIniLf, 2, false, true, 22}),
    [](const ::testing::TestParamInfo<TrailerCase> &info) {
      // GoogleTest accepts only letters, digits and underscores in these names, so
      // "text-md5-prefix" becomes "text_md5_prefix".
      std::string n = info.param.name;
      for (char &ch : n) {
        if (ch == '-') ch = '_';
      }
      return n;
    });

TEST(SignedFiles, PrefixLinesAreOutsideTheMd5Digest) {
  // With the prefix ";" a comment line may change; without it the same change breaks the block.
  for (const char *prefix : {";", static_cast<const char *>(nullptr)}) {
    toolkit::SignOptions options;
    options.kind = toolkit::TRAILER_TEXT_MD5;
    options.bHasPrefix = prefix != nullptr;
    options.prefix = prefix ? prefix : "";
    Bytes content = scratch::Text(kIni);
    std::string err;
    ASSERT_TRUE(toolkit::AppendTrailer(&content, options, nullptr, &err)) << err;
    // Replaces one letter within the comment line and leaves the length as it was, so only the
    // digest can tell the difference.
    content[std::string(kIni).find("comment")] = 'C';
    std::string path = scratch::NewPath("prefix");
    scratch::Write(path, content);
    EXPECT_EQ(VerifyFileSignature(toolkit::LayerPath(path).c_str(), 3, prefix), prefix != nullptr);
  }
}

TEST(SignedFiles, EmptyPrefixAndMissingKeyAreRefused) {
  toolkit::SignOptions options;
  options.kind = toolkit::TRAILER_TEXT_MD5;
  options.bHasPrefix = true;
  Bytes content = scratch::Text("a=1\r\n");
  std::string err;
  EXPECT_FALSE(toolkit::AppendTrailer(&content, options, nullptr, &err));
  options.kind = toolkit::TRAILER_TEXT_DSA;
  options.bHasPrefix = false;
  EXPECT_FALSE(toolkit::AppendTrailer(&content, options, nullptr, &err));
  // Both refused calls worked on this buffer, and neither may have left part of a trailer in it.
  EXPECT_EQ(content, scratch::Text("a=1\r\n"));
}

// Every text the signer signs with a text block verifies: bytes the text digest would leave
// out are refused, so no text-signed file can hold them.
TEST(SignedFiles, TextBlocksOnlyOverPrintableText) {
  for (toolkit::TrailerKind kind : {toolkit::TRAILER_TEXT_DSA, toolkit::TRAILER_TEXT_MD5}) {
    for (const char *pszText : {"a=1\tb\r\n", "name=caf\xE9\r\n", "a=1\r\n\x1A"}) {
      toolkit::SignOptions options;
      options.kind = kind;
      Bytes content = scratch::Text(pszText);
      std::string err;
      EXPECT_FALSE(toolkit::AppendTrailer(&content, options, &scratch::TestKey(), &err)) << pszText;
      EXPECT_NE(err.find("--kind binary"), std::string::npos) << err;
      EXPECT_EQ(content, scratch::Text(pszText));
    }
  }
}

TEST(DsaSigning, SignaturesAreDeterministicAndVerify) {
  // Digests with leading zero bytes and high values check the big-endian reading of e and the
  // fixed 20-byte width of r and s.
  std::vector<Bytes> digests = {Bytes(16, 0x00), Bytes(16, 0xFF), scratch::RandomBytes(16, 1),
                                scratch::RandomBytes(16, 2)};
  // Fifteen zero bytes and a final 1: read as big-endian this is the number 1, read the other way
  // round it would be a huge one.
  digests[0][15] = 1;
  Bytes leadingZeros = scratch::RandomBytes(16, 3);
  leadingZeros[0] = leadingZeros[1] = 0;
  digests.push_back(leadingZeros);
  for (const Bytes &digest : digests) {
    BYTE sig1[40], sig2[40];
    std::string err;
    ASSERT_TRUE(toolkit::SignDigest(scratch::TestKey(), digest.data(), sig1, &err)) << err;
    ASSERT_TRUE(toolkit::SignDigest(scratch::TestKey(), digest.data(), sig2, &err)) << err;
    // The package tests depend on this: they compare a rebuilt signed package with a freshly
    // signed one byte for byte.
    EXPECT_EQ(0, memcmp(sig1, sig2, 40));
    EXPECT_TRUE(VerifyDsaSignature(digest.data(), sig1, 40)) << toolkit::Hex(digest.data(), 16);
    Bytes other = digest;
    // Checks that the signature is tied to its digest, and that a single changed bit in the last
    // byte is enough to refuse it.
    other[15] ^= 0x80;
    EXPECT_FALSE(VerifyDsaSignature(other.data(), sig1, 40));
  }
}

TEST(DsaSigning, BadKeyFilesAreRefusedWithTheCause) {
  Bytes keyFile = scratch::Read(toolkit::DefaultKeyFile());
  std::string good(keyFile.begin(), keyFile.end());
  // Cuts one line out of the good key file. Searching with the line break in front finds the name
  // only at the start of a line, so the name must exist and not be on the first line. With breaks
  // at 10 and 30 it erases 20 characters, 11 to 30, including the closing break.
  auto without = [&](const std::string &name) {
    std::string s = good;
    size_t at = s.find("\n" + name + " =");
    s.erase(at + 1, s.find('\n', at + 1) - at);
    return s;
  };
  std::string mismatched = good;
  size_t x = mismatched.find("x = ") + 4;
  // Swaps the first digit of x for another valid one, so the file still parses and the refusal has
  // to come from comparing the key's values with each other.
  mismatched[x] = mismatched[x] == '1' ? '2' : '1';
  struct Case {
    const char *name;
    std::string text;
    const char *message;
  } cases[] = {
      {"no-x", without("x"), "lacks \"x\""},
      {"garbage", good + "this is not a key line\n", "expected \"name = HEX\""},
      {"mismatched", mismatched, "do not match"},
  };
  for (const Case &c : cases) {
    std::string path = scratch::NewPath(c.name);
    scratch::Write(path, scratch::Text(c.text));
    toolkit::DsaKey key;
    std::string err;
    EXPECT_FALSE(toolkit::LoadDsaKey(path, &key, &err)) << c.name;
    // The message is checked as well, since any unreadable file would satisfy the plain refusal.
    EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ": " << err;
  }
  toolkit::DsaKey key;
  std::string err;
  EXPECT_FALSE(toolkit::LoadDsaKey(scratch::NewPath("missing"), &key, &err));
  EXPECT_NE(err.find("cannot open"), std::string::npos) << err;
}

}  // namespace
