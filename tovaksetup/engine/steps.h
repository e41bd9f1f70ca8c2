// Steps of other parts of the program that the operations call: the progress window (the
// wizard's progress.h; the pages are in the wizard's pages.h).
#ifndef TOVAKSETUP_ENGINE_STEPS_H
#define TOVAKSETUP_ENGINE_STEPS_H

#include <windows.h>

#include "../foundation/bitset.h"
#include "../wizard/progress.h"

#endif
