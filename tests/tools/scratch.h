// Scratch folder of one test process; the simulated machine (W32_MACHINE) lives inside it.
#ifndef TESTS_TOOLS_SCRATCH_H
#define TESTS_TOOLS_SCRATCH_H

#include "toolkit.h"

#include <cstdint>
#include <string>

namespace scratch {

const std::string &Dir();
// A new file name in the scratch folder, unique within the process.
std::string NewPath(const std::string &stem);
void Write(const std::string &path, const toolkit::Bytes &data);
toolkit::Bytes Read(const std::string &path);
toolkit::Bytes RandomBytes(size_t n, uint32_t seed);
toolkit::Bytes Text(const std::string &s);
const toolkit::DsaKey &TestKey();

}  // namespace scratch

#endif
