// Program images with a version resource: what the layer writes for the system's own libraries
// on a new machine, and what tools stamp into the stand-ins of program files.
#ifndef W32_SRC_VERSION_IMAGE_H
#define W32_SRC_VERSION_IMAGE_H

#include <windows.h>
#include <w32layer.h>

#include <vector>

namespace w32 {

// Bytes [0, kImageHeaderSize) of a stamped image hold its headers and resources; the rest of
// the file is its one code section.
constexpr DWORD kImageHeaderSize = 0x1000;

// The version resource ("VS_VERSION_INFO" with the fixed information, a string table of
// language 0x0409 and code page 1200, and the translation) as it lies in an image.
std::vector<BYTE> BuildVersionResource(const W32ImageVersion &version);

// Writes the headers of a 32-bit image into the first kImageHeaderSize bytes of pImage.  False
// when the buffer is shorter than that or the resource does not fit.
bool StampImage(BYTE *pImage, DWORD cbImage, const W32ImageVersion &version);

}  // namespace w32

#endif
