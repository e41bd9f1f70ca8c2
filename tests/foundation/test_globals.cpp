// The program's one log, as the program's globals define it.
#include "foundation/setuplog.h"

SetupLog g_SetupLog;
