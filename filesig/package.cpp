// Full and difference package files, the patch stream and buffer transformations.
#include "package.h"

#include <io.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include <zlib.h>

#include "stream.h"

namespace {

const char kFullMagic[] = "QTXsetupFPkgFile";
const char kDiffMagic[] = "QTXsetupDPkgFile";
const DWORD kMagicLen = 16;
const DWORD kSignatureLen = 40;
const int kCompressionLevel = 9;

// Deflate never expands data by more than this factor, so an announced unpacked length above
// kMaxInflateRatio times the compressed length (plus a little) cannot be genuine.
const ULONGLONG kMaxInflateRatio = 1032;
const ULONGLONG kMaxInflateSlack = 1032;

// Memory streams hold at most this many bytes, and no length of a package may be larger (as no
// download may be).
const DWORD kMaxStreamLen = 0x7FFFFFFF;

// Allocates a zero-filled buffer of at least one byte.
BYTE *AllocZeroed(ULONGLONG n) {
  if (n > 0xFFFFFFFFull) return nullptr;
  return (BYTE *)calloc(n ? (size_t)n : 1, 1);
}

bool PlausibleUnpackedLen(DWORD dwUnpacked, DWORD dwCompressed) {
  return (ULONGLONG)dwUnpacked <= (ULONGLONG)dwCompressed * kMaxInflateRatio + kMaxInflateSlack;
}

// Reads dwPackedLen compressed bytes of the stream and unpacks them into a new buffer of
// dwUnpackedLen bytes, which they must fill exactly: a body that gives fewer bytes than its
// header announces is broken (or the header lies).
BYTE *ReadCompressedBody(Stream *pStream, DWORD dwUnpackedLen, DWORD dwPackedLen) {
  if (dwUnpackedLen > kMaxStreamLen || (LONGLONG)dwPackedLen > BytesLeft(pStream)) return nullptr;
  if (!PlausibleUnpackedLen(dwUnpackedLen, dwPackedLen)) return nullptr;
  BYTE *pBuffer = AllocZeroed(dwUnpackedLen);
  if (pBuffer == nullptr) return nullptr;
  BYTE *pPacked = pStream->ReadAlloc(dwPackedLen);
  if (pPacked == nullptr) {
    free(pBuffer);
    return nullptr;
  }
  uLongf nProduced = dwUnpackedLen;
  int nResult = uncompress(pBuffer, &nProduced, pPacked, dwPackedLen);
  pStream->FreeAlloc(pPacked);
  if (nResult != Z_OK || nProduced != dwUnpackedLen) {
    free(pBuffer);
    return nullptr;
  }
  return pBuffer;
}

bool ReadMagic(Stream *pStream, const char *pszMagic) {
  BYTE magic[kMagicLen];
  return ReadExact(pStream, magic, kMagicLen) && memcmp(magic, pszMagic, kMagicLen) == 0;
}

// Opens a memory stream over a caller's buffer that may be empty (and then null).
bool OpenOver(MemoryStream *pStream, const BYTE *pBuffer, DWORD dwLen, BYTE *pEmpty) {
  if (dwLen > kMaxStreamLen || (pBuffer == nullptr && dwLen != 0)) return false;
  return pStream->Open(pBuffer ? const_cast<BYTE *>(pBuffer) : pEmpty, (LONG)dwLen);
}

// Reads a base-128 number; false when the stream ends inside it.
bool ReadVarintChecked(Stream *pStream, DWORD *pdwValue) {
  DWORD dwValue = 0;
  for (int i = 0; i < 5; i++) {
    BYTE b;
    if (!ReadExact(pStream, &b, 1)) {
      *pdwValue = dwValue;
      return false;
    }
    dwValue |= (DWORD)(b & 0x7F) << (7 * i);  // bits beyond 32 are lost
    if ((b & 0x80) == 0) break;
  }
  *pdwValue = dwValue;
  return true;
}

// Runs the commands of a patch; every length is checked against what the streams hold before
// anything is copied.
bool ApplyPatch(MemoryStream *pOld, MemoryStream *pNew, MemoryStream *pPatch, DWORD dwPatchLen,
                PatchProgressFn pfnProgress) {
  LONGLONG nOldCursor = 0;
  const LONGLONG nOldLen = pOld->GetSize();
  while ((DWORD)pPatch->GetPosition() < dwPatchLen) {
    DWORD c;
    if (!ReadVarintChecked(pPatch, &c)) return false;
    if (pfnProgress) pfnProgress(1, (DWORD)pPatch->GetPosition());
    if (c == 0) return true;
    const DWORD n = c >> 2;
    const DWORD dwOp = c & 3;
    const BYTE *pSource;
    if (dwOp == 0) {
      if ((LONGLONG)n > BytesLeft(pPatch)) return false;
      pSource = n ? pPatch->ReadAlloc(n) : nullptr;
    } else {
      if (dwOp != 3) {
        DWORD d;
        if (!ReadVarintChecked(pPatch, &d)) return false;
        nOldCursor += dwOp == 1 ? (LONGLONG)d : -(LONGLONG)d;
      }
      if (nOldCursor < 0 || nOldCursor + n > nOldLen) return false;
      pSource = nullptr;
      if (n) {
        pOld->Seek((LONG)nOldCursor, 0);
        pSource = pOld->ReadAlloc(n);
      }
      nOldCursor += n;
    }
    if (n == 0) continue;
    if (pSource == nullptr) return false;
    // Output beyond the end of the new buffer is dropped; the rebuilt file's check finds it.
    pNew->Write(pSource, n, nullptr);
  }
  return false;  // the patch ended without its end command
}

// One record of a transformation stream.
struct TransformRecord {
  BYTE nKind;
  DWORD dwSourceOffset;
  DWORD dwLen;
  DWORD dwOutputOffset;
  DWORD dwCapacity;  // kind 1
  BYTE nKey;         // kind 2
};

bool FitsIn(DWORD dwOffset, DWORD dwLen, DWORD dwTotal) {
  return (ULONGLONG)dwOffset + dwLen <= dwTotal;
}

// Reads the records up to the one of kind 0, checking each against the source and output sizes.
bool ReadTransformRecords(Stream *pInput, DWORD dwSourceLen, DWORD dwOutputLen,
                          std::vector<TransformRecord> *pRecords) {
  for (;;) {
    BYTE header[2];
    if (!ReadExact(pInput, header, 2)) return false;
    if (header[0] == 0) return true;
    TransformRecord rec = {};
    rec.nKind = header[0];
    if (rec.nKind == 1 && header[1] == 16) {
      if (!ReadU32Checked(pInput, &rec.dwSourceOffset) || !ReadU32Checked(pInput, &rec.dwLen) ||
          !ReadU32Checked(pInput, &rec.dwOutputOffset) || !ReadU32Checked(pInput, &rec.dwCapacity)) {
        return false;
      }
      if (!FitsIn(rec.dwSourceOffset, rec.dwLen, dwSourceLen) ||
          !FitsIn(rec.dwOutputOffset, rec.dwCapacity, dwOutputLen)) {
        return false;
      }
    } else if (rec.nKind == 2 && header[1] == 13) {
      if (!ReadU32Checked(pInput, &rec.dwSourceOffset) || !ReadU32Checked(pInput, &rec.dwLen) ||
          !ReadU32Checked(pInput, &rec.dwOutputOffset) || !ReadExact(pInput, &rec.nKey, 1)) {
        return false;
      }
      if (!FitsIn(rec.dwSourceOffset, rec.dwLen, dwSourceLen) ||
          !FitsIn(rec.dwOutputOffset, rec.dwLen, dwOutputLen)) {
        return false;
      }
    } else {
      return false;
    }
    pRecords->push_back(rec);
  }
}

// The most output bytes that the records can write.
ULONGLONG MaxRecordOutput(const std::vector<TransformRecord> &records) {
  ULONGLONG nTotal = 0;
  for (const TransformRecord &rec : records) {
    if (rec.nKind == 1) {
      ULONGLONG nBound = compressBound(rec.dwLen);
      nTotal += nBound < rec.dwCapacity ? nBound : rec.dwCapacity;
    } else {
      nTotal += rec.dwLen;
    }
  }
  return nTotal;
}

}  // namespace

DiffPackage::~DiffPackage() { Free(); }

void DiffPackage::Free() {
  free(m_pPatch);
  m_pPatch = nullptr;
  m_dwPatchLen = 0;
}

void FreePackageBuffer(BYTE *pBuffer) { free(pBuffer); }

DWORD ReadVarint(Stream *pStream) {
  DWORD dwValue = 0;
  if (pStream == nullptr) return 0;
  ReadVarintChecked(pStream, &dwValue);
  return dwValue;
}

bool ReadFullPackage(Stream *pStream, BYTE **ppBuffer, DWORD *pdwLen) {
  if (pStream == nullptr || ppBuffer == nullptr || pdwLen == nullptr) return false;
  *ppBuffer = nullptr;
  if (!ReadMagic(pStream, kFullMagic)) return false;
  DWORD dwUnpacked, dwPacked;
  if (!ReadU32Checked(pStream, &dwUnpacked) || !ReadU32Checked(pStream, &dwPacked)) return false;
  BYTE *pBuffer = ReadCompressedBody(pStream, dwUnpacked, dwPacked);
  if (pBuffer == nullptr) return false;
  *ppBuffer = pBuffer;
  *pdwLen = dwUnpacked;
  return true;
}

bool LoadFullPackage(const char *pszPath, BYTE **ppBuffer, DWORD *pdwLen) {
  if (ppBuffer) *ppBuffer = nullptr;
  if (pszPath == nullptr) return false;
  FileStream file;
  if (!file.OpenRead(pszPath)) return false;
  bool bOk = ReadFullPackage(&file, ppBuffer, pdwLen);
  file.Close();
  return bOk;
}

bool WriteFullPackage(const char *pszPath, const BYTE *pData, DWORD dwLen) {
  if (pszPath == nullptr || (pData == nullptr && dwLen != 0)) return false;
  ULONGLONG nCapacity = (ULONGLONG)dwLen + dwLen / 1000 + 12;
  BYTE *pPacked = AllocZeroed(nCapacity);
  if (pPacked == nullptr) return false;
  uLongf nPacked = (uLongf)nCapacity;
  static const BYTE kEmpty = 0;
  if (compress2(pPacked, &nPacked, pData ? pData : &kEmpty, dwLen, kCompressionLevel) != Z_OK) {
    free(pPacked);
    _unlink(pszPath);  // no stale package is left under the name
    return false;
  }

  FileStream file;
  if (!file.Create(pszPath)) {
    free(pPacked);
    return false;
  }
  BYTE header[kMagicLen + 8];
  memcpy(header, kFullMagic, kMagicLen);
  MemoryStream headerStream;
  headerStream.Open(header, sizeof(header));
  headerStream.Seek(kMagicLen, 0);
  WriteU32(&headerStream, dwLen);
  WriteU32(&headerStream, (DWORD)nPacked);
  LONG nWritten = 0, nBodyWritten = 0;
  bool bOk = file.Write(header, sizeof(header), &nWritten) && nWritten == (LONG)sizeof(header) &&
             file.Write(pPacked, (DWORD)nPacked, &nBodyWritten) && nBodyWritten == (LONG)nPacked;
  file.Close();
  free(pPacked);
  // A package that could not be written whole (a full disk) is not left behind.
  if (!bOk) _unlink(pszPath);
  return bOk;
}

bool LoadDiffPackage(const char *pszPath, DiffPackage *pdx) {
  if (pdx == nullptr) return false;
  pdx->Free();
  if (pszPath == nullptr) return false;
  FileStream file;
  if (!file.OpenRead(pszPath)) return false;
  if (!ReadMagic(&file, kDiffMagic)) return false;
  DWORD dwOldLen, dwNewLen, dwPatchLen, dwPacked;
  BYTE signature[kSignatureLen];
  if (!ReadU32Checked(&file, &dwOldLen) || !ReadU32Checked(&file, &dwNewLen) ||
      !ReadExact(&file, signature, kSignatureLen) || !ReadU32Checked(&file, &dwPatchLen) ||
      !ReadU32Checked(&file, &dwPacked)) {
    return false;
  }
  if (dwOldLen > kMaxStreamLen || dwNewLen > kMaxStreamLen) return false;
  BYTE *pPatch = ReadCompressedBody(&file, dwPatchLen, dwPacked);
  if (pPatch == nullptr) return false;
  pdx->m_pPatch = pPatch;
  pdx->m_dwPatchLen = dwPatchLen;
  pdx->m_dwOldLen = dwOldLen;
  pdx->m_dwNewLen = dwNewLen;
  memcpy(pdx->m_Signature, signature, kSignatureLen);
  return true;
}

bool PerformDiff(const BYTE *pOld, DWORD dwOldLen, BYTE *pNew, DWORD dwNewLen, const BYTE *pPatch,
                 DWORD dwPatchLen, PatchProgressFn pfnProgress) {
  if (pfnProgress) pfnProgress(0, dwPatchLen);
  BYTE emptyOld = 0, emptyNew = 0, emptyPatch = 0;
  MemoryStream oldStream, newStream, patchStream;
  bool bOk = OpenOver(&oldStream, pOld, dwOldLen, &emptyOld) && OpenOver(&newStream, pNew, dwNewLen, &emptyNew) &&
             OpenOver(&patchStream, pPatch, dwPatchLen, &emptyPatch);
  if (bOk) {
    // Bytes that the patch does not write stay zero.
    if (dwNewLen) memset(pNew, 0, dwNewLen);
    bOk = ApplyPatch(&oldStream, &newStream, &patchStream, dwPatchLen, pfnProgress);
  }
  if (pfnProgress) pfnProgress(2, 0);
  return bOk;
}

bool PerformBufferTransformations(const BYTE *pInput, DWORD dwInputLen, BYTE **ppOutput, DWORD *pdwOutputLen) {
  if (ppOutput == nullptr || pdwOutputLen == nullptr) return false;
  *ppOutput = nullptr;
  BYTE empty = 0;
  MemoryStream input;
  if (!OpenOver(&input, pInput, dwInputLen, &empty)) return false;

  DWORD dwSourceLen, dwOutputLen, dwCrc;
  if (!ReadU32Checked(&input, &dwSourceLen) || (LONGLONG)dwSourceLen > BytesLeft(&input)) return false;
  const BYTE *pSource = dwSourceLen ? input.ReadAlloc(dwSourceLen) : &empty;
  if (pSource == nullptr || !ReadU32Checked(&input, &dwOutputLen)) return false;

  // All records are read and checked first, so that nothing is allocated for a broken stream
  // and the output is never larger than what the records can write.
  std::vector<TransformRecord> records;
  if (!ReadTransformRecords(&input, dwSourceLen, dwOutputLen, &records)) return false;
  if (!ReadU32Checked(&input, &dwCrc)) return false;
  if (dwOutputLen > MaxRecordOutput(records)) return false;

  BYTE *pOutput = AllocZeroed(dwOutputLen);
  if (pOutput == nullptr) return false;
  bool bOk = true;
  for (const TransformRecord &rec : records) {
    if (rec.nKind == 1) {
      uLongf nProduced = rec.dwCapacity;
      if (compress2(pOutput + rec.dwOutputOffset, &nProduced, pSource + rec.dwSourceOffset, rec.dwLen,
                    kCompressionLevel) != Z_OK) {
        bOk = false;
        break;
      }
    } else {
      BYTE *pOut = pOutput + rec.dwOutputOffset;
      const BYTE *pIn = pSource + rec.dwSourceOffset;
      for (DWORD i = 0; i < rec.dwLen; i++) pOut[i] = pIn[i] ^ rec.nKey;
    }
  }
  if (bOk && crc32(0, pOutput, dwOutputLen) != dwCrc) bOk = false;
  if (!bOk) {
    free(pOutput);
    return false;
  }
  *ppOutput = pOutput;
  *pdwOutputLen = dwOutputLen;
  return true;
}
