// The driver of the headless user interface: the UI script that answers what a person would
// answer (message boxes now; pages, menus and the folder browser use the same script), and the
// transcript of everything that was shown.  Formats: compat/win32/README.md, "The UI driver".
#ifndef W32_SRC_UIDRIVER_H
#define W32_SRC_UIDRIVER_H

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace w32::ui {

// One line of the UI script: "<kind> [key=value ...] [word ...]".  A value or word may be
// quoted ("two words", with \" and \\ inside).
struct ScriptLine {
  int nLine = 0;  // 1-based line number in the script
  std::string strKind;
  std::vector<std::pair<std::string, std::string>> options;  // in order; keys in lower case
  std::vector<std::string> words;
  std::string strRest;  // the line's text from its first word on, as written

  // The value of an option; nullptr when the line lacks it.
  const std::string *Option(const std::string &strKey) const;
};

// Parses one line of the script; false for blank lines and comments ('#').
bool ParseScriptLine(const std::string &strText, ScriptLine &line);

// The script in use: W32_UI_SCRIPT (none when it is set empty), else <machine>/ui/script.txt.
std::string ScriptPath();
// What identifies the script's present content (its size and change time; empty when there is
// no script), to know when a line may have come that fits.
std::string ScriptStamp();
// The transcript: W32_UI_TRANSCRIPT, else <machine>/ui/transcript.txt.
std::string TranscriptPath();

// Takes the first line of the kind that no process has taken yet, whose "proc=" (when it has
// one) names this process's executable, and that accept() accepts.  The line is marked taken
// in the script under the script's lock, so processes of one machine never share an answer.
std::optional<ScriptLine> TakeScriptLine(const std::string &strKind,
                                         const std::function<bool(const ScriptLine &)> &accept);

// True when the line has no "match=" option or its value occurs in one of the texts.
bool MatchesTexts(const ScriptLine &line, std::initializer_list<const std::string *> texts);

// One field of a transcript line; bText fields are quoted and escaped (EscapeText).
struct Field {
  std::string strKey;
  std::string strValue;
  bool bText = false;
};

// Appends "<kind> pid=<pid> key=value ..." as one line to the transcript.
void WriteTranscript(const std::string &strKind, const std::vector<Field> &fields);
// The same with the fields already written out ("key=value ...").
void WriteTranscriptLine(const std::string &strKind, const std::string &strFields);

// A text as a transcript shows it: backslash, quote, CR, LF and tab as \\ \" \r \n \t, other
// control characters as \xHH.
std::string EscapeText(const std::string &str);

// A text of the machine's ANSI code page in UTF-8, the encoding of the script and the
// transcript; NULL gives "".
std::string FromAnsi(const char *pszAnsi);

// A UTF-16 text in UTF-8; and as a person reads a control's or menu item's text, without the
// underline marks ("&Next" is "Next", "&&" is "&").
std::string Utf8(const std::u16string &text);
std::string WithoutMnemonics(const std::u16string &text);

// How a transcript names the source of an answer: "script:<line>" or "default".
std::string AnswerSource(const std::optional<ScriptLine> &line);

}  // namespace w32::ui

#endif
