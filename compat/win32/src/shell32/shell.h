// The shell's objects for the layer's own code: the shell link object and item identifier
// lists.
//
// An item list of a file-system path holds, as Windows' do, the item of "My Computer", the
// item of the drive ("C:\") and one item per name below it (type 0x31 for a folder, 0x32 for a
// file, then size, date, time, attributes and the name); the empty list is the desktop.
#ifndef W32_SRC_SHELL_H
#define W32_SRC_SHELL_H

#include <windows.h>
#include <shobjidl.h>

#include <string>
#include <vector>

namespace w32 {

// A new shell link object asked for by one of its interfaces (IShellLinkA, IPersistFile).
HRESULT CreateShellLink(REFIID riid, void **ppv);

// The item list of a path (with its terminating zero), and a copy from the task allocator.
std::vector<BYTE> IdListOfPath(const std::string &strPath);
PIDLIST_ABSOLUTE AllocateIdList(const std::vector<BYTE> &bytes);
// The item list of "My Computer", which has no file-system path.
std::vector<BYTE> IdListOfMyComputer();
// The path of a list; false for one without a file-system path.
bool PathOfIdList(PCIDLIST_ABSOLUTE pidl, std::string *pPath);

}  // namespace w32

#endif
