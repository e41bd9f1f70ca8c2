// The environment of the simulated process, for the layer's own code.
#ifndef W32_SRC_ENVIRON_H
#define W32_SRC_ENVIRON_H

#include <windows.h>

#include <string>
#include <vector>

namespace w32 {

// The value of a variable of the simulated environment (the name without regard to case).
bool EnvironmentValue(const char *pszName, std::string *pOut);

// The host environment of a child process ("NAME=value" entries): this process's host
// environment without its W32ENV_ variables, plus W32_ENV_BLOCK=1 and one W32ENV_<NAME> entry
// for each variable of pBlock ("NAME=value\0...\0\0", as CreateProcessA takes it), or of this
// process's simulated environment when pBlock is null.  The child then sees exactly that block.
std::vector<std::string> ChildHostEnvironment(const char *pBlock);

}  // namespace w32

#endif
