// A library the layer's tests load: it counts the DllMain calls it gets.
#include <windows.h>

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
TEST_EXPORT HINSTANCE WINAPI TestInstance(void) { return g_hInstance; }
