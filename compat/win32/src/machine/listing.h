// The entries of host folders, listed once and taken again while the folder is unchanged.
#ifndef W32_MACHINE_LISTING_H
#define W32_MACHINE_LISTING_H

#include <memory>
#include <string>
#include <vector>

namespace w32 {

// The names in a host folder ("." and ".." left out), in the host's order; empty when it cannot
// be listed.
std::shared_ptr<const std::vector<std::string>> FolderEntries(const std::string &strDir);

// Drops every listing kept (another machine).
void ForgetFolderEntries();

}  // namespace w32

#endif
