// What the stand-ins of the product's programs and libraries share: their command-line words
// and the record of what happened to them, which the tests read.
#ifndef TOOLS_STANDINS_STANDIN_H
#define TOOLS_STANDINS_STANDIN_H

#include <windows.h>

#include <string>
#include <vector>

namespace standin {

// The words of a command line (double quotes group, as the C runtime reads them, without its
// backslash rules: Windows paths end in backslashes).
std::vector<std::string> SplitWords(const char *pszLine);

// Appends one line (CR LF) to a record file of the machine; nothing when the path is empty.
void AppendRecord(const std::string &strFile, const std::string &strLine);

// The machine still exists (its system drive can be seen): a stand-in that outlives the test
// that made its machine ends by itself.
bool MachineAlive();

// The file name of the running program or library (without its folder), as it was installed.
std::string ModuleName(HMODULE hModule = nullptr);

// The stand-ins' settings on a machine: "%WINDIR%\tvstandin.ini", one section per installed file
// name ("[sched.exe]").  Keys that every stand-in understands: "record", the record file
// (default "%WINDIR%\tvstandin.log"); "exit", a program's exit code (default 0).
std::string Setting(const std::string &strModule, const char *pszKey, const char *pszDefault = "");
// The record file of the module by its settings.
std::string RecordFile(const std::string &strModule);

}  // namespace standin

#endif
