// Steps of other parts of the program that the operations call: the progress window (the
// wizard's progress.h) and the wizard's finish, change and proxy pages.
//
// Until those parts are built, the stand-ins in steps_pending.cpp take their place.  They show
// nothing and leave a page's result as it was (as every page does outside the wizard mode).
// Each goes when its part brings the real function.
#ifndef TOVAKSETUP_ENGINE_STEPS_H
#define TOVAKSETUP_ENGINE_STEPS_H

#include <windows.h>

#include "../foundation/bitset.h"
#include "../wizard/progress.h"

// The finish page (null texts select the page's own) and the change page of the installed
// components.  Page runners leave *pnResult unchanged outside the wizard mode.
void dlgFinish(int *pnResult, const char *pszTitle, const char *pszSuccess, const char *pszError, bool bFolderButton);
void dlgChangeComponents(int *pnResult, BitSet &components, BitSet &parts);

// The proxy settings page (5052 Next, 2 Cancel; outside the wizard mode the result stays).
void dlgProxySettings(int *pnResult);

#endif
