// Signature trailers of signed files and their verification.
#ifndef FILESIG_SIGNATURE_H
#define FILESIG_SIGNATURE_H

#include <windows.h>

#include <string>

class Stream;

enum SignatureKind {
  SIGKIND_TEXT_DSA = 0,  // text block "QTXSignA", 40-byte DSA signature
  SIGKIND_BINARY_DSA = 1,  // binary trailer "QTXSignd", 40-byte DSA signature
  SIGKIND_TEXT_MD5 = 2,  // text block "QTX_MD5a", 16-byte MD5 digest
};

enum SignatureMode {
  SIGMODE_NONE = 0,
  SIGMODE_ANY = 1,
  SIGMODE_DSA = 2,
  SIGMODE_MD5 = 3,
};

const DWORD DSA_SIGNATURE_LEN = 40;

// Reads the trailer of a file: pData receives 40 bytes (16 for kind 2).  Any out pointer may
// be null.
bool ReadSignature(const char *pszPath, BYTE *pData, int *pnKind, DWORD *pdwSignedLen);
bool ReadBinaryTrailer(Stream *pStream, BYTE *pData, DWORD *pdwSignedLen);
bool ReadTextDsaTrailer(Stream *pStream, BYTE *pData, DWORD *pdwSignedLen);
bool ReadTextMd5Trailer(Stream *pStream, BYTE *pData, DWORD *pdwSignedLen);

// Digest of the printable bytes (0x20 to 0x7F) of a text.
void TextDigestDsa(BYTE digest[16], const BYTE *pText, DWORD dwLen);
// Digest of a text under the line-prefix rule; without a prefix the same as TextDigestDsa.
void TextDigestMd5(BYTE digest[16], const BYTE *pText, DWORD dwLen, const char *pszPrefix);

// DSA verification of a 16-byte digest against the built-in public key.
bool VerifyDsaSignature(const BYTE digest[16], const BYTE *pSignature, DWORD dwSignatureLen);

// A file signed with a text block must hold nothing but printable bytes (0x20 to 0x7E), CR and
// LF before it: the text digest leaves every other byte out, so such a byte could be added or
// changed without the signature noticing.  Such a file fails every check.
bool VerifyFileSignatureEx(const char *pszPath, const BYTE *pExpected, int nMode, const char *pszPrefix);
bool VerifyFileSignature(const char *pszPath, int nMode, const char *pszPrefix);
// Checks a file as VerifyFileSignatureEx does and hands back the signed part it checked, read
// once: a reader of a signed text parses exactly that, never what follows the block.  Mode 0
// checks nothing and hands back the whole file (false only when it cannot be read).
bool ReadVerifiedFile(const char *pszPath, const BYTE *pExpected, int nMode, const char *pszPrefix,
                      std::string *pSigned);
// True when a text holds only the bytes a text signature covers whole: 0x20 to 0x7E, CR and LF.
bool IsSignableText(const BYTE *pText, DWORD dwLen);

// Appends a binary DSA trailer (40 signature bytes and "QTXSignd") to an existing file.
bool WriteSignature(const char *pszPath, const BYTE signature[40]);

// Converts the 2 * dwCount characters of a text into dwCount bytes.
void HexToBytes(BYTE *pOut, DWORD dwCount, const char *pszText);

#endif
