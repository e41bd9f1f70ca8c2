// Signature trailers, text digests and DSA verification.
#include <string.h>

#include <atomic>
#include <thread>
#include <vector>

#include "md5.h"
#include "signature.h"
#include "stream.h"
#include "support.h"

namespace {

// Checks the code that finds a signature at the end of a file, digests what stands before it and
// decides whether the two match. Most tests build known bytes, with the signer from the test
// support where a valid signature is needed, pass them to a reader or verifier and compare the
// outcome with a table of cases. The fixture's Read and Verify write their file anew on each call,
// so one case does not depend on the file of the case before. The tests of digests, hex conversion
// and raw DSA signatures work in memory and need no file.
class SignatureTest : public FileTest {
protected:
  // Writes a file and reads its trailer; kind -1 when there is none.
  struct Found {
    // The tables use -1 for bytes in which no trailer may be found, so it has to differ from the
    // SIGKIND values.
    int nKind = -1;
    // Number of bytes before the trailer, and so also the offset at which the trailer begins: 7
    // for "content" followed by a binary signature.
    DWORD dwSignedLen = 0;
    std::string data;
  };
  Found Read(const std::string &bytes) {
    WriteFileBytes(Path("f.bin"), bytes);
    Found found;
    // 40 bytes hold the longer payload, a DSA signature. An MD5 block yields only 16, so only
    // those are copied and the uninitialised rest is never compared.
    BYTE data[40];
    if (ReadSignature(Path("f.bin").c_str(), data, &found.nKind, &found.dwSignedLen)) {
      found.data = Bytes(data, found.nKind == SIGKIND_TEXT_MD5 ? 16 : 40);
    } else {
      // Set again because the test does not rely on what a failed ReadSignature leaves in its out
      // value.
      found.nKind = -1;
    }
    return found;
  }
  // Uses v.bin, not the f.bin of Read, and hands mode and prefix on as they are. With a null
  // prefix no line is left out of the MD5 text digest.
  bool Verify(const std::string &bytes, int nMode, const char *pszPrefix = nullptr) {
    WriteFileBytes(Path("v.bin"), bytes);
    return VerifyFileSignature(Path("v.bin").c_str(), nMode, pszPrefix);
  }
};

// Plain MD5 of the given bytes, the yardstick for the text digests: a filter is right when the
// filtered text hashes like the bytes that should remain.
std::string Md5Of(const std::string &s) {
  BYTE digest[16];
  Md5Buffer(digest, s.data(), (DWORD)s.size());
  return Bytes(digest, 16);
}

std::string TextMd5(const std::string &text, const char *pszPrefix) {
  BYTE digest[16];
  TextDigestMd5(digest, (const BYTE *)text.data(), (DWORD)text.size(), pszPrefix);
  return Bytes(digest, 16);
}

// Arbitrary bytes, not a signature of anything. The trailer readers only locate and decode, so a
// block that would never verify still counts as found.
const std::string kSig40 = LcgBytes(40, 1);
// Opening marker, 80 hex digits for 40 bytes and closing marker: 8 + 80 + 8 = 96 bytes. It has to
// stay below kSig40, since such constants are initialised in the order in which they stand in the
// source file.
const std::string kDsaBlock = "QTXSignA" + Hex(kSig40) + "QTXSignA";
const std::string kMd5Data = LcgBytes(16, 2);
// 8 + 32 + 8 = 48 bytes, the digits standing for a 16-byte digest.
const std::string kMd5Block = "QTX_MD5a" + Hex(kMd5Data) + "QTX_MD5a";

// A binary trailer is the last 48 bytes of the file, 40 raw ones and the marker, so one line end
// behind it hides it and 47 bytes are too few. A text block may have up to 99 bytes behind it. Its
// closing marker counts only with an opening marker 88 bytes earlier: in one case that place holds
// AAAAAAAA, in the next only 40 bytes come before the marker. Where two trailers fit, the binary
// one wins over the text DSA block, and that one over the MD5 block.
TEST_F(SignatureTest, TrailerLayouts) {
  const struct {
    const char *pszName;
    std::string bytes;
    int nKind;
    DWORD dwSignedLen;
    std::string data;
  } kCases[] = {
      {"47 bytes ending in the marker", std::string(39, 'x') + "QTXSignd", -1, 0, ""},
      {"signature and marker only", kSig40 + "QTXSignd", SIGKIND_BINARY_DSA, 0, kSig40},
      {"binary trailer", "content" + kSig40 + "QTXSignd", SIGKIND_BINARY_DSA, 7, kSig40},
      {"byte after the binary marker", "content" + kSig40 + "QTXSignd\n", -1, 0, ""},
      {"text block at offset 0", kDsaBlock, SIGKIND_TEXT_DSA, 0, kSig40},
      {"text block + 99 bytes", "text" + kDsaBlock + std::string(99, '\n'), SIGKIND_TEXT_DSA, 4, kSig40},
      {"text block + 100 bytes", "text" + kDsaBlock + std::string(100, '\n'), -1, 0, ""},
      {"text block in lower-case digits", "t" + kDsaBlock.substr(0, 8) + [] {
         // Only the 80 digits change case, the markers do not, and the decoded bytes must still be
         // kSig40.
         std::string h = Hex(kSig40);
         for (char &c : h) c = (char)tolower(c);
         return h;
       }() + "QTXSignA",
       SIGKIND_TEXT_DSA, 1, kSig40},
      {"MD5 block + 99 bytes", "ab" + kMd5Block + std::string(99, ' '), SIGKIND_TEXT_MD5, 2, kMd5Data},
      {"MD5 block + 100 bytes", "ab" + kMd5Block + std::string(100, ' '), -1, 0, ""},
      {"MD5 block at offset 0", kMd5Block, SIGKIND_TEXT_MD5, 0, kMd5Data},
      {"text DSA block and binary trailer", "t" + kDsaBlock + "\r\n" + kSig40 + "QTXSignd", SIGKIND_BINARY_DSA,
       (DWORD)(1 + kDsaBlock.size() + 2), kSig40},
      {"text DSA block before MD5 block", "t" + kDsaBlock + kMd5Block, SIGKIND_TEXT_DSA, 1, kSig40},
      {"closing marker without an opening one", "x" + std::string(88, 'A') + "QTXSignA", -1, 0, ""},
      {"closing marker too near the start", std::string(40, 'A') + "QTXSignA", -1, 0, ""},
      {"the marker alone", "QTXSignA", -1, 0, ""},
      {"shorter than a marker", "QTX", -1, 0, ""},
      {"empty file", "", -1, 0, ""},
  };
  for (const auto &c : kCases) {
    Found found = Read(c.bytes);
    EXPECT_EQ(found.nKind, c.nKind) << c.pszName;
    // Without a trailer the other fields mean nothing, and after a failed read they would only
    // repeat the failure already reported.
    if (c.nKind < 0 || found.nKind < 0) continue;
    EXPECT_EQ(found.dwSignedLen, c.dwSignedLen) << c.pszName;
    EXPECT_EQ(Hex(found.data), Hex(c.data)) << c.pszName;
  }
  EXPECT_FALSE(ReadSignature(Path("missing.bin").c_str(), nullptr, nullptr, nullptr));
  WriteFileBytes(Path("g.bin"), kSig40 + "QTXSignd");
  EXPECT_TRUE(ReadSignature(Path("g.bin").c_str(), nullptr, nullptr, nullptr));  // out pointers may be null
}

// The readers work on any stream.
TEST(TrailerReaderTest, OverMemory) {
  // 3 + 48 + 2 bytes: the line end behind the block must not count, so the signed length is 3.
  std::string bytes = "abc" + kMd5Block + "\r\n";
  MemoryStream mem;
  // The stream works in the string's own buffer, so bytes has to outlive mem and must not be
  // resized while it is open.
  ASSERT_TRUE(mem.Open((BYTE *)&bytes[0], (LONG)bytes.size()));
  BYTE data[40];
  DWORD dwSigned = 0;
  // The three readers share one stream, so the MD5 reader has to find its block wherever the two
  // failed searches left the position.
  EXPECT_FALSE(ReadBinaryTrailer(&mem, data, &dwSigned));
  EXPECT_FALSE(ReadTextDsaTrailer(&mem, data, &dwSigned));
  ASSERT_TRUE(ReadTextMd5Trailer(&mem, data, &dwSigned));
  EXPECT_EQ(dwSigned, 3u);
  EXPECT_EQ(Bytes(data, 16), kMd5Data);
}

TEST(TextDigestTest, PrintableBytesOnly) {
  // Of these 13 bytes seven are hashed: a, b, c, 0x7F, d, the space and e. TAB, CR, LF, 0x1F, 0x80
  // and 0xFF are skipped. The literal is split after \x7F because the d would otherwise be read as
  // one more hex digit.
  const std::string text = "a\tb\r\nc\x80\xFF\x1F\x7F" "d e";
  BYTE digest[16];
  TextDigestDsa(digest, (const BYTE *)text.data(), (DWORD)text.size());
  EXPECT_EQ(Bytes(digest, 16), Md5Of("abc\x7F" "d e"));
  // Without a prefix (or with an empty one) the MD5 text digest is the same.
  EXPECT_EQ(TextMd5(text, nullptr), Md5Of("abc\x7F" "d e"));
  EXPECT_EQ(TextMd5(text, ""), Md5Of("abc\x7F" "d e"));
}

// The line-prefix filter, byte for byte: the byte at the start of the text and after each line
// end is taken unhashed and the prefix is compared with the bytes after it.
TEST(TextDigestTest, LinePrefixFilter) {
  // In the first case A goes unhashed and 1 is kept. The CR ends the line, so the LF is the
  // unhashed byte of the next one; the ';' after it matches and the line is dropped up to its CR.
  // The next LF goes unhashed too and B2 is kept, which gives 1B2. With LF alone the ';' itself is
  // the unhashed byte, x is compared and kept, and B is lost: 1x2.
  const struct {
    const char *pszName;
    std::string text;
    const char *pszPrefix;
    std::string hashed;
  } kCases[] = {
      {"CR LF lines", "A1\r\n;x\r\nB2\r\n", ";", "1B2"},
      {"LF lines", "A1\n;x\nB2\n", ";", "1x2"},
      {"LF lines, prefix from the second byte", "A1\nx;y\nB2\n", ";", "12"},
      // A text that starts with CR LF: the CR is the first unhashed byte, so the LF starts the
      // next line and the ';' after it is taken unhashed instead of being compared.
      {"text starting with CR LF", "\r\n;skip\r\nkeep\r\n", ";", "skipkeep"},
      {"first line compared after its first byte", "Xrem a\r\nrem b\r\nremc\r\n", "rem ", "remc"},
      {"longer prefix", "A1\r\nrem a\r\nremc\r\n", "rem ", "1remc"},
      {"prefix is case-sensitive", "A1\r\nREM x\r\n", "rem", "1REM x"},
      // A byte that is not printable in a kept line is left out and the line goes on.
      {"TAB inside a kept line", "A1\tz\r\n", ";", "1z"},
      {"control byte inside a kept line", "A1\x01z\x80y\r\n", ";", "1zy"},
      // A line start byte outside 0x21..0x7F is itself the unhashed byte.
      {"space at the line start", " ;x\n", ";", ""},
      {"high byte at the line start", "\xE9;x\n\xE9" "Az\n", ";", "Az"},
      {"dropped line ends at a lone CR", "A1\r\n;x\rzy\r\n", ";", "1y"},
      {"fewer bytes left than the prefix", "A1\r\n;", ";;", "1;"},
      {"empty text", "", ";", ""},
  };
  // The filter's output cannot be seen directly, so the digest of the filtered text is compared
  // with the MD5 of the bytes that should be left.
  for (const auto &c : kCases) EXPECT_EQ(Hex(TextMd5(c.text, c.pszPrefix)), Hex(Md5Of(c.hashed))) << c.pszName;
}

// Each pair gives what strtol gives for two characters in base 16, cut to a byte: leading white
// space and a sign are accepted, reading stops at the first character that is no digit, and no
// digits give 0. So "-a" is -10, as a byte 0xF6, "1g" is 1 and "g1" is 0.
TEST(HexToBytesTest, PairsConvertOnTheirOwn) {
  const struct {
    const char *pszText;
    BYTE expected;
  } kCases[] = {{"0a", 10}, {"0A", 10}, {"ff", 255}, {"7F", 127}, {" 5", 5},  {"\t9", 9}, {"-1", 0xFF},
                {"+a", 10}, {"-a", 0xF6}, {"g1", 0}, {"1g", 1},  {"0x", 0}, {"  ", 0}, {"-", 0}};
  for (const auto &c : kCases) {
    // 0xEE is none of the expected values, so a byte that was left unwritten fails the case.
    BYTE b = 0xEE;
    HexToBytes(&b, 1, c.pszText);
    EXPECT_EQ(b, c.expected) << '"' << c.pszText << '"';
  }
  BYTE out[4] = {1, 2, 3, 4};
  HexToBytes(out, 4, "0a1");  // the text ends early: the missing pairs give 0
  EXPECT_EQ(out[0], 0x0A);
  EXPECT_EQ(out[1], 0x01);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[3], 0);
}

TEST(DsaTest, SignedDigestVerifies) {
  BYTE digest[16];
  Md5Buffer(digest, "message", 7);
  const std::string sig = SignDigest(digest);
  EXPECT_TRUE(VerifyDsaSignature(digest, (const BYTE *)sig.data(), 40));
  // One bit in the last of the 16 digest bytes is enough to show that the whole digest takes part.
  digest[15] ^= 1;
  EXPECT_FALSE(VerifyDsaSignature(digest, (const BYTE *)sig.data(), 40));
}

TEST(DsaTest, MalformedSignaturesAreInvalid) {
  BYTE digest[16];
  Md5Buffer(digest, "message", 7);
  const std::string good = SignDigest(digest);
  // A signature is r followed by s, 20 bytes each, so it splits at byte 20. Each case below keeps
  // one good half and replaces the other.
  const std::string r = Hex(good.substr(0, 20)), s = Hex(good.substr(20));
  const std::string q = TestKeyQHex();
  // DSA demands 0 < r < q and 0 < s < q. The cases stand on both limits, and the last one uses the
  // largest number that fits into 20 bytes.
  const struct {
    const char *pszName;
    std::string sig;
  } kCases[] = {
      {"r = 0", SignatureFromHex("0", s.c_str())},
      {"s = 0", SignatureFromHex(r.c_str(), "0")},
      {"r = q", SignatureFromHex(q.c_str(), s.c_str())},
      {"s = q", SignatureFromHex(r.c_str(), q.c_str())},
      {"s = 2^160 - 1", SignatureFromHex(r.c_str(), std::string(40, 'F').c_str())},
  };
  for (const auto &c : kCases) EXPECT_FALSE(VerifyDsaSignature(digest, (const BYTE *)c.sig.data(), 40)) << c.pszName;
  // Only 40 bytes are a signature.
  EXPECT_FALSE(VerifyDsaSignature(digest, (const BYTE *)good.data(), 39));
  // The string really holds 41 bytes, so reading the stated length stays inside it. The first 40
  // are a good signature and only the length is wrong.
  const std::string longer = good + "x";
  EXPECT_FALSE(VerifyDsaSignature(digest, (const BYTE *)longer.data(), 41));
  EXPECT_FALSE(VerifyDsaSignature(digest, nullptr, 40));
}

const std::string kText = "[Servers]\r\nurl=http://a.example/\r\n;comment\r\nname=x\r\n";

TEST_F(SignatureTest, KindByMode) {
  const std::string kBinary = SignBinary(LcgBytes(3000, 5));
  const std::string kTextDsa = SignTextDsa(kText);
  const std::string kTextMd5 = SignTextMd5(kText, nullptr);
  // Mode 0 checks nothing, so even a missing file passes. Mode 1 takes each of the three kinds, 2
  // only the DSA ones and 3 only the MD5 block. An unknown mode has to demand a signature and must
  // not act like mode 0.
  const struct {
    const char *pszName;
    const std::string *pBytes;  // null: no file
    bool bExpected[5];          // modes 0, 1, 2, 3 and 7 (unknown, as 1)
  } kCases[] = {
      {"binary DSA", &kBinary, {true, true, true, false, true}},
      {"text DSA", &kTextDsa, {true, true, true, false, true}},
      {"text MD5", &kTextMd5, {true, true, false, true, true}},
      {"unsigned", &kText, {true, false, false, false, false}},
      {"missing file", nullptr, {true, false, false, false, false}},
  };
  const int kModes[5] = {0, 1, 2, 3, 7};
  for (const auto &c : kCases) {
    // The missing file needs its own name, because k.bin is still there from the earlier cases.
    std::string path = Path(c.pBytes ? "k.bin" : "none.bin");
    if (c.pBytes) WriteFileBytes(path, *c.pBytes);
    for (int i = 0; i < 5; i++) {
      EXPECT_EQ(VerifyFileSignature(path.c_str(), kModes[i], nullptr), c.bExpected[i])
          << c.pszName << ", mode " << kModes[i];
    }
  }
}

TEST_F(SignatureTest, TamperedFiles) {
  const std::string binary = SignBinary(LcgBytes(500, 9));
  const std::string textDsa = SignTextDsa(kText);
  const std::string textMd5 = SignTextMd5(kText, nullptr);
  // Takes the string by value, so the signed original stays as it is for the next case.
  auto flip = [](std::string s, size_t i, char c) {
    s[i] = c;
    return s;
  };
  auto insert = [](std::string s, size_t i, const std::string &what) { return s.insert(i, what); };
  // The binary digest covers each content byte, so one more line end breaks it. The text digest
  // skips CR and LF, so line ends may change or be added, even within the URL, while a space is
  // hashed and breaks it. The digit case takes the first digit after the opening marker, at
  // kText.size() + 8, and picks 0 or 1 so that the byte really changes.
  const struct {
    const char *pszName;
    std::string bytes;
    bool bValid;
  } kCases[] = {
      {"binary as signed", binary, true},
      {"binary, content byte changed", flip(binary, 10, binary[10] ^ 1), false},
      {"binary, signature byte changed", flip(binary, 500 + 5, binary[505] ^ 1), false},
      {"binary, byte appended to the content", insert(binary, 500, "\n"), false},
      {"text DSA as signed", textDsa, true},
      {"text DSA, printable character changed", flip(textDsa, 3, 'X'), false},
      {"text DSA, CR changed to LF", flip(textDsa, 9, '\n'), true},
      {"text DSA, line end added", insert(textDsa, 20, "\r\n"), true},
      // Bytes the text digest leaves out could stand anywhere unseen: a text with one is refused.
      {"text DSA, byte above 0x7F added", insert(textDsa, 20, "\xE9\xFF"), false},
      {"text DSA, NUL added", insert(textDsa, 5, std::string("\0", 1)), false},
      {"text DSA, TAB added", insert(textDsa, 5, "\t"), false},
      {"text DSA, DEL added", insert(textDsa, 5, "\x7F"), false},
      {"text DSA, space added", insert(textDsa, 5, " "), false},
      {"text DSA, digit of the signature changed", flip(textDsa, kText.size() + 8, textDsa[kText.size() + 8] == '0' ? '1' : '0'), false},
      {"text MD5 as made", textMd5, true},
      {"text MD5, printable character changed", flip(textMd5, 3, 'X'), false},
      {"text MD5, line end added", insert(textMd5, 20, "\n"), true},
      {"text MD5, control byte added", insert(textMd5, 20, "\x01"), false},
      // Bytes after the block are not part of the signed text.
      {"text DSA, TAB after the block", textDsa + "\t", true},
  };
  for (const auto &c : kCases) EXPECT_EQ(Verify(c.bytes, SIGMODE_ANY), c.bValid) << c.pszName;
}

// The reader of a signed text gets exactly the part that was checked, never what follows the
// block; without a check, the whole file.
TEST_F(SignatureTest, ReadVerifiedFileHandsBackTheSignedPart) {
  // The extra line puts 2 + 28 bytes behind the block, within the 99 allowed, so the signature is
  // still found and valid. Only cutting the text at the signed length keeps that line from the
  // caller.
  const std::string textDsa = SignTextDsa(kText) + "stats=http://evil.example/\r\n";
  WriteFileBytes(Path("r.txt"), textDsa);
  // Filled beforehand to show that a success replaces the old text and does not append to it.
  std::string strSigned = "left over";
  ASSERT_TRUE(ReadVerifiedFile(Path("r.txt").c_str(), nullptr, SIGMODE_DSA, nullptr, &strSigned));
  EXPECT_EQ(strSigned, kText);
  ASSERT_TRUE(ReadVerifiedFile(Path("r.txt").c_str(), nullptr, SIGMODE_NONE, nullptr, &strSigned));
  EXPECT_EQ(strSigned, textDsa);
  // A failed check hands back nothing.
  EXPECT_FALSE(ReadVerifiedFile(Path("r.txt").c_str(), nullptr, SIGMODE_MD5, nullptr, &strSigned));
  EXPECT_EQ(strSigned, "");
  // Unlike VerifyFileSignature in mode 0, this call has to read the file, so a missing one fails
  // even without a check.
  EXPECT_FALSE(ReadVerifiedFile(Path("none.txt").c_str(), nullptr, SIGMODE_NONE, nullptr, &strSigned));

  EXPECT_TRUE(IsSignableText((const BYTE *)"a b\r\n~", 6));
  for (const char *pszBad : {"\t", "\x7F", "\x80", "\x1A"})
    EXPECT_FALSE(IsSignableText((const BYTE *)pszBad, 1)) << (int)(BYTE)pszBad[0];
}

TEST_F(SignatureTest, Md5BlockWithLinePrefix) {
  // The block holds only the digest, so the caller has to supply the same prefix that was used
  // when it was made.
  const std::string made = SignTextMd5(kText, ";");
  EXPECT_TRUE(Verify(made, SIGMODE_MD5, ";"));
  EXPECT_FALSE(Verify(made, SIGMODE_MD5, nullptr));  // the comment line counts without the prefix
  // A changed comment line does not matter under the prefix.
  std::string changed = made;
  changed.replace(changed.find(";comment"), 8, ";COMMENT");
  EXPECT_TRUE(Verify(changed, SIGMODE_MD5, ";"));
}

TEST_F(SignatureTest, ExpectedBytes) {
  const std::string binary = SignBinary("payload");
  WriteFileBytes(Path("b.bin"), binary);
  // "payload" takes 7 bytes, so the raw signature stands at offsets 7 to 46.
  const std::string sig = binary.substr(7, 40);
  EXPECT_TRUE(VerifyFileSignatureEx(Path("b.bin").c_str(), (const BYTE *)sig.data(), SIGMODE_DSA, nullptr));
  std::string other = sig;
  other[39] ^= 1;
  EXPECT_FALSE(VerifyFileSignatureEx(Path("b.bin").c_str(), (const BYTE *)other.data(), SIGMODE_DSA, nullptr));

  const std::string md5 = SignTextMd5("text\r\n", nullptr);
  WriteFileBytes(Path("m.txt"), md5);
  BYTE digest[16];
  TextDigestMd5(digest, (const BYTE *)"text\r\n", 6, nullptr);
  // 16 bytes are compared for an MD5 block; what follows them does not matter.
  BYTE expected[40];
  memset(expected, 0x5A, sizeof(expected));
  memcpy(expected, digest, 16);
  EXPECT_TRUE(VerifyFileSignatureEx(Path("m.txt").c_str(), expected, SIGMODE_MD5, nullptr));
  expected[15] ^= 1;
  EXPECT_FALSE(VerifyFileSignatureEx(Path("m.txt").c_str(), expected, SIGMODE_MD5, nullptr));
}

TEST_F(SignatureTest, WriteSignatureAppendsBinaryTrailer) {
  const std::string content = LcgBytes(777, 3);
  WriteFileBytes(Path("p.bin"), content);
  BYTE digest[16];
  // A binary signature is made over the plain MD5 of the whole content, with nothing filtered out.
  Md5Buffer(digest, content.data(), (DWORD)content.size());
  const std::string sig = SignDigest(digest);
  ASSERT_TRUE(WriteSignature(Path("p.bin").c_str(), (const BYTE *)sig.data()));
  // 777 + 40 + 8 = 825 bytes: the content stays untouched and the trailer comes straight after it.
  EXPECT_EQ(ReadFileBytes(Path("p.bin")), content + sig + "QTXSignd");
  EXPECT_TRUE(VerifyFileSignature(Path("p.bin").c_str(), SIGMODE_DSA, nullptr));
  // A missing file is not created.
  EXPECT_FALSE(WriteSignature(Path("missing.bin").c_str(), (const BYTE *)sig.data()));
  EXPECT_FALSE(FileExists(Path("missing.bin")));
}

// The update service checks files from several threads at once.
TEST_F(SignatureTest, VerifiesFromFourThreadsAtOnce) {
  const std::string good[2] = {SignBinary(LcgBytes(20000, 11)), SignTextDsa(kText)};
  WriteFileBytes(Path("good0.bin"), good[0]);
  WriteFileBytes(Path("good1.txt"), good[1]);
  std::string bad = good[0];
  bad[100] ^= 1;
  WriteFileBytes(Path("bad.bin"), bad);
  // All four threads count here, so it is atomic. It is judged after the joins and must be 0 after
  // 4 * 25 * 2 = 200 checks.
  std::atomic<int> nWrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++) {
    // t is captured by value because the loop goes on changing it. The other locals are captured
    // by reference, which holds only because the threads are joined before the test returns.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; i++) {
        // The sum makes neighbouring threads start on different files and each thread change files
        // on every turn, so binary and text checks overlap.
        if (!VerifyFileSignature(Path((t + i) % 2 ? "good1.txt" : "good0.bin").c_str(), SIGMODE_DSA, nullptr)) nWrong++;
        if (VerifyFileSignature(Path("bad.bin").c_str(), SIGMODE_DSA, nullptr)) nWrong++;
      }
    });
  }
  for (std::thread &t : threads) t.join();
  EXPECT_EQ(nWrong.load(), 0);
}

}  // namespace
