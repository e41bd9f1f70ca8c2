// Program images with a version resource, for the layer's own use (the system folder's
// libraries) and W32StampVersionImage; the builder itself is peimage.
#ifndef W32_SRC_VERSION_IMAGE_H
#define W32_SRC_VERSION_IMAGE_H

#include <windows.h>
#include <w32layer.h>

#include "version/peimage.h"

namespace w32 {

constexpr DWORD kImageHeaderSize = peimage::kHeaderSize;

// Writes the headers of a 32-bit image into the first kImageHeaderSize bytes of pImage.  False
// when the buffer is shorter than that or the resource does not fit.
bool StampImage(BYTE *pImage, DWORD cbImage, const W32ImageVersion &version);

}  // namespace w32

#endif
