// The program's own INI-style text reader and writer.
//
// Files are read untranslated, so that only the real end of the file ends the reading (a byte
// 0x1A or 0xFF is an ordinary character), and CR characters at the end of a line are dropped;
// they are written in text mode, so every line ends with CR LF on disk.
#include "ini.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <string>

namespace {

// The longest line that the lookups see; longer lines are matched on their first characters.
const size_t kMaxLineLen = 255;
const char kTempSuffix[] = "$$tmp$$";

// Reads one whole line without its line feed; false at the end of the file.
bool ReadRawLine(FILE *pFile, std::string *pLine) {
  pLine->clear();
  int c = getc(pFile);
  if (c == EOF) return false;
  while (c != EOF && c != '\n') {
    pLine->push_back((char)c);
    c = getc(pFile);
  }
  return true;
}

// The lines of a file, one at a time.
struct FileLines {
  FILE *pFile;
  bool operator()(std::string *pLine) const { return ReadRawLine(pFile, pLine); }
};

// The lines of a text in memory, read as the lines of a file with that content.
struct TextLines {
  const std::string &strText;
  size_t nPos;
  bool operator()(std::string *pLine) {
    if (nPos >= strText.size()) return false;
    size_t nEnd = strText.find('\n', nPos);
    if (nEnd == std::string::npos) nEnd = strText.size();
    pLine->assign(strText, nPos, nEnd - nPos);
    nPos = nEnd + 1;
    return true;
  }
};

// The part of a line that the lookups compare: at most kMaxLineLen characters, without the CR
// characters at its end.
std::string MatchView(const std::string &line) {
  size_t nLen = line.size() < kMaxLineLen ? line.size() : kMaxLineLen;
  while (nLen > 0 && line[nLen - 1] == '\r') nLen--;
  return line.substr(0, nLen);
}

inline char FoldCase(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c; }

// Compares n bytes without regard to case; the trail byte of a double-byte character is
// compared as it is.
bool EqualNoCase(const char *a, const char *b, size_t n) {
  for (size_t i = 0; i < n; i++) {
    if (IsDBCSLeadByte((BYTE)a[i])) {
      if (a[i] != b[i]) return false;
      if (++i < n && a[i] != b[i]) return false;
      continue;
    }
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

bool IsSectionLine(const std::string &view, const char *pszSection) {
  size_t nLen = strlen(pszSection);
  return view.size() == nLen + 2 && view[0] == '[' && view[nLen + 1] == ']' &&
         EqualNoCase(view.c_str() + 1, pszSection, nLen);
}

bool IsKeyLine(const std::string &view, const char *pszKey) {
  size_t nLen = strlen(pszKey);
  return view.size() > nLen && view[nLen] == '=' && EqualNoCase(view.c_str(), pszKey, nLen);
}

bool StartsSection(const std::string &view) { return !view.empty() && view[0] == '['; }

bool HasLineBreak(const char *psz) { return strpbrk(psz, "\r\n") != nullptr; }

// Finds the value of a key in the lines: true and *pValue when the key line is there.
template <class NextLine>
bool LookUp(NextLine nextLine, const char *pszSection, const char *pszKey, std::string *pValue) {
  std::string line;
  bool bInSection = false;
  while (nextLine(&line)) {
    std::string view = MatchView(line);
    if (!bInSection) {
      bInSection = IsSectionLine(view, pszSection);
    } else if (StartsSection(view)) {
      return false;
    } else if (IsKeyLine(view, pszKey)) {
      *pValue = view.substr(strlen(pszKey) + 1);
      return true;
    }
  }
  return false;
}

// The value of a number key: the leading decimal digits, at most 19 of them; beyond 32 bits the
// low bits are kept.  The default for a missing key or an empty value.
LONG NumberValue(bool bFound, const std::string &value, LONG nDefault) {
  if (!bFound || value.empty()) return nDefault;
  ULONGLONG nValue = 0;
  for (size_t i = 0; i < value.size() && i < 19 && value[i] >= '0' && value[i] <= '9'; i++) {
    nValue = nValue * 10 + (ULONGLONG)(value[i] - '0');
  }
  return (LONG)(DWORD)nValue;
}

// Copies at most dwCapacity - 1 characters and terminates; returns the length copied.
DWORD CopyOut(const char *pszText, char *pszBuffer, DWORD dwCapacity) {
  if (dwCapacity == 0) return 0;
  size_t nLen = strlen(pszText);
  if (nLen > dwCapacity - 1) nLen = dwCapacity - 1;
  memcpy(pszBuffer, pszText, nLen);
  pszBuffer[nLen] = '\0';
  return (DWORD)nLen;
}

void PutLine(FILE *pFile, const std::string &line) {
  size_t nLen = line.size();
  while (nLen > 0 && line[nLen - 1] == '\r') nLen--;
  fwrite(line.data(), 1, nLen, pFile);
  fputc('\n', pFile);
}

// Writes the text of the file with section/key set to value, reading the old text from pOld
// (null when there is none).
void WriteNewText(FILE *pOld, FILE *pNew, const char *pszSection, const char *pszKey,
                  const std::string &keyLine) {
  std::string sectionLine = std::string("[") + pszSection + "]";
  std::string line;
  bool bAnyLine = false;
  bool bSectionFound = false;
  while (pOld && ReadRawLine(pOld, &line)) {
    bAnyLine = true;
    PutLine(pNew, line);
    if (IsSectionLine(MatchView(line), pszSection)) {
      bSectionFound = true;
      break;
    }
  }
  if (!bSectionFound) {
    if (bAnyLine) PutLine(pNew, "");
    PutLine(pNew, sectionLine);
    PutLine(pNew, keyLine);
    return;
  }
  bool bWritten = false;
  while (ReadRawLine(pOld, &line)) {
    if (!bWritten) {
      std::string view = MatchView(line);
      if (StartsSection(view)) {
        PutLine(pNew, keyLine);
        bWritten = true;
      } else if (IsKeyLine(view, pszKey)) {
        PutLine(pNew, keyLine);
        bWritten = true;
        continue;
      }
    }
    PutLine(pNew, line);
  }
  if (!bWritten) PutLine(pNew, keyLine);
}

}  // namespace

bool IniReadLine(FILE *pFile, char *pszBuffer, int nCapacity) {
  if (pFile == nullptr || pszBuffer == nullptr || nCapacity <= 0) return false;
  std::string line;
  if (!ReadRawLine(pFile, &line)) return false;
  size_t nLen = line.size();
  if (nLen > (size_t)nCapacity - 1) nLen = (size_t)nCapacity - 1;
  while (nLen > 0 && line[nLen - 1] == '\r') nLen--;
  memcpy(pszBuffer, line.data(), nLen);
  pszBuffer[nLen] = '\0';
  return true;
}

LONG IniGetInt(const char *pszSection, const char *pszKey, LONG nDefault, const char *pszPath) {
  if (pszSection == nullptr || pszKey == nullptr || pszPath == nullptr) return 0;
  FILE *pFile = fopen(pszPath, "rb");
  if (pFile == nullptr) return 0;
  std::string value;
  bool bFound = LookUp(FileLines{pFile}, pszSection, pszKey, &value);
  fclose(pFile);
  return NumberValue(bFound, value, nDefault);
}

DWORD IniGetString(const char *pszSection, const char *pszKey, const char *pszDefault, char *pszBuffer,
                   DWORD dwCapacity, const char *pszPath) {
  if (pszSection == nullptr || pszKey == nullptr || pszBuffer == nullptr || pszPath == nullptr) return 0;
  FILE *pFile = fopen(pszPath, "rb");
  if (pFile == nullptr) return 0;
  std::string value;
  bool bFound = LookUp(FileLines{pFile}, pszSection, pszKey, &value);
  fclose(pFile);
  if (bFound) return CopyOut(value.c_str(), pszBuffer, dwCapacity);
  return CopyOut(pszDefault ? pszDefault : "", pszBuffer, dwCapacity);
}

LONG IniTextGetInt(const std::string &strText, const char *pszSection, const char *pszKey, LONG nDefault) {
  if (pszSection == nullptr || pszKey == nullptr) return 0;
  std::string value;
  bool bFound = LookUp(TextLines{strText, 0}, pszSection, pszKey, &value);
  return NumberValue(bFound, value, nDefault);
}

DWORD IniTextGetString(const std::string &strText, const char *pszSection, const char *pszKey, const char *pszDefault,
                       char *pszBuffer, DWORD dwCapacity) {
  if (pszSection == nullptr || pszKey == nullptr || pszBuffer == nullptr) return 0;
  std::string value;
  if (LookUp(TextLines{strText, 0}, pszSection, pszKey, &value)) return CopyOut(value.c_str(), pszBuffer, dwCapacity);
  return CopyOut(pszDefault ? pszDefault : "", pszBuffer, dwCapacity);
}

// Puts the new text in place of the file.  Windows NT replaces it in one step; Windows 9x has
// no such call, so there the old file is first moved aside and put back when the new one cannot
// take its name.  Either way the file is never lost.
static bool ReplaceWithNewText(const std::string &tempPath, const char *pszPath) {
  if (MoveFileExA(tempPath.c_str(), pszPath, MOVEFILE_REPLACE_EXISTING)) return true;
  if (GetLastError() != ERROR_CALL_NOT_IMPLEMENTED) return false;
  const std::string backupPath = std::string(pszPath) + "$$old$$";
  DeleteFileA(backupPath.c_str());
  const bool bHadFile = MoveFileA(pszPath, backupPath.c_str()) != FALSE;
  if (!bHadFile && GetLastError() != ERROR_FILE_NOT_FOUND) return false;
  if (MoveFileA(tempPath.c_str(), pszPath)) {
    if (bHadFile) DeleteFileA(backupPath.c_str());
    return true;
  }
  if (bHadFile) MoveFileA(backupPath.c_str(), pszPath);
  return false;
}

bool IniWriteString(const char *pszSection, const char *pszKey, const char *pszValue, const char *pszPath) {
  if (pszSection == nullptr || pszKey == nullptr || pszValue == nullptr || pszPath == nullptr) return false;
  // A line break in a name or value would add lines of its own to the file.
  if (HasLineBreak(pszSection) || HasLineBreak(pszKey) || HasLineBreak(pszValue)) return false;

  FILE *pOld = fopen(pszPath, "rb");
  // Only a file that does not exist is made anew; one that cannot be read is left alone.
  if (pOld == nullptr && errno != ENOENT) return false;

  // The new text goes to a file beside the old one, which it then replaces in one step, so
  // that the file is never lost or half written.
  std::string tempPath = std::string(pszPath) + kTempSuffix;
  FILE *pNew = fopen(tempPath.c_str(), "w");
  if (pNew == nullptr) {
    if (pOld) fclose(pOld);
    return false;
  }
  std::string keyLine = std::string(pszKey) + "=" + pszValue;
  WriteNewText(pOld, pNew, pszSection, pszKey, keyLine);

  bool bOk = true;
  if (pOld) {
    if (ferror(pOld)) bOk = false;
    fclose(pOld);
  }
  if (ferror(pNew)) bOk = false;
  if (fclose(pNew) != 0) bOk = false;
  if (bOk && !ReplaceWithNewText(tempPath, pszPath)) bOk = false;
  if (!bOk) DeleteFileA(tempPath.c_str());
  return bOk;
}
