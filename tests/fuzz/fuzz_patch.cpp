// The patch stream: two bytes choose the old and new lengths, the rest is the patch.
#include <string.h>

#include <vector>

#include "fuzz_support.h"
#include "package.h"

namespace {
int g_nEvents;
DWORD g_dwLast;
void Progress(int nEvent, DWORD dwValue) {
  FUZZ_CHECK(nEvent >= 0 && nEvent <= 2);
  if (nEvent == 1) FUZZ_CHECK(dwValue > g_dwLast || g_nEvents == 1);
  g_dwLast = dwValue;
  g_nEvents++;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize) {
  if (nSize < 2 || nSize > 0x100000) return 0;
  const DWORD dwOldLen = (DWORD)pData[0] * 4, dwNewLen = (DWORD)pData[1] * 16;
  std::vector<BYTE> old(dwOldLen + 1);
  for (DWORD i = 0; i < dwOldLen; i++) old[i] = (BYTE)(i * 7);
  std::vector<BYTE> patch(pData + 2, pData + nSize);
  // Guard bytes after the new buffer must stay as they are.
  std::vector<BYTE> out(dwNewLen + 16, 0xC3);
  g_nEvents = 0;
  g_dwLast = 0;
  PerformDiff(dwOldLen ? old.data() : nullptr, dwOldLen, dwNewLen ? out.data() : nullptr, dwNewLen,
              patch.empty() ? nullptr : patch.data(), (DWORD)patch.size(), Progress);
  for (DWORD i = 0; i < 16; i++) FUZZ_CHECK(out[dwNewLen + i] == 0xC3);
  return 0;
}
