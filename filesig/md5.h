// MD5 digests (RFC 1321).
#ifndef FILESIG_MD5_H
#define FILESIG_MD5_H

#include <windows.h>

struct Md5Context {
  DWORD count[2];  // bit count, low word first
  DWORD state[4];
  BYTE buffer[64];
};

void Md5Init(Md5Context *pCtx);
void Md5Update(Md5Context *pCtx, const BYTE *pData, DWORD dwLen);
void Md5Final(BYTE digest[16], Md5Context *pCtx);

// Digest of dwLen bytes of data.
void Md5Buffer(BYTE digest[16], const void *pData, DWORD dwLen);
// Digest of the bytes [nStart, nEnd) of a file; nEnd <= 0 counts from the end of the file.
// The digest is all zeros when it cannot be made.
void Md5File(BYTE digest[16], const char *pszPath, LONG nStart, LONG nEnd);

#endif
