// Shared by the fuzz targets: a file in the simulated machine that holds the input.
#ifndef TESTS_FUZZ_SUPPORT_H
#define TESTS_FUZZ_SUPPORT_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <windows.h>

// Stops the run when a reader breaks a rule that must hold for every input.
#define FUZZ_CHECK(cond) \
  do { \
    if (!(cond)) { \
      fprintf(stderr, "check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      abort(); \
    } \
  } while (0)

// Writes the input to "C:\fuzz\<name>" and returns that path.
inline const char *InputFile(const char *pszName, const uint8_t *pData, size_t nSize) {
  static char szPath[MAX_PATH];
  CreateDirectoryA("C:\\fuzz", nullptr);
  snprintf(szPath, sizeof(szPath), "C:\\fuzz\\%s", pszName);
  FILE *pFile = fopen(szPath, "wb");
  FUZZ_CHECK(pFile != nullptr);
  if (nSize) FUZZ_CHECK(fwrite(pData, 1, nSize, pFile) == nSize);
  FUZZ_CHECK(fclose(pFile) == 0);
  return szPath;
}

#endif
