// W32StampVersionImage and the layer's images: the version of w32layer.h handed to peimage.
#include "version/image.h"

#include "kernel32/errors.h"

namespace w32 {

bool StampImage(BYTE *pImage, DWORD cbImage, const W32ImageVersion &v) {
  const peimage::Version version = {v.dwFileVersionMS,    v.dwFileVersionLS,    v.dwProductVersionMS,
                                    v.dwProductVersionLS, v.bLibrary != FALSE,  v.pszCompanyName,
                                    v.pszFileDescription, v.pszProductName,     v.pszOriginalFilename};
  return peimage::Stamp(pImage, cbImage, version);
}

}  // namespace w32

using namespace w32;

W32API_FN BOOL W32StampVersionImage(BYTE *pImage, DWORD cbImage, const W32ImageVersion *pVersion) {
  if (!pImage || !pVersion) return WinFail(ERROR_INVALID_PARAMETER);
  if (!StampImage(pImage, cbImage, *pVersion)) return WinFail(ERROR_INSUFFICIENT_BUFFER);
  return TRUE;
}

W32API_FN DWORD W32MakeVersionTrailer(const W32ImageVersion *pVersion, BYTE *pOut, DWORD cbOut) {
  if (!pVersion) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::vector<BYTE> resource = BuildVersionResource(*pVersion);
  if (resource.empty()) return 0;
  DWORD cbNeeded = DWORD(resource.size()) + 4 + kVersionTrailerMagicSize;
  if (pOut && cbOut >= cbNeeded) {
    memcpy(pOut, resource.data(), resource.size());
    DWORD cb = DWORD(resource.size());
    for (int i = 0; i < 4; ++i) pOut[resource.size() + i] = BYTE(cb >> (8 * i));
    memcpy(pOut + resource.size() + 4, kVersionTrailerMagic, kVersionTrailerMagicSize);
  }
  return cbNeeded;
}
