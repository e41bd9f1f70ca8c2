// A library the layer's tests load: it counts the DllMain calls it gets and has a CBT hook procedure.
#include <windows.h>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int g_nAttached = 0;
int g_nDetached = 0;
HINSTANCE g_hInstance = nullptr;
}  // namespace

TEST_EXPORT BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
  g_hInstance = hInstance;
  if (dwReason == DLL_PROCESS_ATTACH) ++g_nAttached;
  if (dwReason == DLL_PROCESS_DETACH) ++g_nDetached;
  return TRUE;
}

TEST_EXPORT int WINAPI TestAttachCount(void) { return g_nAttached; }

// A CBT hook procedure: appends "<pid> <code>" to the host file W32HOOK_OUT names (written with
// the host's calls, so that every process that has the hook writes to the same file), and
// passes the call on.
TEST_EXPORT LRESULT CALLBACK TestCbtProc(int nCode, WPARAM wParam, LPARAM lParam) {
  if (const char *pszOut = getenv("W32HOOK_OUT")) {
    char sz[64];
    int n = snprintf(sz, sizeof sz, "%d %d\n", int(getpid()), nCode);
    int fd = open(pszOut, O_WRONLY | O_CREAT | O_APPEND, 0666);
    if (fd >= 0) {
      if (write(fd, sz, size_t(n)) != n) n = 0;
      close(fd);
    }
  }
  return CallNextHookEx(nullptr, nCode, wParam, lParam);
}
TEST_EXPORT HINSTANCE WINAPI TestInstance(void) { return g_hInstance; }
