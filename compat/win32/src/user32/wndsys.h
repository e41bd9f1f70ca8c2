// The window system's core, for the layer's own code: windows, classes, the message queues of
// the threads, timers, and how a message reaches a window procedure.
//
// Windows belong to the thread that made them, and so do their messages: a message sent to a
// window of another thread waits in that thread's queue until its message loop (or a modal
// loop nested in it) takes it, and the sender handles messages sent to it meanwhile.  One lock
// guards every window, class, queue and timer of the process; it is never held while a window
// procedure runs (Guard knows whether the calling thread holds it, and Send refuses to run a
// procedure under it).
#ifndef W32_SRC_WNDSYS_H
#define W32_SRC_WNDSYS_H

#include <windows.h>

#include <cairo.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace w32::gdi {
struct Surface;
}

namespace w32::ws {

// ---- The lock ----
std::mutex &Lock();
bool Locked();  // does the calling thread hold it?

class Guard {
public:
  Guard();
  ~Guard();
  void unlock();
  void lock();
  std::unique_lock<std::mutex> &Native() { return m_lock; }
  Guard(const Guard &) = delete;
  Guard &operator=(const Guard &) = delete;

private:
  std::unique_lock<std::mutex> m_lock;
};

// Runs a piece of code with the lock released (a window procedure, a hook).
class Unlocked {
public:
  explicit Unlocked(Guard &g) : m_g(g) { m_g.unlock(); }
  ~Unlocked() { m_g.lock(); }

private:
  Guard &m_g;
};

// ---- Classes ----
struct WndClass {
  std::string strName;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int cbClsExtra = 0, cbWndExtra = 0;
  HINSTANCE hInstance = nullptr;
  HICON hIcon = nullptr, hIconSm = nullptr;
  HCURSOR hCursor = nullptr;
  HBRUSH hbrBackground = nullptr;
  std::string strMenu;
  bool bSystem = false;  // a class of the window system itself (Button, Edit, #32770 ...)
  std::vector<BYTE> extra;
};

// Registers one of the window system's own classes (idempotent).
void RegisterSystemClass(const char *pszName, UINT style, WNDPROC proc, int cbWndExtra, HCURSOR hCursor,
                         HBRUSH hbrBackground);
// The class for a name (or an atom in MAKEINTATOM form) as a window of hInstance sees it.
std::shared_ptr<WndClass> FindClass(LPCSTR pszName, HINSTANCE hInstance);
void AddClass(std::shared_ptr<WndClass> c);
void RemoveClass(const std::shared_ptr<WndClass> &c);

// ---- Windows ----
// What a built-in control keeps beside its window; deleted with the window.
struct ControlState {
  virtual ~ControlState() = default;
};

struct DialogState;
struct ThreadState;

struct ScrollBarState {
  int nMin = 0, nMax = 100, nPos = 0;
  UINT nPage = 0;
  bool bVisible = false, bDisabled = false;
};

struct Window {
  HWND hwnd = nullptr;
  DWORD tid = 0;
  std::shared_ptr<ThreadState> pThread;
  std::shared_ptr<WndClass> pClass;
  WNDPROC proc = nullptr;
  DWORD style = 0, exStyle = 0;
  HWND hParent = nullptr;  // child windows
  HWND hOwner = nullptr;   // top-level windows
  std::vector<HWND> children;  // top of the Z order first
  // The window and its client area, relative to the parent's client area (a top-level window's
  // to the screen).
  RECT rcWindow{}, rcClient{};
  std::u16string text;
  UINT_PTR id = 0;  // a child's id; a top-level window's menu
  HINSTANCE hInstance = nullptr;
  LONG_PTR userData = 0;
  std::vector<BYTE> extra;
  std::vector<std::pair<std::string, HANDLE>> props;
  HMENU hSysMenu = nullptr;
  HICON hIconBig = nullptr, hIconSmall = nullptr;
  ScrollBarState scroll[2];  // SB_HORZ, SB_VERT
  // Painting: what of the client area waits for WM_PAINT (client coordinates).
  cairo_region_t *pInvalid = nullptr;
  bool bErase = false, bNcPaint = false, bInternalPaint = false, bPainted = false;
  bool bRedraw = true;  // WM_SETREDRAW
  std::shared_ptr<gdi::Surface> pSurface;  // top-level windows: what they and their children show
  HDC hOwnDC = nullptr;                    // CS_OWNDC
  // Lifecycle
  bool bDestroying = false, bDestroyed = false;
  uint64_t nSerial = 0;  // order of creation
  uint64_t nZ = 0;       // top-level windows: the higher, the nearer the top (raised on activation)
  std::unique_ptr<ControlState> pControl;
  std::unique_ptr<DialogState> pDialog;
  // The template the window was made from (dialogs), for the UI driver.
  UINT nTemplate = 0;
  LANGID wTemplateLanguage = 0;
  // The UI driver's turns on this window.
  UINT nTurns = 0;
  std::vector<std::string> pendingActions;
  std::string strActionSource;
  int nDefaultStage = 0;
  bool bEnded = false;  // the driver wrote its end

  Window();
  ~Window();
};

// The window of a handle; null (with ERROR_INVALID_WINDOW_HANDLE) when it is none or destroyed.
// Called with the lock held.
Window *Find(HWND hwnd);
Window *FindQuiet(HWND hwnd);  // the same without setting the last error
std::shared_ptr<Window> Hold(HWND hwnd);
// Every window of the process, in order of creation.
std::vector<Window *> AllWindows();
// The top-level windows, the top of the Z order first.
std::vector<Window *> TopLevelWindows();
uint64_t NextZ();
void AddWindow(std::shared_ptr<Window> p);
void RemoveWindow(HWND hwnd);
// The desktop window: the screen, the parent of the top-level windows.
inline const HWND kDesktop = (HWND)(uintptr_t)0x0001000E;

bool IsTopLevel(const Window *w);
Window *Parent(const Window *w);
Window *Root(Window *w);  // the top-level window at the top of a window's parents
// Is the window visible with all its parents?
bool ReallyVisible(const Window *w);
bool ReallyEnabled(const Window *w);
// Client and window rectangles and origins in screen coordinates.
POINT ClientOrigin(const Window *w);
RECT ScreenWindowRect(const Window *w);
RECT ScreenClientRect(const Window *w);
// The text in the ANSI code page and in UTF-8.
std::string AnsiText(const Window *w);
std::string Utf8Text(const Window *w);
std::string ClassName(const Window *w);
bool ClassIs(const Window *w, const char *pszName);
bool IsDialog(const Window *w);

// ---- Threads and messages ----
struct SentMessage {
  HWND hwnd = nullptr;
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  LRESULT result = 0;
  bool bDone = false;
  bool bNoReply = false;  // SendNotifyMessage
  std::shared_ptr<ThreadState> pSender;  // waits for the answer (none: nobody waits)
  std::shared_ptr<ThreadState> pTarget;  // the thread of the window
};

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT uInterval = 0;
  int64_t llDue = 0;  // tick count (ms)
  TIMERPROC proc = nullptr;
};

struct ThreadState {
  DWORD tid = 0;
  std::condition_variable cv;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;     // waiting to be handled
  std::vector<std::shared_ptr<SentMessage>> handling;  // being handled (innermost last)
  bool bQuit = false;
  int nQuitCode = 0;
  std::vector<Timer> timers;
  HWND hFocus = nullptr, hActive = nullptr, hCapture = nullptr;
  std::vector<HWND> modal;  // windows whose modal loop runs on the thread, innermost last
  bool bAlive = true;
  DWORD dwMessageTime = 0;
  POINT ptMessage{};
  uint64_t nDefaultWait = 0;  // serial of the window that waits for a default answer, 0: none
  bool bWoken = false;        // Wake came: a waiting loop looks at its state again
};

// The calling thread's state (made at first use: the thread takes part in the UI).
std::shared_ptr<ThreadState> CurrentThread();
std::shared_ptr<ThreadState> FindThread(DWORD tid);
std::vector<std::shared_ptr<ThreadState>> AllThreads();

// Runs a window procedure on the calling thread (which must be the window's): hooks, then the
// procedure.  Called without the lock.
LRESULT Call(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// SendMessage: directly on the window's thread, through its queue from another thread.
// Called without the lock.
LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Queues a message for a window of another thread and wakes that thread; with bReply the
// calling thread is its sender and waits for it with WaitForReply.  With the lock held.
std::shared_ptr<SentMessage> QueueSent(Window *w, UINT msg, WPARAM wParam, LPARAM lParam, bool bReply);
// Waits for the answer to a message the calling thread sent, handling what other threads send
// it meanwhile.  False when the deadline (if any) came first: the message is then taken back, or
// its answer goes nowhere.  With the lock held.
bool WaitForReply(Guard &g, const std::shared_ptr<SentMessage> &m,
                  const std::chrono::steady_clock::time_point *pDeadline);
// Posts a message to a window's thread; false when the window is none.  With the lock held.
bool Post(Window *w, UINT msg, WPARAM wParam, LPARAM lParam);
void PostToThread(ThreadState &t, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Handles the messages other threads sent to the calling thread.  With the lock held.
void ReceiveSent(Guard &g, ThreadState &t);
// Wakes a thread's loops.
void Wake(ThreadState &t);

// Takes the next message of the calling thread as PeekMessage does; false when there is none.
bool TakeMessage(Guard &g, ThreadState &t, MSG *pMsg, HWND hwnd, UINT uMin, UINT uMax, bool bRemove);
// Waits until the thread has a message to take (handling sent ones meanwhile), the driver has
// acted (with bDriver the UI driver has its turns while the thread waits) or Wake came; the
// caller looks at its state again.  With the lock held.
void WaitForInput(Guard &g, ThreadState &t, bool bDriver);
// The tick count of the machine's clock.
int64_t Ticks();

// Internal messages of the window system, posted to a window's own thread.
constexpr UINT WM_W32_ACTIVATE = 0x7F01;  // wParam TRUE: become active
constexpr UINT WM_W32_RENDER = 0x7F02;    // lParam: the PNG's path (a std::string)
constexpr UINT WM_W32_SHOW = 0x7F03;      // ShowWindowAsync: wParam the show command

// ---- Geometry and state changes that send messages (winpos.cpp) ----
// Invalidates a window's client area (pRect client coordinates; null: all of it).  With the lock.
void InvalidateLocked(Window *w, const RECT *pRect, bool bErase, bool bChildren);
// Moves a top-level window's surface to its new size.
void ResizeSurface(Window *w);
// Changes the focus on the calling thread (WM_KILLFOCUS, WM_SETFOCUS).  Without the lock.
HWND ChangeFocus(HWND hwnd);
// Activates a top-level window of the calling thread.  Without the lock.
void Activate(HWND hwnd, bool bActive);
// Size of the frame, caption and menu of a style (what AdjustWindowRectEx adds).
RECT NonClientInsets(DWORD style, DWORD exStyle, bool bMenu);

// ---- Painting (paint.cpp) ----
// Paints every window of the thread that waits for it, now.  Without the lock.
void PaintPending(HWND hwndRoot);
// The window's surface with its frame, painted afresh, for PNG output.  Without the lock,
// on the window's thread.
bool RenderToPng(HWND hwnd, const std::string &strPath);

// ---- Creation (window.cpp) ----
struct CreateParams {
  DWORD dwExStyle = 0;
  std::string strClass;  // or an atom
  LPCSTR pszClass = nullptr;
  std::u16string text;
  bool bTextIsResource = false;  // "\xFFFF" + id: an icon or bitmap of the image
  WORD wResourceId = 0;
  DWORD dwStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  HWND hParent = nullptr;
  HMENU hMenu = nullptr;
  HINSTANCE hInstance = nullptr;
  LPVOID lpParam = nullptr;
  // A dialog window: its procedure and template, in place before its first message.
  bool bDialog = false;
  DLGPROC dlgProc = nullptr;
  UINT nTemplate = 0;
  LANGID wTemplateLanguage = 0;
};
HWND CreateWindowInternal(const CreateParams &params);
void DestroyWindowsOfThread(DWORD tid);

// The window system's classes are registered at first use.
void EnsureSystemClasses();

}  // namespace w32::ws

#endif
