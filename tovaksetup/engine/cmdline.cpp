#include "cmdline.h"

#include <string.h>

#include "../foundation/context.h"
#include "../foundation/results.h"
#include "../foundation/setuplog.h"
#include "../foundation/textutil.h"
#include "../update/packagemanager.h"
#include "../wizard/dialogs.h"

namespace {

const UINT IDS_UNINSTALL_TITLE = 3601;  // "Uninstall"

// Download source 2 (inet) unless the line already chose 1 (sfx).
void InetUnlessSfx() {
  // Makes the order of /sfx and /update irrelevant: /sfx first is kept here, and /sfx later
  // overwrites the source.
  if (g_Setup.m_nDldSrc != DLDSRC_SFX) g_Setup.SetDldSrc(DLDSRC_INET);
}

void OnlyPart(int nPart) {
  // Clearing first means that of /updaterzb and /updatenews the later one wins; they do not add
  // up.
  g_PackageManager.m_PartSet.ClearAll();
  g_PackageManager.m_PartSet.SetBit(nPart, true);
}

// These lists decide whether a switch consumes the next token. A name added here needs its own
// branch in the matching pass, because the last branch takes what is left: as the OEM id in pass
// 1, as the service password in pass 2.
const char *const kPass1WithArgument[] = {"/sfxstorage", "/srcpath", "/checkpushreq", "/oem"};
const char *const kPass2WithArgument[] = {"/lang", "/destpath", "/savelog", "/updsvcuser", "/updsvcpwd"};

template <size_t N>
bool TakesArgument(const std::string &strWork, const char *const (&names)[N]) {
  for (const char *pszName : names)
    if (SwitchIs(strWork, pszName)) return true;
  return false;
}

// The first pass's switches without an argument and what each does.
struct Pass1Switch {
  const char *pszName;
  void (*pfnApply)(SGW32P &sg);
};
const Pass1Switch kPass1Switches[] = {
    {"/sfx", [](SGW32P &sg) { sg.SetDldSrc(DLDSRC_SFX); }},
    {"/forceinstall", [](SGW32P &sg) { sg.SetOperation(INST_OP_INSTALL); }},
    {"/checkupdate", [](SGW32P &sg) { InetUnlessSfx(); sg.SetOperation(INST_OP_CHECK_UPDATE); }},
    {"/setproxy", [](SGW32P &sg) { sg.SetOperation(INST_OP_PROXYDLG); sg.m_bNoLog = true; }},
    {"/stopstat", [](SGW32P &sg) { sg.SetOperation(INST_OP_STOP_STAT); sg.m_bNoLog = true; }},
    {"/showsummary", [](SGW32P &sg) { sg.SetOperation(INST_OP_SHOW_SUMMARY); sg.m_bNoLog = true; }},
    {"/update", [](SGW32P &sg) { InetUnlessSfx(); sg.SetOperation(INST_OP_UPDATE); }},
    {"/updateinstlink", [](SGW32P &sg) { sg.SetOperation(INST_OP_UPDATE_INSTLINK); sg.m_bNoLog = true; }},
    {"/updaterzb", [](SGW32P &) { OnlyPart(PART_RZB); }},
    {"/updatenews", [](SGW32P &) { OnlyPart(PART_NEWS); }},
    {"/downloadpkgs", [](SGW32P &sg) { sg.SetDldSrc(DLDSRC_INET); sg.SetOperation(INST_OP_UPDATE_GET_PACKAGES); }},
    {"/repair", [](SGW32P &sg) { sg.SetDldSrc(DLDSRC_SFX); sg.SetOperation(INST_OP_REPAIR); }},
    {"/refresh", [](SGW32P &sg) { sg.SetOperation(INST_OP_UPDATE_INSTALL_PACKAGES); }},
    {"/change", [](SGW32P &sg) { sg.m_bConfirmQuit = false; sg.SetOperation(INST_OP_CHANGE); }},
    {"/createadmin", [](SGW32P &) {}},  // accepted; no effect
    {"/v", [](SGW32P &sg) { sg.SetOperation(INST_OP_VERSION); sg.m_bNoLog = true; }},
    {"/version", [](SGW32P &sg) { sg.SetOperation(INST_OP_VERSION); sg.m_bNoLog = true; }},
    {"/uninstall", [](SGW32P &sg) { sg.SetOperation(INST_OP_UNINSTALL); }},
};

const Pass1Switch *FindPass1Switch(const std::string &strWork) {
  for (const Pass1Switch &sw : kPass1Switches)
    if (SwitchIs(strWork, sw.pszName)) return &sw;
  return nullptr;
}

// The first pass's rule over the tokens: onArgument(switch, argument index) for each of its
// switches that takes an argument, onSwitch(entry) for the others; returns the indexes of the
// tokens left for the second pass, in order.
template <class OnArgument, class OnSwitch>
std::vector<size_t> WalkPass1(const TokenList &tokens, OnArgument onArgument, OnSwitch onSwitch) {
  std::vector<size_t> rest;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (!IsSwitch(tokens[i])) {
      rest.push_back(i);
      continue;
    }
    std::string strWork = SwitchForm(tokens[i]);
    if (TakesArgument(strWork, kPass1WithArgument)) {
      if (i + 1 >= tokens.size()) break;  // an argument switch that stands last is used up
      onArgument(strWork, ++i);
    } else if (const Pass1Switch *pSwitch = FindPass1Switch(strWork)) {
      onSwitch(*pSwitch);
    } else {
      rest.push_back(i);
    }
  }
  return rest;
}

// The second pass's rule over the tokens it gets (their indexes): onArgument(switch, argument
// index) for each switch that takes an argument, onSwitch(switch) for every other switch.
template <class OnArgument, class OnSwitch>
void WalkPass2(const TokenList &tokens, const std::vector<size_t> &indexes, OnArgument onArgument, OnSwitch onSwitch) {
  for (size_t j = 0; j < indexes.size(); ++j) {
    const std::string &strToken = tokens[indexes[j]];
    if (!IsSwitch(strToken)) continue;  // the stray argument of nothing
    std::string strWork = SwitchForm(strToken);
    if (TakesArgument(strWork, kPass2WithArgument)) {
      if (j + 1 >= indexes.size()) break;  // an argument switch that stands last is ignored
      onArgument(strWork, indexes[++j]);
    } else {
      onSwitch(strWork);
    }
  }
}

std::vector<size_t> AllIndexes(const TokenList &tokens) {
  std::vector<size_t> indexes(tokens.size());
  for (size_t i = 0; i < indexes.size(); ++i) indexes[i] = i;
  return indexes;
}

}  // namespace

std::string MaskCommandLineSecrets(const char *pszText) {
  std::vector<TokenSpan> spans = ScanTokens(pszText);
  TokenList tokens;
  SplitCommandLine(tokens, pszText);
  // The tokens the two passes take as the service's password, by their own rules.
  std::vector<bool> secret(tokens.size(), false);
  std::vector<size_t> rest = WalkPass1(tokens, [](const std::string &, size_t) {}, [](const Pass1Switch &) {});
  WalkPass2(
      tokens, rest,
      [&](const std::string &strWork, size_t nArg) {
        if (SwitchIs(strWork, "/updsvcpwd")) secret[nArg] = true;
      },
      [](const std::string &) {});
  std::string strOut = pszText;
  // Replaced from the end, so that the places of earlier tokens stay valid.
  for (size_t i = spans.size(); i-- > 0;)
    if (secret[i]) strOut.replace(spans[i].nBegin, spans[i].nEnd - spans[i].nBegin, "********");
  return strOut;
}

WORD LanguageFromCode(const char *pszCode) {
  static const LanguageCode kCodes[] = {{"cze", 1029}, {"eng", 1033}, {"esp", 1034}, {"ger", 1031},
                                        {"fre", 1036}, {"ita", 1040}, {"pol", 1045}, {"dut", 1043},
                                        {"por", 1046}, {"hun", 1038}, {"jap", 1041}};
  return LanguageFromCodeTable(pszCode, kCodes, sizeof kCodes / sizeof kCodes[0]);
}

DWORD ParseCommandLinePass1(TokenList &tokens) {
  SGW32P &sg = g_Setup;
  DWORD dwResult = 0;
  auto onArgument = [&](const std::string &strWork, size_t nArg) {
    const std::string &strArg = tokens[nArg];
    if (SwitchIs(strWork, "/sfxstorage")) {
      sg.m_strTempPath = strArg;
      InetUnlessSfx();
    } else if (SwitchIs(strWork, "/srcpath")) {
      sg.m_strSourcePath = strArg;
    } else if (SwitchIs(strWork, "/checkpushreq")) {
      sg.m_strPushRequest = strArg;
      sg.SetOperation(INST_OP_CHECK_PUSHREQ);
      sg.m_nUiMode = UI_VERYSILENT;
      sg.m_bNoLog = true;
    } else if (!sg.SetOemId(strArg.c_str())) {
      // The id names the product's registry key and the restart marker in the setup folder.
      g_SetupLog.Printf(LOG_MIN, LOGCAT_GENERAL, "Refusing OEM id: %s", strArg.c_str());
      dwResult = RES_INVALID_CMDLINE;
    }
  };
  std::vector<size_t> rest = WalkPass1(tokens, onArgument, [&](const Pass1Switch &sw) { sw.pfnApply(sg); });
  TokenList passed;
  for (size_t i : rest) passed.push_back(tokens[i]);
  tokens.swap(passed);
  return dwResult;
}

void ParseCommandLinePass2(TokenList &tokens) {
  SGW32P &sg = g_Setup;
  auto onArgument = [&](const std::string &strWork, size_t nArg) {
    const std::string &strArg = tokens[nArg];
    if (SwitchIs(strWork, "/lang")) {
      sg.m_wLanguage = LanguageFromCode(strArg.c_str());
      sg.NormalizeLanguage();
    } else if (SwitchIs(strWork, "/destpath")) {
      sg.m_strProgramPath = strArg;
    } else if (SwitchIs(strWork, "/savelog")) {
      sg.m_strSaveLogPath = strArg;
    } else if (SwitchIs(strWork, "/updsvcuser")) {
      sg.m_strUpdSvcAccount = strArg;
    } else {
      sg.m_strUpdSvcPassword = strArg;
    }
  };
  auto onSwitch = [&](const std::string &strWork) {
    if (SwitchIs(strWork, "/uninstwiz")) {
      sg.m_MaintenanceOps.ClearAll();
      sg.m_MaintenanceOps.SetBit(INST_OP_UNINSTALL, true);
      sg.m_MaintenanceOps.SetBit(INST_OP_REPAIR, true);
      sg.m_MaintenanceOps.SetBit(INST_OP_UPDATE, true);
      sg.m_MaintenanceOps.SetBit(INST_OP_CHANGE, true);
      dlgSetPageTitleId(IDS_UNINSTALL_TITLE);
    } else if (SwitchIs(strWork, "/gui")) {
      sg.m_nUiMode = UI_WIZARD;
    } else if (SwitchIs(strWork, "/progress")) {
      if (sg.m_nUiMode == UI_SILENT) sg.m_nUiMode = UI_PROGRESS;
    } else if (SwitchIs(strWork, "/silent")) {
      sg.m_nUiMode = UI_SILENT;
      sg.m_bRebootAllowed = false;
    } else if (SwitchIs(strWork, "/verysilent")) {
      sg.m_nUiMode = UI_VERYSILENT;
      sg.m_bRebootAllowed = false;
    } else if (SwitchIs(strWork, "/overwrite")) {
      sg.m_bOverwrite = true;
    } else if (SwitchIs(strWork, "/noreboot")) {
      sg.m_bRebootAllowed = false;
    } else if (SwitchIs(strWork, "/tray")) {
      // accepted; no effect
    } else if (SwitchIs(strWork, "/nolog")) {
      sg.m_bNoLog = true;
    } else {
      g_SetupLog.Printf(LOG_VRB, LOGCAT_GENERAL, "Ignoring cmdline switch: %s", strWork.c_str());
    }
  };
  WalkPass2(tokens, AllIndexes(tokens), onArgument, onSwitch);
}
