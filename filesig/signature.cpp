// Signature trailers of signed files and their verification.
#include "signature.h"

#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#include <string.h>

#include <cryptopp/integer.h>
#include <cryptopp/modarith.h>

#include "md5.h"
#include "stream.h"

namespace {

#include "pubkey.inc"

const char kMarkerBinary[] = "QTXSignd";
const char kMarkerTextDsa[] = "QTXSignA";
const char kMarkerTextMd5[] = "QTX_MD5a";
const DWORD kMarkerLen = 8;
const DWORD kBinaryTrailerLen = DSA_SIGNATURE_LEN + kMarkerLen;
const DWORD kMd5Len = 16;
// A text block may be followed by this many bytes at most.
const DWORD kMaxTextTail = 99;

// ---------------------------------------------------------------------------------------------
// Public key

struct DsaPublicKey {
  CryptoPP::Integer p;
  CryptoPP::Integer q;
  CryptoPP::Integer gMont;  // g and y in the Montgomery representation modulo p
  CryptoPP::Integer yMont;
  DWORD dwSignatureLen;     // twice the byte length of q
};

const DsaPublicKey *BuildPublicKey() {
  try {
    DsaPublicKey *pKey = new DsaPublicKey;
    pKey->p = CryptoPP::Integer(kPubKey_p, sizeof(kPubKey_p));
    pKey->q = CryptoPP::Integer(kPubKey_q, sizeof(kPubKey_q));
    CryptoPP::MontgomeryRepresentation mr(pKey->p);
    pKey->gMont = mr.ConvertIn(CryptoPP::Integer(kPubKey_g, sizeof(kPubKey_g)));
    pKey->yMont = mr.ConvertIn(CryptoPP::Integer(kPubKey_y, sizeof(kPubKey_y)));
    pKey->dwSignatureLen = 2 * (DWORD)pKey->q.ByteCount();
    return pKey;
  } catch (...) {
    return nullptr;  // an unusable key: every signature is invalid
  }
}

// The built-in key, decoded once and never changed afterwards; shared by all threads.
const DsaPublicKey *PublicKey() {
  static const DsaPublicKey *const s_pKey = BuildPublicKey();
  return s_pKey;
}

// ---------------------------------------------------------------------------------------------
// Text digests

// Collects the bytes of a text digest and hashes them in pieces.
class DigestInput {
public:
  DigestInput() : m_dwFill(0) { Md5Init(&m_ctx); }
  void Append(BYTE b) {
    m_piece[m_dwFill++] = b;
    if (m_dwFill == sizeof(m_piece)) Flush();
  }
  void Finish(BYTE digest[16]) {
    Flush();
    Md5Final(digest, &m_ctx);
  }

private:
  void Flush() {
    Md5Update(&m_ctx, m_piece, m_dwFill);
    m_dwFill = 0;
  }
  Md5Context m_ctx;
  BYTE m_piece[4096];
  DWORD m_dwFill;
};

inline bool IsDigestByte(BYTE b) { return b >= 0x20 && b <= 0x7F; }
inline bool IsLineEnd(BYTE b) { return b == '\n' || b == '\r'; }

// ---------------------------------------------------------------------------------------------
// Trailer readers

bool ReadAt(Stream *pStream, LONG nOffset, void *pBuffer, DWORD dwLen) {
  return pStream->Seek(nOffset, 0) == nOffset && ReadExact(pStream, pBuffer, dwLen);
}

// Finds a text block (marker, 2 * dwDataLen hex digits, marker) near the end of the stream.
bool ReadTextTrailer(Stream *pStream, const char *pszMarker, DWORD dwDataLen, BYTE *pData,
                     DWORD *pdwSignedLen) {
  LONG nSize = pStream->GetSize();
  if (nSize < (LONG)kMarkerLen) return false;
  const DWORD dwBlockLen = 2 * kMarkerLen + 2 * dwDataLen;
  const DWORD dwDigitsLen = 2 * dwDataLen;

  // The closing marker may be followed by up to kMaxTextTail bytes; position 0 is never tried.
  LONG nLastTry = nSize - (LONG)(kMarkerLen + kMaxTextTail);
  if (nLastTry < 1) nLastTry = 1;
  BYTE tail[kMarkerLen + kMaxTextTail];
  DWORD dwTailLen = (DWORD)(nSize - nLastTry);
  if (dwTailLen < kMarkerLen) return false;
  if (!ReadAt(pStream, nLastTry, tail, dwTailLen)) return false;

  LONG nFound = -1;
  for (LONG p = nSize - (LONG)kMarkerLen; p >= nLastTry; p--) {
    if (memcmp(tail + (p - nLastTry), pszMarker, kMarkerLen) == 0) {
      nFound = p;
      break;
    }
  }
  if (nFound < (LONG)(dwBlockLen - kMarkerLen)) return false;

  LONG nStart = nFound - (LONG)(dwBlockLen - kMarkerLen);
  BYTE block[2 * kMarkerLen + 2 * DSA_SIGNATURE_LEN];
  if (!ReadAt(pStream, nStart, block, dwBlockLen)) return false;
  if (memcmp(block, pszMarker, kMarkerLen) != 0) return false;

  char szDigits[2 * DSA_SIGNATURE_LEN + 1];
  memcpy(szDigits, block + kMarkerLen, dwDigitsLen);
  szDigits[dwDigitsLen] = '\0';
  BYTE data[DSA_SIGNATURE_LEN];
  HexToBytes(data, dwDataLen, szDigits);
  if (pData) memcpy(pData, data, dwDataLen);
  if (pdwSignedLen) *pdwSignedLen = (DWORD)nStart;
  return true;
}

}  // namespace

bool ReadBinaryTrailer(Stream *pStream, BYTE *pData, DWORD *pdwSignedLen) {
  if (pStream == nullptr) return false;
  LONG nSize = pStream->GetSize();
  if (nSize < (LONG)kBinaryTrailerLen) return false;
  BYTE trailer[kBinaryTrailerLen];
  if (!ReadAt(pStream, nSize - (LONG)kMarkerLen, trailer + DSA_SIGNATURE_LEN, kMarkerLen)) return false;
  if (memcmp(trailer + DSA_SIGNATURE_LEN, kMarkerBinary, kMarkerLen) != 0) return false;
  if (!ReadAt(pStream, nSize - (LONG)kBinaryTrailerLen, trailer, DSA_SIGNATURE_LEN)) return false;
  if (pData) memcpy(pData, trailer, DSA_SIGNATURE_LEN);
  if (pdwSignedLen) *pdwSignedLen = (DWORD)(nSize - (LONG)kBinaryTrailerLen);
  return true;
}

bool ReadTextDsaTrailer(Stream *pStream, BYTE *pData, DWORD *pdwSignedLen) {
  return pStream != nullptr && ReadTextTrailer(pStream, kMarkerTextDsa, DSA_SIGNATURE_LEN, pData, pdwSignedLen);
}

bool ReadTextMd5Trailer(Stream *pStream, BYTE *pData, DWORD *pdwSignedLen) {
  return pStream != nullptr && ReadTextTrailer(pStream, kMarkerTextMd5, kMd5Len, pData, pdwSignedLen);
}

bool ReadSignature(const char *pszPath, BYTE *pData, int *pnKind, DWORD *pdwSignedLen) {
  if (pszPath == nullptr) return false;
  FileStream file;
  if (!file.OpenRead(pszPath)) return false;
  BYTE data[DSA_SIGNATURE_LEN];
  DWORD dwSignedLen = 0;
  int nKind;
  DWORD dwDataLen = DSA_SIGNATURE_LEN;
  if (ReadBinaryTrailer(&file, data, &dwSignedLen)) {
    nKind = SIGKIND_BINARY_DSA;
  } else if (ReadTextDsaTrailer(&file, data, &dwSignedLen)) {
    nKind = SIGKIND_TEXT_DSA;
  } else if (ReadTextMd5Trailer(&file, data, &dwSignedLen)) {
    nKind = SIGKIND_TEXT_MD5;
    dwDataLen = kMd5Len;
  } else {
    return false;
  }
  if (pData) memcpy(pData, data, dwDataLen);
  if (pnKind) *pnKind = nKind;
  if (pdwSignedLen) *pdwSignedLen = dwSignedLen;
  return true;
}

void TextDigestDsa(BYTE digest[16], const BYTE *pText, DWORD dwLen) {
  if (digest == nullptr) return;
  if (pText == nullptr) dwLen = 0;
  DigestInput input;
  for (DWORD i = 0; i < dwLen; i++) {
    if (IsDigestByte(pText[i])) input.Append(pText[i]);
  }
  input.Finish(digest);
}

void TextDigestMd5(BYTE digest[16], const BYTE *pText, DWORD dwLen, const char *pszPrefix) {
  if (digest == nullptr) return;
  if (pText == nullptr) dwLen = 0;
  // An empty prefix would match every line and leave nothing to hash: it counts as none.
  if (pszPrefix == nullptr || pszPrefix[0] == '\0') {
    TextDigestDsa(digest, pText, dwLen);
    return;
  }
  const DWORD dwPrefixLen = (DWORD)strlen(pszPrefix);
  enum { LineStart, Compare, Keep, Drop } state = LineStart;
  DigestInput input;
  DWORD i = 0;
  while (i < dwLen) {
    BYTE b = pText[i++];
    switch (state) {
      case LineStart:
        if (b >= 0x21 && b <= 0x7F) {
          i--;  // b is taken again, in the Compare state
          state = Compare;
          break;
        }
        // Any other byte: the Compare action at once.
        [[fallthrough]];
      case Compare:
        // The bytes after b decide; b itself is never hashed.
        state = dwLen - i >= dwPrefixLen && memcmp(pText + i, pszPrefix, dwPrefixLen) == 0 ? Drop : Keep;
        break;
      case Keep:
        // Other bytes are treated as in Drop: left out, a line end starts a new line.
        if (IsDigestByte(b)) {
          input.Append(b);
        } else if (IsLineEnd(b)) {
          state = LineStart;
        }
        break;
      case Drop:
        if (IsLineEnd(b)) state = LineStart;
        break;
    }
  }
  input.Finish(digest);
}

bool VerifyDsaSignature(const BYTE digest[16], const BYTE *pSignature, DWORD dwSignatureLen) {
  if (digest == nullptr || pSignature == nullptr) return false;
  const DsaPublicKey *pKey = PublicKey();
  if (pKey == nullptr || dwSignatureLen != pKey->dwSignatureLen) return false;
  try {
    using CryptoPP::Integer;
    const size_t nHalf = dwSignatureLen / 2;
    const Integer r(pSignature, nHalf);
    const Integer s(pSignature + nHalf, nHalf);
    if (r.IsZero() || r >= pKey->q || s.IsZero() || s >= pKey->q) return false;
    const Integer e(digest, 16);
    const Integer w = s.InverseMod(pKey->q);
    const Integer u1 = a_times_b_mod_c(e, w, pKey->q);
    const Integer u2 = a_times_b_mod_c(r, w, pKey->q);
    // The representation holds work space, so every call has its own.
    CryptoPP::MontgomeryRepresentation mr(pKey->p);
    const Integer v = mr.ConvertOut(mr.CascadeExponentiate(pKey->gMont, u1, pKey->yMont, u2)) % pKey->q;
    return v == r;
  } catch (...) {
    return false;
  }
}

bool IsSignableText(const BYTE *pText, DWORD dwLen) {
  if (pText == nullptr) return dwLen == 0;
  for (DWORD i = 0; i < dwLen; i++) {
    BYTE b = pText[i];
    if ((b < 0x20 || b > 0x7E) && !IsLineEnd(b)) return false;
  }
  return true;
}

namespace {

// The check of a signed file; with pOut the signed part that was checked is handed back.
bool CheckSignedPart(const char *pszPath, const BYTE *pExpected, int nMode, const char *pszPrefix,
                     std::string *pOut) {
  BYTE data[DSA_SIGNATURE_LEN];
  int nKind = -1;
  DWORD dwSignedLen = 0;
  if (!ReadSignature(pszPath, data, &nKind, &dwSignedLen)) return false;
  if (nMode == SIGMODE_DSA && nKind != SIGKIND_TEXT_DSA && nKind != SIGKIND_BINARY_DSA) return false;
  if (nMode == SIGMODE_MD5 && nKind != SIGKIND_TEXT_MD5) return false;
  if (pExpected && memcmp(pExpected, data, nKind == SIGKIND_TEXT_MD5 ? kMd5Len : DSA_SIGNATURE_LEN) != 0) {
    return false;
  }

  FileStream file;
  if (!file.OpenRead(pszPath)) return false;
  BYTE *pPart = file.ReadAlloc(dwSignedLen);
  if (pPart == nullptr) return false;
  BYTE digest[16];
  bool bValid;
  switch (nKind) {
    case SIGKIND_TEXT_DSA:
      TextDigestDsa(digest, pPart, dwSignedLen);
      bValid = IsSignableText(pPart, dwSignedLen) && VerifyDsaSignature(digest, data, DSA_SIGNATURE_LEN);
      break;
    case SIGKIND_BINARY_DSA:
      Md5Buffer(digest, pPart, dwSignedLen);
      bValid = VerifyDsaSignature(digest, data, DSA_SIGNATURE_LEN);
      break;
    default:
      TextDigestMd5(digest, pPart, dwSignedLen, pszPrefix);
      bValid = IsSignableText(pPart, dwSignedLen) && memcmp(digest, data, kMd5Len) == 0;
      break;
  }
  if (bValid && pOut) pOut->assign((const char *)pPart, dwSignedLen);
  file.FreeAlloc(pPart);
  return bValid;
}

}  // namespace

bool VerifyFileSignatureEx(const char *pszPath, const BYTE *pExpected, int nMode, const char *pszPrefix) {
  if (nMode == SIGMODE_NONE) return true;
  return CheckSignedPart(pszPath, pExpected, nMode, pszPrefix, nullptr);
}

bool VerifyFileSignature(const char *pszPath, int nMode, const char *pszPrefix) {
  return VerifyFileSignatureEx(pszPath, nullptr, nMode, pszPrefix);
}

bool ReadVerifiedFile(const char *pszPath, const BYTE *pExpected, int nMode, const char *pszPrefix,
                      std::string *pSigned) {
  if (pSigned == nullptr) return false;
  pSigned->clear();
  if (nMode != SIGMODE_NONE) return CheckSignedPart(pszPath, pExpected, nMode, pszPrefix, pSigned);
  if (pszPath == nullptr) return false;
  FileStream file;
  if (!file.OpenRead(pszPath)) return false;
  LONG nSize = file.GetSize();
  if (nSize < 0) return false;
  BYTE *pWhole = file.ReadAlloc((DWORD)nSize);
  if (pWhole == nullptr) return false;
  pSigned->assign((const char *)pWhole, (size_t)nSize);
  file.FreeAlloc(pWhole);
  return true;
}

bool WriteSignature(const char *pszPath, const BYTE signature[40]) {
  if (pszPath == nullptr || signature == nullptr) return false;
  int fd = _open(pszPath, _O_WRONLY | _O_APPEND | _O_BINARY);
  if (fd == -1) return false;
  BYTE trailer[kBinaryTrailerLen];
  memcpy(trailer, signature, DSA_SIGNATURE_LEN);
  memcpy(trailer + DSA_SIGNATURE_LEN, kMarkerBinary, kMarkerLen);
  // A short write (a full disk) is reported, not left for the next check to find.
  bool bOk = _write(fd, trailer, kBinaryTrailerLen) == (int)kBinaryTrailerLen;
  if (_close(fd) != 0) bOk = false;
  return bOk;
}

void HexToBytes(BYTE *pOut, DWORD dwCount, const char *pszText) {
  if (pOut == nullptr) return;
  bool bEnded = pszText == nullptr;  // the text ended early: the remaining pairs are empty
  for (DWORD i = 0; i < dwCount; i++) {
    char pair[3] = {0, 0, 0};
    if (!bEnded) {
      pair[0] = pszText[2 * i];
      pair[1] = pair[0] ? pszText[2 * i + 1] : '\0';
      bEnded = pair[0] == '\0' || pair[1] == '\0';
    }
    // Each pair is a number in base 16 on its own: white space and a sign first, then digits
    // up to the first other character.
    const char *p = pair;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) p++;
    bool bNegative = false;
    if (*p == '+' || *p == '-') bNegative = *p++ == '-';
    DWORD dwValue = 0;
    for (;; p++) {
      int nDigit;
      if (*p >= '0' && *p <= '9') {
        nDigit = *p - '0';
      } else if (*p >= 'a' && *p <= 'f') {
        nDigit = *p - 'a' + 10;
      } else if (*p >= 'A' && *p <= 'F') {
        nDigit = *p - 'A' + 10;
      } else {
        break;
      }
      dwValue = dwValue * 16 + (DWORD)nDigit;
    }
    if (bNegative) dwValue = 0u - dwValue;
    pOut[i] = (BYTE)dwValue;
  }
}
