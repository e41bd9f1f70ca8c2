/* The window system's interface.  Include windows.h (this header is included from there). */
#ifndef _WINUSER_
#define _WINUSER_

#include <windows.h>
#include "windef.h"
#include "wingdi.h"

/* ---- Show commands ---- */
#define SW_HIDE 0
/* Show commands are alternatives, not bits, and two names may share a number: SW_SHOWNORMAL and
   SW_NORMAL are both 1, SW_SHOWMAXIMIZED and SW_MAXIMIZE both 3. A switch that lists both names of
   a pair does not compile. */
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
/* Shows the window as SW_SHOWNORMAL does but leaves the active window alone. SW_SHOWMINNOACTIVE
   and SW_SHOWNA are the same kind of variant of SW_SHOWMINIMIZED and SW_SHOW. */
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10
#define SW_FORCEMINIMIZE 11

/* ---- System metrics ---- */
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CYKANJIWINDOW 18
#define SM_MOUSEPRESENT 19
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_DEBUG 22
#define SM_SWAPBUTTON 23
/* The indexes have gaps (23 is followed by 28) because the numbers are part of the binary
   interface. Keep them as they are instead of numbering them in sequence. */
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXICONSPACING 38
#define SM_CYICONSPACING 39
#define SM_MENUDROPALIGNMENT 40
#define SM_DBCSENABLED 42
#define SM_CMOUSEBUTTONS 43
/* Second names for the same index: fixed frames are the dialog frame metrics, and sizing frames
   are SM_CXFRAME and SM_CYFRAME. */
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYFIXEDFRAME SM_CYDLGFRAME
#define SM_CXSIZEFRAME SM_CXFRAME
#define SM_CYSIZEFRAME SM_CYFRAME
#define SM_SECURE 44
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CYSMCAPTION 51
#define SM_CXSMSIZE 52
#define SM_CYSMSIZE 53
#define SM_CXMENUSIZE 54
#define SM_CYMENUSIZE 55
#define SM_CXMAXIMIZED 61
#define SM_CYMAXIMIZED 62
#define SM_NETWORK 63
#define SM_CLEANBOOT 67
#define SM_CXDRAG 68
#define SM_CYDRAG 69
#define SM_SHOWSOUNDS 70
#define SM_CXMENUCHECK 71
#define SM_CYMENUCHECK 72
#define SM_SLOWMACHINE 73
#define SM_MIDEASTENABLED 74
#define SM_MOUSEWHEELPRESENT 75
/* The origin of the virtual screen can be negative when a monitor lies left of or above the
   primary one, so don't read a negative value here as an error. */
#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80
#define SM_SAMEDISPLAYFORMAT 81
#define SM_REMOTESESSION 0x1000

/* Returns 0 for an unknown index, and 0 is also a proper answer for the yes or no metrics such as
   SM_REMOTESESSION. The last error isn't set, so the two can't be told apart that way. */
W32API_FN int WINAPI GetSystemMetrics(int nIndex);

/* ---- Characters in the ANSI code page ----
   Lead bytes of a double-byte code page are respected; case mapping follows the code page and
   leaves double-byte characters alone.  CharUpperA and CharLowerA take a text (mapped in place)
   or, when the high part of the pointer is zero, one character in its low byte. */
W32API_FN LPSTR WINAPI CharNextA(LPCSTR lpsz);
/* Needs the start of the text because a byte in a double-byte code page can't be classified by
   itself: the value of a trail byte may also be that of a single character. At lpszStart it
   returns lpszStart, which ends a backward loop. */
W32API_FN LPSTR WINAPI CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent);
W32API_FN LPSTR WINAPI CharNextExA(WORD CodePage, LPCSTR lpCurrentChar, DWORD dwFlags);
W32API_FN LPSTR WINAPI CharPrevExA(WORD CodePage, LPCSTR lpStart, LPCSTR lpCurrentChar, DWORD dwFlags);
W32API_FN LPSTR WINAPI CharUpperA(LPSTR lpsz);
W32API_FN LPSTR WINAPI CharLowerA(LPSTR lpsz);
/* Works on a count of bytes and needs no terminator, so it suits a piece of a longer text. The
   result is the number of bytes processed. */
W32API_FN DWORD WINAPI CharUpperBuffA(LPSTR lpsz, DWORD cchLength);
W32API_FN DWORD WINAPI CharLowerBuffA(LPSTR lpsz, DWORD cchLength);
/* Takes a single byte, so one half of a double-byte character can't be classified with it. */
W32API_FN BOOL WINAPI IsCharAlphaA(CHAR ch);
W32API_FN BOOL WINAPI IsCharAlphaNumericA(CHAR ch);
W32API_FN BOOL WINAPI IsCharUpperA(CHAR ch);
W32API_FN BOOL WINAPI IsCharLowerA(CHAR ch);
#define CharNext CharNextA
#define CharPrev CharPrevA
#define CharUpper CharUpperA
#define CharLower CharLowerA
#define CharUpperBuff CharUpperBuffA
#define CharLowerBuff CharLowerBuffA
#define IsCharAlpha IsCharAlphaA
#define IsCharAlphaNumeric IsCharAlphaNumericA
#define IsCharUpper IsCharUpperA
#define IsCharLower IsCharLowerA

/* ---- Resources ---- */
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)
/* Packs a number into a pointer, which IS_INTRESOURCE recognizes by its zero upper part. The cast
   to WORD keeps only 16 bits: 101 stays 101, but 0x12345 becomes 0x2345. The result must never be
   read as a string. */
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCEW(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEA

/* Resource types are numbers in pointer form, made with the ANSI macro. Check with IS_INTRESOURCE
   before comparing a type as text, since a resource may also have a named type. */
#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_FONTDIR MAKEINTRESOURCE(7)
#define RT_FONT MAKEINTRESOURCE(8)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_MESSAGETABLE MAKEINTRESOURCE(11)
/* A group is the directory that lists the images of one cursor or icon; the images themselves are
   RT_CURSOR and RT_ICON entries. The group's type is the image's type plus 11: 1 + 11 = 12 and 3 +
   11 = 14. */
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)
#define RT_VERSION MAKEINTRESOURCE(16)
#define RT_DLGINCLUDE MAKEINTRESOURCE(17)
#define RT_PLUGPLAY MAKEINTRESOURCE(19)
#define RT_VXD MAKEINTRESOURCE(20)
#define RT_ANICURSOR MAKEINTRESOURCE(21)
#define RT_ANIICON MAKEINTRESOURCE(22)
#define RT_HTML MAKEINTRESOURCE(23)
#define RT_MANIFEST MAKEINTRESOURCE(24)

/* String id in the string table of the image (hInstance NULL: the executable), in the thread's
   UI language.  Both return the length in characters (bytes for LoadStringA) without the
   terminator and cut the text to cchBufferMax - 1; LoadStringW with cchBufferMax 0 stores a
   read-only pointer to the text (not terminated) in *(LPCWSTR *)lpBuffer. */
W32API_FN int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax);
W32API_FN int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);
#define LoadString LoadStringA

/* ---- Dialog box command ids ---- */
#define IDOK 1
/* Also the command a dialog receives for the Escape key and for its close box, even when it has no
   button with this id. */
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9
#define IDTRYAGAIN 10
#define IDCONTINUE 11

/* ---- Message boxes ----
   Headless: a box is answered at once, by the UI script or with its default button, and written
   to the UI transcript (see compat/win32/README.md). */
#define MB_OK 0x00000000
/* The button sets are numbers 0 to 6 in the low four bits, not separate flags. Take them out with
   MB_TYPEMASK before comparing: MB_YESNOCANCEL (3) contains the bits of MB_OKCANCEL (1) and
   MB_ABORTRETRYIGNORE (2). */
#define MB_OKCANCEL 0x00000001
#define MB_ABORTRETRYIGNORE 0x00000002
#define MB_YESNOCANCEL 0x00000003
#define MB_YESNO 0x00000004
#define MB_RETRYCANCEL 0x00000005
#define MB_CANCELTRYCONTINUE 0x00000006
#define MB_ICONHAND 0x00000010
#define MB_ICONQUESTION 0x00000020
/* 0x30 is MB_ICONHAND and MB_ICONQUESTION together, so an icon has to be compared whole after
   masking with MB_ICONMASK. */
#define MB_ICONEXCLAMATION 0x00000030
#define MB_ICONASTERISK 0x00000040
#define MB_USERICON 0x00000080
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONSTOP MB_ICONHAND
#define MB_DEFBUTTON1 0x00000000
/* Counts buttons by position, not by id. With MB_YESNO the second button is No, so MB_DEFBUTTON2
   makes IDNO the default answer. */
#define MB_DEFBUTTON2 0x00000100
#define MB_DEFBUTTON3 0x00000200
#define MB_DEFBUTTON4 0x00000300
#define MB_APPLMODAL 0x00000000
#define MB_SYSTEMMODAL 0x00001000
#define MB_TASKMODAL 0x00002000
#define MB_HELP 0x00004000
#define MB_NOFOCUS 0x00008000
#define MB_SETFOREGROUND 0x00010000
#define MB_DEFAULT_DESKTOP_ONLY 0x00020000
#define MB_TOPMOST 0x00040000
#define MB_RIGHT 0x00080000
#define MB_RTLREADING 0x00100000
#define MB_SERVICE_NOTIFICATION 0x00200000
/* The masks split a style into its independent fields. MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2
   is 0x124: the type is 0x4, the icon 0x20 and the default button 0x100. */
#define MB_TYPEMASK 0x0000000F
#define MB_ICONMASK 0x000000F0
#define MB_DEFMASK 0x00000F00
#define MB_MODEMASK 0x00003000
#define MB_MISCMASK 0x0000C000

/* Declared ahead of its definition, which stands under Help further down, because the callback
   type needs only a pointer to it. Without this line the name would be local to the parameter list
   and not match the later structure. */
struct tagHELPINFO;
typedef void(CALLBACK *MSGBOXCALLBACK)(struct tagHELPINFO *lpHelpInfo);

typedef struct tagMSGBOXPARAMSA {
  /* Must hold sizeof(MSGBOXPARAMSA) before the call; it identifies the layout the caller was built
     with. */
  UINT cbSize;
  HWND hwndOwner;
  HINSTANCE hInstance;   /* image of lpszText/lpszCaption when they are string ids */
  LPCSTR lpszText;
  LPCSTR lpszCaption;
  DWORD dwStyle;
  LPCSTR lpszIcon;
  DWORD_PTR dwContextHelpId;
  MSGBOXCALLBACK lpfnMsgBoxCallback;
  DWORD dwLanguageId;
} MSGBOXPARAMSA, *PMSGBOXPARAMSA, *LPMSGBOXPARAMSA;
typedef MSGBOXPARAMSA MSGBOXPARAMS;
typedef LPMSGBOXPARAMSA LPMSGBOXPARAMS;

/* The answer (IDOK ...), 0 on failure. */
W32API_FN int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
W32API_FN int WINAPI MessageBoxExA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType, WORD wLanguageId);
W32API_FN int WINAPI MessageBoxIndirectA(const MSGBOXPARAMSA *lpMsgBoxParams);
#define MessageBox MessageBoxA
#define MessageBoxEx MessageBoxExA
#define MessageBoxIndirect MessageBoxIndirectA

/* ======================================================================================
   The window system.  Windows, classes, messages and their queues are per thread as on
   Windows; a message sent to a window of another thread waits until that thread's message
   loop (or a modal loop nested in it) has handled it.  Nothing waits for a person: modal loops
   ask the UI driver (compat/win32/README.md, "The UI driver") whenever they have nothing to
   do.  The 64-bit host build declares the pointer-sized forms only (SetWindowLongPtrA with
   GWLP_WNDPROC, DWLP_MSGRESULT ...), as the 64-bit Windows headers do; on 32-bit Windows
   they are the same functions.
   ====================================================================================== */

typedef LRESULT(CALLBACK *WNDPROC)(HWND, UINT, WPARAM, LPARAM);
/* A dialog procedure answers whether it handled the message, not with the message's result. It
   stores a result with SetWindowLongPtrA under DWLP_MSGRESULT and returns TRUE; a few messages,
   such as WM_CTLCOLORDLG and WM_INITDIALOG, take the return value directly. */
typedef INT_PTR(CALLBACK *DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK *TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
/* Returning FALSE ends the enumeration, and the enumerating function then returns FALSE too. A
   FALSE from EnumWindows may therefore mean that the callback found what it sought. */
typedef BOOL(CALLBACK *WNDENUMPROC)(HWND, LPARAM);
/* Passes on to CallNextHookEx when code is negative, without acting on the message. The meaning of
   the two parameters depends on the kind of hook. */
typedef LRESULT(CALLBACK *HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);
typedef BOOL(CALLBACK *PROPENUMPROCA)(HWND, LPCSTR, HANDLE);
typedef BOOL(CALLBACK *DRAWSTATEPROC)(HDC hdc, LPARAM lData, WPARAM wData, int cx, int cy);
typedef BOOL(CALLBACK *GRAYSTRINGPROC)(HDC, LPARAM, int);
typedef void(CALLBACK *SENDASYNCPROC)(HWND, UINT, ULONG_PTR, LRESULT);

/* ---- Window styles ---- */
#define WS_OVERLAPPED 0x00000000L
/* The top bit: held in a LONG, as GetWindowLongA returns it, a pop-up's style is negative. Test it
   with & rather than with a comparison such as > 0. */
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
/* Two bits, WS_BORDER and WS_DLGFRAME. A window with only a border gives a nonzero result for
   style & WS_CAPTION, so a test for a title bar must be (style & WS_CAPTION) == WS_CAPTION. */
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
/* Shares its bit with WS_MINIMIZEBOX, as WS_TABSTOP does with WS_MAXIMIZEBOX. On a control the
   bits mean group and tab stop, on a framed window the title bar's boxes, so look at the kind of
   window before reading them. */
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_TILED WS_OVERLAPPED
#define WS_ICONIC WS_MINIMIZE
#define WS_SIZEBOX WS_THICKFRAME
/* Comes to 0x00CF0000. WS_OVERLAPPED adds nothing, being 0: a window is overlapped when neither
   WS_POPUP nor WS_CHILD is set. */
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_TILEDWINDOW WS_OVERLAPPEDWINDOW
/* Comes to 0x80880000. It has WS_BORDER but not the whole of WS_CAPTION, so the system menu can be
   seen only once WS_CAPTION is added. */
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_CHILDWINDOW WS_CHILD

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_ACCEPTFILES 0x00000010L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_MDICHILD 0x00000040L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTEXTHELP 0x00000400L
#define WS_EX_RIGHT 0x00001000L
/* Zero, like WS_EX_LTRREADING and WS_EX_RIGHTSCROLLBAR: these name the default, and can be
   recognized only by the absence of the opposite bit. */
#define WS_EX_LEFT 0x00000000L
#define WS_EX_RTLREADING 0x00002000L
#define WS_EX_LTRREADING 0x00000000L
#define WS_EX_LEFTSCROLLBAR 0x00004000L
#define WS_EX_RIGHTSCROLLBAR 0x00000000L
#define WS_EX_CONTROLPARENT 0x00010000L
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_APPWINDOW 0x00040000L
#define WS_EX_OVERLAPPEDWINDOW (WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE)
/* Comes to 0x188, that is 0x100 | 0x80 | 0x08. */
#define WS_EX_PALETTEWINDOW (WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST)
#define WS_EX_LAYERED 0x00080000
#define WS_EX_NOINHERITLAYOUT 0x00100000L
#define WS_EX_LAYOUTRTL 0x00400000L
#define WS_EX_NOACTIVATE 0x08000000L

/* ---- Class styles ---- */
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
/* One device context kept for each window, so attributes selected into it last from one GetDC to
   the next. CS_CLASSDC shares one among the windows of the class, where settings made for one
   window are seen by the others. */
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_BYTEALIGNCLIENT 0x1000
#define CS_BYTEALIGNWINDOW 0x2000
#define CS_GLOBALCLASS 0x4000

/* The plain form, without a size field or small icon. Clear it before filling it in, since
   leftover bytes in the extra sizes or handles are taken as real values. */
typedef struct tagWNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  /* Bytes reserved in each window for the program, reached with offsets from 0 up in
     SetWindowLongPtrA. A class that uses DefDlgProcA needs at least DLGWINDOWEXTRA here, and its
     own data begins after that. */
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  /* Either a brush or a system colour number plus one, cast to HBRUSH. The one is added because
     COLOR_SCROLLBAR is 0 and would look like no brush: COLOR_WINDOW (5) is passed as 6. With NULL
     the window must paint its own background. */
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
} WNDCLASSA, *PWNDCLASSA, *LPWNDCLASSA;
typedef WNDCLASSA WNDCLASS;
typedef LPWNDCLASSA LPWNDCLASS;

typedef struct tagWNDCLASSEXA {
  /* Must be sizeof(WNDCLASSEXA) before registering and before GetClassInfoExA. It is also what
     shifts every later field against WNDCLASSA, so the two structures can't be cast into each
     other. */
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
  HICON hIconSm;
} WNDCLASSEXA, *PWNDCLASSEXA, *LPWNDCLASSEXA;
typedef WNDCLASSEXA WNDCLASSEX;

/* A second registration of a class name for the same image fails with
   ERROR_CLASS_ALREADY_EXISTS (1410). */
W32API_FN ATOM WINAPI RegisterClassA(const WNDCLASSA *lpWndClass);
W32API_FN ATOM WINAPI RegisterClassExA(const WNDCLASSEXA *lpWndClass);
/* Fails while a window of the class still exists, so destroy the windows first. A module that is
   unloaded without unregistering leaves a class whose procedure points into freed code. */
W32API_FN BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance);
W32API_FN BOOL WINAPI GetClassInfoA(HINSTANCE hInstance, LPCSTR lpClassName, LPWNDCLASSA lpWndClass);
W32API_FN BOOL WINAPI GetClassInfoExA(HINSTANCE hInstance, LPCSTR lpszClass, LPWNDCLASSEXA lpwcx);
/* nMaxCount includes the terminator: a buffer of 8 holds a name of at most 7 characters, and a
   longer name is cut. */
W32API_FN int WINAPI GetClassNameA(HWND hWnd, LPSTR lpClassName, int nMaxCount);
W32API_FN DWORD WINAPI GetClassLongA(HWND hWnd, int nIndex);
W32API_FN ULONG_PTR WINAPI GetClassLongPtrA(HWND hWnd, int nIndex);
/* Changes the class and so affects its other windows as well, unlike SetWindowLongPtrA, which
   changes one window. A replaced GCLP_WNDPROC applies to windows created afterwards. */
W32API_FN ULONG_PTR WINAPI SetClassLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
#define RegisterClass RegisterClassA
#define RegisterClassEx RegisterClassExA
#define UnregisterClass UnregisterClassA
#define GetClassInfo GetClassInfoA
#define GetClassInfoEx GetClassInfoExA
#define GetClassName GetClassNameA
#define GetClassLong GetClassLongA
#define GetClassLongPtr GetClassLongPtrA
#define SetClassLongPtr SetClassLongPtrA
/* Negative indexes name the fields of the class itself; indexes from 0 up are byte offsets into
   the cbClsExtra area. The GCLP_ names hold pointers or handles and need the pointer-sized
   functions. */
#define GCLP_MENUNAME (-8)
#define GCLP_HBRBACKGROUND (-10)
#define GCLP_HCURSOR (-12)
#define GCLP_HICON (-14)
#define GCLP_HMODULE (-16)
#define GCL_CBWNDEXTRA (-18)
#define GCL_CBCLSEXTRA (-20)
#define GCLP_WNDPROC (-24)
#define GCL_STYLE (-26)
#define GCW_ATOM (-32)
#define GCLP_HICONSM (-34)

/* ---- Creating and destroying windows ---- */
typedef struct tagCREATESTRUCTA {
  /* The last argument of CreateWindowExA. The structure reaches the window procedure through
     lParam of WM_NCCREATE and WM_CREATE, which is the usual way to hand a window its object
     pointer. */
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  /* Height, width, y and x stand in the reverse order of the CreateWindowExA parameters. Filling
     the structure by position swaps the coordinates, so assign by name. */
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
} CREATESTRUCTA, *LPCREATESTRUCTA;
typedef CREATESTRUCTA CREATESTRUCT;
typedef LPCREATESTRUCTA LPCREATESTRUCT;

/* The smallest int, a value no real coordinate uses. It has a meaning only for overlapped windows;
   for pop-ups and children a default position or size becomes 0. */
#define CW_USEDEFAULT ((int)0x80000000)
#define HWND_DESKTOP ((HWND)0)
/* As a parent it makes a window that only receives messages: it isn't shown, isn't found by
   EnumWindows and gets no broadcasts. The cast through LONG_PTR extends the sign, so that -3 fills
   the whole pointer on a 64-bit build. */
#define HWND_MESSAGE ((HWND)(LONG_PTR)-3)
#define HWND_BROADCAST ((HWND)0xffff)

/* Calls the window procedure with WM_NCCREATE, WM_NCCALCSIZE and WM_CREATE before it returns, so
   the procedure runs while the caller's HWND variable is still unset. If WM_NCCREATE returns FALSE
   or WM_CREATE returns -1, the result is NULL. For a child window hMenu carries the control id,
   not a menu. */
W32API_FN HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle,
                                      int X, int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                                      HINSTANCE hInstance, LPVOID lpParam);
/* There is no separate function for the plain form; it supplies 0 as the extended style. Being a
   macro with twelve parameters, it can't be used to take a function's address. */
#define CreateWindowA(c, w, s, x, y, cx, cy, p, m, i, l) CreateWindowExA(0L, c, w, s, x, y, cx, cy, p, m, i, l)
#define CreateWindowEx CreateWindowExA
#define CreateWindow CreateWindowA
/* Works only in the thread that created the window; another thread has to send or post a message
   asking for it. Children and owned windows are destroyed along with it. */
W32API_FN BOOL WINAPI DestroyWindow(HWND hWnd);
/* Answers for this moment only. A window of another thread can vanish right after the call, and
   its handle value may later name a different window. */
W32API_FN BOOL WINAPI IsWindow(HWND hWnd);
W32API_FN BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd);
W32API_FN BOOL WINAPI IsWindowUnicode(HWND hWnd);

/* ---- Window data ---- */
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
/* For a top-level window this is the owner. Don't change a child's parent with it; SetParent does
   that. */
#define GWLP_HWNDPARENT (-8)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)
#define GWLP_ID (-12)
#define GWL_ID GWLP_ID
/* The dialog's own window data (DLGWINDOWEXTRA bytes): its result, its procedure, its user data. */
#define DWLP_MSGRESULT 0
/* The offsets grow with the pointer size. Where LRESULT, DLGPROC and LONG_PTR take 8 bytes, the
   result is at 0, the procedure at 8 and the user value at 16; with 4 bytes they are at 0, 4 and
   8. A fixed number would be right on only one of the two. */
#define DWLP_DLGPROC (DWLP_MSGRESULT + sizeof(LRESULT))
#define DWLP_USER (DWLP_DLGPROC + sizeof(DLGPROC))
/* Adds the user value and 24 bytes more: 16 + 8 + 24 = 48 where pointers have 8 bytes. */
#define DLGWINDOWEXTRA (DWLP_USER + sizeof(LONG_PTR) + 24)

W32API_FN LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex);
W32API_FN LONG WINAPI SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong);
W32API_FN LONG_PTR WINAPI GetWindowLongPtrA(HWND hWnd, int nIndex);
/* Returns the previous value, which may properly be 0. To detect a failure, call SetLastError(0)
   first and check GetLastError when the result is 0. After a change of style bits that affect the
   frame, SetWindowPos with SWP_FRAMECHANGED is needed to make them take effect. */
W32API_FN LONG_PTR WINAPI SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
W32API_FN WORD WINAPI GetWindowWord(HWND hWnd, int nIndex);
#define GetWindowLong GetWindowLongA
#define SetWindowLong SetWindowLongA
#define GetWindowLongPtr GetWindowLongPtrA
#define SetWindowLongPtr SetWindowLongPtrA

W32API_FN BOOL WINAPI SetPropA(HWND hWnd, LPCSTR lpString, HANDLE hData);
W32API_FN HANDLE WINAPI GetPropA(HWND hWnd, LPCSTR lpString);
/* Returns the handle that was stored but doesn't free what it refers to. A window should remove
   its own properties by the time it handles WM_DESTROY. */
W32API_FN HANDLE WINAPI RemovePropA(HWND hWnd, LPCSTR lpString);
W32API_FN int WINAPI EnumPropsA(HWND hWnd, PROPENUMPROCA lpEnumFunc);
#define SetProp SetPropA
#define GetProp GetPropA
#define RemoveProp RemovePropA
#define EnumProps EnumPropsA

/* Texts: WM_SETTEXT and WM_GETTEXT, sent to the window's own thread. */
W32API_FN BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString);
/* nMaxCount counts the terminator. An empty text and a failure both return 0, and only the last
   error separates them. */
W32API_FN int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount);
/* May be larger than the real length, for example when ANSI and Unicode texts are mixed. Allocate
   the result plus one, and take the length of the text from what GetWindowTextA returns. */
W32API_FN int WINAPI GetWindowTextLengthA(HWND hWnd);
W32API_FN BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString);
W32API_FN int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount);
#define SetWindowText SetWindowTextA
#define GetWindowText GetWindowTextA
#define GetWindowTextLength GetWindowTextLengthA

/* ---- Window relations ---- */
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
/* The owner, not the parent. A child has no owner, and an owned window isn't a child, so GW_CHILD
   and EnumChildWindows on the owner don't find it. */
#define GW_OWNER 4
#define GW_CHILD 5
#define GW_ENABLEDPOPUP 6
#define GA_PARENT 1
/* Follows parents up to the top-level window; GA_ROOTOWNER also goes on through the owners, so for
   a message box it arrives at the application's main window. */
#define GA_ROOT 2
#define GA_ROOTOWNER 3
W32API_FN HWND WINAPI GetWindow(HWND hWnd, UINT uCmd);
/* Gives the parent of a child but the owner of a pop-up. Where only a real parent will do, use
   GetAncestor with GA_PARENT. */
W32API_FN HWND WINAPI GetParent(HWND hWnd);
/* Doesn't touch WS_CHILD or WS_POPUP. When a top-level window becomes a child or the reverse, the
   caller changes the style too, otherwise style and parent disagree. */
W32API_FN HWND WINAPI SetParent(HWND hWndChild, HWND hWndNewParent);
W32API_FN HWND WINAPI GetAncestor(HWND hwnd, UINT gaFlags);
W32API_FN HWND WINAPI GetTopWindow(HWND hWnd);
W32API_FN HWND WINAPI GetDesktopWindow(void);
W32API_FN HWND WINAPI GetLastActivePopup(HWND hWnd);
/* Visits children of children as well. To see only direct children, compare each window's parent
   or step with GetWindow. */
W32API_FN BOOL WINAPI EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam);
W32API_FN BOOL WINAPI EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam);
W32API_FN BOOL WINAPI EnumThreadWindows(DWORD dwThreadId, WNDENUMPROC lpfn, LPARAM lParam);
W32API_FN HWND WINAPI FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName);
/* Searches direct children only, starting after hWndChildAfter. Passing the last result back in
   goes through the matches one by one until NULL. */
W32API_FN HWND WINAPI FindWindowExA(HWND hWndParent, HWND hWndChildAfter, LPCSTR lpszClass, LPCSTR lpszWindow);
/* The thread id is the return value and the process id goes to the pointer, which may be NULL. A
   test for one's own window has to compare the right one of the two. */
W32API_FN DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId);
#define FindWindow FindWindowA
#define FindWindowEx FindWindowExA

/* ---- Showing, enabling, position and size ---- */
W32API_FN BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow);
/* Hands the request to the window's thread and doesn't wait, so the window may still be in its old
   state on return. */
W32API_FN BOOL WINAPI ShowWindowAsync(HWND hWnd, int nCmdShow);
/* True only if the window and its parents all have WS_VISIBLE. It says nothing about being
   covered, and a child of a hidden dialog counts as invisible although its own style bit is set. */
W32API_FN BOOL WINAPI IsWindowVisible(HWND hWnd);
W32API_FN BOOL WINAPI IsIconic(HWND hWnd);
W32API_FN BOOL WINAPI IsZoomed(HWND hWnd);
/* Returns whether the window was disabled before, not whether the call succeeded. When a modal
   window closes, enable the owner before destroying the modal one; otherwise activation goes to
   some other window. */
W32API_FN BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable);
W32API_FN BOOL WINAPI IsWindowEnabled(HWND hWnd);
W32API_FN BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
/* HWND_TOP is 0 and so equals NULL: passing NULL to SetWindowPos raises the window unless
   SWP_NOZORDER is given. The two negative values change WS_EX_TOPMOST, which lasts beyond the
   call. */
#define HWND_TOPMOST ((HWND)(LONG_PTR)-1)
#define HWND_NOTOPMOST ((HWND)(LONG_PTR)-2)
/* The SWP_NO flags say which arguments to ignore. With flags 0, position, size and order are all
   applied, so a call that should only move a window needs SWP_NOSIZE | SWP_NOZORDER. */
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOSENDCHANGING 0x0400
#define SWP_DRAWFRAME SWP_FRAMECHANGED
#define SWP_NOREPOSITION SWP_NOOWNERZORDER
#define SWP_DEFERERASE 0x2000
#define SWP_ASYNCWINDOWPOS 0x4000
W32API_FN BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
W32API_FN BOOL WINAPI BringWindowToTop(HWND hWnd);
W32API_FN BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect);
W32API_FN BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect);
/* Grows a desired client rectangle in place to the window rectangle, so left and top usually
   become negative. Pass right - left and bottom - top as the size. Scroll bars aren't counted, and
   neither is a menu that wraps to a second line. */
W32API_FN BOOL WINAPI AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu);
W32API_FN BOOL WINAPI AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle);
W32API_FN BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint);
W32API_FN BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint);
/* A RECT can be converted by casting it and passing 2 as cPoints. The return value packs the
   offsets applied, so 0 may just mean that no shift was needed. */
W32API_FN int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints);
W32API_FN HWND WINAPI WindowFromPoint(POINT Point);
W32API_FN HWND WINAPI ChildWindowFromPoint(HWND hWndParent, POINT Point);
#define CWP_ALL 0x0000
#define CWP_SKIPINVISIBLE 0x0001
#define CWP_SKIPDISABLED 0x0002
/* Skips windows with WS_EX_TRANSPARENT; the flags can be combined, and CWP_ALL is 0 because it
   skips nothing. */
#define CWP_SKIPTRANSPARENT 0x0004
W32API_FN HWND WINAPI ChildWindowFromPointEx(HWND hwnd, POINT pt, UINT flags);

/* Passed by pointer with WM_WINDOWPOSCHANGING, whose receiver may alter it to correct the
   position, and with WM_WINDOWPOSCHANGED, where it is only information. */
typedef struct tagWINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
} WINDOWPOS, *LPWINDOWPOS, *PWINDOWPOS;

typedef struct tagNCCALCSIZE_PARAMS {
  /* On entry the new window, old window and old client rectangles. The procedure replaces the
     first with the new client rectangle, so reading it afterwards as the window rectangle is
     wrong. */
  RECT rgrc[3];
  PWINDOWPOS lppos;
} NCCALCSIZE_PARAMS, *LPNCCALCSIZE_PARAMS;

/* Comes with WM_STYLECHANGING and WM_STYLECHANGED; in the first of them styleNew may still be
   modified. */
typedef struct tagSTYLESTRUCT {
  DWORD styleOld;
  DWORD styleNew;
} STYLESTRUCT, *LPSTYLESTRUCT;

/* Filled with defaults before WM_GETMINMAXINFO arrives, so the receiver changes only the limits it
   cares about. This message can come before WM_NCCREATE, when the window's object pointer isn't
   set yet. */
typedef struct tagMINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
} MINMAXINFO, *PMINMAXINFO, *LPMINMAXINFO;

typedef struct tagWINDOWPLACEMENT {
  /* Has to be sizeof(WINDOWPLACEMENT) before the call. */
  UINT length;
  UINT flags;
  UINT showCmd;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  /* Kept while the window is minimized or maximized, which makes it the one to save for the next
     start. For ordinary top-level windows it is in work area coordinates and can differ from
     GetWindowRect when a bar sits at the top or left. */
  RECT rcNormalPosition;
} WINDOWPLACEMENT, *PWINDOWPLACEMENT, *LPWINDOWPLACEMENT;
W32API_FN BOOL WINAPI GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT *lpwndpl);

/* ---- Rectangles ---- */
W32API_FN BOOL WINAPI SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom);
W32API_FN BOOL WINAPI SetRectEmpty(LPRECT lprc);
W32API_FN BOOL WINAPI CopyRect(LPRECT lprcDst, const RECT *lprcSrc);
/* Moves each side outward, so the width grows by twice dx: 10..20 with dx 2 becomes 8..22.
   Negative values shrink it, and enough of them leave an inverted rectangle. */
W32API_FN BOOL WINAPI InflateRect(LPRECT lprc, int dx, int dy);
W32API_FN BOOL WINAPI OffsetRect(LPRECT lprc, int dx, int dy);
/* Empty means that right <= left or bottom <= top, so an inverted rectangle counts as empty too. */
W32API_FN BOOL WINAPI IsRectEmpty(const RECT *lprc);
W32API_FN BOOL WINAPI EqualRect(const RECT *lprc1, const RECT *lprc2);
/* Returns FALSE and sets the destination to all zeros when the two don't overlap; rectangles that
   merely share an edge don't, as the right and bottom sides are exclusive. */
W32API_FN BOOL WINAPI IntersectRect(LPRECT lprcDst, const RECT *lprcSrc1, const RECT *lprcSrc2);
W32API_FN BOOL WINAPI UnionRect(LPRECT lprcDst, const RECT *lprcSrc1, const RECT *lprcSrc2);
/* Can cut only when the second rectangle covers the first over its full width or height, since the
   result must be one rectangle. Otherwise the destination is a copy of the first source. */
W32API_FN BOOL WINAPI SubtractRect(LPRECT lprcDst, const RECT *lprcSrc1, const RECT *lprcSrc2);
/* Left and top belong to the rectangle, right and bottom do not: in 0..10 the point 9 is inside
   and 10 is outside. Neighbouring rectangles therefore never both claim a point. */
W32API_FN BOOL WINAPI PtInRect(const RECT *lprc, POINT pt);

/* ---- Focus, activation, capture and the cursor ---- */
W32API_FN HWND WINAPI SetFocus(HWND hWnd);
/* Looks at the calling thread's queue only: NULL means that the focus isn't with this thread, not
   that no window has it. */
W32API_FN HWND WINAPI GetFocus(void);
W32API_FN HWND WINAPI SetActiveWindow(HWND hWnd);
W32API_FN HWND WINAPI GetActiveWindow(void);
/* Activation never waits for another thread: a window of another thread is activated by a
   message posted to it. */
W32API_FN BOOL WINAPI SetForegroundWindow(HWND hWnd);
W32API_FN HWND WINAPI GetForegroundWindow(void);
W32API_FN BOOL WINAPI AllowSetForegroundWindow(DWORD dwProcessId);
W32API_FN BOOL WINAPI LockSetForegroundWindow(UINT uLockCode);
W32API_FN HWND WINAPI SetCapture(HWND hWnd);
/* Capture can be lost without a ReleaseCapture, so end a drag in WM_CAPTURECHANGED rather than on
   the button message alone. */
W32API_FN HWND WINAPI GetCapture(void);
W32API_FN BOOL WINAPI ReleaseCapture(void);
/* The cursor is the UI driver's: it sits where the driver last pointed. */
W32API_FN BOOL WINAPI GetCursorPos(LPPOINT lpPoint);
W32API_FN BOOL WINAPI SetCursorPos(int X, int Y);
W32API_FN HCURSOR WINAPI SetCursor(HCURSOR hCursor);
W32API_FN HCURSOR WINAPI GetCursor(void);
/* Keeps a counter, not a switch: the cursor shows while the count is 0 or more. Each hide needs
   one matching show. */
W32API_FN int WINAPI ShowCursor(BOOL bShow);
/* Packs signed 16-bit screen coordinates of the last message. Take them out as short values,
   because a position left of the primary monitor is negative. */
W32API_FN DWORD WINAPI GetMessagePos(void);
W32API_FN LONG WINAPI GetMessageTime(void);
W32API_FN BOOL WINAPI MessageBeep(UINT uType);
/* The top bit tells that the key is down, which makes the SHORT negative; the lowest bit is the
   toggle state, as for Caps Lock. The state is that of the messages taken from the queue so far,
   whereas GetAsyncKeyState gives the present one. */
W32API_FN SHORT WINAPI GetKeyState(int nVirtKey);
W32API_FN SHORT WINAPI GetAsyncKeyState(int vKey);
W32API_FN BOOL WINAPI FlashWindow(HWND hWnd, BOOL bInvert);
W32API_FN UINT WINAPI GetDoubleClickTime(void);
/* The caret: kept (one per process), never drawn. */
W32API_FN BOOL WINAPI CreateCaret(HWND hWnd, HBITMAP hBitmap, int nWidth, int nHeight);
W32API_FN BOOL WINAPI DestroyCaret(void);
W32API_FN BOOL WINAPI SetCaretPos(int X, int Y);
W32API_FN BOOL WINAPI GetCaretPos(LPPOINT lpPoint);
W32API_FN BOOL WINAPI ShowCaret(HWND hWnd);
W32API_FN BOOL WINAPI HideCaret(HWND hWnd);

/* ---- Messages ---- */
typedef struct tagMSG {
  HWND hwnd;
  /* For a message posted with PostThreadMessageA hwnd is NULL, and DispatchMessageA has no window
     to give it to. The loop must handle such messages itself, and they are lost inside a modal
     loop. */
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
} MSG, *PMSG, *LPMSG;

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
/* After switching redrawing back on the window must be invalidated, as changes made in the
   meantime haven't been drawn. */
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
/* Made when the queue holds nothing else and an update region exists. It keeps coming until
   BeginPaint or a validation clears that region, so a handler that returns without either never
   lets the queue run dry. */
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
/* Ends GetMessageA's loop and is never delivered to a window procedure. Use PostQuitMessage to
   produce it instead of posting it. */
#define WM_QUIT 0x0012
#define WM_QUERYOPEN 0x0013
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_ENDSESSION 0x0016
#define WM_SHOWWINDOW 0x0018
/* The single 16-bit message; 32-bit windows send one message for each control type,
   WM_CTLCOLORMSGBOX (0x0132) to WM_CTLCOLORSTATIC (0x0138). Their result is the background brush. */
#define WM_CTLCOLOR 0x0019
#define WM_SETTINGCHANGE 0x001A
#define WM_WININICHANGE WM_SETTINGCHANGE
#define WM_ACTIVATEAPP 0x001C
#define WM_FONTCHANGE 0x001D
#define WM_TIMECHANGE 0x001E
#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_CHILDACTIVATE 0x0022
#define WM_QUEUESYNC 0x0023
#define WM_GETMINMAXINFO 0x0024
#define WM_PAINTICON 0x0026
#define WM_ICONERASEBKGND 0x0027
#define WM_NEXTDLGCTL 0x0028
#define WM_SPOOLERSTATUS 0x002A
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_DELETEITEM 0x002D
#define WM_VKEYTOITEM 0x002E
#define WM_CHARTOITEM 0x002F
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_SETHOTKEY 0x0032
#define WM_GETHOTKEY 0x0033
#define WM_QUERYDRAGICON 0x0037
#define WM_COMPAREITEM 0x0039
#define WM_GETOBJECT 0x003D
#define WM_COMPACTING 0x0041
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_COPYDATA 0x004A
#define WM_NOTIFY 0x004E
#define WM_INPUTLANGCHANGEREQUEST 0x0050
#define WM_INPUTLANGCHANGE 0x0051
#define WM_HELP 0x0053
#define WM_USERCHANGED 0x0054
#define WM_NOTIFYFORMAT 0x0055
#define WM_CONTEXTMENU 0x007B
#define WM_STYLECHANGING 0x007C
#define WM_STYLECHANGED 0x007D
#define WM_DISPLAYCHANGE 0x007E
#define WM_GETICON 0x007F
#define WM_SETICON 0x0080
/* The first place to store the object pointer from CREATESTRUCTA. Its counterpart WM_NCDESTROY is
   the last message of a window's life and the place to release that object. */
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_NCRBUTTONDOWN 0x00A4
#define WM_NCRBUTTONUP 0x00A5
/* FIRST and LAST names are limits for the filters of GetMessageA and PeekMessageA. WM_KEYFIRST
   equals WM_KEYDOWN, so a switch can't list both. */
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_SYSDEADCHAR 0x0107
#define WM_KEYLAST 0x0108
/* Lies outside WM_KEYFIRST..WM_KEYLAST, so a keyboard filter over that range doesn't pick it up. */
#define WM_IME_CHAR 0x0286
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_MENUCHAR 0x0120
#define WM_ENTERIDLE 0x0121
#define WM_UNINITMENUPOPUP 0x0125
#define WM_CHANGEUISTATE 0x0127
#define WM_UPDATEUISTATE 0x0128
#define WM_QUERYUISTATE 0x0129
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
/* The high word of wParam is a signed distance in multiples or parts of 120. The position in
   lParam is in screen coordinates, unlike the other mouse messages of the client area, which use
   client coordinates. */
#define WM_MOUSEWHEEL 0x020A
#define WM_MOUSELAST 0x020A
#define WM_PARENTNOTIFY 0x0210
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212
#define WM_SIZING 0x0214
#define WM_CAPTURECHANGED 0x0215
#define WM_MOVING 0x0216
#define WM_ENTERSIZEMOVE 0x0231
#define WM_EXITSIZEMOVE 0x0232
#define WM_MOUSEHOVER 0x02A1
#define WM_MOUSELEAVE 0x02A3
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_UNDO 0x0304
#define WM_RENDERFORMAT 0x0305
#define WM_RENDERALLFORMATS 0x0306
#define WM_DESTROYCLIPBOARD 0x0307
#define WM_DRAWCLIPBOARD 0x0308
#define WM_QUERYNEWPALETTE 0x030F
#define WM_PALETTEISCHANGING 0x0310
#define WM_PALETTECHANGED 0x0311
#define WM_HOTKEY 0x0312
#define WM_PRINT 0x0317
#define WM_PRINTCLIENT 0x0318
/* From 0x8000 on the numbers are the application's. Those from WM_USER (0x0400) up to 0x7FFF
   belong to the window class, and controls use them: DM_GETDEFID is WM_USER + 0. Sending a private
   message in that range to a foreign window may trigger something else. */
#define WM_APP 0x8000
#define WM_USER 0x0400

/* WM_ACTIVATE */
#define WA_INACTIVE 0
/* WM_ACTIVATE carries this in the low word of wParam, and the minimized state in the high word;
   comparing the whole of wParam fails for a minimized window. */
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2
/* WM_MOUSEACTIVATE */
#define MA_ACTIVATE 1
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4
/* WM_SIZE */
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
#define SIZE_MAXSHOW 3
#define SIZE_MAXHIDE 4
/* WM_SETICON, WM_GETICON */
#define ICON_SMALL 0
#define ICON_BIG 1
#define ICON_SMALL2 2
/* WM_NCHITTEST */
#define HTERROR (-2)
/* Passes the hit on to a window underneath that belongs to the same thread. Returning HTCAPTION
   for a client point instead lets the user drag the window by it. */
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTGROWBOX 4
#define HTMENU 5
#define HTHSCROLL 6
#define HTVSCROLL 7
#define HTMINBUTTON 8
#define HTMAXBUTTON 9
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTTOPLEFT 13
#define HTTOPRIGHT 14
#define HTBOTTOM 15
#define HTBOTTOMLEFT 16
#define HTBOTTOMRIGHT 17
#define HTBORDER 18
#define HTCLOSE 20
#define HTHELP 21
/* Mouse key states */
#define MK_LBUTTON 0x0001
/* These bits come in wParam of the mouse messages and describe the state at that event. They
   aren't the VK_ codes: the right button is 0x0002 in both lists, but Shift is 0x0004 here and
   VK_SHIFT is 0x10. */
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010
/* WM_SYSCOMMAND */
#define SC_SIZE 0xF000
/* The low four bits of wParam are used by the system, so compare (wParam & 0xFFF0). A move started
   from the title bar arrives as 0xF012 and wouldn't equal SC_MOVE otherwise. */
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_NEXTWINDOW 0xF040
#define SC_PREVWINDOW 0xF050
#define SC_CLOSE 0xF060
#define SC_VSCROLL 0xF070
#define SC_HSCROLL 0xF080
#define SC_MOUSEMENU 0xF090
#define SC_KEYMENU 0xF100
#define SC_RESTORE 0xF120
#define SC_TASKLIST 0xF130
#define SC_CONTEXTHELP 0xF180
/* WM_GETDLGCODE */
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
/* The same bit as DLGC_WANTALLKEYS: the control is asked about one message, whose MSG comes in
   lParam, and can claim just that one instead of all keys. */
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000
/* WM_PRINT */
#define PRF_CHECKVISIBLE 0x00000001L
#define PRF_NONCLIENT 0x00000002L
#define PRF_CLIENT 0x00000004L
#define PRF_ERASEBKGND 0x00000008L
#define PRF_CHILDREN 0x00000010L
#define PRF_OWNED 0x00000020L

/* Virtual keys */
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
/* The Alt key. With it down, key presses arrive as WM_SYSKEYDOWN rather than WM_KEYDOWN. */
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SELECT 0x29
#define VK_PRINT 0x2A
#define VK_EXECUTE 0x2B
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
/* The ten digits of the keypad follow each other, so digit n is VK_NUMPAD0 + n, up to 0x69.
   Letters and the digits of the main block have no names here; their codes are those of the
   characters 'A' to 'Z' and '0' to '9'. */
#define VK_NUMPAD0 0x60
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
/* Function keys are consecutive: key n is VK_F1 + n - 1, so F12 is 0x70 + 11 = 0x7B. */
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
/* The left and right codes are for GetKeyState and GetAsyncKeyState. Key messages carry the
   general VK_SHIFT, VK_CONTROL and VK_MENU. */
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5

/* Within one thread it calls the window procedure directly, without the queue. Across threads it
   waits, and meanwhile the caller can itself be called with messages sent by others, so state must
   be consistent before the call. */
W32API_FN LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
#define SMTO_NORMAL 0x0000
#define SMTO_BLOCK 0x0001
#define SMTO_ABORTIFHUNG 0x0002
#define SMTO_NOTIMEOUTIFNOTHUNG 0x0008
/* The return value only tells success; the receiver's answer is in *lpdwResult. A return of 0
   covers a timeout and other failures, and a message that timed out may still be handled later, so
   memory it points to mustn't be freed at once. */
W32API_FN LRESULT WINAPI SendMessageTimeoutA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags,
                                             UINT uTimeout, PDWORD_PTR lpdwResult);
W32API_FN BOOL WINAPI SendNotifyMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
/* Returns before the message is handled. A pointer passed in it must stay valid until then, which
   rules out locals of the sender, and ownership has to be agreed between both sides. FALSE means
   it was not queued, so the sender still has to free the data. */
W32API_FN BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
/* Fails until the target thread has a message queue, which it gets with its first call of such a
   function. A new thread can call PeekMessageA and then signal that it is ready. */
W32API_FN BOOL WINAPI PostThreadMessageA(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);
W32API_FN void WINAPI PostQuitMessage(int nExitCode);
/* Returns -1 on an error besides TRUE and 0 for WM_QUIT. A loop written as while
   (GetMessageA(...)) would take -1 for a message, so test for > 0. */
W32API_FN BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002
/* Doesn't wait. WM_PAINT is not taken away by PM_REMOVE while the update region remains, and a
   loop that peeks must look for WM_QUIT itself, as the result doesn't reveal it. */
W32API_FN BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
/* Posts WM_CHAR for a key press and leaves the message itself unchanged. Without it between
   GetMessageA and DispatchMessageA, edit controls receive keys but no text. */
W32API_FN BOOL WINAPI TranslateMessage(const MSG *lpMsg);
W32API_FN LRESULT WINAPI DispatchMessageA(const MSG *lpMsg);
W32API_FN BOOL WINAPI WaitMessage(void);
#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_HOTKEY 0x0080
#define QS_ALLPOSTMESSAGE 0x0100
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY)
/* Comes to 0xBF and lacks QS_SENDMESSAGE; QS_ALLINPUT has it and comes to 0xFF. A wait that uses
   this mask isn't ended by a message sent from another thread. */
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
#define QS_ALLINPUT (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY | QS_SENDMESSAGE)
/* The high word tells what is in the queue now, the low word what has arrived since the last
   check. A nonzero result doesn't promise that a following PeekMessageA finds something. */
W32API_FN DWORD WINAPI GetQueueStatus(UINT flags);
W32API_FN BOOL WINAPI GetInputState(void);
/* Waits for the objects or for input to the thread's queue (WAIT_OBJECT_0 + nCount). */
W32API_FN DWORD WINAPI MsgWaitForMultipleObjects(DWORD nCount, const HANDLE *pHandles, BOOL fWaitAll,
                                                 DWORD dwMilliseconds, DWORD dwWakeMask);
W32API_FN BOOL WINAPI InSendMessage(void);
/* Lets the sending thread go on before the window procedure returns; the procedure's own return
   value is then ignored. Useful before showing a modal box in answer to a sent message. */
W32API_FN BOOL WINAPI ReplyMessage(LRESULT lResult);
/* The same string gives the same number in all processes, in 0xC000..0xFFFF. It isn't a constant,
   so it is compared with if, not used as a case label. */
W32API_FN UINT WINAPI RegisterWindowMessageA(LPCSTR lpString);
W32API_FN LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
W32API_FN LRESULT WINAPI CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
#define SendMessage SendMessageA
#define SendMessageTimeout SendMessageTimeoutA
#define SendNotifyMessage SendNotifyMessageA
#define PostMessage PostMessageA
#define PostThreadMessage PostThreadMessageA
#define GetMessage GetMessageA
#define PeekMessage PeekMessageA
#define DispatchMessage DispatchMessageA
#define RegisterWindowMessage RegisterWindowMessageA
#define DefWindowProc DefWindowProcA
#define CallWindowProc CallWindowProcA

/* Timers run on the machine's clock: on a virtual clock a timer is due once the clock has
   passed its time (Sleep and W32AdvanceClock move it).  An interval below 10 ms is 10 ms. */
#define USER_TIMER_MINIMUM 0x0000000A
#define USER_TIMER_MAXIMUM 0x7FFFFFFF
/* With a window, an existing id is replaced instead of getting a second timer. With a NULL window
   nIDEvent isn't taken as the id; the returned id must be kept for KillTimer. Missed ticks aren't
   queued up: WM_TIMER is made when the queue has nothing more urgent. */
W32API_FN UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
/* Doesn't remove a WM_TIMER that is already posted, so the handler must bear one more tick after
   the call. */
W32API_FN BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent);

/* Keyboard input */
#define KEYEVENTF_EXTENDEDKEY 0x0001
#define KEYEVENTF_KEYUP 0x0002
W32API_FN UINT WINAPI MapVirtualKeyA(UINT uCode, UINT uMapType);
/* The low byte is the virtual key, the high byte the shift state needed (1 Shift, 2 Ctrl, 4 Alt).
   Both bytes are -1 when no key gives the character. */
W32API_FN SHORT WINAPI VkKeyScanA(CHAR ch);

/* ---- Painting ---- */
typedef struct tagPAINTSTRUCT {
  HDC hdc;
  /* Nonzero when the background was not erased by WM_ERASEBKGND, so the painter has to do it. */
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
} PAINTSTRUCT, *PPAINTSTRUCT, *LPPAINTSTRUCT;
/* Empties the update region, sends WM_ERASEBKGND if needed and clips drawing to rcPaint. Belongs
   in WM_PAINT only and needs one EndPaint with the same structure for each call. */
W32API_FN HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
W32API_FN BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT *lpPaint);
W32API_FN HDC WINAPI GetDC(HWND hWnd);
#define DCX_WINDOW 0x00000001L
#define DCX_CACHE 0x00000002L
#define DCX_NORESETATTRS 0x00000004L
#define DCX_CLIPCHILDREN 0x00000008L
#define DCX_CLIPSIBLINGS 0x00000010L
#define DCX_PARENTCLIP 0x00000020L
#define DCX_EXCLUDERGN 0x00000040L
#define DCX_INTERSECTRGN 0x00000080L
#define DCX_LOCKWINDOWUPDATE 0x00000400L
#define DCX_VALIDATE 0x00200000L
W32API_FN HDC WINAPI GetDCEx(HWND hWnd, HRGN hrgnClip, DWORD flags);
W32API_FN HDC WINAPI GetWindowDC(HWND hWnd);
/* Returns a context from GetDC, GetDCEx or GetWindowDC, in the thread that got it. Contexts from
   CreateDC take DeleteDC, and those of BeginPaint take EndPaint. */
W32API_FN int WINAPI ReleaseDC(HWND hWnd, HDC hDC);
W32API_FN HWND WINAPI WindowFromDC(HDC hDC);
/* Adds to the update region and returns; the drawing happens with a later WM_PAINT. A NULL
   rectangle means the whole client area. bErase sticks until the next BeginPaint, even if a later
   call passes FALSE. */
W32API_FN BOOL WINAPI InvalidateRect(HWND hWnd, const RECT *lpRect, BOOL bErase);
W32API_FN BOOL WINAPI InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);
W32API_FN BOOL WINAPI ValidateRect(HWND hWnd, const RECT *lpRect);
/* Sends WM_PAINT straight to the window procedure, past the queue, and does nothing when the
   update region is empty. */
W32API_FN BOOL WINAPI UpdateWindow(HWND hWnd);
W32API_FN BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase);
#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800
/* A nonnull hrgnUpdate wins over the rectangle, and NULL for both means the whole client area.
   Without RDW_UPDATENOW or RDW_ERASENOW the drawing is left to the message loop. */
W32API_FN BOOL WINAPI RedrawWindow(HWND hWnd, const RECT *lprcUpdate, HRGN hrgnUpdate, UINT flags);
W32API_FN BOOL WINAPI LockWindowUpdate(HWND hWndLock);
W32API_FN BOOL WINAPI ScrollWindow(HWND hWnd, int XAmount, int YAmount, const RECT *lpRect, const RECT *lpClipRect);

/* Drawing of user32 */
W32API_FN int WINAPI FillRect(HDC hDC, const RECT *lprc, HBRUSH hbr);
/* The frame is one logical unit wide and lies inside the rectangle. The brush still belongs to the
   caller. */
W32API_FN int WINAPI FrameRect(HDC hDC, const RECT *lprc, HBRUSH hbr);
W32API_FN BOOL WINAPI InvertRect(HDC hDC, const RECT *lprc);
/* Draws by inverting, so a second call with the same rectangle erases it. Keep track of whether it
   is shown, and erase before scrolling or moving. */
W32API_FN BOOL WINAPI DrawFocusRect(HDC hDC, const RECT *lprc);
#define BDR_RAISEDOUTER 0x0001
#define BDR_SUNKENOUTER 0x0002
#define BDR_RAISEDINNER 0x0004
#define BDR_SUNKENINNER 0x0008
#define BDR_OUTER (BDR_RAISEDOUTER | BDR_SUNKENOUTER)
#define BDR_INNER (BDR_RAISEDINNER | BDR_SUNKENINNER)
#define BDR_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define BDR_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
/* An edge takes one outer and one inner bit: raised is 0x5, sunken 0xA, etched 0x6 and bump 0x9.
   Etched and bump mix the directions, which makes a groove and a ridge. */
#define EDGE_ETCHED (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define EDGE_BUMP (BDR_RAISEDOUTER | BDR_SUNKENINNER)
#define BF_LEFT 0x0001
#define BF_TOP 0x0002
#define BF_RIGHT 0x0004
#define BF_BOTTOM 0x0008
#define BF_TOPLEFT (BF_TOP | BF_LEFT)
#define BF_TOPRIGHT (BF_TOP | BF_RIGHT)
#define BF_BOTTOMLEFT (BF_BOTTOM | BF_LEFT)
#define BF_BOTTOMRIGHT (BF_BOTTOM | BF_RIGHT)
#define BF_RECT (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)
#define BF_DIAGONAL 0x0010
#define BF_MIDDLE 0x0800
#define BF_SOFT 0x1000
/* Makes DrawEdge shrink the rectangle to the space within the edge, which is why that parameter
   isn't const. The content can then be drawn into the same variable. */
#define BF_ADJUST 0x2000
#define BF_FLAT 0x4000
#define BF_MONO 0x8000
W32API_FN BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags);
#define DFC_CAPTION 1
#define DFC_MENU 2
#define DFC_SCROLL 3
#define DFC_BUTTON 4
/* The low values depend on the type given with them: 0x0001 is the minimize box for DFC_CAPTION, a
   check mark for DFC_MENU and a down arrow for DFC_SCROLL. The bits from DFCS_INACTIVE up apply to
   the different types alike. */
#define DFCS_CAPTIONCLOSE 0x0000
#define DFCS_CAPTIONMIN 0x0001
#define DFCS_CAPTIONMAX 0x0002
#define DFCS_CAPTIONRESTORE 0x0003
#define DFCS_CAPTIONHELP 0x0004
#define DFCS_MENUARROW 0x0000
#define DFCS_MENUCHECK 0x0001
#define DFCS_MENUBULLET 0x0002
#define DFCS_SCROLLUP 0x0000
#define DFCS_SCROLLDOWN 0x0001
#define DFCS_SCROLLLEFT 0x0002
#define DFCS_SCROLLRIGHT 0x0003
#define DFCS_SCROLLCOMBOBOX 0x0005
#define DFCS_BUTTONCHECK 0x0000
#define DFCS_BUTTONRADIOIMAGE 0x0001
#define DFCS_BUTTONRADIOMASK 0x0002
#define DFCS_BUTTONRADIO 0x0004
#define DFCS_BUTTON3STATE 0x0008
#define DFCS_BUTTONPUSH 0x0010
#define DFCS_INACTIVE 0x0100
#define DFCS_PUSHED 0x0200
#define DFCS_CHECKED 0x0400
#define DFCS_FLAT 0x4000
#define DFCS_MONO 0x8000
W32API_FN BOOL WINAPI DrawFrameControl(HDC hdc, LPRECT lprc, UINT uType, UINT uState);

#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_TABSTOP 0x00000080
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
/* Measures without drawing. With several lines it keeps the width and extends the bottom; with a
   single line it changes the right side. Set the rectangle's width first when DT_WORDBREAK is
   used. */
#define DT_CALCRECT 0x00000400
/* Without it an & isn't drawn and underlines the next character. Texts from users or file names
   need this flag, otherwise "A&B" loses its ampersand. */
#define DT_NOPREFIX 0x00000800
#define DT_INTERNAL 0x00001000
#define DT_EDITCONTROL 0x00002000
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
/* Writes the shortened text back into the caller's buffer and takes effect only with an ellipsis
   flag. The buffer must be writable, with room for a few more characters than the text has. */
#define DT_MODIFYSTRING 0x00010000
#define DT_RTLREADING 0x00020000
#define DT_WORD_ELLIPSIS 0x00040000
#define DT_NOFULLWIDTHCHARBREAK 0x00080000
#define DT_HIDEPREFIX 0x00100000
#define DT_PREFIXONLY 0x00200000
/* The height of the text; DT_VCENTER and DT_BOTTOM count only with DT_SINGLELINE. */
W32API_FN int WINAPI DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format);
typedef struct tagDRAWTEXTPARAMS {
  /* Must be sizeof(DRAWTEXTPARAMS), and the margins after it count in average character widths.
     uiLengthDrawn is an output: how many characters were processed. */
  UINT cbSize;
  int iTabLength;
  int iLeftMargin;
  int iRightMargin;
  UINT uiLengthDrawn;
} DRAWTEXTPARAMS, *LPDRAWTEXTPARAMS;
W32API_FN int WINAPI DrawTextExA(HDC hdc, LPSTR lpchText, int cchText, LPRECT lprc, UINT format,
                                 LPDRAWTEXTPARAMS lpdtp);
/* The result packs the size of the text, height in the high word and width in the low word. Tab
   positions are in device units and count from nTabOrigin, so pieces of one line need the same
   origin to stay aligned. */
W32API_FN LONG WINAPI TabbedTextOutA(HDC hdc, int x, int y, LPCSTR lpString, int chCount, int nTabPositions,
                                     const INT *lpnTabStopPositions, int nTabOrigin);
W32API_FN DWORD WINAPI GetTabbedTextExtentA(HDC hdc, LPCSTR lpString, int chCount, int nTabPositions,
                                            const INT *lpnTabStopPositions);
W32API_FN BOOL WINAPI GrayStringA(HDC hDC, HBRUSH hBrush, GRAYSTRINGPROC lpOutputFunc, LPARAM lpData, int nCount,
                                  int X, int Y, int nWidth, int nHeight);
#define DST_COMPLEX 0x0000
#define DST_TEXT 0x0001
#define DST_PREFIXTEXT 0x0002
#define DST_ICON 0x0003
#define DST_BITMAP 0x0004
#define DSS_NORMAL 0x0000
#define DSS_UNION 0x0010
#define DSS_DISABLED 0x0020
#define DSS_MONO 0x0080
#define DSS_HIDEPREFIX 0x0200
#define DSS_PREFIXONLY 0x0400
#define DSS_RIGHT 0x8000
/* lData and wData depend on the DST_ type: for text a string pointer and its length, for an icon
   or bitmap the handle. Only DST_COMPLEX needs the callback. */
W32API_FN BOOL WINAPI DrawStateA(HDC hdc, HBRUSH hbrFore, DRAWSTATEPROC qfnCallBack, LPARAM lData, WPARAM wData,
                                 int x, int y, int cx, int cy, UINT uFlags);
#define DrawText DrawTextA
#define DrawTextEx DrawTextExA
#define TabbedTextOut TabbedTextOutA
#define GetTabbedTextExtent GetTabbedTextExtentA
#define GrayString GrayStringA
#define DrawState DrawStateA

/* ---- System colours and parameters ---- */
#define COLOR_SCROLLBAR 0
/* Indexes for GetSysColor. Several names share an index, such as COLOR_3DFACE and COLOR_BTNFACE
   (15), or COLOR_3DHILIGHT and three more names for 20. */
#define COLOR_BACKGROUND 1
#define COLOR_DESKTOP COLOR_BACKGROUND
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_BTNSHADOW 16
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DHILIGHT COLOR_BTNHIGHLIGHT
#define COLOR_BTNHILIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_HOTLIGHT 26
#define COLOR_GRADIENTACTIVECAPTION 27
#define COLOR_GRADIENTINACTIVECAPTION 28
/* Gives 0 for an unknown index, which is also the colour black, so the result can't serve as a
   check. */
W32API_FN DWORD WINAPI GetSysColor(int nIndex);
/* The brush belongs to the system: don't delete it. For a brush of one's own, use CreateSolidBrush
   with GetSysColor. */
W32API_FN HBRUSH WINAPI GetSysColorBrush(int nIndex);

#define SPI_GETWORKAREA 0x0030
#define SPI_GETNONCLIENTMETRICS 0x0029
#define SPI_GETICONTITLELOGFONT 0x001F
#define SPI_GETFONTSMOOTHING 0x004A
#define SPI_GETKEYBOARDCUES 0x100A
#define SPI_GETHIGHCONTRAST 0x0042
#define SPI_GETSCREENREADER 0x0046
/* What uiParam and pvParam mean depends on the action: SPI_GETWORKAREA fills a RECT,
   SPI_GETNONCLIENTMETRICS a structure whose cbSize must be set first. A buffer of the wrong kind
   is overwritten. */
W32API_FN BOOL WINAPI SystemParametersInfoA(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni);
#define SystemParametersInfo SystemParametersInfoA
typedef struct tagNONCLIENTMETRICSA {
  UINT cbSize;
  int iBorderWidth;
  int iScrollWidth;
  int iScrollHeight;
  int iCaptionWidth;
  int iCaptionHeight;
  LOGFONTA lfCaptionFont;
  int iSmCaptionWidth;
  int iSmCaptionHeight;
  LOGFONTA lfSmCaptionFont;
  int iMenuWidth;
  int iMenuHeight;
  LOGFONTA lfMenuFont;
  LOGFONTA lfStatusFont;
  LOGFONTA lfMessageFont;
} NONCLIENTMETRICSA, *PNONCLIENTMETRICSA, *LPNONCLIENTMETRICSA;
typedef NONCLIENTMETRICSA NONCLIENTMETRICS;

/* ---- Icons, cursors and images ---- */
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)
#define IDI_WINLOGO MAKEINTRESOURCE(32517)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK
/* The cursor numbers begin at the same 32512 as the icons. They don't collide, since LoadCursorA
   and LoadIconA look for different resource types. Both take NULL as the instance for these
   predefined images. */
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
#define IDC_SIZENWSE MAKEINTRESOURCE(32642)
#define IDC_SIZENESW MAKEINTRESOURCE(32643)
#define IDC_SIZEWE MAKEINTRESOURCE(32644)
#define IDC_SIZENS MAKEINTRESOURCE(32645)
#define IDC_SIZEALL MAKEINTRESOURCE(32646)
#define IDC_NO MAKEINTRESOURCE(32648)
#define IDC_HAND MAKEINTRESOURCE(32649)
#define IDC_APPSTARTING MAKEINTRESOURCE(32650)
#define IDC_HELP MAKEINTRESOURCE(32651)

#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x00000000
#define LR_MONOCHROME 0x00000001
#define LR_COLOR 0x00000002
#define LR_COPYRETURNORG 0x00000004
#define LR_COPYDELETEORG 0x00000008
/* Makes the name a path instead of a resource name. The instance is then not used to find the
   image. */
#define LR_LOADFROMFILE 0x00000010
#define LR_LOADTRANSPARENT 0x00000020
/* Applies when width or height is 0 and takes the system's icon or cursor size. Without it, 0
   means the size of the resource itself. */
#define LR_DEFAULTSIZE 0x00000040
#define LR_VGACOLOR 0x00000080
#define LR_LOADMAP3DCOLORS 0x00001000
#define LR_CREATEDIBSECTION 0x00002000
#define LR_COPYFROMRESOURCE 0x00004000
#define LR_SHARED 0x00008000

typedef struct _ICONINFO {
  /* TRUE for an icon; the hotspot is then ignored. FALSE makes a cursor, and the hotspot is the
     pixel that points. */
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  /* If hbmColor is NULL the icon is black and white and this bitmap is twice as high, with the AND
     mask above the XOR mask: 32 x 64 for an icon of 32 x 32. */
  HBITMAP hbmMask;
  HBITMAP hbmColor;
} ICONINFO, *PICONINFO;

/* LoadIconA and LoadCursorA give shared icons that need no DestroyIcon; LoadImageA without
   LR_SHARED makes one that the caller destroys. */
W32API_FN HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName);
W32API_FN HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName);
W32API_FN HANDLE WINAPI LoadImageA(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad);
W32API_FN HBITMAP WINAPI LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName);
W32API_FN HANDLE WINAPI CopyImage(HANDLE h, UINT type, int cx, int cy, UINT flags);
W32API_FN BOOL WINAPI DestroyIcon(HICON hIcon);
W32API_FN BOOL WINAPI DestroyCursor(HCURSOR hCursor);
W32API_FN HICON WINAPI CopyIcon(HICON hIcon);
W32API_FN HICON WINAPI CreateIconIndirect(PICONINFO piconinfo);
/* Hands out new copies of both bitmaps, which the caller deletes with DeleteObject. Forgetting
   this leaks two GDI objects per call. */
W32API_FN BOOL WINAPI GetIconInfo(HICON hIcon, PICONINFO piconinfo);
W32API_FN BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon);
#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
/* Mask and image together, 0x1 | 0x2. Passing flags of 0 to DrawIconEx therefore doesn't mean
   normal drawing. */
#define DI_NORMAL 0x0003
#define DI_COMPAT 0x0004
#define DI_DEFAULTSIZE 0x0008
#define DI_NOMIRROR 0x0010
W32API_FN BOOL WINAPI DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth,
                                 UINT istepIfAniCur, HBRUSH hbrFlickerFreeDraw, UINT diFlags);
#define LoadIcon LoadIconA
#define LoadCursor LoadCursorA
#define LoadImage LoadImageA
#define LoadBitmap LoadBitmapA

/* ---- Menus ---- */
#define MF_INSERT 0x00000000L
#define MF_CHANGE 0x00000080L
#define MF_APPEND 0x00000100L
#define MF_DELETE 0x00000200L
#define MF_REMOVE 0x00001000L
#define MF_BYCOMMAND 0x00000000L
/* Position 0 is the first item. The default, MF_BYCOMMAND, is 0, so leaving out the flag makes a
   position be read as a command id, and then a wrong item or none is found. */
#define MF_BYPOSITION 0x00000400L
#define MF_SEPARATOR 0x00000800L
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_USECHECKBITMAPS 0x00000200L
#define MF_STRING 0x00000000L
#define MF_BITMAP 0x00000004L
/* The MF_ bits are reused by context: 0x100 is MF_APPEND and MF_OWNERDRAW, 0x80 is MF_CHANGE,
   MF_HILITE and MF_END, 0x1000 is MF_REMOVE and MF_DEFAULT. Which one is meant depends on the
   function and the parameter. */
#define MF_OWNERDRAW 0x00000100L
#define MF_POPUP 0x00000010L
#define MF_MENUBARBREAK 0x00000020L
#define MF_MENUBREAK 0x00000040L
#define MF_UNHILITE 0x00000000L
#define MF_HILITE 0x00000080L
#define MF_DEFAULT 0x00001000L
#define MF_SYSMENU 0x00002000L
#define MF_HELP 0x00004000L
#define MF_RIGHTJUSTIFY 0x00004000L
#define MF_MOUSESELECT 0x00008000L
#define MF_END 0x00000080L
#define MFT_STRING MF_STRING
#define MFT_BITMAP MF_BITMAP
#define MFT_MENUBARBREAK MF_MENUBARBREAK
#define MFT_MENUBREAK MF_MENUBREAK
#define MFT_OWNERDRAW MF_OWNERDRAW
#define MFT_RADIOCHECK 0x00000200L
#define MFT_SEPARATOR MF_SEPARATOR
#define MFT_RIGHTORDER 0x00002000L
#define MFT_RIGHTJUSTIFY MF_RIGHTJUSTIFY
/* Both the grayed and the disabled bit, 0x1 | 0x2. MFS_DISABLED is the same value, so the MFS_
   names can't express disabled without gray. */
#define MFS_GRAYED 0x00000003L
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED MF_CHECKED
#define MFS_HILITE MF_HILITE
#define MFS_ENABLED MF_ENABLED
#define MFS_UNCHECKED MF_UNCHECKED
#define MFS_UNHILITE MF_UNHILITE
#define MFS_DEFAULT MF_DEFAULT
#define MIIM_STATE 0x00000001
#define MIIM_ID 0x00000002
#define MIIM_SUBMENU 0x00000004
#define MIIM_CHECKMARKS 0x00000008
/* The combined form for type and content. MIIM_STRING, MIIM_BITMAP and MIIM_FTYPE cover the same
   ground separately and aren't to be mixed with it. */
#define MIIM_TYPE 0x00000010
#define MIIM_DATA 0x00000020
#define MIIM_STRING 0x00000040
#define MIIM_BITMAP 0x00000080
#define MIIM_FTYPE 0x00000100
typedef struct tagMENUITEMINFOA {
  /* Set to sizeof(MENUITEMINFOA) before each call. fMask then decides which fields are read or
     written; a field without its bit is ignored, even if filled in. */
  UINT cbSize;
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  HBITMAP hbmpChecked;
  HBITMAP hbmpUnchecked;
  ULONG_PTR dwItemData;
  LPSTR dwTypeData;
  /* On reading, the buffer size including the terminator on entry and the text length on return.
     With dwTypeData NULL it gives the length only; add one before the second call, since the value
     no longer includes the terminator. */
  UINT cch;
  HBITMAP hbmpItem;
} MENUITEMINFOA, *LPMENUITEMINFOA;
typedef MENUITEMINFOA MENUITEMINFO;
typedef const MENUITEMINFOA *LPCMENUITEMINFOA;

#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_BOTTOMALIGN 0x0020L
#define TPM_HORIZONTAL 0x0000L
#define TPM_VERTICAL 0x0040L
#define TPM_NONOTIFY 0x0080L
/* Makes TrackPopupMenu return the chosen command id in its BOOL, 0 when nothing was chosen.
   Commands with the id 0 can't be told from a cancel. */
#define TPM_RETURNCMD 0x0100L
#define TPM_RECURSE 0x0001L
typedef struct tagTPMPARAMS {
  UINT cbSize;
  RECT rcExclude;
} TPMPARAMS, *LPTPMPARAMS;

W32API_FN HMENU WINAPI CreateMenu(void);
W32API_FN HMENU WINAPI CreatePopupMenu(void);
/* Destroys submenus too. A menu attached to a window goes with the window, so only detached menus,
   and one replaced through SetMenu, must be destroyed by the program. */
W32API_FN BOOL WINAPI DestroyMenu(HMENU hMenu);
W32API_FN BOOL WINAPI IsMenu(HMENU hMenu);
/* With MF_POPUP, uIDNewItem is the handle of the submenu, which is why it is pointer-sized. The
   submenu then belongs to this menu. */
W32API_FN BOOL WINAPI AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
W32API_FN BOOL WINAPI InsertMenuA(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
W32API_FN BOOL WINAPI InsertMenuItemA(HMENU hmenu, UINT item, BOOL fByPosition, LPCMENUITEMINFOA lpmi);
W32API_FN BOOL WINAPI ModifyMenuA(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
/* Takes the item out but leaves its submenu alive, so it can be inserted elsewhere or must be
   destroyed. DeleteMenu destroys the submenu as well. */
W32API_FN BOOL WINAPI RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
W32API_FN BOOL WINAPI DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
/* Returns the previous state, or -1 when there is no such item, despite the BOOL type. An item
   that was enabled gives 0, which isn't a failure. */
W32API_FN BOOL WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
W32API_FN DWORD WINAPI CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck);
W32API_FN BOOL WINAPI CheckMenuRadioItem(HMENU hmenu, UINT first, UINT last, UINT check, UINT flags);
W32API_FN BOOL WINAPI SetMenuDefaultItem(HMENU hMenu, UINT uItem, UINT fByPos);
W32API_FN int WINAPI GetMenuItemCount(HMENU hMenu);
/* Returns (UINT)-1 for an item that opens a submenu and 0 for a separator, so neither is a command
   id. */
W32API_FN UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos);
W32API_FN UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags);
W32API_FN int WINAPI GetMenuStringA(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags);
W32API_FN BOOL WINAPI GetMenuItemInfoA(HMENU hmenu, UINT item, BOOL fByPosition, LPMENUITEMINFOA lpmii);
W32API_FN BOOL WINAPI SetMenuItemInfoA(HMENU hmenu, UINT item, BOOL fByPositon, LPCMENUITEMINFOA lpmii);
W32API_FN HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos);
W32API_FN HMENU WINAPI GetMenu(HWND hWnd);
/* The old menu isn't destroyed; fetch it with GetMenu first if it is no longer wanted. Changes
   made to items of a menu bar show only after DrawMenuBar. */
W32API_FN BOOL WINAPI SetMenu(HWND hWnd, HMENU hMenu);
W32API_FN BOOL WINAPI DrawMenuBar(HWND hWnd);
W32API_FN HMENU WINAPI GetSystemMenu(HWND hWnd, BOOL bRevert);
W32API_FN HMENU WINAPI LoadMenuA(HINSTANCE hInstance, LPCSTR lpMenuName);
W32API_FN HMENU WINAPI LoadMenuIndirectA(const void *lpMenuTemplate);
/* A pop-up menu is answered by the UI script ("menu" lines) or dismissed at once. */
W32API_FN BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd,
                                     const RECT *prcRect);
W32API_FN BOOL WINAPI TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hwnd, LPTPMPARAMS lptpm);
W32API_FN BOOL WINAPI EndMenu(void);
#define AppendMenu AppendMenuA
#define InsertMenu InsertMenuA
#define InsertMenuItem InsertMenuItemA
#define ModifyMenu ModifyMenuA
#define GetMenuString GetMenuStringA
#define GetMenuItemInfo GetMenuItemInfoA
#define SetMenuItemInfo SetMenuItemInfoA
#define LoadMenu LoadMenuA
#define LoadMenuIndirect LoadMenuIndirectA

/* Owner-drawn items */
#define ODT_MENU 1
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4
#define ODT_STATIC 5
#define ODA_DRAWENTIRE 0x0001
/* The action is why the item is drawn, itemState how it should look afterwards. A handler that
   redraws everything from itemState is right for each action. */
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004
#define ODS_SELECTED 0x0001
#define ODS_GRAYED 0x0002
#define ODS_DISABLED 0x0004
#define ODS_CHECKED 0x0008
#define ODS_FOCUS 0x0010
#define ODS_DEFAULT 0x0020
#define ODS_COMBOBOXEDIT 0x1000
#define ODS_HOTLIGHT 0x0040
#define ODS_INACTIVE 0x0080
#define ODS_NOACCEL 0x0100
#define ODS_NOFOCUSRECT 0x0200
typedef struct tagDRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  /* (UINT)-1 for an empty list box or combo box, where only the focus rectangle may be drawn;
     using it as an index would read outside the items. */
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  /* Shared with the control's other drawing, so select the old font, brush and colours back before
     returning. */
  HDC hDC;
  RECT rcItem;
  ULONG_PTR itemData;
} DRAWITEMSTRUCT, *PDRAWITEMSTRUCT, *LPDRAWITEMSTRUCT;
/* Sent before the items are drawn, and for fixed-height controls before WM_INITDIALOG, so the
   handler can't depend on data set up there. The receiver fills in itemWidth and itemHeight. */
typedef struct tagMEASUREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemWidth;
  UINT itemHeight;
  ULONG_PTR itemData;
} MEASUREITEMSTRUCT, *PMEASUREITEMSTRUCT, *LPMEASUREITEMSTRUCT;
typedef struct tagDELETEITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  HWND hwndItem;
  ULONG_PTR itemData;
} DELETEITEMSTRUCT, *PDELETEITEMSTRUCT, *LPDELETEITEMSTRUCT;
/* Lets an owner-drawn, sorted control without strings order its items. The answer is -1, 0 or 1
   for item 1 before, equal to or after item 2. */
typedef struct tagCOMPAREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  HWND hwndItem;
  UINT itemID1;
  ULONG_PTR itemData1;
  UINT itemID2;
  ULONG_PTR itemData2;
  DWORD dwLocaleId;
} COMPAREITEMSTRUCT, *PCOMPAREITEMSTRUCT, *LPCOMPAREITEMSTRUCT;

/* ---- Dialog boxes ---- */
#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L
#define DS_SETFOREGROUND 0x200L
#define DS_3DLOOK 0x0004L
#define DS_FIXEDSYS 0x0008L
#define DS_NOFAILCREATE 0x0010L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
#define DS_CENTERMOUSE 0x1000L
#define DS_CONTEXTHELP 0x2000L
/* Comes to 0x48. As it contains DS_SETFONT, the template must also carry the font data after its
   title. */
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DM_REPOSITION (WM_USER + 2)
/* The high word of DM_GETDEFID's answer when there is a default button; the id is in the low word.
   Check this first, since 0 alone means that there is none. */
#define DC_HASDEFID 0x534B

#pragma pack(push, 2)
/* Packing to 2 bytes keeps the size at 18, as stored in resources; normal alignment would pad it
   to 20. Menu, class, title and font data follow as variable-length 16-bit items, so sizeof
   doesn't give the length of a template. */
typedef struct {
  DWORD style;
  DWORD dwExtendedStyle;
  /* The number of item templates that follow. It must agree with them, because the reader walks on
     by this count. */
  WORD cdit;
  short x;
  short y;
  short cx;
  short cy;
} DLGTEMPLATE, *LPDLGTEMPLATEA;
/* Also 18 bytes. Each item must start at a multiple of 4 within the template, so after the class,
   title and creation data the position is rounded up: 18 becomes 20. Sizes and positions are in
   dialog units, not pixels. */
typedef struct {
  DWORD style;
  DWORD dwExtendedStyle;
  short x;
  short y;
  short cx;
  short cy;
  WORD id;
} DLGITEMTEMPLATE, *PDLGITEMTEMPLATEA;
#pragma pack(pop)
typedef const DLGTEMPLATE *LPCDLGTEMPLATEA;
typedef LPCDLGTEMPLATEA LPCDLGTEMPLATE;

/* Templates in the DIALOG (DLGTEMPLATE) and DIALOGEX (DLGTEMPLATEEX) forms; controls of the
   classes Button, Edit, Static, ListBox, ScrollBar and ComboBox (the atoms 0x80-0x85) and of any
   registered class by name.  A modal loop returns EndDialog's result, -1 when the dialog could
   not be made. */
W32API_FN INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA hDialogTemplate,
                                                 HWND hWndParent, DLGPROC lpDialogFunc, LPARAM dwInitParam);
/* Runs its own message loop and returns after EndDialog. The owner is disabled meanwhile, and 0 or
   -1 can also be values passed to EndDialog, so choose results that don't look like failures. */
W32API_FN INT_PTR WINAPI DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                                         DLGPROC lpDialogFunc, LPARAM dwInitParam);
#define DialogBoxIndirectA(i, t, p, f) DialogBoxIndirectParamA(i, t, p, f, 0L)
#define DialogBoxA(i, t, p, f) DialogBoxParamA(i, t, p, f, 0L)
W32API_FN HWND WINAPI CreateDialogIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA lpTemplate, HWND hWndParent,
                                                 DLGPROC lpDialogFunc, LPARAM dwInitParam);
/* Returns at once, and the program's own loop must pass messages to IsDialogMessageA for Tab,
   Enter and Escape to work. Such a dialog is closed with DestroyWindow, not EndDialog. */
W32API_FN HWND WINAPI CreateDialogParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                                         DLGPROC lpDialogFunc, LPARAM dwInitParam);
#define CreateDialogIndirectA(i, t, p, f) CreateDialogIndirectParamA(i, t, p, f, 0L)
#define CreateDialogA(i, t, p, f) CreateDialogParamA(i, t, p, f, 0L)
/* Callable from any thread, also before the dialog shows. */
W32API_FN BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult);
W32API_FN LRESULT WINAPI DefDlgProcA(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam);
/* When it returns TRUE the message is done: don't also give it to TranslateMessage and
   DispatchMessageA, or the key is handled twice. */
W32API_FN BOOL WINAPI IsDialogMessageA(HWND hDlg, LPMSG lpMsg);
W32API_FN HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem);
W32API_FN int WINAPI GetDlgCtrlID(HWND hWnd);
W32API_FN BOOL WINAPI SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString);
W32API_FN UINT WINAPI GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax);
W32API_FN BOOL WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned);
/* Returns 0 for a field that isn't a number and also for "0". Only *lpTranslated tells them apart,
   so pass it when 0 is a valid entry. bSigned must match the reading: "-1" is rejected without it. */
W32API_FN UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL *lpTranslated, BOOL bSigned);
W32API_FN LRESULT WINAPI SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);
W32API_FN BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
/* Clears every button from the first to the last id and checks one of them, so the ids of a group
   need to be consecutive with nothing foreign between them. */
W32API_FN BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
W32API_FN UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton);
/* Moves among controls with WS_TABSTOP and wraps round at the end; GetNextDlgGroupItem stays
   within the controls from one WS_GROUP to the next. */
W32API_FN HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
W32API_FN HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
/* Converts dialog units to pixels in place with the font of this dialog. GetDialogBaseUnits is
   based on the system font and gives wrong sizes for a dialog that has another one. */
W32API_FN BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect);
W32API_FN LONG WINAPI GetDialogBaseUnits(void);
#define DialogBoxIndirectParam DialogBoxIndirectParamA
#define DialogBoxParam DialogBoxParamA
#define DialogBoxIndirect DialogBoxIndirectA
#define DialogBox DialogBoxA
#define CreateDialogIndirectParam CreateDialogIndirectParamA
#define CreateDialogParam CreateDialogParamA
#define CreateDialogIndirect CreateDialogIndirectA
#define CreateDialog CreateDialogA
#define DefDlgProc DefDlgProcA
#define IsDialogMessage IsDialogMessageA
#define SetDlgItemText SetDlgItemTextA
#define GetDlgItemText GetDlgItemTextA
#define SendDlgItemMessage SendDlgItemMessageA

/* ---- Buttons ---- */
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_RADIOBUTTON 0x00000004L
#define BS_3STATE 0x00000005L
#define BS_AUTO3STATE 0x00000006L
#define BS_GROUPBOX 0x00000007L
#define BS_USERBUTTON 0x00000008L
#define BS_AUTORADIOBUTTON 0x00000009L
#define BS_PUSHBOX 0x0000000AL
#define BS_OWNERDRAW 0x0000000BL
/* The button kinds are numbers from 0 to 0xB in these four bits, so mask before comparing:
   BS_AUTOCHECKBOX (3) contains the bits of BS_DEFPUSHBUTTON (1) and BS_CHECKBOX (2). */
#define BS_TYPEMASK 0x0000000FL
#define BS_LEFTTEXT 0x00000020L
#define BS_TEXT 0x00000000L
#define BS_ICON 0x00000040L
#define BS_BITMAP 0x00000080L
#define BS_LEFT 0x00000100L
#define BS_RIGHT 0x00000200L
/* Left and right together, 0x100 | 0x200, as BS_VCENTER is top and bottom together. Compare the
   whole pair of bits. */
#define BS_CENTER 0x00000300L
#define BS_TOP 0x00000400L
#define BS_BOTTOM 0x00000800L
#define BS_VCENTER 0x00000C00L
#define BS_PUSHLIKE 0x00001000L
#define BS_MULTILINE 0x00002000L
#define BS_NOTIFY 0x00004000L
#define BS_FLAT 0x00008000L
#define BS_RIGHTBUTTON BS_LEFTTEXT
#define BN_CLICKED 0
#define BN_PAINT 1
#define BN_HILITE 2
#define BN_UNHILITE 3
#define BN_DISABLE 4
#define BN_DOUBLECLICKED 5
#define BN_PUSHED BN_HILITE
#define BN_UNPUSHED BN_UNHILITE
#define BN_DBLCLK BN_DOUBLECLICKED
#define BN_SETFOCUS 6
#define BN_KILLFOCUS 7
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
/* Acts like a real click, including the BN_CLICKED notification to the parent. BM_SETCHECK changes
   the mark without notifying. */
#define BM_CLICK 0x00F5
#define BM_GETIMAGE 0x00F6
#define BM_SETIMAGE 0x00F7
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
/* A state bit for BM_GETSTATE, next to the check state in the two lowest bits. Mask with 0x3 to
   obtain only BST_CHECKED or BST_INDETERMINATE. */
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008

/* ---- Static controls ---- */
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_ICON 0x00000003L
#define SS_BLACKRECT 0x00000004L
#define SS_GRAYRECT 0x00000005L
#define SS_WHITERECT 0x00000006L
#define SS_BLACKFRAME 0x00000007L
#define SS_GRAYFRAME 0x00000008L
#define SS_WHITEFRAME 0x00000009L
#define SS_USERITEM 0x0000000AL
#define SS_SIMPLE 0x0000000BL
#define SS_LEFTNOWORDWRAP 0x0000000CL
#define SS_OWNERDRAW 0x0000000DL
#define SS_BITMAP 0x0000000EL
#define SS_ENHMETAFILE 0x0000000FL
#define SS_ETCHEDHORZ 0x00000010L
#define SS_ETCHEDVERT 0x00000011L
#define SS_ETCHEDFRAME 0x00000012L
/* Five bits here, not four as for buttons, because SS_ETCHEDHORZ to SS_ETCHEDFRAME go from 0x10 to
   0x12. */
#define SS_TYPEMASK 0x0000001FL
#define SS_REALSIZECONTROL 0x00000040L
#define SS_NOPREFIX 0x00000080L
#define SS_NOTIFY 0x00000100L
#define SS_CENTERIMAGE 0x00000200L
#define SS_RIGHTJUST 0x00000400L
#define SS_REALSIZEIMAGE 0x00000800L
#define SS_SUNKEN 0x00001000L
#define SS_EDITCONTROL 0x00002000L
#define SS_ENDELLIPSIS 0x00004000L
#define SS_PATHELLIPSIS 0x00008000L
/* Both ellipsis bits, 0x4000 | 0x8000; mask with SS_ELLIPSISMASK and compare, since a test for
   SS_ENDELLIPSIS alone is true here too. */
#define SS_WORDELLIPSIS 0x0000C000L
#define SS_ELLIPSISMASK 0x0000C000L
#define STM_SETICON 0x0170
#define STM_GETICON 0x0171
#define STM_SETIMAGE 0x0172
#define STM_GETIMAGE 0x0173
#define STN_CLICKED 0
#define STN_DBLCLK 1
#define STN_ENABLE 2
#define STN_DISABLE 3

/* ---- Edit controls ---- */
#define ES_LEFT 0x0000L
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_UPPERCASE 0x0008L
#define ES_LOWERCASE 0x0010L
#define ES_PASSWORD 0x0020L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NOHIDESEL 0x0100L
#define ES_OEMCONVERT 0x0400L
#define ES_READONLY 0x0800L
#define ES_WANTRETURN 0x1000L
#define ES_NUMBER 0x2000L
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
/* Sent after the text has changed, also when the program changed it with SetWindowTextA in a
   single-line control. A handler that sets the text again calls itself, so it needs a guard.
   EN_UPDATE comes earlier, before the new text is drawn. */
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_ERRSPACE 0x0500
#define EN_MAXTEXT 0x0501
#define EN_HSCROLL 0x0601
#define EN_VSCROLL 0x0602
#define EM_GETSEL 0x00B0
/* Start 0 and end -1 select everything; start -1 removes the selection. The end is exclusive, and
   equal values only place the caret. */
#define EM_SETSEL 0x00B1
#define EM_GETRECT 0x00B2
#define EM_SETRECT 0x00B3
#define EM_SETRECTNP 0x00B4
#define EM_SCROLL 0x00B5
#define EM_LINESCROLL 0x00B6
#define EM_SCROLLCARET 0x00B7
#define EM_GETMODIFY 0x00B8
#define EM_SETMODIFY 0x00B9
#define EM_GETLINECOUNT 0x00BA
#define EM_LINEINDEX 0x00BB
#define EM_SETHANDLE 0x00BC
#define EM_GETHANDLE 0x00BD
#define EM_GETTHUMB 0x00BE
/* wParam is a character index, not a line number. For line n ask EM_LINEINDEX first and pass its
   answer, or the length of the wrong line comes back. */
#define EM_LINELENGTH 0x00C1
#define EM_REPLACESEL 0x00C2
/* The buffer's size must be put in its first 16-bit word before sending. The copied line has no
   terminator; the result is its length, and the caller adds the zero. */
#define EM_GETLINE 0x00C4
/* Limits what the user can type or paste, not what WM_SETTEXT stores. A longer text can therefore
   be present and still has to be checked when read. */
#define EM_LIMITTEXT 0x00C5
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_CANUNDO 0x00C6
#define EM_UNDO 0x00C7
#define EM_FMTLINES 0x00C8
#define EM_LINEFROMCHAR 0x00C9
#define EM_SETTABSTOPS 0x00CB
#define EM_SETPASSWORDCHAR 0x00CC
#define EM_EMPTYUNDOBUFFER 0x00CD
#define EM_GETFIRSTVISIBLELINE 0x00CE
#define EM_SETREADONLY 0x00CF
#define EM_SETWORDBREAKPROC 0x00D0
#define EM_GETWORDBREAKPROC 0x00D1
#define EM_GETPASSWORDCHAR 0x00D2
#define EM_SETMARGINS 0x00D3
#define EM_GETMARGINS 0x00D4
#define EM_GETLIMITTEXT 0x00D5
#define EM_POSFROMCHAR 0x00D6
#define EM_CHARFROMPOS 0x00D7
#define EC_LEFTMARGIN 0x0001
#define EC_RIGHTMARGIN 0x0002
#define EC_USEFONTINFO 0xffff

/* ---- List boxes ---- */
#define LB_OKAY 0
/* The failure values are negative while indexes begin at 0. Keep the result in a signed type: as
   an unsigned number -1 would be a huge index. */
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)
#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5
/* Returns the position where the string was placed, which with LBS_SORT need not be the end. Use
   this index for LB_SETITEMDATA, not a counter of one's own. LB_INSERTSTRING ignores the sort
   order. */
#define LB_ADDSTRING 0x0180
#define LB_INSERTSTRING 0x0181
#define LB_DELETESTRING 0x0182
#define LB_SELITEMRANGEEX 0x0183
#define LB_RESETCONTENT 0x0184
#define LB_SETSEL 0x0185
/* For single selection only, and sends no LBN_SELCHANGE; the caller updates whatever depends on
   the choice. -1 clears the selection. Multiple-selection lists use LB_SETSEL. */
#define LB_SETCURSEL 0x0186
#define LB_GETSEL 0x0187
#define LB_GETCURSEL 0x0188
/* Has no size parameter, so get the length with LB_GETTEXTLEN first and allow one more for the
   terminator. */
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_SELECTSTRING 0x018C
#define LB_DIR 0x018D
#define LB_GETTOPINDEX 0x018E
#define LB_FINDSTRING 0x018F
#define LB_GETSELCOUNT 0x0190
#define LB_GETSELITEMS 0x0191
#define LB_SETTABSTOPS 0x0192
#define LB_GETHORIZONTALEXTENT 0x0193
#define LB_SETHORIZONTALEXTENT 0x0194
#define LB_SETCOLUMNWIDTH 0x0195
#define LB_ADDFILE 0x0196
#define LB_SETTOPINDEX 0x0197
#define LB_GETITEMRECT 0x0198
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_SELITEMRANGE 0x019B
#define LB_SETANCHORINDEX 0x019C
#define LB_GETANCHORINDEX 0x019D
#define LB_SETCARETINDEX 0x019E
#define LB_GETCARETINDEX 0x019F
#define LB_SETITEMHEIGHT 0x01A0
#define LB_GETITEMHEIGHT 0x01A1
#define LB_FINDSTRINGEXACT 0x01A2
#define LB_SETLOCALE 0x01A5
#define LB_GETLOCALE 0x01A6
/* Sets the number of items of a list with LBS_NODATA, which stores neither texts nor item data;
   the owner supplies them while drawing. */
#define LB_SETCOUNT 0x01A7
#define LB_INITSTORAGE 0x01A8
#define LB_ITEMFROMPOINT 0x01A9
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_NOREDRAW 0x0004L
#define LBS_MULTIPLESEL 0x0008L
#define LBS_OWNERDRAWFIXED 0x0010L
#define LBS_OWNERDRAWVARIABLE 0x0020L
#define LBS_HASSTRINGS 0x0040L
#define LBS_USETABSTOPS 0x0080L
#define LBS_NOINTEGRALHEIGHT 0x0100L
#define LBS_MULTICOLUMN 0x0200L
#define LBS_WANTKEYBOARDINPUT 0x0400L
#define LBS_EXTENDEDSEL 0x0800L
#define LBS_DISABLENOSCROLL 0x1000L
#define LBS_NODATA 0x2000L
#define LBS_NOSEL 0x4000L
#define LBS_COMBOBOX 0x8000L
/* Mixes list box styles with the window styles WS_VSCROLL and WS_BORDER and comes to 0x00A00003.
   Leave it out when the list must keep the order of insertion, as it includes LBS_SORT. */
#define LBS_STANDARD (LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER)

/* ---- Combo boxes ---- */
#define CB_OKAY 0
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)
/* Differs from CB_ERRSPACE and LBN_ERRSPACE, which are -2; a notification code must be compared
   with the CBN_ name. */
#define CBN_ERRSPACE (-1)
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10
#define CBS_SIMPLE 0x0001L
#define CBS_DROPDOWN 0x0002L
/* Equals CBS_SIMPLE | CBS_DROPDOWN, so the kind is read as style & 0x3. This kind has no edit
   field: setting its text doesn't put an unlisted string in it. */
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_OWNERDRAWFIXED 0x0010L
#define CBS_OWNERDRAWVARIABLE 0x0020L
#define CBS_AUTOHSCROLL 0x0040L
#define CBS_OEMCONVERT 0x0080L
#define CBS_SORT 0x0100L
#define CBS_HASSTRINGS 0x0200L
#define CBS_NOINTEGRALHEIGHT 0x0400L
#define CBS_DISABLENOSCROLL 0x0800L
#define CBS_UPPERCASE 0x2000L
#define CBS_LOWERCASE 0x4000L
#define CB_GETEDITSEL 0x0140
#define CB_LIMITTEXT 0x0141
#define CB_SETEDITSEL 0x0142
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_DIR 0x0145
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
/* Like LB_GETTEXT it copies without a limit; ask CB_GETLBTEXTLEN first. */
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_FINDSTRING 0x014C
#define CB_SELECTSTRING 0x014D
/* Doesn't send CBN_SELCHANGE, which comes from the user's choice only. During that notification
   read the entry by CB_GETCURSEL, as the edit field may still hold the old text. */
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_GETDROPPEDCONTROLRECT 0x0152
#define CB_SETITEMHEIGHT 0x0153
#define CB_GETITEMHEIGHT 0x0154
#define CB_SETEXTENDEDUI 0x0155
#define CB_GETEXTENDEDUI 0x0156
#define CB_GETDROPPEDSTATE 0x0157
#define CB_FINDSTRINGEXACT 0x0158
#define CB_SETLOCALE 0x0159
#define CB_GETLOCALE 0x015A
#define CB_GETTOPINDEX 0x015b
#define CB_SETTOPINDEX 0x015c
#define CB_GETHORIZONTALEXTENT 0x015d
#define CB_SETHORIZONTALEXTENT 0x015e
#define CB_GETDROPPEDWIDTH 0x015f
#define CB_SETDROPPEDWIDTH 0x0160
#define CB_INITSTORAGE 0x0161

/* ---- Scroll bars ---- */
#define SB_HORZ 0
/* Selects a scroll bar that is part of the window, made by WS_VSCROLL. For a scroll bar control
   pass the control's own handle with SB_CTL. */
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3
#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
/* Arrives repeatedly during a drag, SB_THUMBPOSITION once at its end. The position in the message
   has 16 bits only; for larger ranges read nTrackPos through GetScrollInfo with SIF_TRACKPOS. */
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8
#define SBS_HORZ 0x0000L
#define SBS_VERT 0x0001L
#define SIF_RANGE 0x0001
#define SIF_PAGE 0x0002
#define SIF_POS 0x0004
#define SIF_DISABLENOSCROLL 0x0008
#define SIF_TRACKPOS 0x0010
/* Comes to 0x17 and leaves out SIF_DISABLENOSCROLL (0x08), which is a request rather than a field:
   show the bar disabled instead of hiding it when there is nothing to scroll. */
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)
#define SBM_SETPOS 0x00E0
#define SBM_GETPOS 0x00E1
#define SBM_SETRANGE 0x00E2
#define SBM_SETRANGEREDRAW 0x00E6
#define SBM_GETRANGE 0x00E3
#define SBM_ENABLE_ARROWS 0x00E4
#define SBM_SETSCROLLINFO 0x00E9
#define SBM_GETSCROLLINFO 0x00EA
#define ESB_ENABLE_BOTH 0x0000
#define ESB_DISABLE_BOTH 0x0003
typedef struct tagSCROLLINFO {
  UINT cbSize;
  /* Set together with cbSize before both reading and writing; fields not named here stay
     untouched. */
  UINT fMask;
  int nMin;
  int nMax;
  /* The size of the visible part. It reduces the highest position to nMax - nPage + 1: for 0..99
     with a page of 10 that is 90, not 99. nMax is inclusive, so 100 lines give an nMax of 99. */
  UINT nPage;
  int nPos;
  int nTrackPos;
} SCROLLINFO, *LPSCROLLINFO;
typedef const SCROLLINFO *LPCSCROLLINFO;
/* Moves the thumb only; the content has to be scrolled by the program. Returns the position after
   limiting it to the range, so use that value instead of the one passed in. */
W32API_FN int WINAPI SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw);
W32API_FN BOOL WINAPI GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi);
W32API_FN int WINAPI SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw);
W32API_FN int WINAPI GetScrollPos(HWND hWnd, int nBar);
W32API_FN BOOL WINAPI SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw);
W32API_FN BOOL WINAPI GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos);
W32API_FN BOOL WINAPI ShowScrollBar(HWND hWnd, int wBar, BOOL bShow);
W32API_FN BOOL WINAPI EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows);

/* ---- Clipboard ----
   Shared by the processes of the machine ("ui/clipboard" in the machine folder).  CF_TEXT gives
   CF_UNICODETEXT and CF_OEMTEXT as well, and each of them the others. */
#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_METAFILEPICT 3
#define CF_SYLK 4
#define CF_DIF 5
#define CF_TIFF 6
#define CF_OEMTEXT 7
#define CF_DIB 8
#define CF_PALETTE 9
#define CF_PENDATA 10
#define CF_RIFF 11
#define CF_WAVE 12
#define CF_UNICODETEXT 13
#define CF_ENHMETAFILE 14
#define CF_HDROP 15
#define CF_LOCALE 16
/* Only one window can have the clipboard open, so this may fail for a moment while another has it;
   each success needs a CloseClipboard. With a NULL owner, EmptyClipboard leaves no owner and
   SetClipboardData then fails. */
W32API_FN BOOL WINAPI OpenClipboard(HWND hWndNewOwner);
W32API_FN BOOL WINAPI CloseClipboard(void);
/* Clears the formats and makes the window that opened the clipboard its owner. Call it before
   SetClipboardData. */
W32API_FN BOOL WINAPI EmptyClipboard(void);
/* The block becomes the clipboard's (the caller frees it no more). */
W32API_FN HANDLE WINAPI SetClipboardData(UINT uFormat, HANDLE hMem);
/* A block the clipboard keeps until it is emptied or closed. */
W32API_FN HANDLE WINAPI GetClipboardData(UINT uFormat);
/* Can be asked without opening the clipboard, but the content may change before the following
   OpenClipboard, so still check GetClipboardData for NULL. */
W32API_FN BOOL WINAPI IsClipboardFormatAvailable(UINT format);
W32API_FN int WINAPI CountClipboardFormats(void);
/* Starts with 0 and goes on with the format returned last; 0 ends it. As an error also gives 0,
   the last error decides. Needs the clipboard open. */
W32API_FN UINT WINAPI EnumClipboardFormats(UINT format);
W32API_FN UINT WINAPI RegisterClipboardFormatA(LPCSTR lpszFormat);
W32API_FN int WINAPI GetClipboardFormatNameA(UINT format, LPSTR lpszFormatName, int cchMaxCount);
W32API_FN HWND WINAPI GetClipboardOwner(void);
W32API_FN HWND WINAPI GetOpenClipboardWindow(void);
#define RegisterClipboardFormat RegisterClipboardFormatA
#define GetClipboardFormatName GetClipboardFormatNameA

/* ---- Hooks ----
   A hook of the whole desktop (thread id 0, with the module that holds the procedure) reaches
   every process of the machine that makes windows: the module is loaded there (its DllMain
   runs) and the procedure called at the same place in it. */
#define WH_MSGFILTER (-1)
#define WH_JOURNALRECORD 0
#define WH_JOURNALPLAYBACK 1
#define WH_KEYBOARD 2
#define WH_GETMESSAGE 3
#define WH_CALLWNDPROC 4
#define WH_CBT 5
#define WH_SYSMSGFILTER 6
#define WH_MOUSE 7
#define WH_DEBUG 9
#define WH_SHELL 10
#define WH_FOREGROUNDIDLE 11
#define WH_CALLWNDPROCRET 12
/* The low-level hooks aren't run inside other processes: the system calls back into the thread
   that installed them, which must therefore keep a message loop going. */
#define WH_KEYBOARD_LL 13
#define WH_MOUSE_LL 14
#define HC_ACTION 0
/* The message was only looked at with PM_NOREMOVE and will come again; counting it now would count
   it twice. */
#define HC_NOREMOVE 3
#define HCBT_MOVESIZE 0
#define HCBT_MINMAX 1
#define HCBT_QS 2
#define HCBT_CREATEWND 3
#define HCBT_DESTROYWND 4
#define HCBT_ACTIVATE 5
#define HCBT_CLICKSKIPPED 6
#define HCBT_KEYSKIPPED 7
#define HCBT_SYSCOMMAND 8
#define HCBT_SETFOCUS 9
/* Comes in lParam for HCBT_CREATEWND, before the window gets WM_NCCREATE, so the window can't yet
   be used as a finished one. A nonzero return from the hook prevents its creation. */
typedef struct tagCBT_CREATEWNDA {
  struct tagCREATESTRUCTA *lpcs;
  HWND hwndInsertAfter;
} CBT_CREATEWNDA, *LPCBT_CREATEWNDA;
typedef CBT_CREATEWNDA CBT_CREATEWND;
typedef struct tagCBTACTIVATESTRUCT {
  BOOL fMouse;
  HWND hWndActive;
} CBTACTIVATESTRUCT, *LPCBTACTIVATESTRUCT;
/* The members are in the reverse order of the window procedure's parameters, so don't fill it by
   position. */
typedef struct tagCWPSTRUCT {
  LPARAM lParam;
  WPARAM wParam;
  UINT message;
  HWND hwnd;
} CWPSTRUCT, *PCWPSTRUCT, *LPCWPSTRUCT;
/* With a thread id the hook watches only that thread, and for a thread of the same process the
   module may be NULL. The newest hook is called first. */
W32API_FN HHOOK WINAPI SetWindowsHookExA(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId);
W32API_FN BOOL WINAPI UnhookWindowsHookEx(HHOOK hhk);
/* Without this call hooks installed earlier no longer see the event. Return its result unless the
   event is to be blocked. */
W32API_FN LRESULT WINAPI CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam);
#define SetWindowsHookEx SetWindowsHookExA

/* ---- Help ---- */
typedef struct tagHELPINFO {
  UINT cbSize;
  int iContextType;
  int iCtrlId;
  HANDLE hItemHandle;
  DWORD_PTR dwContextId;
  /* Screen coordinates of the mouse, which need ScreenToClient before being compared with
     controls. */
  POINT MousePos;
} HELPINFO, *LPHELPINFO;

/* ---- Accelerators ---- */
typedef struct HACCEL__ *HACCEL;
W32API_FN HACCEL WINAPI LoadAcceleratorsA(HINSTANCE hInstance, LPCSTR lpTableName);
/* Must come before TranslateMessage. A nonzero result means that WM_COMMAND or WM_SYSCOMMAND was
   sent, and the message needs no further handling. The high word of wParam is 1 for a command from
   an accelerator, 0 from a menu. */
W32API_FN int WINAPI TranslateAcceleratorA(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg);
W32API_FN BOOL WINAPI DestroyAcceleratorTable(HACCEL hAccel);
#define LoadAccelerators LoadAcceleratorsA
#define TranslateAccelerator TranslateAcceleratorA

/* ---- Monitors ---- */
#define MONITOR_DEFAULTTONULL 0x00000000
/* These decide the answer when the window or point touches no monitor. With MONITOR_DEFAULTTONULL
   the result can be NULL and has to be checked. */
#define MONITOR_DEFAULTTOPRIMARY 0x00000001
#define MONITOR_DEFAULTTONEAREST 0x00000002
#define MONITORINFOF_PRIMARY 0x00000001
typedef struct tagMONITORINFO {
  /* sizeof(MONITORINFO) before GetMonitorInfoA; the call fails otherwise. */
  DWORD cbSize;
  RECT rcMonitor;
  /* The monitor without the taskbar and similar bars. Both rectangles are in virtual screen
     coordinates, so centre a window with left + (width - own width) / 2, not with the width alone. */
  RECT rcWork;
  DWORD dwFlags;
} MONITORINFO, *LPMONITORINFO;
W32API_FN HMONITOR WINAPI MonitorFromWindow(HWND hwnd, DWORD dwFlags);
W32API_FN HMONITOR WINAPI MonitorFromPoint(POINT pt, DWORD dwFlags);
W32API_FN BOOL WINAPI GetMonitorInfoA(HMONITOR hMonitor, LPMONITORINFO lpmi);
#define GetMonitorInfo GetMonitorInfoA

/* ---- Character conversion for windows (ANSI code page of the machine) ---- */
W32API_FN BOOL WINAPI CharToOemA(LPCSTR pSrc, LPSTR pDst);
/* Conversion may run in place, with the same pointer as source and destination, since these code
   pages map byte to byte. The destination otherwise needs as many bytes as the source, including
   the terminator. */
W32API_FN BOOL WINAPI OemToCharA(LPCSTR pSrc, LPSTR pDst);
#define CharToOem CharToOemA
#define OemToChar OemToCharA
/* ---- Window stations and desktops ----
   Each terminal session has "WinSta0" (desktops "Default", "Winlogon", "Disconnect"); session 0
   also "Service-0x0-3e7$" ("Default").  Opens find the calling process's session's objects and
   are checked against their security, which the processes of the machine share. */
typedef struct HWINSTA__ *HWINSTA;
/* Distinct incomplete types, so a desktop can't be passed where a window station is wanted. Both
   convert to HANDLE for GetUserObjectSecurity where HANDLE is a void pointer. */
typedef struct HDESK__ *HDESK;

#define DESKTOP_READOBJECTS 0x0001
#define DESKTOP_CREATEWINDOW 0x0002
#define DESKTOP_CREATEMENU 0x0004
#define DESKTOP_HOOKCONTROL 0x0008
#define DESKTOP_JOURNALRECORD 0x0010
#define DESKTOP_JOURNALPLAYBACK 0x0020
#define DESKTOP_ENUMERATE 0x0040
#define DESKTOP_WRITEOBJECTS 0x0080
#define DESKTOP_SWITCHDESKTOP 0x0100
#define WINSTA_ENUMDESKTOPS 0x0001
#define WINSTA_READATTRIBUTES 0x0002
#define WINSTA_ACCESSCLIPBOARD 0x0004
#define WINSTA_CREATEDESKTOP 0x0008
#define WINSTA_WRITEATTRIBUTES 0x0010
#define WINSTA_ACCESSGLOBALATOMS 0x0020
#define WINSTA_EXITWINDOWS 0x0040
#define WINSTA_ENUMERATE 0x0100
#define WINSTA_READSCREEN 0x0200
/* The sum of the nine rights above. 0x0080 isn't among them, and the standard rights, such as
   reading or changing the security, must be requested in addition. */
#define WINSTA_ALL_ACCESS 0x037F

W32API_FN HWINSTA WINAPI OpenWindowStationA(LPCSTR lpszWinSta, BOOL fInherit, ACCESS_MASK dwDesiredAccess);
W32API_FN BOOL WINAPI CloseWindowStation(HWINSTA hWinSta);
/* The handle isn't the caller's to close, unlike one from OpenWindowStationA. Save it before
   SetProcessWindowStation in order to switch back. */
W32API_FN HWINSTA WINAPI GetProcessWindowStation(void);
/* Changes the station for the whole process, and so also where OpenDesktopA looks afterwards. To
   open a desktop of another station: open the station, set it, open the desktop, then set the old
   station again. */
W32API_FN BOOL WINAPI SetProcessWindowStation(HWINSTA hWinSta);
/* A desktop of the process's window station. */
W32API_FN HDESK WINAPI OpenDesktopA(LPCSTR lpszDesktop, DWORD dwFlags, BOOL fInherit, ACCESS_MASK dwDesiredAccess);
W32API_FN BOOL WINAPI CloseDesktop(HDESK hDesktop);
/* Usually called twice: a first call with length 0 fails with ERROR_INSUFFICIENT_BUFFER and stores
   the size needed. pSIRequested is a pointer to the flags, not the flags themselves. */
W32API_FN BOOL WINAPI GetUserObjectSecurity(HANDLE hObj, PSECURITY_INFORMATION pSIRequested, PSECURITY_DESCRIPTOR pSID,
                                            DWORD nLength, LPDWORD lpnLengthNeeded);
/* Replaces the parts named by the flags as a whole. To add one entry, read the present list with
   GetUserObjectSecurity, build an extended copy and set that; otherwise existing grants are
   dropped. */
W32API_FN BOOL WINAPI SetUserObjectSecurity(HANDLE hObj, PSECURITY_INFORMATION pSIRequested, PSECURITY_DESCRIPTOR pSID);
#define OpenWindowStation OpenWindowStationA
#define OpenDesktop OpenDesktopA

/* Logging off, shutting down and restarting: the request is recorded by the machine and carried
   out by the machine tool's restart.  On Windows NT the caller needs the shutdown privilege
   enabled for all but a logoff (ERROR_PRIVILEGE_NOT_HELD). */
#define EWX_LOGOFF 0x00000000
/* EWX_LOGOFF is 0, so a logoff can't be tested by its bit: it is what remains when shutdown,
   reboot and power-off are all absent. EWX_FORCE is added to one of these and lets programs lose
   unsaved data. */
#define EWX_SHUTDOWN 0x00000001
#define EWX_REBOOT 0x00000002
#define EWX_FORCE 0x00000004
#define EWX_POWEROFF 0x00000008
#define EWX_FORCEIFHUNG 0x00000010
W32API_FN BOOL WINAPI ExitWindowsEx(UINT uFlags, DWORD dwReason);

#endif
