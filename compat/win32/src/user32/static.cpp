// The static control: texts, icons, bitmaps, rectangles, frames and etched lines.
//
// A static control without SS_NOTIFY lets the mouse through to the window below it
// (HTTRANSPARENT), so a click or a right click over a label or a picture reaches the dialog.
// An icon or bitmap named by the template is loaded from the dialog's image; the control takes
// the icon's size (unless SS_CENTERIMAGE or SS_REALSIZECONTROL), and deletes a bitmap it loaded
// itself when it is destroyed.
#include "controls.h"
#include "draw.h"

namespace w32::ws {

namespace {

// hImage holds an icon or a bitmap. bOwnBitmap is set only for a bitmap that LoadImageOf loaded,
// so icons and images set by message are never deleted here.
struct StaticState : ControlBase {
  HANDLE hImage = nullptr;
  bool bOwnBitmap = false;
  ~StaticState() override {
    if (bOwnBitmap && hImage) DeleteObject(hImage);
  }
};

// The kinds are numbers sharing one bit field, not separate flags, so they must be masked out and
// compared for equality.
UINT Kind(DWORD style) { return style & SS_TYPEMASK; }

void LoadImageOf(HWND hwnd, StaticState *p, const CREATESTRUCTA *cs) {
  DWORD style = DWORD(cs->style);
  UINT k = Kind(style);
  // For every other kind the name is plain text, not a resource.
  if ((k != SS_ICON && k != SS_BITMAP) || !cs->lpszName) return;
  LPCSTR name = cs->lpszName;
  // A byte FF marks a numeric resource id, stored low byte first in the next two bytes: FF 2C 01
  // gives 0x012C, or 300. The BYTE casts matter because a signed char would never equal 0xFF and
  // would spoil the sum.
  if ((BYTE)name[0] == 0xFF) {
    name = MAKEINTRESOURCE(WORD(BYTE(name[1]) | (BYTE(name[2]) << 8)));
  } else if (!*name) {
    return;
  }
  if (k == SS_ICON) {
    p->hImage = LoadIconA(cs->hInstance, name);
    if (p->hImage && !(style & (SS_CENTERIMAGE | SS_REALSIZECONTROL))) {
      int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
      // Only the size changes; position and Z order stay as the template set them.
      SetWindowPos(hwnd, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  } else {
    p->hImage = LoadImageA(cs->hInstance, name, IMAGE_BITMAP, 0, 0, 0);
    p->bOwnBitmap = p->hImage != nullptr;
    BITMAP bm;
    // If the bitmap's size cannot be read, the control keeps the size it was created with.
    if (p->hImage && !(style & (SS_CENTERIMAGE | SS_REALSIZECONTROL)) && GetObjectA(p->hImage, sizeof bm, &bm))
      SetWindowPos(hwnd, nullptr, 0, 0, bm.bmWidth, bm.bmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void PaintText(HWND hwnd, HDC hdc, StaticState *p, DWORD style, const RECT &rc) {
  // The parent is asked first, since its answer supplies the background brush and it may set
  // colours in hdc.
  HBRUSH hbr = ParentColors(hwnd, hdc, WM_CTLCOLORSTATIC);
  UINT k = Kind(style);
  // A simple text for which no brush came back is drawn straight over what is already there.
  if (k != SS_SIMPLE || hbr) FillRect(hdc, &rc, hbr);
  UINT uFormat = 0;
  switch (k) {
    case SS_CENTER: uFormat = DT_CENTER | DT_WORDBREAK | DT_EXPANDTABS; break;
    case SS_RIGHT: uFormat = DT_RIGHT | DT_WORDBREAK | DT_EXPANDTABS; break;
    case SS_LEFTNOWORDWRAP: uFormat = DT_LEFT | DT_EXPANDTABS | DT_SINGLELINE; break;
    case SS_SIMPLE: uFormat = DT_LEFT | DT_SINGLELINE; break;
    default: uFormat = DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS; break;
  }
  if (style & SS_NOPREFIX) uFormat |= DT_NOPREFIX;
  if (style & SS_EDITCONTROL) uFormat |= DT_EDITCONTROL;
  // DT_VCENTER works only on a single line, so a vertically centred text is not wrapped even if
  // its kind would wrap.
  if ((style & SS_CENTERIMAGE) && k != SS_SIMPLE) uFormat |= DT_VCENTER | DT_SINGLELINE;
  // The ellipsis styles are also values of a masked field, so at most one applies.
  switch (style & SS_ELLIPSISMASK) {
    case SS_ENDELLIPSIS: uFormat |= DT_END_ELLIPSIS; break;
    case SS_PATHELLIPSIS: uFormat |= DT_PATH_ELLIPSIS; break;
    case SS_WORDELLIPSIS: uFormat |= DT_WORD_ELLIPSIS; break;
    default: break;
  }
  HGDIOBJ hOld = SelectControlFont(hdc, p->hFont);
  // Comes after ParentColors so that the gray of a disabled control replaces any text colour the
  // parent chose.
  if (!EnabledNow(hwnd)) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
  // Works on a copy, because text drawing takes a pointer it may write to.
  RECT r = rc;
  DrawTextWide(hdc, TextOf(hwnd), &r, uFormat);
  SelectObject(hdc, hOld);
}

void PaintImage(HWND hwnd, HDC hdc, StaticState *p, DWORD style, const RECT &rc) {
  HBRUSH hbr = ParentColors(hwnd, hdc, WM_CTLCOLORSTATIC);
  // The background is filled even without an image, so removing the image leaves an empty field
  // rather than the old picture.
  FillRect(hdc, &rc, hbr);
  if (!p->hImage) return;
  if (Kind(style) == SS_ICON) {
    int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
    int x = 0, y = 0;
    if (style & SS_CENTERIMAGE) {
      // The client rectangle starts at 0, so right is its width: 100 with a 32 pixel icon gives x
      // = 34. An image larger than the control gets a negative start and is cut on both sides:
      // width 20 gives -6.
      x = (rc.right - cx) / 2;
      y = (rc.bottom - cy) / 2;
    }
    DrawIconEx(hdc, x, y, (HICON)p->hImage, cx, cy, 0, nullptr, DI_NORMAL);
    return;
  }
  BITMAP bm;
  if (!GetObjectA(p->hImage, sizeof bm, &bm)) return;
  int x = 0, y = 0;
  if (style & SS_CENTERIMAGE) {
    x = (rc.right - bm.bmWidth) / 2;
    y = (rc.bottom - bm.bmHeight) / 2;
  }
  HDC hMem = CreateCompatibleDC(hdc);
  HGDIOBJ hOld = SelectObject(hMem, p->hImage);
  BitBlt(hdc, x, y, bm.bmWidth, bm.bmHeight, hMem, 0, 0, SRCCOPY);
  // The bitmap must leave the memory context before that is deleted; while selected it could be
  // neither deleted nor selected into another context.
  SelectObject(hMem, hOld);
  DeleteDC(hMem);
}

void Paint(HWND hwnd, HDC hdc, StaticState *p) {
  DWORD style = StyleOf(hwnd);
  RECT rc;
  GetClientRect(hwnd, &rc);
  switch (Kind(style)) {
    case SS_ICON: case SS_BITMAP: PaintImage(hwnd, hdc, p, style, rc); break;
    case SS_BLACKRECT: FillSolid(hdc, rc, GetSysColor(COLOR_WINDOWFRAME)); break;
    case SS_GRAYRECT: FillSolid(hdc, rc, GetSysColor(COLOR_BTNSHADOW)); break;
    case SS_WHITERECT: FillSolid(hdc, rc, GetSysColor(COLOR_BTNHIGHLIGHT)); break;
    case SS_BLACKFRAME: FrameRect(hdc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME)); break;
    case SS_GRAYFRAME: FrameRect(hdc, &rc, GetSysColorBrush(COLOR_BTNSHADOW)); break;
    case SS_WHITEFRAME: FrameRect(hdc, &rc, GetSysColorBrush(COLOR_BTNHIGHLIGHT)); break;
    case SS_ETCHEDHORZ: {
      // The line is a strip two pixels high at the top edge, however tall the control is; the
      // vertical kind does the same at the left.
      RECT r{rc.left, rc.top, rc.right, rc.top + 2};
      DrawEdge(hdc, &r, EDGE_ETCHED, BF_TOP);
      break;
    }
    case SS_ETCHEDVERT: {
      RECT r{rc.left, rc.top, rc.left + 2, rc.bottom};
      DrawEdge(hdc, &r, EDGE_ETCHED, BF_LEFT);
      break;
    }
    case SS_ETCHEDFRAME: {
      RECT r = rc;
      DrawEdge(hdc, &r, EDGE_ETCHED, BF_RECT);
      break;
    }
    case SS_OWNERDRAW: {
      DRAWITEMSTRUCT dis{};
      dis.CtlType = ODT_STATIC;
      dis.CtlID = IdOf(hwnd);
      dis.itemAction = ODA_DRAWENTIRE;
      dis.itemState = EnabledNow(hwnd) ? 0 : ODS_DISABLED;
      dis.hwndItem = hwnd;
      dis.hDC = hdc;
      dis.rcItem = rc;
      // Send returns only after the parent has drawn, so the structure can live on this stack.
      // Without a parent nothing is drawn.
      if (HWND hParent = ParentOfControl(hwnd)) Send(hParent, WM_DRAWITEM, dis.CtlID, (LPARAM)&dis);
      break;
    }
    default:
      PaintText(hwnd, hdc, p, style, rc);
      break;
  }
  // Drawn last so that the edge lies on top of whatever the kind painted.
  if (style & SS_SUNKEN) {
    RECT r = rc;
    DrawEdge(hdc, &r, BDR_SUNKENOUTER, BF_RECT);
  }
}

}  // namespace

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  StaticState *p = msg == WM_NCCREATE ? MakeState<StaticState>(hwnd) : StateOf<StaticState>(hwnd);
  LRESULT r;
  // Font messages are tried before the null check, so FontMessage has to cope with a p that is
  // null.
  if (FontMessage(hwnd, p, msg, wParam, lParam, &r)) return r;
  if (!p) return DefWindowProcA(hwnd, msg, wParam, lParam);
  DWORD style = StyleOf(hwnd);
  switch (msg) {
    case WM_CREATE: LoadImageOf(hwnd, p, reinterpret_cast<const CREATESTRUCTA *>(lParam)); return 0;
    case WM_NCHITTEST: return (style & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_GETDLGCODE: return DLGC_STATIC;
    // Claims the background as erased; the text and image kinds fill it themselves during
    // WM_PAINT, which avoids painting it twice.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintControl(hwnd, p, Paint);
    case WM_SETTEXT: {
      // The default procedure stores the text first; the repaint that follows reads it back
      // through TextOf.
      LRESULT res = DefWindowProcA(hwnd, msg, wParam, lParam);
      Redraw(hwnd);
      return res;
    }
    case WM_ENABLE:
      Redraw(hwnd);
      if (style & SS_NOTIFY) NotifyParent(hwnd, wParam ? STN_ENABLE : STN_DISABLE);
      return 0;
    case WM_LBUTTONDOWN:
      if (style & SS_NOTIFY) NotifyParent(hwnd, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (style & SS_NOTIFY) NotifyParent(hwnd, STN_DBLCLK);
      return 0;
    case STM_SETICON: case STM_SETIMAGE: {
      HANDLE hOld = p->hImage;
      // STM_SETICON carries the handle in wParam, STM_SETIMAGE in lParam. How it is painted still
      // depends on the control's style, not on the message.
      p->hImage = (HANDLE)(msg == STM_SETICON ? wParam : lParam);
      p->bOwnBitmap = false;  // the caller keeps what it sets
      Redraw(hwnd);
      // The previous handle passes to the caller. As the flag was just cleared, a bitmap the
      // control had loaded itself is now the caller's to delete too.
      return (LRESULT)hOld;
    }
    // Ownership does not change here: a bitmap the control loaded is still deleted with it.
    case STM_GETICON: case STM_GETIMAGE: return (LRESULT)p->hImage;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

}  // namespace w32::ws
