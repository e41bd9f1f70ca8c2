// A stand-in for the setup program, which the tests install as "setup.ovr".  Each run appends
// a line to "standin-runs.txt" beside the program file: the program's file name, a tab and its
// command line after the program's name.  It ends with the exit code of its run from
// "standin-codes.txt" beside it: line n (from 0) for the run that finds n lines in the journal,
// the last line for later runs, 0x20000001 without the file.  A line holds the code in
// hexadecimal and, optionally, what the run does besides:
//   sleep=MS     waits that long before it ends, so that runs of two callers overlap;
//   readonly     makes its own file read-only, so that its caller cannot remove it;
//   ovr=NAME     copies the file NAME of its folder over "setup.ovr", as a self-update does.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

std::string Folder() {
  char szModule[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, szModule, sizeof szModule);
  char *pszSlash = strrchr(szModule, '\\');
  if (pszSlash) *pszSlash = '\0';
  return szModule;
}

std::string FileName() {
  char szModule[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, szModule, sizeof szModule);
  const char *pszSlash = strrchr(szModule, '\\');
  return pszSlash ? pszSlash + 1 : szModule;
}

std::vector<std::string> ReadLines(const std::string &strPath) {
  std::vector<std::string> lines;
  FILE *f = fopen(strPath.c_str(), "rb");
  if (!f) return lines;
  char sz[4096];
  while (fgets(sz, sizeof sz, f)) {
    size_t n = strlen(sz);
    while (n && (sz[n - 1] == '\n' || sz[n - 1] == '\r')) sz[--n] = '\0';
    lines.push_back(sz);
  }
  fclose(f);
  return lines;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR lpCmdLine, int) {
  std::string strFolder = Folder();
  // Runs of several callers take their turns at the journal.
  HANDLE hMutex = CreateMutexA(nullptr, FALSE, "tovak.setupstandin.journal");
  if (hMutex) WaitForSingleObject(hMutex, 20000);
  std::string strJournal = strFolder + "\\standin-runs.txt";
  size_t nRun = ReadLines(strJournal).size();
  FILE *f = fopen(strJournal.c_str(), "ab");
  if (f) {
    fprintf(f, "%s\t%s\n", FileName().c_str(), lpCmdLine);
    fclose(f);
  }
  if (hMutex) {
    ReleaseMutex(hMutex);
    CloseHandle(hMutex);
  }

  std::vector<std::string> codes = ReadLines(strFolder + "\\standin-codes.txt");
  if (codes.empty()) return 0x20000001;
  const std::string &strLine = codes[nRun < codes.size() ? nRun : codes.size() - 1];
  if (strstr(strLine.c_str(), "readonly")) {
    char szModule[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, szModule, sizeof szModule);
    SetFileAttributesA(szModule, FILE_ATTRIBUTE_READONLY);
  }
  if (const char *pszOvr = strstr(strLine.c_str(), "ovr=")) {
    std::string strName(pszOvr + 4, strcspn(pszOvr + 4, " "));
    CopyFileA((strFolder + "\\" + strName).c_str(), (strFolder + "\\setup.ovr").c_str(), FALSE);
  }
  if (const char *pszSleep = strstr(strLine.c_str(), "sleep=")) Sleep((DWORD)strtoul(pszSleep + 6, nullptr, 10));
  return (int)strtoul(strLine.c_str(), nullptr, 16);
}
