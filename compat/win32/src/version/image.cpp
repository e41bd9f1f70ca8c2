// Program images with a version resource.
//
// A stamped image is a 32-bit Windows image in the layout a linker gives it: the MS-DOS header
// with its stub at 0, the "PE" header at 0x80 with two sections, the resources (section ".rsrc"
// at file offset 0x400, address 0x1000) and the code (section ".text" from file offset 0x1000 to
// the end, address 0x2000).  The resources hold one version resource, type 16, name 1,
// language 0x0409: VS_VERSION_INFO with the fixed information, the string table "040904b0" and
// the translation 0x0409 / 1200.
#include "version/image.h"

#include "kernel32/errors.h"

#include <string.h>

#include <string>

namespace w32 {

namespace {

constexpr DWORD kPeOffset = 0x80;
constexpr DWORD kResourceOffset = 0x400;  // file offset of ".rsrc"
constexpr DWORD kResourceRva = 0x1000;
constexpr DWORD kCodeRva = 0x2000;
constexpr DWORD kFileAlignment = 0x200, kSectionAlignment = 0x1000;
constexpr DWORD kResourceRoom = kImageHeaderSize - kResourceOffset;

void Put16(BYTE *p, DWORD v) {
  p[0] = BYTE(v);
  p[1] = BYTE(v >> 8);
}
void Put32(BYTE *p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = BYTE(v >> (8 * i));
}
DWORD AlignUp(DWORD v, DWORD a) { return (v + a - 1) / a * a; }

// One node of a version resource: {wLength, wValueLength, wType, key, padding, value, padding,
// children}, each child aligned to 32 bits.
class VersionNode {
public:
  VersionNode(const char *pszKey, bool bText) : m_strKey(pszKey), m_bText(bText) {}

  void SetBinary(const void *pValue, size_t cb) {
    m_value.assign((const BYTE *)pValue, (const BYTE *)pValue + cb);
    m_nValueLength = WORD(cb);
  }
  // A text value: UTF-16 with its terminator; its length counts characters.
  void SetText(const char *pszText) {
    m_value.clear();
    for (const char *p = pszText; *p; ++p) AppendUnit(&m_value, (BYTE)*p);
    AppendUnit(&m_value, 0);
    m_nValueLength = WORD(strlen(pszText) + 1);
  }
  VersionNode &Add(VersionNode node) {
    m_children.push_back(std::move(node));
    return m_children.back();
  }

  void Write(std::vector<BYTE> *pOut) const {
    size_t nStart = pOut->size();
    pOut->resize(nStart + 6);
    for (char c : m_strKey) AppendUnit(pOut, (BYTE)c);
    AppendUnit(pOut, 0);
    Pad(pOut);
    pOut->insert(pOut->end(), m_value.begin(), m_value.end());
    for (const VersionNode &child : m_children) {
      Pad(pOut);
      child.Write(pOut);
    }
    BYTE *p = pOut->data() + nStart;
    Put16(p, DWORD(pOut->size() - nStart));  // without the padding after the node
    Put16(p + 2, m_nValueLength);
    Put16(p + 4, m_bText ? 1 : 0);
  }

private:
  static void AppendUnit(std::vector<BYTE> *pOut, WORD w) {
    pOut->push_back(BYTE(w));
    pOut->push_back(BYTE(w >> 8));
  }
  static void Pad(std::vector<BYTE> *pOut) {
    while (pOut->size() % 4) pOut->push_back(0);
  }

  std::string m_strKey;
  bool m_bText;
  WORD m_nValueLength = 0;
  std::vector<BYTE> m_value;
  std::vector<VersionNode> m_children;
};

std::string VersionText(DWORD dwMS, DWORD dwLS) {
  return std::to_string(HIWORD(dwMS)) + "." + std::to_string(LOWORD(dwMS)) + "." + std::to_string(HIWORD(dwLS)) +
         "." + std::to_string(LOWORD(dwLS));
}

// A resource directory with one entry of that id pointing at pszNext (a sub-directory when
// bDirectory).
void PutDirectory(BYTE *p, DWORD dwId, DWORD dwNext, bool bDirectory) {
  memset(p, 0, 24);
  Put16(p + 14, 1);  // one entry with an id
  Put32(p + 16, dwId);
  Put32(p + 20, dwNext | (bDirectory ? 0x80000000u : 0));
}

void PutSection(BYTE *p, const char *pszName, DWORD dwVirtualSize, DWORD dwRva, DWORD dwRawSize, DWORD dwRawOffset,
                DWORD dwCharacteristics) {
  memset(p, 0, 40);
  memcpy(p, pszName, strlen(pszName));
  Put32(p + 8, dwVirtualSize);
  Put32(p + 12, dwRva);
  Put32(p + 16, dwRawSize);
  Put32(p + 20, dwRawOffset);
  Put32(p + 36, dwCharacteristics);
}

}  // namespace

std::vector<BYTE> BuildVersionResource(const W32ImageVersion &v) {
  VersionNode root("VS_VERSION_INFO", false);
  BYTE fixed[52] = {};
  const DWORD fields[13] = {0xFEEF04BDu, 0x00010000u, v.dwFileVersionMS, v.dwFileVersionLS, v.dwProductVersionMS,
                            v.dwProductVersionLS, 0x3Fu, 0, 0x00040004u /* VOS_NT_WINDOWS32 */,
                            v.bLibrary ? 2u : 1u, 0, 0, 0};
  for (int i = 0; i < 13; ++i) Put32(fixed + 4 * i, fields[i]);
  root.SetBinary(fixed, sizeof fixed);

  VersionNode &strings = root.Add(VersionNode("StringFileInfo", true)).Add(VersionNode("040904b0", true));
  auto text = [&](const char *pszKey, const std::string &strValue) {
    VersionNode node(pszKey, true);
    node.SetText(strValue.c_str());
    strings.Add(std::move(node));
  };
  if (v.pszCompanyName) text("CompanyName", v.pszCompanyName);
  if (v.pszFileDescription) text("FileDescription", v.pszFileDescription);
  text("FileVersion", VersionText(v.dwFileVersionMS, v.dwFileVersionLS));
  if (v.pszOriginalFilename) text("OriginalFilename", v.pszOriginalFilename);
  if (v.pszProductName) text("ProductName", v.pszProductName);
  text("ProductVersion", VersionText(v.dwProductVersionMS, v.dwProductVersionLS));

  VersionNode translation("Translation", false);
  const BYTE pair[4] = {0x09, 0x04, 0xB0, 0x04};  // language 0x0409, code page 1200
  translation.SetBinary(pair, sizeof pair);
  root.Add(VersionNode("VarFileInfo", true)).Add(std::move(translation));

  std::vector<BYTE> out;
  root.Write(&out);
  return out;
}

bool StampImage(BYTE *pImage, DWORD cbImage, const W32ImageVersion &version) {
  std::vector<BYTE> resource = BuildVersionResource(version);
  const DWORD dwDataOffset = 0x58;  // behind the three directories and the data entry
  if (cbImage < kImageHeaderSize || dwDataOffset + resource.size() > kResourceRoom) return false;
  memset(pImage, 0, kImageHeaderSize);

  // MS-DOS header and stub.
  static const char kStub[] = "This program cannot be run in DOS mode.\r\r\n$";
  pImage[0] = 'M';
  pImage[1] = 'Z';
  Put16(pImage + 2, 0x90);
  Put16(pImage + 4, 3);
  Put16(pImage + 8, 4);
  Put16(pImage + 12, 0xFFFF);
  Put16(pImage + 16, 0xB8);
  Put16(pImage + 24, 0x40);
  Put32(pImage + 0x3C, kPeOffset);
  memcpy(pImage + 0x4E, kStub, sizeof kStub - 1);

  const DWORD dwCodeSize = cbImage - kImageHeaderSize;
  const DWORD dwCodeRaw = dwCodeSize / kFileAlignment * kFileAlignment;
  const DWORD dwResourceSize = dwDataOffset + DWORD(resource.size());
  const DWORD dwImageSize = kCodeRva + AlignUp(dwCodeSize ? dwCodeSize : 1, kSectionAlignment);

  // "PE" header and file header.
  BYTE *pe = pImage + kPeOffset;
  memcpy(pe, "PE\0\0", 4);
  BYTE *fh = pe + 4;
  Put16(fh, 0x14C);      // i386
  Put16(fh + 2, 2);      // sections
  Put32(fh + 4, 0x40000000u);
  Put16(fh + 16, 0xE0);  // size of the optional header
  Put16(fh + 18, version.bLibrary ? 0x2102 : 0x0102);

  // Optional header (32-bit).
  BYTE *oh = fh + 20;
  Put16(oh, 0x10B);
  oh[2] = 6;
  Put32(oh + 4, dwCodeRaw);             // size of code
  Put32(oh + 16, kCodeRva);             // entry point
  Put32(oh + 20, kCodeRva);             // base of code
  Put32(oh + 24, kResourceRva);         // base of data
  Put32(oh + 28, version.bLibrary ? 0x10000000u : 0x00400000u);
  Put32(oh + 32, kSectionAlignment);
  Put32(oh + 36, kFileAlignment);
  Put16(oh + 40, 4);                    // operating system 4.0
  Put16(oh + 48, 4);                    // subsystem 4.0
  Put32(oh + 56, dwImageSize);
  Put32(oh + 60, kResourceOffset);      // size of the headers
  Put16(oh + 68, 2);                    // Windows GUI
  Put32(oh + 72, 0x100000);
  Put32(oh + 76, 0x1000);
  Put32(oh + 80, 0x100000);
  Put32(oh + 84, 0x1000);
  Put32(oh + 92, 16);                   // data directories
  Put32(oh + 96 + 2 * 8, kResourceRva);  // the resource directory
  Put32(oh + 96 + 2 * 8 + 4, dwResourceSize);

  BYTE *sections = oh + 0xE0;
  PutSection(sections, ".rsrc", dwResourceSize, kResourceRva, kResourceRoom, kResourceOffset, 0x40000040u);
  PutSection(sections + 40, ".text", dwCodeSize, kCodeRva, dwCodeRaw, kImageHeaderSize, 0x60000020u);

  // Resources: type 16 -> name 1 -> language 0x0409 -> the data entry -> the version resource.
  BYTE *res = pImage + kResourceOffset;
  PutDirectory(res, 16, 0x18, true);
  PutDirectory(res + 0x18, 1, 0x30, true);
  PutDirectory(res + 0x30, 0x0409, 0x48, false);
  Put32(res + 0x48, kResourceRva + dwDataOffset);
  Put32(res + 0x4C, DWORD(resource.size()));
  memcpy(res + dwDataOffset, resource.data(), resource.size());
  return true;
}

}  // namespace w32

using namespace w32;

W32API_FN BOOL W32StampVersionImage(BYTE *pImage, DWORD cbImage, const W32ImageVersion *pVersion) {
  if (!pImage || !pVersion) return WinFail(ERROR_INVALID_PARAMETER);
  if (!StampImage(pImage, cbImage, *pVersion)) return WinFail(ERROR_INSUFFICIENT_BUFFER);
  return TRUE;
}
