// The update summary: what the runs of one update collect in the section "UpdateSummary" of
// setup.ini, and the summary text the statistics-stop run makes of it.
//
// The setup-interface library opens the section at the start of an update (the start time and
// the versions before it); every run but an uninstallation adds its part at its end; the
// section's error text is replaced, its part set and counters only grow.
#include "context.h"

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "ini.h"
#include "results.h"
#include "stream.h"
#include "textutil.h"
#include "updatestate.h"

namespace {

const char kSection[] = "UpdateSummary";
const int kPieceSize = 32768;
const int kProxySystem = 1;  // the system's Internet settings (WinInet)

// String ids of the summary text.
const UINT IDS_SUMMARY_HEAD = 3201;      // "Information about current update:\n"
const UINT IDS_SUMMARY_TOTAL = 3203;     // "Total time: %s\n"
const UINT IDS_SUMMARY_PROGRAM = 3204;   // "- Program:"
const UINT IDS_SUMMARY_RZB = 3205;       // "- Rzb:"
const UINT IDS_SUMMARY_CURRENT = 3207;   // " Already up to date\n"
const UINT IDS_SUMMARY_UPDATED = 3208;   // " Updated\n"
const UINT IDS_SUMMARY_SERVER = 3210;    // "Server: %s (%s)\n"
const UINT IDS_SUMMARY_FILES = 3211;     // "Downloaded files: %d (%s KB)\n"
const UINT IDS_SUMMARY_TIME = 3212;      // "Download time: %s\n"
const UINT IDS_SUMMARY_VERSION = 3213;   // "  (current version %s)\n"
const UINT IDS_SUMMARY_VERSIONS = 3214;  // "  (previous version: %s, updated version: %s)\n"
const UINT IDS_SUMMARY_ERROR = 3215;     // "Last encountered error: %s\n"
const UINT IDS_SUMMARY_SETUP = 3216;     // "- Setup:"

std::string Decimal(LONG n) {
  char sz[16];
  wsprintfA(sz, "%d", n);
  return sz;
}

// The parts wanted so far ("PartsWanted", read with the program's own reader).
BitSet ReadPartsWanted(const std::string &strIni) {
  BitSet parts(PART_COUNT);
  char szText[64] = "";
  IniGetString(kSection, "PartsWanted", "", szText, sizeof(szText), strIni.c_str());
  if (szText[0]) parts.FromHex(szText);
  return parts;
}

// An error text on one line: every line break (CR LF, or a lone CR or LF) becomes one blank, so
// that the INI line holds the whole text.
std::string OneLine(std::string strText) {
  ReplaceAll(strText, "\r\n", " ");
  for (char &c : strText)
    if (c == '\r' || c == '\n') c = ' ';
  return strText;
}

// A string of the UI language formatted with up to two texts, cut at 32 KB.
class SummaryText {
public:
  explicit SummaryText(SG &sg) : m_sg(sg) {}

  void Add(UINT nId) { m_strText += String(nId); }
  void Add(UINT nId, const char *psz1, const char *psz2 = "") { Format(String(nId).c_str(), psz1, psz2); }
  void AddNumber(UINT nId, LONG n, const char *psz) {
    std::vector<char> v(kPieceSize, '\0');
    _snprintf(v.data(), v.size() - 1, String(nId).c_str(), n, psz);
    m_strText += v.data();
  }
  void AddRaw(const char *psz) { m_strText += psz; }
  std::string &Text() { return m_strText; }

private:
  std::string String(UINT nId) {
    std::vector<char> v(kPieceSize, '\0');
    m_sg.GetString(nId, v.data(), (int)v.size(), 0);
    return v.data();
  }
  void Format(const char *pszFormat, const char *psz1, const char *psz2) {
    std::vector<char> v(kPieceSize, '\0');
    _snprintf(v.data(), v.size() - 1, pszFormat, psz1, psz2);
    m_strText += v.data();
  }

  SG &m_sg;
  std::string m_strText;
};

// One part's lines: its title, whether it changed, and its versions.
void AddPart(SummaryText &text, UINT nTitle, int nType, int nOld, int nCurrent) {
  const UpdateState &state = GetUpdateState();
  char szOld[64], szCurrent[64];
  state.FormatPartVersion(nType, nOld, szOld, sizeof(szOld));
  state.FormatPartVersion(nType, nCurrent, szCurrent, sizeof(szCurrent));
  text.Add(nTitle);
  if (nOld == nCurrent) {
    text.Add(IDS_SUMMARY_CURRENT);
    text.Add(IDS_SUMMARY_VERSION, szCurrent);
    return;
  }
  text.Add(IDS_SUMMARY_UPDATED);
  if (nOld == 0) text.Add(IDS_SUMMARY_VERSION, szCurrent);
  else text.Add(IDS_SUMMARY_VERSIONS, szOld, szCurrent);
}

}  // namespace

void SG::WriteUpdateSummary(DWORD dwResult) {
  std::string strIni;
  ExpandPath(strIni, "%SETUPPATH%", "setup.ini");
  UpdateState &state = GetUpdateState();

  if (IsError(dwResult) && dwResult != RES_USER_CANCEL) {
    std::vector<char> vText(kPieceSize, '\0');
    GetErrorText(dwResult, vText.data(), (DWORD)vText.size(), m_wLanguage);
    std::string strText;
    ExpandMessageVars(strText, vText.data());
    WritePrivateProfileStringA(kSection, "LastErrorMsg", OneLine(strText).c_str(), strIni.c_str());
  }
  if (dwResult != 0) return;

  BitSet parts = ReadPartsWanted(strIni);
  for (int nType = 0; nType < PART_COUNT; ++nType)
    if (!state.PartSet().IsBitClear(nType)) parts.SetBit(nType, true);
  char szParts[16];
  if (parts.ToHex(szParts, sizeof(szParts)))
    WritePrivateProfileStringA(kSection, "PartsWanted", szParts, strIni.c_str());

  if (m_nDldSrc != DLDSRC_INET || state.TotalServerCount() < 1) return;
  const TransferInfo transfer = state.LastTransfer();
  LONG nFiles = (LONG)GetPrivateProfileIntA(kSection, "DldFiles", 0, strIni.c_str()) + (LONG)transfer.dwFiles;
  LONG nBytes = (LONG)GetPrivateProfileIntA(kSection, "DldBytes", 0, strIni.c_str()) + (LONG)transfer.dwBytes;
  LONG nTime = (LONG)GetPrivateProfileIntA(kSection, "DldTime", 0, strIni.c_str()) + (LONG)transfer.dwMilliseconds;
  std::string strServer, strAddress;
  ExpandMessageVars(strServer, "%CURR_SERV_NAME%");
  int nKind = -1;
  state.GetProxy(&nKind, nullptr, nullptr);
  // Through the system's settings the port of the last connection may be a proxy's.
  if (state.CurrentServerIsMirror()) strAddress = "Mirror";
  else ExpandMessageVars(strAddress, nKind == kProxySystem ? "%CURR_SERV_IP%" : "%CURR_SERV_IP%:%CURR_SERV_PORT%");
  IniWriteString(kSection, "Server", strServer.c_str(), strIni.c_str());
  IniWriteString(kSection, "IP", strAddress.c_str(), strIni.c_str());
  IniWriteString(kSection, "DldFiles", Decimal(nFiles).c_str(), strIni.c_str());
  IniWriteString(kSection, "DldBytes", Decimal(nBytes).c_str(), strIni.c_str());
  IniWriteString(kSection, "DldTime", Decimal(nTime).c_str(), strIni.c_str());
}

void SG::WriteSummaryFile() {
  std::string strIni;
  ExpandPath(strIni, "%SETUPPATH%", "setup.ini");
  const char *pszIni = strIni.c_str();
  const UpdateState &state = GetUpdateState();
  SummaryText text(*this);
  text.Add(IDS_SUMMARY_HEAD);

  std::vector<char> vValue(kPieceSize, '\0');
  GetPrivateProfileStringA(kSection, "LastErrorMsg", "", vValue.data(), (DWORD)vValue.size(), pszIni);
  if (vValue[0]) {
    text.Add(IDS_SUMMARY_ERROR, vValue.data());
    text.AddRaw("\r\n");
  }

  // The tick count is stored as a signed number once Windows has run for 24.8 days.
  char szStart[32] = "";
  GetPrivateProfileStringA(kSection, "UpdateStartTime", "0", szStart, sizeof(szStart), pszIni);
  DWORD dwStart = (DWORD)strtoul(szStart, nullptr, 10);
  if (dwStart) {
    char szDuration[64];
    FormatDuration(szDuration, sizeof(szDuration), (GetTickCount() - dwStart) / 1000);
    text.Add(IDS_SUMMARY_TOTAL, szDuration);
    text.AddRaw("\r\n");
  }

  const int nSetupOld = (int)GetPrivateProfileIntA(kSection, "SetupOld", 0, pszIni);
  const int nProgramOld = (int)GetPrivateProfileIntA(kSection, "PrgOld", 0, pszIni);
  const int nRzbOld = (int)GetPrivateProfileIntA(kSection, "RZBOld", 0, pszIni);
  const BitSet parts = ReadPartsWanted(strIni);
  if (!parts.IsBitClear(PART_PROGRAM))
    AddPart(text, IDS_SUMMARY_PROGRAM, PART_PROGRAM, nProgramOld, state.GetPartVersions(PART_PROGRAM).nInstalledVersion);
  if (!parts.IsBitClear(PART_RZB))
    AddPart(text, IDS_SUMMARY_RZB, PART_RZB, nRzbOld, state.GetPartVersions(PART_RZB).nInstalledVersion);
  const int nSetup = state.GetPartVersions(PART_SETUP).nInstalledVersion;
  if (!parts.IsBitClear(PART_SETUP) && nSetupOld != nSetup) AddPart(text, IDS_SUMMARY_SETUP, PART_SETUP, nSetupOld, nSetup);

  char szAddress[260] = "";
  GetPrivateProfileStringA(kSection, "IP", "", szAddress, sizeof(szAddress), pszIni);
  if (szAddress[0]) {
    char szServer[520] = "";
    GetPrivateProfileStringA(kSection, "Server", "", szServer, sizeof(szServer), pszIni);
    const LONG nFiles = (LONG)GetPrivateProfileIntA(kSection, "DldFiles", 0, pszIni);
    const DWORD dwBytes = (DWORD)GetPrivateProfileIntA(kSection, "DldBytes", 0, pszIni);
    const DWORD dwTime = (DWORD)GetPrivateProfileIntA(kSection, "DldTime", 0, pszIni);
    char szKilobytes[64], szDuration[64];
    FormatNumberDouble(LOCALE_USER_DEFAULT, 0, dwBytes / 1024.0, nullptr, szKilobytes, sizeof(szKilobytes), 2);
    FormatDuration(szDuration, sizeof(szDuration), (dwTime + 1000) / 1000);
    text.AddRaw("\r\n");
    text.Add(IDS_SUMMARY_SERVER, szServer, szAddress);
    text.AddNumber(IDS_SUMMARY_FILES, nFiles, szKilobytes);
    text.Add(IDS_SUMMARY_TIME, szDuration);
  }

  std::string strOut;
  ExpandMessageVars(strOut, text.Text().c_str());
  ReplaceAll(strOut, "\n", "\r\n");  // CR LF already there stays one line end

  std::string strFile;
  ExpandPath(strFile, "%SETUPPATH%", "summary.txt");
  FileStream fs;
  if (!fs.Create(strFile.c_str())) return;
  LONG nWritten = 0;
  fs.Write(strOut.data(), (DWORD)strOut.size(), &nWritten);
  fs.Close();
}
