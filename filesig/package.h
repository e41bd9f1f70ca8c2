// Full and difference package files, the patch stream and buffer transformations.
#ifndef FILESIG_PACKAGE_H
#define FILESIG_PACKAGE_H

#include <windows.h>

class Stream;

// A difference package in memory.
struct DiffPackage {
  DWORD m_dwPatchLen;
  BYTE *m_pPatch;  // owned
  DWORD m_dwOldLen;
  DWORD m_dwNewLen;
  BYTE m_Signature[40];

  DiffPackage() : m_dwPatchLen(0), m_pPatch(nullptr), m_dwOldLen(0), m_dwNewLen(0), m_Signature() {}
  ~DiffPackage();
  DiffPackage(const DiffPackage &) = delete;
  DiffPackage &operator=(const DiffPackage &) = delete;
  void Free();
};

// Progress of PerformDiff: event 0 with the patch length, 1 with the position, 2 at the end.
typedef void (*PatchProgressFn)(int nEvent, DWORD dwValue);

// Buffers returned through ppBuffer / ppOutput are freed by the caller with FreePackageBuffer.
bool LoadFullPackage(const char *pszPath, BYTE **ppBuffer, DWORD *pdwLen);
bool ReadFullPackage(Stream *pStream, BYTE **ppBuffer, DWORD *pdwLen);
bool WriteFullPackage(const char *pszPath, const BYTE *pData, DWORD dwLen);
bool LoadDiffPackage(const char *pszPath, DiffPackage *pdx);
bool PerformDiff(const BYTE *pOld, DWORD dwOldLen, BYTE *pNew, DWORD dwNewLen, const BYTE *pPatch,
                 DWORD dwPatchLen, PatchProgressFn pfnProgress);
bool PerformBufferTransformations(const BYTE *pInput, DWORD dwInputLen, BYTE **ppOutput, DWORD *pdwOutputLen);
void FreePackageBuffer(BYTE *pBuffer);

// Reads a base-128 number (lowest seven bits first, at most five bytes).
DWORD ReadVarint(Stream *pStream);

#endif
