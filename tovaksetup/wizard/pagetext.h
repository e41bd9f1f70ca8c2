// Texts of the pages from the string tables.
#ifndef TOVAKSETUP_WIZARD_PAGETEXT_H
#define TOVAKSETUP_WIZARD_PAGETEXT_H

#include <windows.h>

#include <string>
#include <vector>

#include "../foundation/context.h"

// A string of the UI language (or of the language given), empty when it has none.
inline std::string PageString(UINT nId, WORD wLanguage = 0) {
  std::vector<char> v(32768, '\0');
  g_Setup.GetString(nId, v.data(), (int)v.size(), wLanguage);
  return v.data();
}

#endif
