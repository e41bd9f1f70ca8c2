/* GDI: device contexts, pens, brushes, fonts, bitmaps, palettes, regions and drawing.
   Include windows.h (this header is included from there).

   The layer's GDI draws for real, into 32-bit bitmaps, with Debian's metric-compatible fonts
   standing in for the Windows faces (compat/win32/README.md, "Drawing").  The screen reports
   32 bits per pixel. */
#ifndef _WINGDI_
#define _WINGDI_

#include <windows.h>
#include "windef.h"

/* ---- Object types (GetObjectType) ---- */
#define OBJ_PEN 1
/* Numbering starts at 1, which leaves 0 free as the failure result of GetObjectType.
   GetCurrentObject takes the same numbers to choose which selected object to report. */
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_METADC 4
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_METAFILE 9
#define OBJ_MEMDC 10
#define OBJ_EXTPEN 11
#define OBJ_ENHMETADC 12
#define OBJ_ENHMETAFILE 13

/* ---- Stock objects ---- */
#define WHITE_BRUSH 0
/* Brushes, pens and fonts share one index space for GetStockObject. Index 9 is unassigned: the
   first pens end at 8 and the fonts begin at 10. */
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
#define DC_BRUSH 18
#define DC_PEN 19

/* RGB() leaves the top byte zero, so white is 0x00FFFFFF and no colour built with it can equal
   this failure value. */
#define CLR_INVALID 0xFFFFFFFF
#define GDI_ERROR 0xFFFFFFFFL
/* All pointer bits set, the same value as INVALID_HANDLE_VALUE. It is not null, so a plain null
   test does not catch it. */
#define HGDI_ERROR ((HANDLE)(LONG_PTR)-1)

/* ---- Pens ---- */
#define PS_SOLID 0
/* A pen style packs four fields into one DWORD: dash style in bits 0-3, end cap in 8-11, join in
   12-15 and type in 16-19. PS_GEOMETRIC | PS_JOIN_MITER | PS_ENDCAP_FLAT | PS_DASH gives
   0x00012201. */
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_USERSTYLE 7
#define PS_ALTERNATE 8
#define PS_STYLE_MASK 0x0000000F
/* Round caps, round joins and cosmetic pens are zero values, so a bit test cannot find them; mask
   the field first and compare the result. */
#define PS_ENDCAP_ROUND 0x00000000
#define PS_ENDCAP_SQUARE 0x00000100
#define PS_ENDCAP_FLAT 0x00000200
#define PS_ENDCAP_MASK 0x00000F00
#define PS_JOIN_ROUND 0x00000000
#define PS_JOIN_BEVEL 0x00001000
#define PS_JOIN_MITER 0x00002000
#define PS_JOIN_MASK 0x0000F000
#define PS_COSMETIC 0x00000000
#define PS_GEOMETRIC 0x00010000
#define PS_TYPE_MASK 0x000F0000

typedef struct tagLOGPEN {
  UINT lopnStyle;
  /* Only x carries the width; GDI ignores y. */
  POINT lopnWidth;
  COLORREF lopnColor;
} LOGPEN, *PLOGPEN, *LPLOGPEN;

/* ---- Brushes ---- */
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_INDEXED 4
#define BS_DIBPATTERN 5
#define BS_DIBPATTERNPT 6
#define BS_PATTERN8X8 7
#define BS_DIBPATTERN8X8 8
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

typedef struct tagLOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  /* Its meaning depends on lbStyle: an HS_ value for BS_HATCHED, a bitmap handle for BS_PATTERN.
     It is pointer-sized because it may hold a handle. */
  ULONG_PTR lbHatch;
} LOGBRUSH, *PLOGBRUSH, *LPLOGBRUSH;

W32API_FN HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color);
W32API_FN HPEN WINAPI CreatePenIndirect(const LOGPEN *plpen);
/* pstyle lists cStyle dash and gap lengths for PS_USERSTYLE; other styles take a count of 0 and a
   null pointer. */
W32API_FN HPEN WINAPI ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH *plbrush, DWORD cStyle,
                                   const DWORD *pstyle);
W32API_FN HBRUSH WINAPI CreateSolidBrush(COLORREF color);
W32API_FN HBRUSH WINAPI CreateHatchBrush(int iHatch, COLORREF color);
W32API_FN HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm);
W32API_FN HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH *plbrush);

/* ---- Fonts ---- */
#define LF_FACESIZE 32
#define LF_FULLFACESIZE 64

/* Five LONGs, eight BYTEs and the 32-byte name make 60 bytes with no padding. CreateFontA takes
   the same values in the same order as separate arguments. */
typedef struct tagLOGFONTA {
  /* The sign selects the measure: negative asks for character height, positive for cell height
     including internal leading, and 0 for a default size. Ten points at 96 pixels an inch is 10 *
     96 / 72, rounded to 13, so the field is -13. */
  LONG lfHeight;
  LONG lfWidth;
  /* Angles are in tenths of a degree: 900 turns the text by 90 degrees. */
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  /* The size counts the terminator, so a face name has at most 31 characters. */
  CHAR lfFaceName[LF_FACESIZE];
} LOGFONTA, *PLOGFONTA, *LPLOGFONTA;
typedef LOGFONTA LOGFONT;
typedef LPLOGFONTA LPLOGFONT;

#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_DEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_HEAVY 900

/* Zero is a real character set here, not "unspecified": a zero-filled LOGFONTA asks for
   ANSI_CHARSET, and DEFAULT_CHARSET must be set explicitly. */
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define MAC_CHARSET 77
#define SHIFTJIS_CHARSET 128
#define HANGEUL_CHARSET 129
#define HANGUL_CHARSET 129
#define JOHAB_CHARSET 130
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136
#define GREEK_CHARSET 161
#define TURKISH_CHARSET 162
#define VIETNAMESE_CHARSET 163
#define HEBREW_CHARSET 177
#define ARABIC_CHARSET 178
#define BALTIC_CHARSET 186
#define RUSSIAN_CHARSET 204
#define THAI_CHARSET 222
#define EASTEUROPE_CHARSET 238
#define OEM_CHARSET 255

#define OUT_DEFAULT_PRECIS 0
#define OUT_STRING_PRECIS 1
#define OUT_CHARACTER_PRECIS 2
#define OUT_STROKE_PRECIS 3
#define OUT_TT_PRECIS 4
#define OUT_DEVICE_PRECIS 5
#define OUT_RASTER_PRECIS 6
#define OUT_TT_ONLY_PRECIS 7
#define OUT_OUTLINE_PRECIS 8
#define CLIP_DEFAULT_PRECIS 0
#define CLIP_CHARACTER_PRECIS 1
#define CLIP_STROKE_PRECIS 2
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
/* The family sits in the high four bits and the pitch in the low two, so both fit in
   lfPitchAndFamily: FIXED_PITCH | FF_MODERN is 0x31. */
#define FF_DONTCARE (0 << 4)
#define FF_ROMAN (1 << 4)
#define FF_SWISS (2 << 4)
#define FF_MODERN (3 << 4)
#define FF_SCRIPT (4 << 4)
#define FF_DECORATIVE (5 << 4)

/* tmHeight is tmAscent plus tmDescent; the distance between lines also adds tmExternalLeading. The
   fields take 53 bytes and the LONG alignment pads the structure to 56. */
typedef struct tagTEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
} TEXTMETRICA, *PTEXTMETRICA, *LPTEXTMETRICA;
typedef TEXTMETRICA TEXTMETRIC;
typedef LPTEXTMETRICA LPTEXTMETRIC;
/* The sense is reversed from its name: in tmPitchAndFamily this bit is set for a variable-pitch
   font and clear for a fixed-pitch one. FIXED_PITCH, also 1, has the direct meaning in LOGFONTA. */
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04
#define TMPF_DEVICE 0x08

/* The fields up to tmCharSet must keep the order and types of TEXTMETRICA, because a font callback
   gets a TEXTMETRICA pointer and casts it to this type for TrueType fonts. ntmFlags starts at
   offset 56, after three bytes of padding. */
typedef struct tagNEWTEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
  DWORD ntmFlags;
  UINT ntmSizeEM;
  UINT ntmCellHeight;
  UINT ntmAvgWidth;
} NEWTEXTMETRICA, *PNEWTEXTMETRICA, *LPNEWTEXTMETRICA;
typedef struct tagFONTSIGNATURE {
  DWORD fsUsb[4];
  DWORD fsCsb[2];
} FONTSIGNATURE, *PFONTSIGNATURE, *LPFONTSIGNATURE;
typedef struct tagNEWTEXTMETRICEXA {
  NEWTEXTMETRICA ntmTm;
  FONTSIGNATURE ntmFontSig;
} NEWTEXTMETRICEXA;
/* The LOGFONTA must stay first: the callback's lpelfe points to it and is cast to this type to
   reach the full name, style and script. */
typedef struct tagENUMLOGFONTEXA {
  LOGFONTA elfLogFont;
  BYTE elfFullName[LF_FULLFACESIZE];
  BYTE elfStyle[LF_FACESIZE];
  BYTE elfScript[LF_FACESIZE];
} ENUMLOGFONTEXA, *LPENUMLOGFONTEXA;
#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004
/* A nonzero result continues the enumeration and zero stops it; the enumerating function returns
   the last result of the callback. */
typedef int(CALLBACK *FONTENUMPROCA)(const LOGFONTA *lpelfe, const TEXTMETRICA *lpntme, DWORD FontType,
                                     LPARAM lParam);

W32API_FN HFONT WINAPI CreateFontIndirectA(const LOGFONTA *lplf);
W32API_FN HFONT WINAPI CreateFontA(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                                   DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                                   DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality,
                                   DWORD iPitchAndFamily, LPCSTR pszFaceName);
/* The families the simulated Windows has: a face name (lfFaceName, "" for all) in a character
   set (DEFAULT_CHARSET for all). */
W32API_FN int WINAPI EnumFontFamiliesExA(HDC hdc, LPLOGFONTA lpLogfont, FONTENUMPROCA lpProc, LPARAM lParam,
                                         DWORD dwFlags);
/* Despite its name, lpLogfont is a face name string, not a LOGFONTA; null asks for one font of
   each family. */
W32API_FN int WINAPI EnumFontFamiliesA(HDC hdc, LPCSTR lpLogfont, FONTENUMPROCA lpProc, LPARAM lParam);
W32API_FN BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA lptm);
W32API_FN int WINAPI GetTextFaceA(HDC hdc, int c, LPSTR lpName);
W32API_FN BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl);
W32API_FN BOOL WINAPI GetTextExtentPointA(HDC hdc, LPCSTR lpString, int c, LPSIZE lpsz);
/* lpnFit receives how many characters fit in nMaxExtent. lpnDx receives running widths, one entry
   per character, so it needs room for cchString entries. Either pointer may be null. */
W32API_FN BOOL WINAPI GetTextExtentExPointA(HDC hdc, LPCSTR lpszString, int cchString, int nMaxExtent,
                                            LPINT lpnFit, LPINT lpnDx, LPSIZE lpSize);
/* The range includes both ends, so lpBuffer needs iLast - iFirst + 1 entries: 32 to 126 fills 95. */
W32API_FN BOOL WINAPI GetCharWidth32A(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer);
W32API_FN BOOL WINAPI GetCharWidthA(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer);
/* These macros have no parameters, so they rename every later use of the identifier, including a
   class member called CreateFont. Declaration and use must both come after this header, or the
   names differ. */
#define CreateFontIndirect CreateFontIndirectA
#define CreateFont CreateFontA
#define EnumFontFamiliesEx EnumFontFamiliesExA
#define EnumFontFamilies EnumFontFamiliesA
#define GetTextMetrics GetTextMetricsA
#define GetTextFace GetTextFaceA
#define GetTextExtentPoint32 GetTextExtentPoint32A
#define GetTextExtentPoint GetTextExtentPointA
#define GetTextExtentExPoint GetTextExtentExPointA
#define GetCharWidth32 GetCharWidth32A
#define GetCharWidth GetCharWidthA

/* Character sets and code pages. */
typedef struct tagCHARSETINFO {
  UINT ciCharset;
  UINT ciACP;
  FONTSIGNATURE fs;
} CHARSETINFO, *PCHARSETINFO, *LPCHARSETINFO;
#define TCI_SRCCHARSET 1
#define TCI_SRCCODEPAGE 2
#define TCI_SRCFONTSIG 3
#define TCI_SRCLOCALE 0x1000
/* dwFlags decides how lpSrc is read. For TCI_SRCCHARSET and TCI_SRCCODEPAGE the number itself is
   cast to the pointer; for TCI_SRCFONTSIG it points to the code page bits of a FONTSIGNATURE. */
W32API_FN BOOL WINAPI TranslateCharsetInfo(DWORD *lpSrc, LPCHARSETINFO lpCs, DWORD dwFlags);
W32API_FN int WINAPI GetTextCharset(HDC hdc);

/* ---- Text ---- */
#define TRANSPARENT 1
#define OPAQUE 2
#define TA_NOUPDATECP 0
/* With this flag, text output starts at the current position, ignores the x and y arguments and
   then advances the position. */
#define TA_UPDATECP 1
#define TA_LEFT 0
/* The alignments are not independent bits: TA_CENTER (6) contains TA_RIGHT (2), and TA_BASELINE
   (24) contains TA_BOTTOM (8). Test with (align & TA_CENTER) == TA_RIGHT, not with a single bit. */
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define TA_RTLREADING 256
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
#define ETO_GLYPH_INDEX 0x0010
#define ETO_RTLREADING 0x0080

W32API_FN BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c);
/* lprect matters only with ETO_OPAQUE or ETO_CLIPPED. lpDx, when not null, gives the advance of
   each character in place of the font's own widths. */
W32API_FN BOOL WINAPI ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT *lprect, LPCSTR lpString,
                                  UINT c, const INT *lpDx);
/* Returns the previous colour, which callers keep to restore the context later. */
W32API_FN COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
W32API_FN COLORREF WINAPI GetTextColor(HDC hdc);
W32API_FN COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
W32API_FN COLORREF WINAPI GetBkColor(HDC hdc);
W32API_FN int WINAPI SetBkMode(HDC hdc, int mode);
W32API_FN int WINAPI GetBkMode(HDC hdc);
W32API_FN UINT WINAPI SetTextAlign(HDC hdc, UINT align);
W32API_FN UINT WINAPI GetTextAlign(HDC hdc);
W32API_FN int WINAPI SetTextCharacterExtra(HDC hdc, int extra);
#define TextOut TextOutA
#define ExtTextOut ExtTextOutA

/* ---- Device contexts ---- */
#define HORZSIZE 4
/* The SIZE indexes answer in millimetres and the RES indexes in pixels; LOGPIXELSX and LOGPIXELSY
   give the pixels per logical inch used to convert point sizes. */
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMFONTS 22
#define NUMCOLORS 24
#define TECHNOLOGY 2
#define DRIVERVERSION 0
#define RASTERCAPS 38
#define ASPECTX 40
#define ASPECTY 42
#define ASPECTXY 44
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
#define VREFRESH 116
#define DESKTOPVERTRES 117
#define DESKTOPHORZRES 118
#define DT_PLOTTER 0
#define DT_RASDISPLAY 1
/* The RC_ values are bits of the RASTERCAPS answer, whereas the DT_ values are whole answers to
   TECHNOLOGY. */
#define RC_BITBLT 1
#define RC_PALETTE 0x0100
#define RC_DI_BITMAP 0x0080
#define RC_STRETCHBLT 0x0800

/* A new memory context holds a 1 by 1 monochrome bitmap, so a real bitmap must be selected before
   drawing. Release it with DeleteDC, not DeleteObject. */
W32API_FN HDC WINAPI CreateCompatibleDC(HDC hdc);
W32API_FN HDC WINAPI CreateDCA(LPCSTR pwszDriver, LPCSTR pwszDevice, LPCSTR pszPort, const void *pdm);
W32API_FN BOOL WINAPI DeleteDC(HDC hdc);
W32API_FN int WINAPI GetDeviceCaps(HDC hdc, int index);
/* Returns the object it replaces. Keep it and select it back before deleting the new one, since an
   object must not be deleted while a context uses it. For a region the result is a complexity code
   such as SIMPLEREGION, not a handle. */
W32API_FN HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
W32API_FN HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type);
W32API_FN BOOL WINAPI DeleteObject(HGDIOBJ ho);
W32API_FN HGDIOBJ WINAPI GetStockObject(int i);
/* The type of h decides what pv receives: LOGPEN, LOGBRUSH, LOGFONTA, BITMAP or, for a DIB section
   with enough room, DIBSECTION. A null pv asks for the size needed. */
W32API_FN int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv);
W32API_FN DWORD WINAPI GetObjectType(HGDIOBJ h);
W32API_FN int WINAPI SaveDC(HDC hdc);
/* A positive nSavedDC is a level returned by SaveDC; a negative one counts back from the latest,
   so -1 undoes the last save. Levels saved after the restored one are dropped. */
W32API_FN BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC);
W32API_FN BOOL WINAPI GdiFlush(void);
W32API_FN COLORREF WINAPI SetDCBrushColor(HDC hdc, COLORREF color);
W32API_FN COLORREF WINAPI SetDCPenColor(HDC hdc, COLORREF color);
W32API_FN COLORREF WINAPI GetDCBrushColor(HDC hdc);
W32API_FN COLORREF WINAPI GetDCPenColor(HDC hdc);
#define CreateDC CreateDCA
#define GetObject GetObjectA

/* Coordinates: only MM_TEXT; the window and viewport origins move the drawing. */
#define MM_TEXT 1
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8
W32API_FN int WINAPI SetMapMode(HDC hdc, int iMode);
W32API_FN int WINAPI GetMapMode(HDC hdc);
W32API_FN BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
W32API_FN BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppoint);
/* Device x is logical x minus the window origin plus the viewport origin. With window origin 10
   and viewport origin 100, logical 15 lands on 105; the two origins therefore move drawing in
   opposite directions. */
W32API_FN BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
W32API_FN BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT lppoint);
W32API_FN BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
W32API_FN BOOL WINAPI OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
W32API_FN BOOL WINAPI DPtoLP(HDC hdc, LPPOINT lppt, int c);
W32API_FN BOOL WINAPI LPtoDP(HDC hdc, LPPOINT lppt, int c);

/* ---- Colours and raster operations ---- */
#define R2_BLACK 1
/* Each code minus one is a truth table over pen (1100) and destination (1010). R2_XORPEN is 7,
   giving 0110, which is 1100 xor 1010; R2_COPYPEN is 13, giving 1100, the pen itself. */
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16
#define R2_LAST 16

/* Bits 16-23 are a truth table over pattern (F0), source (CC) and destination (AA). SRCAND has 88,
   which is CC & AA, and MERGEPAINT has BB, which is the inverted source or the destination. */
#define SRCCOPY (DWORD)0x00CC0020
#define SRCPAINT (DWORD)0x00EE0086
#define SRCAND (DWORD)0x008800C6
#define SRCINVERT (DWORD)0x00660046
#define SRCERASE (DWORD)0x00440328
#define NOTSRCCOPY (DWORD)0x00330008
#define NOTSRCERASE (DWORD)0x001100A6
#define MERGECOPY (DWORD)0x00C000CA
#define MERGEPAINT (DWORD)0x00BB0226
#define PATCOPY (DWORD)0x00F00021
#define PATPAINT (DWORD)0x00FB0A09
#define PATINVERT (DWORD)0x005A0049
#define DSTINVERT (DWORD)0x00550009
#define BLACKNESS (DWORD)0x00000042
#define WHITENESS (DWORD)0x00FF0062
#define NOMIRRORBITMAP (DWORD)0x80000000
#define CAPTUREBLT (DWORD)0x40000000
/* Moves the background's table byte from bits 16-23 to 24-31 for MaskBlt: MAKEROP4(SRCCOPY,
   PATCOPY) is 0xF0CC0020. The foreground code applies where the mask bit is 1, the background code
   where it is 0. */
#define MAKEROP4(fore, back) (DWORD)((((back) << 8) & 0xFF000000) | (fore))

W32API_FN int WINAPI SetROP2(HDC hdc, int rop2);
W32API_FN int WINAPI GetROP2(HDC hdc);
W32API_FN COLORREF WINAPI GetNearestColor(HDC hdc, COLORREF color);
W32API_FN COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color);
W32API_FN BOOL WINAPI SetPixelV(HDC hdc, int x, int y, COLORREF color);
W32API_FN COLORREF WINAPI GetPixel(HDC hdc, int x, int y);

#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
/* The alternate names tell what happens to lines dropped when shrinking: combined by AND, combined
   by OR, or deleted. */
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE
W32API_FN int WINAPI SetStretchBltMode(HDC hdc, int mode);
W32API_FN int WINAPI GetStretchBltMode(HDC hdc);

/* ---- Lines and shapes ---- */
W32API_FN BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt);
/* Draws from the current position up to but not including (x, y), then makes that point the
   current position. */
W32API_FN BOOL WINAPI LineTo(HDC hdc, int x, int y);
W32API_FN BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT lppt);
W32API_FN BOOL WINAPI Polyline(HDC hdc, const POINT *apt, int cpt);
/* Unlike Polyline, starts at the current position and leaves it at the last point. */
W32API_FN BOOL WINAPI PolylineTo(HDC hdc, const POINT *apt, DWORD cpt);
W32API_FN BOOL WINAPI Polygon(HDC hdc, const POINT *apt, int cpt);
W32API_FN BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom);
W32API_FN BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
W32API_FN BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom);
/* The two radial points only set directions from the centre, so they need not lie on the ellipse. */
W32API_FN BOOL WINAPI Pie(HDC hdc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2, int yr2);
W32API_FN BOOL WINAPI Arc(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
W32API_FN BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);

#define ALTERNATE 1
#define WINDING 2
W32API_FN int WINAPI SetPolyFillMode(HDC hdc, int mode);
W32API_FN int WINAPI GetPolyFillMode(HDC hdc);

/* ---- Bitmaps ---- */
typedef struct tagBITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;

#pragma pack(push, 2)
/* Packing to 2 bytes keeps the on-disk layout: bfSize at offset 2, bfOffBits at 10, 14 bytes in
   all. Natural alignment would put bfSize at 4 and make 16 bytes, so a header read straight from a
   file would be misplaced. */
typedef struct tagBITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
} BITMAPFILEHEADER, *LPBITMAPFILEHEADER, *PBITMAPFILEHEADER;
#pragma pack(pop)

typedef struct tagBITMAPINFOHEADER {
  /* Holds the header's own size, which is how readers tell formats apart: 40 here, 12 for
     BITMAPCOREHEADER. */
  DWORD biSize;
  LONG biWidth;
  /* Positive means the rows are stored bottom-up, negative top-down. Each row is padded to 4
     bytes: 5 pixels at 24 bits need 15 bytes and occupy 16. */
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  /* Zero means the full table for depths up to 8 bits, so 256 entries at 8 bits. */
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER, *LPBITMAPINFOHEADER, *PBITMAPINFOHEADER;

typedef struct tagBITMAPCOREHEADER {
  DWORD bcSize;
  WORD bcWidth;
  WORD bcHeight;
  WORD bcPlanes;
  WORD bcBitCount;
} BITMAPCOREHEADER, *LPBITMAPCOREHEADER, *PBITMAPCOREHEADER;

/* Blue comes first, whereas a COLORREF has red in its lowest byte and PALETTEENTRY starts with
   red. Copying between them unchanged swaps red and blue. */
typedef struct tagRGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD, *LPRGBQUAD;

typedef struct tagRGBTRIPLE {
  BYTE rgbtBlue;
  BYTE rgbtGreen;
  BYTE rgbtRed;
} RGBTRIPLE;

typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  /* First element of a table whose real length depends on the header; allocate for it. An 8-bit
     image with all colours takes 40 + 256 * 4 = 1064 bytes. */
  RGBQUAD bmiColors[1];
} BITMAPINFO, *LPBITMAPINFO, *PBITMAPINFO;

typedef struct tagDIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
} DIBSECTION, *LPDIBSECTION, *PDIBSECTION;

#define BI_RGB 0L
#define BI_RLE8 1L
#define BI_RLE4 2L
#define BI_BITFIELDS 3L
#define BI_JPEG 4L
#define BI_PNG 5L
#define DIB_RGB_COLORS 0
/* The colour table then holds WORD indexes into the selected palette instead of RGBQUAD entries. */
#define DIB_PAL_COLORS 1
#define CBM_INIT 0x04L

W32API_FN HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void *lpBits);
W32API_FN HBITMAP WINAPI CreateBitmapIndirect(const BITMAP *pbm);
/* Matches the bitmap now selected into hdc. Passing a new memory context therefore gives a
   monochrome bitmap; pass the screen or window context for a colour one. */
W32API_FN HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy);
W32API_FN HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER *pbmih, DWORD flInit, const void *pjBits,
                                        const BITMAPINFO *pbmi, UINT iUsage);
/* ppvBits receives a pointer to the pixels, which belong to the bitmap and vanish with
   DeleteObject. Call GdiFlush before touching them directly, so that pending drawing is finished. */
W32API_FN HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO *pbmi, UINT usage, void **ppvBits,
                                          HANDLE hSection, DWORD offset);
/* With a null lpvBits it only fills in the header of lpbmi, whose biSize must be set first. The
   bitmap must not be selected into a context during the call. */
W32API_FN int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi,
                               UINT usage);
W32API_FN int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void *lpBits,
                               const BITMAPINFO *lpbmi, UINT ColorUse);
W32API_FN int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
                                       UINT StartScan, UINT cLines, const void *lpvBits, const BITMAPINFO *lpbmi,
                                       UINT ColorUse);
W32API_FN int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc,
                                   int ySrc, int SrcWidth, int SrcHeight, const void *lpBits,
                                   const BITMAPINFO *lpbmi, UINT iUsage, DWORD rop);
/* The colour table of the DIB section selected into a memory DC (1, 4 or 8 bits a pixel). */
W32API_FN UINT WINAPI GetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, RGBQUAD *prgbq);
W32API_FN UINT WINAPI SetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, const RGBQUAD *prgbq);
W32API_FN LONG WINAPI GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID lpvBits);
W32API_FN BOOL WINAPI GetBitmapDimensionEx(HBITMAP hbit, LPSIZE lpsize);
W32API_FN BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
W32API_FN BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                                 int ySrc, int wSrc, int hSrc, DWORD rop);
W32API_FN BOOL WINAPI MaskBlt(HDC hdcDest, int xDest, int yDest, int width, int height, HDC hdcSrc, int xSrc,
                              int ySrc, HBITMAP hbmMask, int xMask, int yMask, DWORD rop);
W32API_FN BOOL WINAPI TransparentBlt(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest,
                                     HDC hdcSrc, int xoriginSrc, int yoriginSrc, int wSrc, int hSrc, UINT crTransparent);

/* ---- Palettes ---- */
typedef struct tagPALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
} PALETTEENTRY, *PPALETTEENTRY, *LPPALETTEENTRY;
/* Like BITMAPINFO, ends in a table of variable length: 256 entries need 4 + 256 * 4 = 1028 bytes. */
typedef struct tagLOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
} LOGPALETTE, *PLOGPALETTE, *LPLOGPALETTE;
#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04
/* The top byte marks how a COLORREF is read: 0x02 for the nearest palette colour, 0x01 for a
   palette index. PALETTERGB(1, 2, 3) is 0x02030201 and PALETTEINDEX(5) is 0x01000005. */
#define PALETTERGB(r, g, b) (0x02000000 | RGB(r, g, b))
#define PALETTEINDEX(i) ((COLORREF)(0x01000000 | (DWORD)(WORD)(i)))

W32API_FN HPALETTE WINAPI CreatePalette(const LOGPALETTE *plpal);
W32API_FN HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd);
W32API_FN UINT WINAPI RealizePalette(HDC hdc);
W32API_FN UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries);
W32API_FN UINT WINAPI SetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, const PALETTEENTRY *pPalEntries);
W32API_FN UINT WINAPI GetNearestPaletteIndex(HPALETTE h, COLORREF color);
W32API_FN UINT WINAPI GetSystemPaletteEntries(HDC hdc, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries);

/* ---- Regions and clipping ---- */
#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR ERROR
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

W32API_FN HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2);
W32API_FN HRGN WINAPI CreateRectRgnIndirect(const RECT *lprect);
W32API_FN HRGN WINAPI CreateEllipticRgn(int x1, int y1, int x2, int y2);
W32API_FN HRGN WINAPI CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h);
/* hrgnDst must already be a valid region, since its contents are replaced and no handle is
   created. RGN_DIFF keeps hrgnSrc1 minus hrgnSrc2, so the order matters; RGN_COPY ignores
   hrgnSrc2. */
W32API_FN int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode);
W32API_FN BOOL WINAPI SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom);
W32API_FN int WINAPI OffsetRgn(HRGN hrgn, int x, int y);
W32API_FN int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc);
W32API_FN BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y);
W32API_FN BOOL WINAPI RectInRegion(HRGN hrgn, const RECT *lprect);
W32API_FN BOOL WINAPI EqualRgn(HRGN hrgn1, HRGN hrgn2);
W32API_FN BOOL WINAPI FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr);
W32API_FN BOOL WINAPI FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h);
W32API_FN BOOL WINAPI PaintRgn(HDC hdc, HRGN hrgn);
/* Uses a copy of the region, so the caller still owns and deletes hrgn. A null hrgn removes the
   clipping. */
W32API_FN int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn);
W32API_FN int WINAPI ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode);
W32API_FN int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
W32API_FN int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
W32API_FN int WINAPI GetClipBox(HDC hdc, LPRECT lprect);
/* Answers 1 with a clip region, 0 without one and -1 on error, not the region complexity codes. */
W32API_FN int WINAPI GetClipRgn(HDC hdc, HRGN hrgn);
W32API_FN BOOL WINAPI PtVisible(HDC hdc, int x, int y);
W32API_FN BOOL WINAPI RectVisible(HDC hdc, const RECT *lprect);

#endif
