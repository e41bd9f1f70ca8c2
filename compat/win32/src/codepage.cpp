// Conversions between UTF-16 and the machine's ANSI code page.
#include "codepage.h"
#include "machine.h"

namespace w32 {

namespace {

// Code page 1252 from 0x80 to 0x9F; the five unassigned bytes map to the same C1 controls.
const char16_t k1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

char WideToAnsiChar(char16_t wc) {
  if (wc < 0x80) return char(wc);
  if (CurrentProfile().nAnsiCodePage != 1252) return '?';
  if (wc >= 0xA0 && wc <= 0xFF) return char(wc);
  for (int i = 0; i < 32; ++i)
    if (k1252High[i] == wc) return char(0x80 + i);
  return '?';
}

std::string WideToAnsi(const char16_t *pwsz, ptrdiff_t nLen) {
  std::string str;
  for (ptrdiff_t i = 0; nLen < 0 ? pwsz[i] != 0 : i < nLen; ++i) {
    char16_t wc = pwsz[i];
    if (wc >= 0xD800 && wc <= 0xDBFF && (nLen < 0 ? pwsz[i + 1] != 0 : i + 1 < nLen) && pwsz[i + 1] >= 0xDC00 &&
        pwsz[i + 1] <= 0xDFFF) {
      ++i;  // a pair stands for one character outside the code page
      str += '?';
      continue;
    }
    str += WideToAnsiChar(wc);
  }
  return str;
}

}  // namespace w32

using namespace w32;

W32API_FN UINT WINAPI GetACP(void) { return CurrentProfile().nAnsiCodePage; }

W32API_FN UINT WINAPI GetOEMCP(void) { return CurrentProfile().nOemCodePage; }

// Lead bytes of the double-byte code pages; the other code pages have none.
W32API_FN BOOL WINAPI IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar) {
  if (CodePage == CP_ACP) CodePage = GetACP();
  else if (CodePage == CP_OEMCP) CodePage = GetOEMCP();
  switch (CodePage) {
    case 932: return (TestChar >= 0x81 && TestChar <= 0x9F) || (TestChar >= 0xE0 && TestChar <= 0xFC);
    case 936: case 949: case 950: return TestChar >= 0x81 && TestChar <= 0xFE;
    default: return FALSE;
  }
}

W32API_FN BOOL WINAPI IsDBCSLeadByte(BYTE TestChar) { return IsDBCSLeadByteEx(CP_ACP, TestChar); }
