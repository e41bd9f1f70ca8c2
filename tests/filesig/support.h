// Test support: a fresh simulated machine per test process, files in a folder of drive C: per
// test, and a signer with the project's test key.
#ifndef TESTS_FILESIG_SUPPORT_H
#define TESTS_FILESIG_SUPPORT_H

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

// Base of the tests that use files: each test gets its own folder "C:\t\<suite>_<test>".
class FileTest : public ::testing::Test {
protected:
  void SetUp() override;
  // Windows path of a file in the test's folder.
  std::string Path(const std::string &name) const { return m_dir + "\\" + name; }
  const std::string &Dir() const { return m_dir; }

private:
  std::string m_dir;
};

// Whole-file helpers through the C runtime of the layer (binary mode).
void WriteFileBytes(const std::string &path, const std::string &bytes);
std::string ReadFileBytes(const std::string &path);
bool FileExists(const std::string &path);

std::string Bytes(const BYTE *p, size_t n);
std::string Hex(const std::string &bytes);
std::string Md5Hex(const std::string &bytes);

// Deterministic pseudo-random bytes (a fixed linear congruential generator).
std::string LcgBytes(size_t n, DWORD seed);

// The test key's signature (r || s, 40 bytes) of a 16-byte digest; the nonce comes from a fixed
// seed and the digest, so the same digest always gets the same signature.
std::string SignDigest(const BYTE digest[16]);
// A signature from given r and s (20 bytes each, big-endian), for malformed signatures.
std::string SignatureFromHex(const char *pszR, const char *pszS);
// The test key's q as 20 big-endian bytes in hexadecimal.
std::string TestKeyQHex();

// Signed files of the three kinds.
std::string SignBinary(const std::string &content);
std::string SignTextDsa(const std::string &text, const std::string &tail = "\r\n");
std::string SignTextMd5(const std::string &text, const char *pszPrefix, const std::string &tail = "\r\n");

#endif
