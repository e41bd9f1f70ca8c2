// The wizard pages that the installation's page flow and the maintenance loop run.
//
// Page runners follow one convention: in the wizard mode they show the page and store the id
// of the button that closed it (5051 Back, 5052 Next, 2 Cancel; the language page 1 OK, 2
// Cancel); in every other mode they show nothing and leave the result as it was, so a caller
// presets the result it means by "the page was left with Next".
#ifndef TOVAKSETUP_WIZARD_PAGES_H
#define TOVAKSETUP_WIZARD_PAGES_H

#include <windows.h>

#include "../foundation/bitset.h"

#define PAGE_BACK 5051
#define PAGE_NEXT 5052
#define PAGE_MAINTENANCE_PROXY 5098   // the maintenance page's proxy-settings button
#define PAGE_MAINTENANCE_CHECK 5099   // its check-for-updates button

// The language page: edits the context's UI language.
void dlgLanguage(int *pnResult);
void dlgWelcome(int *pnResult);
void dlgReadme(int *pnResult);
void dlgLicense(int *pnResult);
// The destination page: edits the context's program folder (texts: the prompt, the page's
// title and the browse dialog's caption, string ids).
void dlgDestination(int *pnResult, UINT nPromptId, UINT nTitleId, UINT nBrowseId);
// The configuration page: the install type and components of an installation.  Outside the
// wizard mode an installation's selection becomes the Typical one for the part set.
void dlgConfiguration(int *pnResult, BitSet &components, BitSet &parts);
// The installation-information page.
void dlgInstallInfo(int *pnResult);
// The maintenance page: sets the operation the user chose.
void dlgMaintenance(int *pnResult);

#endif
