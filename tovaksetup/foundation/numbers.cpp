// Numbers in the locale's format.
#include "textutil.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vector>

namespace {

// Formats a plain number text (digits, an optional "." and minus sign) for the locale.
int FormatNumberText(LCID lcid, DWORD dwFlags, const char *pszNumber, const NUMBERFMTA *pFormat, char *pszOut,
                     int cchOut, int nDecimals) {
  if (pszOut == nullptr || cchOut <= 0) return 0;
  NUMBERFMTA format;
  // Both separator buffers stand outside the block below because format points into them until
  // GetNumberFormatA has run; declared inside it they would be gone by then.
  char szDecimal[16] = "", szThousand[16] = "";
  if (pFormat == nullptr) {
    char szValue[16];
    memset(&format, 0, sizeof(format));
    format.NumDigits = (UINT)nDecimals;
    if (GetLocaleInfoA(lcid, LOCALE_ILZERO, szValue, sizeof(szValue))) format.LeadingZero = (UINT)atoi(szValue);
    // "3;0" reads as 3: groups of three all the way.
    if (GetLocaleInfoA(lcid, LOCALE_SGROUPING, szValue, sizeof(szValue))) format.Grouping = (UINT)atoi(szValue);
    if (!GetLocaleInfoA(lcid, LOCALE_SDECIMAL, szDecimal, sizeof(szDecimal))) szDecimal[0] = '\0';
    if (!GetLocaleInfoA(lcid, LOCALE_STHOUSAND, szThousand, sizeof(szThousand))) szThousand[0] = '\0';
    if (GetLocaleInfoA(lcid, LOCALE_INEGNUMBER, szValue, sizeof(szValue))) format.NegativeOrder = (UINT)atoi(szValue);
    format.lpDecimalSep = szDecimal;
    format.lpThousandSep = szThousand;
    pFormat = &format;
  }
  int n = GetNumberFormatA(lcid, dwFlags, pszNumber, pFormat, pszOut, cchOut);
  if (n > 0) return n;
  // When the system cannot format the text, for example because pszOut is too small for the
  // separators, the plain digits are delivered instead of nothing.
  CopyTextCut(pszOut, (DWORD)cchOut, pszNumber);
  return (int)strlen(pszOut);
}

}  // namespace

int FormatNumberInt64(LCID lcid, DWORD dwFlags, ULONGLONG ullValue, const NUMBERFMTA *pFormat,
                      char *pszOut, int cchOut) {
  char szDigits[24];
  // The largest value, 18446744073709551615, has 20 digits and fits; _snprintf writes no NUL when
  // the text fills its limit, so the next line sets one.
  _snprintf(szDigits, sizeof(szDigits) - 1, "%I64u", ullValue);
  szDigits[sizeof(szDigits) - 1] = '\0';
  return FormatNumberText(lcid, dwFlags, szDigits, pFormat, pszOut, cchOut, 0);
}

int FormatNumberDouble(LCID lcid, DWORD dwFlags, double dValue, const NUMBERFMTA *pFormat,
                       char *pszOut, int cchOut, int nDecimals) {
  if (nDecimals < 0) nDecimals = 0;
  // The fixed-point text: a minus sign, the digits and "." before the decimals ("0.05", "-12.50").
  int nLen = _scprintf("%.*f", nDecimals, dValue);
  // _scprintf counts without the NUL: "-12.50" gives 6, so 7 zeroed chars are made, and the last
  // stays the terminator because _snprintf may write only nLen of them. A failed count (-1) leaves
  // an empty text.
  std::vector<char> number((size_t)(nLen > 0 ? nLen : 0) + 1, '\0');
  if (nLen > 0) _snprintf(number.data(), (size_t)nLen, "%.*f", nDecimals, dValue);
  return FormatNumberText(lcid, dwFlags, number.data(), pFormat, pszOut, cchOut, nDecimals);
}

