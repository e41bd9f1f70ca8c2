// The machine's request to shut down or restart (ExitWindowsEx, InitiateSystemShutdownA), kept
// in "shutdown.ini" of the machine folder until the machine tool carries it out.
#ifndef W32_SRC_SHUTDOWN_H
#define W32_SRC_SHUTDOWN_H

#include <w32layer.h>

namespace w32 {

// Records a request (replacing one that is there); ERROR_SHUTDOWN_IN_PROGRESS when bExclusive
// and a request waits already.  The UI transcript gets a "shutdown" line.
DWORD RecordShutdownRequest(const W32ShutdownRequest &request, bool bExclusive);
bool ReadShutdownRequest(W32ShutdownRequest *pOut);
// Takes a request back (pszCaller: only one made by that function); false when there was none.
bool ClearShutdownRequest(const char *pszCaller);

}  // namespace w32

#endif
