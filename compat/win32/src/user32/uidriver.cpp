// The UI script and the UI transcript (see uidriver.h).
#include "uidriver.h"

#include "kernel32/codepage.h"

#include <w32layer.h>
#include <winnls.h>

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <set>

namespace w32::ui {

namespace {

// A descriptor, locked with flock, that is closed (and so unlocked) when it goes out of scope.
struct LockedFile {
  // -1 means that nothing is open; callers test this after construction, as the constructor
  // reports no failure.
  int fd = -1;
  LockedFile(const std::string &strPath, int nFlags, int nLock) { Open(strPath, nFlags, nLock); }
  ~LockedFile() { Close(); }
  bool Open(const std::string &strPath, int nFlags, int nLock) {
    // Closing first lets one object be opened again in another mode, as TakeScriptLine does for a
    // read-only script.
    Close();
    // O_CLOEXEC keeps a started program from inheriting the descriptor, which would hold the lock
    // beyond this object's life.
    fd = open(strPath.c_str(), nFlags | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // flock waits until the lock is free; a signal may interrupt the wait, which then starts over.
    while (flock(fd, nLock) != 0 && errno == EINTR) {
    }
    return true;
  }
  void Close() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

bool ReadAll(int fd, std::string &str) {
  str.clear();
  char buf[8192];
  for (off_t nOff = 0;;) {
    // Reads at explicit offsets, so the descriptor's own position never moves. On an error str may
    // hold the part read so far.
    ssize_t n = pread(fd, buf, sizeof buf, nOff);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    str.append(buf, size_t(n));
    nOff += n;
  }
}

// Writes at nOff, or at the end when nOff is -1 (a descriptor opened with O_APPEND).
bool WriteAll(int fd, const char *p, size_t n, off_t nOff) {
  while (n > 0) {
    ssize_t w = nOff < 0 ? write(fd, p, n) : pwrite(fd, p, n, nOff);
    if (w < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as failure, since retrying it could loop for ever. A short write
    // merely advances p, n and nOff.
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
    if (nOff >= 0) nOff += w;
  }
  return true;
}

std::string MachineUiFile(const char *pszName) { return std::string(W32MachineFolder()) + "/ui/" + pszName; }

// Changes ASCII letters only, independent of the locale, so the bytes of UTF-8 characters pass
// through intact.
std::string Lower(std::string str) {
  for (char &c : str)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return str;
}

// A name without a trailing ".exe", in lower case.
std::string ProgramName(std::string str) {
  // Either kind of slash ends the folder part: "C:\Tools\Setup.EXE" becomes "setup". A name that
  // is just ".exe" is kept whole.
  size_t nSlash = str.find_last_of("/\\");
  if (nSlash != std::string::npos) str.erase(0, nSlash + 1);
  str = Lower(str);
  if (str.size() > 4 && str.compare(str.size() - 4, 4, ".exe") == 0) str.resize(str.size() - 4);
  return str;
}

const std::string &ThisProgram() {
  static const std::string s_str = [] {
    char buf[PATH_MAX];
    // readlink adds no terminator, so its result is used as the length. The name is worked out
    // once per process.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return ProgramName(n > 0 ? std::string(buf, size_t(n)) : std::string());
  }();
  return s_str;
}

// Lines taken from scripts this process may not write (kept per process).
std::mutex g_mutex;
// Maps a script's path to the numbers of its taken lines; g_mutex guards it.
std::map<std::string, std::set<int>> g_takenReadOnly;

// Reads a quoted text at str[i] (with \" and \\ inside), or a run of characters up to white
// space or, unless bValue, '='.
std::string ReadToken(const std::string &str, size_t &i, bool bValue) {
  // Leaves i on the character that ended the token, so the caller can see whether '=' follows. A
  // quoted text without a closing quote runs to the end of the line.
  std::string tok;
  if (i < str.size() && str[i] == '"') {
    for (++i; i < str.size() && str[i] != '"'; ++i) {
      if (str[i] == '\\' && i + 1 < str.size()) ++i;
      tok += str[i];
    }
    if (i < str.size()) ++i;  // the closing quote
    return tok;
  }
  while (i < str.size() && str[i] != ' ' && str[i] != '\t' && str[i] != '\r' && (bValue || str[i] != '='))
    tok += str[i++];
  return tok;
}

}  // namespace

const std::string *ScriptLine::Option(const std::string &strKey) const {
  // Of duplicate keys the first wins. Keys are stored in lower case, so strKey must be lower case
  // as well; the pointer is valid only as long as the line.
  for (const auto &option : options)
    if (option.first == strKey) return &option.second;
  return nullptr;
}

// Splits a line into kind, options and words. "dialog match=Save b c=2" gives kind dialog, option
// match, words "b" and "c=2", and the rest "b c=2". With any other kind, c=2 would become an
// option.
bool ParseScriptLine(const std::string &strText, ScriptLine &line) {
  line = ScriptLine();
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i < strText.size() && (strText[i] == ' ' || strText[i] == '\t' || strText[i] == '\r')) ++i;
  };
  skipBlanks();
  // Taken lines start with '#' as well, which is how a used line is passed over on the next read.
  if (i >= strText.size() || strText[i] == '#') return false;
  bool bFirst = true;
  while (skipBlanks(), i < strText.size()) {
    bool bQuoted = strText[i] == '"';
    size_t nTokenStart = i;
    std::string tok = ReadToken(strText, i, false);
    // A dialog line's actions may hold "key=value" words of their own: its options end at its
    // first word.
    if (!bQuoted && i < strText.size() && strText[i] == '=' && (line.words.empty() || line.strKind != "dialog")) {
      ++i;
      line.options.emplace_back(Lower(tok), ReadToken(strText, i, true));
    } else if (bFirst) {
      line.strKind = Lower(tok);
    } else {
      if (line.words.empty()) line.strRest = strText.substr(nTokenStart);
      if (!bQuoted && i < strText.size() && strText[i] == '=') {  // "key=value" of an action
        ++i;
        tok += '=' + ReadToken(strText, i, true);
      }
      line.words.push_back(tok);
    }
    // Cleared even when the first token was an option. Such a line never gets a kind and is
    // rejected by the final check.
    bFirst = false;
  }
  while (!line.strRest.empty() && (line.strRest.back() == '\r' || line.strRest.back() == ' ')) line.strRest.pop_back();
  return !line.strKind.empty();
}

std::string ScriptPath() {
  const char *psz = getenv("W32_UI_SCRIPT");
  // A variable that is set but empty switches the script off: callers see an empty path and stop.
  // TranscriptPath differs and falls back to its default.
  if (psz) return psz;
  return MachineUiFile("script.txt");
}

// A value to compare with an earlier one to see whether the script changed. Marking a line as
// taken alters it too, as the file grows. Empty when there is no script.
std::string ScriptStamp() {
  std::string strPath = ScriptPath();
  struct stat st;
  if (strPath.empty() || stat(strPath.c_str(), &st) != 0) return std::string();
  return std::to_string(st.st_size) + "/" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

std::string TranscriptPath() {
  const char *psz = getenv("W32_UI_TRANSCRIPT");
  if (psz && *psz) return psz;
  return MachineUiFile("transcript.txt");
}

// Finds the first unused line of the kind that suits this program and that accept approves, marks
// it as used and returns it.
std::optional<ScriptLine> TakeScriptLine(const std::string &strKind,
                                         const std::function<bool(const ScriptLine &)> &accept) {
  std::string strPath = ScriptPath();
  if (strPath.empty()) return std::nullopt;
  bool bReadOnly = false;
  // The exclusive lock lasts from reading to marking, so two processes cannot take the same line.
  LockedFile file(strPath, O_RDWR, LOCK_EX);
  // A script that may not be written is read under a shared lock instead, and its taken lines are
  // remembered in this process only. Other errors, such as a missing file, mean there is no
  // answer.
  if (file.fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
    bReadOnly = file.Open(strPath, O_RDONLY, LOCK_SH);
  std::string strData;
  if (file.fd < 0 || !ReadAll(file.fd, strData)) return std::nullopt;

  std::lock_guard<std::mutex> lock(g_mutex);
  std::set<int> &taken = g_takenReadOnly[strPath];
  size_t nStart = 0;
  // Every line counts from 1, comments and blanks included. Marking adds no lines, so the numbers
  // stay valid across calls.
  for (int nLine = 1; nStart < strData.size(); ++nLine) {
    size_t nEnd = strData.find('\n', nStart);
    if (nEnd == std::string::npos) nEnd = strData.size();
    ScriptLine line;
    if (ParseScriptLine(strData.substr(nStart, nEnd - nStart), line) && line.strKind == strKind &&
        !(bReadOnly && taken.count(nLine))) {
      line.nLine = nLine;
      const std::string *pProc = line.Option("proc");
      // accept is asked last, only for lines that pass the other tests. It runs with the file lock
      // and g_mutex held, so it must not call TakeScriptLine itself, which would wait for ever.
      if ((!pProc || ProgramName(*pProc) == ThisProgram()) && accept(line)) {
        if (bReadOnly) {
          taken.insert(nLine);
        } else {
          // "# taken pid=<pid>: <the line>"; the rest of the file moves up behind it.
          std::string strTail = "# taken pid=" + std::to_string(getpid()) + ": " + strData.substr(nStart);
          // The new tail is longer than the old one by the prefix (17 bytes for pid 123), so it
          // covers everything to the old end and no truncation is needed.
          WriteAll(file.fd, strTail.data(), strTail.size(), off_t(nStart));
        }
        return line;
      }
    }
    nStart = nEnd + 1;
  }
  return std::nullopt;
}

bool MatchesTexts(const ScriptLine &line, std::initializer_list<const std::string *> texts) {
  const std::string *pMatch = line.Option("match");
  // Without a match option the line suits any window. Otherwise one text must contain the value,
  // with case counting; null texts are skipped.
  if (!pMatch) return true;
  for (const std::string *pText : texts)
    if (pText && pText->find(*pMatch) != std::string::npos) return true;
  return false;
}

std::string EscapeText(const std::string &str) {
  std::string out;
  // Taken as unsigned so that bytes from 0x80 up, the parts of UTF-8 characters, are copied and
  // not mistaken for control codes. Byte 0x1B becomes \x1B, and escaped line ends keep each entry
  // on one line.
  for (unsigned char c : str) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          static const char kHex[] = "0123456789ABCDEF";
          out += "\\x";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += char(c);
        }
    }
  }
  return out;
}

std::string Utf8(const std::u16string &text) { return WideToCodePage(text.data(), ptrdiff_t(text.size()), CP_UTF8); }

std::string WithoutMnemonics(const std::u16string &text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Skips the marker and keeps the character after it: "&File" gives "File", "A && B" gives "A &
    // B". A lone '&' at the very end stays.
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return Utf8(out);
}

std::string FromAnsi(const char *pszAnsi) {
  if (!pszAnsi || !*pszAnsi) return std::string();
  // A length of -1 includes the terminator in the count: "abc" gives 4, so cch - 1 characters go
  // into the second conversion. If a size query fails, the text is returned unconverted.
  int cch = MultiByteToWideChar(CP_ACP, 0, pszAnsi, -1, nullptr, 0);
  if (cch <= 0) return pszAnsi;
  std::u16string wide(size_t(cch), u'\0');
  MultiByteToWideChar(CP_ACP, 0, pszAnsi, -1, &wide[0], cch);
  int cb = WideCharToMultiByte(CP_UTF8, 0, wide.data(), cch - 1, nullptr, 0, nullptr, nullptr);
  if (cb <= 0) return pszAnsi;
  std::string out(size_t(cb), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), cch - 1, &out[0], cb, nullptr, nullptr);
  return out;
}

std::string AnswerSource(const std::optional<ScriptLine> &line) {
  return line ? "script:" + std::to_string(line->nLine) : "default";
}

void WriteTranscript(const std::string &strKind, const std::vector<Field> &fields) {
  std::string strFields;
  for (const Field &field : fields) {
    if (!strFields.empty()) strFields += ' ';
    strFields += field.strKey + '=';
    // Text values are quoted and escaped; others go in as they are, so they should hold no blanks
    // that would split the field.
    strFields += field.bText ? '"' + EscapeText(field.strValue) + '"' : field.strValue;
  }
  WriteTranscriptLine(strKind, strFields);
}

void WriteTranscriptLine(const std::string &strKind, const std::string &strFields) {
  std::string strPath = TranscriptPath();
  // Only the default location gets its folder made, one level deep. The result is ignored, as the
  // folder usually exists; a real failure shows up when the file is opened.
  if (!getenv("W32_UI_TRANSCRIPT") || !*getenv("W32_UI_TRANSCRIPT"))
    mkdir(strPath.substr(0, strPath.rfind('/')).c_str(), 0755);
  std::string strLine = strKind + " pid=" + std::to_string(getpid());
  if (!strFields.empty()) strLine += ' ' + strFields;
  strLine += '\n';
  // Append mode and the exclusive lock together keep lines from several processes whole. If the
  // file cannot be opened, the entry is dropped and the program carries on.
  LockedFile file(strPath, O_WRONLY | O_APPEND | O_CREAT, LOCK_EX);
  if (file.fd >= 0) WriteAll(file.fd, strLine.data(), strLine.size(), -1);
}

}  // namespace w32::ui
