// Difference package files, and the patch they carry applied to a fixed old content.
#include <vector>

#include "fuzz_support.h"
#include "package.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize) {
  if (nSize > 0x100000) return 0;
  DiffPackage pdx;
  if (!LoadDiffPackage(InputFile("diff.rzk", pData, nSize), &pdx)) {
    FUZZ_CHECK(pdx.m_pPatch == nullptr);
    return 0;
  }
  FUZZ_CHECK(pdx.m_pPatch != nullptr);
  // The caller allocates the new content from the package's new length; keep it small here.
  std::vector<BYTE> old(pdx.m_dwOldLen < 65536 ? pdx.m_dwOldLen : 65536, 0x5A);
  std::vector<BYTE> out((pdx.m_dwNewLen < 65536 ? pdx.m_dwNewLen : 65536) + 1);
  PerformDiff(old.data(), (DWORD)old.size(), out.data(), (DWORD)out.size() - 1, pdx.m_pPatch, pdx.m_dwPatchLen, nullptr);
  return 0;
}
