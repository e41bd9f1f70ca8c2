// The rich edit control: classes per library, streaming RTF and text in and out, the text limit,
// formats, and the clipboard's text and RTF.
#include "user32/ui_fixture.h"

#include <richedit.h>

namespace {

struct Source {
  std::string str;
  size_t nAt = 0;
  int nCalls = 0;
};

DWORD CALLBACK ReadSource(DWORD_PTR dwCookie, LPBYTE pb, LONG cb, LONG *pcb) {
  auto *s = (Source *)dwCookie;
  ++s->nCalls;
  size_t n = std::min(size_t(cb), s->str.size() - s->nAt);
  memcpy(pb, s->str.data() + s->nAt, n);
  s->nAt += n;
  *pcb = LONG(n);
  return 0;
}

DWORD CALLBACK WriteSink(DWORD_PTR dwCookie, LPBYTE pb, LONG cb, LONG *pcb) {
  ((std::string *)dwCookie)->append((const char *)pb, size_t(cb));
  *pcb = cb;
  return 0;
}

LRESULT StreamIn(HWND h, UINT uFormat, const std::string &str, Source *pSource = nullptr) {
  Source s{str};
  EDITSTREAM es{(DWORD_PTR)&s, 0, ReadSource};
  LRESULT r = SendMessageA(h, EM_STREAMIN, uFormat, (LPARAM)&es);
  if (pSource) *pSource = s;
  return r;
}

std::string StreamOut(HWND h, UINT uFormat) {
  std::string str;
  EDITSTREAM es{(DWORD_PTR)&str, 0, WriteSink};
  SendMessageA(h, EM_STREAMOUT, uFormat, (LPARAM)&es);
  return str;
}

std::string Text(HWND h) {
  std::string str(size_t(GetWindowTextLengthA(h)) + 1, '\0');
  str.resize(size_t(GetWindowTextA(h, &str[0], int(str.size()))));
  return str;
}

class RichEditTest : public UiTest {
protected:
  HWND Make(const char *pszClass) {
    return CreateWindowExA(0, pszClass, "", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | WS_VSCROLL, 0, 0,
                           300, 200, Parent(), (HMENU)5117, nullptr, nullptr);
  }
  HWND Parent() {
    if (!m_hParent)
      m_hParent = CreateWindowExA(0, "#32770", "Log", WS_POPUP | WS_CAPTION, 0, 0, 320, 240, nullptr, nullptr, nullptr,
                                  nullptr);
    return m_hParent;
  }
  void TearDown() override {
    if (m_hParent) DestroyWindow(m_hParent);
    UiTest::TearDown();
  }
  HWND m_hParent = nullptr;
};

TEST_F(RichEditTest, EachLibraryRegistersItsClass) {
  WNDCLASSA wc;
  ASSERT_NE(LoadLibraryA("RICHED32.DLL"), nullptr);
  EXPECT_TRUE(GetClassInfoA(nullptr, "RICHEDIT", &wc));
  ASSERT_NE(LoadLibraryA("riched20.dll"), nullptr);
  EXPECT_TRUE(GetClassInfoA(nullptr, "RichEdit20A", &wc));
  HWND h1 = Make("RICHEDIT"), h2 = Make(RICHEDIT_CLASSA);
  ASSERT_NE(h1, nullptr);
  ASSERT_NE(h2, nullptr);
  // Version 1.0 counts a paragraph end as CR LF, version 2.0 as CR.
  SetWindowTextA(h1, "one\r\ntwo");
  SetWindowTextA(h2, "one\r\ntwo");
  EXPECT_EQ(GetWindowTextLengthA(h1), 8);
  EXPECT_EQ(Text(h1), "one\r\ntwo");
  EXPECT_EQ(GetWindowTextLengthA(h2), 7);
  EXPECT_EQ(Text(h2), "one\rtwo");
}

TEST_F(RichEditTest, StreamingRtfInAndOut) {
  LoadLibraryA("RICHED32.DLL");
  HWND h = Make("RICHEDIT");
  const std::string kDoc =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset0 Courier New;}}"
      "{\\colortbl ;\\red0\\green0\\blue0;\\red0\\green0\\blue128;\\red0\\green128\\blue0;\\red255\\green0\\blue0;}"
      "\\viewkind4\\f0\\fs20\\cf1 2024-01-02 10:00 Setup \\b\\cf4 Failed: C:\\\\a\\{b\\} Gr\xF6\xDF"
      "e\\b0\\par\\cf1 next line\\par";  // no closing brace, a raw byte of code page 1252
  Source s;
  EXPECT_EQ(StreamIn(h, SF_RTF, kDoc, &s), LRESULT(strlen("2024-01-02 10:00 Setup Failed: C:\\a{b} Gr\xF6\xDF" "e\r\nnext line\r\n")));
  EXPECT_GE(s.nCalls, 2);  // asked until it gave nothing
  EXPECT_EQ(Text(h), "2024-01-02 10:00 Setup Failed: C:\\a{b} Gr\xF6\xDF" "e\r\nnext line\r\n");
  // The formats came in: the failure is bold and red.
  LONG nAt = LONG(Text(h).find("Failed"));
  SendMessageA(h, EM_SETSEL, nAt, nAt + 6);
  CHARFORMATA cf{};
  cf.cbSize = sizeof cf;
  SendMessageA(h, EM_GETCHARFORMAT, TRUE, (LPARAM)&cf);
  EXPECT_TRUE(cf.dwEffects & CFE_BOLD);
  EXPECT_EQ(cf.crTextColor, RGB(255, 0, 0));
  EXPECT_STREQ(cf.szFaceName, "Courier New");
  EXPECT_EQ(cf.yHeight, 200);  // \fs20: 10 points in twips
  // Out as text and as RTF that reads back the same.
  EXPECT_EQ(StreamOut(h, SF_TEXT), Text(h));
  std::string strRtf = StreamOut(h, SF_RTF);
  EXPECT_EQ(strRtf.compare(0, 6, "{\\rtf1"), 0) << strRtf;
  EXPECT_NE(strRtf.find("\\b"), std::string::npos);
  EXPECT_NE(strRtf.find("C:\\\\a\\{b\\}"), std::string::npos) << strRtf;
  HWND h2 = Make("RICHEDIT");
  StreamIn(h2, SF_RTF, strRtf);
  EXPECT_EQ(Text(h2), Text(h));
  // A text range, a text stream.
  char sz[16] = "";
  TEXTRANGEA tr{{0, 4}, sz};
  EXPECT_EQ(SendMessageA(h, EM_GETTEXTRANGE, 0, (LPARAM)&tr), 4);
  EXPECT_STREQ(sz, "2024");
  StreamIn(h2, SF_TEXT, "plain {text}\r\n");
  EXPECT_EQ(Text(h2), "plain {text}\r\n");
}

TEST_F(RichEditTest, TheTextLimitCutsWhatIsStreamedIn) {
  LoadLibraryA("RICHED32.DLL");
  HWND h = Make("RICHEDIT");
  // A log of 200 KB: lines of 100 characters.
  std::string strDoc = "{\\rtf1\\ansi ", strText;
  for (int i = 0; strText.size() < 200000; ++i) {
    char sz[128];
    snprintf(sz, sizeof sz, "%06d %091d", i, 0);
    strDoc += std::string(sz) + "\\par ";
    strText += std::string(sz) + "\r\n";
  }
  EXPECT_EQ(SendMessageA(h, EM_GETLIMITTEXT, 0, 0), 32767);
  StreamIn(h, SF_RTF, strDoc);
  EXPECT_EQ(GetWindowTextLengthA(h), 32767);
  // EM_EXLIMITTEXT with 0 is the 64K default, which still cuts the log.
  SendMessageA(h, EM_EXLIMITTEXT, 0, 0);
  EXPECT_EQ(SendMessageA(h, EM_GETLIMITTEXT, 0, 0), 65536);
  StreamIn(h, SF_RTF, strDoc);
  EXPECT_EQ(GetWindowTextLengthA(h), 65536);
  EXPECT_EQ(Text(h), strText.substr(0, 65536));
  // A limit of the document's length keeps all of it.
  SendMessageA(h, EM_EXLIMITTEXT, 0, LPARAM(strText.size()));
  StreamIn(h, SF_RTF, strDoc);
  EXPECT_EQ(Text(h), strText);
}

TEST_F(RichEditTest, ChangesNotifyOnlyWithTheEventMask) {
  LoadLibraryA("RICHED32.DLL");
  static EventLog s_log;
  s_log = {};
  WNDCLASSA wc{};
  wc.lpszClassName = "LogParent";
  wc.lpfnWndProc = [](HWND hw, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_COMMAND) s_log.Add(CommandName(LOWORD(wp), HIWORD(wp)));
    return DefWindowProcA(hw, m, wp, lp);
  };
  RegisterClassA(&wc);
  m_hParent = CreateWindowExA(0, "LogParent", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  HWND h = CreateWindowExA(0, "RICHEDIT", "", WS_CHILD | ES_MULTILINE, 0, 0, 90, 90, m_hParent, (HMENU)7, nullptr,
                           nullptr);
  SendMessageA(h, EM_REPLACESEL, FALSE, (LPARAM)"a");
  EXPECT_FALSE(s_log.Has(CommandName(7, EN_CHANGE)));
  SendMessageA(h, EM_SETEVENTMASK, 0, ENM_CHANGE);
  SendMessageA(h, EM_REPLACESEL, FALSE, (LPARAM)"b");
  EXPECT_TRUE(s_log.Has(CommandName(7, EN_CHANGE)));
  // Read-only by message.
  SendMessageA(h, EM_SETREADONLY, TRUE, 0);
  EXPECT_TRUE(GetWindowLongA(h, GWL_STYLE) & ES_READONLY);
  m_hParent = (DestroyWindow(m_hParent), nullptr);
}

TEST_F(RichEditTest, TheClipboardKeepsTextAndRtf) {
  HWND hOwner = Parent();
  UINT uRtf = RegisterClipboardFormatA("Rich Text Format");
  EXPECT_GE(uRtf, 0xC000u);
  EXPECT_EQ(RegisterClipboardFormatA("rich text format"), uRtf);  // names are not case-sensitive
  char szName[64];
  EXPECT_EQ(GetClipboardFormatNameA(uRtf, szName, sizeof szName), 16);
  EXPECT_STREQ(szName, "Rich Text Format");

  const std::string kText = "Failed: C:\\a{b}\r\n", kRtf = "{\\rtf1\\ansi Failed: C:\\\\a\\{b\\}\\par";
  auto block = [](const std::string &str) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, str.size() + 1);
    memcpy(GlobalLock(h), str.c_str(), str.size() + 1);
    GlobalUnlock(h);
    return h;
  };
  HGLOBAL hNotGiven = block(kText);
  EXPECT_FALSE(SetClipboardData(CF_TEXT, hNotGiven));  // not open: the block stays the caller's
  GlobalFree(hNotGiven);
  ASSERT_TRUE(OpenClipboard(hOwner));
  EXPECT_TRUE(EmptyClipboard());
  EXPECT_NE(SetClipboardData(CF_TEXT, block(kText)), nullptr);
  EXPECT_NE(SetClipboardData(uRtf, block(kRtf)), nullptr);
  EXPECT_TRUE(CloseClipboard());
  EXPECT_EQ(GetClipboardOwner(), hOwner);

  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_TRUE(IsClipboardFormatAvailable(uRtf));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));  // made from the text
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE hText = GetClipboardData(CF_TEXT);
  ASSERT_NE(hText, nullptr);
  EXPECT_EQ(std::string((const char *)GlobalLock(hText)), kText);
  GlobalUnlock(hText);
  HANDLE hRtf = GetClipboardData(uRtf);
  ASSERT_NE(hRtf, nullptr);
  EXPECT_EQ(std::string((const char *)GlobalLock(hRtf)), kRtf);
  GlobalUnlock(hRtf);
  HANDLE hWide = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(hWide, nullptr);
  EXPECT_EQ(((const WCHAR *)GlobalLock(hWide))[0], WCHAR('F'));
  GlobalUnlock(hWide);
  EXPECT_EQ(CountClipboardFormats(), 4);  // CF_TEXT, RTF, and the two made from CF_TEXT
  EXPECT_TRUE(CloseClipboard());

  // The clipboard is the machine's: another process sees it.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    bool bOk = OpenClipboard(nullptr) && GetClipboardData(uRtf) != nullptr;
    CloseClipboard();
    _exit(bOk ? 0 : 1);
  }
  int nStatus = 0;
  ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
  EXPECT_EQ(WEXITSTATUS(nStatus), 0);
}

}  // namespace
