// The progress window on its thread: opening and nesting, the callback's events, the bars'
// arithmetic, the time lines, Cancel answered No and Yes, and the handles after it.
#include "wizard_fixture.h"

#include <chrono>
#include <thread>

#include "wizard/controls.h"

namespace {

class ProgressTest : public WizardTest {
protected:
  void TearDown() override {
    prgEnd(true);
    W32SetClock(W32_CLOCK_REAL, 0);
    WizardTest::TearDown();
  }
  static HWND Control(int nId) { return GetDlgItem(prgGetWindow(), nId); }
  static std::string Text(int nId) { return w32ui::Text(Control(nId)); }
  // The control's own visible style (the window may not be shown yet).
  static bool Visible(int nId) { return (GetWindowLongA(Control(nId), GWL_STYLE) & WS_VISIBLE) != 0; }
  static LRESULT BarPos(int nId) { return SendMessageA(Control(nId), PRG_GETPOS, 0, 0); }
  // Polls (as the main thread does between steps) until the condition holds or 10 s passed.
  static bool Eventually(const std::function<bool()> &condition) {
    for (int i = 0; i < 1000; ++i) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
  }
};

TEST_F(ProgressTest, TemplateByUiModeAndNesting) {
  prgStart();
  HWND hwnd = prgGetWindow();
  ASSERT_NE(hwnd, nullptr);
  LANGID wLanguage = 0;
  EXPECT_EQ(W32UiTemplateOf(hwnd, &wLanguage), (UINT)IDD_PROGRESS);
  EXPECT_EQ(wLanguage, 1033);
  EXPECT_FALSE(Visible(IDC_PRG_BAR1));
  EXPECT_TRUE(Visible(IDC_PRG_BAR2));
  prgStart();
  prgEnd(false);
  EXPECT_EQ(prgGetWindow(), hwnd);  // one window for the nested levels
  prgEnd(false);
  EXPECT_EQ(prgGetWindow(), nullptr);
  EXPECT_FALSE(IsWindow(hwnd));

  // The progress-window mode has the small window; a forced end closes every level.
  g_Setup.m_nUiMode = UI_PROGRESS;
  prgStart();
  prgStart();
  EXPECT_EQ(W32UiTemplateOf(prgGetWindow(), nullptr), (UINT)IDD_PROGRESS_SMALL);
  EXPECT_TRUE(Visible(IDC_PRG_TIME));
  prgEnd(true);
  EXPECT_EQ(prgGetWindow(), nullptr);
  EXPECT_TRUE(SetupLogHas("progress end - forced"));
}

TEST_F(ProgressTest, SilentModesOnlyAnswerTheCancelCheck) {
  for (int nMode : {UI_SILENT, UI_VERYSILENT}) {
    g_Setup.m_nUiMode = nMode;
    g_Setup.m_bCancelRequested = false;
    prgStart();
    EXPECT_EQ(prgGetWindow(), nullptr);
    for (int nEvent : {0, 3, 5, 6, 13, 18}) EXPECT_EQ(prgCallback(nEvent, 10, "x"), 0);
    g_Setup.m_bCancelRequested = true;
    for (int nEvent : {1, 7, 17, 18, 99}) EXPECT_EQ(prgCallback(nEvent, 10, nullptr), -1);
    prgEnd(false);
  }
  EXPECT_TRUE(TranscriptLines("dialog").empty());
}

TEST_F(ProgressTest, BarsCountIn64Bits) {
  prgStart();
  // Bar 1: a total of 200 MB, a position of 100 MB is half (a 32-bit product overflows).
  prgCallback(PRG_EV_BAR1_TOTAL, 200000000, nullptr);
  prgCallback(PRG_EV_BAR1_POS, 100000000, nullptr);
  EXPECT_EQ(BarPos(IDC_PRG_BAR1), 50);
  EXPECT_TRUE(Visible(IDC_PRG_BAR1));
  // Less than one percent forwards is not shown; backwards always is.
  prgCallback(PRG_EV_BAR1_POS, 101000000, nullptr);
  EXPECT_EQ(BarPos(IDC_PRG_BAR1), 50);
  prgCallback(PRG_EV_BAR1_POS, 99999999, nullptr);
  EXPECT_EQ(BarPos(IDC_PRG_BAR1), 49);
  // Text line 1 with a position; -1 means none.
  prgCallback(PRG_EV_TEXT1, -1, "Registry");
  EXPECT_EQ(Text(IDC_PRG_TEXT), "Registry");
  EXPECT_EQ(BarPos(IDC_PRG_BAR1), 49);
  prgCallback(PRG_EV_BAR1_DONE, 0, nullptr);
  EXPECT_EQ(BarPos(IDC_PRG_BAR1), 100);
  EXPECT_FALSE(Visible(IDC_PRG_BAR1));

  // Bar 2 and the bytes line, in the user's locale.
  prgCallback(PRG_EV_TOTAL_BYTES, 100000000, nullptr);
  EXPECT_EQ(Text(IDC_PRG_BYTES), "0 out of 100,000,000 bytes complete.");
  prgCallback(PRG_EV_BYTES_ADDED, 50000000, nullptr);
  EXPECT_EQ(BarPos(IDC_PRG_BAR2), 50);
  EXPECT_EQ(Text(IDC_PRG_BYTES), "50,000,000 out of 100,000,000 bytes complete.");
  prgCallback(PRG_EV_BYTES_ADDED, 499999, nullptr);  // below one percent: not shown
  EXPECT_EQ(Text(IDC_PRG_BYTES), "50,000,000 out of 100,000,000 bytes complete.");
  prgCallback(PRG_EV_BYTES_ADDED, 49500001, nullptr);  // the total: always shown
  EXPECT_EQ(BarPos(IDC_PRG_BAR2), 100);
  EXPECT_EQ(Text(IDC_PRG_BYTES), "100,000,000 out of 100,000,000 bytes complete.");

  // A total of 0 sets nothing, and the bytes added then do nothing.
  prgCallback(PRG_EV_TOTAL_BYTES, 0, nullptr);
  prgCallback(PRG_EV_BYTES_ADDED, 10, nullptr);
  EXPECT_EQ(Text(IDC_PRG_BYTES), "100,000,000 out of 100,000,000 bytes complete.");
}

TEST_F(ProgressTest, ShowFlagsAndCancelButton) {
  prgStart();
  prgCallback(PRG_EV_SHOW, PRG_SHOW_ON | PRG_SHOW_TIME | PRG_SHOW_BAR1, nullptr);
  EXPECT_TRUE(Visible(IDC_PRG_TIME));
  EXPECT_TRUE(Visible(IDC_PRG_BAR1));
  EXPECT_FALSE(Visible(IDC_PRG_SPEED));
  prgCallback(PRG_EV_TIMING_OFF, 0, nullptr);
  EXPECT_FALSE(Visible(IDC_PRG_TIME));
  EXPECT_FALSE(Visible(IDC_PRG_BYTES));
  EXPECT_TRUE(prgEnableCancel(false));
  EXPECT_FALSE(IsWindowEnabled(Control(IDCANCEL)));
  EXPECT_FALSE(prgEnableCancel(true));
  prgSetTitleId(2390);
  EXPECT_EQ(Text(IDC_PAGE_TITLE), "Installation progress");
  prgEnd(false);
  EXPECT_FALSE(prgEnableCancel(true));  // no window
}

TEST_F(ProgressTest, TimeAndSpeedLines) {
  W32SetClock(W32_CLOCK_VIRTUAL, 1700000000);
  prgStart();
  prgCallback(PRG_EV_TIMING_ON, 0, nullptr);
  prgCallback(PRG_EV_TOTAL_BYTES, 1024000, nullptr);
  W32AdvanceClock(120000);
  prgCallback(PRG_EV_BAR2_POS, 0, nullptr);
  EXPECT_EQ(Text(IDC_PRG_TIME), "Time: current: 00:02:00, estimated remaining: unknown");
  EXPECT_EQ(Text(IDC_PRG_SPEED), "Speed: unknown");
  // 614,400 bytes in 120 s: 5,120 bytes a second, 200 s in all, 80 s to go.
  prgCallback(PRG_EV_BAR2_POS, 614400, nullptr);
  EXPECT_EQ(Text(IDC_PRG_TIME), "Time: current: 00:02:00, estimated remaining: 00:01:20");
  EXPECT_EQ(Text(IDC_PRG_SPEED), "Speed: 5.00 KB/s");
  // 1,024 bytes a second: an hour or more to go shows the time but no speed, 12 hours or more
  // the elapsed time alone.
  prgCallback(PRG_EV_TOTAL_BYTES, 7475200, nullptr);
  prgCallback(PRG_EV_BAR2_POS, 122880, nullptr);
  EXPECT_EQ(Text(IDC_PRG_TIME), "Time: current: 00:02:00, estimated remaining: 01:59:40");
  EXPECT_EQ(Text(IDC_PRG_SPEED), "Speed: unknown");
  prgCallback(PRG_EV_TOTAL_BYTES, 1024000000, nullptr);
  prgCallback(PRG_EV_BAR2_POS, 122880, nullptr);
  EXPECT_EQ(Text(IDC_PRG_TIME), "Time: current: 00:02:00, estimated remaining: unknown");
}

TEST_F(ProgressTest, OwnBarBelowARangeOf100) {
  prgStart();
  HWND hBar = Control(IDC_PRG_BAR2);
  // A range below 100 has no hundredths: the bar scales the position instead of dividing by 0.
  SendMessageA(hBar, PRG_SETRANGE32, 0, 50);
  EXPECT_EQ(SendMessageA(hBar, PRG_SETPOS, 25, 0), 0);
  EXPECT_EQ(SendMessageA(hBar, PRG_GETRANGE, 0, 0), 50);
  EXPECT_EQ(SendMessageA(hBar, PRG_GETRANGE, 1, 0), 0);
  W32GdiRecord(TRUE);
  W32UiWritePng(prgGetWindow(), (m_strMachine + "/bar.png").c_str());
  std::string strRecord = w32ui::Recording();
  W32GdiRecord(FALSE);
  EXPECT_NE(strRecord.find("\"50%\""), std::string::npos) << strRecord;
  SendMessageA(hBar, PRG_SETRANGE32, 0, 0);
  W32UiWritePng(prgGetWindow(), (m_strMachine + "/bar.png").c_str());
  // Position 150 of 100 shows 100 %; a running block stops at the next position.
  SendMessageA(hBar, PRG_SETRANGE, 0, MAKELPARAM(0, 100));
  EXPECT_EQ(SendMessageA(hBar, PRG_SETMARQUEE, 1, 0), 0);
  EXPECT_EQ(SendMessageA(hBar, PRG_SETMARQUEE, 1, 0), PRG_MARQUEE_FLAG);
  SendMessageA(hBar, PRG_SETPOS, 150, 0);
  EXPECT_EQ(SendMessageA(hBar, PRG_SETMARQUEE, 0, 0), 0);
  W32GdiRecord(TRUE);
  W32UiWritePng(prgGetWindow(), (m_strMachine + "/bar.png").c_str());
  strRecord = w32ui::Recording();
  W32GdiRecord(FALSE);
  EXPECT_NE(strRecord.find("\"100%\""), std::string::npos) << strRecord;
}

TEST_F(ProgressTest, CancelAnsweredNoThenYes) {
  g_Setup.m_nOperation = INST_OP_UPDATE;
  Script("dialog template=256 click IDCANCEL\nmsgbox IDNO\n");
  prgStart();
  HWND hwnd = prgGetWindow();
  ASSERT_NE(hwnd, nullptr);
  ASSERT_TRUE(Eventually([&] { return TranscriptHas("msgbox", {"answer=IDNO"}); }));
  EXPECT_TRUE(TranscriptHas("msgbox", {"text=\"Do you really want to stop the update?\"", "MB_YESNO|MB_ICONQUESTION"}));
  EXPECT_EQ(prgCallback(PRG_EV_BYTES_ADDED, 1, nullptr), 0);
  EXPECT_EQ(prgGetWindow(), hwnd);
  EXPECT_EQ(g_Setup.m_dwStatus, 0u);

  // Yes: the window goes, the main thread learns the cancel and the exit status 1223.
  Script("dialog template=256 click IDCANCEL\nmsgbox IDYES\n");
  EXPECT_TRUE(Eventually([] { return prgCallback(PRG_EV_BYTES_ADDED, 1, nullptr) == -1; }));
  EXPECT_EQ(g_Setup.m_dwStatus, 1223u);
  EXPECT_TRUE(Eventually([] { return prgGetWindow() == nullptr; }));
  EXPECT_FALSE(IsWindow(hwnd));
  // The setters find no window; the callers' own ends close what is left.
  prgSetTitle("after");
  EXPECT_FALSE(prgEnableCancel(false));
  EXPECT_EQ(prgCallback(PRG_EV_TEXT1, 0, "x"), -1);
  prgEnd(false);
  // A later level opens a new window.
  prgStart();
  EXPECT_NE(prgGetWindow(), nullptr);
  EXPECT_NE(prgGetWindow(), hwnd);
  prgEnd(false);
}

TEST_F(ProgressTest, WindowsFreeTheirGdiObjects) {
  for (int i = 0; i < 2; ++i) {
    prgStart();
    prgCallback(PRG_EV_BAR1_MARQUEE_ON, 0, nullptr);
    prgSetTitle("Downloading packages");
    W32UiWritePng(prgGetWindow(), (m_strMachine + "/progress.png").c_str());
    prgEnd(false);
  }
  EXPECT_EQ(LiveGdiObjects(), 0u);
  EXPECT_EQ(BadFrees(), 0u);
}

}  // namespace
