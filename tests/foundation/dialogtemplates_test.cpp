// The program's dialog templates and page texts in its ten UI languages: every template that
// English has exists in every language, under the LANGID the program asks for, with the same
// controls (ids and classes); the read-me and licence texts exist in every language.  A page
// missing in one language would otherwise only show when a user of that language runs setup.
#include <gtest/gtest.h>

#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "foundation_fixture.h"

namespace {

HMODULE Self() { return GetModuleHandleA(nullptr); }

struct UiLanguage {
  const char *pszCode;
  LANGID wFull;  // what the program asks for (the neutral forms are found through it)
};
const UiLanguage kLanguages[] = {{"cs", 1029}, {"de", 1031}, {"en", 1033}, {"es", 1034}, {"hu", 1038},
                                 {"it", 1040}, {"ja", 1041}, {"nl", 1043}, {"pl", 1045}, {"pt_BR", 1046}};
const LANGID kEnglish = 1033;

// Reads a template's controls: id and class (an atom as "#n", else the name).
class TemplateReader {
public:
  TemplateReader(const BYTE *p, DWORD cb) : m_p(p), m_cb(cb) {}

  bool Read(std::vector<std::string> &controls) {
    bool bEx = Word(0) == 1 && Word(2) == 0xFFFF;
    size_t at = bEx ? 12 : 4;
    DWORD dwStyle = Dword(at);
    at += 4;
    if (!bEx) at += 4;  // the extended style
    WORD nItems = Word(at);
    at += 2 + 8;
    SkipNameOrOrdinal(at);  // menu
    SkipNameOrOrdinal(at);  // class
    SkipString(at);         // caption
    if (dwStyle & DS_SETFONT) {
      at += bEx ? 6 : 2;
      SkipString(at);
    }
    for (WORD i = 0; i < nItems; ++i) {
      at = (at + 3) & ~size_t(3);
      DWORD dwId;
      if (bEx) {
        at += 12 + 8;
        dwId = Dword(at);
        at += 4;
      } else {
        at += 8 + 8;
        dwId = Word(at);
        at += 2;
      }
      std::string strClass = NameOrOrdinal(at);
      SkipNameOrOrdinal(at);  // text
      WORD cbExtra = Word(at);
      at += 2 + cbExtra;
      if (at > m_cb) return false;
      controls.push_back(std::to_string((int)dwId) + " " + strClass);
    }
    return at <= m_cb;
  }

private:
  WORD Word(size_t at) const { return at + 2 <= m_cb ? WORD(m_p[at] | m_p[at + 1] << 8) : 0; }
  DWORD Dword(size_t at) const { return DWORD(Word(at)) | DWORD(Word(at + 2)) << 16; }
  void SkipString(size_t &at) const {
    while (at + 2 <= m_cb && Word(at)) at += 2;
    at += 2;
  }
  void SkipNameOrOrdinal(size_t &at) const {
    if (Word(at) == 0xFFFF)
      at += 4;
    else
      SkipString(at);
  }
  std::string NameOrOrdinal(size_t at) const {
    if (Word(at) == 0xFFFF) return "#" + std::to_string(Word(at + 2));
    std::string str;
    for (; at + 2 <= m_cb && Word(at); at += 2) str += (char)Word(at);
    return str;
  }
  const BYTE *m_p;
  DWORD m_cb;
};

// The controls of a template in a language; false when the template is not found.
bool TemplateControls(UINT nId, LANGID wLanguage, std::vector<std::string> &controls) {
  HRSRC hRes = FindResourceExA(Self(), RT_DIALOG, MAKEINTRESOURCEA(nId), wLanguage);
  HGLOBAL hData = hRes ? LoadResource(Self(), hRes) : nullptr;
  const BYTE *p = hData ? (const BYTE *)LockResource(hData) : nullptr;
  if (!p) return false;
  TemplateReader reader(p, SizeofResource(Self(), hRes));
  EXPECT_TRUE(reader.Read(controls)) << "template " << nId << " of language " << wLanguage << " is damaged";
  return true;
}

// The templates English has, by id.
std::map<UINT, std::vector<std::string>> EnglishTemplates() {
  std::map<UINT, std::vector<std::string>> templates;
  for (UINT nId = 1; nId < 1000; ++nId) {
    std::vector<std::string> controls;
    if (TemplateControls(nId, kEnglish, controls)) templates[nId] = controls;
  }
  return templates;
}

TEST(DialogTemplatesTest, EveryTemplateInEveryLanguageWithTheSameControls) {
  std::map<UINT, std::vector<std::string>> english = EnglishTemplates();
  // The wizard's pages at least: welcome, destination, information, finish, install type and
  // components, licence, read me, summary.
  for (UINT nPage : {251u, 252u, 253u, 254u, 255u, 258u, 259u, 265u}) EXPECT_TRUE(english.count(nPage)) << nPage;
  for (const UiLanguage &lang : kLanguages) {
    for (const auto &entry : english) {
      std::vector<std::string> controls;
      if (!TemplateControls(entry.first, lang.wFull, controls)) {
        ADD_FAILURE() << "template " << entry.first << " is missing in " << lang.pszCode;
        continue;
      }
      EXPECT_EQ(controls, entry.second) << "template " << entry.first << " in " << lang.pszCode;
    }
  }
}

TEST(DialogTemplatesTest, ReadmeAndLicenceTextsInEveryLanguage) {
  for (const UiLanguage &lang : kLanguages) {
    for (UINT nId : {24000u, 24001u}) {
      HRSRC hRes = FindResourceExA(Self(), RT_RCDATA, MAKEINTRESOURCEA(nId), lang.wFull);
      ASSERT_NE(hRes, nullptr) << nId << " in " << lang.pszCode;
      DWORD cb = SizeofResource(Self(), hRes);
      const char *p = (const char *)LockResource(LoadResource(Self(), hRes));
      ASSERT_GT(cb, 100u);
      // Text for a multi-line edit: lines end with CR LF, and the resource has no NUL at all.
      std::string strText(p, cb);
      EXPECT_EQ(strText.find('\0'), std::string::npos) << nId << " in " << lang.pszCode;
      EXPECT_EQ(strText.substr(cb - 2), "\r\n") << nId << " in " << lang.pszCode;
    }
  }
}

}  // namespace
