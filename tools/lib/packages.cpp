// Full and difference package files.
#include "toolkit.h"

#include <md5.h>
#include <package.h>
#include <signature.h>

#include <zlib.h>

#include <string.h>

namespace toolkit {

namespace {

// Writes, reads and signs full packages, and makes and applies difference packages. A difference
// package carries a compressed patch and the signature of the full package of the new content.
// ApplyDiffPackage rebuilds that content and hands the signature back; WriteRebuiltPackage then
// writes the full package and appends the signature. This holds together only if equal content
// gives the same package bytes on both sides.
const char kDiffMagic[] = "QTXsetupDPkgFile";

// Lowest byte first: 0x1234 becomes 34 12 00 00. Higher bits are dropped, so lengths must be
// checked before they get here.
void PutU32(Bytes *pOut, size_t v) {
  for (int i = 0; i < 4; ++i) pOut->push_back(BYTE((v >> (8 * i)) & 0xFF));
}

// Frees a buffer that filesig handed out.
struct PackageBuffer {
  // Null until a load fills it; the destructor then frees it on every way out of the caller.
  BYTE *p = nullptr;
  ~PackageBuffer() {
    if (p) FreePackageBuffer(p);
  }
};

}  // namespace

bool WritePackage(const std::string &hostPath, const Bytes &content, const DsaKey *pKey, std::string *pErr) {
  // The length is cast to a DWORD below, which would cut a larger one short.
  if (!CheckContentLength("the content", content.size(), pErr)) return false;
  std::string layerPath = LayerPath(hostPath);
  if (!WriteFullPackage(layerPath.c_str(), content.data(), DWORD(content.size()))) {
    *pErr = "cannot write the full package " + hostPath;
    return false;
  }
  // Without a key the package stays unsigned, which SignPackageOf and WriteRebuiltPackage need.
  return pKey == nullptr || SignPackageFile(hostPath, *pKey, pErr);
}

bool ReadPackage(const std::string &hostPath, Bytes *pContent, std::string *pErr) {
  PackageBuffer buffer;
  DWORD len = 0;
  if (!LoadFullPackage(LayerPath(hostPath).c_str(), &buffer.p, &len)) {
    *pErr = hostPath + " is not a readable full package";
    return false;
  }
  // Copied, because the buffer is freed on return.
  pContent->assign(buffer.p, buffer.p + len);
  return true;
}

// The signature covers the package file and not the bare content, so an unsigned package is
// written to a temporary file, which is removed on return.
bool SignPackageOf(const Bytes &content, const DsaKey &key, BYTE signature[40], std::string *pErr) {
  TempFile temp;
  return temp.Create(pErr) && WritePackage(temp.Path(), content, nullptr, pErr) &&
         SignFileMd5(temp.Path(), key, signature, nullptr, pErr);
}

bool MakeDiffPackage(const Bytes &oldContent, const Bytes &newContent, const DsaKey &key, Bytes *pPackage,
                     DiffPackageInfo *pInfo, std::string *pErr) {
  if (!CheckContentLength("the old content", oldContent.size(), pErr) ||
      !CheckContentLength("the new content", newContent.size(), pErr)) {
    return false;
  }
  DiffPackageInfo info;
  info.oldLength = oldContent.size();
  info.newLength = newContent.size();
  if (!SignPackageOf(newContent, key, info.signature, pErr)) return false;

  Bytes patch = EncodePatch(oldContent.data(), oldContent.size(), newContent.data(), newContent.size(), &info.stats);
  if (!CheckContentLength("the patch", patch.size(), pErr)) return false;
  // compressBound gives the worst case; compress2 then replaces it with the real length, to which
  // the buffer is cut.
  uLongf packedLen = compressBound(uLong(patch.size()));
  Bytes packed(packedLen);
  if (compress2(packed.data(), &packedLen, patch.data(), uLong(patch.size()), 9) != Z_OK) {
    *pErr = "cannot compress the patch";
    return false;
  }
  if (!CheckContentLength("the compressed patch", packedLen, pErr)) return false;
  packed.resize(packedLen);
  info.patchLength = patch.size();
  info.compressedPatchLength = packedLen;

  // The output is touched only now, after every step that can report a failure.
  Bytes &out = *pPackage;
  out.clear();
  // The header takes 16 + 4 + 4 + 40 + 4 + 4 = 72 bytes.
  out.reserve(72 + packed.size());
  // Sixteen characters, without the terminating zero.
  out.insert(out.end(), kDiffMagic, kDiffMagic + 16);
  PutU32(&out, info.oldLength);
  PutU32(&out, info.newLength);
  out.insert(out.end(), info.signature, info.signature + 40);
  PutU32(&out, info.patchLength);
  PutU32(&out, info.compressedPatchLength);
  out.insert(out.end(), packed.begin(), packed.end());
  if (pInfo) *pInfo = info;
  return true;
}

bool ApplyDiffPackage(const Bytes &oldContent, const std::string &diffHostPath, Bytes *pNewContent,
                      BYTE signature[40], std::string *pErr) {
  DiffPackage pdx;
  if (!LoadDiffPackage(LayerPath(diffHostPath).c_str(), &pdx)) {
    *pErr = diffHostPath + " is not a readable difference package";
    return false;
  }
  // Checked before anything is allocated, since the patch copies from offsets in old content of
  // exactly this length.
  if (pdx.m_dwOldLen != oldContent.size()) {
    *pErr = "the difference package applies to content of " + std::to_string(pdx.m_dwOldLen) +
            " bytes; the old content has " + std::to_string(oldContent.size());
    return false;
  }
  Bytes rebuilt;
  try {
    // One byte more than needed so that the buffer has an address even for empty content.
    rebuilt.resize(size_t(pdx.m_dwNewLen) + 1);
  } catch (const std::bad_alloc &) {
    *pErr = "not enough memory for the " + std::to_string(pdx.m_dwNewLen) + " bytes of new content";
    return false;
  }
  // data() of an empty vector may be null, so empty old content gets the address of a real byte.
  static const BYTE kNothing = 0;
  const BYTE *pOld = oldContent.empty() ? &kNothing : oldContent.data();
  if (!PerformDiff(pOld, DWORD(oldContent.size()), rebuilt.data(), pdx.m_dwNewLen, pdx.m_pPatch, pdx.m_dwPatchLen,
                   nullptr)) {
    *pErr = "the patch of " + diffHostPath + " does not apply to the old content";
    return false;
  }
  // Drops the extra byte again, so the size is exactly the new length.
  rebuilt.resize(pdx.m_dwNewLen);
  *pNewContent = std::move(rebuilt);
  memcpy(signature, pdx.m_Signature, 40);
  return true;
}

bool WriteRebuiltPackage(const std::string &hostPath, const Bytes &newContent, const BYTE signature[40],
                         bool bVerify, std::string *pErr) {
  // No key is passed, because the signature comes with the difference package and is appended
  // next.
  if (!WritePackage(hostPath, newContent, nullptr, pErr)) return false;
  if (!AppendSignatureFile(hostPath, signature, pErr)) return false;
  std::string layerPath = LayerPath(hostPath);
  if (bVerify && !VerifyFileSignatureEx(layerPath.c_str(), signature, SIGMODE_DSA, nullptr)) {
    *pErr = "the rebuilt package " + hostPath + " does not verify against this build's public key";
    return false;
  }
  return true;
}

}  // namespace toolkit
