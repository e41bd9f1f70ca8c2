// The few POSIX functions the tests' fixtures use, for the Windows build (included before every
// test source).
#ifndef TESTS_SUPPORT_WINDOWS_POSIX_H
#define TESTS_SUPPORT_WINDOWS_POSIX_H

#ifdef __cplusplus
#include <stdlib.h>
#include <string.h>
#include <windows.h>

inline char *mkdtemp(char *pszTemplate) {
  size_t n = strlen(pszTemplate);
  if (n < 6 || strcmp(pszTemplate + n - 6, "XXXXXX") != 0) return nullptr;
  // "/tmp/..." names a folder of the current drive's root; it is made when missing.
  if (strncmp(pszTemplate, "/tmp/", 5) == 0) CreateDirectoryA("/tmp", nullptr);
  static unsigned s_nNext = GetTickCount();
  for (int nTry = 0; nTry < 1000; ++nTry) {
    unsigned v = (s_nNext += 0x9E3779B1u) ^ GetCurrentProcessId();
    for (size_t i = n - 6; i < n; ++i, v /= 36) pszTemplate[i] = "0123456789abcdefghijklmnopqrstuvwxyz"[v % 36];
    if (CreateDirectoryA(pszTemplate, nullptr)) return pszTemplate;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return nullptr;
  }
  return nullptr;
}

inline int setenv(const char *pszName, const char *pszValue, int bOverwrite) {
  if (!bOverwrite && getenv(pszName)) return 0;
  return _putenv_s(pszName, pszValue) == 0 ? 0 : -1;
}

inline int unsetenv(const char *pszName) { return _putenv_s(pszName, "") == 0 ? 0 : -1; }
#endif

#endif
