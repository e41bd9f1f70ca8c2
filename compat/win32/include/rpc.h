/* Remote procedure calls: the parts the system uses (universally unique identifiers). */
#ifndef __RPC_H__
#define __RPC_H__

#include <windows.h>
#include "rpcdce.h"

#endif
