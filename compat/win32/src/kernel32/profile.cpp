// Initialization files: GetPrivateProfileStringA and its family, and the WIN.INI forms.
//
// Every call reads the file afresh (nothing is cached), so the profile functions can share a
// file with other readers and writers of the same process.  A write changes only the lines it
// must: every other line keeps its bytes, whatever its length and line end; lines written here
// end with CR LF.  LF, CR LF and a lone CR end a line; a NUL byte ends the text of its line.
// Reading shares the file for writing and deleting; writing shares it for reading and, from
// Windows 2000 on, for writing.  Section and key names are compared without regard to case in the machine's
// ANSI code page; blanks around names and values are not part of them, and a value enclosed in
// one pair of matching quotes is read without them.
#include <string.h>
#include <windows.h>

#include <string>
#include <vector>

#include "codepage.h"
#include "errors.h"
#include "machine/machine.h"

namespace w32 {

namespace {

// One line of the file: its text and its line end ("\r\n", "\n" or none on the last line).
struct ProfileLine {
  std::string strText;
  std::string strEnd;
};

enum LineKind { kBlank, kComment, kSection, kEntry };

struct ParsedLine {
  LineKind eKind = kBlank;
  std::string strName;   // section name, or key of an entry
  std::string strValue;  // value of an entry (blanks removed, quotes kept)
  bool bHasValue = false;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trimmed(const std::string &str) {
  size_t nBegin = 0, nEnd = str.size();
  while (nBegin < nEnd && IsBlank(str[nBegin])) ++nBegin;
  while (nEnd > nBegin && (IsBlank(str[nEnd - 1]) || str[nEnd - 1] == '\r')) --nEnd;
  return str.substr(nBegin, nEnd - nBegin);
}

ParsedLine Parse(const std::string &strText) {
  ParsedLine line;
  std::string str = Trimmed(strText.substr(0, strText.find('\0')));
  if (str.empty()) return line;
  if (str[0] == ';') {
    line.eKind = kComment;
  } else if (str[0] == '[') {
    line.eKind = kSection;
    size_t nClose = str.find(']');
    line.strName = Trimmed(str.substr(1, nClose == std::string::npos ? std::string::npos : nClose - 1));
  } else {
    line.eKind = kEntry;
    size_t nEq = str.find('=');
    if (nEq == std::string::npos) {
      line.strName = str;
    } else {
      line.strName = Trimmed(str.substr(0, nEq));
      line.strValue = Trimmed(str.substr(nEq + 1));
      line.bHasValue = true;
    }
  }
  return line;
}

// Names are compared in UTF-16, upper-cased, as read in the ANSI code page.
std::u16string FoldedName(const std::string &str) {
  std::u16string ws = CodePageToWide(str.data(), (ptrdiff_t)str.size(), CP_ACP);
  for (char16_t &wc : ws) wc = UpperWide(wc);
  return ws;
}

bool SameName(const std::string &a, const char *b) { return FoldedName(a) == FoldedName(b); }

// A name without a folder is a file of the Windows folder.
std::string ProfilePath(const char *pszFileName) {
  if (strpbrk(pszFileName, "\\/:")) return pszFileName;
  char szWindows[MAX_PATH];
  UINT n = GetWindowsDirectoryA(szWindows, sizeof(szWindows));
  if (n == 0 || n >= sizeof(szWindows)) return pszFileName;
  std::string str = szWindows;
  if (str.back() != '\\') str += '\\';
  return str + pszFileName;
}

// The whole file; false (last error set) when it cannot be read.
bool ReadWhole(HANDLE hFile, std::string *pData) {
  pData->clear();
  char buf[16384];
  for (;;) {
    DWORD nRead = 0;
    if (!ReadFile(hFile, buf, sizeof(buf), &nRead, nullptr)) return false;
    if (nRead == 0) return true;
    pData->append(buf, nRead);
  }
}

std::vector<ProfileLine> SplitLines(const std::string &strData) {
  std::vector<ProfileLine> lines;
  size_t nPos = 0;
  while (nPos < strData.size()) {
    size_t nEnd = strData.find_first_of("\r\n", nPos);
    ProfileLine line;
    if (nEnd == std::string::npos) {
      line.strText = strData.substr(nPos);
      nPos = strData.size();
    } else {
      size_t nAfter = nEnd + 1;
      if (strData[nEnd] == '\r' && nAfter < strData.size() && strData[nAfter] == '\n') ++nAfter;
      line.strText = strData.substr(nPos, nEnd - nPos);
      line.strEnd = strData.substr(nEnd, nAfter - nEnd);
      nPos = nAfter;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string JoinLines(const std::vector<ProfileLine> &lines) {
  std::string str;
  for (const ProfileLine &line : lines) str += line.strText + line.strEnd;
  return str;
}

// The lines of a file; false with the last error when it cannot be opened or read.
bool LoadProfile(const char *pszFileName, std::vector<ProfileLine> *pLines) {
  pLines->clear();
  HANDLE hFile = CreateFileA(ProfilePath(pszFileName).c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return false;
  std::string strData;
  bool bOk = ReadWhole(hFile, &strData);
  DWORD dwError = GetLastError();
  CloseHandle(hFile);
  if (!bOk) {
    SetLastError(dwError);
    return false;
  }
  *pLines = SplitLines(strData);
  return true;
}

// Index of the first header line of the section, or the line count.
size_t FindSection(const std::vector<ProfileLine> &lines, const char *pszSection) {
  for (size_t i = 0; i < lines.size(); ++i) {
    ParsedLine parsed = Parse(lines[i].strText);
    if (parsed.eKind == kSection && SameName(parsed.strName, pszSection)) return i;
  }
  return lines.size();
}

// Index one past the last line of the section whose header is at nHeader.
size_t SectionEnd(const std::vector<ProfileLine> &lines, size_t nHeader) {
  size_t i = nHeader + 1;
  while (i < lines.size() && Parse(lines[i].strText).eKind != kSection) ++i;
  return i;
}

// Index of the first entry of the key in the section, or nEnd.
size_t FindKey(const std::vector<ProfileLine> &lines, size_t nHeader, size_t nEnd, const char *pszKey) {
  for (size_t i = nHeader + 1; i < nEnd; ++i) {
    ParsedLine parsed = Parse(lines[i].strText);
    if (parsed.eKind == kEntry && SameName(parsed.strName, pszKey)) return i;
  }
  return nEnd;
}

// One text into the caller's buffer: cut to nSize - 1 characters (never inside a double-byte
// character) and terminated; returns the characters copied.
DWORD CopyString(const std::string &str, char *pszOut, DWORD nSize) {
  if (!pszOut || nSize == 0) return 0;
  size_t nLen = str.size();
  if (nLen > nSize - 1) {
    nLen = nSize - 1;
    const CodePageTable *pCp = FindCodePage(CP_ACP);
    if (pCp) {
      size_t i = 0;
      while (i < str.size()) {
        size_t nChar = CharLength(*pCp, str.c_str() + i);
        if (i + nChar > nLen) break;
        i += nChar;
      }
      nLen = i;
    }
  }
  memcpy(pszOut, str.data(), nLen);
  pszOut[nLen] = '\0';
  return (DWORD)nLen;
}

// A list of texts, each followed by a NUL, the list by one more; an empty list is one NUL.  A
// list fits only with a byte to spare: when it does not (also when it would fill the buffer
// exactly) the last text is cut and two NULs end the buffer, and the result is nSize - 2.
DWORD CopyList(const std::vector<std::string> &items, char *pszOut, DWORD nSize) {
  if (!pszOut || nSize == 0) return 0;
  if (nSize == 1 || items.empty()) {
    pszOut[0] = '\0';
    return 0;
  }
  DWORD nPos = 0;
  for (const std::string &item : items) {
    if (nPos + item.size() + 1 >= nSize - 1) {
      // The texts before may already fill the buffer up to its last byte.
      DWORD nRoom = nPos < nSize - 2 ? nSize - 2 - nPos : 0;
      memcpy(pszOut + nPos, item.data(), nRoom);
      pszOut[nSize - 2] = '\0';
      pszOut[nSize - 1] = '\0';
      return nSize - 2;
    }
    memcpy(pszOut + nPos, item.data(), item.size());
    nPos += (DWORD)item.size();
    pszOut[nPos++] = '\0';
  }
  pszOut[nPos] = '\0';
  return nPos;
}

// The default text of a lookup, without its trailing blanks.
std::string DefaultText(const char *pszDefault) {
  std::string str = pszDefault ? pszDefault : "";
  while (!str.empty() && IsBlank(str.back())) str.pop_back();
  return str;
}

std::string Unquoted(const std::string &str) {
  if (str.size() >= 2 && (str[0] == '"' || str[0] == '\'') && str.back() == str[0])
    return str.substr(1, str.size() - 2);
  return str;
}

// Looks a key up: true and its value (quotes removed) when the entry is there.
bool LookUpValue(const std::vector<ProfileLine> &lines, const char *pszSection, const char *pszKey,
                 std::string *pValue) {
  size_t nHeader = FindSection(lines, pszSection);
  if (nHeader == lines.size()) return false;
  size_t nEnd = SectionEnd(lines, nHeader);
  size_t nKey = FindKey(lines, nHeader, nEnd, pszKey);
  if (nKey == nEnd) return false;
  *pValue = Unquoted(Parse(lines[nKey].strText).strValue);
  return true;
}

// Windows 2000 and later write a file that another handle holds open for writing (shared for
// reading and writing); earlier versions refuse it.
DWORD WriteShareMode() {
  const W32Profile &p = CurrentProfile();
  bool bShared = p.dwPlatformId == VER_PLATFORM_WIN32_NT && p.dwMajorVersion >= 5;
  return bShared ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ;
}

// Writes the new text over the file (created when missing, its folder never).
BOOL StoreProfile(const char *pszFileName, const std::vector<ProfileLine> &lines, bool bCreate) {
  HANDLE hFile = CreateFileA(ProfilePath(pszFileName).c_str(), GENERIC_READ | GENERIC_WRITE, WriteShareMode(),
                             nullptr, bCreate ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return FALSE;
  std::string strData = JoinLines(lines);
  DWORD nWritten = 0;
  BOOL bOk = SetFilePointer(hFile, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
             WriteFile(hFile, strData.data(), (DWORD)strData.size(), &nWritten, nullptr) &&
             nWritten == strData.size() && SetEndOfFile(hFile);
  DWORD dwError = GetLastError();
  CloseHandle(hFile);
  if (!bOk) return WinFail(dwError);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Opens a file for a change: false only for an error other than a missing file (the lines are
// then empty and *pbExisted false).
bool LoadForChange(const char *pszFileName, std::vector<ProfileLine> *pLines, bool *pbExisted) {
  *pbExisted = LoadProfile(pszFileName, pLines);
  if (*pbExisted) return true;
  DWORD dwError = GetLastError();
  return dwError == ERROR_FILE_NOT_FOUND;
}

ProfileLine NewLine(const std::string &strText) { return ProfileLine{strText, "\r\n"}; }

// A line is about to get a successor: a last line without a line end gets one.
void EndLine(std::vector<ProfileLine> &lines, size_t nIndex) {
  if (nIndex < lines.size() && lines[nIndex].strEnd.empty()) lines[nIndex].strEnd = "\r\n";
}

void AppendLines(std::vector<ProfileLine> &lines, const std::vector<ProfileLine> &more) {
  if (!lines.empty()) EndLine(lines, lines.size() - 1);
  lines.insert(lines.end(), more.begin(), more.end());
}

}  // namespace

}  // namespace w32

using namespace w32;

W32API_FN DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                                LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
  if (!lpFileName) lpFileName = "win.ini";
  std::vector<ProfileLine> lines;
  bool bRead = LoadProfile(lpFileName, &lines);
  DWORD dwError = bRead ? ERROR_SUCCESS : GetLastError();
  DWORD nResult;
  if (!lpAppName) {
    std::vector<std::string> names;
    for (const ProfileLine &line : lines) {
      ParsedLine parsed = Parse(line.strText);
      if (parsed.eKind == kSection) names.push_back(parsed.strName);
    }
    nResult = CopyList(names, lpReturnedString, nSize);
  } else if (!lpKeyName) {
    size_t nHeader = FindSection(lines, lpAppName);
    if (nHeader == lines.size()) {
      nResult = CopyString(DefaultText(lpDefault), lpReturnedString, nSize);
      if (bRead) dwError = ERROR_FILE_NOT_FOUND;  // no such section
    } else {
      std::vector<std::string> keys;
      size_t nEnd = SectionEnd(lines, nHeader);
      for (size_t i = nHeader + 1; i < nEnd; ++i) {
        ParsedLine parsed = Parse(lines[i].strText);
        if (parsed.eKind == kEntry && parsed.bHasValue) keys.push_back(parsed.strName);  // a key has its "="
      }
      nResult = CopyList(keys, lpReturnedString, nSize);
    }
  } else {
    std::string strValue;
    if (!LookUpValue(lines, lpAppName, lpKeyName, &strValue)) {
      strValue = DefaultText(lpDefault);
      if (bRead) dwError = ERROR_FILE_NOT_FOUND;  // no such section or key
    }
    nResult = CopyString(strValue, lpReturnedString, nSize);
  }
  SetLastError(dwError);
  return nResult;
}

// The number is read from what GetPrivateProfileString gives, so without a section or a key it
// is the first name of the list (usually 0); nothing read gives the default.
W32API_FN UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName) {
  char szText[256];
  if (GetPrivateProfileStringA(lpAppName, lpKeyName, "", szText, sizeof szText, lpFileName) == 0) return (UINT)nDefault;
  // Blanks, a sign, then decimal digits or "0x" and hexadecimal digits, up to the first other
  // character.
  const char *p = szText;
  while (IsBlank(*p)) ++p;
  bool bNegative = false;
  if (*p == '-' || *p == '+') bNegative = *p++ == '-';
  UINT nValue = 0;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    for (p += 2;; ++p) {
      int nDigit;
      if (*p >= '0' && *p <= '9') nDigit = *p - '0';
      else if (*p >= 'a' && *p <= 'f') nDigit = *p - 'a' + 10;
      else if (*p >= 'A' && *p <= 'F') nDigit = *p - 'A' + 10;
      else break;
      nValue = nValue * 16 + (UINT)nDigit;
    }
  } else {
    for (; *p >= '0' && *p <= '9'; ++p) nValue = nValue * 10 + (UINT)(*p - '0');
  }
  return bNegative ? 0u - nValue : nValue;
}

W32API_FN DWORD WINAPI GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize,
                                                 LPCSTR lpFileName) {
  if (!lpAppName || !lpReturnedString) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!lpFileName) lpFileName = "win.ini";
  std::vector<ProfileLine> lines;
  bool bRead = LoadProfile(lpFileName, &lines);
  DWORD dwError = bRead ? ERROR_SUCCESS : GetLastError();
  std::vector<std::string> entries;
  size_t nHeader = FindSection(lines, lpAppName);
  if (nHeader < lines.size()) {
    size_t nEnd = SectionEnd(lines, nHeader);
    for (size_t i = nHeader + 1; i < nEnd; ++i) {
      ParsedLine parsed = Parse(lines[i].strText);
      if (parsed.eKind == kEntry) entries.push_back(parsed.bHasValue ? parsed.strName + "=" + parsed.strValue : parsed.strName);
    }
  }
  DWORD nResult = CopyList(entries, lpReturnedString, nSize);
  SetLastError(dwError);
  return nResult;
}

W32API_FN DWORD WINAPI GetPrivateProfileSectionNamesA(LPSTR lpszReturnBuffer, DWORD nSize, LPCSTR lpFileName) {
  return GetPrivateProfileStringA(nullptr, nullptr, nullptr, lpszReturnBuffer, nSize, lpFileName);
}

W32API_FN BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                                 LPCSTR lpFileName) {
  // Nothing is cached, so the request to flush the cache has nothing to do: Windows NT reports
  // it done, Windows 9x answers FALSE whatever happens.
  if (!lpAppName && !lpKeyName && !lpString) return CurrentProfile().dwPlatformId == VER_PLATFORM_WIN32_NT;
  if (!lpAppName || !lpFileName) return WinFail(ERROR_INVALID_PARAMETER);
  std::vector<ProfileLine> lines;
  bool bExisted;
  if (!LoadForChange(lpFileName, &lines, &bExisted)) return FALSE;
  size_t nHeader = FindSection(lines, lpAppName);
  bool bFound = nHeader < lines.size();
  size_t nEnd = bFound ? SectionEnd(lines, nHeader) : lines.size();

  if (!lpKeyName) {
    // The whole section goes.
    if (!bFound) return TRUE;
    lines.erase(lines.begin() + (ptrdiff_t)nHeader, lines.begin() + (ptrdiff_t)nEnd);
    return StoreProfile(lpFileName, lines, false);
  }
  size_t nKey = bFound ? FindKey(lines, nHeader, nEnd, lpKeyName) : nEnd;
  if (!lpString) {
    // The key goes.
    if (nKey == nEnd) return TRUE;
    lines.erase(lines.begin() + (ptrdiff_t)nKey);
    return StoreProfile(lpFileName, lines, false);
  }
  std::string strEntry = std::string(lpKeyName) + "=" + lpString;
  if (nKey < nEnd) {
    lines[nKey].strText = strEntry;
    if (lines[nKey].strEnd.empty()) lines[nKey].strEnd = "\r\n";
  } else if (bFound) {
    // A new key follows the section's last line that is not blank.
    size_t nAfter = nHeader;
    for (size_t i = nHeader + 1; i < nEnd; ++i)
      if (Parse(lines[i].strText).eKind != kBlank) nAfter = i;
    EndLine(lines, nAfter);
    lines.insert(lines.begin() + (ptrdiff_t)nAfter + 1, NewLine(strEntry));
  } else {
    AppendLines(lines, {NewLine("[" + std::string(lpAppName) + "]"), NewLine(strEntry)});
  }
  return StoreProfile(lpFileName, lines, true);
}

W32API_FN BOOL WINAPI WritePrivateProfileSectionA(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName) {
  if (!lpAppName || !lpFileName) return WinFail(ERROR_INVALID_PARAMETER);
  if (!lpString) return WritePrivateProfileStringA(lpAppName, nullptr, nullptr, lpFileName);
  std::vector<ProfileLine> lines;
  bool bExisted;
  if (!LoadForChange(lpFileName, &lines, &bExisted)) return FALSE;
  std::vector<ProfileLine> body;
  for (const char *p = lpString; *p; p += strlen(p) + 1) body.push_back(NewLine(p));
  size_t nHeader = FindSection(lines, lpAppName);
  if (nHeader < lines.size()) {
    size_t nEnd = SectionEnd(lines, nHeader);
    EndLine(lines, nHeader);
    lines.erase(lines.begin() + (ptrdiff_t)nHeader + 1, lines.begin() + (ptrdiff_t)nEnd);
    lines.insert(lines.begin() + (ptrdiff_t)nHeader + 1, body.begin(), body.end());
  } else {
    body.insert(body.begin(), NewLine("[" + std::string(lpAppName) + "]"));
    AppendLines(lines, body);
  }
  return StoreProfile(lpFileName, lines, true);
}

W32API_FN DWORD WINAPI GetProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                         LPSTR lpReturnedString, DWORD nSize) {
  return GetPrivateProfileStringA(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize, "win.ini");
}

W32API_FN UINT WINAPI GetProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault) {
  return GetPrivateProfileIntA(lpAppName, lpKeyName, nDefault, "win.ini");
}

W32API_FN BOOL WINAPI WriteProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString) {
  return WritePrivateProfileStringA(lpAppName, lpKeyName, lpString, "win.ini");
}
