// MulDiv: a * b / c in 64 bits, rounded half away from zero, as kernel32 computes it.
#include <windows.h>

W32API_FN int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator) {
  if (nDenominator == 0) return -1;
  int64_t p = int64_t(nNumber) * nNumerator;
  int64_t d = nDenominator;
  bool bNegative = (p < 0) != (d < 0);
  uint64_t up = uint64_t(p < 0 ? -p : p), ud = uint64_t(d < 0 ? -d : d);
  uint64_t q = (up + ud / 2) / ud;
  int64_t r = bNegative ? -int64_t(q) : int64_t(q);
  if (r > 0x7FFFFFFF || r < -0x7FFFFFFF - 1) return -1;
  return int(r);
}
