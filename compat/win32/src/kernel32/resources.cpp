// Resources of the images of a process, read from the .res data that each image carries.
//
// An image built with tovak_add_resources (cmake/Resources.cmake) holds the .res files that
// windres compiled from its resource scripts and registers them from a constructor.  A .res file
// is a sequence of records, each 32-bit aligned: DataSize, HeaderSize, TYPE and NAME (0xFFFF and
// an integer id, or a UTF-16 string ending in 0), padding to 32 bits, DataVersion, MemoryFlags,
// LanguageId, Version, Characteristics, then DataSize bytes of data.  The file starts with an
// empty record (type and name 0), which is skipped.
#include <windows.h>
#include <winnls.h>

#include "codepage.h"
#include "resources.h"
#include "module.h"

#include <dlfcn.h>
#include <string.h>
#include <strings.h>

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace w32 {

namespace {

// A type or name: an integer id, or a string when str is not empty.
struct ResId {
  WORD wId = 0;
  std::u16string str;
};

struct ResEntry {
  ResId type, name;
  WORD wLanguage = 0;
  const BYTE *pData = nullptr;
  DWORD cbData = 0;
  const void *pBlock = nullptr;  // the registered .res block it came from
};

struct ResourceTable {
  std::mutex mutex;
  std::deque<ResEntry> entries;                       // never shrinks: HRSRC values stay valid
  std::map<const void *, std::vector<const ResEntry *>> images;  // image base -> its entries
  std::unordered_set<const ResEntry *> live;
};

ResourceTable &Table() {
  static ResourceTable *s_pTable = new ResourceTable;  // outlives the images' destructors
  return *s_pTable;
}

WORD ReadWord(const BYTE *p) {
  WORD w;
  memcpy(&w, p, 2);
  return w;
}

DWORD ReadDword(const BYTE *p) {
  DWORD dw;
  memcpy(&dw, p, 4);
  return dw;
}

// Reads a TYPE or NAME field at nOff and moves past it; false when it runs past nEnd.
bool ReadResId(const BYTE *pBase, size_t &nOff, size_t nEnd, ResId &id) {
  if (nOff + 2 > nEnd) return false;
  if (ReadWord(pBase + nOff) == 0xFFFF) {
    if (nOff + 4 > nEnd) return false;
    id.wId = ReadWord(pBase + nOff + 2);
    nOff += 4;
    return true;
  }
  for (;;) {
    if (nOff + 2 > nEnd) return false;
    char16_t wc = ReadWord(pBase + nOff);
    nOff += 2;
    if (wc == 0) break;
    id.str.push_back(wc);
  }
  return !id.str.empty();
}

bool ParseRes(const BYTE *pData, size_t cbData, std::vector<ResEntry> &out) {
  size_t nOff = 0;
  while (nOff + 8 <= cbData) {
    DWORD cbRecData = ReadDword(pData + nOff), cbHeader = ReadDword(pData + nOff + 4);
    size_t nHeaderEnd = nOff + cbHeader;
    if (cbHeader < 32 || nHeaderEnd > cbData || cbRecData > cbData - nHeaderEnd) return false;
    ResEntry entry;
    size_t nField = nOff + 8;
    if (!ReadResId(pData, nField, nHeaderEnd, entry.type) || !ReadResId(pData, nField, nHeaderEnd, entry.name))
      return false;
    nField = nOff + ((nField - nOff + 3) & ~size_t(3));
    if (nField + 16 > nHeaderEnd) return false;
    entry.wLanguage = ReadWord(pData + nField + 6);
    entry.pData = pData + nHeaderEnd;
    entry.cbData = cbRecData;
    bool bEmpty = entry.type.str.empty() && entry.type.wId == 0;
    if (!bEmpty) out.push_back(std::move(entry));
    nOff = (nHeaderEnd + cbRecData + 3) & ~size_t(3);
  }
  return true;
}

const void *ImageBase(const void *pAddress) {
  Dl_info info;
  if (!dladdr(pAddress, &info)) return nullptr;
  return info.dli_fbase;
}

// What a caller asks for: an integer id (MAKEINTRESOURCE or "#123") or a name.
struct WantedId {
  bool bInteger = false;
  WORD wId = 0;
  std::string str;
  bool bValid = true;
};

WantedId ParseWanted(LPCSTR psz) {
  WantedId want;
  if (IS_INTRESOURCE(psz)) {
    want.bInteger = true;
    want.wId = LOWORD(psz);
    want.bValid = want.wId != 0;
    return want;
  }
  if (psz[0] == '#') {
    want.bInteger = true;
    DWORD dw = 0;
    const char *p = psz + 1;
    for (; *p >= '0' && *p <= '9' && dw <= 0xFFFF; ++p) dw = dw * 10 + DWORD(*p - '0');
    want.bValid = p != psz + 1 && *p == 0 && dw <= 0xFFFF;
    want.wId = WORD(dw);
    return want;
  }
  want.str = psz;
  want.bValid = !want.str.empty();
  return want;
}

bool Matches(const ResId &id, const WantedId &want) {
  if (!want.bValid) return false;
  if (want.bInteger) return id.str.empty() && id.wId == want.wId;
  return !id.str.empty() && strcasecmp(WideToAnsi(id.str.data(), ptrdiff_t(id.str.size())).c_str(),
                                       want.str.c_str()) == 0;
}

WORD PrimaryNeutral(WORD wLang) { return MAKELANGID(PRIMARYLANGID(wLang), SUBLANG_NEUTRAL); }

// The languages that a request for wLanguage reaches, in order.  0 (LANG_NEUTRAL,
// SUBLANG_NEUTRAL) is the thread's UI search: neutral, the thread locale's language, the user's
// and the system's UI language, each followed by its neutral form, then English; after them
// any language (bAny).
std::vector<WORD> LanguageOrder(WORD wLanguage, bool &bAny) {
  bAny = false;
  if (wLanguage == MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL)) {
    bAny = true;
    std::vector<WORD> order = {0};
    for (WORD wLang : {LANGIDFROMLCID(GetThreadLocale()), GetUserDefaultUILanguage(), GetSystemDefaultUILanguage(),
                       WORD(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US))}) {
      order.push_back(wLang);
      order.push_back(PrimaryNeutral(wLang));
    }
    return order;
  }
  if (wLanguage == LANG_USER_DEFAULT) wLanguage = GetUserDefaultLangID();
  else if (wLanguage == LANG_SYSTEM_DEFAULT) wLanguage = GetSystemDefaultLangID();
  return {wLanguage, PrimaryNeutral(wLanguage)};
}

const ResEntry *Find(HMODULE hModule, LPCSTR lpType, LPCSTR lpName, WORD wLanguage) {
  const void *pBase = hModule ? static_cast<const void *>(hModule) : static_cast<const void *>(ProgramModule());
  WantedId type = ParseWanted(lpType), name = ParseWanted(lpName);
  bool bAny;
  std::vector<WORD> order = LanguageOrder(wLanguage, bAny);

  ResourceTable &table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = table.images.find(pBase);
  if (it == table.images.end()) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  bool bType = false, bName = false;
  std::vector<const ResEntry *> candidates;
  for (const ResEntry *pEntry : it->second) {
    if (!Matches(pEntry->type, type)) continue;
    bType = true;
    if (!Matches(pEntry->name, name)) continue;
    bName = true;
    candidates.push_back(pEntry);
  }
  for (WORD wLang : order)
    for (const ResEntry *pEntry : candidates)
      if (pEntry->wLanguage == wLang) return pEntry;
  if (bAny && !candidates.empty())  // the lowest language, as the image's resource directory sorts them
    return *std::min_element(candidates.begin(), candidates.end(),
                             [](const ResEntry *a, const ResEntry *b) { return a->wLanguage < b->wLanguage; });
  SetLastError(!bType ? ERROR_RESOURCE_TYPE_NOT_FOUND
                      : !bName ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_LANG_NOT_FOUND);
  return nullptr;
}

const ResEntry *LiveEntry(HRSRC hResInfo) {
  const ResEntry *pEntry = reinterpret_cast<const ResEntry *>(hResInfo);
  ResourceTable &table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  if (!pEntry || !table.live.count(pEntry)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return pEntry;
}

// The string uID of the string table (block uID / 16 + 1, entry uID % 16: counted UTF-16).
bool FindString(HINSTANCE hInstance, UINT uID, const char16_t *&pText, int &nLen) {
  WORD wId = LOWORD(uID);
  HRSRC hRes = FindResourceA(hInstance, MAKEINTRESOURCE((wId >> 4) + 1), RT_STRING);
  if (!hRes) return false;
  const ResEntry *pEntry = reinterpret_cast<const ResEntry *>(hRes);
  const BYTE *p = pEntry->pData, *pEnd = pEntry->pData + pEntry->cbData;
  for (int i = 0;; ++i) {
    if (pEnd - p < 2) break;
    WORD wCount = ReadWord(p);
    if (size_t(pEnd - p - 2) < size_t(wCount) * 2) break;
    if (i == (wId & 15)) {
      pText = reinterpret_cast<const char16_t *>(p + 2);  // 32-bit aligned data, 16-bit units
      nLen = wCount;
      return true;
    }
    p += 2 + size_t(wCount) * 2;
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return false;
}

}  // namespace

bool ResourceAt(const void *pAddress, ResourceIdentity *pOut) {
  const BYTE *p = static_cast<const BYTE *>(pAddress);
  ResourceTable &table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  for (const auto &image : table.images) {
    for (const ResEntry *pEntry : image.second) {
      if (p < pEntry->pData || p >= pEntry->pData + pEntry->cbData) continue;
      pOut->hModule = (HMODULE)image.first;
      pOut->wType = pEntry->type.str.empty() ? pEntry->type.wId : 0;
      pOut->wName = pEntry->name.str.empty() ? pEntry->name.wId : 0;
      pOut->wLanguage = pEntry->wLanguage;
      pOut->cbData = DWORD(pEntry->cbData - (p - pEntry->pData));
      pOut->pData = pEntry->pData;
      return true;
    }
  }
  return false;
}

}  // namespace w32

using namespace w32;

W32API_FN BOOL W32RegisterResources(const void *pResData, size_t cbResData, const void *pImageAddress) {
  std::vector<ResEntry> parsed;
  const void *pBase = ImageBase(pImageAddress);
  if (!pBase || !ParseRes(static_cast<const BYTE *>(pResData), cbResData, parsed)) {
    SetLastError(ERROR_BAD_FORMAT);
    return FALSE;
  }
  ResourceTable &table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  std::vector<const ResEntry *> &image = table.images[pBase];
  for (ResEntry &entry : parsed) {
    entry.pBlock = pResData;
    table.entries.push_back(std::move(entry));
    image.push_back(&table.entries.back());
    table.live.insert(&table.entries.back());
  }
  return TRUE;
}

W32API_FN void W32UnregisterResources(const void *pResData) {
  ResourceTable &table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  for (auto it = table.images.begin(); it != table.images.end();) {
    std::vector<const ResEntry *> &image = it->second;
    image.erase(std::remove_if(image.begin(), image.end(),
                               [&](const ResEntry *pEntry) {
                                 if (pEntry->pBlock != pResData) return false;
                                 table.live.erase(pEntry);
                                 return true;
                               }),
                image.end());
    it = image.empty() ? table.images.erase(it) : std::next(it);
  }
}

W32API_FN HRSRC WINAPI FindResourceExA(HMODULE hModule, LPCSTR lpType, LPCSTR lpName, WORD wLanguage) {
  if (!lpType || !lpName) {
    SetLastError(!lpType ? ERROR_RESOURCE_TYPE_NOT_FOUND : ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HRSRC>(const_cast<ResEntry *>(Find(hModule, lpType, lpName, wLanguage)));
}

W32API_FN HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) {
  return FindResourceExA(hModule, lpType, lpName, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
}

W32API_FN HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo) {
  const ResEntry *pEntry = LiveEntry(hResInfo);
  return pEntry ? const_cast<BYTE *>(pEntry->pData) : nullptr;
}

W32API_FN LPVOID WINAPI LockResource(HGLOBAL hResData) { return hResData; }

W32API_FN DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo) {
  const ResEntry *pEntry = LiveEntry(hResInfo);
  return pEntry ? pEntry->cbData : 0;
}

W32API_FN BOOL WINAPI FreeResource(HGLOBAL hResData) { return FALSE; }

W32API_FN int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
  if (!lpBuffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char16_t *pText;
  int nLen;
  if (!FindString(hInstance, uID, pText, nLen)) return 0;
  if (cchBufferMax == 0) {  // the caller wants the text where it lies
    *reinterpret_cast<const char16_t **>(lpBuffer) = pText;
    return nLen;
  }
  if (cchBufferMax < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int nCopy = std::min(nLen, cchBufferMax - 1);
  memcpy(lpBuffer, pText, size_t(nCopy) * sizeof(char16_t));
  lpBuffer[nCopy] = 0;
  return nCopy;
}

W32API_FN int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
  if (!lpBuffer || cchBufferMax <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char16_t *pText;
  int nLen;
  lpBuffer[0] = 0;
  if (!FindString(hInstance, uID, pText, nLen) || nLen == 0) return 0;
  int cbAnsi = WideCharToMultiByte(CP_ACP, 0, pText, nLen, nullptr, 0, nullptr, nullptr);
  std::string strAnsi(size_t(std::max(cbAnsi, 0)), '\0');
  if (cbAnsi <= 0 ||
      WideCharToMultiByte(CP_ACP, 0, pText, nLen, &strAnsi[0], cbAnsi, nullptr, nullptr) != cbAnsi)
    return 0;
  // Cut to the buffer, never inside a double-byte character.
  int nCopy = 0;
  while (nCopy < cbAnsi) {
    int nChar = IsDBCSLeadByte(BYTE(strAnsi[size_t(nCopy)])) && nCopy + 1 < cbAnsi ? 2 : 1;
    if (nCopy + nChar > cchBufferMax - 1) break;
    nCopy += nChar;
  }
  memcpy(lpBuffer, strAnsi.data(), size_t(nCopy));
  lpBuffer[nCopy] = 0;
  return nCopy;
}
