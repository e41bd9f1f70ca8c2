// The program's global objects, in their order of construction; they are destroyed in the
// reverse order when the process ends.  The log needs neither construction nor destruction, so
// it is usable before all the others and outlives them.
#include <string>

#include "../foundation/bitset.h"
#include "../foundation/context.h"
#include "../foundation/rebootops.h"
#include "../foundation/setuplog.h"
#include "../foundation/tempstorage.h"
#include "../update/downloadmanager.h"
#include "../update/packagemanager.h"
#include "../update/partrecord.h"
#include "../wizard/pagestate.h"
#include "../wizard/progress.h"
#include "setupprocess.h"

std::string g_strDestination;
BitSet g_ConfigTypical(COMPONENT_COUNT), g_ConfigMinimal(COMPONENT_COUNT), g_ConfigCustom(COMPONENT_COUNT);
BitSet g_ConfigParts(PART_COUNT);
IconListItem g_ConfigItems[4];
BitSet g_LogViewCategories(LOGCAT_COUNT);
BitSet g_ChangeInstalled(COMPONENT_COUNT), g_ChangeSelected(COMPONENT_COUNT);
BitSet g_ChangeParts(PART_COUNT);
IconListItem g_ChangeItems[4];
RebootRenameList g_RebootRenames;
RebootDeleteList g_RebootDeletes;
IconListItem g_MaintenanceItems[10];
int g_nMaintenancePreselected = -1;
SGW32P g_Setup;
SetupProcessPro g_SetupProcess;
DownloadManager g_DownloadManager(prgCallback);
SetupLog g_SetupLog;
TempStorage g_TempStorage;
PackageManagerPro g_PackageManager;
PartRecord g_PartProgram(PART_PROGRAM);
PartRecord g_PartRzb(PART_RZB);
PartRecord g_PartNews(PART_NEWS);
PartRecord g_PartSetup(PART_SETUP);
