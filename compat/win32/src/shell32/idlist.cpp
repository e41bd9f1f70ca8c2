// Item identifier lists of file-system paths, and the shell's allocator.
#include "shell.h"

#include <objbase.h>
#include <shlobj.h>

#include "kernel32/errors.h"

#include <string.h>

namespace w32 {

namespace {

// {20D04FE0-3AEA-1069-A2D8-08002B30309D}, "My Computer", as its item stores it.
const BYTE kMyComputer[16] = {0xE0, 0x4F, 0xD0, 0x20, 0xEA, 0x3A, 0x69, 0x10,
                              0xA2, 0xD8, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D};
constexpr BYTE kRootItem = 0x1F, kDriveItem = 0x2F, kFolderItem = 0x31, kFileItem = 0x32;
// Both count from the start of an item including its two size bytes, hence the "- 2" where item
// data is built without them.
constexpr size_t kDriveItemSize = 25, kNameOffset = 14;

// The size in front is little-endian and includes itself: the 18 bytes of the root item are stored
// with size 20.
void AppendItem(std::vector<BYTE> *pOut, const std::vector<BYTE> &data) {
  size_t cb = data.size() + 2;
  pOut->push_back(BYTE(cb));
  pOut->push_back(BYTE(cb >> 8));
  pOut->insert(pOut->end(), data.begin(), data.end());
}

std::vector<BYTE> RootItem() {
  std::vector<BYTE> item(18);
  item[0] = kRootItem;
  item[1] = 0x50;  // its place among the desktop's items
  memcpy(&item[2], kMyComputer, 16);
  return item;
}

}  // namespace

std::vector<BYTE> IdListOfMyComputer() {
  std::vector<BYTE> list;
  AppendItem(&list, RootItem());
  // An item of size zero ends the list.
  list.push_back(0);
  list.push_back(0);
  return list;
}

// "C:\Dir\a.txt" gives the root, the drive "C:\", a folder item "Dir" and an item "a.txt". A path
// without a drive letter gives the root alone.
std::vector<BYTE> IdListOfPath(const std::string &strPath) {
  std::vector<BYTE> list;
  AppendItem(&list, RootItem());
  if (strPath.size() >= 2 && strPath[1] == ':') {
    std::vector<BYTE> drive(kDriveItemSize - 2, 0);
    drive[0] = kDriveItem;
    drive[1] = BYTE(toupper((unsigned char)strPath[0]));
    drive[2] = ':';
    drive[3] = '\\';
    AppendItem(&list, drive);
    size_t nAt = 2;
    while (nAt < strPath.size()) {
      while (nAt < strPath.size() && strPath[nAt] == '\\') ++nAt;
      size_t nEnd = strPath.find('\\', nAt);
      if (nEnd == std::string::npos) nEnd = strPath.size();
      // Reached after trailing backslashes, which add no item.
      if (nEnd == nAt) break;
      std::string strName = strPath.substr(nAt, nEnd - nAt);
      std::string strSoFar = strPath.substr(0, nEnd);
      DWORD dwAttributes = GetFileAttributesA(strSoFar.c_str());
      // A name with anything after it must be a folder. The last one is looked up on disk, and one
      // that is not found is taken for a file.
      bool bFolder = nEnd < strPath.size() ||
                     (dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY));
      std::vector<BYTE> item(kNameOffset - 2, 0);
      item[0] = bFolder ? kFolderItem : kFileItem;
      WORD wAttributes = dwAttributes == INVALID_FILE_ATTRIBUTES ? 0 : WORD(dwAttributes);
      item[10] = BYTE(wAttributes);
      item[11] = BYTE(wAttributes >> 8);
      item.insert(item.end(), strName.begin(), strName.end());
      item.push_back(0);
      // Keeps item sizes even: "ab" makes 12 + 2 + 1 = 15 bytes and gets one more.
      if (item.size() % 2) item.push_back(0);
      AppendItem(&list, item);
      nAt = nEnd;
    }
  }
  list.push_back(0);
  list.push_back(0);
  return list;
}

// The bytes must already contain the terminating zero. The copy belongs to the caller, who
// releases it with ILFree; it is null when memory runs out.
PIDLIST_ABSOLUTE AllocateIdList(const std::vector<BYTE> &bytes) {
  void *p = CoTaskMemAlloc(bytes.size());
  if (p) memcpy(p, bytes.data(), bytes.size());
  return (PIDLIST_ABSOLUTE)p;
}

// Walks from item to item by their sizes, so the list must be terminated. *pPath is set only on
// success.
bool PathOfIdList(PCIDLIST_ABSOLUTE pidl, std::string *pPath) {
  if (!pidl) return false;
  const BYTE *p = (const BYTE *)pidl;
  std::string strPath;
  bool bDrive = false;
  for (;;) {
    size_t cb = size_t(p[0]) | size_t(p[1]) << 8;
    if (cb == 0) break;
    if (cb < 3) return false;
    BYTE type = p[2];
    if (type == kRootItem) {
      if (cb != 20 || memcmp(p + 4, kMyComputer, 16) != 0) return false;
    } else if (type == kDriveItem && cb >= 6) {
      strPath = std::string((const char *)p + 3, 3);
      // Names are accepted only after a drive, which also guarantees that strPath is not empty
      // when its last character is examined.
      bDrive = true;
    } else if ((type == kFolderItem || type == kFileItem) && bDrive && cb > kNameOffset) {
      // "C:\" already ends in a backslash, "C:\Dir" does not.
      if (strPath.back() != '\\') strPath += '\\';
      strPath += std::string((const char *)p + kNameOffset, strnlen((const char *)p + kNameOffset, cb - kNameOffset));
    } else {
      return false;
    }
    p += cb;
  }
  if (!bDrive) {
    // The empty list is the desktop, whose folder is the user's; "My Computer" has none.
    if ((const BYTE *)pidl != p) return false;
    char sz[MAX_PATH];
    HKEY hKey;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                      KEY_READ, &hKey) != ERROR_SUCCESS)
      return false;
    DWORD dwType, cb = sizeof sz;
    bool bOk = RegQueryValueExA(hKey, "Desktop", nullptr, &dwType, (BYTE *)sz, &cb) == ERROR_SUCCESS;
    RegCloseKey(hKey);
    if (!bOk) return false;
    // A registry string need not be terminated, so its length is bounded by the size returned.
    strPath.assign(sz, strnlen(sz, cb));
  }
  *pPath = strPath;
  return true;
}

}  // namespace w32

using namespace w32;

W32API_FN BOOL WINAPI SHGetPathFromIDListA(PCIDLIST_ABSOLUTE pidl, LPSTR pszPath) {
  if (!pszPath) return FALSE;
  std::string strPath;
  // A path of MAX_PATH characters or more is refused because the terminator would not fit; the
  // caller's buffer must have MAX_PATH bytes.
  if (!PathOfIdList(pidl, &strPath) || strPath.size() >= MAX_PATH) {
    pszPath[0] = 0;
    return FALSE;
  }
  memcpy(pszPath, strPath.c_str(), strPath.size() + 1);
  return TRUE;
}

W32API_FN HRESULT WINAPI SHGetMalloc(LPMALLOC *ppMalloc) { return CoGetMalloc(MEMCTX_TASK, ppMalloc); }

W32API_FN void WINAPI ILFree(PIDLIST_ABSOLUTE pidl) { CoTaskMemFree(pidl); }
