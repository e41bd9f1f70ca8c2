// The program's dialog templates in its ten UI languages: every English template exists under
// the LANGID the program asks for, with the English template's size and controls (ids and
// classes, in order), so that no page of a language is missing or different.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation_fixture.h"

namespace {

HMODULE Self() { return GetModuleHandleA(nullptr); }

struct UiLanguage {
  const char *pszCode;
  LANGID wRequested;  // what the program asks for
};

const UiLanguage kLanguages[] = {{"cs", 1029}, {"de", 1031}, {"es", 1034}, {"hu", 1038}, {"it", 1040},
                                 {"ja", 1041}, {"nl", 1043}, {"pl", 1045}, {"pt_BR", 1046}};

void PrintTo(const UiLanguage &lang, std::ostream *os) { *os << lang.pszCode; }

// What a template says about itself, as a text: "320x244 5000:Static 5001:Static ...".
class TemplateReader {
public:
  explicit TemplateReader(const BYTE *p) : m_p(p) {}

  std::string Describe() {
    bool bEx = Word(0) == 1 && Word(2) == 0xFFFF;
    size_t o = bEx ? 4 + 4 : 0;  // version, signature, help id
    DWORD dwStyle;
    if (bEx) {
      o += 4;  // extended style
      dwStyle = Dword(o);
      o += 4;
    } else {
      dwStyle = Dword(o);
      o += 8;  // style, extended style
    }
    WORD nItems = Word(o);
    std::string str = std::to_string((short)Word(o + 6)) + "x" + std::to_string((short)Word(o + 8));
    o += 10;
    o = SkipText(o);  // menu
    o = SkipText(o);  // class
    o = SkipText(o);  // caption
    if (dwStyle & DS_SETFONT) {
      o += bEx ? 6 : 2;  // size (and weight, italic, character set)
      o = SkipText(o);
    }
    for (WORD i = 0; i < nItems; ++i) {
      o = (o + 3) & ~size_t(3);
      o += bEx ? 12 : 8;  // (help id,) styles
      o += 8;             // position and size
      int nId = bEx ? (int)Dword(o) : (short)Word(o);
      o += bEx ? 4 : 2;
      std::string strClass = Text(o);
      o = SkipText(o);
      o = SkipText(o);  // title
      o += 2 + Word(o);
      str += " " + std::to_string(nId) + ":" + strClass;
    }
    return str;
  }

private:
  WORD Word(size_t o) const { return (WORD)(m_p[o] | m_p[o + 1] << 8); }
  DWORD Dword(size_t o) const { return Word(o) | (DWORD)Word(o + 2) << 16; }
  // A name or an ordinal (0xFFFF and the number).
  size_t SkipText(size_t o) const {
    if (Word(o) == 0xFFFF) return o + 4;
    while (Word(o)) o += 2;
    return o + 2;
  }
  std::string Text(size_t o) const {
    if (Word(o) == 0xFFFF) return "#" + std::to_string(Word(o + 2));
    std::string str;
    for (; Word(o); o += 2) str += (char)Word(o);
    return str;
  }
  const BYTE *m_p;
};

std::string Describe(UINT nId, LANGID wLanguage) {
  HRSRC hRes = FindResourceExA(Self(), RT_DIALOG, MAKEINTRESOURCEA(nId), wLanguage);
  if (!hRes) return "missing";
  return TemplateReader((const BYTE *)LockResource(LoadResource(Self(), hRes))).Describe();
}

const std::vector<UINT> &EnglishTemplates() {
  static const std::vector<UINT> ids = [] {
    std::vector<UINT> v;
    for (UINT n = 1; n < 4096; ++n)
      if (FindResourceExA(Self(), RT_DIALOG, MAKEINTRESOURCEA(n), 1033)) v.push_back(n);
    return v;
  }();
  return ids;
}

class DialogTemplatesTest : public ::testing::TestWithParam<UiLanguage> {};

TEST(DialogTemplatesEnglishTest, HasTheProgressWindows) {
  const std::vector<UINT> &ids = EnglishTemplates();
  for (UINT n : {256u, 263u}) EXPECT_NE(std::find(ids.begin(), ids.end(), n), ids.end()) << n;
  EXPECT_EQ(Describe(263, 1033).substr(0, 8), "268x148 ");
  EXPECT_EQ(Describe(256, 1033).substr(0, 8), "320x244 ");
}

TEST_P(DialogTemplatesTest, EveryTemplateWithTheEnglishControls) {
  for (UINT n : EnglishTemplates()) EXPECT_EQ(Describe(n, GetParam().wRequested), Describe(n, 1033)) << "template " << n;
}

INSTANTIATE_TEST_SUITE_P(UiLanguages, DialogTemplatesTest, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<UiLanguage> &info) { return std::string(info.param.pszCode); });

}  // namespace
