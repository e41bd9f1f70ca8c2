// The setup log viewer: the document of a filter, a long debug log shown whole and filtered, the
// clipboard's text and rich text, resizing, and closing it.
#include <richedit.h>

#include "res/ids_core.h"
#include "res/ids_maint.h"
#include "wizard/dialogs.h"
#include "wizard/logviewer.h"
#include "wizard/pagestate.h"
#include "maint_fixture.h"

namespace {

// The entries' local time as the document writes it (the machine's time zone).
std::string Stamp(LONG nTime) {
  SYSTEMTIME st;
  UnixTimeToLocal(nTime, &st);
  char sz[64];
  snprintf(sz, sizeof sz, "%02d.%02d.%4d %02d:%02d:%02d", st.wDay, st.wMonth, st.wYear, st.wHour, st.wMinute, st.wSecond);
  return sz;
}

TEST(LogDocumentTest, FiltersByLevelAndCategoryAndEscapes) {
  SetupLog log;
  log.Add(LOG_MIN, LOGCAT_GENERAL, "started");
  log.Add(LOG_NRM, LOGCAT_REGISTRY, "key C:\\a{b}");
  log.Add(LOG_DBG, LOGCAT_INTERNET, "GET /servers.def");
  log.Add(LOG_VRB, LOGCAT_FILE, "copied");
  std::string strStamp = Stamp(log.GetEntry(0).m_nTime);
  const std::string kHead =
      "{\\rtf1\\ansi{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset0 Courier New;}}"
      "{\\colortbl ;\\red0\\green0\\blue0;\\red0\\green0\\blue128;\\red0\\green128\\blue0;\\red128\\green0\\blue0;}"
      "\\viewkind4\\f0\\fs20";
  auto line = [&](const char *pszCategory, const char *pszColour, const char *pszText) {
    return "\\cf1 " + strStamp + " " + pszCategory + ": \\b" + pszColour + " " + pszText + "\\b0\\par";
  };
  BitSet all(LOGCAT_COUNT, true), noRegistry(LOGCAT_COUNT, true), none(LOGCAT_COUNT);
  noRegistry.SetBit(LOGCAT_REGISTRY, false);
  struct Case {
    int nLevel;
    const BitSet &categories;
    std::string strBody;
  } cases[] = {
      {LOG_MIN, all, line("general", "\\cf1", "started")},
      {LOG_DBG, all, line("general", "\\cf1", "started") + line("registry", "\\cf2", "key C:\\\\a\\{b\\}") +
                         line("internet", "\\cf4", "GET /servers.def") + line("file", "\\cf3", "copied")},
      {LOG_DBG, noRegistry, line("general", "\\cf1", "started") + line("internet", "\\cf4", "GET /servers.def") +
                                line("file", "\\cf3", "copied")},
      {LOG_NRM, none, ""},
  };
  for (const Case &c : cases) EXPECT_EQ(BuildLogDocument(log, c.nLevel, c.categories), kHead + c.strBody);
  log.Release();
}

class LogViewerTest : public MaintTest {
protected:
  static std::string ControlText(HWND hDlg) {
    HWND h = GetDlgItem(hDlg, IDC_LOG_TEXT);
    std::string str((size_t)GetWindowTextLengthA(h) + 1, '\0');
    str.resize((size_t)GetWindowTextA(h, &str[0], (int)str.size()));
    return str;
  }
  static std::string ClipboardFormat(UINT uFormat) {
    std::string str;
    if (!OpenClipboard(nullptr)) return "<not opened>";
    if (HANDLE h = GetClipboardData(uFormat)) {
      str = (const char *)GlobalLock(h);
      GlobalUnlock(h);
    }
    CloseClipboard();
    return str;
  }
};

TEST_F(LogViewerTest, ALongDebugLogIsShownWholeFilteredAndCopied) {
  g_SetupLog.Release();
  const int kLines = 200000;
  for (int i = 0; i < kLines; ++i) {
    int nCategory = i % 3 == 0 ? LOGCAT_REGISTRY : i % 3 == 1 ? LOGCAT_PACKAGE : LOGCAT_INTERNET;
    int nLevel = i % 4;
    char szText[64];
    snprintf(szText, sizeof szText, "entry %d at level %d", i, nLevel);
    g_SetupLog.Add(nLevel, nCategory, szText);
  }
  const std::string strLast = "entry 199999 at level 3\r\n";
  size_t nWhole = 0, nMinimal = 0, nNoRegistry = 0;
  On(IDD_SETUP_LOG, [&](HWND hDlg) {
    std::string strText = ControlText(hDlg);
    nWhole = strText.size();
    EXPECT_EQ(strText.compare(strText.size() - strLast.size(), strLast.size(), strLast), 0) << "the newest entry is shown";
    EXPECT_EQ(std::count(strText.begin(), strText.end(), '\n'), kLines);

    Do(hDlg, "uncheck 5121");  // registry
    strText = ControlText(hDlg);
    nNoRegistry = (size_t)std::count(strText.begin(), strText.end(), '\n');
    EXPECT_EQ(strText.find("registry:"), std::string::npos);
    Do(hDlg, "pick 5118 Minimal");
    strText = ControlText(hDlg);
    nMinimal = (size_t)std::count(strText.begin(), strText.end(), '\n');
    EXPECT_EQ(strText.find("level 1"), std::string::npos);

    Do(hDlg, "click 5125");
    EXPECT_EQ(ClipboardFormat(CF_TEXT), ControlText(hDlg)) << "the whole text, with its last character";
    BitSet shown(LOGCAT_COUNT, true);
    shown.SetBit(LOGCAT_REGISTRY, false);
    EXPECT_EQ(ClipboardFormat(RegisterClipboardFormatA("Rich Text Format")), BuildLogDocument(g_SetupLog, LOG_MIN, shown));

    // A lower window: the log takes the client height below its top, the whole width.
    RECT rcBefore, rcAfter, rcClient;
    GetWindowRect(GetDlgItem(hDlg, IDC_LOG_TEXT), &rcBefore);
    RECT rcWindow;
    GetWindowRect(hDlg, &rcWindow);
    MoveWindow(hDlg, rcWindow.left, rcWindow.top, rcWindow.right - rcWindow.left, (rcWindow.bottom - rcWindow.top) / 2, TRUE);
    GetWindowRect(GetDlgItem(hDlg, IDC_LOG_TEXT), &rcAfter);
    GetClientRect(hDlg, &rcClient);
    EXPECT_EQ(rcAfter.top, rcBefore.top);
    EXPECT_LT(rcAfter.bottom - rcAfter.top, rcBefore.bottom - rcBefore.top);
    EXPECT_EQ(rcAfter.right - rcAfter.left, rcClient.right);
    Do(hDlg, "key escape");
  });
  g_Setup.m_dwStatus = 0;
  EXPECT_EQ(dlgSetupLog(nullptr), 0);
  EXPECT_GT(nWhole, 65536u);
  EXPECT_EQ(nNoRegistry, (size_t)kLines - (kLines + 2) / 3);
  EXPECT_EQ(nMinimal, 33333u);  // the level-0 entries (every fourth) outside the registry
  // Closing the viewer, also with Escape, cancels nothing.
  EXPECT_EQ(g_Setup.m_dwStatus, 0u);
  EXPECT_FALSE(g_Setup.m_bCancelRequested);
  g_SetupLog.Release();
}

}  // namespace
