// The chunk layout of the product information file and the part files: chunks of
// {tag: four ASCII letters, length: 32-bit little-endian, data} one after another without
// padding, also nested inside some chunks' data.
//
// The reader works on a buffer it does not own and never reads outside it.  It is kept in this
// header alone so that every program that reads the layout shares it.
#ifndef TOVAKSETUP_UPDATE_CHUNKSTREAM_H
#define TOVAKSETUP_UPDATE_CHUNKSTREAM_H

#include <windows.h>

#include <string>

// A tag as the little-endian number of its four letters in reading order.
#define MAKE_CHUNK_TAG(a, b, c, d) \
  ((DWORD)(BYTE)(a) | ((DWORD)(BYTE)(b) << 8) | ((DWORD)(BYTE)(c) << 16) | ((DWORD)(BYTE)(d) << 24))

// Chunks of the product information file.
#define CHUNK_FORB MAKE_CHUNK_TAG('F', 'O', 'R', 'B')  // setup builds not to be used
#define CHUNK_PART MAKE_CHUNK_TAG('P', 'A', 'R', 'T')  // one part
#define CHUNK_NAME MAKE_CHUNK_TAG('N', 'A', 'M', 'E')
#define CHUNK_TYPE MAKE_CHUNK_TAG('T', 'Y', 'P', 'E')
#define CHUNK_FSIG MAKE_CHUNK_TAG('F', 'S', 'I', 'G')  // signature of the part file
#define CHUNK_FLEN MAKE_CHUNK_TAG('F', 'L', 'E', 'N')  // length of the part file
#define CHUNK_VERS MAKE_CHUNK_TAG('V', 'E', 'R', 'S')
// Chunks of a part file.
#define CHUNK_PKG2 MAKE_CHUNK_TAG('P', 'K', 'G', '2')  // one package ("PACK" means the same)
#define CHUNK_PACK MAKE_CHUNK_TAG('P', 'A', 'C', 'K')
#define CHUNK_SIGF MAKE_CHUNK_TAG('S', 'I', 'G', 'F')  // signature of the newest full package

enum ChunkResult {
  CHUNK_OK = 0,   // a chunk was read
  CHUNK_END = 1,  // no whole chunk header is left: the content ends here
  CHUNK_BAD = 2   // the chunk's data would run past the end of the content
};

class ChunkStream {
public:
  ChunkStream(const BYTE *pData, DWORD dwLength) : m_pData(pData), m_dwLength(pData ? dwLength : 0) {}

  // Reads the next chunk; its data (inside the buffer) and length go to the out values.  After
  // CHUNK_END or CHUNK_BAD every further call gives the same.
  int Next(DWORD *pdwTag, const BYTE **ppData, DWORD *pdwLength) {
    if (m_nState != CHUNK_OK) return m_nState;
    if (m_dwLength - m_dwPosition < 8) return m_nState = CHUNK_END;
    const BYTE *pHeader = m_pData + m_dwPosition;
    DWORD dwLength = ReadU32(pHeader + 4);
    // 64-bit arithmetic: a length near 4 GiB must not wrap the position.
    if ((ULONGLONG)m_dwPosition + 8 + dwLength > m_dwLength) return m_nState = CHUNK_BAD;
    *pdwTag = ReadU32(pHeader);
    *ppData = pHeader + 8;
    *pdwLength = dwLength;
    m_dwPosition += 8 + dwLength;
    return CHUNK_OK;
  }

  // The little-endian 32-bit number at p.
  static DWORD ReadU32(const BYTE *p) {
    return (DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16) | ((DWORD)p[3] << 24);
  }
  // A chunk's bytes as text; the text ends at the first NUL byte, if any.
  static std::string Text(const BYTE *pData, DWORD dwLength) {
    DWORD n = 0;
    while (n < dwLength && pData[n] != 0) ++n;
    return std::string((const char *)pData, n);
  }

private:
  const BYTE *m_pData;
  DWORD m_dwLength;
  DWORD m_dwPosition = 0;
  int m_nState = CHUNK_OK;
};

#endif
