// Conversions between UTF-16 and the machine's ANSI code page.
#ifndef W32_SRC_CODEPAGE_H
#define W32_SRC_CODEPAGE_H

#include <windows.h>
#include <string>

namespace w32 {

// One UTF-16 unit in the machine's ANSI code page; '?' when the code page lacks it.
// So far code page 1252 is known in full and every other code page in its ASCII half.
char WideToAnsiChar(char16_t wc);
// A UTF-16 text of nLen units (all of it up to the terminator when nLen is -1).
std::string WideToAnsi(const char16_t *pwsz, ptrdiff_t nLen = -1);

}  // namespace w32

#endif
