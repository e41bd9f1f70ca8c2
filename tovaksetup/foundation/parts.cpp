#include "parts.h"

#include <mbstring.h>

namespace {

const char *const kPartNames[PART_COUNT] = {"program", "rzb", "news", "setup"};

}  // namespace

int PartIndexFromName(const char *pszName) {
  if (!pszName) return -1;
  for (int i = 0; i < PART_COUNT; ++i) {
    if (_mbsicmp((const unsigned char *)kPartNames[i], (const unsigned char *)pszName) == 0) return i;
  }
  return -1;
}

const char *PartNameFromIndex(int nType) {
  return nType >= 0 && nType < PART_COUNT ? kPartNames[nType] : "???";
}
