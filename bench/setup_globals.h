// The setup program's global objects that its libraries refer to, for a benchmark program that
// runs parts of the setup program.  Include it in exactly one source of the program.
#ifndef BENCH_SETUP_GLOBALS_H
#define BENCH_SETUP_GLOBALS_H

#include "foundation/context.h"
#include "foundation/rebootops.h"
#include "foundation/setuplog.h"
#include "update/downloadmanager.h"
#include "update/packagemanager.h"
#include "update/partrecord.h"

namespace bench {
// A progress callback that shows nothing and never cancels.
inline int QuietProgress(int, int, const char *) { return 0; }
}  // namespace bench

SetupLog g_SetupLog;
RebootRenameList g_RebootRenames;
RebootDeleteList g_RebootDeletes;
SGW32P g_Setup;
DownloadManager g_DownloadManager(bench::QuietProgress);
PackageManagerPro g_PackageManager;
PartRecord g_PartProgram(PART_PROGRAM);
PartRecord g_PartRzb(PART_RZB);
PartRecord g_PartNews(PART_NEWS);
PartRecord g_PartSetup(PART_SETUP);

#endif
