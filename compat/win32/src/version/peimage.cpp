// Program images with a version resource.
//
// A stamped image is a 32-bit Windows image in the layout a linker gives it: the MS-DOS header
// with its stub at 0, the "PE" header at 0x80 with two sections, the resources (section ".rsrc"
// at file offset 0x400, address 0x1000) and the code (section ".text" from file offset 0x1000 to
// the end, address 0x2000).  The resources hold one version resource, type 16, name 1,
// language 0x0409: VS_VERSION_INFO with the fixed information, the string table "040904b0" and
// the translation 0x0409 / 1200.
//
// Plain C++ without the Windows headers: the layer builds it for the system folder's libraries,
// and the tools' library builds it on every platform for the stand-ins of program files.
#include "peimage.h"

#include <string.h>

#include <string>

namespace peimage {

namespace {

constexpr uint32_t kPeOffset = 0x80;
constexpr uint32_t kResourceOffset = 0x400;  // file offset of ".rsrc"
constexpr uint32_t kResourceRva = 0x1000;
constexpr uint32_t kCodeRva = 0x2000;
constexpr uint32_t kFileAlignment = 0x200, kSectionAlignment = 0x1000;
constexpr uint32_t kResourceRoom = kHeaderSize - kResourceOffset;

void Put16(uint8_t *p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint32_t AlignUp(uint32_t v, uint32_t a) { return (v + a - 1) / a * a; }

// One node of a version resource: {wLength, wValueLength, wType, key, padding, value, padding,
// children}, each child aligned to 32 bits.
class VersionNode {
public:
  VersionNode(const char *pszKey, bool bText) : m_strKey(pszKey), m_bText(bText) {}

  void SetBinary(const void *pValue, size_t cb) {
    m_value.assign((const uint8_t *)pValue, (const uint8_t *)pValue + cb);
    m_nValueLength = uint16_t(cb);
  }
  // A text value: UTF-16 with its terminator; its length counts characters.
  void SetText(const char *pszText) {
    m_value.clear();
    for (const char *p = pszText; *p; ++p) AppendUnit(&m_value, (uint8_t)*p);
    AppendUnit(&m_value, 0);
    m_nValueLength = uint16_t(strlen(pszText) + 1);
  }
  VersionNode &Add(VersionNode node) {
    m_children.push_back(std::move(node));
    return m_children.back();
  }

  void Write(std::vector<uint8_t> *pOut) const {
    size_t nStart = pOut->size();
    pOut->resize(nStart + 6);
    for (char c : m_strKey) AppendUnit(pOut, (uint8_t)c);
    AppendUnit(pOut, 0);
    Pad(pOut);
    pOut->insert(pOut->end(), m_value.begin(), m_value.end());
    for (const VersionNode &child : m_children) {
      Pad(pOut);
      child.Write(pOut);
    }
    uint8_t *p = pOut->data() + nStart;
    Put16(p, uint32_t(pOut->size() - nStart));  // without the padding after the node
    Put16(p + 2, m_nValueLength);
    Put16(p + 4, m_bText ? 1 : 0);
  }

private:
  static void AppendUnit(std::vector<uint8_t> *pOut, uint16_t w) {
    pOut->push_back(uint8_t(w));
    pOut->push_back(uint8_t(w >> 8));
  }
  static void Pad(std::vector<uint8_t> *pOut) {
    while (pOut->size() % 4) pOut->push_back(0);
  }

  std::string m_strKey;
  bool m_bText;
  uint16_t m_nValueLength = 0;
  std::vector<uint8_t> m_value;
  std::vector<VersionNode> m_children;
};

std::string VersionText(uint32_t dwMS, uint32_t dwLS) {
  return std::to_string((dwMS >> 16)) + "." + std::to_string((dwMS & 0xFFFF)) + "." + std::to_string((dwLS >> 16)) +
         "." + std::to_string((dwLS & 0xFFFF));
}

// A resource directory with one entry of that id pointing at pszNext (a sub-directory when
// bDirectory).
void PutDirectory(uint8_t *p, uint32_t dwId, uint32_t dwNext, bool bDirectory) {
  memset(p, 0, 24);
  Put16(p + 14, 1);  // one entry with an id
  Put32(p + 16, dwId);
  Put32(p + 20, dwNext | (bDirectory ? 0x80000000u : 0));
}

void PutSection(uint8_t *p, const char *pszName, uint32_t dwVirtualSize, uint32_t dwRva, uint32_t dwRawSize, uint32_t dwRawOffset,
                uint32_t dwCharacteristics) {
  memset(p, 0, 40);
  memcpy(p, pszName, strlen(pszName));
  Put32(p + 8, dwVirtualSize);
  Put32(p + 12, dwRva);
  Put32(p + 16, dwRawSize);
  Put32(p + 20, dwRawOffset);
  Put32(p + 36, dwCharacteristics);
}

}  // namespace

std::vector<uint8_t> BuildVersionResource(const Version &v) {
  VersionNode root("VS_VERSION_INFO", false);
  uint8_t fixed[52] = {};
  const uint32_t fields[13] = {0xFEEF04BDu, 0x00010000u, v.fileMS, v.fileLS, v.productMS,
                            v.productLS, 0x3Fu, 0, 0x00040004u /* VOS_NT_WINDOWS32 */,
                            v.library ? 2u : 1u, 0, 0, 0};
  for (int i = 0; i < 13; ++i) Put32(fixed + 4 * i, fields[i]);
  root.SetBinary(fixed, sizeof fixed);

  VersionNode &strings = root.Add(VersionNode("StringFileInfo", true)).Add(VersionNode("040904b0", true));
  auto text = [&](const char *pszKey, const std::string &strValue) {
    VersionNode node(pszKey, true);
    node.SetText(strValue.c_str());
    strings.Add(std::move(node));
  };
  if (v.company) text("CompanyName", v.company);
  if (v.description) text("FileDescription", v.description);
  text("FileVersion", VersionText(v.fileMS, v.fileLS));
  if (v.original) text("OriginalFilename", v.original);
  if (v.product) text("ProductName", v.product);
  text("ProductVersion", VersionText(v.productMS, v.productLS));

  VersionNode translation("Translation", false);
  const uint8_t pair[4] = {0x09, 0x04, 0xB0, 0x04};  // language 0x0409, code page 1200
  translation.SetBinary(pair, sizeof pair);
  root.Add(VersionNode("VarFileInfo", true)).Add(std::move(translation));

  std::vector<uint8_t> out;
  root.Write(&out);
  return out;
}

std::vector<uint8_t> VersionTrailer(const Version &version) {
  std::vector<uint8_t> out = BuildVersionResource(version);
  if (out.empty()) return out;
  uint8_t length[4];
  Put32(length, uint32_t(out.size()));
  out.insert(out.end(), length, length + 4);
  out.insert(out.end(), kTrailerMagic, kTrailerMagic + sizeof kTrailerMagic);
  return out;
}

bool Stamp(uint8_t *pImage, uint32_t cbImage, const Version &version) {
  std::vector<uint8_t> resource = BuildVersionResource(version);
  const uint32_t dwDataOffset = 0x58;  // behind the three directories and the data entry
  if (cbImage < kHeaderSize || dwDataOffset + resource.size() > kResourceRoom) return false;
  memset(pImage, 0, kHeaderSize);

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

  const uint32_t dwCodeSize = cbImage - kHeaderSize;
  const uint32_t dwCodeRaw = dwCodeSize / kFileAlignment * kFileAlignment;
  const uint32_t dwResourceSize = dwDataOffset + uint32_t(resource.size());
  const uint32_t dwImageSize = kCodeRva + AlignUp(dwCodeSize ? dwCodeSize : 1, kSectionAlignment);

  // "PE" header and file header.
  uint8_t *pe = pImage + kPeOffset;
  memcpy(pe, "PE\0\0", 4);
  uint8_t *fh = pe + 4;
  Put16(fh, 0x14C);      // i386
  Put16(fh + 2, 2);      // sections
  Put32(fh + 4, 0x40000000u);
  Put16(fh + 16, 0xE0);  // size of the optional header
  Put16(fh + 18, version.library ? 0x2102 : 0x0102);

  // Optional header (32-bit).
  uint8_t *oh = fh + 20;
  Put16(oh, 0x10B);
  oh[2] = 6;
  Put32(oh + 4, dwCodeRaw);             // size of code
  Put32(oh + 16, kCodeRva);             // entry point
  Put32(oh + 20, kCodeRva);             // base of code
  Put32(oh + 24, kResourceRva);         // base of data
  Put32(oh + 28, version.library ? 0x10000000u : 0x00400000u);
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

  uint8_t *sections = oh + 0xE0;
  PutSection(sections, ".rsrc", dwResourceSize, kResourceRva, kResourceRoom, kResourceOffset, 0x40000040u);
  PutSection(sections + 40, ".text", dwCodeSize, kCodeRva, dwCodeRaw, kHeaderSize, 0x60000020u);

  // Resources: type 16 -> name 1 -> language 0x0409 -> the data entry -> the version resource.
  uint8_t *res = pImage + kResourceOffset;
  PutDirectory(res, 16, 0x18, true);
  PutDirectory(res + 0x18, 1, 0x30, true);
  PutDirectory(res + 0x30, 0x0409, 0x48, false);
  Put32(res + 0x48, kResourceRva + dwDataOffset);
  Put32(res + 0x4C, uint32_t(resource.size()));
  memcpy(res + dwDataOffset, resource.data(), resource.size());
  return true;
}

}  // namespace peimage
