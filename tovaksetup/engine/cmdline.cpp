#include "cmdline.h"

#include <string.h>

#include "../foundation/context.h"
#include "../foundation/results.h"
#include "../foundation/setuplog.h"
#include "../update/packagemanager.h"
#include "../wizard/dialogs.h"

namespace {

const UINT IDS_UNINSTALL_TITLE = 3601;  // "Uninstall"

// Download source 2 (inet) unless the line already chose 1 (sfx).
void InetUnlessSfx() {
  if (g_Setup.m_nDldSrc != DLDSRC_SFX) g_Setup.SetDldSrc(DLDSRC_INET);
}

void OnlyPart(int nPart) {
  g_PackageManager.m_PartSet.ClearAll();
  g_PackageManager.m_PartSet.SetBit(nPart, true);
}

const char *const kPass1WithArgument[] = {"/sfxstorage", "/srcpath", "/checkpushreq", "/oem"};
const char *const kPass2WithArgument[] = {"/lang", "/destpath", "/savelog", "/updsvcuser", "/updsvcpwd"};

template <size_t N>
bool TakesArgument(const std::string &strWork, const char *const (&names)[N]) {
  for (const char *pszName : names)
    if (SwitchIs(strWork, pszName)) return true;
  return false;
}

}  // namespace

std::string MaskCommandLineSecrets(const char *pszText) {
  std::string strOut = pszText;
  std::vector<TokenSpan> spans = ScanTokens(pszText);
  // Replaced from the end, so that the places of earlier tokens stay valid.
  for (size_t i = spans.size(); i-- > 1;) {
    std::string strPrev(pszText + spans[i - 1].nBegin, spans[i - 1].nEnd - spans[i - 1].nBegin);
    if (IsSwitch(strPrev) && SwitchIs(SwitchForm(strPrev), "/updsvcpwd"))
      strOut.replace(spans[i].nBegin, spans[i].nEnd - spans[i].nBegin, "********");
  }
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
  TokenList rest;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string &strToken = tokens[i];
    if (!IsSwitch(strToken)) {
      rest.push_back(strToken);
      continue;
    }
    std::string strWork = SwitchForm(strToken);
    if (TakesArgument(strWork, kPass1WithArgument)) {
      if (i + 1 >= tokens.size()) break;  // an argument switch that stands last is used up
      const std::string &strArg = tokens[++i];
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
      continue;
    }
    if (SwitchIs(strWork, "/sfx")) {
      sg.SetDldSrc(DLDSRC_SFX);
    } else if (SwitchIs(strWork, "/forceinstall")) {
      sg.SetOperation(INST_OP_INSTALL);
    } else if (SwitchIs(strWork, "/checkupdate")) {
      InetUnlessSfx();
      sg.SetOperation(INST_OP_CHECK_UPDATE);
    } else if (SwitchIs(strWork, "/setproxy")) {
      sg.SetOperation(INST_OP_PROXYDLG);
      sg.m_bNoLog = true;
    } else if (SwitchIs(strWork, "/stopstat")) {
      sg.SetOperation(INST_OP_STOP_STAT);
      sg.m_bNoLog = true;
    } else if (SwitchIs(strWork, "/showsummary")) {
      sg.SetOperation(INST_OP_SHOW_SUMMARY);
      sg.m_bNoLog = true;
    } else if (SwitchIs(strWork, "/update")) {
      InetUnlessSfx();
      sg.SetOperation(INST_OP_UPDATE);
    } else if (SwitchIs(strWork, "/updateinstlink")) {
      sg.SetOperation(INST_OP_UPDATE_INSTLINK);
      sg.m_bNoLog = true;
    } else if (SwitchIs(strWork, "/updaterzb")) {
      OnlyPart(PART_RZB);
    } else if (SwitchIs(strWork, "/updatenews")) {
      OnlyPart(PART_NEWS);
    } else if (SwitchIs(strWork, "/downloadpkgs")) {
      sg.SetDldSrc(DLDSRC_INET);
      sg.SetOperation(INST_OP_UPDATE_GET_PACKAGES);
    } else if (SwitchIs(strWork, "/repair")) {
      sg.SetDldSrc(DLDSRC_SFX);
      sg.SetOperation(INST_OP_REPAIR);
    } else if (SwitchIs(strWork, "/refresh")) {
      sg.SetOperation(INST_OP_UPDATE_INSTALL_PACKAGES);
    } else if (SwitchIs(strWork, "/change")) {
      sg.m_bConfirmQuit = false;
      sg.SetOperation(INST_OP_CHANGE);
    } else if (SwitchIs(strWork, "/createadmin")) {
      // accepted; no effect
    } else if (SwitchIs(strWork, "/v") || SwitchIs(strWork, "/version")) {
      sg.SetOperation(INST_OP_VERSION);
      sg.m_bNoLog = true;
    } else if (SwitchIs(strWork, "/uninstall")) {
      sg.SetOperation(INST_OP_UNINSTALL);
    } else {
      rest.push_back(strToken);
    }
  }
  tokens.swap(rest);
  return dwResult;
}

void ParseCommandLinePass2(TokenList &tokens) {
  SGW32P &sg = g_Setup;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (!IsSwitch(tokens[i])) continue;  // the stray argument of nothing
    std::string strWork = SwitchForm(tokens[i]);
    if (TakesArgument(strWork, kPass2WithArgument)) {
      if (i + 1 >= tokens.size()) break;  // an argument switch that stands last is ignored
      const std::string &strArg = tokens[++i];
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
      continue;
    }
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
  }
}
