// Resources of the process's images, for the layer's own code.
#ifndef W32_SRC_RESOURCES_H
#define W32_SRC_RESOURCES_H

#include <windows.h>

namespace w32 {

// The resource whose data holds an address (a template handed to DialogBoxIndirectParamA):
// its image, integer type and name (0 for a named one) and language; false when none does.
struct ResourceIdentity {
  HMODULE hModule = nullptr;
  WORD wType = 0, wName = 0, wLanguage = 0;
  DWORD cbData = 0;
  const void *pData = nullptr;
};
bool ResourceAt(const void *pAddress, ResourceIdentity *pOut);

}  // namespace w32

#endif
