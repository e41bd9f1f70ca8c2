// The tests before an operation changes anything: the rights to write the registry keys and
// folders the setup program needs, the products that stand in the way (the predecessor, the
// edition made for another firm, other anti-virus programs), the system's edition, and what the
// product needs of the system (Internet Explorer, the ODBC driver manager).
//
// The keys and files the tests make do not remain, and what was there before them stays: a key
// is deleted only when the test created it.
#include <windows.h>
#include <sql.h>

#include <string>
#include <vector>

#include "../foundation/context.h"
#include "../foundation/regutil.h"
#include "../foundation/results.h"
#include "../foundation/setuplog.h"
#include "../foundation/shlutil.h"
#include "../foundation/svcutil.h"
#include "../update/packagemanager.h"
#include "../wizard/dialogs.h"
#include "product.h"
#include "setupprocess.h"
#include "stream.h"

namespace {

const UINT IDS_QUESTION = 2200;            // "Question"
const UINT IDS_ERROR = 2250;               // "Error"
const UINT IDS_OTHER_EDITION = 2261;       // another firm's edition is installed
const UINT IDS_INFORMATION = 2300;         // "Information"
const UINT IDS_NO_ODBC = 2809;             // "You don't have ODBC drivers installed ..."
const UINT IDS_PREDECESSOR_LEFT = 22000;   // "Could not uninstall tovak32. ..."
const UINT IDS_PREDECESSOR = 22007;        // "Setup found existing installation of tovak32. ..."
const UINT IDS_OTHER_ANTIVIRUS = 22008;    // "Setup found another antivirus on your system. ... %s ..."
const UINT IDS_OTHER_ANTIVIRUS_SURE = 22009;

const char kMakerKey[] = "Software\\BRENN Software";
const char kTestKey[] = "Software\\BRENN Software\\TestSetup";
const char kTestServiceKey[] = "SYSTEM\\CurrentControlSet\\Services\\TestService";
const char kPredecessorKey[] = "Software\\Brenn Software\\Tovak32";
const char kPredecessorUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tovak32";

// The edition of this product made for another firm, by the installed product's "Product" value.
const char kOtherFirmEdition[] = "TovakPartnerEdition";

// Other vendors' anti-virus programs: recognised by a value of a key, or by the key itself.
struct ConflictingProduct {
  const char *pszName;
  const char *pszKey;
  const char *pszValue;
};
const ConflictingProduct kConflictingProducts[] = {
    {"Sentor AntiVirus 2003",
     "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{0B6E3C4A-91D2-4E7F-8A33-5C1D20F6B7E9}",
     "UninstallString"},
    {"Virex Shield 7",
     "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{5A2F9D71-0C4B-4B86-9E15-7D3A61C2F048}",
     "UninstallString"},
    {"Kalpa Internet Security",
     "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{C3D81E56-7B2A-4F09-B6D4-2E9F05A1C873}",
     "UninstallString"},
    {"Ostrog AV Monitor", "SYSTEM\\CurrentControlSet\\Services\\OstrogMon", nullptr},
    {"Brightline Resident Guard", "SYSTEM\\CurrentControlSet\\Services\\BlGuard", nullptr},
    {nullptr, nullptr, nullptr},
};

bool KeyExists(const char *pszKey) { return regValueExists(HKEY_LOCAL_MACHINE, pszKey, nullptr); }

// Creates the key and, unless it was there already, deletes it again.  Returns the error of
// creating it.
DWORD ProbeKey(const char *pszKey) {
  HKEY hKey;
  DWORD dwDisposition = 0;
  LONG lResult = RegCreateKeyExA(HKEY_LOCAL_MACHINE, pszKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                 nullptr, &hKey, &dwDisposition);
  if (lResult != ERROR_SUCCESS) return (DWORD)lResult;
  RegCloseKey(hKey);
  if (dwDisposition == REG_CREATED_NEW_KEY) RegDeleteKeyA(HKEY_LOCAL_MACHINE, pszKey);
  return 0;
}

// The right to create keys and values under the machine's software key.
DWORD TestSoftwareKey() {
  bool bMakerKeyExisted = KeyExists(kMakerKey);
  HKEY hCreated;
  DWORD dwDisposition = 0;
  LONG lResult = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kTestKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                 nullptr, &hCreated, &dwDisposition);
  if (lResult != ERROR_SUCCESS) return (DWORD)lResult;
  HKEY hOpened;
  lResult = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kTestKey, 0, KEY_ALL_ACCESS, &hOpened);
  if (lResult == ERROR_SUCCESS) {
    DWORD dwZero = 0;
    lResult = RegSetValueExA(hOpened, "regTest", 0, REG_DWORD, (const BYTE *)&dwZero, sizeof(dwZero));
    if (lResult == ERROR_SUCCESS) lResult = RegDeleteValueA(hOpened, "regTest");
    RegCloseKey(hOpened);
  }
  if (dwDisposition == REG_CREATED_NEW_KEY) RegDeleteKeyA(HKEY_LOCAL_MACHINE, kTestKey);
  RegCloseKey(hCreated);
  if (!bMakerKeyExisted) RegDeleteKeyA(HKEY_LOCAL_MACHINE, kMakerKey);
  return (DWORD)lResult;
}

// True when an empty file can be created (or truncated) in the folder and deleted again.
bool CanWriteFolder(const char *pszMacro) {
  std::string strPath;
  g_Setup.ExpandPath(strPath, pszMacro, "setuptest.tmp");
  FileStream fs;
  if (!fs.Create(strPath.c_str())) {
    g_SetupLog.Printf(LOG_MIN, LOGCAT_FILE, "ERROR!:Cannot write %s", strPath.c_str());
    return false;
  }
  fs.Close();
  DeleteFileA(strPath.c_str());
  return true;
}

// The predecessor product: the user may have its uninstaller run.  0 when it is gone.
DWORD TestPredecessor() {
  if (!regValueExists(HKEY_LOCAL_MACHINE, kPredecessorKey, "Version")) return 0;
  g_SetupLog.Printf(LOG_MIN, LOGCAT_GENERAL, "ERROR!:Old tovak! version installed");
  if (dlgMessageBoxId(IDS_PREDECESSOR, IDS_QUESTION, MB_YESNO | MB_ICONQUESTION, MSGBOX_QUESTION, 0) != IDYES)
    return RES_CANNOT_UPDATE;
  char szUninstaller[521] = "";
  regGetString(HKEY_LOCAL_MACHINE, kPredecessorUninstallKey, "UninstallString", szUninstaller, sizeof(szUninstaller),
               true);
  sysExecute(szUninstaller, true);
  sysDeleteOutlookCache();
  if (regValueExists(HKEY_LOCAL_MACHINE, kPredecessorKey, "Version")) {
    dlgMessageBoxId(IDS_PREDECESSOR_LEFT, IDS_ERROR, MB_ICONERROR, MSGBOX_QUESTION, 0);
    return RES_CANNOT_UPDATE;
  }
  return 0;
}

void WarnOdbc(const char *pszLine) {
  g_SetupLog.Printf(LOG_MIN, LOGCAT_GENERAL, "%s", pszLine);
  dlgMessageBoxId(IDS_NO_ODBC, IDS_INFORMATION, MB_ICONINFORMATION, MSGBOX_QUESTION, 0);
}

typedef SQLRETURN(WINAPI *AllocEnvProc)(SQLHENV *);
typedef SQLRETURN(WINAPI *FreeEnvProc)(SQLHENV);
typedef SQLRETURN(WINAPI *AllocConnectProc)(SQLHENV, SQLHDBC *);
typedef SQLRETURN(WINAPI *FreeConnectProc)(SQLHDBC);

bool Succeeded(SQLRETURN n) { return (n & 0xFFFF) == 0; }

// The ODBC driver manager of the system folder, with an environment and a connection made and
// freed.  A problem is shown and logged; it never stops the installation.
void TestOdbc() {
  std::string strLibrary;
  g_Setup.ExpandPath(strLibrary, "%SYS%", "odbc32.dll");
  HMODULE hOdbc = LoadLibraryExA(strLibrary.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!hOdbc) {
    WarnOdbc("WARNING!:ODBC32.dll not found");
    return;
  }
  auto pfnAllocEnv = (AllocEnvProc)GetProcAddress(hOdbc, "SQLAllocEnv");
  auto pfnFreeEnv = (FreeEnvProc)GetProcAddress(hOdbc, "SQLFreeEnv");
  auto pfnAllocConnect = (AllocConnectProc)GetProcAddress(hOdbc, "SQLAllocConnect");
  auto pfnFreeConnect = (FreeConnectProc)GetProcAddress(hOdbc, "SQLFreeConnect");
  if (!pfnAllocEnv || !pfnFreeEnv || !pfnAllocConnect || !pfnFreeConnect) {
    WarnOdbc("WARNING!:ODBC functions failed");
    FreeLibrary(hOdbc);
    return;
  }
  SQLHENV hEnv = nullptr;
  SQLRETURN nLast = pfnAllocEnv(&hEnv);
  if (Succeeded(nLast)) {
    SQLHDBC hConnection = nullptr;
    nLast = pfnAllocConnect(hEnv, &hConnection);
    if (Succeeded(nLast)) pfnFreeConnect(hConnection);
    pfnFreeEnv(hEnv);
  }
  if (!Succeeded(nLast)) WarnOdbc("WARNING!:ODBC functions failed");
  FreeLibrary(hOdbc);
}

// The edition made for another firm, installed on this machine.
DWORD TestOtherFirmEdition() {
  std::vector<char> vProduct(32769, '\0');
  regGetString(HKEY_LOCAL_MACHINE, g_Setup.m_strProductKey.c_str(), "Product", vProduct.data(), 32768, false);
  if (lstrcmpiA(vProduct.data(), kOtherFirmEdition) != 0) return 0;
  std::string strText = UiString(IDS_OTHER_EDITION);
  dlgMessageBox(strText.c_str(), PRODUCT_NAME, MB_OK, MSGBOX_QUESTION, nullptr);
  return RES_CANNOT_UPDATE;
}

// The names of the conflicting products found, each on a line of its own.
std::string ConflictingProductsFound() {
  std::string strList;
  for (const ConflictingProduct *p = kConflictingProducts; p->pszName; ++p)
    if (regValueExists(HKEY_LOCAL_MACHINE, p->pszKey, p->pszValue)) strList += std::string(p->pszName) + "\r\n";
  return strList;
}

}  // namespace

DWORD SetupProcessWin32Tovak::PreInstallTest() {
  SGW32P &sg = g_Setup;
  DWORD dwError = TestSoftwareKey();
  if (dwError) {
    g_SetupLog.Printf(LOG_MIN, LOGCAT_REGISTRY,
                      "ERROR!:Cannot access registry HKLM\\Software\\BRENN Software\\TestSetup, error code: 0x%08X",
                      dwError);
    ShowError(RES_NO_RIGHTS, false);
    return RES_NO_RIGHTS;
  }
  dwError = ProbeKey(kTestServiceKey);
  if (dwError) {
    g_SetupLog.Printf(LOG_MIN, LOGCAT_REGISTRY,
                      "ERROR!:Cannot access registry HKLM\\SYSTEM\\CurrentControlSet\\Services\\TestService, error "
                      "code: 0x%08X",
                      dwError);
    ShowError(RES_NO_RIGHTS, false);
    return RES_NO_RIGHTS;
  }

  if (sg.m_bAlreadyInstalled) {
    if (sg.m_nOperation == INST_OP_UNKNOWN || sg.m_nOperation == INST_OP_UPDATE_GET_PACKAGES) {
      if (!CanWriteFolder("%RWPATH%")) return RES_NO_RIGHTS;
      if (!g_PackageManager.m_PartSet.IsBitClear(PART_PROGRAM) && !CanWriteFolder("%ROPATH%")) return RES_NO_RIGHTS;
    }
  } else {
    DWORD dwPredecessor = TestPredecessor();
    if (dwPredecessor) return dwPredecessor;
    if (!sg.CheckIEVersion(4, 1)) ShowError(RES_NEED_IE401, false);
    // A missing or broken driver manager is only reported: the edition test below still runs.
    TestOdbc();
  }
  return TestOtherFirmEdition();
}

DWORD SetupProcessPro::PreInstallTest() {
  DWORD dwResult = SetupProcessWin32Tovak::PreInstallTest();
  if (dwResult) return dwResult;
  if (g_Setup.CheckOs(OS_SERVER)) {
    ShowError(RES_OS_UNSUPPORTED, false);
    return RES_OS_UNSUPPORTED;
  }
  std::string strList = ConflictingProductsFound();
  if (!strList.empty()) {
    std::vector<char> vQuestion(32768, '\0');
    _snprintf(vQuestion.data(), vQuestion.size() - 1, UiString(IDS_OTHER_ANTIVIRUS).c_str(), strList.c_str());
    if (dlgMessageBox(vQuestion.data(), PRODUCT_NAME, MB_YESNO, MSGBOX_QUESTION, nullptr) == IDNO) return RES_USER_CANCEL;
    std::string strSure = UiString(IDS_OTHER_ANTIVIRUS_SURE);
    if (dlgMessageBox(strSure.c_str(), PRODUCT_NAME, MB_YESNO, MSGBOX_QUESTION, nullptr) == IDNO) return RES_USER_CANCEL;
  }
  return 0;
}
