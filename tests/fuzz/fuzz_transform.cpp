// The buffer transformation stream.
#include <vector>

#include "fuzz_support.h"
#include "package.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize) {
  if (nSize > 0x100000) return 0;
  std::vector<BYTE> input(pData, pData + nSize);
  // Seeded with the input address instead of null, so a failing call passes the check below only
  // if it clears the pointer itself.
  BYTE *pOut = (BYTE *)pData;
  DWORD dwLen = 0;
  if (PerformBufferTransformations(input.empty() ? nullptr : input.data(), (DWORD)nSize, &pOut, &dwLen)) {
    FUZZ_CHECK(pOut != nullptr);
    FreePackageBuffer(pOut);
  } else {
    FUZZ_CHECK(pOut == nullptr);
  }
  return 0;
}
