// Formatting with Windows' rules: wsprintfA/wvsprintfA (user32: no floating point, at most 1024
// characters) and the C runtime's _snprintf family.  In both, 'l' and 'h' sizes and plain
// conversions are 32 bits, "I64" is 64 bits, "I32" 32 bits, "I" the pointer's size; "%p" is the
// pointer in upper-case hexadecimal digits, zero-filled; "%S" and "%ls" take UTF-16 text.  The C
// runtime's floating point conversions write 17 significant digits rounded half up with at
// least three exponent digits, as the Windows C runtime does.  "%n" is not carried out.
#include <stdio.h>
#include <windows.h>

#include "kernel32/codepage.h"
#include "format.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <cmath>
#include <string>

namespace w32 {

namespace {

// Collects output: stores up to the capacity and counts everything.
struct Sink {
  char *pBuf;
  size_t nCap;
  size_t nLen = 0;
  void Put(char c) {
    if (nLen < nCap) pBuf[nLen] = c;
    ++nLen;
  }
  void Put(const char *p, size_t n) {
    for (size_t i = 0; i < n; ++i) Put(p[i]);
  }
  void Pad(char c, size_t n) {
    for (size_t i = 0; i < n; ++i) Put(c);
  }
};

enum class Dialect { User32, Crt };

struct Conversion {
  bool bLeft = false, bPlus = false, bSpace = false, bAlt = false, bZero = false;
  int nWidth = 0;
  int nPrecision = -1;
  int nBits = 32;      // integer size
  bool bWide = false;  // 'l' or 'w' on c and s
  bool bShort = false; // 'h'
  bool bLongDouble = false;
};

// The text of one field placed in its width.
void PutField(Sink &s, const Conversion &conv, const char *pPrefix, size_t nPrefix, const char *pBody, size_t nBody,
              size_t nZeros = 0) {
  size_t nTotal = nPrefix + nZeros + nBody;
  size_t nPad = size_t(conv.nWidth) > nTotal ? size_t(conv.nWidth) - nTotal : 0;
  if (!conv.bLeft && !conv.bZero) s.Pad(' ', nPad);
  s.Put(pPrefix, nPrefix);
  if (!conv.bLeft && conv.bZero) s.Pad('0', nPad);
  s.Pad('0', nZeros);
  s.Put(pBody, nBody);
  if (conv.bLeft) s.Pad(' ', nPad);
}

void PutInteger(Sink &s, Conversion conv, char cType, uint64_t nValue, bool bNegative) {
  unsigned nBase = (cType == 'x' || cType == 'X' || cType == 'p') ? 16 : (cType == 'o' ? 8 : 10);
  const char *pDigits = (cType == 'x') ? "0123456789abcdef" : "0123456789ABCDEF";
  char szDigits[32];
  size_t n = 0;
  for (uint64_t v = nValue; v; v /= nBase) szDigits[sizeof szDigits - ++n] = pDigits[v % nBase];
  if (nValue == 0 && conv.nPrecision != 0) szDigits[sizeof szDigits - ++n] = '0';
  const char *pBody = szDigits + sizeof szDigits - n;
  char szPrefix[3];
  size_t nPrefix = 0;
  if (bNegative) szPrefix[nPrefix++] = '-';
  else if (conv.bPlus && (cType == 'd' || cType == 'i')) szPrefix[nPrefix++] = '+';
  else if (conv.bSpace && (cType == 'd' || cType == 'i')) szPrefix[nPrefix++] = ' ';
  if (conv.bAlt && nValue != 0 && (cType == 'x' || cType == 'X')) {
    szPrefix[nPrefix++] = '0';
    szPrefix[nPrefix++] = cType;
  }
  size_t nZeros = 0;
  if (conv.bAlt && cType == 'o' && pBody[0] != '0') nZeros = 1;
  if (conv.nPrecision >= 0) {
    if (size_t(conv.nPrecision) > n) nZeros = size_t(conv.nPrecision) - n;
    conv.bZero = false;  // a precision turns the '0' flag off
  }
  PutField(s, conv, szPrefix, nPrefix, pBody, n, nZeros);
}

void PutText(Sink &s, Conversion conv, const char *psz, size_t nLen) {
  conv.bZero = conv.bZero && !conv.bLeft;
  if (conv.nPrecision >= 0 && size_t(conv.nPrecision) < nLen) nLen = size_t(conv.nPrecision);
  PutField(s, conv, "", 0, psz, nLen);
}

size_t BoundedLen(const char *psz, int nPrecision) {
  if (nPrecision < 0) return strlen(psz);
  const void *p = memchr(psz, 0, size_t(nPrecision));
  return p ? size_t(static_cast<const char *>(p) - psz) : size_t(nPrecision);
}

size_t BoundedWideLen(const char16_t *pwsz, int nPrecision) {
  size_t n = 0;
  while (pwsz[n] && (nPrecision < 0 || n < size_t(nPrecision))) ++n;
  return n;
}

// The 17 significant decimal digits of |v| and its decimal exponent (v = d.ddd... * 10^exp).
std::string Digits17(long double v, int *pExp) {
  char sz[64];
  snprintf(sz, sizeof sz, "%.16Le", fabsl(v));
  std::string str;
  const char *p = sz;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') str += *p;
  *pExp = *p ? atoi(p + 1) : 0;
  if (str.find_first_not_of('0') == std::string::npos) *pExp = 0;
  return str;
}

// The first nKeep digits rounded half up, as the Windows C runtime rounds; a carry out of the
// first digit puts a "1" in front and raises the exponent.
std::string RoundDigits(const std::string &strDigits, int nKeep, int *pExp) {
  if (nKeep < 0) return std::string();
  std::string str = strDigits.substr(0, size_t(nKeep));
  str.resize(size_t(nKeep), '0');
  if (size_t(nKeep) < strDigits.size() && strDigits[size_t(nKeep)] >= '5') {
    int i = nKeep - 1;
    for (; i >= 0 && str[size_t(i)] == '9'; --i) str[size_t(i)] = '0';
    if (i >= 0) {
      ++str[size_t(i)];
    } else {
      str.insert(str.begin(), '1');
      ++*pExp;
    }
  }
  return str;
}

std::string FixedForm(const std::string &strDigits, int nExp, int nPrecision, bool bAlt) {
  std::string strRound = RoundDigits(strDigits, nExp + 1 + nPrecision, &nExp);
  std::string strInt, strFrac;
  if (strRound.empty() || nExp < 0) {
    strInt = "0";
    strFrac = std::string(size_t(nExp < 0 ? -nExp - 1 : 0), '0') + strRound;
    if (strRound.empty()) strFrac.clear();
  } else {
    strInt = strRound.substr(0, size_t(nExp + 1));
    strFrac = strRound.substr(size_t(nExp + 1));
  }
  strFrac.resize(size_t(nPrecision), '0');
  return strInt + ((nPrecision > 0 || bAlt) ? "." : "") + strFrac;
}

std::string ExponentForm(const std::string &strDigits, int nExp, int nPrecision, bool bAlt, char cE) {
  std::string strRound = RoundDigits(strDigits, nPrecision + 1, &nExp);
  strRound.resize(size_t(nPrecision + 1));
  bool bZero = strRound.find_first_not_of('0') == std::string::npos;
  if (bZero) nExp = 0;
  char szExp[16];
  snprintf(szExp, sizeof szExp, "%c%c%03d", cE, nExp < 0 ? '-' : '+', nExp < 0 ? -nExp : nExp);
  return strRound.substr(0, 1) + ((nPrecision > 0 || bAlt) ? "." : "") + strRound.substr(1) + szExp;
}

// A floating point field: 17 significant digits rounded half up and at least three exponent
// digits, as the Windows C runtime writes them ("%.1f" of 0.25 is "0.3", "%e" of 1.5 is
// "1.500000e+000").  Hexadecimal forms, infinities and NaNs are the host's.
void PutFloat(Sink &s, const Conversion &conv, char cType, long double value) {
  std::string str;
  bool bFinite = std::isfinite(value);
  int nPrecision = conv.nPrecision >= 0 ? conv.nPrecision : 6;
  if (bFinite && cType != 'a' && cType != 'A') {
    int nExp;
    std::string strDigits = Digits17(value, &nExp);
    char cE = (cType == 'E' || cType == 'G') ? 'E' : 'e';
    if (cType == 'f') {
      str = FixedForm(strDigits, nExp, nPrecision, conv.bAlt);
    } else if (cType == 'e' || cType == 'E') {
      str = ExponentForm(strDigits, nExp, nPrecision, conv.bAlt, cE);
    } else {
      int nSignificant = nPrecision == 0 ? 1 : nPrecision;
      int nRoundedExp = nExp;
      RoundDigits(strDigits, nSignificant, &nRoundedExp);
      if (strDigits.find_first_not_of('0') == std::string::npos) nRoundedExp = 0;
      if (nRoundedExp < -4 || nRoundedExp >= nSignificant)
        str = ExponentForm(strDigits, nExp, nSignificant - 1, conv.bAlt, cE);
      else
        str = FixedForm(strDigits, nExp, nSignificant - 1 - nRoundedExp, conv.bAlt);
      if (!conv.bAlt && str.find('.') != std::string::npos) {
        // %g drops trailing zeros of the fraction (and a bare point).
        size_t nEnd = str.find_first_of("eE");
        std::string strTail = nEnd == std::string::npos ? "" : str.substr(nEnd);
        std::string strHead = str.substr(0, nEnd);
        while (strHead.back() == '0') strHead.pop_back();
        if (strHead.back() == '.') strHead.pop_back();
        str = strHead + strTail;
      }
    }
    if (std::signbit(value)) str.insert(str.begin(), '-');
    else if (conv.bPlus) str.insert(str.begin(), '+');
    else if (conv.bSpace) str.insert(str.begin(), ' ');
  } else {
    char szFmt[16];
    snprintf(szFmt, sizeof szFmt, "%%%s%s%s.*L%c", conv.bPlus ? "+" : "", conv.bSpace ? " " : "",
             conv.bAlt ? "#" : "", cType);
    int nHostPrecision = conv.nPrecision >= 0 ? conv.nPrecision : ((cType == 'a' || cType == 'A') ? -1 : 6);
    int nLen = snprintf(nullptr, 0, szFmt, nHostPrecision, value);
    if (nLen < 0) return;
    str.resize(size_t(nLen) + 1);
    snprintf(&str[0], str.size(), szFmt, nHostPrecision, value);
    str.resize(size_t(nLen));
  }
  // The sign (and "0x") go before zeros of the width; infinities and NaNs get no zeros.
  size_t nPrefix = (!str.empty() && (str[0] == '-' || str[0] == '+' || str[0] == ' ')) ? 1 : 0;
  if ((cType == 'a' || cType == 'A') && bFinite) nPrefix += 2;
  Conversion field = conv;
  field.bZero = conv.bZero && !conv.bLeft && bFinite;
  PutField(s, field, str.data(), nPrefix, str.data() + nPrefix, str.size() - nPrefix);
}

size_t Format(Sink &s, Dialect d, const char *pszFormat, va_list ap) {
  bool bCrt = d == Dialect::Crt;
  for (const char *p = pszFormat; *p; ++p) {
    if (*p != '%') {
      s.Put(*p);
      continue;
    }
    ++p;
    Conversion conv;
    for (;; ++p) {
      if (*p == '-') conv.bLeft = true;
      else if (*p == '#') conv.bAlt = true;
      else if (*p == '0') conv.bZero = true;
      else if (bCrt && *p == '+') conv.bPlus = true;
      else if (bCrt && *p == ' ') conv.bSpace = true;
      else break;
    }
    if (bCrt && *p == '*') {
      conv.nWidth = va_arg(ap, int);
      if (conv.nWidth < 0) {
        conv.bLeft = true;
        conv.nWidth = -conv.nWidth;
      }
      ++p;
    } else {
      while (*p >= '0' && *p <= '9') conv.nWidth = conv.nWidth * 10 + (*p++ - '0');
    }
    if (*p == '.') {
      ++p;
      conv.nPrecision = 0;
      if (bCrt && *p == '*') {
        conv.nPrecision = va_arg(ap, int);
        if (conv.nPrecision < 0) conv.nPrecision = -1;
        ++p;
      } else {
        while (*p >= '0' && *p <= '9') conv.nPrecision = conv.nPrecision * 10 + (*p++ - '0');
      }
    }
    // Sizes.
    for (;;) {
      if (*p == 'l') {
        conv.bWide = true;
        if (bCrt && p[1] == 'l') {
          conv.nBits = 64;
          ++p;
        }
        ++p;
      } else if (*p == 'h') {
        conv.bShort = true;
        ++p;
      } else if (*p == 'w' && bCrt) {
        conv.bWide = true;
        ++p;
      } else if (*p == 'L' && bCrt) {
        conv.bLongDouble = true;
        ++p;
      } else if (*p == 'I' && p[1] == '6' && p[2] == '4') {
        conv.nBits = 64;
        p += 3;
      } else if (*p == 'I' && p[1] == '3' && p[2] == '2') {
        conv.nBits = 32;
        p += 3;
      } else if (*p == 'I' && bCrt) {
        conv.nBits = int(sizeof(void *) * 8);
        ++p;
      } else {
        break;
      }
    }
    char cType = *p;
    if (!cType) break;
    switch (cType) {
      case 'd': case 'i': {
        int64_t v = conv.nBits == 64 ? va_arg(ap, int64_t) : int64_t(int32_t(va_arg(ap, int)));
        if (conv.bShort && conv.nBits == 32) v = int16_t(v);
        PutInteger(s, conv, cType, v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v), v < 0);
        break;
      }
      case 'o':
        if (!bCrt) {
          s.Put(cType);
          break;
        }
        [[fallthrough]];
      case 'u': case 'x': case 'X': {
        uint64_t v = conv.nBits == 64 ? va_arg(ap, uint64_t) : uint64_t(uint32_t(va_arg(ap, unsigned)));
        if (conv.bShort && conv.nBits == 32) v = uint16_t(v);
        PutInteger(s, conv, cType, v, false);
        break;
      }
      case 'p': {
        Conversion ptr = conv;
        ptr.nPrecision = int(sizeof(void *) * 2);
        ptr.bAlt = false;
        PutInteger(s, ptr, 'X', uint64_t(uintptr_t(va_arg(ap, void *))), false);
        break;
      }
      case 'c': case 'C': {
        int c = va_arg(ap, int);
        bool bWide = cType == 'C' ? !conv.bShort : (conv.bWide && !conv.bShort);
        char ch = bWide ? WideToAnsiChar(char16_t(c)) : char(c);
        Conversion text = conv;
        text.nPrecision = -1;
        PutText(s, text, &ch, 1);
        break;
      }
      case 's': case 'S': {
        bool bWide = cType == 'S' ? !conv.bShort : (conv.bWide && !conv.bShort);
        if (bWide) {
          const char16_t *pwsz = va_arg(ap, const char16_t *);
          if (!pwsz) {
            PutText(s, conv, "(null)", 6);
          } else {
            std::string str = WideToAnsi(pwsz, ptrdiff_t(BoundedWideLen(pwsz, conv.nPrecision)));
            PutText(s, conv, str.data(), str.size());
          }
        } else {
          const char *psz = va_arg(ap, const char *);
          if (!psz) psz = "(null)";
          PutText(s, conv, psz, BoundedLen(psz, conv.nPrecision));
        }
        break;
      }
      case 'e': case 'E': case 'f': case 'g': case 'G': case 'a': case 'A':
        if (!bCrt) {
          s.Put(cType);  // wsprintf knows no floating point
          break;
        }
        PutFloat(s, conv, cType, conv.bLongDouble ? va_arg(ap, long double) : (long double)va_arg(ap, double));
        break;
      case 'n':
        if (bCrt) {
          (void)va_arg(ap, void *);  // not carried out
          break;
        }
        s.Put(cType);
        break;
      default:
        s.Put(cType);  // "%%" and unknown types give the character itself
        break;
    }
  }
  return s.nLen;
}

// The C runtime's bounded form: -1 when the output does not fit; unterminated when it fills
// the buffer exactly or does not fit.
int BoundedFormat(char *pBuf, size_t nCount, const char *pszFormat, va_list ap) {
  Sink s{pBuf, pBuf ? nCount : 0};
  size_t nLen = Format(s, Dialect::Crt, pszFormat, ap);
  if (nLen > nCount || nLen > size_t(INT32_MAX)) return -1;
  if (nLen < nCount) pBuf[nLen] = 0;
  return int(nLen);
}

}  // namespace

std::string SignificantDigits(long double v, int *pExp) { return Digits17(v, pExp); }

}  // namespace w32

using namespace w32;

W32API_FN int WINAPI wvsprintfA(LPSTR out, LPCSTR fmt, va_list args) {
  const size_t kMax = 1024;  // with the terminator
  Sink s{out, kMax - 1};
  size_t nLen = Format(s, Dialect::User32, fmt, args);
  if (nLen > kMax - 1) nLen = kMax - 1;
  out[nLen] = 0;
  return int(nLen);
}

W32API_FN int __cdecl wsprintfA(LPSTR out, LPCSTR fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = wvsprintfA(out, fmt, ap);
  va_end(ap);
  return n;
}

W32API_FN int __cdecl _vsnprintf(char *buffer, size_t count, const char *format, va_list args) {
  return BoundedFormat(buffer, count, format, args);
}

W32API_FN int __cdecl _snprintf(char *buffer, size_t count, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int n = BoundedFormat(buffer, count, format, ap);
  va_end(ap);
  return n;
}

W32API_FN int __cdecl _vscprintf(const char *format, va_list args) {
  Sink s{nullptr, 0};
  return int(Format(s, Dialect::Crt, format, args));
}

W32API_FN int __cdecl _scprintf(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int n = _vscprintf(format, ap);
  va_end(ap);
  return n;
}
