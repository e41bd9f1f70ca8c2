// The product's settings that several steps share.
#include "product.h"

#include <vector>

#include "../foundation/context.h"
#include "../update/packagemanager.h"

const char *MakerWebAddress(WORD wLanguage) {
  switch (wLanguage) {
  case 1029: return "http://www.brennsoftware.example/cz/";
  case 1031: return "http://www.brennsoftware.example/de/";
  default: return "http://www.brennsoftware.example/en/";
  }
}

const char *MakerShortcutAddress(WORD wLanguage) {
  return wLanguage == 1029 || wLanguage == 1051 ? "http://www.brennsoftware.example/cz/"
                                                : "http://www.brennsoftware.example/en/";
}

bool IsComponentSelected(int nComponent) { return !g_PackageManager.m_Components.IsBitClear(nComponent); }

std::string ExpandedPath(const char *pszMacro, const char *pszName) {
  std::string str;
  return g_Setup.ExpandPath(str, pszMacro, pszName);
}

std::string UiString(UINT nId, int nSize) {
  std::vector<char> v(nSize, '\0');
  g_Setup.GetString(nId, v.data(), nSize, 0);
  return v.data();
}
