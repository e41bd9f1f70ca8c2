// The signature trailer readers, the text digests and the file check by mode.
#include <string.h>

#include <vector>

#include "fuzz_support.h"
#include "md5.h"
#include "signature.h"
#include "stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize) {
  if (nSize > 0x100000) return 0;
  std::vector<BYTE> bytes(pData, pData + nSize);
  BYTE data[40];
  DWORD dwSigned = 0;
  MemoryStream mem;
  // An empty vector may have no address, so the local array lends its own for a length of 0.
  FUZZ_CHECK(mem.Open(bytes.data() ? bytes.data() : data, (LONG)nSize));
  // The binary trailer is exactly the last 48 bytes. The text trailers take at least 96 or 48
  // bytes, and up to 99 more may lie between the signed part and the end.
  if (ReadBinaryTrailer(&mem, data, &dwSigned)) FUZZ_CHECK(dwSigned + 48 == nSize);
  if (ReadTextDsaTrailer(&mem, data, &dwSigned)) FUZZ_CHECK(dwSigned + 96 <= nSize && nSize - dwSigned <= 96 + 99);
  if (ReadTextMd5Trailer(&mem, data, &dwSigned)) FUZZ_CHECK(dwSigned + 48 <= nSize && nSize - dwSigned <= 48 + 99);

  // The text digests with a prefix taken from the first bytes.
  BYTE digest[16];
  char szPrefix[4] = {0, 0, 0, 0};
  size_t nPrefix = nSize ? pData[0] % 4 : 0;
  // Setting the lowest bit keeps a zero byte from ending the prefix early.
  for (size_t i = 0; i < nPrefix && i + 1 < nSize; i++) szPrefix[i] = (char)(pData[i + 1] | 1);
  TextDigestDsa(digest, bytes.data(), (DWORD)nSize);
  TextDigestMd5(digest, bytes.data(), (DWORD)nSize, szPrefix);
  // Reads 16 bytes and the 40 after them, hence the minimum of 56.
  if (nSize >= 56) VerifyDsaSignature(pData, pData + 16, 40);

  std::vector<char> text(bytes.begin(), bytes.end());
  // The input need not contain a zero, and HexToBytes gets no length for its text.
  text.push_back('\0');
  HexToBytes(data, 40, text.data());

  const char *pszPath = InputFile("trailer.bin", pData, nSize);
  // Starts outside 0 to 2, so a success that leaves the kind unset fails the check.
  int nKind = -1;
  if (ReadSignature(pszPath, data, &nKind, &dwSigned)) FUZZ_CHECK(nKind >= 0 && nKind <= 2 && dwSigned < nSize);
  for (int nMode = 0; nMode <= 3; nMode++) {
    bool bValid = VerifyFileSignatureEx(pszPath, nullptr, nMode, szPrefix);
    // Mode 0 must accept any file, whatever its trailer; for the other modes either answer is
    // allowed.
    if (nMode == 0) FUZZ_CHECK(bValid);
  }
  return 0;
}
