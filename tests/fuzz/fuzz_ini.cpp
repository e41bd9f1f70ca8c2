// The INI reader and writer over any file: after a successful write the key reads back.
#include <string.h>

#include "fuzz_support.h"
#include "ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize) {
  if (nSize < 1 || nSize > 0x20000) return 0;
  static const char *const kSections[] = {"S", "Servers", "a"};
  static const char *const kKeys[] = {"k", "url", "Key"};
  // The first byte picks one of nine pairs, the rest is the file: 5 gives section "a" (5 % 3 = 2)
  // and key "url" (5 / 3 = 1).
  const char *pszSection = kSections[pData[0] % 3];
  const char *pszKey = kKeys[(pData[0] / 3) % 3];
  const char *pszPath = InputFile("t.ini", pData + 1, nSize - 1);

  char buf[300];
  IniGetInt(pszSection, pszKey, 7, pszPath);
  IniGetString(pszSection, pszKey, "default", buf, sizeof(buf), pszPath);
  // Room for two characters and the terminator, to reach the code that cuts a value.
  IniGetString(pszSection, pszKey, "default", buf, 3, pszPath);

  if (IniWriteString(pszSection, pszKey, "written value", pszPath)) {
    // The default is empty, so a key that was not found cannot pass for the 13 characters just
    // written.
    DWORD dwLen = IniGetString(pszSection, pszKey, "", buf, sizeof(buf), pszPath);
    FUZZ_CHECK(dwLen == 13 && strcmp(buf, "written value") == 0);
  }
  FILE *pFile = fopen(pszPath, "rb");
  if (pFile) {
    while (IniReadLine(pFile, buf, 256)) FUZZ_CHECK(strlen(buf) <= 255);
    fclose(pFile);
  }
  return 0;
}
