// Code pages and text in them: the tables of the machine's ANSI and OEM code pages, conversions
// to and from UTF-16, and case mapping, for the layer's own code.
#ifndef W32_SRC_CODEPAGE_H
#define W32_SRC_CODEPAGE_H

#include <windows.h>
#include <string>
#include <vector>

namespace w32 {

// One code page, loaded at first use from the host's converters (iconv) and completed with the
// mappings Windows has where the host has none (1252's 0x81 is U+0081, 932's 0xA0 is U+F8F0).
struct CodePageTable {
  UINT nId = 0;
  bool bDbcs = false;
  bool bLead[256] = {};
  char16_t sb[256] = {};         // a single byte (not a lead byte) in UTF-16
  std::vector<char16_t> db;      // (lead << 8 | trail) - 0x8000 in UTF-16; 0 where undefined
  std::vector<uint16_t> rev;     // UTF-16 to the code page: a byte, lead << 8 | trail, or kNoMapping
  char16_t wcDefault = u'?';     // what an undefined byte sequence becomes
  BYTE up[256] = {}, low[256] = {};  // case mapping of single bytes
  static constexpr uint16_t kNoMapping = 0xFFFF;

  // The UTF-16 unit of a byte sequence of one character (nLen 1 or 2); 0 when undefined.
  char16_t Decode(const BYTE *p, size_t nLen) const;
  // Whether a byte may follow a lead byte.
  bool IsTrail(BYTE b) const;
};

// The code page for a Windows code page number (CP_ACP, CP_OEMCP and CP_THREAD_ACP resolved);
// nullptr when the code page is not known.  Tables live for the whole process.
const CodePageTable *FindCodePage(UINT nCodePage);
// CP_ACP, CP_OEMCP, CP_THREAD_ACP to a real code page number.
UINT ResolveCodePage(UINT nCodePage);

// Byte length of the character at p in the code page: 2 for a lead byte followed by a byte
// that is not the terminator, else 1 (0 at the terminator).
size_t CharLength(const CodePageTable &cp, const char *p);
// Start of the character that ends right before pCur (pStart when pCur is at or before it).
const char *PrevChar(const CodePageTable &cp, const char *pStart, const char *pCur);

// Case mapping of a NUL-terminated or counted text in place, respecting lead bytes: single
// bytes follow the code page, double-byte characters are left alone.
void MapCase(const CodePageTable &cp, char *p, size_t nLen, bool bUpper);

// UTF-16 text of the layer's own data (UTF-8 in the sources).
std::u16string Utf8ToWide(const char *pszUtf8);
// UTF-16 to a code page with Windows' default flags (best fit, default character "?").
std::string WideToCodePage(const char16_t *pwsz, ptrdiff_t nLen, UINT nCodePage);
// A code page text to UTF-16 (undefined sequences become the code page's default character).
std::u16string CodePageToWide(const char *psz, ptrdiff_t nLen, UINT nCodePage);

// One UTF-16 unit in the machine's ANSI code page; '?' when it has no single-byte form.
char WideToAnsiChar(char16_t wc);
// A UTF-16 text of nLen units (all of it up to the terminator when nLen is -1) in the ANSI
// code page.
std::string WideToAnsi(const char16_t *pwsz, ptrdiff_t nLen = -1);

// Unicode properties the text functions share (the letters of the code pages the layer knows:
// Latin, Greek, Cyrillic, Japanese).
char16_t UpperWide(char16_t wc);
char16_t LowerWide(char16_t wc);
bool IsLetterWide(char16_t wc);
// The Latin letter a letter with a diacritic is built on ('e' for U+011B); 0 for none.
char16_t BaseLetter(char16_t wc);

}  // namespace w32

#endif
