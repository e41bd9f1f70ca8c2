// The Windows C runtime's number conversions: _fcvt, _ecvt and the integer-to-text and
// text-to-integer functions.
//
// _fcvt and _ecvt work as the Windows C runtime does, on the value's 17 significant digits:
// the digits are rounded half up at the requested place, zeros pad what the value lacks, and a
// value too small for the decimals gives an empty text with *decpt where its first digit would
// be (_fcvt(0.0001, 2) is "" with -3; glibc's fcvt gives -2, and "000" with 1 for _fcvt(0.0, 2)
// where this gives "00" with 0).
#include <stdlib.h>

#include "format.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>

namespace w32 {

namespace {

constexpr int kBufferSize = 349;  // the C runtime's limit: 309 digits and 40 more

thread_local char t_szCvt[kBufferSize + 1];

// The value's digits (17 at most, without trailing zeros) and the place of its point.
std::string Digits(double value, int *pDecpt) {
  if (value == 0) {
    *pDecpt = 0;
    return "0";
  }
  int nExp;
  std::string str = SignificantDigits(value, &nExp);
  *pDecpt = nExp + 1;
  while (str.size() > 1 && str.back() == '0') str.pop_back();
  return str;
}

// nDigits digits of the value, rounded half up; a carry out of the first digit moves the point.
char *Convert(double value, int nDigits, bool bFixed, int *pDecpt, int *pSign) {
  *pSign = signbit(value) ? 1 : 0;
  if (!isfinite(value)) {
    snprintf(t_szCvt, sizeof t_szCvt, "%s", isnan(value) ? "1#QNAN" : "1#INF");
    *pDecpt = 1;
    return t_szCvt;
  }
  int nDecpt;
  std::string strMantissa = Digits(value, &nDecpt);
  if (bFixed) nDigits += nDecpt;
  if (nDigits > kBufferSize - 2) nDigits = kBufferSize - 2;
  // A '0' in front takes a carry.
  std::string str = "0";
  for (int i = 0; i < nDigits; ++i) str += size_t(i) < strMantissa.size() ? strMantissa[size_t(i)] : '0';
  if (nDigits >= 0 && size_t(nDigits) < strMantissa.size() && strMantissa[size_t(nDigits)] >= '5') {
    size_t i = str.size() - 1;
    for (; str[i] == '9'; --i) str[i] = '0';
    ++str[i];
  }
  if (str[0] == '1') ++nDecpt;
  else str.erase(0, 1);
  *pDecpt = nDecpt;
  snprintf(t_szCvt, sizeof t_szCvt, "%s", str.c_str());
  return t_szCvt;
}

char *UnsignedToText(uint64_t v, bool bNegative, char *pBuffer, int nRadix) {
  if (!pBuffer) return nullptr;
  if (nRadix < 2 || nRadix > 36) {
    *pBuffer = 0;
    return pBuffer;
  }
  char sz[72];
  size_t n = 0;
  do {
    unsigned d = unsigned(v % unsigned(nRadix));
    sz[n++] = char(d < 10 ? '0' + d : 'a' + d - 10);
    v /= unsigned(nRadix);
  } while (v);
  char *p = pBuffer;
  if (bNegative) *p++ = '-';
  while (n) *p++ = sz[--n];
  *p = 0;
  return pBuffer;
}

char *SignedToText(int64_t v, char *pBuffer, int nRadix, uint64_t nMask) {
  // Only radix 10 writes a sign; other radices write the two's complement.
  if (nRadix == 10 && v < 0) return UnsignedToText(uint64_t(0) - uint64_t(v), true, pBuffer, nRadix);
  return UnsignedToText(uint64_t(v) & nMask, false, pBuffer, nRadix);
}

}  // namespace

}  // namespace w32

using namespace w32;

W32API_FN char *__cdecl _fcvt(double value, int count, int *decpt, int *sign) {
  return Convert(value, count, true, decpt, sign);
}

W32API_FN char *__cdecl _ecvt(double value, int count, int *decpt, int *sign) {
  return Convert(value, count, false, decpt, sign);
}

W32API_FN char *__cdecl _itoa(int value, char *buffer, int radix) {
  return SignedToText(value, buffer, radix, 0xFFFFFFFFull);
}

W32API_FN char *__cdecl _ltoa(int32_t value, char *buffer, int radix) {
  return SignedToText(value, buffer, radix, 0xFFFFFFFFull);
}

W32API_FN char *__cdecl _ultoa(uint32_t value, char *buffer, int radix) {
  return UnsignedToText(value, false, buffer, radix);
}

W32API_FN char *__cdecl _i64toa(int64_t value, char *buffer, int radix) {
  return SignedToText(value, buffer, radix, ~0ull);
}

W32API_FN char *__cdecl _ui64toa(uint64_t value, char *buffer, int radix) {
  return UnsignedToText(value, false, buffer, radix);
}

W32API_FN int64_t __cdecl _atoi64(const char *str) {
  if (!str) return 0;
  return strtoll(str, nullptr, 10);  // out of range saturates, with ERANGE
}

W32API_FN uint64_t __cdecl _strtoui64(const char *str, char **endptr, int base) {
  return strtoull(str, endptr, base);
}
