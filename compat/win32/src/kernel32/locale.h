// Locales of the simulated machine, for the layer's own code.
#ifndef W32_SRC_LOCALE_H
#define W32_SRC_LOCALE_H

#include <windows.h>

namespace w32 {

// The ANSI code page of a locale (LOCALE_USER_DEFAULT and the like resolved); the machine's
// ANSI code page for a locale the layer has no data for.
UINT LocaleAnsiCodePage(LCID lcid);

}  // namespace w32

#endif
