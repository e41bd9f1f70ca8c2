/* The layer's UI driver and drawing checks, for tests and tools (not a Windows header).

   Nothing of the window system waits for a person.  Whenever the message loop of a thread has
   nothing to do (a modal dialog's loop, a message box, GetMessage), the driver takes a turn on
   the window that waits: the thread's innermost modal dialog, else its newest visible top-level
   window.  In its turn it asks, in this order: the handler set with W32UiSetHandler, the UI
   script's "dialog" lines (compat/win32/README.md, "The UI driver"), and, once no thread of
   the process has had anything to do for a while (W32UiSetDefaultDelay), it acts as a person
   who only wants to go on: Enter, then Escape, then the close box, then the window is ended.
   Every window shown and every action are written to the UI transcript. */
#ifndef W32UI_H
#define W32UI_H

#include <windows.h>

/* The window the driver's turn is for. */
typedef struct W32UiWindow {
  HWND hwnd;
  UINT nTemplate;         /* resource id of the dialog's template; 0 when none is known */
  LANGID wLanguage;       /* the template's resource language */
  BOOL bModal;            /* it runs in a modal loop */
  UINT nTurn;             /* 1 on the window's first turn, then counting */
  const char *pszCaption; /* UTF-8 */
  const char *pszClass;
} W32UiWindow;

/* Called on the window's own thread; returns TRUE when it acted (clicked, typed, ...), FALSE to
   leave the turn to the script and the defaults.  NULL removes the handler. */
typedef BOOL (*W32UiHandler)(const W32UiWindow *pWindow, void *pContext);
W32API_FN void W32UiSetHandler(W32UiHandler pfnHandler, void *pContext);

/* Runs actions of the script's form on a window of the calling thread, each one followed by
   the messages it brings: "click 5052", "type 5002 \"C:\\Programs\"", "pick 5085 #2",
   "toggle 5011 \"Antivirus/Scanner\"", "key escape" ...; several separated by ";".  Returns
   FALSE at the first action that cannot be carried out (a control that is missing, hidden or
   disabled, an item that does not exist); W32UiLastError tells why. */
W32API_FN BOOL W32UiRun(HWND hwnd, const char *pszActions);
W32API_FN const char *W32UiLastError(void);

/* The window as the transcript writes it: a "window" line and one "control" line per child
   (UTF-8).  Returns the size with the terminator; writes what fits. */
W32API_FN DWORD W32UiDescribe(HWND hwnd, char *pszOut, DWORD cbOut);
/* A window's text in UTF-8. */
W32API_FN DWORD W32UiGetText(HWND hwnd, char *pszOut, DWORD cbOut);
/* The template id and language a dialog was made from (0 when not from a resource). */
W32API_FN UINT W32UiTemplateOf(HWND hwnd, LANGID *pwLanguage);

/* Writes a window with its frame as a PNG image (host path), painted afresh; from any thread
   (the window's own thread paints it). */
W32API_FN BOOL W32UiWritePng(HWND hwnd, const char *pszPath);

/* How long every thread of the process must have had nothing to do before the driver gives a
   window its default answer (milliseconds, real time; 30 unless set). */
W32API_FN void W32UiSetDefaultDelay(DWORD dwMilliseconds);
/* Moves the pointer that GetCursorPos reports (screen coordinates). */
W32API_FN void W32UiSetCursor(int x, int y);

/* ---- Drawing checks ---- */
/* Live objects of the process: GDI objects of a type (OBJ_PEN ... OBJ_REGION, OBJ_DC with the
   memory ones, 0 for all) without the stock objects; and the window system's own. */
#define W32OBJ_ICON 0x101
#define W32OBJ_CURSOR 0x102
#define W32OBJ_MENU 0x103
#define W32OBJ_IMAGELIST 0x104
#define W32OBJ_WINDOW 0x105
W32API_FN DWORD W32LiveGdiObjects(DWORD dwType);
W32API_FN DWORD W32LiveUserObjects(DWORD dwKind);
/* Frees of handles that were no live objects (a GDI object, icon, menu or image list deleted
   twice, or never made). */
W32API_FN DWORD W32BadGdiFrees(void);
W32API_FN DWORD W32BadUserFrees(void);

/* The drawing record: bOn TRUE clears it and starts it, FALSE stops it.  Each drawing call
   appends a line "<op> dc=<control id|window class|mem|screen> ...", op one of text,
   rectangle, fillrect, framerect, patblt, bitblt, edge, icon. */
W32API_FN void W32GdiRecord(BOOL bOn);
W32API_FN DWORD W32GdiRecording(char *pszOut, DWORD cbOut);

#ifdef __cplusplus
#include <functional>
#include <string>

namespace w32ui {

inline std::string Describe(HWND hwnd) {
  std::string str(W32UiDescribe(hwnd, nullptr, 0), '\0');
  W32UiDescribe(hwnd, &str[0], DWORD(str.size()));
  str.resize(str.size() - 1);
  return str;
}

inline std::string Text(HWND hwnd) {
  std::string str(W32UiGetText(hwnd, nullptr, 0), '\0');
  W32UiGetText(hwnd, &str[0], DWORD(str.size()));
  str.resize(str.size() - 1);
  return str;
}

inline std::string Recording() {
  std::string str(W32GdiRecording(nullptr, 0), '\0');
  W32GdiRecording(&str[0], DWORD(str.size()));
  str.resize(str.size() - 1);
  return str;
}

/* A handler as a function object, for the life of the object. */
class Handler {
public:
  using Fn = std::function<bool(const W32UiWindow &)>;
  explicit Handler(Fn fn) : m_fn(std::move(fn)) { W32UiSetHandler(&Handler::Call, this); }
  ~Handler() { W32UiSetHandler(nullptr, nullptr); }
  Handler(const Handler &) = delete;
  Handler &operator=(const Handler &) = delete;

private:
  static BOOL Call(const W32UiWindow *p, void *ctx) { return static_cast<Handler *>(ctx)->m_fn(*p) ? TRUE : FALSE; }
  Fn m_fn;
};

}  // namespace w32ui
#endif

#endif
