/* Message crackers of windowsx.h (the subset the system uses). */
#ifndef _INC_WINDOWSX
#define _INC_WINDOWSX

#include <windows.h>

#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))

#endif
