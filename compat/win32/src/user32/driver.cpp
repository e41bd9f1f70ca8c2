// The UI driver: the turns of the windows that wait for a person, the actions a person takes
// on them, and the transcript of what was shown.  Format of the script and the transcript:
// compat/win32/README.md, "The UI driver".
#include "driver.h"
#include "controls.h"
#include "dialog.h"
#include "uidriver.h"

#include "gdi32/gdi.h"
#include "kernel32/activity.h"
#include "kernel32/clock.h"
#include "kernel32/codepage.h"

#include <commctrl.h>
#include <w32layer.h>
#include <w32ui.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctype.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

namespace w32::ws {
void SetKeyDown(int vk, bool bDown);
}

namespace w32::driver {

using namespace w32::ws;

namespace {

// Allocated once and never freed, so the mutex outlives static destruction and a thread still
// running at process exit can lock it. SeenScript keeps its map the same way.
std::mutex &HandlerLock() {
  static std::mutex *s_p = new std::mutex;
  return *s_p;
}
// Handler and context change together under HandlerLock, so that a reader never pairs an old
// function with a new context.
W32UiHandler g_pfnHandler = nullptr;
void *g_pHandlerContext = nullptr;
std::atomic<DWORD> g_dwDefaultDelay{30};
thread_local std::string t_strLastError;
std::atomic<int> g_nPngSequence{0};

// The script's state a window has seen: a line that fits may only come when the script changes.
std::map<HWND, std::string> &SeenScript() {
  // The callers hold a Guard while they touch the map. An entry lives from the window's first
  // fruitless look at the script until WindowEnds erases it.
  static auto *s_p = new std::map<HWND, std::string>;
  return *s_p;
}

struct Candidate {
  HWND hwnd = nullptr;
  bool bModal = false;
};

// The window the calling thread's turn is for: its innermost modal dialog, else its newest
// visible, enabled top-level window.
bool FindCandidate(ThreadState &t, Candidate *out) {
  // The back of the list is the innermost dialog. One that is marked ended but still listed is
  // passed over, so the turn falls to the dialog below it, or to a plain window if none is left.
  for (auto it = t.modal.rbegin(); it != t.modal.rend(); ++it) {
    Window *w = FindQuiet(*it);
    if (!w || !w->pDialog || w->pDialog->bEnded) continue;
    *out = {w->hwnd, true};
    return true;
  }
  Window *pBest = nullptr;
  // Only windows of the calling thread count, since the actions work with that thread's focus and
  // message queue. Hidden and disabled windows cannot be used by a person and are left out.
  for (Window *w : AllWindows())
    if (w->tid == t.tid && IsTopLevel(w) && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED) &&
        (!pBest || w->nSerial > pBest->nSerial))
      pBest = w;
  if (!pBest) return false;
  *out = {pBest->hwnd, false};
  return true;
}

std::string Hex4(WORD w) {
  char sz[8];
  // Six characters and the terminator fit the buffer: 0x409 becomes "0x0409".
  snprintf(sz, sizeof sz, "0x%04X", w);
  return sz;
}

std::string Quote(const std::string &s) { return "\"" + ui::EscapeText(s) + "\""; }

using ui::Utf8;

// A copy of what identifies a window, usable without the Guard and after the window is gone. An
// empty strKind means that the window was not found, which callers test instead of the handle.
struct WindowFacts {
  std::string strKind, strCaption, strClass;
  UINT nTemplate = 0;
  LANGID wLanguage = 0;
};

WindowFacts Facts(HWND hwnd) {
  WindowFacts f;
  Guard g;
  Window *w = FindQuiet(hwnd);
  if (!w) return f;
  f.strKind = w->pDialog ? "dialog" : "window";
  f.strCaption = Utf8Text(w);
  f.strClass = ClassName(w);
  f.nTemplate = w->nTemplate;
  f.wLanguage = w->wTemplateLanguage;
  return f;
}

std::string WindowFields(const WindowFacts &f) {
  // A dialog is known by its template number and language, any other window by its class. The pid
  // is left out here because only some callers need to add it.
  std::string str = f.strKind == "dialog" ? "template=" + std::to_string(f.nTemplate) + " lang=" + Hex4(f.wLanguage)
                                          : "class=" + Quote(f.strClass);
  return str;
}

std::string PidField() { return "pid=" + std::to_string(getpid()); }

// ---- What the controls show ----

// A tree item's text (UTF-8) and its state image.
std::string TreeItemText(HWND hTree, HTREEITEM h, UINT *pnStateImage = nullptr) {
  char sz[260] = "";
  TVITEMA item{};
  item.mask = TVIF_TEXT | TVIF_STATE | TVIF_HANDLE;
  item.hItem = h;
  item.pszText = sz;
  // The buffer bounds the text: a longer item text cannot come back whole, neither for the
  // transcript nor for the comparison in FindTreeItem.
  item.cchTextMax = sizeof sz;
  item.stateMask = TVIS_STATEIMAGEMASK;
  SendMessageA(hTree, TVM_GETITEMA, 0, (LPARAM)&item);
  // The state image index sits in bits 12 to 15 of the state: 0x2000 gives 2. Zero means that the
  // item has no state image.
  if (pnStateImage) *pnStateImage = (item.state & TVIS_STATEIMAGEMASK) >> 12;
  return ui::FromAnsi(sz);
}

std::string TreeItems(HWND hTree) {
  std::string str;
  // Depth first: each item is written before its children and the children before the next
  // sibling. Two blanks per level show the depth, so a root A with a child B of state image 2
  // gives "A|  B [2]".
  std::function<void(HTREEITEM, int)> walk = [&](HTREEITEM h, int nDepth) {
    for (; h; h = (HTREEITEM)SendMessageA(hTree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)h)) {
      UINT nImage = 0;
      std::string strText = TreeItemText(hTree, h, &nImage);
      if (!str.empty()) str += '|';
      str += std::string(size_t(nDepth) * 2, ' ') + strText;
      if (nImage) str += " [" + std::to_string(nImage) + "]";
      walk((HTREEITEM)SendMessageA(hTree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)h), nDepth + 1);
    }
  };
  walk((HTREEITEM)SendMessageA(hTree, TVM_GETNEXTITEM, TVGN_ROOT, 0), 0);
  return str;
}

std::string ListItems(HWND h, UINT uCount, UINT uText, UINT uTextLen, bool bStrings) {
  LRESULT n = SendMessageA(h, uCount, 0, 0);
  if (!bStrings) return std::string();
  std::string str;
  for (LRESULT i = 0; i < n; ++i) {
    // The text messages of lists and combos take no buffer size, so the length is asked first and
    // the buffer made to fit.
    LRESULT nLen = SendMessageA(h, uTextLen, WPARAM(i), 0);
    // An error comes back as a negative length and counts as an empty text. The extra byte is for
    // the terminator, which the resize below cuts off again.
    std::string s(size_t(nLen > 0 ? nLen : 0) + 1, '\0');
    SendMessageA(h, uText, WPARAM(i), (LPARAM)&s[0]);
    s.resize(strlen(s.c_str()));
    if (i) str += '|';
    str += ui::FromAnsi(s.c_str());
  }
  return str;
}

std::string ControlLine(HWND h, const std::string &strPrefix) {
  std::string strClass, strText;
  DWORD style;
  UINT id;
  bool bVisible, bEnabled;
  {
    // Everything that needs the Window itself is copied here. The messages further down go out
    // after the Guard is released, so no window procedure runs under it on their account.
    Guard g;
    Window *w = FindQuiet(h);
    if (!w) return std::string();
    strClass = ClassName(w);
    strText = Utf8Text(w);
    style = w->style;
    id = UINT(w->id);
    bVisible = ReallyVisible(w);
    bEnabled = ReallyEnabled(w);
  }
  // The id is written signed, so a static with the id 0xFFFFFFFF shows as -1.
  std::string str = "control " + strPrefix + " id=" + std::to_string(int(id)) + " class=" + Quote(strClass) + " text=" +
                    Quote(strText) + " visible=" + (bVisible ? "1" : "0") + " enabled=" + (bEnabled ? "1" : "0");
  // GetFocus answers for the calling thread only, so the focus shows up only when this runs on the
  // thread that has it.
  if (GetFocus() == h) str += " focus=1";
  if (strcasecmp(strClass.c_str(), "Button") == 0) {
    UINT k = style & BS_TYPEMASK;
    // Indexed by the button type in the style's low bits, from BS_PUSHBUTTON (0) to BS_OWNERDRAW
    // (11). The automatic variants share a name with the plain ones: 2 and 3 are both "check", 4
    // and 9 both "radio". The order must stay that of the BS_ values.
    static const char *const kKinds[] = {"push", "default", "check", "check", "radio", "check", "check", "group",
                                         "push", "radio", "push", "owner"};
    str += std::string(" kind=") + (k < 12 ? kKinds[k] : "push");
    if (k == BS_CHECKBOX || k == BS_AUTOCHECKBOX || k == BS_3STATE || k == BS_AUTO3STATE || k == BS_RADIOBUTTON ||
        k == BS_AUTORADIOBUTTON)
      str += " checked=" + std::to_string(SendMessageA(h, BM_GETCHECK, 0, 0));
  } else if (strcasecmp(strClass.c_str(), "ListBox") == 0) {
    // An owner-drawn list without LBS_HASSTRINGS holds the program's own values, not texts, and
    // asking it for a text would yield such a value. Only its count and selection are written
    // then; combo boxes follow the same rule.
    bool bStrings = !(style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) || (style & LBS_HASSTRINGS);
    str += " count=" + std::to_string(SendMessageA(h, LB_GETCOUNT, 0, 0)) +
           " sel=" + std::to_string(SendMessageA(h, LB_GETCURSEL, 0, 0));
    if (bStrings) str += " items=" + Quote(ListItems(h, LB_GETCOUNT, LB_GETTEXT, LB_GETTEXTLEN, true));
  } else if (strcasecmp(strClass.c_str(), "ComboBox") == 0) {
    bool bStrings = !(style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) || (style & CBS_HASSTRINGS);
    str += " count=" + std::to_string(SendMessageA(h, CB_GETCOUNT, 0, 0)) +
           " sel=" + std::to_string(SendMessageA(h, CB_GETCURSEL, 0, 0));
    if (bStrings) str += " items=" + Quote(ListItems(h, CB_GETCOUNT, CB_GETLBTEXT, CB_GETLBTEXTLEN, true));
  } else if (strcasecmp(strClass.c_str(), WC_TREEVIEWA) == 0) {
    str += " items=" + Quote(TreeItems(h));
    HTREEITEM hSel = (HTREEITEM)SendMessageA(h, TVM_GETNEXTITEM, TVGN_CARET, 0);
    if (hSel) str += " sel=" + Quote(TreeItemText(h, hSel));
  } else if (strcasecmp(strClass.c_str(), PROGRESS_CLASSA) == 0) {
    str += " pos=" + std::to_string(SendMessageA(h, PBM_GETPOS, 0, 0)) +
           " range=" + std::to_string(SendMessageA(h, PBM_GETRANGE, FALSE, 0));
  }
  return str;
}

// Gathers all descendants, each parent before its children. FindControl takes the first match in
// this order, and the transcript lists the controls in it.
void CollectControls(HWND hwnd, std::vector<HWND> &out) {
  std::vector<HWND> children;
  {
    Guard g;
    Window *w = FindQuiet(hwnd);
    if (!w) return;
    // The list is copied so that the recursion runs without the Guard and is not upset by children
    // that come or go. A child destroyed meanwhile simply adds no descendants.
    children = w->children;
  }
  for (HWND h : children) {
    out.push_back(h);
    CollectControls(h, out);
  }
}

// ---- Finding what an action names ----

int NamedId(const std::string &s) {
  // The position in the table is the value of the ID constant, so the order must not change. The
  // empty entry at 0 is never compared, as the loop starts at 1.
  static const char *const kNames[] = {"",      "IDOK", "IDCANCEL", "IDABORT", "IDRETRY",    "IDIGNORE",
                                       "IDYES", "IDNO", "IDCLOSE",  "IDHELP",  "IDTRYAGAIN", "IDCONTINUE"};
  for (int i = 1; i <= IDCONTINUE; ++i)
    if (strcasecmp(s.c_str(), kNames[i]) == 0) return i;
  char *pEnd;
  // Base 0 accepts decimal, hexadecimal and octal: "0x10" is 16 and "010" is 8. Text left over, as
  // in "12abc", makes it no number and gives -1.
  long n = strtol(s.c_str(), &pEnd, 0);
  return !s.empty() && *pEnd == 0 ? int(n) : -1;
}

HWND FindControl(HWND hwnd, const std::string &strRef, std::string *pError) {
  std::vector<HWND> all;
  CollectControls(hwnd, all);
  // Whatever reads as an id is looked up only as an id, so a button labelled "12" cannot be found
  // by that label. A result below zero, including a written "-1", switches to comparing texts.
  int nId = NamedId(strRef);
  for (HWND h : all) {
    // A text matches with or without its mnemonic mark: "&Save" is found as "Save" and as "&Save".
    // Hidden and disabled controls are found too; refusing them is left to CanUse.
    if (nId >= 0 ? GetDlgCtrlID(h) == nId
                 : ui::WithoutMnemonics(TextOf(h)) == strRef || Utf8(TextOf(h)) == strRef)
      return h;
  }
  *pError = "no control " + strRef;
  return nullptr;
}

// Asked before an action that a person could do only on a visible, enabled control. The "expect"
// action does not ask, so that it can check hidden and disabled controls as well.
bool CanUse(HWND h, const std::string &strRef, std::string *pError) {
  if (!IsWindowVisible(h)) {
    *pError = "control " + strRef + " is hidden";
    return false;
  }
  if (!EnabledNow(h)) {
    *pError = "control " + strRef + " is disabled";
    return false;
  }
  return true;
}

std::string ClassOf(HWND h) {
  Guard g;
  Window *w = FindQuiet(h);
  return w ? ClassName(w) : std::string();
}

// A tree item by its path of texts ("Antivirus/Scanner"), each step its text or "#n".
HTREEITEM FindTreeItem(HWND hTree, const std::string &strPath) {
  // h is always the first item of the level being searched, and each step of the path goes one
  // level down. For "Antivirus/#1" the root item "Antivirus" is found first, then nStart moves to
  // 10 and the second of its children is taken, as "#n" counts from 0.
  HTREEITEM h = (HTREEITEM)SendMessageA(hTree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
  size_t nStart = 0;
  for (;;) {
    size_t nEnd = strPath.find('/', nStart);
    std::string strStep = strPath.substr(nStart, nEnd == std::string::npos ? std::string::npos : nEnd - nStart);
    // A lone "#" is taken as a text, not as an index.
    bool bIndex = strStep.size() > 1 && strStep[0] == '#';
    long nIndex = bIndex ? strtol(strStep.c_str() + 1, nullptr, 10) : -1;
    HTREEITEM hFound = nullptr;
    for (long i = 0; h; h = (HTREEITEM)SendMessageA(hTree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)h), ++i) {
      if (bIndex ? i == nIndex : TreeItemText(hTree, h) == strStep) {
        hFound = h;
        break;
      }
    }
    // Ends at the first step that matches nothing, with null, or at the last step, with its item.
    if (!hFound || nEnd == std::string::npos) return hFound;
    h = (HTREEITEM)SendMessageA(hTree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)hFound);
    nStart = nEnd + 1;
  }
}

// The index of a list or combo item: "#n", or its text.
int FindListItem(HWND h, bool bCombo, const std::string &strItem) {
  // With three items "#2" gives 2 and "#3" gives -1. An item whose own text starts with "#" and
  // goes on cannot be named by that text, only by its index.
  if (strItem.size() > 1 && strItem[0] == '#') {
    int n = atoi(strItem.c_str() + 1);
    int nCount = int(SendMessageA(h, bCombo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
    return n >= 0 && n < nCount ? n : -1;
  }
  // The reference is UTF-8 but the ANSI messages compare texts in the ANSI code page, so it is
  // converted by way of UTF-16.
  std::u16string wide = CodePageToWide(strItem.data(), ptrdiff_t(strItem.size()), CP_UTF8);
  std::string ansi = WideToAnsi(wide.data(), ptrdiff_t(wide.size()));
  // Starting after -1 searches the whole list from the top. LB_ERR and CB_ERR are both -1, the
  // same value the index form returns for no item.
  return int(SendMessageA(h, bCombo ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT, WPARAM(-1), (LPARAM)ansi.c_str()));
}

// ---- What a person does ----

HWND DialogFor(HWND hwnd) {
  // Null for a plain window, which tells the callers to leave out the dialog manager.
  Guard g;
  Window *w = FindQuiet(hwnd);
  return w && w->pDialog ? hwnd : nullptr;
}

bool Ended(HWND hwnd) {
  Guard g;
  Window *w = FindQuiet(hwnd);
  // A dialog counts as ended from the moment it is marked, even while its window still exists. Any
  // other window ends only when it is gone.
  return !w || (w->pDialog && w->pDialog->bEnded);
}

// Handles the messages the calling thread has now, as the window's loop would.
void Pump(HWND hwnd) {
  std::shared_ptr<ThreadState> t = CurrentThread();
  HWND hDlg = DialogFor(hwnd);
  // The limit keeps a window that posts a new message for each one it handles from holding the
  // caller forever. Ended is asked before each message, since any of them may close the window.
  for (int n = 0; n < 100000 && !Ended(hwnd); ++n) {
    MSG m;
    {
      // The Guard covers only the taking of the message; it is released before the message is
      // dispatched.
      Guard g;
      if (!TakeMessage(g, *t, &m, nullptr, 0, 0, true)) break;
    }
    if (m.message == WM_QUIT) {
      // The quit message was meant for the program's own loop, so it is posted again with its exit
      // code and the pumping stops.
      PostQuitMessage(int(m.wParam));
      break;
    }
    if (!(hDlg && IsDialogMessageA(hDlg, &m))) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
}

void MouseButton(HWND hTarget, POINT ptClient, bool bRight, bool bDouble) {
  POINT pt = ptClient;
  ClientToScreen(hTarget, &pt);
  // The cursor is moved first, so that a window procedure that asks for its position while
  // handling the button finds the point of the click.
  W32UiSetCursor(pt.x, pt.y);
  LPARAM lp = MAKELPARAM(ptClient.x, ptClient.y);
  UINT down = bRight ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, up = bRight ? WM_RBUTTONUP : WM_LBUTTONUP;
  WPARAM mk = bRight ? MK_RBUTTON : MK_LBUTTON;
  SendMessageA(hTarget, down, mk, lp);
  SendMessageA(hTarget, up, 0, lp);
  // A double click is four messages, as on Windows: down, up, double click, up. The window thus
  // gets a full single click before the double one.
  if (bDouble) {
    SendMessageA(hTarget, bRight ? WM_RBUTTONDBLCLK : WM_LBUTTONDBLCLK, mk, lp);
    SendMessageA(hTarget, up, 0, lp);
  }
}

// A click at a control's point, on whatever window is there for the mouse (a static without
// SS_NOTIFY lets it through to its dialog).
void ClickAt(HWND hCtl, POINT ptClient, bool bRight, bool bDouble) {
  POINT pt = ptClient;
  ClientToScreen(hCtl, &pt);
  HWND hTarget = WindowFromPoint(pt);
  // With no window at that point the control itself gets the click.
  if (!hTarget) hTarget = hCtl;
  POINT local = pt;
  ScreenToClient(hTarget, &local);
  MouseButton(hTarget, local, bRight, bDouble);
}

POINT Centre(HWND h) {
  RECT rc;
  GetClientRect(h, &rc);
  // A client rectangle starts at 0,0, so half of right and bottom is the middle.
  return {rc.right / 2, rc.bottom / 2};
}

struct Key {
  WORD vk = 0;
  bool bShift = false, bCtrl = false, bAlt = false;
};

// Takes modifiers off the front one by one and looks up what remains: "ctrl+shift+a" sets two
// flags and ends with the key A. On failure the modifiers already read stay set in k, so k counts
// only when the result is true.
bool ParseKey(std::string s, Key *k) {
  for (;;) {
    size_t n = s.find('+');
    // A plus sign at the very start or end is no separator. Such a text goes on to the lookups
    // below, where nothing matches it.
    if (n == std::string::npos || n == 0 || n + 1 >= s.size()) break;
    std::string mod = s.substr(0, n);
    if (strcasecmp(mod.c_str(), "shift") == 0) k->bShift = true;
    else if (strcasecmp(mod.c_str(), "ctrl") == 0) k->bCtrl = true;
    else if (strcasecmp(mod.c_str(), "alt") == 0) k->bAlt = true;
    else return false;
    s = s.substr(n + 1);
  }
  static const struct {
    const char *psz;
    WORD vk;
  } kNames[] = {{"enter", VK_RETURN}, {"return", VK_RETURN}, {"escape", VK_ESCAPE}, {"esc", VK_ESCAPE},
                {"tab", VK_TAB},      {"space", VK_SPACE},   {"up", VK_UP},         {"down", VK_DOWN},
                {"left", VK_LEFT},    {"right", VK_RIGHT},   {"home", VK_HOME},     {"end", VK_END},
                {"pgup", VK_PRIOR},   {"pgdn", VK_NEXT},     {"delete", VK_DELETE}, {"del", VK_DELETE},
                {"backspace", VK_BACK}, {"insert", VK_INSERT}};
  for (const auto &e : kNames)
    if (strcasecmp(s.c_str(), e.psz) == 0) {
      k->vk = e.vk;
      return true;
    }
  // F1 to F12; "f5" becomes VK_F1 + 4. A single "f" is too short for this branch and becomes the
  // letter key.
  if ((s[0] == 'f' || s[0] == 'F') && s.size() > 1 && atoi(s.c_str() + 1) >= 1 && atoi(s.c_str() + 1) <= 12) {
    k->vk = WORD(VK_F1 + atoi(s.c_str() + 1) - 1);
    return true;
  }
  if (s.size() == 1 && isalnum((unsigned char)s[0])) {
    // The virtual keys of letters and digits are their upper-case ASCII codes. A capital letter
    // stands for the key with Shift, so "A" equals "shift+a".
    k->vk = WORD(toupper((unsigned char)s[0]));
    if (isupper((unsigned char)s[0])) k->bShift = true;
    return true;
  }
  return false;
}

// A key pressed and let go, through the loop's dialog manager as real input would go.
void PressKey(HWND hwnd, const Key &k) {
  HWND hFocus = GetFocus();
  // The key goes to the control with the focus if it belongs to this window; otherwise the window
  // itself takes it, so that a key never reaches another window.
  if (!hFocus || (hFocus != hwnd && !IsChild(hwnd, hFocus))) hFocus = hwnd;
  HWND hDlg = DialogFor(hwnd);
  // The modifiers are set before the messages go out and stay so until the pump below is done,
  // because the translation into characters depends on them.
  SetKeyDown(VK_SHIFT, k.bShift);
  SetKeyDown(VK_CONTROL, k.bCtrl);
  SetKeyDown(VK_MENU, k.bAlt);
  // With Alt held the key goes out as a system key, which is what menus and mnemonics listen for.
  for (UINT msg : {UINT(k.bAlt ? WM_SYSKEYDOWN : WM_KEYDOWN), UINT(k.bAlt ? WM_SYSKEYUP : WM_KEYUP)}) {
    // In lParam the low word is the repeat count, 1. The release also sets bit 30, the key was
    // down before, and bit 31, the key is being let go.
    MSG m{hFocus, msg, k.vk, LPARAM(msg == WM_KEYUP || msg == WM_SYSKEYUP ? 0xC0000001 : 1), GetTickCount(), {}};
    GetCursorPos(&m.pt);
    if (!(hDlg && IsDialogMessageA(hDlg, &m))) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    // The press may have destroyed the window that had the focus, as Enter can do in a dialog. The
    // release is then left out, but the modifiers are still cleared below.
    if (!IsWindow(hFocus)) break;
  }
  // A character the key made waits in the queue: handle it while the keys are still down.
  Pump(hwnd);
  SetKeyDown(VK_SHIFT, false);
  SetKeyDown(VK_CONTROL, false);
  SetKeyDown(VK_MENU, false);
}

void Focus(HWND hwnd, HWND hCtl) {
  if (HWND hDlg = DialogFor(hwnd)) DialogSetFocus(hDlg, hCtl);
  else SetFocus(hCtl);
}

// The character keys of a text (UTF-8) in the ANSI code page, one WM_CHAR per byte.
void TypeText(HWND hTarget, const std::string &strText) {
  std::u16string wide = CodePageToWide(strText.data(), ptrdiff_t(strText.size()), CP_UTF8);
  std::string ansi = WideToAnsi(wide.data(), ptrdiff_t(wide.size()));
  for (char c : ansi) {
    // Enter yields a carriage return, so from "\r\n" only the first is sent.
    if (c == '\n') continue;
    // Through BYTE a character above 0x7F keeps its value where char is signed: 0xE4 stays 0xE4
    // instead of being extended to a huge number.
    SendMessageA(hTarget, WM_CHAR, WPARAM(BYTE(c)), 1);
  }
}

std::string PngPath(const std::string &strName) {
  // An absolute path is used as it is. A relative one goes below W32_UI_PNG_DIR, or stays relative
  // to the current directory if that is not set.
  if (strName.empty() || strName[0] == '/') return strName;
  const char *pszDir = getenv("W32_UI_PNG_DIR");
  return pszDir && *pszDir ? std::string(pszDir) + "/" + strName : strName;
}

bool Expect(HWND hCtl, const ui::ScriptLine &a, std::string *pError) {
  // Values are compared as strings, so a flag must be written as "1" or "0". The first mismatch
  // ends the check and is the one reported; without options the check succeeds.
  for (const auto &opt : a.options) {
    std::string strHave;
    const std::string &key = opt.first;
    std::string strClass = ClassOf(hCtl);
    bool bList = strcasecmp(strClass.c_str(), "ListBox") == 0, bCombo = strcasecmp(strClass.c_str(), "ComboBox") == 0;
    if (key == "text") strHave = Utf8(TextOf(hCtl));
    else if (key == "visible") strHave = IsWindowVisible(hCtl) ? "1" : "0";
    else if (key == "enabled") strHave = EnabledNow(hCtl) ? "1" : "0";
    else if (key == "checked") strHave = std::to_string(SendMessageA(hCtl, BM_GETCHECK, 0, 0));
    else if (key == "focus") strHave = GetFocus() == hCtl ? "1" : "0";
    else if (key == "count") strHave = std::to_string(SendMessageA(hCtl, bCombo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
    else if (key == "sel" && (bList || bCombo)) strHave = std::to_string(SendMessageA(hCtl, bCombo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
    else {
      *pError = "expect: unknown property " + key;
      return false;
    }
    if (strHave != opt.second) {
      *pError = "expect " + key + "=" + opt.second + ", is " + strHave;
      return false;
    }
  }
  return true;
}

// Carries out one action on a window; "" or what went wrong.
std::string Execute(HWND hwnd, const ui::ScriptLine &a) {
  const std::string &verb = a.strKind;
  const std::vector<std::string> &w = a.words;
  std::string strError;
  // Finds the control named by word i. On null strError is already filled, so the callers can
  // return it as it is.
  auto control = [&](size_t i) -> HWND {
    if (i >= w.size()) {
      strError = verb + ": which control?";
      return nullptr;
    }
    return FindControl(hwnd, w[i], &strError);
  };
  if (verb == "click" || verb == "dblclick" || verb == "rclick" || verb == "check" || verb == "uncheck") {
    HWND h = control(0);
    if (!h || !CanUse(h, w[0], &strError)) return strError;
    // A group box has the class Button too, but there is nothing to press on it, so it is treated
    // like any other control.
    bool bButton = strcasecmp(ClassOf(h).c_str(), "Button") == 0 && (StyleOf(h) & BS_TYPEMASK) != BS_GROUPBOX;
    if (verb == "check" || verb == "uncheck") {
      if (!bButton) return verb + ": " + w[0] + " is no button";
      bool bChecked = SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED;
      // Clicked only if the state differs, so "check" on a checked box does nothing and sends the
      // program no notification. The indeterminate state of a three-state box counts as not
      // checked.
      if (bChecked != (verb == "check")) SendMessageA(h, BM_CLICK, 0, 0);
      return std::string();
    }
    if (verb == "click" && bButton) {
      // A plain click on a button needs no coordinates. Double and right clicks, and clicks on
      // other controls, go through the mouse below.
      SendMessageA(h, BM_CLICK, 0, 0);
      return std::string();
    }
    ClickAt(h, Centre(h), verb == "rclick", verb == "dblclick");
    return std::string();
  }
  if (verb == "focus") {
    HWND h = control(0);
    if (!h || !CanUse(h, w[0], &strError)) return strError;
    Focus(hwnd, h);
    return std::string();
  }
  if (verb == "type") {
    HWND h = control(0);
    if (!h || !CanUse(h, w[0], &strError)) return strError;
    if (w.size() < 2) return "type: what text?";
    // A person clicks into the field, selects what is there and types over it.
    HWND hTarget = h;
    if (strcasecmp(ClassOf(h).c_str(), "ComboBox") == 0) {
      // The typing goes to the combo box's edit field, its first child. A combo box without a
      // child has nowhere to type.
      HWND hEdit = GetWindow(h, GW_CHILD);
      if (!hEdit) return "type: " + w[0] + " takes no text";
      hTarget = hEdit;
    }
    Focus(hwnd, hTarget);
    // Selects the whole old text, so that the first character typed replaces it.
    SendMessageA(hTarget, EM_SETSEL, 0, -1);
    TypeText(hTarget, w[1]);
    return std::string();
  }
  if (verb == "key") {
    Key k;
    if (w.empty() || !ParseKey(w[0], &k)) return "key: unknown key " + (w.empty() ? std::string() : w[0]);
    // The optional second word names the control that gets the focus before the key; without it
    // the key goes where the focus already is.
    if (w.size() > 1) {
      HWND h = FindControl(hwnd, w[1], &strError);
      if (!h || !CanUse(h, w[1], &strError)) return strError;
      Focus(hwnd, h);
    }
    PressKey(hwnd, k);
    return std::string();
  }
  if (verb == "pick" || verb == "toggle" || verb == "expand") {
    HWND h = control(0);
    if (!h || !CanUse(h, w[0], &strError)) return strError;
    if (w.size() < 2) return verb + ": which item?";
    std::string strClass = ClassOf(h);
    if (strcasecmp(strClass.c_str(), WC_TREEVIEWA) == 0) {
      HTREEITEM hItem = FindTreeItem(h, w[1]);
      if (!hItem) return verb + ": no item " + w[1];
      // The item is scrolled into view first, because the rectangle asked for next is used as a
      // point to click inside the client area.
      SendMessageA(h, TVM_ENSUREVISIBLE, 0, (LPARAM)hItem);
      // The rectangle serves both ways: left carries the wanted part in (0 for pick, 1 for toggle,
      // 2 for expand) and the tree view writes that part's rectangle over it. An empty rectangle
      // means that the item lacks the part.
      RECT r{verb == "pick" ? 0 : verb == "toggle" ? 1 : 2, 0, 0, 0};
      if (!SendMessageA(h, WM_W32_ITEMPART, (WPARAM)hItem, (LPARAM)&r) || IsRectEmpty(&r))
        return verb + ": item " + w[1] + " has no such part";
      MouseButton(h, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}, false, false);
      return std::string();
    }
    if (verb != "pick") return verb + ": " + w[0] + " is no tree view";
    if (strcasecmp(strClass.c_str(), "ListBox") == 0) {
      int i = FindListItem(h, false, w[1]);
      if (i < 0) return "pick: no item " + w[1];
      RECT r;
      SendMessageA(h, LB_GETITEMRECT, WPARAM(i), (LPARAM)&r);
      RECT rc;
      GetClientRect(h, &rc);
      // Not fully in view: the list is scrolled, and the rectangle has to be asked for again
      // because the item has moved.
      if (r.top < 0 || r.bottom > rc.bottom) {
        SendMessageA(h, LB_SETTOPINDEX, WPARAM(i), 0);  // a person scrolls to it first
        SendMessageA(h, LB_GETITEMRECT, WPARAM(i), (LPARAM)&r);
      }
      // The bottom is limited to the client area, so that the point stays inside it for an item
      // taller than the list: an item from 0 to 60 in a list 40 high is clicked at 20.
      MouseButton(h, POINT{(r.left + r.right) / 2, (r.top + std::min(r.bottom, rc.bottom)) / 2}, false,
                  a.Option("double") != nullptr);
      return std::string();
    }
    if (strcasecmp(strClass.c_str(), "ComboBox") == 0) {
      int i = FindListItem(h, true, w[1]);
      if (i < 0) return "pick: no item " + w[1];
      SendMessageA(h, WM_W32_PICKITEM, WPARAM(i), 0);
      return std::string();
    }
    return "pick: " + w[0] + " has no items";
  }
  if (verb == "close") {
    // The command goes to the top-level window even when hwnd is a child. It is the one the title
    // bar's close button sends, so the program can still refuse to close.
    HWND hRoot = GetAncestor(hwnd, GA_ROOT);
    SendMessageA(hRoot, WM_SYSCOMMAND, SC_CLOSE, 0);
    return std::string();
  }
  if (verb == "png") {
    if (w.empty()) return "png: which file?";
    return W32UiWritePng(hwnd, PngPath(w[0]).c_str()) ? std::string() : "png: cannot write " + w[0];
  }
  if (verb == "wait") {
    DWORD dw = w.empty() ? 0 : DWORD(strtoul(w[0].c_str(), nullptr, 10));
    if (ClockIsReal()) {
      DWORD dwEnd = GetTickCount() + dw;
      // The signed difference stays right when the 32-bit tick count wraps around during the wait.
      // The wait ends early once the window has ended.
      while (int(dwEnd - GetTickCount()) > 0 && !Ended(hwnd)) {
        Pump(hwnd);
        usleep(2000);
      }
    } else {
      // Time passes in steps, so that the timers on the way fire in order.
      for (DWORD done = 0; done < dw && !Ended(hwnd); done += std::min<DWORD>(10, dw - done)) {
        // A wait of 25 moves the clock by 10, 10 and 5, with the messages handled after each step.
        W32AdvanceClock(std::min<DWORD>(10, dw - done));
        Pump(hwnd);
      }
    }
    return std::string();
  }
  if (verb == "expect") {
    HWND h = control(0);
    if (!h) return strError;
    return Expect(h, a, &strError) ? std::string() : strError;
  }
  return "unknown action " + verb;
}

// The actions of a line: its text from the first word on, cut at the ";" outside quotes.
std::vector<std::string> SplitActions(const std::string &str) {
  std::vector<std::string> out;
  std::string cur;
  bool bQuote = false;
  for (size_t i = 0; i < str.size(); ++i) {
    char c = str[i];
    // Inside quotes a backslash and the character after it are copied together, so an escaped
    // quote does not end the quoted text. The escapes stay in the action for the parser of the
    // line to read.
    if (c == '\\' && bQuote && i + 1 < str.size()) {
      cur += c;
      cur += str[++i];
      continue;
    }
    if (c == '"') bQuote = !bQuote;
    if (c == ';' && !bQuote) {
      out.push_back(cur);
      cur.clear();
      continue;
    }
    cur += c;
  }
  out.push_back(cur);
  std::vector<std::string> trimmed;
  for (std::string &s : out) {
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t\r");
    // Blanks around an action are cut and empty actions dropped: "click 1;; key enter;" gives two.
    if (a != std::string::npos) trimmed.push_back(s.substr(a, b - a + 1));
  }
  return trimmed;
}

std::string RunOne(HWND hwnd, const std::string &strAction, const std::string &strBy) {
  ui::ScriptLine a;
  std::string strError;
  if (!ui::ParseScriptLine(strAction, a)) strError = "no action";
  // Read before the action runs, since the action may destroy the window and the transcript line
  // still has to name it.
  WindowFacts f = Facts(hwnd);
  {
    activity::Busy busy;
    if (strError.empty()) strError = Execute(hwnd, a);
  }
  // "action pid=.. template=252 do="click 5052" by=script:7 [error="..."]"
  std::vector<ui::Field> fields;
  if (f.strKind == "dialog") fields.push_back({"template", std::to_string(f.nTemplate)});
  else fields.push_back({"class", f.strClass, true});
  fields.push_back({"do", strAction, true});
  fields.push_back({"by", strBy});
  if (!strError.empty()) fields.push_back({"error", strError, true});
  // Written for failed actions as well, and after the action, so lines that the action itself
  // causes, such as a new dialog, come before it.
  ui::WriteTranscript("action", fields);
  return strError;
}

void WriteShown(HWND hwnd) {
  WindowFacts f = Facts(hwnd);
  std::vector<ui::Field> fields;
  if (f.strKind == "dialog") {
    fields = {{"template", std::to_string(f.nTemplate)}, {"lang", Hex4(f.wLanguage)}, {"caption", f.strCaption, true}};
  } else {
    fields = {{"class", f.strClass, true}, {"caption", f.strCaption, true}};
  }
  fields.push_back({"state", "shown"});
  ui::WriteTranscript(f.strKind, fields);
  std::vector<HWND> controls;
  CollectControls(hwnd, controls);
  std::string strPrefix = WindowFields(f);
  for (HWND h : controls) {
    // A control destroyed since the list was made gives an empty line, which the length test
    // drops. The 8 is the length of "control ".
    std::string line = ControlLine(h, strPrefix);
    // WriteTranscript adds the kind and the pid: the rest of the line follows them.
    if (line.size() > 8) ui::WriteTranscriptLine("control", line.substr(8));
  }
}

bool IsDefaultTarget(ThreadState &me) {
  Guard g;
  // nDefaultWait holds the serial of the window a thread waits for, 0 if it waits for none. Only
  // the highest among the living threads may act: with threads waiting on windows 12 and 15, the
  // default goes to 15 and the other one waits.
  uint64_t nMax = 0;
  for (auto &t : AllThreads())
    if (t->bAlive) nMax = std::max(nMax, t->nDefaultWait);
  return me.nDefaultWait != 0 && me.nDefaultWait == nMax;
}

bool ScriptMayFit(HWND hwnd) {
  std::string stamp = ui::ScriptStamp();
  if (stamp.empty()) return false;
  Guard g;
  auto &seen = SeenScript();
  auto it = seen.find(hwnd);
  // A window that has not looked yet always may. One that has looked in vain is let through again
  // only when the stamp differs, which saves reading the script on each turn.
  return it == seen.end() || it->second != stamp;
}

void NoteScriptSeen(HWND hwnd) {
  std::string stamp = ui::ScriptStamp();
  Guard g;
  SeenScript()[hwnd] = stamp;
}

// Every option given must hold, and one left out fits any window. Numbers may be decimal or
// hexadecimal, the class must be equal apart from case, and the caption needs only to contain the
// text, in the same case.
bool LineFits(HWND hwnd, const ui::ScriptLine &line) {
  WindowFacts f = Facts(hwnd);
  if (const std::string *p = line.Option("template")) {
    if (f.strKind != "dialog" || strtoul(p->c_str(), nullptr, 0) != f.nTemplate) return false;
  }
  if (const std::string *p = line.Option("lang")) {
    if (strtoul(p->c_str(), nullptr, 0) != f.wLanguage) return false;
  }
  if (const std::string *p = line.Option("class")) {
    if (strcasecmp(p->c_str(), f.strClass.c_str()) != 0) return false;
  }
  if (const std::string *p = line.Option("caption")) {
    if (f.strCaption.find(*p) == std::string::npos) return false;
  }
  if (const std::string *p = line.Option("match")) {
    // "match" is satisfied by the caption or by the text of any one control, hidden ones included.
    bool bFound = f.strCaption.find(*p) != std::string::npos;
    std::vector<HWND> controls;
    CollectControls(hwnd, controls);
    for (HWND h : controls)
      if (!bFound) bFound = Utf8(TextOf(h)).find(*p) != std::string::npos;
    if (!bFound) return false;
  }
  // A line without actions never fits, so it cannot use up a window's turn.
  return !line.strRest.empty();
}

}  // namespace

std::string Describe(HWND hwnd) {
  WindowFacts f = Facts(hwnd);
  // The window is gone: the result is empty, not a line with empty fields.
  if (f.strKind.empty()) return std::string();
  std::string str = f.strKind + " " + PidField() + " " + WindowFields(f) + " caption=" + Quote(f.strCaption) + "\n";
  std::vector<HWND> controls;
  CollectControls(hwnd, controls);
  std::string strPrefix = PidField() + " " + WindowFields(f);
  for (HWND h : controls) str += ControlLine(h, strPrefix) + "\n";
  return str;
}

void WriteInitialPng(HWND hwnd, const char *pszName) {
  const char *pszDir = getenv("W32_UI_PNG_DIR");
  if (!pszDir || !*pszDir) return;
  WindowFacts f = Facts(hwnd);
  char sz[128];
  // The number orders the pictures of a process and the pid keeps apart processes that share the
  // directory. The seventh picture, of template 252 in language 0x0409, is
  // "0007-1234-t252-0409.png" for the pid 1234.
  int n = ++g_nPngSequence;
  if (pszName)
    snprintf(sz, sizeof sz, "%04d-%d-%s.png", n, int(getpid()), pszName);
  else if (f.strKind == "dialog")
    snprintf(sz, sizeof sz, "%04d-%d-t%u-%04X.png", n, int(getpid()), f.nTemplate, f.wLanguage);
  else
    snprintf(sz, sizeof sz, "%04d-%d-%s.png", n, int(getpid()), f.strClass.c_str());
  RenderToPng(hwnd, std::string(pszDir) + "/" + sz);
}

bool CallHandler(const W32UiWindow *pInfo) {
  W32UiHandler pfn;
  void *pContext;
  {
    // The pair is copied and the lock released before the call, because the handler may itself
    // call W32UiSetHandler, which would deadlock on a mutex still held.
    std::lock_guard<std::mutex> lock(HandlerLock());
    pfn = g_pfnHandler;
    pContext = g_pHandlerContext;
  }
  if (!pfn) return false;
  activity::Busy busy;
  return pfn(pInfo, pContext) != FALSE;
}

// Takes at most one step for the thread's current window and returns whether it did. The sources
// are asked in a fixed order: actions left over from a script line, the handler, a new script
// line, the default. False means that there is no window to act on or that the default is not yet
// due.
bool Turn() {
  std::shared_ptr<ThreadState> t = CurrentThread();
  Candidate c;
  bool bFirst = false;
  std::string strPending;
  std::string strSource;
  UINT nTurn = 0;
  {
    Guard g;
    if (!FindCandidate(*t, &c)) {
      // Without a window the thread must no longer count in IsDefaultTarget, or its old serial
      // could hold back the others.
      t->nDefaultWait = 0;
      return false;
    }
    // Found for certain, as the Guard has been held since FindCandidate chose it. Later blocks
    // look the window up again, because it may be gone once the Guard was released.
    Window *w = FindQuiet(c.hwnd);
    if (!w->nTurns) bFirst = true;
    nTurn = ++w->nTurns;
    if (!w->pendingActions.empty()) {
      strPending = w->pendingActions.front();
      // Removed before it runs, so that an action which leads back into Turn does not find itself
      // in the list again.
      w->pendingActions.erase(w->pendingActions.begin());
      strSource = w->strActionSource;
    }
  }
  // On the first turn the window is recorded before anything acts on it, so the transcript and the
  // picture show it as it first appeared.
  if (bFirst) {
    activity::Busy busy;
    WriteShown(c.hwnd);
    WriteInitialPng(c.hwnd);
  }
  // The rest of a script line, one action per turn.
  if (!strPending.empty()) {
    if (!RunOne(c.hwnd, strPending, strSource).empty()) {
      Guard g;
      if (Window *w = FindQuiet(c.hwnd)) w->pendingActions.clear();  // the rest of the line is dropped
    }
    return true;
  }
  // The handler of the test.
  {
    WindowFacts f = Facts(c.hwnd);
    // The strings point into f and are valid only during the call.
    W32UiWindow info{c.hwnd, f.nTemplate, f.wLanguage, c.bModal ? TRUE : FALSE, nTurn, f.strCaption.c_str(),
                     f.strClass.c_str()};
    if (CallHandler(&info)) {
      Guard g;
      if (Window *w = FindQuiet(c.hwnd)) w->strActionSource = "handler";
      return true;
    }
  }
  // A line of the script for this window.
  if (ScriptMayFit(c.hwnd)) {
    std::optional<ui::ScriptLine> line;
    {
      activity::Busy busy;
      line = ui::TakeScriptLine("dialog", [&](const ui::ScriptLine &l) { return LineFits(c.hwnd, l); });
    }
    if (line) {
      std::vector<std::string> actions = SplitActions(line->strRest);
      std::string strBy = "script:" + std::to_string(line->nLine);
      {
        Guard g;
        if (Window *w = FindQuiet(c.hwnd)) {
          // The actions are only stored here. The first of them runs on the next turn, which finds
          // them before it asks the handler or the script.
          w->pendingActions = actions;
          w->strActionSource = strBy;
        }
      }
      return true;
    }
    NoteScriptSeen(c.hwnd);
  }
  // Nobody answers: once the whole process waits, the absent person's default.
  uint64_t nSerial;
  {
    Guard g;
    Window *w = FindQuiet(c.hwnd);
    if (!w) return false;
    nSerial = w->nSerial;
    // Recorded before the test below, so that other threads can already see in IsDefaultTarget
    // which window this one waits for.
    t->nDefaultWait = nSerial;
  }
  if (!activity::Quiet(g_dwDefaultDelay) || !IsDefaultTarget(*t)) return false;
  int nStage;
  {
    Guard g;
    Window *w = FindQuiet(c.hwnd);
    if (!w) return false;
    // Each default tried moves the window one stage on: Enter, then Escape, then close. If it
    // survives all three, the next time it is ended by force.
    nStage = w->nDefaultStage++;
    w->strActionSource = "default";
    t->nDefaultWait = 0;
  }
  static const char *const kDefaults[] = {"key enter", "key escape", "close"};
  if (nStage < 3) {
    RunOne(c.hwnd, kDefaults[nStage], "default");
    return true;
  }
  // Still there: the window is ended for the person.
  ui::WriteTranscript("action", {{"do", "end", true}, {"by", "default"}, {"error", "the window did not close", true}});
  bool bDialog;
  {
    Guard g;
    Window *w = FindQuiet(c.hwnd);
    // Only a modal dialog has a caller waiting for a result, so only that one is ended with
    // IDCANCEL; anything else is destroyed.
    bDialog = w && w->pDialog && c.bModal;
  }
  if (bDialog) EndDialog(c.hwnd, IDCANCEL);
  else DestroyWindow(c.hwnd);
  return true;
}

// Has to be called while the window can still be found; otherwise nothing is written.
void WindowEnds(HWND hwnd, INT_PTR nResult) {
  WindowFacts f = Facts(hwnd);
  if (f.strKind.empty()) return;
  std::string strBy;
  {
    Guard g;
    Window *w = FindQuiet(hwnd);
    // Names whoever acted last on the window: a script line, the handler or the default. If none
    // of them did, the program closed it by itself.
    strBy = w && !w->strActionSource.empty() ? w->strActionSource : "program";
    // The handle may be used again for a new window, which must not inherit the note that it has
    // already seen the script.
    SeenScript().erase(hwnd);
  }
  ui::WriteTranscript(f.strKind, {{"template", std::to_string(f.nTemplate)},
                                  {"lang", Hex4(f.wLanguage)},
                                  {"caption", f.strCaption, true},
                                  {"result", std::to_string(long(nResult))},
                                  {"by", strBy}});
}

}  // namespace w32::driver

using namespace w32;
using namespace w32::driver;

// A null handler switches the calls off; the turns then go straight on to the script.
W32API_FN void W32UiSetHandler(W32UiHandler pfnHandler, void *pContext) {
  std::lock_guard<std::mutex> lock(HandlerLock());
  g_pfnHandler = pfnHandler;
  g_pHandlerContext = pContext;
}

W32API_FN void W32UiSetDefaultDelay(DWORD dwMilliseconds) { g_dwDefaultDelay = dwMilliseconds; }

// Runs the actions in order and stops at the first that fails, leaving its message for
// W32UiLastError.
W32API_FN BOOL W32UiRun(HWND hwnd, const char *pszActions) {
  t_strLastError.clear();
  if (!pszActions || !IsWindow(hwnd)) {
    t_strLastError = "no window";
    return FALSE;
  }
  // Focus and the message queue belong to a thread, so the actions work only from the window's own
  // one.
  if (GetWindowThreadProcessId(hwnd, nullptr) != GetCurrentThreadId()) {
    t_strLastError = "not the window's thread";
    return FALSE;
  }
  for (const std::string &strAction : SplitActions(pszActions)) {
    // Checked before each action, so a window that closes on the last one is a success, while
    // actions left over after it are an error.
    if (!IsWindow(hwnd) || Ended(hwnd)) {
      t_strLastError = "the window is gone before: " + strAction;
      return FALSE;
    }
    std::string strError = RunOne(hwnd, strAction, "handler");
    if (!strError.empty()) {
      t_strLastError = strError;
      return FALSE;
    }
    // Handles what the action has posted, so that the next one meets the window in its new state.
    Pump(hwnd);
  }
  return TRUE;
}

// The text belongs to the calling thread, and the pointer is good only until that thread's next
// W32UiRun.
W32API_FN const char *W32UiLastError(void) { return t_strLastError.c_str(); }

W32API_FN DWORD W32UiDescribe(HWND hwnd, char *pszOut, DWORD cbOut) {
  std::string str = Describe(hwnd);
  if (pszOut && cbOut) snprintf(pszOut, cbOut, "%s", str.c_str());
  // The size needed with the terminator, even when the buffer was too small and the text cut. A
  // call without a buffer thus asks for the size; a window that is gone gives 1.
  return DWORD(str.size() + 1);
}

W32API_FN DWORD W32UiGetText(HWND hwnd, char *pszOut, DWORD cbOut) {
  std::string str;
  {
    Guard g;
    if (Window *w = FindQuiet(hwnd)) str = Utf8Text(w);
  }
  if (pszOut && cbOut) snprintf(pszOut, cbOut, "%s", str.c_str());
  // Counted in UTF-8 bytes with the terminator, whatever fitted: a text of three ASCII characters
  // gives 4.
  return DWORD(str.size() + 1);
}

W32API_FN UINT W32UiTemplateOf(HWND hwnd, LANGID *pwLanguage) {
  Guard g;
  Window *w = FindQuiet(hwnd);
  // The language is written in any case, as 0 for an unknown window, so the caller never reads an
  // unset value.
  if (pwLanguage) *pwLanguage = w ? w->wTemplateLanguage : 0;
  return w ? w->nTemplate : 0;
}

W32API_FN BOOL W32UiWritePng(HWND hwnd, const char *pszPath) {
  if (!pszPath || !IsWindow(hwnd)) return FALSE;
  std::string strPath = pszPath;
  // The message carries the address of a string in this frame, so it has to be sent and not
  // posted: the string must live until the window has handled it.
  return Send(hwnd, WM_W32_RENDER, 0, (LPARAM)&strPath) ? TRUE : FALSE;
}
