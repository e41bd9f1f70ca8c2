// Handles on files, and the objects ReadFile, WriteFile and FlushFileBuffers reach.
#ifndef W32_SRC_FILEIO_H
#define W32_SRC_FILEIO_H

#include <windows.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "machine/filemeta.h"
#include "handles.h"

namespace w32 {

// What ReadFile, WriteFile and FlushFileBuffers work on.  Files derive from it here; pipes and
// consoles can derive from it in their own areas, and these three functions reach them too.
// dwAccess is the access of the handle used (its generic rights mapped to the specific ones).
class IoObject : public KernelObject {
public:
  virtual DWORD Read(void *pBuffer, DWORD nBytes, DWORD *pnRead, DWORD dwAccess) = 0;
  virtual DWORD Write(const void *pBuffer, DWORD nBytes, DWORD *pnWritten, DWORD dwAccess) = 0;
  virtual DWORD Flush(DWORD dwAccess) { return ERROR_SUCCESS; }

  // Overlapped I/O (a handle opened with FILE_FLAG_OVERLAPPED, pipes only): ReadFile and
  // WriteFile with an OVERLAPPED complete at once (the result, with the structure filled in and
  // its event set) or return ERROR_IO_PENDING and complete the structure later.
  virtual bool OverlappedIo() const { return false; }
  virtual DWORD ReadOverlapped(void *pBuffer, DWORD nBytes, DWORD *pnRead, OVERLAPPED *pOverlapped, DWORD dwAccess) {
    return ERROR_INVALID_FUNCTION;
  }
  virtual DWORD WriteOverlapped(const void *pBuffer, DWORD nBytes, DWORD *pnWritten, OVERLAPPED *pOverlapped,
                                DWORD dwAccess) {
    return ERROR_INVALID_FUNCTION;
  }
  // CancelIo: pending operations end with ERROR_OPERATION_ABORTED.
  virtual void CancelPending() {}
};

// An open file (or, with FILE_FLAG_BACKUP_SEMANTICS, folder).  The share registration and the
// host descriptor go when the last handle on it is closed; FILE_FLAG_DELETE_ON_CLOSE deletes
// the file then.
class FileObject : public IoObject {
public:
  ~FileObject() override;
  DWORD Read(void *pBuffer, DWORD nBytes, DWORD *pnRead, DWORD dwAccess) override;
  DWORD Write(const void *pBuffer, DWORD nBytes, DWORD *pnWritten, DWORD dwAccess) override;
  DWORD Flush(DWORD dwAccess) override;

  int fd = -1;
  int nShareToken = -1;
  char cDrive = 0;            // drive letter, 0 on a host path
  std::string strHost;        // where the file was opened
  bool bDeleteOnClose = false;
  bool bDirectory = false;
  bool bDevice = false;       // a device (the null device): no host file behind it
};

// The file a handle names (null when it names none); *pAccess gets the handle's access.
std::shared_ptr<FileObject> FileFromHandle(HANDLE hFile, DWORD *pAccess = nullptr);

// The generic rights of a file access mask mapped to the specific ones.
DWORD MapFileAccess(DWORD dwDesiredAccess);

// Times: FILETIME is 100 ns since 1601-01-01 (UTC).
FILETIME FileTimeFromHost(const struct timespec &ts);
struct timespec HostTimeFromFileTime(const FILETIME &ft);
// A file's creation time: the one set with SetFileTime, else the host's birth time, else the
// earlier of its change and modification times.  pMeta: its record, when the caller has it.
FILETIME CreationTimeOf(const std::string &strHost, const struct stat &st, const FileMeta *pMeta = nullptr);
void SetCreationTime(const std::string &strHost, const FILETIME &ft);

// The volume serial number of a drive (0 for a host path: Z:).
DWORD VolumeSerialOf(char cDrive);

}  // namespace w32

#endif
