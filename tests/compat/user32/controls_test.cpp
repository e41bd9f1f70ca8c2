// The standard controls' messages and notifications, driven as a person would.
#include "ui_fixture.h"

#include "dialog_ids.h"

namespace {

TEST_F(UiTest, ButtonsClickCheckAndGroup) {
  Probe p;
  RunWith(IDD_FORM, p, [&](HWND h) {
    HWND hCheck = GetDlgItem(h, IDC_REMEMBER);
    // BM_SETCHECK does not notify; a click does and toggles an automatic check box.
    SendMessageA(hCheck, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendMessageA(hCheck, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_FALSE(p.log.Has(CommandName(IDC_REMEMBER, BN_CLICKED)));
    EXPECT_TRUE(W32UiRun(h, "click 1002"));
    EXPECT_EQ(SendMessageA(hCheck, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_TRUE(p.log.Has(CommandName(IDC_REMEMBER, BN_CLICKED)));
    // An automatic radio button unchecks the others of its group.
    EXPECT_TRUE(W32UiRun(h, "click 1005"));
    EXPECT_EQ(IsDlgButtonChecked(h, IDC_MINIMAL), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(h, IDC_FULL), BST_UNCHECKED);
    EXPECT_TRUE(W32UiRun(h, "expect 1005 checked=1; expect 1004 checked=0"));
    // A click with the mouse (not BM_CLICK) on the group box does nothing.
    EXPECT_TRUE(W32UiRun(h, "click 1003"));
    EXPECT_FALSE(p.log.Has(CommandName(IDC_KIND_GROUP, BN_CLICKED)));
    // A disabled button takes no click; the driver says why.
    EnableWindow(GetDlgItem(h, IDOK), FALSE);
    EXPECT_FALSE(W32UiRun(h, "click IDOK"));
    EXPECT_STREQ(W32UiLastError(), "control IDOK is disabled");
    EXPECT_TRUE(W32UiRun(h, "expect IDOK enabled=0"));
    ShowWindow(GetDlgItem(h, IDOK), SW_HIDE);
    EXPECT_FALSE(W32UiRun(h, "click 1"));
    EXPECT_STREQ(W32UiLastError(), "control 1 is hidden");
    // The default button's look follows the focus among push buttons.
    EXPECT_TRUE(W32UiRun(h, "focus IDCANCEL"));
    EXPECT_EQ(GetWindowLongA(GetDlgItem(h, IDCANCEL), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  });
}

TEST_F(UiTest, StaticsPassTheMouseToTheDialogUnlessTheyNotify) {
  Probe p;
  RunWith(IDD_FORM, p, [&](HWND h) {
    EXPECT_TRUE(W32UiRun(h, "click 1012"));  // SS_NOTIFY
    EXPECT_TRUE(p.log.Has(CommandName(IDC_HINT, STN_CLICKED))) << p.log.Text();
    EXPECT_TRUE(W32UiRun(h, "rclick 1000"));  // a label without SS_NOTIFY: the dialog hears it
    RECT rc;
    GetWindowRect(GetDlgItem(h, IDC_NAME_LABEL), &rc);
    POINT pt{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    ScreenToClient(h, &pt);
    EXPECT_TRUE(p.log.Has("rbuttonup " + std::to_string(pt.x) + "," + std::to_string(pt.y))) << p.log.Text();
    // The icon and the bitmap from the resources.
    EXPECT_NE(SendDlgItemMessageA(h, IDC_ICON, STM_GETICON, 0, 0), 0);
    HBITMAP hbm = (HBITMAP)SendDlgItemMessageA(h, IDC_BANNER, STM_GETIMAGE, IMAGE_BITMAP, 0);
    ASSERT_NE(hbm, nullptr);
    BITMAP bm;
    ASSERT_EQ(GetObjectA(hbm, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 96);
    EXPECT_EQ(bm.bmHeight, 64);
    // A static sized to its bitmap.
    GetClientRect(GetDlgItem(h, IDC_BANNER), &rc);
    EXPECT_EQ(rc.right, 96);
    EXPECT_EQ(rc.bottom, 64);
  });
  EXPECT_EQ(W32LiveGdiObjects(0), m_nGdiAtStart);
}

TEST_F(UiTest, EditFieldsTextLimitPasswordAndReadOnly) {
  Probe p;
  p.init = [](HWND h) { SetDlgItemTextA(h, IDC_NOTES, "Line one\r\nLine two"); };
  RunWith(IDD_FORM, p, [&](HWND h) {
    HWND hEdit = GetDlgItem(h, IDC_NAME);
    SendMessageA(hEdit, EM_LIMITTEXT, 5, 0);
    EXPECT_TRUE(W32UiRun(h, "type 1001 \"abcdefgh\""));
    EXPECT_EQ(w32ui::Text(hEdit), "abcde");
    EXPECT_TRUE(p.log.InOrder({CommandName(IDC_NAME, EN_SETFOCUS), CommandName(IDC_NAME, EN_UPDATE),
                               CommandName(IDC_NAME, EN_CHANGE), CommandName(IDC_NAME, EN_MAXTEXT)}))
        << p.log.Text();
    // WM_SETTEXT is not limited; the selection; a replacement of it.
    SetWindowTextA(hEdit, "a longer text");
    EXPECT_EQ(w32ui::Text(hEdit), "a longer text");
    SendMessageA(hEdit, EM_SETLIMITTEXT, 100, 0);
    SendMessageA(hEdit, EM_SETSEL, 2, 8);
    DWORD a = 0, b = 0;
    SendMessageA(hEdit, EM_GETSEL, (WPARAM)&a, (LPARAM)&b);
    EXPECT_EQ(a, 2u);
    EXPECT_EQ(b, 8u);
    SendMessageA(hEdit, EM_REPLACESEL, FALSE, (LPARAM)"LONG");
    EXPECT_EQ(w32ui::Text(hEdit), "a LONG text");
    // Keys: the caret at the end, a character taken back.
    EXPECT_TRUE(W32UiRun(h, "focus 1001; key end; key backspace"));
    EXPECT_EQ(w32ui::Text(hEdit), "a LONG tex");
    // A password field shows stars and keeps the text.
    EXPECT_TRUE(W32UiRun(h, "type 1010 secret"));
    EXPECT_EQ(w32ui::Text(GetDlgItem(h, IDC_PASSWORD)), "secret");
    EXPECT_EQ(SendDlgItemMessageA(h, IDC_PASSWORD, EM_GETPASSWORDCHAR, 0, 0), '*');
    // A read-only field takes no typing; its lines.
    HWND hNotes = GetDlgItem(h, IDC_NOTES);
    EXPECT_TRUE(W32UiRun(h, "type 1011 x"));
    EXPECT_EQ(w32ui::Text(hNotes), "Line one\r\nLine two");
    EXPECT_EQ(SendMessageA(hNotes, EM_GETLINECOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageA(hNotes, EM_LINEINDEX, 1, 0), 10);
    EXPECT_EQ(SendMessageA(hNotes, EM_LINELENGTH, 10, 0), 8);
  });
}

// On a Japanese machine a multi-line edit wraps between the characters of a text that has few
// blanks, as DrawText does, instead of only at its blanks: the first line holds more than the
// "1 " before the first blank.
TEST_F(UiTest, EditWrapsJapaneseTextBetweenItsCharacters) {
  W32Profile profile;
  ASSERT_TRUE(W32FindNamedProfile("xp", &profile));
  profile.nAnsiCodePage = 932;
  profile.wUserLanguage = profile.wSystemLanguage = 0x0411;
  UseNewMachine("japanese", profile);
  std::string strText = "1 ";
  for (int n = 0; n < 60; ++n) strText += "\x82\xA0";  // hiragana a
  Probe p;
  RunWith(IDD_FORM, p, [&](HWND h) {
    HWND hNotes = GetDlgItem(h, IDC_NOTES);
    SetWindowTextA(hNotes, strText.c_str());
    ASSERT_GT(SendMessageA(hNotes, EM_GETLINECOUNT, 0, 0), 2);
    LRESULT nSecond = SendMessageA(hNotes, EM_LINEINDEX, 1, 0), nThird = SendMessageA(hNotes, EM_LINEINDEX, 2, 0);
    EXPECT_GT(nSecond, 2);
    // A full line of the character holds at least as many of it as the first line does.
    EXPECT_GE(nThird - nSecond, nSecond - 2);
    // An ideographic full stop where the second line would begin does not begin it: the
    // character before it goes down with it.
    std::string strStop = strText;
    strStop.replace(2 + 2 * size_t(nSecond - 2), 2, "\x81\x42");
    SetWindowTextA(hNotes, strStop.c_str());
    EXPECT_EQ(SendMessageA(hNotes, EM_LINEINDEX, 1, 0), nSecond - 1);
  });
}

TEST_F(UiTest, ListAndComboBoxesPickWithTheirNotifications) {
  Probe p;
  p.init = [](HWND h) {
    for (const char *psz : {"Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta", "Eta", "Theta"})
      SendDlgItemMessageA(h, IDC_LIST, LB_ADDSTRING, 0, (LPARAM)psz);
    for (const char *psz : {"One", "Two", "Three"}) SendDlgItemMessageA(h, IDC_COMBO, CB_ADDSTRING, 0, (LPARAM)psz);
  };
  RunWith(IDD_FORM, p, [&](HWND h) {
    HWND hList = GetDlgItem(h, IDC_LIST), hCombo = GetDlgItem(h, IDC_COMBO);
    EXPECT_EQ(SendMessageA(hList, LB_GETCOUNT, 0, 0), 8);
    EXPECT_EQ(SendMessageA(hList, LB_SETITEMDATA, 2, 0x5A5A), TRUE);
    EXPECT_EQ(SendMessageA(hList, LB_GETITEMDATA, 2, 0), 0x5A5A);
    // LB_SETCURSEL selects without notifying; a click notifies.
    EXPECT_EQ(SendMessageA(hList, LB_SETCURSEL, 1, 0), 1);
    EXPECT_FALSE(p.log.Has(CommandName(IDC_LIST, LBN_SELCHANGE)));
    EXPECT_TRUE(W32UiRun(h, "pick 1006 Gamma"));
    EXPECT_EQ(SendMessageA(hList, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(p.log.Count(CommandName(IDC_LIST, LBN_SELCHANGE)), 1);
    // An item below the visible ones: the driver scrolls to it first.
    EXPECT_TRUE(W32UiRun(h, "pick 1006 #7"));
    EXPECT_EQ(SendMessageA(hList, LB_GETCURSEL, 0, 0), 7);
    EXPECT_GT(SendMessageA(hList, LB_GETTOPINDEX, 0, 0), 0);
    EXPECT_TRUE(W32UiRun(h, "pick 1006 Beta double=1"));
    EXPECT_TRUE(p.log.Has(CommandName(IDC_LIST, LBN_DBLCLK)));
    EXPECT_TRUE(W32UiRun(h, "key down 1006"));
    EXPECT_EQ(SendMessageA(hList, LB_GETCURSEL, 0, 0), 2);
    EXPECT_FALSE(W32UiRun(h, "pick 1006 Omega"));
    EXPECT_STREQ(W32UiLastError(), "pick: no item Omega");
    char sz[32];
    EXPECT_EQ(SendMessageA(hList, LB_GETTEXT, 3, (LPARAM)sz), 5);
    EXPECT_STREQ(sz, "Delta");
    EXPECT_EQ(SendMessageA(hList, LB_FINDSTRINGEXACT, -1, (LPARAM)"zeta"), 5);
    // The drop-down list: CB_SETCURSEL quietly; a pick with the notifications of a person's.
    EXPECT_EQ(SendMessageA(hCombo, CB_SETCURSEL, 0, 0), 0);
    EXPECT_EQ(w32ui::Text(hCombo), "One");
    size_t nBefore = p.log.lines.size();
    EXPECT_TRUE(W32UiRun(h, "pick 1007 Three"));
    EXPECT_EQ(SendMessageA(hCombo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(w32ui::Text(hCombo), "Three");
    std::vector<std::string> after(p.log.lines.begin() + long(nBefore), p.log.lines.end());
    EventLog tail{after};
    EXPECT_TRUE(tail.InOrder({CommandName(IDC_COMBO, CBN_DROPDOWN), CommandName(IDC_COMBO, CBN_SELCHANGE),
                              CommandName(IDC_COMBO, CBN_CLOSEUP), CommandName(IDC_COMBO, CBN_SELENDOK)}) ||
                tail.InOrder({CommandName(IDC_COMBO, CBN_DROPDOWN), CommandName(IDC_COMBO, CBN_SELCHANGE),
                              CommandName(IDC_COMBO, CBN_SELENDOK), CommandName(IDC_COMBO, CBN_CLOSEUP)}))
        << tail.Text();
    EXPECT_TRUE(W32UiRun(h, "expect 1007 sel=2 count=3"));
    EXPECT_EQ(SendMessageA(hCombo, CB_SETITEMDATA, 1, 77), TRUE);
    EXPECT_EQ(SendMessageA(hCombo, CB_GETITEMDATA, 1, 0), 77);
    EXPECT_EQ(SendMessageA(hCombo, CB_GETLBTEXT, 1, (LPARAM)sz), 3);
    EXPECT_STREQ(sz, "Two");
  });
}

TEST_F(UiTest, OwnerDrawnListsAreMeasuredAsWindowsDoesIt) {
  Probe p;
  p.init = [&](HWND h) {
    for (ULONG_PTR i = 0; i < 3; ++i) {
      SendDlgItemMessageA(h, IDC_FIXED, LB_ADDSTRING, 0, (LPARAM)(0x100 + i));  // item data, no strings
      std::string str = "item " + std::to_string(i);
      SendDlgItemMessageA(h, IDC_VARIABLE, LB_ADDSTRING, 0, (LPARAM)str.c_str());
    }
  };
  RunWith(IDD_OWNERDRAW, p, [&](HWND h) {
    // Fixed: once, before WM_INITDIALOG; variable: once per item as it is added.
    EXPECT_TRUE(p.log.InOrder({"measure 1200 0", "init", "measure 1201 0", "measure 1201 1", "measure 1201 2"}))
        << p.log.Text();
    EXPECT_EQ(p.log.Count("measure 1200 0"), 1);
    EXPECT_EQ(SendDlgItemMessageA(h, IDC_FIXED, LB_GETITEMHEIGHT, 0, 0), 18);
    EXPECT_EQ(SendDlgItemMessageA(h, IDC_VARIABLE, LB_GETITEMHEIGHT, 2, 0), 14);
    EXPECT_EQ(SendDlgItemMessageA(h, IDC_FIXED, LB_GETITEMDATA, 1, 0), 0x101);
    // Painting draws every item; a selection draws it selected.
    UpdateWindow(h);
    EXPECT_TRUE(p.log.Has("draw 1200 1 state=0 h=18")) << p.log.Text();
    EXPECT_TRUE(p.log.Has("draw 1201 2 state=0 h=14"));
    p.log.lines.clear();
    EXPECT_TRUE(W32UiRun(h, "pick 1200 #1"));
    UpdateWindow(h);
    EXPECT_TRUE(p.log.Has(CommandName(IDC_FIXED, LBN_SELCHANGE)));
    EXPECT_TRUE(p.log.Has("draw 1200 1 state=" + std::to_string(ODS_SELECTED | ODS_FOCUS) + " h=18")) << p.log.Text();
    std::string str = w32ui::Describe(h);
    EXPECT_NE(str.find("id=1200 class=\"ListBox\" text=\"\" visible=1 enabled=1 focus=1 count=3 sel=1\n"), std::string::npos)
        << str;
    EXPECT_NE(str.find("items=\"item 0|item 1|item 2\""), std::string::npos);
  });
}

}  // namespace
