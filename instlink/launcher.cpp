// The launcher's copies of the setup program and its direct road.
#include "launcher.h"

#include <stdio.h>
#include <string.h>

#include "foundation/filutil.h"
#include "foundation/svcutil.h"
#include "foundation/textutil.h"
#include "instlink.h"
#include "product.h"
#include "signature.h"

namespace {

const int kCopyNames = 100;
// A copy older than five hours is left over from a run that ended without removing it.
const ULONGLONG kStaleCopyAge = 18000ull * 10000000ull;  // in 100 ns units

typedef BOOL(WINAPI *PFN_ALLOWSETFOREGROUNDWINDOW)(DWORD);

ULONGLONG FileTimeValue(const FILETIME &ft) { return ((ULONGLONG)ft.dwHighDateTime << 32) | ft.dwLowDateTime; }

ULONGLONG Now() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return FileTimeValue(ft);
}

// "tovak.setup" for index 0, "tovak01.setup" to "tovak99.setup" for the others.
bool CopyPath(char *pszOut, DWORD cbOut, int nIndex) {
  char szName[32];
  if (nIndex == 0) strcpy(szName, "tovak.setup");
  else wsprintfA(szName, "tovak%02d.setup", nIndex);
  return SetupFolderPath(pszOut, cbOut, nullptr, szName);
}

bool IsStaleCopy(const char *pszPath) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(pszPath, GetFileExInfoStandard, &data)) return false;
  ULONGLONG nWritten = FileTimeValue(data.ftLastWriteTime), nNow = Now();
  return nNow > nWritten && nNow - nWritten > kStaleCopyAge;
}

// Removes stale copies and reserves the first free name by creating it exclusively.  Every
// name is visited, so that a stale one is reused in the same pass.
bool ReserveCopy(char *pszCopy, DWORD cbCopy) {
  bool bChosen = false;
  for (int i = 0; i < kCopyNames; ++i) {
    char szPath[MAX_PATH];
    if (!CopyPath(szPath, sizeof szPath, i)) continue;
    if (IsStaleCopy(szPath)) DeleteFileA(szPath);
    if (bChosen) continue;
    HANDLE h = CreateFileA(szPath, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) continue;
    CloseHandle(h);
    bChosen = CopyTextCut(pszCopy, cbCopy, szPath);
  }
  return bChosen;
}

// Copies the program over the reserved name and dates the copy now: a copy keeps its source's
// time, which would make it stale at once for every other caller's sweep.  0 or the error.
DWORD MakeCopy(const char *pszProgram, const char *pszCopy) {
  if (!CopyFileA(pszProgram, pszCopy, FALSE)) return GetLastError();
  HANDLE h = CreateFileA(pszCopy, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError();
  FILETIME ftNow;
  GetSystemTimeAsFileTime(&ftNow);
  DWORD dwError = SetFileTime(h, nullptr, nullptr, &ftNow) ? 0 : GetLastError();
  CloseHandle(h);
  return dwError;
}

void AllowForeground(DWORD dwProcessId) {
  HMODULE hUser32 = GetModuleHandleA("User32.dll");
  if (!hUser32) return;
  auto pfn = reinterpret_cast<PFN_ALLOWSETFOREGROUNDWINDOW>(
      reinterpret_cast<void *>(GetProcAddress(hUser32, "AllowSetForegroundWindow")));
  if (pfn) pfn(dwProcessId);
}

// Starts the program itself once its whole signature checks; the file is held open against
// writers and deletion from the check until the process exists, so that what runs is what was
// checked.  Returns 0 or 2.
int RunDirect(const char *pszProgram, char *pszCommandLine, int bNoWait, unsigned *pnStatus) {
  HANDLE hHold = CreateFileA(pszProgram, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (hHold == INVALID_HANDLE_VALUE) return INSTLINK_NOT_STARTED;
  if (!VerifyFileSignature(pszProgram, SIGMODE_DSA, nullptr)) {
    CloseHandle(hHold);
    return INSTLINK_NOT_STARTED;
  }
  STARTUPINFOA si;
  memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  BOOL bStarted = CreateProcessA(pszProgram, pszCommandLine, nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                                 nullptr, &si, &pi);
  DWORD dwError = GetLastError();
  CloseHandle(hHold);
  if (!bStarted) {
    *pnStatus = dwError;
    return INSTLINK_NOT_STARTED;
  }
  AllowForeground(pi.dwProcessId);
  ResumeThread(pi.hThread);
  int nResult = INSTLINK_DONE;
  if (!bNoWait) {
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD dwExitCode;
    if (GetExitCodeProcess(pi.hProcess, &dwExitCode)) {
      *pnStatus = dwExitCode;
    } else {
      *pnStatus = GetLastError();
      nResult = INSTLINK_NOT_STARTED;
    }
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return nResult;
}

}  // namespace

void AppendOemSwitch(std::string &strLine, const char *pszOem) {
  if (pszOem) strLine += std::string(" /oem \"") + pszOem + "\"";
}

void AppendExtraArgs(std::string &strLine, const char *pszText) {
  if (pszText) strLine += std::string(" ") + pszText + " ";
}

void AppendPartSwitch(std::string &strLine, int nPart) {
  if (nPart == 1) strLine += " /updaterzb";
  else if (nPart == 2) strLine += " /updatenews";
}

void AppendSilenceSwitch(std::string &strLine, int nSilence) {
  if (nSilence == 1) strLine += " /silent";
  else if (nSilence == 2) strLine += " /verysilent";
}

int LaunchSetupProgram(const char *pszProgram, const char *pszArgs, int bDirect, int nCopy, int bNoWait,
                       unsigned *pnStatus) {
  char szCopy[MAX_PATH] = "";
  bool bCopy = nCopy == RUN_COPY;
  if (bCopy) {
    if (!ReserveCopy(szCopy, sizeof szCopy)) return INSTLINK_NOT_STARTED;
    DWORD dwError = MakeCopy(pszProgram, szCopy);
    if (dwError) {
      filDeleteRetry(szCopy);
      *pnStatus = dwError;
      return INSTLINK_NOT_STARTED;
    }
    pszProgram = szCopy;
  }

  char szCommandLine[kCommandLineSize];
  int n = pszArgs ? _snprintf(szCommandLine, sizeof szCommandLine, "\"%s\" %s", pszProgram, pszArgs)
                  : _snprintf(szCommandLine, sizeof szCommandLine, "\"%s\"", pszProgram);
  int nResult;
  if (n < 0 || (size_t)n >= sizeof szCommandLine) nResult = INSTLINK_NOT_STARTED;  // refused, never cut
  else if (!bDirect && svcIsRunning(UPDATE_SERVICE_NAME)) nResult = RunThroughService(pszProgram, szCommandLine, pnStatus);
  else nResult = RunDirect(pszProgram, szCommandLine, bNoWait, pnStatus);

  // A copy that was started without waiting is removed by a later sweep once it is stale.
  if (bCopy && !(bNoWait && nResult == INSTLINK_DONE)) filDeleteRetry(szCopy);
  return nResult;
}

int RunSetupOvr(const char *pszOem, const char *pszArgs, int bDirect, int nCopy, int bNoWait, unsigned *pnStatus) {
  char szProgram[MAX_PATH];
  if (!LocateProduct(pszOem) || !SetupFolderPath(szProgram, sizeof szProgram, nullptr, "setup.ovr"))
    return INSTLINK_PRODUCT_NOT_FOUND;
  return LaunchSetupProgram(szProgram, pszArgs, bDirect, nCopy, bNoWait, pnStatus);
}

bool IsPushRequestForm(const char *pszRequest) {
  const size_t kMaxName = 63, kMaxVersion = 8, kSignature = 80;
  auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
  const char *p = pszRequest;
  size_t n = 0;
  for (; p[n] && p[n] != '-'; ++n) {
    unsigned char c = (unsigned char)p[n];
    if (c < 0x21 || c > 0x7E || c == '"') return false;
  }
  if (n == 0 || n > kMaxName || p[n] != '-') return false;
  p += n + 1;
  for (n = 0; isHex(p[n]); ++n) {}
  if (n == 0 || n > kMaxVersion || p[n] != '-') return false;
  p += n + 1;
  for (n = 0; isHex(p[n]); ++n) {}
  return n == kSignature && p[n] == '\0';
}
