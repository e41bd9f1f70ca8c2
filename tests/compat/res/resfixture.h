// The test library with resources: an address inside it finds its image.
#ifndef TESTS_COMPAT_RES_RESFIXTURE_H
#define TESTS_COMPAT_RES_RESFIXTURE_H

extern "C" __attribute__((visibility("default"))) const void *W32ResFixtureAnchor(void);

#endif
