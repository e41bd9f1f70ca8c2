// Messages: the functions of message loops, sending and posting, timers and the waits.
#include "wndsys.h"
#include "driver.h"
#include "hook.h"

#include "kernel32/activity.h"
#include "kernel32/clock.h"
#include "kernel32/errors.h"
#include "shell32/browse.h"

#include <string.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>

using namespace w32;
using namespace w32::ws;

namespace {

// A message another thread sent that the calling thread handles now, if any.
std::shared_ptr<SentMessage> CurrentSent() {
  std::shared_ptr<ThreadState> t = CurrentThread();
  return t->handling.empty() ? nullptr : t->handling.back();
}

// Core of GetMessageA and PeekMessageA. It returns false if hWnd names no window or, without
// bWait, if nothing matches. The Guard lives for one turn of the loop, so the window is looked up
// again after each wait, during which it may have gone.
bool GetOrPeek(LPMSG lpMsg, HWND hWnd, UINT uMin, UINT uMax, UINT uRemove, bool bWait, BOOL *pbQuit) {
  std::shared_ptr<ThreadState> t = CurrentThread();
  for (;;) {
    Guard g;
    // The handle -1 is a filter value and not a window, so it skips the lookup and goes to
    // TakeMessage as it is.
    if (hWnd && hWnd != (HWND)(LONG_PTR)-1 && !Find(hWnd)) return false;
    if (TakeMessage(g, *t, lpMsg, hWnd, uMin, uMax, (uRemove & PM_REMOVE) != 0)) break;
    if (!bWait) return false;
    WaitForInput(g, *t, true);
  }
  // The quit flag is set before the hook runs, so a hook that rewrites the message does not change
  // what GetMessageA returns.
  if (pbQuit) *pbQuit = lpMsg->message == WM_QUIT;
  // The break above has already released the Guard, so the hook procedure runs without the lock.
  // It gets the caller's own MSG and can change it in place.
  if (hook::Active(WH_GETMESSAGE)) hook::Run(WH_GETMESSAGE, HC_ACTION, uRemove & PM_REMOVE, (LPARAM)lpMsg);
  return true;
}

// The character a key gives (TranslateMessage), 0 for none.
char KeyChar(WPARAM vk) {
  bool bShift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  // Virtual key codes of letters are the capitals' ASCII codes: 0x41 without Shift becomes 0x41 -
  // 0x41 + 0x61, which is 'a'.
  if (vk >= 'A' && vk <= 'Z') return char(bShift ? vk : vk - 'A' + 'a');
  if (vk >= '0' && vk <= '9') return char(vk);
  switch (vk) {
    case VK_RETURN: return '\r';
    case VK_ESCAPE: return 0x1B;
    case VK_TAB: return '\t';
    case VK_BACK: return 8;
    case VK_SPACE: return ' ';
    default: return 0;
  }
}

}  // namespace

W32API_FN BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  // The BOOL has three values: -1 for a failure, 0 for WM_QUIT and 1 for any other message. A loop
  // that tests only for nonzero goes on after -1.
  if (!lpMsg) return -1;
  BOOL bQuit = FALSE;
  if (!GetOrPeek(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, PM_REMOVE, true, &bQuit)) return -1;
  return bQuit ? FALSE : TRUE;
}

W32API_FN BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  if (!lpMsg) return FALSE;
  // No quit flag is asked for: a WM_QUIT that is found counts as a message and gives TRUE, and the
  // caller has to look at lpMsg->message.
  return GetOrPeek(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, wRemoveMsg, false, nullptr) ? TRUE : FALSE;
}

W32API_FN BOOL WINAPI TranslateMessage(const MSG *lpMsg) {
  if (!lpMsg || (lpMsg->message != WM_KEYDOWN && lpMsg->message != WM_SYSKEYDOWN)) return FALSE;
  char c = KeyChar(lpMsg->wParam);
  if (!c) return FALSE;
  Guard g;
  std::shared_ptr<ThreadState> t = CurrentThread();
  // The copy keeps the key message's window, lParam, time and position for the character message.
  MSG m = *lpMsg;
  m.message = lpMsg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  // The cast to BYTE keeps a char above 0x7F from being sign-extended into a huge wParam.
  m.wParam = WPARAM(BYTE(c));
  // The character goes to the front of the queue, so it comes before input that is already
  // waiting, such as the WM_KEYUP of the same key.
  t->posted.push_front(m);
  return TRUE;
}

W32API_FN LRESULT WINAPI DispatchMessageA(const MSG *lpMsg) {
  if (!lpMsg) return 0;
  // A timer's procedure, also of a thread timer (no window).
  if (lpMsg->message == WM_TIMER && lpMsg->lParam) {
    reinterpret_cast<TIMERPROC>(lpMsg->lParam)(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, GetTickCount());
    return 0;
  }
  if (!lpMsg->hwnd) return 0;
  {
    Guard g;
    Window *w = Find(lpMsg->hwnd);
    if (!w) return 0;
    // A window procedure runs only on the thread that owns the window, so a message for another
    // thread's window is dropped here with 0.
    if (w->tid != DWORD(gettid())) return 0;
    // Reset before the procedure runs and read again after it, so that the flag tells about this
    // one call.
    if (lpMsg->message == WM_PAINT) w->bPainted = false;
  }
  // The Guard's block has ended: the window procedure runs without the lock and may call back into
  // these functions.
  LRESULT r = Call(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
  if (lpMsg->message == WM_PAINT) {
    // A procedure that does not validate its window would get WM_PAINT for ever.
    Guard g;
    // The window is looked up afresh because its procedure may have destroyed it; the pointer from
    // before the call could be stale.
    if (Window *w = FindQuiet(lpMsg->hwnd); w && !w->bPainted) {
      if (w->pInvalid) cairo_region_destroy(w->pInvalid);
      w->pInvalid = nullptr;
      w->bInternalPaint = w->bNcPaint = false;
    }
  }
  return r;
}

W32API_FN BOOL WINAPI WaitMessage(void) {
  std::shared_ptr<ThreadState> t = CurrentThread();
  Guard g;
  WaitForInput(g, *t, true);
  return TRUE;
}

W32API_FN LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (hWnd == HWND_BROADCAST) {
    // The handles are collected under the lock and the messages sent after it is released, since
    // the procedures called may create or destroy windows. Handles rather than pointers are kept
    // for the same reason.
    std::vector<HWND> top;
    {
      Guard g;
      for (Window *w : AllWindows())
        if (IsTopLevel(w)) top.push_back(w->hwnd);
    }
    for (HWND h : top) Send(h, Msg, wParam, lParam);
    return 0;
  }
  // The folder browser's dialog answers its callback's messages itself.
  LRESULT lBrowse = 0;
  if (BrowseDialogMessage(hWnd, Msg, wParam, lParam, &lBrowse)) return lBrowse;
  return Send(hWnd, Msg, wParam, lParam);
}

W32API_FN LRESULT WINAPI SendMessageTimeoutA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags,
                                             UINT uTimeout, PDWORD_PTR lpdwResult) {
  Guard g;
  Window *w = Find(hWnd);
  if (!w) return 0;
  if (w->tid == DWORD(gettid())) {
    // The caller's own window is called directly, without the lock; neither uTimeout nor fuFlags
    // plays a part on this path.
    g.unlock();
    LRESULT r = Call(hWnd, Msg, wParam, lParam);
    if (lpdwResult) *lpdwResult = DWORD_PTR(r);
    return TRUE;
  }
  if (!w->pThread || !w->pThread->bAlive) return 0;
  // The shared pointer keeps the message record alive for the receiving thread even if this one
  // gives up waiting.
  std::shared_ptr<SentMessage> m = QueueSent(w, Msg, wParam, lParam, true);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(uTimeout);
  if (!WaitForReply(g, m, &deadline)) {
    // ERROR_TIMEOUT tells this 0 from the one for a thread that has ended, where no error is set
    // here.
    SetLastError(ERROR_TIMEOUT);
    return 0;
  }
  if (lpdwResult) *lpdwResult = DWORD_PTR(m->result);
  return TRUE;
}

W32API_FN BOOL WINAPI SendNotifyMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  Guard g;
  Window *w = Find(hWnd);
  if (!w) return FALSE;
  // To a window of the calling thread the message is delivered before the return; to another
  // thread's window it is only queued, and nobody waits for a result.
  if (w->tid == DWORD(gettid())) {
    g.unlock();
    Call(hWnd, Msg, wParam, lParam);
    return TRUE;
  }
  if (!w->pThread || !w->pThread->bAlive) return FALSE;
  QueueSent(w, Msg, wParam, lParam, false);
  return TRUE;
}

W32API_FN BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  // Without a window the message goes to the calling thread's queue with a null hwnd.
  // DispatchMessageA ignores such a message unless it is a timer's with a procedure, so the loop
  // itself must handle it.
  if (!hWnd) return PostThreadMessageA(GetCurrentThreadId(), Msg, wParam, lParam);
  Guard g;
  if (hWnd == HWND_BROADCAST) {
    for (Window *w : AllWindows())
      if (IsTopLevel(w)) Post(w, Msg, wParam, lParam);
    return TRUE;
  }
  Window *w = Find(hWnd);
  if (!w) return FALSE;
  return Post(w, Msg, wParam, lParam) ? TRUE : FALSE;
}

W32API_FN BOOL WINAPI PostThreadMessageA(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
  // Called for its side effect alone: a thread that posts to itself must have its state before
  // FindThread looks for it.
  if (idThread == GetCurrentThreadId()) CurrentThread();
  Guard g;
  std::shared_ptr<ThreadState> t = FindThread(idThread);
  if (!t || !t->bAlive) return WinFail(ERROR_INVALID_THREAD_ID);
  PostToThread(*t, nullptr, Msg, wParam, lParam);
  return TRUE;
}

W32API_FN void WINAPI PostQuitMessage(int nExitCode) {
  std::shared_ptr<ThreadState> t = CurrentThread();
  Guard g;
  // Quitting is a state of the thread and not an entry in the posted queue. A second call before
  // it is taken replaces the exit code.
  t->bQuit = true;
  t->nQuitCode = nExitCode;
  Wake(*t);
}

W32API_FN DWORD WINAPI GetQueueStatus(UINT flags) {
  std::shared_ptr<ThreadState> t = CurrentThread();
  Guard g;
  DWORD dw = 0;
  // The status is worked out anew from the queues, the timers and the windows on each call;
  // nothing is removed or marked as seen.
  for (const MSG &m : t->posted) {
    if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) dw |= QS_KEY;
    else if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) dw |= QS_MOUSEBUTTON;
    else dw |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  }
  if (!t->sent.empty()) dw |= QS_SENDMESSAGE;
  int64_t now = Ticks();
  for (const Timer &timer : t->timers)
    if (timer.llDue <= now) dw |= QS_TIMER;
  for (Window *w : AllWindows())
    if (w->tid == t->tid && w->pInvalid && !cairo_region_is_empty(w->pInvalid) && ReallyVisible(w)) dw |= QS_PAINT;
  dw &= flags;
  // Both words carry the same bits. A waiting key message alone gives QS_KEY, 0x0001, and so
  // 0x00010001.
  return (dw << 16) | dw;
}

W32API_FN BOOL WINAPI GetInputState(void) { return (GetQueueStatus(QS_INPUT) & QS_INPUT) != 0; }

W32API_FN DWORD WINAPI MsgWaitForMultipleObjects(DWORD nCount, const HANDLE *pHandles, BOOL fWaitAll,
                                                 DWORD dwMilliseconds, DWORD dwWakeMask) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(dwMilliseconds);
  std::shared_ptr<ThreadState> t = CurrentThread();
  std::optional<activity::Idle> idle;
  // The marker is held until the function returns, and only for a wait without a time limit.
  if (dwMilliseconds == INFINITE) idle.emplace();
  for (;;) {
    {
      Guard g;
      // Messages sent by other threads are handled on every turn; otherwise their senders would
      // stay blocked while this thread waits.
      ReceiveSent(g, *t);
    }
    // Input is reported as the index just past the handles: with two handles it is WAIT_OBJECT_0 +
    // 2. It is tested first, so it wins over a handle signalled at the same time.
    if (GetQueueStatus(dwWakeMask ? dwWakeMask : QS_ALLINPUT) & 0xFFFF) return WAIT_OBJECT_0 + nCount;
    if (nCount) {
      // The handles are only polled, with a timeout of 0, so that the loop can go on serving sent
      // messages. Every result but a timeout, a failure included, goes to the caller.
      DWORD r = WaitForMultipleObjects(nCount, pHandles, fWaitAll, 0);
      if (r != WAIT_TIMEOUT) return r;
    }
    // Tested after the polls, so a wait of 0 ms still looks once at the input and the handles. For
    // INFINITE the deadline computed above has no meaning and is skipped.
    if (dwMilliseconds != INFINITE && std::chrono::steady_clock::now() >= deadline) return WAIT_TIMEOUT;
    if (driver::Turn()) continue;
    Guard g;
    // A wake of the thread ends this sleep early; the limit of 2 ms is for the handles, which are
    // noticed only by polling again.
    t->cv.wait_for(g.Native(), std::chrono::milliseconds(2));
  }
}

W32API_FN BOOL WINAPI InSendMessage(void) { return CurrentSent() != nullptr; }

W32API_FN BOOL WINAPI ReplyMessage(LRESULT lResult) {
  Guard g;
  std::shared_ptr<SentMessage> m = CurrentSent();
  // A message can be answered once; a second reply returns FALSE and leaves the first result in
  // place.
  if (!m || m->bDone) return FALSE;
  m->result = lResult;
  m->bDone = true;
  // The sender can go on from here, while the window procedure that replied keeps running.
  if (m->pSender) Wake(*m->pSender);
  return TRUE;
}

W32API_FN UINT WINAPI RegisterWindowMessageA(LPCSTR lpString) {
  if (!lpString || !*lpString) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Allocated once and never freed, so the table is still there for calls made while the process
  // shuts down.
  static std::map<std::string, UINT> *s_p = new std::map<std::string, UINT>;
  Guard g;
  std::string strKey = lpString;
  // Names are compared without regard to case: "MyMsg" and "MYMSG" get the same number.
  for (char &c : strKey) c = char(tolower((unsigned char)c));
  auto it = s_p->find(strKey);
  if (it != s_p->end()) return it->second;
  // Entries are never removed, so the size gives a fresh number each time: the first name gets
  // 0xC000, the third 0xC002. It must be read before the insertion below.
  UINT n = 0xC000 + UINT(s_p->size());
  (*s_p)[strKey] = n;
  return n;
}

W32API_FN LRESULT WINAPI CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  return lpPrevWndFunc ? lpPrevWndFunc(hWnd, Msg, wParam, lParam) : 0;
}

W32API_FN DWORD WINAPI GetMessagePos(void) {
  std::shared_ptr<ThreadState> t = CurrentThread();
  Guard g;
  // x is in the low word and y in the high one: (100, 50) gives 0x00320064. Negative coordinates
  // have to be read back as signed 16-bit values.
  return MAKELONG(t->ptMessage.x, t->ptMessage.y);
}

W32API_FN LONG WINAPI GetMessageTime(void) {
  std::shared_ptr<ThreadState> t = CurrentThread();
  Guard g;
  return LONG(t->dwMessageTime);
}

// ---- Timers ----

W32API_FN UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
  std::shared_ptr<ThreadState> me = CurrentThread();
  Guard g;
  std::shared_ptr<ThreadState> t = me;
  if (hWnd) {
    Window *w = Find(hWnd);
    if (!w) return 0;
    // A window's timer belongs to the thread that owns the window, which need not be the caller.
    t = w->pThread;
  }
  if (uElapse < USER_TIMER_MINIMUM) uElapse = USER_TIMER_MINIMUM;
  if (uElapse > USER_TIMER_MAXIMUM) uElapse = USER_TIMER_MAXIMUM;
  static UINT_PTR s_nNextId = 1;
  UINT_PTR id = nIDEvent;
  if (!hWnd) {
    // A timer without a window gets an id of its own (or keeps the one it is replacing).
    bool bExisting = false;
    for (const Timer &timer : t->timers) bExisting = bExisting || (!timer.hwnd && timer.id == nIDEvent && nIDEvent);
    // An id that matches no windowless timer is not kept: the first new one becomes 0x7FFF0001
    // whatever was asked for, so KillTimer needs the returned value.
    id = bExisting ? nIDEvent : 0x7FFF0000 + s_nNextId++;
  }
  for (Timer &timer : t->timers) {
    // The same window and id restart the existing timer with the new interval and procedure, so
    // there are no duplicates.
    if (timer.hwnd == hWnd && timer.id == id) {
      timer.uInterval = uElapse;
      timer.llDue = Ticks() + uElapse;
      timer.proc = lpTimerFunc;
      Wake(*t);
      // 0 would mean failure, so a window's timer with the id 0 is reported as 1. It is still
      // stored under 0, and KillTimer finds it by 0.
      return hWnd ? (id ? id : 1) : id;
    }
  }
  t->timers.push_back(Timer{hWnd, id, uElapse, Ticks() + uElapse, lpTimerFunc});
  // A thread already waiting has to take the new due time into account.
  Wake(*t);
  return hWnd ? (id ? id : 1) : id;
}

W32API_FN BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
  std::shared_ptr<ThreadState> me = CurrentThread();
  Guard g;
  std::shared_ptr<ThreadState> t = me;
  if (hWnd) {
    Window *w = FindQuiet(hWnd);
    if (!w) return WinFail(ERROR_INVALID_WINDOW_HANDLE);
    t = w->pThread;
  }
  auto &v = t->timers;
  // Window and id must both match: timers of different windows may share an id.
  auto it = std::find_if(v.begin(), v.end(), [&](const Timer &x) { return x.hwnd == hWnd && x.id == uIDEvent; });
  if (it == v.end()) return FALSE;
  v.erase(it);
  // A WM_TIMER already taken but not dispatched stays; one still in the queue goes.
  return TRUE;
}
