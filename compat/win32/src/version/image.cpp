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
