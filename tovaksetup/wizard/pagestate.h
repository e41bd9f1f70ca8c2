// Page state of the wizard that lives for the whole process (global objects of the program).
#ifndef TOVAKSETUP_WIZARD_PAGESTATE_H
#define TOVAKSETUP_WIZARD_PAGESTATE_H

#include <string>

#include "../foundation/bitset.h"
#include "controls.h"

// Destination page: the folder text.
extern std::string g_strDestination;
// Configuration page: the selections of the install types Typical, Minimal and Custom, the
// page's part set and the install-type items.
extern BitSet g_ConfigTypical, g_ConfigMinimal, g_ConfigCustom;
extern BitSet g_ConfigParts;
extern IconListItem g_ConfigItems[4];
// Log viewer: the categories shown.
extern BitSet g_LogViewCategories;
// Change page: the installed and the changed selection, its part set and items.
extern BitSet g_ChangeInstalled, g_ChangeSelected;
extern BitSet g_ChangeParts;
extern IconListItem g_ChangeItems[4];
// Maintenance page: its choices, and the entry it selects when it opens (-1 at program start:
// by the installed build), which follows the user's choice for the rest of the run.
extern IconListItem g_MaintenanceItems[10];
extern int g_nMaintenancePreselected;

#endif
