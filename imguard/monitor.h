// The download-folder monitor of the folder-watched clients.
#ifndef IMGUARD_MONITOR_H
#define IMGUARD_MONITOR_H

#include <windows.h>

// The monitor's stop and change events, made by the hook before the monitor starts.
void SetMonitorEvents(HANDLE hStopEvent, HANDLE hChangeEvent);
// Starts the settings thread and the monitor thread; a Windows error code.
DWORD RunFSMMonitoring();
// Stops both (the client's last detach) and closes the events.
void StopFSMMonitoring();
// The settings timer's look at the client's folder setting: when it names another folder, the
// monitor follows.  Called with the configuration mutex held.
void CheckDownloadFolder();

#endif
