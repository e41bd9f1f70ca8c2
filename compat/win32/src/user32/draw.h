// The window system's drawing helpers for its own controls: texts in UTF-16 (window texts are
// kept so), edges and the glyphs of check boxes, radio buttons and arrows.
#ifndef W32_SRC_USER32_DRAW_H
#define W32_SRC_USER32_DRAW_H

#include <windows.h>

#include <string>

namespace w32::ws {

// (HBRUSH)(COLOR_x + 1) as the system colour's brush; any other brush as it is.
HBRUSH ResolveBrush(HBRUSH hbr);
void FillSolid(HDC hdc, const RECT &rc, COLORREF cr);
// DrawText of a UTF-16 text (DrawTextA converts and comes here).
int DrawTextWide(HDC hdc, std::u16string text, RECT *prc, UINT uFormat);
int TextWidthWide(HDC hdc, const std::u16string &text);
void TextOutWide(HDC hdc, int x, int y, const std::u16string &text);
// A character of the East Asian scripts (kana, ideographs, full-width forms): a line may break
// before and after it without a blank.
bool IsEastAsian(char16_t c);
// Whether a line may break between two characters of which one is East Asian (no blank
// between them): not before a closing mark or small kana, not after an opening bracket.
bool IsEastAsianBreak(char16_t cBefore, char16_t cAfter);
// The height of a line of the device context's font.
int LineHeight(HDC hdc);
// Classic glyphs inside a rectangle.
enum class Glyph { Check, Radio, Close, Minimize, Maximize, Restore, Help, ArrowUp, ArrowDown, ArrowLeft, ArrowRight };
void DrawGlyph(HDC hdc, const RECT &rc, Glyph glyph, COLORREF cr);

}  // namespace w32::ws

#endif
