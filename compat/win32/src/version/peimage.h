// Program images with a version resource, in plain C++ (no Windows headers): what the layer
// writes for the system's own libraries on a new machine, and what the tools stamp into the
// stand-ins of program files.
#ifndef W32_SRC_VERSION_PEIMAGE_H
#define W32_SRC_VERSION_PEIMAGE_H

#include <stdint.h>

#include <vector>

namespace peimage {

// The version an image carries.
struct Version {
  uint32_t fileMS, fileLS;        // major << 16 | minor, release << 16 | build
  uint32_t productMS, productLS;
  bool library;                   // a library (VFT_DLL), else a program (VFT_APP)
  const char *company;            // texts of the string table; null: none
  const char *description;
  const char *product;
  const char *original;
};

// Bytes [0, kHeaderSize) of a stamped image hold its headers and resources; the rest of the
// file is its one code section.
constexpr uint32_t kHeaderSize = 0x1000;

// The version resource ("VS_VERSION_INFO" with the fixed information, a string table of
// language 0x0409 and code page 1200, and the translation) as it lies in an image.
std::vector<uint8_t> BuildVersionResource(const Version &version);

// A program that is no Windows image (one built for the layer) carries its version resource
// after its end: the resource, its length (32 bits, little-endian) and these bytes.
constexpr char kTrailerMagic[8] = {'W', '3', '2', 'V', 'E', 'R', 'S', 'N'};

// The bytes to append to such a program so that a reader of version information finds this
// version; empty when the texts do not fit a resource.
std::vector<uint8_t> VersionTrailer(const Version &version);

// Writes the headers of a 32-bit image into the first kHeaderSize bytes of pImage.  False when
// the buffer is shorter than that or the resource does not fit.
bool Stamp(uint8_t *pImage, uint32_t cbImage, const Version &version);

}  // namespace peimage

#endif
