/* Object linking and embedding: includes the component object model. */
#ifndef _OLE2_H_
#define _OLE2_H_

#include "objbase.h"

/* COM for the thread in the single-threaded model (as CoInitialize), and its release. */
W32API_FN HRESULT WINAPI OleInitialize(LPVOID pvReserved);
W32API_FN void WINAPI OleUninitialize(void);

#endif
