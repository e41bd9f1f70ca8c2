// Version information of files (version.dll).
//
// GetFileVersionInfoSizeA reads a file as Windows reads an image: the MS-DOS header's pointer to
// the "PE" header, the resource directory of the optional header, mapped to the file through the
// section table, and in it the first resource of type 16 (RT_VERSION) in its first language.
// The block that GetFileVersionInfoA fills holds that resource as it lies in the file, then room
// of the same size for the ANSI forms of its texts (made at the copy), then a mark that the room
// is there; VerQueryValueA hands out the fixed information and binary values from the resource
// itself and texts from that room.
//
// Failures: a missing file or folder gives 2 or 3, a file that is not a 32-bit image (no "MZ"
// and "PE" headers, or headers outside the file) ERROR_BAD_EXE_FORMAT, an image without
// resources ERROR_RESOURCE_DATA_NOT_FOUND, one whose resources hold no version resource
// ERROR_RESOURCE_TYPE_NOT_FOUND.  The file is read with every share mode, as a data file.
#include <windows.h>
#include <winver.h>

#include "kernel32/codepage.h"
#include "kernel32/errors.h"
#include "kernel32/files.h"
#include "machine/share.h"
#include "version/peimage.h"

#include <fcntl.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace w32 {

namespace {

constexpr DWORD kMaxResource = 0xFFFF;  // a version resource's length is a 16-bit field
const char kAnsiMark[4] = {'W', '3', '2', 'A'};

DWORD Get16(const BYTE *p) { return DWORD(p[0]) | DWORD(p[1]) << 8; }
DWORD Get32(const BYTE *p) { return Get16(p) | Get16(p + 2) << 16; }
DWORD AlignUp4(DWORD v) { return (v + 3) & ~3u; }

// Reads exactly cb bytes at an offset; false when the file is shorter.
bool ReadAt(int fd, off_t nOffset, void *pBuffer, size_t cb) {
  size_t nDone = 0;
  while (nDone < cb) {
    ssize_t n = pread(fd, (BYTE *)pBuffer + nDone, cb - nDone, nOffset + off_t(nDone));
    if (n <= 0) return false;
    nDone += size_t(n);
  }
  return true;
}

struct Section {
  DWORD dwRva, dwSize, dwRawOffset, dwRawSize;
};

// The sections and the resource directory of an image.
class ImageReader {
public:
  explicit ImageReader(int fd) : m_fd(fd) {}

  DWORD Open() {
    BYTE dos[64];
    if (!ReadAt(m_fd, 0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z') return ERROR_BAD_EXE_FORMAT;
    DWORD dwPe = Get32(dos + 0x3C);
    BYTE pe[24];
    if (dwPe > 0x10000000 || !ReadAt(m_fd, dwPe, pe, sizeof pe) || memcmp(pe, "PE\0\0", 4) != 0)
      return ERROR_BAD_EXE_FORMAT;
    DWORD nSections = Get16(pe + 6), cbOptional = Get16(pe + 20);
    std::vector<BYTE> optional(cbOptional);
    if (cbOptional < 2 || !ReadAt(m_fd, dwPe + 24, optional.data(), cbOptional)) return ERROR_BAD_EXE_FORMAT;
    DWORD dwMagic = Get16(optional.data());
    DWORD dwDirectories = dwMagic == 0x20B ? 112 : 96;  // PE32+ or PE32
    if (dwMagic != 0x10B && dwMagic != 0x20B) return ERROR_BAD_EXE_FORMAT;
    if (cbOptional >= dwDirectories - 4 && Get32(optional.data() + dwDirectories - 4) > 2 &&
        cbOptional >= dwDirectories + 24) {
      m_dwResourceRva = Get32(optional.data() + dwDirectories + 16);
      m_dwResourceSize = Get32(optional.data() + dwDirectories + 20);
    }
    std::vector<BYTE> table(size_t(nSections) * 40);
    if (!ReadAt(m_fd, dwPe + 24 + cbOptional, table.data(), table.size())) return ERROR_BAD_EXE_FORMAT;
    for (DWORD i = 0; i < nSections; ++i) {
      const BYTE *s = table.data() + 40 * i;
      m_sections.push_back({Get32(s + 12), Get32(s + 8), Get32(s + 20), Get32(s + 16)});
    }
    return ERROR_SUCCESS;
  }

  // The version resource's bytes.
  DWORD ReadVersion(std::vector<BYTE> *pData) {
    if (m_dwResourceRva == 0 || m_dwResourceSize == 0) return ERROR_RESOURCE_DATA_NOT_FOUND;
    DWORD dwType, dwName, dwLanguage;
    if (!Entry(0, 16, &dwType)) return ERROR_RESOURCE_TYPE_NOT_FOUND;
    if (!(dwType & 0x80000000u) || !Entry(dwType & 0x7FFFFFFF, 0, &dwName) || !(dwName & 0x80000000u) ||
        !Entry(dwName & 0x7FFFFFFF, 0, &dwLanguage) || (dwLanguage & 0x80000000u))
      return ERROR_RESOURCE_DATA_NOT_FOUND;
    BYTE leaf[8];
    if (!ReadRva(m_dwResourceRva + dwLanguage, leaf, sizeof leaf)) return ERROR_RESOURCE_DATA_NOT_FOUND;
    DWORD dwSize = Get32(leaf + 4);
    if (dwSize < 6 || dwSize > kMaxResource) return ERROR_RESOURCE_DATA_NOT_FOUND;
    pData->resize(dwSize);
    if (!ReadRva(Get32(leaf), pData->data(), dwSize)) return ERROR_RESOURCE_DATA_NOT_FOUND;
    // The root block's own length bounds the resource (the entry may count padding too).
    DWORD dwRoot = Get16(pData->data());
    if (dwRoot < 6 || dwRoot > dwSize) return ERROR_RESOURCE_DATA_NOT_FOUND;
    pData->resize(dwRoot);
    return ERROR_SUCCESS;
  }

private:
  // The entry of a resource directory (at an offset into the resources) with that id (0: its
  // first entry); *pdwTarget gets its offset field.
  bool Entry(DWORD dwDirectory, DWORD dwId, DWORD *pdwTarget) {
    BYTE head[16];
    if (!ReadRva(m_dwResourceRva + dwDirectory, head, sizeof head)) return false;
    DWORD nEntries = Get16(head + 12) + Get16(head + 14);
    for (DWORD i = 0; i < nEntries && i < 4096; ++i) {
      BYTE entry[8];
      if (!ReadRva(m_dwResourceRva + dwDirectory + 16 + 8 * i, entry, sizeof entry)) return false;
      if (dwId == 0 || Get32(entry) == dwId) {
        *pdwTarget = Get32(entry + 4);
        return true;
      }
    }
    return false;
  }

  bool ReadRva(DWORD dwRva, void *pBuffer, DWORD cb) {
    for (const Section &s : m_sections) {
      DWORD dwSpan = s.dwSize > s.dwRawSize ? s.dwSize : s.dwRawSize;
      if (dwRva < s.dwRva || dwRva - s.dwRva >= dwSpan) continue;
      DWORD dwInto = dwRva - s.dwRva;
      if (dwInto > s.dwRawSize || s.dwRawSize - dwInto < cb) return false;
      return ReadAt(m_fd, off_t(s.dwRawOffset) + dwInto, pBuffer, cb);
    }
    return false;
  }

  int m_fd;
  DWORD m_dwResourceRva = 0, m_dwResourceSize = 0;
  std::vector<Section> m_sections;
};

// The version resource after the end of a program that is no Windows image (peimage.h).
bool ReadVersionTrailer(int fd, std::vector<BYTE> *pData) {
  off_t nSize = lseek(fd, 0, SEEK_END);
  BYTE tail[4 + sizeof peimage::kTrailerMagic];
  if (nSize < off_t(sizeof tail) || !ReadAt(fd, nSize - off_t(sizeof tail), tail, sizeof tail) ||
      memcmp(tail + 4, peimage::kTrailerMagic, sizeof peimage::kTrailerMagic) != 0)
    return false;
  DWORD cbResource = Get32(tail);
  if (cbResource < 6 || cbResource > kMaxResource || off_t(cbResource + sizeof tail) > nSize) return false;
  pData->resize(cbResource);
  if (!ReadAt(fd, nSize - off_t(sizeof tail) - off_t(cbResource), pData->data(), cbResource)) return false;
  DWORD dwRoot = Get16(pData->data());
  if (dwRoot < 6 || dwRoot > cbResource) return false;
  pData->resize(dwRoot);
  return true;
}

DWORD ReadVersionResource(const char *pszPath, std::vector<BYTE> *pData) {
  if (!pszPath) return ERROR_INVALID_PARAMETER;
  OpenRequest req;
  req.nAccess = O_RDONLY;
  req.dwShare = kShareRead | kShareWrite | kShareDelete;
  int fd, nToken;
  MappedPath m;
  DWORD dw = OpenFile(pszPath, req, &fd, &nToken, &m);
  if (dw != ERROR_SUCCESS) return dw;
  ImageReader image(fd);
  dw = image.Open();
  if (dw == ERROR_SUCCESS) dw = image.ReadVersion(pData);
  else if (dw == ERROR_BAD_EXE_FORMAT && ReadVersionTrailer(fd, pData)) dw = ERROR_SUCCESS;
  close(fd);
  ReleaseShare(nToken);
  return dw;
}

// One node of a version block: its bounds, key and value.
struct Node {
  const BYTE *p = nullptr;
  DWORD dwLength = 0, dwValueLength = 0, dwType = 0;
  std::u16string key;
  DWORD dwValueOffset = 0;  // from p
  DWORD dwChildren = 0;     // offset of the first child from p
};

bool ReadNode(const BYTE *pBlock, DWORD dwAt, DWORD dwLimit, Node *pNode) {
  if (dwAt + 6 > dwLimit) return false;
  const BYTE *p = pBlock + dwAt;
  Node n;
  n.p = p;
  n.dwLength = Get16(p);
  n.dwValueLength = Get16(p + 2);
  n.dwType = Get16(p + 4);
  if (n.dwLength < 6 || dwAt + n.dwLength > dwLimit) return false;
  DWORD i = 6;
  for (; i + 2 <= n.dwLength; i += 2) {
    char16_t c = char16_t(Get16(p + i));
    if (!c) break;
    n.key += c;
  }
  if (i + 2 > n.dwLength) return false;
  n.dwValueOffset = AlignUp4(i + 2);
  DWORD cbValue = n.dwType == 1 ? 2 * n.dwValueLength : n.dwValueLength;
  if (n.dwValueOffset + cbValue > n.dwLength) {
    if (n.dwValueLength) return false;
    n.dwValueOffset = n.dwLength;
  }
  n.dwChildren = AlignUp4(n.dwValueOffset + cbValue);
  *pNode = n;
  return true;
}

bool KeyEquals(const std::u16string &key, const std::string &strName) {
  if (key.size() != strName.size()) return false;
  for (size_t i = 0; i < key.size(); ++i) {
    char16_t a = key[i], b = (BYTE)strName[i];
    if (a < 128 && b < 128 && tolower(a) == tolower(b)) continue;
    if (a != b) return false;
  }
  return true;
}

// The child of a node with that key.
bool FindChild(const BYTE *pBlock, const Node &parent, const std::string &strName, Node *pChild) {
  DWORD dwBase = DWORD(parent.p - pBlock);
  DWORD dwEnd = dwBase + parent.dwLength;
  for (DWORD dwAt = dwBase + parent.dwChildren; dwAt + 6 <= dwEnd;) {
    Node child;
    if (!ReadNode(pBlock, dwAt, dwEnd, &child)) return false;
    if (KeyEquals(child.key, strName)) {
      *pChild = child;
      return true;
    }
    dwAt = AlignUp4(dwAt + child.dwLength);
  }
  return false;
}

// Makes the ANSI forms of every text value, each at the same offset in the room behind the
// resource as its UTF-16 form has in the resource (an ANSI form never needs more bytes).
void ConvertTexts(const BYTE *pBlock, DWORD dwAt, DWORD dwLimit, BYTE *pRoom) {
  Node n;
  if (!ReadNode(pBlock, dwAt, dwLimit, &n)) return;
  if (n.dwType == 1 && n.dwValueLength) {
    std::u16string text;
    for (DWORD i = 0; i < n.dwValueLength; ++i) {
      char16_t c = char16_t(Get16(n.p + n.dwValueOffset + 2 * i));
      if (!c) break;
      text += c;
    }
    std::string strAnsi = WideToAnsi(text.c_str(), ptrdiff_t(text.size()));
    DWORD cbRoom = 2 * n.dwValueLength;
    if (strAnsi.size() >= cbRoom) strAnsi.resize(cbRoom - 1);
    memcpy(pRoom + dwAt + n.dwValueOffset, strAnsi.c_str(), strAnsi.size() + 1);
  }
  DWORD dwEnd = dwAt + n.dwLength;
  for (DWORD dwChild = dwAt + n.dwChildren; dwChild + 6 <= dwEnd;) {
    Node child;
    if (!ReadNode(pBlock, dwChild, dwEnd, &child)) return;
    ConvertTexts(pBlock, dwChild, dwEnd, pRoom);
    dwChild = AlignUp4(dwChild + child.dwLength);
  }
}

}  // namespace

}  // namespace w32

using namespace w32;

W32API_FN DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle) {
  if (lpdwHandle) *lpdwHandle = 0;
  std::vector<BYTE> data;
  DWORD dw = ReadVersionResource(lptstrFilename, &data);
  if (dw != ERROR_SUCCESS) {
    SetLastError(dw);
    return 0;
  }
  SetLastError(ERROR_SUCCESS);
  return 2 * AlignUp4(DWORD(data.size())) + sizeof kAnsiMark;
}

W32API_FN BOOL WINAPI GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData) {
  (void)dwHandle;
  if (!lpData) return WinFail(ERROR_INVALID_PARAMETER);
  std::vector<BYTE> data;
  DWORD dw = ReadVersionResource(lptstrFilename, &data);
  if (dw != ERROR_SUCCESS) return WinFail(dw);
  BYTE *pOut = (BYTE *)lpData;
  DWORD cbResource = AlignUp4(DWORD(data.size()));
  data.resize(cbResource);
  memcpy(pOut, data.data(), dwLen < cbResource ? dwLen : cbResource);
  // A block of the size asked for gets the ANSI texts and the mark; a shorter one holds only
  // what fits (its texts cannot be read then).
  if (dwLen >= 2 * cbResource + sizeof kAnsiMark) {
    memset(pOut + cbResource, 0, cbResource);
    ConvertTexts(pOut, 0, Get16(pOut) <= cbResource ? Get16(pOut) : cbResource, pOut + cbResource);
    memcpy(pOut + 2 * cbResource, kAnsiMark, sizeof kAnsiMark);
  }
  return TRUE;
}

W32API_FN BOOL WINAPI VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID *lplpBuffer, PUINT puLen) {
  if (!pBlock || !lpSubBlock || !lplpBuffer) return WinFail(ERROR_INVALID_PARAMETER);
  const BYTE *pData = (const BYTE *)pBlock;
  Node node;
  if (!ReadNode(pData, 0, Get16(pData), &node)) return WinFail(ERROR_RESOURCE_TYPE_NOT_FOUND);
  std::string strPath = lpSubBlock;
  size_t nPos = 0;
  while (nPos < strPath.size()) {
    while (nPos < strPath.size() && strPath[nPos] == '\\') ++nPos;
    size_t nEnd = strPath.find('\\', nPos);
    if (nEnd == std::string::npos) nEnd = strPath.size();
    if (nEnd > nPos) {
      Node child;
      if (!FindChild(pData, node, strPath.substr(nPos, nEnd - nPos), &child)) return WinFail(ERROR_RESOURCE_TYPE_NOT_FOUND);
      node = child;
    }
    nPos = nEnd;
  }
  if (node.dwValueLength == 0) return WinFail(ERROR_RESOURCE_TYPE_NOT_FOUND);
  if (node.dwType == 1) {
    DWORD cbResource = AlignUp4(Get16(pData));
    if (memcmp(pData + 2 * cbResource, kAnsiMark, sizeof kAnsiMark) != 0) return WinFail(ERROR_INVALID_DATA);
    const char *psz = (const char *)(pData + cbResource + (node.p - pData) + node.dwValueOffset);
    *lplpBuffer = (LPVOID)psz;
    if (puLen) *puLen = UINT(strlen(psz) + 1);
  } else {
    *lplpBuffer = (LPVOID)(node.p + node.dwValueOffset);
    if (puLen) *puLen = node.dwValueLength;
  }
  return TRUE;
}
