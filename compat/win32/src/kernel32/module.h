// Modules: the running program's image, the system's own libraries (host shared objects under
// their Windows names) and the built-in system DLLs (pseudo handles).
#ifndef W32_SRC_MODULE_H
#define W32_SRC_MODULE_H

#include <windows.h>
#include <w32layer.h>

#include <string>
#include <vector>

namespace w32 {

// The built-in system DLLs that a machine of that profile has ("kernel32.dll" ...).
std::vector<std::string> BuiltinLibraryNames(const W32Profile &profile);
// Is the handle one of the built-in system DLLs?  *pName gets its name ("kernel32.dll").
bool IsBuiltinModule(HMODULE hModule, std::string *pName = nullptr);
// The running program's image: the load base dladdr reports for any address in it.
HMODULE ProgramModule();
// The Windows path of the running program in the machine ("Z:\..." for a host path).
std::string ProgramWindowsPath();
// The folders a bare file name is searched in, in order: the program's folder, then for a
// library the system folder, the Windows folder and the current folder, for a program the
// current folder, the system and the Windows folder; then the Windows folders of PATH.
std::vector<std::string> SearchFolders(bool bLibrary);
// ExitProcess: tells every loaded library that the process detaches (lpReserved non-null), the
// last loaded first; FreeLibrary calls made meanwhile tell nobody twice.
void DetachModulesAtExit();

}  // namespace w32

#endif
