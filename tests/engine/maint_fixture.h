// The windows of the maintenance, proxy, language and error pages driven as a person would: a
// machine with the product's setup folder, the wizard mode, and a UI handler that acts on each
// window by its template (on its first turn) and records every message box.
#ifndef TESTS_ENGINE_MAINT_FIXTURE_H
#define TESTS_ENGINE_MAINT_FIXTURE_H

#include <windows.h>
#include <w32ui.h>

#include <stdlib.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "product_fixture.h"
#include "wizard/dialogs.h"
#include "wizard/progress.h"

class MaintTest : public ProductTest {
protected:
  using Action = std::function<void(HWND)>;

  void SetUp() override {
    UseProduct("XP");
    for (const char *psz : {"W32_UI_SCRIPT", "W32_UI_TRANSCRIPT", "W32_UI_PNG_DIR"}) unsetenv(psz);
    setenv("W32_UI_SCRIPT", "", 1);
    W32UiSetDefaultDelay(30);
    SGW32P &sg = g_Setup;
    sg.m_nUiMode = UI_WIZARD;
    sg.m_bAlreadyInstalled = true;
    sg.m_nOldSetupVersion = SETUP_BUILD;
    sg.m_bConfirmQuit = true;
    sg.m_bCancelRequested = false;
    sg.m_dwStatus = 0;
    dlgInit();
    dlgInitTitle();
    m_pHandler.reset(new w32ui::Handler([this](const W32UiWindow &w) { return Turn(w); }));
  }
  void TearDown() override {
    prgEnd(true);
    m_pHandler.reset();
    dlgDone();
    unsetenv("W32_UI_SCRIPT");
    ProductTest::TearDown();
  }

  // What to do with the next window of a template on its first turn (in the order given).
  void On(UINT nTemplate, Action action) { m_actions[nTemplate].push_back(std::move(action)); }
  // Runs actions of the UI script's form; a failure fails the test.
  static void Do(HWND hwnd, const std::string &strActions) {
    EXPECT_TRUE(W32UiRun(hwnd, strActions.c_str())) << strActions << ": " << W32UiLastError();
  }
  static std::string ItemText(HWND hDlg, int nId) {
    char sz[4096] = "";
    GetDlgItemTextA(hDlg, nId, sz, sizeof(sz));
    return sz;
  }
  static bool Visible(HWND hDlg, int nId) { return IsWindowVisible(GetDlgItem(hDlg, nId)) != FALSE; }
  static bool Enabled(HWND hDlg, int nId) { return IsWindowEnabled(GetDlgItem(hDlg, nId)) != FALSE; }

  std::vector<std::string> m_boxes;              // the message boxes' texts, in order
  std::vector<std::pair<UINT, LANGID>> m_shown;  // the dialogs shown: template and language

private:
  // Called on each window's own thread (the progress window has one of its own).
  bool Turn(const W32UiWindow &w) {
    if (w.nTurn != 1) return false;
    std::unique_lock<std::mutex> lock(m_lock);
    if (w.nTemplate == 0 && w.pszClass && std::string(w.pszClass) == "#32770") {
      m_boxes.push_back(w32ui::Text(w.hwnd) + "|" + Describe(w.hwnd));
      return false;  // the box's default button answers it
    }
    m_shown.emplace_back(w.nTemplate, w.wLanguage);
    auto it = m_actions.find(w.nTemplate);
    if (it == m_actions.end() || it->second.empty()) return false;
    Action action = std::move(it->second.front());
    it->second.erase(it->second.begin());
    lock.unlock();
    action(w.hwnd);
    return true;
  }
  static std::string Describe(HWND hwnd) { return w32ui::Describe(hwnd); }

  std::mutex m_lock;
  std::map<UINT, std::vector<Action>> m_actions;
  std::unique_ptr<w32ui::Handler> m_pHandler;
};

#endif
