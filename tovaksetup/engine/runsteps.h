// Steps of a run that the program entry takes itself: the local host's look-up, the server
// sources of the run, and the small operations it answers without the setup process classes.
#ifndef TOVAKSETUP_ENGINE_RUNSTEPS_H
#define TOVAKSETUP_ENGINE_RUNSTEPS_H

#include <windows.h>

#include <string>

#include "../foundation/context.h"

// The local host's name and IPv4 address into the context, logged (internet runs).
void LookUpLocalHost(SGW32P &sg);

// The server sources of the run by its download source: the run folder as the one server of a
// self-extracting package, or the server lists of the storage folder with a server chosen
// (maintenance ignored).  0, or the server list's error when no server can be chosen for the
// operation.  A run that has no operation yet goes on without a server: the maintenance page
// may choose one that needs none (an uninstallation), and any download fails with the error.
DWORD PrepareServerSources(SGW32P &sg, const std::string &strStorage);

// True when the push request ("<package>-<version in hex>-<80 hex digits of signature>") carries
// a valid signature and names a version above every "<package>-*.rzk" in the folder.
bool IsPushRequestNewer(const std::string &strRequest, const char *pszFolder);

// The push-request check (11), the setup-interface refresh (15), the statistics stop (16: the
// summary text, then as the summary) and the summary (17, whose page is the wizard's); the proxy
// page (14) belongs to a part of the program not built yet and ends with 0x20000019.  Returns
// the run's result.
DWORD RunSmallOperation(SGW32P &sg);

#endif
