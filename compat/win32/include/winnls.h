/* National language support: code pages and conversions between them and UTF-16, string
   comparison, locales and their number, date and time formats.  Include windows.h (this header
   is included from there). */
#ifndef _WINNLS_
#define _WINNLS_

#include <windows.h>

/* ---- Code pages ---- */
#define CP_ACP 0
/* Like CP_ACP, this is a selector, not a code page number: it stands for whichever page is
   current, so text stored for later needs the real number from GetACP or GetOEMCP beside it. */
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_SYMBOL 42
#define CP_UTF7 65000
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
/* Makes malformed input fail with a result of 0; without it, bad bytes are replaced or dropped and
   the call still succeeds. */
#define MB_ERR_INVALID_CHARS 0x00000008

#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_COMPOSITECHECK 0x00000200
/* Sends characters with no exact equivalent to the default character instead of a look-alike,
   which matters when the result is a file name or a key to compare. */
#define WC_NO_BEST_FIT_CHARS 0x00000400

/* Room for five ranges of two bytes each and a closing pair of zeros: 5 * 2 + 2 = 12. */
#define MAX_LEADBYTES 12
#define MAX_DEFAULTCHAR 2

typedef struct _cpinfo {
  UINT MaxCharSize;
  BYTE DefaultChar[MAX_DEFAULTCHAR];
  /* Holds first and last byte of each lead byte range, ended by two zeros. Code page 932 gives 81
     9F E0 FC 00 00; a page without lead bytes starts with the zeros. */
  BYTE LeadByte[MAX_LEADBYTES];
} CPINFO, *LPCPINFO;

W32API_FN UINT WINAPI GetACP(void);
W32API_FN UINT WINAPI GetOEMCP(void);
W32API_FN BOOL WINAPI GetCPInfo(UINT CodePage, LPCPINFO lpCPInfo);
W32API_FN BOOL WINAPI IsValidCodePage(UINT CodePage);
/* Tests against the ANSI code page; the Ex form takes the page. A trail byte can have a lead
   byte's value, so text must be scanned from its start and not tested at an arbitrary position. */
W32API_FN BOOL WINAPI IsDBCSLeadByte(BYTE TestChar);
W32API_FN BOOL WINAPI IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar);

/* Counts include the terminator when the input length is -1; a zero output size asks for the
   size needed; 0 with ERROR_INSUFFICIENT_BUFFER when the output does not fit. */
W32API_FN int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                                         LPWSTR lpWideCharStr, int cchWideChar);
/* The output size is in bytes, not characters: one UTF-16 unit can need three bytes in UTF-8.
   Windows requires both default-character arguments to be null for CP_UTF8. */
W32API_FN int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                                         LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                                         LPBOOL lpUsedDefaultChar);

/* ---- Locales ---- */
#ifndef LANG_SLOVAK
#define LANG_SLOVAK 0x1b
#endif
#ifndef SUBLANG_ENGLISH_UK
#define SUBLANG_ENGLISH_UK 0x02
#endif
#define SORT_DEFAULT 0x0
/* Puts the sort order above the 16-bit language: MAKELCID(0x0409, 1) is 0x00010409. The WORD casts
   keep a wide or negative argument from spilling into the other half. */
#define MAKELCID(lgid, srtid) ((DWORD)((((DWORD)((WORD)(srtid))) << 16) | ((DWORD)((WORD)(lgid)))))
#define LANGIDFROMLCID(lcid) ((WORD)(lcid))
/* Keeps four bits of the sort order, so 0x00010409 gives 1 and the reserved bits above are
   dropped. */
#define SORTIDFROMLCID(lcid) ((WORD)((((DWORD)(lcid)) >> 16) & 0xf))
#define LOCALE_NEUTRAL 0x0000
/* This and LOCALE_SYSTEM_DEFAULT are placeholders resolved when used; GetUserDefaultLCID returns
   the actual locale. */
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LOCALE_INVARIANT 0x007f

typedef DWORD LCTYPE;

/* The top bits of an LCTYPE are options, combined by OR with one of the item numbers below. */
#define LOCALE_NOUSEROVERRIDE 0x80000000
#define LOCALE_USE_CP_ACP 0x40000000
/* The buffer receives a binary DWORD instead of digits, so it must hold at least four bytes and is
   not a string. */
#define LOCALE_RETURN_NUMBER 0x20000000

#define LOCALE_ILANGUAGE 0x00000001
#define LOCALE_SLANGUAGE 0x00000002
#define LOCALE_SENGLANGUAGE 0x00001001
#define LOCALE_SABBREVLANGNAME 0x00000003
#define LOCALE_SNATIVELANGNAME 0x00000004
#define LOCALE_ICOUNTRY 0x00000005
#define LOCALE_SCOUNTRY 0x00000006
#define LOCALE_SENGCOUNTRY 0x00001002
#define LOCALE_SABBREVCTRYNAME 0x00000007
#define LOCALE_SNATIVECTRYNAME 0x00000008
#define LOCALE_IDEFAULTLANGUAGE 0x00000009
#define LOCALE_IDEFAULTCOUNTRY 0x0000000A
#define LOCALE_IDEFAULTCODEPAGE 0x0000000B
#define LOCALE_IDEFAULTANSICODEPAGE 0x00001004
#define LOCALE_IDEFAULTMACCODEPAGE 0x00001011
#define LOCALE_SLIST 0x0000000C
#define LOCALE_IMEASURE 0x0000000D
#define LOCALE_SDECIMAL 0x0000000E
#define LOCALE_STHOUSAND 0x0000000F
/* Text such as "3;0", whereas NUMBERFMTA.Grouping takes a number, so the value has to be converted
   before it is used there. */
#define LOCALE_SGROUPING 0x00000010
#define LOCALE_IDIGITS 0x00000011
#define LOCALE_ILZERO 0x00000012
#define LOCALE_INEGNUMBER 0x00001010
#define LOCALE_SNATIVEDIGITS 0x00000013
#define LOCALE_SCURRENCY 0x00000014
#define LOCALE_SINTLSYMBOL 0x00000015
#define LOCALE_SMONDECIMALSEP 0x00000016
#define LOCALE_SMONTHOUSANDSEP 0x00000017
#define LOCALE_SMONGROUPING 0x00000018
#define LOCALE_ICURRDIGITS 0x00000019
#define LOCALE_IINTLCURRDIGITS 0x0000001A
#define LOCALE_ICURRENCY 0x0000001B
#define LOCALE_INEGCURR 0x0000001C
#define LOCALE_SDATE 0x0000001D
#define LOCALE_STIME 0x0000001E
#define LOCALE_SSHORTDATE 0x0000001F
#define LOCALE_SLONGDATE 0x00000020
#define LOCALE_STIMEFORMAT 0x00001003
#define LOCALE_IDATE 0x00000021
#define LOCALE_ILDATE 0x00000022
#define LOCALE_ITIME 0x00000023
#define LOCALE_ITIMEMARKPOSN 0x00001005
#define LOCALE_ICENTURY 0x00000024
#define LOCALE_ITLZERO 0x00000025
#define LOCALE_IDAYLZERO 0x00000026
#define LOCALE_IMONLZERO 0x00000027
#define LOCALE_S1159 0x00000028
#define LOCALE_S2359 0x00000029
#define LOCALE_ICALENDARTYPE 0x00001009
#define LOCALE_IOPTIONALCALENDAR 0x0000100B
/* Counts from 0 for Monday, while SYSTEMTIME.wDayOfWeek has 0 for Sunday; the two need converting
   before they are compared. */
#define LOCALE_IFIRSTDAYOFWEEK 0x0000100C
#define LOCALE_IFIRSTWEEKOFYEAR 0x0000100D
/* Day 1 is Monday and the names are consecutive. From wDayOfWeek the item is LOCALE_SDAYNAME1 +
   (wDayOfWeek + 6) % 7: Sunday, 0, gives 0x2A + 6 = 0x30. */
#define LOCALE_SDAYNAME1 0x0000002A
#define LOCALE_SDAYNAME7 0x00000030
#define LOCALE_SABBREVDAYNAME1 0x00000031
#define LOCALE_SABBREVDAYNAME7 0x00000037
/* Month names are consecutive, so wMonth selects LOCALE_SMONTHNAME1 + wMonth - 1: December gives
   0x38 + 11 = 0x43. */
#define LOCALE_SMONTHNAME1 0x00000038
#define LOCALE_SMONTHNAME12 0x00000043
/* Outside the consecutive range, so adding 12 to LOCALE_SMONTHNAME1 gives 0x44, the first
   abbreviated month name, and not this item. */
#define LOCALE_SMONTHNAME13 0x0000100E
#define LOCALE_SABBREVMONTHNAME1 0x00000044
#define LOCALE_SABBREVMONTHNAME12 0x0000004F
#define LOCALE_SABBREVMONTHNAME13 0x0000100F
#define LOCALE_SPOSITIVESIGN 0x00000050
#define LOCALE_SNEGATIVESIGN 0x00000051
#define LOCALE_IPOSSIGNPOSN 0x00000052
#define LOCALE_INEGSIGNPOSN 0x00000053
#define LOCALE_IPOSSYMPRECEDES 0x00000054
#define LOCALE_IPOSSEPBYSPACE 0x00000055
#define LOCALE_INEGSYMPRECEDES 0x00000056
#define LOCALE_INEGSEPBYSPACE 0x00000057
#define LOCALE_SISO639LANGNAME 0x00000059
#define LOCALE_SISO3166CTRYNAME 0x0000005A
#define LOCALE_SYEARMONTH 0x00001006
#define LOCALE_SENGCURRNAME 0x00001007
#define LOCALE_SNATIVECURRNAME 0x00001008
#define LOCALE_IPAPERSIZE 0x0000100A

W32API_FN LANGID WINAPI GetUserDefaultLangID(void);
W32API_FN LANGID WINAPI GetSystemDefaultLangID(void);
W32API_FN LANGID WINAPI GetUserDefaultUILanguage(void);
W32API_FN LANGID WINAPI GetSystemDefaultUILanguage(void);
W32API_FN LCID WINAPI GetUserDefaultLCID(void);
W32API_FN LCID WINAPI GetSystemDefaultLCID(void);
W32API_FN LCID WINAPI GetThreadLocale(void);
W32API_FN BOOL WINAPI SetThreadLocale(LCID Locale);
#define LCID_INSTALLED 0x00000001
#define LCID_SUPPORTED 0x00000002
W32API_FN BOOL WINAPI IsValidLocale(LCID Locale, DWORD dwFlags);
/* Texts are in the locale's ANSI code page unless LOCALE_USE_CP_ACP is given. */
W32API_FN int WINAPI GetLocaleInfoA(LCID Locale, LCTYPE LCType, LPSTR lpLCData, int cchData);
/* The plain name is always the ANSI function here; defining UNICODE does not change it. */
#define GetLocaleInfo GetLocaleInfoA

/* ---- Comparison ---- */
#define NORM_IGNORECASE 0x00000001
#define NORM_IGNORENONSPACE 0x00000002
#define NORM_IGNORESYMBOLS 0x00000004
#define NORM_IGNOREKANATYPE 0x00010000
#define NORM_IGNOREWIDTH 0x00020000
/* Gives hyphens and apostrophes the weight of other symbols. The default word sort almost ignores
   them, which keeps "co-op" near "coop". */
#define SORT_STRINGSORT 0x00001000
/* Results start at 1 because 0 means failure. Subtracting CSTR_EQUAL gives the sign strcmp would:
   1 - 2 = -1 for less. */
#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3

W32API_FN int WINAPI CompareStringA(LCID Locale, DWORD dwCmpFlags, LPCSTR lpString1, int cchCount1,
                                    LPCSTR lpString2, int cchCount2);
#define CompareString CompareStringA

/* ---- Number, date and time formats ---- */
typedef struct _numberfmtA {
  /* Digits after the decimal separator; the value is rounded to fit. */
  UINT NumDigits;
  /* 1 writes "0.5", 0 writes ".5". */
  UINT LeadingZero;
  UINT Grouping;      /* 3 for "3;0" (groups of three), 32 for "3;2;0", 0 for none */
  LPSTR lpDecimalSep;
  LPSTR lpThousandSep;
  UINT NegativeOrder; /* 0 "(1.1)", 1 "-1.1", 2 "- 1.1", 3 "1.1-", 4 "1.1 -" */
} NUMBERFMTA, *LPNUMBERFMTA;
typedef NUMBERFMTA NUMBERFMT;
typedef LPNUMBERFMTA LPNUMBERFMT;

/* lpValue is "-" (optional), digits and an optional "." with more digits. */
W32API_FN int WINAPI GetNumberFormatA(LCID Locale, DWORD dwFlags, LPCSTR lpValue, const NUMBERFMTA *lpFormat,
                                      LPSTR lpNumberStr, int cchNumber);
#define GetNumberFormat GetNumberFormatA

/* The format flags choose among the locale's own formats, so they go with a null lpFormat. */
#define DATE_SHORTDATE 0x00000001
#define DATE_LONGDATE 0x00000002
#define DATE_USE_ALT_CALENDAR 0x00000004
#define DATE_YEARMONTH 0x00000008
/* The TIME_ flags reuse the values of the DATE_ flags: 2 is TIME_NOSECONDS here and DATE_LONGDATE
   above, and the compiler accepts either in both functions. */
#define TIME_NOMINUTESORSECONDS 0x00000001
#define TIME_NOSECONDS 0x00000002
#define TIME_NOTIMEMARKER 0x00000004
#define TIME_FORCE24HOURFORMAT 0x00000008

/* A null time is the current local time; a null format the locale's. */
W32API_FN int WINAPI GetDateFormatA(LCID Locale, DWORD dwFlags, const SYSTEMTIME *lpDate, LPCSTR lpFormat,
                                    LPSTR lpDateStr, int cchDate);
W32API_FN int WINAPI GetTimeFormatA(LCID Locale, DWORD dwFlags, const SYSTEMTIME *lpTime, LPCSTR lpFormat,
                                    LPSTR lpTimeStr, int cchTime);
#define GetDateFormat GetDateFormatA
#define GetTimeFormat GetTimeFormatA

#endif
