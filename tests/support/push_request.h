// A push request as the maker's servers send it, signed with the test key: the package name,
// "-", the version in hexadecimal, "-" and the DSA signature of their MD5 in hexadecimal (with
// bGoodSignature false, a signature with one bit changed).  The test links the tools' library.
#ifndef TESTS_SUPPORT_PUSH_REQUEST_H
#define TESTS_SUPPORT_PUSH_REQUEST_H

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "md5.h"
#include "toolkit.h"

inline std::string SignedPushRequest(const std::string &strNameAndVersion, bool bGoodSignature = true) {
  toolkit::DsaKey key;
  std::string strError;
  EXPECT_TRUE(toolkit::LoadDsaKey(toolkit::DefaultKeyFile(), &key, &strError)) << strError;
  BYTE digest[16], signature[40];
  Md5Buffer(digest, strNameAndVersion.data(), (DWORD)strNameAndVersion.size());
  EXPECT_TRUE(toolkit::SignDigest(key, digest, signature, &strError)) << strError;
  if (!bGoodSignature) signature[39] ^= 1;
  return strNameAndVersion + "-" + toolkit::Hex(signature, 40);
}

#endif
