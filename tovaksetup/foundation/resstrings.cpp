// Strings from the resources in one exact language, and ANSI to UTF-16.
#include "textutil.h"

#include <vector>

// Finds one string by walking the counted strings of its resource block, converts it to the ANSI
// code page and cuts it to the caller's buffer; a second helper converts ANSI text to UTF-16.
int LoadStringLang(HMODULE hModule, UINT nId, char *pszBuffer, int cbBuffer, LANGID wLanguage) {
  // String tables are blocks of 16 counted UTF-16 strings; block n holds ids 16 (n - 1) ...
  HRSRC hResource = FindResourceExA(hModule, RT_STRING, MAKEINTRESOURCEA(nId / 16 + 1), wLanguage);
  if (hResource == nullptr) return 0;
  HGLOBAL hData = LoadResource(hModule, hResource);
  if (hData == nullptr) return 0;
  const WCHAR *p = static_cast<const WCHAR *>(LockResource(hData));
  if (p == nullptr) return 0;
  const WCHAR *pEnd = p + SizeofResource(hModule, hResource) / sizeof(WCHAR);
  // A skipped string takes its count unit plus its characters: id 2250 lies in block 141 behind 10
  // others.
  for (UINT i = 0; i < nId % 16; ++i) {
    if (p >= pEnd) return 0;
    p += 1 + *p;
  }
  if (p >= pEnd) return 0;
  int nLen = *p++;
  if (nLen == 0 || p + nLen > pEnd) return 0;
  // Without a buffer the call only measures; the result counts UTF-16 units, not ANSI bytes.
  if (pszBuffer == nullptr || cbBuffer <= 0) return nLen;

  const DWORD dwFlags = WC_COMPOSITECHECK | WC_SEPCHARS;
  int nBytes = WideCharToMultiByte(CP_ACP, dwFlags, p, nLen, nullptr, 0, nullptr, nullptr);
  std::vector<char> text((size_t)(nBytes > 0 ? nBytes : 0) + 1, '\0');
  if (nBytes > 0) {
    nBytes = WideCharToMultiByte(CP_ACP, dwFlags, p, nLen, text.data(), nBytes, nullptr, nullptr);
    text[nBytes > 0 ? nBytes : 0] = '\0';
  }
  CopyTextCut(pszBuffer, (DWORD)cbBuffer, text.data());
  return nLen;
}

int AnsiToWide(const char *pszText, WCHAR *pwszOut, int cchOut) {
  if (pszText == nullptr || pwszOut == nullptr || cchOut <= 0) return 0;
  // The length -1 includes the terminator, so "abc" gives 4.
  return MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED | MB_USEGLYPHCHARS, pszText, -1, pwszOut, cchOut);
}

