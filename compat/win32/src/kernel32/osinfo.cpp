// What the simulated Windows reports about itself: version, processor, names, folders and the
// screen, all from the machine's profile.

#include "environ.h"
#include "errors.h"
#include "files.h"
#include "handles.h"
#include "machine/machine.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

namespace w32 {

namespace {

bool IsWin9x(const W32Profile &p) { return p.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS; }

// Copies a folder out the way GetWindowsDirectory does: the length without the terminator, or
// the size needed with it when the buffer is too small (the buffer is then left alone).
UINT CopyFolder(const std::string &str, LPSTR lpBuffer, DWORD nSize) {
  if (!lpBuffer || nSize < str.size() + 1) return UINT(str.size() + 1);
  memcpy(lpBuffer, str.c_str(), str.size() + 1);
  return UINT(str.size());
}

void FillSystemInfo(LPSYSTEM_INFO p, bool bNative) {
  const W32Profile &profile = CurrentProfile();
  memset(p, 0, sizeof *p);
  bool b64 = bNative && profile.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64;
  long nHost = sysconf(_SC_NPROCESSORS_ONLN);
  DWORD nCpus = IsWin9x(profile) || nHost < 1 ? 1 : DWORD(nHost > 32 ? 32 : nHost);
  p->wProcessorArchitecture = b64 ? PROCESSOR_ARCHITECTURE_AMD64 : PROCESSOR_ARCHITECTURE_INTEL;
  p->dwPageSize = 4096;
  p->lpMinimumApplicationAddress = (LPVOID)(uintptr_t)0x00010000;
  p->lpMaximumApplicationAddress = b64 ? (LPVOID)(uintptr_t)0x000007FFFFFEFFFFull : (LPVOID)(uintptr_t)0x7FFEFFFF;
  p->dwActiveProcessorMask = nCpus >= 32 ? 0xFFFFFFFFu : ((DWORD_PTR(1) << nCpus) - 1);
  p->dwNumberOfProcessors = nCpus;
  p->dwProcessorType = b64 ? PROCESSOR_AMD_X8664 : PROCESSOR_INTEL_PENTIUM;
  p->dwAllocationGranularity = 0x10000;
  p->wProcessorLevel = 6;
  p->wProcessorRevision = 0x0F0B;
}

}  // namespace

}  // namespace w32

using namespace w32;

W32API_FN BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA lpVersionInformation) {
  if (!lpVersionInformation) return WinFail(ERROR_INVALID_PARAMETER);
  const W32Profile &p = CurrentProfile();
  DWORD dwSize = lpVersionInformation->dwOSVersionInfoSize;
  bool bEx = dwSize == sizeof(OSVERSIONINFOEXA);
  // The extended form came with NT 4.0 Service Pack 6; 9x has only the short one.
  bool bExKnown = !IsWin9x(p) && (p.dwMajorVersion > 4 || p.wServicePackMajor >= 6);
  if ((dwSize != sizeof(OSVERSIONINFOA) && !bEx) || (bEx && !bExKnown)) return WinFail(ERROR_INSUFFICIENT_BUFFER);
  lpVersionInformation->dwMajorVersion = p.dwMajorVersion;
  lpVersionInformation->dwMinorVersion = p.dwMinorVersion;
  lpVersionInformation->dwBuildNumber = IsWin9x(p)
                                            ? (p.dwMajorVersion << 24) | (p.dwMinorVersion << 16) | (p.dwBuildNumber & 0xFFFF)
                                            : p.dwBuildNumber;
  lpVersionInformation->dwPlatformId = p.dwPlatformId;
  memset(lpVersionInformation->szCSDVersion, 0, sizeof lpVersionInformation->szCSDVersion);
  snprintf(lpVersionInformation->szCSDVersion, sizeof lpVersionInformation->szCSDVersion, "%s", p.szCSDVersion);
  if (bEx) {
    auto *pEx = reinterpret_cast<LPOSVERSIONINFOEXA>(lpVersionInformation);
    pEx->wServicePackMajor = p.wServicePackMajor;
    pEx->wServicePackMinor = p.wServicePackMinor;
    pEx->wSuiteMask = p.wSuiteMask;
    pEx->wProductType = p.wProductType;
    pEx->wReserved = 0;
  }
  return TRUE;
}

W32API_FN DWORD WINAPI GetVersion(void) {
  const W32Profile &p = CurrentProfile();
  DWORD dwVersion = (p.dwMajorVersion & 0xFF) | ((p.dwMinorVersion & 0xFF) << 8);
  if (IsWin9x(p)) return dwVersion | 0x80000000u | ((p.dwBuildNumber & 0x7FFF) << 16);
  return dwVersion | ((p.dwBuildNumber & 0x7FFF) << 16);
}

W32API_FN BOOL WINAPI IsWow64Process(HANDLE hProcess, PBOOL Wow64Process) {
  std::shared_ptr<KernelObject> pProcess = ReferenceHandle(hProcess);
  if (!pProcess || !pProcess->Waitable()) return WinFail(ERROR_INVALID_HANDLE);
  if (!Wow64Process) return WinFail(ERROR_INVALID_PARAMETER);
  // Every program of the machine is a 32-bit one: on a 64-bit Windows it runs under WOW64.
  *Wow64Process = CurrentProfile().wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ? TRUE : FALSE;
  return TRUE;
}

W32API_FN void WINAPI GetSystemInfo(LPSYSTEM_INFO lpSystemInfo) {
  if (lpSystemInfo) FillSystemInfo(lpSystemInfo, false);
}

W32API_FN void WINAPI GetNativeSystemInfo(LPSYSTEM_INFO lpSystemInfo) {
  if (lpSystemInfo) FillSystemInfo(lpSystemInfo, true);
}

W32API_FN BOOL WINAPI GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize) {
  if (!nSize) return WinFail(ERROR_INVALID_PARAMETER);
  const char *pszName = CurrentProfile().szComputerName;
  DWORD dwLen = DWORD(strlen(pszName));
  if (!lpBuffer || *nSize < dwLen + 1) {
    *nSize = dwLen + 1;
    return WinFail(ERROR_BUFFER_OVERFLOW);
  }
  memcpy(lpBuffer, pszName, dwLen + 1);
  *nSize = dwLen;
  return TRUE;
}

W32API_FN UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) {
  return CopyFolder(CurrentProfile().szWindowsDir, lpBuffer, uSize);
}

W32API_FN UINT WINAPI GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize) {
  return CopyFolder(CurrentProfile().szSystemDir, lpBuffer, uSize);
}

// TMP, then TEMP, then (Windows NT) USERPROFILE, then the Windows folder; Windows 9x takes the
// current folder after TEMP.  The value is made a full path ("C:" is the current folder of C:)
// with a closing backslash; whether the folder exists is not looked at.
W32API_FN DWORD WINAPI GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) {
  std::string strTemp;
  bool bNT = !IsWin9x(CurrentProfile());
  if ((!EnvironmentValue("TMP", &strTemp) || strTemp.empty()) &&
      (!EnvironmentValue("TEMP", &strTemp) || strTemp.empty()) &&
      (!bNT || !EnvironmentValue("USERPROFILE", &strTemp) || strTemp.empty()))
    strTemp = bNT ? std::string(CurrentProfile().szWindowsDir) : CurrentFolder();
  strTemp = FullWindowsPath(strTemp);
  if (strTemp.back() != '\\') strTemp += '\\';
  return CopyFolder(strTemp, lpBuffer, nBufferLength);
}

