// The registry, for the layer's own code: making a machine's registry, and what the simulated
// restart does to it.
#ifndef W32_SRC_REGISTRY_H
#define W32_SRC_REGISTRY_H

#include <w32layer.h>
#include <string>

namespace w32 {

// Makes the registry of a new machine with what a fresh Windows of that profile holds.  Harmless
// when the machine has one.  Uses only its arguments (it runs while the machine is being made).
DWORD CreateRegistry(const std::string &strFolder, const W32Profile &profile);

// The simulated restart: volatile keys go.
DWORD ClearVolatileKeys(const std::string &strFolder);

}  // namespace w32

#endif
