// The wizard's own controls: its progress bar, the tree view wrapper with check-box state
// images, the owner-drawn icon list, the embossed page title and the banner picture.  Each is
// attached to a control of a dialog template by subclassing it; the common dialog procedure
// forwards the owner-draw requests to the control they name.
#ifndef TOVAKSETUP_WIZARD_CONTROLS_H
#define TOVAKSETUP_WIZARD_CONTROLS_H

#include <windows.h>
#include <commctrl.h>

#include <string>

// Messages of the progress bar (those of the common progress bar, same numbers).
#define PRG_SETRANGE (WM_USER + 1)     // lParam: low word minimum, high word maximum
#define PRG_SETPOS (WM_USER + 2)
#define PRG_DELTAPOS (WM_USER + 3)
#define PRG_SETSTEP (WM_USER + 4)
#define PRG_STEPIT (WM_USER + 5)
#define PRG_SETRANGE32 (WM_USER + 6)   // lParam: maximum
#define PRG_GETRANGE (WM_USER + 7)     // wParam nonzero: the minimum (always 0)
#define PRG_GETPOS (WM_USER + 8)
#define PRG_SETBARCOLOR (WM_USER + 9)
#define PRG_SETMARQUEE (WM_USER + 10)  // wParam on/off, lParam timer interval in ms
#define PRG_SETBKCOLOR 0x2001
#define PRG_MARQUEE_FLAG 0x1000

// The wizard's progress bar on a control of the class "ProgressBarClass".  Made by the window
// that owns the control (at its initialisation) and deleted by it (at its destruction).
class ProgressCtl {
public:
  ProgressCtl(HWND hDlg, int nId);
  virtual ~ProgressCtl();
  ProgressCtl(const ProgressCtl &) = delete;
  ProgressCtl &operator=(const ProgressCtl &) = delete;

  // Registers "ProgressBarClass" once; also true when it exists already.
  static BOOL RegisterClass(HINSTANCE hInstance);

  HWND m_hWnd = nullptr;
  int m_nBlockLeft = 0;
  int m_nBlockWidth = 0;           // 0 until the first running-block paint
  DWORD m_dwFlags = 0;             // PRG_MARQUEE_FLAG: the running block
  HPEN m_hPen = nullptr;
  HBRUSH m_hBarBrush = nullptr;    // bar colour XOR background colour
  HBRUSH m_hBackBrush = nullptr;
  COLORREF m_crBar = 0x7F0000;
  COLORREF m_crBack = 0;
  HFONT m_hFont = nullptr;         // the default GUI font in bold
  int m_nStep = 1;
  int m_nPos = 0;
  int m_nRange = 100;

private:
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);
  int SetPos(int nPos);
  void StopMarquee();
  void SetBarBrush();
  void Paint();
  int Percent() const;
  void PaintBar(HDC hdc, const RECT &rc);
  WNDPROC m_pfnPrevious = nullptr;
};

// A tree view with check-box state images (state image index - 1: 0 unchecked, 1 checked, 2
// partly checked).
class TreeCtl {
public:
  TreeCtl(HWND hDlg, int nId);
  virtual ~TreeCtl();
  TreeCtl(const TreeCtl &) = delete;
  TreeCtl &operator=(const TreeCtl &) = delete;

  int GetCheck(HTREEITEM hItem) const;
  void SetCheck(HTREEITEM hItem, int nState);
  LPARAM GetItemParam(HTREEITEM hItem) const;
  int GetChildCount(HTREEITEM hItem) const;
  HIMAGELIST SetImageList(HIMAGELIST hList, int nWhich);
  HTREEITEM HitTest(int x, int y, UINT *pnFlags = nullptr) const;
  HTREEITEM GetSelection() const;
  BOOL SelectItem(HTREEITEM hItem, UINT nCode = TVGN_CARET);

  HWND m_hWnd = nullptr;

private:
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  WNDPROC m_pfnPrevious = nullptr;
};

// One entry of an icon list: the install types of the configuration page, the change page's
// item and the maintenance page's choices.
struct IconListItem {
  char szCaption[128] = "";
  std::string strDescription;
  LONG nSize = 0;                 // > 0 bytes; < 0 a string id with the top bit set; 0 nothing
  HANDLE hIcon = nullptr;         // HICON of 32 by 32, may be null
  WORD wOperation = 0;            // the InstOp that choosing the item selects
  WORD wInstallType = 0;          // install type index of the configuration page's items
};

// An owner-drawn list box (LBS_OWNERDRAWVARIABLE, so that every entry is measured when it is
// added) whose entries point at IconListItems.
class IconListBox {
public:
  IconListBox(HWND hDlg, int nId);
  virtual ~IconListBox();
  IconListBox(const IconListBox &) = delete;
  IconListBox &operator=(const IconListBox &) = delete;

  // Fills the item (caption and description from the UI language's strings, the icon loaded
  // as 32 by 32) and appends an entry pointing at it.  Returns the entry's index, or a negative
  // value when the list refused it.
  int AddItem(IconListItem *pItem, UINT nCaptionId, UINT nDescriptionId, LONG nSize, UINT nIconId, WORD wOperation,
              WORD wInstallType);
  int GetCurSel() const;

  HWND m_hWnd = nullptr;

private:
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static void Measure(HWND hwnd, MEASUREITEMSTRUCT *pmis);
  static void Draw(HWND hwnd, const DRAWITEMSTRUCT *pdis);
  static WNDPROC s_pfnPrevious;
};

// The page title: a static control drawn in large bold embossed text in the character set of
// the language.
void dlgSubclassTitle(HWND hControl, WORD wLanguage);

// Shows one of two bitmap resources in a static control: A when the control is at least as wide
// as A, else B.  The control keeps the bitmaps and frees them when it is destroyed.
void dlgShowBitmap(HWND hDlg, int nId, UINT nBitmapA, UINT nBitmapB);

// The module whose resources the wizard uses.
HINSTANCE dlgInstance();

#endif
