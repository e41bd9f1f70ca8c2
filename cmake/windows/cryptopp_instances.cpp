// Crypto++'s headers declare the class templates that its own DLL exports as instantiated
// elsewhere (extern templates); in the library's full build its dll.cpp instantiates them.  The
// Windows build compiles only the parts the system uses, so it instantiates those few here.
#define CRYPTOPP_MANUALLY_INSTANTIATE_TEMPLATES
#include "algparam.h"
#include "iterhash.h"
#include "modarith.h"
