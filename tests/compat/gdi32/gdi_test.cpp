// GDI: objects and their live counts, fonts and text metrics, DrawText's layout, raster
// operations, bitmaps with palettes, and the drawing record.
#include "user32/ui_fixture.h"

namespace {

// Draws into a 200 by 100 bitmap in a memory DC and checks the outcome through pixels, returned
// sizes, live object counts and the text of the drawing record. SetUp gives each test a white
// surface. TearDown removes the DC and the bitmap and compares the live count with m_nGdiAtStart,
// so a test that leaves an object of its own behind fails there. For that reason the tests select
// the previous object back before they delete the one they made.
class GdiTest : public UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    m_hdc = CreateCompatibleDC(nullptr);
    // Compatible with the screen: one compatible with a new memory DC would be monochrome.
    HDC hScreen = GetDC(nullptr);
    m_hbm = CreateCompatibleBitmap(hScreen, 200, 100);
    ReleaseDC(nullptr, hScreen);
    // The DC's previous bitmap is kept because it has to go back in before m_hbm can be deleted.
    m_hOld = SelectObject(m_hdc, m_hbm);
    RECT rc{0, 0, 200, 100};
    // A new bitmap has no promised contents; the pixel checks count on this white ground.
    FillRect(m_hdc, &rc, (HBRUSH)GetStockObject(WHITE_BRUSH));
  }
  void TearDown() override {
    // The order matters: a bitmap is not deleted properly while a DC still holds it, so it is
    // taken out first.
    SelectObject(m_hdc, m_hOld);
    DeleteObject(m_hbm);
    DeleteDC(m_hdc);
    EXPECT_EQ(W32LiveGdiObjects(0), m_nGdiAtStart);
    UiTest::TearDown();
  }
  HDC m_hdc = nullptr;
  HBITMAP m_hbm = nullptr;
  HGDIOBJ m_hOld = nullptr;
};

TEST_F(GdiTest, LiveObjectsAreCountedAndBadFreesSeen) {
  const DWORD nAll = W32LiveGdiObjects(0);
  EXPECT_EQ(nAll, m_nGdiAtStart + 2);  // the fixture's DC and bitmap
  EXPECT_EQ(W32LiveGdiObjects(OBJ_MEMDC), 1u);
  EXPECT_EQ(W32LiveGdiObjects(OBJ_BITMAP), 1u);
  // Brushes may exist already, so they are counted against this starting number, while pens, fonts
  // and regions are expected to start from none.
  DWORD nBrushes = W32LiveGdiObjects(OBJ_BRUSH);
  HBRUSH hbr = CreateSolidBrush(RGB(1, 2, 3));
  HPEN hpen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  LOGFONTA lf{};
  lf.lfHeight = -11;
  strcpy(lf.lfFaceName, "MS Sans Serif");
  HFONT hfont = CreateFontIndirectA(&lf);
  HRGN hrgn = CreateRectRgn(0, 0, 10, 10);
  EXPECT_EQ(W32LiveGdiObjects(OBJ_BRUSH), nBrushes + 1);
  EXPECT_EQ(W32LiveGdiObjects(OBJ_PEN), 1u);
  EXPECT_EQ(W32LiveGdiObjects(OBJ_FONT), 1u);
  EXPECT_EQ(W32LiveGdiObjects(OBJ_REGION), 1u);
  EXPECT_EQ(W32LiveGdiObjects(0), nAll + 4);
  EXPECT_EQ(GetObjectType(hfont), DWORD(OBJ_FONT));
  for (HGDIOBJ h : {(HGDIOBJ)hbr, (HGDIOBJ)hpen, (HGDIOBJ)hfont, (HGDIOBJ)hrgn}) EXPECT_TRUE(DeleteObject(h));
  EXPECT_EQ(W32LiveGdiObjects(0), nAll);
  EXPECT_EQ(BadGdiFrees(), 0u);
  // Deleted twice: the second is a bad free; stock objects are never deleted.
  EXPECT_FALSE(DeleteObject(hbr));
  EXPECT_EQ(BadGdiFrees(), 1u);
  // Deleting a stock object reports success, does nothing and does not count as a bad free: the
  // font still has its type afterwards.
  EXPECT_TRUE(DeleteObject(GetStockObject(DEFAULT_GUI_FONT)));
  EXPECT_EQ(BadGdiFrees(), 1u);
  EXPECT_EQ(GetObjectType(GetStockObject(DEFAULT_GUI_FONT)), DWORD(OBJ_FONT));
}

TEST_F(GdiTest, StockFontsAndTextMetrics) {
  LOGFONTA lf{};
  ASSERT_EQ(GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf), int(sizeof lf));
  EXPECT_STREQ(lf.lfFaceName, "MS Shell Dlg");
  EXPECT_EQ(lf.lfHeight, -11);
  ASSERT_EQ(GetObjectA(GetStockObject(SYSTEM_FONT), sizeof lf, &lf), int(sizeof lf));
  EXPECT_STREQ(lf.lfFaceName, "System");
  // 8 points of MS Sans Serif at 96 dots an inch.  Its stand-in has Arial's metrics (Windows'
  // own bitmap font has a 13-pixel cell at this size, Arial and its stand-in 12).
  memset(&lf, 0, sizeof lf);
  // 8 * 96 / 72 is 10.67, which MulDiv rounds to 11; plain integer division would give 10. The
  // minus sign asks for a character height instead of a cell height.
  lf.lfHeight = -MulDiv(8, GetDeviceCaps(m_hdc, LOGPIXELSY), 72);
  EXPECT_EQ(lf.lfHeight, -11);
  strcpy(lf.lfFaceName, "MS Sans Serif");
  HFONT hfont = CreateFontIndirectA(&lf);
  HGDIOBJ hOld = SelectObject(m_hdc, hfont);
  TEXTMETRICA tm;
  ASSERT_TRUE(GetTextMetricsA(m_hdc, &tm));
  EXPECT_EQ(tm.tmHeight, 12);
  EXPECT_EQ(tm.tmAveCharWidth, 5);
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  char szFace[LF_FACESIZE];
  EXPECT_GT(GetTextFaceA(m_hdc, sizeof szFace, szFace), 0);
  // The name is the one asked for, even though another font supplies the metrics.
  EXPECT_STREQ(szFace, "MS Sans Serif");
  // Extents grow with the text and are the same each time.
  SIZE a, b;
  EXPECT_TRUE(GetTextExtentPoint32A(m_hdc, "Next >", 6, &a));
  EXPECT_TRUE(GetTextExtentPoint32A(m_hdc, "Next >>>>", 9, &b));
  EXPECT_EQ(a.cy, 12);
  EXPECT_GT(b.cx, a.cx);
  SIZE c;
  GetTextExtentPoint32A(m_hdc, "Next >", 6, &c);
  EXPECT_EQ(c.cx, a.cx);
  // Bold is wider.
  lf.lfWeight = FW_BOLD;
  HFONT hBold = CreateFontIndirectA(&lf);
  SelectObject(m_hdc, hBold);
  SIZE d;
  GetTextExtentPoint32A(m_hdc, "Next >>>>", 9, &d);
  EXPECT_GT(d.cx, b.cx);
  // Both fonts must be out of the DC before they are deleted, and putting hOld back releases
  // hBold, the last one selected.
  SelectObject(m_hdc, hOld);
  DeleteObject(hfont);
  DeleteObject(hBold);
}

TEST_F(GdiTest, DrawTextWrapsCalculatesAndShortens) {
  HGDIOBJ hOld = SelectObject(m_hdc, GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICA tm;
  GetTextMetricsA(m_hdc, &tm);
  const char *kText = "The quick brown fox jumps over the lazy dog and runs away";
  RECT rc{0, 0, 80, 0};
  // DT_CALCRECT draws nothing: it takes the width of 80 as the limit for wrapping and writes the
  // height it needs into rc.
  int nHeight = DrawTextA(m_hdc, kText, -1, &rc, DT_CALCRECT | DT_WORDBREAK);
  // Together with the next check this means at least three whole lines, for example 36 pixels or
  // more with a 12-pixel cell.
  EXPECT_GT(nHeight, 2 * tm.tmHeight);
  EXPECT_EQ(nHeight % tm.tmHeight, 0);
  EXPECT_EQ(rc.bottom, nHeight);
  EXPECT_LE(rc.right, 80);
  // One line: its width; DT_SINGLELINE ignores the breaks.
  RECT one{0, 0, 0, 0};
  EXPECT_EQ(DrawTextA(m_hdc, "a\nb", -1, &one, DT_CALCRECT | DT_SINGLELINE), tm.tmHeight);
  // A prefix underlines and takes no room; DT_NOPREFIX shows the ampersand.
  RECT p1{0, 0, 0, 0}, p2{0, 0, 0, 0};
  DrawTextA(m_hdc, "&Next", -1, &p1, DT_CALCRECT | DT_SINGLELINE);
  DrawTextA(m_hdc, "&Next", -1, &p2, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  SIZE sz;
  GetTextExtentPoint32A(m_hdc, "Next", 4, &sz);
  EXPECT_EQ(p1.right, sz.cx);
  EXPECT_GT(p2.right, p1.right);
  // DT_VCENTER takes effect only with DT_SINGLELINE.
  W32GdiRecord(TRUE);
  // The calls from here to the end of the recording lack DT_CALCRECT, so they really draw and
  // leave entries in the record.
  RECT box{0, 0, 200, 60};
  DrawTextA(m_hdc, "middle", -1, &box, DT_VCENTER | DT_SINGLELINE);
  DrawTextA(m_hdc, "top", -1, &box, DT_VCENTER);
  // An ellipsis where the text does not fit.
  RECT narrow{0, 70, 40, 90};
  DrawTextA(m_hdc, "C:\\Program Files\\Product", -1, &narrow, DT_SINGLELINE | DT_END_ELLIPSIS);
  W32GdiRecord(FALSE);
  std::string strRecord = w32ui::Recording();
  // With a 12-pixel cell the centred line starts at (60 - 12) / 2 = 24, so it cannot be confused
  // with the text at y=0.
  int yMiddle = (60 - tm.tmHeight) / 2;
  EXPECT_NE(strRecord.find("text dc=mem x=0 y=" + std::to_string(yMiddle)), std::string::npos) << strRecord;
  EXPECT_NE(strRecord.find("text dc=mem x=0 y=0 "), std::string::npos) << strRecord;
  // The dots stand directly before the closing quote, so the shortened text ends with them.
  EXPECT_NE(strRecord.find("...\""), std::string::npos) << strRecord;
  SelectObject(m_hdc, hOld);
}

TEST_F(GdiTest, XorRectanglesUndoThemselvesAndBlitsCopy) {
  HPEN hPen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  HGDIOBJ hOldPen = SelectObject(m_hdc, hPen);
  HGDIOBJ hOldBrush = SelectObject(m_hdc, GetStockObject(NULL_BRUSH));
  // SetROP2 returns the mode it replaces, and R2_COPYPEN is what a new DC starts with.
  EXPECT_EQ(SetROP2(m_hdc, R2_XORPEN), R2_COPYPEN);
  EXPECT_EQ(GetPixel(m_hdc, 10, 10), RGB(255, 255, 255));
  Rectangle(m_hdc, 10, 10, 50, 40);
  EXPECT_EQ(GetPixel(m_hdc, 10, 10), RGB(0, 0, 0));   // white xor white
  EXPECT_EQ(GetPixel(m_hdc, 30, 20), RGB(255, 255, 255));  // the null brush leaves the inside
  // The second pass gives black xor white, which is white again. This is how a drag outline is
  // removed without saving what lay beneath it.
  Rectangle(m_hdc, 10, 10, 50, 40);
  EXPECT_EQ(GetPixel(m_hdc, 10, 10), RGB(255, 255, 255));
  SetROP2(m_hdc, R2_COPYPEN);
  SelectObject(m_hdc, hOldBrush);
  SelectObject(m_hdc, hOldPen);
  DeleteObject(hPen);
  // A fill, copied to another bitmap; PatBlt inverts.
  HBRUSH hbr = CreateSolidBrush(RGB(0, 0, 128));
  RECT r{60, 10, 70, 20};
  FillRect(m_hdc, &r, hbr);
  DeleteObject(hbr);
  HDC hdc2 = CreateCompatibleDC(m_hdc);
  HBITMAP hbm2 = CreateCompatibleBitmap(m_hdc, 20, 20);
  HGDIOBJ hOld2 = SelectObject(hdc2, hbm2);
  // The source starts at (55, 5), so target pixel (10, 10) comes from (65, 15) inside the filled
  // square and (1, 1) from (56, 6) on the white ground.
  EXPECT_TRUE(BitBlt(hdc2, 0, 0, 20, 20, m_hdc, 55, 5, SRCCOPY));
  EXPECT_EQ(GetPixel(hdc2, 10, 10), RGB(0, 0, 128));
  EXPECT_EQ(GetPixel(hdc2, 1, 1), RGB(255, 255, 255));
  EXPECT_TRUE(PatBlt(hdc2, 0, 0, 20, 20, DSTINVERT));
  EXPECT_EQ(GetPixel(hdc2, 1, 1), RGB(0, 0, 0));
  EXPECT_EQ(SetPixel(hdc2, 2, 2, RGB(1, 2, 3)), RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(hdc2, 2, 2), RGB(1, 2, 3));
  SelectObject(hdc2, hOld2);
  DeleteObject(hbm2);
  DeleteDC(hdc2);
}

TEST_F(GdiTest, PaletteBitmapsFromTheResourcesAndPalettes) {
  // LR_CREATEDIBSECTION keeps the resource's own 8 bits and colour table. Without it the bitmap
  // would be converted to the display's format and the checks below would not hold.
  HBITMAP hbm = (HBITMAP)LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(IDB_BANNER), IMAGE_BITMAP, 0, 0,
                                    LR_CREATEDIBSECTION);
  ASSERT_NE(hbm, nullptr);
  DIBSECTION ds{};
  // The full DIBSECTION size is returned only for a DIB section; for another bitmap GetObject
  // fills just the BITMAP part.
  ASSERT_EQ(GetObjectA(hbm, sizeof ds, &ds), int(sizeof ds));
  EXPECT_EQ(ds.dsBm.bmWidth, 96);
  EXPECT_EQ(ds.dsBm.bmHeight, 64);
  EXPECT_EQ(ds.dsBm.bmBitsPixel, 8);
  EXPECT_EQ(ds.dsBmih.biClrUsed, 256u);
  HDC hdcBmp = CreateCompatibleDC(m_hdc);
  HGDIOBJ hOld = SelectObject(hdcBmp, hbm);
  RGBQUAD colors[256];
  // The colour table is reached through a DC, so the bitmap must be selected into it first.
  EXPECT_EQ(GetDIBColorTable(hdcBmp, 0, 256, colors), 256u);
  EXPECT_EQ(colors[200].rgbRed, 255);  // the white stripe's entry
  EXPECT_EQ(GetPixel(hdcBmp, 5, 21), RGB(255, 255, 255));
  // Blitted onto a 32-bit bitmap through its colour table.
  EXPECT_TRUE(BitBlt(m_hdc, 0, 0, 96, 64, hdcBmp, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(m_hdc, 5, 21), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(m_hdc, 0, 0), RGB(20, 0, 40));  // entry 0
  SelectObject(hdcBmp, hOld);
  DeleteDC(hdcBmp);
  DeleteObject(hbm);

  // A logical palette, selected and realized; the nearest colour.
  struct {
    // LOGPALETTE ends in an array of one entry. The three entries of more follow it directly in
    // memory, which makes room for the four that palNumEntries announces.
    LOGPALETTE lp;
    PALETTEENTRY more[3];
  } pal{};
  pal.lp.palVersion = 0x300;
  pal.lp.palNumEntries = 4;
  PALETTEENTRY *pe = pal.lp.palPalEntry;
  pe[0] = {0, 0, 0, 0};
  pe[1] = {255, 0, 0, 0};
  pe[2] = {0, 255, 0, 0};
  pe[3] = {0, 0, 255, 0};
  HPALETTE hPal = CreatePalette(&pal.lp);
  ASSERT_NE(hPal, nullptr);
  EXPECT_EQ(GetObjectType(hPal), DWORD(OBJ_PAL));
  HPALETTE hOldPal = SelectPalette(m_hdc, hPal, FALSE);
  EXPECT_NE(hOldPal, nullptr);
  // (250, 10, 10) is off by 5, 10 and 10 from pure red, entry 1, and much further from black,
  // green and blue.
  EXPECT_EQ(GetNearestPaletteIndex(hPal, RGB(250, 10, 10)), 1u);
  EXPECT_GE(RealizePalette(m_hdc), 0u);
  SelectPalette(m_hdc, hOldPal, FALSE);
  DeleteObject(hPal);
  EXPECT_EQ(GetNearestColor(m_hdc, RGB(12, 34, 56)), RGB(12, 34, 56));  // a true-colour display
  EXPECT_GE(GetDeviceCaps(m_hdc, BITSPIXEL), 16);
}

TEST_F(GdiTest, FontFamiliesAndCharacterSets) {
  // The callback has to be a plain function pointer, so the lambda cannot capture and the list
  // must be static. It is cleared because a repeated run in the same process would find the old
  // names.
  static std::vector<std::string> s_faces;
  s_faces.clear();
  LOGFONTA lf{};
  // With no face name set, this character set makes the enumeration cover all families.
  lf.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExA(
      m_hdc, &lf,
      [](const LOGFONTA *plf, const TEXTMETRICA *, DWORD, LPARAM) -> int {
        s_faces.push_back(plf->lfFaceName);
        // A nonzero result continues the enumeration; 0 would end it after the first font.
        return 1;
      },
      0, 0);
  for (const char *psz : {"Arial", "Times New Roman", "Courier New", "Tahoma", "MS Sans Serif"})
    EXPECT_NE(std::find(s_faces.begin(), s_faces.end(), psz), s_faces.end()) << psz;
  CHARSETINFO ci{};
  // For a code page or a character set the value itself is passed in the pointer argument and is
  // not dereferenced.
  EXPECT_TRUE(TranslateCharsetInfo((DWORD *)(UINT_PTR)932, &ci, TCI_SRCCODEPAGE));
  EXPECT_EQ(ci.ciCharset, UINT(SHIFTJIS_CHARSET));
  EXPECT_TRUE(TranslateCharsetInfo((DWORD *)(UINT_PTR)EASTEUROPE_CHARSET, &ci, TCI_SRCCHARSET));
  EXPECT_EQ(ci.ciACP, 1250u);
}

}  // namespace
