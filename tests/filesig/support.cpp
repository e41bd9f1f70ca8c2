// Test support: machine folder, file helpers and the test signer.
#include "support.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <fstream>

#include <cryptopp/integer.h>

#include <w32layer.h>

#include "md5.h"
#include "signature.h"

namespace {

// Points the layer at a fresh machine folder before the first test of the process, and removes
// the folder when the tests are done.
class MachineEnvironment : public ::testing::Environment {
public:
  // An unset or empty variable falls back to /tmp. The process aborts if no folder can be made,
  // since the file tests would have no drive to work on.
  void SetUp() override {
    const char *pszBase = getenv("TOVAK_TEST_TMP");
    std::string tmpl = std::string(pszBase && *pszBase ? pszBase : "/tmp") + "/filesig-XXXXXX";
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer with a closing
    // zero.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr) abort();
    m_dir = buf.data();
    // The variable must be set before the reload, which is what makes the layer take up the new
    // folder.
    setenv("W32_MACHINE", m_dir.c_str(), 1);
    W32ReloadMachine();
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code form does not throw, so a folder that cannot be removed does not end the test
    // run.
    std::filesystem::remove_all(m_dir, ec);
  }

private:
  std::string m_dir;
};

::testing::Environment *const g_pMachine = ::testing::AddGlobalTestEnvironment(new MachineEnvironment);

// Looks for a "name = value" line and returns the value of the first match. Blanks around the '='
// and a CR left from a CR LF file are trimmed, so "q = 1F\r" gives "1F".
std::string ReadKeyValue(const char *pszName) {
#ifdef TOVAK_TEST_PRIVATE_KEY_FILE
  std::string path = TOVAK_TEST_PRIVATE_KEY_FILE;
#else
  const char *pszSource = getenv("TOVAK_SOURCE_DIR");
  std::string path = std::string(pszSource ? pszSource : ".") + "/keys/test-private-TESTONLY.key";
#endif
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    size_t eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    std::string name = line.substr(0, line.find_first_of(" \t="));
    if (name != pszName) continue;
    std::string value = line.substr(eq + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    // For an empty value the search returns npos, and npos + 1 is 0, so the call erases nothing
    // and stays valid.
    value.erase(value.find_last_not_of(" \t\r") + 1);
    return value;
  }
  // A key file that cannot be opened also ends here, because the loop then reads no line. The "0"
  // still forms a number that the caller can parse.
  ADD_FAILURE() << "test key " << path << " lacks " << pszName;
  return "0";
}

struct TestKey {
  // The numbers p, q and g are the public parameters and x is the private value. The file stores
  // bare hexadecimal digits, so "0x" is put in front to make Integer read them in that base.
  CryptoPP::Integer p, q, g, x;
  TestKey()
      : p(("0x" + ReadKeyValue("p")).c_str()), q(("0x" + ReadKeyValue("q")).c_str()),
        g(("0x" + ReadKeyValue("g")).c_str()), x(("0x" + ReadKeyValue("x")).c_str()) {}
};

const TestKey &Key() {
  // The key is read once, on first use. That happens inside a running test, where a missing value
  // can be reported as a failure.
  static const TestKey key;
  return key;
}

// The fixed width matters: Encode writes big-endian and fills with leading zeros, so a short r or
// s still takes its 20 bytes and the halves of a signature stay in place.
std::string Encode20(const CryptoPP::Integer &n) {
  BYTE b[20];
  n.Encode(b, sizeof(b));
  return Bytes(b, sizeof(b));
}

}  // namespace

void FileTest::SetUp() {
  const ::testing::TestInfo *pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(pInfo->test_suite_name()) + "_" + pInfo->name();
  for (char &c : name) {
    // Names of parameterised tests contain '/', which would be read as a folder separator.
    if (c == '/') c = '_';
  }
  // The result is ignored because the folder exists from the second test on.
  CreateDirectoryA("C:\\t", nullptr);
  m_dir = "C:\\t\\" + name;
  // A folder left by an earlier run of the same test in this process is accepted, along with the
  // files in it.
  ASSERT_TRUE(CreateDirectoryA(m_dir.c_str(), nullptr) || GetFileAttributesA(m_dir.c_str()) != INVALID_FILE_ATTRIBUTES)
      << m_dir;
}

void WriteFileBytes(const std::string &path, const std::string &bytes) {
  FILE *pFile = fopen(path.c_str(), "wb");
  // A failed assertion leaves only this helper, so the calling test goes on after the failure is
  // recorded.
  ASSERT_NE(pFile, nullptr) << path;
  ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), pFile), bytes.size());
  // Buffered bytes may reach the disk only here, so closing can fail after a good fwrite.
  ASSERT_EQ(fclose(pFile), 0);
}

std::string ReadFileBytes(const std::string &path) {
  FILE *pFile = fopen(path.c_str(), "rb");
  // The marker text keeps a missing file apart from an empty one, which gives "".
  if (pFile == nullptr) return "<missing>";
  std::string bytes;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), pFile)) > 0) bytes.append(buf, n);
  fclose(pFile);
  return bytes;
}

bool FileExists(const std::string &path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string Bytes(const BYTE *p, size_t n) { return std::string((const char *)p, n); }

std::string Hex(const std::string &bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned bytes keep the index in range: 0xE9 gives digits 14 and 9, "E9", where a negative
  // char would index before the table.
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

std::string Md5Hex(const std::string &bytes) {
  BYTE digest[16];
  Md5Buffer(digest, bytes.data(), (DWORD)bytes.size());
  std::string hex = Hex(Bytes(digest, 16));
  for (char &c : hex) c = (char)tolower((unsigned char)c);
  return hex;
}

std::string LcgBytes(size_t n, DWORD seed) {
  std::string out(n, '\0');
  DWORD state = seed;
  for (size_t i = 0; i < n; i++) {
    state = state * 1103515245u + 12345u;
    // The state wraps at 32 bits and bits 16 to 23 are used, because the lowest bits of such a
    // generator repeat quickly. Seed 1 gives state 0x41C67EA6 and so the first byte 0xC6.
    out[i] = (char)(state >> 16);
  }
  return out;
}

std::string SignDigest(const BYTE digest[16]) {
  using CryptoPP::Integer;
  const TestKey &key = Key();
  // The 16 digest bytes are read as one big-endian number, without padding.
  const Integer e(digest, 16);
  for (DWORD counter = 0;; counter++) {
    // Nonce from a fixed seed, the private value and the digest.
    std::string seed = "filesig-test-nonce" + Bytes(digest, 16) + std::to_string(counter);
    BYTE h1[16], h2[16];
    Md5Buffer(h1, seed.data(), (DWORD)seed.size());
    seed += "+";
    // A second hash over the seed with "+" added brings the nonce material to 32 bytes. That is
    // well above the 20 bytes of q, so the remainder below is spread almost evenly.
    Md5Buffer(h2, seed.data(), (DWORD)seed.size());
    BYTE kBytes[32];
    memcpy(kBytes, h1, 16);
    memcpy(kBytes + 16, h2, 16);
    // The remainder lies in 0 to q - 2, so adding 1 gives 1 to q - 1. Zero must not occur because
    // it has no inverse modulo q.
    const Integer k = Integer(kBytes, 32) % (key.q - 1) + 1;
    const Integer r = a_exp_b_mod_c(key.g, k, key.p) % key.q;
    const Integer s = (k.InverseMod(key.q) * (e + key.x * r)) % key.q;
    // A zero r or s is not a valid signature, so the next counter value gives another nonce.
    if (!r.IsZero() && !s.IsZero()) return Encode20(r) + Encode20(s);
  }
}

// The range is not checked, so "0" gives 20 zero bytes and forty 'F' digits give 20 bytes of 0xFF.
std::string SignatureFromHex(const char *pszR, const char *pszS) {
  return Encode20(CryptoPP::Integer((std::string("0x") + pszR).c_str())) +
         Encode20(CryptoPP::Integer((std::string("0x") + pszS).c_str()));
}

std::string TestKeyQHex() { return Hex(Encode20(Key().q)); }

std::string SignBinary(const std::string &content) {
  BYTE digest[16];
  Md5Buffer(digest, content.data(), (DWORD)content.size());
  return content + SignDigest(digest) + "QTXSignd";
}

std::string SignTextDsa(const std::string &text, const std::string &tail) {
  // The filter is written out here instead of calling TextDigestDsa, so a file that verifies shows
  // two separate implementations agreeing.
  std::string printable;
  for (unsigned char c : text) {
    if (c >= 0x20 && c <= 0x7F) printable += (char)c;
  }
  BYTE digest[16];
  Md5Buffer(digest, printable.data(), (DWORD)printable.size());
  // The tail stays outside the signature, and its length counts towards the 99 bytes allowed after
  // a block.
  return text + "QTXSignA" + Hex(SignDigest(digest)) + "QTXSignA" + tail;
}

std::string SignTextMd5(const std::string &text, const char *pszPrefix, const std::string &tail) {
  BYTE digest[16];
  // This uses the digest function under test, so a file that verifies shows only that both sides
  // agree. The exact bytes hashed are checked separately by the text digest tests.
  TextDigestMd5(digest, (const BYTE *)text.data(), (DWORD)text.size(), pszPrefix);
  return text + "QTX_MD5a" + Hex(Bytes(digest, 16)) + "QTX_MD5a" + tail;
}
