// The Windows C runtime's digit generation, shared by the formatters and the conversions.
#ifndef W32_SRC_FORMAT_H
#define W32_SRC_FORMAT_H

#include <string>

namespace w32 {

// The 17 significant decimal digits of |v| and its decimal exponent (v = d.ddd... * 10^exp).
std::string SignificantDigits(long double v, int *pExp);

}  // namespace w32

#endif
