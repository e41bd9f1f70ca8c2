// Steps of other parts of the program that the operations call: the progress window, the
// wizard's finish and change pages and the package manager's size queries.
//
// Until those parts are built, the stand-ins in steps_pending.cpp take their place.  They show
// nothing, and they answer as in a run where nothing is left to fetch and nothing can be
// installed, so that no operation reports work it has not done.  Each goes when its part
// brings the real function.
#ifndef TOVAKSETUP_ENGINE_STEPS_H
#define TOVAKSETUP_ENGINE_STEPS_H

#include <windows.h>

#include "../foundation/bitset.h"

// The progress window: opened (or nested once more), closed one level (or all levels), titled
// with a string of the UI language.
void prgStart();
void prgEnd(bool bForce);
void prgSetTitleId(UINT nId);
// The progress window's Cancel button enabled or not (returns whether it was), and the window
// shown or hidden.
bool prgEnableCancel(bool bEnable);
void prgShowWindow(bool bShow);

// The finish page (null texts select the page's own) and the change page of the installed
// components.  Page runners leave *pnResult unchanged outside the wizard mode.
void dlgFinish(int *pnResult, const char *pszTitle, const char *pszSuccess, const char *pszError, bool bFolderButton);
void dlgChangeComponents(int *pnResult, BitSet &components, BitSet &parts);

// Bytes the package manager's selection needs: flag 1 what is to be downloaded, flag 2 the
// program files still to be installed.
ULONGLONG SelectedDownloadSize(int nFlags);
// True when nothing is left to download for the selection.
bool ArePartsInstallable();

#endif
