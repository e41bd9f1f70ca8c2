// Headless message boxes: default answers, the UI script and the transcript.
#include "machine_fixture.h"

#include <windows.h>

#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "fixture_ids.h"

namespace {

class MsgBoxTest : public MachineTest {
protected:
  void SetUp() override {
    MachineTest::SetUp();
    unsetenv("W32_UI_SCRIPT");
    unsetenv("W32_UI_TRANSCRIPT");
  }
  void TearDown() override {
    unsetenv("W32_UI_SCRIPT");
    unsetenv("W32_UI_TRANSCRIPT");
    MachineTest::TearDown();
  }

  std::string UiFile(const char *pszName) const { return m_strMachine + "/ui/" + pszName; }

  std::vector<std::string> TranscriptLines() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadHost(UiFile("transcript.txt")));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::string Pid() const { return "pid=" + std::to_string(getpid()); }
};

TEST_F(MsgBoxTest, WithoutAScriptEachBoxGetsItsDefaultButton) {
  struct Case {
    UINT uType;
    int nAnswer;
    const char *pszAnswer;
  };
  const Case kCases[] = {
      {MB_OK, IDOK, "IDOK"},
      {MB_OK | MB_DEFBUTTON2, IDOK, "IDOK"},  // past the last button: the first
      {MB_OKCANCEL, IDOK, "IDOK"},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL, "IDCANCEL"},
      {MB_ABORTRETRYIGNORE, IDABORT, "IDABORT"},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY, "IDRETRY"},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE, "IDIGNORE"},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL, "IDCANCEL"},
      {MB_YESNOCANCEL | MB_DEFBUTTON4, IDYES, "IDYES"},
      {MB_YESNO, IDYES, "IDYES"},
      {MB_YESNO | MB_DEFBUTTON2, IDNO, "IDNO"},
      {MB_RETRYCANCEL, IDRETRY, "IDRETRY"},
      {MB_RETRYCANCEL | MB_DEFBUTTON2, IDCANCEL, "IDCANCEL"},
      {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE, "IDCONTINUE"},
  };
  for (const Case &c : kCases) EXPECT_EQ(MessageBoxA(nullptr, "Text", "Caption", c.uType), c.nAnswer) << c.uType;
  std::vector<std::string> lines = TranscriptLines();
  ASSERT_EQ(lines.size(), sizeof kCases / sizeof kCases[0]);
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_NE(lines[i].find(std::string(" answer=") + kCases[i].pszAnswer + " by=default"), std::string::npos)
        << lines[i];
  }

  SetLastError(0);
  EXPECT_EQ(MessageBoxA(nullptr, "Text", "Caption", 7), 0);  // no such button set
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_MSGBOX_STYLE));
}

TEST_F(MsgBoxTest, TranscriptLineFormat) {
  MessageBoxA(nullptr, "Restart now?\r\nSay \"yes\"\\\tor no.", "tovak! Setup",
              MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TOPMOST | 0x01000000);
  MessageBoxA(nullptr, nullptr, nullptr, MB_OK | MB_ICONERROR);
  MessageBoxA(nullptr, "Gr\xF6\xDF" "e\x01", "x", MB_ICONINFORMATION);  // code page 1252 to UTF-8
  std::vector<std::string> lines = TranscriptLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "msgbox " + Pid() +
                          " caption=\"tovak! Setup\" text=\"Restart now?\\r\\nSay \\\"yes\\\"\\\\\\tor no.\""
                          " style=MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2|MB_TOPMOST|0x1000000"
                          " answer=IDNO by=default");
  EXPECT_EQ(lines[1], "msgbox " + Pid() + " caption=\"Error\" text=\"\" style=MB_OK|MB_ICONERROR answer=IDOK by=default");
  EXPECT_EQ(lines[2], "msgbox " + Pid() +
                          " caption=\"x\" text=\"Gr\xC3\xB6\xC3\x9F" "e\\x01\" style=MB_OK|MB_ICONINFORMATION"
                          " answer=IDOK by=default");
}

TEST_F(MsgBoxTest, ScriptAnswersInOrderWhenTheLineFits) {
  WriteHost(UiFile("script.txt"),
            "# answers for the restart question first\n"
            "msgbox match=Restart IDNO\n"
            "\n"
            "msgbox proc=some-other-program.exe IDCANCEL\n"
            "msgbox match=\"two words\" default\n"
            "msgbox yes\n");
  // MB_OK has no Yes button: line 6 stays for a box that has one.
  EXPECT_EQ(MessageBoxA(nullptr, "Failed", "Error", MB_OK), IDOK);
  EXPECT_EQ(MessageBoxA(nullptr, "Restart the computer?", "Setup", MB_YESNO), IDNO);
  EXPECT_EQ(MessageBoxA(nullptr, "Really?", "Setup", MB_YESNO | MB_DEFBUTTON2), IDYES);
  EXPECT_EQ(MessageBoxA(nullptr, "Has two words", "Setup", MB_YESNO | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(MessageBoxA(nullptr, "Restart again?", "Setup", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);

  std::vector<std::string> lines = TranscriptLines();
  ASSERT_EQ(lines.size(), 5u);
  const char *const kBy[] = {"by=default", "by=script:2", "by=script:6", "by=script:5", "by=default"};
  for (size_t i = 0; i < 5; ++i) EXPECT_NE(lines[i].find(kBy[i]), std::string::npos) << lines[i];

  // Taken lines are marked in the script; the other program's line is left.
  std::string strScript = ReadHost(UiFile("script.txt"));
  EXPECT_NE(strScript.find("# taken " + Pid() + ": msgbox match=Restart IDNO\n"), std::string::npos) << strScript;
  EXPECT_NE(strScript.find("\nmsgbox proc=some-other-program.exe IDCANCEL\n"), std::string::npos) << strScript;
  EXPECT_NE(strScript.find("# taken " + Pid() + ": msgbox yes\n"), std::string::npos) << strScript;
}

TEST_F(MsgBoxTest, ProcessesOfOneMachineShareTheQueue) {
  std::string strScript = m_strRoot + "/answers.txt";
  WriteHost(strScript, "msgbox IDNO\nmsgbox IDCANCEL\n");
  setenv("W32_UI_SCRIPT", strScript.c_str(), 1);
  std::string strTranscript = m_strRoot + "/boxes.txt";
  setenv("W32_UI_TRANSCRIPT", strTranscript.c_str(), 1);

  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) _exit(MessageBoxA(nullptr, "child", "c", MB_YESNOCANCEL));
  int nStatus = 0;
  ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
  EXPECT_EQ(WEXITSTATUS(nStatus), IDNO);
  EXPECT_EQ(MessageBoxA(nullptr, "parent", "p", MB_YESNOCANCEL), IDCANCEL);
  EXPECT_EQ(MessageBoxA(nullptr, "parent", "p", MB_YESNOCANCEL), IDYES);

  std::string strLines = ReadHost(strTranscript);
  EXPECT_NE(strLines.find("msgbox pid=" + std::to_string(pid) + " caption=\"c\""), std::string::npos) << strLines;
  EXPECT_NE(strLines.find("answer=IDCANCEL by=script:2"), std::string::npos) << strLines;
  EXPECT_FALSE(HostExists(UiFile("transcript.txt")));

  // An empty W32_UI_SCRIPT turns the machine's script off.
  WriteHost(UiFile("script.txt"), "msgbox IDNO\n");
  setenv("W32_UI_SCRIPT", "", 1);
  EXPECT_EQ(MessageBoxA(nullptr, "t", "c", MB_YESNO), IDYES);
}

TEST_F(MsgBoxTest, IndirectAndExForms) {
  WriteHost(UiFile("script.txt"), "msgbox match=Hello IDRETRY\n");
  MSGBOXPARAMSA params = {};
  params.cbSize = sizeof params;
  params.lpszText = MAKEINTRESOURCE(IDS_GREETING);  // a string of the executable's table
  params.lpszCaption = "Indirect";
  params.dwStyle = MB_RETRYCANCEL | MB_DEFBUTTON2;
  EXPECT_EQ(MessageBoxIndirectA(&params), IDRETRY);
  params.cbSize = 0;
  EXPECT_EQ(MessageBoxIndirectA(&params), 0);
  EXPECT_EQ(MessageBoxExA(nullptr, "Ex", "Caption", MB_OKCANCEL, 0x0407), IDOK);
  std::vector<std::string> lines = TranscriptLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("caption=\"Indirect\" text=\"Hello\" style=MB_RETRYCANCEL|MB_DEFBUTTON2 answer=IDRETRY"),
            std::string::npos)
      << lines[0];
}

}  // namespace
