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

}  // namespace standin

#endif
