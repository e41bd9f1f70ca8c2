// The wizard pages that the installation's page flow and the maintenance loop run.
//
// Page runners follow one convention: in the wizard mode they show the page and store the id
// of the button that closed it (5051 Back, 5052 Next, 2 Cancel; the language page 1 OK, 2
// Cancel); in every other mode they show nothing and leave the result as it was, so a caller
// presets the result it means by "the page was left with Next".
#ifndef TOVAKSETUP_WIZARD_PAGES_H
#define TOVAKSETUP_WIZARD_PAGES_H

#include <windows.h>

#include <string>

#include "../foundation/bitset.h"

#define PAGE_BACK 5051
#define PAGE_NEXT 5052
#define PAGE_MAINTENANCE_PROXY 5098   // the maintenance page's proxy-settings button
#define PAGE_MAINTENANCE_CHECK 5099   // its check-for-updates button

// The language page: edits the context's UI language.
void dlgLanguage(int *pnResult);
void dlgWelcome(int *pnResult);
void dlgReadme(int *pnResult);
// The licence agreement: Next is enabled once the user agrees (the choice is kept for the run).
void dlgLicenseAgreement(int *pnResult);
// The destination page: edits the folder (texts: the label above the folder, the folder
// browser's caption and its instruction, string ids).  Next takes only a full path (a drive
// letter and backslash, or a network path) on a drive that exists.  The folder is handed back
// whatever closed the page.
void dlgDestinationFolder(int *pnResult, std::string &strFolder, UINT nLabelId, UINT nBrowseTitleId,
                          UINT nBrowseTextId);
// The configuration page: the install type and components of an installation.  Outside the
// wizard mode an installation's selection becomes the Typical one for the part set.
void dlgConfiguration(int *pnResult, BitSet &components, BitSet &parts);
// The change page of an installed product: the components to add and remove.
void dlgChangeComponents(int *pnResult, BitSet &components, BitSet &parts);
// The installation-information page: what will be installed where; Next only when the space
// needed is below the free space.
void dlgInstallInfo(int *pnResult);
// The finish page: the run's result (by the context's success flag and exit status; null texts
// select the page's own by operation) and the restart choice.  Result 5053 Finish, or 5127
// when the user asked to open the destination folder (shown only with the folder-button flag).
void dlgFinish(int *pnResult, const char *pszTitle, const char *pszSuccess, const char *pszError, bool bFolderButton);
// The summary of the last update ("%SETUPPATH%\summary.txt"), in every UI mode; result 2.
void dlgSummary(int *pnResult);
// The maintenance page: sets the operation the user chose.
void dlgMaintenance(int *pnResult);

#endif
