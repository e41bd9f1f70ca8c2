// The simulated machine: its folder and its profile, for the layer's own code.
#ifndef W32_SRC_MACHINE_H
#define W32_SRC_MACHINE_H

#include <w32layer.h>
#include <string>
#include <utility>
#include <vector>

namespace w32 {

// Makes the folder a machine when it is not one yet (the default profile); harmless when it is.
void EnsureMachine(const std::string &strFolder);
// The profile of the current machine, read once and kept until the machine changes.
const W32Profile &CurrentProfile();
// Drops the kept profile (the machine changed).
void ForgetProfile();

// The machine's options, "Name=1" lines of "options.ini" in the machine folder (HostDrive: Z:
// reaches the host).  Read once per machine; SetMachineOption changes the file and the kept copy.
bool MachineOption(const char *pszName);
DWORD SetMachineOption(const char *pszName, bool bOn);

// Makes a folder of the machine in a host folder from its Windows path ("C:\WINDOWS\Fonts").
void MakeMachineFolder(const std::string &strMachine, const char *pszWindowsPath);

// Writes the files of the system's libraries into the system folder of a new machine
// (strSystemHost: its host folder), each with the version of the profile's Windows
// (sysfiles.cpp).
void WriteSystemLibraryFiles(const std::string &strSystemHost, const W32Profile &profile);

// Replaces a settings file of the current machine folder ("accounts.ini") with a text, whole:
// written beside it and renamed into place.  Returns ERROR_SUCCESS or the Windows error.
DWORD WriteMachineSettings(const char *pszFile, const std::string &strText);
// The "key=value" lines of such a file, in order (lines starting with ';' or '[' are skipped).
std::vector<std::pair<std::string, std::string>> ReadMachineSettings(const char *pszFile);

}  // namespace w32

#endif
