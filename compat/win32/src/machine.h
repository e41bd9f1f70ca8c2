// The simulated machine: its folder and its profile, for the layer's own code.
#ifndef W32_SRC_MACHINE_H
#define W32_SRC_MACHINE_H

#include <w32layer.h>
#include <string>

namespace w32 {

// Makes the folder a machine when it is not one yet (the default profile); harmless when it is.
void EnsureMachine(const std::string &strFolder);
// The profile of the current machine, read once and kept until the machine changes.
const W32Profile &CurrentProfile();
// Drops the kept profile (the machine changed).
void ForgetProfile();

}  // namespace w32

#endif
