// A full package's content loaded on a thread of its own while the caller does other work.
#include "packageload.h"

#include "../../filesig/package.h"

void PackageLoad::Start(const std::string &strPath) {
  // An earlier load ends here first, because its thread writes the same members that the new
  // thread is about to fill.
  Finish();
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  if (si.dwNumberOfProcessors < 2) return;  // no processor to spare (Windows 9x has one)
  // Set before the thread exists, because Run reads it. A path that isn't empty also marks a load
  // that can be taken, so it is cleared again when no thread could be made.
  m_strPath = strPath;
  m_hThread = CreateThread(nullptr, 0, &PackageLoad::Run, this, 0, nullptr);
  if (!m_hThread) m_strPath.clear();
}

void PackageLoad::Wait() {
  if (!m_hThread) return;
  WaitForSingleObject(m_hThread, INFINITE);
  CloseHandle(m_hThread);
  m_hThread = nullptr;
}

bool PackageLoad::Take(const std::string &strPath, BYTE **ppData, DWORD *pdwLength) {
  // Another path leaves the load untouched for a later call. The matching path uses it up even
  // when the result is false.
  if (m_strPath.empty() || strPath != m_strPath) return false;
  // Once the thread has ended, its results can be read without a lock.
  Wait();
  Identity now;
  bool bSame = m_bLoaded && IdentityOf(strPath, &now) && SameIdentity(now, m_Id);
  if (bSame) {
    *ppData = m_pData;
    *pdwLength = m_dwLength;
    // The buffer is now the caller's; the null keeps Finish from freeing it.
    m_pData = nullptr;
  }
  Finish();
  return bSame;
}

void PackageLoad::Finish() {
  Wait();
  if (m_pData) FreePackageBuffer(m_pData);
  m_pData = nullptr;
  m_dwLength = 0;
  m_bLoaded = false;
  m_strPath.clear();
}

DWORD WINAPI PackageLoad::Run(LPVOID pThis) {
  PackageLoad &load = *static_cast<PackageLoad *>(pThis);
  // The identity is taken before the content: a file replaced after it shows at the take.
  load.m_bLoaded = IdentityOf(load.m_strPath, &load.m_Id) &&
                   LoadFullPackage(load.m_strPath.c_str(), &load.m_pData, &load.m_dwLength);
  return 0;
}

bool PackageLoad::IdentityOf(const std::string &strPath, Identity *pId) {
  // Asking for attributes only, with full sharing, lets others read, write, rename or delete the
  // file during the query.
  HANDLE h = CreateFileA(strPath.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool bOk = GetFileInformationByHandle(h, &info) != FALSE;
  CloseHandle(h);
  if (!bOk) return false;
  pId->dwVolume = info.dwVolumeSerialNumber;
  pId->dwIndexHigh = info.nFileIndexHigh;
  pId->dwIndexLow = info.nFileIndexLow;
  pId->dwSizeHigh = info.nFileSizeHigh;
  pId->dwSizeLow = info.nFileSizeLow;
  pId->ftWrite = info.ftLastWriteTime;
  return true;
}

bool PackageLoad::SameIdentity(const Identity &a, const Identity &b) {
  return a.dwVolume == b.dwVolume && a.dwIndexHigh == b.dwIndexHigh && a.dwIndexLow == b.dwIndexLow &&
         a.dwSizeHigh == b.dwSizeHigh && a.dwSizeLow == b.dwSizeLow &&
         a.ftWrite.dwLowDateTime == b.ftWrite.dwLowDateTime && a.ftWrite.dwHighDateTime == b.ftWrite.dwHighDateTime;
}
