// The product's configuration file "tovak4.ini": its defaults at installation, their update at
// every package installation, and the administrator's sections of admin.ini copied into it and
// into setup.ini.  The product's modules read the file; the setup program reads only the UI
// language back from it.
#include <windows.h>

#include <string.h>

#include <string>
#include <vector>

#include "../foundation/context.h"
#include "../foundation/regutil.h"
#include "../foundation/textutil.h"
#include "../wizard/progress.h"
#include "product.h"
#include "setupprocess.h"

namespace {

const UINT IDS_INI = 2636;  // "Ini"

// How a key is written by one of the two steps.
enum IniWrite {
  INI_NONE,     // not written
  INI_ALWAYS,   // whatever the file held
  INI_DEFAULT   // only when the section does not hold the key yet
};

struct IniKey {
  std::string strSection, strKey, strValue;
  IniWrite install, update;
};

// The maker's addresses in the file: the home page, user forum and support address of each
// language, and the mail addresses of the virus chest and of support.
const char kChestAddress[] = "virus@brennsoftware.example";
const char kProblemAddress[] = "support@brennsoftware.example";
struct LanguageAddresses {
  const char *pszHomePage, *pszUserForum, *pszSupport;
};
const LanguageAddresses kCzechAddresses = {"http://www.brennsoftware.example/cz/",
                                           "http://forum.brennsoftware.example/cz/",
                                           "http://www.brennsoftware.example/cz/podpora/"};
const LanguageAddresses kOtherAddresses = {"http://www.brennsoftware.example/en/",
                                           "http://forum.brennsoftware.example/en/",
                                           "http://www.brennsoftware.example/en/support/"};

// The ten languages of the per-language keys, in the order they are written.
const char *const kLanguageKeys[] = {"0405", "0409", "040A", "0410", "0415", "0407", "0413", "0416", "040E", "0411"};

std::string Decimal(int n) {
  char sz[16];
  wsprintfA(sz, "%d", n);
  return sz;
}

// Every key of the file in its order, with the value the run gives it; the splash key takes
// the old "ShowSplash" value in an update (strOldSplash).
std::vector<IniKey> ProductIniKeys(const SGW32P &sg, const std::string &strOldSplash) {
  std::vector<IniKey> keys;
  auto add = [&](const char *pszSection, const char *pszKey, const std::string &strValue, IniWrite install,
                 IniWrite update) { keys.push_back({pszSection, pszKey, strValue, install, update}); };
  const IniWrite A = INI_ALWAYS, D = INI_DEFAULT, N = INI_NONE;

  add("Languages", "0405", "Czech", A, A);
  add("Languages", "0407", "German", A, A);
  add("Languages", "0409", "English", A, A);
  add("Languages", "040A", "Spanish", A, A);
  add("Languages", "0415", "Polish", A, A);
  add("Languages", "0410", "Italian", A, A);
  add("Languages", "0413", "Dutch", A, A);
  add("Languages", "0416", "Portuguese", A, A);
  add("Languages", "040E", "Hungarian", A, A);
  add("Languages", "0411", "Japanese", A, A);
  add("Languages", "Engine", Decimal(sg.m_wLanguage), A, A);

  add("Common", "ApprovedPerson", sg.m_strRegisteredOwner, A, N);
  add("Common", "ApprovedFirm", sg.m_strRegisteredOrganization, A, N);
  add("Common", "ProductVersion", PRODUCT_VERSION, A, A);
  add("Common", "VersionLabel", PRODUCT_VERSION_LABEL, A, A);
  add("Common", "ThreadTerminationTimeout", "30000", D, D);
  // An update keeps the enterprise setting that the installation or the product made: the
  // key is only a default there too.
  add("Common", "Enterprise", "0", D, D);
  add("Common", "Database", "ODBC", D, D);

  add("Communication", "InformationTimeout", "300", D, D);
  add("Communication", "InformationPortAddress", "6000", D, D);
  add("Communication", "ClientsListenPortAddress", "6011", D, D);
  add("Communication", "SynchroTimeout", "30", D, D);
  add("Communication", "EmailChestFile_To", kChestAddress, D, A);
  add("Communication", "ProblemEmail", kProblemAddress, D, A);

  add("Server", "SelectTimeout", "2", D, D);
  add("Server", "MinimalCacheTime", "300", D, D);
  add("Server", "ManageEngines30", "1", N, D);
  add("Server", "StoreEvents", "31", D, D);

  add("Version30", "ListenPortAddress", "5313", D, D);
  add("Version30", "RetrySend", "1", D, D);
  add("Version30", "Engines", "*", D, D);
  add("Version30", "ExceptEngines", "", D, D);
  add("Version30", "ResultsTimeout", "10", D, D);
  add("Version30", "RetryInterval", "1", D, D);

  add("UserInterface", "Bitmaps", "images", D, D);
  add("UserInterface", "GradientFont", "Times New Roman", D, D);
  add("UserInterface", "ErrorDlgTimeout", "10000", D, D);
  add("UserInterface", "RespondTimeout", "30", D, D);
  add("UserInterface", "EnableSkins", "0", D, D);
  keys.push_back({"UserInterface", "SplashTestMemory", "1", D, N});
  keys.push_back({"UserInterface", "SplashTestMemory", strOldSplash, N, D});
  for (const char *pszLanguage : kLanguageKeys) {
    const LanguageAddresses &a = lstrcmpA(pszLanguage, "0405") == 0 ? kCzechAddresses : kOtherAddresses;
    add("UserInterface", (std::string("HomePage") + pszLanguage).c_str(), a.pszHomePage, A, A);
    add("UserInterface", (std::string("UserForum") + pszLanguage).c_str(), a.pszUserForum, A, A);
    add("UserInterface", (std::string("Support") + pszLanguage).c_str(), a.pszSupport, A, A);
  }
  add("UserInterface", "UpdateLink", "/i_idt_112.html", A, A);
  return keys;
}

// Writes the keys as one of the two steps does; default keys are replaced with bForce.
void WriteKeys(const std::vector<IniKey> &keys, bool bUpdate, bool bForce, const std::string &strFile) {
  for (const IniKey &k : keys) {
    IniWrite how = bUpdate ? k.update : k.install;
    if (how == INI_ALWAYS)
      WritePrivateProfileStringA(k.strSection.c_str(), k.strKey.c_str(), k.strValue.c_str(), strFile.c_str());
    else if (how == INI_DEFAULT)
      iniWriteDefault(k.strSection.c_str(), k.strKey.c_str(), k.strValue.c_str(), strFile.c_str(), bForce);
  }
}

void ReportIniStep() { prgCallback(3, -1, UiString(IDS_INI, 260).c_str()); }

std::string ProductIniPath() { return ExpandedPath("%RWPATH%", "tovak4.ini"); }

// The position of the first occurrence of the suffix in the name (case-sensitive, never inside
// a double-byte character), or npos.
size_t FindSuffix(const char *pszName, const char *pszSuffix) {
  size_t nSuffix = lstrlenA(pszSuffix);
  for (const char *p = pszName; *p; p = CharNextA(p))
    if (strncmp(p, pszSuffix, nSuffix) == 0) return (size_t)(p - pszName);
  return std::string::npos;
}

// Copies one admin.ini section into setup.ini's "Common" section.  The proxy password is left
// out: the run took it from the same section as a setting and stores it in its protected form,
// never as the administrator's file carries it.
void CopyIntoSetupIni(const char *pszSection, const std::string &strAdmin, const std::string &strSetupIni) {
  std::vector<char> vSection(32767, '\0');
  GetPrivateProfileSectionA(pszSection, vSection.data(), (DWORD)vSection.size(), strAdmin.c_str());
  for (const char *p = vSection.data(); *p; p += lstrlenA(p) + 1) {
    std::string strEntry = p;
    size_t nEquals = strEntry.find('=');
    if (nEquals == std::string::npos) continue;
    std::string strKey = strEntry.substr(0, nEquals);
    if (lstrcmpiA(strKey.c_str(), "NetPwd") == 0) continue;
    WritePrivateProfileStringA("Common", strKey.c_str(), strEntry.c_str() + nEquals + 1, strSetupIni.c_str());
  }
  WipeSecret(vSection.data(), vSection.size());
}

}  // namespace

DWORD SetupProcessWin32Tovak::WriteProductIni() {
  SGW32P &sg = g_Setup;
  // Without an administrator's settings an installation's defaults replace what the file held;
  // a repair restores the file's keys without taking the user's settings away.
  bool bForce = !sg.HasAdminIni() && sg.m_nOperation != INST_OP_REPAIR;
  ReportIniStep();
  WriteKeys(ProductIniKeys(sg, ""), false, bForce, ProductIniPath());
  return 0;
}

DWORD SetupProcessWin32Tovak::UpdateProductIni() {
  ReportIniStep();
  std::string strFile = ProductIniPath();
  // "ShowSplash" of older versions becomes the default of "SplashTestMemory".
  std::vector<char> vSplash(32767, '\0');
  GetPrivateProfileStringA("UserInterface", "ShowSplash", "1", vSplash.data(), (DWORD)vSplash.size(), strFile.c_str());
  WritePrivateProfileStringA("UserInterface", "ShowSplash", nullptr, strFile.c_str());
  WriteKeys(ProductIniKeys(g_Setup, vSplash.data()), true, false, strFile);
  return 0;
}

DWORD SetupProcessWin32::ApplyAdminIni() {
  SGW32P &sg = g_Setup;
  if (!sg.HasAdminIni()) return 0;
  std::string strAdmin, strProductIni, strSetupIni;
  sg.ExpandPath(strAdmin, "%ADMINSRCPATH%", "admin.ini");
  sg.ExpandPath(strProductIni, "%RWPATH%", "tovak4.ini");
  sg.ExpandPath(strSetupIni, "%SETUPPATH%", "setup.ini");

  std::vector<char> vNames(32768, '\0');
  GetPrivateProfileSectionNamesA(vNames.data(), (DWORD)vNames.size(), strAdmin.c_str());
  // An installed product takes the sections meant for an update.
  std::string strProductSuffix = ".ini", strSetupSuffix = ".setupini";
  if (sg.m_bAlreadyInstalled) {
    strProductSuffix += ".upd";
    strSetupSuffix += ".upd";
  }
  for (const char *pszName = vNames.data(); *pszName; pszName += lstrlenA(pszName) + 1) {
    // Names of any length are handled whole: none is cut into another section's name.
    size_t nAt = FindSuffix(pszName, strProductSuffix.c_str());
    if (nAt != std::string::npos) {
      iniCopySection(pszName, strAdmin.c_str(), std::string(pszName, nAt).c_str(), strProductIni.c_str());
      continue;
    }
    nAt = FindSuffix(pszName, strSetupSuffix.c_str());
    if (nAt != std::string::npos && lstrcmpiA(std::string(pszName, nAt).c_str(), "Common") == 0)
      CopyIntoSetupIni(pszName, strAdmin, strSetupIni);
  }
  return 0;
}
