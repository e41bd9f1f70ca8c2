// What the simulated Windows tells about its screen: system metrics, the system colours and
// their brushes, and the system parameters of the window system.
//
// Windows 2000, XP and Server 2003 have the grey-beige classic scheme with gradient captions,
// Windows 95, 98, Me and NT 4.0 the grey one with blue captions (gradients from Windows 98).
#include <windows.h>

#include "gdi32/gdi.h"
#include "machine/machine.h"

#include <string.h>

using namespace w32;

namespace {

bool IsWin9x(const W32Profile &p) { return p.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS; }

// True for major version 5 and up of the NT line. NT 4.0 fails on the version, and Windows Me on
// the platform.
bool NewScheme(const W32Profile &p) { return !IsWin9x(p) && p.dwMajorVersion >= 5; }

// The colours follow the current profile on every call. An index without a colour gives 0, which
// cannot be told from black.
COLORREF SchemeColor(int n) {
  const W32Profile &p = CurrentProfile();
  bool bNew = NewScheme(p);
  // In the Windows 9x line the minor version decides: 4.0 (Windows 95) has no gradients, 4.10 (98)
  // and 4.90 (Me) have them.
  bool bGradient = bNew || (IsWin9x(p) && p.dwMinorVersion >= 10);
  COLORREF face = bNew ? RGB(212, 208, 200) : RGB(192, 192, 192);
  switch (n) {
    case COLOR_SCROLLBAR: return face;
    case COLOR_BACKGROUND: return bNew ? RGB(58, 110, 165) : RGB(0, 128, 128);
    case COLOR_ACTIVECAPTION: return bNew ? RGB(10, 36, 106) : RGB(0, 0, 128);
    case COLOR_INACTIVECAPTION: return RGB(128, 128, 128);
    case COLOR_MENU: return face;
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWFRAME: return RGB(0, 0, 0);
    case COLOR_MENUTEXT: return RGB(0, 0, 0);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_CAPTIONTEXT: return RGB(255, 255, 255);
    case COLOR_ACTIVEBORDER: return face;
    case COLOR_INACTIVEBORDER: return face;
    case COLOR_APPWORKSPACE: return RGB(128, 128, 128);
    case COLOR_HIGHLIGHT: return bNew ? RGB(10, 36, 106) : RGB(0, 0, 128);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return face;
    case COLOR_BTNSHADOW: return RGB(128, 128, 128);
    case COLOR_GRAYTEXT: return RGB(128, 128, 128);
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_INACTIVECAPTIONTEXT: return face;
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    case COLOR_3DDKSHADOW: return bNew ? RGB(64, 64, 64) : RGB(0, 0, 0);
    case COLOR_3DLIGHT: return bNew ? face : RGB(223, 223, 223);
    case COLOR_INFOTEXT: return RGB(0, 0, 0);
    case COLOR_INFOBK: return RGB(255, 255, 225);
    case COLOR_HOTLIGHT: return RGB(0, 0, 128);
    // Without gradients the second caption colour equals the first, so a gradient drawn between
    // the two comes out as a plain caption. The inactive pair below works the same way with its
    // grey.
    case COLOR_GRADIENTACTIVECAPTION: return !bGradient ? SchemeColor(COLOR_ACTIVECAPTION) : bNew ? RGB(166, 202, 240) : RGB(16, 132, 208);
    case COLOR_GRADIENTINACTIVECAPTION: return !bGradient ? RGB(128, 128, 128) : bNew ? RGB(192, 192, 192) : RGB(181, 181, 181);
    default: return 0;
  }
}

void FillLogFont(LOGFONTA *lf, const char *pszFace, int nWeight) {
  memset(lf, 0, sizeof *lf);
  // A negative height asks for a character height of 11 pixels, without the internal leading; a
  // positive one would mean the cell height.
  lf->lfHeight = -11;
  lf->lfWeight = nWeight;
  lf->lfCharSet = DEFAULT_CHARSET;
  // snprintf cuts a name that is too long and still ends it with a zero byte.
  snprintf(lf->lfFaceName, sizeof lf->lfFaceName, "%s", pszFace);
}

}  // namespace

W32API_FN DWORD WINAPI GetSysColor(int nIndex) { return SchemeColor(nIndex); }

W32API_FN HBRUSH WINAPI GetSysColorBrush(int nIndex) {
  // The test also protects the two tables below, which are indexed with nIndex directly.
  if (nIndex < 0 || nIndex > COLOR_GRADIENTINACTIVECAPTION) return nullptr;
  // One brush per colour and profile, never deleted (as on Windows).
  static HBRUSH s_brushes[COLOR_GRADIENTINACTIVECAPTION + 1];
  // The colour each cached brush was made with, to notice that the profile has changed since.
  static COLORREF s_colors[COLOR_GRADIENTINACTIVECAPTION + 1];
  // The lock covers the tables as well as the lookup and the insertion, so two threads cannot both
  // make a brush for one index.
  gdi::Guard lock(gdi::Lock());
  COLORREF cr = SchemeColor(nIndex);
  // A new brush is made on the first use, after a change of colour, or if the handle no longer
  // names a brush. A brush replaced for its colour is left alone, as callers may still hold it.
  if (!s_brushes[nIndex] || s_colors[nIndex] != cr || !gdi::Find(s_brushes[nIndex], OBJ_BRUSH)) {
    auto p = std::make_unique<gdi::Brush>();
    p->dwType = OBJ_BRUSH;
    p->cr = cr;
    p->bStock = true;
    s_brushes[nIndex] = (HBRUSH)gdi::Insert(std::move(p));
    s_colors[nIndex] = cr;
  }
  return s_brushes[nIndex];
}

W32API_FN BOOL WINAPI SystemParametersInfoA(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni) {
  const W32Profile &p = CurrentProfile();
  const char *pszFace = NewScheme(p) ? "Tahoma" : "MS Sans Serif";
  switch (uiAction) {
    // The work area is the screen without the 30 pixels of the taskbar at the bottom: 800 x 600
    // gives (0, 0, 800, 570). The height must agree with kTaskbar in GetSystemMetrics.
    case SPI_GETWORKAREA: {
      if (!pvParam) return FALSE;
      *static_cast<RECT *>(pvParam) = {0, 0, p.nScreenWidth, p.nScreenHeight - 30};
      return TRUE;
    }
    case SPI_GETNONCLIENTMETRICS: {
      auto *m = static_cast<NONCLIENTMETRICSA *>(pvParam);
      // The caller must set cbSize first. A smaller structure is refused, since filling all the
      // fields would write past its end; a larger one is accepted.
      if (!m || m->cbSize < sizeof *m) return FALSE;
      m->iBorderWidth = 1;
      m->iScrollWidth = m->iScrollHeight = GetSystemMetrics(SM_CXVSCROLL);
      // The metrics count one pixel more than the sizes reported here: 19 - 1 = 18 for the
      // caption, 15 - 1 = 14 for the small caption and 19 - 1 = 18 for the menu.
      m->iCaptionWidth = m->iCaptionHeight = GetSystemMetrics(SM_CYCAPTION) - 1;
      FillLogFont(&m->lfCaptionFont, pszFace, FW_BOLD);
      m->iSmCaptionWidth = m->iSmCaptionHeight = GetSystemMetrics(SM_CYSMCAPTION) - 1;
      FillLogFont(&m->lfSmCaptionFont, pszFace, FW_BOLD);
      m->iMenuWidth = m->iMenuHeight = GetSystemMetrics(SM_CYMENU) - 1;
      FillLogFont(&m->lfMenuFont, pszFace, FW_NORMAL);
      FillLogFont(&m->lfStatusFont, pszFace, FW_NORMAL);
      FillLogFont(&m->lfMessageFont, pszFace, FW_NORMAL);
      return TRUE;
    }
    case SPI_GETICONTITLELOGFONT:
      if (!pvParam) return FALSE;
      FillLogFont(static_cast<LOGFONTA *>(pvParam), pszFace, FW_NORMAL);
      return TRUE;
    // For these yes-or-no settings the call succeeds even without a place for the answer.
    case SPI_GETFONTSMOOTHING: case SPI_GETSCREENREADER:
      if (pvParam) *static_cast<BOOL *>(pvParam) = FALSE;
      return TRUE;
    case SPI_GETKEYBOARDCUES:
      if (pvParam) *static_cast<BOOL *>(pvParam) = TRUE;
      return TRUE;
    default:
      // Actions not listed, those that change a setting among them, fail and leave pvParam
      // untouched.
      return FALSE;
  }
}

W32API_FN int WINAPI GetSystemMetrics(int nIndex) {
  const W32Profile &p = CurrentProfile();
  const int cx = p.nScreenWidth, cy = p.nScreenHeight;
  const int kTaskbar = 30, kCaption = 19, kFrame = 4;
  // True from Windows 98 in the 9x line and from major version 5 in the NT line: 4.0 on 9x fails
  // the first half, NT 4.0 the second.
  bool bMultiMonitorAware = !(IsWin9x(p) && p.dwMinorVersion == 0) && p.dwMajorVersion >= (IsWin9x(p) ? 4u : 5u);
  switch (nIndex) {
    case SM_CXSCREEN: case SM_CXFULLSCREEN: case SM_CXVIRTUALSCREEN: return cx;
    case SM_CYSCREEN: case SM_CYVIRTUALSCREEN: return cy;
    // What a maximized window has for its client area: at a height of 600 it is 600 - 30 - 19 =
    // 551.
    case SM_CYFULLSCREEN: return cy - kTaskbar - kCaption;
    // A maximized window's frame lies outside the screen on both sides, so a width of 800 gives
    // 808, and a height of 600 gives 600 - 30 + 8 = 578.
    case SM_CXMAXIMIZED: return cx + 2 * kFrame;
    case SM_CYMAXIMIZED: return cy - kTaskbar + 2 * kFrame;
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL: return 16;
    case SM_CYVTHUMB: case SM_CXHTHUMB: return 16;
    case SM_CYCAPTION: return kCaption;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME: case SM_CYFRAME: return kFrame;
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CYMENU: return 19;
    case SM_CXMIN: case SM_CXMINTRACK: return 112;
    case SM_CYMIN: case SM_CYMINTRACK: return 27;
    case SM_CXSIZE: case SM_CYSIZE: return 18;
    case SM_CXMENUSIZE: case SM_CYMENUSIZE: return 18;
    case SM_CYSMCAPTION: return 15;
    case SM_CXSMSIZE: case SM_CYSMSIZE: return 12;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: case SM_CXDRAG: case SM_CYDRAG: return 4;
    case SM_CXICONSPACING: case SM_CYICONSPACING: return 75;
    case SM_CXMENUCHECK: case SM_CYMENUCHECK: return 13;
    case SM_MOUSEPRESENT: case SM_MOUSEWHEELPRESENT: return 1;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_NETWORK: return 1;
    case SM_DBCSENABLED:
      // The double-byte code pages give 1 and every other code page 0.
      return p.nAnsiCodePage == 932 || p.nAnsiCodePage == 936 || p.nAnsiCodePage == 949 || p.nAnsiCodePage == 950;
    // Systems without these metrics answer 0, as for any unknown index, so a program can tell that
    // it has to do without the multi-monitor functions.
    case SM_CMONITORS: case SM_SAMEDISPLAYFORMAT: return bMultiMonitorAware ? 1 : 0;
    default: return 0;
  }
}

