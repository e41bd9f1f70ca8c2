// The statistics record that a run which fetched files from the update servers posts to the
// statistics address of the server it used.
#ifndef TOVAKSETUP_ENGINE_STATISTICS_H
#define TOVAKSETUP_ENGINE_STATISTICS_H

#include <windows.h>

#include <string>

#include "../foundation/context.h"

// True when the run's record is to be built: a current server, the update servers as the
// source, at least one file transferred, neither an uninstallation nor a check for updates, and
// none of the results 1223, 0x20000001 and 0x2000001b.
bool WantsStatistics(const SGW32P &sg, DWORD dwResult);
// The record: one "key=value" line per item, each ended by a single LF.
std::string BuildStatisticsRecord(const SGW32P &sg, DWORD dwResult);
// Builds and posts the record when it is wanted and the server has a statistics address; the
// post's outcome is only logged.
void PostStatistics(const SGW32P &sg, DWORD dwResult);

#endif
