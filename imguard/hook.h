// The system-wide window hook through which the provider reaches the client processes.
#ifndef IMGUARD_HOOK_H
#define IMGUARD_HOOK_H

#include <windows.h>

// Installs the CBT hook of the whole desktop with the procedure of this library; the hook
// handle, or 0 with the error in *pdwError.
DWORD InstallHook(HMODULE hModule, DWORD *pdwError);
// Removes a hook this process installed; a Windows error code.
DWORD RemoveHook(DWORD dwHook);

// The library's own handle (set at its process attach).
HMODULE ProviderModule();

#endif
