/* Component object model: identifiers. */
#ifndef _COMBASEAPI_H_
#define _COMBASEAPI_H_

#include <windows.h>
#include "guiddef.h"

typedef WCHAR OLECHAR;
typedef OLECHAR *LPOLESTR;
typedef const OLECHAR *LPCOLESTR;

/* A new random identifier (as UuidCreate). */
W32API_FN HRESULT WINAPI CoCreateGuid(GUID *pguid);
/* "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; returns the characters written with the terminator,
   0 when cchMax is too small. */
W32API_FN int WINAPI StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);

#endif
