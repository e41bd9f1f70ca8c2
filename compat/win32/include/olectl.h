/* The OLE controls' header (olectl.h): the result codes of a library's self-registration
   (DllRegisterServer, DllUnregisterServer). */
#ifndef _OLECTL_H_
#define _OLECTL_H_

#include <windows.h>

#define SELFREG_E_FIRST ((HRESULT)0x80040200)
#define SELFREG_E_TYPELIB ((HRESULT)0x80040200)
#define SELFREG_E_CLASS ((HRESULT)0x80040201)

#endif
