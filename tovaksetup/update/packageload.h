// A full package's content loaded on a thread of its own while the caller does other work.
#ifndef TOVAKSETUP_UPDATE_PACKAGELOAD_H
#define TOVAKSETUP_UPDATE_PACKAGELOAD_H

#include <windows.h>

#include <string>

// Loads one package file at a time.  The content is handed over only for the path it was
// started with and only while that file is still the one that was loaded (same volume, file
// index, size and last write time), so a file replaced meanwhile is loaded again by the caller.
// Whatever was not taken is waited for and freed by the next Start and when the object goes.
class PackageLoad {
public:
  PackageLoad() = default;
  PackageLoad(const PackageLoad &) = delete;
  PackageLoad &operator=(const PackageLoad &) = delete;
  ~PackageLoad() { Finish(); }

  // Starts loading strPath (nothing when no thread can be made, or on one processor).
  void Start(const std::string &strPath);
  // The content of strPath (freed with FreePackageBuffer), when it was started and loaded.
  bool Take(const std::string &strPath, BYTE **ppData, DWORD *pdwLength);
  // Waits until the load has ended (its content stays to be taken).
  void Wait();
  // Waits for the load and frees what it made.
  void Finish();

private:
  struct Identity {
    DWORD dwVolume = 0, dwIndexHigh = 0, dwIndexLow = 0, dwSizeHigh = 0, dwSizeLow = 0;
    FILETIME ftWrite = {0, 0};
  };
  static bool IdentityOf(const std::string &strPath, Identity *pId);
  static bool SameIdentity(const Identity &a, const Identity &b);
  static DWORD WINAPI Run(LPVOID pThis);

  HANDLE m_hThread = nullptr;
  std::string m_strPath;
  Identity m_Id;
  bool m_bLoaded = false;
  BYTE *m_pData = nullptr;
  DWORD m_dwLength = 0;
};

#endif
