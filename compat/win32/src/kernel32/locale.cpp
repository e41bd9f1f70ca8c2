// Locales: the language identifiers of the machine, locale information and the number, date
// and time formats of the locales of the product's languages.
//
// The data are those of the Windows versions the profiles simulate, in UTF-8 here; the A
// functions give them in the locale's ANSI code page (the machine's with LOCALE_USE_CP_ACP).
#include "locale.h"
#include "clock.h"
#include "codepage.h"
#include "errors.h"
#include "machine/machine.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace w32 {

namespace {

// Answers the Win32 NLS calls from a fixed table of locales in UTF-8. A call resolves its locale
// to a row of the table, an item lookup turns the row into text, and the number, date and time
// calls feed that text or the caller's format to shared formatters. Date and time pictures are
// expanded in UTF-8 and converted last to the output code page, while numbers are built from
// separators that are already output bytes. Text results leave through one copy routine that
// counts the terminator. The one mutable state, the thread locale, is not read by the formatting
// calls.
struct LocaleData {
  // Language and sublanguage together; the lookup compares the whole value, so each regional
  // variant needs a row of its own.
  LANGID wLang;
  const char *pszIso639, *pszIso3166;
  const char *pszLanguage, *pszEngLanguage, *pszAbbrevLang, *pszNativeLang;
  const char *pszCountry, *pszAbbrevCtry, *pszNativeCtry;
  int nCountryCode;
  // nAnsiCp is also the page the A functions convert this row's texts to when LOCALE_USE_CP_ACP is
  // absent.
  UINT nAnsiCp, nOemCp, nMacCp;
  // Strings and not characters, since a separator may take several bytes: U+00A0 has two in UTF-8.
  const char *pszList, *pszDecimal, *pszThousand;
  int nMeasure;  // 0 metric, 1 US
  const char *pszCurrency, *pszIntlSymbol;
  // nPosCurr runs from 0 to 3 and nNegCurr from 0 to 15; the items for sign, symbol and space are
  // derived from these two numbers and have no columns of their own.
  int nCurrDigits, nPosCurr, nNegCurr;
  const char *pszDateSep, *pszTimeSep, *pszShortDate, *pszLongDate, *pszTimeFormat, *pszYearMonth;
  // Empty in locales that do not use a marker; a "tt" in a picture then prints nothing.
  const char *pszAm, *pszPm;
  // nFirstDay counts in the same Monday-first order as pszDays, so 6 is Sunday.
  int nFirstDay, nFirstWeek;
  // Needs seven fields, and the month lists twelve: a field left out would shift the later names
  // and leave the last one empty.
  const char *pszDays, *pszAbbrevDays;      // Monday first, separated by '|'
  const char *pszMonths, *pszAbbrevMonths;  // January first
  const char *pszEngCurrency, *pszNativeCurrency;
};

// "\u00A0" is the non-breaking space that separates thousands in several locales.
const LocaleData kLocales[] = {
    {0x0405, "cs", "CZ", "Czech", "Czech", "CSY", "čeština", "Czech Republic", "CZE", "Česká republika", 420,
     1250, 852, 10029, ";", ",", "\u00A0", 0, "Kč", "CZK", 2, 3, 8, ".", ":", "d.M.yyyy", "d. MMMM yyyy",
     "H:mm:ss", "MMMM yyyy", "dop.", "odp.", 0, 2, "pondělí|úterý|středa|čtvrtek|pátek|sobota|neděle",
     "po|út|st|čt|pá|so|ne",
     "leden|únor|březen|duben|květen|červen|červenec|srpen|září|říjen|listopad|prosinec",
     "led|úno|bře|dub|kvě|čvn|čvc|srp|zář|říj|lis|pro", "Czech Koruna", "Koruna Česká"},
    {0x0407, "de", "DE", "German (Germany)", "German", "DEU", "Deutsch", "Germany", "DEU", "Deutschland", 49, 1252,
     850, 10000, ";", ",", ".", 0, "€", "EUR", 2, 3, 8, ".", ":", "dd.MM.yyyy", "dddd, d. MMMM yyyy", "HH:mm:ss",
     "MMMM yyyy", "", "", 0, 2, "Montag|Dienstag|Mittwoch|Donnerstag|Freitag|Samstag|Sonntag",
     "Mo|Di|Mi|Do|Fr|Sa|So", "Januar|Februar|März|April|Mai|Juni|Juli|August|September|Oktober|November|Dezember",
     "Jan|Feb|Mrz|Apr|Mai|Jun|Jul|Aug|Sep|Okt|Nov|Dez", "Euro", "Euro"},
    {0x0409, "en", "US", "English (United States)", "English", "ENU", "English", "United States", "USA",
     "United States", 1, 1252, 437, 10000, ",", ".", ",", 1, "$", "USD", 2, 0, 0, "/", ":", "M/d/yyyy",
     "dddd, MMMM dd, yyyy", "h:mm:ss tt", "MMMM, yyyy", "AM", "PM", 6, 0,
     "Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday", "Mon|Tue|Wed|Thu|Fri|Sat|Sun",
     "January|February|March|April|May|June|July|August|September|October|November|December",
     "Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec", "US Dollar", "US Dollar"},
    {0x040A, "es", "ES", "Spanish (Traditional Sort)", "Spanish", "ESP", "español", "Spain", "ESP", "España", 34,
     1252, 850, 10000, ";", ",", ".", 0, "€", "EUR", 2, 3, 8, "/", ":", "dd/MM/yyyy",
     "dddd, dd' de 'MMMM' de 'yyyy", "H:mm:ss", "MMMM' de 'yyyy", "", "", 0, 2,
     "lunes|martes|miércoles|jueves|viernes|sábado|domingo", "lun|mar|mié|jue|vie|sáb|dom",
     "enero|febrero|marzo|abril|mayo|junio|julio|agosto|septiembre|octubre|noviembre|diciembre",
     "ene|feb|mar|abr|may|jun|jul|ago|sep|oct|nov|dic", "Euro", "euro"},
    {0x040C, "fr", "FR", "French (France)", "French", "FRA", "français", "France", "FRA", "France", 33, 1252, 850,
     10000, ";", ",", "\u00A0", 0, "€", "EUR", 2, 3, 8, "/", ":", "dd/MM/yyyy", "dddd d MMMM yyyy", "HH:mm:ss",
     "MMMM yyyy", "", "", 0, 2, "lundi|mardi|mercredi|jeudi|vendredi|samedi|dimanche",
     "lun.|mar.|mer.|jeu.|ven.|sam.|dim.",
     "janvier|février|mars|avril|mai|juin|juillet|août|septembre|octobre|novembre|décembre",
     "janv.|févr.|mars|avr.|mai|juin|juil.|août|sept.|oct.|nov.|déc.", "Euro", "euro"},
    {0x040E, "hu", "HU", "Hungarian", "Hungarian", "HUN", "magyar", "Hungary", "HUN", "Magyarország", 36, 1250, 852,
     10029, ";", ",", "\u00A0", 0, "Ft", "HUF", 2, 3, 8, ".", ":", "yyyy. MM. dd.", "yyyy. MMMM d.", "H:mm:ss",
     "yyyy. MMMM", "de.", "du.", 0, 2, "hétfő|kedd|szerda|csütörtök|péntek|szombat|vasárnap", "H|K|Sze|Cs|P|Szo|V",
     "január|február|március|április|május|június|július|augusztus|szeptember|október|november|december",
     "jan.|febr.|márc.|ápr.|máj.|jún.|júl.|aug.|szept.|okt.|nov.|dec.", "Hungarian Forint", "forint"},
    {0x0410, "it", "IT", "Italian (Italy)", "Italian", "ITA", "italiano", "Italy", "ITA", "Italia", 39, 1252, 850,
     10000, ";", ",", ".", 0, "€", "EUR", 2, 2, 9, "/", ".", "dd/MM/yyyy", "dddd d MMMM yyyy", "H.mm.ss",
     "MMMM yyyy", "", "", 0, 2, "lunedì|martedì|mercoledì|giovedì|venerdì|sabato|domenica",
     "lun|mar|mer|gio|ven|sab|dom",
     "gennaio|febbraio|marzo|aprile|maggio|giugno|luglio|agosto|settembre|ottobre|novembre|dicembre",
     "gen|feb|mar|apr|mag|giu|lug|ago|set|ott|nov|dic", "Euro", "euro"},
    {0x0411, "ja", "JP", "Japanese", "Japanese", "JPN", "日本語", "Japan", "JPN", "日本", 81, 932, 932, 10001, ",",
     ".", ",", 0, "¥", "JPY", 0, 0, 1, "/", ":", "yyyy/MM/dd", "yyyy'年'M'月'd'日'", "H:mm:ss", "yyyy'年'M'月'",
     "午前", "午後", 6, 0, "月曜日|火曜日|水曜日|木曜日|金曜日|土曜日|日曜日", "月|火|水|木|金|土|日",
     "1月|2月|3月|4月|5月|6月|7月|8月|9月|10月|11月|12月", "1|2|3|4|5|6|7|8|9|10|11|12", "Japanese Yen", "円"},
    {0x0413, "nl", "NL", "Dutch (Netherlands)", "Dutch", "NLD", "Nederlands", "Netherlands", "NLD", "Nederland",
     31, 1252, 850, 10000, ";", ",", ".", 0, "€", "EUR", 2, 2, 12, "-", ":", "d-M-yyyy", "dddd d MMMM yyyy",
     "H:mm:ss", "MMMM yyyy", "", "", 0, 2, "maandag|dinsdag|woensdag|donderdag|vrijdag|zaterdag|zondag",
     "ma|di|wo|do|vr|za|zo",
     "januari|februari|maart|april|mei|juni|juli|augustus|september|oktober|november|december",
     "jan|feb|mrt|apr|mei|jun|jul|aug|sep|okt|nov|dec", "Euro", "euro"},
    {0x0415, "pl", "PL", "Polish", "Polish", "PLK", "polski", "Poland", "POL", "Polska", 48, 1250, 852, 10029, ";",
     ",", "\u00A0", 0, "zł", "PLN", 2, 3, 8, "-", ":", "yyyy-MM-dd", "d MMMM yyyy", "HH:mm:ss", "MMMM yyyy", "", "",
     0, 2, "poniedziałek|wtorek|środa|czwartek|piątek|sobota|niedziela", "Pn|Wt|Śr|Cz|Pt|So|N",
     "styczeń|luty|marzec|kwiecień|maj|czerwiec|lipiec|sierpień|wrzesień|październik|listopad|grudzień",
     "sty|lut|mar|kwi|maj|cze|lip|sie|wrz|paź|lis|gru", "Polish Zloty", "Złoty"},
    {0x0416, "pt", "BR", "Portuguese (Brazil)", "Portuguese", "PTB", "Português", "Brazil", "BRA", "Brasil", 55,
     1252, 850, 10000, ";", ",", ".", 0, "R$", "BRL", 2, 2, 9, "/", ":", "d/M/yyyy",
     "dddd, d' de 'MMMM' de 'yyyy", "H:mm:ss", "MMMM' de 'yyyy", "", "", 6, 0,
     "segunda-feira|terça-feira|quarta-feira|quinta-feira|sexta-feira|sábado|domingo",
     "seg|ter|qua|qui|sex|sáb|dom",
     "janeiro|fevereiro|março|abril|maio|junho|julho|agosto|setembro|outubro|novembro|dezembro",
     "jan|fev|mar|abr|mai|jun|jul|ago|set|out|nov|dez", "Real", "Real"},
    {0x041B, "sk", "SK", "Slovak", "Slovak", "SKY", "slovenčina", "Slovakia", "SVK", "Slovenská republika", 421,
     1250, 852, 10029, ";", ",", "\u00A0", 0, "Sk", "SKK", 2, 3, 8, ".", ":", "d. M. yyyy", "d. MMMM yyyy",
     "H:mm:ss", "MMMM yyyy", "", "", 0, 2, "pondelok|utorok|streda|štvrtok|piatok|sobota|nedeľa",
     "po|ut|st|št|pi|so|ne",
     "január|február|marec|apríl|máj|jún|júl|august|september|október|november|december",
     "jan|feb|mar|apr|máj|jún|júl|aug|sep|okt|nov|dec", "Slovak Koruna", "Slovenská koruna"},
    {0x0809, "en", "GB", "English (United Kingdom)", "English", "ENG", "English", "United Kingdom", "GBR",
     "United Kingdom", 44, 1252, 850, 10000, ",", ".", ",", 0, "£", "GBP", 2, 0, 1, "/", ":", "dd/MM/yyyy",
     "dd MMMM yyyy", "HH:mm:ss", "MMMM yyyy", "AM", "PM", 0, 0,
     "Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday", "Mon|Tue|Wed|Thu|Fri|Sat|Sun",
     "January|February|March|April|May|June|July|August|September|October|November|December",
     "Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec", "UK Pound Sterling", "Pound Sterling"},
};

// Compares language and sublanguage exactly: 0x0407 is found, while another German such as 0x0C07
// gives nullptr and no related row is tried. The pointer leads into the static table, so it stays
// valid and nobody frees it.
const LocaleData *FindLocaleData(LANGID wLang) {
  for (const LocaleData &l : kLocales)
    if (l.wLang == wLang) return &l;
  return nullptr;
}

// Holds the concrete identifier that SetThreadLocale resolved, so a thread that chose a default
// keeps the language it had at that moment.
thread_local LCID t_threadLocale = 0;  // 0: the user's default

// Replaces the pseudo locales by a concrete language. The tests look at the language part only, so
// sort bits on a pseudo locale are lost, while another LCID comes back whole, with its sort bits,
// for IsValidLocale to judge.
LCID ResolveLcid(LCID lcid) {
  LANGID wLang = LANGIDFROMLCID(lcid);
  if (wLang == LOCALE_NEUTRAL || wLang == LOCALE_USER_DEFAULT) return CurrentProfile().wUserLanguage;
  if (wLang == LOCALE_SYSTEM_DEFAULT) return CurrentProfile().wSystemLanguage;
  if (wLang == LOCALE_INVARIANT) return 0x0409;
  return lcid;
}

// The data of a locale; the user's and the system's default fall back to English (United
// States) when the layer has no data for their language, other locales give nullptr.
const LocaleData *LocaleFor(LCID lcid) {
  LANGID wLang = LANGIDFROMLCID(lcid);
  // Must look at the LCID as the caller passed it: once resolved, a default can't be told from an
  // explicit choice, and an explicit choice must not fall back to 0x0409.
  bool bDefault = wLang == LOCALE_NEUTRAL || wLang == LOCALE_USER_DEFAULT || wLang == LOCALE_SYSTEM_DEFAULT ||
                  wLang == LOCALE_INVARIANT;
  const LocaleData *p = FindLocaleData(LANGIDFROMLCID(ResolveLcid(lcid)));
  if (!p && bDefault) p = FindLocaleData(0x0409);
  return p;
}

// The n-th field (from 0) of a '|'-separated list.
std::string Field(const char *pszList, int n) {
  // Field("po|út|st", 1) steps past one separator and returns "út". An index past the last field
  // leaves p null and gives an empty string. Searching bytes is enough in UTF-8, where '|' is
  // never part of a longer character.
  const char *p = pszList;
  for (; n > 0 && p; --n) {
    p = strchr(p, '|');
    if (p) ++p;
  }
  if (!p) return std::string();
  const char *pEnd = strchr(p, '|');
  return pEnd ? std::string(p, pEnd) : std::string(p);
}

std::string Num(int n) { return std::to_string(n); }

// Position of the first of the given characters outside quotes.
size_t FindPicture(const std::string &strFormat, char c) {
  // Flipping at every quote also copes with a doubled quote, which flips the state twice. In
  // "MMMM' de 'yyyy" the d of " de " is therefore literal text and no day.
  bool bQuoted = false;
  for (size_t i = 0; i < strFormat.size(); ++i) {
    if (strFormat[i] == '\'') bQuoted = !bQuoted;
    else if (!bQuoted && strFormat[i] == c) return i;
  }
  return std::string::npos;
}

// Order of a date picture: 0 month-day-year, 1 day-month-year, 2 year-month-day.
int DateOrder(const char *pszFormat) {
  std::string str = pszFormat;
  // An absent letter gives npos, which compares greater than any position. For "yyyy-MM-dd" the
  // positions are d 8, M 5, y 0 and the result is 2; for "dd/MM/yyyy" they are 0, 3, 6 and the
  // result is 1.
  size_t d = FindPicture(str, 'd'), m = FindPicture(str, 'M'), y = FindPicture(str, 'y');
  if (y < m && y < d) return 2;
  if (d < m) return 1;
  return 0;
}

// Looks for a run of exactly this length outside quotes: "M/d/yyyy" has no "dd", and a "dddd" is
// not one either. The items for leading zeros and the century are derived with it, so they can't
// drift from the picture in the row.
bool HasPicture(const char *pszFormat, const char *pszRun) {
  std::string str = pszFormat;
  size_t n = strlen(pszRun);
  bool bQuoted = false;
  for (size_t i = 0; i < str.size(); ++i) {
    if (str[i] == '\'') {
      bQuoted = !bQuoted;
      continue;
    }
    if (bQuoted || str.compare(i, n, pszRun) != 0) continue;
    // The run must be the whole run of that letter.
    size_t e = i;
    while (e < str.size() && str[e] == pszRun[0]) ++e;
    if (e - i == n) return true;
    // Jumps to the end of the run; otherwise the last two letters of "dddd" would be found as
    // "dd".
    i = e - 1;
  }
  return false;
}

// Negative currency formats 0-15: the symbol before the number, and a space between them.
bool NegSymbolPrecedes(int n) { return n <= 3 || n == 9 || n == 11 || n == 12 || n == 14; }
// Format 5 is "-1.1€" and format 8 is "-1.1 €"; the formats with a space start there.
bool NegSymbolSpaced(int n) { return n >= 8; }
// Turns a negative currency format into the code for the place of its sign. Format 0, "($1.1)",
// gives 0 for parentheses, and format 8, "-1.1 €", gives 1 for a sign in front. A number outside 0
// to 15 gives 1 and does not reach the table.
int NegSignPosition(int n) {
  static const int kPos[16] = {0, 1, 4, 2, 0, 1, 3, 2, 1, 1, 2, 4, 4, 2, 0, 0};
  return (n >= 0 && n < 16) ? kPos[n] : 1;
}

// The value of one item of a locale in UTF-8; false for an unknown item.
bool LocaleValue(const LocaleData &l, LCTYPE type, std::string *pOut) {
  // A LANGID has 16 bits, so four digits and the terminator fit. The padding makes 0x0409 come out
  // as "0409".
  char szHex[8];
  snprintf(szHex, sizeof szHex, "%04x", l.wLang);
  // The items of a range are consecutive constants, so the distance from the first is the index in
  // the list: LOCALE_SDAYNAME1 is Monday with index 0, LOCALE_SDAYNAME7 is Sunday with index 6.
  // The thirteenth month lies outside the month ranges and is answered in the switch.
  if (type >= LOCALE_SDAYNAME1 && type <= LOCALE_SDAYNAME7) {
    *pOut = Field(l.pszDays, int(type - LOCALE_SDAYNAME1));
    return true;
  }
  if (type >= LOCALE_SABBREVDAYNAME1 && type <= LOCALE_SABBREVDAYNAME7) {
    *pOut = Field(l.pszAbbrevDays, int(type - LOCALE_SABBREVDAYNAME1));
    return true;
  }
  if (type >= LOCALE_SMONTHNAME1 && type <= LOCALE_SMONTHNAME12) {
    *pOut = Field(l.pszMonths, int(type - LOCALE_SMONTHNAME1));
    return true;
  }
  if (type >= LOCALE_SABBREVMONTHNAME1 && type <= LOCALE_SABBREVMONTHNAME12) {
    *pOut = Field(l.pszAbbrevMonths, int(type - LOCALE_SABBREVMONTHNAME1));
    return true;
  }
  switch (type) {
    case LOCALE_ILANGUAGE: case LOCALE_IDEFAULTLANGUAGE: *pOut = szHex; return true;
    case LOCALE_SLANGUAGE: *pOut = l.pszLanguage; return true;
    case LOCALE_SENGLANGUAGE: *pOut = l.pszEngLanguage; return true;
    case LOCALE_SABBREVLANGNAME: *pOut = l.pszAbbrevLang; return true;
    case LOCALE_SNATIVELANGNAME: *pOut = l.pszNativeLang; return true;
    case LOCALE_ICOUNTRY: case LOCALE_IDEFAULTCOUNTRY: *pOut = Num(l.nCountryCode); return true;
    case LOCALE_SCOUNTRY: case LOCALE_SENGCOUNTRY: *pOut = l.pszCountry; return true;
    case LOCALE_SABBREVCTRYNAME: *pOut = l.pszAbbrevCtry; return true;
    case LOCALE_SNATIVECTRYNAME: *pOut = l.pszNativeCtry; return true;
    case LOCALE_IDEFAULTCODEPAGE: *pOut = Num(int(l.nOemCp)); return true;
    case LOCALE_IDEFAULTANSICODEPAGE: *pOut = Num(int(l.nAnsiCp)); return true;
    case LOCALE_IDEFAULTMACCODEPAGE: *pOut = Num(int(l.nMacCp)); return true;
    case LOCALE_SLIST: *pOut = l.pszList; return true;
    case LOCALE_IMEASURE: *pOut = Num(l.nMeasure); return true;
    case LOCALE_SDECIMAL: case LOCALE_SMONDECIMALSEP: *pOut = l.pszDecimal; return true;
    case LOCALE_STHOUSAND: case LOCALE_SMONTHOUSANDSEP: *pOut = l.pszThousand; return true;
    // Grouping, digit count, leading zero and negative order are constants and not columns, so
    // GetNumberFormatA treats all rows alike except for their separators.
    case LOCALE_SGROUPING: case LOCALE_SMONGROUPING: *pOut = "3;0"; return true;
    case LOCALE_IDIGITS: *pOut = "2"; return true;
    case LOCALE_ILZERO: *pOut = "1"; return true;
    case LOCALE_INEGNUMBER: *pOut = "1"; return true;
    case LOCALE_SNATIVEDIGITS: *pOut = "0123456789"; return true;
    case LOCALE_SCURRENCY: *pOut = l.pszCurrency; return true;
    case LOCALE_SINTLSYMBOL: *pOut = l.pszIntlSymbol; return true;
    case LOCALE_ICURRDIGITS: case LOCALE_IINTLCURRDIGITS: *pOut = Num(l.nCurrDigits); return true;
    case LOCALE_ICURRENCY: *pOut = Num(l.nPosCurr); return true;
    case LOCALE_INEGCURR: *pOut = Num(l.nNegCurr); return true;
    case LOCALE_SDATE: *pOut = l.pszDateSep; return true;
    case LOCALE_STIME: *pOut = l.pszTimeSep; return true;
    case LOCALE_SSHORTDATE: *pOut = l.pszShortDate; return true;
    case LOCALE_SLONGDATE: *pOut = l.pszLongDate; return true;
    case LOCALE_STIMEFORMAT: *pOut = l.pszTimeFormat; return true;
    case LOCALE_SYEARMONTH: *pOut = l.pszYearMonth; return true;
    case LOCALE_IDATE: *pOut = Num(DateOrder(l.pszShortDate)); return true;
    case LOCALE_ILDATE: *pOut = Num(DateOrder(l.pszLongDate)); return true;
    // A capital H outside quotes means a 24-hour clock: "HH:mm:ss" gives "1", "h:mm:ss tt" gives
    // "0".
    case LOCALE_ITIME: *pOut = FindPicture(l.pszTimeFormat, 'H') != std::string::npos ? "1" : "0"; return true;
    case LOCALE_ITIMEMARKPOSN: {
      std::string str = l.pszTimeFormat;
      // The marker leads only when its t stands before the first hour letter. "h:mm:ss tt" gives
      // "0", and so does a picture without a t.
      size_t t = FindPicture(str, 't');
      *pOut = (t != std::string::npos && t < str.find_first_of("hH")) ? "1" : "0";
      return true;
    }
    case LOCALE_ICENTURY: *pOut = HasPicture(l.pszShortDate, "yyyy") ? "1" : "0"; return true;
    case LOCALE_ITLZERO: *pOut = (HasPicture(l.pszTimeFormat, "HH") || HasPicture(l.pszTimeFormat, "hh")) ? "1" : "0"; return true;
    // "dd.MM.yyyy" gives "1" for both day and month, "d.M.yyyy" gives "0" for both.
    case LOCALE_IDAYLZERO: *pOut = HasPicture(l.pszShortDate, "dd") ? "1" : "0"; return true;
    case LOCALE_IMONLZERO: *pOut = HasPicture(l.pszShortDate, "MM") ? "1" : "0"; return true;
    case LOCALE_S1159: *pOut = l.pszAm; return true;
    case LOCALE_S2359: *pOut = l.pszPm; return true;
    case LOCALE_ICALENDARTYPE: *pOut = "1"; return true;
    case LOCALE_IOPTIONALCALENDAR: *pOut = "0"; return true;
    case LOCALE_IFIRSTDAYOFWEEK: *pOut = Num(l.nFirstDay); return true;
    case LOCALE_IFIRSTWEEKOFYEAR: *pOut = Num(l.nFirstWeek); return true;
    // A known item with an empty value: returning true keeps GetLocaleInfoA from failing with
    // ERROR_INVALID_FLAGS when a caller walks through all thirteen months.
    case LOCALE_SMONTHNAME13: case LOCALE_SABBREVMONTHNAME13: *pOut = ""; return true;
    case LOCALE_SPOSITIVESIGN: *pOut = ""; return true;
    case LOCALE_SNEGATIVESIGN: *pOut = "-"; return true;
    case LOCALE_IPOSSIGNPOSN: *pOut = "3"; return true;
    case LOCALE_INEGSIGNPOSN: *pOut = Num(NegSignPosition(l.nNegCurr)); return true;
    // Format 3 is "1.1 €": the symbol follows, so this item is "0", and a space parts them, so the
    // next is "1". Format 0 is "$1.1" and gives "1" and "0".
    case LOCALE_IPOSSYMPRECEDES: *pOut = (l.nPosCurr == 0 || l.nPosCurr == 2) ? "1" : "0"; return true;
    case LOCALE_IPOSSEPBYSPACE: *pOut = l.nPosCurr >= 2 ? "1" : "0"; return true;
    case LOCALE_INEGSYMPRECEDES: *pOut = NegSymbolPrecedes(l.nNegCurr) ? "1" : "0"; return true;
    case LOCALE_INEGSEPBYSPACE: *pOut = NegSymbolSpaced(l.nNegCurr) ? "1" : "0"; return true;
    case LOCALE_SISO639LANGNAME: *pOut = l.pszIso639; return true;
    case LOCALE_SISO3166CTRYNAME: *pOut = l.pszIso3166; return true;
    case LOCALE_SENGCURRNAME: *pOut = l.pszEngCurrency; return true;
    case LOCALE_SNATIVECURRNAME: *pOut = l.pszNativeCurrency; return true;
    case LOCALE_IPAPERSIZE: *pOut = l.nMeasure == 1 ? "1" : "9"; return true;
    // Leaves *pOut as it was; GetLocaleInfoA turns the false into ERROR_INVALID_FLAGS.
    default: return false;
  }
}

// The code page the A functions give a locale's texts in.
UINT OutputCodePage(const LocaleData &l, DWORD dwFlags) {
  // Without the flag the row decides, so Czech texts come in 1250 even on a machine whose own ANSI
  // page is another.
  return (dwFlags & LOCALE_USE_CP_ACP) ? CurrentProfile().nAnsiCodePage : l.nAnsiCp;
}

// A locale text in the output code page.
std::string LocaleText(const LocaleData &l, LCTYPE type, DWORD dwFlags) {
  std::string str;
  // The result is not looked at: callers pass an item that LocaleValue has already accepted or a
  // fixed one it knows. An unknown item would end as an empty text.
  LocaleValue(l, type, &str);
  std::u16string wstr = Utf8ToWide(str.c_str());
  // The length passed in counts UTF-16 units, the result counts bytes of the target page. "Kč" has
  // three bytes in UTF-8 but two in 1250, and the caller's buffer is measured against the two.
  return WideToCodePage(wstr.data(), ptrdiff_t(wstr.size()), OutputCodePage(l, dwFlags));
}

// Copies a result the way the NLS functions do: the count with the terminator; a size of 0
// asks for it; 0 with ERROR_INSUFFICIENT_BUFFER when it does not fit.
int PutResult(const std::string &str, LPSTR pOut, int nCap) {
  // A text of two bytes needs 3: a capacity of 3 takes it with its terminator, a capacity of 2
  // fails and leaves the buffer as it was. The size query is answered before pOut is touched,
  // because it may be null then.
  int nNeed = int(str.size()) + 1;
  if (nCap == 0) return nNeed;
  if (nNeed > nCap) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  memcpy(pOut, str.c_str(), size_t(nNeed));
  return nNeed;
}

// Lets a function that returns int set the error and fail in one statement. A 0 can't be mistaken
// for success, since even an empty text counts its terminator.
int FailWith(DWORD dwError) {
  SetLastError(dwError);
  return 0;
}

// ---- Numbers ----

struct NumberFormat {
  // GetNumberFormatA sets every field on both of its paths, so these defaults do not show in its
  // results.
  UINT nDigits = 2;
  bool bLeadingZero = true;
  std::vector<int> groups{3};  // sizes from the decimal point outwards
  bool bRepeat = true;          // the last size repeats
  // Inserted byte for byte, so both must be in the output code page before FormatNumber runs.
  std::string strDecimal = ".", strThousand = ",";
  // 0 is "(1.1)", 1 is "-1.1", 2 is "- 1.1", 3 is "1.1-" and 4 is "1.1 -"; FormatNumber treats
  // other values as 1.
  UINT nNegativeOrder = 1;
};

// NUMBERFMT's Grouping: its decimal digits are the sizes, a last digit 0 stops the repetition.
void GroupingFromNumber(UINT nGrouping, NumberFormat *pFmt) {
  // 3 gives the size 3 repeated. 32 gives 3 and then 2s, so 123456789 becomes 12,34,56,789. 30
  // gives 3 once, so 1234567 becomes 1234,567. 0 leaves no sizes at all, and the digits stay
  // ungrouped.
  std::string str = std::to_string(nGrouping);
  pFmt->groups.clear();
  pFmt->bRepeat = str.back() != '0';
  if (!pFmt->bRepeat) str.pop_back();
  for (char c : str)
    if (c != '0') pFmt->groups.push_back(c - '0');
}

// LOCALE_SGROUPING: "3;0" repeats the 3, "3" does not, "3;2;0" is 3 then 2s.
void GroupingFromText(const std::string &strGrouping, NumberFormat *pFmt) {
  pFmt->groups.clear();
  pFmt->bRepeat = false;
  size_t nStart = 0;
  // The comparison is <= because nEnd becomes the size of the text when no ';' is left; nStart
  // then moves one past it and ends the loop after the last field.
  while (nStart <= strGrouping.size()) {
    size_t nEnd = strGrouping.find(';', nStart);
    if (nEnd == std::string::npos) nEnd = strGrouping.size();
    int n = atoi(strGrouping.substr(nStart, nEnd - nStart).c_str());
    // Only a zero in the last place turns the repetition on, and only after a real size. For "3;0"
    // the first pass adds 3 and the second sets bRepeat; "0" alone leaves no sizes, which means no
    // grouping.
    if (n == 0 && nEnd == strGrouping.size() && !pFmt->groups.empty()) pFmt->bRepeat = true;
    else if (n > 0) pFmt->groups.push_back(n);
    nStart = nEnd + 1;
  }
}

// Cuts pieces from the right, because groups count from the decimal point, and joins them in
// reverse. With a repeated 3, "1234567" is cut into "567", "234" and "1" and becomes "1,234,567".
std::string GroupDigits(const std::string &strInt, const NumberFormat &fmt) {
  if (fmt.groups.empty()) return strInt;
  std::vector<std::string> parts;
  size_t nEnd = strInt.size();
  size_t iGroup = 0;
  while (nEnd > 0) {
    int nSize;
    // Both parsers keep only sizes above 0; a 0 here would leave nEnd where it is and the loop
    // would not end. When the sizes run out without repetition, all digits left form one piece.
    if (iGroup < fmt.groups.size()) nSize = fmt.groups[iGroup++];
    else if (fmt.bRepeat) nSize = fmt.groups.back();
    else nSize = int(nEnd);
    size_t nStart = nEnd > size_t(nSize) ? nEnd - size_t(nSize) : 0;
    parts.push_back(strInt.substr(nStart, nEnd - nStart));
    nEnd = nStart;
  }
  std::string str;
  for (size_t i = parts.size(); i-- > 0;) {
    str += parts[i];
    if (i) str += fmt.strThousand;
  }
  return str;
}

// Formats "-123.456" by the format; false when the value is not a number of that form.
bool FormatNumber(const char *pszValue, const NumberFormat &fmt, std::string *pOut) {
  const char *p = pszValue;
  bool bNegative = *p == '-';
  if (bNegative) ++p;
  std::string strInt, strFrac;
  while (*p >= '0' && *p <= '9') strInt += *p++;
  if (*p == '.') {
    ++p;
    while (*p >= '0' && *p <= '9') strFrac += *p++;
  }
  // Anything after the digits refuses the value, so "+1", "1,000" and "1.2.3" fail, as do "" and
  // "-", which have no digit at all. "12." and ".5" pass.
  if (*p || (strInt.empty() && strFrac.empty())) return false;
  // Leading zeros go, so that "0001234" is grouped as "1234". A whole part of zeros becomes empty,
  // which the zero test and the leading zero setting further down rely on.
  size_t nFirst = strInt.find_first_not_of('0');
  strInt = nFirst == std::string::npos ? "" : strInt.substr(nFirst);
  // The first digit that is cut off decides alone: 1.2349 with two digits looks at the 4 and stays
  // 1.23.
  if (strFrac.size() > fmt.nDigits) {
    bool bUp = strFrac[fmt.nDigits] >= '5';
    strFrac.resize(fmt.nDigits);
    if (bUp) {
      // Round half away from zero, carrying into the integer part.
      std::string strAll = strInt + strFrac;
      // Both parts are one string here so that the carry can cross the point. 9.995 with two
      // digits starts as "999", turns into "000", gets a 1 in front, and "1000" is split from the
      // end into 10 and 00. An empty string, as for 0.5 without decimals, also takes the insert
      // and gives 1.
      int i = int(strAll.size()) - 1;
      for (; i >= 0 && strAll[size_t(i)] == '9'; --i) strAll[size_t(i)] = '0';
      if (i >= 0) ++strAll[size_t(i)];
      else strAll.insert(strAll.begin(), '1');
      strInt = strAll.substr(0, strAll.size() - fmt.nDigits);
      strFrac = strAll.substr(strAll.size() - fmt.nDigits);
    }
  }
  // Fills up a short fraction: 1.5 with two digits becomes 1.50.
  strFrac.resize(fmt.nDigits, '0');
  // Tested after the rounding, because -0.004 with two digits has only now become 0.00 and must
  // lose its minus.
  bool bZero = strInt.empty() && strFrac.find_first_not_of('0') == std::string::npos;
  if (bZero) bNegative = false;
  std::string str;
  // An empty whole part prints as "0" when the format asks for it, so 0.5 is "0.50" or ".50".
  // Without decimals the "0" is printed in either case, since the result would otherwise be empty.
  if (!strInt.empty()) str = GroupDigits(strInt, fmt);
  else if (fmt.bLeadingZero || fmt.nDigits == 0) str = "0";
  if (fmt.nDigits) str += fmt.strDecimal + strFrac;
  if (bNegative) {
    switch (fmt.nNegativeOrder) {
      case 0: str = "(" + str + ")"; break;
      case 2: str = "- " + str; break;
      case 3: str += "-"; break;
      case 4: str += " -"; break;
      default: str = "-" + str; break;
    }
  }
  *pOut = str;
  return true;
}

// ---- Dates and times ----

std::string Padded(int n, int nWidth) {
  // Padded(5, 2) is "05". The width is a minimum, so a longer number keeps all its digits.
  char sz[16];
  snprintf(sz, sizeof sz, "%0*d", nWidth, n);
  return sz;
}

// Runs a picture in UTF-8: letters of the picture are handed to pfnPicture with their count,
// text in quotes ('' is a quote) and other characters are literal.
template <typename F>
std::string RunPicture(const std::string &strFormat, const char *pszLetters, F fnPicture) {
  // The picture function receives this string itself and may take text out of it, as
  // GetTimeFormatA does with the literal text gathered so far. The return value is therefore what
  // is left in it at the end.
  std::string str;
  for (size_t i = 0; i < strFormat.size();) {
    char c = strFormat[i];
    if (c == '\'') {
      ++i;
      while (i < strFormat.size()) {
        if (strFormat[i] == '\'') {
          // A doubled quote counts only inside quoted text: "h 'o''clock'" gives "3 o'clock" at
          // three. When the closing quote is absent, the rest of the picture is literal.
          if (i + 1 < strFormat.size() && strFormat[i + 1] == '\'') {
            str += '\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        str += strFormat[i++];
      }
      continue;
    }
    // strchr also finds the terminator of pszLetters, so the test of c keeps a NUL character from
    // being taken for a picture letter.
    if (strchr(pszLetters, c) && c) {
      size_t n = 1;
      while (i + n < strFormat.size() && strFormat[i + n] == c) ++n;
      // The run goes over in one call because its length selects the form: "M" is a number, "MMMM"
      // a name.
      fnPicture(c, int(n), &str);
      i += n;
      continue;
    }
    // Copying single bytes keeps UTF-8 intact, since the letters and the quote are ASCII and do
    // not occur inside a longer character.
    str += c;
    ++i;
  }
  return str;
}

// The picture of a caller in UTF-8 (it is in the output code page).
std::string CallerPicture(LPCSTR pszFormat, UINT nCodePage) {
  // Has to happen before RunPicture scans bytes: in code page 932 the second byte of a character
  // can have the value of an ASCII letter such as 'd' or 'M' and would be read as a picture.
  std::u16string wstr = CodePageToWide(pszFormat, -1, nCodePage);
  return WideToCodePage(wstr.data(), ptrdiff_t(wstr.size()), CP_UTF8);
}

// Applied once to the finished text, so names, markers and the caller's literal text are converted
// together.
std::string ToOutput(const std::string &strUtf8, UINT nCodePage) {
  std::u16string wstr = Utf8ToWide(strUtf8.c_str());
  return WideToCodePage(wstr.data(), ptrdiff_t(wstr.size()), nCodePage);
}

}  // namespace

// Gives 932 for 0x0411. A locale without a row gets the machine's ANSI page and no error.
UINT LocaleAnsiCodePage(LCID lcid) {
  const LocaleData *p = LocaleFor(lcid);
  return p ? p->nAnsiCp : CurrentProfile().nAnsiCodePage;
}

}  // namespace w32

using namespace w32;

// Regional and interface language are one setting of the profile: the UILanguage functions below
// return the same values as these two.
W32API_FN LANGID WINAPI GetUserDefaultLangID(void) { return CurrentProfile().wUserLanguage; }
W32API_FN LANGID WINAPI GetSystemDefaultLangID(void) { return CurrentProfile().wSystemLanguage; }
W32API_FN LANGID WINAPI GetUserDefaultUILanguage(void) { return CurrentProfile().wUserLanguage; }
W32API_FN LANGID WINAPI GetSystemDefaultUILanguage(void) { return CurrentProfile().wSystemLanguage; }
// Built with SORT_DEFAULT, the one sort order IsValidLocale accepts.
W32API_FN LCID WINAPI GetUserDefaultLCID(void) { return MAKELCID(CurrentProfile().wUserLanguage, SORT_DEFAULT); }
W32API_FN LCID WINAPI GetSystemDefaultLCID(void) { return MAKELCID(CurrentProfile().wSystemLanguage, SORT_DEFAULT); }

// A thread that has set nothing asks the profile at each call.
W32API_FN LCID WINAPI GetThreadLocale(void) { return t_threadLocale ? t_threadLocale : GetUserDefaultLCID(); }

// Wants a row in the table and the default sort order; dwFlags does not change the answer. Pseudo
// locales are not resolved here, so LOCALE_USER_DEFAULT gives FALSE unless the caller resolves it
// first, as SetThreadLocale does.
W32API_FN BOOL WINAPI IsValidLocale(LCID Locale, DWORD dwFlags) {
  return FindLocaleData(LANGIDFROMLCID(Locale)) != nullptr && SORTIDFROMLCID(Locale) == SORT_DEFAULT;
}

W32API_FN BOOL WINAPI SetThreadLocale(LCID Locale) {
  LCID lcid = ResolveLcid(Locale);
  // There is no fallback to English as in LocaleFor: a default whose language has no row fails
  // here, and the thread keeps its former locale.
  if (!IsValidLocale(lcid, LCID_SUPPORTED)) return WinFail(ERROR_INVALID_PARAMETER);
  t_threadLocale = lcid;
  return TRUE;
}

W32API_FN int WINAPI GetLocaleInfoA(LCID Locale, LCTYPE LCType, LPSTR lpLCData, int cchData) {
  // A null buffer is accepted only together with size 0, the query for the needed size.
  if (cchData < 0 || (cchData > 0 && !lpLCData)) return FailWith(ERROR_INVALID_PARAMETER);
  const LocaleData *pLocale = LocaleFor(Locale);
  if (!pLocale) return FailWith(ERROR_INVALID_PARAMETER);
  // The flag bits must go before the lookup, because LocaleValue compares whole item numbers.
  // LOCALE_NOUSEROVERRIDE is accepted without effect, as the values come from the table alone.
  DWORD dwFlags = LCType & (LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP | LOCALE_RETURN_NUMBER);
  LCTYPE type = LCType & ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP | LOCALE_RETURN_NUMBER);
  std::string strValue;
  if (!LocaleValue(*pLocale, type, &strValue)) return FailWith(ERROR_INVALID_FLAGS);
  if (dwFlags & LOCALE_RETURN_NUMBER) {
    // The number of a numeric item as a DWORD in the buffer.
    const char *p = strValue.c_str();
    if (!*p || strspn(p, "0123456789abcdef") != strValue.size()) return FailWith(ERROR_INVALID_FLAGS);
    // The two language items are hexadecimal text, so "0409" must become 1033; the other numbers,
    // such as country code "49", are decimal.
    bool bHex = type == LOCALE_ILANGUAGE || type == LOCALE_IDEFAULTLANGUAGE;
    DWORD dw = DWORD(strtoul(p, nullptr, bHex ? 16 : 10));
    // Sizes are in bytes on this path: the query and a successful copy both return 4, and a
    // smaller buffer is refused.
    if (cchData == 0) return int(sizeof(DWORD));
    if (cchData < int(sizeof(DWORD))) return FailWith(ERROR_INSUFFICIENT_BUFFER);
    // Copied with memcpy because a char buffer need not be aligned for a DWORD.
    memcpy(lpLCData, &dw, sizeof dw);
    return int(sizeof(DWORD));
  }
  return PutResult(LocaleText(*pLocale, type, dwFlags), lpLCData, cchData);
}

W32API_FN int WINAPI GetNumberFormatA(LCID Locale, DWORD dwFlags, LPCSTR lpValue, const NUMBERFMTA *lpFormat,
                                      LPSTR lpNumberStr, int cchNumber) {
  if (!lpValue || cchNumber < 0 || (cchNumber > 0 && !lpNumberStr)) return FailWith(ERROR_INVALID_PARAMETER);
  NumberFormat fmt;
  if (lpFormat) {
    // A format of the caller replaces the locale completely. Locale is not looked up on this path,
    // so an unknown one is no error, and flags are refused because they only concern the locale's
    // data.
    if (dwFlags) return FailWith(ERROR_INVALID_FLAGS);
    // The null tests come first, since strlen reads the same pointers later in the condition. A
    // separator may have up to three bytes and may be empty.
    if (!lpFormat->lpDecimalSep || !lpFormat->lpThousandSep || lpFormat->NumDigits > 9 ||
        lpFormat->LeadingZero > 1 || lpFormat->NegativeOrder > 4 || lpFormat->Grouping > 9999 ||
        strlen(lpFormat->lpDecimalSep) > 3 || strlen(lpFormat->lpThousandSep) > 3)
      return FailWith(ERROR_INVALID_PARAMETER);
    fmt.nDigits = lpFormat->NumDigits;
    fmt.bLeadingZero = lpFormat->LeadingZero != 0;
    GroupingFromNumber(lpFormat->Grouping, &fmt);
    fmt.strDecimal = lpFormat->lpDecimalSep;
    fmt.strThousand = lpFormat->lpThousandSep;
    fmt.nNegativeOrder = lpFormat->NegativeOrder;
  } else {
    if (dwFlags & ~DWORD(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP)) return FailWith(ERROR_INVALID_FLAGS);
    const LocaleData *pLocale = LocaleFor(Locale);
    if (!pLocale) return FailWith(ERROR_INVALID_PARAMETER);
    std::string str;
    // The results of these lookups need no check, as LocaleValue knows each of the items.
    LocaleValue(*pLocale, LOCALE_IDIGITS, &str);
    fmt.nDigits = UINT(atoi(str.c_str()));
    LocaleValue(*pLocale, LOCALE_ILZERO, &str);
    fmt.bLeadingZero = str == "1";
    LocaleValue(*pLocale, LOCALE_SGROUPING, &str);
    GroupingFromText(str, &fmt);
    LocaleValue(*pLocale, LOCALE_INEGNUMBER, &str);
    fmt.nNegativeOrder = UINT(atoi(str.c_str()));
    // Converted here because the formatted number is not converted again. With German data
    // "1234567.891" becomes "1.234.567,89".
    fmt.strDecimal = LocaleText(*pLocale, LOCALE_SDECIMAL, dwFlags);
    fmt.strThousand = LocaleText(*pLocale, LOCALE_STHOUSAND, dwFlags);
  }
  std::string strOut;
  if (!FormatNumber(lpValue, fmt, &strOut)) return FailWith(ERROR_INVALID_PARAMETER);
  return PutResult(strOut, lpNumberStr, cchNumber);
}

W32API_FN int WINAPI GetDateFormatA(LCID Locale, DWORD dwFlags, const SYSTEMTIME *lpDate, LPCSTR lpFormat,
                                    LPSTR lpDateStr, int cchDate) {
  if (cchDate < 0 || (cchDate > 0 && !lpDateStr)) return FailWith(ERROR_INVALID_PARAMETER);
  const LocaleData *pLocale = LocaleFor(Locale);
  if (!pLocale) return FailWith(ERROR_INVALID_PARAMETER);
  DWORD dwKinds = dwFlags & (DATE_SHORTDATE | DATE_LONGDATE | DATE_YEARMONTH);
  if (dwFlags & ~DWORD(DATE_SHORTDATE | DATE_LONGDATE | DATE_YEARMONTH | LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP |
                       DATE_USE_ALT_CALENDAR))
    return FailWith(ERROR_INVALID_FLAGS);
  // dwKinds & (dwKinds - 1) is nonzero when more than one kind is set: short and long are 1 and 2,
  // together 3, and 3 & 2 leaves 2. No kind at all passes and means the short date. A caller's
  // picture excludes the kinds, since they choose one of the locale's pictures.
  if ((lpFormat && (dwKinds || (dwFlags & LOCALE_NOUSEROVERRIDE))) || (dwKinds & (dwKinds - 1)))
    return FailWith(ERROR_INVALID_FLAGS);
  SYSTEMTIME st;
  if (lpDate) st = *lpDate;
  else GetLocalTime(&st);
  // The month is tested before DaysInMonth is called, so that call only sees 1 to 12. 29 February
  // passes for 2000 and fails for 2001.
  if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
      st.wDay > DaysInMonth(st.wYear, st.wMonth))
    return FailWith(ERROR_INVALID_PARAMETER);
  UINT nCp = OutputCodePage(*pLocale, dwFlags);
  std::string strFormat;
  if (lpFormat) strFormat = CallerPicture(lpFormat, nCp);
  else LocaleValue(*pLocale, dwKinds == DATE_LONGDATE ? LOCALE_SLONGDATE
                                : dwKinds == DATE_YEARMONTH ? LOCALE_SYEARMONTH : LOCALE_SSHORTDATE, &strFormat);
  // Computed from the date; the wDayOfWeek of the caller is not read and may hold anything.
  int nDow = DayOfWeek(st.wYear, st.wMonth, st.wDay);
  // A Sunday, counted as 0, becomes 6, and a Monday, counted as 1, becomes 0.
  int nMonday = (nDow + 6) % 7;  // the locale lists start with Monday
  std::string str = RunPicture(strFormat, "dMyg", [&](char c, int n, std::string *pOut) {
    // For Thursday, 5 February 2004, runs of one to four letters give "5", "05", "Thu" and
    // "Thursday" in English; longer runs count as four.
    if (c == 'd') {
      if (n == 1) *pOut += std::to_string(st.wDay);
      else if (n == 2) *pOut += Padded(st.wDay, 2);
      else if (n == 3) *pOut += Field(pLocale->pszAbbrevDays, nMonday);
      else *pOut += Field(pLocale->pszDays, nMonday);
    } else if (c == 'M') {
      if (n == 1) *pOut += std::to_string(st.wMonth);
      else if (n == 2) *pOut += Padded(st.wMonth, 2);
      else if (n == 3) *pOut += Field(pLocale->pszAbbrevMonths, st.wMonth - 1);
      else *pOut += Field(pLocale->pszMonths, st.wMonth - 1);
    } else if (c == 'y') {
      // 2005 gives "5" for one letter, "05" for two and "2005" for three or more.
      if (n == 1) *pOut += std::to_string(st.wYear % 100);
      else if (n == 2) *pOut += Padded(st.wYear % 100, 2);
      else *pOut += std::to_string(st.wYear);
    } else if (c == 'g') {
      *pOut += "A.D.";
    }
  });
  return PutResult(ToOutput(str, nCp), lpDateStr, cchDate);
}

W32API_FN int WINAPI GetTimeFormatA(LCID Locale, DWORD dwFlags, const SYSTEMTIME *lpTime, LPCSTR lpFormat,
                                    LPSTR lpTimeStr, int cchTime) {
  if (cchTime < 0 || (cchTime > 0 && !lpTimeStr)) return FailWith(ERROR_INVALID_PARAMETER);
  const LocaleData *pLocale = LocaleFor(Locale);
  if (!pLocale) return FailWith(ERROR_INVALID_PARAMETER);
  // LOCALE_NOUSEROVERRIDE is about the locale's own picture, so it is refused together with a
  // picture of the caller.
  if ((dwFlags & ~DWORD(TIME_NOMINUTESORSECONDS | TIME_NOSECONDS | TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT |
                        LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP)) ||
      (lpFormat && (dwFlags & LOCALE_NOUSEROVERRIDE)))
    return FailWith(ERROR_INVALID_FLAGS);
  SYSTEMTIME st;
  if (lpTime) st = *lpTime;
  else GetLocalTime(&st);
  // Only the time fields are tested; the date in the structure is not used and may be unset.
  if (st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 || st.wMilliseconds > 999)
    return FailWith(ERROR_INVALID_PARAMETER);
  UINT nCp = OutputCodePage(*pLocale, dwFlags);
  std::string strFormat = lpFormat ? CallerPicture(lpFormat, nCp) : std::string(pLocale->pszTimeFormat);
  // Literal text before a picture that is left out goes with it.
  std::string strOut, strPending;
  std::string str = RunPicture(strFormat, "hHmst", [&](char c, int n, std::string *pOut) {
    // Takes the literal text since the last picture out of the runner's string, so it can be kept
    // or dropped with this picture. With "h:mm:ss tt", TIME_NOSECONDS and 15:07:09, "3" and ":07"
    // are kept, the ":" before the seconds is dropped with them, and " PM" follows: "3:07 PM".
    strPending += *pOut;
    pOut->clear();
    // Leaving out the minutes takes the seconds along, and a forced 24-hour clock takes the marker
    // along.
    bool bSkip = (c == 'm' && (dwFlags & TIME_NOMINUTESORSECONDS)) ||
                 (c == 's' && (dwFlags & (TIME_NOMINUTESORSECONDS | TIME_NOSECONDS))) ||
                 (c == 't' && (dwFlags & (TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT)));
    if (!bSkip) strOut += strPending;
    strPending.clear();
    if (bSkip) return;
    if (c == 'h' && !(dwFlags & TIME_FORCE24HOURFORMAT)) {
      // The 12-hour clock has no 0: hours 0 and 12 both show 12, and 15 shows 3.
      int h = st.wHour % 12 == 0 ? 12 : st.wHour % 12;
      strOut += n >= 2 ? Padded(h, 2) : std::to_string(h);
    } else if (c == 'h' || c == 'H') {
      strOut += n >= 2 ? Padded(st.wHour, 2) : std::to_string(st.wHour);
    } else if (c == 'm') {
      strOut += n >= 2 ? Padded(st.wMinute, 2) : std::to_string(st.wMinute);
    } else if (c == 's') {
      strOut += n >= 2 ? Padded(st.wSecond, 2) : std::to_string(st.wSecond);
    } else if (c == 't') {
      // Noon belongs to the second half of the day: hour 12 takes pszPm, hour 0 takes pszAm.
      std::string strMark = st.wHour < 12 ? pLocale->pszAm : pLocale->pszPm;
      if (n == 1) {
        // One letter of the marker: its first character.
        std::u16string wstr = Utf8ToWide(strMark.c_str());
        // Cut in UTF-16, because "午" has three bytes in UTF-8 and its first byte alone would be no
        // character. An empty marker stays empty.
        strMark = wstr.empty() ? "" : WideToCodePage(wstr.data(), 1, CP_UTF8);
      }
      strOut += strMark;
    }
  });
  // Text after the last picture was not handed to the function and is still in str; without this
  // step the closing letter of "H'h'" would be lost.
  strOut += strPending + str;
  return PutResult(ToOutput(strOut, nCp), lpTimeStr, cchTime);
}
