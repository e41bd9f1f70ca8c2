// The common controls: tree view with state images, image lists, progress bar.
#include "user32/ui_fixture.h"

#include "dialog_ids.h"

namespace {

HTREEITEM Insert(HWND hTree, HTREEITEM hParent, const char *pszText, UINT nStateImage = 0) {
  TVINSERTSTRUCTA tvi{};
  tvi.hParent = hParent;
  tvi.hInsertAfter = TVI_LAST;
  tvi.item.mask = TVIF_TEXT | TVIF_STATE | TVIF_PARAM;
  tvi.item.pszText = (LPSTR)pszText;
  tvi.item.state = INDEXTOSTATEIMAGEMASK(nStateImage);
  tvi.item.stateMask = TVIS_STATEIMAGEMASK;
  tvi.item.lParam = (LPARAM)pszText[0];
  return (HTREEITEM)SendMessageA(hTree, TVM_INSERTITEMA, 0, (LPARAM)&tvi);
}

std::string ItemText(HWND hTree, HTREEITEM h) {
  char sz[64] = "";
  TVITEMA item{};
  item.mask = TVIF_TEXT | TVIF_HANDLE;
  item.hItem = h;
  item.pszText = sz;
  item.cchTextMax = sizeof sz;
  SendMessageA(hTree, TVM_GETITEMA, 0, (LPARAM)&item);
  return sz;
}

class CommonControlsTest : public UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    InitCommonControls();
    ASSERT_NE(LoadLibraryA("RICHED32.DLL"), nullptr);  // the template's rich edit control
  }
};

TEST_F(CommonControlsTest, TreeViewItemsPickedToggledAndKeyedWithTheirNotifications) {
  Probe p;
  HIMAGELIST hStates = nullptr;
  HTREEITEM hAv = nullptr, hScanner = nullptr, hFirewall = nullptr;
  std::vector<std::string> hits;
  p.init = [&](HWND h) {
    HWND hTree = GetDlgItem(h, IDC_TREE);
    hStates = ImageList_LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(IDB_STRIP), 16, 0, CLR_DEFAULT,
                                   IMAGE_BITMAP, LR_CREATEDIBSECTION);
    ASSERT_NE(hStates, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(hStates), 4);
    SendMessageA(hTree, TVM_SETIMAGELIST, TVSIL_STATE, (LPARAM)hStates);
    hAv = Insert(hTree, TVI_ROOT, "Antivirus", 1);
    hScanner = Insert(hTree, hAv, "Scanner", 2);
    Insert(hTree, hAv, "Monitor", 2);
    hFirewall = Insert(hTree, TVI_ROOT, "Firewall", 1);
  };
  // The page finds what was clicked as Windows pages do: the pointer's place, hit-tested.
  p.notify = [&](HWND h, NMHDR *nm) {
    if (nm->idFrom != IDC_TREE || nm->code != UINT(NM_CLICK)) return;
    TVHITTESTINFO ht{};
    GetCursorPos(&ht.pt);
    ScreenToClient(nm->hwndFrom, &ht.pt);
    HTREEITEM hItem = (HTREEITEM)SendMessageA(nm->hwndFrom, TVM_HITTEST, 0, (LPARAM)&ht);
    std::string strPart = (ht.flags & TVHT_ONITEMSTATEICON) ? "state" : (ht.flags & TVHT_ONITEMLABEL) ? "label"
                          : (ht.flags & TVHT_ONITEMBUTTON)  ? "button"
                                                            : "other";
    hits.push_back(ItemText(nm->hwndFrom, hItem) + " " + strPart);
    (void)h;
  };
  RunWith(IDD_COMMON, p, [&](HWND h) {
    HWND hTree = GetDlgItem(h, IDC_TREE);
    EXPECT_EQ(SendMessageA(hTree, TVM_GETCOUNT, 0, 0), 4);
    // A pick of a hidden child opens its parent first (a person would).
    p.log.lines.clear();
    EXPECT_TRUE(W32UiRun(h, "pick 1100 Antivirus/Scanner"));
    EXPECT_EQ((HTREEITEM)SendMessageA(hTree, TVM_GETNEXTITEM, TVGN_CARET, 0), hScanner);
    const std::string kTree = std::to_string(IDC_TREE);
    EXPECT_TRUE(p.log.InOrder({"notify " + kTree + " " + std::to_string(int(TVN_ITEMEXPANDINGA)),
                               "notify " + kTree + " " + std::to_string(int(TVN_ITEMEXPANDEDA)),
                               "notify " + kTree + " " + std::to_string(int(TVN_SELCHANGINGA)),
                               "notify " + kTree + " " + std::to_string(int(TVN_SELCHANGEDA)),
                               "notify " + kTree + " " + std::to_string(int(NM_CLICK))}))
        << p.log.Text();
    EXPECT_EQ(hits, std::vector<std::string>{"Scanner label"});
    // The state image of a row, clicked.
    EXPECT_TRUE(W32UiRun(h, "toggle 1100 Firewall"));
    EXPECT_EQ(hits.back(), "Firewall state");
    // Keys go to the parent first.
    p.log.lines.clear();
    EXPECT_TRUE(W32UiRun(h, "key space 1100"));
    EXPECT_TRUE(p.log.Has("notify " + kTree + " " + std::to_string(int(TVN_KEYDOWN)))) << p.log.Text();
    // A click on a row's state image selects the row too; the arrows move the selection.
    EXPECT_EQ(ItemText(hTree, (HTREEITEM)SendMessageA(hTree, TVM_GETNEXTITEM, TVGN_CARET, 0)), "Firewall");
    EXPECT_TRUE(W32UiRun(h, "key up"));
    EXPECT_EQ(ItemText(hTree, (HTREEITEM)SendMessageA(hTree, TVM_GETNEXTITEM, TVGN_CARET, 0)), "Monitor");
    // The item's rectangle, its state, collapsing.
    union {
      RECT rc;
      HTREEITEM hItem;
    } u;
    u.hItem = hScanner;  // TVM_GETITEMRECT takes the item in the rectangle's place
    EXPECT_TRUE(SendMessageA(hTree, TVM_GETITEMRECT, TRUE, (LPARAM)&u.rc));
    RECT rc = u.rc;
    EXPECT_GT(rc.left, 0);
    EXPECT_EQ(rc.bottom - rc.top, SendMessageA(hTree, TVM_GETITEMHEIGHT, 0, 0));
    UINT nState = UINT(SendMessageA(hTree, TVM_GETITEMSTATE, (WPARAM)hAv, TVIS_EXPANDED | TVIS_STATEIMAGEMASK));
    EXPECT_TRUE(nState & TVIS_EXPANDED);
    EXPECT_EQ((nState & TVIS_STATEIMAGEMASK) >> 12, 1u);
    std::string str = w32ui::Describe(h);
    EXPECT_NE(str.find("items=\"Antivirus [1]|  Scanner [2]|  Monitor [2]|Firewall [1]\" sel=\"Monitor\""),
              std::string::npos)
        << str;
    EXPECT_TRUE(W32UiRun(h, "expand 1100 Antivirus"));
    nState = UINT(SendMessageA(hTree, TVM_GETITEMSTATE, (WPARAM)hAv, TVIS_EXPANDED));
    EXPECT_FALSE(nState & TVIS_EXPANDED);
    EXPECT_FALSE(W32UiRun(h, "pick 1100 Antivirus/Nothing"));
    EXPECT_STREQ(W32UiLastError(), "pick: no item Antivirus/Nothing");
    (void)hFirewall;
  });
  // The tree does not free the image list it was given.
  EXPECT_TRUE(ImageList_Destroy(hStates));
  EXPECT_FALSE(ImageList_Destroy(hStates));
  EXPECT_EQ(BadUserFrees(), 1u);
  EXPECT_EQ(W32LiveGdiObjects(0), m_nGdiAtStart);
}

TEST_F(CommonControlsTest, ImageListsWithAMaskColour) {
  HIMAGELIST h = ImageList_LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(IDB_STRIP), 16, 2, RGB(255, 0, 255),
                                      IMAGE_BITMAP, 0);
  ASSERT_NE(h, nullptr);
  int cx = 0, cy = 0;
  EXPECT_TRUE(ImageList_GetIconSize(h, &cx, &cy));
  EXPECT_EQ(cx, 16);
  EXPECT_EQ(cy, 16);
  EXPECT_EQ(ImageList_GetImageCount(h), 4);
  EXPECT_EQ(W32LiveUserObjects(W32OBJ_IMAGELIST), 1u);
  // Drawn masked on white: the magenta corner stays white.
  HDC hdc = CreateCompatibleDC(nullptr);
  HBITMAP hbm = CreateCompatibleBitmap(hdc, 64, 16);
  HGDIOBJ hOld = SelectObject(hdc, hbm);
  RECT rc{0, 0, 64, 16};
  FillRect(hdc, &rc, (HBRUSH)GetStockObject(WHITE_BRUSH));
  EXPECT_TRUE(ImageList_Draw(h, 0, hdc, 0, 0, ILD_NORMAL));
  EXPECT_TRUE(ImageList_Draw(h, 1, hdc, 16, 0, ILD_TRANSPARENT));
  EXPECT_EQ(GetPixel(hdc, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(hdc, 7, 7), RGB(0, 0, 220));  // the blue square
  EXPECT_EQ(GetPixel(hdc, 16 + 7, 7), RGB(0, 170, 0));
  EXPECT_EQ(GetPixel(hdc, 16 + 0, 0), RGB(255, 255, 255));
  // An icon made from an image.
  HICON hIcon = ImageList_GetIcon(h, 2, ILD_NORMAL);
  ASSERT_NE(hIcon, nullptr);
  EXPECT_TRUE(DestroyIcon(hIcon));
  SelectObject(hdc, hOld);
  DeleteObject(hbm);
  DeleteDC(hdc);
  EXPECT_TRUE(ImageList_Destroy(h));
  EXPECT_EQ(W32LiveUserObjects(W32OBJ_IMAGELIST), 0u);
  EXPECT_EQ(W32LiveGdiObjects(0), m_nGdiAtStart);
  EXPECT_EQ(BadGdiFrees(), 0u);
}

TEST_F(CommonControlsTest, ProgressBarRangeAndPosition) {
  Probe p;
  RunWith(IDD_COMMON, p, [&](HWND h) {
    HWND hBar = GetDlgItem(h, IDC_PROGRESS);
    EXPECT_EQ(SendMessageA(hBar, PBM_SETRANGE, 0, MAKELPARAM(0, 200)), MAKELRESULT(0, 100));  // the old range
    EXPECT_EQ(SendMessageA(hBar, PBM_SETPOS, 50, 0), 0);
    EXPECT_EQ(SendMessageA(hBar, PBM_DELTAPOS, 25, 0), 50);
    EXPECT_EQ(SendMessageA(hBar, PBM_GETPOS, 0, 0), 75);
    SendMessageA(hBar, PBM_SETSTEP, 30, 0);
    SendMessageA(hBar, PBM_STEPIT, 0, 0);
    EXPECT_EQ(SendMessageA(hBar, PBM_GETPOS, 0, 0), 105);
    SendMessageA(hBar, PBM_SETPOS, 500, 0);  // kept in the range
    EXPECT_EQ(SendMessageA(hBar, PBM_GETPOS, 0, 0), 200);
    SendMessageA(hBar, PBM_SETRANGE32, 0, 100000);
    PBRANGE r{};
    EXPECT_EQ(SendMessageA(hBar, PBM_GETRANGE, FALSE, (LPARAM)&r), 100000);
    EXPECT_EQ(r.iLow, 0);
    EXPECT_EQ(r.iHigh, 100000);
    std::string str = w32ui::Describe(h);
    EXPECT_NE(str.find("class=\"msctls_progress32\""), std::string::npos) << str;
    EXPECT_NE(str.find("pos=200 range=100000"), std::string::npos) << str;
  });
}

}  // namespace
