#include "product.h"

#include <stdio.h>
#include <string.h>

#include "foundation/parts.h"
#include "foundation/regutil.h"
#include "foundation/textutil.h"

ProductState g_Product;

namespace {

const char kProductKey[] = "Software\\Brenn Software\\Tovak\\4.0";
const char kOemProductKeyFormat[] = "Software\\Brenn Software\\Tovak\\%s\\4.0";

// Formats into cbOut bytes; false (and an empty text) when the result does not fit.
bool FormatFits(char *pszOut, DWORD cbOut, const char *pszFormat, const char *pszFirst, const char *pszSecond) {
  if (cbOut == 0) return false;
  int n = _snprintf(pszOut, cbOut, pszFormat, pszFirst, pszSecond);
  if (n < 0 || (DWORD)n >= cbOut) {
    pszOut[0] = '\0';
    return false;
  }
  return true;
}

}  // namespace

bool LocateProduct(const char *pszOem) {
  char szKey[MAX_PATH];
  if (pszOem == nullptr || pszOem[0] == '\0') {
    strcpy(szKey, kProductKey);
  } else if (!IsSafeOemId(pszOem) || !FormatFits(szKey, sizeof szKey, kOemProductKeyFormat, pszOem, nullptr)) {
    return false;
  }
  // At most four bytes: a longer "SetupVersion" means that no product is installed here.
  if (regGetDword(HKEY_LOCAL_MACHINE, szKey, "SetupVersion", &g_Product.dwSetupVersion, false) != ERROR_SUCCESS)
    return false;
  // The folder must be a terminated text that fits the buffer; a longer value is not cut.
  return regGetString(HKEY_LOCAL_MACHINE, szKey, "Tovak4ProgramFolder", g_Product.szFolder, sizeof g_Product.szFolder,
                      false) == ERROR_SUCCESS ||
         regGetString(HKEY_LOCAL_MACHINE, szKey, "Tovak4ProgramPath", g_Product.szFolder, sizeof g_Product.szFolder,
                      false) == ERROR_SUCCESS;
}

bool SetupFolderPath(char *pszOut, DWORD cbOut, const char *pszFolder, const char *pszFile) {
  if (pszFolder) return FormatFits(pszOut, cbOut, "%s\\%s", pszFolder, pszFile);
  return FormatFits(pszOut, cbOut, "%s\\setup\\%s", g_Product.szFolder, pszFile);
}

bool SetupIniPath(char *pszOut, DWORD cbOut) { return SetupFolderPath(pszOut, cbOut, nullptr, "setup.ini"); }

const char *InstlinkPartName(int nPart) { return nPart >= 0 && nPart < PART_COUNT ? PartNameFromIndex(nPart) : nullptr; }

int PartValueVersion(const char *pszValue) {
  const char *pszDash = strchr(pszValue, '-');
  return pszDash ? (int)LeadingHexNumber(pszDash + 1) : -1;
}

int ReadPartVersion(const char *pszIni, const char *pszSection, int nPart) {
  char szKey[32], szValue[MAX_PATH];
  wsprintfA(szKey, "part.%s", InstlinkPartName(nPart));
  GetPrivateProfileStringA(pszSection, szKey, "", szValue, sizeof szValue, pszIni);
  return PartValueVersion(szValue);
}
