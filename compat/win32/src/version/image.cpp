// W32StampVersionImage and the layer's images: the version of w32layer.h handed to peimage.
#include "version/image.h"

#include "kernel32/errors.h"

#include <string.h>

namespace w32 {

namespace {

peimage::Version ToImageVersion(const W32ImageVersion &v) {
  return {v.dwFileVersionMS,    v.dwFileVersionLS,   v.dwProductVersionMS, v.dwProductVersionLS, v.bLibrary != FALSE,
          v.pszCompanyName,     v.pszFileDescription, v.pszProductName,     v.pszOriginalFilename};
}

}  // namespace

bool StampImage(BYTE *pImage, DWORD cbImage, const W32ImageVersion &v) {
  return peimage::Stamp(pImage, cbImage, ToImageVersion(v));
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
  std::vector<uint8_t> trailer = peimage::VersionTrailer(ToImageVersion(*pVersion));
  if (pOut && cbOut >= trailer.size()) memcpy(pOut, trailer.data(), trailer.size());
  return DWORD(trailer.size());
}
