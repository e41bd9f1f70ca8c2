// DSA private keys and deterministic signing of 16-byte digests.
#include "toolkit.h"

#include <cryptopp/gfpcrypt.h>
#include <cryptopp/nbtheory.h>
#include <cryptopp/sha.h>

#include <cctype>

namespace toolkit {

// The fallback is a relative path, so without the build macro the key is found only from a working
// directory that holds the keys folder.
std::string DefaultKeyFile() {
#ifdef TOVAK_TEST_PRIVATE_KEY_FILE
  return TOVAK_TEST_PRIVATE_KEY_FILE;
#else
  return "keys/test-private-TESTONLY.key";
#endif
}

namespace {

std::string Trim(const std::string &s) {
  size_t b = 0, e = s.size();
  while (b < e && isspace((unsigned char)s[b])) ++b;
  while (e > b && isspace((unsigned char)s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Empty text counts as not hex, so "p =" is refused. A "0x" prefix or an "h" suffix fails too,
// which leaves the caller free to add its own suffix.
bool IsHex(const std::string &s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!isxdigit((unsigned char)c)) return false;
  }
  return true;
}

}  // namespace

// Writes *pKey only after every check has passed; on failure it stays untouched and *pErr says
// why.
bool LoadDsaKey(const std::string &path, DsaKey *pKey, std::string *pErr) {
  Bytes text;
  std::string err;
  if (!ReadHostFile(path, &text, &err)) {
    *pErr = "key file: " + err;
    return false;
  }
  std::map<std::string, CryptoPP::Integer> values;
  std::string all(text.begin(), text.end());
  size_t lineNo = 0, start = 0;
  // A last line without a newline is still read: end becomes the size and start moves one past it,
  // which ends the loop.
  while (start <= all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    std::string line = Trim(all.substr(start, end - start));
    start = end + 1;
    ++lineNo;
    if (line.empty() || line[0] == '#') continue;
    size_t eq = line.find('=');
    std::string name = eq == std::string::npos ? std::string() : Trim(line.substr(0, eq));
    std::string hex = eq == std::string::npos ? std::string() : Trim(line.substr(eq + 1));
    if (name.empty() || !IsHex(hex)) {
      *pErr = "key file " + path + ", line " + std::to_string(lineNo) + ": expected \"name = HEX\"";
      return false;
    }
    // The "h" suffix makes Crypto++ read the digits as hexadecimal instead of decimal. A repeated
    // name replaces the earlier value.
    values[name] = CryptoPP::Integer((hex + "h").c_str());
  }
  for (const char *name : {"p", "q", "g", "y", "x"}) {
    if (!values.count(name)) {
      *pErr = std::string("key file ") + path + " lacks \"" + name + "\" (a private key needs p, q, g, y and x)";
      return false;
    }
  }
  DsaKey key;
  key.p = values["p"];
  key.q = values["q"];
  key.g = values["g"];
  key.y = values["y"];
  key.x = values["x"];
  // With q at 160 bits, r and s, both reduced mod q, fit the 20 bytes each gets in a signature.
  if (key.q.BitCount() != 160 || key.p.BitCount() > 1024 || key.p <= key.q) {
    *pErr = "key file " + path + ": q must have 160 bits and p at most 1024 bits";
    return false;
  }
  // g^q mod p must be 1, since signing reduces exponents mod q.
  if (key.x.IsZero() || key.x >= key.q || key.g <= CryptoPP::Integer::One() || key.g >= key.p ||
      a_exp_b_mod_c(key.g, key.q, key.p) != CryptoPP::Integer::One()) {
    *pErr = "key file " + path + ": the domain parameters or x are not valid";
    return false;
  }
  if (a_exp_b_mod_c(key.g, key.x, key.p) != key.y) {
    *pErr = "key file " + path + ": y is not g^x mod p (the halves of the key do not match)";
    return false;
  }
  *pKey = key;
  return true;
}

// The nonce comes from x and the digest, not from a random source, so the same key and digest give
// the same signature.
bool SignDigest(const DsaKey &key, const BYTE digest[16], BYTE signature[40], std::string *pErr) {
  using CryptoPP::Integer;
  Integer e(digest, 16);  // unsigned big-endian, as the verifier reads it
  CryptoPP::DL_Algorithm_DSA_RFC6979<Integer, CryptoPP::SHA256> nonces;
  Integer k = nonces.GenerateRandom(key.x, key.q, e);
  Integer r = a_exp_b_mod_c(key.g, k, key.p) % key.q;
  Integer s = (k.InverseMod(key.q) * (key.x * r + e)) % key.q;
  if (r.IsZero() || s.IsZero()) {
    // Happens with probability about 2^-159; a retry with another nonce would be needed.
    *pErr = "the signature came out degenerate (r or s is 0); no signature made";
    return false;
  }
  // Encode pads with leading zeros, so s starts at byte 20 even when r is short.
  r.Encode(signature, 20);
  s.Encode(signature + 20, 20);
  return true;
}

}  // namespace toolkit
