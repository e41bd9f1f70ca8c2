// The wizard's own controls on a page of the tests: the icon list's entries and sizes, the tree's
// check states, the grey title of a disabled title control and the narrow banner.
#include "wizard_fixture.h"

#include "wizard/controls.h"

namespace {

using OwnControlsTest = WizardTest;

// The texts drawn with the drawing record on while the window is pictured.
std::string DrawnTexts(HWND hwnd, const std::string &strPng) {
  W32GdiRecord(TRUE);
  W32UiWritePng(hwnd, strPng.c_str());
  std::string str = w32ui::Recording();
  W32GdiRecord(FALSE);
  return str;
}

TEST_F(OwnControlsTest, IconListEntriesShowTheirSizes) {
  IconListItem items[4];
  std::string strDrawn;
  int nHeight = 0;
  TestPage page;
  page.turn = [&](HWND hwnd) {
    IconListBox list(hwnd, 1010);
    EXPECT_EQ(list.AddItem(&items[0], 2101, 0, (LONG)(0x80000000u + 2362), 0, INST_OP_REPAIR, 0), 0);
    EXPECT_EQ(list.AddItem(&items[1], 2102, 2103, 2048, 0, INST_OP_UNINSTALL, 0), 1);
    EXPECT_EQ(list.AddItem(&items[2], 2100, 0, 1024000, 0, INST_OP_CHANGE, 2), 2);
    EXPECT_EQ(list.AddItem(&items[3], 2100, 0, 0, 0, INST_OP_UPDATE, 0), 3);
    EXPECT_EQ(list.GetCurSel(), LB_ERR);
    nHeight = (int)SendDlgItemMessageA(hwnd, 1010, LB_GETITEMHEIGHT, 1, 0);
    EXPECT_EQ((IconListItem *)SendDlgItemMessageA(hwnd, 1010, LB_GETITEMDATA, 1, 0), &items[1]);
    W32UiRun(hwnd, "pick 1010 #1");
    EXPECT_EQ(list.GetCurSel(), 1);
    strDrawn = DrawnTexts(hwnd, m_strMachine + "/list.png");
    W32UiRun(hwnd, "click 5052");
  };
  EXPECT_EQ(RunTestPage(IDD_TEST_CONTROLS, page), IDC_NEXT);
  EXPECT_STREQ(items[1].szCaption, "&Finish");
  EXPECT_EQ(items[1].strDescription, "&Cancel");
  EXPECT_EQ(items[2].wInstallType, 2);
  EXPECT_GT(nHeight, 48);  // twice a text line and 48 pixels for the icon
  for (const char *psz : {"\"Unknown size\"", "\"2 KB\"", "\"1,000 KB\""})
    EXPECT_NE(strDrawn.find(psz), std::string::npos) << psz << "\n" << strDrawn;
  EXPECT_EQ(strDrawn.find("\"0 KB\""), std::string::npos);
  EXPECT_EQ(LiveGdiObjects(), 0u);
}

TEST_F(OwnControlsTest, TreeCheckStatesAreStateImages) {
  TestPage page;
  page.turn = [&](HWND hwnd) {
    TreeCtl tree(hwnd, 1011);
    TVINSERTSTRUCTA ins = {};
    ins.hParent = TVI_ROOT;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE;
    ins.item.pszText = (LPSTR) "Antivirus";
    ins.item.lParam = 7;
    ins.item.stateMask = TVIS_STATEIMAGEMASK;
    ins.item.state = INDEXTOSTATEIMAGEMASK(2);
    HTREEITEM hRoot = (HTREEITEM)SendDlgItemMessageA(hwnd, 1011, TVM_INSERTITEMA, 0, (LPARAM)&ins);
    ins.hParent = hRoot;
    ins.item.pszText = (LPSTR) "Scanner";
    HTREEITEM hChild = (HTREEITEM)SendDlgItemMessageA(hwnd, 1011, TVM_INSERTITEMA, 0, (LPARAM)&ins);
    EXPECT_EQ(tree.GetCheck(hRoot), 1);
    tree.SetCheck(hChild, 2);
    EXPECT_EQ(tree.GetCheck(hChild), 2);
    EXPECT_EQ(tree.GetItemParam(hChild), 7);
    EXPECT_EQ(tree.GetChildCount(hRoot), 1);
    EXPECT_TRUE(tree.SelectItem(hChild));
    EXPECT_EQ(tree.GetSelection(), hChild);
    W32UiRun(hwnd, "click 5052");
  };
  EXPECT_EQ(RunTestPage(IDD_TEST_CONTROLS, page), IDC_NEXT);
}

TEST_F(OwnControlsTest, DisabledTitleIsGreyAndANarrowBannerTakesTheSmallBitmap) {
  std::string strDrawn;
  RECT rcBanner = {};
  TestPage page;
  page.turn = [&](HWND hwnd) {
    GetWindowRect(GetDlgItem(hwnd, IDC_BANNER), &rcBanner);
    strDrawn = DrawnTexts(hwnd, m_strMachine + "/title.png");
    W32UiRun(hwnd, "click 5052");
  };
  EXPECT_EQ(RunTestPage(IDD_TEST_CONTROLS, page), IDC_NEXT);
  // The white copy, then the text itself in grey, both in the large bold title font.
  EXPECT_NE(strDrawn.find("color=#FFFFFF bk=#D4D0C8 font=\"Tahoma\" height=-20 weight=700 \"Grey title\""),
            std::string::npos)
      << strDrawn;
  EXPECT_NE(strDrawn.find("color=#808080 font=\"Tahoma\" height=-20 weight=700 \"Grey title\""), std::string::npos)
      << strDrawn;
  EXPECT_EQ(rcBanner.right - rcBanner.left, 64);   // 60 pixels and the border
  EXPECT_EQ(rcBanner.bottom - rcBanner.top, 344);
  EXPECT_EQ(LiveGdiObjects(), 0u);
  EXPECT_EQ(BadFrees(), 0u);
}

}  // namespace
