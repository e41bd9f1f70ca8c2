// Window hooks: a thread's CBT hook, and a CBT hook of the whole desktop that other processes of
// the machine load with its library and call.
#include "process_fixture.h"

#include <w32ui.h>

#include <map>

namespace {

struct CbtLog {
  std::vector<int> codes;
  std::vector<HWND> windows;
};
CbtLog *g_pLog = nullptr;
HHOOK g_hHook = nullptr;

LRESULT CALLBACK ThreadCbt(int nCode, WPARAM wParam, LPARAM lParam) {
  if (g_pLog) {
    g_pLog->codes.push_back(nCode);
    g_pLog->windows.push_back((HWND)wParam);
  }
  // A CREATEWND for a window titled "Refused" is refused.
  if (nCode == HCBT_CREATEWND) {
    auto *cbt = (CBT_CREATEWNDA *)lParam;
    if (cbt->lpcs->lpszName && strcmp(cbt->lpcs->lpszName, "Refused") == 0) return 1;
  }
  return CallNextHookEx(g_hHook, nCode, wParam, lParam);
}

TEST_F(ProcessTest, AThreadsCbtHookSeesWindowsMadeActivatedAndDestroyed) {
  CbtLog log;
  g_pLog = &log;
  g_hHook = SetWindowsHookExA(WH_CBT, ThreadCbt, nullptr, GetCurrentThreadId());
  ASSERT_NE(g_hHook, nullptr);
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "Hooked";
  RegisterClassA(&wc);
  HWND h = CreateWindowExA(0, "Hooked", "Main", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  ShowWindow(h, SW_SHOW);
  EXPECT_EQ(CreateWindowExA(0, "Hooked", "Refused", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
  DestroyWindow(h);
  EXPECT_TRUE(UnhookWindowsHookEx(g_hHook));
  EXPECT_FALSE(UnhookWindowsHookEx(g_hHook));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HOOK_HANDLE));
  g_pLog = nullptr;
  auto has = [&](int nCode, HWND hw) {
    for (size_t i = 0; i < log.codes.size(); ++i)
      if (log.codes[i] == nCode && log.windows[i] == hw) return true;
    return false;
  };
  EXPECT_TRUE(has(HCBT_CREATEWND, h));
  EXPECT_TRUE(has(HCBT_ACTIVATE, h));
  EXPECT_TRUE(has(HCBT_DESTROYWND, h));
  // A desktop hook needs its module.
  EXPECT_EQ(SetWindowsHookExA(WH_CBT, ThreadCbt, nullptr, 0), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_HOOK_NEEDS_HMOD));
}

// Counts the hook's calls per process in the file the library writes.
std::map<std::string, std::vector<int>> HookCalls(const std::string &strText) {
  std::map<std::string, std::vector<int>> calls;
  std::istringstream in(strText);
  std::string strPid;
  int nCode;
  while (in >> strPid >> nCode) calls[strPid].push_back(nCode);
  return calls;
}

// The test library placed on the machine and loaded, its CBT procedure set as a hook of the
// desktop; the library writes its calls to m_strHookOut.
class DesktopHookTest : public ProcessTest {
protected:
  void SetDesktopHook() {
    m_strHookOut = m_strRoot + "/hook.out";
    setenv("W32HOOK_OUT", m_strHookOut.c_str(), 1);
    std::string strHost = DriveC("Program Files/Guard/hookdll.dll");
    std::filesystem::create_directories(std::filesystem::path(strHost).parent_path());
    std::filesystem::copy_file(W32_TEST_DLL, strHost);
    m_hMod = LoadLibraryA("C:\\Program Files\\Guard\\hookdll.dll");
    ASSERT_NE(m_hMod, nullptr);
    auto proc = (HOOKPROC)GetProcAddress(m_hMod, "TestCbtProc");
    ASSERT_NE(proc, nullptr);
    m_hHook = SetWindowsHookExA(WH_CBT, proc, m_hMod, 0);
    ASSERT_NE(m_hHook, nullptr) << GetLastError();
  }
  void TearDown() override {
    unsetenv("W32HOOK_OUT");
    if (m_hMod) FreeLibrary(m_hMod);
    ProcessTest::TearDown();
  }
  std::string m_strHookOut;
  HMODULE m_hMod = nullptr;
  HHOOK m_hHook = nullptr;
};

TEST_F(DesktopHookTest, ACbtHookRunsInTheOtherProcessesOfTheMachine) {
  ASSERT_NO_FATAL_FAILURE(SetDesktopHook());

  // A program that makes a window loads the library and calls the hook.
  EXPECT_EQ(RunChild("window"), 0u);
  auto calls = HookCalls(ReadHost(m_strHookOut));
  std::string strMine = std::to_string(getpid());
  ASSERT_EQ(calls.size(), 1u) << ReadHost(m_strHookOut);
  const std::vector<int> &child = calls.begin()->second;
  EXPECT_NE(calls.begin()->first, strMine);
  EXPECT_NE(std::find(child.begin(), child.end(), HCBT_CREATEWND), child.end());
  EXPECT_NE(std::find(child.begin(), child.end(), HCBT_DESTROYWND), child.end());

  // It holds in this process too.
  HWND h = CreateWindowExA(0, "#32770", "Here", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  DestroyWindow(h);
  EXPECT_EQ(HookCalls(ReadHost(m_strHookOut)).count(strMine), 1u);

  // Removed, it is called no more.
  EXPECT_TRUE(UnhookWindowsHookEx(m_hHook));
  std::filesystem::remove(m_strHookOut);
  EXPECT_EQ(RunChild("window"), 0u);
  EXPECT_FALSE(HostExists(m_strHookOut));
}

TEST_F(ProcessTest, AProgramsDialogsWalkedThroughW32run) {
  std::string strScript = m_strRoot + "/script.txt", strTranscript = m_strRoot + "/transcript.txt",
              strPngs = m_strRoot + "/pngs";
  WriteHost(strScript, "dialog template=301 type 5055 \"typed in the child\"; click 5051\n");
  std::string strCmd = std::string("'") + W32_RUN_TOOL + "' --ui-script '" + strScript + "' --ui-transcript '" +
                       strTranscript + "' --png-dir '" + strPngs + "' '" + W32_TEST_CHILD + "' dialog 301 2>&1";
  FILE *f = popen(strCmd.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char buf[256] = "";
  std::string strOutput;
  while (fgets(buf, sizeof buf, f)) strOutput += buf;
  pclose(f);
  EXPECT_NE(strOutput.find("exit code: 0x000013BB"), std::string::npos) << strOutput;  // 5051
  std::string strText = ReadHost(strTranscript);
  EXPECT_NE(strText.find("template=301 lang=0x0409 caption=\"Page\" state=shown"), std::string::npos) << strText;
  EXPECT_NE(strText.find("result=5051 by=script:1"), std::string::npos) << strText;
  size_t nPngs = 0;
  for (const auto &e : std::filesystem::directory_iterator(strPngs)) nPngs += e.path().extension() == ".png";
  EXPECT_EQ(nPngs, 1u);
}

// A hook of the desktop reaches only the processes of its own desktop: a process of another
// session has a desktop of its own.
TEST_F(DesktopHookTest, ACbtHookReachesOnlyItsDesktop) {
  ASSERT_NO_FATAL_FAILURE(SetDesktopHook());
  EXPECT_EQ(RunChild("window"), 0u);
  EXPECT_EQ(HookCalls(ReadHost(m_strHookOut)).size(), 1u);
  std::filesystem::remove(m_strHookOut);
  char szUser[256];
  DWORD cch = sizeof szUser;
  ASSERT_TRUE(GetUserNameA(szUser, &cch));
  W32SetProcessIdentity(szUser, 2);
  EXPECT_EQ(RunChild("window"), 0u);
  W32SetProcessIdentity(nullptr, 0);
  EXPECT_FALSE(HostExists(m_strHookOut));
  EXPECT_TRUE(UnhookWindowsHookEx(m_hHook));
}

}  // namespace
