// Pop-up menus answered by the UI script, and message boxes as windows of the window system.
#include "ui_fixture.h"

namespace {

TEST_F(UiTest, APopupMenuFromTheResourcesIsAnsweredByTheScript) {
  HMENU hBar = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(IDM_POPUP));
  ASSERT_NE(hBar, nullptr);
  HMENU hPopup = GetSubMenu(hBar, 0);
  ASSERT_NE(hPopup, nullptr);
  EXPECT_EQ(GetMenuItemCount(hPopup), 5);
  EXPECT_EQ(GetMenuItemID(hPopup, 2), UINT(IDM_SELECT_ALL));
  EXPECT_EQ(GetMenuState(hPopup, IDM_DISABLED, MF_BYCOMMAND) & MF_GRAYED, UINT(MF_GRAYED));
  char sz[32];
  EXPECT_EQ(GetMenuStringA(hPopup, 0, sz, sizeof sz, MF_BYPOSITION), 5);
  EXPECT_STREQ(sz, "&Copy");

  Probe p;
  Script("menu match=\"Select All\" \"Select All\"\n"
         "menu Disabled\n"  // a disabled item cannot be chosen: the line waits
         "menu 401\n"
         "menu Details\n");
  RunWith(IDD_PAGE, p, [&](HWND h) {
    POINT pt{10, 10};
    ClientToScreen(h, &pt);
    // With TPM_RETURNCMD the choice comes back; without, as WM_COMMAND.
    EXPECT_EQ(TrackPopupMenu(hPopup, TPM_RETURNCMD | TPM_RIGHTBUTTON, pt.x, pt.y, 0, h, nullptr), IDM_SELECT_ALL);
    EXPECT_EQ(TrackPopupMenu(hPopup, TPM_RETURNCMD, pt.x, pt.y, 0, h, nullptr), IDM_COPY);
    EXPECT_TRUE(TrackPopupMenu(hPopup, 0, pt.x, pt.y, 0, h, nullptr));
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    EXPECT_TRUE(p.log.Has(CommandName(IDM_MORE, 0))) << p.log.Text();  // from the submenu
    // No line left for it: the person leaves the menu.
    EXPECT_EQ(TrackPopupMenu(hPopup, TPM_RETURNCMD, pt.x, pt.y, 0, h, nullptr), 0);
  });
  EXPECT_TRUE(TranscriptHas({"menu " + Pid() + " owner=\"Page\" items=\"Copy|-|Select All|~Disabled|More >\"",
                             "answer=\"Select All\" by=script:1"}))
      << Transcript();
  EXPECT_TRUE(TranscriptHas({"answer=\"Copy\" by=script:3"}));
  EXPECT_TRUE(TranscriptHas({"answer=\"Details\" by=script:4"}));
  EXPECT_TRUE(TranscriptHas({"answer=none by=default"}));
  EXPECT_NE(ReadHost(UiFile("script.txt")).find("\nmenu Disabled\n"), std::string::npos);
  EXPECT_TRUE(DestroyMenu(hBar));
  EXPECT_EQ(W32LiveUserObjects(W32OBJ_MENU), 0u);
  EXPECT_FALSE(DestroyMenu(hBar));
  EXPECT_EQ(BadUserFrees(), 1u);
}

TEST_F(UiTest, AMenuBuiltByTheProgram) {
  HMENU h = CreatePopupMenu();
  EXPECT_TRUE(AppendMenuA(h, MF_STRING, 10, "&Minimal"));
  EXPECT_TRUE(AppendMenuA(h, MF_STRING | MF_CHECKED, 11, "&Debug"));
  EXPECT_TRUE(AppendMenuA(h, MF_SEPARATOR, 0, nullptr));
  EXPECT_TRUE(InsertMenuA(h, 0, MF_BYPOSITION | MF_STRING, 9, "&Version 1.2"));
  EXPECT_EQ(CheckMenuItem(h, 10, MF_BYCOMMAND | MF_CHECKED), DWORD(MF_UNCHECKED));
  EXPECT_TRUE(EnableMenuItem(h, 9, MF_BYCOMMAND | MF_GRAYED) == MF_ENABLED);
  Script("menu #2\n");
  Probe p;
  RunWith(IDD_PAGE, p, [&](HWND hDlg) {
    EXPECT_EQ(TrackPopupMenu(h, TPM_RETURNCMD, 0, 0, 0, hDlg, nullptr), 11);
  });
  EXPECT_TRUE(TranscriptHas({"items=\"~Version 1.2|Minimal|Debug|-\"", "answer=\"Debug\" by=script:1"}))
      << Transcript();
  DestroyMenu(h);
}

TEST_F(UiTest, AMessageBoxIsADialogOfItsOwnerWithTheTranscriptLineItAlwaysHad) {
  Probe p;
  Script("msgbox match=Quit IDNO\n");
  int nAnswer = 0;
  RunWith(IDD_PAGE, p, [&](HWND h) {
    // The box's owner is disabled while it is up, and its own loop answers sends.
    nAnswer = MessageBoxA(h, "Quit the setup?", "tovak! Setup", MB_YESNO | MB_ICONQUESTION);
    EXPECT_TRUE(IsWindowEnabled(h));
    EXPECT_EQ(GetForegroundWindow(), h);
  });
  EXPECT_EQ(nAnswer, IDNO);
  EXPECT_TRUE(TranscriptHas({"msgbox " + Pid() +
                             " caption=\"tovak! Setup\" text=\"Quit the setup?\" style=MB_YESNO|MB_ICONQUESTION"
                             " answer=IDNO by=script:1"}))
      << Transcript();
  // A handler sees the box as a window of class #32770 with its buttons.
  std::string strDescribed;
  w32ui::Handler handler([&](const W32UiWindow &w) {
    if (std::string(w.pszClass) != "#32770" || w.nTemplate != 0) return false;
    strDescribed = w32ui::Describe(w.hwnd);
    return W32UiRun(w.hwnd, "click IDRETRY") != FALSE;
  });
  EXPECT_EQ(MessageBoxA(nullptr, "Disk full", "Error", MB_RETRYCANCEL | MB_ICONERROR), IDRETRY);
  EXPECT_NE(strDescribed.find("caption=\"Error\""), std::string::npos) << strDescribed;
  EXPECT_NE(strDescribed.find("text=\"&Retry\""), std::string::npos) << strDescribed;
  EXPECT_NE(strDescribed.find("text=\"Disk full\""), std::string::npos) << strDescribed;
  EXPECT_TRUE(TranscriptHas({"caption=\"Error\" text=\"Disk full\" style=MB_RETRYCANCEL|MB_ICONERROR answer=IDRETRY by=handler"}))
      << Transcript();
  EXPECT_EQ(W32LiveGdiObjects(0), m_nGdiAtStart);
}

// The box's buttons speak the user's UI language, in the machine's ANSI code page; a language
// the table lacks gets English.
TEST_F(UiTest, AMessageBoxsButtonsAreInTheUsersLanguage) {
  struct Case {
    LANGID wLanguage;
    UINT nCodePage;
    const char *pszYes, *pszNo;  // UTF-8, as the description gives them
  } cases[] = {
      {0x0407, 1252, "&Ja", "&Nein"},
      {0x0411, 932, "\xe3\x81\xaf\xe3\x81\x84(&Y)", "\xe3\x81\x84\xe3\x81\x84\xe3\x81\x88(&N)"},
      {0x0405, 1250, "&Ano", "&Ne"},
      {0x041F, 1254, "&Yes", "&No"},  // Turkish: not in the table
  };
  for (const Case &c : cases) {
    W32Profile profile;
    ASSERT_TRUE(W32FindNamedProfile("xp", &profile));
    profile.nAnsiCodePage = c.nCodePage;
    profile.wUserLanguage = profile.wSystemLanguage = c.wLanguage;
    UseNewMachine("lang-" + std::to_string(c.wLanguage), profile);
    std::string strDescribed;
    w32ui::Handler handler([&](const W32UiWindow &w) {
      strDescribed = w32ui::Describe(w.hwnd);
      return W32UiRun(w.hwnd, "click IDNO") != FALSE;
    });
    EXPECT_EQ(MessageBoxA(nullptr, "Quit?", "Setup", MB_YESNO), IDNO);
    EXPECT_NE(strDescribed.find(std::string("text=\"") + c.pszYes + "\""), std::string::npos) << strDescribed;
    EXPECT_NE(strDescribed.find(std::string("text=\"") + c.pszNo + "\""), std::string::npos) << strDescribed;
  }
}

}  // namespace
