// What an installation records in the product's registry key so that the uninstallation takes
// away exactly what the product put on the machine: the files that were in the program folder
// before the first installation (they stay), and the system folder's files that the product's
// installations added (they go once no other program counts them as used).
#ifndef TOVAKSETUP_ENGINE_INSTALLRECORDS_H
#define TOVAKSETUP_ENGINE_INSTALLRECORDS_H

#include <string>
#include <vector>

// The files in the program folder before the first installation (empty for any other run).
std::vector<std::string> FilesBeforeFirstInstallation();
// Records them once the installation has placed its own files.
void RecordPreservedFiles(const std::vector<std::string> &files);
std::vector<std::string> ReadPreservedFiles();

// The program files of the system folder that do not exist now.
std::vector<std::string> MissingSystemFiles();
// Records those of them that exist now (the installation added them).
void RecordAddedSystemFiles(const std::vector<std::string> &missingBefore);
std::vector<std::string> ReadAddedSystemFiles();
// Deletes the recorded files that no other program counts as a user of (at the next restart
// when they are in use).
void RemoveAddedSystemFiles(const std::vector<std::string> &files);

#endif
