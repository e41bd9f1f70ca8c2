// The registry, for the layer's own code: making a machine's registry, and what the simulated
// restart does to it.
#ifndef W32_SRC_REGISTRY_H
#define W32_SRC_REGISTRY_H

#include <w32layer.h>
#include <string>
#include <vector>

namespace w32 {

// Makes the registry of a new machine with what a fresh Windows of that profile holds.  Harmless
// when the machine has one.  Uses only its arguments (it runs while the machine is being made).
DWORD CreateRegistry(const std::string &strFolder, const W32Profile &profile);

// The simulated restart: volatile keys go.
DWORD ClearVolatileKeys(const std::string &strFolder);

// The security kept with keys (security_keys.cpp): one key on the way from a key up to the root
// of its store, with the self-relative descriptor it keeps ("" when none).
struct KeyLevel {
  std::string strName;
  std::string strSecurity;
};
// The key of a handle and the keys above it, nearest first; *pbHive tells a hive's store from the
// main one.  The handle needs the rights asked for (READ_CONTROL).
DWORD KeySecurityChain(HKEY hKey, ACCESS_MASK needed, std::vector<KeyLevel> *pChain, bool *pbHive);
// Replaces what the key of a handle keeps (the handle needs the rights asked for).
DWORD SetKeySecurityText(HKEY hKey, ACCESS_MASK needed, const std::string &strSecurity);

}  // namespace w32

#endif
