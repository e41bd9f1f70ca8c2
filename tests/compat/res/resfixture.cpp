// A shared library that carries resources of its own (library.rc).
#include "resfixture.h"

const void *W32ResFixtureAnchor(void) { return reinterpret_cast<const void *>(&W32ResFixtureAnchor); }
