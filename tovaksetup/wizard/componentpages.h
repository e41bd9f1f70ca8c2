// The install-type and component page and the change page (declared with the other page
// runners in pages.h), and the download time text they show.
#ifndef TOVAKSETUP_WIZARD_COMPONENTPAGES_H
#define TOVAKSETUP_WIZARD_COMPONENTPAGES_H

#include <windows.h>

#include "pages.h"

// The time a download of dwBytes takes at the rate: "%u h, %02u m, %02us", "%u m, %02u s" or
// "%u s" (a rate of 0 gives 0 seconds).  pszOut holds at least 64 bytes.
void FormatDownloadTime(DWORD dwBytes, DWORD dwBitsPerSecond, char *pszOut);

#endif
