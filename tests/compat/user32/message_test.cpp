// Windows, classes and messages: handles, window data, queues per thread, sends across threads,
// timers on the virtual clock, dialogs ended and driven on other threads.
#include "ui_fixture.h"

#include "dialog_ids.h"

#include <atomic>

namespace {

constexpr UINT WM_TEST_ASK = WM_USER + 1;     // answers the thread id of its procedure
constexpr UINT WM_TEST_RECORD = WM_USER + 2;  // appended to the window's log

struct TestWindow {
  EventLog log;
  std::atomic<DWORD> tid{0};
};

LRESULT CALLBACK TestWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto *p = (TestWindow *)GetWindowLongPtrA(hwnd, GWLP_USERDATA);
  switch (msg) {
    case WM_NCCREATE: {
      auto *cs = (CREATESTRUCTA *)lParam;
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, (LONG_PTR)cs->lpCreateParams);
      break;
    }
    case WM_TEST_ASK:
      if (p) p->log.Add("ask in-send=" + std::to_string(InSendMessage() ? 1 : 0));
      return LRESULT(GetCurrentThreadId());
    case WM_TEST_RECORD:
      if (p) p->log.Add("record " + std::to_string(wParam));
      return 0;
    case WM_TIMER:
      if (p) p->log.Add("timer " + std::to_string(wParam));
      return 0;
    case WM_DESTROY:
      if (p) p->log.Add("destroy");
      return 0;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

ATOM RegisterTestClass() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = TestWndProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "TestWindow";
  wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  wc.cbWndExtra = 16;
  return RegisterClassA(&wc);
}

HWND MakeWindow(TestWindow *p, DWORD dwStyle = WS_OVERLAPPEDWINDOW) {
  return CreateWindowExA(0, "TestWindow", "Test", dwStyle, 10, 10, 200, 100, nullptr, nullptr,
                         GetModuleHandleA(nullptr), p);
}

TEST_F(UiTest, ClassesAndHandlesFollowWindowsRules) {
  ASSERT_NE(RegisterTestClass(), 0);
  SetLastError(0);
  EXPECT_EQ(RegisterTestClass(), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_FIND_WND_CLASS));

  // A handle that was used is not given again soon: a stale one stays invalid (1400).
  std::vector<HWND> used;
  for (int i = 0; i < 200; ++i) {
    TestWindow w;
    HWND h = MakeWindow(&w);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(std::find(used.begin(), used.end(), h), used.end());
    used.push_back(h);
    EXPECT_TRUE(DestroyWindow(h));
    EXPECT_EQ(w.log.lines, std::vector<std::string>{"destroy"});
  }
  SetLastError(0);
  EXPECT_FALSE(IsWindow(used[0]));
  char sz[16];
  EXPECT_EQ(GetWindowTextA(used[0], sz, sizeof sz), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(DestroyWindow(used[0]));

  // Window data, properties, the class name, subclassing.
  TestWindow w;
  HWND h = MakeWindow(&w);
  EXPECT_EQ(GetWindowLongPtrA(h, GWLP_USERDATA), (LONG_PTR)&w);
  EXPECT_EQ(SetWindowLongPtrA(h, 8, 0x1234), 0);
  EXPECT_EQ(GetWindowLongPtrA(h, 8), 0x1234);
  SetLastError(0);
  EXPECT_EQ(GetWindowLongPtrA(h, 16), 0);  // past the extra bytes
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX));
  EXPECT_TRUE(SetPropA(h, "Mark", (HANDLE)7));
  EXPECT_EQ(GetPropA(h, "mark"), (HANDLE)7);
  EXPECT_EQ(RemovePropA(h, "Mark"), (HANDLE)7);
  EXPECT_EQ(GetPropA(h, "Mark"), nullptr);
  EXPECT_EQ(GetClassNameA(h, sz, sizeof sz), 10);
  EXPECT_STREQ(sz, "TestWindow");
  static WNDPROC s_old;
  s_old = (WNDPROC)SetWindowLongPtrA(h, GWLP_WNDPROC, (LONG_PTR)+[](HWND hw, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_TEST_ASK) return 99;
    return CallWindowProcA(s_old, hw, m, wp, lp);
  });
  EXPECT_EQ(s_old, TestWndProc);
  EXPECT_EQ(SendMessageA(h, WM_TEST_ASK, 0, 0), 99);
  SendMessageA(h, WM_TEST_RECORD, 5, 0);
  EXPECT_TRUE(w.log.Has("record 5"));
  EXPECT_TRUE(DestroyWindow(h));
  EXPECT_EQ(W32LiveUserObjects(W32OBJ_WINDOW), 0u);
}

TEST_F(UiTest, PostedMessagesQueueInOrderAndSentOnesAreCalls) {
  RegisterTestClass();
  TestWindow w;
  HWND h = MakeWindow(&w);
  for (WPARAM i = 1; i <= 3; ++i) EXPECT_TRUE(PostMessageA(h, WM_TEST_RECORD, i, 0));
  EXPECT_TRUE(w.log.lines.empty());
  EXPECT_EQ(SendMessageA(h, WM_TEST_ASK, 0, 0), LRESULT(GetCurrentThreadId()));
  EXPECT_EQ(w.log.lines, std::vector<std::string>{"ask in-send=0"});  // a call on the own thread
  MSG msg;
  // A filter leaves the others.
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  EXPECT_EQ(w.log.lines, (std::vector<std::string>{"ask in-send=0", "record 1", "record 2", "record 3"}));
  PostQuitMessage(3);
  EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
  EXPECT_EQ(msg.wParam, 3u);
  DestroyWindow(h);
}

// A thread with a window and a message loop, until the window is destroyed.
struct LoopThread {
  TestWindow w;
  std::atomic<HWND> hwnd{nullptr};
  HANDLE hThread = nullptr;
  HANDLE hReady = CreateEventA(nullptr, TRUE, FALSE, nullptr);

  static DWORD WINAPI Main(LPVOID pv) {
    auto *self = (LoopThread *)pv;
    self->w.tid = GetCurrentThreadId();
    HWND h = MakeWindow(&self->w);
    self->hwnd = h;
    SetEvent(self->hReady);
    MSG msg;
    while (IsWindow(h) && GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    return 0;
  }
  void Start() {
    hThread = CreateThread(nullptr, 0, Main, this, 0, nullptr);
    WaitForSingleObject(hReady, INFINITE);
  }
  void Stop() {
    PostMessageA(hwnd, WM_CLOSE, 0, 0);  // DefWindowProc destroys it
    EXPECT_EQ(WaitForSingleObject(hThread, 10000), WAIT_OBJECT_0);
    CloseHandle(hThread);
    CloseHandle(hReady);
  }
};

TEST_F(UiTest, ASendToAnotherThreadRunsThereAndWaitsForTheAnswer) {
  RegisterTestClass();
  LoopThread other;
  other.Start();
  EXPECT_NE(other.w.tid.load(), GetCurrentThreadId());
  EXPECT_EQ(GetWindowThreadProcessId(other.hwnd, nullptr), other.w.tid.load());
  EXPECT_EQ(SendMessageA(other.hwnd, WM_TEST_ASK, 0, 0), LRESULT(other.w.tid.load()));
  // The texts of another thread's window go through its thread too.
  EXPECT_TRUE(SetWindowTextA(other.hwnd, "Renamed"));
  char sz[32];
  EXPECT_EQ(GetWindowTextA(other.hwnd, sz, sizeof sz), 7);
  EXPECT_STREQ(sz, "Renamed");
  // A timeout that is not reached; an answer without waiting.
  DWORD_PTR dwResult = 0;
  EXPECT_TRUE(SendMessageTimeoutA(other.hwnd, WM_TEST_ASK, 0, 0, SMTO_NORMAL, 5000, &dwResult));
  EXPECT_EQ(dwResult, DWORD_PTR(other.w.tid.load()));
  EXPECT_TRUE(SendNotifyMessageA(other.hwnd, WM_TEST_RECORD, 9, 0));
  EXPECT_EQ(SendMessageA(other.hwnd, WM_TEST_ASK, 0, 0), LRESULT(other.w.tid.load()));  // after the notify
  EXPECT_TRUE(other.w.log.InOrder({"ask in-send=1", "ask in-send=1", "record 9", "ask in-send=1"}))
      << other.w.log.Text();
  other.Stop();
  EXPECT_FALSE(IsWindow(other.hwnd));
}

// The other thread, while handling our message, sends one back: we answer it while we wait.
TEST_F(UiTest, ASenderAnswersSendsWhileItWaits) {
  RegisterTestClass();
  TestWindow mine;
  HWND hMine = MakeWindow(&mine);
  static HWND s_hBack;
  s_hBack = hMine;
  WNDCLASSA wc{};
  wc.lpfnWndProc = [](HWND hw, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_TEST_ASK) return SendMessageA(s_hBack, WM_TEST_ASK, 0, 0) + 1;
    return DefWindowProcA(hw, m, wp, lp);
  };
  wc.lpszClassName = "Bouncer";
  RegisterClassA(&wc);
  struct Ctx {
    std::atomic<HWND> h{nullptr};
    HANDLE hReady = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  } ctx;
  HANDLE hThread = CreateThread(
      nullptr, 0,
      [](LPVOID pv) -> DWORD {
        auto *c = (Ctx *)pv;
        HWND h = CreateWindowExA(0, "Bouncer", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        c->h = h;
        SetEvent(c->hReady);
        MSG msg;
        while (IsWindow(h) && GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
        return 0;
      },
      &ctx, 0, nullptr);
  WaitForSingleObject(ctx.hReady, INFINITE);
  EXPECT_EQ(SendMessageA(ctx.h, WM_TEST_ASK, 0, 0), LRESULT(GetCurrentThreadId()) + 1);
  EXPECT_EQ(mine.log.lines, std::vector<std::string>{"ask in-send=1"});
  PostMessageA(ctx.h, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(hThread, 10000), WAIT_OBJECT_0);
  CloseHandle(hThread);
  CloseHandle(ctx.hReady);
  DestroyWindow(hMine);
}

TEST_F(UiTest, SendMessageTimeoutToAThreadThatDoesNotAnswer) {
  RegisterTestClass();
  HANDLE hGo = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  struct Ctx {
    std::atomic<HWND> h{nullptr};
    HANDLE hGo;
    TestWindow w;
  } ctx;
  ctx.hGo = hGo;
  HANDLE hThread = CreateThread(
      nullptr, 0,
      [](LPVOID pv) -> DWORD {
        auto *c = (Ctx *)pv;
        HWND h = MakeWindow(&c->w);
        c->h = h;
        WaitForSingleObject(c->hGo, INFINITE);  // busy: no message loop yet
        MSG msg;
        while (IsWindow(h) && GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
        return 0;
      },
      &ctx, 0, nullptr);
  while (!ctx.h) Sleep(1);
  DWORD_PTR dwResult = 77;
  SetLastError(0);
  EXPECT_FALSE(SendMessageTimeoutA(ctx.h, WM_TEST_ASK, 0, 0, SMTO_NORMAL, 50, &dwResult));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_TIMEOUT));
  // Activation never waits for the other thread; ShowWindowAsync does not either.
  SetForegroundWindow(ctx.h);
  EXPECT_TRUE(ShowWindowAsync(ctx.h, SW_SHOWNA));
  SetEvent(hGo);
  EXPECT_EQ(SendMessageA(ctx.h, WM_TEST_ASK, 0, 0), LRESULT(GetWindowThreadProcessId(ctx.h, nullptr)));
  PostMessageA(ctx.h, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(hThread, 10000), WAIT_OBJECT_0);
  CloseHandle(hThread);
  CloseHandle(hGo);
}

TEST_F(UiTest, TimersRunOnTheVirtualClock) {
  W32SetClock(W32_CLOCK_VIRTUAL, 1700000000);
  RegisterTestClass();
  TestWindow w;
  HWND h = MakeWindow(&w);
  EXPECT_EQ(SetTimer(h, 7, 100, nullptr), 7u);
  EXPECT_EQ(SetTimer(h, 8, 0, nullptr), 8u);  // 0 is the shortest, 10 ms
  MSG msg;
  auto pump = [&] {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  };
  pump();
  EXPECT_TRUE(w.log.lines.empty());
  W32AdvanceClock(10);
  pump();
  EXPECT_EQ(w.log.lines, std::vector<std::string>{"timer 8"});
  EXPECT_TRUE(KillTimer(h, 8));
  EXPECT_FALSE(KillTimer(h, 8));
  // A timer that was due several times comes once.
  W32AdvanceClock(350);
  pump();
  EXPECT_EQ(w.log.Count("timer 7"), 1);
  W32AdvanceClock(100);
  pump();
  EXPECT_EQ(w.log.Count("timer 7"), 2);

  // A timer procedure runs in DispatchMessage; a thread timer has no window.
  static int s_nCalls;
  s_nCalls = 0;
  UINT_PTR idThread = SetTimer(nullptr, 0, 50, [](HWND hw, UINT m, UINT_PTR, DWORD) {
    EXPECT_EQ(hw, nullptr);
    EXPECT_EQ(m, UINT(WM_TIMER));
    ++s_nCalls;
  });
  EXPECT_NE(idThread, 0u);
  W32AdvanceClock(50);
  pump();
  EXPECT_EQ(s_nCalls, 1);
  KillTimer(nullptr, idThread);
  DestroyWindow(h);
  W32SetClock(W32_CLOCK_REAL, 0);
}

// A page that counts its timer and ends at the third tick.
INT_PTR CALLBACK TickingProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  EventLog *log = (EventLog *)GetWindowLongPtrA(hDlg, DWLP_USER);
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(hDlg, DWLP_USER, lParam);
      SetTimer(hDlg, 1, 100, nullptr);
      return TRUE;
    case WM_TIMER:
      log->Add("timer");
      if (log->Count("timer") == 3) {
        KillTimer(hDlg, 1);
        EndDialog(hDlg, 3);
      }
      return TRUE;
    default:
      return FALSE;
  }
}

TEST_F(UiTest, TheScriptsWaitMovesTheVirtualClockThroughTheTimers) {
  W32SetClock(W32_CLOCK_VIRTUAL, 1700000000);
  Script("dialog template=301 wait 250; expect 5054 visible=1; wait 100\n");
  EventLog log;
  DWORD dwStart = GetTickCount();
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(IDD_PAGE), nullptr, TickingProc, (LPARAM)&log), 3);
  EXPECT_EQ(log.Count("timer"), 3);
  EXPECT_GE(GetTickCount() - dwStart, 300u);
  EXPECT_TRUE(TranscriptHas({"result=3 by=script:1"})) << Transcript();
  W32SetClock(W32_CLOCK_REAL, 0);
}

struct DialogThread {
  std::atomic<HWND> hDlg{nullptr};
  std::atomic<INT_PTR> nResult{0};
  UINT nTemplate = IDD_PAGE;
  EventLog log;
  static INT_PTR CALLBACK Proc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto *self = (DialogThread *)GetWindowLongPtrA(h, DWLP_USER);
    if (msg == WM_INITDIALOG) {
      SetWindowLongPtrA(h, DWLP_USER, lParam);
      ((DialogThread *)lParam)->hDlg = h;
      return TRUE;
    }
    if (msg == WM_COMMAND && self) {
      self->log.Add(CommandName(LOWORD(wParam), HIWORD(wParam)));
      if (HIWORD(wParam) == BN_CLICKED) EndDialog(h, LOWORD(wParam));
      return TRUE;
    }
    return FALSE;
  }
  static DWORD WINAPI Main(LPVOID pv) {
    auto *self = (DialogThread *)pv;
    self->nResult = DialogBoxParamA(nullptr, MAKEINTRESOURCE(self->nTemplate), nullptr, Proc, (LPARAM)self);
    return 0;
  }
};

TEST_F(UiTest, EndDialogFromAnotherThreadAndAThreadThatWorksHoldsTheDefaultsBack) {
  DialogThread d;
  HANDLE hThread = CreateThread(nullptr, 0, DialogThread::Main, &d, 0, nullptr);
  while (!d.hDlg) Sleep(1);
  // This thread works (it is no idle wait): the absent person does not answer meanwhile.
  Sleep(200);
  EXPECT_TRUE(IsWindowVisible(d.hDlg));
  EXPECT_TRUE(EndDialog(d.hDlg, 42));
  EXPECT_EQ(WaitForSingleObject(hThread, 10000), WAIT_OBJECT_0);
  CloseHandle(hThread);
  EXPECT_EQ(d.nResult.load(), 42);
  EXPECT_TRUE(TranscriptHas({"template=301", "result=42 by=program"})) << Transcript();
  EXPECT_FALSE(TranscriptHas({"by=default"}));
}

TEST_F(UiTest, ModalLoopsOnTwoThreadsTakeTheirOwnScriptLines) {
  Script("dialog template=301 expect 5054 text=\"Welcome to the page.\"; click 5052\n"
         "dialog template=300 type 1001 \"from the script\"; click IDOK\n");
  DialogThread page;
  HANDLE hThread = CreateThread(nullptr, 0, DialogThread::Main, &page, 0, nullptr);
  DialogThread form;
  form.nTemplate = IDD_FORM;
  // The form's procedure is the page's: it ends at any click.
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(IDD_FORM), nullptr, DialogThread::Proc, (LPARAM)&form), IDOK);
  EXPECT_EQ(WaitForSingleObject(hThread, 10000), WAIT_OBJECT_0);
  CloseHandle(hThread);
  EXPECT_EQ(page.nResult.load(), IDC_NEXT);
  EXPECT_TRUE(TranscriptHas({"template=301", "result=5052 by=script:1"})) << Transcript();
  EXPECT_TRUE(TranscriptHas({"template=300", "result=1 by=script:2"}));
}

TEST_F(UiTest, ThreadMessagesAndTheQueueStatus) {
  MSG msg;
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread has a queue now
  EXPECT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_APP + 5, 1, 2));
  EXPECT_NE(GetQueueStatus(QS_POSTMESSAGE) & QS_POSTMESSAGE, 0u);
  EXPECT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.hwnd, nullptr);
  EXPECT_EQ(msg.message, UINT(WM_APP + 5));
  EXPECT_EQ(GetQueueStatus(QS_ALLINPUT), 0u);
  SetLastError(0);
  EXPECT_FALSE(PostThreadMessageA(0x7FFFFFF0, WM_APP, 0, 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_THREAD_ID));
}

}  // namespace
