// The program's string tables in its ten UI languages: every English id in every language,
// under the LANGIDs the program asks for, with the English text's conversions and marks, and
// each script decoded from its own code page.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/textutil.h"
#include "foundation_fixture.h"

namespace {

HMODULE Self() { return GetModuleHandleA(nullptr); }

const LANGID kEnglish = 1033;

struct UiLanguage {
  const char *pszCode;
  LANGID wTable;  // the LANGID the tables are stored under
  LANGID wFull;   // what the program asks for
  UINT nAnsiCodePage, nOemCodePage;
};

const UiLanguage kLanguages[] = {
    {"cs", 1029, 1029, 1250, 852}, {"de", 7, 1031, 1252, 850},  {"en", 1033, 1033, 1252, 437},
    {"es", 10, 1034, 1252, 850},   {"hu", 1038, 1038, 1250, 852}, {"it", 16, 1040, 1252, 850},
    {"ja", 1041, 1041, 932, 932},  {"nl", 19, 1043, 1252, 850}, {"pl", 21, 1045, 1250, 852},
    {"pt_BR", 1046, 1046, 1252, 850},
};

void PrintTo(const UiLanguage &lang, std::ostream *os) { *os << lang.pszCode; }

// Every language but English, which the others are compared with.
std::vector<UiLanguage> Translations() {
  std::vector<UiLanguage> translations;
  for (const UiLanguage &lang : kLanguages)
    if (lang.wTable != kEnglish) translations.push_back(lang);
  return translations;
}

// The ids of the strings that a request for the language finds, in order.
std::vector<UINT> StringIds(LANGID wLanguage) {
  std::vector<UINT> ids;
  for (UINT nBlock = 1; nBlock <= 4096; ++nBlock) {
    if (FindResourceExA(Self(), RT_STRING, MAKEINTRESOURCEA(nBlock), wLanguage) == nullptr) continue;
    for (UINT n = (nBlock - 1) * 16; n < nBlock * 16; ++n)
      if (LoadStringLang(Self(), n, nullptr, 0, wLanguage) > 0) ids.push_back(n);
  }
  return ids;
}

// The ids that one list has and the other lacks, as a text; empty when the lists are the same.
std::string IdDifference(const std::vector<UINT> &expected, const std::vector<UINT> &actual) {
  std::string missing, extra;
  for (UINT n : expected)
    if (!std::binary_search(actual.begin(), actual.end(), n)) missing += " " + std::to_string(n);
  for (UINT n : actual)
    if (!std::binary_search(expected.begin(), expected.end(), n)) extra += " " + std::to_string(n);
  if (missing.empty() && extra.empty()) return "";
  return "missing:" + missing + "; not in English:" + extra;
}

const std::vector<UINT> &EnglishIds() {
  static const std::vector<UINT> ids = StringIds(kEnglish);
  return ids;
}

// A string through the program's lookup, in the machine's ANSI code page, back in UTF-16.
std::u16string Text(UINT nId, LANGID wLanguage) {
  static char sz[32768];
  static WCHAR wsz[32768];
  sz[0] = '\0';
  LoadStringLang(Self(), nId, sz, sizeof(sz), wLanguage);
  return AnsiToWide(sz, wsz, 32768) > 0 ? std::u16string(reinterpret_cast<const char16_t *>(wsz)) : std::u16string();
}

bool IsAsciiUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsIn(char16_t c, const char16_t *psz) { return c != 0 && std::u16string(psz).find(c) != std::u16string::npos; }

// Words and names that stay as they are in every language, counted where they occur.
const char16_t *const kKeptWords[] = {
    u"tovak", u"packages.rzk", u"servers.def", u"kvClear.exe", u"\"tovak*.setup\"", u"http://www.microsoft.com/data/",
    u".lnk", u".url", u"Internet Explorer", u"Service Pack 4", u"NT Server", u"ODBC", u"HTTP", u"KB",
};

// The length of the message variable "%NAME%" at s[i], or 0.
size_t VariableAt(const std::u16string &s, size_t i) {
  size_t j = i + 1;
  if (j >= s.size() || !(IsAsciiUpper(s[j]) || s[j] == u'_')) return 0;
  while (j < s.size() && (IsAsciiUpper(s[j]) || IsAsciiDigit(s[j]) || s[j] == u'_')) ++j;
  return j < s.size() && s[j] == u'%' ? j + 1 - i : 0;
}

// The length of the printf conversion at s[i] ("%02lu", "%s" ...), or 0.
size_t ConversionAt(const std::u16string &s, size_t i) {
  size_t j = i + 1;
  auto at = [&](size_t k) { return k < s.size() ? s[k] : char16_t(0); };
  while (IsIn(at(j), u"-+ #0")) ++j;
  while (IsAsciiDigit(at(j)) || at(j) == u'*') ++j;
  if (at(j) == u'.')
    for (++j; IsAsciiDigit(at(j)) || at(j) == u'*'; ++j) {}
  if (s.compare(j, 3, u"I64") == 0) j += 3;
  else
    while (IsIn(at(j), u"hlLw")) ++j;
  return IsIn(at(j), u"diouxXcCsSpeEfgGaA") ? j + 1 - i : 0;
}

// For the failure messages.
std::string Utf8(const std::u16string &s) {
  const LPCWSTR pwsz = reinterpret_cast<LPCWSTR>(s.data());
  int n = WideCharToMultiByte(CP_UTF8, 0, pwsz, (int)s.size(), nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? size_t(n) : 0, '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, pwsz, (int)s.size(), &out[0], n, nullptr, nullptr);
  return out;
}

// What a translation keeps of its English text, as a line to compare: the printf conversions
// in order, the message variables in any order, the line breaks and accelerators, the blanks
// and line breaks at either end, and how often each kept word occurs.
std::string MarksOf(const std::u16string &s) {
  std::vector<std::u16string> conversions, variables;
  int nLineFeeds = 0, nReturns = 0, nAccelerators = 0;
  for (size_t i = 0; i < s.size();) {
    size_t n;
    if (s[i] == u'%' && (n = VariableAt(s, i)) > 0) {
      variables.push_back(s.substr(i, n));
    } else if (s[i] == u'%' && (n = ConversionAt(s, i)) > 0) {
      conversions.push_back(s.substr(i, n));
    } else if (s.compare(i, 2, u"%%") == 0 || s.compare(i, 2, u"&&") == 0) {
      n = 2;
    } else {
      nLineFeeds += s[i] == u'\n';
      nReturns += s[i] == u'\r';
      nAccelerators += s[i] == u'&';
      n = 1;
    }
    i += n;
  }
  std::sort(variables.begin(), variables.end());

  std::u16string line = u"conversions:";
  for (const std::u16string &c : conversions) line += u" " + c;
  line += u"; variables:";
  for (const std::u16string &v : variables) line += u" " + v;
  std::string out = Utf8(line) + "; LF " + std::to_string(nLineFeeds) + ", CR " + std::to_string(nReturns) +
                    ", & " + std::to_string(nAccelerators);
  const char16_t *const kBlank = u" \r\n";
  size_t nFirst = s.find_first_not_of(kBlank), nLast = s.find_last_not_of(kBlank);
  out += "; leading \"" + Utf8(s.substr(0, nFirst == std::u16string::npos ? s.size() : nFirst)) + "\", trailing \"" +
         Utf8(nLast == std::u16string::npos ? std::u16string() : s.substr(nLast + 1)) + "\"";
  for (const char16_t *pszWord : kKeptWords) {
    size_t nCount = 0;
    for (size_t at = s.find(pszWord); at != std::u16string::npos; at = s.find(pszWord, at + 1)) ++nCount;
    if (nCount) out += "; " + Utf8(pszWord) + " x" + std::to_string(nCount);
  }
  return out;
}

std::string LanguageName(const ::testing::TestParamInfo<UiLanguage> &info) { return info.param.pszCode; }

}  // namespace

class StringTables : public FoundationTest {};

TEST_F(StringTables, EveryLanguageHasExactlyTheEnglishIds) {
  ASSERT_GT(EnglishIds().size(), 100u);
  for (const UiLanguage &lang : kLanguages) {
    EXPECT_EQ(IdDifference(EnglishIds(), StringIds(lang.wTable)), "") << lang.pszCode;
    // The program asks with the full LANGID; German, Spanish, Italian, Dutch and Polish reach
    // their neutral tables through the resource language matching.
    for (UINT nId : EnglishIds())
      EXPECT_EQ(LoadStringLang(Self(), nId, nullptr, 0, lang.wFull), LoadStringLang(Self(), nId, nullptr, 0, lang.wTable))
          << lang.pszCode << " " << nId;
  }
}

TEST_F(StringTables, FullLanguageIdsAreNotStoredAsNeutral) {
  for (const UiLanguage &lang : kLanguages) {
    if (SUBLANGID(lang.wTable) == SUBLANG_NEUTRAL) continue;
    EXPECT_TRUE(StringIds(MAKELANGID(PRIMARYLANGID(lang.wTable), SUBLANG_NEUTRAL)).empty()) << lang.pszCode;
  }
}

// On a machine whose ANSI code page is the language's own, as the program meets its texts.
class TranslatedTexts : public FoundationTest, public ::testing::WithParamInterface<UiLanguage> {
protected:
  void SetUp() override {
    NEEDS_MACHINE_CONTROL("a machine with the language's code page");
    W32Profile profile = DefaultProfile();
    profile.nAnsiCodePage = GetParam().nAnsiCodePage;
    profile.nOemCodePage = GetParam().nOemCodePage;
    profile.wUserLanguage = profile.wSystemLanguage = GetParam().wFull;
    MakeMachine(profile);
  }
};

TEST_P(TranslatedTexts, KeepTheConversionsVariablesAndMarksOfTheEnglishText) {
  ASSERT_EQ(GetACP(), GetParam().nAnsiCodePage);
  for (UINT nId : EnglishIds()) {
    std::u16string strEnglish = Text(nId, kEnglish), strText = Text(nId, GetParam().wFull);
    ASSERT_FALSE(strText.empty()) << nId;
    EXPECT_EQ(MarksOf(strText), MarksOf(strEnglish)) << nId << ": " << Utf8(strText);
    for (size_t at = strText.find(u'&'); at != std::u16string::npos; at = strText.find(u'&', at + 1)) {
      char16_t c = at + 1 < strText.size() ? strText[at + 1] : u'\0';
      EXPECT_TRUE(c > 0x7F || IsAsciiUpper(c) || (c >= u'a' && c <= u'z') || IsAsciiDigit(c))
          << nId << ": the accelerator stands on a letter";
    }
  }
}

TEST_P(TranslatedTexts, DecodeToTheirOwnCharacters) {
  static const struct {
    const char *pszCode;
    UINT nId;
    const char16_t *pszExpected;  // found in the text
  } kWords[] = {
      {"cs", 2250, u"Chyba"},
      {"cs", 2390, u"Průběh instalace"},
      {"cs", 2212, u"Vybraná složka není prázdná."},
      {"cs", 2102, u"Dok&ončit"},
      {"de", 2362, u"Unbekannte Größe"},
      {"es", 2362, u"Tamaño desconocido"},
      {"hu", 2103, u"&Mégse"},
      {"hu", 2359, u"Az összes telepített összetevő javítása"},
      {"hu", 3011, u"valószínűleg"},
      {"it", 2212, u"Se si sceglie SÌ"},
      {"ja", 2801, u"何も行われませんでした。"},
      {"ja", 2103, u"キャンセル(&C)"},
      {"ja", 2390, u"インストールの進行状況"},
      {"ja", 2416, u"システムは既に最新の状態です。"},
      {"nl", 2359, u"Alle geïnstalleerde onderdelen herstellen"},
      {"pl", 2250, u"Błąd"},
      {"pl", 2102, u"&Zakończ"},
      {"pl", 2690, u"upłynęło"},
      {"pl", 2212, u"Jeśli wybierzesz TAK"},
      {"pt_BR", 2212, u"Se escolher NÃO, você poderá"},
  };
  int nChecked = 0;
  for (const auto &word : kWords) {
    if (std::string(word.pszCode) != GetParam().pszCode) continue;
    ++nChecked;
    EXPECT_NE(Text(word.nId, GetParam().wFull).find(word.pszExpected), std::u16string::npos)
        << word.nId << ": " << Utf8(Text(word.nId, GetParam().wFull));
  }
  EXPECT_GT(nChecked, 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, TranslatedTexts, ::testing::ValuesIn(Translations()), LanguageName);
