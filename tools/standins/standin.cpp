#include "standin.h"

#include <string.h>

namespace standin {

std::vector<std::string> SplitWords(const char *pszLine) {
  std::vector<std::string> words;
  const char *p = pszLine ? pszLine : "";
  for (;;) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    std::string word;
    bool bQuoted = false;
    for (; *p && (bQuoted || (*p != ' ' && *p != '\t')); ++p) {
      if (*p == '"') bQuoted = !bQuoted;
      else word += *p;
    }
    words.push_back(word);
  }
  return words;
}

void AppendRecord(const std::string &strFile, const std::string &strLine) {
  if (strFile.empty()) return;
  HANDLE h = CreateFileA(strFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  SetFilePointer(h, 0, nullptr, FILE_END);
  std::string strText = strLine + "\r\n";
  DWORD n = 0;
  WriteFile(h, strText.data(), (DWORD)strText.size(), &n, nullptr);
  CloseHandle(h);
}

bool MachineAlive() {
  char szWindows[MAX_PATH];
  return GetWindowsDirectoryA(szWindows, sizeof szWindows) && GetFileAttributesA(szWindows) != INVALID_FILE_ATTRIBUTES;
}

std::string ModuleName(HMODULE hModule) {
  char sz[MAX_PATH] = "";
  GetModuleFileNameA(hModule, sz, sizeof sz);
  const char *pszSlash = strrchr(sz, '\\');
  return pszSlash ? pszSlash + 1 : sz;
}

namespace {

std::string WindowsFile(const char *pszName) {
  char sz[MAX_PATH] = "";
  GetWindowsDirectoryA(sz, sizeof sz);
  return std::string(sz) + "\\" + pszName;
}

}  // namespace

std::string Setting(const std::string &strModule, const char *pszKey, const char *pszDefault) {
  char sz[1024] = "";
  GetPrivateProfileStringA(strModule.c_str(), pszKey, pszDefault, sz, sizeof sz, WindowsFile("tvstandin.ini").c_str());
  return sz;
}

std::string RecordFile(const std::string &strModule) {
  std::string strRecord = Setting(strModule, "record");
  return strRecord.empty() ? WindowsFile("tvstandin.log") : strRecord;
}

}  // namespace standin
