// Signature trailers: the binary DSA trailer, the text DSA block and the text MD5 block.
#include "toolkit.h"

#include <md5.h>
#include <signature.h>

#include <string.h>

namespace toolkit {

namespace {

// BinaryTrailer copies exactly eight bytes of this marker and drops the terminating NUL, so the
// text must stay eight characters long.
const char kBinaryMarker[] = "QTXSignd";
const char kTextDsaMarker[] = "QTXSignA";
const char kTextMd5Marker[] = "QTX_MD5a";

void AppendText(Bytes *pOut, const std::string &s) { pOut->insert(pOut->end(), s.begin(), s.end()); }

// The line end a text uses: LF when its lines end with LF alone, else CR LF.
std::string LineEndOf(const Bytes &text) {
  // A single CR LF settles the answer at once, so a mixed text such as "a\nb\r\n" counts as CR LF.
  // So does a text that is empty or has no line end at all.
  bool sawLf = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      if (i > 0 && text[i - 1] == '\r') return "\r\n";
      sawLf = true;
    }
  }
  return sawLf ? "\n" : "\r\n";
}

}  // namespace

// The signature fills bytes 0 to 39 and the marker bytes 40 to 47, which puts the marker at the
// very end of a signed file.
Bytes BinaryTrailer(const BYTE signature[40]) {
  Bytes t(48);
  memcpy(t.data(), signature, 40);
  memcpy(t.data() + 40, kBinaryMarker, 8);
  return t;
}

bool AppendTrailer(Bytes *pContent, const SignOptions &options, const DsaKey *pKey, std::string *pErr) {
  if (options.kind != TRAILER_TEXT_MD5 && pKey == nullptr) {
    *pErr = "a DSA trailer needs a private key";
    return false;
  }
  if (options.kind == TRAILER_TEXT_MD5 && options.bHasPrefix && options.prefix.empty()) {
    *pErr = "an empty line prefix would leave every line out of the digest; give none instead";
    return false;
  }
  if (!CheckContentLength("the file", pContent->size() + 200, pErr)) return false;
  // The setup program refuses a text-signed file with any other byte than printable ones, CR
  // and LF (the text digest would not cover it): such a file gets a binary trailer instead.
  if (options.kind != TRAILER_BINARY && !IsSignableText(pContent->data(), DWORD(pContent->size()))) {
    *pErr = "a text signature covers only printable characters, CR and LF; this file holds other bytes "
            "(a tab, a control character or a byte above 0x7E): sign it with --kind binary";
    return false;
  }
  Bytes &text = *pContent;
  if (options.kind == TRAILER_BINARY) {
    BYTE digest[16], signature[40];
    Md5Buffer(digest, text.data(), DWORD(text.size()));
    if (!SignDigest(*pKey, digest, signature, pErr)) return false;
    Bytes trailer = BinaryTrailer(signature);
    text.insert(text.end(), trailer.begin(), trailer.end());
    return true;
  }

  std::string lineEnd = LineEndOf(text);
  if (!text.empty() && text.back() != '\n') AppendText(&text, lineEnd);
  BYTE digest[16];
  const char *marker;
  std::string digits;
  if (options.kind == TRAILER_TEXT_DSA) {
    BYTE signature[40];
    TextDigestDsa(digest, text.data(), DWORD(text.size()));
    if (!SignDigest(*pKey, digest, signature, pErr)) return false;
    marker = kTextDsaMarker;
    digits = Hex(signature, 40);
  } else {
    TextDigestMd5(digest, text.data(), DWORD(text.size()), options.bHasPrefix ? options.prefix.c_str() : nullptr);
    marker = kTextMd5Marker;
    digits = Hex(digest, 16);
  }
  AppendText(&text, marker + digits + marker);
  if (options.bLineEndAfter) AppendText(&text, lineEnd);
  return true;
}

bool SignFileMd5(const std::string &hostPath, const DsaKey &key, BYTE signature[40], size_t *pSize,
                 std::string *pErr) {
  Bytes data;
  if (!ReadHostFile(hostPath, &data, pErr)) return false;
  if (!CheckContentLength(hostPath, data.size(), pErr)) return false;
  BYTE digest[16];
  Md5Buffer(digest, data.data(), DWORD(data.size()));
  // The length is handed out before signing, so it is set even when SignDigest then fails.
  if (pSize) *pSize = data.size();
  return SignDigest(key, digest, signature, pErr);
}

bool AppendSignatureFile(const std::string &hostPath, const BYTE signature[40], std::string *pErr) {
  std::string layerPath = LayerPath(hostPath);
  // Only the length of this copy is used, as the number of bytes the trailer must report as
  // signed.
  Bytes before;
  if (!ReadHostFile(hostPath, &before, pErr)) return false;
  if (!WriteSignature(layerPath.c_str(), signature)) {
    *pErr = "cannot append the signature to " + hostPath;
    return false;
  }
  // The trailer writer does not check its writes; read the trailer back.
  BYTE stored[40];
  int kind = -1;
  DWORD signedLen = 0;
  // A 1000-byte file must come back as a binary DSA trailer over exactly 1000 bytes with the same
  // 40 signature bytes; any difference counts as a failed append.
  if (!ReadSignature(layerPath.c_str(), stored, &kind, &signedLen) || kind != SIGKIND_BINARY_DSA ||
      signedLen != before.size() || memcmp(stored, signature, 40) != 0) {
    *pErr = "the signature appended to " + hostPath + " does not read back";
    return false;
  }
  return true;
}

bool SignPackageFile(const std::string &hostPath, const DsaKey &key, std::string *pErr) {
  BYTE signature[40];
  // The digest must be taken while the file still lacks its trailer, and nothing is appended
  // unless signing succeeded.
  return SignFileMd5(hostPath, key, signature, nullptr, pErr) && AppendSignatureFile(hostPath, signature, pErr);
}

}  // namespace toolkit
