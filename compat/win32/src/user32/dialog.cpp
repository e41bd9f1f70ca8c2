// Dialog boxes: templates, creating dialogs and their controls, the modal loop, the default
// dialog procedure and the functions on dialog items.
//
// A template's coordinates are dialog units of its font: a horizontal unit is a quarter of the
// font's average character width (the width of the 52 letters of the alphabet over 26, rounded
// up to whole halves as Windows does), a vertical one an eighth of its height.  WM_INITDIALOG
// that returns TRUE puts the focus on the first control with WS_TABSTOP, whatever the dialog
// procedure did with the focus before.
#include "dialog.h"
#include "driver.h"

#include "gdi32/gdi.h"
#include "kernel32/codepage.h"
#include "kernel32/errors.h"
#include "kernel32/resources.h"
#include "machine/machine.h"

#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>

namespace w32::ws {

DialogState::~DialogState() {
  if (bOwnFont && hFont) DeleteObject(hFont);
}

namespace {

// Reads a template in order without running past its end. A read that does not fit returns 0 and
// clears bOk, which no later read sets again, so the parser can read on and check once. memcpy is
// used because the words need not be aligned in memory.
struct Reader {
  const BYTE *pBase;
  size_t nOff = 0, nEnd;
  bool bOk = true;
  WORD Word() {
    if (nOff + 2 > nEnd) {
      bOk = false;
      return 0;
    }
    WORD w;
    memcpy(&w, pBase + nOff, 2);
    nOff += 2;
    return w;
  }
  DWORD Dword() {
    // The two declarators run in order, so the low word is read first. Both calls inside one
    // expression would leave the order open.
    DWORD lo = Word(), hi = Word();
    return lo | (hi << 16);
  }
  BYTE Byte() {
    if (nOff + 1 > nEnd) {
      bOk = false;
      return 0;
    }
    return pBase[nOff++];
  }
  std::u16string String() {
    std::u16string s;
    for (;;) {
      WORD w = Word();
      // The end of the data also ends the string; what was read so far is returned with bOk
      // cleared.
      if (!bOk || w == 0) break;
      s.push_back(char16_t(w));
    }
    return s;
  }
  // A string or an ordinal: 0 none, 0xFFFF and a word, else a string.
  void StringOrOrdinal(std::u16string &str, WORD &wId, bool &bId) {
    // When the field is absent str and wId are left as they were, so callers pass in variables
    // that already hold their defaults. The words 0xFFFF and 0x80 give the ordinal 0x80, which
    // AtomClass turns into Button.
    WORD w = Word();
    bId = false;
    if (w == 0) return;
    if (w == 0xFFFF) {
      wId = Word();
      bId = true;
      return;
    }
    // The word just read is the first character, so it is put back. A failed read cannot get here,
    // since it returns 0 and leaves above.
    nOff -= 2;
    str = String();
  }
  // Rounds up to a multiple of four from the start of the template, not from its address: 22
  // becomes 24 and 24 stays. This may step past the end, where the next read fails.
  void AlignDword() { nOff = (nOff + 3) & ~size_t(3); }
};

// Null for other ordinals leaves the item's class empty, and ParseTemplate then rejects the
// template.
const char *AtomClass(WORD w) {
  switch (w) {
    case 0x80: return "Button";
    case 0x81: return "Edit";
    case 0x82: return "Static";
    case 0x83: return "ListBox";
    case 0x84: return "ScrollBar";
    case 0x85: return "ComboBox";
    default: return nullptr;
  }
}

HWND FirstTabStop(HWND hDlg) { return GetNextDlgTabItem(hDlg, nullptr, FALSE); }

// Base units of a dialog font: average width (Windows' rounding of the alphabet's width) and
// height.
void BaseUnits(HFONT hFont, int *pcx, int *pcy) {
  // Measures in a memory DC, so no window is needed; a null font means the system font, which is
  // what a template without a font gets.
  HDC hdc = CreateCompatibleDC(nullptr);
  HGDIOBJ hOld = SelectObject(hdc, hFont ? (HGDIOBJ)hFont : GetStockObject(SYSTEM_FONT));
  TEXTMETRICA tm;
  GetTextMetricsA(hdc, &tm);
  SIZE sz;
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  // An alphabet 364 pixels wide gives 364 / 26 = 14, which is twice the average width, and (14 +
  // 1) / 2 = 7 as the horizontal base unit. Adding one before halving rounds an odd value up.
  GetTextExtentPoint32A(hdc, kAlphabet, 52, &sz);
  *pcx = (sz.cx / 26 + 1) / 2;
  *pcy = tm.tmHeight;
  SelectObject(hdc, hOld);
  DeleteDC(hdc);
}

// Null without DS_SETFONT. The dialog is then measured with the system font and its controls are
// sent no WM_SETFONT.
HFONT TemplateFont(const DialogTemplate &t) {
  if (!(t.style & DS_SETFONT)) return nullptr;
  LOGFONTA lf{};
  WORD wPoints = t.wPointSize == 0x7FFF ? 8 : t.wPointSize;
  // The negative sign asks for a character height, not a cell height. 8 points at 96 dots per inch
  // are 8 * 96 / 72, rounded to 11.
  lf.lfHeight = -MulDiv(wPoints, 96, 72);
  lf.lfWeight = t.wWeight ? t.wWeight : FW_NORMAL;
  lf.lfItalic = t.bItalic;
  lf.lfCharSet = t.bEx ? t.bCharset : DEFAULT_CHARSET;
  std::u16string face = t.wPointSize == 0x7FFF ? u"MS Shell Dlg" : t.face;
  // The face name has to be in the code page of the font's character set, so a Japanese one is
  // converted with 932 whatever the ANSI code page is.
  UINT nCp = lf.lfCharSet == SHIFTJIS_CHARSET ? 932 : CP_ACP;
  std::string strFace = WideToCodePage(face.data(), ptrdiff_t(face.size()), nCp);
  // A name too long for the field is cut and still terminated.
  snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", strFace.c_str());
  return CreateFontIndirectA(&lf);
}

}  // namespace

// Fills out from either template format and returns false if the data ended early or an item has
// no usable class. In that case out may be partly filled and must not be used.
bool ParseTemplate(const void *pTemplate, DialogTemplate &out, size_t cbMax) {
  Reader r{static_cast<const BYTE *>(pTemplate), 0, cbMax};
  out = DialogTemplate();
  WORD wVersion = r.Word(), wSignature = r.Word();
  WORD nItems;
  // The extended format announces itself with the words 1 and 0xFFFF. Otherwise these four bytes
  // were already the style, so reading starts again at 0.
  if (wVersion == 1 && wSignature == 0xFFFF) {
    out.bEx = true;
    out.helpId = r.Dword();
    out.exStyle = r.Dword();
    out.style = r.Dword();
  } else {
    r.nOff = 0;
    out.style = r.Dword();
    out.exStyle = r.Dword();
  }
  nItems = r.Word();
  // Coordinates are signed 16-bit values: without the cast 0xFFFE would be 65534 and not -2.
  out.x = short(r.Word());
  out.y = short(r.Word());
  out.cx = short(r.Word());
  out.cy = short(r.Word());
  bool bId;
  r.StringOrOrdinal(out.menu, out.wMenuId, bId);
  std::u16string cls;
  WORD wClass = 0;
  r.StringOrOrdinal(cls, wClass, bId);
  out.strClass = WideToAnsi(cls.data(), ptrdiff_t(cls.size()));
  out.title = r.String();
  // These fields exist only with DS_SETFONT. Reading them regardless would swallow the start of
  // the first item.
  if (out.style & DS_SETFONT) {
    out.wPointSize = r.Word();
    if (out.bEx) {
      out.wWeight = r.Word();
      out.bItalic = r.Byte();
      out.bCharset = r.Byte();
    }
    out.face = r.String();
  }
  for (WORD i = 0; i < nItems && r.bOk; ++i) {
    // Each item starts on a four-byte boundary, while the strings and extra data before it can end
    // anywhere.
    r.AlignDword();
    DialogItem item;
    if (out.bEx) {
      // The extended format has the help id first and the extended style before the style; the
      // plain format has them the other way round.
      item.helpId = r.Dword();
      item.exStyle = r.Dword();
      item.style = r.Dword();
    } else {
      item.style = r.Dword();
      item.exStyle = r.Dword();
    }
    item.x = short(r.Word());
    item.y = short(r.Word());
    item.cx = short(r.Word());
    item.cy = short(r.Word());
    // Ids have 32 bits in the extended format and 16 in the plain one, so the width read here
    // decides where the class begins.
    item.id = out.bEx ? r.Dword() : r.Word();
    std::u16string itemClass;
    bool bClassId;
    r.StringOrOrdinal(itemClass, item.wClassAtom, bClassId);
    if (bClassId) {
      const char *psz = AtomClass(item.wClassAtom);
      if (psz) item.strClass = psz;
    } else {
      item.strClass = WideToAnsi(itemClass.data(), ptrdiff_t(itemClass.size()));
    }
    r.StringOrOrdinal(item.title, item.wTitleId, item.bTitleIsId);
    WORD cbExtra = r.Word();
    if (cbExtra && r.nOff + cbExtra <= r.nEnd) {
      item.creationData.assign(r.pBase + r.nOff, r.pBase + r.nOff + cbExtra);
      r.nOff += cbExtra;
    }
    // One item without a class ends the loop and fails the whole template.
    if (item.strClass.empty()) r.bOk = false;
    out.items.push_back(std::move(item));
  }
  return r.bOk;
}

// The search starts with w itself, so a dialog finds itself and a control in a nested dialog finds
// the inner one.
Window *OwningDialog(Window *w) {
  for (; w; w = Parent(w))
    if (w->pDialog) return w;
  return nullptr;
}

WORD DefaultId(HWND hDlg) {
  // Sent as a message and not read from the state, so that a dialog procedure can give its own
  // answer. 0 means there is no default button.
  LRESULT r = Send(hDlg, DM_GETDEFID, 0, 0);
  return HIWORD(r) == DC_HASDEFID ? LOWORD(r) : 0;
}

// Moves the focus the dialog way: selects the text of an edit control, settles which push button
// looks like the default, then sets the focus.
void DialogSetFocus(HWND hDlg, HWND hCtl) {
  if (!hCtl) return;
  LRESULT nCode = Send(hCtl, WM_GETDLGCODE, 0, 0);
  // From 0 to -1 selects the whole text, so typing replaces it.
  if (nCode & DLGC_HASSETSEL) Send(hCtl, EM_SETSEL, 0, -1);
  // A push button with the focus shows as the default one; the dialog's default comes back when
  // the focus leaves the push buttons.
  WORD wDefId = DefaultId(hDlg);
  HWND hDefault = wDefId ? GetDlgItem(hDlg, wDefId) : nullptr;
  // The list of children is copied under the lock because the messages below run other code, which
  // may add or remove children while the loop goes on.
  std::vector<HWND> buttons;
  {
    Guard g;
    if (Window *d = FindQuiet(hDlg)) buttons = d->children;
  }
  bool bPushButton = (nCode & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
  for (HWND h : buttons) {
    LRESULT c = Send(h, WM_GETDLGCODE, 0, 0);
    if (!(c & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) continue;
    // With OK as the default, moving to Cancel makes Cancel the default-looking button and OK a
    // plain one; moving on to an edit control gives OK its look back.
    bool bDefault = bPushButton ? h == hCtl : h == hDefault;
    // Only buttons whose look has to change are sent the style, which spares the others a redraw.
    if (bool(c & DLGC_DEFPUSHBUTTON) != bDefault) Send(h, BM_SETSTYLE, bDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  }
  SetFocus(hCtl);
}

namespace {

// Creates the window hidden, then the controls, then sends WM_INITDIALOG, and only then shows it,
// so the dialog procedure finds every control in place. Null means failure, or that the dialog was
// destroyed during WM_INITDIALOG.
HWND CreateDialogFromTemplate(HINSTANCE hInstance, const void *pTemplate, HWND hParent, DLGPROC proc, LPARAM lParam,
                              bool bModal) {
  DialogTemplate t;
  ResourceIdentity res;
  // A resource knows its size, which bounds the parser. A template in plain memory carries no
  // length, so it gets a fixed limit of 1 MB.
  bool bResource = ResourceAt(pTemplate, &res) && res.wType == LOWORD(RT_DIALOG);
  if (!pTemplate || !ParseTemplate(pTemplate, t, bResource ? res.cbData : (1u << 20))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  EnsureSystemClasses();
  HFONT hFont = TemplateFont(t);
  int nBaseX, nBaseY;
  BaseUnits(hFont, &nBaseX, &nBaseY);
  // Turns dialog units into pixels, with MulDiv rounding to the nearest. With base units of 7 and
  // 13, 50 units across are 87.5, rounded to 88, and 14 units down are 22.75, rounded to 23.
  auto du = [&](int v, bool bVertical) { return MulDiv(v, bVertical ? nBaseY : nBaseX, bVertical ? 8 : 4); };

  // The window's place: its client area of the template's size.
  DWORD style = t.style, exStyle = t.exStyle;
  if (style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
  // Such a dialog sits inside another as a page: it loses its caption, and WS_EX_CONTROLPARENT
  // lets the Tab key reach its controls.
  if (style & DS_CONTROL) {
    style &= ~(WS_CAPTION | WS_SYSMENU);
    exStyle |= WS_EX_CONTROLPARENT;
  }
  RECT rc{0, 0, du(t.cx, false), du(t.cy, true)};
  AdjustWindowRectEx(&rc, style & ~WS_VISIBLE, FALSE, exStyle);
  int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
  // AdjustWindowRectEx moves the left and top of rc below zero by the frame's width. Adding them
  // puts the client area, not the frame, at the template's position.
  int x = du(t.x, false) + rc.left, y = du(t.y, true) + rc.top;
  const W32Profile &profile = CurrentProfile();
  // A child keeps its place in the parent. For others DS_CENTER goes before DS_CENTERMOUSE, and
  // that before a position relative to the parent's client area.
  if (!(style & WS_CHILD)) {
    if (style & DS_CENTER) {
      x = (profile.nScreenWidth - cx) / 2;
      y = (profile.nScreenHeight - cy) / 2;
    } else if (style & DS_CENTERMOUSE) {
      POINT pt;
      GetCursorPos(&pt);
      x = pt.x - cx / 2;
      y = pt.y - cy / 2;
    } else if (hParent && !(style & DS_ABSALIGN)) {
      POINT o{0, 0};
      ClientToScreen(hParent, &o);
      x += o.x;
      y += o.y;
    }
    // Kept on the screen.
    x = std::max(0, std::min(x, profile.nScreenWidth - cx));
    // The outer max decides when a dialog is larger than the screen: a height of 700 on a screen
    // of 600 gives min(y, -100), then 0, so the top with the caption stays visible.
    y = std::max(0, std::min(y, profile.nScreenHeight - cy));
  }

  CreateParams p;
  p.dwExStyle = exStyle;
  p.pszClass = t.strClass.empty() ? "#32770" : t.strClass.c_str();
  p.text = t.title;
  p.dwStyle = style & ~WS_VISIBLE;
  p.x = x;
  p.y = y;
  p.cx = cx;
  p.cy = cy;
  p.hParent = hParent;
  p.hInstance = hInstance;
  p.lpParam = (LPVOID)lParam;
  p.bDialog = true;
  p.dlgProc = proc;
  if (bResource) {
    p.nTemplate = res.wName;
    p.wTemplateLanguage = res.wLanguage;
  }
  if (!t.menu.empty() || t.wMenuId) {
    std::string strMenu = t.wMenuId ? std::string() : WideToAnsi(t.menu.data(), ptrdiff_t(t.menu.size()));
    p.hMenu = LoadMenuA(hInstance, t.wMenuId ? MAKEINTRESOURCE(t.wMenuId) : strMenu.c_str());
  }
  HWND hDlg = CreateWindowInternal(p);
  if (!hDlg) {
    // Without a window there is no dialog state to own the font yet, so it must be deleted here.
    if (hFont) DeleteObject(hFont);
    return nullptr;
  }
  {
    Guard g;
    Window *w = FindQuiet(hDlg);
    if (!w || !w->pDialog) return nullptr;
    if (!w->pDialog) w->pDialog = std::make_unique<DialogState>();
    w->pDialog->hFont = hFont;
    w->pDialog->bOwnFont = hFont != nullptr;
    w->pDialog->nBaseX = nBaseX;
    w->pDialog->nBaseY = nBaseY;
    w->pDialog->bModal = bModal;
  }
  if (hFont) Send(hDlg, WM_SETFONT, (WPARAM)hFont, FALSE);

  for (const DialogItem &item : t.items) {
    CreateParams c;
    c.dwExStyle = item.exStyle | WS_EX_NOPARENTNOTIFY;
    c.pszClass = item.strClass.c_str();
    c.text = item.title;
    c.bTextIsResource = item.bTitleIsId;
    c.wResourceId = item.wTitleId;
    c.dwStyle = item.style | WS_CHILD;
    c.x = du(item.x, false);
    c.y = du(item.y, true);
    c.cx = du(item.cx, false);
    c.cy = du(item.cy, true);
    c.hParent = hDlg;
    // For a child window the menu parameter carries the control id.
    c.hMenu = (HMENU)(UINT_PTR)item.id;
    c.hInstance = hInstance;
    // The pointer leads into t, which ends with this function, so a control that needs the data
    // later must copy it during its creation.
    c.lpParam = item.creationData.empty() ? nullptr : (LPVOID)item.creationData.data();
    HWND hCtl = CreateWindowInternal(c);
    if (!hCtl) {
      // With DS_NOFAILCREATE a control that cannot be created is left out and the dialog goes on;
      // otherwise it brings the dialog down.
      if (t.style & DS_NOFAILCREATE) continue;
      DestroyWindow(hDlg);
      // Set after DestroyWindow, whose messages could otherwise overwrite the error.
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    if (hFont) Send(hCtl, WM_SETFONT, (WPARAM)hFont, FALSE);
  }

  HWND hFocus = FirstTabStop(hDlg);
  if (Send(hDlg, WM_INITDIALOG, (WPARAM)hFocus, lParam) && IsWindow(hDlg)) {
    // Searched again because the dialog procedure may have enabled, hidden or added controls since
    // the first search. If it returned FALSE the focus is left as it set it.
    hFocus = FirstTabStop(hDlg);
    if (hFocus) DialogSetFocus(hDlg, hFocus);
  }
  if (!IsWindow(hDlg)) return nullptr;
  if (t.style & WS_VISIBLE) {
    bool bEnded;
    {
      Guard g;
      Window *w = FindQuiet(hDlg);
      // A dialog ended during WM_INITDIALOG is never shown; RunModalLoop finds bEnded on its first
      // round and returns the result.
      bEnded = !w || w->pDialog->bEnded;
    }
    if (!bEnded) ShowWindow(hDlg, SW_SHOWNORMAL);
  }
  if (t.style & DS_SETFOREGROUND) SetForegroundWindow(hDlg);
  return hDlg;
}

// The template of a dialog resource of an image.
const void *FindTemplate(HINSTANCE hInstance, LPCSTR lpTemplateName) {
  HRSRC hRes = FindResourceA(hInstance, lpTemplateName, RT_DIALOG);
  if (!hRes) return nullptr;
  HGLOBAL h = LoadResource(hInstance, hRes);
  return h ? LockResource(h) : nullptr;
}

}  // namespace

// Runs messages until EndDialog marks the dialog, the window disappears or WM_QUIT arrives; then
// it enables the owner, destroys the dialog and returns the result. The result stays -1 unless the
// loop saw bEnded.
INT_PTR RunModalLoop(HWND hDlg) {
  std::shared_ptr<ThreadState> t = CurrentThread();
  HWND hOwner = nullptr;
  bool bDisabledOwner = false;
  {
    Guard g;
    Window *w = FindQuiet(hDlg);
    if (!w) return -1;
    hOwner = w->hOwner;
    t->modal.push_back(hDlg);
  }
  // Only an owner that was enabled is disabled, and only then enabled again. An owner already
  // disabled by someone else stays so afterwards.
  if (hOwner && IsWindowEnabled(hOwner)) {
    EnableWindow(hOwner, FALSE);
    bDisabledOwner = true;
  }
  INT_PTR nResult = -1;
  bool bQuit = false, bShown = false;
  int nQuitCode = 0;
  for (;;) {
    MSG msg;
    bool bShow = false;
    {
      Guard g;
      // Looked up afresh each round, since the message just dispatched may have destroyed the
      // dialog.
      Window *w = FindQuiet(hDlg);
      if (!w || !w->pDialog) break;
      // Tested before a message is taken, so messages still queued when the dialog ends are left
      // for the loop outside.
      if (w->pDialog->bEnded) {
        nResult = w->pDialog->nResult;
        break;
      }
      if (!TakeMessage(g, *t, &msg, nullptr, 0, 0, true)) {
        // The first time the queue is empty a dialog without WS_VISIBLE is shown, as Windows
        // does it; then the loop waits (and the driver takes its turns).
        if (!bShown) {
          bShown = true;
          bShow = !(w->style & WS_VISIBLE);
        }
        if (!bShow) {
          WaitForInput(g, *t, true);
          continue;
        }
      }
    }
    if (bShow) {
      // Called outside the block above because showing a window sends messages, which must not run
      // under the Guard.
      ShowWindow(hDlg, SW_SHOWNORMAL);
      continue;
    }
    if (msg.message == WM_QUIT) {
      // The quit is remembered and posted again at the end; taken and dropped here, it would never
      // reach the outer message loop.
      bQuit = true;
      nQuitCode = int(msg.wParam);
      break;
    }
    // Dialog keys such as Tab, Enter and Escape are tried first; a message used up there must not
    // be dispatched a second time.
    if (!IsDialogMessageA(hDlg, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  {
    Guard g;
    // Removed by value, so it does not matter whether this dialog is the last entry.
    t->modal.erase(std::remove(t->modal.begin(), t->modal.end(), hDlg), t->modal.end());
  }
  // The owner is enabled before the dialog is destroyed. While it is disabled it cannot be
  // activated, and the activation would go to some other window.
  if (bDisabledOwner && IsWindow(hOwner)) EnableWindow(hOwner, TRUE);
  driver::WindowEnds(hDlg, nResult);
  if (IsWindow(hDlg)) DestroyWindow(hDlg);
  if (hOwner && IsWindow(hOwner) && IsWindowVisible(hOwner)) SetActiveWindow(hOwner);
  if (bQuit) PostQuitMessage(nQuitCode);
  return nResult;
}

}  // namespace w32::ws

using namespace w32;
using namespace w32::ws;

W32API_FN HWND WINAPI CreateDialogIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA lpTemplate, HWND hWndParent,
                                                 DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  return CreateDialogFromTemplate(hInstance, lpTemplate, hWndParent, lpDialogFunc, dwInitParam, false);
}

W32API_FN HWND WINAPI CreateDialogParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                                         DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  const void *p = FindTemplate(hInstance, lpTemplateName);
  if (!p) return nullptr;
  return CreateDialogFromTemplate(hInstance, p, hWndParent, lpDialogFunc, dwInitParam, false);
}

W32API_FN INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA hDialogTemplate,
                                                 HWND hWndParent, DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  if (hWndParent && !IsWindow(hWndParent)) return -1;
  HWND hDlg = CreateDialogFromTemplate(hInstance, hDialogTemplate, hWndParent, lpDialogFunc, dwInitParam, true);
  if (!hDlg) return -1;
  return RunModalLoop(hDlg);
}

W32API_FN INT_PTR WINAPI DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                                         DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  const void *p = FindTemplate(hInstance, lpTemplateName);
  if (!p) return -1;
  return DialogBoxIndirectParamA(hInstance, (LPCDLGTEMPLATEA)p, hWndParent, lpDialogFunc, dwInitParam);
}

// Only stores the result and sets the mark; the dialog is still there on return, and RunModalLoop
// destroys it. The thread is woken because its loop may be waiting for input.
W32API_FN BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult) {
  Guard g;
  Window *w = Find(hDlg);
  if (!w || !w->pDialog) return FALSE;
  w->pDialog->nResult = nResult;
  w->pDialog->bEnded = true;
  if (w->pThread) Wake(*w->pThread);
  return TRUE;
}

namespace {

// Messages whose result is what the dialog procedure returns (not DWLP_MSGRESULT).
bool ReturnsDirectly(UINT msg) {
  switch (msg) {
    case WM_CHARTOITEM: case WM_COMPAREITEM: case WM_CTLCOLORBTN: case WM_CTLCOLORDLG: case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: case WM_CTLCOLORMSGBOX: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
    case WM_INITDIALOG: case WM_QUERYDRAGICON: case WM_VKEYTOITEM:
      return true;
    default:
      return false;
  }
}

HWND SavedOrFirstFocus(HWND hDlg) {
  HWND hSaved = nullptr;
  {
    Guard g;
    Window *w = FindQuiet(hDlg);
    if (w && w->pDialog) hSaved = w->pDialog->hFocusSaved;
  }
  // The saved control may have been destroyed, disabled or hidden since the dialog lost the focus,
  // so it is checked again before use.
  if (hSaved && IsWindow(hSaved) && IsChild(hDlg, hSaved) && IsWindowEnabled(hSaved) && IsWindowVisible(hSaved))
    return hSaved;
  return FirstTabStop(hDlg);
}

// Handles what the dialog procedure left alone. Messages with no special meaning for dialogs go on
// to DefWindowProcA.
LRESULT DefaultDialogMessage(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND: {
      // The dialog asks itself for the brush, which gives its procedure the chance to choose the
      // background.
      HBRUSH hbr = (HBRUSH)Send(hDlg, WM_CTLCOLORDLG, wParam, (LPARAM)hDlg);
      if (!hbr) hbr = GetSysColorBrush(COLOR_BTNFACE);
      RECT rc;
      GetClientRect(hDlg, &rc);
      FillRect((HDC)wParam, &rc, hbr);
      return 1;
    }
    case WM_CTLCOLORDLG: case WM_CTLCOLORSTATIC: case WM_CTLCOLORBTN: case WM_CTLCOLORMSGBOX:
      SetBkColor((HDC)wParam, GetSysColor(COLOR_BTNFACE));
      SetTextColor((HDC)wParam, GetSysColor(COLOR_WINDOWTEXT));
      return (LRESULT)GetSysColorBrush(COLOR_BTNFACE);
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND hFocus = GetFocus();
        // Only a focus inside the dialog is worth saving; SavedOrFirstFocus uses it when the
        // dialog is activated again.
        bool bOurs = hFocus && IsChild(hDlg, hFocus);
        Guard g;
        Window *w = FindQuiet(hDlg);
        if (w && w->pDialog && bOurs) w->pDialog->hFocusSaved = hFocus;
      } else if (HWND h = SavedOrFirstFocus(hDlg)) {
        DialogSetFocus(hDlg, h);
      }
      return 0;
    case WM_SETFOCUS:
      if (HWND h = SavedOrFirstFocus(hDlg)) DialogSetFocus(hDlg, h);
      return 0;
    case WM_CLOSE: {
      HWND hCancel = GetDlgItem(hDlg, IDCANCEL);
      if (hCancel && !IsWindowEnabled(hCancel)) {
        MessageBeep(0);
        return 0;
      }
      // Closing is turned into a press of Cancel, and the dialog procedure decides what happens.
      // This is posted even when there is no Cancel button, with a null handle.
      PostMessageA(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)hCancel);
      return 0;
    }
    case WM_NEXTDLGCTL: {
      // The low word of lParam tells how to read wParam: nonzero makes it a control's handle, zero
      // a direction, where nonzero means backwards.
      HWND hNext = LOWORD(lParam) ? (HWND)wParam : GetNextDlgTabItem(hDlg, GetFocus(), wParam != 0);
      if (hNext) DialogSetFocus(hDlg, hNext);
      return 0;
    }
    case DM_GETDEFID: {
      Guard g;
      Window *w = FindQuiet(hDlg);
      if (!w || !w->pDialog) return 0;
      // Once DM_SETDEFID has been used its id stands, and 0 then means no default. Before that,
      // the first child styled as a default button counts.
      if (w->pDialog->bDefIdSet) return w->pDialog->wDefId ? MAKELRESULT(w->pDialog->wDefId, DC_HASDEFID) : 0;
      for (HWND h : w->children) {
        Window *c = FindQuiet(h);
        if (c && ClassIs(c, "Button") && (c->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
          return MAKELRESULT(WORD(c->id), DC_HASDEFID);
      }
      return 0;
    }
    case DM_SETDEFID: {
      {
        Guard g;
        Window *w = FindQuiet(hDlg);
        if (!w || !w->pDialog) return FALSE;
        w->pDialog->wDefId = WORD(wParam);
        w->pDialog->bDefIdSet = true;
      }
      HWND hFocus = GetFocus();
      // While a push button has the focus it shows as the default, so the looks are left alone;
      // DialogSetFocus applies the new id when the focus moves on.
      if (!hFocus || !(Send(hFocus, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
        std::vector<HWND> children;
        {
          Guard g;
          if (Window *w = FindQuiet(hDlg)) children = w->children;
        }
        for (HWND h : children) {
          LRESULT c = Send(h, WM_GETDLGCODE, 0, 0);
          if (c & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
            bool bDefault = GetDlgCtrlID(h) == int(wParam);
            if (bool(c & DLGC_DEFPUSHBUTTON) != bDefault)
              Send(h, BM_SETSTYLE, bDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
          }
        }
      }
      return TRUE;
    }
    case DM_REPOSITION: {
      RECT rc;
      GetWindowRect(hDlg, &rc);
      const W32Profile &p = CurrentProfile();
      // As in creation, the outer max keeps the left and top edges visible for a dialog larger
      // than the screen.
      int x = std::max(0, std::min(int(rc.left), p.nScreenWidth - int(rc.right - rc.left)));
      int y = std::max(0, std::min(int(rc.top), p.nScreenHeight - int(rc.bottom - rc.top)));
      SetWindowPos(hDlg, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_GETFONT: {
      Guard g;
      Window *w = FindQuiet(hDlg);
      return w && w->pDialog ? (LRESULT)w->pDialog->hFont : 0;
    }
    case WM_SETFONT: {
      Guard g;
      Window *w = FindQuiet(hDlg);
      if (w && w->pDialog) w->pDialog->hFont = (HFONT)wParam;
      return 0;
    }
    case WM_INITDIALOG: case WM_COMMAND: case WM_NOTIFY:
      return 0;
    default:
      return DefWindowProcA(hDlg, msg, wParam, lParam);
  }
}

}  // namespace

// Lets the dialog procedure go first and runs the default handling only if it returned 0. The
// procedure is called without the Guard, as it may send messages or destroy the dialog.
W32API_FN LRESULT WINAPI DefDlgProcA(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
  DLGPROC proc = nullptr;
  {
    Guard g;
    Window *w = Find(hDlg);
    if (!w) return 0;
    if (w->pDialog) {
      proc = w->pDialog->proc;
      // Cleared before each call, so a result set for an earlier message is not returned for this
      // one.
      w->pDialog->lMsgResult = 0;
    }
  }
  if (proc) {
    INT_PTR r = proc(hDlg, Msg, wParam, lParam);
    // For these messages the return value is itself the answer, such as a brush. A 0 goes on to
    // the default colours, except for WM_INITDIALOG, where FALSE means that the procedure has set
    // the focus.
    if (ReturnsDirectly(Msg) && (r || Msg == WM_INITDIALOG)) return r;
    if (r) {
      Guard g;
      // The window is looked up again because the procedure may have destroyed it.
      Window *w = FindQuiet(hDlg);
      return w && w->pDialog ? w->pDialog->lMsgResult : 0;
    }
  }
  if (!IsWindow(hDlg)) return 0;
  return DefaultDialogMessage(hDlg, Msg, wParam, lParam);
}

// ---- Dialog items ----

W32API_FN HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
  Guard g;
  Window *w = Find(hDlg);
  if (!w) return nullptr;
  // Looks at direct children only, and the first match wins if an id occurs twice.
  for (HWND h : w->children) {
    Window *c = FindQuiet(h);
    if (c && UINT(c->id) == UINT(nIDDlgItem)) return h;
  }
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

W32API_FN int WINAPI GetDlgCtrlID(HWND hWnd) {
  Guard g;
  Window *w = Find(hWnd);
  return w && (w->style & WS_CHILD) ? int(w->id) : 0;
}

W32API_FN BOOL WINAPI SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString) {
  HWND h = GetDlgItem(hDlg, nIDDlgItem);
  return h ? SetWindowTextA(h, lpString) : FALSE;
}

W32API_FN UINT WINAPI GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax) {
  HWND h = GetDlgItem(hDlg, nIDDlgItem);
  if (!h) {
    // The buffer is emptied for a missing control too, so the caller does not read stale text.
    if (lpString && cchMax > 0) lpString[0] = 0;
    return 0;
  }
  return UINT(GetWindowTextA(h, lpString, cchMax));
}

W32API_FN BOOL WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned) {
  char sz[16];
  // The same bits print differently: 0xFFFFFFFF is -1 when signed and 4294967295 when not. The
  // longest result, -2147483648, fits the buffer.
  snprintf(sz, sizeof sz, bSigned ? "%d" : "%u", bSigned ? int(uValue) : uValue);
  return SetDlgItemTextA(hDlg, nIDDlgItem, sz);
}

// Returns 0 for any text that is not a number in range, so only lpTranslated tells a failure from
// a real 0. Blanks around the number are allowed.
W32API_FN UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL *lpTranslated, BOOL bSigned) {
  if (lpTranslated) *lpTranslated = FALSE;
  char sz[64];
  if (!GetDlgItemTextA(hDlg, nIDDlgItem, sz, sizeof sz) && !GetDlgItem(hDlg, nIDDlgItem)) return 0;
  const char *p = sz;
  while (*p == ' ' || *p == '\t') ++p;
  bool bNegative = false;
  if (bSigned && (*p == '-' || *p == '+')) bNegative = *p++ == '-';
  if (*p < '0' || *p > '9') return 0;
  uint64_t v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + uint64_t(*p - '0');
    // Checking after each digit keeps v far from overflowing however long the text is. The signed
    // limit is one above the largest positive value so that -2147483648 gets through; the positive
    // case is refused below.
    if (v > (bSigned ? 0x80000000ull : 0xFFFFFFFFull)) return 0;
  }
  while (*p == ' ' || *p == '\t') ++p;
  // Anything but blanks after the digits spoils the whole number, so 12ab is refused and not read
  // as 12.
  if (*p) return 0;
  if (bSigned && !bNegative && v > 0x7FFFFFFF) return 0;
  if (lpTranslated) *lpTranslated = TRUE;
  // Negated in 64 bits and then cut to 32, so -5 comes back as 4294967291, the same bits as the
  // int.
  return bNegative ? UINT(-int64_t(v)) : UINT(v);
}

W32API_FN LRESULT WINAPI SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
  HWND h = GetDlgItem(hDlg, nIDDlgItem);
  return h ? SendMessageA(h, Msg, wParam, lParam) : 0;
}

W32API_FN BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
  HWND h = GetDlgItem(hDlg, nIDButton);
  if (!h) return FALSE;
  SendMessageA(h, BM_SETCHECK, uCheck, 0);
  return TRUE;
}

W32API_FN UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton) {
  HWND h = GetDlgItem(hDlg, nIDButton);
  return h ? UINT(SendMessageA(h, BM_GETCHECK, 0, 0)) : 0;
}

W32API_FN BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
  // Ids in the range without a control are skipped. If nIDCheckButton lies outside the range, all
  // buttons in it end up unchecked.
  for (int id = nIDFirstButton; id <= nIDLastButton; ++id)
    if (HWND h = GetDlgItem(hDlg, id)) SendMessageA(h, BM_SETCHECK, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

W32API_FN BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect) {
  Guard g;
  Window *w = Find(hDlg);
  if (!w || !w->pDialog || !lpRect) return FALSE;
  int bx = w->pDialog->nBaseX, by = w->pDialog->nBaseY;
  // Each edge is converted and rounded by itself, so a width can differ by a pixel from one
  // converted directly: with a base of 7, edges 2 and 52 become 4 and 91, 87 apart, while 50 units
  // alone give 88.
  lpRect->left = MulDiv(lpRect->left, bx, 4);
  lpRect->right = MulDiv(lpRect->right, bx, 4);
  lpRect->top = MulDiv(lpRect->top, by, 8);
  lpRect->bottom = MulDiv(lpRect->bottom, by, 8);
  return TRUE;
}

W32API_FN LONG WINAPI GetDialogBaseUnits(void) {
  int cx, cy;
  // These are the units of the system font, not those of any one dialog, for which MapDialogRect
  // uses the stored base units.
  BaseUnits(nullptr, &cx, &cy);
  return MAKELONG(cx, cy);
}
