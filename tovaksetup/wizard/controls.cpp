/*
 * Gives dialog controls their look and behaviour by replacing their window procedures and passing
 * on the messages they do not handle. State is kept in two ways. The progress bar, tree view and
 * icon list store a C++ object in the window's user data, and that object's destructor gives the
 * control its procedure back. The title and the banner hang a heap record on a window property,
 * and their own procedure frees it at WM_NCDESTROY, so no caller has to. A control's user data
 * must therefore stay unused by other code while one of these objects is attached.
 */
#include "controls.h"

#include <string.h>

#include <string>
#include <vector>

#include "../foundation/context.h"
#include "../foundation/textutil.h"
#include "../res/ids_core.h"

// Until g_Setup holds an instance handle, resources are taken from the module that started the
// process.
HINSTANCE dlgInstance() { return g_Setup.m_hInstance ? g_Setup.m_hInstance : GetModuleHandleA(nullptr); }

namespace {

// The window property under which a subclassed control keeps its state.
const char kTitleProp[] = "tovak.title";
const char kBannerProp[] = "tovak.banner";

// The object kept in a subclassed control's user data.
template <class T> T *ObjectOf(HWND hwnd) { return (T *)GetWindowLongPtrA(hwnd, GWLP_USERDATA); }

// Returns the procedure that was in place. The caller has to keep it, both for forwarding messages
// and for undoing the change.
WNDPROC Subclass(HWND hwnd, WNDPROC pfnNew) {
  return (WNDPROC)SetWindowLongPtrA(hwnd, GWLP_WNDPROC, (LONG_PTR)pfnNew);
}

// An object that subclasses a control keeps itself in the control's user data; it gives the
// control its procedure back when it goes before the control.
WNDPROC Attach(HWND hwnd, void *pObject, WNDPROC pfnNew) {
  // The object is stored before the procedure is swapped, so a message that arrives straight after
  // the swap already finds it.
  SetWindowLongPtrA(hwnd, GWLP_USERDATA, (LONG_PTR)pObject);
  return Subclass(hwnd, pfnNew);
}

// Does nothing when the control was never found or is already destroyed. The procedure is restored
// before the user data is cleared, so the subclass procedure does not run without its object.
void Detach(HWND hwnd, WNDPROC pfnPrevious) {
  if (!hwnd || !IsWindow(hwnd)) return;
  Subclass(hwnd, pfnPrevious);
  SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
}

// A bold copy of a font (the stock font when the font is null).
HFONT BoldFontOf(HFONT hFont) {
  // The caller owns the font returned and must delete it. The result is null when the source font
  // cannot be read or the copy cannot be made.
  LOGFONTA lf;
  if (!GetObjectA(hFont ? (HGDIOBJ)hFont : GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf)) return nullptr;
  lf.lfWeight = FW_BOLD;
  return CreateFontIndirectA(&lf);
}

// Asks the parent, not the control. The font stays the dialog's property, so callers must not
// delete it, and it may be null.
HFONT DialogFont(HWND hControl) { return (HFONT)SendMessageA(GetParent(hControl), WM_GETFONT, 0, 0); }

// A string of the UI language, cut to the buffer; empty when there is none.
void UiString(UINT nId, char *pszOut, int cbOut) {
  *pszOut = '\0';
  if (nId) g_Setup.GetString(nId, pszOut, cbOut, 0);
}

}  // namespace

// ---- ProgressCtl ----

BOOL ProgressCtl::RegisterClass(HINSTANCE hInstance) {
  // The class itself does nothing beyond DefWindowProcA; a window of it becomes a progress bar
  // only once a ProgressCtl is attached. It must be registered before a dialog whose template uses
  // it is created.
  WNDCLASSA wc = {};
  wc.style = CS_OWNDC | CS_DBLCLKS;
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = hInstance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = PROGRESS_BAR_CLASS;
  return ::RegisterClassA(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// The drawing objects are made before the control is subclassed, because Paint uses them from the
// first message on. A missing control leaves m_hWnd null and nothing attached.
ProgressCtl::ProgressCtl(HWND hDlg, int nId) : m_crBack(GetSysColor(COLOR_BTNFACE)) {
  m_hPen = CreatePen(PS_NULL, 0, 0);
  m_hBackBrush = CreateSolidBrush(m_crBack);
  SetBarBrush();
  m_hFont = BoldFontOf(nullptr);
  m_hWnd = GetDlgItem(hDlg, nId);
  if (m_hWnd) m_pfnPrevious = Attach(m_hWnd, this, SubclassProc);
}

// The control is detached first, so no paint can reach the pen, brushes and font while they are
// being deleted.
ProgressCtl::~ProgressCtl() {
  Detach(m_hWnd, m_pfnPrevious);
  DeleteObject(m_hFont);
  DeleteObject(m_hPen);
  DeleteObject(m_hBarBrush);
  DeleteObject(m_hBackBrush);
}

void ProgressCtl::SetBarBrush() {
  // The bar is drawn with XOR over the background, so its brush holds both colours.
  if (m_hBarBrush) DeleteObject(m_hBarBrush);
  // For example, with bar 0x7F0000 on background 0xF0F0F0 the brush is 0x8FF0F0, and XORing that
  // onto the background gives 0x7F0000 again. The brush depends on both colours, so it must be
  // rebuilt after a change to either.
  m_hBarBrush = CreateSolidBrush(m_crBar ^ m_crBack);
}

LRESULT CALLBACK ProgressCtl::SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ProgressCtl *p = ObjectOf<ProgressCtl>(hwnd);
  if (!p) return DefWindowProcA(hwnd, msg, wParam, lParam);
  return p->Handle(msg, wParam, lParam);
}

void ProgressCtl::StopMarquee() {
  m_dwFlags &= ~PRG_MARQUEE_FLAG;
  KillTimer(m_hWnd, 1);
}

// Setting a position also ends the running block. The value is stored as given; Percent limits
// what is shown. The old position is returned, as the common progress bar does.
int ProgressCtl::SetPos(int nPos) {
  int nOld = m_nPos;
  if (m_dwFlags & PRG_MARQUEE_FLAG) StopMarquee();
  m_nPos = nPos;
  InvalidateRect(m_hWnd, nullptr, TRUE);
  return nOld;
}

LRESULT ProgressCtl::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case PRG_SETRANGE: {
      int nOld = m_nRange;
      // Only the width of the range is kept, and positions count from 0. A range of 10 to 60 is
      // stored as 50, so position 25 shows 50%.
      m_nRange = (int)HIWORD(lParam) - (int)LOWORD(lParam);
      InvalidateRect(m_hWnd, nullptr, TRUE);
      return nOld;
    }
    case PRG_SETPOS: return SetPos((int)wParam);
    case PRG_DELTAPOS: return SetPos(m_nPos + (int)wParam);
    case PRG_SETSTEP: {
      int nOld = m_nStep;
      m_nStep = (int)wParam;
      return nOld;
    }
    case PRG_STEPIT: return SetPos(m_nPos + m_nStep);
    case PRG_SETRANGE32: {
      int nOld = m_nRange;
      m_nRange = (int)lParam;
      InvalidateRect(m_hWnd, nullptr, TRUE);
      return nOld;
    }
    case PRG_GETRANGE: return wParam ? 0 : m_nRange;
    case PRG_GETPOS: return m_nPos;
    case PRG_SETBARCOLOR: {
      COLORREF crOld = m_crBar;
      m_crBar = (COLORREF)lParam;
      SetBarBrush();
      InvalidateRect(m_hWnd, nullptr, TRUE);
      return crOld;
    }
    case PRG_SETMARQUEE: {
      DWORD dwOld = m_dwFlags & PRG_MARQUEE_FLAG;
      if (wParam) {
        m_dwFlags |= PRG_MARQUEE_FLAG;
        // A width of 0 makes the next PaintBar start the block again at the left edge.
        m_nBlockWidth = 0;
        SetTimer(m_hWnd, 1, (UINT)lParam, nullptr);
      } else {
        StopMarquee();
        InvalidateRect(m_hWnd, nullptr, TRUE);
      }
      return dwOld;
    }
    case PRG_SETBKCOLOR: {
      COLORREF crOld = m_crBack;
      m_crBack = (COLORREF)lParam;
      DeleteObject(m_hBackBrush);
      m_hBackBrush = CreateSolidBrush(m_crBack);
      // The bar brush contains the background colour, so it has to follow this change too.
      SetBarBrush();
      InvalidateRect(m_hWnd, nullptr, TRUE);
      return crOld;
    }
    case WM_PAINT: Paint(); return 0;
    // Paint covers the whole client area from a memory bitmap, so erasing first would only cause
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_TIMER:
      // The tick only asks for a repaint; PaintBar moves the block one pixel each time it draws
      // it. The timer interval therefore sets the speed.
      if (wParam == 1) InvalidateRect(m_hWnd, nullptr, FALSE);
      return 0;
    default: return CallWindowProcA(m_pfnPrevious, m_hWnd, msg, wParam, lParam);
  }
}

// The percentage the bar shows, at most 100.  A range of 100 or more counts in hundredths of
// the range; a smaller one (which the program itself never sets) scales the position up.
int ProgressCtl::Percent() const {
  // With a range of 250 the divisor is 250 / 100 = 2, so position 101 gives 50 and position 200
  // already gives 100. With a range of 50, position 20 gives 20 * 100 / 50 = 40. A range of 0
  // gives 0.
  ULONGLONG ullPercent = 0;
  if ((unsigned)m_nRange >= 100) ullPercent = (unsigned)m_nPos / ((unsigned)m_nRange / 100);
  else if (m_nRange > 0) ullPercent = (ULONGLONG)(unsigned)m_nPos * 100 / (unsigned)m_nRange;
  return ullPercent > 100 ? 100 : (int)ullPercent;
}

void ProgressCtl::PaintBar(HDC hdc, const RECT &rc) {
  int nWidth = rc.right - rc.left;
  if (!(m_dwFlags & PRG_MARQUEE_FLAG)) {
    Rectangle(hdc, rc.left, rc.top, rc.left + Percent() * nWidth / 100, rc.bottom);
    return;
  }
  // First paint since the marquee was switched on: the block starts at the left edge and is 100
  // pixels wide.
  if (m_nBlockWidth == 0) {
    m_nBlockLeft = rc.left;
    m_nBlockWidth = 100;
  }
  if (m_nBlockLeft + m_nBlockWidth <= rc.right) {
    Rectangle(hdc, m_nBlockLeft, rc.top, m_nBlockLeft + m_nBlockWidth, rc.bottom);
  } else {
    // The block runs past the right edge, so the rest reappears on the left. With rc from 2 to 202
    // and the block at 150, the pieces are 2 to 50 and 150 to 202, together 100 pixels.
    Rectangle(hdc, rc.left, rc.top, m_nBlockLeft + m_nBlockWidth - rc.right + rc.left, rc.bottom);
    Rectangle(hdc, m_nBlockLeft, rc.top, rc.right, rc.bottom);
  }
  if (++m_nBlockLeft >= rc.right) m_nBlockLeft = 0;
}

void ProgressCtl::Paint() {
  PAINTSTRUCT ps;
  HDC hdcScreen = BeginPaint(m_hWnd, &ps);
  RECT rc;
  GetClientRect(m_hWnd, &rc);
  // Everything is drawn into a memory bitmap and copied to the screen in one step, which keeps the
  // frequent repaints from flickering.
  HDC hdc = CreateCompatibleDC(hdcScreen);
  HBITMAP hBitmap = CreateCompatibleBitmap(hdcScreen, rc.right - rc.left, rc.bottom - rc.top);
  HGDIOBJ hOldBitmap = SelectObject(hdc, hBitmap);
  FillRect(hdc, &rc, m_hBackBrush);
  HGDIOBJ hOldFont = nullptr;
  // The percentage is drawn before the bar, so the XOR of the bar recolours the part of the text
  // it covers and keeps it readable. The running block has no percentage to show.
  if (!(m_dwFlags & PRG_MARQUEE_FLAG)) {
    char szText[16];
    int n = wsprintfA(szText, "%d%%", Percent());
    TEXTMETRICA tm;
    GetTextMetricsA(hdc, &tm);
    hOldFont = SelectObject(hdc, m_hFont);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, 0xFF0000);
    TextOutA(hdc, (rc.left + rc.right - n * tm.tmAveCharWidth) / 2, (rc.top + rc.bottom - tm.tmHeight) / 2 + 1, szText,
             n);
  }
  // BF_ADJUST shrinks rc to the inside of the edge, which keeps the bar off the border. The full
  // size is therefore read again before the copy to the screen.
  DrawEdge(hdc, &rc, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  HGDIOBJ hOldBrush = SelectObject(hdc, m_hBarBrush);
  HGDIOBJ hOldPen = SelectObject(hdc, m_hPen);
  // The XOR mode applies to the brush that fills the rectangles as well. The null pen leaves them
  // without an outline.
  int nOldRop = SetROP2(hdc, R2_XORPEN);
  PaintBar(hdc, rc);
  SetROP2(hdc, nOldRop);
  SelectObject(hdc, hOldPen);
  SelectObject(hdc, hOldBrush);
  if (hOldFont) SelectObject(hdc, hOldFont);
  RECT rcAll;
  GetClientRect(m_hWnd, &rcAll);
  BitBlt(hdcScreen, 0, 0, rcAll.right, rcAll.bottom, hdc, 0, 0, SRCCOPY);
  // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
  // back first.
  SelectObject(hdc, hOldBitmap);
  DeleteObject(hBitmap);
  DeleteDC(hdc);
  EndPaint(m_hWnd, &ps);
}

// ---- TreeCtl ----

TreeCtl::TreeCtl(HWND hDlg, int nId) : m_hWnd(GetDlgItem(hDlg, nId)) {
  if (m_hWnd) m_pfnPrevious = Attach(m_hWnd, this, SubclassProc);
}

TreeCtl::~TreeCtl() { Detach(m_hWnd, m_pfnPrevious); }

LRESULT CALLBACK TreeCtl::SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TreeCtl *p = ObjectOf<TreeCtl>(hwnd);
  // Messages pass through unchanged. The window's user data is the only link back to the object
  // and its previous procedure.
  return p ? CallWindowProcA(p->m_pfnPrevious, hwnd, msg, wParam, lParam) : DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The state image index sits in bits 12 to 15. A state of 0x2000 is index 2, which gives 1 for
// checked; an item without a state image gives -1.
int TreeCtl::GetCheck(HTREEITEM hItem) const {
  UINT nState = (UINT)SendMessageA(m_hWnd, TVM_GETITEMSTATE, (WPARAM)hItem, TVIS_STATEIMAGEMASK);
  return (int)(nState >> 12) - 1;
}

void TreeCtl::SetCheck(HTREEITEM hItem, int nState) {
  TVITEMA item = {};
  item.mask = TVIF_HANDLE | TVIF_STATE;
  item.hItem = hItem;
  // The mask limits the change to the state image bits, so selection and expansion stay as they
  // are. State 2 is written as index 3, which is 0x3000.
  item.stateMask = TVIS_STATEIMAGEMASK;
  item.state = INDEXTOSTATEIMAGEMASK(nState + 1);
  SendMessageA(m_hWnd, TVM_SETITEMA, 0, (LPARAM)&item);
}

// The fields of an item that the mask names.
static TVITEMA ItemFields(HWND hTree, HTREEITEM hItem, UINT nMask) {
  // The structure starts zeroed, so a field reads as 0 when the tree view cannot answer for the
  // item.
  TVITEMA item = {};
  item.mask = TVIF_HANDLE | nMask;
  item.hItem = hItem;
  SendMessageA(hTree, TVM_GETITEMA, 0, (LPARAM)&item);
  return item;
}

LPARAM TreeCtl::GetItemParam(HTREEITEM hItem) const { return ItemFields(m_hWnd, hItem, TVIF_PARAM).lParam; }

// cChildren is the tree view's flag for whether the item has children, not a number of them. Use
// the result as a yes or no.
int TreeCtl::GetChildCount(HTREEITEM hItem) const { return ItemFields(m_hWnd, hItem, TVIF_CHILDREN).cChildren; }

HIMAGELIST TreeCtl::SetImageList(HIMAGELIST hList, int nWhich) {
  // Returns the list that was set before. The tree view does not destroy its image lists; that
  // stays with the caller.
  return (HIMAGELIST)SendMessageA(m_hWnd, TVM_SETIMAGELIST, (WPARAM)nWhich, (LPARAM)hList);
}

// Takes client coordinates of the tree view. The flags tell which part of an item was hit, so a
// click on the check box can be told from one on the label.
HTREEITEM TreeCtl::HitTest(int x, int y, UINT *pnFlags) const {
  TVHITTESTINFO hit = {};
  hit.pt.x = x;
  hit.pt.y = y;
  HTREEITEM hItem = (HTREEITEM)SendMessageA(m_hWnd, TVM_HITTEST, 0, (LPARAM)&hit);
  if (pnFlags) *pnFlags = hit.flags;
  return hItem;
}

HTREEITEM TreeCtl::GetSelection() const {
  return (HTREEITEM)SendMessageA(m_hWnd, TVM_GETNEXTITEM, TVGN_CARET, 0);
}

BOOL TreeCtl::SelectItem(HTREEITEM hItem, UINT nCode) {
  return (BOOL)SendMessageA(m_hWnd, TVM_SELECTITEM, nCode, (LPARAM)hItem);
}

// ---- IconListBox ----

WNDPROC IconListBox::s_pfnPrevious = nullptr;

IconListBox::IconListBox(HWND hDlg, int nId) : m_hWnd(GetDlgItem(hDlg, nId)) {
  if (!m_hWnd) return;
  WNDPROC pfn = Attach(m_hWnd, this, SubclassProc);
  // The previous procedure is shared by the icon lists. If a control is already subclassed, the
  // swap returns SubclassProc itself; storing that would make the forwarding call itself without
  // end.
  if (pfn != SubclassProc) s_pfnPrevious = pfn;
}

IconListBox::~IconListBox() { Detach(m_hWnd, s_pfnPrevious); }

// The list keeps only the pointer, and Draw reads the item through it at each paint. The item must
// therefore stay at its address for as long as the entry exists.
int IconListBox::AddItem(IconListItem *pItem, UINT nCaptionId, UINT nDescriptionId, LONG nSize, UINT nIconId,
                         WORD wOperation, WORD wInstallType) {
  UiString(nCaptionId, pItem->szCaption, sizeof(pItem->szCaption));
  std::vector<char> vText(32768, '\0');
  UiString(nDescriptionId, vText.data(), (int)vText.size());
  pItem->strDescription = vText.data();
  pItem->nSize = nSize;
  // LR_SHARED leaves the icon with the system, so it must not be destroyed with the item.
  pItem->hIcon = nIconId ? LoadImageA(dlgInstance(), MAKEINTRESOURCE(nIconId), IMAGE_ICON, 32, 32, LR_SHARED) : nullptr;
  pItem->wOperation = wOperation;
  pItem->wInstallType = wInstallType;
  int nIndex = (int)SendMessageA(m_hWnd, LB_ADDSTRING, 0, (LPARAM) "");
  // The item data can only be set once the entry has an index, so it follows the insertion. A
  // negative index means that the list refused the entry.
  if (nIndex >= 0) SendMessageA(m_hWnd, LB_SETITEMDATA, (WPARAM)nIndex, (LPARAM)pItem);
  return nIndex;
}

int IconListBox::GetCurSel() const { return (int)SendMessageA(m_hWnd, LB_GETCURSEL, 0, 0); }

LRESULT CALLBACK IconListBox::SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_MEASUREITEM: Measure(hwnd, (MEASUREITEMSTRUCT *)lParam); return TRUE;
    case WM_DRAWITEM: Draw(hwnd, (const DRAWITEMSTRUCT *)lParam); return TRUE;
    default:
      // s_pfnPrevious is still null for a message that arrives during the first attachment, before
      // the constructor has stored it.
      return s_pfnPrevious ? CallWindowProcA(s_pfnPrevious, hwnd, msg, wParam, lParam)
                           : DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

void IconListBox::Measure(HWND hwnd, MEASUREITEMSTRUCT *pmis) {
  HDC hdc = GetDC(hwnd);
  if (!hdc) {
    pmis->itemHeight = 0;
    return;
  }
  HGDIOBJ hOld = SelectObject(hdc, (HFONT)SendMessageA(hwnd, WM_GETFONT, 0, 0));
  SIZE size = {};
  GetTextExtentPoint32A(hdc, "Test", 4, &size);
  SelectObject(hdc, hOld);
  ReleaseDC(hwnd, hdc);
  // Room for two lines of text plus 48 pixels: Draw starts the text 40 pixels down, below the
  // icon, and 8 remain underneath. Text 13 pixels high gives 74. The height does not depend on the
  // item's own text.
  pmis->itemHeight = (UINT)(2 * size.cy + 48);
}

void IconListBox::Draw(HWND hwnd, const DRAWITEMSTRUCT *pdis) {
  auto *pItem = (const IconListItem *)pdis->itemData;
  // An empty list that gets the focus asks for item -1 to be drawn; there is no item behind it.
  if ((int)pdis->itemID < 0 || !pItem) return;
  HDC hdc = pdis->hDC;
  RECT rc = pdis->rcItem;
  bool bSelected = (pdis->itemState & ODS_SELECTED) != 0;
  COLORREF crBack = 0xFFFFFF;
  // The tinted selection needs more than 8 bits per pixel. With fewer colours the background stays
  // white and only the frame marks the selection.
  if (bSelected && GetDeviceCaps(hdc, BITSPIXEL) > 8) crBack = GetNearestColor(hdc, 0xF8EAD2);
  HBRUSH hBack = CreateSolidBrush(crBack);
  FillRect(hdc, &rc, hBack);
  DeleteObject(hBack);

  RECT rcFrame = rc;
  InflateRect(&rcFrame, -4, -4);
  if (bSelected) FrameRect(hdc, &rcFrame, (HBRUSH)GetStockObject(GRAY_BRUSH));
  // Drawn after the grey frame and in the same place, so an entry that is both selected and
  // focused shows the black one.
  if (pdis->itemState & ODS_FOCUS) FrameRect(hdc, &rcFrame, (HBRUSH)GetStockObject(BLACK_BRUSH));

  int xCentre = (rc.left + rc.right) / 2;
  // Zero width and height without DI_DEFAULTSIZE draw the icon at its own size. AddItem loads it
  // 32 pixels wide, so 16 to the left of the centre centres it.
  if (pItem->hIcon) DrawIconEx(hdc, xCentre - 16, rc.top + 6, (HICON)pItem->hIcon, 0, 0, 0, nullptr, DI_NORMAL);

  HFONT hFont = DialogFont(hwnd);
  HFONT hBold = BoldFontOf(hFont);
  HGDIOBJ hOldFont = SelectObject(hdc, hBold ? (HGDIOBJ)hBold : (HGDIOBJ)hFont);
  SetTextColor(hdc, 0);
  SetBkColor(hdc, crBack);
  RECT rcText = rc;
  rcText.top += 40;
  int nCaptionHeight = DrawTextA(hdc, pItem->szCaption, -1, &rcText, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);

  char szSize[128] = "";
  if (pItem->nSize > 0) {
    char szNumber[64];
    // Whole kilobytes, rounded down: 2048 bytes give 2, and anything below 1024 gives 0.
    FormatNumberInt64(LOCALE_USER_DEFAULT, 0, (ULONGLONG)pItem->nSize / 1024, nullptr, szNumber, sizeof(szNumber));
    wsprintfA(szSize, "%s KB", szNumber);
  } else if (pItem->nSize < 0) {
    // Clearing the top bit leaves the string id. For example, 0x80004E21, negative as a LONG,
    // names string 0x4E21, which is 20001.
    UiString((UINT)(pItem->nSize & 0x7FFFFFFF), szSize, sizeof(szSize));
  }
  // The size line is in the normal font, so the bold one is replaced once the caption is drawn.
  if (hFont || hBold) SelectObject(hdc, hFont ? (HGDIOBJ)hFont : GetStockObject(DEFAULT_GUI_FONT));
  rcText.top += nCaptionHeight;
  if (*szSize) DrawTextA(hdc, szSize, -1, &rcText, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(hdc, hOldFont);
  if (hBold) DeleteObject(hBold);
}

// ---- Title control ----

namespace {

// What a title control keeps: the procedure it replaced, its language and its font (made on its
// first paint, freed when the control goes).
struct TitleState {
  WNDPROC pfnPrevious = nullptr;
  WORD wLanguage = 0;
  HFONT hFont = nullptr;
  // Set before the font is made, so a failed attempt is not repeated at every paint.
  bool bFontTried = false;
};

// Called for each matching font. The first call already proves that the face exists, so returning
// 0 ends the enumeration.
int CALLBACK FoundFace(const LOGFONTA *, const TEXTMETRICA *, DWORD, LPARAM lParam) {
  *(bool *)lParam = true;
  return 0;
}

// Goes from the language to its ANSI code page and from there to a character set. Czech, for
// example, gives "1250", which becomes EASTEUROPE_CHARSET.
BYTE CharsetOfLanguage(WORD wLanguage) {
  char szCodePage[8] = "";
  GetLocaleInfoA(MAKELCID(wLanguage, SORT_DEFAULT), LOCALE_IDEFAULTANSICODEPAGE, szCodePage, sizeof(szCodePage));
  CHARSETINFO csi = {};
  UINT_PTR nCodePage = (UINT_PTR)strtoul(szCodePage, nullptr, 10);
  // With TCI_SRCCODEPAGE the code page number itself is passed in the pointer argument. One that
  // cannot be translated gives DEFAULT_CHARSET.
  if (!TranslateCharsetInfo((DWORD *)nCodePage, &csi, TCI_SRCCODEPAGE)) return DEFAULT_CHARSET;
  return (BYTE)csi.ciCharset;
}

HFONT MakeTitleFont(HWND hControl, WORD wLanguage) {
  HFONT hDialogFont = DialogFont(hControl);
  LOGFONTA lf;
  if (!hDialogFont || !GetObjectA(hDialogFont, sizeof(lf), &lf)) return nullptr;
  // A negative height asks for characters 20 pixels high, not counting internal leading. The width
  // of 0 lets the system choose one to match.
  lf.lfHeight = -20;
  lf.lfWidth = 0;
  lf.lfWeight = FW_BOLD;
  lf.lfCharSet = CharsetOfLanguage(wLanguage);
  LOGFONTA lfFind = {};
  // The search names both the face and the character set, so Tahoma counts as found only if it
  // covers the language's script.
  lfFind.lfCharSet = lf.lfCharSet;
  lstrcpyA(lfFind.lfFaceName, "Tahoma");
  bool bTahoma = false;
  HDC hdc = GetDC(hControl);
  EnumFontFamiliesExA(hdc, &lfFind, FoundFace, (LPARAM)&bTahoma, 0);
  ReleaseDC(hControl, hdc);
  lstrcpyA(lf.lfFaceName, bTahoma ? "Tahoma" : "Times New Roman");
  return CreateFontIndirectA(&lf);
}

void PaintTitle(HWND hwnd, TitleState *pState) {
  // The font is made once, from the language known at the first paint. A language set later does
  // not change it.
  if (!pState->bFontTried) {
    pState->bFontTried = true;
    pState->hFont = MakeTitleFont(hwnd, pState->wLanguage);
  }
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  std::vector<char> vText(32768, '\0');
  GetWindowTextA(hwnd, vText.data(), (int)vText.size());
  RECT rc;
  GetClientRect(hwnd, &rc);
  // The two rectangles are one pixel apart: the white copy of the text lies down and to the right,
  // the dark copy up and to the left, which gives the embossed look.
  RECT rcWhite = rc, rcDark = rc;
  rcWhite.left += 1;
  rcWhite.top += 1;
  rcDark.right -= 1;
  rcDark.bottom -= 1;
  UINT uFormat = DT_VCENTER | ((GetWindowLongA(hwnd, GWL_STYLE) & SS_CENTER) ? DT_CENTER : DT_LEFT);
  HGDIOBJ hOld = pState->hFont ? SelectObject(hdc, pState->hFont) : nullptr;
  FillRect(hdc, &rcWhite, GetSysColorBrush(COLOR_BTNFACE));
  SetBkMode(hdc, OPAQUE);
  SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
  SetTextColor(hdc, 0xFFFFFF);
  DrawTextA(hdc, vText.data(), -1, &rcWhite, uFormat);
  // The second pass must be transparent, or its background would wipe out the white copy just
  // drawn.
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, IsWindowEnabled(hwnd) ? 0x000000 : 0x808080);
  DrawTextA(hdc, vText.data(), -1, &rcDark, uFormat);
  if (hOld) SelectObject(hdc, hOld);
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK TitleProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto *pState = (TitleState *)GetPropA(hwnd, kTitleProp);
  if (!pState) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_SETTEXT:
    case WM_SETFONT:
    case WM_ENABLE: {
      // The static control would paint itself at once; it does so hidden, and the embossed
      // text is drawn afterwards.
      LONG lStyle = GetWindowLongA(hwnd, GWL_STYLE);
      SetWindowLongA(hwnd, GWL_STYLE, lStyle & ~WS_VISIBLE);
      LRESULT r = CallWindowProcA(pState->pfnPrevious, hwnd, msg, wParam, lParam);
      SetWindowLongA(hwnd, GWL_STYLE, lStyle);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case WM_PAINT: PaintTitle(hwnd, pState); return 0;
    case WM_NCDESTROY: {
      // The previous procedure is copied out because the record is deleted before the last message
      // is passed on. WM_NCDESTROY is the last message a window gets, so nothing needs the record
      // afterwards.
      WNDPROC pfn = pState->pfnPrevious;
      RemovePropA(hwnd, kTitleProp);
      Subclass(hwnd, pfn);
      if (pState->hFont) DeleteObject(pState->hFont);
      delete pState;
      return CallWindowProcA(pfn, hwnd, msg, wParam, lParam);
    }
    default: return CallWindowProcA(pState->pfnPrevious, hwnd, msg, wParam, lParam);
  }
}

// ---- Banner ----

// What a banner control keeps: both bitmaps with their palettes and which one it shows.
struct BannerState {
  WNDPROC pfnPrevious = nullptr;
  HBITMAP hBitmap[2] = {};
  HPALETTE hPalette[2] = {};
  SIZE size[2] = {};
  int nShown = 0;

  // The handles go back to null, so the record can be filled again and a second call does nothing.
  void Free() {
    for (int i = 0; i < 2; ++i) {
      if (hBitmap[i]) DeleteObject(hBitmap[i]);
      if (hPalette[i]) DeleteObject(hPalette[i]);
      hBitmap[i] = nullptr;
      hPalette[i] = nullptr;
    }
  }
};

// A bitmap resource as a device-dependent bitmap, with the palette of its colour table (for 8
// bits or fewer) realised in the screen's context before the bitmap is made.
bool LoadBannerBitmap(UINT nId, HBITMAP *phBitmap, HPALETTE *phPalette, SIZE *pSize) {
  HINSTANCE hInst = dlgInstance();
  HRSRC hRes = FindResourceA(hInst, MAKEINTRESOURCE(nId), RT_BITMAP);
  HGLOBAL hData = hRes ? LoadResource(hInst, hRes) : nullptr;
  auto *pInfo = hData ? (const BITMAPINFO *)LockResource(hData) : nullptr;
  if (!pInfo || SizeofResource(hInst, hRes) < sizeof(BITMAPINFOHEADER)) return false;
  const BITMAPINFOHEADER &bih = pInfo->bmiHeader;
  // A biClrUsed of 0 means the full table for 8 bits or fewer, so 256 colours at 8 bits, and no
  // table for deeper bitmaps.
  DWORD nColours = bih.biClrUsed ? bih.biClrUsed : (bih.biBitCount <= 8 ? 1u << bih.biBitCount : 0);
  // The pixels follow the header and the colour table. With a 40-byte header and 256 colours they
  // start at 40 + 256 * 4 = 1064.
  const BYTE *pBits = (const BYTE *)pInfo + bih.biSize + nColours * sizeof(RGBQUAD);
  HDC hdc = GetDC(nullptr);
  HPALETTE hOldPalette = nullptr;
  *phPalette = nullptr;
  if (bih.biBitCount <= 8) {
    int nEntries = 1 << bih.biBitCount;
    std::vector<BYTE> vLog(sizeof(LOGPALETTE) + nEntries * sizeof(PALETTEENTRY));
    auto *pLog = (LOGPALETTE *)vLog.data();
    pLog->palVersion = 0x300;
    pLog->palNumEntries = (WORD)nEntries;
    for (int i = 0; i < nEntries; ++i) {
      // The palette always has the full number of entries for the bit depth; those beyond the
      // bitmap's colour table become black.
      RGBQUAD q = (DWORD)i < nColours ? pInfo->bmiColors[i] : RGBQUAD{0, 0, 0, 0};
      pLog->palPalEntry[i] = {q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
    }
    *phPalette = CreatePalette(pLog);
    hOldPalette = SelectPalette(hdc, *phPalette, FALSE);
    RealizePalette(hdc);
  }
  *phBitmap = CreateDIBitmap(hdc, &bih, CBM_INIT, pBits, pInfo, DIB_RGB_COLORS);
  // The palette is taken out of the screen's context here, because the banner record deletes it
  // later and it must not be selected then.
  if (hOldPalette) SelectPalette(hdc, hOldPalette, FALSE);
  ReleaseDC(nullptr, hdc);
  pSize->cx = bih.biWidth;
  // A negative height marks a bitmap stored from the top row down; the size needs the plain value.
  pSize->cy = bih.biHeight < 0 ? -bih.biHeight : bih.biHeight;
  return *phBitmap != nullptr;
}

void PaintBanner(HWND hwnd, const BannerState *pState) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  int i = pState->nShown;
  if (pState->hBitmap[i]) {
    HDC hdcMem = CreateCompatibleDC(hdc);
    HPALETTE hPalette = pState->hPalette[i], hOldScreen = nullptr, hOldMem = nullptr;
    // The palette is realised in both contexts, so that the colours match when the pixels are
    // copied. Deeper bitmaps have none and skip this.
    if (hPalette) {
      hOldScreen = SelectPalette(hdc, hPalette, FALSE);
      RealizePalette(hdc);
      hOldMem = SelectPalette(hdcMem, hPalette, FALSE);
      RealizePalette(hdcMem);
    }
    HGDIOBJ hOld = SelectObject(hdcMem, pState->hBitmap[i]);
    BitBlt(hdc, 0, 0, pState->size[i].cx, pState->size[i].cy, hdcMem, 0, 0, SRCCOPY);
    SelectObject(hdcMem, hOld);
    if (hPalette) {
      SelectPalette(hdcMem, hOldMem, FALSE);
      SelectPalette(hdc, hOldScreen, FALSE);
    }
    DeleteDC(hdcMem);
  }
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK BannerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto *pState = (BannerState *)GetPropA(hwnd, kBannerProp);
  if (!pState) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_PAINT: PaintBanner(hwnd, pState); return 0;
    case WM_NCDESTROY: {
      WNDPROC pfn = pState->pfnPrevious;
      RemovePropA(hwnd, kBannerProp);
      Subclass(hwnd, pfn);
      pState->Free();
      delete pState;
      return CallWindowProcA(pfn, hwnd, msg, wParam, lParam);
    }
    default: return CallWindowProcA(pState->pfnPrevious, hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void dlgSubclassTitle(HWND hControl, WORD wLanguage) {
  if (!hControl) return;
  auto *pState = (TitleState *)GetPropA(hControl, kTitleProp);
  // A control that already has its record only gets the new language. Subclassing it again would
  // make TitleProc its own previous procedure.
  if (pState) {
    pState->wLanguage = wLanguage;
    return;
  }
  pState = new TitleState;
  pState->wLanguage = wLanguage;
  SetPropA(hControl, kTitleProp, (HANDLE)pState);
  pState->pfnPrevious = Subclass(hControl, TitleProc);
}

void dlgShowBitmap(HWND hDlg, int nId, UINT nBitmapA, UINT nBitmapB) {
  HWND hControl = GetDlgItem(hDlg, nId);
  if (!hControl) return;
  auto *pState = (BannerState *)GetPropA(hControl, kBannerProp);
  bool bNew = pState == nullptr;
  if (bNew) pState = new BannerState;
  // A repeated call reuses the record, so the earlier pictures are released before the new ones
  // are loaded. For a new record this does nothing.
  pState->Free();
  LoadBannerBitmap(nBitmapA, &pState->hBitmap[0], &pState->hPalette[0], &pState->size[0]);
  LoadBannerBitmap(nBitmapB, &pState->hBitmap[1], &pState->hPalette[1], &pState->size[1]);

  RECT rcClient, rcControl, rcDialog;
  GetClientRect(hControl, &rcClient);
  // With a control 300 pixels wide and picture A 320 wide, B is shown. The choice is made before
  // the control is resized below.
  pState->nShown = rcClient.right >= pState->size[0].cx ? 0 : 1;
  GetWindowRect(hControl, &rcControl);
  GetWindowRect(hDlg, &rcDialog);
  // MoveWindow wants positions relative to the dialog's client area, so the dialog's corner, its
  // frame and, vertically, its caption are subtracted from the screen position.
  int x = rcControl.left - rcDialog.left - GetSystemMetrics(SM_CXDLGFRAME) + 1;
  int y = rcControl.top - rcDialog.top - GetSystemMetrics(SM_CYDLGFRAME) - GetSystemMetrics(SM_CYCAPTION) + 1;
  const SIZE &size = pState->size[pState->nShown];
  MoveWindow(hControl, x, y, size.cx + 4, size.cy + 4, TRUE);
  if (bNew) {
    // The property is set before the procedure is swapped, because BannerProc finds its record
    // through it.
    SetPropA(hControl, kBannerProp, (HANDLE)pState);
    pState->pfnPrevious = Subclass(hControl, BannerProc);
  }
  InvalidateRect(hControl, nullptr, TRUE);
}
