// Modal and modeless dialogs from templates, walked by the UI driver: the script, the handler,
// the defaults of an absent person, and the transcript of what was shown.
#include "ui_fixture.h"

#include "dialog_ids.h"

namespace {

// What a run of FormProc leaves behind for its test: the notifications in their order, and the
// field values copied when OK or Cancel is clicked, because the controls are gone once
// DialogBoxParamA returns. It lives on the test's stack and travels as the init parameter, so it
// must outlive the dialog.
struct Form {
  EventLog log;
  std::string strName;
  bool bRemember = false, bMinimal = false;
  // -1 is also what LB_GETCURSEL and CB_GETCURSEL answer when nothing is selected.
  int nList = -1, nCombo = -1;
  HWND hwnd = nullptr;
};

INT_PTR CALLBACK FormProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The user word is zero until WM_INITDIALOG stores the pointer, so f is null for messages that
  // come before it.
  Form *f = (Form *)GetWindowLongPtrA(hDlg, DWLP_USER);
  switch (msg) {
    case WM_INITDIALOG: {
      f = (Form *)lParam;
      SetWindowLongPtrA(hDlg, DWLP_USER, lParam);
      f->hwnd = hDlg;
      // Logged before the controls are filled, so a notification caused by the filling would show
      // up after "init".
      f->log.Add("init");
      for (const char *psz : {"Alpha", "Beta", "Gamma"}) SendDlgItemMessageA(hDlg, IDC_LIST, LB_ADDSTRING, 0, (LPARAM)psz);
      for (const char *psz : {"One", "Two", "Three"}) SendDlgItemMessageA(hDlg, IDC_COMBO, CB_ADDSTRING, 0, (LPARAM)psz);
      SendDlgItemMessageA(hDlg, IDC_COMBO, CB_SETCURSEL, 0, 0);
      // CheckRadioButton clears the whole id range and then checks the last argument, so the ids
      // of the group must be consecutive. It sends no BN_CLICKED, and the log stays clean.
      CheckRadioButton(hDlg, IDC_FULL, IDC_MINIMAL, IDC_FULL);
      // A multi-line edit sends no EN_CHANGE for a text set this way; the first test compares the
      // whole log and relies on that.
      SetDlgItemTextA(hDlg, IDC_NOTES, "Line one\r\nLine two");
      // TRUE lets the dialog manager give the focus to the first tab stop, hence EN_SETFOCUS of
      // IDC_NAME right after "init".
      return TRUE;
    }
    case WM_COMMAND:
      if (!f) return FALSE;
      f->log.Add(CommandName(LOWORD(wParam), HIWORD(wParam)));
      // Enter and Escape arrive here too: the dialog manager sends their ids with a zero high
      // word, and BN_CLICKED is 0.
      if ((LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) && HIWORD(wParam) == BN_CLICKED) {
        char sz[256];
        GetDlgItemTextA(hDlg, IDC_NAME, sz, sizeof sz);
        f->strName = sz;
        // Cancel copies the fields just as OK does, so a test can check what was typed into a
        // cancelled form.
        f->bRemember = IsDlgButtonChecked(hDlg, IDC_REMEMBER) == BST_CHECKED;
        f->bMinimal = IsDlgButtonChecked(hDlg, IDC_MINIMAL) == BST_CHECKED;
        f->nList = int(SendDlgItemMessageA(hDlg, IDC_LIST, LB_GETCURSEL, 0, 0));
        f->nCombo = int(SendDlgItemMessageA(hDlg, IDC_COMBO, CB_GETCURSEL, 0, 0));
        // EndDialog only marks the dialog as ended; the window goes after this procedure returns.
        // That is why EN_KILLFOCUS is still logged after the click, through the same f.
        EndDialog(hDlg, LOWORD(wParam));
      }
      return TRUE;
    default:
      return FALSE;
  }
}

// The page: Back and Next end it with their ids, Escape with IDCANCEL.
INT_PTR CALLBACK PageProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Same scheme as FormProc, but the user word points straight at the log. With no log the page
  // still works and ends.
  EventLog *log = (EventLog *)GetWindowLongPtrA(hDlg, DWLP_USER);
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(hDlg, DWLP_USER, lParam);
      return TRUE;
    case WM_COMMAND:
      if (log) log->Add(CommandName(LOWORD(wParam), HIWORD(wParam)));
      // The edit field's notifications have nonzero codes (EN_SETFOCUS is 0x0100), so they are
      // logged but do not end the page.
      if (HIWORD(wParam) == BN_CLICKED) EndDialog(hDlg, LOWORD(wParam));
      return TRUE;
    default:
      return FALSE;
  }
}

TEST_F(UiTest, WithoutAScriptTheDialogGetsEnterAndTheTranscriptShowsIt) {
  Form f;
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(IDD_FORM), nullptr, FormProc, (LPARAM)&f), IDOK);
  // The edit field has the focus first, and loses it when the dialog goes.
  EXPECT_EQ(f.log.lines, (std::vector<std::string>{"init", CommandName(IDC_NAME, EN_SETFOCUS), CommandName(IDOK, BN_CLICKED),
                                                   CommandName(IDC_NAME, EN_KILLFOCUS)}))
      << Transcript();
  // The handle saved at WM_INITDIALOG is the test's only way to ask about the window afterwards.
  EXPECT_FALSE(IsWindow(f.hwnd));

  std::vector<std::string> lines = TranscriptLines();
  // An assertion, not an expectation: front() and back() need a line to be there.
  ASSERT_GE(lines.size(), 4u) << Transcript();
  EXPECT_EQ(lines.front(), "dialog " + Pid() + " template=300 lang=0x0409 caption=\"Form\" state=shown");
  // result is the value given to EndDialog, 1 for IDOK, and by tells who took the action that
  // ended the dialog.
  EXPECT_EQ(lines.back(), "dialog " + Pid() + " template=300 lang=0x0409 caption=\"Form\" result=1 by=default");
  std::string strPrefix = "control " + Pid() + " template=300 lang=0x0409 ";
  EXPECT_TRUE(TranscriptHas({strPrefix + "id=1001 class=\"Edit\" text=\"\" visible=1 enabled=1 focus=1"}))
      << Transcript();
  EXPECT_TRUE(TranscriptHas({strPrefix + "id=1002 class=\"Button\" text=\"&Remember\" visible=1 enabled=1 kind=check checked=0"}));
  EXPECT_TRUE(TranscriptHas({strPrefix + "id=1004 class=\"Button\" text=\"&Full\"", "kind=radio checked=1"}));
  EXPECT_TRUE(TranscriptHas({strPrefix + "id=1006 class=\"ListBox\"", "count=3 sel=-1 items=\"Alpha|Beta|Gamma\""}));
  EXPECT_TRUE(TranscriptHas({strPrefix + "id=1007 class=\"ComboBox\"", "count=3 sel=0 items=\"One|Two|Three\""}));
  // The transcript writes a line break as the visible characters \r\n, so a text of two lines
  // stays on one transcript line.
  EXPECT_TRUE(TranscriptHas({strPrefix + "id=1011 class=\"Edit\" text=\"Line one\\r\\nLine two\""}));
  EXPECT_TRUE(TranscriptHas({strPrefix + "id=1 class=\"Button\" text=\"OK\"", "kind=default"}));
  EXPECT_TRUE(TranscriptHas({"action " + Pid() + " template=300 do=\"key enter\" by=default"})) << Transcript();
  // Every GDI object the dialog made is gone with it.
  EXPECT_EQ(W32LiveGdiObjects(0), m_nGdiAtStart);
  EXPECT_EQ(BadGdiFrees(), 0u);
}

TEST_F(UiTest, AScriptLineWalksTheFormWithTheControlsRealNotifications) {
  Script("# the form, filled in\n"
         "dialog template=300 type 1001 \"Alice\"; check IDC_REMEMBER_IS_1002; click 1005\n"
         "dialog template=300 type 1001 \"Alice\"; check 1002; click \"&Minimal\"; pick 1006 Beta; pick 1007 #2;"
         " expect 1001 text=Alice; expect 1006 sel=1 count=3; click IDOK\n");
  Form f;
  // The first line names a control that is not there: it stops at that action, and the next
  // line (taken at the following turn) does the work.
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(IDD_FORM), nullptr, FormProc, (LPARAM)&f), IDOK);
  EXPECT_EQ(f.strName, "Alice");
  EXPECT_TRUE(f.bRemember);
  EXPECT_TRUE(f.bMinimal);
  EXPECT_EQ(f.nList, 1);
  // #2 picks by an index from zero, so it is "Three"; Beta by name is index 1 in the list.
  EXPECT_EQ(f.nCombo, 2);
  EXPECT_TRUE(f.log.InOrder({CommandName(IDC_NAME, EN_CHANGE), CommandName(IDC_REMEMBER, BN_CLICKED),
                             CommandName(IDC_MINIMAL, BN_CLICKED), CommandName(IDC_LIST, LBN_SELCHANGE),
                             CommandName(IDC_COMBO, CBN_DROPDOWN), CommandName(IDC_COMBO, CBN_SELCHANGE),
                             CommandName(IDC_COMBO, CBN_CLOSEUP), CommandName(IDOK, BN_CLICKED)}))
      << f.log.Text();
  EXPECT_TRUE(TranscriptHas({"action " + Pid() + " template=300 do=\"check IDC_REMEMBER_IS_1002\" by=script:2",
                             "error=\"no control IDC_REMEMBER_IS_1002\""}))
      << Transcript();
  EXPECT_TRUE(TranscriptHas({"do=\"pick 1007 #2\" by=script:3"}));
  EXPECT_TRUE(TranscriptHas({"result=1 by=script:3"}));
  // A line that has been used is turned into a comment in the script file itself, with the process
  // id, so it is not taken again.
  EXPECT_NE(ReadHost(UiFile("script.txt")).find("# taken " + Pid() + ": dialog template=300 type 1001"),
            std::string::npos);
}

TEST_F(UiTest, AnExpectationThatFailsStopsTheLineAndIsWritten) {
  // The check box starts unchecked, so the first line stops at its expectation and IDOK is not
  // clicked. The dialog stays open, and the second line cancels it on a later turn.
  Script("dialog template=300 expect 1002 checked=1; click IDOK\n"
         "dialog template=300 click IDCANCEL\n");
  Form f;
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(IDD_FORM), nullptr, FormProc, (LPARAM)&f), IDCANCEL);
  EXPECT_TRUE(TranscriptHas({"do=\"expect 1002 checked=1\"", "error=\"expect checked=1, is 0\""})) << Transcript();
  EXPECT_FALSE(TranscriptHas({"do=\"click IDOK\""}));
}

TEST_F(UiTest, TheHandlerActsOnItsTurnsBeforeTheScript) {
  Script("dialog template=300 click IDCANCEL\n");
  // A copy of what the handler was shown; the class name is held as a std::string because the
  // pointer does not outlive the call.
  struct Seen {
    UINT nTemplate, nTurn;
    LANGID wLanguage;
    BOOL bModal;
    std::string strClass;
  };
  std::vector<Seen> seen;
  std::string strDescribed;
  w32ui::Handler handler([&](const W32UiWindow &w) {
    seen.push_back({w.nTemplate, w.nTurn, w.wLanguage, w.bModal, w.pszClass});  // valid during the call only
    // Returning true uses up the turn, so the script's line has to wait; false on turn 2 lets it
    // run.
    if (w.nTurn == 1) {
      strDescribed = w32ui::Describe(w.hwnd);
      EXPECT_EQ(GetFocus(), GetDlgItem(w.hwnd, IDC_NAME));
      // A failed action only returns FALSE and leaves its reason in W32UiLastError; the handler
      // can go on with other actions in the same turn.
      EXPECT_FALSE(W32UiRun(w.hwnd, "click 4242"));
      EXPECT_STREQ(W32UiLastError(), "no control 4242");
      EXPECT_TRUE(W32UiRun(w.hwnd, "type IDC_NAME_IS_1001_NOT_A_NAME x") == FALSE);
      // Typing puts the focus on 1001, so Tab moves on from there to the check box.
      EXPECT_TRUE(W32UiRun(w.hwnd, "type 1001 Bob; key tab"));
      EXPECT_EQ(GetFocus(), GetDlgItem(w.hwnd, IDC_REMEMBER));
      return true;
    }
    return false;  // the script's line on the next turn
  });
  Form f;
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(IDD_FORM), nullptr, FormProc, (LPARAM)&f), IDCANCEL);
  EXPECT_EQ(f.strName, "Bob");
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0].nTemplate, UINT(IDD_FORM));
  EXPECT_EQ(seen[0].wLanguage, 0x0409);
  EXPECT_TRUE(seen[0].bModal);
  EXPECT_EQ(seen[0].strClass, "#32770");
  EXPECT_EQ(seen[1].nTurn, 2u);
  EXPECT_NE(strDescribed.find("dialog " + Pid() + " template=300 lang=0x0409 caption=\"Form\"\n"), std::string::npos)
      << strDescribed;
  EXPECT_NE(strDescribed.find("control " + Pid() + " template=300 lang=0x0409 id=1001"), std::string::npos);
  EXPECT_TRUE(TranscriptHas({"do=\"type 1001 Bob\" by=handler"}));
  EXPECT_TRUE(TranscriptHas({"result=2 by=script:1"})) << Transcript();
}

TEST_F(UiTest, EnterClicksTheDefaultButtonAndEscapeSendsCancelWithoutACancelButton) {
  EventLog log;
  Script("dialog template=301 key enter\n");
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(IDD_PAGE), nullptr, PageProc, (LPARAM)&log), IDC_NEXT);
  EXPECT_TRUE(log.Has(CommandName(IDC_NEXT, BN_CLICKED))) << log.Text();

  log = {};
  // The page has no Cancel button, yet Escape still yields a command with IDCANCEL and a zero high
  // word, which PageProc takes for a click.
  Script("dialog template=301 key escape\n");
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(IDD_PAGE), nullptr, PageProc, (LPARAM)&log), IDCANCEL);
  EXPECT_EQ(log.lines, (std::vector<std::string>{CommandName(IDC_PAGE_EDIT, EN_SETFOCUS), CommandName(IDCANCEL, BN_CLICKED),
                                                 CommandName(IDC_PAGE_EDIT, EN_KILLFOCUS)}));

  // A focused push button takes Enter itself; a disabled one cannot be clicked or focused.
  log = {};
  // The first line fails on the disabled button and leaves the page open. The second focuses 5051
  // before pressing Enter, so the result is IDC_BACK although IDC_NEXT is the default.
  Script("dialog template=301 click 5053\n"
         "dialog template=301 key enter 5051\n");
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(IDD_PAGE), nullptr, PageProc, (LPARAM)&log), IDC_BACK);
  EXPECT_TRUE(TranscriptHas({"do=\"click 5053\"", "error=\"control 5053 is disabled\""})) << Transcript();

  // DM_SETDEFID moves the default: Enter then clicks it.
  log = {};
  Script("dialog template=301 key enter\n");
  w32ui::Handler handler([&](const W32UiWindow &w) {
    // Turn 1 only moves the default and is used up by returning true, so the script's Enter on
    // turn 2 already meets the new one.
    if (w.nTurn == 1) {
      SendMessageA(w.hwnd, DM_SETDEFID, IDC_BACK, 0);
      // The answer packs two values: the id in the low word and the DC_HASDEFID flag in the high
      // word.
      EXPECT_EQ(LOWORD(SendMessageA(w.hwnd, DM_GETDEFID, 0, 0)), IDC_BACK);
      EXPECT_EQ(HIWORD(SendMessageA(w.hwnd, DM_GETDEFID, 0, 0)), DC_HASDEFID);
      return true;
    }
    return false;
  });
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(IDD_PAGE), nullptr, PageProc, (LPARAM)&log), IDC_BACK);
}

TEST_F(UiTest, TabAndArrowsMoveThroughTheTabStopsAndGroups) {
  std::vector<int> focus;
  w32ui::Handler handler([&](const W32UiWindow &w) {
    if (w.nTurn != 1) return false;
    auto at = [&] { return GetDlgCtrlID(GetFocus()); };
    focus.push_back(at());
    // The start, ten Tabs and one Shift+Tab give twelve entries. The form has nine stops, so the
    // ninth Tab is back at IDC_NAME, the tenth reaches IDC_REMEMBER and Shift+Tab returns to
    // IDC_NAME.
    for (int i = 0; i < 10; ++i) {
      EXPECT_TRUE(W32UiRun(w.hwnd, "key tab"));
      focus.push_back(at());
    }
    EXPECT_TRUE(W32UiRun(w.hwnd, "key shift+tab"));
    focus.push_back(at());
    // In the radio group the arrows move and check (automatic radio buttons).
    EXPECT_TRUE(W32UiRun(w.hwnd, "focus 1004; key down"));
    EXPECT_EQ(at(), IDC_MINIMAL);
    EXPECT_EQ(IsDlgButtonChecked(w.hwnd, IDC_MINIMAL), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(w.hwnd, IDC_FULL), BST_UNCHECKED);
    // Tab goes into a radio group at its checked button.
    EXPECT_TRUE(W32UiRun(w.hwnd, "focus 1002; key tab"));
    EXPECT_EQ(at(), IDC_MINIMAL);
    // Space toggles a check box; a mnemonic clicks its button.
    EXPECT_TRUE(W32UiRun(w.hwnd, "focus 1002; key space"));
    EXPECT_EQ(IsDlgButtonChecked(w.hwnd, IDC_REMEMBER), BST_CHECKED);
    EXPECT_TRUE(W32UiRun(w.hwnd, "key alt+f"));
    EXPECT_EQ(IsDlgButtonChecked(w.hwnd, IDC_FULL), BST_CHECKED);
    // A mnemonic of a label goes to the control after it.
    EXPECT_TRUE(W32UiRun(w.hwnd, "key alt+n"));
    EXPECT_EQ(at(), IDC_NAME);
    // Escape ends the form within this same turn, so no later turn is needed.
    EXPECT_TRUE(W32UiRun(w.hwnd, "key escape"));
    return true;
  });
  Form f;
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(IDD_FORM), nullptr, FormProc, (LPARAM)&f), IDCANCEL);
  // The radio group counts as a single stop, entered at IDC_FULL because FormProc checked it;
  // IDC_MINIMAL does not appear.
  EXPECT_EQ(focus, (std::vector<int>{IDC_NAME, IDC_REMEMBER, IDC_FULL, IDC_LIST, IDC_COMBO, IDC_PASSWORD, IDC_NOTES,
                                     IDOK, IDCANCEL, IDC_NAME, IDC_REMEMBER, IDC_NAME}));
  EXPECT_TRUE(f.log.InOrder({CommandName(IDC_MINIMAL, BN_CLICKED), CommandName(IDC_REMEMBER, BN_CLICKED),
                             CommandName(IDC_FULL, BN_CLICKED), CommandName(IDCANCEL, BN_CLICKED)}))
      << f.log.Text();
}

// Ends the dialog while it is still being initialized, handing its init parameter back as the
// result.
INT_PTR CALLBACK EndAtOnceProc(HWND hDlg, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    EndDialog(hDlg, lParam);
    return TRUE;
  }
  return FALSE;
}

TEST_F(UiTest, EndDialogBeforeTheDialogShowsAndATemplateThatIsMissing) {
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(IDD_PAGE), nullptr, EndAtOnceProc, 7), 7);
  std::vector<std::string> lines = TranscriptLines();
  // A dialog ended this early is never shown, so there is no state=shown line and no control
  // lines, only the result with by=program.
  ASSERT_EQ(lines.size(), 1u) << Transcript();
  EXPECT_EQ(lines[0], "dialog " + Pid() + " template=301 lang=0x0409 caption=\"Page\" result=7 by=program");

  // Cleared first, so that an error left by an earlier call cannot satisfy the check below.
  SetLastError(0);
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(IDD_MISSING), nullptr, EndAtOnceProc, 7), -1);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
  // An owner handle that names no window also makes the call fail with -1; the procedure's 7 would
  // mean the dialog had run.
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(IDD_PAGE), (HWND)(UINT_PTR)0x7777, EndAtOnceProc, 7), -1);
}

TEST_F(UiTest, ATemplateInAnotherLanguageFromItsResource) {
  // Asks for the Japanese form by its language, 0x0411, whatever language a plain lookup by id
  // would choose.
  HRSRC hRes = FindResourceExA(nullptr, RT_DIALOG, MAKEINTRESOURCE(IDD_FORM), MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT));
  ASSERT_NE(hRes, nullptr);
  auto *pTemplate = (LPCDLGTEMPLATEA)LockResource(LoadResource(nullptr, hRes));
  Script("dialog template=300 lang=0x0409 click IDOK\n"
         "dialog template=300 lang=0x0411 expect 1002 text=\xE8\xA8\x98\xE6\x86\xB6\xE3\x81\x99\xE3\x82\x8B(&R); click 2\n");
  Form f;
  // Only a pointer to the template is passed, yet the transcript must still name its id and
  // language.
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, pTemplate, nullptr, FormProc, (LPARAM)&f), IDCANCEL);
  // "フォーム" in UTF-8.
  EXPECT_TRUE(TranscriptHas({"dialog " + Pid() + " template=300 lang=0x0411 caption=\"\xE3\x83\x95\xE3\x82\xA9\xE3\x83\xBC\xE3\x83\xA0\" state=shown"}))
      << Transcript();
  EXPECT_TRUE(TranscriptHas({"result=2 by=script:2"}));
  // The line for the other language was passed over, not used up: it still opens the file without
  // the "# taken" mark. It does count as a line, so the one that ran is script:2.
  EXPECT_EQ(ReadHost(UiFile("script.txt")).find("dialog template=300 lang=0x0409 click IDOK\n"), 0u);
}

// A modeless dialog is destroyed, not ended with EndDialog. The clicked button's id travels to the
// message loop as the quit code.
INT_PTR CALLBACK ModelessProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    DestroyWindow(hDlg);
    PostQuitMessage(LOWORD(wParam));
    return TRUE;
  }
  return msg == WM_INITDIALOG;
}

TEST_F(UiTest, AModelessDialogInTheProgramsOwnMessageLoop) {
  Script("dialog template=301 class=#32770 click 5051\n");
  HWND hDlg = CreateDialogParamA(nullptr, MAKEINTRESOURCE(IDD_PAGE), nullptr, ModelessProc, 0);
  ASSERT_NE(hDlg, nullptr);
  EXPECT_FALSE(IsWindowVisible(hDlg));  // the template has no WS_VISIBLE
  ShowWindow(hDlg, SW_SHOW);
  MSG msg;
  int nQuit = -1;
  for (;;) {
    BOOL b = GetMessageA(&msg, nullptr, 0, 0);
    if (!b) {
      // WM_QUIT carries the value given to PostQuitMessage in its wParam.
      nQuit = int(msg.wParam);
      break;
    }
    // Messages can still arrive after the dialog is destroyed, hence the IsWindow test. A message
    // IsDialogMessageA has handled must not be translated or dispatched again.
    if (IsWindow(hDlg) && IsDialogMessageA(hDlg, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  EXPECT_EQ(nQuit, IDC_BACK);
  EXPECT_FALSE(IsWindow(hDlg));
  EXPECT_TRUE(TranscriptHas({"dialog " + Pid() + " template=301", "state=shown"})) << Transcript();
  EXPECT_TRUE(TranscriptHas({"do=\"click 5051\" by=script:1"}));
}

// Answers no command, so Enter and Escape change nothing, and the close box only becomes another
// ignored Cancel. WM_DESTROY posts the quit message however the window goes.
INT_PTR CALLBACK DeafProc(HWND, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_DESTROY) PostQuitMessage(0);
  return msg == WM_INITDIALOG;
}

TEST_F(UiTest, WithoutAScriptAModelessWindowEndsToo) {
  // Nothing answers Enter, Escape or the close box: the absent person's last resort ends it.
  HWND hDlg = CreateDialogParamA(nullptr, MAKEINTRESOURCE(IDD_PAGE), nullptr, DeafProc, 0);
  ShowWindow(hDlg, SW_SHOW);
  MSG msg;
  // This loop has no other way out than the quit message from DeafProc, so it finishes only if the
  // window really is destroyed.
  while (GetMessageA(&msg, nullptr, 0, 0)) {
    if (IsWindow(hDlg) && IsDialogMessageA(hDlg, &msg)) continue;
    DispatchMessageA(&msg);
  }
  EXPECT_FALSE(IsWindow(hDlg));
  EXPECT_TRUE(TranscriptHas({"do=\"key enter\" by=default"})) << Transcript();
  EXPECT_TRUE(TranscriptHas({"do=\"key escape\" by=default"}));
  EXPECT_TRUE(TranscriptHas({"do=\"close\" by=default"}));
  // The last of four steps, after Enter, Escape and close have each failed; the error records that
  // the window had to be ended by force.
  EXPECT_TRUE(TranscriptHas({"do=\"end\" by=default error=\"the window did not close\""}));
}

}  // namespace
