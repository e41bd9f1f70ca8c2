// The stand-ins' journal and command loop.
#include "standin.h"

#include <stdio.h>
#include <string.h>

namespace standin {

void Journal(const std::string &strLine) {
  HANDLE hMutex = CreateMutexA(nullptr, FALSE, "Global\\qtx.standin.journal");
  if (hMutex) WaitForSingleObject(hMutex, 10000);
  HANDLE h = CreateFileA("C:\\standin-journal.txt", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    std::string strText = strLine + "\n";
    DWORD n = 0;
    SetFilePointer(h, 0, nullptr, FILE_END);
    WriteFile(h, strText.data(), DWORD(strText.size()), &n, nullptr);
    CloseHandle(h);
  }
  if (hMutex) {
    ReleaseMutex(hMutex);
    CloseHandle(hMutex);
  }
}

std::string ProgramName() {
  char sz[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, sz, sizeof sz);
  const char *p = strrchr(sz, '\\');
  return p ? p + 1 : sz;
}

std::vector<std::string> Words(const std::string &strLine, size_t nMax) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < strLine.size()) {
    while (i < strLine.size() && strLine[i] == ' ') ++i;
    if (i >= strLine.size()) break;
    if (nMax && words.size() + 1 == nMax) {
      words.push_back(strLine.substr(i));
      break;
    }
    std::string strWord;
    if (strLine[i] == '"') {  // a quoted word keeps its blanks
      size_t nEnd = strLine.find('"', i + 1);
      if (nEnd == std::string::npos) nEnd = strLine.size();
      strWord = strLine.substr(i + 1, nEnd - i - 1);
      i = nEnd + 1;
    } else {
      size_t nEnd = strLine.find(' ', i);
      if (nEnd == std::string::npos) nEnd = strLine.size();
      strWord = strLine.substr(i, nEnd - i);
      i = nEnd;
    }
    words.push_back(strWord);
  }
  return words;
}

void Answer(const std::string &strLine) {
  fputs((strLine + "\n").c_str(), stdout);
  fflush(stdout);
}

bool ReadCommand(std::string *pLine) {
  char sz[4096];
  if (!fgets(sz, sizeof sz, stdin)) return false;
  *pLine = sz;
  while (!pLine->empty() && (pLine->back() == '\n' || pLine->back() == '\r')) pLine->pop_back();
  return true;
}

}  // namespace standin
