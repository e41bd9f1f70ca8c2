// Windows: classes, creating and destroying windows, their data, texts, properties and
// relations.
#include "wndsys.h"
#include "dialog.h"
#include "hook.h"

#include "gdi32/gdi.h"
#include "kernel32/codepage.h"
#include "kernel32/errors.h"
#include "shell32/browse.h"
#include "kernel32/module.h"
#include "machine/machine.h"

#include <string.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>

namespace w32::ws {

namespace {

// Keeps windows and their classes behind the user32 calls that create, destroy, query and relate
// them. Lookups and changes run under the Guard; code that calls window procedures, hooks or
// enumeration callbacks copies what it needs and lets the lock go first, because such a call may
// come back in here or destroy windows. For the same reason handles, not pointers, are carried
// across those calls and looked up again. Creation links the window into the tables before its
// first message; destruction sends its messages first and unlinks last.
uintptr_t g_nNextHandle = 0x00010010;
uint64_t g_nNextSerial = 1;
// Top-level windows placed by default so far; changed only under the Guard, like the two counters
// above.
int g_nCascade = 0;

// Needs the Guard, as the counter is a plain variable. The first handles are 0x10010, 0x10012,
// 0x10014.
HWND NewHandle() {
  HWND h = (HWND)g_nNextHandle;
  g_nNextHandle += 2;  // handles are never given out twice
  return h;
}

// The styles Windows adds: overlapped windows always have a caption and clip their siblings.
void CompleteStyles(DWORD &style, DWORD &exStyle) {
  // WS_OVERLAPPED is 0, so an overlapped window shows only by the lack of both other bits.
  // WS_CAPTION contains WS_DLGFRAME, which the last test below sees: a style of 0 ends with
  // caption, clipped siblings and WS_EX_WINDOWEDGE.
  if (!(style & (WS_CHILD | WS_POPUP))) style |= WS_CAPTION | WS_CLIPSIBLINGS;
  if (!(style & WS_CHILD)) style |= WS_CLIPSIBLINGS;
  if ((exStyle & WS_EX_DLGMODALFRAME) || (style & (WS_DLGFRAME | WS_THICKFRAME))) exStyle |= WS_EX_WINDOWEDGE;
}

std::string AnsiOf(const std::u16string &text) { return WideToAnsi(text.data(), ptrdiff_t(text.size())); }

// Sends WM_DESTROY to a window and then its children, WM_NCDESTROY the other way round.
void SendDestroy(HWND hwnd) {
  Call(hwnd, WM_DESTROY, 0, 0);
  // Read only after WM_DESTROY, whose handler may have destroyed or added children. It is a copy
  // because the recursion runs window procedures that can change the list.
  std::vector<HWND> children;
  {
    Guard g;
    if (Window *w = FindQuiet(hwnd)) children = w->children;
  }
  for (HWND h : children) SendDestroy(h);
  Call(hwnd, WM_NCDESTROY, 0, 0);
}

// Takes a destroyed window and its children out of the tables.
void Unlink(Guard &g, HWND hwnd) {
  Window *w = FindQuiet(hwnd);
  if (!w) return;
  // Copied because each recursive call erases its own handle from this window's list.
  std::vector<HWND> children = w->children;
  for (HWND h : children) Unlink(g, h);
  // Keeps the Window alive past RemoveWindow, so that its destructor does not run under the lock.
  std::shared_ptr<Window> hold = Hold(hwnd);
  w->bDestroyed = true;
  if (Window *p = FindQuiet(w->hParent)) p->children.erase(std::remove(p->children.begin(), p->children.end(), hwnd), p->children.end());
  if (w->pThread) {
    ThreadState &t = *w->pThread;
    // The thread's state outlives the window, so its timers and its focus, activation and capture
    // must not go on naming a dead handle.
    t.timers.erase(std::remove_if(t.timers.begin(), t.timers.end(), [&](const Timer &x) { return x.hwnd == hwnd; }),
                   t.timers.end());
    if (t.hFocus == hwnd) t.hFocus = nullptr;
    if (t.hActive == hwnd) t.hActive = nullptr;
    if (t.hCapture == hwnd) t.hCapture = nullptr;
  }
  if (w->hOwnDC) {
    HDC h = w->hOwnDC;
    w->hOwnDC = nullptr;
    gdi::ReleaseWindowDC(h);
  }
  RemoveWindow(hwnd);
  // The window's own state goes when the last holder lets go of it, outside the lock.
  Unlocked u(g);
  // Must be explicit: u is declared after hold and so ends first, which takes the lock again. Left
  // to the end of the scope, the last reference would be dropped under the lock.
  hold.reset();
}

}  // namespace

// Runs in two parts. Under the lock it checks the parameters, fills the Window and links it; then,
// unlocked, it sends WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE and WM_MOVE, tells the parent
// and shows the window. A handler may destroy the window at any of these steps, so later steps
// look the handle up again.
HWND CreateWindowInternal(const CreateParams &params) {
  Guard g;
  std::shared_ptr<WndClass> pClass = FindClass(params.pszClass, params.hInstance);
  if (!pClass) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  DWORD style = params.dwStyle, exStyle = params.dwExStyle;
  // A message-only window is kept as a top-level window without parent or owner; with WS_CHILD it
  // fails below for want of a parent.
  HWND hParent = params.hParent == HWND_MESSAGE ? nullptr : params.hParent;
  Window *pParent = hParent ? Find(hParent) : nullptr;
  if (hParent && !pParent) return nullptr;
  if ((style & WS_CHILD) && !pParent) {
    SetLastError(ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }
  CompleteStyles(style, exStyle);
  std::shared_ptr<ThreadState> pThread = CurrentThread();
  auto w = std::make_shared<Window>();
  w->hwnd = NewHandle();
  w->nSerial = g_nNextSerial++;
  w->nZ = NextZ();
  w->tid = pThread->tid;
  w->pThread = pThread;
  w->pClass = pClass;
  w->proc = pClass->proc;
  // Starts hidden, so that ShowWindow at the end makes a real change from hidden to visible. The
  // local style keeps the bit for that test and for the CREATESTRUCT.
  w->style = style & ~WS_VISIBLE;
  w->exStyle = exStyle;
  w->hInstance = params.hInstance;
  // The extra bytes start as zero; a negative count gives none.
  w->extra.assign(size_t(pClass->cbWndExtra > 0 ? pClass->cbWndExtra : 0), 0);
  // A resource id is no text: it reaches the window procedure through the CREATESTRUCT only.
  if (!params.bTextIsResource) w->text = params.text;
  if (params.bDialog) {
    w->pDialog = std::make_unique<DialogState>();
    w->pDialog->proc = params.dlgProc;
    w->nTemplate = params.nTemplate;
    w->wTemplateLanguage = params.wTemplateLanguage;
  }
  if (style & WS_CHILD) {
    w->hParent = hParent;
    w->id = (UINT_PTR)params.hMenu;
  } else {
    // A top-level window is owned by the top-level window at the top of its "parent".
    if (pParent) w->hOwner = Root(pParent)->hwnd;
    w->id = (UINT_PTR)params.hMenu;
  }
  int x = params.x, y = params.y, cx = params.cx, cy = params.cy;
  if (!(style & WS_CHILD)) {
    const W32Profile &p = CurrentProfile();
    if (x == CW_USEDEFAULT) {
      // Steps down the screen and starts over after eight windows: 26, 52 and so on to 208, then
      // 26 again. A default x overrides the caller's y as well.
      x = y = 26 * (g_nCascade++ % 8) + 26;
    }
    if (cx == CW_USEDEFAULT) {
      // Three quarters of the screen: 768 x 576 on one of 1024 x 768. A default width overrides
      // the given height too.
      cx = p.nScreenWidth * 3 / 4;
      cy = p.nScreenHeight * 3 / 4;
    }
  } else {
    if (x == CW_USEDEFAULT) x = y = 0;
    if (cx == CW_USEDEFAULT) cx = cy = 0;
  }
  // Negative sizes count as 0, so the rectangle is never inverted.
  w->rcWindow = {x, y, x + (cx > 0 ? cx : 0), y + (cy > 0 ? cy : 0)};
  // Provisional, until WM_NCCALCSIZE has been answered.
  w->rcClient = w->rcWindow;
  HWND hwnd = w->hwnd;
  AddWindow(w);
  if (pParent) pParent->children.push_back(hwnd);  // the bottom of the Z order: tab order = order of creation

  // This string, the class name and szResource are locals because cs points into them, and the
  // handlers read cs after the lock is gone.
  std::string strName = AnsiOf(params.text);
  // The form CreateWindowExA recognises: a 0xFF byte, then the id with its low byte first. Id
  // 0x0123 becomes FF 23 01.
  char szResource[4] = {char(0xFF), char(params.wResourceId & 0xFF), char(params.wResourceId >> 8), 0};
  std::string strClassName = pClass->strName;
  // Filled by position, in the order of CREATESTRUCTA: cy comes before cx and y before x.
  CREATESTRUCTA cs{params.lpParam,
                   params.hInstance,
                   params.hMenu,
                   hParent,
                   cy,
                   cx,
                   y,
                   x,
                   LONG(style),
                   params.bTextIsResource ? szResource : strName.c_str(),
                   strClassName.c_str(),
                   exStyle};
  // Window procedures run from here on, so neither w nor pParent may be used any more, only the
  // handles.
  g.unlock();

  // Undoes a creation that was refused. DestroyWindow takes the Guard itself and sends messages,
  // hence the Unlocked; a window that a handler has already destroyed is left alone.
  auto fail = [&]() -> HWND {
    Guard g2;
    if (FindQuiet(hwnd)) {
      Unlocked u(g2);
      DestroyWindow(hwnd);
    }
    return nullptr;
  };
  if (hook::Active(WH_CBT)) {
    CBT_CREATEWNDA cbt{&cs, HWND_TOP};
    // Any non-zero answer of the hook refuses the window.
    if (hook::Run(WH_CBT, HCBT_CREATEWND, (WPARAM)hwnd, (LPARAM)&cbt)) return fail();
  }
  // A refusal here is answered with WM_NCDESTROY alone, not WM_DESTROY, since WM_CREATE never
  // came. Unlink does nothing when the handler has destroyed the window itself.
  if (!Call(hwnd, WM_NCCREATE, 0, (LPARAM)&cs)) {
    if (IsWindow(hwnd)) Call(hwnd, WM_NCDESTROY, 0, 0);
    Guard g2;
    Unlink(g2, hwnd);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The client area, as the window procedure says it is.
  {
    RECT rc;
    {
      Guard g2;
      Window *p = FindQuiet(hwnd);
      if (!p) return nullptr;
      rc = p->rcWindow;
    }
    NCCALCSIZE_PARAMS ncp{};
    ncp.rgrc[0] = rc;
    // With wParam FALSE the message carries a plain RECT. rgrc[0] is the first member, so the
    // address of ncp serves as that RECT, and the answer is read back from it.
    Call(hwnd, WM_NCCALCSIZE, FALSE, (LPARAM)&ncp);
    Guard g2;
    if (Window *p = FindQuiet(hwnd)) p->rcClient = ncp.rgrc[0];
  }
  // Only -1 refuses; 0 and other values let the creation go on.
  if (Call(hwnd, WM_CREATE, 0, (LPARAM)&cs) == -1) return fail();
  {
    RECT rc;
    {
      Guard g2;
      Window *p = FindQuiet(hwnd);
      if (!p) return nullptr;
      // Read again because the WM_CREATE handler may have moved or resized the window.
      rc = p->rcClient;
    }
    Call(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right - rc.left, rc.bottom - rc.top));
    Call(hwnd, WM_MOVE, 0, MAKELPARAM(rc.left, rc.top));
  }
  if ((style & WS_CHILD) && !(exStyle & WS_EX_NOPARENTNOTIFY))
    Send(hParent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, (WORD)(UINT_PTR)params.hMenu), (LPARAM)hwnd);
  // A child is shown without being activated; a top-level window is shown the ordinary way.
  if (style & WS_VISIBLE) ShowWindow(hwnd, (style & WS_CHILD) ? SW_SHOWNA : SW_SHOW);
  // The messages above may have destroyed the window, and the caller must not get a dead handle.
  Guard g2;
  return FindQuiet(hwnd) ? hwnd : nullptr;
}

// Drops the thread's windows without sending them any message. Only windows without a parent are
// collected, as Unlink takes their children along; they are collected first because Unlink changes
// the tables and releases the lock while it works.
void DestroyWindowsOfThread(DWORD tid) {
  Guard g;
  std::vector<HWND> roots;
  for (Window *w : AllWindows())
    if (w->tid == tid && !Parent(w)) roots.push_back(w->hwnd);
  for (HWND h : roots) Unlink(g, h);
}

}  // namespace w32::ws

using namespace w32;
using namespace w32::ws;

// ---- Classes ----

namespace {

ATOM Register(UINT style, WNDPROC proc, int cbCls, int cbWnd, HINSTANCE hInstance, HICON hIcon, HICON hIconSm,
              HCURSOR hCursor, HBRUSH hbr, LPCSTR pszMenu, LPCSTR pszName) {
  if (!pszName || IS_INTRESOURCE(pszName) || !*pszName || !proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  EnsureSystemClasses();
  Guard g;
  // A class registered without a module belongs to the program itself.
  HINSTANCE h = hInstance ? hInstance : ProgramModule();
  std::shared_ptr<WndClass> existing = FindClass(pszName, h);
  // A program may register its own class under the name of a system class, and two modules may use
  // the same name, unless the class found is CS_GLOBALCLASS.
  if (existing && !existing->bSystem && (existing->hInstance == h || (existing->style & CS_GLOBALCLASS))) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  static ATOM s_nAtom = 0xC100;
  auto c = std::make_shared<WndClass>();
  c->strName = pszName;
  // Counts up from 0xC100 under the Guard; an atom is not reused after its class is unregistered.
  c->atom = s_nAtom++;
  c->style = style;
  c->proc = proc;
  c->cbClsExtra = cbCls;
  c->cbWndExtra = cbWnd;
  c->hInstance = h;
  c->hIcon = hIcon;
  c->hIconSm = hIconSm;
  c->hCursor = hCursor;
  c->hbrBackground = hbr;
  // A menu given by number is kept as text: 5 becomes "#5".
  if (pszMenu) c->strMenu = IS_INTRESOURCE(pszMenu) ? "#" + std::to_string(LOWORD(pszMenu)) : pszMenu;
  c->extra.assign(size_t(cbCls > 0 ? cbCls : 0), 0);
  AddClass(c);
  return c->atom;
}

}  // namespace

W32API_FN ATOM WINAPI RegisterClassA(const WNDCLASSA *p) {
  if (!p) return 0;
  return Register(p->style, p->lpfnWndProc, p->cbClsExtra, p->cbWndExtra, p->hInstance, p->hIcon, nullptr,
                  p->hCursor, p->hbrBackground, p->lpszMenuName, p->lpszClassName);
}

W32API_FN ATOM WINAPI RegisterClassExA(const WNDCLASSEXA *p) {
  if (!p || p->cbSize != sizeof *p) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Register(p->style, p->lpfnWndProc, p->cbClsExtra, p->cbWndExtra, p->hInstance, p->hIcon, p->hIconSm,
                  p->hCursor, p->hbrBackground, p->lpszMenuName, p->lpszClassName);
}

W32API_FN BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance) {
  Guard g;
  std::shared_ptr<WndClass> c = FindClass(lpClassName, hInstance);
  // System classes cannot be unregistered; they are reported as if they did not exist.
  if (!c || c->bSystem) return WinFail(ERROR_CLASS_DOES_NOT_EXIST);
  // Compares the class object, not its name, as another module's class may bear the same name.
  for (Window *w : AllWindows())
    if (w->pClass == c) return WinFail(ERROR_CLASS_HAS_WINDOWS);
  RemoveClass(c);
  return TRUE;
}

W32API_FN BOOL WINAPI GetClassInfoExA(HINSTANCE hInstance, LPCSTR lpszClass, LPWNDCLASSEXA lpwcx) {
  Guard g;
  std::shared_ptr<WndClass> c = FindClass(lpszClass, hInstance);
  if (!c || !lpwcx) return WinFail(ERROR_CLASS_DOES_NOT_EXIST);
  lpwcx->style = c->style;
  lpwcx->lpfnWndProc = c->proc;
  lpwcx->cbClsExtra = c->cbClsExtra;
  lpwcx->cbWndExtra = c->cbWndExtra;
  // A system class belongs to no module of the caller's, so it reports none.
  lpwcx->hInstance = c->bSystem ? nullptr : c->hInstance;
  lpwcx->hIcon = c->hIcon;
  lpwcx->hCursor = c->hCursor;
  lpwcx->hbrBackground = c->hbrBackground;
  lpwcx->lpszMenuName = nullptr;
  // Hands back the caller's own pointer, so no pointer into the class's string leaves the lock.
  lpwcx->lpszClassName = lpszClass;
  lpwcx->hIconSm = c->hIconSm;
  return TRUE;
}

// Asks the Ex form and copies all but cbSize and the small icon, which WNDCLASSA lacks.
W32API_FN BOOL WINAPI GetClassInfoA(HINSTANCE hInstance, LPCSTR lpClassName, LPWNDCLASSA lpWndClass) {
  WNDCLASSEXA ex{};
  ex.cbSize = sizeof ex;
  if (!lpWndClass || !GetClassInfoExA(hInstance, lpClassName, &ex)) return FALSE;
  *lpWndClass = {ex.style, ex.lpfnWndProc, ex.cbClsExtra, ex.cbWndExtra, ex.hInstance, ex.hIcon, ex.hCursor,
                 ex.hbrBackground, ex.lpszMenuName, ex.lpszClassName};
  return TRUE;
}

W32API_FN int WINAPI GetClassNameA(HWND hWnd, LPSTR lpClassName, int nMaxCount) {
  Guard g;
  Window *w = Find(hWnd);
  if (!w || !lpClassName || nMaxCount <= 0) return 0;
  std::string str = ClassName(w);
  // nMaxCount includes the terminating zero: "Button" with 4 gives "But" and returns 3.
  int n = int(str.size()) < nMaxCount - 1 ? int(str.size()) : nMaxCount - 1;
  memcpy(lpClassName, str.data(), size_t(n));
  lpClassName[n] = 0;
  return n;
}

W32API_FN ULONG_PTR WINAPI GetClassLongPtrA(HWND hWnd, int nIndex) {
  Guard g;
  Window *w = Find(hWnd);
  if (!w) return 0;
  WndClass &c = *w->pClass;
  switch (nIndex) {
    case GCLP_HBRBACKGROUND: return (ULONG_PTR)c.hbrBackground;
    case GCLP_HCURSOR: return (ULONG_PTR)c.hCursor;
    case GCLP_HICON: return (ULONG_PTR)c.hIcon;
    case GCLP_HICONSM: return (ULONG_PTR)c.hIconSm;
    case GCLP_HMODULE: return (ULONG_PTR)c.hInstance;
    case GCLP_WNDPROC: return (ULONG_PTR)c.proc;
    case GCL_STYLE: return c.style;
    case GCL_CBWNDEXTRA: return ULONG_PTR(c.cbWndExtra);
    case GCL_CBCLSEXTRA: return ULONG_PTR(c.cbClsExtra);
    case GCW_ATOM: return c.atom;
    default:
      // The named indexes are negative, so one from 0 up is a byte offset into the class's extra
      // bytes, and the whole value must fit. With 16 extra bytes and 8-byte values, 8 is the last
      // offset accepted.
      if (nIndex >= 0 && size_t(nIndex) + sizeof(ULONG_PTR) <= c.extra.size()) {
        ULONG_PTR v;
        // Copied bytewise because the offset need not be aligned.
        memcpy(&v, c.extra.data() + nIndex, sizeof v);
        return v;
      }
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
}

W32API_FN DWORD WINAPI GetClassLongA(HWND hWnd, int nIndex) { return DWORD(GetClassLongPtrA(hWnd, nIndex)); }

// The WndClass is shared, so a change shows in all windows of the class. The procedure is the
// exception: each window copied it when it was created, so a new one reaches only windows created
// later. Returns the old value, which may itself be 0.
W32API_FN ULONG_PTR WINAPI SetClassLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  Guard g;
  Window *w = Find(hWnd);
  if (!w) return 0;
  WndClass &c = *w->pClass;
  ULONG_PTR old = 0;
  switch (nIndex) {
    case GCLP_HBRBACKGROUND: old = (ULONG_PTR)c.hbrBackground; c.hbrBackground = (HBRUSH)dwNewLong; break;
    case GCLP_HCURSOR: old = (ULONG_PTR)c.hCursor; c.hCursor = (HCURSOR)dwNewLong; break;
    case GCLP_HICON: old = (ULONG_PTR)c.hIcon; c.hIcon = (HICON)dwNewLong; break;
    case GCLP_HICONSM: old = (ULONG_PTR)c.hIconSm; c.hIconSm = (HICON)dwNewLong; break;
    case GCLP_WNDPROC: old = (ULONG_PTR)c.proc; c.proc = (WNDPROC)dwNewLong; break;
    case GCL_STYLE: old = c.style; c.style = UINT(dwNewLong); break;
    default:
      if (nIndex >= 0 && size_t(nIndex) + sizeof(LONG_PTR) <= c.extra.size()) {
        memcpy(&old, c.extra.data() + nIndex, sizeof old);
        memcpy(c.extra.data() + nIndex, &dwNewLong, sizeof dwNewLong);
        break;
      }
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
  return old;
}

// ---- Creating and destroying ----

W32API_FN HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X,
                                      int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                                      HINSTANCE hInstance, LPVOID lpParam) {
  CreateParams p;
  p.dwExStyle = dwExStyle;
  p.pszClass = lpClassName;
  // A title that starts with 0xFF holds a resource id instead of text: FF 23 01 is id 0x0123. The
  // BYTE casts keep a signed char from spoiling the comparison and the bits.
  if (lpWindowName && (BYTE)lpWindowName[0] == 0xFF) {
    p.bTextIsResource = true;
    p.wResourceId = WORD(BYTE(lpWindowName[1]) | (BYTE(lpWindowName[2]) << 8));
  } else if (lpWindowName) {
    p.text = CodePageToWide(lpWindowName, -1, CP_ACP);
  }
  p.dwStyle = dwStyle;
  p.x = X;
  p.y = Y;
  p.cx = nWidth;
  p.cy = nHeight;
  p.hParent = hWndParent;
  p.hMenu = hMenu;
  p.hInstance = hInstance;
  p.lpParam = lpParam;
  return CreateWindowInternal(p);
}

// Collects under the lock what the later steps need, then works unlocked: the hook, owned windows,
// hiding, focus and activation, the note to the parent, the destroy messages, and last the
// unlinking. The handle stays valid until that last step, so handlers can still use the window.
W32API_FN BOOL WINAPI DestroyWindow(HWND hWnd) {
  std::vector<HWND> owned;
  HWND hParent = nullptr, hOwner = nullptr;
  bool bNotify = false, bVisible = false, bActive = false, bFocus = false;
  UINT_PTR id = 0;
  {
    Guard g;
    Window *w = Find(hWnd);
    if (!w) return FALSE;
    // Only the thread that created a window may destroy it.
    if (w->tid != DWORD(gettid())) return WinFail(ERROR_ACCESS_DENIED);
    // A handler may call DestroyWindow again for a window on its way out; that counts as success
    // and does not start a second round.
    if (w->bDestroying) return TRUE;
    w->bDestroying = true;
    for (Window *o : AllWindows())
      if (o->hOwner == hWnd && !o->bDestroying) owned.push_back(o->hwnd);
    hParent = (w->style & WS_CHILD) ? w->hParent : nullptr;
    hOwner = w->hOwner;
    // hParent is set for child windows only, so a top-level window notifies nobody.
    bNotify = hParent && !(w->exStyle & WS_EX_NOPARENTNOTIFY);
    bVisible = (w->style & WS_VISIBLE) != 0;
    id = w->id;
    ThreadState &t = *w->pThread;
    bActive = t.hActive == hWnd;
    // Walks up from the focus window, so that bFocus is also set when a descendant has the focus.
    for (Window *f = FindQuiet(t.hFocus); f; f = Parent(f))
      if (f == w) bFocus = true;
  }
  if (hook::Active(WH_CBT) && hook::Run(WH_CBT, HCBT_DESTROYWND, (WPARAM)hWnd, 0)) {
    Guard g;
    // The hook refused, so the mark is taken back; otherwise a later call would report success and
    // do nothing.
    if (Window *w = FindQuiet(hWnd)) w->bDestroying = false;
    return FALSE;
  }
  // Owned windows go before their owner, each through the whole of this function.
  for (HWND h : owned) DestroyWindow(h);
  if (bVisible) SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (bFocus) ChangeFocus(nullptr);
  if (bActive) {
    Activate(hWnd, false);
    // Activation passes to the owner, provided it still exists after the messages sent so far and
    // is visible.
    if (hOwner && IsWindow(hOwner) && IsWindowVisible(hOwner)) Activate(hOwner, true);
  }
  if (bNotify) Send(hParent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, (WORD)id), (LPARAM)hWnd);
  SendDestroy(hWnd);
  Guard g;
  Unlink(g, hWnd);
  return TRUE;
}

W32API_FN BOOL WINAPI IsWindow(HWND hWnd) {
  Guard g;
  return FindQuiet(hWnd) != nullptr;
}

W32API_FN BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd) {
  Guard g;
  Window *w = FindQuiet(hWnd);
  // Starts at the parent, so a window is not its own child. A dead handle gives FALSE.
  for (Window *p = w ? Parent(w) : nullptr; p; p = Parent(p))
    if (p->hwnd == hWndParent) return TRUE;
  return FALSE;
}

W32API_FN BOOL WINAPI IsWindowUnicode(HWND hWnd) { return FALSE; }

// ---- Window data ----

namespace {

// Finds the DialogState field behind a dialog index. These indexes are offsets from 0 up, like
// those of the extra bytes, so callers ask here first; other offsets and windows that are no
// dialogs fall through to the extra bytes. The pointer is good only while the caller holds the
// Guard.
bool DialogLong(Window *w, int nIndex, LONG_PTR **pp) {
  if (!w->pDialog) return false;
  switch (nIndex) {
    case DWLP_MSGRESULT: *pp = &w->pDialog->lMsgResult; return true;
    case DWLP_DLGPROC: *pp = reinterpret_cast<LONG_PTR *>(&w->pDialog->proc); return true;
    case DWLP_USER: *pp = &w->pDialog->lUser; return true;
    default: return false;
  }
}

LONG_PTR GetLong(HWND hWnd, int nIndex, size_t cb) {
  Guard g;
  Window *w = Find(hWnd);
  if (!w) return 0;
  LONG_PTR *pDialog;
  if (nIndex >= 0 && DialogLong(w, nIndex, &pDialog)) return *pDialog;
  switch (nIndex) {
    case GWLP_WNDPROC: return (LONG_PTR)w->proc;
    case GWLP_HINSTANCE: return (LONG_PTR)w->hInstance;
    // The "parent" here is the real parent for a child and the owner for any other window.
    case GWLP_HWNDPARENT: return (LONG_PTR)((w->style & WS_CHILD) ? w->hParent : w->hOwner);
    // Goes through LONG to keep the sign: WS_POPUP, 0x80000000, comes back negative in the wider
    // type too.
    case GWL_STYLE: return LONG_PTR(LONG(w->style));
    case GWL_EXSTYLE: return LONG_PTR(LONG(w->exStyle));
    case GWLP_USERDATA: return w->userData;
    case GWLP_ID: return LONG_PTR(w->id);
    default:
      // The whole value must fit: with 8 extra bytes, a 4-byte read at offset 4 is accepted and an
      // 8-byte one refused.
      if (nIndex >= 0 && size_t(nIndex) + cb <= w->extra.size()) {
        if (cb == sizeof(LONG)) {
          LONG v;
          memcpy(&v, w->extra.data() + nIndex, sizeof v);
          return v;
        }
        LONG_PTR v;
        memcpy(&v, w->extra.data() + nIndex, sizeof v);
        return v;
      }
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
}

// Swaps one value under the lock and returns the old one. Style changes alone leave the locked
// block by break, because they still have a message to send.
LONG_PTR SetLong(HWND hWnd, int nIndex, LONG_PTR value, size_t cb) {
  LONG_PTR old = 0;
  bool bStyle = false;
  STYLESTRUCT ss{};
  {
    Guard g;
    Window *w = Find(hWnd);
    if (!w) return 0;
    LONG_PTR *pDialog;
    // The old value may be 0, which is also the answer on failure; with the error cleared, a
    // caller can tell the two apart by GetLastError.
    SetLastError(ERROR_SUCCESS);
    if (nIndex >= 0 && DialogLong(w, nIndex, &pDialog)) {
      old = *pDialog;
      *pDialog = value;
      return old;
    }
    switch (nIndex) {
      case GWLP_WNDPROC: old = (LONG_PTR)w->proc; w->proc = (WNDPROC)value; return old;
      case GWLP_HINSTANCE: old = (LONG_PTR)w->hInstance; w->hInstance = (HINSTANCE)value; return old;
      case GWLP_HWNDPARENT:
        if (w->style & WS_CHILD) {
          old = (LONG_PTR)w->hParent;
        } else {
          old = (LONG_PTR)w->hOwner;
          w->hOwner = (HWND)value;
        }
        return old;
      case GWLP_USERDATA: old = w->userData; w->userData = value; return old;
      case GWLP_ID: old = LONG_PTR(w->id); w->id = UINT_PTR(value); return old;
      case GWL_STYLE: case GWL_EXSTYLE: {
        DWORD &field = nIndex == GWL_STYLE ? w->style : w->exStyle;
        old = LONG_PTR(LONG(field));
        ss.styleOld = field;
        ss.styleNew = DWORD(value);
        // Replaces the whole field: bits missing from the new value are switched off, and nothing
        // is completed as it is at creation.
        field = DWORD(value);
        bStyle = true;
        break;
      }
      default:
        if (nIndex >= 0 && size_t(nIndex) + cb <= w->extra.size()) {
          if (cb == sizeof(LONG)) {
            // A 32-bit write changes four bytes only and leaves their neighbours as they were.
            LONG o, v = LONG(value);
            memcpy(&o, w->extra.data() + nIndex, sizeof o);
            memcpy(w->extra.data() + nIndex, &v, sizeof v);
            return o;
          }
          memcpy(&old, w->extra.data() + nIndex, sizeof old);
          memcpy(w->extra.data() + nIndex, &value, sizeof value);
          return old;
        }
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
  }
  // Sent after the lock is gone, with both styles in ss; the handler already finds the new style
  // in the window.
  if (bStyle) Send(hWnd, WM_STYLECHANGED, WPARAM(nIndex), (LPARAM)&ss);
  return old;
}

}  // namespace

W32API_FN LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex) { return LONG(GetLong(hWnd, nIndex, sizeof(LONG))); }
W32API_FN LONG WINAPI SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong) {
  return LONG(SetLong(hWnd, nIndex, dwNewLong, sizeof(LONG)));
}
W32API_FN LONG_PTR WINAPI GetWindowLongPtrA(HWND hWnd, int nIndex) { return GetLong(hWnd, nIndex, sizeof(LONG_PTR)); }
W32API_FN LONG_PTR WINAPI SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  return SetLong(hWnd, nIndex, dwNewLong, sizeof(LONG_PTR));
}
W32API_FN WORD WINAPI GetWindowWord(HWND hWnd, int nIndex) { return WORD(GetLong(hWnd, nIndex, sizeof(WORD))); }

// ---- Properties ----

namespace {

// A name given as an atom becomes text: 12 is "#12", the same property as the string "#12".
// Callers rule out null first, as it would pass for atom 0.
std::string PropName(LPCSTR psz) { return IS_INTRESOURCE(psz) ? "#" + std::to_string(LOWORD(psz)) : std::string(psz); }

}  // namespace

W32API_FN BOOL WINAPI SetPropA(HWND hWnd, LPCSTR lpString, HANDLE hData) {
  Guard g;
  Window *w = Find(hWnd);
  if (!w || !lpString) return FALSE;
  std::string strName = PropName(lpString);
  // Names compare without regard to case. A known name gets the new value in place, so a window
  // has at most one entry for it.
  for (auto &p : w->props)
    if (strcasecmp(p.first.c_str(), strName.c_str()) == 0) {
      p.second = hData;
      return TRUE;
    }
  w->props.emplace_back(strName, hData);
  return TRUE;
}

W32API_FN HANDLE WINAPI GetPropA(HWND hWnd, LPCSTR lpString) {
  Guard g;
  Window *w = FindQuiet(hWnd);
  if (!w || !lpString) return nullptr;
  std::string strName = PropName(lpString);
  for (auto &p : w->props)
    if (strcasecmp(p.first.c_str(), strName.c_str()) == 0) return p.second;
  return nullptr;
}

W32API_FN HANDLE WINAPI RemovePropA(HWND hWnd, LPCSTR lpString) {
  Guard g;
  Window *w = FindQuiet(hWnd);
  if (!w || !lpString) return nullptr;
  std::string strName = PropName(lpString);
  for (auto it = w->props.begin(); it != w->props.end(); ++it)
    if (strcasecmp(it->first.c_str(), strName.c_str()) == 0) {
      // The handle goes back to the caller; it is only forgotten here, not freed.
      HANDLE h = it->second;
      w->props.erase(it);
      return h;
    }
  return nullptr;
}

W32API_FN int WINAPI EnumPropsA(HWND hWnd, PROPENUMPROCA lpEnumFunc) {
  std::vector<std::pair<std::string, HANDLE>> props;
  {
    Guard g;
    Window *w = Find(hWnd);
    if (!w) return -1;
    // Works on a copy, so the callback runs unlocked and may add or remove properties.
    props = w->props;
  }
  // Stays -1 when there are no properties; otherwise the last answer of the callback is returned,
  // 0 when it stopped the enumeration.
  int n = -1;
  for (auto &p : props) {
    n = lpEnumFunc(hWnd, p.first.c_str(), p.second);
    if (!n) break;
  }
  return n;
}

// ---- Texts ----

W32API_FN BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString) {
  // The folder browser's dialog gets the first chance at the text; other handles go on to the
  // window lookup.
  if (BrowseDialogSetText(hWnd, lpString)) return TRUE;
  {
    Guard g;
    if (!Find(hWnd)) return FALSE;
  }
  // The text is set by message, so that the window procedure can treat it its own way. Sent
  // unlocked; null counts as the empty text.
  return Send(hWnd, WM_SETTEXT, 0, (LPARAM)(lpString ? lpString : "")) ? TRUE : FALSE;
}

W32API_FN int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
  if (!lpString || nMaxCount <= 0) return 0;
  // Emptied first, so the caller has a valid string even when the handle is dead.
  lpString[0] = 0;
  {
    Guard g;
    if (!Find(hWnd)) return 0;
  }
  return int(Send(hWnd, WM_GETTEXT, WPARAM(nMaxCount), (LPARAM)lpString));
}

W32API_FN int WINAPI GetWindowTextLengthA(HWND hWnd) {
  {
    Guard g;
    if (!Find(hWnd)) return 0;
  }
  return int(Send(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

W32API_FN BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString) {
  // Goes through the ANSI code page, so characters which that page lacks do not survive.
  std::string str = lpString ? WideToAnsi(lpString) : std::string();
  return SetWindowTextA(hWnd, str.c_str());
}

W32API_FN int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount) {
  if (!lpString || nMaxCount <= 0) return 0;
  int n = GetWindowTextLengthA(hWnd);
  std::string str(size_t(n) + 1, '\0');
  GetWindowTextA(hWnd, &str[0], n + 1);
  // The length asked for above may exceed what WM_GETTEXT really delivered; the text is cut at its
  // terminating zero.
  str.resize(strlen(str.c_str()));
  std::u16string wide = CodePageToWide(str.data(), ptrdiff_t(str.size()), CP_ACP);
  // Counts UTF-16 units and leaves room for the zero; the copy below takes two bytes for each.
  int nCopy = int(wide.size()) < nMaxCount - 1 ? int(wide.size()) : nMaxCount - 1;
  memcpy(lpString, wide.data(), size_t(nCopy) * 2);
  lpString[nCopy] = 0;
  return nCopy;
}

// ---- Relations ----

W32API_FN HWND WINAPI GetParent(HWND hWnd) {
  Guard g;
  Window *w = Find(hWnd);
  if (!w) return nullptr;
  if (w->style & WS_CHILD) return w->hParent;
  // Only a popup reports its owner here. An overlapped window that has one gives null, while
  // GetWindow with GW_OWNER still names it.
  if (w->style & WS_POPUP) return w->hOwner;
  return nullptr;
}

W32API_FN HWND WINAPI GetAncestor(HWND hwnd, UINT gaFlags) {
  Guard g;
  Window *w = Find(hwnd);
  if (!w) return nullptr;
  switch (gaFlags) {
    case GA_PARENT: return (w->style & WS_CHILD) ? w->hParent : nullptr;
    case GA_ROOT: return Root(w)->hwnd;
    case GA_ROOTOWNER: {
      // Climbs by turns to the root and then to that root's owner until a root has no live owner:
      // a button in a dialog owned by the main window leads to the main window.
      Window *r = Root(w);
      while (Window *o = FindQuiet(r->hOwner)) r = Root(o);
      return r->hwnd;
    }
    default: return nullptr;
  }
}

W32API_FN HWND WINAPI SetParent(HWND hWndChild, HWND hWndNewParent) {
  Guard g;
  Window *w = Find(hWndChild);
  Window *p = hWndNewParent ? Find(hWndNewParent) : nullptr;
  if (!w || (hWndNewParent && !p)) return nullptr;
  HWND hOld = w->hParent;
  // Removed from the old list before it is inserted, so that setting the same parent again does
  // not list the window twice.
  if (Window *old = FindQuiet(hOld)) old->children.erase(std::remove(old->children.begin(), old->children.end(), hWndChild), old->children.end());
  w->hParent = hWndNewParent;
  if (p) {
    // The front of the list is the top of the Z order, whereas creation adds new children at the
    // bottom.
    p->children.insert(p->children.begin(), hWndChild);
    w->style |= WS_CHILD;
  } else {
    // Without a new parent the window becomes a top-level one.
    w->style &= ~WS_CHILD;
  }
  return hOld;
}

W32API_FN HWND WINAPI GetWindow(HWND hWnd, UINT uCmd) {
  Guard g;
  Window *w = Find(hWnd);
  if (!w) return nullptr;
  // The windows on the same level, top first: the parent's children, or the top-level windows when
  // there is no parent.
  auto siblings = [&]() -> std::vector<HWND> {
    if (Window *p = Parent(w)) return p->children;
    std::vector<HWND> top;
    for (Window *t : TopLevelWindows()) top.push_back(t->hwnd);
    return top;
  };
  switch (uCmd) {
    case GW_CHILD: return w->children.empty() ? nullptr : w->children.front();
    case GW_OWNER: return (w->style & WS_CHILD) ? nullptr : w->hOwner;
    case GW_HWNDFIRST: case GW_HWNDLAST: case GW_HWNDNEXT: case GW_HWNDPREV: {
      std::vector<HWND> s = siblings();
      if (s.empty()) return nullptr;
      if (uCmd == GW_HWNDFIRST) return s.front();
      if (uCmd == GW_HWNDLAST) return s.back();
      auto it = std::find(s.begin(), s.end(), hWnd);
      // The steps below need a valid position, so a window missing from the list has no
      // neighbours. Stepping past either end gives null too.
      if (it == s.end()) return nullptr;
      if (uCmd == GW_HWNDNEXT) return it + 1 == s.end() ? nullptr : *(it + 1);
      return it == s.begin() ? nullptr : *(it - 1);
    }
    case GW_ENABLEDPOPUP: {
      for (Window *o : AllWindows())
        if (o->hOwner == hWnd && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED)) return o->hwnd;
      return nullptr;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

W32API_FN HWND WINAPI GetTopWindow(HWND hWnd) {
  // Null and the desktop both mean the top-level windows; any other handle is asked for its first
  // child.
  if (hWnd && hWnd != kDesktop) return GetWindow(hWnd, GW_CHILD);
  Guard g;
  std::vector<Window *> top = TopLevelWindows();
  return top.empty() ? nullptr : top.front()->hwnd;
}

W32API_FN HWND WINAPI GetDesktopWindow(void) { return kDesktop; }

W32API_FN HWND WINAPI GetLastActivePopup(HWND hWnd) {
  Guard g;
  Window *w = Find(hWnd);
  if (!w) return nullptr;
  HWND hLast = hWnd;
  // Later matches replace earlier ones, so the last visible owned window in the list wins; hWnd
  // itself is returned when there is none.
  for (Window *o : AllWindows())
    if (o->hOwner == hWnd && (o->style & WS_VISIBLE)) hLast = o->hwnd;
  return hLast;
}

namespace {

// Lists each child directly before its own descendants. Needs the Guard, since it follows Window
// pointers.
void CollectChildren(Window *w, std::vector<HWND> &out) {
  for (HWND h : w->children) {
    out.push_back(h);
    if (Window *c = FindQuiet(h)) CollectChildren(c, out);
  }
}

}  // namespace

W32API_FN BOOL WINAPI EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam) {
  std::vector<HWND> all;
  {
    Guard g;
    Window *w = Find(hWndParent);
    if (!w || !lpEnumFunc) return FALSE;
    CollectChildren(w, all);
  }
  for (HWND h : all) {
    // An earlier callback may have destroyed this window since the list was made.
    if (!IsWindow(h)) continue;
    // Stopping early still returns TRUE, unlike in EnumWindows and EnumThreadWindows, which then
    // return FALSE.
    if (!lpEnumFunc(h, lParam)) break;
  }
  return TRUE;
}

W32API_FN BOOL WINAPI EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam) {
  std::vector<HWND> top;
  {
    Guard g;
    for (Window *w : TopLevelWindows()) top.push_back(w->hwnd);
  }
  for (HWND h : top)
    if (IsWindow(h) && !lpEnumFunc(h, lParam)) return FALSE;
  return TRUE;
}

W32API_FN BOOL WINAPI EnumThreadWindows(DWORD dwThreadId, WNDENUMPROC lpfn, LPARAM lParam) {
  std::vector<HWND> top;
  {
    Guard g;
    // Goes through all windows and keeps those of the thread that have no parent; children are
    // left out.
    for (Window *w : AllWindows())
      if (!Parent(w) && w->tid == dwThreadId) top.push_back(w->hwnd);
  }
  for (HWND h : top)
    if (IsWindow(h) && !lpfn(h, lParam)) return FALSE;
  return TRUE;
}

W32API_FN HWND WINAPI FindWindowExA(HWND hWndParent, HWND hWndChildAfter, LPCSTR lpszClass, LPCSTR lpszWindow) {
  Guard g;
  std::vector<HWND> candidates;
  if (hWndParent && hWndParent != GetDesktopWindow()) {
    Window *p = Find(hWndParent);
    if (!p) return nullptr;
    candidates = p->children;
  } else {
    for (Window *w : TopLevelWindows()) candidates.push_back(w->hwnd);
  }
  // With a start window, candidates are skipped up to and including it; if it is not among them,
  // nothing is found. Passing the last hit again thus continues a search.
  bool bAfter = hWndChildAfter == nullptr;
  for (HWND h : candidates) {
    if (!bAfter) {
      bAfter = h == hWndChildAfter;
      continue;
    }
    Window *w = FindQuiet(h);
    if (!w) continue;
    if (lpszClass) {
      // The class may be given as an atom or as a name, and names compare without regard to case.
      bool bClass = IS_INTRESOURCE(lpszClass) ? w->pClass->atom == LOWORD(lpszClass)
                                              : strcasecmp(ClassName(w).c_str(), lpszClass) == 0;
      if (!bClass) continue;
    }
    // The title must match exactly, case included. Null accepts any title, while "" accepts only
    // windows without text.
    if (lpszWindow && AnsiText(w) != lpszWindow) continue;
    return h;
  }
  return nullptr;
}

W32API_FN HWND WINAPI FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName) {
  return FindWindowExA(nullptr, nullptr, lpClassName, lpWindowName);
}

W32API_FN DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
  Guard g;
  Window *w = Find(hWnd);
  if (!w) return 0;
  // The window tables live in this process's memory, so a window found there belongs to this
  // process.
  if (lpdwProcessId) *lpdwProcessId = DWORD(getpid());
  return w->tid;
}
