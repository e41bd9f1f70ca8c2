// The product's settings that several steps share.
#include "product.h"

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
