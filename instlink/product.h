// What every export of the library does first: find the installed product in the registry,
// and form the paths of its setup folder.  The library keeps no state between calls: each
// export looks the product up again.
#ifndef INSTLINK_PRODUCT_H
#define INSTLINK_PRODUCT_H

#include <windows.h>

#include <string>

// The product the last LocateProduct found, shared by the whole process (calls into the
// library must not overlap).
struct ProductState {
  char szFolder[MAX_PATH];  // the program folder as stored in the registry
  DWORD dwSetupVersion;     // "SetupVersion"; read only to know that the product is installed
};
extern ProductState g_Product;

// Finds the product of the OEM name (NULL or "": the plain product) and fills g_Product.  An
// OEM name that the setup program could not have installed (IsSafeOemId) finds nothing.
bool LocateProduct(const char *pszOem);

// "<product folder>\setup\<file>", or "<folder>\<file>" for a folder given, in cbOut bytes;
// false (and an empty text) when the path does not fit.
bool SetupFolderPath(char *pszOut, DWORD cbOut, const char *pszFolder, const char *pszFile);
// The setup folder's "setup.ini"; false when its path does not fit.
bool SetupIniPath(char *pszOut, DWORD cbOut);

// "program", "rzb", "news" or "setup"; NULL for any other index.
const char *InstlinkPartName(int nPart);
// The version after the first "-" of a "Parts" value (package name, "-", hexadecimal version);
// -1 for a value without "-".
int PartValueVersion(const char *pszValue);
// The version of a part as a section of setup.ini ("Parts" installed, "PartsLatest" latest)
// records it; -1 when there is none.
int ReadPartVersion(const char *pszIni, const char *pszSection, int nPart);

#endif
