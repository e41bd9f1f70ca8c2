// A stand-in of the setup program that the update service starts in the tests.  Each run
// appends one line to C:\fakesetup\runs.txt:
//   command line|module path|module size|user|session|desktop
// waits while C:\fakesetup\hold exists (at most 30 s), and ends with the next exit code of
// C:\fakesetup\exit.txt (hexadecimal codes separated by blanks, one per run; the last one
// repeats; 0x20000001 without the file).
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace {

const char kFolder[] = "C:\\fakesetup";

DWORD RunsSoFar(const std::string &strRuns) {
  FILE *f = fopen(strRuns.c_str(), "rb");
  if (!f) return 0;
  DWORD n = 0;
  int c;
  while ((c = fgetc(f)) != EOF) n += c == '\n' ? 1 : 0;
  fclose(f);
  return n;
}

DWORD ExitCodeOfRun(DWORD nRun) {
  FILE *f = fopen((std::string(kFolder) + "\\exit.txt").c_str(), "rb");
  if (!f) return 0x20000001;
  std::vector<DWORD> codes;
  unsigned int n;
  while (fscanf(f, "%x", &n) == 1) codes.push_back(n);
  fclose(f);
  if (codes.empty()) return 0x20000001;
  return nRun < codes.size() ? codes[nRun] : codes.back();
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR lpCmdLine, int) {
  char szModule[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, szModule, sizeof szModule);
  WIN32_FILE_ATTRIBUTE_DATA info;
  DWORD dwSize = GetFileAttributesExA(szModule, GetFileExInfoStandard, &info) ? info.nFileSizeLow : 0;
  char szUser[256] = "";
  DWORD cch = sizeof szUser;
  GetUserNameA(szUser, &cch);
  DWORD dwSession = 99;
  ProcessIdToSessionId(GetCurrentProcessId(), &dwSession);
  STARTUPINFOA si;
  GetStartupInfoA(&si);
  std::string strRuns = std::string(kFolder) + "\\runs.txt";
  DWORD nRun = RunsSoFar(strRuns);
  std::string strHold = std::string(kFolder) + "\\hold";
  for (int i = 0; i < 1500 && GetFileAttributesA(strHold.c_str()) != INVALID_FILE_ATTRIBUTES; ++i) Sleep(20);
  // One write in append mode, so that runs that end together keep both their lines.
  char szLine[2048];
  int n = snprintf(szLine, sizeof szLine, "%s|%s|%u|%s|%u|%s\n", lpCmdLine, szModule, unsigned(dwSize), szUser,
                   unsigned(dwSession), si.lpDesktop ? si.lpDesktop : "");
  HANDLE h = CreateFileA(strRuns.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    DWORD nWritten = 0;
    WriteFile(h, szLine, DWORD(n > 0 && n < int(sizeof szLine) ? n : 0), &nWritten, nullptr);
    CloseHandle(h);
  }
  return int(ExitCodeOfRun(nRun));
}
