// Rich text for the rich edit control: character formats, and reading and writing RTF.
#ifndef W32_SRC_RTF_H
#define W32_SRC_RTF_H

#include <windows.h>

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

// Text with a format per character; paragraphs end with '\r'.
struct RichText {
  std::u16string text;
  std::vector<CharFormat> formats;  // one per character of text
  void Append(const std::u16string &s, const CharFormat &f) {
    text += s;
    formats.insert(formats.end(), s.size(), f);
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
