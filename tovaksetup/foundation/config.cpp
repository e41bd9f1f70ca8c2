// The configuration stores of the setup context: the product's registry key, setup.ini in the
// setup folder, the UI language of tovak4.ini and the administrator's presets in admin.ini.
//
// setup.ini is read with the program's own INI reader where its keys are the program's own, and
// with the system's profile functions for the connection settings, which the setup-interface
// library writes too; every write goes through the system's functions.
//
// Connection settings are taken key by key: a section changes only what it names, so an
// admin.ini that says nothing about the network keeps the proxy and the server order that
// setup.ini gave.
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "context.h"
#include "filutil.h"
#include "ini.h"
#include "regutil.h"
#include "setuplog.h"
#include "textutil.h"
#include "updatestate.h"

namespace {

const char kSetupIni[] = "setup.ini";
const char kAdminIni[] = "admin.ini";
const char kProductIni[] = "tovak4.ini";
const char kProgramFolderValue[] = "Tovak4ProgramFolder";
const char kOldProgramFolderValue[] = "Tovak4ProgramPath";

const DWORD kTextSize = MAX_PATH;           // the text keys of the connection settings
// A stored proxy password in its protected form: the data-protection blob of the longest
// password the proxy page takes, in Base64 behind its prefix, fits many times over.
const DWORD kStoredPasswordSize = 32768;
const DWORD kPasswordSize = 32766;
const int kMaxGroupNumber = 9999;          // "Group9999" is the longest key of the list

// The names of components in the "Groups" lists of earlier versions.
const struct {
  const char *pszOld;
  const char *pszComponent;
} kLegacyGroupMap[] = {
    {"COREMIN", "kvscan"},          {"CORECOM", "wq_lum_core"},         {"CORE9X", "wq_lum_corew9x"},
    {"CORENT", "wq_lum_corewnt"},   {"CORESYSX", "wq_lum_sysx"},        {"CORESYS_GUI", "winsysgui"},
    {"CORESYS", "winsys"},          {"CORESKIN", "wq_lum_coreskins"},   {"SKINS", "wq_lum_skins"},
    {"CZE_DLL", "wq_lum_dll_cze"},  {"CZE_HELP", "wq_lum_hlp_cze"},     {"ENG_DLL", "wq_lum_dll_eng"},
    {"ENG_HELP", "wq_lum_hlp_eng"}, {"ESP_DLL", "wq_lum_dll_esp"},      {"ESP_HELP", "wq_lum_hlp_esp"},
    {"ITA_DLL", "wq_lum_dll_ita"},  {"ITA_HELP", "wq_lum_hlp_ita"},     {"COREPRO", "wq_lum_corepro"},
};

std::string Decimal(LONG n) {
  char sz[16];
  wsprintfA(sz, "%ld", n);
  return sz;
}

std::string GroupKey(int n) {
  char sz[16];
  wsprintfA(sz, "Group%d", n);
  return sz;
}

// ---- The program's own reader ----

// It gives 0, not the default, for a file it cannot open: a missing file keeps the default.
LONG OwnInt(const char *pszSection, const char *pszKey, LONG nDefault, const std::string &strFile) {
  if (!filExists(strFile.c_str())) return nDefault;
  return IniGetInt(pszSection, pszKey, nDefault, strFile.c_str());
}

std::string OwnText(const char *pszSection, const char *pszKey, const std::string &strDefault, DWORD nSize,
                    const std::string &strFile) {
  std::vector<char> vBuffer(nSize, '\0');
  CopyTextCut(vBuffer.data(), nSize, strDefault.c_str());  // stays when the file cannot be opened
  IniGetString(pszSection, pszKey, strDefault.c_str(), vBuffer.data(), nSize, strFile.c_str());
  return vBuffer.data();
}

// The value of a key the section names; false when it has no such key.  (A line of the file
// never holds a line feed, so that default cannot be a value.)
bool OwnTextGiven(const char *pszSection, const char *pszKey, DWORD nSize, const std::string &strFile,
                  std::string *pstrValue) {
  std::string str = OwnText(pszSection, pszKey, "\n", nSize, strFile);
  if (str == "\n") return false;
  *pstrValue = str;
  return true;
}

// ---- The system's profile functions ----

std::string ProfileText(const char *pszSection, const char *pszKey, const std::string &strDefault, DWORD nSize,
                        const std::string &strFile) {
  std::vector<char> vBuffer(nSize, '\0');
  GetPrivateProfileStringA(pszSection, pszKey, strDefault.c_str(), vBuffer.data(), nSize, strFile.c_str());
  return vBuffer.data();
}

// The keys of a section as the system's profile functions see them.
std::vector<std::string> ProfileKeys(const char *pszSection, const std::string &strFile) {
  std::vector<char> vList(32768, '\0');
  GetPrivateProfileStringA(pszSection, nullptr, "", vList.data(), (DWORD)vList.size(), strFile.c_str());
  std::vector<std::string> keys;
  for (const char *p = vList.data(); *p; p += strlen(p) + 1) keys.emplace_back(p);
  return keys;
}

bool HasKey(const std::vector<std::string> &keys, const char *pszKey) {
  for (const std::string &strKey : keys)
    if (lstrcmpiA(strKey.c_str(), pszKey) == 0) return true;
  return false;
}

void WriteProfile(const char *pszSection, const char *pszKey, const std::string &strValue, const std::string &strFile) {
  WritePrivateProfileStringA(pszSection, pszKey, strValue.c_str(), strFile.c_str());
}

// The number of a "Group<n>" key; 0 for any other key.
int GroupNumber(const std::string &strKey) {
  if (strKey.size() <= 5 || CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, strKey.c_str(), 5, "Group", 5) !=
                                CSTR_EQUAL)
    return 0;
  int n = 0;
  for (size_t i = 5; i < strKey.size(); ++i) {
    if (strKey[i] < '0' || strKey[i] > '9' || n > kMaxGroupNumber) return 0;
    n = n * 10 + (strKey[i] - '0');
  }
  return n;
}

// Index of the component a "Groups" value names (an old name stands for its successor); -1
// for a name no component has.
int ComponentOfGroup(const std::string &strValue) {
  const char *pszName = strValue.c_str();
  for (const auto &row : kLegacyGroupMap) {
    if (lstrcmpiA(pszName, row.pszOld) == 0) {
      pszName = row.pszComponent;
      break;
    }
  }
  const UpdateState &state = GetUpdateState();
  for (int i = 0; i < state.ComponentCount(); ++i)
    if (lstrcmpiA(pszName, state.ComponentName(i)) == 0) return i;
  return -1;
}

// "<name>-<version>" of a part, in lower-case hexadecimal.
std::string PartValue(const std::string &strName, int nVersion) {
  char sz[32];
  wsprintfA(sz, "-%x", (DWORD)nVersion);
  return strName + sz;
}

}  // namespace

// ---- SGW32 ----

DWORD SGW32::ReadInstalled() {
  // Earlier versions kept the program folder under another name.
  char szFolder[MAX_PATH + 1] = "";
  if (regGetString(HKEY_LOCAL_MACHINE, m_strProductKey.c_str(), kOldProgramFolderValue, szFolder, MAX_PATH, false) ==
      ERROR_SUCCESS)
    regSetString(HKEY_LOCAL_MACHINE, m_strProductKey.c_str(), kProgramFolderValue, szFolder, false);
  memset(szFolder, 0, sizeof(szFolder));
  regGetString(HKEY_LOCAL_MACHINE, m_strProductKey.c_str(), kProgramFolderValue, szFolder, MAX_PATH, false);
  m_strProgramPath = szFolder;

  std::string strIni;
  ExpandPath(strIni, "%SETUPPATH%", kSetupIni);
  m_nSpeed = OwnInt("DownloadSettings", "Speed", 33, strIni);
  m_strGuid = OwnText("Common", "GUID", m_strGuid, kTextSize, strIni);
  ReadNetSettings("Common", strIni.c_str());

  // The selected components: the list ends at its first empty value.
  UpdateState &state = GetUpdateState();
  BitSet &components = state.Components();
  components.ClearAll();
  for (int n = 1; n <= kMaxGroupNumber; ++n) {
    std::string strGroup = OwnText("Groups", GroupKey(n).c_str(), "", kTextSize, strIni);
    if (strGroup.empty()) break;
    int nComponent = ComponentOfGroup(strGroup);
    if (nComponent >= 0) state.SelectComponent(components, nComponent);
  }

  for (int nType = 0; nType < PART_COUNT; ++nType) {
    std::string strKey = std::string("part.") + PartNameFromIndex(nType);
    state.SetInstalledPart(nType, OwnText("Parts", strKey.c_str(), "", 256, strIni).c_str());
  }
  m_nLastCheckTime = OwnInt("Info", "LastCheckTime", 0, strIni);
  return 0;
}

DWORD SGW32::ReadNetSettings(const char *pszSection, const char *pszFile) {
  std::string strFile = pszFile;
  std::string strPriorities;
  UpdateState &state = GetUpdateState();
  if (OwnTextGiven(pszSection, "ServersDefPriorities", kTextSize, strFile, &strPriorities))
    state.SetServerPriorities(strPriorities.c_str());
  m_nLogVerbosity = OwnInt(pszSection, "LogVerbosity", m_nLogVerbosity, strFile);

  std::vector<std::string> keys = ProfileKeys(pszSection, strFile);
  bool bKind = HasKey(keys, "NetAcc"), bHost = HasKey(keys, "NetIP"), bPort = HasKey(keys, "NetPort");
  if (bKind || bHost || bPort) {
    int nKind, nPort;
    std::string strHost;
    state.GetProxy(&nKind, &strHost, &nPort);
    if (bKind) nKind = (int)GetPrivateProfileIntA(pszSection, "NetAcc", nKind, pszFile);
    if (bHost) strHost = ProfileText(pszSection, "NetIP", strHost, kTextSize, strFile);
    if (bPort) nPort = (int)GetPrivateProfileIntA(pszSection, "NetPort", nPort, pszFile);
    state.SetProxy(nKind, strHost.c_str(), nPort);
  }

  bool bUser = HasKey(keys, "NetUser"), bPassword = HasKey(keys, "NetPwd");
  if (bUser || bPassword) {
    std::string strUser, strPassword;
    state.GetProxyCredentials(&strUser, &strPassword);
    if (bUser) strUser = ProfileText(pszSection, "NetUser", strUser, kTextSize, strFile);
    if (bPassword) {
      // Only a stored form is decoded; the password already held is never decoded again.
      std::string strStored = ProfileText(pszSection, "NetPwd", "", kStoredPasswordSize, strFile);
      std::vector<char> vPassword(kPasswordSize, '\0');
      if (!strStored.empty()) DecodePassword(vPassword.data(), strStored.c_str(), kPasswordSize);
      strPassword = vPassword.data();
      WipeSecret(vPassword.data(), vPassword.size());
      WipeSecret(&strStored[0], strStored.size());
    }
    state.SetProxyCredentials(strUser.c_str(), strPassword.c_str());
    WipeSecret(&strPassword[0], strPassword.size());
  }
  return 0;
}

DWORD SGW32::WriteProductRegistry() {
  const char *pszKey = m_strProductKey.c_str();
  const BitSet &parts = GetUpdateState().PartSet();
  if (m_nOperation != INST_OP_UPDATE_GET_PACKAGES && (!parts.IsBitClear(PART_PROGRAM) || !parts.IsBitClear(PART_SETUP))) {
    std::string strData, strSkin;
    ExpandPath(strData, "%RWPATH%");
    ExpandPath(strSkin, "%RWPATH%", "Skin");
    regSetString(HKEY_LOCAL_MACHINE, pszKey, "Label", "Jan2004", true);
    regSetString(HKEY_LOCAL_MACHINE, pszKey, "Tovak4DataFolder", strData.c_str(), true);
    regSetString(HKEY_LOCAL_MACHINE, pszKey, "Tovak4SkinFolder", strSkin.c_str(), true);
    regSetString(HKEY_LOCAL_MACHINE, pszKey, "Version", "4.1", true);
    regSetString(HKEY_LOCAL_MACHINE, pszKey, "VersionShort", "4.1", true);
    regSetDword(HKEY_LOCAL_MACHINE, pszKey, "SetupVersion", SETUP_BUILD, true);
    regSetString(HKEY_LOCAL_MACHINE, pszKey, kProgramFolderValue, m_strProgramPath.c_str(), false);
    regSetString(HKEY_LOCAL_MACHINE, pszKey, "Product", "wq_lum", false);
  }
  if (m_nOperation == INST_OP_INSTALL) {
    regSetDword(HKEY_LOCAL_MACHINE, pszKey, "OSPlatform", m_OsVersion.dwPlatformId, false);
    regSetDword(HKEY_LOCAL_MACHINE, pszKey, "OSVersion",
                (m_OsVersion.dwMajorVersion & 0xFFFF) << 16 | (m_OsVersion.dwMinorVersion & 0xFFFF), false);
  }
  return 0;
}

DWORD SGW32::WriteSetupIni() {
  std::string strIni;
  ExpandPath(strIni, "%SETUPPATH%", kSetupIni);
  WriteProfile("DownloadSettings", "Speed", Decimal(m_nSpeed), strIni);

  // The selected components in table order, then an empty value that ends the list.  Keys of
  // an earlier, longer list are removed: a writer that fills the first empty key would
  // otherwise join them to the list again.
  UpdateState &state = GetUpdateState();
  int n = 1;
  for (int i = 0; i < state.ComponentCount(); ++i)
    if (!state.Components().IsBitClear(i)) WriteProfile("Groups", GroupKey(n++).c_str(), state.ComponentName(i), strIni);
  WriteProfile("Groups", GroupKey(n).c_str(), "", strIni);
  for (const std::string &strKey : ProfileKeys("Groups", strIni))
    if (GroupNumber(strKey) > n) WritePrivateProfileStringA("Groups", strKey.c_str(), nullptr, strIni.c_str());

  for (int nType = 0; nType < PART_COUNT; ++nType) {
    const PartVersions part = state.GetPartVersions(nType);
    const char *pszPart = PartNameFromIndex(nType);
    std::string strKey = std::string("part.") + pszPart;
    if (!part.strInstalledName.empty() && part.nInstalledVersion != -1)
      WriteProfile("Parts", strKey.c_str(), PartValue(part.strInstalledName, part.nInstalledVersion), strIni);
    else
      g_SetupLog.Printf(LOG_MIN, LOGCAT_PACKAGE, "Skipping write of invalid part ver '%s'!", pszPart);
    if (!part.strLatestName.empty() && part.nLatestVersion != -1)
      WriteProfile("PartsLatest", strKey.c_str(), PartValue(part.strLatestName, part.nLatestVersion), strIni);
    else
      g_SetupLog.Printf(LOG_MIN, LOGCAT_PACKAGE, "Skipping write of invalid latest part ver '%s'!", pszPart);
  }

  int nKind, nPort;
  std::string strHost, strUser, strPassword;
  state.GetProxy(&nKind, &strHost, &nPort);
  state.GetProxyCredentials(&strUser, &strPassword);
  std::vector<char> vStored(kStoredPasswordSize, '\0');
  if (!strPassword.empty()) ProtectPassword(vStored.data(), kStoredPasswordSize, strPassword.c_str());
  WipeSecret(&strPassword[0], strPassword.size());
  WriteProfile("Common", "NetAcc", Decimal(nKind), strIni);
  WriteProfile("Common", "NetIP", strHost, strIni);
  WriteProfile("Common", "NetPort", Decimal(nPort), strIni);
  WriteProfile("Common", "NetUser", strUser, strIni);
  WriteProfile("Common", "NetPwd", vStored.data(), strIni);

  WriteProfile("Info", "LastCheckTime", Decimal(m_nLastCheckTime), strIni);
  WriteProfile("Common", "GUID", m_strGuid, strIni);
  return 0;
}

DWORD SGW32::ReadAdminIni() {
  if (m_nOperation == INST_OP_UNINSTALL) return 0;
  std::string strIni;
  ExpandPath(strIni, "%ADMINSRCPATH%", kAdminIni);
  if (!filExists(strIni.c_str())) return 0;
  // An installed product reads the sections meant for an update.
  const char *pszSuffix = m_bAlreadyInstalled ? ".upd" : "";
  std::string strAdmin = std::string("Admin") + pszSuffix;
  const char *pszAdmin = strAdmin.c_str();

  if (m_nDldSrc == DLDSRC_SFX) {
    if (OwnInt(pszAdmin, "SilentInstallation", 0, strIni)) m_nUiMode = UI_SILENT;
    if (OwnInt(pszAdmin, "VerySilentInstallation", 0, strIni)) m_nUiMode = UI_VERYSILENT;
    m_bRebootAllowed = OwnInt(pszAdmin, "NoReboot", 1, strIni) == 0;
    m_bAskForReboot = OwnInt(pszAdmin, "AskForReboot", m_bAskForReboot ? 1 : 0, strIni) != 0;
    // "No" and "Ask" in any case: "no" must not turn into a restart without asking.
    std::string strReboot = OwnText(pszAdmin, "Reboot", "", kTextSize, strIni);
    if (lstrcmpiA(strReboot.c_str(), "No") == 0) {
      m_bRebootAllowed = false;
    } else if (lstrcmpiA(strReboot.c_str(), "Ask") == 0) {
      m_bRebootAllowed = true;
      m_bAskForReboot = true;
    } else if (!strReboot.empty()) {
      m_bRebootAllowed = true;
      m_bAskForReboot = false;
      m_nRebootTimeout = atoi(strReboot.c_str());
    }
    std::string strPath = OwnText(pszAdmin, "Path", m_strProgramPath, kTextSize, strIni);
    ExpandPath(m_strProgramPath, strPath.c_str());

    m_strSvcAccount = OwnText(pszAdmin, "SvcAccount", "", kTextSize, strIni);
    std::vector<char> vPassword(kPasswordSize, '\0');
    std::string strStored = OwnText(pszAdmin, "SvcPassword", "", kTextSize, strIni);
    DecodePassword(vPassword.data(), strStored.c_str(), kPasswordSize);
    m_strSvcPassword = vPassword.data();
    m_strUpdSvcAccount = OwnText(pszAdmin, "UpdSvcAccount", m_strSvcAccount, kTextSize, strIni);
    // Without a key of its own the update service takes the service's password as it is: a
    // password already decoded is not decoded a second time.
    if (OwnTextGiven(pszAdmin, "UpdSvcPassword", kTextSize, strIni, &strStored)) {
      memset(vPassword.data(), 0, vPassword.size());
      DecodePassword(vPassword.data(), strStored.c_str(), kPasswordSize);
      m_strUpdSvcPassword = vPassword.data();
    } else {
      m_strUpdSvcPassword = m_strSvcPassword;
    }
    WipeSecret(vPassword.data(), vPassword.size());
    WipeSecret(&strStored[0], strStored.size());
    m_bScheduleBootScan = OwnInt(pszAdmin, "ScheduleBoottimeScan", m_bScheduleBootScan ? 1 : 0, strIni) != 0;

    std::string strLanguages = std::string("Languages.ini") + pszSuffix;
    m_wLanguage = (WORD)OwnInt(strLanguages.c_str(), "Engine", m_wLanguage, strIni);
    // A language without resources would leave every page and text of the run empty.
    NormalizeLanguage();
  }

  std::string strCommon = std::string("Common.setupini") + pszSuffix;
  ReadNetSettings(strCommon.c_str(), strIni.c_str());
  return 0;
}

// ---- SGW32P ----

DWORD SGW32P::ReadInstalled() {
  DWORD dwResult = SGW32::ReadInstalled();
  std::string strIni;
  ExpandPath(strIni, "%RWPATH%", kProductIni);
  m_wLanguage = (WORD)OwnInt("Languages", "Engine", m_wLanguage, strIni);
  return dwResult;
}
