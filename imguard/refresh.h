// The settings thread: a timer every ten seconds that keeps the messengers' own virus checkers
// pointed at the product's checker and lets the folder monitor follow its client's setting.
#ifndef IMGUARD_REFRESH_H
#define IMGUARD_REFRESH_H

#include <windows.h>

DWORD RunRefreshSettingsThread();
// Ends the thread and gives the messenger back the values its user had (the client's last
// detach, before the configuration is released).
DWORD StopRefreshSettingsThread();
// One tick (the timer's procedure calls it).
void RefreshSettings();

#endif
