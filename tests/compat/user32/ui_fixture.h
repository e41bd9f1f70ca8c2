// A fresh machine for each window system test, with no UI script, and the helpers these tests
// share: the script, the transcript, a log of what a dialog procedure heard.
#ifndef TESTS_COMPAT_USER32_UI_FIXTURE_H
#define TESTS_COMPAT_USER32_UI_FIXTURE_H

#include "machine_fixture.h"

#include "dialog_ids.h"

#include <windows.h>
#include <commctrl.h>
#include <w32ui.h>
#include <windowsx.h>

#include <stdio.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

class UiTest : public MachineTest {
protected:
  void SetUp() override {
    MachineTest::SetUp();
    for (const char *psz : {"W32_UI_SCRIPT", "W32_UI_TRANSCRIPT", "W32_UI_PNG_DIR"}) unsetenv(psz);
    W32UiSetDefaultDelay(30);
    m_nGdiAtStart = W32LiveGdiObjects(0);
    m_nBadGdiAtStart = W32BadGdiFrees();
    m_nBadUserAtStart = W32BadUserFrees();
  }
  void TearDown() override {
    W32UiSetHandler(nullptr, nullptr);
    for (const char *psz : {"W32_UI_SCRIPT", "W32_UI_TRANSCRIPT", "W32_UI_PNG_DIR"}) unsetenv(psz);
    MachineTest::TearDown();
  }

  std::string UiFile(const char *pszName) const { return m_strMachine + "/ui/" + pszName; }
  void Script(const std::string &strLines) { WriteHost(UiFile("script.txt"), strLines); }
  std::string Transcript() const { return ReadHost(UiFile("transcript.txt")); }
  std::vector<std::string> TranscriptLines(const std::string &strKind = "") const {
    std::vector<std::string> lines;
    std::istringstream in(Transcript());
    for (std::string line; std::getline(in, line);)
      if (strKind.empty() || line.compare(0, strKind.size() + 1, strKind + " ") == 0) lines.push_back(line);
    return lines;
  }
  static std::string Pid() { return "pid=" + std::to_string(getpid()); }
  // Whether some line of the transcript has every one of the parts.
  bool TranscriptHas(const std::vector<std::string> &parts) const {
    for (const std::string &line : TranscriptLines()) {
      bool bAll = true;
      for (const std::string &part : parts) bAll = bAll && line.find(part) != std::string::npos;
      if (bAll) return true;
    }
    return false;
  }

  // The process's figures when the test began (tests may share a process).
  DWORD m_nGdiAtStart = 0, m_nBadGdiAtStart = 0, m_nBadUserAtStart = 0;
  DWORD BadGdiFrees() const { return W32BadGdiFrees() - m_nBadGdiAtStart; }
  DWORD BadUserFrees() const { return W32BadUserFrees() - m_nBadUserAtStart; }
};

// What a dialog procedure heard, one line per message of interest: "command 1001 EN_CHANGE",
// "notify 1100 TVN_SELCHANGED", "timer 7" ...
struct EventLog {
  std::vector<std::string> lines;
  void Add(const std::string &str) { lines.push_back(str); }
  bool Has(const std::string &str) const {
    for (const std::string &s : lines)
      if (s == str) return true;
    return false;
  }
  int Count(const std::string &str) const {
    int n = 0;
    for (const std::string &s : lines) n += s == str;
    return n;
  }
  // Whether the lines come in this order (others between them).
  bool InOrder(const std::vector<std::string> &want) const {
    size_t i = 0;
    for (const std::string &s : lines)
      if (i < want.size() && s == want[i]) ++i;
    return i == want.size();
  }
  std::string Text() const {
    std::string str;
    for (const std::string &s : lines) str += s + "\n";
    return str;
  }
};

inline std::string CommandName(UINT id, UINT code) {
  return "command " + std::to_string(int(id)) + " " + std::to_string(code);
}

// A dialog whose procedure logs what it hears (also what comes before WM_INITDIALOG) and runs a
// test's steps at WM_INITDIALOG.
struct Probe {
  EventLog log;
  std::function<void(HWND)> init;
  std::function<void(HWND, NMHDR *)> notify;  // after the notification is logged
};
inline Probe *g_pProbe = nullptr;

inline INT_PTR CALLBACK ProbeProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  Probe *p = g_pProbe;
  switch (msg) {
    case WM_INITDIALOG:
      p->log.Add("init");
      if (p->init) p->init(hDlg);
      return TRUE;
    case WM_COMMAND:
      p->log.Add(CommandName(LOWORD(wParam), HIWORD(wParam)));
      if ((LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK) && HIWORD(wParam) == BN_CLICKED)
        EndDialog(hDlg, LOWORD(wParam));
      return TRUE;
    case WM_NOTIFY: {
      auto *nm = (NMHDR *)lParam;
      p->log.Add("notify " + std::to_string(nm->idFrom) + " " + std::to_string(int(nm->code)));
      if (p->notify) p->notify(hDlg, nm);
      return FALSE;
    }
    case WM_RBUTTONUP:
      p->log.Add("rbuttonup " + std::to_string(GET_X_LPARAM(lParam)) + "," + std::to_string(GET_Y_LPARAM(lParam)));
      return TRUE;
    case WM_MEASUREITEM: {
      auto *mis = (MEASUREITEMSTRUCT *)lParam;
      p->log.Add("measure " + std::to_string(mis->CtlID) + " " + std::to_string(mis->itemID));
      mis->itemHeight = mis->CtlID == IDC_VARIABLE ? 10 + mis->itemID * 2 : 18;
      return TRUE;
    }
    case WM_DRAWITEM: {
      auto *dis = (DRAWITEMSTRUCT *)lParam;
      p->log.Add("draw " + std::to_string(dis->CtlID) + " " + std::to_string(int(dis->itemID)) + " state=" +
                 std::to_string(dis->itemState & (ODS_SELECTED | ODS_FOCUS)) +
                 " h=" + std::to_string(dis->rcItem.bottom - dis->rcItem.top));
      FillRect(dis->hDC, &dis->rcItem, GetSysColorBrush((dis->itemState & ODS_SELECTED) ? COLOR_HIGHLIGHT : COLOR_WINDOW));
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// Runs a dialog whose first turn is the test's; the dialog is ended after it.
inline INT_PTR RunWith(UINT nTemplate, Probe &probe, const std::function<void(HWND)> &turn) {
  g_pProbe = &probe;
  bool bTurn = false;
  w32ui::Handler handler([&](const W32UiWindow &w) {
    // The first turn of this dialog only (a box it shows has turns of its own).
    if (w.nTurn != 1 || w.nTemplate != nTemplate || bTurn) return false;
    bTurn = true;
    turn(w.hwnd);
    if (IsWindow(w.hwnd)) EndDialog(w.hwnd, IDCANCEL);
    return true;
  });
  INT_PTR n = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(nTemplate), nullptr, ProbeProc, 0);
  g_pProbe = nullptr;
  EXPECT_TRUE(bTurn) << "the dialog had no turn";
  return n;
}

#endif
