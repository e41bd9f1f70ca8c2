// A client of the update service for the tests, run as the user a test chooses:
//   updclient REQUEST REPLY [callnamedpipe]
// sends the bytes of the host file REQUEST as one message to "\\.\pipe\qtxUpdSv" and writes the
// answer to the host file REPLY (the test's own files, reached with the host's calls: for a
// program of the machine every path the layer sees is a Windows path).  It opens the pipe for reading and writing messages at the
// identification level, in message mode, and transacts; with "callnamedpipe" it uses
// CallNamedPipeA instead.  Ends with 0, or with the Windows error of the failed step.
#include <windows.h>

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

#ifndef O_BINARY
#define O_BINARY 0
#endif

bool ReadAll(const char *pszPath, std::vector<char> *pData) {
  int fd = open(pszPath, O_RDONLY | O_BINARY);
  if (fd < 0) return false;
  char buf[4096];
  int n;
  while ((n = int(read(fd, buf, sizeof buf))) > 0) pData->insert(pData->end(), buf, buf + n);
  close(fd);
  return n == 0;
}

bool WriteAll(const char *pszPath, const char *pData, DWORD nBytes) {
  int fd = open(pszPath, O_WRONLY | O_CREAT | O_TRUNC | O_BINARY, 0666);
  if (fd < 0) return false;
  bool bOk = int(write(fd, pData, nBytes)) == int(nBytes);
  close(fd);
  return bOk;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR lpCmdLine, int) {
  char szRequest[MAX_PATH] = "", szReply[MAX_PATH] = "", szMode[32] = "";
  if (sscanf(lpCmdLine, "%259s %259s %31s", szRequest, szReply, szMode) < 2) return 87;
  std::vector<char> request;
  if (!ReadAll(szRequest, &request)) return 2;
  char reply[260];
  DWORD nRead = 0;
  const char kPipe[] = "\\\\.\\pipe\\qtxUpdSv";
  if (strcmp(szMode, "callnamedpipe") == 0) {
    if (!CallNamedPipeA(kPipe, request.data(), DWORD(request.size()), reply, sizeof reply, &nRead, 60000))
      return int(GetLastError());
  } else {
    // Every instance busy: wait for a free one, as CallNamedPipeA does.
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int nTry = 0; nTry < 10 && h == INVALID_HANDLE_VALUE; ++nTry) {
      h = CreateFileA(kPipe, GENERIC_READ | FILE_WRITE_DATA | FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                      SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
      if (h == INVALID_HANDLE_VALUE && (GetLastError() != ERROR_PIPE_BUSY || !WaitNamedPipeA(kPipe, 60000))) break;
    }
    if (h == INVALID_HANDLE_VALUE) return int(GetLastError());
    DWORD dwMode = PIPE_READMODE_MESSAGE;
    BOOL bOk = SetNamedPipeHandleState(h, &dwMode, nullptr, nullptr) &&
               TransactNamedPipe(h, request.data(), DWORD(request.size()), reply, sizeof reply, &nRead, nullptr);
    DWORD dwError = GetLastError();
    CloseHandle(h);
    if (!bOk) return int(dwError);
  }
  return WriteAll(szReply, reply, nRead) ? 0 : 5;
}
