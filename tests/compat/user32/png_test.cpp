// Windows written as PNG images: the driver's picture of every window it sees, and one asked
// for.  With TOVAK_TEST_PNG_DIR set the pictures are kept there for a person to look at.
#include "ui_fixture.h"

#include <richedit.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Width and height from a PNG's header; false when it is no PNG.
bool PngSize(const std::string &strPath, int *pcx, int *pcy) {
  std::ifstream in(strPath, std::ios::binary);
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (s.size() < 24 || s.compare(0, 8, "\x89PNG\r\n\x1A\n") != 0 || s.compare(12, 4, "IHDR") != 0) return false;
  auto be32 = [&](size_t i) {
    return int((uint32_t(uint8_t(s[i])) << 24) | (uint32_t(uint8_t(s[i + 1])) << 16) |
               (uint32_t(uint8_t(s[i + 2])) << 8) | uint8_t(s[i + 3]));
  };
  *pcx = be32(16);
  *pcy = be32(20);
  return true;
}

class PngTest : public UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    m_strPngs = m_strRoot + "/png";
    std::filesystem::create_directories(m_strPngs);
    setenv("W32_UI_PNG_DIR", m_strPngs.c_str(), 1);
  }
  void TearDown() override {
    if (const char *pszKeep = getenv("TOVAK_TEST_PNG_DIR")) {
      std::error_code ec;
      std::filesystem::create_directories(pszKeep, ec);
      for (const auto &e : std::filesystem::directory_iterator(m_strPngs, ec))
        std::filesystem::copy_file(e.path(), std::string(pszKeep) + "/" + e.path().filename().string(),
                                   std::filesystem::copy_options::overwrite_existing, ec);
    }
    UiTest::TearDown();
  }
  std::vector<std::string> Pngs() const {
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(m_strPngs)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string m_strPngs;
};

INT_PTR CALLBACK FilledFormProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      for (const char *psz : {"Alpha", "Beta", "Gamma", "Delta"}) SendDlgItemMessageA(hDlg, IDC_LIST, LB_ADDSTRING, 0, (LPARAM)psz);
      for (const char *psz : {"Typical", "Custom"}) SendDlgItemMessageA(hDlg, IDC_COMBO, CB_ADDSTRING, 0, (LPARAM)psz);
      SendDlgItemMessageA(hDlg, IDC_COMBO, CB_SETCURSEL, 0, 0);
      SendDlgItemMessageA(hDlg, IDC_LIST, LB_SETCURSEL, 1, 0);
      CheckRadioButton(hDlg, IDC_FULL, IDC_MINIMAL, IDC_FULL);
      SetDlgItemTextA(hDlg, IDC_NOTES, "Line one\r\nLine two of the notes, which is long enough to wrap");
      return TRUE;
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL))
        EndDialog(hDlg, LOWORD(wParam));
      return TRUE;
    default:
      return FALSE;
  }
}

TEST_F(PngTest, EveryWindowTheDriverSeesIsPicturedAsItIsShown) {
  Script("dialog template=300 type 1001 \"Alice Smith\"; check 1002; type 1010 secret; png form-filled.png; click IDOK\n");
  EXPECT_EQ(DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(IDD_FORM), nullptr, FilledFormProc, 0), IDOK);
  HRSRC hRes = FindResourceExA(nullptr, RT_DIALOG, MAKEINTRESOURCE(IDD_FORM), MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT));
  ASSERT_NE(hRes, nullptr);
  auto *pJapanese = (LPCDLGTEMPLATEA)LockResource(LoadResource(nullptr, hRes));
  EXPECT_EQ(DialogBoxIndirectParamA(GetModuleHandleA(nullptr), pJapanese, nullptr, FilledFormProc, 0), IDOK);
  MessageBoxA(nullptr, "The installation is complete.\n\nRestart the computer now?", "tovak! Setup",
              MB_YESNO | MB_ICONQUESTION);

  std::vector<std::string> names = Pngs();
  const std::string strPid = std::to_string(getpid());
  EXPECT_EQ(names, (std::vector<std::string>{"0001-" + strPid + "-t300-0409.png", "0002-" + strPid + "-t300-0411.png",
                                             "0003-" + strPid + "-msgbox.png", "form-filled.png"}));
  int cx = 0, cy = 0;
  ASSERT_TRUE(PngSize(m_strPngs + "/form-filled.png", &cx, &cy));
  // The template's 240 x 180 dialog units, the caption and the frame.
  RECT rc{0, 0, 240, 180};
  EXPECT_GT(cx, 240);
  EXPECT_GT(cy, 180);
  (void)rc;
  EXPECT_TRUE(TranscriptHas({"do=\"png form-filled.png\" by=script:1"}));
}

TEST_F(PngTest, TheCommonControlsAndAPictureAskedForFromAnotherThread) {
  InitCommonControls();
  LoadLibraryA("RICHED32.DLL");
  Probe p;
  HIMAGELIST hStates = nullptr;
  p.init = [&](HWND h) {
    HWND hTree = GetDlgItem(h, IDC_TREE);
    hStates = ImageList_LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(IDB_STRIP), 16, 0, CLR_DEFAULT,
                                   IMAGE_BITMAP, LR_CREATEDIBSECTION);
    SendMessageA(hTree, TVM_SETIMAGELIST, TVSIL_STATE, (LPARAM)hStates);
    auto insert = [&](HTREEITEM hParent, const char *psz, UINT nState) {
      TVINSERTSTRUCTA tvi{};
      tvi.hParent = hParent;
      tvi.hInsertAfter = TVI_LAST;
      tvi.item.mask = TVIF_TEXT | TVIF_STATE;
      tvi.item.pszText = (LPSTR)psz;
      tvi.item.state = INDEXTOSTATEIMAGEMASK(nState);
      tvi.item.stateMask = TVIS_STATEIMAGEMASK;
      return (HTREEITEM)SendMessageA(hTree, TVM_INSERTITEMA, 0, (LPARAM)&tvi);
    };
    HTREEITEM hAv = insert(TVI_ROOT, "Antivirus", 1);
    insert(hAv, "Scanner", 3);
    insert(hAv, "Monitor", 2);
    insert(TVI_ROOT, "Firewall", 3);
    SendMessageA(hTree, TVM_EXPAND, TVE_EXPAND, (LPARAM)hAv);
    SendDlgItemMessageA(h, IDC_PROGRESS, PBM_SETPOS, 60, 0);
    HWND hRich = GetDlgItem(h, IDC_RICH);
    SetWindowTextA(hRich, "");
    struct Src {
      const char *psz;
      size_t n;
    } src{"{\\rtf1\\ansi{\\fonttbl{\\f0\\fmodern Courier New;}}{\\colortbl ;\\red0\\green0\\blue128;\\red255\\green0\\blue0;}"
          "\\f0\\fs16\\cf1 10:00 Setup\\par\\b\\cf2 Failed: disk full\\b0\\par\\cf1 10:01 Done\\par",
          0};
    EDITSTREAM es{(DWORD_PTR)&src, 0, [](DWORD_PTR c, LPBYTE pb, LONG cb, LONG *pcb) -> DWORD {
                    auto *s = (Src *)c;
                    size_t n = std::min(size_t(cb), strlen(s->psz) - s->n);
                    memcpy(pb, s->psz + s->n, n);
                    s->n += n;
                    *pcb = LONG(n);
                    return 0;
                  }};
    SendMessageA(hRich, EM_STREAMIN, SF_RTF, (LPARAM)&es);
  };
  // Another thread asks for the picture: the dialog's own thread paints it.
  std::string strShot = m_strPngs + "/common-from-thread.png";
  struct Ctx {
    HWND hwnd;
    const char *pszPath;
    BOOL bOk;
  } ctx{nullptr, strShot.c_str(), FALSE};
  RunWith(IDD_COMMON, p, [&](HWND h) {
    // The bar is drawn to 60 % of its width.
    HWND hBar = GetDlgItem(h, IDC_PROGRESS);
    RECT rc;
    GetClientRect(hBar, &rc);
    UpdateWindow(h);
    HDC hdc = GetDC(hBar);
    int y = rc.bottom / 2;
    COLORREF crBar = GetSysColor(COLOR_HIGHLIGHT);
    int nFilled = 0;
    for (int x = 0; x < rc.right; ++x) nFilled += GetPixel(hdc, x, y) == crBar;
    ReleaseDC(hBar, hdc);
    EXPECT_GT(nFilled, rc.right * 40 / 100);  // blocks with gaps up to 60 %
    EXPECT_LT(nFilled, rc.right * 60 / 100);
    ctx.hwnd = h;
    HANDLE hThread = CreateThread(
        nullptr, 0,
        [](LPVOID pv) -> DWORD {
          auto *c = (Ctx *)pv;
          c->bOk = W32UiWritePng(c->hwnd, c->pszPath);
          return 0;
        },
        &ctx, 0, nullptr);
    // The send is answered while this thread waits for the other one in a message loop.
    while (MsgWaitForMultipleObjects(1, &hThread, FALSE, 10000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
    CloseHandle(hThread);
  });
  EXPECT_TRUE(ctx.bOk);
  int cx = 0, cy = 0;
  EXPECT_TRUE(PngSize(strShot, &cx, &cy));
  ImageList_Destroy(hStates);
}

}  // namespace
