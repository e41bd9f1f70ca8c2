// Text in the ANSI code page: user32's character functions, kernel32's byte strings and
// comparison, and the C runtime's multibyte and case-insensitive string functions.
//
// Case mapping follows the code page (the accented letters of 1250 and 1252) and leaves the
// double-byte characters of 932 alone.  CompareStringA is a linguistic comparison in the way
// of Windows' default sort: letters before digits before symbols is not the order, rather
// symbols, then digits, then letters; accents count after the letters themselves, case after
// the accents, and in the word sort hyphens and apostrophes count last of all.  _mbsicmp and
// _stricmp compare code by code after lower-casing, as the C runtime does.
#include <mbstring.h>
#include <string.h>
#include <windows.h>

#include "codepage.h"
#include "errors.h"
#include "locale.h"

#include <algorithm>
#include <string>
#include <vector>

namespace w32 {

namespace {

const CodePageTable &Ansi() {
  static const CodePageTable kAscii = [] {
    CodePageTable t;
    for (int b = 0; b < 256; ++b) {
      t.sb[b] = b < 0x80 ? char16_t(b) : u'?';
      t.up[b] = BYTE((b >= 'a' && b <= 'z') ? b - 32 : b);
      t.low[b] = BYTE((b >= 'A' && b <= 'Z') ? b + 32 : b);
    }
    return t;
  }();
  const CodePageTable *p = FindCodePage(CP_ACP);
  return p ? *p : kAscii;
}

// ---- Sort weights ----

// One element of a sort key: the letter, digit or symbol; its accent; its case and width.
struct SortElement {
  uint32_t nPrimary;
  uint16_t nSecondary;
  uint8_t nTertiary;  // 1 upper case, 2 full width, 4 katakana, 8 another form
};

struct SortKey {
  std::vector<SortElement> elements;
  std::vector<std::pair<size_t, char16_t>> specials;  // hyphens and apostrophes of the word sort
};

enum : uint32_t { kSymbols = 0x10000, kDigits = 0x20000, kLetters = 0x30000, kOtherLetters = 0x40000 };

bool IsIgnorable(char16_t wc) {
  return (wc < 0x20 && wc != u'\t' && wc != u'\n' && wc != u'\r' && wc != 0x0B && wc != 0x0C) ||
         (wc >= 0x7F && wc <= 0x9F) || wc == 0xFEFF || wc == 0x200B;
}

bool IsWordSortSpecial(char16_t wc) {
  return wc == u'-' || wc == u'\'' || wc == 0x00AD || wc == 0x2010 || wc == 0x2011;
}

void AddWeights(char16_t wc, DWORD dwFlags, SortKey *pKey) {
  if (IsIgnorable(wc)) return;
  uint8_t nTertiary = 0;
  if (wc >= 0xFF01 && wc <= 0xFF5E) {
    wc = char16_t(wc - 0xFEE0);
    nTertiary |= 2;
  }
  if (!(dwFlags & SORT_STRINGSORT) && IsWordSortSpecial(wc)) {
    if (!(dwFlags & NORM_IGNORESYMBOLS)) pKey->specials.emplace_back(pKey->elements.size(), wc);
    return;
  }
  auto add = [&](uint32_t nPrimary, uint16_t nSecondary, uint8_t nTer) {
    pKey->elements.push_back(SortElement{nPrimary, nSecondary, nTer});
  };
  if (wc >= u'0' && wc <= u'9') return add(kDigits + (wc - u'0'), 0, nTertiary);
  if (wc == 0xB9 || wc == 0xB2 || wc == 0xB3) return add(kDigits + (wc == 0xB9 ? 1 : wc - 0xB0), 0, 8);
  if (IsLetterWide(wc)) {
    bool bUpper = LowerWide(wc) != wc;
    char16_t wcLower = LowerWide(wc);
    if (bUpper) nTertiary |= 1;
    // Letters that sort as two.
    const char *pszExpansion = wcLower == 0xDF ? "ss" : wcLower == 0xE6 ? "ae" : wcLower == 0x0153 ? "oe" : nullptr;
    if (pszExpansion) {
      for (const char *p = pszExpansion; *p; ++p) add(kLetters + uint32_t(*p - 'a'), 0, nTertiary);
      return;
    }
    char16_t wcBase = BaseLetter(wcLower);
    if (wcLower >= u'a' && wcLower <= u'z') return add(kLetters + uint32_t(wcLower - u'a'), 0, nTertiary);
    if (wcBase) return add(kLetters + uint32_t(LowerWide(wcBase) - u'a'), uint16_t(wcLower), nTertiary);
    if (wcLower >= 0x30A1 && wcLower <= 0x30F6) {
      wcLower = char16_t(wcLower - 0x60);  // katakana sort with hiragana
      nTertiary |= 4;
    }
    return add(kOtherLetters + wcLower, 0, nTertiary);
  }
  if (dwFlags & NORM_IGNORESYMBOLS) return;
  add(kSymbols + wc, 0, nTertiary);
}

SortKey MakeKey(const std::u16string &str, DWORD dwFlags) {
  SortKey key;
  for (char16_t wc : str) AddWeights(wc, dwFlags, &key);
  return key;
}

template <typename T>
int Order(const T &a, const T &b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

int CompareKeys(const SortKey &a, const SortKey &b, DWORD dwFlags) {
  size_t n = std::min(a.elements.size(), b.elements.size());
  for (size_t i = 0; i < n; ++i)
    if (int r = Order(a.elements[i].nPrimary, b.elements[i].nPrimary)) return r;
  if (int r = Order(a.elements.size(), b.elements.size())) return r;
  if (!(dwFlags & NORM_IGNORENONSPACE)) {
    for (size_t i = 0; i < n; ++i)
      if (int r = Order(a.elements[i].nSecondary, b.elements[i].nSecondary)) return r;
  }
  uint8_t nMask = 0xFF;
  if (dwFlags & NORM_IGNORECASE) nMask &= uint8_t(~1);
  if (dwFlags & NORM_IGNOREWIDTH) nMask &= uint8_t(~2);
  if (dwFlags & NORM_IGNOREKANATYPE) nMask &= uint8_t(~4);
  for (size_t i = 0; i < n; ++i)
    if (int r = Order(uint8_t(a.elements[i].nTertiary & nMask), uint8_t(b.elements[i].nTertiary & nMask))) return r;
  return Order(a.specials, b.specials);
}

// ---- Multibyte strings of the C runtime ----

// The code of the character at p (lead << 8 | trail for a double-byte character) and its
// length; single bytes lower-cased when bFold.
unsigned MbChar(const CodePageTable &cp, const unsigned char *p, size_t *pLen, bool bFold) {
  if (cp.bLead[*p] && p[1]) {
    *pLen = 2;
    return unsigned(p[0]) << 8 | p[1];
  }
  *pLen = *p ? 1 : 0;
  return bFold ? cp.low[*p] : *p;
}

// Compares two texts character by character, at most nMax bytes.
int MbCompare(const unsigned char *a, const unsigned char *b, size_t nMax, bool bFold) {
  const CodePageTable &cp = Ansi();
  size_t nDone = 0;
  while (nDone < nMax) {
    size_t na, nb;
    unsigned ca = MbChar(cp, a, &na, bFold), cb = MbChar(cp, b, &nb, bFold);
    // A character that does not fit in the count as a whole ends the text there.
    if (na > nMax - nDone) ca = 0;
    if (nb > nMax - nDone) cb = 0;
    if (ca != cb) return ca < cb ? -1 : 1;
    if (!ca) return 0;
    a += na;
    b += nb;
    nDone += na;
  }
  return 0;
}

unsigned char *MbFind(const unsigned char *str, unsigned c, bool bLast) {
  const CodePageTable &cp = Ansi();
  const unsigned char *pFound = nullptr;
  for (const unsigned char *p = str;; ) {
    size_t n;
    unsigned ch = MbChar(cp, p, &n, false);
    if (ch == c) {
      pFound = p;
      if (!bLast) break;
    }
    if (!n) break;
    p += n;
  }
  return const_cast<unsigned char *>(pFound);
}

}  // namespace

}  // namespace w32

using namespace w32;

// ---- user32 ----

W32API_FN LPSTR WINAPI CharNextA(LPCSTR lpsz) {
  return const_cast<LPSTR>(lpsz + CharLength(Ansi(), lpsz));
}

W32API_FN LPSTR WINAPI CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent) {
  return const_cast<LPSTR>(PrevChar(Ansi(), lpszStart, lpszCurrent));
}

W32API_FN LPSTR WINAPI CharNextExA(WORD CodePage, LPCSTR lpCurrentChar, DWORD dwFlags) {
  const CodePageTable *pTable = FindCodePage(CodePage);
  return const_cast<LPSTR>(lpCurrentChar + CharLength(pTable ? *pTable : Ansi(), lpCurrentChar));
}

W32API_FN LPSTR WINAPI CharPrevExA(WORD CodePage, LPCSTR lpStart, LPCSTR lpCurrentChar, DWORD dwFlags) {
  const CodePageTable *pTable = FindCodePage(CodePage);
  return const_cast<LPSTR>(PrevChar(pTable ? *pTable : Ansi(), lpStart, lpCurrentChar));
}

static LPSTR CharCase(LPSTR lpsz, bool bUpper) {
  const CodePageTable &cp = Ansi();
  if ((uintptr_t(lpsz) >> 16) == 0) {
    // One character in the low byte of the pointer.
    BYTE b = BYTE(uintptr_t(lpsz));
    if (!cp.bLead[b]) b = bUpper ? cp.up[b] : cp.low[b];
    return reinterpret_cast<LPSTR>(uintptr_t(b));
  }
  MapCase(cp, lpsz, strlen(lpsz), bUpper);
  return lpsz;
}

W32API_FN LPSTR WINAPI CharUpperA(LPSTR lpsz) { return CharCase(lpsz, true); }
W32API_FN LPSTR WINAPI CharLowerA(LPSTR lpsz) { return CharCase(lpsz, false); }

W32API_FN DWORD WINAPI CharUpperBuffA(LPSTR lpsz, DWORD cchLength) {
  if (!lpsz) return 0;
  MapCase(Ansi(), lpsz, cchLength, true);
  return cchLength;
}

W32API_FN DWORD WINAPI CharLowerBuffA(LPSTR lpsz, DWORD cchLength) {
  if (!lpsz) return 0;
  MapCase(Ansi(), lpsz, cchLength, false);
  return cchLength;
}

static char16_t SingleChar(CHAR ch) {
  const CodePageTable &cp = Ansi();
  BYTE b = BYTE(ch);
  return cp.bLead[b] ? 0 : cp.sb[b];
}

W32API_FN BOOL WINAPI IsCharAlphaA(CHAR ch) { return IsLetterWide(SingleChar(ch)); }

W32API_FN BOOL WINAPI IsCharAlphaNumericA(CHAR ch) {
  char16_t wc = SingleChar(ch);
  return IsLetterWide(wc) || (wc >= u'0' && wc <= u'9');
}

W32API_FN BOOL WINAPI IsCharUpperA(CHAR ch) {
  char16_t wc = SingleChar(ch);
  return IsLetterWide(wc) && LowerWide(wc) != wc;
}

W32API_FN BOOL WINAPI IsCharLowerA(CHAR ch) {
  char16_t wc = SingleChar(ch);
  return IsLetterWide(wc) && (UpperWide(wc) != wc || wc == 0xDF || wc == 0xAA || wc == 0xBA);
}

// ---- kernel32 ----

W32API_FN int WINAPI CompareStringA(LCID Locale, DWORD dwCmpFlags, LPCSTR lpString1, int cchCount1,
                                    LPCSTR lpString2, int cchCount2) {
  if (!lpString1 || !lpString2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (dwCmpFlags & ~DWORD(NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS | NORM_IGNOREKANATYPE |
                          NORM_IGNOREWIDTH | SORT_STRINGSORT | LOCALE_USE_CP_ACP)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  // The texts are in the locale's code page.
  UINT nCp = (dwCmpFlags & LOCALE_USE_CP_ACP) ? CP_ACP : LocaleAnsiCodePage(Locale);
  auto text = [&](LPCSTR psz, int n) {
    return CodePageToWide(psz, n < 0 ? ptrdiff_t(strlen(psz)) : ptrdiff_t(strnlen(psz, size_t(n))), nCp);
  };
  int r = CompareKeys(MakeKey(text(lpString1, cchCount1), dwCmpFlags), MakeKey(text(lpString2, cchCount2), dwCmpFlags),
                      dwCmpFlags);
  return CSTR_EQUAL + r;
}

W32API_FN int WINAPI lstrcmpA(LPCSTR lpString1, LPCSTR lpString2) {
  if (!lpString1 || !lpString2) return lpString1 == lpString2 ? 0 : (lpString1 ? 1 : -1);
  return CompareStringA(GetThreadLocale(), 0, lpString1, -1, lpString2, -1) - CSTR_EQUAL;
}

W32API_FN int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2) {
  if (!lpString1 || !lpString2) return lpString1 == lpString2 ? 0 : (lpString1 ? 1 : -1);
  return CompareStringA(GetThreadLocale(), NORM_IGNORECASE, lpString1, -1, lpString2, -1) - CSTR_EQUAL;
}

W32API_FN int WINAPI lstrlenA(LPCSTR lpString) { return lpString ? int(strlen(lpString)) : 0; }

W32API_FN LPSTR WINAPI lstrcpyA(LPSTR lpString1, LPCSTR lpString2) {
  if (!lpString1 || !lpString2) return nullptr;
  return strcpy(lpString1, lpString2);
}

W32API_FN LPSTR WINAPI lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength) {
  if (!lpString1 || !lpString2) return nullptr;
  if (iMaxLength <= 0) return lpString1;
  size_t n = strnlen(lpString2, size_t(iMaxLength - 1));
  memmove(lpString1, lpString2, n);
  lpString1[n] = 0;
  return lpString1;
}

W32API_FN LPSTR WINAPI lstrcatA(LPSTR lpString1, LPCSTR lpString2) {
  if (!lpString1 || !lpString2) return nullptr;
  return strcat(lpString1, lpString2);
}

// ---- The C runtime ----

W32API_FN int __cdecl _ismbblead(unsigned int c) { return c < 256 && Ansi().bLead[c]; }

W32API_FN int __cdecl _ismbbtrail(unsigned int c) { return c < 256 && Ansi().IsTrail(BYTE(c)); }

W32API_FN size_t __cdecl _mbclen(const unsigned char *c) { return (Ansi().bLead[*c] && c[1]) ? 2 : 1; }

W32API_FN size_t __cdecl _mbslen(const unsigned char *str) {
  const CodePageTable &cp = Ansi();
  size_t n = 0;
  for (const char *p = reinterpret_cast<const char *>(str); *p; p += CharLength(cp, p)) ++n;
  return n;
}

W32API_FN unsigned char *__cdecl _mbsinc(const unsigned char *current) {
  const char *p = reinterpret_cast<const char *>(current);
  size_t n = CharLength(Ansi(), p);
  return const_cast<unsigned char *>(current + (n ? n : 1));
}

W32API_FN unsigned char *__cdecl _mbsdec(const unsigned char *start, const unsigned char *current) {
  if (current <= start) return nullptr;
  const char *p = PrevChar(Ansi(), reinterpret_cast<const char *>(start), reinterpret_cast<const char *>(current));
  return reinterpret_cast<unsigned char *>(const_cast<char *>(p));
}

W32API_FN int __cdecl _mbscmp(const unsigned char *string1, const unsigned char *string2) {
  return MbCompare(string1, string2, SIZE_MAX, false);
}

W32API_FN int __cdecl _mbsicmp(const unsigned char *string1, const unsigned char *string2) {
  return MbCompare(string1, string2, SIZE_MAX, true);
}

W32API_FN int __cdecl _mbsnbcmp(const unsigned char *string1, const unsigned char *string2, size_t count) {
  return MbCompare(string1, string2, count, false);
}

W32API_FN int __cdecl _mbsnbicmp(const unsigned char *string1, const unsigned char *string2, size_t count) {
  return MbCompare(string1, string2, count, true);
}

W32API_FN unsigned char *__cdecl _mbschr(const unsigned char *str, unsigned int c) { return MbFind(str, c, false); }

W32API_FN unsigned char *__cdecl _mbsrchr(const unsigned char *str, unsigned int c) { return MbFind(str, c, true); }

W32API_FN unsigned char *__cdecl _mbsstr(const unsigned char *str, const unsigned char *strSearch) {
  const CodePageTable &cp = Ansi();
  size_t nFind = strlen(reinterpret_cast<const char *>(strSearch));
  for (const char *p = reinterpret_cast<const char *>(str);; p += CharLength(cp, p)) {
    if (strncmp(p, reinterpret_cast<const char *>(strSearch), nFind) == 0)
      return reinterpret_cast<unsigned char *>(const_cast<char *>(p));
    if (!*p) return nullptr;
  }
}

W32API_FN unsigned char *__cdecl _mbslwr(unsigned char *str) {
  MapCase(Ansi(), reinterpret_cast<char *>(str), strlen(reinterpret_cast<char *>(str)), false);
  return str;
}

W32API_FN unsigned char *__cdecl _mbsupr(unsigned char *str) {
  MapCase(Ansi(), reinterpret_cast<char *>(str), strlen(reinterpret_cast<char *>(str)), true);
  return str;
}

W32API_FN int __cdecl _strnicmp(const char *string1, const char *string2, size_t count) {
  const CodePageTable &cp = Ansi();
  for (size_t i = 0; i < count; ++i) {
    int a = cp.low[BYTE(string1[i])], b = cp.low[BYTE(string2[i])];
    if (a != b || !a) return a - b;
  }
  return 0;
}

W32API_FN int __cdecl _stricmp(const char *string1, const char *string2) { return _strnicmp(string1, string2, SIZE_MAX); }

W32API_FN char *__cdecl _strlwr(char *str) {
  MapCase(Ansi(), str, strlen(str), false);
  return str;
}

W32API_FN char *__cdecl _strupr(char *str) {
  MapCase(Ansi(), str, strlen(str), true);
  return str;
}
