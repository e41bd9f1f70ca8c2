// A program the layer's tests start for file mappings and process ends.  Its command line:
//   mapread NAME          opens the mapping NAME for reading and writes its first line to the
//                         file W32CHILD_OUT names; ends with 0, or with the error of the open
//   mapwrite NAME TEXT    opens NAME for writing and puts TEXT at its start; ends with 0, or
//                         with the error of the open or of the view
//   mapcreate NAME TEXT   makes NAME (PAGE_READWRITE, 4096 bytes, default security) and puts
//                         TEXT at its start; ends with the last error that left (0 or 183)
//   exitwatch DLL FILE    loads DLL (programs/w32exitdll.cpp), starts a thread that waits for
//                         ever, asks the library to report its detach to FILE and ends with
//                         ExitProcess(5)
#include <windows.h>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Words(const char *psz) {
  std::istringstream in(psz);
  std::vector<std::string> words;
  for (std::string str; in >> str;) words.push_back(str);
  return words;
}

int MapRead(const std::string &strName) {
  HANDLE h = OpenFileMappingA(FILE_MAP_READ, FALSE, strName.c_str());
  if (!h) return int(GetLastError());
  const char *p = static_cast<const char *>(MapViewOfFile(h, FILE_MAP_READ, 0, 0, 0));
  if (!p) return int(GetLastError());
  // The record is the test's own host file, written with the host's calls.
  const char *pszOut = getenv("W32CHILD_OUT");
  int fd = pszOut ? open(pszOut, O_WRONLY | O_CREAT | O_TRUNC, 0666) : -1;
  if (fd < 0) return 91;
  std::string strLine = std::string(p, strnlen(p, 4096)) + "\n";
  bool bOk = write(fd, strLine.data(), strLine.size()) == ssize_t(strLine.size());
  close(fd);
  if (!bOk) return 91;
  UnmapViewOfFile(p);
  CloseHandle(h);
  return 0;
}

int MapWrite(const std::string &strName, const std::string &strText) {
  HANDLE h = OpenFileMappingA(FILE_MAP_WRITE, FALSE, strName.c_str());
  if (!h) return int(GetLastError());
  char *p = static_cast<char *>(MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, 0));
  if (!p) return int(GetLastError());
  memcpy(p, strText.c_str(), strText.size() + 1);
  UnmapViewOfFile(p);
  CloseHandle(h);
  return 0;
}

int MapCreate(const std::string &strName, const std::string &strText) {
  HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, strName.c_str());
  DWORD dwError = GetLastError();
  if (!h) return int(dwError);
  char *p = static_cast<char *>(MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, 0));
  if (p) memcpy(p, strText.c_str(), strText.size() + 1);
  return int(dwError);  // the mapping goes with this process
}

DWORD WINAPI WaitForEver(LPVOID) {
  Sleep(INFINITE);
  return 0;
}

int ExitWatch(const std::string &strDll, const std::string &strFile) {
  HMODULE h = LoadLibraryA(strDll.c_str());
  typedef void(WINAPI * WatchFn)(const char *, HANDLE);
  WatchFn pfn = h ? reinterpret_cast<WatchFn>(GetProcAddress(h, "WatchExit")) : nullptr;
  if (!pfn) return 2;
  HANDLE hThread = CreateThread(nullptr, 0, WaitForEver, nullptr, 0, nullptr);
  pfn(strFile.c_str(), hThread);
  ExitProcess(5);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR lpCmdLine, int) {
  std::vector<std::string> w = Words(lpCmdLine);
  if (w.size() == 2 && w[0] == "mapread") return MapRead(w[1]);
  if (w.size() == 3 && w[0] == "mapwrite") return MapWrite(w[1], w[2]);
  if (w.size() == 3 && w[0] == "mapcreate") return MapCreate(w[1], w[2]);
  if (w.size() == 3 && w[0] == "exitwatch") return ExitWatch(w[1], w[2]);
  return 1;
}
