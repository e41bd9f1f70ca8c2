// The registry as a .reg text: "Windows Registry Editor Version 5.00", UTF-16LE with a byte-order
// mark and CR LF line ends, as Windows writes it.
//
// Each key is a line "[HKEY_...\path]" followed by its values in the order of enumeration and an
// empty line; sub-keys follow their parent.  Strings are quoted with "\" and '"' escaped, 32-bit
// numbers are dword:xxxxxxxx, everything else hex bytes ("hex:" for REG_BINARY, "hex(N):" for the
// other types), wrapped with a "\" at the end of a line so that no line is longer than 80
// characters, continuation lines starting with two blanks.  The registry keeps the ANSI bytes the
// "A" functions wrote; text in the file is UTF-16, so string types are converted from the
// machine's code page, and the hex bytes of REG_EXPAND_SZ and REG_MULTI_SZ are their UTF-16 form.
// The older "REGEDIT4" text (ANSI, hex bytes as they are stored) is read too.
#include <w32layer.h>

#include "kernel32/codepage.h"
#include "kernel32/errors.h"
#include "machine.h"
#include "paths.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <string>
#include <vector>

namespace w32 {

namespace {

const char kHeader5[] = "Windows Registry Editor Version 5.00";
const char kHeader4[] = "REGEDIT4";

struct RootName {
  HKEY hKey;
  const char *pszName, *pszShort;
};

const RootName kRoots[] = {
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", "HKLM"}, {HKEY_CURRENT_USER, "HKEY_CURRENT_USER", "HKCU"},
    {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT", "HKCR"},   {HKEY_USERS, "HKEY_USERS", "HKU"},
    {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG", "HKCC"},
};

// Splits "HKEY_LOCAL_MACHINE\Software\X" (or "HKLM\...") into its root and the path below it.
bool ParseKeyName(const std::string &strKey, const RootName **ppRoot, std::string *pPath) {
  size_t nSep = strKey.find('\\');
  std::string strRoot = strKey.substr(0, nSep);
  for (const RootName &r : kRoots) {
    if (strcasecmp(strRoot.c_str(), r.pszName) == 0 || strcasecmp(strRoot.c_str(), r.pszShort) == 0) {
      *ppRoot = &r;
      *pPath = nSep == std::string::npos ? "" : strKey.substr(nSep + 1);
      while (!pPath->empty() && pPath->back() == '\\') pPath->pop_back();
      return true;
    }
  }
  return false;
}

// A root key of the machine: a predefined key of the current machine, or one of another folder's.
class Root {
public:
  ~Root() {
    if (m_bConnected) RegCloseKey(m_hKey);
  }
  LONG Open(const char *pszFolder, HKEY hRoot) {
    m_hKey = hRoot;
    if (!pszFolder) return ERROR_SUCCESS;
    LONG ls = W32RegConnectMachine(pszFolder, hRoot, &m_hKey);
    m_bConnected = ls == ERROR_SUCCESS;
    return ls;
  }
  HKEY Handle() const { return m_hKey; }

private:
  HKEY m_hKey = nullptr;
  bool m_bConnected = false;
};

// The code page of the machine whose registry is read or written.
UINT MachineCodePage(const char *pszFolder) {
  if (!pszFolder) return GetACP();
  W32Profile p;
  return W32ReadMachineProfile(pszFolder, &p) ? p.nAnsiCodePage : 1252;
}

class Exporter {
public:
  explicit Exporter(UINT nCodePage) : m_nCodePage(nCodePage) {}

  std::u16string Wide(const std::string &str) const { return CodePageToWide(str.data(), ptrdiff_t(str.size()), m_nCodePage); }

  static std::u16string Quoted(const std::u16string &str) {
    std::u16string strOut = u"\"";
    for (char16_t c : str) {
      if (c == u'\\' || c == u'"') strOut += u'\\';
      strOut += c;
    }
    return strOut + u"\"";
  }

  // One value line (with its continuation lines).
  void Value(const std::string &strName, DWORD dwType, const std::string &strData) {
    std::u16string strLine = strName.empty() ? std::u16string(u"@") : Quoted(Wide(strName));
    strLine += u'=';
    if (dwType == REG_SZ && IsPlainText(strData)) {
      m_text += strLine + Quoted(Wide(strData.substr(0, strData.find('\0')))) + u"\r\n";
      return;
    }
    if (dwType == REG_DWORD && strData.size() == 4) {
      char sz[32];
      const unsigned char *p = reinterpret_cast<const unsigned char *>(strData.data());
      snprintf(sz, sizeof sz, "dword:%08x", unsigned(p[0] | p[1] << 8 | p[2] << 16) | unsigned(p[3]) << 24);
      m_text += strLine + Ascii(sz) + u"\r\n";
      return;
    }
    std::string strBytes = strData;
    if (dwType == REG_SZ || dwType == REG_EXPAND_SZ || dwType == REG_MULTI_SZ) {
      // Windows keeps these as UTF-16: the bytes of the file are that form.
      std::u16string w = Wide(strData);
      strBytes.clear();
      for (char16_t c : w) {
        strBytes += char(c & 0xFF);
        strBytes += char(c >> 8);
      }
    }
    char sz[32];
    if (dwType == REG_BINARY) snprintf(sz, sizeof sz, "hex:");
    else snprintf(sz, sizeof sz, "hex(%x):", dwType);
    strLine += Ascii(sz);
    size_t nColumn = strLine.size();
    for (size_t i = 0; i < strBytes.size(); ++i) {
      snprintf(sz, sizeof sz, "%02x", unsigned(static_cast<unsigned char>(strBytes[i])));
      strLine += Ascii(sz);
      nColumn += 2;
      if (i + 1 == strBytes.size()) break;
      strLine += u',';
      ++nColumn;
      if (nColumn >= 77) {  // the next "xx," would not fit in 80 columns with the "\"
        strLine += u"\\\r\n  ";
        nColumn = 2;
      }
    }
    m_text += strLine + u"\r\n";
  }

  // A key with its values and, below it, its sub-keys.
  LONG Key(HKEY hKey, const std::u16string &strPath) {
    m_text += u"[" + strPath + u"]\r\n";
    DWORD dwMaxName = 0, dwMaxData = 0;
    if (LONG ls = RegQueryInfoKeyA(hKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &dwMaxName,
                                   &dwMaxData, nullptr, nullptr))
      return ls;
    std::vector<char> name(dwMaxName + 1);
    std::vector<BYTE> data(dwMaxData + 1);
    for (DWORD i = 0;; ++i) {
      DWORD cchName = DWORD(name.size()), cbData = DWORD(data.size()), dwType = 0;
      LONG ls = RegEnumValueA(hKey, i, name.data(), &cchName, nullptr, &dwType, data.data(), &cbData);
      if (ls == ERROR_NO_MORE_ITEMS) break;
      if (ls) return ls;
      Value(std::string(name.data(), cchName), dwType, std::string(reinterpret_cast<char *>(data.data()), cbData));
    }
    m_text += u"\r\n";
    std::vector<std::string> subKeys;
    char szSub[512];
    for (DWORD i = 0;; ++i) {
      DWORD cch = sizeof szSub;
      LONG ls = RegEnumKeyExA(hKey, i, szSub, &cch, nullptr, nullptr, nullptr, nullptr);
      if (ls == ERROR_NO_MORE_ITEMS) break;
      if (ls) return ls;
      subKeys.push_back(szSub);
    }
    for (const std::string &strSub : subKeys) {
      HKEY hSub;
      if (LONG ls = RegOpenKeyExA(hKey, strSub.c_str(), 0, KEY_READ, &hSub)) return ls;
      LONG ls = Key(hSub, strPath + u"\\" + Wide(strSub));
      RegCloseKey(hSub);
      if (ls) return ls;
    }
    return ERROR_SUCCESS;
  }

  const std::u16string &Text() const { return m_text; }
  void Append(const std::u16string &str) { m_text += str; }

private:
  static std::u16string Ascii(const char *psz) { return std::u16string(psz, psz + strlen(psz)); }
  // A REG_SZ written as a quoted text: its one zero byte ends it (or it is empty).
  static bool IsPlainText(const std::string &str) {
    return str.empty() || str.find('\0') == str.size() - 1;
  }

  UINT m_nCodePage;
  std::u16string m_text;
};

// The stored spelling of a sub-key's name (the caller's when it is not found).
std::string StoredName(HKEY hParent, const std::string &strName) {
  char sz[512];
  for (DWORD i = 0;; ++i) {
    DWORD cch = sizeof sz;
    if (RegEnumKeyExA(hParent, i, sz, &cch, nullptr, nullptr, nullptr, nullptr)) return strName;
    if (strcasecmp(sz, strName.c_str()) == 0) return sz;
  }
}

bool WriteOut(const char *pszFile, const std::string &strBytes) {
  FILE *f = stdout;
  if (pszFile) {
    MappedPath mapped;
    if (DWORD dw = MapPath(pszFile, &mapped)) return WinFail(dw);
    f = fopen(mapped.host.c_str(), "wb");
    if (!f) return WinFail(WinErrorFromHost(errno, mapped.parentExists));
  }
  bool bOk = fwrite(strBytes.data(), 1, strBytes.size(), f) == strBytes.size();
  bOk = (pszFile ? fclose(f) == 0 : fflush(f) == 0) && bOk;
  return bOk ? TRUE : WinFail(WinErrorFromHost(errno));
}

// ---- Reading a .reg text ----

class Importer {
public:
  Importer(const char *pszFolder, UINT nCodePage) : m_pszFolder(pszFolder), m_nCodePage(nCodePage) {}
  ~Importer() { CloseKey(); }

  // Applies one logical line (continuations joined).  Returns a Windows error code.
  DWORD Line(const std::u16string &strLine) {
    size_t i = 0;
    while (i < strLine.size() && (strLine[i] == u' ' || strLine[i] == u'\t')) ++i;
    if (i == strLine.size() || strLine[i] == u';') return ERROR_SUCCESS;
    if (strLine[i] == u'[') {
      size_t nEnd = strLine.rfind(u']');
      if (nEnd == std::u16string::npos || nEnd < i) return ERROR_INVALID_DATA;
      return KeyLine(strLine.substr(i + 1, nEnd - i - 1));
    }
    if (strLine[i] == u'@' || strLine[i] == u'"') return ValueLine(strLine, i);
    return ERROR_INVALID_DATA;
  }

  bool m_bUnicodeHex = true;  // hex bytes of string types are UTF-16 (not in "REGEDIT4")

private:
  std::string Ansi(const std::u16string &str) const {
    return WideToCodePage(str.data(), ptrdiff_t(str.size()), m_nCodePage);
  }

  void CloseKey() {
    if (m_hKey) RegCloseKey(m_hKey);
    m_hKey = nullptr;
  }

  DWORD KeyLine(const std::u16string &strKey) {
    CloseKey();
    bool bDelete = !strKey.empty() && strKey[0] == u'-';
    const RootName *pRoot;
    std::string strPath;
    if (!ParseKeyName(Ansi(bDelete ? strKey.substr(1) : strKey), &pRoot, &strPath)) return ERROR_INVALID_DATA;
    Root root;
    if (LONG ls = root.Open(m_pszFolder, pRoot->hKey)) return DWORD(ls);
    if (bDelete) {
      if (strPath.empty()) return ERROR_ACCESS_DENIED;
      DWORD dw = DeleteTree(root.Handle(), strPath);
      return dw == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : dw;
    }
    return DWORD(RegCreateKeyExA(root.Handle(), strPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                 KEY_ALL_ACCESS, nullptr, &m_hKey, nullptr));
  }

  static DWORD DeleteTree(HKEY hParent, const std::string &strPath) {
    HKEY hKey;
    if (LONG ls = RegOpenKeyExA(hParent, strPath.c_str(), 0, KEY_ALL_ACCESS, &hKey)) return DWORD(ls);
    char sz[512];
    DWORD dw = ERROR_SUCCESS;
    for (;;) {
      DWORD cch = sizeof sz;
      if (RegEnumKeyExA(hKey, 0, sz, &cch, nullptr, nullptr, nullptr, nullptr)) break;
      if ((dw = DeleteTree(hKey, sz))) break;
    }
    RegCloseKey(hKey);
    return dw ? dw : DWORD(RegDeleteKeyA(hParent, strPath.c_str()));
  }

  // A quoted text from position i (after the opening quote); *pEnd is after the closing quote.
  static bool Unquote(const std::u16string &str, size_t i, std::u16string *pOut, size_t *pEnd) {
    pOut->clear();
    for (; i < str.size(); ++i) {
      char16_t c = str[i];
      if (c == u'"') {
        *pEnd = i + 1;
        return true;
      }
      if (c == u'\\' && i + 1 < str.size() && (str[i + 1] == u'\\' || str[i + 1] == u'"')) c = str[++i];
      *pOut += c;
    }
    return false;
  }

  static bool ParseHex(const std::u16string &str, std::string *pBytes) {
    pBytes->clear();
    int nDigits = 0, nValue = 0;
    for (char16_t c : str) {
      int n = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10 : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
      if (n >= 0) {
        if (++nDigits > 2) return false;
        nValue = nValue * 16 + n;
      } else if (c == u',') {
        if (!nDigits) return false;
        *pBytes += char(nValue);
        nDigits = nValue = 0;
      } else if (c != u' ' && c != u'\t' && c != u'\\' && c != u'\r' && c != u'\n') {
        return false;
      }
    }
    if (nDigits) *pBytes += char(nValue);
    return true;
  }

  DWORD ValueLine(const std::u16string &strLine, size_t i) {
    std::u16string strName;
    if (strLine[i] == u'@') {
      ++i;
    } else if (!Unquote(strLine, i + 1, &strName, &i)) {
      return ERROR_INVALID_DATA;
    }
    while (i < strLine.size() && strLine[i] == u' ') ++i;
    if (i >= strLine.size() || strLine[i] != u'=') return ERROR_INVALID_DATA;
    ++i;
    while (i < strLine.size() && strLine[i] == u' ') ++i;
    if (!m_hKey) return ERROR_SUCCESS;  // the values of a deleted or missing key
    std::string strValueName = Ansi(strName);
    std::u16string strData = strLine.substr(i);
    if (strData == u"-") {
      LONG ls = RegDeleteValueA(m_hKey, strValueName.c_str());
      return ls == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : DWORD(ls);
    }
    DWORD dwType;
    std::string strBytes;
    if (!strData.empty() && strData[0] == u'"') {
      std::u16string strText;
      size_t nEnd;
      if (!Unquote(strData, 1, &strText, &nEnd)) return ERROR_INVALID_DATA;
      dwType = REG_SZ;
      strBytes = Ansi(strText);
      strBytes += '\0';
    } else if (strData.compare(0, 6, u"dword:") == 0) {
      std::string strHex = Ansi(strData.substr(6));
      char *pEnd;
      unsigned long n = strtoul(strHex.c_str(), &pEnd, 16);
      if (strHex.empty() || strHex.size() > 8 || *pEnd) return ERROR_INVALID_DATA;
      dwType = REG_DWORD;
      char b[4] = {char(n), char(n >> 8), char(n >> 16), char(n >> 24)};
      strBytes.assign(b, 4);
    } else if (strData.compare(0, 4, u"hex:") == 0 || strData.compare(0, 4, u"hex(") == 0) {
      size_t nColon = strData.find(u':');
      dwType = REG_BINARY;
      if (strData[3] == u'(') {
        std::string strType = Ansi(strData.substr(4, nColon - 4));
        char *pEnd;
        dwType = DWORD(strtoul(strType.c_str(), &pEnd, 16));
        if (strType.empty() || strType.back() != ')' || pEnd != &strType.back()) return ERROR_INVALID_DATA;
      }
      if (!ParseHex(strData.substr(nColon + 1), &strBytes)) return ERROR_INVALID_DATA;
      if (m_bUnicodeHex && (dwType == REG_SZ || dwType == REG_EXPAND_SZ || dwType == REG_MULTI_SZ) &&
          strBytes.size() % 2 == 0) {
        std::u16string w;
        for (size_t j = 0; j < strBytes.size(); j += 2)
          w += char16_t(BYTE(strBytes[j]) | BYTE(strBytes[j + 1]) << 8);
        strBytes = Ansi(w);
      }
    } else {
      return ERROR_INVALID_DATA;
    }
    return DWORD(RegSetValueExA(m_hKey, strValueName.c_str(), 0, dwType,
                                reinterpret_cast<const BYTE *>(strBytes.data()), DWORD(strBytes.size())));
  }

  const char *m_pszFolder;
  UINT m_nCodePage;
  HKEY m_hKey = nullptr;
};

// The text of a .reg file in UTF-16, and whether its header is the 5.00 one.
bool DecodeRegFile(const std::string &strBytes, UINT nCodePage, std::u16string *pText) {
  if (strBytes.size() >= 2 && BYTE(strBytes[0]) == 0xFF && BYTE(strBytes[1]) == 0xFE) {
    pText->clear();
    for (size_t i = 2; i + 1 < strBytes.size(); i += 2)
      *pText += char16_t(BYTE(strBytes[i]) | BYTE(strBytes[i + 1]) << 8);
    return true;
  }
  size_t nStart = strBytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  bool bUtf8 = nStart == 3 || strBytes.compare(nStart, strlen(kHeader5), kHeader5) == 0;
  *pText = CodePageToWide(strBytes.data() + nStart, ptrdiff_t(strBytes.size() - nStart), bUtf8 ? CP_UTF8 : nCodePage);
  return true;
}

}  // namespace

}  // namespace w32

using namespace w32;

W32API_FN BOOL W32RegExport(const char *pszFolder, const char *pszKey, const char *pszFile, DWORD dwFlags) {
  UINT nCodePage = MachineCodePage(pszFolder);
  Exporter out(nCodePage);
  out.Append(u"Windows Registry Editor Version 5.00\r\n\r\n");
  std::vector<std::pair<const RootName *, std::string>> keys;
  if (pszKey && *pszKey) {
    const RootName *pRoot;
    std::string strPath;
    if (!ParseKeyName(pszKey, &pRoot, &strPath)) return WinFail(ERROR_INVALID_PARAMETER);
    keys.push_back({pRoot, strPath});
  } else {
    keys.push_back({&kRoots[0], ""});
    keys.push_back({&kRoots[3], ""});
  }
  for (const auto &k : keys) {
    Root root;
    if (LONG ls = root.Open(pszFolder, k.first->hKey)) return WinFail(DWORD(ls));
    std::u16string strPath = out.Wide(k.first->pszName);
    HKEY hKey = root.Handle(), hOpen = nullptr;
    if (!k.second.empty()) {
      // The path as the registry spells it.
      std::string strRest = k.second;
      HKEY hParent = root.Handle();
      while (!strRest.empty()) {
        size_t nSep = strRest.find('\\');
        std::string strName = StoredName(hParent, strRest.substr(0, nSep));
        strRest = nSep == std::string::npos ? "" : strRest.substr(nSep + 1);
        HKEY hNext;
        LONG ls = RegOpenKeyExA(hParent, strName.c_str(), 0, KEY_READ, &hNext);
        if (hParent != root.Handle()) RegCloseKey(hParent);
        if (ls) return WinFail(DWORD(ls));
        hParent = hNext;
        strPath += u"\\" + out.Wide(strName);
      }
      hKey = hOpen = hParent;
    }
    LONG ls = out.Key(hKey, strPath);
    if (hOpen) RegCloseKey(hOpen);
    if (ls) return WinFail(DWORD(ls));
  }
  std::string strBytes;
  if (dwFlags & W32_REG_TEXT_UTF8) {
    std::u16string strText;
    for (char16_t c : out.Text())
      if (c != u'\r') strText += c;
    strBytes = WideToCodePage(strText.data(), ptrdiff_t(strText.size()), CP_UTF8);
  } else {
    if (!pszFile) return WinFail(ERROR_INVALID_PARAMETER);
    strBytes = "\xFF\xFE";
    for (char16_t c : out.Text()) {
      strBytes += char(c & 0xFF);
      strBytes += char(c >> 8);
    }
  }
  return WriteOut(pszFile, strBytes);
}

W32API_FN BOOL W32RegImport(const char *pszFolder, const char *pszFile, DWORD *pdwLine) {
  if (pdwLine) *pdwLine = 0;
  if (!pszFile) return WinFail(ERROR_INVALID_PARAMETER);
  MappedPath mapped;
  if (DWORD dw = MapPath(pszFile, &mapped)) return WinFail(dw);
  FILE *f = fopen(mapped.host.c_str(), "rb");
  if (!f) return WinFail(WinErrorFromHost(errno, mapped.parentExists));
  std::string strBytes;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) strBytes.append(buf, n);
  fclose(f);
  UINT nCodePage = MachineCodePage(pszFolder);
  std::u16string strText;
  DecodeRegFile(strBytes, nCodePage, &strText);

  Importer in(pszFolder, nCodePage);
  DWORD dwLine = 0;
  bool bHeader = false;
  size_t nPos = 0;
  while (nPos <= strText.size()) {
    // One logical line: a line that ends in "\" goes on in the next one.
    std::u16string strLine;
    DWORD dwFirst = dwLine + 1;
    for (;;) {
      size_t nEnd = strText.find(u'\n', nPos);
      std::u16string strPart = strText.substr(nPos, nEnd == std::u16string::npos ? std::u16string::npos : nEnd - nPos);
      nPos = nEnd == std::u16string::npos ? strText.size() + 1 : nEnd + 1;
      ++dwLine;
      while (!strPart.empty() && (strPart.back() == u'\r' || strPart.back() == u' ' || strPart.back() == u'\t'))
        strPart.pop_back();
      if (!strLine.empty()) {
        size_t nLead = strPart.find_first_not_of(u" \t");
        strPart = nLead == std::u16string::npos ? u"" : strPart.substr(nLead);
      }
      bool bMore = !strPart.empty() && strPart.back() == u'\\' && (strLine + strPart).find(u"=hex") != std::u16string::npos;
      if (bMore) strPart.pop_back();
      strLine += strPart;
      if (!bMore || nPos > strText.size()) break;
    }
    if (!bHeader) {
      if (strLine.empty()) continue;
      std::string strHead = WideToCodePage(strLine.data(), ptrdiff_t(strLine.size()), CP_UTF8);
      if (strHead == kHeader5) {
        in.m_bUnicodeHex = true;
      } else if (strHead == kHeader4) {
        in.m_bUnicodeHex = false;
      } else {
        if (pdwLine) *pdwLine = dwFirst;
        return WinFail(ERROR_INVALID_DATA);
      }
      bHeader = true;
      continue;
    }
    if (DWORD dw = in.Line(strLine)) {
      if (pdwLine) *pdwLine = dwFirst;
      return WinFail(dw);
    }
  }
  if (!bHeader) return WinFail(ERROR_INVALID_DATA);
  return TRUE;
}
