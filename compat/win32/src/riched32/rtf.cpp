// RTF for the rich edit control: the reading and writing of the part of RTF that formats text
// (fonts, sizes, bold, italic, underline, strike-through, colours, paragraphs, tabs, special
// characters and Unicode), skipping what describes anything else (pictures, objects, style
// sheets, document information).
#include "rtf.h"

#include "gdi32/gdi.h"
#include "kernel32/codepage.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>

namespace w32::re {

namespace {

// Reads RTF into text with a format per character, and writes such text back as RTF. The parser
// makes one pass over the bytes: control words change the state on top of a group stack, while
// text waits first as undecoded bytes, then as UTF-16, and reaches the result as a run with a
// single format. Waiting text must therefore be flushed before the format, group or font it
// belongs to changes. The writer goes over the formats first to number fonts and colours, then
// builds the body, and puts the header with both tables in front.
struct Font {
  std::string strFace;
  int nCharset = DEFAULT_CHARSET;
};

// Opening a group pushes a copy of this and closing it pops the copy, so formats, destination and
// skipping are inherited by nested groups and end with the group that set them.
struct GroupState {
  CharFormat fmt;
  int nFont = -1;
  bool bSkip = false;   // a destination that is not text
  int nDest = 0;        // 1 font table, 2 colour table
  int nUnicodeSkip = 1;
};

class Parser {
public:
  Parser(const std::string &rtf, const CharFormat &defaults) : m_s(rtf), m_defaults(defaults) {}

  RichText Run() {
    GroupState root;
    root.fmt = m_defaults;
    m_stack.push_back(root);
    while (m_i < m_s.size()) {
      char c = m_s[m_i];
      if (c == '{') {
        ++m_i;
        Flush();
        m_stack.push_back(m_stack.back());
        // Inside the font table a nested group starts a new entry, so nothing of the one before
        // leaks into it.
        if (m_stack.back().nDest == 1) m_fontEntry = Font();
        continue;
      }
      if (c == '}') {
        ++m_i;
        Flush();
        // Stores an entry that had no closing semicolon. After "Arial;" the face has already been
        // stored and emptied, so the entry is not stored twice.
        if (m_stack.back().nDest == 1 && !m_fontEntry.strFace.empty()) EndFontEntry();
        // The root state stays on the stack even with surplus closing braces, because Top() needs
        // an element.
        if (m_stack.size() > 1) m_stack.pop_back();
        // Flush() has just set this to the format of the group being closed; the text that follows
        // belongs to the enclosing one.
        m_formatOfPending = Top().fmt;
        continue;
      }
      if (c == '\\') {
        ControlWord();
        continue;
      }
      ++m_i;
      // Line breaks in the source are layout, not text; paragraphs come from control words.
      if (c == '\r' || c == '\n') continue;
      Byte(BYTE(c));
    }
    Flush();
    return m_out;
  }

private:
  GroupState &Top() { return m_stack.back(); }

  // The character set of the current font decides. An unknown font, or a character set for which
  // no code page is returned, falls back to the document's code page.
  UINT CodePage() {
    const GroupState &g = m_stack.back();
    if (g.nFont >= 0) {
      auto it = m_fonts.find(g.nFont);
      if (it != m_fonts.end())
        if (UINT n = gdi::CodePageOfCharset(BYTE(it->second.nCharset))) return n;
    }
    return m_nAnsiCp;
  }

  void Byte(BYTE b) {
    GroupState &g = Top();
    if (g.nDest == 1) {
      if (b == ';') EndFontEntry();
      else m_fontEntry.strFace += char(b);
      return;
    }
    if (g.nDest == 2) {
      if (b == ';') {
        // Each semicolon closes an entry, so the index in m_colors is the number \cf uses.
        // "{\colortbl ;\red255;}" stores 0 at index 0 and 0x0000FF at index 1.
        m_colors.push_back(m_nColor);
        m_nColor = 0;
      }
      return;
    }
    if (g.bSkip) return;
    // Bytes are collected instead of being decoded singly, since a character of a double-byte code
    // page arrives as two of them.
    m_bytes += char(b);
  }

  void Unit(char16_t c) {
    if (Top().bSkip || Top().nDest) return;
    // Bytes read earlier must be decoded first, or this character would overtake them.
    FlushBytes();
    m_pending += c;
  }

  void FlushBytes() {
    if (m_bytes.empty()) return;
    m_pending += CodePageToWide(m_bytes.data(), ptrdiff_t(m_bytes.size()), CodePage());
    m_bytes.clear();
  }

  void Flush() {
    FlushBytes();
    // Uses the format noted when the run began. Word() has already altered the group's format by
    // the time it calls ChangeFormat(), so Top().fmt would be the new one here.
    if (!m_pending.empty()) m_out.Append(m_pending, m_formatOfPending);
    m_pending.clear();
    if (!m_stack.empty()) m_formatOfPending = Top().fmt;
  }

  // The format changes: what came before keeps the old one.
  void ChangeFormat() {
    Flush();
    m_formatOfPending = Top().fmt;
  }

  void EndFontEntry() {
    std::string face = m_fontEntry.strFace;
    while (!face.empty() && (face.back() == ' ' || face.back() == ';')) face.pop_back();
    while (!face.empty() && face.front() == ' ') face.erase(0, 1);
    // The key is the number of the last \f read in the table; a repeated number replaces the
    // earlier font.
    m_fonts[m_nFontEntry] = Font{face, m_fontEntry.nCharset};
    m_fontEntry = Font();
  }

  // Handles both forms: a backslash with one other character, or a word of letters with an
  // optional signed number. "\fs20 Hi" gives the word "fs" with 20, and "Hi" is left as text.
  void ControlWord() {
    ++m_i;  // the backslash
    if (m_i >= m_s.size()) return;
    char c = m_s[m_i];
    if (!isalpha((unsigned char)c)) {
      ++m_i;
      switch (c) {
        case '\\': case '{': case '}': Byte(BYTE(c)); return;
        case '~': Unit(0xA0); return;
        case '-': return;  // optional hyphen
        case '_': Unit(0x2011); return;
        case '*': Top().bSkip = true; return;
        case '\'': {
          if (m_i + 2 > m_s.size()) return;
          char hex[3] = {m_s[m_i], m_s[m_i + 1], 0};
          m_i += 2;
          if (m_nSkip > 0) {
            --m_nSkip;
            return;
          }
          Byte(BYTE(strtol(hex, nullptr, 16)));
          return;
        }
        case '\r': case '\n': Paragraph(); return;
        default: return;
      }
    }
    std::string word;
    while (m_i < m_s.size() && isalpha((unsigned char)m_s[m_i])) word += m_s[m_i++];
    bool bHasParam = false;
    long n = 0;
    if (m_i < m_s.size() && (m_s[m_i] == '-' || isdigit((unsigned char)m_s[m_i]))) {
      size_t nStart = m_i;
      if (m_s[m_i] == '-') ++m_i;
      while (m_i < m_s.size() && isdigit((unsigned char)m_s[m_i])) ++m_i;
      n = strtol(m_s.substr(nStart, m_i - nStart).c_str(), nullptr, 10);
      bHasParam = true;
    }
    // One space belongs to the control word; further spaces are text.
    if (m_i < m_s.size() && m_s[m_i] == ' ') ++m_i;  // the delimiter
    Word(word, bHasParam, n);
  }

  void Paragraph() {
    if (Top().bSkip || Top().nDest) return;
    FlushBytes();
    m_pending += u'\r';
  }

  // The order of the tests matters. Destinations come first, then the words of the two tables,
  // because "f" names the entry being defined inside the font table but selects a font for text
  // elsewhere.
  void Word(const std::string &w, bool bParam, long n) {
    GroupState &g = Top();
    // Destinations.
    if (w == "fonttbl") {
      g.nDest = 1;
      return;
    }
    if (w == "colortbl") {
      g.nDest = 2;
      m_nColor = 0;
      return;
    }
    if (w == "stylesheet" || w == "info" || w == "pict" || w == "object" || w == "header" || w == "footer" ||
        w == "headerl" || w == "headerr" || w == "footerl" || w == "footerr" || w == "footnote" || w == "xe" ||
        w == "listtable" || w == "listoverridetable" || w == "rsidtbl" || w == "generator" || w == "themedata" ||
        w == "colorschememapping" || w == "latentstyles" || w == "datastore" || w == "fldinst") {
      g.bSkip = true;
      return;
    }
    if (g.nDest == 1) {
      if (w == "f") m_nFontEntry = int(n);
      else if (w == "fcharset") m_fontEntry.nCharset = int(n);
      return;
    }
    if (g.nDest == 2) {
      // A COLORREF holds red in the low byte, then green, then blue: 255, 128, 0 becomes 0x0080FF.
      if (w == "red") m_nColor = (m_nColor & 0xFFFF00) | (n & 0xFF);
      else if (w == "green") m_nColor = (m_nColor & 0xFF00FF) | ((n & 0xFF) << 8);
      else if (w == "blue") m_nColor = (m_nColor & 0x00FFFF) | ((n & 0xFF) << 16);
      return;
    }
    if (w == "ansicpg") {
      m_nAnsiCp = UINT(n);
      return;
    }
    if (w == "uc") {
      g.nUnicodeSkip = int(n);
      return;
    }
    if (w == "u") {
      // The number is a signed 16-bit value, so -3913 stands for 65536 - 3913 = 61623, which is
      // 0xF0B7.
      Unit(char16_t(n < 0 ? n + 65536 : n));
      m_nSkip = g.nUnicodeSkip;
      SkipFallback();
      return;
    }
    if (w == "par" || w == "line" || w == "sect" || w == "page") {
      Paragraph();
      return;
    }
    if (w == "tab") {
      Unit(u'\t');
      return;
    }
    static const struct {
      const char *psz;
      char16_t c;
    } kChars[] = {{"emdash", 0x2014}, {"endash", 0x2013}, {"bullet", 0x2022}, {"lquote", 0x2018},
                  {"rquote", 0x2019}, {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"emspace", 0x2003},
                  {"enspace", 0x2002}};
    for (const auto &k : kChars)
      if (w == k.psz) {
        Unit(k.c);
        return;
      }
    // A switch without a number turns the property on, as does a number other than 0: "\b" and
    // "\b1" set bold, "\b0" clears it.
    bool bOn = !bParam || n != 0;
    CharFormat &f = g.fmt;
    if (w == "plain") {
      f = m_defaults;
      g.nFont = -1;
    } else if (w == "b") {
      f.bBold = bOn;
    } else if (w == "i") {
      f.bItalic = bOn;
    } else if (w == "ul") {
      f.bUnderline = bOn;
    } else if (w == "ulnone") {
      f.bUnderline = false;
    } else if (w == "strike") {
      f.bStrike = bOn;
    } else if (w == "fs") {
      f.yHeight = LONG(n) * 10;  // half-points to twips
    } else if (w == "f") {
      // The bytes so far belong to the old font and must be decoded with its code page before
      // nFont changes.
      FlushBytes();
      g.nFont = int(n);
      auto it = m_fonts.find(int(n));
      if (it != m_fonts.end()) {
        f.strFace = it->second.strFace;
        f.bCharset = BYTE(it->second.nCharset);
      }
    } else if (w == "cf") {
      // Number 0 and numbers outside the table mean the automatic colour.
      if (n > 0 && size_t(n) < m_colors.size()) {
        f.bAutoColor = false;
        f.cr = m_colors[size_t(n)];
      } else {
        f.bAutoColor = true;
      }
    } else {
      return;  // a word that changes nothing the control shows
    }
    ChangeFormat();
  }

  // The characters that stand in for a \u character where Unicode is not read.
  void SkipFallback() {
    while (m_nSkip > 0 && m_i < m_s.size()) {
      char c = m_s[m_i];
      if (c == '\\' && m_i + 1 < m_s.size() && m_s[m_i + 1] == '\'') {
        m_i += 4;
      } else if (c == '{' || c == '}' || c == '\\') {
        break;
      } else {
        ++m_i;
      }
      --m_nSkip;
    }
    m_nSkip = 0;
  }

  // Only a reference, so the string must outlive the parser.
  const std::string &m_s;
  CharFormat m_defaults;
  size_t m_i = 0;
  std::vector<GroupState> m_stack;
  std::map<int, Font> m_fonts;
  Font m_fontEntry;
  int m_nFontEntry = 0;
  std::vector<COLORREF> m_colors;
  COLORREF m_nColor = 0;
  UINT m_nAnsiCp = 1252;
  int m_nSkip = 0;
  // Undecoded bytes; in reading order they follow what is in m_pending.
  std::string m_bytes;
  std::u16string m_pending;
  CharFormat m_formatOfPending;
  RichText m_out;
};

int CharsetOfCodePage(UINT n) {
  switch (n) {
    case 932: return SHIFTJIS_CHARSET;
    case 1250: return EASTEUROPE_CHARSET;
    case 1251: return RUSSIAN_CHARSET;
    default: return ANSI_CHARSET;
  }
}

}  // namespace

// A text shorter than five characters compares unequal, so an empty one is not RTF.
bool IsRtf(const std::string &s) { return s.compare(0, 5, "{\\rtf") == 0; }

RichText ParseRtf(const std::string &rtf, const CharFormat &defaults) { return Parser(rtf, defaults).Run(); }

// Needs one format for each character of the text, as both are read with the same index.
std::string WriteRtf(const RichText &t) {
  std::vector<std::string> faces;
  std::vector<int> charsets;
  std::vector<COLORREF> colors;
  auto fontIndex = [&](const CharFormat &f) {
    for (size_t i = 0; i < faces.size(); ++i)
      if (faces[i] == f.strFace) return int(i);
    faces.push_back(f.strFace);
    charsets.push_back(f.bCharset == DEFAULT_CHARSET ? CharsetOfCodePage(GetACP()) : f.bCharset);
    return int(faces.size()) - 1;
  };
  auto colorIndex = [&](const CharFormat &f) {
    // Numbers start at 1 for explicit colours because 0 is the automatic one; the empty first
    // entry of the colour table keeps the two in step.
    if (f.bAutoColor) return 0;
    for (size_t i = 0; i < colors.size(); ++i)
      if (colors[i] == f.cr) return int(i) + 1;
    colors.push_back(f.cr);
    return int(colors.size());
  };
  for (const CharFormat &f : t.formats) {
    fontIndex(f);
    colorIndex(f);
  }
  // Without text there are no formats, yet \deff0 needs a font 0 to refer to.
  if (faces.empty()) fontIndex(CharFormat());
  std::string body;
  const CharFormat *pLast = nullptr;
  for (size_t i = 0; i < t.text.size(); ++i) {
    const CharFormat &f = t.formats[i];
    // Formatting is written just where it differs from the last written. It names every property,
    // on or off, so no groups are needed, and its final space keeps a following digit from being
    // read as a number.
    if (!pLast || !(f == *pLast)) {
      body += "\\f" + std::to_string(fontIndex(f)) + "\\fs" + std::to_string(f.yHeight / 10) +
              "\\cf" + std::to_string(colorIndex(f)) + (f.bBold ? "\\b" : "\\b0") + (f.bItalic ? "\\i" : "\\i0") +
              (f.bUnderline ? "\\ul" : "\\ulnone") + (f.bStrike ? "\\strike" : "\\strike0") + " ";
      pLast = &f;
    }
    char16_t c = t.text[i];
    if (c == u'\r') {
      body += "\\par\r\n";
    } else if (c == u'\n') {
      continue;
    } else if (c == u'\t') {
      body += "\\tab ";
    } else if (c == u'\\' || c == u'{' || c == u'}') {
      body += '\\';
      body += char(c);
    } else if (c < 0x80) {
      body += char(c);
    } else {
      std::string ansi = WideToCodePage(&c, 1, CP_ACP);
      std::u16string back = CodePageToWide(ansi.data(), ptrdiff_t(ansi.size()), CP_ACP);
      if (back.size() == 1 && back[0] == c) {
        for (unsigned char b : ansi) {
          char sz[8];
          snprintf(sz, sizeof sz, "\\'%02x", b);
          body += sz;
        }
      } else {
        body += "\\u" + std::to_string(int(short(c))) + "?";
      }
    }
  }
  std::string out = "{\\rtf1\\ansi\\ansicpg" + std::to_string(GetACP()) + "\\deff0{\\fonttbl";
  for (size_t i = 0; i < faces.size(); ++i)
    out += "{\\f" + std::to_string(i) + "\\fnil\\fcharset" + std::to_string(charsets[i]) + " " + faces[i] + ";}";
  out += "}\r\n";
  if (!colors.empty()) {
    out += "{\\colortbl ;";
    for (COLORREF c : colors)
      out += "\\red" + std::to_string(GetRValue(c)) + "\\green" + std::to_string(GetGValue(c)) + "\\blue" +
             std::to_string(GetBValue(c)) + ";";
    out += "}\r\n";
  }
  out += "\\viewkind4\\uc1\\pard" + body + "}\r\n";
  return out;
}

}  // namespace w32::re
