// The window system's core: its lock, the classes, the window table, the threads' queues, how
// messages reach window procedures, and the wait of a message loop.
#include "wndsys.h"
#include "driver.h"
#include "hook.h"

#include "gdi32/gdi.h"
#include "kernel32/activity.h"
#include "kernel32/clock.h"
#include "kernel32/codepage.h"
#include "kernel32/module.h"
#include "dialog.h"

#include <stdio.h>
#include <stdlib.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <unordered_map>

namespace w32::ws {

namespace {

// How many Guards on this thread hold the lock: 0 or 1, since a second one aborts. A std::mutex
// cannot say who owns it, so Locked answers from this count.
thread_local int t_nLocked = 0;

struct Tables {
  std::vector<std::shared_ptr<WndClass>> classes;
  ATOM nNextAtom = 0xC000;
  std::unordered_map<HWND, std::shared_ptr<Window>> windows;
  std::vector<HWND> order;  // creation order
  std::map<DWORD, std::shared_ptr<ThreadState>> threads;
};

// The tables outlive the static destructors of programs.
Tables &TheTables() {
  static Tables *s_p = new Tables;
  return *s_p;
}

// A null instance stands for the program's module. FindClass normalizes only its argument and
// compares a class's stored hInstance as it is, so a class has to be stored with a real instance
// to be found by it.
HINSTANCE NormalInstance(HINSTANCE h) { return h ? h : ProgramModule(); }

// Ends the calling thread's part in the window system: its windows go, and senders waiting for
// it get 0.
struct ThreadHolder {
  std::shared_ptr<ThreadState> p;
  ~ThreadHolder() {
    if (!p) return;
    // The windows go before the lock is taken, because no window procedure may run under it.
    DestroyWindowsOfThread(p->tid);
    Guard g;
    // Cleared in the same hold of the lock that empties the queue: Send and Post test it under the
    // lock, so neither can queue anything here afterwards.
    p->bAlive = false;
    for (auto &m : p->sent) {
      // The result keeps its initial 0. A sender in WaitForReply may sleep without a deadline, so
      // it has to be woken to see bDone.
      m->bDone = true;
      if (m->pSender) Wake(*m->pSender);
    }
    p->sent.clear();
    p->timers.clear();
    TheTables().threads.erase(p->tid);
  }
};
thread_local ThreadHolder t_thread;

}  // namespace

std::mutex &Lock() {
  // Never deleted, like the tables: ThreadHolder's destructor still takes it while a thread is
  // ending.
  static std::mutex *s_p = new std::mutex;
  return *s_p;
}

bool Locked() { return t_nLocked > 0; }

// The lock is not recursive: taking it twice on a thread would hang, so it stops the process.
Guard::Guard() : m_lock(Lock(), std::defer_lock) {
  if (t_nLocked > 0) {
    fprintf(stderr, "w32: the window system's lock taken twice on one thread\n");
    abort();
  }
  m_lock.lock();
  ++t_nLocked;
}
Guard::~Guard() {
  // A Guard released by hand has already lowered the count. The mutex itself is released after
  // this body, by m_lock's own destructor.
  if (m_lock.owns_lock()) --t_nLocked;
}
void Guard::unlock() {
  --t_nLocked;
  m_lock.unlock();
}
void Guard::lock() {
  if (t_nLocked > 0) {
    fprintf(stderr, "w32: the window system's lock taken twice on one thread\n");
    abort();
  }
  m_lock.lock();
  ++t_nLocked;
}

Window::Window() = default;
Window::~Window() {
  if (pInvalid) cairo_region_destroy(pInvalid);
}

// ---- Classes ----

void RegisterSystemClass(const char *pszName, UINT style, WNDPROC proc, int cbWndExtra, HCURSOR hCursor,
                         HBRUSH hbrBackground) {
  Tables &t = TheTables();
  // Only system classes are compared, so a program's class of the same name does not keep the
  // built-in one from being registered.
  for (auto &c : t.classes)
    if (c->bSystem && strcasecmp(c->strName.c_str(), pszName) == 0) return;
  auto c = std::make_shared<WndClass>();
  c->strName = pszName;
  c->atom = t.nNextAtom++;
  c->style = style;
  c->proc = proc;
  c->cbWndExtra = cbWndExtra;
  c->hCursor = hCursor;
  c->hbrBackground = hbrBackground;
  c->bSystem = true;
  t.classes.push_back(c);
}

void AddClass(std::shared_ptr<WndClass> c) { TheTables().classes.push_back(std::move(c)); }

void RemoveClass(const std::shared_ptr<WndClass> &c) {
  auto &v = TheTables().classes;
  v.erase(std::remove(v.begin(), v.end(), c), v.end());
}

// Three passes fix the precedence: the instance's own classes, then CS_GLOBALCLASS classes of any
// instance, then the system's. A program that registers its own "Edit" thus gets that one for its
// windows, while other instances still find the built-in one.
std::shared_ptr<WndClass> FindClass(LPCSTR pszName, HINSTANCE hInstance) {
  EnsureSystemClasses();
  Tables &t = TheTables();
  HINSTANCE h = NormalInstance(hInstance);
  // A value that fits in 16 bits is an atom and not an address, so it must never be read as a
  // string.
  bool bAtom = IS_INTRESOURCE(pszName);
  auto matches = [&](const WndClass &c) {
    return bAtom ? c.atom == LOWORD(pszName) : strcasecmp(c.strName.c_str(), pszName) == 0;
  };
  if (!bAtom && !pszName) return nullptr;
  for (auto &c : t.classes)
    if (!c->bSystem && c->hInstance == h && matches(*c)) return c;
  for (auto &c : t.classes)
    if (!c->bSystem && (c->style & CS_GLOBALCLASS) && matches(*c)) return c;
  for (auto &c : t.classes)
    if (c->bSystem && matches(*c)) return c;
  return nullptr;
}

// ---- Windows ----

Window *FindQuiet(HWND hwnd) {
  Tables &t = TheTables();
  auto it = t.windows.find(hwnd);
  if (it == t.windows.end() || it->second->bDestroyed) return nullptr;
  return it->second.get();
}

Window *Find(HWND hwnd) {
  Window *w = FindQuiet(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

// For code that releases the lock: the shared pointer keeps the Window's memory, though the window
// may be destroyed meanwhile. It sets no last error, so Call sets it itself.
std::shared_ptr<Window> Hold(HWND hwnd) {
  Tables &t = TheTables();
  auto it = t.windows.find(hwnd);
  if (it == t.windows.end() || it->second->bDestroyed) return nullptr;
  return it->second;
}

std::vector<Window *> AllWindows() {
  std::vector<Window *> out;
  for (HWND h : TheTables().order)
    if (Window *w = FindQuiet(h)) out.push_back(w);
  return out;
}

std::vector<Window *> TopLevelWindows() {
  std::vector<Window *> out;
  for (Window *w : AllWindows())
    if (!Parent(w)) out.push_back(w);
  // Windows with equal nZ keep their order of creation, since the sort is stable.
  std::stable_sort(out.begin(), out.end(), [](const Window *a, const Window *b) { return a->nZ > b->nZ; });
  return out;
}

// The first value is 1, above the 0 a Window starts with. The counter is a plain variable, so
// callers need the lock.
uint64_t NextZ() {
  static uint64_t s_n = 0;
  return ++s_n;
}

// The handle must be new: a second add would replace the window but list the handle twice in the
// creation order.
void AddWindow(std::shared_ptr<Window> p) {
  Tables &t = TheTables();
  t.order.push_back(p->hwnd);
  t.windows[p->hwnd] = std::move(p);
}

void RemoveWindow(HWND hwnd) {
  Tables &t = TheTables();
  t.windows.erase(hwnd);
  t.order.erase(std::remove(t.order.begin(), t.order.end(), hwnd), t.order.end());
}

bool IsTopLevel(const Window *w) { return !(w->style & WS_CHILD) || !w->hParent; }

// An owner is not a parent: without WS_CHILD, hParent is ignored. Null also comes back for a child
// whose parent is already destroyed, which ends the walks of the functions below.
Window *Parent(const Window *w) { return (w->style & WS_CHILD) && w->hParent ? FindQuiet(w->hParent) : nullptr; }

Window *Root(Window *w) {
  while (Window *p = Parent(w)) w = p;
  return w;
}

bool ReallyVisible(const Window *w) {
  for (; w; w = Parent(w))
    if (!(w->style & WS_VISIBLE)) return false;
  return true;
}

bool ReallyEnabled(const Window *w) {
  for (; w; w = Parent(w))
    if (w->style & WS_DISABLED) return false;
  return true;
}

// Each rcClient is relative to the parent's client area, so the offsets add up. A child's client
// area at (10, 20) in a top-level window whose client area is at (100, 130) starts at (110, 150)
// on the screen.
POINT ClientOrigin(const Window *w) {
  POINT pt{w->rcClient.left, w->rcClient.top};
  for (const Window *p = Parent(w); p; p = Parent(p)) {
    pt.x += p->rcClient.left;
    pt.y += p->rcClient.top;
  }
  return pt;
}

RECT ScreenWindowRect(const Window *w) {
  RECT r = w->rcWindow;
  // A top-level window's rectangle is in screen coordinates already and stays as it is.
  if (const Window *p = Parent(w)) {
    POINT o = ClientOrigin(p);
    OffsetRect(&r, o.x, o.y);
  }
  return r;
}

RECT ScreenClientRect(const Window *w) {
  POINT o = ClientOrigin(w);
  return {o.x, o.y, o.x + w->rcClient.right - w->rcClient.left, o.y + w->rcClient.bottom - w->rcClient.top};
}

std::string AnsiText(const Window *w) { return WideToAnsi(w->text.data(), ptrdiff_t(w->text.size())); }

std::string Utf8Text(const Window *w) {
  return WideToCodePage(w->text.data(), ptrdiff_t(w->text.size()), CP_UTF8);
}

std::string ClassName(const Window *w) { return w->pClass ? w->pClass->strName : std::string(); }

bool ClassIs(const Window *w, const char *pszName) {
  return w->pClass && strcasecmp(w->pClass->strName.c_str(), pszName) == 0;
}

bool IsDialog(const Window *w) { return w->pDialog != nullptr; }

// ---- Threads ----

std::shared_ptr<ThreadState> CurrentThread() {
  if (!t_thread.p) {
    activity::Enlist();
    auto p = std::make_shared<ThreadState>();
    p->tid = DWORD(gettid());
    // Callers come with the lock (QueueSent) or without it. A Guard would abort for the former, so
    // the mutex is taken directly, and only when this thread does not hold it.
    bool bLocked = Locked();
    if (!bLocked) Lock().lock();
    TheTables().threads[p->tid] = p;
    if (!bLocked) Lock().unlock();
    // From here on the holder's destructor cleans up when the thread ends.
    t_thread.p = p;
  }
  return t_thread.p;
}

std::shared_ptr<ThreadState> FindThread(DWORD tid) {
  auto &threads = TheTables().threads;
  auto it = threads.find(tid);
  return it == threads.end() ? nullptr : it->second;
}

void Wake(ThreadState &t) {
  // The flag lasts where a notification would be lost: a thread busy in a procedure or a driver
  // turn is not yet waiting on cv, and finds bWoken when it looks again.
  t.bWoken = true;
  t.cv.notify_all();
}

// The clock counts in 100 ns steps, 10000 to the millisecond: 25000000 gives 2500.
int64_t Ticks() { return ClockUptime() / 10000; }

// ---- Messages ----

LRESULT Call(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (Locked()) {
    fprintf(stderr, "w32: a window procedure would run under the window system's lock (message 0x%X)\n", msg);
    abort();
  }
  std::shared_ptr<Window> pHold;
  WNDPROC proc;
  {
    Guard g;
    pHold = Hold(hwnd);
    if (!pHold) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    // Copied under the lock: if the procedure is replaced while this message runs, the change
    // counts from the next message.
    proc = pHold->proc;
  }
  // This comes before the hooks, so they do not see these messages either. The lParam of
  // WM_W32_RENDER points to the sender's string, which must live until the call returns.
  switch (msg) {  // the window system's own messages never reach a procedure
    case WM_W32_ACTIVATE: Activate(hwnd, wParam != 0); return 0;
    case WM_W32_RENDER: return RenderToPng(hwnd, *reinterpret_cast<const std::string *>(lParam));
    case WM_W32_SHOW: ShowWindow(hwnd, int(wParam)); return 0;
    default: break;
  }
  if (hook::Active(WH_CALLWNDPROC)) {
    // The structure's fields run in the reverse order of the procedure's arguments.
    CWPSTRUCT cwp{lParam, wParam, msg, hwnd};
    hook::Run(WH_CALLWNDPROC, HC_ACTION, 0, (LPARAM)&cwp);
  }
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

void ReceiveSent(Guard &g, ThreadState &t) {
  // The lock is released around each procedure, so the queue is looked at afresh every time:
  // messages may have come, or a nested call may have taken some.
  while (!t.sent.empty()) {
    std::shared_ptr<SentMessage> m = t.sent.front();
    t.sent.pop_front();
    t.handling.push_back(m);
    LRESULT r;
    {
      Unlocked u(g);
      r = Call(m->hwnd, m->msg, m->wParam, m->lParam);
    }
    t.handling.erase(std::remove(t.handling.begin(), t.handling.end(), m), t.handling.end());
    // If the message was answered while its procedure still ran, that answer stands and r is
    // dropped.
    if (!m->bDone) {
      m->result = r;
      m->bDone = true;
    }
    // Read again after the call, because a sender whose deadline passed has set pSender to null.
    if (m->pSender) Wake(*m->pSender);
  }
}

LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Guard g;
  Window *w = Find(hwnd);
  if (!w) return 0;
  // On the window's own thread the message skips the queue and runs at once, ahead of anything
  // posted. The lock must go first, or Call would abort.
  if (w->tid == DWORD(gettid())) {
    g.unlock();
    return Call(hwnd, msg, wParam, lParam);
  }
  if (!w->pThread || !w->pThread->bAlive) return 0;
  std::shared_ptr<SentMessage> m = QueueSent(w, msg, wParam, lParam, true);
  WaitForReply(g, m, nullptr);
  return m->result;
}

std::shared_ptr<SentMessage> QueueSent(Window *w, UINT msg, WPARAM wParam, LPARAM lParam, bool bReply) {
  auto m = std::make_shared<SentMessage>();
  m->hwnd = w->hwnd;
  m->msg = msg;
  m->wParam = wParam;
  m->lParam = lParam;
  m->bNoReply = !bReply;
  if (bReply) m->pSender = CurrentThread();
  m->pTarget = w->pThread;
  w->pThread->sent.push_back(m);
  Wake(*w->pThread);
  return m;
}

bool WaitForReply(Guard &g, const std::shared_ptr<SentMessage> &m,
                  const std::chrono::steady_clock::time_point *pDeadline) {
  std::shared_ptr<ThreadState> me = m->pSender;
  activity::Idle idle;
  while (!m->bDone) {
    // Without this, two threads sending to each other would both wait for ever. It may release the
    // lock, so bDone is tested again before sleeping.
    ReceiveSent(g, *me);
    if (m->bDone) break;
    if (!pDeadline) {
      // The lock is held from the test of bDone until the wait releases it, so a Wake cannot slip
      // in between. The thread's lock count stays at 1 while it sleeps, and is right again when
      // the wait returns.
      me->cv.wait(g.Native());
    } else if (me->cv.wait_until(g.Native(), *pDeadline) == std::cv_status::timeout && !m->bDone) {
      auto &q = m->pTarget->sent;
      auto it = std::find(q.begin(), q.end(), m);
      // Still queued, the message is taken back and its procedure never runs.
      if (it != q.end()) q.erase(it);
      else m->pSender = nullptr;  // being handled: its answer goes nowhere
      return false;
    }
  }
  return true;
}

void PostToThread(ThreadState &t, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  MSG m{hwnd, msg, wParam, lParam, DWORD(Ticks()), {}};
  GetCursorPos(&m.pt);
  t.posted.push_back(m);
  Wake(t);
}

bool Post(Window *w, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!w || !w->pThread || !w->pThread->bAlive) return false;
  PostToThread(*w->pThread, w->hwnd, msg, wParam, lParam);
  return true;
}

namespace {

// Does a message for hwndMsg pass a filter on hwnd (the window or one of its children)?
bool PassesWindow(HWND hwndMsg, HWND hwnd) {
  if (!hwnd) return true;
  if (hwnd == (HWND)(LONG_PTR)-1) return hwndMsg == nullptr;
  for (Window *w = FindQuiet(hwndMsg); w; w = Parent(w))
    if (w->hwnd == hwnd) return true;
  // Reached when the window is gone or is no descendant of hwnd. A message for a destroyed window
  // can still be taken by a filter on exactly that handle.
  return hwndMsg == hwnd;
}

bool PassesRange(UINT msg, UINT uMin, UINT uMax) { return (uMin == 0 && uMax == 0) || (msg >= uMin && msg <= uMax); }

// A hidden window, or one with a hidden parent, keeps what it has to paint but yields no WM_PAINT
// until it shows.
bool NeedsPaint(const Window *w) {
  return (w->bNcPaint || w->bInternalPaint || (w->pInvalid && !cairo_region_is_empty(w->pInvalid))) &&
         ReallyVisible(w);
}

Window *WindowToPaint(ThreadState &t, HWND hwnd) {
  for (Window *w : AllWindows())
    if (w->tid == t.tid && NeedsPaint(w) && PassesWindow(w->hwnd, hwnd)) return w;
  return nullptr;
}

// The first due timer in the list wins, not the one longest overdue. The pointer goes into
// t.timers and is good only until that vector changes.
Timer *DueTimer(ThreadState &t, HWND hwnd, int64_t now) {
  for (Timer &timer : t.timers)
    if (timer.llDue <= now && PassesWindow(timer.hwnd, hwnd)) return &timer;
  return nullptr;
}

// No filter is applied, so a wait can end for a message the caller's own filter then passes over.
bool HasInput(ThreadState &t) {
  return !t.posted.empty() || t.bQuit || WindowToPaint(t, nullptr) || DueTimer(t, nullptr, Ticks());
}

}  // namespace

// The order gives the priorities: sent messages, posted ones, WM_QUIT, WM_PAINT, then WM_TIMER.
// Quitting therefore waits until no posted message passes the filter, and painting and timers come
// only when nothing else does.
bool TakeMessage(Guard &g, ThreadState &t, MSG *pMsg, HWND hwnd, UINT uMin, UINT uMax, bool bRemove) {
  // Must come before the loop below: it can release the lock, and a change to the queue would
  // spoil the iterator.
  ReceiveSent(g, t);
  for (auto it = t.posted.begin(); it != t.posted.end(); ++it) {
    if (!PassesRange(it->message, uMin, uMax) || !PassesWindow(it->hwnd, hwnd)) continue;
    *pMsg = *it;
    if (bRemove) t.posted.erase(it);
    t.dwMessageTime = pMsg->time;
    t.ptMessage = pMsg->pt;
    return true;
  }
  if (t.bQuit && PassesRange(WM_QUIT, uMin, uMax)) {
    *pMsg = MSG{nullptr, WM_QUIT, WPARAM(t.nQuitCode), 0, DWORD(Ticks()), {}};
    if (bRemove) t.bQuit = false;
    return true;
  }
  if (PassesRange(WM_PAINT, uMin, uMax)) {
    // Nothing is removed here even with bRemove: the window is found again on each call until its
    // pending painting has been cleared.
    if (Window *w = WindowToPaint(t, hwnd)) {
      *pMsg = MSG{w->hwnd, WM_PAINT, 0, 0, DWORD(Ticks()), {}};
      return true;
    }
  }
  if (PassesRange(WM_TIMER, uMin, uMax)) {
    int64_t now = Ticks();
    if (Timer *timer = DueTimer(t, hwnd, now)) {
      *pMsg = MSG{timer->hwnd, WM_TIMER, timer->id, (LPARAM)timer->proc, DWORD(now), {}};
      // Counted from now and not from the missed time, so late ticks merge. A 100 ms timer due at
      // 1000 and taken at 1350 gives one message and is next due at 1450.
      if (bRemove) timer->llDue = now + timer->uInterval;
      return true;
    }
  }
  return false;
}

void WaitForInput(Guard &g, ThreadState &t, bool bDriver) {
  activity::Idle idle;
  // Drops earlier wakes, so the caller must have looked at its state under this same hold of the
  // lock.
  t.bWoken = false;
  for (;;) {
    ReceiveSent(g, t);
    if (HasInput(t) || t.bWoken) break;
    bool bActed = false;
    if (bDriver) {
      Unlocked u(g);
      bActed = driver::Turn();
    }
    // What the driver did (or what another thread did meanwhile, EndDialog ...) may have ended
    // what the caller waits for: it looks again.
    if (bActed || t.bWoken) break;
    // The driver's turn ran without the lock, so messages may have come meanwhile; both are
    // checked again before sleeping.
    ReceiveSent(g, t);
    if (HasInput(t) || t.bWoken) break;
    // The next timer, or a short nap when the clock may move without this thread knowing
    // (a virtual clock) or the driver waits for the process to be quiet.
    int64_t llWait = 1000;
    int64_t now = Ticks();
    // The nearest timer shortens the wait: due at 5300 with now at 5000 gives 300 ms. An overdue
    // one gives 0, which becomes 1 below so that the loop does not spin.
    for (const Timer &timer : t.timers) llWait = std::min(llWait, std::max<int64_t>(timer.llDue - now, 0));
    if (!ClockIsReal() && !t.timers.empty()) llWait = std::min<int64_t>(llWait, 2);
    if (t.nDefaultWait) llWait = std::min<int64_t>(llWait, 5);
    t.cv.wait_for(g.Native(), std::chrono::milliseconds(llWait > 0 ? llWait : 1));
  }
  t.nDefaultWait = 0;  // something came: the thread waits for no default answer now
}

// The shared pointers keep the states valid after the lock is released, even if a thread ends.
// They come in order of thread id, as the map keeps them.
std::vector<std::shared_ptr<ThreadState>> AllThreads() {
  std::vector<std::shared_ptr<ThreadState>> out;
  for (auto &e : TheTables().threads) out.push_back(e.second);
  return out;
}

}  // namespace w32::ws
