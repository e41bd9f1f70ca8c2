// Fonts: the Windows faces and the Debian fonts that stand in for them, logical fonts, text
// metrics, the font families the simulated Windows has, and character sets.
//
// Arial, MS Sans Serif, MS Shell Dlg and the like are Liberation Sans, Times New Roman is
// Liberation Serif, Courier New Liberation Mono (all three metric-compatible), Tahoma and
// Verdana are DejaVu Sans (Condensed for Tahoma), the Japanese faces IPA Gothic.  Metrics come
// from the font's own tables the way Windows computes them (the OS/2 table's Windows ascent,
// descent and average width, scaled to the em and rounded), so that dialog units and text
// extents come out as they do on Windows for a metric-compatible face.
#include "gdi.h"

#include "kernel32/codepage.h"
#include "kernel32/errors.h"
#include "machine/machine.h"

#include <pango/pangocairo.h>
#include <hb.h>

#include <math.h>
#include <string.h>
#include <strings.h>

namespace w32::gdi {

namespace {

// One Windows face name and the family asked of pango in its place. Both strings are UTF-8, as
// PangoFamily compares with a name already converted from the font's code page.
struct FaceMapping {
  const char *pszFace;  // Windows face, UTF-8
  const char *pszPango;
};

// Searched from the top without regard to ASCII case, the first match winning. A face listed here
// can be selected but is not enumerated unless Families() has it too.
const FaceMapping kFaces[] = {
    {"MS Sans Serif", "Liberation Sans"},
    {"MS Shell Dlg", "Liberation Sans"},
    {"MS Shell Dlg 2", "DejaVu Sans Condensed"},
    {"Microsoft Sans Serif", "Liberation Sans"},
    {"Arial", "Liberation Sans"},
    {"Helv", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"System", "Liberation Sans"},
    {"Small Fonts", "Liberation Sans"},
    {"Arial Narrow", "Liberation Sans Narrow"},
    {"Tahoma", "DejaVu Sans Condensed"},
    {"Verdana", "DejaVu Sans"},
    {"Segoe UI", "DejaVu Sans Condensed"},
    {"Trebuchet MS", "DejaVu Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},
    {"MS Serif", "Liberation Serif"},
    {"Tms Rmn", "Liberation Serif"},
    {"Georgia", "DejaVu Serif"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
    {"Fixedsys", "Liberation Mono"},
    {"Terminal", "Liberation Mono"},
    {"Lucida Console", "DejaVu Sans Mono"},
    {"Consolas", "DejaVu Sans Mono"},
    {"MS Gothic", "IPAGothic"},
    {"MS PGothic", "IPAPGothic"},
    {"MS UI Gothic", "IPAPGothic"},
    {"MS Mincho", "IPAGothic"},
    {"MS PMincho", "IPAPGothic"},
    {"\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF", "IPAGothic"},  // ＭＳ ゴシック
    {"\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF", "IPAPGothic"},  // ＭＳ Ｐゴシック
    {"Symbol", "DejaVu Sans"},
    {"Wingdings", "DejaVu Sans"},
    {"Marlett", "DejaVu Sans"},
};

// Glyphs a face lacks come from these, in order.
const char kFallback[] = ",IPAPGothic,DejaVu Sans";

// Either sign is enough: a Japanese ANSI code page or a Japanese system language. It decides
// whether EnumFontFamiliesExA offers the Japanese faces.
bool IsJapaneseMachine() {
  const W32Profile &p = CurrentProfile();
  return p.nAnsiCodePage == 932 || PRIMARYLANGID(p.wSystemLanguage) == LANG_JAPANESE;
}

// Ties together the three ways Windows names a character set, so that TranslateCharsetInfo can go
// from any one of them to the others.
struct CharsetCodePage {
  BYTE bCharset;
  UINT nCodePage;
  DWORD dwFontSig;  // bit of the code-page field of FONTSIGNATURE
};

// The order matters for font signatures with several bits set: TranslateCharsetInfo returns the
// first entry that matches.
const CharsetCodePage kCharsets[] = {
    {ANSI_CHARSET, 1252, 0x1},          {EASTEUROPE_CHARSET, 1250, 0x2}, {RUSSIAN_CHARSET, 1251, 0x4},
    {GREEK_CHARSET, 1253, 0x8},         {TURKISH_CHARSET, 1254, 0x10},   {HEBREW_CHARSET, 1255, 0x20},
    {ARABIC_CHARSET, 1256, 0x40},       {BALTIC_CHARSET, 1257, 0x80},    {VIETNAMESE_CHARSET, 1258, 0x100},
    {THAI_CHARSET, 874, 0x10000},       {SHIFTJIS_CHARSET, 932, 0x20000}, {GB2312_CHARSET, 936, 0x40000},
    {HANGUL_CHARSET, 949, 0x80000},     {CHINESEBIG5_CHARSET, 950, 0x100000},
    {SYMBOL_CHARSET, CP_SYMBOL, 0x80000000},
};

// The character set of the machine's ANSI code page (what a font of DEFAULT_CHARSET gets).
BYTE MachineCharset() {
  UINT nAcp = CurrentProfile().nAnsiCodePage;
  for (const auto &c : kCharsets)
    if (c.nCodePage == nAcp) return c.bCharset;
  // A code page without an entry in the table falls back to the Western character set.
  return ANSI_CHARSET;
}

std::string FaceUtf8(const LOGFONTA &lf) {
  // The length is bounded because a face name may fill the array without a terminator.
  size_t n = strnlen(lf.lfFaceName, LF_FACESIZE);
  // The name of a Shift-JIS font is read as code page 932 whatever the machine's own code page, so
  // the full-width Japanese names match their entries in kFaces.
  UINT nCp = lf.lfCharSet == SHIFTJIS_CHARSET ? 932 : CP_ACP;
  std::u16string wide = CodePageToWide(lf.lfFaceName, ptrdiff_t(n), nCp);
  return WideToCodePage(wide.data(), ptrdiff_t(wide.size()), CP_UTF8);
}

// Tries the face name first, then falls back on the character set, the pitch and the family in
// turn. kFallback begins with a comma, so appending it gives a pango family list such as
// "Liberation Sans,IPAPGothic,DejaVu Sans".
std::string PangoFamily(const LOGFONTA &lf) {
  std::string strFace = FaceUtf8(lf);
  for (const FaceMapping &m : kFaces)
    if (strcasecmp(m.pszFace, strFace.c_str()) == 0) return std::string(m.pszPango) + kFallback;
  // The low two bits hold the pitch and the high four the family, so each is masked out before it
  // is compared.
  BYTE bFamily = lf.lfPitchAndFamily & 0xF0, bPitch = lf.lfPitchAndFamily & 0x3;
  // Tested before the pitch alone: a fixed-pitch Shift-JIS font with an unknown face must get
  // IPAGothic and not Liberation Mono.
  if (lf.lfCharSet == SHIFTJIS_CHARSET) return std::string(bPitch == FIXED_PITCH ? "IPAGothic" : "IPAPGothic") + kFallback;
  if (bPitch == FIXED_PITCH || bFamily == FF_MODERN) return std::string("Liberation Mono") + kFallback;
  if (bFamily == FF_ROMAN) return std::string("Liberation Serif") + kFallback;
  return std::string("Liberation Sans") + kFallback;
}

struct Context {
  PangoFontMap *pMap = nullptr;
  PangoContext *pContext = nullptr;
};

// Made on first use and kept until the process ends. Measuring and drawing share this one context,
// so text widths and drawn text come from the same font map and hinting.
Context &TheContext() {
  static Context *s_p = [] {
    auto *p = new Context;
    p->pMap = pango_cairo_font_map_new();
    p->pContext = pango_font_map_create_context(p->pMap);
    pango_cairo_context_set_resolution(p->pContext, 96);
    cairo_font_options_t *opts = cairo_font_options_create();
    cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_FULL);
    // Hinted metrics round glyph advances to whole pixels, which suits the integer widths handed
    // to callers.
    cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(p->pContext, opts);
    cairo_font_options_destroy(opts);
    return p;
  }();
  return *s_p;
}

// Font tables are big-endian. Going through uint8_t stops a byte of 0x80 or more from being
// sign-extended into the high half. The result is signed, so FF 00 reads as -256; unsigned fields
// need a cast at the caller.
int16_t ReadBE16(const char *p) { return int16_t((uint8_t(p[0]) << 8) | uint8_t(p[1])); }

// Values in font units, with the defaults that stand when a table is missing. bValid covers the
// OS/2 ascent and descent only; the hhea values stay 0 when that table cannot be read.
struct TableMetrics {
  bool bValid = false;
  double dUpem = 2048, dWinAscent = 0, dWinDescent = 0, dAvgWidth = 0, dLineGap = 0, dHheaAscent = 0,
         dHheaDescent = 0;
};

// The average character width as the OS/2 table of Windows' own faces gives it (tables before
// version 3): the lowercase letters and the space weighted by their frequency in English text.
// Newer tables (Liberation, DejaVu) average all glyphs, which would make the substitutes'
// average width (and with it the dialog units of some programs) differ from the faces they
// stand in for.  In font units; 0 when a letter is missing.
double WeightedAverageWidth(hb_face_t *face, double dUpem) {
  // The weights are for a to z and then the space, and add up to 1000, hence the division at the
  // end. If all 27 glyphs were 1200 units wide, the result would be 1200.
  static const int kWeights[27] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6, 35, 20, 56,
                                   56, 17, 4,  49, 56,  71, 31, 10, 18, 3, 18, 2, 166};
  hb_font_t *font = hb_font_create(face);
  // With the scale set to the units per em, HarfBuzz returns the advances in font units, the unit
  // that ReadTables stores.
  hb_font_set_scale(font, int(dUpem), int(dUpem));
  double dSum = 0;
  for (int i = 0; i < 27; ++i) {
    hb_codepoint_t glyph;
    // A face without one of these characters cannot give a meaningful average. The 0 makes
    // ReadTables use the average width from the OS/2 table instead.
    if (!hb_font_get_nominal_glyph(font, i < 26 ? hb_codepoint_t('a' + i) : ' ', &glyph)) {
      hb_font_destroy(font);
      return 0;
    }
    dSum += double(hb_font_get_glyph_h_advance(font, glyph)) * kWeights[i];
  }
  hb_font_destroy(font);
  return dSum / 1000;
}

// The OS/2 and hhea values of the face pango chose for a description.
TableMetrics ReadTables(PangoFontDescription *desc) {
  TableMetrics m;
  // Loading may fail, and then the defaults go back with bValid false, which sends EnsureMetrics
  // to its fixed proportions.
  PangoFont *font = pango_font_map_load_font(TheContext().pMap, TheContext().pContext, desc);
  if (!font) return m;
  // This HarfBuzz font belongs to the pango font and is not released here; it and its face must
  // not be used after the unref at the end.
  hb_font_t *hb = pango_font_get_hb_font(font);
  hb_face_t *face = hb ? hb_font_get_face(hb) : nullptr;
  if (face) {
    m.dUpem = hb_face_get_upem(face);
    hb_blob_t *os2 = hb_face_reference_table(face, HB_TAG('O', 'S', '/', '2'));
    unsigned n = 0;
    const char *p = hb_blob_get_data(os2, &n);
    // The last field read starts at byte 76 and is two bytes long, so 78 bytes are needed. A
    // missing table comes back as an empty blob and fails this test.
    if (p && n >= 78) {
      m.dAvgWidth = WeightedAverageWidth(face, m.dUpem);
      if (m.dAvgWidth <= 0) m.dAvgWidth = ReadBE16(p + 2);
      // The Windows ascent and descent are unsigned, so the cast keeps a value of 0x8000 or more
      // from turning negative.
      m.dWinAscent = uint16_t(ReadBE16(p + 74));
      m.dWinDescent = uint16_t(ReadBE16(p + 76));
      // A sum of zero counts as invalid because EnsureMetrics divides a cell height by a ratio
      // built from it.
      m.bValid = m.dWinAscent + m.dWinDescent > 0;
    }
    hb_blob_destroy(os2);
    hb_blob_t *hhea = hb_face_reference_table(face, HB_TAG('h', 'h', 'e', 'a'));
    p = hb_blob_get_data(hhea, &n);
    if (p && n >= 10) {
      m.dHheaAscent = ReadBE16(p + 4);
      m.dHheaDescent = ReadBE16(p + 6);
      m.dLineGap = ReadBE16(p + 8);
    }
    hb_blob_destroy(hhea);
  }
  g_object_unref(font);
  return m;
}

// Builds the pango request for a font whose family is already resolved; the caller frees it. The
// size is the em in pixels, set as an absolute size so that the context's resolution does not
// scale it again.
PangoFontDescription *Description(const Font &font, double dPixelSize) {
  PangoFontDescription *desc = pango_font_description_new();
  pango_font_description_set_family(desc, font.strFamily.c_str());
  pango_font_description_set_absolute_size(desc, dPixelSize * PANGO_SCALE);
  // A weight of 0 means "don't care" and becomes normal. Others are limited to 100 to 1000, so
  // 5000 is passed on as 1000.
  LONG lWeight = font.lf.lfWeight ? font.lf.lfWeight : FW_NORMAL;
  pango_font_description_set_weight(desc, PangoWeight(lWeight < 100 ? 100 : lWeight > 1000 ? 1000 : lWeight));
  if (font.lf.lfItalic) pango_font_description_set_style(desc, PANGO_STYLE_ITALIC);
  return desc;
}

}  // namespace

// The code page in which text of a font with this character set is read. Symbol fonts are excluded
// on purpose and use the ANSI code page, as do DEFAULT_CHARSET and unlisted values.
UINT CodePageOfCharset(BYTE bCharset) {
  if (bCharset == OEM_CHARSET) return CP_OEMCP;
  for (const auto &c : kCharsets)
    if (c.bCharset == bCharset && c.nCodePage != CP_SYMBOL) return c.nCodePage;
  return CP_ACP;
}

// The faces shown to programs that enumerate fonts. What a selected face is drawn with is decided
// by kFaces, so a new family needs an entry in both tables and the two should agree.
const std::vector<FamilyInfo> &Families() {
  static const std::vector<FamilyInfo> s_all = {
      {"Arial", "Liberation Sans", VARIABLE_PITCH | FF_SWISS, false},
      {"Courier New", "Liberation Mono", FIXED_PITCH | FF_MODERN, false},
      {"Times New Roman", "Liberation Serif", VARIABLE_PITCH | FF_ROMAN, false},
      {"MS Sans Serif", "Liberation Sans", VARIABLE_PITCH | FF_SWISS, false},
      {"MS Serif", "Liberation Serif", VARIABLE_PITCH | FF_ROMAN, false},
      {"Courier", "Liberation Mono", FIXED_PITCH | FF_MODERN, false},
      {"System", "Liberation Sans", VARIABLE_PITCH | FF_SWISS, false},
      {"Tahoma", "DejaVu Sans Condensed", VARIABLE_PITCH | FF_SWISS, false},
      {"Verdana", "DejaVu Sans", VARIABLE_PITCH | FF_SWISS, false},
      {"Microsoft Sans Serif", "Liberation Sans", VARIABLE_PITCH | FF_SWISS, false},
      {"MS Gothic", "IPAGothic", FIXED_PITCH | FF_MODERN, true},
      {"MS PGothic", "IPAPGothic", VARIABLE_PITCH | FF_SWISS, true},
      {"MS UI Gothic", "IPAPGothic", VARIABLE_PITCH | FF_SWISS, true},
  };
  return s_all;
}

const Font &SelectedFont(const DC &dc) {
  Font *p = FindAs<Font>(dc.hFont, OBJ_FONT);
  // A device context whose font handle no longer finds a font falls back on the system font, so
  // callers get a usable reference and need no null test.
  if (!p) p = FindAs<Font>(StockObject(SYSTEM_FONT), OBJ_FONT);
  // Metrics are worked out on first use, so they must be filled in here before a caller reads
  // them.
  EnsureMetrics(*p);
  return *p;
}

void EnsureMetrics(Font &font) {
  // A positive pixel size marks the metrics as done, so the font tables are read only once for
  // each font.
  if (font.metrics.dPixelSize > 0) return;
  Guard lock(Lock());
  // The character set must be settled before the family is looked up, since PangoFamily treats
  // Shift-JIS fonts differently. The change stays in the font, so later queries report the actual
  // set and not DEFAULT_CHARSET.
  if (font.lf.lfCharSet == DEFAULT_CHARSET) font.lf.lfCharSet = MachineCharset();
  if (font.strFamily.empty()) font.strFamily = PangoFamily(font.lf);
  // The em size: |lfHeight| is the character height when negative, the cell height when
  // positive (the em is then the cell less the internal leading).
  PangoFontDescription *desc = Description(font, 16);
  // The size 16 in the description only serves to find the face; the values read are in font units
  // and do not depend on it.
  TableMetrics t = ReadTables(desc);
  pango_font_description_free(desc);
  // With ascent 1800, descent 500 and 2000 units per em, the cell is 1.15 times the em. A height
  // of 23 then gives an em of 20, and a height of -20 gives the same em directly.
  double dCellPerEm = t.bValid ? (t.dWinAscent + t.dWinDescent) / t.dUpem : 1.15;
  double dEm;
  if (font.lf.lfHeight < 0) dEm = -double(font.lf.lfHeight);
  else if (font.lf.lfHeight > 0) dEm = font.lf.lfHeight / dCellPerEm;
  else dEm = 12;
  FontMetrics &m = font.metrics;
  m.dPixelSize = dEm;
  if (t.bValid) {
    // Pixels per font unit. In the same example it is 0.01, so the ascent is 18, the descent 5
    // and, with the em at 20, the internal leading 3.
    double s = dEm / t.dUpem;
    m.nAscent = int(lround(t.dWinAscent * s));
    m.nDescent = int(lround(t.dWinDescent * s));
    m.nAveCharWidth = int(lround(t.dAvgWidth * s));
    // The line spacing of hhea beyond the Windows cell. The hhea descent is negative below the
    // baseline, so subtracting it adds its depth. A negative result means no external leading.
    double dExternal = t.dLineGap + t.dHheaAscent - t.dHheaDescent - t.dWinAscent - t.dWinDescent;
    m.nExternalLeading = dExternal > 0 ? int(lround(dExternal * s)) : 0;
  } else {
    // Without usable tables the ascent and descent are 0.9 and 0.25 of the em, which add up to the
    // 1.15 assumed above for the cell.
    m.nAscent = int(lround(dEm * 0.9));
    m.nDescent = int(lround(dEm * 0.25));
    m.nAveCharWidth = int(lround(dEm * 0.45));
  }
  // Rounding ascent and descent apart can miss the height by one: 7.5 and 2.5 become 8 and 3 for a
  // cell of 10. The descent gives way and becomes 2, unless that would leave it at zero or below.
  if (font.lf.lfHeight > 0) {
    // A cell height asked for is what the font gets.
    int nCell = font.lf.lfHeight;
    m.nDescent = nCell - m.nAscent > 0 ? nCell - m.nAscent : m.nDescent;
  }
  m.nInternalLeading = m.nAscent + m.nDescent - int(lround(dEm));
  // A face whose cell is smaller than its em would give a negative leading, so it is held at 0.
  // The average width is kept at 1 or more, as a tiny em can round it to 0.
  if (m.nInternalLeading < 0) m.nInternalLeading = 0;
  if (m.nAveCharWidth <= 0) m.nAveCharWidth = 1;
  // The widest character: "W" stands for it.
  PangoLayout *layout = pango_layout_new(TheContext().pContext);
  // Measured at the real em size, unlike the description above that only found the face.
  PangoFontDescription *d = Description(font, dEm);
  pango_layout_set_font_description(layout, d);
  pango_font_description_free(d);
  pango_layout_set_text(layout, "W", -1);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  g_object_unref(layout);
  m.nMaxCharWidth = w;
}

// A NUL would end the text early for pango, so each becomes a space. Both take one byte in UTF-8,
// so the byte offsets that PrefixWidths counts still fit. The text is passed by value and the
// caller's string is not changed.
std::string WideToUtf8Text(std::u16string text) {
  for (char16_t &c : text)
    if (c == 0) c = u' ';
  return WideToCodePage(text.data(), ptrdiff_t(text.size()), CP_UTF8);
}

std::u16string TextToWide(const Font &font, const char *psz, int nLen) {
  if (!psz) return std::u16string();
  // A negative length means the text is NUL-terminated; otherwise the count is in bytes, so a
  // double-byte character counts as two.
  if (nLen < 0) nLen = int(strlen(psz));
  return CodePageToWide(psz, nLen, CodePageOfCharset(font.lf.lfCharSet));
}

namespace {

// A layout of one line of text in the device context's font.
PangoLayout *MakeLayout(const DC &dc, const std::u16string &text) {
  // SelectedFont has filled in the metrics by the time the pixel size is used below. The layout
  // returned belongs to the caller, who must unref it.
  const Font &font = SelectedFont(dc);
  PangoLayout *layout = pango_layout_new(TheContext().pContext);
  PangoFontDescription *desc = Description(font, font.metrics.dPixelSize);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);
  std::string utf8 = WideToUtf8Text(text);
  pango_layout_set_text(layout, utf8.data(), int(utf8.size()));
  // Line breaks in the text are shown in place and do not start a new line, so widths and baseline
  // always refer to a single line.
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  PangoAttrList *attrs = pango_attr_list_new();
  if (font.lf.lfUnderline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (font.lf.lfStrikeOut) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
  // The extra space between characters is in pixels, and pango wants its own units, hence the
  // factor.
  if (dc.nCharExtra) pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(dc.nCharExtra * PANGO_SCALE));
  // Han characters are shared between languages; marking the text as Japanese lets pango choose
  // Japanese fonts and forms for them.
  if (font.lf.lfCharSet == SHIFTJIS_CHARSET)
    pango_attr_list_insert(attrs, pango_attr_language_new(pango_language_from_string("ja")));
  pango_layout_set_attributes(layout, attrs);
  // The layout holds its own reference to the list, so ours is dropped here.
  pango_attr_list_unref(attrs);
  return layout;
}

}  // namespace

// Entry i is the width in pixels of the first i UTF-16 units, so there is one entry more than
// units and entry 0 is 0. The whole text is laid out once and then queried, so kerning and shaping
// count as they do when it is drawn.
std::vector<int> PrefixWidths(const DC &dc, const std::u16string &text) {
  std::vector<int> out(text.size() + 1, 0);
  if (text.empty()) return out;
  Guard lock(Lock());
  PangoLayout *layout = MakeLayout(dc, text);
  // The UTF-8 offset of each UTF-16 unit.
  const size_t nTotal = WideToUtf8Text(text).size();
  size_t nByte = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    bool bPair = c >= 0xD800 && c < 0xDC00 && i + 1 < text.size();
    // Adds up the UTF-8 length of each character, as pango addresses text by byte. Letters below
    // 0x80 take 1 byte, below 0x800 2, the rest 3, and a surrogate pair 4 for its two units.
    nByte += c < 0x80 ? 1 : c < 0x800 ? 2 : bPair ? 4 : 3;
    // The position between the halves of a pair repeats the width before it, and the index then
    // steps to the second half. A text of one such pair gives 0, 0 and its width.
    if (bPair) {
      out[i + 1] = out[i];
      ++i;
    }
    PangoRectangle pos;
    // Past the last character there is no next one to ask for, so the width of the whole layout is
    // used. This makes the last entry equal to what TextWidth returns.
    if (nByte >= nTotal) {
      PangoRectangle logical;
      pango_layout_get_pixel_extents(layout, nullptr, &logical);
      out[i + 1] = logical.width;
    } else {
      // The left edge of the character starting at this byte is the width of what precedes it, for
      // text running left to right.
      pango_layout_index_to_pos(layout, int(nByte), &pos);
      out[i + 1] = PANGO_PIXELS(pos.x);
    }
  }
  g_object_unref(layout);
  return out;
}

int TextWidth(const DC &dc, const std::u16string &text) {
  if (text.empty()) return 0;
  Guard lock(Lock());
  PangoLayout *layout = MakeLayout(dc, text);
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  return logical.width;
}

// Draws one line with the top of its Windows text cell at yTopDevice. The cairo state is saved and
// restored, so colour and position do not reach the caller's later drawing.
void DrawTextRun(DC &dc, cairo_t *cr, int xDevice, int yTopDevice, const std::u16string &text) {
  if (text.empty()) return;
  Guard lock(Lock());
  const Font &font = SelectedFont(dc);
  PangoLayout *layout = MakeLayout(dc, text);
  int nBaseline = pango_layout_get_baseline(layout) / PANGO_SCALE;
  cairo_save(cr);
  cairo_font_options_t *opts = cairo_font_options_create();
  cairo_font_options_set_antialias(opts, font.lf.lfQuality == NONANTIALIASED_QUALITY ? CAIRO_ANTIALIAS_NONE
                                                                                     : CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_FULL);
  cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_ON);
  // The layout's context is the shared one, so the options are set in full on each call and the
  // antialiasing of an earlier run does not carry over to this one.
  pango_cairo_context_set_font_options(pango_layout_get_context(layout), opts);
  cairo_font_options_destroy(opts);
  // Pango does not notice a change in the context by itself; without this call the layout could
  // still use what it worked out with the old options.
  pango_layout_context_changed(layout);
  SetSource(cr, Resolve(dc, dc.crText));
  // Lines up the baselines, since pango's own ascent can differ from the Windows one. With the top
  // at 100, an ascent of 18 and a pango baseline of 20, the layout starts at 98 and the baseline
  // falls on 118.
  cairo_move_to(cr, xDevice, yTopDevice + font.metrics.nAscent - nBaseline);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
  g_object_unref(layout);
}

}  // namespace w32::gdi

using namespace w32;
using namespace w32::gdi;

W32API_FN HFONT WINAPI CreateFontIndirectA(const LOGFONTA *lplf) {
  if (!lplf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Only the request is stored; the family and the metrics are found on first use in
  // EnsureMetrics. A face that does not exist is therefore no error here.
  auto p = std::make_unique<Font>();
  p->dwType = OBJ_FONT;
  p->lf = *lplf;
  // The caller's array may lack a terminator, and later code treats the name as a C string, so the
  // last byte is forced to 0.
  p->lf.lfFaceName[LF_FACESIZE - 1] = 0;
  return (HFONT)Insert(std::move(p));
}

W32API_FN HFONT WINAPI CreateFontA(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                                   DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                                   DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily,
                                   LPCSTR pszFaceName) {
  LOGFONTA lf{};
  lf.lfHeight = cHeight;
  lf.lfWidth = cWidth;
  lf.lfEscapement = cEscapement;
  lf.lfOrientation = cOrientation;
  lf.lfWeight = cWeight;
  lf.lfItalic = BYTE(bItalic);
  lf.lfUnderline = BYTE(bUnderline);
  lf.lfStrikeOut = BYTE(bStrikeOut);
  lf.lfCharSet = BYTE(iCharSet);
  lf.lfOutPrecision = BYTE(iOutPrecision);
  lf.lfClipPrecision = BYTE(iClipPrecision);
  lf.lfQuality = BYTE(iQuality);
  lf.lfPitchAndFamily = BYTE(iPitchAndFamily);
  // A longer name is cut to what the array holds with its terminator. With a null name the face
  // stays empty, and the pitch, family and character set choose the font.
  if (pszFaceName) snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", pszFaceName);
  return CreateFontIndirectA(&lf);
}

W32API_FN BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA lptm) {
  Guard lock(Lock());
  DC *p = FindDC(hdc);
  // An unknown device context and a null buffer both fail with ERROR_INVALID_HANDLE, before
  // anything is written.
  if (!p || !lptm) return WinFail(ERROR_INVALID_HANDLE);
  const Font &font = SelectedFont(*p);
  const FontMetrics &m = font.metrics;
  memset(lptm, 0, sizeof *lptm);
  lptm->tmHeight = m.nAscent + m.nDescent;
  lptm->tmAscent = m.nAscent;
  lptm->tmDescent = m.nDescent;
  lptm->tmInternalLeading = m.nInternalLeading;
  lptm->tmExternalLeading = m.nExternalLeading;
  lptm->tmAveCharWidth = m.nAveCharWidth;
  lptm->tmMaxCharWidth = m.nMaxCharWidth;
  // Weight 0 is reported as normal, matching the weight that Description draws with.
  lptm->tmWeight = font.lf.lfWeight ? font.lf.lfWeight : FW_NORMAL;
  lptm->tmDigitizedAspectX = lptm->tmDigitizedAspectY = 96;
  lptm->tmFirstChar = 0x1E;
  lptm->tmLastChar = 0xFF;
  lptm->tmDefaultChar = 0x1F;
  lptm->tmBreakChar = 0x20;
  lptm->tmItalic = font.lf.lfItalic;
  lptm->tmUnderlined = font.lf.lfUnderline;
  lptm->tmStruckOut = font.lf.lfStrikeOut;
  // The pitch bit is set for variable pitch (its name says the opposite, as on Windows).
  bool bFixed = (font.lf.lfPitchAndFamily & 3) == FIXED_PITCH || font.strFamily.find("Mono") == 0;
  lptm->tmPitchAndFamily = BYTE((bFixed ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE |
                                (font.lf.lfPitchAndFamily & 0xF0));
  lptm->tmCharSet = font.lf.lfCharSet;
  return TRUE;
}

// Reports the face that was asked for, not the one standing in for it. For "Arial" a null buffer
// returns 6, the size with the terminator; a buffer of 4 receives "Ari" and the call returns 3.
W32API_FN int WINAPI GetTextFaceA(HDC hdc, int c, LPSTR lpName) {
  Guard lock(Lock());
  DC *p = FindDC(hdc);
  if (!p) return 0;
  const Font &font = SelectedFont(*p);
  int n = int(strnlen(font.lf.lfFaceName, LF_FACESIZE));
  if (!lpName) return n + 1;
  if (c <= 0) return 0;
  int nCopy = n < c - 1 ? n : c - 1;
  memcpy(lpName, font.lf.lfFaceName, size_t(nCopy));
  lpName[nCopy] = 0;
  return nCopy;
}

W32API_FN int WINAPI GetTextCharset(HDC hdc) {
  Guard lock(Lock());
  DC *p = FindDC(hdc);
  // SelectedFont has replaced DEFAULT_CHARSET by the machine's character set, so the real one is
  // returned; DEFAULT_CHARSET comes back only for an unknown device context.
  return p ? SelectedFont(*p).lf.lfCharSet : DEFAULT_CHARSET;
}

W32API_FN BOOL WINAPI TranslateCharsetInfo(DWORD *lpSrc, LPCHARSETINFO lpCs, DWORD dwFlags) {
  if (!lpCs) return FALSE;
  // For TCI_SRCCHARSET and TCI_SRCCODEPAGE the pointer argument is itself the number to look up
  // and must not be dereferenced. Only TCI_SRCFONTSIG points to data.
  uintptr_t v = (uintptr_t)lpSrc;
  for (const auto &c : kCharsets) {
    bool bMatch = false;
    switch (dwFlags) {
      case TCI_SRCCHARSET: bMatch = v == c.bCharset; break;
      case TCI_SRCCODEPAGE: bMatch = v == c.nCodePage; break;
      // A signature may have several bits set, and the first table entry that shares one wins:
      // 0x20001 gives ANSI_CHARSET, not Shift-JIS.
      case TCI_SRCFONTSIG: bMatch = lpSrc && (lpSrc[0] & c.dwFontSig) != 0; break;
      default: return FALSE;
    }
    if (!bMatch) continue;
    memset(lpCs, 0, sizeof *lpCs);
    lpCs->ciCharset = c.bCharset;
    lpCs->ciACP = c.nCodePage;
    lpCs->fs.fsCsb[0] = c.dwFontSig;
    return TRUE;
  }
  return FALSE;
}

// Calls lpProc once for each pair of face and character set that passes the filters. With no face
// name and DEFAULT_CHARSET, a non-Japanese Windows 2000 gets 40 calls: six faces with six sets
// each and four with one. The lock is not taken here, so the callback runs without it.
W32API_FN int WINAPI EnumFontFamiliesExA(HDC hdc, LPLOGFONTA lpLogfont, FONTENUMPROCA lpProc, LPARAM lParam,
                                         DWORD dwFlags) {
  if (!lpLogfont || !lpProc) return 0;
  const W32Profile &profile = CurrentProfile();
  bool bNt5 = profile.dwPlatformId == VER_PLATFORM_WIN32_NT && profile.dwMajorVersion >= 5;
  bool b98 = profile.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && profile.dwMinorVersion >= 10;
  bool bJapanese = IsJapaneseMachine();
  std::string strWanted = lpLogfont->lfFaceName;
  // What is returned when nothing matches and the callback is never called.
  int nResult = 1;
  for (const FamilyInfo &f : Families()) {
    // Tahoma and Verdana came with Windows 98 and 2000; the Japanese faces with a Japanese system.
    bool bNewer = !strcmp(f.pszFace, "Tahoma") || !strcmp(f.pszFace, "Verdana") || !strcmp(f.pszFace, "Microsoft Sans Serif");
    if (bNewer && !bNt5 && !b98) continue;
    if (f.bJapanese && !bJapanese) continue;
    // An empty name asks for every family; otherwise the whole name must match, without regard to
    // ASCII case.
    if (!strWanted.empty() && strcasecmp(strWanted.c_str(), f.pszFace) != 0) continue;
    // The character sets of the face: the Western and Central European ones (and Cyrillic, Greek,
    // Turkish, Baltic) for the Latin faces, Shift-JIS (and ANSI) for the Japanese ones.
    std::vector<BYTE> charsets;
    if (f.bJapanese) charsets = {SHIFTJIS_CHARSET, ANSI_CHARSET};
    else charsets = {ANSI_CHARSET, EASTEUROPE_CHARSET, RUSSIAN_CHARSET, GREEK_CHARSET, TURKISH_CHARSET, BALTIC_CHARSET};
    // These faces replace the list chosen above with ANSI alone, so a request for another
    // character set does not report them.
    if (!strcmp(f.pszFace, "MS Sans Serif") || !strcmp(f.pszFace, "MS Serif") || !strcmp(f.pszFace, "System") ||
        !strcmp(f.pszFace, "Courier"))
      charsets = {ANSI_CHARSET};
    for (BYTE bCharset : charsets) {
      if (lpLogfont->lfCharSet != DEFAULT_CHARSET && lpLogfont->lfCharSet != bCharset) continue;
      ENUMLOGFONTEXA elf{};
      elf.elfLogFont.lfHeight = 16;
      elf.elfLogFont.lfWeight = FW_NORMAL;
      elf.elfLogFont.lfCharSet = bCharset;
      elf.elfLogFont.lfPitchAndFamily = f.bPitchAndFamily;
      snprintf(elf.elfLogFont.lfFaceName, LF_FACESIZE, "%s", f.pszFace);
      snprintf(reinterpret_cast<char *>(elf.elfFullName), LF_FULLFACESIZE, "%s", f.pszFace);
      snprintf(reinterpret_cast<char *>(elf.elfStyle), LF_FACESIZE, "Regular");
      NEWTEXTMETRICEXA ntm{};
      // These are nominal figures, the same for each face and not measured: a cell of 16 made of
      // 13 above the baseline and 3 below.
      ntm.ntmTm.tmHeight = 16;
      ntm.ntmTm.tmAscent = 13;
      ntm.ntmTm.tmDescent = 3;
      ntm.ntmTm.tmAveCharWidth = 7;
      ntm.ntmTm.tmWeight = FW_NORMAL;
      ntm.ntmTm.tmCharSet = bCharset;
      ntm.ntmTm.tmPitchAndFamily = BYTE(f.bPitchAndFamily | TMPF_TRUETYPE);
      // Both structures live only for this call, so the callback must copy what it wants to keep.
      // The log font is the first member of ENUMLOGFONTEXA, so a callback can cast the pointer
      // back to reach the full name and style.
      nResult = lpProc(&elf.elfLogFont, reinterpret_cast<const TEXTMETRICA *>(&ntm), TRUETYPE_FONTTYPE, lParam);
      // A return of 0 from the callback stops the enumeration of the remaining character sets and
      // faces, and is passed on to the caller.
      if (!nResult) return 0;
    }
  }
  return nResult;
}

W32API_FN int WINAPI EnumFontFamiliesA(HDC hdc, LPCSTR lpLogfont, FONTENUMPROCA lpProc, LPARAM lParam) {
  LOGFONTA lf{};
  // The older call has no character set argument, so DEFAULT_CHARSET is used to let every set of
  // each face through.
  lf.lfCharSet = DEFAULT_CHARSET;
  if (lpLogfont) snprintf(lf.lfFaceName, LF_FACESIZE, "%s", lpLogfont);
  return EnumFontFamiliesExA(hdc, &lf, lpProc, lParam, 0);
}

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig keeps its configuration and font cache for the life of the process (pango's font
// map holds them); the leak checker would count them at exit.
extern "C" __attribute__((visibility("default"))) const char *__lsan_default_suppressions() {
  // The leak checker finds this function by its name, hence the C linkage and default visibility.
  // Each line of the returned text is one rule, and this one drops leaks whose stack passes
  // through the named library.
  return "leak:libfontconfig.so\n";
}
#endif
