// Byte streams over files and memory buffers.
#ifndef FILESIG_STREAM_H
#define FILESIG_STREAM_H

#include <windows.h>

// Abstract byte stream.  Positions and sizes are signed 32-bit byte offsets.
class Stream {
public:
  Stream() : m_nPosition(0), m_nSize(0), m_bOpen(0) {}
  virtual ~Stream() {}
  // Reads up to dwLen bytes; stores the count moved in *pnCount when given.
  virtual bool Read(void *pBuffer, DWORD dwLen, LONG *pnCount);
  virtual bool Write(const void *pBuffer, DWORD dwLen, LONG *pnCount) = 0;
  // Returns a block holding the next n bytes; give it back with FreeAlloc.
  virtual BYTE *ReadAlloc(DWORD n) = 0;
  virtual void FreeAlloc(BYTE *pBlock) = 0;
  // whence 0 from the start, 1 from the current position, 2 from the end.
  virtual LONG Seek(LONG nOffset, int nWhence) = 0;
  virtual void Close() = 0;
  virtual LONG GetSize() { return m_nSize; }

  LONG GetPosition() const { return m_nPosition; }
  bool IsOpen() const { return m_bOpen != 0; }

protected:
  LONG m_nPosition;
  LONG m_nSize;
  BYTE m_bOpen;
};

// Maps an error number of the C runtime's file functions to a Windows error code.
DWORD MapCErrno(int nErrno);

class FileStream : public Stream {
public:
  FileStream();
  ~FileStream() override;
  FileStream(const FileStream &) = delete;
  FileStream &operator=(const FileStream &) = delete;

  bool OpenRead(const char *pszPath);
  bool OpenReadWrite(const char *pszPath);
  bool Create(const char *pszPath);

  bool Read(void *pBuffer, DWORD dwLen, LONG *pnCount) override;
  bool Write(const void *pBuffer, DWORD dwLen, LONG *pnCount) override;
  BYTE *ReadAlloc(DWORD n) override;
  void FreeAlloc(BYTE *pBlock) override;
  LONG Seek(LONG nOffset, int nWhence) override;
  void Close() override;
  LONG GetSize() override;

  // Windows error code of the last failure; never reset by a success.
  DWORD GetLastErrorCode() const { return m_dwLastError; }

private:
  bool OpenWith(const char *pszPath, int nFlags);
  bool Transfer(void *pBuffer, DWORD dwLen, LONG *pnCount, bool bWrite);

  BYTE m_bSizeStale;
  int m_fd;
  DWORD m_dwLastError;
};

// A stream over a fixed buffer that the caller owns; it never grows.
class MemoryStream : public Stream {
public:
  MemoryStream() : m_pBuffer(nullptr) {}
  ~MemoryStream() override { Close(); }
  MemoryStream(const MemoryStream &) = delete;
  MemoryStream &operator=(const MemoryStream &) = delete;

  bool Open(BYTE *pBuffer, LONG nSize);
  bool Read(void *pBuffer, DWORD dwLen, LONG *pnCount) override;
  bool Write(const void *pBuffer, DWORD dwLen, LONG *pnCount) override;
  BYTE *ReadAlloc(DWORD n) override;
  void FreeAlloc(BYTE *pBlock) override;
  LONG Seek(LONG nOffset, int nWhence) override;
  void Close() override;

private:
  // Bytes that an access of dwLen bytes at the position may touch; -1 when none may.
  LONG Span(DWORD dwLen) const;

  BYTE *m_pBuffer;
};

void WriteByte(Stream *pStream, DWORD dwValue);
BYTE ReadByte(Stream *pStream);
void WriteU32(Stream *pStream, DWORD dwValue);
DWORD ReadU32(Stream *pStream);

// Checked forms for the readers of the binary formats: false when the stream ends first.
bool ReadExact(Stream *pStream, void *pBuffer, DWORD dwLen);
bool ReadU32Checked(Stream *pStream, DWORD *pdwValue);
// Bytes between the position and the end of the stream (0 when the position is past it).
LONGLONG BytesLeft(Stream *pStream);

#endif
