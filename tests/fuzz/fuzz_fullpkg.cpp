// Full package files.
#include <vector>

#include "fuzz_support.h"
#include "package.h"
#include "stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize) {
  if (nSize > 0x100000) return 0;
  std::vector<BYTE> bytes(pData, pData + nSize);
  BYTE empty = 0;
  MemoryStream mem;
  FUZZ_CHECK(mem.Open(nSize ? bytes.data() : &empty, (LONG)nSize));
  // Set to a non-null address first, so that the check after a failure proves that the reader
  // itself cleared the pointer.
  BYTE *pBuffer = (BYTE *)&empty;
  DWORD dwLen = 0;
  if (ReadFullPackage(&mem, &pBuffer, &dwLen)) {
    FUZZ_CHECK(pBuffer != nullptr);
    FreePackageBuffer(pBuffer);
  } else {
    FUZZ_CHECK(pBuffer == nullptr);
  }

  pBuffer = (BYTE *)&empty;
  bool bOk = LoadFullPackage(InputFile("full.rzk", pData, nSize), &pBuffer, &dwLen);
  FUZZ_CHECK(bOk == (pBuffer != nullptr));
  // Runs after a failed load too, so FreePackageBuffer must accept the null pointer that such a
  // load leaves.
  FreePackageBuffer(pBuffer);
  return 0;
}
