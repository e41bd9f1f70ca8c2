// Rich text for the rich edit control: character formats, and reading and writing RTF.
#ifndef W32_SRC_RTF_H
#define W32_SRC_RTF_H

#include <windows.h>

#include <stdint.h>

#include <string>
#include <vector>

namespace w32::re {

struct CharFormat {
  std::string strFace = "MS Sans Serif";
  LONG yHeight = 160;  // twips
  bool bBold = false, bItalic = false, bUnderline = false, bStrike = false;
  bool bAutoColor = true;
  COLORREF cr = 0;
  BYTE bCharset = DEFAULT_CHARSET;
  bool operator==(const CharFormat &o) const {
    return strFace == o.strFace && yHeight == o.yHeight && bBold == o.bBold && bItalic == o.bItalic &&
           bUnderline == o.bUnderline && bStrike == o.bStrike && bAutoColor == o.bAutoColor && (bAutoColor || cr == o.cr) &&
           bCharset == o.bCharset;
  }
};

// Text with a format per character; paragraphs end with '\r'.  A character's format is an
// index into the text's table of distinct formats, so that a long text with a few formats (a
// log of many thousand lines) stays small and runs of one format compare as numbers.
struct RichText {
  std::u16string text;
  std::vector<uint32_t> fmt;       // one per character of text: an index into table
  std::vector<CharFormat> table;   // the distinct formats

  const CharFormat &At(size_t i) const { return table[fmt[i]]; }
  // The index of a format in the table, added when it is not there yet.
  uint32_t Intern(const CharFormat &f);
  void Append(const std::u16string &s, const CharFormat &f) {
    uint32_t n = Intern(f);
    text += s;
    fmt.insert(fmt.end(), s.size(), n);
  }
  void Append(char16_t c, uint32_t nFormat) {
    text += c;
    fmt.push_back(nFormat);
  }
  // Characters [a, b) replaced by another text's.
  void Replace(size_t a, size_t b, const RichText &t);
  // Characters [a, b) as a text of their own.
  RichText Sub(size_t a, size_t b) const;
  void Truncate(size_t n);
  // Every character, and the table, given one format.
  void SetAll(const CharFormat &f);
  // Each character of [a, b) given the format that the function makes of its own.
  template <typename Fn>
  void Apply(size_t a, size_t b, Fn fn) {
    std::vector<uint32_t> mapped(table.size(), UINT32_MAX);
    for (size_t i = a; i < b && i < fmt.size(); ++i) {
      uint32_t nOld = fmt[i];
      if (mapped[nOld] == UINT32_MAX) {
        CharFormat f = table[nOld];
        fn(f);
        uint32_t nNew = Intern(f);
        if (mapped.size() < table.size()) mapped.resize(table.size(), UINT32_MAX);
        mapped[nOld] = nNew;
      }
      fmt[i] = mapped[nOld];
    }
  }
};

// Reads RTF (raw bytes; "\'hh" and bytes above 0x7F in the code page of \ansicpg or of the
// font's character set, 1252 unless said).  The defaults format what no group formats.  An
// unterminated group at the end is taken as it is.
RichText ParseRtf(const std::string &rtf, const CharFormat &defaults);
// Writes RTF (\rtf1\ansi with a font table, a colour table, \viewkind4).
std::string WriteRtf(const RichText &t);
// Is a text RTF ("{\rtf" at its start)?
bool IsRtf(const std::string &s);

}  // namespace w32::re

#endif
