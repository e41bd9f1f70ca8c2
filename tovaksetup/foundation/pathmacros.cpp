#include "pathmacros.h"

#include <string.h>

#include <string>
#include <vector>

#include "updatestate.h"
#include "context.h"
#include "regutil.h"
#include "textutil.h"

namespace {

// The SG macros in the order in which they are tried.
enum SgMacro { M_DOT, M_ROPATH, M_RWPATH, M_TEMP, M_SETUPPATH, M_ADMINSRCPATH, M_ADMINPATH, M_QTXLOGPATH, M_LANGPATH };

// Names must be in upper case, because MacroPrefix folds only the path's side. The first match
// wins; no name here is the beginning of another, so the order does not change a result.
const struct {
  const char *pszName;
  SgMacro eMacro;
} kSgMacros[] = {
    {".", M_DOT},
    {"%ROPATH%", M_ROPATH},
    {"%RWPATH%", M_RWPATH},
    {"%TEMP%", M_TEMP},
    {"%SETUPPATH%", M_SETUPPATH},
    {"%ADMINSRCPATH%", M_ADMINSRCPATH},
    {"%ADMINPATH%", M_ADMINPATH},
    {"%QTXLOGPATH%", M_QTXLOGPATH},
    {"%LANGPATH%", M_LANGPATH},
};

// Length of the macro when the path begins with it (ASCII case folding: the macros are ASCII,
// and a lead byte of the path can never match one of their characters), else 0.
size_t MacroPrefix(const char *pszPath, const char *pszMacro) {
  // A path shorter than the macro stops the loop at its own NUL, which differs from the macro's
  // character. "%temp%\a" against "%TEMP%" returns 6, the offset of the rest.
  size_t i = 0;
  for (; pszMacro[i]; ++i) {
    char a = pszPath[i], b = pszMacro[i];
    if (a >= 'a' && a <= 'z') a = (char)(a - 'a' + 'A');
    if (a != b) return 0;
  }
  return i;
}

// Removes every backslash at the end of a path; a trail byte of a double-byte character is no
// backslash.
void StripTrailingBackslashes(std::string &str) {
  // nKeep is the end of the last character that is no backslash: "C:\DATA\\" keeps 7 characters,
  // "C:\" becomes "C:", and a path of backslashes alone becomes empty.
  size_t nKeep = 0;
  for (size_t i = 0; i < str.size(); ++i) {
    if (IsDBCSLeadByte((BYTE)str[i]) && i + 1 < str.size()) {
      ++i;
      nKeep = i + 1;
    } else if (str[i] != '\\') {
      nKeep = i + 1;
    }
  }
  str.resize(nKeep);
}

std::string NumberText(const char *pszFormat, LONG nValue) {
  char sz[32];
  wsprintfA(sz, pszFormat, nValue);
  return sz;
}

}  // namespace

// The whole identifier is compared, sublanguage included: 2057 (British English) gives nullptr,
// not "English".
const char *GetLanguageFolder(WORD wLanguage) {
  switch (wLanguage) {
  case 1029: return "Czech";
  case 1031: return "German";
  case 1033: return "English";
  case 1034: return "Spanish";
  case 1040: return "Italian";
  case 1043: return "Dutch";
  case 1045: return "Polish";
  default: return nullptr;
  }
}

// strOut is assigned only at the end, so pszPath may point into the text that strOut holds.
std::string SG::ExpandPath(std::string &strOut, const char *pszPath, const char *pszName) {
  std::string strResult;
  bool bMatched = false;
  for (const auto &m : kSgMacros) {
    size_t nLen = MacroPrefix(pszPath, m.pszName);
    if (!nLen) continue;
    bMatched = true;
    const char *pszRest = pszPath + nLen;
    std::string strFolder;
    switch (m.eMacro) {
    case M_DOT: strFolder = m_strSourcePath; break;
    case M_ROPATH: strFolder = m_strProgramPath; break;
    case M_RWPATH: strFolder = JoinPath(m_strProgramPath, "DATA"); break;
    case M_TEMP: strFolder = m_strTempPath; break;
    case M_SETUPPATH: strFolder = JoinPath(m_strProgramPath, "Setup"); break;
    case M_ADMINSRCPATH:
      // Only sfx runs take the administrator's files from the source folder; other runs use the
      // copy below the program folder.
      strFolder = m_nDldSrc == DLDSRC_SFX ? m_strSourcePath : JoinPath(m_strProgramPath, "Setup\\admin");
      break;
    case M_ADMINPATH: strFolder = JoinPath(m_strProgramPath, "Setup\\admin"); break;
    case M_QTXLOGPATH: strFolder = JoinPath(m_strProgramPath, "DATA\\LOG"); break;
    case M_LANGPATH: {
      // Whatever follows the macro is not used: callers put the file in the name.
      const char *pszLang = GetLanguageFolder(m_wLanguage);
      strResult = pszLang ? JoinPath(m_strProgramPath, pszLang) : m_strProgramPath;
      break;
    }
    }
    // The language case has already set strResult and must not be overwritten by a join with the
    // empty strFolder.
    if (m.eMacro != M_LANGPATH) strResult = JoinPath(strFolder, pszRest);
    break;
  }
  if (!bMatched) {
    std::vector<char> vExpanded(32768, '\0');
    DWORD nLen = ExpandEnvironmentStringsA(pszPath, vExpanded.data(), (DWORD)vExpanded.size());
    // The returned size counts the NUL; 0 is a failure and a size above the buffer means that the
    // text did not fit. Both leave the path unexpanded rather than cut.
    if (nLen == 0 || nLen > vExpanded.size()) strResult = pszPath;
    else strResult = vExpanded.data();
  }
  StripTrailingBackslashes(strResult);
  strOut = pszName ? JoinPath(strResult, pszName) : strResult;
  return strOut;
}

std::string SGW32::ExpandPath(std::string &strOut, const char *pszPath, const char *pszName) {
  static const char *const kMacros[] = {"%SYS%", "%WINDIR%", "%PRGFILES%"};
  for (int i = 0; i < 3; ++i) {
    size_t nLen = MacroPrefix(pszPath, kMacros[i]);
    if (!nLen) continue;
    char szFolder[MAX_PATH + 1] = "";
    if (i == 0) {
      UINT n = GetSystemDirectoryA(szFolder, MAX_PATH);
      // A failed call leaves the folder empty, so that no half-filled buffer gets into the path;
      // the rest behind the macro is then joined to an empty folder.
      if (n == 0 || n >= MAX_PATH) szFolder[0] = '\0';
    } else if (i == 1) {
      UINT n = GetWindowsDirectoryA(szFolder, MAX_PATH);
      if (n == 0 || n >= MAX_PATH) szFolder[0] = '\0';
    } else if (regGetString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir",
                            szFolder, MAX_PATH, false) != ERROR_SUCCESS) {
      szFolder[0] = '\0';
    }
    // The joined path still passes through the base class, so environment variables behind the
    // macro are expanded too: "%WINDIR%\x.ini" arrives there as, say, "C:\WINDOWS\x.ini" and
    // matches none of its macros.
    return SG::ExpandPath(strOut, JoinPath(szFolder, pszPath + nLen).c_str(), pszName);
  }
  return SG::ExpandPath(strOut, pszPath, pszName);
}

std::string SG::ExpandMessageVars(std::string &strOut, const char *pszText) {
  std::string strText = pszText;
  ReplaceAll(strText, "%ROPATH%", m_strProgramPath.c_str());

  const UpdateState &state = GetUpdateState();
  const TransferInfo client = state.LastTransfer();
  std::string strName = client.strHost;
  // In internet runs the transfer client's server is resolved to its address (the host without
  // a ":port" of the address); until the client has made a transfer it knows no server, and the
  // name and address read "unknown".
  std::string strAddress = "unknown";
  if (strName.empty() || m_nDldSrc != DLDSRC_INET) {
    strName = "unknown";
  } else {
    DWORD dwAddress = state.ResolveHost(strName.substr(0, strName.find(':')).c_str());
    if (dwAddress != (DWORD)-1) {
      const BYTE *pb = (const BYTE *)&dwAddress;
      char szAddress[32];
      wsprintfA(szAddress, "%d.%d.%d.%d", pb[0], pb[1], pb[2], pb[3]);
      strAddress = szAddress;
    }
  }

  ReplaceAll(strText, "%CURR_SERV_NAME%", strName.c_str());
  ReplaceAll(strText, "%CURR_SERV_PORT%", NumberText("%ld", client.nPort).c_str());
  ReplaceAll(strText, "%CURR_SERV_IP%", strAddress.c_str());
  ReplaceAll(strText, "%CURR_SERV_URL%", client.strPath.c_str());

  ReplaceAll(strText, "%DLD_FILES%", NumberText("%d", (LONG)client.dwFiles).c_str());
  ReplaceAll(strText, "%DLD_BYTES%", NumberText("%d", (LONG)client.dwBytes).c_str());
  char szKBytes[64] = "";
  FormatNumberDouble(LOCALE_USER_DEFAULT, 0, client.dwBytes / 1024.0, nullptr, szKBytes, sizeof(szKBytes), 2);
  ReplaceAll(strText, "%DLD_KBYTES%", szKBytes);
  DWORD dwSeconds = client.dwMilliseconds / 1000;
  ReplaceAll(strText, "%DLD_TIME_MS%", NumberText("%d", (LONG)dwSeconds).c_str());
  ReplaceAll(strText, "%HTTP_CODE%", NumberText("%d", (LONG)client.dwLastStatus).c_str());
  char szTime[32] = "";
  FormatDuration(szTime, sizeof(szTime), dwSeconds);
  ReplaceAll(strText, "%DLD_TIME%", szTime);
  ReplaceAll(strText, "%SERVERS_COUNT%", NumberText("%d", state.TotalServerCount()).c_str());
  ReplaceAll(strText, "%SETUP_VER_OLD%", NumberText("%ld", m_nOldSetupVersion).c_str());
  ReplaceAll(strText, "%SETUP_VER%", NumberText("%d", SETUP_BUILD).c_str());

  strOut = strText;
  return strOut;
}
