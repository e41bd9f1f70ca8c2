// The wizard's windows on a fresh machine: the program's context rebuilt on it in the wizard
// mode, a UI script and transcript in the machine's ui folder, and the process's live GDI
// objects and bad frees when the test began.
#ifndef TESTS_ENGINE_WIZARD_FIXTURE_H
#define TESTS_ENGINE_WIZARD_FIXTURE_H

#include <windows.h>
#include <w32ui.h>

#include <functional>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "wizard/dialogs.h"
#include "wizard/progress.h"

#define IDD_TEST_PAGE 900
#define IDD_TEST_GERMAN_ONLY 901
#define IDD_TEST_CONTROLS 902

class WizardTest : public EngineTest {
protected:
  void SetUp() override {
    UseMachine("XP");
    for (const char *psz : {"W32_UI_SCRIPT", "W32_UI_TRANSCRIPT", "W32_UI_PNG_DIR"}) unsetenv(psz);
    W32UiSetDefaultDelay(30);
    RebuildContext();
    g_Setup.m_nUiMode = UI_WIZARD;
    g_Setup.m_wLanguage = 1033;
    g_SetupLog.Release();
    g_SetupLog.Start();
    dlgInit();
    dlgInitTitle();
    m_nGdiAtStart = W32LiveGdiObjects(0);
    m_nBadGdiAtStart = W32BadGdiFrees();
    m_nBadUserAtStart = W32BadUserFrees();
  }
  void TearDown() override {
    prgEnd(true);
    W32UiSetHandler(nullptr, nullptr);
    dlgDone();
    g_SetupLog.Release();
    EngineTest::TearDown();
    RebuildContext();
  }

  static void RebuildContext() {
    g_Setup.~SGW32P();
    new (&g_Setup) SGW32P();
  }

  std::string UiFile(const char *pszName) const { return m_strMachine + "/ui/" + pszName; }
  void Script(const std::string &strLines) const { WriteHost(UiFile("script.txt"), strLines); }
  std::vector<std::string> TranscriptLines(const std::string &strKind) const {
    std::vector<std::string> lines;
    std::ifstream in(UiFile("transcript.txt"));
    for (std::string line; std::getline(in, line);)
      if (line.compare(0, strKind.size() + 1, strKind + " ") == 0) lines.push_back(line);
    return lines;
  }
  // Whether a line of that kind has every one of the parts.
  bool TranscriptHas(const std::string &strKind, const std::vector<std::string> &parts) const {
    for (const std::string &line : TranscriptLines(strKind)) {
      bool bAll = true;
      for (const std::string &part : parts) bAll = bAll && line.find(part) != std::string::npos;
      if (bAll) return true;
    }
    return false;
  }

  DWORD LiveGdiObjects() const { return W32LiveGdiObjects(0) - m_nGdiAtStart; }
  DWORD BadFrees() const { return W32BadGdiFrees() - m_nBadGdiAtStart + W32BadUserFrees() - m_nBadUserAtStart; }

  DWORD m_nGdiAtStart = 0, m_nBadGdiAtStart = 0, m_nBadUserAtStart = 0;
};

// A page procedure that runs the test's steps on the page's first turn (through the driver's
// handler, on the page's thread) and passes every message to the common procedure.
struct TestPage {
  std::function<void(HWND)> turn;
  std::vector<UINT> commands;  // the WM_COMMAND wParams the page saw
};
inline TestPage *g_pTestPage = nullptr;

inline INT_PTR CALLBACK TestPageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND && g_pTestPage) g_pTestPage->commands.push_back((UINT)wParam);
  return dlgBaseProc(hwnd, msg, wParam, lParam);
}

// Runs a template with the test page's procedure; the turn acts on its first turn.
inline int RunTestPage(UINT nTemplate, TestPage &page, WORD wLanguage = 0) {
  g_pTestPage = &page;
  bool bTurned = false;
  w32ui::Handler handler([&](const W32UiWindow &w) {
    if (bTurned || w.nTemplate != nTemplate || !page.turn) return false;
    bTurned = true;
    page.turn(w.hwnd);
    return true;
  });
  int nResult = dlgRun(nTemplate, nullptr, TestPageProc, wLanguage);
  g_pTestPage = nullptr;
  return nResult;
}

#endif
