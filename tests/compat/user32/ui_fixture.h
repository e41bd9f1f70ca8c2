// A fresh machine for each window system test, with no UI script, and the helpers these tests
// share: the script, the transcript, a log of what a dialog procedure heard.
#ifndef TESTS_COMPAT_USER32_UI_FIXTURE_H
#define TESTS_COMPAT_USER32_UI_FIXTURE_H

#include "machine_fixture.h"

#include <windows.h>
#include <commctrl.h>
#include <w32ui.h>

#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

class UiTest : public MachineTest {
protected:
  void SetUp() override {
    MachineTest::SetUp();
    for (const char *psz : {"W32_UI_SCRIPT", "W32_UI_TRANSCRIPT", "W32_UI_PNG_DIR"}) unsetenv(psz);
    W32UiSetDefaultDelay(30);
    m_nGdiAtStart = W32LiveGdiObjects(0);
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

  DWORD m_nGdiAtStart = 0;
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

#endif
