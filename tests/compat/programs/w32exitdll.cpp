// A library that tells how its process ended: at the detach it writes to a file whether the
// detach came with the process's end (a non-null lpReserved) and whether the thread it was
// given had ended by then.
#include <windows.h>

#include <stdio.h>

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
char g_szFile[MAX_PATH] = "";
HANDLE g_hThread = nullptr;
}  // namespace

TEST_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD dwReason, LPVOID lpReserved) {
  if (dwReason != DLL_PROCESS_DETACH || !g_szFile[0]) return TRUE;
  FILE *f = fopen(g_szFile, "wb");
  if (!f) return TRUE;
  DWORD dwCode = 0;
  GetExitCodeThread(g_hThread, &dwCode);
  fprintf(f, "detach %s thread %s %u\n", lpReserved ? "exit" : "free",
          WaitForSingleObject(g_hThread, 0) == WAIT_OBJECT_0 ? "ended" : "running", dwCode);
  fclose(f);
  return TRUE;
}

TEST_EXPORT void WINAPI WatchExit(const char *pszFile, HANDLE hThread) {
  snprintf(g_szFile, sizeof g_szFile, "%s", pszFile);
  g_hThread = hThread;
}
