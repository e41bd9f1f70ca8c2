// Code pages: tables of the code pages, conversions between them and UTF-16 with Windows' flags
// and results, and the code page functions of kernel32.
//
// A table is made at first use from the host's converters (iconv) and completed with what
// Windows has where the host has nothing: the unassigned bytes of the single-byte code pages
// stand for the C1 controls of the same number (1252's 0x81 is U+0081), and 932 has its own
// single bytes 0x80, 0xA0 and 0xFD to 0xFF.  Conversions to a code page use best-fit forms
// (a letter without its diacritic, the ASCII form of a full-width character) unless
// WC_NO_BEST_FIT_CHARS is given, then the default character.
#include "codepage.h"
#include "errors.h"
#include "locale.h"
#include "machine/machine.h"

#include <iconv.h>
#include <string.h>

#include <map>
#include <memory>
#include <mutex>

namespace w32 {

namespace {

// The Latin letter under each letter with a diacritic, from U+00C0 to U+017F ('.' for none).
const char kBaseLetters[] =
    "AAAAAAACEEEEIIII"  // U+00C0
    "DNOOOOO.OUUUUY.s"  // U+00D0
    "aaaaaaaceeeeiiii"  // U+00E0
    "dnooooo.ouuuuy.y"  // U+00F0
    "AaAaAaCcCcCcCcDd"  // U+0100
    "DdEeEeEeEeEeGgGg"  // U+0110
    "GgGgHhHhIiIiIiIi"  // U+0120
    "IiIiJjKkkLlLlLlL"  // U+0130
    "lLlNnNnNnnNnOoOo"  // U+0140
    "OoOoRrRrRrSsSsSs"  // U+0150
    "SsTtTtTtUuUuUuUu"  // U+0160
    "UuUuWwYyYZzZzZzs"; // U+0170

bool IsDbcsCodePage(UINT n) { return n == 932 || n == 936 || n == 949 || n == 950; }

bool LeadByteOf(UINT nCodePage, BYTE b) {
  switch (nCodePage) {
    case 932: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936: case 949: case 950: return b >= 0x81 && b <= 0xFE;
    default: return false;
  }
}

// One conversion of a short byte sequence with iconv; 0 when the host cannot convert it to a
// single UTF-16 unit.
char16_t HostConvert(iconv_t cd, const BYTE *p, size_t n) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char szIn[4];
  memcpy(szIn, p, n);
  char szOut[8];
  char *pIn = szIn, *pOut = szOut;
  size_t nIn = n, nOut = sizeof szOut;
  if (iconv(cd, &pIn, &nIn, &pOut, &nOut) == size_t(-1) || nIn != 0) return 0;
  if (sizeof szOut - nOut != 2) return 0;
  return char16_t(BYTE(szOut[0]) | (BYTE(szOut[1]) << 8));
}

iconv_t OpenHost(UINT nCodePage) {
  std::string strNames[] = {"CP" + std::to_string(nCodePage), "IBM" + std::to_string(nCodePage),
                            "WINDOWS-" + std::to_string(nCodePage)};
  for (const std::string &strName : strNames) {
    iconv_t cd = iconv_open("UTF-16LE", strName.c_str());
    if (cd != iconv_t(-1)) return cd;
  }
  if (nCodePage == 950) return iconv_open("UTF-16LE", "BIG5");
  return iconv_t(-1);
}

std::unique_ptr<CodePageTable> BuildTable(UINT nCodePage) {
  // Only the code pages of Windows' ANSI and OEM sets; the host's converters know many others.
  bool bKnown = IsDbcsCodePage(nCodePage) || (nCodePage >= 1250 && nCodePage <= 1258) || nCodePage == 874 ||
                (nCodePage >= 437 && nCodePage <= 869);
  if (!bKnown) return nullptr;
  iconv_t cd = OpenHost(nCodePage);
  if (cd == iconv_t(-1)) return nullptr;
  auto p = std::make_unique<CodePageTable>();
  CodePageTable &t = *p;
  t.nId = nCodePage;
  t.bDbcs = IsDbcsCodePage(nCodePage);
  t.wcDefault = nCodePage == 932 ? u'\u30FB' : u'?';
  for (int b = 0; b < 256; ++b) {
    t.bLead[b] = LeadByteOf(nCodePage, BYTE(b));
    if (t.bLead[b]) continue;
    BYTE by = BYTE(b);
    char16_t wc = b == 0 ? 0 : HostConvert(cd, &by, 1);
    if (b != 0 && wc == 0) {
      wc = char16_t(b);  // unassigned bytes stand for the control of the same number
      if (nCodePage == 932 && b == 0xA0) wc = u'\uF8F0';
      if (nCodePage == 932 && b >= 0xFD) wc = char16_t(0xF8F1 + (b - 0xFD));
    }
    t.sb[b] = wc;
  }
  t.rev.assign(0x10000, CodePageTable::kNoMapping);
  for (int b = 0; b < 256; ++b)
    if (!t.bLead[b] && t.rev[t.sb[b]] == CodePageTable::kNoMapping) t.rev[t.sb[b]] = uint16_t(b);
  if (t.bDbcs) {
    t.db.assign(0x8000, 0);
    for (int nLead = 0x81; nLead <= 0xFE; ++nLead) {
      if (!t.bLead[nLead]) continue;
      for (int nTrail = 0x40; nTrail <= 0xFE; ++nTrail) {
        if (nTrail == 0x7F) continue;
        BYTE sz[2] = {BYTE(nLead), BYTE(nTrail)};
        t.db[size_t((nLead << 8 | nTrail) - 0x8000)] = HostConvert(cd, sz, 2);
      }
    }
    // Where a character has several codes, the first one wins; in 932 the NEC-selected IBM
    // extensions (rows 0xED and 0xEE) lose to every other code of the same character.
    auto addRange = [&](int nFrom, int nTo, bool bSkipNecIbm) {
      for (int nLead = nFrom; nLead <= nTo; ++nLead) {
        if (!t.bLead[nLead] || (bSkipNecIbm && (nLead == 0xED || nLead == 0xEE))) continue;
        for (int nTrail = 0x40; nTrail <= 0xFE; ++nTrail) {
          char16_t wc = t.db[size_t((nLead << 8 | nTrail) - 0x8000)];
          if (wc && t.rev[wc] == CodePageTable::kNoMapping) t.rev[wc] = uint16_t(nLead << 8 | nTrail);
        }
      }
    };
    addRange(0x81, 0xFE, nCodePage == 932);
    if (nCodePage == 932) addRange(0xED, 0xEE, false);
  }
  iconv_close(cd);
  for (int b = 0; b < 256; ++b) {
    t.up[b] = t.low[b] = BYTE(b);
    if (t.bLead[b]) continue;
    char16_t wcUp = UpperWide(t.sb[b]), wcLow = LowerWide(t.sb[b]);
    uint16_t nUp = t.rev[wcUp], nLow = t.rev[wcLow];
    if (wcUp != t.sb[b] && nUp < 0x100) t.up[b] = BYTE(nUp);
    if (wcLow != t.sb[b] && nLow < 0x100) t.low[b] = BYTE(nLow);
  }
  return p;
}

std::mutex g_tableLock;
std::map<UINT, std::unique_ptr<CodePageTable>> g_tables;

// A best-fit form of a character the code page lacks; 0 for none.
char16_t BestFit(UINT nCodePage, char16_t wc) {
  if (nCodePage == 932 && wc == 0x00A5) return u'\\';
  if (nCodePage == 932 && wc == 0x203E) return u'~';
  if (char16_t wcBase = BaseLetter(wc)) return wcBase;
  if (wc >= 0xFF01 && wc <= 0xFF5E) return char16_t(wc - 0xFEE0);  // full-width ASCII
  switch (wc) {
    case 0x00A0: return u' ';
    case 0x00AD: case 0x2010: case 0x2011: case 0x2013: case 0x2014: case 0x2212: return u'-';
    case 0x2018: case 0x2019: case 0x201A: case 0x2032: return u'\'';
    case 0x201C: case 0x201D: case 0x201E: case 0x2033: return u'"';
    case 0x2039: return u'<';
    case 0x203A: return u'>';
    case 0x3000: return u' ';
    default: return 0;
  }
}

// Hands a conversion out: a size of 0 asks for the length; what fits is written, and a result
// that does not fit gives 0 with ERROR_INSUFFICIENT_BUFFER.
template <typename S, typename C>
int PutConverted(const S &str, C *pOut, int nCap) {
  if (nCap == 0) return int(str.size());
  memcpy(pOut, str.data(), std::min(str.size(), size_t(nCap)) * sizeof(C));
  if (str.size() > size_t(nCap)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  return int(str.size());
}

bool IsSurrogateHigh(char16_t wc) { return wc >= 0xD800 && wc <= 0xDBFF; }
bool IsSurrogateLow(char16_t wc) { return wc >= 0xDC00 && wc <= 0xDFFF; }

// ---- UTF-8 ----

// Appends the UTF-16 form of UTF-8 bytes; false when a sequence is not valid (it becomes
// U+FFFD, one for each maximal part of a sequence, as Windows does).
bool DecodeUtf8(const BYTE *p, size_t n, std::u16string *pOut) {
  bool bValid = true;
  size_t i = 0;
  while (i < n) {
    BYTE b = p[i];
    if (b < 0x80) {
      pOut->push_back(b);
      ++i;
      continue;
    }
    size_t nLen = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    if (nLen == 0 || b > 0xF4) {
      pOut->push_back(0xFFFD);
      bValid = false;
      ++i;
      continue;
    }
    uint32_t cp = b & (0xFF >> (nLen + 1));
    size_t k = 1;
    for (; k < nLen && i + k < n; ++k) {
      BYTE c = p[i + k];
      BYTE lo = 0x80, hi = 0xBF;
      if (k == 1) {
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;  // no encoded surrogates
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
      }
      if (c < lo || c > hi) break;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (k < nLen) {
      pOut->push_back(0xFFFD);
      bValid = false;
      i += k;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      pOut->push_back(char16_t(0xD800 + (cp >> 10)));
      pOut->push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      pOut->push_back(char16_t(cp));
    }
    i += nLen;
  }
  return bValid;
}

// Appends the UTF-8 form of UTF-16 units; false when a surrogate is unpaired (it becomes
// U+FFFD).
bool EncodeUtf8(const char16_t *p, size_t n, std::string *pOut) {
  bool bValid = true;
  for (size_t i = 0; i < n; ++i) {
    uint32_t cp = p[i];
    if (IsSurrogateHigh(p[i]) && i + 1 < n && IsSurrogateLow(p[i + 1])) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (p[i + 1] - 0xDC00);
      ++i;
    } else if (IsSurrogateHigh(p[i]) || IsSurrogateLow(p[i])) {
      cp = 0xFFFD;
      bValid = false;
    }
    if (cp < 0x80) {
      pOut->push_back(char(cp));
    } else if (cp < 0x800) {
      pOut->push_back(char(0xC0 | (cp >> 6)));
      pOut->push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      pOut->push_back(char(0xE0 | (cp >> 12)));
      pOut->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      pOut->push_back(char(0x80 | (cp & 0x3F)));
    } else {
      pOut->push_back(char(0xF0 | (cp >> 18)));
      pOut->push_back(char(0x80 | ((cp >> 12) & 0x3F)));
      pOut->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      pOut->push_back(char(0x80 | (cp & 0x3F)));
    }
  }
  return bValid;
}

// ---- Table code pages ----

// Appends the UTF-16 form of code page bytes; false when a sequence is undefined (it becomes
// the code page's default character).  A lead byte with a byte that cannot follow it stands
// alone; an undefined pair of a lead and a trail byte is one character.
bool DecodeTable(const CodePageTable &t, const BYTE *p, size_t n, std::u16string *pOut) {
  bool bValid = true;
  for (size_t i = 0; i < n;) {
    if (!t.bLead[p[i]]) {
      pOut->push_back(t.sb[p[i++]]);
      continue;
    }
    if (i + 1 < n && t.IsTrail(p[i + 1])) {
      char16_t wc = t.Decode(p + i, 2);
      if (!wc) {
        wc = t.wcDefault;
        bValid = false;
      }
      pOut->push_back(wc);
      i += 2;
    } else {
      pOut->push_back(t.wcDefault);
      bValid = false;
      ++i;
    }
  }
  return bValid;
}

struct EncodeOptions {
  DWORD dwFlags = 0;
  std::string strDefault = "?";
  bool bUsedDefault = false;
};

bool IsCombiningMark(char16_t wc) { return wc >= 0x0300 && wc <= 0x036F; }

void EncodeTable(const CodePageTable &t, const char16_t *p, size_t n, EncodeOptions *pOpt, std::string *pOut) {
  auto emit = [&](uint16_t nCode) {
    if (nCode >= 0x100) pOut->push_back(char(nCode >> 8));
    pOut->push_back(char(nCode & 0xFF));
  };
  auto emitDefault = [&]() {
    *pOut += pOpt->strDefault;
    pOpt->bUsedDefault = true;
  };
  bool bComposite = (pOpt->dwFlags & WC_COMPOSITECHECK) != 0;
  for (size_t i = 0; i < n; ++i) {
    char16_t wc = p[i];
    if (IsSurrogateHigh(wc) && i + 1 < n && IsSurrogateLow(p[i + 1])) {
      ++i;  // one character outside every table code page
      emitDefault();
      continue;
    }
    if (bComposite && i + 1 < n && IsCombiningMark(p[i + 1]) && !IsCombiningMark(wc)) {
      // A base with a separate diacritic: the composed forms are not looked for, so the two
      // are written apart, or the mark is dropped, or the pair is the default character.
      if (pOpt->dwFlags & WC_DEFAULTCHAR) {
        emitDefault();
        ++i;
        continue;
      }
      if (pOpt->dwFlags & WC_DISCARDNS) {
        uint16_t nCode = t.rev[wc];
        if (nCode == CodePageTable::kNoMapping) emitDefault();
        else emit(nCode);
        ++i;  // the mark is dropped
        continue;
      }
    }
    uint16_t nCode = t.rev[wc];
    if (nCode == CodePageTable::kNoMapping && !(pOpt->dwFlags & WC_NO_BEST_FIT_CHARS)) {
      if (char16_t wcFit = BestFit(t.nId, wc)) nCode = t.rev[wcFit];
    }
    if (nCode == CodePageTable::kNoMapping) emitDefault();
    else emit(nCode);
  }
}

}  // namespace

char16_t CodePageTable::Decode(const BYTE *p, size_t nLen) const {
  if (nLen == 1) return bLead[p[0]] ? 0 : sb[p[0]];
  if (!bDbcs || !bLead[p[0]]) return 0;
  return db[size_t((p[0] << 8 | p[1]) - 0x8000)];
}

bool CodePageTable::IsTrail(BYTE b) const {
  if (!bDbcs) return false;
  if (nId == 932) return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
  return b >= 0x40 && b <= 0xFE && b != 0x7F;
}

UINT ResolveCodePage(UINT nCodePage) {
  switch (nCodePage) {
    case CP_ACP: return CurrentProfile().nAnsiCodePage;
    case CP_OEMCP: return CurrentProfile().nOemCodePage;
    case CP_THREAD_ACP: return LocaleAnsiCodePage(GetThreadLocale());
    default: return nCodePage;
  }
}

const CodePageTable *FindCodePage(UINT nCodePage) {
  nCodePage = ResolveCodePage(nCodePage);
  std::lock_guard<std::mutex> lock(g_tableLock);
  auto it = g_tables.find(nCodePage);
  if (it == g_tables.end()) it = g_tables.emplace(nCodePage, BuildTable(nCodePage)).first;
  return it->second.get();
}

size_t CharLength(const CodePageTable &cp, const char *p) {
  if (!*p) return 0;
  return (cp.bLead[BYTE(*p)] && p[1]) ? 2 : 1;
}

const char *PrevChar(const CodePageTable &cp, const char *pStart, const char *pCur) {
  if (pCur <= pStart) return pStart;
  const char *p = pStart;
  for (;;) {
    const char *pNext = p + (cp.bLead[BYTE(*p)] && p + 1 < pCur ? 2 : 1);
    if (pNext >= pCur) return p;
    p = pNext;
  }
}

void MapCase(const CodePageTable &cp, char *p, size_t nLen, bool bUpper) {
  const BYTE *pMap = bUpper ? cp.up : cp.low;
  for (size_t i = 0; i < nLen; ++i) {
    BYTE b = BYTE(p[i]);
    if (cp.bLead[b] && i + 1 < nLen) {
      ++i;  // a double-byte character stays as it is
      continue;
    }
    p[i] = char(pMap[b]);
  }
}

std::u16string Utf8ToWide(const char *pszUtf8) {
  std::u16string str;
  DecodeUtf8(reinterpret_cast<const BYTE *>(pszUtf8), strlen(pszUtf8), &str);
  return str;
}

std::string WideToCodePage(const char16_t *pwsz, ptrdiff_t nLen, UINT nCodePage) {
  size_t n = nLen < 0 ? std::char_traits<char16_t>::length(pwsz) : size_t(nLen);
  std::string str;
  if (ResolveCodePage(nCodePage) == CP_UTF8) {
    EncodeUtf8(pwsz, n, &str);
    return str;
  }
  const CodePageTable *pTable = FindCodePage(nCodePage);
  if (!pTable) {
    for (size_t i = 0; i < n; ++i) str += pwsz[i] < 0x80 ? char(pwsz[i]) : '?';
    return str;
  }
  EncodeOptions opt;
  EncodeTable(*pTable, pwsz, n, &opt, &str);
  return str;
}

std::u16string CodePageToWide(const char *psz, ptrdiff_t nLen, UINT nCodePage) {
  size_t n = nLen < 0 ? strlen(psz) : size_t(nLen);
  std::u16string str;
  const BYTE *p = reinterpret_cast<const BYTE *>(psz);
  if (ResolveCodePage(nCodePage) == CP_UTF8) {
    DecodeUtf8(p, n, &str);
  } else if (const CodePageTable *pTable = FindCodePage(nCodePage)) {
    DecodeTable(*pTable, p, n, &str);
  } else {
    for (size_t i = 0; i < n; ++i) str += p[i] < 0x80 ? char16_t(p[i]) : u'?';
  }
  return str;
}

char WideToAnsiChar(char16_t wc) {
  std::string str = WideToCodePage(&wc, 1, CP_ACP);
  return str.size() == 1 ? str[0] : '?';
}

std::string WideToAnsi(const char16_t *pwsz, ptrdiff_t nLen) { return WideToCodePage(pwsz, nLen, CP_ACP); }

// ---- Unicode properties ----

char16_t UpperWide(char16_t wc) {
  if (wc >= u'a' && wc <= u'z') return char16_t(wc - 32);
  if (wc < 0xB5) return wc;
  if (wc == 0xB5) return 0x039C;
  if ((wc >= 0xE0 && wc <= 0xFE && wc != 0xF7)) return char16_t(wc - 32);
  if (wc == 0xFF) return 0x0178;
  if (wc >= 0x0100 && wc <= 0x017F) {
    if (wc == 0x0131) return u'I';
    if (wc == 0x0130 || wc == 0x0138 || wc == 0x0149 || wc == 0x0178 || wc == 0x017F) return wc;
    bool bOddLower = (wc >= 0x0139 && wc <= 0x0148) || (wc >= 0x0179 && wc <= 0x017E);
    if (bOddLower) return (wc & 1) ? wc : char16_t(wc - 1);
    return (wc & 1) ? char16_t(wc - 1) : wc;
  }
  if (wc >= 0x03B1 && wc <= 0x03CB && wc != 0x03C2) return char16_t(wc - 32);
  if (wc == 0x03C2) return 0x03A3;
  if (wc == 0x03AC) return 0x0386;
  if (wc >= 0x03AD && wc <= 0x03AF) return char16_t(wc - 37);
  if (wc == 0x03CC) return 0x038C;
  if (wc == 0x03CD || wc == 0x03CE) return char16_t(wc - 63);
  if (wc >= 0x0430 && wc <= 0x044F) return char16_t(wc - 32);
  if (wc >= 0x0450 && wc <= 0x045F) return char16_t(wc - 80);
  if (wc == 0x0491) return 0x0490;
  if (wc >= 0xFF41 && wc <= 0xFF5A) return char16_t(wc - 32);
  return wc;
}

char16_t LowerWide(char16_t wc) {
  if (wc >= u'A' && wc <= u'Z') return char16_t(wc + 32);
  if (wc < 0xC0) return wc;
  if (wc <= 0xDE && wc != 0xD7) return char16_t(wc + 32);
  if (wc == 0x0178) return 0xFF;
  if (wc >= 0x0100 && wc <= 0x017F) {
    if (wc == 0x0130) return u'i';
    if (wc == 0x0131 || wc == 0x0138 || wc == 0x0149 || wc == 0x017F) return wc;
    bool bOddUpper = (wc >= 0x0139 && wc <= 0x0148) || (wc >= 0x0179 && wc <= 0x017E);
    if (bOddUpper) return (wc & 1) ? char16_t(wc + 1) : wc;
    return (wc & 1) ? wc : char16_t(wc + 1);
  }
  if (wc >= 0x0391 && wc <= 0x03AB && wc != 0x03A2) return char16_t(wc + 32);
  if (wc == 0x0386) return 0x03AC;
  if (wc >= 0x0388 && wc <= 0x038A) return char16_t(wc + 37);
  if (wc == 0x038C) return 0x03CC;
  if (wc == 0x038E || wc == 0x038F) return char16_t(wc + 63);
  if (wc >= 0x0410 && wc <= 0x042F) return char16_t(wc + 32);
  if (wc >= 0x0400 && wc <= 0x040F) return char16_t(wc + 80);
  if (wc == 0x0490) return 0x0491;
  if (wc >= 0xFF21 && wc <= 0xFF3A) return char16_t(wc + 32);
  return wc;
}

bool IsLetterWide(char16_t wc) {
  if ((wc >= u'A' && wc <= u'Z') || (wc >= u'a' && wc <= u'z')) return true;
  if (wc == 0xAA || wc == 0xB5 || wc == 0xBA) return true;
  if (wc >= 0xC0 && wc <= 0x024F) return wc != 0xD7 && wc != 0xF7;
  if (wc >= 0x0386 && wc <= 0x03FF) return wc != 0x0387;
  if (wc >= 0x0400 && wc <= 0x0481) return true;
  if (wc >= 0x048A && wc <= 0x052F) return true;
  if (wc >= 0x3041 && wc <= 0x30FF) return wc != 0x30FB;  // kana (not the middle dot)
  if (wc >= 0x4E00 && wc <= 0x9FFF) return true;          // ideographs
  if ((wc >= 0xFF21 && wc <= 0xFF3A) || (wc >= 0xFF41 && wc <= 0xFF5A)) return true;
  if (wc >= 0xFF66 && wc <= 0xFF9F) return true;          // half-width katakana
  return false;
}

char16_t BaseLetter(char16_t wc) {
  if (wc < 0xC0 || wc > 0x017F) return 0;
  char c = kBaseLetters[wc - 0xC0];
  return c == '.' ? 0 : char16_t(c);
}

}  // namespace w32

using namespace w32;

// ---- The functions of kernel32 ----

W32API_FN UINT WINAPI GetACP(void) { return CurrentProfile().nAnsiCodePage; }

W32API_FN UINT WINAPI GetOEMCP(void) { return CurrentProfile().nOemCodePage; }

W32API_FN BOOL WINAPI IsValidCodePage(UINT CodePage) {
  if (CodePage == CP_UTF8) return TRUE;
  if (CodePage <= CP_THREAD_ACP) return FALSE;
  return FindCodePage(CodePage) != nullptr;
}

W32API_FN BOOL WINAPI GetCPInfo(UINT CodePage, LPCPINFO lpCPInfo) {
  if (!lpCPInfo) return WinFail(ERROR_INVALID_PARAMETER);
  memset(lpCPInfo, 0, sizeof *lpCPInfo);
  UINT n = ResolveCodePage(CodePage);
  if (n == CP_UTF8) {
    lpCPInfo->MaxCharSize = 4;
    lpCPInfo->DefaultChar[0] = '?';
    return TRUE;
  }
  const CodePageTable *pTable = FindCodePage(n);
  if (!pTable) return WinFail(ERROR_INVALID_PARAMETER);
  lpCPInfo->MaxCharSize = pTable->bDbcs ? 2 : 1;
  lpCPInfo->DefaultChar[0] = '?';
  // The lead byte ranges as pairs of first and last byte, ended by two zeros.
  size_t nPair = 0;
  for (int b = 0; b < 256 && nPair + 2 < MAX_LEADBYTES; ++b) {
    if (!pTable->bLead[b]) continue;
    int e = b;
    while (e + 1 < 256 && pTable->bLead[e + 1]) ++e;
    lpCPInfo->LeadByte[nPair++] = BYTE(b);
    lpCPInfo->LeadByte[nPair++] = BYTE(e);
    b = e;
  }
  return TRUE;
}

W32API_FN BOOL WINAPI IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar) {
  return LeadByteOf(ResolveCodePage(CodePage), TestChar);
}

W32API_FN BOOL WINAPI IsDBCSLeadByte(BYTE TestChar) { return IsDBCSLeadByteEx(CP_ACP, TestChar); }

// The code page of a conversion and its table (null for UTF-8); false, with error 87, for a code
// page the machine does not have.
static bool ConversionCodePage(UINT CodePage, UINT *pnCodePage, const CodePageTable **ppTable) {
  *pnCodePage = ResolveCodePage(CodePage);
  *ppTable = *pnCodePage == CP_UTF8 ? nullptr : FindCodePage(*pnCodePage);
  if (*pnCodePage != CP_UTF8 && !*ppTable) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

W32API_FN int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                                         LPWSTR lpWideCharStr, int cchWideChar) {
  if (!lpMultiByteStr || cbMultiByte == 0 || cchWideChar < 0 || (cchWideChar > 0 && !lpWideCharStr) ||
      (lpWideCharStr && static_cast<const void *>(lpMultiByteStr) == static_cast<const void *>(lpWideCharStr))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  UINT n;
  const CodePageTable *pTable;
  if (!ConversionCodePage(CodePage, &n, &pTable)) return 0;
  DWORD dwAllowed = n == CP_UTF8 ? MB_ERR_INVALID_CHARS
                                 : (MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS);
  if ((dwFlags & ~dwAllowed) || ((dwFlags & MB_PRECOMPOSED) && (dwFlags & MB_COMPOSITE))) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  size_t nIn = cbMultiByte < 0 ? strlen(lpMultiByteStr) + 1 : size_t(cbMultiByte);
  const BYTE *p = reinterpret_cast<const BYTE *>(lpMultiByteStr);
  std::u16string str;
  bool bValid = pTable ? DecodeTable(*pTable, p, nIn, &str) : DecodeUtf8(p, nIn, &str);
  if (!bValid && (dwFlags & MB_ERR_INVALID_CHARS)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  return PutConverted(str, lpWideCharStr, cchWideChar);
}

W32API_FN int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                                         LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                                         LPBOOL lpUsedDefaultChar) {
  if (!lpWideCharStr || cchWideChar == 0 || cbMultiByte < 0 || (cbMultiByte > 0 && !lpMultiByteStr) ||
      (lpMultiByteStr && static_cast<const void *>(lpMultiByteStr) == static_cast<const void *>(lpWideCharStr))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  UINT n;
  const CodePageTable *pTable;
  if (!ConversionCodePage(CodePage, &n, &pTable)) return 0;
  if (n == CP_UTF8) {
    if (dwFlags & ~DWORD(WC_ERR_INVALID_CHARS)) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
    if (lpDefaultChar || lpUsedDefaultChar) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
  } else if (dwFlags & ~DWORD(WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR |
                              WC_NO_BEST_FIT_CHARS)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  size_t nIn = cchWideChar < 0 ? std::char_traits<char16_t>::length(lpWideCharStr) + 1 : size_t(cchWideChar);
  std::string str;
  if (pTable) {
    EncodeOptions opt;
    opt.dwFlags = dwFlags;
    if (lpDefaultChar && *lpDefaultChar) {
      // A double-byte default character when its first byte is a lead byte.
      opt.strDefault.assign(lpDefaultChar, pTable->bLead[BYTE(lpDefaultChar[0])] && lpDefaultChar[1] ? 2 : 1);
    }
    EncodeTable(*pTable, lpWideCharStr, nIn, &opt, &str);
    if (lpUsedDefaultChar) *lpUsedDefaultChar = opt.bUsedDefault;
  } else if (!EncodeUtf8(lpWideCharStr, nIn, &str) && (dwFlags & WC_ERR_INVALID_CHARS)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  return PutConverted(str, lpMultiByteStr, cbMultiByte);
}
