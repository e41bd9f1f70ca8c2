// MD5 digests (RFC 1321).
#include "md5.h"

#include <stdlib.h>
#include <string.h>

#include "stream.h"

namespace {

// Size of the pieces in which a file range is read.
const DWORD kFilePiece = 1048576;

// n must lie between 1 and 31, because a shift of a 32-bit value by 32 is undefined; the steps
// below use 4 to 23.
inline DWORD Rotl(DWORD x, int n) { return (x << n) | (x >> (32 - n)); }

// A word of the block, lowest byte first (the Windows targets are little-endian).
inline DWORD Load32(const BYTE *p) {
  DWORD v;
  // The copy lets p have any alignment, which is needed because Md5Update passes pointers into the
  // caller's data at arbitrary offsets.
  memcpy(&v, p, 4);
  return v;
}

// The auxiliary functions F, H and I, in forms that need fewer operations than the RFC's (G is
// folded into its step below).
#define MD5_F(x, y, z) ((((y) ^ (z)) & (x)) ^ (z))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))

// Only a changes in a step; b, c and d are just read. The macro takes pBlock from the enclosing
// function and expands to two statements, so it can't serve as the body of an unbraced if.
#define MD5_STEP(f, a, b, c, d, i, t, s) \
  (a) += f((b), (c), (d)) + Load32(pBlock + 4 * (i)) + (DWORD)(t); \
  (a) = Rotl((a), (s)) + (b)
// The second round's function as two disjoint terms added one after the other, which shortens
// the chain of dependent operations.
#define MD5_STEP_G(a, b, c, d, i, t, s) \
  (a) += Load32(pBlock + 4 * (i)) + (DWORD)(t) + (~(d) & (c)); \
  (a) += (d) & (b); \
  (a) = Rotl((a), (s)) + (b)

// Transforms the state with one 64-byte block.
void Md5Transform(DWORD state[4], const BYTE *pBlock) {
  DWORD a = state[0], b = state[1], c = state[2], d = state[3];

  // The register names shift by one place per step, so each new value becomes the b of the next
  // step, and after four steps the names are back in place. This round takes the words in order.
  MD5_STEP(MD5_F, a, b, c, d, 0, 0xd76aa478, 7);
  MD5_STEP(MD5_F, d, a, b, c, 1, 0xe8c7b756, 12);
  MD5_STEP(MD5_F, c, d, a, b, 2, 0x242070db, 17);
  MD5_STEP(MD5_F, b, c, d, a, 3, 0xc1bdceee, 22);
  MD5_STEP(MD5_F, a, b, c, d, 4, 0xf57c0faf, 7);
  MD5_STEP(MD5_F, d, a, b, c, 5, 0x4787c62a, 12);
  MD5_STEP(MD5_F, c, d, a, b, 6, 0xa8304613, 17);
  MD5_STEP(MD5_F, b, c, d, a, 7, 0xfd469501, 22);
  MD5_STEP(MD5_F, a, b, c, d, 8, 0x698098d8, 7);
  MD5_STEP(MD5_F, d, a, b, c, 9, 0x8b44f7af, 12);
  MD5_STEP(MD5_F, c, d, a, b, 10, 0xffff5bb1, 17);
  MD5_STEP(MD5_F, b, c, d, a, 11, 0x895cd7be, 22);
  MD5_STEP(MD5_F, a, b, c, d, 12, 0x6b901122, 7);
  MD5_STEP(MD5_F, d, a, b, c, 13, 0xfd987193, 12);
  MD5_STEP(MD5_F, c, d, a, b, 14, 0xa679438e, 17);
  MD5_STEP(MD5_F, b, c, d, a, 15, 0x49b40821, 22);

  // The word index now grows by 5 modulo 16: 1, 6, 11, then 16, which wraps to 0. The step may add
  // its two terms because one has bits only where d is 0 and the other only where d is 1, so no
  // carry arises.
  MD5_STEP_G(a, b, c, d, 1, 0xf61e2562, 5);
  MD5_STEP_G(d, a, b, c, 6, 0xc040b340, 9);
  MD5_STEP_G(c, d, a, b, 11, 0x265e5a51, 14);
  MD5_STEP_G(b, c, d, a, 0, 0xe9b6c7aa, 20);
  MD5_STEP_G(a, b, c, d, 5, 0xd62f105d, 5);
  MD5_STEP_G(d, a, b, c, 10, 0x02441453, 9);
  MD5_STEP_G(c, d, a, b, 15, 0xd8a1e681, 14);
  MD5_STEP_G(b, c, d, a, 4, 0xe7d3fbc8, 20);
  MD5_STEP_G(a, b, c, d, 9, 0x21e1cde6, 5);
  MD5_STEP_G(d, a, b, c, 14, 0xc33707d6, 9);
  MD5_STEP_G(c, d, a, b, 3, 0xf4d50d87, 14);
  MD5_STEP_G(b, c, d, a, 8, 0x455a14ed, 20);
  MD5_STEP_G(a, b, c, d, 13, 0xa9e3e905, 5);
  MD5_STEP_G(d, a, b, c, 2, 0xfcefa3f8, 9);
  MD5_STEP_G(c, d, a, b, 7, 0x676f02d9, 14);
  MD5_STEP_G(b, c, d, a, 12, 0x8d2a4c8a, 20);

  // Here the word index starts at 5 and grows by 3 modulo 16: 5, 8, 11, 14, 1.
  MD5_STEP(MD5_H, a, b, c, d, 5, 0xfffa3942, 4);
  MD5_STEP(MD5_H, d, a, b, c, 8, 0x8771f681, 11);
  MD5_STEP(MD5_H, c, d, a, b, 11, 0x6d9d6122, 16);
  MD5_STEP(MD5_H, b, c, d, a, 14, 0xfde5380c, 23);
  MD5_STEP(MD5_H, a, b, c, d, 1, 0xa4beea44, 4);
  MD5_STEP(MD5_H, d, a, b, c, 4, 0x4bdecfa9, 11);
  MD5_STEP(MD5_H, c, d, a, b, 7, 0xf6bb4b60, 16);
  MD5_STEP(MD5_H, b, c, d, a, 10, 0xbebfbc70, 23);
  MD5_STEP(MD5_H, a, b, c, d, 13, 0x289b7ec6, 4);
  MD5_STEP(MD5_H, d, a, b, c, 0, 0xeaa127fa, 11);
  MD5_STEP(MD5_H, c, d, a, b, 3, 0xd4ef3085, 16);
  MD5_STEP(MD5_H, b, c, d, a, 6, 0x04881d05, 23);
  MD5_STEP(MD5_H, a, b, c, d, 9, 0xd9d4d039, 4);
  MD5_STEP(MD5_H, d, a, b, c, 12, 0xe6db99e5, 11);
  MD5_STEP(MD5_H, c, d, a, b, 15, 0x1fa27cf8, 16);
  MD5_STEP(MD5_H, b, c, d, a, 2, 0xc4ac5665, 23);

  // Here the word index starts at 0 and grows by 7 modulo 16: 0, 7, 14, 5.
  MD5_STEP(MD5_I, a, b, c, d, 0, 0xf4292244, 6);
  MD5_STEP(MD5_I, d, a, b, c, 7, 0x432aff97, 10);
  MD5_STEP(MD5_I, c, d, a, b, 14, 0xab9423a7, 15);
  MD5_STEP(MD5_I, b, c, d, a, 5, 0xfc93a039, 21);
  MD5_STEP(MD5_I, a, b, c, d, 12, 0x655b59c3, 6);
  MD5_STEP(MD5_I, d, a, b, c, 3, 0x8f0ccc92, 10);
  MD5_STEP(MD5_I, c, d, a, b, 10, 0xffeff47d, 15);
  MD5_STEP(MD5_I, b, c, d, a, 1, 0x85845dd1, 21);
  MD5_STEP(MD5_I, a, b, c, d, 8, 0x6fa87e4f, 6);
  MD5_STEP(MD5_I, d, a, b, c, 15, 0xfe2ce6e0, 10);
  MD5_STEP(MD5_I, c, d, a, b, 6, 0xa3014314, 15);
  MD5_STEP(MD5_I, b, c, d, a, 13, 0x4e0811a1, 21);
  MD5_STEP(MD5_I, a, b, c, d, 4, 0xf7537e82, 6);
  MD5_STEP(MD5_I, d, a, b, c, 11, 0xbd3af235, 10);
  MD5_STEP(MD5_I, c, d, a, b, 2, 0x2ad7d2bb, 15);
  MD5_STEP(MD5_I, b, c, d, a, 9, 0xeb86d391, 21);

  // The sums, which wrap at 32 bits, chain this block to those before it; that is why the rounds
  // worked on copies.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

#undef MD5_STEP
#undef MD5_F
#undef MD5_STEP_G
#undef MD5_H
#undef MD5_I

}  // namespace

void Md5Init(Md5Context *pCtx) {
  if (pCtx == nullptr) return;
  pCtx->count[0] = pCtx->count[1] = 0;
  pCtx->state[0] = 0x67452301;
  pCtx->state[1] = 0xefcdab89;
  pCtx->state[2] = 0x98badcfe;
  pCtx->state[3] = 0x10325476;
}

void Md5Update(Md5Context *pCtx, const BYTE *pData, DWORD dwLen) {
  if (pCtx == nullptr || pData == nullptr || dwLen == 0) return;
  // The count is in bits, so this is the number of bytes waiting in the buffer: after 100 bytes
  // the count is 800, and 100 & 63 gives 36.
  DWORD dwIndex = (pCtx->count[0] >> 3) & 0x3F;
  DWORD dwBitsLow = dwLen << 3;
  pCtx->count[0] += dwBitsLow;
  // An unsigned sum smaller than what was added has wrapped, so a carry goes to the high word.
  if (pCtx->count[0] < dwBitsLow) pCtx->count[1]++;
  // These are the three top bits of dwLen that the shift by 3 pushed out of dwBitsLow.
  pCtx->count[1] += dwLen >> 29;

  DWORD dwPartLen = 64 - dwIndex;
  DWORD i = 0;
  if (dwLen >= dwPartLen) {
    // Waiting bytes come earlier in the message, so their block must be completed and transformed
    // before any block is taken from pData.
    if (dwIndex != 0) {
      memcpy(pCtx->buffer + dwIndex, pData, dwPartLen);
      Md5Transform(pCtx->state, pCtx->buffer);
      i = dwPartLen;
      dwIndex = 0;
    }
    // Whole blocks straight from the caller's data.
    for (; dwLen - i >= 64; i += 64) Md5Transform(pCtx->state, pData + i);
  }
  // Fewer than 64 bytes remain here. If the data did not fill the block, i is still 0 and they are
  // appended after the bytes already waiting.
  if (i < dwLen) memcpy(pCtx->buffer + dwIndex, pData + i, dwLen - i);
}

void Md5Final(BYTE digest[16], Md5Context *pCtx) {
  if (digest == nullptr || pCtx == nullptr) return;
  BYTE bits[8];
  // The length must be saved before the padding, since Md5Update counts the padding bytes too.
  for (int i = 0; i < 4; i++) {
    bits[i] = (BYTE)(pCtx->count[0] >> (8 * i));
    bits[4 + i] = (BYTE)(pCtx->count[1] >> (8 * i));
  }
  static const BYTE kPadding[64] = {0x80};
  DWORD dwIndex = (pCtx->count[0] >> 3) & 0x3F;
  // Pads to 56 bytes modulo 64, leaving room for the 8 length bytes. With 10 bytes waiting it adds
  // 46; with 60 it adds 60 and runs into a further block. The result is 1 to 64, so kPadding is
  // long enough.
  DWORD dwPadLen = dwIndex < 56 ? 56 - dwIndex : 120 - dwIndex;
  Md5Update(pCtx, kPadding, dwPadLen);
  // These 8 bytes fill the block exactly, so the last transform happens in this call and the state
  // is final afterwards.
  Md5Update(pCtx, bits, 8);
  for (int i = 0; i < 4; i++) {
    for (int j = 0; j < 4; j++) digest[4 * i + j] = (BYTE)(pCtx->state[i] >> (8 * j));
  }
  // The cleared context has no valid starting state; call Md5Init before using it again.
  memset(pCtx, 0, sizeof(*pCtx));
}

void Md5Buffer(BYTE digest[16], const void *pData, DWORD dwLen) {
  if (digest == nullptr) return;
  Md5Context ctx;
  Md5Init(&ctx);
  Md5Update(&ctx, (const BYTE *)pData, dwLen);
  Md5Final(digest, &ctx);
}

void Md5File(BYTE digest[16], const char *pszPath, LONG nStart, LONG nEnd) {
  if (digest == nullptr) return;
  // Clearing first makes each early return below leave the all-zero digest.
  memset(digest, 0, 16);
  if (pszPath == nullptr) return;
  FileStream file;
  if (!file.OpenRead(pszPath)) return;
  LONGLONG nSize = file.GetSize();
  // With a 100-byte file, an nEnd of -16 gives 84 and an nEnd of 0 gives 100.
  LONGLONG nLast = nEnd <= 0 ? nSize + nEnd : (LONGLONG)nEnd;
  if (nStart < 0 || nLast < nStart || nLast > nSize) return;
  if (file.Seek(nStart, 0) != nStart) return;

  DWORD dwLeft = (DWORD)(nLast - nStart);
  // An empty range still asks for one byte, because malloc(0) may return null and would then look
  // like a failure.
  BYTE *pPiece = (BYTE *)malloc(dwLeft < kFilePiece ? (dwLeft ? dwLeft : 1) : kFilePiece);
  if (pPiece == nullptr) return;
  Md5Context ctx;
  Md5Init(&ctx);
  bool bOk = true;
  while (dwLeft > 0) {
    DWORD dwPiece = dwLeft < kFilePiece ? dwLeft : kFilePiece;
    // A file that shrank while it was read gives no digest.
    if (!ReadExact(&file, pPiece, dwPiece)) {
      bOk = false;
      break;
    }
    Md5Update(&ctx, pPiece, dwPiece);
    dwLeft -= dwPiece;
  }
  free(pPiece);
  // An empty range arrives here without reading and gets the MD5 of no data, which differs from
  // the all-zero failure result.
  if (bOk) Md5Final(digest, &ctx);
}
